#include "safefiles.h"

#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bv::safefiles {

namespace {

// The computer's part of a temporary's name: letters, digits, '_' and '-' only.
QString computerTag()
{
    static const QString tag = [] {
        QString t = bv::computerName().left(40);
        for (QChar &c : t)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-')) c = QLatin1Char('_');
        return t.isEmpty() ? QStringLiteral("equipo") : t;
    }();
    return tag;
}

// `stem` cut at its end so that a temporary's whole name, made of it and `kind`, fits the
// file systems' limit of 255 bytes a name (the journals beside a temporary add 8 more).
QString fittingStem(const QString &stem, const QString &kind)
{
    const qsizetype room = 255 - 8 - QFile::encodeName(QStringLiteral(".-%1-XXXXXX.%2").arg(computerTag(), kind)).size();
    QString s = stem;
    while (!s.isEmpty() && QFile::encodeName(s).size() > room) s.chop(1);
    return s;
}

QString randomPart()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return s;
}

// A new name for a temporary of `kind` in `folder`: `.<stem>-<computer>-XXXXXX.<kind>`.
QString temporaryPath(const QString &folder, const QString &stem, const QString &kind)
{
    return folder + QStringLiteral("/.") + stem + QLatin1Char('-') + computerTag() + QLatin1Char('-') + randomPart()
           + QLatin1Char('.') + kind;
}

// The temporaries this process has open: a sweep in this process leaves them alone even where
// the file system's locks do not tell one holder of this process from another.
struct Live
{
    QMutex mutex;
    QSet<QString> paths;
};
Live &live()
{
    static Live l;
    return l;
}
void setLive(const QString &path, bool on)
{
    QMutexLocker lock(&live().mutex);
    if (on) live().paths.insert(path);
    else live().paths.remove(path);
}
bool isLive(const QString &path)
{
    QMutexLocker lock(&live().mutex);
    return live().paths.contains(path);
}

#ifdef Q_OS_UNIX
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Takes `fd`, opened without blocking, into `file` when it is a regular file; closes it otherwise.
ReadState adopt(int fd, const QString &path, QFile &file, QIODevice::OpenMode mode)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadState::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadState::Unreadable;
    }
    return ReadState::Ok;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file `dev`/`ino` stands at `path` itself.
