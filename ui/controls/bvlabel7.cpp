/*
 * Implements a clickable one-line label that lights up while the pointer rests on it. A mouse move
 * with no button held starts a 1 ms timer. On each tick the timer asks whether the widget under
 * the pointer is this control or one of its children. While it is, the frame, the gradient and the
 * hover colour show; on the first tick where it is not, they are removed, the balloon hides and
 * the timer stops. Setters report changes through propertyChanged, and ReadProperties and
 * WriteProperties exchange values with the host's bag, an absent key meaning its default.
 */
#include "bvlabel7.h"

#include "balloontip.h"
#include "conversion.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using bv::oleColor;
using bv::twips;

namespace {

constexpr quint32 kFrameColour = 0x00D0AEB1;
// The text an unsaved control shows, and the value WriteProperties leaves out.
constexpr char kDefaultText[] = "Texto Etiqueta";

// The hover frame: a rounded rectangle, border only.
class HoverFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(oleColor(kFrameColour), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 4, 4);
    }
};

// 398 x 17 pixels, near white at the top shading to pale blue at the bottom.
QPixmap hoverPicture()
{
    QImage img(398, 17, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 17);
    g.setColorAt(0, QColor(252, 253, 254));
    g.setColorAt(1, QColor(205, 225, 248));
    p.fillRect(img.rect(), g);
    p.end();
    return QPixmap::fromImage(img);
}

