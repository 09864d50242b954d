/*
 * Per-user mail settings kept in the ConfMail table of the main database. The code creates and
 * upgrades the table, reads and saves a user's general ('G') row, offers provider presets, and
 * provides the FichaCorreo panel that edits all of this. The panel's Outlook and account
 * checkboxes exclude each other: Outlook clears the account fields, the account choice clears the
 * Outlook flags, and CargarCorreo restores that pairing from the stored row. GrabarCorreo hands
 * the panel's settings to saveGeneralMail, which updates or inserts the row when either choice is
 * on and deletes it when neither is, all in one transaction. Passwords pass through Codificar when
 * saved and Decodificar when read.
 */
#include "confmail.h"

#include "appstate.h"
#include "basedatos.h"
#include "controles.h"
#include "dialogs.h"
#include "mensajes.h"
#include "primerarranque.h"
#include "scrambler.h"
#include "shelldb.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace {

const QString kTabla = QStringLiteral("confmail");
const QString kCampo = QStringLiteral("email");

bool tableReadable(const QString &cadena)
{
    // Any exception, not only BvError, is taken as the table being unreadable.
    try {
        return ExisteCampo(kTabla, kCampo, cadena);
    } catch (...) {
        return false;
    }
}

// The number at the start of a stored flag ("1", " 1", "1x" give 1; empty or no number 0).
int leadingNumber(const QString &text)
{
    // An optional sign, then up to nine digits, so toInt cannot overflow: "12345678901" reads as
    // 123456789, "+5" as 5, and "-" alone as 0.
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    const int start = i;
    while (i < t.size() && t[i].isDigit() && i - start < 9)
        ++i;
    if (i == start)
        return 0;
    return t.left(i).toInt();
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void CrearTablaConfMail()
{
    const QString &cadena = appState().Conexiones.Principal;
    try {
        // A missing table is created with every column and the function stops. Otherwise the
        // VisMsg column decides: if present, nothing changes; if absent, Outlook and VisMsg are
        // added together.
        if (!ExisteCampo(kTabla, kCampo, cadena)) {
            EjecutarSql(bv::confMailCreate(), cadena);
            return;
        }
        if (HayRegistros(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS ")
                             + QStringLiteral("WHERE TABLE_NAME='ConfMail' AND COLUMN_NAME='VisMsg'"),
                         cadena))
            return;
        EjecutarSql(QStringLiteral("ALTER TABLE ConfMail ADD Outlook nvarchar(1) NULL,VisMsg nvarchar(1) NULL "),
                    cadena);
    } catch (...) {
        // The settings dialog opens whatever state the table is in.
    }
}

void ActualizarConfMail()
{
    // Without a main database that opens, the steps below could only show the provider's raw
    // errors: the system's own message says what is wrong.
    if (!bv::shelldb::basePrincipalDisponible()) {
        bv::shelldb::avisarSinBasePrincipal();
        return;
    }
    const QString &cadena = appState().Conexiones.Principal;
    // An error is shown in its own box. After run() the following steps still go on; only the
    // explicit returns stop.
    auto show = [](const BvError &e) {
        bv::StandardRequest r;
        r.text = e.descripcion();
        r.flags = 16;
        r.title = bv::managerTitle();
        bv::dialogs().standardBox(r);
    };
    auto run = [&](const QString &sql) {
        try {
            EjecutarSql(sql, cadena);
        } catch (const BvError &e) {
            show(e);
        }
    };
    // only a missing table or column leads to the changes below, not a failed question
    std::optional<BvError> error;
    // This overload reports failure through error instead of throwing. A missing-object error
    // means the table is absent and is created; any other error is shown and stops here.
    if (!ExisteCampo(kTabla, kCampo, cadena, error)) {
        if (error && !bv::db::isMissingObject(*error)) {
            show(*error);
            return;
        }
        run(bv::confMailCreate());
        return;
    }
    // CodUsu present means Portal, Apli and CodUsu were added already, since the three are added
    // in one statement.
    if (ProbarColumna(QStringLiteral("ConfMail"), QStringLiteral("CodUsu"), cadena, error))
        return;
    if (error && !bv::db::isMissingObject(*error)) {
        show(*error);
        return;
    }
    run(QStringLiteral("ALTER TABLE ConfMail ADD [Portal] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS "
                       "NULL,[Apli] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL,")
        + QStringLiteral("[CodUsu] [nvarchar] (3) COLLATE Modern_Spanish_CI_AS NULL"));
    // If the row check throws, filas stays false and no UPDATE runs. Existing rows otherwise
    // become Apli 'G' for user '001' with Portal '0'.
    bool filas = false;
    try {
        filas = HayRegistros(QStringLiteral("SELECT * FROM ConfMail"), cadena);
    } catch (const BvError &e) {
        show(e);
    }
    if (filas)
        run(QStringLiteral("UPDATE ConfMail SET Portal='0', Apli='G',CodUsu='001'"));
}

namespace bv {

QString confMailCreate()
{
    // The full current layout, so a table created here already has every column both upgrade paths
    // add.
    return QStringLiteral(
        "CREATE TABLE [ConfMail] ( "
        "[Email] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Smtp] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Puerto] [nvarchar] (5) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Ssl] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Usuario] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Password] [nvarchar] (30) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Outlook] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, "
        "[VisMsg] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Portal] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, "
        "[Apli] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, "
        "[CodUsu] [nvarchar] (3) COLLATE Modern_Spanish_CI_AS NULL "
        ") ON [PRIMARY]");
}

std::optional<MailSettings> readGeneralMail(const QString &codUsu, const QString &cadena)
{
    // nullopt when the table is unreadable or the query fails. A readable table with no row for
    // the user gives default MailSettings.
    if (!tableReadable(cadena))
        return std::nullopt;
    MailSettings m;
    try {
        Recordset rs;
        AbrirConsulta(rs,
                      QStringLiteral("SELECT Email,Smtp,Puerto,Ssl,Usuario,Password,Outlook,VisMsg FROM "
                                     "ConfMail WHERE Apli = 'G' And CodUsu=")
                          + sqlQuote(codUsu),
                      adOpenForwardOnly, cadena);
        if (!rs.EOF_()) {
            // Outlook and VisMsg are on only for exactly "1". Ssl is kept as text for the caller
            // to interpret.
            m.outlook = SinNulo(rs[QStringLiteral("Outlook")]) == QLatin1String("1");
            m.visMsg = SinNulo(rs[QStringLiteral("VisMsg")]) == QLatin1String("1");
            m.email = SinNulo(rs[QStringLiteral("Email")]);
            m.smtp = SinNulo(rs[QStringLiteral("Smtp")]);
            m.puerto = SinNulo(rs[QStringLiteral("Puerto")]);
            m.ssl = SinNulo(rs[QStringLiteral("Ssl")]);
            m.usuario = SinNulo(rs[QStringLiteral("Usuario")]);
            m.password = Decodificar(SinNulo(rs[QStringLiteral("Password")]));
        }
        CerrarConsulta(rs);
    } catch (const BvError &) {
        return std::nullopt;
    }
    return m;
}

void saveGeneralMail(const QString &codUsu, bool outlook, bool cuenta, const MailSettings &m,
                     const QString &cadena)
{
    const QString p = Codificar(m.password);
    // An unreadable table makes the save do nothing, with no error reaching the caller.
    if (!tableReadable(cadena))
        return;
    const QString u = sqlQuote(codUsu);
    const QString where = QStringLiteral(" WHERE Apli = 'G' And CodUsu=") + u;
    // Every statement joins one transaction, committed only at the end. A throwing statement skips
    // the commit and the exception reaches the caller.
    db::Transaction t(cadena);
    if (outlook || cuenta) {
        // The update comes first: on the embedded engine it takes the database's write lock, so
        // a second workstation saving the same user waits and then finds the row this one
        // inserts. A server without a key on the table gives no such guarantee.
        EjecutarSql(QStringLiteral("UPDATE confmail SET Email=") + sqlQuote(m.email)
                        + QStringLiteral(",Smtp=") + sqlQuote(m.smtp)
                        + QStringLiteral(",Puerto=") + sqlQuote(m.puerto)
                        + QStringLiteral(",outlook=") + sqlQuote(flag(m.outlook))
                        + QStringLiteral(",VisMsg=") + sqlQuote(flag(m.visMsg))
                        + QStringLiteral(",Ssl=") + sqlQuote(m.ssl)
                        + QStringLiteral(",Usuario=") + sqlQuote(m.usuario)
                        + QStringLiteral(",Password=") + sqlQuote(p)
                        + QStringLiteral(",Portal=0,Apli='G',CodUsu=") + u + where,
                    cadena);
        // The insert runs only when the update left no row for this user, so a repeated save by
        // the same user updates instead of adding a row.
        if (!HayRegistros(QStringLiteral("SELECT Email FROM ConfMail") + where, cadena)) {
            const QStringList values{m.email, m.smtp, m.puerto, m.ssl, flag(m.outlook),
                                     flag(m.visMsg), m.usuario, p, QStringLiteral("0"),
                                     QStringLiteral("G"), codUsu};
            QStringList quoted;
            for (const QString &v : values)
                quoted << sqlQuote(v);
            EjecutarSql(QStringLiteral("INSERT INTO confmail (Email,Smtp,Puerto,Ssl,outlook,VisMsg,"
                                       "Usuario,Password,Portal,Apli,CodUsu) VALUES (")
                            + quoted.join(QLatin1Char(',')) + QLatin1Char(')'),
                        cadena);
        }
    } else {
        // With neither choice on, the user's general row is removed.
        EjecutarSql(QStringLiteral("DELETE FROM ConfMail") + where, cadena);
    }
    t.commit();
}

const QList<MailPreset> &mailPresets()
{
    // presetFor checks these in this order, and the first domain found in the address wins.
    static const QList<MailPreset> list{
        {QStringLiteral("gmail.com"), QStringLiteral("smtp.gmail.com"), QStringLiteral("465"), true},
        {QStringLiteral("hotmail.com"), QStringLiteral("smtp.live.com"), QStringLiteral("25"), true},
        {QStringLiteral("yahoo.es"), QStringLiteral("smtp.mail.yahoo.es"), QStringLiteral("25"), false},
    };
    return list;
}

std::optional<MailPreset> presetFor(const QString &email)
{
    for (const MailPreset &p : mailPresets())
        if (email.contains(p.domain, Qt::CaseSensitive))
            return p;
    return std::nullopt;
}

} // namespace bv

// ---------------------------------------------------------------------------------------

namespace {

BvCheck *check(QWidget *parent, const char *name, const QString &caption, const QString &help,
               const QRect &r)
{
    // The same help text goes to the tooltip and to setTextoAyuda.
    auto *c = new BvCheck(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(caption);
    c->setToolTip(help);
    c->setTextoAyuda(help);
    c->setGeometry(r);
    return c;
}

txtLetras *field(QWidget *parent, const char *name, const QString &label, int limit,
                 const QString &help, int y, int width)
{
    // The label sits at x 40 and the field at x 212 on the same row, with the label 3 pixels lower
    // to line up. setBuddy ties the label to its field.
    auto *l = new QLabel(label, parent);
    l->setGeometry(40, y + 3, 170, 20);
    auto *t = new txtLetras(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setMaxLength(limit);
    t->setToolTip(help);
    t->setTextoAyuda(help);
    t->setGeometry(212, y, width, 24);
    l->setBuddy(t);
    return t;
}

} // namespace

FichaCorreo::FichaCorreo(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FichaCorreo"));
    ChkOutlook = check(this, "ChkOutlook", QStringLiteral("Enviar correo mediante Outlook"),
                       QStringLiteral("Enviar correo mediante la cuenta predeterminada en Outlook"),
                       QRect(16, 14, 400, 22));
    ChkVisMsg = check(this, "ChkVisMsg", QStringLiteral("Visualizar mensajes antes de enviar"),
                      QStringLiteral("Visualizar mensajes en Outlook antes de enviar"),
                      QRect(40, 40, 380, 22));
    ChkVisMsg->setEnabled(false);  // only with Outlook
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(16, 70, 520, 4);
    ChkCta = check(this, "ChkCta", QStringLiteral("Enviar correo mediante la siguiente cuenta:"),
                   QStringLiteral("Enviar correo mediante una cuenta determinada"),
                   QRect(16, 82, 400, 22));
    TxtMail = field(this, "TxtMail", QStringLiteral("Dirección Email ........"), 50,
                    QStringLiteral("Dirección de correo electrónico"), 112, 300);
    TxtSmtp = field(this, "TxtSmtp", QStringLiteral("Servidor SMTP ........"), 50,
                    QStringLiteral("Servidor de correo saliente (SMTP)"), 142, 300);
    // The column holds five characters: every port number fits.
    TxtPto = field(this, "TxtPto", QStringLiteral("Puerto SMTP ..........."), 5,
                   QStringLiteral("Puerto servidor SMTP"), 172, 70);
    // Digits only, up to five, and empty is allowed.
    TxtPto->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), TxtPto));
    ChkSsl = check(this, "ChkSsl", QStringLiteral("Usar SSL "),
                   QStringLiteral("El servidor SMTP requiere conexión segura"),
                   QRect(300, 173, 200, 22));
    TxtUsu = field(this, "TxtUsu", QStringLiteral("Usuario ..................."), 50,
                   QStringLiteral("Nombre de usuario de la cuenta de correo"), 202, 300);
    TxtPass = field(this, "TxtPass", QStringLiteral("Contraseña ............."), 30,
                    QStringLiteral("Contraseña de la cuenta de correo"), 232, 200);
    TxtPass->setPasswordChar(QStringLiteral("*"));

    // The tab order follows the layout from top to bottom.
    setTabOrder(ChkOutlook, ChkVisMsg);
    setTabOrder(ChkVisMsg, ChkCta);
    setTabOrder(ChkCta, TxtMail);
    setTabOrder(TxtMail, TxtSmtp);
    setTabOrder(TxtSmtp, TxtPto);
    setTabOrder(TxtPto, ChkSsl);
    setTabOrder(ChkSsl, TxtUsu);
    setTabOrder(TxtUsu, TxtPass);

    connect(ChkOutlook, &QAbstractButton::clicked, this, &FichaCorreo::outlookClicked);
    connect(ChkCta, &QAbstractButton::clicked, this, &FichaCorreo::cuentaClicked);
    // TxtMail's loss of focus is caught in eventFilter to fill the server fields from a preset.
    TxtMail->installEventFilter(this);
}

