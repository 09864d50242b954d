/*
 * Implements the manager's main window, an MDI frame with a five-panel status bar and a
 * notification-area menu that launches the business programs by code. Minimising closes every
 * child except the launcher and hides the window in the notification area; where there is none,
 * the window stays minimised in the taskbar. Returning asks for the unlock password while the
 * applications are locked. Closing asks first unless a silent close is flagged, then writes the
 * unlock flag, closes the children with the last loaded first, and marks the application as
 * closing. One instance is kept in a guarded pointer and built on demand.
 */
#include "frmini1.h"

#include "appstate.h"
#include "bverror.h"
#include "clock.h"
#include "ficini.h"
#include "formularios.h"
#include "frmclave.h"
#include "ganchos.h"
#include "iconstore.h"
#include "lanzador.h"
#include "mensajes.h"
#include "paths.h"
#include "scrambler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>

namespace {

// Guarded pointer: it turns null once the window deletes itself on close (WA_DeleteOnClose), so a
// later instance(true) builds a fresh window.
QPointer<Frmini1> g_main;

// The maker's window icon.
QIcon makerIcon()
{
    // Drawn in code at 32x32 as a rounded square with a bold centred letter; useCollaboratorIcon
    // replaces it.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("B"));
    p.end();
    return QIcon(pm);
}

} // namespace

namespace bv {

// Writes the coded "N" to Confi/BloqueoApli in the shared settings file. A BvError is caught, and
// its help text (or its description when the help is empty) is appended to the style-48 warning;
// returns whether the write succeeded.
bool desbloquearAplicaciones()
{
    const QString file = paths::sharedSettingsFile();
    bool ok = false;
    QString why;
    try {
        ok = GrabarIni(QStringLiteral("Confi"), QStringLiteral("BloqueoApli"),
                       Codificar(QStringLiteral("N")), file);
    } catch (const BvError &e) {
        why = e.ayuda().isEmpty() ? e.descripcion() : e.ayuda();
    }
    if (!ok) {
        QString msg = QStringLiteral("No se ha podido desbloquear las aplicaciones: no se puede "
                                     "escribir en el fichero ") + QDir::toNativeSeparators(file);
        if (!why.isEmpty())
            msg += QStringLiteral("\r\n\r\n") + why;
        MostrarMensaje(msg, 48);
    }
    return ok;
}

} // namespace bv

Frmini1 *Frmini1::instance(bool create)
{
    // With create false, a window that has been closed yields null instead of being rebuilt.
    if (!g_main && create)
        g_main = new Frmini1;
    return g_main;
}

QWidget *Frmini1::propietaria()
{
    // Callers get null while the window is hidden in the notification area, not just when it does
    // not exist.
    return g_main && g_main->isVisible() ? g_main.data() : nullptr;
}

