/*
 * Restores copied pairs (a .fmt and a .dat) from a work folder into live tables: fusionar loads
 * each pair into its own temporary table and runs a merge body of deletes and inserts chosen by
 * table name. Company walks run the whole walk twice: first under SoloComprobar, where fusionar
 * only checks columns and records connection strings, then, after waiting for those databases to
 * be free, under one Unidad so that every merge joins a per-connection transaction and all commit
 * or all roll back. Program-wide walks also check first, but each pair commits on its own; the
 * agenda and income-tax walks merge with no first pass. File-scope globals (check flag, checked
 * company, collected connections, waiting callback, investments answer, post-load hook,
 * company-database flag) carry state between the walks and the merges, and the RAII guards put
 * back what they replaced.
 */
#include "recuperar.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "cargabcp.h"
#include "frmconfirmacion.h"
#include "mensajes.h"
#include "modbcp.h"
#include "paths.h"
#include "recuperacionmotor.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace bv::backup;

namespace {

const QString kOrigen = QStringLiteral("Recuperar");
const QString kCrLf = QStringLiteral("\r\n");

// Set by each company walk. When false, fusionEjercicio returns at once, so year tables are
// neither checked nor merged.
bool g_existeBaseEmpresa = false;
// Answer of the investments dialog: true filters depreciation rows with "=" the year, false with
// "<=".
bool g_soloAno = false;
// Called with the temporary table's name after each pair loads and before the merge body runs; set
// through setTrasCargarPar.
std::function<void(const QString &)> g_trasCargar;
// A walk's first pass: every merge only checks that its pair fits its live table, and notes the
// connections it would write through.
bool g_comprobando = false;
// Connection strings met during a first pass, each once. recorrerEmpresa saves and restores this
// list around its own pass, so an enclosing check keeps what it had collected.
QStringList g_cadenasComprobadas;
// What the walk under way shows while it waits for a database other programs hold.
std::function<void(const QString &)> g_esperando;
qint32 g_empresaComprobada = 0;  // the company the first pass checks (0: none)

// Sets check mode for its lifetime and restores the earlier flag and company on destruction, so
// nested checks unwind correctly. A company of 0 leaves the enclosing company in place.
class SoloComprobar
{
public:
    explicit SoloComprobar(qint32 empresa = 0) : m_antes(g_comprobando), m_empresaAntes(g_empresaComprobada)
    {
        g_comprobando = true;
        if (empresa) g_empresaComprobada = empresa;
    }
    ~SoloComprobar()
    {
        g_comprobando = m_antes;
        g_empresaComprobada = m_empresaAntes;
    }
    SoloComprobar(const SoloComprobar &) = delete;
    SoloComprobar &operator=(const SoloComprobar &) = delete;

private:
    bool m_antes;
    qint32 m_empresaAntes;
};

QString q(const char *s) { return QString::fromLatin1(s); }
QString num(qint64 n) { return QString::number(n); }

// A company's restore as one unit: every connection its merges write through joins one
// transaction at its first merge (load tables included), and they all commit at the end or all
// roll back. Load tables a killed merge left in a database are dropped as it joins: the
// merges' own load tables exist only inside their transactions, so no other merge sees them.
class Unidad
{
public:
    // Registers itself as the unit that fusionar and crearTablaImpresos find through actual(). The
    // destructor clears that pointer and rolls back anything confirmar did not commit, so leaving
    // by an exception undoes the company's writes.
    explicit Unidad(qint32 codigo) : m_codigo(codigo) { s_actual = this; }
    ~Unidad()
    {
        s_actual = nullptr;
        deshacer();
    }
    Unidad(const Unidad &) = delete;
    Unidad &operator=(const Unidad &) = delete;

    static Unidad *actual() { return s_actual; }
    qint32 codigo() const { return m_codigo; }

    // Opens the unit's transaction on `cadena` when it has none yet; `alcanzar`: tables of other
    // databases its statements reach (the embedded engine joins databases only outside a
    // transaction).
    void unir(const QString &cadena, const QStringList &alcanzar)
    {
        // A connection joins once, matched by its exact string; later merges on it reuse the open
        // transaction.
        for (const auto &t : m_transacciones)
            if (t.first == cadena) return;
        // Each SELECT returns no rows; it only makes the connection reach the other database's
        // table before the transaction opens.
        for (const QString &t : alcanzar) HayRegistros(QStringLiteral("SELECT 1 FROM ") + t + QStringLiteral(" WHERE 1 = 0"), cadena);
        // Leftover load tables are dropped before the transaction starts.
        barrerTablasCarga(cadena);
        // The transaction opens last, after the reaching statements and the sweep.
        m_transacciones.emplace_back(cadena, std::make_unique<bv::db::Transaction>(cadena));
    }

    // Commits every transaction, the last joined first (a connection that read another's
    // database lets it go before that one commits). When a commit fails after others went
    // through, the error says which databases kept the copy's rows and which did not.
    void confirmar()
    {
        QStringList hechas;
        while (!m_transacciones.empty()) {
            // The catalog is read before committing so it can be named whichever way the commit
            // goes.
            const QString base = bv::ConnectionString::parse(m_transacciones.back().first).catalog;
            try {
                m_transacciones.back().second->commit();
            } catch (const BvError &e) {
                // When the first commit fails nothing has been kept, so the original error goes
                // on; deshacer or the destructor rolls back the rest.
                if (hechas.isEmpty()) throw;
                QStringList pendientes;
                // The failed connection is still at the back, so it is listed among the pending
                // ones. For example, with A, B and C joined and B failing after C committed: kept
                // C, pending A and B.
                for (const auto &t : m_transacciones) pendientes << bv::ConnectionString::parse(t.first).catalog;
                m_aMedias = true;
                throw BvError(e.numero(), e.origen(),
                              QStringLiteral("La recuperación de la empresa %1 ha quedado a medias: se han guardado los datos "
                                             "de la copia en %2, pero no en %3. Repita la recuperación de la empresa.\r\n[%4]")
                                  .arg(num(m_codigo), hechas.join(QStringLiteral(", ")), pendientes.join(QStringLiteral(", ")),
                                       e.descripcion()),
                              e.ayuda());
            }
            hechas << base;
            m_transacciones.pop_back();
        }
    }
    // Whether confirmar() stopped after some databases had kept the copy's rows.
    bool aMedias() const { return m_aMedias; }

