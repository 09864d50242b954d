// The grid's statement filter (a table of statements and filter cells), the keyword and
// clause finding on tokens, the sort marks, and the grid over a real embedded database.
#include "../db/dbfixture.h"

#include "conversion.h"
#include "dialogs.h"
#include "funcionessqlite.h"
#include "motorsqlite.h"
#include "rejilla.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <sqlite3.h>

using bv::db::Column;

namespace {

// "A:202,B:6" -> fields A (text) and B (currency)
QList<Column> fieldsOf(const QString &spec)
{
    // Each comma-separated entry is "name:type". An entry without ':' gets an empty type section,
    // and toInt turns that into 0.
    QList<Column> out;
    for (const QString &f : spec.split(QLatin1Char(','))) {
        Column c;
        c.name = f.section(QLatin1Char(':'), 0, 0);
        c.type = f.section(QLatin1Char(':'), 1, 1).toInt();
        out << c;
    }
    return out;
}

// "B=ga;X=12,5" -> cells; fields without an entry get an empty cell
QList<bv::FilterCell> cellsOf(const QList<Column> &fields, const QString &spec)
{
    QList<bv::FilterCell> cells;
    // Every field gets a cell first, in field order, so the list lines up with the columns even
    // when the spec names only some of them. An empty spec returns these all-empty cells.
    for (const Column &c : fields) cells << bv::FilterCell{c.name, QString()};
    if (spec.isEmpty()) return cells;
    // Entries are split on ';' rather than ',' so a decimal comma stays inside its value. Taking
    // section 1 to the end keeps any later '=' in the text, so "X=1) OR (1=1" gives X the text "1)
    // OR (1=1". A name that matches no field is ignored, and a repeated name keeps the last entry.
    for (const QString &e : spec.split(QLatin1Char(';'))) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        for (auto &cell : cells)
            if (cell.dataField == name) cell.text = e.section(QLatin1Char('='), 1);
    }
    return cells;
}

// Reverses cellsOf so the cells can be compared after sqlWithFilter has rewritten them. Only
// non-empty cells are listed, joined by ';', so "X=12,5" comes back as "X=12.5" once the comma has
// been changed.
QString cellsText(const QList<bv::FilterCell> &cells)
{
    QStringList out;
    for (const auto &c : cells)
        if (!c.text.isEmpty()) out << c.dataField + QLatin1Char('=') + c.text;
    return out.join(QLatin1Char(';'));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TstRejilla : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    // Connection string that openDb returns for the test now running. Each database test sets it
    // again before using it.
    QString cadena;

private slots:
    void sqlConFiltro_data();
    void sqlConFiltro();
    void upperKeywordsKeepsLiterals_data();
    void upperKeywordsKeepsLiterals();
    void smallRoutines();
    void sortMarks();
    void xarray();
    void grid();
    void filterOnGrid();
    void failingFilterIsReported();
    void pagesReadOnDemand();
    void laterPageFailureIsShown();
    void replacedRowsFreedAfterwards();
    void styles();
};

