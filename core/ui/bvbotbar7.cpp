/*
 * Draws a picture button whose hover look is driven by a polling timer rather than by enter and
 * leave events. Mouse moves over the control or its labels call watchMove, which restarts
 * HoverTimer. Each tick asks which widget is under the cursor: while it is inside, ImgOver
 * replaces ImgNor, and once it leaves the timer stops and the normal look returns. A click needs
 * both the press and the release on the control itself. The pictures and the Enabled flag are
 * saved and restored through WriteProperties and ReadProperties.
 */
#include "bvbotbar7.h"

#include "conversion.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using bv::twips;

namespace {

QPixmap backgroundPicture()
{
    // A 36x22 rounded gradient tile; ImgFondo has scaled contents, so the tile stretches to
    // whatever geometry the label is given.
    QPixmap pm(36, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 22);
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, QColor(214, 226, 244));
    p.setBrush(g);
    p.setPen(QColor(150, 175, 215));
    p.drawRoundedRect(QRectF(0.5, 0.5, 35, 21), 3, 3);
    return pm;
}

} // namespace

Bvbotbar7::Bvbotbar7(QWidget *parent) : QWidget(parent)
{
    resize(twips(2835), twips(420));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);

    ImgFondo = new QLabel(this);
    ImgFondo->setObjectName(QStringLiteral("ImgFondo"));
    ImgFondo->setScaledContents(true);
    ImgFondo->setPixmap(backgroundPicture());
    // Only the starting geometry: hoverLook, normalLook and resizeEvent later stretch ImgFondo
    // over the whole control.
    ImgFondo->setGeometry(twips(1305), twips(30), twips(540), twips(330));
    ImgNor = new QLabel(this);
    ImgNor->setObjectName(QStringLiteral("ImgNor"));
    ImgNor->setGeometry(twips(30), twips(30), twips(360), twips(360));
    ImgNor->setAlignment(Qt::AlignCenter);
    ImgOver = new QLabel(this);
    ImgOver->setObjectName(QStringLiteral("ImgOver"));
    ImgOver->setGeometry(twips(780), twips(30), twips(360), twips(360));
    ImgOver->setAlignment(Qt::AlignCenter);
    // Hidden at first, so a new control shows its normal look and showsHoverLook is false.
    ImgOver->hide();
    for (QLabel *l : {ImgFondo, ImgNor, ImgOver}) {
        l->setMouseTracking(true);
        // The labels cover the control and would take its mouse moves, so the filter hands those
        // moves to watchMove.
        l->installEventFilter(this);
    }

    HoverTimer = new QTimer(this);
    HoverTimer->setObjectName(QStringLiteral("HoverTimer"));
    HoverTimer->setInterval(1);
    connect(HoverTimer, &QTimer::timeout, this, &Bvbotbar7::tick);
    // Started at construction, so the first tick sets the look even before any mouse move.
    HoverTimer->start();
}

QSize Bvbotbar7::sizeHint() const
{
    return {twips(525), twips(480)};
}

void Bvbotbar7::setPicture(const QPixmap &pm)
{
    m_picture = pm;
    ImgNor->setPixmap(pm);
    emit propertyChanged(QStringLiteral("Picture"));
}

void Bvbotbar7::setPictureOver(const QPixmap &pm)
{
    m_over = pm;
    ImgOver->setPixmap(pm);
    emit propertyChanged(QStringLiteral("PictureOver"));
}

void Bvbotbar7::SetEnabled(bool enabled)
{
    m_enabledFlag = enabled;
    emit propertyChanged(QStringLiteral("Enabled"));
}

void Bvbotbar7::WriteProperties(QVariantMap &bag) const
{
    if (m_enabledFlag)
        bag.insert(QStringLiteral("Enabled"), true);
    if (!m_picture.isNull())
        bag.insert(QStringLiteral("Picture"), m_picture);
    if (!m_over.isNull())
        bag.insert(QStringLiteral("PictureOver"), m_over);
}

void Bvbotbar7::ReadProperties(const QVariantMap &bag)
{
    auto lookup = [&bag](const QString &key) -> QVariant {
        for (auto it = bag.cbegin(); it != bag.cend(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value();
        return {};
    };
    // Set directly, so unlike SetEnabled no propertyChanged is emitted for Enabled here.
    m_enabledFlag = lookup(QStringLiteral("Enabled")).toBool();
    // Goes through the setters, so the labels take the pictures and propertyChanged fires; a
    // missing key gives a null pixmap.
    setPicture(lookup(QStringLiteral("Picture")).value<QPixmap>());
    setPictureOver(lookup(QStringLiteral("PictureOver")).value<QPixmap>());
}

bool Bvbotbar7::showsHoverLook() const
{
    return !ImgOver->isHidden() && ImgNor->isHidden();
}

void Bvbotbar7::watchMove(Qt::MouseButtons buttons)
{
    // With no button down, only the first move restarts the timer; later moves change nothing
    // until tick stops it and clears m_hovering. A drag with the left button only sets the flag.
    if (buttons == Qt::NoButton && !m_hovering) {
        HoverTimer->start();
        m_hovering = true;
    } else if (buttons == Qt::LeftButton) {
        m_hovering = true;
    }
}

void Bvbotbar7::tick()
{
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    // The control and any of its child labels count as inside; another window, or no widget at
    // all, counts as outside.
    const bool over = under && (under == this || isAncestorOf(under));
    if (over) {
        // Checked so that the swap runs once on entry rather than on every tick.
        if (ImgOver->isHidden())
            hoverLook();
    } else {
        HoverTimer->stop();
        m_hovering = false;
        if (ImgNor->isHidden())
            normalLook();
    }
}

void Bvbotbar7::hoverLook()
{
    ImgFondo->setGeometry(0, 0, width(), height());
    ImgFondo->show();
    ImgNor->hide();
    ImgOver->show();
}

void Bvbotbar7::normalLook()
{
    ImgFondo->setGeometry(0, 0, width(), height());
    ImgOver->hide();
    ImgNor->show();
}

void Bvbotbar7::mouseMoveEvent(QMouseEvent *e)
{
    watchMove(e->buttons());
}

void Bvbotbar7::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
}

void Bvbotbar7::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // A press released outside the control raises no click, and m_pressed is cleared on every
    // release, whatever the button.
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void Bvbotbar7::resizeEvent(QResizeEvent *)
{
    ImgFondo->setGeometry(0, 0, width(), height());
    // ImgNor is centred vertically and ImgOver is laid exactly over it, so the picture does not
    // jump when the two swap.
    ImgNor->move(ImgNor->x(), height() / 2 - ImgNor->height() / 2);
    ImgOver->setGeometry(ImgNor->geometry());
}

bool Bvbotbar7::eventFilter(QObject *watched, QEvent *e)
{
    // Moves over the hover picture are not watched; the others count as moves over the control.
    if (e->type() == QEvent::MouseMove) {
        if (watched != ImgOver)
            watchMove(static_cast<QMouseEvent *>(e)->buttons());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