    void deshacer()
    {
        // Rolls back last-joined first. Errors are swallowed, so every entry is popped even when
        // one rollback fails.
        while (!m_transacciones.empty()) {
            try {
                m_transacciones.back().second->rollback();
            } catch (...) {
                // the engine rolls back what a connection left open when it closes
            }
            m_transacciones.pop_back();
        }
    }

private:
    static void barrerTablasCarga(const QString &cadena)
    {
        Recordset rs;
        // The names are gathered and the recordset closed before any table is dropped, so no drop
        // runs while the read is open.
        AbrirConsulta(rs, QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'U'"), adOpenForwardOnly, cadena);
        QStringList dejadas;
        for (; !rs.EOF_(); rs.MoveNext())
            if (bv::db::isLoadTable(SinNulo(rs.value(0)))) dejadas << SinNulo(rs.value(0));
        CerrarConsulta(rs);
        for (const QString &t : std::as_const(dejadas)) EliminarTabla(t, cadena);
    }

    static inline Unidad *s_actual = nullptr;
    qint32 m_codigo;
    bool m_aMedias = false;
    // Kept in join order; back() is the latest, which is the one confirmar commits first.
    std::vector<std::pair<QString, std::unique_ptr<bv::db::Transaction>>> m_transacciones;
};

// The engine's text for a failure, in Spanish where the library's own words are known; the
// library's words follow in brackets.
QString textoMotor(const BvError &e)
{
    QString d = e.descripcion();
    // the statement the engine appends is not for the user
    if (const qsizetype at = d.indexOf(QLatin1String(" [")); at > 0 && d.endsWith(QLatin1Char(']'))) d = d.left(at);
    if (d.contains(QLatin1String("database is locked")) || d.contains(QLatin1String("database table is locked")))
        return QStringLiteral("La base de datos está en uso por otro programa. [%1]").arg(d);
    if (d.contains(QLatin1String("UNIQUE constraint failed")))
        return QStringLiteral("La copia trae filas repetidas para una misma clave. [%1]").arg(d);
    if (d.contains(QLatin1String("NOT NULL constraint failed")))
        return QStringLiteral("La copia trae una fila sin un dato obligatorio. [%1]").arg(d);
    if (d.contains(QLatin1String("database or disk is full")))
        return QStringLiteral("El disco está lleno. [%1]").arg(d);
    // Unrecognised engine text is still shown, just bracketed, with no Spanish lead.
    return QLatin1Char('[') + d + QLatin1Char(']');
}


void eventos() { QCoreApplication::processEvents(); }

// Waits, a bounded time, for other programs to let the database of `cadena` go, saying so.
void esperarLibre(const QString &cadena)
{
    const QString base = bv::ConnectionString::parse(cadena).catalog;
    // The callback runs while waitUntilFree waits: it passes the database's catalog to the walk's
    // waiting text and keeps window events flowing.
    bv::db::waitUntilFree(cadena, [&] {
        if (g_esperando) g_esperando(base);
        eventos();
    });
}

// The walk's way of saying it waits, for the merges it runs.
class Espera
{
public:
    explicit Espera(const AvanceRecuperacion &a) : m_antes(g_esperando)
    {
        // A walk without its own waiting callback keeps the enclosing one; the destructor restores
        // whatever was there before.
        if (a.esperando) g_esperando = a.esperando;
    }
    ~Espera() { g_esperando = m_antes; }
    Espera(const Espera &) = delete;
    Espera &operator=(const Espera &) = delete;

private:
    std::function<void(const QString &)> m_antes;
};

// The number a file-name part begins with: leading blanks, an optional sign, then digits.
qint64 valorEntero(const QString &s)
{
    // Mirrors a leading-number parse: " -12abc" gives -12, "007" gives 7, and "x5" gives 0 because
    // no digit follows the blanks and sign.
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) negativo = s[i++] == QLatin1Char('-');
    qint64 v = 0;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128 && v < (qint64(1) << 40)) v = v * 10 + s[i++].digitValue();
    return negativo ? -v : v;
}

bool esTablaSoloEmpresa(const QString &tabla)
{
    const QString t = tabla.toUpper();
    static const QStringList fijas = {q("NOTCTAANU"), q("NOTMEMO"), q("ACCIONES"), q("CTAANU1"), q("CTAANUPN"), q("JUNTA")};
    // Upper-cased name: anything starting MOD200 or MEMO, or one of the six fixed names. The forms
    // merges filter these by company only, or replace them whole, without an apli condition.
    return t.startsWith(q("MOD200")) || t.startsWith(q("MEMO")) || fijas.contains(t);
}

// The insert of `tabla` from `origen`: "INSERT INTO t (cols) SELECT cols FROM x" + tail.
QString insercion(const QString &tabla, const QString &cols, const QString &origen, const QString &cola = {})
{
    // The same column list on both sides keeps the order matched. `cola` is appended as is and
    // must start with a blank: insercion("dircon", "a, b", "tmp", " WHERE x = 1") gives "INSERT
    // INTO dircon (a, b) SELECT a, b FROM tmp WHERE x = 1".
    return q("INSERT INTO ") + tabla + q(" (") + cols + q(") ") + q("SELECT ") + cols + q(" FROM ") + origen + cola;
}

// One pair merged into one live table.
struct Carga
{
    QString tabla;          // live table (also the name in messages)
    QString par;            // pair name: <par>.fmt and <par>.dat in the work folder
    QString cadena;         // connection of the temporary and the live table
    QString baseTemporal;   // tmpCopias or tempCopias
    bool pararSiFalta = false;  // a missing format file ends the merge silently
    QStringList alcanzar;   // tables of other databases the statements reach
};

// Refuses a pair that carries a column its live table lacks: the merge moves only the columns
// both have, so that column's data would be lost. A live column the copy lacks is no reason:
// the copy's rows take its default. Nothing is checked while the format file or the live table
// is missing (the merge reports or creates them).
void comprobarColumnas(const Carga &c)
{
    const QStringList copia = columnasFmt(c.par + q(".fmt"));
    if (copia.isEmpty()) return;
    const QStringList viva = ColumnasTabla(c.tabla, c.cadena);
    if (viva.isEmpty()) return;
    QStringList perdidas;
    for (const QString &col : copia)
        if (!viva.contains(col, Qt::CaseInsensitive)) perdidas << col;
    if (perdidas.isEmpty()) return;
    const bool una = perdidas.size() == 1;
    const QString base = bv::ConnectionString::parse(c.cadena).catalog;
    QString texto = QStringLiteral("la tabla %1 de la copia (fichero %2.dat) tiene %3 %4, que no %5 en la tabla %1 de la base "
                                   "de datos %6: sus datos se perderían.")
                        .arg(c.tabla, c.par, una ? q("la columna") : q("las columnas"), perdidas.join(q(", ")),
                             una ? q("existe") : q("existen"), base);
    // The running unit names the company; outside one, the company of the first pass is used. With
    // neither (0), the message speaks of the data in general.
    const qint32 empresa = Unidad::actual() ? Unidad::actual()->codigo() : g_empresaComprobada;
    // The message for company 12 ends "No se ha cambiado ningún dato de la empresa 12.", which
    // recorrerEmpresa looks for so it can pass the error on unwrapped.
    if (empresa != 0)
        texto = QStringLiteral("No se puede recuperar la empresa %1 porque ").arg(num(empresa)) + texto
            + QStringLiteral(" No se ha cambiado ningún dato de la empresa %1.").arg(num(empresa));
    else
        texto = QStringLiteral("No se pueden recuperar los datos porque ") + texto + QStringLiteral(" No se ha cambiado nada.");
    throw BvError(ErrColumnasCopia, kOrigen, texto);
}

