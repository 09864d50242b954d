/*
 * Builds and runs a self-drawn popup for five kinds of choice. ShowPopMenu resets the chosen
 * kind's results, lays out item rectangles in client pixels, sizes an off-screen image and draws
 * into it, and paintEvent only copies that image to the window. Mouse moves redraw at the pointer
 * position, which also makes the hovered item current, while SelectIndex and Acept let a caller
 * drive that same current index from keys. A release on an item, Acept, a deactivation or a press
 * on the table caption hides the popup, and hideEvent then emits hidden so the caller can read the
 * Result fields. A single-shot timer, restarted on movement, clears the highlight once the pointer
 * is off the popup.
 */
#include "frmsupermenu.h"

#include "conversion.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

using bv::oleColor;
using bv::twips;

namespace {

constexpr quint32 kBackground = 0x00F9FCFC;
constexpr quint32 kOutline = 0x00738F8F;

// Rounds through bv::roundHalfEven; used for the table's grid counts and for the sizes the table
// grows to while dragging.
int nearest(double x)
{
    return int(bv::roundHalfEven(x));
}

// A rectangle with a one-pixel border and a solid inside, right and bottom excluded.
void box(QPainter &p, int l, int t, int r, int b, quint32 border, quint32 fill)
{
    // Nothing is drawn for an empty or inverted rectangle. Below 3 pixels a side, the inside would
    // be empty, so only the border colour fills it.
    if (r <= l || b <= t)
        return;
    p.fillRect(QRect(l, t, r - l, b - t), oleColor(border));
    if (r - l > 2 && b - t > 2)
        p.fillRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2), oleColor(fill));
}

// The default popup font. The table sets it again because the colour kind changes the widget font,
// and that font persists between ShowPopMenu calls.
QFont sansSerif()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    return f;
}

} // namespace

// Entries 0 to 39 are the swatches drawn in the 8-by-5 grid. Entries 40 to 42 pad the list so its
// indexes match the item slots, and entry 40 is what a choice of the top strip returns.
const QList<quint32> &FrmSuperMenu::colourTable()
{
    static const QList<quint32> table = {
        0x00000000, 0x00003399, 0x00003333, 0x00003300, 0x00663300, 0x00800000, 0x00993333, 0x00333333,
        0x00000080, 0x000066FF, 0x00008080, 0x00808080, 0x00808000, 0x00FF0000, 0x00996666, 0x00808080,
        0x000000FF, 0x000099FF, 0x0000CC99, 0x00669933, 0x00CCCC33, 0x00FF6633, 0x00800080, 0x00999999,
        0x00FF00FF, 0x0000CCFF, 0x0000FFFF, 0x0000FF00, 0x00FFFF00, 0x00FFCC00, 0x00663399, 0x00C0C0C0,
        0x00CC99FF, 0x0099CCFF, 0x0099FFFF, 0x00CCFFCC, 0x00FFFFCC, 0x00FFCC99, 0x00FF99CC, 0x00FFFFFF,
        0x00000000, // "Automático"
        0x00000000, // "Más Colores..." (item slot)
        0x00000000, // the swatch (item slot)
    };
    return table;
}

// Row i of the font menu shows and returns entry i. The list's order is therefore the menu's
// order, and drawFonts reads one entry for each of the 9 rows ShowPopMenu lays out.
const QStringList &FrmSuperMenu::fontNames()
{
    static const QStringList names = {
        QStringLiteral("Arial"), QStringLiteral("Bookman Old Style"), QStringLiteral("Courier"),
        QStringLiteral("Garamond"), QStringLiteral("Lucida Console"), QStringLiteral("Symbol"),
        QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"), QStringLiteral("Verdana"),
    };
    return names;
}

// drawSizes parses row i's text as that row's point size; the choice returned is the row number (1
// to 7), not this text.
const QStringList &FrmSuperMenu::sizeTexts()
{
    static const QStringList sizes = {
        QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("14"),
        QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("38"),
    };
    return sizes;
}

FrmSuperMenu::FrmSuperMenu(QWidget *parent)
    // A tool-tip window: no border, no task bar entry, on top, never activated; the platform
    // gives such windows its drop shadow.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FrmSuperMenu"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Mouse tracking delivers moves without a button held, so hovering alone highlights items.
    setMouseTracking(true);
    setFont(sansSerif());
    // The timer is single-shot and restarted on every move, so oneShotCheck runs 100 ms after the
    // pointer last moved.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &FrmSuperMenu::oneShotCheck);
    m_timer1->start();
}

