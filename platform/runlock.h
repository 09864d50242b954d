#pragma once
// A lock file that holds only while a living run holds it: the file a work folder's lock and a
// program's single instance are made of.
//
// The file is made exclusively (never through a link) and held by a native lock on its open
// handle for as long as its run holds it; it names its run as QLockFile writes it (process,
// program, computer, the computer's and the boot's ids), so that a program locking the same
// file with QLockFile reads it as well.
//
// A lock file that stands without a living run holding it is stale, and taken over:
//   - one naming a process of this computer that is gone, or a boot that is over, at once;
//   - one that is empty or names nobody (a run killed, or a computer that lost power, between
//     making it and writing in it), once it has stood so for longer than a living run needs to
//     write its details (kWriting);
//   - one naming a process of this computer that lives but does not hold it (a killed run's
//     number given to another process), once it has stood unheld that long;
//   - one naming another computer, once it is older than the longest a run of that computer can
//     hold it (othersHold): many shares (FUSE ones, SMB without byte-range locks, NFS with local
//     locks) do not carry a native lock from one computer to another, so neither its native lock
//     nor its process says anything of that computer's run.
// A native lock held on it (by any process, where the file system keeps such locks across
// computers, by one of another computer too) always means it is in use.
// A stale lock is removed only while it is still the file that was judged, a regular file of
// this user's own (safefiles::ownedHere()), and while this run holds it. A run that makes the
// lock checks, once it holds it, that its name still holds the file it made.
// A share may refuse a lock's name for a moment (safefiles::passingError(): an EIO for a few
// seconds where another computer has just removed the lock, a missing name in a folder that
// stands): making, judging or reading the lock is tried again for a while; only a refusal that
// lasts, or one that outlasts that while, fails it.
//
//     bv::RunLock lock(path);
//     switch (lock.tryLock()) { case bv::RunLock::State::Taken: ...; case Held: ...; ... }

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace bv {

class RunLock
{
public:
    // Taken   this object holds it;
    // Held    a living run does (holderPid()/holderHost() say which, where its file says);
    // InTheWay what stands at the name is no lock of this user's to judge: a link, a folder or
    //         another special file, another user's file that no run holds, one that cannot be read;
    // Failed  it could not be made or removed: error() is the system's reason.
    enum class State { Taken, Held, InTheWay, Failed };

    // How long a lock file may stand naming nobody, or not held by the process it names, before
    // it is taken for one a run left: far more than a living run needs to write its details.
    static constexpr std::chrono::milliseconds kWriting{2000};
    // How long a lock file naming another computer counts as held, from the time it was written:
    // the longest a run or an extraction can take.
    static constexpr std::chrono::seconds kOthersHold{24 * 60 * 60};
    // How long a lock tried once is tried again while a share refuses its name for a moment.
    static constexpr std::chrono::milliseconds kPassing{10000};

    explicit RunLock(const QString &path, std::chrono::seconds othersHold = kOthersHold);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    // Tries once, without waiting for a living holder; judging a file that names nobody, or a
    // holder that does not hold it, takes up to kWriting, and a share that refuses the name for a
    // moment is tried again for up to kPassing.
    State tryLock();
    // Tries while living runs hold it, until the lock has stood unchanged for `still` (a run that
    // stopped, or one of another computer within its time): runs that keep taking it and letting
    // it go end the wait only after `atMost` in all. A lock of another computer (othersHold) is
    // waited for at least until it no longer counts as held, within `atMost`: a writer there that
    // was killed holding it keeps nobody out. A share that refuses the name for a moment is tried
    // again until the wait's end. Meanwhile it looks only at the name, for the
    // holder's file to go or change (opening it would keep its run from removing it on a share
    // that will not remove an open file), and judges it afresh now and then.
    // Waiting runs take turns with a run that comes back for the lock at once: a run that finds
    // it held waits for a second lock beside it (`<path>.turno`, a RunLock too) and takes this one
    // holding that; while that one stands, a run coming for this one waits for it as well. (A run
    // holding it that has not taken this one within a moment of its going has stopped: this one
    // is then waited for without a turn.)
    State tryLock(std::chrono::milliseconds still, std::chrono::milliseconds atMost);
    State tryLock(std::chrono::milliseconds wait) { return tryLock(wait, wait); }
    // Removes the file (while still holding it, and only while its name still holds it) and
    // lets it go.
    void unlock();
    bool isLocked() const;
    // Whether the file at the name is still the one this run made, naming this run, as the file
    // system holds it now. A share's client may make a file that another computer's client made
    // at the same moment as if it were new (it does not ask the server to make it only where none
    // stands): the two runs then hold one lock, and the one whose details are not in it has lost
    // it. False too where it cannot be read (a share's passing refusal tried again meanwhile, as
    // the lock was tried).
    bool stillHeld() const;
    // Lets the handle go without removing the file, which is another run's (stillHeld() false).
    void abandon();

    const QString &path() const { return m_path; }
    // Held: the process and computer the file names (0 and empty while it names nobody yet).
    qint64 holderPid() const { return m_holderPid; }
    QString holderHost() const { return m_holderHost; }
    // Held: whether the run that holds it is of this computer (by the computer's id where the
    // file has it, else by its name; so too while the file names nobody yet). A computer
    // reinstalled under the same name is another computer to its earlier locks.
    bool heldHere() const { return m_heldHere; }
    // Failed: the system's error number.
    int error() const { return m_error; }
    // Whether this object, trying or waiting, has taken away a stale lock file (a killed run's, or
    // one of a computer that stopped): what that run left beside it can be cleared once the lock
    // is held.
    bool removedStale() const { return m_removedStale; }

    // Waits up to `wait` while a living run holds it, as tryLock(wait) waits, without taking it:
    // a reader letting a writer finish. True once nothing stands at the name (a stale lock is
    // removed as tryLock() removes it); false when a run still holds it at the end of the wait,
    // or what stands there is not this user's lock to judge.
    bool waitWhileHeld(std::chrono::milliseconds wait);

    // Test seam: called with the lock's path each time a lock file that stands in the way has
    // been opened to be judged.
    static void setJudgingHook(std::function<void(const QString &path)> hook);
    // Test seam: called with the lock's path before each try to make the lock file; an error
    // number it returns is taken for the system's refusal to make it (0: made as usual).
    static void setMakingHook(std::function<int(const QString &path)> hook);

private:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Held, Gone, InTheWay, Failed };
    enum class Made { Held, Lost, Failed };
    enum class Check { Ours, NotOurs, Unknown };
    // tryLock() once, a share's passing refusals tried again until `passingUntil`.
    State attempt(Clock::time_point passingUntil);
    Verdict judge();
    Made hold(int fd);
    Check heldNow(int &err) const;
    // Whether `err` is a passing refusal of the share that there is still time to try again
    // (after a pause).
    bool tryAgain(int err) const;

    QString m_path;
    std::chrono::seconds m_othersHold;
    qint64 m_holderPid = 0;
    QString m_holderHost;
    bool m_heldHere = true;
    int m_error = 0;
    bool m_removedStale = false;
    Clock::time_point m_passingUntil;
    // Held by another computer's run within its time: when that time is over.
    std::optional<Clock::time_point> m_heldUntil;
#ifdef Q_OS_UNIX
    int m_fd = -1;  // the file this run made, held
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};

} // namespace bv