// Each row gives the statement, the fields as "name:type", the cell entries, the text-builder
// flag, the statement expected back and the cells as sqlWithFilter leaves them.
void TstRejilla::sqlConFiltro_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<bool>("texto");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("cellsAfter");

    const QString ab = QStringLiteral("A:202,B:202");
    // The filter group goes in double parentheses after the statement's own condition, joined by a
    // lower-case "and". It is placed before any GROUP BY, HAVING or ORDER BY that follows.
    QTest::newRow("own condition and order")
        << "SELECT A, B FROM T WHERE X = 1 ORDER BY A" << ab << "B=ga" << false
        << "SELECT A, B FROM T WHERE X = 1 and ((B LIKE 'ga%')) ORDER BY A" << "B=ga";
    // The input already holds a "((...))" group from an earlier filter, so that group is swapped
    // for the new one rather than a second group being added.
    QTest::newRow("filter group replaced, not added")
        << "SELECT A, B FROM T WHERE X = 1 and ((B LIKE 'ga%')) ORDER BY A" << ab << "B=gar" << false
        << "SELECT A, B FROM T WHERE X = 1 and ((B LIKE 'gar%')) ORDER BY A" << "B=gar";
    // With no WHERE of its own, the group opens with a lower-case "where" instead.
    QTest::newRow("no own condition")
        << "SELECT A, B FROM T ORDER BY A" << ab << "B=ga" << false
        << "SELECT A, B FROM T where ((B LIKE 'ga%')) ORDER BY A" << "B=ga";
    QTest::newRow("empty cells remove the group")
        << "SELECT A, B FROM T where ((B LIKE 'ga%')) ORDER BY A" << ab << "" << false
        << "SELECT A, B FROM T ORDER BY A" << "";
    QTest::newRow("empty cells keep own parts")
        << "SELECT A, B FROM T WHERE X = 1 and ((B LIKE 'ga%')) GROUP BY A, B HAVING COUNT(*) > 1 ORDER BY A" << ab << ""
        << false << "SELECT A, B FROM T WHERE X = 1 GROUP BY A, B HAVING COUNT(*) > 1 ORDER BY A" << "";
    QTest::newRow("unchanged statement")
        << "SELECT A, B FROM T WHERE X = 1 ORDER BY A" << ab << "" << false
        << "SELECT A, B FROM T WHERE X = 1 ORDER BY A" << "";
    QTest::newRow("two cells joined by AND")
        << "SELECT A, B FROM T" << ab << "A=x;B=y" << false
        << "SELECT A, B FROM T where ((A LIKE 'x%' AND B LIKE 'y%'))" << "A=x;B=y";
    // The alias M is matched to MAX(B), and the number builder writes the bare B into WHERE,
    // before GROUP BY. The next row shows that the text builder keeps MAX(B) inside a Cast.
    QTest::newRow("group and having after where, MAX alias")
        << "SELECT A, MAX(B) AS M FROM T WHERE X = 1 GROUP BY A HAVING MAX(B) > 0 ORDER BY A" << "A:202,M:6" << "M=5"
        << false << "SELECT A, MAX(B) AS M FROM T WHERE X = 1 and ((B >=5)) GROUP BY A HAVING MAX(B) > 0 ORDER BY A"
        << "M=5";
    QTest::newRow("MAX kept by the text builder")
        << "SELECT A, MAX(B) AS M FROM T GROUP BY A" << "A:202,M:6" << "M=5" << true
        << "SELECT A, MAX(B) AS M FROM T where ((Cast(MAX(B) as VarChar)  like '5%')) GROUP BY A" << "M=5";
    QTest::newRow("group without where")
        << "SELECT A, COUNT(*) AS N FROM T GROUP BY A" << "A:202,N:3" << "A=x" << false
        << "SELECT A, COUNT(*) AS N FROM T where ((A LIKE 'x%')) GROUP BY A" << "A=x";
    QTest::newRow("group and having before where stay in the sub-query")
        << "SELECT A, N FROM (SELECT A, COUNT(*) AS N FROM T GROUP BY A HAVING COUNT(*) > 1) Q WHERE A > '0'"
        << "A:202,N:3" << "A=x" << false
        << "SELECT A, N FROM (SELECT A, COUNT(*) AS N FROM T GROUP BY A HAVING COUNT(*) > 1) Q WHERE A > '0' and ((A LIKE 'x%'))"
        << "A=x";
    // The decimal comma becomes a point both in the SQL and in the cell the user sees.
    QTest::newRow("decimal comma in a currency column")
        << "SELECT A, X FROM T" << "A:202,X:6" << "X=12,5" << false << "SELECT A, X FROM T where ((X >=12.5))" << "X=12.5";
    QTest::newRow("decimal comma, text builder")
        << "SELECT A, X FROM T" << "A:202,X:6" << "X=12,5" << true
        << "SELECT A, X FROM T where ((Cast(X as VarChar)  like '12.5%'))" << "X=12.5";
    // "1.234,5" ends as 1.2345, the same result QuitarPuntosSobrantes gives for "1.234.5" in
    // smallRoutines.
    QTest::newRow("thousands point and decimal comma")
        << "SELECT A, X FROM T" << "A:202,X:5" << "X=1.234,5" << false << "SELECT A, X FROM T where ((X >=1.2345))"
        << "X=1.2345";
    QTest::newRow("letters in a number column give no term")
        << "SELECT A, X FROM T" << "A:202,X:6" << "A=b;X=abc" << false << "SELECT A, X FROM T where ((A LIKE 'b%'))"
        << "A=b;X=abc";
    // A value that is not a number adds no term at all, so the typed text never reaches the
    // statement, while the cell keeps it unchanged.
    QTest::newRow("number written into SQL only when it is one")
        << "SELECT A, X FROM T" << "A:202,X:6" << "X=1) OR (1=1" << false << "SELECT A, X FROM T" << "X=1) OR (1=1";
    QTest::newRow("date and time column")
        << "SELECT A, F FROM T" << "A:202,F:135" << "F=15/03/2024" << false
        << "SELECT A, F FROM T where ((F = '15/03/2024'))" << "F=15/03/2024";
    // The SQL gets the padded form '05/03/2024', but the cell keeps "5-3-2024" as it was typed.
    QTest::newRow("date with dashes")
        << "SELECT A, F FROM T" << "A:202,F:135" << "F=5-3-2024" << false << "SELECT A, F FROM T where ((F = '05/03/2024'))"
        << "F=5-3-2024";
    QTest::newRow("impossible date gives no term")
        << "SELECT A, F FROM T" << "A:202,F:135" << "A=z;F=31/02/2024" << false << "SELECT A, F FROM T where ((A LIKE 'z%'))"
        << "A=z;F=31/02/2024";
    QTest::newRow("date of 1900 gives no term")
        << "SELECT A, F FROM T" << "A:202,F:135" << "F=01/01/1900" << false << "SELECT A, F FROM T" << "F=01/01/1900";
    // The apostrophe is removed from both the statement and the cell, so "O'Bri" becomes "OBri".
    QTest::newRow("apostrophe removed, not the last character")
        << "SELECT A, B FROM T" << ab << "B=O'Bri" << false << "SELECT A, B FROM T where ((B LIKE 'OBri%'))" << "B=OBri";
    QTest::newRow("percent is the user's wildcard")
        << "SELECT A, B FROM T" << ab << "B=g%z" << false << "SELECT A, B FROM T where ((B LIKE 'g%z%'))" << "B=g%z";
    // ORDERNUM contains ORDER, and the literal holds "ORDER BY", yet only the real clause at the
    // end counts as the place to insert before.
    QTest::newRow("keywords inside names and literals")
        << "SELECT ORDERNUM, B FROM T WHERE B <> 'ORDER BY X' ORDER BY ORDERNUM" << "ORDERNUM:3,B:202" << "B=z" << false
        << "SELECT ORDERNUM, B FROM T WHERE B <> 'ORDER BY X' and ((B LIKE 'z%')) ORDER BY ORDERNUM" << "B=z";
    QTest::newRow("where inside a literal")
        << "SELECT A, B FROM T WHERE B = 'x WHERE y'" << ab << "A=q" << false
        << "SELECT A, B FROM T WHERE B = 'x WHERE y' and ((A LIKE 'q%'))" << "A=q";
    QTest::newRow("lower case: keywords up, literals and names kept")
        << "select a, b from t where c = 'abc' order by a" << "a:202,b:202" << "b=x" << false
        << "SELECT a, b FROM t WHERE c = 'abc' and ((b LIKE 'x%')) ORDER BY a" << "b=x";
    // The alias Nombre is matched to its whole expression, "As" is upper-cased to AS, and the
    // bracketed alias and the qualified name are kept as they stand.
    QTest::newRow("aliases with brackets and qualified names")
        << "SELECT T.A AS [Código], dir_ape1 + ' ' + dir_nom As Nombre FROM T" << "Código:202,Nombre:202"
        << "Nombre=ana" << false
        << "SELECT T.A AS [Código], dir_ape1 + ' ' + dir_nom AS Nombre FROM T where ((dir_ape1 + ' ' + dir_nom LIKE 'ana%'))"
        << "Nombre=ana";
    QTest::newRow("distinct and top")
        << "SELECT DISTINCT TOP 10 A, B FROM T" << ab << "A=1" << false
        << "SELECT DISTINCT TOP 10 A, B FROM T where ((A LIKE '1%'))" << "A=1";
    QTest::newRow("unknown data field filters the first field")
        << "SELECT A, B FROM T" << ab << "A=k" << false << "SELECT A, B FROM T where ((A LIKE 'k%'))" << "A=k";
}

