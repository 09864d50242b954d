#pragma once
// SQL pieces for queries that need a person's name: the full-name expression over the
// address table and the join from a program's data table to it. The payroll side ("N")
// keeps its addresses in brivane's direccio, every other program in empreconta's dircon.

#include <QString>

// (q.dir_ape1 + ' ' + q.dir_ape2 + ' ' + q.dir_nom), followed by " As " + alias when given.
// q is the qualifier, or direccio/dircon by the application letter.
QString NombreCompletoSql(const QString &alias, const QString &tabla, const QString &aplicacion);

// The join from a data table (kind "E" companies, "D" diario/datos, "R" personal, other:
// mayor) to the address table, aliased `alias` or named after it. Ends in a blank.
QString JoinDireccion(const QString &tipo, const QString &alias, const QString &aplicacion);