// Loads the pair into a temporary table of its own and runs `cuerpo` (temporary table name,
// common columns) in one transaction. Every failure comes back naming the live table.
// The load table is made and dropped inside the merge's transaction (the unit's, in a company
// restore): a merge killed at any point leaves no load table behind.
void fusionar(const Carga &c, const std::function<void(const QString &, const QString &)> &cuerpo)
{
    // The column check runs in both passes, so a copy that does not fit is refused before anything
    // loads.
    comprobarColumnas(c);
    // In check mode the merge stops here: it records its connection once and loads nothing.
    if (g_comprobando) {
        if (!g_cadenasComprobadas.contains(c.cadena)) g_cadenasComprobadas << c.cadena;
        return;
    }
    Unidad *unidad = Unidad::actual();
    try {
        std::optional<bv::db::Transaction> tx;
        // Inside a unit the database was already waited for by the walk, and the unit's
        // transaction takes this merge's writes.
        if (unidad) {
            unidad->unir(c.cadena, c.alcanzar);
        } else {
            // A merge outside a unit waits for its database and then opens its own transaction,
            // committed below only if it was opened here.
            esperarLibre(c.cadena);
            // the embedded engine joins other databases to a connection only outside a transaction
            for (const QString &t : c.alcanzar) HayRegistros(q("SELECT 1 FROM ") + t + q(" WHERE 1 = 0"), c.cadena);
            tx.emplace(c.cadena);
        }
        {
            // The inner block ends before the commit, so the temporary table's scope closes while
            // the transaction is still open.
            TablaTemporal temp(c.baseTemporal, c.cadena);
            if (!crearTablaDesdeFmt(temp.nombre(), c.par + q(".fmt"), c.cadena)) {
                // A pair whose table allows it ends quietly when its format file is missing: no
                // error and no merge body. Otherwise error 53 names the .fmt.
                if (c.pararSiFalta) return;
                throw BvError(53, kOrigen, QStringLiteral("No se encuentra el fichero %1.fmt").arg(c.par));
            }
            cargarPar(temp.nombre(), c.par, c.cadena);
            // Only the columns both tables share are inserted; a live column the copy lacks takes
            // its default.
            const QString cols = ColumnasComunes(temp.nombre(), c.tabla, c.cadena);
            if (g_trasCargar) g_trasCargar(temp.nombre());
            cuerpo(temp.nombre(), cols);
        }
        if (tx) tx->commit();
    } catch (const BvError &e) {
        const QString motor = textoMotor(e);
        if (unidad)
            throw BvError(e.numero(), e.origen(),
                          QStringLiteral("No se ha podido recuperar la tabla %1 (fichero %2.dat) de la empresa %3. No se ha "
                                         "cambiado ningún dato de la empresa %3: queda como estaba antes de la recuperación.\r\n%4")
                              .arg(c.tabla, c.par, num(unidad->codigo()), motor),
                          e.ayuda());
        throw BvError(e.numero(), e.origen(),
                      QStringLiteral("No se ha podido recuperar la tabla %1 (fichero %2.dat); la tabla queda como estaba.\r\n%3")
                          .arg(c.tabla, c.par, motor),
                      e.ayuda());
    }
}

void sql(const QString &sentencia, const QString &cadena) { EjecutarSql(sentencia, cadena); }

// An index on the key of a temporary table that a correlated EXISTS looks rows up in: without
// it the embedded engine compares every live row with every copied row.
void indexar(const QString &t, const QString &columnas, const QString &cadena)
{
    // The index is named IX_ plus the temporary table's name, so each load table gets its own.
    sql(q("CREATE INDEX IX_") + t + q(" ON ") + t + q(" (") + columnas + q(")"), cadena);
}

// The address-book merge of accounting and modules: the copy's rows replace the live rows of
// the same tax identifier and address number (with `mantener`, existing ones stay); an
// incoming principal address of a tax identifier that has one is stored as not principal.
void fusionDircon(const QString &t, const QString &cols, const QString &cadena, bool mantener)
{
    // With `mantener` the copy's rows whose key is already live are dropped first, so the live
    // rows survive.
    if (mantener)
        sql(q("DELETE FROM ") + t + q(" WHERE EXISTS (SELECT 1 FROM dircon d WHERE d.dir_nif = ") + t
                + q(".dir_nif And d.dir_ndir = ") + t + q(".dir_ndir)"),
            cadena);
    indexar(t, q("dir_nif, dir_ndir"), cadena);
    // Live rows whose nif and address number the copy holds are deleted so the copy's rows replace
    // them.
    sql(q("DELETE FROM dircon WHERE EXISTS (SELECT 1 FROM ") + t
            + q(" c WHERE c.dir_nif = dircon.dir_nif And c.dir_ndir = dircon.dir_ndir)"),
        cadena);
    // Runs after the delete, so only live principals the copy does not replace count. Live NIF X
    // with address 1 principal and a copy bringing address 2 principal stores address 2 as 'N'; a
    // copy bringing address 1 principal replaces it and stays 'S'.
    if (ExisteColumna(t, q("dir_prin"), cadena))
        sql(q("UPDATE ") + t + q(" SET dir_prin= 'N' WHERE dir_nif IN ") + q("(SELECT dir_nif FROM dircon WHERE dir_prin='S')"),
            cadena);
    sql(insercion(q("dircon"), cols, t), cadena);
}

// Company-level tables of EmpreConta shared by the accounting (tmpCopias) and modules
// (tempCopias) merges.
void fusionEmpreConta(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano, bool mantener,
                      const QString &letra, const QString &baseTemporal)
{
    const QString cadena = appState().Conexiones.EmpreConta;
    const QString code = num(codigo);
    // Empty without a year; otherwise "And ejer = <ano>", appended raw to the statements.
    const QString Y = ano.isEmpty() ? QString() : q("And ejer = ") + ano;
    const QString L = letra;
    // The pair is named "<prefijo>-<code>", e.g. "empre-12". A missing format file ends this merge
    // silently.
    Carga c{tabla, prefijo + q("-") + code, cadena, baseTemporal, true, {}};
    const QString T = tabla.toUpper();
    fusionar(c, [&](const QString &t, const QString &cols) {
        if (T == q("EMPCONTA")) {
            // Inserts only the copy rows of this letter whose company has no row for the letter
            // yet; existing companies stay untouched.
            sql(insercion(q("empconta"), cols, t,
                          q(" WHERE emp_cod NOT IN (SELECT emp_cod FROM empconta Where apli = '") + L + q("') And apli = '") + L + q("'")),
                cadena);
        } else if (T == q("EJERCONTA")) {
            // The "WHERE 1=1" lets the year condition be appended whether empty or not. With 2023
            // only copy rows of 2023 whose company has no 2023 year are added.
            sql(insercion(q("ejerconta"), cols, t, q(" WHERE emp NOT IN (SELECT emp FROM ejerconta WHERE 1=1 ") + Y + q(") ") + Y),
                cadena);
        } else if (T == q("COMUNEROS")) {
            // Adds only the co-owners this company and letter do not have yet.
            sql(q("INSERT INTO comuneros(") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" WHERE com_emp = ") + code
                    + q(" And apli = '") + L + q("' and com_cod NOT IN (SELECT com_cod FROM comuneros Where com_emp = ") + code
                    + q(" And apli = '") + L + q("')"),
                cadena);
        } else if (T == q("PARTCOMU")) {
            // owner and year compared as a pair, not as joined text
            indexar(t, q("cod, ejer"), cadena);
            // Live rows of the company and letter are replaced pair by pair on (cod, ejer); the
            // index serves the EXISTS lookup.
            sql(q("DELETE FROM PartComu WHERE emp = ") + code + q(" And apli = '") + L + q("' And EXISTS (SELECT 1 FROM ") + t
                    + q(" c WHERE c.emp = ") + code + q(" And c.apli = '") + L
                    + q("' And c.cod = PartComu.cod And c.ejer = PartComu.ejer)"),
                cadena);
            sql(insercion(q("PartComu"), cols, t, q(" WHERE emp = ") + code + q(" And apli = '") + L + q("'")), cadena);
        } else if (T == q("MASCARASCONTA") || T == q("MASCARASCONTA2010") || T == q("PRORRATA")) {
            // Masks and prorata are replaced whole for the company: every live row of the company
            // goes, then the copy's company rows go in.
            sql(q("DELETE FROM ") + tabla + q(" WHERE emp = ") + code, cadena);
            sql(insercion(tabla, cols, t, q(" WHERE emp = ") + code), cadena);
        } else if (T == q("DIRCON")) {
            fusionDircon(t, cols, cadena, mantener);
        } else if (T == q("RAMAS")) {
            // The company's branches of the year, or of all years when no year is given, are
            // replaced by the copy's.
            sql(q("DELETE FROM ramas WHERE ram_emp = ") + code + Y, cadena);
            sql(q("INSERT INTO ramas (") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" WHERE ram_emp = ") + code + Y, cadena);
        } else if (T == q("INDICE") || T == q("VARIACIONES")) {
            // Picks the live table's spelling for the statements.
            const QString nombre = T == q("INDICE") ? q("indice") : q("Variaciones");
            sql(q("DELETE FROM ") + nombre + q(" WHERE emp = ") + code + Y, cadena);
            sql(q("INSERT INTO ") + nombre + q(" (") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" WHERE emp = ") + code + Y,
                cadena);
        }
    });
}

