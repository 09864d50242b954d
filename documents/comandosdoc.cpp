// The browser's document and folder commands, new documents and export.

#include "comunges.h"
#include "dialogosdoc.h"
#include "docstate.h"
#include "ficheros.h"
#include "frmcreadoc.h"
#include "frmdocumentos.h"
#include "frmpidedato.h"
#include "frmprogre.h"
#include "controles.h"
#include "frmselfic.h"
#include "frmselruta.h"
#include "listaficheros.h"
#include "mensajes.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <cerrno>
#include <filesystem>

using namespace bv::docs;

namespace {
// Shows `texto` through MostrarMensaje with style 64 unless another is given; every call in this
// file uses the same remaining arguments.
void informar(const QString &texto, int estilo = 64)
{
    MostrarMensaje(texto, estilo, QString(), true, 0);
}
} // namespace

// The buttons at indexes 2, 4 and 5 and the search box need files, and the one at index 7 needs
// mail as well. The search text is cleared when there are no files. Button 1 depends only on
// whether the active tree has a root.
void frmDocumentos::HabilitarBotones(bool hayFicheros, bool correo)
{
    botonesDoc[7]->setEnabled(hayFicheros && correo);
    botonesDoc[4]->setEnabled(hayFicheros);
    botonesDoc[2]->setEnabled(hayFicheros);
    botonesDoc[5]->setEnabled(hayFicheros);
    txtBus->setEnabled(hayFicheros);
    if (!hayFicheros) txtBus->clear();
    QTreeWidget *t = arbolDe(ArbolActivo);
    botonesDoc[1]->setEnabled(t->topLevelItemCount() > 0);
}

// Files are taken only when the selector ends with Copiar or Mover. They go one by one from its
// source folder into CarpetaActual, each asking before a file is replaced. The list is then
// refilled through NodeClick on the current node, or CargarFicheros when there is none.
void frmDocumentos::ImportarDocumentos()
{
    Ocupacion ocupacion(this);
    FrmselFic selector(this);
    selector.TreeActivo = ArbolActivo;
    ejecutarModal(selector);
    if (selector.Copiar || selector.Mover) {
        const QString origen = selector.carpetaOrigen();
        for (const QString &nombre : selector.ficherosElegidos())
            CopiarMoverFichero(nombre, origen, CarpetaActual, selector.Mover);
        if (NodoActual)
            NodeClick(arbolDe(ArbolActivo), NodoActual);
        else
            CargarFicheros();
        ListV->setFocus();
    }
}

void frmDocumentos::BorrarDocumentos()
{
    Ocupacion ocupacion(this);
    // the names of the rows selected now: whatever the order or filter, exactly these files
    const QStringList nombres = ListV->nombresSeleccionados();
    if (nombres.isEmpty()) return;
    // One selected name asks the singular question; two or more ask the plural one.
    const QString pregunta = nombres.size() == 1
                                 ? Traducir(this, QStringLiteral("¿ Desea borrar el fichero seleccionado ?"), QStringLiteral(".msg2"))
                                 : Traducir(this, QStringLiteral("¿ Desea borrar los ficheros seleccionados ?"), QStringLiteral(".mkv63"));
    // Any answer other than 6 deletes nothing and returns focus to the list.
    if (MostrarMensaje(pregunta, 292, QString(), true, 0) != 6) {
        ListV->setFocus();
        return;
    }
    // Files are deleted from the folder the list was last filled from; CarpetaActual is used only
    // when that is empty.
    const QString carpeta = m_carpetaListada.isEmpty() ? CarpetaActual : m_carpetaListada;
    // Names go from last to first. A failure is reported by BorrarFichero and the loop goes on
    // with the rest.
    for (int i = int(nombres.size()) - 1; i >= 0; --i) BorrarFichero(nombres.at(i), carpeta);
    if (NodoActual)
        NodeClick(arbolDe(ArbolActivo), NodoActual);
    else
        CargarFicheros();
}

void frmDocumentos::AbrirSeleccionado()
{
    // PrimerSeleccionado is one-based, so a first selected row 0 gives f = 1, and 0 or less means
    // nothing to open.
    const int f = PrimerSeleccionado();
    if (f <= 0) return;
    AbrirConPrograma(unirRuta(m_carpetaListada, ListV->nombre(f - 1)), 1);
}

