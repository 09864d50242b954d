/*
 * Reads the current user's mail settings from table ConfMail and hands a composed message to the
 * workstation's mail client. BuscarCuentaCorreo takes the row for the application letter and user;
 * a row flagged Portal defers to that user's general row (Apli 'G'). EnviarPorMapi copies the
 * shared bv::mapiOutgoing() record into a MAPIMessages object under a signed-on MAPISession and
 * passes it to ClsCorreo::PasarAlPrograma. The session is signed off after the send, also when the
 * send throws.
 */
#include "gestioncorreo.h"

#include "appstate.h"
#include "basedatos.h"
#include "clscorreo.h"
#include "mail.h"
#include "mensajes.h"

#include <QCoreApplication>

namespace {

// Column list shared by both lookups; each appends its own WHERE clause.
const QString kColumnas =
    QStringLiteral("SELECT Email,Smtp,Puerto,Ssl,Usuario,Password,Outlook,VisMsg,Portal FROM ConfMail ");

bool flag(const Recordset &rs, const char *column)
{
    // A flag is set only when the column reads exactly "1"; null, empty or any other text is
    // false.
    return SinNulo(rs.value(QString::fromLatin1(column))) == QLatin1String("1");
}

QString texto(const Recordset &rs, const char *column)
{
    return SinNulo(rs.value(QString::fromLatin1(column))).trimmed();
}

// CLng of the port column; the empty column is 0.
qint32 puerto(const Recordset &rs)
{
    const QString t = SinNulo(rs.value(QStringLiteral("Puerto"))).trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // A comma is taken as the decimal point: "587" gives 587, "25,6" gives 25.6, rounded to 26.
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // These errors are caught by BuscarCuentaCorreo, which shows them and returns the empty
    // record.
    if (!ok)
        throw BvError(13, QStringLiteral("GestionCorreo"), QStringLiteral("No coinciden los tipos"));
    if (v < -2147483648.0 || v > 2147483647.0)
        throw BvError(6, QStringLiteral("GestionCorreo"), QStringLiteral("Desbordamiento"));
    return qRound(v);
}

void leerCuenta(bv::MailAccount &r, const Recordset &rs)
{
    r.Email = texto(rs, "Email");
    r.Smtp = texto(rs, "Smtp");
    r.Puerto = puerto(rs);
    r.Ssl = flag(rs, "Ssl");
    r.Usuario = texto(rs, "Usuario");
    // Unlike the other text columns, the password is kept untrimmed.
    r.Password = SinNulo(rs.value(QStringLiteral("Password")));
}

} // namespace

namespace bv {

MapiOutgoing &mapiOutgoing()
{
    // Function-local static: one outgoing record shared by every caller, built on first use.
    static MapiOutgoing m;
    return m;
}

} // namespace bv

bv::MailAccount BuscarCuentaCorreo(const QString &cadena)
{
    const QString letra = appState().LetraAplicacion;
    const QString usuario = appState().CodUsu;
    bv::MailAccount r;
    try {
        Recordset rs;
        AbrirConsulta(rs, kColumnas + QStringLiteral("WHERE Apli = ") + bv::sqlQuote(letra)
                              + QStringLiteral(" AND CodUsu=") + bv::sqlQuote(usuario),
                      adOpenForwardOnly, cadena);
        // No row for this user: the record stays in mode None.
        if (rs.EOF_())
            return r;
        if (flag(rs, "Portal")) {
            // Set before the general row is read, so a missing general row still leaves mode
            // GeneralAccount with empty fields.
            r.modo = bv::MailAccount::GeneralAccount;
            Recordset general;
            AbrirConsulta(general, kColumnas + QStringLiteral("WHERE Apli = 'G' And CodUsu=")
                                       + bv::sqlQuote(usuario),
                          adOpenForwardOnly, cadena);
            if (!general.EOF_()) {
                if (flag(general, "Outlook")) {
                    r.Outlook = true;
                    r.VisMsg = flag(general, "VisMsg");
                } else if (!texto(general, "Email").isEmpty()) {
                    leerCuenta(r, general);
                } else {
                    // A general row with neither the client flag nor an address falls back to
                    // None.
                    r.modo = bv::MailAccount::None;
                }
            }
        } else if (flag(rs, "Outlook")) {
            r.modo = bv::MailAccount::MailClient;
            r.VisMsg = flag(rs, "VisMsg");
        } else if (!texto(rs, "Email").isEmpty()) {
            r.modo = bv::MailAccount::OwnAccount;
            leerCuenta(r, rs);
        }
        return r;
    } catch (const BvError &e) {
        MostrarMensaje(QStringLiteral("Error: ") + QString::number(e.numero()) + QStringLiteral(". ")
                       + e.descripcion());
        return bv::MailAccount();
    }
}

MAPISession::MAPISession(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MAPISession"));
}

void MAPISession::SignOn()
{
    // Id 1 only when a client program is known; 0 means no session.
    m_id = bv::mail::clientProgram().isEmpty() ? 0 : 1;
}

void MAPISession::SignOff()
{
    m_id = 0;
}

MAPIMessages::MAPIMessages(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MAPIMessages"));
}

void MAPIMessages::Compose()
{
    m_to.clear();
    m_attachments.clear();
    MsgSubject.clear();
    MsgNoteText.clear();
    MsgReceiptRequested = false;
}

void MAPIMessages::AddRecipient(const QString &address)
{
    m_to << address;
}

void MAPIMessages::AddAttachment(const QString &path)
{
    m_attachments << path;
}

void MAPIMessages::Send(bool)
{
    bv::mail::ClientMessage m;
    m.to = m_to;
    m.subject = MsgSubject;
    m.body = MsgNoteText;
    m.readReceipt = MsgReceiptRequested;
    m.attachments = m_attachments;
    // The box tells the reason; what the client said goes to the mail's failure log.
    ClsCorreo::PasarAlPrograma(m);
}

bool EnviarPorMapi(const bv::MailAccount &cuenta, MAPISession *sesion, MAPIMessages *mensajes)
{
    if (sesion->SessionID() == 0)
        sesion->SignOn();
    // Still no session: return false before the message object is touched.
    if (sesion->SessionID() == 0)
        return false;
    const bv::MapiOutgoing &o = bv::mapiOutgoing();
    mensajes->SessionID = sesion->SessionID();
    mensajes->Compose();
    // Stops at the first empty entry, so entries after a gap are ignored.
    for (const QString &d : o.Destinatarios) {
        if (d.isEmpty())
            break;
        mensajes->AddRecipient(d);
    }
    mensajes->MsgSubject = o.Asunto;
    // An empty body is sent as a single space.
    mensajes->MsgNoteText = o.Cuerpo.isEmpty() ? QStringLiteral(" ") : o.Cuerpo;
    mensajes->MsgReceiptRequested = o.AcuseRecibo;
    for (const QString &a : o.Adjuntos) {
        if (a.isEmpty())
            break;
        mensajes->AddAttachment(a);
    }
    try {
        // Send ignores this flag; the client always opens the message.
        mensajes->Send(cuenta.VisMsg);
    } catch (...) {
        // The session is closed before rethrowing, so the next call signs on afresh.
        sesion->SignOff();
        throw;
    }
    // Lets pending events run before the session is closed.
    QCoreApplication::processEvents();
    sesion->SignOff();
    return true;
}
