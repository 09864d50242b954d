/*
 * Turns the format (.fmt) and data (.dat) file pairs in the work folder into T-SQL tables and
 * rows. Format lines are parsed into columns (name, host type, length), and TipoSqlDeBcp maps each
 * column to a column type for CREATE TABLE. Data is loaded with BULK INSERT on the embedded
 * engine. On other engines the .dat file is read as an SQLite database with a table "datos", and
 * its rows are batched into multi-row INSERT statements. Failures are raised as BvError;
 * CrearTablaDesdeFmt turns them into a message box, and TablaTemporal drops its randomly named
 * table when destroyed.
 */
#include "cargabcp.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "cp1252.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "funcionessqlite.h"
#include "paths.h"
#include "recuperacionmotor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

const QString kOrigen = QStringLiteral("ModBcp");

// Every .fmt and .dat name in this file is resolved against this folder from the shared
// application state.
QString carpetaTrabajo() { return appState().CarpetaTrabajo; }

// A file of the work folder, found without regard to case.
QString ficheroTrabajo(const QString &nombre)
{
    return bv::paths::local(carpetaTrabajo() + QLatin1Char('\\') + nombre);
}

// Mid(s, start, length): 1-based, and forgiving of a start or length past the end.
QString mid(const QString &s, int start, int length) { return s.mid(start - 1, length); }

// Gives the 1-based position of the last space, or 0 when there is none: "ab cd" gives 3.
int ultimoEspacio(const QString &s) { return int(s.lastIndexOf(QLatin1Char(' '))) + 1; }

QStringList leerLineas(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw BvError(75, kOrigen, QStringLiteral("Error de acceso a la ruta o el archivo: %1").arg(ruta));
    // The text is decoded as cp1252, and CRLF and lone CR are turned into LF so that the split
    // gives one entry per line. The empty entry left by a final newline is then dropped.
    QString texto = bv::cp1252::decode(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lineas = texto.split(QLatin1Char('\n'));
    if (!lineas.isEmpty() && lineas.last().isEmpty()) lineas.removeLast();
    return lineas;
}

QString literalTexto(const QString &s)
{
    // The N prefix makes the quoted text a Unicode literal in T-SQL, so characters outside the
    // server code page survive.
    return QStringLiteral("N") + bv::sqlQuote(s);
}

} // namespace

// ---------------------------------------------------------------- format files

