#pragma once
// The document manager's shell utilities: opening a document with its program, the extension of
// a file name and the kind of a mounted drive. The folder chooser is ElegirCarpeta of
// core/ejecucion.h (with `red` to start among the network shares).

#include <QString>
#include <QStringList>

// Opens the file with the program the desktop associates with its type (the process layer's
// opener, xdg-open). When no program is associated, says so in the message box. False when the
// file does not exist or nothing was started. `modo` (window show mode) cannot be imposed here.
bool AbrirConPrograma(const QString &fichero, long modo = 1);

// Whether the desktop associates a program with the file's type (xdg-mime); true when that
// cannot be asked (the opener decides then).
bool TieneProgramaAsociado(const QString &fichero);

// The text after the first "." of the name; empty when it holds none ("a.b.c" gives "b.c").
QString ExtensionFichero(const QString &nombre);

// Kinds of drive: 0 not determined, 1 no such root, 2 removable, 3 fixed, 4 network,
// 5 CD-ROM, 6 RAM disk.
enum TipoDeUnidad : long {
    UnidadDesconocida = 0,
    UnidadInexistente = 1,
    UnidadExtraible = 2,
    UnidadFija = 3,
    UnidadRed = 4,
    UnidadCdRom = 5,
    UnidadRam = 6
};
// The kind of the file system mounted at `raiz` (a mount point, e.g. "/" or "/media/usb");
// 1 when `raiz` is no mount point of this machine.
long TipoUnidad(const QString &raiz);

// The mount points where documents may lie (file systems of the kinds above, not the system's
// own pseudo file systems), "/" first.
QStringList Unidades();
