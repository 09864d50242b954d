#pragma once
// Small helpers of the shell over the database routines.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace bv::shelldb {

// Every row of a query (forward-only), as column name (lower case) to value.
QList<QVariantMap> rows(const QString &sql, const QString &cadena);
// Runs a statement.
void exec(const QString &sql, const QString &cadena);
// A value as an SQL text literal, inner quotes doubled.
QString text(const QString &value);
// FechaValida as a date; invalid for the zero date (no date) and for a stored value that is
// not a date at all (31/02/2024, a text): such a row reads as having none.
QDate fechaValida(const QVariant &value);

// True when the main database "brivane" is on the server and opens (a registered database
// whose file was deleted does not). Never throws: a failed question counts as no database.
bool basePrincipalDisponible();
// The message for a missing main database, in the system's message box (information icon).
void avisarSinBasePrincipal();

} // namespace bv::shelldb
