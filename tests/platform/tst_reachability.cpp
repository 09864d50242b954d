// The reachability probe on the loopback: answers, refusals, silence and bad addresses.
#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "reachability.h"

using namespace bv::reachability;

namespace {

// A listening port that drops every new connection attempt: its accept queue is full.
struct SilentPort
{
    int fd = -1;
    quint16 port = 0;
    QList<QTcpSocket *> fillers;

    // Binds the loopback with port zero (from `a{}`), so the system picks a free port, which
    // getsockname reads back; listen with a backlog of zero, then three client connections that
    // are never accepted, fill the queue.
    SilentPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // Each filler waits at most 100 ms, and whether it connected is not checked: only the full
        // queue matters.
        for (int i = 0; i < 3; ++i) {
            auto *s = new QTcpSocket;
            s->connectToHost(QHostAddress::LocalHost, port);
            s->waitForConnected(100);
            fillers << s;
        }
    }
    // Filler connections go first, then the listening socket they were queued on.
    ~SilentPort()
    {
        qDeleteAll(fillers);
        ::close(fd);
    }
};

} // namespace

class TstReachability : public QObject
{
    Q_OBJECT

private slots:
    // Both rows expect a reach by TCP: a refusal is still an answer from the host.
    void tcpAnswers_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("connection accepted") << true;
        QTest::newRow("connection refused by the host") << false;
    }
    void tcpAnswers()
    {
        QFETCH(bool, listening);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        // The port is read before closing, so it stays free and a connection to it is refused.
        if (!listening)
            server.close();
        Options o;
        // With ICMP off, TCP is the only method tried, so `method` must be Tcp.
        o.allowIcmp = false;
        o.tcpPort = port;
        const Result r = probe(QHostAddress::LocalHost, o);
        QVERIFY(r.reached);
        QCOMPARE(r.method, Method::Tcp);
        QVERIFY(r.detail.isEmpty());
    }

    void silenceIsNoAnswer()
    {
        SilentPort silent;
        Options o;
        o.allowIcmp = false;
        o.tcpPort = silent.port;
        // 200 ms time-out; the elapsed check below accepts 150 ms up to 10 s.
        o.timeoutMs = 200;
        QElapsedTimer t;
        t.start();
        const Result r = probe(QHostAddress::LocalHost, o);
        QVERIFY(!r.reached);
        QVERIFY(!r.detail.isEmpty());
        // waited for its time-out, not for the system's connection attempts
        QVERIFY2(t.elapsed() >= 150 && t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    }

    void badAddress_data()
    {
        QTest::addColumn<QString>("address");
        // An empty string gives a null QHostAddress; both rows expect no reach and a reason.
        QTest::newRow("empty") << QString();
        QTest::newRow("ipv6") << QString("::1");
    }
    void badAddress()
    {
        QFETCH(QString, address);
        const Result r = probe(QHostAddress(address));
        QVERIFY(!r.reached);
        QVERIFY(!r.detail.isEmpty());
    }

    void icmpEchoOnLoopback()
    {
        // icmpAvailable() decides between this test and the next: exactly one of them is skipped.
        if (!icmpAvailable())
            QSKIP("unprivileged ICMP sockets are not allowed here (net.ipv4.ping_group_range)");
        const Result r = probe(QHostAddress::LocalHost);
        QCOMPARE(r.method, Method::Icmp);
        QVERIFY(r.reached);
    }

    // Default options here, ICMP included; since ICMP is unavailable, TCP must answer instead.
    void withoutIcmpFallsBackToTcp()
    {
        if (icmpAvailable())
            QSKIP("ICMP allowed here: the fallback is not taken");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Options o;
        o.tcpPort = server.serverPort();
        const Result r = probe(QHostAddress::LocalHost, o);
        QCOMPARE(r.method, Method::Tcp);
        QVERIFY(r.reached);
    }
};

QTEST_GUILESS_MAIN(TstReachability)
#include "tst_reachability.moc"
