/*
 * Builds a frameless tip window shaped as a rounded body with a short tail rising from its top
 * left. sizeHint measures the wrapped text and an optional title line. showAt resizes the window,
 * puts the tail's tip just below the given point and cuts the window to the outline. paintEvent
 * fills and strokes that same outline, so mask and border agree.
 */
#include "balloontip.h"

#include "conversion.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace bv {

namespace {

constexpr int kMargin = 8;
constexpr int kTail = 10;
constexpr int kIcon = 16;
constexpr quint32 kBack = 0x00C0FFFF; // pale yellow
constexpr quint32 kText = 0x00000000;

// Any other number gives a null icon.
QIcon standardIcon(int icon)
{
    switch (icon) {
    case 1: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case 2: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case 3: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    default: return {};
    }
}

QFont titleFont(QFont f)
{
    f.setBold(true);
    return f;
}

} // namespace

namespace {

// The body starts kTail pixels down, leaving the strip above it for the tail, whose tip is at x 20
// over a base from x 14 to 28; the half-pixel offsets keep the 1-pixel border inside the widget.
QPainterPath outline(const QSize &size)
{
    const QRectF body(0.5, kTail + 0.5, size.width() - 1.0, size.height() - kTail - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath tail;
    tail.moveTo(14, kTail + 1);
    tail.lineTo(20, 0.5);
    tail.lineTo(28, kTail + 1);
    tail.closeSubpath();
    return path.united(tail);
}

} // namespace

BalloonTip::BalloonTip(const QString &text, const QString &title, int icon, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_text(text), m_title(title), m_icon(icon)
{
    setObjectName(QStringLiteral("Globo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(sizeHint());
}

QSize BalloonTip::sizeHint() const
{
    const QFontMetrics fm(font());
    const QFontMetrics tfm(titleFont(font()));
    // Text wraps at 400 pixels; the 1000 only bounds the measuring box.
    int w = fm.boundingRect(QRect(0, 0, 400, 1000), Qt::TextWordWrap, m_text).width();
    int h = fm.boundingRect(QRect(0, 0, 400, 1000), Qt::TextWordWrap, m_text).height();
    if (!m_title.isEmpty() || m_icon > 0) {
        const int titleW = tfm.horizontalAdvance(m_title) + (m_icon > 0 ? kIcon + 6 : 0);
        w = std::max(w, titleW);
        h += std::max(kIcon, tfm.height()) + 4;
    }
    // Example: text 200 wide and a 120-wide title with an icon give w = max(200, 120 + 22) = 200,
    // so the width is 200 + 16 + 1 = 217.
    return QSize(w + 2 * kMargin + 1, h + 2 * kMargin + kTail + 1);
}

void BalloonTip::showAt(const QPoint &globalPos)
{
    resize(sizeHint());
    // Moving left by 20 puts the tail's tip, at x 20 of the outline, under the point; the 4 keeps
    // it just below the pointer.
    QPoint topLeft(globalPos.x() - 20, globalPos.y() + 4);
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect avail = screen->availableGeometry();
        // std::max stops clamp's upper bound from falling below its lower one when the tip is
        // wider than the screen; on a screen from x 0 to 1919, a 300-wide tip asked for at 1900
        // starts at 1619.
        topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
    }
    move(topLeft);
    // The balloon shape, without relying on a compositor for transparency.
    QPainterPath shape = outline(size());
    shape.setFillRule(Qt::WindingFill);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    show();
    raise();
}


void BalloonTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline(size());
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(oleColor(kBack));
    p.drawPath(path);

    p.setPen(oleColor(kText));
    int y = kTail + kMargin;
    int x = kMargin;
    if (!m_title.isEmpty() || m_icon > 0) {
        const QFontMetrics tfm(titleFont(font()));
        const int lineH = std::max(kIcon, tfm.height());
        if (m_icon > 0) {
            standardIcon(m_icon).paint(&p, QRect(x, y + (lineH - kIcon) / 2, kIcon, kIcon));
            x += kIcon + 6;
        }
        p.setFont(titleFont(font()));
        p.drawText(QRect(x, y, width() - x - kMargin, lineH), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        y += lineH + 4;
        p.setFont(font());
    }
    p.drawText(QRect(kMargin, y, width() - 2 * kMargin, height() - y - kMargin),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
}

} // namespace bv
