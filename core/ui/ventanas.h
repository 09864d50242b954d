#pragma once
// Window utilities: a window's place in the stacking order, showing the desktop, and a Tab
// key for the form loaded last.

#include <QString>

class QWidget;

// Places a window in the stacking order without moving or sizing it. `lugar` is where it
// goes: empty or "1" bottom (a topmost window loses that),
// "0" top, "-1" topmost, "-2" no longer topmost; another number is the id of the window
// to go just below.
void OrdenVentana(QWidget *ventana, const QString &lugar);

// Shows the desktop: minimises every visible window of this program (the desktop gives
// no portable way to minimise other programs' windows).
void MostrarEscritorio();

// Sends a Tab key to the form loaded last (to its focused control); nothing when no form is
// loaded.
void TabularUltimoFormulario();

// Hands the desktop back to the application manager when a program started from it ends: the
// running manager is asked to show itself maximised; when none answers, <carpeta>/rovevuzu.exe
// (with or without ".exe") is started. False, after a message (style 16, `titulo`; empty: the
// program's default title), when the manager could not be started.
bool VolverAlGestor(const QString &carpeta, const QString &titulo = QString());
