#pragma once
// The embedded engine: an instance MACHINE\INSTANCE of this computer lives in
// <fixed folder>/sql/<INSTANCE>/, with master.mdf holding sysdatabases(name, filename) and one
// SQLite file per database (<name>.mdf; shipped copies are these files + ".cop").

#include "motor.h"

#include <QStringList>

struct sqlite3;

namespace bv::db {

class SqliteEngine : public Engine
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    std::shared_ptr<Connection> connect(const ConnectionString &cs) override;
    void backup(const ConnectionString &cs, const QString &database, const QString &file,
                const Progress &progress = {}) override;
    CopyCheck restore(const ConnectionString &cs, const QString &database, const QString &file,
                 const Progress &progress = {}) override;
    void exportPair(const ConnectionString &cs, const QString &select, const QString &formatTable,
                    const QString &formatFile, const QString &dataFile) override;
    void closeAll() override;

    // The folder of an instance of this computer; throws ErrConexion for another machine.
    static QString instanceFolder(const QString &server);
    // Makes the instance (its folder and master) when it does not exist yet: the first start,
    // the installer and the sample installation do. Throws ErrConexion for another machine or
    // a name that is not a valid instance name.
    static void createInstance(const QString &server);
    void createInstance(const ConnectionString &cs) override;
    // The data file of a database of an instance; empty when the instance does not have it.
    static QString databaseFile(const QString &server, const QString &database);
    // Forgets the translations kept so far (benchmarks).
    static void clearTranslationCache();
};

SqliteEngine &sqliteEngine();

} // namespace bv::db
