#pragma once
// Whole-database work for copies and restores: connect to the server, back one database up
// into a file, restore one from a file, remove one. Runs on the workstation's engine.
//
// The manager's class shows its failures in the standard message box and returns them
// (false); the database tools' variant shows nothing and returns the error's text.

#include "bverror.h"
#include "cadenaconexion.h"

#include <QString>
#include <functional>
#include <optional>

class clsBackupRestore
{
public:
    clsBackupRestore() = default;
    ~clsBackupRestore();
    clsBackupRestore(const clsBackupRestore &) = delete;
    clsBackupRestore &operator=(const clsBackupRestore &) = delete;

    // Progress of a backup or restore, 0 to 100: the calling wizard moves its bar PBar. Window
    // events run after each call.
    std::function<void(int percent)> PercentComplete;
    // Failures are shown in plain words, as motivo() gives them: no error number at their start,
    // and a backup's file by its bare name (the copy wizard's backups). ultimoError() is the same.
    bool avisoLlano = false;

    bool Connect(const QString &Server, const QString &user, const QString &Password, bool integrated);
    bool Disconnect();
    // Nothing in the manager calls it.
    bool DropDatabase(const QString &database);
    // `filename`: the full path of the backup file. A backup that fails leaves no file under
    // that name (an older file of the name is kept).
    bool BackupDatabaseToFile(const QString &database, const QString &filename);
    // `filename`: a bare file name inside the work folder. "Impresos" restores the database
    // modelos.
    bool RestoreDatabaseFromFile(const QString &database, const QString &filename);
    // The server tools' folder up to and including "Binn\", drive colon removed; raises BvError
    // (91) before the first Connect. The embedded engine has no such folder: empty.
    QString RutaServerSql();

    bool conectado() const { return m_connected; }
    // The last failure shown, as "Error <number> <description>" or the class's own message.
    QString ultimoError() const { return m_error; }
    // The last failure for a sentence of the caller's: without the "Error <number> " the
    // class's own box begins with (a number says nothing to the user), and the work file
    // `fichero` (a full path) named by its bare name, as the user knows it.
    QString motivo(const QString &fichero = {}) const;

    // Reads the logical data and log file names of a backup file (RESTORE FILELISTONLY).
    void LeerNombresLogicos(QString &datos, QString &log, const QString &ruta);
    // The data folder of the main database, without a trailing separator. Raises BvError (5)
    // when the server has no main database.
    QString CarpetaDatosPrincipal();

private:
    // Shows and keeps a failure; `fichero`: the backup file it concerns.
    bool report(const QString &text, const QString &fichero = {});
    bool report(const BvError &e, const QString &fichero = {});
    bv::ConnectionString m_cs;
    bool m_connected = false;
    bool m_everConnected = false;
    QString m_error;
};

// The database tools' variant: the same work, errors returned as text (empty on success),
// nothing shown.
class clsBackupRestoreHerramienta
{
public:
    clsBackupRestoreHerramienta() = default;
    ~clsBackupRestoreHerramienta();
    clsBackupRestoreHerramienta(const clsBackupRestoreHerramienta &) = delete;
    clsBackupRestoreHerramienta &operator=(const clsBackupRestoreHerramienta &) = delete;

    std::function<void(int percent)> PercentComplete;

    QString Connect(const QString &Server, const QString &user, const QString &Password, bool integrated);
    void Disconnect();
    QString DropDatabase(const QString &database);
    QString BackupDatabaseToFile(const QString &database, const QString &filename);
    // The restore tool's form: restores `database` from <folder>\<file>, replacing it.
    QString RestoreDatabaseFromFile(const QString &folder, const QString &database, const QString &file);
    // The backup tool's form: from <program folder>\ZoRazU\<file>.
    QString RestoreDatabaseFromFile(const QString &database, const QString &file);

    bool conectado() const { return m_connected; }
    // Whether the last restore's copy had no checksum (made before copies carried one): only
    // its structure was checked before it was restored.
    bool sinSumaControl() const { return m_sinSuma; }

private:
    bv::ConnectionString m_cs;
    bool m_connected = false;
    bool m_sinSuma = false;
};

namespace bv::copias {
// The text a backup or restore failure gives: "Sin conexión" (9999), the engine's description
// otherwise.
QString textoError(const BvError &e);
// Error numbers of the class.
constexpr long ErrSinConexion = 9999;
constexpr long ErrNoExisteBase = 9998;
} // namespace bv::copias
