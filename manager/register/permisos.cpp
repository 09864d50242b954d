// Users window, permissions page: the companies of one program with the marks "Denegar" and
// "Solo Lectura" of one user, saved in the table permisos.

#include "frmusuarios.h"

#include "appstate.h"
#include "basedatos.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "iconstore.h"
#include "lanzador.h"
#include "mensajes.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// Position p - 1 is the program tested by ProgramaInstalado(p); the first character of each entry
// is the letter that picks query, connection, columns and logs.
const QStringList kProgramas = {
    QStringLiteral("O - Módulos/Estimación Directa"), QStringLiteral("F - Facturación"),
    QStringLiteral("N - Nóminas y SS"), QStringLiteral("R - Renta"),
    QStringLiteral("C - Contabilidad")};

// A mark cell: a tick box, ticked for true, empty for false, nothing without a row.
class MarcaDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell's background without text, then, only when the cell holds a value, the tint
    // and a centred tick box.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        const QWidget *w = option.widget;
        QStyle *st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        // A null value comes from the LEFT JOIN when the user has no permission row for that
        // company.
        const QVariant v = index.data(Qt::UserRole);
        if (!v.isValid() || v.isNull())
            return;
        // The tint is chosen by the column caption, so one delegate serves both mark columns.
        if (FrmUsuarios::marcado(v)) {
            // The legend's colours: denied red, read-only blue.
            const bool deneg = index.model()->headerData(index.column(), Qt::Horizontal).toString()
                == QLatin1String("Denegar");
            p->fillRect(option.rect.adjusted(1, 1, -1, -1),
                        deneg ? QColor(0xF4, 0xC8, 0xC8) : QColor(0xC8, 0xDC, 0xF4));
        }
        QStyleOptionButton b;
        // A 14-pixel box centred in the cell, on or off by marcado.
        b.rect = QRect(0, 0, 14, 14);
        b.rect.moveCenter(option.rect.center());
        b.state = QStyle::State_Enabled
            | (FrmUsuarios::marcado(v) ? QStyle::State_On : QStyle::State_Off);
        st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, p, w);
    }
};

// Widths are in twips, converted by the grid's setColumnWidthTwips.
struct Columna
{
    QString caption;
    int twips;
    int align;  // 0 left, 2 centre
};

// Emp and Nombre, then the two mark columns 2 and 3.
const QList<Columna> kColumnasEmp = {{QStringLiteral("Emp"), 810, 0},
                                     {QStringLiteral("Nombre"), 4485, 0},
                                     {QStringLiteral("Denegar"), 960, 2},
                                     {QStringLiteral("Solo Lectura"), 1350, 2}};
// Renta rows are keyed by declarant and code; column 3 is the only mark, and there is no read-only
// mark.
const QList<Columna> kColumnasRenta = {{QStringLiteral("Declarante"), 1260, 0},
                                       {QStringLiteral("Cod"), 570, 0},
                                       {QStringLiteral("Nombre"), 4485, 0},
                                       {QStringLiteral("Denegar"), 960, 2}};

} // namespace

