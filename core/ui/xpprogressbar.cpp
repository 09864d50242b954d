/*
 * Draws a progress bar into an off-screen RGB32 image and copies that image to the screen when Qt
 * paints. Every setter that changes the look calls DrawProgressBar. It grows the buffer if needed,
 * clears it and draws one style chosen by m_style: 3 to 9 inline, any other value through
 * drawPlain and drawFrame. It then overlays the centred text when ShowText is on and asks for a
 * repaint. paintEvent only copies the buffer through pDraw. setValue turns a value into the stored
 * percentage using Max and Min, and WriteProperties and ReadProperties save and restore the
 * settings in a key map.
 */
#include "xpprogressbar.h"

#include "conversion.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

using bv::blendColor;
using bv::lightenColor;
using bv::oleColor;
using bv::roundHalfEven;
using bv::translateColor;

namespace {

// Colours in this file are packed integers that oleColor turns into QColor. White clears the
// background for every style except 6, which uses black.
constexpr quint32 kWhite = 0x00FFFFFF;
constexpr quint32 kBlack = 0x00000000;
constexpr quint32 kSilver = 0x00C0C0C0;

// 3D edge colours (button shadow, highlight, light, dark shadow).
constexpr quint32 kEdgeShadow = 0x00A0A0A0;
constexpr quint32 kEdgeHilight = 0x00FFFFFF;
constexpr quint32 kEdgeLight = 0x00E3E3E3;
constexpr quint32 kEdgeDkShadow = 0x00696969;

// Rounds with bv::roundHalfEven and clamps the 64-bit result into the int range. A huge or very
// negative double therefore saturates at the int limits instead of overflowing. Pixel positions
// and colour channels in this file go through it.
int nearest(double x)
{
    const qint64 v = roundHalfEven(x);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Rectangles as left, top, right (excluded), bottom (excluded).
struct Rc
{
    // Width is right - left and height is bottom - top, so {0, 0, w, h} covers a w by h widget
    // exactly.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Empty or inverted rectangles draw nothing, so callers can pass bounds computed from the
// percentage without checking them. At 0 %, style 3 asks for {1, 1, 0, h - 1} and gets nothing.
void fillArea(QPainter &p, const Rc &r, quint32 colour)
{
    if (r.right > r.left && r.bottom > r.top)
        p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), oleColor(colour));
}

// Draws a one-pixel border on the inside of r as four thin fills; the sides overlap the top and
// bottom rows at the corners.
void frameArea(QPainter &p, const Rc &r, quint32 colour)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    fillArea(p, {r.left, r.top, r.right, r.top + 1}, colour);
    fillArea(p, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fillArea(p, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fillArea(p, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

// One ring of a 3D edge: top and left in one colour, bottom and right in the other.
void edgeRing(QPainter &p, const Rc &r, quint32 topLeft, quint32 bottomRight)
{
    fillArea(p, {r.left, r.top, r.right, r.top + 1}, topLeft);
    fillArea(p, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Bottom and right are drawn after top and left, so they own the top-right and bottom-left
    // corner pixels.
    fillArea(p, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fillArea(p, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Does not check that the result is still non-empty; fillArea drops any collapsed pieces.
Rc inset(const Rc &r, int n) { return {r.left + n, r.top + n, r.right - n, r.bottom - n}; }

// Two rings: the outer one has shadow on top-left and highlight on bottom-right, and the inner one
// is the reverse. The edge is two pixels wide, which is why style 4 starts its fill at 2.
void etchedEdge(QPainter &p, const Rc &r)
{
    edgeRing(p, r, kEdgeShadow, kEdgeHilight);
    edgeRing(p, inset(r, 1), kEdgeHilight, kEdgeShadow);
}

// Same two-ring layout as etchedEdge, using the light and dark-shadow colours.
void bumpEdge(QPainter &p, const Rc &r)
{
    edgeRing(p, r, kEdgeLight, kEdgeDkShadow);
    edgeRing(p, inset(r, 1), kEdgeDkShadow, kEdgeLight);
}

// Only one ring, so the edge is one pixel wide.
void sunkenOuterEdge(QPainter &p, const Rc &r)
{
    edgeRing(p, r, kEdgeShadow, kEdgeHilight);
}

// Maps BrushStyle 0 to 5 to Qt hatch patterns; any other value, negative included, falls back to
// horizontal lines.
Qt::BrushStyle hatch(int style)
{
    switch (style) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    case 5: return Qt::DiagCrossPattern;
    default: return Qt::HorPattern;
    }
}

// Linear scan with a case-insensitive key comparison. If the map holds two keys that differ only
// in case, the first in the map's order wins. An absent key yields an invalid QVariant, which
// ReadProperties treats as use the default.
QVariant lookup(const QVariantMap &bag, const QString &key)
{
    for (auto it = bag.cbegin(); it != bag.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

XP_ProgressBar::XP_ProgressBar(QWidget *parent)
    : QWidget(parent), m_colour(translateColor(bv::SysHighlight))
{
    QFont standard(QStringLiteral("MS Sans Serif"));
    standard.setPointSizeF(8.25);
    setFont(standard);
    // paintEvent covers every pixel, with the buffer or with white when there is none, so Qt need
    // not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At construction the size may still be zero. Then no buffer is made, and DrawProgressBar
    // returns early until the first resize.
    ensureBackBuffer(width(), height());
    DrawProgressBar();
}

XP_ProgressBar::~XP_ProgressBar() = default;

// The buffer only grows. A request that fits returns at once; a larger one keeps the bigger of
// each dimension, so a 200 x 20 buffer asked for 150 x 30 becomes 200 x 30. The new image starts
// white, so the caller must redraw afterwards.
void XP_ProgressBar::ensureBackBuffer(int w, int h)
{
    if (!m_buffer.isNull()) {
        if (m_buffer.width() >= w && m_buffer.height() >= h)
            return;
        w = std::max(w, m_buffer.width());
        h = std::max(h, m_buffer.height());
    } else if (w <= 0 || h <= 0) {
        return;
    }
    QImage next(w, h, QImage::Format_RGB32);
    if (next.isNull())
        return; // no buffer: drawing goes straight to the screen at the next paint
    next.fill(Qt::white);
    // Dots per metre come from the widget's logical DPI (one inch is 0.0254 m). That way
    // QFontMetrics measured against the buffer in drawText matches the widget.
    next.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    next.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    m_buffer = next;
}

// n goes straight to bv::lightenColor; dark passes n to bv::blendColor to move m_colour toward
// black.
quint32 XP_ProgressBar::light(int n) const { return lightenColor(m_colour, n); }
quint32 XP_ProgressBar::dark(int n) const { return blendColor(m_colour, kBlack, n); }

// Horizontal and vertical lines are single fillRect calls that leave out the end point in either
// direction. From (5, y) to (2, y) fills x = 3 to 5; from (2, y) to (5, y) fills x = 2 to 4. The
// colour goes through translateColor on every call.
void XP_ProgressBar::DrawLine(int x1, int y1, int x2, int y2, QPainter &hdc, quint32 colour)
{
    const QColor c = oleColor(translateColor(colour));
    if (y1 == y2) {
        // A zero-length line draws nothing.
        if (x1 == x2)
            return;
        const int a = x1 < x2 ? x1 : x2 + 1;
        const int b = x1 < x2 ? x2 - 1 : x1;
        hdc.fillRect(QRect(a, y1, b - a + 1, 1), c);
        return;
    }
    if (x1 == x2) {
        const int a = y1 < y2 ? y1 : y2 + 1;
        const int b = y1 < y2 ? y2 - 1 : y1;
        hdc.fillRect(QRect(x1, a, 1, b - a + 1), c);
        return;
    }
    // Any other slope: Bresenham, stopping before the end point.
    hdc.save();
    hdc.setPen(c);
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, x = x1, y = y1;
    while (x != x2 || y != y2) {
        hdc.drawPoint(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
    hdc.restore();
}

// n is a when vertical, else b. Lines i = 0 to n are drawn, n + 1 of them, each channel stepping
// linearly so line n has exactly colour2. Vertical draws column x + i from y down to row b,
// excluded; otherwise row y + i from x across to column a. Style 4 with w = 100 at 50 % gives a =
// 48, so columns 2 to 50. With n = 0 one line in colour1 is drawn; with n < 0 nothing. The colours
// come back translated, and vertical is a non-const reference, so callers pass named variables.
void XP_ProgressBar::DrawGradient(quint32 &colour1, quint32 &colour2, int x, int y, int a, int b,
                                  QPainter &hdc, bool &vertical)
{
    colour1 = translateColor(colour1);
    colour2 = translateColor(colour2);
    const int n = vertical ? a : b;
    float stepR = 0, stepG = 0, stepB = 0;
    if (n != 0) {
        stepR = float(bv::oleRed(colour2) - bv::oleRed(colour1)) / float(n);
        stepG = float(bv::oleGreen(colour2) - bv::oleGreen(colour1)) / float(n);
        stepB = float(bv::oleBlue(colour2) - bv::oleBlue(colour1)) / float(n);
    }
    const float r1 = float(bv::oleRed(colour1));
    const float g1 = float(bv::oleGreen(colour1));
    const float b1 = float(bv::oleBlue(colour1));
    for (int i = 0; i <= n; ++i) {
        const quint32 c = bv::oleRgb(nearest(r1 + stepR * float(i)), nearest(g1 + stepG * float(i)),
                                     nearest(b1 + stepB * float(i)));
        if (vertical)
            DrawLine(x + i, y, x + i, b, hdc, c);
        else
            DrawLine(x, y + i, a, y + i, hdc, c);
    }
}

// A null buffer draws nothing. A width or height of 0 or less means the whole buffer in that
// direction.
void XP_ProgressBar::pDraw(QPainter &hdc, int xSrc, int ySrc, int width, int height, int xDst, int yDst)
{
    if (m_buffer.isNull())
        return;
    if (width <= 0)
        width = m_buffer.width();
    if (height <= 0)
        height = m_buffer.height();
    hdc.drawImage(QPoint(xDst, yDst), m_buffer, QRect(xSrc, ySrc, width, height));
}

void XP_ProgressBar::DrawProgressBar()
{
    // Only the top is clamped, and the clamped value is written back to m_percent.
    if (m_percent > 100)
        m_percent = 100;
    const int w = width();
    const int h = height();
    ensureBackBuffer(w, h);
    // With no buffer, from a zero size or a failed allocation, nothing is drawn and paintEvent
    // shows white.
    if (m_buffer.isNull() || w <= 0 || h <= 0)
        return;

    QPainter p(&m_buffer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(0, 0, w, h);
    const Rc r{0, 0, w, h};
    fillArea(p, r, m_style == 6 ? kBlack : kWhite);

    const double pc = m_percent;
    // Named variables because DrawGradient takes bool&: rows draws horizontal lines, cols vertical
    // ones.
    bool rows = false, cols = true;
    quint32 c1, c2;
    switch (m_style) {
    case 3: {
        frameArea(p, r, light(100));
        // Fills from x = 1 to pc percent of the width; w = 200 at 50 % ends at 100.
        fillArea(p, {1, 1, nearest(pc / 100 * w), h - 1}, light(180));
        break;
    }
    case 4: {
        etchedEdge(p, r);
        c1 = light(140), c2 = light(200);
        DrawGradient(c1, c2, 2, 2, nearest(pc / 100 * (w - 4)), h - 3, p, cols);
        break;
    }
    case 5: {
        frameArea(p, r, light(10));
        // Dividing by 101 keeps the end short of the right edge at 100 %: w = 202 gives e = 200.
        const int e = nearest(pc / 101 * w);
        c1 = m_colour, c2 = light(100);
        DrawGradient(c1, c2, 2, 2, w - 2, h - 5, p, rows);
        if (e > 3) { // no fill at all at or below 0 %
            c1 = light(250), c2 = m_colour;
            // The fill gradient starts at x = 3, so an end at 3 or less would be empty. The line
            // drawn at e marks the fill's leading edge.
            DrawGradient(c1, c2, 3, 3, e, h - 6, p, rows);
            DrawLine(e, 2, e, h - 2, p, light(25));
        }
        break;
    }
    case 6: {
        // Black background with a dark frame; drawText later writes silver text and uses a lighter
        // shade over the filled part.
        frameArea(p, r, dark(200));
        c1 = kBlack, c2 = lightenColor(dark(100), 10);
        DrawGradient(c1, c2, 2, 2, nearest(pc / 100 * (w - 5)), h - 2, p, cols);
        break;
    }
    case 7: {
        bumpEdge(p, r);
        const Rc f{2, 2, nearest(pc / 101 * w), h - 2};
        if (f.right > f.left && f.bottom > f.top) {
            const QRect qr(f.left, f.top, f.right - f.left, f.bottom - f.top);
            // The plain fill goes first because the hatch brush paints only its lines, leaving the
            // light colour showing between them.
            p.fillRect(qr, oleColor(light(140)));
            p.fillRect(qr, QBrush(oleColor(m_colour), hatch(m_brushStyle)));
        }
        break;
    }
    case 8: {
        sunkenOuterEdge(p, r);
        const int fw = nearest(pc / 101 * w);
        if (!m_picture.isNull() && fw > 0 && h - 4 > 0) {
            p.save();
            // A brush origin of 0, 0 pins the tiled picture to the buffer, so the pattern does not
            // shift as the fill widens. Nothing is drawn without a picture.
            p.setBrushOrigin(0, 0);
            p.fillRect(QRect(2, 2, fw, h - 4), QBrush(m_picture));
            p.restore();
        }
        break;
    }
    case 9: {
        const int e = nearest(pc / 100 * (w - 4));
        // hh is half the inner height. For h = 21, hh is 9: the white-to-silver gradient covers
        // rows 2 to 11 and the silver one rows 9 to 18.
        const int hh = nearest((h - 3) / 2.0);
        c1 = kWhite, c2 = kSilver;
        DrawGradient(c1, c2, 2, 2, w - 3, hh, p, rows);
        c1 = kSilver, c2 = kSilver;
        DrawGradient(c1, c2, 2, hh, w - 3, hh, p, rows);
        if (e > 2) { // no fill at or below 0 %
            c1 = light(150), c2 = dark(180);
            DrawGradient(c1, c2, 2, 2, e, hh, p, rows);
            c1 = dark(190), c2 = m_colour;
            DrawGradient(c1, c2, 2, hh, e, hh, p, rows);
        }
        // The frame is drawn last so it sits over the gradients.
        drawFrame(p, w, h);
        break;
    }
    default:
        drawPlain(p, w, h);
        drawFrame(p, w, h);
        break;
    }

    // Text is drawn after the bar so it sits over the fill.
    if (m_showText)
        drawText(p, w, h);
    // The painter is ended before update(), so the buffer is complete when paintEvent copies it.
    p.end();
    update();
}

// Styles 0 and 10 are cut into 6-pixel blocks with 2-pixel white gaps; every other style reaching
// here is solid. m_fraction is the percentage over 98, so 98 % already spans the full length.
void XP_ProgressBar::drawPlain(QPainter &p, int w, int h)
{
    const int block = (m_style == 0 || m_style == 10) ? 6 : 0;
    const int gap = 2;
    const int step = block + gap;
    const Rc r{3, 0, w, h};
    Rc f = r;
    m_fraction = m_percent / 98.0;
    if (m_fraction < 0)
        m_fraction = 0;
    quint32 c1, c2;
    bool rows = false, cols = true;

    if (m_orientation == 0) {
        // Horizontal: the end snaps back to a whole number of 8-pixel steps from x = 3. For w =
        // 203 at 49 %, d = 103 and (103 - 3) % 8 = 4, so the end is 99.
        int d = nearest(m_fraction * (w - 3) + 3);
        d -= (d - f.left) % step;
        f.right = std::max(d, r.left);
        if (f.right <= 14)
            f.right = 12; // a short stub shows even at 0 %
        // The solid band runs from row 8 to h - 8. Its right end is pulled back 4 pixels when the
        // fill ends within 4 pixels of the right edge.
        const Rc b{4, 8, f.right + 4 > w ? f.right - 4 : f.right, h - 8};
        if (m_style == 2) {
            for (int i = 0; i < 3; ++i) {
                // Three 9-column bars at 12-pixel spacing, placed from the end and shifted left by
                // up to 45 pixels as the percentage drops below 100.
                const int left = nearest(f.right + 12 * i - (100 - m_percent) / 100.0 * 45);
                c1 = light(220 - 40 * i), c2 = light(200 - 40 * i);
                DrawGradient(c1, c2, left, 3, 9, h - 2, p, cols);
            }
        } else if (m_style == 10) {
            c1 = light(150), c2 = m_colour;
            // Style 10 draws only a 30-pixel head ending at b.right: a 6-row gradient at the top
            // and another at the bottom.
            DrawGradient(c1, c2, b.right - 30, 3, b.right, 6, p, rows);
            c1 = m_colour, c2 = light(150);
            DrawGradient(c1, c2, b.right - 30, b.bottom - 2, b.right, 6, p, rows);
        } else {
            c1 = light(150), c2 = m_colour;
            // The top 6 rows fade from light into m_colour, the solid band follows, and the bottom
            // 6 rows fade back out.
            DrawGradient(c1, c2, 4, 3, b.right, 6, p, rows);
            fillArea(p, b, m_colour);
            c1 = m_colour, c2 = light(150);
            DrawGradient(c1, c2, 4, b.bottom - 2, b.right, 6, p, rows);
        }
        if (block > 0) {
            // White gap columns start at x = 10 and repeat every 8 pixels up to the end.
            for (int x = f.left + block; x <= f.right; x += step)
                fillArea(p, {x + 1, r.top, x + gap + 1, r.bottom}, kWhite);
        }
    } else {
        // Vertical: the fill grows up from the bottom. In C++ the remainder of a negative number
        // is zero or negative, so the top moves down to a whole number of steps from the bottom.
        // For h = 100 at 49 %, d = 50 and (50 - 100) % 8 = -2, giving a top of 52 and a fill 48
        // pixels high.
        int d = nearest(h * (1 - m_fraction));
        d -= (d - f.bottom) % step;
        f.top = std::min(d, h);
        const Rc b{9, f.top, w - 8, h};
        if (m_style == 2) {
            for (int i = 0; i < 3; ++i) {
                c1 = light(220 - 40 * i), c2 = light(200 - 40 * i);
                // Each line runs from w - 2 back to 2; DrawLine handles either direction.
                DrawGradient(c1, c2, w - 2, f.top + 12 * i, 2, 9, p, rows);
            }
        } else {
            c1 = light(150), c2 = m_colour;
            // Four-column gradients at each side run from the fill's top down to the bottom,
            // framing the solid band from x = 9 to w - 8.
            DrawGradient(c1, c2, 4, f.top, 4, h, p, cols);
            fillArea(p, b, m_colour);
            c1 = m_colour, c2 = light(150);
            DrawGradient(c1, c2, w - 8, f.top, 4, h, p, cols);
        }
        if (block > 0) {
            // White gap rows every 8 pixels, counted up from the bottom edge.
            for (int y = f.bottom; y >= f.top + block; y -= step)
                fillArea(p, {r.left, y - 2, r.right, y + gap - 2}, kWhite);
        }
    }
}

// Draws light and dark lines just inside the edge, then a one-pixel dark outer frame, then a fixed
// list of corner pixels. A listed pixel outside the widget, as when w or h is below 3, is skipped.
void XP_ProgressBar::drawFrame(QPainter &p, int w, int h)
{
    DrawLine(2, 1, w - 2, 1, p, 0x00BEBEBE);
    DrawLine(2, h - 2, w - 2, h - 2, p, 0x00EFEFEF);
    DrawLine(1, 2, 1, h - 2, p, 0x00BEBEBE);
    DrawLine(2, 2, 2, h - 2, p, 0x00EFEFEF);
    DrawLine(2, 2, w - 2, 2, p, 0x00EFEFEF);
    DrawLine(w - 2, 2, w - 2, h - 2, p, 0x00EFEFEF);
    frameArea(p, {0, 0, w, h}, 0x00686868);

    struct Px { int x, y; quint32 c; };
    const Px pixels[] = {
        {0, 0, 0xFFFFFF}, {0, 1, 0xA6ABAC}, {0, 2, 0x7D7E7F}, {1, 0, 0xA7ABAC},
        {1, 1, 0x777777}, {2, 0, 0x7D7E7F}, {2, 2, 0xBEBEBE}, {0, h - 1, 0xFFFFFF},
        {1, h - 1, 0xA6ABAC}, {2, h - 1, 0x7D7E7F},
        {0, h - 3, 0x7D7E7F}, {0, h - 2, 0xA7ABAC}, {1, h - 2, 0x777777}, {w - 1, 0, 0xFFFFFF},
        {w - 1, 1, 0xBEBEBE}, {w - 1, 2, 0x7D7E7F}, {w - 2, 2, 0xBEBEBE}, {w - 2, 1, 0x686868},
        {w - 1, h - 1, 0xFFFFFF}, {w - 1, h - 2, 0xBEBEBE}, {w - 1, h - 3, 0x7D7E7F},
        {w - 2, h - 2, 0x777777}, {w - 2, h - 1, 0xBEBEBE}, {w - 3, h - 1, 0x7D7E7F},
    };
    for (const Px &px : pixels)
        if (px.x >= 0 && px.y >= 0 && px.x < w && px.y < h)
            p.fillRect(QRect(px.x, px.y, 1, 1), oleColor(px.c));
}

// With no Text set, style 2 shows a fixed word and every other style shows the percentage followed
// by " %".
void XP_ProgressBar::drawText(QPainter &p, int w, int h)
{
    QString s = m_text;
    if (s.isEmpty())
        s = m_style == 2 ? QStringLiteral("Searching..") : QString::number(m_percent) + QStringLiteral(" %");

    p.save();
    p.setFont(font());
    // Measured against the buffer, so the text size matches the DPI set in ensureBackBuffer.
    const QFontMetrics fm(font(), &m_buffer);
    const int tw = fm.horizontalAdvance(s);
    const int th = fm.height();
    const int left = nearest(w / 2.0 - tw / 2.0);
    const int top = nearest(h / 2.0 - th / 2.0);
    const QRect t(left, top, tw, th);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // Styles 6 and 9 draw the text twice: first in one colour where the fill has not reached all
    // of it, then in a second colour clipped to the filled part. For w = 200 at 50 %, x = 100:
    // text spanning 80 to 120 is drawn whole, then again from 80 to 100.
    const bool twoColours = m_style == 6 || m_style == 9;
    const double x = m_percent / 100.0 * w;

    if (!twoColours || x <= left + tw) {
        p.setPen(oleColor(m_style == 6 ? kSilver : kBlack));
        p.drawText(t, flags, s);
    }
    if (twoColours && x >= left) {
        const int fillEnd = nearest(x);
        if (fillEnd > left) {
            p.setClipRect(QRect(left, top, fillEnd - left, th), Qt::IntersectClip);
            p.setPen(oleColor(m_style == 6 ? light(80) : kWhite));
            p.drawText(t, flags, s);
        }
    }
    // restore drops the clip and pen, so nothing carries over to later drawing.
    p.restore();
}

// Copies only the widget's area, since the buffer can be larger than the widget after it shrinks.
QImage XP_ProgressBar::image() const
{
    if (m_buffer.isNull())
        return {};
    return m_buffer.copy(0, 0, width(), height());
}

void XP_ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_buffer.isNull()) {
        // Under WA_OpaquePaintEvent nothing else clears the widget, so an absent buffer is
        // replaced by white.
        p.fillRect(rect(), Qt::white);
        return;
    }
    pDraw(p, 0, 0, width(), height(), 0, 0);
}

void XP_ProgressBar::resizeEvent(QResizeEvent *)
{
    // Grows the buffer to the new size before drawing; after a shrink the larger buffer stays.
    ensureBackBuffer(width(), height());
    DrawProgressBar();
}

void XP_ProgressBar::setColor(quint32 colour)
{
    // Stored already translated, so the light and dark shades are computed from the translated
    // colour.
    m_colour = translateColor(colour);
    DrawProgressBar();
}

void XP_ProgressBar::setBrushStyle(int style)
{
    // No redraw here: the new hatch shows at the next DrawProgressBar.
    m_brushStyle = style;
    emit propertyChanged(QStringLiteral("BrushStyle"));
}

void XP_ProgressBar::setImage(const QImage &picture)
{
    m_picture = picture;
    emit propertyChanged(QStringLiteral("Image"));
    DrawProgressBar();
}

void XP_ProgressBar::setMin(int min)
{
    // No redraw and no change to the stored percentage until setValue runs again; setMax behaves
    // the same.
    m_min = min;
    emit propertyChanged(QStringLiteral("Min"));
}

void XP_ProgressBar::setMax(int max)
{
    m_max = max;
    emit propertyChanged(QStringLiteral("Max"));
}

void XP_ProgressBar::setOrientation(int orientation)
{
    m_orientation = orientation;
    emit propertyChanged(QStringLiteral("Orientation"));
    DrawProgressBar();
}

void XP_ProgressBar::setScrolling(int style)
{
    m_style = style;
    emit propertyChanged(QStringLiteral("Scrolling"));
    DrawProgressBar();
}

void XP_ProgressBar::setShowText(bool show)
{
    m_showText = show;
    emit propertyChanged(QStringLiteral("ShowText"));
    DrawProgressBar();
}

void XP_ProgressBar::setText(const QString &text)
{
    m_text = text;
    emit propertyChanged(QStringLiteral("Text"));
    DrawProgressBar();
}

// The percentage is v over Max times 100, plus Min. With Max 200, Min 0 and v = 50 it is 25; with
// Max 0 it is 0.
void XP_ProgressBar::setValue(qint64 v)
{
    // With no range (Max 0) the bar is empty rather than an error; huge values saturate.
    if (m_max == 0)
        m_percent = 0;
    else
        m_percent = nearest(double(v) * 100.0 / double(m_max) + m_min);
    DrawProgressBar();
}

int XP_ProgressBar::value() const
{
    // Works from the percentage: percent / 100 times Max, divided by Min when Min is positive,
    // else by 1. With Max 200, Min 0 and 25 % the result is 50.
    const double d = m_min > 0 ? m_min : 1;
    return nearest((m_percent / 100.0 * m_max) / d);
}

void XP_ProgressBar::WriteProperties(QVariantMap &bag) const
{
    // Font is always written. Every other key is written only when it differs from the default
    // that ReadProperties falls back to for it.
    bag.insert(QStringLiteral("Font"), font());
    if (m_brushStyle != 4)
        bag.insert(QStringLiteral("BrushStyle"), m_brushStyle);
    if (m_colour != bv::SysHighlight)
        bag.insert(QStringLiteral("Color"), m_colour);
    if (!m_picture.isNull())
        bag.insert(QStringLiteral("Image"), m_picture);
    if (m_max != 100)
        bag.insert(QStringLiteral("Max"), m_max);
    if (m_min != 0)
        bag.insert(QStringLiteral("Min"), m_min);
    if (m_orientation != 0)
        bag.insert(QStringLiteral("Orientation"), m_orientation);
    if (m_style != 0)
        bag.insert(QStringLiteral("Scrolling"), m_style);
    if (m_showText)
        bag.insert(QStringLiteral("ShowText"), m_showText);
    if (!m_text.isEmpty())
        bag.insert(QStringLiteral("Text"), m_text);
    // Value stores the percentage, not the value passed to setValue.
    if (m_percent != 0)
        bag.insert(QStringLiteral("Value"), m_percent);
}

void XP_ProgressBar::ReadProperties(const QVariantMap &bag)
{
    // A missing key yields the given default.
    auto get = [&bag](const char *key, const QVariant &def) {
        const QVariant v = lookup(bag, QString::fromLatin1(key));
        return v.isValid() ? v : def;
    };
    const QVariant font = lookup(bag, QStringLiteral("Font"));
    if (font.isValid())
        setFont(font.value<QFont>());
    // BrushStyle and Image are set directly, with no signal and no redraw of their own.
    m_brushStyle = get("BrushStyle", 4).toInt();
    setColor(get("Color", bv::SysHighlight).toUInt());
    m_picture = get("Image", QImage()).value<QImage>();
    // Each setter emits propertyChanged and several also redraw, so loading draws more than once.
    // Max is set before Min, and neither changes the percentage.
    setMax(get("Max", 100).toInt());
    setMin(get("Min", 0).toInt());
    setOrientation(get("Orientation", 0).toInt());
    setScrolling(get("Scrolling", 0).toInt());
    setShowText(get("ShowText", false).toBool());
    setText(get("Text", QString()).toString());
    // The stored value is the percentage; it is put back as such, so that the bar shows the
    // same fill whatever the bounds.
    m_percent = get("Value", 0).toInt();
    // Final draw with the restored percentage, since the setters above drew with the old one.
    DrawProgressBar();
}
