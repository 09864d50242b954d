/*
 * Two custom widgets for the installer's forms. RiZodoz is a button painted pixel by pixel into
 * m_image. redraw rebuilds the whole image and the window mask for the current state (disabled,
 * pressed, hover, focus). paintEvent only copies that image. Its mouse and keyboard events are
 * turned into numeric button, shift and key codes and re-emitted as signals. Click comes from a
 * left release inside, a space or enter release, or the Alt access key taken from the caption's
 * "&". A 1 ms timer ends the hover state once the cursor leaves. MiChek is a rounded box that
 * toggles a drawn tick on a left click inside.
 */
#include "controles.h"

#include "conversion.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>
#include <cmath>

namespace bvsetup {

// "&&" stands for a literal ampersand: one such pair is skipped and the next "&" is used. For
// example, "A && &Borrar" gives 'b'. A trailing "&" or a second "&&" gives no key. The key is
// returned in lower case.
QChar teclaAcceso(const QString &c)
{
    if (c.size() < 2)
        return {};
    qsizetype p = c.indexOf(QLatin1Char('&'));
    if (p < 0 || p == c.size() - 1)
        return {};
    QChar key = c.at(p + 1);
    if (key == QLatin1Char('&')) {
        p = c.indexOf(QLatin1Char('&'), p + 2);
        if (p < 0 || p == c.size() - 1)
            return {};
        key = c.at(p + 1);
        if (key == QLatin1Char('&'))
            return {};
    }
    return key.toLower();
}

namespace {

// Left 1, right 2, middle 4, any other 0. vbButtons ORs the held ones, so left + middle gives 5.
int vbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int vbButtons(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
           (b & Qt::MiddleButton ? 4 : 0);
}

// Shift 1, Control 2, Alt 4, combined by OR: Shift + Alt gives 5.
int vbShift(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

// Arrows map to 37–40, Return and Enter both to 13. Other Qt keys below 256 pass unchanged
// (Qt::Key_A is 65). Keys from 256 up, such as function keys, give 0.
int vbKey(int key)
{
    switch (key) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: return key < 256 ? key : 0;
    }
}

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

} // namespace

RiZodoz::RiZodoz(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer runs from creation. While running, each tick checks whether the cursor is still
    // over the button.
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(1);
    connect(m_hoverTimer, &QTimer::timeout, this, &RiZodoz::onHoverTick);
    m_hoverTimer->start();  // runs from creation: its first tick ends the hover state
    m_shortcut = new QShortcut(this);
    m_shortcut->setContext(Qt::WindowShortcut);
    m_shortcut->setEnabled(false);
    // The access key acts as a left-button click: m_pressedButton is set to 1 because doClick
    // ignores any other button.
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (!isEnabled())
            return;
        m_pressedButton = 1;
        doClick();
    });
    // The default caption is "Cmd" plus the name from its 14th character on. A name of 13
    // characters or fewer gives just "Cmd".
    setCaption(QStringLiteral("Cmd") + name.mid(13));
    resize(bv::twips(1560), bv::twips(360));
}

void RiZodoz::setCaption(const QString &caption)
{
    m_caption = caption;
    updateAccessKey();
    redraw(0);
}

void RiZodoz::setButtonFont(const QFont &font)
{
    setFont(font);
    redraw(0);
}

void RiZodoz::setForeColor(quint32 ole)
{
    m_foreColor = ole;
    redraw(0);
}

void RiZodoz::setPicture(const QPixmap &picture)
{
    // No redraw here: the picture shows from the next redraw.
    m_picture = picture;
}

void RiZodoz::updateAccessKey()
{
    m_accessKey = teclaAcceso(m_caption);
    if (m_accessKey.isNull()) {
        m_shortcut->setKey(QKeySequence());
        m_shortcut->setEnabled(false);
    } else {
        // The shortcut is Alt plus the key in upper case. A caption without an access key disables
        // it.
        m_shortcut->setKey(QKeySequence(QStringLiteral("Alt+") + m_accessKey.toUpper()));
        m_shortcut->setEnabled(true);
    }
}

