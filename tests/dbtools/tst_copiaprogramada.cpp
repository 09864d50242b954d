// The scheduled backup as the scheduler runs it: the task is saved into the crontab stand-in,
// and its line is run by the shell, with cron's bare environment, starting the real backup
// tool. Every night ends with a log of its own and an exit code that says how it went, also
// when the tool is already open on the computer.
#include <QtTest>

#include "herramientatest.h"

#include "cp1252.h"
#include "motorsqlite.h"
#include "nombres.h"
#include "resumencopias.h"
#include "singleinstance.h"
#include "workfolderlock.h"

#include <QProcess>
#include <optional>

using namespace bv::sqltools;

class TstCopiaProgramada : public QObject
{
    Q_OBJECT

    // The command of the task's crontab line (the five time fields left out).
    static QString ordenDeLaTarea(const HerramientaTest &t)
    {
        const QStringList lineas = t.cron.text().split(QLatin1Char('\n'));
        for (const QString &l : lineas) {
            if (!l.contains(QLatin1String("--programada")))
                continue;
            return l.section(QLatin1Char(' '), 5);
        }
        return {};
    }

    // Runs it as cron does; the exit code, and in `salida` what it printed.
    static int ejecutar(const QString &orden, QString *salida = nullptr)
    {
        QProcess sh;
        QProcessEnvironment cron;
        cron.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        cron.insert(QStringLiteral("HOME"), QDir::homePath());
        cron.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        sh.setProcessEnvironment(cron);
        sh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), orden});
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
        QTest::newRow("a damaged database")
            << "rota" << 1
            << QStringList{" + + + NO SE HA CREADO LA COPIA DEL FICHERO:  Roto            Motivo: ",
                           "         1 Ficheros creados correctamente.\r\n", "         1 Ficheros no copiados.\r\n"}
            << "";
        // The copy of the tool open on the computer waits for its user: the night's backup is made all the same.
        QTest::newRow("the tool is open")
            << "abierta" << 0 << QStringList{"         2 Ficheros creados correctamente.\r\n"} << "no copiados";
        QTest::newRow("the open tool is making its own run")
            << "ocupada" << 1
            << QStringList{"****** COPIA NO TERMINADA: La carpeta de trabajo ",
                           " en uso por otra copia o recuperación en curso en este equipo."}
            << "Ficheros creados";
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
        t.base(caso == QLatin1String("rota") ? QStringLiteral("Roto") : QStringLiteral("Comun"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("S"));
        bv::db::engine().closeAll();
        if (caso == QLatin1String("rota")) {
            QFile roto(bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("Roto")));
            QVERIFY(roto.open(QIODevice::WriteOnly | QIODevice::Truncate));
            roto.write(QByteArray(4096, 'x'));
        } else if (caso == QLatin1String("sin servidor")) {
            QVERIFY(GrabarIni("Confi", "NomServidor", "OTRA\\MAQUINA", QString::fromLatin1(bv::copias::kFicheroAjustes)));
        }
        // The installed tool, and its daily task saved as the settings form saves it.
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));
        QVERIFY(QFile::copy(QStringLiteral(BV_DAZIVOREZA), programa));
        QVERIFY(bv::copias::programarTarea(QStringLiteral("22:30:00")).ok);
        const QString orden = ordenDeLaTarea(t);
        QVERIFY2(orden.contains(programa), qPrintable(t.cron.text()));

        // What is running on the computer meanwhile.
        std::optional<bv::SingleInstance> abierta;
        std::optional<bv::WorkFolderLock> suCopia;
        if (caso == QLatin1String("abierta") || caso == QLatin1String("ocupada")) {
            abierta.emplace(QStringLiteral("dazivoreza"));
            QVERIFY(abierta->tryStart());
        }
        if (caso == QLatin1String("ocupada")) {
            const QString equipo = bv::paths::fixedFolder() + QLatin1Char('/') + NombreEquipoUsuario(false).toUpper();
            QVERIFY(QDir().mkpath(equipo));
            suCopia.emplace(equipo + QStringLiteral("/CopSQL"));
            QVERIFY(suCopia->taken());
        }

        QString salida;
        QCOMPARE(ejecutar(orden, &salida), codigo);

        const QDate hoy = QDate::currentDate();
        const QString carpeta = t.copias.filePath(NombreDiaSemana(hoy));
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
        const bool copiada = codigo == 0;
        QCOMPARE(QFileInfo(carpeta + QStringLiteral("/Brivane.bak")).isFile(), copiada || caso == QLatin1String("rota"));
    }
};

QTEST_MAIN(TstCopiaProgramada)
#include "tst_copiaprogramada.moc"
