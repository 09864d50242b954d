/*
 * Holds name helpers, owner-only folder creation, the copies' work folder, the copy-log header and
 * the selection kind. RutaCarpetaRecuperacion settles the root and claims this computer's folder,
 * but leaves zoRazU itself untouched. CarpetaRecuperacion then calls it, empties any old zoRazU
 * and recreates it for the owner only. Failures come back as an empty path, with the reason in
 * motivo only when something stands in a folder's place.
 */
#include "nombres.h"

#include "appstate.h"
#include "bverror.h"
#include "cp1252.h"
#include "paths.h"
#include "safefiles.h"
#include "sysnames.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The name kept in the application state is preferred over the system's name. Both are
// upper-cased, so later comparisons expect upper case.
QString computerUpper()
{
    const QString fromState = appState().NomEquipo;
    return fromState.isEmpty() ? bv::computerName().toUpper() : fromState.toUpper();
}

} // namespace

QString NombreEquipoUsuario(bool usuario)
{
    return usuario ? bv::userName() : bv::computerName();
}

// Only ASCII letters and digits are kept: "Peña-01" becomes "Pea01".
QString SoloAlfanumericos(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out += c;
    }
    return out;
}

QString NombreEquipoUsuarioFiltrado(bool usuario)
{
    return SoloAlfanumericos(usuario ? bv::userName() : bv::computerName());
}

QString ServidorDeRuta(const QString &servidor)
{
    // "SRV\SQLEXPRESS" gives "SRV"; a name with no backslash is returned whole.
    const qsizetype slash = servidor.indexOf(QLatin1Char('\\'));
    return slash < 0 ? servidor : servidor.left(slash);
}

bool CrearCarpeta(const QString &carpeta)
{
    // A blank name gives false, and so does an existing non-folder. mkdir makes only the last
    // level, with owner-only permissions.
    if (carpeta.trimmed().isEmpty())
        return false;
    const QString path = bv::paths::local(carpeta);
    const QFileInfo fi(path);
    if (fi.isDir())
        return true;
    if (fi.exists())
        return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString CarpetaEquipoNoUsable(const QString &carpeta, const QString &porque)
{
    return QStringLiteral("no se puede usar la carpeta de este ordenador '%1' porque %2")
        .arg(QDir::toNativeSeparators(carpeta), porque);
}

QString RutaCarpetaRecuperacion(const QString &servidor, const QString &base, QString *motivo)
{
    if (motivo)
        motivo->clear();
    // With no computer name the result is empty and motivo stays cleared.
    const QString equipo = computerUpper();
    if (equipo.isEmpty())
        return {};
    // The server counts as local when it is "local" in any case or when its machine part matches
    // this computer, e.g. "pc1\sqlexpress" on computer PC1.
    const bool local = servidor.toUpper() == QLatin1String("LOCAL") ||
                       ServidorDeRuta(servidor).toUpper() == equipo;

    QString root = local ? QStringLiteral("C:\\Dedazire") : bv::paths::installFolder();
    if (!CrearCarpeta(root)) {
        // beside the installation's data, which others may share: written in by name as the
        // computer's folder is
        root = bv::paths::local(base) + QStringLiteral("/CopTemp");
        // motivo is filled only when blocked() reports what stands in CopTemp's place. Any other
        // failure returns empty with motivo left empty.
        if (const bv::safefiles::OwnFolder temporal = bv::safefiles::takeOwnFolder(root); !temporal.ok()) {
            if (motivo && temporal.blocked())
                *motivo = QStringLiteral("no se puede usar la carpeta temporal de las copias '%1' porque %2")
                              .arg(QDir::toNativeSeparators(root), temporal.text());
            return {};
        }
    }
    // Both roots are passed through paths::local() again, so the fixed Windows-style root also
    // becomes a real path.
    root = bv::paths::local(root);

    // Written in by name from here on: only when nobody else can put anything in it.
    const QString porEquipo = bv::paths::findNoCase(root, equipo);
    if (const bv::safefiles::OwnFolder propia = bv::safefiles::takeOwnFolder(porEquipo); !propia.ok()) {
        if (motivo && propia.blocked())
            *motivo = CarpetaEquipoNoUsable(porEquipo, propia.text());
        return {};
    }
    bv::paths::keepToOwner(porEquipo);  // made open to all by an earlier version
    // Only the path of zoRazU is built; the folder is neither created nor checked here.
    return bv::paths::findNoCase(porEquipo, QStringLiteral("zoRazU"));
}

QString CarpetaRecuperacion(const QString &servidor, const QString &base, QString *motivo)
{
    if (motivo)
        motivo->clear();
    const QString trabajo = RutaCarpetaRecuperacion(servidor, base, motivo);
    if (trabajo.isEmpty())
        return {};
    // a link put in its place, or another user's folder: what it holds is not ours to empty
    const bv::safefiles::Emptied vaciada = bv::safefiles::removeFolder(trabajo, true);
    if (!vaciada.ok()) {
        if (motivo)
            *motivo = vaciada.text();
        return {};
    }
    // Its files hold whole databases, the users table among them: for this user only.
    if (!QDir().mkdir(trabajo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return trabajo;
}

void CabeceraLogCopias(const QString &fichero, const QString &programa)
{
    const QString path = bv::paths::local(fichero);
    // An existing log is left untouched, so the header is written only when the file is first
    // created.
    if (QFileInfo::exists(path))
        return;
    // The folder is never created here; its absence raises error 76.
    if (!QFileInfo(path).absoluteDir().exists())
        throw BvError(76, QStringLiteral("CabeceraLogCopias"),
                      QStringLiteral("No se ha encontrado la ruta de acceso"), path);
    // The header has CRLF line endings and is saved in cp1252. It ends with a rule of one blank
    // and 84 dashes.
    const QString header =
        QStringLiteral(" Listado procesos Copias de ") + programa + QStringLiteral("\r\n\r\n") +
        QStringLiteral(" Fecha y Hora       Usuario       Empresas                                   Acc Ruta\r\n") +
        QLatin1Char(' ') + QString(84, QLatin1Char('-')) + QStringLiteral("\r\n");
    QSaveFile out(path);
    const QByteArray bytes = bv::cp1252::encode(header);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw BvError(75, QStringLiteral("CabeceraLogCopias"),
                      QStringLiteral("Error de acceso a la ruta o el archivo"), out.errorString());
}

bool TipoSeleccion(const QList<bool> &marcados, QString &letra)
{
    // Example: {true, false, true} counts 2, sets "V" and returns true. An all-false or empty list
    // leaves letra unchanged and returns false.
    const qsizetype n = marcados.count(true);
    if (n == 1)
        letra = QStringLiteral("U");
    else if (n > 1)
        letra = QStringLiteral("V");
    return n > 0;
}
