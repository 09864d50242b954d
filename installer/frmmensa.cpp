/*
 * Builds the frameless progress dialog and runs its one job as soon as it is shown. The caller
 * sets Prog and either Orden or Archivo with Destino before showing it: showEvent writes the step
 * text from Prog and queues ejecutar on a zero-delay timer, so the window paints before the work
 * starts. ejecutar either extracts the package or runs the command, pumping events meanwhile, then
 * records any extraction error and accepts. While m_running is set, reject and closeEvent refuse
 * to close the window.
 */
#include "frmmensa.h"

#include "conversion.h"
#include "ejecucion.h"
#include "extraer.h"
#include "paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace bvsetup {

Frmmensa::Frmmensa(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Frmmensa"));
    setWindowTitle(QStringLiteral("Progreso"));
    setModal(true);
    setFixedSize(bv::twips(6090), bv::twips(855));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Lblmen = new QLabel(QStringLiteral("INSTALACIÓN EN CURSO ESPERE....."), this);
    Lblmen->setObjectName(QStringLiteral("Lblmen"));
    QFont f1(QStringLiteral("Comic Sans MS"));
    f1.setPointSize(12);
    Lblmen->setFont(f1);
    Lblmen->setAlignment(Qt::AlignCenter);
    QPalette p1 = Lblmen->palette();
    p1.setColor(QPalette::WindowText, bv::oleColor(0x00000080));
    Lblmen->setPalette(p1);
    Lblmen->setGeometry(bv::twips(600), bv::twips(90), width() - bv::twips(700), bv::twips(360));

    Lblpro = new QLabel(this);
    Lblpro->setObjectName(QStringLiteral("Lblpro"));
    QFont f2(QStringLiteral("Comic Sans MS"));
    f2.setPointSizeF(9.75);
    Lblpro->setFont(f2);
    Lblpro->setAlignment(Qt::AlignCenter);
    QPalette p2 = Lblpro->palette();
    p2.setColor(QPalette::WindowText, bv::oleColor(0x00C00000));
    Lblpro->setPalette(p2);
    Lblpro->setGeometry(bv::twips(600), bv::twips(450), width() - bv::twips(700), bv::twips(300));

    // Centres the window on the primary screen's available area; with no primary screen it keeps
    // its default position.
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Only 0 through 5 have a text. Any other value, including the default Prog of -1, returns an
// empty string, so showEvent leaves the step label blank.
QString Frmmensa::textoPaso(qint16 prog)
{
    switch (prog) {
    case 0: return QStringLiteral("Instalando Dav");
    case 1: return QStringLiteral("Instalando Facturas");
    case 2: return QStringLiteral("Instalando Nomina");
    case 3: return QStringLiteral("Instalando Renta");
    case 4: return QStringLiteral("Instalando Conta");
    case 5: return QStringLiteral("Instalando Portal");
    default: return {};
    }
}

void Frmmensa::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(QPen(bv::oleColor(0x00DF967A), 4));
    // The rectangle is inset by 2 so that the 4-pixel pen, which is centred on the edge, draws its
    // whole stroke inside the widget.
    p.drawRect(rect().adjusted(2, 2, -2, -2));
    // The picture: a small package sign at the left.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(bv::oleColor(0x00C00000), 2));
    p.setBrush(QColor(0xf5, 0xe6, 0xc8));
    p.drawRoundedRect(QRect(14, 14, 28, 28), 4, 4);
    p.drawLine(14, 24, 42, 24);
    p.drawLine(28, 14, 28, 24);
}

void Frmmensa::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Lblpro->clear();
    Lblpro->setText(textoPaso(Prog));
    // The timer defers the job until the show event has been handled, so the window is visible
    // first. The guard keeps a second show during a run from starting a second job.
    if (!m_running)
        QTimer::singleShot(0, this, &Frmmensa::ejecutar);
}

void Frmmensa::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}

void Frmmensa::closeEvent(QCloseEvent *e)
{
    if (m_running) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void Frmmensa::ejecutar()
{
    m_running = true;
    // Lets the freshly shown window paint before the work blocks the thread.
    QApplication::processEvents();
    if (!Archivo.isEmpty()) {
        const bv::ExtractResult r = bv::extraerPaquete(bv::paths::local(Archivo),
                                                       bv::paths::local(Destino),
                                                       [] { QApplication::processEvents(); });
        // A failure that carries no message still records "error", so errorExtraccion is empty
        // only when the extraction succeeded.
        m_error = r.ok ? QString() : (r.error.isEmpty() ? QStringLiteral("error") : r.error);
    } else {
        Ejecutar(Orden, 1);
    }
    // The flag is cleared before accept so that the reject and close guards no longer hold the
    // window open.
    m_running = false;
    hide();
    accept();
}

} // namespace bvsetup
