/*
 * Builds the modal, balloon-shaped box used both for messages and for a single typed entry. Panel
 * F1[0] holds a title, icon, wrapped text and up to four Cmd1 buttons; panel F1[1] holds a title,
 * icon, text, three entry fields and the iCmd cancel and accept pair. msg_Box and input_box pack
 * their arguments into a request. prepareMessage or prepareInput then hides the other panel, sizes
 * the visible one around the wrapped text, places and shapes the window with DrawBalloon, and sets
 * up icon and buttons; exec() then waits. Every button ends the dialog through buttonClicked,
 * which stores the button's tag in ButtonResult. The window shape is a mask made of MainRgn, the
 * shadow region and PointerRgn, and paintEvent paints the same shapes. A drag removes pointer and
 * shadow, and the release restores only the shadow.
 */
#include "msgfrm.h"

#include "conversion.h"
#include "dialogs.h"
#include "iconstore.h"

#include <QCursor>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

using bv::twips;

namespace {

// This grey fills the whole window, and the shadow part of the mask is where it shows.
const QColor kShadowColor(0xE0, 0xE0, 0xE0);
// The pale yellow used when the caller passes colour 0.
const QColor kDefaultBalloon(255, 255, 204);

QFont tahoma(double points, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont buttonFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    return f;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QFont &font)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    // Plain text, so a prompt or caption containing markup characters is shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return l;
}

// A rectangle with elliptic corners as the system region calls describe it: left, top,
// right, bottom (right and bottom excluded) and the corner ellipse's width and height.
QRegion roundRectRegion(int l, int t, int r, int b, int ew, int eh)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(l, t, r - l, b - t), ew / 2.0, eh / 2.0);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

QColor balloonColor(quint32 mcolor)
{
    // Colour 0 selects the default balloon colour; any other value goes through oleColor.
    return mcolor == 0 ? kDefaultBalloon : bv::oleColor(mcolor);
}

void fillPanel(QFrame *panel, const QColor &c)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, c);
    panel->setPalette(pal);
    panel->setAutoFillBackground(true);
}

QString withoutAmpersand(QString s)
{
    // Removes every ampersand, not only the first, so "&Can&celar" compares as "Cancelar".
    return s.remove(QLatin1Char('&'));
}

} // namespace

