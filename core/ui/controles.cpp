/*
 * Input controls built on Qt widgets. PictureButton paints its own gradient face, picture and
 * caption. TextField adds a chosen password mask, a magnifier action, and keyDown and keyPress
 * signals through which a handler can replace or drop a typed character. NumberField and DateField
 * build on TextField: each limits typing with a validator and rewrites the text into a fixed form
 * on focus loss or Return. NumberField uses the decimal comma and digit limits; DateField uses
 * dd/MM/yyyy. CheckBox sends keys through the same keyPress hook, and HelpBar shows the TextoAyuda
 * property of the focused widget or of its nearest ancestor that has one.
 */
#include "controles.h"

#include "iconstore.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QStyleOptionFocusRect>
#include <cmath>

namespace bv {

// ---------------------------------------------------------------------------------------------
// PictureButton

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent)
{
    init();
}

PictureButton::PictureButton(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    init();
    setCaption(caption);
}

void PictureButton::init()
{
    m_foreColor = palette().color(QPalette::ButtonText);
    // Dark blue (red 0, green 0, blue 192) for the caption while the mouse is over an enabled
    // button.
    m_foreHover = QColor(0, 0, 0xC0); // &H00C00000
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // clickedIndex carries m_index, so one handler can serve several buttons and still tell them
    // apart.
    connect(this, &QAbstractButton::clicked, this, [this] { emit clickedIndex(m_index); });
}

void PictureButton::setCaption(const QString &caption)
{
    setText(caption);
    updateGeometry();
    update();
}

void PictureButton::setForeColor(const QColor &c)
{
    m_foreColor = c;
    update();
}

void PictureButton::setForeHover(const QColor &c)
{
    m_foreHover = c;
    update();
}

void PictureButton::setPicture(const QPixmap &pm)
{
    m_picture = pm;
    updateGeometry();
    update();
}

QSize PictureButton::sizeHint() const
{
    const QFontMetrics fm(font());
    QString shown = text();
    // Example: caption "&Aceptar" is measured as "Aceptar", and a 16-pixel picture adds 22. The
    // hint is at least 60 wide and 25 high.
    shown.remove(QLatin1Char('&'));
    int w = fm.horizontalAdvance(shown) + 20;
    if (!m_picture.isNull())
        w += m_picture.width() + 6;
    return {qMax(w, 60), qMax(fm.height() + 10, 25)};
}

