/*
 * Lists the registered companies in a grid, shows the current row in a detail panel, and lets the
 * administrator add, modify, delete, refresh and reload rows or launch a program from a code cell.
 * EmpresasDatos maps each grid column to a field by name through the fixed columnasEmpresas table,
 * and paints rows flagged in a baja field and the yes/no column. The first show runs Form_Load,
 * which disables the launcher, creates the table and lists the companies by code. Toolbar buttons,
 * keys and double clicks route to the action methods. ModoEdicion('A') shows a hidden edit strip
 * and locks the grid, and leaving it restores both.
 */
#include "frmempresas.h"

#include "appstate.h"
#include "basedatos.h"
#include "controles.h"
#include "conversion.h"
#include "dovode.h"
#include "empresas.h"
#include "felegir.h"
#include "fichas.h"
#include "formularios.h"
#include "frmbase.h"
#include "frmini1.h"
#include "lanzador.h"
#include "mensajes.h"
#include "ventanas.h"
#include "vnif.h"

#include <cmath>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QHeaderView>
#include <QStyle>
#include <QWebEngineView>

using namespace bv;

namespace {

// The program a code cell starts, by grid column.
struct CeldaPrograma
{
    int columna;
    quint8 codigo;
    const char *palabra;
    const char *letra;
    const char *regimen;
};
// Columns 5 to 8 all start program 3 and differ only in regimen. Grid_DblClick takes the entry
// whose columna matches the clicked column, so columns outside 3 to 10 launch nothing.
const CeldaPrograma kCeldas[] = {
    {3, 1, "BvOsi", "O", ""}, {4, 2, "BvFac", "F", ""},  {5, 3, "Bvnom", "N", "G"}, {6, 3, "Bvnom", "N", "A"},
    {7, 3, "Bvnom", "N", "M"}, {8, 3, "Bvnom", "N", "T"}, {9, 4, "Bvren", "R", ""},  {10, 5, "Bvcon", "C", ""},
};

// The slots below catch BvError and show it here instead of letting it leave the event handler.
void avisarError(const BvError &e)
{
    MostrarMensaje(e.descripcion(), 16);
}

} // namespace

// --- rows of the grid ---------------------------------------------------------------------

QColor EmpresasDatos::colorPar()
{
    return QColor(0xf4, 0xc7, 0xc3);
}

int EmpresasDatos::columnCount(const QModelIndex &parent) const
{
    // Columns come from the fixed columnasEmpresas table, not from the query. A valid parent has
    // no children, which keeps the model flat.
    return parent.isValid() ? 0 : int(columnasEmpresas().size());
}

int EmpresasDatos::campo(int columna) const
{
    // Returns -1 for a column outside the table or when the control is not open. Otherwise the
    // field is found by name, so the query's column order does not matter.
    if (columna < 0 || columna >= int(columnasEmpresas().size()) || !isOpen())
        return -1;
    return fieldIndex(QLatin1String(columnasEmpresas()[size_t(columna)].field));
}

QVariant EmpresasDatos::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int f = campo(index.column());
    if (f < 0 || index.row() >= rowCount())
        return {};
    const ColumnaEmpresas &c = columnasEmpresas()[size_t(index.column())];
    // A cell is coloured only if its column names a baja field and that field reads 'S' in the
    // same row.
    if (role == Qt::BackgroundRole) {
        if (!c.baja)
            return {};
        const int b = fieldIndex(QLatin1String(c.baja));
        if (b >= 0 && SinNulo(value(index.row(), b)) == QLatin1String("S"))
            return colorPar();
        return {};
    }
    // Column 9 draws 'S' and 'N' as the standard apply and cancel icons, and any other value with
    // no icon.
    if (role == Qt::DecorationRole && index.column() == 9) {
        const QString v = SinNulo(value(index.row(), f));
        if (v == QLatin1String("S"))
            return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
        if (v == QLatin1String("N"))
            return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
        return {};
    }
    return DataControl::data(createIndex(index.row(), f), role);
}

QVariant EmpresasDatos::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < int(columnasEmpresas().size())) {
        if (role == Qt::DisplayRole)
            return QLatin1String(columnasEmpresas()[size_t(section)].field);
        if (role == CaptionRole)
            return QString::fromUtf8(columnasEmpresas()[size_t(section)].caption);
    }
    return DataControl::headerData(section, o, role);
}

