// The month calendar of FrmAgenda: a cell per day of the reference month and a chip per task.

#include "arranque.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "conversion.h"
#include "frmagenda.h"
#include "frmini1.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

// Background of today's cell. A chip placed on that cell takes it too, which the chip loop detects
// by comparing the cell's background with it.
constexpr quint32 kHoyFondo = 0x00FEF9F1;
constexpr quint32 kChipFondo = 0x00F5E9DF;
constexpr quint32 kVacia = 0x00F8F8F8;
// Text of the overflow chip. clickChip recognises the marker only by an exact match with this
// string, so both uses must keep it identical.
const QString kMarcador = QStringLiteral(" V        ");

} // namespace

bool FrmAgenda::calendarioVisible() const
{
    return !FlexCalen->isHidden();
}

int FrmAgenda::filaCalendario() const
{
    return FlexCalen->currentRow();
}

int FrmAgenda::columnaCalendario() const
{
    return FlexCalen->currentColumn();
}

QString FrmAgenda::textoCeldaCalendario() const
{
    const QTableWidgetItem *it = FlexCalen->item(FlexCalen->currentRow(), FlexCalen->currentColumn());
    return it ? it->text() : QString();
}

// Removes every chip except CmbCell[0]. That element is the template that gives new chips their
// font, and the overflow step refuses to mark it; it is left as it is here.
void FrmAgenda::descargarChips()
{
    // Later deletion: a chip's own click may be what redraws the calendar.
    while (CmbCell.size() > 1) {
        BvLabel7 *chip = CmbCell.takeLast();
        chip->hide();
        chip->setObjectName(QString());
        chip->deleteLater();
    }
}

// Goes back from the calendar to the task list. It hides the table, drops the chips and enables
// buttons 2 and 3 again, which VistaCalendario disables.
void FrmAgenda::LimpiaVistaCalen()
{
    FlexCalen->hide();
    descargarChips();
    Grid->show();
    habilitarBoton(2, true);
    habilitarBoton(3, true);
}

