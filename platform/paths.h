#pragma once
// Where the system's folders are on this machine, and how the Windows paths that the
// settings files and statements carry are found here.

#include <QString>

namespace bv::paths {

// The workstation's fixed folder (c:\dedazire): $DEDAZIRE_DIR when set, else
// ~/.local/share/dedazire. Created when missing.
QString fixedFolder();

// The installation folder: the folder of the running program, unless set (tests, the
// sample installation). Without a trailing separator.
QString installFolder();
void setInstallFolder(const QString &folder);

// The file `name` (a name or a relative path with / or \) below `folder`, each part found
// without regard to case when it exists; missing parts keep the case given.
QString findNoCase(const QString &folder, const QString &name);

// A path as the system writes it (c:\dedazire\X, X:\..., relative with backslashes) turned
// into a path of this machine: c:\dedazire maps to fixedFolder(), backslashes become
// slashes, and existing parts are found without regard to case.
QString local(const QString &windowsPath);

// The workstation's settings file (c:\dedazire\VurUdo.ini).
QString machineSettingsFile();
// The shared settings file (VurUdo.ini of the installation folder).
QString sharedSettingsFile();
// Whether `file` is the workstation's settings file (its name in any case); the fixed folder
// is not created to find out.
bool isMachineSettingsFile(const QString &file);

// Group and others lose their access to a file or folder of this user (the owner's own access
// stays as it was); another user's, a missing one, or a link (whatever it points to) is left
// as it is.
void keepToOwner(const QString &path);

} // namespace bv::paths
