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

// The stored form of a text written into a date column ("yyyy-MM-dd HH:mm:ss.zzz" into `out`,
// at least 24 bytes; a blank text is 01/01/1900): its length, or -1 when it is not a date.
int storedDate(const char *text, int len, char *out);
// The number a text written into a number column stands for: a blank text is 0, "true" and
// "false" are 1 and 0, otherwise the text must read as a number.
enum StoredNumberKind { NotANumber, StoredInteger, StoredReal };
StoredNumberKind storedNumber(const QString &text, qint64 &integer, double &real);

// Compares as Modern_Spanish_CI_AS: case ignored, accents count, ñ after n, trailing blanks
// ignored.
int compareSpanish(const QString &a, const QString &b);

// LIKE as the engine answers it, over texts: case ignored, accents count, %, _, [abc], [a-z],
// [^a]; a non-null `escape` makes the character after it literal.
bool likeTexts(const QString &pattern, const QString &text, QChar escape = QChar());

// Registers collations BV_ES and BV_FECHA, the bv_* functions and LIKE on a connection.
// `database` is what DB_NAME() answers.
void registerSqliteFunctions(sqlite3 *db, const QString &database);

} // namespace bv::db
