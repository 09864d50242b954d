/*
 * Sends the browser's documents by mail. CargarConfCorreo reads the user's row of ConfMail for the
 * application letter into EstadoCorreo: either a ClsCorreo set up for SMTP, or a hand-over to the
 * mail program, plus the client's address from CorreoDestinatario. EnviarDocumentos then shows
 * FrmEnvCor for address, subject, body and receipt; the dialog keeps the last subject, body and
 * receipt in a section per company. The message is then passed to the mail program or sent by
 * SMTP. During an SMTP send, FrmEnviando shares an atomic flag with ClsCorreo so the user can
 * cancel.
 */
#include "correo.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "clscorreo.h"
#include "controles.h"
#include "conversion.h"
#include "docstate.h"
#include "felegir.h"
#include "ficini.h"
#include "formularios.h"
#include "frmini1.h"
#include "frmprogre.h"
#include "mail.h"
#include "mensajes.h"
#include "paths.h"
#include "profile.h"
#include "scrambler.h"
#include "seleccion.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>

namespace {

// When set, EnviarDocumentos hands it the loaded dialog instead of calling exec.
std::function<void(FrmEnvCor &)> g_ejecutor;
// The ini file where FrmEnvCor keeps the last subject, body and receipt choice.
const QString kFacturas = QStringLiteral("c:\\dedazire\\Facturas.ini");

const QString kNoEnviado = QStringLiteral("No ha sido posible enviar el correo.");

// A null becomes empty; after trimming, only "1" counts, so " 1 " is true and "01" is false.
bool esUno(const QVariant &v)
{
    return SinNulo(v).trimmed() == QLatin1String("1");
}

// The typed body as the HTML the mail class sends: text, not markup, with its line breaks.
QString cuerpoHtml(const QString &texto)
{
    QString html = texto.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    // CRLF is replaced first; replacing the lone LF first would leave a stray CR before each
    // break.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

// An empty code gives 0. A code that is not a whole number throws BvError 13, which
// EnviarDocumentos catches. Example: "0012" gives 12 and "12a" throws.
qint32 codigoEmpresa()
{
    const QString c = DocState.CodEmpresa.trimmed();
    if (c.isEmpty())
        return 0;
    bool ok = false;
    const qint32 n = c.toInt(&ok);
    if (!ok)
        throw BvError(13, QStringLiteral("VuDav"), QStringLiteral("No coinciden los tipos"));
    return n;
}

} // namespace

namespace bv::documentos {
// Replaces any earlier executor; an empty function brings back the plain exec.
void setEjecutorCorreo(std::function<void(FrmEnvCor &)> ejecutor)
{
    g_ejecutor = std::move(ejecutor);
}
} // namespace bv::documentos

EstadoCorreo::EstadoCorreo() = default;
EstadoCorreo::~EstadoCorreo() = default;

// The company code is appended as stored, untrimmed: code "5" gives "VuDavEmp5".
QString SeccionCorreo()
{
    return QStringLiteral("VuDavEmp") + DocState.CodEmpresa;
}

// Letter F looks up the client code's address through the join with Dircon, on the company
// connection. Letter G reads direccio by the client NIF, lowest dir_ndir first, on the main
// connection. Any other letter, or a missing code or NIF, gives an empty string. Only the first
// row is read, trimmed, and no row gives empty.
QString CorreoDestinatario()
{
    const QString letra = DocState.LetraAplicacion;
    QString sql;
    QString cadena;
    if (letra == QLatin1String("F")) {
        const QString cliente = CodigoNumerico(DocState.CodCliente);
        if (cliente.isEmpty())
            return {};
        // The code goes into the SQL as a parsed number, so "007" is written as 7.
        sql = QStringLiteral("SELECT dir_email as email FROM clientes inner join empreconta.dbo.Dircon direccio on ") +
              QStringLiteral("clientes.cli_Nif = direccio.dir_nif and ") +
              QStringLiteral("clientes.cli_ndircli = direccio.dir_ndir where cli_cod =") + QString::number(cliente.toLongLong());
        cadena = DocState.CadenaEmpresa;
    } else if (letra == QLatin1String("G")) {
        // The main database's address of the session's client.
        if (DocState.NifCliente.isEmpty())
            return {};
        sql = QStringLiteral("SELECT dir_email as email FROM direccio WHERE dir_nif = ") +
              bv::sqlQuote(DocState.NifCliente) + QStringLiteral(" ORDER BY dir_ndir");
        cadena = DocState.CadenaPrincipal;
    } else {
        return {};
    }
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    const QString email = rs.EOF_() ? QString() : SinNulo(rs.value(QStringLiteral("email"))).trimmed();
    CerrarConsulta(rs);
    return email;
}

// The letter picks the database; other letters return with `e` untouched. With no row, only
// CorreoDisponible is cleared and the other fields keep their values. The client address is looked
// up only when both the company and client codes are non-zero. An Email configures SMTP and reuses
// any existing ClsCorreo. Without one, the Outlook flag chooses the mail program.
void CargarConfCorreo(EstadoCorreo &e)
{
    const QString letra = DocState.LetraAplicacion;
    QString base;
    if (letra == QLatin1String("F"))
        base = QStringLiteral("Empresas");
    else if (letra == QLatin1String("G"))
        base = QStringLiteral("Brivane");
    else
        return;
    const QString sql = QStringLiteral("SELECT Email, Smtp, Puerto, Usuario, Password, ssl, Outlook, VisMsg FROM ") + base +
                        QStringLiteral(".dbo.ConfMail ") + QStringLiteral("WHERE Apli = ") + bv::sqlQuote(letra) +
                        QStringLiteral(" And CodUsu = ") + bv::sqlQuote(DocState.CodUsu);
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, DocState.CadenaPrincipal);
    if (rs.EOF_()) {
        CerrarConsulta(rs);
        e.CorreoDisponible = false;
        return;
    }
    const QString email = SinNulo(rs.value(QStringLiteral("Email"))).trimmed();
    const QString smtp = SinNulo(rs.value(QStringLiteral("Smtp"))).trimmed();
    const QString usuario = SinNulo(rs.value(QStringLiteral("Usuario")));
    const QString clave = SinNulo(rs.value(QStringLiteral("Password")));
    QString puerto = SinNulo(rs.value(QStringLiteral("Puerto"))).trimmed();
    const bool ssl = esUno(rs.value(QStringLiteral("ssl")));
    const bool outlook = esUno(rs.value(QStringLiteral("Outlook")));
    const bool visMsg = esUno(rs.value(QStringLiteral("VisMsg")));
    CerrarConsulta(rs);

