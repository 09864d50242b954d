#pragma once
// The data grid: a table view over the rows of an SQL statement with a filter bar (one filter
// cell per column above the rows), coloured headers with sort marks, and the routines that
// turn the filter cells into a condition written into the statement, sort by a header click
// and give the grid its standard look. Also the in-memory array of unbound grids.

#include "basedatos.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QVariant>

class QLineEdit;

namespace bv {

// Header role a model may answer with the caption shown above a column when it differs from
// the column's data field (DisplayRole).
constexpr int CaptionRole = Qt::UserRole + 1;

// The data source of a grid: a statement on a connection string, run on refresh(). The rows
// are read through a cursor: refresh() reads the first page, and further pages are read and
// handed to the view as it scrolls, so a large result shows its first rows without reading
// (or building a view item for) every row.
class DataControl : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataControl(QObject *parent = nullptr);
    ~DataControl() override;

    QString ConnectionString;
    QString RecordSource;

    // Runs RecordSource on ConnectionString. Throws BvError; the previous rows stay on failure.
    void refresh();
    void close();
    bool isOpen() const { return m_open; }
    // ADO's State: 1 open, 0 closed.
    int State() const { return m_open ? 1 : 0; }
    // The number of rows (reads them all).
    qint64 recordCount() const;
    // True when closed or without rows (reads nothing more).
    bool isEmpty() const { return !m_open || m_result.rows.isEmpty(); }
    int fieldCount() const { return int(m_result.columns.size()); }
    const db::Column &field(int index) const;
    QList<db::Column> fields() const { return m_result.columns; }
    // Index of a field by name without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;
    // Value of a row (Null: invalid QVariant), reading up to that row. Throws BvError 3265 for
    // a missing field and 3021 for a row out of range.
    QVariant value(qint64 row, int field) const;
    QVariant value(qint64 row, const QString &field) const;

    // Rows handed to the view at a time.
    static constexpr int PageSize = 256;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void refreshed();

private:
    // Reads from the cursor until `rows` rows are read or the rows end.
    void readTo(qint64 rows) const;

    mutable db::Result m_result;                  // the rows read so far
    mutable std::shared_ptr<db::Cursor> m_cursor;  // while rows may follow
    bool m_open = false;
    int m_shown = 0;
};

// The grid's in-memory array for unbound data: two dimensions with bounds, rows removed one
// at a time. UpperBound of an array never dimensioned raises an error.
class XArray
{
public:
    // Dimensions rows [r0, r1] and columns [c0, c1]; r1 < r0 gives no rows.
    void ReDim(int r0, int r1, int c0, int c1);
    bool isDimensioned() const { return m_dimensioned; }
    // Throws BvError 9 when the array was never dimensioned or the dimension is not 1 or 2.
    int LowerBound(int dimension) const;
    int UpperBound(int dimension) const;
    QVariant Value(int row, int col) const;
    void setValue(int row, int col, const QVariant &v);
    // Removes one row (dimension 1) and shifts the later ones up.
    void Delete(int dimension, int index);
    void Clear();

private:
    void check(int row, int col) const;
    bool m_dimensioned = false;
    int m_r0 = 0, m_c0 = 0, m_c1 = -1;
    QList<QVariantList> m_rows;
};

class Rejilla;

// Header of the grid: scheme colours, per-column text colour and the sort picture.
class RejillaHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit RejillaHeader(Rejilla *grid);

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    QSize sectionSizeFromContents(int logical) const override;

private:
    Rejilla *m_grid;
};

// The data grid. Columns follow the data control's fields; their filter texts, header colours,
// sort marks, alignments and widths survive refreshes that keep the same fields.
class Rejilla : public QTableView
{
    Q_OBJECT
public:
    explicit Rejilla(QWidget *parent = nullptr);
    ~Rejilla() override;

    void setDataSource(DataControl *dc);
    DataControl *dataSource() const { return m_dc; }
    // An unbound grid shows the array's rows; the captions name its columns.
    void setArray(const XArray &array, const QStringList &captions);

    int columnCountGrid() const;
    QString columnDataField(int c) const;
    QString columnCaption(int c) const;

    // Current column (0-based; -1 when none) and row.
    int col() const;
    void setCol(int c);
    int row() const;
    bool hasCurrentRow() const;
    void moveFirst();

    // Filter bar.
    bool filterBar() const { return m_filterBar; }
    void setFilterBar(bool on);
    // True while a filter cell has the focus.
    bool filterActive() const;
    QString filterText(int c) const;
    void setFilterText(int c, const QString &text);
    QLineEdit *filterCell(int c) const;
    // Puts the cursor into the filter cell of column c.
    void focusFilterCell(int c);
    // Marquee: 3 whole row highlighted, 6 current cell (the filter-bar style).
    int marqueeStyle() const { return m_marquee; }
    void setMarqueeStyle(int style);

