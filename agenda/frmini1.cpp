/*
 * Implements the agenda's main window, plus a few process-wide settings held in file-scope
 * variables: the program-folder override, the editor runner and the forced tray answer. The
 * constructor builds toolbar actions indexed 1..11, status panels 1..5, a one-second clock and a
 * one-minute reminder timer. The first show loads the user name and checks reminders. Task
 * commands open a FrmTarea through abrirEditor, which pauses the timer while it runs, and then
 * refresh the agenda form through enVista. Minimising unloads other forms and may hide the window
 * in the tray; restaurar brings it back maximised; closing unloads everything and calls
 * volverAlGestor.
 */
#include "frmini1.h"

#include "arranque.h"
#include "basedatos.h"
#include "conversion.h"
#include "formularios.h"
#include "frmalert.h"
#include "frmtarea.h"
#include "mensajes.h"
#include "process.h"
#include "singleinstance.h"
#include "ventanas.h"
#include "vistaagenda.h"
#include "clock.h"
#include "clstarea.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The window returned by actual(). Each constructor overwrites it, and only the destructor of the
// window it still points to clears it, so a later window replaces an earlier one.
Frmini1 *g_actual = nullptr;
// An empty value means carpetaPrograma falls back to the application directory.
QString g_carpeta;
// When empty, abrirEditor calls exec() instead. The returned int is ignored either way.
std::function<int(FrmTarea &)> g_ejecutor;
// -1 defers to the platform; 0 or 1 force the answer given by bandejaDisponible.
int g_bandeja = -1;

const QString kTitulo = QString::fromLatin1(kTituloAgenda);

// Draws a 32x32 white rounded card with a band of the given colour across its top and the mark
// centred below in that same colour. The window icon and the reminder icon differ only in colour
// and mark.
QIcon dibujarIcono(const QColor &fondo, const QString &marca)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(bv::oleColor(0x00964B24), 2));
    p.drawRoundedRect(3, 5, 26, 24, 3, 3);
    p.fillRect(4, 6, 25, 7, fondo);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(fondo);
    p.drawText(QRect(3, 13, 26, 16), Qt::AlignCenter, marca);
    return QIcon(pm);
}
} // namespace

namespace bv::agenda {

QString carpetaPrograma()
{
    if (!g_carpeta.isEmpty())
        return g_carpeta;
    return QCoreApplication::applicationDirPath();
}

void setCarpetaPrograma(const QString &carpeta)
{
    g_carpeta = carpeta;
}

// Example: BV_MODO_VENTANA set to " 6 " is trimmed and read as 6. An unset variable or "abc" fails
// toInt, so 3 is returned. "0" parses and gives 0.
int modoDeArranque()
{
    bool ok = false;
    const int modo = qEnvironmentVariable("BV_MODO_VENTANA").trimmed().toInt(&ok);
    return ok ? modo : 3;
}

void setEjecutorEditor(std::function<int(FrmTarea &)> ejecutor)
{
    g_ejecutor = std::move(ejecutor);
}

// Passes the program folder and the window title on to VolverAlGestor.
bool volverAlGestor()
{
    return VolverAlGestor(carpetaPrograma(), kTitulo);
}

} // namespace bv::agenda

