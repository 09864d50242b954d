#pragma once
// The SQL Server Browser query: one UDP request to port 1434 of each target (a broadcast
// address finds every server of the network segment); each answering browser service lists
// the instances of its machine.

#include <QHostAddress>
#include <QList>
#include <QString>

namespace bv::sqlbrowser {

struct Instance
{
    QString serverName;    // the machine
    QString instanceName;  // "MSSQLSERVER" for the default instance
    QString version;
    QString tcpPort;       // empty when the instance does not listen on TCP

    // MACHINE for the default instance, else MACHINE\INSTANCE.
    QString name() const;
};

// The instances of one answer (SVR_RESP: 0x05, 16-bit little-endian size, then the
// "key;value;...;;" records). Malformed or truncated answers give what could be read.
QList<Instance> parseResponse(const QByteArray &datagram);

// Where the query goes. The defaults: the limited broadcast and every interface's broadcast
// address, port 1434.
struct Query
{
    QList<QHostAddress> targets;
    quint16 port = 1434;
    int timeoutMs = 1500;  // how long answers are collected
};
Query defaultQuery();
// Replaces the default targets and port (tests; a local responder on another port).
void setDefaultQuery(const Query &query);
void resetDefaultQuery();

// Sends the request to every target and collects answers until the time-out; instance
// names in the order received, without repeats (compared without regard to case).
// Window events keep running meanwhile, user input excepted. Never throws; `error`, when
// given, receives why nothing could be sent.
QStringList discover(const Query &query, QString *error = nullptr);
QStringList discover(QString *error = nullptr);

} // namespace bv::sqlbrowser