void RiZodoz::hline(int x1, int x2, int y, const QColor &c, int width)
{
    // From x1 to x2, x2 not painted; a wide pen covers rows around y.
    const int top = y - (width - 1) / 2 - (width > 1 ? (width % 2 == 0 ? 1 : 0) : 0);
    const QRgb v = c.rgb();
    for (int yy = top; yy < top + width; ++yy) {
        if (yy < 0 || yy >= m_image.height())
            continue;
        for (int x = qMax(0, x1); x < qMin(x2, m_image.width()); ++x)
            m_image.setPixel(x, yy, v);
    }
}

void RiZodoz::pixel(int x, int y, const QColor &c)
{
    if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height())
        m_image.setPixel(x, y, c.rgb());
}

void RiZodoz::drawNormal()
{
    const int R = width() - 1, B = height();
    // A vertical gradient darkening one step per row from row 3, capped at 24 steps. Row 3 is
    // (255,255,253) and row 27 onward is (231,231,229). The last three rows then get darker edge
    // tones.
    for (int y = 3; y <= B - 3; ++y) {
        const int m = qMin(y - 3, 24);
        hline(0, R, y, rgb(255 - m, 255 - m, 253 - m));
    }
    hline(0, R, B - 2, rgb(214, 208, 197));
    hline(0, R, B - 3, rgb(226, 223, 214));
    hline(0, R, B - 4, rgb(236, 235, 230));
}

void RiZodoz::drawPressed()
{
    const int R = width() - 1, B = height();
    bool first = true;
    // Bands four rows high every four rows, the first slightly lighter. The first band starts at
    // row 1, so rows 1–2 are repainted after the loop.
    for (int y = 3; y <= B - 2; y += 4) {
        hline(0, R, y, first ? rgb(226, 225, 218) : rgb(225, 224, 217), 4);
        first = false;
    }
    hline(0, R, 1, rgb(209, 204, 192));
    hline(0, R, 2, rgb(220, 216, 207));
    hline(0, R, B - 3, rgb(234, 233, 227));
    hline(0, R, B - 2, rgb(242, 241, 238));
}

void RiZodoz::drawDisabled()
{
    const int W = width(), H = height(), R = W - 1, B = H;
    // The flat disabled fill replaces redraw's palette fill entirely.
    m_image.fill(rgb(245, 244, 234));
    const QColor border = rgb(201, 199, 186);
    hline(0, W, 0, border);
    hline(0, W, H - 1, border);
    for (int y = 0; y < H; ++y) {
        pixel(0, y, border);
        pixel(R, y, border);
    }
    const QColor a = rgb(216, 213, 199), b = rgb(234, 233, 222);
    // The pixels near each corner soften the border. redraw's mask then cuts away the corner pixel
    // itself.
    pixel(0, 1, a); pixel(1, 1, a); pixel(1, 0, a); pixel(1, 2, b); pixel(2, 1, b);
    pixel(R - 1, 0, a); pixel(R - 1, 1, a); pixel(R, 1, a); pixel(R - 2, 1, b); pixel(R - 1, 2, b);
    pixel(0, B - 2, a); pixel(1, B - 2, a); pixel(1, B - 1, a); pixel(1, B - 3, b); pixel(2, B - 2, b);
    pixel(R, B - 2, a); pixel(R - 1, B - 2, a); pixel(R - 1, B - 1, a); pixel(R - 1, B - 3, b);
    pixel(R - 2, B - 2, b);
}

