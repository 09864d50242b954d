#pragma once
// Connection strings as the system writes them ("Provider=...;Initial Catalog=X;Data Source=M\I")
// and the server names inside them.

#include <QString>

// The prefix of every connection string for an authentication mode: "S" (exactly) is the
// administrator login, anything else the Windows login.
QString ConnectionPrefix(const QString &autenSql);

namespace bv {

// The parts of a connection string that the engines use.
struct ConnectionString
{
    QString catalog;     // Initial Catalog; empty: the server without a database
    QString server;      // Data Source, machine\instance
    QString user;        // User ID
    QString password;    // Password
    bool integrated = false;  // Integrated Security=SSPI

    // Reads "key=value;..." texts; keys without regard to case, unknown keys ignored.
    static ConnectionString parse(const QString &text);
    // The prefix for the mode, then "Initial Catalog=" + catalog + ";Data Source=" + server,
    // or "Data Source=" + server when the catalog is empty.
    static QString build(const QString &autenSql, const QString &catalog, const QString &server);

    // Machine part and instance part of the server name (instance empty for "MACHINE").
    QString machine() const;
    QString instance() const;
};

} // namespace bv
