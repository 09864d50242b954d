/*
 * Attaches, at the first start, the databases shipped in the installation's data folder that the
 * server does not have yet. AdjuntarBasesDatos first makes the embedded engine's instance. It then
 * walks the four names in order. For each missing database it either attaches the .mdf and
 * _log.ldf pair already in the folder, or first puts the shipped .cop copies in place through
 * placeShippedCopies, which uses moveAside to set aside a file found without its pair.
 * AdjuntarBaseDatos turns the folder into a path local to the server's machine with RutaLocalDatos
 * and runs sp_attach_db on the Master connection. Failures are shown in the manager's standard
 * boxes and make the result false.
 */
#include "primerarranque.h"

#include "appstate.h"
#include "basedatos.h"
#include "clock.h"
#include "dialogs.h"
#include "motor.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bv {

QString managerTitle()
{
    return QStringLiteral("Gestor de aplicaciones");
}

namespace {

// Every box of this file goes through here, so all of them carry managerTitle(); the flags are
// passed on unchanged.
void standardBox(const QString &text, int flags)
{
    StandardRequest r;
    r.text = text;
    r.flags = flags;
    r.title = managerTitle();
    dialogs().standardBox(r);
}

void standardError(const QString &text) { standardBox(text, 16); }
void standardWarning(const QString &text) { standardBox(text, 48); }

// A file of the pair found alone is never deleted: it is renamed to
// <file>.apartado-<yyyyMMdd-HHmmss> beside it. The new names, or the reason it could not be done.
QStringList moveAside(const QStringList &files, QString &why)
{
    QStringList moved;
    // One stamp serves the whole call, so both files moved in one pass end in the same suffix.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const QString &f : files) {
        // A file that is not there is skipped, so with only the .ldf present just that file is
        // renamed and only its new name is returned.
        if (!QFileInfo::exists(f))
            continue;
        QString target = f + QStringLiteral(".apartado-") + stamp;
        // A name already taken, as when two runs fall in the same second, gets -2, -3 and so on
        // until one is free, so no earlier set-aside file is overwritten.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = f + QStringLiteral(".apartado-") + stamp + QStringLiteral("-%1").arg(n);
        // On the first rename that fails, the names moved so far are still returned with `why`
        // set; files already renamed stay under their new names.
        if (!QFile::rename(f, target)) {
            why = QStringLiteral("No se puede apartar el fichero ") + QFileInfo(f).fileName();
            return moved;
        }
        moved << QFileInfo(target).fileName();
    }
    return moved;
}

// Copies the shipped pair to temporary names and renames both into place, so that a failure
// never leaves one file of the pair behind. Empty when done, else the reason. A lone file of
// the pair already there is moved aside (its new name goes to `apartados`).
QString placeShippedCopies(const QString &folder, const QString &name, QStringList &apartados)
{
    const QString mdf = paths::findNoCase(folder, name + QStringLiteral(".mdf"));
    const QString ldf = paths::findNoCase(folder, name + QStringLiteral("_log.ldf"));
    const QString mdfCop = paths::findNoCase(folder, name + QStringLiteral(".mdf.cop"));
    const QString ldfCop = paths::findNoCase(folder, name + QStringLiteral("_log.ldf.cop"));
    // Only the log copy is checked here because the caller comes here only when the .mdf.cop
    // exists.
    if (!QFileInfo::exists(ldfCop))
        return QStringLiteral("No se encuentra la copia del registro ") + QFileInfo(ldfCop).fileName();
    const QString mdfTmp = mdf + QStringLiteral(".tmp");
    const QString ldfTmp = ldf + QStringLiteral(".tmp");
    // Temporaries left by an interrupted run are removed first, since QFile::copy does not
    // overwrite an existing file.
    QFile::remove(mdfTmp);
    QFile::remove(ldfTmp);
    // Every failure after this point removes both temporaries, so only a complete pair ever
    // reaches the final names.
    auto fail = [&](const QString &why) {
        QFile::remove(mdfTmp);
        QFile::remove(ldfTmp);
        return why;
    };
    if (!QFile::copy(mdfCop, mdfTmp))
        return fail(QStringLiteral("No se puede copiar ") + QFileInfo(mdfCop).fileName());
    if (!QFile::copy(ldfCop, ldfTmp))
        return fail(QStringLiteral("No se puede copiar ") + QFileInfo(ldfCop).fileName());
    // A lone file of the pair may be a firm's data: kept under another name.
    QString why;
    // Moving aside happens only after both copies succeeded, so a lone file is set aside only once
    // a replacement pair is ready.
    apartados = moveAside({mdf, ldf}, why);
    if (!why.isEmpty())
        return fail(why);
    // If the second rename fails, the first has already landed; both final names are removed so no
    // half pair stays. The lone original is not touched because it was already renamed aside.
    if (!QFile::rename(mdfTmp, mdf) || !QFile::rename(ldfTmp, ldf)) {
        QFile::remove(mdf);
        QFile::remove(ldf);
        return fail(QStringLiteral("No se pueden crear los ficheros de ") + name);
    }
    return {};
}

} // namespace
} // namespace bv

