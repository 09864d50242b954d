#pragma once
// (Named archiver.h: <archive.h> is libarchive's own header.)
// Archives on libarchive: writing zip, listing, verifying and safe extraction of zip, 7z and
// RAR (and whatever else libarchive reads). Every failure comes back as a Spanish message;
// libarchive's own text, when there is one, is only added in brackets.
//
// Writing never leaves a half archive under the final name: the archive is written to a new
// hidden temporary in the destination folder (created exclusively, never through a link) and
// renamed over the old one when complete; the temporaries that killed writes left in that
// folder are removed by the next write there. Archives are read only when they are regular
// files: a FIFO or a device is refused at once, never waited on.
//
// Extraction is all or nothing: each file goes to a temporary name in the target and every
// file is renamed into place only when the whole archive has been read without a fault
// (sizes and CRCs checked by the reader). Entries that would leave the target (absolute
// paths, ".."), links, devices and FIFOs make the whole archive refused. Files get the
// owner's usual modes (umask; the executable bit kept in folder trees), never setuid or
// world-writable. A full disk or an absurd expansion stops with a message.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace bv::archiver {

// Where a long operation stands. Totals are 0 when not known (reading a stream archive).
struct Progress
{
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    int filesDone = 0;
    int filesTotal = 0;
    QString current;  // name of the file being handled
};
// Called often (every block): returning false cancels the operation (its result then says
// "Operación cancelada."). The caller lets window events run there.
using ProgressFn = std::function<bool(const Progress &)>;

struct Result
{
    bool ok = false;
    QString error;      // Spanish, for the message box; empty when ok
    int files = 0;      // files written or read
    qint64 bytes = 0;   // uncompressed bytes written or read
    explicit operator bool() const { return ok; }
};

// ---------------------------------------------------------------- writing

struct WriteOptions
{
    int level = 6;  // deflate level 0 (stored) to 9
    // The archive is read back whole (verify()) before it takes its name; the check's progress
    // follows the writing's.
    bool verify = false;
};

// Writes a zip archive holding `files`, each stored under its bare file name (no folders).
// A missing or unreadable file, or two files with the same bare name, fail the archive.
Result writeZip(const QString &archivePath, const QStringList &files,
                const ProgressFn &progress = {}, const WriteOptions &options = {});

// ---------------------------------------------------------------- reading

enum class EntryType { File, Folder, Link, Other };

struct Entry
{
    QString name;     // path inside the archive, as stored ("/" separators)
    EntryType type = EntryType::File;
    qint64 size = -1; // uncompressed size when the archive records it, else -1
};

// The entries of an archive, from its headers (nothing is decompressed).
Result list(const QString &archivePath, QList<Entry> &entries);

// Reads every entry's data to its end, so the reader checks sizes and CRCs. Refuses a
// truncated or damaged archive.
Result verify(const QString &archivePath, const ProgressFn &progress = {});

enum class Layout {
    FlatFiles,   // bare names only, all into the target folder (the restore of copies):
                 // an entry with a folder part, or a folder entry, refuses the archive
    Tree         // folder trees below the target (installer and update packages)
};

// More entries than any copy or package holds: such an archive is refused by list, verify
// and extract (a hostile archive of countless empty entries).
inline constexpr int kMaxEntries = 20000;

struct ExtractOptions
{
    Layout layout = Layout::FlatFiles;
    // Chooses the entries to write (relative path as it will be written); others are read and
    // checked but not written. Empty: every entry.
    std::function<bool(const QString &relativePath)> accept;
    // Limits against absurd expansion: total uncompressed bytes, and uncompressed bytes per
    // byte of archive once more than ratioFloor bytes were written.
    qint64 maxTotalBytes = qint64(64) * 1024 * 1024 * 1024;
    double maxRatio = 200.0;
    qint64 ratioFloor = qint64(64) * 1024 * 1024;
    // Free space kept on the target's disk beyond what is written.
    qint64 reserveBytes = qint64(16) * 1024 * 1024;
    // Copies the stored modification time to the files written.
    bool keepTimes = true;
    // Entries accepted at most (files and folders).
    int maxEntries = kMaxEntries;
};

// Extracts into `targetFolder` (created when missing). Nothing is left under a final name
// unless the whole archive was good; on failure the temporary files are removed.
// `written` receives the relative paths written, in archive order.
Result extract(const QString &archivePath, const QString &targetFolder, const ExtractOptions &options = {},
               const ProgressFn &progress = {}, QStringList *written = nullptr);

// A member name made safe for the given layout: "" when the name is absolute (also "C:\..."),
// holds "..", or (FlatFiles) has a folder part. Backslashes count as separators.
QString safeRelativePath(const QString &member, Layout layout);

} // namespace bv::archiver
