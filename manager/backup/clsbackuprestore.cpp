/*
 * Wraps the workstation's database engine for whole-database copy work. Connect stores the login
 * settings and opens the engine. Backup, restore and drop then check the connected flag and run
 * either through the engine or through SQL on a catalog built from those settings. The manager's
 * class sends every failure through report, which keeps the text, rewrites it with motivo when
 * avisoLlano is set, shows it in the standard box and returns false. The tools' variant returns
 * the error's description instead, with empty meaning success. Disconnect in both only clears the
 * flag.
 */
#include "clsbackuprestore.h"

#include "appstate.h"
#include "basedatos.h"
#include "dialogs.h"
#include "motor.h"
#include "paths.h"
#include "recuperacionmotor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The server's message 3234 through the provider: a logical file of the relocation list is
// not part of the backup.
constexpr long ErrFicheroLogico = -2147218270;  // &H80040CA2

// Raised when an operation is asked for before a successful Connect. It carries the class's
// ErrSinConexion number.
BvError sinConexion()
{
    return BvError(bv::copias::ErrSinConexion, QStringLiteral("Copias"), QStringLiteral("Sin conexión"));
}

// Adapts the caller's optional percent sink to the engine's progress type. Each call forwards the
// percent when a sink is set, then pumps the Qt event queue so the window keeps repainting, and
// always returns true.
bv::db::Progress avance(const std::function<void(int)> &sink)
{
    return [sink](int percent) {
        if (sink)
            sink(percent);
        QCoreApplication::processEvents();
        return true;
    };
}

QString serverCatalog(const bv::ConnectionString &cs)
{
    // Connection text for the server with no database named. The first argument is "N" when
    // cs.integrated is set and "S" otherwise.
    return bv::ConnectionString::build(cs.integrated ? QStringLiteral("N") : QStringLiteral("S"), QString(), cs.server);
}

bv::ConnectionString serverConnection(const QString &server, const QString &user, const QString &password,
                                      bool integrated)
{
    // Only the four login fields are set; every other ConnectionString field keeps its default.
    bv::ConnectionString cs;
    cs.server = server;
    cs.user = user;
    cs.password = password;
    cs.integrated = integrated;
    return cs;
}

QString bareDatabaseName(const QString &name)
{
    // Only surrounding spaces are removed, so " Foo " is dropped as Foo.
    return name.trimmed();
}

} // namespace

namespace bv::copias {

QString textoError(const BvError &e)
{
    // Gives the description alone, without the error number.
    return e.descripcion();
}

} // namespace bv::copias

// ---------------------------------------------------------------- the manager's class

clsBackupRestore::~clsBackupRestore()
{
    if (m_connected)
        Disconnect();
}

bool clsBackupRestore::report(const QString &text, const QString &fichero)
{
    // The raw text is stored first because motivo reads m_error; with avisoLlano it is then
    // replaced by its plain form.
    m_error = text;
    if (avisoLlano)
        m_error = motivo(fichero);
    bv::StandardRequest r;
    r.text = m_error;
    r.flags = 0;
    r.title = QStringLiteral("Gestor de aplicaciones");
    bv::dialogs().standardBox(r);
    return false;
}

QString clsBackupRestore::motivo(const QString &fichero) const
{
    static const QRegularExpression numero(QStringLiteral("^Error -?\\d+ "));
    // Works on a copy: "Error -5 Disk full" gives "Disk full", while m_error keeps the number.
    QString t = QString(m_error).remove(numero);
    if (!fichero.isEmpty()) {
        const QString nombre = QFileInfo(bv::paths::local(fichero)).fileName();
        // The path can appear in the text in its local form, with native separators, or as passed;
        // each form becomes the bare name, so C:\copias\x.bak reads x.bak.
        for (const QString &forma : {bv::paths::local(fichero), QDir::toNativeSeparators(bv::paths::local(fichero)), fichero})
            t.replace(forma, nombre);
    }
    return t;
}

bool clsBackupRestore::report(const BvError &e, const QString &fichero)
{
    // The "Error <number> <description>" shape is the one motivo's pattern strips.
    return report(QStringLiteral("Error %1 %2").arg(e.numero()).arg(e.descripcion()), fichero);
}

bool clsBackupRestore::Connect(const QString &Server, const QString &user, const QString &Password, bool integrated)
{
    // Reconnecting starts from a cleared state. m_everConnected is set before the attempt, so
    // RutaServerSql stops raising even after a failed Connect.
    if (m_connected)
        Disconnect();
    m_error.clear();
    m_everConnected = true;
    m_cs = serverConnection(Server, user, Password, integrated);
    try {
        bv::db::engine().connect(m_cs);
    } catch (const BvError &e) {
        return report(e);
    }
    // Reached only when the engine accepted the settings; after a failure report has already shown
    // the error and the flag stays false.
    m_connected = true;
    return true;
}

