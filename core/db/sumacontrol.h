#pragma once
// The checksum recorded beside a bare backup file: <backup>.crc holds the zlib CRC-32 and the
// size of the whole file as it was written, so that a restore can tell whether the file is
// still the one that was written before it changes anything. The backup itself stays a plain
// database file.

#include "safefiles.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace bv::db {

struct Checksum
{
    quint32 crc = 0;
    qint64 size = 0;
    bool operator==(const Checksum &) const = default;
};

// The running CRC-32 of a stream of bytes.
quint32 crc32Update(quint32 crc, const char *data, qint64 n);
// The CRC-32 of two pieces one after the other, from the CRC of each and the second's length.
quint32 crc32Combine(quint32 first, quint32 second, qint64 secondLength);

// The file that records the checksum of `backup`.
QString checksumFile(const QString &backup);

// The kind of the temporaries a backup writes beside its target (safefiles::sweep()).
inline QString backupTempKind() { return QStringLiteral("parcial"); }

// The checksum of a whole file. Throws BvError when it cannot be read or is no regular file.
Checksum fileChecksum(const QString &file);

// The checksum recorded for `backup`; none when it has no record. Throws BvError when the
// record is there but is no record (damaged, empty, unreadable), no regular file, or the record
// of another file (it names another): then nothing can tell whether the backup is the one
// written.
std::optional<Checksum> readChecksum(const QString &backup);
// Who is to blame when a copy cannot be restored for its record.
enum class Fault {
    Copy,    // the copy: it does not match its record, or nothing is wrong with the record
    Record,  // the record, shown to be: readChecksum() refuses it, it is the record of another
             // copy that stands beside it and matches it, it is another user's beside a copy
             // that is not theirs, or it gives another size with the copy's own CRC
    Unknown  // either: the record was written for another copy that does not stand beside it
             // to show it
};
// Who is to blame for the record beside `backup` not serving it.
Fault recordFault(const QString &backup);

// Writes the record of `backup` under a new temporary name beside it, readable by its owner
// only, synced. The caller places it with placeBackup(). Throws BvError when it cannot be
// written (a full disk said as such), `error` the system's reason.
safefiles::TempFile prepareChecksum(const QString &backup, const Checksum &sum, int *error = nullptr);

enum class Placed {
    Whole,         // the backup and its record are in place
    NotPlaced,     // nothing changed: the previous backup is where it was
    WithoutRecord  // the backup is in place, but without its record
};

// Puts the new backup `copy` in place of `backup` with its `record`. The record's name is never
// free meanwhile, nor beside a copy it does not match: a mark saying that the copy is being
// replaced takes it in one step first, holding the old record aside; the copy is placed, then
// the record over the mark. Where the copy cannot be placed, the old record is put back and the
// previous pair stays whole. A run killed halfway leaves the previous pair, the new one, or a
// copy beside the mark (restored as one without a record, its structure checked); sweepBackups()
// puts back a previous record that still matches its copy. Two runs placing the same copy at once
// each take the name from the other's mark: one killed once its copy had its name may leave that
// copy beside the other run's record, its own still under its temporary name, which
// sweepBackups() puts in place. A run whose copy another run replaced before it placed its record
// leaves the record's name to that run (Whole: the newer pair is that run's to place).
// - NotPlaced: nothing changed. `why` names what stands in the way: at the record's name (a
//   folder, another user's file...) or at the backup's; with no `why` where the disk itself
//   failed, `error` the system's reason. "Se conserva la copia anterior." is said only where a
//   copy of this user's stood at `backup`.
// - WithoutRecord: the backup is in place beside the mark, `why` saying so.
Placed placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record, QString *why = nullptr,
                   int *error = nullptr);

// The steps of placeBackup() after which a run may be stopped or killed.
enum class PlacingStep {
    Marked,     // the mark holds the record's name, the old record aside
    CopyPlaced  // the new copy has its name; its record is still under its temporary name
};
// For tests: `observer` is called at each step of placeBackup(), so that a test can stop or kill
// the run there. None by default.
void setPlacingObserver(std::function<void(PlacingStep)> observer);

// For tests: `observer` is called with a copy's name once a sweep (sweepBackups()) has read that
// copy to judge a record left beside it, before it acts, so that a test can act meanwhile. None
// by default.
void setSweepObserver(std::function<void(const QString &backup)> observer);

// Removes what killed runs left in `folder` (safefiles::sweep() of backupTempKind()), first putting
// in place a record that a run killed while replacing its copy left under a temporary name (the
// previous one it held aside, or its new one) where it matches the copy and the record's name
// holds no record of that copy: the run's mark, nothing, or another run's record that the copy
// replaced. It is put there only while the copy and what stands at the record's name are still
// the files judged: a run that places its own pair meanwhile keeps it.
void sweepBackups(const QString &folder);

// Compares `backup` with its record before a restore. True when it had one and it matches,
// false when it has none; throws BvError ("La copia ... no es la que se grabó: está dañada")
// when it does not match. `actual` is the file's checksum when the caller has it already.
bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual = std::nullopt);

// The sentence of a backup whose record does not match: the copy is damaged or incomplete, or
// the record is not this copy's (its size is off while its CRC is the copy's).
QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual);

} // namespace bv::db