Frmini1::Frmini1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Frmini1"));
    // Registering puts this window into bv::loadedForms. descargarOtras skips it by identity, and
    // MDIForm_QueryUnload counts it.
    bv::registerForm(this);
    g_actual = this;
    setWindowTitle(kTitulo);
    setWindowIcon(dibujarIcono(bv::oleColor(0x00964B24), QStringLiteral("A")));
    resize(bv::twips(11850), bv::twips(8190));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bv::oleColor(0x00DF967A));
    setPalette(pal);
    setAutoFillBackground(true);

    Mnusalir = menuBar()->addAction(QStringLiteral("Salir"));
    Mnusalir->setObjectName(QStringLiteral("Mnusalir"));
    connect(Mnusalir, &QAction::triggered, this, &QWidget::close);

    // The column holds the toolbar band at index 0 and a stretch at index 1. setVista takes out
    // item 1, so this order must stay.
    m_centro = new QWidget(this);
    auto *col = new QVBoxLayout(m_centro);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    CoolBar1 = new QWidget(m_centro);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setAutoFillBackground(true);
    QPalette cp = CoolBar1->palette();
    cp.setColor(QPalette::Window, bv::oleColor(0x00FEF0DA));
    CoolBar1->setPalette(cp);
    auto *banda = new QVBoxLayout(CoolBar1);
    banda->setContentsMargins(2, 2, 2, 2);
    ToolG = new QToolBar(CoolBar1);
    ToolG->setObjectName(QStringLiteral("ToolG"));
    ToolG->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolG->setIconSize(QSize(24, 24));
    banda->addWidget(ToolG);
    col->addWidget(CoolBar1);
    col->addStretch(1);
    setCentralWidget(m_centro);

    // Entries with a null rotulo become separators (indices 4 and 9); their icon field is never
    // used.
    struct Boton { int indice; const char *rotulo; const char *tip; QStyle::StandardPixmap icono; };
    const Boton kBotones[] = {
        {1, "Añadir   ", "Añadir tarea", QStyle::SP_FileDialogNewFolder},
        {2, "Modificar", "Modificar tarea", QStyle::SP_FileDialogDetailedView},
        {3, "Borrar    ", "Borrar tarea", QStyle::SP_TrashIcon},
        {4, nullptr, nullptr, QStyle::SP_CustomBase},
        {5, "Día de hoy", nullptr, QStyle::SP_ArrowDown},
        {6, "Ver día", nullptr, QStyle::SP_FileDialogListView},
        {7, "Ver Mes ", nullptr, QStyle::SP_FileDialogContentsView},
        {8, "Calendario", nullptr, QStyle::SP_FileDialogInfoView},
        {9, nullptr, nullptr, QStyle::SP_CustomBase},
        {10, "Avisos", "Ver avisos tareas", QStyle::SP_MessageBoxWarning},
        {11, "Salir     ", nullptr, QStyle::SP_DialogCloseButton},
    };
    // Sized 12 so the indices 1..11 can be used directly. Index 0 stays null, and separator
    // actions are stored as well.
    botones.fill(nullptr, 12);
    for (const Boton &b : kBotones) {
        QAction *a = b.rotulo ? ToolG->addAction(style()->standardIcon(b.icono), QString::fromUtf8(b.rotulo))
                              : ToolG->addSeparator();
        a->setObjectName(QStringLiteral("ToolG_") + QString::number(b.indice));
        a->setToolTip(b.tip ? QString::fromUtf8(b.tip) : QString());
        botones[b.indice] = a;
    }
    connect(botones[1], &QAction::triggered, this, [this] { GestionarTarea(true); });
    // The id goes through toLong() without a check, so a non-numeric id becomes 0. Because
    // vistaCalen is false, Modificar does nothing when no row is current.
    connect(botones[2], &QAction::triggered, this, [this] {
        if (!m_vista)
            return;
        const QDate dia = fechaDeDia(m_vista->textoCeldaNavegador());
        Modificar(QDateTime(dia, QTime(0, 0)), m_vista->idFilaActual().toLong(), false);
    });
    connect(botones[3], &QAction::triggered, this, &Frmini1::Borrar);
    // Every view command runs through enVista, so with no agenda form the command does nothing and
    // a BvError becomes a message.
    connect(botones[5], &QAction::triggered, this, [this] { enVista([this] { m_vista->Hoy(); }); });
    connect(botones[6], &QAction::triggered, this, [this] { enVista([this] { m_vista->VerDia(); }); });
    connect(botones[7], &QAction::triggered, this, [this] {
        enVista([this] {
            m_vista->LimpiaVistaCalen();
            m_vista->VerMes();
        });
    });
    connect(botones[8], &QAction::triggered, this, [this] { enVista([this] { m_vista->VistaCalendario(); }); });
    connect(botones[10], &QAction::triggered, this, [this] { enVista([this] { m_vista->VerAvisos(); }); });
    connect(botones[11], &QAction::triggered, this, &QWidget::close);

    // Sized 6 so panels 1..5 match their indices. Panel 2 shows the user, 4 the date and 5 the
    // time; panel 3 has stretch 1 and takes the free width.
    Stb.fill(nullptr, 6);
    const char *kPaneles[] = {nullptr, " Agenda - Calendario ", "", "", "", ""};
    for (int i = 1; i <= 5; ++i) {
        auto *l = new QLabel(QString::fromLatin1(kPaneles[i]), this);
        l->setObjectName(QStringLiteral("Stb_") + QString::number(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Stb[i] = l;
        statusBar()->addWidget(l, i == 3 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("Stb"));
    // Called once right away so the date and time panels are filled before the first tick.
    auto *reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, &Frmini1::actualizarReloj);
    reloj->start(1000);
    actualizarReloj();

    Mnu = new QMenu(QStringLiteral("Rest"), this);
    Mnu->setObjectName(QStringLiteral("Mnu"));
    mnucerrar = Mnu->addAction(QStringLiteral("Cerrar Agenda - Calendario"));
    mnucerrar->setObjectName(QStringLiteral("mnucerrar"));
    connect(mnucerrar, &QAction::triggered, this, &Frmini1::cerrarDesdeBandeja);
    MnuCalen = new QMenu(QStringLiteral("MnuCalen"), this);
    MnuCalen->setObjectName(QStringLiteral("MnuCalen"));
    MnuCalenNue = MnuCalen->addAction(QStringLiteral("Nueva Tarea"));
    MnuCalenNue->setObjectName(QStringLiteral("MnuCalenNue"));
    connect(MnuCalenNue, &QAction::triggered, this, &Frmini1::NuevaTareaCalendario);

    // Created hidden; only minimizado shows it.
    IconoBandeja = new QSystemTrayIcon(this);
    IconoBandeja->setToolTip(kTitulo);
    connect(IconoBandeja, &QSystemTrayIcon::activated, this, &Frmini1::mensajeBandeja);
    // Once one of the agenda's windows has the focus after a return from the tray, the window
    // manager's reports about this window are current again.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
        if (w)
            m_volviendo = false;
    });

    // The first check does not wait a minute: cargar runs one at the first show.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(60000);
    connect(Timer, &QTimer::timeout, this, &Frmini1::ComprobarAvisos);
    Timer->start();
}