// --- the window -----------------------------------------------------------------------------

FrmEmpresas::FrmEmpresas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEmpresas"));
    setAttribute(Qt::WA_DeleteOnClose);
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Empresas"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(13200), twips(9300));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const QString blue = QStringLiteral("color: #244B96");

    LblTitulo = new QLabel(QStringLiteral("Datos empresas"), this);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    QFont tf(QStringLiteral("Trebuchet MS"));
    tf.setPointSizeF(15.75);
    tf.setBold(true);
    LblTitulo->setFont(tf);
    LblTitulo->setStyleSheet(blue);
    LblTitulo->setGeometry(12, 4, 300, 30);

    Dovode = new DovodeBar(this);
    Dovode->addButton(DovodeBar::Anadir, QStringLiteral("Añadir"), QStringLiteral("Añadir"));
    Dovode->addButton(DovodeBar::Modificar, QStringLiteral("Modificar"), QStringLiteral("Modificar"));
    Dovode->addButton(DovodeBar::Borrar, QStringLiteral("Borrar"), QStringLiteral("Borrar"));
    Dovode->addButton(DovodeBar::Filtrar, QStringLiteral("Filtrar"), QStringLiteral("Filtrar"));
    Dovode->addButton(DovodeBar::Actualizar, QStringLiteral("Actualizar"), QStringLiteral("Actualizar"));
    Dovode->addButton(DovodeBar::Cargar, QStringLiteral("Cargar"), QStringLiteral("Cargar"));
    Dovode->addButton(DovodeBar::Grabar, QStringLiteral("Grabar"), QStringLiteral("Grabar"));
    Dovode->addButton(DovodeBar::Salir, QStringLiteral("Salir"), QStringLiteral("Salir"));
    Dovode->setGeometry(320, 0, width() - 326, 52);
    connect(Dovode, &DovodeBar::clicked, this, &FrmEmpresas::Dovode_Click);

    Dat = new EmpresasDatos(this);
    Dat->setObjectName(QStringLiteral("Dat"));
    Grid = new Rejilla(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(Dat);
    Grid->setGeometry(10, 56, width() - 20, 330);
    for (int c = 11; c < 18; ++c)
        Grid->setColumnHidden(c, true);
    const int anchos[] = {800, 1300, 3600, 800, 800, 700, 700, 700, 700, 800, 800};
    for (int c = 0; c < 11; ++c)
        Grid->setColumnWidthTwips(c, anchos[c]);
    // Column 2 is set to 3400 twips instead of the table's 3600, then widened below if there is
    // room.
    Grid->setColumnWidthTwips(2, 3400);
    // The name column takes the width the others leave, room kept for the scroll bar.
    int usado = Grid->verticalHeader()->isVisible() ? Grid->verticalHeader()->width() : 0;
    for (int c = 0; c < 11; ++c)
        if (c != 2)
            usado += Grid->columnWidth(c);
    const int sitio = Grid->width() - 2 * Grid->frameWidth() - Grid->verticalScrollBar()->sizeHint().width() - usado;
    // Example: if 500 px remain after the frame, scroll bar, header and the other columns, and
    // column 2 is 300 px wide, it grows to 500. It never shrinks.
    Grid->setColumnWidth(2, qMax(Grid->columnWidth(2), sitio));
    connect(Grid, &Rejilla::headClick, this, [this](int c) { ListarEmpresas(c, true); });
    connect(Grid, &Rejilla::filterChange, this, [this](int) { FiltrarRejilla(Grid, Dat, Dat->RecordSource, false); });
    // The detail follows the current row. With the filter bar open, moving to another column marks
    // that column and refilters at once if a filter is active.
    connect(Grid, &Rejilla::rowColChange, this, [this](int lastRow, int lastCol) {
        mostrarDetalle();
        if (!Grid->filterBar())
            return;
        MarcarColumnaFiltro(Grid, lastRow, lastCol);
        if (Grid->col() != lastCol && Grid->filterActive())
            FiltrarRejilla(Grid, Dat, Dat->RecordSource, true);
    });
    // Setting handled stops the grid's own handling. Delete is left to the filter bar while the
    // bar is open, and Space is left to an active filter.
    connect(Grid, &Rejilla::keyDown, this, [this](int key, int, bool &handled) {
        if (key == Qt::Key_Delete && !Grid->filterBar()) {
            handled = true;
            Borrar();
        } else if (key == Qt::Key_Space && !Grid->filterActive()) {
            handled = true;
            Modificar();
        }
    });
    connect(Grid, &Rejilla::keyPress, this, [this](int k) {
        if ((k == 13 || k == 32) && !Grid->filterActive())
            Modificar();
    });
    connect(Grid, &Rejilla::dblClick, this, &FrmEmpresas::Grid_DblClick);
    connect(Dat, &DataControl::refreshed, this, [this] { mostrarDetalle(); });

    // Detail of the current company.
    FraDetalle = new QFrame(this);
    FraDetalle->setObjectName(QStringLiteral("FraDetalle"));
    FraDetalle->setFrameShape(QFrame::StyledPanel);
    FraDetalle->setGeometry(10, 392, width() - 20, 172);
    struct Caja { txtLetras **box; const char *name; const char *caption; int col; int row; int w; };
    // Boxes sit on a two-column grid, each column half the frame wide, with 26 px per row.
    const int mitad = (FraDetalle->width() - 24) / 2;
    const Caja cajas[] = {
        {&LblCod, "LblCod", "Código......", 0, 0, 80},        {&LblCif, "LblCif", "Cif ...", 1, 0, 160},
        {&Lblnom, "Lblnom", "Nombre.....", 0, 1, 0},          {&Lbldir, "Lbldir", "Dirección..", 0, 2, 0},
        {&Lblcp, "Lblcp", "Codpos.....", 0, 3, 80},           {&Lblpob, "Lblpob", "Población...", 1, 3, 0},
        {&Lblpro, "Lblpro", "Provincia...", 0, 4, 0},         {&Lbltel, "Lbltel", "Teléfono....", 1, 4, 0},
        {&Lblmov, "Lblmov", "Tel. móvil..", 0, 5, 0},         {&Lblmail, "Lblmail", "Email...", 1, 5, 0},
    };
    for (const Caja &c : cajas) {
        const bool ancho = c.col == 0 && (c.row == 1 || c.row == 2);
        const int x = 8 + c.col * (mitad + 8);
        const int y = 8 + c.row * 26;
        auto *l = new QLabel(QString::fromUtf8(c.caption), FraDetalle);
        l->setStyleSheet(blue);
        l->setGeometry(x, y + 2, 90, 20);
        auto *b = new txtLetras(FraDetalle);
        b->setObjectName(QString::fromLatin1(c.name));
        b->setReadOnly(true);
        // A nonzero w is a fixed width. Nombre and Dirección run to 100 px short of the frame's
        // right edge, and every other box is mitad minus 96.
        const int w = c.w ? c.w : (ancho ? FraDetalle->width() - x - 100 : mitad - 96);
        b->setGeometry(x + 92, y, w, 22);
        *c.box = b;
    }

    // Edit strip.
    FraDat = new QFrame(this);
    FraDat->setObjectName(QStringLiteral("FraDat"));
    FraDat->setFrameShape(QFrame::StyledPanel);
    FraDat->setStyleSheet(QStringLiteral("QFrame#FraDat { background: #EEF3FB; }"));
    FraDat->setGeometry(10, 570, width() - 20, 40);
    auto *lc = new QLabel(QStringLiteral("Código"), FraDat);
    lc->setStyleSheet(blue);
    lc->setGeometry(8, 10, 50, 20);
    TxtCod = new txtNum(FraDat);
    TxtCod->setObjectName(QStringLiteral("TxtCod"));
    TxtCod->setEnteros(4);
    TxtCod->setDecimales(0);
    TxtCod->setMaxLength(4);
    TxtCod->setLimiteI(1);
    TxtCod->setLimiteS(9999);
    TxtCod->setToolTip(QStringLiteral("Código de la empresa"));
    TxtCod->setGeometry(60, 8, 70, 24);
    auto *ln = new QLabel(QStringLiteral("Nif"), FraDat);
    ln->setStyleSheet(blue);
    ln->setGeometry(150, 10, 30, 20);
    Tnif = new txtLetras(FraDat);
    Tnif->setObjectName(QStringLiteral("Tnif"));
    Tnif->setMaxLength(15);
    Tnif->setLupa(true);
    Tnif->setToolTip(QStringLiteral("Nif"));
    Tnif->setGeometry(182, 8, 180, 24);
    connect(Tnif, &bv::TextField::lupaClicked, this, &FrmEmpresas::BuscarNif);
    Txtndir = new txtNum(FraDat);
    Txtndir->setObjectName(QStringLiteral("Txtndir"));
    Txtndir->setEnteros(3);
    Txtndir->setDecimales(0);
    // Txtndir stays hidden. It carries the address number that goes with the NIF and is filled by
    // the detail, the chooser and ComprobarNif.
    Txtndir->hide();
    // The strip stays hidden until ModoEdicion('A'), and its visibility is what Salir and
    // ComprobarDatos test for edit mode.
    FraDat->hide();
    // A text box takes the release of the keys typed in it: the window sees Esc there first.
    for (QLineEdit *caja : findChildren<QLineEdit *>())
        caja->installEventFilter(this);
}

