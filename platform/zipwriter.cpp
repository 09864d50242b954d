#include "zipwriter.h"

#include <QThread>
#include <QThreadPool>

#include <minizip/zip.h>
#include <zlib.h>

#include <cerrno>
#include <deque>
#include <future>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace bv::archiver {

namespace {

constexpr qint64 kBlock = 1024 * 1024;  // data deflated by one worker at a time
constexpr qsizetype kWindow = 32 * 1024;  // the deflate window: what a block may refer back to

// ---------------------------------------------------------------- minizip's file calls

struct Sink
{
    QFile *file = nullptr;
    int error = 0;  // errno of the first failed call
};

// The system's error number of a call on `file` that failed, with errno cleared before it:
// errno, or what the file kept of it (a disk found full is a resource error).
int failedCall(const QFile &file)
{
    if (errno)
        return errno;
    return file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
}

voidpf sinkOpen(voidpf opaque, const void *, int) { return opaque; }

uLong sinkRead(voidpf, voidpf, void *, uLong) { return 0; }

uLong sinkWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    auto *s = static_cast<Sink *>(stream);
    errno = 0;
    const qint64 n = s->file->write(static_cast<const char *>(buf), qint64(size));
    if (n != qint64(size) && !s->error)
        s->error = failedCall(*s->file);
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T sinkTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<Sink *>(stream)->file->pos()); }

long sinkSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *s = static_cast<Sink *>(stream);
    QFile *f = s->file;
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += f->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += f->size();
    errno = 0;
    if (f->seek(to))
        return 0;
    // a seek first writes out what is buffered: a full disk shows here
    if (!s->error)
        s->error = failedCall(*f);
    return -1;
}

int sinkClose(voidpf, voidpf) { return 0; }

int sinkError(voidpf, voidpf stream) { return static_cast<Sink *>(stream)->error; }

// ---------------------------------------------------------------- one block

struct Block
{
    QByteArray data;    // the entry's bytes of this block
    QByteArray before;  // the block before it (its tail primes the deflater)
    bool last = false;  // ends the entry's stream
    QByteArray packed;  // what goes into the archive
    uLong crc = 0;
    bool ok = true;
};

void pack(Block &b, int level)
{
    b.crc = crc32_z(0, reinterpret_cast<const Bytef *>(b.data.constData()), size_t(b.data.size()));
    if (level == 0) {
        b.packed = b.data;
        return;
    }
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        b.ok = false;
        return;
    }
    if (!b.before.isEmpty()) {
        const qsizetype n = qMin(kWindow, b.before.size());
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(b.before.constData() + b.before.size() - n), uInt(n));
    }
    // a block that does not end the stream ends on a byte boundary (an empty stored block) so
    // the next one follows it directly
    b.packed.resize(qsizetype(deflateBound(&z, uLong(b.data.size()))) + 64);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(b.data.constData()));  // never written
    z.avail_in = uInt(b.data.size());
    z.next_out = reinterpret_cast<Bytef *>(b.packed.data());
    z.avail_out = uInt(b.packed.size());
    const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) {
            b.ok = false;
            break;
        }
        if (rc == Z_STREAM_END || (flush == Z_SYNC_FLUSH && z.avail_in == 0 && z.avail_out > 0))
            break;
        if (z.avail_out == 0) {  // deflateBound is an upper bound, so hardly ever
            const qsizetype used = b.packed.size();
            b.packed.resize(used * 2);
            z.next_out = reinterpret_cast<Bytef *>(b.packed.data() + used);
            z.avail_out = uInt(b.packed.size() - used);
        }
    }
    b.packed.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    b.before.clear();
}

tm_zip dosTime(const QDateTime &when)
{
    const QDateTime t = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate d = t.date();
    tm_zip z{};
    z.tm_year = uInt(qBound(1980, d.year(), 2107));
    z.tm_mon = uInt(d.month() - 1);
    z.tm_mday = uInt(d.day());
    z.tm_hour = uInt(t.time().hour());
    z.tm_min = uInt(t.time().minute());
    z.tm_sec = uInt(t.time().second());
    return z;
}

} // namespace

ZipWriter::ZipWriter(int level, int threads)
    : m_level(qBound(0, level, 9)), m_threads(threads > 0 ? threads : qMax(1, QThread::idealThreadCount()))
{
}

ZipWriter::~ZipWriter()
{
    if (m_zip || m_file.isOpen())
        abandon();
}

bool ZipWriter::fail(Fault f, int err)
{
    if (m_fault == Fault::None) {
        m_fault = f;
        m_errno = err;
    }
    return false;
}

bool ZipWriter::create(const QString &path)
{
    m_file.setFileName(path);
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(Fault::Create, errno);
    // an archive that was already there keeps its modes when opened: set them again
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return start();
}