bool FichaCorreo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TxtMail && event->type() == QEvent::FocusOut)
        applyPreset();
    // The event is always passed on, so TxtMail still handles its own focus-out.
    return QWidget::eventFilter(watched, event);
}

void FichaCorreo::clearAccount()
{
    TxtMail->clear();
    TxtSmtp->clear();
    TxtPto->clear();
    TxtUsu->clear();
    TxtPass->clear();
}

void FichaCorreo::outlookClicked()
{
    // Turning Outlook on discards the account: the box is unchecked, SSL is turned off and the
    // fields are emptied. Turning it off unchecks and disables VisMsg.
    if (ChkOutlook->isChecked()) {
        ChkVisMsg->setEnabled(true);
        ChkCta->setChecked(false);
        ChkSsl->setChecked(false);
        clearAccount();
    } else {
        ChkVisMsg->setChecked(false);
        ChkVisMsg->setEnabled(false);
    }
}

void FichaCorreo::cuentaClicked()
{
    // Choosing the account turns the Outlook flags off and moves to the address. Unchoosing it
    // empties the account fields and turns SSL off.
    if (ChkCta->isChecked()) {
        ChkOutlook->setChecked(false);
        ChkVisMsg->setChecked(false);
        ChkVisMsg->setEnabled(false);
        TxtMail->setFocus();
    } else {
        ChkSsl->setChecked(false);
        clearAccount();
    }
}