using namespace bv;

// Worked through: \\SRV\D\Brivane\datos has its double backslash at 0 and the next backslash at 5,
// so r becomes D + ':' + \Brivane\datos, which is D:\Brivane\datos. Without a double backslash, a
// path is kept when it starts with '/' or already has a drive letter followed by ':\'.
QString RutaLocalDatos(const QString &ruta)
{
    QString r;
    const int dbl = ruta.indexOf(QStringLiteral("\\\\"));
    if (dbl < 0) {
        r = ruta;
        if (r.startsWith(QLatin1Char('/')))
            return r;  // a local path of this machine
    } else {
        const int sep = ruta.indexOf(QLatin1Char('\\'), dbl + 2);
        // A share with no backslash after the machine name, or with nothing after that backslash,
        // has no local form.
        if (sep < 0 || sep + 1 >= ruta.size())
            return {};
        r = ruta.mid(sep + 1, 1) + QLatin1Char(':') + ruta.mid(sep + 2);
    }
    // Both branches meet here. A share whose first folder is not a single drive letter fails:
    // \\SRV\Datos\x becomes D:atos\x, whose characters 1 and 2 are ":a", so the result is empty.
    if (r.mid(1, 2) != QLatin1String(":\\"))
        return {};
    return r;
}

// AutenSql "S" makes the connection with ConnectionPrefix's login; any other value uses integrated
// security. No database is named in either string.
bool AdjuntarBaseDatos(const QString &servidor, const QString &nombre, const QString &carpeta)
{
    // A connection to the server itself; failing here is the caller's error.
    const QString cadena = appState().AutenSql == QLatin1String("S")
        ? ConnectionPrefix(QStringLiteral("S")) + QStringLiteral("Data Source=") + servidor
        : QStringLiteral("provider=sqloledb.1;integrated security=sspi;persist security info=false;"
                         "Data Source=") + servidor;
    // The connection is held until the attach has run and is reset at the end; the statement
    // itself goes through the Master connection.
    auto conn = db::engine().connect(ConnectionString::parse(cadena));
    // The path is judged only after connecting, so a server that cannot be reached throws to the
    // caller before the path box can show.
    const QString local = RutaLocalDatos(carpeta);
    if (local.isEmpty()) {
        standardError(QStringLiteral("Revise la ruta de los datos."));
        return false;
    }
    // A '/' path keeps forward slashes and a drive path gets backslashes. For example, D:\datos
    // gives D:\datos\Comun.mdf and D:\datos\Comun_log.ldf.
    const QString sep = local.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    // The name and both paths go through sqlQuote as N'' literals, so any quote inside them is
    // doubled.
    EjecutarSql(QStringLiteral("EXEC sp_attach_db @dbname = N") + sqlQuote(nombre) + QStringLiteral(", ")
                    + QStringLiteral("@filename1 = N") + sqlQuote(local + sep + nombre + QStringLiteral(".mdf"))
                    + QStringLiteral(",") + QStringLiteral("@filename2 = N")
                    + sqlQuote(local + sep + nombre + QStringLiteral("_log.ldf")),
                appState().Conexiones.Master);
    conn.reset();
    return true;
}

