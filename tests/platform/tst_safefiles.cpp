// Files in a folder others may write to: temporaries made new, owner-only and never through a
// link; what a killed run left removed by the next sweep, and nothing else; files read there
// refused at once unless they are regular files.
#include <QtTest>

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "capacidades.h"
#include "compartido.h"
#include "ficheros.h"
#include "montajes.h"
#include "safefiles.h"
#include "sysnames.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bv::safefiles;
using bv::test::Compartido;

namespace {

// Run as a child: make a temporary of kind "parcial" in the folder, say its name, and wait
// to be ended.
int runChild(const QString &folder)
{
    TempFile tmp(folder, QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
    // as a run does before placing it: no handle of it stays open
    if (qEnvironmentVariableIsSet("BV_SAFEFILES_CLOSED")) tmp.close();
    fprintf(stdout, "%s\n", qPrintable(tmp.path()));
    fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// A child process holding a temporary in `folder`; its path once it has made it.
struct Holder
{
    QProcess child;
    QString path;

    explicit Holder(const QString &folder, bool closed = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("BV_SAFEFILES_SCENARIO"));
        env.insert(QStringLiteral("BV_SAFEFILES_CHILD"), folder);
        if (closed) env.insert(QStringLiteral("BV_SAFEFILES_CLOSED"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("/proc/self/exe"), {});  // (also where its path is hidden)
        if (child.waitForReadyRead(10000)) path = QString::fromLocal8Bit(child.readLine().trimmed());
    }
    ~Holder()
    {
        child.kill();
        child.waitForFinished(10000);
    }
    void kill()
    {
        child.kill();
        child.waitForFinished(10000);
    }
};

// What stands at `folder` afterwards: "<link>", "<none>", "<file>", or what it holds (its
// subfolders too), sorted.
QStringList standing(const QString &folder)
{
    const QFileInfo fi(folder);
    if (fi.isSymLink()) return {QStringLiteral("<link>")};
    if (!fi.exists()) return {QStringLiteral("<none>")};
    if (!fi.isDir()) return {QStringLiteral("<file>")};
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next().mid(folder.size() + 1);
    found.sort();
    return found;
}

QString computerPart()
{
    QString t = bv::computerName().left(40);
    for (QChar &c : t)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-')) c = QLatin1Char('_');
    return t.isEmpty() ? QStringLiteral("equipo") : t;
}

// Takes every file descriptor of the process but `free` of them while it lives, under a
// lowered limit so that a large one is not filled.
class DescriptorsTaken
{
public:
    explicit DescriptorsTaken(int free)
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_before) != 0) return;
        struct rlimit low = m_before;
        low.rlim_cur = qMin<rlim_t>(m_before.rlim_cur, 1024);
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return;
        m_lowered = true;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            m_fds << fd;
        }
        for (int i = 0; i < free && !m_fds.isEmpty(); ++i) ::close(m_fds.takeLast());
    }
    ~DescriptorsTaken()
    {
        for (int fd : std::as_const(m_fds)) ::close(fd);
        if (m_lowered) ::setrlimit(RLIMIT_NOFILE, &m_before);
    }
    bool ok() const { return m_lowered && !m_fds.isEmpty(); }

private:
    struct rlimit m_before {};
    bool m_lowered = false;
    QList<int> m_fds;
};

// A test run again as a child in a mount namespace of its own, where /tmp is a new empty folder
// open to everyone (as /tmp is), started as cron starts a run: without TMPDIR nor
// XDG_RUNTIME_DIR. It works in a folder of that /tmp; it dies with the test, and what it mounted
// and made with it.
struct Scenario
{
    int exitCode = -1;
    QStringList lines;  // what it said
    QString output;     // all it printed, for a failure
};
Scenario runScenario(const QString &scenario, const QString &row = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TMPDIR"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("BV_SAFEFILES_SCENARIO"), scenario);
    env.insert(QStringLiteral("BV_SAFEFILES_ROW"), row);
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("bvtmp", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            ::_exit(77);
    });
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // (through the process's own link: the program itself may stand in the /tmp that the new one
    // hides)
    child.start(QStringLiteral("/proc/self/exe"), {});
    Scenario s;
    if (!child.waitForStarted(10000)) {
        s.output = QStringLiteral("(no se pudo iniciar: %1)").arg(child.errorString());
        return s;
    }
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(10000);
        s.output = QStringLiteral("(no acabó en un minuto)");
        return s;
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    s.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    s.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    s.output = out + QString::fromLocal8Bit(child.readAllStandardError());
    return s;
}

void say(const QString &line)
{
    fprintf(stdout, "%s\n", qPrintable(line));
    fflush(stdout);
}

bool giveToNobody(const QByteArray &path)
{
    return ::lchown(path.constData(), 65534, 65534) == 0;
}

// In its own /tmp, another user (nobody) takes first what `row` names: "old" the register's name
// of earlier versions, "link" a link at that name to a folder of theirs, "alike" folders named as
// the register's, which hold entries named as the killed runs' temporaries, held. Three runs that
// make a temporary in `folder` are killed; then this process, as the next run, sweeps the folder.
int registerScenario(const QString &folder, const QString &row)
{
    const QByteArray old = "/tmp/.bv-temporales-" + QByteArray::number(::geteuid());
    QList<QByteArray> alike;
    if (row == QLatin1String("old")) {
        if (::mkdir(old.constData(), 0777) != 0 || ::chmod(old.constData(), 0777) != 0 || !giveToNobody(old)) return 2;
    } else if (row == QLatin1String("link")) {
        if (::mkdir("/tmp/de-nadie", 0700) != 0 || !giveToNobody("/tmp/de-nadie")
            || ::symlink("/tmp/de-nadie", old.constData()) != 0 || !giveToNobody(old))
            return 2;
    } else {
        alike = {old + "-a1B2c3", old + "-zzzzzz", old + "-000000"};
        for (const QByteArray &f : std::as_const(alike))
            if (::mkdir(f.constData(), 0700) != 0 || !giveToNobody(f)) return 2;
    }
    QStringList left;
    for (int i = 0; i < 3; ++i) {
        Holder run(folder, true);
        if (run.path.isEmpty()) return 3;
        run.kill();
        if (!QFileInfo::exists(run.path)) return 4;  // the kill left nothing
        left << run.path;
    }
    QList<int> held;
    for (const QByteArray &f : std::as_const(alike)) {
        for (const QString &path : std::as_const(left)) {
            const QByteArray entry = f + '/' + QFile::encodeName(QFileInfo(path).fileName());
            const int fd = ::open(entry.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || !giveToNobody(entry) || ::flock(fd, LOCK_EX) != 0) return 5;
            held << fd;
        }
    }
    say(QStringLiteral("barridos %1").arg(sweep(folder, QStringLiteral("parcial"))));
    for (const QString &path : std::as_const(left))
        if (QFileInfo::exists(path)) say(QStringLiteral("queda ") + path);
    for (int fd : std::as_const(held)) ::close(fd);
    return 0;
}

