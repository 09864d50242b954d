/*
 * Lets only one copy of a program run per workstation and lets a later copy bring that one
 * forward. start() tries a RunLock in the chosen folder. Only the process that takes it listens on
 * a local server, whose name comes from the key and a hash of the folder; a later copy's askToShow
 * connects to the same name and sends "SHOW", which the holder turns into showRequested.
 * InstallationLock wraps a POSIX fcntl record lock, taken shared by managers and exclusive by the
 * updater. recordFailedUpdate stores a stamp of a staged file's path, size and time, and
 * isFailedUpdate compares the current stamp with it.
 */
#include "singleinstance.h"

#include "paths.h"
#include "workfolderlock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace bv {

namespace {
// The holder reacts to any chunk of data containing "SHOW", so the newline is not required.
const QByteArray kShow = "SHOW\n";
}

SingleInstance::SingleInstance(const QString &key, const QString &folder, QObject *parent)
    : QObject(parent)
{
    // cleanPath makes "a/b/" and "a/b" give the same lock path and the same server name.
    const QString dir = folder.isEmpty() ? paths::fixedFolder() : QDir::cleanPath(folder);
    QDir().mkpath(dir);
    m_lockPath = dir + QLatin1Char('/') + key + QStringLiteral(".lock");
    // Socket names are short and global: tie them to the lock's folder so that two fixed
    // folders (two test runs, two users) never meet.
    const QByteArray h = QCryptographicHash::hash(QDir(dir).absolutePath().toUtf8(),
                                                  QCryptographicHash::Sha1).toHex().left(12);
    // For example, key "rovevuzu" gives "bv-rovevuzu-" followed by the first 12 hex digits of the
    // SHA-1 of the folder's absolute path.
    m_serverName = QStringLiteral("bv-%1-%2").arg(key, QString::fromLatin1(h));
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Start SingleInstance::start()
{
    // Once First has been given, later calls keep the lock and server made the first time.
    if (m_first)
        return Start::First;
    m_reason.clear();
    m_holderHost.clear();
    m_elsewhere = false;
    // The lock stays local until it is Taken. On every other outcome it is destroyed at return, so
    // nothing stays held.
    auto lock = std::make_unique<RunLock>(m_lockPath);
    switch (const RunLock::State state = lock->tryLock()) {
    case RunLock::State::Taken:
        break;
    case RunLock::State::Held:
        if (lock->heldHere())
            return Start::Running;
        m_elsewhere = true;
        m_holderHost = lock->holderHost();
        return Start::OpenElsewhere;
    case RunLock::State::InTheWay:
    case RunLock::State::Failed:
        m_reason = lockFailureReason(m_lockPath, state, lock->error());
        return Start::CannotLock;
    }
    m_lock = std::move(lock);
    m_first = true;

    m_server = new QLocalServer(this);
    // Only processes of the same user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_serverName);  // left by a copy that crashed: we hold the lock
    // A failed listen still gives First: this copy runs, but a later copy's askToShow cannot reach
    // it.
    if (m_server->listen(m_serverName))
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    else
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
    return Start::First;
}

QString SingleInstance::failureText() const
{
    // start() clears these fields, so the text always reflects the latest start. A lock held
    // elsewhere is reported before any reason.
    if (m_elsewhere)
        return QStringLiteral("El programa ya está abierto en el equipo %1 (lo indica el fichero %2). Si no está "
                              "abierto en ese equipo, borre ese fichero.")
            .arg(m_holderHost, QDir::toNativeSeparators(m_lockPath));
    if (m_reason.isEmpty())
        return {};
    return QStringLiteral("No se puede comprobar si el programa ya está abierto en este equipo: %1.").arg(m_reason);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        // A socket deletes itself once the later copy disconnects.
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            const QByteArray data = s->readAll();
            if (data.contains("SHOW"))
                emit showRequested();
        });
        // Data that arrived before the readyRead connection would not raise the signal again, so
        // it is emitted here.
        if (s->bytesAvailable() > 0)
            emit s->readyRead();
    }
}

// Uses the name computed in the constructor, so it reaches the holder of the same key and folder.
// Success means the bytes were written, not that the holder showed itself.
bool SingleInstance::askToShow(int timeoutMs) const
{
    QLocalSocket s;
    s.connectToServer(m_serverName);
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write(kShow);
    const bool ok = s.waitForBytesWritten(timeoutMs);
    s.disconnectFromServer();
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(timeoutMs);
    return ok;
}

// ---- installation lock ----

InstallationLock::InstallationLock(const QString &folder)
    : m_path(QDir::cleanPath(folder) + QLatin1Char('/') + QString::fromLatin1(kInstallationLockName))
{
}

InstallationLock::~InstallationLock()
{
    unlock();
}

bool InstallationLock::lock(bool exclusive)
{
    // Any held lock is dropped first, so switching between shared and exclusive opens the file
    // again.
    unlock();
    const QByteArray path = QFile::encodeName(m_path);
    // A shared lock needs the file open for reading only, so a read-only installation with
    // the file already there still works; an exclusive one needs it open for writing.
    int fd = ::open(path.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // A missing file is created, which needs a writable folder. An existing file can be locked
    // shared while opened read-only.
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file
    // F_SETLK does not wait: a conflicting lock makes it fail at once.
    if (::fcntl(fd, F_SETLK, &fl) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool InstallationLock::lockShared()
{
    return lock(false);
}

bool InstallationLock::tryLockExclusive()
{
    return lock(true);
}

bool InstallationLock::heldByOthers() const
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;  // would an exclusive lock conflict with anyone's?
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    // F_GETLK reports only a lock of another process that would conflict, so this process's own
    // lock never counts.
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void InstallationLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing releases the record lock
        m_fd = -1;
    }
}

bool holdInstallationLock(const QString &folder)
{
    // Lives until the process ends. A second call replaces the held lock with one on the new
    // folder.
    static std::unique_ptr<InstallationLock> held;
    held = std::make_unique<InstallationLock>(folder);
    return held->lockShared();
}

// ---- staged update that could not be installed ----

namespace {

QString failedUpdateFile()
{
    return paths::fixedFolder() + QStringLiteral("/actubrivane.fallo");
}

// Path, size and modification time joined by newlines. A staged file that changes in size or time
// no longer matches the stamp and is offered again.
QString stamp(const QString &stagedFile)
{
    const QFileInfo fi(stagedFile);
    return QFileInfo(stagedFile).absoluteFilePath() + QLatin1Char('\n') + QString::number(fi.size())
        + QLatin1Char('\n') + QString::number(fi.lastModified().toMSecsSinceEpoch());
}

} // namespace

void recordFailedUpdate(const QString &stagedFile)
{
    QDir().mkpath(paths::fixedFolder());
    QSaveFile f(failedUpdateFile());
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(stamp(stagedFile).toUtf8());
    f.commit();
}

bool isFailedUpdate(const QString &stagedFile)
{
    QFile f(failedUpdateFile());
    // A missing staged file, or no record, never counts as a failed update.
    if (!QFileInfo(stagedFile).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(f.readAll()) == stamp(stagedFile);
}

} // namespace bv
