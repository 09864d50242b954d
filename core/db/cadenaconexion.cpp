/*
 * Builds the connection strings the system writes and reads them back into their parts.
 * ConnectionPrefix picks the login part from the authentication mode, and build appends the
 * catalog and server to it. parse splits any "key=value;" text into catalog, server, login and
 * integrated flag. machine and instance split the server name at its first backslash.
 */
#include "cadenaconexion.h"

#include <QHash>
#include <QStringList>

QString ConnectionPrefix(const QString &autenSql)
{
    if (autenSql == QLatin1String("S"))
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=kd7243m;");
    return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;");
}

namespace bv {

// Results are cached per thread by exact text, so a repeated string costs one hash lookup. The
// reference cs is taken only after the cache may have been cleared, so it stays valid while it is
// filled. When a key occurs twice, the later value wins.
ConnectionString ConnectionString::parse(const QString &text)
{
    // every statement names its connection string: the few a program uses are read once
    thread_local QHash<QString, ConnectionString> known;
    if (const auto it = known.constFind(text); it != known.constEnd()) return it.value();
    // The cache is emptied whole once it holds 256 texts, which keeps it from growing without
    // limit.
    if (known.size() >= 256) known.clear();
    ConnectionString &cs = known[text];
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Parts without '=', such as the empty part after a trailing ';', are skipped.
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("initial catalog") || key == QLatin1String("database"))
            cs.catalog = value;
        else if (key == QLatin1String("data source") || key == QLatin1String("server"))
            cs.server = value;
        else if (key == QLatin1String("user id") || key == QLatin1String("uid"))
            cs.user = value;
        else if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            cs.password = value;
        else if (key == QLatin1String("integrated security") || key == QLatin1String("trusted_connection"))
            cs.integrated = value.compare(QLatin1String("sspi"), Qt::CaseInsensitive) == 0
                || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    return cs;
}

QString ConnectionString::build(const QString &autenSql, const QString &catalog, const QString &server)
{
    if (catalog.isEmpty())
        return ConnectionPrefix(autenSql) + QLatin1String("Data Source=") + server;
    return ConnectionPrefix(autenSql) + QLatin1String("Initial Catalog=") + catalog
        + QLatin1String(";Data Source=") + server;
}

// For "PC\SQL" machine gives "PC" and instance gives "SQL"; for "PC" instance is empty.
QString ConnectionString::machine() const
{
    const int bs = server.indexOf(QLatin1Char('\\'));
    return (bs < 0 ? server : server.left(bs)).trimmed();
}

QString ConnectionString::instance() const
{
    const int bs = server.indexOf(QLatin1Char('\\'));
    return bs < 0 ? QString() : server.mid(bs + 1).trimmed();
}

} // namespace bv