// Per-year tables of a company database, shared by accounting and modules.
void fusionEjercicio(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano, const QString &letra)
{
    // When the company database is missing, year tables are skipped in both passes; the walk
    // reports it afterwards.
    if (!g_existeBaseEmpresa) return;
    const QString cadena = CadenaConexionEmpresa(codigo, letra);
    const QString T = tabla.toUpper();
    // The pair's temporary table lives in the company database. A missing format file raises error
    // 53 here.
    Carga c{tabla, prefijo + q("-") + num(codigo), cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        if (T == q("DIARIO")) {
            // The journal is replaced for the one year only.
            sql(q("DELETE FROM diario WHERE ejer = ") + ano, cadena);
            sql(insercion(q("diario"), cols, t, q(" WHERE ejer = ") + ano), cadena);
        } else if (T == q("VENCIM")) {
            // Due dates and the investment register are replaced for every year up to and
            // including `ano`.
            sql(q("DELETE FROM vencim WHERE ven_eje <= ") + ano, cadena);
            sql(insercion(q("vencim"), cols, t, q(" WHERE ven_eje <= ") + ano + q(" ")), cadena);
        } else if (T == q("REGINV")) {
            sql(q("DELETE FROM reginv WHERE reg_ano <= ") + ano, cadena);
            sql(insercion(q("reginv"), cols, t, q(" WHERE reg_ano <= ") + ano + q(" ")), cadena);
        } else if (T == q("AMORTIZA")) {
            const QString op = g_soloAno ? q("= ") : q("<= ");
            // account and day compared as a tuple, not as joined text
            indexar(t, q("amo_cta"), cadena);
            // Live rows are removed when a copy row in the year range has the same account and the
            // same calendar day. With soloAno and 2023, only 2023 copy rows replace live ones;
            // otherwise all years up to 2023 do.
            sql(q("DELETE FROM amortiza WHERE EXISTS (SELECT 1 FROM ") + t + q(" c WHERE year(c.amo_fec) ") + op + ano
                    + q(" And c.amo_cta = amortiza.amo_cta And year(c.amo_fec) = year(amortiza.amo_fec)"
                        " And month(c.amo_fec) = month(amortiza.amo_fec) And day(c.amo_fec) = day(amortiza.amo_fec))"),
                cadena);
            sql(insercion(q("amortiza"), cols, t, q(" WHERE year(amo_fec) ") + op + ano), cadena);
        } else if (T == q("MAYOR") || T == q("FPAGOS") || T == q("PREDEFIN")) {
            // Keyed tables: live rows whose key the copy holds are deleted, then every copy row is
            // inserted.
            const QString clave = T == q("MAYOR") ? q("may_cuenta") : T == q("FPAGOS") ? q("fpa_cod") : q("pre_cod");
            sql(q("DELETE FROM ") + tabla + q(" WHERE ") + clave + q(" IN (SELECT ") + clave + q(" FROM ") + t + q(" )"), cadena);
            sql(insercion(tabla, cols, t), cadena);
        } else if (T == q("PLAN")) {
            // The whole chart of accounts is replaced. The name is bracketed so it is read as a
            // table name.
            sql(q("DELETE FROM [plan]"), cadena);
            sql(q("INSERT INTO [plan] (") + cols + q(") SELECT ") + cols + q(" FROM ") + t, cadena);
        } else if (T == q("REGPER")) {
            // Periodic records are replaced by the year of their start date.
            sql(q("DELETE FROM regper WHERE year(ini) = ") + ano, cadena);
            sql(insercion(q("regper"), cols, t, q(" WHERE year(ini) = ") + ano), cadena);
        } else if (T == q("OPE")) {
            // Third-party operations are replaced by the nif values the copy holds.
            sql(q("DELETE FROM ope WHERE nif IN (SELECT nif FROM ") + t + q(" )"), cadena);
            sql(insercion(q("ope"), cols, t), cadena);
        }
    });
}

// A forms table missing from Modelos is made from the pair's format file.
void crearTablaImpresos(const QString &tabla, const QString &par, const QString &cadena)
{
    if (g_comprobando) return;  // a missing table is made from the copy: nothing is lost
    // The unit is joined before the existence check, so a table created here belongs to the
    // company's transaction.
    if (Unidad *u = Unidad::actual()) u->unir(cadena, {});
    // An existing forms table is kept as it is; only a missing one is made from the pair's format
    // file.
    if (ExisteTabla(tabla, cadena)) return;
    try {
        crearTablaDesdeFmt(tabla, par + q(".fmt"), cadena);
    } catch (const BvError &e) {
        throw BvError(e.numero(), e.origen(),
                      QStringLiteral("No se ha podido crear la tabla %1 (fichero %2.fmt).\r\n%3").arg(tabla, par, e.descripcion()),
                      e.ayuda());
    }
}

// ---------------------------------------------------------------- walks

