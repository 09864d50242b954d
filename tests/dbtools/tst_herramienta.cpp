// The tools' start-up: the work folder and its root, the defaults, the checks of the settings
// with their messages and the settings form, one copy per program, and an unattended start
// whose settings are wrong (written into the summary log, never waiting).
#include <QtTest>

#include "cerrojodejado.h"
#include "herramientatest.h"

#include "frmcopiassql.h"
#include "frmrecuperasql.h"
#include "controles.h"
#include "marcoherramienta.h"
#include "resumencopias.h"
#include "singleinstance.h"

#include "ficheros.h"
#include "nombres.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTreeWidget>
#include <optional>

using namespace bv::sqltools;

class TstHerramienta : public QObject
{
    Q_OBJECT

private slots:
    void workFolderRoot_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("equipo");
        QTest::addColumn<QString>("raiz");
        QTest::newRow("local, any case") << "local" << "PC1" << "C:\\Dedazire";
        QTest::newRow("this computer") << "pc1\\BRIVANE" << "PC1" << "C:\\Dedazire";
        QTest::newRow("dot") << ".\\PRUEBA" << "PC1" << "C:\\Dedazire";
        QTest::newRow("another computer") << "SRV\\BRIVANE" << "PC1" << "\\\\SRV\\C\\dedazire";
        QTest::newRow("restore tool on PC-01") << "PC-01\\BRIVANE" << "PC01" << "\\\\PC-01\\C\\dedazire";
    }
    void workFolderRoot()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, equipo);
        QFETCH(QString, raiz);
        HerramientaTest t;
        SqlToolState().NomEquipo = equipo;
        QCOMPARE(RaizCarpetaTrabajo(servidor), raiz);
    }

    void workFolderIsEmptiedAtEachPreparation()
    {
        HerramientaTest t;
        const QString trabajo = CarpetaTrabajoSql(QStringLiteral("LOCAL"));
        QCOMPARE(trabajo, bv::paths::fixedFolder() + QStringLiteral("/PC1/CopSQL"));
        QFile viejo(trabajo + QStringLiteral("/viejo.bak"));
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.close();
        QCOMPARE(CarpetaTrabajoSql(QStringLiteral("LOCAL")), trabajo);
        QVERIFY(!viejo.exists());
        QVERIFY(t.dialogos.texts().isEmpty());
    }

    // A link put in the work folder's place is not emptied through nor replaced: the start says
    // so, and what it points to keeps its files.
    void linkInTheWorkFolderPlaceIsSaid()
    {
        HerramientaTest t;
        const QString trabajo = CarpetaTrabajoSql(QStringLiteral("LOCAL"));
        QVERIFY(QDir(trabajo).removeRecursively());
        QTemporaryDir otra;
        QVERIFY(bv::test::writeFile(otra.filePath(QStringLiteral("Brivane.bak")), "de otro"));
        QVERIFY(QFile::link(otra.path(), trabajo));
        QVERIFY(CarpetaTrabajoSql(QStringLiteral("LOCAL")).isEmpty());
        QCOMPARE(t.dialogos.texts(),
                 QStringList{QStringLiteral("No se puede vaciar la carpeta de trabajo %1: en su lugar hay un enlace, '%1'.")
                                 .arg(trabajo)});
        QCOMPARE(t.dialogos.messages.first().flags, 16);
        QVERIFY(QFileInfo(trabajo).isSymLink());
        QCOMPARE(bv::test::readFile(otra.filePath(QStringLiteral("Brivane.bak"))), QByteArray("de otro"));
        QVERIFY(QFile::remove(trabajo));
    }

    // The computer's folder above the work folder is written in by name (the lock, the work
    // folder): a link in its place is not written through, nor is a file taken for it; the start
    // says what stands there.
    void somethingInTheComputerFolderPlaceIsSaid_data() { HerramientaTest::loQuePuedeOcuparLaCarpetaDelEquipo(); }
    void somethingInTheComputerFolderPlaceIsSaid()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        if (what.startsWith(QLatin1String("foreign")) && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        HerramientaTest t;
        const QString equipo = QFileInfo(CarpetaTrabajoSql(QStringLiteral("LOCAL"))).absolutePath();
        QTemporaryDir otra;
        HerramientaTest::ocuparCarpetaDelEquipo(equipo, what, otra.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(CarpetaTrabajoSql(QStringLiteral("LOCAL")).isEmpty());
        QCOMPARE(t.dialogos.texts(),
                 QStringList{QStringLiteral("No se puede usar la carpeta de este ordenador '%1' porque %2.").arg(equipo, why)});
        QCOMPARE(t.dialogos.messages.first().flags, 16);
        QCOMPARE(QDir(otra.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        if (what != QLatin1String("link"))
            QCOMPARE(bv::test::readFile(equipo), QByteArray("x"));
        QVERIFY(QFile::remove(equipo));
    }

#ifdef Q_OS_UNIX
    // The computer's folder holds the work folder's databases: made for its owner only, and
    // closed to others when an earlier version left it open.
    void computerFolderIsOwnerOnly_data()
    {
        QTest::addColumn<int>("before");  // its mode; -1: none yet
        QTest::newRow("made") << -1;
        QTest::newRow("open to all") << 0755;
    }
    void computerFolderIsOwnerOnly()
    {
        QFETCH(int, before);
        const bv::test::UsualMask usualMask;
        HerramientaTest t;
        const QString equipo = bv::paths::fixedFolder() + QStringLiteral("/PC1");
        if (before >= 0) {
            QVERIFY(QDir().mkdir(equipo));
            QCOMPARE(::chmod(QFile::encodeName(equipo).constData(), mode_t(before)), 0);
        }
        QCOMPARE(CarpetaTrabajoSql(QStringLiteral("LOCAL")), equipo + QStringLiteral("/CopSQL"));
        QCOMPARE(bv::test::modeOf(equipo), QStringLiteral("700"));
    }
#endif

    void remoteRootThatCannotBeReached_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("remote") << "SRV\\BRIVANE"
                                << "No se encuentra la ruta de acceso.\r\nPruebe a realizar las copias desde el servidor.";
    }
    void remoteRootThatCannotBeReached()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, mensaje);
        HerramientaTest t;
        QVERIFY(CarpetaTrabajoSql(servidor).isEmpty());
        QCOMPARE(t.dialogos.texts(), QStringList{mensaje});
        QCOMPARE(t.dialogos.messages.first().flags, 16);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("compartido");  // server of the shared settings file
        QTest::addColumn<QStringList>("inis");  // settings files present, in this order of search
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("auten");
        QTest::newRow("the workstation's server first")
            << "SRV\\BRIVANE" << QStringList{"Facturas.ini"} << "SRV\\BRIVANE" << "S";
        QTest::newRow("invoicing first") << "" << QStringList{"Conta.ini", "Facturas.ini"} << "FAC\\X" << "S";
        QTest::newRow("payroll before accounting") << "" << QStringList{"Conta.ini", "Nomina.ini"} << "NOM\\X" << "N";
        QTest::newRow("none") << "" << QStringList{} << "" << "N";
    }
    void defaults()
    {
        QFETCH(QString, compartido);
        QFETCH(QStringList, inis);
        QFETCH(QString, servidor);
        QFETCH(QString, auten);
        HerramientaTest t;
        if (!compartido.isEmpty()) {
            QVERIFY(GrabarIni("Confi", "NomServidor", compartido, bv::paths::sharedSettingsFile()));
            QVERIFY(GrabarIni("Confi", "AutenSql", "S", bv::paths::machineSettingsFile()));
        }
        const QMap<QString, QPair<QString, QString>> valores = {
            {"Facturas.ini", {"FAC\\X", "S"}}, {"Nomina.ini", {"NOM\\X", "x"}}, {"Conta.ini", {"CON\\X", "S"}}};
        for (const QString &ini : inis) {
            const QString f = QStringLiteral("c:\\dedazire\\") + ini;
            QVERIFY(GrabarIni("Confi", "NomServidor", valores[ini].first, f));
            QVERIFY(GrabarIni("Confi", "AutenSql", valores[ini].second, f));
        }
        ConfiguracionCopiasPorDefecto();
        const SqlToolValues &s = SqlToolState();
        QCOMPARE(s.NomServidor, servidor);
        QCOMPARE(s.AutenSql, auten);
        // A folder that can be made here: in the workstation's fixed folder.
        QCOMPARE(s.RutaCopias, QStringLiteral("c:\\dedazire\\CopiasSQL"));
        QCOMPARE(bv::paths::local(s.RutaCopias), bv::paths::fixedFolder() + QStringLiteral("/CopiasSQL"));
        QCOMPARE(s.HoraInicio, QStringLiteral("10:05:03"));
        QCOMPARE(s.CopiasAuto + s.Resumen + s.CopDir, QStringLiteral("SSS"));
        QVERIFY(s.Clave.isEmpty());
    }

    void settingsChecks_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("carpeta");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<int>("formularios");
        QTest::newRow("good") << ".\\PRUEBA" << true << QStringList{} << 0;
        QTest::newRow("empty server and no folder: only the server message")
            << "" << false << QStringList{" La conexión al servidor no es correcta"} << 1;
        QTest::newRow("no folder") << ".\\PRUEBA" << false << QStringList{" No Existe la carpeta de copias"} << 1;
    }
    void settingsChecks()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, carpeta);
        QFETCH(QStringList, mensajes);
        QFETCH(int, formularios);
        HerramientaTest t;
        t.ajustes(QStringLiteral("S"), QStringLiteral("S"),
                  carpeta ? t.copias.path() : t.copias.filePath(QStringLiteral("falta")));
        QVERIFY(GrabarIni("Confi", "NomServidor", servidor, QString::fromLatin1(bv::copias::kFicheroAjustes)));
        QVERIFY(GrabarIni("Confi", "HoraInicio", "", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        QVERIFY(LeerConfiguracionCopias());
        QStringList vistos = t.dialogos.texts();
        QCOMPARE(vistos, mensajes);
        QCOMPARE(t.formularios, formularios);
        // An empty start time is now's.
        QCOMPARE(SqlToolState().HoraInicio, QStringLiteral("10:05:03"));
        QCOMPARE(SqlToolState().Hora, 10);
        QCOMPARE(SqlToolState().Minuto, 5);
    }

    void unreadableSettingsAreReportedNotFatal()
    {
        HerramientaTest t(Herramienta::Recupera);
        QVERIFY(QDir().mkpath(bv::copias::ficheroAjustes()));  // cannot be read as a file
        QVERIFY(LeerConfiguracionCopias());
        const QStringList textos = t.dialogos.texts();
        QCOMPARE(textos.size(), 3);  // read, the check, the read after the form
        QVERIFY2(textos.at(0).endsWith(bv::copias::ficheroAjustes()), qPrintable(textos.at(0)));
        QCOMPARE(textos.at(1), QStringLiteral(" La conexión al servidor no es correcta"));
        QCOMPARE(t.formularios, 1);
    }

    void failedConnectionOpensTheFormOnce()
    {
        HerramientaTest t;
        t.ajustes();
        QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        QVERIFY(CargarConfiguracionCopias());
        QCOMPARE(t.formularios, 1);
        QCOMPARE(t.dialogos.texts().size(), 2);  // the connection's own error, then the work folder's
        QCOMPARE(t.dialogos.messages.first().flags, 16);
    }

    // A scheduled start with wrong settings writes why into the log and ends, asking nothing.
    void unattendedStartWithBadSettings_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("carpetaLog");  // "copias" (its weekday folder) or "fija"
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no settings file") << "sin fichero" << "fija"
                                          << " No existe el fichero de configuración c:\\dedazire\\Copias.ini";
        QTest::newRow("backup folder missing") << "sin carpeta" << "fija" << " No Existe la carpeta de copias";
        QTest::newRow("server down") << "sin servidor" << "copias"
                                      << " No se puede conectar con el servidor SQL OTRA\\MAQUINA: ";
    }
    void unattendedStartWithBadSettings()
    {
        QFETCH(QString, caso);
        QFETCH(QString, carpetaLog);
        QFETCH(QString, motivo);
        HerramientaTest t;
        if (caso == QLatin1String("sin carpeta"))
            t.ajustes(QStringLiteral("S"), QStringLiteral("S"), t.copias.filePath(QStringLiteral("falta")));
        else if (caso == QLatin1String("sin servidor")) {
            t.ajustes();
            QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        }
        QVERIFY(!IniciarHerramienta(Herramienta::Copias, true));
        QVERIFY(!Frmini1::actual());
        QCOMPARE(t.formularios, 0);
        QVERIFY(t.dialogos.texts().isEmpty());
        const QString carpeta = carpetaLog == QLatin1String("fija") ? bv::paths::fixedFolder()
                                                                    : t.copias.filePath(QStringLiteral("MARTES"));
        const QString log = QString::fromLatin1(HerramientaTest::bytes(carpeta + QStringLiteral("/Copias21611.txt")));
        QVERIFY2(log.contains(QStringLiteral("Resumen Copias Seguridad     Dia: 21/06/2011")), qPrintable(log));
        QVERIFY2(log.contains(motivo), qPrintable(log));
        QVERIFY(log.endsWith(QStringLiteral(" ****** COPIA PROGRAMADA NO REALIZADA. REVISE LA CONFIGURACION. *****\r\n")));
        liberarInstancia();
    }

    // A scheduled start that makes no run writes its log in the weekday folder only when that
    // is this user's own real folder: a link there (to a folder holding a log of the same
    // name) or another user's folder is not written in; the log goes to the fixed folder and
    // says why.
    void unattendedLogNeverGoesThroughAWeekdayFolderNotOurs_data()
    {
        QTest::addColumn<QString>("caso");  // "sin servidor" (bad settings) or "sin pantalla"
        QTest::addColumn<QString>("que");   // what stands at the weekday folder's name
        QTest::addColumn<QString>("porque");
        QTest::newRow("bad settings, a link") << "sin servidor" << "enlace" << "en su lugar hay un enlace";
        QTest::newRow("bad settings, another user's folder")
            << "sin servidor" << "ajena" << "es de otro usuario (nobody)";
        QTest::newRow("automatic run off, a link") << "sin pantalla" << "enlace" << "en su lugar hay un enlace";
    }
    void unattendedLogNeverGoesThroughAWeekdayFolderNotOurs()
    {
        QFETCH(QString, caso);
        QFETCH(QString, que);
        QFETCH(QString, porque);
        if (que == QLatin1String("ajena") && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar una carpeta a otro usuario");
        HerramientaTest t;
        if (caso == QLatin1String("sin servidor")) {
            t.ajustes();
            QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        } else {
            t.ajustes(QStringLiteral("N"), QStringLiteral("S"));
        }
        const QString dia = t.copias.filePath(QStringLiteral("MARTES"));
        QTemporaryDir otra;
        const QString suyo = (que == QLatin1String("enlace") ? otra.path() : dia) + QStringLiteral("/Copias21611.txt");
        if (que == QLatin1String("enlace"))
            QVERIFY(QFile::link(otra.path(), dia));
        QVERIFY(bv::test::writeFile(suyo, "de otro"));
        if (que == QLatin1String("ajena"))
            QCOMPARE(::chown(QFile::encodeName(dia).constData(), 65534, 65534), 0);

        QVERIFY(!IniciarHerramienta(Herramienta::Copias, true));
        QVERIFY(!Frmini1::actual());
        QVERIFY(t.dialogos.texts().isEmpty());
        QCOMPARE(bv::test::readFile(suyo), QByteArray("de otro"));
        const QString log = QString::fromLatin1(HerramientaTest::bytes(bv::paths::fixedFolder() + QStringLiteral("/Copias21611.txt")));
        QVERIFY2(log.contains(QStringLiteral("No se puede usar la carpeta del día %1: %2.").arg(dia, porque)), qPrintable(log));
        QVERIFY2(log.contains(caso == QLatin1String("sin servidor") ? QStringLiteral("COPIA PROGRAMADA NO REALIZADA")
                                                                     : QStringLiteral("Copias automáticas desactivadas")),
                 qPrintable(log));
        if (que == QLatin1String("ajena"))
            QCOMPARE(::chown(QFile::encodeName(dia).constData(), 0, 0), 0);
        liberarInstancia();
    }

    // Started by the task where no screen can show the window: with the automatic run off it
    // says so in the log and ends instead of waiting for nobody.
    void unattendedWithoutScreenAndAutomaticRunOff()
    {
        HerramientaTest t;
        t.ajustes(QStringLiteral("N"), QStringLiteral("S"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(!IniciarHerramienta(Herramienta::Copias, true));
        QVERIFY(!Frmini1::actual());
        QVERIFY(t.dialogos.texts().isEmpty());
        const QString log = QString::fromLatin1(
            HerramientaTest::bytes(t.copias.filePath(QStringLiteral("MARTES/Copias21611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("Copias automáticas desactivadas")), qPrintable(log));
        liberarInstancia();
        // Started by hand it waits as usual.
        QVERIFY(IniciarHerramienta(Herramienta::Copias, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        QVERIFY(marco);
        marco->close();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
    }

    void oneCopyPerProgram()
    {
        HerramientaTest t;
        t.ajustes(QStringLiteral("N"));
        bv::SingleInstance otra(QStringLiteral("dazivoreza"));
        QVERIFY(otra.tryStart());
        QVERIFY(!IniciarHerramienta(Herramienta::Copias, false));
        QVERIFY(!Frmini1::actual());
        // The restore tool is another program: it may run meanwhile.
        QVERIFY(IniciarHerramienta(Herramienta::Recupera, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        QVERIFY(marco);
        QCOMPARE(marco->windowTitle(), QStringLiteral("Copias SQL."));
        QCOMPARE(marco->Stb.at(0)->text(), QStringLiteral(" Brivane - Contabilidad"));
        QCOMPARE(marco->Stb.at(1)->text(), QStringLiteral("Servidor:"));
        QVERIFY(marco->trabajo());
        QCOMPARE(marco->trabajo()->objectName(), QStringLiteral("FrmRecuperaSQL"));
        QCOMPARE(SqlToolState().NomEquipo, NombreEquipoUsuarioFiltrado(false).toUpper());
        marco->mnuCerrar->trigger();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
    }

    // The scheduled start beside a copy of the backup tool that is open, on this computer or on
    // another one (its lock written a moment ago on a shared home), with the automatic run off:
    // the open copy waits for its user, and the log says where it is open.
    void scheduledStartBesideAnOpenCopyWithTheAutomaticRunOff_data()
    {
        QTest::addColumn<bool>("otroEquipo");
        QTest::addColumn<QString>("donde");
        QTest::newRow("open on this computer") << false << "en este equipo";
        QTest::newRow("open on another computer") << true << "en el equipo OTROPC";
    }
    void scheduledStartBesideAnOpenCopyWithTheAutomaticRunOff()
    {
        QFETCH(bool, otroEquipo);
        QFETCH(QString, donde);
        HerramientaTest t;
        t.ajustes(QStringLiteral("N"), QStringLiteral("S"));
        std::optional<bv::SingleInstance> abierta;
        if (otroEquipo) {
            QVERIFY(bv::test::dejarCerrojo(bv::paths::fixedFolder() + QStringLiteral("/dazivoreza.lock"),
                                           bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        } else {
            abierta.emplace(QStringLiteral("dazivoreza"));
            QVERIFY(abierta->tryStart());
        }
        QVERIFY(!IniciarHerramienta(Herramienta::Copias, true));
        QVERIFY(!Frmini1::actual());
        QVERIFY(t.dialogos.texts().isEmpty());
        const QString log = QString::fromLatin1(
            HerramientaTest::bytes(t.copias.filePath(QStringLiteral("MARTES/Copias21611.txt"))));
        QVERIFY2(log.contains(QStringLiteral("no está marcado) y el programa de copias ya está abierto %1: no se han "
                                             "realizado las copias.").arg(donde)),
                 qPrintable(log));
        QCOMPARE(codigoSalida(), int(SalidaNoIniciada));
    }

    // A folder at the lock's name is no copy of the program running, and a copy open on another
    // computer (its lock written a moment ago on a shared home) cannot be brought forward from
    // here: started by hand, either tool says so, opens nothing and fails.
    void lockThatCannotBeMadeIsSaid_data()
    {
        QTest::addColumn<Herramienta>("h");
        QTest::addColumn<QString>("programa");
        QTest::addColumn<bool>("otroEquipo");
        QTest::addColumn<QString>("texto");  // %1 the lock file
        const QString carpeta =
            QStringLiteral("No se puede comprobar si el programa ya está abierto en este equipo: '%1' es una carpeta.");
        const QString abierto = QStringLiteral("El programa ya está abierto en el equipo OTROPC (lo indica el fichero "
                                               "%1). Si no está abierto en ese equipo, borre ese fichero.");
        QTest::newRow("backup tool, a folder") << Herramienta::Copias << "dazivoreza" << false << carpeta;
        QTest::newRow("restore tool, a folder") << Herramienta::Recupera << "bvrecuperasql" << false << carpeta;
        QTest::newRow("backup tool, open on another computer")
            << Herramienta::Copias << "dazivoreza" << true << abierto;
        QTest::newRow("restore tool, open on another computer")
            << Herramienta::Recupera << "bvrecuperasql" << true << abierto;
    }
    void lockThatCannotBeMadeIsSaid()
    {
        QFETCH(Herramienta, h);
        QFETCH(QString, programa);
        QFETCH(bool, otroEquipo);
        QFETCH(QString, texto);
        HerramientaTest t(h);
        t.ajustes(QStringLiteral("N"));
        const QString cerrojo = bv::paths::fixedFolder() + QLatin1Char('/') + programa + QStringLiteral(".lock");
        if (otroEquipo)
            QVERIFY(bv::test::dejarCerrojo(cerrojo, bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        else
            QVERIFY(QDir().mkdir(cerrojo));
        setCodigoSalida(SalidaCorrecta);
        QVERIFY(!IniciarHerramienta(h, false));
        QVERIFY(!Frmini1::actual());
        QCOMPARE(t.dialogos.texts(), QStringList{texto.arg(cerrojo)});
        QCOMPARE(t.dialogos.messages.first().flags, 16);
        QCOMPARE(codigoSalida(), int(SalidaConFallos));
    }

    // Closing the program while it backs up or restores (the shell's own button, the tray
    // menu, Esc of the restore window) lets the run end whole and say how it went; then the
    // program closes as asked.
    void closingDuringARunClosesAfterIt_data()
    {
        QTest::addColumn<bool>("recupera");
        QTest::addColumn<QString>("como");
        QTest::newRow("backup, shell's button") << false << "ventana";
        QTest::newRow("backup, tray menu") << false << "bandeja";
        QTest::newRow("restore, shell's button") << true << "ventana";
        QTest::newRow("restore, tray menu") << true << "bandeja";
        QTest::newRow("restore, Esc") << true << "esc";
    }
    void closingDuringARunClosesAfterIt()
    {
        QFETCH(bool, recupera);
        QFETCH(QString, como);
        const Herramienta h = recupera ? Herramienta::Recupera : Herramienta::Copias;
        HerramientaTest t(h);
        HerramientaTest::base(QStringLiteral("Comun"));
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"));
        QVERIFY(GrabarIni("Confi", "Resumen", "N", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        // The restore tool's program (payroll) with its database file, and a backup to list.
        const QString datos = t.copias.filePath(QStringLiteral("datos"));
        QVERIFY(QDir().mkpath(datos));
        QFile(datos + QStringLiteral("/Brivane.mdf")).open(QIODevice::WriteOnly);
        QVERIFY(GrabarIni("Confi", "RutaNom", datos, "c:\\dedazire\\Nomina.ini"));
        QFile(t.copias.filePath(QStringLiteral("Comun.bak"))).open(QIODevice::WriteOnly);

        QVERIFY(IniciarHerramienta(h, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        QVERIFY(marco);
        QPointer<QWidget> ventana = marco->trabajo();
        bool seguia = false;
        // The user closes while the database is being copied or restored.
        auto cerrar = [&](const std::function<void(int)> &progreso) {
            if (como == QLatin1String("ventana"))
                marco->close();
            else if (como == QLatin1String("bandeja"))
                marco->mnuCerrar->trigger();
            else
                QTest::keyClick(ventana, Qt::Key_Escape);
            progreso(50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            seguia = marco && ventana && marco->isVisible();
        };
        FrmCopiasSQL::setCopiador([&](const QString &, const QString &, const QString &fichero,
                                      const std::function<void(int)> &progreso) {
            cerrar(progreso);
            QFile f(fichero);
            f.open(QIODevice::WriteOnly);
            f.write("copia");
            return QString();
        });
        FrmRecuperaSQL::setRecuperador([&](const QString &, const QString &, const QString &,
                                           const std::function<void(int)> &progreso) {
            cerrar(progreso);
            return QString();
        });
        const auto sinGanchos = qScopeGuard([] {
            FrmCopiasSQL::setCopiador({});
            FrmRecuperaSQL::setRecuperador({});
            liberarInstancia();
        });
        if (auto *copias = qobject_cast<FrmCopiasSQL *>(ventana.data())) {
            copias->cmdInicioCopia->click();
            QVERIFY(seguia);
            QVERIFY(QFileInfo(t.copias.filePath(QStringLiteral("Comun.bak"))).size() > 0);
        } else {
            auto *recupera = qobject_cast<FrmRecuperaSQL *>(ventana.data());
            QVERIFY(recupera);
            recupera->cmbProg->setCurrentIndex(2);
            recupera->Txtdes->setText(t.copias.path());
            recupera->LeerCarpetaCopias(recupera->letra());
            QCOMPARE(recupera->LstVrec->topLevelItemCount(), 1);
            recupera->LstVrec->topLevelItem(0)->setCheckState(0, Qt::Checked);
            t.dialogos.clear();
            t.dialogos.standardAnswers << 6;
            recupera->Cmdrecup->click();
            QVERIFY(seguia);
            QCOMPARE(t.dialogos.texts().last(), QStringLiteral("Resultado de la recuperación:\r\nComun: recuperada."));
        }
        QTRY_VERIFY(marco.isNull());
    }

    void trayIconOnlyWhileMinimised()
    {
        HerramientaTest t;
        Frmini1::setBandejaForzada(1);
        Frmini1 marco;
        marco.show();
        QVERIFY(!marco.iconoEnBandeja());
        marco.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(marco.iconoEnBandeja());
        QVERIFY(!marco.isVisible());
        QCOMPARE(marco.IconoBandeja->toolTip(), QStringLiteral("NorSql de Brivane"));
        marco.mensajeBandeja(QSystemTrayIcon::Trigger);
        QVERIFY(marco.isVisible());
        QVERIFY(!marco.iconoEnBandeja());  // removed on restore
        for (int i = 0; i < 3; ++i) {  // minimised again and again: still one icon
            marco.setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(marco.iconoEnBandeja());
            QCOMPARE(marco.findChildren<QSystemTrayIcon *>().size(), 1);
            marco.restaurar();
        }
        Frmini1::setBandejaForzada(0);  // no notification area: minimised as usual
        marco.setWindowState(Qt::WindowMinimized);
        QTest::qWait(50);
        QVERIFY(!marco.iconoEnBandeja());
        Frmini1::setBandejaForzada(-1);
    }
};

QTEST_MAIN(TstHerramienta)
#include "tst_herramienta.moc"
