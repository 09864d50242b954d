// The backup run's copy of each backup file into the backup folder (written beside, synced,
// then put in place of the previous copy) against `cp`, and `cp` followed by `sync` of the
// copy, on the same file in the same run.
#include <benchmark/benchmark.h>

#include "frmcopiassql.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Fichero
{
    QTemporaryDir dir;
    QString origen;
    explicit Fichero(qint64 megas)
    {
        origen = dir.filePath(QStringLiteral("Brivane.bak"));
        QFile f(origen);
        f.open(QIODevice::WriteOnly);
        QByteArray bloque(1 << 20, '\0');
        for (int i = 0; i < bloque.size(); ++i)
            bloque[i] = char(i * 31 + 7);
        for (qint64 i = 0; i < megas; ++i)
            f.write(bloque);
    }
};

void BM_CopiaAlDestino(benchmark::State &state)
{
    Fichero f(state.range(0));
    const QString destino = f.dir.filePath(QStringLiteral("destino.bak"));
    const QString cp = f.dir.filePath(QStringLiteral("cp.bak"));
    double nuestro = 0, crudo = 0, crudoSync = 0;
    int vueltas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bv::sqltools::copiarReemplazando(f.origen, destino);
        nuestro += t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        QElapsedTimer c;
        c.start();
        QProcess::execute(QStringLiteral("cp"), {f.origen, cp});
        crudo += c.nsecsElapsed() / 1e6;
        // The same copy made durable, as ours is before it replaces the previous one.
        QElapsedTimer cs;
        cs.start();
        QProcess::execute(QStringLiteral("cp"), {f.origen, cp});
        QProcess::execute(QStringLiteral("sync"), {cp});
        crudoSync += cs.nsecsElapsed() / 1e6;
        ++vueltas;
        state.ResumeTiming();
    }
    state.counters["copia_ms"] = nuestro / vueltas;
    state.counters["cp_ms"] = crudo / vueltas;
    state.counters["cp_sync_ms"] = crudoSync / vueltas;
    state.counters["ratio_cp"] = nuestro / crudo;
    state.counters["ratio_cp_sync"] = nuestro / crudoSync;
}
BENCHMARK(BM_CopiaAlDestino)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
