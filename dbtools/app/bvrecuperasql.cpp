// The database restore tool.
#include "aplicacion.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "mensajes.h"
#include "widgetdialogs.h"

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, escaping errors shown and survived
    app.setApplicationName(QStringLiteral("bvrecuperasql"));
    app.setQuitOnLastWindowClosed(false);  // the shell hides behind its notification-area icon
    bv::installWidgetDialogs().setWidthFactorEnabled(false);
    bv::setDefaultMessageTitle(QStringLiteral("Copias"));

    if (!bv::sqltools::IniciarHerramienta(bv::sqltools::Herramienta::Recupera, false))
        return bv::sqltools::codigoSalida();
    QObject::connect(bv::sqltools::Frmini1::actual(), &QObject::destroyed, &app, &QApplication::quit);
    const int codigo = app.exec();
    bv::sqltools::liberarInstancia();
    return codigo;
}
