#pragma once
// Names, folders and the copy-log header shared by start-up and the copy and restore side.

#include <QList>
#include <QString>

// The logged-in user's name (True) or the computer's name (False); empty when unavailable.
QString NombreEquipoUsuario(bool usuario);

// The computer's (false) or the user's (true) name with everything but ASCII letters and
// digits removed; empty when the system gives none.
QString NombreEquipoUsuarioFiltrado(bool usuario);
QString SoloAlfanumericos(const QString &texto);

// The machine part of a server name machine\instance (the whole text without a backslash).
QString ServidorDeRuta(const QString &servidor);

// Creates the folder when missing (only its last level), for its owner only. True when it
// exists afterwards. Windows paths are accepted.
bool CrearCarpeta(const QString &carpeta);

// An empty work folder <root>/<COMPUTER>/zoRazU for assembling a copy or unpacking one; the
// root is the fixed folder when the server runs on this computer (or is "local"), else the
// installation folder, and <base>/CopTemp when that root cannot be made. Empty on failure,
// also when old content cannot be removed (read-only files are not forced) and when a link,
// another user's folder or a file stands in the folder's place, in the computer folder's or in
// CopTemp's (what it holds is left as it is); `motivo` then takes what stays, as a Spanish
// clause.
QString CarpetaRecuperacion(const QString &servidor, const QString &base, QString *motivo = nullptr);
// The path of that work folder, its root made (CopTemp made or taken as this user's own real
// folder) and its computer folder made or taken as such (for its owner only), the folder itself
// untouched (it may not exist). Empty on failure; `motivo` then takes what stands in the
// computer folder's place (CarpetaEquipoNoUsable()) or in CopTemp's: "no se puede usar la
// carpeta temporal de las copias 'X' porque ...".
QString RutaCarpetaRecuperacion(const QString &servidor, const QString &base, QString *motivo = nullptr);
// The clause for this computer's folder above the work folders, `carpeta`, when it is not
// ours to write in (`porque`: "en su lugar hay un enlace", "es de otro usuario (pepe)", "en su
// lugar hay un archivo"...): "no se puede usar la carpeta de este ordenador 'X' porque ...".
QString CarpetaEquipoNoUsable(const QString &carpeta, const QString &porque);

// Starts a copy log with its four header lines when the file does not exist yet.
// Raises BvError when the log's folder does not exist or the file cannot be written.
void CabeceraLogCopias(const QString &fichero, const QString &programa);

// Kind of selection made in a list with check boxes: one ticked item sets "U", two or more
// "V"; none leaves `letra` alone. True when at least one item is ticked.
bool TipoSeleccion(const QList<bool> &marcados, QString &letra);