bool AdjuntarBasesDatos(const QString &servidor)
{
    // The data folder is found under the installation folder without regard to case.
    const QString carpeta = paths::findNoCase(appState().RutaInstalacion, QStringLiteral("datos"));
    static const QStringList nombres{QStringLiteral("Comun"), QStringLiteral("Brivane"),
                                     QStringLiteral("empreconta"), QStringLiteral("empresas")};
    bool result = true;
    // If the instance cannot be made, the failure is reported against Comun and the call ends
    // before any database is tried.
    try {
        // the embedded engine's instance is made here, at the first start
        db::engine().createInstance(ConnectionString::parse(appState().Conexiones.Master));
    } catch (const BvError &e) {
        standardError(QStringLiteral("No se ha podido adjuntar la base de datos Comun.\r\n\r\n") + e.descripcion());
        return false;
    }
    // Comun is first in the list. A failure on Comun stops the loop; a failure on any other name
    // only makes the result false, and the loop goes on.
    for (const QString &nombre : nombres) {
        bool ok = true;
        try {
            // A database the server already has is left untouched, and ok stays true for it.
            if (ExisteBaseDatos(nombre, appState().Conexiones.Master))
                continue;
            const QString mdf = paths::findNoCase(carpeta, nombre + QStringLiteral(".mdf"));
            const QString ldf = paths::findNoCase(carpeta, nombre + QStringLiteral("_log.ldf"));
            const QString mdfCop = paths::findNoCase(carpeta, nombre + QStringLiteral(".mdf.cop"));
            // There are four cases. A full pair is attached as it is. Otherwise the shipped copies
            // are placed when the .mdf.cop exists. With neither a copy nor an .mdf there is
            // nothing to do. An .mdf without its log is an error.
            if (QFileInfo::exists(mdf) && QFileInfo::exists(ldf)) {
                // Files the server does not know: attach them as they are.
            } else if (QFileInfo::exists(mdfCop)) {
                QStringList apartados;
                const QString why = placeShippedCopies(carpeta, nombre, apartados);
                // The warning shows whenever a file was set aside, even if placing then failed;
                // only on success does it add that the initial database is attached in its place.
                if (!apartados.isEmpty())
                    standardWarning(
                        QStringLiteral("La base de datos %1 no estaba en el servidor, y en la carpeta de datos %2 "
                                       "había un fichero suyo sin su pareja. No se ha borrado: se ha guardado como %3.")
                            .arg(nombre, QDir::toNativeSeparators(carpeta), apartados.join(QStringLiteral(" y ")))
                        + (why.isEmpty() ? QStringLiteral("\r\n\r\nEn su lugar se adjunta la base de datos %1 "
                                                          "inicial de la instalación.")
                                               .arg(nombre)
                                         : QString()));
                // Thrown so that the catch below shows the reason and marks this name as failed.
                if (!why.isEmpty())
                    throw BvError(0, QStringLiteral("AdjuntarBasesDatos"), why);
            } else if (!QFileInfo::exists(mdf)) {
                continue;  // nothing shipped for this one
            } else {
                throw BvError(0, QStringLiteral("AdjuntarBasesDatos"),
                              QStringLiteral("No se encuentra el fichero ") + QFileInfo(ldf).fileName());
            }
            // The folder goes in native separators; RutaLocalDatos keeps a '/' path as it is and
            // maps a \\machine\X path to X:.
            ok = AdjuntarBaseDatos(servidor, nombre, QDir::toNativeSeparators(carpeta));
        } catch (const BvError &e) {
            standardError(QStringLiteral("No se ha podido adjuntar la base de datos ") + nombre
                          + QStringLiteral(".\r\n\r\n") + e.descripcion());
            ok = false;
        }
        if (!ok) {
            result = false;
            // After Comun fails, the later names are left unattached.
            if (nombre == QLatin1String("Comun"))
                break;
        }
    }
    return result;
}

void RegistrarMapi()
{
    // The workstation's mail client is reached through xdg-email: nothing to register.
}

