/*
 * Sends HTML mail over SMTP through libcurl, and hands plain messages to a desktop mail client
 * program. OpenFiles opens every attachment and image once. send then checks the header values and
 * that the open files match the message, builds the envelope, the headers and a MIME tree whose
 * file parts curl pulls through File::read and File::seek, and runs curl_easy_perform. When an
 * application exists, that call runs on a worker thread while a local event loop spins; a file cut
 * short is reported before any curl error. The CA file, the implicit-TLS port and the client
 * program are module globals, set by their setters and read at each send or hand-off.
 */
#include "mail.h"

#include "clock.h"
#include "safefiles.h"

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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace bv::mail {

// An open file that curl reads a part from, in blocks of its own: curl asks for a few hundred
// bytes at a time while it encodes.
struct OpenFiles::File
{
    // Used for the part's file name, its MIME type and the error text when the file is cut short.
    QString path;
    QFile file;
    // read never gives more than this, so a file that grows after opening still sends only its
    // first `size` bytes.
    curl_off_t size = 0;      // as it was opened: what is sent
    // Bytes given to curl so far; read stops at `size`, and seek moves it back.
    curl_off_t sent = 0;
    // Holds up to one 256 KiB block read from the file; curl's smaller requests are served from
    // it.
    QByteArray buffer;
    qsizetype at = 0;         // next byte of buffer to give
    // send checks this after the transfer, before curl's own code, so that a short file is
    // reported as ErrFichero.
    bool changed = false;     // it ended before its size, or could not be read

    // curl's read callback. Example: a 1000-byte file and a 300-byte request read the whole file
    // into the buffer (up to 262144 bytes asked) and return 300. After 900 bytes are sent, a
    // request returns 100; the next call returns 0, which ends the part.
    static size_t read(char *out, size_t size, size_t count, void *arg)
    {
        auto *f = static_cast<File *>(arg);
        // Caps the request at what is left of the size taken at opening; zero left means the part
        // is complete.
        const curl_off_t want = std::min<curl_off_t>(curl_off_t(size * count), f->size - f->sent);
        if (want <= 0)
            return 0;
        // The buffer is used up or not yet filled, so the next block is read from the file's
        // current position.
        if (f->at >= f->buffer.size()) {
            f->buffer.resize(256 * 1024);
            const qint64 n = f->file.read(f->buffer.data(), f->buffer.size());
            // End of file or a read error before `size` bytes: the transfer is aborted rather than
            // sending a short part.
            if (n <= 0) {
                f->changed = true;
                return CURL_READFUNC_ABORT;
            }
            f->buffer.resize(n);
            f->at = 0;
        }
        // May give less than curl asked when the buffer holds fewer bytes; curl calls again for
        // the rest.
        const qsizetype n = qsizetype(std::min<curl_off_t>(want, f->buffer.size() - f->at));
        std::memcpy(out, f->buffer.constData() + f->at, size_t(n));
        f->at += n;
        f->sent += n;
        return size_t(n);
    }

    // curl's seek callback, used when curl needs to restart the part. Only absolute offsets inside
    // the part are taken.
    static int seek(void *arg, curl_off_t offset, int origin)
    {
        auto *f = static_cast<File *>(arg);
        if (origin != SEEK_SET || offset < 0 || offset > f->size || !f->file.seek(offset))
            return CURL_SEEKFUNC_CANTSEEK;
        f->sent = offset;
        // Drops buffered bytes from the old position, so the next read refills from the new
        // offset.
        f->buffer.clear();
        f->at = 0;
        return CURL_SEEKFUNC_OK;
    }
};

namespace {

// The origin named in every BvError raised by send.
const QString kOrigen = QStringLiteral("CDO.Message.1");

// Empty means curl uses only its default certificates.
QString g_caFile;
// Empty means clientProgram looks for xdg-email on PATH.
QString g_clientProgram;
int g_implicitTlsPort = 465;

// curl_global_init runs once per process, before the first easy handle; call_once keeps concurrent
// first sends from racing.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Printable ASCII plus tab. Other control characters, DEL (127) and anything above it give false,
// e.g. "Año" because of ñ.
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
    // Plain ASCII text needs no encoding and goes unchanged.
    if (isAscii(text))
        return text.toUtf8();
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Each encoded word after the first starts a folded continuation line.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    // A surrogate pair is taken as one character, so its UTF-8 bytes never straddle two encoded
    // words.
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch = text.mid(i++, 2);
        const QByteArray b = ch.toUtf8();
        // 45 bytes give 60 base64 characters; with the 12 of "=?UTF-8?B?" and "?=" a word is 72
        // long and fits a 76-column line.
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
    // Characters that a phrase cannot hold bare force the whole name into encoded words.
    static const QRegularExpression specials(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]"));
    if (name.contains(specials))
        return encodeHeader(name);
    QByteArray out;
    // The column count starts after the header name, so the first fold is measured on the real
    // line.
    qsizetype line = 6;  // "From: "
    // Measures only the token's first line (up to its CR) against the 76 columns. It folds before
    // the token when the token would overflow, then takes the column from the text after the last
    // newline written.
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
    // Example "Ana María Ruiz": "Ana" goes bare, "María" opens a run, and "Ruiz" flushes that run
    // as one encoded word before going bare itself.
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
    // Text with no name before '<' (including no '<' at all) or wholly ASCII goes unchanged. A
    // quoted name loses its quotes before it is encoded.
    const QString t = text.trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('<'));
    if (open <= 0 || isAscii(t))
        return t.toUtf8();
    QString name = t.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return encodePhrase(name) + " <" + bareAddress(t).toUtf8() + ">";
}

