#pragma once
// How the current user sends mail (table ConfMail of the main database), and the hand-off of
// a message to the workstation's mail client.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

namespace bv {

// The mail settings of the current user, as the lookup finds them.
struct MailAccount
{
    enum Mode { None = 0, MailClient = 1, OwnAccount = 2, GeneralAccount = 3 };
    qint32 modo = None;
    QString Email;
    QString Smtp;
    qint32 Puerto = 0;
    bool Ssl = false;
    QString Usuario;
    QString Password;   // scrambled, as stored
    bool Outlook = false;  // only in mode 3: the general row uses the mail client
    bool VisMsg = false;   // the client shows the message before sending
};

// The outgoing message for the mail client, filled by the caller before EnviarPorMapi.
// Entries are used from index 0 up to the first empty one.
struct MapiOutgoing
{
    std::array<QString, 100> Destinatarios;
    QString Asunto;
    QString Cuerpo;
    bool AcuseRecibo = false;
    std::array<QString, 100> Adjuntos;

    void clear() { *this = MapiOutgoing(); }
};
MapiOutgoing &mapiOutgoing();

} // namespace bv

// The mail-client session of a form: signed on when a mail client is available.
class MAPISession : public QObject
{
    Q_OBJECT
public:
    explicit MAPISession(QObject *parent = nullptr);
    qint32 SessionID() const { return m_id; }
    void SignOn();
    void SignOff();

private:
    qint32 m_id = 0;
};

// One message composed for the mail client.
class MAPIMessages : public QObject
{
    Q_OBJECT
public:
    explicit MAPIMessages(QObject *parent = nullptr);
    qint32 SessionID = 0;
    void Compose();
    void AddRecipient(const QString &address);
    QString MsgSubject;
    QString MsgNoteText;
    bool MsgReceiptRequested = false;
    void AddAttachment(const QString &path);
    // Hands the message to the client, which always opens it for the user (the hand-off cannot
    // send unseen). Throws BvError when the client refuses it, logged first in the mail's
    // failure log with what the client said.
    void Send(bool dialog);

    QStringList recipients() const { return m_to; }
    QStringList attachments() const { return m_attachments; }

private:
    QStringList m_to;
    QStringList m_attachments;
};

// The mail settings of AppState CodUsu for AppState LetraAplicacion on the connection. Any
// error is shown ("Error: <number>. <description>") and gives the empty record (mode 0).
bv::MailAccount BuscarCuentaCorreo(const QString &cadena);

// Sends bv::mapiOutgoing() through the mail client; False when no client session could be
// opened. Errors of the client reach the caller.
bool EnviarPorMapi(const bv::MailAccount &cuenta, MAPISession *sesion, MAPIMessages *mensajes);
