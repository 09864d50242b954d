#pragma once
// Whether a program of the suite is running: a running program holds its lock file
// (bv::SingleInstance) in the fixed folder, which stands for the executable being in use.

#include <QString>

namespace bv {

// True when the lock of the program `key` (e.g. "rovevuzu") is held by a live process.
// A free lock, a missing one or a lock that cannot be examined counts as not held.
bool programaBloqueado(const QString &key);

} // namespace bv

// True when the executable exists and its program is running: its lock in the fixed folder is
// held, or a manager of the installation holds the installation's lock (another workstation,
// another fixed folder). False when the file is missing, when the program is not running, or on
// any other failure. Never throws.
bool FicheroEnUso(const QString &ruta);