Frmini1::~Frmini1()
{
    if (g_actual == this)
        g_actual = nullptr;
}

Frmini1 *Frmini1::actual()
{
    return g_actual;
}

void Frmini1::setBandejaForzada(int disponible)
{
    g_bandeja = disponible;
}

bool Frmini1::bandejaDisponible() const
{
    if (g_bandeja >= 0)
        return g_bandeja == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon Frmini1::iconoAviso() const
{
    return dibujarIcono(bv::oleColor(0x000000C0), QStringLiteral("!"));
}

// A null view, or a view without a form, only stores the pointer. Otherwise the form moves into
// the central widget and takes the stretch's place with stretch factor 1.
void Frmini1::setVista(bv::agenda::VistaAgenda *vista)
{
    m_vista = vista;
    if (vista && vista->formulario()) {
        QWidget *f = vista->formulario();
        f->setParent(m_centro);
        auto *col = static_cast<QVBoxLayout *>(m_centro->layout());
        // In place of the stretch below the toolbar.
        if (QLayoutItem *item = col->takeAt(1))
            delete item;
        col->addWidget(f, 1);
        f->show();
    }
}

// Both panels are read from bv::Clock::now, e.g. a time of 9:05 shows as "09:05".
void Frmini1::actualizarReloj()
{
    const QDateTime ahora = bv::Clock::now();
    Stb[4]->setText(ahora.date().toString(QStringLiteral("dd/MM/yyyy")));
    Stb[5]->setText(ahora.time().toString(QStringLiteral("HH:mm")));
}

// m_cargada limits cargar to the first show, so later restores from the tray do not run it again.
void Frmini1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_cargada) {
        m_cargada = true;
        cargar();
    }
}

