/*
 * Makes every picture of the three lists by drawing it with QPainter at run time. Each list is an
 * array that maps a 1-based position to a Glyph, draw() paints that glyph inside a 16 x 16 square,
 * and render() puts the result on an ARGB image over a chosen background. The public lookups check
 * the position first and then go through cached(), which keeps one transparent pixmap per list and
 * position for the life of the process. The coloured-background stripIcon renders fresh every
 * time, iconStrip builds its strip from the cached icons, and stripIconForFlags turns a style's
 * icon bits into a strip position.
 */
#include "iconstore.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace bv {
namespace {

// These are the shapes draw() can paint. Several list positions reuse one shape, for example Tick,
// Disk and Document, so positions and glyphs are not one to one.
enum class Glyph {
    Document, Folder, Disk, Printer, Magnifier, RedCross, Plus, Minus, Pencil, Trash,
    ArrowLeft, Tick, ArrowRight, ArrowUp, ArrowDown, Refresh, BackArrow, SortUp, SortDown,
    Envelope, Calendar, Clock, Key, Lock, Globe, Gear, Person, People, House, Star, Info,
    Warning, Question, Error, Database, Computer, Connected, Disconnected, Flag, Logo,
    Restore, Download, Card, Leave, HeaderBand, FooterBand, GreyBand, MagnifierDisc,
    GreyCross, CrossedSquares, WhiteSquare
};

// Positions of the two lists.
const Glyph kImgLbot[IconStore::ImgLbotCount] = {
    Glyph::Document, Glyph::Folder, Glyph::Disk, Glyph::Printer, Glyph::Magnifier,
    Glyph::RedCross, Glyph::Plus, Glyph::Minus, Glyph::Pencil, Glyph::Trash,
    Glyph::ArrowLeft, Glyph::Tick, Glyph::ArrowRight, Glyph::ArrowUp, Glyph::ArrowDown,
    Glyph::Refresh, Glyph::BackArrow, Glyph::SortUp, Glyph::SortDown, Glyph::Envelope,
    Glyph::Calendar, Glyph::Clock, Glyph::Key, Glyph::Lock, Glyph::Globe,
    Glyph::Gear, Glyph::Person, Glyph::People, Glyph::House, Glyph::Star,
    Glyph::Info, Glyph::Warning, Glyph::Question, Glyph::Error, Glyph::Database,
    Glyph::Computer, Glyph::Connected, Glyph::Disconnected, Glyph::Flag, Glyph::Logo,
};

// Entry i holds position i + 1 of the dialogs' list. The array length is ImgLbot2Count, so a
// shorter initialiser leaves the trailing entries value-initialised to the first enumerator,
// Document.
const Glyph kImgLbot2[IconStore::ImgLbot2Count] = {
    Glyph::Gear, Glyph::People, Glyph::Disk, Glyph::Restore, Glyph::Calendar,
    Glyph::Download, Glyph::Document, Glyph::Tick, Glyph::Leave, Glyph::Tick,
    Glyph::Disk, Glyph::Card, Glyph::HeaderBand, Glyph::FooterBand, Glyph::GreyBand,
};

// The strip has 12 positions; positions 11 and 12 both draw WhiteSquare.
const Glyph kStrip[IconStore::StripCount] = {
    Glyph::Error, Glyph::Warning, Glyph::Info, Glyph::Question, Glyph::People, Glyph::Key,
    Glyph::Magnifier, Glyph::MagnifierDisc, Glyph::GreyCross, Glyph::CrossedSquares,
    Glyph::WhiteSquare, Glyph::WhiteSquare,
};

// These colours are shared by several glyphs, so changing one recolours every glyph that uses it.
const QColor kBlue(30, 90, 200);
const QColor kDarkBlue(20, 50, 130);
const QColor kRed(210, 35, 35);
const QColor kGreen(40, 160, 60);
const QColor kYellow(250, 205, 40);
const QColor kOutline(60, 60, 60);

// Every stroke pen in draw() comes from here, so all lines get round caps and round joins.
QPen pen(const QColor &c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Builds the speech balloon used by Info and Question from a rounded rectangle plus a tail
// triangle. WindingFill and simplified() merge the two into one outline, so no seam is stroked
// where the tail meets the box.
void balloon(QPainter &p, const QColor &fill)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 1.5, 13, 10), 3, 3);
    QPolygonF tail;
    tail << QPointF(4, 11) << QPointF(4, 15) << QPointF(8, 11);
    path.addPolygon(tail);
    path.setFillRule(Qt::WindingFill);
    p.setPen(pen(kOutline));
    p.setBrush(fill);
    p.drawPath(path.simplified());
}