// The cells are passed as a non-const list because sqlWithFilter may rewrite their text, and the
// second comparison checks that rewrite.
void TstRejilla::sqlConFiltro()
{
    QFETCH(QString, sql);
    QFETCH(QString, fields);
    QFETCH(QString, cells);
    QFETCH(bool, texto);
    QFETCH(QString, expected);
    QFETCH(QString, cellsAfter);
    const QList<Column> f = fieldsOf(fields);
    QList<bv::FilterCell> c = cellsOf(f, cells);
    QCOMPARE(bv::sqlWithFilter(sql, c, f, texto), expected);
    QCOMPARE(cellsText(c), cellsAfter);
}

// Keywords are upper-cased, while quoted literals, bracketed names and accented aliases keep their
// case.
void TstRejilla::upperKeywordsKeepsLiterals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("literal") << "select Nombre from t where x = 'order by' order by 1"
                             << "SELECT Nombre FROM t WHERE x = 'order by' ORDER BY 1";
    QTest::newRow("brackets") << "select [from] as [select] from t" << "SELECT [from] AS [select] FROM t";
    QTest::newRow("accented alias") << "select dir_pob as Población from t" << "SELECT dir_pob AS Población FROM t";
}

void TstRejilla::upperKeywordsKeepsLiterals()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(bv::upperKeywords(sql), expected);
}

