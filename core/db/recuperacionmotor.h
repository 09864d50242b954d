#pragma once
// What restores need from the engines beyond motor.h: how a restore that waits for the
// database says so, how long it waits and what it says when it gives up, the names of a merge's load tables, and whether a
// connection string has a transaction open.

#include <QString>
#include <functional>

namespace bv::db {

// The progress a restore reports (instead of a percentage) while other programs hold the
// database and it waits for them.
constexpr int WaitingInUse = -1;

// How long the embedded engine's restore waits for other programs to let the database go
// before it gives up with "in use" (milliseconds; tests shorten it).
void setRestoreWaitLimit(int ms);
int restoreWaitLimit();

// The refusal of a restore that other programs kept out of the database: nothing restored,
// nothing changed, and what to do.
QString inUseText(const QString &database);

// Waits, at most restoreWaitLimit(), until no other program reads or writes the database of
// `cadena` (embedded engine; the ODBC engine does not wait), calling `waiting` between tries.
// Raises BvError naming the database as in use by another program, with nothing restored and
// nothing changed, when it does not come free.
void waitUntilFree(const QString &cadena, const std::function<void()> &waiting = {});

// Whether `table` is named as the load tables of a restore's merges are ("tmpCopias_" or
// "tempCopias_" and 16 hexadecimal digits): tables that belong to no database's own structure.
bool isLoadTable(const QString &table);

// Whether a Transaction (basedatos.h) is open on the connection of `cadena`.
bool inTransaction(const QString &cadena);

} // namespace bv::db
