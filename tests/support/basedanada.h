#pragma once
// A database damaged in the middle, as a disk or a program may leave it: filled until its data
// pages go well past the first ones, then some of those pages overwritten, the header sound.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace bv::test {

// Adds the table relleno to the database file `file` (through a handle of its own, as another
// program would), holding `rows` texts "fila 00000001", "fila 00000002"... `journal`, when
// given, is the journal mode the file is left in (its log written back into the file). Gives
// SQLite's error text, empty when done.
inline QString fillWithRows(const QString &file, int rows = 5000, const QByteArray &journal = {})
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) {
        const QString e = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return e;
    }
    sqlite3_busy_timeout(db, 10000);
    QByteArray sql;
    if (!journal.isEmpty()) sql += "PRAGMA journal_mode = " + journal + "; ";
    sql += "CREATE TABLE relleno (t); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < "
        + QByteArray::number(rows) + ") INSERT INTO relleno SELECT printf('fila %08d', i) FROM c; "
        + "PRAGMA wal_checkpoint(TRUNCATE);";
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    const QString e = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "error");
    sqlite3_free(err);
    sqlite3_close(db);
    return e;
}

// Overwrites `length` bytes of `file` from `at` on with garbage; by default 8 kB of data pages.
// False when they are not in the file's first half (the file goes on at least as far past
// them), or the file cannot be written.
inline bool damage(const QString &file, qint64 at = 8 * 4096, qint64 length = 8192)
{
    QFile f(file);
    return f.size() >= 2 * (at + length) && f.open(QIODevice::ReadWrite) && f.seek(at)
        && f.write(QByteArray(length, char(0xA5))) == length;
}

} // namespace bv::test
