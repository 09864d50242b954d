// The instance layer: one copy per fixed folder; a later start asks the first to show itself,
// also from another process; a lock that no living copy holds does not block the next start.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "cerrojodejado.h"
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
        QVERIFY(!second.tryStart());
        QVERIFY(!second.isFirst());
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
