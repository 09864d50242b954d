// Screenshots of the document browser (general, company and client views, public and private
// tabs), the import picker, the rename and folder-name dialogs and the new-document window, on
// a real X display. Pictures go to $BV_SHOTS_DIR (the build's screenshots folder when unset).

#include "capturas.h"
#include "carpetas.h"
#include "controles.h"
#include "dialogosdoc.h"
#include "dialogs.h"
#include "docsprueba.h"
#include "docstate.h"
#include "frmcreadoc.h"
#include "frmdocumentos.h"
#include "frmpidedato.h"
#include "frmselfic.h"
#include "frmselruta.h"
#include "listaficheros.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// Runs the whole browser through one slot, one view or dialog after another, and saves a picture
// of each.
class XtstDocumentos : public QObject
{
    Q_OBJECT

private slots:
    void ventanas();

private:
    // A failed save counts as a test failure. QVERIFY only returns from this helper, so the
    // calling slot still goes on to its next picture.
    void guardar(QWidget *w, const QString &nombre) { QVERIFY(bv::test::saveShown(w, nombre)); }
};

void XtstDocumentos::ventanas()
{
    using docsprueba::escribir;
    // Takes the place of message boxes while it lives, so the last check of the slot can show that
    // nothing along the way warned the user.
    bv::ScriptedDialogs d;
    QTemporaryDir tmp;
    // State is cleared first so that values from another slot cannot leak in. Every folder used
    // below then comes from the temporary data path and the company set here.
    resetDocState();
    DocState.RutaDatos = tmp.path();
    DocState.LetraAplicacion = QStringLiteral("G");
    DocState.NifEmpresa = QStringLiteral("B11111111");
    DocState.NomEmpresa = QStringLiteral("Construcciones Añón S.L.");
    // Must run after the fields above are set, because the folder paths read on the next line are
    // only filled by it.
    QVERIFY(PrepararCarpetas());
    const QString gen = DocState.CarpetaGeneral, pub = DocState.CarpetaPublica, priv = DocState.CarpetaPrivada;
    for (const char *n : {"Circular IVA 2024.pdf", "Calendario fiscal.pdf", "Modelo 303.xls", "Normas internas.doc",
                          "Tarifas.ods", "Notas de la reunión.txt", "Escaneado.tif", "Logotipo.jpg", "Copia.zip"})
        QVERIFY(escribir(gen + '/' + n, "x"));
    // Empty subfolders give the tree nodes that can be expanded in the general view.
    QVERIFY(QDir().mkpath(gen + QStringLiteral("/Modelos oficiales/2024")));
    QVERIFY(QDir().mkpath(gen + QStringLiteral("/Legislación")));
    for (const char *n : {"Escritura de constitución.pdf", "Contrato de arrendamiento.doc", "Balance 2023.xls"})
        QVERIFY(escribir(pub + '/' + n, "x"));
    QVERIFY(QDir().mkpath(pub + QStringLiteral("/Facturas/2023")));
    QVERIFY(QDir().mkpath(pub + QStringLiteral("/Facturas/2024")));
    QVERIFY(QDir().mkpath(pub + QStringLiteral("/Impuestos")));
    QVERIFY(escribir(priv + QStringLiteral("/Nóminas enero.pdf"), "x"));
    QVERIFY(QDir().mkpath(priv + QStringLiteral("/Personal")));
    // Three empty templates of different kinds, so the new-document window has more than one kind
    // to offer.
    const QString plantillas = RaizAlmacen(DocState.RutaDatos) + QStringLiteral("/PlantillasDoc");
    QVERIFY(escribir(plantillas + QStringLiteral("/Plantilla.txt"), ""));
    QVERIFY(escribir(plantillas + QStringLiteral("/Plantilla.xls"), ""));
    QVERIFY(escribir(plantillas + QStringLiteral("/Plantilla.odt"), ""));

    // Hooks the form calls in place of its own lookups. The company code becomes 1 when empty, the
    // client is a fixed NIF with the name as tag, and changing the session prepares the client's
    // folders again and drops one file into its public folder so the client view is not empty.
    bv::docs::EnlacesDocumentos e;
    e.TxtEmp_Intro = [](frmDocumentos &w) {
        if (w.TxtEmp->text().isEmpty()) w.TxtEmp->setText(QStringLiteral("1"));
        w.LblEmp->setText(DocState.NomEmpresa);
        w.PicCli->show();
    };
    e.ElegirCliente = [](frmDocumentos &w) {
        w.txtNifCli->setText(QStringLiteral("12345678Z"));
        w.txtNifCli->setTag(QStringLiteral("Núñez Pérez, María"));
    };
    e.ActualizarSesion = [](frmDocumentos &, const QString &nif) {
        DocState.NifCliente = nif;
        PrepararCarpetas();
        docsprueba::escribir(DocState.CarpetaPublica + QStringLiteral("/DNI escaneado.pdf"), "x");
        return true;
    };
    // Grants every permission the form asks about, whatever the argument.
    e.MiraP = [](int) { return true; };
    bv::docs::instalarEnlacesDocumentos(e);

    frmDocumentos w;
    w.resize(1000, 640);
    w.show();
    QTest::qWait(100);
    w.ListV->seleccionar(1);
    guardar(&w, QStringLiteral("documentos_empresa_publico.png"));
    w.SSTab_Click(1);
    guardar(&w, QStringLiteral("documentos_empresa_privado.png"));
    w.SSTab_Click(0);
    w.CambiarVista(true);
    // Assumes the general tree has a first top-level node with at least two children; with fewer,
    // child(1) gives null and this line crashes.
    w.TreeGen->topLevelItem(0)->child(1)->setExpanded(true);
    guardar(&w, QStringLiteral("documentos_general.png"));
    w.CmdCli_Click();
    // Choosing a client must leave the public tree active, which the next picture relies on.
    QCOMPARE(w.ArbolActivo, QStringLiteral("P"));
    guardar(&w, QStringLiteral("documentos_cliente_publico.png"));
    w.SSTab_Click(1);
    guardar(&w, QStringLiteral("documentos_cliente_privado.png"));
    w.CambiarVista(true);

    // Each modal dialog is handed to this callback instead of running its own loop. It is matched
    // by type, pictured and closed: the picker shows the general folder with two rows selected,
    // rename is left with Escape, and the folder-name dialog gets a name typed before it closes.
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        if (auto *f = qobject_cast<FrmselFic *>(&dlg)) {
            QVERIFY(f->Dir1->setPath(gen));
            f->ListView1->topLevelItem(0)->setSelected(true);
            f->ListView1->topLevelItem(3)->setSelected(true);
            guardar(f, QStringLiteral("documentos_selector.png"));
            f->Cmdsalir->click();
        } else if (auto *r = qobject_cast<frmSelRuta *>(&dlg)) {
            guardar(r, QStringLiteral("documentos_renombrar.png"));
            QTest::keyClick(r->txtCarpeta, Qt::Key_Escape);
        } else if (auto *p = qobject_cast<frmPideDato *>(&dlg)) {
            p->txtCarpeta->setText(QStringLiteral("Declaraciones trimestrales"));
            guardar(p, QStringLiteral("documentos_carpeta.png"));
            p->Cmdsalir->click();
        } else if (auto *c = qobject_cast<frmCreaDoc *>(&dlg)) {
            c->Documento[2]->setFocus();
            guardar(c, QStringLiteral("documentos_nuevo.png"));
            c->Cmdsalir->click();
        }
    });
    // Each of these four calls opens one of the dialogs handled above, in this order.
    w.ImportarDocumentos();
    w.CambiarNombreFichero(gen, QStringLiteral("Circular IVA 2024.pdf"));
    w.AnadirCarpeta();
    w.NuevoDocumento();
    QVERIFY(d.messages.isEmpty());
    // Both hooks are reset so that later code gets the default behaviour back.
    bv::docs::setEjecutorModal({});
    bv::docs::instalarEnlacesDocumentos({});
}

QTEST_MAIN(XtstDocumentos)
#include "xtst_documentos.moc"
