// The work-folder lock: one holder at a time, across processes; a lock that no living run holds
// (left by a process that ended, or by one killed before it could write in it) is taken over; a
// lock that cannot be made says why and is never mistaken for one in use.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "cerrojodejado.h"
#include "compartido.h"
#include "ficheros.h"
#include "grupopropio.h"
#include "runlock.h"
#include "singleinstance.h"
#include "workfolderlock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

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

// Run as a child: a living process that holds no lock.
static int runIdle()
{
    fputs("idle\n", stdout);
    fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// A child process of this test (`mode`: "hold" a folder's lock, or stay "idle"), started and
// ready, in a process group of its own (a test may stop it); killed with the fixture.
struct Child
{
    QProcess process;
    Child(const QString &mode, const QString &folder = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(mode == QLatin1String("hold") ? QStringLiteral("BV_WFL_CHILD") : QStringLiteral("BV_WFL_IDLE"),
                   mode == QLatin1String("hold") ? folder : QStringLiteral("1"));
        process.setProcessEnvironment(env);
        bv::test::enGrupoPropio(process);
        process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(10000);
        }
    }
    QByteArray firstLine()
    {
        return process.waitForReadyRead(10000) ? process.readLine().trimmed() : QByteArray("(nada)");
    }
};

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

    // A living run stopped while it holds the lock (by a debugger, a suspended session, a
    // loaded machine) still holds it, however long it has stood.
    void aStoppedRunStillHoldsIt()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));
        Child run(QStringLiteral("hold"), folder);
        QCOMPARE(run.firstLine(), QByteArray("held"));
        QCOMPARE(::kill(pid_t(run.process.processId()), SIGSTOP), 0);
        for (int look = 0; look < 2; ++look) {
            WorkFolderLock second(folder);
            QCOMPARE(second.result(), WorkFolderLock::Result::InUse);
            QCOMPARE(second.holderPid(), run.process.processId());
            QVERIFY(second.failureText().contains(QStringLiteral("en uso")));
            if (look == 0)
                QThread::msleep(bv::RunLock::kWriting.count() + 500);
        }
    }

    // What a run killed at any instant, or a computer that lost power, can leave at the lock's
    // name, with no living run holding it: the next run takes the folder.
    void aLockNoLivingRunHoldsIsTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("empty, as a kill between making it and writing it leaves it") << "empty";
        QTest::newRow("empty, an hour old") << "empty old";
        QTest::newRow("written up to the middle of a line") << "cut";
        QTest::newRow("naming a boot that is over") << "other boot";
        QTest::newRow("naming a living process of this program that does not hold it") << "same program";
        QTest::newRow("naming a living process of another program") << "other program";
    }
    void aLockNoLivingRunHoldsIsTakenOver()
    {
        QFETCH(QString, left);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));
        const QString lockFile = folder + QStringLiteral(".lock");
        std::optional<Child> idle;
        QProcess sleeper;
        const auto endSleeper = qScopeGuard([&] {
            sleeper.kill();
            sleeper.waitForFinished(10000);
        });
        QByteArray lines;
        if (left == QLatin1String("cut")) {
            lines = QByteArray::number(qint64(::getpid())) + "\ntst_wor";
        } else if (left == QLatin1String("other boot")) {
            lines = bv::test::lineasDeCerrojo(::getpid(), bv::test::estePrograma(), "a1b2c3d4-0000-4000-8000-000000000000");
        } else if (left == QLatin1String("same program")) {
            idle.emplace(QStringLiteral("idle"));  // as a killed run's number given to another run
            QCOMPARE(idle->firstLine(), QByteArray("idle"));
            lines = bv::test::lineasDeCerrojo(idle->process.processId());
        } else if (left == QLatin1String("other program")) {
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(sleeper.waitForStarted());
            lines = bv::test::lineasDeCerrojo(sleeper.processId(), QStringLiteral("sleep"));
        }
        QVERIFY(bv::test::dejarCerrojo(lockFile, lines, left == QLatin1String("empty old") ? 3600 : 0));

        QElapsedTimer took;
        took.start();
        WorkFolderLock lock(folder);
        QVERIFY2(lock.taken(), qPrintable(lock.failureText()));
        QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
        QFile now(lockFile);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readLine().trimmed(), QByteArray::number(qint64(::getpid())));
        WorkFolderLock second(folder);
        QCOMPARE(second.result(), WorkFolderLock::Result::InUse);
    }

    // A lock file that no run holds is removed only while it is still the one judged: another
    // run that took the name meanwhile keeps its lock.
    void aLockTakenWhileJudgedIsLeftToItsRun()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));
        const QString lockFile = folder + QStringLiteral(".lock");
        QVERIFY(bv::test::dejarCerrojo(lockFile, {}));
        std::optional<WorkFolderLock> theirs;
        // once the empty file is opened to be judged, another run finds it and takes the name
        // (before this run, judging, can see it go)
        bv::RunLock::setJudgingHook([&](const QString &) {
            if (!theirs && QFile::remove(lockFile))
                theirs.emplace(folder);
        });
        std::optional<WorkFolderLock> mine;
        mine.emplace(folder);
        bv::RunLock::setJudgingHook({});
        QVERIFY(theirs && theirs->taken());
        QCOMPARE(mine->result(), WorkFolderLock::Result::InUse);
        QCOMPARE(mine->holderPid(), QCoreApplication::applicationPid());
        struct stat held {};
        QCOMPARE(::stat(QFile::encodeName(lockFile).constData(), &held), 0);
        mine.reset();  // (a lock not taken removes nothing)
        struct stat still {};
        QCOMPARE(::stat(QFile::encodeName(lockFile).constData(), &still), 0);
        QCOMPARE(still.st_ino, held.st_ino);
    }

    // What stands at the lock's name and is no lock of this user's is left as it is, and said.
    void whatIsNoLockOfOursStays_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");  // %1: the lock's name
        QTest::newRow("a link to an empty file") << "link" << QStringLiteral("'%1' es un enlace");
        QTest::newRow("a folder") << "folder" << QStringLiteral("'%1' es una carpeta");
        QTest::newRow("another user's empty file") << "foreign"
                                                   << QStringLiteral("'%1' es un archivo de otro usuario (nobody)");
    }
    void whatIsNoLockOfOursStays()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CopSQL"));
        const QString lockFile = folder + QStringLiteral(".lock");
        const QString target = dir.filePath(QStringLiteral("destino"));
        if (what == QLatin1String("link")) {
            QVERIFY(bv::test::dejarCerrojo(target, {}));
            QVERIFY(QFile::link(target, lockFile));
        } else if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockFile));
        } else {
            if (::geteuid() != 0)
                QSKIP("solo root puede dejar aquí un fichero de otro usuario");
            QVERIFY(bv::test::dejarCerrojo(lockFile, {}));
            QCOMPARE(::chown(QFile::encodeName(lockFile).constData(), 65534, 65534), 0);
        }
        WorkFolderLock lock(folder);
        QCOMPARE(lock.result(), WorkFolderLock::Result::CannotCreate);
        QCOMPARE(lock.reason(), reason.arg(QDir::toNativeSeparators(lockFile)));
        QVERIFY(!lock.failureText().contains(QStringLiteral("en uso")));
        const QFileInfo stays(lockFile);
        QCOMPARE(stays.isSymLink(), what == QLatin1String("link"));
        QVERIFY(what == QLatin1String("folder") ? stays.isDir() : QFileInfo::exists(lockFile));
        if (what == QLatin1String("link"))
            QVERIFY(QFileInfo::exists(target));
    }

    // On a network share (one that keeps an open file from being removed, one that shows every
    // file as another user's): a held lock refuses a second holder, is let go whole, and one that
    // no living run holds is taken over.
    void onAShare_data()
    {
        bv::test::Compartido::filas();
    }
    void onAShare()
    {
        QFETCH(int, compartido);
        bv::test::Compartido share{bv::test::Compartido::Tipo(compartido)};
        if (!share.listo())
            QSKIP(share.porQue().constData());
        const QString folder = share.ruta() + QStringLiteral("/CopSQL");
        const QString lockFile = folder + QStringLiteral(".lock");
        {
            WorkFolderLock first(folder);
            QVERIFY2(first.taken(), qPrintable(first.failureText()));
            WorkFolderLock second(folder);
            QCOMPARE(second.result(), WorkFolderLock::Result::InUse);
            QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
        }
        QVERIFY(!QFileInfo::exists(lockFile));
        for (const QByteArray &left : {QByteArray(), bv::test::lineasDeCerrojo(999999999, QStringLiteral("sh"))}) {
            QVERIFY(bv::test::dejarCerrojo(lockFile, left));
            {
                WorkFolderLock next(folder);
                QVERIFY2(next.taken(), qPrintable(next.failureText()));
            }
            QVERIFY(!QFileInfo::exists(lockFile));
        }
    }

    // Another computer's run cannot be seen from here, nor, on many shares, its native lock: its
    // lock holds for as long as a run can take, and only older is it a leftover of a computer
    // that stopped. Also on a share that carries no native lock between computers.
    void anotherComputersLock_data()
    {
        QTest::addColumn<int>("compartido");  // -1: a local folder
        QTest::addColumn<int>("age");          // seconds since it was written
        QTest::addColumn<bool>("held");
        QTest::newRow("written a moment ago") << -1 << 0 << true;
        QTest::newRow("written an hour ago") << -1 << 3600 << true;
        QTest::newRow("written two days ago") << -1 << 2 * 86400 << false;
        QTest::newRow("SMB share, written a moment ago") << int(bv::test::Compartido::Smb) << 0 << true;
        QTest::newRow("SMB share, written two days ago") << int(bv::test::Compartido::Smb) << 2 * 86400 << false;
    }
    void anotherComputersLock()
    {
        QFETCH(int, compartido);
        QFETCH(int, age);
        QFETCH(bool, held);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString base = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (base.isEmpty())
            QSKIP(share->porQue().constData());
        const QString folder = base + QStringLiteral("/CopSQL");
        const QString lockFile = folder + QStringLiteral(".lock");
        const QByteArray lines = bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"));
        QVERIFY(bv::test::dejarCerrojo(lockFile, lines, age));

        std::optional<WorkFolderLock> lock(std::in_place, folder);
        if (held) {
            QCOMPARE(lock->result(), WorkFolderLock::Result::InUse);
            QVERIFY(!lock->heldOnThisComputer());
            QCOMPARE(lock->holderHost(), QStringLiteral("OTROPC"));
            QCOMPARE(lock->failureText(),
                     QStringLiteral("La carpeta de trabajo %1 está en uso por otra copia o recuperación en curso "
                                    "en el equipo OTROPC.")
                         .arg(QDir::toNativeSeparators(folder)));
            lock.reset();
            QCOMPARE(bv::test::readFile(lockFile), lines);  // that computer's, as it was
        } else {
            QVERIFY2(lock->taken(), qPrintable(lock->failureText()));
            lock.reset();
            QVERIFY(!QFileInfo::exists(lockFile));
        }
    }

    // A lock that its run removes while another run judges it has gone, like any lock that went:
    // the judging run takes it. On a share that looks a file up by its name, one removed after it
    // was opened can no longer be looked at through that handle.
    void lockThatGoesWhileJudged_data()
    {
        bv::test::Compartido::filas();
    }
    void lockThatGoesWhileJudged()
    {
        QFETCH(int, compartido);
        bv::test::Compartido share{bv::test::Compartido::Tipo(compartido)};
        if (!share.listo())
            QSKIP(share.porQue().constData());
        const QString lockFile = share.ruta() + QStringLiteral("/CopSQL.lock");
        QVERIFY(bv::test::dejarCerrojo(lockFile, bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        // That computer ends its run as this one looks at its lock, and this computer sees it gone
        // (the lock's handle here no longer finds it) before it looks further.
        const QString behind = share.local() + QStringLiteral("/CopSQL.lock");
        QFile seen(lockFile);
        QVERIFY(seen.open(QIODevice::ReadOnly));
        int judged = 0;
        bool gone = false;
        bv::RunLock::setJudgingHook([&](const QString &) {
            if (judged++ > 0)
                return;
            QFile::remove(behind);
            QDeadlineTimer wait(30000);
            struct stat st {};
            while (!(gone = ::fstat(seen.handle(), &st) != 0) && !wait.hasExpired())
                QThread::msleep(20);
        });
        bv::RunLock lock(lockFile);
        const bv::RunLock::State state = lock.tryLock();
        bv::RunLock::setJudgingHook({});
        QCOMPARE(judged, 1);
        QVERIFY(gone);
        QVERIFY2(state == bv::RunLock::State::Taken, std::strerror(lock.error()));
        lock.unlock();
        QVERIFY(!QFileInfo::exists(lockFile));
    }

    // A lock left by a run that ended with the computer's last start, which another run takes
    // away (and lets go) while this one judges it: its name is free then, so this run takes it,
    // rather than taking the empty name for something else standing there.
    void aDeadRunsLockTakenAwayWhileJudgedIsTaken()
    {
        QTemporaryDir dir;
        const QString lockFile = dir.filePath(QStringLiteral("CopSQL.lock"));
        QVERIFY(bv::test::dejarCerrojo(
            lockFile, bv::test::lineasDeCerrojo(::getpid(), bv::test::estePrograma(), "a1b2c3d4-0000-4000-8000-000000000000")));
        int judged = 0;
        bool removed = false;
        bv::RunLock::setJudgingHook([&](const QString &) {
            if (judged++ == 0)
                removed = QFile::remove(lockFile);
        });
        bv::RunLock lock(lockFile);
        const bv::RunLock::State state = lock.tryLock();
        bv::RunLock::setJudgingHook({});
        QVERIFY(removed);
        QVERIFY2(state == bv::RunLock::State::Taken,
                 qPrintable(QStringLiteral("state %1: %2").arg(int(state)).arg(std::strerror(lock.error()))));
        lock.unlock();
        QVERIFY(!QFileInfo::exists(lockFile));
    }

    // A run lets its lock go on a share that will not remove a file someone has open, while
    // another run has it open to see who holds it, for longer than this computer keeps what it
    // knows of the file: the lock is gone once that run has let go of it, the work folder's and a
    // program's single copy's alike, so that no run after it judges a lock nobody holds.
    void aLockLetGoWhileAnotherLooksIsGone_data()
    {
        QTest::addColumn<bool>("singleInstance");
        QTest::newRow("work folder") << false;
        QTest::newRow("single instance") << true;
    }
    void aLockLetGoWhileAnotherLooksIsGone()
    {
        QFETCH(bool, singleInstance);
        bv::test::Compartido share(bv::test::Compartido::Smb);
        if (!share.listo())
            QSKIP(share.porQue().constData());
        std::optional<WorkFolderLock> folderLock;
        std::optional<bv::SingleInstance> instance;
        QString lockFile;
        if (singleInstance) {
            instance.emplace(QStringLiteral("prueba"), share.ruta());
            QCOMPARE(instance->start(), bv::SingleInstance::Start::First);
            lockFile = instance->lockFilePath();
        } else {
            folderLock.emplace(share.ruta() + QStringLiteral("/CopSQL"));
            QVERIFY2(folderLock->taken(), qPrintable(folderLock->failureText()));
            lockFile = folderLock->lockFilePath();
        }
        QThread::msleep(1200);
        QFile looking(lockFile);
        QVERIFY(looking.open(QIODevice::ReadOnly));
        std::thread letsGo([&] {
            QThread::msleep(1500);
            looking.close();
        });
        folderLock.reset();
        instance.reset();
        letsGo.join();
        QVERIFY(!QFileInfo::exists(lockFile));
    }

    // A share that refuses to make a lock's name for a moment (an EIO for seconds where another
    // computer has just let its lock go) stops neither a copy nor a program's start: the lock is
    // made once the refusal passes. One that never passes is said, with the system's reason,
    // once the lock has been tried for a while.
    void aNameRefusedForAMomentIsMadeOnceItPasses_data()
    {
        QTest::addColumn<bool>("singleInstance");
        QTest::addColumn<bool>("passes");  // after 3.5 s, or never
        QTest::newRow("work folder, EIO for 3.5 s") << false << true;
        QTest::newRow("single instance, EIO for 3.5 s") << true << true;
        QTest::newRow("work folder, EIO for good") << false << false;
        QTest::newRow("single instance, EIO for good") << true << false;
    }
    void aNameRefusedForAMomentIsMadeOnceItPasses()
    {
        QFETCH(bool, singleInstance);
        QFETCH(bool, passes);
        QTemporaryDir dir;
        QElapsedTimer since;
        since.start();
        bv::RunLock::setMakingHook([&](const QString &) { return !passes || since.elapsed() < 3500 ? EIO : 0; });
        std::optional<WorkFolderLock> folderLock;
        std::optional<bv::SingleInstance> instance;
        bool taken = false;
        QString said, lockFile;
        if (singleInstance) {
            instance.emplace(QStringLiteral("prueba"), dir.path());
            taken = instance->start() == bv::SingleInstance::Start::First;
            said = instance->failureText();
            lockFile = instance->lockFilePath();
        } else {
            folderLock.emplace(dir.filePath(QStringLiteral("CopSQL")));
            taken = folderLock->taken();
            said = folderLock->failureText();
            lockFile = folderLock->lockFilePath();
        }
        const qint64 took = since.elapsed();
        bv::RunLock::setMakingHook({});
        QCOMPARE(taken, passes);
        if (passes) {
            QVERIFY(QFileInfo::exists(lockFile));
            return;
        }
        QVERIFY2(said.contains(QString::fromLocal8Bit(std::strerror(EIO))) && !said.contains(QStringLiteral("en uso")),
                 qPrintable(said));
        QVERIFY2(took >= 5000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        QVERIFY(!QFileInfo::exists(lockFile));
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
    if (qEnvironmentVariableIsSet("BV_WFL_IDLE"))
        return runIdle();
    TstWorkFolderLock t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workfolderlock.moc"
