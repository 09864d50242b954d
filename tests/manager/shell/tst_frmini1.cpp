// The main window: the close question and the lock flag, going to the notification area and
// coming back (with the unlock login when the applications are locked), the tray menu.
#include <QtTest>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLabel>
#include <QTemporaryDir>

#include "appstate.h"
#include "dialogs.h"
#include "ficini.h"
#include "formularios.h"
#include "frmini1.h"
#include "ganchos.h"
#include "paths.h"
#include "scrambler.h"

class TstFrmini1 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // QPointer becomes null once the window is deleted. closeApplicationLeavesLock waits for that,
    // and cleanup then deletes a null pointer, which does nothing.
    QPointer<Frmini1> w;
    // Codes passed to the launchProgram hook, in call order. init clears them before each test.
    QList<int> m_launched;
    // Counts calls to the launcherHome hook; failedUnlockGoesBackToTray expects exactly one.
    int m_home = 0;

    QString shared() const { return bv::paths::sharedSettingsFile(); }
    QString lockFlag() const
    {
        // The flag is stored encoded in the shared settings file, so it is decoded before being
        // compared with plain "S" or "N".
        return Decodificar(LeerIni("Confi", "BloqueoApli", shared()));
    }
    void setFlag(const char *key, const char *value)
    {
        // The value is encoded the same way the window encodes its own writes. A failed write is
        // recorded as a test failure.
        QVERIFY(GrabarIni("Confi", key, Codificar(value), shared()));
    }
    QWidget *addLauncher()
    {
        // The widget is registered, shown as an MDI child and set as the launcher. Minimising
        // keeps this child, and the close question only runs when a launcher is present.
        auto *l = new QWidget;
        l->setObjectName("FrmBase");
        bv::registerForm(l);  // as the launcher registers itself
        w->addChild(l)->show();
        w->setLauncher(l);
        return l;
    }
    // QTRY_VERIFY keeps processing events until inTray is true, so the move to the tray may finish
    // after setWindowState returns.
    void minimise()
    {
        w->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(w->inTray());
    }