FrmEmpresas::~FrmEmpresas()
{
    if (FrmBase *b = FrmBase::instance())
        b->setEnabled(true);
}

// Only the administrator changes the register. Every change (add, modify, delete, refresh,
// reload, save) checks it itself, whichever key, double click or button led to it.
bool FrmEmpresas::administrador() const
{
    return appState().CodUsu == QLatin1String("001");
}

void FrmEmpresas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void FrmEmpresas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Grid->isEnabled() && Grid->isVisible())
        Grid->setFocus();
}

void FrmEmpresas::Form_Load()
{
    FrmBase *launcher = FrmBase::instance();
    if (launcher)
        launcher->setEnabled(false);
    EstiloRejilla(Grid, 0, false, 0, false);
    VestirFormulario(this);
    try {
        CrearTablaEmpresas();
    } catch (const BvError &e) {
        avisarError(e);
    }
    ListarEmpresas(0, true);
    // ListarEmpresas has already turned Borrar, Modificar and Actualizar off for a
    // non-administrator.
    if (!administrador()) {
        Dovode->EnableButton(DovodeBar::Anadir, false);
        Dovode->EnableButton(DovodeBar::Cargar, false);
    }
    Frmini1 *main = Frmini1::instance(false);
    // Applies only when the launcher's browser is narrower than this window. The window, or its
    // MDI sub-window, is centred across the main window and shifted 100 twips left, keeping its y.
    if (launcher && main && launcher->WebBrowser1 && launcher->WebBrowser1->width() < width()) {
        QWidget *w = this;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            w = sub;
        w->move((main->width() - w->width()) / 2 - twips(100), w->y());
    }
}