MsgFrm::MsgFrm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MsgFrm"));
    setModal(true);
    // Closing it never ends the program, even when it is the only window (start-up).
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kShadowColor);
    setPalette(pal);
    // Background auto-fill is off because paintEvent fills the whole window itself.
    setAutoFillBackground(false);
    resize(twips(DesignWidthTwips), twips(DesignHeightTwips));
    BalloonColor = kDefaultBalloon;

    const QColor titleColor = bv::oleColor(0x00000040);
    const QColor hover = bv::oleColor(0x00C00000);

    // Two panels: index 0 for messages and index 1 for input. Both stay hidden until a prepare
    // call shows one of them.
    for (int i = 0; i < 2; ++i) {
        F1[i] = new QFrame(this);
        F1[i]->setObjectName(QStringLiteral("F1"));
        F1[i]->setProperty("Index", i);
        F1[i]->setFrameShape(QFrame::NoFrame);
        F1[i]->hide();
    }

    // Message panel.
    LblTitle = makeLabel(F1[0], "LblTitle", tahoma(9, true));
    LblTitle->setGeometry(twips(375), twips(45), twips(4215), 16);
    LblTitle->setStyleSheet(QStringLiteral("color: %1").arg(titleColor.name()));
    P1 = makeLabel(F1[0], "P1", font());
    P1->setGeometry(twips(45), twips(30), 16, 16);
    lblmsg = makeLabel(F1[0], "lblmsg", tahoma(9));
    lblmsg->setWordWrap(true);
    lblmsg->move(twips(75), twips(450));
    // These are starting positions only; SetupButtons places every Cmd1 button again for each
    // message.
    const int lefts[4] = {75, 1125, 2205, 3285};
    for (int i = 0; i < 4; ++i) {
        Cmd1[i] = new VeZaviv2(F1[0]);
        Cmd1[i]->setObjectName(QStringLiteral("Cmd1"));
        Cmd1[i]->setIndex(i);
        Cmd1[i]->setFont(buttonFont());
        Cmd1[i]->setForeHover(hover);
        Cmd1[i]->setGeometry(twips(lefts[i]), twips(1890), twips(1200), twips(375));
        Cmd1[i]->hide();
        // Each button reports through buttonClicked. i is captured by value, so each lambda keeps
        // its own index.
        connect(Cmd1[i], &QAbstractButton::clicked, this, [this, i] { buttonClicked(Cmd1[i]); });
    }

    // Input panel.
    iTitle = makeLabel(F1[1], "iTitle", tahoma(9, true));
    iTitle->setGeometry(twips(405), twips(45), twips(3285), 16);
    iTitle->setStyleSheet(QStringLiteral("color: %1").arg(titleColor.name()));
    iPic = makeLabel(F1[1], "iPic", font());
    iPic->setGeometry(twips(45), twips(30), 16, 16);
    iMsg = makeLabel(F1[1], "iMsg", tahoma(9));
    iMsg->setWordWrap(true);
    iMsg->move(twips(105), twips(420));

    const QString entryStyle = QStringLiteral("color: %1").arg(hover.name());
    TxtC = new txtLetras2(F1[1]);
    TxtC->setObjectName(QStringLiteral("TxtC"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(9.75);
    TxtC->setFont(verdana);
    TxtC->resize(twips(4290), twips(300));
    TxtN = new txtNum2(F1[1]);
    TxtN->setObjectName(QStringLiteral("TxtN"));
    TxtN->setFont(tahoma(9.75));
    TxtN->setMaxLength(16);
    TxtN->resize(twips(2550), twips(300));
    TxtF = new txtFec2(F1[1]);
    TxtF->setObjectName(QStringLiteral("TxtF"));
    TxtF->setFont(tahoma(9.75));
    TxtF->resize(twips(1245), twips(300));
    for (QLineEdit *e : {static_cast<QLineEdit *>(TxtC), static_cast<QLineEdit *>(TxtN),
                         static_cast<QLineEdit *>(TxtF)}) {
        QPalette ep = e->palette();
        ep.setColor(QPalette::Text, hover);
        e->setPalette(ep);
        e->hide();
    }
    Q_UNUSED(entryStyle);
    const char *captions[2] = {"&Cancelar", "&Aceptar"};
    for (int i = 0; i < 2; ++i) {
        iCmd[i] = new VeZaviv2(QString::fromUtf8(captions[i]), F1[1]);
        iCmd[i]->setObjectName(QStringLiteral("iCmd"));
        iCmd[i]->setIndex(i);
        // These tags become ButtonResult: -1 for cancel and 0 for accept. inputResult treats -1 as
        // cancelled.
        iCmd[i]->setTag(i == 0 ? QStringLiteral("-1") : QStringLiteral("0"));
        iCmd[i]->setFont(buttonFont());
        iCmd[i]->setForeHover(hover);
        iCmd[i]->resize(twips(1200), twips(360));
        connect(iCmd[i], &QAbstractButton::clicked, this, [this, i] { buttonClicked(iCmd[i]); });
    }
}

MsgFrm::~MsgFrm() = default;

void MsgFrm::setInnerSize(int w, int h)
{
    resize(w, h);
}

QRect MsgFrm::screenFor(const QPoint &p) const
{
    QScreen *s = QGuiApplication::screenAt(p);
    if (!s)
        s = QGuiApplication::primaryScreen();
    // Falls back to the primary screen, and to a fixed 1024 x 768 rectangle when no screen exists.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// ---------------------------------------------------------------------------------------------
// Shape

QRegion MsgFrm::n_GetMainRect()
{
    const int SW = width(), SH = height();
    // The body leaves 20 pixels at the top for an upward pointer, and 14 at the right and 32 at
    // the bottom for the shadow and a downward pointer. Example: a 400 x 200 window gives a body
    // from 0 to 386 across and 20 to 168 down.
    MainRgn = roundRectRegion(0, 20, SW - 14, SH - 32, 20, 20);
    update();
    return MainRgn;
}

QRegion MsgFrm::n_GetShadowRect() const
{
    const int W = width(), H = height();
    // The shadow starts 11 pixels right of the body and 9 lower (top 29 against 20), and reaches 9
    // further right (W - 5 against W - 14) and 9 further down (H - 23 against H - 32).
    return roundRectRegion(11, 29, W - 5, H - 23, 45, 35);
}

void MsgFrm::n_RefreshShadow()
{
    // Used when a drag ends. The mask gets the body and shadow back but not the pointer, which the
    // press cleared.
    setMask(MainRgn | n_GetShadowRect());
}

short MsgFrm::pointerStyleFor(const QPoint &p, const QRect &screen)
{
    // Doubling the offset avoids halving the screen size. The result is 4 for top left, 2 for top
    // right, 3 for bottom left and 1 for bottom right; a point exactly on a middle line counts as
    // left or top. Example: on a 1920 x 1080 screen at 0,0, the point (1500, 300) gives 2.
    const bool left = 2 * (p.x() - screen.x()) <= screen.width();
    const bool top = 2 * (p.y() - screen.y()) <= screen.height();
    if (top)
        return left ? 4 : 2;
    return left ? 3 : 1;
}

QPoint MsgFrm::balloonTopLeft(short style, const QPoint &p, const QSize &size)
{
    const int SW = size.width(), SH = size.height();
    switch (style) {
    // The balloon opens toward the screen's centre: below the point in the top half, above it in
    // the bottom half. Example: style 2, point (1500, 300), size 400 x 200 gives (1142, 300). The
    // pointer tip at x SW - 38 then lands at 1142 + 362 = 1504, close to the point.
    case 4: return {p.x() - 42, p.y()};
    case 2: return {p.x() + 42 - SW, p.y()};
    case 1: return {p.x() + 42 - SW, p.y() - SH};
    case 3: return {p.x() - 42, p.y() - SH};
    default: return p;
    }
}

// The inner triangle lies about one pixel inside the outer one. paintEvent fills the outer one
// black and then the inner one in the balloon colour, leaving a black edge. Only the outer
// triangle goes into the mask.
QPolygon MsgFrm::pointerTriangle(short style, const QSize &size, bool inner)
{
    const int SW = size.width(), SH = size.height();
    QPolygon t;
    switch (style) {
    case 1:
        if (inner)
            t << QPoint(SW - 62, SH - 35) << QPoint(SW - 37, SH - 35) << QPoint(SW - 37, SH - 11);
        else
            t << QPoint(SW - 61, SH - 34) << QPoint(SW - 36, SH - 34) << QPoint(SW - 36, SH - 9);
        break;
    case 2:
        if (inner)
            t << QPoint(SW - 59, 22) << QPoint(SW - 39, 22) << QPoint(SW - 39, 2);
        else
            t << QPoint(SW - 58, 20) << QPoint(SW - 38, 20) << QPoint(SW - 38, 0);
        break;
    case 3:
        if (inner)
            t << QPoint(42, SH - 35) << QPoint(66, SH - 35) << QPoint(42, SH - 11);
        else
            t << QPoint(41, SH - 34) << QPoint(66, SH - 34) << QPoint(41, SH - 9);
        break;
    case 4:
        if (inner)
            t << QPoint(41, 21) << QPoint(59, 21) << QPoint(41, 3);
        else
            t << QPoint(40, 20) << QPoint(60, 20) << QPoint(40, 0);
        break;
    default:
        break;
    }
    return t;
}

short MsgFrm::GetPointerStyle(float X, float Y)
{
    // A zero in either coordinate means the cursor position is used instead.
    const QPoint p = (X != 0 && Y != 0) ? QPoint(qRound(X), qRound(Y)) : QCursor::pos();
    const short style = pointerStyleFor(p, screenFor(p));
    move(balloonTopLeft(style, p, size()));
    return style;
}

QRegion MsgFrm::n_SetPointer(short Idx)
{
    // Any style outside 1..4 becomes 0: no triangle and an empty PointerRgn.
    m_pointer = (Idx >= 1 && Idx <= 4) ? Idx : 0;
    const QPolygon outer = pointerTriangle(m_pointer, size(), false);
    PointerRgn = outer.isEmpty() ? QRegion() : QRegion(outer, Qt::OddEvenFill);
    update();
    return PointerRgn;
}

// The window must already have its final size, because every region is computed from width() and
// height(); both prepare calls resize before calling this. The body is computed after the move,
// and the mask is the union of body, shadow and pointer. This also clears the drag lines and
// returns an empty QVariant.
QVariant MsgFrm::DrawBalloon(bool NoPointer, float X, float Y)
{
    QRegion shadow;
    if (NoPointer) {
        const QRect scr = screenFor(QCursor::pos());
        // Without a pointer, the box is centred on the screen that holds the cursor.
        move(scr.x() + (scr.width() - width()) / 2, scr.y() + (scr.height() - height()) / 2);
        shadow = n_GetShadowRect();
        n_GetMainRect();
        PointerRgn = QRegion();
        m_pointer = 0;
    } else {
        const short style = GetPointerStyle(X, Y);
        shadow = n_GetShadowRect();
        n_GetMainRect();
        n_SetPointer(style);
    }
    m_dragLines = false;
    setMask(MainRgn | shadow | PointerRgn);
    update();
    return {};
}

void MsgFrm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int SW = width(), SH = height();
    // Painting order: the whole window in shadow grey, then MainRgn in dark grey, then the
    // antialiased balloon outline filled with BalloonColor. The dark grey shows only at the
    // stepped mask pixels just outside the outline.
    p.fillRect(rect(), kShadowColor);
    if (!MainRgn.isEmpty()) {
        p.save();
        p.setClipRegion(MainRgn);
        p.fillRect(rect(), QColor(70, 70, 70));
        p.restore();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(BalloonColor);
        p.drawRoundedRect(QRectF(0.5, 20.5, SW - 15 - 1, SH - 33 - 20 - 1), 12, 12);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (m_pointer) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(pointerTriangle(m_pointer, size(), false));
        p.setBrush(BalloonColor);
        p.drawPolygon(pointerTriangle(m_pointer, size(), true));
    }
    // The drag lines are set on a left press and cleared again only by DrawBalloon.
    if (m_dragLines) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(5, 20, SW - 5, 20);
        p.drawLine(5, SH - 25, SW - 5, SH - 25);
    }
}