bool clsBackupRestore::Disconnect()
{
    m_connected = false;
    return true;
}

bool clsBackupRestore::DropDatabase(const QString &database)
{
    m_error.clear();
    try {
        if (!m_connected)
            throw sinConexion();
        // The existence test and the DROP both run on the server catalog, not inside the database
        // being removed.
        const QString master = serverCatalog(m_cs);
        if (!ExisteBaseDatos(database, master))
            throw BvError(bv::copias::ErrNoExisteBase, QStringLiteral("Copias"),
                          QStringLiteral("La base de datos no existe"));
        EjecutarSql(QStringLiteral("DROP DATABASE ") + bareDatabaseName(database), master);
    } catch (const BvError &e) {
        return report(e);
    }
    return true;
}

bool clsBackupRestore::BackupDatabaseToFile(const QString &database, const QString &filename)
{
    m_error.clear();
    try {
        if (!m_connected)
            throw sinConexion();
        bv::db::engine().backup(m_cs, database, bv::paths::local(filename), avance(PercentComplete));
    } catch (const BvError &e) {
        // A missing-object error is reworded to name the database; any other error keeps the
        // engine's number and text. Both forms pass the file so avisoLlano can shorten its path.
        if (e.numero() == bv::db::ErrObjetoInexistente)
            return report(QStringLiteral("No se encuentra la Base de Datos: ") + database, filename);
        return report(e, filename);
    }
    return true;
}

QString clsBackupRestore::CarpetaDatosPrincipal()
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT filename FROM sysdatabases WHERE name = 'brivane'"), adOpenForwardOnly,
                  appState().Conexiones.Master);
    QString file;
    if (!rs.EOF_())
        file = SinNulo(rs.value(QStringLiteral("filename")));
    CerrarConsulta(rs);
    // Cuts at the last backslash or slash, whichever comes later, so D:\Datos\x.mdf gives
    // D:\Datos. With no row, or a path without a separator, cut is -1 and error 5 is raised.
    const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    if (cut < 0)
        throw BvError(5, QStringLiteral("Copias"), QStringLiteral("Argumento o llamada a procedimiento no válida"));
    return file.left(cut);
}

void clsBackupRestore::LeerNombresLogicos(QString &datos, QString &log, const QString &ruta)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("RESTORE FILELISTONLY FROM DISK=") + bv::sqlQuote(ruta), adOpenForwardOnly,
                  appState().Conexiones.EmpreConta);
    // Rows of Type D give the data file's logical name and every other row the log's, read from
    // column 0. With several rows of a kind, the last one wins.
    while (!rs.EOF_()) {
        if (SinNulo(rs.value(QStringLiteral("Type"))) == QLatin1String("D"))
            datos = SinNulo(rs.value(0));
        else
            log = SinNulo(rs.value(0));
        rs.MoveNext();
    }
    CerrarConsulta(rs);
}

namespace {

// A restore's failure in Spanish where the server's own words say the database is in use (it
// then changed nothing); the server's words follow in brackets.
BvError enUso(const BvError &e, const QString &database)
{
    // Recognised only by the server's English wording; any other failure is returned unchanged.
    const QString d = e.descripcion();
    if (!d.contains(QLatin1String("Exclusive access could not be obtained")) && !d.contains(QLatin1String("database is in use"))
        && !d.contains(QLatin1String("database is locked")))
        return e;
    // Keeps the number, source and help of the original error and replaces only the text.
    return BvError(e.numero(), e.origen(), bv::db::inUseText(database) + QStringLiteral(" [%1]").arg(d), e.ayuda());
}

} // namespace

