/*
 * Runs the system's T-SQL on SQL Server through Qt's QODBC driver. Each connect() builds a new
 * OdbcConnection under a Qt connection name of its own, opens it with the FreeTDS connection
 * string and sends the session statements before handing it out; its destructor closes that name
 * and unregisters it. Statements run whole through a forward-only query into a Result. Backup and
 * restore connect to the server with the catalog cleared; a restore first verifies the copy, then
 * verifies it again without checksums when the server says the copy has none.
 */
#include "motorodbc.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace bv::db {

namespace {

// Seconds used for both the login timeout and the connection timeout of each new connection.
int g_loginTimeout = 15;
// Numbers the Qt connection names; it is atomic so that connections made on different threads get
// different names.
QAtomicInt g_counter;

QString bracket(const QString &name)
{
    QString n = name;
    // Doubling ']' keeps the name inside the brackets: a]b becomes [a]]b].
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString nLiteral(const QString &s)
{
    QString q = s;
    // O'Neil becomes N'O''Neil'; the N prefix keeps non-ASCII paths as Unicode.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("N'") + q + QLatin1Char('\'');
}

int adoTypeOf(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: return adInteger;
    case QMetaType::Short: return adSmallInt;
    case QMetaType::UChar: return adTinyInt;
    case QMetaType::LongLong: return adBigInt;
    case QMetaType::Bool: return adBoolean;
    case QMetaType::Double: return adDouble;
    case QMetaType::Float: return adSingle;
    case QMetaType::QDateTime: return adDBTimeStamp;
    case QMetaType::QDate: return adDBTimeStamp;
    case QMetaType::QByteArray: return adVarBinary;
    // Any other type, text included, is reported as adVarWChar.
    default: return adVarWChar;
    }
}

[[noreturn]] void raiseQuery(const QSqlError &e)
{
    const QString native = e.nativeErrorCode();
    // Native error 208 is the server's invalid object name; every other failure counts as a
    // refused statement.
    const long number = native == QLatin1String("208") ? ErrObjetoInexistente : ErrSentencia;
    // the server's own message number goes with the error (its text depends on its language)
    throw BvError(number, errorSource(), e.databaseText().isEmpty() ? e.text() : e.databaseText(), native);
}

// The server's message 3187: the backup set holds no checksums (written without them).
bool lacksChecksums(const BvError &e)
{
    // The number may arrive in the help text, inside the description, or only as the English
    // message, so all three are tested.
    return e.ayuda() == QLatin1String("3187") || e.descripcion().contains(QLatin1String("3187"))
        || e.descripcion().contains(QLatin1String("does not contain checksum information"), Qt::CaseInsensitive);
}

class OdbcConnection : public Connection
{
public:
    explicit OdbcConnection(const ConnectionString &cs)
        : m_name(QStringLiteral("bv_odbc_%1").arg(g_counter.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        // An invalid handle means the QODBC plugin could not be loaded.
        if (!db.isValid())
            throw BvError(ErrConexion, errorSource(), QStringLiteral("No está disponible el controlador ODBC de Qt (QODBC)."));
        db.setDatabaseName(OdbcEngine::odbcConnectionString(cs));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(g_loginTimeout));
        if (!db.open()) {
            const QString detail = db.lastError().text();
            // removeDatabase expects no QSqlDatabase to refer to the name any more, so the local
            // handle is emptied first.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw BvError(ErrConexion, errorSource(), unreachableServerText(cs.server, detail), detail);
        }
        // SET DATEFORMAT dmy makes the server read date literals day first, as parseSqlDate reads
        // them.
        for (const QString &s : OdbcEngine::sessionStatements()) {
            QSqlQuery q(db);
            if (!q.exec(s)) raiseQuery(q.lastError());
        }
    }
    ~OdbcConnection() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    Result run(const QString &tsql) override { return exec(tsql, false); }
    bool hasRows(const QString &tsql) override { return !exec(tsql, true).rows.isEmpty(); }
    void begin() override { db().transaction(); m_tx = true; }
    void commit() override { db().commit(); m_tx = false; }
    void rollback() override { db().rollback(); m_tx = false; }
    // Reports only the begin, commit and rollback calls made through this object, not the server's
    // own state.
    bool inTransaction() const override { return m_tx; }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    Result exec(const QString &sql, bool firstOnly)
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.exec(sql)) raiseQuery(q.lastError());
        Result r;
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c) {
            const QSqlField f = rec.field(c);
            Column col;
            col.name = f.name();
            col.type = adoTypeOf(f.metaType());
            col.baseTable = f.tableName();
            // baseColumn is filled only when the driver names a table, which marks a table's
            // column apart from an expression.
            col.baseColumn = f.tableName().isEmpty() ? QString() : f.name();
            r.columns << col;
        }
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < rec.count(); ++c) {
                const QVariant v = q.value(c);
                // A null becomes an invalid QVariant, the form the rest of the layer tests for
                // null.
                row << (v.isNull() ? QVariant() : v);
            }
            r.rows << row;
            // With firstOnly, at most one row is read, which is all hasRows needs.
            if (firstOnly) break;
        }
        r.rowsAffected = q.numRowsAffected();
        return r;
    }

    QString m_name;
    bool m_tx = false;
};

} // namespace

