// The application manager.
#include "actualizador.h"
#include "frmbase.h"
#include "frmasiscopias.h"
#include "frmasisrec.h"
#include "frmconfi.h"
#include "frmempresas.h"
#include "frmenvsop.h"
#include "frmini1.h"
#include "mmain.h"
#include "registro_usuarios.h"
#include "widgetdialogs.h"

#include "aplicacion.h"

int main(int argc, char **argv)
{
    bv::prepararNavegador();
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, errors shown and survived
    app.setApplicationName(QStringLiteral("rovevuzu"));
    app.setQuitOnLastWindowClosed(false);  // the window hides to the notification area
    bv::installWidgetDialogs();
    bv::instalarLanzador();
    bv::instalarVentanasConfiguracion();
    bv::instalarUsuarios();
    bv::instalarEmpresas();
    bv::instalarActualizaciones();
    bv::instalarCorreo();
    bv::instalarCopias();
    bv::instalarRecuperacion();
    if (!Main())
        return bv::codigoSalidaArranque();
    // The main window deletes itself when it closes: that ends the program.
    QObject::connect(Frmini1::instance(), &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
}