QStringList listarCarpeta(const QString &carpeta)
{
    // Files only, sorted by name ignoring case, so both passes meet the files in the same order.
    return QDir(bv::paths::local(carpeta)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void avanzar(const AvanceRecuperacion &a, qsizetype i, qsizetype n)
{
    // Does nothing without a value callback or with no files. Example: maximum 100, file 3 of 8
    // gives lround(37.5) = 38.
    if (!a.valor || n <= 0) return;
    const int max = a.maximo ? a.maximo() : 100;
    a.valor(int(std::lround(double(max) * double(i) / double(n))));
}

void rotulo(const AvanceRecuperacion &a, const QString &nombre)
{
    if (a.etiqueta) a.etiqueta(q("Recuperando fichero: ") + nombre);
    eventos();
}

// A dispatch row: a file prefix, the live table, and the merge called with both.
struct FilaDespacho
{
    QString prefijo;
    QString tabla;
    std::function<void(const QString &prefijo, const QString &tabla)> fusion;
};

// The walk of one company's files (accounting, modules, invoicing). A first pass checks every
// pair the walk would merge, so that a copy that does not fit is refused before anything
// changes.
void recorrerEmpresa(const QString &carpeta, qint32 codigo, const QString &ano, const AvanceRecuperacion &avance,
                     const QList<FilaDespacho> &filas, const QString &letraImpresos, bool existeBase)
{
    // Set before either pass, since fusionEjercicio reads it in both.
    g_existeBaseEmpresa = existeBase;
    const QStringList ficheros = listarCarpeta(carpeta);
    const QString code = num(codigo);
    QStringList sinCodigo;
    // -1 means Modelos has not been asked about yet; the answer is shared by both passes of this
    // walk.
    int modelos = -1;  // tested once, at the first forms file
    // Taken before this walk's own check, to know whether an enclosing ComprobarRecuperacion is
    // running.
    const bool comprobando = g_comprobando;
    auto recorrer = [&](bool real) {
        for (qsizetype i = 0; i < ficheros.size(); ++i) {
            // Progress counts every file in the folder, not only the .dat ones.
            if (real) avanzar(avance, i + 1, ficheros.size());
            const QString &nombre = ficheros[i];
            if (nombre.right(3).toUpper() != q("DAT")) continue;
            if (real) rotulo(avance, nombre);
            // Drops ".dat": "diario-12.dat" becomes "diario-12".
            const QString base = nombre.left(nombre.size() - 4);
            // Files without a dash are only gathered, during the real pass, for the closing
            // message.
            if (!base.contains(QLatin1Char('-'))) {
                // a program-wide file (Notas.dat of a complete copy): no company of its own
                if (real) sinCodigo << nombre;
                continue;
            }
            // Parses the text after the first dash, so "diario-012" counts as company 12, and
            // files of other companies are skipped.
            if (valorEntero(base.section(QLatin1Char('-'), 1)) != codigo) continue;
            const QString u = nombre.toUpper();
            bool hecho = false;
            for (const FilaDespacho &f : filas) {
                // The dispatch match is exact, ignoring case. "diario-012.dat" passes the code
                // test but does not match "DIARIO-12.DAT", so it goes on to the forms step.
                if (u == (f.prefijo + q("-") + code + q(".dat")).toUpper()) {
                    f.fusion(f.prefijo, f.tabla);
                    hecho = true;
                    break;
                }
            }
            // Unmatched files are dropped when the walk has no forms letter, as in invoicing.
            if (hecho || letraImpresos.isEmpty()) continue;
            if (modelos < 0) modelos = ExisteBaseDatos(q("Modelos"), appState().Conexiones.Master) ? 1 : 0;
            if (!modelos) continue;
            // The forms table is the part before the first dash, and the whole base is the pair
            // name.
            RecuperarImpresosEmpresa(base, base.section(QLatin1Char('-'), 0, 0), letraImpresos, codigo, ano);
            // Only in the real pass is the Modelos temporary table dropped after each forms file.
            if (real) EliminarTabla(q("tempCopias"), appState().Conexiones.Modelos);
        }
    };
    // The enclosing list is saved and emptied, so `cadenas` holds exactly what this company's
    // merges write through.
    const QStringList cadenasAntes = g_cadenasComprobadas;
    g_cadenasComprobadas.clear();
    {
        // The first pass runs with this company's code, so a refusal names the company.
        SoloComprobar s(codigo);
        recorrer(false);
    }
    const QStringList cadenas = g_cadenasComprobadas;
    // The enclosing list gets this walk's connections appended, so an outer check sees them too.
    g_cadenasComprobadas = cadenasAntes + cadenas;
    // Inside an enclosing check the walk ends after its first pass and nothing is written.
    if (comprobando) return;
    if (avance.mostrarEtiqueta) avance.mostrarEtiqueta();
    eventos();
    if (avance.valor) avance.valor(0);
    // every database the company's restore writes is free of other programs before it starts
    Espera espera(avance);
    // Every database the company writes is waited for before the unit opens, and none while the
    // unit holds transactions.
    for (const QString &cadena : cadenas) esperarLibre(cadena);
    Unidad unidad(codigo);
    try {
        recorrer(true);
        // Reached only when every file merged; one commit per connection follows.
        unidad.confirmar();
    } catch (const BvError &e) {
        // Rolled back here, before the message is built; the destructor would find nothing left.
        unidad.deshacer();
        // Errors that already say the company is unchanged, or that it was left half done, pass on
        // as they are; any other is wrapped with the company's code.
        if (unidad.aMedias() || e.descripcion().contains(QStringLiteral("No se ha cambiado ningún dato"))) throw;
        throw BvError(e.numero(), e.origen(),
                      QStringLiteral("No se ha podido recuperar la empresa %1. No se ha cambiado ningún dato de la empresa %1: "
                                     "queda como estaba antes de la recuperación.\r\n%2")
                          .arg(code, textoMotor(e)),
                      e.ayuda());
    }
    // The year tables were skipped because the company database is missing, so the user is told
    // the year was not restored.
    if (!ano.isEmpty() && !existeBase)
        MostrarMensaje(q("Empresa ") + code + kCrLf + kCrLf + q("No se recuperaron los datos del ejercicio ") + ano + kCrLf
                           + q("La Bd no existe.") + kCrLf + kCrLf + q("Genere la estructura y repita el proceso"),
                       0, QString(), true, 0);
    if (!sinCodigo.isEmpty())
        MostrarMensaje(q("Empresa ") + code + kCrLf + kCrLf
                           + QStringLiteral("No se han recuperado estos ficheros, que no llevan código de empresa:") + kCrLf
                           + sinCodigo.join(kCrLf),
                       0, QString(), true, 0);
}

// The investments dialog is asked whenever the depreciation file is met, then the merge runs.
std::function<void(const QString &, const QString &)> preguntarInversiones(std::function<void(const QString &, const QString &)> fusion)
{
    return [fusion](const QString &p, const QString &t) {
        // The dialog is asked only in the real pass; "S" selects the single-year filter for
        // depreciation.
        if (!g_comprobando) g_soloAno = bv::copias::ElegirRecuperacionInversiones() == q("S");
        fusion(p, t);
    };
}

// A company's own database.
QString baseEmpresa(QChar letra, qint32 codigo) { return NombreBaseEmpresa(letra, num(codigo)); }

enum class Via { Empresa, NotasAvisos, Ejercicio, Inversiones };

struct Ruta
{
    const char *prefijo;
    const char *tabla;
    Via via;
};

// The company walks' dispatch: file prefix, live table and the merge that takes it.
const QList<Ruta> &rutas(QChar letra)
{
    // Accounting prefixes. The dispatch match is on the whole "<prefijo>-<code>.dat" name, so
    // "mascaras" and "mascaras2010" never take each other's files.
    static const QList<Ruta> contabilidad = {
        {"empre", "empconta", Via::Empresa},      {"ejerconta", "ejerconta", Via::Empresa},
        {"comu", "comuneros", Via::Empresa},      {"parcom", "PartComu", Via::Empresa},
        {"mascaras", "mascarasconta", Via::Empresa}, {"mascaras2010", "mascarasconta2010", Via::Empresa},
        {"prorrata", "prorrata", Via::Empresa},   {"dir", "dircon", Via::Empresa},
        {"not", "notas", Via::NotasAvisos},       {"avi", "avisos", Via::NotasAvisos},
        {"diario", "diario", Via::Ejercicio},     {"vencim", "vencim", Via::Ejercicio},
        {"reginv", "reginv", Via::Ejercicio},     {"amort", "amortiza", Via::Inversiones},
        {"mayor", "mayor", Via::Ejercicio},       {"plan", "plan", Via::Ejercicio},
        {"fpago", "fpagos", Via::Ejercicio},      {"predefin", "predefin", Via::Ejercicio},
    };
    static const QList<Ruta> modulos = {
        {"empre", "empconta", Via::Empresa},      {"comu", "comuneros", Via::Empresa},
        {"parcom", "PartComu", Via::Empresa},     {"dir", "dircon", Via::Empresa},
        {"activi", "ramas", Via::Empresa},        {"indice", "indice", Via::Empresa},
        {"varia", "Variaciones", Via::Empresa},   {"not", "notas", Via::NotasAvisos},
        {"avi", "avisos", Via::NotasAvisos},      {"diario", "diario", Via::Ejercicio},
        {"vencim", "vencim", Via::Ejercicio},     {"reginv", "reginv", Via::Ejercicio},
        {"amort", "amortiza", Via::Inversiones},  {"mayor", "mayor", Via::Ejercicio},
        {"fpago", "fpagos", Via::Ejercicio},      {"regper", "regper", Via::Ejercicio},
        {"ope", "ope", Via::Ejercicio},
    };
    // Invoicing has no year rows, so the year merge it passes as empty is never called; "dir" and
    // "dirbis" both go to dircon.
    static const QList<Ruta> facturacion = {
        {"empre", "empresas", Via::Empresa},   {"dir", "dircon", Via::Empresa},     {"dirbis", "dircon", Via::Empresa},
        {"repres", "repres", Via::Empresa},    {"series", "series", Via::Empresa},  {"config", "config", Via::Empresa},
        {"traconfig", "traconfig", Via::Empresa}, {"bancose", "bancose", Via::Empresa}, {"bancos", "bancos", Via::Empresa},
        {"not", "notas", Via::NotasAvisos},    {"avi", "avisos", Via::NotasAvisos},
    };
    static const QList<Ruta> ninguna;
    const QChar l = letra.toUpper();
    // Any letter other than C, O or F gets the empty list, so every file falls to the forms step
    // or is skipped.
    return l == QLatin1Char('C') ? contabilidad : l == QLatin1Char('O') ? modulos : l == QLatin1Char('F') ? facturacion : ninguna;
}

using Fusion = std::function<void(const QString &, const QString &)>;

QList<FilaDespacho> despacho(QChar letra, const Fusion &empresa, const Fusion &notas, const Fusion &ejercicio)
{
    QList<FilaDespacho> filas;
    for (const Ruta &r : rutas(letra)) {
        // Depreciation rows wrap the year merge with the investments question.
        Fusion f = r.via == Via::Empresa ? empresa : r.via == Via::NotasAvisos ? notas
            : r.via == Via::Ejercicio ? ejercicio : preguntarInversiones(ejercicio);
        filas << FilaDespacho{q(r.prefijo), q(r.tabla), f};
    }
    return filas;
}

} // namespace

// ---------------------------------------------------------------- public values

namespace bv::backup {

QStringList prefijosRecuperados(QChar letra)
{
    QStringList out;
    // The file prefixes of the letter's dispatch, in table order; empty for letters without one.
    for (const Ruta &r : rutas(letra)) out << q(r.prefijo);
    return out;
}

void ComprobarRecuperacion(const std::function<void()> &recorrido)
{
    // Company 0, so nested company walks set their own. Every fusionar call inside only checks;
    // nested company and program-wide walks return after their first pass.
    SoloComprobar s;
    recorrido();
}

void setTrasCargarPar(std::function<void(const QString &)> llamada) { g_trasCargar = std::move(llamada); }

bool existeBaseEmpresa() { return g_existeBaseEmpresa; }
void setExisteBaseEmpresa(bool existe) { g_existeBaseEmpresa = existe; }
bool respuestaSoloAno() { return g_soloAno; }
void setRespuestaSoloAno(bool soloAno) { g_soloAno = soloAno; }

} // namespace bv::backup

// ---------------------------------------------------------------- accounting

void RecuperarTablaEmpreConta(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano, bool mantener)
{
    fusionEmpreConta(prefijo, tabla, codigo, ano, mantener, q("C"), q("tmpCopias"));
}

void RecuperarNotasAvisos(const QString &prefijo, const QString &tabla, const QString &letra, qint32 codigo, const QString &ano)
{
    const QString cadena = appState().Conexiones.Principal;
    const QString code = num(codigo);
    const QString L = letra;
    const QString T = tabla.toUpper();
    // Code 0 names the pair by the prefix alone, for the program-wide payroll files; otherwise
    // "<prefijo>-<code>".
    Carga c{tabla, codigo == 0 ? prefijo : prefijo + q("-") + code, cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        if (T == q("DIRECCIO")) {
            // Adds only the addresses whose nif and number are not live; existing addresses stay.
            sql(insercion(q("direccio"), cols, t,
                          q(" WHERE NOT EXISTS (SELECT 1 FROM direccio d WHERE d.dir_nif = ") + t + q(".dir_nif And d.dir_ndir = ") + t
                              + q(".dir_ndir)")),
                cadena);
        } else if (T == q("NOTAS")) {
            // The scope is the letter, plus the company unless the letter is N, plus the year when
            // given. A copy note is skipped when its aux, with null read as '', is already among
            // the live notes of that scope.
            QString s = q(" WHERE apli = '") + L + q("' ");
            if (L.toUpper() != q("N")) s += q(" And emp = ") + code + q("  ");
            if (!ano.isEmpty()) s += q(" And ejer = ") + ano + q("  ");
            s += q(" And ISNULL(aux,'') NOT IN (SELECT ISNULL(aux,'') FROM notas WHERE apli = '") + L + q("' ");
            if (L.toUpper() != q("N")) s += q(" And emp = ") + code + q(" ");
            if (!ano.isEmpty()) s += q(" And ejer = ") + ano + q(" ");
            s += q(")");
            sql(insercion(q("notas"), cols, t, s), cadena);
        } else if (T == q("AVISOS")) {
            if (L.toUpper() != q("N")) {
                // When the company already has any live notice for the letter, nothing is
                // inserted; the transaction still commits.
                if (HayRegistros(q("SELECT Apli FROM avisos WHERE apli ='") + L + q("' And Ope = ") + code, cadena)) return;
                sql(q("INSERT INTO Avisos (") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" WHERE apli = '") + L
                        + q("' And ope = ") + code,
                    cadena);
            } else {
                // letter, regime, line and company compared as a tuple
                sql(q("INSERT INTO Avisos (") + cols + q(") SELECT ") + cols + q(" FROM ") + t
                        + q(" WHERE apli IS NOT NULL And ope IS NOT NULL And NOT EXISTS (SELECT 1 FROM Avisos a WHERE a.apli = ")
                        + t + q(".apli And a.ope = ") + t + q(".ope And ISNULL(a.regimen,'') = ISNULL(") + t + q(".regimen,'') And ISNULL(a.linea,-1) = ISNULL(")
                        + t + q(".linea,-1))"),
                    cadena);
            }
        }
    });
}