dev_t deviceOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

// A share on which every file shows nobody is mounted on a folder, and what this program makes
// there is learned to show nobody; it is unmounted, and a folder open to everyone (as /tmp is)
// mounted in its place takes the device number it had. There nobody's log and nobody's leftover
// are looked at.
int mountsScenario(const QString &folder)
{
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        say(QStringLiteral("falta bindfs"));
        return 77;
    }
    const QString source = folder + QStringLiteral("/origen"), at = folder + QStringLiteral("/montaje");
    if (!QDir().mkpath(source) || !QDir().mkpath(at)) return 2;
    const QByteArray atName = QFile::encodeName(at);
    dev_t gone = 0;
    for (int attempt = 0; attempt < 20 && !gone; ++attempt) {
        QProcess share;
        share.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        share.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        share.start(bindfs, {QStringLiteral("-f"), QStringLiteral("--force-user=nobody"), source, at});
        QDeadlineTimer mounted(10000);
        while (deviceOf(at) == deviceOf(folder) && !mounted.hasExpired()) QThread::msleep(10);
        const dev_t shared = deviceOf(at);
        if (shared == deviceOf(folder)) return 3;
        {
            TempFile made(at, QStringLiteral("Copias.txt"), QStringLiteral("prueba"));
            struct stat st {};
            if (!made.isOpen() || ::lstat(QFile::encodeName(made.path()).constData(), &st) != 0 || st.st_uid != 65534)
                return 4;
        }
        if (::umount2(atName.constData(), 0) != 0 || !share.waitForFinished(10000)) return 5;
        if (::mount("bvcarpeta", atName.constData(), "tmpfs", 0, "mode=1777") != 0) return 6;
        if (deviceOf(at) == shared) gone = shared;
        else if (::umount2(atName.constData(), 0) != 0) return 7;
    }
    if (!gone) {
        say(QStringLiteral("ningún montaje tomó el número del anterior"));
        return 78;
    }
    const QString log = at + QStringLiteral("/Copias.txt");
    const QString leftover = at + QStringLiteral("/.Comun.bak-") + computerPart() + QStringLiteral("-a1B2c3.parcial");
    if (!bv::test::writeFile(log, "de nadie\n") || !giveToNobody(QFile::encodeName(log))
        || !bv::test::writeFile(leftover, "x") || !giveToNobody(QFile::encodeName(leftover)))
        return 8;
    {
        QFile f;
        say(QStringLiteral("registro %1").arg(int(openLogForAppending(log, f))));
        if (f.isOpen()) f.write("nuestro\n");
    }
    say(QStringLiteral("de ") + otherOwner(log));
    say(QStringLiteral("barridos %1").arg(sweep(at, QStringLiteral("parcial"))));
    say(QString::fromLocal8Bit(bv::test::readFile(log)).trimmed());
    ::umount2(atName.constData(), MNT_DETACH);
    return 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Puts at `path` what a row names: "file" (holding "datos\n"), "link" (to `target`), "fifo",
// "linkfifo" (a link to a FIFO beside it) or "folder".
bool plant(const QString &what, const QString &path, const QString &target)
{
    if (what == QLatin1String("file")) return bv::test::writeFile(path, "datos\n");
    if (what == QLatin1String("link")) return QFile::link(target, path);
    if (what == QLatin1String("fifo")) return makeFifo(path);
    if (what == QLatin1String("folder")) return QDir().mkdir(path);
    const QString fifo = QFileInfo(path).absolutePath() + QStringLiteral("/tubo");
    return what == QLatin1String("linkfifo") && makeFifo(fifo) && QFile::link(fifo, path);
}

} // namespace

