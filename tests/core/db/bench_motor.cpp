// The access layer against the SQLite C API on the same file, in the same run: 100,000 INSERTs
// whose numbers and dates vary, and 1,000 mixed SELECTs. Rounds alternate the two sides
// (BV_BENCH_ROUNDS); the median and minimum of the paired ratios come last.
#include "basedatos.h"
#include "motorsqlite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include "pareado.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

// Each construction points DEDAZIRE_DIR at its own temporary folder, makes the embedded instance
// .\BENCH with database Brivane and table apuntes through the access layer, then opens that same
// database file directly with sqlite3 and adds table crudo. Both sides of a pair therefore write
// into one file, and each round starts from a new, empty one.
struct Instance
{
    QTemporaryDir dir;
    QString master, brivane, file;
    // Direct handle onto the database file for the baseline side; opened in the constructor and
    // closed in the destructor.
    sqlite3 *raw = nullptr;
    Instance()
    {
        // Set before the engine is chosen and the instance created, so the instance lands inside
        // this object's temporary folder.
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        master = bv::ConnectionString::build("S", "master", ".\\BENCH");
        brivane = bv::ConnectionString::build("S", "Brivane", ".\\BENCH");
        bv::db::engine().createInstance(bv::ConnectionString::parse(master));
        EjecutarSql("CREATE DATABASE Brivane", master);
        EjecutarSql("CREATE TABLE apuntes (num int, importe float, fecha datetime, concepto nvarchar(40), cuenta nvarchar(12))",
                    brivane);
        file = bv::db::SqliteEngine::databaseFile(".\\BENCH", "Brivane");
        sqlite3_open(QFile::encodeName(file).constData(), &raw);
        // The engine may hold the same file open, so a locked file is waited on for up to 10,000
        // ms instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(raw, 10000);
        // the baseline's own table in the same file, with the stored forms already made
        sqlite3_exec(raw, "CREATE TABLE crudo (num INTEGER, importe REAL, fecha TEXT, concepto TEXT, cuenta TEXT)", nullptr,
                     nullptr, nullptr);
    }
    // The direct handle closes before the engine's connections; the temporary folder, declared
    // first, is destroyed last, after both are closed.
    ~Instance()
    {
        sqlite3_close(raw);
        bv::db::engine().closeAll();
    }
};

// Day comes from i % 28 + 1, so every date exists in every month: i = 30 gives day 3, month 7,
// "03/07/2025".
QString fecha(int i) { return QStringLiteral("%1/%2/2025").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(i % 12 + 1, 2, 10, QLatin1Char('0')); }

QString insertFor(int i)
{
    return QStringLiteral("INSERT INTO apuntes (num, importe, fecha, concepto, cuenta) VALUES (%1, %2, '%3', 'Factura %4', '%5')")
        .arg(i)
        .arg(i * 1.25, 0, 'f', 2)
        .arg(fecha(i))
        .arg(i % 500)
        .arg(4300000 + i % 97);
}

