// Cost of the embedded engine: translating a SELECT with three-part names against running it,
// and 100,000 inserted rows with the share of the time spent translating; the three-part SELECT
// against the same join through the SQLite C API, rounds alternating (BV_BENCH_ROUNDS), its
// paired ratio last.
#include "appstate.h"
#include "basedatos.h"
#include "motorsqlite.h"
#include "traductor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include "pareado.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

// Uses three-part names, '+' concatenation and isnull, which the translator rewrites; base() runs
// the hand-written SQLite form (||, ifnull, main. and empreconta.) of the same join.
const QString kSelect = QStringLiteral(
    "SELECT d.dir_nif, (d.dir_ape1 + ' ' + d.dir_nom) As Nombre, c.dir_nom FROM brivane.dbo.direccio d "
    "INNER JOIN empreconta.dbo.dircon c ON d.dir_nif = c.dir_nif AND d.dir_ndir = c.dir_ndir "
    "WHERE isnull(d.dir_Baja,'')<>'S' ORDER BY d.dir_nif");

// Each instance gets its own temporary folder with a master instance, the Brivane and EmpreConta
// databases, and one table in each.
struct Instance
{
    QTemporaryDir dir;
    QString master, brivane, empreconta;
    Instance()
    {
        // This must come before createInstance so that the engine's files land in the temporary
        // folder.
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        master = bv::ConnectionString::build("S", "master", ".\\BENCH");
        brivane = bv::ConnectionString::build("S", "Brivane", ".\\BENCH");
        empreconta = bv::ConnectionString::build("S", "EmpreConta", ".\\BENCH");
        bv::db::engine().createInstance(bv::ConnectionString::parse(master));
        EjecutarSql("CREATE DATABASE Brivane", master);
        EjecutarSql("CREATE DATABASE EmpreConta", master);
        EjecutarSql("CREATE TABLE direccio (dir_nif nvarchar(15), dir_ndir int, dir_ape1 nvarchar(30), "
                    "dir_nom nvarchar(30), dir_Baja nvarchar(1), alta datetime)", brivane);
        EjecutarSql("CREATE TABLE dircon (dir_nif nvarchar(15), dir_ndir int, dir_nom nvarchar(30))", empreconta);
    }
    // The destructor body runs before the QTemporaryDir member is destroyed, so connections are
    // closed before the folder is removed.
    ~Instance() { bv::db::engine().closeAll(); }
};

// For example, i = 5 gives ('00000005', 2, ..., '06/01/2025 10:00:00'); the day is i % 28 + 1, so
// it always stays between 1 and 28.
QString insertFor(int i)
{
    return QStringLiteral("INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_nom, dir_Baja, alta) VALUES "
                          "('%1', %2, 'Muñoz', 'Ana', 'N', '%3/01/2025 10:00:00')")
        .arg(i, 8, 10, QLatin1Char('0'))
        .arg(i % 3)
        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
}

// First sight of a statement: tokens, tree, rewrite.
void BM_TranslateThreePartSelectFirst(benchmark::State &state)
{
    for (auto _ : state) {
        // Clearing the cache on each pass makes every translation a first sight of the statement.
        bv::db::Translator::clearCache();
        benchmark::DoNotOptimize(bv::db::Translator::translate(kSelect, "master"));
    }
}
BENCHMARK(BM_TranslateThreePartSelectFirst);

// The same shape again (other literals): the kept translation, filled in.
void BM_TranslateThreePartSelectAgain(benchmark::State &state)
{
    // One translation outside the loop fills the cache; the loop then translates the same shape
    // with the literal 'S' changed to 'N'.
    bv::db::Translator::translate(kSelect, "master");
    const QString other = QString(kSelect).replace("'S'", "'N'");
    for (auto _ : state) benchmark::DoNotOptimize(bv::db::Translator::translate(other, "master"));
}
BENCHMARK(BM_TranslateThreePartSelectAgain);

