// The SQL Server Browser query against local responders on the loopback.
#include <QtTest>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "sqlbrowser.h"

using namespace bv::sqlbrowser;

namespace {

// Builds a reply in the shape parseResponse reads: a 0x05 type byte, then the records' length in
// two bytes with the low byte first, then the records. For example, 300 bytes of records give the
// header 0x05, 0x2c, 0x01.
QByteArray answer(const QByteArray &records)
{
    QByteArray d;
    d.append(char(0x05));
    d.append(char(records.size() & 0xff));
    d.append(char((records.size() >> 8) & 0xff));
    return d + records;
}

// A browser service on 127.0.0.1: answers each request with its records (none: stays silent).
class Responder : public QObject
{
public:
    // Binding to port 0 lets the system choose a free port, so several responders can run at once.
    // Each datagram is recorded before any reply is sent. The reply goes back to the sender's own
    // address and port.
    explicit Responder(QByteArray reply) : m_reply(std::move(reply))
    {
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                requests << d.data();
                if (!m_reply.isEmpty())
                    socket.writeDatagram(m_reply, d.senderAddress(), d.senderPort());
            }
        });
    }
    quint16 port() const { return socket.localPort(); }
    QUdpSocket socket;
    // Each request's bytes, in the order they arrived, so a test can count the queries and check
    // what they held.
    QList<QByteArray> requests;

private:
    QByteArray m_reply;
};

} // namespace