void RiZodoz::drawOutline()
{
    const int W = width(), H = height(), R = W - 1, B = H;
    const QColor edge = rgb(0, 60, 116);
    hline(0, W, 0, edge);
    hline(0, W, H - 1, edge);
    for (int y = 0; y < H; ++y) {
        pixel(0, y, edge);
        pixel(R, y, edge);
    }
    const QColor l = rgb(122, 149, 168), d = rgb(37, 87, 131);
    pixel(0, 1, l); pixel(1, 0, l); pixel(1, 1, d);
    pixel(R - 1, 0, l); pixel(R, 1, l); pixel(R - 1, 1, d);
    pixel(0, B - 2, l); pixel(1, B - 1, l); pixel(1, B - 2, d);
    pixel(R, B - 2, l); pixel(R - 1, B - 1, l); pixel(R - 1, B - 2, d);
}

void RiZodoz::drawHover()
{
    const int R = width() - 1, B = height();
    hline(2, R - 1, 1, rgb(255, 240, 207));
    hline(1, R, 2, rgb(253, 216, 137));
    // The side ramp darkens each row while b is above 48. From (254,223,154) it stops after 16
    // steps at (238,175,42), so taller buttons keep that colour below.
    int r = 254, g = 223, b = 154;
    for (int y = 2; y <= B - 3; ++y) {
        pixel(1, y, rgb(r, g, b));
        pixel(R - 1, y, rgb(r, g, b));
        if (b > 48) { r -= 1; g -= 3; b -= 7; }
    }
    // The inner ramp stops after 9 steps at (243,174,49). Whatever value it reached at the bottom
    // also colours row B-3.
    r = 252; g = 210; b = 121;
    for (int y = 3; y <= B - 3; ++y) {
        pixel(2, y, rgb(r, g, b));
        pixel(R - 2, y, rgb(r, g, b));
        if (b > 56) { r -= 1; g -= 4; b -= 8; }
    }
    hline(3, R, B - 3, rgb(r, g, b));
    hline(2, R - 1, B - 2, rgb(229, 151, 0));
}

void RiZodoz::drawFocus()
{
    const int R = width() - 1, B = height();
    hline(2, R - 1, 1, rgb(206, 231, 251));
    hline(1, R, 2, rgb(188, 212, 246));
    // The focus ramp stops after 19 steps at (110,154,227). Its last value colours row B-3.
    int r = 186, g = 211, b = 246;
    for (int y = 3; y <= B - 4; ++y) {
        // A two-pixel pen one row long covers columns x - 1 and x.
        for (int x : {2, R - 1}) {
            pixel(x - 1, y, rgb(r, g, b));
            pixel(x, y, rgb(r, g, b));
        }
        if (b > 227) { r -= 4; g -= 3; b -= 1; }
    }
    hline(1, R - 1, B - 3, rgb(r, g, b));
    pixel(2, B - 2, rgb(77, 125, 193));
    hline(3, R - 2, B - 2, rgb(97, 125, 229));
    pixel(R - 2, B - 2, rgb(77, 125, 193));
}

void RiZodoz::drawCaption()
{
    const int W = width(), H = height();
    QPainter p(&m_image);
    int pw = 0;
    // A picture takes a 16 × 16 place at x = 3, centred vertically, and the text area moves right
    // by its width.
    if (!m_picture.isNull()) {
        pw = 16;
        p.drawPixmap(QRect(3, H / 2 - 8, 16, 16), m_picture);
    }
    QColor color;
    if (!isEnabled())
        color = rgb(161, 161, 146);
    else
        color = bv::oleColor(m_hover ? m_foreHover : m_foreColor);
    p.setFont(font());
    p.setPen(color);
    // TextShowMnemonic hides a single "&" and underlines the access character.
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
    // The height is measured first with word wrap, in a box at least 1 px wide, so the wrapped
    // block can be centred vertically, rounding to the nearest pixel.
    const QRect measure(pw + 6, 0, qMax(1, W - 6 - (pw + 6)), 10000);
    const int h = p.boundingRect(measure, flags, m_caption).height();
    const int top = static_cast<int>(std::nearbyint((H - h) / 2.0));
    p.drawText(QRect(pw + 6, top, W - 6 - (pw + 6), H - top), flags, m_caption);
}

