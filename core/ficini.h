#pragma once
// Settings-file routines shared by every program: read a key, write a key, delete a section,
// the two flags of the shared settings file and the check-box values.
//
// File paths may be given as the system writes them (c:\dedazire\VurUdo.ini, backslashes):
// they are resolved with bv::paths::local().

#include <QString>
#include <QVariant>

// The value, cut to 1023 characters; the empty text when the file, section or key is missing.
// Raises BvError ("Leer Valor Ini") when the file exists but cannot be read.
QString LeerIni(const QString &seccion, const QString &clave, const QString &fichero);

// True when written; False when the file cannot be written (read-only, missing folder) or the
// value cannot be kept on one line. Creates the file and the section when missing.
bool GrabarIni(const QString &seccion, const QString &clave, const QString &valor,
               const QString &fichero);

// Removes the whole section. True also when there was nothing to remove.
bool BorrarSeccionIni(const QString &seccion, const QString &fichero);
// An unexpected failure inside these three raises BvError with the routine's own source
// ("Leer Valor Ini", "Grabar Valor en Fichero INI", "Borrar Valor en Fichero INI") and the
// underlying error's text as help.


// Flags of the shared settings file (section Confi), stored scrambled; a plain "S" is off.
bool PedirUsuario();         // key Pedusu: ask for user and password
bool AplicacionBloqueada();  // key BloqueoApli: starting programs is locked

// "S" (any case), "X", True, 1 (or -1, the other spelling of True) are true.
bool EsVerdadero(const QVariant &valor);

// Settings value of a check box: value is the box's state as 0 unticked, 1 ticked, 2 greyed.
// Ticked gives "X" when the box's tag is "X", else "S"; anything else gives "N".
QString ValorCheck(int valor, const QString &tag);
// The same from a Qt check state (only Qt::Checked counts as ticked).
QString ValorCheck(Qt::CheckState estado, const QString &tag);