// From these checks, UltimaPosicion counts from 1: the last '.' of "a.b.c" is at 4, and it gives 0
// when the text is absent. IndiceCampo matches names without regard to case and gives 0 for an
// unknown name, which is also the index of the first field.
void TstRejilla::smallRoutines()
{
    QCOMPARE(QuitarPuntosSobrantes("1.234.5"), QString("1.2345"));
    QCOMPARE(QuitarPuntosSobrantes("12"), QString("12"));
    QCOMPARE(QuitarMax("MAX(T.IMPORTE)"), QString("T.IMPORTE"));
    QCOMPARE(QuitarMax("MAXIMO"), QString("MAXIMO"));
    QCOMPARE(UltimaPosicion("a.b.c", "."), 4);
    QCOMPARE(UltimaPosicion("abc", "."), 0);
    QCOMPARE(ReemplazarTexto("1-2-3", "-", "/"), QString("1/2/3"));
    QCOMPARE(IndiceCampo({"A", "B", "C"}, "c"), 2);
    QCOMPARE(IndiceCampo({"A", "B"}, "Z"), 0);
    QCOMPARE(ListaSelect("select distinct a, b from t"), QString("A, B"));
    QCOMPARE(bv::withoutOrderBy("SELECT A FROM T WHERE B = 'ORDER BY' ORDER BY A DESC"),
             QString("SELECT A FROM T WHERE B = 'ORDER BY'"));
    // firstRowOnly puts TOP 1 after DISTINCT and leaves a statement that already has a TOP
    // untouched.
    QCOMPARE(bv::firstRowOnly("SELECT DISTINCT A FROM T"), QString("SELECT DISTINCT TOP 1 A FROM T"));
    QCOMPARE(bv::firstRowOnly("SELECT TOP 5 A FROM T"), QString("SELECT TOP 5 A FROM T"));
}

