#include "archiver.h"
#include "safefiles.h"
#include "workfolderlock.h"
#include "zipwriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <clocale>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>
#endif

namespace bv::archiver {

namespace {

constexpr qint64 kBlock = 256 * 1024;

QString cancelled() { return QStringLiteral("Operación cancelada."); }

QString detail(archive *a)
{
    const char *s = a ? archive_error_string(a) : nullptr;
    // some of the library's texts end with a line break
    const QString why = s ? QString::fromLocal8Bit(s).trimmed() : QString();
    return why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
}

Result failure(const QString &why)
{
    Result r;
    r.error = why;
    return r;
}

// The kind of the hidden temporary an archive is written under until it is whole (see
// bv::safefiles): ".CopCT.zip-<computer>-a1B2c3.comprimiendo" for "CopCT.zip".
const QString kWriting = QStringLiteral("comprimiendo");

// libarchive converts entry names between UTF-8 and the C library's character locale. Without a
// UTF-8 locale (LANG unset, C, POSIX: a minimal system, a scheduled task) a name with ñ or an
// accent cannot be converted and the archive reads as damaged. Names are UTF-8 whatever the
// process locale: every use of a libarchive handle runs with a UTF-8 character locale on this
// thread only, and the program's own locale is left as it is.
class Utf8Names
{
public:
    Utf8Names()
    {
#ifdef Q_OS_UNIX
        static const locale_t utf8 = [] {
            for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "es_ES.UTF-8"})
                if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                    return l;
            return locale_t(nullptr);
        }();
        if (utf8)
            m_previous = ::uselocale(utf8);
#endif
    }
    ~Utf8Names()
    {
#ifdef Q_OS_UNIX
        if (m_previous)
            ::uselocale(m_previous);
#endif
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
#ifdef Q_OS_UNIX
    locale_t m_previous = nullptr;
#endif
};

// Free bytes for an unprivileged writer on the disk of `folder` (not the blocks kept for root,
// which a run as root would otherwise fill); -1 when unknown: a disk that reports no size (a
// share that does not know its free space says 0 of 0) gives no figure to go by. Asked of the
// file system itself, so it also works where the folder's disk is not in the mount table.
qint64 freeBytes(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) == 0)
        return st.f_blocks > 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : -1;
#endif
    const QStorageInfo info(folder);
    return info.isValid() && info.bytesTotal() > 0 ? info.bytesAvailable() : -1;
}

// Paths as messages show them: an archive being written by the name it will have.
QString display(const QString &path)
{
    const QString stem = safefiles::stemOf(path, kWriting);
    if (stem.isEmpty())
        return QDir::toNativeSeparators(path);
    return QDir::toNativeSeparators(QFileInfo(path).path() + QLatin1Char('/') + stem);
}

int noSpace(int err) { return err == ENOSPC
#ifdef EDQUOT
                              || err == EDQUOT
#endif
                              ; }

// A libarchive reader with the file it reads.
class Reader
{
public:
    Reader() = default;
    Reader(struct archive *a, int fd) : m_a(a), m_fd(fd) {}
    Reader(Reader &&o) noexcept : m_a(std::exchange(o.m_a, nullptr)), m_fd(std::exchange(o.m_fd, -1)) {}
    Reader &operator=(Reader &&o) noexcept
    {
        std::swap(m_a, o.m_a);
        std::swap(m_fd, o.m_fd);
        return *this;
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    ~Reader()
    {
        if (m_a)
            archive_read_free(m_a);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    struct archive *get() const { return m_a; }
    explicit operator bool() const { return m_a != nullptr; }

private:
    struct archive *m_a = nullptr;
    int m_fd = -1;
};

QString notAFileText(const QString &path)
{
    return QStringLiteral("No se puede abrir el fichero comprimido: %1.").arg(safefiles::notRegularText(path));
}

// Why `path` cannot be read as an archive when it is not a regular file (a FIFO, a device, a
// folder); empty otherwise.
QString notAFile(const QString &path)
{
    return safefiles::stateOf(path) == safefiles::ReadState::NotRegular ? notAFileText(path) : QString();
}

// Opens an archive for reading: only a regular file, never waited on. Zip files are read
// through their central directory only, so an archive cut short is refused when opened.
Reader openReader(const QString &path, QString &error)
{
    QFile file;
    const safefiles::ReadState state = safefiles::openForReading(path, file);
    if (state == safefiles::ReadState::NotRegular) {
        error = notAFileText(path);
        return {};
    }
    const int fd = state == safefiles::ReadState::Ok ? ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        error = QStringLiteral("No se puede abrir el fichero comprimido '%1'.").arg(display(path));
        return {};
    }
    file.close();
    char head[8] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const QByteArray h(head, got > 0 ? int(got) : 0);
    Reader a(archive_read_new(), fd);
    if (h.startsWith("PK\x03\x04") || h.startsWith("PK\x05\x06")) {
        archive_read_support_format_zip_seekable(a.get());
    } else if (h.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6))) {
        archive_read_support_format_7zip(a.get());
    } else if (h.startsWith("Rar!")) {
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
    } else {
        archive_read_support_filter_all(a.get());
        archive_read_support_format_all(a.get());
    }
    if (archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) {
        error = QStringLiteral("No se puede abrir el fichero comprimido '%1': no es un fichero "
                               "comprimido válido o está incompleto.%2")
                    .arg(display(path), detail(a.get()));
        return {};
    }
    return a;
}