private slots:
    void init()
    {
        resetAppState();
        // Each test gets a random subfolder, so every test starts with empty install and fixed
        // folders while the single QTemporaryDir lives for the whole run.
        const QString root = m_tmp.path() + "/" + QString::number(QRandomGenerator::global()->generate());
        QDir().mkpath(root + "/inst");
        QDir().mkpath(root + "/fixed");
        qputenv("DEDAZIRE_DIR", (root + "/fixed").toUtf8());
        bv::paths::setInstallFolder(root + "/inst");
        appState().RutaInstalacion = root + "/inst";
        m_launched.clear();
        m_home = 0;
        // The hooks are replaced so that menu actions and unlock attempts are only counted here.
        bv::shellHooks().launchProgram = [this](int code) { m_launched << code; };
        bv::shellHooks().launcherHome = [this] { ++m_home; };
        w = Frmini1::instance();
        // The tray is forced to be available so results do not depend on the desktop;
        // noTrayMinimisesNormally switches it off.
        w->setTrayAvailable(true);
        w->setWindowState(Qt::WindowMaximized);
        w->show();
    }
    void cleanup()
    {
        delete w.data();
        // The hooks are reset so that the lambdas capturing this do not outlive the test.
        bv::shellHooks() = {};
    }

    void frame()
    {
        QCOMPARE(w->windowTitle(), QString("Gestor de Aplicaciones"));
        QVERIFY(w->findChild<QMdiArea *>("mdiArea"));
        QCOMPARE(w->panel(4)->text(), QString("Estado: "));
        const QStringList items{"mnuEst", "mnuFac", "mnuNom", "mnuRen", "mnuCon", "mnusepu",
                                "mnuAbrir", "mnucerrar"};
        QStringList names;
        // The order must match exactly. The separator is listed too, because it is a named action
        // ("mnusepu").
        for (QAction *a : w->mnu->actions())
            names << a->objectName();
        QCOMPARE(names, items);
        QCOMPARE(w->mnucerrar->text(), QString("Cerrar aplicación"));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        // The row named yes answers 6 and closes, and the row named no answers 7 and keeps the
        // window. Mode 2 closes without asking, even though 7 is queued.
        QTest::newRow("yes") << 0 << 6 << true << true;
        QTest::newRow("no") << 0 << 7 << true << false;
        QTest::newRow("session ending: no question") << 2 << 7 << false << true;
    }
    void closeQuestion()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        setFlag("BloqueoApli", "S");
        QWidget *launcher = addLauncher();
        auto *child = new QWidget;
        w->addChild(child)->show();
        bv::ScriptedDialogs d;
        d.messageAnswers << answer;
        int cancel = 0;
        // cancel is an in/out argument that stays 0 when closing is allowed.
        w->MDIForm_QueryUnload(cancel, mode);
        QCOMPARE(!d.messages.isEmpty(), asked);
        if (asked) {
            QCOMPARE(d.messages.first().prompt, QString("¿Desea cerrar la aplicación?"));
            QCOMPARE(d.messages.first().flags, 68);
        }
        QCOMPARE(cancel == 0, closes);
        // Closing writes the lock flag back to "N"; refusing leaves "S" in place.
        QCOMPARE(lockFlag(), closes ? QString("N") : QString("S"));
        QCOMPARE(appState().Cerrando, closes);
        // When closing is refused, both the launcher and the extra child survive, which gives 2
        // subwindows.
        QCOMPARE(w->mdiArea->subWindowList().size(), closes ? 0 : 2);
        QVERIFY(closes || launcher->isVisible());
    }

    void mainWindowAloneClosesWithoutQuestion()
    {
        // After a failed login only the main window is loaded: nothing asked, nothing written.
        setFlag("BloqueoApli", "S");
        bv::ScriptedDialogs d;
        d.messageAnswers << 7;
        int cancel = 0;
        // No launcher was added, so only the main window is loaded.
        w->MDIForm_QueryUnload(cancel, 0);
        QVERIFY(d.messages.isEmpty());
        QCOMPARE(cancel, 0);
        QCOMPARE(lockFlag(), QString("S"));
        QVERIFY(!appState().Cerrando);
    }

    void lockWriteFailureIsReported()
    {
        // The shared file cannot be written: a folder stands where it should be.
        addLauncher();
        // A directory created at the settings file's path makes the unlock write fail. The second
        // message is the error shown after the question.
        QDir().mkpath(shared());
        bv::ScriptedDialogs d;
        d.messageAnswers << 6;
        int cancel = 0;
        w->MDIForm_QueryUnload(cancel, 0);
        QCOMPARE(d.messages.size(), 2);
        QVERIFY(d.messages.at(1).prompt.startsWith("No se ha podido desbloquear"));
        QCOMPARE(cancel, 0);
    }

    void closeApplicationLeavesLock()
    {
        setFlag("BloqueoApli", "S");
        addLauncher();
        bv::ScriptedDialogs d;
        // Closing from the menu asks nothing and leaves the lock flag and Cerrando unchanged. The
        // window then deletes itself, which is seen as w turning null.
        w->mnucerrar->trigger();
        QVERIFY(d.messages.isEmpty());
        QCOMPARE(lockFlag(), QString("S"));
        QVERIFY(!appState().Cerrando);
        QTRY_VERIFY(w.isNull());
    }

    void trayTip_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("tip");
        // An empty company name gives a fixed default tip.
        QTest::newRow("maker") << "" << "Brivane";
        QTest::newRow("collaborator") << "Asesoría Núñez" << "Asesoría Núñez";
        // Long names are cut: 80 characters become 63.
        QTest::newRow("long name cut") << QString(80, 'x') << QString(63, 'x');
    }
    void trayTip()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, tip);
        appState().Colaborador.empresa = empresa;
        minimise();
        QCOMPARE(w->trayIcon()->toolTip(), tip);
    }

    void minimiseUnloadsChildrenKeepsLauncher()
    {
        QWidget *launcher = addLauncher();
        QList<QPointer<QWidget>> children;
        for (int i = 0; i < 3; ++i) {
            auto *c = new QWidget;
            // With WA_DeleteOnClose, the children that minimising closes are also deleted.
            c->setAttribute(Qt::WA_DeleteOnClose);
            w->addChild(c)->show();
            children << c;
        }
        minimise();
        QVERIFY(w->trayIcon()->isVisible());
        QVERIFY(!w->isVisible());
        // After minimising, only the launcher's subwindow remains.
        QCOMPARE(w->mdiArea->subWindowList().size(), 1);
        QCOMPARE(w->mdiArea->subWindowList().first()->widget(), launcher);
        // Twice in a row: the icon is there already and stays.
        w->setWindowState(Qt::WindowMinimized);
        QVERIFY(w->trayIcon()->isVisible());

        bv::ScriptedDialogs d;
        // First argument 1 restores the window. No lock flag was set in this test, so no login or
        // message appears.
        w->MDIForm_MouseMove(1, 0, 0, 0);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        QVERIFY(!w->trayIcon()->isVisible());
        QVERIFY(!w->inTray());
        QVERIFY(d.messages.isEmpty());
    }

    void childOverMaximisedLauncherKeepsItsSize()
    {
        QWidget *launcher = addLauncher();
        // The launcher's subwindow is maximised before the child is opened.
        launcher->parentWidget()->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *c = new QWidget;
        c->setFixedSize(300, 200);
        c->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *sub = w->addChild(c);
        sub->adjustSize();
        sub->show();
        QTRY_COMPARE(w->mdiArea->activeSubWindow(), sub);
        // A fixed-size child does not take over the launcher's maximised state, and it stays
        // narrower than the viewport.
        QVERIFY(!sub->isMaximized());
        QVERIFY(sub->width() < w->mdiArea->viewport()->width());
        QVERIFY(launcher->parentWidget()->isVisible());
        sub->close();
    }

    void mouseMessagesInTwips()
    {
        minimise();
        w->MDIForm_MouseMove(0, 0, 2585 * 3, 0);  // right button: the menu, still in the tray
        QVERIFY(w->inTray());
        // The right-button call opened the tray menu; it is hidden before the left-button call.
        w->mnu->hide();
        w->MDIForm_MouseMove(0, 0, 2565 * 3, 0);  // left button
        QVERIFY(!w->inTray());
        QVERIFY(w->isVisible());
    }

    void noTrayMinimisesNormally()
    {
        w->setTrayAvailable(false);
        addLauncher();
        auto *c = new QWidget;
        w->addChild(c)->show();
        // Without a tray, inTray still becomes true and the other children are still unloaded, but
        // no icon is shown. restaurar clears the state.
        minimise();
        QVERIFY(!w->trayIcon()->isVisible());
        QCOMPARE(w->mdiArea->subWindowList().size(), 1);
        w->restaurar();
        QVERIFY(!w->inTray());
    }

    void trayMenuRespectsLock_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked") << true;
    }
    void trayMenuRespectsLock()
    {
        QFETCH(bool, locked);
        setFlag("BloqueoApli", locked ? "S" : "N");
        bv::ScriptedDialogs d;
        w->mnuEst->trigger();
        w->mnuCon->trigger();
        // When unlocked, mnuEst and mnuCon launch codes 1 and 5. When locked, nothing is launched
        // and nothing is shown.
        QCOMPARE(m_launched, (locked ? QList<int>{} : QList<int>{1, 5}));
        QVERIFY(d.messages.isEmpty());
    }

    void lockWithoutLoginAsksNothing()
    {
        setFlag("BloqueoApli", "S");
        // With Pedusu set to "N", restoring from the tray asks for no login. launcherHome is not
        // called, and the lock flag stays "S".
        setFlag("Pedusu", "N");
        minimise();
        bv::ScriptedDialogs d;
        w->mnuAbrir->trigger();
        QVERIFY(!w->inTray());
        QVERIFY(!w->trayIcon()->isVisible());
        QVERIFY(d.messages.isEmpty());
        QCOMPARE(m_home, 0);
        QCOMPARE(lockFlag(), QString("S"));
    }

    void failedUnlockGoesBackToTray()
    {
        // No server: the login cannot list the users; the manager stays locked in the tray.
        setFlag("BloqueoApli", "S");
        setFlag("Pedusu", "S");
        // This host name cannot be reached, so the login cannot list users. restaurar then puts
        // the window back in the tray and calls launcherHome once.
        appState().Conexiones.Principal =
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
            "Initial Catalog=Brivane;Data Source=NOHOST\\NADA";
        QWidget *launcher = addLauncher();
        minimise();
        bv::ScriptedDialogs d;
        w->restaurar();
        QVERIFY(w->inTray());
        QVERIFY(w->trayIcon()->isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(m_home, 1);
        QCOMPARE(lockFlag(), QString("S"));
        QVERIFY(!launcher->isVisible());
        QCOMPARE(d.messages.size(), 1);  // the provider's message
    }
};

QTEST_MAIN(TstFrmini1)
#include "tst_frmini1.moc"
