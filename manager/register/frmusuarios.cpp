// Users window: frame, menu, users list and the user data page.

#include "frmusuarios.h"

#include "appstate.h"
#include "basedatos.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "controles.h"
#include "conversion.h"
#include "fichas.h"
#include "formularios.h"
#include "frmclave.h"
#include "iconstore.h"
#include "mensajes.h"
#include "scrambler.h"
#include "shelldb.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

namespace {

// Fore colours that VerPagina gives the five page-0 menu entries: kMenuOn while the list page is
// shown and they are enabled, kMenuOff on any other page. Salir never changes, so buildMenu sets
// kMenuOn on it once.
constexpr quint32 kMenuOn = 10642243;
constexpr quint32 kMenuOff = 8421504;
// The list and data pages share this rectangle, to the right of the 204-pixel menu strip. They
// overlap, so VerPagina must keep exactly one of them visible.
const QRect kPageRect(212, 8, 580, 520);

QLabel *texto(QWidget *parent, const QString &text, const QRect &r, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(r);
    if (bold) {
        // setFont takes a whole font, so the label's current font is copied, made bold and set
        // back.
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

BvLabel7 *enlace(QWidget *parent, const char *name, const QString &text, const QRect &r)
{
    auto *l = new BvLabel7(parent);
    l->setObjectName(QLatin1String(name));
    l->SetTexto(text);
    l->setGeometry(r);
    return l;
}

RiZodoz *boton(QWidget *parent, const char *name, const QString &caption, const QRect &r)
{
    auto *b = new RiZodoz(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    return b;
}

// A header band: white bold text on the suite's dark blue.
QLabel *banda(QWidget *parent, const char *name, const QString &text, const QRect &r)
{
    // A QLabel paints no background of its own, so the band only shows its Window colour with
    // autoFillBackground on.
    auto *l = texto(parent, text, r, true);
    l->setObjectName(QLatin1String(name));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, bv::oleColor(0x00804000));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    // The indent keeps the white text off the band's left edge.
    l->setIndent(6);
    return l;
}

QString sino(const QVariant &v)
{
    // Gives "SI" only for a valid, non-null value whose integer is not zero, for example 1 or -1.
    // A missing, null or 0 value gives "NO".
    return v.isValid() && !v.isNull() && v.toInt() != 0 ? QStringLiteral("SI") : QStringLiteral("NO");
}

} // namespace

FrmUsuarios::FrmUsuarios(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmUsuarios"));
    setWindowTitle(QStringLiteral("Mantenimiento de Usuarios"));
    setWindowIcon(bv::IconStore::windowIcon());
    // The size is fixed before buildMenu because the menu strip takes height() as its own height.
    setFixedSize(800, 536);
    setModal(true);
    bv::registerForm(this);

    buildMenu();
    buildListPage();
    buildDataPage();
    buildLogsPage();
    buildPermissionsPage();
    // The order of this list gives the page indexes 0 to 3 that pagina and VerPagina use, so it
    // must match the page numbers the rest of the class relies on.
    m_paginas = {FraUsu, Fradat, FraLopd, FraPer};
    // The event filter goes only on the children that already exist, so it runs after all five
    // build steps; a control created later would not react to Esc.
    filterKeys(this);

    // Fills the list and shows page 0, which also hides the other three pages before the dialog is
    // first shown.
    CargarUsuarios();
}

FrmUsuarios::~FrmUsuarios() = default;

void FrmUsuarios::buildMenu()
{
    auto *menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("PicMenu"));
    menu->setGeometry(0, 0, 204, height());
    menu->setAutoFillBackground(true);
    QPalette p = menu->palette();
    p.setColor(QPalette::Window, bv::oleColor(0x00F7EFE8));
    menu->setPalette(p);

    auto *icono = new QLabel(menu);
    icono->setPixmap(bv::IconStore::imgLbot2(2).scaled(32, 32));
    icono->setGeometry(10, 12, 32, 32);
    QLabel *titulo = texto(menu, QStringLiteral("Administrar Usuarios"), QRect(48, 10, 150, 20), true);
    titulo->setObjectName(QStringLiteral("LblTitMenu"));
    QLabel *sub = texto(menu, QStringLiteral("Administración de usuarios de las aplicaciones"),
                        QRect(48, 30, 150, 34));
    sub->setWordWrap(true);
    QFont f = sub->font();
    // The subtitle is drawn at 85% of the label's point size, so 10 points becomes 8.5.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    sub->setFont(f);

    // Entries start under the title block at y = 84. Each one is 24 high, and y moves 30 per
    // entry, leaving a 6-pixel gap.
    int y = 84;
    // y is captured by reference, so each call stacks the next entry below the last. A null action
    // means menuClick connects nothing.
    auto add = [&](const char *name, const QString &text, void (FrmUsuarios::*action)()) {
        BvLabel7 *l = enlace(menu, name, text, QRect(12, y, 184, 24));
        y += 30;
        menuClick(l, action);
        return l;
    };
    // Agregar and Propiedades both call EditarUsuario, which takes a bool, so they cannot be
    // passed as a void() member pointer. Each connects its own lambda with the same Enabled check
    // instead.
    LblAgregar = add("LblAgregar", QStringLiteral("Agregar Usuario"), nullptr);
    connect(LblAgregar, &BvLabel7::clicked, this, [this] {
        if (LblAgregar->Enabled())
            EditarUsuario(true);
    });
    LblBorrar = add("LblBorrar", QStringLiteral("Borrar Usuario"), &FrmUsuarios::BorrarUsuario);
    LblPropiedades = add("LblPropiedades", QStringLiteral("Propiedades Usuario"), nullptr);
    connect(LblPropiedades, &BvLabel7::clicked, this, [this] {
        if (LblPropiedades->Enabled())
            EditarUsuario(false);
    });
    LblPermisos = add("LblPermisos", QStringLiteral("Permisos"), &FrmUsuarios::AbrirPermisos);
    LblAccesos = add("LblAccesos", QStringLiteral("Accesos"), &FrmUsuarios::AbrirAccesos);
    // The extra 10 pixels set Salir apart: the five entries sit at 84, 114, 144, 174 and 204, and
    // Salir then goes to 244.
    y += 10;
    LblSalir = add("LblSalir", QStringLiteral("Salir"), &FrmUsuarios::Salir);
    LblSalir->SetForeColor(kMenuOn);
}

void FrmUsuarios::menuClick(BvLabel7 *label, void (FrmUsuarios::*action)())
{
    // A null action leaves the label without a handler; the caller connects its own.
    if (!action)
        return;
    // Enabled is read when the click happens, not when the connection is made, so VerPagina can
    // switch entries on and off later.
    connect(label, &BvLabel7::clicked, this, [this, label, action] {
        // A disabled menu entry does nothing.
        if (label->Enabled())
            (this->*action)();
    });
}

void FrmUsuarios::buildListPage()
{
    FraUsu = new QWidget(this);
    FraUsu->setObjectName(QStringLiteral("FraUsu"));
    FraUsu->setGeometry(kPageRect);
    banda(FraUsu, "LblTitUsu", QStringLiteral("Lista de Usuarios"), QRect(0, 0, kPageRect.width(), 26));

    ListView1 = new QTreeWidget(FraUsu);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(0, 32, kPageRect.width(), kPageRect.height() - 32);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The column order is fixed. CargarUsuarios writes the texts by these indexes, and
    // usuarioElegido reads the name from column 0 and the code from column 1.
    ListView1->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Código"),
                                QStringLiteral("Caduca"), QStringLiteral("Mostrar"),
                                QStringLiteral("Copias"), QStringLiteral("Bloqueo")});
    // The six widths add up to 576, which fits in the 580-pixel page.
    const int anchos[] = {220, 70, 90, 64, 64, 64};
    for (int i = 0; i < 6; ++i)
        ListView1->setColumnWidth(i, anchos[i]);
    // A double click on any row opens that row's properties, the same as "Propiedades Usuario".
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { EditarUsuario(false); });
}

