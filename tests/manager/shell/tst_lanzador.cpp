// Starting the business programs: names by year, command lines, the older invoicing program,
// the payroll regime, missing programs and programs that cannot be started.
#include <QtTest>

#include <QComboBox>

#include "appstate.h"
#include "clock.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmano.h"
#include "frmini1.h"
#include "lanzador.h"
#include "shelltestdb.h"

#include "standinrecord.h"

using bv::test::recordedLine;

class TstLanzador : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    // The launched program writes the arguments it received to this path, passed through
    // BV_STANDIN_OUT; recordedLine reads them back.
    QString out;

    // The stand-in copied to a path below the installation folder.
    void place(const QString &relative) { QVERIFY(bv::test::placeStandin(db->install + QLatin1Char('/') + relative)); }
    void createEmpresas(const QString &column)
    {
        db->createDatabase("Empresas");
        // Creates TraspaDir with one int column named by the caller. Column X makes
        // FacturacionNueva true; any other name makes it false.
        EjecutarSql("CREATE TABLE TraspaDir (" + column + " int)",
                    bv::ConnectionString::build("S", "Empresas", appState().NomServidor));
    }
    QString regimen() const
    {
        // Returns an empty string when payroll has never been started, as in the non-payroll
        // tests.
        return LeerIni("Confi", "Regimen", db->fixed + "/Nomina.ini");
    }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        out = db->tmp.path() + "/args.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
        // A fixed clock makes the year suffix stable: 10 for every test in this file.
        bv::Clock::setFixed(QDateTime(QDate(2010, 1, 1), QTime(9, 0)));
        appState().CodUsu = "001";
        appState().NomUsu = "Usuario";
        Frmini1 *w = Frmini1::instance();
        // Starting with the window not minimised lets a test see that a successful launch
        // minimises it.
        w->setWindowState(Qt::WindowNoState);
    }
    void cleanup()
    {
        bv::Clock::reset();
        db.reset();
    }

    void executableNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        const QDate newYear(2010, 1, 1);
        QTest::newRow("estimation") << 1 << newYear << "I\\BVosi\\Dav10.Exe";
        QTest::newRow("invoicing") << 2 << newYear << "I\\Bvfac\\Factur10.Exe";
        QTest::newRow("payroll") << 3 << newYear << "I\\Bvnom\\NomSql10.Exe";
        // Income tax uses the year before, so 09 instead of 10.
        QTest::newRow("income tax, year before") << 4 << newYear << "I\\Bvren\\Renta09.Exe";
        QTest::newRow("accounting") << 5 << newYear << "I\\Bvcon\\Conta10.Exe";
        // Across the century the year before 00 is 99, not -1.
        QTest::newRow("income tax across the century") << 4 << QDate(2000, 6, 1)
                                                       << "I\\Bvren\\Renta99.Exe";
    }
    void executableNames()
    {
        QFETCH(int, code);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        QCOMPARE(bv::executableFor("I", bv::programStem(code), bv::programYear(code, today)),
                 expected);
    }

    void commandLines()
    {
        AppState &s = appState();
        s.RutaInstalacion = "C:\\dedazire";
        s.CodUsu = "002";
        s.NomUsu = "Zuv Idava";
        s.AutenSql = "N";
        s.NomServidor = "SRV\\BRIVANE";
        // The command line is the executable, a space, then CodUsu;NomUsu; followed by an extra
        // argument that defaults to 0.
        QCOMPARE(bv::programCommandLine("C:\\dedazire\\Bvcon\\Conta10.Exe"),
                 QString("C:\\dedazire\\Bvcon\\Conta10.Exe 002;Zuv Idava;0"));
        QCOMPARE(bv::programCommandLine("X.Exe", "17"), QString("X.Exe 002;Zuv Idava;17"));
        // The agenda line instead joins the user, AutenSql and the server with "|".
        QCOMPARE(bv::agendaCommandLine(), QString("C:\\dedazire\\vazov.exe 002|N | SRV\\BRIVANE"));
        QCOMPARE(bv::docManagerCommandLine(),
                 QString("C:\\dedazire\\vudav.exe C:\\dedazire\\DATOS;;;G;;;5;0;0;2011;S;002"));
        QCOMPARE(bv::olderInvoicingName(2010), QString("FacSQL10.Exe"));
    }

    void installed()
    {
        QVERIFY(!ProgramaInstalado(3));
        // Folder names match whatever their case.
        QDir().mkpath(db->install + "/BVNOM");  // any case
        QVERIFY(ProgramaInstalado(3));
        QFile f(db->install + "/bvren");        // a plain file counts too
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(ProgramaInstalado(4));
        // Code 1 has no folder, and codes 0 and 6 name no program.
        QVERIFY(!ProgramaInstalado(1));
        QVERIFY(!ProgramaInstalado(0));
        QVERIFY(!ProgramaInstalado(6));
    }

    // Programs are built without ".exe": a name the launcher writes with it finds them.
    void existingFileWithoutExeEnding()
    {
        // The path is built with backslashes, the way the launcher writes paths.
        const QString base = QDir::toNativeSeparators(db->install).replace('/', '\\');
        QVERIFY(bv::existingFile(base + "\\vazov.exe").isEmpty());
        place("vazov");
        // The ".exe" ending is dropped and case is ignored. A different extension is not matched.
        QCOMPARE(QFileInfo(bv::existingFile(base + "\\vazov.exe")).fileName(), QString("vazov"));
        QCOMPARE(QFileInfo(bv::existingFile(base + "\\VAZOV.EXE")).fileName(), QString("vazov"));
        QVERIFY(bv::existingFile(base + "\\vazov.txt").isEmpty());
    }

    void startsPayrollWithTheUserAndGeneralRegime()
    {
        bv::ScriptedDialogs dlg;
        appState().NomUsu = "Zuv Idava";
        // The file is placed under a lower-case path, yet the launcher's mixed-case name still
        // finds it.
        place("bvnom/nomsql10.exe");
        LanzarPrograma(3);
        QTRY_COMPARE(recordedLine(out), QString("001;Zuv Idava;0"));
        // The general regime "G" is written before payroll starts.
        QCOMPARE(regimen(), QString("G"));
        QVERIFY(dlg.texts().isEmpty());
        QVERIFY(Frmini1::instance()->windowState() & Qt::WindowMinimized);
    }

    // Payroll reads its regime when it starts: when the regime cannot be written, payroll is
    // not started in whatever regime was left there, and the user is told why.
    void payrollNotStartedWithoutItsRegime_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("launcher tile") << false;
        QTest::newRow("fiscal-year dialog, Mar") << true;
    }
    void payrollNotStartedWithoutItsRegime()
    {
        QFETCH(bool, dialog);
        bv::ScriptedDialogs dlg;
        place("Bvnom/NomSql10.Exe");
        const QString nomina = db->fixed + "/Nomina.ini";
        QFile::remove(nomina);
        // A directory at the path of Nomina.ini makes the regime write fail.
        QVERIFY(QDir().mkpath(nomina));  // a folder where the file should be
        if (dialog) {
            FrmAno f;
            f.Prog = 3;
            f.Form_Load();
            f.CmbReg->setCurrentIndex(3);
            f.Cmdaceptar_Click();
            // A failed write leaves Ejecutable empty, and the dialog result stays 0.
            QVERIFY(f.Ejecutable.isEmpty());
            QCOMPARE(f.result(), 0);
        } else {
            LanzarPrograma(3);
        }
        // The directory is removed before the checks so that cleanup can delete the tree.
        QDir(nomina).removeRecursively();
        QCOMPARE(dlg.texts().size(), 1);
        QVERIFY2(dlg.texts().first().startsWith("No se ha podido guardar el régimen elegido en el fichero "
                                                + QDir::toNativeSeparators(nomina)),
                 qPrintable(dlg.texts().first()));
        // Nothing started: the manager was not sent to the notification area.
        QVERIFY(!(Frmini1::instance()->windowState() & Qt::WindowMinimized));
    }

    void incomeTaxStartsLastYearsProgram()
    {
        bv::ScriptedDialogs dlg;
        place("Bvren/Renta09.Exe");
        place("Bvren/Renta10.Exe");
        LanzarPrograma(4);
        QTRY_VERIFY(QFile::exists(out));
        QVERIFY(dlg.texts().isEmpty());
        // Income tax never writes a payroll regime.
        QVERIFY(regimen().isEmpty());
    }

    void missingProgramIsReported_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("payroll") << 3;
        QTest::newRow("accounting") << 5;
    }
    void missingProgramIsReported()
    {
        QFETCH(int, code);
        bv::ScriptedDialogs dlg;
        // The other year's file is placed, but neither code accepts it.
        place("Bvnom/NomSql09.Exe");  // another year's program is no substitute
        LanzarPrograma(code);
        QCOMPARE(dlg.texts(),
                 QStringList{"El programa no se encuentra o la ruta especificada no es correcta."});
        QCOMPARE(dlg.messages.first().flags, 64);
        QVERIFY(regimen().isEmpty());
        QVERIFY(!(Frmini1::instance()->windowState() & Qt::WindowMinimized));
        // The wait gives a wrongly started program time to write out before its absence is
        // checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(out));
    }

    void otherCodesDoNothing()
    {
        bv::ScriptedDialogs dlg;
        // Codes outside 1 to 5 neither launch anything nor show a message.
        LanzarPrograma(0);
        LanzarPrograma(6);
        QVERIFY(dlg.texts().isEmpty());
    }

    void olderInvoicingWithoutArguments_data()
    {
        QTest::addColumn<bool>("empresas");
        QTest::newRow("no Empresas database") << false;
        QTest::newRow("TraspaDir without X") << true;
    }
    void olderInvoicingWithoutArguments()
    {
        QFETCH(bool, empresas);
        bv::ScriptedDialogs dlg;
        if (empresas) {
            db->createDatabase("EmpreConta");
            createEmpresas("Y");
        }
        // Without an Empresas database, or with column Y, FacturacionNueva is false, so code 2
        // starts the older program.
        QVERIFY(!FacturacionNueva());
        // Both invoicing programs are placed, so the argument line shows which one started: the
        // older one gets none.
        place("BvFac/FacSQL10.Exe");
        place("Bvfac/Factur10.Exe");
        LanzarPrograma(2);
        QTRY_VERIFY(QFile::exists(out));
        QCOMPARE(recordedLine(out), QString());
        QVERIFY(dlg.texts().isEmpty());
    }

    void olderInvoicingMissing()
    {
        bv::ScriptedDialogs dlg;
        // Only the newer program is present, so the required older one counts as missing.
        place("Bvfac/Factur10.Exe");
        LanzarPrograma(2);
        QCOMPARE(dlg.texts(),
                 QStringList{"El programa no se encuentra o la ruta especificada no es correcta."});
        QVERIFY(!(Frmini1::instance()->windowState() & Qt::WindowMinimized));
    }

    void newerInvoicingWhenTraspaDirHasX()
    {
        bv::ScriptedDialogs dlg;
        db->createDatabase("EmpreConta");
        createEmpresas("X");
        std::optional<BvError> why;
        // The column is checked directly first, so a failed query reports its reason instead of a
        // bare false.
        ExisteCampo("Empresas.dbo.TraspaDir", "X", appState().Conexiones.EmpreConta, why);
        QVERIFY2(!why, why ? qPrintable(why->descripcion()) : "");
        QVERIFY(FacturacionNueva());
        place("Bvfac/Factur10.Exe");
        LanzarPrograma(2);
        // The newer invoicing program receives the user arguments.
        QTRY_COMPARE(recordedLine(out), QString("001;Usuario;0"));
        QVERIFY(dlg.texts().isEmpty());
    }

    // A program that is there but cannot be started is reported with the reason; the manager
    // stays. A file without the right to run it is not called missing.
    void startFailureIsReported_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("reason");
        // A file that can run but is not a program reports "no se puede ejecutar" with a bracketed
        // detail.
        QTest::newRow("not a program") << QByteArray("not a program\n") << true
                                       << " no se puede ejecutar [";
        // A script without the execute bit reports the permission reason, not the missing-program
        // message.
        QTest::newRow("no right to run it") << QByteArray("#!/bin/sh\nexit 0\n") << false
                                            << " no tiene permiso de ejecución.";
    }
    void startFailureIsReported()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, executable);
        QFETCH(QString, reason);
        bv::ScriptedDialogs dlg;
        const QString exe = db->install + "/Bvcon/Conta10.Exe";
        QDir().mkpath(QFileInfo(exe).absolutePath());
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions()));
        LanzarPrograma(5);
        QCOMPARE(dlg.texts().size(), 1);
        const QString text = dlg.texts().first();
        QVERIFY2(text.startsWith("No se ha podido iniciar el programa "), qPrintable(text));
        QVERIFY2(text.contains("\r\n\r\nEl fichero " + QDir::toNativeSeparators(exe) + reason), qPrintable(text));
        // Start failures use flags 16, while missing programs use 64.
        QCOMPARE(dlg.messages.first().flags, 16);
        QVERIFY(!(Frmini1::instance()->windowState() & Qt::WindowMinimized));
    }

    void installFolderWithBlanks()
    {
        bv::ScriptedDialogs dlg;
        // The blank in the folder name must not split the executable path from its arguments.
        const QString spaced = db->tmp.path() + "/mi gestor";
        QDir().mkpath(spaced);
        appState().RutaInstalacion = spaced;
        QVERIFY(bv::test::placeStandin(spaced + "/Bvcon/Conta10.Exe"));
        LanzarPrograma(5);
        QTRY_COMPARE(recordedLine(out), QString("001;Usuario;0"));
        QVERIFY(dlg.texts().isEmpty());
    }
};

QTEST_MAIN(TstLanzador)
#include "tst_lanzador.moc"
