#include "profile.h"

#include "cp1252.h"
#include "paths.h"
#include "runlock.h"
#include "safefiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bv::profile {

namespace {

std::function<bool(const QString &)> g_beforeCommit;

// How long a writer waits for another writer's lock standing unchanged (a writer that stopped),
// and how long in all while other writers keep taking their turns before its own comes.
constexpr std::chrono::milliseconds kLockWait{5000};
constexpr std::chrono::milliseconds kTurnsWait{30000};
// How long a lock left by a writer of another computer counts as held: far more than a write takes.
constexpr std::chrono::seconds kWriteHold{10};
// How many times a write starts again when another computer's writer took the lock at the same moment.
constexpr int kLockRounds = 3;
// The kind of the new file a write makes beside the settings file (safefiles::TempFile).
const QString kSaving = QStringLiteral("guardando");

struct Line
{
    QString text;
    QString eol;  // "\r\n", "\n" or empty (last line without a line break)
};

enum class Kind { Other, Section, Key };

struct Parsed
{
    Kind kind = Kind::Other;
    QString name;
    QString value;
    int eq = -1;  // position of '=' in a key line
};

struct Document
{
    bool utf8 = false;
    bool bom = false;  // a UTF-8 file is written back with its mark only when it had one
    QList<Line> lines;
    QString eol = QStringLiteral("\r\n");
};

Parsed parse(const QString &text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = t.mid(1, close - 1).trimmed();
        }
        return p;
    }
    if (t.startsWith(QLatin1Char(';')))
        return p;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return p;
    const QString name = text.left(eq).trimmed();
    if (name.isEmpty())
        return p;
    p.kind = Kind::Key;
    p.name = name;
    p.eq = int(eq);
    p.value = text.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

Document split(const QString &text, bool utf8, bool bom = false)
{
    Document doc;
    doc.utf8 = utf8;
    doc.bom = bom;
    bool eolSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        Line line;
        if (nl < 0) {
            line.text = text.mid(start);
            start = text.size();
        } else {
            qsizetype end = nl;
            if (end > start && text.at(end - 1) == QLatin1Char('\r'))
                --end;
            line.text = text.mid(start, end - start);
            line.eol = text.mid(end, nl + 1 - end);
            if (!eolSeen) {
                doc.eol = line.eol;
                eolSeen = true;
            }
            start = nl + 1;
        }
        doc.lines.append(line);
    }
    return doc;
}

enum class Loaded { Read, Missing, Failed };

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The size and the time of the last change of the open file `fd` as the file system holds them
// at this moment, asked of it rather than of what this computer keeps of them: a share's client
// keeps a file's size for a moment, and reads a file that another computer has just replaced cut
// at the size it had before.
struct Stamp
{
    qint64 size = -1;  // (-1: no regular file, or not known)
    qint64 sec = 0, nsec = 0;
    bool operator==(const Stamp &) const = default;
};

bool stampOf(int fd, Stamp &stamp)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (safefiles::fstatAsItIs(fd, st) != 0) return false;
    stamp = {S_ISREG(st.st_mode) ? qint64(st.st_size) : -1, qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
#else
    Q_UNUSED(fd);
    stamp = {};  // (the size unknown: what was read is taken whole)
#endif
    return true;
}

// How many times a file that changed while it was read is read again.
constexpr int kReadTries = 5;

// The system's error number for the failure just met (EIO where it gave none).
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// Reads the whole open file: all of it as the file system holds it, or fails (`err` the system's
// error number). A file that changes while it is read (one that another program writes in place)
// is read again a few times; one that keeps changing fails with EAGAIN.
bool readWhole(QFile &f, QByteArray &bytes, QString &error, int &err)
{
    for (int tries = 1;; ++tries) {
        Stamp before, after;
        errno = 0;
        if (!stampOf(f.handle(), before)) {
            err = lastError();
            error = systemError(err);
            return false;
        }
        if (!f.seek(0)) {
            err = lastError();
            error = f.errorString();
            return false;
        }
        errno = 0;
        bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            err = lastError();
            error = f.errorString();
            return false;
        }
        if (!stampOf(f.handle(), after)) {
            err = lastError();
            error = systemError(err);
            return false;
        }
        if (before == after && (after.size < 0 || bytes.size() == after.size)) return true;
        if (tries == kReadTries) {
            err = EAGAIN;
            error = QStringLiteral("the file changed while it was read");
            return false;
        }
        QThread::msleep(10 * tries);
    }
}

