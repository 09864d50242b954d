// The client search box and the client card, through the launcher's hooks, on fixture
// accounting, payroll and income-tax databases.
#include <QtTest>

#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "empresas.h"
#include "empresastestdb.h"
#include "felegir.h"
#include "formularios.h"
#include "frmbuscli.h"
#include "frmdatcli.h"
#include "frmempresas.h"
#include "frmini1.h"
#include "ganchos.h"
#include "rejilla.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Returns the first visible top-level widget that is a T, or null. Only top-level windows are
// searched, so a form shown inside another window is not found, and with two visible matches the
// order of topLevelWidgets decides which one comes back.
template <class T>
T *visible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<T *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Once the picker is up, chooses the row whose Cif/Num is `choose` (or closes it when empty).
void answerPicker(int ms, const QString &choose)
{
    // The timer is armed before the action that opens the picker modally, so it fires inside the
    // picker's own event loop. `choose` is captured by value because the lambda runs after this
    // function has returned.
    QTimer::singleShot(ms, [choose] {
        FElegir *f = visible<FElegir>();
        // When no picker is up by then, nothing is answered and the timer does not retry.
        if (!f)
            return;
        // Each row is keyed as its first two values joined by "/", e.g. "B12345674" and 2 give
        // "B12345674/2". An empty `choose` never matches, so it always falls through to closing.
        for (int r = 0; r < f->Datpri->recordCount(); ++r)
            if (SinNulo(f->Datpri->value(r, 0)) + "/" + SinNulo(f->Datpri->value(r, 1)) == choose) {
                // The current row is set before the copy button is clicked, so the copy takes the
                // chosen row.
                f->Dbgpri->setCurrentIndex(f->Datpri->index(r, 0));
                f->Cmdcopiar->click();
                return;
            }
        // No row matched, or nothing was asked for: the picker is closed without a choice.
        f->Cmdcerrar->click();
    });
}

} // namespace

// Each test gets a fresh instance from init() and drops it in cleanup(), so rows written by one
// test are never seen by the next.
class TstClientes : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmpresasTestDb> t;

