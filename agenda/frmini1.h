#pragma once
// The agenda's main window "Agenda - Calendario": it holds the agenda form, the toolbar of task
// and view commands, the status bar, the reminder timer and the notification-area icon; it
// opens the task editor, deletes tasks, hides in the notification area when minimised and,
// when it closes, hands the desktop back to the application manager.

#include <QDateTime>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <functional>

class FrmTarea;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace bv::agenda {
class VistaAgenda;

// The agenda's own folder (the program's folder unless a test sets another).
QString carpetaPrograma();
void setCarpetaPrograma(const QString &carpeta);

// Shows the running manager maximised, or starts <program folder>/rovevuzu.exe when none
// answers. False (after a message) when the manager could not be started.
bool volverAlGestor();

// The window state the starting program asked for (the show mode of BV_MODO_VENTANA: 3
// maximised, 6 minimised without focus...); 3 when none was given.
int modoDeArranque();

// How the task editor is shown (exec() by default; tests answer it without a screen).
void setEjecutorEditor(std::function<int(FrmTarea &)> ejecutor);
} // namespace bv::agenda

class Frmini1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Frmini1(QWidget *parent = nullptr);
    ~Frmini1() override;

    // The live main window (null when there is none).
    static Frmini1 *actual();

    // The agenda form (day and month lists, month calendar); not owned.
    void setVista(bv::agenda::VistaAgenda *vista);
    bv::agenda::VistaAgenda *vista() const { return m_vista; }

    // The list mode of the agenda form: day (false, false), month (true, false), reminders
    // (true, true).
    bool VistaMes = false;
    bool Avisos = false;

    // The close question; true when the window may close (false: the user answered No).
    bool MDIForm_QueryUnload();
    void GestionarTarea(bool anadir);
    void Borrar();
    void Modificar(const QDateTime &fecha, long id, bool vistaCalen);
    // "Nueva Tarea" of the month calendar's menu.
    void NuevaTareaCalendario();
    // Pops up the month calendar's menu MnuCalen at a global position.
    void MenuCalendario(const QPoint &pos);

    // The reminder check (the timer's event; once at load).
    void ComprobarAvisos();
    // Shows a sliding alert, unless the timer is off or the task editor is the last window.
    void MostrarAviso(const QString &texto);

    // The notification-area icon's messages: left button (restores) or right button (menu).
    void mensajeBandeja(QSystemTrayIcon::ActivationReason razon);
    // Shows the window maximised with the agenda form (a second start, an alert's text).
    void restaurar();
    // The first showing in the state the starter asked for: minimised modes (2, 6, 7) hide
    // the agenda in the notification area without taking the focus; any other is restaurar().
    void mostrarAlArrancar(int modo);
    // Closes without the question (the notification area's "Cerrar Agenda - Calendario").
    void cerrarDesdeBandeja();

    // Tests: whether a notification area is taken to exist (default: the platform's answer).
    static void setBandejaForzada(int disponible);  // -1 platform, 0 no, 1 yes
    bool iconoEnBandeja() const { return m_iconoPresente; }

    QTimer *Timer = nullptr;
    QWidget *CoolBar1 = nullptr;
    QToolBar *ToolG = nullptr;
    QList<QAction *> botones;  // ToolG buttons by index 1..11 (index 0 unused)
    QList<QLabel *> Stb;       // status panels 1..5 (index 0 unused)
    QMenu *Mnu = nullptr;
    QAction *mnucerrar = nullptr;
    QMenu *MnuCalen = nullptr;
    QAction *MnuCalenNue = nullptr;
    QAction *Mnusalir = nullptr;
    QSystemTrayIcon *IconoBandeja = nullptr;
    QIcon iconoAviso() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void cargar();
    void enVista(const std::function<void()> &orden);
    void abrirEditor(FrmTarea &editor);
    void colocarEditorNuevo(FrmTarea &editor);
    QDate fechaDeDia(const QString &dia) const;
    void minimizado();
    void descargarOtras(int desde, bool dejarAbiertos = false);
    void actualizarReloj();
    bool bandejaDisponible() const;
    QWidget *dialogoRetenido() const;
    void activarDialogoRetenido(QWidget *dialogo);

    bv::agenda::VistaAgenda *m_vista = nullptr;
    QWidget *m_centro = nullptr;
    bool m_cargada = false;
    bool m_iconoPresente = false;
    bool m_cerrando = false;
    bool m_volviendo = false;  // brought back from the tray, no window of it focused yet
};