void FrmEmpresas::ListarEmpresas(int columna, bool alternar)
{
    if (columna < 0 || columna >= int(columnasEmpresas().size()))
        return;
    // Toggling returns the new direction from the heading. Without toggling, no direction goes
    // into the query.
    const QString sentido = alternar ? OrdenarColumna(columna, Grid, true) : QString();
    QString sql;
    try {
        sql = sqlListarEmpresas(QLatin1String(columnasEmpresas()[size_t(columna)].field), sentido, administrador(),
                                appState().CodUsu);
    } catch (const BvError &e) {
        avisarError(e);
        return;
    }
    m_cargando = true;
    EnlazarDatos(Dat, sql, principal(), this, false);
    m_cargando = false;
    // Binding errors are collected rather than thrown, and a number of 0 means there was none.
    const BvError fallo = lastBindingError(Dat);
    if (fallo.numero() != 0)
        avisarError(fallo);
    Dovode->EnableButton(DovodeBar::Grabar, false);
    // A closed control locks the grid and the row buttons. An open one enables the buttons for the
    // administrator when there are rows, and selects the first row if none is current.
    if (!Dat->isOpen()) {
        for (int b : {DovodeBar::Borrar, DovodeBar::Modificar, DovodeBar::Actualizar})
            Dovode->EnableButton(b, false);
        Grid->setEnabled(false);
    } else {
        const bool on = administrador() && !Dat->isEmpty();
        for (int b : {DovodeBar::Borrar, DovodeBar::Modificar, DovodeBar::Actualizar})
            Dovode->EnableButton(b, on);
        Grid->setEnabled(true);
        if (!Dat->isEmpty() && !Grid->hasCurrentRow())
            Grid->moveFirst();
        if (Grid->isVisible())
            Grid->setFocus();
    }
    // With no row, mostrarDetalle returns at once and the boxes keep their previous text.
    mostrarDetalle();
}

