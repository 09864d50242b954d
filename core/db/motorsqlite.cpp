#include "motorsqlite.h"

#include "destinos.h"
#include "funcionessqlite.h"
#include "paths.h"
#include "recuperacionmotor.h"
#include "sumacontrol.h"
#include "sysnames.h"
#include "traductor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <optional>
#include <list>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bv::db {

namespace {

[[noreturn]] void raise(long number, const QString &text)
{
    throw BvError(number, errorSource(), text);
}

// What a failure of the file itself means, in Spanish, naming the database when it is known;
// empty for a failure of the statement.
QString fileFailure(int code, const QString &name)
{
    const QString bd = name.isEmpty() ? QStringLiteral("la base de datos")
                                      : QStringLiteral("la base de datos '%1'").arg(name);
    const QString Bd = QLatin1Char('L') + bd.mid(1);
    switch (code & 0xff) {
    case SQLITE_FULL: return QStringLiteral("No hay espacio suficiente en el disco para %1.").arg(bd);
    case SQLITE_NOTADB:
        return name.isEmpty() ? QStringLiteral("El fichero no es una base de datos o está dañado.")
                              : QStringLiteral("El fichero de %1 no es una base de datos o está dañado.").arg(bd);
    case SQLITE_CORRUPT: return QStringLiteral("%1 está dañada.").arg(Bd);
    case SQLITE_IOERR: return QStringLiteral("Error de lectura o escritura en el disco de %1.").arg(bd);
    case SQLITE_READONLY: return QStringLiteral("No se puede escribir en %1: es de solo lectura.").arg(bd);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("%1 está en uso por otro programa.").arg(Bd);
    case SQLITE_CANTOPEN: return QStringLiteral("No se puede abrir el fichero de %1.").arg(bd);
    case SQLITE_PERM: return QStringLiteral("No hay permiso para acceder a %1.").arg(bd);
    default: return {};
    }
}

// The name of the database a handle has open: its file's name without the extension; empty
// for a database without a file.
QString databaseName(sqlite3 *db)
{
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file && *file ? QFileInfo(QString::fromUtf8(file)).completeBaseName() : QString();
}

// Turns an SQLite failure into the provider's error numbers.
[[noreturn]] void raiseSqlite(sqlite3 *db, const QString &context = {})
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // the library's own text follows the Spanish one in brackets, for support
    if (const QString spanish = fileFailure(sqlite3_extended_errcode(db), databaseName(db)); !spanish.isEmpty())
        raise(ErrSentencia, spanish + QLatin1String(" [") + msg + QLatin1Char(']'));
    if (msg.startsWith(QLatin1String("no such table:"))) {
        QString obj = msg.mid(15).trimmed();
        if (obj.startsWith(QLatin1String("main."))) obj = obj.mid(5);
        raise(ErrObjetoInexistente, QStringLiteral("El nombre de objeto '%1' no es válido.").arg(obj));
    }
    if (msg.startsWith(QLatin1String("no such column:")))
        raise(ErrSentencia, QStringLiteral("El nombre de columna '%1' no es válido.").arg(msg.mid(16).trimmed()));
    if (msg.contains(QLatin1String("already exists")))
        raise(ErrSentencia, QStringLiteral("Ya existe un objeto con ese nombre en la base de datos: %1").arg(msg));
    if (msg.startsWith(QStringLiteral("Error de conversión")))
        raise(ErrConversion, msg);
    raise(ErrSentencia, context.isEmpty() ? msg : msg + QLatin1String(" [") + context + QLatin1Char(']'));
}

bool isThisComputer(const QString &machine)
{
    const QString m = machine.trimmed();
    return m.isEmpty() || m == QLatin1String(".") || m.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0
        || m.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || m == QLatin1String("127.0.0.1")
        || m.compare(bv::computerName(), Qt::CaseInsensitive) == 0;
}

// An instance name as the server takes it: a letter, then letters, digits, "_" or "$", at most
// 16 (plain ASCII: the name becomes a folder name).
bool isInstanceName(const QString &name)
{
    if (name.isEmpty() || name.size() > 16) return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

// Database files hold the users table with its passwords: readable and writable by their owner
// only. SQLite gives a database's journal and write-ahead log the mode of the database file.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens a database file; with `create`, a missing file is made empty and owner-only first.
sqlite3 *openFile(const QString &file, bool create)
{
    if (create && !QFileInfo::exists(file)) {
        QFile made(file);
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) made.setPermissions(kOwnerOnly);
    }
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        raise(ErrConexion, QStringLiteral("No se puede abrir el archivo de base de datos '%1'. [%2]").arg(file, msg));
    }
    sqlite3_busy_timeout(db, 10000);
    // a double-quoted name never turns into a text
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

void exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        raiseSqlite(db, sql);
    }
}

QString quoteLit(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString quoteId(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Translation translated(const QString &tsql, const QString &ownDb)
{
    return Translator::translate(tsql, ownDb, false);  // the translator keeps the shapes it has seen
}

// ---------------------------------------------------------------- instance and master

struct Instance
{
    QString folder;
    QString masterFile() const { return folder + QLatin1String("/master.mdf"); }
};

void ensureMaster(const QString &folder)
{
    const QString file = folder + QLatin1String("/master.mdf");
    if (QFileInfo::exists(file)) return;
    QDir().mkpath(folder);
    sqlite3 *db = openFile(file + QLatin1String(".tmp"), true);
    registerSqliteFunctions(db, QStringLiteral("master"));
    try {
        exec(db, QStringLiteral("CREATE TABLE sysdatabases (name NVARCHAR(128) COLLATE BV_ES NOT NULL UNIQUE, "
                                "filename NVARCHAR(260) COLLATE BV_ES NOT NULL, dbid INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "crdate DATETIME COLLATE BV_FECHA)"));
        exec(db, QStringLiteral("INSERT INTO sysdatabases (name, filename, crdate) VALUES ('master', 'master.mdf', bv_getdate())"));
    } catch (...) {
        sqlite3_close(db);
        QFile::remove(file + QLatin1String(".tmp"));
        throw;
    }
    sqlite3_close(db);
    QFile::rename(file + QLatin1String(".tmp"), file);
}

// Where the catalog keeps a file: relative to the instance folder or to the installation when
// the file lies inside one of them (a moved or copied installation finds its own files), else
// the absolute path.
const QLatin1String kInstallPrefix("{instalacion}/");

QString catalogPath(const QString &folder, const QString &file)
{
    const QString abs = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    auto inside = [&](const QString &base) {
        const QString b = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
        return !base.isEmpty() && abs.startsWith(b + QLatin1Char('/')) ? QDir(b).relativeFilePath(abs) : QString();
    };
    const QString inInstance = inside(folder);
    if (!inInstance.isEmpty()) return inInstance;
    const QString inInstall = inside(bv::paths::installFolder());
    if (!inInstall.isEmpty()) return kInstallPrefix + inInstall;
    return abs;
}

// The file a catalog entry names (entries written with absolute paths stay as they are).
QString catalogFile(const QString &folder, const QString &stored)
{
    if (stored.isEmpty()) return stored;
    if (stored.startsWith(kInstallPrefix)) return bv::paths::installFolder() + QLatin1Char('/') + stored.mid(kInstallPrefix.size());
    if (QDir::isAbsolutePath(stored)) return stored;
    return folder + QLatin1Char('/') + stored;
}

// Reads one text of master: the file of a database (empty when missing).
QString lookupFile(const QString &folder, const QString &database)
{
    if (database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0) return folder + QLatin1String("/master.mdf");
    sqlite3 *db = openFile(folder + QLatin1String("/master.mdf"), false);
    registerSqliteFunctions(db, QStringLiteral("master"));
    sqlite3_stmt *st = nullptr;
    QString file;
    if (sqlite3_prepare_v2(db, "SELECT filename FROM sysdatabases WHERE name = ?1 COLLATE BV_ES", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray n = database.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            file = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return catalogFile(folder, file);
}

// The provider's refusal of a database whose registered file is gone.
[[noreturn]] void raiseMissingFile(const QString &file)
{
    raise(ErrConexion, QStringLiteral("No se puede abrir el archivo físico \"%1\". Error del sistema operativo 2: "
                                      "\"2(El sistema no puede encontrar el archivo especificado.)\".")
                           .arg(QDir::toNativeSeparators(file)));
}

int adoType(const QString &declared)
{
    const QString u = declared.toUpper().section(QLatin1Char('('), 0, 0).trimmed();
    if (u.isEmpty()) return 0;
    if (u == QLatin1String("NVARCHAR") || u == QLatin1String("SYSNAME")) return adVarWChar;
    if (u == QLatin1String("VARCHAR")) return adVarChar;
    if (u == QLatin1String("NCHAR")) return adWChar;
    if (u == QLatin1String("CHAR")) return adChar;
    if (u == QLatin1String("NTEXT")) return adLongVarWChar;
    if (u == QLatin1String("TEXT")) return adLongVarChar;
    if (u == QLatin1String("INT") || u == QLatin1String("INTEGER")) return adInteger;
    if (u == QLatin1String("SMALLINT")) return adSmallInt;
    if (u == QLatin1String("TINYINT")) return adTinyInt;
    if (u == QLatin1String("BIGINT")) return adBigInt;
    if (u == QLatin1String("BIT")) return adBoolean;
    if (u == QLatin1String("FLOAT")) return adDouble;
    if (u == QLatin1String("REAL")) return adSingle;
    if (u == QLatin1String("MONEY") || u == QLatin1String("SMALLMONEY")) return adCurrency;
    if (u == QLatin1String("DECIMAL") || u == QLatin1String("NUMERIC")) return adNumeric;
    if (u.contains(QLatin1String("DATE"))) return adDBTimeStamp;
    if (u.contains(QLatin1String("BINARY")) || u == QLatin1String("IMAGE")) return adVarBinary;
    return adVarWChar;
}

// ---------------------------------------------------------------- connection

// The name SQLite gives an unnamed expression, with the literals written back in place of
// their parameters (as the statement's text would have named it).
QString literalName(const QString &name, const Translation &t)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        if (name[i] != QLatin1Char('?') || i + 1 >= name.size() || !name[i + 1].isDigit()) {
            out += name[i];
            continue;
        }
        int j = i + 1;
        while (j < name.size() && name[j].isDigit()) ++j;
        const int k = QStringView(name).mid(i + 1, j - i - 1).toInt() - 1;
        if (k < 0 || k >= t.params.size()) {
            out += QStringView(name).mid(i, j - i);
        } else if (t.numeric.value(k)) {
            out += t.params[k];
        } else {
            QString lit = t.params[k];
            lit.replace(QLatin1Char('\''), QLatin1String("''"));
            out += QLatin1Char('\'') + lit + QLatin1Char('\'');
        }
        i = j - 1;
    }
    return out;
}

// Turns the rows of one run of a prepared statement into values: the columns as the statement
// declares them, date columns (and texts of expressions that read as dates) as dates, the
// catalog's file names as whole paths, integers as int unless the column is bigint. An
// expression column takes the type of its first value among the rows read until fixTypes().
class RowReader
{
    static constexpr qint64 kPageRoom = 65536;

public:
    // `bound`: the translation whose literals the statement's parameters carry (names of
    // unnamed expressions show the literals), or null.
    RowReader(sqlite3_stmt *st, const QString &folder, const Translation *bound)
        : m_folder(folder)
    {
        const int n = sqlite3_column_count(st);
        m_columns.reserve(n);
        m_declared.resize(n);
        m_isCatalogFile.resize(n);
        for (int c = 0; c < n; ++c) {
            Column col;
            col.name = QString::fromUtf8(sqlite3_column_name(st, c));
            if (bound && col.name.contains(QLatin1Char('?'))) col.name = literalName(col.name, *bound);
            col.declaredType = QString::fromUtf8(sqlite3_column_decltype(st, c));
            col.baseTable = QString::fromUtf8(sqlite3_column_table_name(st, c));
            col.baseColumn = QString::fromUtf8(sqlite3_column_origin_name(st, c));
            col.type = adoType(col.declaredType);
            m_declared[c] = col.type;
            if (!col.type) m_untyped << c;
            // the catalog's file names read as whole paths, as the server shows them
            m_isCatalogFile[c] = col.baseTable.compare(QLatin1String("sysdatabases"), Qt::CaseInsensitive) == 0
                && col.baseColumn.compare(QLatin1String("filename"), Qt::CaseInsensitive) == 0;
            m_columns << col;
        }
    }

    // Steps up to `max` rows (every row when negative) into `rows`. True when it stopped at
    // `max` (more may follow), false when the statement is done. A failing step resets the
    // statement and raises its error.
    // `text` gives the statement's text for the error.
    bool read(sqlite3 *db, sqlite3_stmt *st, QList<QVariantList> &rows, qint64 max, const std::function<QString()> &text)
    {
        const int n = int(m_columns.size());
        // room for a page at once (growing geometrically over many pages)
        if (max > 0 && max <= kPageRoom && rows.capacity() < rows.size() + max)
            rows.reserve(qMax(rows.size() + max, rows.capacity() * 2));
        for (qint64 done = 0; max < 0 || done < max; ++done) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) return false;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(st);
                raiseSqlite(db, text());
            }
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c) row << value(st, c);
            if (!m_untyped.isEmpty()) noteTypes(row);
            rows << std::move(row);
        }
        return true;
    }

    // The columns; from the first call on, an expression's type is the one found so far (text
    // when no value was seen yet).
    const QList<Column> &fixTypes()
    {
        for (int c : std::as_const(m_untyped)) m_columns[c].type = adVarWChar;
        m_untyped.clear();
        return m_columns;
    }

