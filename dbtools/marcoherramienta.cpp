#include "marcoherramienta.h"

#include "clock.h"
#include "formularios.h"
#include "mensajes.h"
#include "frmcopiassql.h"
#include "frmrecuperasql.h"
#include "frmresumen.h"
#include "herramienta.h"
#include "nombres.h"
#include "singleinstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace bv::sqltools {

namespace {

Frmini1 *g_actual = nullptr;
int g_trabajos = 0;            // runs under way (TrabajoEnCurso)
bool g_cierrePendiente = false;  // a close asked for during one
int g_bandejaForzada = -1;
std::unique_ptr<SingleInstance> g_instancia;

const QString kTitulo = QStringLiteral("Copias SQL.");

// A scheduled start that will not run: why, in its own log, and the exit code that says so.
void anotarSinCopia(const QString &porque)
{
    MostrarMensaje(QStringLiteral("Copias automáticas desactivadas (\"Hacer copias al ejecutar el programa.\" "
                                  "no está marcado) y ")
                       + porque + QStringLiteral(": no se han realizado las copias."),
                   64);
    const QDateTime ahora = Clock::now();
    AnotarMensajesDesatendidos(carpetaLogDesatendido(ahora.date()), ahora, true);
    setCodigoSalida(SalidaNoIniciada);
}

} // namespace

TrabajoEnCurso::TrabajoEnCurso()
{
    ++g_trabajos;
}

TrabajoEnCurso::~TrabajoEnCurso()
{
    if (--g_trabajos > 0 || !g_cierrePendiente)
        return;
    g_cierrePendiente = false;
    if (Frmini1 *marco = Frmini1::actual())
        QTimer::singleShot(0, marco, &QWidget::close);
}

bool TrabajoEnCurso::activo()
{
    return g_trabajos > 0;
}

Frmini1::Frmini1(QWidget *parent) : QMainWindow(parent)
{
    g_actual = this;
    setObjectName(QStringLiteral("Frmini1"));
    setWindowTitle(kTitulo);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));

    mdi = new QMdiArea(this);
    mdi->setObjectName(QStringLiteral("mdi"));
    mdi->setBackground(QColor(0x7A, 0x96, 0xDF));  // &H00DF967A&
    setCentralWidget(mdi);

    for (const QString &t : {QStringLiteral(" Brivane - Contabilidad"), QStringLiteral("Servidor:")}) {
        auto *panel = new QLabel(t, this);
        panel->setObjectName(QStringLiteral("Stb%1").arg(Stb.size() + 1));
        panel->setMinimumWidth(Stb.isEmpty() ? 220 : 300);
        panel->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(panel, Stb.isEmpty() ? 0 : 1);
        Stb << panel;
    }
    statusBar()->setObjectName(QStringLiteral("Stb"));

    // Shown only from the notification-area icon.
    mnu = new QMenu(QStringLiteral("Cerrar"), this);
    mnu->setObjectName(QStringLiteral("mnu"));
    mnuCerrar = mnu->addAction(QStringLiteral("Cerrar aplicación"));
    mnuCerrar->setObjectName(QStringLiteral("mnuCerrar"));
    connect(mnuCerrar, &QAction::triggered, this, &Frmini1::SalirPrograma);

    bv::registerForm(this);
}

Frmini1::~Frmini1()
{
    // The working window is deleted with the shell's children, after this object has stopped
    // being a Frmini1: its end must not reach the handler that clears this object's members.
    if (m_sub)
        m_sub->disconnect(this);
    quitarIcono();
    if (g_actual == this)
        g_actual = nullptr;
}

Frmini1 *Frmini1::actual()
{
    return g_actual;
}