void FrmEmpresas::RefrescarLista()
{
    ListarEmpresas(0, false);
    marcarOrdenCodigo();
}

void FrmEmpresas::marcarOrdenCodigo()
{
    // The list comes by code, ascending: so says the heading (arrow up, mark "A").
    Grid->setSortMark(0, QString());
    OrdenarColumna(0, Grid, true);
}

bool FrmEmpresas::hayFila() const
{
    // Guards every read of the current row: the grid row must lie within the data's rows.
    return !Dat->isEmpty() && Grid->row() >= 0 && Grid->row() < Dat->rowCount();
}

QVariant FrmEmpresas::valorFila(const char *campo) const
{
    if (!hayFila())
        return {};
    const int f = Dat->fieldIndex(QLatin1String(campo));
    return f < 0 ? QVariant() : Dat->value(Grid->row(), f);
}

void FrmEmpresas::mostrarDetalle()
{
    if (!hayFila())
        return;
    auto v = [this](const char *c) { return SinNulo(valorFila(c)); };
    auto poner = [](txtLetras *b, const QString &t, bool tip) {
        b->setText(QStringLiteral(" ") + t);
        if (tip)
            b->setToolTip(b->text());
    };
    poner(LblCod, v("emp_cod"), false);
    poner(LblCif, v("emp_nif"), false);
    poner(Lblnom, v("dir_raz"), true);
    QString dir;
    // All six parts are joined with one space each and no dash. For example, sig 'C/', dom
    // 'Mayor', num '5' and the rest empty give ' C/ Mayor 5   '.
    for (const char *c : {"Dir_sig", "dir_dom", "dir_num", "dir_pis", "dir_pue", "dir_esc"})
        dir += QStringLiteral(" ") + v(c);
    Lbldir->setText(dir);
    Lbldir->setToolTip(dir);
    poner(Lblcp, v("dir_cpo"), false);
    poner(Lblpob, v("dir_pob"), true);
    poner(Lblpro, v("Dir_Pro"), true);
    poner(Lbltel, formatoTelefono(v("Dir_tel")), false);
    poner(Lblmov, formatoTelefono(v("Dir_Movil")), false);
    poner(Lblmail, v("dir_email"), false);
    // The row's emp_ndir, read through ValorOCero as an integer, goes to the hidden box so an edit
    // started from this row keeps it.
    Txtndir->setText(QString::number(ValorOCero(valorFila("emp_ndir")).toInt()));
}

void FrmEmpresas::estadoBotones()
{
    const bool admin = administrador();
    Dovode->EnableButton(DovodeBar::Anadir, admin);
    const bool filas = !Dat->isEmpty();
    // These four buttons need an open control, an administrator and at least one row.
    for (int b : {DovodeBar::Borrar, DovodeBar::Modificar, DovodeBar::Actualizar, DovodeBar::Cargar})
        Dovode->EnableButton(b, Dat->isOpen() && admin && filas);
    if (filas && Grid->isVisible())
        Grid->setFocus();
    Dovode->EnableButton(DovodeBar::Grabar, false);
}

void FrmEmpresas::ModoEdicion(const QString &modo)
{
    if (modo == QLatin1String("A")) {
        FraDat->show();
        Grid->setEnabled(false);
        for (int b : {DovodeBar::Anadir, DovodeBar::Actualizar, DovodeBar::Cargar, DovodeBar::Borrar,
                      DovodeBar::Modificar})
            Dovode->EnableButton(b, false);
        // Grabar is the one button left on while editing. The code and NIF boxes are filled by the
        // caller.
        Dovode->EnableButton(DovodeBar::Grabar, administrador());
        return;
    }
    // Any mode other than 'A' leaves edit mode. It makes the code box editable again, and
    // m_codigoPropio -1 means every existing code counts as taken.
    TxtCod->setEnabled(true);
    TxtCod->clear();
    Tnif->clear();
    Txtndir->setText(QStringLiteral("0"));
    m_codigoPropio = -1;
    FraDat->hide();
    Grid->setEnabled(true);
    estadoBotones();
    mostrarDetalle();
}

void FrmEmpresas::QuitarFiltroEmpresas()
{
    // The filter is dropped, the bar cleared and the grid refiltered against the full RecordSource
    // before the bar is hidden.
    QuitarFiltro(Grid, Dat);
    LimpiarBarraFiltro(Grid);
    FiltrarRejilla(Grid, Dat, Dat->RecordSource, false);
    Grid->setFilterBar(false);
}