private:
    QVariant value(sqlite3_stmt *st, int c) const
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: return QVariant();
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(st, c);
            if (v >= INT_MIN && v <= INT_MAX && m_declared[c] != adBigInt) return QVariant(int(v));
            return QVariant(qlonglong(v));
        }
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        default: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            QString s = QString::fromUtf8(text, sqlite3_column_bytes(st, c));
            QDateTime d;
            // date columns, and the results of GETDATE/DATEADD, come back as dates
            if ((m_declared[c] == adDBTimeStamp || (m_declared[c] == 0 && isSqlDateText(s))) && parseSqlDate(s, d))
                return QVariant(d);
            if (m_isCatalogFile[c]) return QVariant(catalogFile(m_folder, s));
            return QVariant(std::move(s));
        }
        }
    }

    void noteTypes(const QVariantList &row)
    {
        for (qsizetype i = 0; i < m_untyped.size();) {
            const int c = m_untyped[i];
            const QVariant &v = row[c];
            if (!v.isValid()) {
                ++i;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Int: m_columns[c].type = adInteger; break;
            case QMetaType::LongLong: m_columns[c].type = adBigInt; break;
            case QMetaType::Double: m_columns[c].type = adDouble; break;
            case QMetaType::QDateTime: m_columns[c].type = adDBTimeStamp; break;
            case QMetaType::QByteArray: m_columns[c].type = adVarBinary; break;
            default: m_columns[c].type = adVarWChar;
            }
            m_untyped.remove(i);
        }
    }

    QString m_folder;
    QList<Column> m_columns;
    QList<int> m_declared;       // type from the declaration (0: an expression)
    QList<bool> m_isCatalogFile;
    QList<int> m_untyped;        // expression columns whose type is not known yet
};

class SqliteCursor;

// Cursors still holding their statement (rows pending), in the order they were opened.
std::vector<SqliteCursor *> &pendingCursors()
{
    static auto *c = new std::vector<SqliteCursor *>;  // outlives the pool's connections at exit
    return *c;
}

constexpr int kDrainDelayMs = 50;  // from a first page to the first chunk drained
constexpr int kDrainChunk = 4000;  // rows per cursor and turn of the event loop
constexpr int kHoldMs = 250;       // a fetch after this long reads every row left

// Reads every pending cursor to its end and releases its statement. Runs before any other work
// of the engine: a pending statement holds the read lock of its file (other connections, even
// of this program, cannot write it), makes DETACH and DROP of what it reads fail, and keeps an
// autocommitted write of its own connection from committing.
void drainCursors();
// Drains pending cursors a chunk at a time on the event loop of the main thread, so that no
// read lock outlives the first page by long.
void scheduleDrain(int delayMs);

class SqliteConnection : public Connection
{
public:
    SqliteConnection(Instance inst, QString database, const QString &file)
        : m_inst(std::move(inst)), m_database(std::move(database)), m_file(file)
    {
        m_db = openFile(file, false);
        registerSqliteFunctions(m_db, m_database);
    }
    ~SqliteConnection() override { close(); }

    void close()
    {
        drainCursors();
        for (const Kept &k : std::as_const(m_kept)) sqlite3_finalize(k.st);
        m_kept.clear();
        m_ages.clear();
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    bool isOpen() const { return m_db != nullptr; }
    const QString &database() const { return m_database; }
    const QString &file() const { return m_file; }
    const QString &folder() const { return m_inst.folder; }
    sqlite3 *db() const { return m_db; }

    Result run(const QString &tsql) override;
    bool hasRows(const QString &tsql) override;
    std::shared_ptr<Cursor> open(const QString &tsql) override;
    void begin() override
    {
        drainCursors();
        exec(handle(), QStringLiteral("BEGIN"));
    }
    void commit() override
    {
        drainCursors();
        exec(handle(), QStringLiteral("COMMIT"));
    }
    void rollback() override
    {
        drainCursors();
        if (inTransaction()) exec(handle(), QStringLiteral("ROLLBACK"));
    }
    bool inTransaction() const override { return m_db && !sqlite3_get_autocommit(m_db); }

    void detach(const QString &database)
    {
        const QString key = database.toLower();
        if (!m_attached.contains(key) || !m_db) return;
        drainCursors();
        exec(m_db, QStringLiteral("DETACH DATABASE %1").arg(quoteId(m_attached.take(key))));
    }

    // A statement a cursor reads is its own until it ends: a kept one leaves the cache (no
    // other run of the same shape resets it meanwhile) and comes back with giveBack().
    sqlite3_stmt *takeKept(const QString &sql, QByteArray &kinds);
    void giveBack(const QString &sql, sqlite3_stmt *st, const QByteArray &kinds);

private:
    sqlite3 *handle()
    {
        if (!m_db) raise(ErrConexion, QStringLiteral("La conexión con la base de datos '%1' está cerrada.").arg(m_database));
        return m_db;
    }
    void attach(const QStringList &databases);
    Result query(const QString &sql, bool firstRowOnly, const Translation *bound = nullptr, int index = 0);
    sqlite3_stmt *kept(const QString &sql, QByteArray *kinds = nullptr);
    void keep(const QString &sql, sqlite3_stmt *st, const QByteArray &kinds);
    sqlite3_stmt *prepareShape(const QString &sql, QByteArray &kinds);
    QByteArray storedKinds(const QString &sql);
    QStringList tableColumns(const QString &schema, const QString &table);
    void selectInto(const Translation &t);
    Result special(const Translation &t);

    Instance m_inst;
    QString m_database;
    QString m_file;
    sqlite3 *m_db = nullptr;
    QHash<QString, QString> m_attached;  // lower-case database -> schema alias
    // prepared statements per translated shape, the least recently used finalized first
    struct Kept
    {
        sqlite3_stmt *st = nullptr;
        std::list<QString>::iterator age;
        QByteArray kinds;  // per parameter: 'd' written into a date column, 'n' a number column
    };
    QHash<QString, Kept> m_kept;
    std::list<QString> m_ages;
    static constexpr int kKeptLimit = 256;
};

// The rows of one read-only statement, stepped as they are fetched. Rows read ahead (by a
// drain) wait in a buffer; a failure met while draining is raised by the fetch that reaches it.
class SqliteCursor final : public Cursor
{
public:
    // `keptSql`: the shape the statement is kept under (empty for a statement of its own), with
    // `kinds` of its parameters; `t` the translation it runs.
    SqliteCursor(SqliteConnection *conn, sqlite3_stmt *st, QString keptSql, QByteArray kinds, const Translation &t)
        : m_conn(conn), m_st(st), m_keptSql(std::move(keptSql)), m_kinds(std::move(kinds)),
          m_reader(st, conn->folder(), m_keptSql.isEmpty() ? nullptr : &t)
    {
        if (t.textPending) m_t = t;  // the text is made for an error only
        else m_sql = t.sql.first();
        pendingCursors().push_back(this);
    }
    ~SqliteCursor() override { release(); }

