/*
 * Database layer behind ADO-style calls: connection strings built from AppState, a Recordset
 * reading rows from a finished result or a paging cursor, statement and probe helpers, value
 * conversions and Transaction. Every statement goes through connectionFor, which reuses the
 * connection of a live Transaction opened on the same connection string, so statements run inside
 * it, and otherwise opens a new connection. A Transaction registers its connection in a
 * process-wide table when built and removes it on commit or rollback; the table holds weak
 * pointers, so a connection already destroyed no longer counts.
 */
#include "basedatos.h"

#include "appstate.h"
#include "clock.h"
#include "yeardigits.h"
#include "funcionessqlite.h"
#include "mensajes.h"
#include "recuperacionmotor.h"

#include <QHash>

namespace bv {

// Doubles every single quote for use inside a SQL literal: it's becomes it''s, and sqlQuote then
// gives 'it''s'.
QString sqlText(const QString &value)
{
    QString q = value;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return q;
}

QString sqlQuote(const QString &value)
{
    return QLatin1Char('\'') + sqlText(value) + QLatin1Char('\'');
}

} // namespace bv

namespace {

// Connections taking part in a transaction, by connection string.
QHash<QString, std::weak_ptr<bv::db::Connection>> &transactions()
{
    // Keyed by the exact connection string text, so two different spellings of one database do not
    // share a transaction.
    static QHash<QString, std::weak_ptr<bv::db::Connection>> t;
    return t;
}

std::shared_ptr<bv::db::Connection> connectionFor(const QString &cadena)
{
    const auto it = transactions().constFind(cadena);
    // An expired entry fails lock and a new connection is opened outside any transaction.
    if (it != transactions().constEnd())
        if (auto c = it.value().lock()) return c;
    return bv::db::engine().connect(bv::ConnectionString::parse(cadena));
}

} // namespace

// ---------------------------------------------------------------- Recordset

struct Recordset::Data
{
    // rows holds every row loaded so far; cursor is cleared once no more rows can follow.
    QList<bv::db::Column> columns;
    QList<QVariantList> rows;
    std::shared_ptr<bv::db::Cursor> cursor;  // while rows may follow

    // has and RecordCount loop until enough rows are loaded or this pointer is cleared.
    void fetch(int max) { bv::db::readMore(cursor, rows, max); }
};

// Loads further pages of NextPage rows until pos is loaded or the cursor is gone; a closed
// recordset has no rows.
bool Recordset::has(qint64 pos) const
{
    if (!m_data) return false;
    while (pos >= m_data->rows.size() && m_data->cursor) m_data->fetch(NextPage);
    return pos < m_data->rows.size();
}

// True when the current position is past the last row, loading pages as needed to decide.
bool Recordset::EOF_() const
{
    return !has(m_pos);
}

// Moving from the last row to one past it is allowed, and EOF_ then turns true; moving past that
// throws 3021.
void Recordset::MoveNext()
{
    if (!m_data) throw BvError(3704, QStringLiteral("Recordset"), QStringLiteral("La operación no está permitida si el objeto está cerrado."));
    if (!has(m_pos))
        throw BvError(3021, QStringLiteral("Recordset"), QStringLiteral("BOF o EOF es True, o el registro actual se eliminó."));
    ++m_pos;
}

void Recordset::MoveFirst()
{
    if (!m_data) throw BvError(3704, QStringLiteral("Recordset"), QStringLiteral("La operación no está permitida si el objeto está cerrado."));
    // Rows already loaded are kept, so going back to the first needs no new query.
    m_pos = 0;
}

qint64 Recordset::RecordCount() const
{
    if (!m_data) return -1;
    while (m_data->cursor) m_data->fetch(NextPage * 10);
    return m_data->rows.size();
}

int Recordset::fieldCount() const
{
    return m_data ? int(m_data->columns.size()) : 0;
}

