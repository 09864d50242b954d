// The backup of a large database against copying its file with `dd conv=fsync` and `cp` in the
// same run. Size in MB from BV_BENCH_COPIA_MB (default 1024).
#include "basedatos.h"
#include "motorsqlite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct Big
{
    QTemporaryDir dir;
    QString server = QStringLiteral(".\\BENCH");
    QString file;
    Big()
    {
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        bv::db::SqliteEngine::createInstance(server);
        const QString master = bv::ConnectionString::build("S", "master", server);
        EjecutarSql("CREATE DATABASE Grande", master);
        bv::db::engine().closeAll();
        file = bv::db::SqliteEngine::databaseFile(server, "Grande");
        const int mb = qEnvironmentVariableIsSet("BV_BENCH_COPIA_MB") ? qEnvironmentVariableIntValue("BV_BENCH_COPIA_MB") : 1024;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        const QByteArray fill = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; CREATE TABLE datos (id, texto); "
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < "
            + QByteArray::number(qint64(mb) * 1024 * 1024 / 1000) + ") INSERT INTO datos SELECT i, hex(randomblob(440)) FROM c;";
        sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Big() { bv::db::engine().closeAll(); }
};

Big &big()
{
    static Big b;
    return b;
}

double runMs(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_BackupAgainstDd(benchmark::State &state)
{
    Big &b = big();
    const QString copy = b.dir.path() + "/copia.bak";
    const QString raw = b.dir.path() + "/raw.bak";
    double ours = 0, dd = 0, cp = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bv::db::engine().backup(bv::ConnectionString::parse(bv::ConnectionString::build("S", "master", b.server)), "Grande", copy);
        ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        QFile::remove(raw);
        dd = runMs("dd", {"if=" + b.file, "of=" + raw, "bs=4M", "conv=fsync", "status=none"});
        QFile::remove(raw);
        cp = runMs("sh", {"-c", "cp '" + b.file + "' '" + raw + "' && sync '" + raw + "'"});
        QFile::remove(raw);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFile(b.file).size()) / 1048576.0;
    state.counters["backup_ms"] = ours;
    state.counters["dd_fsync_ms"] = dd;
    state.counters["cp_sync_ms"] = cp;
    state.counters["ratio_vs_dd"] = ours / dd;
    state.counters["ratio_vs_cp"] = ours / cp;
}
BENCHMARK(BM_BackupAgainstDd)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