Frmini1::Frmini1(QWidget *parent)
    : QMainWindow(parent), m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("Frmini1"));
    setWindowTitle(QStringLiteral("Gestor de Aplicaciones"));
    setWindowIcon(makerIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    bv::registerForm(this);

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(Qt::white);
    // The launcher fills the frame maximised; the windows opened over it keep their own size.
    mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(mdiArea);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    // Panels are 0-based here but 1-based in panel(); the second panel (i == 1) alone stretches,
    // with factor 1 and at least 300 px.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(StatusBar1);
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(i == 1 ? 300 : 120);
        StatusBar1->addWidget(l, i == 1 ? 1 : 0);
        m_panels[i] = l;
    }
    m_panels[3]->setText(QStringLiteral("Estado: "));
    m_panels[4]->setAlignment(Qt::AlignCenter);
    // Re-run every minute, so the date panel changes within a minute of midnight.
    auto updateDate = [this] {
        m_panels[4]->setText(bv::Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
    };
    updateDate();
    auto *dateTimer = new QTimer(this);
    connect(dateTimer, &QTimer::timeout, this, updateDate);
    dateTimer->start(60 * 1000);

    mnu = new QMenu(QStringLiteral("Rest"), this);
    mnu->setObjectName(QStringLiteral("mnu"));
    auto item = [this](const char *name, const QString &text) {
        QAction *a = mnu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuEst = item("mnuEst", QStringLiteral("Estimación"));
    mnuFac = item("mnuFac", QStringLiteral("Facturación"));
    mnuNom = item("mnuNom", QStringLiteral("Nómina"));
    mnuRen = item("mnuRen", QStringLiteral("Renta"));
    mnuCon = item("mnuCon", QStringLiteral("Contabilidad"));
    mnusepu = mnu->addSeparator();
    mnusepu->setObjectName(QStringLiteral("mnusepu"));
    mnuAbrir = item("mnuAbrir", QStringLiteral("Abrir"));
    mnucerrar = item("mnucerrar", QStringLiteral("Cerrar aplicación"));
    // Codes 1 to 5 follow the menu order and reach lanzar unchanged.
    connect(mnuEst, &QAction::triggered, this, [this] { lanzar(1); });
    connect(mnuFac, &QAction::triggered, this, [this] { lanzar(2); });
    connect(mnuNom, &QAction::triggered, this, [this] { lanzar(3); });
    connect(mnuRen, &QAction::triggered, this, [this] { lanzar(4); });
    connect(mnuCon, &QAction::triggered, this, [this] { lanzar(5); });
    connect(mnuAbrir, &QAction::triggered, this, &Frmini1::restaurar);
    connect(mnucerrar, &QAction::triggered, this, &Frmini1::cerrarAplicacion);

    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setContextMenu(mnu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &Frmini1::onTrayActivated);

    resize(1024, 700);
}

Frmini1::~Frmini1()
{
    m_tray->hide();
}

QLabel *Frmini1::panel(int n) const
{
    // For example, panel(1) returns m_panels[0]; 0 or 6 returns null.
    return (n >= 1 && n <= 5) ? m_panels[n - 1] : nullptr;
}

void Frmini1::setServerPanel(const QString &server)
{
    m_panels[0]->setText(QStringLiteral("Servidor: ") + server + QLatin1Char(' '));
}

void Frmini1::setUserPanel(const QString &user)
{
    m_panels[2]->setText(user);
}

void Frmini1::useCollaboratorIcon()
{
    setWindowIcon(bv::IconStore::windowIcon());
}

void Frmini1::setLauncher(QWidget *launcher)
{
    m_launcher = launcher;
}

QMdiSubWindow *Frmini1::addChild(QWidget *child)
{
    return mdiArea->addSubWindow(child);
}

QString Frmini1::trayTip()
{
    // Falls back to a fixed name when the collaborator's company is empty, and is cut to 63
    // characters.
    QString tip = appState().Colaborador.empresa;
    if (tip.isEmpty())
        tip = QStringLiteral("Brivane");
    return tip.left(63);
}

void Frmini1::lanzar(int code)
{
    // Nothing launches while the applications are locked; a launchProgram hook, when set, replaces
    // LanzarPrograma.
    if (AplicacionBloqueada())
        return;
    if (bv::shellHooks().launchProgram)
        bv::shellHooks().launchProgram(code);
    else
        LanzarPrograma(quint8(code));
}

void Frmini1::descargarHijas(bool keepLauncher)
{
    // The launcher counts as itself or any widget containing it, so its MDI subwindow is kept too.
    auto isLauncher = [this](QWidget *w) {
        return m_launcher && (w == m_launcher || w->isAncestorOf(m_launcher));
    };
    // Loaded forms, the last loaded first; then child windows that are not forms.
    const QList<QWidget *> forms = bv::loadedForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QWidget *w = *it;
        if (w == this || (keepLauncher && isLauncher(w)))
            continue;
        // Dialogs are rejected rather than closed, so any exec() waiting on them returns.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if (keepLauncher && isLauncher(*it))
            continue;
        (*it)->close();
    }
}

void Frmini1::MDIForm_QueryUnload(int &Cancel, int UnloadMode)
{
    if (m_silentClose)
        return;
    // The main window alone (a failed login at start, or the inner request of the unload
    // below): it closes at once, asking nothing and writing nothing.
    const QList<QWidget *> formas = bv::loadedForms();
    // For example, a list holding only this window, or an empty list, closes at once.
    if (formas.size() <= 1 && (formas.isEmpty() || formas.first() == this))
        return;
    // Mode 2 (session saving, from closeEvent) skips the question; an answer of 7 sets Cancel and
    // keeps everything open.
    if (UnloadMode != 2) {
        if (MostrarMensaje(QStringLiteral("¿Desea cerrar la aplicación?"), 68) == 7) {
            Cancel = 1;
            return;
        }
    }
    bv::desbloquearAplicaciones();
    m_silentClose = true;  // what follows closes without asking again
    descargarHijas(false);
    // Set only after the children have been unloaded.
    appState().Cerrando = true;
}

