// Round trip of every table a copy exports: rows with dates, decimals, large numbers, Ñ and
// accents, NULLs and 4000-character texts are exported as pairs, loaded into a fresh database
// from the format files, and read back the same.

#include "basescopia.h"

#include "bverror.h"
#include "cargabcp.h"
#include "carpetacopias.h"
#include "contenido.h"
#include "esquema.h"
#include "modbcp.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace bv::copias;

namespace {

// A value of the declared type; `alt` gives a second, different one.
QString literal(const QString &declared, bool alt)
{
    // The declared type is lower-cased, and the first number after "(" is read as the length. So
    // nvarchar(4000) gives 4000, and a type without parentheses gives 0.
    const QString t = declared.toLower();
    const int len = QRegularExpression(QStringLiteral("\\((\\d+)")).match(t).captured(1).toInt();
    if (t.startsWith("bigint"))
        return alt ? "-9007199254740993" : "9007199254740993";  // beyond a double's exact range
    if (t.startsWith("tinyint"))
        return alt ? "0" : "255";
    if (t.startsWith("smallint"))
        return alt ? "-32768" : "2011";
    if (t.startsWith("int") || t.startsWith("integer"))
        return alt ? "-2147483648" : "12";
    if (t.startsWith("bit"))
        return alt ? "0" : "1";
    // Both money literals use four decimals, the scale of the money types, so the round trip has
    // nothing to round.
    if (t.startsWith("money"))
        return alt ? "-0.0001" : "922337203685.4775";
    if (t.startsWith("smallmoney"))
        return alt ? "-0.0001" : "214748.3647";
    // For decimal(18,4), the text inside the parentheses splits into 18 and 4, giving 14 nines and
    // four sevens: 99999999999999.7777, or -11111111111111.7777 for alt. numeric(5,2) gives
    // 999.77. With no precision, 18 digits are used with scale 0 and no point.
    if (t.startsWith("decimal") || t.startsWith("numeric")) {
        const QStringList ps = t.section('(', 1).section(')', 0, 0).split(',');
        const int p = ps.value(0).toInt() > 0 ? ps.value(0).toInt() : 18;
        const int s = ps.value(1).trimmed().toInt();
        const QString whole = QString(p - s, QLatin1Char(alt ? '1' : '9'));
        return (alt ? "-" : "") + whole + (s > 0 ? "." + QString(s, QLatin1Char('7')) : QString());
    }
    if (t.startsWith("float"))
        return alt ? "-1.5e300" : "0.1";
    if (t.startsWith("real"))
        return alt ? "-0.5" : "0.25";
    // Dates are written day first. The alt values are the lowest each type accepts, and 29/02/2012
    // checks a leap day.
    if (t.startsWith("smalldatetime"))
        return alt ? "'01/01/1900 00:00:00'" : "'29/02/2012 23:59:00'";
    if (t.startsWith("datetime"))
        return alt ? "'01/01/1753 00:00:00'" : "'31/12/2011 23:59:58'";
    // The texts mix Ñ, accents, a euro sign, apostrophes and double quotes. Long or unbounded
    // columns get 4000 characters with a distinct first letter, and apostrophes and accents at
    // index 1000. Bounded columns are cut to their length, so nchar(3) gets "Ñan" or "b O".
    QString text = alt ? QStringLiteral(u"b O'Brien \"x\" ñ") : QStringLiteral(u"Ñandú, camión, pingüino, €");
    if (t.contains("text") || t.contains("(max)") || len >= 4000) {
        text = QString(4000, QChar(u'Ñ'));
        text[0] = alt ? QLatin1Char('b') : QLatin1Char('a');
        text.replace(1000, 3, QStringLiteral(u"áé'"));
    } else if (len > 0) {
        text = text.left(len);
    }
    // Apostrophes are doubled only after cutting, so a cut never splits an escaped pair. The N
    // prefix keeps the literal in Unicode.
    return "N'" + text.replace("'", "''") + "'";
}

} // namespace

// Each data row is one table. The table is filled in Brivane, exported as a pair, rebuilt in
// Vuelta from its format file, loaded, and then compared row by row and type by type.
class TstIdaVuelta : public QObject
{
    Q_OBJECT
    std::unique_ptr<DbFixture> m_db;
    // This is the folder the pairs are exported to. initTestCase also stores it in
    // appState().CarpetaTrabajo.
    QString m_work;

