#include "sumacontrol.h"

#include "bverror.h"
#include "motor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

enum class Record {
    None,      // nothing stands there
    Mark,      // the mark of a copy being replaced: no record, as where there is none
    Valid,
    Unusable
};

// The first word of the mark that stands at a record's name while its copy is being replaced.
const QByteArray kReplacing = "reemplazando";

// What the file `record` holds as the record of `backup`: the checksum when it is one, with the
// name of the copy it was written for (empty in older records), else why not.
Record readRecordFile(const QString &record, const QString &backup, Checksum &sum, QString &why, QString *name = nullptr)
{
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
    // "crc32 <crc> <size> <name>", or "reemplazando <name>"
    const QList<QByteArray> parts = f.read(4096).split('\n').first().simplified().split(' ');
    if (parts.size() >= 2 && parts[0] == kReplacing) return Record::Mark;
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

// What stands beside `backup` as its record (readRecordFile()).
Record examineRecord(const QString &backup, Checksum &sum, QString &why, QString *name = nullptr)
{
    return readRecordFile(checksumFile(backup), backup, sum, why, name);
}

// Whether the record of `backup` names another copy than it (older records name none).
bool namesAnotherCopy(const QString &backup, const QString &name)
{
    return !name.isEmpty() && name.compare(QFileInfo(backup).fileName().simplified(), Qt::CaseInsensitive) != 0;
}

struct Verdict
{
    Fault fault = Fault::Copy;
    QString text;  // the record's fault or the doubt, said; empty when the copy is at fault
};

// Why a record that does not match its copy is what is wrong, where that is shown: it is the
// record of another copy that stands beside it and matches it, it is another user's beside a copy
// that is not theirs, or it gives another size with the copy's own CRC. A record written for
// another copy that does not stand beside it to show it leaves the program unable to tell which
// is wrong, and says so. (A record that matches is the copy's, whatever name it bears: copies are
// renamed with their records.)
Verdict judge(const QString &backup, const QString &name, const Checksum &recorded, const Checksum &actual)
{
    const QString record = checksumFile(backup);
    const QString cannotCheck = QStringLiteral(": no se puede comprobar que la copia sea la que se grabó, aunque la copia "
                                               "en sí puede estar bien.");
    if (namesAnotherCopy(backup, name)) {
        const QString other = QFileInfo(backup).dir().filePath(name);
        bool shown = false;
        if (!name.contains(QLatin1Char('/')) && safefiles::stateOf(other) == safefiles::ReadState::Ok) {
            try {
                shown = fileChecksum(other) == recorded;
            } catch (const BvError &) {
            }
        }
        if (shown)
            return {Fault::Record, QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta "
                                                  "copia, sino a '%3'")
                                       .arg(backup, record, name)
                                       + cannotCheck};
        return {Fault::Unknown, QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') se grabó para la copia "
                                               "'%3' y no coincide con esta: no se puede saber si la copia está dañada o si la "
                                               "suma de control es de otra copia.")
                                    .arg(backup, record, name)};
    }
    if (const QString owner = safefiles::otherOwner(record); !owner.isEmpty() && owner != safefiles::otherOwner(backup))
        return {Fault::Record, QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') es %3 y no coincide con "
                                              "la copia")
                                   .arg(backup, record, safefiles::otherUserText(record))
                                   + cannotCheck};
    if (recorded.crc == actual.crc && recorded.size != actual.size)
        return {Fault::Record, QStringLiteral("La suma de control de la copia '%1' (el archivo '%2') no corresponde a esta copia")
                                   .arg(backup, record)
                                   + cannotCheck};
    return {};
}