private slots:
    // Fixture: two addresses for B12345674 and one for 22222222J, accounting codes 17 and 3 (apli
    // 'C') for B12345674 and 5 (apli 'O') for 22222222J, payroll company 12 under regime G, and
    // two income-tax declarations for B12345674.
    void init()
    {
        t = std::make_unique<EmpresasTestDb>();
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta",
               {"INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom,dir_raz,dir_sig,dir_dom,dir_num,dir_pis,"
                "dir_pue,dir_esc,dir_cpo,dir_pob,dir_pro,dir_tel,dir_movil,dir_email) VALUES ('B12345674',1,'GARCIA',"
                "'LOPEZ','ANA','Comercial Norte','C/','Mayor','3','2','B','1','42001','Soria','Soria','975123456',"
                "'600111222','ana@example.com')",
                "INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES ('B12345674',2,'GARCIA','LOPEZ','ANA')",
                "INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES ('22222222J',1,'RUIZ','PEREZ','LUIS')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (17,'C','B12345674')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (3,'C','B12345674')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (5,'O','22222222J')"});
        t->crear("Nomina26", "nomina");
        t->sql("Nomina26", {"INSERT INTO empresas (empcod,regimen,empcif) VALUES ('12','G','B12345674')"});
        t->crear("Renta25", "renta");
        t->sql("Renta25", {"INSERT INTO personal (dec,cod) VALUES ('B12345674',1)",
                           "INSERT INTO personal (dec,cod) VALUES ('B12345674',2)"});
        // Hooks are set back to their defaults before the register installs its own, so nothing a
        // previous test put in them survives.
        bv::shellHooks() = bv::ShellHooks();
        bv::instalarEmpresas();
    }
    void cleanup()
    {
        // Hooks are cleared before the fixture goes, because cardShowsClientAndCodes stores a
        // lambda that captures a local variable by reference.
        bv::shellHooks() = bv::ShellHooks();
        t.reset();
    }

    // "LOPEZ" matches both addresses of B12345674 through the second surname, so the picker
    // appears and the test picks address 2. The result must carry that NIF and ndir 2.
    void searchChoosesClient()
    {
        bv::ScriptedDialogs dialogs;
        QTimer::singleShot(50, [] {
            FrmBusCli *b = visible<FrmBusCli>();
            QVERIFY(b);
            QCOMPARE(b->windowTitle(), QString("Especificación del cliente a buscar"));
            b->Tcli->setText("LOPEZ");
            // The picker answer is armed before Return is pressed, because the key press opens the
            // picker modally and does not return until it closes.
            answerPicker(80, "B12345674/2");
            QTest::keyClick(b->Tcli, Qt::Key_Return);
        });
        // searchClient blocks while the search box is open. The timer above drives the box from
        // inside that loop.
        const auto [nif, ndir] = bv::shellHooks().searchClient();
        QCOMPARE(nif, QString("B12345674"));
        QCOMPARE(ndir, 2);
        // A successful search shows no message box.
        QVERIFY(dialogs.texts().isEmpty());
    }

    // Closing the picker without a choice leaves the box open with its text emptied. The second
    // search then puts the NIF in Tcli, the full name ape1 ape2 nom ("RUIZ PEREZ LUIS") in Tag,
    // and the address number in Txtndir.
    void pickerClosedKeepsSearchOpen()
    {
        FrmBusCli b;
        QString tag;
        QTimer::singleShot(50, [&b] {
            b.Tcli->setText("GARCIA");
            answerPicker(80, QString());
            // click() returns only after the picker has closed, so the checks below see the box as
            // the closed picker left it.
            b.Cmdaceptar->click();
            // still open, box emptied; then a second search chooses
            QVERIFY(b.isVisible());
            QCOMPARE(b.Tcli->text(), QString());
            b.Tcli->setText("RUIZ");
            answerPicker(80, "22222222J/1");
            b.Cmdaceptar->click();
        });
        // exec() runs the modal loop in which the timer's lambda executes.
        b.exec();
        QCOMPARE(b.Tcli->text(), QString("22222222J"));
        QCOMPARE(b.Tag, QString("RUIZ PEREZ LUIS"));
        QCOMPARE(b.Txtndir->text(), QString("1"));
    }

    // "0" accepted opens no picker and keeps the box up. Leaving with Cmdsal keeps the typed text
    // and leaves Tag at "0", and searchClient then reports no client: an empty NIF and ndir 0.
    void exitKeepsTypedTextButOpensNoCard()
    {
        bv::ScriptedDialogs dialogs;
        QTimer::singleShot(50, [] {
            FrmBusCli *b = visible<FrmBusCli>();
            QVERIFY(b);
            b->Tcli->setText("0");
            b->Cmdaceptar->click();  // "0": nothing happens
            QVERIFY(b->isVisible());
            QVERIFY(!visible<FElegir>());
            b->Tcli->setText("GARC");
            b->Cmdsal->click();
            QCOMPARE(b->Tag, QString("0"));
            QCOMPARE(b->Tcli->text(), QString("GARC"));
        });
        const auto [nif, ndir] = bv::shellHooks().searchClient();
        QCOMPARE(nif, QString());
        QCOMPARE(ndir, 0);
    }

    // `anterior` is registered as a form, and the card must disable it while open and enable it
    // again once closed. The labels read address 1 of B12345674, and the program labels list that
    // client's codes.
    void cardShowsClientAndCodes()
    {
        int started = 0;
        // The hook records the program code the card asks to start, so the clicks below can be
        // checked without launching anything.
        bv::shellHooks().launchProgram = [&started](int code) { started = code; };
        QWidget anterior;
        anterior.setObjectName("Anterior");
        bv::registerForm(&anterior);
        anterior.show();
        bv::ScriptedDialogs dialogs;
        bv::shellHooks().showClientCard("B12345674", 1);
        Frmdatcli *c = visible<Frmdatcli>();
        QVERIFY(c);
        QCOMPARE(c->windowTitle(), QString("Datos del cliente"));
        QVERIFY(!anterior.isEnabled());
        // Each field label has a leading space. The address line has two, then sig, dom and num,
        // followed by "-" and pis, pue, esc, giving "C/ Mayor 3 - 2 B 1".
        QCOMPARE(c->Lblcif->text(), QString(" B12345674"));
        QCOMPARE(c->Lblnom->text(), QString(" GARCIA LOPEZ ANA"));
        QCOMPARE(c->Lblnom->toolTip(), c->Lblnom->text());
        QCOMPARE(c->Lblcontac->text(), QString(" Comercial Norte"));
        QCOMPARE(c->Lbldir->text(), QString("  C/ Mayor 3 - 2 B 1"));
        // Phone numbers are grouped as the last three pairs with the rest in front: 975123456
        // becomes "975 12 34 56".
        QCOMPARE(c->Lbltel->text(), QString(" 975 12 34 56"));
        QCOMPARE(c->Lblmov->text(), QString(" 600 11 12 22"));
        QCOMPARE(c->Lblmail->text(), QString(" ana@example.com"));

        // Each code is put after three spaces, lowest first: accounting 3 and 17 give "   3   17",
        // payroll regime and code give "   G-12", and income tax shows the declarant's NIF once
        // although it has two declarations. Code 5 is not listed because it belongs to another
        // NIF.
        QCOMPARE(c->LblConta->toolTip(), QString("   3   17"));
        QCOMPARE(c->LblConta->ForeColor(), 9849636u);
        QCOMPARE(c->LblNomina->toolTip(), QString("   G-12"));
        QCOMPARE(c->LblRen->toolTip(), QString("   B12345674"));
        // Labels with no codes share ForeColor 8421504, a value that differs from the accounting
        // label's 9849636.
        QCOMPARE(c->LblOsi->toolTip(), QString());
        QCOMPARE(c->LblOsi->ForeColor(), 8421504u);
        QCOMPARE(c->LblFac->toolTip(), QString());  // no invoicing database
        QCOMPARE(c->LblFac->ForeColor(), 8421504u);
        QVERIFY(dialogs.texts().isEmpty());

        // Clicking a label with no codes starts nothing. The accounting label starts program 5,
        // the same number that instalar gives the BvCon folder.
        c->programa_Click(c->LblOsi);
        QCOMPARE(started, 0);
        c->programa_Click(c->LblConta);
        QCOMPARE(started, 5);

        // Escape on key release closes the card. QTRY waits because the close and the re-enabling
        // of `anterior` only finish once events are processed.
        QTest::keyRelease(c, Qt::Key_Escape);
        QTRY_VERIFY(!visible<Frmdatcli>());
        QTRY_VERIFY(anterior.isEnabled());
    }

    // An unknown NIF shows one message that contains Nom. A later activation adds no second
    // message, and the CIF label stays empty.
    void missingClientToldOnce()
    {
        bv::ScriptedDialogs dialogs;
        auto *c = new Frmdatcli;
        c->Nom = "Cliente X";
        c->Nif = "99999999R";
        c->Ndir = 0;
        c->show();
        QCOMPARE(dialogs.texts(), QStringList({"No existen datos del cliente: \r\n\r\nCliente X"}));
        c->Form_Activate();  // a later activation says nothing more
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(c->Lblcif->text(), QString());
        c->close();
    }

    // With the main window present, the companies list and the card both open as its MDI children,
    // in the order they were opened.
    void windowsOpenAsChildrenOfTheMainWindow()
    {
        bv::ScriptedDialogs dialogs;
        Frmini1 *main = Frmini1::instance();
        bv::shellHooks().showCompanies();
        bv::shellHooks().showClientCard("B12345674", 1);
        QStringList hijas;
        for (QMdiSubWindow *s : main->mdiArea->subWindowList())
            hijas << s->widget()->objectName();
        QCOMPARE(hijas, QStringList({"FrmEmpresas", "Frmdatcli"}));
        QCOMPARE(main->mdiArea->subWindowList()[0]->widget()->windowTitle(), QString("Empresas"));
        // Closing the subwindows finishes through the event loop, hence the QTRY wait on an empty
        // list.
        for (QMdiSubWindow *s : main->mdiArea->subWindowList())
            s->close();
        QTRY_VERIFY(main->mdiArea->subWindowList().isEmpty());
        QVERIFY(dialogs.texts().isEmpty());
    }

    // The card's income-tax codes come from the previous year's database, named with two digits.
    void incomeTaxDatabaseOfTheYearBefore_data()
    {
        // `base` is the previous year written with two digits, and `otra` is the same year
        // unpadded. 2010 must read Renta09 and not Renta9, and 2001 must read Renta00 and not
        // Renta0.
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("otra");
        QTest::newRow("2026") << QDate(2026, 6, 15) << "Renta25" << "Renta24";
        QTest::newRow("2010") << QDate(2010, 3, 1) << "Renta09" << "Renta9";
        QTest::newRow("2001") << QDate(2001, 1, 2) << "Renta00" << "Renta0";
    }
    void incomeTaxDatabaseOfTheYearBefore()
    {
        QFETCH(QDate, hoy);
        QFETCH(QString, base);
        QFETCH(QString, otra);
        // The old fixture is destroyed first because its destructor resets the clock. Assigning
        // the new one straight away would build it first and then let the old destructor wipe the
        // date `hoy` it had just fixed.
        t.reset();
        t = std::make_unique<EmpresasTestDb>(hoy);
        t->crear(base, "renta");
        t->sql(base, {"INSERT INTO personal (dec,cod) VALUES ('B12345674',1)"});
        t->crear(otra, "renta");  // a database of another name says nothing of this client
        // Element 3 carries the income-tax text in the card's form, three spaces and the NIF,
        // which is found only in `base`.
        QCOMPARE(bv::codigosCliente("B12345674")[3], QString("   B12345674"));
    }

    // Without pis, pue and esc the address ends at the number, with no "-".
    void addressWithoutFloorHasNoDash()
    {
        bv::ScriptedDialogs dialogs;
        auto *c = new Frmdatcli;
        c->Nif = "22222222J";
        c->Ndir = 1;
        // The row is changed before show(), because the card's first activation is the point where
        // the address is read.
        t->sql("EmpreConta", {"UPDATE dircon SET dir_sig = 'C/', dir_dom = 'Real', dir_num = '7' WHERE dir_nif = '22222222J'"});
        c->show();
        QCOMPARE(c->Lbldir->text(), QString("  C/ Real 7"));
        c->close();
    }

    // Dropping either table must make the card show one error box, and not let the error escape
    // the card.
    void databaseErrorsShownNotEscaping_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("address table missing") << "dircon";
        QTest::newRow("codes table missing (CodigosCliente)") << "empconta";
    }
    void databaseErrorsShownNotEscaping()
    {
        QFETCH(QString, table);
        t->sql("EmpreConta", {"DROP TABLE " + table});
        bv::ScriptedDialogs dialogs;
        auto *c = new Frmdatcli;
        c->Nif = "B12345674";
        c->Ndir = 1;
        c->show();  // the card's show: its first activation
        QCOMPARE(dialogs.messages.size(), 1);
        // flags 16 is the value the box is expected to carry, and the prompt must name the missing
        // table.
        QCOMPARE(dialogs.messages[0].flags, 16);
        QVERIFY(dialogs.messages[0].prompt.contains(table, Qt::CaseInsensitive));
        // A later activation (the box closing gives one) fails quietly: no loop of boxes.
        QEvent activation(QEvent::ActivationChange);
        c->activateWindow();
        QCoreApplication::sendEvent(c, &activation);
        QCOMPARE(dialogs.messages.size(), 1);
        c->close();
    }

    // Unlike the missing-client message, the address is read again on every activation, so the
    // changed town " Almazan" appears.
    void laterActivationKeepsTheAddress()
    {
        bv::ScriptedDialogs dialogs;
        auto *c = new Frmdatcli;
        c->Nif = "B12345674";
        c->Ndir = 1;
        c->show();
        t->sql("EmpreConta", {"UPDATE dircon SET dir_pob = 'Almazan' WHERE dir_ndir = 1"});
        c->Form_Activate();
        QCOMPARE(c->LblPob->text(), QString(" Almazan"));
        QVERIFY(dialogs.texts().isEmpty());
        c->close();
    }
};

QTEST_MAIN(TstClientes)
#include "tst_clientes.moc"
