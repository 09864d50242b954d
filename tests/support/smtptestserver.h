/*
 * Runs an SMTP server as a python3 child process for one test and reads back what it stored. The
 * constructor starts the script with a fresh temporary folder and any extra options, then waits
 * for its first output line, which carries the port. After a message is sent, messages() reads the
 * numbered files the script wrote into that folder. The destructor closes the child's standard
 * input and kills it if it has not ended within three seconds.
 */
#pragma once
// A loopback SMTP server (aiosmtpd, tests/support/smtpserver.py) that stores every message
// it accepts; messages() gives their parsed summaries and envelopes.

#include <QDir>
#include "rutasprueba.h"
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

struct SmtpTestServer
{
    QTemporaryDir dir;
    QProcess proc;
    int port = 0;

    // One accepted message: the JSON summary, the envelope sender and recipients, whether TLS was
    // on, the login if any, and the raw message bytes.
    struct Received
    {
        QJsonObject summary;
        QString mailFrom;
        QStringList rcpt;
        bool tls = false;
        QString login;
        QByteArray raw;
    };

    explicit SmtpTestServer(const QStringList &options = {})
    {
        const QString script = bv::test::sourcePath(QStringLiteral("/tests/support/smtpserver.py"));
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        // The temporary folder is the script's first argument and receives its files; options are
        // appended after it.
        proc.start(QStringLiteral("/usr/bin/python3"), QStringList{script, dir.path()} + options);
        // If the process does not start, port stays 0, which a test can check.
        if (!proc.waitForStarted(5000))
            return;
        QByteArray line;
        // Waits up to 100 × 100 ms, about ten seconds, for a whole first line on standard output.
        for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
            proc.waitForReadyRead(100);
            line += proc.readAllStandardOutput();
        }
        // "READY 2525\n" gives port 2525; any other first line leaves port 0 and logs it with the
        // error output.
        if (line.startsWith("READY "))
            port = line.mid(6).trimmed().toInt();
        else
            qWarning() << "smtp server:" << line << proc.readAllStandardError();
    }
    ~SmtpTestServer()
    {
        proc.closeWriteChannel();
        // A child that does not end after losing its input is killed, with a second wait so it is
        // reaped.
        if (!proc.waitForFinished(3000)) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }

    QList<Received> messages() const
    {
        QList<Received> out;
        // Messages are numbered from 1; the first number missing any of its .eml, .env or .json
        // files ends the list, so a gap hides every later message.
        for (int n = 1;; ++n) {
            const QString base = dir.filePath(QString::number(n));
            QFile eml(base + QStringLiteral(".eml")), env(base + QStringLiteral(".env")),
                js(base + QStringLiteral(".json"));
            if (!eml.open(QIODevice::ReadOnly) || !env.open(QIODevice::ReadOnly)
                || !js.open(QIODevice::ReadOnly))
                break;
            Received r;
            r.raw = eml.readAll();
            r.summary = QJsonDocument::fromJson(js.readAll()).object();
            QStringList lines = QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // The first envelope line is the sender; the lines up to a "TLS" or "PLAIN" line are
            // the recipients.
            r.mailFrom = lines.takeFirst();
            while (!lines.isEmpty() && lines.first() != QLatin1String("TLS")
                   && lines.first() != QLatin1String("PLAIN"))
                r.rcpt << lines.takeFirst();
            // The marker line is consumed here whether or not it is "TLS"; the next line, minus
            // its first five characters, is the login.
            r.tls = !lines.isEmpty() && lines.takeFirst() == QLatin1String("TLS");
            if (!lines.isEmpty())
                r.login = lines.takeFirst().mid(5);
            out << r;
        }
        return out;
    }
};

// A self-signed certificate for localhost in a folder: cert.pem and key.pem.
inline bool makeCertificate(const QString &folder)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
             folder + QStringLiteral("/key.pem"), QStringLiteral("-out"), folder + QStringLiteral("/cert.pem")});
    // False when openssl cannot be run, takes more than 30 seconds, or exits with an error; the
    // key has no passphrase and the certificate is valid for two days.
    return p.waitForFinished(30000) && p.exitCode() == 0;
}
