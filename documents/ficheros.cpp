#include "ficheros.h"

#include "safefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace bv::docs {

namespace {

fs::path ruta(const QString &p)
{
    return fs::path(p.toStdU16String());
}

ResultadoFichero deCodigo(const std::error_code &ec)
{
    return errorDeSistema(ec.value());
}

ResultadoFichero noExiste()
{
    return errorDeSistema(ENOENT);
}

// What a source that is no regular file is: a FIFO, a folder, a device... named (75); gone (53).
ResultadoFichero noEsFichero(const QString &origen)
{
    if (bv::safefiles::stateOf(origen) == bv::safefiles::ReadState::NotRegular)
        return ResultadoFichero::error(75, bv::safefiles::notRegularText(origen));
    return noExiste();
}

ResultadoFichero sinCarpeta()
{
    return ResultadoFichero::error(76, QStringLiteral("No se ha encontrado la ruta de acceso"));
}

// Whether a file is there (a dangling link counts: it has a name).
bool existe(const QString &p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(ruta(p), ec));
}

// The read-only mark: no write permission for anyone (what the user sets; the super-user's
// right to write anyway does not make a file writable here).
bool soloLectura(const QString &p)
{
    const QFileInfo fi(p);
    return fi.exists()
           && !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// Renames `de` to `a` without replacing anything at `a` (fails with EEXIST when `a` exists).
std::error_code renombrarSinReemplazar(const QString &de, const QString &a)
{
    const int err = bv::safefiles::renameToFreeName(de, a);
    return err ? std::error_code(err, std::generic_category()) : std::error_code();
}

// The kind of the temporaries a copy writes in its target folder (see bv::safefiles).
const QString kCopiando = QStringLiteral("copiando");

// Removes from `carpeta` what copies into it left when they were killed.
void barrerTemporales(const QString &carpeta)
{
    bv::safefiles::sweep(carpeta, kCopiando);
}

#ifdef Q_OS_UNIX
// The times a copy is given: both (a share may leave the modification time alone when the access
// time is omitted).
using Tiempos = std::array<struct timespec, 2>;
#else
using Tiempos = std::array<qint64, 2>;
#endif

// Writes a copy of origen as a new temporary in destino's folder, with origen's permissions
// and times (also in `tiempos`); not open on failure, with the error in `r`.
bv::safefiles::TempFile copiaTemporal(const QString &origen, const QString &destino, ResultadoFichero &r, Tiempos &tiempos)
{
    QFile in;
    switch (bv::safefiles::openForReading(origen, in)) {
    case bv::safefiles::ReadState::Ok:
        break;
    case bv::safefiles::ReadState::Unreadable:
        r = existe(origen) ? errorDeSistema(EACCES) : noExiste();
        return {};
    default:  // gone, or no longer a file
        r = noEsFichero(origen);
        return {};
    }
    const QFileInfo fiDestino(destino);
    const QString carpeta = fiDestino.absolutePath();
    bv::safefiles::TempFile tmp(carpeta, fiDestino.fileName(), kCopiando);
    if (!tmp.isOpen()) {
        const int codigo = tmp.error();
        r = errorDeSistema(codigo ? codigo : EACCES);
        return {};
    }
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0) {
            r = ResultadoFichero::error(57, QStringLiteral("Error de E/S en el dispositivo"));
            return {};
        }
        if (n == 0) break;
        if (!tmp.write(buf.constData(), n)) {
            r = errorDeSistema(tmp.error() ? tmp.error() : EIO);
            return {};
        }
    }
    if (!tmp.sync()) {
        r = errorDeSistema(tmp.error());
        return {};
    }
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(in.handle(), &st) == 0) {
        ::fchmod(tmp.handle(), st.st_mode & 0777);
        tiempos = {st.st_atim, st.st_mtim};
        ::futimens(tmp.handle(), tiempos.data());
    } else {
        tiempos = {timespec{0, UTIME_OMIT}, timespec{0, UTIME_OMIT}};
    }
#else
    Q_UNUSED(tiempos);
#endif
    return tmp;
}

