#pragma once
// The engines behind the database routines: the embedded engine (SQLite files in the fixed
// folder) and SQL Server through ODBC. Both take the T-SQL the system writes.

#include "bverror.h"
#include "cadenaconexion.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace bv::db {

// Error numbers of the database access layer, as callers test for them (signed 32-bit).
constexpr long ErrObjetoInexistente = -2147217865;  // &H80040E37: table or object missing
constexpr long ErrSentencia = -2147217900;          // &H80040E14: statement refused
constexpr long ErrConexion = -2147467259;           // &H80004005: server or database unreachable
constexpr long ErrConversion = -2147217913;         // &H80040E07: value conversion failed

// ADO field type numbers the routines look at.
enum TipoCampo {
    adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBoolean = 11, adTinyInt = 17, adBigInt = 20, adNumeric = 131, adDBTimeStamp = 135,
    adChar = 129, adWChar = 130, adVarChar = 200, adLongVarChar = 201, adVarWChar = 202,
    adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205
};

struct Column
{
    QString name;
    int type = adVarWChar;   // TipoCampo
    QString declaredType;    // as the table declares it, e.g. "nvarchar(50)"; empty for expressions
    QString baseTable;       // empty for expressions
    QString baseColumn;
};

// The rows a statement returned, read whole.
struct Result
{
    QList<Column> columns;
    QList<QVariantList> rows;
    qint64 rowsAffected = 0;
};

// The rows of a statement read on demand, a page at a time.
class Cursor
{
public:
    virtual ~Cursor() = default;
    // The columns. An expression column (no declared type) takes the type of its first value
    // among the rows read when the columns are first asked for.
    virtual const QList<Column> &columns() = 0;
    // Appends up to `max` rows to `rows`; false when no more rows will come. Throws BvError
    // when reading fails.
    virtual bool fetch(QList<QVariantList> &rows, int max) = 0;
    virtual qint64 rowsAffected() const = 0;
};

// A cursor over rows already read whole.
class ResultCursor : public Cursor
{
public:
    explicit ResultCursor(Result result) : m_result(std::move(result)) {}
    const QList<Column> &columns() override { return m_result.columns; }
    bool fetch(QList<QVariantList> &rows, int max) override;
    qint64 rowsAffected() const override { return m_result.rowsAffected; }

private:
    Result m_result;
    qsizetype m_next = 0;
};

// Reads up to `max` further rows of `cursor` into `rows`. The cursor is let go once no more
// rows will come, or when reading fails (the error then reaches the caller).
void readMore(std::shared_ptr<Cursor> &cursor, QList<QVariantList> &rows, int max);

// One open connection to a database (or to the server when the catalog is empty).
class Connection
{
public:
    virtual ~Connection() = default;
    // Runs one or more T-SQL statements; the result of the last one that returns rows.
    virtual Result run(const QString &tsql) = 0;
    // The rows of a statement, read as the cursor is fetched. By default the statement runs
    // whole (run()) and the cursor hands out its rows.
    virtual std::shared_ptr<Cursor> open(const QString &tsql);
    // Whether the first statement returns at least one row (stops reading at the first).
    virtual bool hasRows(const QString &tsql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
};

// Progress of a backup or restore, 0 to 100. Returning false stops it.
using Progress = std::function<bool(int percent)>;

// What a restore could check of its copy before it changed anything: the checksum recorded
// when the copy was written (and its structure), or, for a copy made without a checksum, its
// structure only.
enum class CopyCheck { Checksum, StructureOnly };

class Engine
{
public:
    virtual ~Engine() = default;
    virtual QString name() const = 0;
    // Opens (or reuses) a connection. Throws BvError (ErrConexion) when the server or the
    // database cannot be reached.
    virtual std::shared_ptr<Connection> connect(const ConnectionString &cs) = 0;
    // Copies database `database` of the server in `cs` to `file`, checked and with its checksum.
    // A database found damaged is not copied: the error says how, and `file` stays as it was.
    virtual void backup(const ConnectionString &cs, const QString &database, const QString &file,
                        const Progress &progress = {}) = 0;
    // Replaces (or creates) database `database` from a copy made by backup(). The copy is
    // compared with its checksum and checked before anything changes.
    virtual CopyCheck restore(const ConnectionString &cs, const QString &database, const QString &file,
                         const Progress &progress = {}) = 0;
    // Writes a table export pair: the format file (bcp's non-XML layout, version 8.0) describing
    // the columns of `formatTable`, and the data file holding the rows of `select`, which
    // BULK INSERT reads back.
    virtual void exportPair(const ConnectionString &cs, const QString &select, const QString &formatTable,
                            const QString &formatFile, const QString &dataFile) = 0;
    // Makes the server's instance where the engine keeps its instances itself (the embedded
    // engine: folder and master); the first start, the installer and the sample installation
    // call it. A real server is installed apart: nothing to do. Connecting never creates one.
    virtual void createInstance(const ConnectionString &cs) { Q_UNUSED(cs); }
    // Closes every cached connection (before files are replaced, and in tests).
    virtual void closeAll() = 0;
};

enum class EngineKind { Embedded, Odbc };

// The engine of this workstation: key MotorSql of section Confi of the workstation settings
// file, "SQLite" (the default) or "ODBC".
Engine &engine();
EngineKind configuredEngine();
// Forces an engine (tests); reset with std::nullopt-like call resetEngineChoice().
void setEngineKind(EngineKind kind);
void resetEngineChoice();

Engine &embeddedEngine();
Engine &odbcEngine();

// The error source of errors raised by the engines.
QString errorSource();
// The description of ErrConexion for a server that cannot be reached or refuses the login:
// a Spanish sentence naming the server, then the library's own text in brackets when given.
QString unreachableServerText(const QString &server, const QString &detail = {});

} // namespace bv::db
