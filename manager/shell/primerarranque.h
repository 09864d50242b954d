#pragma once
// First-start setup: the shipped databases attached to a server that lacks them, the mail
// control, and the ConfMail table brought to its last shape.

#include "confmail.h"

#include <QString>

// Attaches the shipped databases (Comun, Brivane, empreconta, empresas) that the server
// lacks; false when one could not be attached (the reason has been shown).
bool AdjuntarBasesDatos(const QString &servidor);
// Attaches one database from the data folder's files; false when the folder has no local
// form on the server's machine ("Revise la ruta de los datos."). Errors reach the caller.
bool AdjuntarBaseDatos(const QString &servidor, const QString &nombre, const QString &carpeta);
// \\machine\X\folder as X:\folder; a local path unchanged; otherwise the empty text.
QString RutaLocalDatos(const QString &ruta);
// The mail client needs no registration here: does nothing.
void RegistrarMapi();

namespace bv {
// Title of the standard message boxes of the manager.
QString managerTitle();
}
