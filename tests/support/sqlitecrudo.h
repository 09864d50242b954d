#pragma once
// Writes straight into a database file of the embedded engine, past its type checks: rows as
// another program may have left them (text in a date column...).

#include "basedatos.h"
#include "funcionessqlite.h"
#include "motor.h"
#include "motorsqlite.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace bv::test {

namespace detail {
// The engine's date triggers call bv_fecha: here it leaves every value as written.
inline void identity(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, argv[0]);
}
} // namespace detail

// Runs `sql` (SQLite's own dialect) on the file of `database` of the instance `server`.
// The engine's open handles are closed first. Returns SQLite's error text, empty on success.
inline QString rawSqlite(const QString &server, const QString &database, const QString &sql)
{
    bv::db::engine().closeAll();
    const QString file = bv::db::SqliteEngine::databaseFile(server, database);
    if (file.isEmpty())
        return QStringLiteral("no such database");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString e = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return e;
    }
    bv::db::registerSqliteFunctions(db, database);
    sqlite3_create_function(db, "bv_fecha", 1, SQLITE_UTF8, nullptr, detail::identity, nullptr, nullptr);
    char *err = nullptr;
    QString out;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
        out = QString::fromUtf8(err ? err : "error");
    sqlite3_free(err);
    sqlite3_close(db);
    return out;
}

} // namespace bv::test
