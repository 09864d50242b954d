// The launcher: the portal's address, the toolbar's home command, the portal's tiles, the lock
// picture, and the menu's commands with their messages and command lines.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QWebEngineView>

#include "appstate.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmbase.h"
#include "frmini1.h"
#include "ganchos.h"
#include "paths.h"
#include "scrambler.h"
#include "shelltestdb.h"

#include "standinrecord.h"

using bv::test::recordedLine;

// Each test builds a FrmBase over the Frmini1 singleton, with a fresh test database folder and an
// output file where launched helper programs record their command line.
class TstFrmBase : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    QString out;

    // Puts a program at the given path below install that records its command line into out.
    void place(const QString &relative) { QVERIFY(bv::test::placeStandin(db->install + QLatin1Char('/') + relative)); }
    // Machine-level settings file that holds ConInter and PrgIni.
    QString machine() const { return db->fixed + "/VurUdo.ini"; }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        out = db->tmp.path() + "/args.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
        AppState &s = appState();
        s.CodUsu = "001";
        s.NomUsu = "Usuario";
        s.UrlPortal = "https://www.brivane.es/portal.aspx";
        s.Colaborador.tel = "902 100 210";
        bv::Clock::setFixed(QDateTime(QDate(2010, 1, 1), QTime(9, 0)));
        // Hooks left by an earlier test capture that test's locals by reference, so they are reset
        // before anything can call them.
        bv::shellHooks() = bv::ShellHooks();
        // Several tests check minimisation, so the shared main window starts in its normal state.
        Frmini1::instance()->setWindowState(Qt::WindowNoState);
    }
    void cleanup()
    {
        // Removes any launcher still alive, such as the one the escape test allocates with new.
        delete FrmBase::instance();
        // Without this, programs launched by later tests would wait for a release file that never
        // appears.
        qunsetenv("BV_STANDIN_HOLD");
        bv::Clock::reset();
        bv::shellHooks() = bv::ShellHooks();
        db.reset();
    }

    void portalAddress_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("prgIni");
        QTest::addColumn<QString>("collaborator");
        QTest::addColumn<QString>("query");
        // Query order is usu, prg, admin; user 001 gives admin=S, any other user admin=N, and an
        // empty account or program is left out.
        QTest::newRow("administrator, account, program") << "001" << "lur" << "3" << ""
                                                         << "?usu=lur&prg=3&admin=S";
        QTest::newRow("user flag alone") << "002" << "" << "" << "" << "?admin=N";
        QTest::newRow("account only") << "002" << "lur" << "" << "" << "?usu=lur&admin=N";
        // Only an empty PrgIni is omitted; -1 is passed as it stands.
        QTest::newRow("program only") << "001" << "" << "-1" << "" << "?prg=-1&admin=S";
        // With a collaborator the query starts with zelt=S and drops both the account and the
        // admin flag, keeping only prg when set.
        QTest::newRow("collaborator") << "001" << "lur" << "" << "Asesoría Lur" << "?zelt=S";
        QTest::newRow("collaborator with program") << "002" << "lur" << "2" << "Asesoría Lur"
                                                   << "?zelt=S&prg=2";
    }
    void portalAddress()
    {
        QFETCH(QString, user);
        QFETCH(QString, account);
        QFETCH(QString, prgIni);
        QFETCH(QString, collaborator);
        QFETCH(QString, query);
        appState().CodUsu = user;
        appState().Colaborador.empresa = collaborator;
        GrabarIni("Confi", "UsuCuenta", account, bv::paths::sharedSettingsFile());
        GrabarIni("Confi", "PrgIni", prgIni, machine());
        FrmBase b(Frmini1::instance());
        QCOMPARE(b.direccionInicio(), appState().UrlPortal + query);
    }

    void loadSetsTitlePicturesAndFlags()
    {
        // Only the payroll folder exists, so payroll gets the good picture and its menu, while
        // accounting gets the bad one and its menu is hidden.
        QDir().mkpath(db->install + "/BvNom");
        // The launcher's load copies ConInter from the machine file into appState.
        GrabarIni("Confi", "ConInter", "N", machine());
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        QCOMPARE(b.Label5->text(), QString("BRIVANE"));
        QVERIFY(!b.imgBloqueo->isVisibleTo(&b));
        QVERIFY(!b.LblKv63->isVisibleTo(&b));
        QCOMPARE(appState().ConInter, QString("N"));
        QCOMPARE(b.LblNom->Picture().toImage(), b.Imgbien->pixmap().toImage());
        QCOMPARE(b.LblCon->Picture().toImage(), b.ImgMal->pixmap().toImage());
        QVERIFY(main->mnuNom->isVisible());
        QVERIFY(!main->mnuCon->isVisible());
        QCOMPARE(main->panel(2)->text(), QString("Seleccione la opción deseada del menú izquierdo"));
        // The server answers: every entry stays.
        QVERIFY(b.LblUsu->isVisibleTo(&b) && b.LblAge->isVisibleTo(&b));
    }

    void unreachableServerHidesDatabaseEntries()
    {
        // A server on another machine makes the rebuilt connection strings unreachable, so the
        // launcher hides the five database entries while settings and copy entries stay.
        appState().NomServidor = "OTRAMAQUINA\\BRIVANE";
        CrearCadenasConexion();
        FrmBase b(Frmini1::instance());
        for (BvLabel7 *l : {b.LblUsu, b.LblEmp, b.LblAge, b.LblDoc, b.lblFicCli})
            QVERIFY2(!l->isVisibleTo(&b), qPrintable(l->objectName()));
        QVERIFY(b.LblConfi->isVisibleTo(&b) && b.LblHacer->isVisibleTo(&b));
    }

    void homeWithoutInternetAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << 7;
        QTest::newRow("yes") << 6;
    }
    void homeWithoutInternetAsks()
    {
        QFETCH(int, answer);
        bv::ScriptedDialogs dlg;
        dlg.messageAnswers << answer;
        int checks = 0;
        // Each retry counts itself and leaves the connection missing, so a yes reaches the home
        // step without internet.
        bv::shellHooks().checkInternet = [&] { ++checks; appState().ConInter = "N"; };
        GrabarIni("Confi", "ConInter", "N", machine());
        FrmBase b(Frmini1::instance());
        // Option 4 is the toolbar's home command.
        b.Opciones(4);
        QCOMPARE(dlg.texts().value(0),
                 QString("No dispone de conexión a internet.\r\n\r\n¿Desea volver a intentarlo?"));
        QCOMPARE(dlg.messages.value(0).flags, 36);
        // Only a yes checks the connection again, exactly once.
        QCOMPARE(checks, answer == 6 ? 1 : 0);
        // Yes: the home step ran and found no internet again: the local page.
        QCOMPARE(b.lastNavigation().isEmpty(), answer != 6);
    }

    void homeWithInternetNavigates()
    {
        appState().CodUsu = "002";
        FrmBase b(Frmini1::instance());
        // Set after construction, so the home step sees internet whatever the load decided, and
        // navigates to the portal with admin=N for user 002.
        appState().ConInter = "S";
        b.Opciones(4);
        QCOMPARE(b.lastNavigation(), QUrl(appState().UrlPortal + "?admin=N"));
        b.Opciones(9);  // nothing
    }

    void tileStartsProgramUnlessLocked_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked") << true;
    }
    void tileStartsProgramUnlessLocked()
    {
        QFETCH(bool, locked);
        bv::ScriptedDialogs dlg;
        place("Bvnom/NomSql10.Exe");
        // The lock flag is stored scrambled through Codificar in the shared settings file.
        GrabarIni("Confi", "BloqueoApli", Codificar(locked ? "S" : "N"),
                  bv::paths::sharedSettingsFile());
        FrmBase b(Frmini1::instance());
        // Double clicks on tiles, unknown ids and the context menu all return false.
        QVERIFY(!b.HTML_ondblclick("txtnom"));
        if (locked) {
            // Absence cannot be polled, so a fixed wait gives a launch time to happen before
            // checking no output file was written.
            QTest::qWait(200);
            QVERIFY(!QFile::exists(out));
        } else {
            // The payroll program receives user code, user name and 0, separated by semicolons.
            QTRY_COMPARE(recordedLine(out), QString("001;Usuario;0"));
        }
        // A locked tile refuses silently.
        QVERIFY(dlg.texts().isEmpty());
        QVERIFY(!b.HTML_ondblclick("otra"));
        QVERIFY(!b.HTML_oncontextmenu());
    }

    void supportTile()
    {
        FrmBase b(Frmini1::instance());
        const QUrl before = b.lastNavigation();
        appState().Colaborador.empresa = "Asesoría Lur";
        // With a collaborator, the support tile navigates nowhere.
        b.HTML_ondblclick("soporte");
        QCOMPARE(b.lastNavigation(), before);
        appState().Colaborador.empresa.clear();
        b.HTML_ondblclick("ctl00_soporte");
        // Without one, the tile id with the ctl00_ prefix leads to the remote-help download.
        QCOMPARE(b.lastNavigation().path(), QString("/archivos/utilidades/RemotoBrivane.exe"));
    }

    void lockPicture()
    {
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        // Writes the lock flag and minimises the main window.
        b.imgBloqueo_Click();
        QVERIFY(AplicacionBloqueada());
        QVERIFY(main->windowState() & Qt::WindowMinimized);
    }

    void lockPictureWriteFails()
    {
        bv::ScriptedDialogs dlg;
        Frmini1 *main = Frmini1::instance();
        main->setWindowState(Qt::WindowNoState);
        FrmBase b(main);
        // A folder where the shared settings file should be: the flag cannot be written.
        const QString file = bv::paths::local(bv::paths::sharedSettingsFile());
        // The existing file goes first so a folder can be created at its path.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        b.imgBloqueo_Click();
        // The folder is removed before the lock is read back, so the reading finds no flag.
        QDir(file).removeRecursively();
        QVERIFY(!AplicacionBloqueada());
        QCOMPARE(dlg.texts().size(), 1);
        QVERIFY(dlg.texts().first().startsWith("No se han podido bloquear las aplicaciones"));
        // A failed lock reports once and leaves the main window as it was.
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    }

    void menuMessages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("program not installed")
            << "LblCon" << "001"
            << "No tiene instalada la aplicación de Contabilidad\r\n\r\nConsulte con su distribuidor 902\u00a0100\u00a0210";
        QTest::newRow("users, not administrator")
            << "LblUsu" << "002"
            << "Esta opción sólo puede ser gestionada por el administrador\r\n\r\nContacte con el administrador";
        // User 001 passes the administrator check and then fails on the missing main database.
        QTest::newRow("users, no main database")
            << "LblUsu" << "001"
            << "No existe la base de datos. Entre en alguno de los programas antes de consultar esta opción. ";
        QTest::newRow("agenda missing")
            << "LblAge" << "001"
            << "No existe la aplicación de agenda.\r\nPóngase en contacto con su distribuidor. 902\u00a0100\u00a0210";
        QTest::newRow("documents missing")
            << "LblDoc" << "001"
            // The number never breaks across lines.
            << "No tiene la aplicación de gestión de documentos.\r\nPóngase en contacto con su distribuidor. 902\u00a0100\u00a0210";
        QTest::newRow("help document missing")
            << "LblAyuda" << "001"
            << "No se encuentra el documento de ayuda (Ayuda_Portal.pdf) en la carpeta de instalación.";
        QTest::newRow("other programs not set")
            << "LblOtros" << "001" << "No existe la ruta de otros o no está configurada";
        QTest::newRow("partner program not set")
            << "LblKv63" << "001" << "No existe la ruta de Dorvika5 o no está configurada";
        QTest::newRow("older invoicing missing")
            << "LblFac" << "001" << "El programa no se encuentra o la ruta especificada no es correcta.";
    }
    void menuMessages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, user);
        QFETCH(QString, message);
        bv::ScriptedDialogs dlg;
        appState().CodUsu = user;
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        // Each menu entry is found by its object name and driven through its clicked signal, as a
        // real click would be.
        emit b.findChild<BvLabel7 *>(entry)->clicked();
        QCOMPARE(dlg.texts(), QStringList{message});
        QCOMPARE(dlg.messages.first().flags, 64);
        // A refusal never sends the main window away.
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    }

    void copyPermission_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("copias");
        QTest::addColumn<bool>("opened");
        // -1 creates no database: the administrator is allowed without a row being read.
        QTest::newRow("administrator, no row read") << "001" << -1 << true;
        QTest::newRow("user allowed") << "002" << 1 << true;
        QTest::newRow("user refused") << "002" << 0 << false;
    }
    void copyPermission()
    {
        QFETCH(QString, user);
        QFETCH(int, copias);
        QFETCH(bool, opened);
        bv::ScriptedDialogs dlg;
        if (copias >= 0) {
            // A usuarios row for 002 whose copias column decides whether that user may copy and
            // restore.
            db->createDatabase("Brivane");
            EjecutarSql("CREATE TABLE usuarios (usu nvarchar(3), pass nvarchar(50), caduca datetime, "
                        "bloqueo int, copias int)", appState().Conexiones.Principal);
            EjecutarSql(QString("INSERT INTO usuarios VALUES ('002', '', NULL, 0, %1)").arg(copias),
                        appState().Conexiones.Principal);
        }
        appState().CodUsu = user;
        int copies = 0, restores = 0;
        bv::shellHooks().showCopyWizard = [&] { ++copies; };
        bv::shellHooks().showRestoreWizard = [&] { ++restores; };
        FrmBase b(Frmini1::instance());
        b.LblHacer_Click();
        b.LblRecup_Click();
        // Copy and restore are gated by the same permission: both wizards open or neither does.
        QCOMPARE(copies, opened ? 1 : 0);
        QCOMPARE(restores, opened ? 1 : 0);
        if (!opened)
            QCOMPARE(dlg.texts().value(0), QString("El Usuario no tiene permisos para realizar "
                                                   "copias\r\n\r\nContacte con el administrador"));
    }

    // The document manager and the agenda get their command lines and send the manager away
    // for as long as they run; their end gives it back.
    void documentManagerAndAgendaCommandLines_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("line");  // <install> and <server> as the test sets them
        // The document manager gets semicolon-separated fields starting with the install folder's
        // DATOS subfolder.
        QTest::newRow("document manager") << "LblDoc" << "vudav.exe"
                                          << "<install>\\DATOS;;;G;;;5;0;0;2011;S;002";
        // The agenda gets user code, a flag and the server name, separated by bars.
        QTest::newRow("agenda") << "LblAge" << "vazov.exe" << "002|S | <server>";
    }
    void documentManagerAndAgendaCommandLines()
    {
        QFETCH(QString, entry);
        QFETCH(QString, program);
        QFETCH(QString, line);
        bv::ScriptedDialogs dlg;
        appState().CodUsu = "002";
        Frmini1 *main = Frmini1::instance();
        FrmBase b(main);
        // Placed after the launcher's load, which could start the agenda for its alerts.
        place(program);
        db->createDatabase("Brivane");
        // The program runs until the test lets it end.
        const QString release = db->tmp.path() + "/release";
        // The launched program keeps running until releaseStandin creates the release file, so the
        // minimised and tray states can be observed in between.
        qputenv("BV_STANDIN_HOLD", release.toUtf8());
        emit b.findChild<BvLabel7 *>(entry)->clicked();
        line.replace("<install>", db->install).replace("<server>", appState().NomServidor);
        QTRY_COMPARE(recordedLine(out), line);
        QVERIFY(dlg.texts().isEmpty());
        QVERIFY(main->windowState() & Qt::WindowMinimized);
        // The move to the tray follows the launch asynchronously, hence the retrying check.
        QTRY_VERIFY(main->inTray());
        QVERIFY(bv::test::releaseStandin(release));
        // Once the program ends, the main window comes back from the tray and its minimisation.
        QTRY_VERIFY(!main->inTray());
        QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    }

    void escapeInThePortalAsksToClose()
    {
        Frmini1 *main = Frmini1::instance();
        // Allocated with new and freed in cleanup, since it must live while the main window is
        // shown.
        auto *b = new FrmBase(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // QWebEngineView can hand keyboard focus to an inner widget, so the key goes to that proxy
        // when there is one.
        QWidget *pagina = b->WebBrowser1->focusProxy() ? b->WebBrowser1->focusProxy() : b->WebBrowser1;
        pagina->setFocus();
        bv::ScriptedDialogs d;
        // A no to the closing question must leave the main window visible.
        d.messageAnswers << 7;
        QTest::keyClick(pagina, Qt::Key_Escape);
        QCOMPARE(d.texts(), QStringList({"¿Desea cerrar la aplicación?"}));
        QVERIFY(main->isVisible());
    }

    void clientCardOnlyWithATaxId()
    {
        QString shown;
        QString typed;
        // The search hook returns the tax id the test sets and address number 3.
        bv::shellHooks().searchClient = [&] { return std::make_pair(typed, 3); };
        bv::shellHooks().showClientCard = [&](const QString &nif, quint8 ndir) {
            shown = nif + "/" + QString::number(ndir);
        };
        FrmBase b(Frmini1::instance());
        b.lblFicCli_Click();
        // An empty tax id from the search opens no client card.
        QVERIFY(shown.isEmpty());
        typed = "12345678Z";
        b.lblFicCli_Click();
        // The card receives the searched tax id and address number together.
        QCOMPARE(shown, QString("12345678Z/3"));
    }
};

int main(int argc, char **argv)
{
    // Runs before the application exists, alongside the environment switch that must be set before
    // QApplication starts the web engine.
    bv::prepararNavegador();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    // A hand-written main instead of QTEST_MAIN, so this setup can precede QApplication.
    TstFrmBase t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmbase.moc"
