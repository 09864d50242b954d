// The backup settings file both writers share (the backup tool's form and the manager's
// scheduled copy), the Tarea.bat text, the daily task in the user's crontab and the backup
// folder check.
#include <QtTest>

#include <QTemporaryDir>

#include "ajustescopias.h"
#include "crontabstandin.h"
#include "dialogs.h"
#include "paths.h"
#include "ficheros.h"

using bv::test::readFile;
// Each test runs with DEDAZIRE_DIR pointing at m_fixed (set in init), so the settings file from
// ficheroAjustes(), the tool that programaCopias() looks for and the folder written into the
// crontab entry all resolve inside this temporary folder and never touch a real installation.
class TstAjustesCopias : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;
    // Holds the crontab text the scheduler installs: reset() empties it before each test, text()
    // reads what was installed and setText() seeds it; badHourOrRefusedCrontabIsAFailure sets
    // CRONTAB_FAIL to make the crontab refuse.
    bv::test::CrontabStandIn m_cron;

    // A complete settings set whose Clave is not empty, so the save tests can show that the
    // password never reaches the file although the caller supplied one.
    static AjustesCopias muestra()
    {
        AjustesCopias a;
        a.NomServidor = QStringLiteral("PC1\\BRIVANE");
        a.RutaCopias = QStringLiteral("C:\\CopiasSQL");
        a.AutenSql = QStringLiteral("N");
        a.CopiasAuto = QStringLiteral("S");
        a.CopDir = QStringLiteral("S");
        a.Resumen = QStringLiteral("N");
        a.HoraInicio = QStringLiteral("07:05:00");
        a.Usuario = QStringLiteral("OFICINA\\ana");
        a.Clave = QStringLiteral("secreta");
        return a;
    }

