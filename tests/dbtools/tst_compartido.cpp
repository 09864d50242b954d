// The backup tool with its backup folder on a network share (compartido.h): an SMB share that
// refuses to rename or remove an open file and says it has no free space, and a share on which
// every file shows one other owner. Night after night every database gets its copy with a
// record that matches it; a killed run's leftovers go with the next run; a failure that is no
// full disk is said with its own reason.
#include <QtTest>
#include "rutasprueba.h"

#include "casapropia.h"
#include "compartido.h"
#include "herramientatest.h"
#include "montajes.h"

#include "bverror.h"
#include "cp1252.h"
#include "frmcopiassql.h"
#include "marcoherramienta.h"
#include "nombres.h"
#include "process.h"
#include "resumencopias.h"
#include "sumacontrol.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace bv::sqltools;
using bv::test::Compartido;

// The real tool's runs have the home of the test's own.
static const bv::test::CasaPropia casa;

class TstCompartido : public QObject
{
    Q_OBJECT

    static QString fecha(const QString &clave)
    {
        return LeerIni(QStringLiteral("Copias"), clave, bv::paths::installFolder() + QStringLiteral("/datos/Copias.ini"));
    }

    // What stands in `carpeta` (its subfolders too) under a hidden name: the temporaries of a run,
    // or what a FUSE mount keeps of a file removed while open. Nothing a run places there is hidden.
    static QStringList ocultos(const QString &carpeta)
    {
        QStringList out;
        QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (it.fileName().startsWith(QLatin1Char('.')))
                out << QDir(carpeta).relativeFilePath(f);
        }
        out.sort();
        return out;
    }

    // Why the copy `copia` and its record do not make a pair; empty when they do.
    static QString sinPareja(const QString &copia)
    {
        if (!QFileInfo(copia).isFile())
            return copia + QStringLiteral(": no está");
        try {
            const std::optional<bv::db::Checksum> grabada = bv::db::readChecksum(copia);
            if (!grabada)
                return copia + QStringLiteral(": sin registro");
            if (!(*grabada == bv::db::fileChecksum(copia)))
                return copia + QStringLiteral(": el registro no es el de la copia");
        } catch (const BvError &e) {
            return copia + QStringLiteral(": ") + e.descripcion();
        }
        return {};
    }

    // Night `n` of the scheduled run, on `noche`: each database gets a row of tonight's first,
    // so that tonight's copies differ from last night's.
    static void unaNoche(HerramientaTest &t, const QStringList &bases, int n, const QDate &noche)
    {
        for (const QString &b : bases)
            EjecutarSql(QStringLiteral("INSERT INTO datos (id, texto) VALUES (%1, 'noche %1')").arg(100 + n),
                        DbFixture::db(b));
        bv::db::engine().closeAll();
        bv::Clock::setFixed(QDateTime(noche, QTime(22, 30)));
        t.dialogos.clear();
        CopiaProgramadaSinVentana();
    }

    // The day's summaries wherever the run wrote them: the backup folder, or the fixed folder.
    static QString resumenDe(const QStringList &carpetas, const QDate &dia)
    {
        QStringList unicas = carpetas;
        unicas.removeDuplicates();
        QString out;
        for (const QString &c : unicas) {
            const QString r = c + QLatin1Char('/') + NombreResumen(dia);
            if (QFileInfo(r).isFile())
                out += r + QStringLiteral(":\n") + bv::cp1252::decode(HerramientaTest::bytes(r)) + QLatin1Char('\n');
        }
        return out.isEmpty() ? QStringLiteral("(sin resumen)") : out;
    }

    // The process of `programa` that the shell `sh` runs: the shell itself once it has become
    // the program, else its child.
    static pid_t procesoDe(pid_t sh, const QString &programa)
    {
        const auto es = [&](pid_t p) {
            return QFileInfo(QStringLiteral("/proc/%1/exe").arg(p)).symLinkTarget() == QFileInfo(programa).canonicalFilePath();
        };
        if (es(sh))
            return sh;
        QFile hijos(QStringLiteral("/proc/%1/task/%1/children").arg(sh));
        if (hijos.open(QIODevice::ReadOnly)) {
            for (const QByteArray &h : hijos.readAll().split(' ')) {
                if (h.trimmed().toInt() > 0 && es(pid_t(h.trimmed().toInt())))
                    return pid_t(h.trimmed().toInt());
            }
        }
        return 0;
    }

    // The settings with the backup folder on the share, and the installed tool's daily task.
    static QString programarEn(HerramientaTest &t, const QString &carpeta, const QString &copDir)
    {
        t.ajustes(QStringLiteral("S"), copDir, carpeta);
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));
        if (!QFile::copy(bv::test::builtProgram("dazivoreza"), programa) || !bv::copias::programarTarea(QStringLiteral("22:30:00")).ok)
            return {};
        return t.ordenDeLaTarea();
    }

    // The processes that `raiz` and its descendants are now, with when each started (a number
    // taken again by another process is not theirs).
    static QList<QPair<pid_t, QByteArray>> arbolDe(pid_t raiz)
    {
        QList<QPair<pid_t, QByteArray>> out;
        QList<pid_t> pendientes{raiz};
        while (!pendientes.isEmpty()) {
            const pid_t p = pendientes.takeFirst();
            const QByteArray inicio = inicioDe(p);
            if (inicio.isEmpty())
                continue;
            out.append({p, inicio});
            for (const QString &hilo : QDir(QStringLiteral("/proc/%1/task").arg(p)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile hijos(QStringLiteral("/proc/%1/task/%2/children").arg(p).arg(hilo));
                if (hijos.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &h : hijos.readAll().simplified().split(' '))
                        if (h.toInt() > 0)
                            pendientes << pid_t(h.toInt());
                }
            }
        }
        return out;
    }
    // When `pid` started (field 22 of its stat), empty once it has gone (or is a zombie).
    static QByteArray inicioDe(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QByteArray linea = stat.readAll();
        const QList<QByteArray> campos = linea.mid(linea.lastIndexOf(')') + 2).split(' ');
        return campos.size() > 19 && campos.at(0) != "Z" ? campos.at(19) : QByteArray();
    }
    // The mount points in this process's view at or under `carpeta`.
    static QStringList montajesEn(const QString &carpeta)
    {
        QStringList out;
        QFile info(QStringLiteral("/proc/self/mountinfo"));
        if (!info.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no se puede leer /proc/self/mountinfo)")};
        const QByteArray dentro = QFile::encodeName(carpeta);
        for (const QByteArray &linea : info.readAll().split('\n')) {
            const QList<QByteArray> campos = linea.split(' ');
            if (campos.size() > 4 && (campos.at(4) == dentro || campos.at(4).startsWith(dentro + '/')))
                out << QFile::decodeName(QByteArray(campos.at(4)).replace("\\040", " "));
        }
        return out;
    }

