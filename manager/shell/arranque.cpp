/*
 * Start-up decisions and the settings load, all written into the shared appState(). It finds
 * installation executables without regard to case, offers a staged manager update through the
 * self-updater, and computes the splash deadline and the portal addresses. CargarConfiguracion
 * runs LeerServidor, then the connection test, then CargarColaborador and CrearCadenasConexion, so
 * the connection strings use whatever the settings dialog left behind. AutenSql is reduced to "S"
 * or "N" after each read of it here.
 */
#include "arranque.h"

#include "appstate.h"
#include "dialogs.h"
#include "singleinstance.h"
#include "ficini.h"
#include "frmini1.h"
#include "ganchos.h"
#include "mensajes.h"
#include "paths.h"
#include "basedatos.h"
#include "ejecucion.h"

#include <QDir>
#include <QFileInfo>

namespace bv {

namespace {
const QString kMakerHost = QStringLiteral("www.brivane.es");
const QString kLocalHost = QStringLiteral("srvbrivane");
} // namespace

QString makerPhone() { return QStringLiteral("902 100 210"); }
QString makerMail() { return QStringLiteral("soporte@brivane.es"); }
QString makerWeb() { return QStringLiteral("www.brivane.es"); }

// Backslashes become slashes so a subfolder path works with findNoCase. The second candidate
// toggles the ".exe" ending: "x.exe" also tries "x", and "x" also tries "x.exe". The first
// candidate that is an existing regular file wins, so a directory of that name is skipped.
QString findExecutable(const QString &folder, const QString &name)
{
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList candidates{rel};
    if (rel.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << rel.left(rel.size() - 4);
    else
        candidates << rel + QStringLiteral(".exe");
    for (const QString &c : candidates) {
        const QString path = paths::findNoCase(folder, c);
        const QFileInfo fi(path);
        if (fi.exists() && fi.isFile())
            return fi.filePath();
    }
    return {};
}

QString newerStagedManager(const QString &installFolder)
{
    // Both copies are looked up in the same install folder and compared only by last-modified
    // time, so a staged copy with the same timestamp as the installed one is not offered.
    const QString staged = findExecutable(installFolder, QStringLiteral("dovirizovir\\rovevuzu.exe"));
    if (staged.isEmpty())
        return {};
    const QString installed = findExecutable(installFolder, QStringLiteral("rovevuzu.exe"));
    if (installed.isEmpty())
        return {};  // nothing to compare with: leave the staged copy alone
    // A file the self-updater could not put in place is not offered again until it changes.
    if (QFileInfo(staged).lastModified() > QFileInfo(installed).lastModified() && !isFailedUpdate(staged))
        return staged;
    return {};
}

StagedUpdate offerStagedUpdate(const QString &installFolder)
{
    if (newerStagedManager(installFolder).isEmpty())
        return StagedUpdate::None;
    StandardRequest ask;
    ask.text = QStringLiteral("Existe una actualización del gestor de aplicaciones. "
                              "¿Desea instalar la actualización?");
    ask.flags = 4;
    ask.title = QStringLiteral("Gestor de aplicaciones");
    // Any reply from the box other than 6 is taken as declining, and start-up goes on.
    if (dialogs().standardBox(ask) != 6)
        return StagedUpdate::None;
    const QString updater = findExecutable(installFolder, QStringLiteral("ActuBrivane.exe"));
    // AbrirDocumento is tried only when the updater exists. A false return from it takes the same
    // path as a missing updater, with its own message.
    if (!updater.isEmpty() && AbrirDocumento(updater, 3))
        return StagedUpdate::UpdaterStarted;
    // Ending here would bring the same offer back at every start: say why and go on.
    StandardRequest missing;
    missing.text = updater.isEmpty()
        ? QStringLiteral("No se encuentra el actualizador (ActuBrivane.exe) en la carpeta del "
                         "Gestor de aplicaciones. La actualización no se ha instalado.")
        : QStringLiteral("No se ha podido iniciar el actualizador (ActuBrivane.exe). "
                         "La actualización no se ha instalado.");
    missing.flags = 48;
    missing.title = QStringLiteral("Gestor de aplicaciones");
    dialogs().standardBox(missing);
    return StagedUpdate::UpdaterMissing;
}

QDateTime splashDeadline(const QDateTime &shown)
{
    const QDateTime target = shown.addMSecs(2000);
    const QTime t = target.time();
    QDateTime whole(target.date(), QTime(t.hour(), t.minute(), t.second()), target.timeSpec());
    // Rounds half-up to the whole second. Shown at 10:00:00.499 gives a target of 10:00:02.499 and
    // a deadline of 10:00:02. Shown at 10:00:00.500 gives 10:00:02.500, which becomes 10:00:03. A
    // target of 23:59:59.700 becomes the next day's 00:00:00 through addSecs.
    if (t.msec() >= 500)
        whole = whole.addSecs(1);
    return whole;
}

QStringList productIniFiles()
{
    // LeerServidor takes the first of these that names a server, so the order decides which
    // product's server wins.
    return {QStringLiteral("impre.ini"), QStringLiteral("osi.ini"), QStringLiteral("nomina.ini"),
            QStringLiteral("facturas.ini"), QStringLiteral("renta.ini"), QStringLiteral("conta.ini")};
}

void setPortalAddresses()
{
    AppState &s = appState();
    s.UrlPortal = QStringLiteral("https://%1/portal.aspx").arg(kMakerHost);
    s.UrlActualizacion = QStringLiteral("https://%1/brivane/act/").arg(kMakerHost);
    // The local server's share of the update folder, where the network offers it.
    const QString share = paths::local(QStringLiteral("\\\\%1\\Inetpub\\wwwaspnet\\brivane\\act")
                                           .arg(kLocalHost));
    // Only when the local server's update share is reachable as a directory do both addresses
    // switch to that server, over plain http.
    if (QFileInfo(share).isDir()) {
        s.UrlPortal = QStringLiteral("http://%1/portal.aspx").arg(kLocalHost);
        s.UrlActualizacion = QStringLiteral("http://%1/brivane/act/").arg(kLocalHost);
    }
}

} // namespace bv

using namespace bv;

static QString sanAutenSql(const QString &v)
{
    // Anything but exactly "S", including empty or lowercase "s", becomes "N".
    return v == QLatin1String("S") ? v : QStringLiteral("N");
}

void LeerServidor()
{
    AppState &s = appState();
    const QString shared = paths::sharedSettingsFile();
    const QString machine = paths::machineSettingsFile();
    s.NomServidor = LeerIni(QStringLiteral("Confi"), QStringLiteral("NomServidor"), shared);
    if (!s.NomServidor.isEmpty()) {
        // AutenSql comes from the machine file only when the shared file names a server. Otherwise
        // the product files are searched and authentication starts as "S".
        s.AutenSql = LeerIni(QStringLiteral("Confi"), QStringLiteral("AutenSql"), machine);
    } else {
        s.AutenSql = QStringLiteral("S");
        for (const QString &f : productIniFiles()) {
            const QString v = LeerIni(QStringLiteral("Confi"), QStringLiteral("NomServidor"),
                                      paths::findNoCase(paths::fixedFolder(), f));
            if (!v.isEmpty()) {
                s.NomServidor = v;
                break;
            }
        }
    }
    s.AutenSql = sanAutenSql(s.AutenSql);
    s.ConInter = LeerIni(QStringLiteral("Confi"), QStringLiteral("ConInter"), machine);

    // Usable needs a server name, an existing installation folder and the machine file. Without
    // the machine file no message is shown and the settings open directly. Otherwise the message
    // names the missing server first, else the missing folder.
    const bool machineExists = QFileInfo::exists(machine);
    const bool usable = !s.NomServidor.isEmpty() && QFileInfo(s.RutaInstalacion).isDir()
        && machineExists;
    if (!usable) {
        if (machineExists)
            MostrarMensaje(s.NomServidor.isEmpty()
                               ? QStringLiteral(" La conexión al servidor no es correcta")
                               : QStringLiteral(" No Existe la carpeta del Gestor de aplicaciones"),
                           16);
        // The settings hook may rewrite the machine file, so AutenSql is read again; this function
        // does not read NomServidor again.
        callHook(shellHooks().showSettings);
        s.AutenSql = sanAutenSql(LeerIni(QStringLiteral("Confi"), QStringLiteral("AutenSql"),
                                         paths::machineSettingsFile()));
    }
    s.RutaLogCorreo = s.RutaInstalacion;
    Frmini1::instance()->setServerPanel(s.NomServidor);
}

bool CargarConfiguracion(bool permitirConfi)
{
    LeerServidor();
    AppState &s = appState();
    // The settings open on a failed test only when permitirConfi is set, but AutenSql is re-read
    // either way. The collaborator and connection strings still load, and the return value reports
    // only the test.
    const bool ok = ProbarConexion(s.NomServidor, s.AutenSql);
    if (!ok) {
        if (permitirConfi)
            callHook(shellHooks().showSettings);
        s.AutenSql = sanAutenSql(LeerIni(QStringLiteral("Confi"), QStringLiteral("AutenSql"),
                                         paths::machineSettingsFile()));
    }
    CargarColaborador();
    CrearCadenasConexion();
    return ok;
}

void CargarColaborador()
{
    AppState &s = appState();
    // Reset to the maker's data first, so a missing colabora.ini leaves no earlier collaborator's
    // values behind.
    s.Colaborador.empresa.clear();
    s.Colaborador.tel = makerPhone();
    s.Colaborador.mail = makerMail();
    s.Colaborador.http = makerWeb();
    const QString file = paths::findNoCase(s.RutaInstalacion, QStringLiteral("datos\\colabora.ini"));
    if (!QFileInfo::exists(file))
        return;
    // Once the file exists, every field comes from it, even an empty one. The collaborator icon is
    // used whenever the file exists, even with an empty empresa.
    s.Colaborador.empresa = LeerIni(QStringLiteral("Confi"), QStringLiteral("empresa"), file);
    s.Colaborador.mail = LeerIni(QStringLiteral("Confi"), QStringLiteral("mail"), file);
    s.Colaborador.http = LeerIni(QStringLiteral("Confi"), QStringLiteral("http"), file);
    s.Colaborador.tel = LeerIni(QStringLiteral("Confi"), QStringLiteral("tel"), file);
    Frmini1::instance()->useCollaboratorIcon();
}
