// Start-up decisions: the server fallback through the business programs' files, the staged
// update offer, the splash deadline, the collaborator's branding, the executable lookup.
#include <QtTest>

#include <QLabel>
#include <QTemporaryDir>

#include "appstate.h"
#include "arranque.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmini1.h"
#include "ganchos.h"
#include "paths.h"

namespace {

// Creates the parent folder first, because each test starts from empty folders, then writes the
// key into the Confi section. A failed write is recorded as a test failure, but QVERIFY only
// returns from this helper, so the calling test carries on.
void writeIni(const QString &file, const QString &key, const QString &value)
{
    QDir().mkpath(QFileInfo(file).path());
    QVERIFY(GrabarIni(QStringLiteral("Confi"), key, value, file));
}

// Writes one byte and closes the file so the pending write cannot change the time again
// afterwards. It then reopens the file, because setFileTime only works on an open file, and sets
// the modification time the start-up checks compare.
void touch(const QString &file, const QDateTime &when)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// Each test gets its own install and fixed folders inside one temporary folder, so files left by
// one case cannot leak into the next.
class TstArranque : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Set by init; m_fixed is also what DEDAZIRE_DIR points to, so workstation and product ini
    // files are written there.
    QString m_install, m_fixed;
    // Counts the calls made to the showSettings hook during one test; init resets it to zero.
    int m_settingsShown = 0;
    // Goes up twice per init, so folder names never repeat: the first test gets inst1 and fixed2,
    // the second inst3 and fixed4.
    int m_n = 0;

private slots:
    // Resets the application state first, so values read by an earlier test are gone. Then it
    // points both the paths module and the application state at the new install folder, and
    // replaces the settings dialog with a counter.
    void init()
    {
        resetAppState();
        m_install = m_tmp.path() + QStringLiteral("/inst") + QString::number(++m_n);
        m_fixed = m_tmp.path() + QStringLiteral("/fixed") + QString::number(++m_n);
        QDir().mkpath(m_install);
        QDir().mkpath(m_fixed);
        qputenv("DEDAZIRE_DIR", m_fixed.toUtf8());
        bv::paths::setInstallFolder(m_install);
        appState().RutaInstalacion = m_install;
        m_settingsShown = 0;
        bv::shellHooks().showSettings = [this] { ++m_settingsShown; };
    }
    // Empties every hook and deletes whatever Frmini1::instance(false) returns, so a main window
    // built by one test is not reused by the next.
    void cleanup()
    {
        bv::shellHooks() = {};
        delete Frmini1::instance(false);
    }

