#include "mail.h"

#include "clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace bv::mail {

namespace {

const QString kOrigen = QStringLiteral("CDO.Message.1");

QString g_caFile;
QString g_clientProgram;
int g_implicitTlsPort = 465;

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// RFC 2047 encoded words (UTF-8, base64), split on character boundaries.
QByteArray encodeHeader(const QString &text)
{
    if (isAscii(text))
        return text.toUtf8();
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch = text.mid(i++, 2);
        const QByteArray b = ch.toUtf8();
        if (chunk.size() + b.size() > 45)
            flush();
        chunk += b;
    }
    flush();
    return out;
}

QString bareAddress(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1).trimmed();
    return text.trimmed();
}

// A display name as a phrase: a word outside ASCII goes as an encoded word, a run of such
// words as one (their blanks inside it, which readers keep), the other words as they are. A
// name with characters that a phrase cannot hold bare is encoded whole. Long lines are folded.
QByteArray encodePhrase(const QString &name)
{
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]"));
    if (name.contains(specials))
        return encodeHeader(name);
    QByteArray out;
    qsizetype line = 6;  // "From: "
    auto add = [&](const QByteArray &token) {
        if (!out.isEmpty()) {
            const qsizetype first = token.contains('\n') ? token.indexOf('\r') : token.size();
            if (line + 1 + first > 76) {
                out += "\r\n ";
                line = 1;
            } else {
                out += ' ';
                ++line;
            }
        }
        out += token;
        const qsizetype nl = out.lastIndexOf('\n');
        line = nl < 0 ? line + token.size() : out.size() - nl - 1;
    };
    QString run;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (isAscii(word)) {
            if (!run.isEmpty())
                add(encodeHeader(run));
            run.clear();
            add(word.toUtf8());
        } else {
            run += (run.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
    }
    if (!run.isEmpty())
        add(encodeHeader(run));
    return out;
}

// A mailbox header value: the display name as a phrase, the address itself as it is.
QByteArray mailboxHeader(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('<'));
    if (open <= 0 || isAscii(t))
        return t.toUtf8();
    QString name = t.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return encodePhrase(name) + " <" + bareAddress(t).toUtf8() + ">";
}

struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct EasyDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter
{
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist &list, const QByteArray &item)
{
    curl_slist *l = curl_slist_append(list.get(), item.constData());
    if (l) {
        list.release();
        list.reset(l);
    }
}

