#pragma once
// Connection strings of the ConnectionSet, the connection test, recordsets, statements and
// the existence probes every program uses. Statements are T-SQL texts; they run on the
// workstation's engine (motor.h). Errors reach the caller as BvError unless said otherwise.
//
// Values written into statement text MUST go through bv::sqlQuote (or bv::sqlText for the
// bare inner text): a quote inside a value would otherwise end the literal early and break
// (or change) the statement. Table and column names come from the code only.

#include "bverror.h"
#include "cadenaconexion.h"
#include "motor.h"

#include <QDateTime>
#include <QVariant>
#include <memory>
#include <optional>

namespace bv {

// 'O''Brien': the value between single quotes with every inner quote doubled.
QString sqlQuote(const QString &value);
// O''Brien: the inner text only, for statements that already carry the quotes.
QString sqlText(const QString &value);

} // namespace bv

// Cursor types of AbrirConsulta (the values the callers pass).
enum TipoCursor { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };

// A recordset read forward: rows of one query, its columns and the current position.
// Null values are invalid QVariants. Copying shares the rows. Opened on a cursor, it reads the
// rows a page at a time as the position reaches them (EOF_, MoveNext and value may raise the
// error of a later page); RecordCount reads them all.
class Recordset
{
public:
    Recordset() = default;

    bool isOpen() const { return m_data != nullptr; }
    // ADO's State: 1 open, 0 closed.
    int State() const { return isOpen() ? 1 : 0; }
    bool EOF_() const;
    bool atEnd() const { return EOF_(); }
    bool BOF_() const { return isOpen() && m_pos < 0; }
    void MoveNext();
    void MoveFirst();
    qint64 RecordCount() const;

    int fieldCount() const;
    const bv::db::Column &column(int index) const;
    // Index of a field by name (without regard to case), -1 when missing.
    int indexOf(const QString &name) const;
    // Value of the current row. Throws BvError (3265, item not found) for an unknown field and
    // (3021) when there is no current row.
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    QVariant operator[](const QString &name) const { return value(name); }

    void open(bv::db::Result result);
    // Reads the first page of the cursor now and the rest on demand.
    void open(std::shared_ptr<bv::db::Cursor> cursor);
    void close();

    // Rows read on opening, and at a time afterwards.
    static constexpr int FirstPage = 200;
    static constexpr int NextPage = 1000;

private:
    struct Data;
    // Whether row `pos` exists, reading pages until it is read or the rows end.
    bool has(qint64 pos) const;
    std::shared_ptr<Data> m_data;
    qint64 m_pos = 0;
};

// Fills the seven members of appState().Conexiones from NomServidor and AutenSql.
void CrearCadenasConexion();
// True when a connection to the server (no database) opens; otherwise shows the error's
// description (style 16) and returns false. Never throws.
bool ProbarConexion(const QString &servidor, const QString &autenSql);

void AbrirConsulta(Recordset &rs, const QString &sql, int tipoCursor, const QString &cadena);
void CerrarConsulta(Recordset &rs);
void EjecutarSql(const QString &sql, const QString &cadena);
bool HayRegistros(const QString &sql, const QString &cadena);

QString SinNulo(const QVariant &valor);
// The zero date (30/12/1899 00:00:00) for Null, the empty text and years up to 1900;
// otherwise the value as a date. Throws BvError (13, type mismatch) for anything else.
QDateTime FechaValida(const QVariant &valor);
QDateTime FechaCero();

bool ExisteBaseDatos(const QString &nombre, const QString &cadena);
bool ExisteTabla(const QString &nombre, const QString &cadena);
bool ExisteColumna(const QString &tabla, const QString &columna, const QString &cadena);
// True when "Select top 1 <columna> From <tabla>" runs. The overload with `error` also tells
// why it did not: `error` receives the failure, so a caller can tell "missing" (number
// bv::db::ErrObjetoInexistente or ErrSentencia) from "could not ask" (ErrConexion).
bool ExisteCampo(const QString &tabla, const QString &columna, const QString &cadena);
bool ExisteCampo(const QString &tabla, const QString &columna, const QString &cadena,
                 std::optional<BvError> &error);
bool ProbarColumna(const QString &tabla, const QString &columna, const QString &cadena);
bool ProbarColumna(const QString &tabla, const QString &columna, const QString &cadena,
                   std::optional<BvError> &error);
bool BorrarTabla(const QString &tabla, const QString &cadena);

// The version of the server as "8.0", from SERVERPROPERTY('ProductVersion'); empty when no
// row comes back. Errors reach the caller.
QString VersionSqlServer(const QString &cadena);

// Registry roots (there is no registry here: every read gives the empty text).
constexpr quintptr HKEY_LOCAL_MACHINE_ = 0x80000002;
QString LeerRegistro(quintptr raiz, const QString &subclave, const QString &valor);

namespace bv::db {

// True when the failure means the object (table, column, database) is missing rather than
// that the server could not be asked.
bool isMissingObject(const BvError &e);

// A transaction on the connection of a connection string: the statements run through
// EjecutarSql/AbrirConsulta with the same string take part until commit(). Rolled back when
// destroyed without commit().
class Transaction
{
public:
    explicit Transaction(const QString &cadena);
    ~Transaction();
    void commit();
    void rollback();

private:
    std::shared_ptr<Connection> m_conn;
    bool m_done = false;
};

} // namespace bv::db