class TstSqlBrowser : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs one datagram with the names and TCP ports expected, in order. A name is
    // ServerName and InstanceName joined by a backslash, except that MSSQLSERVER gives the server
    // name alone. A record with no tcp key gives an empty port.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ports");

        QTest::newRow("named and default")
            << answer("ServerName;OFICINA1;InstanceName;BRIVANE;IsClustered;No;Version;10.50.1600.1;"
                      "tcp;1433;;ServerName;OFICINA1;InstanceName;MSSQLSERVER;IsClustered;No;"
                      "Version;15.0.2000.5;tcp;1434;np;\\\\OFICINA1\\pipe\\sql\\query;;")
            << QStringList{"OFICINA1\\BRIVANE", "OFICINA1"} << QStringList{"1433", "1434"};
        QTest::newRow("no tcp, empty value")
            << answer("ServerName;SRV;InstanceName;SQLEXPRESS;IsClustered;;Version;9.0;;")
            << QStringList{"SRV\\SQLEXPRESS"} << QStringList{""};
        // The type byte is 0x04 rather than 0x05, so nothing is read.
        QTest::newRow("wrong type") << QByteArray("\x04\x05\x00hello", 8) << QStringList{}
                                    << QStringList{};
        // Two bytes are shorter than the three-byte header.
        QTest::newRow("too short") << QByteArray("\x05\x01", 2) << QStringList{} << QStringList{};
        // The header claims 255 bytes but fewer follow; the records that are present are still
        // read.
        QTest::newRow("size beyond the data")
            << [] {
                   static const char d[] = "\x05\xff\x00ServerName;A;InstanceName;B;;";
                   // sizeof d - 1 drops only the closing null, and this constructor keeps the
                   // embedded zero byte of the size.
                   return QByteArray(d, sizeof d - 1);
               }()
            << QStringList{"A\\B"} << QStringList{""};
        // The second record stops partway through a key, yet it still yields an instance named C
        // with no port.
        QTest::newRow("record cut short")
            << answer("ServerName;A;InstanceName;B;;ServerName;C;Instance")
            << QStringList{"A\\B", "C"} << QStringList{"", ""};
    }
    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, names);
        QFETCH(QStringList, ports);
        const QList<Instance> list = parseResponse(datagram);
        // Names and ports are collected side by side, so both their order and their count are
        // compared.
        QStringList gotNames, gotPorts;
        for (const Instance &i : list) {
            gotNames << i.name();
            gotPorts << i.tcpPort;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPorts, ports);
    }

    void discoverCollectsEveryAnswer()
    {
        Responder a(answer("ServerName;OFICINA1;InstanceName;BRIVANE;IsClustered;No;Version;10.0;;"
                           "ServerName;OFICINA1;InstanceName;CONTA;IsClustered;No;Version;10.0;;"));
        Responder b(answer("ServerName;oficina1;InstanceName;brivane;IsClustered;No;Version;10.0;;"
                           "ServerName;SERVIDOR;InstanceName;MSSQLSERVER;Version;15.0;;"));
        Responder silent({});
        // Distinct ports make sure that each query reaches exactly one responder.
        QCOMPARE(a.port() == b.port(), false);

        // One query to three targets: each responder listens on its own port, so three
        // queries with one target each, merged as the window would show them.
        QStringList all;
        for (Responder *r : {&a, &b, &silent}) {
            Query q;
            q.targets << QHostAddress(QHostAddress::LocalHost);
            q.port = r->port();
            q.timeoutMs = 300;
            // The error is preset to a non-empty value, so the check below shows that discover
            // clears it on success.
            QString error = "x";
            all << discover(q, &error);
            QVERIFY(error.isEmpty());
            QCOMPARE(r->requests.size(), 1);
            // A query sends exactly one byte, 0x03, to each target.
            QCOMPARE(r->requests.first(), QByteArray(1, 0x03));  // unicast request
        }
        // The silent responder adds nothing. The case-differing names from a and b both remain,
        // because each came from a separate discover call.
        QCOMPARE(all, (QStringList{"OFICINA1\\BRIVANE", "OFICINA1\\CONTA", "oficina1\\brivane",
                                   "SERVIDOR"}));
    }

    // Two identical targets mean two requests, so four records arrive that differ only in case.
    // Only the first, M\I, is kept, so repeats are dropped without regard to case.
    void discoverDropsRepeats()
    {
        Responder a(answer("ServerName;M;InstanceName;I;;ServerName;m;InstanceName;i;;"));
        Query q;
        q.targets << QHostAddress(QHostAddress::LocalHost) << QHostAddress(QHostAddress::LocalHost);
        q.port = a.port();
        q.timeoutMs = 300;
        QCOMPARE(discover(q), QStringList{"M\\I"});
        QCOMPARE(a.requests.size(), 2);
    }

    void defaultQueryCanBeReplaced()
    {
        Responder a(answer("ServerName;LOCAL;InstanceName;X;;"));
        Query q;
        q.targets << QHostAddress(QHostAddress::LocalHost);
        q.port = a.port();
        q.timeoutMs = 200;
        // After this, discover() with no arguments uses q. resetDefaultQuery restores port 1434
        // with a broadcast target.
        setDefaultQuery(q);
        QCOMPARE(discover(), QStringList{"LOCAL\\X"});
        resetDefaultQuery();
        const Query d = defaultQuery();
        QCOMPARE(d.port, quint16(1434));
        QVERIFY(d.targets.contains(QHostAddress(QHostAddress::Broadcast)));
    }

    void nothingAnswersWithinTheTimeout()
    {
        Query q;
        q.targets << QHostAddress(QHostAddress::LocalHost);
        q.port = 9;  // discard: nobody answers
        // longer than the default time-out: a query that fell back on it would end sooner
        q.timeoutMs = 2000;
        // The elapsed time shows that discover waited for the query's own time-out.
        QElapsedTimer t;
        t.start();
        QVERIFY(discover(q).isEmpty());
        // (a timer of two seconds or more may end up to 5% early)
        QVERIFY2(t.elapsed() >= 1800 && t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    }

    void noTargetIsAnError()
    {
        // A default Query has no targets, so discover returns nothing and sets the error.
        Query q;
        QString error;
        QVERIFY(discover(q, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, whose event loop drives the sockets without a GUI.
QTEST_GUILESS_MAIN(TstSqlBrowser)
#include "tst_sqlbrowser.moc"