QString entryName(archive_entry *e)
{
    if (const char *u = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(u);
    if (const char *p = archive_entry_pathname(e))
        return QString::fromLocal8Bit(p);
    return {};
}

// Why an entry makes the archive unacceptable before its data is looked at: a name with
// control characters (a new line, a carriage return, an escape, a tab), or one entry more
// than `maxEntries`. Empty when it is acceptable.
QString badEntry(const QString &archivePath, const QString &name, int index, int maxEntries)
{
    if (index >= maxEntries)
        return QStringLiteral("El fichero comprimido '%1' no es válido: contiene más de %2 ficheros.")
            .arg(display(archivePath))
            .arg(maxEntries);
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        QString shown = name;
        for (QChar &c : shown)
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char('?');
        return QStringLiteral("El fichero comprimido '%1' no es válido: contiene un nombre con "
                              "caracteres de control (%2).")
            .arg(display(archivePath), shown);
    }
    return {};
}

EntryType entryType(archive_entry *e)
{
    if (archive_entry_hardlink(e) || archive_entry_symlink(e))
        return EntryType::Link;
    switch (archive_entry_filetype(e)) {
    case AE_IFREG: return EntryType::File;
    case AE_IFDIR: return EntryType::Folder;
    case AE_IFLNK: return EntryType::Link;
    default: return EntryType::Other;
    }
}

QString damaged(const QString &path, archive *a)
{
    return QStringLiteral("El fichero comprimido '%1' está dañado o incompleto: no se ha "
                          "descomprimido nada.%2")
        .arg(display(path), detail(a));
}

std::filesystem::path fsPath(const QString &p)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

// Whether nothing is at `path`, or a folder (else a plain file) of this user; a link is never
// taken for what it points to.
bool ownedOrAbsent(const QString &path, bool folder)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && safefiles::ownedHere(path);
#else
    const QFileInfo fi(path);
    return !fi.exists() || (!fi.isSymLink() && (folder ? fi.isDir() : fi.isFile()));
#endif
}

#ifdef Q_OS_UNIX
mode_t currentUmask()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}
#endif

} // namespace

// ---------------------------------------------------------------- public

QString safeRelativePath(const QString &member, Layout layout)
{
    QString p = member;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p.at(1) == QLatin1Char(':')))
        return {};
    const bool folder = p.endsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part == QLatin1String("."))
            continue;
        if (part.contains(QChar(0)))
            return {};
        kept << part;
    }
    if (kept.isEmpty())
        return {};
    if (layout == Layout::FlatFiles && (kept.size() > 1 || folder))
        return {};
    return kept.join(QLatin1Char('/'));
}