void PictureButton::enterEvent(QEnterEvent *e)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void PictureButton::leaveEvent(QEvent *e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void PictureButton::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool down = isDown();
    QLinearGradient g(0, 0, 0, height());
    if (!isEnabled()) {
        g.setColorAt(0, QColor(240, 240, 240));
        g.setColorAt(1, QColor(225, 225, 225));
    } else if (down) {
        g.setColorAt(0, QColor(210, 215, 225));
        g.setColorAt(1, QColor(235, 238, 245));
    } else {
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, m_hover ? QColor(220, 230, 248) : QColor(228, 228, 232));
    }
    p.setBrush(g);
    p.setPen(QPen(m_hover && isEnabled() ? QColor(90, 130, 200) : QColor(140, 140, 150)));
    p.drawRoundedRect(r, 3, 3);

    QString shown = text();
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(QString(shown).remove(QLatin1Char('&')));
    const bool pic = !m_picture.isNull();
    // Divided by the device pixel ratio, so a high-DPI pixmap is laid out at its on-screen size.
    const int picW = pic ? m_picture.width() / m_picture.devicePixelRatio() : 0;
    const int gap = pic && !shown.isEmpty() ? 5 : 0;
    const int total = picW + gap + textWidth;
    // Picture and caption are centred together as one block; while pressed, both move one pixel
    // right and down.
    int x = (width() - total) / 2 + (down ? 1 : 0);
    const int dy = down ? 1 : 0;
    if (pic) {
        const int ph = m_picture.height() / m_picture.devicePixelRatio();
        if (isEnabled())
            p.drawPixmap(x, (height() - ph) / 2 + dy, m_picture);
        else {
            QStyleOption opt;  // the style reads the palette from it
            opt.initFrom(this);
            // When disabled, the style greys the picture using the palette instead of drawing it
            // as it is.
            style()->drawItemPixmap(&p, QRect(x, (height() - ph) / 2 + dy, picW, ph), Qt::AlignCenter,
                                    style()->generatedIconPixmap(QIcon::Disabled, m_picture, &opt));
        }
        x += picW + gap;
    }
    QColor tc = !isEnabled() ? QColor(150, 150, 150) : (m_hover ? m_foreHover : m_foreColor);
    p.setPen(tc);
    p.setFont(font());
    // TextShowMnemonic draws the & marker as an underline under the next letter rather than as a
    // character.
    p.drawText(QRect(x, dy, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
               shown);
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

// ---------------------------------------------------------------------------------------------
// TextField

namespace {

// A style for this one field: it masks with the chosen character and has no mask delay, so a typed
// character is hidden at once.
class MaskStyle : public QProxyStyle
{
public:
    explicit MaskStyle(QChar c) : m_char(c) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_char.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    QChar m_char;
};

QString decimalText(double v, int decimals)
{
    // Example: 3.5 with 2 decimals gives "3,50"; negative decimals count as 0.
    QString s = QString::number(v, 'f', qMax(0, decimals));
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

TextField::TextField(QWidget *parent) : QLineEdit(parent) {}

void TextField::setPasswordChar(const QString &c)
{
    // Only the first character is used; an empty string restores normal echo and the application's
    // style.
    m_passwordChar = c.left(1);
    if (m_passwordChar.isEmpty()) {
        setEchoMode(QLineEdit::Normal);
        setStyle(QApplication::style());
        return;
    }
    auto *st = new MaskStyle(m_passwordChar.at(0));
    // Parented to the field, which owns it.
    st->setParent(this);
    setStyle(st);
    setEchoMode(QLineEdit::Password);
}

// Codes are 0 for left, 1 for right and 2 for centre; setVbAlignment takes the same codes and
// treats any other value as left.
int TextField::vbAlignment() const
{
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        return 1;
    if (h & Qt::AlignHCenter)
        return 2;
    return 0;
}

void TextField::setVbAlignment(int a)
{
    setAlignment(Qt::AlignVCenter | (a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
}

void TextField::setLupa(bool on)
{
    if (on == hasLupa())
        return;
    if (on) {
        m_lupa = addAction(QIcon(IconStore::stripIcon(7)), QLineEdit::TrailingPosition);
        m_lupa->setObjectName(QStringLiteral("Lupa"));
        connect(m_lupa, &QAction::triggered, this, &TextField::lupaClicked);
    } else {
        // removeAction alone does not destroy the action, so it is deleted here.
        removeAction(m_lupa);
        delete m_lupa;
        m_lupa = nullptr;
    }
}

bool TextField::filterKey(QKeyEvent *e)
{
    // Qt's Shift, Control and Alt bits (0x02000000, 0x04000000, 0x08000000) become 1, 2 and 4
    // after the shift; & 7 drops Meta and the keypad bit.
    emit keyDown(e->key(), int(e->modifiers() >> 25) & 7);
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    const int original = t.at(0).unicode();
    int code = original;
    // Only a changed code diverts the key. A code of 0 or below 32 swallows it; any other code is
    // typed in its place unless the field is read-only.
    emit keyPress(code);
    if (code == original)
        return false;
    if (code != 0 && code >= 32 && !isReadOnly()) {
        // The new event keeps the key and modifiers; only its text is replaced.
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(QChar(code)));
        QLineEdit::keyPressEvent(&changed);
    }
    e->accept();
    return true;
}

void TextField::keyPressEvent(QKeyEvent *e)
{
    if (!filterKey(e))
        QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// NumberField

NumberField::NumberField(QWidget *parent) : TextField(parent)
{
    setVbAlignment(1);
    updateValidator();
}

void NumberField::setEnteros(int n)
{
    // At least one integer digit is kept, so the pattern always allows some digits.
    m_enteros = qMax(1, n);
    updateValidator();
}

void NumberField::setDecimales(int n)
{
    m_decimales = qMax(0, n);
    updateValidator();
}

void NumberField::setLimiteI(double v)
{
    m_min = v;
    updateValidator();
}

void NumberField::setLimiteS(double v)
{
    m_max = v;
    updateValidator();
}

void NumberField::updateValidator()
{
    // A minus sign may be typed only when the lower limit is below zero or both limits are equal,
    // which normalise reads as no range. Example: 3 integers, 2 decimals, limits 0 to 100 give
    // \d{0,3}([,.]\d{0,2})?.
    const bool negative = m_min < 0 || m_min == m_max;
    QString re = (negative ? QStringLiteral("-?") : QString()) + QStringLiteral("\\d{0,%1}").arg(m_enteros);
    if (m_decimales > 0)
        re += QStringLiteral("([,.]\\d{0,%1})?").arg(m_decimales);
    setValidator(new QRegularExpressionValidator(QRegularExpression(re), this));
}

double NumberField::value() const
{
    QString t = text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Comma and point are both accepted; empty text, or text such as "-" that does not parse,
    // reads as 0.
    return ok ? v : 0.0;
}

void NumberField::setValue(double v)
{
    setText(decimalText(v, m_decimales));
    normalise();
}

void NumberField::normalise()
{
    if (isEmpty())
        return;
    double v = value();
    // Equal limits mean no range, so clamping is skipped.
    if (m_min != m_max)
        v = qBound(m_min, v, m_max);
    const double limit = std::pow(10.0, m_enteros);
    // Example: with 3 integers and 2 decimals, the limit is 1000, so 1234,5 becomes 999,99 and
    // -1000 becomes -999,99.
    if (std::fabs(v) >= limit)
        v = std::copysign(limit - std::pow(10.0, -m_decimales), v);
    const QString t = decimalText(v, m_decimales);
    // Set only when different, so text that is already in its fixed form is left untouched.
    if (t != text())
        setText(t);
}

void NumberField::focusOutEvent(QFocusEvent *e)
{
    normalise();
    TextField::focusOutEvent(e);
}

void NumberField::keyPressEvent(QKeyEvent *e)
{
    // filterKey runs first, so a keyPress handler sees the raw point before it becomes a comma.
    if (filterKey(e))
        return;
    // The decimal point of the numeric keypad types the decimal comma.
    if (e->text() == QLatin1String(".")) {
        QKeyEvent comma(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","));
        QLineEdit::keyPressEvent(&comma);
        return;
    }
    // Normalised before the base handler runs, so whatever reacts to Return sees the final text.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        normalise();
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// DateField

DateField::DateField(QWidget *parent) : TextField(parent)
{
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    // Any edit forgets the text that normalise last rejected.
    connect(this, &QLineEdit::textChanged, this, [this] { m_descartado.clear(); });
}

// Accepts d/m/y with a 1- or 2-digit year (below 50 means 20xx, otherwise 19xx) or a 4-digit year;
// a 3-digit or longer year is rejected. It also accepts 6 or 8 digits without slashes.
// "31/02/2024" is not a real date and gives a null date.
QDate DateField::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d;
    const QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() == 3) {
        bool okD, okM, okY;
        const int day = parts[0].toInt(&okD), month = parts[1].toInt(&okM);
        int year = parts[2].toInt(&okY);
        if (!okD || !okM || !okY || parts[2].size() == 3 || parts[2].size() > 4)
            return {};
        if (parts[2].size() <= 2)
            year += year < 50 ? 2000 : 1900;
        d = QDate(year, month, day);
    } else if (parts.size() == 1 && (t.size() == 6 || t.size() == 8)) {
        // Split as 2, 2 and the rest: "050324" becomes 05/03/24, which is 5 March 2024, and
        // "05032024" becomes 05/03/2024.
        return parse(t.left(2) + QLatin1Char('/') + t.mid(2, 2) + QLatin1Char('/') + t.mid(4));
    }
    return d.isValid() ? d : QDate();
}

QDate DateField::date() const
{
    return parse(text());
}

void DateField::setDate(const QDate &d)
{
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    // Kept as the text to restore when later input is empty or invalid and the field does not
    // accept nulls.
    m_lastGood = text();
}

void DateField::normalise()
{
    // An empty field stays empty only when m_nulo allows it; otherwise the last good date returns.
    if (text().trimmed().isEmpty()) {
        if (m_nulo) {
            clear();
            m_lastGood.clear();
        } else {
            setText(m_lastGood);
        }
        return;
    }
    const QDate d = parse(text());
    if (d.isValid()) {
        setDate(d);
    } else {
        const QString escrita = text().trimmed();
        setText(m_nulo ? QString() : m_lastGood);
        // Assigned after setText, because the textChanged that setText emits clears m_descartado.
        m_descartado = escrita;
    }
}

void DateField::focusOutEvent(QFocusEvent *e)
{
    normalise();
    TextField::focusOutEvent(e);
}

void DateField::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        normalise();
    TextField::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(QWidget *parent) : QCheckBox(parent) {}

void CheckBox::setAlineacion(int a)
{
    m_alineacion = a;
    // A value of 1 puts the box to the right of its caption by reversing the layout direction; any
    // other value keeps it on the left.
    setLayoutDirection(a == 1 ? Qt::RightToLeft : Qt::LeftToRight);
}

void CheckBox::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    if (t.size() == 1) {
        int code = t.at(0).unicode();
        emit keyPress(code);
        // A handler that sets code to 0 swallows the key; any other value, changed or not, lets
        // the original key through.
        if (code == 0) {
            e->accept();
            return;
        }
    }
    QCheckBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// HelpBar

HelpBar::HelpBar(QWidget *parent) : QLabel(parent)
{
    // Hears every focus change in the application; focusMoved ignores those in other windows.
    connect(qApp, &QApplication::focusChanged, this, &HelpBar::focusMoved);
}

void HelpBar::focusMoved(QWidget *, QWidget *now)
{
    if (!now || now->window() != window())
        return;
    // Walks from the focused widget up to the window, but not the window itself. The first
    // TextoAyuda found wins, even an empty one; if none is found, the bar is cleared.
    for (QWidget *w = now; w && w != window(); w = w->parentWidget()) {
        const QVariant v = w->property("TextoAyuda");
        if (v.isValid()) {
            setText(v.toString());
            return;
        }
    }
    clear();
}

} // namespace bv