class TstSafeFiles : public QObject
{
    Q_OBJECT

private slots:
    void temporaryIsNewOwnerOnlyAndPlacedInOneStep()
    {
        const bv::test::UsualMask mask;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Comun.bak"));
        QVERIFY(bv::test::writeFile(target, "anterior"));
        QString path;
        {
            TempFile tmp(dir.path(), QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
            QVERIFY(tmp.isOpen());
            path = tmp.path();
            QVERIFY2(QRegularExpression(QStringLiteral("/\\.Comun\\.bak-%1-[A-Za-z0-9]{6}\\.parcial$")
                                            .arg(QRegularExpression::escape(computerPart())))
                         .match(path)
                         .hasMatch(),
                     qPrintable(path));
            QCOMPARE(bv::test::modeOf(path), QStringLiteral("600"));
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QVERIFY(tmp.write("nueva") && tmp.sync());
            QCOMPARE(bv::test::readFile(target), QByteArray("anterior"));  // untouched until placed
            QVERIFY(tmp.place(target));
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(bv::test::readFile(target), QByteArray("nueva"));
        QCOMPARE(bv::test::modeOf(target), QStringLiteral("600"));

        // not placed: gone with its object, the target as it was
        {
            TempFile tmp(dir.path(), QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
            QVERIFY(tmp.write("a medias"));
            path = tmp.path();
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(bv::test::readFile(target), QByteArray("nueva"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Comun.bak")});
    }

    // A link planted at the final name is replaced itself: what it points to is not written.
    void placingOverALinkReplacesTheLink()
    {
        QTemporaryDir dir, elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("ajeno.txt"));
        QVERIFY(bv::test::writeFile(victim, "de otro"));
        QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        const QString target = dir.filePath(QStringLiteral("Comun.bak"));
        QVERIFY(QFile::link(victim, target));
        TempFile tmp(dir.path(), QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
        QVERIFY(tmp.write("copia") && tmp.place(target));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(bv::test::readFile(target), QByteArray("copia"));
        QCOMPARE(bv::test::readFile(victim), QByteArray("de otro"));
        QCOMPARE(bv::test::modeOf(victim), QStringLiteral("604"));
    }

    // A name as long as a file's may be: the temporary's own name still fits, and it takes the
    // long name when placed.
    void longNameStillMakesATemporary()
    {
        QTemporaryDir dir;
        const QString longName = QString(120, QChar(u'ñ')) + QStringLiteral(".docx");  // 245 bytes
        TempFile tmp(dir.path(), longName, QStringLiteral("copiando"));
        QVERIFY2(tmp.isOpen(), qPrintable(QString::number(tmp.error())));
        QVERIFY(QFile::encodeName(QFileInfo(tmp.path()).fileName()).size() <= 255 - 8);
        QVERIFY(tmp.write("x") && tmp.place(dir.filePath(longName)));
        QCOMPARE(bv::test::readFile(dir.filePath(longName)), QByteArray("x"));
    }

    void cannotBeMadeSaysWhy()
    {
        TempFile tmp(QStringLiteral("/no/existe"), QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
        QVERIFY(!tmp.isOpen());
        QCOMPARE(tmp.error(), ENOENT);
        QVERIFY(!tmp.write("x"));
        QVERIFY(!tmp.place(QStringLiteral("/no/existe/Comun.bak")));
    }

    // The sweep takes what a killed run left, and only that.
    void sweepRemovesOnlyWhatAKilledRunLeft()
    {
        QTemporaryDir dir, elsewhere;
        const QString folder = dir.path();
        const QString tag = computerPart();
        auto name = [&](const QString &stem, const QString &host, const QString &kind) {
            return folder + QStringLiteral("/.") + stem + QLatin1Char('-') + host + QStringLiteral("-a1B2c3.") + kind;
        };

        Holder killed(folder);
        QVERIFY(!killed.path.isEmpty());
        killed.kill();
        QVERIFY(QFileInfo::exists(killed.path));
        QVERIFY(bv::test::writeFile(killed.path + QStringLiteral("-journal"), "j"));
        Holder running(folder);
        QVERIFY(!running.path.isEmpty());
        TempFile mine(folder, QStringLiteral("Empresas.bak"), QStringLiteral("parcial"));

        const QStringList kept = {
            name(QStringLiteral("Comun.bak"), tag, QStringLiteral("alinear")),   // another kind
            name(QStringLiteral("Comun.bak"), QStringLiteral("OTRO-EQUIPO"), QStringLiteral("parcial")),
            folder + QStringLiteral("/Comun.bak"),
            folder + QStringLiteral("/Comun.bak-") + tag + QStringLiteral("-a1B2c3.parcial"),  // not hidden
        };
        for (const QString &k : kept) QVERIFY(bv::test::writeFile(k, "x"));
        // left by a run that nobody holds any more, with its journal: both go
        const QString orphanMain = name(QStringLiteral("Nomina.bak"), tag, QStringLiteral("parcial"));
        QVERIFY(bv::test::writeFile(orphanMain, "x"));
        QVERIFY(bv::test::writeFile(orphanMain + QStringLiteral("-wal"), "x"));

        // a link and a FIFO under our own pattern: not ours to remove, and never followed
        const QString victim = elsewhere.filePath(QStringLiteral("ajeno"));
        QVERIFY(bv::test::writeFile(victim, "de otro"));
        const QString link = name(QStringLiteral("Enlace.bak"), tag, QStringLiteral("parcial"));
        QVERIFY(QFile::link(victim, link));
        const QString fifo = name(QStringLiteral("Tubo.bak"), tag, QStringLiteral("parcial"));
        QVERIFY(makeFifo(fifo));

        QElapsedTimer t;
        t.start();
        QCOMPARE(sweep(folder, QStringLiteral("parcial")), 4);  // killed + its journal, orphanMain + its journal
        QVERIFY2(t.elapsed() < 10000, "a FIFO is not waited on");
        QVERIFY(!QFileInfo::exists(killed.path));
        QVERIFY(!QFileInfo::exists(killed.path + QStringLiteral("-journal")));
        QVERIFY(!QFileInfo::exists(orphanMain));
        QVERIFY(QFileInfo::exists(running.path));
        QVERIFY(QFileInfo::exists(mine.path()));
        for (const QString &k : kept) QVERIFY2(QFileInfo::exists(k), qPrintable(k));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(bv::test::readFile(victim), QByteArray("de otro"));
        QVERIFY(QFileInfo::exists(fifo) && !QFileInfo(fifo).isFile());

        // once its run ends, a held temporary is gone with it; a killed one is the next sweep's
        running.kill();
        QCOMPARE(sweep(folder, QStringLiteral("parcial")), 1);
        QVERIFY(!QFileInfo::exists(running.path));
        QVERIFY(mine.write("sigue") && mine.place(folder + QStringLiteral("/Empresas.bak")));
    }

    // A run that holds the lock every run making one file's temporaries holds sweeps that file's
    // alone: what a killed run of this computer left, and what any other computer left (no living
    // run there has one while the lock is held); never a living run's here, another file's,
    // another kind's, a link or another user's file.
    void sweepOfOneFileTakesEveryComputersLeftovers()
    {
        QTemporaryDir dir, elsewhere;
        const QString folder = dir.path();
        auto name = [&](const QString &stem, const QString &host, const QString &kind, const QString &random) {
            return folder + QStringLiteral("/.") + stem + QLatin1Char('-') + host + QLatin1Char('-') + random
                   + QLatin1Char('.') + kind;
        };
        const QString comun = QStringLiteral("Comun.bak"), kind = QStringLiteral("parcial");
        const QString other = QStringLiteral("OTRO-EQUIPO");

        Holder killed(folder);
        QVERIFY(!killed.path.isEmpty());
        killed.kill();
        Holder running(folder);
        QVERIFY(!running.path.isEmpty());
        TempFile mine(folder, comun, kind);
        const QStringList gone = {killed.path, name(comun, other, kind, QStringLiteral("a1B2c3"))};
        QStringList kept = {
            running.path,
            mine.path(),
            name(QStringLiteral("Nomina.bak"), computerPart(), kind, QStringLiteral("a1B2c3")),  // another file's
            name(QStringLiteral("Nomina.bak"), other, kind, QStringLiteral("a1B2c3")),
            name(comun, other, QStringLiteral("alinear"), QStringLiteral("a1B2c3")),              // another kind
        };
        for (const QString &f : gone.mid(1) + kept.mid(2)) QVERIFY(bv::test::writeFile(f, "x"));
        const QString victim = elsewhere.filePath(QStringLiteral("ajeno"));
        QVERIFY(bv::test::writeFile(victim, "de otro"));
        kept << name(comun, other, kind, QStringLiteral("b2C3d4"));
        QVERIFY(QFile::link(victim, kept.last()));
        if (::geteuid() == 0) {
            kept << name(comun, other, kind, QStringLiteral("c3D4e5"));
            QVERIFY(bv::test::writeFile(kept.last(), "x"));
            QCOMPARE(::chown(QFile::encodeName(kept.last()).constData(), 65534, 65534), 0);
        }

        QCOMPARE(sweep(folder, kind, comun), gone.size());
        for (const QString &f : gone) QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString &f : kept) QVERIFY2(QFileInfo(f).isSymLink() || QFileInfo::exists(f), qPrintable(f));
        QCOMPARE(bv::test::readFile(victim), QByteArray("de otro"));
        QVERIFY(mine.write("sigue") && mine.place(folder + QLatin1Char('/') + comun));
    }

    // A run closes its temporary before renaming it (a share refuses to rename a file that is
    // open): closed, it is still that run's, and no sweep takes it until the run is gone.
    void aClosedTemporaryStaysItsRuns()
    {
        QTemporaryDir dir;
        Holder holder(dir.path(), true);
        QVERIFY(!holder.path.isEmpty());
        QVERIFY(QFileInfo(holder.path).isFile());
        // no handle of the child's stands on it
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(holder.child.processId()));
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
            QVERIFY2(QFile::symLinkTarget(fds.filePath(fd)) != holder.path, qPrintable(fd));
        QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 0);
        QCOMPARE(leftovers(dir.path(), QStringLiteral("parcial")), QStringList());
        QVERIFY(QFileInfo::exists(holder.path));
        // one of this process, closed, the same
        TempFile mine(dir.path(), QStringLiteral("Nomina.bak"), QStringLiteral("parcial"));
        QVERIFY(mine.write("x") && mine.close() && !mine.isOpen());
        QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 0);
        QVERIFY(mine.place(dir.filePath(QStringLiteral("Nomina.bak"))));
        QCOMPARE(bv::test::readFile(dir.filePath(QStringLiteral("Nomina.bak"))), QByteArray("x"));
        holder.kill();
        QCOMPARE(leftovers(dir.path(), QStringLiteral("parcial")), QStringList{holder.path});
        QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 1);
        QVERIFY(!QFileInfo::exists(holder.path));
    }

    // The register that keeps a run's temporaries from another run's sweep is this user's alone:
    // whatever another user makes in /tmp first, runs started as cron starts them (no TMPDIR) that
    // were killed leave temporaries that the next run removes.
    void aKilledRunsTemporariesGoWhateverAnotherUserMadeFirst_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("a folder at the register's old name") << "old";
        QTest::newRow("a link at the register's old name") << "link";
        QTest::newRow("folders named as the register's, holding entries") << "alike";
    }
    void aKilledRunsTemporariesGoWhateverAnotherUserMadeFirst()
    {
        QFETCH(QString, row);
        if (::geteuid() != 0) QSKIP("hace falta ser root para hacer archivos de otro usuario y un /tmp propio");
        const Scenario s = runScenario(QStringLiteral("registro"), row);
        if (s.exitCode == 77) QSKIP("este equipo no deja tener un /tmp propio");
        QVERIFY2(s.exitCode == 0, qPrintable(QStringLiteral("salida %1: %2").arg(s.exitCode).arg(s.output)));
        QCOMPARE(s.lines.join(QStringLiteral(" | ")), QStringLiteral("barridos 3"));
    }

    // What this program's files show on a disk is learned again once another disk is mounted in
    // its place with the same device number: there another user's log is not appended to, and
    // their leftover is not swept.
    void theOwnerIsLearnedAgainOnANewMount()
    {
        if (::geteuid() != 0) QSKIP("hace falta ser root para montar");
        const Scenario s = runScenario(QStringLiteral("montajes"));
        if (s.exitCode == 77) QSKIP(qPrintable(QStringLiteral("no se puede montar aquí: ") + s.output));
        if (s.exitCode == 78) QSKIP(qPrintable(s.output));
        QVERIFY2(s.exitCode == 0, qPrintable(QStringLiteral("salida %1: %2").arg(s.exitCode).arg(s.output)));
        const QStringList expected = {QStringLiteral("registro %1").arg(int(ReadState::Foreign)), QStringLiteral("de nobody"),
                                      QStringLiteral("barridos 0"), QStringLiteral("de nadie")};
        QCOMPARE(s.lines.join(QStringLiteral(" | ")), expected.join(QStringLiteral(" | ")));
    }

    // A temporary whose name no longer holds it (removed, or replaced by another file) is neither
    // placed nor removed: what stands there now is not ours.
    void aTemporaryTakenAwayIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Comun.bak"));
        TempFile tmp(dir.path(), QStringLiteral("Comun.bak"), QStringLiteral("parcial"));
        QVERIFY(tmp.write("nuestra"));
        const QString path = tmp.path();
        QVERIFY(QFile::remove(path));
        QVERIFY(bv::test::writeFile(path, "puesto entretanto"));
        QVERIFY(!tmp.place(target));
        QCOMPARE(tmp.error(), ENOENT);
        QVERIFY(!QFileInfo::exists(target));
        tmp.discard();
        QCOMPARE(bv::test::readFile(path), QByteArray("puesto entretanto"));
    }

