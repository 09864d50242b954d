#pragma once
// Small routines the agenda's windows share: the last day of a month, placing a window over
// the main window, and the look of the agenda's grids.

#include <QDate>
#include <QPixmap>

class QTableWidget;
class QWidget;

// The last date of the month of `fecha`.
QDate UltimoDiaMes(const QDate &fecha);

// Places `formulario` over the main window `principal` (sizes in twips as the forms hold them):
// centred with Left = (main width - width) \ 2 - 100 and Top = (main height - height - status
// bar height) \ 2 - 420; without `centrar`, each axis takes that value only when asked, else 0.
void CentrarEnAgenda(QWidget *formulario, QWidget *principal, int alturaBarraEstado, bool centrar,
                     bool horizontal, bool vertical);

// The agenda's grid look: dividers &H00FEE1B1&, headings on &H00FEF0DA& in black, the selected
// row on &H0089CDF1& in black.
void EstiloRejillaAgenda(QTableWidget *rejilla);

namespace bv::agenda {
// Spanish names and the long date the workstation shows ("martes, 10 de marzo de 2026").
QString nombreMes(int mes);
QString fechaLarga(const QDate &fecha);
// The previous/next month buttons' arrow (16 x 16, pointing right or left).
QPixmap flecha(bool derecha);
} // namespace bv::agenda
