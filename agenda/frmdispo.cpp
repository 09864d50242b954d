/*
 * A fixed-size dialog that shows the hour slots of franjasHorarias for the user's tasks starting
 * on the day Fecha and lets the user pick a start and end slot. cargar must run after Fecha, Ini
 * and Fin are set: it rebuilds the grid, fills both combos with the slot list and selects the rows
 * Ini to Fin. In the grid, column 0 holds the hour, column 1 is shaded wherever any task covers
 * the slot, and each task adds one column with its covered slots merged into one cell. Selecting
 * rows moves the combos through seleccionCambiada. Aplicar copies the combo indices into Ini and
 * Fin and accepts the dialog.
 */
#include "frmdispo.h"

#include "arranque.h"
#include "basedatos.h"
#include "clstarea.h"
#include "controles.h"
#include "conversion.h"
#include "fichas.h"
#include "formularios.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTime>

namespace {
int tw(int twips)
{
    return bv::twips(twips);
}
} // namespace

// The shade of a slot that a task covers, in both the availability column and the task's own
// column.
QColor FrmDispo::colorOcupado()
{
    return bv::oleColor(0x00F0D3C6);
}

FrmDispo::FrmDispo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDispo"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Disponibilidad del día:"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // The design size counts the title bar in: the client area is that much smaller.
    setFixedSize(tw(11505) - 6, tw(6855) + 44);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QFont verdana(QStringLiteral("Verdana"), 8);

    Flex = new QTableWidget(this);
    Flex->setObjectName(QStringLiteral("Flex"));
    Flex->setGeometry(tw(30), tw(15), tw(11460) - 6, tw(6855) - 30);
    Flex->setFont(verdana);
    Flex->setColumnCount(2);
    // Only a first size; construirRejilla rebuilds rows and columns on each cargar.
    Flex->setRowCount(bv::agenda::franjasHorarias().size());
    Flex->setHorizontalHeaderLabels({QStringLiteral("Hora"), QStringLiteral("Disponibilidad")});
    Flex->verticalHeader()->hide();
    Flex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Contiguous selection gives a single block of hours to turn into a start and an end.
    Flex->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Flex->setSelectionBehavior(QAbstractItemView::SelectItems);
    Flex->setShowGrid(false);
    // The picked hours must not turn a caption bold: it would no longer fit its column.
    Flex->horizontalHeader()->setHighlightSections(false);
    Flex->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; border: 1px solid black; }")
            .arg(bv::oleColor(0x00FEF0DA).name()));
    Flex->verticalHeader()->setDefaultSectionSize(24);
    QPalette fp = Flex->palette();
    fp.setColor(QPalette::Base, Qt::white);
    fp.setColor(QPalette::HighlightedText, bv::oleColor(0x00FFC0C0));
    Flex->setPalette(fp);
    connect(Flex, &QTableWidget::itemSelectionChanged, this, &FrmDispo::seleccionCambiada);

    const int filaY = tw(6855) + 4;
    auto *label1 = new QLabel(QStringLiteral("Hora Inicio:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(QFont(QStringLiteral("Microsoft Sans Serif"), 9));
    label1->setGeometry(8, filaY + 4, 80, 20);
    CmbC = new QComboBox(this);
    CmbC->setObjectName(QStringLiteral("CmbC"));
    CmbC->setGeometry(90, filaY, 80, 24);
    auto *label3 = new QLabel(QStringLiteral("Hora Fin:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setFont(label1->font());
    label3->setGeometry(190, filaY + 4, 64, 20);
    CmbT = new QComboBox(this);
    CmbT->setObjectName(QStringLiteral("CmbT"));
    CmbT->setGeometry(256, filaY, 80, 24);
    for (QComboBox *c : {CmbC, CmbT}) {
        // Disabled: only a selection in the grid changes the combos.
        c->setEnabled(false);
        c->setFont(verdana);
        QPalette cp = c->palette();
        cp.setColor(QPalette::Text, bv::oleColor(0x00964B24));
        cp.setColor(QPalette::ButtonText, bv::oleColor(0x00964B24));
        c->setPalette(cp);
    }

    CmdApli = new VeZaviv2(QStringLiteral("&Aplicar"), this);
    CmdApli->setObjectName(QStringLiteral("CmdApli"));
    CmdApli->setToolTip(QStringLiteral("Modificar hora tarea"));
    CmdApli->setGeometry(width() - 200, filaY, 90, 26);
    CmdSal = new VeZaviv2(QStringLiteral("Salir"), this);
    CmdSal->setObjectName(QStringLiteral("CmdSal"));
    CmdSal->setToolTip(QStringLiteral("Salir"));
    CmdSal->setGeometry(width() - 100, filaY, 90, 26);

    connect(CmdApli, &QAbstractButton::clicked, this, [this] {
        // qMax turns an index of -1 (no current item) into slot 0.
        Ini = static_cast<quint8>(qMax(0, CmbC->currentIndex()));
        Fin = static_cast<quint8>(qMax(0, CmbT->currentIndex()));
        accept();
    });
    connect(CmdSal, &QAbstractButton::clicked, this, &QDialog::reject);
}

void FrmDispo::cargar()
{
    construirRejilla();
    Flex->setEnabled(true);
    // An index past the slot list falls back to the first slot.
    CmbC->setCurrentIndex(Ini < CmbC->count() ? Ini : 0);
    CmbT->setCurrentIndex(Fin < CmbT->count() ? Fin : 0);
    // The grid opens on the task's own hours.
    const int desde = qMax(0, CmbC->currentIndex());
    // The end row is never above the start row.
    const int hasta = qMax(desde, CmbT->currentIndex());
    // Blocked so that seleccionCambiada does not run while the task's range is placed; the combos
    // are already set.
    const QSignalBlocker block(Flex);
    Flex->setCurrentCell(desde, 1, QItemSelectionModel::ClearAndSelect);
    Flex->setRangeSelected(QTableWidgetSelectionRange(desde, 1, hasta, 1), true);
}

void FrmDispo::construirRejilla()
{
    const QStringList franjas = bv::agenda::franjasHorarias();
    const QSignalBlocker block(Flex);
    // Spans and items of earlier task columns go first; setColumnCount(2) then drops those
    // columns.
    Flex->clearSpans();
    Flex->clear();
    Flex->setColumnCount(2);
    Flex->setRowCount(franjas.size());
    Flex->setHorizontalHeaderLabels({QStringLiteral("Hora"), QStringLiteral("Disponibilidad")});
    const QColor fijo = bv::oleColor(0x00FEF0DA);
    for (int r = 0; r < franjas.size(); ++r) {
        auto *hora = new QTableWidgetItem(franjas[r]);
        hora->setBackground(fijo);
        // Enabled but not selectable, so a selection covers only the availability and task
        // columns.
        hora->setFlags(Qt::ItemIsEnabled);
        Flex->setItem(r, 0, hora);
        auto *disp = new QTableWidgetItem;
        disp->setBackground(Qt::white);
        Flex->setItem(r, 1, disp);
    }

    // The user's tasks starting on that day, in order of start.
    const QString sql =
        QStringLiteral("SELECT convert(VARCHAR(2),Fecha_Comienzo,8) as horaini,"
                       "substring(convert(VARCHAR(5),Fecha_Comienzo,8),4,5) as minutoini,")
        + QStringLiteral("convert(VARCHAR(2),Fecha_fin,8) as horafin,"
                         "substring(convert(VARCHAR(5),Fecha_fin,8),4,5) as minutofin,")
        + QStringLiteral("Asunto FROM Tareas WHERE usu = ") + bv::sqlQuote(AgendaState.CodUsu)
        + QStringLiteral(" And convert(VARCHAR(10),Fecha_Comienzo,103)  = ") + bv::sqlQuote(Fecha)
        + QStringLiteral("Order by fecha_comienzo");
    Recordset rs;
    // In SQL Server, style 8 is hh:mm:ss, so two characters give the hour and characters 4–5 the
    // minutes. Style 103 is dd/mm/yyyy, so Fecha must be in that form to match.
    AbrirConsulta(rs, sql, adOpenForwardOnly, AgendaState.CadenaConexion);

    Flex->setColumnWidth(0, tw(900));
    Flex->setColumnWidth(1, tw(1300));
    const QColor ocupado = colorOcupado();
    // Each task of the day adds one column after the first two.
    while (!rs.EOF_()) {
        const QString asunto = SinNulo(rs.value(QStringLiteral("Asunto")));
        const QTime inicio(SinNulo(rs.value(QStringLiteral("horaini"))).toInt(),
                           SinNulo(rs.value(QStringLiteral("minutoini"))).toInt());
        const QTime fin(SinNulo(rs.value(QStringLiteral("horafin"))).toInt(),
                        SinNulo(rs.value(QStringLiteral("minutofin"))).toInt());
        const int col = Flex->columnCount();
        Flex->insertColumn(col);
        Flex->setColumnWidth(col, tw(3000));
        // A long subject shows its start; the whole of it in the tip.
        auto *cabecera = new QTableWidgetItem(asunto);
        cabecera->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        cabecera->setToolTip(asunto);
        Flex->setHorizontalHeaderItem(col, cabecera);
        int desde = -1;
        for (int r = 0; r < franjas.size(); ++r) {
            const QStringList partes = franjas[r].split(QLatin1Char(':'));
            bool cubre = false;
            if (partes.size() == 2) {
                const QTime franja(partes[0].toInt(), partes[1].toInt());
                // Inclusive at both ends: with half-hour slots, a 09:00–10:00 task would cover
                // 09:00, 09:30 and 10:00. A slot that is not of the form h:m is never covered.
                cubre = inicio.isValid() && fin.isValid() && inicio <= franja && fin >= franja;
            }
            auto *item = new QTableWidgetItem;
            if (cubre) {
                item->setText(asunto);
                item->setBackground(ocupado);
                // Column 1 takes the shade as soon as any task covers the slot.
                Flex->item(r, 1)->setBackground(ocupado);
                if (desde < 0)
                    desde = r;
            }
            Flex->setItem(r, col, item);
            // Equal adjacent cells of the task's column merge into one.
            if ((!cubre || r == franjas.size() - 1) && desde >= 0) {
                const int hasta = cubre ? r : r - 1;
                if (hasta > desde)
                    Flex->setSpan(desde, col, hasta - desde + 1, 1);
                desde = -1;
            }
        }
        rs.MoveNext();
    }
    CerrarConsulta(rs);

    Flex->setCurrentCell(0, 1);
    CmbC->clear();
    CmbT->clear();
    // Both combos hold the same list as the grid rows, so a combo index equals a row number.
    CmbC->addItems(franjas);
    CmbT->addItems(franjas);
}

void FrmDispo::seleccionCambiada()
{
    const QList<QTableWidgetSelectionRange> rangos = Flex->selectedRanges();
    if (rangos.isEmpty())
        return;
    // The span being picked: from its top row to its bottom row, whichever way it was dragged.
    const int a = rangos.last().topRow();
    const int b = rangos.last().bottomRow();
    // The hour texts of the top and bottom rows come from column 0; BuscarEnLista turns each into
    // the combo index of that hour.
    const QString textoA = Flex->item(a, 0) ? Flex->item(a, 0)->text() : QString();
    const QString textoB = Flex->item(b, 0) ? Flex->item(b, 0)->text() : QString();
    CmbC->setCurrentIndex(BuscarEnLista(CmbC, textoA, 5, false));
    CmbT->setCurrentIndex(BuscarEnLista(CmbT, textoB, 5, false));
}