// Keys match whatever their case, so "visible" and "Visible" read the same; of two keys differing
// only in case, the first in the map's order wins.
QVariant lookup(const QVariantMap &bag, const QString &key)
{
    for (auto it = bag.cbegin(); it != bag.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

BvLabel7::BvLabel7(QWidget *parent, Build build) : QWidget(parent), m_build(build)
{
    setObjectName(QStringLiteral("BvLabel7"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setBackColor(0x00FFFFFF);
    resize(twips(4800), twips(330));

    // Back to front: frame, hover picture, icon, text.
    m_frame = new HoverFrame(this);
    m_frame->setObjectName(QStringLiteral("Sh"));
    m_img = new QLabel(this);
    m_img->setObjectName(QStringLiteral("Img"));
    m_img->setScaledContents(true);
    m_img->setPixmap(hoverPicture());
    m_img->hide();
    if (m_build == Build::Manager) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("Image5"));
        m_icon->setScaledContents(true);
        m_icon->setGeometry(twips(75), 0, twips(240), twips(255));
    }
    m_label = new QLabel(QStringLiteral("Label1"), this);
    m_label->setObjectName(QStringLiteral("Label"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    QFont design(QStringLiteral("Tahoma"));
    design.setPointSizeF(8.25);
    m_label->setFont(design);
    m_label->move(twips(m_build == Build::Manager ? 465 : 90), 0);
    // The parts let mouse events through, so presses, moves and releases over the text or pictures
    // reach the control itself.
    for (QWidget *w : {static_cast<QWidget *>(m_frame), static_cast<QWidget *>(m_img),
                       static_cast<QWidget *>(m_label)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_icon)
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame->setGeometry(0, 0, width(), height());
    setTextColour(0x00A26343);

    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setObjectName(QStringLiteral("HoverTimer"));
    // With a 1 ms interval the check runs on practically every pass of the event loop while the
    // timer is active.
    m_hoverTimer->setInterval(1);
    connect(m_hoverTimer, &QTimer::timeout, this, &BvLabel7::hoverTick);

    // A control placed by its host starts as if loaded with no stored values.
    ReadProperties({});
    // The first check with the pointer away hides the frame shown at its design place.
    m_hoverTimer->start();
}

BvLabel7::~BvLabel7() = default;

// While ReadProperties holds its signal blocker these emissions are dropped.
void BvLabel7::mark(const char *name)
{
    emit propertyChanged(QString::fromLatin1(name));
}

// Changes only the displayed colour; m_normalColour, which the end of a hover restores, stays as
// it was.
void BvLabel7::setTextColour(quint32 colour)
{
    m_currentColour = colour;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, oleColor(colour));
    m_label->setPalette(pal);
}

void BvLabel7::SetForeColor(quint32 colour)
{
    m_normalColour = colour;
    setTextColour(colour);
    mark("ForeColor");
}

void BvLabel7::SetEnabled(bool enabled)
{
    // Only the flag changes; the widget's own enabled state is not touched.
    m_enabledFlag = enabled;
    mark("Enabled");
}

QFont BvLabel7::Font() const
{
    return m_label->font();
}

void BvLabel7::SetFont(const QFont &font)
{
    m_label->setFont(font);
    showText();
    mark("Font");
}

void BvLabel7::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    if (m_icon)
        m_icon->setPixmap(picture);
    mark("Picture");
}

QString BvLabel7::Texto() const
{
    return m_text;
}

void BvLabel7::SetTexto(const QString &text)
{
    m_text = text;
    showText();
    mark("Texto");
}

void BvLabel7::showText()
{
    // A text longer than the control ends in "…" at its right edge instead of being cut.
    const int room = width() - m_label->x() - 2;
    // Example: a control 320 wide with the label at x 31 leaves 287 pixels. When the label starts
    // at or past the right edge, room is not positive and the whole text is set. m_text always
    // keeps the full text, which Texto returns.
    m_label->setText(room > 0 ? m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, room) : m_text);
    m_label->adjustSize();
}

void BvLabel7::setStoredTop(float v) { m_top = v; mark("Top"); }
void BvLabel7::setStoredLeft(float v) { m_left = v; mark("Left"); }
void BvLabel7::setStoredHeight(float v) { m_height = v; mark("Height"); }
void BvLabel7::setStoredWidth(float v) { m_width = v; mark("Width"); }
void BvLabel7::setStoredTag(const QString &v) { m_tag = v; mark("Tag"); }
void BvLabel7::setStoredToolTipText(const QString &v) { m_toolTipText = v; mark("ToolTipText"); }
void BvLabel7::setStoredVisible(bool v) { m_visible = v; mark("Visible"); }

quint32 BvLabel7::backColor() const
{
    // layoutParts copies the host's background into this palette on every resize, so while the
    // control has a parent a value set here holds only until the next resize.
    return bv::toOle(palette().color(QPalette::Window));
}

void BvLabel7::setBackColor(quint32 colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, oleColor(colour));
    setPalette(pal);
    mark("BackColor");
}

bool BvLabel7::hoverLookShown() const
{
    return !m_frame->isHidden();
}

bool BvLabel7::hoverCheckRunning() const
{
    return m_hoverTimer->isActive();
}

void BvLabel7::Globo(const QString &valor, const QString &titulo, int icono)
{
    delete m_balloon; // a later call replaces the earlier balloon
    // The balloon starts hidden; event() shows it on the next tooltip request and hides it when
    // the pointer leaves.
    m_balloon = new bv::BalloonTip(valor, titulo, icono, this);
}

void BvLabel7::Globo(const QString &valor)
{
    Globo(valor, QStringLiteral("Copias"), 2);
}

bool BvLabel7::pointerIsOver() const
{
    // The cursor position is global, so the answer holds even while the control receives no mouse
    // events.
    const QWidget *w = QApplication::widgetAt(QCursor::pos());
    return w && (w == this || isAncestorOf(w));
}

void BvLabel7::hoverTick()
{
    // Leaving clears m_hovered so that the next plain mouse move starts the timer again.
    if (!pointerIsOver()) {
        m_hoverTimer->stop();
        m_hovered = false;
        if (hoverLookShown())
            setHoverLook(false);
        if (m_balloon)
            m_balloon->hide();
        return;
    }
    if (!hoverLookShown())
        setHoverLook(true);
}

void BvLabel7::setHoverLook(bool on)
{
    if (on) {
        m_frame->setGeometry(0, 0, width(), height());
        const int inset = twips(30);
        // The gradient is stretched into the rectangle left after trimming twips(30) from each
        // side, so the frame's border stays visible around it.
        m_img->setGeometry(inset, inset, width() - 2 * inset, height() - 2 * inset);
        m_img->show();
        m_frame->show();
        setTextColour(HoverColour);
    } else {
        m_img->hide();
        m_frame->hide();
        setTextColour(m_normalColour);
    }
}

void BvLabel7::mouseMoveEvent(QMouseEvent *event)
{
    // A drag that passes over the label leaves its hover state alone, so that the next plain
    // arrival still lights it.
    if (event->buttons() == Qt::NoButton && !m_hovered) {
        m_hovered = true;
        m_hoverTimer->start();
    }
    QWidget::mouseMoveEvent(event);
}

void BvLabel7::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void BvLabel7::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: the first already clicked.
    event->accept();
}