void FrmUsuarios::buildDataPage()
{
    Fradat = new QWidget(this);
    Fradat->setObjectName(QStringLiteral("Fradat"));
    Fradat->setGeometry(kPageRect);
    Lblnomusu = banda(Fradat, "Lblnomusu", QString(), QRect(0, 0, kPageRect.width(), 26));
    LblTitDat = texto(Fradat, QString(), QRect(10, 40, 400, 22), true);
    LblTitDat->setObjectName(QStringLiteral("LblTitDat"));

    // The order of creation is the order the binding writes the columns in.
    ChkBloq = new BvCheck2(Fradat);
    ChkBloq->setObjectName(QStringLiteral("ChkBloq"));
    ChkBloq->DataField = QStringLiteral("bloqueo");
    // The hidden box still carries the loaded "bloqueo" value. EditarUsuario reads it to decide
    // whether Lblbloq is shown.
    ChkBloq->setVisible(false);

    Chkmos = new BvCheck2(Fradat);
    Chkmos->setObjectName(QStringLiteral("Chkmos"));
    Chkmos->DataField = QStringLiteral("mostrar");
    Chkmos->setText(QStringLiteral("El Usuario se muestra en la Lista de usuarios del programa"));
    Chkmos->setGeometry(20, 210, 520, 24);

    texto(Fradat, QStringLiteral("Caduca......"), QRect(20, 172, 100, 24));
    Txtcad = new txtFec2(Fradat);
    Txtcad->setObjectName(QStringLiteral("Txtcad"));
    Txtcad->DataField = QStringLiteral("caduca");
    // A blank expiry is allowed; the message in GrabarUsuario says a blank field means the
    // password never expires.
    Txtcad->setPermitirNulo(true);
    Txtcad->setGeometry(120, 172, 100, 24);

    texto(Fradat, QStringLiteral("Código......."), QRect(20, 76, 100, 24));
    Txtcod = new txtLetras2(Fradat);
    Txtcod->setObjectName(QStringLiteral("Txtcod"));
    Txtcod->DataField = QStringLiteral("usu");
    // The code cannot be typed. It comes either from SiguienteCodigo for a new user or from the
    // loaded row.
    Txtcod->setReadOnly(true);
    Txtcod->setGeometry(120, 76, 60, 24);

    texto(Fradat, QStringLiteral("Nombre......"), QRect(20, 108, 100, 24));
    Txtnom = new txtLetras2(Fradat);
    Txtnom->setObjectName(QStringLiteral("Txtnom"));
    Txtnom->DataField = QStringLiteral("nom");
    Txtnom->setMaxLength(50);
    Txtnom->setGeometry(120, 108, 400, 24);

    texto(Fradat, QStringLiteral("PassWord..."), QRect(20, 140, 100, 24));
    Txtpass = new txtLetras2(Fradat);
    Txtpass->setObjectName(QStringLiteral("Txtpass"));
    Txtpass->DataField = QStringLiteral("pass");
    Txtpass->setMaxLength(10);
    Txtpass->setGeometry(120, 140, 140, 24);

    Chkcopias = new BvCheck2(Fradat);
    Chkcopias->setObjectName(QStringLiteral("Chkcopias"));
    Chkcopias->DataField = QStringLiteral("copias");
    Chkcopias->setText(QStringLiteral("Permitir hacer copias de seguridad"));
    Chkcopias->setGeometry(20, 240, 520, 24);

    Lblbloq = enlace(Fradat, "Lblbloq",
                     QStringLiteral("Usuario Bloqueado, pinchar aquí para desbloquearlo"),
                     QRect(20, 280, 400, 24));
    Lblbloq->SetForeColor(0x000000C0);
    // Desbloquear unlocks the user whose code is in Txtcod, which is the user loaded on this page.
    connect(Lblbloq, &BvLabel7::clicked, this, &FrmUsuarios::Desbloquear);

    QLabel *nota = texto(Fradat,
                         QStringLiteral("Al añadir un Usuario, dejando el campo PassWord en blanco, "
                                        "cuando este entre en la aplicación le pedirá la clave de "
                                        "acceso."),
                         QRect(20, 330, 540, 44));
    nota->setWordWrap(true);

    // EditarUsuario switches the caption between "Añadir" and "Modificar". Both captions run
    // GrabarUsuario, which decides what to do from Nuevo.
    Cmdaceptar = boton(Fradat, "Cmdaceptar", QStringLiteral("Añadir"), QRect(330, 470, 110, 30));
    Cmdaceptar->setIdImg(10);
    CmdVolDat = boton(Fradat, "CmdVolDat", QStringLiteral("Volver"), QRect(450, 470, 110, 30));
    CmdVolDat->setIdImg(9);
    connect(Cmdaceptar, &QAbstractButton::clicked, this, &FrmUsuarios::GrabarUsuario);
    // Volver drops whatever was typed and returns to page 0 through a fresh load of the list.
    connect(CmdVolDat, &QAbstractButton::clicked, this, &FrmUsuarios::CargarUsuarios);
}