    // Puts two rows into a table: one with a value in every column, one with NULLs where the
    // table allows them (other values where it does not).
    void fill(const QString &table)
    {
        // The columns and declared types come from an empty result (WHERE 1 = 0), so no rows are
        // fetched. One INSERT is then built for each value set.
        const QString principal = DbFixture::db("Brivane");
        Recordset rs;
        AbrirConsulta(rs, "SELECT * FROM " + table + " WHERE 1 = 0", adOpenForwardOnly, principal);
        QStringList cols, first, nulls, second;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            cols << "[" + rs.column(i).name + "]";
            first << literal(rs.column(i).declaredType, false);
            nulls << "NULL";
            second << literal(rs.column(i).declaredType, true);
        }
        CerrarConsulta(rs);
        const QString head = "INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (";
        EjecutarSql(head + first.join(", ") + ")", principal);
        // The all-NULL row fails when a column is NOT NULL. The error is then caught and the alt
        // row goes in instead, so each table ends with exactly the two rows the test expects.
        try {
            EjecutarSql(head + nulls.join(", ") + ")", principal);
        } catch (const BvError &) {
            EjecutarSql(head + second.join(", ") + ")", principal);
        }
    }

private slots:
    // Builds the copy databases, adds table tipos with types the schema lacks, and creates an
    // empty Vuelta database to load into.
    void initTestCase()
    {
        m_db = std::make_unique<DbFixture>();
        buildCopyDatabases();
        // the types the schema does not use yet, so that the type map is tried on them too
        EjecutarSql("CREATE TABLE tipos (a bigint NULL, b money NULL, c decimal(18,4) NULL, d nvarchar(4000) NULL, "
                    "e datetime NULL, f smallint NULL, g real NULL, h bit NULL, i nchar(3) NULL, j tinyint NULL, "
                    "l numeric(5,2) NULL, m float NULL, n smalldatetime NULL, o ntext NULL)",
                    DbFixture::db("Brivane"));
        DbFixture::create("Vuelta");
        m_work = m_db->dir.path() + "/zoRazU";
        QDir().mkpath(m_work);
        appState().CarpetaTrabajo = m_work;
    }
    void cleanupTestCase() { m_db.reset(); }

    // Collects the format table of every Clase::Par entry in the copy and common contents for each
    // program letter, with code 12 and Renta11 filled into the templates. The names are
    // lower-cased and duplicates are dropped, and three tables are then added by hand.
    void everyTableComesBackTheSame_data()
    {
        QTest::addColumn<QString>("tabla");
        QStringList seen;
        Valores v;
        v.codigo = "12";
        v.db = "Renta11";
        for (const char *l : {"C", "O", "F", "R", "A", "N"}) {
            v.letra = QLatin1Char(l[0]);
            for (const EntradaCopia &e : contenidoCopia(v.letra) + contenidoComun(v.letra)) {
                if (e.clase != Clase::Par)
                    continue;
                const QString t = Rellenar(e.tablaFormato, v).toLower();
                if (!seen.contains(t))
                    seen << t;
            }
        }
        for (const char *t : {"modelos..mod200a", "modelos..mod110", "brivane..tipos"})
            if (!seen.contains(t))
                seen << t;
        for (const QString &t : seen)
            QTest::newRow(qPrintable(t)) << t;
    }
    void everyTableComesBackTheSame()
    {
        QFETCH(QString, tabla);
        const QString principal = DbFixture::db("Brivane");
        fill(tabla);
        // For example, brivane..tipos gives tipos. That prefix names the pair's files and the
        // destination table rt_tipos.
        const QString prefijo = tabla.section("..", 1);
        ListaCopia lista(m_work);
        ExportarConsulta(m_work, "SELECT * FROM " + tabla, lista, tabla, prefijo);
        // The export must produce one .fmt and one .dat.
        QCOMPARE(lista.ficheros().size(), 2);

        const QString vuelta = DbFixture::db("Vuelta");
        const QString destino = "rt_" + prefijo;
        // The destination table is built from the format file alone, so the type check below shows
        // that the file carries the column types.
        QVERIFY(bv::backup::crearTablaDesdeFmt(destino, prefijo + ".fmt", vuelta));
        bv::backup::cargarPar(destino, prefijo, vuelta);
        const QStringList before = DbFixture::rows("SELECT * FROM " + tabla, principal);
        const QStringList after = DbFixture::rows("SELECT * FROM " + destino, vuelta);
        // Both rows must come back, in the same order and with the same content as the source.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after, before);
        // the same types: nothing narrowed on the way
        Recordset a, b;
        AbrirConsulta(a, "SELECT * FROM " + tabla + " WHERE 1 = 0", adOpenForwardOnly, principal);
        AbrirConsulta(b, "SELECT * FROM " + destino + " WHERE 1 = 0", adOpenForwardOnly, vuelta);
        QCOMPARE(b.fieldCount(), a.fieldCount());
        // the format file does not tell fixed from variable texts (nchar comes back nvarchar)
        auto family = [](int type) { return type == bv::db::adWChar ? int(bv::db::adVarWChar) : type; };
        for (int i = 0; i < a.fieldCount(); ++i)
            QVERIFY2(family(b.column(i).type) == family(a.column(i).type),
                     qPrintable(a.column(i).name + ": " + a.column(i).declaredType + " -> " + b.column(i).declaredType));
    }
};

QTEST_GUILESS_MAIN(TstIdaVuelta)
#include "tst_idavuelta.moc"
