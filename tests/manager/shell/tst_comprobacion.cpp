// The background check: the copy reminder's dates, the notification panel, the connection
// state, the fall-back to the local start page and the agenda started when a task runs now.
#include <QtTest>
#include "rutasprueba.h"

#include <QApplication>
#include <QLabel>
#include <QWebEngineView>

#include "sqlitecrudo.h"
#include "appstate.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "conversion.h"
#include "clock.h"
#include "comprobacion.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmbase.h"
#include "frmini1.h"
#include "ganchos.h"
#include "shelltestdb.h"

// Each test starts with a new test database, user 001, the clock fixed at 20 May 2024 10:00, and
// default hooks.
class TstComprobacion : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    // The dates of the last copies, one key per program.
    QString copias() const { return db->install + "/datos/Copias.ini"; }
    // The failure is recorded, but QVERIFY only returns from this helper.
    void setDate(const char *key, const QString &value)
    {
        QVERIFY(GrabarIni("Copias", key, value, copias()));
    }
    // A program counts as installed when its folder exists under the install folder: BvNom gives
    // Nómina, BvOsi gives Estimación, BvCon gives Contabilidad and BvRen gives Renta.
    void install(const char *folder) { QDir().mkpath(db->install + "/" + folder); }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        appState().CodUsu = "001";
        appState().NomUsu = "Usuario";
        bv::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        bv::shellHooks() = bv::ShellHooks();
    }
    // Deletes the form before resetting the clock and hooks, and drops the database last.
    void cleanup()
    {
        delete FrmBase::instance();
        bv::Clock::reset();
        bv::shellHooks() = bv::ShellHooks();
        db.reset();
    }

    // A program is due when its last copy is more than 10 days old. 10 May to 20 May is 10 days,
    // so it is not due; 9 May is 11 days, so it is due. An empty date or a text that is not a date
    // counts as no copy. Due programs are joined with ", " in the table's order.
    void copyReminder_data()
    {
        QTest::addColumn<QString>("payroll");     // FechaNomina
        QTest::addColumn<QString>("estimation");  // FechaOsi
        QTest::addColumn<QString>("expected");
        QTest::newRow("10 days is not due") << "10/05/2024" << "10/05/2024" << "";
        QTest::newRow("11 days is due") << "09/05/2024" << "10/05/2024"
                                        << "De los programas: Nómina";
        QTest::newRow("both due, table order, no final comma")
            << "01/01/2024" << "" << "De los programas: Nómina, Estimación";
        QTest::newRow("a text that is no date counts as none") << "ayer" << "20/05/2024"
                                                               << "De los programas: Nómina";
    }
    void copyReminder()
    {
        QFETCH(QString, payroll);
        QFETCH(QString, estimation);
        QFETCH(QString, expected);
        install("BvNom");
        install("BvOsi");
        setDate("FechaNomina", payroll);
        setDate("FechaOsi", estimation);
        const auto text = bv::recordatorioCopias(bv::Clock::today());
        QVERIFY(text.has_value());
        QCOMPARE(*text, expected);
    }

    // When nothing is due, the result holds an empty string. With FechaCopias set to a date far
    // ahead, it holds no value at all, which is how the test tells "off" apart from "nothing due".
    void copyReminderOffOrNothingInstalled()
    {
        // No program installed: nothing is due even without a dates file.
        QCOMPARE(bv::recordatorioCopias(bv::Clock::today()), std::optional<QString>(QString()));
        install("BvCon");
        QCOMPARE(*bv::recordatorioCopias(bv::Clock::today()),
                 QString("De los programas: Contabilidad"));
        setDate("FechaCopias", "01/01/2090");
        QVERIFY(!bv::recordatorioCopias(bv::Clock::today()).has_value());
    }

    void localPageOfTheEdition()
    {
        // The path is joined with a backslash. Any collaborator company switches to the
        // inicio_kv.htm page.
        QCOMPARE(bv::paginaLocal(), db->install + "\\inicio.htm");
        appState().Colaborador.empresa = "Asesoría Lur";
        QCOMPARE(bv::paginaLocal(), db->install + "\\inicio_kv.htm");
    }

    // The hook stands in for the update check: it sets the notice's tooltip and returns a
    // non-empty text only while an update is pending.
    void panelFollowsTheNotices()
    {
        bv::ScriptedDialogs dlg;
        install("BvNom");
        appState().ConInter = "S";
        QString update = "De los programas: Gestor";
        bv::shellHooks().checkUpdates = [&](BvLabel7 *avi) {
            avi->setToolTip(update);
            return update.isEmpty() ? QString() : QStringLiteral("|Gestor de aplicaciones");
        };
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        // Set again after the form is built, so ActualizarAvisos runs connected whatever
        // construction did to the flag.
        appState().ConInter = "S";
        b.ActualizarAvisos(true, true);
        QCOMPARE(b.LblCop->toolTip(), QString("De los programas: Nómina"));
        QVERIFY(b.PicMen->isVisibleTo(&b));
        QVERIFY(b.LblCop->isVisibleTo(&b) && b.LblAvi->isVisibleTo(&b));
        // With both notices shown, the copy notice sits at 75 twips and the update notice at 375;
        // when the update notice is alone, it moves up to 200.
        QCOMPARE(b.LblCop->y(), bv::twips(75));
        QCOMPARE(b.LblAvi->y(), bv::twips(375));
        // The state shows once the portal has answered, not before.
        QCOMPARE(main->panel(4)->text(), QString());
        QVERIFY(b.lastNavigation().toString().startsWith(appState().UrlPortal));
        // The portal page is really loaded, so the status text is polled for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!main->panel(4)->text().isEmpty(), 20000);

        // A copy removes the last due program: only the update notice is left.
        setDate("FechaNomina", "20/05/2024");
        b.ActualizarAvisos(true, false);
        QVERIFY(!b.LblCop->isVisibleTo(&b));
        QCOMPARE(b.LblAvi->y(), bv::twips(200));
        QVERIFY(b.PicMen->isVisibleTo(&b));

        // Nothing newer either: the panel goes.
        update.clear();
        b.ActualizarAvisos(false, true);
        QVERIFY(b.LblAvi->toolTip().isEmpty());
        QVERIFY(!b.PicMen->isVisibleTo(&b));
    }

    // ConInter N is read from VurUdo.ini. The update hook must not be called, panel 4 shows
    // Desconectado, and the local page opens as a file URL. A tooltip already on LblAvi is left
    // unchanged.
    void offlineShowsTheLocalPageAndSkipsTheUpdateCheck()
    {
        int checks = 0;
        bv::shellHooks().checkUpdates = [&](BvLabel7 *) { ++checks; return QString(); };
        GrabarIni("Confi", "ConInter", "N", db->fixed + "/VurUdo.ini");
        QFile::copy(bv::test::sourcePath(QStringLiteral("/manager/shell/paginas/inicio.htm")),
                    db->install + "/inicio.htm");
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        b.LblAvi->setToolTip("De los programas: Renta");  // an earlier notice stays
        b.ActualizarAvisos(false, true);
        QCOMPARE(checks, 0);
        QCOMPARE(main->panel(4)->text(), QString("Desconectado"));
        QCOMPARE(b.lastNavigation(), QUrl::fromLocalFile(db->install + "/inicio.htm"));
        QCOMPARE(b.LblAvi->toolTip(), QString("De los programas: Renta"));
    }

    // An empty ConInter makes ActualizarAvisos call the internet check once. Because the hook
    // leaves the flag at N, no new navigation happens.
    void unsetFlagRunsTheInternetCheck()
    {
        int asked = 0;
        bv::shellHooks().checkInternet = [&] { ++asked; appState().ConInter = "N"; };
        FrmBase b(Frmini1::instance());
        QVERIFY(appState().ConInter.isEmpty());
        const QUrl before = b.lastNavigation();
        b.ActualizarAvisos(false, true);
        QCOMPARE(asked, 1);
        QCOMPARE(b.lastNavigation(), before);  // no page now
    }

    // The background timer is already running at 2000 ms after construction. The reminder is
    // polled for because it only appears once the timer fires. Calling the handler again
    // afterwards leaves the tooltip as it is.
    void timerFiresOnce()
    {
        install("BvRen");
        FrmBase b(Frmini1::instance());
        QVERIFY(b.TimerSegundoPlano->isActive());
        QCOMPARE(b.TimerSegundoPlano->interval(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(b.LblCop->toolTip(), QString("De los programas: Renta"), 10000);
        b.LblCop->setToolTip("x");
        b.TimerSegundoPlano_Timer();  // a second firing does nothing
        QCOMPARE(b.LblCop->toolTip(), QString("x"));
    }

    void failedNavigationSwitchesToLocalPage()
    {
        appState().ConInter = "S";
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        appState().ConInter = "S";
        // Status 200 is ignored; the 404 below sets ConInter to N, shows Desconectado and switches
        // to the local start page.
        b.WebBrowser1_NavigateError(QUrl("https://www.brivane.es/portal.aspx"), 200);
        QCOMPARE(appState().ConInter, QString("S"));
        b.WebBrowser1_NavigateError(QUrl("https://www.brivane.es/portal.aspx"), 404);
        QCOMPARE(appState().ConInter, QString("N"));
        QCOMPARE(main->panel(4)->text(), QString("Desconectado"));
        const QUrl local = b.lastNavigation();
        QVERIFY(local.toString().endsWith("inicio.htm", Qt::CaseInsensitive));
        // The local page itself failing leads nowhere else.
        b.WebBrowser1_NavigateError(local, 404);
        QCOMPARE(b.lastNavigation(), local);
    }

    // Only destroying the form writes the in-memory flag into the Confi section of VurUdo.ini.
    void flagWrittenWhenTheLauncherCloses()
    {
        {
            FrmBase b(Frmini1::instance());
            appState().ConInter = "N";
        }
        QCOMPARE(LeerIni("Confi", "ConInter", db->fixed + "/VurUdo.ini"), QString("N"));
    }

    void agendaStartsWhenATaskRunsNow_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("badRow");
        QTest::newRow("running now, another user") << "20/05/2024 09:00:00" << "20/05/2024 11:00:00"
                                                   << true << false;
        QTest::newRow("over") << "19/05/2024 09:00:00" << "19/05/2024 11:00:00" << false << false;
        // A row with impossible dates left by another program is no task running and no error
        // (an error counts as a task, and would start the agenda at every tick).
        QTest::newRow("over, and a row with impossible dates")
            << "19/05/2024 09:00:00" << "19/05/2024 11:00:00" << false << true;
        QTest::newRow("running now, and a row with impossible dates")
            << "20/05/2024 09:00:00" << "20/05/2024 11:00:00" << true << true;
    }
    void agendaStartsWhenATaskRunsNow()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, started);
        QFETCH(bool, badRow);
        bv::ScriptedDialogs dlg;
        const QString out = db->tmp.path() + "/agenda.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
        QVERIFY(QFile::copy(bv::test::standinProgram(), db->install + "/vazov.exe"));
        db->createDatabase("Brivane");
        const QString now = bv::Clock::now().toString("dd/MM/yyyy HH:mm:ss");
        EjecutarSql("CREATE TABLE tareas (usu nvarchar(3), fecha_comienzo datetime, fecha_fin datetime)",
                    appState().Conexiones.Principal);
        EjecutarSql("INSERT INTO tareas VALUES ('002', '" + start + "', '" + end + "')",
                    appState().Conexiones.Principal);
        // The engine's clock is the machine's: put the task around the real present too.
        if (started) {
            const QDateTime real = QDateTime::currentDateTime();
            EjecutarSql("INSERT INTO tareas VALUES ('002', '" +
                            real.addSecs(-3600).toString("dd/MM/yyyy HH:mm:ss") + "', '" +
                            real.addSecs(3600).toString("dd/MM/yyyy HH:mm:ss") + "')",
                        appState().Conexiones.Principal);
        }
        Q_UNUSED(now);
        if (badRow) {
            // The row is inserted with NULL dates and then overwritten through rawSqlite, so the
            // stored texts are exactly these impossible values. The expected empty string means
            // that statement succeeded.
            EjecutarSql("INSERT INTO tareas VALUES ('003', NULL, NULL)", appState().Conexiones.Principal);
            QCOMPARE(bv::test::rawSqlite(appState().NomServidor, "Brivane",
                                         "UPDATE tareas SET fecha_comienzo = '31/02/2024', fecha_fin = 'mañana' "
                                         "WHERE usu = '003'"),
                     QString());
        }
        LanzarAgendaAvisos();
        if (started) {
            QTRY_VERIFY(QFile::exists(out));
        } else {
            // The agenda would start as a separate process, so the test waits 300 ms before
            // checking that nothing ran.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(out));
        }
        QVERIFY(dlg.texts().isEmpty());
    }

    void agendaNotStartedWithoutTheMainDatabase_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("never created") << false;
        QTest::newRow("registered, its file gone") << true;
    }
    // A database that was never created and a registered one whose file is gone must both give the
    // same message, with a trailing space, and start nothing.
    void agendaNotStartedWithoutTheMainDatabase()
    {
        QFETCH(bool, registered);
        if (registered) {
            db->createDatabase("Brivane");
            QString file;
            // The database file is searched for anywhere under the fixed folder, ignoring case.
            for (QDirIterator it(db->fixed, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                if (it.next().endsWith("/brivane.mdf", Qt::CaseInsensitive))
                    file = it.filePath();
            QVERIFY(QFile::remove(file));
        }
        bv::ScriptedDialogs dlg;
        const QString out = db->tmp.path() + "/agenda.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
        QVERIFY(QFile::copy(bv::test::standinProgram(), db->install + "/vazov.exe"));
        LanzarAgendaAvisos();
        QCOMPARE(dlg.texts(), QStringList{"No existe la base de datos. Entre en alguno de los "
                                          "programas antes de consultar esta opción. "});
        QTest::qWait(200);
        QVERIFY(!QFile::exists(out));
    }
};

// A custom main, because the form embeds a QWebEngineView and so needs a QApplication. The browser
// is prepared and the sandbox switched off before the application object exists.
int main(int argc, char **argv)
{
    bv::prepararNavegador();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TstComprobacion t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_comprobacion.moc"
