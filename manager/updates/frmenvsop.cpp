/*
 * The support-mail dialog: it collects incident and contact fields and sends them to the support
 * address with the copy file attached. On load it reads one SMTP account from ConfMail. On send,
 * BuscarCuentaCorreo picks the route: MailClient hands a plain-text message to the mail client
 * through MAPI, and any other mode sends an HTML message through ClsCorreo. cargar must run once
 * before showing; mostrar calls it and showEvent covers other paths. Its HabilitarAnterior(false)
 * is undone exactly once, by done or else by the destructor, guarded by m_rehabilitado.
 */
#include "frmenvsop.h"

#include "actualizador.h"
#include "appstate.h"
#include "basedatos.h"
#include "clscorreo.h"
#include "controles.h"
#include "conversion.h"
#include "formularios.h"
#include "frmini1.h"
#include "frmprogre.h"
#include "ganchos.h"
#include "gestioncorreo.h"
#include "mail.h"
#include "mensajes.h"
#include "paths.h"
#include "scrambler.h"

#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace {

// Line ending for the plain-text body sent through the mail client and for joining error details
// into the final message.
const QString kCrlf = QStringLiteral("\r\n");

// The progress window stays open only while the mail class sends.
struct Progreso
{
    Progreso() { MensajeProgreso(true, QStringLiteral("ENVIANDO CORREO..."), false); }
    // Because this runs on scope exit, the progress window also closes when EnviarMail throws.
    ~Progreso() { MensajeProgreso(false, QString(), true); }
};

// Normalises Windows breaks to a single LF so callers can convert every break the same way:
// "a\r\nb" becomes "a\nb", so cuerpoCliente yields "a\r\nb" rather than "a\r\r\nb".
QString descripcion(const QTextEdit *t)
{
    QString s = t->toPlainText();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The archive as a path of this machine: what stands under its name (a link too) is taken as
// it is, never another file found by its name in another case.
QString rutaLocal(const QString &fichero)
{
    // An empty name stays empty. A link whose target is gone still counts, since only isSymLink is
    // true for it. Any other missing name is resolved through bv::paths::local.
    if (fichero.isEmpty() || QFileInfo::exists(fichero) || QFileInfo(fichero).isSymLink())
        return fichero;
    return bv::paths::local(fichero);
}

} // namespace

