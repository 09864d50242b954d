#include "safefiles.h"

#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <utility>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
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
#endif

} // namespace

TempFile::TempFile(const QString &folder, const QString &name, const QString &kind)
{
    const QString stem = fittingStem(name, kind);
#ifdef Q_OS_UNIX
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + QStringLiteral("/.") + stem + QLatin1Char('-') + computerTag() + QLatin1Char('-')
                             + randomPart() + QLatin1Char('.') + kind;
        const QByteArray name = native(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_error = errno;
            return;
        }
        // Held until the file is placed or removed. A sweep that found the new file before the
        // lock was taken may have removed it meanwhile: then another name is made.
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
        m_fd = fd;
        m_path = path;
        setLive(m_path, true);
        return;
    }
    m_error = EEXIST;
#else
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + QStringLiteral("/.") + stem + QLatin1Char('-') + computerTag() + QLatin1Char('-')
                             + randomPart() + QLatin1Char('.') + kind;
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
    : m_path(std::exchange(other.m_path, QString())), m_fd(std::exchange(other.m_fd, -1)),
      m_error(other.m_error), m_placed(other.m_placed)
{
}

TempFile &TempFile::operator=(TempFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::exchange(other.m_path, QString());
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_placed = other.m_placed;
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

bool TempFile::place(const QString &target)
{
    if (m_fd < 0 || m_placed) return false;
#ifdef Q_OS_UNIX
    if (::rename(native(m_path).constData(), native(target).constData()) != 0) {
        m_error = errno;
        return false;
    }
#else
    QFile::remove(target);
    if (!QFile::rename(m_path, target)) return false;
#endif
    m_placed = true;
    setLive(m_path, false);
    return true;
}

void TempFile::discard()
{
    if (m_path.isEmpty()) return;
    if (!m_placed) QFile::remove(m_path);
    setLive(m_path, false);
#ifdef Q_OS_UNIX
    if (m_fd >= 0) ::close(m_fd);
#endif
    m_fd = -1;
    m_path.clear();
}

int tryWriting(const QString &folder)
{
    const QString kind = QStringLiteral("prueba");
    sweep(folder, kind);
    const TempFile probe(folder, QStringLiteral("prueba.pru"), kind);
    return probe.isOpen() ? 0 : (probe.error() ? probe.error() : EIO);
}

int sweep(const QString &folder, const QString &kind)
{
#ifdef Q_OS_UNIX
    // .<stem>-<computer>-XXXXXX.<kind>, and SQLite's journal files beside such a file
    const QRegularExpression ours(QStringLiteral("^\\..+-%1-[A-Za-z0-9]{6}\\.%2(-journal|-wal|-shm)?$")
                                      .arg(QRegularExpression::escape(computerTag()), QRegularExpression::escape(kind)));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    QStringList journals;
    for (const QString &n : names) {
        const QRegularExpressionMatch m = ours.match(n);
        if (!m.hasMatch()) continue;
        if (!m.captured(1).isEmpty()) {
            journals << n;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + n;
        if (isLive(path)) continue;
        const QByteArray name = native(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat byHandle {}, byName {};
        // a regular file of this user that no living run holds, still under that name
        if (::fstat(fd, &byHandle) == 0 && S_ISREG(byHandle.st_mode) && byHandle.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &byName) == 0 && sameFile(byHandle, byName)
            && ::unlink(name.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    // a journal goes once the file it belongs to is gone
    for (const QString &n : std::as_const(journals)) {
        const QString path = folder + QLatin1Char('/') + n;
        const QString main = path.left(path.lastIndexOf(QLatin1Char('-')));
        struct stat st {};
        if (::lstat(native(main).constData(), &st) == 0 || errno != ENOENT) continue;
        if (::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::unlink(native(path).constData()) == 0)
            ++removed;
    }
    return removed;
#else
    Q_UNUSED(folder);
    Q_UNUSED(kind);
    return 0;
#endif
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

ReadState openForAppending(const QString &path, QFile &file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

QString notRegularText(const QString &path)
{
    QString what = QStringLiteral("no es un archivo normal");
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode)
        && (::stat(native(path).constData(), &st) != 0 || S_ISREG(st.st_mode))) {
        what += QStringLiteral(": es un enlace");
    } else if (::stat(native(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) what += QStringLiteral(": es una carpeta");
        else if (S_ISFIFO(st.st_mode)) what += QStringLiteral(": es una tubería (FIFO)");
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) what += QStringLiteral(": es un dispositivo");
        else if (S_ISSOCK(st.st_mode)) what += QStringLiteral(": es un socket");
    }
#endif
    return QStringLiteral("'%1' %2").arg(QDir::toNativeSeparators(path), what);
}

} // namespace bv::safefiles
