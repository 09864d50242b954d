#include "runlock.h"

#include "safefiles.h"

#include <QFile>
#include <QList>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#else
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#endif

namespace bv {

namespace {
std::function<void(const QString &)> g_judging;
std::function<int(const QString &)> g_making;
}

void RunLock::setJudgingHook(std::function<void(const QString &)> hook)
{
    g_judging = std::move(hook);
}

void RunLock::setMakingHook(std::function<int(const QString &)> hook)
{
    g_making = std::move(hook);
}

RunLock::RunLock(const QString &path, std::chrono::seconds othersHold) : m_path(path), m_othersHold(othersHold) {}

RunLock::~RunLock()
{
    unlock();
}

#ifdef Q_OS_UNIX

namespace {

using std::chrono::steady_clock;

// How many times a run makes the file again when another run took its name in the meantime.
constexpr int kRounds = 8;
// How often a run waiting for a held lock judges it afresh.
constexpr std::chrono::milliseconds kJudgeAgain{250};
// The lock runs waiting for this one take turns on, beside it: held by the run whose turn is next.
constexpr const char kTurn[] = ".turno";
// How long this lock may stand free while a run waits for its turn, before that run takes it
// without a turn: the run whose turn it is takes it within moments of its going; one that does not
// has stopped. (A lock left by a run that is gone, which a run whose turn it is would have taken
// away, is judged as the wait ends.)
constexpr std::chrono::milliseconds kTurnMissed{1000};

// The run a lock file names.
struct Holder
{
    qint64 pid = 0;
    QString host;
    QByteArray machine, boot;  // this computer's and this boot's ids, where written
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file `judged` still stands as it was: the same file, neither written nor cut.
bool unchanged(const struct stat &now, const struct stat &judged)
{
    return sameFile(now, judged) && now.st_size == judged.st_size && now.st_mtim.tv_sec == judged.st_mtim.tv_sec
           && now.st_mtim.tv_nsec == judged.st_mtim.tv_nsec;
}

// The native lock: 0 when taken, EWOULDBLOCK while another handle holds it, another error
// where the file system keeps no such locks.
int tryNativeLock(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// The name of this process's program file, as QLockFile writes it.
QByteArray programName()
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n <= 0) return {};
    target.truncate(n);
    if (target.endsWith(" (deleted)")) target.chop(10);
    return target.mid(target.lastIndexOf('/') + 1);
}

QByteArray contents()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + programName() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
}

// What the file open at `fd` holds from its start, `most` bytes at the most: false (errno says
// why) where it could not be read.
bool readFromStart(int fd, qsizetype most, QByteArray &data)
{
    data = QByteArray(most, '\0');
    qint64 got = 0;
    while (got < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + got, size_t(data.size() - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += n;
    }
    data.truncate(got);
    return true;
}

// The run the file open at `fd` names: its process, program and computer lines whole, at least.
// `err` is the system's error where it could not be read (0 otherwise).
std::optional<Holder> readHolder(int fd, int &err)
{
    QByteArray data;
    err = readFromStart(fd, 4096, data) ? 0 : errno;
    QList<QByteArray> lines = data.split('\n');
    if (!lines.isEmpty()) lines.removeLast();  // what follows the last end of line: nothing, or a line not written whole
    if (lines.size() < 3) return std::nullopt;
    Holder h;
    bool ok = false;
    h.pid = lines.at(0).toLongLong(&ok);
    if (!ok || h.pid <= 0) return std::nullopt;
    h.host = QString::fromUtf8(lines.at(2));
    if (lines.size() > 3) h.machine = lines.at(3);
    if (lines.size() > 4) h.boot = lines.at(4);
    return h;
}

bool onThisComputer(const Holder &h)
{
    if (!h.machine.isEmpty()) {
        const QByteArray ours = QSysInfo::machineUniqueId();
        if (!ours.isEmpty()) return h.machine == ours;
    }
    return h.host.isEmpty() || h.host == QSysInfo::machineHostName();
}

// Whether the run `h` names is certainly over: a process of this computer that is gone, or one
// of a boot that has ended.
bool holderGone(const Holder &h)
{
    if (!onThisComputer(h)) return false;
    if (!h.boot.isEmpty() && h.boot != QSysInfo::bootUniqueId()) return true;
    if (h.pid > std::numeric_limits<pid_t>::max()) return true;
    return ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH;
}

// How long from now the file `judged` counts as written less than `hold` ago (by whole seconds
// of its time; more than `hold` by a clock ahead of this computer's): none or less once it does
// not.
std::chrono::nanoseconds heldFor(const struct stat &judged, std::chrono::seconds hold)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(judged.st_mtim.tv_sec - now.tv_sec) + hold - std::chrono::nanoseconds(now.tv_nsec);
}

enum class Watched { Stood, Gone, Changed };

// Watches the name until `end` while the file `judged` stands there as it was, every `every`:
// whether it did, went, or was written or replaced meanwhile. `enough`, asked at each look, ends
// the watch sooner (as Stood).
Watched watchUntil(const QByteArray &name, steady_clock::time_point end, const struct stat &judged,
                   std::chrono::milliseconds every = std::chrono::milliseconds(5),
                   const std::function<bool()> &enough = {})
{
    for (;;) {
        struct stat now {};
        if (::lstat(name.constData(), &now) != 0) return errno == ENOENT ? Watched::Gone : Watched::Changed;
        if (!sameFile(now, judged)) return Watched::Gone;
        if (!unchanged(now, judged)) return Watched::Changed;
        if (steady_clock::now() >= end || (enough && enough())) return Watched::Stood;
        QThread::msleep(every.count());
    }
}

// A wait for a lock that other runs may take and let go in turn meanwhile: over once what stands
// at the lock's name has stood as it was for `still` (a run that stopped, or one of another
// computer within its time), or after `atMost` in all, however busy the lock.
class Waiting
{
public:
    Waiting(const QByteArray &name, std::chrono::milliseconds still, std::chrono::milliseconds atMost)
        : m_name(name), m_still(still), m_since(steady_clock::now()), m_end(m_since + atMost)
    {
        m_exists = ::lstat(m_name.constData(), &m_seen) == 0;
    }
    // Looks at the name again: a run that took the lock, let it go or wrote it starts the wait
    // for stillness again.
    void look()
    {
        struct stat now {};
        const bool exists = ::lstat(m_name.constData(), &now) == 0;
        if (exists == m_exists && (!exists || unchanged(now, m_seen))) return;
        m_exists = exists;
        m_seen = now;
        m_since = steady_clock::now();
    }
    // The wait is not over before `when` (within `atMost`), whatever stands at the name meanwhile.
    void notBefore(steady_clock::time_point when) { m_notBefore = std::max(m_notBefore, when); }
    steady_clock::time_point until() const { return std::min(std::max(m_since + m_still, m_notBefore), m_end); }
    bool over() const { return steady_clock::now() >= until(); }
    steady_clock::time_point end() const { return m_end; }
    // Whether nothing has stood at the name for `free`, as far as the looks tell.
    bool freeFor(std::chrono::milliseconds free) const { return !m_exists && steady_clock::now() - m_since >= free; }

private:
    QByteArray m_name;
    std::chrono::milliseconds m_still;
    bool m_exists = false;
    struct stat m_seen {};
    steady_clock::time_point m_since, m_end, m_notBefore;
};

// Watches the name for kWriting while the file `judged` stands there as it was.
Watched watchFor(const QByteArray &name, const struct stat &judged)
{
    return watchUntil(name, steady_clock::now() + RunLock::kWriting, judged, std::chrono::milliseconds(25));
}

struct Closing
{
    int fd;
    ~Closing()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Removes the file `file` (open at `fd`, whose native lock this run holds) from the name,
// where the name still holds it as it was, and lets the handle go. A share that does not remove
// a file while it is open (EBUSY) has it removed once closed, the name checked again before each
// try (safefiles::unlessBusy()): there the file is known by itself and its size, not its times,
// which such a share stamps again as the handle that wrote it closes. 0 when it is gone from
// the name (or the name holds another file), else the system's error.
int removeHeld(const QByteArray &name, int &fd, const struct stat &file)
{
    const bool gone = safefiles::unlessBusy([&] {
        struct stat now {};
        const bool same = ::lstat(name.constData(), &now) == 0
                          && (fd >= 0 ? unchanged(now, file) : sameFile(now, file) && now.st_size == file.st_size);
        const bool done = !same || ::unlink(name.constData()) == 0 || errno == ENOENT;
        const int err = errno;
        if (fd >= 0) ::close(fd);
        fd = -1;
        errno = err;
        return done;
    });
    return gone ? 0 : errno;
}

} // namespace

bool RunLock::isLocked() const
{
    return m_fd >= 0;
}

bool RunLock::tryAgain(int err) const
{
    if (!safefiles::passingError(err, m_path) || steady_clock::now() >= m_passingUntil) return false;
    QThread::msleep(50);
    return true;
}

RunLock::State RunLock::tryLock()
{
    return attempt(steady_clock::now() + kPassing);
}

RunLock::State RunLock::attempt(steady_clock::time_point passingUntil)
{
    if (m_fd >= 0) return State::Taken;
    m_holderPid = 0;
    m_holderHost.clear();
    m_heldHere = true;
    m_error = 0;
    m_heldUntil.reset();
    m_passingUntil = passingUntil;
    const QByteArray name = QFile::encodeName(m_path);
    // (a share may keep for a moment the name of a file another computer removed while a handle
    // was still open on it, and refuse to make or open a file there meanwhile: tryAgain())
    for (int round = 0; round < kRounds;) {
        int fd = -1;
        if (const int refused = g_making ? g_making(m_path) : 0; refused != 0)
            errno = refused;
        else
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0) {
            switch (hold(fd)) {
            case Made::Held:
                return State::Taken;
            case Made::Failed:
                if (tryAgain(m_error)) continue;
                return State::Failed;
            case Made::Lost:
                ++round;
                continue;
            }
        }
        if (errno != EEXIST) {
            m_error = errno;
            if (tryAgain(m_error)) continue;
            return State::Failed;
        }
        m_error = 0;
        switch (judge()) {
        case Verdict::Gone:
            ++round;
            continue;
        case Verdict::Held:
            return State::Held;
        case Verdict::InTheWay:
            if (tryAgain(m_error)) continue;
            return State::InTheWay;
        case Verdict::Failed:
            if (tryAgain(m_error)) continue;
            return State::Failed;
        }
    }
    return State::Held;  // taken again each time: other runs are using it
}

