/*
 * A frameless popup month calendar that writes a chosen day into the line edit Ctl as dd/MM/yyyy.
 * The shown month and year live only in the widgets, as CmbMes's index and Lblano's text; mes()
 * and ano() read them back, and mostrarMes writes them and rebuilds the 7 by 7 grid. Row 0 of the
 * grid holds the weekday headings, Monday first, and rows 1 to 6 hold the days. When shown, the
 * popup places itself against Ctl. A choice comes from the accept button or a double click, and
 * Escape or Cerrar rejects.
 */
#include "frmvercalen.h"

#include "clock.h"
#include "comuncal.h"
#include "controles.h"
#include "conversion.h"
#include "formularios.h"
#include "iconstore.h"
#include "mensajes.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>

namespace {

const QStringList kMeses{QStringLiteral("Enero"),   QStringLiteral("Febrero"),    QStringLiteral("Marzo"),
                         QStringLiteral("Abril"),   QStringLiteral("Mayo"),       QStringLiteral("Junio"),
                         QStringLiteral("Julio"),   QStringLiteral("Agosto"),     QStringLiteral("Septiempre"),
                         QStringLiteral("Octubre"), QStringLiteral("Noviembre"),  QStringLiteral("Diciembre")};

} // namespace

FrmVerCalen::FrmVerCalen(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmVerCalen"));
    // The dialog is not deleted on close; the opener deletes it after exec.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(bv::twips(3330), bv::twips(2805));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bv::oleColor(0x00F2F5F6));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);

    CmdAnt = new RiZodoz(this);
    CmdAnt->setObjectName(QStringLiteral("CmdAnt"));
    CmdAnt->setPicture(bv::agenda::flecha(false));
    CmdAnt->setGeometry(6, 6, 20, 20);
    CmbMes = new QComboBox(this);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CmbMes->addItems(kMeses);
    CmbMes->setGeometry(30, 5, 96, 22);
    Label1 = new QLabel(QStringLiteral("de "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(132, 8, 20, 16);
    Lblano = new QLabel(this);
    Lblano->setObjectName(QStringLiteral("Lblano"));
    QFont negrita = tahoma;
    negrita.setBold(true);
    Lblano->setFont(negrita);
    Lblano->setGeometry(152, 8, 40, 16);
    CmdSig = new RiZodoz(this);
    CmdSig->setObjectName(QStringLiteral("CmdSig"));
    CmdSig->setPicture(bv::agenda::flecha(true));
    CmdSig->setGeometry(width() - 26, 6, 20, 20);

    Flex = new QTableWidget(7, 7, this);
    Flex->setObjectName(QStringLiteral("Flex"));
    QFont t9(QStringLiteral("Tahoma"));
    t9.setPointSize(9);
    Flex->setFont(t9);
    Flex->horizontalHeader()->hide();
    Flex->setTextElideMode(Qt::ElideNone);
    Flex->setWordWrap(false);
    Flex->verticalHeader()->hide();
    Flex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Flex->setSelectionMode(QAbstractItemView::NoSelection);
    Flex->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Flex->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Flex->setGeometry(6, 32, width() - 12, 7 * 19 + 2);
    // Column width is a seventh of the table less its 2-pixel frame; the table height leaves room
    // for seven 19-pixel rows.
    for (int c = 0; c < 7; ++c) Flex->setColumnWidth(c, (Flex->width() - 2) / 7);
    for (int r = 0; r < 7; ++r) Flex->setRowHeight(r, 19);
    // Key events go to the table, while mouse events go to its viewport; both get the filter.
    Flex->installEventFilter(this);
    Flex->viewport()->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("Hoy:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, height() - 26, 30, 18);
    Lblhoy = new QLabel(this);
    Lblhoy->setObjectName(QStringLiteral("Lblhoy"));
    Lblhoy->setFont(negrita);
    QPalette rojo = Lblhoy->palette();
    rojo.setColor(QPalette::WindowText, bv::oleColor(0x00000080));
    Lblhoy->setPalette(rojo);
    Lblhoy->setCursor(Qt::PointingHandCursor);
    Lblhoy->setGeometry(40, height() - 26, 80, 18);
    Lblhoy->installEventFilter(this);
    CmdCop = new VeZaviv2(this);
    CmdCop->setObjectName(QStringLiteral("CmdCop"));
    CmdCop->setPicture(bv::IconStore::imgLbot(12));
    CmdCop->setToolTip(QStringLiteral("Aceptar"));
    CmdCop->setGeometry(width() - 56, height() - 28, 22, 22);
    Command2 = new VeZaviv2(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setPicture(bv::IconStore::imgLbot(6));
    Command2->setToolTip(QStringLiteral("Cerrar"));
    Command2->setGeometry(width() - 30, height() - 28, 22, 22);

    // Load: the current month of the current year.
    const QDate hoy = bv::Clock::today();
    // The year has no control of its own. construirRejilla reads it back from this label, so the
    // label must be set before the grid is built.
    Lblano->setText(QString::number(hoy.year()));
    CmbMes->setCurrentIndex(hoy.month() - 1);
    construirRejilla();
    Lblhoy->setText(hoy.toString(QStringLiteral("dd/MM/yyyy")));

    // activated fires only on a user's choice, so mostrarMes's own setCurrentIndex does not build
    // the grid twice.
    connect(CmbMes, &QComboBox::activated, this, [this] { construirRejilla(); });
    connect(CmdAnt, &QAbstractButton::clicked, this, &FrmVerCalen::mesAnterior);
    connect(CmdSig, &QAbstractButton::clicked, this, &FrmVerCalen::mesSiguiente);
    connect(CmdCop, &QAbstractButton::clicked, this, &FrmVerCalen::elegir);
    connect(Command2, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Flex, &QTableWidget::cellDoubleClicked, this, [this] { elegir(); });
    bv::registerForm(this);
}

int FrmVerCalen::mes() const
{
    return CmbMes->currentIndex() + 1;
}

int FrmVerCalen::ano() const
{
    return Lblano->text().toInt();
}

void FrmVerCalen::mostrarMes(int mes, int ano)
{
    Lblano->setText(QString::number(ano));
    CmbMes->setCurrentIndex(mes - 1);
    construirRejilla();
}

void FrmVerCalen::mesAnterior()
{
    // January steps back to December of the year before, and December forward to January of the
    // next year.
    if (mes() == 1) mostrarMes(12, ano() - 1);
    else mostrarMes(mes() - 1, ano());
}

void FrmVerCalen::mesSiguiente()
{
    if (mes() == 12) mostrarMes(1, ano() + 1);
    else mostrarMes(mes() + 1, ano());
}

void FrmVerCalen::irAHoy()
{
    const QDate hoy = bv::Clock::today();
    mostrarMes(hoy.month(), hoy.year());
}

void FrmVerCalen::construirRejilla()
{
    // This depends on Lblano holding a number and CmbMes having an item selected.
    const QDate primero(ano(), mes(), 1);
    const QDate ultimo = UltimoDiaMes(primero);
    const QDate hoy = bv::Clock::today();
    const bool esteMes = primero.year() == hoy.year() && primero.month() == hoy.month();
    // clearContents deletes every cell, so the headings and all 42 day cells are created again,
    // and cells left without a day keep empty text.
    Flex->clearContents();
    static const QStringList cab{QStringLiteral("Lun "), QStringLiteral("Mar "), QStringLiteral("Mié "),
                                 QStringLiteral("Jue "), QStringLiteral("Vie "), QStringLiteral("Sáb "),
                                 QStringLiteral("Dom ")};
    for (int c = 0; c < 7; ++c) {
        auto *h = new QTableWidgetItem(cab[c]);
        h->setTextAlignment(Qt::AlignCenter);
        h->setBackground(bv::oleColor(0x00EEEEEE));
        h->setFlags(Qt::ItemIsEnabled);
        Flex->setItem(0, c, h);
        for (int r = 1; r < 7; ++r) {
            auto *it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignCenter);
            Flex->setItem(r, c, it);
        }
    }
    // dayOfWeek gives 1 for Monday, so a month starting on Sunday puts day 1 in column 6 and day 2
    // at row 2, column 0. A 31-day month like that ends at row 6, the last row.
    int col = primero.dayOfWeek() - 1;
    int row = 1;
    int selR = -1, selC = -1;
    for (int d = 1; d <= ultimo.day(); ++d) {
        if (col > 6) {
            ++row;
            col = 0;
        }
        QTableWidgetItem *it = Flex->item(row, col);
        it->setBackground(Qt::white);
        it->setForeground(Qt::black);
        QFont f = Flex->font();
        // Today's cell is marked and selected when this is the current month; any other month
        // selects its day 1.
        if (esteMes && d == hoy.day()) {
            it->setBackground(bv::oleColor(0x0000FFFF));
            it->setForeground(bv::oleColor(0x000000FF));
            f.setBold(true);
            selR = row;
            selC = col;
        } else if (!esteMes && d == 1) {
            selR = row;
            selC = col;
        }
        it->setFont(f);
        it->setText(QString::number(d));
        ++col;
    }
    Flex->setCurrentCell(selR, selC);
    // The focus is set only once the popup is visible; the first build runs in the constructor,
    // before it is shown.
    if (Flex->isVisible()) Flex->setFocus();
}

void FrmVerCalen::elegir()
{
    const QTableWidgetItem *it = Flex->currentItem();
    // The heading row and blank cells are refused, so only a cell holding a day number can be
    // chosen.
    if (!it || Flex->currentRow() < 1 || it->text().isEmpty()) {
        MostrarMensaje(QStringLiteral("La fecha especificada no es correcta"), 64, QString(), true);
        Flex->setFocus();
        return;
    }
    // The day number comes from the cell text, with the month and year taken from the widgets.
    const QDate fecha(ano(), mes(), it->text().toInt());
    if (Ctl) Ctl->setText(fecha.toString(QStringLiteral("dd/MM/yyyy")));
    accept();
}

void FrmVerCalen::showEvent(QShowEvent *e)
{
    // The popup is placed before the base showEvent, so it appears already in its place.
    colocar();
    QDialog::showEvent(e);
    Flex->setFocus();
}

// Below the field (over it with Superior), kept on the field's screen.
void FrmVerCalen::colocar()
{
    if (!Ctl) return;
    const QPoint abajo = Ctl->mapToGlobal(QPoint(0, Ctl->height() + 2));
    // With Superior set, the popup sits above the field, its bottom edge 2 pixels over the field's
    // top.
    QPoint p = Superior ? Ctl->mapToGlobal(QPoint(0, -height() - 2)) : abajo;
    if (const QScreen *s = Ctl->screen()) {
        const QRect a = s->availableGeometry();
        // qMax keeps each upper bound at or above the lower one when the popup is larger than the
        // free area, so it then lands at the area's left or top edge.
        p.setX(qBound(a.left(), p.x(), qMax(a.left(), a.right() - width())));
        p.setY(qBound(a.top(), p.y(), qMax(a.top(), a.bottom() - height())));
    }
    move(p);
}

void FrmVerCalen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();  // closed on release
        return;
    }
    // Enter is swallowed so that QDialog does not accept with no day chosen.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmVerCalen::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        // Closing on release means an Escape pressed in the opener and released here still closes
        // this popup.
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

bool FrmVerCalen::eventFilter(QObject *o, QEvent *e)
{
    if (o == Lblhoy && e->type() == QEvent::MouseButtonRelease) {
        irAHoy();
        return true;
    }
    // Escape released while the table has the focus is caught here as well, so it rejects whatever
    // the table does with the key.
    if (o == Flex && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void FrmVerCalen::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    // With no window frame, this 2-pixel border drawn over the base painting marks the popup's
    // edge.
    p.setPen(QPen(bv::oleColor(0x000040C0), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
