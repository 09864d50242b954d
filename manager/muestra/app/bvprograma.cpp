// Stand-in for the suite's business programs in the sample installation: a window that shows
// which program was started and the command line it was given.
//
//   bvprograma <program> [arguments...]

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without arguments the window still opens, titled with a placeholder name. With only the
    // program argument, the command line is shown as none.
    const QString programa = args.size() > 1 ? args.at(1) : QStringLiteral("(sin nombre)");
    // The arguments are joined with single spaces, so spaces inside one argument look the same as
    // spaces between arguments.
    const QString linea = args.mid(2).join(QLatin1Char(' '));

    QWidget w;
    w.setObjectName(QStringLiteral("bvprograma"));
    w.setWindowTitle(QFileInfo(programa).fileName() + QStringLiteral(" - programa de muestra"));
    auto *caja = new QVBoxLayout(&w);
    // The heading shows only the program's file name and the text below shows the full path. All
    // values are HTML-escaped because the labels hold markup.
    auto *titulo = new QLabel(QStringLiteral("<h2>%1</h2>").arg(QFileInfo(programa).fileName().toHtmlEscaped()), &w);
    auto *texto = new QLabel(QStringLiteral("Programa de muestra en lugar del programa de gestión.<br><br>"
                                            "<b>Programa:</b> %1<br><b>Línea de órdenes:</b> %2")
                                 .arg(programa.toHtmlEscaped(),
                                      linea.isEmpty() ? QStringLiteral("(ninguna)") : linea.toHtmlEscaped()),
                             &w);
    texto->setObjectName(QStringLiteral("LblOrdenes"));
    // The text can be selected, so the command line can be copied from the window.
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texto->setWordWrap(true);
    auto *botones = new QDialogButtonBox(&w);
    QPushButton *salir = botones->addButton(QStringLiteral("Salir"), QDialogButtonBox::AcceptRole);
    // Salir quits the application, which ends app.exec and so ends main.
    QObject::connect(salir, &QPushButton::clicked, &app, &QApplication::quit);
    caja->addWidget(titulo);
    caja->addWidget(texto, 1);
    caja->addWidget(botones);
    w.resize(560, 240);
    w.show();
    return app.exec();
}