QByteArray mimeType(const QString &path)
{
    static QMimeDatabase db;
    return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

// A line break in a header value would let the value add headers (or a body) of its own.
void checkHeaderValue(const QString &value, const QString &what)
{
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw BvError(ErrEnvio, kOrigen,
                      QStringLiteral("El mensaje no se ha enviado: %1 contiene un salto de línea.").arg(what));
}

void checkReadable(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw BvError(ErrFichero, kOrigen, QStringLiteral("No se encuentra el fichero %1.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw BvError(ErrFichero, kOrigen,
                      QStringLiteral("No se puede leer el fichero %1 (%2).").arg(path, f.errorString()));
}

// A quoted parameter value: an ASCII name as it is (quote and backslash escaped), any other
// as encoded words, which most readers decode there too.
QByteArray quotedName(const QString &name)
{
    QByteArray v = isAscii(name) ? name.toUtf8() : encodeHeader(name);
    if (isAscii(name)) {
        v.replace('\\', "\\\\");
        v.replace('"', "\\\"");
    }
    return '"' + v + '"';
}

// The RFC 2231 form of a parameter value: UTF-8, every byte outside the token characters
// percent-encoded.
QByteArray extendedValue(const QString &name)
{
    static const QByteArray keep = "!#$&+-.^_`|~";
    QByteArray out = "UTF-8''";
    for (const char c : name.toUtf8()) {
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || keep.contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// Adds a file part; curl reads it while sending. An attachment carries its file name in
// Content-Type (name) and Content-Disposition (filename, plus filename* in RFC 2231 form for a
// name outside ASCII), every header in ASCII.
void addFilePart(curl_mime *mime, const QString &path, bool inline_, const QString &contentId)
{
    curl_mimepart *part = curl_mime_addpart(mime);
    curl_mime_filedata(part, QFile::encodeName(path).constData());
    curl_mime_encoder(part, "base64");
    Slist headers;
    if (inline_) {
        curl_mime_type(part, mimeType(path).constData());
        append(headers, "Content-ID: <" + contentId.toUtf8() + ">");
        append(headers, "Content-Disposition: inline");
    } else {
        const QString name = QFileInfo(path).fileName();
        const QByteArray type = mimeType(path) + ";\r\n name=" + quotedName(name);
        curl_mime_type(part, type.constData());
        QByteArray disposition = "Content-Disposition: attachment;\r\n filename=" + quotedName(name);
        if (!isAscii(name))
            disposition += ";\r\n filename*=" + extendedValue(name);
        append(headers, disposition);
    }
    curl_mime_headers(part, headers.release(), 1);
}

// The failure as a Spanish sentence naming the server; curl's text and the server's answer
// code follow in brackets.
BvError failure(CURLcode code, long response, const char *detail, const QString &server, int timeout)
{
    QString library = QString::fromUtf8(detail).trimmed();
    if (library.isEmpty())
        library = QString::fromUtf8(curl_easy_strerror(code));
    if (response > 0)
        library += QStringLiteral("; respuesta del servidor: %1").arg(response);
    const QString tail = QStringLiteral(" [") + library + QLatin1Char(']');
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return BvError(ErrConexion, kOrigen,
                       QStringLiteral("No se encuentra el servidor de correo %1.").arg(server) + tail);
    case CURLE_COULDNT_CONNECT:
        return BvError(ErrConexion, kOrigen,
                       QStringLiteral("El servidor de correo %1 no admite la conexión.").arg(server) + tail);
    case CURLE_OPERATION_TIMEDOUT:
        return BvError(ErrConexion, kOrigen,
                       QStringLiteral("El servidor de correo %1 no ha respondido en %2 segundos.")
                               .arg(server)
                               .arg(timeout)
                           + tail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
        return BvError(ErrConexion, kOrigen,
                       QStringLiteral("No se ha podido establecer una conexión segura (SSL) con el servidor de "
                                      "correo %1.")
                               .arg(server)
                           + tail);
    case CURLE_LOGIN_DENIED:
        return BvError(ErrAutenticacion, kOrigen,
                       QStringLiteral("El servidor de correo %1 ha rechazado el usuario o la contraseña.").arg(server)
                           + tail);
    case CURLE_ABORTED_BY_CALLBACK:
        return BvError(ErrCancelado, kOrigen, QStringLiteral("Se ha cancelado el envío."));
    default:
        return BvError(ErrEnvio, kOrigen,
                       QStringLiteral("El servidor de correo %1 no ha aceptado el mensaje.").arg(server) + tail);
    }
}

// Ends the transfer when the caller's flag is set; called by curl at least once a second.
int progress(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

} // namespace

QStringList splitAddresses(const QString &text)
{
    QStringList out;
    for (const QString &item : text.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString a = bareAddress(item);
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

void setCaFile(const QString &path)
{
    g_caFile = path;
}

void setImplicitTlsPort(int port)
{
    g_implicitTlsPort = port > 0 ? port : 465;
}

int implicitTlsPort()
{
    return g_implicitTlsPort;
}

void send(const Account &account, const Message &message, const std::atomic<bool> *cancel)
{
    checkHeaderValue(message.from, QStringLiteral("el remitente"));
    checkHeaderValue(message.subject, QStringLiteral("el asunto"));
    for (const QString &r : message.bcc)
        checkHeaderValue(r, QStringLiteral("la lista de destinatarios"));
    for (const RelatedPart &r : message.related)
        checkHeaderValue(r.contentId, QStringLiteral("el nombre de una imagen"));
    for (const QString &p : message.attachments)
        checkReadable(p);
    for (const RelatedPart &r : message.related)
        checkReadable(r.path);
    QStringList recipients;
    for (const QString &r : message.bcc)
        recipients << splitAddresses(r);
    if (recipients.isEmpty())
        throw BvError(ErrSinDestinatario, kOrigen,
                      QStringLiteral("Se requiere al menos un destinatario, pero no se encontró ninguno."));

    initCurl();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw BvError(ErrEnvio, kOrigen, QStringLiteral("No se pudo preparar el envío."));
    CURL *c = curl.get();

    const bool implicitTls = account.ssl && account.port == g_implicitTlsPort;
    const QByteArray url = (implicitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
                           + account.server.trimmed().toUtf8() + ':'
                           + QByteArray::number(account.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, account.ssl ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    const QByteArray caFile = QFile::encodeName(g_caFile);
    if (!g_caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (account.authenticate && !account.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // The same limit to connect, for every answer of the server and for a stalled transfer.
    const long limit = account.connectTimeout > 0 ? account.connectTimeout : 60;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limit);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(cancel));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const QString from = bareAddress(message.from);
    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    Slist rcpt;
    for (const QString &r : recipients)
        append(rcpt, "<" + r.toUtf8() + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    // Headers: nobody in To or Cc; every recipient is a blind copy.
    Slist headers;
    const QDateTime now = bv::Clock::now();
    const int off = now.offsetFromUtc() / 60;
    append(headers, "Date: "
                        + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1()
                        + (off < 0 ? "-" : "+")
                        + QByteArray::number(qAbs(off) / 60).rightJustified(2, '0')
                        + QByteArray::number(qAbs(off) % 60).rightJustified(2, '0'));
    append(headers, "From: " + mailboxHeader(message.from));
    append(headers, "Subject: " + encodeHeader(message.subject));
    const QString domain = from.contains(QLatin1Char('@')) ? from.section(QLatin1Char('@'), -1)
                                                          : QStringLiteral("localhost");
    append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()
                        + "@" + domain.toUtf8() + ">");
    if (message.readReceipt)
        append(headers, "Disposition-Notification-To: " + mailboxHeader(message.from));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // Body: the HTML (with its images in a related part), then the attachments.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    const QByteArray html = message.html.toUtf8();
    auto addHtml = [&html](curl_mime *m) {
        curl_mimepart *part = curl_mime_addpart(m);
        curl_mime_data(part, html.constData(), size_t(html.size()));
        curl_mime_type(part, "text/html; charset=UTF-8");
        curl_mime_encoder(part, "quoted-printable");
    };
    if (message.related.isEmpty()) {
        addHtml(mime.get());
    } else {
        curl_mime *related = curl_mime_init(c);
        addHtml(related);
        for (const RelatedPart &r : message.related)
            addFilePart(related, r.path, true, r.contentId);
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_subparts(part, related);
        curl_mime_type(part, "multipart/related");
    }
    for (const QString &p : message.attachments)
        addFilePart(mime.get(), p, false, {});
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    CURLcode code = CURLE_OK;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&] { code = curl_easy_perform(c); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        if (!worker->isFinished())
            loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        worker->wait();
    } else {
        code = curl_easy_perform(c);
    }
    if (code != CURLE_OK) {
        long response = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        throw failure(code, response, errorBuffer,
                      account.server.trimmed() + QLatin1Char(':') + QString::number(account.port), int(limit));
    }
}

void setClientProgram(const QString &program)
{
    g_clientProgram = program;
}

QString clientProgram()
{
    if (!g_clientProgram.isEmpty())
        return QFileInfo(g_clientProgram).isExecutable() ? g_clientProgram : QString();
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

void handOff(const ClientMessage &message)
{
    const QString program = clientProgram();
    if (program.isEmpty())
        throw BvError(ErrConexion, QStringLiteral("MAPI"),
                      QStringLiteral("No hay ningún programa de correo electrónico instalado."));
    for (const QString &p : message.attachments)
        checkReadable(p);
    QStringList args{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    args << QStringLiteral("--body") << message.body;
    for (const QString &p : message.attachments)
        args << QStringLiteral("--attach") << QFileInfo(p).absoluteFilePath();
    for (const QString &r : message.to)
        args << bareAddress(r);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, args);
    if (!proc.waitForStarted(10000))
        throw BvError(ErrConexion, QStringLiteral("MAPI"),
                      QStringLiteral("No se pudo abrir el programa de correo electrónico."));
    // The client usually returns once the message window is open.
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    if (QCoreApplication::instance() && proc.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    else
        proc.waitForFinished(-1);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        throw BvError(ErrEnvio, QStringLiteral("MAPI"),
                      QStringLiteral("El programa de correo electrónico no aceptó el mensaje (código %1). ")
                              .arg(proc.exitCode())
                          + QString::fromLocal8Bit(proc.readAll()).trimmed());
}

} // namespace bv::mail
