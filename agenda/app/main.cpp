// The agenda.
#include "arranque.h"
#include "frmagenda.h"
#include "frmini1.h"
#include "mensajes.h"
#include "singleinstance.h"
#include "widgetdialogs.h"

#include "aplicacion.h"
#include <QStringList>

int main(int argc, char **argv)
{
    bv::Aplicacion app(argc, argv);  // Spanish standard dialogs, errors shown and survived
    app.setApplicationName(QStringLiteral("vazov"));
    app.setQuitOnLastWindowClosed(false);  // the window hides to the notification area
    bv::installWidgetDialogs();
    bv::setDefaultMessageTitle(QString::fromLatin1(kTituloAgenda));

    // The launch line is one argument ("001|S|PC1\BRIVANE"); blanks may split it.
    const QString linea = app.arguments().mid(1).join(QLatin1Char(' '));
    Frmini1 *principal = nullptr;
    const bool seguir = Main(linea, [&principal] {
        principal = new Frmini1;
        principal->setAttribute(Qt::WA_DeleteOnClose);
        // The agenda form is loaded second, before the load's reminder check can add an alert.
        principal->setVista(new FrmAgenda(principal));
        // The manager asks for "minimised without focus" when it starts the agenda for a task
        // that is running now.
        principal->mostrarAlArrancar(bv::agenda::modoDeArranque());
    });
    if (!seguir || !principal)
        return bv::agenda::codigoSalidaArranque();

    if (bv::SingleInstance *inst = bv::agenda::instancia())
        QObject::connect(inst, &bv::SingleInstance::showRequested, principal, &Frmini1::restaurar);
    QObject::connect(principal, &QObject::destroyed, &app, &QApplication::quit);
    const int codigo = app.exec();
    bv::agenda::liberarInstancia();
    return codigo;
}
