// The installer: prepares a server or a workstation and writes the desktop shortcut.
#include "form1.h"
#include "widgetdialogs.h"

#include "aplicacion.h"

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, errors shown and survived
    app.setApplicationName(QStringLiteral("bvsetup"));
    bv::installWidgetDialogs();
    bvsetup::Form1 form;
    form.show();
    const int codigo = app.exec();
    // A failed step ends the program with an error code.
    return codigo != 0 ? codigo : form.codigoSalida();
}
