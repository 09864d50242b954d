// The internet check: the address conversion and the probe on the loopback.
#include <QtTest>

#include <QTcpServer>

#include "appstate.h"
#include "frmconex.h"
#include "reachability.h"

// Converts dotted addresses and probes reachability through the static settings of FrmConex. The
// result is read back from appState().ConInter.
class TstFrmConex : public QObject
{
    Q_OBJECT

private slots:
    void addressStringToLong_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("value");
        QTest::newRow("1.2.3.4") << "1.2.3.4" << qint32(0x04030201);
        // 200 is 0xC8 in the top byte, which sets the sign bit of the signed 32-bit value.
        QTest::newRow("last part 200 is negative") << "1.2.3.200" << qint32(0xC8030201u);
        // Only the low eight bits of 300 are kept: 300 − 256 = 44 = 0x2C.
        QTest::newRow("300 counts as 44") << "300.2.3.4" << qint32(0x0403022C);
        // Any part count other than four, or a part that is not a number, gives 0.
        QTest::newRow("three parts") << "1.2.3" << 0;
        QTest::newRow("five parts") << "1.2.3.4.5" << 0;
        QTest::newRow("not numbers") << "a.b.c.d" << 0;
        QTest::newRow("loopback") << "127.0.0.1" << qint32(0x0100007F);
    }
    void addressStringToLong()
    {
        QFETCH(QString, text);
        QFETCH(qint32, value);
        QCOMPARE(FrmConex::AddressStringToLong(text), value);
    }

    // before is the earlier ConInter value. The rows seeded with "S" check that a failed probe
    // overwrites it with "N".
    void check_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << "" << true;
        QTest::newRow("not answered") << "S" << false;
        QTest::newRow("bad address") << "S" << false;
    }
    void check()
    {
        QFETCH(QString, before);
        QFETCH(bool, answered);
        appState().ConInter = before;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The bad address has only three parts.
        if (QString(QTest::currentDataTag()) == "bad address") {
            FrmConex::setDireccion("127.0.0");
        } else if (answered) {
            FrmConex::setDireccion("127.0.0.1");
            // The listening server accepts on this port, so the probe gets an answer.
            FrmConex::setPuertoTcp(server.serverPort());
        } else {
            // Nobody answers on a documentation-only address of the loopback's own kind:
            // with ICMP unavailable the connection attempt to a silent port times out.
            if (bv::reachability::icmpAvailable())
                QSKIP("ICMP answers every loopback address");
            FrmConex::setDireccion("127.0.0.1");
            FrmConex::setPuertoTcp(silentPort());
        }
        QElapsedTimer t;
        t.start();
        FrmConex::comprobar();
        QCOMPARE(appState().ConInter, QString(answered ? "S" : "N"));
        QVERIFY(t.elapsed() < 10000);  // a silent port is given up after the probe's time-out
        closeSilent();
    }

private:
    int m_silentFd = -1;
    QList<QObject *> m_fillers;
    quint16 silentPort();
    void closeSilent();
};

#include <QTcpSocket>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening port whose accept queue is full: connection attempts get no answer.
quint16 TstFrmConex::silentPort()
{
    m_silentFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_silentFd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_silentFd, 0);
    socklen_t len = sizeof a;
    ::getsockname(m_silentFd, reinterpret_cast<sockaddr *>(&a), &len);
    const quint16 port = ntohs(a.sin_port);
    // The fillers are never accepted, so they stay queued on the listening socket. Each waits at
    // most 100 ms.
    for (int i = 0; i < 3; ++i) {
        auto *s = new QTcpSocket;
        s->connectToHost(QHostAddress::LocalHost, port);
        s->waitForConnected(100);
        m_fillers << s;
    }
    return port;
}

void TstFrmConex::closeSilent()
{
    // The fillers go first, then the listening socket. This runs in every row, and the -1 guard
    // makes it do nothing when silentPort was not called.
    qDeleteAll(m_fillers);
    m_fillers.clear();
    if (m_silentFd >= 0)
        ::close(m_silentFd);
    m_silentFd = -1;
}

QTEST_MAIN(TstFrmConex)
#include "tst_frmconex.moc"