void RecuperarTablaEjercicio(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano)
{
    fusionEjercicio(prefijo, tabla, codigo, ano, q("C"));
}

void RecuperarImpresosEmpresa(const QString &base, const QString &tabla, const QString &letra, qint32 codigo, const QString &ano)
{
    const QString cadena = appState().Conexiones.Modelos;
    // The table is made first if missing, so the load and merge have a live table to reach.
    crearTablaImpresos(tabla, base, cadena);
    const QString Y = ano.isEmpty() ? QString() : q("And ano = ") + ano;
    const QString T = tabla.toUpper();
    const QString code = num(codigo);
    Carga c{tabla, base, cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        // Same filter for delete and insert. For company 12 and year 2023 it is " WHERE emp = 12
        // And ano = 2023", and for other tables " WHERE emp = 12 And apli = 'C' And ano = 2023".
        QString donde = q(" WHERE emp = ") + code + q(" ");
        if (!esTablaSoloEmpresa(T)) donde += q("And apli = '") + letra + q("' ");
        donde += Y;
        sql(q("DELETE FROM ") + T + donde, cadena);
        sql(insercion(T, cols, t, donde), cadena);
    });
}

void RecuperarContabilidad(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener,
                           const AvanceRecuperacion &avance)
{
    // Whether the company database exists is asked through the EmpreConta connection; the answer
    // decides whether year tables are merged.
    const bool existe = ExisteBaseDatos(baseEmpresa(QLatin1Char('C'), codigo), appState().Conexiones.EmpreConta);
    auto empre = [&](const QString &p, const QString &t) { RecuperarTablaEmpreConta(p, t, codigo, ano, mantener); };
    auto notas = [&](const QString &p, const QString &t) { RecuperarNotasAvisos(p, t, q("C"), codigo, ano); };
    auto ejercicio = [&](const QString &p, const QString &t) { RecuperarTablaEjercicio(p, t, codigo, ano); };
    const QList<FilaDespacho> filas = despacho(QLatin1Char('C'), empre, notas, ejercicio);
    recorrerEmpresa(carpeta, codigo, ano, avance, filas, q("C"), existe);
}

// ---------------------------------------------------------------- modules and invoicing

void RecuperarTablaEmpreContaModulos(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano,
                                     bool mantener)
{
    fusionEmpreConta(prefijo, tabla, codigo, ano, mantener, q("O"), q("tempCopias"));
}

void RecuperarTablaEjercicioModulos(const QString &prefijo, const QString &tabla, qint32 codigo, const QString &ano)
{
    fusionEjercicio(prefijo, tabla, codigo, ano, q("O"));
}

