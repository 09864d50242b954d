/*
 * Takes a work folder's lock once, in the constructor, through a RunLock on "<folder>.lock", and
 * turns its state into a Result. When the lock cannot be made, lockFailureReason picks the Spanish
 * clause and the Failure kind. For InTheWay it judges what stands at the lock's name; for Failed
 * it judges the parent folder and the errno. Everything failureText reports is fixed when the
 * constructor returns.
 */
#include "workfolderlock.h"

#include "safefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

namespace bv {

namespace {

QString nativo(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

QString razonDelSistema(int err)
{
    // An error of 0 adds nothing; any other appends the system's text in parentheses, after a
    // space, to the clause.
    return err != 0 ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(err))) : QString();
}

// What stands at the lock's name and is no lock of this user's to judge: "'X.lock' es un enlace",
// "'X.lock' es un archivo de otro usuario (pepe)"...
QString inTheWay(const QString &lock, int err)
{
    // a folder, or another user's file (safefiles::inTheWayText()); else a link or a special file
    // of this user's, or a file that cannot be read
    if (const QString text = safefiles::inTheWayText(lock); !text.isEmpty())
        return text;
    // A plain file of this user's that RunLock still set aside gives no kind worth naming, so it
    // falls to the "cannot be read" clause with the error.
    if (const QString kind = safefiles::kindText(lock); !kind.isEmpty() && kind != QStringLiteral("un archivo"))
        return QStringLiteral("'%1' es %2").arg(nativo(lock), kind);
    return QStringLiteral("no se puede leer el fichero %1").arg(nativo(lock)) + razonDelSistema(err);
}

// The lock file could not be made (the system said `err`): why, in the words of the folder that
// holds it.
QString diagnose(const QString &lockPath, int err, WorkFolderLock::Failure &failure)
{
    const QString padre = QFileInfo(lockPath).absolutePath();
    const QFileInfo infoPadre(padre);
    // The parent is checked before the errno, so a missing parent gives MissingFolder whatever
    // error the system reported.
    if (!infoPadre.exists() || !infoPadre.isDir()) {
        failure = WorkFolderLock::Failure::MissingFolder;
        return QStringLiteral("la carpeta %1 no existe").arg(nativo(padre));
    }
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        failure = WorkFolderLock::Failure::MissingFolder;
        return QStringLiteral("la carpeta %1 no existe").arg(nativo(padre));
    case EACCES:
    case EPERM:
        failure = WorkFolderLock::Failure::NoPermission;
        return QStringLiteral("no hay permiso para escribir en la carpeta %1").arg(nativo(padre));
    case EROFS:
        failure = WorkFolderLock::Failure::NoPermission;
        return QStringLiteral("la carpeta %1 es de solo lectura").arg(nativo(padre));
    case ENOSPC:
    case EDQUOT:
        failure = WorkFolderLock::Failure::DiskFull;
        return QStringLiteral("el disco de la carpeta %1 está lleno").arg(nativo(padre));
    default:
        failure = WorkFolderLock::Failure::Other;
        // Unlisted errors name the lock file itself, not the folder, and keep Failure::Other.
        return QStringLiteral("no se puede crear el fichero %1").arg(nativo(lockPath)) + razonDelSistema(err);
    }
}

} // namespace

QString lockFailureReason(const QString &lockPath, RunLock::State state, int err, WorkFolderLock::Failure *failure)
{
    // Starts at Other because the InTheWay branch never sets a kind, so a link or another user's
    // file reports Other.
    WorkFolderLock::Failure cual = WorkFolderLock::Failure::Other;
    const QString reason = state == RunLock::State::InTheWay ? inTheWay(lockPath, err) : diagnose(lockPath, err, cual);
    if (failure)
        *failure = cual;
    return reason;
}

WorkFolderLock::WorkFolderLock(const QString &folder)
    : m_folder(QDir::cleanPath(folder)),
      m_lockPath(m_folder + QStringLiteral(".lock")),
      m_lock(m_lockPath)
{
    // Every RunLock state has a case. m_result starts as CannotCreate only as a default.
    switch (const RunLock::State state = m_lock.tryLock()) {
    case RunLock::State::Taken:
        m_result = Result::Taken;
        return;
    case RunLock::State::Held:
        m_result = Result::InUse;
        m_holderPid = m_lock.holderPid();
        m_holderHost = m_lock.holderHost();
        return;
    case RunLock::State::InTheWay:
    case RunLock::State::Failed:
        m_result = Result::CannotCreate;
        m_reason = lockFailureReason(m_lockPath, state, m_lock.error(), &m_failure);
        return;
    }
}

WorkFolderLock::~WorkFolderLock() = default;

bool WorkFolderLock::heldOnThisComputer() const
{
    // A holder whose host could not be read counts as this computer.
    return m_result == Result::InUse
           && (m_holderHost.isEmpty() || m_holderHost == QSysInfo::machineHostName());
}

QString WorkFolderLock::failureText() const
{
    switch (m_result) {
    case Result::Taken:
        return {};
    case Result::InUse:
        return QStringLiteral("La carpeta de trabajo %1 está en uso por otra copia o recuperación en curso ")
                   .arg(nativo(m_folder))
               + (heldOnThisComputer() ? QStringLiteral("en este equipo.")
                                       : QStringLiteral("en el equipo %1.").arg(m_holderHost));
    case Result::CannotCreate:
        // Falls through to the shared message below. An empty reason is replaced by a generic
        // clause, so the sentence is never left without a cause.
        break;
    }
    return QStringLiteral("No se puede reservar la carpeta de trabajo %1: %2.")
        .arg(nativo(m_folder), m_reason.isEmpty() ? QStringLiteral("el bloqueo no se ha podido crear") : m_reason);
}

} // namespace bv