private slots:
    // DEDAZIRE_DIR must be set before ficheroAjustes() is called, so the removal targets this
    // test's own settings file; removing it and resetting the crontab lets every test start from
    // no file and no task.
    void init()
    {
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        QFile::remove(bv::copias::ficheroAjustes());
        m_cron.reset();
    }

    // Rows cover the two kinds of Tarea.bat: with no password (blanks count as none), one `at`
    // line for days 1 to 31 with no CRLF after it; with a password, a SCHTASKS delete followed by
    // a SCHTASKS create at the same hour, every line ending in CRLF.
    void tareaBat_data()
    {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no password: at, last line without end")
            << "07:05:00" << ""
            << QByteArray("echo off\r\nat 07:05:00 /every:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,"
                          "17,18,19,20,21,22,23,24,25,26,27,28,29,30,31 C:\\Dedazire\\daZivoreza.exe");
        QTest::newRow("blanks count as no password")
            << "23:00:00" << "   "
            << QByteArray("echo off\r\nat 23:00:00 /every:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,"
                          "17,18,19,20,21,22,23,24,25,26,27,28,29,30,31 C:\\Dedazire\\daZivoreza.exe");
        QTest::newRow("password: SCHTASKS, three lines")
            << "07:05:00" << "clave"
            << QByteArray("echo off\r\n"
                          "c:\\windows\\system32\\SCHTASKS.exe /delete /TN RerozaDudevurIZE /F\r\n"
                          "c:\\windows\\system32\\SCHTASKS.exe /Create /SC DAILY /TN RerozaDudevurIZE "
                          "/TR \"C:\\Dedazire\\daZivoreza.exe\" /ST 07:05:00 /ru OFICINA\\ana /rp clave\r\n");
    }
    void tareaBat()
    {
        QFETCH(QString, hora);
        QFETCH(QString, clave);
        QFETCH(QByteArray, expected);
        // Only the hour and the password vary; the user is fixed, and it shows up only in the
        // password row's /ru argument.
        QCOMPARE(bv::copias::textoTareaBat(hora, QStringLiteral("OFICINA\\ana"), clave), expected);
    }

    // The hour is padded to two digits and the seconds are always :00, for example 7 and 5 give
    // "07:05:00" and 0 and 0 give "00:00:00".
    void horaInicio_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<QString>("text");
        QTest::newRow("7:05") << 7 << 5 << "07:05:00";
        QTest::newRow("midnight") << 0 << 0 << "00:00:00";
        QTest::newRow("23:59") << 23 << 59 << "23:59:00";
    }
    void horaInicio()
    {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(QString, text);
        QCOMPARE(bv::copias::horaInicio(h, m), text);
    }

    // The two writers write the same keys in different orders: the tool puts CopiasAuto right
    // after AutenSql, while the manager puts it last, after Clave. Both leave Clave empty even
    // though muestra() fills it.
    void bothWritersKeepTheirKeyOrderAndNoPassword_data()
    {
        QTest::addColumn<int>("orden");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("tool") << int(bv::copias::OrdenClaves::Herramienta)
                              << QByteArray("[Confi]\r\nNomServidor=PC1\\BRIVANE\r\nRutaCopias=C:\\CopiasSQL\r\n"
                                            "AutenSql=N\r\nCopiasAuto=S\r\nCopDir=S\r\nResumen=N\r\n"
                                            "HoraInicio=07:05:00\r\nUsuario=OFICINA\\ana\r\nClave=\r\n");
        QTest::newRow("manager") << int(bv::copias::OrdenClaves::Gestor)
                                 << QByteArray("[Confi]\r\nNomServidor=PC1\\BRIVANE\r\nRutaCopias=C:\\CopiasSQL\r\n"
                                               "AutenSql=N\r\nCopDir=S\r\nResumen=N\r\nHoraInicio=07:05:00\r\n"
                                               "Usuario=OFICINA\\ana\r\nClave=\r\nCopiasAuto=S\r\n");
    }
    void bothWritersKeepTheirKeyOrderAndNoPassword()
    {
        QFETCH(int, orden);
        QFETCH(QByteArray, expected);
        QString error;
        // grabarAjustes returns false on failure and, when given a pointer, fills error; the exact
        // bytes are then compared, including the CRLF line ends and the [Confi] header.
        QVERIFY(bv::copias::grabarAjustes(muestra(), bv::copias::OrdenClaves(orden), &error));
        QCOMPARE(readFile(bv::copias::ficheroAjustes()), expected);
        // Reading the file back gives the same values whichever order wrote them, and the password
        // is empty.
        const AjustesCopias leidos = bv::copias::leerAjustes();
        QCOMPARE(leidos.HoraInicio, QStringLiteral("07:05:00"));
        QCOMPARE(leidos.RutaCopias, QStringLiteral("C:\\CopiasSQL"));
        QVERIFY(leidos.Clave.isEmpty());
    }

    // A file written by hand, with a comment line, a lower-case section and key and a key this
    // code does not write: the section and Clave are matched without regard to case, the old value
    // is emptied in place, and the comment and the unknown key keep their lines at the start of
    // the file.
    void passwordLeftByAnOlderSystemIsWipedAndOtherLinesKept()
    {
        QFile f(bv::copias::ficheroAjustes());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; hecho a mano\r\n[confi]\r\nclave=antigua\r\nOtra=1\r\n");
        f.close();
        QVERIFY(bv::copias::grabarAjustes(muestra(), bv::copias::OrdenClaves::Gestor));
        const QByteArray bytes = readFile(bv::copias::ficheroAjustes());
        QVERIFY(bytes.startsWith("; hecho a mano\r\n[confi]\r\nclave=\r\nOtra=1\r\n"));
        QVERIFY(!bytes.contains("antigua"));
    }

    // Saves a full set first, then grabarServidor, which changes only NomServidor and AutenSql;
    // RutaCopias and CopDir from the earlier save are still there.
    void restoreToolSavesOnlyServerAndAuthentication()
    {
        QVERIFY(bv::copias::grabarAjustes(muestra(), bv::copias::OrdenClaves::Herramienta));
        QVERIFY(bv::copias::grabarServidor(QStringLiteral("SRV\\X"), QStringLiteral("S")));
        const AjustesCopias a = bv::copias::leerAjustes();
        QCOMPARE(a.NomServidor, QStringLiteral("SRV\\X"));
        QCOMPARE(a.AutenSql, QStringLiteral("S"));
        QCOMPARE(a.RutaCopias, QStringLiteral("C:\\CopiasSQL"));
        QCOMPARE(a.CopDir, QStringLiteral("S"));
    }

    // A folder at the settings file's path makes the write fail; the error text names the first
    // key, NomServidor. The folder is removed afterwards so that the next init can delete the path
    // as a file.
    void unwritableFileIsReported()
    {
        QVERIFY(QDir().mkpath(bv::copias::ficheroAjustes()));  // a folder in the file's place
        QString error;
        QVERIFY(!bv::copias::grabarAjustes(muestra(), bv::copias::OrdenClaves::Herramienta, &error));
        QVERIFY2(error.contains(QLatin1String("NomServidor")), qPrintable(error));
        QDir(bv::copias::ficheroAjustes()).removeRecursively();
    }

    // programaCopias() finds the tool only once an owner-executable file named dazivoreza exists
    // in the fixed folder. Scheduling twice leaves one entry, named by the task name: the 21:30:00
    // call replaces the 07:05:00 one. The entry lists the minute before the hour, so 21:30:00
    // becomes "30 21 * * *", sets DEDAZIRE_DIR to the fixed folder, ends with the quoted tool path
    // and '--programada', and carries no password.
    void theTaskIsOneEntryStartingTheToolOfTheFixedFolder()
    {
        // The tool where the system puts it: c:\dedazire\daZivoreza.exe (built without .exe).
        const QString tool = m_fixed.filePath(QStringLiteral("dazivoreza"));
        QFile t(tool);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.close();
        t.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(bv::copias::programaCopias(), tool);

        QVERIFY(bv::copias::programarTarea(QStringLiteral("07:05:00")).ok);
        const auto r = bv::copias::programarTarea(QStringLiteral("21:30:00"));
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString texto = m_cron.text();
        QCOMPARE(texto.count(QLatin1String("RerozaDudevurIZE")), 1);
        const QString linea = bv::scheduler::entry(bv::copias::nombreTarea());
        QVERIFY2(linea.startsWith(QLatin1String("30 21 * * * ")), qPrintable(linea));
        QVERIFY(linea.contains(QStringLiteral("DEDAZIRE_DIR='%1'").arg(m_fixed.path())));
        QVERIFY(linea.endsWith(QStringLiteral("'%1' '--programada'").arg(tool)));
        QVERIFY(!linea.contains(QLatin1String("secreta")));
    }

    // Two installations on one computer (two fixed folders) each keep their own nightly task;
    // saving one replaces only its own entry, and the entry an earlier version left for it.
    void eachInstallationKeepsItsOwnTask()
    {
        QTemporaryDir otra;
        const QString a = m_fixed.path(), e = otra.path();
        // Both folders need the executable tool, because each installation's entry starts its own
        // folder's copy.
        for (const QString &fija : {a, e}) {
            QFile t(fija + QStringLiteral("/dazivoreza"));
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.close();
            t.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Left by an earlier version: one entry name for every installation.
        const QString antigua = QStringLiteral("# brivane-task: RerozaDudevurIZE\n"
                                               "0 1 * * * DEDAZIRE_DIR='%1' '%1/dazivoreza' '--programada'\n");
        // Seeds the crontab with an unrelated line and one entry of the older form for each
        // folder, both under the same shared name.
        m_cron.setText(QStringLiteral("30 2 * * 1 /usr/bin/fotos\n") + antigua.arg(a) + antigua.arg(e));
        // Changing DEDAZIRE_DIR switches the installation, and with it the task name that
        // programarTarea replaces.
        auto guardar = [](const QString &fija, const QString &hora) {
            qputenv("DEDAZIRE_DIR", fija.toUtf8());
            const auto r = bv::copias::programarTarea(hora);
            QVERIFY2(r.ok, qPrintable(r.error));
        };
        // After A saves, its old entry is gone and its new one is present, so each folder appears
        // exactly once; E's old-form entry is still there.
        guardar(a, QStringLiteral("21:00:00"));
        // E's old entry stays until E saves its own.
        QCOMPARE(m_cron.text().count(QStringLiteral("DEDAZIRE_DIR='%1'").arg(e)), 1);
        QCOMPARE(m_cron.text().count(QStringLiteral("DEDAZIRE_DIR='%1'").arg(a)), 1);
        guardar(e, QStringLiteral("22:15:00"));
        guardar(a, QStringLiteral("23:45:00"));
        const QString texto = m_cron.text();
        QVERIFY2(!texto.contains(QLatin1String("# brivane-task: RerozaDudevurIZE\n")), qPrintable(texto));
        QVERIFY(texto.startsWith(QLatin1String("30 2 * * 1 /usr/bin/fotos\n")));
        // After all three saves, no old-form header is left, the unrelated line still comes first,
        // and two new-form names remain, each the shared name followed by a hyphen and a
        // per-installation suffix.
        QCOMPARE(texto.count(QLatin1String("# brivane-task: RerozaDudevurIZE-")), 2);
        qputenv("DEDAZIRE_DIR", a.toUtf8());
        const QString nombreA = bv::copias::nombreTarea();
        const QString lineaA = bv::scheduler::entry(nombreA);
        qputenv("DEDAZIRE_DIR", e.toUtf8());
        const QString nombreE = bv::copias::nombreTarea();
        const QString lineaE = bv::scheduler::entry(nombreE);
        QVERIFY(nombreA != nombreE);
        // The last save for each folder wins: 23:45:00 for A becomes "45 23", and 22:15:00 for E
        // becomes "15 22".
        QVERIFY2(lineaA.startsWith(QStringLiteral("45 23 * * * DEDAZIRE_DIR='%1' ").arg(a)), qPrintable(lineaA));
        QVERIFY2(lineaE.startsWith(QStringLiteral("15 22 * * * DEDAZIRE_DIR='%1' ").arg(e)), qPrintable(lineaE));
        // The same folder named another way is the same installation.
        qputenv("DEDAZIRE_DIR", (e + QStringLiteral("/.")).toUtf8());
        // The same folder with "/." appended gives the same task name as the plain path.
        QCOMPARE(bv::copias::nombreTarea(), nombreE);
        // Restores DEDAZIRE_DIR to m_fixed for the tests that follow.
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    }

    // An hour of 24:00:00 is rejected with its own message before the crontab is touched, which is
    // why the text stays empty. After that, CRONTAB_FAIL makes the crontab refuse, and its message
    // is passed on inside the error.
    void badHourOrRefusedCrontabIsAFailure()
    {
        QFile t(m_fixed.filePath(QStringLiteral("dazivoreza")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.close();
        t.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const auto hora = bv::copias::programarTarea(QStringLiteral("24:00:00"));
        QVERIFY(!hora.ok);
        QCOMPARE(hora.error, QStringLiteral("La hora de inicio 24:00:00 no es válida."));
        QVERIFY(m_cron.text().isEmpty());

        qputenv("CRONTAB_FAIL", "no se permite");
        const auto refused = bv::copias::programarTarea(QStringLiteral("08:00:00"));
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QLatin1String("no se permite")));
    }

    // Rows combine the answer queued for the question with the result, whether the folder exists
    // afterwards, the messages shown and the folder's mode.
    void backupFolderCheck_data()
    {
        QTest::addColumn<QString>("folder");  // relative to a temporary folder
        QTest::addColumn<int>("answer");      // 0: no question expected
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("existsAfter");
        QTest::addColumn<QStringList>("messages");
        // Its mode afterwards (empty: none): the folder made holds copies, its owner's only; a
        // folder the user chose keeps its own.
        QTest::addColumn<QString>("mode");
        const QString ask = QStringLiteral(" No existe la Carpeta de copias\r\n¿Desea crear la carpeta?");
        // As the rows show, answer 6 has the folder made and answer 7 leaves it absent. A folder
        // that already exists raises no question and keeps mode 755. A folder that is made gets
        // 700. When the parent is missing, the folder cannot be made, a second message names the
        // full path, and the check returns false.
        QTest::newRow("exists") << "hay" << 0 << true << true << QStringList{} << "755";
        QTest::newRow("missing, no") << "nueva" << 7 << false << false << QStringList{ask} << "";
        QTest::newRow("missing, yes") << "nueva" << 6 << true << true << QStringList{ask} << "700";
        QTest::newRow("parent missing, yes")
            << "falta/nueva" << 6 << false << false
            << QStringList{ask, QStringLiteral("No se ha podido crear la carpeta de copias: %1/falta/nueva")} << "";
    }
    void backupFolderCheck()
    {
        QFETCH(QString, folder);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(bool, existsAfter);
        QFETCH(QStringList, messages);
        QFETCH(QString, mode);
#ifdef Q_OS_UNIX
        const bv::test::UsualMask usualMask;
#endif
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("hay"));
        // Answers are queued in messageAnswers; texts() lists what was shown. With no answer
        // queued, any question would go unanswered, which is why the rows expect none in that
        // case.
        bv::ScriptedDialogs d;
        if (answer)
            d.messageAnswers << answer;
        const QString path = dir.filePath(folder);
        QCOMPARE(bv::copias::comprobarCarpetaCopias(path), result);
        QCOMPARE(QFileInfo(path).isDir(), existsAfter);
        // The path is known only when the test runs, so %1 in each expected message is filled with
        // the temporary folder.
        for (QString &m : messages)
            m = m.arg(dir.path());
        QCOMPARE(d.texts(), messages);
        if (!d.messages.isEmpty())
            QCOMPARE(d.messages.first().flags, 68);
#ifdef Q_OS_UNIX
        if (!mode.isEmpty())
            QCOMPARE(bv::test::modeOf(path), mode);
#endif
    }
};

QTEST_GUILESS_MAIN(TstAjustesCopias)
#include "tst_ajustescopias.moc"