// One prepared statement is reused for all n rows inside a single transaction, with the values
// rebound each time; day and month use the same modulos as fecha, so row i carries the same values
// as insertFor(i).
void rawInserts(sqlite3 *db, int n)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO crudo (num, importe, fecha, concepto, cuenta) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &st,
                       nullptr);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_double(st, 2, i * 1.25);
        const QByteArray f = QStringLiteral("2025-%1-%2 00:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because f is destroyed at
        // the end of each iteration.
        sqlite3_bind_text(st, 3, f.constData(), int(f.size()), SQLITE_TRANSIENT);
        const QByteArray c = QByteArray("Factura ") + QByteArray::number(i % 500);
        sqlite3_bind_text(st, 4, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        const QByteArray a = QByteArray::number(4300000 + i % 97);
        sqlite3_bind_text(st, 5, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A stepped statement must be reset before it can run again; the bindings stay but are
        // overwritten on the next pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The same rows as SQL texts, each prepared, run and finalized.
void rawTextInserts(sqlite3 *db, int n)
{
    // Each row pays a full parse here, as the access layer's texts do, but without any translation
    // step.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO crudo (num, importe, fecha, concepto, cuenta) VALUES (%1, %2, "
                                              "'2025-%3-%4 00:00:00', 'Factura %5', '%6')")
                                   .arg(i)
                                   .arg(i * 1.25, 0, 'f', 2)
                                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 500)
                                   .arg(4300000 + i % 97)
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

constexpr int kInserts = 100000;

// Built once and cached; main calls it before any timing so that building the 100,000 texts is not
// charged to the first round.
const QStringList &statements()
{
    static const QStringList all = [] {
        QStringList l;
        l.reserve(kInserts);
        for (int i = 0; i < kInserts; ++i) l << insertFor(i);
        return l;
    }();
    return all;
}

// Each side on a new instance, its creation left out of the time.
double ourInserts()
{
    Instance in;
    // Clearing the cache makes every round pay the same translation work instead of later rounds
    // reusing earlier results.
    bv::db::SqliteEngine::clearTranslationCache();
    QElapsedTimer t;
    t.start();
    // A single transaction around all inserts, matching the BEGIN/COMMIT of the baselines.
    bv::db::Transaction tr(in.brivane);
    for (const QString &s : statements()) EjecutarSql(s, in.brivane);
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

// Shared by both baselines; the Instance is fully built before the timer starts.
double rawSide(void (*fill)(sqlite3 *, int))
{
    Instance in;
    QElapsedTimer t;
    t.start();
    fill(in.raw, kInserts);
    return t.nsecsElapsed() / 1e9;
}

// 1,000 SELECTs of four shapes with varying values, every value read.
struct Selects
{
    Instance in;
    // Loads 20,000 rows on each side, then indexes num on both tables, so the four query shapes
    // run against the same data and indexes.
    Selects()
    {
        {
            bv::db::Transaction tr(in.brivane);
            for (int i = 0; i < 20000; ++i) EjecutarSql(insertFor(i), in.brivane);
            tr.commit();
        }
        rawInserts(in.raw, 20000);
        EjecutarSql("CREATE INDEX ix_num ON apuntes (num)", in.brivane);
        sqlite3_exec(in.raw, "CREATE INDEX ix_crudo ON crudo (num)", nullptr, nullptr, nullptr);
    }
    qint64 ours(int i)
    {
        QString sql;
        switch (i % 4) {
        // The four shapes cycle with i % 4; for i = 5 (shape 1) the bound is 5 × 13 % 20000 = 65,
        // and TOP 20 here corresponds to LIMIT 20 on the raw side.
        case 0: sql = QStringLiteral("SELECT num, importe, fecha, concepto FROM apuntes WHERE num = %1").arg(i * 7 % 20000); break;
        case 1: sql = QStringLiteral("SELECT TOP 20 num, concepto FROM apuntes WHERE num > %1 ORDER BY num").arg(i * 13 % 20000); break;
        case 2: sql = QStringLiteral("SELECT COUNT(*) FROM apuntes WHERE cuenta = '%1'").arg(4300000 + i % 97); break;
        // For i = 3 the range is 33 to 63, so at most 31 rows.
        default: sql = QStringLiteral("SELECT num, fecha FROM apuntes WHERE num BETWEEN %1 AND %2").arg(i * 11 % 20000).arg(i * 11 % 20000 + 30);
        }
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, in.brivane);
        // Counts rows read, and that count is the return value.
        qint64 cells = 0;
        while (!rs.EOF_()) {
            // Every value is passed to DoNotOptimize so that reading it cannot be optimised away.
            for (int c = 0; c < rs.fieldCount(); ++c) benchmark::DoNotOptimize(rs.value(c));
            ++cells;
            rs.MoveNext();
        }
        return cells;
    }
    qint64 raw(int i)
    {
        QByteArray sql;
        switch (i % 4) {
        case 0: sql = "SELECT num, importe, fecha, concepto FROM crudo WHERE num = " + QByteArray::number(i * 7 % 20000); break;
        case 1: sql = "SELECT num, concepto FROM crudo WHERE num > " + QByteArray::number(i * 13 % 20000) + " ORDER BY num LIMIT 20"; break;
        case 2: sql = "SELECT COUNT(*) FROM crudo WHERE cuenta = '" + QByteArray::number(4300000 + i % 97) + "'"; break;
        default:
            sql = "SELECT num, fecha FROM crudo WHERE num BETWEEN " + QByteArray::number(i * 11 % 20000) + " AND "
                + QByteArray::number(i * 11 % 20000 + 30);
        }
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(in.raw, sql.constData(), int(sql.size()), &st, nullptr);
        qint64 cells = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
                else benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            ++cells;
        }
        sqlite3_finalize(st);
        return cells;
    };
};

} // namespace

int main(int argc, char **argv)
{
    // Builds the cached INSERT texts before the first timed round.
    statements();
    const int rounds = bv::bench::rounds(5);
    bv::bench::pair("INSERT 100k / SQL texts", rounds, ourInserts, [] { return rawSide(rawTextInserts); });
    bv::bench::pair("INSERT 100k / bound values", rounds, ourInserts, [] { return rawSide(rawInserts); });
    // Selects is built lazily on the first call, before that call starts its timer, and is then
    // shared by both sides and by every round; it is released only after the benchmarks have run.
    std::unique_ptr<Selects> sel;
    auto selects = [&]() -> Selects & {
        if (!sel) sel = std::make_unique<Selects>();
        return *sel;
    };
    bv::bench::pair("SELECT 1000 mixed", rounds, [&] {
        Selects &s = selects();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(s.ours(i));
        return t.nsecsElapsed() / 1e9;
    }, [&] {
        Selects &s = selects();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(s.raw(i));
        return t.nsecsElapsed() / 1e9;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the instance and its handles before the ratios are printed.
    sel.reset();
    bv::bench::printRatios();
    return 0;
}
