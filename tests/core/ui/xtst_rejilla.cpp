// Screenshots under X of the picker and of a styled grid with its filter bar, saved to the
// screenshots folder (tests/support/capturas.h).
#include "capturas.h"
#include "../db/dbfixture.h"

#include "controles.h"
#include "conversion.h"
#include "felegir.h"
#include "rejilla.h"

#include <QDir>
#include <QLineEdit>
#include <QTimer>

// initTestCase creates one database and the clientes table shared by all slots. pickerOverManyRows
// adds and drops its own table.
class XtstRejilla : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString cadena;
    QString path(const QString &name) const { return bv::test::shotPath(name); }

private slots:
    void initTestCase()
    {
        // The fixture is built before DbFixture::create is called and is kept in fx for the whole
        // run.
        fx = std::make_unique<DbFixture>();
        cadena = DbFixture::create("Pruebas");
        EjecutarSql("CREATE TABLE clientes (cod nvarchar(5) NOT NULL, nom nvarchar(40) NULL, saldo money NULL, alta datetime NULL)", cadena);
        const QStringList nombres = {"García López, Ana", "Gómez Ruiz, Luis", "O'Brien, John", "Pérez Sanz, Eva",
                                     "Muñoz Gil, Íñigo", "Nuñez Vera, Marta", "Ibáñez Soto, Pablo", "Ruiz Mena, Carla"};
        for (int i = 0; i < nombres.size(); ++i)
            EjecutarSql(QString("INSERT INTO clientes VALUES ('%1', %2, %3, '%4/03/2024')")
                            .arg(i + 1, 3, 10, QChar('0')).arg(bv::sqlQuote(nombres[i])).arg(i * 125.5).arg(i + 10),
                        cadena);
    }

    void picker()
    {
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT cod AS Código, nom AS Nombre, saldo AS Saldo, alta AS Alta FROM clientes";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 2;
        f.Cabecera = "Clientes";
        f.mAlinea = "C,I,D,C,";
        QImage shot;
        // exec is modal and blocks. This timer, parented to f, fires inside exec's loop after 300
        // ms, types into filter cell 1, grabs, then rejects so exec returns. If it never runs,
        // shot stays null and the check below fails.
        QTimer::singleShot(300, &f, [&] {
            QTest::keyClicks(f.Dbgpri->filterCell(1), "%ez");
            QTest::qWait(200);
            shot = f.grab().toImage();
            f.reject();
        });
        f.exec();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(path("felegir")));
        // the header band shows the caller's text on its colour
        QCOMPARE(shot.pixelColor(f.LblCabecera->geometry().topLeft() + QPoint(200, 3)), bv::oleColor(0x00E5A88A));
    }

    void pickerOverManyRows()
    {
        // the list opens on its first page and scrolls down to the last row
        EjecutarSql("CREATE TABLE muchos (cod nvarchar(5) NOT NULL PRIMARY KEY, nom nvarchar(40) NULL)", cadena);
        {
            bv::db::Transaction tx(cadena);
            // The 3000 inserts share one transaction. Keys run from 00000 to 02999, padded to five
            // digits.
            for (int i = 0; i < 3000; ++i)
                EjecutarSql(QString("INSERT INTO muchos VALUES ('%1', 'Cliente %1')").arg(i, 5, 10, QChar('0')), cadena);
            tx.commit();
        }
        FElegir f;
        QLineEdit target;
        f.sSql = "SELECT cod AS Código, nom AS Nombre FROM muchos";
        f.CString = cadena;
        f.cControl = &target;
        f.Orden = 1;
        f.Cabecera = "Clientes";
        QImage first, last;
        int shownFirst = 0;
        QTimer::singleShot(300, &f, [&] {
            shownFirst = f.Datpri->rowCount();
            first = f.grab().toImage();
            // Each scroll to the bottom may fetch another page. There are at most 50 rounds,
            // ending early once canFetchMore reports nothing left.
            for (int i = 0; i < 50 && f.Datpri->canFetchMore({}); ++i) {
                f.Dbgpri->scrollToBottom();
                QTest::qWait(10);
            }
            f.Dbgpri->scrollToBottom();
            QTest::qWait(100);
            last = f.grab().toImage();
            f.reject();
        });
        f.exec();
        // Right after opening, only one page is expected to be loaded; after scrolling, all 3000
        // rows.
        QCOMPARE(shownFirst, int(bv::DataControl::PageSize));
        QCOMPARE(f.Datpri->rowCount(), 3000);
        QVERIFY(bv::test::saveShot(first, "felegir_muchas_inicio"));
        QVERIFY(bv::test::saveShot(last, "felegir_muchas_final"));
        EjecutarSql("DROP TABLE muchos", cadena);
    }

    void gridWithFilterBar()
    {
        QWidget w;
        w.resize(560, 260);
        bv::DataControl dc;
        auto *grid = new bv::Rejilla(&w);
        grid->setGeometry(5, 5, 550, 250);
        grid->setDataSource(&dc);
        dc.ConnectionString = cadena;
        dc.RecordSource = "SELECT cod AS Código, nom AS Nombre, saldo AS Saldo, alta AS Alta FROM clientes ORDER BY 2";
        dc.refresh();
        EstiloRejilla(grid, 0, true, 0, false);
        ActivarBarraFiltro(grid, &dc);
        OrdenarColumna(1, grid, true);
        // The filter text is entered as "12,5" but is expected to be read back as "12.5" at the
        // end.
        grid->setFilterText(2, "12,5");
        FiltrarRejilla(grid, &dc, dc.RecordSource, false);
        grid->resizeColumnsToContents();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Focus and column marking are set after the window is shown, so the grab includes them.
        grid->focusFilterCell(2);
        MarcarColumnaFiltro(grid, 0, 1);
        QTest::qWait(200);
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(path("rejilla")));
        QCOMPARE(grid->filterText(2), QString("12.5"));
    }
};

QTEST_MAIN(XtstRejilla)
#include "xtst_rejilla.moc"
