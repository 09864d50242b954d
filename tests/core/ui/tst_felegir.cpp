// The picker dialog over a real embedded database: choosing, closing, creating, the proposal of
// a new code for an empty list, sorting by header, the filter bar and the list parsing.
#include "../db/dbfixture.h"

#include "controles.h"
#include "conversion.h"
#include "dialogs.h"
#include "felegir.h"
#include "formularios.h"
#include "rejilla.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// Runs the dialog modally; `act` runs once the activation is over (unless it closed).
int run(FElegir &f, const std::function<void()> &act = {})
{
    // The timer has the dialog as its context, so it is dropped if the dialog goes first. f is
    // captured by reference and act by copy.
    QTimer::singleShot(50, &f, [&f, act] {
        // On a slow machine showing the list can outlast the 50 ms: let the activation it
        // queued run before acting.
        QCoreApplication::processEvents();
        // act is skipped when the dialog has already closed, as happens in badStatement, where the
        // statement fails.
        if (f.isVisible() && act) act();
        // Rejecting whatever is still open ends exec, so a test whose action leaves the dialog up
        // never blocks.
        if (f.isVisible()) f.reject();
    });
    return f.exec();
}

QStringList col0(bv::DataControl *dc)
{
    QStringList out;
    // Reads column 0 of every record, passed through SinNulo, so sort and filter results compare
    // as plain string lists.
    for (int r = 0; r < dc->recordCount(); ++r) out << SinNulo(dc->value(r, 0));
    return out;
}

} // namespace

class TstFElegir : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString cadena;

