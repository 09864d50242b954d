/*
 * Builds the program's main frame. An MDI area is the central widget, and abrirVentana places each
 * window in it. There is a status bar of six panels, a hidden menu whose one action closes the
 * frame, and a clock that rewrites panels 5 and 6 every second. Closing goes through closeEvent:
 * it is refused while another loaded form reports the property "ocupado", then QueryUnload may
 * ask, then every other form is closed, the last loaded first. Finally the hand-back runs when the
 * application letter is "G".
 */
#include "frmini1.h"

#include "clock.h"
#include "conversion.h"
#include "docstate.h"
#include "formularios.h"
#include "idioma.h"
#include "mensajes.h"
#include "paths.h"
#include "ventanas.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace {
// A QPointer, so actual() returns null once the frame is destroyed instead of a dangling pointer;
// the last frame constructed wins.
QPointer<Frmini1> g_actual;
}

Frmini1::Frmini1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Frmini1"));
    bv::registerForm(this);
    g_actual = this;

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("area"));
    m_area->setBackground(bv::oleColor(0x00DF967A));
    setCentralWidget(m_area);

    Stb = new QStatusBar(this);
    Stb->setObjectName(QStringLiteral("Stb"));
    setStatusBar(Stb);
    // Placeholder at index 0 so paneles[i] is panel i for i from 1 to 6.
    paneles.append(nullptr);
    // Minimum widths by panel number; panel 3 gets stretch 1 below, so the data folder takes the
    // spare width.
    const int anchos[] = {0, 110, 130, 0, 260, 90, 70};
    for (int i = 1; i <= 6; ++i) {
        auto *l = new QLabel(Stb);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(anchos[i]);
        if (i >= 5)
            l->setAlignment(Qt::AlignCenter);
        paneles.append(l);
        Stb->addWidget(l, i == 3 ? 1 : 0);
    }
    paneles[1]->setText(QStringLiteral("Documentos"));

    // The hidden menu "Rest": no menu bar shows it.
    mnu = new QMenu(QStringLiteral("Rest"), this);
    mnu->setObjectName(QStringLiteral("mnu"));
    mnucerrar = mnu->addAction(QStringLiteral("Cerrar Program Notas"));
    mnucerrar->setObjectName(QStringLiteral("mnucerrar"));
    connect(mnucerrar, &QAction::triggered, this, &QWidget::close);

    // Load: the caption, translated.
    setWindowTitle(Traducir(this, QStringLiteral("Gestión documental"), QStringLiteral(".cap")));
    bv::setDefaultMessageTitle(windowTitle());

    // Filled once now, so the date and time panels are not blank until the first timer tick.
    actualizarReloj();
    auto *reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, &Frmini1::actualizarReloj);
    reloj->start(1000);

    // Opened maximised; sized to the screen first, for desktops that maximise nothing.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

Frmini1::~Frmini1() = default;

Frmini1 *Frmini1::actual()
{
    return g_actual.data();
}

QMdiSubWindow *Frmini1::abrirVentana(QWidget *ventana, bool maximizada)
{
    // A maximised window fills the frame without a title bar of its own (the frame's is the
    // program's title).
    QMdiSubWindow *sub = m_area->addSubWindow(ventana, maximizada ? Qt::FramelessWindowHint : Qt::WindowFlags());
    // The subwindow, and with it the hosted window, is deleted when it is closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    if (maximizada)
        sub->showMaximized();
    else
        sub->show();
    ventana->show();
    return sub;
}

void Frmini1::rellenarPaneles()
{
    const DocValues &s = DocState;
    paneles[2]->setText(s.NomAplicacion);
    // The data folder as this machine names it.
    paneles[3]->setText(QDir::toNativeSeparators(bv::paths::local(s.RutaDatos)));
    // The client name wins; an empty one falls back to the company name.
    mostrarNombre(s.NomCliente.isEmpty() ? s.NomEmpresa : s.NomCliente);
}

void Frmini1::mostrarNombre(const QString &nombre)
{
    paneles[4]->setText(nombre);
}

void Frmini1::actualizarReloj()
{
    const QDateTime ahora = bv::Clock::now();
    paneles[5]->setText(ahora.date().toString(QStringLiteral("dd/MM/yyyy")));
    paneles[6]->setText(ahora.time().toString(QStringLiteral("HH:mm")));
}

bool Frmini1::QueryUnload()
{
    // With at most one registered form the frame closes without asking.
    if (bv::loadedForms().size() <= 1)
        return true;
    QString titulo = windowTitle();
    // Only a reply of 6 lets the frame close; any other reply keeps it open.
    if (MostrarMensaje(QStringLiteral("¿Desea salir de la aplicación?"), 68, &titulo) != 6)
        return false;
    return true;
}

void Frmini1::closeEvent(QCloseEvent *e)
{
    // Set below before the other forms are closed, so from then on any further close event is
    // accepted without checks or a second question.
    if (m_cerrando) {
        e->accept();
        return;
    }
    // A window whose command is still running (a progress window lets events through) is not
    // closed under it.
    for (QWidget *w : bv::loadedForms()) {
        if (w != this && w->property("ocupado").toBool()) {
            e->ignore();
            return;
        }
    }
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    m_cerrando = true;
    // Unload: every other window, the last loaded first.
    QList<QWidget *> formas = bv::loadedForms();
    // Walks a copy of the list taken before any window closes, from the end, so the last loaded
    // form closes first.
    for (int i = formas.size() - 1; i >= 0; --i) {
        QWidget *w = formas.at(i);
        if (w && w != this) {
            w->close();
            // A window hosted in the MDI area is closed through its subwindow too, which
            // abrirVentana marked to delete itself on close.
            if (QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                sub->close();
        }
    }
    if (DocState.LetraAplicacion == QLatin1String("G")) {
        // Recorded for devolvioAlGestor before the hand-back runs.
        m_devuelto = true;
        VolverAlGestor(bv::paths::installFolder());
    }
    e->accept();
}
