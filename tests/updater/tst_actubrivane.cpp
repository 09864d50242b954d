// The self-updater's sequence on a real installation folder, with the manager's lock held by
// a real second process.
#include "dialogs.h"
#include "rutasprueba.h"
#include "enuso.h"
#include "form1.h"
#include "singleinstance.h"
#include "cerrojodejado.h"
#include "ficheros.h"
#include "montajes.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>

using bv::test::readFile;
using bv::test::writeFile;

namespace {

// Holds the manager's lock in a child process until its standard input closes.
class LockHolder
{
public:
    // With `installFolder`, the holder also takes the installation's lock as a running
    // manager does.
    explicit LockHolder(const QString &fixedFolder, const QString &installFolder = {})
    {
        // The child is this same test binary: BV_HOLD_MANAGER_LOCK makes main take the manager's
        // lock instead of running tests, and DEDAZIRE_DIR points it at the fixed folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEDAZIRE_DIR"), fixedFolder);
        env.insert(QStringLiteral("BV_HOLD_MANAGER_LOCK"), QStringLiteral("1"));
        // Only when an installation folder is given does the child also take that installation's
        // lock.
        if (!installFolder.isEmpty())
            env.insert(QStringLiteral("BV_HOLD_INSTALL_LOCK"), installFolder);
        m_proc.setProcessEnvironment(env);
        m_proc.start(QCoreApplication::applicationFilePath(), {});
        // ok only when the child started and wrote within 10 s, and its first line begins with
        // held. main prints that after taking every lock, so a child that exits with 1 or 2 never
        // prints it.
        m_ok = m_proc.waitForStarted() && m_proc.waitForReadyRead(10000) &&
               m_proc.readLine().startsWith("held");
    }
    // Ending the child on destruction frees its locks even when a QVERIFY returns early.
    ~LockHolder() { release(); }
    bool ok() const { return m_ok; }
    // Closing standard input ends the child's read loop, so it returns 0 and its locks go with the
    // process. A second call, or a call on a child that is not running, does nothing.
    void release()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.closeWriteChannel();
        m_proc.waitForFinished(10000);
    }

private:
    QProcess m_proc;
    bool m_ok = false;
};

} // namespace

