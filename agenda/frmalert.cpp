/*
 * A frameless, always-on-top tool window that shows without taking focus and deletes itself once
 * closed. DisplayAlert takes the next place from the shared ContadorAvisos, fixes the bottom-right
 * anchor and starts tmrOpen. abrirPaso then grows the window every 10 ms until it reaches full
 * height, tmrAlert holds it for the given duration, and cerrarPaso shrinks it every 10 ms until it
 * closes. colocar keeps the bottom edge at m_base, so the window grows and shrinks upward. The
 * event filter on the child widgets drives the hover look, hides the alert from the close glyph,
 * or emits textoPulsado and closes from the text.
 */
#include "frmalert.h"

#include "conversion.h"
#include "formularios.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>

// Shared by every alert. The newest alert resets it when it closes, even while older ones still
// show, so the next alert starts again at the bottom place.
qint16 ContadorAvisos = 0;

namespace {
constexpr int kPaso = 2;      // 30 twips a step
constexpr int kMinimo = 8;    // 120 twips: the alert leaves below this height
constexpr int kInicial = 6;   // 90 twips
constexpr int kBorde = 1;     // the thin frame on each side

// The text colour. It also paints the form's own background, which shows only as the kBorde frame
// around picBackground.
QColor texto()
{
    return bv::oleColor(0x00964B24);
}

// The face: a pale blue gradient.
class Fondo : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A vertical gradient, from the top edge to the bottom edge of the face.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, bv::oleColor(0x00FEF0DA));
        g.setColorAt(1, bv::oleColor(0x00F5E9DF));
        p.fillRect(rect(), g);
    }
};
} // namespace

FrmAlert::FrmAlert(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAlert"));
    bv::registerForm(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("#frmAlert { background: %1; }").arg(texto().name()));

    picBackground = new Fondo(this);
    picBackground->setObjectName(QStringLiteral("picBackground"));
    picBackground->setGeometry(kBorde, kBorde, bv::twips(2055), bv::twips(1005));
    picBackground->setMouseTracking(true);
    // Filtered so that moving onto the bare face clears the underline and the close glyph's
    // highlight.
    picBackground->installEventFilter(this);

    imgInfo = new QLabel(picBackground);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    imgInfo->setPixmap(style()->standardPixmap(QStyle::SP_MessageBoxInformation).scaled(16, 16));
    imgInfo->setGeometry(4, 3, 16, 16);

    QFont tahoma(QStringLiteral("Tahoma"), 8);
    tahoma.setBold(true);
    Label1 = new QLabel(QStringLiteral("Agenda"), picBackground);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma);
    Label1->setAlignment(Qt::AlignCenter);
    // Leaves 20 px on each side: the icon on the left, the close glyph on the right.
    Label1->setGeometry(20, 3, picBackground->width() - 40, 16);

    lblAlert = new QLabel(QStringLiteral("Existen avisos pendientes"), picBackground);
    lblAlert->setObjectName(QStringLiteral("lblAlert"));
    lblAlert->setFont(tahoma);
    lblAlert->setAlignment(Qt::AlignCenter);
    lblAlert->setWordWrap(true);
    lblAlert->setGeometry(6, 24, picBackground->width() - 12, picBackground->height() - 30);
    lblAlert->setCursor(Qt::PointingHandCursor);
    lblAlert->setMouseTracking(true);
    lblAlert->installEventFilter(this);
    for (QLabel *l : {Label1, lblAlert}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, texto());
        l->setPalette(p);
    }

    // The close control is a plain label; its click is caught in eventFilter.
    Image1 = new QLabel(QStringLiteral("\u00D7"), picBackground);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setGeometry(picBackground->width() - 18, 2, 16, 16);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);

    tmrOpen = new QTimer(this);
    tmrOpen->setObjectName(QStringLiteral("tmrOpen"));
    tmrOpen->setInterval(10);
    tmrAlert = new QTimer(this);
    tmrAlert->setObjectName(QStringLiteral("tmrAlert"));
    tmrClose = new QTimer(this);
    tmrClose->setObjectName(QStringLiteral("tmrClose"));
    tmrClose->setInterval(10);
    connect(tmrOpen, &QTimer::timeout, this, &FrmAlert::abrirPaso);
    // Acts as a one-shot: the hold ends once, then the shrinking starts.
    connect(tmrAlert, &QTimer::timeout, this, [this] {
        tmrAlert->stop();
        tmrClose->start();
    });
    connect(tmrClose, &QTimer::timeout, this, &FrmAlert::cerrarPaso);
}