int FrmUsuarios::pagina() const
{
    // Returns the first page that is not hidden. This depends on VerPagina leaving only one page
    // shown, and gives -1 when every page is hidden.
    for (int i = 0; i < m_paginas.size(); ++i)
        if (!m_paginas[i]->isHidden())
            return i;
    return -1;
}

void FrmUsuarios::VerPagina(int p)
{
    // The menu entries work only on the list page. From any other page the user leaves by that
    // page's buttons, by Esc or by Salir, and Salir stays enabled everywhere.
    for (BvLabel7 *l : {LblAgregar, LblBorrar, LblPropiedades, LblAccesos, LblPermisos}) {
        l->SetEnabled(p == 0);
        l->SetForeColor(p == 0 ? kMenuOn : kMenuOff);
    }
    LblSalir->SetEnabled(true);
    // A p outside 0 to 3 hides every page.
    for (int i = 0; i < m_paginas.size(); ++i)
        m_paginas[i]->setVisible(i == p);
}

void FrmUsuarios::CargarUsuarios()
{
    // The list is cleared before the query, so a failed query leaves it empty rather than showing
    // old rows.
    ListView1->clear();
    try {
        const QList<QVariantMap> filas = ConsultaUsuarios();
        // The icon is built once and shared by every row.
        const QIcon icono(bv::IconStore::imgLbot2(2));
        for (const QVariantMap &f : filas) {
            auto *it = new QTreeWidgetItem(ListView1);
            it->setText(0, SinNulo(f.value(QStringLiteral("nom"))));
            it->setIcon(0, icono);
            it->setText(1, SinNulo(f.value(QStringLiteral("usu"))));
            // A stored value that is no date shows as none; the list stays usable.
            const QDate cad = bv::shelldb::fechaValida(f.value(QStringLiteral("caduca")));
            it->setText(2, cad.isValid() ? cad.toString(QStringLiteral("dd/MM/yyyy")) : QString());
            it->setText(3, sino(f.value(QStringLiteral("mostrar"))));
            it->setText(4, sino(f.value(QStringLiteral("copias"))));
            it->setText(5, sino(f.value(QStringLiteral("bloqueo"))));
        }
    } catch (const BvError &e) {
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
    }
    // This runs even after an error, so Volver and Esc always land back on the list page.
    VerPagina(0);
    // When called from the constructor the dialog is not shown yet, so focus is only set once the
    // list is visible.
    if (ListView1->isVisible())
        ListView1->setFocus();
}