const bv::db::Column &Recordset::column(int index) const
{
    if (!m_data || index < 0 || index >= m_data->columns.size())
        throw BvError(3265, QStringLiteral("Recordset"),
                      QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre o al ordinal solicitado."));
    return m_data->columns[index];
}

// Case-insensitive; with duplicate column names the first one wins.
int Recordset::indexOf(const QString &name) const
{
    if (!m_data) return -1;
    for (int i = 0; i < m_data->columns.size(); ++i)
        if (m_data->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Recordset::value(const QString &name) const
{
    // Both lookups throw 3265 for an unknown column, so a misspelt name is not read as null.
    const int i = indexOf(name);
    if (i < 0)
        throw BvError(3265, QStringLiteral("Recordset"),
                      QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre o al ordinal solicitado."));
    return value(i);
}

QVariant Recordset::value(int index) const
{
    // Called only for its range check, which throws 3265 for a bad index.
    column(index);
    if (!has(m_pos)) throw BvError(3021, QStringLiteral("Recordset"), QStringLiteral("BOF o EOF es True, o el registro actual se eliminó."));
    return m_data->rows[m_pos][index];
}

void Recordset::open(bv::db::Result result)
{
    // A finished result is loaded whole, so no cursor is kept.
    auto d = std::make_shared<Data>();
    d->columns = std::move(result.columns);
    d->rows = std::move(result.rows);
    m_data = std::move(d);
    m_pos = 0;
}

void Recordset::open(std::shared_ptr<bv::db::Cursor> cursor)
{
    auto d = std::make_shared<Data>();
    d->cursor = std::move(cursor);
    const bool more = d->cursor->fetch(d->rows, FirstPage);
    // Read after the first fetch because expression columns take their type from those rows.
    d->columns = d->cursor->columns();  // expressions take their type from the first page
    // A first page that held every row drops the cursor at once.
    if (!more) d->cursor.reset();
    m_data = std::move(d);
    m_pos = 0;
}

void Recordset::close()
{
    m_data.reset();
    m_pos = 0;
}

// ---------------------------------------------------------------- connection strings

void CrearCadenasConexion()
{
    AppState &s = appState();
    const QString server = s.NomServidor;
    auto cadena = [&](const QString &db) { return bv::ConnectionString::build(s.AutenSql, db, server); };
    // the current date's text is dd/mm/yyyy: its last two characters are the year's
    const QString hoy = bv::Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    // The year's last two digits of today: 15/03/2024 gives "24", so Nomina24, and Renta takes the
    // year before.
    const QString yy = hoy.right(2);
    s.Conexiones.Principal = cadena(QStringLiteral("Brivane"));
    s.Conexiones.Master = cadena(QStringLiteral("master"));
    s.Conexiones.EmpreConta = cadena(QStringLiteral("EmpreConta"));
    s.Conexiones.Nomina = cadena(QStringLiteral("Nomina") + yy);
    // The previous year's income-tax database, its year in two digits (Renta09 in 2010).
    s.Conexiones.Renta = cadena(QStringLiteral("Renta") + bv::yearDigits(yy.toInt() - 1));
    s.Conexiones.Modelos = cadena(QStringLiteral("Modelos"));
    s.Conexiones.Empresas = cadena(QStringLiteral("Empresas"));
}

bool ProbarConexion(const QString &servidor, const QString &autenSql)
{
    try {
        // Prefix plus data source only, with no database named; the connection opened is not kept.
        const QString cadena = ConnectionPrefix(autenSql) + QLatin1String("Data Source=") + servidor;
        bv::db::engine().connect(bv::ConnectionString::parse(cadena));
        return true;
    } catch (const BvError &e) {
        // Failures are shown to the user and turned into false rather than thrown on.
        MostrarMensaje(e.descripcion(), 16);
    } catch (const std::exception &e) {
        MostrarMensaje(QString::fromLocal8Bit(e.what()), 16);
    }
    return false;
}

// ---------------------------------------------------------------- recordsets and statements

void AbrirConsulta(Recordset &rs, const QString &sql, int tipoCursor, const QString &cadena)
{
    // The cursor type is ignored: every recordset reads forward in pages yet keeps its rows, so
    // MoveFirst still works.
    Q_UNUSED(tipoCursor);
    // A recordset reused while open drops its old rows first.
    if (rs.isOpen()) rs.close();
    rs.open(connectionFor(cadena)->open(sql));
}

void CerrarConsulta(Recordset &rs)
{
    if (rs.State() == 1) rs.close();
}

void EjecutarSql(const QString &sql, const QString &cadena)
{
    // Through connectionFor, so a statement joins a transaction open on the same connection
    // string.
    connectionFor(cadena)->run(sql);
}

bool HayRegistros(const QString &sql, const QString &cadena)
{
    return connectionFor(cadena)->hasRows(sql);
}

QString SinNulo(const QVariant &valor)
{
    // Null gives the empty text; a date-time at midnight prints as the date alone: 05/03/2024
    // 09:07:03 gives "05/03/2024 9:07:03", at 00:00 "05/03/2024".
    if (!valor.isValid() || valor.isNull()) return QString();
    if (valor.typeId() == QMetaType::QDateTime) {
        const QDateTime d = valor.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy H:mm:ss"));
    }
    // Doubles keep up to 15 significant digits.
    if (valor.typeId() == QMetaType::Double) return QString::number(valor.toDouble(), 'g', 15);
    return valor.toString();
}

QDateTime FechaCero()
{
    // The date the engine treats as zero, 30/12/1899 at midnight.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime FechaValida(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull()) return FechaCero();
    QDateTime d;
    switch (valor.typeId()) {
    case QMetaType::QDateTime: d = valor.toDateTime(); break;
    case QMetaType::QDate: d = valor.toDate().startOfDay(); break;
    default: {
        const QString t = valor.toString().trimmed();
        // Null, invalid or blank text gives the zero date; unreadable text throws error 13.
        if (t.isEmpty()) return FechaCero();
        // the text forms the workstation reads as dates: dd/mm/yyyy [hh:mm[:ss]] and ISO
        if (!bv::db::parseSqlDate(t, d))
            throw BvError(13, QStringLiteral("FechaValida"), QStringLiteral("No coinciden los tipos"));
    }
    }
    // Dates in 1900 or earlier, such as 01/01/1900, also count as no date.
    if (d.date().year() <= 1900) return FechaCero();
    return d;
}

// ---------------------------------------------------------------- probes

bool ExisteBaseDatos(const QString &nombre, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE UPPER(name) = '") + nombre
                          + QLatin1String("'"),
                  adOpenForwardOnly, cadena);
    // Existence is whether the query returned any row.
    const bool found = !rs.EOF_();
    CerrarConsulta(rs);
    return found;
}

bool ExisteTabla(const QString &nombre, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT name FROM sysobjects WHERE UPPER(name) = '") + nombre + QLatin1String("'"),
                  adOpenForwardOnly, cadena);
    const bool found = !rs.EOF_();
    CerrarConsulta(rs);
    return found;
}

bool ExisteColumna(const QString &tabla, const QString &columna, const QString &cadena)
{
    // Through HayRegistros: true only when INFORMATION_SCHEMA returns a row for that table and
    // column.
    return HayRegistros(QStringLiteral("SELECT column_name FROM INFORMATION_SCHEMA.COLUMNS ") + QLatin1String("WHERE TABLE_NAME= '")
                            + tabla + QLatin1String("' and column_name = '") + columna + QLatin1String("'"),
                        cadena);
}

namespace {
bool runs(const QString &sql, const QString &cadena, std::optional<BvError> &error)
{
    // Turns any failure into the optional error; a std::exception becomes ErrSentencia with the
    // engine's error source.
    error.reset();
    try {
        EjecutarSql(sql, cadena);
        return true;
    } catch (const BvError &e) {
        error = e;
    } catch (const std::exception &e) {
        error = BvError(bv::db::ErrSentencia, bv::db::errorSource(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
} // namespace

bool ExisteCampo(const QString &tabla, const QString &columna, const QString &cadena, std::optional<BvError> &error)
{
    // Any failure gives false, not only a missing table or column; the reason is left in error.
    return runs(QStringLiteral("Select top 1 ") + columna + QLatin1String(" From ") + tabla, cadena, error);
}

bool ExisteCampo(const QString &tabla, const QString &columna, const QString &cadena)
{
    std::optional<BvError> e;
    return ExisteCampo(tabla, columna, cadena, e);
}

bool ProbarColumna(const QString &tabla, const QString &columna, const QString &cadena, std::optional<BvError> &error)
{
    // Unlike ExisteCampo this selects every row of the column.
    return runs(QStringLiteral("SELECT ") + columna + QLatin1String(" From ") + tabla, cadena, error);
}

bool ProbarColumna(const QString &tabla, const QString &columna, const QString &cadena)
{
    std::optional<BvError> e;
    return ProbarColumna(tabla, columna, cadena, e);
}

bool BorrarTabla(const QString &tabla, const QString &cadena)
{
    std::optional<BvError> e;
    if (runs(QStringLiteral("DROP TABLE ") + tabla, cadena, e)) return true;
    // A table that was not there counts as dropped; any other failure gives false.
    return e->numero() == bv::db::ErrObjetoInexistente;
}

QString VersionSqlServer(const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT left(  cast(SERVERPROPERTY( 'ProductVersion' ) as nvarchar) ,4) as version"),
                  adOpenForwardOnly, cadena);
    QString v;
    // The alias is "version" but indexOf ignores case, so "Version" finds it.
    if (!rs.EOF_()) v = SinNulo(rs.value(QStringLiteral("Version")));
    CerrarConsulta(rs);
    // Keeps the major number and one digit after the dot: "10.50.1600.1" is cut to "10.5", and
    // "9.00.1399" to "9.00" and then "9.0".
    if (v.isEmpty()) return v;
    const int dot = v.indexOf(QLatin1Char('.'));
    if (dot < 0) return v;
    return v.left(dot) + QLatin1Char('.') + v.mid(dot + 1, 1);
}

QString LeerRegistro(quintptr raiz, const QString &subclave, const QString &valor)
{
    // No registry on this platform: every key reads as missing.
    Q_UNUSED(raiz);
    Q_UNUSED(subclave);
    Q_UNUSED(valor);
    // Every key reads as missing here, so callers get the empty text.
    return QString();
}

// ---------------------------------------------------------------- helpers

namespace bv::db {

bool isMissingObject(const BvError &e)
{
    // ErrSentencia counts too, so any failed statement reads as a missing object.
    return e.numero() == ErrObjetoInexistente || e.numero() == ErrSentencia;
}

bool inTransaction(const QString &cadena)
{
    const auto it = transactions().constFind(cadena);
    // An entry whose connection is already destroyed does not count as a transaction.
    return it != transactions().constEnd() && !it.value().expired();
}

Transaction::Transaction(const QString &cadena)
    : m_conn(connectionFor(cadena))
{
    // begin runs before registering, so a begin that throws leaves the table unchanged.
    m_conn->begin();
    transactions().insert(cadena, m_conn);
}

Transaction::~Transaction()
{
    // Neither commit nor rollback was called: roll back, swallowing any error because a destructor
    // must not throw.
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    // Set first so that a commit that throws is not rolled back again by the destructor; every
    // table entry for this connection is removed before the engine commits.
    m_done = true;
    for (auto it = transactions().begin(); it != transactions().end();)
        if (it.value().lock() == m_conn) it = transactions().erase(it); else ++it;
    m_conn->commit();
}

void Transaction::rollback()
{
    // Same order as commit: the entries go first, then the engine rolls back.
    m_done = true;
    for (auto it = transactions().begin(); it != transactions().end();)
        if (it.value().lock() == m_conn) it = transactions().erase(it); else ++it;
    m_conn->rollback();
}

} // namespace bv::db