// The sentence of a copy that does not match its record: the verdict's (judge()) when the copy
// is not shown to be what is wrong, else the copy's.
QString mismatchText(const QString &backup, const Verdict &verdict, const Checksum &recorded, const Checksum &actual)
{
    if (verdict.fault != Fault::Copy) return verdict.text;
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
    case Record::Mark:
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

Fault recordFault(const QString &backup)
{
    Checksum sum;
    QString why, name;
    switch (examineRecord(backup, sum, why, &name)) {
    case Record::None:
    case Record::Mark:
        return Fault::Copy;
    case Record::Unusable:
        return Fault::Record;
    case Record::Valid:
        break;
    }
    // the copy is read again only when the record may be what is wrong
    const bool otherUser = !safefiles::otherOwner(checksumFile(backup)).isEmpty();
    if ((!namesAnotherCopy(backup, name) && !otherUser && QFileInfo(backup).size() == sum.size)
        || safefiles::stateOf(backup) != safefiles::ReadState::Ok)
        return Fault::Copy;
    try {
        const Checksum now = fileChecksum(backup);
        return now == sum ? Fault::Copy : judge(backup, name, sum, now).fault;
    } catch (const BvError &) {
        return Fault::Copy;
    }
}

safefiles::TempFile prepareChecksum(const QString &backup, const Checksum &sum, int *error)
{
    if (error) *error = 0;
    const QFileInfo fi(checksumFile(backup));
    const QByteArray line = "crc32 " + QByteArray::number(sum.crc, 16).rightJustified(8, '0') + ' '
                            + QByteArray::number(sum.size) + ' ' + QFileInfo(backup).fileName().toUtf8() + '\n';
    safefiles::TempFile out(fi.absolutePath(), fi.fileName(), backupTempKind());
    if (out.isOpen() && out.write(line) && out.sync()) return out;
    const int err = out.error() ? out.error() : EIO;
    if (error) *error = err;
    if (err == ENOSPC || err == EDQUOT)
        failChecksum(QStringLiteral("No hay espacio suficiente en el disco para escribir la suma de control de la copia '%1'.")
                         .arg(backup));
    failChecksum(QStringLiteral("No se puede escribir la suma de control de la copia '%1' [%2].").arg(backup, qt_error_string(err)));
}

namespace {

// What stands at `path` that this user may not remove or replace (safefiles::inTheWayText());
// else `otherwise`.
QString inTheWay(const QString &path, const QString &otherwise)
{
    const QString blocking = safefiles::inTheWayText(path);
    return blocking.isEmpty() ? otherwise : blocking;
}

// Whether a copy of this user's stands at `backup`: the one that stays when the new one is not
// placed.
bool previousCopy(const QString &backup)
{
    const QFileInfo fi(backup);
    return fi.isFile() && !fi.isSymLink() && safefiles::otherOwner(backup).isEmpty();
}

std::function<void(PlacingStep)> &placingObserver()
{
    static std::function<void(PlacingStep)> observer;
    return observer;
}

void reached(PlacingStep step)
{
    if (placingObserver()) placingObserver()(step);
}

std::function<void(const QString &)> &sweepObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

} // namespace

void setPlacingObserver(std::function<void(PlacingStep)> observer)
{
    placingObserver() = std::move(observer);
}

void setSweepObserver(std::function<void(const QString &backup)> observer)
{
    sweepObserver() = std::move(observer);
}

Placed placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record, QString *why,
                   int *error)
{
    if (why) why->clear();
    if (error) *error = 0;
    const QString old = checksumFile(backup);
    const QString kept = previousCopy(backup) ? QStringLiteral(" Se conserva la copia anterior.") : QString();
    auto notPlaced = [&](int err) {
        if (error) *error = err;
        copy.discard();
        record.discard();
        return Placed::NotPlaced;
    };
    // The record's name stays ours from start to end: a mark saying that the copy is being
    // replaced takes it in one step, holding the old record aside, so that no moment leaves a
    // copy beside a record of another file, nor the name free for anybody else's. The old record
    // is put back when the new copy cannot be placed, so that the previous pair stays whole.
    const QFileInfo fi(old);
    safefiles::TempFile mark(fi.absolutePath(), fi.fileName(), backupTempKind());
    if (!mark.isOpen() || !mark.write(kReplacing + ' ' + QFileInfo(backup).fileName().toUtf8() + '\n') || !mark.sync())
        return notPlaced(mark.error() ? mark.error() : EIO);
    safefiles::SetAside previous;
    if (!mark.placeKeeping(old, previous)) {
        const int err = mark.error();
        const QString blocking = inTheWay(old, QString());
        if (blocking.isEmpty() && err != EEXIST && err != EPERM && err != EACCES) return notPlaced(err);
        if (why) {
            const QString what = blocking.isEmpty() ? QStringLiteral("'%1' [%2]").arg(old, qt_error_string(err)) : blocking;
            *why = kept.isEmpty()
                       ? QStringLiteral("La copia '%1' no se ha grabado: su suma de control no se puede escribir: %2.")
                             .arg(backup, what)
                       : QStringLiteral("La copia '%1' no se ha grabado: la suma de control de la copia anterior no se "
                                        "puede quitar: %2.%3")
                             .arg(backup, what, kept);
        }
        return notPlaced(0);
    }
    reached(PlacingStep::Marked);
    const std::optional<safefiles::Identity> ours = safefiles::identityOf(copy.path());
    if (!copy.place(backup)) {
        const int placing = copy.error();
        record.discard();
        const bool restored = previous.putBack();
        // what stands in the way is named; a failure of the disk itself has no `why`
        const QString blocking = inTheWay(backup, QString());
        if (blocking.isEmpty() && restored && error) *error = placing;
        if (why && (!blocking.isEmpty() || !restored))
            *why = QStringLiteral("La copia '%1' no se ha grabado: %2.")
                       .arg(backup, blocking.isEmpty() ? QStringLiteral("'%1' [%2]").arg(backup, qt_error_string(placing)) : blocking)
                   + (restored ? kept
                               : QStringLiteral(" La copia anterior se ha quedado sin su suma de control: no se puede "
                                                "volver a poner '%1'.")
                                     .arg(old));
        return Placed::NotPlaced;
    }
    reached(PlacingStep::CopyPlaced);
    previous.remove();
    // Another run placing a copy of this database here at once may have put its copy over ours
    // meanwhile (its mark took the record's name from ours first): the record that belongs beside
    // that copy is its run's, placed or still to come, and ours goes. Placed over it, ours would
    // leave the other run's copy beside a record that does not match it, both runs saying their
    // pair was placed whole. (What stays open is the instant between this look and the rename.)
    if (const std::optional<safefiles::Identity> now = safefiles::identityOf(backup);
        ours && ours->exists && now && now->exists && (now->dev != ours->dev || now->ino != ours->ino)) {
        record.discard();
        return Placed::Whole;
    }
    // over the mark: where this fails the mark stays, and the copy is one without its record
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

void sweepBackups(const QString &folder)
{
    // A run killed while it replaced a copy left its records under temporary names: the previous
    // one it held aside, and its new one where it was killed once its copy had its name. Where the
    // record's name holds no record of the copy beside it (the run's mark, nothing, or the record
    // another run placed there over the mark before this run's copy replaced that run's), a left
    // record that matches the copy is put there. Any other record at the name stays.
    //
    // Reading the copy takes seconds for a large one, and meanwhile a living run may place its own
    // pair there: the left record is put in place only while the copy and what stands at the
    // record's name are still the files judged, looked at before they were read and again just
    // before the rename. What stays open is the instant between that last look and the rename: a
    // run that places its copy and then its record within it would lose its record so (one whose
    // mark alone comes in it places its pair over the record put there). Exchanging the names and
    // putting back what came out would leave such an instant too, and shares cannot exchange.
    // Where nothing stood at the name, the record is put there only while nothing does
    // (renameOverOwn()).
    struct Read
    {
        safefiles::Identity copy;  // the copy read
        std::optional<Checksum> sum;
    };
    QHash<QString, Read> copies;  // each copy's checksum, read again only where the copy changed
    for (const QString &aside : safefiles::leftovers(folder, backupTempKind())) {
        const QString stem = safefiles::stemOf(aside, backupTempKind());
        if (!stem.endsWith(QLatin1String(".crc"), Qt::CaseInsensitive)) continue;
        const QString backup = folder + QLatin1Char('/') + stem.chopped(4), record = checksumFile(backup);
        const std::optional<safefiles::Identity> copyJudged = safefiles::identityOf(backup),
                                                 recordJudged = safefiles::identityOf(record);
        Checksum atNameSum, kept;
        QString why;
        const Record atName = examineRecord(backup, atNameSum, why);
        if (!copyJudged || !recordJudged || atName == Record::Unusable
            || readRecordFile(aside, backup, kept, why) != Record::Valid || !safefiles::otherOwner(backup).isEmpty()
            || copyJudged->size != kept.size || (atName == Record::Valid && atNameSum == kept))
            continue;
        auto known = copies.find(backup);
        if (known == copies.end() || known->copy != *copyJudged) {
            std::optional<Checksum> now;
            try {
                now = fileChecksum(backup);
            } catch (const BvError &) {
            }
            known = copies.insert(backup, {*copyJudged, now});
            if (sweepObserver()) sweepObserver()(backup);
        }
        const std::optional<Checksum> &now = known->sum;
        if (now && *now == kept && !(atName == Record::Valid && atNameSum == *now)
            && safefiles::identityOf(backup) == copyJudged && safefiles::identityOf(record) == recordJudged)
            safefiles::renameOverOwn(aside, record);
    }
    safefiles::sweep(folder, backupTempKind());
}

QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual)
{
    Checksum again;
    QString why, name;
    examineRecord(backup, again, why, &name);
    return mismatchText(backup, judge(backup, name, recorded, actual), recorded, actual);
}

bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual)
{
    QString name;
    const std::optional<Checksum> recorded = readRecord(backup, &name);
    if (!recorded) return false;
    const Checksum now = actual ? *actual : fileChecksum(backup);
    if (now == *recorded) return true;
    const Verdict verdict = judge(backup, name, *recorded, now);
    failChecksum(mismatchText(backup, verdict, *recorded, now)
                 + (verdict.fault == Fault::Copy ? QString() : QStringLiteral(" No se ha cambiado nada: recupere otra copia.")));
}

} // namespace bv::db