    // The shared file's server always wins when it is not empty. Then AutenSql gives S only for an
    // exact upper-case S. With no shared server, the product files are tried in the fixed order
    // impre, osi, conta, and the first non-empty server wins with auten S, whatever AutenSql says.
    void serverFallback_data()
    {
        QTest::addColumn<QString>("shared");     // NomServidor of the shared file
        QTest::addColumn<QString>("autenSql");   // AutenSql of the workstation file
        QTest::addColumn<QStringList>("products"); // file=server pairs
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("auten");

        // osi.ini names another server, but the shared file's name is taken.
        QTest::newRow("shared file names it") << "PC1\\BRIVANE" << "S" << QStringList{"osi.ini=OTRO\\X"}
                                              << "PC1\\BRIVANE" << "S";
        QTest::newRow("lower-case s is Windows login") << "PC1\\BRIVANE" << "s" << QStringList{}
                                                       << "PC1\\BRIVANE" << "N";
        QTest::newRow("missing mode is Windows login") << "PC1\\BRIVANE" << "" << QStringList{}
                                                       << "PC1\\BRIVANE" << "N";
        // impre.ini exists with an empty server, so it is skipped and osi's server is taken before
        // conta's. The workstation's N is overridden to S.
        QTest::newRow("osi after empty impre") << "" << "N"
                                               << QStringList{"impre.ini=", "osi.ini=SRV\\OSI", "conta.ini=SRV\\CON"}
                                               << "SRV\\OSI" << "S";
        // conta.ini is written first, but impre.ini still wins: the order comes from the code, not
        // from the order the files were written.
        QTest::newRow("order impre first") << "" << "" << QStringList{"conta.ini=SRV\\CON", "impre.ini=SRV\\IMP"}
                                           << "SRV\\IMP" << "S";
        // The file name is matched without regard to case.
        QTest::newRow("last of the chain, name in capitals") << "" << "" << QStringList{"CONTA.INI=SRV\\CON"}
                                                             << "SRV\\CON" << "S";
    }
    // Besides the server and mode, a good setup must set RutaLogCorreo to the install folder and
    // show no dialog and no settings window. It must also put the server in panel 1 of the main
    // window, followed by one trailing space.
    void serverFallback()
    {
        QFETCH(QString, shared);
        QFETCH(QString, autenSql);
        QFETCH(QStringList, products);
        QFETCH(QString, server);
        QFETCH(QString, auten);
        writeIni(bv::paths::sharedSettingsFile(), "NomServidor", shared);
        writeIni(m_fixed + "/VurUdo.ini", "AutenSql", autenSql);
        for (const QString &p : products) {
            const QStringList kv = p.split('=');
            // An entry such as "impre.ini=" still splits into two parts, the second one empty, so
            // kv[1] always exists.
            writeIni(m_fixed + "/" + kv[0], "NomServidor", kv[1]);
        }
        // Collects the dialogs shown while it is alive; the test reads them back through texts(),
        // messages and standards.
        bv::ScriptedDialogs d;
        LeerServidor();
        QCOMPARE(appState().NomServidor, server);
        QCOMPARE(appState().AutenSql, auten);
        QCOMPARE(appState().RutaLogCorreo, m_install);
        QVERIFY(d.texts().isEmpty());
        QCOMPARE(m_settingsShown, 0);
        QCOMPARE(Frmini1::instance()->panel(1)->text(), "Servidor: " + server + " ");
    }

    // Without VurUdo.ini the settings window opens silently, as on a first start. With that file
    // present, an empty server or a missing install folder each gives its own message, and both
    // messages begin with a space.
    void unusableSettings_data()
    {
        QTest::addColumn<bool>("machineFile");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("installExists");
        QTest::addColumn<QString>("message");
        QTest::newRow("first start of a workstation: no message")
            << false << "PC\\BRIVANE" << true << "";
        QTest::newRow("no server") << true << "" << true << " La conexión al servidor no es correcta";
        QTest::newRow("no installation folder")
            << true << "PC\\BRIVANE" << false << " No Existe la carpeta del Gestor de aplicaciones";
    }
    // Every case opens the settings window exactly once. When a message is expected, it is the
    // only one, with flags 16.
    void unusableSettings()
    {
        QFETCH(bool, machineFile);
        QFETCH(QString, server);
        QFETCH(bool, installExists);
        QFETCH(QString, message);
        writeIni(bv::paths::sharedSettingsFile(), "NomServidor", server);
        // The ConInter value is written only so that VurUdo.ini exists.
        if (machineFile)
            writeIni(m_fixed + "/VurUdo.ini", "ConInter", "S");
        if (!installExists)
            appState().RutaInstalacion = m_install + "/gone";
        bv::ScriptedDialogs d;
        LeerServidor();
        QCOMPARE(m_settingsShown, 1);
        if (message.isEmpty()) {
            QVERIFY(d.texts().isEmpty());
        } else {
            QCOMPARE(d.texts(), QStringList{message});
            QCOMPARE(d.messages.first().flags, 16);
        }
    }

    // A missing ConInter stays empty rather than taking a default. An unexpected value such as x
    // is kept exactly as written; the second LeerServidor reads the file again.
    void internetFlagKeptAsWritten()
    {
        writeIni(bv::paths::sharedSettingsFile(), "NomServidor", "PC\\B");
        writeIni(m_fixed + "/VurUdo.ini", "AutenSql", "S");
        bv::ScriptedDialogs d;
        LeerServidor();
        QCOMPARE(appState().ConInter, QString());
        writeIni(m_fixed + "/VurUdo.ini", "ConInter", "x");
        LeerServidor();
        QCOMPARE(appState().ConInter, QString("x"));
    }