    // Header text colour of a column (invalid: the style's heading text colour).
    QColor headForeColor(int c) const;
    void setHeadForeColor(int c, const QColor &color);
    // Sort mark "A", "D" or empty, heading picture (18, 19 of the main picture list, 0 none)
    // and its position (3 beside the caption, 7 none).
    QString sortMark(int c) const;
    void setSortMark(int c, const QString &mark);
    int headPicture(int c) const;
    int headPicturePosition(int c) const;
    void setHeadPicture(int c, int picture, int position);

    // 0 left, 1 right, 2 centre, 3 general (numbers right, texts left).
    int columnAlignment(int c) const;
    void setColumnAlignment(int c, int alignment);
    // Widths in twips.
    int columnWidthTwips(int c) const;
    void setColumnWidthTwips(int c, int twips);

    // Styles (set by EstiloRejilla).
    QColor headBackColor() const { return m_headBack; }
    QColor headTextColor() const { return m_headText; }
    void setHeadingColors(const QColor &back, const QColor &text);
    void setFilterBarTextColor(const QColor &c);
    void setHighlightColors(const QColor &back, const QColor &text);
    void setAlternateRowColor(const QColor &c);
    void setDividerColor(const QColor &c);
    void setCentred(bool on) { m_centred = on; viewport()->update(); }
    bool centred() const { return m_centred; }

signals:
    // A filter cell's text changed by typing.
    void filterChange(int col);
    // The current row or column changed; the previous ones.
    void rowColChange(int lastRow, int lastCol);
    void headClick(int col);
    void dblClick();
    // Key down in the rows or in a filter cell; set `handled` to swallow it.
    void keyDown(int key, int shift, bool &handled);
    // Enter (13) and other characters typed in the rows or the filter bar.
    void keyPress(int keyAscii);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void updateGeometries() override;

private:
    struct ColumnState
    {
        QString field;
        QColor headFore;
        QString mark;
        int picture = 0;
        int picturePos = 7;
        int alignment = 3;
        QString filter;
    };
    void rebuildColumns();
    void placeFilterCells();
    void currentMoved(const QModelIndex &now, const QModelIndex &before);
    void setCurrentColumn(int c, int lastRow);
    bool keyFromCell(QLineEdit *cell, QKeyEvent *e);

    friend class RejillaHeader;
    friend class RejillaDelegate;
    bool m_pulsada = false;  // a press on the rows came before the next double click
    QPointer<DataControl> m_dc;
    QAbstractItemModel *m_arrayModel = nullptr;
    QList<ColumnState> m_cols;
    QWidget *m_bar = nullptr;
    QList<QLineEdit *> m_cells;
    bool m_filterBar = false;
    int m_marquee = 3;
    int m_col = -1;
    int m_lastRow = -1;
    bool m_centred = false;
    QColor m_headBack, m_headText, m_filterText;
};

// The filter cells of a grid as the statement builder sees them.
struct FilterCell
{
    QString dataField;
    QString text;  // may be changed by the builder (a number written back, quotes removed)
};

// The statement with the filter group of the given cells (pure form of SqlConFiltro).
// Throws BvError for a statement it cannot cut.
QString sqlWithFilter(const QString &sql, QList<FilterCell> &cells, const QList<db::Column> &fields,
                      bool textBuilder);
// Keywords of a statement in upper case; names, literals and the rest unchanged.
QString upperKeywords(const QString &sql);
// The statement without its trailing ORDER BY clause (found on the statement's tokens).
QString withoutOrderBy(const QString &sql);
// The statement asking for its first row only (TOP 1 after SELECT), unless it has a TOP.
QString firstRowOnly(const QString &sql);

} // namespace bv

// Routines of the grid, by their names.
QString SqlConFiltro(bv::Rejilla *grid, bv::DataControl *datos, const QString &sql, bool texto);
void FiltrarRejilla(bv::Rejilla *grid, bv::DataControl *datos, const QString &sql, bool texto);
QString ListaSelect(const QString &sql);
QString QuitarMax(const QString &expresion);
int IndiceCampo(const QStringList &campos, const QString &nombre);
QString QuitarPuntosSobrantes(const QString &numero);
QString ReemplazarTexto(const QString &texto, const QString &que, const QString &por);
int UltimaPosicion(const QString &texto, const QString &que);
void QuitarFiltro(bv::Rejilla *grid, bv::DataControl *datos);
void LimpiarBarraFiltro(bv::Rejilla *grid);
void ActivarBarraFiltro(bv::Rejilla *grid, bv::DataControl *datos);
void TeclaRejilla(int tecla, bv::Rejilla *grid, bv::DataControl *datos);
void MarcarColumnaFiltro(bv::Rejilla *grid, int filaAnterior, int columnaAnterior);
QString OrdenarColumna(int columna, bv::Rejilla *grid, bool aplicar);
void EstiloRejilla(bv::Rejilla *grid, int split, bool alternas, quint8 esquema, bool variante);
bool XArrayVacio(const bv::XArray *array);
void VaciarXArray(bv::XArray *array);
