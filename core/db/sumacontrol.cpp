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

// What stands beside `backup` as its record: the checksum when it is one, written for this
// file, else why not.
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
    case safefiles::ReadState::Foreign:
        why = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no se puede leer.").arg(backup, record);
        return Record::Unusable;
    case safefiles::ReadState::Ok:
        break;
    }
    // "crc32 <crc> <size> <name>"
    const QList<QByteArray> parts = f.read(4096).split('\n').first().simplified().split(' ');
    if (parts.size() >= 3 && parts[0] == "crc32") {
        bool okCrc = false, okSize = false;
        sum.crc = parts[1].toUInt(&okCrc, 16);
        sum.size = parts[2].toLongLong(&okSize);
        // the name of the file it was written for (older records name none)
        const QString name = QString::fromUtf8(parts.mid(3).join(' '));
        if (okCrc && okSize && sum.size >= 0) {
            if (name.isEmpty() || name.compare(QFileInfo(backup).fileName().simplified(), Qt::CaseInsensitive) == 0)
                return Record::Valid;
            why = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia, "
                                 "sino a '%3': no se puede comprobar que la copia sea la que se grabó, aunque la copia "
                                 "en sí puede estar bien.")
                      .arg(backup, record, name);
            return Record::Unusable;
        }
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
    switch (examineRecord(backup, sum, why)) {
    case Record::None:
        return false;
    case Record::Unusable:
        return true;
    case Record::Valid:
        break;
    }
    // a size off with the copy's own CRC: the record's fault (the copy is read again only then)
    if (QFileInfo(backup).size() == sum.size || safefiles::stateOf(backup) != safefiles::ReadState::Ok) return false;
    try {
        return fileChecksum(backup).crc == sum.crc;
    } catch (const BvError &) {
        return false;
    }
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

namespace {

// What stands at `path` that this user may not remove or replace: "'X' es una carpeta de otro
// usuario (pepe)", "'X' es un archivo de otro usuario (pepe)", "'X' es una carpeta"; else
// `otherwise`.
QString inTheWay(const QString &path, const QString &otherwise)
{
    const QFileInfo fi(path);
    const QString owner = safefiles::otherOwner(path);
    const QString whose = owner.isEmpty() ? QString() : QStringLiteral(" de otro usuario (%1)").arg(owner);
    if (fi.isDir() && !fi.isSymLink()) return QStringLiteral("'%1' es una carpeta%2").arg(path, whose);
    if (!whose.isEmpty()) return QStringLiteral("'%1' es un archivo%2").arg(path, whose);
    return otherwise;
}

} // namespace

Placed placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record, QString *why)
{
    if (why) why->clear();
    const QString old = checksumFile(backup);
    // an old record that stays would be taken for the new copy's: the new copy is not placed
    QFile oldRecord(old);
    if (!oldRecord.remove() && (QFileInfo::exists(old) || QFileInfo(old).isSymLink())) {
        if (why) *why = QStringLiteral("La copia '%1' no se ha grabado: la suma de control de la copia anterior no se "
                                       "puede quitar: %2. Se conserva la copia anterior.")
                            .arg(backup, inTheWay(old, QStringLiteral("'%1' [%2]").arg(old, oldRecord.errorString())));
        copy.discard();
        record.discard();
        return Placed::NotPlaced;
    }
    if (!copy.place(backup)) {
        record.discard();
        return Placed::NotPlaced;
    }
    if (!record.place(old)) {
        const int err = record.error();
        record.discard();
        if (why)
            *why = QStringLiteral("La copia '%1' se ha grabado sin su suma de control: %2.")
                       .arg(backup, inTheWay(old, QStringLiteral("no se puede escribir '%1' [%2]").arg(old, qt_error_string(err))));
        return Placed::WithoutRecord;
    }
    return Placed::Whole;
}

namespace {

// A size off with the copy's own CRC: the record is what is wrong, not the copy.
bool recordAtFault(const Checksum &recorded, const Checksum &actual)
{
    return recorded.crc == actual.crc && recorded.size != actual.size;
}

} // namespace

QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual)
{
    if (recordAtFault(recorded, actual))
        return QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia: no se "
                              "puede comprobar que la copia sea la que se grabó, aunque la copia en sí puede estar bien.")
            .arg(backup, checksumFile(backup));
    if (recorded.size >= 0 && actual.size < recorded.size)
        return QStringLiteral("La copia '%1' no es la que se grabó: está incompleta (el archivo está cortado).").arg(backup);
    return QStringLiteral("La copia '%1' no es la que se grabó: está dañada.").arg(backup);
}

bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual)
{
    const std::optional<Checksum> recorded = readChecksum(backup);
    if (!recorded) return false;
    const Checksum now = actual ? *actual : fileChecksum(backup);
    if (!(now == *recorded))
        failChecksum(checksumMismatch(backup, *recorded, now)
                     + (recordAtFault(*recorded, now) ? QStringLiteral(" No se ha cambiado nada: recupere otra copia.")
                                                      : QString()));
    return true;
}

} // namespace bv::db