Result writeZip(const QString &archivePath, const QStringList &files, const ProgressFn &progress,
                const WriteOptions &options)
{
    Progress pr;
    pr.filesTotal = int(files.size());
    QHash<QString, QString> names;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        if (!fi.isFile())
            return failure(QStringLiteral("No existe el fichero '%1' que debe incluirse en la copia.")
                               .arg(display(f)));
        const QString key = fi.fileName().toLower();
        if (names.contains(key))
            return failure(QStringLiteral("Hay dos ficheros con el nombre '%1' en la copia.").arg(fi.fileName()));
        names.insert(key, f);
        pr.bytesTotal += fi.size();
    }

    // Written under a new hidden name beside the archive and put in its place when whole; what
    // killed writes left in the folder goes first, so that their space is free for this one.
    const QFileInfo target(archivePath);
    const QString folder = target.absolutePath();
    safefiles::sweep(folder, kWriting);
    safefiles::TempFile temporary(folder, target.fileName(), kWriting);
    ZipWriter zip(options.level);
    auto fail = [&](const QString &why) {
        zip.abandon();
        temporary.discard();
        return failure(why);
    };
    // the system's reason, where it gave one: " [Device or resource busy]"
    auto reason = [](int err) { return err ? QStringLiteral(" [%1]").arg(qt_error_string(err)) : QString(); };
    auto writeFailure = [&]() {
        if (zip.fault() == ZipWriter::Fault::Cancelled)
            return cancelled();
        if (noSpace(zip.systemError()) || noSpace(temporary.error()))
            return QStringLiteral("No hay espacio suficiente en el disco para crear el fichero comprimido '%1'.")
                .arg(display(archivePath));
        const QString why = reason(zip.systemError() ? zip.systemError() : temporary.error());
        if (!temporary.isOpen() || zip.fault() == ZipWriter::Fault::Create)
            return QStringLiteral("No se puede crear el fichero comprimido '%1'%2.").arg(display(archivePath), why);
        return QStringLiteral("No se puede escribir el fichero comprimido '%1'%2.").arg(display(archivePath), why);
    };
    if (!temporary.isOpen() || !zip.create(temporary.handle()))
        return fail(writeFailure());

    Result r;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        pr.current = fi.fileName();
        const qint64 before = pr.bytesDone;
        const bool added = zip.add(f, fi.fileName(), fi.lastModified(), [&](qint64 done) {
            pr.bytesDone = before + done;
            return !progress || progress(pr);
        });
        if (!added)
            return fail(zip.fault() == ZipWriter::Fault::Read
                            ? QStringLiteral("No se puede leer el fichero '%1'.").arg(display(f))
                            : writeFailure());
        r.bytes += pr.bytesDone - before;
        ++pr.filesDone;
        ++r.files;
        if (progress && !progress(pr))
            return fail(cancelled());
    }
    if (!zip.close())
        return fail(writeFailure());
    if (options.verify) {
        const Result checked = verify(temporary.path(), progress);
        if (!checked)
            return fail(checked.error);
    }
    if (!temporary.place(archivePath)) {
        if (noSpace(temporary.error()))
            return fail(QStringLiteral("No hay espacio suficiente en el disco para crear el fichero comprimido '%1'.")
                            .arg(display(archivePath)));
        // a folder, or another user's file in a folder shared with others, is named
        const QString blocking = safefiles::inTheWayText(display(archivePath));
        return fail(QStringLiteral("No se puede escribir el fichero comprimido '%1'").arg(display(archivePath))
                    + (blocking.isEmpty() ? reason(temporary.error()) : QStringLiteral(": ") + blocking) + QLatin1Char('.'));
    }
    r.ok = true;
    return r;
}

Result list(const QString &archivePath, QList<Entry> &entries)
{
    entries.clear();
    const Utf8Names names;
    QString error;
    Reader a = openReader(archivePath, error);
    if (!a)
        return failure(error);
    archive_entry *e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        Entry en;
        en.name = entryName(e);
        const QString why = badEntry(archivePath, en.name, int(entries.size()), kMaxEntries);
        if (!why.isEmpty()) {
            entries.clear();
            return failure(why);
        }
        en.type = entryType(e);
        en.size = archive_entry_size_is_set(e) ? qint64(archive_entry_size(e)) : -1;
        entries << en;
        archive_read_data_skip(a.get());
    }
    if (rc != ARCHIVE_EOF)
        return failure(damaged(archivePath, a.get()));
    Result r;
    r.ok = true;
    r.files = int(entries.size());
    return r;
}

namespace {

// The one reading loop behind verify() and extract(): every entry's data is read to its end.
// `onEntry` decides per entry (returns an error text to refuse the archive, and a file to
// write the data to or nullptr), `onData` receives the blocks.
struct ReadHooks
{
    std::function<QString(archive_entry *, QFile *&)> onEntry;
    std::function<QString(QFile *, const char *, qint64)> onData;
    std::function<QString(archive_entry *, QFile *)> onEnd;
    // Chooses the entries read (by their place in the archive); the others are skipped and not
    // counted. Empty: every entry, and an archive without any is refused.
    std::function<bool(int index)> wanted;
};

quint32 crc32Update(quint32 crc, const char *data, qint64 n)
{
    return quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(n)));
}