FrmSuperMenu::~FrmSuperMenu() = default;

QRect FrmSuperMenu::itemRect(int i) const
{
    // An out-of-range index gives an empty rectangle rather than failing.
    if (i < 0 || i >= m_items.size())
        return {};
    const Item &it = m_items.at(i);
    return QRect(it.left, it.top, it.right - it.left, it.bottom - it.top);
}

int FrmSuperMenu::itemAt(const QPoint &pos) const
{
    // Items can overlap, since the colour swatch (42) lies inside the top strip (40), so the lower
    // index wins.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).contains(pos.x(), pos.y()))
            return i;
    return -1;
}

// The backing image only grows: after a shrink the larger image stays, and draw and paintEvent
// clip to rect(). On growth the old content is dropped and refilled with the background, so a draw
// must follow. The dots-per-metre values give the image the widget's logical DPI (96 dpi gives
// 3780), so fonts measured or drawn on it come out at the same pixel size as on screen.
void FrmSuperMenu::resizePixels(int w, int h)
{
    resize(w, h);
    if (m_buffer.width() < w || m_buffer.height() < h) {
        QImage next(std::max(w, m_buffer.width()), std::max(h, m_buffer.height()), QImage::Format_RGB32);
        next.fill(oleColor(kBackground));
        next.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        next.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        m_buffer = next;
    }
}

void FrmSuperMenu::resizeEvent(QResizeEvent *)
{
    // Catches size changes made outside resizePixels, so the backing image keeps covering the
    // window.
    if (m_buffer.width() < width() || m_buffer.height() < height())
        resizePixels(width(), height());
}

void FrmSuperMenu::ShowPopMenu(int sMenuType, QWidget *owner, int x, int y, const QList<QPixmap> &imagelist)
{
    m_hoverFill = bv::blendColor(bv::SysHighlight, kBackground, 120);
    m_kind = sMenuType;
    // Items, texts and images are cleared. Each kind resets only its own result fields in its case
    // below, so the other kinds' results keep their last values.
    m_current = -1;
    m_items.clear();
    m_texts.clear();
    m_images.clear();

    // Without an owner, the twips offset is taken from the screen origin.
    const QPoint origin = owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    move(origin.x() + twips(x), origin.y() + twips(y));

    switch (m_kind) {
    case Table:
        TablaX = TablaY = 0;
        // At 154 by 140 pixels, nearest(154/30)=5 and nearest(90/30)=3 give the grid bounds
        // drawTable loops to; dragging enlarges it.
        resizePixels(154, 140);
        setFont(sansSerif());
        break;
    case Colours: {
        resizePixels(twips(2520), twips(2205));
        m_colours = colourTable();
        MoreColor = false;
        ResultColor = -1;
        QFont f = font();
        f.setPointSize(12);
        setFont(f);
        // Forty 20-pixel cells, 8 per row from (4, 24). For example, i = 9 gives column 1, row 1,
        // the cell (24, 44)-(44, 64), so indexes 0-39 match colourTable().
        for (int i = 0; i < 40; ++i) {
            const int c = i % 8, r = i / 8;
            m_items << Item{c * 20 + 4, r * 20 + 24, c * 20 + 24, r * 20 + 44};
        }
        // Items 40 and 41 are the top and bottom strips, and 42 is the small swatch inside item
        // 40; drawColours, Acept and mouseReleaseEvent rely on these exact indexes.
        m_items << Item{4, 4, 165, 24} << Item{4, 124, 165, 144} << Item{7, 7, 21, 21};
        break;
    }
    case Fonts:
        ResultFontName.clear();
        resizePixels(twips(3525), twips(4080));
        // Nine rows, 30 pixels apart and 28 high. width() already reflects resizePixels, which
        // leaves a 2-pixel margin on each side.
        for (int i = 0; i < 9; ++i)
            m_items << Item{2, i * 30 + 2, width() - 2, i * 30 + 30};
        m_texts = fontNames();
        break;
    case Sizes: {
        ResultSize = 0;
        resizePixels(twips(3255), twips(2970));
        setFont(QFont(QStringLiteral("Times New Roman")));
        const int w = width() - 2;
        // Row heights run from 12 pixels for the first text up to 56 for the last, matching the
        // point sizes in sizeTexts.
        const int rows[7][2] = {{2, 14}, {16, 30}, {32, 48}, {50, 72}, {74, 100}, {102, 138}, {140, 196}};
        for (const auto &r : rows)
            m_items << Item{2, r[0], w, r[1]};
        m_texts = sizeTexts();
        break;
    }
    case Pictures: {
        m_images = imagelist;
        ResultSmyle = 0;
        // Every picture is laid out at the first one's size. With no pictures, a 16-pixel cell
        // still sizes the window.
        const QSize sz = m_images.isEmpty() ? QSize(16, 16) : m_images.first().size();
        const int W = sz.width(), H = sz.height();
        for (int j = 0; j < m_images.size(); ++j) {
            const int c = j % 5, n = j / 5;
            // Five per row, in cells of (W+6) by (H+6) from a 10-pixel margin, with each picture
            // drawn 3 pixels inside its cell.
            const int l = 10 + c * (W + 6), t = 10 + n * (H + 6);
            m_items << Item{l, t, l + W + 6, t + H + 6};
        }
        // A zero-sized item contains no point, so it is never hit by the mouse and never lit by
        // hover.
        m_items << Item{}; // the spare item
        // Ceiling division: 7 pictures of 16 pixels give (7+4)/5 = 2 rows and a 130 by 64 window,
        // and an empty list still gives one row.
        const int rows = std::max(1, int((m_images.size() + 4) / 5));
        resizePixels(5 * (W + 6) + 20, rows * (H + 6) + 20);
        break;
    }
    default:
        break;
    }
    // (0, 0) lies outside every item and lights no table cell, so the first frame shows nothing
    // hovered.
    draw(0, 0);
    show();
}