void Frmini1::closeEvent(QCloseEvent *event)
{
    int cancel = 0;
    // A session-manager shutdown maps to mode 2; every other close is mode 0.
    const int mode = (qApp && qApp->isSavingSession()) ? 2 : 0;
    MDIForm_QueryUnload(cancel, mode);
    if (cancel) {
        event->ignore();
        return;
    }
    m_tray->hide();
    event->accept();
}

void Frmini1::cerrarSinPreguntar()
{
    // With the flag set, MDIForm_QueryUnload returns at once, so nothing is asked, written or
    // unloaded here.
    m_silentClose = true;
    close();
}

void Frmini1::cerrarAplicacion()
{
    // Unlike cerrarSinPreguntar, this closes the children itself and hides the tray icon before
    // closing.
    m_silentClose = true;
    descargarHijas(false);
    m_tray->hide();
    close();
}

void Frmini1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (windowState() & Qt::WindowMinimized) {
        // Deferred through a zero-delay timer so the state change completes before children close
        // and the window hides.
        if (!m_away)
            QTimer::singleShot(0, this, &Frmini1::irABandeja);
    } else if (m_away && !m_inRestore && !m_trayAvailable && isVisible()) {
        volver();  // restored from the taskbar (no notification area)
    }
}

void Frmini1::irABandeja()
{
    // Rechecked because the window may have been restored before the timer fired.
    if (!(windowState() & Qt::WindowMinimized) || m_away)
        return;
    m_away = true;
    descargarHijas(true);
    if (!m_trayAvailable)
        return;  // no notification area: the window stays minimised in the taskbar
    m_tray->setIcon(windowIcon());
    m_tray->setToolTip(trayTip());
    m_tray->show();
    hide();
}

bool Frmini1::volver()
{
    if (!m_away)
        return true;
    // A nested call, for example a state change while the password dialog is open, gets false
    // instead of asking twice.
    if (m_inReturn)
        return false;
    m_inReturn = true;
    bool back = true;
    // The password is asked only when the applications are locked and PedirUsuario agrees; success
    // writes the unlock flag and shows the launcher again.
    if (AplicacionBloqueada() && PedirUsuario()) {
        back = PedirClaveDesbloqueo();
        if (back) {
            bv::desbloquearAplicaciones();
            if (m_launcher)
                m_launcher->setVisible(true);
        }
    }
    if (back) {
        m_away = false;
        m_tray->hide();
    } else {
        // The desktop shows and the manager stays in the notification area, still locked.
        setWindowState(Qt::WindowMinimized);
        if (m_trayAvailable) {
            hide();
            m_tray->show();
        }
    }
    m_inReturn = false;
    return back;
}

bool Frmini1::PedirClaveDesbloqueo()
{
    if (m_launcher)
        m_launcher->hide();
    bool correcto = false;
    {
        // Scoped so the dialog is destroyed before the launcherHome hook runs; when listaCargada
        // is false, no dialog is shown and Correcto is returned as constructed.
        FrmClave clave;
        clave.Copias = false;
        if (clave.listaCargada())
            clave.exec();
        correcto = clave.Correcto;
    }
    bv::callHook(bv::shellHooks().launcherHome);
    return correcto;
}

void Frmini1::restaurar()
{
    // m_inRestore stops changeEvent from calling volver during this maximise, since volver is
    // called just below.
    m_inRestore = true;
    setWindowState(Qt::WindowMaximized);
    m_inRestore = false;
    // A refused password leaves the window hidden and the tray icon showing.
    if (m_away && !volver())
        return;
    show();
    raise();
    activateWindow();
    m_tray->hide();
}

void Frmini1::MDIForm_MouseMove(int Button, int, double X, double)
{
    // Acts only while the window is hidden or minimised.
    if (isVisible() && !(windowState() & Qt::WindowMinimized))
        return;
    // onTrayActivated passes Button 1 with X 0, so msg is 0 and the restore branch is taken on the
    // button alone.
    const double msg = X / 3;
    if (msg == 2565 || Button == 1)
        restaurar();
    else if (msg == 2585 || Button == 2)
        mnu->popup(QCursor::pos());
}

void Frmini1::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Single and double clicks both restore; the context menu set on the tray icon handles the
    // right button itself.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        MDIForm_MouseMove(1, 0, 0, 0);
}
