// The self-updater: puts the staged manager in place and starts the manager again.
#include "form1.h"
#include "widgetdialogs.h"

#include "aplicacion.h"

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, errors shown and survived
    app.setApplicationName(QStringLiteral("actubrivane"));
    bv::installWidgetDialogs();
    actubrivane::Form1 form;
    form.Form_Load();
    return 0;
}
