#pragma once
// What the translated SQL needs from the embedded engine: the Spanish case-insensitive text
// collation, the date collation, and the functions standing in for the server's.

#include <QDateTime>
#include <QString>

struct sqlite3;

namespace bv::db {

// Reads dd/mm/yyyy[ hh:mm[:ss[.zzz]]] (day first, as the server's dmy format), ISO
// yyyy-mm-dd[ hh:mm[:ss[.zzz]]] and yyyymmdd. False for anything else.
bool parseSqlDate(const QString &text, QDateTime &out);
// The stored form of a moment: "yyyy-MM-dd HH:mm:ss.zzz".
QString sqlDateText(const QDateTime &moment);
// True for exactly the stored form (what GETDATE and DATEADD give).
bool isSqlDateText(const QString &text);

// Compares as Modern_Spanish_CI_AS: case ignored, accents count, ñ after n, trailing blanks
// ignored.
int compareSpanish(const QString &a, const QString &b);

// Registers collations BV_ES and BV_FECHA, the bv_* functions and LIKE on a connection.
// `database` is what DB_NAME() answers.
void registerSqliteFunctions(sqlite3 *db, const QString &database);

} // namespace bv::db
