// The company register, its reload and the client card opened from the launcher on a real X
// display with a window manager, as on a desktop: each must show on top of the launcher, be
// the active window and take the keys and clicks it is given. Screenshots of the screen go to
// the screenshots folder.
#include <QtTest>

#include "capturas.h"
#include "escritorio.h"

#include <QMdiArea>
#include <QScreen>
#include <QMdiSubWindow>

#include "balloontip.h"
#include "bvlabel7.h"
#include "dovode.h"
#include "empresas.h"
#include "empresastestdb.h"
#include "fichas.h"
#include "frmbase.h"
#include "frmdatcli.h"
#include "frmempresas.h"
#include "frmini1.h"
#include "ganchos.h"
#include "msgfrm.h"
#include "rejilla.h"

class WmtstEmpresas : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmpresasTestDb> t;
    Frmini1 *main = nullptr;
    FrmBase *lanzador = nullptr;

    // The child window of the main window that holds `w`.
    static QMdiSubWindow *marco(QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); }

    // Visible, above every other child window, the main window's active child, and the main
    // window the active window of the desktop.
    void enUso(QWidget *w, const char *nombre)
    {
        QMdiSubWindow *sub = marco(w);
        QVERIFY2(sub, nombre);
        QTRY_VERIFY2(w->isVisible(), nombre);
        QTRY_COMPARE(main->mdiArea->activeSubWindow(), sub);
        QTRY_VERIFY2(main->isActiveWindow(), nombre);
        QVERIFY2(w->isEnabled(), nombre);
        const QPoint centro = w->mapTo(main, w->rect().center());
        QWidget *alli = main->childAt(centro);
        QVERIFY2(alli && (alli == w || w->isAncestorOf(alli)), nombre);
        // And the X server shows it there: most of its pixels on the screen are its own.
        QTRY_VERIFY2_WITH_TIMEOUT(bv::test::seVe(w) > 0.8, nombre, 10000);
    }

private slots:
    void initTestCase()
    {
        t = std::make_unique<EmpresasTestDb>();
        t->instalar({5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta",
               {"INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom,dir_sig,dir_dom,dir_num,dir_cpo,dir_pob,"
                "dir_pro) VALUES ('B12345674',1,'GARCIA','LOPEZ','ANA','C/','Mayor','3','42001','Soria','Soria')",
                "INSERT INTO empconta (emp_cod,apli,emp_cif,ndir) VALUES (3,'C','B12345674',1)",
                "INSERT INTO empconta (emp_cod,apli,emp_cif,ndir) VALUES (4,'C','22222222J',0)"});
        const QString p = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (1,'B12345674',1,3)", p);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (2,'22222222J',0,4)", p);
        bv::shellHooks() = bv::ShellHooks();
        bv::instalarEmpresas();
        main = Frmini1::instance();
        lanzador = new FrmBase(main);
        main->showMaximized();
        QVERIFY(bv::test::esperarEnUso(main));
    }
    void cleanupTestCase()
    {
        delete main;
        bv::shellHooks() = bv::ShellHooks();
        t.reset();
    }

    void registerFromTheLauncher()
    {
        QTest::mouseClick(lanzador->LblEmp, Qt::LeftButton);
        auto *w = main->findChild<FrmEmpresas *>();
        QVERIFY(w);
        enUso(w, "FrmEmpresas");
        QVERIFY(bv::test::saveScreen("wm_empresas"));
        // Keys reach the grid: the next row becomes the current one.
        QTRY_VERIFY(w->Grid->hasFocus());
        QCOMPARE(w->LblCod->text(), QString(" 1"));
        QTest::keyClick(w->Grid, Qt::Key_Down);
        QCOMPARE(w->LblCod->text(), QString(" 2"));
        // A click on the toolbar works: the filter bar comes and goes.
        w->Dovode->clickButton(DovodeBar::Filtrar);
        QVERIFY(w->Grid->filterBar());
        QTest::keyRelease(w, Qt::Key_Escape);
        QVERIFY(!w->Grid->filterBar());
    }

    void reloadAsksOnTopAndComesBack()
    {
        auto *w = main->findChild<FrmEmpresas *>();
        QVERIFY(w);
        // The real question box: on top, active, and answered with its access key.
        bool visto = false;
        QTimer::singleShot(300, this, [&] {
            auto *msg = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
            QVERIFY(msg);
            QTRY_VERIFY(msg->isVisible());
            QTRY_VERIFY(msg->isActiveWindow());
            QVERIFY(bv::test::saveScreen("wm_empresas_cargar"));
            visto = true;
            QVERIFY(msg->PressAccessKey(Qt::Key_N));
        });
        w->Dovode->clickButton(DovodeBar::Cargar);
        QTRY_VERIFY(visto);
        enUso(w, "FrmEmpresas after the question");
        QCOMPARE(w->Dat->recordCount(), 2);
    }

    void clientCardOnTop()
    {
        bv::shellHooks().showClientCard("B12345674", 1);
        auto *c = main->findChild<Frmdatcli *>();
        QVERIFY(c);
        enUso(c, "Frmdatcli");
        QCOMPARE(c->Lblcif->text(), QString(" B12345674"));
        QVERIFY(bv::test::saveScreen("wm_ficha_cliente"));
        // Closing the card and the register gives the launcher back, usable.
        QTest::keyRelease(c, Qt::Key_Escape);
        QTRY_VERIFY(!main->findChild<Frmdatcli *>());
        auto *w = main->findChild<FrmEmpresas *>();
        QVERIFY(w);
        w->Dovode->clickButton(DovodeBar::Salir);
        QTRY_VERIFY(!main->findChild<FrmEmpresas *>());
        QTRY_VERIFY(lanzador->isEnabled());
    }

    // A double click on "Empresas", as a user gives it: the second press reaches a launcher
    // that the register has disabled; the register stays on top, in use, and is the only one.
    void doubleClickOpensOneRegisterOnTop()
    {
        QVERIFY(lanzador->isEnabled());
        QVERIFY(!main->findChild<FrmEmpresas *>());
        QWindow *ventana = main->windowHandle();
        const QPoint p = lanzador->LblEmp->mapTo(main, lanzador->LblEmp->rect().center());
        QTest::mouseDClick(ventana, Qt::LeftButton, {}, p);
        auto *w = main->findChild<FrmEmpresas *>();
        QVERIFY(w);
        QTest::qWait(500);
        QCOMPARE(main->findChildren<FrmEmpresas *>().size(), 1);
        enUso(w, "FrmEmpresas after a double click");
        // The second press, wherever it landed, changed nothing in the register.
        QVERIFY(w->FraDat->isHidden());
        QVERIFY(bv::test::saveScreen("wm_empresas_doble_clic"));
        // Another click on the disabled launcher beside the register leaves it on top.
        QTest::mouseClick(ventana, Qt::LeftButton, {}, lanzador->LblAyuda->mapTo(main, QPoint(5, 5)));
        enUso(w, "FrmEmpresas after a click on the launcher");
        w->Dovode->clickButton(DovodeBar::Salir);
        QTRY_VERIFY(!main->findChild<FrmEmpresas *>());
        QTRY_VERIFY(lanzador->isEnabled());
    }
};

int main(int argc, char **argv)
{
    bv::prepararNavegador();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    WmtstEmpresas t;
    return bv::test::ejecutarConPreguntas(t, argc, argv);
}
#include "wmtst_empresas.moc"