namespace bv {

const QStringList &programasUsuarios()
{
    return kProgramas;
}

// Every query LEFT JOINs permisos for this user, so every company is listed and the mark columns
// are null where there is no row. User and regime are quoted; orden goes in as given, either "1"
// or a column number with an optional "desc".
QString sqlPermisos(const QString &letra, const QString &usuario, const QString &regimen,
                    const QString &orden)
{
    const QString u = bv::sqlQuote(usuario);
    // Payroll reads three columns, ending with deneg, and filters both the companies and the
    // permission rows by regime.
    if (letra == QLatin1String("N")) {
        const QString r = bv::sqlQuote(regimen);
        return QStringLiteral("SELECT Empcod,(direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + "
                              "direccio.dir_nom) As EmpNom,deneg From empresas Inner join "
                              "brivane.dbo.direccio direccio on empresas.empcif = direccio.dir_nif "
                              "AND empresas.ndir = direccio.dir_ndir  LEFT JOIN brivane.dbo.permisos "
                              "permisos ON empresas.empcod = permisos.emp And permisos.usu = ")
            + u + QStringLiteral(" And permisos.apli = 'N' And permisos.regimen = ") + r
            + QStringLiteral(" WHERE empresas.regimen = ") + r + QStringLiteral("ORDER BY ") + orden;
    }
    // Invoicing reads four columns: code, name, deneg and lectura.
    if (letra == QLatin1String("F"))
        return QStringLiteral("SELECT Emp_cod, Emp_nom,deneg,lectura FROM empresas.dbo.empresas "
                              "LEFT JOIN brivane.dbo.permisos permisos ON "
                              "empresas.dbo.empresas.emp_cod = permisos.emp And permisos.usu = ")
            + u + QStringLiteral(" and permisos.apli ='F' ORDER BY ") + orden;
    // Renta matches permission rows by code and declarant with no program filter, and reads four
    // columns ending in deneg.
    if (letra == QLatin1String("R"))
        return QStringLiteral("SELECT personal.dec,personal.cod,(dircon.dir_ape1 + ' ' + "
                              "dircon.dir_ape2 + ' ' + dircon.dir_nom) As Nom,deneg FROM personal "
                              "INNER JOIN empreconta.dbo.dircon dircon on personal.dec = "
                              "dircon.dir_nif And personal.ndir = dircon.dir_ndir  LEFT JOIN "
                              "brivane.dbo.permisos ON personal.cod = brivane.dbo.permisos.cod And "
                              "personal.dec = brivane.dbo.permisos.dec And "
                              "brivane.dbo.permisos.usu = ")
            + u + QStringLiteral("ORDER BY  ") + orden;
    // Any other letter, which covers O and C, reads empconta filtered by that letter, with four
    // columns ending in deneg and lectura.
    return QStringLiteral("SELECT Emp_cod,(dircon.dir_ape1 + ' ' + dircon.dir_ape2 + ' ' + "
                          "dircon.dir_nom) As Nom,deneg,lectura FROM empconta Inner join "
                          "empreconta.dbo.dircon dircon on empconta.emp_cif = dircon.dir_nif AND "
                          "empconta.ndir = dircon.dir_ndir LEFT JOIN brivane.dbo.permisos permisos "
                          "ON empconta.emp_cod = permisos.emp And permisos.apli = empconta.apli And "
                          "permisos.usu = ")
        + u + QStringLiteral(" WHERE empconta.apli =") + bv::sqlQuote(letra)
        + QStringLiteral(" ORDER BY ") + orden;
}

// O, C and any other letter share the EmpreConta connection.
QString cadenaPermisos(const QString &letra)
{
    const ConnectionSet &c = appState().Conexiones;
    if (letra == QLatin1String("N"))
        return c.Nomina;
    if (letra == QLatin1String("F"))
        return c.Principal;
    if (letra == QLatin1String("R"))
        return c.Renta;
    return c.EmpreConta;
}

} // namespace bv

// Any non-zero number is marked, so -1 from the grid and 1 from the table both count; null or
// invalid is unmarked.
bool FrmUsuarios::marcado(const QVariant &v)
{
    return v.isValid() && !v.isNull() && v.toInt() != 0;
}