// The copy of copiarFichero, without the sweep.
ResultadoFichero copiar(const QString &origen, const QString &destino, bool reemplazar)
{
    ResultadoFichero r;
    Tiempos tiempos{};
    bv::safefiles::TempFile tmp = copiaTemporal(origen, destino, r, tiempos);
    if (!tmp.isOpen()) return r;
    // closed before it is renamed (a share may refuse to rename a file that is open)
    if (!(reemplazar ? tmp.place(destino) : tmp.placeNew(destino))) return errorDeSistema(tmp.error() ? tmp.error() : EIO);
#ifdef Q_OS_UNIX
    // and its times given again: a share may stamp a file written through a handle with the time
    // that handle was closed, which it may do after the close has returned here (though before
    // the file could be renamed)
    ::utimensat(AT_FDCWD, QFile::encodeName(destino).constData(), tiempos.data(), AT_SYMLINK_NOFOLLOW);
#endif
    return r;
}

} // namespace

ResultadoFichero errorDeSistema(int codigo)
{
    switch (codigo) {
    case ENOENT:
        return ResultadoFichero::error(53, QStringLiteral("No se ha encontrado el archivo"));
    case EEXIST:
    case ENOTEMPTY:
        return ResultadoFichero::error(58, QStringLiteral("El archivo ya existe"));
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ResultadoFichero::error(61, QStringLiteral("Disco lleno"));
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
        return ResultadoFichero::error(70, QStringLiteral("Permiso denegado"));
    case ENOTDIR:
        return ResultadoFichero::error(76, QStringLiteral("No se ha encontrado la ruta de acceso"));
    default:
        return ResultadoFichero::error(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    }
}

ResultadoFichero copiarFichero(const QString &origen, const QString &destino, bool reemplazar)
{
    if (!QFileInfo(origen).isFile()) return noEsFichero(origen);
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir()) return sinCarpeta();
    if (existe(destino)) {
        if (!reemplazar) return errorDeSistema(EEXIST);
        if (soloLectura(destino)) return errorDeSistema(EACCES);
    }
    barrerTemporales(QFileInfo(destino).absolutePath());
    return copiar(origen, destino, reemplazar);
}

ResultadoFichero moverFichero(const QString &origen, const QString &destino, bool reemplazar)
{
    if (!QFileInfo(origen).isFile()) return noEsFichero(origen);
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir()) return sinCarpeta();
    if (QFileInfo(origen).absoluteFilePath() == QFileInfo(destino).absoluteFilePath())
        return errorDeSistema(EEXIST);
    if (existe(destino)) {
        if (!reemplazar) return errorDeSistema(EEXIST);
        if (soloLectura(destino)) return errorDeSistema(EACCES);
    }
    barrerTemporales(QFileInfo(destino).absolutePath());
    std::error_code ec;
    if (reemplazar)
        fs::rename(ruta(origen), ruta(destino), ec);
    else
        ec = renombrarSinReemplazar(origen, destino);
    if (!ec) return {};
    if (ec != std::errc::cross_device_link) return deCodigo(ec);

    // another file system: copy, then delete the source once the copy is in place
    ResultadoFichero r = copiar(origen, destino, reemplazar);
    if (!r.ok) return r;
    fs::remove(ruta(origen), ec);
    if (ec) {
        ResultadoFichero e = deCodigo(ec);
        e.descripcion = QStringLiteral("El fichero se ha copiado pero no se ha podido borrar del "
                                       "origen: ")
                        + e.descripcion;
        return e;
    }
    return r;
}

ResultadoFichero renombrarFichero(const QString &origen, const QString &destino)
{
    if (!existe(origen)) return noExiste();
    if (!QFileInfo(QFileInfo(destino).absolutePath()).isDir()) return sinCarpeta();
    const std::error_code ec = renombrarSinReemplazar(origen, destino);
    return ec ? deCodigo(ec) : ResultadoFichero();
}

ResultadoFichero borrarFichero(const QString &p)
{
    if (!existe(p)) return noExiste();
    if (soloLectura(p)) return errorDeSistema(EACCES);
    std::error_code ec;
    fs::remove(ruta(p), ec);
    return ec ? deCodigo(ec) : ResultadoFichero();
}

QString comprobarNombre(const QString &nombre)
{
    const QString n = nombre.trimmed();
    if (n.isEmpty()) return QStringLiteral("Debe especificar un nombre.");
    if (n == QLatin1String(".") || n == QLatin1String(".."))
        return QStringLiteral("El nombre \"%1\" no es válido.").arg(n);
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\'))
        || nombre.contains(QChar(0)))
        return QStringLiteral("El nombre no puede contener los caracteres / ni \\.");
    return {};
}

QString unirRuta(const QString &carpeta, const QString &nombre)
{
    if (carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\')))
        return carpeta + nombre;
    return carpeta + QLatin1Char('/') + nombre;
}

} // namespace bv::docs
