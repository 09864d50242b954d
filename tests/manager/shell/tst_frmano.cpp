// The fiscal-year dialog: the executable of each program and year, the year box's completion,
// the checks that keep it open, the payroll regime and the collaborator's edition.
#include <QtTest>

#include <QComboBox>
#include <QLabel>

#include "appstate.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmano.h"
#include "paths.h"

// TstFrmAno drives FrmAno without showing it in most tests: each sets Prog, calls Form_Load, fills
// the year box or the regime combo, then calls Cmdaceptar_Click and inspects Ejecutable, result()
// and the Regimen key; only the leaving test runs the dialog with exec.
class TstFrmAno : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    // install is where touch puts program files and the folder every expected Ejecutable starts
    // with; fixed is exported as DEDAZIRE_DIR and holds the Nomina.ini that regimen reads.
    QString install, fixed;

    // Creates an empty file below install, making its folders first, because the dialog only
    // accepts a year whose program file exists, as the 2008 refusal row shows.
    void touch(const QString &relative)
    {
        const QString p = install + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        // On failure QVERIFY returns from touch only, but the failure is still recorded against
        // the calling test.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An empty result means the dialog wrote no regime, which the refusal, leaving and non-payroll
    // tests require.
    QString regimen() const { return LeerIni("Confi", "Regimen", fixed + "/Nomina.ini"); }
    // Sends one click per character with Qt::Key_unknown and the character as its text, so the
    // line edit gets real key input instead of setText and the completion triggered by Return can
    // be exercised.
    static void type(QWidget *w, const QString &text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }

private slots:
    void init()
    {
        // A new temporary folder per test keeps files touched by one data row from satisfying the
        // existence check in another.
        tmp = std::make_unique<QTemporaryDir>();
        install = tmp->path() + "/gestor";
        fixed = tmp->path() + "/dedazire";
        QDir().mkpath(install);
        QDir().mkpath(fixed);
        qputenv("DEDAZIRE_DIR", fixed.toUtf8());
        bv::paths::setInstallFolder(install);
        // Clears the state earlier tests left, before the install path and the default contact
        // details are set again.
        resetAppState();
        appState().RutaInstalacion = install;
        appState().Colaborador.tel = "902 100 210";
        appState().Colaborador.mail = "soporte@brivane.es";
        appState().Colaborador.http = "www.brivane.es";
        // With the clock fixed in 2010, default years are predictable: income tax (Prog 4)
        // proposes 2009, payroll (Prog 3) proposes 2010.
        bv::Clock::setFixed(QDateTime(QDate(2010, 3, 15), QTime(10, 0)));
    }
    void cleanup() { bv::Clock::reset(); }

    void chosenExecutable_data()
    {
        QTest::addColumn<int>("prog");
        // An empty year leaves whatever year Form_Load put in the box.
        QTest::addColumn<QString>("year");  // empty: the default year
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("income tax defaults to last year") << 4 << "" << "Bvren/Renta09.Exe"
                                                          << "\\Bvren\\Renta09.Exe";
        // Invoicing changes executable between 2010 and 2011: FacSql10 for 2010, Factur11 for
        // 2011.
        QTest::newRow("invoicing 2010 is the older program") << 2 << "2010" << "Bvfac/FacSql10.Exe"
                                                             << "\\Bvfac\\FacSql10.Exe";
        // The file is created in lower case while the expected path keeps its own capitalisation,
        // so the comparison is against the name the dialog composes rather than the name on disk.
        QTest::newRow("invoicing 2011 is the newer program") << 2 << "2011" << "bvfac/factur11.exe"
                                                             << "\\Bvfac\\Factur11.Exe";
        QTest::newRow("estimation this year") << 1 << "" << "BVosi/Dav10.Exe" << "\\BVosi\\Dav10.Exe";
        // A four-digit year is reduced to its last two digits in the file name: 1998 gives
        // Conta98.
        QTest::newRow("accounting 1998") << 5 << "1998" << "Bvcon/Conta98.Exe"
                                         << "\\Bvcon\\Conta98.Exe";
    }
    void chosenExecutable()
    {
        QFETCH(int, prog);
        QFETCH(QString, year);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // Records message boxes instead of showing them; an empty list proves no check refused the
        // year.
        bv::ScriptedDialogs dlg;
        touch(file);
        FrmAno f;
        f.Prog = prog;
        f.Form_Load();
        if (!year.isEmpty())
            f.TxtEje->setText(year);
        f.Cmdaceptar_Click();
        QCOMPARE(dlg.texts(), QStringList());
        QCOMPARE(f.Ejecutable, install + expected);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // None of these programs writes a payroll regime.
        QVERIFY(regimen().isEmpty());
    }

    void defaults()
    {
        FrmAno f;
        f.Prog = 4;
        f.Form_Load();
        QCOMPARE(f.TxtEje->text(), QString("2009"));
        QVERIFY(f.ImgRen->isVisibleTo(&f));
        QVERIFY(!f.ImgNom->isVisibleTo(&f));
        QVERIFY(!f.CmbReg->isVisibleTo(&f));
        QCOMPARE(f.windowTitle(), QString("Selección de Ejercicio"));
        QCOMPARE(f.Lbltel->text(), QString("Atención al cliente 902 100 210"));
        QVERIFY(f.LblAviso->text().startsWith("El programa RENTA ha sido realizado con el máximo "
                                              "cuidado, no  obstante, ni "));
        QVERIFY(f.Image2->isVisibleTo(&f));
        QVERIFY(!f.ImgKv63->isVisibleTo(&f));
        // A non-null picture shows Form_Load dressed the accept button.
        QVERIFY(!f.Cmdaceptar->picture().isNull());  // dressed

        FrmAno g;
        g.Prog = 3;
        g.Form_Load();
        QCOMPARE(g.TxtEje->text(), QString("2010"));
        QVERIFY(g.CmbReg->isVisibleTo(&g));
        QCOMPARE(g.CmbReg->currentText(), QString("General"));
    }

    // Return completes a short year into the 2000s by padding: 9 becomes 2009, 10 becomes 2010,
    // 123 becomes 2123, and four digits stay as typed.
    void yearCompletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("9") << "9" << "2009";
        QTest::newRow("10") << "10" << "2010";
        QTest::newRow("123") << "123" << "2123";
        QTest::newRow("2011 stays") << "2011" << "2011";
    }
    void yearCompletion()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        FrmAno f;
        f.Prog = 1;
        f.Form_Load();
        f.TxtEje->clear();
        type(f.TxtEje, typed);
        // Typing alone leaves the text untouched; the completion happens only on Return.
        QCOMPARE(f.TxtEje->text(), typed);
        QTest::keyClick(f.TxtEje, Qt::Key_Return);
        QCOMPARE(f.TxtEje->text(), expected);
    }

    void refusedYearOrProgramKeepsItOpen_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");
        QTest::newRow("1997") << "1997" << "Ejercicio de Trabajo incorrecto.";
        QTest::newRow("empty") << "" << "Ejercicio de Trabajo incorrecto.";
        QTest::newRow("no program for the year")
            << "2008" << "El programa no se encuentra o la ruta especificada no es correcta.";
    }
    void refusedYearOrProgramKeepsItOpen()
    {
        QFETCH(QString, year);
        QFETCH(QString, message);
        bv::ScriptedDialogs dlg;
        touch("Bvnom/NomSql10.Exe");
        FrmAno f;
        f.Prog = 3;
        f.Form_Load();
        // A regime is chosen so that an empty Regimen afterwards proves it is written only once
        // every check has passed.
        f.CmbReg->setCurrentIndex(3);
        f.TxtEje->setText(year);
        f.Cmdaceptar_Click();
        QCOMPARE(dlg.texts(), QStringList{message});
        QCOMPARE(dlg.messages.first().flags, 64);
        QVERIFY(f.Ejecutable.isEmpty());
        // A result of 0 means the dialog was neither accepted nor rejected, so it stays open for a
        // new year.
        QCOMPARE(f.result(), 0);
        QVERIFY(regimen().isEmpty());
    }

    void payrollRegime_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("letter");
        QTest::newRow("General") << 0 << "G";
        QTest::newRow("Agrario") << 1 << "A";
        // Artistas maps to T, not to its initial letter.
        QTest::newRow("Artistas") << 2 << "T";
        QTest::newRow("Mar") << 3 << "M";
    }
    void payrollRegime()
    {
        QFETCH(int, index);
        QFETCH(QString, letter);
        touch("Bvnom/NomSql10.Exe");
        FrmAno f;
        f.Prog = 3;
        f.Form_Load();
        f.CmbReg->setCurrentIndex(index);
        f.Cmdaceptar_Click();
        QCOMPARE(regimen(), letter);
        // The regime changes only the settings file, never the executable path.
        QCOMPARE(f.Ejecutable, install + "\\Bvnom\\NomSql10.Exe");
    }

    void leavingGivesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Salir") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void leavingGivesNothing()
    {
        QFETCH(int, how);
        touch("Bvnom/NomSql10.Exe");
        FrmAno f;
        f.Prog = 3;
        // A stale value proves leaving clears Ejecutable rather than just not setting it.
        f.Ejecutable = "stale";
        // exec blocks in its own event loop, so the way out is queued to run once that loop
        // starts.
        QTimer::singleShot(0, &f, [&] {
            if (how == 0)
                f.Cmdsal->click();
            else if (how == 1)
                QTest::keyClick(f.TxtEje, Qt::Key_Escape);
            else
                f.close();
        });
        QCOMPARE(f.exec(), int(QDialog::Rejected));
        QVERIFY(f.Ejecutable.isEmpty());
        QVERIFY(regimen().isEmpty());
    }

    void collaboratorEdition()
    {
        // A non-empty empresa switches the dialog to the collaborator's edition: its name as
        // title, its contact labels, another notice and another logo.
        CollaboratorBranding &b = appState().Colaborador;
        b.empresa = "Asesoría Lur";
        b.tel = "944 000 000";
        b.mail = "info@lur.es";
        b.http = "www.lur.es";
        FrmAno f;
        f.Prog = 5;
        f.Form_Load();
        QCOMPARE(f.windowTitle(), QString("Asesoría Lur"));
        QCOMPARE(f.Lbltel->text(), QString("Atención al cliente 944 000 000"));
        QCOMPARE(f.Lblmail->text(), QString("info@lur.es"));
        QCOMPARE(f.Lblhttp->text(), QString("www.lur.es"));
        QCOMPARE(f.LblAviso->text(), FrmAno::textoAviso(5, true));
        QVERIFY(f.LblAviso->text().contains("los autores del mismo NO serán responsables"));
        // The collaborator's notice must not name the default maker.
        QVERIFY(!f.LblAviso->text().contains("Brivane"));
        QVERIFY(f.ImgKv63->isVisibleTo(&f));
        QVERIFY(!f.Image2->isVisibleTo(&f));
        // The partner logo takes the exact place of the hidden default one.
        QCOMPARE(f.ImgKv63->pos(), f.Image2->pos());
    }
};

// Creates the application and runs every private slot, calling init and cleanup around each.
QTEST_MAIN(TstFrmAno)
#include "tst_frmano.moc"
