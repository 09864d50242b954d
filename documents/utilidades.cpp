/*
 * Classifies the file systems mounted on this machine and opens documents with the desktop's
 * programs. TipoUnidad matches a mount point's file system type against the type lists in a fixed
 * order: network, CD, RAM, then removable by the kernel's flag for the backing device, then fixed.
 * Unidades walks the same mount table, drops pseudo and runtime file systems, and puts "/" first.
 * AbrirConPrograma asks xdg-mime whether the file's MIME type has a default program before handing
 * it to the process layer's opener.
 */
#include "utilidades.h"

#include "mensajes.h"
#include "paths.h"
#include "process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

// Network file system types: TipoUnidad reports any of these as UnidadRed before any other check.
const QStringList kRed = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs",
                          "9p", "fuse.gvfsd-fuse", "davfs", "fuse.davfs2", "ncpfs", "glusterfs",
                          "ceph", "fuse.rclone"};
const QStringList kCd = {"iso9660", "udf"};
const QStringList kRam = {"tmpfs", "ramfs"};
// Pseudo file systems of the kernel and runtime: Unidades never lists a mount of these types.
const QStringList kSistema = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "pstore",
                              "securityfs", "debugfs", "tracefs", "configfs", "fusectl", "mqueue",
                              "hugetlbfs", "bpf", "binfmt_misc", "autofs", "overlay", "squashfs",
                              "nsfs", "efivarfs", "rpc_pipefs", "fuse.portal", "selinuxfs"};

// Whether the block device behind a file system is removable (USB sticks, card readers).
bool extraible(const QByteArray &dispositivo)
{
    // The canonical path resolves links such as /dev/disk/by-uuid/… to the real node. A device
    // that does not exist gives an empty path, and so does "false".
    QString dev = QFileInfo(QString::fromLocal8Bit(dispositivo)).canonicalFilePath();
    if (!dev.startsWith(QLatin1String("/dev/")))
        return false;
    QString nombre = QFileInfo(dev).fileName();
    // The disk of a partition: sdb1 -> sdb, mmcblk0p1 -> mmcblk0, nvme0n1p2 -> nvme0n1.
    for (int i = 0; i < 2; ++i) {
        QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(nombre));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        const QString enlace = QFileInfo(QStringLiteral("/sys/class/block/") + nombre).canonicalFilePath();
        if (enlace.isEmpty())
            return false;
        nombre = QFileInfo(QFileInfo(enlace).path()).fileName();
    }
    return false;
}

} // namespace

bool TieneProgramaAsociado(const QString &fichero)
{
    // Without xdg-mime the association cannot be asked, so the answer is true and the opener
    // decides.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    const QString tipo = QMimeDatabase().mimeTypeForFile(fichero).name();
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), tipo});
    // A query that runs past 5 s is killed and also counts as associated.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    // xdg-mime prints the default program's desktop file name. Empty output means no program.
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

bool AbrirConPrograma(const QString &fichero, long modo)
{
    Q_UNUSED(modo);
    const QString ruta = bv::paths::local(fichero);
    const QFileInfo fi(ruta);
    // Only regular files open. A folder or a missing path gives false without a message.
    if (!fi.isFile())
        return false;
    if (!TieneProgramaAsociado(ruta)) {
        MostrarMensaje(QStringLiteral("No hay ningún programa asociado a los ficheros como \"%1\".")
                           .arg(fi.fileName()),
                       64);
        return false;
    }
    // Documents never run as programs, even with the execution bit a shared disk may give them.
    return QProcess::startDetached(bv::process::opener(), {fi.absoluteFilePath()});
}

QString ExtensionFichero(const QString &nombre)
{
    const qsizetype p = nombre.indexOf(QLatin1Char('.'));
    return p < 0 ? QString() : nombre.mid(p + 1);
}

long TipoUnidad(const QString &raiz)
{
    // `raiz` must be the mount point itself. For example, "/home/ana" on the root file system
    // gives UnidadInexistente, because the root path QStorageInfo reports is "/".
    if (raiz.isEmpty())
        return UnidadInexistente;
    const QString ruta = QDir::cleanPath(bv::paths::local(raiz));
    const QStorageInfo info(ruta);
    if (!info.isValid() || QDir::cleanPath(info.rootPath()) != ruta)
        return UnidadInexistente;
    const QString tipo = QString::fromLatin1(info.fileSystemType()).toLower();
    // The prefix check also catches sshfs variants whose type carries a suffix after "fuse.sshfs".
    if (kRed.contains(tipo) || tipo.startsWith(QLatin1String("fuse.sshfs")))
        return UnidadRed;
    if (kCd.contains(tipo))
        return UnidadCdRom;
    if (kRam.contains(tipo))
        return UnidadRam;
    if (extraible(info.device()))
        return UnidadExtraible;
    // A device that is neither removable nor under /dev is left as UnidadDesconocida.
    if (info.device().startsWith("/dev/"))
        return UnidadFija;
    return UnidadDesconocida;
}

QStringList Unidades()
{
    QStringList raices;
    const auto volumenes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumenes) {
        const QString tipo = QString::fromLatin1(v.fileSystemType()).toLower();
        if (!v.isValid() || !v.isReady() || kSistema.contains(tipo))
            continue;
        const QString raiz = v.rootPath();
        if (raiz.startsWith(QLatin1String("/proc")) || raiz.startsWith(QLatin1String("/sys")) ||
            raiz.startsWith(QLatin1String("/dev")) || raiz.startsWith(QLatin1String("/run/credentials")))
            continue;
        // RAM file systems are kept only at /tmp.
        if (kRam.contains(tipo) && raiz != QLatin1String("/tmp"))
            continue;  // /run, /dev/shm and the like hold no documents
        // A mount point listed twice in the mount table is kept once.
        if (!raices.contains(raiz))
            raices << raiz;
    }
    // "/" is taken out before sorting and put back at the front, so it appears exactly once and
    // first.
    raices.removeAll(QStringLiteral("/"));
    raices.sort();
    raices.prepend(QStringLiteral("/"));
    return raices;
}
