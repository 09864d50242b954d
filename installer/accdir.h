#pragma once
// The desktop shortcut to the manager: a freedesktop launcher (.desktop file) in the user's
// desktop folder.

#include <QString>

// The user's desktop folder: `xdg-user-dir DESKTOP`, else ~/Desktop. Empty when neither can
// be found. $BV_DESKTOP_DIR, when set, takes precedence (tests).
QString CarpetaEscritorio();

// Writes the launcher <desktop>/<nombre>.desktop for `destino`; empties `icono` when that file
// does not exist. On failure shows "Error creando el acceso directo a: " + the target's path on
// this machine, and returns false.
bool AccesoEscritorio(const QString &nombre, const QString &destino, QString &icono);

// Writes the launcher at `ruta` (".desktop" is added when the path lacks it). The target is
// written as this machine finds it when it is written, by the suite's rule for program names
// ("x.exe" also finds "x", any case); the icon only when `icono` is not empty. When
// $DEDAZIRE_DIR names a fixed folder other than the default one, the launcher starts the
// target with it (env DEDAZIRE_DIR=...). A hotkey that is no number fails, as no launcher can
// take it. Writes atomically; on failure no file is left at `ruta`. True when written.
bool CrearAccesoDirecto(QString &ruta, const QString &destino, const QString &argumentos,
                        const QString &descripcion, const QString &teclaRapida, int mostrar,
                        const QString &carpetaTrabajo, const QString &icono, int indiceIcono);

// Quotes one argument of a launcher's Exec line.
QString bvDesktopQuote(const QString &arg);