bool clsBackupRestore::RestoreDatabaseFromFile(const QString &database, const QString &filename)
{
    m_error.clear();
    QString carpeta;
    QString target = database;
    QString path;
    try {
        // The data folder is read before anything else because the relocation retry needs it. A
        // failure here is handled like a restore failure.
        carpeta = CarpetaDatosPrincipal();
        if (!m_connected)
            throw sinConexion();
        // IMPRESOS, in any case, restores into the database modelos; every other name restores
        // into the database of that name.
        if (database.toUpper() == QLatin1String("IMPRESOS"))
            target = QStringLiteral("modelos");
        // The backup is looked for at <work folder>\<filename>, and the retry reuses this path.
        path = appState().CarpetaTrabajo + QLatin1Char('\\') + filename;
        bv::db::engine().restore(m_cs, target, bv::paths::local(path), avance(PercentComplete));
        return true;
    } catch (const BvError &e) {
        // Only the relocation error falls through to the second attempt. Every other failure is
        // reported, with in-use wording where it applies.
        if (e.numero() != ErrFicheroLogico)
            return report(enUso(e, target));
    }
    // the backup's logical files are named otherwise: restore naming them
    try {
        QString l1, l2;
        LeerNombresLogicos(l1, l2, path);
        // The separator follows the data folder's own style, so a folder written with slashes gets
        // a slash before the file name.
        const QString sep = carpeta.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
        // Restores with explicit MOVE clauses that place the data at <carpeta><sep><target>.mdf
        // and the log at <target>_log.ldf, for example modelos.mdf and modelos_log.ldf. This path
        // reports no progress.
        EjecutarSql(QStringLiteral("RESTORE DATABASE ") + target + QStringLiteral(" FROM DISK = ") + bv::sqlQuote(path) +
                        QStringLiteral(" WITH RECOVERY,Move ") + bv::sqlQuote(l1) + QStringLiteral(" TO ") +
                        bv::sqlQuote(carpeta + sep + target + QStringLiteral(".mdf")) + QStringLiteral(",Move ") +
                        bv::sqlQuote(l2) + QStringLiteral(" TO ") +
                        bv::sqlQuote(carpeta + sep + target + QStringLiteral("_log.ldf")),
                    appState().Conexiones.EmpreConta);
    } catch (const BvError &e) {
        return report(enUso(e, target));
    }
    return true;
}

QString clsBackupRestore::RutaServerSql()
{
    // Checks only that Connect was called at least once; the result is always empty.
    if (!m_everConnected)
        throw BvError(91, QStringLiteral("Copias"), QStringLiteral("Variable de objeto o bloque With no establecido"));
    // the server's management library has no folder on this system
    return {};
}

// ---------------------------------------------------------------- the tools' variant

clsBackupRestoreHerramienta::~clsBackupRestoreHerramienta()
{
    Disconnect();
}

QString clsBackupRestoreHerramienta::Connect(const QString &Server, const QString &user, const QString &Password,
                                             bool integrated)
{
    // Clearing the flag first means a failed attempt leaves the object unconnected.
    Disconnect();
    m_cs = serverConnection(Server, user, Password, integrated);
    try {
        bv::db::engine().connect(m_cs);
    } catch (const BvError &e) {
        // Returns only the description; the error number is dropped.
        return e.descripcion();
    }
    m_connected = true;
    return {};
}

void clsBackupRestoreHerramienta::Disconnect()
{
    m_connected = false;
}

QString clsBackupRestoreHerramienta::DropDatabase(const QString &database)
{
    if (!m_connected)
        return sinConexion().descripcion();
    try {
        const QString master = serverCatalog(m_cs);
        if (!ExisteBaseDatos(database, master))
            return QStringLiteral("La base de datos no existe");
        EjecutarSql(QStringLiteral("DROP DATABASE ") + bareDatabaseName(database), master);
    } catch (const BvError &e) {
        return e.descripcion();
    }
    return {};
}

QString clsBackupRestoreHerramienta::BackupDatabaseToFile(const QString &database, const QString &filename)
{
    if (!m_connected)
        return sinConexion().descripcion();
    try {
        bv::db::engine().backup(m_cs, database, bv::paths::local(filename), avance(PercentComplete));
    } catch (const BvError &e) {
        return e.descripcion();
    }
    return {};
}

QString clsBackupRestoreHerramienta::RestoreDatabaseFromFile(const QString &folder, const QString &database,
                                                             const QString &file)
{
    // Cleared before any check, so a refused or failed restore never reports the missing checksum
    // of an earlier one.
    m_sinSuma = false;
    if (!m_connected)
        return sinConexion().descripcion();
    try {
        // Set only when the engine's check returns StructureOnly; any other result leaves it
        // false.
        m_sinSuma = bv::db::engine().restore(m_cs, database, bv::paths::local(folder + QLatin1Char('\\') + file),
                                             avance(PercentComplete))
                    == bv::db::CopyCheck::StructureOnly;
    } catch (const BvError &e) {
        return e.descripcion();
    }
    return {};
}

QString clsBackupRestoreHerramienta::RestoreDatabaseFromFile(const QString &database, const QString &file)
{
    // Delegates with the folder <install folder>\ZoRazU.
    return RestoreDatabaseFromFile(bv::paths::installFolder() + QStringLiteral("\\ZoRazU"), database, file);
}
