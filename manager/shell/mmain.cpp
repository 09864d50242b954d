#include "mmain.h"

#include "appstate.h"
#include "arranque.h"
#include "bverror.h"
#include "ficini.h"
#include "frmclave.h"
#include "frmini1.h"
#include "frmsplash.h"
#include "ganchos.h"
#include "mensajes.h"
#include "paths.h"
#include "primerarranque.h"
#include "scrambler.h"
#include "singleinstance.h"
#include "sysnames.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace {
bv::SingleInstance *g_instance = nullptr;
int g_codigoSalida = 0;

// A start that cannot go on: why, in the message box, as a caught error of the start is shown.
void informarNoIniciado(const QString &descripcion)
{
    MostrarMensaje(QStringLiteral("No se ha podido iniciar el Gestor de Aplicaciones.\r\n\r\n") + descripcion, 16);
}

// The login at start; false when it failed or was cancelled.
bool login()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        FrmClave clave;
        clave.Copias = false;
        if (clave.listaCargada()) {
            clave.exec();
            return clave.Correcto;
        }
        // The users could not be read (the reason was shown): the settings, then once more.
        if (attempt == 0)
            bv::callHook(bv::shellHooks().showSettings);
    }
    return false;
}
} // namespace

bv::SingleInstance *bv::managerInstance()
{
    return g_instance;
}

void bv::releaseManagerInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

int bv::codigoSalidaArranque()
{
    return g_codigoSalida;
}

void bv::mostrarPrincipal(Frmini1 *main)
{
    // Readied for the launcher before anything makes its native window (setting the state
    // makes it).
    bv::callHook(bv::shellHooks().prepareMainWindow, main);
    // Maximised; where no window manager maximises it, its normal size fills the screen too.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->setWindowState(Qt::WindowMaximized);
    main->show();
}

namespace {

// Steps 1 to 15 of the start; errors reach the caller.
bool arrancar()
{
    // 1. One manager per workstation: a later start shows the running one and ends; a start
    // that cannot make the lock, or finds a manager open on another computer, says why and fails.
    if (!g_instance) {
        g_instance = new bv::SingleInstance(QStringLiteral("rovevuzu"), {}, qApp);
        switch (g_instance->start()) {
        case bv::SingleInstance::Start::First:
            break;
        case bv::SingleInstance::Start::Running:
            g_instance->askToShow();
            bv::releaseManagerInstance();
            return false;
        case bv::SingleInstance::Start::CannotLock:
        case bv::SingleInstance::Start::OpenElsewhere:
            g_codigoSalida = 1;
            informarNoIniciado(g_instance->failureText());
            bv::releaseManagerInstance();
            return false;
        }
        QObject::connect(g_instance, &bv::SingleInstance::showRequested, qApp, [] {
            if (Frmini1 *w = Frmini1::instance(false))
                w->restaurar();
        });
    }

    AppState &s = appState();
    // 2, 3. Addresses and installation folder.
    bv::setPortalAddresses();
    s.RutaInstalacion = QDir::cleanPath(bv::paths::installFolder());
    if (s.RutaInstalacion.size() > 1 && s.RutaInstalacion.endsWith(QLatin1Char('/')))
        s.RutaInstalacion.chop(1);
    // Held for the process's life: the self-updater sees this manager, from any workstation.
    bv::holdInstallationLock(s.RutaInstalacion);

    // 4. A staged newer manager.
    if (bv::offerStagedUpdate(s.RutaInstalacion) == bv::StagedUpdate::UpdaterStarted)
        return false;

    // 5. Names.
    s.NomEquipo = bv::computerName().toUpper();
    s.CodUsu = QStringLiteral("001");
    s.NomUsu = QStringLiteral("Usuario");

    // 6, 7. Settings (start-up goes on whatever the connection test says).
    CargarConfiguracion(true);
    s.RutaLogCorreo = s.RutaInstalacion;

    // 8-10. Splash.
    Frmini1 *main = Frmini1::instance();
    {
        frmsplash splash;
        splash.mientras = [] { bv::callHook(bv::shellHooks().prepareLauncher); };
        splash.mostrar();
    }

    // 11. Login.
    if (PedirUsuario()) {
        bv::desbloquearAplicaciones();
        if (!login()) {
            main->cerrarSinPreguntar();
            return false;
        }
    }

    // 12. Main window.
    bv::mostrarPrincipal(main);

    // 13, 14. First start.
    if (!s.NomServidor.isEmpty()) {
        AdjuntarBasesDatos(s.NomServidor);
        RegistrarMapi();
    }
    ActualizarConfMail();

    // 15. Launcher.
    bv::callHook(bv::shellHooks().showLauncher, main);
    return true;
}

} // namespace

bool Main()
{
    g_codigoSalida = 0;
    try {
        return arrancar();
    } catch (const BvError &e) {
        // Before any window can show it, an error would end the program without a word.
        QString texto = e.descripcion();
        if (!e.ayuda().isEmpty())
            texto += QStringLiteral(" [") + e.ayuda() + QLatin1Char(']');
        informarNoIniciado(texto);
    }
    return false;
}