private slots:
    void init()
    {
        // Qt Test calls init before each test function, so every test gets a new fixture and a new
        // 'Pruebas' database.
        fx = std::make_unique<DbFixture>();
        cadena = DbFixture::create("Pruebas");
        // Rows are inserted out of code order (B22, A11, C33), so a sorted list differs from
        // insertion order. A11 has a NULL name and country FR, B22 an empty country, and C33
        // country PT. The four code tables start empty.
        const QStringList sql = {
            "CREATE TABLE personal (dec nvarchar(15) NOT NULL, ndir int NULL, nombre nvarchar(40) NULL, pais nvarchar(2) NULL)",
            "INSERT INTO personal VALUES ('B22', 2, 'Beta', '')",
            "INSERT INTO personal VALUES ('A11', 10, NULL, 'FR')",
            "INSERT INTO personal VALUES ('C33', 1, 'Gamma', 'PT')",
            "CREATE TABLE empresas (cod nvarchar(3) NOT NULL, nom nvarchar(20) NULL)",
            "CREATE TABLE datos (cod nvarchar(4) NOT NULL, nom nvarchar(20) NULL)",
            "CREATE TABLE ramas (cod nvarchar(4) NOT NULL, nom nvarchar(20) NULL)",
            "CREATE TABLE otra (cod nvarchar(4) NOT NULL, nom nvarchar(20) NULL)"};
        for (const QString &s : sql) EjecutarSql(s, cadena);
    }

    void chooseWithEnter()
    {
        bv::ScriptedDialogs dialogs;
        FElegir f;
        QLineEdit target, second;
        target.setText("before");
        f.sSql = "SELECT dec, nombre, ndir, pais FROM personal;";
        f.CString = cadena;
        f.cControl = &target;
        f.cControl3 = &second;
        // With ElegirNif set, the chosen row's third and fourth columns are expected back in Mndir
        // and MPais.
        f.ElegirNif = true;
        f.Orden = 1;
        QString sorted;
        run(f, [&] {
            // Orden = 1 sorts by the first column. sqlOrden returns the statement without its
            // semicolon, plus 'ORDER BY 1 ' ending in a blank, where headerSort later gets 'Desc'.
            sorted = f.sqlOrden();
            QVERIFY(f.Dbgpri->filterActive());
            QCOMPARE(f.Dbgpri->sortMark(0), QString("A"));
            QCOMPARE(f.Dbgpri->headPicture(0), 18);
            // Return in the first filter cell chooses the current row, which is A11 after the
            // ascending sort.
            QTest::keyClick(f.Dbgpri->filterCell(0), Qt::Key_Return);
        });
        QCOMPARE(sorted, QString("SELECT dec, nombre, ndir, pais FROM personal ORDER BY 1 "));
        QCOMPARE(target.text(), QString("A11"));
        QCOMPARE(f.mVariable, QString());        // Null second column
        QCOMPARE(target.property("Tag").toString(), QString());
        // cControl3 receives the third column: ndir = 10 for A11.
        QCOMPARE(second.text(), QString("10"));
        QCOMPARE(f.MPais, QString("FR"));
        QCOMPARE(f.Mndir, QString("10"));
        // Choosing a row whose second column is NULL shows no message.
        QVERIFY(dialogs.messages.isEmpty());
        // closing resets the statement, the alignments and the proposed code
        QVERIFY(f.sSql.isEmpty());
        QCOMPARE(f.SigCrear, QString("0"));
    }

    void emptyCountryIsSpain()
    {
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT dec, nombre, ndir, pais FROM personal WHERE dec = 'B22'";
        f.CString = cadena;
        f.cControl = &target;
        f.ElegirNif = true;
        f.Orden = 1;
        // Cmdcopiar chooses like Return. B22's empty pais must come back as 'ES', and the name
        // goes both to mVariable and to the target's Tag property.
        run(f, [&] { f.Cmdcopiar->click(); });
        QCOMPARE(target.text(), QString("B22"));
        QCOMPARE(f.mVariable, QString("Beta"));
        QCOMPARE(target.property("Tag").toString(), QString("Beta"));
        QCOMPARE(f.MPais, QString("ES"));
        QCOMPARE(f.Mndir, QString("2"));
    }

    void closeEmptiesTarget()
    {
        FElegir f;
        QLineEdit target;
        target.setText("before");
        f.sSql = "SELECT dec, nombre FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        // Closing with Cmdcerrar empties the target instead of keeping its old text, and does not
        // set Botoncrear.
        run(f, [&] { f.Cmdcerrar->click(); });
        QCOMPARE(target.text(), QString());
        QVERIFY(!f.Botoncrear);

        // The same dialog is reused. sSql is set again because closing clears it, and the reject
        // from run (Esc) must empty the target too.
        target.setText("again");
        f.sSql = "SELECT dec, nombre FROM personal";
        run(f);  // Esc
        QCOMPARE(target.text(), QString());
    }

    void insertCreatesEvenWithoutCrear()
    {
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT dec, nombre FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        run(f, [&] {
            // Cmdcrear stays disabled without Crear, yet Insert in a filter cell still sets
            // Botoncrear and closes with an empty target.
            QVERIFY(!f.Cmdcrear->isEnabled());
            QTest::keyClick(f.Dbgpri->filterCell(0), Qt::Key_Insert);
        });
        QVERIFY(f.Botoncrear);
        QCOMPARE(target.text(), QString());
    }

    void proposal_data()
    {
        // When the statement finds no rows, the dialog reports it. With Crear set, it writes a
        // proposed code to the target: '0001' for personal, '001' for empresas, SigCrear's '0042'
        // for datos, and nothing for other tables. For ramas the dialog stays open with Cmdcopiar
        // disabled. Without Crear, nothing is proposed.
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<bool>("crear");
        QTest::addColumn<QString>("propuesto");
        QTest::addColumn<bool>("sigueAbierto");
        QTest::newRow("PERSONAL") << "personal" << true << "0001" << false;
        QTest::newRow("EMPRESAS") << "empresas" << true << "001" << false;
        QTest::newRow("DATOS") << "datos" << true << "0042" << false;
        QTest::newRow("other table") << "otra" << true << "" << false;
        QTest::newRow("RAMAS stays open") << "ramas" << true << "" << true;
        QTest::newRow("without Crear") << "empresas" << false << "" << false;
    }

    void proposal()
    {
        QFETCH(QString, tabla);
        QFETCH(bool, crear);
        QFETCH(QString, propuesto);
        QFETCH(bool, sigueAbierto);
        bv::ScriptedDialogs dialogs;
        FElegir f;
        QLineEdit target;
        target.setText("x");
        // personal already has rows, so its statement filters on a code that does not exist. The
        // other tables are empty.
        f.sSql = tabla == "personal" ? "SELECT dec, nombre FROM personal WHERE dec = 'none'"
                                     : "SELECT cod, nom FROM " + tabla;
        f.CString = cadena;
        f.cControl = &target;
        f.Crear = crear;
        f.SigCrear = "0042";
        f.Orden = 1;
        bool open = false, selectEnabled = true;
        run(f, [&] {
            open = true;
            selectEnabled = f.Cmdcopiar->isEnabled();
            QTest::keyClick(f.Dbgpri, Qt::Key_Return);  // chooses nothing
        });
        // open is set only when the timer finds the dialog still visible, which in these rows is
        // ramas alone.
        QCOMPARE(open, sigueAbierto);
        if (sigueAbierto) QVERIFY(!selectEnabled);
        QCOMPARE(target.text(), propuesto);
        QVERIFY(!f.Botoncrear);
        // Every row shows exactly one message, the no-data text.
        QCOMPARE(dialogs.texts(), QStringList({"No existen datos en la condición especificada."}));
    }

    void headerSort()
    {
        FElegir f;
        QLineEdit target;
        // The literal 'order by x' in the WHERE must not be taken for an ORDER BY clause. The
        // lower-case keywords come back upper-cased in sqlOrden.
        f.sSql = "select dec, nombre, ndir from personal where dec <> 'order by x'";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        QStringList first, second, third;
        QString sql2, sql3;
        run(f, [&] {
            first = col0(f.Datpri);
            // A header click on the column already sorted ascending reverses it, so rows become
            // C33, B22, A11 and the statement ends in 'ORDER BY 1 Desc'.
            emit f.Dbgpri->headClick(0);
            second = col0(f.Datpri);
            sql2 = f.sqlOrden();
            QCOMPARE(f.Dbgpri->headPicture(0), 19);
            // a number column sorts by its base column
            emit f.Dbgpri->headClick(2);
            // Sorting by ndir orders on the qualified [personal].ndir. Its values 1, 2 and 10 give
            // C33, B22, A11, a numeric order; a text order ('1', '10', '2') would give C33, A11,
            // B22.
            third = col0(f.Datpri);
            sql3 = f.sqlOrden();
            QCOMPARE(f.Dbgpri->headPicturePosition(0), 7);
        });
        QCOMPARE(first, QStringList({"A11", "B22", "C33"}));
        QCOMPARE(second, QStringList({"C33", "B22", "A11"}));
        QCOMPARE(sql2, QString("SELECT dec, nombre, ndir FROM personal WHERE dec <> 'order by x' ORDER BY 1 Desc"));
        QCOMPARE(sql3, QString("SELECT dec, nombre, ndir FROM personal WHERE dec <> 'order by x' ORDER BY [personal].ndir "));
        QCOMPARE(third, QStringList({"C33", "B22", "A11"}));
    }

    void filterBar()
    {
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT dec, nombre FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        // Orden = 2 opens sorted on the second column, with that column current and its filter
        // cell focused.
        f.Orden = 2;
        QStringList filtered, sortedFiltered;
        run(f, [&] {
            QCOMPARE(f.Dbgpri->col(), 1);
            QLineEdit *cell = f.Dbgpri->filterCell(1);
            QVERIFY(cell->hasFocus());
            // Typing '%m' into the nombre filter must leave only C33 (Gamma).
            QTest::keyClicks(cell, "%m");
            filtered = col0(f.Datpri);
            // Re-sorting by header keeps the filter applied.
            emit f.Dbgpri->headClick(0);
            sortedFiltered = col0(f.Datpri);
            f.Dbgpri->focusFilterCell(1);
            // Return is sent from the refocused filter cell and chooses the only remaining row.
            QTest::keyClick(cell, Qt::Key_Return);
        });
        QCOMPARE(filtered, QStringList({"C33"}));
        QCOMPARE(sortedFiltered, QStringList({"C33"}));
        QCOMPARE(target.text(), QString("C33"));
    }

    void choosingErrorsAreReported_data()
    {
        // In the first row, the chosen first column is A11's NULL name.
        QTest::addColumn<QString>("sql");
        QTest::newRow("Null first column") << "SELECT nombre, dec FROM personal WHERE dec = 'A11'";
        QTest::newRow("one column") << "SELECT dec FROM personal";
    }

    void choosingErrorsAreReported()
    {
        QFETCH(QString, sql);
        bv::ScriptedDialogs dialogs;
        FElegir f;
        QLineEdit target;
        f.sSql = sql;
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        bool stillOpen = false;
        run(f, [&] {
            f.Cmdcopiar->click();
            stillOpen = f.isVisible();
            QTest::keyClick(f.Dbgpri->filterCell(0), Qt::Key_Return);
        });
        QVERIFY(stillOpen);
        // Cmdcopiar and Return each fail with a message, two in all, and the dialog stays open
        // between them. The first message uses flags 16, the value of the 'error' row in
        // stripIconForFlags_data.
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].flags, 16);
        QVERIFY(!dialogs.messages[0].prompt.isEmpty());
        QCOMPARE(target.text(), QString());
    }

    void badStatement()
    {
        bv::ScriptedDialogs dialogs;
        FElegir f;
        QLineEdit target;
        target.setText("x");
        f.sSql = "SELECT nope, dec FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        bool open = false;
        // The unknown column makes the query fail before the dialog shows, so act never runs. The
        // error message appears and the target is emptied.
        run(f, [&] { open = true; });
        QVERIFY(!open);
        QCOMPARE(dialogs.texts(), QStringList({"Revise los datos, existen errores en algún campo"}));
        QCOMPARE(target.text(), QString());
    }

    void alignmentsAndWidths()
    {
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT dec, nombre, ndir FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        // As listParsing shows, an entry counts only when a comma follows it. 'I,D,C' therefore
        // sets two columns, and the third column reads 3, the same code an unrecognised letter
        // gets.
        f.mAlinea = "I,D,C";
        f.Anchos = "1500,3000,800,";
        f.Cabecera = "Personas";
        QList<int> al;
        QList<int> widths;
        QString header;
        bool headerShown = false;
        run(f, [&] {
            for (int c = 0; c < 3; ++c) al << f.Dbgpri->columnAlignment(c);
            // Only the first two widths are read back, in twips, and 1500 and 3000 must come
            // through unchanged.
            for (int c = 0; c < 2; ++c) widths << f.Dbgpri->columnWidthTwips(c);
            header = f.LblCabecera->text();
            headerShown = f.LblCabecera->isVisible();
        });
        QCOMPARE(al, QList<int>({0, 1, 3}));
        QCOMPARE(widths, QList<int>({1500, 3000}));
        // The header text gets one leading blank.
        QCOMPARE(header, QString(" Personas"));
        QVERIFY(headerShown);
        // mAlinea is cleared once the dialog closes, like sSql.
        QVERIFY(f.mAlinea.isEmpty());
    }

    // Without widths given, the columns fit the rows on screen: a long name further down the
    // page read does not widen its column.
    void widthsFromRowsOnScreen_data()
    {
        QTest::addColumn<int>("longAt");
        QTest::addColumn<bool>("wide");
        QTest::newRow("on screen") << 1 << true;
        QTest::newRow("further down") << 250 << false;
    }
    void widthsFromRowsOnScreen()
    {
        QFETCH(int, longAt);
        QFETCH(bool, wide);
        const QString longName(20, QLatin1Char('W'));
        {
            // The 300 rows go in one transaction, with codes padded to four digits ('0001'). Only
            // row longAt gets the 20-letter name.
            bv::db::Transaction tx(cadena);
            for (int i = 0; i < 300; ++i)
                EjecutarSql(QStringLiteral("INSERT INTO otra VALUES ('%1', '%2')")
                                .arg(i, 4, 10, QLatin1Char('0'))
                                .arg(i == longAt ? longName : QStringLiteral("a")),
                            cadena);
            tx.commit();
        }
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT cod, nom FROM otra";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        int width = 0, longWidth = 0;
        run(f, [&] {
            width = f.Dbgpri->columnWidth(1);
            longWidth = f.Dbgpri->fontMetrics().horizontalAdvance(longName);
        });
        QVERIFY(longWidth > 0);
        // At row 1 the long name is on screen, and the column must be at least as wide as its
        // text. At row 250 it must not widen the column.
        QCOMPARE(width >= longWidth, wide);
    }

    void placedOverMainWindow()
    {
        QWidget principal;
        principal.setObjectName("Frmini1");
        principal.setGeometry(0, 0, 1200, 900);
        // The main window 'Frmini1' is registered with a 1200x900 geometry, and the dialog is
        // expected to centre over it.
        bv::registerForm(&principal);
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT dec, nombre FROM personal";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        int indice = -1, ninguno = -1;
        QPoint pos;
        QSize outer;
        run(f, [&] {
            indice = IndiceFormulario("felegir");
            ninguno = IndiceFormulario("NoCargado");
            pos = f.pos();
            outer = f.frameGeometry().size();
        });
        // While the picker is open it is found at index 1, and a name that is not loaded gives 0.
        QCOMPARE(indice, 1);
        QCOMPARE(ninguno, 0);
        // (reference - form) \ 2 - 100, in twips, on the outer sizes
        const QPoint expected(bv::twips((1200 * 15 - outer.width() * 15) / 2 - 100),
                              bv::twips((900 * 15 - outer.height() * 15) / 2 - 100));
        QCOMPARE(pos, expected);
        QCOMPARE(bv::loadedForms(), QList<QWidget *>({&principal}));  // closing unloads it
        bv::unregisterForm(&principal);
    }

    void listParsing_data()
    {
        // Entries are read only up to the last comma: 'I,D,C' gives two codes and 'I,D,C,' gives
        // three. I, D and C map to 0, 1 and 2. Anything else, including an empty entry or a
        // lower-case i, maps to 3.
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("no trailing comma") << "I,D,C" << QList<int>({0, 1});
        QTest::newRow("trailing comma") << "I,D,C," << QList<int>({0, 1, 2});
        QTest::newRow("other letters") << "X,,i," << QList<int>({3, 3, 3});
        QTest::newRow("empty") << "" << QList<int>();
    }

    void listParsing()
    {
        QFETCH(QString, lista);
        QFETCH(QList<int>, codes);
        QCOMPARE(FElegir::parseAlineaciones(lista), codes);
        // listEntries drops the empty piece after the trailing comma.
        QCOMPARE(FElegir::listEntries("1500,3000,800,"), QStringList({"1500", "3000", "800"}));
    }
};

QTEST_MAIN(TstFElegir)
#include "tst_felegir.moc"