// Reads and decodes a file. A missing file is an empty document. `err`: the system's error
// number where it failed.
Loaded load(const QString &file, Document &doc, QString &error, int &err)
{
    QFile f(file);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        err = lastError();
        if (!QFileInfo::exists(file)) {
            doc = Document();
            return Loaded::Missing;
        }
        error = f.errorString();
        return Loaded::Failed;
    }
    QByteArray bytes;
    if (!readWhole(f, bytes, error, err)) return Loaded::Failed;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder dec(QStringDecoder::Utf8);
        doc = split(dec.decode(bytes.mid(3)), true, true);
        return Loaded::Read;
    }
    // Files edited by hand may be saved as UTF-8 without a mark: such a file is read (and
    // written back) as UTF-8 when its bytes are valid UTF-8 beyond plain ASCII; any other
    // file is Windows-1252.
    bool ascii = true;
    for (char c : std::as_const(bytes))
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = dec.decode(bytes);
        if (!dec.hasError()) {
            doc = split(text, true, false);
            return Loaded::Read;
        }
    }
    doc = split(cp1252::decode(bytes), false);
    return Loaded::Read;
}

QString lockOf(const QString &file)
{
    return file + QStringLiteral(".lck");
}

// The file a write replaces: the one a link at `file` leads to (the link stays), else `file`.
QString replaced(const QString &file)
{
    QFileInfo fi(file);
    for (int depth = 0; depth < 128 && fi.isSymLink(); ++depth)
        fi.setFile(fi.symLinkTarget());
    return fi.isSymLink() ? file : fi.filePath();
}

// Reads the file while this run holds the writers' lock `lock`. Where it took a dead writer's lock
// away, it clears the new files that writers killed in the middle of a write left beside the file:
// no living writer has one while the lock is held (another computer's, within its lock's time,
// would hold it), and a write or read that found no dead writer lists nothing. Not where the file
// is missing: a share that replaces a file in two steps, cut between them, leaves the new file as
// the one copy of the settings there is.
Loaded loadHolding(const RunLock &lock, const QString &file, Document &doc, QString &error, int &err)
{
    const Loaded got = load(file, doc, error, err);
    if (got == Loaded::Read && lock.removedStale()) {
        const QFileInfo info(replaced(file));
        safefiles::sweep(info.absolutePath(), kSaving, info.fileName());
    }
    return got;
}

// Reads the file while other programs may be replacing it. A writer at work (its lock stands) is
// let finish first, waited on as writers wait on one another: a share that cannot replace a file
// that a reader has open would otherwise keep it waiting, and there the file's name can be missing
// for a moment while it puts its new file in place. A file missing or that will not open is read
// once more (a writer may have just finished). A read with no writer about looks at the lock's
// name once, where it looked whether the file existed. A read that takes a dead writer's lock away
// reads as a writer would, holding the lock, to clear what that writer left.
bool loadBesideWriters(const QString &file, Document &doc, QString &error)
{
    using namespace std::chrono;
    const QString lockPath = lockOf(file);
    const auto end = steady_clock::now() + kLockWait;
    const auto left = [&] { return duration_cast<milliseconds>(end - steady_clock::now()); };
    int err = 0;  // (a read says its failure as it is: `error`)
    for (bool readAgain = true;;) {
        if (left().count() > 0 && QFileInfo::exists(lockPath)) {
            RunLock lock(lockPath, kWriteHold);
            lock.waitWhileHeld(left());
            if (lock.removedStale() && lock.tryLock(left()) == RunLock::State::Taken)
                return loadHolding(lock, file, doc, error, err) != Loaded::Failed;
            readAgain = true;
        }
        const Loaded got = load(file, doc, error, err);
        if (got == Loaded::Read || !std::exchange(readAgain, false))
            return got != Loaded::Failed;
    }
}

