#pragma once
// Whether a host answers: one ICMP echo request through an unprivileged ICMP socket, or,
// where the system does not allow one, a TCP connection attempt. Only a real answer counts:
// an echo reply carrying our data, a completed connection, or a connection refused by the
// host itself.

#include <QHostAddress>
#include <QString>

namespace bv::reachability {

enum class Method { Icmp, Tcp };

struct Options
{
    int timeoutMs = 200;
    quint16 tcpPort = 443;  // port tried by the TCP fallback
    bool allowIcmp = true;  // false: go straight to TCP
};

struct Result
{
    bool reached = false;
    Method method = Method::Tcp;
    QString detail;  // why it was not reached (empty when reached)
};

// True when this process may open an unprivileged ICMP socket.
bool icmpAvailable();

// Blocks for at most about the time-out. Never throws.
Result probe(const QHostAddress &address, const Options &options = {});

} // namespace bv::reachability