void FrmSuperMenu::SelectIndex(int newIndex)
{
    // The table kind has no items and returns here.
    if (m_items.isEmpty())
        return;
    // Steps relative to the current index and wraps over every item. From -1 (none), +1 gives 0
    // and -1 gives the last item.
    m_current += newIndex;
    if (m_current > m_items.size() - 1)
        m_current = 0;
    else if (m_current < 0)
        m_current = m_items.size() - 1;
    // Pictures and the table are not redrawn here, so a keyboard move in them is not shown.
    if (m_kind == Colours || m_kind == Fonts || m_kind == Sizes)
        draw(0, 0);
}

void FrmSuperMenu::Acept()
{
    switch (m_kind) {
    case Colours:
        // With nothing current the colour popup stays open. Fonts and sizes hide even then,
        // leaving the results that ShowPopMenu cleared.
        if (m_current == -1)
            return;
        // Index 41 is the "Más Colores..." strip and sets MoreColor for the fall-back to the
        // standard dialog. Any other index, the top strip included, returns its colourTable()
        // entry.
        if (m_current == 41)
            MoreColor = true;
        else
            ResultColor = qint32(m_colours.value(m_current, 0));
        hide();
        break;
    case Fonts:
        if (m_current >= 0)
            ResultFontName = m_texts.value(m_current);
        hide();
        break;
    case Sizes:
        if (m_current >= 0)
            ResultSize = m_current + 1;
        hide();
        break;
    // Acept does nothing for the table and pictures.
    default:
        break;
    }
}

void FrmSuperMenu::draw(int x, int y)
{
    // A null image, before any resize, would leave the painter without a device.
    if (m_buffer.isNull())
        resizePixels(width(), height());
    QPainter p(&m_buffer);
    // The image may be larger than the window after a shrink, so drawing is clipped to the visible
    // area.
    p.setClipRect(rect());
    p.setFont(font());
    // Each frame first repaints the whole background and outline, so stale highlights vanish.
    box(p, 0, 0, width(), height(), kOutline, kBackground);
    switch (m_kind) {
    case Table: drawTable(p, x, y); break;
    case Colours: drawColours(p, x, y); break;
    case Fonts: drawFonts(p, x, y); break;
    case Sizes: drawSizes(p, x, y); break;
    case Pictures: drawPictures(p, x, y); break;
    default: break;
    }
    p.end();
    // Only schedules a repaint; paintEvent then copies the image.
    update();
}