// ---------------------------------------------------------------------------------------------
// Dragging

void MsgFrm::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(e);
        return;
    }
    m_dragging = true;
    // The press point's offset from the window corner is kept, so the window follows the cursor.
    // The mask shrinks to the body alone, dropping shadow and pointer while the drag lasts.
    m_dragOffset = e->globalPosition().toPoint() - pos();
    n_GetMainRect();
    setMask(MainRgn);
    m_pointer = 0;
    PointerRgn = QRegion();
    m_dragLines = true;
    update();
}

void MsgFrm::mouseMoveEvent(QMouseEvent *e)
{
    // Moves only while the left button is still held, so a release outside the window does not
    // leave the box following the mouse.
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_dragOffset);
}

void MsgFrm::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging && e->button() == Qt::LeftButton) {
        m_dragging = false;
        n_RefreshShadow();
        update();
    }
}

// ---------------------------------------------------------------------------------------------
// Message panel

void MsgFrm::prepareMessage(bv::MessageRequest &r)
{
    F1[1]->hide();
    int widthTwips = DesignWidthTwips;
    // An ancho above 1 widens the box by a fifth of the design width per step, capped at 10, and
    // the capped value is written back for msg_Box to return. Example: ancho 3 gives
    // DesignWidthTwips + DesignWidthTwips / 5 * 3 with integer division. An ancho of 0 or 1 keeps
    // the design width.
    if (r.ancho > 1) {
        if (r.ancho > 10)
            r.ancho = 10;
        widthTwips = DesignWidthTwips + DesignWidthTwips / 5 * r.ancho;
    }
    setInnerSize(twips(widthTwips), height());

    LblTitle->setText(r.caption);
    lblmsg->setText(r.prompt);
    BalloonColor = balloonColor(r.color);
    // Intensity is stored as the "Tag" property only when it is not zero; a 0 leaves any earlier
    // value in place.
    if (r.intensity != 0)
        setProperty("Tag", QString::number(r.intensity));

    QFrame *panel = F1[0];
    fillPanel(panel, BalloonColor);
    // The panel sits 8 pixels in from the left and 30 down, and is 30 pixels narrower than the
    // window.
    const int panelWidth = width() - 30;
    panel->setGeometry(8, 30, panelWidth, panel->height());
    panel->show();

    // The panel width is multiplied by 15 and 130 is taken off before twips(), so the label width
    // follows the panel width less a fixed margin.
    const int labelWidth = twips(panelWidth * 15 - 130);
    // The label is given at least one line of height, even for an empty prompt.
    const int labelHeight = qMax(lblmsg->heightForWidth(labelWidth), lblmsg->fontMetrics().height());
    lblmsg->resize(labelWidth, labelHeight);

    // The panel height is the label's top and height, each multiplied by 15, plus 900, passed
    // through twips(); the 900 covers the button row under the text.
    const int panelHeight = twips(lblmsg->y() * 15 + labelHeight * 15 + 900);
    panel->resize(panelWidth, panelHeight);
    // The 65 is the panel's 30-pixel top offset plus 35 below it. The body's bottom at height - 32
    // therefore ends 3 pixels under the panel.
    setInnerSize(width(), panelHeight + 65);

    // The box must be sized before the balloon is drawn. SetDisplayIcon runs after BalloonColor is
    // set, because the icon is drawn over that colour.
    DrawBalloon(r.noPointer, float(r.x), float(r.y));
    SetupButtons(r.flags, r.btn1, r.btn2, r.btn3, r.btn4);
    SetDisplayIcon(r.flags, 0);
    SetDefaultButton(r.flags);
}

