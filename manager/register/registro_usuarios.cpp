#include "registro_usuarios.h"

#include "appstate.h"
#include "formularios.h"
#include "frmusuarios.h"
#include "ganchos.h"

#include <QApplication>

namespace bv {

void instalarUsuarios()
{
    shellHooks().showUsers = [] {
        // Users and their permissions are the administrator's, whatever path opens them.
        if (appState().CodUsu != QLatin1String("001"))
            return;
        FrmUsuarios f(QApplication::activeWindow());
        VestirFormulario(&f);
        f.exec();
    };
}

} // namespace bv
