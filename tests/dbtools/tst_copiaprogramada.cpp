// The scheduled backup as the scheduler runs it: the task is saved into the crontab stand-in,
// and its line is run by the shell, with cron's bare environment, starting the real backup
// tool. Every night ends with a log of its own and an exit code that says how it went, also
// when the tool is already open on the computer, or its one-copy lock cannot be made.
#include <QtTest>
#include "rutasprueba.h"

#include "basedanada.h"
#include "casapropia.h"
#include "cerrojodejado.h"
#include "herramientatest.h"

#include "cp1252.h"
#include "ficheros.h"
#include "motorsqlite.h"
#include "nombres.h"
#include "resumencopias.h"
#include "singleinstance.h"
#include "sumacontrol.h"
#include "workfolderlock.h"

#include <QProcess>
#include <optional>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bv::sqltools;

// The task's line carries the runtime folder, and the run has the home, of the test's own.
static const bv::test::CasaPropia casa;

class TstCopiaProgramada : public QObject
{
    Q_OBJECT

    // Runs it as cron does; the exit code, and in `salida` what it printed. `comoOtro`: without
    // root's power over other users' files (as a second user of a shared folder is).
    static int ejecutar(const QString &orden, QString *salida = nullptr, bool comoOtro = false)
    {
        QProcess sh;
        if (comoOtro)
            sh.setChildProcessModifier([] { ::prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0); });
        HerramientaTest::iniciarComoCron(sh, orden);
        if (!sh.waitForFinished(90000)) {
            sh.kill();
            sh.waitForFinished();
            return -1;
        }
        if (salida)
            *salida = QString::fromLocal8Bit(sh.readAllStandardOutput());
        return sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
    }

