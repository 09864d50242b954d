#pragma once
// A folder nobody may write to for tests, also root, who ignores the permission bits: root
// mounts it over itself read-only. A folder shown in another's place, as a mount does. `reason`
// says why a test cannot have it. (A disk that fills up: discolleno.h.) The mounts are the
// test's own, gone with it however it ends (montajespropios.h).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "montajespropios.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bv::test {

class Montaje
{
public:
    Montaje() = default;
    Montaje(const Montaje &) = delete;
    Montaje &operator=(const Montaje &) = delete;
    ~Montaje() { release(); }

    // Makes `folder` (with what it holds) read-only for everyone: without root its permission
    // bits are cleared; with root it is mounted over itself read-only.
    bool readOnly(const QString &folder)
    {
        if (!prepare(folder))
            return false;
        if (::geteuid() != 0) {
            struct stat st {};
            if (::stat(m_path.constData(), &st) != 0 || ::chmod(m_path.constData(), 0555) != 0)
                return fail("no se pueden cambiar los permisos");
            m_mode = st.st_mode & 07777;
            m_chmodded = true;
            return true;
        }
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return fail("no se puede montar la carpeta sobre sí misma");
        m_mounted = true;
        if (::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return fail("no se puede volver a montar de solo lectura");
        return true;
    }

    // Shows the folder `source` at `folder` (made when missing), as a mount does: root only.
    bool bind(const QString &source, const QString &folder)
    {
        if (!prepare(folder))
            return false;
        if (::geteuid() != 0)
            return false;
        if (::mount(QFile::encodeName(source).constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return fail("no se puede montar la carpeta");
        m_mounted = true;
        return true;
    }

    void release()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
        m_mounted = m_chmodded = false;
    }

    // Why the last request failed (for QSKIP).
    QByteArray reason() const { return m_reason; }

    // How a write into the read-only folder is refused: a mounted folder answers EROFS, a
    // folder without permission bits EACCES.
    bool refusedAsReadOnlyFileSystem() const { return m_mounted; }

private:
    bool prepare(const QString &folder)
    {
        release();
        QDir().mkpath(folder);
        m_path = QFile::encodeName(QDir(folder).absolutePath());
        if (::geteuid() != 0)
            m_reason = "hace falta ser root para montar";
        return true;
    }
    bool fail(const char *what)
    {
        m_reason = QByteArray(what) + " (" + std::strerror(errno) + ")";
        release();
        return false;
    }

    QByteArray m_path;
    QByteArray m_reason;
    bool m_mounted = false;
    bool m_chmodded = false;
    mode_t m_mode = 0;
};

} // namespace bv::test
