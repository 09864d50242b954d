#pragma once
// The mounts of a test are its own: a test process that may mount (root) enters, as it starts and
// before any thread of its own, a mount namespace of its own in which nothing propagates to the
// system's (`/` private, recursively). What the test mounts there (a small disk, a read-only
// view, a share and its FUSE daemons, which stay in it) goes with the namespace once the test
// and what it started have ended, however they ended: killed at a time limit too, with
// nothing left mounted, dead, on a folder of the system's that no one could then remove. The
// programs the test starts share the namespace, and see its mounts.
//
// Every header of tests/support that mounts includes this one.

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace bv::test {

namespace detalle {
inline bool entrarEnMontajesPropios()
{
#ifdef Q_OS_LINUX
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#else
    return false;
#endif
}
} // namespace detalle

// Whether this process has mounts of its own: true once the namespace is entered (a static
// initializer, so before main() and any thread the toolkit starts).
inline const bool montajesPropios = detalle::entrarEnMontajesPropios();

} // namespace bv::test
