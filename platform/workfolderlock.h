#pragma once
// An exclusive lock on a work folder, held while one run (a backup, a restore) uses it.
// The lock is the file "<folder>.lock" beside the folder, so the folder itself can be emptied
// or removed while the lock is held. It holds only while a living run holds it (bv::RunLock): a
// lock left by a run of this computer that was killed, at any instant, or that lost power, is
// taken over; one naming another computer, whose run cannot be seen from here, once it is a day
// old.
//
//     bv::WorkFolderLock lock(folder);
//     if (!lock.taken()) {
//         MostrarMensaje(lock.failureText(), 16);   // says which of the cases below
//         return;
//     }
//     ... use the folder; the lock goes with `lock` (hold it in a std::optional to end it early) ...
//
// Three outcomes, told apart:
//   Taken        this object holds the lock;
//   InUse        another holder has it (another process, or another lock object of this one);
//                holderHost()/heldOnThisComputer() say where, holderPid() which process;
//   CannotCreate the lock file could not be made: `failure()` says why (missing folder, no
//                permission, disk full, other: among them something at the lock's name that is
//                no lock of this user's, such as a link), `reason()` in a Spanish clause.

#include "runlock.h"

#include <QString>

namespace bv {

class WorkFolderLock
{
public:
    enum class Result { Taken, InUse, CannotCreate };
    enum class Failure { None, MissingFolder, NoPermission, DiskFull, Other };

    // Tries once, without waiting for a living holder (judging a lock that no run may hold takes
    // up to RunLock::kWriting; a share that refuses the lock's name for a moment is tried again
    // for up to RunLock::kPassing). `folder` need not exist; the folder that holds it must.
    explicit WorkFolderLock(const QString &folder);
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    Result result() const { return m_result; }
    bool taken() const { return m_result == Result::Taken; }

    QString folder() const { return m_folder; }
    QString lockFilePath() const { return m_lockPath; }

    // InUse: who holds it (empty/0 when the lock file could not be read).
    QString holderHost() const { return m_holderHost; }
    qint64 holderPid() const { return m_holderPid; }
    bool heldOnThisComputer() const;

    // CannotCreate: why. reason() is a Spanish clause naming the folder, e.g.
    // "la carpeta /x no existe", "no hay permiso para escribir en la carpeta /x".
    Failure failure() const { return m_failure; }
    QString reason() const { return m_reason; }

    // A Spanish sentence for the user when the lock was not taken (empty when it was):
    //   InUse:        "La carpeta de trabajo X está en uso por otra copia o recuperación en
    //                  curso en este equipo." (or "... en el equipo H.")
    //   CannotCreate: "No se puede reservar la carpeta de trabajo X: <reason>."
    QString failureText() const;

private:
    QString m_folder;
    QString m_lockPath;
    RunLock m_lock;
    Result m_result = Result::CannotCreate;
    Failure m_failure = Failure::None;
    QString m_reason;
    QString m_holderHost;
    qint64 m_holderPid = 0;
};

// Why the lock file `lockPath` cannot be made, where a RunLock on it gave `state` (InTheWay, or
// Failed with `err` its error()): a Spanish clause in the words of a work folder's lock, naming
// what stands at the lock's name or the folder that holds it: "'X.lock' es una carpeta", "la
// carpeta X no existe", "no hay permiso para escribir en la carpeta X", "el disco de la carpeta X
// está lleno"... `failure`, when given, gets which case it is. Also the words of a program's
// single-instance lock (SingleInstance).
QString lockFailureReason(const QString &lockPath, RunLock::State state, int err,
                          WorkFolderLock::Failure *failure = nullptr);

} // namespace bv
