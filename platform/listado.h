#pragma once
// Folder listings for the document folders' trees and file lists, and the places a file
// picker starts from (the file search and drive functions the original called).
//
// Hidden entries (names beginning with ".") are never listed.

#include <QList>
#include <QString>
#include <QStringList>

namespace bv::listado {

struct Carpeta
{
    QString nombre;
    bool tieneSubcarpetas = false;
};

struct Fichero
{
    QString nombre;
    qint64 tamano = 0;
    qint64 modificado = 0;  // milliseconds since the epoch (UTC)
};

// The subfolders of `carpeta`, in the order the file system gives them; with
// `conSubcarpetas` each says whether it holds a subfolder of its own. Empty when the folder
// cannot be read.
QList<Carpeta> subcarpetas(const QString &carpeta, bool conSubcarpetas = true);

// True when `carpeta` holds at least one subfolder; false also when it cannot be read.
bool tieneSubcarpetas(const QString &carpeta);

// The files of `carpeta` whose names match one of the patterns ("*" and "?" wildcards,
// without regard to case; "*.*" and "*" match every name), with size and modification
// time, in the order the file system gives them.
QList<Fichero> ficheros(const QString &carpeta, const QStringList &patrones = {});

// Drive types as the picker shows them: 0 not determined, 1 no such root, 2 removable,
// 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk.
int tipoUnidad(const QString &raiz);

struct Lugar
{
    QString ruta;   // folder to start from
    QString texto;  // what the list shows
    int tipo = 3;   // drive type as above
};

// The places a file picker starts from: the root folder, the user's home and every mounted
// file system a user keeps files on (removable media, network shares, discs), each once.
QList<Lugar> lugaresDeInicio();

} // namespace bv::listado
