#pragma once
// Reader and writer of the INI ("profile") files the system keeps its settings in.
//
// The format as the Windows profile functions read it: Windows-1252 text (a UTF-8 file, with a
// byte-order mark or without one when its bytes are valid UTF-8, is read and written back as
// UTF-8, mark kept as found), `[section]` headers, `key=value` lines,
// `;` comments. Sections and keys are found without regard to case, names and values are
// trimmed, a value between matching quotes is read without them, and the first of duplicate
// sections or keys wins. A rewrite changes only the line concerned: comments, order, unknown
// lines and each line's ending (CRLF or LF) stay as they were; new lines take the file's ending
// (CRLF for a new file). Writes replace the file atomically, so a crash or a full disk leaves
// the old file in place, and are serialised between processes by a lock file beside it (held
// only while a living writer holds it: one a killed writer left delays a write by at most a few
// seconds, also on a share that will not remove an open file, another computer's writer's by as
// long as a write there counts as living, and whoever takes it away, a writer or a reader, clears
// the new file that writer left beside the settings file). A step that a share refuses for a
// moment (an error of its own, a file that another program has open as it is replaced) is tried
// again within the writer's wait; only a refusal that lasts fails the write. Writers
// take turns: one that waits writes after at most a few writes of a program that keeps writing,
// and is turned away only where the lock has stood unchanged for seconds (a writer that stopped,
// or another computer's within its time). A file whose folder cannot be written is not rewritten
// in place: the write fails. The workstation's settings file, new or this user's, is written
// readable and writable by its owner only; any other file keeps its mode, or, new, gets the one
// the user's file mask gives.

#include <QString>
#include <functional>

namespace bv::profile {

struct ReadResult
{
    bool ok = true;      // false: the file exists but could not be read (see error)
    bool found = false;  // the section and key exist
    QString value;       // full value (no length limit here)
    QString error;
};

// `file` is a path of this machine (see bv::paths::local for Windows paths).
ReadResult readString(const QString &section, const QString &key, const QString &file);

// Writes key=value, creating the file (not its folder), the section and the key as needed.
// False when the file cannot be written (read-only file or folder, missing folder, lock not
// obtained, an error of the disk or share that lasts the writer's wait), or
// when the text cannot be stored on one line of the file (line breaks, a key with '=' or a
// section with ']', a character outside the file's code page).
bool writeString(const QString &section, const QString &key, const QString &value,
                 const QString &file, QString *error = nullptr);

// Removes one key / a whole section (header and every line up to the next header).
// Removing what does not exist succeeds and writes nothing.
bool removeKey(const QString &section, const QString &key, const QString &file,
               QString *error = nullptr);
bool removeSection(const QString &section, const QString &file, QString *error = nullptr);

// Test seam: called after the new content has been written to the temporary file and before
// it replaces the old one. Returning false abandons the write as a crash would.
void setBeforeCommitHook(std::function<bool(const QString &file)> hook);

} // namespace bv::profile
