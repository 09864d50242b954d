/*
 * Runs a pick-list dialog. It shows the rows of the statement in sSql in a filterable grid and
 * writes the chosen row into the caller's controls. The caller sets the public fields first
 * (statement, connection, targets, sort column, widths, alignments, create permission) and then
 * shows the dialog. showEvent registers the form, centres it, binds the list and queues activar.
 * activar sorts, dresses the grid and places the cursor. Choosing, creating and closing all end in
 * done. done is guarded by m_cerrando, clears the per-use fields and leaves the results in the
 * targets and in mVariable.
 */
#include "felegir.h"

#include "controles.h"
#include "conversion.h"
#include "fichas.h"
#include "formularios.h"
#include "iconstore.h"
#include "mensajes.h"
#include "motor.h"
#include "rejilla.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScreen>
#include <QTimer>

namespace {

// The text is trimmed only to look for the semicolon. "SELECT a FROM t; " becomes "SELECT a FROM
// t", while a statement without a semicolon comes back untrimmed.
QString stripSemicolon(const QString &sql)
{
    const QString t = sql.trimmed();
    return t.endsWith(QLatin1Char(';')) ? t.left(t.size() - 1) : sql;
}

// The object's default property: the USER property, else its text.
void setDefault(QObject *o, const QVariant &value)
{
    if (!o) return;
    // The TextField family exposes Text as its USER property and the check boxes expose Value. A
    // string USER property is given the value as text, and any other is given the variant
    // unchanged.
    const QMetaProperty user = o->metaObject()->userProperty();
    if (user.isValid() && user.isWritable()) {
        if (user.typeId() == QMetaType::QString) user.write(o, value.toString());
        else user.write(o, value);
        return;
    }
    // Widgets without a USER property get their lowercase text property. When neither exists,
    // QObject::setProperty creates a dynamic "Text" property.
    if (o->metaObject()->indexOfProperty("text") >= 0) o->setProperty("text", value.toString());
    else o->setProperty("Text", value);
}

[[noreturn]] void nullError()
{
    // elegir throws this when a set target's column holds no value. elegirInforme catches it and
    // shows the description.
    throw BvError(94, QStringLiteral("FElegir"), QStringLiteral("Uso no válido de Null"));
}

bool readsAsNumber(const QVariant &v)
{
    // Strings accept a decimal comma: " 12,5 " reads as 12.5. An empty or non-numeric string gives
    // false.
    if (!v.isValid() || v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    case QMetaType::QString: {
        QString t = v.toString().trimmed();
        bool ok = false;
        t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok;
    }
    default: return false;
    }
}

QFont makeFont(const char *family, double points, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

// Sizes are set in twips and converted to pixels. Each piece below the grid is placed from the one
// above it, so moving the grid moves the strip, the line, the labels and the buttons.
FElegir::FElegir(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FElegir"));
    setWindowTitle(QStringLiteral("Elección Personalizada"));
    // 9435 and 6045 twips give a fixed 629 x 403 pixels.
    setFixedSize(bv::twips(9435), bv::twips(6045));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bv::oleColor(0x00ECECEC));
    setPalette(pal);
    SigCrear = QStringLiteral("0");

    const int w = width();
    LblCabecera = new QLabel(this);
    LblCabecera->setObjectName(QStringLiteral("LblCabecera"));
    LblCabecera->setAutoFillBackground(true);
    QPalette lp = LblCabecera->palette();
    lp.setColor(QPalette::Window, bv::oleColor(0x00E5A88A));
    lp.setColor(QPalette::WindowText, bv::oleColor(0x0000FFFF));
    LblCabecera->setPalette(lp);
    LblCabecera->setFont(makeFont("Verdana", 9.75, true));
    LblCabecera->setGeometry(5, 4, w - 10, 20);
    LblCabecera->hide();

    Datpri = new bv::DataControl(this);
    Datpri->setObjectName(QStringLiteral("Datpri"));

    Dbgpri = new bv::Rejilla(this);
    Dbgpri->setObjectName(QStringLiteral("Dbgpri"));
    Dbgpri->setGeometry(5, 26, bv::twips(9270), bv::twips(4455));
    Dbgpri->setDataSource(Datpri);
    Dbgpri->setFilterBar(true);

    Lblcrea = new QLabel(this);
    Lblcrea->setObjectName(QStringLiteral("Lblcrea"));
    Lblcrea->setAutoFillBackground(true);
    QPalette cp = Lblcrea->palette();
    cp.setColor(QPalette::Window, bv::oleColor(0x00DF967A));
    cp.setColor(QPalette::WindowText, Qt::white);
    Lblcrea->setPalette(cp);
    Lblcrea->setFont(makeFont("Tahoma", 9.75, true));
    Lblcrea->setAlignment(Qt::AlignCenter);
    // The grid starts at y 26 and is twips(4455) = 297 high, so its bottom is 322. The strip then
    // spans 323..330, and lineY is 336.
    Lblcrea->setGeometry(5, Dbgpri->geometry().bottom() + 1, Dbgpri->width(), 8);

    const int lineY = Lblcrea->geometry().bottom() + 6;
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setProperty("Index", 0);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setGeometry(0, lineY, w, 1);
    QPalette linePal = Line1->palette();
    linePal.setColor(QPalette::WindowText, bv::oleColor(0x00808080));
    Line1->setPalette(linePal);

    Label1 = new QLabel(QStringLiteral("Click en cabecera columna ordenar datos"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setProperty("Index", 1);
    Label1->setFont(makeFont("Verdana", 8.25, true));
    QPalette l1 = Label1->palette();
    l1.setColor(QPalette::WindowText, bv::oleColor(0x000000C0));
    Label1->setPalette(l1);
    Label1->setGeometry(8, lineY + 8, 300, 16);

    lblComodin = new QLabel(QStringLiteral("[%].- Carácter Comodín."), this);
    lblComodin->setObjectName(QStringLiteral("lblComodin"));
    lblComodin->setFont(makeFont("Verdana", 8.25, true));
    lblComodin->setAlignment(Qt::AlignCenter);
    QPalette lc = lblComodin->palette();
    lc.setColor(QPalette::WindowText, bv::oleColor(0x00FF0000));
    lblComodin->setPalette(lc);
    lblComodin->setGeometry(8, lineY + 28, 300, 16);

    // Each button is 100 x 30 pixels. The x values w - 320, w - 214 and w - 108 give 309, 415 and
    // 521 for w = 629, so the buttons sit 6 pixels apart and end 8 pixels from the right edge.
    auto button = [this](const char *name, const QString &caption, int picture, int x, int y) {
        auto *b = new VeZaviv2(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setPicture(bv::IconStore::imgLbot(picture));
        b->setFont(makeFont("MS Sans Serif", 8.25, false));
        b->setForeColor(bv::oleColor(0x80000012));
        b->setForeHover(bv::oleColor(0x00C00000));
        b->setGeometry(x, y, 100, 30);
        return b;
    };
    const int by = lineY + 12;
    Cmdcerrar = button("Cmdcerrar", QStringLiteral("&Cerrar"), 6, w - 320, by);
    Cmdcopiar = button("Cmdcopiar", QStringLiteral("S&eleccionar"), 12, w - 214, by);
    Cmdcrear = button("Cmdcrear", QStringLiteral("Crear &Nuevo"), 1, w - 108, by);

    connect(Cmdcerrar, &QAbstractButton::clicked, this, &FElegir::cerrar);
    connect(Cmdcopiar, &QAbstractButton::clicked, this, &FElegir::elegirInforme);
    connect(Cmdcrear, &QAbstractButton::clicked, this, &FElegir::crearNuevo);
    // Enter (13) in the grid chooses the current row, like a double click.
    connect(Dbgpri, &bv::Rejilla::keyPress, this, [this](int key) {
        if (key == 13) elegirInforme();
    });
    // Insert is marked handled and starts a new entry; every other key goes to TeclaRejilla with
    // the grid and its data.
    connect(Dbgpri, &bv::Rejilla::keyDown, this, [this](int key, int, bool &handled) {
        if (key == Qt::Key_Insert) {
            handled = true;
            crearNuevo();
            return;
        }
        TeclaRejilla(key, Dbgpri, Datpri);
    });
    connect(Dbgpri, &bv::Rejilla::dblClick, this, &FElegir::elegirInforme);
    connect(Dbgpri, &bv::Rejilla::headClick, this, &FElegir::aplicarOrden);
    connect(Dbgpri, &bv::Rejilla::rowColChange, this, [this](int lastRow, int lastCol) {
        MarcarColumnaFiltro(Dbgpri, lastRow, lastCol);
    });
    // Filters against whatever is bound at the time, so after aplicarOrden the sorted statement is
    // filtered.
    connect(Dbgpri, &bv::Rejilla::filterChange, this, [this] {
        FiltrarRejilla(Dbgpri, Datpri, Datpri->RecordSource, false);
    });
}

FElegir::~FElegir() = default;

QList<int> FElegir::parseAlineaciones(const QString &lista)
{
    QList<int> out;
    for (const QString &e : listEntries(lista)) {
        if (e == QLatin1String("I")) out << 0;
        else if (e == QLatin1String("D")) out << 1;
        else if (e == QLatin1String("C")) out << 2;
        else out << 3;
    }
    return out;
}

// Only entries followed by a comma count: "I,D" yields just "I", and an empty list yields nothing.
QStringList FElegir::listEntries(const QString &lista)
{
    QStringList parts = lista.split(QLatin1Char(','));
    parts.removeLast();  // what follows the last comma is no entry
    return parts;
}

void FElegir::centrar()
{
    // The main window is found by its object name among the top-level widgets, excluding this
    // dialog.
    QWidget *principal = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->objectName() == QLatin1String("Frmini1")) { principal = w; break; }
    if (principal) {
        // registerForm in showEvent has already run, so this dialog is in the loaded-forms list
        // that IndiceFormulario searches.
        CentrarFormulario(IndiceFormulario(objectName()), principal);
        return;
    }
    // no main window (another program, tests): over the caller's window or the screen
    QWidget *ref = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = ref ? ref->frameGeometry()
                           : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    // The 100 twips shift up and left comes to twips(100) = 7 pixels.
    move(area.left() + (area.width() - width()) / 2 - bv::twips(100),
         area.top() + (area.height() - height()) / 2 - bv::twips(100));
}

void FElegir::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Reset on every show, so a dialog shown again can be closed again through done.
    m_cerrando = false;
    bv::registerForm(this);
    centrar();
    cargarLista();
    // activar is queued rather than called, so it runs from the event loop after the dialog is
    // shown; it checks again that the dialog is still open.
    QTimer::singleShot(0, this, &FElegir::activar);
}

void FElegir::cargarLista()
{
    sSql = stripSemicolon(sSql);
    // With a sort to apply, the activation binds the whole list sorted: here one row tells
    // whether the list is empty and gives the fields.
    const bool sortFollows = Orden > 0;
    // The last argument and the error check below decide whether the list loaded. A failed bind
    // leaves ListaVacia false, so activar reports the failure instead of treating the list as
    // empty.
    EnlazarDatos(Datpri, sortFollows ? bv::firstRowOnly(sSql) : sSql, CString, this, false);
    if (bv::lastBindingError(Datpri).numero() != 0) {
        Datpri->close();
        ListaVacia = false;
        return;
    }
    ListaVacia = Datpri->isEmpty();
    if (ListaVacia) MostrarMensaje(QStringLiteral("No existen datos en la condición especificada."), 0);
}

void FElegir::activar()
{
    if (m_cerrando || !isVisible()) return;
    Cmdcrear->setEnabled(Crear);
    Botoncrear = false;
    // The targets are emptied before anything else, so any later rejection returns them empty
    // unless proponerCodigo fills them.
    setDefault(cControl, QString());
    mVariable.clear();
    try {
        const BvError enlace = bv::lastBindingError(Datpri);
        // A bind error with the data closed becomes ErrConexion, which the catch below turns into
        // a message and a rejection.
        if (enlace.numero() != 0 && !Datpri->isOpen())
            throw BvError(bv::db::ErrConexion, enlace.origen(), enlace.descripcion());
        // For an empty list, a proposed code is written only when creation is allowed. The dialog
        // stays open, with Seleccionar disabled, only when the return column's base table is
        // RAMAS. Otherwise it closes Rejected, and since done does not clear cControl, the
        // proposed code stays in the control.
        if (ListaVacia) {
            QString base;
            if (Crear) {
                proponerCodigo();
                try {
                    // field() may throw for a Colret outside the fields; base then stays empty and
                    // the dialog closes.
                    base = SinNulo(Datpri->field(int(Colret)).baseTable).toUpper();
                } catch (const BvError &) {
                }
            }
            if (base != QLatin1String("RAMAS")) {
                done(QDialog::Rejected);
                return;
            }
            Cmdcopiar->setEnabled(false);
        } else {
            Cmdcopiar->setEnabled(true);
        }
        // Orden is 1-based, with 0 meaning no sort, so column Orden - 1 is sorted and the full
        // list is bound sorted. Without a sort, the plain statement is bound again only when the
        // bound source differs from it.
        if (!Datpri->isEmpty() && Orden > 0) {
            Dbgpri->moveFirst();
            aplicarOrden(Orden - 1);
        } else if (!Datpri->isEmpty() && Datpri->RecordSource != sSql) {
            EnlazarDatos(Datpri, sSql, CString, this, false);
        }
        LblCabecera->setVisible(!Cabecera.isEmpty());
        LblCabecera->setText(QStringLiteral(" ") + Cabecera);
        // The first pass applies alignments without restoring widths. The width list then applies,
        // and guardarAnchos records the result for later sorts to restore.
        aplicarAlineaciones(mAlinea, true);
        if (!Anchos.isEmpty()) aplicarAnchos(Anchos);
        situarCursor(Orden - 1);
        guardarAnchos();
    } catch (const BvError &e) {
        if (e.numero() != bv::db::ErrConexion) return;  // ends the activation where it happened
        // a list the statement could not give: the same answer as the server's general error
        MostrarMensaje(QStringLiteral("Revise los datos, existen errores en algún campo"), 16);
        setDefault(cControl, QString());
        mVariable.clear();
        done(QDialog::Rejected);
    }
}

// The proposal depends on the return column's base table. PERSONAL appends "0001" to the control's
// current text ("12" gives "120001"). DATOS and COMUNEROS take SigCrear, which done resets to "0".
// EMPRESAS takes "001", and other tables leave the control empty.
void FElegir::proponerCodigo()
{
    QString base;
    try {
        base = SinNulo(Datpri->field(int(Colret)).baseTable).toUpper();
    } catch (const BvError &) {
        return;
    }
    if (base == QLatin1String("PERSONAL")) {
        QString present;
        if (cControl) {
            const QMetaProperty user = cControl->metaObject()->userProperty();
            present = user.isValid() ? user.read(cControl).toString() : cControl->property("text").toString();
        }
        setDefault(cControl, present + QStringLiteral("0001"));
        mVariable.clear();
    } else if (base == QLatin1String("DATOS") || base == QLatin1String("COMUNEROS")) {
        setDefault(cControl, SigCrear);
        mVariable.clear();
    } else if (base == QLatin1String("EMPRESAS")) {
        setDefault(cControl, QStringLiteral("001"));
        mVariable.clear();
    }
}

// i is 0-based. The statement's keywords are upper-cased and its ORDER BY removed before a new one
// is added. When the current row's value in column i reads as a number, the sort uses
// [table].column from the field's base table and column; otherwise it uses the position, so i = 2
// gives " ORDER BY 3". The direction text from OrdenarColumna follows either form.
void FElegir::aplicarOrden(int i)
{
    sSql = stripSemicolon(bv::upperKeywords(sSql));
    SqlOrden = bv::withoutOrderBy(sSql);
    QString porColumna;
    const int row = Dbgpri->row();
    if (row >= 0 && i >= 0 && i < Datpri->fieldCount() && readsAsNumber(Datpri->value(row, i))) {
        const bv::db::Column &f = Datpri->field(i);
        QString table = f.baseTable;
        const QString column = f.baseColumn;
        if (!table.isEmpty() && !column.isEmpty()) {
            if (table.toUpper() == QLatin1String("EPIGRAGES")) table = QStringLiteral("comun.dbo.") + table;
            porColumna = QStringLiteral(" ORDER BY [") + table + QStringLiteral("].") + column;
        }
    }
    const QString ordinal = QStringLiteral(" ORDER BY ") + QString::number(i + 1);
    const QString desc = OrdenarColumna(i, Dbgpri, true);
    // The mark is read after OrdenarColumna and set again after the rebind. "A" shows head picture
    // 18 and any other mark shows 19.
    const QString mark = Dbgpri->sortMark(i);
    const QString base = SqlOrden;
    SqlOrden = base + (porColumna.isEmpty() ? ordinal : porColumna) + QLatin1Char(' ') + desc;
    EnlazarDatos(Datpri, SqlOrden, CString, this, false);
    if (!porColumna.isEmpty() && bv::lastBindingError(Datpri).numero() != 0) {
        // the base table's name does not qualify the column here (an alias): sort by position
        SqlOrden = base + ordinal + QLatin1Char(' ') + desc;
        EnlazarDatos(Datpri, SqlOrden, CString, this, false);
    }
    // With a width list, the widths saved by guardarAnchos are restored after the rebind.
    aplicarAlineaciones(mAlinea, false);
    Dbgpri->setSortMark(i, mark);
    Dbgpri->setHeadPicture(i, mark == QLatin1String("A") ? 18 : 19, 3);
    // the filter typed before the sort stays in force
    bool filtered = false;
    // Any column with non-blank filter text counts; the filter is then applied to the sorted
    // statement.
    for (int c = 0; c < Dbgpri->columnCountGrid(); ++c) filtered = filtered || !Dbgpri->filterText(c).trimmed().isEmpty();
    if (filtered) FiltrarRejilla(Dbgpri, Datpri, SqlOrden, false);
}

void FElegir::aplicarAlineaciones(const QString &lista, bool primeraVez)
{
    const QList<int> codes = parseAlineaciones(lista);
    // Codes beyond the grid's columns are ignored, and columns beyond the list keep their
    // alignment.
    const int n = qMin(int(codes.size()), Dbgpri->columnCountGrid());
    for (int c = 0; c < n; ++c) Dbgpri->setColumnAlignment(c, codes[c]);
    // With no width list, columns fit their contents each time. With a list, widths are restored
    // only after a sort, because activar applies the list itself on the first pass.
    if (!Anchos.isEmpty() && !primeraVez) restaurarAnchos();
    else if (Anchos.isEmpty()) Dbgpri->resizeColumnsToContents();
}

void FElegir::aplicarAnchos(const QString &lista)
{
    const QStringList entries = listEntries(lista);
    for (int k = 1; k <= entries.size() - 1; ++k)
        Dbgpri->setColumnWidthTwips(k - 1, int(bv::leadingNumber(entries[k - 1])));
}

void FElegir::guardarAnchos()
{
    // fill keeps the old size, so the vector only grows. Columns the grid no longer has keep 0,
    // and restaurarAnchos skips those.
    AnchosGuardados.fill(0);
    for (int c = 0; c < Dbgpri->columnCountGrid(); ++c) {
        if (c >= AnchosGuardados.size()) AnchosGuardados.resize(c + 1);
        AnchosGuardados[c] = Dbgpri->columnWidthTwips(c);
    }
}

void FElegir::restaurarAnchos()
{
    for (int c = 0; c < Dbgpri->columnCountGrid() && c < AnchosGuardados.size(); ++c)
        if (AnchosGuardados[c] > 0) Dbgpri->setColumnWidthTwips(c, AnchosGuardados[c]);
}

void FElegir::situarCursor(int c)
{
    // Called from activar with Orden - 1, so c is -1 when there is no sort. The filter cell then
    // goes to column 0 and the current column is left as it is.
    if (!isVisible()) return;
    Dbgpri->setMarqueeStyle(6);
    if (!Datpri->isEmpty()) {
        Dbgpri->moveFirst();
        Dbgpri->setFocus();
        Dbgpri->setHeadForeColor(0, bv::oleColor(0x00FF8080));
        Dbgpri->focusFilterCell(qMax(0, c));
    }
    if (c >= 0) Dbgpri->setCol(c);
}

// Column 0 goes to cControl. Column 1 goes to mVariable, to cControl's Tag and to cControl2.
// Column 2 goes to cControl3. With ElegirNif, the row's pais and ndir columns also fill MPais and
// Mndir.
void FElegir::elegir()
{
    if (Dbgpri->hasCurrentRow() && !Datpri->isEmpty()) {
        const int r = Dbgpri->row();
        // read everything first, so that a failure leaves the targets as they were
        const QVariant v0 = Datpri->value(r, 0);
        const QVariant v1 = Datpri->value(r, 1);
        QVariant v2;
        if (cControl3) v2 = Datpri->value(r, 2);
        QString pais, ndir;
        if (ElegirNif) {
            pais = SinNulo(Datpri->value(r, QStringLiteral("pais")));
            ndir = SinNulo(ValorOCero(Datpri->value(r, QStringLiteral("ndir"))));
        }
        // Only targets that are set are checked, and a null throws before any target is written.
        if (cControl && (!v0.isValid() || v0.isNull())) nullError();
        if (cControl2 && (!v1.isValid() || v1.isNull())) nullError();
        if (cControl3 && (!v2.isValid() || v2.isNull())) nullError();
        setDefault(cControl, SinNulo(v0));
        mVariable = SinNulo(v1);
        if (cControl) cControl->setProperty("Tag", mVariable);
        if (ElegirNif) {
            // An empty country gives "ES".
            MPais = pais.isEmpty() ? QStringLiteral("ES") : pais;
            Mndir = ndir;
        }
        if (cControl2) setDefault(cControl2, SinNulo(v1));
        if (cControl3) setDefault(cControl3, SinNulo(v2));
    } else {
        setDefault(cControl, QString());
        if (cControl) cControl->setProperty("Tag", QString());
        mVariable.clear();
        MPais = QStringLiteral("ES");
        Mndir = QStringLiteral("0");
    }
    done(QDialog::Accepted);
}

bool FElegir::elegirInforme()
{
    try {
        elegir();
        return true;
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        // activar empties the targets again, so a failed choice leaves them empty.
        activar();  // the dialog is active again when the message closes
        return false;
    }
}

void FElegir::crearNuevo()
{
    // Setting Botoncrear is the only difference from cerrar; activar sets it back to false on the
    // next show.
    Botoncrear = true;
    setDefault(cControl, QString());
    mVariable.clear();
    done(QDialog::Rejected);
}

void FElegir::cerrar()
{
    setDefault(cControl, QString());
    mVariable.clear();
    done(QDialog::Rejected);
}

void FElegir::reject()
{
    // Escape and the close button come here; going through cerrar empties the targets before
    // closing.
    if (m_cerrando) return;
    cerrar();
}

void FElegir::done(int r)
{
    // A second call while closing does nothing: cerrar's own done after a done, for instance. Only
    // showEvent clears the flag.
    if (m_cerrando) return;
    m_cerrando = true;
    // Only the per-use inputs are reset. cControl, mVariable, MPais, Mndir and Botoncrear keep the
    // results for the caller.
    sSql.clear();
    mAlinea.clear();
    SigCrear = QStringLiteral("0");
    bv::unregisterForm(this);
    QDialog::done(r);
}

// The name is compared without case. An unknown name gives 0, the same as the first loaded form.
int IndiceFormulario(const QString &nombre)
{
    const QList<QWidget *> forms = bv::loadedForms();
    for (int i = 0; i < forms.size(); ++i)
        if (forms.at(i)->objectName().compare(nombre, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

void CentrarFormulario(int indice, QWidget *referencia)
{
    const QList<QWidget *> forms = bv::loadedForms();
    if (!referencia || indice < 0 || indice >= forms.size()) return;
    QWidget *form = forms.at(indice);
    // outer sizes, as a form's Width and Height
    const QSize r = referencia->frameGeometry().size(), f = form->frameGeometry().size();
    // The sizes are outer frame sizes, worked in twips. An 800 x 600 reference and a 629 x 403
    // form give (12000 - 9435) / 2 - 100 = 1182 and (9000 - 6045) / 2 - 100 = 1377 twips, which
    // move the form to 79, 92 pixels.
    const int left = (bv::toTwips(r.width()) - bv::toTwips(f.width())) / 2 - 100;
    const int top = (bv::toTwips(r.height()) - bv::toTwips(f.height())) / 2 - 100;
    form->move(bv::twips(left), bv::twips(top));
}
