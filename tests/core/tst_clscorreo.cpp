// The mail class against a loopback SMTP server: what reaches the server (blind copies,
// attachments, embedded images, receipt, login, TLS), the failure log, and the errors that
// reach the caller before anything is sent.
#include <QtTest>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "appstate.h"
#include "clock.h"
#include "clscorreo.h"
#include "cp1252.h"
#include "ficheros.h"
#include "smtptestserver.h"
#include "tuberia.h"

#include <unistd.h>

namespace {

// Reads the failure log as UTF-8 lines split on CRLF. A log that is missing gives an empty list,
// which the tests take to mean that nothing was logged; the empty item after the final CRLF is
// dropped so the count is the number of real lines.
QStringList logLines()
{
    QFile f(ClsCorreo::rutaLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // after the final CRLF
    return lines;
}

// A minimal message for the loopback server on the given port. The port is given as text, as the
// class takes it. The subject and body hold non-ASCII characters, and the body holds HTML, so
// encoding is exercised in every send.
void fill(ClsCorreo &c, int port)
{
    c.ServidorSMTP = QStringLiteral("127.0.0.1");
    c.Puerto = QString::number(port);
    c.De = QStringLiteral("oficina@asesoria.es");
    c.Para = QStringLiteral("soporte@brivane.es");
    c.Asunto = QStringLiteral("Incidencia en la nómina");
    c.Mensaje = QStringLiteral("<b>Hola</b></br>Año 2026");
}

} // namespace

// tmp receives the failure log (through RutaLogCorreo) and the files each test builds for
// attachments.
class TstClsCorreo : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

private slots:
    // resetAppState() comes first so that the log folder set next is not cleared; the old log is
    // removed so that logLines() sees only this test's entries. The CA file and the implicit TLS
    // port are global settings that tls and implicitTls change, so they go back to their defaults
    // here.
    void init()
    {
        resetAppState();
        appState().RutaLogCorreo = tmp.path();
        QFile::remove(ClsCorreo::rutaLog());
        bv::mail::setCaFile({});
        bv::mail::setImplicitTlsPort(0);
    }

    // A new object uses port "25", authentication on, SSL and receipt off, and company code 0.
    void defaults()
    {
        ClsCorreo c;
        QCOMPARE(c.Puerto, QStringLiteral("25"));
        QVERIFY(c.UsarAutentificacion);
        QVERIFY(!c.UsarSSL);
        QVERIFY(!c.AcuseRecibo);
        QCOMPARE(c.CodEmpresa, 0);
    }

    // Recipients are separated by ';', and a "Name <address>" form gives just its address to RCPT.
    // No recipient appears in any To, Cc or Bcc header, nor anywhere in the raw message, so every
    // recipient is a blind copy. A successful send writes no log.
    void sendsBlindCopies()
    {
        SmtpTestServer server;
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.Para = QStringLiteral("uno@a.es;Dos <dos@b.es>");
        QVERIFY(c.EnviarMail());
        const auto got = server.messages();
        QCOMPARE(got.size(), 1);
        const auto &m = got.first();
        QCOMPARE(m.rcpt, (QStringList{"uno@a.es", "dos@b.es"}));
        QCOMPARE(m.mailFrom, QStringLiteral("oficina@asesoria.es"));
        QVERIFY(m.summary["to"].isNull());
        QVERIFY(m.summary["cc"].isNull());
        QVERIFY(m.summary["bcc"].isNull());
        QVERIFY(!m.raw.contains("uno@a.es"));
        QCOMPARE(m.summary["subject"].toString(), QStringLiteral("Incidencia en la nómina"));
        QCOMPARE(m.summary["from"].toString(), QStringLiteral("oficina@asesoria.es"));
        QCOMPARE(m.summary["html"].toString().trimmed(), QStringLiteral("<b>Hola</b></br>Año 2026"));
        QVERIFY(m.summary["receipt"].isNull());
        QVERIFY(m.summary["attachments"].toArray().isEmpty());
        QVERIFY(!m.tls);
        QVERIFY(logLines().isEmpty());
    }

    // Each subject must come back unchanged from the server's decoded summary: the long row, four
    // repeats of the phrase, needs folding, and the empty row must stay empty rather than vanish.
    void subjects_data()
    {
        QTest::addColumn<QString>("asunto");
        QTest::newRow("plain") << "Copia de seguridad";
        QTest::newRow("accents") << "Incidencia en la nómina de diciembre";
        QTest::newRow("long, folded")
            << QString("Año fiscal: revisión de la declaración trimestral, ").repeated(4).trimmed();
        QTest::newRow("empty") << "";
    }
    void subjects()
    {
        QFETCH(QString, asunto);
        SmtpTestServer server;
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.Asunto = asunto;
        QVERIFY(c.EnviarMail());
        QCOMPARE(server.messages().value(0).summary["subject"].toString(), asunto);
    }