// The data CRCs of the file headers of an old-style RAR archive, in order. libarchive does
// not check them for stored entries, so they are checked here. Empty for other archives
// (and for a RAR whose headers cannot be walked: libarchive then refuses it itself).
QList<quint32> rarFileCrcs(const QString &path)
{
    QList<quint32> crcs;
    QFile f;
    if (safefiles::openForReading(path, f) != safefiles::ReadState::Ok || f.read(7) != QByteArray("Rar!\x1a\x07\x00", 7))
        return {};
    auto u16 = [](const QByteArray &b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); };
    auto u32 = [&](const QByteArray &b, int at) { return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16; };
    qint64 pos = 7;
    while (pos + 7 <= f.size()) {
        f.seek(pos);
        const QByteArray h = f.read(7);
        const quint8 type = quint8(h[2]);
        const quint16 flags = u16(h, 3);
        const quint16 size = u16(h, 5);
        if (size < 7)
            return {};
        qint64 add = 0;
        if (type == 0x74) {
            f.seek(pos);
            const QByteArray fh = f.read(size);
            if (fh.size() < 32)
                return {};
            add = u32(fh, 7);
            if ((flags & 0x100) && fh.size() >= 40)
                add |= qint64(u32(fh, 32)) << 32;
            if ((flags & 0xE0) != 0xE0)  // not a folder
                crcs << u32(fh, 16);
        } else if (type == 0x7B) {
            break;
        } else if (flags & 0x8000) {
            f.seek(pos + 7);
            add = u32(f.read(4), 0);
        }
        pos += size + add;
    }
    return crcs;
}

Result readAll(const QString &archivePath, const ReadHooks &hooks, const ProgressFn &progress,
               int maxEntries = kMaxEntries)
{
    const Utf8Names names;
    QString error;
    Reader a = openReader(archivePath, error);
    if (!a)
        return failure(error);
    const QList<quint32> rarCrcs = rarFileCrcs(archivePath);
    int fileIndex = 0;
    int entryIndex = 0;
    Progress pr;
    pr.bytesTotal = QFileInfo(archivePath).size();
    Result r;
    QByteArray buf(kBlock, Qt::Uninitialized);
    archive_entry *e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
        const int index = entryIndex++;
        const QString bad = badEntry(archivePath, entryName(e), index, maxEntries);
        if (!bad.isEmpty())
            return failure(hooks.onEntry ? bad + QStringLiteral(" No se ha descomprimido nada.") : bad);
        if (hooks.wanted && !hooks.wanted(index)) {
            if (archive_read_data_skip(a.get()) != ARCHIVE_OK)
                return failure(damaged(archivePath, a.get()));
            continue;
        }
        QFile *out = nullptr;
        if (hooks.onEntry) {
            const QString why = hooks.onEntry(e, out);
            if (!why.isEmpty())
                return failure(why);
        }
        pr.current = entryName(e);
        qint64 got = 0;
        quint32 crc = 0;
        la_ssize_t n;
        while ((n = archive_read_data(a.get(), buf.data(), size_t(buf.size()))) > 0) {
            got += n;
            if (!rarCrcs.isEmpty())
                crc = crc32Update(crc, buf.constData(), n);
            r.bytes += n;
            if (hooks.onData) {
                const QString why = hooks.onData(out, buf.constData(), qint64(n));
                if (!why.isEmpty())
                    return failure(why);
            }
            pr.bytesDone = archive_filter_bytes(a.get(), -1);
            if (progress && !progress(pr))
                return failure(cancelled());
        }
        // any warning here is a fault of the data (a CRC that does not match, a short entry)
        if (n < 0)
            return failure(damaged(archivePath, a.get()));
        if (archive_entry_size_is_set(e) && archive_entry_filetype(e) == AE_IFREG &&
            got != qint64(archive_entry_size(e)))
            return failure(damaged(archivePath, a.get()));
        if (!rarCrcs.isEmpty() && archive_entry_filetype(e) == AE_IFREG) {
            if (fileIndex >= rarCrcs.size() || rarCrcs[fileIndex] != crc)
                return failure(damaged(archivePath, nullptr));
            ++fileIndex;
        }
        if (hooks.onEnd) {
            const QString why = hooks.onEnd(e, out);
            if (!why.isEmpty())
                return failure(why);
        }
        ++pr.filesDone;
        ++r.files;
    }
    if (rc != ARCHIVE_EOF)
        return failure(damaged(archivePath, a.get()));
    if (r.files == 0 && !hooks.wanted)
        return failure(QStringLiteral("El fichero comprimido '%1' no contiene ningún fichero.")
                           .arg(display(archivePath)));
    r.ok = true;
    return r;
}

} // namespace

