/*
 * Chooses the engine this workstation uses and holds what both engines share: a cursor over rows
 * already read whole, the paging helper that drops a cursor once it is used up, the load-table
 * name test, and the Spanish texts of common errors. engine() reads the choice from the settings
 * file on every call, unless a test has forced it.
 */
#include "motor.h"

#include "ficini.h"
#include "motorodbc.h"
#include "motorsqlite.h"
#include "recuperacionmotor.h"
#include "paths.h"

#include <optional>

namespace bv::db {

namespace {
// Set only by setEngineKind and cleared by resetEngineChoice; while it is set, the settings file
// is not read.
std::optional<EngineKind> g_forced;
}

bool ResultCursor::fetch(QList<QVariantList> &rows, int max)
{
    // A negative max counts as zero. For example, with 10 rows, m_next 8 and max 5, end is 10, two
    // rows go out and false comes back.
    const qsizetype end = qMin(m_result.rows.size(), m_next + qMax(0, max));
    // The rows are moved out, so each row is handed out only once.
    for (; m_next < end; ++m_next) rows.append(std::move(m_result.rows[m_next]));
    return m_next < m_result.rows.size();
}

void readMore(std::shared_ptr<Cursor> &cursor, QList<QVariantList> &rows, int max)
{
    if (!cursor) return;
    bool more = false;
    try {
        more = cursor->fetch(rows, max);
    } catch (...) {
        // The cursor is let go before the error goes on, so a cursor that failed is not read
        // again.
        cursor.reset();
        throw;
    }
    if (!more) cursor.reset();
}

std::shared_ptr<Cursor> Connection::open(const QString &tsql)
{
    return std::make_shared<ResultCursor>(run(tsql));
}

bool isLoadTable(const QString &table)
{
    qsizetype at = -1;
    if (table.startsWith(QLatin1String("tmpCopias_"), Qt::CaseInsensitive)) at = 10;
    else if (table.startsWith(QLatin1String("tempCopias_"), Qt::CaseInsensitive)) at = 11;
    // The prefix must be followed by exactly 16 hex digits, in either case: "tmpCopias_" plus 16
    // digits makes 26 characters.
    if (at < 0 || table.size() != at + 16) return false;
    for (qsizetype i = at; i < table.size(); ++i) {
        const char16_t c = table[i].toLower().unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

QString inUseText(const QString &database)
{
    return QStringLiteral("La base de datos '%1' está en uso por otro programa: no se ha recuperado y no se ha cambiado "
                          "nada. Cierre los programas que la usan y repita la recuperación.")
        .arg(database);
}

QString errorSource()
{
    return QStringLiteral("Motor SQL");
}

QString unreachableServerText(const QString &server, const QString &detail)
{
    QString text = QStringLiteral("No se puede conectar con el servidor SQL %1: no existe, no está en marcha o "
                                  "no permite el acceso.")
                       .arg(server.trimmed().isEmpty() ? QStringLiteral("(sin nombre)") : server.trimmed());
    const QString d = detail.simplified();
    if (!d.isEmpty())
        text += QStringLiteral(" [") + d + QLatin1Char(']');
    return text;
}

EngineKind configuredEngine()
{
    if (g_forced) return *g_forced;
    const QString v = LeerIni(QStringLiteral("Confi"), QStringLiteral("MotorSql"), bv::paths::machineSettingsFile()).trimmed();
    // Any value other than ODBC (case ignored), including an empty or missing key, gives the
    // embedded engine.
    return v.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0 ? EngineKind::Odbc : EngineKind::Embedded;
}

void setEngineKind(EngineKind kind) { g_forced = kind; }
void resetEngineChoice() { g_forced.reset(); }

Engine &embeddedEngine() { return sqliteEngine(); }
Engine &odbcEngine() { return OdbcEngine::instance(); }

Engine &engine()
{
    return configuredEngine() == EngineKind::Odbc ? odbcEngine() : embeddedEngine();
}

} // namespace bv::db