bool fits(const Document &doc, const QString &text)
{
    if (doc.utf8)
        return true;
    for (QChar c : text)
        if (cp1252::code(c) < 0)
            return false;
    return true;
}

QByteArray encode(const Document &doc)
{
    QString text;
    for (const Line &l : doc.lines)
        text += l.text + l.eol;
    if (doc.utf8)
        return (doc.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    return cp1252::encode(text);
}

// A file that does not exist yet, or one of this user.
bool newOrOwn(const QString &file)
{
    const QFileInfo fi(file);
#ifdef Q_OS_UNIX
    return !fi.exists() || fi.ownerId() == ::geteuid();
#else
    return true;
#endif
}

#ifdef Q_OS_UNIX
// The user's file mask, read without changing it: another thread may be making a file meanwhile.
mode_t userMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // (read whole: the system shows it with size 0, so it is at its end before anything is read)
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    return 022;
}

// The mode the new file gets: the workstation's settings file keeps the update account's
// password, so new, or this user's, it is its owner's only; any other keeps the old file's mode,
// or, new, is made as the user's mask makes files.
mode_t modeFor(const QString &file)
{
    if (paths::isMachineSettingsFile(file) && newOrOwn(file))
        return 0600;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
        return st.st_mode & 0777;
    return 0666 & ~userMask();
}
#endif

// A change to the document: false (`error` why) where it cannot be made; `changed` false where
// the document has it already.
using Edit = std::function<bool(Document &doc, bool &changed, QString &error)>;

// How a write's step, made while this run holds the writers' lock, ended. Again: the share refused
// it for a moment (a passing error, or a file put in place of one another program has open), and
// the write starts again; LockLost: another computer's writer took the lock at the same moment.
enum class Step { Done, Failed, LockLost, Again };

// A step that failed with the system's error number `err` (Again where the share may give it for
// a moment only; `placing`: a client refuses to put a file in place of one that another program
// has open, for as long as it has it, with EBUSY, or EEXIST from another computer's client).
Step failedWith(int err, const QString &file, QString &error, bool placing = false)
{
    error = systemError(err);
    return safefiles::passingError(err, file) || (placing && err == EEXIST) ? Step::Again : Step::Failed;
}

// Writes the document to a new file beside the old one and puts it in the old one's place in one
// step, while the writers' lock `lock` is still this run's (where another computer's writer took
// it at the same moment, the new file goes, and LockLost says so). A write that fails leaves the
// old file whole and nothing beside it.
Step save(const QString &file, const Document &doc, const RunLock &lock, QString &error)
{
    const QFileInfo info(replaced(file));
    safefiles::TempFile out(info.absolutePath(), info.fileName(), kSaving);
    auto failed = [&](bool placing = false) {
        return failedWith(out.error() ? out.error() : EIO, info.filePath(), error, placing);
    };
    if (!out.isOpen())
        return failed();
#ifdef Q_OS_UNIX
    ::fchmod(out.handle(), modeFor(file));  // (a share may keep its own modes)
#endif
    if (!out.write(encode(doc)) || !out.sync())
        return failed();
    if (g_beforeCommit && !g_beforeCommit(file)) {
        error = QStringLiteral("write abandoned");
        return Step::Failed;
    }
    if (!lock.stillHeld()) {
        error = QStringLiteral("lock lost");
        return Step::LockLost;
    }
    if (!out.place(info.filePath()))
        return failed(true);
    return Step::Done;
}

// Whether the file may be rewritten (nothing: go on), looked at while this run holds the writers'
// lock: never while another writer, of this computer or another, replaces it, which a share may
// show for a moment as neither file. A file without any write permission bit is read-only even for
// the administrator; a missing file is made anew.
std::optional<Step> lookAt(const QString &file, QString &error)
{
    const QString readOnly = QStringLiteral("file is read-only or not a file");
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(file);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        // (missing, or what the read then says)
        if (err == ENOENT || !safefiles::passingError(err, file)) return std::nullopt;
        return failedWith(err, file, error);
    }
    if (!S_ISREG(st.st_mode) || !(st.st_mode & 0222)) {
        error = readOnly;
        return Step::Failed;
    }
    if (::access(name.constData(), W_OK) == 0) return std::nullopt;
    // (errno kept: whether the error passes may itself ask the file system)
    if (const int err = errno; safefiles::passingError(err, file)) return failedWith(err, file, error);
