// Under X: a double click on a tile of the local start page reaches the program start through
// the page's script and the bridge; screenshots of the launcher and of the fiscal-year dialog.
#include <QtTest>
#include "rutasprueba.h"

#include <QApplication>
#include <QMdiArea>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "capturas.h"
#include "appstate.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "conversion.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmano.h"
#include "frmbase.h"
#include "frmini1.h"
#include "ganchos.h"
#include "shelltestdb.h"

class XTstLanzador : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        AppState &s = appState();
        s.CodUsu = "001";
        s.NomUsu = "Usuario";
        s.Colaborador.tel = "902 100 210";
        s.Colaborador.mail = "soporte@brivane.es";
        s.Colaborador.http = "www.brivane.es";
        bv::Clock::setFixed(QDateTime(QDate(2010, 1, 1), QTime(9, 0)));
        QFile::copy(bv::test::sourcePath(QStringLiteral("/manager/shell/paginas/inicio.htm")),
                    db->install + "/inicio.htm");
        GrabarIni("Confi", "ConInter", "N", db->fixed + "/VurUdo.ini");
    }
    void cleanup()
    {
        delete FrmBase::instance();
        bv::Clock::reset();
        db.reset();
    }

    void doubleClickOnATileStartsTheProgram()
    {
        bv::ScriptedDialogs dlg;
        const QString out = db->tmp.path() + "/args.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
        QDir().mkpath(db->install + "/Bvcon");
        QDir().mkpath(db->install + "/BvNom");
        QVERIFY(QFile::copy(bv::test::standinProgram(), db->install + "/Bvcon/Conta10.Exe"));
        Frmini1 *main = Frmini1::instance();
        main->resize(1100, 760);
        main->show();
        FrmBase *b = new FrmBase(main);
        QSignalSpy loaded(b->WebBrowser1, &QWebEngineView::loadFinished);
        b->ActualizarAvisos(true, true);
        QVERIFY(loaded.wait(20000));
        QVERIFY(loaded.last().first().toBool());
        QTest::qWait(800);  // painted, the bridge connected

        const QImage shot = main->grab().toImage();
        QVERIFY(bv::test::saveShot(shot, QStringLiteral("lanzador")));
        // The copy notice reads dark text on the panel's light frame, not on its navy edge.
        QVERIFY(b->LblCop->isVisible());
        const QPoint inLabel = b->LblCop->mapTo(main, QPoint(b->LblCop->width() - 3, 3));
        QCOMPARE(QColor(shot.pixel(inLabel)).name(), bv::oleColor(0x00FDF2EA).name());

        // The tile gets the focus and a double click in the page itself: the page's script
        // reads the active element and tells the launcher through the bridge.
        // The page's channel answers later on a loaded machine, and a double click before it
        // has reached nobody: given again until the program starts.
        for (int i = 0; i < 5 && !QFile::exists(out); ++i) {
            b->WebBrowser1->page()->runJavaScript(
                "var t = document.getElementById('txtcon'); t.focus();"
                "t.dispatchEvent(new MouseEvent('dblclick', {bubbles: true, cancelable: true}));",
                QWebEngineScript::MainWorld);
            (void)QTest::qWaitFor([&] { return QFile::exists(out); }, 3000);
        }
        QVERIFY(QFile::exists(out));
        QVERIFY(dlg.texts().isEmpty());
        main->setWindowState(Qt::WindowNoState);
        main->hide();
    }

    void fiscalYearDialog()
    {
        FrmAno f;
        f.Prog = 3;
        f.Form_Load();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(&f, QStringLiteral("frmano")));
        FrmAno g;
        g.Prog = 4;
        g.Form_Load();
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(&g, QStringLiteral("frmano_renta")));
    }
};

int main(int argc, char **argv)
{
    bv::prepararNavegador();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    XTstLanzador t;
    return QTest::qExec(&t, argc, argv);
}

#include "xtst_lanzador_capturas.moc"