void FrmEmpresas::Dovode_Click(int index)
{
    switch (index) {
    case DovodeBar::Anadir: Anadir(); break;
    case DovodeBar::Modificar: Modificar(); break;
    case DovodeBar::Borrar: Borrar(); break;
    case DovodeBar::Filtrar: Filtrar(); break;
    case DovodeBar::Grabar: GrabarEmpresa(); break;
    case DovodeBar::Salir: Salir(); break;
    case DovodeBar::Actualizar: Actualizar(); break;
    case DovodeBar::Cargar: Cargar(); break;
    default: break;
    }
}

void FrmEmpresas::Filtrar()
{
    if (Grid->filterBar())
        QuitarFiltroEmpresas();
    else
        ActivarBarraFiltro(Grid, Dat);
}

void FrmEmpresas::Salir()
{
    // Undoes one layer at a time: first the edit strip, then the filter bar, then the window.
    // Checking isHidden also catches a strip shown while the window is not visible.
    if (FraDat->isVisible() || !FraDat->isHidden()) {
        ModoEdicion(QStringLiteral("B"));
    } else if (Grid->filterBar()) {
        QuitarFiltroEmpresas();
    } else if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

void FrmEmpresas::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Salir();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool FrmEmpresas::eventFilter(QObject *watched, QEvent *event)
{
    // Esc released in any filtered text box is consumed here, so the box does not act on it.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && qobject_cast<QLineEdit *>(watched)) {
        Salir();
        return true;
    }
    if (watched == Tnif && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter in the NIF box checks only the NIF, then saves. On failure the focus returns to
        // the box, and the key is consumed either way.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (ComprobarDatos(1, false))
                GrabarEmpresa();
            else
                Tnif->setFocus();
            return true;
        }
    } else if (watched == TxtCod && event->type() == QEvent::FocusOut) {
        // leaving the code box for another control of the strip checks the code
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window or to a popup does not trigger a check, so switching away
        // shows no message. Only the code is checked here.
        if (!FraDat->isHidden() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ComprobarDatos(2, false);
    }
    return QWidget::eventFilter(watched, event);
}

void FrmEmpresas::Anadir()
{
    if (!administrador())
        return;
    ModoEdicion(QStringLiteral("A"));
    TxtCod->setFocus();
    long codigo = 0;
    try {
        codigo = PrimerCodigoLibre();
    } catch (const BvError &e) {
        avisarError(e);
        ModoEdicion(QStringLiteral("B"));
        return;
    }
    TxtCod->setText(QString::number(codigo));
    // A 0 from PrimerCodigoLibre means no code is free, and edit mode is left again.
    if (codigo == 0) {
        MostrarMensaje(QStringLiteral("No hay códigos disponibles "));
        ModoEdicion(QStringLiteral("B"));
    }
}

void FrmEmpresas::Modificar()
{
    if (!administrador())
        return;
    if (!hayFila())
        return;
    // The code is parsed from the detail box, whose text starts with a space. The NIF and address
    // number are read before edit mode opens.
    const long codigo = long(leadingNumber(LblCod->text().trimmed()));
    const QString nif = SinNulo(valorFila("emp_nif"));
    const QString ndir = Txtndir->text();
    ModoEdicion(QStringLiteral("A"));
    // The code cannot change while modifying. m_codigoPropio marks it as this company's own, so
    // ComprobarDatos does not call it taken and GrabarEmpresa replaces its row.
    TxtCod->setEnabled(false);
    TxtCod->setText(QString::number(codigo));
    Tnif->setText(nif);
    Txtndir->setText(ndir);
    m_codigoPropio = codigo;
    Tnif->setFocus();
}

void FrmEmpresas::Borrar()
{
    if (!administrador())
        return;
    if (!hayFila())
        return;
    // A reply of 1 deletes the current row and 2 deletes every row in empresas. Any other reply
    // cancels without relisting, while the other two relist even after an error.
    const short r = MensajeBotones(QStringLiteral("¿Desea borrar el apunte actual o todos?"), QStringLiteral("&Actual"),
                                   QStringLiteral("&Todos"), QStringLiteral("&Cancelar"), 576);
    try {
        if (r == 1) {
            const QVariant cod = valorFila("emp_cod");
            // A row with a null code is deleted by matching null codes, which also removes any
            // other such rows.
            EjecutarSql(cod.isNull() || !cod.isValid()
                            ? QStringLiteral("DELETE FROM empresas WHERE emp_cod is null")
                            : QStringLiteral("DELETE FROM empresas WHERE emp_cod = ") + SinNulo(cod),
                        principal());
        } else if (r == 2) {
            EjecutarSql(QStringLiteral("DELETE FROM empresas "), principal());
        } else {
            return;
        }
    } catch (const BvError &e) {
        avisarError(e);
    }
    RefrescarLista();
}