bool FrmUsuarios::usuarioElegido(QString &nombre, QString &codigo) const
{
    // The selected row, else the row the keyboard focus is on.
    const QList<QTreeWidgetItem *> sel = ListView1->selectedItems();
    const QTreeWidgetItem *item = sel.isEmpty() ? ListView1->currentItem() : sel.first();
    // With no row, both outputs are cleared, so a caller that ignores the result gets empty
    // strings.
    if (!item) {
        nombre.clear();
        codigo.clear();
        return false;
    }
    nombre = item->text(0);
    codigo = item->text(1);
    return true;
}

void FrmUsuarios::EditarUsuario(bool adding)
{
    // Nuevo is set before any early return, and GrabarUsuario later reads it to choose between an
    // insert and an update.
    Nuevo = adding;
    QString nombre, codigo;
    if (!adding && !usuarioElegido(nombre, codigo)) {
        MostrarMensaje(QStringLiteral("Debe elegir el usuario antes de ver sus propiedades."));
        ListView1->setFocus();
        return;
    }

    if (adding) {
        QString campo = QStringLiteral("Usu");
        // Codes have three digits: beyond 999 (or on a failure, after its message) no code is
        // given, and the list stays on screen instead of a page that would save user "000".
        const QString siguiente = SiguienteCodigo(appState().Conexiones.Principal,
                                                  QStringLiteral("Usuarios"), campo, QString(), 3,
                                                  true);
        if (siguiente.isEmpty()) {
            ListView1->setFocus();
            return;
        }
        VerPagina(1);
        Cmdaceptar->setCaption(QStringLiteral("Añadir"));
        LblTitDat->setText(QStringLiteral(" Añadir Usuario "));
        Lblnomusu->clear();
        // The page is cleared first, and the defaults below are set after it, so they are not
        // wiped out.
        LimpiarControles(this, QStringLiteral("Fradat"), true, false);
        Chkmos->setChecked(true);
        Chkcopias->setVisible(true);
        Chkmos->setVisible(true);
        // Pads the next code to three digits: "7" becomes "0007" and then "007", and "42" becomes
        // "042".
        Txtcod->setText((QStringLiteral("000") + siguiente).right(3));
        // A new user's expiry defaults to two years after Clock::today.
        Txtcad->setDate(bv::Clock::today().addYears(2));
        Lblbloq->setVisible(false);
        Txtnom->setFocus();
        return;
    }

    VerPagina(1);
    Cmdaceptar->setCaption(QStringLiteral("Modificar"));
    LblTitDat->setText(QStringLiteral(" Modificar Propiedades del Usuario "));
    Lblnomusu->setText(nombre);
    // Code "001" is the administrator. Its two check boxes are hidden, and GrabarUsuario turns
    // both on before saving.
    const bool admin = codigo == QLatin1String("001");
    Chkcopias->setVisible(!admin);
    Chkmos->setVisible(!admin);
    SqlUsuario = QStringLiteral("Select usu,nom,pass,caduca,mostrar,bloqueo,copias from Usuarios "
                                "Where usu = ")
        + bv::sqlQuote(codigo);
    try {
        // Fills the Fradat controls from the user's row. If that fails, the message is shown and
        // the list is loaded again instead of a half-filled page.
        CargarFicha(this, QStringLiteral("Fradat"), SqlUsuario, appState().Conexiones.Principal);
    } catch (const BvError &e) {
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        CargarUsuarios();
        return;
    }
    // The password is kept encoded by GrabarUsuario's Codificar, and is decoded here so it can be
    // edited.
    Txtpass->setText(Decodificar(Txtpass->text()));
    // The unlock link is shown only when the loaded row has "bloqueo" set.
    Lblbloq->setVisible(ChkBloq->isChecked());
    Txtpass->setFocus();
}

