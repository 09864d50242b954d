#include "sumacontrol.h"

#include "bverror.h"
#include "motor.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace bv::db {

namespace {

[[noreturn]] void failChecksum(const QString &text)
{
    throw BvError(ErrSentencia, errorSource(), text);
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
    QFile in;
    switch (safefiles::openForReading(file, in)) {
    case safefiles::ReadState::Ok:
        break;
    case safefiles::ReadState::NotRegular:
        failChecksum(QStringLiteral("No se puede leer la copia: %1.").arg(safefiles::notRegularText(file)));
    default:
        failChecksum(QStringLiteral("No se puede leer la copia '%1'.").arg(file));
    }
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

namespace {

enum class Record { None, Valid, Unusable };

// What stands beside `backup` as its record: the checksum when it is one, else why not.
Record examineRecord(const QString &backup, Checksum &sum, QString &why)
{
    const QString record = checksumFile(backup);
    QFile f;
    switch (safefiles::openForReading(record, f)) {
    case safefiles::ReadState::Missing:
        return Record::None;
    case safefiles::ReadState::NotRegular:
        why = QStringLiteral("La suma de control de la copia '%1' no se puede leer: %2.")
                  .arg(backup, safefiles::notRegularText(record));
        return Record::Unusable;
    case safefiles::ReadState::Unreadable:
        why = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no se puede leer.").arg(backup, record);
        return Record::Unusable;
    case safefiles::ReadState::Ok:
        break;
    }
    const QList<QByteArray> parts = f.read(256).simplified().split(' ');
    if (parts.size() >= 3 && parts[0] == "crc32") {
        bool okCrc = false, okSize = false;
        sum.crc = parts[1].toUInt(&okCrc, 16);
        sum.size = parts[2].toLongLong(&okSize);
        if (okCrc && okSize && sum.size >= 0) return Record::Valid;
    }
    why = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') está dañada: no se puede comprobar "
                         "que la copia sea la que se grabó, aunque la copia en sí puede estar bien.")
              .arg(backup, record);
    return Record::Unusable;
}

} // namespace

std::optional<Checksum> readChecksum(const QString &backup)
{
    Checksum sum;
    QString why;
    switch (examineRecord(backup, sum, why)) {
    case Record::None:
        return std::nullopt;
    case Record::Valid:
        return sum;
    case Record::Unusable:
        break;
    }
    failChecksum(why);
}

bool checksumUnusable(const QString &backup)
{
    Checksum sum;
    QString why;
    return examineRecord(backup, sum, why) == Record::Unusable;
}

safefiles::TempFile prepareChecksum(const QString &backup, const Checksum &sum)
{
    const QFileInfo fi(checksumFile(backup));
    const QByteArray line = "crc32 " + QByteArray::number(sum.crc, 16).rightJustified(8, '0') + ' '
                            + QByteArray::number(sum.size) + ' ' + QFileInfo(backup).fileName().toUtf8() + '\n';
    safefiles::TempFile out(fi.absolutePath(), fi.fileName(), backupTempKind());
    if (!out.write(line) || !out.sync())
        failChecksum(QStringLiteral("No se puede escribir la suma de control de la copia '%1'.").arg(backup));
    return out;
}

bool placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record)
{
    QFile::remove(checksumFile(backup));
    if (!copy.place(backup)) {
        record.discard();
        return false;
    }
    if (!record.place(checksumFile(backup))) record.discard();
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