    // The sender's name outside ASCII goes as encoded words, as the subject does: every header
    // line is 7-bit, and the address stays readable as it is.
    void senders_data()
    {
        // Each row pairs the From value with what a reader decodes. A quoted ASCII name loses its
        // quotes, while a name with a comma and dots comes back quoted.
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("leido");
        QTest::newRow("address") << "oficina@asesoria.es" << "oficina@asesoria.es";
        QTest::newRow("ascii name") << "Asesoria Lopez <oficina@asesoria.es>"
                                    << "Asesoria Lopez <oficina@asesoria.es>";
        QTest::newRow("accents") << "Asesoría Núñez <oficina@asesoria.es>"
                                 << "Asesoría Núñez <oficina@asesoria.es>";
        QTest::newRow("quoted") << "\"Gestoría Peña\" <oficina@asesoria.es>"
                                << "Gestoría Peña <oficina@asesoria.es>";
        QTest::newRow("comma and dots") << "Asesoría Núñez, S.L. <oficina@asesoria.es>"
                                        << "\"Asesoría Núñez, S.L.\" <oficina@asesoria.es>";
        QTest::newRow("long, folded")
            << QString("Asesoría fiscal y laboral de la comarca ").repeated(3) + "<oficina@asesoria.es>"
            << QString("Asesoría fiscal y laboral de la comarca ").repeated(3).trimmed() + " <oficina@asesoria.es>";
    }
    // With AcuseRecibo on, the receipt header carries the same sender and is compared with quotes
    // ignored. MAIL FROM is always the bare address. Every byte of the header block, up to the
    // first blank line, must be below 128.
    void senders()
    {
        QFETCH(QString, de);
        QFETCH(QString, leido);
        SmtpTestServer server;
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.De = de;
        c.AcuseRecibo = true;
        QVERIFY(c.EnviarMail());
        const auto m = server.messages().value(0);
        QCOMPARE(m.mailFrom, QStringLiteral("oficina@asesoria.es"));
        QCOMPARE(m.summary["from"].toString(), leido);
        QCOMPARE(m.summary["receipt"].toString().remove('"'), QString(leido).remove('"'));
        const QByteArray cabecera = m.raw.left(m.raw.indexOf("\r\n\r\n"));
        for (char ch : cabecera)
            QVERIFY2(uchar(ch) < 128, cabecera.constData());
    }