void MsgFrm::SetupButtons(qint32 MF, const QString &b1, const QString &b2, const QString &b3,
                          const QString &b4)
{
    // W and PH are the panel's pixel size multiplied by 15, the same units as lefts and widths;
    // twips() is applied only when the buttons are placed.
    const double W = F1[0]->width() * 15.0;
    const double PH = F1[0]->height() * 15.0;
    double lefts[4] = {75, 1125, 2205, 3285};
    double widths[4] = {1200, 1200, 1200, 1200};
    const double bh = 375;
    // With no fourth caption, the default column positions switch to three evenly spread columns.
    if (b4.isEmpty()) {
        lefts[0] = 75;
        lefts[1] = 1680;
        lefts[2] = 3285;
    }
    const double top = PH - bh - 100;

    struct ButtonDef { QString caption; int value; int picture; };
    QList<ButtonDef> defs;
    const QString aceptar = QStringLiteral("&Aceptar"), cancelar = QStringLiteral("&Cancelar");
    const QString si = QStringLiteral("&Si"), no = QStringLiteral("&No");
    // The low three bits choose the button set. Each entry is a caption, the value left in
    // ButtonResult, and an imgLbot position (12 tick, 6 red cross, 17 back arrow, 0 none).
    // Example: style 4 gives Si returning 6 and No returning 7. Styles 0, 2 and 7 all give a
    // single Aceptar returning 1.
    switch (MF & 7) {
    case 1: defs = {{aceptar, 1, 12}, {cancelar, 2, 6}}; break;
    case 3: defs = {{si, 6, 12}, {no, 7, 6}, {cancelar, 2, 17}}; break;
    case 4: defs = {{si, 6, 12}, {no, 7, 6}}; break;
    case 5: defs = {{QStringLiteral("&Reintentar"), 4, 12}, {cancelar, 2, 6}}; break;
    case 6:
        defs = {{b1, 1, 0}, {b2, 2, 0}, {b3, 3, 0}, {b4, 4, 0}};
        // Only trailing empty captions are dropped. An empty caption between filled ones stays in
        // defs and still counts toward the layout, while its button is hidden.
        while (!defs.isEmpty() && defs.last().caption.isEmpty())
            defs.removeLast();
        // A box needs a way out: without any caption it offers "&Aceptar".
        if (defs.isEmpty())
            defs = {{aceptar, 1, 0}};
        break;
    default: defs = {{aceptar, 1, 12}}; break;
    }
    m_customButtons = (MF & 7) == 6;
    const int count = defs.size();
    for (int i = 0; i < 4; ++i) {
        VeZaviv2 *b = Cmd1[i];
        if (i < count && !defs[i].caption.isEmpty()) {
            b->setCaption(defs[i].caption);
            b->setTag(QString::number(defs[i].value));
            b->setPicture(defs[i].picture ? bv::IconStore::imgLbot(defs[i].picture) : QPixmap());
            b->show();
        } else {
            b->setCaption(QString());
            b->setTag(QString());
            b->setPicture(QPixmap());
            b->hide();
        }
    }
    // Styles 0, 2 and 7 end with the single Aceptar button, and that button gets StrongFocus.
    if ((MF & 7) == 0 || (MF & 7) == 2 || (MF & 7) == 7)
        Cmd1[0]->setFocusPolicy(Qt::StrongFocus);

    // Layout for two buttons with W = 4500: lefts[0] = 1500 - 600 = 900 and lefts[1] = 4500 - 900
    // - 1200 = 2400, so the pair is placed symmetrically. Three buttons reuse lefts[1] from the
    // table above to find the left margin.
    switch (count) {
    case 1:
        lefts[0] = (W - widths[0]) / 2;
        break;
    case 2:
        lefts[0] = W / 3 - widths[0] / 2;
        lefts[1] = W - lefts[0] - widths[0];
        break;
    case 3:
        lefts[0] = (lefts[1] - widths[0]) / 2;
        lefts[1] = (W - widths[1]) / 2;
        lefts[2] = W - widths[1] - lefts[0];
        break;
    case 4:
        lefts[0] = 75;
        lefts[1] = 1125;
        lefts[2] = 2205;
        lefts[3] = 3330;
        for (double &w : widths)
            w = 1000;
        break;
    default:
        break;
    }
    // Hidden buttons are given a geometry too, so all four always have a defined place.
    for (int i = 0; i < 4; ++i)
        Cmd1[i]->setGeometry(twips(lefts[i]), twips(top), twips(widths[i]), twips(bh));
}

