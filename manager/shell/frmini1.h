#pragma once
// The manager's main window: the frame that holds the launcher and the child windows, the
// status bar, the close question and the notification-area icon.

#include <QMainWindow>
#include <QSystemTrayIcon>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class Frmini1 : public QMainWindow
{
    Q_OBJECT

public:
    // The main window; created hidden when it does not exist yet (unless create is false).
    static Frmini1 *instance(bool create = true);
    // The owner of the manager's dialogs: the main window once it is on screen (minimising a
    // dialog then takes the main window along, never leaving it waiting for a dialog nobody
    // sees); none before, as for the settings at start.
    static QWidget *propietaria();
    ~Frmini1() override;

    QMdiArea *mdiArea;
    QStatusBar *StatusBar1;
    QMenu *mnu;
    QAction *mnuEst, *mnuFac, *mnuNom, *mnuRen, *mnuCon, *mnusepu, *mnuAbrir, *mnucerrar;

    // Status bar panels, 1 to 5 (server, hint, user, connection, date).
    QLabel *panel(int n) const;
    void setServerPanel(const QString &server);
    void setUserPanel(const QString &user);

    // The window icon becomes the collaborator's (datos\colabora.ini exists).
    void useCollaboratorIcon();

    // The launcher registers itself here; it stays when the window goes to the tray.
    void setLauncher(QWidget *launcher);
    QWidget *launcher() const { return m_launcher; }
    // Adds a child window to the frame.
    QMdiSubWindow *addChild(QWidget *child);

    // The close request. UnloadMode 2: the session is ending (no question).
    void MDIForm_QueryUnload(int &Cancel, int UnloadMode);
    // The icon's callback: Button 1 left, 2 right; X the mouse message in twips.
    void MDIForm_MouseMove(int Button, int Shift, double X, double Y);

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    // The tip of the notification-area icon.
    static QString trayTip();
    bool inTray() const { return m_away; }

    // "Abrir" and a left click on the icon: back maximised.
    void restaurar();
    // "Cerrar aplicación": every window closes, no question, the lock flag untouched.
    void cerrarAplicacion();
    // Closes the window without the question (start-up after a failed login).
    void cerrarSinPreguntar();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    explicit Frmini1(QWidget *parent = nullptr);
    void irABandeja();
    bool volver();
    bool PedirClaveDesbloqueo();
    void descargarHijas(bool keepLauncher);
    void lanzar(int code);
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);

    QLabel *m_panels[5] = {};
    QSystemTrayIcon *m_tray;
    QWidget *m_launcher = nullptr;
    bool m_trayAvailable;
    bool m_away = false;
    bool m_silentClose = false;
    bool m_inReturn = false;
    bool m_inRestore = false;
};

namespace bv {
// Writes BloqueoApli = Codificar("N") in the shared settings file; a failed write is
// reported in the message box. True when written.
bool desbloquearAplicaciones();
}