RunLock::State RunLock::tryLock(std::chrono::milliseconds still, std::chrono::milliseconds atMost)
{
    if (m_fd >= 0) return State::Taken;
    const QByteArray name = QFile::encodeName(m_path);
    Waiting waiting(name, still, atMost);
    // Tried, a share's passing refusals again until the wait's end; another computer's lock,
    // which stands unchanged while its run writes, is waited for until it no longer counts as held
    // (a killed writer's is then taken over).
    auto tried = [&] {
        const State state = attempt(waiting.end());
        if (state == State::Held && m_heldUntil) waiting.notBefore(*m_heldUntil);
        return state;
    };
    const QString turnPath = m_path + QLatin1String(kTurn);
    const QByteArray turnName = QFile::encodeName(turnPath);
    struct stat turnSeen {};
    if (::lstat(turnName.constData(), &turnSeen) != 0) {
        // nobody waiting for a turn: tried at once, as a lone run takes it
        const State state = tried();
        if (state != State::Held) return state;
    }

    // Its turn first: while it holds the turn lock, a run that has just let this one go and comes
    // back for it waits for the turn too, and the waiting run takes this one as it goes.
    RunLock turn(turnPath, m_othersHold);
    for (bool turns = true; turns && !waiting.over();) {
        // (once: a turn the share refuses for a moment is done without)
        switch (turn.attempt(steady_clock::now())) {
        case State::Taken:
            turns = false;
            break;
        case State::Held:
            if (::lstat(turnName.constData(), &turnSeen) != 0) break;  // gone already
            // (this lock watched meanwhile, for the wait's end, and for a run whose turn it is
            // that has stopped)
            watchUntil(turnName, steady_clock::now() + kJudgeAgain, turnSeen, std::chrono::milliseconds(5), [&] {
                waiting.look();
                turns = !waiting.freeFor(kTurnMissed);
                return !turns || waiting.over();
            });
            break;
        case State::InTheWay:
        case State::Failed:
            turns = false;  // (no turn can be had: this lock is waited for alone)
            break;
        }
    }

    for (;;) {
        const State state = tried();
        if (state != State::Held) return state;
        waiting.look();
        // (another computer's lock found held for a time that ends within the wait is tried
        // again once that time is over, however near its end it was found)
        if (waiting.over() && !(m_heldUntil && *m_heldUntil < waiting.end())) return State::Held;
        struct stat held {};
        if (::lstat(name.constData(), &held) != 0) continue;  // gone already
        // (standing as it was, it is judged afresh now and then)
        if (watchUntil(name, std::min(waiting.until(), steady_clock::now() + kJudgeAgain), held) != Watched::Stood)
            waiting.look();
    }
}

