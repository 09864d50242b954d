#pragma once
// Files in a folder that other users may write to (a backup folder, a copy destination, the
// document store, a shared work folder).
//
// - What we write there gets a new name, created exclusively, never through a link, readable
//   by its owner only: `<folder>/.<stem>-<computer>-XXXXXX.<kind>`. Its run holds it for as long
//   as its TempFile lives (through an entry on this computer, not an open handle), and places it
//   over its final name in one step.
// - Such a folder may be a network share: there a file that is open may not be renamed or
//   removed, and every file may show one owner that is not the user. So a file is closed before
//   it is renamed or removed, after checking that its name still holds it; and "this user's own"
//   means showing the owner that what this program makes in that folder shows (ownedHere()).
// - What a killed run left there is removed by the next run of its kind (sweep()): only files
//   of that kind, made by this user on this computer, that no living run holds (and, by a run
//   that holds the lock every run of its kind holds, those of other computers too).
// - What we read there must be a regular file: a FIFO, a device or a folder is refused at once,
//   never waited on.
//
//     bv::safefiles::sweep(folder, "parcial");
//     bv::safefiles::TempFile tmp(folder, "Comun.bak", "parcial");
//     if (!tmp.isOpen() || !tmp.write(data, n) || !tmp.sync() || !tmp.place(folder + "/Comun.bak"))
//         ... tmp.error() is the system's errno; the temporary goes with `tmp` ...

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
struct stat;
#endif

class QFile;

namespace bv::safefiles {

class SetAside;

namespace detail {
// A temporary's entry among this user's living temporaries on this computer: a file named as the
// temporary, in a folder of this user's own on a local disk, held locked by its run while the
// temporary lives. A sweep takes no temporary whose entry is held.
class LiveEntry
{
public:
    LiveEntry() = default;
    LiveEntry(LiveEntry &&other) noexcept;
    LiveEntry &operator=(LiveEntry &&other) noexcept;
    LiveEntry(const LiveEntry &) = delete;
    LiveEntry &operator=(const LiveEntry &) = delete;
    ~LiveEntry() { release(); }

    // Registers the temporary named `fileName`; false with errno EEXIST where that name is
    // registered already (another temporary's, or a killed run's).
    bool take(const QString &fileName);
    // Unregisters it.
    void release();

private:
    QByteArray m_path;
    int m_fd = -1;
};
} // namespace detail

class TempFile
{
public:
    TempFile() = default;
    // Creates the file, named after `name` (cut at its end where the whole would not fit a
    // file name); isOpen() says whether it was made, error() why not.
    TempFile(const QString &folder, const QString &name, const QString &kind);
    TempFile(TempFile &&other) noexcept;
    TempFile &operator=(TempFile &&other) noexcept;
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    // Closes it, and removes it unless it was placed.
    ~TempFile();

    // Whether it was made and its handle is still open (close() and placing close it).
    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    // The open handle, for writing; -1 when not open.
    int handle() const { return m_fd; }
    // The system's error number of the last failure (0 when none).
    int error() const { return m_error; }