void MsgFrm::SetDefaultButton(qint32 MF)
{
    // Bits 256 and 512 choose the default: 0 gives the first button, 256 the second, 512 the
    // third. 768 keeps the previous DefaultButton, or 1 if none was set yet.
    switch (MF & 768) {
    case 0: DefaultButton = 1; break;
    case 256: DefaultButton = 2; break;
    case 512: DefaultButton = 3; break;
    default:
        if (DefaultButton == 0)
            DefaultButton = 1;
        break;
    }
}

void MsgFrm::SetDisplayIcon(qint32 MF, short ID)
{
    // ID 0 addresses the message panel's labels; any other value addresses the input panel's.
    QLabel *image = ID == 0 ? P1 : iPic;
    QLabel *title = ID == 0 ? LblTitle : iTitle;
    QLabel *message = ID == 0 ? lblmsg : iMsg;
    const int designLeft = ID == 0 ? twips(375) : twips(405);
    const int n = bv::IconStore::stripIconForFlags(MF);
    // Without an icon the title moves left to the message's x, taking the icon's space.
    if (n == 0) {
        image->hide();
        title->move(message->x(), title->y());
        return;
    }
    // The icon is rendered over BalloonColor, so it matches the panel behind it. Its strip number
    // is kept in the "Icon" property.
    image->setPixmap(bv::IconStore::stripIcon(n, BalloonColor));
    image->setProperty("Icon", n);
    image->show();
    title->move(designLeft, title->y());
}