bool RunLock::waitWhileHeld(std::chrono::milliseconds wait)
{
    const auto end = steady_clock::now() + wait;
    const QByteArray name = QFile::encodeName(m_path);
    for (;;) {
        struct stat now {};
        if (::lstat(name.constData(), &now) != 0) return true;
        // (standing as it was, it is judged afresh now and then)
        if (watchUntil(name, std::min(end, steady_clock::now() + kJudgeAgain), now) != Watched::Stood) continue;
        if (steady_clock::now() >= end) return false;
        switch (judge()) {
        case Verdict::Gone:
        case Verdict::Held:
            break;
        case Verdict::InTheWay:
        case Verdict::Failed:
            return false;
        }
    }
}

// The file just made at the name, open at `fd`: held once the native lock is taken and the name
// still holds it (a run that found it empty a moment ago may have removed it), then written, and
// read back as the file system holds it.
RunLock::Made RunLock::hold(int fd)
{
    const QByteArray name = QFile::encodeName(m_path);
    const int native = tryNativeLock(fd);
    struct stat mine {}, atName {};
    int looked = 0;
    // (a name the share refuses to show for a moment looked at again; one that is gone is lost)
    while (native != EWOULDBLOCK && ::lstat(name.constData(), &atName) != 0) {
        looked = errno;
        if (looked == ENOENT || !tryAgain(looked)) break;
        looked = 0;
    }
    if (native == EWOULDBLOCK || ::fstat(fd, &mine) != 0 || looked != 0 || !sameFile(mine, atName)) {
        ::close(fd);  // (one held by another run is that run's to remove)
        if (native == EWOULDBLOCK) QThread::msleep(20);
        return Made::Lost;
    }
    const QByteArray data = contents();
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : ENOSPC;
            int handle = fd;
            struct stat now {};
            if (::fstat(handle, &now) == 0)
                removeHeld(name, handle, now);  // still ours: held, and checked above
            else
                ::close(handle);
            return Made::Failed;
        }
        written += n;
    }
    ::fdatasync(fd);  // where the disk cannot say it, the lock still holds
    m_fd = fd;
    // (another computer's run that made it at the same moment through its own client of a share,
    // and wrote in it last, holds it: this run's handle goes, the file stays)
    if (!stillHeld()) {
        abandon();
        return Made::Lost;
    }
    return Made::Held;
}

