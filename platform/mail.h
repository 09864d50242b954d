#pragma once
// Sending mail: an SMTP client (libcurl) for HTML messages with attachments, embedded images
// and blind copies, and the hand-off of a message to the desktop's mail client (xdg-email),
// which shows it to the user and cannot tell whether it was sent.

#include "bverror.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace bv::mail {

// Error numbers of a failed send (as the Windows mail component numbered them).
constexpr long ErrConexion = -2147220973;      // 0x80040213: server not reached
constexpr long ErrEnvio = -2147220975;         // 0x80040211: server refused the message
constexpr long ErrAutenticacion = -2147220971; // 0x80040215: login refused
constexpr long ErrSinDestinatario = -2147220980; // 0x8004020C: no recipient
constexpr long ErrFichero = -2147024894;       // 0x80070002: file not found or unreadable
constexpr long ErrCancelado = -2147467260;     // 0x80004004: cancelled by the user

struct Account
{
    QString server;
    int port = 25;
    bool authenticate = true;  // sends user and password when a user is given
    QString user;
    QString password;
    bool ssl = false;          // implicit-TLS port (465): TLS from the start; other ports:
                               // STARTTLS required, and a server without it is refused
    int connectTimeout = 60;   // seconds: to connect, for each answer of the server, and the
                               // longest pause of a transfer
};

// An image the HTML body shows as cid:<contentId>.
struct RelatedPart
{
    QString contentId;
    QString path;
};

struct Message
{
    QString from;
    QStringList bcc;           // envelope recipients only; the headers name nobody
    QString subject;
    QString html;
    QStringList attachments;   // file paths
    QList<RelatedPart> related;
    bool readReceipt = false;  // Disposition-Notification-To the sender
    // The attachments must be regular files of this user's standing under their own names (a
    // copy this run made in a folder others may write to): a link or another user's file is
    // refused. Otherwise any regular file is taken, through a link too.
    bool ownAttachments = false;
};

// A message's attachments and images, each opened once, without blocking, as regular files
// (see Message::ownAttachments); the send reads them from these open files, never again by
// name. Throws BvError (ErrFichero) naming the first file refused, before anything connects.
class OpenFiles
{
public:
    explicit OpenFiles(const Message &message);
    ~OpenFiles();
    OpenFiles(const OpenFiles &) = delete;
    OpenFiles &operator=(const OpenFiles &) = delete;

    struct File;

private:
    friend void send(const Account &, const Message &, OpenFiles &, const std::atomic<bool> *);
    std::vector<std::unique_ptr<File>> m_attachments;
    std::vector<std::unique_ptr<File>> m_related;
};

// The addresses of a recipients text ("a@x.es; Name <b@y.es>, c@z.es").
QStringList splitAddresses(const QString &text);

// Sends the message with its files opened by OpenFiles(message). Header values holding CR or
// LF (sender, recipients, subject, image ids) are refused before connecting. A file is sent as
// long as it was when opened; one cut shorter meanwhile ends the send unfinished (ErrFichero). Throws BvError
// (numbers above) when the message was not accepted; its description is a Spanish sentence
// naming the server, the library's own text in brackets. While the transfer runs, the
// caller's event loop keeps painting windows; user input is held back, unless `cancel` is
// given: then input goes on (the caller shows a modal window whose button sets the flag) and
// a set flag ends the transfer at once with ErrCancelado.
void send(const Account &account, const Message &message, OpenFiles &files,
          const std::atomic<bool> *cancel = nullptr);

// A certificate bundle trusted besides the system's (a test server's own certificate).
void setCaFile(const QString &path);

// The port on which TLS starts with the connection: 465. Tests, whose server cannot listen on
// a privileged port, move it; 0 puts 465 back.
void setImplicitTlsPort(int port);
int implicitTlsPort();

// A message for the mail client.
struct ClientMessage
{
    QStringList to;
    QString subject;
    QString body;               // plain text
    bool readReceipt = false;   // the hand-off cannot ask for one
    QStringList attachments;
};

// The program of the hand-off: xdg-email from PATH unless set (tests put a stand-in here).
void setClientProgram(const QString &program);
// The program found, or the empty text when there is none.
QString clientProgram();

// Checks, without blocking, that `path` can go as an attachment: a regular file (through a link
// too), or with `own` a regular file of this user's standing under that name itself. Throws
// BvError (ErrFichero, from `origin`) naming it otherwise.
void checkAttachment(const QString &path, bool own, const QString &origin);

// Gives the message to the mail client, which opens it for the user to send. Each attachment
// must be a regular file (through a link too), checked without blocking; the client reads it
// by its name. Throws BvError when there is no client, an attachment is refused (ErrFichero,
// naming it), the client cannot start or it refuses the message (its exit code in the text);
// the description is one Spanish sentence, and what the client said is the error's help text
// (BvError::ayuda()), for the caller's log.
void handOff(const ClientMessage &message);

} // namespace bv::mail
