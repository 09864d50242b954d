// The work-folder lock: one holder at a time, across processes; a lock left by a process that
// ended is taken over; a lock that cannot be made says why and is never mistaken for one in use.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "workfolderlock.h"

using bv::WorkFolderLock;

// Run as a child: hold the lock on the folder, say so, and wait to be ended.
static int runChild(const QString &folder)
{
    WorkFolderLock lock(folder);
    fputs(lock.taken() ? "held\n" : "refused\n", stdout);
    fflush(stdout);
    QThread::sleep(60);
    return 0;
}

class TstWorkFolderLock : public QObject
{
    Q_OBJECT

private slots:
    void heldFolderIsRefusedUntilFreed()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));  // need not exist
        {
            WorkFolderLock first(folder);
            QVERIFY(first.taken());
            QCOMPARE(first.failureText(), QString());
            QVERIFY(QFileInfo::exists(folder + QStringLiteral(".lock")));

            WorkFolderLock second(folder);
            QCOMPARE(second.result(), WorkFolderLock::Result::InUse);
            QVERIFY(second.heldOnThisComputer());
            QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
            QCOMPARE(second.failure(), WorkFolderLock::Failure::None);
            QCOMPARE(second.failureText(),
                     QStringLiteral("La carpeta de trabajo %1 está en uso por otra copia o recuperación "
                                    "en curso en este equipo.")
                         .arg(QDir::toNativeSeparators(folder)));
        }
        WorkFolderLock again(folder);
        QVERIFY(again.taken());
    }

    void otherProcessHoldsIt()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BV_WFL_CHILD"), folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("held"));

        {
            WorkFolderLock mine(folder);
            QCOMPARE(mine.result(), WorkFolderLock::Result::InUse);
            QCOMPARE(mine.holderPid(), child.processId());
        }
        child.kill();  // a run killed mid-way: its lock is left behind
        QVERIFY(child.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral(".lock")));
        WorkFolderLock after(folder);
        QVERIFY(after.taken());
    }

    void lockThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("folder");  // relative to a temporary folder unless absolute
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("reason");   // %1: the folder that should hold the lock

        QTest::newRow("missing folder") << QStringLiteral("nada/CopSQL")
                                        << int(WorkFolderLock::Failure::MissingFolder)
                                        << QStringLiteral("la carpeta %1 no existe");
        QTest::newRow("a file, not a folder") << QStringLiteral("fichero/CopSQL")
                                              << int(WorkFolderLock::Failure::MissingFolder)
                                              << QStringLiteral("la carpeta %1 no existe");
        // Refused even to the superuser.
        QTest::newRow("no permission") << QStringLiteral("/sys/CopSQL")
                                       << int(WorkFolderLock::Failure::NoPermission)
                                       << QStringLiteral("no hay permiso para escribir en la carpeta %1");
    }

    void lockThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, folder);
        QFETCH(int, failure);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("fichero")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (QDir::isRelativePath(folder))
            folder = dir.filePath(folder);
        const QString parent = QDir::toNativeSeparators(QFileInfo(folder).absolutePath());

        WorkFolderLock lock(folder);
        QCOMPARE(lock.result(), WorkFolderLock::Result::CannotCreate);
        QVERIFY(!lock.taken());
        QVERIFY(!lock.heldOnThisComputer());
        QCOMPARE(int(lock.failure()), failure);
        QCOMPARE(lock.reason(), reason.arg(parent));
        QCOMPARE(lock.failureText(), QStringLiteral("No se puede reservar la carpeta de trabajo %1: %2.")
                                         .arg(QDir::toNativeSeparators(folder), reason.arg(parent)));
        QVERIFY(!lock.failureText().contains(QStringLiteral("en uso")));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString childFolder = qEnvironmentVariable("BV_WFL_CHILD");
    if (!childFolder.isEmpty())
        return runChild(childFolder);
    TstWorkFolderLock t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workfolderlock.moc"
