/*
 * Keeps one progress window alive in g_instance and drives it through three calls. MensajeProgreso
 * fetches or makes the window, Inicia shows it, Mensa writes a line and pumps events, and Fin
 * hides it and schedules its deletion. Because g_instance is a QPointer and Fin also clears it,
 * the next instance() call after Fin, or after the widget is destroyed, builds a fresh window.
 * Mensa without an earlier Inicia only changes the text of a hidden label.
 */
#include "frmprogre.h"

#include "conversion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

using bv::twips;

namespace {

// A QPointer turns null by itself when the widget is destroyed, so instance() and current() never
// hand out a dangling window.
QPointer<Frmprogre> g_instance;

// A pale blue satellite dish, 40 x 48.
QPixmap dishPicture()
{
    QPixmap pm(40, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(90, 140, 200), fill(190, 215, 245);
    p.setPen(QPen(edge, 2));
    p.drawLine(QPointF(20, 30), QPointF(13, 46));
    p.drawLine(QPointF(20, 30), QPointF(27, 46));
    p.drawLine(QPointF(10, 46), QPointF(30, 46));
    QPainterPath dish;
    dish.moveTo(4, 8);
    dish.quadTo(8, 36, 36, 32);
    dish.closeSubpath();
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawPath(dish);
    p.drawLine(QPointF(18, 22), QPointF(30, 10));
    p.setBrush(edge);
    p.drawEllipse(QPointF(31, 9), 2.5, 2.5);
    p.setPen(QPen(edge, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(30, 1, 8, 8), 0, 90 * 16);
    p.drawArc(QRectF(31, -2, 12, 12), 0, 90 * 16);
    return pm;
}

} // namespace

Frmprogre::Frmprogre(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Frmprogre"));
    setWindowTitle(QStringLiteral("Progreso"));
    // Closing the window only hides it; the object is deleted only through Fin's deleteLater, so
    // instance() keeps returning the same window until Fin runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing it never ends the program, even when it is the only window (start-up).
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(twips(5175), twips(915));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    imgUpdate = new QLabel(this);
    imgUpdate->setObjectName(QStringLiteral("imgUpdate"));
    imgUpdate->setGeometry(twips(4350), twips(90), twips(600), twips(720));
    imgUpdate->setPixmap(dishPicture());

    lblmensa = new QLabel(this);
    lblmensa->setObjectName(QStringLiteral("lblmensa"));
    lblmensa->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    lblmensa->setFont(f);
    lblmensa->setStyleSheet(QStringLiteral("color: %1").arg(bv::oleColor(0x00404040).name()));
    lblmensa->setGeometry(twips(225), twips(345), twips(4050), twips(360));
}

Frmprogre *Frmprogre::instance()
{
    if (!g_instance)
        g_instance = new Frmprogre();
    return g_instance;
}

Frmprogre *Frmprogre::current()
{
    return g_instance;
}

void Frmprogre::Inicia()
{
    // A window manager keeps a modal dialog above the program's other windows: over the
    // dialog that waits for the operation, this window must belong to that dialog.
    QWidget *modal = QApplication::activeModalWidget();
    // The window is reparented only while hidden, and only when a different modal dialog is active
    // and is not already its parent. The current window flags are passed back, so setParent keeps
    // it a top-level tool window instead of turning it into a child widget.
    if (modal && modal != this && parentWidget() != modal && !isVisible())
        setParent(modal, windowFlags());
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // This centres the window on the primary screen's available area. Example: an area at 0,0
        // that is 1920 wide and a window 300 wide give x = (1920 - 300) / 2 = 810.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    show();
    raise();
}

void Frmprogre::Mensa(const QString &texto)
{
    lblmensa->setText(texto);
    // repaint() paints at once, unlike update(). processEvents() then runs whatever else is
    // pending, because the long operation holds this thread's event loop.
    if (isVisible())
        repaint();
    QCoreApplication::processEvents();
}

void Frmprogre::Fin()
{
    hide();
    // The shared pointer is cleared only if it still points here, so calling Fin on an older
    // window does not drop a newer one.
    if (g_instance == this)
        g_instance = nullptr;
    deleteLater();
}

void MensajeProgreso(bool mantener, const QString &texto, bool abierto)
{
    Frmprogre *w = Frmprogre::instance();
    // abierto means the window is already showing, so Inicia is skipped. When mantener is false
    // the text is set and Fin unloads the window straight after, so the message is not left on
    // screen.
    if (!abierto && mantener)
        w->Inicia();
    w->Mensa(texto);
    if (!mantener)
        w->Fin();
}