// The Avisos button starts hidden; ComprobarAvisos shows it again when pending reminders exist.
void Frmini1::cargar()
{
    botones[10]->setVisible(false);
    Stb[2]->setText(QStringLiteral(" Usuario: ") + AgendaState.NomUsu);
    ComprobarAvisos();
}

// The day number comes from the cell text; month and year come from the navigator. Example: " 15 "
// gives day 15 of the navigator's month. Empty text fails toInt, and "31" in a 30-day month is an
// invalid QDate; both return an invalid date.
QDate Frmini1::fechaDeDia(const QString &dia) const
{
    if (!m_vista)
        return {};
    const QDate mes = m_vista->fechaNavegador();
    bool ok = false;
    const int d = dia.trimmed().toInt(&ok);
    return ok ? QDate(mes.year(), mes.month(), d) : QDate();
}

// Shared by every path that opens the editor. The timer stays stopped until the editor returns,
// and MostrarAviso shows nothing while the timer is inactive.
void Frmini1::abrirEditor(FrmTarea &editor)
{
    // Close the first sliding alert on screen and pause the reminders meanwhile.
    for (QWidget *w : bv::loadedForms()) {
        // Only the first form whose name matches case-insensitively is closed.
        if (w->objectName().toUpper() == QLatin1String("FRMALERT")) {
            bv::unregisterForm(w);
            w->close();
            break;
        }
    }
    Timer->stop();
    editor.cargar(bv::agenda::carpetaPrograma());
    // Modal to this window only: the notification-area icon still answers while the agenda is
    // away with the editor kept.
    editor.setWindowModality(Qt::WindowModal);
    if (g_ejecutor)
        g_ejecutor(editor);
    else
        editor.exec();
    // m_cerrando is set when closeEvent ran while the editor was open. The timer then stays
    // stopped and no check is queued.
    if (m_cerrando)
        return;
    Timer->start();
    // Reminders that came due while the editor was open are checked at once, once it is gone.
    QTimer::singleShot(0, this, [this] {
        if (!m_cerrando)
            ComprobarAvisos();
    });
}

// Only new tasks are placed; Modificar keeps the editor's own position. Example: form centre
// (600,400) and editor 400x300 give top-left (400,250).
void Frmini1::colocarEditorNuevo(FrmTarea &editor)
{
    if (!m_vista || !m_vista->formulario())
        return;
    // Centred on the agenda form.
    QWidget *agenda = m_vista->formulario();
    editor.move(agenda->mapToGlobal(agenda->rect().center()) - QPoint(editor.width() / 2, editor.height() / 2));
}

// With the calendar visible, the button only opens NuevaTareaCalendario when a cell is selected
// and its text is not blank; anadir is ignored there. Otherwise the navigator's day is edited as
// new or existing according to anadir.
void Frmini1::GestionarTarea(bool anadir)
{
    if (!m_vista)
        return;
    if (m_vista->calendarioVisible()) {
        if (m_vista->columnaCalendario() < 0 || m_vista->filaCalendario() < 0)
            return;
        if (!m_vista->textoCeldaCalendario().trimmed().isEmpty())
            NuevaTareaCalendario();
        return;
    }
    const QDate dia = fechaDeDia(m_vista->textoCeldaNavegador());
    if (!dia.isValid())
        return;
    FrmTarea editor(this);
    editor.Fecha = dia;
    editor.Nueva = anadir;
    colocarEditorNuevo(editor);
    abrirEditor(editor);
    enVista([this] { m_vista->Cargagrid(VistaMes, Avisos); });
}