bool stillAt(const QByteArray &path, unsigned long long dev, unsigned long long ino)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Removes from the register open at `dirfd` the entries that no run holds any more, made over a
// minute ago (a new one may not be locked yet): a killed run's temporary, or one whose folder is
// gone. (A temporary left without its entry is still a leftover: no run holds it.)
void forgetDeadEntries(int dirfd)
{
    const int own = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0) ::close(own);
        return;
    }
    const time_t old = ::time(nullptr) - 60;
    while (const dirent *d = ::readdir(dir)) {
        if (d->d_name[0] != '.' || std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        const int fd = ::openat(dirfd, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < old && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirfd, d->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// This user's living temporaries on this computer are registered (see detail::LiveEntry) in
// folders of this user's own in /tmp: on the local disk, whatever the folders the temporaries are
// in, so that no handle on a share is kept open to hold them; and the same for every run of this
// user, from the desktop or from cron (not taken from the environment, which a scheduled run does
// not share). Their names are not known in advance ('.bv-temporales-<uid>-XXXXXX', made new), and
// a folder counts only for what it is: a real folder, not a link, of this user's, that no one
// else may write in. So another user can neither take the register's name first nor slip a
// folder of theirs in, and /tmp's sticky bit keeps them from renaming or removing ours. Two runs
// that start at once may each make one: every sweep looks in all of them.
const char kRegistryBase[] = "/tmp";

QByteArray registryPrefix()
{
    return ".bv-temporales-" + QByteArray::number(::geteuid());
}

// Whether /tmp keeps what this user makes in it from other users: a folder of root's or this
// user's that others may not write in, or whose sticky bit keeps them from renaming or removing
// what is not theirs.
bool registryBaseIsSafe()
{
    struct stat st {};
    if (::stat(kRegistryBase, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX);
}

// Whether the folder open at `fd` is a register of this user's: a real folder of this user's
// that no one else may write in.
bool ownRegister(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Every register folder of this user's in /tmp, by its path; with `forget`, the entries that no
// run holds any more are first cleared from each.
QList<QByteArray> registerFolders(bool forget = false)
{
    QList<QByteArray> found;
    if (!registryBaseIsSafe()) return found;
    DIR *dir = ::opendir(kRegistryBase);
    if (!dir) return found;
    const QByteArray prefix = registryPrefix();
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        // (the name without a random part is what earlier versions made)
        if (!name.startsWith(prefix) || (name.size() > prefix.size() && name.at(prefix.size()) != '-')) continue;
        const QByteArray path = QByteArray(kRegistryBase) + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (ownRegister(fd)) {
            if (forget) forgetDeadEntries(fd);
            found << path;
        }
        ::close(fd);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// The register folder this process makes its entries in: one of this user's found in /tmp (not
// one at the name earlier versions made, which is only looked in), or a new one. Empty where no
// such folder can be had (then no sweep takes anything).
const QByteArray &registryFolder()
{
    static const QByteArray folder = [] {
        const QByteArray earlier = QByteArray(kRegistryBase) + '/' + registryPrefix();
        for (const QByteArray &f : registerFolders(true))
            if (f != earlier) return f;
        if (!registryBaseIsSafe()) return QByteArray();
        QByteArray made = QByteArray(kRegistryBase) + '/' + registryPrefix() + "-XXXXXX";
        if (!::mkdtemp(made.data())) return QByteArray();
        const int fd = ::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool own = fd >= 0 && ownRegister(fd);
        if (fd >= 0) ::close(fd);
        return own ? made : QByteArray();
    }();
    return folder;
}

// The entry of the temporary named `fileName` in this process's register.
QByteArray entryPath(const QString &fileName)
{
    return registryFolder() + '/' + QFile::encodeName(fileName);
}

// An entry of a temporary that no run holds: open and locked, so that it can be removed once its
// temporary is gone.
struct StaleEntry
{
    QByteArray path;
    int fd = -1;
};

// Whether the temporary named `fileName` is held by a living run: its entry is held in one of
// `registers`. Where it is not, `stale` holds its entries, opened and locked (the caller removes
// them after the temporary, and closes them); it is empty where there is none.
bool entryHeld(const QString &fileName, const QList<QByteArray> &registers, QList<StaleEntry> &stale)
{
    stale.clear();
    const auto drop = [&] {
        for (const StaleEntry &e : std::as_const(stale)) ::close(e.fd);
        stale.clear();
    };
    for (const QByteArray &folder : registers) {
        const QByteArray path = folder + '/' + QFile::encodeName(fileName);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            drop();
            return true;  // what cannot be looked at is left alone
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            drop();
            return true;
        }
        stale.append({path, fd});
    }
    return false;
}

// The owner that what this program makes on each disk shows, learned from files made there. A
// disk is known by its device number only while the mounts stay as they were: the system gives a
// new mount the number of one that is gone (a share unmounted and another folder mounted, say), so
// what was learned is forgotten once anything was mounted or unmounted since.
struct Owners
{
    QMutex mutex;
    QHash<unsigned long long, uid_t> byDisk;
    int mounts = -1;  // this process's table of mounts, which tells when it changes
    pid_t reader = 0;  // the process that opened it (a child has a table of its own)
};
Owners &owners()
{
    static Owners o;
    return o;
}
// Forgets what was learned where the mounts changed since it was (with the mutex held): the table
// of mounts marks a change for whoever has it open, until it is polled. (Where it cannot be read,
// a disk is known by its number for the process's life.)
void forgetOnNewMounts(Owners &o)
{
    if (o.reader != ::getpid()) {
        if (o.mounts >= 0) ::close(o.mounts);
        o.mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        o.reader = ::getpid();
        o.byDisk.clear();
    }
    if (o.mounts < 0) return;
    struct pollfd table {o.mounts, POLLPRI, 0};
    const int polled = ::poll(&table, 1, 0);
    if (polled < 0 || (polled > 0 && (table.revents & (POLLPRI | POLLERR)))) o.byDisk.clear();
}
void learnOwner(dev_t disk, uid_t uid)
{
    QMutexLocker lock(&owners().mutex);
    forgetOnNewMounts(owners());
    owners().byDisk.insert(disk, uid);
}
bool knownOwner(dev_t disk, uid_t &uid)
{
    QMutexLocker lock(&owners().mutex);
    forgetOnNewMounts(owners());
    const auto it = owners().byDisk.constFind(disk);
    if (it == owners().byDisk.cend()) return false;
    uid = *it;
    return true;
}

// The owner that what this program makes in `folder` (on the disk `disk`) shows: learned from a
// file made there, once per disk; this user where nothing can be made there.
uid_t ownerOn(const QString &folder, dev_t disk)
{
    uid_t uid = 0;
    if (knownOwner(disk, uid)) return uid;
    {
        const TempFile probe(folder, QStringLiteral("propietario"), QStringLiteral("prueba"));
    }
    if (knownOwner(disk, uid)) return uid;
    // (a folder where nothing can be made, or a disk mounted in it: asked again next time)
    return ::geteuid();
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Whether `st`, of something that stands in `folder`, shows the owner of what this program makes
// there.
bool ownStat(const struct stat &st, const QString &folder)
{
    return st.st_uid == ownerOn(folder, st.st_dev);
}

// What a file of `mode` is, with its article.
QString noun(mode_t mode)
{
    if (S_ISLNK(mode)) return QStringLiteral("un enlace");
    if (S_ISDIR(mode)) return QStringLiteral("una carpeta");
    if (S_ISFIFO(mode)) return QStringLiteral("una tubería (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("un dispositivo");
    if (S_ISSOCK(mode)) return QStringLiteral("un socket");
    return QStringLiteral("un archivo");
}

} // namespace

bool unlessBusy(const std::function<bool()> &call)
{
    int wait = 2;
    for (int waited = 0;; waited += wait, wait = qMin(wait * 2, 250)) {
        if (call()) return true;
        if (errno != EBUSY || waited >= 2000) return false;
        ::usleep(useconds_t(wait) * 1000);
        errno = EBUSY;
    }
}

bool passingError(int err, const QString &path)
{
    switch (err) {
    case EIO:
    case ESTALE:
    case EAGAIN:
    case EBUSY:
    case EINTR:
    case ETIMEDOUT:
    case ECONNRESET:
    case ECONNABORTED:
    case ENETRESET:
        return true;
    case ENOENT: {
        struct stat folder {};
        return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0
               && S_ISDIR(folder.st_mode);
    }
    default:
        return false;
    }
}

int fstatAsItIs(int fd, struct stat &st)
{
#ifdef Q_OS_LINUX
    struct statx fresh {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0 && errno != ENOSYS
        && errno != EINVAL)
        return -1;
#endif
    return ::fstat(fd, &st);
}

namespace {

bool renameFile(const QByteArray &from, const QByteArray &to)
{
    return unlessBusy([&] { return ::rename(from.constData(), to.constData()) == 0; });
}

bool removeFile(const QByteArray &path)
{
    return unlessBusy([&] { return ::unlink(path.constData()) == 0; });
}

// Moves `from` to `to` unless something stands at `to`.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (unlessBusy([&] { return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0; }))
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // a file system that cannot say it: a second name, made only where none stands, then the
    // first one goes (where it cannot, the second goes back: nothing has moved); without links,
    // looked at first
    if (::link(from.constData(), to.constData()) == 0) {
        if (removeFile(from)) return true;
        const int err = errno;
        ::unlink(to.constData());
        errno = err;
        return false;
    }
    if (errno == EEXIST) return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameFile(from, to);
}

bool isMountRoot(int dirfd, const char *name, int flags)
{
    struct statx stx {};
    if (::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// `folder` opened as itself when it is this user's own real folder (not a link, not another
// user's, not a folder mounted there); else -1, with what stands there (Failed with ENOENT:
// nothing) and the system's error.
int openOwnFolder(const QByteArray &name, OwnFolder::Why &why, int &err)
{
    why = OwnFolder::Why::None;
    err = 0;
    const QString parent = folderOf(QFile::decodeName(name));
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        struct stat st {};
        const bool there = err != ENOENT && ::lstat(name.constData(), &st) == 0;
        if (there && S_ISLNK(st.st_mode)) why = OwnFolder::Why::Link;
        else if (err == ENOTDIR) why = OwnFolder::Why::NotFolder;
        // another user's folder that only they may open
        else if (there && S_ISDIR(st.st_mode) && !ownStat(st, parent)) why = OwnFolder::Why::Foreign;
        else why = OwnFolder::Why::Failed;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !ownStat(st, parent)) why = OwnFolder::Why::Foreign;
    else if (isMountRoot(fd, "", AT_EMPTY_PATH)) why = OwnFolder::Why::Mounted;
    else return fd;
    ::close(fd);
    return -1;
}
#endif

} // namespace

namespace detail {

LiveEntry::LiveEntry(LiveEntry &&other) noexcept
    : m_path(std::exchange(other.m_path, QByteArray())), m_fd(std::exchange(other.m_fd, -1))
{
}

LiveEntry &LiveEntry::operator=(LiveEntry &&other) noexcept
{
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QByteArray());
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool LiveEntry::take(const QString &fileName)
{
    release();
#ifdef Q_OS_UNIX
    if (registryFolder().isEmpty()) return true;  // (then no sweep takes anything)
    const QByteArray path = entryPath(fileName);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        // removed meanwhile by a sweep that found it free: made again
        struct stat byHandle {}, byName {};
        if (::fstat(fd, &byHandle) == 0 && ::lstat(path.constData(), &byName) == 0 && sameFile(byHandle, byName)) {
            m_path = path;
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
#else
    Q_UNUSED(fileName);
    return true;
#endif
}

void LiveEntry::release()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        ::unlink(m_path.constData());  // while held: a sweep that opens it later finds none
        ::close(m_fd);
    }
#endif
    m_fd = -1;
    m_path.clear();
}

} // namespace detail

TempFile::TempFile(const QString &folder, const QString &name, const QString &kind) : m_kind(kind)
{
    const QString stem = fittingStem(name, kind);
#ifdef Q_OS_UNIX
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = temporaryPath(folder, stem, kind);
        // registered before it exists, so that no sweep finds it unheld
        detail::LiveEntry entry;
        if (!entry.take(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))) {
            if (errno == EEXIST) continue;
            // (where this computer's register cannot be written, the handle's lock holds it)
        }
        const QByteArray name = native(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_error = errno;
            return;
        }
        // Locked too while open, for a sweep that finds no entry of it. A sweep that found the new
        // file before it was registered (another computer's register, say) may have removed it
        // meanwhile: then another name is made.
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        struct stat byHandle {}, byName {};
        if (::fstat(fd, &byHandle) != 0 || ::lstat(name.constData(), &byName) != 0 || !sameFile(byHandle, byName)) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, 0600);
        learnOwner(byHandle.st_dev, byHandle.st_uid);
        m_fd = fd;
        m_path = path;
        m_dev = byHandle.st_dev;
        m_ino = byHandle.st_ino;
        m_entry = std::move(entry);
        setLive(m_path, true);
        return;
    }
    m_error = EEXIST;
#else
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = temporaryPath(folder, stem, kind);
        QFile f(path);
        if (f.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_fd = f.handle();  // (not this platform's build: kept only so that the code compiles)
            m_path = path;
            return;
        }
    }
    m_error = EEXIST;
#endif
}

TempFile::TempFile(TempFile &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_kind(other.m_kind), m_fd(std::exchange(other.m_fd, -1)),
      m_error(other.m_error), m_placed(other.m_placed), m_dev(other.m_dev), m_ino(other.m_ino),
      m_entry(std::move(other.m_entry))
{
}

TempFile &TempFile::operator=(TempFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::exchange(other.m_path, QString());
        m_kind = other.m_kind;
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_placed = other.m_placed;
        m_dev = other.m_dev;
        m_ino = other.m_ino;
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

TempFile::~TempFile()
{
    discard();
}

bool TempFile::write(const char *data, qint64 n)
{
    if (m_fd < 0) return false;
#ifdef Q_OS_UNIX
    while (n > 0) {
        const ssize_t w = ::write(m_fd, data, size_t(qMin<qint64>(n, 1 << 30)));
        if (w < 0) {
            if (errno == EINTR) continue;
            m_error = errno;
            return false;
        }
        if (w == 0) {
            m_error = EIO;
            return false;
        }
        data += w;
        n -= w;
    }
    return true;
#else
    Q_UNUSED(data);
    return n == 0;
#endif
}

bool TempFile::sync()
{
    if (m_fd < 0) return false;
#ifdef Q_OS_UNIX
    if (::fsync(m_fd) == 0) return true;
    m_error = errno;
    return false;
#else
    return true;
#endif
}

bool TempFile::close()
{
    if (m_fd < 0) return !m_path.isEmpty();
#ifdef Q_OS_UNIX
    const int rc = ::close(std::exchange(m_fd, -1));
    if (rc != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
#else
    m_fd = -1;
#endif
    return true;
}

// Closed, and still under its temporary name: else error() says why.
bool TempFile::closeAndCheck()
{
    if (m_path.isEmpty() || m_placed) return false;
    if (!close()) return false;
#ifdef Q_OS_UNIX
    if (!stillAt(native(m_path), m_dev, m_ino)) {
        m_error = ENOENT;  // removed or replaced by someone else meanwhile
        return false;
    }
#endif
    return true;
}

bool TempFile::place(const QString &target)
{
    return placeAt(target, true);
}

bool TempFile::placeNew(const QString &target)
{
    return placeAt(target, false);
}

bool TempFile::placeAt(const QString &target, bool replacing)
{
    if (!closeAndCheck()) return false;
#ifdef Q_OS_UNIX
    const QByteArray from = native(m_path), to = native(target);
    if (!(replacing ? renameFile(from, to) : renameNoReplace(from, to))) {
        m_error = errno;
        return false;
    }
#else
    if (replacing) QFile::remove(target);
    if (!QFile::rename(m_path, target)) return false;
#endif
    m_placed = true;
    discard();
    return true;
}

void TempFile::discard()
{
    if (m_path.isEmpty()) return;
    close();
#ifdef Q_OS_UNIX
    // closed first (a share may refuse to remove a file that is open), and only while its name
    // still holds it
    const QByteArray name = native(m_path);
    if (!m_placed && stillAt(name, m_dev, m_ino)) removeFile(name);
#else
    if (!m_placed) QFile::remove(m_path);
#endif
    setLive(m_path, false);
    m_entry.release();
    m_path.clear();
}

int tryWriting(const QString &folder)
{
    const QString kind = QStringLiteral("prueba");
    sweep(folder, kind);
    const TempFile probe(folder, QStringLiteral("prueba.pru"), kind);
    return probe.isOpen() ? 0 : (probe.error() ? probe.error() : EIO);
}

namespace {

#ifdef Q_OS_UNIX
// .<stem>-<computer>-XXXXXX.<kind>, and SQLite's journal files beside such a file: made on this
// computer, or, of the temporaries made in place of `name` only, on any computer (its part of the
// name is captured as "computer", a journal's ending as "journal")
QRegularExpression temporaryName(const QString &kind, const QString &name = {})
{
    const QString stem = name.isEmpty() ? QStringLiteral(".+") : QRegularExpression::escape(fittingStem(name, kind));
    const QString computer =
        name.isEmpty() ? QRegularExpression::escape(computerTag()) : QStringLiteral("[A-Za-z0-9_-]+");
    return QRegularExpression(
        QStringLiteral("^\\.%1-(?<computer>%2)-[A-Za-z0-9]{6}\\.%3(?<journal>-journal|-wal|-shm)?$")
            .arg(stem, computer, QRegularExpression::escape(kind)));
}

// Calls `found` with each temporary of `kind` in `folder` that this user made and no living run
// holds, with no handle of it open (a share may refuse to remove a file that is open); `found`
// says whether it removed it, and then its entry goes too. The journals are listed in `journals`.
// With `name`, only the temporaries made in place of it, of this computer and of any other: the
// caller knows that no living run holds another computer's (see sweep()).
void eachLeftover(const QString &folder, const QString &kind, const QString &name, QStringList *journals,
                  const std::function<bool(const QString &path, const QByteArray &file)> &found)
{
    // without this computer's register, a living run cannot be told from a killed one
    if (registryFolder().isEmpty()) return;
    const QRegularExpression ours = temporaryName(kind, name);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // the registers, looked for at the first temporary found (most sweeps find none) and so once
    // the folder was listed: the entry of every temporary found there was made before it, in a
    // register that was made before it too
    std::optional<QList<QByteArray>> registers;
    for (const QString &n : names) {
        const QRegularExpressionMatch m = ours.match(n);
        if (!m.hasMatch()) continue;
        if (m.capturedLength(u"journal") > 0) {
            if (journals) *journals << n;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + n;
        if (isLive(path)) continue;
        const QByteArray file = native(path);
        // a regular file of this user's
        struct stat st {};
        if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !ownStat(st, folder)) continue;
        QList<StaleEntry> stale;
        if (m.captured(u"computer") == computerTag()) {
            if (!registers) registers = registerFolders();
            if (entryHeld(n, *registers, stale)) continue;
            if (stale.isEmpty()) {
                // no entry: a run that could not make one holds the file's own lock while it is open
                const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
                if (!free) continue;
            }
        }
        const bool gone = stillAt(file, st.st_dev, st.st_ino) && found(path, file);
        for (const StaleEntry &e : std::as_const(stale)) {
            if (gone) ::unlink(e.path.constData());
            ::close(e.fd);
        }
    }
}
#endif

} // namespace

QStringList leftovers(const QString &folder, const QString &kind)
{
    QStringList found;
#ifdef Q_OS_UNIX
    eachLeftover(folder, kind, {}, nullptr, [&](const QString &path, const QByteArray &) {
        found << path;
        return false;
    });
#else
    Q_UNUSED(folder);
    Q_UNUSED(kind);
#endif
    return found;
}

int renameToFreeName(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return renameNoReplace(native(from), native(to)) ? 0 : errno;
#else
    if (QFileInfo::exists(to)) return EEXIST;
    return QFile::rename(from, to) ? 0 : EIO;
#endif
}

bool renameOverOwn(const QString &from, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT && renameNoReplace(native(from), native(path));
    if (!S_ISREG(st.st_mode) || !ownStat(st, folderOf(path))) return false;
    return renameFile(native(from), native(path));
#else
    QFile::remove(path);
    return QFile::rename(from, path);
#endif
}

int sweep(const QString &folder, const QString &kind, const QString &name)
{
#ifdef Q_OS_UNIX
    int removed = 0;
    QStringList journals;
    eachLeftover(folder, kind, name, &journals, [&](const QString &, const QByteArray &file) {
        if (!removeFile(file)) return false;
        ++removed;
        return true;
    });
    // a journal goes once the file it belongs to is gone
    for (const QString &n : std::as_const(journals)) {
        const QString path = folder + QLatin1Char('/') + n;
        const QString main = path.left(path.lastIndexOf(QLatin1Char('-')));
        struct stat st {};
        if (::lstat(native(main).constData(), &st) == 0 || errno != ENOENT) continue;
        if (::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && ownStat(st, folder)
            && removeFile(native(path)))
            ++removed;
    }
    return removed;
#else
    Q_UNUSED(folder);
    Q_UNUSED(kind);
    Q_UNUSED(name);
    return 0;
#endif
}

int sweep(const QString &folder, const QString &kind)
{
    return sweep(folder, kind, {});
}

QString stemOf(const QString &path, const QString &kind)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QRegularExpression temporary(QStringLiteral("^\\.(.+)-%1-[A-Za-z0-9]{6}\\.%2$")
                                           .arg(QRegularExpression::escape(computerTag()), QRegularExpression::escape(kind)));
    return temporary.match(name).captured(1);
}

ReadState stateOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return errno == ENOENT ? ReadState::Missing : ReadState::Unreadable;
    return S_ISREG(st.st_mode) ? ReadState::Ok : ReadState::NotRegular;
#else
    const QFileInfo fi(path);
    if (!fi.exists()) return ReadState::Missing;
    return fi.isFile() ? ReadState::Ok : ReadState::NotRegular;
#endif
}

std::optional<Identity> identityOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) {
        if (errno == ENOENT) return Identity{};
        return std::nullopt;
    }
    const auto ns = [](const struct timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return Identity{true, st.st_dev, st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
#else
    const QFileInfo fi(path);
    if (!fi.exists()) return Identity{};
    return Identity{true, 0, 0, fi.size(), fi.lastModified().toMSecsSinceEpoch() * 1000000,
                    fi.metadataChangeTime().toMSecsSinceEpoch() * 1000000};
#endif
}

ReadState openForReading(const QString &path, QFile &file)
{
    const ReadState before = stateOf(path);
    if (before != ReadState::Ok) return before;
#ifdef Q_OS_UNIX
    // not blocking on a FIFO that was put there after the look above; checked again once open
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadState::Missing : ReadState::Unreadable;
    return adopt(fd, path, file, QIODevice::ReadOnly);
#else
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? ReadState::Ok : ReadState::Unreadable;
#endif
}

ReadState openOwnForReading(const QString &path, QFile &file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadState::Missing;
        return errno == ELOOP || errno == ENXIO ? ReadState::NotRegular : ReadState::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !ownStat(st, folderOf(path))) {
        ::close(fd);
        return ReadState::Foreign;
    }
    return adopt(fd, path, file, QIODevice::ReadOnly);
#else
    return openForReading(path, file);
#endif
}

ReadState openForAppending(const QString &path, QFile &file)
{
#ifdef Q_OS_UNIX
    // Opened for reading too where it may be: a share may refuse to open an existing file for
    // writing only (and then keep refusing it for a while).
    int fd = ::open(native(path).constData(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadState::Missing;
        // a link, a FIFO nobody reads, a folder
        return errno == ELOOP || errno == ENXIO || errno == EISDIR ? ReadState::NotRegular : ReadState::Unreadable;
    }
    return adopt(fd, path, file, QIODevice::WriteOnly | QIODevice::Append);
#else
    if (stateOf(path) != ReadState::Ok) return stateOf(path);
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) ? ReadState::Ok : ReadState::Unreadable;
#endif
}

ReadState openLogForAppending(const QString &path, QFile &file)
{
#ifdef Q_OS_UNIX
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ReadState state = openForAppending(path, file);
        if (state == ReadState::Ok) {
            struct stat st {};
            if (::fstat(file.handle(), &st) == 0 && ownStat(st, folderOf(path))) return state;
            file.close();
            return ReadState::Foreign;
        }
        if (state != ReadState::Missing) return state;
        const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return adopt(fd, path, file, QIODevice::WriteOnly | QIODevice::Append);
        // made meanwhile by another run, or a link to nothing: taken as it stands
        if (errno != EEXIST) return errno == ENOENT ? ReadState::Missing : ReadState::Unreadable;
    }
    return ReadState::Unreadable;
#else
    const ReadState state = stateOf(path);
    if (state != ReadState::Ok && state != ReadState::Missing) return state;
    file.setFileName(path);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    if (state == ReadState::Missing
        && file.open(mode | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return ReadState::Ok;
    return file.open(mode) ? ReadState::Ok : ReadState::Unreadable;
#endif
}

QString notRegularText(const QString &path)
{
    QString what = QStringLiteral("no es un archivo normal");
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode)
        && (::stat(native(path).constData(), &st) != 0 || S_ISREG(st.st_mode))) {
        what += QStringLiteral(": es un enlace");
    } else if (::stat(native(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        what += QStringLiteral(": es ") + noun(st.st_mode);
    }
#endif
    return QStringLiteral("'%1' %2").arg(QDir::toNativeSeparators(path), what);
}

QString kindText(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? noun(st.st_mode) : QString();
#else
    const QFileInfo fi(path);
    if (fi.isSymLink()) return QStringLiteral("un enlace");
    if (!fi.exists()) return {};
    return fi.isDir() ? QStringLiteral("una carpeta") : QStringLiteral("un archivo");
#endif
}

QString otherOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || ownStat(st, folderOf(path))) return {};
    struct passwd pw {}, *found = nullptr;
    char buf[4096];
    if (::getpwuid_r(st.st_uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(st.st_uid);
#else
    Q_UNUSED(path);
    return {};
#endif
}

bool ownedHere(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && ownStat(st, folderOf(path));
#else
    return QFileInfo::exists(path);
#endif
}

QString otherUserText(const QString &path)
{
    const QString owner = otherOwner(path);
    return owner.isEmpty() ? QString() : QStringLiteral("de otro usuario (%1)").arg(owner);
}

QString inTheWayText(const QString &path)
{
    const QFileInfo fi(path);
    const QString whose = otherUserText(path);
    if ((fi.isDir() && !fi.isSymLink()) || !whose.isEmpty())
        return QStringLiteral("'%1' es %2").arg(path, kindText(path)) + (whose.isEmpty() ? QString() : QLatin1Char(' ') + whose);
    return {};
}

namespace {

// "es de otro usuario (pepe)", said of what stands at `path` (without the name where the owner
// cannot be told).
QString foreignClause(const QString &path)
{
    const QString whose = otherUserText(path);
    return QStringLiteral("es ") + (whose.isEmpty() ? QStringLiteral("de otro usuario") : whose);
}

} // namespace

QString foreignText(const QString &path)
{
    return QStringLiteral("'%1' ").arg(QDir::toNativeSeparators(path)) + foreignClause(path);
}

namespace {

bool g_exchange = true;
bool g_links = true;

#ifdef Q_OS_UNIX
// Exchanges what stands at two names in one step; EINVAL where the file system cannot.
bool exchange(const QByteArray &a, const QByteArray &b)
{
    if (!g_exchange) {
        errno = EINVAL;
        return false;
    }
    return unlessBusy([&] { return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0; });
}

#endif

} // namespace

void setExchangeAvailable(bool available)
{
    g_exchange = available;
}

void setLinksAvailable(bool available)
{
    g_links = available;
}

// A second name of `kind` for the regular file `path` beside it, registered in `entry`: another
// link where the file system has them, else a copy, written whole and closed. False with errno
// where neither can be made (the file cannot be opened, the disk is full...).
bool TempFile::keepUnderNewName(const QString &path, const QString &kind, QString &kept, detail::LiveEntry &entry)
{
#ifdef Q_OS_UNIX
    const QFileInfo fi(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryPath(fi.path(), fittingStem(fi.fileName(), kind), kind);
        if (!entry.take(candidate.mid(candidate.lastIndexOf(QLatin1Char('/')) + 1))) {
            if (errno == EEXIST) continue;
        }
        if (g_links && ::link(native(path).constData(), native(candidate).constData()) == 0) {
            kept = candidate;
            return true;
        }
        const int err = g_links ? errno : EPERM;
        entry.release();
        if (err == EEXIST) continue;
        break;
    }
    // no links here: a copy
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    TempFile copy(fi.path(), fi.fileName(), kind);
    char buf[65536];
    off_t at = 0;
    ssize_t n = 0;
    while (copy.isOpen() && (n = ::pread(fd, buf, sizeof buf, at)) > 0 && copy.write(buf, n))
        at += n;
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (!copy.isOpen() || n != 0 || !copy.sync() || !copy.closeAndCheck()) {
        errno = readError ? readError : (copy.error() ? copy.error() : EIO);
        return false;
    }
    // handed over: from now on `entry` holds it
    kept = copy.m_path;
    entry = std::move(copy.m_entry);
    setLive(copy.m_path, false);
    copy.m_placed = true;
    copy.m_path.clear();
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(kind);
    Q_UNUSED(kept);
    Q_UNUSED(entry);
    return false;
#endif
}

bool TempFile::placeKeeping(const QString &target, SetAside &previous)
{
    previous = SetAside();
#ifdef Q_OS_UNIX
    if (!closeAndCheck()) return false;
    const QByteArray from = native(m_path), to = native(target);
    struct stat st {};
    QString aside;
    detail::LiveEntry held;
    if (::lstat(to.constData(), &st) != 0) {
        if (errno != ENOENT || !renameNoReplace(from, to)) {
            m_error = errno;
            return false;
        }
    } else if (S_ISDIR(st.st_mode)) {
        m_error = EISDIR;
        return false;
    } else if (exchange(from, to)) {
        // what stood there is under this temporary's name now, held by its entry
        aside = m_path;
        held = std::move(m_entry);
        struct stat now {};
        if (::lstat(from.constData(), &now) == 0 && S_ISDIR(now.st_mode)) {
            // a folder put there meanwhile is not ours to set aside
            exchange(from, to);
            m_entry = std::move(held);
            m_error = EISDIR;
            return false;
        }
    } else if (errno != EINVAL && errno != ENOSYS) {
        m_error = errno;
        return false;
    } else {
        // no exchange here: a second name (or a copy) of what stands there first, then a rename
        // over it; only what is this user's own is replaced so, and only once it is kept
        if (!ownStat(st, folderOf(target))) {
            m_error = EPERM;
            return false;
        }
        if (S_ISREG(st.st_mode) && !keepUnderNewName(target, m_kind, aside, held)) {
            m_error = errno ? errno : EIO;
            return false;
        }
        if (!renameFile(from, to)) {
            m_error = errno;
            if (!aside.isEmpty()) removeFile(native(aside));
            return false;
        }
    }
    struct stat kept {};
    if (!aside.isEmpty() && ::lstat(native(aside).constData(), &kept) == 0) {
        previous.m_asideDev = kept.st_dev;
        previous.m_asideIno = kept.st_ino;
    }
    previous.m_aside = aside;
    previous.m_target = target;
    previous.m_entry = std::move(held);
    previous.m_dev = m_dev;
    previous.m_ino = m_ino;
    if (!aside.isEmpty()) setLive(aside, true);
    // the temporary's name is no longer ours: what stands there (if anything) is `previous`'s
    setLive(m_path, false);
    m_entry.release();
    m_placed = true;
    m_path.clear();
    return true;
#else
    Q_UNUSED(previous);
    return place(target);
#endif
}

SetAside::SetAside(SetAside &&other) noexcept
    : m_aside(std::exchange(other.m_aside, QString())), m_target(std::exchange(other.m_target, QString())),
      m_entry(std::move(other.m_entry)), m_dev(other.m_dev), m_ino(other.m_ino), m_asideDev(other.m_asideDev),
      m_asideIno(other.m_asideIno)
{
}

SetAside &SetAside::operator=(SetAside &&other) noexcept
{
    if (this != &other) {
        release();
        m_aside = std::exchange(other.m_aside, QString());
        m_target = std::exchange(other.m_target, QString());
        m_entry = std::move(other.m_entry);
        m_dev = other.m_dev;
        m_ino = other.m_ino;
        m_asideDev = other.m_asideDev;
        m_asideIno = other.m_asideIno;
    }
    return *this;
}

SetAside::~SetAside()
{
    release();
}

void SetAside::release()
{
    if (!m_aside.isEmpty()) setLive(m_aside, false);
    m_entry.release();
    m_aside.clear();
    m_target.clear();
}

bool SetAside::putBack()
{
    if (m_target.isEmpty()) return false;
#ifdef Q_OS_UNIX
    // only over the file that took its place: anything else put there is left alone
    if (!stillAt(native(m_target), m_dev, m_ino)) {
        if (m_aside.isEmpty()) return true;
        const bool back = renameNoReplace(native(m_aside), native(m_target));
        if (back) release();
        return back;
    }
    const bool back = m_aside.isEmpty() ? removeFile(native(m_target)) : renameFile(native(m_aside), native(m_target));
#else
    QFile::remove(m_target);
    const bool back = m_aside.isEmpty() || QFile::rename(m_aside, m_target);
#endif
    if (back) release();
    return back;
}

void SetAside::remove()
{
#ifdef Q_OS_UNIX
    // only while its name still holds what was set aside
    if (!m_aside.isEmpty() && stillAt(native(m_aside), m_asideDev, m_asideIno)) removeFile(native(m_aside));
#else
    if (!m_aside.isEmpty()) QFile::remove(m_aside);
#endif
    release();
}

QString OwnFolder::text() const
{
    switch (why) {
    case Why::None:
        return {};
    case Why::Link:
        return QStringLiteral("en su lugar hay un enlace");
    case Why::Foreign:
        return foreignClause(folder);
    case Why::Mounted:
        return QStringLiteral("en su lugar hay una carpeta montada");
    case Why::NotFolder: {
        // what it is, and whose when not ours (gone since: only that it was no folder)
        const QString what = kindText(folder);
        if (what.isEmpty())
            return QStringLiteral("no es una carpeta");
        const QString whose = otherUserText(folder);
        return QStringLiteral("en su lugar hay ") + what + (whose.isEmpty() ? QString() : QLatin1Char(' ') + whose);
    }
    case Why::Failed:
        break;
    }
    return QStringLiteral("no se puede crear [%1]").arg(qt_error_string(error));
}

OwnFolder takeOwnFolder(const QString &folder)
{
    OwnFolder r;
    r.folder = folder;
#ifdef Q_OS_UNIX
    const QByteArray name = native(folder);
    // made here, by this user: nothing stood there
    if (::mkdir(name.constData(), 0700) == 0) return r;
    if (errno != EEXIST) {
        r.why = OwnFolder::Why::Failed;
        r.error = errno;
        return r;
    }
    // what stood there, when it is ours (gone since, it was not made by us: Failed)
    const int fd = openOwnFolder(name, r.why, r.error);
    if (fd >= 0) ::close(fd);
#else
    const QFileInfo fi(folder);
    if (fi.isSymLink()) r.why = OwnFolder::Why::Link;
    else if (fi.exists() && !fi.isDir()) r.why = OwnFolder::Why::NotFolder;
    else if (!fi.exists() && !QDir().mkdir(folder)) r.why = OwnFolder::Why::Failed;
#endif
    return r;
}

QString refusalText(const QString &path, ReadState state)
{
    if (state == ReadState::Foreign) return foreignText(path);
#ifdef Q_OS_UNIX
    // a link is refused for being one, whatever it points to
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("'%1' no es un archivo normal: es un enlace").arg(QDir::toNativeSeparators(path));
#endif
    return notRegularText(path);
}

QString Emptied::text() const
{
    const QString e = QDir::toNativeSeparators(entry);
    switch (why) {
    case Why::None:
        return {};
    case Why::Link:
        return QStringLiteral("en su lugar hay un enlace, '%1'").arg(e);
    case Why::NotFolder:
        return QStringLiteral("'%1' no es una carpeta").arg(e);
    case Why::Foreign:
        return QStringLiteral("la carpeta ") + foreignText(entry);
    case Why::ReadOnly:
        return QStringLiteral("el fichero %1 es de solo lectura").arg(e);
    case Why::InUse:
        return QFileInfo(entry).isDir() ? QStringLiteral("la carpeta %1 está en uso").arg(e)
                                        : QStringLiteral("otro programa tiene abierto el fichero %1").arg(e);
    case Why::Unlisted:
        return QStringLiteral("no se puede leer la carpeta %1 [%2]").arg(e, qt_error_string(error));
    case Why::Failed:
        break;
    }
    return QStringLiteral("no se puede borrar el fichero %1 [%2]").arg(e, qt_error_string(error));
}

#ifdef Q_OS_UNIX
namespace {

class Emptier
{
public:
    Emptied first;

    // `folder` opened as itself, when it is a folder of this user's; -1 otherwise (`first` says
    // why, unless there is none).
    int openOwn(const QString &folder)
    {
        OwnFolder::Why why = OwnFolder::Why::None;
        int err = 0;
        const int fd = openOwnFolder(native(folder), why, err);
        switch (why) {
        case OwnFolder::Why::None:
            break;
        case OwnFolder::Why::Link:
            fail(Emptied::Why::Link, folder, err);
            break;
        case OwnFolder::Why::NotFolder:
            fail(Emptied::Why::NotFolder, folder, err);
            break;
        case OwnFolder::Why::Foreign:
            fail(Emptied::Why::Foreign, folder, 0);
            break;
        case OwnFolder::Why::Mounted:
            // another file system's folder, or another folder shown here: not ours to empty
            fail(Emptied::Why::InUse, folder, EBUSY);
            break;
        case OwnFolder::Why::Failed:
            if (err != ENOENT) fail(Emptied::Why::Failed, folder, err);  // a missing folder is empty
            break;
        }
        return fd;
    }

    // Whether a read-only entry stands anywhere in the folder open at `fd`, or something in it
    // cannot be looked at; `first` names it.
    bool findReadOnly(int fd, const QString &path)
    {
        QList<QByteArray> entries;
        if (!names(fd, path, entries)) return true;
        for (const QByteArray &n : std::as_const(entries)) {
            const QString entry = path + QLatin1Char('/') + QFile::decodeName(n);
            struct stat st {};
            if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;
                fail(Emptied::Why::Failed, entry, errno);
                return true;
            }
            if (S_ISLNK(st.st_mode)) continue;
            if (!(st.st_mode & 0222)) {
                fail(Emptied::Why::ReadOnly, entry, 0);
                return true;
            }
            if (!S_ISDIR(st.st_mode) || isMountRoot(fd, n.constData(), 0)) continue;
            const int sub = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                if (errno == ENOENT) continue;
                fail(Emptied::Why::Unlisted, entry, errno);
                return true;
            }
            const bool found = findReadOnly(sub, entry);
            ::close(sub);
            if (found) return true;
        }
        return false;
    }

    // Removes what the folder open at `fd` holds: its files only, or everything.
    void removeIn(int fd, const QString &path, bool filesOnly)
    {
        QList<QByteArray> entries;
        if (!names(fd, path, entries)) return;
        for (const QByteArray &n : std::as_const(entries)) {
            const QString entry = path + QLatin1Char('/') + QFile::decodeName(n);
            struct stat st {};
            if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) failRemoving(entry, errno);
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                if (::unlinkat(fd, n.constData(), 0) != 0) failRemoving(entry, errno);
                continue;
            }
            if (filesOnly) continue;
            // another file system's folder, or another folder shown here: not ours to empty
            if (isMountRoot(fd, n.constData(), 0)) {
                fail(Emptied::Why::InUse, entry, EBUSY);
                continue;
            }
            const int sub = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                fail(Emptied::Why::Unlisted, entry, errno);
                continue;
            }
            removeIn(sub, entry, false);
            ::close(sub);
            if (::unlinkat(fd, n.constData(), AT_REMOVEDIR) != 0) failRemoving(entry, errno);
        }
    }

    void fail(Emptied::Why why, const QString &entry, int err)
    {
        if (!first.ok()) return;
        first.why = why;
        first.entry = entry;
        first.error = err;
    }

    void failRemoving(const QString &entry, int err)
    {
        fail(err == EBUSY || err == ETXTBSY ? Emptied::Why::InUse : Emptied::Why::Failed, entry, err);
    }

