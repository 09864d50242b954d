// The picker over 100,000 rows on the embedded engine: time to the first painted list and to a
// filtered list, beside a plain SELECT of the same rows.
#include "../db/dbfixture.h"

#include "felegir.h"
#include "rejilla.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        Recordset rs;
        AbrirConsulta(rs, kSql + QStringLiteral(" ORDER BY 1"), adOpenForwardOnly, g_cadena);
        benchmark::DoNotOptimize(rs.RecordCount());
        CerrarConsulta(rs);
    }
}

void BM_PickerFirstPaint(benchmark::State &state)
{
    QLineEdit target;
    for (auto _ : state) {
        FElegir f;
        f.cControl = &target;
        openPicker(f);
        if (f.Datpri->recordCount() != kRows) state.SkipWithError("list not loaded");
        f.Dbgpri->viewport()->grab();
        state.PauseTiming();
        f.reject();
        state.ResumeTiming();
    }
}

void BM_PickerFilter(benchmark::State &state)
{
    QLineEdit target;
    FElegir f;
    f.cControl = &target;
    openPicker(f);
    int n = 0;
    for (auto _ : state) {
        f.Dbgpri->setFilterText(1, QStringLiteral("Cliente 12%1").arg(n++ % 10));
        FiltrarRejilla(f.Dbgpri, f.Datpri, f.Datpri->RecordSource, false);
        f.Dbgpri->viewport()->repaint();
        if (f.Datpri->recordCount() >= kRows) state.SkipWithError("not filtered");
    }
    f.reject();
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
