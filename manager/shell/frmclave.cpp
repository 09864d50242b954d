/*
 * Login dialog and the password assign-or-change dialog it opens. FrmClave fills its list from the
 * Usuarios table (visible users plus code 001), preselects the user saved in the machine settings,
 * and on accept reads the chosen user's row; a user with no stored password must set one in
 * FrmcambClave before ValidarAcceso checks the block flag, the expiry date and the password.
 * Failed checks are counted per code in a process-wide hash, and a third failure blocks a
 * non-admin user in the table. The session's CodUsu and NomUsu are set while the checks run and
 * put back in done() unless the login succeeded.
 */
#include "frmclave.h"

#include "appstate.h"
#include "bverror.h"
#include "clock.h"
#include "controles.h"
#include "conversion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmini1.h"
#include "iconstore.h"
#include "mensajes.h"
#include "paths.h"
#include "scrambler.h"
#include "shelldb.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>

namespace {

// A login entry (the name in a 50-character field, then the code) as two aligned columns: the
// name at the left, the code at the right edge, whatever the font.
void pintarEntrada(QPainter &p, const QRect &r, const QString &entrada, const QColor &color)
{
    // The name is the first 50 characters and the code the rest, the same split cargarLista pads
    // to and elegido reads; "ANA" padded to 50 plus "002" gives nombre "ANA" and codigo "002".
    const QString nombre = entrada.left(50).trimmed();
    const QString codigo = entrada.mid(50).trimmed();
    const QFontMetrics fm = p.fontMetrics();
    // The name area stops short of a four-zero-wide code column plus an 8-pixel gap, so a long
    // name is elided before it reaches the code.
    const int anchoCodigo = fm.horizontalAdvance(QStringLiteral("0000"));
    const QRect zonaNombre = r.adjusted(0, 0, -anchoCodigo - 8, 0);
    p.setPen(color);
    p.drawText(zonaNombre, Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(nombre, Qt::ElideRight, zonaNombre.width()));
    // The code is drawn over the whole rect, right-aligned, so it lands at the right edge whatever
    // the name's width.
    p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, codigo);
}

class EntradaUsuario : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The item's text is taken out before the style draws the row, so background and selection
        // are drawn without it and the two columns are painted on top.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString entrada = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // Saving and restoring the painter keeps the font and pen changes from reaching the next
        // item.
        p->save();
        p->setFont(o.font);
        const bool elegida = o.state & QStyle::State_Selected;
        // The pen follows the selection state so the text stays readable on the highlight.
        pintarEntrada(*p, o.rect.adjusted(4, 0, -4, 0), entrada,
                      o.palette.color(elegida ? QPalette::HighlightedText : QPalette::Text));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // As wide as the box, never wider: the padded text does not widen the list.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(0);
        return s;
    }
};

class ListaUsuarios : public QComboBox
{
public:
    explicit ListaUsuarios(QWidget *parent) : QComboBox(parent)
    {
        setItemDelegate(new EntradaUsuario(this));
    }

    void showPopup() override
    {
        QComboBox::showPopup();
        // The list as wide as the box: the padded entries must not widen it past the window.
        if (QWidget *lista = view()->window(); lista && lista != window())
            lista->resize(width(), lista->height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox o;
        initStyleOption(&o);
        // The same trick for the closed box: with currentText cleared the style draws only the
        // frame and arrow, and the entry is painted in the edit-field area.
        const QString entrada = o.currentText;
        o.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, o);
        const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
        pintarEntrada(p, r.adjusted(2, 0, -2, 0), entrada, palette().color(QPalette::ButtonText));
    }
};

// The administrator's code: always listed, exempt from expiry and from being blocked, and the only
// user allowed through when Admin is asked for.
const QString kAdmin = QStringLiteral("001");
// Two CRLF pairs: a blank line between the parts of a message.
const QString kLinea = QStringLiteral("\r\n\r\n");