private:
    // The names in the folder open at `fd` (at `path`); false, with `first` naming it, when they
    // cannot all be read. Each reading opens the folder anew ("." of `fd`: the same folder, no
    // link followed, no mount entered): a network file system may give nothing when a listing
    // already read to its end is rewound (a FUSE mount of an SMB share does).
    bool names(int fd, const QString &path, QList<QByteArray> &out)
    {
        const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *dir = own < 0 ? nullptr : ::fdopendir(own);
        if (!dir) {
            fail(Emptied::Why::Unlisted, path, errno);
            if (own >= 0) ::close(own);
            return false;
        }
        for (;;) {
            errno = 0;
            const dirent *d = ::readdir(dir);
            if (!d) break;
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) out << QByteArray(d->d_name);
        }
        const int err = errno;
        ::closedir(dir);
        if (err == 0) return true;
        fail(Emptied::Why::Unlisted, path, err);
        return false;
    }
};

} // namespace
#endif

Emptied emptyFolder(const QString &folder, Emptying what, bool keepReadOnly)
{
#ifdef Q_OS_UNIX
    Emptier e;
    const int fd = e.openOwn(folder);
    if (fd < 0) return e.first;
    if (!keepReadOnly || !e.findReadOnly(fd, folder)) e.removeIn(fd, folder, what == Emptying::Files);
    ::close(fd);
    return e.first;
#else
    Emptied r;
    const QFileInfo fi(folder);
    if (fi.isSymLink()) r.why = Emptied::Why::Link;
    else if (fi.exists() && !fi.isDir()) r.why = Emptied::Why::NotFolder;
    if (!r.ok() || !fi.exists()) {
        r.entry = folder;
        return r;
    }
    QDir d(folder);
    if (what == Emptying::Files) {
        for (const QString &f : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!d.remove(f) && r.ok()) r = {Emptied::Why::Failed, d.filePath(f), 0};
    } else {
        for (const QFileInfo &f : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const bool gone = f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively() : d.remove(f.fileName());
            if (!gone && r.ok()) r = {Emptied::Why::Failed, f.filePath(), 0};
        }
    }
    Q_UNUSED(keepReadOnly);
    return r;
#endif
}

Emptied removeFolder(const QString &folder, bool keepReadOnly)
{
    Emptied r = emptyFolder(folder, Emptying::Everything, keepReadOnly);
    if (!r.ok()) return r;
#ifdef Q_OS_UNIX
    // (a link put there meanwhile is not a folder: rmdir leaves it)
    if (::rmdir(native(folder).constData()) != 0 && errno != ENOENT) {
        r.error = errno;
        r.why = r.error == EBUSY ? Emptied::Why::InUse : Emptied::Why::Failed;
        r.entry = folder;
    }
#else
    if (QFileInfo::exists(folder) && !QDir().rmdir(folder)) {
        r.why = Emptied::Why::Failed;
        r.entry = folder;
    }
#endif
    return r;
}

} // namespace bv::safefiles