// Draws one bold character centred in r. px is the pixel size: 10 by default, 12 for the logo.
void letter(QPainter &p, const QRectF &r, const QString &text, const QColor &c, int px = 10)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

// The shaft runs from 'from' to 'to', and both barbs start at the tip. l points from the tip back
// toward the tail, and a and b are copies of it, 4.5 long, turned 40 degrees either way. Example:
// for ArrowRight, l points at 180 degrees, so the barbs point at 220 and 140.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(pen(c, 2));
    p.drawLine(from, to);
    QLineF l(to, from);
    QLineF a = l;
    a.setLength(4.5);
    a.setAngle(l.angle() + 40);
    QLineF b = l;
    b.setLength(4.5);
    b.setAngle(l.angle() - 40);
    p.drawLine(a);
    p.drawLine(b);
}

// Draws a figure centred on cx: a head of radius 2.5 whose top is at 'top', with a 7 x 6 body
// under it. People draws two overlapping figures and Card draws one.
void person(QPainter &p, qreal cx, qreal top, const QColor &c)
{
    p.setPen(pen(kOutline));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QPointF(cx, top + 2.5), 2.5, 2.5);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(cx - 3.5, top + 5.5, 7, 6), 2, 2);
}

// Fills the whole 16 x 16 square with a left-to-right gradient from a to b; used for the header,
// footer and grey bands.
void band(QPainter &p, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, 0, 16, 0);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(QRect(0, 0, 16, 16), g);
}