Result verify(const QString &archivePath, const ProgressFn &progress)
{
    // The entries of a zip can be reached directly: several readers at once each check their
    // share of them. Other archives, or a zip of one entry, are read in one pass.
    QByteArray head;
    {
        QFile probe;
        if (safefiles::openForReading(archivePath, probe) == safefiles::ReadState::Ok)
            head = probe.read(4);
    }
    QList<Entry> entries;
    const int cores = QThread::idealThreadCount();
    if (cores < 2 || !head.startsWith("PK\x03\x04") || !list(archivePath, entries).ok || entries.size() < 2)
        return readAll(archivePath, {}, progress);

    const int workers = int(qMin<qsizetype>(cores, entries.size()));
    Progress pr;
    pr.filesTotal = int(entries.size());
    for (const Entry &e : entries)
        pr.bytesTotal += qMax<qint64>(e.size, 0);
    std::atomic<qint64> bytes{0};
    std::atomic<int> files{0};
    std::atomic<bool> stop{false};
    std::vector<std::future<Result>> parts;
    for (int k = 0; k < workers; ++k) {
        parts.push_back(std::async(std::launch::async, [&, k] {
            ReadHooks h;
            h.wanted = [k, workers](int index) { return index % workers == k; };
            h.onData = [&](QFile *, const char *, qint64 n) {
                bytes += n;
                return QString();
            };
            h.onEnd = [&](archive_entry *, QFile *) {
                ++files;
                return QString();
            };
            return readAll(archivePath, h, [&](const Progress &) { return !stop.load(); });
        }));
    }
    // progress is reported on the calling thread, where the caller expects it
    Result total;
    total.ok = true;
    for (auto &part : parts) {
        while (part.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            pr.bytesDone = bytes;
            pr.filesDone = files;
            if (progress && !stop && !progress(pr))
                stop = true;
        }
        const Result r = part.get();
        if (!r.ok && total.ok)
            total = r;
        total.files += r.files;
        total.bytes += r.bytes;
    }
    if (stop)
        return failure(cancelled());
    if (!total.ok)
        return failure(total.error);
    pr.bytesDone = bytes;
    pr.filesDone = files;
    if (progress && !progress(pr))
        return failure(cancelled());
    return total;
}