void FrmUsuarios::buildPermissionsPage()
{
    FraPer = new QWidget(this);
    FraPer->setObjectName(QStringLiteral("FraPer"));
    FraPer->setGeometry(212, 8, 580, 520);

    auto *titulo = new QLabel(QStringLiteral("Permisos del Usuario "), FraPer);
    titulo->setObjectName(QStringLiteral("LblTitPer"));
    titulo->setGeometry(0, 0, 160, 26);
    Lblnomusu1 = new QLabel(FraPer);
    Lblnomusu1->setObjectName(QStringLiteral("Lblnomusu1"));
    Lblnomusu1->setGeometry(160, 0, 420, 26);
    for (QLabel *l : {titulo, Lblnomusu1}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(0x00, 0x40, 0x80));
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    titulo->setIndent(6);

    CmbApli = new QComboBox(FraPer);
    CmbApli->setObjectName(QStringLiteral("CmbApli"));
    CmbApli->setToolTip(QStringLiteral("Seleccione la aplicación"));
    CmbApli->setGeometry(0, 36, 300, 26);
    // activated fires only on a user's choice, not on setCurrentIndex, so AbrirPermisos calls
    // programaElegido itself.
    connect(CmbApli, &QComboBox::activated, this, [this] { programaElegido(); });

    LblRegimen = new QLabel(QStringLiteral("Régimen ..."), FraPer);
    LblRegimen->setObjectName(QStringLiteral("LblRegimen"));
    LblRegimen->setGeometry(320, 36, 80, 26);
    txtRegimen = new txtLetras(FraPer);
    txtRegimen->setObjectName(QStringLiteral("txtRegimen"));
    txtRegimen->setGeometry(400, 36, 30, 26);
    // One letter of G, A, M or T in either case; it goes into the queries as typed.
    txtRegimen->setMaxLength(1);
    txtRegimen->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[GAMTgamt]")), txtRegimen));
    txtRegimen->setToolTip(QStringLiteral("Seleccione el Régimen: [G] General. [A] Agrario. [M] Mar. "
                                          "[T] Artistas."));
    // Starts at G and stays hidden unless the program is payroll.
    txtRegimen->setText(QStringLiteral("G"));
    LblRegimen->setVisible(false);
    txtRegimen->setVisible(false);

    Grid = new bv::Rejilla(FraPer);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, 72, 580, 340);
    // Cells are never edited; marks change only through double click, CambiarMarca, or the
    // mark-all buttons.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(Grid, &bv::Rejilla::dblClick, this, &FrmUsuarios::CambiarMarca);
    connect(Grid, &bv::Rejilla::headClick, this, &FrmUsuarios::OrdenarPor);
    auto *delegado = new MarcaDelegate(Grid);
    // Kept as a property so mostrarRejilla can fetch it again after each setArray; the grid owns
    // it.
    Grid->setProperty("marcaDelegate", QVariant::fromValue<QObject *>(delegado));

    // The sample colours match the tints drawn by MarcaDelegate.
    auto leyenda = [this](const QString &text, int y, const QColor &c) {
        auto *muestra = new QLabel(FraPer);
        muestra->setGeometry(0, y + 4, 14, 14);
        muestra->setAutoFillBackground(true);
        muestra->setFrameShape(QFrame::Box);
        QPalette p = muestra->palette();
        p.setColor(QPalette::Window, c);
        muestra->setPalette(p);
        auto *l = new QLabel(text, FraPer);
        l->setGeometry(22, y, 400, 22);
    };
    leyenda(QStringLiteral("Acceso Denegado a la empresa"), 420, QColor(0xF4, 0xC8, 0xC8));
    leyenda(QStringLiteral("Acceso de sólo Lectura a la empresa"), 442, QColor(0xC8, 0xDC, 0xF4));
    auto *ayuda = new QLabel(QStringLiteral("Doble Click marcar o desmarcar: Denegar acceso o Acceso "
                                            "de sólo lectura"),
                             FraPer);
    ayuda->setGeometry(0, 466, 580, 22);

    CmdMarca = new RiZodoz(FraPer);
    CmdMarca->setObjectName(QStringLiteral("CmdMarca"));
    CmdMarca->setToolTip(QStringLiteral("Marcar todas los ficheros"));
    CmdMarca->setPicture(bv::IconStore::imgLbot(12));
    CmdMarca->setGeometry(430, 420, 32, 30);
    CmdDesmar = new RiZodoz(FraPer);
    CmdDesmar->setObjectName(QStringLiteral("CmdDesmar"));
    CmdDesmar->setToolTip(QStringLiteral("Desmarcar todas los ficheros"));
    CmdDesmar->setPicture(bv::IconStore::imgLbot(6));
    CmdDesmar->setGeometry(468, 420, 32, 30);
    Cmdgra = new RiZodoz(QStringLiteral("Grabar"), FraPer);
    Cmdgra->setObjectName(QStringLiteral("Cmdgra"));
    Cmdgra->setIdImg(11);
    Cmdgra->setGeometry(350, 484, 110, 30);
    Cmdvol = new RiZodoz(QStringLiteral("Volver"), FraPer);
    Cmdvol->setObjectName(QStringLiteral("Cmdvol"));
    Cmdvol->setIdImg(9);
    Cmdvol->setGeometry(470, 484, 110, 30);
    connect(CmdMarca, &QAbstractButton::clicked, this, [this] { MarcarColumna(true); });
    connect(CmdDesmar, &QAbstractButton::clicked, this, [this] { MarcarColumna(false); });
    connect(Cmdgra, &QAbstractButton::clicked, this, [this] { GrabarPermisos(); });
    // Volver goes through VolverPermisos, which offers to save unsaved marks.
    connect(Cmdvol, &QAbstractButton::clicked, this, &FrmUsuarios::VolverPermisos);
}