private slots:
    void cleanup()
    {
        FrmCopiasSQL::setAntesDeReemplazar({});
        bv::Clock::reset();
    }

    // Five nights of the scheduled run, the fifth back in Monday's folder made a week before
    // (with weekday folders): each night every database is copied over the night before's, each
    // copy beside a record that matches it, the run ends well and its dates are stamped, and
    // nothing is left under a temporary name.
    void fiveNights_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<QString>("copDir");
        QTest::newRow("SMB share, one folder") << int(Compartido::Smb) << "N";
        QTest::newRow("SMB share, weekday folders") << int(Compartido::Smb) << "S";
        QTest::newRow("share showing nobody, one folder") << int(Compartido::Nobody) << "N";
        QTest::newRow("share showing nobody, weekday folders") << int(Compartido::Nobody) << "S";
    }
    void fiveNights()
    {
        QFETCH(int, compartido);
        QFETCH(QString, copDir);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        HerramientaTest t;
        const QStringList bases = {QStringLiteral("Brivane"), QStringLiteral("BvCon1"), QStringLiteral("Comun")};
        for (const QString &b : bases)
            t.base(b);
        const QString copias = c.ruta() + QStringLiteral("/CopiasSQL");
        QVERIFY(QDir().mkpath(copias));
        t.ajustes(QStringLiteral("S"), copDir, copias);
        bv::process::setOpener(QStringLiteral("/bin/true"));
        const auto abridor = qScopeGuard([] { bv::process::setOpener(QStringLiteral("xdg-open")); });

        QHash<QString, bv::db::Checksum> anoche;
        const QList<QDate> noches = {QDate(2011, 6, 20), QDate(2011, 6, 21), QDate(2011, 6, 22), QDate(2011, 6, 23),
                                     QDate(2011, 6, 27)};
        for (int n = 0; n < noches.size(); ++n) {
            const QDate noche = noches.at(n);
            unaNoche(t, bases, n, noche);

            const QString dia = copDir == QLatin1String("S") ? copias + QLatin1Char('/') + NombreDiaSemana(noche) : copias;
            const QString cuando = QStringLiteral("noche %1 (%2)\n").arg(n + 1).arg(noche.toString(Qt::ISODate))
                                   + resumenDe({dia, copias, bv::paths::fixedFolder()}, noche);
            QVERIFY2(codigoSalida() == SalidaCorrecta, qPrintable(cuando));
            for (const QString &b : bases) {
                const QString copia = dia + QLatin1Char('/') + b + QStringLiteral(".bak");
                QVERIFY2(sinPareja(copia).isEmpty(), qPrintable(sinPareja(copia) + QLatin1Char('\n') + cuando));
                const bv::db::Checksum suma = bv::db::fileChecksum(copia);
                QVERIFY2(!anoche.contains(copia) || !(anoche.value(copia) == suma), qPrintable(copia + QStringLiteral(": la de otra noche")));
                anoche.insert(copia, suma);
            }
            const QString resumen = bv::cp1252::decode(HerramientaTest::bytes(dia + QLatin1Char('/') + NombreResumen(noche)));
            QVERIFY2(resumen.contains(QLatin1String("         3 Ficheros creados correctamente.\r\n")), qPrintable(cuando));
            for (const char *k : {"FechaNomina", "FechaOsi", "FechaContabilidad", "FechaFactura", "FechaRenta"})
                QCOMPARE(fecha(QString::fromLatin1(k)), noche.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(ocultos(copias).join(QStringLiteral(" | ")), QString());
        }
    }

    // Three nights of the scheduled run with the workstation's fixed folder on the share, and so
    // the work folder <fixed folder>/PC1/CopSQL: each night the work folder is emptied of what
    // the night before left in it, and every database gets its copy.
    void threeNightsWithTheWorkFolderOnTheShare_data() { Compartido::filas(); }
    void threeNightsWithTheWorkFolderOnTheShare()
    {
        QFETCH(int, compartido);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        HerramientaTest t;
        const QString fija = c.ruta() + QStringLiteral("/dedazire");
        // the embedded instance's files stay on this computer's disk, as a server keeps its own
        bv::test::Montaje instancia;
        QVERIFY2(instancia.bind(t.db.dir.filePath(QStringLiteral("sql")), fija + QStringLiteral("/sql")),
                 instancia.reason().constData());
        // the installation's data folder, where each night notes its dates, on the share too
        const QString datos = bv::paths::installFolder() + QStringLiteral("/datos");
        QVERIFY(QDir().mkpath(c.ruta() + QStringLiteral("/datos")));
        bv::test::Montaje datosCompartidos;
        QVERIFY2(datosCompartidos.bind(c.ruta() + QStringLiteral("/datos"), datos), datosCompartidos.reason().constData());
        // the backup settings made here and put there as they stand
        t.ajustes(QStringLiteral("S"), QStringLiteral("N"));
        QVERIFY(QFile::copy(bv::paths::fixedFolder() + QStringLiteral("/Copias.ini"), fija + QStringLiteral("/Copias.ini")));
        const QByteArray fijaAntes = qgetenv("DEDAZIRE_DIR");
        qputenv("DEDAZIRE_DIR", QFile::encodeName(fija));
        // nothing left open on the share as it goes
        const auto vuelta = qScopeGuard([&] {
            bv::db::engine().closeAll();
            qputenv("DEDAZIRE_DIR", fijaAntes);
        });
        const QStringList bases = {QStringLiteral("Brivane"), QStringLiteral("Comun")};
        for (const QString &b : bases)
            t.base(b);
        bv::process::setOpener(QStringLiteral("/bin/true"));
        const auto abridor = qScopeGuard([] { bv::process::setOpener(QStringLiteral("xdg-open")); });

        QHash<QString, bv::db::Checksum> anoche;
        const QList<QDate> noches = {QDate(2011, 6, 20), QDate(2011, 6, 21), QDate(2011, 6, 22)};
        for (int n = 0; n < noches.size(); ++n) {
            const QDate noche = noches.at(n);
            unaNoche(t, bases, n, noche);

            const QString cuando = QStringLiteral("noche %1 (%2)\n").arg(n + 1).arg(noche.toString(Qt::ISODate))
                                   + resumenDe({t.copias.path(), fija}, noche);
            QVERIFY2(codigoSalida() == SalidaCorrecta, qPrintable(cuando));
            QVERIFY2(SqlToolState().CarpetaTrabajo.startsWith(fija + QLatin1Char('/')), qPrintable(SqlToolState().CarpetaTrabajo));
            // the night's dates noted in the installation's data folder, nothing left beside them
            for (const bv::MessageRequest &m : std::as_const(t.dialogos.messages))
                QVERIFY2(!m.prompt.contains(QStringLiteral("fechas")), qPrintable(m.prompt + QLatin1Char('\n') + cuando));
            QCOMPARE(QDir(datos).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Copias.ini")});
            for (const QString &b : bases) {
                const QString copia = t.copias.filePath(b + QStringLiteral(".bak"));
                QVERIFY2(sinPareja(copia).isEmpty(), qPrintable(sinPareja(copia) + QLatin1Char('\n') + cuando));
                const bv::db::Checksum suma = bv::db::fileChecksum(copia);
                QVERIFY2(!anoche.contains(copia) || !(anoche.value(copia) == suma), qPrintable(copia + QStringLiteral(": la de otra noche")));
                anoche.insert(copia, suma);
            }
        }
    }

    // The real tool, started as cron starts it, killed while it writes its first copy into the
    // share; the next night's run makes every copy and leaves nothing under a temporary name.
    void aKilledRunThenTheNext_data() { Compartido::filas(); }
    void aKilledRunThenTheNext()
    {
        QFETCH(int, compartido);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        HerramientaTest t;
        bv::Clock::reset();  // the program runs on the real clock
        const QStringList bases = {QStringLiteral("Brivane"), QStringLiteral("BvCon1"), QStringLiteral("BvCon2"),
                                   QStringLiteral("Comun")};
        for (const QString &b : bases)
            t.base(b, 4000);
        bv::db::engine().closeAll();
        const QString copias = c.ruta() + QStringLiteral("/CopiasSQL");
        QVERIFY(QDir().mkpath(copias));
        const QString orden = programarEn(t, copias, QStringLiteral("N"));
        QVERIFY2(!orden.isEmpty(), qPrintable(t.cron.text()));
        const QString programa = t.instalacion.filePath(QStringLiteral("dazivoreza"));

        QProcess sh;
        HerramientaTest::iniciarComoCron(sh, orden);
        QVERIFY(sh.waitForStarted());
        // Stopped while a temporary of the copies stands on the share (seen where the share keeps
        // its files, as they are made), and then killed.
        pid_t herramienta = 0;
        const QStringList dejados = HerramientaTest::pararConTemporal(
            copias, c.local() + QStringLiteral("/CopiasSQL"), QStringLiteral(".*.parcial"),
            [&] { return herramienta = procesoDe(pid_t(sh.processId()), programa); }, [&] { return sh.waitForFinished(0); });
        QVERIFY2(!dejados.isEmpty(), "no se ha visto ninguna copia a medias");
        QCOMPARE(::kill(herramienta, SIGKILL), 0);
        QVERIFY(sh.waitForFinished(60000));
        QVERIFY(!QFileInfo::exists(copias + QStringLiteral("/Comun.bak")));  // killed before its end
        // what the killed run was writing stands, on the share, until the next run
        const QStringList quedan = ocultos(copias);
        for (const QString &d : dejados)
            QVERIFY2(quedan.contains(d), qPrintable(d + QStringLiteral(" / ") + quedan.join(QStringLiteral(", "))));

        QProcess siguiente;
        HerramientaTest::iniciarComoCron(siguiente, orden);
        QVERIFY(siguiente.waitForFinished(180000));
        const QDate hoy = QDate::currentDate();
        const QString cuando = QString::fromLocal8Bit(siguiente.readAllStandardOutput())
                               + resumenDe({copias, bv::paths::fixedFolder()}, hoy);
        QVERIFY2(siguiente.exitStatus() == QProcess::NormalExit && siguiente.exitCode() == 0, qPrintable(cuando));
        for (const QString &b : bases) {
            const QString copia = copias + QLatin1Char('/') + b + QStringLiteral(".bak");
            QVERIFY2(sinPareja(copia).isEmpty(), qPrintable(sinPareja(copia) + QLatin1Char('\n') + cuando));
        }
        QCOMPARE(ocultos(copias).join(QStringLiteral(" | ")), QString());
        for (const char *k : {"FechaNomina", "FechaOsi", "FechaContabilidad", "FechaFactura", "FechaRenta"})
            QCOMPARE(fecha(QString::fromLatin1(k)), hoy.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // A copy that cannot be placed on the share for what stands at its name, or because the
    // server has gone: the run says the system's own reason or what is in the way, never a full
    // disk for a share that reports no free space, and leaves nothing under a temporary name.
    void aFailureThatIsNoFullDiskSaysItsReason_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<QString>("que");
        QTest::newRow("SMB share, a folder at the copy's name") << int(Compartido::Smb) << "carpeta";
        QTest::newRow("share showing nobody, a folder at the copy's name") << int(Compartido::Nobody) << "carpeta";
        QTest::newRow("SMB share, the server stopped before the copy is placed") << int(Compartido::Smb) << "servidor";
    }
    void aFailureThatIsNoFullDiskSaysItsReason()
    {
        QFETCH(int, compartido);
        QFETCH(QString, que);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo())
            QSKIP(c.porQue().constData());
        HerramientaTest t;
        t.base(QStringLiteral("Brivane"));
        t.base(QStringLiteral("Comun"));
        const QString copias = c.ruta() + QStringLiteral("/CopiasSQL");
        QVERIFY(QDir().mkpath(copias));
        t.ajustes(QStringLiteral("N"), QStringLiteral("N"), copias);
        QVERIFY(CargarConfiguracionCopias());
        const QString copia = copias + QStringLiteral("/Brivane.bak");
        if (que == QLatin1String("carpeta"))
            QVERIFY(bv::test::writeFile(copia + QStringLiteral("/suyo.txt"), "de otro"));
        else
            FrmCopiasSQL::setAntesDeReemplazar([&c](const QString &) {
                c.pararServidor();
                return true;
            });
        const QDate hoy = bv::Clock::today();
        t.dialogos.clear();
        FrmCopiasSQL f;
        f.RealizarCopias();
        const QString dicho = t.dialogos.texts().join(QLatin1Char('\n')) + QLatin1Char('\n')
                              // behind the share, should the server be gone
                              + resumenDe({copias, c.local() + QStringLiteral("/CopiasSQL"), bv::paths::fixedFolder()}, hoy);
        QVERIFY(!f.copiaCompleta());
        QVERIFY2(!dicho.contains(QLatin1String("lleno")) && !dicho.contains(QLatin1String("No hay espacio")),
                 qPrintable(dicho));
        if (que == QLatin1String("carpeta")) {
            QCOMPARE(f.creados(), 1);  // Comun, after Brivane
            QVERIFY2(dicho.contains(QStringLiteral("NO SE HA CREADO LA COPIA DEL FICHERO:  Brivane         Motivo: no se ha "
                                                   "podido copiar la base de datos Brivane [La copia '%1' no se ha "
                                                   "grabado: '%1' es una carpeta.]")
                                        .arg(copia)),
                     qPrintable(dicho));
            QCOMPARE(bv::test::readFile(copia + QStringLiteral("/suyo.txt")), QByteArray("de otro"));
            QCOMPARE(ocultos(copias).join(QStringLiteral(" | ")), QString());
        } else {
            // the system's own words, in brackets, for the copy that could not be placed
            static const QRegularExpression motivo(QStringLiteral("Brivane\\.bak[^\\n]*\\[[^\\]\\n]+\\]"));
            QVERIFY2(motivo.match(dicho).hasMatch(), qPrintable(dicho));
        }
    }

    // A test killed in the middle, as a time limit kills it (it alone, or with all it started,
    // as ctest does): nothing it mounted stays (dead, on a folder no one could then remove), and
    // the server and the FUSE daemons it started go with it. The test runs this same program
    // again, in the role of the test killed, told so by its environment.
    void aKilledTestLeavesNoMount_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<bool>("conLoQueInicio");
        QTest::newRow("SMB share, the test alone killed") << int(Compartido::Smb) << false;
        QTest::newRow("SMB share, killed with what it started") << int(Compartido::Smb) << true;
        QTest::newRow("share showing nobody, the test alone killed") << int(Compartido::Nobody) << false;
        QTest::newRow("share showing nobody, killed with what it started") << int(Compartido::Nobody) << true;
    }
    void aKilledTestLeavesNoMount()
    {
        QFETCH(int, compartido);
        QFETCH(bool, conLoQueInicio);
        if (qEnvironmentVariableIsSet("BV_PRUEBA_MATADA")) {
            // the test to be killed: its share up, it waits (a while at most)
            Compartido c{Compartido::Tipo(compartido)};
            if (!c.listo())
                QSKIP(c.porQue().constData());
            std::fputs("LISTO\n", stdout);
            std::fflush(stdout);
            QThread::sleep(120);
            QFAIL("nadie ha matado la prueba");
        }
        if (::geteuid() != 0)
            QSKIP("hace falta ser root para servir y montar una carpeta compartida");
        QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/bv-matada-XXXXXX"));
        QVERIFY(raiz.isValid());
        const QString carpeta = QFileInfo(raiz.path()).canonicalFilePath();
        QProcess prueba;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("TMPDIR"), carpeta);
        entorno.insert(QStringLiteral("BV_PRUEBA_MATADA"), QStringLiteral("1"));
        prueba.setProcessEnvironment(entorno);
        prueba.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        prueba.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("aKilledTestLeavesNoMount:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(prueba.waitForStarted(30000));
        QByteArray dicho;
        QDeadlineTimer plazo(90000);
        while (!dicho.contains("LISTO\n") && prueba.state() == QProcess::Running && !plazo.hasExpired()) {
            prueba.waitForReadyRead(200);
            dicho += prueba.readAllStandardOutput();
        }
        if (!dicho.contains("LISTO\n")) {
            prueba.kill();
            prueba.waitForFinished(30000);
            dicho += prueba.readAllStandardOutput();
            if (dicho.contains("SKIP"))
                QSKIP(qPrintable(QString::fromUtf8(dicho.mid(dicho.indexOf("SKIP")).split('\n').value(0))));
            QFAIL(dicho.constData());
        }
        const QList<QPair<pid_t, QByteArray>> suyos = arbolDe(pid_t(prueba.processId()));
        QVERIFY2(suyos.size() > 1, "la prueba no ha iniciado nada");
        if (conLoQueInicio) {
            for (const auto &p : suyos)
                ::kill(p.first, SIGKILL);
        } else {
            ::kill(suyos.first().first, SIGKILL);
        }
        QVERIFY(prueba.waitForFinished(30000));
        // what it started ends within a while
        QStringList quedan;
        for (QDeadlineTimer fin(30000);; QThread::msleep(50)) {
            quedan.clear();
            for (const auto &p : suyos)
                if (inicioDe(p.first) == p.second)
                    quedan << QFileInfo(QStringLiteral("/proc/%1/exe").arg(p.first)).symLinkTarget();
            if (quedan.isEmpty() || fin.hasExpired())
                break;
        }
        for (const auto &p : suyos)  // (not left running should the test fail)
            if (inicioDe(p.first) == p.second)
                ::kill(p.first, SIGKILL);
        const QStringList montados = montajesEn(carpeta);
        for (const QString &m : montados)  // (nor left mounted)
            ::umount2(QFile::encodeName(m).constData(), MNT_DETACH);
        QVERIFY2(quedan.isEmpty(), qPrintable(QStringLiteral("siguen vivos: ") + quedan.join(QStringLiteral(", "))));
        QVERIFY2(montados.isEmpty(), qPrintable(QStringLiteral("siguen montados: ") + montados.join(QStringLiteral(", "))));
        QVERIFY2(QDir(carpeta).removeRecursively(), qPrintable(carpeta));
    }
};

QTEST_MAIN(TstCompartido)
#include "tst_compartido.moc"