void RiZodoz::redraw(int press)
{
    const int W = width(), H = height();
    if (W <= 0 || H <= 0)
        return;
    m_image = QImage(W, H, QImage::Format_RGB32);
    m_image.fill(palette().color(QPalette::Button));
    // Disabled overrides everything. press 1 gives the pressed look only after a left press.
    // Otherwise hover takes precedence over focus.
    if (!isEnabled()) {
        drawDisabled();
    } else if (press == 1 && m_pressedButton == 1) {
        drawPressed();
        drawOutline();
    } else {
        drawNormal();
        if (m_hover)
            drawHover();
        else if (m_focus)
            drawFocus();
        drawOutline();
    }
    drawCaption();
    // The mask removes the four corner pixels, so the rectangle shows rounded corners.
    QRegion region(0, 0, W, H);
    for (const QPoint &c : {QPoint(0, 0), QPoint(0, H - 1), QPoint(W - 1, 0), QPoint(W - 1, H - 1)})
        region -= QRegion(c.x(), c.y(), 1, 1);
    setMask(region);
    update();
}

void RiZodoz::paintEvent(QPaintEvent *)
{
    // The image covers every pixel, so with WA_OpaquePaintEvent no background is erased first.
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void RiZodoz::resizeEvent(QResizeEvent *) { redraw(0); }
void RiZodoz::showEvent(QShowEvent *) { redraw(0); }

void RiZodoz::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        redraw(0);
    QWidget::changeEvent(e);
}

bool RiZodoz::cursorInside() const
{
    // widgetAt returns the topmost widget under the cursor, so a widget covering the button counts
    // as outside.
    return QApplication::widgetAt(QCursor::pos()) == this;
}

void RiZodoz::mouseMoveEvent(QMouseEvent *e)
{
    const int button = vbButtons(e->buttons());
    const int shift = vbShift(e->modifiers());
    // Only moves with no button or the left button alone change the look.
    if (button < 2) {
        const bool inside = rect().contains(e->position().toPoint());
        if (inside) {
            // While m_moveMarker is set, further moves inside return here without emitting
            // MouseMove.
            if (m_moveMarker)
                return;
            m_moveMarker = true;
            // With the left button held, the pressed look is drawn with m_hover set only for that
            // redraw.
            if (button == 1) {
                m_hover = true;
                redraw(1);
                m_hover = false;
            } else if (!m_hover) {
                m_hoverTimer->start();
                m_hover = true;
                m_moveMarker = false;
                redraw(0);
                emit MouseOver();
            }
        } else {
            // Moving outside emits nothing unless the marker was set. Then the normal look is
            // drawn and MouseMove follows.
            if (!m_moveMarker)
                return;
            redraw(0);
        }
    }
    emit MouseMove(button, shift, e->position().x(), e->position().y());
}

void RiZodoz::onHoverTick()
{
    // The first tick with the cursor elsewhere ends the hover. That stops the timer, clears both
    // flags and emits MouseOut, even right after construction.
    if (cursorInside())
        return;
    m_hoverTimer->stop();
    m_hover = false;
    m_moveMarker = false;
    redraw(0);
    emit MouseOut();
}

void RiZodoz::mousePressEvent(QMouseEvent *e)
{
    if (!isEnabled())
        return;
    m_afterDouble = false;
    const int button = vbButton(e->button());
    // The button recorded here gates both the pressed look and doClick. A right press never draws
    // as pressed.
    m_pressedButton = button;
    if (button != 2)
        redraw(1);
    emit MouseDown(button, vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void RiZodoz::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends the double-click event in place of the second press. It only counts when the first
    // press was left.
    if (!isEnabled() || m_pressedButton != 1 || e->button() != Qt::LeftButton)
        return;
    m_afterDouble = true;  // the second click of a double click raises no Click
    redraw(1);
    emit MouseDown(1, 0, 0, 0);
}

void RiZodoz::mouseReleaseEvent(QMouseEvent *e)
{
    redraw(0);
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(),
                 e->position().y());
    // Click needs a left release inside the button that does not end a double click.
    const bool click = e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) &&
                       !m_afterDouble;
    m_afterDouble = false;
    if (click && isEnabled())
        doClick();
}

