#pragma once
// Helpers of the document browser's tests: files with content, and a folder made read-only
// in a way that holds for the super-user too (the immutable flag where the file system has it).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace docsprueba {

inline bool escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(contenido) == contenido.size();
}

inline QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Files and folders of a folder, hidden ones included (a stray temporary copy shows here).
inline QStringList contenido(const QString &carpeta)
{
    QStringList r = QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return r;
}

// Makes a folder refuse new entries (true when it does), or undoes it.
inline bool soloLectura(const QString &carpeta, bool activar)
{
#ifdef Q_OS_LINUX
    if (::geteuid() == 0) {
        const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = activar ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
#endif
    QFile::Permissions p = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser;
    if (!activar) p |= QFile::WriteOwner | QFile::WriteUser;
    return QFile::setPermissions(carpeta, p);
}

} // namespace docsprueba