    // Writes all of `data`; false on a failure.
    bool write(const char *data, qint64 n);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Writes what it holds to the disk.
    bool sync();
    // Closes its handle, keeping it under its temporary name, still held by this run (a share
    // may say only now that a write failed). Placing closes it first too.
    bool close();
    // Puts it in place of `target` in one step (an earlier `target` is replaced), once closed
    // and only while its name still holds it; from then on it is no temporary and is not
    // removed.
    bool place(const QString &target);
    // As place(), where nothing stands at `target`: false with error() EEXIST otherwise.
    bool placeNew(const QString &target);
    // Puts it in place of `target` in one step, as place() does, keeping what stood there (not
    // a folder) in `previous`, so that the name is never free while one replaces the other.
    // False with error() EISDIR for a folder, and the system's reason otherwise (EEXIST: put
    // there meanwhile where nothing stood, EPERM: another user's in a shared folder...).
    bool placeKeeping(const QString &target, SetAside &previous);
    // Closes and removes it now (only while its name still holds it).
    void discard();

private:
    friend class SetAside;
    bool closeAndCheck();
    bool placeAt(const QString &target, bool replacing);
    static bool keepUnderNewName(const QString &path, const QString &kind, QString &kept, detail::LiveEntry &entry);
    QString m_path;
    QString m_kind;
    int m_fd = -1;
    int m_error = 0;
    bool m_placed = false;
    unsigned long long m_dev = 0, m_ino = 0;  // the file made
    detail::LiveEntry m_entry;
};

// Removes from `folder` what runs of `kind` on this computer left when they were killed: the
// temporaries of that kind that this user made and no living run holds, with any journal
// beside them. Anything else is left as it is. Returns how many files were removed.
int sweep(const QString &folder, const QString &kind);
// As sweep(), of the temporaries made in place of `name` only (`.<name>-<computer>-XXXXXX.<kind>`),
// and of those made on other computers too: for a caller that holds the lock that every run of
// `kind` holds while its temporary lives, so that no living run of another computer (which this
// computer cannot look at) has one there.
int sweep(const QString &folder, const QString &kind, const QString &name);

// The temporaries of `kind` in `folder` that this user made on this computer and no living run
// holds: what sweep() would remove.
QStringList leftovers(const QString &folder, const QString &kind);
// Moves `from` to `to` only where nothing stands at `to` (EEXIST otherwise), in one step where
// the file system can say it; else by a second name made only where none stands, the first one
// then removed (where it cannot be, nothing has moved). 0 when moved, else the system's error.
int renameToFreeName(const QString &from, const QString &to);
// Runs `call`, a rename or removal of a file that this program may have closed just before, again
// while it fails with EBUSY, for about two seconds at most: a share may still hold such a file
// for a moment after close() returned (the release reaches its server later). errno is the last
// failure's.
bool unlessBusy(const std::function<bool()> &call);
// Whether `err`, given for the file or name `path` in a folder that may be a network share, is
// one that a share's client gives for a moment and then no more (an error of the server or of
// the link to it, a name it still keeps or does not show yet, a file another program has open):
// worth trying again for a while. ENOENT only while the folder that holds `path` stands. A
// refusal that lasts (no permission, a read-only disk or file, a full disk, a missing folder, a
// name too long, a link) is not.
bool passingError(int err, const QString &path);
#ifdef Q_OS_UNIX
// fstat() of the open file `fd` as the file system holds it at this moment, asked of it (which is
// what fstat() then gives) rather than of what this computer keeps of it: a share's client keeps
// a file's size for a moment, and shows a file another computer has just replaced at the size it
// had before.
int fstatAsItIs(int fd, struct stat &st);
#endif
// Puts `from` at `path` in one step, over what stands there only when that is a regular file of
// this user's own; where nothing does, in its place. False (and nothing moved) otherwise.
bool renameOverOwn(const QString &from, const QString &path);

// Whether what stands at `path` itself (a link is not followed) is this user's own: it shows the
// owner that what this program makes in its folder shows. That is this user on a local disk;
// on a share that shows every file as one owner's (a mapped network share), that owner. Learned
// once per disk from a file made there, and again once anything was mounted or unmounted. False
// when nothing stands there.
bool ownedHere(const QString &path);

// Whether this user can write in `folder`: a file of its own is made there and removed, and
// nothing that stands there is opened or replaced (what a killed try left goes first). 0 when
// it could, else the system's error number.
int tryWriting(const QString &folder);

// The stem a temporary of `kind` made on this computer is named after: "Comun.bak" for
// ".Comun.bak-<computer>-a1B2c3.parcial". Empty when the file name of `path` is no such name.
QString stemOf(const QString &path, const QString &kind);

// Foreign: another user's file, where only this user's own is taken (openOwnForReading()).
enum class ReadState { Ok, Missing, NotRegular, Unreadable, Foreign };

// Opens `path` for reading into `file` when it is a regular file (through a link too). A FIFO,
// a device, a socket or a folder is NotRegular: refused without blocking.
ReadState openForReading(const QString &path, QFile &file);
// Opens the existing regular file `path` for appending into `file`, never through a link:
// a link is NotRegular, as a FIFO or a device is.
ReadState openForAppending(const QString &path, QFile &file);
// Opens the log `path` for appending into `file`: a regular file of this user's standing under
// that name itself (a link is NotRegular, as a FIFO, a device or a folder is; another user's
// file Foreign), or, where nothing stands there, a new file made exclusively, never through a
// link, readable by its owner only. Refused without blocking; Missing only without its folder.
ReadState openLogForAppending(const QString &path, QFile &file);
// Opens `path` for reading into `file` only when it is a regular file of this user's standing
// under that name itself, as a run of this user made it: a link is NotRegular (as a FIFO, a
// device or a folder is), another user's file Foreign. Refused without blocking.
ReadState openOwnForReading(const QString &path, QFile &file);
// What stands at `path`, without opening it: Ok for a regular file (through a link too).
ReadState stateOf(const QString &path);

// Which file stood at a name and how it was then, to tell later whether the name still holds it
// unchanged: the file itself (its disk and number), its size, and when it was last written and
// last changed, to the nanosecond. `exists` is false where nothing stood there.
struct Identity
{
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    qint64 size = 0;
    qint64 written = 0, changed = 0;  // nanoseconds since the epoch
    bool operator==(const Identity &) const = default;
};
// The identity of the file at `path` (through a link too, as openForReading() reads it); none
// where it cannot be told (the folder cannot be searched...).
std::optional<Identity> identityOf(const QString &path);

// The Spanish clause for a NotRegular `path`: "'X' no es un archivo normal: es una tubería
// (FIFO)" (a folder, a device, a socket, a link...).
QString notRegularText(const QString &path);
// Who owns what stands at `path` (a link itself, not what it points to) when it is not this
// user: the user's name, or their number where the system has no name for it. Empty when it is
// this user's or nothing stands there.
QString otherOwner(const QString &path);
// Whose what stands at `path` is when it is not this user's: "de otro usuario (pepe)". Empty
// when it is this user's or nothing stands there.
QString otherUserText(const QString &path);
// The Spanish clause for a Foreign `path`: "'X' es de otro usuario (pepe)".
QString foreignText(const QString &path);
// What stands at `path` itself (a link is not followed), with its article: "un archivo",
// "una carpeta", "un enlace", "una tubería (FIFO)", "un dispositivo", "un socket". Empty when
// nothing stands there.
QString kindText(const QString &path);
// What stands at `path` that this user may not remove or replace, as a clause: "'X' es una
// carpeta", "'X' es una carpeta de otro usuario (pepe)", "'X' es un archivo de otro usuario
// (pepe)", "'X' es un enlace de otro usuario (pepe)"... Empty when nothing stands there or what
// does is this user's own and no folder. (`path` is named as given.)
QString inTheWayText(const QString &path);
// The clause for what openOwnForReading() refused at `path` (`state`):
// foreignText() or notRegularText().
QString refusalText(const QString &path, ReadState state);

// What stood at a name that TempFile::placeKeeping() took: kept beside it under a temporary
// name of the same kind, held while this lives, so that it can be put back or removed. Left
// there when neither is done: a killed run's leftover goes with the next sweep() of its kind.
class SetAside
{
public:
    SetAside() = default;
    SetAside(SetAside &&other) noexcept;
    SetAside &operator=(SetAside &&other) noexcept;
    SetAside(const SetAside &) = delete;
    SetAside &operator=(const SetAside &) = delete;
    ~SetAside();

