// The tools' settings form: what it shows from the file (or the defaults), what Aceptar
// writes, the daily task in the user's crontab with its real result, the folder check, and the
// restore tool's reduced form.
#include <QtTest>

#include "herramientatest.h"

#include "confiherramienta.h"
#include "controles.h"

#include "nombres.h"

#include <QRadioButton>
#include <QScopeGuard>

using namespace bv::sqltools;

// Drives the tools' settings form frmConfi through HerramientaTest, which gives each test its own
// installation, records the dialogs with scripted answers and holds a user crontab. Each test
// prepares Copias.ini (through ajustes or GrabarIni), and sometimes the workstation's shared or
// machine settings, then builds the form for the backup or restore tool. It then either reads what
// the controls show or calls Aceptar and checks the file, the messages with their caption and
// flags, and the crontab. Tests that save call programa first, so the executable the task points
// at exists.
class TstConfiHerramienta : public QObject
{
    Q_OBJECT

    static QString ini() { return QString::fromLatin1(bv::copias::kFicheroAjustes); }
    // Reads one key of the Confi section back from the file, so a check sees what Aceptar wrote
    // and not what the form still holds.
    static QString leer(const char *clave) { return LeerIni("Confi", QString::fromLatin1(clave), ini()); }
    // The backup tool where the task expects it.
    static void programa()
    {
        // Opening for writing creates the file, or truncates one already there; it stays empty and
        // is given owner-only read, write and execute permissions.
        QFile t(bv::paths::fixedFolder() + QStringLiteral("/dazivoreza"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.close();
        t.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void opensWithTheDefaultsWithoutAFile()
    {
        HerramientaTest t;
        frmConfi f(Herramienta::Copias, nullptr);
        QCOMPARE(f.windowTitle(), QStringLiteral("Configuración de las Copias de Seguridad."));
        // A folder that can be made on this computer.
        QCOMPARE(f.txtRCopias->text(), QStringLiteral("c:\\dedazire\\CopiasSQL"));
        // Each box reads 0 or 1, as showsTheFile expects, so a sum of 3 means all three are
        // checked with no settings file.
        QCOMPARE(f.chkCopias->value() + f.chkCopDir->value() + f.chkRes->value(), 3);
        QCOMPARE(f.txtHora->text(), QStringLiteral("10"));
        QCOMPARE(f.txtMin->text(), QStringLiteral("05"));
        QCOMPARE(f.txtUsuario->text(), NombreEquipoUsuario(true));
        // The first connection choice leaves the password field disabled; showsTheFile pairs
        // AutenSql S with optConnType[1].
        QVERIFY(f.optConnType[0]->isChecked());
        QVERIFY(!f.txtClave->isEnabled());
    }

    void showsTheFile_data()
    {
        QTest::addColumn<QString>("resumen");
        QTest::addColumn<QString>("copDir");
        QTest::addColumn<int>("chkRes");
        QTest::addColumn<int>("chkCopDir");
        // Only an upper-case value counts: Resumen "n" still leaves chkRes at 1 and CopDir "s"
        // leaves chkCopDir at 0, while "N" and "S" give 0 and 1.
        QTest::newRow("lower-case n keeps the summary") << "n" << "s" << 1 << 0;
        QTest::newRow("N and S") << "N" << "S" << 0 << 1;
    }
    void showsTheFile()
    {
        QFETCH(QString, resumen);
        QFETCH(QString, copDir);
        QFETCH(int, chkRes);
        QFETCH(int, chkCopDir);
        HerramientaTest t;
        t.ajustes(QStringLiteral("N"), copDir);
        SqlToolState().Resumen = resumen;  // the form keeps the value held
        // Written after ajustes so that it overrides whatever ajustes stored, which is why the
        // second connection choice is expected checked.
        QVERIFY(GrabarIni("Confi", "AutenSql", "S", ini()));
        frmConfi f(Herramienta::Copias, nullptr);
        QCOMPARE(f.chkRes->value(), chkRes);
        QCOMPARE(f.chkCopDir->value(), chkCopDir);
        QCOMPARE(f.chkCopias->value(), 0);
        // The start time that ajustes stores, 22:30, is shown split across the hour and minute
        // fields.
        QCOMPARE(f.txtHora->text() + ":" + f.txtMin->text(), QStringLiteral("22:30"));
        QVERIFY(f.optConnType[1]->isChecked());
        QCOMPARE(f.txtRCopias->text(), t.copias.path());
    }

    // Without a server in Copias.ini both forms propose the one the workstation's programs
    // use; only when none is configured, this computer's name.
    void proposedServer_data()
    {
        QTest::addColumn<bool>("recupera");
        QTest::addColumn<bool>("fichero");     // Copias.ini exists, without a server
        QTest::addColumn<QString>("puesto");   // server of the workstation's settings
        QTest::addColumn<QString>("servidor"); // proposed; empty: this computer's name
        QTest::addColumn<bool>("sql");
        QTest::newRow("restore tool without Copias.ini") << true << false << "SRV\\BRIVANE" << "SRV\\BRIVANE" << true;
        QTest::newRow("restore tool, Copias.ini without server") << true << true << "SRV\\BRIVANE" << "SRV\\BRIVANE" << true;
        QTest::newRow("restore tool, nothing configured") << true << false << "" << "" << false;
        QTest::newRow("backup tool, Copias.ini without server") << false << true << "SRV\\BRIVANE" << "SRV\\BRIVANE" << true;
        QTest::newRow("backup tool, nothing configured") << false << true << "" << "" << false;
    }
    void proposedServer()
    {
        QFETCH(bool, recupera);
        QFETCH(bool, fichero);
        QFETCH(QString, puesto);
        QFETCH(QString, servidor);
        QFETCH(bool, sql);
        HerramientaTest t(recupera ? Herramienta::Recupera : Herramienta::Copias);
        // Copias.ini exists but has an empty NomServidor and AutenSql N, so the form has to look
        // past it to the workstation's settings.
        if (fichero) {
            t.ajustes();
            QVERIFY(GrabarIni("Confi", "NomServidor", "", ini()));
            QVERIFY(GrabarIni("Confi", "AutenSql", "N", ini()));
        }
        if (!puesto.isEmpty()) {
            // The server goes into the shared settings file and AutenSql S into the machine
            // settings file, so both files feed the proposal; that is where sql true comes from in
            // these rows.
            QVERIFY(GrabarIni(QStringLiteral("Confi"), QStringLiteral("NomServidor"), puesto, bv::paths::sharedSettingsFile()));
            QVERIFY(GrabarIni("Confi", "AutenSql", "S", bv::paths::machineSettingsFile()));
        }
        if (servidor.isEmpty())
            servidor = recupera ? NombreEquipoUsuarioFiltrado(false) : NombreEquipoUsuario(false);
        frmConfi f(recupera ? Herramienta::Recupera : Herramienta::Copias, nullptr);
        QCOMPARE(f.txtConfSer->text(), servidor);
        QCOMPARE(f.optConnType[1]->isChecked(), sql);
        // With no start time in the file the backup form shows 10:05, the same default as with no
        // file at all.
        if (!recupera)
            QCOMPARE(f.txtHora->text() + ":" + f.txtMin->text(), QStringLiteral("10:05"));
    }

    // What the file holds comes back from the form as it was: no field cuts a long value.
    void longSavedValuesAreKept_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("largo");
        QTest::newRow("backup folder of 104 characters") << "RutaCopias" << 104;
        QTest::newRow("backup folder of 300 characters") << "RutaCopias" << 300;
        QTest::newRow("server of 90 characters") << "NomServidor" << 90;
        QTest::newRow("account of 80 characters") << "Usuario" << 80;
    }
    void longSavedValuesAreKept()
    {
        QFETCH(QString, clave);
        QFETCH(int, largo);
        HerramientaTest t;
        programa();
        t.ajustes();
        QString valor;
        if (clave == QLatin1String("RutaCopias")) {
            // Nested folders, each well within a name's limit.
            valor = t.copias.path();
            while (valor.size() < largo)
                valor += QLatin1Char('/') + QString(qMin(40, largo - valor.size() - 1), QLatin1Char('c'));
            QVERIFY(QDir().mkpath(valor));
        } else {
            // For 90 this is 87 'S' followed by the three characters backslash, B, V.
            valor = QString(largo - 3, QLatin1Char('S')) + QStringLiteral("\\BV");
        }
        QCOMPARE(valor.size(), largo);
        QVERIFY(GrabarIni(QStringLiteral("Confi"), clave, valor, ini()));
        frmConfi f(Herramienta::Copias, nullptr);
        t.dialogos.clear();
        // Aceptar on an untouched form saves what it loaded, so reading back an identical value
        // shows that no control shortened it.
        f.Aceptar();
        QVERIFY(f.guardado());
        QCOMPARE(leer(clave.toLatin1().constData()), valor);
        // Only the task's message: no offer to create another folder.
        QCOMPARE(t.dialogos.texts().size(), 1);
        QCOMPARE(t.dialogos.messages.first().caption, QStringLiteral("Tareas Programadas"));
    }

    void aceptarSavesAndSchedulesOneTask_data()
    {
        QTest::addColumn<bool>("demonio");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("icono");
        QTest::newRow("scheduler running")
            << true
            << "Se ha creado una tarea programada con la ejecución del programa de copias.\r\nDebe revisar que el "
               "proceso se ejecuta correctamente."
            << 64;
        // Nothing would ever start the entry: saying it was created would be a lie.
        QTest::newRow("scheduler not running")
            << false
            << "La tarea se ha guardado, pero el programador de tareas del sistema no está en marcha: la copia no "
               "se hará a su hora hasta que se ponga en marcha (servicio cron)."
            << 48;
    }
    void aceptarSavesAndSchedulesOneTask()
    {
        QFETCH(bool, demonio);
        QFETCH(QString, mensaje);
        QFETCH(int, icono);
        HerramientaTest t;
        // The daemon is started only for the first row; without it the same save ends in the
        // warning text and flags 48 instead of 64.
        if (demonio)
            QVERIFY(t.cron.startDaemon());
        programa();
        t.ajustes();
        // Two passes save 7:05 and then 7:45 on one set of settings; the single crontab entry
        // checked afterwards shows that the second save replaced the first.
        for (int vez = 0; vez < 2; ++vez) {
            frmConfi f(Herramienta::Copias, nullptr);
            f.txtHora->setText(QStringLiteral("7"));
            f.txtMin->setText(vez == 0 ? QStringLiteral("5") : QStringLiteral("45"));
            f.chkCopDir->setValue(0);
            f.chkRes->setValue(0);
            t.dialogos.clear();
            f.Aceptar();
            QVERIFY(f.guardado());
            QCOMPARE(t.dialogos.texts(), QStringList{mensaje});
            QCOMPARE(t.dialogos.messages.first().caption, QStringLiteral("Tareas Programadas"));
            QCOMPARE(t.dialogos.messages.first().flags, icono);
        }
        QCOMPARE(leer("HoraInicio"), QStringLiteral("07:45:00"));
        // One comparison covers four keys: CopDir N and Resumen N from the cleared boxes,
        // CopiasAuto S, and AutenSql N.
        QCOMPARE(leer("CopDir") + leer("Resumen") + leer("CopiasAuto") + leer("AutenSql"), QStringLiteral("NNSN"));
        QVERIFY(leer("Clave").isEmpty());
        QCOMPARE(t.cron.text().count(QLatin1String("RerozaDudevurIZE")), 1);
        // Hour "7" and minute "45" become HoraInicio 07:45:00 and a crontab line that begins with
        // minute 45, hour 7.
        QVERIFY(bv::scheduler::entry(bv::copias::nombreTarea()).startsWith(QLatin1String("45 7 * * * ")));
    }

    void aRefusedTaskIsReported()
    {
        HerramientaTest t;
        programa();
        t.ajustes();
        // The variable is set only around Aceptar and removed right after, so no later test sees
        // it; its text is expected inside the error message.
        qputenv("CRONTAB_FAIL", "sin permiso");
        frmConfi f(Herramienta::Copias, nullptr);
        f.Aceptar();
        qunsetenv("CRONTAB_FAIL");
        QCOMPARE(t.dialogos.texts().size(), 1);
        QVERIFY(t.dialogos.texts().first().startsWith(
            QStringLiteral("Error creando Tarea Programada. \r\nDebe crear manualmente una tarea programada para la "
                           "ejecución del programa de copias.\r\n")));
        QVERIFY(t.dialogos.texts().first().contains(QLatin1String("sin permiso")));
        QCOMPARE(t.dialogos.messages.first().caption, QStringLiteral("Creando Tareas Programadas"));
        QCOMPARE(t.dialogos.messages.first().flags, 16);
        QVERIFY(f.guardado());  // the settings are saved all the same
    }

    void decliningToCreateTheFolderWritesNothing()
    {
        HerramientaTest t;
        frmConfi f(Herramienta::Copias, nullptr);
        f.txtRCopias->setText(t.copias.filePath(QStringLiteral("nueva")));
        // Answer 7 declines creating the missing folder: nothing is saved, no Copias.ini exists
        // and the crontab stays empty.
        t.dialogos.messageAnswers << 7;
        f.Aceptar();
        QVERIFY(!f.guardado());
        QVERIFY(!bv::copias::existenAjustes());
        QVERIFY(t.cron.text().isEmpty());
        // Yes creates it and saves.
        programa();
        // Answer 6 accepts; the same form then creates the folder, saves and schedules, which is
        // why programa is called only just before.
        t.dialogos.messageAnswers << 6;
        f.Aceptar();
        QVERIFY(f.guardado());
        QVERIFY(QFileInfo(t.copias.filePath(QStringLiteral("nueva"))).isDir());
        QCOMPARE(leer("RutaCopias"), t.copias.filePath(QStringLiteral("nueva")));
    }

    void aFolderTypedRelativeIsSavedWhole()
    {
        // The daily task does not start in this program's folder: the folder checked and
        // created is saved with its full path.
        HerramientaTest t;
        programa();
        const QString antes = QDir::currentPath();
        // The guard restores the working directory even when a failed check leaves the test early.
        const auto volver = qScopeGuard([&] { QDir::setCurrent(antes); });
        QVERIFY(QDir::setCurrent(t.copias.path()));
        frmConfi f(Herramienta::Copias, nullptr);
        f.txtRCopias->setText(QStringLiteral("noche"));
        t.dialogos.messageAnswers << 6;
        f.Aceptar();
        QVERIFY(f.guardado());
        // The working directory is changed away before reading back, so the saved folder must be
        // full to map to the same place through bv::paths::local.
        QVERIFY(QDir::setCurrent(bv::paths::fixedFolder()));
        QCOMPARE(bv::paths::local(leer("RutaCopias")), t.copias.filePath(QStringLiteral("noche")));
    }

    void connectionTest_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("resultado");
        // In the source ".\\PRUEBA" holds a single backslash; the last dialog text reports whether
        // the connection worked.
        QTest::newRow("embedded instance") << ".\\PRUEBA" << "Prueba de conexión CORRECTA";
        QTest::newRow("another machine") << "OTRA\\X" << "Prueba de conexión INCORRECTA";
    }
    void connectionTest()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, resultado);
        HerramientaTest t;
        frmConfi f(Herramienta::Recupera, nullptr);
        f.txtConfSer->setText(servidor);
        f.Bvpru->click();
        QCOMPARE(t.dialogos.texts().last(), resultado);
    }

    void restoreFormSavesOnlyServerAndAuthentication()
    {
        HerramientaTest t(Herramienta::Recupera);
        t.ajustes();
        frmConfi f(Herramienta::Recupera, nullptr);
        // The restore form is not the complete one and has no backup folder field, which is a null
        // pointer.
        QVERIFY(!f.completo());
        QVERIFY(!f.txtRCopias);
        QCOMPARE(f.txtConfSer->text(), appState().NomServidor);
        f.txtConfSer->setText(QStringLiteral("SRV\\OTRA"));
        f.optConnType[1]->setChecked(true);
        // Clicking the button as a user would changes only NomServidor and AutenSql; RutaCopias
        // and HoraInicio keep what ajustes wrote, and no task is added.
        f.Cmdaceptar->click();
        QVERIFY(f.guardado());
        QCOMPARE(leer("NomServidor") + "|" + leer("AutenSql"), QStringLiteral("SRV\\OTRA|S"));
        QCOMPARE(leer("RutaCopias"), t.copias.path());
        QCOMPARE(leer("HoraInicio"), QStringLiteral("22:30:00"));
        QVERIFY(t.cron.text().isEmpty());
    }
};

QTEST_MAIN(TstConfiHerramienta)
#include "tst_confiherramienta.moc"