void FrmUsuarios::GrabarUsuario()
{
    // An impossible expiry date would be saved as none at all: the password would never expire.
    QString caduca = Txtcad->textoDescartado();
    // When the control discards nothing but its text still holds characters other than slashes and
    // spaces and is no valid date, the raw text is reported. A bare "  /  /    " counts as blank
    // and is accepted.
    if (caduca.isEmpty() && !QString(Txtcad->text()).remove(QLatin1Char('/')).trimmed().isEmpty()
        && !Txtcad->date().isValid())
        caduca = Txtcad->text().trimmed();
    if (!caduca.isEmpty()) {
        Txtcad->setText(caduca);
        MostrarMensaje(QStringLiteral("La fecha del campo «Caduca» no es válida: ") + caduca
                           + QStringLiteral(". Escríbala como dd/mm/aaaa, o déjela en blanco para que la "
                                            "clave no caduque."),
                       48);
        Txtcad->setFocus();
        return;
    }
    QString codigo = Txtcod->text();
    // Only the administrator must have a password. For other users a blank one is allowed, as the
    // page's note explains.
    if (codigo == QLatin1String("001") && Txtpass->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("El PassWord no puede estar en blanco"));
        Txtpass->setFocus();
        return;
    }
    try {
        // Another computer may have added or deleted users since this page was filled.
        const bool existe = HayRegistros(QStringLiteral("Select usu From Usuarios Where usu = ") + bv::sqlQuote(codigo),
                                         appState().Conexiones.Principal);
        if (Nuevo && existe) {
            // The code shown was taken meanwhile: the new user gets the next free one.
            QString campo = QStringLiteral("Usu");
            // If code "005" was taken meanwhile and "005" through "007" are now in use, the user
            // is saved as "008", and Txtcod is updated so the page shows the code actually saved.
            const QString siguiente = SiguienteCodigo(appState().Conexiones.Principal,
                                                      QStringLiteral("Usuarios"), campo, QString(),
                                                      3, true);
            // As in EditarUsuario, an empty code saves nothing.
            if (siguiente.isEmpty())
                return;
            codigo = (QStringLiteral("000") + siguiente).right(3);
            Txtcod->setText(codigo);
        } else if (!Nuevo && !existe) {
            MostrarMensaje(QStringLiteral("No se han guardado los cambios: el usuario ") + Lblnomusu->text()
                               + QStringLiteral(" (código ") + codigo
                               + QStringLiteral(") ya no existe; lo han borrado desde otro equipo."),
                           48);
            CargarUsuarios();
            return;
        }
        // The administrator sees every password already: a taken one is refused here.
        if (!ValidarUsuarioClave(Nuevo, Txtnom->text(), codigo, Txtpass->text(), true)) {
            Txtnom->setFocus();
            return;
        }
    } catch (const BvError &e) {
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        return;
    }
    // The administrator is always saved as shown and allowed to copy, whatever the page says.
    if (codigo == QLatin1String("001")) {
        Chkmos->setChecked(true);
        Chkcopias->setChecked(true);
    }
    // The typed text is kept so a failed save can put it back. The stored value is the upper-case
    // text encoded, so reopening the user shows capitals.
    const QString tecleada = Txtpass->text();
    Txtpass->setText(Codificar(tecleada.toUpper()));
    try {
        // Nuevo selects an insert, or else an update of the row where Usu is the code checked
        // above.
        GrabarFicha(this, QStringLiteral("Fradat"), Nuevo, QStringLiteral("usuarios"), {},
                    QStringLiteral("Usu = ") + bv::sqlQuote(codigo),
                    appState().Conexiones.Principal);
    } catch (const BvError &e) {
        // Nothing was saved: the page stays as typed.
        Txtpass->setText(tecleada);
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        return;
    }
    CargarUsuarios();
}