    // The first file, 70000 bytes, has to run over many encoded lines. Both attachments arrive in
    // the order they were listed, each named by its file name without the folder. With AcuseRecibo
    // on, the receipt goes to the De address.
    void attachmentsAndReceipt()
    {
        SmtpTestServer server;
        QVERIFY(server.port);
        const QString a = tmp.filePath("copia C.zip"), b = tmp.filePath("resumen.txt");
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::WriteOnly));
        fa.write(QByteArray(70000, 'z'));
        fa.close();
        QVERIFY(fb.open(QIODevice::WriteOnly));
        fb.write("contenido");
        fb.close();

        ClsCorreo c;
        fill(c, server.port);
        c.Adjuntos = a + ";" + b;
        c.AcuseRecibo = true;
        QVERIFY(c.EnviarMail());
        const auto m = server.messages().value(0);
        const QJsonArray att = m.summary["attachments"].toArray();
        QCOMPARE(att.size(), 2);
        QCOMPARE(att[0].toObject()["name"].toString(), QStringLiteral("copia C.zip"));
        QCOMPARE(att[0].toObject()["size"].toInt(), 70000);
        QCOMPARE(att[1].toObject()["text"].toString(), QStringLiteral("contenido"));
        QCOMPARE(m.summary["receipt"].toString(), QStringLiteral("oficina@asesoria.es"));
    }

    // An attachment's name reaches every reader: the whole message is ASCII, the name is in
    // Content-Type and Content-Disposition, and one outside ASCII also goes in RFC 2231 form.
    void attachmentNames_data()
    {
        // Rows with accented and € names carry the exact filename* value expected. The long row
        // carries none, because it is checked only for the prefix, and the ASCII row has no
        // filename* at all.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("extended");  // the filename* value; empty: none
        QTest::newRow("acentos") << QStringLiteral("Nómina marzo.pdf") << QByteArray("UTF-8''N%C3%B3mina%20marzo.pdf");
        QTest::newRow("eñe y euro") << QStringLiteral("Año 2026 (€).txt")
                                    << QByteArray("UTF-8''A%C3%B1o%202026%20%28%E2%82%AC%29.txt");
        QTest::newRow("largo") << QStringLiteral("Declaración trimestral del IVA — régimen simplificado, "
                                                 "señora Muñoz Ibáñez, 2026.pdf")
                               << QByteArray();
        QTest::newRow("ascii con comillas") << QStringLiteral("informe \"final\" v2.txt") << QByteArray();
    }
    // The attachment is created under the row's name and deleted after the send; everything else
    // is checked on the raw message kept by the server.
    void attachmentNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, extended);
        SmtpTestServer server;
        QVERIFY(server.port);
        const QString path = tmp.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("contenido");
        f.close();
        ClsCorreo c;
        fill(c, server.port);
        c.Adjuntos = path;
        QVERIFY(c.EnviarMail());
        QFile::remove(path);
        const auto m = server.messages().value(0);
        for (char ch : m.raw)
            QVERIFY2(uchar(ch) < 128, m.raw.constData());
        const QJsonArray att = m.summary["attachments"].toArray();
        QCOMPARE(att.size(), 1);
        QCOMPARE(att[0].toObject()["name"].toString(), name);
        // Replacing CRLF followed by a space with a single space joins folded header lines, so
        // each parameter can be found on one line.
        QByteArray unfolded = m.raw;
        unfolded.replace("\r\n ", " ");
        const qsizetype part = unfolded.indexOf("Content-Disposition: attachment");
        QVERIFY(part > 0);
        // Takes the part's headers: from the last boundary line before Content-Disposition up to
        // the blank line that ends them.
        const QByteArray headers = unfolded.mid(unfolded.lastIndexOf("\r\n--", part),
                                                unfolded.indexOf("\r\n\r\n", part) - unfolded.lastIndexOf("\r\n--", part));
        // Latin-1 and UTF-8 give the same bytes only when every character is below 128, so this is
        // true for ASCII names only. For example, "ó" is one byte in Latin-1 and two in UTF-8.
        const bool ascii = QString(name).toLatin1() == name.toUtf8();
        if (ascii) {
            QVERIFY2(!headers.contains("filename*"), headers.constData());
        } else {
            QVERIFY2(headers.contains("; filename*=UTF-8''"), headers.constData());
            if (!extended.isEmpty())
                QVERIFY2(headers.contains("filename*=" + extended + "\r\n") || headers.endsWith("filename*=" + extended),
                         headers.constData());
            // the plain name and filename parameters carry encoded words that decode to the name
            for (const QByteArray &key : {QByteArray(" name=\""), QByteArray(" filename=\"")}) {
                const qsizetype at = headers.indexOf(key);
                QVERIFY2(at > 0, headers.constData());
                // Cuts the quoted value after key, up to the closing quote.
                const QByteArray value = headers.mid(at + key.size(), headers.indexOf('"', at + key.size()) - at - key.size());
                QString decoded;
                for (const QByteArray &word : value.split(' ')) {
                    QVERIFY2(word.startsWith("=?UTF-8?B?") && word.endsWith("?="), value.constData());
                    // Each word must have the form "=?UTF-8?B?...?=": mid(10, size - 12) drops the
                    // 10-character prefix and the 2-character "?=", and the decoded pieces are
                    // joined to rebuild the name.
                    decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
                }
                QCOMPARE(decoded, name);
            }
        }
    }

    // The image set with ImgEmbebida goes as an inline part with Content-ID <logo>, is not listed
    // as an attachment, and is used by one send only, since the second send has no inline part. A
    // missing image file throws ErrFichero from ImgEmbebida itself, not from a later send.
    void embeddedImageLastsOneSend()
    {
        SmtpTestServer server;
        QVERIFY(server.port);
        const QString png = tmp.filePath("logo.png");
        QFile f(png);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
        f.close();
        ClsCorreo c;
        fill(c, server.port);
        c.Mensaje = "<img src=\"cid:logo\">";
        c.ImgEmbebida("logo", png);
        QVERIFY(c.EnviarMail());
        QVERIFY(c.EnviarMail());
        const auto got = server.messages();
        QCOMPARE(got.size(), 2);
        const QJsonArray inl = got[0].summary["inline"].toArray();
        QCOMPARE(inl.size(), 1);
        QCOMPARE(inl[0].toObject()["cid"].toString(), QStringLiteral("<logo>"));
        QCOMPARE(got[0].summary["html"].toString().trimmed(), QStringLiteral("<img src=\"cid:logo\">"));
        QVERIFY(got[0].summary["attachments"].toArray().isEmpty());
        QVERIFY(got[1].summary["inline"].toArray().isEmpty());

        try {
            c.ImgEmbebida("falta", tmp.filePath("no-existe.png"));
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), bv::mail::ErrFichero);
        }
    }

    // The server accepts only user ofi with password secreto. Without authentication, the server
    // refuses the mail and nothing is sent.
    void login_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("right password") << true << "secreto" << true;
        QTest::newRow("wrong password") << true << "otra" << false;
        QTest::newRow("no authentication") << false << "secreto" << false;
    }
    void login()
    {
        QFETCH(bool, auth);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.UsarAutentificacion = auth;
        c.Usuario = "ofi";
        c.Password = password;
        // A refused send writes one log entry of four lines (date, number, description, blank);
        // Apli is empty here, so no company line appears.
        QCOMPARE(c.EnviarMail(), sent);
        QCOMPARE(server.messages().size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(server.messages()[0].login, QStringLiteral("ofi"));
        else
            QCOMPARE(logLines().size(), 4);
    }

    void tls_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("tls");
        QTest::newRow("ssl with authentication") << true << true << true;
        QTest::newRow("ssl without authentication stays plain") << false << true << false;
        QTest::newRow("no ssl") << true << false << false;
    }
    void tls()
    {
        QFETCH(bool, auth);
        QFETCH(bool, ssl);
        QFETCH(bool, tls);
        // makeCertificate writes cert.pem and key.pem into tmp. Making cert.pem the CA file lets
        // the client accept the test server's certificate. The client connects by the name
        // localhost rather than by address.
        QVERIFY(makeCertificate(tmp.path()));
        bv::mail::setCaFile(tmp.filePath("cert.pem"));
        SmtpTestServer server({"--starttls", tmp.filePath("cert.pem"), tmp.filePath("key.pem")});
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.ServidorSMTP = "localhost";
        c.UsarAutentificacion = auth;
        c.UsarSSL = ssl;
        QVERIFY(c.EnviarMail());
        // STARTTLS is used only when both SSL and authentication are on; SSL without
        // authentication stays plain.
        QCOMPARE(server.messages().value(0).tls, tls);
    }

    void implicitTls_data()
    {
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("sent");
        QTest::newRow("ssl: TLS from the first byte") << true << true;
        // Plain text to a TLS port: nobody speaks first; the time-out ends it.
        QTest::newRow("no ssl: refused after the time-out") << false << false;
    }
    void implicitTls()
    {
        QFETCH(bool, ssl);
        QFETCH(bool, sent);
        // The default implicit TLS port is 465. Setting it to this server's port makes the client
        // start TLS as soon as it connects when UsarSSL is on; without SSL it waits for a greeting
        // that never comes.
        QCOMPARE(bv::mail::implicitTlsPort(), 465);
        QVERIFY(makeCertificate(tmp.path()));
        bv::mail::setCaFile(tmp.filePath("cert.pem"));
        SmtpTestServer server({"--smtps", tmp.filePath("cert.pem"), tmp.filePath("key.pem"),
                               "--auth", "ofi:secreto"});
        QVERIFY(server.port);
        bv::mail::setImplicitTlsPort(server.port);  // stands for 465
        ClsCorreo c;
        fill(c, server.port);
        c.ServidorSMTP = "localhost";
        c.Usuario = "ofi";
        c.Password = "secreto";
        c.UsarSSL = ssl;
        // The refused row ends by the time-out; the sent one has room for a slow handshake on a
        // loaded machine.
        c.TiempoEspera = sent ? 15 : 2;
        QCOMPARE(c.EnviarMail(), sent);
        QCOMPARE(server.messages().size(), sent ? 1 : 0);
        if (sent) {
            QVERIFY(server.messages()[0].tls);
            QCOMPARE(server.messages()[0].login, QStringLiteral("ofi"));
        }
    }

    void requiredTlsNotOffered()
    {
        // The account asks for TLS and the server has no STARTTLS: nothing is sent in clear,
        // neither the password nor the message.
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        c.Usuario = "ofi";
        c.Password = "secreto";
        c.UsarSSL = true;
        QVERIFY(!c.EnviarMail());
        QVERIFY(server.messages().isEmpty());
        const QStringList lines = logLines();
        QCOMPARE(lines.value(1), QStringLiteral("Error número: %1").arg(bv::mail::ErrConexion));
    }

    void timeOut_data()
    {
        QTest::addColumn<bool>("greets");
        QTest::newRow("server silent from the start") << false;
        QTest::newRow("server stops after its greeting") << true;
    }
    void timeOut()
    {
        QFETCH(bool, greets);
        // A server that accepts connections and, depending on the row, says nothing at all or
        // sends only its greeting. The sockets are kept in conexiones and never closed, so the
        // client can end only through its own time-out.
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> conexiones;
        QObject::connect(&mudo, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = mudo.nextPendingConnection()) {
                conexiones << s;
                if (greets)
                    s->write("220 mudo ESMTP\r\n");
            }
        });
        ClsCorreo c;
        fill(c, mudo.serverPort());
        // With a two-second wait, the elapsed time must be at least 1500 ms, so the wait is
        // honoured, and under 20000 ms, so it does end. The greeting row shows that the wait also
        // covers replies that never come after the greeting.
        c.TiempoEspera = 2;
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(!c.EnviarMail());
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(reloj.elapsed() >= 1500);
        QVERIFY(logLines().value(1).startsWith(QStringLiteral("Error número: ")));
    }

    void passwordNeverLogged_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("login refused") << "auth";
        QTest::newRow("server not reached") << "closed";
        QTest::newRow("TLS required, not offered") << "notls";
    }
    // Three ways of failing: login refused because the server expects a different password,
    // nothing listening on the port, or TLS required but not offered. Each must write a log, and
    // that log must not hold the password in UTF-8, in cp1252, in base64, or as the base64 of the
    // "\0user\0password" string that AUTH PLAIN sends. The ñ makes the UTF-8 and cp1252 forms
    // differ.
    void passwordNeverLogged()
    {
        QFETCH(QString, mode);
        const QString clave = QStringLiteral("Cl4ve-Secreta.ñ");
        SmtpTestServer server({"--auth", "ofi:otra"});
        QVERIFY(server.port);
        int port = server.port;
        if (mode == "closed") {
            // The probe takes a free port and releases it, so the client then connects to a port
            // with nothing listening.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
            probe.close();
        }
        ClsCorreo c;
        fill(c, port);
        c.Usuario = "ofi";
        c.Password = clave;
        c.UsarSSL = mode == "notls";
        QVERIFY(!c.EnviarMail());
        QFile f(ClsCorreo::rutaLog());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray log = f.readAll();
        QVERIFY(!log.isEmpty());
        for (const QByteArray &forma :
             {clave.toUtf8(), bv::cp1252::encode(clave), clave.toUtf8().toBase64(),
              QByteArray("\0ofi\0", 5).append(clave.toUtf8()).toBase64()})
            QVERIFY2(!log.contains(forma), log.constData());
    }

    void lineBreaksInHeaders_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::newRow("sender with a Bcc") << "De" << "oficina@asesoria.es\r\nBcc: otro@fuera.es";
        QTest::newRow("sender, LF alone") << "De" << "oficina@asesoria.es\nX-Spam: no";
        QTest::newRow("subject") << "Asunto" << "Hola\r\n\r\ncuerpo falso";
        QTest::newRow("recipients") << "Para" << "uno@a.es\r\nRCPT TO:<otro@fuera.es>";
        QTest::newRow("image id") << "Imagen" << "logo>\r\nX-Otro: 1";
    }
    // A CR LF pair or a lone LF in the sender, subject, recipients or image id stops the send
    // before anything reaches the server. The log's second line gives ErrEnvio and its third
    // mentions the line break.
    void lineBreaksInHeaders()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        SmtpTestServer server;
        QVERIFY(server.port);
        ClsCorreo c;
        fill(c, server.port);
        if (campo == "De")
            c.De = valor;
        else if (campo == "Asunto")
            c.Asunto = valor;
        else if (campo == "Para")
            c.Para = valor;
        else {
            // ImgEmbebida needs a file that exists, so a one-byte file is written first; only the
            // id carries the line break.
            const QString png = tmp.filePath("logo.png");
            QFile f(png);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            c.ImgEmbebida(valor, png);
        }
        QVERIFY(!c.EnviarMail());
        QVERIFY(server.messages().isEmpty());
        QCOMPARE(logLines().value(1), QStringLiteral("Error número: %1").arg(bv::mail::ErrEnvio));
        QVERIFY(logLines().value(2).contains(QStringLiteral("salto de línea")));
    }

    void failureLog_data()
    {
        QTest::addColumn<QString>("apli");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("expected");  // lines after the date
        QTest::newRow("invoicing, rejected recipient")
            << "F" << true
            << QStringList{"12 - ACME", "Error número: -2147220975"};
        QTest::newRow("manager, rejected recipient") << "G" << true
                                                      << QStringList{"Error número: -2147220975"};
        QTest::newRow("server not reached") << "" << false
                                            << QStringList{"Error número: -2147220973"};
    }
    void failureLog()
    {
        QFETCH(QString, apli);
        QFETCH(bool, reachable);
        QFETCH(QStringList, expected);
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
        SmtpTestServer server({"--reject", "nadie@a.es"});
        QVERIFY(server.port);
        int port = server.port;
        if (!reachable) {
            QTcpServer probe;  // a port nobody listens on once closed
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
            probe.close();
        }
        ClsCorreo c;
        fill(c, port);
        c.Para = "uno@a.es;nadie@a.es";
        c.Apli = apli;
        c.CodEmpresa = 12;
        c.NomEmpresa = "ACME";
        QVERIFY(!c.EnviarMail());
        QVERIFY(!c.EnviarMail());  // appended, not replaced
        bv::Clock::reset();
        QVERIFY(server.messages().isEmpty());

        const QStringList lines = logLines();
        // An entry holds the date line, the expected lines, the description and a blank line; for
        // example, the invoicing row has 2 expected lines, so an entry is 5 lines and the two
        // sends make 10. The date is day/month/year with no zero in front of the hour.
        const int entry = expected.size() + 3;
        QCOMPARE(lines.size(), 2 * entry);
        QCOMPARE(lines[0], QStringLiteral("05/03/2026 9:07:03"));
        QCOMPARE(lines.mid(1, expected.size()), expected);
        QVERIFY(lines[entry - 2].startsWith(QStringLiteral("Descripción error: ")));
        QVERIFY(lines[entry - 2].size() > 20);
        QCOMPARE(lines[entry - 1], QString());
        // The second entry repeats the first (the library's timing in its text aside).
        auto sinTiempos = [](QStringList l) {
            // The library's text may include a time in milliseconds that differs between the two
            // sends, so "after N ms" replaces it before the entries are compared.
            l.replaceInStrings(QRegularExpression(QStringLiteral("after \\d+ ms")), QStringLiteral("after N ms"));
            return l;
        };
        QCOMPARE(sinTiempos(lines.mid(entry)), sinTiempos(lines.mid(0, entry)));
    }

    // The failure log is a file of this user's own standing under its name: a missing one is
    // made, owner-only, an earlier one appended to; a FIFO there is not waited on, and a link
    // (even one to nothing) or another user's file is left as it is. The failure reaches the
    // caller all the same: a server not reached as False, a missing attachment thrown.
    void failureLogInPlace_data()
    {
        // What is placed at the log's path before the send: nothing, an earlier log, a FIFO, a
        // link, a link to nothing, or a file of another user. Each is combined with a server
        // failure and with an attachment failure.
        QTest::addColumn<QString>("enSuLugar");  // what stands at LogMail.txt
        QTest::addColumn<bool>("adjunto");
        for (const bool adjunto : {false, true}) {
            const char *fallo = adjunto ? "adjunto que falta" : "servidor ausente";
            QTest::addRow("%s, sin registro", fallo) << "ninguno" << adjunto;
            QTest::addRow("%s, registro anterior", fallo) << "fichero" << adjunto;
            QTest::addRow("%s, FIFO", fallo) << "fifo" << adjunto;
            QTest::addRow("%s, enlace", fallo) << "enlace" << adjunto;
            QTest::addRow("%s, enlace a nada", fallo) << "enlace roto" << adjunto;
            QTest::addRow("%s, de otro usuario", fallo) << "ajeno" << adjunto;
        }
    }
    void failureLogInPlace()
    {
        QFETCH(QString, enSuLugar);
        QFETCH(bool, adjunto);
        // Giving a file to another user takes chown, which needs root, so that row is skipped
        // otherwise.
        if (enSuLugar == "ajeno" && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        bv::test::UsualMask mascara;
        const QString log = ClsCorreo::rutaLog();
        QTemporaryDir fuera;
        const QString destino = fuera.filePath("otro.txt");
        const QByteArray anterior = "01/03/2026 8:00:00\r\nError número: 1\r\nDescripción error: antes\r\n\r\n";
        std::unique_ptr<bv::test::Tuberia> tubo;
        if (enSuLugar == "fifo") {
            tubo = std::make_unique<bv::test::Tuberia>(log);
            QVERIFY(tubo->hecha());
        } else if (enSuLugar == "fichero" || enSuLugar == "ajeno") {
            QVERIFY(bv::test::writeFile(log, anterior));
            if (enSuLugar == "ajeno") {
                // The file is given to another owner and made writable by everyone, so it is the
                // owner check, not the file's permissions, that leaves it untouched.
                QCOMPARE(::chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
                QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                                       | QFileDevice::WriteOther));
            }
        } else if (enSuLugar != "ninguno") {
            if (enSuLugar == "enlace")
                QVERIFY(bv::test::writeFile(destino, anterior));
            // Both link rows point the log's path at destino outside the log folder; only "enlace"
            // writes destino first, so "enlace roto" points at nothing.
            QVERIFY(QFile::link(destino, log));
        }
        QTcpServer probe;  // a port nobody listens on once closed
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)));
        ClsCorreo c;
        fill(c, port);
        if (adjunto)
            c.Adjuntos = fuera.filePath("no existe.zip");
        QElapsedTimer reloj;
        reloj.start();
        bool enviado = true;
        QString lanzado;
        try {
            enviado = c.EnviarMail();
        } catch (const BvError &e) {
            lanzado = e.descripcion();
        }
        bv::Clock::reset();
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        if (adjunto) {
            // A missing attachment throws, and the thrown text is also kept in UltimoError; a
            // server that is not reached returns false and throws nothing.
            QVERIFY2(lanzado.startsWith("No se encuentra el fichero adjunto "), qPrintable(lanzado));
            QCOMPARE(c.UltimoError, lanzado);
        } else {
            QVERIFY2(lanzado.isEmpty(), qPrintable(lanzado));
            QVERIFY(!enviado);
            QVERIFY2(c.UltimoError.contains(" no admite la conexión."), qPrintable(c.UltimoError));
        }
        // The expected entry is built from what the object reports, UltimoNumero and UltimoError,
        // so it matches whichever failure happened.
        const QByteArray entrada = QStringLiteral("05/03/2026 9:07:03\r\nError número: %1\r\nDescripción error: %2\r\n\r\n")
                                       .arg(c.UltimoNumero)
                                       .arg(c.UltimoError)
                                       .toUtf8();
        if (enSuLugar == "ninguno") {
            QCOMPARE(bv::test::readFile(log), entrada);
            // A newly made log is owner-only, mode 600. For the FIFO row, only returning within 20
            // s is checked; in the link rows the link stays, and its target keeps its earlier text
            // or stays absent.
            QCOMPARE(bv::test::modeOf(log), QStringLiteral("600"));
        } else if (enSuLugar == "fichero") {
            QCOMPARE(bv::test::readFile(log), anterior + entrada);
        } else if (enSuLugar == "ajeno") {
            QCOMPARE(bv::test::readFile(log), anterior);
        } else if (enSuLugar != "fifo") {
            QVERIFY(QFileInfo(log).isSymLink());
            QCOMPARE(bv::test::readFile(destino, "<ninguno>"), enSuLugar == "enlace" ? anterior : QByteArray("<ninguno>"));
        }
        // The FIFO is removed before the path is deleted, so the next row starts with nothing at
        // the log's path.
        tubo.reset();
        QFile::remove(log);
    }

    void errorsBeforeSending_data()
    {
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<QString>("adjuntos");
        QTest::addColumn<long>("numero");
        // Rows: a port that is not a number, an empty port, a list ending in ';', a missing file,
        // and 256 attachments. Each must throw its BvError number before anything is sent; 255
        // attachments still go through, as maxAttachments shows.
        QTest::newRow("port not a number") << "smtp" << "" << 13L;
        QTest::newRow("empty port") << "" << "" << 13L;
        QTest::newRow("trailing separator") << "" << "@A;" << bv::mail::ErrFichero;
        QTest::newRow("missing file") << "" << "@A;@/no/existe.zip" << bv::mail::ErrFichero;
        QTest::newRow("256 attachments") << "" << "@256" << 6L;
    }
    void errorsBeforeSending()
    {
        QFETCH(QString, puerto);
        QFETCH(QString, adjuntos);
        QFETCH(long, numero);
        SmtpTestServer server;
        QVERIFY(server.port);
        const QString a = tmp.filePath("a.txt");
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // "@256" becomes 256 copies of the real file joined by ';'. "@A" becomes that file's path,
        // and "@/" becomes "/", so "@/no/existe.zip" is an absolute path to a file that does not
        // exist.
        if (adjuntos == "@256")
            adjuntos = QStringList(256, a).join(';');
        adjuntos.replace("@A", a).replace("@/", "/");

        ClsCorreo c;
        fill(c, server.port);
        // Only the two port rows keep their bad port; every other row gets the server's real port,
        // so that the attachments are what fails.
        if (QTest::currentDataTag() != QByteArray("port not a number") && QTest::currentDataTag() != QByteArray("empty port"))
            puerto = QString::number(server.port);
        c.Puerto = puerto;
        c.Adjuntos = adjuntos;
        try {
            c.EnviarMail();
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), numero);
        }
        QVERIFY(server.messages().isEmpty());
        // Only an attachment that is not there is a failure worth the log, named in it.
        if (QTest::currentDataTag() == QByteArray("missing file"))
            QVERIFY2(logLines().join('\n').contains("No se encuentra el fichero adjunto"), qPrintable(logLines().join('\n')));
        else
            QVERIFY(logLines().isEmpty());
    }

    // A file that is no regular file is refused at once, named, before anything connects: a
    // FIFO (attachment or embedded image) is never waited on. With AdjuntosPropios only this
    // user's own file under its own name goes: a link (even to a file of this user) or another
    // user's file is refused.
    void filesRefused_data()
    {
        QTest::addColumn<QString>("enSuLugar");
        QTest::addColumn<bool>("propios");
        QTest::addColumn<bool>("imagen");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("FIFO") << "fifo" << false << false << "no es un archivo normal: es una tubería (FIFO)";
        QTest::newRow("FIFO, propios") << "fifo" << true << false << "no es un archivo normal: es una tubería (FIFO)";
        QTest::newRow("carpeta") << "carpeta" << false << false << "no es un archivo normal: es una carpeta";
        QTest::newRow("enlace, propios") << "enlace" << true << false << "no es un archivo normal: es un enlace";
        QTest::newRow("de otro usuario, propios") << "ajeno" << true << false << "es de otro usuario";
        QTest::newRow("imagen FIFO") << "fifo" << false << true << "";
    }
    void filesRefused()
    {
        QFETCH(QString, enSuLugar);
        QFETCH(bool, propios);
        QFETCH(bool, imagen);
        QFETCH(QString, motivo);
        // Handing a file to another user takes chown, which needs root.
        if (enSuLugar == "ajeno" && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        SmtpTestServer server;
        QVERIFY(server.port);
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath("Copia C.zip");
        std::unique_ptr<bv::test::Tuberia> tubo;
        if (enSuLugar == "fifo") {
            tubo = std::make_unique<bv::test::Tuberia>(ruta);
            QVERIFY(tubo->hecha());
        } else if (enSuLugar == "carpeta") {
            QVERIFY(QDir().mkdir(ruta));
        } else {
            // A link row writes otro.zip and links the attachment's name to it, so the link points
            // at this user's own file. The other-owner row writes the file itself and gives it
            // away.
            const QString destino = enSuLugar == "enlace" ? carpeta.filePath("otro.zip") : ruta;
            QFile f(destino);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("otro");
            f.close();
            if (enSuLugar == "enlace")
                QVERIFY(QFile::link(destino, ruta));
            else
                QCOMPARE(::chown(QFile::encodeName(ruta).constData(), 65534, 65534), 0);
        }
        ClsCorreo c;
        fill(c, server.port);
        c.AdjuntosPropios = propios;
        QElapsedTimer reloj;
        reloj.start();
        try {
            // ImgEmbebida or EnviarMail may throw, so both are inside the try. For the image row,
            // only the error number is checked.
            if (imagen)
                c.ImgEmbebida("logo", ruta);
            else
                c.Adjuntos = ruta;
            c.EnviarMail();
            QFAIL("no error");
        } catch (const BvError &e) {
            // Finishing within 20 s shows that the FIFO was refused and not opened and waited on.
            QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
            QCOMPARE(e.numero(), bv::mail::ErrFichero);
            if (!imagen) {
                // The message names the path in quotes and gives the reason from the row; the same
                // text is kept in UltimoError and is written to the log.
                const QString esperado = "El fichero adjunto no se puede enviar: '" + ruta + "' " + motivo;
                QVERIFY2(e.descripcion().startsWith(esperado), qPrintable(e.descripcion()));
                QVERIFY2(c.UltimoError == e.descripcion(), qPrintable(c.UltimoError));
                QVERIFY2(logLines().join('\n').contains(esperado), qPrintable(logLines().join('\n')));
            }
        }
        QVERIFY(server.messages().isEmpty());
    }

    // What goes is the file that was checked, read from the handle that checked it: a file put
    // under the attachment's name while the server is being reached is not sent.
    void fileSentIsFileChecked()
    {
        SmtpTestServer server;
        QVERIFY(server.port);
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath("copia.zip"), otro = carpeta.filePath("otro.zip");
        QByteArray contenido;
        // More than 600 KB of distinct numbers, so the file cannot be read in one go and a
        // substituted file would show in the decoded body.
        for (int i = 0; contenido.size() < 600 * 1024 + 7; ++i)  // more than one read of the sender
            contenido += QByteArray::number(i) + ' ';
        for (const auto &[nombre, bytes] : {std::pair{ruta, contenido}, std::pair{otro, QByteArray("cambiado")}}) {
            QFile f(nombre);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // A relay to the server that first puts the other file under the attachment's name, and
        // hangs up once the message is accepted (it cannot answer the library's closing words
        // while the send waits for them on this thread).
        QTcpServer relevo;
        QVERIFY(relevo.listen(QHostAddress::LocalHost));
        std::unique_ptr<QTcpSocket> haciaServidor;
        bool cambiado = false;
        QObject::connect(&relevo, &QTcpServer::newConnection, [&] {
            QTcpSocket *cliente = relevo.nextPendingConnection();
            // The swap happens when the relay accepts the connection, which is after EnviarMail
            // has checked the file and before any of it has been sent.
            cambiado = QFile::remove(ruta) && QFile::rename(otro, ruta);
            haciaServidor = std::make_unique<QTcpSocket>();
            QTcpSocket *servidor = haciaServidor.get();
            QObject::connect(servidor, &QTcpSocket::readyRead, cliente, [=] {
                const QByteArray respuesta = servidor->readAll();
                cliente->write(respuesta);
                if (respuesta.startsWith("250 Message accepted"))
                    cliente->disconnectFromHost();
            });
            QObject::connect(cliente, &QTcpSocket::readyRead, servidor, [=] { servidor->write(cliente->readAll()); });
            QObject::connect(servidor, &QTcpSocket::disconnected, cliente, &QTcpSocket::disconnectFromHost);
            servidor->connectToHost(QHostAddress::LocalHost, quint16(server.port));
        });
        ClsCorreo c;
        fill(c, relevo.serverPort());
        c.Adjuntos = ruta;
        QVERIFY2(c.EnviarMail(), qPrintable(c.UltimoError));
        // cambiado proves the swap really happened; the decoded body then still equals the first
        // contents, not "cambiado".
        QVERIFY(cambiado);
        const QByteArray raw = server.messages().value(0).raw;
        const qsizetype cabecera = raw.indexOf("Content-Disposition: attachment");
        QVERIFY(cabecera > 0);
        const qsizetype desde = raw.indexOf("\r\n\r\n", cabecera) + 4;
        // The attachment's base64 lies between its blank header line and the next boundary; the
        // CRLFs are removed before decoding.
        const QByteArray base64 = raw.mid(desde, raw.indexOf("\r\n--", desde) - desde);
        QCOMPARE(QByteArray::fromBase64(QByteArray(base64).replace("\r\n", "")), contenido);
    }

    // A file cut shorter while it is being sent ends the send unfinished: the server is left
    // without the message, and the error (and the log) says so, naming the file. The cut comes
    // once a good part of the message has gone, with more of the file still to read.
    void fileCutWhileSending_data()
    {
        QTest::addColumn<bool>("imagen");
        QTest::newRow("adjunto") << false;
        QTest::newRow("imagen embebida") << true;
    }
    void fileCutWhileSending()
    {
        QFETCH(bool, imagen);
        SmtpTestServer server;
        QVERIFY(server.port);
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(imagen ? "plano grande.png" : "copia grande.zip");
        {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize makes a 24 MB file without writing it, much larger than the socket buffers
            // between client, relay and server can hold.
            QVERIFY(f.resize(24 * 1024 * 1024));  // far more than the sockets between hold
        }
        // A relay to the server that cuts the file once 1 MB of the message's text has gone
        // through it; it takes the client's bytes a little at a time (its buffers kept small),
        // so that the sender cannot read far ahead of what has gone.
        QTcpServer relevo;
        QVERIFY(relevo.listen(QHostAddress::LocalHost));
        std::unique_ptr<QTcpSocket> haciaServidor;
        bool enDatos = false, cortado = false;
        qint64 pasados = 0;
        QObject::connect(&relevo, &QTcpServer::newConnection, [&] {
            QTcpSocket *cliente = relevo.nextPendingConnection();
            // Small read buffers slow how fast the client's bytes are taken, so the sender cannot
            // read far ahead of what has gone through the relay.
            cliente->setReadBufferSize(64 * 1024);
            cliente->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
            haciaServidor = std::make_unique<QTcpSocket>();
            QTcpSocket *servidor = haciaServidor.get();
            QObject::connect(servidor, &QTcpSocket::readyRead, cliente, [=, &enDatos] {
                const QByteArray respuesta = servidor->readAll();
                // The server's 354 reply marks the start of the message text; only bytes after it
                // count toward the 1 MB that triggers the cut.
                enDatos = enDatos || respuesta.startsWith("354");
                cliente->write(respuesta);
                if (respuesta.startsWith("250 Message accepted"))
                    cliente->disconnectFromHost();
            });
            QObject::connect(cliente, &QTcpSocket::readyRead, servidor, [=, &enDatos, &cortado, &pasados] {
                const QByteArray datos = cliente->readAll();
                servidor->write(datos);
                if (enDatos)
                    pasados += datos.size();
                if (enDatos && !cortado && pasados >= 1024 * 1024)
                    cortado = QFile::resize(ruta, 1000);
            });
            QObject::connect(cliente, &QTcpSocket::disconnected, servidor, &QTcpSocket::disconnectFromHost);
            QObject::connect(servidor, &QTcpSocket::disconnected, cliente, &QTcpSocket::disconnectFromHost);
            servidor->connectToHost(QHostAddress::LocalHost, quint16(server.port));
        });
        ClsCorreo c;
        fill(c, relevo.serverPort());
        if (imagen) {
            c.Mensaje = "<img src=\"cid:plano\">";
            c.ImgEmbebida("plano", ruta);
        } else {
            c.Adjuntos = ruta;
        }
        QVERIFY(!c.EnviarMail());
        QVERIFY(cortado);
        const QString motivo = "No se ha podido leer entero el fichero adjunto " + ruta
                               + " al enviarlo: el mensaje no se ha enviado.";
        QCOMPARE(c.UltimoError, motivo);
        QCOMPARE(c.UltimoNumero, bv::mail::ErrFichero);
        QCOMPARE(logLines().value(2), "Descripción error: " + motivo);
        // Waits until the relay's side toward the server has closed, so that the server has seen
        // the connection end before the test checks that it stored no message.
        QTRY_VERIFY_WITH_TIMEOUT(!haciaServidor || haciaServidor->state() == QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(server.messages().isEmpty());
    }

    // 255 attachments, all the same file, are accepted and all arrive, one more than the
    // 256-attachment row in errorsBeforeSending allows.
    void maxAttachments()
    {
        SmtpTestServer server;
        QVERIFY(server.port);
        const QString a = tmp.filePath("a.txt");
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        ClsCorreo c;
        fill(c, server.port);
        // Listing the same path 255 times is allowed; each entry becomes its own attachment.
        c.Adjuntos = QStringList(255, a).join(';');
        QVERIFY(c.EnviarMail());
        QCOMPARE(server.messages().value(0).summary["attachments"].toArray().size(), 255);
    }
};

QTEST_GUILESS_MAIN(TstClsCorreo)
#include "tst_clscorreo.moc"
