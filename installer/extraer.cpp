#include "extraer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace bv {

namespace {

struct ReadCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

using Reader = std::unique_ptr<archive, ReadCloser>;

Reader openReader(const QString &file)
{
    Reader a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(file).constData(), 64 * 1024) !=
        ARCHIVE_OK)
        return Reader(a.release());  // caller reads the error
    return a;
}

QString entryName(archive_entry *e)
{
    if (const char *u = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(u);
    return QFile::decodeName(archive_entry_pathname(e));
}

// The entry's path inside the target, or empty when it would leave it.
QString safeRelative(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &p : parts) {
        if (p == QLatin1String(".."))
            return {};
        if (p != QLatin1String("."))
            kept << p;
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace

ExtractResult extraerPaquete(const QString &archivo, const QString &destino,
                             const std::function<void()> &progress)
{
    ExtractResult r;
    // First pass: every entry must stay inside the target.
    {
        Reader a = openReader(archivo);
        archive_entry *e = nullptr;
        int rc;
        if (archive_errno(a.get()) != 0 || archive_error_string(a.get())) {
            r.error = QString::fromLocal8Bit(archive_error_string(a.get()));
            return r;
        }
        while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
            const QString name = entryName(e);
            if (safeRelative(name).isEmpty() && !name.isEmpty() &&
                name != QLatin1String(".") && name != QLatin1String("./")) {
                r.error = QStringLiteral("ruta no permitida: %1").arg(name);
                return r;
            }
            if (archive_entry_filetype(e) == AE_IFLNK || archive_entry_hardlink(e)) {
                r.error = QStringLiteral("enlace no permitido: %1").arg(name);
                return r;
            }
        }
        if (rc != ARCHIVE_EOF) {
            r.error = QString::fromLocal8Bit(archive_error_string(a.get()));
            return r;
        }
    }

    const QString root = QDir::cleanPath(destino);
    if (!QDir().mkpath(root)) {
        r.error = QStringLiteral("no se puede crear la carpeta %1").arg(root);
        return r;
    }
    Reader a = openReader(archivo);
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_UNLINK);
    archive_entry *e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const QString rel = safeRelative(entryName(e));
        if (rel.isEmpty())
            continue;
        // Names were checked above; the absolute path is ours.
        const QByteArray path = QFile::encodeName(root + QLatin1Char('/') + rel);
        archive_entry_set_pathname(e, path.constData());
        // Files stay readable and writable by their owner whatever the package says.
        archive_entry_set_perm(e, archive_entry_perm(e) | 0600 |
                                      (archive_entry_filetype(e) == AE_IFDIR ? 0100 : 0));
        if (archive_write_header(out.get(), e) != ARCHIVE_OK) {
            r.error = QString::fromLocal8Bit(archive_error_string(out.get()));
            return r;
        }
        const void *buf;
        size_t size;
        la_int64_t offset;
        int drc;
        while ((drc = archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.get(), buf, size, offset) != ARCHIVE_OK) {
                r.error = QString::fromLocal8Bit(archive_error_string(out.get()));
                return r;
            }
        }
        if (drc != ARCHIVE_EOF) {
            r.error = QString::fromLocal8Bit(archive_error_string(a.get()));
            return r;
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            r.error = QString::fromLocal8Bit(archive_error_string(out.get()));
            return r;
        }
        if (archive_entry_filetype(e) == AE_IFREG)
            ++r.files;
        if (progress)
            progress();
    }
    if (rc != ARCHIVE_EOF) {
        r.error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace bv