private slots:
    void nightlyRun_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QStringList>("enElResumen");
        QTest::addColumn<QString>("noEnElResumen");
        QTest::newRow("every database backed up")
            << "bien" << 0 << QStringList{"         2 Ficheros creados correctamente.\r\n"} << "no copiados";
        // A page in the middle of a database overwritten, its header sound: the damage is found
        // before anything is placed, and the previous night's copy stays as it was.
        QTest::newRow("a database damaged in the middle")
            << "pagina" << 1
            << QStringList{" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  BvCon9          Motivo: no se ha podido copiar "
                           "la base de datos BvCon9 [La base de datos 'BvCon9' está dañada: la comprobación de su "
                           "estructura ha encontrado ",
                           "No se ha hecho la copia y la copia anterior se conserva. [",
                           "         1 Ficheros creados correctamente.\r\n", "         1 Ficheros no copiados.\r\n"}
            << "COPIA CREADA DEL FICHERO:  BvCon9";
        QTest::newRow("a damaged database")
            << "rota" << 1
            << QStringList{" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  Roto            Motivo: ",
                           "         1 Ficheros creados correctamente.\r\n", "         1 Ficheros no copiados.\r\n"}
            << "";
        // The copy of the tool open on the computer waits for its user: the night's backup is made all the same.
        QTest::newRow("the tool is open")
            << "abierta" << 0 << QStringList{"         2 Ficheros creados correctamente.\r\n"} << "no copiados";
        // So too where it is open on another computer, by its lock on a shared home.
        QTest::newRow("the tool is open on another computer")
            << "abierta en otro equipo" << 0 << QStringList{"         2 Ficheros creados correctamente.\r\n"}
            << "no copiados";
        // Something at the tool's one-copy lock is no open copy: the night's backup is made as
        // beside an open copy, and the run fails, its log saying why.
        QTest::newRow("a folder at the tool's lock")
            << "cerrojo" << 1
            << QStringList{" No se puede comprobar si el programa ya está abierto en este equipo: '",
                           "/dazivoreza.lock' es una carpeta.\r\n",
                           "         2 Ficheros creados correctamente.\r\n"}
            << "no copiados";
        QTest::newRow("the open tool is making its own run")
            << "ocupada" << 1
            << QStringList{"****** COPIA NO TERMINADA: La carpeta de trabajo ",
                           " en uso por otra copia o recuperación en curso en este equipo."}
            << "Ficheros creados";
        // What a run killed at any instant (or a computer that lost power) left at the work
        // folder's lock, with no living run holding it: the night's backup is made.
        for (const char *dejada : {"dejada vacia", "dejada vacia antigua", "dejada viva"})
            QTest::newRow(QByteArray("a lock no living run holds: ").append(dejada).constData())
                << dejada << 0 << QStringList{"         2 Ficheros creados correctamente.\r\n"} << "no copiados";
        QTest::newRow("the server cannot be reached")
            << "sin servidor" << 2
            << QStringList{" No se puede conectar con el servidor SQL OTRA\\MAQUINA: ",
                           "****** COPIA PROGRAMADA NO REALIZADA. REVISE LA CONFIGURACION. *****"}
            << "Ficheros creados";
    }
    void nightlyRun()
    {
        QFETCH(QString, caso);
        QFETCH(int, codigo);
        QFETCH(QStringList, enElResumen);
        QFETCH(QString, noEnElResumen);
        HerramientaTest t;
        bv::Clock::reset();  // the program runs on the real clock
        t.base(QStringLiteral("Brivane"));
        t.base(caso == QLatin1String("rota") ? QStringLiteral("Roto")
               : caso == QLatin1String("pagina") ? QStringLiteral("BvCon9")
                                                 : QStringLiteral("Comun"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("S"));
        bv::db::engine().closeAll();
        const QString carpeta = t.copias.filePath(NombreDiaSemana(QDate::currentDate()));
        QByteArray copiaAnterior, sumaAnterior;
        if (caso == QLatin1String("pagina")) {
            // last night's good copy, then 8 kB overwritten past the first pages
            const QString vivo = bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("BvCon9"));
            QCOMPARE(bv::test::fillWithRows(vivo), QString());
            QVERIFY(QDir().mkdir(carpeta));
            bv::ConnectionString cs;
            cs.server = appState().NomServidor;
            cs.integrated = true;
            bv::db::engine().backup(cs, QStringLiteral("BvCon9"), carpeta + QStringLiteral("/BvCon9.bak"));
            bv::db::engine().closeAll();
            copiaAnterior = HerramientaTest::bytes(carpeta + QStringLiteral("/BvCon9.bak"));
            sumaAnterior = HerramientaTest::bytes(carpeta + QStringLiteral("/BvCon9.bak.crc"));
            QVERIFY(!sumaAnterior.isEmpty());
            QVERIFY(bv::test::damage(vivo));
        } else if (caso == QLatin1String("rota")) {
            QFile roto(bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("Roto")));
            QVERIFY(roto.open(QIODevice::WriteOnly | QIODevice::Truncate));
            roto.write(QByteArray(4096, 'x'));
        } else if (caso == QLatin1String("sin servidor")) {
            QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        }
        // The installed tool, and its daily task saved as the settings form saves it.
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));
        QVERIFY(QFile::copy(bv::test::builtProgram("dazivoreza"), programa));
        QVERIFY(bv::copias::programarTarea(QStringLiteral("22:30:00")).ok);
        const QString orden = t.ordenDeLaTarea();
        QVERIFY2(orden.contains(programa), qPrintable(t.cron.text()));

        // What is running on the computer meanwhile.
        std::optional<bv::SingleInstance> abierta;
        std::optional<bv::WorkFolderLock> suCopia;
        if (caso == QLatin1String("abierta") || caso == QLatin1String("ocupada")) {
            abierta.emplace(QStringLiteral("dazivoreza"));
            QVERIFY(abierta->tryStart());
        }
        if (caso == QLatin1String("abierta en otro equipo"))
            QVERIFY(bv::test::dejarCerrojo(bv::paths::fixedFolder() + QStringLiteral("/dazivoreza.lock"),
                                           bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        if (caso == QLatin1String("cerrojo"))
            QVERIFY(QDir().mkdir(bv::paths::fixedFolder() + QStringLiteral("/dazivoreza.lock")));
        const QString equipo = bv::paths::fixedFolder() + QLatin1Char('/') + NombreEquipoUsuario(false).toUpper();
        if (caso == QLatin1String("ocupada")) {
            QVERIFY(QDir().mkpath(equipo));
            suCopia.emplace(equipo + QStringLiteral("/CopSQL"));
            QVERIFY(suCopia->taken());
        }
        if (caso.startsWith(QLatin1String("dejada"))) {
            QVERIFY(QDir().mkpath(equipo));
            // (the living process: this one, which holds nothing)
            QVERIFY(bv::test::dejarCerrojo(equipo + QStringLiteral("/CopSQL.lock"),
                                           caso == QLatin1String("dejada viva")
                                               ? bv::test::lineasDeCerrojo(QCoreApplication::applicationPid())
                                               : QByteArray(),
                                           caso == QLatin1String("dejada vacia antigua") ? 3600 : 0));
        }

        QString salida;
        QCOMPARE(ejecutar(orden, &salida), codigo);

        const QDate hoy = QDate::currentDate();
        // No screen: the scheduler's output says where the summary is.
        QCOMPARE(salida, QStringLiteral("Resumen de las copias: %1/%2\n").arg(carpeta, NombreResumen(hoy)));
        const QString resumen = bv::cp1252::decode(HerramientaTest::bytes(carpeta + QLatin1Char('/') + NombreResumen(hoy)));
        if (qEnvironmentVariableIsSet("BV_MOSTRAR_RESUMEN"))
            qInfo().noquote() << "\n" << caso << "exit" << codigo << "\n" << resumen;
        QCOMPARE(resumen.count(QLatin1String("Resumen Copias Seguridad")), 1);
        for (const QString &e : enElResumen)
            QVERIFY2(resumen.contains(e), qPrintable(resumen));
        if (!noEnElResumen.isEmpty())
            QVERIFY2(!resumen.contains(noEnElResumen), qPrintable(resumen));
        const bool copiada = codigo == 0 || caso == QLatin1String("cerrojo");
        QCOMPARE(QFileInfo(carpeta + QStringLiteral("/Brivane.bak")).isFile(),
                 copiada || caso == QLatin1String("rota") || caso == QLatin1String("pagina"));
        if (caso == QLatin1String("pagina")) {
            QCOMPARE(HerramientaTest::bytes(carpeta + QStringLiteral("/BvCon9.bak")), copiaAnterior);
            QCOMPARE(HerramientaTest::bytes(carpeta + QStringLiteral("/BvCon9.bak.crc")), sumaAnterior);
        }
        if (caso == QLatin1String("bien")) {
            // The weekday folder the run made, the copies, their checksums and the summary hold
            // the users table or speak of it: open to their owner only.
            const auto ajenos = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            for (const QString &f : {QString(), QStringLiteral("/Brivane.bak"), QStringLiteral("/Brivane.bak.crc"),
                                     QStringLiteral("/Comun.bak"), QStringLiteral("/Comun.bak.crc"),
                                     QLatin1Char('/') + NombreResumen(hoy)}) {
                QVERIFY2(QFileInfo::exists(carpeta + f), qPrintable(f));
                QVERIFY2(!(QFileInfo(carpeta + f).permissions() & ajenos), qPrintable(f));
            }
            // Each copy is the one its checksum describes.
            bv::db::Checksum suma = bv::db::fileChecksum(carpeta + QStringLiteral("/Brivane.bak"));
            QCOMPARE(bv::db::readChecksum(carpeta + QStringLiteral("/Brivane.bak")), std::optional(suma));
        }
    }

    // Copies straight into a backup folder shared with others (mode 1777), where another user's
    // file (or a folder) stands at the day's summary name: the summary is the run's log, not a
    // copy. It is written in the fixed folder, why first, and the run's result is that of its
    // copies: made, they are a run that went well, their dates stamped. A start that makes no
    // run writes its log there too. Only a log the tool wrote is named.
    void summaryNameTakenInASharedFolder_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("que");  // what stands at the summary's name
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("enElResumen");
        QTest::newRow("every database backed up, another user's file")
            << "bien" << "ajeno" << 0 << "         2 Ficheros creados correctamente.\r\n";
        QTest::newRow("every database backed up, a folder")
            << "bien" << "carpeta" << 0 << "         2 Ficheros creados correctamente.\r\n";
        QTest::newRow("the server cannot be reached, another user's file")
            << "sin servidor" << "ajeno" << 2 << "****** COPIA PROGRAMADA NO REALIZADA. REVISE LA CONFIGURACION. *****";
    }
    void summaryNameTakenInASharedFolder()
    {
        QFETCH(QString, caso);
        QFETCH(QString, que);
        QFETCH(int, codigo);
        QFETCH(QString, enElResumen);
        if (::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        HerramientaTest t;
        bv::Clock::reset();  // the program runs on the real clock
        t.base(QStringLiteral("Brivane"));
        t.base(QStringLiteral("Comun"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("N"));
        if (caso == QLatin1String("sin servidor"))
            QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        bv::db::engine().closeAll();
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));
        QVERIFY(QFile::copy(bv::test::builtProgram("dazivoreza"), programa));
        QVERIFY(bv::copias::programarTarea(QStringLiteral("22:30:00")).ok);
        const QString orden = t.ordenDeLaTarea();

        // tomorrow's name too, should the run cross midnight
        const QDate hoy = QDate::currentDate();
        const QString carpeta = t.copias.path();
        for (const QDate &d : {hoy, hoy.addDays(1)}) {
            const QString suyo = carpeta + QLatin1Char('/') + NombreResumen(d);
            if (que == QLatin1String("carpeta")) {
                QVERIFY(bv::test::writeFile(suyo + QStringLiteral("/suyo.txt"), "de otro"));
            } else {
                QVERIFY(bv::test::writeFile(suyo, "de otro"));
                QCOMPARE(::chown(QFile::encodeName(suyo).constData(), 65534, 65534), 0);
            }
        }
        QCOMPARE(::chmod(QFile::encodeName(carpeta).constData(), 01777), 0);
        QCOMPARE(::chown(QFile::encodeName(carpeta).constData(), 65534, 65534), 0);
        const auto devolver = qScopeGuard([&] { ::chown(QFile::encodeName(carpeta).constData(), 0, 0); });
        const QString fechas = bv::paths::installFolder() + QStringLiteral("/datos/Copias.ini");
        QFile::remove(fechas);

        QString salida;
        QCOMPARE(ejecutar(orden, &salida, true), codigo);

        const QString suyo = carpeta + QLatin1Char('/') + NombreResumen(hoy);
        QCOMPARE(HerramientaTest::bytes(que == QLatin1String("carpeta") ? suyo + QStringLiteral("/suyo.txt") : suyo),
                 QByteArray("de otro"));
        const QString fijo = bv::paths::fixedFolder() + QLatin1Char('/') + NombreResumen(hoy);
        QCOMPARE(salida, QStringLiteral("Resumen de las copias: %1\n").arg(fijo));
        const QString resumen = bv::cp1252::decode(HerramientaTest::bytes(fijo));
        const QString porque = QStringLiteral("No se puede escribir el resumen de las copias en la carpeta %1: '%2' es %3.")
                                   .arg(carpeta, suyo,
                                        que == QLatin1String("carpeta") ? QStringLiteral("una carpeta")
                                                                        : QStringLiteral("un archivo de otro usuario (nobody)"));
        // why, on the log's first line under its heading
        const QStringList lineas = resumen.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY2(lineas.size() > 3, qPrintable(resumen));
        QCOMPARE(lineas.at(2), QLatin1Char(' ') + porque);
        QVERIFY2(resumen.contains(enElResumen), qPrintable(resumen));
        QVERIFY2(!resumen.contains(QLatin1String("COPIA NO TERMINADA")), qPrintable(resumen));
        if (caso == QLatin1String("bien")) {
            QVERIFY(bv::db::verifyChecksum(carpeta + QStringLiteral("/Brivane.bak")));
            QVERIFY(bv::db::verifyChecksum(carpeta + QStringLiteral("/Comun.bak")));
            QCOMPARE(LeerIni(QStringLiteral("Copias"), QStringLiteral("FechaNomina"), fechas),
                     hoy.toString(QStringLiteral("dd/MM/yyyy")));
        }
    }

    // Two installations of this user back up into one folder: the run cron starts (its bare
    // environment) beside a run started from the desktop (a temporary folder and a runtime
    // folder of its own), held as it is about to put its copy in its place: the copy closed and
    // still under its temporary name, kept from the scheduled run's sweep by nothing but its
    // entry among this user's living temporaries, which both runs must find. The scheduled run
    // leaves that temporary alone; both end well, every copy beside a record that matches it,
    // and nothing is left under a temporary name.
    void aScheduledRunBesideADesktopRun()
    {
        HerramientaTest t;
        bv::Clock::reset();  // the program runs on the real clock
        const QStringList bases = {QStringLiteral("Brivane"), QStringLiteral("Comun"), QStringLiteral("BvCon1")};
        for (const QString &b : bases)
            t.base(b, 20000);
        t.ajustes(QStringLiteral("S"), QStringLiteral("N"));
        bv::db::engine().closeAll();
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));
        QVERIFY(QFile::copy(bv::test::builtProgram("dazivoreza"), programa));
        QVERIFY(bv::copias::programarTarea(QStringLiteral("22:30:00")).ok);
        const QString orden = t.ordenDeLaTarea();
        const QString copias = t.copias.path();

        // the other installation: a fixed folder of its own, with the same databases and the
        // same backup folder
        QTemporaryDir suyos;
        const QString otraFija = suyos.filePath(QStringLiteral("dedazire"));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), bv::paths::fixedFolder(), otraFija}), 0);
        QProcessEnvironment escritorio = QProcessEnvironment::systemEnvironment();
        escritorio.insert(QStringLiteral("DEDAZIRE_DIR"), otraFija);
        for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            const QString propia = suyos.filePath(QString::fromLatin1(v));
            QVERIFY(QDir().mkpath(propia));
            QVERIFY(QFile::setPermissions(propia, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            escritorio.insert(QString::fromLatin1(v), propia);
        }

        QProcess desdeElEscritorio;
        HerramientaTest::RetenidaAlColocar retenida(desdeElEscritorio);
        desdeElEscritorio.setProcessEnvironment(escritorio);
        desdeElEscritorio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desdeElEscritorio.start(programa, {QStringLiteral("--programada")});
        QVERIFY(desdeElEscritorio.waitForStarted());
        if (!retenida.seguida())
            QSKIP("no se puede seguir el programa (ptrace) para pararlo al colocar su copia");
        const QString suya = retenida.retener(copias, QStringLiteral(".*.bak-*.parcial"));
        QVERIFY2(!suya.isEmpty(), "no se ha parado al colocar ninguna copia");
        const QString temporal = copias + QLatin1Char('/') + suya;
        QVERIFY2(QFileInfo(temporal).isFile(), qPrintable(suya));
        QVERIFY2(!HerramientaTest::abiertoPor(pid_t(desdeElEscritorio.processId()), temporal), qPrintable(suya));

        QString salida;
        QCOMPARE(ejecutar(orden, &salida), 0);
        QVERIFY2(QFileInfo::exists(temporal), qPrintable(suya + QStringLiteral(" se ha barrido")));

        retenida.soltar();
        QVERIFY(desdeElEscritorio.waitForFinished(180000));
        QCOMPARE(desdeElEscritorio.exitStatus(), QProcess::NormalExit);
        QCOMPARE(desdeElEscritorio.exitCode(), 0);
        for (const QString &b : bases) {
            const QString copia = copias + QLatin1Char('/') + b + QStringLiteral(".bak");
            QVERIFY2(bv::db::verifyChecksum(copia), qPrintable(copia));
        }
        const QStringList ocultos = QDir(copias).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                        .filter(QRegularExpression(QStringLiteral("^\\.")));
        QCOMPARE(ocultos.join(QStringLiteral(" | ")), QString());
    }
};

QTEST_MAIN(TstCopiaProgramada)
#include "tst_copiaprogramada.moc"
