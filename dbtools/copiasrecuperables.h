#pragma once
// What the restore tool knows of the suite's programs and of the backup files it lists: the
// program's settings file and database file, the file patterns per program, and the
// description of a backup file from its name.

#include <QChar>
#include <QString>
#include <QStringList>

namespace bv::sqltools {

struct ProgramaRecuperable
{
    QChar letra;            // "O", "F", "N", "R", "C"
    QString item;           // the text of the program list
    QString ficheroIni;     // c:\dedazire\Dav.ini ...
    QString clave;          // key of section Confi with the data folder
    QString nombreMensaje;  // the program's name in the missing-database message
};
// The five programs in the order of the list.
const QList<ProgramaRecuperable> &ProgramasRecuperables();
// The program of a letter; letra is null when there is none.
ProgramaRecuperable ProgramaDeLetra(QChar letra);

// The database file that must exist in the program's data folder ("Renta" + (year - 2001)
// + ".mdf" for income tax: Renta10.mdf in 2011). Empty for an unknown letter.
QString BaseDatosPrograma(QChar letra, int anoActual);

// The backup-file patterns of a program, searched in this order. Empty for an unknown letter.
QStringList PatronesPrograma(QChar letra);

// The description of a backup file (its name without the extension) for a program.
struct DescripcionCopia
{
    QString contenido;
    QString ejercicio;
    QString tipo;
};
// Raises BvError 13 when the company code or the year part is not a whole number.
DescripcionCopia DescribirCopia(const QString &nombre, QChar letra);

// A file name that can stand as a database name: ASCII letters, digits and '_', starting
// with a letter, at most 128 characters.
bool NombreBaseValido(const QString &nombre);

} // namespace bv::sqltools