namespace bv::backup {

// The column name is the second-to-last blank-separated field of a line. For a line such as "1
// SQLNCHAR 2 100 "" 1 Nombre Modern_Spanish", b points just past the last space, h is the text
// before it, and the name is h's last word, "Nombre". A line with no space, such as the leading
// version or count line, gives an empty h. If its fixed-position fields are also empty, the line
// is skipped.
QList<ColumnaFmt> leerColumnasFmt(const QStringList &lineas)
{
    QList<ColumnaFmt> out;
    int b = 0;  // kept from line to line
    for (const QString &l : lineas) {
        if (!l.isEmpty()) b = ultimoEspacio(l);
        const QString h = l.left(b).trimmed();
        const int bh = ultimoEspacio(h);
        QString n;
        if (bh > 0) {
            n = h.mid(bh).trimmed();
        } else {
            // When h has no space, the name is taken from fixed 1-based columns. The code tries
            // chars 71–85, 71–81 and 71–80, using the first one that is empty or ends in a blank.
            // Failing those it uses chars 50–74, and in every case keeps only the first word.
            const QString p15 = mid(l, 71, 15), p11 = mid(l, 71, 11), p10 = mid(l, 71, 10);
            if (p15.isEmpty() || p15.endsWith(QLatin1Char(' '))) n = p15.trimmed();
            else if (p11.endsWith(QLatin1Char(' '))) n = p11.trimmed();
            else if (p10.endsWith(QLatin1Char(' '))) n = p10.trimmed();
            else n = mid(l, 50, 25).trimmed();
            if (!n.isEmpty() && n.contains(QLatin1Char(' '))) n = n.section(QLatin1Char(' '), 0, 0).trimmed();
        }
        if (n.isEmpty()) continue;
        ColumnaFmt c;
        c.nombre = n;
        c.tipoHost = mid(l, 9, 14).trimmed();
        bool ok = false;
        // The host type comes from chars 9–22 and the length from chars 31–34. A length that is
        // not an integer aborts the whole parse with error 13.
        c.longitud = mid(l, 31, 4).trimmed().toInt(&ok);
        if (!ok)
            throw BvError(13, kOrigen, QStringLiteral("No coinciden los tipos: longitud '%1' de la columna %2")
                                           .arg(mid(l, 31, 4).trimmed(), n));
        out << c;
    }
    return out;
}

QStringList columnasFmt(const QString &fichero)
{
    const QString ruta = ficheroTrabajo(fichero);
    // A missing format file gives an empty list rather than an error.
    if (!QFileInfo::exists(ruta)) return {};
    QStringList out;
    for (const ColumnaFmt &c : leerColumnasFmt(leerLineas(ruta))) out << c.nombre;
    return out;
}

QString sentenciaCrearTabla(const QString &tabla, const QStringList &lineas)
{
    QString s = QStringLiteral("CREATE TABLE ") + tabla + QStringLiteral(" (");
    for (const ColumnaFmt &c : leerColumnasFmt(lineas))
        s += QLatin1Char('[') + c.nombre + QStringLiteral("] ") + TipoSqlDeBcp(c.tipoHost, qint16(c.longitud))
            + QLatin1Char(',');
    // The last character is the comma after the final column, and it becomes the closing
    // parenthesis.
    s[s.size() - 1] = QLatin1Char(')');
    return s;
}

bool crearTablaDesdeFmt(const QString &tabla, const QString &fichero, const QString &cadena)
{
    // Any existing table of that name is dropped first, even when the format file then turns out
    // to be missing and false is returned.
    EliminarTabla(tabla, cadena);
    const QString ruta = ficheroTrabajo(fichero);
    if (!QFileInfo::exists(ruta)) return false;
    // The adjustment runs before the file is read, so the statement is built from the adjusted
    // file.
    if (!appState().VersionSql.trimmed().isEmpty())
        AjustarFicheroFmt(carpetaTrabajo(), QFileInfo(ruta).fileName(), appState().VersionSql);
    EjecutarSql(sentenciaCrearTabla(tabla, leerLineas(ruta)), cadena);
    return true;
}

} // namespace bv::backup

// Catches BvError only, shows its description with the application name as the title, and returns
// false.
bool CrearTablaDesdeFmt(const QString &tabla, const QString &fichero, const QString &cadena)
{
    try {
        return bv::backup::crearTablaDesdeFmt(tabla, fichero, cadena);
    } catch (const BvError &e) {
        bv::StandardRequest req;
        req.text = e.descripcion();
        req.title = QCoreApplication::applicationName();
        bv::dialogs().standardBox(req);
        return false;
    }
}