// A non-blank navigator cell is required. The day is then read from the calendar cell's text but
// placed in the navigator's month. The calendar is redrawn afterwards.
void Frmini1::NuevaTareaCalendario()
{
    if (!m_vista || m_vista->textoCeldaNavegador().trimmed().isEmpty())
        return;
    const QDate dia = fechaDeDia(m_vista->textoCeldaCalendario());
    if (!dia.isValid())
        return;
    FrmTarea editor(this);
    editor.Fecha = dia;
    editor.Nueva = true;
    colocarEditorNuevo(editor);
    abrirEditor(editor);
    enVista([this] { m_vista->VistaCalendario(); });
}

void Frmini1::MenuCalendario(const QPoint &pos)
{
    MnuCalen->popup(pos);
}

// vistaCalen skips the need for a current list row. Afterwards, whichever of calendar or list is
// visible is redrawn.
void Frmini1::Modificar(const QDateTime &fecha, long id, bool vistaCalen)
{
    if (!m_vista)
        return;
    if (m_vista->filaActual() < 0 && !vistaCalen)
        return;
    FrmTarea editor(this);
    editor.Fecha = fecha.date();
    editor.Nueva = false;
    editor.Id = id;
    abrirEditor(editor);
    enVista([this] {
        if (m_vista->calendarioVisible())
            m_vista->VistaCalendario();
        else
            m_vista->Cargagrid(VistaMes, Avisos);
    });
}

// Nothing is deleted unless the user confirms and the row's id parses. The id goes into the
// statement as a formatted number. The list is reloaded even when the delete failed.
void Frmini1::Borrar()
{
    if (!m_vista || m_vista->filaActual() < 0)
        return;
    QString titulo = kTitulo;
    if (MostrarMensaje(QStringLiteral("¿Está seguro de borrar la tarea?"), 292, &titulo, true) != 6)
        return;
    bool ok = false;
    const long id = m_vista->idFilaActual().trimmed().toLong(&ok);
    if (!ok)
        return;
    try {
        EjecutarSql(QStringLiteral("DELETE FROM Tareas WHERE id = ") + QString::number(id),
                    AgendaState.CadenaConexion);
    } catch (const BvError &e) {
        MostrarMensaje(QStringLiteral("No se ha podido borrar la tarea: ") + e.descripcion(), 16, kTitulo);
    }
    enVista([this] { m_vista->Cargagrid(VistaMes, Avisos); });
}

// Only BvError is caught and shown; any other exception leaves the method.
void Frmini1::enVista(const std::function<void()> &orden)
{
    // A list that cannot be read is said; the window goes on.
    if (!m_vista)
        return;
    try {
        orden();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16, kTitulo);
    }
}

// Walks the loaded forms from the last one down to index desde, so the first desde forms stay
// loaded. Example: desde 2 keeps indices 0 and 1.
void Frmini1::descargarOtras(int desde, bool dejarAbiertos)
{
    const QList<QWidget *> formas = bv::loadedForms();
    for (int i = formas.size() - 1; i >= desde; --i) {
        QWidget *w = formas[i];
        if (w == this)
            continue;
        // A dialog waiting in its own event loop (the task editor, its availability grid)
        // belongs to the code that opened it, often on the stack: it keeps what was typed
        // while the window is minimised, and on closing it is ended, never deleted from here.
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) {
            // While minimising, a modal dialog keeps its content. On closing, reject() ends its
            // exec loop.
            if (dejarAbiertos)
                continue;
            bv::unregisterForm(w);
            d->reject();
            continue;
        }
        // Clearing m_vista makes later commands hit the null guards instead of reaching a deleted
        // form.
        if (m_vista && w == m_vista->formulario())
            m_vista = nullptr;
        bv::unregisterForm(w);
        w->hide();
        // deleteLater lets the event being handled finish before the form goes.
        w->deleteLater();
    }
}

// With only this window loaded, the answer is true at once and nothing is unloaded here;
// closeEvent does that work.
bool Frmini1::MDIForm_QueryUnload()
{
    if (bv::loadedForms().size() <= 1)
        return true;
    QString titulo = kTitulo;
    if (MostrarMensaje(QStringLiteral("¿Desea salir de la aplicación?"), 68, &titulo, true) != 6)
        return false;
    Timer->stop();
    descargarOtras(0);
    IconoBandeja->hide();
    m_iconoPresente = false;
    return true;
}