void FichaCorreo::applyPreset()
{
    // With no matching preset the fields stay as typed. A match overwrites server, port and SSL,
    // even values the user entered.
    if (const auto p = bv::presetFor(TxtMail->text())) {
        TxtSmtp->setText(p->smtp);
        TxtPto->setText(p->port);
        ChkSsl->setChecked(p->ssl);
    }
}

bv::MailSettings FichaCorreo::settings() const
{
    bv::MailSettings m;
    m.outlook = ChkOutlook->isChecked();
    m.visMsg = ChkVisMsg->isChecked();
    m.email = TxtMail->text();
    m.smtp = TxtSmtp->text();
    m.puerto = TxtPto->text();
    // SSL is kept as "1" or "0"; CargarCorreo reads it back through leadingNumber.
    m.ssl = ChkSsl->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m.usuario = TxtUsu->text();
    m.password = TxtPass->text();
    return m;
}

void FichaCorreo::CargarCorreo()
{
    const auto row = bv::readGeneralMail(appState().CodUsu, appState().Conexiones.Principal);
    // When no row can be read, the panel stays as built.
    if (!row)
        return;
    ChkOutlook->setChecked(row->outlook);
    ChkVisMsg->setChecked(row->visMsg);
    TxtMail->setText(row->email);
    TxtSmtp->setText(row->smtp);
    TxtPto->setText(row->puerto);
    TxtUsu->setText(row->usuario);
    // A stored Ssl such as " 1" or "1x" counts as on; empty or "0" is off.
    ChkSsl->setChecked(leadingNumber(row->ssl) != 0);
    TxtPass->setText(row->password);
    // A row with Outlook on drops any account data it carries. Otherwise the account box is
    // checked only when an address is stored.
    if (ChkOutlook->isChecked()) {
        ChkVisMsg->setEnabled(true);
        clearAccount();
        ChkSsl->setChecked(false);
    } else {
        ChkVisMsg->setEnabled(false);
        ChkCta->setChecked(!TxtMail->text().isEmpty());
    }
}

bool FichaCorreo::GrabarCorreo()
{
    // Only BvError is caught and shown; false tells the caller the save did not happen.
    try {
        bv::saveGeneralMail(appState().CodUsu, ChkOutlook->isChecked(), ChkCta->isChecked(),
                            settings(), appState().Conexiones.Principal);
        return true;
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
    }
    return false;
}
