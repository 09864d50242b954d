// Client search on a fixture accounting companies database, answering the picker from a timer.
#include "../db/dbfixture.h"

#include "buscarcliente.h"
#include "controles.h"
#include "dialogs.h"
#include "felegir.h"
#include "rejilla.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// Returns the first visible FElegir among the top-level windows, or nullptr; hidden pickers are
// skipped.
FElegir *openPicker()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FElegir *>(w); f && f->isVisible()) return f;
    return nullptr;
}

// Once the picker is up: records its first column, then chooses the row whose first column
// is `choose` (or closes it when empty).
void answerPicker(QStringList *listed, const QString &choose)
{
    // BuscarCliente opens the picker and waits, so this 60 ms timer fires inside that wait. If no
    // picker is visible by then, it returns without answering.
    QTimer::singleShot(60, [listed, choose] {
        FElegir *f = openPicker();
        if (!f) return;
        int pick = -1;
        for (int r = 0; r < f->Datpri->recordCount(); ++r) {
            // Each row is listed as "first column/second column", nulls turned to empty text by
            // SinNulo, which matches the expected lists such as "11111111H/2".
            const QString v = SinNulo(f->Datpri->value(r, 0)) + "/" + SinNulo(f->Datpri->value(r, 1));
            *listed << v;
            if (v == choose) pick = r;
        }
        // An empty `choose` never matches a row, so it always ends with the close button.
        if (pick < 0) {
            f->Cmdcerrar->click();
            return;
        }
        // The row is made current before the copy button is clicked, so the copy takes that row.
        f->Dbgpri->setCurrentIndex(f->Datpri->index(pick, 0));
        f->Cmdcopiar->click();
    });
}

} // namespace