void FrmAgenda::VistaCalendario()
{
    Grid->hide();
    Cargagrid(true, false);

    FlexCalen->hide();
    FlexCalen->clearContents();
    static const QStringList cab{
        QStringLiteral("Lunes             "), QStringLiteral("Martes            "),
        QStringLiteral("Miércoles            "), QStringLiteral("Jueves            "),
        QStringLiteral("Viernes            "), QStringLiteral("Sábado            "),
        QStringLiteral("Domingo            ")};
    // In the list's place, the seven columns sharing the visible width.
    const int ancho = Grid->width();
    const int alto = Pic2->height() - Grid->y() - bv::twips(60);
    FlexCalen->setGeometry(Grid->x(), Grid->y(), ancho, alto);
    const int marco = 2 * FlexCalen->frameWidth();
    const int cabecera = 20;
    FlexCalen->setRowHeight(0, cabecera);
    // The six week rows share what the frame and the 20-pixel heading leave. For example, a
    // 500-pixel table with a 2-pixel frame gives (500 - 4 - 20) / 6 = 79 pixels per row, and the
    // spare pixels stay at the bottom.
    const int altoFila = (alto - marco - cabecera) / 6;
    for (int r = 1; r < 7; ++r) FlexCalen->setRowHeight(r, altoFila);
    const int util = ancho - marco;
    for (int c = 0; c < 7; ++c) {
        // Widths come from cumulative integer division, so the seven add up exactly to the usable
        // width. For example, 703 pixels give 100, 100, 101, 100, 101, 100 and 101.
        FlexCalen->setColumnWidth(c, util * (c + 1) / 7 - util * c / 7);
        // Centred on the column: the caption's padding would pull it to the left.
        auto *h = new QTableWidgetItem(cab[c].trimmed());
        h->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        h->setBackground(bv::oleColor(0x00FEF0DA));
        h->setFont(QFont(QStringLiteral("Tahoma"), 9, QFont::Bold));
        FlexCalen->setItem(0, c, h);
    }

    // The navigator's layout, cell by cell.
    const QDate hoy = bv::Clock::today();
    const bool esteMes = m_referencia.year() == hoy.year() && m_referencia.month() == hoy.month();
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            // The cells copy the navigator FlexMes text by row and column. An empty text marks a
            // day outside the month.
            const QString texto = FlexMes->item(r, c) ? FlexMes->item(r, c)->text() : QString();
            auto *it = new QTableWidgetItem(texto);
            it->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
            if (texto.isEmpty()) {
                it->setBackground(bv::oleColor(kVacia));
            } else if (esteMes && texto.toInt() == hoy.day()) {
                it->setBackground(bv::oleColor(kHoyFondo));
                QFont f = FlexCalen->font();
                f.setBold(true);
                it->setFont(f);
            }
            FlexCalen->setItem(r, c, it);
        }

    descargarChips();
    // The cell of a day number.
    auto celdaDe = [this](int dia, int &fila, int &col) {
        // Returns the first cell whose text is the day number. It returns false when the month
        // grid has no such day, and that task then gets no chip. Every cell of rows 1 to 6 was
        // given an item above, so the lookup never meets a null item.
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (FlexCalen->item(r, c)->text() == QString::number(dia)) {
                    fila = r;
                    col = c;
                    return true;
                }
        return false;
    };
    FlexCalen->show();  // the cells' places are known once shown
    QDate anterior;
    int cuenta = 0;
    // Consecutive rows with the same day number are counted, so each day's chips are numbered 1 to
    // 4 in row order. For example, three rows on day 5 followed by one on day 6 give counts 1, 2,
    // 3 and 1.
    for (const QStringList &f : FilasTareas) {
        const QDateTime inicio = QDateTime::fromString(f.value(0), QStringLiteral("dd/MM/yyyy HH:mm"));
        cuenta = (anterior.isValid() && anterior.day() == inicio.date().day()) ? cuenta + 1 : 1;
        anterior = inicio.date();
        // From the fifth row of a day onwards no chip is made. The marker's text and style are set
        // again on each such row, with the same result.
        if (cuenta >= 5) {
            // The day's fourth chip becomes the overflow marker.
            BvLabel7 *ultimo = CmbCell.last();
            if (ultimo != CmbCell.first()) {
                ultimo->SetTexto(kMarcador);
                ultimo->SetForeColor(bv::kAzul);
                QFont fb = ultimo->Font();
                fb.setBold(true);
                ultimo->SetFont(fb);
            }
            continue;
        }
        int fila = -1, col = -1;
        if (!celdaDe(inicio.date().day(), fila, col)) continue;
        FlexCalen->setCurrentCell(fila, col);
        const QRect celda = FlexCalen->visualItemRect(FlexCalen->item(fila, col));
        // Chips are children of Pic2, not of the table, so the cell's corner is mapped from the
        // table's viewport into Pic2.
        const QPoint origen = FlexCalen->viewport()->mapTo(Pic2, celda.topLeft());

        const BvLabel7 *plantilla = CmbCell.first();
        auto *chip = new BvLabel7(Pic2, BvLabel7::Build::Agenda);
        const int indice = CmbCell.size();
        chip->setObjectName(QStringLiteral("CmbCell_%1").arg(indice));
        chip->setProperty("Index", indice);
        chip->SetFont(plantilla->Font());
        chip->SetForeColor(bv::kAzul);
        chip->SetTexto(inicio.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + f.value(1) + QLatin1Char(' ')
                       + f.value(2));
        // A cell holds five slots, each a fifth of its height. Slot 0 keeps the day number clear,
        // and counts 1 to 4 stack below it. For example, an 80-pixel cell gives 16-pixel chips at
        // 16, 32, 48 and 64.
        const int altoChip = celda.height() / 5;
        chip->setGeometry(origen.x() + 1, origen.y() + altoChip * cuenta, celda.width() - 2, altoChip);
        // Holds the start text and the task number joined by '|', the form that clickChip splits
        // to open the task.
        chip->setProperty("Tag", f.value(0) + QLatin1Char('|') + f.value(5));
        const bool deHoy = FlexCalen->item(fila, col)->background().color() == bv::oleColor(kHoyFondo);
        // The index is looked up at click time. The test i > 0 skips the template and any chip no
        // longer in the list.
        connect(chip, &BvLabel7::clicked, this, [this, chip] {
            const int i = CmbCell.indexOf(chip);
            if (i > 0) clickChip(i);
        });
        CmbCell << chip;
        chip->show();
        chip->raise();
        // After show: the control takes its host's background when it is laid out.
        chip->setBackColor(deHoy ? kHoyFondo : kChipFondo);
    }
    habilitarBoton(2, false);
    habilitarBoton(3, false);
    FlexCalen->show();
    // The navigator's selected day stays the calendar's current cell (not a heading), so
    // that "Añadir" acts on it.
    const int r = FlexMes->currentRow(), c = FlexMes->currentColumn();
    // Row 0 is the heading, and an empty cell lies outside the month; in either case the current
    // cell stays where the chip loop left it.
    if (r >= 1 && c >= 0 && FlexCalen->item(r, c) && !FlexCalen->item(r, c)->text().isEmpty())
        FlexCalen->setCurrentCell(r, c);
}

// The overflow marker returns to the list and shows the month. Any other chip opens its task for
// editing through the main window, when one is set.
void FrmAgenda::clickChip(int indice)
{
    if (indice <= 0 || indice >= CmbCell.size()) return;
    BvLabel7 *chip = CmbCell[indice];
    if (chip->Texto() == kMarcador) {
        LimpiaVistaCalen();
        VerMes();
        return;
    }
    const QString tag = chip->property("Tag").toString();
    const int bar = tag.indexOf(QLatin1Char('|'));
    const QDateTime fecha = QDateTime::fromString(tag.left(bar), QStringLiteral("dd/MM/yyyy HH:mm"));
    const long id = tag.mid(bar + 1).toLong();
    if (m_principal) m_principal->Modificar(fecha, id, true);
}
