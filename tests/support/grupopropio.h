#pragma once
// A child process that a test stops (SIGSTOP, or a stop it raises itself) is started in a
// process group of its own. Stopped in the test's group, it would be sent SIGHUP, and end, should
// that group be left orphaned while it stands stopped (the shell that started the run ending
// first, as a job started in the background does): the system ends so the stopped processes
// that nobody could continue. A group of its own has the test for its parent, so it stands
// stopped until the test continues or ends it; should the test die first, it is sent that
// SIGHUP then.
//
//     QProcess hijo;
//     bv::test::enGrupoPropio(hijo);
//     hijo.start(...);
//
// A modifier already set on the process (capabilities dropped, a tracer asked for) still runs
// after it. A child made by fork() calls ::setpgid(0, 0) first.

#include <QProcess>

#include <unistd.h>

namespace bv::test {

inline void enGrupoPropio(QProcess &proceso)
{
    proceso.setChildProcessModifier([antes = proceso.childProcessModifier()] {
        ::setpgid(0, 0);
        if (antes)
            antes();
    });
}

} // namespace bv::test