bool ZipWriter::create(int handle)
{
    errno = 0;
    if (!m_file.open(handle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return fail(Fault::Create, errno ? errno : EBADF);
    return start();
}

bool ZipWriter::start()
{
    auto *sink = new Sink{&m_file};
    zlib_filefunc64_def calls{sinkOpen, sinkRead, sinkWrite, sinkTell, sinkSeek, sinkClose, sinkError, sink};
    m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &calls);
    if (!m_zip) {
        delete sink;
        return fail(Fault::Write, EIO);
    }
    m_sink = sink;
    return true;
}

bool ZipWriter::add(const QString &source, const QString &name, const QDateTime &modified,
                    const std::function<bool(qint64)> &tick)
{
    if (!m_zip)
        return false;
    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(Fault::Read, errno);
    const qint64 size = in.size();

    zip_fileinfo info{};
    info.tmz_date = dosTime(modified);
    // a plain file, its owner's only; a program keeps its owner's right to run it
    const bool programa = in.permissions() & QFileDevice::ExeOwner;
    info.external_fa = uLong(programa ? 0100700 : 0100600) << 16;
    const QByteArray utf8 = name.toUtf8();
    constexpr uLong madeOnUnix = (3 << 8) | 45;
    constexpr uLong utf8Names = 1 << 11;
    // the sizes need 64 bits from 4 GB on; the stored size may be a little over the data's
    const int zip64 = size >= qint64(0xF0000000) ? 1 : 0;
    if (zipOpenNewFileInZip4_64(m_zip, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                m_level == 0 ? 0 : Z_DEFLATED, m_level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                nullptr, 0, madeOnUnix, utf8Names, zip64) != ZIP_OK)
        return fail(Fault::Write, sinkError(nullptr, m_sink));

    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(m_threads);
    }
    // blocks read ahead of the one being written: enough to keep every worker busy
    const size_t ahead = size_t(m_threads) * 2 + 1;
    std::deque<std::future<std::shared_ptr<Block>>> pending;
    uLong crc = 0;
    qint64 done = 0;
    bool ok = true;

    auto writeFront = [&]() {
        std::shared_ptr<Block> b = pending.front().get();
        pending.pop_front();
        if (!b->ok)
            return fail(Fault::Write, EIO);
        if (!b->packed.isEmpty()
            && zipWriteInFileInZip(m_zip, b->packed.constData(), unsigned(b->packed.size())) != ZIP_OK)
            return fail(Fault::Write, sinkError(nullptr, m_sink));
        crc = crc32_combine(crc, b->crc, z_off_t(b->data.size()));
        done += b->data.size();
        if (tick && !tick(done))
            return fail(Fault::Cancelled, 0);
        return true;
    };

    QByteArray before;
    qint64 left = size;
    do {
        auto b = std::make_shared<Block>();
        const qint64 n = qMin(kBlock, left);
        b->data.resize(n);
        qint64 got = 0;
        while (got < n) {
            errno = 0;
            const qint64 r = in.read(b->data.data() + got, n - got);
            if (r <= 0) {
                ok = fail(Fault::Read, errno ? errno : EIO);
                break;
            }
            got += r;
        }
        if (!ok)
            break;
        left -= n;
        b->last = left == 0;
        b->before = before;
        before = b->data;
        auto task = std::make_shared<std::packaged_task<std::shared_ptr<Block>()>>([b, level = m_level] {
            pack(*b, level);
            return b;
        });
        pending.push_back(task->get_future());
        m_pool->start([task] { (*task)(); });
        while (ok && pending.size() >= ahead)
            ok = writeFront();
    } while (ok && left > 0);
    while (ok && !pending.empty())
        ok = writeFront();
    if (!ok) {
        pending.clear();
        m_pool->waitForDone();
        return false;
    }
    if (zipCloseFileInZipRaw64(m_zip, ZPOS64_T(size), crc) != ZIP_OK)
        return fail(Fault::Write, sinkError(nullptr, m_sink));
    return true;
}

bool ZipWriter::close()
{
    if (!m_zip)
        return false;
    const int rc = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    const int err = sinkError(nullptr, m_sink);
    delete static_cast<Sink *>(m_sink);
    m_sink = nullptr;
    if (rc != ZIP_OK || err)
        return fail(Fault::Write, err ? err : EIO);
    errno = 0;
    bool synced = m_file.flush();
#ifdef Q_OS_UNIX
    synced = synced && ::fsync(m_file.handle()) == 0;
#endif
    if (!synced)
        return fail(Fault::Write, failedCall(m_file));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(Fault::Write, EIO);
    return true;
}

void ZipWriter::abandon()
{
    if (m_pool)
        m_pool->waitForDone();
    if (m_zip) {
        zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }
    delete static_cast<Sink *>(m_sink);
    m_sink = nullptr;
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.fileName().isEmpty())
        m_file.remove();
}

} // namespace bv::archiver
