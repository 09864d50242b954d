#pragma once
// A zip writer that deflates on every core. Each entry's data is cut into blocks deflated by
// worker threads, each block primed with the 32 KB of data before it (so the archive is about
// as small as with one stream); the blocks are joined in order into one standard deflate
// stream and their CRCs combined. The zip container itself is written by minizip's raw-entry
// mode, so any unzip reads the result.
//
// Not thread-safe itself: one thread calls it; the workers are its own.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class QThreadPool;

namespace bv::archiver {

class ZipWriter
{
public:
    enum class Fault { None, Create, Read, Write, Cancelled };

    // `level` 0 (stored) to 9; `threads` 0: one per core this process may use.
    explicit ZipWriter(int level = 6, int threads = 0);
    ~ZipWriter();  // an archive not closed is removed
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Creates `path` (emptied if it exists), readable and writable by its owner only.
    bool create(const QString &path);
    // Writes into the file open as `handle` (from its start); the handle stays its owner's:
    // it is neither closed nor removed here.
    bool create(int handle);
    // Adds the file `source` as entry `name` (UTF-8 in the archive). `tick` is called after each
    // block written with the entry's bytes done so far; returning false cancels.
    bool add(const QString &source, const QString &name, const QDateTime &modified,
             const std::function<bool(qint64)> &tick = {});
    // Writes the central directory and syncs the archive to the disk.
    bool close();
    // Closes and removes an archive that is not to be kept (one created by its path).
    void abandon();

    Fault fault() const { return m_fault; }
    int systemError() const { return m_errno; }  // errno of a failed write, create or read
    int threads() const { return m_threads; }

private:
    bool fail(Fault f, int err);
    bool start();

    int m_level;
    int m_threads;
    std::unique_ptr<QThreadPool> m_pool;
    QFile m_file;
    void *m_zip = nullptr;   // minizip's zipFile
    void *m_sink = nullptr;  // where minizip's writes go
    Fault m_fault = Fault::None;
    int m_errno = 0;
};

} // namespace bv::archiver
