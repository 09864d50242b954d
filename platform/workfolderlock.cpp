#include "workfolderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bv {

namespace {

QString nativo(const QString &ruta)
{
    return QDir::toNativeSeparators(ruta);
}

} // namespace

WorkFolderLock::WorkFolderLock(const QString &folder)
    : m_folder(QDir::cleanPath(folder)),
      m_lockPath(m_folder + QStringLiteral(".lock")),
      m_lock(std::make_unique<QLockFile>(m_lockPath))
{
    m_lock->setStaleLockTime(0);  // stale only when its process is gone
    if (m_lock->tryLock(0)) {
        m_result = Result::Taken;
        return;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        m_result = Result::InUse;
        QString app;
        m_lock->getLockInfo(&m_holderPid, &m_holderHost, &app);
        return;
    }
    m_result = Result::CannotCreate;
    diagnose();
}

WorkFolderLock::~WorkFolderLock()
{
    if (m_result == Result::Taken)
        m_lock->unlock();
}

bool WorkFolderLock::heldOnThisComputer() const
{
    return m_result == Result::InUse
           && (m_holderHost.isEmpty() || m_holderHost == QSysInfo::machineHostName());
}

// The lock file could not be made: find out why, in the words of the folder that holds it.
void WorkFolderLock::diagnose()
{
    const QString padre = QFileInfo(m_lockPath).absolutePath();
    const QFileInfo infoPadre(padre);
    if (!infoPadre.exists() || !infoPadre.isDir()) {
        m_failure = Failure::MissingFolder;
        m_reason = QStringLiteral("la carpeta %1 no existe").arg(nativo(padre));
        return;
    }
    int err = 0;
#ifdef Q_OS_UNIX
    // Repeat the creation to learn the system's reason.
    const QByteArray nombre = QFile::encodeName(m_lockPath);
    const int fd = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(nombre.constData());
    } else {
        err = errno;
    }
#endif
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        m_failure = Failure::MissingFolder;
        m_reason = QStringLiteral("la carpeta %1 no existe").arg(nativo(padre));
        break;
    case EACCES:
    case EPERM:
        m_failure = Failure::NoPermission;
        m_reason = QStringLiteral("no hay permiso para escribir en la carpeta %1").arg(nativo(padre));
        break;
    case EROFS:
        m_failure = Failure::NoPermission;
        m_reason = QStringLiteral("la carpeta %1 es de solo lectura").arg(nativo(padre));
        break;
    case ENOSPC:
    case EDQUOT:
        m_failure = Failure::DiskFull;
        m_reason = QStringLiteral("el disco de la carpeta %1 está lleno").arg(nativo(padre));
        break;
    default:
        m_failure = Failure::Other;
        m_reason = QStringLiteral("no se puede crear el fichero %1").arg(nativo(m_lockPath));
        if (err != 0)
            m_reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
        break;
    }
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
        break;
    }
    return QStringLiteral("No se puede reservar la carpeta de trabajo %1: %2.")
        .arg(nativo(m_folder), m_reason.isEmpty() ? QStringLiteral("el bloqueo no se ha podido crear") : m_reason);
}

} // namespace bv