// National character lengths are halved because there are two bytes per character. SQLNCHAR 100
// gives NVARCHAR(50), while 10000 gives 5000, which is above 4000, so it becomes NTEXT. A length
// of zero or less also gives NTEXT. Single-byte and binary types allow up to 8000.
QString TipoSqlDeBcp(const QString &tipo, qint16 longitud)
{
    // every host type bcp writes with -N has a column type that holds its values whole
    if (tipo == QLatin1String("SQLINT")) return QStringLiteral("INT");
    if (tipo == QLatin1String("SQLBIGINT")) return QStringLiteral("BIGINT");
    if (tipo == QLatin1String("SQLSMALLINT")) return QStringLiteral("SMALLINT");
    if (tipo == QLatin1String("SQLTINYINT")) return QStringLiteral("TINYINT");
    if (tipo == QLatin1String("SQLFLT8")) return QStringLiteral("FLOAT");
    if (tipo == QLatin1String("SQLFLT4")) return QStringLiteral("REAL");
    if (tipo == QLatin1String("SQLMONEY")) return QStringLiteral("MONEY");
    if (tipo == QLatin1String("SQLMONEY4")) return QStringLiteral("SMALLMONEY");
    if (tipo == QLatin1String("SQLDECIMAL") || tipo == QLatin1String("SQLNUMERIC")) return QStringLiteral("DECIMAL(38,10)");
    if (tipo == QLatin1String("SQLDATETIME")) return QStringLiteral("DATETIME");
    if (tipo == QLatin1String("SQLDATETIM4")) return QStringLiteral("SMALLDATETIME");
    if (tipo == QLatin1String("SQLBIT")) return QStringLiteral("BIT");
    if (tipo == QLatin1String("SQLUNIQUEID")) return QStringLiteral("UNIQUEIDENTIFIER");
    if (tipo == QLatin1String("SQLNCHAR") || tipo == QLatin1String("SQLNVARCHAR")) {
        if (longitud <= 0 || longitud / 2 > 4000) return QStringLiteral("NTEXT");
        return QStringLiteral("NVARCHAR(%1)").arg(longitud / 2);
    }
    if (tipo == QLatin1String("SQLNTEXT")) return QStringLiteral("NTEXT");
    if (tipo == QLatin1String("SQLCHAR") || tipo == QLatin1String("SQLVARCHAR") || tipo == QLatin1String("SQLCHARACTER")) {
        if (longitud <= 0 || longitud > 8000) return QStringLiteral("TEXT");
        return QStringLiteral("VARCHAR(%1)").arg(longitud);
    }
    if (tipo == QLatin1String("SQLTEXT")) return QStringLiteral("TEXT");
    if (tipo == QLatin1String("SQLBINARY") || tipo == QLatin1String("SQLVARBINARY")) {
        if (longitud <= 0 || longitud > 8000) return QStringLiteral("IMAGE");
        return QStringLiteral("VARBINARY(%1)").arg(longitud);
    }
    if (tipo == QLatin1String("SQLIMAGE")) return QStringLiteral("IMAGE");
    // a host type of a later server: a column that takes any value but the long ones
    return QStringLiteral("SQL_VARIANT");
}

// Builds a statement that loads <work>\prefijo.dat through <work>\prefijo.fmt in wide native
// format. The folder and prefix are escaped with sqlText, but the table name is inserted as given.
QString SentenciaBulkInsert(const QString &tabla, const QString &prefijo)
{
    const QString w = carpetaTrabajo();
    return QStringLiteral("BULK INSERT ") + tabla + QStringLiteral(" FROM '") + bv::sqlText(w) + QLatin1Char('\\')
        + bv::sqlText(prefijo) + QStringLiteral(".dat'") + QStringLiteral("WITH (CODEPAGE = 'RAW',DATAFILETYPE = 'widenative',")
        + QStringLiteral("FORMATFILE = '") + bv::sqlText(w) + QLatin1Char('\\') + bv::sqlText(prefijo) + QStringLiteral(".fmt')");
}

QStringList ColumnasTabla(const QString &tabla, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs,
                  QStringLiteral("SELECT column_name FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = '") + bv::sqlText(tabla)
                      + QStringLiteral("'"),
                  adOpenForwardOnly, cadena);
    QStringList nombres;
    for (; !rs.EOF_(); rs.MoveNext()) nombres << SinNulo(rs.value(0));
    CerrarConsulta(rs);
    return nombres;
}