bool MsgFrm::PressAccessKey(int key)
{
    // Only letters A to Z can be access keys.
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return false;
    const QChar letter = QChar(key).toLower();
    // Scans Cmd1[0] to Cmd1[2]. The first visible button whose letter after the first '&' matches,
    // in any case, is clicked. Example: "&No" answers N or n.
    for (int i = 0; i < 3; ++i) {
        VeZaviv2 *b = Cmd1[i];
        if (b->isHidden())
            continue;
        const QString c = b->caption();
        const int amp = c.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= c.size())
            continue;
        if (c.at(amp + 1).toLower() == letter) {
            b->click();
            return true;
        }
    }
    return false;
}

// Decides what Escape means. With custom captions, the first visible button captioned Cancelar
// (ampersands and outer spaces ignored, any case) gives its value. With the fixed sets, a Cancel
// button (2) wins at once, otherwise No (7) if shown, otherwise 0. Example: Si and No give 7;
// Aceptar alone gives 0.
int MsgFrm::escapeValue() const
{
    int no = 0;
    for (VeZaviv2 *b : Cmd1) {
        if (b->isHidden())
            continue;
        const int v = b->tag().toInt();
        if (m_customButtons) {
            if (withoutAmpersand(b->caption()).trimmed().compare(QStringLiteral("Cancelar"),
                                                                 Qt::CaseInsensitive) == 0)
                return v;
            continue;
        }
        if (v == 2)
            return 2;
        if (v == 7)
            no = 7;
    }
    return no;
}

void MsgFrm::buttonClicked(VeZaviv2 *button)
{
    // The numeric and date entries are tidied only on Accept, before inputResult reads them.
    if (button == iCmd[1]) {
        TxtN->normalise();
        TxtF->normalise();
    }
    ButtonResult = short(button->tag().toInt());
    // The dialog always ends as Accepted; the real answer is the tag held in ButtonResult.
    done(QDialog::Accepted);
}

void MsgFrm::reject()
{
    // On the input panel, Escape works like the Cancel button, leaving -1.
    if (!F1[1]->isHidden()) {
        iCmd[0]->click();
        return;
    }
    const int v = escapeValue();
    if (v == 0)
        return; // no button that means "no": the box stays up
    // The matching visible button is clicked, so Escape goes through the same buttonClicked path
    // as a mouse click.
    for (VeZaviv2 *b : Cmd1) {
        if (!b->isHidden() && b->tag().toInt() == v) {
            b->click();
            return;
        }
    }
}