    const QList<Column> &columns() override { return m_reader.fixTypes(); }
    qint64 rowsAffected() const override { return m_affected; }

    bool fetch(QList<QVariantList> &rows, int max) override
    {
        qsizetype want = qMax(0, max);
        const qsizetype before = rows.size();
        for (; want > 0 && m_next < m_buffer.size(); --want) rows << std::move(m_buffer[m_next++]);
        if (m_next >= m_buffer.size()) {
            m_buffer.clear();
            m_next = 0;
        }
        // a reader that takes its time without an event loop (no drain meanwhile) gets the
        // rest read now: the read lock is not held for longer than that
        if (m_st && m_held.isValid() && m_held.elapsed() > kHoldMs) drain();
        for (; want > 0 && m_next < m_buffer.size(); --want) rows << std::move(m_buffer[m_next++]);
        if (want > 0 && m_st) {
            if (!m_held.isValid()) m_held.start();
            try {
                if (!m_reader.read(m_conn->db(), m_st, rows, want, [this] { return text(); })) release();
                else scheduleDrain(kDrainDelayMs);
            } catch (const BvError &e) {
                release();
                if (rows.size() == before) throw;
                m_error = e;  // the rows read come first; the next fetch raises it
            }
        }
        if (m_error && rows.size() == before && m_next >= m_buffer.size()) {
            const BvError e = *m_error;
            m_error.reset();
            throw e;
        }
        return m_st || m_next < m_buffer.size() || m_error;
    }

    bool pending() const { return m_st != nullptr; }

    // Reads up to `max` further rows (all when negative) into the buffer; at the end, or on a
    // failure (kept for fetch), the statement is released.
    void drain(qint64 max = -1)
    {
        if (!m_st) return;
        try {
            if (!m_reader.read(m_conn->db(), m_st, m_buffer, max, [this] { return text(); })) release();
        } catch (const BvError &e) {
            m_error = e;
            release();
        }
    }

private:
    void release()
    {
        if (!m_st) return;
        m_affected = sqlite3_changes(m_conn->db());
        if (m_keptSql.isEmpty()) sqlite3_finalize(m_st);
        else m_conn->giveBack(m_keptSql, m_st, m_kinds);
        m_st = nullptr;
        m_conn = nullptr;
        auto &p = pendingCursors();
        p.erase(std::remove(p.begin(), p.end(), this), p.end());
    }

    QString text() const { return m_sql.isEmpty() ? Translator::text(m_t, 0) : m_sql; }