// Builds a fixed 520x604 layout with absolute geometry; every child is parented to the dialog or
// one of its group boxes, so Qt deletes them with it.
FrmEnvSop::FrmEnvSop(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEnvSop"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Envío correo soporte técnico"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(520, 604);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Accent colour shared by the title, the rule under it and the group captions.
    const QColor blue = bv::oleColor(0x00964B24);

    // Title banner.
    auto *titulo = new QLabel(QStringLiteral("Datos de la incidencia"), this);
    titulo->setObjectName(QStringLiteral("LblTitulo"));
    QFont tf(QStringLiteral("Trebuchet MS"));
    tf.setPointSizeF(15.75);
    tf.setBold(true);
    titulo->setFont(tf);
    titulo->setStyleSheet(QStringLiteral("color: %1").arg(blue.name()));
    titulo->setGeometry(14, 8, 490, 30);
    auto *subtitulo = new QLabel(QStringLiteral("Envío de incidencia al equipo de soporte"), this);
    subtitulo->setObjectName(QStringLiteral("LblSubtitulo"));
    subtitulo->setGeometry(16, 38, 490, 18);
    auto *linea = new QFrame(this);
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(QStringLiteral("color: %1").arg(blue.name()));
    linea->setGeometry(10, 60, 500, 2);

    // Makes a group box at x 10, 500 wide, at the given y and height, with a bold caption in the
    // accent colour.
    auto grupo = [this, blue](const QString &caption, const char *name, int y, int h) {
        auto *g = new QGroupBox(caption, this);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(10, y, 500, h);
        g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: %1; border: 1px solid #c8c8c8;"
                                        " margin-top: 8px; } QGroupBox::title { subcontrol-origin: margin;"
                                        " left: 8px; padding: 0 2px; }")
                             .arg(blue.name()));
        return g;
    };
    // Puts a caption from x 10 and an editor at x 160; the default width of 330 ends the editor at
    // 490, inside the 500-wide group. The buddy lets the caption's mnemonic focus the editor.
    auto campo = [](QWidget *parent, const char *name, const QString &caption, int y, int limite,
                    const QString &ayuda, int ancho = 330) {
        auto *l = new QLabel(caption, parent);
        l->setGeometry(10, y + 3, 150, 17);
        auto *t = new txtLetras(parent);
        t->setObjectName(QString::fromLatin1(name));
        t->setMaxLength(limite);
        t->setToolTip(ayuda);
        t->setTextoAyuda(ayuda);
        t->setGeometry(160, y, ancho, 22);
        l->setBuddy(t);
        return t;
    };

    QGroupBox *inc = grupo(QStringLiteral("Datos de la incidencia  "), "FraIncidencia", 68, 318);
    txtCopia = campo(inc, "txtCopia", QStringLiteral("Copia adjunta...."), 22, 64,
                     QStringLiteral("Copia adjunta"));
    // Shows only the attachment's file name, filled in by cargar; it cannot be edited or focused,
    // and the grey base marks that.
    txtCopia->setReadOnly(true);
    txtCopia->setFocusPolicy(Qt::NoFocus);
    QPalette gris = txtCopia->palette();
    gris.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    txtCopia->setPalette(gris);
    TxtAsunMail = campo(inc, "TxtAsunMail", QStringLiteral("Asunto .............."), 50, 64,
                        QStringLiteral("Asunto del mensaje"));
    txtAtencion = campo(inc, "txtAtencion", QStringLiteral("Atención de .............."), 78, 64,
                        QStringLiteral("Persona que solicita la copia"));
    txtEmp = campo(inc, "txtEmp", QStringLiteral("Emp.\\Operario.............."), 106, 64,
                   QStringLiteral("Empresa o operario dónde se produce la incidencia"));
    txtInci = campo(inc, "txtInci", QStringLiteral("Incidencia .............."), 134, 64,
                    QStringLiteral("Indique la incidencial"));
    auto *lblDes = new QLabel(QStringLiteral("Breve descripción:"), inc);
    lblDes->setGeometry(10, 164, 150, 17);
    TxtConteMail = new QTextEdit(inc);
    TxtConteMail->setObjectName(QStringLiteral("TxtConteMail"));
    TxtConteMail->setAcceptRichText(false);
    TxtConteMail->setTabChangesFocus(true);
    TxtConteMail->setToolTip(QStringLiteral("Descripción del problema"));
    TxtConteMail->setProperty("TextoAyuda", QStringLiteral("Descripción del problema"));
    TxtConteMail->setGeometry(10, 184, 480, 124);

    QGroupBox *con = grupo(QStringLiteral("Datos de contacto  "), "FraContacto", 392, 136);
    txtCliente = campo(con, "txtCliente", QStringLiteral("Cliente ........................"), 22, 64,
                       QStringLiteral("Cliente"));
    txtPerCon = campo(con, "txtPerCon", QStringLiteral("Persona de contacto.."), 50, 64,
                      QStringLiteral("Persona de contacto ."));
    // Phone allows 9 characters in a 110-wide editor; the validator accepts digits only, and an
    // empty field passes.
    txtTel = campo(con, "txtTel", QStringLiteral("Teléfono..."), 78, 9, QStringLiteral("Teléfono"), 110);
    txtTel->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtTel));
    txtEmail = campo(con, "txtEmail", QStringLiteral("Email ......"), 106, 50,
                     QStringLiteral("Dirección de correo"));

    LblAyuda = new RiZiriz(this);
    LblAyuda->setObjectName(QStringLiteral("LblAyuda"));
    LblAyuda->setGeometry(10, 536, 300, 40);
    LblAyuda->setWordWrap(true);

    Cmdaceptar = new RiZodoz(QStringLiteral("&Enviar"), this);
    Cmdaceptar->setObjectName(QStringLiteral("Cmdaceptar"));
    Cmdaceptar->setGeometry(318, 544, 92, 28);
    Cmdsalir = new RiZodoz(QStringLiteral("&Cancelar"), this);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setGeometry(418, 544, 92, 28);
    connect(Cmdaceptar, &QAbstractButton::clicked, this, &FrmEnvSop::EnviarIncidencia);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &QDialog::reject);

    // Owned by the dialog and handed to EnviarPorMapi on each MailClient send.
    mapiSession = new MAPISession(this);
    mapiMessages = new MAPIMessages(this);

    // Tab order starts at the subject; txtCopia is left out because it takes no focus.
    setTabOrder(TxtAsunMail, txtAtencion);
    setTabOrder(txtAtencion, txtEmp);
    setTabOrder(txtEmp, txtInci);
    setTabOrder(txtInci, TxtConteMail);
    setTabOrder(TxtConteMail, txtCliente);
    setTabOrder(txtCliente, txtPerCon);
    setTabOrder(txtPerCon, txtTel);
    setTabOrder(txtTel, txtEmail);
    setTabOrder(txtEmail, Cmdaceptar);
    setTabOrder(Cmdaceptar, Cmdsalir);
}

// Covers a dialog destroyed without passing through done, so the previous window is re-enabled
// here instead.
FrmEnvSop::~FrmEnvSop()
{
    if (m_cargado && !m_rehabilitado)
        HabilitarAnterior(true, this);
}

