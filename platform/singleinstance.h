#pragma once
// One running copy of a program per workstation. The first start holds a lock file in the
// fixed folder (a RunLock: a copy killed at any instant leaves none that stops the next start)
// and listens on a local socket; a later start finds the lock taken, asks the
// first to show itself and ends. A start that cannot make the lock (a folder at its name, a
// full disk) is told apart from one that finds a living copy: the program says why and fails.
// So is one whose lock is held by a copy of another computer (a fixed folder on a share, or a
// home kept on a server): that copy cannot be brought forward from here, and the program says
// where it is open and fails.
// Also the lock every running manager holds in its installation folder, which the self-updater
// checks before replacing the manager.

#include "runlock.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace bv {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `key` names the program (e.g. "rovevuzu"); the lock lives in `folder`
    // (the fixed folder when empty).
    explicit SingleInstance(const QString &key, const QString &folder = {},
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        First,          // this process now holds the lock and listens
        Running,        // a living copy of this computer holds it: askToShow() brings it forward
        CannotLock,     // the lock file cannot be made: reason() says why
        OpenElsewhere,  // a copy of another computer holds it: holderHost() names that computer
    };
    Start start();
    // True when this process is the first one (start() gives First).
    bool tryStart() { return start() == Start::First; }
    bool isFirst() const { return m_first; }

    // CannotLock: why, a Spanish clause in the words of a work folder's lock (lockFailureReason()):
    // "'X/rovevuzu.lock' es una carpeta", "el disco de la carpeta X está lleno"...; else empty.
    QString reason() const { return m_reason; }
    // OpenElsewhere: the name of the computer the lock names.
    QString holderHost() const { return m_holderHost; }
    // The sentence for the user; else empty. CannotLock: "No se puede comprobar si el programa ya
    // está abierto en este equipo: <reason>."; OpenElsewhere: "El programa ya está abierto en el
    // equipo <host> (lo indica el fichero <lock>). Si no está abierto en ese equipo, borre ese
    // fichero."
    QString failureText() const;

    // From a later start: asks the running copy to show itself. True when the request was
    // delivered (false when no running copy answers in time).
    bool askToShow(int timeoutMs = 3000) const;

    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this copy to show itself.
    void showRequested();

private:
    void onNewConnection();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<RunLock> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
    bool m_elsewhere = false;
    QString m_reason;
    QString m_holderHost;
};


// The lock on a file in the installation folder that every running manager holds shared for
// its whole life, whatever its fixed folder or workstation, and that the self-updater takes
// exclusively before it replaces the manager's program. A POSIX record lock: it holds across
// machines where the network file system honours locks. Released when the process ends.
class InstallationLock
{
public:
    // The lock file of the installation folder `folder` (kInstallationLockName inside it).
    explicit InstallationLock(const QString &folder);
    ~InstallationLock();
    InstallationLock(const InstallationLock &) = delete;
    InstallationLock &operator=(const InstallationLock &) = delete;

    // A running manager: false when the lock could not be taken (no lock file and a folder
    // that cannot be written, or a self-updater holding it).
    bool lockShared();
    // The self-updater: false while any manager holds the shared lock, or when the lock file
    // cannot be opened for writing.
    bool tryLockExclusive();
    // Whether another process holds the lock (shared or exclusive). Asks without taking it, so
    // it also answers in a folder that cannot be written; false when the file is missing.
    bool heldByOthers() const;
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    QString filePath() const { return m_path; }

private:
    bool lock(bool exclusive);
    QString m_path;
    int m_fd = -1;
};

inline constexpr const char *kInstallationLockName = "rovevuzu.enuso";

// The manager holds the shared lock of its installation folder until the process ends.
// False when it could not be taken (the manager runs all the same).
bool holdInstallationLock(const QString &folder);

// A staged program that the self-updater could not put in place: recorded in the fixed
// folder (the installation folder may be read-only) with its size and time, so that the
// manager does not offer the same file again until it changes.
void recordFailedUpdate(const QString &stagedFile);
bool isFailedUpdate(const QString &stagedFile);

} // namespace bv