void FrmUsuarios::AbrirPermisos()
{
    QString nombre, codigo;
    // Marks with no user behind them would be saved for the empty code.
    if (!usuarioElegido(nombre, codigo)) {
        MostrarMensaje(QStringLiteral("Debe elegir el usuario antes de ver sus propiedades."));
        ListView1->setFocus();
        return;
    }
    CmbApli->clear();
    for (quint8 p = 1; p <= 5; ++p)
        if (ProgramaInstalado(p))
            CmbApli->addItem(bv::programasUsuarios().at(p - 1));
    // The regime is reset before the first load, so that the grid and the box agree.
    txtRegimen->setText(QStringLiteral("G"));
    if (CmbApli->count() == 0) {
        MostrarMensaje(QStringLiteral("No hay ningún programa instalado: no hay permisos que asignar."));
        ListView1->setFocus();
        return;
    }
    // Loads the first program straight away.
    CmbApli->setCurrentIndex(0);
    programaElegido();
}

// The regime box shows only for payroll; each program change reloads sorted by the first column.
void FrmUsuarios::programaElegido()
{
    const bool nomina = CmbApli->currentText().startsWith(QLatin1Char('N'));
    LblRegimen->setVisible(nomina);
    txtRegimen->setVisible(nomina);
    CargarPermisos(QStringLiteral("1"));
}

// Clears Cambios, so any reload, sorting included, drops unsaved marks without asking.
void FrmUsuarios::CargarPermisos(const QString &orden)
{
    Cambios = false;
    QString nombre;
    // The user is read again from the list each time; CodUsuario is the one grabarPermisos saves
    // for.
    usuarioElegido(nombre, CodUsuario);
    Lblnomusu1->setText(nombre);
    // Code 001 is turned away with the message and sent back to the users list.
    if (CodUsuario == QLatin1String("001")) {
        MostrarMensaje(QStringLiteral("El Usuario administrador no es configurable"));
        VolverPermisos();
        return;
    }
    VerPagina(3);
    const QString letra = CmbApli->currentText().left(1);
    appState().LetraAplicacion = letra;

    // Emptied first, so a failed query leaves an empty grid.
    VaciarXArray(&MatrizPermisos);
    Recordset rs;
    try {
        AbrirConsulta(rs,
                      bv::sqlPermisos(letra, CodUsuario, txtRegimen->text(), orden),
                      adOpenForwardOnly, bv::cadenaPermisos(letra));
        QList<QVariantList> filas;
        const int columnas = rs.fieldCount();
        while (!rs.EOF_()) {
            QVariantList fila;
            for (int c = 0; c < columnas; ++c)
                fila << rs.value(c);
            filas << fila;
            rs.MoveNext();
        }
        if (!filas.isEmpty()) {
            // Rows 0 to n - 1 and one column per field; with no rows the matrix stays empty.
            MatrizPermisos.ReDim(0, int(filas.size()) - 1, 0, columnas - 1);
            // Marks become -1 or 0 and nulls stay null: an invoicing row read as 4, name, 1, null
            // holds 4, name, -1, null.
            const int primeraMarca = letra == QLatin1String("R") ? 3 : 2;
            for (int r = 0; r < filas.size(); ++r)
                for (int c = 0; c < columnas; ++c) {
                    QVariant v = filas[r][c];
                    // Marks: true (-1), false (0), or nothing without a row.
                    if (c >= primeraMarca && v.isValid() && !v.isNull())
                        v = marcado(v) ? -1 : 0;
                    MatrizPermisos.setValue(r, c, v);
                }
        }
    } catch (const BvError &e) {
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
    }
    // Runs after an error too.
    CerrarConsulta(rs);
    mostrarRejilla();
    Grid->setFocus();
}