    // The lookup ignores case and accepts .exe on either side, and a backslash works as a folder
    // separator. The whole name must match, so rovevuzu2 is not taken. A folder carrying the name
    // is not taken either.
    void findExecutable_data()
    {
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("linux name") << "rovevuzu" << "rovevuzu.exe" << true;
        QTest::newRow("windows name") << "rovevuzu.exe" << "rovevuzu.exe" << true;
        QTest::newRow("case") << "actubrivane" << "ActuBrivane.exe" << true;
        QTest::newRow("case and ending") << "ActuBrivane.EXE" << "actubrivane" << true;
        QTest::newRow("subfolder") << "Dovirizovir/Rovevuzu" << "dovirizovir\\rovevuzu.exe" << true;
        QTest::newRow("other program") << "rovevuzu2" << "rovevuzu.exe" << false;
        QTest::newRow("folder of that name") << "rovevuzu/x" << "rovevuzu.exe" << false;
    }
    // On a hit, the returned path must be the spelling found on disk, not the one that was asked
    // for.
    void findExecutable()
    {
        QFETCH(QString, onDisk);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        touch(m_install + "/" + onDisk, QDateTime::currentDateTime());
        const QString r = bv::findExecutable(m_install, asked);
        QCOMPARE(!r.isEmpty(), found);
        if (found)
            QCOMPARE(r, m_install + "/" + onDisk);
    }

