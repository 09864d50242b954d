/*
 * Lists a folder's files through a table model that owns its rows and a tree view set up as a flat
 * list that selects whole rows. Rows arrive all at once through cargar, which resets the model.
 * Sorting reorders the stored rows themselves, so the row numbers the view's helpers take and
 * return are display positions. The view's own sorting stays off, so order changes only through
 * ordenar. That calls the model's sort, which remaps the persistent indexes so the selection and
 * current row follow their files. Enter and a right-button release become the intro and
 * botonDerecho signals.
 */
#include "listaficheros.h"

#include "iconosdoc.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>

#include <algorithm>

namespace bv::docs {

int ModeloFicheros::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has rows, so no row ever has children.
    return parent.isValid() ? 0 : int(m_filas.size());
}

int ModeloFicheros::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ModeloFicheros::data(const QModelIndex &index, int role) const
{
    // Rejects indexes past the current rows, such as one kept from before a reload with fewer
    // rows.
    if (!index.isValid() || index.row() >= m_filas.size()) return {};
    const FilaFichero &f = m_filas.at(index.row());
    switch (index.column()) {
    case 0:
        if (role == Qt::DecorationRole) return iconoLista(f.icono);
        // Column 0 shows only the picture; its empty text keeps the cell blank.
        if (role == Qt::DisplayRole) return QString();
        break;
    case 1:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return f.nombre;
        break;
    case 2:
        // The stored milliseconds are shown as a local date, day first, with a two-digit year.
        if (role == Qt::DisplayRole)
            return QDateTime::fromMSecsSinceEpoch(f.modificado).toString(QStringLiteral("dd/MM/yy"));
        break;
    }
    return {};
}

QVariant ModeloFicheros::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return m_titulos.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloFicheros::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role)
{
    // Only the three horizontal titles can change, through the display or edit role; the signal
    // makes the header repaint the new text.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= 3)
        return false;
    m_titulos[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ModeloFicheros::sort(int column, Qt::SortOrder order)
{
    // Sorts a list of row numbers rather than the rows, then moves each row once and records where
    // each old row went, so persistent indexes can be remapped. Column 0's comparator never says
    // less, so the stable sort keeps the order. Descending swaps the arguments, which still keeps
    // equal names in their old order. Example: names b, A, c sorted ascending by column 1 give
    // folded keys b, a, c, orden 1,0,2 and nuevaPosicion 1,0,2, so an index on old row 0 (b) moves
    // to row 1.
    emit layoutAboutToBeChanged();
    const QModelIndexList antes = persistentIndexList();
    QVector<int> orden(m_filas.size());
    for (int i = 0; i < orden.size(); ++i) orden[i] = i;
    QVector<QString> claves;  // names folded once, not at every comparison
    if (column == 1) {
        claves.reserve(m_filas.size());
        for (const FilaFichero &f : m_filas) claves.append(f.nombre.toCaseFolded());
    }
    auto menor = [&](int a, int b) {
        if (column == 1) return claves.at(a) < claves.at(b);
        if (column == 2) return m_filas.at(a).modificado < m_filas.at(b).modificado;
        return false;
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(orden.begin(), orden.end(), menor);
    else
        std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) { return menor(b, a); });
    QVector<FilaFichero> nuevas;
    nuevas.reserve(m_filas.size());
    QVector<int> nuevaPosicion(m_filas.size());
    for (int i = 0; i < orden.size(); ++i) {
        nuevas.append(std::move(m_filas[orden[i]]));
        nuevaPosicion[orden[i]] = i;
    }
    m_filas = std::move(nuevas);
    QModelIndexList despues;
    despues.reserve(antes.size());
    for (const QModelIndex &i : antes)
        despues.append(index(nuevaPosicion.at(i.row()), i.column()));
    changePersistentIndexList(antes, despues);
    emit layoutChanged();
}

void ModeloFicheros::cargar(QVector<FilaFichero> filas)
{
    // The reset drops the selection and the current row, which referred to the old rows.
    beginResetModel();
    m_filas = std::move(filas);
    endResetModel();
}

ListaFicheros::ListaFicheros(QWidget *parent)
    : QTreeView(parent), m_modelo(new ModeloFicheros(this))
{
    setModel(m_modelo);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->resizeSection(0, 26);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    header()->resizeSection(2, 80);
}

QString ListaFicheros::nombre(int fila) const
{
    if (fila < 0 || fila >= count()) return {};
    return m_modelo->filas().at(fila).nombre;
}

QList<int> ListaFicheros::filasSeleccionadas() const
{
    QList<int> r;
    if (!selectionModel()) return r;
    // selectedRows(1) counts a row when its name cell is selected, which row selection makes true
    // for each selected row; sorting the numbers gives display order.
    for (const QModelIndex &i : selectionModel()->selectedRows(1)) r.append(i.row());
    std::sort(r.begin(), r.end());
    return r;
}

QStringList ListaFicheros::nombresSeleccionados() const
{
    QStringList r;
    for (int f : filasSeleccionadas()) r.append(nombre(f));
    return r;
}

int ListaFicheros::primeraSeleccionada() const
{
    const QList<int> f = filasSeleccionadas();
    return f.isEmpty() ? -1 : f.first();
}

void ListaFicheros::limpiarSeleccion()
{
    selectionModel()->clearSelection();
}

void ListaFicheros::seleccionar(int fila, bool seleccionada)
{
    if (fila < 0 || fila >= count()) return;
    selectionModel()->select(m_modelo->index(fila, 0),
                             (seleccionada ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

void ListaFicheros::seleccionarSolo(int fila)
{
    if (fila < 0 || fila >= count()) return;
    const QModelIndex i = m_modelo->index(fila, 1);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

void ListaFicheros::vaciar()
{
    m_modelo->cargar({});
}

void ListaFicheros::cargar(QVector<FilaFichero> filas)
{
    m_modelo->cargar(std::move(filas));
}

void ListaFicheros::ordenar(int columna, Qt::SortOrder orden)
{
    m_orden = orden;
    m_modelo->sort(columna, orden);  // persistent indexes carry selection and current row
    header()->setSortIndicator(columna, orden);
    header()->setSortIndicatorShown(true);
}

void ListaFicheros::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter are handled here and not passed on, so the view's own handling of those
    // keys never runs.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit intro();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void ListaFicheros::mouseReleaseEvent(QMouseEvent *e)
{
    // The base class handles the release first, so the selection is up to date when the signal
    // goes out.
    QTreeView::mouseReleaseEvent(e);
    if (e->button() == Qt::RightButton) emit botonDerecho(e->globalPosition().toPoint());
}

} // namespace bv::docs