bool FrmEmpresas::ComprobarDatos(int tipo, bool tambienCodigo)
{
    bool ok = true;
    // tipo 1 checks the NIF, tipo 2 checks the code, and tambienCodigo runs both. Each failure
    // shows a message, focuses the box and returns false.
    if (tipo == 1 || tambienCodigo) {
        if (Tnif->text().isEmpty()) {
            MostrarMensaje(QStringLiteral("Debe indicar un Nif"));
            Tnif->setFocus();
            return false;
        }
        ok = ComprobarNif(Tnif, Txtndir);
        if (!ok) {
            Tnif->setFocus();
            return false;
        }
    }
    // The code is checked only while the strip is shown and its code box is visible and enabled,
    // so a modify, whose code box is disabled, never checks it.
    if (!TxtCod->isHidden() && !FraDat->isHidden() && TxtCod->isEnabled() && (tipo == 2 || tambienCodigo)) {
        if (TxtCod->text().trimmed().isEmpty()) {
            MostrarMensaje(QStringLiteral("Debe indicar un código"));
            TxtCod->setFocus();
            return false;
        }
        const long codigo = long(leadingNumber(TxtCod->text()));
        bool ocupado = false;
        try {
            // A code is taken when a row already has it, unless it is the code being edited.
            ocupado = codigo != m_codigoPropio &&
                      HayRegistros(QStringLiteral("SELECT emp_cod FROM empresas WHERE emp_cod = ") +
                                       QString::number(codigo),
                                   principal());
        } catch (const BvError &e) {
            // Called from key and focus events too: the error is shown here, never passed on.
            avisarError(e);
            TxtCod->setFocus();
            return false;
        }
        if (ocupado) {
            MostrarMensaje(QStringLiteral("El código indicado no está disponible"));
            TxtCod->setFocus();
            return false;
        }
    }
    return ok;
}

bool FrmEmpresas::ComprobarNif(txtLetras *nif, txtNum *ndir)
{
    const double n = leadingNumber(ndir->text());
    // The address number is rounded and clamped to 0–255: 2.6 becomes 3, 300 becomes 255 and -2
    // becomes 0.
    const quint8 numero = quint8(qBound(0.0, std::round(n), 255.0));
    const QString t = nif->text();
    bool numerico = false;
    t.trimmed().toDouble(&numerico);
    // Only an all-numeric NIF shorter than 9 characters goes through Vnif, and Vnif's result
    // replaces the text.
    if (numerico && t.trimmed().size() < 9) {
        Vnif v;
        v.setNif(t);
        nif->setText(v.Validar(t));
    }
    // A NIF of 9 characters or fewer that fails ValidarCif asks the user. A reply of 7 rejects it
    // and any other reply accepts it. Longer NIFs are not validated.
    if (nif->text().trimmed().size() <= 9 && !ValidarCif(nif->text())) {
        if (MostrarMensaje(QStringLiteral("Nif erróneo. ¿ Desea Continuar ?"), 292) == 7)
            return false;
    }
    ndir->setText(QString::number(numero));
    return true;
}

void FrmEmpresas::GrabarEmpresa()
{
    if (!administrador())
        return;
    try {
        if (!ComprobarDatos(1, true))
            return;
        const long codigo = long(leadingNumber(TxtCod->text()));
        const QString nif = Tnif->text();
        // a change keeps its code; its old row goes only when the new one is written
        const long reemplaza = (!TxtCod->isEnabled() || m_codigoPropio >= 0) ? codigo : -1;
        const DatosEmpresa d = buscarDatosEmpresa(nif);
        // An address number from the lookup overrides the typed one, and a negative one leaves the
        // typed one in place.
        if (d.ndir >= 0)
            Txtndir->setText(QString::number(d.ndir));
        insertarEmpresa(codigo, nif, int(leadingNumber(Txtndir->text())), d, reemplaza);
    } catch (const BvError &e) {
        avisarError(e);
        return;
    }
    // Reached only after the checks passed and the write succeeded. The list is refreshed, then
    // Salir leaves edit mode because the strip is shown.
    RefrescarLista();
    Salir();
}