void FrmUsuarios::BorrarUsuario()
{
    QString nombre, codigo;
    // The result is not checked; with no row chosen, nombre and codigo are empty strings.
    usuarioElegido(nombre, codigo);
    // The administrator's row cannot be deleted.
    if (codigo == QLatin1String("001")) {
        MostrarMensaje(QStringLiteral("El Administrador no se puede Borrar"), 16);
        return;
    }
    // The rows are deleted only when the confirmation returns 6; any other answer goes straight on
    // to reloading the list.
    if (MostrarMensaje(QStringLiteral("¿ Está seguro de Borrar el Usuario ") + nombre, 292) == 6) {
        try {
            // Both or neither: permission rows left behind would pass to the next user
            // given this code.
            const QString &principal = appState().Conexiones.Principal;
            bv::db::Transaction tr(principal);
            EjecutarSql(QStringLiteral("Delete Usuarios Where usu = ") + bv::sqlQuote(codigo), principal);
            EjecutarSql(QStringLiteral("Delete Permisos Where usu = ") + bv::sqlQuote(codigo), principal);
            tr.commit();
        } catch (const BvError &e) {
            MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        }
    }
    // The list is reloaded in every case, so a row deleted elsewhere also disappears.
    CargarUsuarios();
}

void FrmUsuarios::Desbloquear()
{
    try {
        // Unlocks the user in Txtcod, which is reachable only from Lblbloq, and Lblbloq is shown
        // only for a locked user.
        EjecutarSql(QStringLiteral("UPDATE usuarios SET bloqueo = 0 Where usu = ")
                        + bv::sqlQuote(Txtcod->text()),
                    appState().Conexiones.Principal);
    } catch (const BvError &e) {
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion(), 16);
        return;
    }
    MostrarMensaje(QStringLiteral("Usuario desbloqueado"));
    // Going back to the list drops the page, so the still-checked ChkBloq cannot be saved over the
    // unlock.
    CargarUsuarios();
}

void FrmUsuarios::Salir()
{
    const int p = pagina();
    // The data and logs pages return to the list. Any other page (0, 3, or -1 when none is shown)
    // closes the dialog as rejected.
    if (p == 1 || p == 2)
        CargarUsuarios();
    else
        done(QDialog::Rejected);
}

void FrmUsuarios::filterKeys(QWidget *root)
{
    // findChildren searches recursively, so controls nested in the pages are filtered too.
    for (QWidget *w : root->findChildren<QWidget *>())
        w->installEventFilter(this);
}

bool FrmUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees Esc before its controls.
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        Salir();
        return true;
    }
    // Enter in the regime field reloads the permissions ordered by "1" instead of moving to the
    // next control.
    if (watched == txtRegimen && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            CargarPermisos(QStringLiteral("1"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmUsuarios::keyPressEvent(QKeyEvent *e)
{
    // This covers Esc when the dialog itself has focus. It goes through Salir too, so a sub-page
    // returns to the list rather than closing the dialog.
    if (e->key() == Qt::Key_Escape) {
        Salir();
        return;
    }
    QDialog::keyPressEvent(e);
}