Result extract(const QString &archivePath, const QString &targetFolder, const ExtractOptions &options,
               const ProgressFn &progress, QStringList *written)
{
    if (written)
        written->clear();
    if (const QString why = notAFile(archivePath); !why.isEmpty())
        return failure(why);
    if (!QDir().mkpath(targetFolder))
        return failure(QStringLiteral("No se puede crear la carpeta '%1'.").arg(display(targetFolder)));
    const QString root = QDir(targetFolder).canonicalPath();
    const qint64 archiveSize = QFileInfo(archivePath).size();
    auto noSpaceText = [&]() {
        return QStringLiteral("No hay espacio suficiente en el disco para descomprimir '%1' en '%2'.")
            .arg(display(archivePath), display(root));
    };
    // A disk that gives its free space and has nothing free, or less than the space to keep free,
    // refuses before anything is written there (the work folder's lock takes room too); where it
    // gives no figure, the writes tell.
    if (const qint64 avail = freeBytes(root); avail == 0 || (avail > 0 && avail < options.reserveBytes))
        return failure(noSpaceText());

    // staging folder inside the target: same disk, so the final renames are atomic. It is held
    // by a lock while this run lives; what a killed run left there goes first, so its space is
    // free for this one (a staging folder whose lock can be taken belongs to no run under way).
    const QString stagingPrefix = QStringLiteral(".bvdescomprimiendo-");
    for (QString left : QDir(root).entryList({stagingPrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (left.endsWith(QLatin1String(".lock")))
            left.chop(5);  // a lock without its folder goes with the lock's release
        const QString folder = root + QLatin1Char('/') + left;
        // only what a run of this user left: its own folder (a link is not followed) and a lock
        // that is a plain file
        if (!ownedOrAbsent(folder, true) || !ownedOrAbsent(folder + QStringLiteral(".lock"), false))
            continue;
        const WorkFolderLock unused(folder);
        if (unused.taken())
            safefiles::removeFolder(folder);  // never through a link put there meanwhile
    }
    const QString staging = root + QLatin1Char('/') + stagingPrefix
                            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const WorkFolderLock stagingLock(staging);  // goes after the folder: declared before its cleanup
    if (stagingLock.failure() == WorkFolderLock::Failure::DiskFull)
        return failure(noSpaceText());
    if (!stagingLock.taken())
        return failure(QStringLiteral("No se puede escribir en la carpeta '%1'").arg(display(root))
                       + (stagingLock.reason().isEmpty() ? QString() : QStringLiteral(": ") + stagingLock.reason())
                       + QLatin1Char('.'));
    if (!QDir().mkdir(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return failure(QStringLiteral("No se puede escribir en la carpeta '%1'.").arg(display(root)));
    struct Cleanup
    {
        QString dir;
        ~Cleanup() { safefiles::removeFolder(dir); }
    } cleanup{staging};

    struct Staged
    {
        QString rel;
        QString temp;
        bool executable = false;
        qint64 mtime = -1;
    };
    QList<Staged> staged;
    QHash<QString, int> byName;  // relative path (lower case) -> index in staged
    QStringList folders;
    std::unique_ptr<QFile> current;
    qint64 total = 0;
    int lastErrno = 0;

    auto refused = [&](const QString &what, const QString &name) {
        return QStringLiteral("El fichero comprimido '%1' contiene %2 (%3): no se ha descomprimido nada.")
            .arg(display(archivePath), what, name);
    };

    // A folder tree goes where names are matched without regard to case: each part of a path
    // takes the spelling of what the target already holds, or of the first entry that named it.
    QHash<QString, QString> spelled;                 // lower-case path -> spelling used
    QHash<QString, QHash<QString, QString>> listed;  // folder -> its entries, by lower-case name
    auto spelling = [&](const QString &rel) {
        QString done;
        for (const QString &part : rel.split(QLatin1Char('/'))) {
            const QString key = done.toLower() + (done.isEmpty() ? QString() : QStringLiteral("/")) + part.toLower();
            auto it = spelled.constFind(key);
            if (it == spelled.constEnd()) {
                const QString folder = done.isEmpty() ? root : root + QLatin1Char('/') + done;
                if (!listed.contains(folder)) {
                    QHash<QString, QString> &names = listed[folder];
                    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                       | QDir::NoDotAndDotDot, QDir::Name);
                    for (const QString &n : entries)
                        names.insert(n.toLower(), n);
                }
                // an exact match wins over another spelling
                const QString found = QFileInfo::exists(folder + QLatin1Char('/') + part)
                    ? part
                    : listed.value(folder).value(part.toLower(), part);
                it = spelled.insert(key, done.isEmpty() ? found : done + QLatin1Char('/') + found);
            }
            done = *it;
        }
        return done;
    };

    ReadHooks hooks;
    hooks.onEntry = [&](archive_entry *e, QFile *&out) -> QString {
        const QString name = entryName(e);
        const EntryType type = entryType(e);
        if (type == EntryType::Link)
            return refused(QStringLiteral("un enlace"), name);
        if (type == EntryType::Other)
            return refused(QStringLiteral("un fichero especial"), name);
        QString rel = safeRelativePath(name, options.layout);
        if (rel.isEmpty()) {
            if (options.layout == Layout::FlatFiles && safeRelativePath(name, Layout::Tree).size())
                return refused(QStringLiteral("carpetas"), name);
            return refused(QStringLiteral("una ruta no permitida"), name);
        }
        if (options.layout == Layout::Tree)
            rel = spelling(rel);
        if (type == EntryType::Folder) {
            if (!options.accept || options.accept(rel))
                folders << rel;
            return {};
        }
        if (options.accept && !options.accept(rel))
            return {};
        if (archive_entry_size_is_set(e)) {
            const qint64 size = archive_entry_size(e);
            if (total + size > options.maxTotalBytes)
                return QStringLiteral("El contenido de '%1' es desproporcionado para su tamaño: no "
                                      "se ha descomprimido nada.")
                    .arg(display(archivePath));
            // (where the disk gives no figure, the writes tell)
            const qint64 avail = freeBytes(root);
            if (avail >= 0 && avail < size + options.reserveBytes)
                return noSpaceText();
        }
        Staged s;
        s.rel = rel;
        s.temp = staging + QStringLiteral("/%1").arg(staged.size());
#ifdef Q_OS_UNIX
        s.executable = options.layout == Layout::Tree && (archive_entry_perm(e) & 0111);
#endif
        if (archive_entry_mtime_is_set(e))
            s.mtime = archive_entry_mtime(e);
        current = std::make_unique<QFile>(s.temp);
        if (!current->open(QIODevice::WriteOnly))
            return QStringLiteral("No se puede escribir en la carpeta '%1'.").arg(display(root));
        const QString key = rel.toLower();
        if (byName.contains(key)) {
            QFile::remove(staged[byName[key]].temp);  // a later entry of the same name wins
            staged[byName[key]].temp.clear();
        }
        byName.insert(key, int(staged.size()));
        staged << s;
        out = current.get();
        return {};
    };
    hooks.onData = [&](QFile *out, const char *data, qint64 n) -> QString {
        if (!out)
            return {};
        total += n;
        if (total > options.maxTotalBytes ||
            (total > options.ratioFloor && archiveSize > 0 && double(total) / double(archiveSize) > options.maxRatio))
            return QStringLiteral("El contenido de '%1' es desproporcionado para su tamaño: no se "
                                  "ha descomprimido nada.")
                .arg(display(archivePath));
        errno = 0;
        if (out->write(data, n) != n) {
            lastErrno = errno;
            if (noSpace(lastErrno))
                return noSpaceText();
            return QStringLiteral("No se puede escribir en la carpeta '%1'.").arg(display(root));
        }
        return {};
    };
    hooks.onEnd = [&](archive_entry *, QFile *out) -> QString {
        if (!out)
            return {};
        errno = 0;
        const bool ok = out->flush();
        const int err = errno;
        const Staged &s = staged.last();
        if (ok && options.keepTimes && s.mtime >= 0)
            out->setFileTime(QDateTime::fromSecsSinceEpoch(s.mtime), QFileDevice::FileModificationTime);
        out->close();
        current.reset();
        if (!ok)
            return noSpace(err) ? noSpaceText()
                                : QStringLiteral("No se puede escribir en la carpeta '%1'.").arg(display(root));
        return {};
    };

    Result r = readAll(archivePath, hooks, progress, options.maxEntries);
    current.reset();
    if (!r.ok)
        return r;

    // Every placement is checked before the first change: a file where a folder must go, a
    // folder where a file must go, a folder outside the target or one that cannot be written
    // refuses the archive with the target as it was.
    const QString notAllowed = QStringLiteral("El fichero comprimido '%1' contiene una ruta no permitida (%2).");
    QStringList files;
    QSet<QString> fileKeys;
    QStringList needed = folders;
    for (const Staged &s : std::as_const(staged)) {
        if (s.temp.isEmpty())
            continue;
        files << s.rel;
        fileKeys.insert(s.rel);
        for (qsizetype i = s.rel.lastIndexOf(QLatin1Char('/')); i > 0; i = s.rel.lastIndexOf(QLatin1Char('/'), i - 1))
            needed << s.rel.left(i);
    }
    needed.removeDuplicates();
    // parents before their children
    std::sort(needed.begin(), needed.end(), [](const QString &x, const QString &y) {
        const auto dx = x.count(QLatin1Char('/')), dy = y.count(QLatin1Char('/'));
        return dx != dy ? dx < dy : x < y;
    });
    QStringList toCreate;
    for (const QString &f : std::as_const(needed)) {
        const QString abs = root + QLatin1Char('/') + f;
        if (fileKeys.contains(f))
            return failure(QStringLiteral("El fichero comprimido '%1' contiene '%2' como fichero y como "
                                          "carpeta: no se ha descomprimido nada.")
                               .arg(display(archivePath), f));
        const QFileInfo fi(abs);
        if (fi.isSymLink() && !fi.exists())
            return failure(notAllowed.arg(display(archivePath), f));
        if (!fi.exists()) {
            toCreate << f;
            continue;
        }
        if (!fi.isDir())
            return failure(QStringLiteral("No se puede crear la carpeta '%1': existe un fichero con ese "
                                          "nombre. No se ha descomprimido nada.")
                               .arg(display(abs)));
        // a folder reached through a link must still lie below the target
        const QString canon = fi.canonicalFilePath();
        if (canon != root && !canon.startsWith(root + QLatin1Char('/')))
            return failure(notAllowed.arg(display(archivePath), f));
    }
    auto writable = [](const QString &folder) {
#ifdef Q_OS_UNIX
        return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
        return QFileInfo(folder).isWritable();
#endif
    };
    for (const QString &rel : std::as_const(files)) {
        const QString dest = root + QLatin1Char('/') + rel;
        const QFileInfo fi(dest);
        if (fi.isDir() && !fi.isSymLink())
            return failure(QStringLiteral("No se puede sustituir la carpeta '%1' por un fichero. No se ha "
                                          "descomprimido nada.")
                               .arg(display(dest)));
        const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
        const QString parentRel = slash < 0 ? QString() : rel.left(slash);
        if (!parentRel.isEmpty() && toCreate.contains(parentRel))
            continue;  // a folder made by this extraction, below a folder checked above
        const QString parent = fi.absolutePath();
        if (!writable(parent))
            return failure(QStringLiteral("No se puede escribir en la carpeta '%1'. No se ha descomprimido "
                                          "nada.")
                               .arg(display(parent)));
    }
    for (const QString &f : std::as_const(toCreate)) {
        const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
        const QString parentRel = slash < 0 ? QString() : f.left(slash);
        if (!parentRel.isEmpty() && toCreate.contains(parentRel))
            continue;
        const QString parent = parentRel.isEmpty() ? root : root + QLatin1Char('/') + parentRel;
        if (!writable(parent))
            return failure(QStringLiteral("No se puede escribir en la carpeta '%1'. No se ha descomprimido "
                                          "nada.")
                               .arg(display(parent)));
    }

    // Placing: folders made, then each file renamed into place, an earlier file of that name
    // first moved aside beside it. Should anything still fail, what was placed is put back.
    struct Placed
    {
        QString dest;
        QString previous;  // the earlier file moved aside; empty when there was none
    };
    QList<Placed> placed;
    QStringList created;
    auto rollBack = [&](const QString &why) {
        for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
            std::error_code ec;
            if (it->previous.isEmpty())
                std::filesystem::remove(fsPath(it->dest), ec);
            else
                std::filesystem::rename(fsPath(it->previous), fsPath(it->dest), ec);
        }
        for (auto it = created.crbegin(); it != created.crend(); ++it)
            QDir().rmdir(root + QLatin1Char('/') + *it);
        if (written)
            written->clear();
        return failure(why + QStringLiteral(" Se ha dejado todo como estaba."));
    };
    for (const QString &f : std::as_const(toCreate)) {
        if (!QDir().mkdir(root + QLatin1Char('/') + f))
            return rollBack(QStringLiteral("No se puede crear la carpeta '%1'.").arg(display(root + QLatin1Char('/') + f)));
        created << f;
    }
#ifdef Q_OS_UNIX
    const mode_t mask = currentUmask();
#endif
    const QString aside = QStringLiteral(".bvanterior-%1-").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    for (const Staged &s : std::as_const(staged)) {
        if (s.temp.isEmpty())
            continue;
        const QString dest = root + QLatin1Char('/') + s.rel;
#ifdef Q_OS_UNIX
        ::chmod(QFile::encodeName(s.temp).constData(), (s.executable ? 0777 : 0666) & ~mask & ~mode_t(S_IWOTH));
#endif
        Placed p{dest, {}};
        std::error_code ec;
        if (std::filesystem::symlink_status(fsPath(dest), ec).type() != std::filesystem::file_type::not_found) {
            p.previous = QFileInfo(dest).absolutePath() + QLatin1Char('/') + aside + QString::number(placed.size());
            std::filesystem::rename(fsPath(dest), fsPath(p.previous), ec);
            if (ec)
                return rollBack(QStringLiteral("No se puede sustituir el fichero '%1'.").arg(display(dest)));
        }
        std::filesystem::rename(fsPath(s.temp), fsPath(dest), ec);
        if (ec) {
            if (!p.previous.isEmpty())
                std::filesystem::rename(fsPath(p.previous), fsPath(dest), ec);
            return rollBack(QStringLiteral("No se puede escribir el fichero '%1'.").arg(display(dest)));
        }
        placed << p;
        if (written)
            *written << s.rel;
    }
    for (const Placed &p : std::as_const(placed))
        if (!p.previous.isEmpty())
            QFile::remove(p.previous);
    return r;
}

} // namespace bv::archiver
