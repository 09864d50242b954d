#pragma once
// The launcher: the menu of hover labels on the left, the portal (an embedded browser with
// its five-button toolbar) on the right, the lock picture, the notification panel of the
// background check, and the menu's commands.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class BvLabel7;
class Bvbotbar7;
class Frmini1;
class QFrame;
class QLabel;
class QTimer;
class QWebEngineView;
class QWebChannel;

namespace bv {

// What the portal page's script reports: a double click (with the id of the element it
// concerns) and a context menu.
class PortalBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void dblclick(const QString &id) { emit doubleClicked(id); }
signals:
    void doubleClicked(const QString &id);
};

// Installs the launcher's hooks (showLauncher, launcherHome, launchProgram). The program's
// main calls it once.
void instalarLanzador();
// Before the QApplication: what the embedded browser needs (shared GL contexts, no sandbox
// when running as root).
void prepararNavegador();

// The account user: the installation's user name at the maker's service (key UsuCuenta of
// the shared settings file); empty when unknown.
QString usuarioCuenta();

} // namespace bv

class FrmBase : public QWidget
{
    Q_OBJECT

public:
    // Builds the launcher inside the main window (when given) and runs its load.
    explicit FrmBase(Frmini1 *main = nullptr, QWidget *parent = nullptr);
    ~FrmBase() override;

    static FrmBase *instance();
    // The launcher's correct (Imgbien) or error (ImgErr) picture; without the launcher, a green
    // tick or a red exclamation mark drawn at `lado` pixels.
    static QPixmap imagenResultado(bool ok, int lado = 16);

    // Menu.
    QWidget *PicMenu;
    QFrame *Shborde;
    QLabel *Label5;
    QLabel *imgBloqueo;
    BvLabel7 *LblConfi, *LblUsu, *LblEmp, *LblOsi, *LblFac, *LblNom, *LblRen, *LblCon, *LblKv63,
        *LblHacer, *LblRecup, *LblAge, *LblActu, *LblDoc, *lblFicCli, *LblOtros, *LblAyuda;
    // Portal and toolbar.
    QLabel *Image11;
    QWebEngineView *WebBrowser1;
    Bvbotbar7 *Bvbotbar71, *Bvbotbar72, *Bvbotbar73, *Bvbotbar74, *Bvbotbar75;
    // Hidden pictures borrowed by other windows.
    QLabel *ImgCor, *ImgErr, *Imgbien, *ImgMal;
    // Background check.
    QTimer *TimerSegundoPlano;
    QFrame *PicMen;
    BvLabel7 *LblCop, *LblAvi;

    // The account user read at load.
    QString UsuarioCuenta;

    // Toolbar and unlock commands: 1 back, 2 forward, 3 refresh, 4 home, 5 close.
    void Opciones(int index);
    // The portal's home address for the current user and settings.
    QString direccionInicio() const;
    // A double click in the portal on the element with this id. Answers false.
    bool HTML_ondblclick(const QString &id);
    bool HTML_oncontextmenu() { return false; }
    void imgBloqueo_Click();

    // Menu entries.
    void LblCon_Click();
    void LblFac_Click();
    void LblNom_Click();
    void LblOsi_Click();
    void LblRen_Click();
    void LblConfi_Click();
    void LblUsu_Click();
    void LblEmp_Click();
    void LblKv63_Click();
    void LblHacer_Click();
    void LblRecup_Click();
    void LblAge_Click();
    void LblActu_Click();
    void LblDoc_Click();
    void lblFicCli_Click();
    void LblOtros_Click();
    void LblAyuda_Click();

    void AbrirPrograma(quint8 codigo, const QString &caption);
    void AbrirDocumentos();
    void AbrirCopias(bool copia);
    void AbrirUsuarios();
    static bool PermisoCopias();
    static bool ExisteBasePrincipal();

    // Background check (comprobacion.cpp).
    void ActualizarAvisos(bool avisos, bool inicio);
    void TimerSegundoPlano_Timer();
    // A page of the portal could not be loaded.
    void WebBrowser1_NavigateError(const QUrl &url, int statusCode);
    // Where the portal was last sent (tests read it; the page may still be loading).
    QUrl lastNavigation() const { return m_lastNavigation; }
    void navegar(const QUrl &url);
    void navegar(const QString &address);

signals:
    // A navigation the launcher asked for (address as built).
    void navigationRequested(const QUrl &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Qt::FocusPolicy m_focoMarco = Qt::StrongFocus;  // the frame's own, while disabled
    void buildMenu();
    void buildPortal();
    void buildPanel();
    void Form_Load();
    void OcultarOpcionesSinBase();
    void NavegarHistorial(bool atras);
    void layoutPortal();
    void setConnectionPanel(bool connected);

    QPointer<Frmini1> m_main;
    // The portal was asked for: the connection panel waits for its answer.
    bool m_esperandoPortal = false;
    void esperarPortal();
    QWebChannel *m_channel = nullptr;
    bv::PortalBridge *m_bridge = nullptr;
    QUrl m_lastNavigation;
};
