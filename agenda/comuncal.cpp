/*
 * Helpers shared by the agenda's windows: the last date of a month, placing a form relative to the
 * main window, the agenda grid's stylesheet, Spanish month and date text, and a drawn arrow for
 * the month buttons. Each function stands alone and keeps no state between calls.
 */
#include "comuncal.h"

#include "conversion.h"

#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <QTableWidget>

QDate UltimoDiaMes(const QDate &fecha)
{
    // December needs its own case because month + 1 would be 13, which QDate rejects; every other
    // month takes the day before the next month's first, so February of a leap year gives 1 March
    // minus one day, the 29th.
    if (fecha.month() == 12) return QDate(fecha.year(), 12, 31);
    return QDate(fecha.year(), fecha.month() + 1, 1).addDays(-1);
}

void CentrarEnAgenda(QWidget *formulario, QWidget *principal, int alturaBarraEstado, bool centrar,
                     bool horizontal, bool vertical)
{
    // If either widget is missing, the form stays where it is.
    if (!formulario || !principal) return;
    const int left = (principal->width() - formulario->width()) / 2 - bv::twips(100);
    const int top = (principal->height() - formulario->height() - alturaBarraEstado) / 2 - bv::twips(420);
    QPoint p(centrar || horizontal ? left : 0, centrar || vertical ? top : 0);
    // A top-level form is moved in screen coordinates, so the offset inside the main window is
    // mapped to global first; a child form moves within its parent's coordinates.
    if (formulario->isWindow()) p = principal->mapToGlobal(p);
    formulario->move(p);
}

void EstiloRejillaAgenda(QTableWidget *rejilla)
{
    const QString divisor = bv::oleColor(0x00FEE1B1).name();
    const QString cabecera = bv::oleColor(0x00FEF0DA).name();
    const QString seleccion = bv::oleColor(0x0089CDF1).name();
    rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    rejilla->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; background: white; }"
                                          "QTableWidget::item:selected { background: %3; color: black; }"
                                          "QHeaderView::section { background: %2; color: black; border: 0px;"
                                          " border-right: 1px solid %1; border-bottom: 1px solid %1; }")
                               .arg(divisor, cabecera, seleccion));
}

namespace bv::agenda {

QString nombreMes(int mes)
{
    // mes runs 1..12 as QLocale expects; lower-casing gives titles such as "marzo 2026".
    return QLocale(QLocale::Spanish, QLocale::Spain).standaloneMonthName(mes, QLocale::LongFormat).toLower();
}

QString fechaLarga(const QDate &fecha)
{
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(fecha, QStringLiteral("dddd, d' de 'MMMM' de 'yyyy"));
}

QPixmap flecha(bool derecha)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bv::oleColor(0x00964B24));
    QPolygon t;
    // The tip sits at x 12 for the right arrow and at x 4 for the left one, with the middle at y 8
    // of the 16-pixel square.
    if (derecha) t << QPoint(5, 3) << QPoint(12, 8) << QPoint(5, 13);
    else t << QPoint(11, 3) << QPoint(4, 8) << QPoint(11, 13);
    p.drawPolygon(t);
    return pm;
}

} // namespace bv::agenda
