// The self-updater: puts the staged manager in place and starts the manager again.
#include "form1.h"
#include "widgetdialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("actubrivane"));
    bv::installWidgetDialogs();
    actubrivane::Form1 form;
    form.Form_Load();
    return 0;
}