// Returns the columns of tabla1 that tabla2 also has, joined with commas for use in a column list.
// It throws error 5 when they share none.
QString ColumnasComunes(const QString &tabla1, const QString &tabla2, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs,
                  QStringLiteral("SELECT column_name FROM INFORMATION_SCHEMA.COLUMNS ") + QStringLiteral("WHERE TABLE_NAME = '")
                      + bv::sqlText(tabla1) + QStringLiteral("' And column_name IN (")
                      + QStringLiteral("SELECT column_name FROM INFORMATION_SCHEMA.COLUMNS ") + QStringLiteral("WHERE TABLE_NAME = '")
                      + bv::sqlText(tabla2) + QStringLiteral("')"),
                  adOpenForwardOnly, cadena);
    QStringList nombres;
    while (!rs.EOF_()) {
        nombres << SinNulo(rs.value(0));
        rs.MoveNext();
    }
    CerrarConsulta(rs);
    if (nombres.isEmpty())
        throw BvError(5, kOrigen, QStringLiteral("Las tablas %1 y %2 no tienen ninguna columna en común.").arg(tabla1, tabla2));
    return nombres.join(QLatin1Char(','));
}

// Returns true when the table was dropped or did not exist, and false on any other BvError. It
// never lets a BvError through.
bool EliminarTabla(const QString &tabla, const QString &cadena)
{
    try {
        EjecutarSql(QStringLiteral("DROP TABLE ") + tabla, cadena);
        return true;
    } catch (const BvError &e) {
        return e.numero() == bv::db::ErrObjetoInexistente;
    }
}

// Tries every suffix from the shortest up and keeps the longest one that passes the numeric test.
// It returns "0" when none passes, and throws error 6 for empty text or text longer than 255. For
// "Ref 12.5" the result is " 12.5": the leading blank passes because the test trims, while "f
// 12.5" fails.
QString NumeroFinal(const QString &texto)
{
    if (texto.isEmpty() || texto.size() > 255) throw BvError(6, kOrigen, QStringLiteral("Desbordamiento"));
    // the runtime's numeric test: blanks around, an optional sign, digits and one decimal point
    auto numerico = [](QString s) {
        s = s.trimmed();
        if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) s = s.mid(1).trimmed();
        bool digito = false, punto = false;
        for (const QChar c : s) {
            if (c.isDigit() && c.unicode() < 128) digito = true;
            else if (c == QLatin1Char('.') && !punto) punto = true;
            else return false;
        }
        return digito;
    };
    QString mejor = QStringLiteral("0");
    for (qsizetype n = 1; n <= texto.size(); ++n) {
        const QString fin = texto.right(n);
        if (numerico(fin)) mejor = fin;
    }
    return mejor;
}

// ---------------------------------------------------------------- loading a pair

namespace bv::backup {

namespace {

// The T-SQL literal of a value of the data file for a column of host type `tipo`.
QString literal(sqlite3_stmt *st, int c, const QString &tipo)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, c);
        return QString::number(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, c);
        if (tipo == QLatin1String("SQLMONEY") || tipo == QLatin1String("SQLMONEY4"))
            return QString::number(v, 'f', 4);  // what a money column holds, exactly
        // 17 significant digits are enough for the text to read back as the same double.
        return QString::number(v, 'g', 17);
    }
    case SQLITE_BLOB: {
        const QByteArray b(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        return QStringLiteral("0x") + QString::fromLatin1(b.toHex());
    }
    default: {
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                            sqlite3_column_bytes(st, c));
        if (tipo == QLatin1String("SQLDATETIME") || tipo == QLatin1String("SQLDATETIM4")) {
            QDateTime d;
            // ISO with the T: read the same under every DATEFORMAT
            if (bv::db::parseSqlDate(s, d)) return bv::sqlQuote(d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        }
        return literalTexto(s);
    }
    }
}

} // namespace

