/*
 * Finds SQL Server instances through the browser service's UDP protocol. discover sends a one-byte
 * request to each target, then runs a local event loop for timeoutMs and parses every reply
 * datagram with parseResponse into Instances. It keeps their names once each, ignoring case.
 * defaultQuery targets the limited broadcast address plus each up IPv4 interface's broadcast
 * address, unless setDefaultQuery stored a query; that query is kept until resetDefaultQuery.
 */
#include "sqlbrowser.h"

#include <QEventLoop>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <optional>

namespace bv::sqlbrowser {

namespace {

constexpr char kBroadcastRequest = 0x02;  // CLNT_BCAST_EX
constexpr char kUnicastRequest = 0x03;    // CLNT_UCAST_EX
constexpr unsigned char kResponse = 0x05; // SVR_RESP

// A function-local static, made on first use and shared by defaultQuery, setDefaultQuery and
// resetDefaultQuery.
std::optional<Query> &overrideQuery()
{
    static std::optional<Query> q;
    return q;
}

// Decides which request byte a target gets: a broadcast address is the limited one or any
// interface's broadcast address.
bool isBroadcast(const QHostAddress &a)
{
    if (a == QHostAddress(QHostAddress::Broadcast))
        return true;
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &e : ni.addressEntries())
            if (!e.broadcast().isNull() && e.broadcast() == a)
                return true;
    return false;
}

} // namespace

QString Instance::name() const
{
    // The default instance, given as "MSSQLSERVER" or left empty, is named by its server alone;
    // others get "SERVER\INSTANCE".
    if (instanceName.isEmpty() || instanceName.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0)
        return serverName;
    return serverName + QLatin1Char('\\') + instanceName;
}

QList<Instance> parseResponse(const QByteArray &datagram)
{
    QList<Instance> out;
    if (datagram.size() < 3 || static_cast<unsigned char>(datagram.at(0)) != kResponse)
        return out;
    // Bytes 1 and 2 hold the text length, low byte first: 0x10 then 0x01 gives 16 + 256 = 272.
    // mid() stops at the datagram's end when it is shorter.
    const int size = static_cast<unsigned char>(datagram.at(1))
        | (static_cast<unsigned char>(datagram.at(2)) << 8);
    const QString text = QString::fromLocal8Bit(datagram.mid(3, size));
    // The text is key;value pairs with empty tokens between instances. Empty tokens are skipped so
    // the next key is found again.
    const QStringList tokens = text.split(QLatin1Char(';'));
    Instance current;
    bool open = false;
    // An instance is kept only after a ServerName key and only with a non-empty server name.
    auto flush = [&] {
        if (open && !current.serverName.isEmpty())
            out << current;
        current = Instance{};
        open = false;
    };
    for (int i = 0; i < tokens.size();) {
        const QString key = tokens.at(i);
        if (key.isEmpty()) {
            ++i;
            continue;
        }
        const QString value = i + 1 < tokens.size() ? tokens.at(i + 1) : QString();
        i += 2;
        if (key.compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0) {
            flush();
            open = true;
            current.serverName = value.trimmed();
        } else if (!open) {
            continue;
        } else if (key.compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0) {
            current.instanceName = value.trimmed();
        } else if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            current.version = value.trimmed();
        } else if (key.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
            current.tcpPort = value.trimmed();
        }
    }
    flush();
    return out;
}

Query defaultQuery()
{
    if (overrideQuery())
        return *overrideQuery();
    Query q;
    // The limited broadcast always comes first. Interface broadcast addresses are added once each.
    q.targets << QHostAddress(QHostAddress::Broadcast);
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
        if (!(ni.flags() & QNetworkInterface::IsUp) || !(ni.flags() & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &e : ni.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull()
                && !q.targets.contains(e.broadcast()))
                q.targets << e.broadcast();
    }
    return q;
}

void setDefaultQuery(const Query &query)
{
    overrideQuery() = query;
}

void resetDefaultQuery()
{
    overrideQuery().reset();
}

QStringList discover(const Query &query, QString *error)
{
    QStringList names;
    QUdpSocket socket;
    // Replies come back to this ephemeral port on any IPv4 address.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        if (error)
            *error = socket.errorString();
        return names;
    }
    int sent = 0;
    QString lastError;
    for (const QHostAddress &target : query.targets) {
        const QByteArray request(1, isBroadcast(target) ? kBroadcastRequest : kUnicastRequest);
        if (socket.writeDatagram(request, target, query.port) == request.size())
            ++sent;
        else
            lastError = socket.errorString();
    }
    // An error is set only when no request went out; "Sin destinos" when the query had no targets
    // at all.
    if (sent == 0) {
        if (error)
            *error = lastError.isEmpty() ? QStringLiteral("Sin destinos") : lastError;
        return names;
    }

    // The caller waits the full timeout however soon replies arrive. User input is held back
    // meanwhile.
    QEventLoop loop;
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, [&] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            for (const Instance &in : parseResponse(d.data())) {
                const QString n = in.name();
                bool seen = false;
                for (const QString &s : std::as_const(names))
                    seen = seen || s.compare(n, Qt::CaseInsensitive) == 0;
                if (!seen)
                    names << n;
            }
        }
    });
    QTimer::singleShot(query.timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Cleared on success even when no instance answered.
    if (error)
        error->clear();
    return names;
}

QStringList discover(QString *error)
{
    return discover(defaultQuery(), error);
}

} // namespace bv::sqlbrowser
