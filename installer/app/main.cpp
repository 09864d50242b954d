// The installer: prepares a server or a workstation and writes the desktop shortcut.
#include "form1.h"
#include "widgetdialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("bvsetup"));
    bv::installWidgetDialogs();
    bvsetup::Form1 form;
    form.show();
    return app.exec();
}