// What stands at the name, which could not be made: held by a living run, or stale and removed
// (Gone: try again), or not this user's lock to judge.
RunLock::Verdict RunLock::judge()
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return Verdict::Gone;
        m_error = errno;
        return Verdict::InTheWay;  // a link (ELOOP), or a file this user may not read
    }
    Closing closing{fd};
    if (g_judging) g_judging(m_path);
    struct stat judged {};
    if (safefiles::fstatAsItIs(fd, judged) != 0) {
        // gone since it was opened, where the share looks a file up by its name
        if (errno == ENOENT || errno == ESTALE) return Verdict::Gone;
        m_error = errno;
        return Verdict::Failed;
    }
    if (!S_ISREG(judged.st_mode)) return Verdict::InTheWay;
    int unread = 0;
    const std::optional<Holder> named = readHolder(fd, unread);
    if (unread != 0) {
        m_error = unread;  // (not taken for one that names nobody)
        return Verdict::Failed;
    }
    if (named) {
        m_holderPid = named->pid;
        m_holderHost = named->host;
        m_heldHere = onThisComputer(*named);
    }

    // An empty file, or one that names nobody, may be a living run's between making it and
    // writing it: it is left alone (not even its native lock tried, which that run is about to
    // take) for as long as that takes.
    if (!named) {
        switch (watchFor(name, judged)) {
        case Watched::Gone:
        case Watched::Changed:
            return Verdict::Gone;  // judged again
        case Watched::Stood:
            break;
        }
    }
    const int native = tryNativeLock(fd);
    if (native == EWOULDBLOCK) return Verdict::Held;
    if (named && !onThisComputer(*named)) {
        // Another computer's: this disk may not carry its native lock here, and its process
        // cannot be looked at. Held for as long as a run there can need it; older, a leftover of
        // a computer that stopped.
        if (const auto left = heldFor(judged, m_othersHold); left.count() > 0) {
            m_heldUntil = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(left);
            return Verdict::Held;
        }
    } else if (named && !holderGone(*named)) {
        // where the disk keeps no native locks, the process it names may hold it
        if (native != 0) return Verdict::Held;
        // Not held by the living process it names: that process's number was a killed run's,
        // or its run has let it go and is about to remove it. It is watched once more, let go
        // meanwhile (a share that will not remove an open file would keep that run from
        // removing it), then held again while it is still the file judged.
        ::close(closing.fd);
        closing.fd = -1;
        switch (watchFor(name, judged)) {
        case Watched::Gone:
        case Watched::Changed:
            return Verdict::Gone;
        case Watched::Stood:
            break;
        }
        closing.fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (closing.fd < 0) {
            if (errno == ENOENT) return Verdict::Gone;
            m_error = errno;
            return Verdict::InTheWay;
        }
        struct stat again {};
        if (::fstat(closing.fd, &again) != 0 || !unchanged(again, judged)) return Verdict::Gone;  // judged afresh
        if (tryNativeLock(closing.fd) == EWOULDBLOCK) return Verdict::Held;
    }

    // Stale. Removed only while it is this user's own, and still the file judged: what took its
    // name meanwhile is judged afresh. (Others remove such a file only while holding it, as this
    // run now does, and its holder removes it before letting it go: nobody can put another file
    // at the name between the check and the removal.)
    if (!safefiles::ownedHere(m_path)) {
        // (gone from the name, or another file there, since it was judged: judged afresh)
        struct stat now {};
        if (::lstat(name.constData(), &now) != 0) {
            if (errno == ENOENT) return Verdict::Gone;
            m_error = errno;
            return Verdict::Failed;
        }
        return sameFile(now, judged) ? Verdict::InTheWay : Verdict::Gone;
    }
    if (const int err = removeHeld(name, closing.fd, judged); err != 0) {
        m_error = err;
        return Verdict::Failed;
    }
    m_holderPid = 0;
    m_holderHost.clear();
    m_heldHere = true;
    m_removedStale = true;
    return Verdict::Gone;
}

