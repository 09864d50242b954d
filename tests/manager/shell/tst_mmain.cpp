// The whole start-up on a temporary installation: a cancelled login ends the manager without
// showing the main window; an unreachable server with login at start reports the provider's
// message, offers the settings and ends without a crash; a plain start attaches the shipped
// databases and creates ConfMail. Only a manager running on this computer ends a start quietly:
// a lock that cannot be made, or one of a manager open on another computer, is said, and the
// start fails.
#include <QtTest>

#include "cerrojodejado.h"
#include "controles.h"
#include "dialogs.h"
#include "frmclave.h"
#include "frmini1.h"
#include "ganchos.h"
#include "mmain.h"
#include "scrambler.h"
#include "shelltestdb.h"
#include "singleinstance.h"

class TstMmain : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    int m_settings = 0;
    int m_launcher = 0;

    void setShared(const char *key, const QString &value)
    {
        QVERIFY(GrabarIni("Confi", key, value, db->install + "/VurUdo.ini"));
    }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        GrabarIni("Confi", "AutenSql", "S", db->fixed + "/VurUdo.ini");
        m_settings = m_launcher = 0;
        bv::shellHooks().showSettings = [this] { ++m_settings; };
        bv::shellHooks().showLauncher = [this](Frmini1 *) { ++m_launcher; };
    }
    void cleanup()
    {
        delete Frmini1::instance(false);
        bv::shellHooks() = {};
        db.reset();
    }

    void cancelledLoginEnds()
    {
        db->createDatabase("Brivane", "brivane");
        EjecutarSql("INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) "
                    "VALUES ('001', 'Administrador', '', NULL, 1, 0, 1)", appState().Conexiones.Principal);
        setShared("Pedusu", Codificar("S"));
        setShared("BloqueoApli", Codificar("S"));
        bool shown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (Frmini1 *w = Frmini1::instance(false); w && w->isVisible())
                shown = true;
            if (auto *c = qobject_cast<FrmClave *>(QApplication::activeModalWidget()))
                c->cmdSal->click();
        });
        poll.start(20);
        bv::ScriptedDialogs d;
        QVERIFY(!Main());
        QVERIFY(!shown);
        QCOMPARE(m_launcher, 0);
        // Starting with login clears the application lock.
        QCOMPARE(Decodificar(LeerIni("Confi", "BloqueoApli", db->install + "/VurUdo.ini")), QString("N"));
        QVERIFY(d.texts().isEmpty());
    }

    void unreachableServerWithLoginEnds()
    {
        setShared("NomServidor", "OTRAMAQUINA\\BRIVANE");
        setShared("Pedusu", Codificar("S"));
        bv::ScriptedDialogs d;
        QVERIFY(!Main());
        // The connection test and the login's user list each give the provider's message;
        // the settings are offered after each, then the manager ends.
        QVERIFY(d.messages.size() >= 2);
        for (const auto &m : d.messages)
            QCOMPARE(m.flags, 16);
        QCOMPARE(m_settings, 2);
        QCOMPARE(m_launcher, 0);
    }

    // A settings file that cannot be read ends the start with a message naming it, not with
    // an abort.
    void unreadableSettingsReported_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("this computer's settings") << false;
        QTest::newRow("the installation's settings") << true;
    }
    void unreadableSettingsReported()
    {
        QFETCH(bool, shared);
        const QString file = (shared ? db->install : db->fixed) + "/VurUdo.ini";
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));  // a folder where the file should be
        bv::ScriptedDialogs d;
        const bool started = Main();
        QDir(file).removeRecursively();  // the test's own cleanup reads the settings too
        QVERIFY(!started);
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages[0].flags, 16);
        QVERIFY2(d.messages[0].prompt.startsWith("No se ha podido iniciar el Gestor de Aplicaciones.\r\n\r\n"),
                 qPrintable(d.messages[0].prompt));
        QVERIFY2(d.messages[0].prompt.contains(QDir::toNativeSeparators(file)), qPrintable(d.messages[0].prompt));
        QCOMPARE(m_launcher, 0);
    }

    // The manager's one-copy lock: a manager running on this computer is brought forward and
    // the start ends quietly; a folder at the lock's name is no manager running, and one open on
    // another computer (its lock written a moment ago on a shared home) cannot be brought
    // forward from here: the start says so and fails.
    void instanceLock_data()
    {
        QTest::addColumn<QString>("what");  // what holds the lock's name
        QTest::addColumn<QString>("message");  // %1 the lock file
        QTest::addColumn<int>("exitCode");
        QTest::newRow("a running manager") << "running" << QString() << 0;
        QTest::newRow("a folder at its name")
            << "folder"
            << "No se ha podido iniciar el Gestor de Aplicaciones.\r\n\r\nNo se puede comprobar si el programa ya "
               "está abierto en este equipo: '%1' es una carpeta."
            << 1;
        QTest::newRow("a manager open on another computer")
            << "other computer"
            << "No se ha podido iniciar el Gestor de Aplicaciones.\r\n\r\nEl programa ya está abierto en el equipo "
               "OTROPC (lo indica el fichero %1). Si no está abierto en ese equipo, borre ese fichero."
            << 1;
    }
    void instanceLock()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        bv::releaseManagerInstance();  // a start of an earlier test took it
        const QString lock = db->fixed + "/rovevuzu.lock";
        const bool running = what == "running";
        std::optional<bv::SingleInstance> first;
        std::optional<QSignalSpy> shown;
        if (running) {
            first.emplace(QStringLiteral("rovevuzu"));
            QVERIFY(first->tryStart());
            shown.emplace(&*first, &bv::SingleInstance::showRequested);
        } else if (what == "folder") {
            QVERIFY(QDir().mkdir(lock));
        } else {
            QVERIFY(bv::test::dejarCerrojo(lock, bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        }
        bv::ScriptedDialogs d;
        QVERIFY(!Main());
        QCOMPARE(d.texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(lock)});
        if (!message.isEmpty())
            QCOMPARE(d.messages[0].flags, 16);
        QCOMPARE(bv::codigoSalidaArranque(), exitCode);
        QVERIFY(!Frmini1::instance(false));
        QCOMPARE(m_launcher, 0);
        if (running)
            QTRY_COMPARE(shown->count(), 1);
    }

    void plainStartAttachesAndShows()
    {
        // Shipped copies: made by a second instance, as the installation makes them.
        {
            ShellTestDb maker;
            for (const char *n : {"Comun", "Brivane", "EmpreConta", "Empresas"})
                maker.createDatabase(n);
            bv::db::engine().closeAll();
            QDir sql(maker.fixed + "/sql/BRIVANE");
            for (const QString &f : sql.entryList({"*.mdf"})) {
                if (f.compare("master.mdf", Qt::CaseInsensitive) == 0)
                    continue;
                QString name = QFileInfo(f).completeBaseName();
                if (name == "EmpreConta" || name == "Empresas")
                    name = name.toLower();
                QVERIFY(QFile::copy(sql.filePath(f), db->install + "/datos/" + name + ".mdf.cop"));
                QFile log(db->install + "/datos/" + name + "_log.ldf.cop");
                QVERIFY(log.open(QIODevice::WriteOnly));
            }
        }
        qputenv("DEDAZIRE_DIR", db->fixed.toUtf8());
        bv::paths::setInstallFolder(db->install);
        bv::db::engine().closeAll();

        // The slow start of the launcher's web engine is done under the splash, once it is on
        // screen, before the main window and the launcher.
        QStringList prepared;
        bv::shellHooks().prepareLauncher = [&] {
            QWidget *splash = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName() == "frmsplash" && t->isVisible())
                    splash = t;
            const Frmini1 *main = Frmini1::instance(false);
            prepared << QString("splash=%1 main=%2 launcher=%3")
                            .arg(splash ? 1 : 0).arg(main && main->isVisible() ? 1 : 0).arg(m_launcher);
        };
        bv::ScriptedDialogs d;
        QVERIFY(Main());
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        Frmini1 *w = Frmini1::instance(false);
        QVERIFY(w && w->isVisible());
        QCOMPARE(m_launcher, 1);
        QCOMPARE(prepared, QStringList{"splash=1 main=0 launcher=0"});
        QCOMPARE(appState().CodUsu, QString("001"));
        QCOMPARE(appState().NomUsu, QString("Usuario"));
        for (const char *n : {"Comun", "Brivane", "empreconta", "empresas"})
            QVERIFY(ExisteBaseDatos(n, appState().Conexiones.Master));
        QVERIFY(ExisteColumna("ConfMail", "CodUsu", appState().Conexiones.Principal));
    }
};

QTEST_MAIN(TstMmain)
#include "tst_mmain.moc"