void draw(QPainter &p, Glyph g)
{
    // Antialiasing is turned on here for every glyph. State a case leaves on the painter, such as
    // the 1.3 scale in Person, stays on p, which render() discards after this one glyph.
    p.setRenderHint(QPainter::Antialiasing);
    switch (g) {
    case Glyph::Document:
        p.setPen(pen(kOutline));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}}));
        p.setPen(pen(QColor(120, 140, 180)));
        for (int y = 6; y <= 12; y += 2)
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    case Glyph::Folder:
        p.setPen(pen(QColor(150, 110, 20)));
        p.setBrush(QColor(245, 200, 80));
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
        break;
    case Glyph::Disk:
        p.setPen(pen(kDarkBlue));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case Glyph::Printer:
        p.setPen(pen(kOutline));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case Glyph::Magnifier:
    case Glyph::MagnifierDisc:
        // MagnifierDisc shares the magnifier drawing and only adds a pen-less grey ellipse behind
        // it first.
        if (g == Glyph::MagnifierDisc) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(170, 170, 190));
            p.drawEllipse(QRectF(0.5, 4.5, 15, 11));
        }
        p.setPen(pen(QColor(90, 60, 30), 2.5));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        p.setPen(pen(kOutline, 1.5));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        break;
    case Glyph::RedCross:
        // Drawn twice: a dark stroke 4.5 wide, then a red stroke 2.8 wide over it. This leaves a
        // dark rim of (4.5 - 2.8) / 2 = 0.85 pixels on each side.
        p.setPen(pen(QColor(120, 0, 0), 4.5));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        p.setPen(pen(kRed, 2.8));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Glyph::GreyCross:
        p.setPen(pen(QColor(140, 140, 140), 2.5));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Glyph::Plus:
    case Glyph::Minus:
        p.setPen(pen(kDarkBlue));
        // Plus and Minus share the outline pen; the fill is green for Plus and red for Minus.
        // Minus is only the horizontal bar of the plus polygon, 12 x 4 at y 6.
        p.setBrush(g == Glyph::Plus ? kGreen : kRed);
        if (g == Glyph::Plus)
            p.drawPolygon(QPolygonF({{6, 2}, {10, 2}, {10, 6}, {14, 6}, {14, 10}, {10, 10}, {10, 14},
                                     {6, 14}, {6, 10}, {2, 10}, {2, 6}, {6, 6}}));
        else
            p.drawRect(QRectF(2, 6, 12, 4));
        break;
    case Glyph::Pencil:
        p.setPen(pen(kOutline));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF({{11, 1.5}, {14.5, 5}, {5, 14.5}, {1.5, 14.5}, {1.5, 11}}));
        break;
    case Glyph::Trash:
        p.setPen(pen(kOutline));
        p.setBrush(QColor(180, 180, 190));
        p.drawRect(QRectF(3.5, 4.5, 9, 10));
        p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
        break;
    case Glyph::ArrowLeft:
        arrow(p, {14, 8}, {2.5, 8}, kBlue);
        break;
    case Glyph::ArrowRight:
        arrow(p, {2, 8}, {13.5, 8}, kBlue);
        break;
    case Glyph::ArrowUp:
        arrow(p, {8, 14}, {8, 2.5}, kBlue);
        break;
    case Glyph::ArrowDown:
    case Glyph::Download:
        arrow(p, {8, 1.5}, {8, 12}, g == Glyph::Download ? kGreen : kBlue);
        if (g == Glyph::Download) {
            p.setPen(pen(kOutline));
            p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
        }
        break;
    case Glyph::Tick:
        p.setPen(pen(kDarkBlue));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(pen(kBlue, 2.2));
        p.drawPolyline(QPolygonF({{4, 8.5}, {7, 11.5}, {12, 4.5}}));
        break;
    case Glyph::BackArrow: {
        p.setPen(pen(kDarkBlue));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(pen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. The arc starts at 90 degrees (the top) and
        // sweeps -240, so it runs clockwise and ends at 210 degrees. The triangle then marks its
        // start near the top left.
        p.drawArc(QRectF(4.5, 4, 7, 7.5), 90 * 16, -240 * 16);
        p.setBrush(kBlue);
        p.setPen(pen(kBlue, 1));
        p.drawPolygon(QPolygonF({{3, 4}, {8, 1.5}, {8, 6.5}}));
        break;
    }
    case Glyph::Refresh:
    case Glyph::Restore:
        p.setPen(pen(g == Glyph::Restore ? kGreen : kBlue, 2));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 60 degrees and sweeps 280 counter-clockwise to 340. This leaves an
        // 80-degree gap at the upper right, where the arrow head triangle sits.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
        p.setBrush(g == Glyph::Restore ? kGreen : kBlue);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({{9, 0}, {14, 3}, {9, 6}}));
        break;
    case Glyph::SortUp:
        p.setPen(pen(QColor(90, 90, 90)));
        p.setBrush(QColor(120, 120, 120));
        p.drawPolygon(QPolygonF({{8, 4}, {12.5, 11}, {3.5, 11}}));
        break;
    case Glyph::SortDown:
        p.setPen(pen(QColor(90, 90, 90)));
        p.setBrush(QColor(120, 120, 120));
        p.drawPolygon(QPolygonF({{3.5, 5}, {12.5, 5}, {8, 12}}));
        break;
    case Glyph::Envelope:
        p.setPen(pen(kOutline));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
        break;
    case Glyph::Calendar:
        p.setPen(pen(kOutline));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        // The red heading strip is filled with fillRect, so it is not outlined; it sits half a
        // pixel inside the page's border.
        p.fillRect(QRectF(2, 3, 12, 3), kRed);
        p.setPen(pen(QColor(120, 120, 120)));
        // Puts dots at x 4, 7 and 10 and at y 8 and 11, a 3 x 2 grid under the heading.
        for (int x = 4; x <= 12; x += 3)
            for (int y = 8; y <= 12; y += 3)
                p.drawPoint(QPointF(x, y));
        break;
    case Glyph::Clock:
        p.setPen(pen(kOutline));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(pen(kDarkBlue, 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    case Glyph::Key:
        p.setPen(pen(QColor(140, 100, 10)));
        p.setBrush(QColor(235, 190, 50));
        p.drawEllipse(QRectF(1.5, 2.5, 6, 6));
        p.setPen(pen(QColor(140, 100, 10), 2));
        p.drawLine(QPointF(6.5, 7.5), QPointF(13, 14));
        p.drawLine(QPointF(10.5, 11.5), QPointF(12.5, 9.5));
        p.drawLine(QPointF(12, 13), QPointF(14, 11));
        p.setPen(pen(QColor(90, 90, 100)));
        p.setBrush(QColor(190, 190, 200));
        p.drawEllipse(QRectF(8.5, 1.5, 5, 5));
        break;
    case Glyph::Lock:
        p.setPen(pen(kOutline, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        p.setPen(pen(QColor(140, 100, 10)));
        p.setBrush(kYellow);
        p.drawRect(QRectF(2.5, 7.5, 11, 7));
        break;
    case Glyph::Globe:
        p.setPen(pen(kDarkBlue));
        p.setBrush(QColor(120, 180, 240));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        break;
    case Glyph::Gear: {
        p.setPen(pen(QColor(70, 70, 80)));
        p.setBrush(QColor(150, 155, 165));
        QPainterPath path;
        // Builds eight teeth of 3 x 4, each a rectangle from 7.5 to 3.5 above the centre, rotated
        // by i * 45 degrees about (8, 8). The teeth are joined with the radius-5 hub, and
        // WindingFill with simplified() merges them so only the outer edge is stroked.
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(8, 8);
            t.rotate(i * 45);
            path.addPolygon(t.map(QPolygonF(QRectF(-1.5, -7.5, 3, 4))));
        }
        path.addEllipse(QPointF(8, 8), 5, 5);
        path.setFillRule(Qt::WindingFill);
        p.drawPath(path.simplified());
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
        break;
    }
    case Glyph::Person:
        // Scaling by 1.3 enlarges the single figure: its head centre (6.2, 3) lands at (8.06,
        // 3.9), roughly the middle of the square.
        p.scale(1.3, 1.3);
        person(p, 6.2, 0.5, kBlue);
        break;
    case Glyph::People:
        person(p, 10.5, 1.5, kGreen);
        person(p, 5.5, 3.5, kBlue);
        break;
    case Glyph::House:
        p.setPen(pen(kOutline));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({{8, 1.5}, {15, 8}, {1, 8}}));
        p.setBrush(QColor(240, 230, 200));
        p.drawRect(QRectF(3.5, 8, 9, 6.5));
        p.setBrush(QColor(140, 90, 40));
        p.drawRect(QRectF(7, 10.5, 2.5, 4));
        break;
    case Glyph::Star: {
        QPolygonF star;
        // Makes ten points, 36 degrees apart, alternating radius 7 (even i) and radius 3 (odd i).
        // The start angle of -90 degrees puts the first point straight up, at (8, 1.5).
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2) ? 3.0 : 7.0;
            const qreal a = (i * 36 - 90) * 3.14159265 / 180.0;
            star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
        }
        p.setPen(pen(QColor(170, 120, 0)));
        p.setBrush(kYellow);
        p.drawPolygon(star);
        break;
    }
    case Glyph::Info:
        balloon(p, Qt::white);
        letter(p, QRectF(1.5, 1, 13, 11), QStringLiteral("i"), kBlue);
        break;
    case Glyph::Question:
        balloon(p, Qt::white);
        letter(p, QRectF(1.5, 1, 13, 11), QStringLiteral("?"), kBlue);
        break;
    case Glyph::Warning:
        p.setPen(pen(QColor(140, 100, 0)));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF({{8, 1}, {15, 14.5}, {1, 14.5}}));
        letter(p, QRectF(1, 4, 14, 11), QStringLiteral("!"), Qt::black);
        break;
    case Glyph::Error:
        p.setPen(pen(QColor(130, 0, 0)));
        p.setBrush(kRed);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(pen(Qt::white, 2.2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case Glyph::Database:
        p.setPen(pen(kDarkBlue));
        p.setBrush(QColor(130, 170, 220));
        p.drawRect(QRectF(2.5, 4, 11, 9));
        p.drawEllipse(QRectF(2.5, 10, 11, 5));
        p.setPen(Qt::NoPen);
        // The pen-less rectangle fills the body's inside. It covers the upper arc of the bottom
        // ellipse and the body's top edge, leaving the sides and the lower curve. The top ellipse
        // is then drawn over it, completing the cylinder.
        p.drawRect(QRectF(3, 4, 10, 8));
        p.setPen(pen(kDarkBlue));
        p.drawEllipse(QRectF(2.5, 1.5, 11, 5));
        break;
    case Glyph::Computer:
        p.setPen(pen(kOutline));
        p.setBrush(QColor(90, 150, 220));
        p.drawRect(QRectF(1.5, 1.5, 13, 9));
        p.setBrush(QColor(160, 160, 170));
        p.drawRect(QRectF(4.5, 12.5, 7, 2));
        p.drawLine(QPointF(8, 10.5), QPointF(8, 12.5));
        break;
    case Glyph::Connected:
    case Glyph::Disconnected: {
        const QColor c = g == Glyph::Connected ? kGreen : kRed;
        // The gradient centre (6, 6) lies up and left of the disc's centre (8, 8), so the lighter
        // colour gives a highlight at the upper left.
        QRadialGradient rg(QPointF(6, 6), 8);
        rg.setColorAt(0, c.lighter(170));
        rg.setColorAt(1, c);
        p.setPen(pen(c.darker(150)));
        p.setBrush(rg);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    }
    case Glyph::Flag:
        p.setPen(pen(kOutline, 1.5));
        p.drawLine(QPointF(3, 1.5), QPointF(3, 15));
        p.setPen(pen(QColor(150, 0, 0)));
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({{3.5, 2}, {14, 4.5}, {3.5, 8.5}}));
        break;
    case Glyph::Logo: {
        QLinearGradient lg(0, 0, 16, 16);
        lg.setColorAt(0, QColor(60, 130, 230));
        lg.setColorAt(1, QColor(20, 60, 150));
        p.setPen(Qt::NoPen);
        p.setBrush(lg);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
        // The white letter is drawn over the gradient square at 12 pixels, larger than the default
        // of 10.
        letter(p, QRectF(0, 0, 16, 16), QStringLiteral("B"), Qt::white, 12);
        break;
    }
    case Glyph::Card:
        p.setPen(pen(kOutline));
        p.setBrush(QColor(250, 245, 225));
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 1.5, 1.5);
        person(p, 4.5, 4, kBlue);
        p.setPen(pen(QColor(120, 120, 120)));
        p.drawLine(QPointF(9, 6.5), QPointF(13.5, 6.5));
        p.drawLine(QPointF(9, 9.5), QPointF(13.5, 9.5));
        break;
    case Glyph::Leave:
        p.setPen(pen(kOutline));
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(2.5, 1.5, 8, 13));
        arrow(p, {7, 8}, {15, 8}, kRed);
        break;
    case Glyph::HeaderBand:
        band(p, QColor(30, 80, 170), QColor(140, 180, 235));
        break;
    case Glyph::FooterBand:
        band(p, QColor(225, 230, 240), QColor(190, 200, 220));
        break;
    case Glyph::GreyBand:
        band(p, QColor(235, 235, 235), QColor(200, 200, 200));
        break;
    case Glyph::CrossedSquares:
        p.setPen(pen(QColor(120, 60, 10)));
        p.setBrush(QColor(240, 140, 40));
        p.drawRect(QRectF(1.5, 1.5, 8, 8));
        p.setBrush(QColor(150, 90, 40));
        p.drawRect(QRectF(6.5, 6.5, 8, 8));
        break;
    case Glyph::WhiteSquare:
        p.setPen(pen(QColor(160, 160, 160)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    }
}