void MsgFrm::keyPressEvent(QKeyEvent *e)
{
    // Shift and keypad are ignored, so capital letters still act as access keys. Ctrl, Alt and
    // other modifiers go to QDialog unchanged.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!F1[0]->isHidden() && !e->isAutoRepeat() && mods == Qt::NoModifier &&
        e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        if (PressAccessKey(e->key()))
            return;
    }
    QDialog::keyPressEvent(e);
}

void MsgFrm::focusDefault()
{
    if (!F1[0]->isHidden()) {
        VeZaviv2 *target = nullptr;
        // Focus goes to the default button if it is visible, otherwise to the first visible
        // button.
        if (DefaultButton >= 1 && DefaultButton <= 4 && !Cmd1[DefaultButton - 1]->isHidden())
            target = Cmd1[DefaultButton - 1];
        for (int i = 0; !target && i < 4; ++i)
            if (!Cmd1[i]->isHidden())
                target = Cmd1[i];
        if (target)
            target->setFocus(Qt::ActiveWindowFocusReason);
    } else if (!F1[1]->isHidden()) {
        // The entry is chosen by data type: 0 is text, 6 is date, and anything else is a number.
        QLineEdit *entry = m_tipodato == 0 ? static_cast<QLineEdit *>(TxtC)
                           : m_tipodato == 6 ? static_cast<QLineEdit *>(TxtF)
                                             : static_cast<QLineEdit *>(TxtN);
        if (!entry->hasFocus()) {
            entry->setFocus(Qt::ActiveWindowFocusReason);
            // Puts the cursor at the end without selecting, so a default value is not replaced by
            // the first key pressed.
            entry->end(false);
        }
    }
}

bool MsgFrm::event(QEvent *e)
{
    // focusDefault runs after QDialog has handled the show or activation, so its focus choice is
    // the one that stays.
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        focusDefault();
    return r;
}

short MsgFrm::msg_Box(const QString &mPrompt, qint32 mFlags, const QString &mCaption, bool NoPointer,
                      const QString &Btn1, const QString &Btn2, const QString &Btn3, quint32 Mcolor,
                      float X, float Y, short Intensity, const QString &Btn4, quint8 *Ancho)
{
    bv::MessageRequest r;
    r.prompt = mPrompt;
    r.flags = mFlags;
    r.caption = mCaption;
    r.noPointer = NoPointer;
    r.btn1 = Btn1;
    r.btn2 = Btn2;
    r.btn3 = Btn3;
    r.btn4 = Btn4;
    r.color = Mcolor;
    r.x = X;
    r.y = Y;
    r.intensity = Intensity;
    // Ancho is in and out: a null pointer means 0, and the capped width is written back after
    // preparing.
    r.ancho = Ancho ? *Ancho : 0;
    prepareMessage(r);
    if (Ancho)
        *Ancho = r.ancho;
    // ButtonResult is reset before exec, so a box closed without any button returns 0.
    ButtonResult = 0;
    exec();
    return ButtonResult;
}

// ---------------------------------------------------------------------------------------------
// Input panel