void FrmSuperMenu::drawTable(QPainter &p, int x, int y)
{
    // Reset here and recomputed by the loops, so the values always describe the frame just drawn.
    TablaX = TablaY = 0;
    const int cols = nearest(width() / 30.0);
    const int rows = nearest((height() - 50) / 30.0);
    // The loops run to cols and rows inclusive, one more cell each way than the rounded counts.
    for (int c = 0; c <= cols; ++c) {
        for (int r = 0; r <= rows; ++r) {
            // A cell lights when the pointer is more than 2 pixels past its top-left corner, so
            // lit cells form a block from the top-left and the last one lit sets the size. For
            // example, at pointer (70, 40) columns 0-2 and rows 0-1 light, giving "3 por 2 Tabla".
            const bool lit = y > r * 30 + 2 && x > c * 30 + 2;
            if (lit) {
                box(p, c * 30 + 4, r * 30 + 4, c * 30 + 30, r * 30 + 30, bv::SysHighlight, m_hoverFill);
                TablaX = c + 1;
                TablaY = r + 1;
            } else {
                box(p, c * 30 + 4, r * 30 + 4, c * 30 + 30, r * 30 + 30, kOutline, kBackground);
            }
        }
    }
    const QString caption = (TablaX != 0 || TablaY != 0)
        ? QStringLiteral("%1 por %2 Tabla").arg(TablaX).arg(TablaY)
        : QStringLiteral("Cancelar");
    p.setPen(oleColor(bv::SysWindowText));
    // The caption fills the bottom 18 pixels; the mouse handlers treat the bottom 20 as the
    // caption strip.
    p.drawText(QRect(0, height() - 18, width(), 18), Qt::AlignCenter | Qt::TextSingleLine, caption);
}

void FrmSuperMenu::drawColours(QPainter &p, int x, int y)
{
    // The hovered item among 0-41 becomes m_current, so a later Acept takes whatever the mouse
    // last pointed at.
    for (int i = 0; i <= 41; ++i) {
        const Item &it = m_items.at(i);
        if (it.contains(x, y) || i == m_current) {
            box(p, it.left, it.top, it.right, it.bottom, bv::SysHighlight, m_hoverFill);
            m_current = i;
        }
        // Only the 40 colour cells get a swatch, inset 3 pixels inside the highlight.
        if (i < 40)
            box(p, it.left + 3, it.top + 3, it.right - 3, it.bottom - 3, kOutline, m_colours.at(i));
    }
    auto caption = [&](int i, const QString &text) {
        const Item &it = m_items.at(i);
        const bool lit = it.contains(x, y) || i == m_current;
        p.setPen(oleColor(lit ? bv::SysHighlightText : bv::SysWindowText));
        p.drawText(QRect(it.left, it.top, it.right - it.left, it.bottom - it.top),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    caption(40, QStringLiteral("Automático"));
    caption(41, QStringLiteral("Más Colores..."));
    const Item &sw = m_items.at(42);
    // The small swatch is drawn last, over the top strip, with colourTable() entry 0.
    box(p, sw.left, sw.top, sw.right, sw.bottom, kOutline, m_colours.at(0));
}

// Shared by fonts and sizes: highlights each hovered or current row, makes it current and sets the
// pen before the kind's callback draws the text.
void FrmSuperMenu::drawRows(QPainter &p, int x, int y,
                            const std::function<void(QPainter &, int, bool)> &text)
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &it = m_items.at(i);
        const bool lit = it.contains(x, y) || i == m_current;
        if (lit) {
            box(p, it.left, it.top, it.right, it.bottom, bv::SysHighlight, m_hoverFill);
            m_current = i;
        } else {
            box(p, it.left, it.top, it.right, it.bottom, kOutline, kBackground);
        }
        p.setPen(oleColor(lit ? bv::SysHighlightText : bv::SysWindowText));
        text(p, i, lit);
    }
}

void FrmSuperMenu::drawFonts(QPainter &p, int x, int y)
{
    drawRows(p, x, y, [this](QPainter &p, int i, bool) {
        const Item &it = m_items.at(i);
        QFont f(m_texts.at(i)); // an unknown family falls back to a near one
        f.setPointSize(16);
        p.setFont(f);
        // Measured on the buffer so the height matches its DPI. A row from 32 to 60 with a
        // 25-pixel line starts the text at 32 + 14 - 12 = 34, centred.
        const int th = QFontMetrics(f, &m_buffer).height();
        const int top = it.top + (it.bottom - it.top) / 2 - th / 2;
        p.drawText(QRect(it.left, top, it.right - it.left, th), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   m_texts.at(i));
    });
}

void FrmSuperMenu::drawSizes(QPainter &p, int x, int y)
{
    drawRows(p, x, y, [this](QPainter &p, int i, bool) {
        const Item &it = m_items.at(i);
        QFont f(QStringLiteral("Times New Roman"));
        // Each row is drawn at its own point size. TextDontClip lets a line taller than its row
        // spill over, and the height is kept at least 1.
        f.setPointSize(m_texts.at(i).toInt());
        p.setFont(f);
        p.drawText(QRect(it.left, it.top, it.right - it.left, std::max(it.bottom - it.top, 1)),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                   QStringLiteral("Tamaño ") + QString::number(i + 1));
    });
}