void BvLabel7::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    // A click needs a left press and a left release inside the control; releasing outside, after
    // dragging off, cancels it.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void BvLabel7::layoutParts()
{
    const int h = height();
    if (m_build == Build::Manager) {
        // Example: a height of 22 and an icon 17 high give an icon top of 2; the text then goes
        // twips(30) below it.
        const int iconTop = (h - m_icon->height()) / 2;
        m_icon->move(twips(75), iconTop);
        m_label->move(twips(465), iconTop + twips(30));
    } else {
        // Without an icon the text sits a fifth of the height down.
        m_label->move(twips(90), h / 5);
    }
    showText();
    // A visible frame follows the new size; a hidden one is sized again when the hover look next
    // appears.
    if (hoverLookShown())
        m_frame->setGeometry(0, 0, width(), height());
    // The control takes the background of the window that holds it.
    if (QWidget *host = parentWidget()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, host->palette().color(host->backgroundRole()));
        setPalette(pal);
    }
}

void BvLabel7::resizeEvent(QResizeEvent *event)
{
    layoutParts();
    QWidget::resizeEvent(event);
}

bool BvLabel7::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (m_balloon) {
            m_balloon->showAt(static_cast<QHelpEvent *>(event)->globalPos());
            // With a balloon the request is consumed, so the standard tooltip does not appear;
            // without one it goes to QWidget as usual.
            return true;
        }
    } else if (event->type() == QEvent::Leave) {
        if (m_balloon)
            m_balloon->hide();
    }
    return QWidget::event(event);
}

void BvLabel7::WriteProperties(QVariantMap &bag) const
{
    // Left out as defaults: ForeColor and backColor equal to HoverColour, Enabled false, the host
    // window's font, kDefaultText, zero placement values, empty tag and tooltip text, and visible
    // true.
    const QFont hostFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (m_normalColour != HoverColour)
        bag.insert(QStringLiteral("ForeColor"), m_normalColour);
    if (m_enabledFlag)
        bag.insert(QStringLiteral("Enabled"), true);
    if (Font() != hostFont)
        bag.insert(QStringLiteral("Font"), Font());
    if (m_build == Build::Manager && !m_picture.isNull())
        bag.insert(QStringLiteral("Picture"), m_picture);
    if (Texto() != QLatin1String(kDefaultText))
        bag.insert(QStringLiteral("Texto"), Texto());
    if (m_build == Build::Agenda) {
        if (m_top != 0) bag.insert(QStringLiteral("Top"), m_top);
        if (m_left != 0) bag.insert(QStringLiteral("Left"), m_left);
        if (m_height != 0) bag.insert(QStringLiteral("Height"), m_height);
        if (m_width != 0) bag.insert(QStringLiteral("Width"), m_width);
        if (!m_tag.isEmpty()) bag.insert(QStringLiteral("Tag"), m_tag);
        // This key and "backColor" are spelled in a different case from the others; reading
        // ignores case, so both load.
        if (!m_visible) bag.insert(QStringLiteral("visible"), false);
        if (!m_toolTipText.isEmpty()) bag.insert(QStringLiteral("ToolTipText"), m_toolTipText);
        if (backColor() != HoverColour) bag.insert(QStringLiteral("backColor"), backColor());
    }
}

void BvLabel7::ReadProperties(const QVariantMap &bag)
{
    // Each key absent from the bag takes the given default, so an empty bag, as the constructor
    // passes, resets every value.
    auto get = [&bag](const char *key, const QVariant &def) {
        const QVariant v = lookup(bag, QString::fromLatin1(key));
        return v.isValid() ? v : def;
    };
    const QFont hostFont = parentWidget() ? parentWidget()->font() : m_label->font();
    const QSignalBlocker quiet(this);
    // SetForeColor also sets the displayed colour, so a load during a hover shows the normal
    // colour until the next hover begins.
    SetForeColor(get("ForeColor", HoverColour).toUInt());
    m_enabledFlag = get("Enabled", false).toBool();
    SetFont(get("Font", hostFont).value<QFont>());
    if (m_build == Build::Manager)
        SetPicture(get("Picture", QPixmap()).value<QPixmap>());
    SetTexto(get("Texto", QString::fromLatin1(kDefaultText)).toString());
    if (m_build == Build::Agenda) {
        m_top = get("Top", 0).toFloat();
        m_left = get("Left", 0).toFloat();
        m_height = get("Height", 0).toFloat();
        m_width = get("Width", 0).toFloat();
        m_tag = get("Tag", QString()).toString();
        m_visible = get("visible", true).toBool();
        m_toolTipText = get("ToolTipText", QString()).toString();
        setBackColor(get("backColor", HoverColour).toUInt());
    }
}