bool RunLock::stillHeld() const
{
    for (;;) {
        int err = 0;
        switch (heldNow(err)) {
        case Check::Ours:
            return true;
        case Check::NotOurs:
            return false;
        case Check::Unknown:
            if (!tryAgain(err)) return false;
            break;
        }
    }
}

RunLock::Check RunLock::heldNow(int &err) const
{
    if (m_fd < 0) return Check::NotOurs;
    const QByteArray name = QFile::encodeName(m_path);
    auto unknown = [&err] {
        err = errno;
        return errno == ENOENT || errno == ESTALE ? Check::NotOurs : Check::Unknown;
    };
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // (a share that shows this user's own files as another's may not let this one be opened
    // again: it is read through this run's handle then, as the file system holds it)
    if (fd < 0 && errno != EACCES && errno != EPERM) return unknown();
    Closing closing{fd};
    const int from = fd >= 0 ? fd : m_fd;
    struct stat atName {}, mine {}, named {};
    if (safefiles::fstatAsItIs(from, atName) != 0 || ::fstat(m_fd, &mine) != 0) return unknown();
    if (!sameFile(atName, mine)) return Check::NotOurs;
    if (::lstat(name.constData(), &named) != 0) return unknown();
    if (!sameFile(named, mine)) return Check::NotOurs;
    const QByteArray ours = contents();
    QByteArray data;
    if (!readFromStart(from, ours.size() + 1, data)) return unknown();
    return data == ours ? Check::Ours : Check::NotOurs;
}

