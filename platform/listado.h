#pragma once
// Folder listings for the document folders' trees and file lists.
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

} // namespace bv::listado