    if (CodigoNumerico(DocState.CodEmpresa).toLongLong() != 0 &&
        CodigoNumerico(DocState.CodCliente).toLongLong() != 0)
        e.CorreoCliente = CorreoDestinatario();
    if (!email.isEmpty()) {
        e.UsarOutlook = false;
        if (!e.Correo)
            e.Correo = std::make_unique<ClsCorreo>();
        ClsCorreo &c = *e.Correo;
        c.Apli = letra;
        c.CodEmpresa = CodigoNumerico(DocState.CodEmpresa).toInt();
        c.NomEmpresa = DocState.NomEmpresa;
        c.De = email;
        c.Para = e.CorreoCliente;
        c.ServidorSMTP = smtp;
        // An empty port, "0" or a non-number such as "abc" all parse to 0 and become "25"; "587"
        // is kept.
        if (puerto.isEmpty() || puerto.toLongLong() == 0)
            puerto = QStringLiteral("25");
        c.Puerto = puerto;
        c.Usuario = usuario;
        c.Password = Decodificar(clave);
        c.UsarAutentificacion = true;
        c.UsarSSL = ssl;
    } else if (outlook) {
        e.UsarOutlook = true;
        e.VerMensajeOutlook = visMsg;
    }
    // With Email and Smtp set but no password and the Outlook flag off, this is false even though
    // Correo has been configured.
    e.CorreoDisponible = (!email.isEmpty() && !smtp.isEmpty() && !usuario.isEmpty() && !clave.isEmpty()) || outlook;
}