void RunLock::abandon()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

void RunLock::unlock()
{
    if (m_fd < 0) return;
    // removed while held, so that nobody judges it stale in between (on a share that keeps an
    // open file, once closed: a run that finds it then watches it go)
    struct stat mine {};
    if (::fstat(m_fd, &mine) == 0) {
        removeHeld(QFile::encodeName(m_path), m_fd, mine);
    } else {
        ::close(m_fd);
        m_fd = -1;
    }
}

#else

bool RunLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

RunLock::State RunLock::tryLock()
{
    if (isLocked()) return State::Taken;
    m_heldHere = true;
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) return State::Taken;
    if (m_lock->error() == QLockFile::LockFailedError) {
        QString app;
        m_lock->getLockInfo(&m_holderPid, &m_holderHost, &app);
        m_heldHere = m_holderHost.isEmpty() || m_holderHost == QSysInfo::machineHostName();
        return State::Held;
    }
    m_error = EIO;
    return State::Failed;
}

RunLock::State RunLock::tryLock(std::chrono::milliseconds still, std::chrono::milliseconds atMost)
{
    const QDeadlineTimer end(atMost);
    QDeadlineTimer quiet(still);
    auto look = [&] {
        const QFileInfo info(m_path);
        return info.exists() ? info.lastModified() : QDateTime();
    };
    QDateTime seen = look();
    for (;;) {
        const State state = tryLock();
        if (state != State::Held || end.hasExpired() || quiet.hasExpired()) return state;
        QThread::msleep(20);
        if (const QDateTime now = look(); now != seen) {
            seen = now;
            quiet.setRemainingTime(still);
        }
    }
}

bool RunLock::stillHeld() const
{
    return isLocked();
}

void RunLock::abandon()
{
    unlock();
}

void RunLock::unlock()
{
    if (m_lock) m_lock->unlock();
}

bool RunLock::waitWhileHeld(std::chrono::milliseconds wait)
{
    const QDeadlineTimer end(wait);
    for (;;) {
        if (!QFileInfo::exists(m_path)) return true;
        if (end.hasExpired()) return false;
        QThread::msleep(20);
    }
}

#endif

} // namespace bv