    // A temporary's name gives back the stem it was made for, and only a temporary's name does.
    void stemOfATemporary_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("asked");  // the kind asked for
        QTest::addColumn<QString>("expected");
        QTest::newRow("its own kind") << "Comun.bak" << "parcial" << "Comun.bak";
        QTest::newRow("a stem with hyphens") << "CopCU-1-2011.zip" << "parcial" << "CopCU-1-2011.zip";
        QTest::newRow("another kind") << "Comun.bak" << "copiando" << "";
    }
    void stemOfATemporary()
    {
        QFETCH(QString, stem);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        TempFile tmp(dir.path(), stem, QStringLiteral("parcial"));
        QVERIFY(tmp.isOpen());
        QCOMPARE(stemOf(tmp.path(), asked), expected);
    }

    void stemOfOtherNames()
    {
        const QString tag = computerPart();
        for (const QString &name : {QStringLiteral("/x/Comun.bak"), QStringLiteral("/x/.Comun.bak.parcial"),
                                    QStringLiteral("/x/.Comun.bak-OTRO-EQUIPO-a1B2c3.parcial"),
                                    QStringLiteral("/x/Comun.bak-%1-a1B2c3.parcial").arg(tag),
                                    QStringLiteral("/x/.Comun.bak-%1-a1B2.parcial").arg(tag)})
            QVERIFY2(stemOf(name, QStringLiteral("parcial")).isEmpty(), qPrintable(name));
        QCOMPARE(stemOf(QStringLiteral("/x/.Comun.bak-%1-a1B2c3.parcial").arg(tag), QStringLiteral("parcial")),
                 QStringLiteral("Comun.bak"));
    }

    // Reading a file there follows a link to a regular file; appending to one (a log) takes only
    // the file itself. Anything else is refused at once, named, and nothing it points to changes.
    void openingOnlyWhatIsAFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("reading");
        QTest::addColumn<int>("appending");
        QTest::addColumn<QString>("text");  // after the path, for a refusal
        const int ok = int(ReadState::Ok), no = int(ReadState::NotRegular), missing = int(ReadState::Missing);
        const QString fifo = QStringLiteral("no es un archivo normal: es una tubería (FIFO)");
        QTest::newRow("file") << "file" << ok << ok << QString();
        QTest::newRow("link to a file") << "link" << ok << no << QStringLiteral("no es un archivo normal: es un enlace");
        QTest::newRow("missing") << "missing" << missing << missing << QString();
        QTest::newRow("FIFO") << "fifo" << no << no << fifo;
        QTest::newRow("link to a FIFO") << "linkfifo" << no << no << fifo;
        QTest::newRow("folder") << "folder" << no << no << QStringLiteral("no es un archivo normal: es una carpeta");
        QTest::newRow("device") << "device" << no << no << QStringLiteral("no es un archivo normal: es un dispositivo");
    }
    void openingOnlyWhatIsAFile()
    {
        QFETCH(QString, what);
        QFETCH(int, reading);
        QFETCH(int, appending);
        QFETCH(QString, text);
        QTemporaryDir dir, elsewhere;
        const QString file = elsewhere.filePath(QStringLiteral("Comun.bak"));
        QVERIFY(bv::test::writeFile(file, "datos\n"));
        QString path = dir.filePath(QStringLiteral("Copias131226.txt"));
        if (what == QLatin1String("device")) path = QStringLiteral("/dev/zero");
        else if (what != QLatin1String("missing")) QVERIFY(plant(what, path, file));

        QCOMPARE(int(stateOf(path)), reading);
        QElapsedTimer t;
        t.start();
        {
            QFile f;
            QCOMPARE(int(openForReading(path, f)), reading);
            QCOMPARE(f.isOpen(), reading == int(ReadState::Ok));
            if (f.isOpen()) QCOMPARE(f.readAll(), QByteArray("datos\n"));
        }
        {
            QFile f;
            QCOMPARE(int(openForAppending(path, f)), appending);
            QCOMPARE(f.isOpen(), appending == int(ReadState::Ok));
            if (f.isOpen()) {
                QCOMPARE(f.write("otra\n"), qint64(5));
                f.close();
                QCOMPARE(bv::test::readFile(path), QByteArray("datos\notra\n"));
            }
        }
        QVERIFY2(t.elapsed() < 10000, "a FIFO or a device is not waited on");
        QCOMPARE(bv::test::readFile(file), QByteArray("datos\n"));
        if (!text.isEmpty()) QCOMPARE(notRegularText(path), QStringLiteral("'%1' %2").arg(path, text));
    }

    // What a run of this user made is taken only as it stands: no link followed, no FIFO waited
    // on, no other user's file; each refusal names what stands there. A log is appended to on
    // the same terms, and made new, owner-only, where nothing stands.
    void openingOnlyOwnFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");  // after the path, for a refusal
        QTest::addColumn<int>("log");       // appending to a log there; a missing one is made
        const int ok = int(ReadState::Ok), no = int(ReadState::NotRegular);
        QTest::newRow("own file") << "file" << ok << QString() << ok;
        QTest::newRow("missing") << "missing" << int(ReadState::Missing) << QString() << ok;
        QTest::newRow("link to a file") << "link" << no << QStringLiteral("no es un archivo normal: es un enlace") << no;
        QTest::newRow("link to nothing") << "dangling" << no << QStringLiteral("no es un archivo normal: es un enlace") << no;
        QTest::newRow("link to a FIFO") << "linkfifo" << no << QStringLiteral("no es un archivo normal: es un enlace") << no;
        QTest::newRow("FIFO") << "fifo" << no << QStringLiteral("no es un archivo normal: es una tubería (FIFO)") << no;
        QTest::newRow("folder") << "folder" << no << QStringLiteral("no es un archivo normal: es una carpeta") << no;
        QTest::newRow("another user's file") << "foreign" << int(ReadState::Foreign)
                                             << QStringLiteral("es de otro usuario (nobody)") << int(ReadState::Foreign);
    }
    void openingOnlyOwnFiles()
    {
        QFETCH(QString, what);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(int, log);
        bv::test::UsualMask mask;
        QTemporaryDir dir, elsewhere;
        const QString file = elsewhere.filePath(QStringLiteral("CopCT.zip"));
        const QString path = dir.filePath(QStringLiteral("CopCT.zip"));
        if (what == QLatin1String("dangling")) {
            QVERIFY(QFile::link(file, path));
        } else {
            QVERIFY(bv::test::writeFile(file, "datos\n"));
            if (what == QLatin1String("foreign")) {
                if (::geteuid() != 0) QSKIP("hace falta ser root para dar un archivo a otro usuario");
                QVERIFY(plant(QStringLiteral("file"), path, file));
                QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            } else if (what != QLatin1String("missing")) {
                QVERIFY(plant(what, path, file));
            }
        }

        QElapsedTimer t;
        t.start();
        {
            QFile f;
            QCOMPARE(int(openOwnForReading(path, f)), state);
            QCOMPARE(f.isOpen(), state == int(ReadState::Ok));
            if (f.isOpen()) QCOMPARE(f.readAll(), QByteArray("datos\n"));
            if (!text.isEmpty()) QCOMPARE(refusalText(path, ReadState(state)), QStringLiteral("'%1' %2").arg(path, text));
            QCOMPARE(otherOwner(path).isEmpty(), what != QLatin1String("foreign"));
        }
        {
            QFile f;
            QCOMPARE(int(openLogForAppending(path, f)), log);
            QCOMPARE(f.isOpen(), log == int(ReadState::Ok));
            if (f.isOpen()) {
                QCOMPARE(f.write("otra\n"), qint64(5));
                f.close();
                QCOMPARE(bv::test::readFile(path), what == QLatin1String("missing") ? QByteArray("otra\n")
                                                                                   : QByteArray("datos\notra\n"));
                if (what == QLatin1String("missing")) QCOMPARE(bv::test::modeOf(path), QStringLiteral("600"));
            } else if (what == QLatin1String("foreign")) {
                QCOMPARE(bv::test::readFile(path), QByteArray("datos\n"));
            }
        }
        QVERIFY2(t.elapsed() < 10000, "a FIFO is not waited on");
        // what a link points to is left as it is: not written, not made
        QCOMPARE(bv::test::readFile(file, "<none>"),
                 what == QLatin1String("dangling") ? QByteArray("<none>") : QByteArray("datos\n"));
    }

    // Emptying a work folder never reaches through a link, into another user's folder or into a
    // folder mounted in it: what they point to is intact, and what stays is named.
    void emptyingOnlyWhatIsOurs_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("mode");         // 0 files, 1 everything, 2 the folder too
        QTest::addColumn<bool>("keepReadOnly");
        QTest::addColumn<QStringList>("left");  // what the folder holds afterwards
        QTest::addColumn<QString>("text");      // the reason, the folder's path as %1
        const QStringList all = {"a.bak", "sub", "sub/b.bak"};
        QTest::newRow("files only") << "plain" << 0 << false << QStringList{"sub", "sub/b.bak"} << QString();
        QTest::newRow("everything") << "plain" << 1 << false << QStringList{} << QString();
        QTest::newRow("the folder too") << "plain" << 2 << false << QStringList{"<none>"} << QString();
        QTest::newRow("missing") << "missing" << 2 << false << QStringList{"<none>"} << QString();
        QTest::newRow("a link in its place") << "link" << 2 << false << QStringList{"<link>"}
                                             << QStringLiteral("en su lugar hay un enlace, '%1'");
        QTest::newRow("a file in its place") << "file" << 1 << false << QStringList{"<file>"}
                                             << QStringLiteral("'%1' no es una carpeta");
        QTest::newRow("a FIFO in its place") << "fifo" << 0 << false << QStringList{"<file>"}
                                             << QStringLiteral("'%1' no es una carpeta");
        QTest::newRow("another user's folder") << "foreign" << 1 << false << all
                                               << QStringLiteral("la carpeta '%1' es de otro usuario (nobody)");
        QTest::newRow("links in it go themselves") << "inner links" << 2 << false << QStringList{"<none>"} << QString();
        QTest::newRow("read-only kept") << "read-only" << 2 << true << all
                                        << QStringLiteral("el fichero %1/sub/b.bak es de solo lectura");
        QTest::newRow("read-only forced") << "read-only" << 1 << false << QStringList{} << QString();
        QTest::newRow("a folder mounted in it") << "mount" << 2 << false << QStringList{"sub", "sub/documento.txt"}
                                                << QStringLiteral("la carpeta %1/sub está en uso");
        QTest::newRow("a folder mounted at it") << "mounted" << 2 << false << QStringList{"documento.txt"}
                                                << QStringLiteral("la carpeta %1 está en uso");
        QTest::newRow("a folder mounted at it, files only")
            << "mounted" << 0 << false << QStringList{"documento.txt"} << QStringLiteral("la carpeta %1 está en uso");
    }
    void emptyingOnlyWhatIsOurs()
    {
        QFETCH(QString, what);
        QFETCH(int, mode);
        QFETCH(bool, keepReadOnly);
        QFETCH(QStringList, left);
        QFETCH(QString, text);
        QTemporaryDir dir, elsewhere;
        // what a link or a mount may point to: never touched
        const QString other = elsewhere.filePath(QStringLiteral("ajena"));
        QVERIFY(bv::test::writeFile(other + QStringLiteral("/documento.txt"), "de otro"));
        const QString work = dir.filePath(QStringLiteral("zoRazU"));
        auto fill = [&] {
            return bv::test::writeFile(work + QStringLiteral("/a.bak"), "a") && bv::test::writeFile(work + QStringLiteral("/sub/b.bak"), "b");
        };
        bv::test::Montaje mount;
        if (what == QLatin1String("plain") || what == QLatin1String("read-only")) {
            QVERIFY(fill());
            if (what == QLatin1String("read-only")) QVERIFY(QFile::setPermissions(work + QStringLiteral("/sub/b.bak"), QFile::ReadOwner));
        } else if (what == QLatin1String("link")) {
            QVERIFY(QFile::link(other, work));
        } else if (what == QLatin1String("file")) {
            QVERIFY(bv::test::writeFile(work, "x"));
        } else if (what == QLatin1String("fifo")) {
            QVERIFY(makeFifo(work));
        } else if (what == QLatin1String("foreign")) {
            if (::geteuid() != 0) QSKIP("hace falta ser root para dar una carpeta a otro usuario");
            QVERIFY(fill());
            QVERIFY(::chown(QFile::encodeName(work).constData(), 65534, 65534) == 0);
        } else if (what == QLatin1String("inner links")) {
            QVERIFY(QDir().mkpath(work + QStringLiteral("/sub")));
            QVERIFY(QFile::link(other, work + QStringLiteral("/carpeta")));
            QVERIFY(QFile::link(other + QStringLiteral("/documento.txt"), work + QStringLiteral("/sub/documento.txt")));
        } else if (what == QLatin1String("mount")) {
            QVERIFY(fill());
            if (::geteuid() != 0) QSKIP("hace falta ser root para montar");
            QVERIFY2(mount.bind(other, work + QStringLiteral("/sub")), mount.reason().constData());
        } else if (what == QLatin1String("mounted")) {
            if (::geteuid() != 0) QSKIP("hace falta ser root para montar");
            QVERIFY2(mount.bind(other, work), mount.reason().constData());
        }

        QElapsedTimer t;
        t.start();
        const Emptied r = mode == 2 ? removeFolder(work, keepReadOnly)
                                    : emptyFolder(work, mode == 0 ? Emptying::Files : Emptying::Everything, keepReadOnly);
        QVERIFY2(t.elapsed() < 10000, "a FIFO is not waited on");
        QCOMPARE(r.text(), text.isEmpty() ? QString() : text.arg(work));
        QCOMPARE(r.ok(), text.isEmpty());

        QCOMPARE(standing(work), left);
        QCOMPARE(bv::test::readFile(other + QStringLiteral("/documento.txt")), QByteArray("de otro"));
        if (what == QLatin1String("fifo") || what == QLatin1String("file")) QFile::remove(work);
        if (what == QLatin1String("foreign")) QVERIFY(::chown(QFile::encodeName(work).constData(), 0, 0) == 0);
    }

    // A folder whose entries cannot be read (here: no descriptor left to read them with) is not
    // called emptied with its files still in it; with read-only files kept, nothing goes.
    void emptyingThatCannotReadTheFolderFails_data()
    {
        QTest::addColumn<bool>("keepReadOnly");
        QTest::newRow("forcing") << false;
        QTest::newRow("keeping read-only files") << true;
    }
    void emptyingThatCannotReadTheFolderFails()
    {
        QFETCH(bool, keepReadOnly);
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("CopSQL"));
        QVERIFY(bv::test::writeFile(work + QStringLiteral("/a.bak"), "a"));
        Emptied r;
        {
            // every descriptor but one taken: the folder opens, its listing cannot
            DescriptorsTaken taken(1);
            QVERIFY(taken.ok());
            r = removeFolder(work, keepReadOnly);
        }
        QCOMPARE(r.why, Emptied::Why::Unlisted);
        QCOMPARE(r.text(), QStringLiteral("no se puede leer la carpeta %1 [%2]").arg(work, qt_error_string(EMFILE)));
        QCOMPARE(bv::test::readFile(work + QStringLiteral("/a.bak")), QByteArray("a"));
    }

    // A work folder on a network share is emptied as on a local disk, also where its entries are
    // first looked through for a read-only one before any goes.
    void emptyingOnAShare_data()
    {
        QTest::addColumn<int>("compartido");
        QTest::addColumn<int>("mode");  // 0 files, 1 everything, 2 the folder too
        QTest::addColumn<bool>("keepReadOnly");
        QTest::addColumn<QStringList>("left");
        const std::pair<Compartido::Tipo, const char *> shares[] = {{Compartido::Smb, "SMB share"},
                                                                    {Compartido::Nobody, "share showing nobody"}};
        for (const auto &[share, name] : shares) {
            QTest::addRow("%s, files only, read-only kept", name) << int(share) << 0 << true << QStringList{"sub", "sub/b.bak"};
            QTest::addRow("%s, everything, read-only kept", name) << int(share) << 1 << true << QStringList{};
            QTest::addRow("%s, the folder too, read-only kept", name) << int(share) << 2 << true << QStringList{"<none>"};
            QTest::addRow("%s, the folder too, read-only forced", name) << int(share) << 2 << false << QStringList{"<none>"};
        }
    }
    void emptyingOnAShare()
    {
        QFETCH(int, compartido);
        QFETCH(int, mode);
        QFETCH(bool, keepReadOnly);
        QFETCH(QStringList, left);
        Compartido c{Compartido::Tipo(compartido)};
        if (!c.listo()) QSKIP(c.porQue().constData());
        const QString work = c.ruta() + QStringLiteral("/CopSQL");
        QVERIFY(bv::test::writeFile(work + QStringLiteral("/a.bak"), "a"));
        QVERIFY(bv::test::writeFile(work + QStringLiteral("/sub/b.bak"), "b"));
        const Emptied r = mode == 2 ? removeFolder(work, keepReadOnly)
                                    : emptyFolder(work, mode == 0 ? Emptying::Files : Emptying::Everything, keepReadOnly);
        QCOMPARE(r.text(), QString());
        QCOMPARE(standing(work), left);
    }

    // A folder made in a place others may write to, or one that stands there already, is taken
    // only as this user's own real folder; what it stands for is left as it is.
    void takingOnlyOwnFolders_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("why");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing: made") << "missing" << int(OwnFolder::Why::None) << QString();
        QTest::newRow("our own") << "own" << int(OwnFolder::Why::None) << QString();
        QTest::newRow("a link to our own folder") << "link" << int(OwnFolder::Why::Link)
                                                  << QStringLiteral("en su lugar hay un enlace");
        QTest::newRow("a dangling link") << "dangling" << int(OwnFolder::Why::Link)
                                         << QStringLiteral("en su lugar hay un enlace");
        QTest::newRow("another user's folder") << "foreign" << int(OwnFolder::Why::Foreign)
                                               << QStringLiteral("es de otro usuario (nobody)");
        QTest::newRow("another user's folder only they may open")
            << "foreign closed" << int(OwnFolder::Why::Foreign) << QStringLiteral("es de otro usuario (nobody)");
        QTest::newRow("a folder mounted there") << "mounted" << int(OwnFolder::Why::Mounted)
                                                << QStringLiteral("en su lugar hay una carpeta montada");
        QTest::newRow("a file") << "file" << int(OwnFolder::Why::NotFolder) << QStringLiteral("en su lugar hay un archivo");
        QTest::newRow("another user's file") << "foreign file" << int(OwnFolder::Why::NotFolder)
                                             << QStringLiteral("en su lugar hay un archivo de otro usuario (nobody)");
        QTest::newRow("a FIFO") << "fifo" << int(OwnFolder::Why::NotFolder)
                                << QStringLiteral("en su lugar hay una tubería (FIFO)");
        QTest::newRow("no folder above") << "orphan" << int(OwnFolder::Why::Failed)
                                         << QStringLiteral("no se puede crear [%1]").arg(qt_error_string(ENOENT));
    }
    void takingOnlyOwnFolders()
    {
        QFETCH(QString, what);
        QFETCH(int, why);
        QFETCH(QString, text);
        const bv::test::UsualMask mask;
        QTemporaryDir dir, elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("suya"));
        QVERIFY(bv::test::writeFile(target + QStringLiteral("/documento.txt"), "de otro"));
        QString folder = dir.filePath(QStringLiteral("Lunes"));
        bv::test::Montaje mount;
        if (what == QLatin1String("own")) {
            QVERIFY(QDir().mkdir(folder));
        } else if (what == QLatin1String("link")) {
            QVERIFY(QFile::link(target, folder));
        } else if (what == QLatin1String("dangling")) {
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("nada")), folder));
        } else if (what.startsWith(QLatin1String("foreign")) && !what.endsWith(QLatin1String("file"))) {
            if (::geteuid() != 0) QSKIP("hace falta ser root para dar una carpeta a otro usuario");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            if (what == QLatin1String("foreign closed")) QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        } else if (what == QLatin1String("mounted")) {
            if (::geteuid() != 0) QSKIP("hace falta ser root para montar");
            QVERIFY2(mount.bind(target, folder), mount.reason().constData());
        } else if (what == QLatin1String("file")) {
            QVERIFY(bv::test::writeFile(folder, "x"));
        } else if (what == QLatin1String("foreign file")) {
            if (::geteuid() != 0) QSKIP("hace falta ser root para dar un archivo a otro usuario");
            QVERIFY(bv::test::writeFile(folder, "x"));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        } else if (what == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(folder).constData(), 0600) == 0);
        } else if (what == QLatin1String("orphan")) {
            folder = dir.filePath(QStringLiteral("no/Lunes"));
        }

        OwnFolder r;
        if (what == QLatin1String("foreign closed")) {
            // as an ordinary user, who cannot open it
            const bv::test::SinCapacidad sinLeer(CAP_DAC_READ_SEARCH), sinEscribir(CAP_DAC_OVERRIDE);
            if (!sinLeer.hecho() || !sinEscribir.hecho()) QSKIP("no se puede dejar de ser root");
            r = takeOwnFolder(folder);
        } else {
            r = takeOwnFolder(folder);
        }
        QCOMPARE(int(r.why), why);
        QCOMPARE(r.ok(), why == int(OwnFolder::Why::None));
        QCOMPARE(r.refused(), what == QLatin1String("link") || what == QLatin1String("dangling")
                                  || what == QLatin1String("foreign") || what == QLatin1String("foreign closed")
                                  || what == QLatin1String("mounted"));
        QCOMPARE(r.text(), text);
        // made for this user only; one that stood there keeps its mode
        if (what == QLatin1String("missing")) QCOMPARE(bv::test::modeOf(folder), QStringLiteral("700"));
        if (what == QLatin1String("own")) QCOMPARE(bv::test::modeOf(folder), QStringLiteral("755"));
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"documento.txt"});
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("nada"))));
        if (what.startsWith(QLatin1String("foreign")) && !what.endsWith(QLatin1String("file")))
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 0) == 0);
    }

    // A name taken by a file of ours in one step, what stood there kept aside: put back over our
    // file (never over what was put there meanwhile), or removed; kept by a second name or a copy
    // where the file system cannot exchange two names; a folder is never taken; and no sweep of
    // another run takes what is kept aside while it is held.
    void placingKeepsWhatStoodThere_data()
    {
        QTest::addColumn<QString>("before");  // what stands at the name: nothing, file, link, folder
        QTest::addColumn<bool>("exchange");   // whether the file system exchanges two names
        for (const bool exchange : {true, false}) {
            const char *fs = exchange ? "" : ", no exchange";
            QTest::addRow("nothing%s", fs) << "nothing" << exchange;
            QTest::addRow("a file%s", fs) << "file" << exchange;
            QTest::addRow("a folder%s", fs) << "folder" << exchange;
        }
        QTest::newRow("a link") << "link" << true;
    }
    void placingKeepsWhatStoodThere()
    {
        QFETCH(QString, before);
        QFETCH(bool, exchange);
        setExchangeAvailable(exchange);
        const auto restore = qScopeGuard([] { setExchangeAvailable(true); });
        QTemporaryDir dir, elsewhere;
        const QString target = dir.filePath(QStringLiteral("Comun.bak.crc"));
        const QString pointed = elsewhere.filePath(QStringLiteral("apuntado"));
        QVERIFY(bv::test::writeFile(pointed, "apuntado"));
        if (before == QLatin1String("file")) QVERIFY(bv::test::writeFile(target, "anterior"));
        if (before == QLatin1String("link")) QVERIFY(QFile::link(pointed, target));
        if (before == QLatin1String("folder")) QVERIFY(QDir().mkdir(target));
        auto ours = [&](const QByteArray &bytes) {
            TempFile t(dir.path(), QStringLiteral("Comun.bak.crc"), QStringLiteral("parcial"));
            t.write(bytes);
            return t;
        };
        auto entries = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };

        TempFile mark = ours("marca");
        SetAside previous;
        if (before == QLatin1String("folder")) {
            QVERIFY(!mark.placeKeeping(target, previous));
            QCOMPARE(mark.error(), EISDIR);
            QVERIFY(QFileInfo(target).isDir());
            mark.discard();
            QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});
            return;
        }
        QVERIFY(mark.placeKeeping(target, previous));
        QCOMPARE(bv::test::readFile(target), QByteArray("marca"));
        QCOMPARE(bv::test::readFile(pointed), QByteArray("apuntado"));
        if (before == QLatin1String("nothing")) {
            QVERIFY(previous.path().isEmpty());
        } else {
            QCOMPARE(stemOf(previous.path(), QStringLiteral("parcial")), QStringLiteral("Comun.bak.crc"));
            if (before == QLatin1String("file")) QCOMPARE(bv::test::readFile(previous.path()), QByteArray("anterior"));
            else QCOMPARE(QFileInfo(previous.path()).symLinkTarget(), pointed);
            // held: neither a sweep of this process nor another's takes it
            QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 0);
            QProcess other;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("BV_SAFEFILES_SWEEP"), dir.path());
            other.setProcessEnvironment(env);
            other.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(other.waitForFinished(20000));
            QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("0"));
            QVERIFY(QFileInfo::exists(previous.path()) || QFileInfo(previous.path()).isSymLink());
        }
        // put back over our file, in one step
        QVERIFY(previous.putBack());
        if (before == QLatin1String("nothing")) QCOMPARE(entries(), QStringList());
        else if (before == QLatin1String("file")) QCOMPARE(bv::test::readFile(target), QByteArray("anterior"));
        else QCOMPARE(QFileInfo(target).symLinkTarget(), pointed);
        if (before != QLatin1String("nothing")) QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});

        // taken again and what stood there removed: ours stays
        TempFile second = ours("nueva");
        QVERIFY(second.placeKeeping(target, previous));
        previous.remove();
        QCOMPARE(bv::test::readFile(target), QByteArray("nueva"));
        QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});

        // something put at the name meanwhile is never replaced by the putting back
        TempFile third = ours("tercera");
        QVERIFY(third.placeKeeping(target, previous));
        QVERIFY(bv::test::writeFile(dir.filePath(QStringLiteral("otro")), "puesto entretanto"));
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("otro")), target));
        QVERIFY(!previous.putBack());
        QCOMPARE(bv::test::readFile(target), QByteArray("puesto entretanto"));
        // left aside by a run that ended there: the next sweep takes it
        const QString left = previous.path();
        previous = SetAside();
        QCOMPARE(leftovers(dir.path(), QStringLiteral("parcial")), QStringList{left});
        QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 1);
        QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});
    }

    // Where the file system can neither exchange two names nor link one file twice, what stood
    // at the name is kept by a copy before it is replaced; where it cannot even be read, the name
    // is not taken, with the system's reason, and what stood there stays as it was.
    void placingWithoutExchangeNorLinks()
    {
        setExchangeAvailable(false);
        setLinksAvailable(false);
        const auto restore = qScopeGuard([] {
            setExchangeAvailable(true);
            setLinksAvailable(true);
        });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Comun.bak.crc"));
        QVERIFY(bv::test::writeFile(target, "anterior"));
        auto entries = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };
        auto ours = [&](const QByteArray &bytes) {
            TempFile t(dir.path(), QStringLiteral("Comun.bak.crc"), QStringLiteral("parcial"));
            t.write(bytes);
            return t;
        };

        // readable: kept by a copy, held from sweeps, and put back
        TempFile mark = ours("marca");
        SetAside previous;
        QVERIFY(mark.placeKeeping(target, previous));
        QCOMPARE(bv::test::readFile(target), QByteArray("marca"));
        QCOMPARE(bv::test::readFile(previous.path()), QByteArray("anterior"));
        QCOMPARE(sweep(dir.path(), QStringLiteral("parcial")), 0);
        QVERIFY(previous.putBack());
        QCOMPARE(bv::test::readFile(target), QByteArray("anterior"));
        QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});

        // unreadable, as for an ordinary user: refused, and nothing replaced
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions()));
        const auto readable = qScopeGuard([&] { QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
        TempFile refused = ours("marca");
        {
            const bv::test::SinCapacidad sinLeer(CAP_DAC_READ_SEARCH), sinEscribir(CAP_DAC_OVERRIDE);
            if (::geteuid() == 0 && (!sinLeer.hecho() || !sinEscribir.hecho())) QSKIP("no se puede dejar de ser root");
            QVERIFY(!refused.placeKeeping(target, previous));
        }
        QCOMPARE(refused.error(), EACCES);
        QVERIFY(previous.path().isEmpty());
        refused.discard();
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(bv::test::readFile(target), QByteArray("anterior"));
        QCOMPARE(entries(), QStringList{QStringLiteral("Comun.bak.crc")});
    }

    // Another user's file is replaced only by one of theirs: never put aside, never replaced.
    void renamingOverOwnFilesOnly()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Comun.bak.crc"));
        const QString from = dir.filePath(QStringLiteral("nuevo"));
        QVERIFY(bv::test::writeFile(from, "nuevo"));
        QVERIFY(renameOverOwn(from, target));  // nothing stood there
        QCOMPARE(bv::test::readFile(target), QByteArray("nuevo"));
        QVERIFY(bv::test::writeFile(from, "otra vez"));
        QVERIFY(renameOverOwn(from, target));
        QCOMPARE(bv::test::readFile(target), QByteArray("otra vez"));
        QVERIFY(bv::test::writeFile(from, "x"));
        QVERIFY(QFile::remove(target) && QDir().mkdir(target));
        QVERIFY(!renameOverOwn(from, target));
        QVERIFY(QDir().rmdir(target) && bv::test::writeFile(target, "de otro"));
        if (::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
            QVERIFY(!renameOverOwn(from, target));
            QCOMPARE(bv::test::readFile(target), QByteArray("de otro"));
        }
        QCOMPARE(bv::test::readFile(from), QByteArray("x"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString scenario = qEnvironmentVariable("BV_SAFEFILES_SCENARIO");
    const QString work = QStringLiteral("/tmp/prueba");
    if (scenario == QLatin1String("registro"))
        return QDir().mkpath(work) ? registerScenario(work, qEnvironmentVariable("BV_SAFEFILES_ROW")) : 2;
    if (scenario == QLatin1String("montajes")) return mountsScenario(work);
    const QString childFolder = qEnvironmentVariable("BV_SAFEFILES_CHILD");
    if (!childFolder.isEmpty()) return runChild(childFolder);
    // another run's sweep: how many it removed
    const QString sweptFolder = qEnvironmentVariable("BV_SAFEFILES_SWEEP");
    if (!sweptFolder.isEmpty()) {
        fprintf(stdout, "%d\n", sweep(sweptFolder, QStringLiteral("parcial")));
        return 0;
    }
    TstSafeFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safefiles.moc"