// The image is premultiplied ARGB, so a transparent background stays transparent. The painter
// lives in an inner block so that it has finished with img before fromImage converts it.
QPixmap render(Glyph g, const QColor &background = Qt::transparent)
{
    QImage img(IconStore::Size, IconStore::Size, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    {
        QPainter p(&img);
        draw(p, g);
    }
    return QPixmap::fromImage(img);
}

QPixmap cached(const char *list, int index, Glyph g)
{
    // The cache is static, so each picture is shared by all callers for the whole process. The key
    // is the list letter followed by the position; for example imgLbot(12) is stored under "a12".
    static QHash<QString, QPixmap> cache;
    const QString key = QLatin1String(list) + QString::number(index);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm = render(g);
    cache.insert(key, pm);
    return pm;
}

} // namespace

QPixmap IconStore::imgLbot(int index)
{
    // Positions count from 1, so index - 1 selects the array entry. Zero, negative values or
    // values over 40 return a null QPixmap instead of reading outside the array.
    if (index < 1 || index > ImgLbotCount)
        return {};
    return cached("a", index, kImgLbot[index - 1]);
}

QPixmap IconStore::imgLbot2(int index)
{
    if (index < 1 || index > ImgLbot2Count)
        return {};
    // Same check for positions 1..15, with its own list letter so the cache keys never collide
    // with imgLbot.
    return cached("b", index, kImgLbot2[index - 1]);
}

