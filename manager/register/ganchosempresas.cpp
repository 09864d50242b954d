#include "frmbuscli.h"
#include "frmdatcli.h"
#include "frmempresas.h"

#include "controles.h"
#include "fichas.h"
#include "frmini1.h"
#include "ganchos.h"

#include <QMdiSubWindow>

namespace {

// Shows a window as a child of the main window, or on its own without one.
void mostrarHija(QWidget *w)
{
    if (Frmini1 *main = Frmini1::instance(false)) {
        QMdiSubWindow *sub = main->addChild(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
        sub->adjustSize();
        sub->show();
        w->show();
    } else {
        w->show();
    }
}

} // namespace

void bv::instalarEmpresas()
{
    ShellHooks &h = shellHooks();
    h.showCompanies = [] { mostrarHija(new FrmEmpresas); };
    h.searchClient = []() -> std::pair<QString, int> {
        FrmBusCli busca(Frmini1::instance(false));
        busca.exec();
        // "&Salir" leaves whatever was typed in the box: that is no client chosen
        if (busca.Tag == QLatin1String("0"))
            return {QString(), 0};
        const int ndir = qBound(0, int(leadingNumber(busca.Txtndir->text())), 255);
        return {busca.Tcli->text(), ndir};
    };
    h.showClientCard = [](const QString &nif, quint8 ndir) {
        auto *card = new Frmdatcli;
        card->Nif = nif;
        card->Ndir = ndir;
        mostrarHija(card);
    };
}
