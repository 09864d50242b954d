// The document manager.
#include "aplicacion.h"
#include "enlacesdoc.h"
#include "frmdocumentos.h"
#include "frmini1.h"
#include "mmain.h"
#include "widgetdialogs.h"

#include <QStringList>

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);
    app.setApplicationName(QStringLiteral("vudav"));
    bv::installWidgetDialogs();
    bv::documentos::instalarEnlaces();
    bv::documentos::setFabricaNavegador([](Frmini1 *) { return new frmDocumentos; });

    // One argument of twelve fields; blanks in a folder name may split it.
    Frmini1 *frame = MainDocumentos(app.arguments().mid(1).join(QLatin1Char(' ')));
    if (!frame)
        return 0;
    return app.exec();
}