    // The question is asked only when a staged copy exists, is strictly newer than the installed
    // program, and the installed program exists. Equal times do not count. Answering yes without
    // an updater yields UpdaterMissing and no run.
    void stagedUpdate_data()
    {
        QTest::addColumn<int>("stagedAge");     // seconds relative to the installed one; 99 none
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("updater");
        QTest::addColumn<int>("answer");        // 6 yes, 7 no
        QTest::addColumn<int>("result");        // StagedUpdate
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("updaterRan");

        QTest::newRow("newer, yes") << 60 << true << true << 6 << int(bv::StagedUpdate::UpdaterStarted) << true << true;
        QTest::newRow("newer, no") << 60 << true << true << 7 << int(bv::StagedUpdate::None) << true << false;
        QTest::newRow("same time") << 0 << true << true << 6 << int(bv::StagedUpdate::None) << false << false;
        QTest::newRow("older") << -60 << true << true << 6 << int(bv::StagedUpdate::None) << false << false;
        QTest::newRow("nothing staged") << 99 << true << true << 6 << int(bv::StagedUpdate::None) << false << false;
        QTest::newRow("installed missing") << 60 << false << true << 6 << int(bv::StagedUpdate::None) << false << false;
        QTest::newRow("newer, yes, updater missing")
            << 60 << true << false << 6 << int(bv::StagedUpdate::UpdaterMissing) << true << false;
    }
    void stagedUpdate()
    {
        QFETCH(int, stagedAge);
        QFETCH(bool, installed);
        QFETCH(bool, updater);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(bool, asked);
        QFETCH(bool, updaterRan);
        // One hour in the past, so the staged file at +60 seconds is still older than the current
        // time.
        const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
        if (installed)
            touch(m_install + "/rovevuzu", base);
        if (stagedAge != 99)
            touch(m_install + "/dovirizovir/rovevuzu.exe", base.addSecs(stagedAge));
        const QString mark = m_install + "/updater-ran";
        if (updater) {
            QFile f(m_install + "/ActuBrivane");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
            f.close();
            // Without the execute bit the script could not be started.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        bv::ScriptedDialogs d;
        // The queued answer is given to the first standard question.
        d.standardAnswers << answer;
        QCOMPARE(int(bv::offerStagedUpdate(m_install)), result);
        QCOMPARE(!d.standards.isEmpty(), asked);
        if (asked) {
            // The question uses flags 4.
            QCOMPARE(d.standards.first().text,
                     QString("Existe una actualización del gestor de aplicaciones. ¿Desea instalar la actualización?"));
            QCOMPARE(d.standards.first().title, QString("Gestor de aplicaciones"));
            QCOMPARE(d.standards.first().flags, 4);
        }
        // After the question, a second standard box names ActuBrivane.exe.
        if (result == int(bv::StagedUpdate::UpdaterMissing)) {
            QCOMPARE(d.standards.size(), 2);
            QVERIFY(d.standards.at(1).text.contains("ActuBrivane.exe"));
        }
        // The updater runs as a separate process, so the mark is polled for; when no run is
        // expected, it must be absent at once.
        if (updaterRan)
            QTRY_VERIFY(QFile::exists(mark));
        else
            QVERIFY(!QFile::exists(mark));
        // The staged copy is never removed by the manager itself.
        if (stagedAge != 99)
            QVERIFY(QFile::exists(m_install + "/dovirizovir/rovevuzu.exe"));
    }

    // The deadline is the shown time plus two seconds, rounded to the nearest whole second. For
    // example, 10:00:00.400 gives 10:00:02, and 10:00:00.600 gives 10:00:03. Rounding can cross a
    // day: 23:59:58.700 plus two seconds is 00:00:00.700, which becomes 00:00:01 of the next day.
    void splashDeadline_data()
    {
        QTest::addColumn<QDateTime>("shown");
        QTest::addColumn<QDateTime>("deadline");
        const QDate d(2025, 3, 14);
        QTest::newRow("rounds down") << QDateTime(d, QTime(10, 0, 0, 400)) << QDateTime(d, QTime(10, 0, 2));
        QTest::newRow("rounds up") << QDateTime(d, QTime(10, 0, 0, 600)) << QDateTime(d, QTime(10, 0, 3));
        QTest::newRow("whole second") << QDateTime(d, QTime(10, 0, 0)) << QDateTime(d, QTime(10, 0, 2));
        QTest::newRow("second before midnight")
            << QDateTime(d, QTime(23, 59, 59)) << QDateTime(d.addDays(1), QTime(0, 0, 1));
        QTest::newRow("just before midnight")
            << QDateTime(d, QTime(23, 59, 58, 700)) << QDateTime(d.addDays(1), QTime(0, 0, 1));
        QTest::newRow("new year")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)) << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 2));
    }
    void splashDeadline()
    {
        QFETCH(QDateTime, shown);
        QFETCH(QDateTime, deadline);
        const QDateTime r = bv::splashDeadline(shown);
        QCOMPARE(r, deadline);
        const qint64 wait = shown.msecsTo(r);
        // The ±500 ms that rounding can add or remove keeps every wait between 1500 and 2500 ms.
        QVERIFY2(wait >= 1500 && wait <= 2500, qPrintable(QString::number(wait)));
    }

    // With no colabora.ini, the maker's phone, mail and web are used and the company stays empty.
    // Once the file exists, any key it lacks is empty and is never filled from the maker's data.
    void collaborator_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("expected");  // empresa, tel, mail, http
        QTest::newRow("no file: maker's data") << false << QStringList{}
            << QStringList{"", bv::makerPhone(), bv::makerMail(), bv::makerWeb()};
        QTest::newRow("full file") << true
            << QStringList{"empresa=Asesoría Núñez", "tel=91 555 12 12", "mail=a@n.es", "http=www.n.es"}
            << QStringList{"Asesoría Núñez", "91 555 12 12", "a@n.es", "www.n.es"};
        QTest::newRow("file without tel: empty, not the maker's") << true
            << QStringList{"empresa=Gestoría Sol", "mail=g@s.es"}
            << QStringList{"Gestoría Sol", "", "g@s.es", ""};
    }
    void collaborator()
    {
        QFETCH(bool, file);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, expected);
        if (file) {
            const QString ini = m_install + "/datos/colabora.ini";
            // Writing empresa first makes sure the file exists before the listed keys are written
            // over it.
            writeIni(ini, "empresa", "");
            for (const QString &kv : keys)
                writeIni(ini, kv.section('=', 0, 0), kv.section('=', 1));
        }
        CargarColaborador();
        const auto &c = appState().Colaborador;
        QCOMPARE((QStringList{c.empresa, c.tel, c.mail, c.http}), expected);
    }
};

QTEST_MAIN(TstArranque)
#include "tst_arranque.moc"