// The cursor is taken before setArray and put back, so a toggled mark keeps its place.
void FrmUsuarios::mostrarRejilla()
{
    const QString letra = CmbApli->currentText().left(1);
    const bool renta = letra == QLatin1String("R");
    const QList<Columna> &cols = renta ? kColumnasRenta : kColumnasEmp;
    QStringList captions;
    for (const Columna &c : cols)
        captions << c.caption;
    const int fila = Grid->row();
    const int col = Grid->col();
    Grid->setArray(MatrizPermisos, captions);
    auto *delegado = qobject_cast<QStyledItemDelegate *>(
        Grid->property("marcaDelegate").value<QObject *>());
    // Always four columns; payroll's matrix has three, and its fourth column is hidden.
    for (int c = 0; c < 4; ++c) {
        Grid->setColumnWidthTwips(c, cols[c].twips);
        Grid->setColumnAlignment(c, cols[c].align);
        // Other columns get null, which gives back the grid's default drawing.
        const bool marca = renta ? c == 3 : c >= 2;
        Grid->setItemDelegateForColumn(c, marca ? delegado : nullptr);
    }
    // Payroll has no read-only mark; invoicing keeps its values unseen.
    Grid->setColumnHidden(3, letra == QLatin1String("N") || letra == QLatin1String("F"));
    // The old position is restored only if that row still exists.
    if (fila >= 0 && fila < Grid->model()->rowCount() && col >= 0)
        Grid->setCurrentIndex(Grid->model()->index(fila, col));
}

void FrmUsuarios::CambiarMarca()
{
    const int col = Grid->col();
    const int fila = Grid->row();
    // Only the mark columns react, and only when there are rows.
    if ((col != 2 && col != 3) || fila < 0 || XArrayVacio(&MatrizPermisos))
        return;
    Cambios = true;
    // In Renta both column 2, the name, and column 3 toggle Denegar, the only mark there.
    const int marca = CmbApli->currentText().startsWith(QLatin1Char('R')) ? 3 : col;
    // Grid rows start at 0 while the matrix starts at its lower bound, 0 after ReDim.
    const int r = MatrizPermisos.LowerBound(1) + fila;
    // A null counts as unmarked, so it becomes -1.
    MatrizPermisos.setValue(r, marca, marcado(MatrizPermisos.Value(r, marca)) ? 0 : -1);
    mostrarRejilla();
}

// Ascending and descending alternate on each header click, whichever column; column 1 clicked a
// second time gives "2 desc". The reload drops unsaved marks.
void FrmUsuarios::OrdenarPor(int columna)
{
    TipoOrden = TipoOrden.isEmpty() ? QStringLiteral("desc") : QString();
    CargarPermisos(QString::number(columna + 1) + QLatin1Char(' ') + TipoOrden);
}

// For O and C the user picks the column; F and N always use Denegar in column 2 and Renta column
// 3.
void FrmUsuarios::MarcarColumna(bool marca)
{
    const QString letra = CmbApli->currentText().left(1);
    int col = letra == QLatin1String("R") ? 3 : 2;
    if (letra == QLatin1String("O") || letra == QLatin1String("C")) {
        const int r = MensajeBotones(QStringLiteral("¿Desea realizar la operación sobre la columna?"),
                                     QStringLiteral("&Denegar"), QStringLiteral("&Solo lectura"),
                                     QStringLiteral("&Cancelar"), 576);
        // Button 1 is Denegar, 2 Solo lectura; anything else cancels.
        if (r == 1)
            col = 2;
        else if (r == 2)
            col = 3;
        else
            return;
    }
    // An empty grid is checked after the question, so it is still asked.
    if (XArrayVacio(&MatrizPermisos))
        return;
    for (int r = MatrizPermisos.LowerBound(1); r <= MatrizPermisos.UpperBound(1); ++r)
        MatrizPermisos.setValue(r, col, marca ? -1 : 0);
    // A whole column changed is a change to keep as much as a single mark.
    Cambios = true;
    mostrarRejilla();
}