// m_cerrando skips the question when close is called again. The unload steps after accept repeat
// the ones in MDIForm_QueryUnload because its early true return skips them.
void Frmini1::closeEvent(QCloseEvent *e)
{
    if (!m_cerrando && !MDIForm_QueryUnload()) {
        e->ignore();
        return;
    }
    m_cerrando = true;
    e->accept();
    // Unload: every other window, then the desktop goes back to the manager.
    Timer->stop();
    descargarOtras(0);
    IconoBandeja->hide();
    m_iconoPresente = false;
    bv::unregisterForm(this);
    bv::agenda::volverAlGestor();
}

// Unregistering the other forms first leaves only this window loaded, so close() takes the path
// without a question.
void Frmini1::cerrarDesdeBandeja()
{
    descargarOtras(0);
    close();
    IconoBandeja->hide();
    m_iconoPresente = false;
}

// Activation clears m_volviendo and passes focus to a kept dialog. A state change out of minimised
// re-enables the toolbar band that minimizado disabled.
void Frmini1::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        if (!isActiveWindow())
            return;
        m_volviendo = false;
        // The window manager may hand the focus to this window while a dialog kept over it
        // is open: the dialog takes it.
        if (QWidget *kept = dialogoRetenido())
            activarDialogoRetenido(kept);
        return;
    }
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (!isMinimized()) {
        CoolBar1->setEnabled(true);
        return;
    }
    // Brought back from the tray, before the agenda or its kept dialog has the focus: a
    // minimised state reported now is the window manager's late word about the earlier
    // minimise, not a new one.
    if (m_volviendo && isVisible()) {
        // The late report is turned back into maximised, and minimizado is not run, so nothing is
        // unloaded and no tray icon appears.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    minimizado();
}

void Frmini1::minimizado()
{
    // Only the main window and the agenda form stay loaded, besides a dialog being filled in.
    descargarOtras(2, true);
    // Disabled while minimised; changeEvent or restaurar enables it again.
    CoolBar1->setEnabled(false);
    if (!bandejaDisponible())
        return;  // no notification area: the window stays minimised
    IconoBandeja->setIcon(windowIcon());
    IconoBandeja->setToolTip(kTitulo);
    IconoBandeja->show();
    m_iconoPresente = true;
    // Hidden once the state change is done, unless the icon brought it back meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized())
            hide();
    });
}

// Ignored while the window is on screen and not minimised. Trigger and DoubleClick restore and
// remove the icon; Context pops Mnu at the cursor. Any other reason only refreshes the user panel.
void Frmini1::mensajeBandeja(QSystemTrayIcon::ActivationReason razon)
{
    if (!isMinimized() && !isHidden())
        return;
    Stb[2]->setText(QStringLiteral(" Usuario: ") + AgendaState.NomUsu);
    if (razon == QSystemTrayIcon::Trigger || razon == QSystemTrayIcon::DoubleClick) {
        restaurar();
        IconoBandeja->hide();
        m_iconoPresente = false;
    } else if (razon == QSystemTrayIcon::Context) {
        Mnu->popup(QCursor::pos());
    }
}

// The minimised modes set no-activation and no-focus; restaurar clears both again.
void Frmini1::mostrarAlArrancar(int modo)
{
    if (modo != 2 && modo != 6 && modo != 7) {
        restaurar();
        return;
    }
    // Started by the manager while a task runs: to the notification area, focus left alone.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    setWindowState(Qt::WindowMinimized);
    show();
}

// The active modal widget counts only when it is visible and is not this window.
QWidget *Frmini1::dialogoRetenido() const
{
    QWidget *kept = QApplication::activeModalWidget();
    return kept && kept != this && kept->isVisible() ? kept : nullptr;
}

void Frmini1::activarDialogoRetenido(QWidget *dialogo)
{
    // A minimised dialog is shown normal first so it can be raised and given focus.
    if (dialogo->isMinimized())
        dialogo->showNormal();
    dialogo->raise();
    dialogo->activateWindow();
}

