#pragma once

// Data definition of the system's databases: one T-SQL script per database kind,
// embedded as Qt resources (":/schema/<name>.sql"), and the splitting of a script
// into the statements the access layer runs one by one.

#include <QList>
#include <QString>
#include <QStringList>

namespace bv {

struct SchemaScript
{
    QString name;      // "brivane", "empreconta", ...: the file core/db/schema/<name>.sql
    QString database;  // database it builds; "%1" stands for the year or company part
                       // ("Nomina%1" -> Nomina25, "BvCon%1" -> BvCon12)
    bool additive;     // applied on top of another script of the same database
};

// Every script, in the order a new installation would run them. "muestra" (sample rows
// for the main database and EmpreConta) is not among them: see sampleScriptName().
QList<SchemaScript> schemaScripts();

// The names of schemaScripts(), in the same order.
QStringList schemaScriptNames();

// "muestra": sample rows for a demonstration installation. It runs on the main database
// after brivane.sql and fills EmpreConta through three-part names, so empreconta.sql must
// have run too.
QString sampleScriptName();

// The text of a script by name ("brivane", or "brivane.sql"); empty when there is none.
QString schemaScriptText(const QString &name);

// The statements of a script, by name (see schemaScriptText); empty when there is none.
QStringList schemaStatements(const QString &script);

// Splits T-SQL text into statements. A statement ends at a line holding only GO (any
// case, surrounding blanks allowed, an optional repeat count ignored) or at a ";" outside
// quotes, brackets and comments. Comments ("--" to the end of the line, "/* */") are
// removed; quoted texts ('...' with '' inside), quoted names ("..." and [...]) are kept
// as written. Statements come back trimmed; empty ones are dropped.
QStringList splitStatements(const QString &sql);

// Runs the statements of a script, in order, on the database of a connection string.
// The first failure stops the run and reaches the caller as BvError, with the failing
// statement as its help text (BvError::ayuda()).
void runSchema(const QString &script, const QString &connectionString);

// Creates `database` on `server` (machine\instance) when the server lacks it and builds
// its tables with `script`; autenSql chooses the login as in the connection strings.
// Returns false, running nothing, when the database already exists.
bool createSchemaDatabase(const QString &script, const QString &database,
                          const QString &server, const QString &autenSql);

} // namespace bv