int FrmAlert::alturaCompleta() const
{
    return picBackground->height() + 2 * kBorde;
}

void FrmAlert::DisplayAlert(const QString &messageText, int duration)
{
    // Incremented before it is read, so the first alert gets place 1 at the bottom.
    ++ContadorAvisos;
    Numero = ContadorAvisos;
    lblAlert->setText(messageText);
    tmrAlert->setInterval(duration);

    QScreen *pantalla = QGuiApplication::primaryScreen();
    // Without a primary screen the alert falls back to a 1024×768 area.
    const QRect area = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
    const int ancho = picBackground->width() + 2 * kBorde;
    // The bottom edge: the bottom of the work area, one full alert higher for each place below.
    m_base = area.bottom() + 1 - alturaCompleta() * (Numero - 1);
    // QRect::right() is one less than left + width, so the +1 puts the right edge flush with the
    // work area; the same holds for bottom() above.
    m_izquierda = area.right() + 1 - ancho;
    // Starts as a thin strip at the anchor; abrirPaso grows it from there.
    m_altura = kInicial;
    colocar();
    show();
    raise();
    tmrOpen->start();
}

void FrmAlert::abrirPaso()
{
    const int completa = alturaCompleta();
    if (m_altura < completa) {
        // qMin keeps the last step from overshooting: with a full height of 71 and a height of 70,
        // the step adds only 1.
        m_altura += qMin(kPaso, completa - m_altura);
        colocar();
        return;
    }
    tmrOpen->stop();
    tmrAlert->start();
}

void FrmAlert::cerrarPaso()
{
    // Checked before the step, so the last height shown is at most kMinimo.
    if (m_altura <= kMinimo) {
        tmrClose->stop();
        // Only the newest alert resets the count. An older one closing leaves it, so new alerts
        // still stack above those on screen.
        if (ContadorAvisos == Numero)
            ContadorAvisos = 0;
        close();
        return;
    }
    m_altura -= kPaso;
    colocar();
}

void FrmAlert::colocar()
{
    // The top is m_base minus the height, so the bottom edge never moves while the height changes.
    setGeometry(m_izquierda, m_base - m_altura, picBackground->width() + 2 * kBorde, m_altura);
}

void FrmAlert::subrayar(bool on)
{
    QFont f = lblAlert->font();
    f.setUnderline(on);
    lblAlert->setFont(f);
    QPalette p = lblAlert->palette();
    p.setColor(QPalette::WindowText, on ? bv::oleColor(0x00000080) : texto());
    lblAlert->setPalette(p);
}

bool FrmAlert::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
        // The underline test avoids resetting the font on every mouse move.
        if (o == lblAlert && !lblAlert->font().underline())
            subrayar(true);
        else if (o == picBackground) {
            if (lblAlert->font().underline())
                subrayar(false);
            Image1->setStyleSheet(QString());
        } else if (o == Image1) {
            Image1->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(texto().name()));
        }
    } else if (e->type() == QEvent::MouseButtonRelease) {
        if (o == Image1) {
            // Only hidden: the timers go on and unload it.
            hide();
            return true;
        }
        if (o == lblAlert) {
            // The signal goes out before close(), while the widget still exists.
            emit textoPulsado();
            close();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