// These deleters free the curl objects on every way out of send, including throws.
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

// curl_slist_append returns the list head, often the same pointer; release before reset keeps
// reset from freeing that head. On a null return the list stays as it was.
void append(Slist &list, const QByteArray &item)
{
    curl_slist *l = curl_slist_append(list.get(), item.constData());
    if (l) {
        list.release();
        list.reset(l);
    }
}

// Chosen by file name extension only, not content; an unknown extension gives Qt's default type.
QByteArray mimeType(const QString &path)
{
    static QMimeDatabase db;
    return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
}

// A line break in a header value would let the value add headers (or a body) of its own.
void checkHeaderValue(const QString &value, const QString &what)
{
    // Called before curl is set up, so a refused value never reaches a server.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw BvError(ErrEnvio, kOrigen,
                      QStringLiteral("El mensaje no se ha enviado: %1 contiene un salto de línea.").arg(what));
}

// Opens a file to send into `file`, without blocking: a regular file (through a link too), or
// with `own` a regular file of this user's standing under that name itself. Throws naming it.
void openToSend(const QString &path, bool own, QFile &file, const QString &origin)
{
    using bv::safefiles::ReadState;
    // errno is cleared before the open and read right after it, so the Unreadable text reports
    // that open's error.
    errno = 0;
    const ReadState state = own ? bv::safefiles::openOwnForReading(path, file)
                                : bv::safefiles::openForReading(path, file);
    const int error = errno;
    switch (state) {
    case ReadState::Ok:
        return;
    case ReadState::Missing:
        throw BvError(ErrFichero, origin, QStringLiteral("No se encuentra el fichero adjunto %1.").arg(path));
    case ReadState::Unreadable:
        throw BvError(ErrFichero, origin,
                      QStringLiteral("No se puede leer el fichero adjunto %1 (%2).").arg(path, qt_error_string(error)));
    // Both refusals share one message, whose explanation depends on `own`.
    case ReadState::NotRegular:
    case ReadState::Foreign:
        break;
    }
    const QString why = own ? bv::safefiles::refusalText(path, state) : bv::safefiles::notRegularText(path);
    throw BvError(ErrFichero, origin, QStringLiteral("El fichero adjunto no se puede enviar: %1.").arg(why));
}