void RecuperarModulos(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener, const AvanceRecuperacion &avance)
{
    const bool existe = ExisteBaseDatos(baseEmpresa(QLatin1Char('O'), codigo), appState().Conexiones.EmpreConta);
    auto empre = [&](const QString &p, const QString &t) { RecuperarTablaEmpreContaModulos(p, t, codigo, ano, mantener); };
    auto notas = [&](const QString &p, const QString &t) { RecuperarNotasAvisos(p, t, q("O"), codigo, ano); };
    auto ejercicio = [&](const QString &p, const QString &t) { RecuperarTablaEjercicioModulos(p, t, codigo, ano); };
    const QList<FilaDespacho> filas = despacho(QLatin1Char('O'), empre, notas, ejercicio);
    recorrerEmpresa(carpeta, codigo, ano, avance, filas, q("O"), existe);
}

void RecuperarTablaFacturacion(const QString &prefijo, const QString &tabla, qint32 codigo, bool mantener)
{
    const QString T = tabla.toUpper();
    const bool direcciones = T == q("DIRCON");
    // the temporary table lives beside its live table; every statement of one table runs on
    // that database's connection, so they share one transaction
    const QString cadena = direcciones ? appState().Conexiones.EmpreConta : appState().Conexiones.Empresas;
    const QString code = num(codigo);
    // A missing format file ends the merge silently.
    Carga c{tabla, prefijo + q("-") + code, cadena, q("tempCopias"), true, {}};
    // The address merge reads the companies table of another database, so it is reached before any
    // transaction opens.
    if (direcciones) c.alcanzar << q("empresas.dbo.empresas");
    fusionar(c, [&](const QString &t, const QString &cols) {
        // Live rows whose key the copy holds are deleted, then every copy row is inserted.
        auto reemplazar = [&](const QString &viva, const QString &clave) {
            sql(q("DELETE FROM empresas.dbo.") + viva + q(" WHERE ") + clave + q(" IN (SELECT ") + clave + q(" FROM ") + t + q(")"),
                cadena);
            sql(q("INSERT INTO empresas.dbo.") + viva + q(" (") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" "), cadena);
        };
        if (T == q("EMPRESAS")) {
            // Only companies whose code is not live yet are added.
            sql(insercion(q("empresas.dbo.empresas"), cols, t, q(" WHERE emp_cod NOT IN (SELECT emp_cod FROM empresas.dbo.empresas)")),
                cadena);
        } else if (direcciones) {
            // When the company's own address is already live, the copy's version of that address
            // is dropped, so the live one stays.
            if (HayRegistros(q("SELECT emp_cod FROM empresas.dbo.empresas inner join Empreconta.dbo.DirCon on emp_cif =dir_nif "
                               "and emp_ndir=dir_ndir where emp_cod = ")
                                 + code,
                             cadena))
                sql(q("DELETE FROM ") + t + q(" WHERE EXISTS (SELECT 1 FROM empresas.dbo.empresas e WHERE e.emp_cod = ") + code
                        + q(" And e.emp_cif = ") + t + q(".dir_nif And e.emp_ndir = ") + t + q(".dir_ndir)"),
                    cadena);
            if (mantener)
                sql(q("DELETE FROM ") + t + q(" WHERE EXISTS (SELECT 1 FROM Empreconta.dbo.DirCon d WHERE d.dir_nif = ") + t
                        + q(".dir_nif And d.dir_ndir = ") + t + q(".dir_ndir)"),
                    cadena);
            indexar(t, q("dir_nif, dir_ndir"), cadena);
            sql(q("DELETE FROM Empreconta.dbo.DirCon WHERE EXISTS (SELECT 1 FROM ") + t
                    + q(" c WHERE c.dir_nif = DirCon.dir_nif And c.dir_ndir = DirCon.dir_ndir)"),
                cadena);
            sql(insercion(q("Empreconta.dbo.DirCon"), cols, t), cadena);
        } else if (T == q("REPRES")) {
            reemplazar(q("repres"), q("rep_emp"));
        } else if (T == q("SERIES")) {
            // Series and bank settings are restored only when the company has none live.
            if (!HayRegistros(q("SELECT emp FROM empresas.dbo.series WHERE emp = ") + code, cadena)) reemplazar(q("series"), q("emp"));
        } else if (T == q("CONFIG")) {
            reemplazar(q("config"), q("con_emp"));
        } else if (T == q("TRACONFIG")) {
            reemplazar(q("traconfig"), q("emp"));
        } else if (T == q("BANCOSE")) {
            if (!HayRegistros(q("SELECT emp_cod FROM empresas.dbo.bancose WHERE emp_cod = ") + code, cadena))
                reemplazar(q("bancose"), q("emp_cod"));
        } else if (T == q("BANCOS")) {
            // Only banks whose code is not live yet are added.
            sql(insercion(q("empresas.dbo.bancos"), cols, t, q(" WHERE ban_cod NOT IN (SELECT ban_cod FROM empresas.dbo.bancos)")),
                cadena);
        }
    });
}

void RecuperarFacturacion(const QString &carpeta, qint32 codigo, const QString &ano, bool mantener,
                          const AvanceRecuperacion &avance)
{
    // Existence is asked through the Master connection. The year reaches the walk only for its
    // closing message, and notes are merged without one.
    const bool existe = ExisteBaseDatos(baseEmpresa(QLatin1Char('F'), codigo), appState().Conexiones.Master);
    auto fac = [&](const QString &p, const QString &t) { RecuperarTablaFacturacion(p, t, codigo, mantener); };
    auto notas = [&](const QString &p, const QString &t) { RecuperarNotasAvisos(p, t, q("F"), codigo, QString()); };
    const QList<FilaDespacho> filas = despacho(QLatin1Char('F'), fac, notas, {});
    recorrerEmpresa(carpeta, codigo, ano, avance, filas, QString(), existe);
}

// ---------------------------------------------------------------- program-wide files

void RecuperarNotasAvisosPrograma(const QString &par, const QString &tabla, const QString &letra)
{
    const QString cadena = appState().Conexiones.Principal;
    const QString T = tabla.toUpper();
    Carga c{tabla, par, cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        if (T == q("NOTAS")) {
            // Every live note and notice of the letter is replaced by the copy's notes and notices
            // of that letter.
            sql(q("DELETE FROM notas WHERE apli ='") + letra + q("'"), cadena);
            sql(insercion(q("notas"), cols, t, q(" WHERE apli = '") + letra + q("'")), cadena);
        } else if (T == q("AVISOS")) {
            sql(q("DELETE FROM avisos WHERE apli ='") + letra + q("'"), cadena);
            sql(q("INSERT INTO Avisos (") + cols + q(") SELECT ") + cols + q(" FROM ") + t + q(" WHERE apli = '") + letra + q("' "),
                cadena);
        }
    });
}

void RecuperarImpresosCompleta(const QString &par, const QString &tabla, const QString &letra)
{
    const QString cadena = appState().Conexiones.Modelos;
    crearTablaImpresos(tabla, par, cadena);
    const QString T = tabla.toUpper();
    Carga c{tabla, par, cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        // Company-only tables are replaced whole; the rest are replaced for the letter only.
        if (esTablaSoloEmpresa(T)) {
            sql(q("DELETE FROM ") + T, cadena);
            sql(insercion(T, cols, t), cadena);
        } else {
            sql(q("DELETE FROM ") + T + q(" WHERE apli = '") + letra + q("'"), cadena);
            sql(insercion(T, cols, t, q(" WHERE apli = '") + letra + q("'")), cadena);
        }
    });
}

