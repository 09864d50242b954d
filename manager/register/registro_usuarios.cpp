#include "registro_usuarios.h"

#include "formularios.h"
#include "frmusuarios.h"
#include "ganchos.h"

#include <QApplication>

namespace bv {

void instalarUsuarios()
{
    shellHooks().showUsers = [] {
        FrmUsuarios f(QApplication::activeWindow());
        VestirFormulario(&f);
        f.exec();
    };
}

} // namespace bv