class TstBuscarCliente : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    // Connection string of the fixture database that init creates afresh for each test.
    QString cadena;

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        cadena = DbFixture::create("EmpreConta");
        const QStringList sql = {
            "CREATE TABLE dircon (dir_nif nvarchar(15) NOT NULL, dir_ndir tinyint NOT NULL, dir_ape1 nvarchar(60) NULL, "
            "dir_ape2 nvarchar(30) NULL, dir_nom nvarchar(30) NULL, dir_raz nvarchar(60) NULL, dir_pob nvarchar(40) NULL, "
            "dir_pro nvarchar(30) NULL, dir_tel nvarchar(15) NULL, dir_prin nvarchar(1) NULL, dir_baja nvarchar(1) NULL, "
            "PRIMARY KEY (dir_nif, dir_ndir))",
            "INSERT INTO dircon VALUES ('11111111H', 1, 'GARCIA', 'LOPEZ', 'ANA', 'Comercial Norte', 'Madrid', 'Madrid', '600111222', 'S', NULL)",
            "INSERT INTO dircon VALUES ('11111111H', 2, 'GARCIA', 'LOPEZ', 'ANA', 'Almacen', 'Getafe', 'Madrid', '915550000', 'N', 'N')",
            "INSERT INTO dircon VALUES ('22222222J', 1, 'RUIZ', 'GARCIA', 'LUIS', NULL, 'Soria', 'Soria', '975000000', 'S', 'N')",
            "INSERT INTO dircon VALUES ('33333333P', 1, 'O''BRIEN', 'SMITH', 'JOHN', NULL, 'Cork', 'Cork', '600999888', 'S', NULL)",
            "INSERT INTO dircon VALUES ('44444444A', 1, 'GARCIA', 'BAJA', 'EVA', NULL, 'Soria', 'Soria', '600000001', 'S', 'S')",
            "INSERT INTO dircon VALUES ('CONTADO', 1, 'GARCIA', 'CONTADO', 'X', NULL, NULL, NULL, '600', 'S', NULL)",
            "INSERT INTO dircon VALUES ('REGULARIZ', 1, 'GARCIA', 'R', 'X', NULL, NULL, NULL, NULL, 'S', NULL)",
            "INSERT INTO dircon VALUES ('RETENCION', 1, 'GARCIA', 'R', 'X', NULL, NULL, NULL, NULL, 'S', NULL)",
            "INSERT INTO dircon VALUES ('55555555K', 1, 'PEREZ', 'PEREZ', 'EVA', 'Garcia e Hijos', 'Lugo', 'Lugo', '982000000', 'S', NULL)",
            "INSERT INTO dircon VALUES ('66666666Q', 1, 'SANZ', 'SANZ', 'PIA', 'Ofertas 50% Sur', 'Vigo', 'Vigo', '986111000', 'S', NULL)",
            "INSERT INTO dircon VALUES ('77777777B', 1, 'MATA', 'MATA', 'JON', 'Taller_Norte [B]', 'Vigo', 'Vigo', '986111001', 'S', NULL)",
            "INSERT INTO dircon VALUES ('88888888Y', 1, 'MATA', 'MATA', 'LEO', 'TalleriNorte', 'Vigo', 'Vigo', '986111002', 'S', NULL)"};
        for (const QString &s : sql) EjecutarSql(s, cadena);
        // The new database must be the registered EmpreConta connection, since that is the one the
        // search is expected to query.
        QCOMPARE(appState().Conexiones.EmpreConta, cadena);
    }

    // Lists come in id then address-number order. 44444444A (dir_baja 'S') and the CONTADO,
    // REGULARIZ and RETENCION ids never appear, even where they match. For example, "GARCIA" finds
    // both 11111111H addresses, 22222222J by its second surname, and 55555555K by its trade name
    // "Garcia e Hijos".
    void search_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("listed");
        const QStringList all = {"11111111H/1", "11111111H/2", "22222222J/1", "33333333P/1", "55555555K/1",
                                 "66666666Q/1", "77777777B/1", "88888888Y/1"};
        QTest::newRow("empty lists all") << "" << all;
        QTest::newRow("0 lists all") << "0" << all;
        QTest::newRow("one word: names, trade name, id")
            << "GARCIA" << QStringList({"11111111H/1", "11111111H/2", "22222222J/1", "55555555K/1"});
        QTest::newRow("two words: full name surname first") << "GARCIA LOPEZ" << QStringList({"11111111H/1", "11111111H/2"});
        QTest::newRow("two words: trade name") << "Comercial Norte" << QStringList({"11111111H/1"});
        // "600" matches the phones 600111222 and 600999888; CONTADO's phone "600" is left out with
        // the other excluded ids.
        QTest::newRow("number: phone and id") << "600" << QStringList({"11111111H/1", "33333333P/1"});
        QTest::newRow("id digits") << "2222" << QStringList({"22222222J/1"});
        // The quote is doubled inside the SQL text, as conditionText shows, so the search neither
        // breaks nor misses.
        QTest::newRow("apostrophe") << "O'BRI" << QStringList({"33333333P/1"});
        // Typed wildcard characters are searched as characters.
        QTest::newRow("percent as typed") << "50%" << QStringList({"66666666Q/1"});
        // Only one trade name holds a '%', so a lone percent must not act as a match-all.
        QTest::newRow("percent alone") << "%" << QStringList({"66666666Q/1"});
        // 88888888Y's "TalleriNorte" must not match, so the underscore is not treated as a
        // one-character wildcard.
        QTest::newRow("underscore in a name") << "Taller_N" << QStringList({"77777777B/1"});
        QTest::newRow("bracket") << "[B]" << QStringList({"77777777B/1"});
    }

    // Closing the picker without a choice makes BuscarCliente return empty, clear the box and show
    // no standard message.
    void search()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, listed);
        bv::ScriptedDialogs dialogs;
        QWidget form;
        auto *caja = new QLineEdit(&form);
        auto *num = new QLineEdit(&form);
        caja->setText(texto);
        QStringList seen;
        answerPicker(&seen, QString());
        QCOMPARE(BuscarCliente(caja, num), QString());
        QCOMPARE(seen, listed);
        QVERIFY(dialogs.standards.isEmpty());  // closing without a choice says nothing
        QCOMPARE(caja->text(), QString());
    }

    // Choosing a row puts the id in the box, the address number in the second box, and "surname
    // surname name" in the box's Tag property. The second search reuses the same widgets and picks
    // address 2.
    void choose()
    {
        bv::ScriptedDialogs dialogs;
        QWidget form;
        auto *caja = new QLineEdit(&form);
        auto *num = new QLineEdit(&form);
        caja->setText("O'BRIEN");
        QStringList seen;
        answerPicker(&seen, "33333333P/1");
        QCOMPARE(BuscarCliente(caja, num), QString("33333333P"));
        QCOMPARE(caja->text(), QString("33333333P"));
        QCOMPARE(num->text(), QString("1"));
        QCOMPARE(caja->property("Tag").toString(), QString("O'BRIEN SMITH JOHN"));
        QVERIFY(dialogs.standards.isEmpty());

        caja->setText("LOPEZ");
        seen.clear();
        answerPicker(&seen, "11111111H/2");
        QCOMPARE(BuscarCliente(caja, num), QString("11111111H"));
        QCOMPARE(num->text(), QString("2"));
        QCOMPARE(caja->property("Tag").toString(), QString("GARCIA LOPEZ ANA"));
    }

    void chosenRowGoneIsReported()
    {
        bv::ScriptedDialogs dialogs;
        QWidget form;
        auto *caja = new QLineEdit(&form);
        auto *num = new QLineEdit(&form);
        caja->setText("SMITH");
        QStringList seen;
        // the client is withdrawn while the picker is open
        QTimer::singleShot(30, [this] { EjecutarSql("UPDATE dircon SET dir_baja = 'S' WHERE dir_nif = '33333333P'", cadena); });
        answerPicker(&seen, "33333333P/1");
        QCOMPARE(BuscarCliente(caja, num), QString());
        QCOMPARE(dialogs.standards.size(), 1);
        QCOMPARE(dialogs.standards[0].text, QString(" No se encontraron resultados para la búsqueda especificada. "));
        QCOMPARE(dialogs.standards[0].flags, 16);
    }

    void conditionText()
    {
        // Digits alone search the phone and the id. One word searches the name fields, the trade
        // name and the id. Text with a blank searches the trade name or surnames and name joined
        // by blanks. In every case a quote is doubled.
        QCOMPARE(CondicionBuscarCliente("600"),
                 QString(" AND (dir_tel LIKE '%600%' OR Dir_Nif like '%600%');"));
        QCOMPARE(CondicionBuscarCliente("O'B"),
                 QString(" AND (Dir_nom LIKE '%O''B%' or Dir_ape1 LIKE '%O''B%' OR Dir_ape2 LIKE '%O''B%' or "
                         "Dir_raz LIKE '%O''B%' OR Dir_Nif like '%O''B%');"));
        QCOMPARE(CondicionBuscarCliente("A B"),
                 QString(" AND (Dir_raz LIKE '%A B%' OR Dir_ape1 + ' ' + Dir_ape2 + ' ' + Dir_nom LIKE '%A B%');"));
    }
};

// QTEST_MAIN builds the application object the picker and line edits need.
QTEST_MAIN(TstBuscarCliente)
#include "tst_buscarcliente.moc"
