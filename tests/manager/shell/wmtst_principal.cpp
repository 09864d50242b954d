// The manager's main window under a window manager, as on a desktop: started as the start-up
// does (maximised, then the launcher with its portal page) in one native window, sent away
// when a program starts and brought back as the document manager asks on its exit, it comes
// back maximised as the window manager shows it, and the size and place it had of its own
// stay for when it is unmaximised; however the document manager it started ends, it comes
// back. Screenshots of the screen go to the screenshots folder.
#include <QtTest>

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QScreen>
#include <QWebEngineView>

#include <csignal>

#include "capturas.h"
#include "escritorio.h"
#include "standinrecord.h"
#include "frmbase.h"
#include "frmconfi.h"
#include "frmini1.h"
#include "ganchos.h"
#include "lanzador.h"
#include "mmain.h"
#include "shelltestdb.h"

class WmtstPrincipal : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    Frmini1 *main = nullptr;
    WId primera = 0;
    int ventanasNativas = 0;  // native windows the main window was given
    Qt::WindowStates estadoDelEscritorio;  // the main window's state as the desktop last told it

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == main && e->type() == QEvent::WinIdChange && main->internalWinId())
            ++ventanasNativas;
        if (e->type() == QEvent::WindowStateChange && e->spontaneous() && main
            && o == main->windowHandle())
            estadoDelEscritorio = main->windowHandle()->windowState();
        return false;
    }

    // The window manager's state atoms of the main window (_NET_WM_STATE).
    QString estadoX() const
    {
        QProcess p;
        p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(main->winId()),
                                          QStringLiteral("_NET_WM_STATE")});
        p.waitForFinished(5000);
        return QString::fromLatin1(p.readAllStandardOutput());
    }
    bool maximizadaEnX() const
    {
        const QString s = estadoX();
        return s.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
               && s.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    // Sent away as a program start does, then asked back as the document manager does.
    void irYVolver()
    {
        bv::minimizarPrincipal();
        QTRY_VERIFY(main->inTray());
        QTRY_VERIFY(main->isMinimized() || !main->isVisible());
        QTest::qWait(300);
        main->restaurar();
        QVERIFY(bv::test::esperarEnUso(main));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<ShellTestDb>();
        // The launcher's own readying of the main window (nothing else of its hooks) and the
        // settings dialog.
        bv::instalarLanzador();
        const auto preparar = bv::shellHooks().prepareMainWindow;
        bv::shellHooks() = bv::ShellHooks();
        bv::shellHooks().prepareMainWindow = preparar;
        bv::instalarVentanasConfiguracion();
        main = Frmini1::instance();
        main->setTrayAvailable(false);
        main->installEventFilter(this);
        // As the start-up: the main window shown, then the launcher inside.
        bv::mostrarPrincipal(main);
        primera = main->internalWinId();
        new FrmBase(main);
        QVERIFY(bv::test::esperarEnUso(main));
    }
    void cleanupTestCase()
    {
        delete main;
        bv::shellHooks() = bv::ShellHooks();
        db.reset();
    }

    // The desktop sees one main window from the start: the launcher's web view, drawing its
    // page, does not make the toolkit replace the native window, and the window manager
    // shows it maximised with its title bar on the screen.
    void startsInOneMaximisedWindow()
    {
        QWebEngineView *vista = FrmBase::instance()->WebBrowser1;
        QTRY_VERIFY_WITH_TIMEOUT(vista->focusProxy(), 10000);  // drawing surface made
        QTest::qWait(500);
        QCOMPARE(ventanasNativas, 1);
        QCOMPARE(main->internalWinId(), primera);
        QTRY_VERIFY2(maximizadaEnX(), qPrintable(estadoX()));
        QVERIFY(main->isMaximized());
        QVERIFY(main->frameGeometry().top() >= QGuiApplication::primaryScreen()->geometry().top());
        QVERIFY(bv::test::saveScreen("wm_principal_inicio"));
    }

    void comesBackMaximised()
    {
        irYVolver();
        QTRY_VERIFY2(maximizadaEnX(), qPrintable(estadoX()));
        // (the toolkit hears of it after the desktop has done it)
        QTRY_VERIFY(main->isMaximized());
        QVERIFY(bv::test::saveScreen("wm_principal_vuelta"));
    }

    void keepsItsOwnSizeForLater()
    {
        // The user had made it a window of its own size and place.
        main->showNormal();
        QTRY_VERIFY(!maximizadaEnX());
        const QRect propia(120, 90, 900, 650);
        main->setGeometry(propia);
        QTRY_COMPARE(main->geometry(), propia);
        irYVolver();
        QTRY_VERIFY2(maximizadaEnX(), qPrintable(estadoX()));
        QTRY_VERIFY(main->isMaximized());
        QVERIFY(bv::test::saveScreen("wm_principal_vuelta_propia"));
        // Unmaximised, it takes its own size and place again.
        main->showNormal();
        QTRY_VERIFY(!maximizadaEnX());
        QTRY_COMPARE(main->geometry(), propia);
        // Sent away maximised, it keeps that size and place for later too.
        main->showMaximized();
        QTRY_VERIFY(maximizadaEnX());
        irYVolver();
        QTRY_VERIFY(maximizadaEnX());
        QTRY_VERIFY(main->isMaximized());
        main->showNormal();
        QTRY_COMPARE(main->geometry(), propia);
    }

    // A dialog of the launcher minimised by its title bar's button: the window manager takes
    // the main window with it (the manager goes away as it does for a program), the dialog
    // ends, and the manager comes back usable, with no dialog left waiting unseen.
    void dialogMinimisedTakesTheManagerAlong_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::newRow("año del programa") << QStringLiteral("FrmAno");
        QTest::newRow("configuración") << QStringLiteral("FrmConfi");
    }
    void dialogMinimisedTakesTheManagerAlong()
    {
        QFETCH(QString, dialogo);
        QDir().mkpath(appState().RutaInstalacion + "/BvOsi");
        auto *lanzador = FrmBase::instance();
        QVERIFY(lanzador);
        bool visto = false;
        QTimer::singleShot(500, this, [&] {
            QPointer<QWidget> d = QApplication::activeModalWidget();
            QVERIFY(d);
            // Should the dialog stay waiting unseen, it is closed here: the test fails, not hangs.
            QTimer::singleShot(8000, d, [d] { if (auto *dlg = qobject_cast<QDialog *>(d.data())) dlg->reject(); });
            QCOMPARE(d->objectName(), dialogo);
            QTRY_VERIFY(d->isActiveWindow());
            visto = true;
            d->windowHandle()->showMinimized();
        });
        if (dialogo == QLatin1String("FrmAno"))
            lanzador->LblOsi_Click();
        else
            lanzador->LblConfi_Click();
        QVERIFY(visto);
        QVERIFY(main->inTray());
        main->restaurar();
        QVERIFY(bv::test::esperarEnUso(main));
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(maximizadaEnX());
    }

    // However the document manager started from the launcher ends (its own exit, a crash, a
    // kill), the manager comes back from where the start sent it.
    void backWhenTheDocumentManagerEnds_data()
    {
        QTest::addColumn<QString>("fin");
        QTest::newRow("exit") << QStringLiteral("exit");
        QTest::newRow("crash") << QStringLiteral("crash");
        QTest::newRow("killed") << QStringLiteral("kill");
    }
    void backWhenTheDocumentManagerEnds()
    {
        QFETCH(QString, fin);
        QTemporaryDir tmp;
        const QString programa = appState().RutaInstalacion + QStringLiteral("/vudav");
        QVERIFY(bv::test::placeStandin(programa));
        const auto limpiar = qScopeGuard([&] {
            for (const char *v : {"BV_STANDIN_OUT", "BV_STANDIN_PID", "BV_STANDIN_HOLD", "BV_STANDIN_CRASH"})
                qunsetenv(v);
            QFile::remove(programa);
            main->windowHandle()->removeEventFilter(this);
        });
        const QString pidFile = tmp.filePath(QStringLiteral("pid"));
        const QString soltar = tmp.filePath(QStringLiteral("soltar"));
        qputenv("BV_STANDIN_OUT", tmp.filePath(QStringLiteral("out")).toLocal8Bit());
        qputenv("BV_STANDIN_PID", pidFile.toLocal8Bit());
        // It runs until the test lets it end or kills it.
        qputenv("BV_STANDIN_HOLD", soltar.toLocal8Bit());
        if (fin == QLatin1String("crash"))
            qputenv("BV_STANDIN_CRASH", "1");
        main->windowHandle()->installEventFilter(this);
        estadoDelEscritorio = {};
        FrmBase::instance()->AbrirDocumentos();
        QTRY_VERIFY(QFile::exists(pidFile));
        QTRY_VERIFY(main->inTray());
        QTRY_VERIFY(main->isMinimized() || !main->isVisible());
        // Let end only once the desktop has minimised the window: an end before that would
        // race the window manager's minimising with the manager's return.
        QTRY_VERIFY_WITH_TIMEOUT(estadoDelEscritorio & Qt::WindowMinimized, 30000);
        if (fin == QLatin1String("kill")) {
            QFile f(pidFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
            QVERIFY(pid > 0);
            QTest::qWait(300);
            QVERIFY(main->inTray());
            QCOMPARE(::kill(pid, SIGKILL), 0);
        } else {
            QVERIFY(bv::test::releaseStandin(soltar));
        }
        QVERIFY(bv::test::esperarEnUso(main));
        QVERIFY(!main->inTray());
        QTRY_VERIFY(maximizadaEnX());
    }
};

int main(int argc, char **argv)
{
    bv::prepararNavegador();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    WmtstPrincipal t;
    return bv::test::ejecutarConPreguntas(t, argc, argv);
}
#include "wmtst_principal.moc"
