// Prepares a sample installation of the whole suite (see muestra.h), unless the installation
// folder already holds one.
//
//   bvmuestra <installation folder> <fixed folder>
//   bvmuestra --paquete <installation folder>     (the installer's package, from its programs)

#include "motor.h"
#include "muestra.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() == 3 && args[1] == QLatin1String("--paquete")) {
        QString error;
        if (!bv::muestra::crearPaqueteInstalador(args[2], &error)) {
            err << "bvmuestra: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (args.size() != 3) {
        err << "uso: bvmuestra <carpeta de instalación> <carpeta fija>\n"
               "     bvmuestra --paquete <carpeta de instalación>\n";
        return 2;
    }
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    // The stand-in of the business programs is built beside this program.
    const QString programa = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bvprograma"));
    QString error;
    if (!bv::muestra::crear(args[1], args[2], QFileInfo(programa).isFile() ? programa : QString(), &error)) {
        err << "bvmuestra: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << "Instalación de muestra preparada en " << QDir(args[1]).absolutePath() << " (servidor "
                        << bv::muestra::servidor() << ")\n";
    return 0;
}
