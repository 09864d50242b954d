#include "sumacontrol.h"

#include "bverror.h"
#include "motor.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <zlib.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace bv::db {

namespace {

[[noreturn]] void failChecksum(const QString &text)
{
    throw BvError(ErrSentencia, errorSource(), text);
}

bool renameChecksumOver(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

} // namespace

quint32 crc32Update(quint32 crc, const char *data, qint64 n)
{
    // zlib takes at most 4 GiB - 1 per call
    while (n > 0) {
        const uInt part = uInt(qMin<qint64>(n, 1 << 30));
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), part));
        data += part;
        n -= part;
    }
    return crc;
}

quint32 crc32Combine(quint32 first, quint32 second, qint64 secondLength)
{
    return quint32(::crc32_combine(first, second, z_off_t(secondLength)));
}

QString checksumFile(const QString &backup)
{
    return backup + QLatin1String(".crc");
}

Checksum fileChecksum(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        failChecksum(QStringLiteral("No se puede leer la copia '%1'.").arg(file));
    Checksum sum;
    QByteArray buf(1 << 20, Qt::Uninitialized);
    qint64 n;
    while ((n = in.read(buf.data(), buf.size())) > 0) {
        sum.crc = crc32Update(sum.crc, buf.constData(), n);
        sum.size += n;
    }
    if (n < 0) failChecksum(QStringLiteral("No se puede leer la copia '%1'.").arg(file));
    return sum;
}

std::optional<Checksum> readChecksum(const QString &backup)
{
    QFile f(checksumFile(backup));
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        failChecksum(QStringLiteral("No se puede leer la suma de control de la copia '%1' [%2].").arg(backup, f.errorString()));
    Checksum sum{0, -1};  // not a record: matches no file
    const QList<QByteArray> parts = f.read(256).simplified().split(' ');
    bool okCrc = false, okSize = false;
    if (parts.size() >= 3 && parts[0] == "crc32") {
        const quint32 crc = parts[1].toUInt(&okCrc, 16);
        const qint64 size = parts[2].toLongLong(&okSize);
        if (okCrc && okSize) return Checksum{crc, size};
    }
    return sum;
}

void prepareChecksum(const QString &backup, const Checksum &sum)
{
    const QString tmp = checksumFile(backup) + QLatin1String(".tmp");
    const QByteArray line = "crc32 " + QByteArray::number(sum.crc, 16).rightJustified(8, '0') + ' '
                            + QByteArray::number(sum.size) + ' ' + QFileInfo(backup).fileName().toUtf8() + '\n';
    QFile out(tmp);
    // readable by its owner only, as the backup beside it
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
              && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && out.write(line) == line.size()
              && out.flush();
#ifdef Q_OS_UNIX
    ok = ok && ::fsync(out.handle()) == 0;
#endif
    out.close();
    if (!ok) {
        QFile::remove(tmp);
        failChecksum(QStringLiteral("No se puede escribir la suma de control de la copia '%1'.").arg(backup));
    }
}

void dropChecksum(const QString &backup)
{
    QFile::remove(checksumFile(backup));
}

void placeChecksum(const QString &backup)
{
    // a record that cannot be placed leaves a backup without one: restored after its structure
    // is checked, as a backup made before records existed
    const QString record = checksumFile(backup);
    if (!renameChecksumOver(record + QLatin1String(".tmp"), record)) QFile::remove(record + QLatin1String(".tmp"));
}

bool placeBackup(const QString &tmp, const QString &backup)
{
    dropChecksum(backup);
    if (!renameChecksumOver(tmp, backup)) {
        QFile::remove(checksumFile(backup) + QLatin1String(".tmp"));
        return false;
    }
    placeChecksum(backup);
    return true;
}

QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual)
{
    if (recorded.size >= 0 && actual.size < recorded.size)
        return QStringLiteral("La copia '%1' no es la que se grabó: está incompleta (el archivo está cortado).").arg(backup);
    return QStringLiteral("La copia '%1' no es la que se grabó: está dañada.").arg(backup);
}

bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual)
{
    const std::optional<Checksum> recorded = readChecksum(backup);
    if (!recorded) return false;
    const Checksum now = actual ? *actual : fileChecksum(backup);
    if (!(now == *recorded)) failChecksum(checksumMismatch(backup, *recorded, now));
    return true;
}

} // namespace bv::db