// A quoted parameter value: an ASCII name as it is (quote and backslash escaped), any other
// as encoded words, which most readers decode there too.
QByteArray quotedName(const QString &name)
{
    // Only the ASCII form is escaped; encoded words hold neither quote nor backslash.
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
    // Example: "año" gives "UTF-8''a%C3%B1o".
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

// Adds a file part; curl reads it from the open file while sending. An attachment carries its
// file name in Content-Type (name) and Content-Disposition (filename, plus filename* in RFC 2231
// form for a name outside ASCII), every header in ASCII.
void addFilePart(curl_mime *mime, OpenFiles::File &file, bool inline_, const QString &contentId)
{
    const QString &path = file.path;
    curl_mimepart *part = curl_mime_addpart(mime);
    // The File is curl's callback argument, so it must live until the transfer ends; OpenFiles
    // owns it. The part size is the size taken at opening, the same cap read keeps.
    curl_mime_data_cb(part, file.size, &OpenFiles::File::read, &OpenFiles::File::seek, nullptr, &file);
    curl_mime_encoder(part, "base64");
    Slist headers;
    if (inline_) {
        curl_mime_type(part, mimeType(path).constData());
        append(headers, "Content-ID: <" + contentId.toUtf8() + ">");
        append(headers, "Content-Disposition: inline");
    } else {
        const QString name = QFileInfo(path).fileName();
        // The name parameter goes on a folded continuation line after the type.
        const QByteArray type = mimeType(path) + ";\r\n name=" + quotedName(name);
        curl_mime_type(part, type.constData());
        QByteArray disposition = "Content-Disposition: attachment;\r\n filename=" + quotedName(name);
        if (!isAscii(name))
            disposition += ";\r\n filename*=" + extendedValue(name);
        append(headers, disposition);
    }
    // With its last argument 1, curl takes ownership of the list, so the local holder lets it go.
    curl_mime_headers(part, headers.release(), 1);
}

// The failure as a Spanish sentence naming the server; curl's text and the server's answer
// code follow in brackets.
BvError failure(CURLcode code, long response, const char *detail, const QString &server, int timeout)
{
    // curl's error buffer is preferred; when it is empty, the generic text for the code is used. A
    // server reply code is added only when one was received.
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
    // A cancellation gets no bracketed detail.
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
    // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which failure turns into
    // ErrCancelado.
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
    // Zero or a negative port restores 465.
    g_implicitTlsPort = port > 0 ? port : 465;
}

int implicitTlsPort()
{
    return g_implicitTlsPort;
}

// Files are opened in message order; if one is refused, the throw unwinds and closes those already
// opened. Images are always opened with own set to false.
OpenFiles::OpenFiles(const Message &message)
{
    auto open = [](const QString &path, bool own) {
        auto f = std::make_unique<File>();
        f->path = path;
        openToSend(path, own, f->file, kOrigen);
        f->size = curl_off_t(f->file.size());
        return f;
    };
    for (const QString &p : message.attachments)
        m_attachments.push_back(open(p, message.ownAttachments));
    for (const RelatedPart &r : message.related)
        m_related.push_back(open(r.path, false));
}

OpenFiles::~OpenFiles() = default;

void send(const Account &account, const Message &message, OpenFiles &files, const std::atomic<bool> *cancel)
{
    // Recipients are checked too because they go into the envelope commands. All checks run before
    // curl is touched.
    checkHeaderValue(message.from, QStringLiteral("el remitente"));
    checkHeaderValue(message.subject, QStringLiteral("el asunto"));
    for (const QString &r : message.bcc)
        checkHeaderValue(r, QStringLiteral("la lista de destinatarios"));
    for (const RelatedPart &r : message.related)
        checkHeaderValue(r.contentId, QStringLiteral("el nombre de una imagen"));
    // Only the counts are compared with the message; the files are taken in the same order.
    if (qsizetype(files.m_attachments.size()) != message.attachments.size()
        || qsizetype(files.m_related.size()) != message.related.size())
        throw BvError(ErrFichero, kOrigen, QStringLiteral("Los ficheros abiertos no son los del mensaje."));
    QStringList recipients;
    for (const QString &r : message.bcc)
        recipients << splitAddresses(r);
    // Empty or blank recipient texts all count as none.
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
    // No credentials are sent when the user is empty, even with authenticate set.
    if (account.authenticate && !account.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // The same limit to connect, for every answer of the server and for a stalled transfer.
    const long limit = account.connectTimeout > 0 ? account.connectTimeout : 60;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    // With limit 60, a transfer that stays under 1 byte/s for 60 seconds ends with a timeout.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limit);
    // Keeps curl from using signals, since perform may run on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The progress callback is installed only when there is a flag to watch.
    if (cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(cancel));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    // The envelope sender is the bare address, whatever display name the header carries.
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
    // Minutes from UTC: 120 gives "+0200", -270 gives "-0430".
    const int off = now.offsetFromUtc() / 60;
    append(headers, "Date: "
                        + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1()
                        + (off < 0 ? "-" : "+")
                        + QByteArray::number(qAbs(off) / 60).rightJustified(2, '0')
                        + QByteArray::number(qAbs(off) % 60).rightJustified(2, '0'));
    append(headers, "From: " + mailboxHeader(message.from));
    append(headers, "Subject: " + encodeHeader(message.subject));
    // The Message-ID domain is the text after the sender's last '@', or localhost when there is no
    // '@'.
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
    // Without images, the HTML sits directly in the top-level MIME. Otherwise a multipart/related
    // part wraps the HTML and its images in order. Attachments follow either way.
    if (message.related.isEmpty()) {
        addHtml(mime.get());
    } else {
        curl_mime *related = curl_mime_init(c);
        addHtml(related);
        for (qsizetype i = 0; i < message.related.size(); ++i)
            addFilePart(related, *files.m_related[size_t(i)], true, message.related[i].contentId);
        curl_mimepart *part = curl_mime_addpart(mime.get());
        // The related MIME is then owned by this part and freed with the top-level MIME.
        curl_mime_subparts(part, related);
        curl_mime_type(part, "multipart/related");
    }
    for (const auto &f : files.m_attachments)
        addFilePart(mime.get(), *f, false, {});
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // curl fills this with its own text on failure; failure() prefers it.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    CURLcode code = CURLE_OK;
    // With an application, perform runs on a worker thread while a local loop keeps windows
    // painted. User input is let through only when a cancel flag exists.
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&] { code = curl_easy_perform(c); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        // A transfer already finished skips the loop; wait then joins the thread before its
        // results are read.
        if (!worker->isFinished())
            loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        worker->wait();
    } else {
        // Without an application, the calling thread blocks for the whole transfer.
        code = curl_easy_perform(c);
    }
    // A file that ended early or could not be read: the message was not completed.
    for (const auto *list : {&files.m_attachments, &files.m_related})
        for (const auto &f : *list)
            if (f->changed)
                throw BvError(ErrFichero, kOrigen,
                              QStringLiteral("No se ha podido leer entero el fichero adjunto %1 al enviarlo: el "
                                             "mensaje no se ha enviado.")
                                  .arg(f->path));
    if (code != CURLE_OK) {
        long response = 0;
        // The last reply code the server sent, or 0 if none arrived.
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        throw failure(code, response, errorBuffer,
                      account.server.trimmed() + QLatin1Char(':') + QString::number(account.port), int(limit));
    }
}

void setClientProgram(const QString &program)
{
    g_clientProgram = program;
}

// A set program is used only if it is executable, with no fallback to PATH. Unset, it is xdg-email
// found on PATH, or empty.
QString clientProgram()
{
    if (!g_clientProgram.isEmpty())
        return QFileInfo(g_clientProgram).isExecutable() ? g_clientProgram : QString();
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

void checkAttachment(const QString &path, bool own, const QString &origin)
{
    QFile file;
    // The file is opened only to check it and is closed when `file` goes out of scope.
    openToSend(path, own, file, origin);
}

void handOff(const ClientMessage &message)
{
    // The client is found and every attachment checked before anything starts.
    const QString program = clientProgram();
    if (program.isEmpty())
        throw BvError(ErrConexion, QStringLiteral("MAPI"),
                      QStringLiteral("No hay ningún programa de correo electrónico instalado."));
    for (const QString &p : message.attachments)
        checkAttachment(p, false, QStringLiteral("MAPI"));
    // Subject only when non-empty, body always, attachments as absolute paths and recipients last
    // as bare addresses.
    QStringList args{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    args << QStringLiteral("--body") << message.body;
    for (const QString &p : message.attachments)
        args << QStringLiteral("--attach") << QFileInfo(p).absoluteFilePath();
    for (const QString &r : message.to)
        args << bareAddress(r);
    QProcess proc;
    // Merged channels let readAll collect both output and error text for the help text.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, args);
    // Gives the program ten seconds to start.
    if (!proc.waitForStarted(10000))
        throw BvError(ErrConexion, QStringLiteral("MAPI"),
                      QStringLiteral("No se pudo abrir el programa de correo electrónico."),
                      program + QStringLiteral(": ") + proc.errorString());
    // The client usually returns once the message window is open.
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // Waits in a local loop while the program runs, or blocks when it already ended or there is no
    // application.
    if (QCoreApplication::instance() && proc.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    else
        proc.waitForFinished(-1);
    // What it printed (often a long usage text, in English) is the detail, not the message.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        throw BvError(ErrEnvio, QStringLiteral("MAPI"),
                      QStringLiteral("El programa de correo electrónico no aceptó el mensaje (código %1).")
                          .arg(proc.exitCode()),
                      QString::fromLocal8Bit(proc.readAll()).trimmed());
}

} // namespace bv::mail