QMdiSubWindow *Frmini1::setTrabajo(QWidget *formulario)
{
    m_trabajo = formulario;
    // A fixed child: a caption without buttons, not resized by the user.
    m_sub = mdi->addSubWindow(formulario, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_sub->setObjectName(formulario->objectName() + QStringLiteral("Marco"));
    m_sub->setAttribute(Qt::WA_DeleteOnClose);
    m_sub->setWindowTitle(formulario->windowTitle());
    m_sub->setWindowIcon(formulario->windowIcon());
    m_sub->setOption(QMdiSubWindow::RubberBandResize);
    m_sub->layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_sub->installEventFilter(this);  // not movable
    // Closing the working window ends the program, as its Salir does.
    connect(m_sub, &QObject::destroyed, this, [this] {
        m_sub = nullptr;
        m_trabajo = nullptr;
        if (!property("cerrando").toBool())
            QTimer::singleShot(0, this, &QWidget::close);
    });
    m_sub->show();
    CentrarEnPrincipal(formulario);
    return m_sub;
}

bool Frmini1::eventFilter(QObject *watched, QEvent *e)
{
    // The working window stays where it was centred: its caption cannot drag it.
    if (watched == m_sub && e->type() == QEvent::MouseMove)
        return true;
    return QMainWindow::eventFilter(watched, e);
}

void Frmini1::setBandejaForzada(int disponible)
{
    g_bandejaForzada = disponible;
}

bool Frmini1::bandejaDisponible() const
{
    if (g_bandejaForzada >= 0)
        return g_bandejaForzada == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool Frmini1::iconoEnBandeja() const
{
    return IconoBandeja != nullptr;
}

void Frmini1::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &Frmini1::minimizado);
}

void Frmini1::minimizado()
{
    if (!(windowState() & Qt::WindowMinimized) || !bandejaDisponible())
        return;  // without a notification area the window stays minimised as usual
    if (!IconoBandeja) {
        IconoBandeja = new QSystemTrayIcon(windowIcon(), this);
        IconoBandeja->setObjectName(QStringLiteral("IconoBandeja"));
        IconoBandeja->setToolTip(QStringLiteral("NorSql de Brivane"));
        IconoBandeja->setContextMenu(nullptr);
        connect(IconoBandeja, &QSystemTrayIcon::activated, this, &Frmini1::mensajeBandeja);
        IconoBandeja->show();
    }
    hide();
}

void Frmini1::quitarIcono()
{
    if (IconoBandeja) {
        IconoBandeja->hide();
        delete IconoBandeja;
        IconoBandeja = nullptr;
    }
}

void Frmini1::mensajeBandeja(QSystemTrayIcon::ActivationReason razon)
{
    if (isVisible() && !(windowState() & Qt::WindowMinimized))
        return;
    if (razon == QSystemTrayIcon::Trigger || razon == QSystemTrayIcon::DoubleClick)
        restaurar();
    else if (razon == QSystemTrayIcon::Context)
        mnu->popup(QCursor::pos());
}

void Frmini1::restaurar()
{
    quitarIcono();
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
    if (m_sub) {
        m_sub->show();
        m_sub->raise();
    }
}

void Frmini1::SalirPrograma()
{
    close();
}

void Frmini1::closeEvent(QCloseEvent *e)
{
    // Its windows are in use by the run's own stack: they go when it ends.
    if (TrabajoEnCurso::activo()) {
        g_cierrePendiente = true;
        e->ignore();
        return;
    }
    setProperty("cerrando", true);
    quitarIcono();
    // Every loaded form goes, the last loaded first.
    const QList<QWidget *> formas = bv::loadedForms();
    for (int i = formas.size() - 1; i >= 0; --i) {
        QWidget *f = formas.at(i);
        if (f != this && f)
            f->close();
    }
    e->accept();
    deleteLater();
}