    // Where it is kept; empty when nothing stood at the name.
    const QString &path() const { return m_aside; }
    // Puts it back at the name in one step, over the file that took its place while that one
    // still stands there, never over anything else; where nothing stood there, that file goes.
    // The name is never left free when something stood there.
    bool putBack();
    // Removes it (the file that took its place stays).
    void remove();

private:
    friend class TempFile;
    void release();
    QString m_aside;
    QString m_target;
    detail::LiveEntry m_entry;                // what was set aside, held from any sweep
    unsigned long long m_dev = 0, m_ino = 0;  // the file that took its place
    unsigned long long m_asideDev = 0, m_asideIno = 0;
};

// For tests: behave as on a file system that cannot exchange two names in one step (a network
// share, say), where placeKeeping() keeps a second name (or a copy) of what stood there first.
void setExchangeAvailable(bool available);
// For tests: behave as on a file system without hard links (a network share, say), where
// placeKeeping() keeps a copy of what stood there.
void setLinksAvailable(bool available);

// Why a folder that we make and then write in by name was not taken (takeOwnFolder()).
struct OwnFolder
{
    enum class Why {
        None,       // made, or taken as this user's own real folder
        Link,       // a link stands in its place
        Foreign,    // another user's folder
        Mounted,    // another folder is mounted in its place
        NotFolder,  // something else stands there
        Failed      // it could not be made
    };
    Why why = Why::None;
    QString folder;
    int error = 0;  // the system's error number, where it gave one
    bool ok() const { return why == Why::None; }
    // Something stands there that is not ours to write in: a link, another user's folder, a mount.
    bool refused() const { return why == Why::Link || why == Why::Foreign || why == Why::Mounted; }
    // Something stands in its place: refused(), or what is no folder (a file, a FIFO...).
    bool blocked() const { return refused() || why == Why::NotFolder; }
    // The Spanish clause, of the folder: "en su lugar hay un enlace", "es de otro usuario
    // (pepe)", "en su lugar hay una carpeta montada", "en su lugar hay un archivo [de otro
    // usuario (pepe)]" (a FIFO, a device...), "no se puede crear [reason]".
    QString text() const;
};

// Makes `folder` (its last level, readable by its owner only), or takes it when it stands there
// already as this user's own real folder: not a link (whatever it points to), not another
// user's folder, not a folder mounted there. Every folder that is made in a place others may
// write to and then written in by name goes through here.
OwnFolder takeOwnFolder(const QString &folder);

// Why a folder could not be emptied (emptyFolder()).
struct Emptied
{
    enum class Why {
        None,       // emptied (or there was no folder)
        Link,       // a link stands in the folder's place
        NotFolder,  // something else stands there
        Foreign,    // another user's folder
        ReadOnly,   // a read-only entry in it, not forced (nothing was removed)
        InUse,      // an entry held by another program, or a folder mounted in it or in its place
        Unlisted,   // a folder in it (or itself) whose entries cannot be read
        Failed      // an entry that could not be removed
    };
    Why why = Why::None;
    QString entry;  // the folder itself, or the first entry in it that stays
    int error = 0;  // the system's error number, where it gave one
    bool ok() const { return why == Why::None; }
    // The Spanish clause: "en su lugar hay un enlace, 'X'", "la carpeta 'X' es de otro usuario
    // (pepe)", "el fichero X es de solo lectura", "otro programa tiene abierto el fichero X",
    // "la carpeta X está en uso", "no se puede leer la carpeta X [reason]", "no se puede borrar
    // el fichero X [reason]".
    QString text() const;
};

enum class Emptying {
    Files,      // the files (links, FIFOs...) at its top; its folders stay
    Everything  // everything in it
};

// Empties `folder`, which must be a folder of this user's standing under that name itself: a
// link in its place, anything else there, or another user's folder is refused, and nothing is
// removed (a missing folder is empty already); so is a folder mounted in its place. The folder is
// opened once and what is in it is removed through that handle, so that a link put in its place
// after the check is not followed; a link in it goes itself, never what it points to; a folder
// mounted in it is not entered. With `keepReadOnly` a read-only entry anywhere in it is not
// forced: then nothing goes, nor when a folder in it cannot be read through. Otherwise what can
// go goes, and the first entry that stays (or cannot be read) is named.
Emptied emptyFolder(const QString &folder, Emptying what, bool keepReadOnly = false);
// As emptyFolder(folder, Emptying::Everything, keepReadOnly); then the folder itself goes.
Emptied removeFolder(const QString &folder, bool keepReadOnly = false);

} // namespace bv::safefiles
