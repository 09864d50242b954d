#pragma once
// SQL Server through ODBC (unixODBC + FreeTDS). Statements go as written; every connection
// starts with SET DATEFORMAT dmy; backup and restore are BACKUP/RESTORE DATABASE.

#include "motor.h"

#include <QStringList>

namespace bv::db {

class OdbcEngine : public Engine
{
public:
    static OdbcEngine &instance();

    QString name() const override { return QStringLiteral("ODBC"); }
    std::shared_ptr<Connection> connect(const ConnectionString &cs) override;
    void backup(const ConnectionString &cs, const QString &database, const QString &file,
                const Progress &progress = {}) override;
    CopyCheck restore(const ConnectionString &cs, const QString &database, const QString &file,
                 const Progress &progress = {}) override;
    void exportPair(const ConnectionString &cs, const QString &select, const QString &formatTable,
                    const QString &formatFile, const QString &dataFile) override;
    void closeAll() override;

    // The ODBC connection string for the system's connection string.
    static QString odbcConnectionString(const ConnectionString &cs);
    // The statements a connection sends before the caller's.
    static QStringList sessionStatements();
    // The backup is written with its pages' checksums.
    static QString backupStatement(const QString &database, const QString &file);
    // Checks that a copy is complete and readable, with its checksums when it has them (run
    // before a restore replaces anything).
    static QString verifyStatement(const QString &file, bool checksum = true);
    static QString restoreStatement(const QString &database, const QString &file);
    // The statements of a restore, each sent through `send` (which throws BvError as the
    // server refuses it, its message number in the help text).
    static CopyCheck restoreWith(const std::function<void(const QString &)> &send, const QString &database,
                                 const QString &file);
    // Seconds a connection attempt waits (tests shorten it).
    static void setLoginTimeout(int seconds);
};

} // namespace bv::db
