// Another workstation merging at the same time: merges one company-level pair of the work
// folder into EmpreConta of the embedded instance ".\PRUEBA" of $DEDAZIRE_DIR, on its own
// connection. Arguments: work folder, prefix, live table, company code. Exit code 0 when done.
// With "matar" and a number n after them, it restores the whole accounting company of the work
// folder instead and kills itself once its n-th pair is loaded (a merge killed half way).
#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "recuperar.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    resetAppState();
    appState().NomServidor = QStringLiteral(".\\PRUEBA");
    appState().AutenSql = QStringLiteral("S");
    appState().CarpetaTrabajo = args[1];
    appState().VersionSql = QStringLiteral("8.0");
    CrearCadenasConexion();
    try {
        if (args.value(5) == QLatin1String("matar")) {
            const int en = args.value(6).toInt();
            int cargados = 0;
            bv::backup::setTrasCargarPar([&](const QString &) {
                if (++cargados == en) std::raise(SIGKILL);
            });
            RecuperarContabilidad(args[1], args[4].toInt(), QString(), false);
            return 3;
        }
        RecuperarTablaEmpreConta(args[2], args[3], args[4].toInt(), QString(), false);
    } catch (const BvError &e) {
        std::fprintf(stderr, "%s\n", e.descripcion().toUtf8().constData());
        return 1;
    }
    return 0;
}