bool IniciarHerramienta(Herramienta h, bool programada)
{
    setHerramienta(h);
    g_instancia = std::make_unique<SingleInstance>(
        h == Herramienta::Copias ? QStringLiteral("dazivoreza") : QStringLiteral("bvrecuperasql"));
    switch (const SingleInstance::Start start = g_instancia->start()) {
    case SingleInstance::Start::First:
        break;
    case SingleInstance::Start::Running:
        g_instancia.reset();
        if (programada && h == Herramienta::Copias)
            CopiaProgramadaSinVentana();
        return false;  // another copy runs: end at once
    case SingleInstance::Start::OpenElsewhere:  // a copy of another computer: not to be brought forward from here
    case SingleInstance::Start::CannotLock: {
        const QString porque = g_instancia->failureText();
        const QString equipo = g_instancia->holderHost();
        g_instancia.reset();
        if (!(programada && h == Herramienta::Copias)) {
            MostrarMensaje(porque, 16);
            setCodigoSalida(SalidaConFallos);
        } else if (start == SingleInstance::Start::OpenElsewhere) {
            CopiaProgramadaSinVentana({}, equipo);  // as beside an open copy
        } else {
            CopiaProgramadaSinVentana(porque);
        }
        return false;
    }
    }
    setDesatendido(programada);
    // A scheduled start has made no backup until a run ends.
    setCodigoSalida(programada ? SalidaNoIniciada : SalidaCorrecta);

    auto *marco = new Frmini1;
    if (QScreen *s = marco->screen())
        marco->setGeometry(s->availableGeometry());
    marco->showMaximized();

    SqlToolState().NomEquipo =
        (h == Herramienta::Copias ? NombreEquipoUsuario(false) : NombreEquipoUsuarioFiltrado(false)).toUpper();
    if (!CargarConfiguracionCopias()) {
        marco->setProperty("cerrando", true);
        delete marco;
        return false;
    }
    // A scheduled run with no screen to show its window cannot wait for anybody.
    if (programada && h == Herramienta::Copias && SqlToolState().CopiasAuto != QLatin1String("S")
        && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        anotarSinCopia(QStringLiteral("no hay pantalla"));
        marco->setProperty("cerrando", true);
        delete marco;
        return false;
    }
    if (h == Herramienta::Copias)
        marco->setTrabajo(new FrmCopiasSQL);
    else
        marco->setTrabajo(new FrmRecuperaSQL);
    return true;
}

void CopiaProgramadaSinVentana(const QString &sinCerrojo, const QString &abiertaEn)
{
    setHerramienta(Herramienta::Copias);
    setDesatendido(true);
    setCodigoSalida(SalidaNoIniciada);
    SqlToolState().NomEquipo = NombreEquipoUsuario(false).toUpper();
    if (!sinCerrojo.isEmpty())
        MostrarMensaje(sinCerrojo, 16);  // in the log
    if (!CargarConfiguracionCopias())
        return;  // the reason is in the log
    if (SqlToolState().CopiasAuto != QLatin1String("S")) {
        if (sinCerrojo.isEmpty()) {
            const QString donde = abiertaEn.isEmpty() ? QStringLiteral("en este equipo")
                                                      : QStringLiteral("en el equipo %1").arg(abiertaEn);
            anotarSinCopia(QStringLiteral("el programa de copias ya está abierto ") + donde);
            return;
        }
        MostrarMensaje(QStringLiteral("****** COPIA PROGRAMADA NO REALIZADA. *****"), 16);
        const QDateTime ahora = Clock::now();
        if (const QString resumen = AnotarMensajesDesatendidos(carpetaLogDesatendido(ahora.date()), ahora, true);
            !resumen.isEmpty())
            AnunciarResumen(resumen);
        return;
    }
    FrmCopiasSQL copia;  // never shown
    copia.Timer->stop();
    const bool ok = copia.RealizarCopias();
    // (a lock that could not be made is a failure to see to, whatever the copies)
    setCodigoSalida(ok && copia.copiaCompleta() && sinCerrojo.isEmpty() ? SalidaCorrecta : SalidaConFallos);
    AnotarMensajesDesatendidos(copia.carpetaResumen(), Clock::now());
    copia.MostrarResumen(copia.carpetaResumen(), true);
}

void liberarInstancia()
{
    g_instancia.reset();
}

} // namespace bv::sqltools