void FrmEmpresas::BuscarNif()
{
    // A modal chooser over the address query and the master connection, given Tnif and Txtndir as
    // its target controls.
    FElegir elegir(this);
    try {
        elegir.sSql = ConsultaDirecciones(true);
    } catch (const BvError &e) {
        avisarError(e);
        return;
    }
    elegir.CString = appState().Conexiones.Master;
    elegir.cControl = Tnif;
    elegir.cControl2 = Txtndir;
    elegir.Orden = 1;
    elegir.exec();
}

void FrmEmpresas::Actualizar()
{
    if (!administrador())
        return;
    if (!hayFila())
        return;
    const short r = MensajeBotones(QStringLiteral("¿Desea actualizar los datos del apunte actual o todos?"),
                                   QStringLiteral("&Actual"), QStringLiteral("&Todos"), QStringLiteral("&Cancelar"), 576);
    // The current row's code and NIF go into the strip with m_codigoPropio set, so the save
    // replaces that row. The strip is shown without ModoEdicion, leaving the buttons as they were.
    // A failed save leaves the strip shown, so edit mode is left here.
    if (r == 1) {
        const long codigo = long(ValorOCero(valorFila("emp_cod")).toDouble());
        TxtCod->setText(QString::number(codigo));
        Tnif->setText(SinNulo(valorFila("emp_nif")));
        m_codigoPropio = codigo;
        FraDat->show();
        GrabarEmpresa();
        marcarOrdenCodigo();
        Grid->viewport()->update();
        if (!FraDat->isHidden())
            ModoEdicion(QStringLiteral("B"));
    } else if (r == 2) {
        try {
            CargarEmpresas(true);
        } catch (const BvError &e) {
            avisarError(e);
        }
        RefrescarLista();
    }
}

void FrmEmpresas::Cargar()
{
    if (!administrador())
        return;
    try {
        if (!fuentesCarga().alguna())
            return;
        CargarEmpresas(false);
    } catch (const BvError &e) {
        avisarError(e);
    }
    RefrescarLista();
}

void FrmEmpresas::Grid_DblClick()
{
    if (!hayFila())
        return;
    const int c = Grid->col();
    const int r = Grid->row();
    // Columns 3 and up launch a program from the cell. Columns 0 to 2 open a modify, but only for
    // the administrator.
    if (r >= 0 && c >= 3) {
        const CeldaPrograma *celda = nullptr;
        for (const CeldaPrograma &k : kCeldas)
            if (k.columna == c)
                celda = &k;
        if (!celda)
            return;
        const AppState &s = appState();
        try {
            // When FacturacionNueva() is false, the facturación column starts bvfacsql.exe from
            // the installation folder if it is there, whatever the cell holds.
            if (c == 4 && !FacturacionNueva()) {
                if (ExistePrograma(s.RutaInstalacion + QStringLiteral("\\bvfac"), QStringLiteral("bvfacsql.exe"))) {
                    minimizarPrincipal();
                    iniciarPrograma(s.RutaInstalacion + QStringLiteral("\\bvfac\\bvfacsql.exe"), 3);
                }
                return;
            }
            // The cell's value is the key handed to the program, so an empty cell launches
            // nothing.
            const QString valor = SinNulo(Dat->value(r, Dat->campo(c)));
            if (valor.isEmpty())
                return;
            QString clave = valor;
            // Column 9 launches only on 'S', and is keyed by the row's NIF instead of the cell.
            if (c == 9) {
                if (valor != QLatin1String("S"))
                    return;
                clave = SinNulo(valorFila("emp_nif"));
            }
            // The launch happens only if PermisoEmpresa allows the key for that program's letter
            // and regimen.
            if (PermisoEmpresa(clave, QLatin1String(celda->letra), QLatin1String(celda->regimen)))
                LanzarEmpresa(celda->codigo, QLatin1String(celda->palabra), clave, QLatin1String(celda->regimen), this);
        } catch (const BvError &e) {
            avisarError(e);
        }
    } else if (c >= 0 && c <= 2 && administrador()) {
        Modificar();
    }
}
