/*
 * Builds the document browser's folder trees and runs its file commands. A tree is filled as it is
 * opened. IniciarArbol makes the root from the DocState folder that matches the tree's object
 * name, plus the root's first level. AnadirSubcarpetas reads one folder's subfolders, and a
 * keyless placeholder child stands for unread ones until expandirPendiente replaces it. Each node
 * holds its folder path in Qt::UserRole and an ever-growing creation number in Qt::UserRole + 1;
 * nodoPorClave, SeleccionarNodo and IrARuta search on these. Copy, move and delete wrap the
 * ficheros routines with their questions and messages, and CentrarEnMarco places the browser in
 * the frame.
 */
#include "comunges.h"

#include "docstate.h"
#include "ficheros.h"
#include "formularios.h"
#include "iconosdoc.h"
#include "listado.h"
#include "listaficheros.h"
#include "mensajes.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QDir>
#include <cerrno>
#include <filesystem>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <algorithm>

using namespace bv::docs;

namespace {

// Nodes sort by text without regard to case, as the folder trees always did.
class NodoCarpeta : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Folded text decides first, and the exact text breaks ties, so no two different names compare
    // equal. For example "abc" sorts before "ABd", and "ABC" sorts before "abc" because 'A' has a
    // lower code than 'a'.
    bool operator<(const QTreeWidgetItem &otro) const override
    {
        const QString a = text(0).toCaseFolded(), b = otro.text(0).toCaseFolded();
        return a != b ? a < b : text(0) < otro.text(0);
    }
};

enum class Arbol { Publico, Privado, General };

// The object name is compared without regard to case: "Tree" is public, "Treex" is private, and
// any other name, even an empty one, is general.
Arbol tipoArbol(const QTreeWidget *tree)
{
    const QString n = tree->objectName();
    if (n.compare(QLatin1String("Tree"), Qt::CaseInsensitive) == 0) return Arbol::Publico;
    if (n.compare(QLatin1String("Treex"), Qt::CaseInsensitive) == 0) return Arbol::Privado;
    return Arbol::General;
}

// Names never shown as nodes, all compared without case: the dot entries, the folder named like
// the company NIF (only while that NIF is set) and Privado.
bool nuncaVisible(const QString &nombre)
{
    return nombre == QLatin1String(".") || nombre == QLatin1String("..")
           || (!DocState.NifEmpresa.isEmpty() && nombre.compare(DocState.NifEmpresa, Qt::CaseInsensitive) == 0)
           || nombre.compare(QLatin1String("PRIVADO"), Qt::CaseInsensitive) == 0;
}

// The counter is shared by every tree and only grows, even across rebuilds. A node made later
// therefore always carries a bigger number, which SeleccionarNodo uses to prefer the newest match.
QTreeWidgetItem *nuevoNodo(const QString &clave, const QString &texto, const QIcon &imagen)
{
    auto *n = new NodoCarpeta;
    n->setText(0, texto);
    n->setData(0, Qt::UserRole, clave);
    n->setIcon(0, imagen);
    static qint64 orden = 0;  // order of addition: the tree's node collection
    n->setData(0, Qt::UserRole + 1, ++orden);
    return n;
}

// Style 0 unless given; `ancho` is passed straight on to MostrarMensaje.
void mensaje(const QString &texto, int estilo = 0, quint8 ancho = 0)
{
    MostrarMensaje(texto, estilo, QString(), true, ancho);
}

// What failed, on which file and folder, then the error's number and description.
void mensajeError(const QString &que, const ResultadoFichero &r)
{
    mensaje(que + QStringLiteral("\n\n") + QString::number(r.numero) + QLatin1Char('\n') + r.descripcion);
}

// Depth-first in pre-order: a node, then its children in index order. The recursion depth follows
// the folder depth of the nodes read so far.
void visitar(QTreeWidgetItem *n, const std::function<void(QTreeWidgetItem *)> &f)
{
    f(n);
    for (int i = 0; i < n->childCount(); ++i) visitar(n->child(i), f);
}