// m_volviendo records a return from the hidden or minimised state so changeEvent can undo a late
// minimised report. It is cleared by activation or by focusWindowChanged.
void Frmini1::restaurar()
{
    m_volviendo = isHidden() || isMinimized();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (windowFlags() & Qt::WindowDoesNotAcceptFocus)
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    // Where no window manager maximises the window, its normal size fills the screen too.
    if (!isMaximized()) {
        const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
        if (pantalla)
            setGeometry(pantalla->availableGeometry());
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    showMaximized();
    raise();
    // A dialog kept while the agenda was away (the task editor, what was typed in it, a
    // question it asked) comes back over it and takes the focus; else the window takes it.
    QWidget *kept = dialogoRetenido();
    if (!kept)
        activateWindow();
    if (m_vista && m_vista->formulario())
        m_vista->formulario()->show();
    CoolBar1->setEnabled(true);
    // The kept dialog is activated after the window was raised, so it ends up above it.
    if (kept)
        activarDialogoRetenido(kept);
}

// Pending reminders are those of the current user with aviso 1, fecha_aviso reached, fecha_fin not
// passed and estado 'P'. With none, the Avisos button is hidden. Otherwise the button shows, the
// tray icon changes when the window is not on screen maximised, an alert appears, and the same
// rows get fecha_aviso moved forward by sqlMinutosAviso minutes, so each reminder returns only
// after that interval.
void Frmini1::ComprobarAvisos()
{
    const QString usu = bv::sqlQuote(AgendaState.CodUsu);
    const QString condicion = QStringLiteral(" AND aviso = 1 and fecha_aviso <= getdate() and "
                                             "fecha_fin >= getdate() and estado = 'P'");
    Recordset rs;
    try {
        AbrirConsulta(rs,
                      QStringLiteral("SELECT Fecha_Comienzo,substring(convert(VARCHAR(5),Fecha_Comienzo,8),4,5) "
                                     "as minuto,convert(VARCHAR(5),Fecha_Comienzo,8),Asunto FROM Tareas "
                                     "WHERE usu = ")
                          + usu + condicion + QStringLiteral(" Order by fecha_comienzo"),
                      adOpenStatic, AgendaState.CadenaConexion);
        if (rs.EOF_()) {
            botones[10]->setVisible(false);
            CerrarConsulta(rs);
            return;
        }
        botones[10]->setVisible(true);
        // A window hidden in the notification area keeps its maximised state: it is not
        // "maximised" on the screen.
        if (!isMaximized() || isHidden() || isMinimized())
            IconoBandeja->setIcon(iconoAviso());
        MostrarAviso(QStringLiteral("Existen avisos pendientes"));
        // The interval read as everywhere else (old rows hold hour entries as 1..10).
        EjecutarSql(QStringLiteral("UPDATE tareas SET fecha_aviso = dateadd(minute,") + bv::agenda::sqlMinutosAviso()
                        + QStringLiteral(",getdate()) WHERE usu = ") + usu + condicion,
                    AgendaState.CadenaConexion);
    } catch (const BvError &e) {
        // The server could not be asked: the next tick tries again.
        qWarning("Agenda: comprobación de avisos: %s", e.what());
    }
    CerrarConsulta(rs);
}

// The alert is skipped while the timer is stopped or when the task editor is the last loaded form.
// Clicking its text restores the window and lists the reminders.
void Frmini1::MostrarAviso(const QString &texto)
{
    if (!Timer->isActive())
        return;
    const QList<QWidget *> formas = bv::loadedForms();
    if (!formas.isEmpty() && formas.last()->objectName().toUpper() == QLatin1String("FRMTAREA"))
        return;
    auto *alerta = new FrmAlert;
    connect(alerta, &FrmAlert::textoPulsado, this, [this] {
        restaurar();
        if (m_vista)
            m_vista->VerAvisos();
    });
    alerta->DisplayAlert(texto, 3000);
}
