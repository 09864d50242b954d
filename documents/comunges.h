#pragma once
// Shared routines of the document browser: placing it in the frame, the folder trees read
// from disk one level at a time, folder creation, node selection, walking a tree along a
// path, copying, moving and deleting files with their questions and messages, and the
// incremental search in the file list.
//
// Tree nodes: the key (full path of the folder, no trailing separator) is the item's
// Qt::UserRole data of column 0, the text its folder name. A folder with subfolders not yet
// read carries one placeholder child with no key and no text.

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace bv::docs {
class ListaFicheros;
}

// Places a loaded form inside the main frame: centred (centrar), else centred only along
// the axes asked for and at 0 on the others.
void CentrarEnMarco(QWidget *form, bool centrar, int sinUso = 0, bool horizontal = false,
                    bool vertical = false);
void PrepararFormulario(QWidget *form);

// Clears the tree and builds its root (by the tree's name: "Tree" public, "Treex" private,
// any other general) and first level.
void IniciarArbol(QTreeWidget *tree);
// Adds the subfolders of the node's folder as its children, sorted by text.
void AnadirSubcarpetas(QTreeWidget *tree, QTreeWidgetItem *node);
// True when the folder holds a subfolder.
bool TieneSubcarpetas(const QString &path);
// Creates one folder. An existing folder, a name that is not valid or a failure is
// reported; true when the folder was created.
bool CrearCarpetaDocumentos(const QString &path);
// Selects the last node whose text matches `text` (the node's own text when empty), opening
// its ancestors.
void SeleccionarNodo(QTreeWidget *tree, QTreeWidgetItem *node, const QString &text);
// Expands the node with that key and all its ancestors.
void ExpandirAscendientes(QTreeWidget *tree, const QString &key);
// Copies or moves one file, asking before a file of the same name is replaced.
bool CopiarMoverFichero(const QString &name, const QString &sourceFolder,
                        const QString &destFolder, bool move);
// Deletes one file; a file already gone is reported and counts as deleted.
bool BorrarFichero(const QString &name, const QString &folder);
// Selects (alone) and shows the first file whose name begins with `text` (contains the rest
// when it begins with "%"); an empty text matches the first file. False when none matches.
bool BuscarEnFicheros(const QString &text, bv::docs::ListaFicheros *list);
// Opens the tree along `path` below its root (public root for letter "P", else private) and
// selects the node whose key is `nodeKey` (the deepest folder reached when it is gone).
// Returns the node selected.
QTreeWidgetItem *IrARuta(QTreeWidget *tree, const QString &path, const QString &nodeKey,
                         const QString &letter);

namespace bv::docs {
// The key of a node (empty for the placeholder and for nullptr).
QString claveNodo(const QTreeWidgetItem *node);
// The node whose key is `key` among the nodes read so far; nullptr when none.
QTreeWidgetItem *nodoPorClave(QTreeWidget *tree, const QString &key);
// True when the node carries only the placeholder of unread subfolders.
bool tienePendiente(const QTreeWidgetItem *node);
// Reads a node's subfolders when it carries the placeholder (the trees' expand handler).
void expandirPendiente(QTreeWidget *tree, QTreeWidgetItem *node);
// The root text of a tree by its name.
QString textoRaiz(const QTreeWidget *tree);
} // namespace bv::docs