// The loaded form named Frmini1, found without regard to case; nullptr when no such form is
// loaded.
QWidget *marco()
{
    for (QWidget *w : bv::loadedForms())
        if (w->objectName().compare(QLatin1String("Frmini1"), Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

} // namespace

// Does nothing; CentrarEnMarco calls it before placing a form.
void PrepararFormulario(QWidget *) {}

// Inside a sub-window of a work area, the sub-window is moved within the viewport, whose origin is
// 0,0. Otherwise the form is placed over the frame's geometry, but only when the form is its own
// window and is not the frame. Example: an area 800 wide and a window 300 wide give x = 250. A
// window wider than the area is clamped to the left edge. An axis not asked for takes the area's
// left or top.
void CentrarEnMarco(QWidget *form, bool centrar, int, bool horizontal, bool vertical)
{
    if (!form) return;
    PrepararFormulario(form);
    // The browser lives in a sub-window of the frame's work area, or on its own over the frame.
    QWidget *mover = form;
    QRect area;
    for (QWidget *w = form; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->mdiArea()) {
            mover = sub;
            area = QRect(QPoint(0, 0), sub->mdiArea()->viewport()->size());
            break;
        }
    }
    if (area.isNull()) {
        QWidget *f = marco();
        if (!f || f == form || !form->isWindow()) return;
        area = f->geometry();
    }
    const int x = area.left() + std::max(0, (area.width() - mover->frameGeometry().width()) / 2);
    const int y = area.top() + std::max(0, (area.height() - mover->frameGeometry().height()) / 2);
    mover->move(centrar || horizontal ? x : area.left(), centrar || vertical ? y : area.top());
}

// Painting is switched off for the whole rebuild. Public and general roots get icon 1, the private
// root icon 2, and the root is left expanded.
void IniciarArbol(QTreeWidget *tree)
{
    if (!tree) return;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QString clave, texto;
    int imagen = 1;
    switch (tipoArbol(tree)) {
    case Arbol::Publico:
        clave = DocState.CarpetaPublica;
        texto = QStringLiteral("Documentos Públicos");
        break;
    case Arbol::Privado:
        clave = DocState.CarpetaPrivada;
        texto = QStringLiteral("Documentos Privados");
        imagen = 2;
        break;
    case Arbol::General:
        clave = DocState.CarpetaGeneral;
        texto = QStringLiteral("Documentos Generales");
        break;
    }
    while (clave.size() > 1 && clave.endsWith(QLatin1Char('/'))) clave.chop(1);
    // Trailing separators were cut above, except a lone "/", so the root key has the same form as
    // the keys AnadirSubcarpetas builds with clave + '/' + name. For example "/d/VuDav/General/"
    // becomes "/d/VuDav/General".
    QTreeWidgetItem *raiz = nuevoNodo(clave, texto, iconoCarpeta(imagen));
    tree->addTopLevelItem(raiz);
    AnadirSubcarpetas(tree, raiz);
    raiz->setExpanded(true);
    tree->setUpdatesEnabled(true);
}

// Nothing happens for a node without a key, such as the placeholder. Children get icon 1 in the
// public tree and icon 2 in the others. All of them are attached in one addChildren call.
void AnadirSubcarpetas(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (!tree || !node) return;
    const QString clave = claveNodo(node);
    if (clave.isEmpty()) return;
    const QIcon imagen = iconoCarpeta(tipoArbol(tree) == Arbol::Publico ? 1 : 2);
    // sorted by text before the nodes are made: one sort of folded names, not a sort of items
    QList<bv::listado::Carpeta> carpetas = bv::listado::subcarpetas(clave, true);
    QVector<std::pair<QString, int>> orden;
    orden.reserve(carpetas.size());
    for (int i = 0; i < carpetas.size(); ++i) orden.append({carpetas.at(i).nombre.toCaseFolded(), i});
    // Same rule as NodoCarpeta: folded name first, then the exact name as tie-break.
    std::sort(orden.begin(), orden.end(), [&](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : carpetas.at(a.second).nombre < carpetas.at(b.second).nombre;
    });
    QList<QTreeWidgetItem *> hijos;
    hijos.reserve(carpetas.size());
    for (const auto &o : orden) {
        const bv::listado::Carpeta &c = carpetas.at(o.second);
        // Hidden names are dropped after sorting, so the order of the others is unchanged.
        if (nuncaVisible(c.nombre)) continue;
        QTreeWidgetItem *n = nuevoNodo(clave + QLatin1Char('/') + c.nombre, c.nombre, imagen);
        if (c.tieneSubcarpetas) n->addChild(new QTreeWidgetItem);  // placeholder
        hijos.append(n);
    }
    node->addChildren(hijos);
}

bool TieneSubcarpetas(const QString &path)
{
    return bv::listado::tieneSubcarpetas(path);
}

// The checks run in order: the name through comprobarNombre (a non-empty reason is shown), then
// anything already at that path, file or folder, then whether the parent is a folder (otherwise
// the ENOTDIR text is shown). Only then is the single folder created. Missing parents are never
// created, and each failure gives false after its message.
bool CrearCarpetaDocumentos(const QString &path)
{
    const QFileInfo fi(path);
    const QString motivo = comprobarNombre(fi.fileName());
    if (!motivo.isEmpty()) {
        mensaje(motivo);
        return false;
    }
    if (fi.exists()) {
        mensaje(Traducir(nullptr, QStringLiteral("Ya existe una carpeta con el mismo nombre en el mismo directorio"),
                         QStringLiteral(".id2")),
                0, 2);
        return false;
    }
    if (!QFileInfo(fi.absolutePath()).isDir()) {
        mensaje(errorDeSistema(ENOTDIR).descripcion);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        mensaje(errorDeSistema(ec.value()).descripcion);
        return false;
    }
    return true;
}

// All nodes read so far are searched. Placeholders are skipped by their empty key, and text is
// matched without case. Among the matches, the one with the highest creation number wins, not the
// last one in tree order. Example: two "Facturas" nodes made 5th and 12th select the 12th.
void SeleccionarNodo(QTreeWidget *tree, QTreeWidgetItem *node, const QString &text)
{
    if (!tree) return;
    const QString buscado = !text.isEmpty() ? text : (node ? node->text(0) : QString());
    QTreeWidgetItem *ultimo = nullptr;
    qint64 ordenUltimo = -1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visitar(tree->topLevelItem(i), [&](QTreeWidgetItem *n) {
            const qint64 orden = n->data(0, Qt::UserRole + 1).toLongLong();
            if (!claveNodo(n).isEmpty() && orden > ordenUltimo
                && n->text(0).compare(buscado, Qt::CaseInsensitive) == 0) {
                ultimo = n;
                ordenUltimo = orden;
            }
        });
    if (!ultimo) return;
    ExpandirAscendientes(tree, claveNodo(ultimo));
    tree->setCurrentItem(ultimo);
}

// Walks from the node up to the root and reads each pending level before expanding it, so the
// expanded node shows real folders. An unknown key does nothing.
void ExpandirAscendientes(QTreeWidget *tree, const QString &key)
{
    QTreeWidgetItem *n = nodoPorClave(tree, key);
    if (!n) return;
    for (QTreeWidgetItem *p = n; p; p = p->parent()) {
        expandirPendiente(tree, p);
        p->setExpanded(true);
    }
}

// A destination that exists, or is a link to nothing, asks first. Any answer but 6 returns false
// with nothing touched. `existia` is handed to the copy or move routine. A failure names both
// paths with native separators and gives false.
bool CopiarMoverFichero(const QString &name, const QString &sourceFolder, const QString &destFolder,
                        bool move)
{
    const QString destino = unirRuta(destFolder, name);
    const bool existia = QFileInfo::exists(destino) || QFileInfo(destino).isSymLink();
    if (existia) {
        const QString pregunta =
            Traducir(nullptr, QStringLiteral("El fichero ") + name + QStringLiteral(" ya existe."), QStringLiteral(".id3"))
            + QStringLiteral("\n\n")
            + Traducir(nullptr, QStringLiteral("¿ Desea sobreescribirlo ?"), QStringLiteral(".id31"));
        if (MostrarMensaje(pregunta, 36, QString(), true, 0) != 6) return false;
    }
    const QString origen = unirRuta(sourceFolder, name);
    const ResultadoFichero r = move ? moverFichero(origen, destino, existia) : copiarFichero(origen, destino, existia);
    if (!r.ok) {
        mensajeError((move ? QStringLiteral("No se ha podido mover el fichero %1 a la carpeta %2.")
                           : QStringLiteral("No se ha podido copiar el fichero %1 en la carpeta %2."))
                         .arg(QDir::toNativeSeparators(origen), QDir::toNativeSeparators(destFolder)),
                     r);
        return false;
    }
    return true;
}

// A file that is already gone (and is not a link) is reported but gives true, so callers treat it
// as deleted.
bool BorrarFichero(const QString &name, const QString &folder)
{
    const QString p = unirRuta(folder, name);
    if (!QFileInfo::exists(p) && !QFileInfo(p).isSymLink()) {
        mensaje(Traducir(nullptr, QStringLiteral("El fichero especificado no existe"), QStringLiteral(".id4")));
        return true;
    }
    const ResultadoFichero r = borrarFichero(p);
    if (!r.ok) {
        mensajeError(QStringLiteral("No se ha podido borrar el fichero %1.").arg(QDir::toNativeSeparators(p)), r);
        return false;
    }
    return true;
}

// Only the first matching row is selected. An empty text picks row 0. A lone "%" leaves an empty
// rest, which every name contains, so it also picks row 0. Otherwise the trimmed name's first
// text.size() characters are compared without case. For example "fac" matches " Factura.pdf".
bool BuscarEnFicheros(const QString &text, ListaFicheros *list)
{
    if (!list || list->count() == 0) return false;
    int encontrada = -1;
    if (text.isEmpty()) {
        encontrada = 0;
    } else if (text.startsWith(QLatin1Char('%'))) {
        const QString resto = text.mid(1);
        for (int i = 0; i < list->count() && encontrada < 0; ++i)
            if (list->nombre(i).contains(resto, Qt::CaseInsensitive)) encontrada = i;
    } else {
        for (int i = 0; i < list->count() && encontrada < 0; ++i)
            if (list->nombre(i).trimmed().left(text.size()).compare(text, Qt::CaseInsensitive) == 0) encontrada = i;
    }
    if (encontrada < 0) return false;
    list->seleccionarSolo(encontrada);
    return true;
}

// The base is the public folder for letter "P", otherwise the private one, and the general folder
// in the general tree whatever the letter. Example: base /d/X and path /d/X/A/B give the parts A
// and B. Each level is read if pending and matched by exact, case-sensitive text, ignoring
// placeholders. The walk stops at the first part not found. Once the tree has a root, a node is
// always returned.
QTreeWidgetItem *IrARuta(QTreeWidget *tree, const QString &path, const QString &nodeKey, const QString &letter)
{
    if (!tree || tree->topLevelItemCount() == 0) return nullptr;
    QTreeWidgetItem *raiz = tree->topLevelItem(0);
    QString base = letter == QLatin1String("P") ? DocState.CarpetaPublica : DocState.CarpetaPrivada;
    if (tipoArbol(tree) == Arbol::General) base = DocState.CarpetaGeneral;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QTreeWidgetItem *actual = raiz;
    // down the path below the root, one level at a time, by folder (not by text alone: two
    // folders of one name at different levels must not be confused)
    if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/'))) {
        // SkipEmptyParts means doubled separators in the path add no empty levels.
        const QStringList partes = path.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &parte : partes) {
            expandirPendiente(tree, actual);
            actual->setExpanded(true);
            QTreeWidgetItem *hijo = nullptr;
            for (int i = 0; i < actual->childCount() && !hijo; ++i)
                if (actual->child(i)->text(0) == parte && !claveNodo(actual->child(i)).isEmpty()) hijo = actual->child(i);
            if (!hijo) break;
            actual = hijo;
        }
    }
    // The node whose key is nodeKey wins when it was read during the walk or before. Otherwise the
    // deepest node reached is selected.
    QTreeWidgetItem *elegido = nodoPorClave(tree, nodeKey);
    if (!elegido) elegido = actual;
    ExpandirAscendientes(tree, claveNodo(elegido));
    tree->setCurrentItem(elegido);
    tree->scrollToItem(elegido);
    return elegido;
}