void FrmSuperMenu::drawPictures(QPainter &p, int x, int y)
{
    for (int j = 0; j < m_images.size(); ++j) {
        const Item &it = m_items.at(j);
        // Only hover lights a picture; m_current plays no part for this kind.
        if (it.contains(x, y))
            box(p, it.left, it.top, it.right, it.bottom, bv::SysHighlight, m_hoverFill);
        p.drawPixmap(it.left + 3, it.top + 3, m_images.at(j));
    }
}

void FrmSuperMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Copies only the visible part of a buffer that may be larger than the window.
    p.drawImage(QPoint(0, 0), m_buffer, rect());
}

void FrmSuperMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    if (m_kind == Table) {
        if (event->buttons() & Qt::LeftButton) {
            // While dragging, the timer is stopped so oneShotCheck cannot clear the selection;
            // without a button it is restarted.
            m_timer1->stop();
            // Dragging past the right or bottom edge enlarges the table in steps of 30 pixels.
            int w = width(), h = height();
            // Dragging to x = 170 gives a width of nearest(5.67) * 30 + 4 = 184.
            if (x > w)
                w = nearest(x / 30.0) * 30 + 4;
            // Within 15 pixels of the bottom: y = 130 in a 140-high table gives nearest(4.33) * 30
            // + 50 = 170.
            if (y > h - 15)
                h = nearest(y / 30.0) * 30 + 50;
            // The max keeps the table from shrinking.
            if (w != width() || h != height())
                resizePixels(std::max(w, width()), std::max(h, height()));
        } else {
            m_timer1->start();
        }
        // Moves over the caption strip leave the last frame, and with it TablaX and TablaY,
        // unchanged.
        if (y < height() - 20)
            draw(x, y);
        return;
    }
    draw(x, y);
    m_timer1->start();
}

void FrmSuperMenu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press on the table's caption strip hides the popup at once.
    if (m_kind == Table && event->position().y() > height() - 20)
        hide();
}

void FrmSuperMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pt = event->position().toPoint();
    switch (m_kind) {
    case Table:
        // Any left release on the table hides it, with TablaX and TablaY as the last frame set
        // them.
        hide();
        break;
    case Colours:
        // Only items 0-41 are hit-tested. The swatch lies inside item 40, which takes the click.
        for (int i = 0; i <= 41; ++i) {
            if (m_items.at(i).contains(pt.x(), pt.y())) {
                if (i == 41)
                    MoreColor = true;
                else
                    ResultColor = qint32(m_colours.at(i));
                hide();
                return;
            }
        }
        // A release outside every item keeps the popup open.
        break;
    case Fonts:
    case Sizes:
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).contains(pt.x(), pt.y())) {
                if (m_kind == Fonts)
                    ResultFontName = m_texts.at(i);
                else
                    ResultSize = i + 1;
                hide();
                return;
            }
        }
        break;
    case Pictures:
        for (int j = 0; j < m_items.size(); ++j) {
            if (m_items.at(j).contains(pt.x(), pt.y())) {
                // The result is 1-based, so 0 still means no picture.
                ResultSmyle = j + 1;
                hide();
                return;
            }
        }
        break;
    default:
        break;
    }
}

QPoint FrmSuperMenu::pointerPos() const
{
    return QCursor::pos();
}

bool FrmSuperMenu::pointerOverPopup() const
{
    // True only when the topmost widget under the pointer is this popup, not a window covering it.
    return QApplication::widgetAt(pointerPos()) == this;
}

void FrmSuperMenu::oneShotCheck()
{
    m_timer1->stop();
    // For the table, a pointer outside the grid or over the caption strip redraws with nothing
    // lit. That sets TablaX and TablaY to 0 and the caption to "Cancelar".
    if (m_kind == Table) {
        const QPoint pt = mapFromGlobal(pointerPos());
        if (pt.x() < 0 || pt.x() > width() || pt.y() < 0 || pt.y() > height() - 20)
            draw(0, 0);
        return;
    }
    if (!pointerOverPopup()) {
        // For the other kinds, the current item is dropped once the pointer has left, so keyboard
        // selection starts again from none.
        m_current = -1;
        draw(0, 0);
    }
}

void FrmSuperMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The timer stops so no check redraws a hidden popup; hidden tells the waiting caller the
    // results are ready.
    m_timer1->stop();
    emit hidden();
}

bool FrmSuperMenu::event(QEvent *event)
{
    // Losing activation while shown closes the popup; the results keep whatever was already set.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}