// Loads before exec so showEvent sees m_cargado set and does not load a second time.
void FrmEnvSop::mostrar(const QString &ficCopia, const QString &pgm, QWidget *parent)
{
    FrmEnvSop f(parent);
    f.FicCopia = ficCopia;
    f.Pgm = pgm;
    f.cargar();
    f.exec();
}

void FrmEnvSop::showEvent(QShowEvent *e)
{
    if (!m_cargado)
        cargar();
    QDialog::showEvent(e);
}

void FrmEnvSop::cargar()
{
    m_cargado = true;
    VestirFormulario(this);
    HabilitarAnterior(false, this);
    CargarCuentaSoporte();
    // The cut is the last separator of either kind, or -1 when there is none: "C:\\x\\copia.zip"
    // gives "copia.zip", and "copia.zip" gives mid(0), the whole name.
    const qsizetype corte = std::max(FicCopia.lastIndexOf(QLatin1Char('\\')),
                                     FicCopia.lastIndexOf(QLatin1Char('/')));
    txtCopia->setText(FicCopia.mid(corte + 1));
    TxtAsunMail->setFocus();
    // The help label starts with the subject's help because the subject has the focus.
    LblAyuda->setText(TxtAsunMail->textoAyuda());
}

// Accept, reject and closing all end here, so the previous window is re-enabled on any exit; the
// flag stops the destructor from doing it again.
void FrmEnvSop::done(int r)
{
    if (m_cargado && !m_rehabilitado) {
        m_rehabilitado = true;
        HabilitarAnterior(true, this);
    }
    QDialog::done(r);
}

void FrmEnvSop::CargarCuentaSoporte()
{
    // Cleared first, so a failed query or a missing row leaves no account, and the SMTP route then
    // raises error 91.
    m_correo.reset();
    Recordset rs;
    try {
        // Only rows with Email, Smtp, Usuario and Password all non-empty qualify; the forward-only
        // cursor reads just the first one.
        AbrirConsulta(rs,
                      QStringLiteral("SELECT Email,Smtp,Puerto,Ssl,Usuario,Password FROM ConfMail WHERE ")
                          + QStringLiteral("ISNULL(Email,'') <> '' AND ISNULL(Smtp,'') <> '' AND ISNULL(Usuario,'') <> '' AND ")
                          + QStringLiteral("ISNULL(Password,'') <> ''"),
                      adOpenForwardOnly, appState().Conexiones.Principal);
    } catch (const BvError &) {
        // No table or no server: no account; sending says so.
        return;
    }
    if (rs.EOF_())
        return;
    m_correo = std::make_unique<ClsCorreo>();
    ClsCorreo &c = *m_correo;
    c.De = SinNulo(rs.value(QStringLiteral("Email")));
    // The sender address also prefills the contact email field, which the user may change; that
    // field goes into the body only.
    txtEmail->setText(c.De);
    c.ServidorSMTP = SinNulo(rs.value(QStringLiteral("Smtp")));
    const QString puerto = SinNulo(rs.value(QStringLiteral("Puerto")));
    // A blank port or "0" falls back to "25"; any other value is kept exactly as read, without
    // trimming.
    c.Puerto = (puerto.trimmed().isEmpty() || puerto.trimmed() == QLatin1String("0")) ? QStringLiteral("25")
                                                                                     : puerto;
    c.Usuario = SinNulo(rs.value(QStringLiteral("Usuario")));
    c.Password = Decodificar(SinNulo(rs.value(QStringLiteral("Password"))));
    c.UsarAutentificacion = true;
    // SSL is on only when the column reads "1"; null or any other value leaves it off.
    c.UsarSSL = SinNulo(rs.value(QStringLiteral("Ssl"))) == QLatin1String("1");
}

// One field per line, each ending in CRLF, with the description's own breaks turned into CRLF too.
// The client code is the update account's user name in lower case.
QString FrmEnvSop::cuerpoCliente() const
{
    QString des = descripcion(TxtConteMail);
    des.replace(QStringLiteral("\n"), kCrlf);
    const QStringList lineas{
        QStringLiteral("At. de: ") + txtAtencion->text(),
        QStringLiteral("Emp\\Ope: ") + txtEmp->text(),
        QStringLiteral("Incidencia: ") + txtInci->text(),
        QStringLiteral("Descripción: ") + des,
        QStringLiteral("Datos cliente "),
        QStringLiteral("Cod. Cliente: ") + bv::cuentaActualizacion().usuario.toLower(),
        QStringLiteral("Cliente: ") + txtCliente->text(),
        QStringLiteral("Persona contacto: ") + txtPerCon->text(),
        QStringLiteral("Teléfono: ") + txtTel->text(),
        QStringLiteral("Correo: ") + txtEmail->text(),
    };
    return lineas.join(kCrlf) + kCrlf;
}

