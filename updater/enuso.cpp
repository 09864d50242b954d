#include "enuso.h"

#include "singleinstance.h"

#include <QFileInfo>

namespace bv {

bool programaBloqueado(const QString &key)
{
    if (key.isEmpty())
        return false;
    // Same lock path as the running program's own SingleInstance.
    const QString path = SingleInstance(key).lockFilePath();
    RunLock lock(path);
    return lock.tryLock() == RunLock::State::Held;  // (one taken goes with `lock`)
}

} // namespace bv

bool FicheroEnUso(const QString &ruta)
{
    try {
        const QFileInfo fi(ruta);
        if (!fi.exists() || !fi.isFile())
            return false;
        QString key = fi.fileName().toLower();
        if (key.endsWith(QLatin1String(".exe")))
            key.chop(4);
        if (bv::programaBloqueado(key))
            return true;
        // A manager of this installation on any workstation, with any fixed folder, holds the
        // installation's lock shared.
        // Asked without taking it: a folder that cannot be written is not a program in use.
        return bv::InstallationLock(fi.absolutePath()).heldByOthers();
    } catch (...) {
        return false;
    }
}
