/*
 * Tells whether an IPv4 host answers. probe() turns away a null or non-IPv4 address, then on Unix,
 * when allowed, sends one ICMP echo through a datagram ICMP socket and reports its outcome. Only
 * when that socket cannot be opened, or on other systems, does it fall back to a TCP connection
 * attempt on the configured port. Each echo request carries the next value of a counter shared by
 * all calls, and a reply counts only with that sequence number and the payload.
 */
#include "reachability.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace bv::reachability {

namespace {

#ifdef Q_OS_UNIX
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kEchoReply = 0;
const QByteArray kPayload("Echo");

// Internet checksum: adds big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds carries back in (0x10002 becomes 0x0003), and returns the one's complement.
quint16 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < data.size(); i += 2)
        sum += (quint8(data[i]) << 8) | quint8(data[i + 1]);
    if (data.size() % 2)
        sum += quint8(data[data.size() - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

int openIcmp()
{
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
}

// -1: no ICMP socket here; 0: no answer; 1: answered.
int icmpEcho(const QHostAddress &address, int timeoutMs, QString &detail)
{
    const int fd = openIcmp();
    if (fd < 0)
        return -1;
    // Wraps from 65535 to 0.
    static quint16 sequence = 0;
    const quint16 seq = ++sequence;

    // Eight-byte header: type, code, checksum at bytes 2–3 (still zero while it is summed),
    // identifier left zero, sequence big-endian at bytes 6–7.
    QByteArray packet(8, '\0');
    packet[0] = char(kEchoRequest);
    packet[6] = char(seq >> 8);
    packet[7] = char(seq & 0xff);
    packet += kPayload;
    const quint16 sum = checksum(packet);
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xff);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    int result = 0;
    if (::sendto(fd, packet.constData(), size_t(packet.size()), 0,
                 reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        // A refused send is reported as no answer (0), not -1, so probe() does not fall back to
        // TCP.
        return 0;
    }
    QDeadlineTimer deadline(timeoutMs);
    char buffer[1500];
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // Each poll gets only the deadline's remaining time, clamped at zero. An interrupted poll
        // is retried within the same deadline, while a time-out or another error ends the wait.
        const int n = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            // An ICMP error for our request (host or network unreachable).
            detail = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        // The kernel hands over the ICMP message without the IP header, and only replies
        // to this socket's identifier.
        if (got >= 8 + kPayload.size() && quint8(buffer[0]) == kEchoReply
            && ((quint8(buffer[6]) << 8) | quint8(buffer[7])) == seq
            && QByteArray(buffer + 8, int(got) - 8).startsWith(kPayload)) {
            result = 1;
            break;
        }
    }
    ::close(fd);
    if (result == 0 && detail.isEmpty())
        detail = QStringLiteral("Sin respuesta");
    return result;
}
#endif

Result tcpProbe(const QHostAddress &address, const Options &options)
{
    Result r;
    r.method = Method::Tcp;
    QTcpSocket socket;
    // Waits at most timeoutMs for the connection.
    socket.connectToHost(address, options.tcpPort);
    if (socket.waitForConnected(options.timeoutMs)) {
        r.reached = true;
        socket.abort();
        return r;
    }
    // A reset is an answer of the host: it is there, the port is just closed.
    if (socket.error() == QAbstractSocket::ConnectionRefusedError) {
        r.reached = true;
    } else {
        r.detail = socket.errorString();
    }
    socket.abort();
    return r;
}

} // namespace

bool icmpAvailable()
{
#ifdef Q_OS_UNIX
    // Opens a throwaway socket only to see whether the system allows one.
    const int fd = openIcmp();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

Result probe(const QHostAddress &address, const Options &options)
{
    Result r;
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
        r.detail = QStringLiteral("Dirección no válida");
        return r;
    }
#ifdef Q_OS_UNIX
    if (options.allowIcmp) {
        QString detail;
        const int icmp = icmpEcho(address, options.timeoutMs, detail);
        // On 0 the method stays ICMP with reached false; only -1 falls through to TCP.
        if (icmp >= 0) {
            r.method = Method::Icmp;
            r.reached = icmp == 1;
            r.detail = detail;
            return r;
        }
    }
#endif
    return tcpProbe(address, options);
}

} // namespace bv::reachability