#else
    const QFileInfo info(file);
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.exists() || (info.isFile() && info.isWritable() && (info.permissions() & anyWrite)))
        return std::nullopt;
#endif
    error = readOnly;
    return Step::Failed;
}

// The write, while this run holds the writers' lock.
Step writeHolding(const RunLock &lock, const QString &file, const Edit &edit, QString &error)
{
    if (const std::optional<Step> refused = lookAt(file, error)) return *refused;
    Document doc;
    int err = 0;
    if (loadHolding(lock, file, doc, error, err) == Loaded::Failed)
        return safefiles::passingError(err, file) ? Step::Again : Step::Failed;
    bool changed = false;
    if (!edit(doc, changed, error))
        return Step::Failed;
    if (!changed)
        return Step::Done;
    return save(file, doc, lock, error);
}

// Index range [begin, end) of the first section named `section`: begin is the header line.
bool findSection(const Document &doc, const QString &section, int &begin, int &end)
{
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = parse(doc.lines[i].text);
        if (p.kind == Kind::Section && sameName(p.name, section)) {
            begin = i;
            end = i + 1;
            while (end < doc.lines.size() && parse(doc.lines[end].text).kind != Kind::Section)
                ++end;
            return true;
        }
    }
    return false;
}

int findKey(const Document &doc, int begin, int end, const QString &key)
{
    for (int i = begin + 1; i < end; ++i) {
        const Parsed p = parse(doc.lines[i].text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

bool validName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

// Read, change and write back the file under its lock.
bool modify(const QString &file, const Edit &edit, QString *errorOut)
{
    QString error;
    auto fail = [&](const QString &why) {
        error = why;
        qWarning().noquote() << "profile: cannot write" << file << ":" << why;
        if (errorOut)
            *errorOut = why;
        return false;
    };
    const QFileInfo info(file);
    if (!info.absoluteDir().exists())
        return fail(QStringLiteral("folder does not exist"));
    // A folder where no file can be created beside the settings file (a shared folder that
    // lets users change the file only): rewriting it in place would leave it half-written
    // after a kill or a full disk, so the write is refused like any other failed write.
    const QFileInfo folder(info.absolutePath());
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!folder.isWritable() || !(folder.permissions() & anyWrite))
        return fail(QStringLiteral("folder cannot be written (the file would be rewritten in place)"));
    // Writers take turns through a lock file beside the settings file, held only while a living
    // writer holds it: one a killed writer left is taken over within the wait, also on a share
    // that will not remove an open file. Another computer's lock holds for as long as a write
    // there can take, and is waited for that long. A writer coming back for its next write lets
    // one that waits go first. A lock another computer's writer turns out to have taken at the same
    // moment is its own: this write starts again, waiting for it. So does a write whose step the
    // share refused for a moment, once it has let the lock go a moment for others: only a refusal
    // that lasts the writer's whole wait fails it.
    using namespace std::chrono;
    const auto until = steady_clock::now() + kTurnsWait;
    for (int lost = 0, pause = 20;;) {
        RunLock lock(lockOf(file), kWriteHold);
        const auto left = std::max(milliseconds(0), duration_cast<milliseconds>(until - steady_clock::now()));
        switch (lock.tryLock(kLockWait, left)) {
        case RunLock::State::Taken:
            break;
        case RunLock::State::Held:
            return fail(QStringLiteral("lock not obtained"));
        case RunLock::State::InTheWay:
        case RunLock::State::Failed:
            return fail(QStringLiteral("lock cannot be made: %1")
                            .arg(lock.error() != 0 ? systemError(lock.error())
                                                   : QStringLiteral("something else stands at its name")));
        }
        switch (writeHolding(lock, file, edit, error)) {
        case Step::Done:
            return true;
        case Step::Failed:
            return fail(error);
        case Step::LockLost:
            lock.abandon();
            if (++lost == kLockRounds)
                return fail(error);
            break;
        case Step::Again:
            lock.unlock();
            if (steady_clock::now() >= until)
                return fail(error);
            QThread::msleep(pause);
            pause = std::min(2 * pause, 500);
            break;
        }
    }
}

} // namespace

ReadResult readString(const QString &section, const QString &key, const QString &file)
{
    ReadResult r;
    Document doc;
    if (!loadBesideWriters(file, doc, r.error)) {
        r.ok = false;
        return r;
    }
    int begin = 0, end = 0;
    if (!findSection(doc, section, begin, end))
        return r;
    const int k = findKey(doc, begin, end, key);
    if (k < 0)
        return r;
    r.found = true;
    r.value = parse(doc.lines[k].text).value;
    if (r.value.size() >= 2) {
        const QChar q = r.value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && r.value.back() == q)
            r.value = r.value.mid(1, r.value.size() - 2);
    }
    return r;
}