// The fields are read before the ESC check. Cargar sets Tag to "ESC" and only CmdAceptar_Click
// clears it, so any other way out sends nothing.
void EnviarDocumentos(EstadoCorreo &e, const QStringList &ficheros)
{
    FrmEnvCor dlg(Frmini1::actual());
    dlg.Destinatario = e.CorreoCliente;
    dlg.Cargar();
    if (g_ejecutor)
        g_ejecutor(dlg);
    else
        dlg.exec();
    const QString para = dlg.TxtParaMail->text().trimmed();
    const QString asunto = dlg.TxtAsunMail->text();
    const QString cuerpo = dlg.TxtConteMail->toPlainText();
    const bool acuse = dlg.ChkAcuse->isChecked();
    if (dlg.Tag == QLatin1String("ESC"))
        return;

    bool enviado = false;
    QString error;
    appState().RutaLogCorreo = DocState.RutaLogCorreo;  // where a failure is logged
    try {
        if (e.UsarOutlook) {
            bv::mail::ClientMessage m;
            m.to = QStringList{para};
            m.subject = asunto;
            // An empty body is handed over as a single blank; attachments go as a list of paths.
            m.body = cuerpo.isEmpty() ? QStringLiteral(" ") : cuerpo;
            m.readReceipt = acuse;
            m.attachments = ficheros;
            // The box tells the reason; what the program said goes to the log.
            ClsCorreo::PasarAlPrograma(m);
            enviado = true;
            MostrarMensaje(QStringLiteral("El correo se ha pasado al programa de correo. Compruebe en él "
                                          "el estado del envío."),
                           64);
        } else if (e.Correo) {
            ClsCorreo &c = *e.Correo;
            c.AcuseRecibo = acuse;
            c.CodEmpresa = codigoEmpresa();
            c.Para = para;
            c.Mensaje = cuerpoHtml(cuerpo);
            c.Asunto = asunto;
            // The paths are joined by ';' into the one Adjuntos string; codigoEmpresa above can
            // throw before anything is sent.
            c.Adjuntos = ficheros.join(QLatin1Char(';'));
            {
                // The window stays responsive while the server is reached, and can cancel.
                std::atomic<bool> cancelar{false};
                FrmEnviando ventana(Frmini1::actual(), c.ServidorSMTP, &cancelar);
                ventana.show();
                c.Cancelar = &cancelar;
                // Fin's destructor clears c.Cancelar on leaving the block, even when EnviarMail
                // throws, so ClsCorreo never keeps the address of the flag after the flag is gone.
                struct Fin
                {
                    ClsCorreo &c;
                    ~Fin() { c.Cancelar = nullptr; }
                } fin{c};
                enviado = c.EnviarMail();
            }
            if (enviado) {
                MostrarMensaje(QStringLiteral("Correo enviado. "), 64);
            } else if (c.UltimoNumero == bv::mail::ErrCancelado) {
                MostrarMensaje(QStringLiteral("Se ha cancelado el envío: el correo no se ha enviado."), 64);
                return;
            } else {
                MostrarMensaje(kNoEnviado + QStringLiteral("\n\n") + c.UltimoError, 64);
                return;
            }
        }
    } catch (const BvError &err) {
        error = err.descripcion();
    } catch (const std::exception &err) {
        error = QString::fromLocal8Bit(err.what());
    }
    // Reached after a hand-over, a sent mail or an exception. When neither the mail program nor
    // Correo is set up, enviado stays false and only the generic message appears. An exception
    // shows it followed by the error text.
    if (!enviado || !error.isEmpty())
        MostrarMensaje(kNoEnviado, 64);
    if (!error.isEmpty())
        MostrarMensaje(QStringLiteral("Error: ") + error, 64);
}