// Repeated calls on the same column with the flag set go around a cycle. The first gives mark "A"
// and returns empty, the next returns "Desc", and the one after returns empty again. With the flag
// false, no mark is set.
void TstRejilla::sortMarks()
{
    bv::Rejilla grid;
    bv::XArray a;
    // As the xarray test shows, the arguments are the lower and upper bounds of dimension 1, then
    // of dimension 2. Here that means rows 0..1 and three columns 0..2, one for each header.
    a.ReDim(0, 1, 0, 2);
    grid.setArray(a, {"A", "B", "C"});
    QCOMPARE(OrdenarColumna(1, &grid, false), QString());
    QCOMPARE(grid.sortMark(1), QString());
    QCOMPARE(OrdenarColumna(1, &grid, true), QString());
    QCOMPARE(grid.sortMark(1), QString("A"));
    QCOMPARE(grid.headPicture(1), 18);
    QCOMPARE(grid.headPicturePosition(1), 3);
    QCOMPARE(OrdenarColumna(1, &grid, true), QString("Desc"));
    QCOMPARE(grid.headPicture(1), 19);
    QCOMPARE(OrdenarColumna(1, &grid, true), QString());
    QCOMPARE(grid.headPicture(1), 18);
    // Sorting another column clears the mark on column 1 and changes its picture position.
    OrdenarColumna(2, &grid, true);
    QCOMPARE(grid.sortMark(1), QString());
    QCOMPARE(grid.headPicturePosition(1), 7);
    QCOMPARE(grid.sortMark(2), QString("A"));
}

// An array that was never given bounds counts as empty, as does a null pointer, and UpperBound on
// such an array throws BvError.
void TstRejilla::xarray()
{
    bv::XArray never;
    QVERIFY(XArrayVacio(&never));
    QVERIFY(XArrayVacio(nullptr));
    QVERIFY_THROWS_EXCEPTION(BvError, never.UpperBound(1));

    bv::XArray a;
    a.ReDim(0, 2, 0, 1);
    a.setValue(2, 1, "x");
    QVERIFY(!XArrayVacio(&a));
    QCOMPARE(a.UpperBound(1), 2);
    // Emptying keeps the bounds of the second dimension: UpperBound(2) is still 1 afterwards.
    VaciarXArray(&a);
    QVERIFY(XArrayVacio(&a));
    QCOMPARE(a.UpperBound(2), 1);

    // rows counted from 1 empty as well
    bv::XArray b;
    b.ReDim(1, 3, 0, 0);
    VaciarXArray(&b);
    QVERIFY(XArrayVacio(&b));
}