// A Correcto of 1 means renamed: the list is refilled and the new name selected. A value of 10 or
// more is reported as a failure, and any other value leaves the list as it is.
void frmDocumentos::CambiarNombreFichero(const QString &carpeta, const QString &fichero)
{
    Ocupacion ocupacion(this);
    frmSelRuta dialogo(this);
    dialogo.Opcion = 1;
    dialogo.MiRuta = carpeta;
    dialogo.MiFic = fichero;
    ejecutarModal(dialogo);
    const QString nuevo = dialogo.NuevoFic;
    const int correcto = dialogo.Correcto;
    if (correcto == 1) {
        CargarFicheros();
        SeleccionarFichero(nuevo);
    } else if (correcto >= 10) {
        informar(QStringLiteral("No se ha podido cambiar el nombre del fichero"));
    }
}

void frmDocumentos::AnadirCarpeta()
{
    Ocupacion ocupacion(this);
    QString nombre;
    {
        frmPideDato dialogo(this);
        ejecutarModal(dialogo);
        nombre = dialogo.Tag;
    }
    // An empty Tag ends the command with nothing created.
    if (nombre.isEmpty()) return;
    // Only after a folder has been created is the tree rebuilt, staying on the current node so the
    // new folder shows under it.
    if (CrearCarpetaDocumentos(unirRuta(CarpetaActual, nombre))) RecargarArbol(true);
}

void frmDocumentos::BorrarCarpeta()
{
    Ocupacion ocupacion(this);
    QTreeWidgetItem *nodo = NodoActual;
    if (!nodo) return;
    const QString texto = nodo->text(0);
    // Empty NIFs are never compared, so with no client set only the company folder is protected.
    if ((!DocState.NifCliente.isEmpty() && texto == DocState.NifCliente)
        || (!DocState.NifEmpresa.isEmpty() && texto == DocState.NifEmpresa)) {
        informar(Traducir(this, QStringLiteral("NO se puede borrar la carpeta"), QStringLiteral(".msg5")) + QLatin1Char(' ')
                 + texto + QStringLiteral("\n\n") + Traducir(this, QStringLiteral("Es una carpeta del sistema"), QStringLiteral(".msg51")));
        ListV->setFocus();
        return;
    }
    if (!nodo->parent()) {  // a tree's root is never deleted
        ListV->setFocus();
        return;
    }
    QStringList camino;
    // The path shown runs from the root's text down to the node, joined with backslashes.
    for (QTreeWidgetItem *n = nodo; n; n = n->parent()) camino.prepend(n->text(0));
    const QString pregunta = Traducir(this, QStringLiteral("¿ Desea borrar el apartado seleccionado ?"), QStringLiteral(".msg3"))
                             + QStringLiteral("\n\n") + camino.join(QLatin1Char('\\'));
    if (MostrarMensaje(pregunta, 292, QString(), true, 0) == 6) {
        const QString carpeta = claveNodo(nodo);
        const QDir dir(carpeta);
        if (!dir.exists()) {
            informar(QStringLiteral("No se encuentra la carpeta ") + carpeta);
            RecargarArbol(false);
        } else if (!dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
            informar(Traducir(this, QStringLiteral("Imposible borrar el apartado. NO está vacío"), QStringLiteral(".msg4")));
        } else {
            std::error_code ec;
            // Only the empty folder itself is removed; a failure arrives in `ec` and is described
            // through errorDeSistema.
            std::filesystem::remove(std::filesystem::path(carpeta.toStdU16String()), ec);
            if (ec)
                informar(QStringLiteral("No se ha podido borrar la carpeta: ") + errorDeSistema(ec.value()).descripcion);
            else
                RecargarArbol(false);
        }
    }
    ListV->setFocus();
}

// The node to return to is the current node when `quedarse`, otherwise its parent; a root stays
// itself. Example: current .../A/B with quedarse false returns to .../A. Only the trees P, X and G
// are rebuilt, and other letters return before anything is cleared.
void frmDocumentos::RecargarArbol(bool quedarse)
{
    QString volverA;
    if (NodoActual) {
        QTreeWidgetItem *n = quedarse || !NodoActual->parent() ? NodoActual : NodoActual->parent();
        volverA = claveNodo(n);
    }
    if (ArbolActivo != QLatin1String("P") && ArbolActivo != QLatin1String("X") && ArbolActivo != QLatin1String("G"))
        return;
    QTreeWidget *tree = arbolDe(ArbolActivo);
    const QString ruta = CarpetaActual;
    NodoActual = nullptr;  // the rebuild removes the old nodes
    m_programatico = true;
    IniciarArbol(tree);
    // A root with no children after the rebuild becomes the node to return to.
    if (tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() == 0)
        volverA = claveNodo(tree->topLevelItem(0));
    // m_programatico stays true while the rebuild walks to CarpetaActual, and is cleared before
    // NodeClick.
    QTreeWidgetItem *n = IrARuta(tree, ruta, volverA, ArbolActivo);
    m_programatico = false;
    if (n) NodeClick(tree, n);
    tree->setFocus();
}