// The three-part SELECT run and every value read, against the same join through the SQLite C
// API on the same two files (the second attached), rounds alternating.
struct Join
{
    // Members are built in declaration order, so the databases exist before raw opens their files.
    Instance in;
    sqlite3 *raw = nullptr;
    Join()
    {
        {
            // All 1000 inserts go into one commit.
            bv::db::Transaction t(in.brivane);
            for (int i = 0; i < 1000; ++i) EjecutarSql(insertFor(i), in.brivane);
            t.commit();
        }
        // Only even i get a dircon row, with the same nif and ndir (i % 3) as direccio, and no row
        // has dir_Baja 'S', so the join returns exactly 500 rows.
        for (int i = 0; i < 1000; i += 2)
            EjecutarSql(QStringLiteral("INSERT INTO dircon VALUES ('%1', %2, 'C')").arg(i, 8, 10, QLatin1Char('0')).arg(i % 3),
                        in.empreconta);
        // Opens the Brivane file directly and attaches EmpreConta under the name empreconta,
        // matching the qualified names in base().
        sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(".\\BENCH", "Brivane")).constData(), &raw);
        const QByteArray attach = "ATTACH DATABASE '"
            + QFile::encodeName(bv::db::SqliteEngine::databaseFile(".\\BENCH", "EmpreConta")) + "' AS empreconta";
        sqlite3_exec(raw, attach.constData(), nullptr, nullptr, nullptr);
    }
    ~Join() { sqlite3_close(raw); }

    double ours()
    {
        QElapsedTimer t;
        t.start();
        Recordset rs;
        AbrirConsulta(rs, kSelect, adOpenForwardOnly, in.master);
        int rows = 0;
        while (!rs.EOF_()) {
            for (int c = 0; c < rs.fieldCount(); ++c) benchmark::DoNotOptimize(rs.value(c));
            ++rows;
            rs.MoveNext();
        }
        // Returns the elapsed time in seconds, or -1 in place of a time when the row count is not
        // the expected 500.
        return rows == 500 ? t.nsecsElapsed() / 1e9 : -1;
    }
    double base()
    {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT d.dir_nif, (d.dir_ape1 || ' ' || d.dir_nom) AS Nombre, c.dir_nom FROM main.direccio d "
                           "INNER JOIN empreconta.dircon c ON d.dir_nif = c.dir_nif AND d.dir_ndir = c.dir_ndir "
                           "WHERE ifnull(d.dir_Baja, '') <> 'S' ORDER BY d.dir_nif",
                           -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Every column is turned into a QString, so both sides pay for reading each value.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            ++rows;
        }
        sqlite3_finalize(st);
        return rows == 500 ? t.nsecsElapsed() / 1e9 : -1;
    }
};

// The 100,000 statements are built once, outside any timing.
void BM_Insert100k(benchmark::State &state)
{
    const int n = 100000;
    QStringList statements;
    statements.reserve(n);
    for (int i = 0; i < n; ++i) statements << insertFor(i);
    for (auto _ : state) {
        // Building the instance and the translation-only pass are excluded from the benchmark's
        // time; tt measures the translation pass on its own.
        state.PauseTiming();
        Instance in;
        QElapsedTimer tt;
        tt.start();
        // The cache is cleared before and after the translation-only pass, so the timed insert run
        // also translates from scratch.
        bv::db::SqliteEngine::clearTranslationCache();
        // as the engine asks: the bound form, the text only when needed
        for (const QString &s : statements) benchmark::DoNotOptimize(bv::db::Translator::translate(s, "Brivane", false));
        const double translateMs = double(tt.nsecsElapsed()) / 1e6;
        bv::db::SqliteEngine::clearTranslationCache();
        state.ResumeTiming();

        QElapsedTimer rt;
        rt.start();
        bv::db::Transaction t(in.brivane);
        for (const QString &s : statements) EjecutarSql(s, in.brivane);
        t.commit();
        const double totalMs = double(rt.nsecsElapsed()) / 1e6;
        state.counters["translate_ms"] = translateMs;
        state.counters["total_ms"] = totalMs;
        // For example, 300 ms of translation against a 1200 ms run gives 0.25; the two times come
        // from separate passes.
        state.counters["translate_share"] = translateMs / totalMs;
        state.PauseTiming();
        bv::db::SqliteEngine::clearTranslationCache();
        state.ResumeTiming();
    }
}
// A single iteration is enough, since each one builds a fresh 100,000-row database; times are
// reported in milliseconds.
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<Join> join;
    // The Join is built on first use, and j() is called before ours() or base() starts its timer,
    // so the setup is never counted.
    auto j = [&]() -> Join & {
        if (!join) join = std::make_unique<Join>();
        return *join;
    };
    bv::bench::pair("SELECT three-part join / C API", bv::bench::rounds(15), [&] { return j().ours(); },
                    [&] { return j().base(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroying the Join closes the raw handle and the engine, and removes the temporary folder,
    // before the ratios are printed.
    join.reset();
    bv::bench::printRatios();
    return 0;
}