namespace {

// Assigning a new fixture destroys the one left by the previous test, so each test starts from a
// fresh "Pruebas" database. The rows include a doubled quote in a name, a NULL saldo and a NULL
// alta.
QString openDb(std::unique_ptr<DbFixture> &fx)
{
    fx = std::make_unique<DbFixture>();
    const QString c = DbFixture::create(QStringLiteral("Pruebas"));
    // Dates are stored as "dd/mm/yyyy" text, the same form the date filter cells compare against.
    EjecutarSql("CREATE TABLE clientes (cod nvarchar(5) NOT NULL, nom nvarchar(40) NULL, saldo money NULL, alta datetime NULL)", c);
    const QStringList rows = {
        "INSERT INTO clientes VALUES ('001', 'García López', 12.5, '15/03/2024')",
        "INSERT INTO clientes VALUES ('002', 'Gómez', 100, '01/01/2023')",
        "INSERT INTO clientes VALUES ('003', 'O''Brien', 7.25, NULL)",
        "INSERT INTO clientes VALUES ('004', 'Gardel', NULL, '15/03/2024')"};
    for (const QString &r : rows) EjecutarSql(r, c);
    return c;
}

// Table "muchas" (n, v) with `rows` rows of Pruebas; v is n as a text, or "x" at row `bad`.
void fillMany(const QString &cadena, int rows, int bad = -1)
{
    // All the inserts run inside one transaction and are committed together at the end. The bad
    // row receives the text "x" in v, in place of its number.
    EjecutarSql("CREATE TABLE muchas (n int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)", cadena);
    bv::db::Transaction tx(cadena);
    for (int i = 0; i < rows; ++i)
        EjecutarSql(QStringLiteral("INSERT INTO muchas VALUES (%1, '%2')").arg(i).arg(i == bad ? QStringLiteral("x") : QString::number(i)),
                    cadena);
    tx.commit();
}

// Whether another program can write into Pruebas now (no read lock of ours on the file).
bool othersCanWrite()
{
    // Opens a second, separate SQLite connection to the same file, with the same functions
    // registered. It then tries a no-op UPDATE and waits at most 10 ms for a lock. A failure means
    // a statement of the grid still holds the file.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Pruebas")).constData(), &db);
    bv::db::registerSqliteFunctions(db, QStringLiteral("Pruebas"));
    sqlite3_busy_timeout(db, 10);
    const int rc = sqlite3_exec(db, "UPDATE clientes SET nom = nom WHERE cod = '001'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Reads column 0 of every record through value(). SinNulo turns a NULL into text so the list can
// be compared.
QStringList column0(bv::DataControl &dc)
{
    QStringList out;
    for (int r = 0; r < dc.recordCount(); ++r) out << SinNulo(dc.value(r, 0));
    return out;
}

} // namespace

void TstRejilla::grid()
{
    cadena = openDb(fx);
    bv::DataControl dc;
    bv::Rejilla grid;
    grid.setDataSource(&dc);
    grid.setFilterBar(true);
    grid.resize(500, 300);
    grid.show();
    dc.ConnectionString = cadena;
    dc.RecordSource = "SELECT cod, nom AS Nombre, saldo, alta FROM clientes ORDER BY cod";
    dc.refresh();
    // Four columns are shown, column 1 is reported under its alias, and the money column saldo is
    // reported as adCurrency.
    QCOMPARE(grid.columnCountGrid(), 4);
    QCOMPARE(grid.columnDataField(1), QString("Nombre"));
    QCOMPARE(dc.field(2).type, int(bv::db::adCurrency));
    QVERIFY(grid.filterCell(3) != nullptr);
    QVERIFY(grid.hasCurrentRow());
    QCOMPARE(grid.row(), 0);

    // column state survives a refresh of the same fields
    grid.setHeadForeColor(1, Qt::red);
    // Because the refresh brings back the same fields, the header colour and the filter text
    // survive it.
    grid.setFilterText(1, "ga");
    dc.refresh();
    QCOMPARE(grid.headForeColor(1), QColor(Qt::red));
    QCOMPARE(grid.filterText(1), QString("ga"));

    // F3 goes to the first filter cell; nothing with an empty list
    grid.setFocus();
    // F3 sends focus to the first filter cell and changes the marquee style. LimpiarBarraFiltro
    // below sets the style back.
    TeclaRejilla(Qt::Key_F3, &grid, &dc);
    QCOMPARE(grid.marqueeStyle(), 6);
    QCOMPARE(grid.col(), 0);

    LimpiarBarraFiltro(&grid);
    QCOMPARE(grid.filterText(1), QString());
    QCOMPARE(grid.headForeColor(1), bv::oleColor(0x80000012));
    QCOMPARE(grid.marqueeStyle(), 3);
}

void TstRejilla::filterOnGrid()
{
    cadena = openDb(fx);
    bv::DataControl dc;
    bv::Rejilla grid;
    grid.setDataSource(&dc);
    grid.setFilterBar(true);
    dc.ConnectionString = cadena;
    const QString sql = "SELECT cod, nom AS Nombre, saldo, alta FROM clientes WHERE cod <> '999' ORDER BY cod";
    dc.RecordSource = sql;
    dc.refresh();
    // The spy is created after the first refresh, so it counts only the refreshes that
    // FiltrarRejilla itself causes.
    QSignalSpy refreshes(&dc, &bv::DataControl::refreshed);

    // nothing typed: the statement is unchanged and not queried again
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    QCOMPARE(refreshes.count(), 0);

    grid.setFilterText(1, "ga");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    QCOMPARE(refreshes.count(), 1);
    // "ga" is a prefix match: it finds the two names beginning with Ga, in rows 001 and 004.
    QCOMPARE(column0(dc), QStringList({"001", "004"}));

    // the apostrophe goes, the rest is searched
    grid.setFilterText(1, "O'B");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    QCOMPARE(grid.filterText(1), QString("OB"));
    // With no match, both the rows and RecordSource are left as they were: the statement still
    // holds 'ga%', not the new text.
    QCOMPARE(column0(dc), QStringList({"001", "004"}));  // no match: previous rows stay
    QVERIFY(dc.RecordSource.contains("'ga%'"));

    // "%" is the wildcard; the currency column filters from a number
    grid.setFilterText(1, "%mez");
    grid.setFilterText(2, "10,");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    // "10," becomes "10." and the money column filters with >=. 'García López' has 12.5 but fails
    // "%mez", so only 002 (Gómez, 100) matches.
    QCOMPARE(grid.filterText(2), QString("10."));
    QCOMPARE(column0(dc), QStringList({"002"}));

    // "_" and "[" match as typed ("%" stays the wildcard)
    grid.setFilterText(2, "");
    grid.setFilterText(1, "g_");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    // No name contains a literal "g_", so the filter finds nothing and the previous rows stay.
    // This shows the underscore is not taken as a wildcard.
    QCOMPARE(column0(dc), QStringList({"002"}));  // no name has "g_": previous rows stay
    QCOMPARE(grid.filterText(1), QString("g_"));

    // a date cell
    grid.setFilterText(1, "");
    grid.setFilterText(2, "");
    grid.setFilterText(3, "15/03/2024");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    QCOMPARE(column0(dc), QStringList({"001", "004"}));

    // every cell emptied: the statement of the start
    grid.setFilterText(3, "");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    // With every cell empty, the statement returns to its starting form with its keywords
    // upper-cased, and all four rows come back.
    QCOMPARE(dc.RecordSource, bv::upperKeywords(sql));
    QCOMPARE(dc.recordCount(), 4);
}

void TstRejilla::failingFilterIsReported()
{
    cadena = openDb(fx);
    bv::ScriptedDialogs dialogs;
    bv::DataControl dc;
    bv::Rejilla grid;
    grid.setDataSource(&dc);
    grid.setFilterBar(true);
    dc.ConnectionString = cadena;
    // the column expression names a column the table lacks once it is filtered
    dc.RecordSource = "SELECT cod, nom AS Nombre FROM clientes";
    dc.refresh();
    dc.RecordSource = "SELECT cod, nope AS Nombre FROM clientes";
    grid.setFilterText(1, "x");
    FiltrarRejilla(&grid, &dc, dc.RecordSource, false);
    // The failure is reported once through the scripted dialogs, and the filter cell is cleared.
    QCOMPARE(dialogs.standards.size(), 1);
    QVERIFY(dialogs.standards[0].text.contains(":\r\n"));
    QCOMPARE(grid.filterText(1), QString());
}

void TstRejilla::pagesReadOnDemand()
{
    cadena = openDb(fx);
    const int rows = 3000;
    fillMany(cadena, rows);
    bv::DataControl dc;
    bv::Rejilla grid;
    grid.setDataSource(&dc);
    grid.resize(400, 300);
    grid.show();
    dc.ConnectionString = cadena;
    dc.RecordSource = "SELECT n, v + '.' AS texto FROM muchas ORDER BY n";
    dc.refresh();
    grid.viewport()->repaint();
    // the first page is on screen while the statement still holds the rest
    QCOMPARE(dc.rowCount(), bv::DataControl::PageSize);
    QVERIFY(dc.canFetchMore({}));
    QVERIFY(!dc.isEmpty());
    QVERIFY(!othersCanWrite());
    QCOMPARE(grid.model()->data(grid.model()->index(0, 1)).toString(), QString("0."));
    QCOMPARE(dc.field(1).type, int(bv::db::adVarWChar));
    // a value past the rows read reads up to it; the view's rows stay
    QCOMPARE(dc.value(1000, 0).toInt(), 1000);
    QCOMPARE(dc.rowCount(), bv::DataControl::PageSize);
    // scrolling to the end shows every row, in order
    for (int i = 0; i < 100 && dc.canFetchMore({}); ++i) {
        grid.scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(dc.rowCount(), rows);
    for (int r = 0; r < rows; r += 97) QCOMPARE(grid.model()->data(grid.model()->index(r, 0)).toString(), QString::number(r));
    QCOMPARE(grid.model()->data(grid.model()->index(rows - 1, 1)).toString(), QString("2999."));
    QCOMPARE(dc.recordCount(), qint64(rows));
    // Once every row has been read the statement is finished, so the lock is released.
    QVERIFY(othersCanWrite());

    // the count is exact before scrolling; "any rows?" reads nothing more
    dc.refresh();
    QCOMPARE(dc.recordCount(), qint64(rows));
    QCOMPARE(dc.rowCount(), bv::DataControl::PageSize);
    dc.RecordSource = "SELECT n FROM muchas WHERE n < 0";
    dc.refresh();
    QVERIFY(dc.isEmpty());
    QVERIFY(!dc.canFetchMore({}));
}

// A large result replaced by a refresh is freed as the event loop goes round, after the new
// rows are in place, and freed whole.
void TstRejilla::replacedRowsFreedAfterwards()
{
    cadena = openDb(fx);
    fillMany(cadena, 3000);
    bv::DataControl dc;
    dc.ConnectionString = cadena;
    dc.RecordSource = "SELECT n, v FROM muchas ORDER BY n";
    dc.refresh();
    QCOMPARE(dc.recordCount(), qint64(3000));
    // The string shares its data with the stored row, so isDetached tells whether the old rows are
    // still held.
    QString kept = dc.value(2500, 1).toString();  // shares its text with the row read
    QCOMPARE(kept, QString("2500"));
    QVERIFY(!kept.isDetached());
    dc.RecordSource = "SELECT n, v FROM muchas WHERE n < 10 ORDER BY n";
    dc.refresh();
    QCOMPARE(dc.rowCount(), 10);
    // The old rows are still held right after the refresh, and QTRY_VERIFY turns the event loop
    // until they are released.
    QVERIFY(!kept.isDetached());
    QTRY_VERIFY(kept.isDetached());
    // a small result goes at once
    QString small = dc.value(5, 1).toString();
    // The small result is released at once on close.
    dc.close();
    QVERIFY(small.isDetached());
}

void TstRejilla::laterPageFailureIsShown()
{
    cadena = openDb(fx);
    // Row 1000 holds "x", so the conversion fails there, and rows 0..999 are read before the
    // failure.
    fillMany(cadena, 2000, 1000);
    bv::ScriptedDialogs dialogs;
    bv::DataControl dc;
    bv::Rejilla grid;
    grid.setDataSource(&dc);
    grid.resize(400, 300);
    grid.show();
    dc.ConnectionString = cadena;
    dc.RecordSource = "SELECT CONVERT(int, v) AS v FROM muchas ORDER BY n";
    dc.refresh();
    QCOMPARE(dc.rowCount(), bv::DataControl::PageSize);
    for (int i = 0; i < 100 && dc.canFetchMore({}); ++i) {
        grid.scrollToBottom();
        QCoreApplication::processEvents();
    }
    // the rows before the failing one stay; the failure was shown once
    QCOMPARE(dc.rowCount(), 1000);
    QCOMPARE(dialogs.standards.size(), 1);
    QVERIFY2(dialogs.standards[0].text.contains(QString::fromUtf8("conversión")), qPrintable(dialogs.standards[0].text));
    QVERIFY(othersCanWrite());
    // the grid works on
    QuitarFiltro(&grid, &dc);
    QCOMPARE(dc.rowCount(), bv::DataControl::PageSize);
}

// Each call restyles the same grid, so each check only covers the call just before it. The last
// call also checks the alternate row colour of the palette.
void TstRejilla::styles()
{
    bv::Rejilla grid;
    bv::XArray a;
    a.ReDim(0, 0, 0, 1);
    grid.setArray(a, {"A", "B"});
    EstiloRejilla(&grid, 0, true, 2, true);
    QCOMPARE(grid.headBackColor(), bv::oleColor(0x00B1CBBC));
    EstiloRejilla(&grid, 0, true, 2, false);
    QCOMPARE(grid.headBackColor(), bv::oleColor(0x00808000));
    EstiloRejilla(&grid, 0, false, 5, false);
    QCOMPARE(grid.headTextColor(), bv::oleColor(0x00FF8080));
    EstiloRejilla(&grid, 0, false, 9, false);
    QCOMPARE(grid.headBackColor(), QColor(Qt::black));
    QCOMPARE(grid.palette().color(QPalette::AlternateBase), bv::oleColor(0x00EBFCE4));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this .cpp file declares a Q_OBJECT class.
QTEST_MAIN(TstRejilla)
#include "tst_rejilla.moc"