void RecuperarImpresosNomina(const QString &par, const QString &tabla, const QString &ano)
{
    const QString cadena = appState().Conexiones.Modelos;
    crearTablaImpresos(tabla, par, cadena);
    const QString A = (ano.isEmpty() || ano.toUpper() == q("TODOS")) ? QString() : q("And ano = ") + ano;
    Carga c{tabla, par, cadena, q("tempCopias"), false, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        sql(q("DELETE FROM ") + tabla + q(" WHERE apli = 'N' ") + A, cadena);
        sql(insercion(tabla, cols, t, q(" WHERE apli = 'N' ") + A), cadena);
    });
}

void RecuperarTareas(const QString &par, const QString &tabla, const QString &ano)
{
    const QString cadena = appState().Conexiones.Principal;
    // A missing format file ends the merge silently.
    Carga c{tabla, par, cadena, q("tempCopias"), true, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        // only the users whose tasks the copy holds lose theirs (of the copy's year)
        QString s = q("DELETE FROM tareas WHERE usu IN (SELECT usu FROM ") + t + q(") ");
        // With a year, only those users' tasks starting in that year are deleted; every task of
        // the copy is inserted.
        if (!ano.isEmpty()) s += q("AND year(fecha_comienzo) = ") + ano;
        sql(s, cadena);
        sql(q("INSERT INTO tareas (") + cols + q(") SELECT ") + cols + q(" FROM ") + t, cadena);
    });
}

void RecuperarDireccionesRenta(const QString &par, const QString &tabla)
{
    const QString cadena = appState().Conexiones.EmpreConta;
    Carga c{tabla, par, cadena, q("tempCopias"), true, {}};
    fusionar(c, [&](const QString &t, const QString &cols) {
        // Principal flags are only handled when the copy carries dir_prin.
        const bool principal = ExisteColumna(t, q("dir_prin"), cadena);
        // A copy row matching a live principal address is dropped, so the live principal stays.
        if (principal)
            sql(q("DELETE FROM ") + t + q(" WHERE EXISTS (SELECT 1 FROM dircon d WHERE d.dir_prin='S' And d.dir_nif = ") + t
                    + q(".dir_nif And d.dir_ndir = ") + t + q(".dir_ndir)"),
                cadena);
        indexar(t, q("dir_nif, dir_ndir"), cadena);
        sql(q("DELETE FROM dircon WHERE EXISTS (SELECT 1 FROM ") + t
                + q(" c WHERE c.dir_nif = dircon.dir_nif And c.dir_ndir = dircon.dir_ndir)"),
            cadena);
        // Remaining copy rows of a nif that has a live principal are stored as not principal.
        if (principal)
            sql(q("UPDATE ") + t + q(" SET dir_prin= 'N' WHERE dir_nif IN ") + q("(SELECT dir_nif FROM dircon WHERE dir_prin='S')"),
                cadena);
        sql(insercion(q("dircon"), cols, t), cadena);
    });
}

namespace {

// The walk of the program-wide files: notes and notices, or forms tables.
void recorrerGenerales(const QString &carpeta, bool soloNotas, const AvanceRecuperacion &avance, const QStringList &deNotas,
                       const std::function<void(const QString &nombre)> &notas,
                       const std::function<void(const QString &base)> &impresos)
{
    const QStringList ficheros = listarCarpeta(carpeta);
    int modelos = -1;
    auto recorrer = [&](bool real) {
        for (qsizetype i = 0; i < ficheros.size(); ++i) {
            if (real) avanzar(avance, i + 1, ficheros.size());
            const QString &nombre = ficheros[i];
            if (nombre.right(3).toUpper() != q("DAT")) continue;
            const QString base = nombre.left(nombre.size() - 4);
            // A file is a note file when its base name, upper-cased, is in `deNotas`.
            const bool esNota = deNotas.contains(base.toUpper());
            // The flag picks one group per walk: true merges only note files, false only forms
            // files.
            if (soloNotas != esNota) continue;
            if (real) rotulo(avance, nombre);
            if (esNota) {
                notas(nombre.toUpper());
                continue;
            }
            // Forms are merged only when a Modelos database exists, asked once per walk.
            if (modelos < 0) modelos = ExisteBaseDatos(q("Modelos"), appState().Conexiones.Master) ? 1 : 0;
            if (!modelos) continue;
            impresos(base);
            if (real) EliminarTabla(q("tempCopias"), appState().Conexiones.Modelos);
        }
    };
    // every pair is checked before the first one is merged
    {
        // Every pair is checked under company 0 before any merge.
        SoloComprobar s;
        recorrer(false);
    }
    // Inside an enclosing check the walk ends after its first pass.
    if (g_comprobando) return;
    if (avance.mostrarEtiqueta) avance.mostrarEtiqueta();
    eventos();
    if (avance.valor) avance.valor(0);
    Espera espera(avance);
    // No unit here: each pair commits on its own, and an error stops the walk with earlier pairs
    // already merged.
    recorrer(true);
}

} // namespace

void RecuperarFicherosGenerales(const QString &carpeta, bool soloNotas, const QString &letra, const AvanceRecuperacion &avance)
{
    recorrerGenerales(
        carpeta, soloNotas, avance, {q("NOTAS"), q("AVISOS")},
        [&](const QString &u) {
            // The file name arrives upper-cased; the table and pair are the base name.
            if (u == q("NOTAS.DAT")) RecuperarNotasAvisosPrograma(q("Notas"), q("Notas"), letra);
            else if (u == q("AVISOS.DAT")) RecuperarNotasAvisosPrograma(q("Avisos"), q("Avisos"), letra);
        },
        [&](const QString &base) { RecuperarImpresosCompleta(base, base, letra); });
}

void RecuperarNomina(const QString &carpeta, bool soloNotas, const QString &ano, const AvanceRecuperacion &avance)
{
    const QString Y = ano.toUpper() == q("TODOS") ? QString() : ano;
    recorrerGenerales(
        carpeta, soloNotas, avance, {q("DIRNOM"), q("AVISOS"), q("NOTAS")},
        [&](const QString &u) {
            // Code 0, so the pairs are named without a company code.
            if (u == q("DIRNOM.DAT")) RecuperarNotasAvisos(q("DirNom"), q("direccio"), q("N"), 0, Y);
            else if (u == q("AVISOS.DAT")) RecuperarNotasAvisos(q("Avisos"), q("Avisos"), q("N"), 0, Y);
            else if (u == q("NOTAS.DAT")) RecuperarNotasAvisos(q("notas"), q("notas"), q("N"), 0, Y);
        },
        [&](const QString &base) { RecuperarImpresosNomina(base, base, ano); });
}

void RecuperarAgenda(const QString &carpeta, const QString &ano, const AvanceRecuperacion &avance)
{
    // No first pass here: each .dat gets a caption, and only TAREAS.DAT is merged.
    Espera espera(avance);
    if (avance.mostrarEtiqueta) avance.mostrarEtiqueta();
    eventos();
    for (const QString &nombre : listarCarpeta(carpeta)) {
        if (nombre.right(3).toUpper() != q("DAT")) continue;
        rotulo(avance, nombre);
        if (nombre.toUpper() == q("TAREAS.DAT")) RecuperarTareas(q("tareas"), q("tareas"), ano);
    }
}

void RecuperarRenta(const QString &carpeta, const AvanceRecuperacion &avance)
{
    Espera espera(avance);
    if (avance.mostrarEtiqueta) avance.mostrarEtiqueta();
    eventos();
    for (const QString &nombre : listarCarpeta(carpeta)) {
        if (nombre.right(3).toUpper() != q("DAT")) continue;
        rotulo(avance, nombre);
        // Only a name whose first six characters are "DIRR.D", which covers dirR.dat, is merged,
        // as pair "dirR".
        if (nombre.left(6).toUpper() == q("DIRR.D")) RecuperarDireccionesRenta(q("dirR"), q("dircon"));
    }
}
