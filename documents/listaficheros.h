#pragma once
// The browser's file list: three columns (the file's picture with an empty text, "Fichero",
// "Fecha" as dd/mm/yy), several rows selectable, sorted in place by a column. Rows are kept
// by the model, so a folder of thousands of files fills and sorts without one widget item
// per row.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>
#include <QVector>

namespace bv::docs {

struct FilaFichero
{
    QString nombre;
    qint64 modificado = 0;  // ms since the epoch
    int icono = 5;
};

class ModeloFicheros : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role) override;
    // Stable sort: column 0 keeps the order, 1 by name (case ignored), 2 by date and time.
    void sort(int column, Qt::SortOrder order) override;

    void cargar(QVector<FilaFichero> filas);
    const QVector<FilaFichero> &filas() const { return m_filas; }

private:
    QVector<FilaFichero> m_filas;
    QStringList m_titulos = {QString(), QStringLiteral("Fichero"), QStringLiteral("Fecha")};
};

class ListaFicheros : public QTreeView
{
    Q_OBJECT
public:
    explicit ListaFicheros(QWidget *parent = nullptr);

    ModeloFicheros *modelo() const { return m_modelo; }
    int count() const { return m_modelo->rowCount(); }
    // Rows count from 0 in the order shown.
    QString nombre(int fila) const;
    // Selected rows in the order shown.
    QList<int> filasSeleccionadas() const;
    QStringList nombresSeleccionados() const;
    // First selected row (from 0), -1 when none.
    int primeraSeleccionada() const;
    void limpiarSeleccion();
    void seleccionar(int fila, bool seleccionada = true);
    // Selects only `fila`, makes it current and scrolls it into view.
    void seleccionarSolo(int fila);

    void vaciar();
    void cargar(QVector<FilaFichero> filas);
    // Sorts, keeping the selection and the current row on the same files.
    void ordenar(int columna, Qt::SortOrder orden);
    Qt::SortOrder ordenActual() const { return m_orden; }

signals:
    // Enter on the list.
    void intro();
    // Right button released over the list.
    void botonDerecho(const QPoint &global);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    ModeloFicheros *m_modelo;
    Qt::SortOrder m_orden = Qt::AscendingOrder;
};

} // namespace bv::docs