namespace bv::docs {

QString claveNodo(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

// Keys match exactly and with case. The first match in pre-order wins, and only nodes already read
// count.
QTreeWidgetItem *nodoPorClave(QTreeWidget *tree, const QString &key)
{
    if (!tree || key.isEmpty()) return nullptr;
    QTreeWidgetItem *hallado = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !hallado; ++i)
        visitar(tree->topLevelItem(i), [&](QTreeWidgetItem *n) {
            if (!hallado && claveNodo(n) == key) hallado = n;
        });
    return hallado;
}

// Matches only the shape AnadirSubcarpetas gives a placeholder: a single child with no key and no
// children of its own.
bool tienePendiente(const QTreeWidgetItem *node)
{
    return node && node->childCount() == 1 && claveNodo(node->child(0)).isEmpty()
           && node->child(0)->childCount() == 0;
}

// The placeholder is deleted before the read so no child is added twice. A second call does
// nothing because the node no longer has that shape.
void expandirPendiente(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (!tienePendiente(node)) return;
    delete node->takeChild(0);
    AnadirSubcarpetas(tree, node);
}

// The same root texts that IniciarArbol gives the roots.
QString textoRaiz(const QTreeWidget *tree)
{
    switch (tipoArbol(tree)) {
    case Arbol::Publico: return QStringLiteral("Documentos Públicos");
    case Arbol::Privado: return QStringLiteral("Documentos Privados");
    default: return QStringLiteral("Documentos Generales");
    }
}

} // namespace bv::docs