QPixmap IconStore::stripIcon(int n)
{
    if (n < 1 || n > StripCount)
        return {};
    return cached("s", n, kStrip[n - 1]);
}

QPixmap IconStore::stripIcon(int n, const QColor &background)
{
    if (n < 1 || n > StripCount)
        return {};
    // Each call renders a new pixmap. The cache is keyed only by list and position, so a picture
    // on a coloured background is never stored there.
    return render(kStrip[n - 1], background);
}

QPixmap IconStore::iconStrip()
{
    // RGB32 has no alpha, so the transparent icons are composed over solid green. 12 icons of 16
    // pixels give 192 x 16, with icon n at x = (n - 1) * 16; for example icon 4 starts at x 48.
    QImage img(Size * StripCount, Size, QImage::Format_RGB32);
    img.fill(QColor(0, 255, 0));
    QPainter p(&img);
    for (int n = 1; n <= StripCount; ++n)
        p.drawPixmap((n - 1) * Size, 0, stripIcon(n));
    // The painter is ended before fromImage reads the image.
    p.end();
    return QPixmap::fromImage(img);
}

int IconStore::stripIconForFlags(int flags)
{
    // Only bits 16, 32 and 64 are looked at (112 = 16 + 32 + 64), and each of the seven non-zero
    // combinations picks a strip position. Example: flags 36 gives 36 & 112 = 32, which returns 4,
    // the question icon; flags 3 gives 0, so no icon.
    switch (flags & 112) {
    case 16: return 1;
    case 32: return 4;
    case 48: return 2;
    case 64: return 3;
    case 80: return 5;
    case 96: return 6;
    case 112: return 7;
    default: return 0;
    }
}

QIcon IconStore::windowIcon()
{
    // Position 40 of the main list is Glyph::Logo.
    return QIcon(imgLbot(40));
}

} // namespace bv