void MsgFrm::prepareInput(const bv::InputRequest &r)
{
    F1[0]->hide();
    setInnerSize(twips(DesignWidthTwips), height());
    iTitle->setText(r.caption);
    iMsg->setText(r.prompt);
    BalloonColor = balloonColor(r.color);
    if (r.intensity != 0)
        setProperty("Tag", QString::number(r.intensity));
    m_tipodato = r.tipodato;
    m_clave = r.clave;

    QFrame *panel = F1[1];
    fillPanel(panel, BalloonColor);
    const int panelWidth = width() - 30;
    panel->setGeometry(8, 30, panelWidth, panel->height());
    panel->show();

    const int labelWidth = twips(panelWidth * 15 - 130);
    const int labelHeight = qMax(iMsg->heightForWidth(labelWidth), iMsg->fontMetrics().height());
    iMsg->resize(labelWidth, labelHeight);

    TxtC->hide();
    TxtN->hide();
    TxtF->hide();
    // Entries sit 300 twips under the message's bottom. TxtC also takes the label's width, while
    // TxtN and TxtF keep their own widths.
    const int entryTop = iMsg->y() + labelHeight + twips(300);
    TxtC->setGeometry(iMsg->x(), entryTop, labelWidth, TxtC->height());
    TxtN->move(iMsg->x(), entryTop);
    TxtF->move(iMsg->x(), entryTop);

    // A default counts only when it is valid, not null, and not an empty string.
    const bool hasDefault = r.vdefecto.isValid() && !r.vdefecto.isNull() &&
                            !r.vdefecto.toString().isEmpty();
    if (r.tipodato == 0) {
        TxtC->setPasswordChar(r.clave ? QStringLiteral("*") : QString());
        // A length of 0 allows up to 32767 characters.
        TxtC->setMaxLength(r.longitud > 0 ? r.longitud : 32767);
        TxtC->show();
        if (hasDefault) {
            TxtC->setText(r.vdefecto.toString());
            TxtC->end(false);
        }
    } else if (r.tipodato == 6) {
        TxtF->show();
        if (hasDefault) {
            if (r.vdefecto.typeId() == QMetaType::QDate || r.vdefecto.typeId() == QMetaType::QDateTime)
                TxtF->setDate(r.vdefecto.toDate());
            else {
                TxtF->setText(r.vdefecto.toString());
                TxtF->normalise();
            }
        }
    } else {
        // Decimals are set whenever either decimals or integer digits are given, so a request for
        // integers only sets 0 decimals.
        if (r.decimales > 0 || r.enteros > 0)
            TxtN->setDecimales(r.decimales);
        if (r.enteros > 0)
            TxtN->setEnteros(r.enteros);
        TxtN->show();
        if (hasDefault) {
            bool ok = false;
            double v = r.vdefecto.toDouble(&ok);
            // If the value does not convert directly, it is retried with commas turned into
            // points. Example: "3,5" becomes 3.5.
            if (!ok)
                v = QString(r.vdefecto.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                TxtN->setValue(v);
        }
    }

    // TxtC always has its geometry, even when hidden, so its bottom and right edges anchor the
    // buttons whichever entry is shown. Accept is flush with that right edge, and Cancel sits 70
    // twips to its left.
    const int buttonTop = TxtC->geometry().bottom() + 1 + twips(70);
    const int acceptLeft = TxtC->geometry().right() + 1 - iCmd[1]->width();
    iCmd[1]->move(acceptLeft, buttonTop);
    iCmd[0]->move(acceptLeft - twips(70) - iCmd[0]->width(), buttonTop);
    iCmd[0]->setPicture(bv::IconStore::imgLbot(6));
    iCmd[1]->setPicture(bv::IconStore::imgLbot(12));
    iCmd[0]->show();
    iCmd[1]->show();

    // The panel height is the bottom of the buttons multiplied by 15, plus 115, passed through
    // twips(); the window then adds the same 65 as the message panel.
    const int panelHeight = twips((buttonTop + iCmd[0]->height()) * 15 + 115);
    panel->resize(panelWidth, panelHeight);
    setInnerSize(width(), panelHeight + 65);

    DrawBalloon(r.noPointer, float(r.x), float(r.y));
    SetDisplayIcon(r.flags, 1);
}

QVariant MsgFrm::inputResult() const
{
    // Cancel returns "-1" for a password entry and an empty string otherwise.
    if (ButtonResult == -1)
        return m_clave ? QStringLiteral("-1") : QString();
    if (m_tipodato == 0)
        return TxtC->text();
    if (m_tipodato == 6)
        return TxtF->text();
    // Any data type other than 0 or 6 returns the numeric entry's value.
    return TxtN->value();
}

QVariant MsgFrm::input_box(const QString &mPrompt, qint32 mFlags, const QString &mCaption, int Tipodato,
                           const QVariant &Vdefecto, quint8 Longitud, quint8 Enteros, quint8 Decimales,
                           bool NoPointer, quint32 Mcolor, float X, float Y, short Intensity, bool mClave)
{
    bv::InputRequest r;
    r.prompt = mPrompt;
    r.flags = mFlags;
    r.caption = mCaption;
    r.tipodato = Tipodato;
    r.vdefecto = Vdefecto;
    r.longitud = Longitud;
    r.enteros = Enteros;
    r.decimales = Decimales;
    r.noPointer = NoPointer;
    r.color = Mcolor;
    r.x = X;
    r.y = Y;
    r.intensity = Intensity;
    r.clave = mClave;
    prepareInput(r);
    // Preset to -1 so that a box left without pressing accept reads as cancelled.
    ButtonResult = -1;
    exec();
    return inputResult();
}