// CustomizeWindowHint with only the title hint leaves no close button. The window is
// application-modal, sized in twips and centred on the frame when there is one.
FrmEnviando::FrmEnviando(QWidget *parent, const QString &servidor, std::atomic<bool> *cancelar)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_cancelar(cancelar)
{
    setObjectName(QStringLiteral("FrmEnviando"));
    setWindowTitle(QStringLiteral("Datos Correo"));
    setWindowModality(Qt::ApplicationModal);
    auto *col = new QVBoxLayout(this);
    lblmensa = new QLabel(QStringLiteral("ENVIANDO CORREOS...\n\nServidor de correo: ") + servidor, this);
    lblmensa->setObjectName(QStringLiteral("lblmensa"));
    col->addWidget(lblmensa);
    CmdCancelar = new VeZaviv2(QStringLiteral("&Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(CmdCancelar);
    col->addLayout(fila);
    connect(CmdCancelar, &QAbstractButton::clicked, this, &FrmEnviando::cancelar);
    setFixedSize(bv::twips(5400), bv::twips(1800));
    if (Frmini1 *frame = Frmini1::actual())
        move(frame->geometry().center() - rect().center());
}

// Only raises the flag, which the sender reads through c.Cancelar. The button is disabled so a
// second click is impossible.
void FrmEnviando::cancelar()
{
    m_cancelar->store(true);
    CmdCancelar->setEnabled(false);
    lblmensa->setText(QStringLiteral("Cancelando el envío..."));
}

void FrmEnviando::reject()
{
    cancelar();  // Esc cancels; the window closes when the send has ended
}

// Address and subject take at most 64 characters. The receipt box starts checked, and Cargar may
// clear it. The body takes plain text only, and the filter on it shows a hint in Lblmensa. The
// size is fixed after the first resize.
FrmEnvCor::FrmEnvCor(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmEnvCor"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Datos Correo"));
    setModal(true);

    auto *col = new QVBoxLayout(this);
    Frame1 = new QGroupBox(QStringLiteral("Mensaje de Correo"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *rejilla = new QGridLayout(Frame1);
    auto etiqueta = [this](const char *nombre, const QString &texto) {
        auto *l = new QLabel(texto, Frame1);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    TxtParaMail = new QLineEdit(Frame1);
    TxtParaMail->setObjectName(QStringLiteral("TxtParaMail"));
    TxtParaMail->setMaxLength(64);
    TxtAsunMail = new QLineEdit(Frame1);
    TxtAsunMail->setObjectName(QStringLiteral("TxtAsunMail"));
    TxtAsunMail->setMaxLength(64);
    ChkAcuse = new QCheckBox(QStringLiteral("Acuse de recibo"), Frame1);
    ChkAcuse->setObjectName(QStringLiteral("ChkAcuse"));
    ChkAcuse->setChecked(true);
    ChkAcuse->setToolTip(QStringLiteral("Recibir un correo de respuesta cuando se lea el correo"));
    TxtConteMail = new QTextEdit(Frame1);
    TxtConteMail->setObjectName(QStringLiteral("TxtConteMail"));
    TxtConteMail->setAcceptRichText(false);
    TxtConteMail->installEventFilter(this);
    rejilla->addWidget(etiqueta("Label1", QStringLiteral("Para .........")), 0, 0);
    rejilla->addWidget(TxtParaMail, 0, 1, 1, 2);
    rejilla->addWidget(etiqueta("Label2", QStringLiteral("Asunto .....")), 1, 0);
    rejilla->addWidget(TxtAsunMail, 1, 1);
    rejilla->addWidget(ChkAcuse, 1, 2);
    rejilla->addWidget(etiqueta("Label3", QStringLiteral("Contenido del mensaje:")), 2, 0, 1, 3);
    rejilla->addWidget(TxtConteMail, 3, 0, 1, 3);
    rejilla->setColumnStretch(1, 1);
    col->addWidget(Frame1);

    Lblmensa = new QLabel(this);
    Lblmensa->setObjectName(QStringLiteral("Lblmensa"));
    Lblmensa->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    col->addWidget(Lblmensa);

    auto *botones = new QHBoxLayout;
    CmdAceptar = new VeZaviv2(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    cmdSalir = new VeZaviv2(QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    botones->addStretch(1);
    botones->addWidget(CmdAceptar);
    botones->addWidget(cmdSalir);
    col->addLayout(botones);
    connect(CmdAceptar, &QAbstractButton::clicked, this, &FrmEnvCor::CmdAceptar_Click);
    connect(cmdSalir, &QAbstractButton::clicked, this, &FrmEnvCor::cmdSalir_Click);
    resize(bv::twips(7200), bv::twips(5400));
    setFixedSize(size());
}

FrmEnvCor::~FrmEnvCor() = default;

// The subject and receipt are read with LeerIni from kFacturas. The body is read whole through
// bv::profile from the local form of that path. The receipt is cleared only for exactly "N".
void FrmEnvCor::Cargar()
{
    TxtParaMail->setText(Destinatario);
    const QString fichero = bv::paths::local(kFacturas);
    const QString seccion = SeccionCorreo();
    TxtAsunMail->setText(LeerIni(seccion, QStringLiteral("CorreoAsun"), kFacturas));
    // The whole body: it may be longer than the profile functions' 1023 characters.
    const bv::profile::ReadResult cuerpo = bv::profile::readString(seccion, QStringLiteral("CorreoCont"), fichero);
    QString texto = cuerpo.ok ? cuerpo.value : QString();
    // The stored two-character "\n" escape becomes a real break, undoing CmdAceptar_Click: a
    // stored "Hola\nAdiós" shows as two lines.
    texto.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    TxtConteMail->setPlainText(texto);
    if (LeerIni(seccion, QStringLiteral("CorreoAcuse"), kFacturas) == QLatin1String("N"))
        ChkAcuse->setChecked(false);
    Tag = QStringLiteral("ESC");
}

// Centred after the base show, then the cursor goes to the address.
void FrmEnvCor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (Frmini1 *frame = Frmini1::actual())
        CentrarFormulario(IndiceFormulario(objectName()), frame);
    TxtParaMail->setFocus();
}

// Tag is cleared first. An empty address keeps the dialog open, with focus back on the address.
void FrmEnvCor::CmdAceptar_Click()
{
    Tag.clear();
    if (TxtParaMail->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("Debe especificar la dirección de correo del destinatario"), 64);
        TxtParaMail->setFocus();
        return;
    }
    const QString seccion = SeccionCorreo();
    QString cuerpo = TxtConteMail->toPlainText();
    // Breaks are written as the two characters \n so the body fits one ini value; CRLF goes first
    // so no CR is left behind.
    cuerpo.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    cuerpo.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // Remembering the texts is a convenience: a value the file cannot hold does not stop the mail.
    GrabarIni(seccion, QStringLiteral("CorreoAsun"), TxtAsunMail->text(), kFacturas);
    GrabarIni(seccion, QStringLiteral("CorreoCont"), cuerpo, kFacturas);
    GrabarIni(seccion, QStringLiteral("CorreoAcuse"), ChkAcuse->isChecked() ? QStringLiteral("S") : QStringLiteral("N"),
              kFacturas);
    accept();
}

void FrmEnvCor::cmdSalir_Click()
{
    Tag = QStringLiteral("ESC");
    reject();
}

// Escape is caught on release and goes through cmdSalir_Click, so Tag becomes "ESC" before the
// dialog closes.
void FrmEnvCor::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        cmdSalir_Click();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// Only shows the hint when the body gains focus; events are never consumed here.
bool FrmEnvCor::eventFilter(QObject *o, QEvent *e)
{
    if (o == TxtConteMail && e->type() == QEvent::FocusIn)
        Lblmensa->setText(QStringLiteral("Contenido del mensaje"));
    return QDialog::eventFilter(o, e);
}
