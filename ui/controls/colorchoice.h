#pragma once
// Colour choice from a button: the colour popup opens below the button while the caller's
// window stays usable but watched; "Más Colores..." falls back to the standard colour dialog.

#include <QtGlobal>

class QWidget;

// Opens the colour popup at (x, y) twips from the top-left of the owner's client area and
// waits for the choice. Returns the colour (&H00BBGGRR), or -1 when nothing was chosen, the
// colour dialog was cancelled, or a popup is already open.
qint32 ElegirColor(QWidget *hwndOwner, int x, int y);

// The standard colour dialog, its custom colours starting black at every call. The chosen
// colour, or -1 when cancelled.
qint32 MostrarDialogoColor(QWidget *hwndOwner);
