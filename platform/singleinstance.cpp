#include "singleinstance.h"

#include "paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace bv {

namespace {
const QByteArray kShow = "SHOW\n";
}

SingleInstance::SingleInstance(const QString &key, const QString &folder, QObject *parent)
    : QObject(parent)
{
    const QString dir = folder.isEmpty() ? paths::fixedFolder() : QDir::cleanPath(folder);
    QDir().mkpath(dir);
    m_lockPath = dir + QLatin1Char('/') + key + QStringLiteral(".lock");
    // Socket names are short and global: tie them to the lock's folder so that two fixed
    // folders (two test runs, two users) never meet.
    const QByteArray h = QCryptographicHash::hash(QDir(dir).absolutePath().toUtf8(),
                                                  QCryptographicHash::Sha1).toHex().left(12);
    m_serverName = QStringLiteral("bv-%1-%2").arg(key, QString::fromLatin1(h));
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::tryStart()
{
    if (m_first)
        return true;
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_first = true;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_serverName);  // left by a copy that crashed: we hold the lock
    if (m_server->listen(m_serverName))
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    else
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            const QByteArray data = s->readAll();
            if (data.contains("SHOW"))
                emit showRequested();
        });
        if (s->bytesAvailable() > 0)
            emit s->readyRead();
    }
}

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

} // namespace bv