void RiZodoz::doClick()
{
    // For example, a right press followed by a left release leaves 2 here, and no Click follows.
    if (m_pressedButton != 1)
        return;
    redraw(0);
    emit Click();
}

void RiZodoz::keyPressEvent(QKeyEvent *e)
{
    // An auto-repeated space or return is ignored, so the pressed look and the Click on release
    // happen once per keystroke.
    if (e->isAutoRepeat() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return))
        return;
    m_lastKey = vbKey(e->key());
    if (m_lastKey == 32 || m_lastKey == 13)
        redraw(1);
    else if (m_lastKey == 37 || m_lastKey == 38)
        focusNextPrevChild(false);
    else if (m_lastKey == 39 || m_lastKey == 40)
        focusNextPrevChild(true);
    int code = m_lastKey;
    emit KeyDown(code, vbShift(e->modifiers()));
    // KeyPress carries only characters below 256.
    if (!e->text().isEmpty() && e->text().at(0).unicode() < 256)
        emit KeyPress(e->text().at(0).unicode());
    e->accept();  // the container does not act on it
}

void RiZodoz::keyReleaseEvent(QKeyEvent *e)
{
    if (e->isAutoRepeat())
        return;
    const int code = vbKey(e->key());
    // Click only when the released key matches the last pressed one. Pressing Space and releasing
    // Return gives none.
    if ((code == 13 && m_lastKey == 13) || (code == 32 && m_lastKey == 32)) {
        redraw(0);
        m_pressedButton = 1;
        emit Click();
    }
    emit KeyUp(code, vbShift(e->modifiers()));
}

void RiZodoz::focusInEvent(QFocusEvent *)
{
    m_focus = true;
    // press 1 draws the pressed look when the last press was left, otherwise the focus look.
    redraw(1);
}

void RiZodoz::focusOutEvent(QFocusEvent *)
{
    m_focus = false;
    redraw(0);
}

// --- MiChek ---

MiChek::MiChek(QWidget *parent)
    : QWidget(parent)
{
    // A white window background behind the box's corners.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(bv::twips(315), bv::twips(285));
}

void MiChek::setValue(qint32 v)
{
    // Any value is stored. Only 1 draws the tick.
    m_value = v;
    update();
}

void MiChek::toggle()
{
    // 1 becomes 0 and any other value becomes 1 (2 → 1). Click follows the change.
    setValue(m_value == 1 ? 0 : 1);
    emit Click();
}

void MiChek::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets keep the antialiased 1 px border sharp. The box keeps the default size
    // whatever the widget's size.
    const QRectF box(0.5, 0.5, bv::twips(315) - 1.0, bv::twips(285) - 1.0);
    p.setPen(QPen(bv::oleColor(0x0098472F), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 4, 4);
    if (m_value == 1) {
        // The tick, inside the picture's 16 x 16 place at (2, 1).
        QPainterPath tick;
        tick.moveTo(5, 9);
        tick.lineTo(8.5, 13);
        tick.lineTo(15, 4);
        p.setPen(QPen(QColor(0x1f, 0x8a, 0x2e), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void MiChek::mousePressEvent(QMouseEvent *e)
{
    // Only a left press arms the toggle.
    m_pressed = e->button() == Qt::LeftButton;
}

void MiChek::mouseReleaseEvent(QMouseEvent *e)
{
    // The toggle needs the left button released inside after a left press. Releasing outside
    // cancels it.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        toggle();
    m_pressed = false;
}

} // namespace bvsetup