// Values are matched to the format's columns by position, so the .dat table must have exactly as
// many columns. Rows are grouped lote per statement: with lote 2, five rows give three statements
// of 2, 2 and 1 rows. An empty table gives no statements.
QStringList sentenciasInsercion(const QString &tabla, const QString &ficheroFmt, const QString &ficheroDat, int lote)
{
    const QList<ColumnaFmt> columnas = leerColumnasFmt(leerLineas(ficheroFmt));
    if (!QFileInfo::exists(ficheroDat))
        throw BvError(bv::db::ErrSentencia, kOrigen,
                      QStringLiteral("No se puede abrir el archivo '%1' para la carga masiva.").arg(ficheroDat));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(ficheroDat).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        throw BvError(bv::db::ErrSentencia, kOrigen, QStringLiteral("El archivo '%1' no es un fichero de datos válido.").arg(ficheroDat));
    }
    QStringList nombres;
    for (const ColumnaFmt &c : columnas) nombres << QLatin1Char('[') + c.nombre + QLatin1Char(']');
    const QString cabecera = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + nombres.join(QLatin1Char(','))
        + QStringLiteral(") VALUES ");
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM datos", -1, &st, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw BvError(bv::db::ErrSentencia, kOrigen, QStringLiteral("El archivo '%1' no es un fichero de datos válido: %2").arg(ficheroDat, msg));
    }
    if (sqlite3_column_count(st) != columnas.size()) {
        sqlite3_finalize(st);
        sqlite3_close(db);
        throw BvError(bv::db::ErrSentencia, kOrigen,
                      QStringLiteral("El archivo '%1' no tiene las columnas de su archivo de formato.").arg(ficheroDat));
    }
    QStringList filas;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList valores;
        for (int c = 0; c < columnas.size(); ++c) valores << literal(st, c, columnas[c].tipoHost);
        filas << QLatin1Char('(') + valores.join(QLatin1Char(',')) + QLatin1Char(')');
        if (filas.size() >= lote) {
            out << cabecera + filas.join(QLatin1Char(','));
            filas.clear();
        }
    }
    // The message is read before finalize and close, because the handle is no longer valid after
    // them.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Stepping ends on the first non-row result; anything other than SQLITE_DONE means the read
    // failed partway.
    if (rc != SQLITE_DONE)
        throw BvError(bv::db::ErrSentencia, kOrigen, QStringLiteral("No se puede leer el archivo '%1': %2").arg(ficheroDat, msg));
    if (!filas.isEmpty()) out << cabecera + filas.join(QLatin1Char(','));
    return out;
}

void cargarPar(const QString &tabla, const QString &prefijo, const QString &cadena)
{
    if (bv::db::configuredEngine() == bv::db::EngineKind::Embedded) {
        EjecutarSql(SentenciaBulkInsert(tabla, prefijo), cadena);
        return;
    }
    const QStringList sentencias = sentenciasInsercion(tabla, ficheroTrabajo(prefijo + QStringLiteral(".fmt")),
                                                       ficheroTrabajo(prefijo + QStringLiteral(".dat")));
    // Inside a caller's transaction the statements join it. Otherwise they run in their own
    // transaction, which is committed only after the last statement.
    if (bv::db::inTransaction(cadena)) {
        for (const QString &s : sentencias) EjecutarSql(s, cadena);
        return;
    }
    bv::db::Transaction t(cadena);
    for (const QString &s : sentencias) EjecutarSql(s, cadena);
    t.commit();
}

QString nombreTemporal(const QString &base)
{
    const quint64 r = QRandomGenerator::system()->generate64();
    // Appends 64 random bits as 16 zero-padded hex digits; for base "T" and r = 255 the name is
    // "T_00000000000000ff".
    return base + QLatin1Char('_') + QString::number(r, 16).rightJustified(16, QLatin1Char('0'));
}

TablaTemporal::TablaTemporal(const QString &base, QString cadena)
    : m_nombre(nombreTemporal(base)), m_cadena(std::move(cadena))
{
}

TablaTemporal::~TablaTemporal()
{
    // EliminarTabla catches BvError itself, so a failed drop does not throw out of the destructor.
    EliminarTabla(m_nombre, m_cadena);
}

} // namespace bv::backup
