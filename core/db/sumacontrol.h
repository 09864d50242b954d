#pragma once
// The checksum recorded beside a bare backup file: <backup>.crc holds the zlib CRC-32 and the
// size of the whole file as it was written, so that a restore can tell whether the file is
// still the one that was written before it changes anything. The backup itself stays a plain
// database file.

#include "safefiles.h"

#include <QString>
#include <QtGlobal>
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
// Whether the record beside `backup` is what is wrong: one that readChecksum() refuses, or one
// that gives another size with the copy's own CRC.
bool checksumUnusable(const QString &backup);

// Writes the record of `backup` under a new temporary name beside it, readable by its owner
// only, synced. The caller places it with placeBackup(). Throws BvError when
// it cannot be written.
safefiles::TempFile prepareChecksum(const QString &backup, const Checksum &sum);

enum class Placed {
    Whole,         // the backup and its record are in place
    NotPlaced,     // nothing changed: the previous backup is where it was
    WithoutRecord  // the backup is in place, but without its record
};

// Puts the new backup `copy` in place of `backup` with its `record`: the old record is moved out
// of the way first, so that no moment leaves a backup beside a record of another file, and is
// put back when the new copy cannot be placed: the previous pair stays whole. An old record
// that cannot be moved (another user's file, a folder...) leaves everything as it was:
// NotPlaced, `why` naming it. A backup that cannot be renamed into place is NotPlaced too, `why`
// naming what stands at its name (a folder, another user's file...); with no `why` when nothing
// stands in the way (the disk's own failure: the system's reason is copy.error()). A record
// that cannot be placed after the backup leaves the backup without one: WithoutRecord, `why`
// saying so (such a backup is restored after its structure is checked). "Se conserva la copia
// anterior." is said only where a copy of this user's stood at `backup`.
Placed placeBackup(safefiles::TempFile &copy, const QString &backup, safefiles::TempFile &record, QString *why = nullptr);

// Compares `backup` with its record before a restore. True when it had one and it matches,
// false when it has none; throws BvError ("La copia ... no es la que se grabó: está dañada")
// when it does not match. `actual` is the file's checksum when the caller has it already.
bool verifyChecksum(const QString &backup, const std::optional<Checksum> &actual = std::nullopt);

// The sentence of a backup whose record does not match: the copy is damaged or incomplete, or
// the record is not this copy's (its size is off while its CRC is the copy's).
QString checksumMismatch(const QString &backup, const Checksum &recorded, const Checksum &actual);

} // namespace bv::db