// HTML variant of cuerpoCliente with the same fields in the same order, each followed by the br
// string.
QString FrmEnvSop::cuerpoHtml() const
{
    // Typed text goes into HTML: its markup characters are shown, not interpreted.
    auto h = [](const QString &s) { return s.toHtmlEscaped(); };
    const QString br = QStringLiteral("</br>");
    QString des = h(descripcion(TxtConteMail));
    // Breaks are replaced after escaping, so these inserted tags survive while any typed angle
    // brackets stay escaped.
    des.replace(QStringLiteral("\n"), QStringLiteral("<br/>"));
    return QStringLiteral("At. de: ") + h(txtAtencion->text()) + br + QStringLiteral("Emp\\Ope: ")
           + h(txtEmp->text()) + br + QStringLiteral("Incidencia: ") + h(txtInci->text()) + br
           + QStringLiteral("Descripción: ") + des + br + QStringLiteral("Datos cliente ") + br
           + QStringLiteral("Cod. Cliente: ") + h(bv::cuentaActualizacion().usuario.toLower()) + br
           + QStringLiteral("Cliente: ") + h(txtCliente->text()) + br
           + QStringLiteral("Persona contacto: ") + h(txtPerCon->text()) + br
           + QStringLiteral("Teléfono: ") + h(txtTel->text()) + br + QStringLiteral("Correo: ")
           + h(txtEmail->text()) + br;
}

void FrmEnvSop::EnviarIncidencia()
{
    // Destination is the collaborator's configured mail address, the same on both routes.
    const QString soporte = appState().Colaborador.mail;
    QString texto;
    try {
        appState().LetraAplicacion = QStringLiteral("G");
        const bv::MailAccount r = BuscarCuentaCorreo(appState().Conexiones.Principal);
        // The mode found for the main connection decides the route; every mode other than
        // MailClient goes through the SMTP account loaded in cargar.
        if (r.modo == bv::MailAccount::MailClient) {
            bv::MapiOutgoing &o = bv::mapiOutgoing();
            // Cleared first so recipients or attachments left from an earlier message are not
            // reused; only slot 0 of each is set.
            o.clear();
            o.Destinatarios[0] = soporte;
            o.Asunto = TxtAsunMail->text();
            o.Cuerpo = cuerpoCliente();
            o.AcuseRecibo = true;
            o.Adjuntos[0] = rutaLocal(FicCopia);
            // Only the file this user's run made; the mail client reads it by its name from here on.
            bv::mail::checkAttachment(o.Adjuntos[0], true, QStringLiteral("FrmEnvSop"));
            // The mail client only opens the message; the user sends it from there.
            texto = EnviarPorMapi(r, mapiSession, mapiMessages)
                        ? QStringLiteral("El correo se ha abierto en el programa de correo electrónico. "
                                         "Envíelo desde él.")
                        : QStringLiteral("El correo NO se ha sido enviado");
        } else {
            // Raised inside the try, so the user sees the not-sent message followed by this
            // reason.
            if (!m_correo)
                throw BvError(91, QStringLiteral("FrmEnvSop"),
                              QStringLiteral("No hay ninguna cuenta de correo con servidor, usuario y "
                                             "contraseña en la configuración."));
            ClsCorreo &c = *m_correo;
            c.Para = soporte;
            c.Asunto = TxtAsunMail->text();
            c.Mensaje = cuerpoHtml();
            c.AcuseRecibo = true;
            c.Adjuntos = rutaLocal(FicCopia);
            c.AdjuntosPropios = true;
            bool enviado;
            {
                // Scoped so the progress window closes before the result message appears.
                Progreso progreso;
                enviado = c.EnviarMail();
            }
            texto = enviado ? QStringLiteral("El correo ha sido enviado correctamente.")
                            : QStringLiteral("El correo NO ha podido ser enviado.");
            // A dead server and a refused password are told apart, as in the log.
            if (!enviado && !c.UltimoError.isEmpty())
                texto += kCrlf + kCrlf + c.UltimoError;
        }
    } catch (const BvError &e) {
        // Nothing was sent: say so, with the reason.
        texto = QStringLiteral("El correo NO ha podido ser enviado.") + kCrlf + kCrlf + e.descripcion();
    }
    // Reached on every path, success, failure or caught error, so the user always gets one
    // message.
    MostrarMensaje(texto);
}

// Registers the shell hook that opens this dialog, owned by Frmini1's owner window.
void bv::instalarCorreo()
{
    shellHooks().showSupportMail = [](const QString &ficCopia, const QString &pgm) {
        FrmEnvSop::mostrar(ficCopia, pgm, Frmini1::propietaria());
    };
}