// Button handler that drops the result of the save.
void FrmUsuarios::GrabarPermisos()
{
    grabarPermisos();
}

// Replaces this user's rows for the program, and for payroll only for the current regime, by a
// delete then one insert per marked row, on the Principal connection. Returns false, staying on
// the page, on any error.
bool FrmUsuarios::grabarPermisos()
{
    const QString letra = CmbApli->currentText().left(1);
    const bool renta = letra == QLatin1String("R");
    const bool nomina = letra == QLatin1String("N");
    const QString u = bv::sqlQuote(CodUsuario);
    const QString cadena = appState().Conexiones.Principal;
    try {
        // All the rows of the save or none of them.
        bv::db::Transaction t(cadena);
        QString borrar = QStringLiteral("DELETE FROM permisos Where usu = ") + u
            + QStringLiteral(" And apli = ") + bv::sqlQuote(letra);
        if (nomina)
            borrar += QStringLiteral(" And regimen = ") + bv::sqlQuote(txtRegimen->text());
        EjecutarSql(borrar, cadena);
        if (!XArrayVacio(&MatrizPermisos)) {
            // Read-only is saved only with a fourth column and not for Renta, so payroll always
            // saves lectura 0.
            const bool conLectura = MatrizPermisos.UpperBound(2) >= 3 && !renta;
            for (int r = MatrizPermisos.LowerBound(1); r <= MatrizPermisos.UpperBound(1); ++r) {
                // Stored as 1 and 0, not the grid's -1.
                const int deneg = marcado(MatrizPermisos.Value(r, renta ? 3 : 2)) ? 1 : 0;
                const int lectura = conLectura && marcado(MatrizPermisos.Value(r, 3)) ? 1 : 0;
                // Rows with no mark are left out; the delete has already cleared them.
                if (deneg == 0 && lectura == 0)
                    continue;
                QString sql;
                // Renta rows are keyed by declarant and code, with emp, regimen and lectura empty.
                if (renta)
                    sql = QStringLiteral("INSERT INTO permisos(emp,dec,cod,usu,apli,regimen,deneg,"
                                         "lectura) VALUES ('',")
                        + bv::sqlQuote(SinNulo(MatrizPermisos.Value(r, 0))) + QLatin1Char(',')
                        + bv::sqlQuote(SinNulo(MatrizPermisos.Value(r, 1))) + QLatin1Char(',') + u
                        + QLatin1Char(',') + bv::sqlQuote(letra) + QStringLiteral(",'',")
                        + QString::number(deneg) + QStringLiteral(",'')");
                else
                    sql = QStringLiteral("INSERT INTO permisos(emp,usu,apli,regimen,deneg,lectura) "
                                         "VALUES (")
                        + bv::sqlQuote(SinNulo(MatrizPermisos.Value(r, 0))) + QLatin1Char(',') + u
                        + QLatin1Char(',') + bv::sqlQuote(letra) + QLatin1Char(',')
                        + bv::sqlQuote(nomina ? txtRegimen->text() : QString()) + QLatin1Char(',')
                        + QString::number(deneg) + QLatin1Char(',') + QString::number(lectura)
                        + QLatin1Char(')');
                EjecutarSql(sql, cadena);
            }
        }
        t.commit();
    } catch (const BvError &e) {
        // The saved permissions stay as they were; the marks stay on screen.
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        return false;
    }
    // Leaves the page on success; Cambios is cleared only by the next load.
    VerPagina(0);
    return true;
}

// Asks only when marks changed; No drops them, and a failed save keeps the page open with the
// marks.
void FrmUsuarios::VolverPermisos()
{
    if (Cambios
        && MostrarMensaje(QStringLiteral("Realizó cambios en los permisos para el usuario\r\n\r\n"
                                         "¿ Desea Guardar estos cambios ?"),
                          36)
            == 6) {
        if (!grabarPermisos())
            return;
    }
    CargarUsuarios();
}
