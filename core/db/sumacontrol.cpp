#include "sumacontrol.h"

#include "bverror.h"
#include "motor.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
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

// What stands beside `backup` as its record: the checksum when it is one, with the name of the
// copy it was written for (empty in older records), else why not.
Record examineRecord(const QString &backup, Checksum &sum, QString &why, QString *name = nullptr)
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
        if (okCrc && okSize && sum.size >= 0) {
            if (name) *name = QString::fromUtf8(parts.mid(3).join(' '));
            return Record::Valid;
        }
    }
    why = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') está dañada: no se puede comprobar "
                         "que la copia sea la que se grabó, aunque la copia en sí puede estar bien.")
              .arg(backup, record);
    return Record::Unusable;
}

// Why a record beside `backup` may be what is wrong should it not match the copy, known
// without reading the copy: it was written for another copy (`name`), or it is another user's
// beside a copy that is not theirs. The sentence that says so; empty otherwise. (A record that
// matches is the copy's, whatever name it bears: copies are renamed with their records.)
QString recordSuspect(const QString &backup, const QString &name)
{
    const QString record = checksumFile(backup);
    if (!name.isEmpty() && name.compare(QFileInfo(backup).fileName().simplified(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia, sino "
                              "a '%3'")
            .arg(backup, record, name);
    if (const QString owner = safefiles::otherOwner(record); !owner.isEmpty() && owner != safefiles::otherOwner(backup))
        return QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') es %3 y no coincide con la copia")
            .arg(backup, record, safefiles::otherUserText(record));
    return {};
}

// Why a record that does not match its copy may be what is wrong, as the sentence that says
// so: recordSuspect(), or another size with the copy's own CRC. Empty when the copy is.
QString recordAtFault(const QString &backup, const QString &name, const Checksum &recorded, const Checksum &actual)
{
    QString fault = recordSuspect(backup, name);
    if (fault.isEmpty() && recorded.crc == actual.crc && recorded.size != actual.size)
        fault = QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia")
                    .arg(backup, checksumFile(backup));
    if (fault.isEmpty()) return {};
    return fault + QStringLiteral(": no se puede comprobar que la copia sea la que se grabó, aunque la copia en sí "
                                  "puede estar bien.");
}

// The sentence of a copy that does not match its record: the record's `fault` (recordAtFault())
// when it may be what is wrong, else the copy's.
QString mismatchText(const QString &backup, const QString &fault, const Checksum &recorded, const Checksum &actual)
{
    if (!fault.isEmpty()) return fault;
    if (recorded.size >= 0 && actual.size < recorded.size)
        return QStringLiteral("La copia '%1' no es la que se grabó: está incompleta (el archivo está cortado).").arg(backup);
    return QStringLiteral("La copia '%1' no es la que se grabó: está dañada.").arg(backup);
}

// readChecksum(), with the name of the copy the record was written for.
std::optional<Checksum> readRecord(const QString &backup, QString *name)
{
    Checksum sum;
    QString why;
    switch (examineRecord(backup, sum, why, name)) {
    case Record::None:
        return std::nullopt;
    case Record::Valid:
        return sum;
    case Record::Unusable:
        break;
    }
    failChecksum(why);
}

} // namespace

std::optional<Checksum> readChecksum(const QString &backup)
{
    return readRecord(backup, nullptr);
}

bool checksumUnusable(const QString &backup)
{
    Checksum sum;
    QString why, name;
    switch (examineRecord(backup, sum, why, &name)) {
    case Record::None:
        return false;
    case Record::Unusable:
        return true;
    case Record::Valid:
        break;
    }
    // the copy is read again only when the record may be what is wrong
    if ((recordSuspect(backup, name).isEmpty() && QFileInfo(backup).size() == sum.size)
        || safefiles::stateOf(backup) != safefiles::ReadState::Ok)
        return false;
    try {
        const Checksum now = fileChecksum(backup);
        return !(now == sum) && !recordAtFault(backup, name, sum, now).isEmpty();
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

// What stands at `path` that this user may not remove or replace: "'X' es una carpeta",
// "'X' es una carpeta de otro usuario (pepe)", "'X' es un archivo de otro usuario (pepe)",
// "'X' es un enlace de otro usuario (pepe)"...; else `otherwise`.
QString inTheWay(const QString &path, const QString &otherwise)
{
    const QFileInfo fi(path);
    const QString whose = safefiles::otherUserText(path);
    if ((fi.isDir() && !fi.isSymLink()) || !whose.isEmpty())
        return QStringLiteral("'%1' es %2").arg(path, safefiles::kindText(path))
               + (whose.isEmpty() ? QString() : QLatin1Char(' ') + whose);
    return otherwise;
}

// Whether a copy of this user's stands at `backup`: the one that stays when the new one is not
// placed.
bool previousCopy(const QString &backup)
{
    const QFileInfo fi(backup);
    return fi.isFile() && !fi.isSymLink() && safefiles::otherOwner(backup).isEmpty();
}

} // namespace

Placed placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record, QString *why)
{
    if (why) why->clear();
    const QString old = checksumFile(backup);
    const QString kept = previousCopy(backup) ? QStringLiteral(" Se conserva la copia anterior.") : QString();
    // An old record that stayed would be taken for the new copy's: it is moved out of the way
    // first, and put back when the new copy cannot be placed, so that the previous pair stays
    // whole. Where it cannot be moved, the new copy is not placed.
    int err = 0;
    const QString aside = safefiles::moveAside(old, backupTempKind(), &err);
    if (aside.isEmpty() && err != ENOENT) {
        if (why) *why = QStringLiteral("La copia '%1' no se ha grabado: la suma de control de la copia anterior no se "
                                       "puede quitar: %2.%3")
                            .arg(backup, inTheWay(old, QStringLiteral("'%1' [%2]").arg(old, qt_error_string(err))), kept);
        copy.discard();
        record.discard();
        return Placed::NotPlaced;
    }
    if (!copy.place(backup)) {
        const int placing = copy.error();
        record.discard();
        const bool restored = aside.isEmpty() || safefiles::moveBack(aside, old);
        // what stands in the way is named; a failure of the disk itself has no `why`
        const QString blocking = inTheWay(backup, QString());
        if (why && (!blocking.isEmpty() || !restored))
            *why = QStringLiteral("La copia '%1' no se ha grabado: %2.")
                       .arg(backup, blocking.isEmpty() ? QStringLiteral("'%1' [%2]").arg(backup, qt_error_string(placing)) : blocking)
                   + (restored ? kept
                               : QStringLiteral(" La copia anterior se ha quedado sin su suma de control: no se puede "
                                                "volver a poner '%1'.")
                                     .arg(old));
        return Placed::NotPlaced;
    }
    if (!aside.isEmpty()) QFile::remove(aside);
    if (!record.place(old)) {
        const int placing = record.error();
        record.discard();
        if (why)
            *why = QStringLiteral("La copia '%1' se ha grabado sin su suma de control: %2.")
                       .arg(backup, inTheWay(old, QStringLiteral("no se puede escribir '%1' [%2]").arg(old, qt_error_string(placing))));
        return Placed::WithoutRecord;
    }
    return Placed::Whole;
}

QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual)
{
    Checksum again;
    QString why, name;
    examineRecord(backup, again, why, &name);
    return mismatchText(backup, recordAtFault(backup, name, recorded, actual), recorded, actual);
}

bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual)
{
    QString name;
    const std::optional<Checksum> recorded = readRecord(backup, &name);
    if (!recorded) return false;
    const Checksum now = actual ? *actual : fileChecksum(backup);
    if (now == *recorded) return true;
    const QString fault = recordAtFault(backup, name, *recorded, now);
    failChecksum(mismatchText(backup, fault, *recorded, now)
                 + (fault.isEmpty() ? QString() : QStringLiteral(" No se ha cambiado nada: recupere otra copia.")));
}

} // namespace bv::db