    SqliteConnection *m_conn;  // while the statement is held
    sqlite3_stmt *m_st;
    QString m_keptSql;
    QByteArray m_kinds;
    QString m_sql;             // the statement's text, for errors (or made from m_t)
    Translation m_t;
    RowReader m_reader;
    QList<QVariantList> m_buffer;
    qsizetype m_next = 0;
    std::optional<BvError> m_error;
    qint64 m_affected = 0;
    QElapsedTimer m_held;  // since the first step (the read lock taken)
};

void drainCursors()
{
    // a drained cursor leaves the list
    while (!pendingCursors().empty()) pendingCursors().front()->drain();
}

bool g_drainScheduled = false;

void scheduleDrain(int delayMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (g_drainScheduled || !app || QThread::currentThread() != app->thread()) return;
    g_drainScheduled = true;
    QTimer::singleShot(delayMs, app, [] {
        g_drainScheduled = false;
        const std::vector<SqliteCursor *> now = pendingCursors();
        for (SqliteCursor *c : now) {
            const auto &p = pendingCursors();
            if (std::find(p.begin(), p.end(), c) != p.end()) c->drain(kDrainChunk);
        }
        if (!pendingCursors().empty()) scheduleDrain(0);
    });
}

// The kept statement of a shape, prepared on first use; null when it cannot take parameters
// (definitions) or does not prepare (the caller's text path reports the error). `kinds`
// receives what column each parameter is written into.
sqlite3_stmt *SqliteConnection::kept(const QString &sql, QByteArray *kinds)
{
    auto it = m_kept.find(sql);
    if (it != m_kept.end()) {
        m_ages.splice(m_ages.begin(), m_ages, it->age);
        if (kinds) *kinds = it->kinds;
        return it->st;
    }
    QByteArray found;
    sqlite3_stmt *st = prepareShape(sql, found);
    if (!st) return nullptr;
    if (kinds) *kinds = found;
    keep(sql, st, found);
    return st;
}

// A statement of a shape, newly prepared, with what its parameters are written into; null when
// it does not prepare.
sqlite3_stmt *SqliteConnection::prepareShape(const QString &sql, QByteArray &kinds)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(handle(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return nullptr;
    }
    kinds = storedKinds(sql);
    return st;
}

void SqliteConnection::keep(const QString &sql, sqlite3_stmt *st, const QByteArray &found)
{
    m_ages.push_front(sql);
    m_kept.insert(sql, Kept{st, m_ages.begin(), found});
    while (int(m_kept.size()) > kKeptLimit) {
        const QString old = m_ages.back();
        m_ages.pop_back();
        sqlite3_finalize(m_kept.take(old).st);
    }
}

sqlite3_stmt *SqliteConnection::takeKept(const QString &sql, QByteArray &kinds)
{
    auto it = m_kept.find(sql);
    if (it != m_kept.end()) {
        sqlite3_stmt *st = it->st;
        kinds = it->kinds;
        m_ages.erase(it->age);
        m_kept.erase(it);
        return st;
    }
    return prepareShape(sql, kinds);
}

QStringList SqliteConnection::tableColumns(const QString &schema, const QString &table)
{
    QStringList out;
    const QByteArray sql = QStringLiteral("PRAGMA %1table_info(%2)")
                               .arg(schema.isEmpty() ? QString() : quoteId(schema) + QLatin1Char('.'), quoteId(table))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return out;
}

// Which parameters of an INSERT or UPDATE are written whole into a date or a number column:
// those are bound in their stored form, so the column's trigger has nothing to rewrite.
QByteArray SqliteConnection::storedKinds(const QString &sql)
{
    const QList<ParamTarget> targets
        = paramTargets(sql, [this](const QString &schema, const QString &table) { return tableColumns(schema, table); });
    QByteArray kinds(targets.size(), 0);
    for (int i = 0; i < targets.size(); ++i) {
        const ParamTarget &t = targets[i];
        if (t.column.isEmpty()) continue;
        const QByteArray schema = t.schema.toUtf8(), table = t.table.toUtf8(), column = t.column.toUtf8();
        const char *declared = nullptr;
        const char *collation = nullptr;
        if (sqlite3_table_column_metadata(m_db, t.schema.isEmpty() ? nullptr : schema.constData(), table.constData(),
                                          column.constData(), &declared, &collation, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            continue;
        if (collation && qstrcmp(collation, CollationDate) == 0) kinds[i] = 'd';
        else if (declared && Translator::isNumberType(QString::fromUtf8(declared))) kinds[i] = 'n';
    }
    return kinds;
}

// Binds the literals of a kept statement; a text bound into a date or number column goes in
// its stored form when it has one (otherwise as it is, and the column's trigger reports it).
void bindLiterals(sqlite3_stmt *st, const Translation &bound, const QByteArray &kinds)
{
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 0; i < bound.params.size() && i < count; ++i) {
        const QString &v = bound.params[i];
        if (bound.numeric.value(i)) {
            if (v.contains(QLatin1Char('.')) || v.contains(QLatin1Char('e')) || v.contains(QLatin1Char('E')))
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            continue;
        }
        const char kind = i < kinds.size() ? kinds[i] : 0;
        if (kind == 'n') {
            qint64 integer = 0;
            double real = 0;
            const StoredNumberKind k = storedNumber(v, integer, real);
            if (k == StoredInteger) { sqlite3_bind_int64(st, i + 1, integer); continue; }
            if (k == StoredReal) { sqlite3_bind_double(st, i + 1, real); continue; }
        }
        const QByteArray b = v.toUtf8();
        if (kind == 'd') {
            char out[24];
            const int n = storedDate(b.constData(), int(b.size()), out);
            if (n >= 0) {
                sqlite3_bind_text(st, i + 1, out, n, SQLITE_TRANSIENT);
                continue;
            }
        }
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
}

void SqliteConnection::giveBack(const QString &sql, sqlite3_stmt *st, const QByteArray &kinds)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // another run of the shape kept a statement of its own meanwhile
    if (m_kept.contains(sql) || !m_db) sqlite3_finalize(st);
    else keep(sql, st, kinds);
}

void SqliteConnection::attach(const QStringList &databases)
{
    QStringList needed;
    for (const QString &d : databases)
        if (!m_attached.contains(d)) needed << d;
    if (needed.isEmpty()) return;
    const int limit = sqlite3_limit(handle(), SQLITE_LIMIT_ATTACHED, -1);
    if (m_attached.size() + needed.size() > limit && !inTransaction()) {
        for (const QString &d : m_attached.keys())
            if (!databases.contains(d)) detach(d);
    }
    for (const QString &d : needed) {
        const QString file = lookupFile(m_inst.folder, d);
        if (file.isEmpty()) raise(ErrObjetoInexistente, QStringLiteral("La base de datos '%1' no existe.").arg(d));
        if (!QFileInfo::exists(file)) raiseMissingFile(file);
        const QString alias = Translator::schemaAlias(d);
        exec(handle(), QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoteLit(file), quoteId(alias)));
        m_attached.insert(d, alias);
    }
}

Result SqliteConnection::query(const QString &sql, bool firstRowOnly, const Translation *bound, int index)
{
    sqlite3_stmt *st = nullptr;
    if (bound && index < bound->boundSql.size()) {
        QByteArray kinds;
        st = kept(bound->boundSql[index], &kinds);
        if (st) bindLiterals(st, *bound, kinds);
    }
    const bool isKept = st != nullptr;
    // the statement's text: made from the shape only when it is needed (not kept, or an error)
    QString pending;
    auto text = [&]() -> const QString & {
        if (!bound || !bound->textPending) return sql;
        if (pending.isEmpty()) pending = Translator::text(*bound, index);
        return pending;
    };
    if (!st) {
        const QByteArray u = text().toUtf8();
        if (sqlite3_prepare_v2(handle(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
            raiseSqlite(m_db, text());
    }
    // a kept statement is only reset (and its values cleared); any other is finalized
    struct Done
    {
        sqlite3_stmt *st;
        bool isKept;
        ~Done()
        {
            if (isKept) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
            } else {
                sqlite3_finalize(st);
            }
        }
    } done{st, isKept};
    RowReader reader(st, m_inst.folder, isKept ? bound : nullptr);
    Result r;
    reader.read(m_db, st, r.rows, firstRowOnly ? 1 : -1, [&] { return text(); });
    r.columns = reader.fixTypes();
    r.rowsAffected = sqlite3_changes(m_db);
    return r;
}

void SqliteConnection::selectInto(const Translation &t)
{
    // The new table takes the types and collations of the columns it copies; expressions get
    // no type and the Spanish collation; the IDENTITY column numbers the rows in their order.
    sqlite3_stmt *st = nullptr;
    const QByteArray u = t.sql.first().toUtf8();
    if (sqlite3_prepare_v2(handle(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        raiseSqlite(m_db, t.sql.first());
    QStringList defs, names, dates, numbers;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        names << quoteId(name);
        if (!t.identity.isEmpty() && name.compare(t.identity, Qt::CaseInsensitive) == 0) {
            defs << quoteId(name) + QLatin1String(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        const char *table = sqlite3_column_table_name(st, c);
        const char *origin = sqlite3_column_origin_name(st, c);
        const char *schema = sqlite3_column_database_name(st, c);
        const char *declared = nullptr;
        const char *collation = nullptr;
        if (table && origin)
            sqlite3_table_column_metadata(m_db, schema, table, origin, &declared, &collation, nullptr, nullptr, nullptr);
        QString def = quoteId(name);
        if (declared && *declared) def += QLatin1Char(' ') + QString::fromUtf8(declared);
        const QString coll = collation ? QString::fromUtf8(collation) : QString();
        if (coll == QLatin1String("BV_FECHA")) dates << name;
        if (declared && Translator::isNumberType(QString::fromUtf8(declared))) numbers << name;
        def += QLatin1String(" COLLATE ") + (coll.isEmpty() || coll == QLatin1String("BINARY") ? QStringLiteral("BV_ES") : coll);
        if (!declared || !*declared) def = quoteId(name) + QLatin1String(" COLLATE BV_ES");
        defs << def;
    }
    sqlite3_finalize(st);
    const QString target = t.target;
    exec(m_db, QStringLiteral("SAVEPOINT bv_into"));
    try {
        exec(m_db, QStringLiteral("CREATE TABLE %1 (%2)").arg(target, defs.join(QLatin1String(", "))));
        exec(m_db, QStringLiteral("INSERT INTO %1 (%2) %3").arg(target, names.join(QLatin1String(", ")), t.sql.first()));
        for (const QString &trigger : Translator::dateTriggers(t.targetSchema, t.targetTable, dates)) exec(m_db, trigger);
        for (const QString &trigger : Translator::numberTriggers(t.targetSchema, t.targetTable, numbers)) exec(m_db, trigger);
        exec(m_db, QStringLiteral("RELEASE bv_into"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO bv_into; RELEASE bv_into", nullptr, nullptr, nullptr);
        throw;
    }
}

Result SqliteConnection::run(const QString &tsql)
{
    drainCursors();
    const Translation t = translated(tsql, m_database);
    switch (t.kind) {
    case Translation::Nothing:
        return {};
    case Translation::Statements: {
        attach(t.databases);
        if (t.sql.size() == 1) return query(t.sql.first(), false, &t, 0);
        // several statements (ALTER TABLE ... ADD a, b): all or none
        const bool own = !inTransaction();
        if (own) exec(handle(), QStringLiteral("SAVEPOINT bv_multi"));
        Result last;
        try {
            for (int i = 0; i < t.sql.size(); ++i) {
                Result r = query(Translator::text(t, i), false);
                if (!r.columns.isEmpty() || i == t.sql.size() - 1) last = std::move(r);
            }
            if (own) exec(m_db, QStringLiteral("RELEASE bv_multi"));
        } catch (...) {
            if (own) sqlite3_exec(m_db, "ROLLBACK TO bv_multi; RELEASE bv_multi", nullptr, nullptr, nullptr);
            throw;
        }
        return last;
    }
    case Translation::SelectInto:
        attach(t.databases);
        selectInto(t);
        return {};
    default:
        return special(t);
    }
}

bool SqliteConnection::hasRows(const QString &tsql)
{
    drainCursors();
    const Translation t = translated(tsql, m_database);
    if (t.kind != Translation::Statements) {
        run(tsql);
        return false;
    }
    attach(t.databases);
    for (int i = 0; i + 1 < t.sql.size(); ++i) query(t.sql[i], false, &t, i);
    return !query(t.sql.last(), true, &t, int(t.sql.size()) - 1).rows.isEmpty();
}

std::shared_ptr<Cursor> SqliteConnection::open(const QString &tsql)
{
    const Translation t = translated(tsql, m_database);
    // anything but one statement runs whole (run() drains the pending cursors first)
    if (t.kind != Translation::Statements || t.sql.size() != 1) return Connection::open(tsql);
    attach(t.databases);
    QString keptSql;
    QByteArray kinds;
    sqlite3_stmt *st = nullptr;
    if (!t.boundSql.isEmpty()) {
        st = takeKept(t.boundSql.first(), kinds);
        if (st) {
            keptSql = t.boundSql.first();
            bindLiterals(st, t, kinds);
        }
    }
    if (!st) {
        const QString sql = t.textPending ? Translator::text(t, 0) : t.sql.first();
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(handle(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            raiseSqlite(m_db, sql);
        }
    }
    // only a statement that reads is read on demand: one that writes runs whole, now
    if (!st || sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
        if (keptSql.isEmpty()) sqlite3_finalize(st);
        else giveBack(keptSql, st, kinds);
        return Connection::open(tsql);
    }
    return std::make_shared<SqliteCursor>(this, st, keptSql, kinds, t);
}

} // namespace

// ---------------------------------------------------------------- the engine

namespace {
struct Pool
{
    QHash<QString, std::shared_ptr<SqliteConnection>> connections;  // folder|database
};
Pool &pool()
{
    static Pool p;
    return p;
}
QString poolKey(const QString &folder, const QString &database) { return folder + QLatin1Char('|') + database.toLower(); }

// Connections of other callers to a database: closed (own ones) or detached (attached ones).
void releaseDatabase(const QString &folder, const QString &database)
{
    auto &c = pool().connections;
    c.remove(poolKey(folder, database));
    for (auto &conn : c)
        if (conn->isOpen()) conn->detach(database);
}
} // namespace

QString SqliteEngine::instanceFolder(const QString &server)
{
    ConnectionString cs;
    cs.server = server;
    if (!isThisComputer(cs.machine()))
        raise(ErrConexion, unreachableServerText(server, QStringLiteral("el equipo %1 no es este equipo").arg(cs.machine())));
    QString inst = cs.instance();
    if (inst.isEmpty()) inst = QStringLiteral("MSSQLSERVER");
    if (!isInstanceName(inst))
        raise(ErrConexion, unreachableServerText(server, QStringLiteral("nombre de instancia no válido")));
    // found once per fixed folder and server (every statement asks)
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QString key = qEnvironmentVariable("DEDAZIRE_DIR") + QChar(0x1f) + server;
    QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.constEnd()) return it.value();
    const QString folder = bv::paths::findNoCase(bv::paths::fixedFolder(), QStringLiteral("sql/") + inst);
    if (QFileInfo::exists(folder)) known.insert(key, folder);
    return folder;
}

void SqliteEngine::createInstance(const QString &server)
{
    ensureMaster(instanceFolder(server));
}

void SqliteEngine::createInstance(const ConnectionString &cs)
{
    createInstance(cs.server);
}

namespace {
// The folder of an instance that exists; the server's refusal otherwise (nothing is created).
QString existingInstance(const QString &server)
{
    const QString folder = SqliteEngine::instanceFolder(server);
    if (!QFileInfo::exists(folder + QLatin1String("/master.mdf")))
        raise(ErrConexion, unreachableServerText(server, QStringLiteral("la instancia no existe en este equipo")));
    return folder;
}
} // namespace

QString SqliteEngine::databaseFile(const QString &server, const QString &database)
{
    const QString folder = instanceFolder(server);
    if (!QFileInfo::exists(folder + QLatin1String("/master.mdf"))) return {};
    return lookupFile(folder, database);
}

std::shared_ptr<Connection> SqliteEngine::connect(const ConnectionString &cs)
{
    const QString folder = existingInstance(cs.server);
    const QString database = cs.catalog.isEmpty() ? QStringLiteral("master") : cs.catalog;
    const QString key = poolKey(folder, database);
    auto it = pool().connections.find(key);
    if (it != pool().connections.end() && it.value()->isOpen()) return it.value();
    const QString file = lookupFile(folder, database);
    if (file.isEmpty())
        raise(ErrConexion, QStringLiteral("No se puede abrir la base de datos '%1' solicitada por el inicio de sesión. "
                                          "Error de inicio de sesión.").arg(database));
    if (!QFileInfo::exists(file)) raiseMissingFile(file);
    bv::paths::keepToOwner(file);  // a database made readable to all by an earlier version
    auto conn = std::make_shared<SqliteConnection>(Instance{folder}, database, file);
    pool().connections.insert(key, conn);
    return conn;
}

void SqliteEngine::closeAll()
{
    drainCursors();
    pool().connections.clear();
}

void SqliteEngine::clearTranslationCache()
{
    Translator::clearCache();
}

namespace {

// Writes what the connection's main file holds to the disk; else `error` is the system's reason
// (0 where it gave none).
bool syncFile(sqlite3 *db, int *error = nullptr)
{
    if (error) *error = 0;
    sqlite3_file *f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods) return false;
    errno = 0;
    if (f->pMethods->xSync(f, SQLITE_SYNC_FULL) == SQLITE_OK) return true;
    if (error) *error = errno;
    return false;
}

// The journal mode of a connection's main database, lower case ("delete", "wal"...).
QString journalMode(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return mode;
}

// Copies every page of `from` into `to`, in one write transaction on `to`. The caller holds a
// read transaction on `from` when other connections may write to it meanwhile. With
// `busyLimitMs` >= 0, a target that other programs keep busy longer than that (in all) stops the
// copy with nothing written: `inUse` is raised, and the progress hears WaitingInUse meanwhile.
void copyPages(sqlite3 *from, sqlite3 *to, const Progress &progress, int busyLimitMs = -1, const QString &inUse = {})
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) raiseSqlite(to);
    QElapsedTimer busy;
    int rc;
    do {
        rc = sqlite3_backup_step(b, 1024);
        const int total = sqlite3_backup_pagecount(b);
        const int left = sqlite3_backup_remaining(b);
        if (progress && total > 0 && !progress(int(qint64(total - left) * 100 / total))) {
            sqlite3_backup_finish(b);
            raise(ErrSentencia, QStringLiteral("Copia interrumpida."));
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (busyLimitMs >= 0) {
                if (!busy.isValid()) busy.start();
                if (busy.elapsed() >= busyLimitMs) {
                    sqlite3_backup_finish(b);  // the target's transaction is rolled back
                    raise(ErrSentencia, inUse);
                }
                if (progress && !progress(WaitingInUse)) {
                    sqlite3_backup_finish(b);
                    raise(ErrSentencia, QStringLiteral("Copia interrumpida."));
                }
            }
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) raiseSqlite(to);
    if (progress) progress(100);
}

[[noreturn]] void raiseCopyWrite(const QString &file, int err)
{
    if (err == ENOSPC
#ifdef EDQUOT
        || err == EDQUOT
#endif
    )
        raise(ErrSentencia, QStringLiteral("No hay espacio suficiente en el disco para escribir la copia '%1'.").arg(file));
    // the system's reason, where it gave one
    raise(ErrSentencia, err ? QStringLiteral("No se puede escribir la copia '%1' [%2].").arg(file, qt_error_string(err))
                            : QStringLiteral("No se puede escribir la copia '%1'.").arg(file));
}

// Copies the main file of `from` into `out` in large blocks, synced once, and gives the
// checksum of what it wrote. The caller holds a read transaction on `from`, so no writer changes
// the file meanwhile. The file is read through the connection's own handle: a second handle on
// it, once closed, would drop every lock this process holds on the file (other connections' too).
Checksum copyFileBlocks(sqlite3 *from, safefiles::TempFile &out, const QString &shown, const Progress &progress)
{
    sqlite3_file *f = nullptr;
    if (sqlite3_file_control(from, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        raise(ErrSentencia, QStringLiteral("No se puede leer la base de datos para la copia '%1'.").arg(shown));
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK)
        raise(ErrSentencia, QStringLiteral("No se puede leer la base de datos para la copia '%1'.").arg(shown));
    constexpr qint64 kBlock = 4 * 1024 * 1024;
    // The page holding byte 1 GiB carries the file locks and is never used for data: written as
    // zeros, never read (a lock on it may forbid reading it).
    constexpr qint64 kLockByte = 0x40000000;
    qint64 pageSize = 0;
    Checksum sum;
    // Two buffers: the checksum of one block is computed on another thread while the next block
    // is read and written; the blocks' checksums are joined in order.
    std::array<QByteArray, 2> bufs{QByteArray(kBlock, Qt::Uninitialized), QByteArray(kBlock, Qt::Uninitialized)};
    std::array<std::future<quint32>, 2> pending;
    std::array<qint64, 2> lengths{0, 0};
    auto joinBlock = [&](int k) {
        if (pending[k].valid()) sum.crc = crc32Combine(sum.crc, pending[k].get(), lengths[k]);
    };
    int slot = 0;
    for (qint64 at = 0; at < size; slot ^= 1) {
        joinBlock(slot);
        char *buf = bufs[slot].data();
        const qint64 n = qMin(kBlock, size - at);
        if (f->pMethods->xRead(f, buf, int(n), at) != SQLITE_OK)
            raise(ErrSentencia, QStringLiteral("No se puede leer la base de datos para la copia '%1'.").arg(shown));
        if (at == 0 && n >= 100) {
            pageSize = (quint8(buf[16]) << 8) | quint8(buf[17]);
            if (pageSize == 1) pageSize = 65536;
        }
        const qint64 lockFrom = qMax(at, kLockByte), lockTo = qMin(at + n, kLockByte + qMax<qint64>(pageSize, 512));
        if (lockFrom < lockTo) std::memset(buf + (lockFrom - at), 0, size_t(lockTo - lockFrom));
        if (!out.write(buf, n)) raiseCopyWrite(shown, out.error());
        lengths[slot] = n;
        pending[slot] = std::async(std::launch::async, [buf, n] { return crc32Update(0, buf, n); });
        at += n;
#ifdef Q_OS_LINUX
        // the disk starts writing what is copied while the copy goes on: the sync at the end
        // has little left to wait for
        constexpr qint64 kFlush = 4 * kBlock;
        if (at % kFlush == 0) ::sync_file_range(out.handle(), at - kFlush, kFlush, SYNC_FILE_RANGE_WRITE);
#endif
        if (progress && !progress(int(at * 100 / size))) raise(ErrSentencia, QStringLiteral("Copia interrumpida."));
    }
    joinBlock(slot);
    joinBlock(slot ^ 1);
    sum.size = size;
    if (!out.sync()) raiseCopyWrite(shown, out.error());
    if (size == 0 && progress) progress(100);
    return sum;
}

// Refuses a file that is not a whole database: empty, not a database, or shorter than its
// header says (cut off).
void checkCopyHeader(const QString &file)
{
    const qint64 size = QFileInfo(file).size();
    if (size == 0) raise(ErrSentencia, QStringLiteral("La copia '%1' está vacía.").arg(file));
    QFile f(file);
    QByteArray header;
    if (f.open(QIODevice::ReadOnly)) header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        raise(ErrSentencia, QStringLiteral("El archivo '%1' no es una copia de base de datos válida.").arg(file));
    auto be32 = [&](int at) {
        return quint32(quint8(header[at])) << 24 | quint32(quint8(header[at + 1])) << 16
            | quint32(quint8(header[at + 2])) << 8 | quint32(quint8(header[at + 3]));
    };
    qint64 pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    if (pageSize == 1) pageSize = 65536;
    const quint32 pages = be32(28);
    // the page count in the header is valid when its change counter matches
    if (pages > 0 && be32(24) == be32(92) && size < pageSize * pages)
        raise(ErrSentencia, QStringLiteral("La copia '%1' está incompleta (el archivo está cortado).").arg(file));
}

// What the structure check of a database finds wrong (the library's own lines, at most a few);
// empty when it is sound. The connection has the engine's collations.
QStringList structureProblems(sqlite3 *db)
{
    QStringList problems;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // a row may hold several findings, one a line, under the name of the database
            const QString row = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            for (const QString &line : row.split(QLatin1Char('\n'))) {
                const QString finding = line.simplified();
                if (finding.isEmpty() || finding == QLatin1String("ok")
                    || (finding.startsWith(QLatin1String("*** in database ")) && finding.endsWith(QLatin1String("***"))))
                    continue;
                problems << finding;
            }
        }
    }
    // a check that stops on damage sums up what its rows said: the library's words only when
    // they are all there is to say
    if (rc != SQLITE_DONE && rc != SQLITE_OK && problems.isEmpty()) problems << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return problems;
}

// Refuses a file that is not a whole, sound database: empty, not a database, shorter than its
// header says (cut off), or with damaged pages.
void checkCopy(sqlite3 *db, const QString &file)
{
    checkCopyHeader(file);
    registerSqliteFunctions(db, QString());  // indexes use the engine's collations
    if (!structureProblems(db).isEmpty())
        raise(ErrSentencia, QStringLiteral("La copia '%1' está dañada o incompleta.").arg(file));
}

// The error of a database that its structure check finds damaged: it is not copied.
[[noreturn]] void raiseDamaged(const QString &database, const QStringList &problems)
{
    QStringList shown = problems.mid(0, 3);
    if (problems.size() > 3) shown << QStringLiteral("...");
    raise(ErrSentencia, QStringLiteral("La base de datos '%1' está dañada: la comprobación de su estructura ha "
                                       "encontrado %2. No se ha hecho la copia y la copia anterior se conserva. [%3]")
                            .arg(database,
                                 problems.size() == 1 ? QStringLiteral("un error")
                                                      : QStringLiteral("%1%2 errores")
                                                            .arg(problems.size() >= 20 ? QStringLiteral("al menos ") : QString())
                                                            .arg(problems.size()),
                                 shown.join(QLatin1String("; "))));
}

// The structure check of a database on a connection of its own and a thread of its own, while
// the caller copies the file. It reads the same moment of the file as the copy: its read
// transaction is taken while the caller already holds one, so no writer can change the file
// until both end. When that transaction cannot be had at once (a writer is waiting for the
// caller), it does not start and the caller checks its copy afterwards instead.
class ParallelCheck
{
public:
    explicit ParallelCheck(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                != SQLITE_OK
            || sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        registerSqliteFunctions(m_db, QString());
        m_result = std::async(std::launch::async, [db = m_db] { return structureProblems(db); });
    }
    ~ParallelCheck()
    {
        if (!m_db) return;
        if (m_result.valid()) {
            sqlite3_interrupt(m_db);
            m_result.wait();
        }
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ParallelCheck(const ParallelCheck &) = delete;
    ParallelCheck &operator=(const ParallelCheck &) = delete;

    bool started() const { return m_db != nullptr; }
    // Waits for the check: what it found wrong.
    QStringList problems() { return m_result.get(); }

private:
    sqlite3 *m_db = nullptr;
    std::future<QStringList> m_result;
};

// The names one statement returns in its first column.
QStringList names(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) raiseSqlite(db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) raiseSqlite(db);
    return out;
}

// The user tables of a database file (lower case), without the load tables a merge leaves when
// it is killed: those are nobody's structure.
QStringList userTables(sqlite3 *db)
{
    QStringList out;
    for (const QString &n : names(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                     "AND substr(name, 1, 7) <> 'sqlite_'")))
        if (!isLoadTable(n)) out << n.toLower();
    return out;
}

// The columns of a table (lower case).
QStringList tableColumns(sqlite3 *db, const QString &table)
{
    QStringList out;
    for (const QString &c : names(db, QStringLiteral("SELECT name FROM pragma_table_info(%1)").arg(quoteLit(table))))
        out << c.toLower();
    return out;
}

// Drops the load tables left in a database by merges that were killed.
void dropLoadTables(sqlite3 *db)
{
    for (const QString &n : names(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        if (isLoadTable(n)) exec(db, QStringLiteral("DROP TABLE %1").arg(quoteId(n)));
}

// Refuses a copy that cannot be of `database`: it lacks a table the live database has, or, for a
// database without tables yet, it has none at all. Columns the copy lacks are added when it is
// restored (alignedCopy).
void checkCopyFits(sqlite3 *copy, const QString &copyFile, const QString &liveFile, const QString &database)
{
    const QStringList have = userTables(copy);
    QStringList live;
    if (!liveFile.isEmpty() && QFileInfo::exists(liveFile)) {
        sqlite3 *l = openFile(liveFile, false);
        try {
            live = userTables(l);
        } catch (...) {
            sqlite3_close(l);
            throw;
        }
        sqlite3_close(l);
    }
    if (live.isEmpty()) {
        if (have.isEmpty())
            raise(ErrSentencia, QStringLiteral("La copia '%1' no contiene ninguna tabla: no se recupera sobre la base de datos '%2'.")
                                    .arg(copyFile, database));
        return;
    }
    QStringList missing;
    for (const QString &t : std::as_const(live))
        if (!have.contains(t)) missing << t;
    if (!missing.isEmpty()) {
        missing.sort();
        const QString list = missing.size() > 10 ? missing.mid(0, 10).join(QLatin1String(", ")) + QLatin1String("...")
                                                 : missing.join(QLatin1String(", "));
        raise(ErrSentencia, QStringLiteral("La copia '%1' no es de la base de datos '%2': le faltan las tablas %3.")
                                .arg(copyFile, database, list));
    }
}

// A column of the live database that a copy's table lacks, as the live table defines it.
struct LackingColumn
{
    QString table;
    QString column;
    QString definition;
};

// The column definitions of a CREATE TABLE statement, by lower-case name (table constraints
// left out).
QHash<QString, QString> columnDefinitions(const QString &create)
{
    QHash<QString, QString> out;
    const qsizetype open = create.indexOf(QLatin1Char('('));
    const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) return out;
    QStringList parts;
    QString part;
    QChar quote;
    int depth = 0;
    for (const QChar c : create.mid(open + 1, close - open - 1)) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part.trimmed();
    static const QStringList constraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                         QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    for (const QString &p : std::as_const(parts)) {
        if (p.isEmpty()) continue;
        QString name;
        const QChar first = p.at(0);
        if (first == QLatin1Char('"') || first == QLatin1Char('`') || first == QLatin1Char('[')) {
            const QChar end = first == QLatin1Char('[') ? QLatin1Char(']') : first;
            name = p.mid(1, p.indexOf(end, 1) - 1);
        } else {
            name = p.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\t'), 0, 0);
            if (constraints.contains(name.toUpper())) continue;
        }
        out.insert(name.toLower(), p);
    }
    return out;
}

// The columns the live database's tables have and the copy's tables of the same name lack.
QList<LackingColumn> lackingColumns(sqlite3 *copy, const QString &liveFile)
{
    QList<LackingColumn> out;
    if (liveFile.isEmpty() || !QFileInfo::exists(liveFile)) return out;
    const QStringList have = userTables(copy);
    sqlite3 *l = openFile(liveFile, false);
    try {
        QStringList live = userTables(l);
        live.sort();
        for (const QString &t : std::as_const(live)) {
            if (!have.contains(t)) continue;
            const QStringList copied = tableColumns(copy, t);
            QHash<QString, QString> defs;
            for (const QString &c : tableColumns(l, t)) {
                if (copied.contains(c)) continue;
                if (defs.isEmpty())
                    defs = columnDefinitions(names(l, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                                                     "AND lower(name) = %1").arg(quoteLit(t))).value(0));
                out << LackingColumn{t, c, defs.value(c)};
            }
        }
    } catch (...) {
        sqlite3_close(l);
        throw;
    }
    sqlite3_close(l);
    return out;
}

// A copy brought to the live database's structure, in a private file beside the live database:
// the columns it lacks are added as the live tables define them, so its rows take each column's
// default, as rows written before the column existed. The file goes when the object does; one
// that a killed restore left goes with the next restore's sweep.
class AlignedCopy
{
public:
    static QString kind() { return QStringLiteral("alinear"); }

    ~AlignedCopy()
    {
        sqlite3_close(m_db);
        if (m_file.isOpen()) QFile::remove(m_file.path() + QLatin1String("-journal"));
    }
    sqlite3 *db() const { return m_db; }

    // Refuses the copy, with nothing changed, when a column cannot be added to it.
    void make(sqlite3 *from, const QString &folder, const QString &copyFile, const QString &database,
              const QList<LackingColumn> &lacking)
    {
        m_file = safefiles::TempFile(folder, database, kind());
        if (!m_file.isOpen())
            raise(ErrSentencia, QStringLiteral("No se puede preparar la copia '%1' para la base de datos '%2' en la carpeta %3: "
                                               "no se ha recuperado y no se ha cambiado nada.")
                                    .arg(copyFile, database, folder));
        m_db = openFile(m_file.path(), false);
        copyPages(from, m_db, {});
        registerSqliteFunctions(m_db, database);
        for (const LackingColumn &c : lacking) {
            try {
                if (c.definition.isEmpty()) raise(ErrSentencia, QStringLiteral("sin definición"));
                exec(m_db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteId(c.table), c.definition));
            } catch (const BvError &e) {
                QStringList columns;
                for (const LackingColumn &o : lacking)
                    if (o.table == c.table) columns << o.column;
                raise(ErrSentencia, QStringLiteral("La copia '%1' no es de la base de datos '%2': a la tabla %3 %4 %5, y no se "
                                                   "%6 en la copia. No se ha recuperado y no se ha cambiado nada. [%7]")
                                        .arg(copyFile, database, c.table,
                                             columns.size() == 1 ? QStringLiteral("le falta la columna")
                                                                 : QStringLiteral("le faltan las columnas"),
                                             columns.join(QLatin1String(", ")),
                                             columns.size() == 1 ? QStringLiteral("puede añadir") : QStringLiteral("pueden añadir"),
                                             e.descripcion()));
            }
        }
    }

private:
    sqlite3 *m_db = nullptr;
    safefiles::TempFile m_file;
};

} // namespace

void SqliteEngine::backup(const ConnectionString &cs, const QString &database, const QString &file,
                          const Progress &progress)
{
    drainCursors();  // no statement of ours holds a read lock on the file meanwhile
    const QString folder = existingInstance(cs.server);
    const QString source = lookupFile(folder, database);
    if (source.isEmpty()) raise(ErrObjetoInexistente, QStringLiteral("La base de datos '%1' no existe.").arg(database));
    if (!QFileInfo::exists(source)) raiseMissingFile(source);
    // written beside the target under a new name, checked, and renamed over it at the end: a
    // failed, killed or damaged copy leaves the previous copy as it was, and what a killed one
    // left goes now
    const QString targetFolder = QFileInfo(file).absolutePath();
    sweepBackups(targetFolder);
    safefiles::TempFile tmp(targetFolder, QFileInfo(file).fileName(), backupTempKind());
    if (!tmp.isOpen()) raiseCopyWrite(file, tmp.error());
    safefiles::TempFile record;
    sqlite3 *from = openFile(source, false);
    sqlite3 *to = nullptr;
    try {
        // a read transaction for the whole copy: writers of other connections wait, and the copy
        // is the database as it was when it started
        exec(from, QStringLiteral("BEGIN"));
        if (sqlite3_exec(from, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int code = sqlite3_errcode(from) & 0xff;
            // not even its list of tables can be read
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
                raiseDamaged(database, {QString::fromUtf8(sqlite3_errmsg(from))});
            raiseSqlite(from);
        }
        Checksum sum;
        QStringList problems;
        if (journalMode(from) == QLatin1String("wal")) {
            // committed pages may still be in the log beside the file: copied page by page, and
            // the copy checked once whole
            to = openFile(tmp.path(), false);
            // a new file: no journal, no sync per page; synced once when whole
            exec(to, QStringLiteral("PRAGMA journal_mode = OFF"));
            exec(to, QStringLiteral("PRAGMA synchronous = OFF"));
            exec(to, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            copyPages(from, to, progress);
            if (int err = 0; !syncFile(to, &err)) raiseCopyWrite(file, err);
            registerSqliteFunctions(to, QString());
            problems = structureProblems(to);
            sqlite3_close(to);
            to = nullptr;
            if (problems.isEmpty()) sum = fileChecksum(tmp.path());
        } else {
            // the structure is checked on a second connection while the blocks are copied
            ParallelCheck check(source);
            sum = copyFileBlocks(from, tmp, file, progress);
            if (check.started()) {
                problems = check.problems();
            } else {
                to = openFile(tmp.path(), false);
                registerSqliteFunctions(to, QString());
                problems = structureProblems(to);
                sqlite3_close(to);
                to = nullptr;
            }
        }
        if (!problems.isEmpty()) raiseDamaged(database, problems);
        checkCopyHeader(tmp.path());
        record = prepareChecksum(file, sum);
    } catch (...) {
        sqlite3_close(to);
        sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(from);
        throw;
    }
    sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(from);
    QString why;
    int err = 0;
    switch (placeBackup(tmp, file, record, &why, &err)) {
    case Placed::Whole:
        return;
    case Placed::NotPlaced:
        if (why.isEmpty()) raiseCopyWrite(file, err);
        [[fallthrough]];
    case Placed::WithoutRecord:
        raise(ErrSentencia, why);
    }
}

namespace {

// A bcp host type and length (as written with -N) for a declared column type.
QPair<QString, int> hostType(const QString &declared)
{
    const QString u = declared.toUpper();
    const QString base = u.section(QLatin1Char('('), 0, 0).trimmed();
    const int len = u.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).toInt();
    if (base == QLatin1String("INT") || base == QLatin1String("INTEGER")) return {QStringLiteral("SQLINT"), 4};
    if (base == QLatin1String("BIGINT")) return {QStringLiteral("SQLBIGINT"), 8};
    if (base == QLatin1String("SMALLINT")) return {QStringLiteral("SQLSMALLINT"), 2};
    if (base == QLatin1String("TINYINT")) return {QStringLiteral("SQLTINYINT"), 1};
    if (base == QLatin1String("FLOAT")) return {QStringLiteral("SQLFLT8"), 8};
    if (base == QLatin1String("REAL")) return {QStringLiteral("SQLFLT4"), 4};
    if (base == QLatin1String("MONEY")) return {QStringLiteral("SQLMONEY"), 8};
    if (base == QLatin1String("BIT")) return {QStringLiteral("SQLBIT"), 1};
    if (base == QLatin1String("DATETIME")) return {QStringLiteral("SQLDATETIME"), 8};
    if (base == QLatin1String("SMALLDATETIME")) return {QStringLiteral("SQLDATETIM4"), 4};
    if (base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC")) return {QStringLiteral("SQLDECIMAL"), 19};
    if (base.contains(QLatin1String("CHAR"))) return {QStringLiteral("SQLNCHAR"), len > 0 ? len * 2 : 0};
    if (base == QLatin1String("TEXT") || base == QLatin1String("NTEXT")) return {QStringLiteral("SQLNCHAR"), 0};
    return {QStringLiteral("SQLBINARY"), len};
}

} // namespace

void SqliteEngine::exportPair(const ConnectionString &cs, const QString &select, const QString &formatTable,
                              const QString &formatFile, const QString &dataFile)
{
    drainCursors();
    auto conn = connect(cs);
    const Result shape = conn->run(QStringLiteral("SELECT * FROM ") + formatTable + QLatin1String(" WHERE 1 = 0"));
    const Result rows = conn->run(select);

    // format file: version, column count, one fixed-width line per column
    QByteArray fmt = "8.0\r\n" + QByteArray::number(shape.columns.size()) + "\r\n";
    for (int i = 0; i < shape.columns.size(); ++i) {
        const Column &c = shape.columns[i];
        const auto host = hostType(c.declaredType);
        const bool text = host.first == QLatin1String("SQLNCHAR");
        const QString line = QStringLiteral("%1%2%3%4%5%6%7%8")
                                 .arg(QString::number(i + 1), -8)
                                 .arg(host.first, -14)
                                 .arg(QString::number(text ? 2 : 1), -8)
                                 .arg(QString::number(host.second), -8)
                                 .arg(QStringLiteral("\"\""), -26)
                                 .arg(QString::number(i + 1), -6)
                                 .arg(c.name, -41)
                                 .arg(text ? QStringLiteral("Modern_Spanish_CI_AS") : QStringLiteral("\"\""));
        fmt += line.toLatin1() + "\r\n";
    }
    // both written under new names beside their targets and put in place when whole
    const QFileInfo fmtInfo(formatFile), datInfo(dataFile);
    safefiles::sweep(fmtInfo.absolutePath(), backupTempKind());
    if (datInfo.absolutePath() != fmtInfo.absolutePath()) safefiles::sweep(datInfo.absolutePath(), backupTempKind());
    safefiles::TempFile fmtTmp(fmtInfo.absolutePath(), fmtInfo.fileName(), backupTempKind());
    if (!fmtTmp.write(fmt)) raise(ErrSentencia, QStringLiteral("No se puede escribir el archivo '%1'.").arg(formatFile));
    // data file: an SQLite file with table "datos", the rows as they came; readable by its
    // owner only (the users table travels in one)
    safefiles::TempFile datTmp(datInfo.absolutePath(), datInfo.fileName(), backupTempKind());
    if (!datTmp.isOpen()) raise(ErrSentencia, QStringLiteral("No se puede escribir el archivo '%1'.").arg(dataFile));
    sqlite3 *db = openFile(datTmp.path(), true);
    try {
        QStringList cols, marks;
        for (int i = 0; i < rows.columns.size(); ++i) {
            cols << quoteId(rows.columns[i].name);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        exec(db, QStringLiteral("CREATE TABLE datos (%1)").arg(cols.join(QLatin1String(", "))));
        exec(db, QStringLiteral("BEGIN"));
        sqlite3_stmt *st = nullptr;
        const QByteArray ins = QStringLiteral("INSERT INTO datos VALUES (%1)").arg(marks.join(QLatin1String(", "))).toUtf8();
        if (sqlite3_prepare_v2(db, ins.constData(), -1, &st, nullptr) != SQLITE_OK) raiseSqlite(db);
        for (const QVariantList &row : rows.rows) {
            for (int i = 0; i < row.size(); ++i) {
                const QVariant &v = row[i];
                if (!v.isValid()) sqlite3_bind_null(st, i + 1);
                else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
                else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
                else if (v.typeId() == QMetaType::QByteArray) {
                    const QByteArray b = v.toByteArray();
                    sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                } else {
                    const QByteArray t = (v.typeId() == QMetaType::QDateTime ? sqlDateText(v.toDateTime()) : v.toString()).toUtf8();
                    sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE) {
                sqlite3_finalize(st);
                raiseSqlite(db);
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    if (!fmtTmp.place(formatFile) || !datTmp.place(dataFile))
        raise(ErrSentencia, QStringLiteral("No se puede escribir el archivo '%1'.").arg(dataFile));
}

namespace {
int g_restoreWaitLimit = 20000;
}

void setRestoreWaitLimit(int ms) { g_restoreWaitLimit = ms; }
int restoreWaitLimit() { return g_restoreWaitLimit; }

CopyCheck SqliteEngine::restore(const ConnectionString &cs, const QString &database, const QString &file,
                                const Progress &progress)
{
    drainCursors();  // no statement of ours holds a read lock on the file meanwhile
    const QString folder = existingInstance(cs.server);
    switch (safefiles::stateOf(file)) {
    case safefiles::ReadState::Ok:
        break;
    case safefiles::ReadState::Missing:
        raise(ErrSentencia, QStringLiteral("No se encuentra la copia '%1'.").arg(file));
    case safefiles::ReadState::NotRegular:
        raise(ErrSentencia, QStringLiteral("No se puede recuperar la copia: %1. No se ha cambiado nada.")
                                .arg(safefiles::notRegularText(file)));
    case safefiles::ReadState::Unreadable:
    case safefiles::ReadState::Foreign:
        raise(ErrSentencia, QStringLiteral("No se puede leer la copia '%1'. No se ha cambiado nada.").arg(file));
    }
    safefiles::sweep(folder, AlignedCopy::kind());
    QString target = lookupFile(folder, database);
    // the checksum of the file is computed while its structure is checked; a copy that is not
    // the one written is refused as such, whatever its structure
    std::optional<Checksum> recorded;
    try {
        recorded = readChecksum(file);
    } catch (const BvError &e) {
        raise(e.numero(), e.descripcion() + QStringLiteral(" No se ha cambiado nada: recupere otra copia."));
    }
    std::future<Checksum> actual;
    if (recorded) actual = std::async(std::launch::async, [file] { return fileChecksum(file); });
    sqlite3 *from = nullptr;
    try {
        std::exception_ptr structure;
        try {
            from = openFile(file, false);
            checkCopy(from, file);
        } catch (...) {
            structure = std::current_exception();
        }
        if (recorded) verifyChecksum(file, actual.get());
        if (structure) std::rethrow_exception(structure);
        checkCopyFits(from, file, target, database);
    } catch (...) {
        if (actual.valid()) actual.wait();
        sqlite3_close(from);
        throw;
    }
    const bool isNew = target.isEmpty();
    // a copy made before live tables gained columns is restored with those columns added
    AlignedCopy aligned;
    try {
        const QList<LackingColumn> lacking = isNew ? QList<LackingColumn>() : lackingColumns(from, target);
        if (!lacking.isEmpty()) aligned.make(from, folder, file, database, lacking);
    } catch (...) {
        sqlite3_close(from);
        throw;
    }
    if (isNew) target = folder + QLatin1Char('/') + database + QLatin1String(".mdf");
    releaseDatabase(folder, database);
    sqlite3 *to = nullptr;
    try {
        to = openFile(target, true);
        bv::paths::keepToOwner(target);  // before its journal is made, which takes its mode
        // a short wait per try: between tries the caller hears why the restore waits
        sqlite3_busy_timeout(to, 250);
        copyPages(aligned.db() ? aligned.db() : from, to, progress, restoreWaitLimit(), inUseText(database));  // one transaction on the target: all or nothing
        sqlite3_busy_timeout(to, 10000);
        registerSqliteFunctions(to, database);  // indexes use the engine's collations
        dropLoadTables(to);
    } catch (...) {
        sqlite3_close(to);
        sqlite3_close(from);
        throw;
    }
    sqlite3_close(to);
    sqlite3_close(from);
    if (isNew) {
        sqlite3 *m = openFile(folder + QLatin1String("/master.mdf"), false);
        registerSqliteFunctions(m, QStringLiteral("master"));
        try {
            exec(m, QStringLiteral("INSERT INTO sysdatabases (name, filename, crdate) VALUES (%1, %2, bv_getdate())")
                        .arg(quoteLit(database), quoteLit(catalogPath(folder, target))));
        } catch (...) {
            sqlite3_close(m);
            throw;
        }
        sqlite3_close(m);
    }
    return recorded ? CopyCheck::Checksum : CopyCheck::StructureOnly;
}

namespace {

Result SqliteConnection::special(const Translation &t)
{
    const QString folder = m_inst.folder;
    auto master = [&]() {
        sqlite3 *m = openFile(m_inst.masterFile(), false);
        registerSqliteFunctions(m, QStringLiteral("master"));
        return m;
    };
    ConnectionString cs;
    cs.server = QStringLiteral(".");  // the instance is known by folder; only backup/restore need a server
    switch (t.kind) {
    case Translation::CreateDb:
    case Translation::AttachDb: {
        // the name becomes a file name: nothing that leaves the instance folder
        if (t.target.isEmpty() || t.target.contains(QLatin1Char('/')) || t.target.contains(QLatin1Char('\\'))
            || t.target.startsWith(QLatin1Char('.')) || t.target.contains(QChar(0)))
            raise(ErrSentencia, QStringLiteral("El nombre de base de datos '%1' no es válido.").arg(t.target));
        if (!lookupFile(folder, t.target).isEmpty())
            raise(ErrSentencia, QStringLiteral("La base de datos '%1' ya existe.").arg(t.target));
        QString file;
        if (t.kind == Translation::CreateDb) {
            file = folder + QLatin1Char('/') + t.target + QLatin1String(".mdf");
            if (QFileInfo::exists(file))
                raise(ErrSentencia, QStringLiteral("El archivo '%1' ya existe.").arg(file));
            sqlite3 *n = openFile(file, true);
            sqlite3_exec(n, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
            sqlite3_close(n);
        } else {
            file = bv::paths::local(t.files.first());
            if (!QFileInfo::exists(file))
                raise(ErrSentencia, QStringLiteral("No se puede abrir el archivo físico '%1'.").arg(t.files.first()));
            sqlite3 *n = openFile(file, false);
            try {
                checkCopy(n, file);
            } catch (...) {
                sqlite3_close(n);
                throw;
            }
            sqlite3_close(n);
            bv::paths::keepToOwner(file);
            file = QFileInfo(file).absoluteFilePath();
        }
        sqlite3 *m = master();
        try {
            exec(m, QStringLiteral("INSERT INTO sysdatabases (name, filename, crdate) VALUES (%1, %2, bv_getdate())")
                        .arg(quoteLit(t.target), quoteLit(catalogPath(folder, file))));
        } catch (...) {
            sqlite3_close(m);
            throw;
        }
        sqlite3_close(m);
        return {};
    }
    case Translation::DetachDb: {
        const QString file = lookupFile(folder, t.target);
        if (file.isEmpty() || t.target.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
            raise(ErrObjetoInexistente, QStringLiteral("La base de datos '%1' no existe.").arg(t.target));
        if (t.target.compare(m_database, Qt::CaseInsensitive) == 0)
            raise(ErrSentencia, QStringLiteral("La base de datos '%1' está en uso.").arg(t.target));
        releaseDatabase(folder, t.target);
        detach(t.target);
        sqlite3 *m = master();
        try {
            exec(m, QStringLiteral("DELETE FROM sysdatabases WHERE name = %1 COLLATE BV_ES").arg(quoteLit(t.target)));
        } catch (...) {
            sqlite3_close(m);
            throw;
        }
        sqlite3_close(m);
        if (t.dropFiles) QFile::remove(file);
        return {};
    }
    case Translation::BackupDb:
    case Translation::RestoreDb: {
        // the folder is this instance's: rebuild a server name that maps to it
        cs.server = QStringLiteral(".\\") + QFileInfo(folder).fileName();
        const QString file = bv::paths::local(t.files.first());
        if (t.kind == Translation::BackupDb) sqliteEngine().backup(cs, t.target, file);
        else sqliteEngine().restore(cs, t.target, file);
        return {};
    }
    case Translation::BulkInsert: {
        // the data file is an SQLite file with table "datos"; the format file names the columns
        attach(t.databases);
        const QString data = bv::paths::local(t.files.value(0));
        const QString format = t.files.size() > 1 ? bv::paths::local(t.files[1]) : QString();
        if (!QFileInfo::exists(data))
            raise(ErrSentencia, QStringLiteral("No se puede abrir el archivo '%1' para la carga masiva.").arg(t.files.value(0)));
        QStringList names;
        if (!format.isEmpty()) {
            QFile f(format);
            if (!f.open(QIODevice::ReadOnly))
                raise(ErrSentencia, QStringLiteral("No se puede abrir el archivo de formato '%1'.").arg(t.files[1]));
            const QList<QByteArray> lines = f.readAll().split('\n');
            for (int i = 2; i < lines.size(); ++i) {
                const QStringList fields = QString::fromLatin1(lines[i]).simplified().split(QLatin1Char(' '));
                if (fields.size() >= 7) names << quoteId(fields[6]);
            }
        }
        const QString cols = names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1String(", "));
        // the data file is read on a handle of its own (not attached): the load can then take
        // part in a transaction of this connection, and a killed load leaves nothing behind
        sqlite3 *src = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(data).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(src);
            raise(ErrSentencia, QStringLiteral("No se puede abrir el archivo '%1' para la carga masiva.").arg(t.files.value(0)));
        }
        sqlite3_stmt *sel = nullptr;
        sqlite3_stmt *ins = nullptr;
        auto fail = [&](sqlite3 *on) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(on));
            const bool reading = on == src;
            sqlite3_finalize(sel);
            sqlite3_finalize(ins);
            sqlite3_close(src);
            if (reading)
                raise(ErrSentencia, QStringLiteral("No se puede leer el archivo '%1' para la carga masiva [%2].")
                                        .arg(t.files.value(0), msg));
            raiseSqlite(on);
        };
        if (sqlite3_prepare_v2(src, QStringLiteral("SELECT %1 FROM datos").arg(cols).toUtf8().constData(), -1, &sel, nullptr)
            != SQLITE_OK)
            fail(src);
        const int n = sqlite3_column_count(sel);
        QStringList marks;
        for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
        drainCursors();
        const QString insert = QStringLiteral("INSERT INTO %1 %2 VALUES (%3)")
                                   .arg(t.target, names.isEmpty() ? QString() : QLatin1Char('(') + cols + QLatin1Char(')'),
                                        marks.join(QLatin1Char(',')));
        if (sqlite3_prepare_v2(handle(), insert.toUtf8().constData(), -1, &ins, nullptr) != SQLITE_OK) fail(m_db);
        // all rows or none: a savepoint of its own when no transaction is open
        const bool own = !inTransaction();
        if (own) exec(m_db, QStringLiteral("SAVEPOINT bv_bulk"));
        int rc;
        while ((rc = sqlite3_step(sel)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(sel, i));
            if (sqlite3_step(ins) != SQLITE_DONE) {
                if (own) sqlite3_exec(m_db, "ROLLBACK TO bv_bulk; RELEASE bv_bulk", nullptr, nullptr, nullptr);
                fail(m_db);
            }
            sqlite3_reset(ins);
        }
        if (rc != SQLITE_DONE) {
            if (own) sqlite3_exec(m_db, "ROLLBACK TO bv_bulk; RELEASE bv_bulk", nullptr, nullptr, nullptr);
            fail(src);
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(ins);
        sqlite3_close(src);
        if (own) exec(m_db, QStringLiteral("RELEASE bv_bulk"));
        return {};
    }
    case Translation::FileList: {
        const QString file = bv::paths::local(t.files.first());
        if (!QFileInfo::exists(file))
            raise(ErrSentencia, QStringLiteral("No se puede abrir el dispositivo de copia '%1'.").arg(t.files.first()));
        const QString base = QFileInfo(file).completeBaseName();
        Result r;
        for (const char *c : {"LogicalName", "PhysicalName", "Type"}) {
            Column col;
            col.name = QString::fromLatin1(c);
            r.columns << col;
        }
        r.rows << QVariantList{base, file, QStringLiteral("D")};
        r.rows << QVariantList{base + QLatin1String("_log"), QString(), QStringLiteral("L")};
        return r;
    }
    default:
        raise(ErrSentencia, QStringLiteral("Construcción T-SQL no admitida."));
    }
}

} // namespace

SqliteEngine &sqliteEngine()
{
    static SqliteEngine e;
    return e;
}

void waitUntilFree(const QString &cadena, const std::function<void()> &waiting)
{
    if (configuredEngine() != EngineKind::Embedded) return;
    const ConnectionString cs = ConnectionString::parse(cadena);
    const QString file = SqliteEngine::databaseFile(cs.server, cs.catalog);
    if (file.isEmpty()) return;
    drainCursors();  // no statement of ours holds a read lock on the file meanwhile
    sqlite3 *db = openFile(file, false);
    // a short wait per try: between tries the caller hears why it waits
    sqlite3_busy_timeout(db, 250);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            break;
        }
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
            try {
                raiseSqlite(db);
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
        }
        if (waited.elapsed() >= restoreWaitLimit()) {
            sqlite3_close(db);
            raise(ErrSentencia, inUseText(cs.catalog));
        }
        if (waiting) waiting();
    }
    sqlite3_close(db);
}

} // namespace bv::db
