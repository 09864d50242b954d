#pragma once
// A small HTTP server on 127.0.0.1 for the update pages: answers GET requests from a table of
// paths (with their query) and records every request target, decoded. A page may also be
// served cut short (half the body, then the connection closed) or stalled (half the body,
// then nothing more).

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

class PaginasAct : public QObject
{
public:
    PaginasAct()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1/brivane/act/").arg(m_server.serverPort());
    }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    enum class Envio { Entero, Cortado, Parado };

    // Answer for a target (path and query, decoded), e.g. "/brivane/act/FechaAct.aspx?...".
    void set(const QString &target, const QByteArray &body, int status = 200, Envio envio = Envio::Entero)
    {
        m_pages.insert(target, {body, status, envio});
    }
    // Answer for every target that starts with the prefix (checked when no exact one exists).
    void setPrefix(const QString &prefix, const QByteArray &body, int status = 200)
    {
        m_prefixes.append({prefix, {body, status}});
    }

    QStringList requests;
    // The same targets as sent (still percent-encoded).
    QStringList rawRequests;
    // Called with each request's target before it is answered.
    std::function<void(const QString &)> onRequest;

private:
    struct Page
    {
        QByteArray body;
        int status = 200;
        Envio envio = Envio::Entero;
    };

    void serve(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        m_buffers.remove(s);
        const QString target =
            first.size() > 1 ? QUrl::fromPercentEncoding(first.at(1)) : QString();
        requests << target;
        rawRequests << QString::fromLatin1(first.value(1));
        if (onRequest)
            onRequest(target);
        Page page{QByteArray(), 404, Envio::Entero};
        if (m_pages.contains(target)) {
            page = m_pages.value(target);
        } else {
            for (const auto &p : m_prefixes)
                if (target.startsWith(p.first)) {
                    page = p.second;
                    break;
                }
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status)
            + (page.status == 200 ? " OK" : " Error") + "\r\nContent-Length: "
            + QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (page.envio == Envio::Entero) {
            s->write(head + page.body);
            s->flush();
            s->disconnectFromHost();
            return;
        }
        s->write(head + page.body.left(page.body.size() / 2));
        s->flush();
        if (page.envio == Envio::Cortado)
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QList<QPair<QString, Page>> m_prefixes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

#include <archive.h>
#include <archive_entry.h>
#include <QDateTime>
#include <QFile>

// A zip file with the given members (path -> content), each dated `mtime`.
inline bool hacerZip(const QString &path, const QList<QPair<QString, QByteArray>> &members,
                     const QDateTime &mtime = QDateTime(QDate(2011, 3, 1), QTime(10, 0)))
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const auto &m : members) {
        archive_entry *e = archive_entry_new();
        const QByteArray name = m.first.toUtf8();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0755);
        archive_entry_set_size(e, m.second.size());
        archive_entry_set_mtime(e, mtime.toSecsSinceEpoch(), 0);
        archive_write_header(a, e);
        archive_write_data(a, m.second.constData(), size_t(m.second.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

inline QByteArray leerZip(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
