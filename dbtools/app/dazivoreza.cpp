// The database backup tool: started by hand, or by the daily scheduled task (which passes
// --programada: nobody is in front of the screen).
#include "aplicacion.h"
#include "ajustescopias.h"
#include "frmresumen.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "mensajes.h"
#include "widgetdialogs.h"

int main(int argc, char **argv)
{
    bool programada = false;
    for (int i = 1; i < argc; ++i)
        programada = programada || qstrcmp(argv[i], bv::copias::kArgumentoTarea) == 0;
    // The scheduled run also backs up when nobody is logged in: without a display it runs
    // without windows.
    if (programada && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen"
                                                                              : "wayland;xcb;offscreen");
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, escaping errors shown and survived
    app.setApplicationName(QStringLiteral("dazivoreza"));
    // Started by a run that has ended, to show its summary where nothing opens text files.
    if (argc == 3 && qstrcmp(argv[1], bv::sqltools::kArgumentoResumen) == 0) {
        bv::sqltools::FrmResumen resumen(QString::fromLocal8Bit(argv[2]));
        resumen.show();
        return app.exec();
    }
    app.setQuitOnLastWindowClosed(false);  // the shell hides behind its notification-area icon
    bv::installWidgetDialogs().setWidthFactorEnabled(false);
    bv::setDefaultMessageTitle(QStringLiteral("Copias"));

    // The exit code tells the scheduler whether every database was backed up (herramienta.h).
    if (!bv::sqltools::IniciarHerramienta(bv::sqltools::Herramienta::Copias, programada))
        return bv::sqltools::codigoSalida();
    QObject::connect(bv::sqltools::Frmini1::actual(), &QObject::destroyed, &app, &QApplication::quit);
    const int codigo = app.exec();
    bv::sqltools::liberarInstancia();
    return codigo != 0 ? codigo : bv::sqltools::codigoSalida();
}
