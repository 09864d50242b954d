#pragma once
// File operations of the document store that never leave a half-written file: copies are
// written under a new hidden temporary in the destination folder (made exclusively, never
// through a link) and renamed over the target; a move deletes its source only once the target
// is complete. A copy or move into a folder first removes what copies killed there left.
// Failures come back with the run-time error number and Spanish description the windows show.

#include <QString>

namespace bv::docs {

struct ResultadoFichero
{
    bool ok = true;
    long numero = 0;
    QString descripcion;

    static ResultadoFichero correcto() { return {}; }
    static ResultadoFichero error(long numero, const QString &descripcion)
    {
        return {false, numero, descripcion};
    }
};

// The error for a system error code (errno): 53 file not found, 58 exists, 61 disk full,
// 70 permission denied, 76 path not found, 75 any other access error.
ResultadoFichero errorDeSistema(int codigo);

// Copies origen to destino. With reemplazar False an existing destino is refused (58);
// with True it is replaced in one step, unless it is read-only (70). The copy keeps the
// source's modification time and permissions. A missing origen is 53 (for a move too); one
// that is no regular file (a FIFO, a folder) is 75, its description saying what it is.
ResultadoFichero copiarFichero(const QString &origen, const QString &destino, bool reemplazar);

// Moves origen to destino: a rename on the same file system, else a copy as above and then
// the source's deletion. When the copy is in place but the source cannot be deleted, the
// result says so (both files remain).
ResultadoFichero moverFichero(const QString &origen, const QString &destino, bool reemplazar);

// Renames a file; an existing target is refused (58), never replaced.
ResultadoFichero renombrarFichero(const QString &origen, const QString &destino);

// Deletes a file; a read-only file is refused (70), as it is not forced.
ResultadoFichero borrarFichero(const QString &ruta);

// A name typed for a file or folder: not empty or blank, not "." or "..", no "/" or "\"
// and no NUL. Empty result when valid, else the message to show.
QString comprobarNombre(const QString &nombre);

// folder + "/" + name, without doubling a separator the folder already ends with.
QString unirRuta(const QString &carpeta, const QString &nombre);

} // namespace bv::docs