OdbcEngine &OdbcEngine::instance()
{
    static OdbcEngine e;
    return e;
}

void OdbcEngine::setLoginTimeout(int seconds) { g_loginTimeout = seconds; }

QString OdbcEngine::odbcConnectionString(const ConnectionString &cs)
{
    QString machine = cs.machine();
    // An empty machine, "." or "(local)" all mean this computer, which FreeTDS is given as
    // localhost.
    if (machine.isEmpty() || machine == QLatin1String(".") || machine.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        machine = QStringLiteral("localhost");
    // For example, "." with instance SQLEXPRESS gives SERVER=localhost\SQLEXPRESS.
    const QString server = cs.instance().isEmpty() ? machine : machine + QLatin1Char('\\') + cs.instance();
    QString s = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;").arg(server);
    if (!cs.catalog.isEmpty()) s += QStringLiteral("DATABASE=%1;").arg(cs.catalog);
    if (cs.integrated) s += QStringLiteral("Trusted_Connection=Yes;");
    else s += QStringLiteral("UID=%1;PWD={%2};").arg(cs.user, QString(cs.password).replace(QLatin1Char('}'), QLatin1String("}}")));
    s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return s;
}

QStringList OdbcEngine::sessionStatements()
{
    return {QStringLiteral("SET DATEFORMAT dmy")};
}

QString OdbcEngine::backupStatement(const QString &database, const QString &file)
{
    return QStringLiteral("BACKUP DATABASE %1 TO DISK = %2 WITH INIT, CHECKSUM").arg(bracket(database), nLiteral(file));
}

QString OdbcEngine::verifyStatement(const QString &file, bool checksum)
{
    return QStringLiteral("RESTORE VERIFYONLY FROM DISK = %1%2")
        .arg(nLiteral(file), checksum ? QStringLiteral(" WITH CHECKSUM") : QString());
}

QString OdbcEngine::restoreStatement(const QString &database, const QString &file)
{
    return QStringLiteral("RESTORE DATABASE %1 FROM DISK = %2 WITH REPLACE").arg(bracket(database), nLiteral(file));
}

std::shared_ptr<Connection> OdbcEngine::connect(const ConnectionString &cs)
{
    // no cache: the server pools its own connections, and each call opens and closes
    return std::make_shared<OdbcConnection>(cs);
}

void OdbcEngine::backup(const ConnectionString &cs, const QString &database, const QString &file, const Progress &progress)
{
    ConnectionString server = cs;
    server.catalog.clear();
    connect(server)->run(backupStatement(database, file));
    // Progress hears only 100, after the statement has returned, and its answer is not used.
    if (progress) progress(100);
}

CopyCheck OdbcEngine::restoreWith(const std::function<void(const QString &)> &send, const QString &database,
                                   const QString &file)
{
    // a copy the server cannot read whole, or whose pages do not match their checksums, is
    // refused before the live database is replaced
    CopyCheck check = CopyCheck::Checksum;
    try {
        send(verifyStatement(file, true));
    } catch (const BvError &e) {
        // Any other refusal of the verify stops the restore before RESTORE is sent.
        if (!lacksChecksums(e)) throw;
        // written before backups carried checksums: read whole without them
        send(verifyStatement(file, false));
        check = CopyCheck::StructureOnly;
    }
    send(restoreStatement(database, file));
    return check;
}

CopyCheck OdbcEngine::restore(const ConnectionString &cs, const QString &database, const QString &file, const Progress &progress)
{
    ConnectionString server = cs;
    server.catalog.clear();
    const std::shared_ptr<Connection> conn = connect(server);
    // Every statement of the restore goes through this same server connection.
    const CopyCheck check = restoreWith([&](const QString &sql) { conn->run(sql); }, database, file);
    if (progress) progress(100);
    return check;
}

void OdbcEngine::exportPair(const ConnectionString &, const QString &, const QString &, const QString &, const QString &)
{
    // the server's pairs are written by its bulk copy program, run by the copy subsystem
    throw BvError(ErrSentencia, errorSource(), QStringLiteral("La exportación de tablas la hace el programa de copia masiva del servidor."));
}

// Nothing to close: each connection closes itself when its last shared pointer goes.
void OdbcEngine::closeAll() {}

} // namespace bv::db
