// The picker over 100,000 rows on the embedded engine: time to the first painted list and to a
// filtered list, beside a plain SELECT of the same rows, each with its ratio to the SQLite C
// API reading the same file in the same run (the first page, and every row).
#include "../db/dbfixture.h"

#include "funcionessqlite.h"
#include "motorsqlite.h"

#include "felegir.h"
#include "rejilla.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
const QString kSql = QStringLiteral("SELECT cod, nom AS Nombre, saldo FROM grande");
QString g_cadena;

void fill()
{
    g_cadena = DbFixture::create(QStringLiteral("Banco"));
    EjecutarSql(QStringLiteral("CREATE TABLE grande (cod nvarchar(8) NOT NULL PRIMARY KEY, nom nvarchar(40) NULL, saldo money NULL)"),
                g_cadena);
    bv::db::Transaction tx(g_cadena);
    for (int i = 0; i < kRows; ++i)
        EjecutarSql(QStringLiteral("INSERT INTO grande VALUES ('%1', 'Cliente %2', %3)")
                        .arg(i, 8, 10, QLatin1Char('0')).arg(i * 7919 % kRows).arg(i % 1000),
                    g_cadena);
    tx.commit();
}

// Milliseconds the C API takes to read `rows` rows (0: all) of a statement, best of five.
double rawMs(const char *sql, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Banco")).constData(), &db);
    bv::db::registerSqliteFunctions(db, "Banco");
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        int n = 0;
        while ((rows == 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
            ++n;
        }
        sqlite3_finalize(st);
        best = qMin(best, double(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_close(db);
    return best;
}

constexpr const char *kRawSql = "SELECT cod, nom, saldo FROM grande ORDER BY cod";
constexpr int kPage = 40;

void ratios(benchmark::State &state, double oursMs, const char *rawSql)
{
    const double page = rawMs(rawSql, kPage), all = rawMs(rawSql, 0);
    state.counters["ours_ms"] = oursMs;
    state.counters["raw_page_ms"] = page;
    state.counters["raw_all_ms"] = all;
    state.counters["ratio_vs_page"] = oursMs / page;
    state.counters["ratio_vs_all"] = oursMs / all;
}

void openPicker(FElegir &f)
{
    f.sSql = kSql;
    f.CString = g_cadena;
    f.Orden = 1;
    f.show();
    QCoreApplication::processEvents();  // the activation: sort, alignments, cursor
    f.Dbgpri->viewport()->repaint();
}

void BM_PlainSelect(benchmark::State &state)
{
    QElapsedTimer t;
    qint64 ns = 0, n = 0;
    for (auto _ : state) {
        t.start();
        Recordset rs;
        AbrirConsulta(rs, kSql + QStringLiteral(" ORDER BY 1"), adOpenForwardOnly, g_cadena);
        benchmark::DoNotOptimize(rs.RecordCount());
        CerrarConsulta(rs);
        ns += t.nsecsElapsed();
        ++n;
    }
    ratios(state, double(ns) / 1e6 / double(n), kRawSql);
}

void BM_PickerFirstPaint(benchmark::State &state)
{
    QLineEdit target;
    QElapsedTimer t;
    qint64 ns = 0, n = 0;
    for (auto _ : state) {
        t.start();
        FElegir f;
        f.cControl = &target;
        openPicker(f);
        if (f.Datpri->recordCount() != kRows) state.SkipWithError("list not loaded");
        f.Dbgpri->viewport()->grab();
        ns += t.nsecsElapsed();
        ++n;
        state.PauseTiming();
        f.reject();
        state.ResumeTiming();
    }
    ratios(state, double(ns) / 1e6 / double(n), kRawSql);
}

void BM_PickerFilter(benchmark::State &state)
{
    QLineEdit target;
    FElegir f;
    f.cControl = &target;
    openPicker(f);
    int n = 0;
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        f.Dbgpri->setFilterText(1, QStringLiteral("Cliente 12%1").arg(n++ % 10));
        FiltrarRejilla(f.Dbgpri, f.Datpri, f.Datpri->RecordSource, false);
        f.Dbgpri->viewport()->repaint();
        if (f.Datpri->recordCount() >= kRows) state.SkipWithError("not filtered");
        ns += t.nsecsElapsed();
    }
    f.reject();
    ratios(state, double(ns) / 1e6 / double(qMax(1, n)),
           "SELECT cod, nom, saldo FROM grande WHERE nom LIKE 'Cliente 125%' ORDER BY cod");
}

} // namespace

BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickerFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickerFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DbFixture fx;
    fill();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
