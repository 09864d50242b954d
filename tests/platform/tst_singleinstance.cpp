// The instance layer: one copy per fixed folder; a later start asks the first to show itself,
// also from another process; a lock that no living copy holds does not block the next start; a
// lock that cannot be made is no copy running, and says why; a copy open on another computer
// is said, naming it and its lock.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "cerrojodejado.h"
#include "discolleno.h"
#include "ficheros.h"
#include "singleinstance.h"

// Run as a child: try to start; print "first" or "second" and whether the request was delivered.
static int runChild(const QString &folder)
{
    bv::SingleInstance si(QStringLiteral("prog"), folder);
    if (si.tryStart()) {
        fputs("first\n", stdout);
        return 0;
    }
    fputs(si.askToShow() ? "second delivered\n" : "second undelivered\n", stdout);
    return 3;
}

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondInSameProcessIsRefusedAndRaisesFirst()
    {
        QTemporaryDir dir;
        bv::SingleInstance first(QStringLiteral("prog"), dir.path());
        QVERIFY(first.tryStart());
        QSignalSpy shown(&first, &bv::SingleInstance::showRequested);

        bv::SingleInstance second(QStringLiteral("prog"), dir.path());
        QCOMPARE(second.start(), bv::SingleInstance::Start::Running);
        QVERIFY(!second.isFirst());
        QCOMPARE(second.failureText(), QString());
        QVERIFY(second.askToShow());
        QTRY_COMPARE(shown.count(), 1);
    }

    void otherProgramOrFolderIsIndependent()
    {
        QTemporaryDir a, b;
        bv::SingleInstance first(QStringLiteral("prog"), a.path());
        QVERIFY(first.tryStart());
        bv::SingleInstance otherKey(QStringLiteral("agenda"), a.path());
        QVERIFY(otherKey.tryStart());
        bv::SingleInstance otherFolder(QStringLiteral("prog"), b.path());
        QVERIFY(otherFolder.tryStart());
        QVERIFY(first.serverName() != otherFolder.serverName());
    }

    void freedOnDestruction()
    {
        QTemporaryDir dir;
        {
            bv::SingleInstance first(QStringLiteral("prog"), dir.path());
            QVERIFY(first.tryStart());
        }
        bv::SingleInstance again(QStringLiteral("prog"), dir.path());
        QVERIFY(again.tryStart());
    }

    void askWithoutRunningCopyFails()
    {
        QTemporaryDir dir;
        bv::SingleInstance lone(QStringLiteral("prog"), dir.path());
        QVERIFY(!lone.askToShow(300));
    }

    void secondProcessRaisesFirstAndEnds()
    {
        QTemporaryDir dir;
        bv::SingleInstance first(QStringLiteral("prog"), dir.path());
        QVERIFY(first.tryStart());
        QSignalSpy shown(&first, &bv::SingleInstance::showRequested);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BV_SI_CHILD"), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // The child blocks on its socket while this loop must serve it.
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 10000);
        QCOMPARE(child.exitCode(), 3);
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(),
                 QStringLiteral("second delivered"));
        QTRY_COMPARE(shown.count(), 1);
    }

    // A copy that crashed, or was killed at any instant, leaves its lock file behind with no
    // living copy holding it: the next start is the first.
    void lockNoLivingCopyHoldsIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("lines");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("naming a process that is gone") << "999999999\nprog\n" + host + "\n";
        QTest::newRow("empty, as a kill between making it and writing it leaves it") << QByteArray();
        // this very process: alive, of this program, and not holding it
        QTest::newRow("naming a living process of this program that does not hold it")
            << bv::test::lineasDeCerrojo(QCoreApplication::applicationPid());
    }
    void lockNoLivingCopyHoldsIsTakenOver()
    {
        QFETCH(QByteArray, lines);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("prog.lock")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines);
        f.close();
        bv::SingleInstance si(QStringLiteral("prog"), dir.path());
        QVERIFY(si.tryStart());
        bv::SingleInstance second(QStringLiteral("prog"), dir.path());
        QVERIFY(!second.tryStart());
    }

    // A lock a copy of another computer holds (a fixed folder on a share, or a home kept on a
    // server) names a copy this start cannot bring forward: it says where that copy is open and
    // which file says so; that file removed, the next start is the first. A computer reinstalled
    // with its home kept (its name, another machine id) is another computer to its old lock.
    void copyOpenOnAnotherComputerIsSaid_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("another computer, a moment ago") << "OTROPC";
        QTest::newRow("this computer's name, another machine id") << QSysInfo::machineHostName();
    }
    void copyOpenOnAnotherComputerIsSaid()
    {
        QFETCH(QString, host);
        if (host == QSysInfo::machineHostName() && QSysInfo::machineUniqueId().isEmpty())
            QSKIP("este equipo no tiene identificador de máquina");
        const QByteArray lines = bv::test::lineasDeOtroEquipo(host);
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("prog.lock"));
        QVERIFY(bv::test::dejarCerrojo(lock, lines));
        bv::SingleInstance si(QStringLiteral("prog"), dir.path());
        QCOMPARE(si.start(), bv::SingleInstance::Start::OpenElsewhere);
        QVERIFY(!si.isFirst());
        QCOMPARE(si.holderHost(), host);
        QCOMPARE(si.failureText(), QStringLiteral("El programa ya está abierto en el equipo %1 (lo indica el fichero "
                                                  "%2). Si no está abierto en ese equipo, borre ese fichero.")
                                       .arg(host, QDir::toNativeSeparators(lock)));
        QCOMPARE(bv::test::readFile(lock), lines);
        QVERIFY(QFile::remove(lock));
        QCOMPARE(si.start(), bv::SingleInstance::Start::First);
        QCOMPARE(si.failureText(), QString());
    }

    // What keeps the lock from being made is no running copy: the start says why, in the words
    // of a work folder's lock; once it is gone, the next start is the first.
    void lockThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");  // %1 the lock file, %2 its folder
        QTest::newRow("a folder at its name") << "carpeta" << "'%1' es una carpeta";
        QTest::newRow("a link at its name") << "enlace" << "'%1' es un enlace";
        QTest::newRow("a full disk") << "disco lleno" << "el disco de la carpeta %2 está lleno";
    }
    void lockThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("fija"));
        const QString lock = folder + QStringLiteral("/prog.lock");
        QVERIFY(QDir().mkpath(folder));
        // what stands in the way, and how it goes
        std::function<bool()> put, remove;
        if (what == QLatin1String("carpeta")) {
            put = [&] { return QDir().mkdir(lock); };
            remove = [&] { return QDir().rmdir(lock); };
        } else if (what == QLatin1String("enlace")) {
            put = [&] { return QFile::link(dir.filePath(QStringLiteral("nada")), lock); };
            remove = [&] { return QFile::remove(lock); };
        } else {
            const QString filler = folder + QStringLiteral("/relleno");
            put = [filler] {
                QFile f(filler);
                if (!f.open(QIODevice::WriteOnly))
                    return false;
                const QByteArray block(4096, 'x');
                while (f.write(block) == block.size() && f.flush()) {
                }
                return true;
            };
            remove = [filler] { return QFile::remove(filler); };
        }
        const auto run = [&]() -> QString {
            if (!put())
                return QStringLiteral("no se ha podido preparar el caso");
            bv::SingleInstance si(QStringLiteral("prog"), folder);
            const bv::SingleInstance::Start got = si.start();
            if (got != bv::SingleInstance::Start::CannotLock)
                return QStringLiteral("start() = %1").arg(int(got));
            if (si.isFirst() || si.askToShow(300))
                return QStringLiteral("se tiene por la primera, o hay otra que responde");
            const QString text = si.failureText();
            if (!remove())
                return QStringLiteral("no se ha podido quitar lo que estorba");
            if (!si.tryStart())
                return QStringLiteral("quitado lo que estorba, no es la primera: ") + si.failureText();
            return text;
        };
        const std::optional<QString> got = what == QLatin1String("disco lleno")
                                               ? bv::test::onSmallDisk(folder, 64 * 1024, run)
                                               : std::optional<QString>(run());
        if (!got)
            QSKIP(bv::test::sinDisco());
        QCOMPARE(*got, QStringLiteral("No se puede comprobar si el programa ya está abierto en este equipo: %1.")
                           .arg(reason.replace(QLatin1String("%1"), lock).replace(QLatin1String("%2"), folder)));
    }
};

int main(int argc, char **argv)
{
    const QString childFolder = qEnvironmentVariable("BV_SI_CHILD");
    if (!childFolder.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(childFolder);
    }
    QCoreApplication app(argc, argv);
    TstSingleInstance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_singleinstance.moc"