class TstActuBrivane : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and points this process at the shared fixed folder, the one also
    // passed to the LockHolder children, so FicheroEnUso and Form1 see the lock those children
    // hold.
    void init()
    {
        QVERIFY(m_fixed.isValid());
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    }

    void ficheroEnUso()
    {
        QTemporaryDir inst;
        const QString exe = inst.filePath(QStringLiteral("rovevuzu.exe"));
        // A missing file, and a present file with no holder, are both reported as not in use.
        QVERIFY(!FicheroEnUso(exe));  // missing
        QVERIFY(writeFile(exe, "old"));
        QVERIFY(!FicheroEnUso(exe));  // present, manager not running
        {
            LockHolder holder(m_fixed.path());
            QVERIFY(holder.ok());
            QVERIFY(FicheroEnUso(exe));
            // This name without .exe does not exist, so the result is false even while the lock is
            // held.
            QVERIFY(FicheroEnUso(inst.filePath(QStringLiteral("rovevuzu"))) == false);  // no such file
            holder.release();
            QVERIFY(!FicheroEnUso(exe));
        }
        // A lock left by a process that is gone counts as free and the test leaves the file
        // unchanged.
        QVERIFY(!FicheroEnUso(exe));
        QCOMPARE(readFile(exe), QByteArray("old"));
    }

    // A manager killed at any instant leaves no lock that the self-updater takes for a running
    // one: neither an empty one (killed as it made it) nor one naming a living process that
    // does not hold it.
    void aLockNoLivingManagerHoldsIsFree_data()
    {
        // Rows write the lock file directly: once empty, and once with lines naming this test's
        // own pid, a living process that does not hold the lock.
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("naming a living process of this program")
            << bv::test::lineasDeCerrojo(QCoreApplication::applicationPid());
    }
    void aLockNoLivingManagerHoldsIsFree()
    {
        QFETCH(QByteArray, lines);
        QTemporaryDir inst;
        const QString exe = inst.filePath(QStringLiteral("rovevuzu.exe"));
        QVERIFY(writeFile(exe, "old"));
        // The lock file goes in the fixed folder under the name rovevuzu.lock.
        QVERIFY(bv::test::dejarCerrojo(m_fixed.filePath(QStringLiteral("rovevuzu.lock")), lines));
        QVERIFY(!FicheroEnUso(exe));
        QCOMPARE(readFile(exe), QByteArray("old"));
    }

    // The updater tests the installed file after a 100 ms wait and, if it is in use, once more
    // after 1000 ms; waits lists the waits asked for. With lock 1, the lock is freed inside the
    // 1000 ms wait, so the second test finds it free and the file is replaced. If the lock is held
    // throughout, or the installed file is read-only, the old file and the staged copy both stay
    // and one message is shown.
    void sequence_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("lock");  // 0 free, 1 released at the second wait, 2 held
        QTest::addColumn<bool>("readOnlyInstalled");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QByteArray>("installedAfter");
        QTest::addColumn<bool>("stagedAfter");
        QTest::addColumn<bool>("message");

        QTest::newRow("free at first test") << true << true << 0 << false << QList<int>{100}
                                            << QByteArray("new") << false << false;
        QTest::newRow("ended by the second test") << true << true << 1 << false
                                                  << QList<int>{100, 1000} << QByteArray("new")
                                                  << false << false;
        QTest::newRow("in use throughout") << true << true << 2 << false << QList<int>{100, 1000}
                                           << QByteArray("old") << true << true;
        QTest::newRow("no staged copy") << false << true << 0 << false << QList<int>{100}
                                        << QByteArray("old") << false << false;
        QTest::newRow("installed missing") << true << false << 0 << false << QList<int>{100}
                                           << QByteArray("new") << false << false;
        // The staged copy is kept when it could not be put in place, and that is said.
        QTest::newRow("installed read-only") << true << true << 0 << true << QList<int>{100}
                                             << QByteArray("old") << true << true;
    }

    void sequence()
    {
        QFETCH(bool, staged);
        QFETCH(bool, installed);
        QFETCH(int, lock);
        QFETCH(bool, readOnlyInstalled);
        QFETCH(QList<int>, waits);
        QFETCH(QByteArray, installedAfter);
        QFETCH(bool, stagedAfter);
        QFETCH(bool, message);

        QTemporaryDir inst;
        const QString exe = inst.filePath(QStringLiteral("rovevuzu.exe"));
        const QString stagedExe = inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"));
        if (installed)
            QVERIFY(writeFile(exe, "old"));
        if (staged)
            QVERIFY(writeFile(stagedExe, "new"));
        else
            QDir().mkpath(inst.filePath(QStringLiteral("dovirizovir")));
        if (readOnlyInstalled)
            QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        std::unique_ptr<LockHolder> holder;
        if (lock > 0) {
            holder = std::make_unique<LockHolder>(m_fixed.path());
            QVERIFY(holder->ok());
        }

        bv::ScriptedDialogs dialogs;
        actubrivane::Form1 form(inst.path());
        QList<int> seen;
        QStringList started;
        // esperar replaces the real wait. It records the milliseconds and, for lock 1, frees the
        // lock during the 1000 ms wait.
        form.esperar = [&](int ms) {
            seen << ms;
            if (ms == 1000 && lock == 1)
                holder->release();
        };
        // arrancar records the path it would start and reports success, so no process is launched.
        form.arrancar = [&](const QString &p) {
            started << p;
            return true;
        };
        // Form_Load runs the whole sequence before returning, so the checks below read its final
        // results.
        form.Form_Load();

        QCOMPARE(seen, waits);
        // A missing installed file reads as <missing>. That is expected only when none existed and
        // nothing was moved in; in "installed missing" the staged copy is moved in, so new is
        // read.
        QCOMPARE(readFile(exe, "<missing>"), installed || installedAfter == "new" ? installedAfter
                                                                     : QByteArray("<missing>"));
        QCOMPARE(QFile::exists(stagedExe), stagedAfter);
        QVERIFY(QFileInfo(inst.filePath(QStringLiteral("dovirizovir"))).isDir());
        QCOMPARE(started, QStringList{exe});  // the manager starts in every case
        if (message && readOnlyInstalled) {
            QCOMPARE(dialogs.standards.size(), 1);
            QVERIFY(dialogs.standards[0].text.startsWith(
                QStringLiteral("No se ha podido instalar la actualización del gestor de aplicaciones: el fichero ")));
            QVERIFY(dialogs.standards[0].text.contains(QStringLiteral("es de solo lectura")));
            QCOMPARE(dialogs.standards[0].title, QStringLiteral("Actualizador"));
        } else if (message) {
            QCOMPARE(dialogs.standards.size(), 1);
            QCOMPARE(dialogs.standards[0].text,
                     QStringLiteral("La aplicación está en uso, compruebe que no está abierto en "
                                    "ningún equipo e inténtelo de nuevo."));
            QCOMPARE(dialogs.standards[0].title, QStringLiteral("Actualizador"));
            QCOMPARE(dialogs.standards[0].flags, 0);
        } else {
            QVERIFY(dialogs.texts().isEmpty());
        }
        // In no row may a file named with .actualizando be left beside the installed one.
        QVERIFY(!QFile::exists(exe + QStringLiteral(".actualizando")));
    }

    void twoManagersOnTwoFixedFolders()
    {
        // Two managers of one installation, each with its own fixed folder (two workstations):
        // the self-updater sees the installation in use until both have ended.
        QTemporaryDir inst, fijaA, fijaB;
        const QString exe = inst.filePath(QStringLiteral("rovevuzu.exe"));
        const QString stagedExe = inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"));
        QVERIFY(writeFile(exe, "old"));
        QVERIFY(writeFile(stagedExe, "new"));
        // Each holder uses its own fixed folder, not the one init set, so the updater can see them
        // only through the installation's lock they share.
        LockHolder a(fijaA.path(), inst.path());
        LockHolder b(fijaB.path(), inst.path());
        QVERIFY(a.ok());
        QVERIFY(b.ok());
        // One full run with no waits and no real start, returning the texts of the dialogs it
        // showed.
        auto ejecutar = [&] {
            bv::ScriptedDialogs dialogs;
            actubrivane::Form1 form(inst.path());
            form.esperar = [](int) {};
            form.arrancar = [](const QString &) { return true; };
            form.Form_Load();
            return dialogs.texts();
        };
        const QString enUso = QStringLiteral("La aplicación está en uso, compruebe que no está abierto en "
                                             "ningún equipo e inténtelo de nuevo.");
        QCOMPARE(ejecutar(), QStringList{enUso});
        QCOMPARE(readFile(exe), QByteArray("old"));
        // With one holder left the installation still counts as in use; only after both have
        // released does the staged copy replace the old file.
        a.release();
        QCOMPARE(ejecutar(), QStringList{enUso});
        QCOMPARE(readFile(exe), QByteArray("old"));
        b.release();
        QCOMPARE(ejecutar(), QStringList());
        QCOMPARE(readFile(exe), QByteArray("new"));
        QVERIFY(!QFile::exists(stagedExe));
    }

    // An installation folder the self-updater cannot write: said so, naming the folder, never
    // as "in use" (also where running managers left their lock file on a read-only disk); the
    // manager is started, and the same staged file is not offered again, a new one is.
    void readOnlyInstallationIsSaidAndNotOfferedAgain_data()
    {
        QTest::addColumn<bool>("disco");  // a read-only disk (also for root), else permission bits
        QTest::newRow("no write permission") << false;
        QTest::newRow("read-only disk, with the managers' lock file") << true;
    }
    void readOnlyInstallationIsSaidAndNotOfferedAgain()
    {
        QFETCH(bool, disco);
        QTemporaryDir inst;
        const QString exe = inst.filePath(QStringLiteral("rovevuzu.exe"));
        const QString stagedExe = inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"));
        QVERIFY(writeFile(exe, "old"));
        QVERIFY(writeFile(stagedExe, "new"));
        // Montaje keeps a read-only mount of the folder, when the system allows one, until
        // release.
        bv::test::Montaje readOnly;
        if (disco) {
            // The installation's lock file is written before the mount, so the updater finds it
            // there but cannot write to the disk.
            QVERIFY(writeFile(inst.filePath(QString::fromLatin1(bv::kInstallationLockName)), {}));
            if (!readOnly.readOnly(inst.path()))
                QSKIP(readOnly.reason().constData());
        } else {
            // Clearing the folder's write bit while keeping read and execute lets files be read
            // but not replaced.
            QFile::setPermissions(inst.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        bv::ScriptedDialogs dialogs;
        actubrivane::Form1 form(inst.path());
        form.esperar = [](int) {};
        QStringList started;
        form.arrancar = [&](const QString &p) { started << p; return true; };
        form.Form_Load();
        // Write access is restored before any check can return early, so QTemporaryDir can remove
        // the folder at the end.
        readOnly.release();
        QFile::setPermissions(inst.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(dialogs.standards.size(), 1);
        const QString texto = dialogs.standards[0].text;
        QVERIFY2(texto.contains(QStringLiteral("la carpeta de instalación ")
                                + QDir::toNativeSeparators(inst.path())),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("solo lectura")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("en uso")), qPrintable(texto));
        QCOMPARE(readFile(exe), QByteArray("old"));
        QCOMPARE(readFile(stagedExe), QByteArray("new"));
        QCOMPARE(started, QStringList{exe});
        // The manager does not offer this file again; a new download is offered.
        QVERIFY(bv::isFailedUpdate(stagedExe));
        {
            QFile f(stagedExe);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Moving the staged file's modification time 60 s ahead is enough for it to count as a
            // new download, so the failed mark follows that time.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        QVERIFY(!bv::isFailedUpdate(stagedExe));
    }

    // Without the installation's lock nothing is changed: here the manager's file is gone
    // (so no file is in use) while a manager of this installation still runs.
    void withoutTheLockNothingChanges()
    {
        QTemporaryDir inst, otherFixed;
        const QString stagedExe = inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"));
        QVERIFY(writeFile(stagedExe, "new"));
        // The manager holds this installation's lock from another fixed folder, and no
        // rovevuzu.exe exists, so FicheroEnUso alone would find nothing in use.
        LockHolder manager(otherFixed.path(), inst.path());
        QVERIFY(manager.ok());
        bv::ScriptedDialogs dialogs;
        actubrivane::Form1 form(inst.path());
        form.esperar = [](int) {};
        form.arrancar = [](const QString &) { return true; };
        form.Form_Load();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("La aplicación está en uso, compruebe que no está "
                                                             "abierto en ningún equipo e inténtelo de nuevo.")});
        // Nothing was created in place of the missing file, and the staged copy is kept.
        QVERIFY(!QFile::exists(inst.filePath(QStringLiteral("rovevuzu.exe"))));
        QCOMPARE(readFile(stagedExe), QByteArray("new"));
    }

    // The replaced manager keeps the staged file's date: a later download is offered by
    // comparing dates with it, so a manager built before this replacement ran must not look
    // older than the one it replaces.
    void replacedKeepsItExecutableAndDatedAndFindsNamesWithoutCase()
    {
        QTemporaryDir inst;
        // These names differ in case from the ones used elsewhere, so finding them must ignore
        // case.
        QVERIFY(writeFile(inst.filePath(QStringLiteral("RovevuZu.EXE")), "old"));
        QVERIFY(writeFile(inst.filePath(QStringLiteral("Dovirizovir/ROVEVUZU.exe")), "new"));
        const QDateTime built(QDate(2026, 11, 2), QTime(9, 30));
        {
            QFile staged(inst.filePath(QStringLiteral("Dovirizovir/ROVEVUZU.exe")));
            QVERIFY(staged.open(QIODevice::ReadWrite));
            // The staged copy gets a fixed modification time and owner execute permission before
            // the replacement.
            QVERIFY(staged.setFileTime(built, QFileDevice::FileModificationTime));
        }
        QFile::setPermissions(inst.filePath(QStringLiteral("Dovirizovir/ROVEVUZU.exe")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(ReemplazarGestor(inst.path()));
        QCOMPARE(readFile(inst.filePath(QStringLiteral("RovevuZu.EXE"))), QByteArray("new"));
        QVERIFY(QFileInfo(inst.filePath(QStringLiteral("RovevuZu.EXE"))).isExecutable());
        // The replaced file keeps its existing name, takes the staged content and execute
        // permission, and its modification time equals the staged copy's.
        QCOMPARE(QFileInfo(inst.filePath(QStringLiteral("RovevuZu.EXE"))).lastModified(), built);
        QVERIFY(!QFile::exists(inst.filePath(QStringLiteral("Dovirizovir/ROVEVUZU.exe"))));
        // gestorArranque returns the path with the case found on disk.
        QCOMPARE(actubrivane::gestorArranque(inst.path()), inst.filePath(QStringLiteral("RovevuZu.EXE")));
    }

    void realManagerStarted()
    {
        // The manager is started for real (a stand-in script that records its start).
        QTemporaryDir inst;
        // Here the installed manager is named without .exe and is a shell script that writes the
        // mark file when run.
        const QString exe = inst.filePath(QStringLiteral("rovevuzu"));
        const QString mark = inst.filePath(QStringLiteral("started.txt"));
        QVERIFY(writeFile(exe, QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(mark).toUtf8()));
        QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        bv::ScriptedDialogs dialogs;
        actubrivane::Form1 form(inst.path());
        form.esperar = [](int) {};
        // arrancar is left as built, so Form_Load starts the script for real; the mark may appear
        // only after Form_Load returns, hence the 10 s wait.
        form.Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
    }

    void realProgram()
    {
        // The program itself, copied into an installation folder: it replaces the manager
        // and starts it.
        const QString program = bv::test::binaryPath(QStringLiteral("/updater/actubrivane"));
        if (!QFile::exists(program))
            QSKIP("actubrivane not built");
        QTemporaryDir inst;
        QVERIFY(QFile::copy(program, inst.filePath(QStringLiteral("actubrivane"))));
        const QString mark = inst.filePath(QStringLiteral("started.txt"));
        // The installed script writes old and the staged one writes new, so the mark file shows
        // which one was started.
        QVERIFY(writeFile(inst.filePath(QStringLiteral("rovevuzu")), "#!/bin/sh\necho old > started.txt\n"));
        QVERIFY(writeFile(inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe")),
                  QStringLiteral("#!/bin/sh\necho new > '%1'\n").arg(mark).toUtf8()));
        const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(inst.filePath(QStringLiteral("rovevuzu")), exe);
        QFile::setPermissions(inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe")), exe);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DEDAZIRE_DIR"), m_fixed.path());
        // The offscreen platform lets the copied program run its window code without a display,
        // and the working folder is the installation.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(inst.path());
        p.start(inst.filePath(QStringLiteral("actubrivane")), {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // echo ends its line with a newline, hence "new\n"; old would mean the installed script
        // ran without being replaced.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(mark, "<missing>"), QByteArray("new\n"), 10000);
        QVERIFY(!QFile::exists(inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"))));
        // The staged copy is gone, but its folder stays.
        QVERIFY(QFileInfo(inst.filePath(QStringLiteral("dovirizovir"))).isDir());
    }

private:
    // One temporary fixed folder for the whole run, shared by init and every LockHolder, and
    // removed when the test object is destroyed.
    QTemporaryDir m_fixed;
};

// The binary has two roles. With BV_HOLD_MANAGER_LOCK set it runs as a LockHolder child: it takes
// the rovevuzu single-instance lock (exit 1 if that fails) and, if asked, the installation lock
// (exit 2 if that fails). It then prints held and reads standard input until it closes, then
// returns 0. Otherwise it runs the tests.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("BV_HOLD_MANAGER_LOCK")) {
        QCoreApplication app(argc, argv);
        bv::SingleInstance instance(QStringLiteral("rovevuzu"));
        if (!instance.tryStart())
            return 1;
        if (qEnvironmentVariableIsSet("BV_HOLD_INSTALL_LOCK")
            && !bv::holdInstallationLock(qEnvironmentVariable("BV_HOLD_INSTALL_LOCK")))
            return 2;
        std::printf("held\n");
        // Standard output is a pipe here and is buffered, so the flush is what lets the parent's
        // waitForReadyRead see held.
        std::fflush(stdout);
        std::string line;
        // Blocks until the parent closes the write channel; the locks are held for exactly that
        // long.
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    QApplication app(argc, argv);
    TstActuBrivane t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_actubrivane.moc"