int frmDocumentos::PrimerSeleccionado() const
{
    return ListV->primeraSeleccionada() + 1;
}

void frmDocumentos::SeleccionarFichero(const QString &nombre)
{
    // Every row whose name matches without case gets selected, such as "Acta.doc" and "ACTA.DOC".
    // The first goes through seleccionarSolo and the others are added to it.
    ListV->limpiarSeleccion();
    int primera = -1;
    for (int i = 0; i < ListV->count(); ++i)
        if (ListV->nombre(i).compare(nombre, Qt::CaseInsensitive) == 0) {
            if (primera < 0) {
                primera = i;
                ListV->seleccionarSolo(i);
            } else {
                ListV->seleccionar(i);
            }
        }
}

void frmDocumentos::NuevoDocumento()
{
    Ocupacion ocupacion(this);
    QString tag, nombre;
    {
        frmCreaDoc dialogo(this);
        // The dialog receives the label's text as its folder.
        dialogo.Ruta = LblCarpeta->text();
        ejecutarModal(dialogo);
        tag = dialogo.Tag;
        nombre = dialogo.txtNomFic->text();
    }
    // "ERROR" is reported. "ESC" or an empty Tag ends silently. Anything else refills the list,
    // selects the new file and opens it.
    if (tag == QLatin1String("ERROR")) {
        informar(QStringLiteral("No se ha podido crear el fichero."));
        return;
    }
    if (tag == QLatin1String("ESC") || tag.isEmpty()) return;
    CargarFicheros();
    SeleccionarFichero(nombre);
    AbrirConPrograma(unirRuta(m_carpetaListada, nombre), 1);
}

void frmDocumentos::ExportarFicheros()
{
    Ocupacion ocupacion(this);
    // The destination is chosen before the selection is checked; no destination ends the command.
    const QString destino = ElegirCarpeta(this, QStringLiteral("Carpeta de Exportación:"), 64, false);
    if (destino.isEmpty()) return;
    const QStringList nombres = ListV->nombresSeleccionados();
    if (nombres.isEmpty()) {
        informar(QStringLiteral("No hay ningún fichero seleccionado: no se ha copiado nada."));
        return;
    }
    MensajeProgreso(true, QString(), false);
    int copiados = 0;
    QStringList saltados;
    QString error;
    // Names go from last to first; prepend keeps the skipped ones in selection order.
    for (int i = int(nombres.size()) - 1; i >= 0; --i) {
        const QString &nombre = nombres.at(i);
        const QString origen = unirRuta(CarpetaActual, nombre);
        const QString final = unirRuta(destino, nombre);
        // A source that is not a regular file, or a destination that exists or is a link to
        // nothing, is skipped, and the copy never overwrites.
        if (!QFileInfo(origen).isFile() || QFileInfo::exists(final) || QFileInfo(final).isSymLink()) {
            saltados.prepend(nombre);
            continue;
        }
        MensajeProgreso(true, QStringLiteral("Copiando Fichero ") + nombre, true);
        const ResultadoFichero r = copiarFichero(origen, final, false);
        if (!r.ok) {
            error = r.descripcion;
            // The first failed copy stops the loop; the report gives its description and how many
            // files were copied before it.
            break;
        }
        ++copiados;
    }
    // The progress window is closed before any message is shown.
    MensajeProgreso(false, QString(), true);
    if (!error.isEmpty()) {
        QString t = QStringLiteral("Se ha producido un error copiando los ficheros: ") + error;
        if (copiados > 0) t += QStringLiteral("\n\nFicheros copiados antes del error: ") + QString::number(copiados);
        informar(t);
        return;
    }
    QString t = QStringLiteral("Ficheros copiados: ") + QString::number(copiados);
    if (!saltados.isEmpty())
        t += QStringLiteral("\n\nNo se han copiado (ya existen en la carpeta de destino o no se encuentran):\n")
             + saltados.join(QLatin1Char('\n'));
    informar(t, 0);
}
