// The database backup tool: started by hand, or by the daily scheduled task (which passes
// --programada: nobody is in front of the screen).
#include "aplicacion.h"
#include "ajustescopias.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "mensajes.h"
#include "widgetdialogs.h"

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, escaping errors shown and survived
    app.setApplicationName(QStringLiteral("dazivoreza"));
    app.setQuitOnLastWindowClosed(false);  // the shell hides behind its notification-area icon
    bv::installWidgetDialogs().setWidthFactorEnabled(false);
    bv::setDefaultMessageTitle(QStringLiteral("Copias"));

    const bool programada = app.arguments().contains(QString::fromLatin1(bv::copias::kArgumentoTarea));
    if (!bv::sqltools::IniciarHerramienta(bv::sqltools::Herramienta::Copias, programada))
        return 0;
    QObject::connect(bv::sqltools::Frmini1::actual(), &QObject::destroyed, &app, &QApplication::quit);
    const int codigo = app.exec();
    bv::sqltools::liberarInstancia();
    return codigo;
}