bool writeString(const QString &section, const QString &key, const QString &value,
                 const QString &file, QString *error)
{
    if (!validName(section) || section.contains(QLatin1Char(']')) || !validName(key) ||
        key.contains(QLatin1Char('=')) || key.trimmed().startsWith(QLatin1Char('[')) ||
        key.trimmed().startsWith(QLatin1Char(';')) || value.contains(QLatin1Char('\n')) ||
        value.contains(QLatin1Char('\r'))) {
        if (error)
            *error = QStringLiteral("text cannot be stored on one line");
        return false;
    }
    return modify(
        file,
        [&](Document &doc, bool &changed, QString &err) {
            if (!fits(doc, section + key + value)) {
                err = QStringLiteral("character outside the file's code page");
                return false;
            }
            changed = true;
            int begin = 0, end = 0;
            if (findSection(doc, section, begin, end)) {
                const int k = findKey(doc, begin, end, key);
                if (k >= 0) {
                    Line &l = doc.lines[k];
                    const QString updated = l.text.left(parse(l.text).eq + 1) + value;
                    changed = updated != l.text;
                    l.text = updated;
                    return true;
                }
                // After the section's last key, or right after its header.
                int at = begin + 1;
                for (int i = begin + 1; i < end; ++i)
                    if (parse(doc.lines[i].text).kind == Kind::Key)
                        at = i + 1;
                if (doc.lines[at - 1].eol.isEmpty())
                    doc.lines[at - 1].eol = doc.eol;
                doc.lines.insert(at, Line{key.trimmed() + QLatin1Char('=') + value, doc.eol});
                return true;
            }
            if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
                doc.lines.back().eol = doc.eol;
            doc.lines.append(Line{QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), doc.eol});
            doc.lines.append(Line{key.trimmed() + QLatin1Char('=') + value, doc.eol});
            return true;
        },
        error);
}

bool removeKey(const QString &section, const QString &key, const QString &file, QString *error)
{
    if (!QFileInfo::exists(file))
        return true;
    return modify(
        file,
        [&](Document &doc, bool &changed, QString &) {
            int begin = 0, end = 0;
            if (!findSection(doc, section, begin, end))
                return true;
            const int k = findKey(doc, begin, end, key);
            if (k < 0)
                return true;
            doc.lines.removeAt(k);
            changed = true;
            return true;
        },
        error);
}

bool removeSection(const QString &section, const QString &file, QString *error)
{
    if (!QFileInfo::exists(file))
        return true;
    return modify(
        file,
        [&](Document &doc, bool &changed, QString &) {
            int begin = 0, end = 0;
            if (!findSection(doc, section, begin, end))
                return true;
            doc.lines.remove(begin, end - begin);
            changed = true;
            return true;
        },
        error);
}

void setBeforeCommitHook(std::function<bool(const QString &)> hook)
{
    g_beforeCommit = std::move(hook);
}

} // namespace bv::profile
