#pragma once
// A disk that fills up: a piece of a test runs with a small RAM disk mounted on a folder. The
// mount is the test's own (montajespropios.h): nothing outside the test and what it starts sees
// it, and it goes with the test however the test ends. The piece runs in the test's own process,
// beside the test's other threads and whatever locks they hold (a copy of the process made by
// fork would have none of those threads, and could wait for their locks forever). A disk with
// blocks kept for root: onDiskKeptForRoot. Where a test cannot have one, sinDisco() says why.
//
// So it needs root: mounting in the test's own process without root would need the process in a
// user namespace of its own, which changes what the whole test sees and may do, not only the
// disk: the system's files (/tmp among them) show as the overflow user's, so the register of
// living temporaries refuses /tmp and no sweep takes anything; the process may write into its
// own read-only folders; and set-user-ID helpers (fusermount) no longer gain their rights.

#include "montajespropios.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <functional>
#include <optional>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace bv::test {

namespace detalle {
inline QByteArray &porQueSinDisco()
{
    static QByteArray texto;
    return texto;
}
// Nothing, with `por` as why.
inline std::optional<QString> nada(const QByteArray &por)
{
    porQueSinDisco() = por;
    return std::nullopt;
}
} // namespace detalle

// Why the last onSmallDisk() or onDiskKeptForRoot() gave nothing (for QSKIP).
inline const char *sinDisco()
{
    return detalle::porQueSinDisco().constData();
}

#ifdef Q_OS_LINUX
namespace detalle {
// Whether this process has mounts of its own (where not, sinDisco() says why).
inline bool montajesPropiosOSinDisco()
{
    if (montajesPropios)
        return true;
    nada(::geteuid() != 0 ? "hace falta ser root para montar el disco en el propio proceso de la prueba"
                          : "la prueba no tiene montajes propios en los que montar el disco");
    return false;
}
// Runs `body` with a disk mounted at `where`, and unmounts it once `body` has returned (lazily: a
// file the body left open does not keep the disk in the folder's place).
inline QString mientrasMontado(const QByteArray &where, const std::function<QString()> &body)
{
    struct Desmontar
    {
        const QByteArray &where;
        ~Desmontar() { ::umount2(where.constData(), MNT_DETACH); }
    } desmontar{where};
    return body();
}
} // namespace detalle
#endif

// Runs `body` with a RAM disk of `bytes` on `folder` (made empty, and as it was again once
// `body` has returned) and returns the text it returned; nothing when this process cannot
// mount one where only it sees it (not root: the caller skips, saying sinDisco()). With `files`
// above 0 the disk holds at most that many files and folders (its root included). With `bytes` 0
// the disk has no limit and reports no size, free space 0 of 0, as a share that does not know them.
inline std::optional<QString> onSmallDisk(const QString &folder, qint64 bytes, const std::function<QString()> &body,
                                          int files = 0)
{
#ifdef Q_OS_LINUX
    if (!detalle::montajesPropiosOSinDisco())
        return std::nullopt;
    QDir().mkpath(folder);
    const QByteArray where = QFile::encodeName(QDir(folder).absolutePath());
    QByteArray options = "size=" + QByteArray::number(bytes);
    if (files > 0)
        options += ",nr_inodes=" + QByteArray::number(files);
    if (::mount("bvdisco", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        return detalle::nada(QByteArray("no se puede montar el disco (") + std::strerror(errno) + ")");
    return detalle::mientrasMontado(where, body);
#else
    Q_UNUSED(folder);
    Q_UNUSED(bytes);
    Q_UNUSED(body);
    Q_UNUSED(files);
    return detalle::nada("este sistema no monta un disco para una prueba");
#endif
}

// Runs `body` with a disk of `bytes` on `folder` on which half the blocks are kept for root, as
// a system's disk keeps some (an ext2 image beside the folder, mounted through a loop device):
// root may write there once ordinary users have nothing free. Nothing where this process cannot
// have one (not root, no mkfs.ext2, no loop device): sinDisco() says why.
inline std::optional<QString> onDiskKeptForRoot(const QString &folder, qint64 bytes,
                                                 const std::function<QString()> &body)
{
#ifdef Q_OS_LINUX
    if (!detalle::montajesPropiosOSinDisco())
        return std::nullopt;
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext2"),
                                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"), {QStringLiteral("/usr/bin"),
                                                                                  QStringLiteral("/bin")});
    if (mkfs.isEmpty() || mount.isEmpty())
        return detalle::nada("no hay mkfs.ext2 o mount");
    QDir().mkpath(folder);
    const QString image = QDir(folder).absolutePath() + QStringLiteral(".ext2");
    struct Quitar
    {
        const QString &image;
        ~Quitar() { QFile::remove(image); }
    } quitar{image};
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(bytes))
            return detalle::nada("no se puede crear la imagen del disco");
    }
    if (QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QStringLiteral("50"),
                                 QStringLiteral("-b"), QStringLiteral("1024"), image})
            != 0
        // (the loop device goes once the disk is unmounted)
        || QProcess::execute(mount, {QStringLiteral("-o"), QStringLiteral("loop"), image, folder}) != 0)
        return detalle::nada("no se puede formatear la imagen del disco o montarla con un dispositivo de bucle");
    return detalle::mientrasMontado(QFile::encodeName(QDir(folder).absolutePath()), body);
#else
    Q_UNUSED(folder);
    Q_UNUSED(bytes);
    Q_UNUSED(body);
    return detalle::nada("este sistema no monta un disco para una prueba");
#endif
}

} // namespace bv::test