// Failed checks per user code, for the life of the process.
QHash<QString, int> &fallos()
{
    // Function-local static, built on first use and kept until the process ends; keys are trimmed
    // user codes.
    static QHash<QString, int> h;
    return h;
}

// A scaled strip picture filling the rect; callers lower it so widgets made later stay in front.
QLabel *band(QWidget *parent, int picture, const QRect &r)
{
    auto *l = new QLabel(parent);
    l->setGeometry(r);
    l->setScaledContents(true);
    l->setPixmap(bv::IconStore::imgLbot2(picture));
    return l;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &r, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(r);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        // Bold labels are also drawn 15% larger.
        f.setPointSizeF(f.pointSizeF() * 1.15);
        l->setFont(f);
    }
    return l;
}

// Header band, key icon and the two title lines, common to both windows.
void header(QDialog *d, const QString &title, int headerPicture)
{
    // A 44-pixel band across the top, lowered beneath the key icon and the two title labels.
    auto *top = band(d, headerPicture, QRect(0, 0, d->width(), 44));
    top->lower();
    auto *key = new QLabel(d);
    key->setGeometry(8, 6, 32, 32);
    key->setPixmap(bv::IconStore::stripIcon(6).scaled(32, 32, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
    label(d, title, QRect(48, 4, d->width() - 56, 20), true);
    label(d, QStringLiteral("Petición de clave de acceso"), QRect(48, 22, d->width() - 56, 18));
}

RiZodoz *button(QWidget *parent, const char *name, const QString &caption, int picture,
                const QRect &r)
{
    auto *b = new RiZodoz(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIdImg(picture);
    b->setPicture(bv::IconStore::imgLbot2(picture));
    b->setGeometry(r);
    return b;
}

txtLetras *passwordBox(QWidget *parent, const char *name, const QRect &r)
{
    auto *t = new txtLetras(parent);
    t->setObjectName(QString::fromLatin1(name));
    // Passwords are masked and limited to 10 characters.
    t->setMaxLength(10);
    t->setEchoMode(QLineEdit::Password);
    t->setGeometry(r);
    return t;
}

} // namespace

QList<QVariantMap> ConsultaUsuarios(const QString &clausula)
{
    // The clause is appended verbatim after a space; an empty clause reads the whole table. Rows
    // come back as maps keyed by column name.
    QString sql = QStringLiteral("SELECT usu,nom,Pass,Caduca,Mostrar,bloqueo,copias FROM Usuarios");
    if (!clausula.isEmpty())
        sql += QLatin1Char(' ') + clausula;
    return bv::shelldb::rows(sql, appState().Conexiones.Principal);
}

bool ValidarUsuarioClave(bool nuevo, const QString &nombre, const QString &codigo,
                         const QString &clave, bool claveUnica)
{
    // For a new user the name must be unused, compared in upper case so "ana" clashes with "Ana".
    if (nuevo) {
        const QString sql = QStringLiteral("Select usu From Usuarios Where Upper(nom) = ")
            + bv::shelldb::text(nombre.toUpper());
        if (!bv::shelldb::rows(sql, appState().Conexiones.Principal).isEmpty()) {
            MostrarMensaje(QStringLiteral("No puede añadir el Usuario, ya existe otro Usuario con "
                                          "ese Nombre."));
            return false;
        }
    }
    // A blank password is not checked. The password is compared in its stored form (encoded,
    // upper-cased, as grabar writes it); a match on the same code passes, so a user may keep their
    // own password, but any other user's match rejects it.
    if (claveUnica && !clave.trimmed().isEmpty()) {
        const QString sql = QStringLiteral("Select usu From Usuarios Where Pass = ")
            + bv::shelldb::text(Codificar(clave.toUpper()));
        for (const QVariantMap &f : bv::shelldb::rows(sql, appState().Conexiones.Principal)) {
            if (f.value(QStringLiteral("usu")).toString().trimmed() != codigo.trimmed()) {
                MostrarMensaje(QStringLiteral("No puede Incluir el Password especificado. Introduzca "
                                              "otro Password."));
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------

FrmClave::FrmClave(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmClave"));
    setWindowTitle(QStringLiteral("Inicio de Sesión"));
    // The session user before this login, put back by done() when the login does not succeed.
    m_codPrevio = appState().CodUsu;
    m_nomPrevio = appState().NomUsu;
    setFixedSize(bv::twips(5400), bv::twips(3015) + 20);
    setModal(true);

    header(this, QStringLiteral("Inicio de sesión"), 13);

    auto *grupo = new QGroupBox(QStringLiteral("Datos de acceso"), this);
    grupo->setGeometry(8, 50, width() - 16, 92);
    label(grupo, QStringLiteral("Usuario......"), QRect(10, 26, 90, 22));
    Cmb = new ListaUsuarios(grupo);
    Cmb->setObjectName(QStringLiteral("Cmb"));
    Cmb->setEditable(false);
    Cmb->setGeometry(100, 24, grupo->width() - 112, 24);
    label(grupo, QStringLiteral("Password....."), QRect(10, 58, 90, 22));
    Txtpass = passwordBox(grupo, "Txtpass", QRect(100, 56, 130, 24));

    // Bottom band behind the two buttons.
    band(this, 14, QRect(0, height() - 48, width(), 48))->lower();
    cmdAceptar = button(this, "cmdAceptar", QStringLiteral("&Aceptar"), 8,
                        QRect(width() - 216, height() - 38, 100, 28));
    cmdSal = button(this, "cmdSal", QStringLiteral("&Cancelar"), 9,
                    QRect(width() - 110, height() - 38, 100, 28));

    connect(cmdAceptar, &QAbstractButton::clicked, this, &FrmClave::aceptar);
    connect(cmdSal, &QAbstractButton::clicked, this, &FrmClave::salir);
    // Enter in the password box acts as Aceptar.
    connect(Txtpass, &QLineEdit::returnPressed, this, &FrmClave::aceptar);
    // The filter turns Enter in the user list into a move to the next field.
    Cmb->installEventFilter(this);
    setTabOrder(Cmb, Txtpass);
    setTabOrder(Txtpass, cmdAceptar);
    setTabOrder(cmdAceptar, cmdSal);

    bv::registerForm(this);
    VestirFormulario(this);
    // The list is loaded last, once the widgets exist, since it selects an entry and may move
    // focus to Txtpass.
    cargarLista();
}

FrmClave::~FrmClave()
{
    // The main window's user panel shows the session user as done() left it: the new user after a
    // success, the previous one otherwise.
    if (Frmini1 *main = Frmini1::instance(false))
        main->setUserPanel(appState().NomUsu);
}

// Failures counted so far for the trimmed code; 0 when none.
int FrmClave::intentos(const QString &codigo)
{
    return fallos().value(codigo.trimmed(), 0);
}

void FrmClave::reiniciarIntentos()
{
    // Clears the counts of every code.
    fallos().clear();
}

void FrmClave::cargarLista()
{
    // Reset on every load so done() restores the previous user unless a new check succeeds.
    Correcto = false;
    const QString ultimo = LeerIni(QStringLiteral("Confi"), QStringLiteral("CodUsu"),
                                   bv::paths::machineSettingsFile());
    Cmb->clear();
    QList<QVariantMap> filas;
    try {
        // Code 001 is listed even when it is not marked to be shown.
        filas = ConsultaUsuarios(QStringLiteral("WHERE mostrar = 1 or usu = '001'"));
    } catch (const BvError &e) {
        // The server cannot be reached: say so; the caller decides what follows.
        MostrarMensaje(e.descripcion(), 16);
        // Tells the caller the list could not be filled.
        m_listaCargada = false;
        return;
    }
    int elegir = -1;
    for (const QVariantMap &f : filas) {
        const QString usu = f.value(QStringLiteral("usu")).toString().trimmed();
        const QString nom = f.value(QStringLiteral("nom")).toString();
        // The name is padded or cut to exactly 50 characters (truncate is on), so the code always
        // starts at position 50.
        Cmb->addItem(nom.leftJustified(50, QLatin1Char(' '), true) + usu);
        if (!ultimo.isEmpty() && usu == ultimo.trimmed())
            elegir = Cmb->count() - 1;
    }
    // -1 when the saved user is not listed leaves nothing chosen, and aceptar then asks for a
    // choice.
    Cmb->setCurrentIndex(elegir);
    m_listaCargada = true;
    if (elegir >= 0)
        QTimer::singleShot(0, Txtpass, [this] { Txtpass->setFocus(); });
}

bool FrmClave::elegido(QString &codigo, QString &nombre) const
{
    // No selection gives an empty entry; an entry whose code part is blank also answers false.
    const QString entry = Cmb->currentIndex() >= 0 ? Cmb->currentText() : QString();
    if (entry.isEmpty())
        return false;
    nombre = entry.left(50).trimmed();
    codigo = entry.mid(50).trimmed();
    return !codigo.isEmpty();
}

QString FrmClave::LeerDatosUsuario()
{
    // Reads by the session's CodUsu, so callers set it first, as aceptar and ValidarAcceso do.
    const QString sql = QStringLiteral("Select pass,caduca,bloqueo,copias from usuarios Where usu = ")
        + bv::shelldb::text(appState().CodUsu);
    const QList<QVariantMap> filas = bv::shelldb::rows(sql, appState().Conexiones.Principal);
    // With no row the fields are reset so values read for an earlier user are not reused.
    m_filaEncontrada = !filas.isEmpty();
    if (!m_filaEncontrada) {
        m_caduca = QDate();
        m_bloqueo = false;
        m_copias = false;
        return {};
    }
    const QVariantMap &f = filas.first();
    m_caduca = bv::shelldb::fechaValida(f.value(QStringLiteral("caduca")));
    m_bloqueo = f.value(QStringLiteral("bloqueo")).toInt() != 0;
    m_copias = f.value(QStringLiteral("copias")).toInt() != 0;
    return f.value(QStringLiteral("pass")).toString();  // Null reads as empty
}

void FrmClave::aceptar()
{
    QString codigo, nombre;
    if (!elegido(codigo, nombre)) {
        MostrarMensaje(QStringLiteral("Seleccione un usuario de la lista."));
        Cmb->setFocus();
        return;
    }
    // Set before reading because the query uses it; done() restores it if the login fails.
    appState().CodUsu = codigo;
    QString guardada;
    try {
        guardada = LeerDatosUsuario();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        return;
    }
    if (!m_filaEncontrada) {
        MostrarMensaje(QStringLiteral("El usuario no existe."), 16);
        return;
    }
    // No stored password: the user must assign one first. An empty MPass stops here; otherwise the
    // new password goes into Txtpass so the check below compares it with what was just saved.
    if (guardada.isEmpty()) {
        FrmcambClave camb(codigo, nombre, this);
        camb.exec();
        Txtpass->setText(camb.MPass);
        if (Txtpass->text().isEmpty())
            return;
    }
    // ValidarAcceso reads the row again and so sees a password saved just above.
    ValidarAcceso();
}

void FrmClave::ValidarAcceso()
{
    QString codigo, nombre;
    if (!elegido(codigo, nombre))
        return;
    AppState &s = appState();
    s.NomUsu = nombre;
    s.CodUsu = codigo;
    const bool admin = codigo == kAdmin;

    QString guardada;
    try {
        guardada = LeerDatosUsuario();

        // A blocked user is stopped before any failure is counted.
        if (m_bloqueo) {
            MostrarMensaje(QStringLiteral("EL usuario está bloqueado") + kLinea
                               + QStringLiteral("Consulte con el administrador para desbloquearlo"),
                           16);
            Txtpass->setFocus();
            return;
        }
        // Expiry on or before today stops the login for any user but 001; on the answer tested for
        // 6 the change dialog opens, and either way the password must be entered again.
        if (!admin && m_caduca.isValid() && m_caduca <= bv::Clock::today()) {
            if (MostrarMensaje(QStringLiteral("La contraseña está caducada") + kLinea
                                   + QStringLiteral("Desea renobarla ahora"),
                               36) == 6) {
                FrmcambClave camb(s.CodUsu, s.NomUsu, this);
                camb.exec();
            }
            Txtpass->setFocus();
            return;
        }

        // operator[] inserts a 0 count for a new code; the count rises before the comparison and
        // is cleared only on a match.
        int &cuenta = fallos()[codigo];
        ++cuenta;
        // Comparison ignores case: the decoded stored password and the typed one are both
        // upper-cased.
        if (Decodificar(guardada).toUpper() == Txtpass->text().toUpper()) {
            cuenta = 0;
            // When the dialog guards backups, a non-admin user needs the copias permission; when
            // it guards an admin-only option, only 001 passes. Either refusal rejects the dialog.
            if (Copias && !admin && !m_copias) {
                MostrarMensaje(QStringLiteral("El Usuario no tiene permisos para realizar copias")
                               + kLinea + QStringLiteral("Contacte con el administrador"));
                reject();
                return;
            }
            if (Admin && !admin) {
                MostrarMensaje(QStringLiteral("Esta opción sólo puede ser gestionada por el "
                                              "administrador")
                               + kLinea + QStringLiteral("Contacte con el administrador"));
                reject();
                return;
            }
            Correcto = true;
            // Admin is overwritten with whether the logged user is 001.
            Admin = admin;
            // The last user is remembered only for a normal login, not for a backup check.
            if (!Copias
                && !GrabarIni(QStringLiteral("Confi"), QStringLiteral("CodUsu"), codigo,
                              bv::paths::machineSettingsFile()))
                qWarning("FrmClave: the last user could not be written");
            accept();
            return;
        }
        // Third failure: the count goes back to 0; a non-admin user is marked blocked in the
        // table, while 001 is only turned away.
        if (cuenta >= 3) {
            cuenta = 0;
            if (!admin) {
                bv::shelldb::exec(QStringLiteral("UPDATE usuarios SET bloqueo = 1 Where usu = ")
                                      + bv::shelldb::text(codigo),
                                  s.Conexiones.Principal);
                MostrarMensaje(QStringLiteral("Usuario Bloqueado") + kLinea
                               + QStringLiteral("Contacte con el administrador para desbloquearlo"));
            }
            reject();
            return;
        }
        // After a first failure cuenta is 1 and the message says 2 attempts remain; after the
        // second, 1.
        QString msg = QStringLiteral("Clave de Acceso Incorrecta") + kLinea
            + QStringLiteral(" le quedan ") + QString::number(3 - cuenta) + QStringLiteral(" Intentos ");
        if (!admin)
            msg += kLinea + QStringLiteral("Con 3 intentos fallidos el usuario se bloqueará");
        MostrarMensaje(msg, 16);
        Txtpass->setFocus();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        Txtpass->setFocus();
    }
}

void FrmClave::salir()
{
    reject();
}

void FrmClave::done(int r)
{
    // The checks name the chosen user in the session while they run; a wrong password, an
    // expired or blocked user or a cancel must not leave it there.
    if (!Correcto) {
        appState().CodUsu = m_codPrevio;
        appState().NomUsu = m_nomPrevio;
    }
    QDialog::done(r);
}

// Enter in the user list moves on as Tab does.
bool FrmClave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Cmb && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

FrmcambClave::FrmcambClave(const QString &codU, const QString &nombre, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      CodU(codU), Nombre(nombre)
{
    setObjectName(QStringLiteral("FrmcambClave"));
    setWindowTitle(QStringLiteral("Asignación / Cambio de Clave"));
    // The window is given a fixed size like the login dialog.
    setFixedSize(bv::twips(5460), bv::twips(3045) + 20);
    setModal(true);

    header(this, QStringLiteral("Asignación de clave"), 14);
    // The title names the user whose password is being set.
    LblTit = label(this, QStringLiteral("Teclear Password del usuario: ") + Nombre
                             + QStringLiteral("  "),
                   QRect(12, 54, width() - 24, 20));
    LblTit->setObjectName(QStringLiteral("LblTit"));
    label(this, QStringLiteral("Password................."), QRect(12, 86, 140, 22));
    TxtPass1 = passwordBox(this, "TxtPass1", QRect(160, 84, 130, 24));
    label(this, QStringLiteral("Repetir password....."), QRect(12, 118, 140, 22));
    TxtPass2 = passwordBox(this, "TxtPass2", QRect(160, 116, 130, 24));

    // Bottom band behind Grabar and Salir.
    band(this, 15, QRect(0, height() - 48, width(), 48))->lower();
    CmdGra = button(this, "CmdGra", QStringLiteral("&Grabar"), 11,
                    QRect(width() - 216, height() - 38, 100, 28));
    cmdSal = button(this, "cmdSal", QStringLiteral("&Salir"), 9,
                    QRect(width() - 110, height() - 38, 100, 28));
    connect(CmdGra, &QAbstractButton::clicked, this, &FrmcambClave::grabar);
    connect(cmdSal, &QAbstractButton::clicked, this, &FrmcambClave::salir);
    setTabOrder(TxtPass1, TxtPass2);
    setTabOrder(TxtPass2, CmdGra);
    setTabOrder(CmdGra, cmdSal);
    bv::registerForm(this);
    TxtPass1->setFocus();
}

void FrmcambClave::showEvent(QShowEvent *event)
{
    // Centred over the window that asks (the login), whatever its own size.
    if (QWidget *sobre = parentWidget() ? parentWidget()->window() : nullptr; sobre && sobre->isVisible())
        move(sobre->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(event);
}

void FrmcambClave::grabar()
{
    // After any rejection both boxes are emptied and typing starts again in the first.
    auto limpiar = [this] {
        TxtPass1->clear();
        TxtPass2->clear();
        TxtPass1->setFocus();
    };
    // A password made only of spaces is refused; otherwise the text is used as typed, spaces
    // included.
    if (TxtPass1->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("El Password no puede estar en blanco."));
        limpiar();
        return;
    }
    // The two entries must match exactly, case included, although the password is stored
    // upper-cased.
    if (TxtPass2->text() != TxtPass1->text()) {
        MostrarMensaje(QStringLiteral("Las Claves no coinciden. Repita la introducción"));
        limpiar();
        return;
    }
    try {
        // Checks the password against other users' passwords, with claveUnica left at its declared
        // default.
        if (!ValidarUsuarioClave(false, Nombre, CodU, TxtPass1->text())) {
            TxtPass1->setFocus();
            return;
        }
        // The new password expires two years from today, written into the query as dd/MM/yyyy
        // text.
        const QDate caduca = bv::Clock::today().addYears(2);
        // Stored encoded and upper-cased, the form ValidarAcceso decodes and compares.
        bv::shelldb::exec(QStringLiteral("UPDATE usuarios SET pass = ")
                              + bv::shelldb::text(Codificar(TxtPass1->text().toUpper()))
                              + QStringLiteral(", caduca = '")
                              + caduca.toString(QStringLiteral("dd/MM/yyyy"))
                              + QStringLiteral("' Where usu = ") + bv::shelldb::text(CodU)
                              + QLatin1Char(' '),
                          appState().Conexiones.Principal);
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        TxtPass1->setFocus();
        return;
    }
    // MPass holds the text as typed, not upper-cased; aceptar copies it into the login's password
    // box.
    MPass = TxtPass1->text();
    accept();
}

void FrmcambClave::salir()
{
    // Cleared so a caller reading MPass after Salir sees the empty value aceptar treats as
    // cancelled.
    MPass.clear();
    reject();
}
