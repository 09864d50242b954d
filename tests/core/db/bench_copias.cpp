// The backup of a large database (its structure check, the checksum and its record included)
// against copying its file with `dd conv=fsync` and with `cp` + `sync`, in the same run, rounds
// alternating; and the restore of that backup (its checksum compared and its structure checked
// first) against `dd conv=fsync` of the backup. Size in MB from BV_BENCH_COPIA_MB (default 1024),
// rounds from BV_BENCH_ROUNDS.
#include "basedatos.h"
#include "motorsqlite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "pareado.h"

#include <benchmark/benchmark.h>
#include <cstdio>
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

// Seconds a program takes; negative when it fails.
double runSeconds(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return ok ? double(t.nsecsElapsed()) / 1e9 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    Big &b = big();
    const QString copy = b.dir.path() + "/copia.bak";
    const QString raw = b.dir.path() + "/raw.bak";
    const auto server = bv::ConnectionString::parse(bv::ConnectionString::build("S", "master", b.server));
    // each side writes a new file, as the backup does (it replaces the copy by a new file)
    auto ours = [&] {
        QFile::remove(copy);
        QElapsedTimer t;
        t.start();
        try {
            bv::db::engine().backup(server, "Grande", copy);
        } catch (...) {
            return -1.0;
        }
        return double(t.nsecsElapsed()) / 1e9;
    };
    auto dd = [&] {
        QFile::remove(raw);
        return runSeconds("dd", {"if=" + b.file, "of=" + raw, "bs=4M", "conv=fsync", "status=none"});
    };
    auto cp = [&] {
        QFile::remove(raw);
        return runSeconds("sh", {"-c", "cp '" + b.file + "' '" + raw + "' && sync '" + raw + "'"});
    };
    std::printf("database: %.0f MB\n", double(QFile(b.file).size()) / 1048576.0);
    bv::bench::pair("Backup / dd conv=fsync", bv::bench::rounds(5), ours, dd);
    bv::bench::pair("Backup / cp + sync", bv::bench::rounds(3), ours, cp);
    const QString kept = b.dir.path() + "/guardada.bak";
    bv::db::engine().backup(server, "Grande", kept);
    auto restore = [&] {
        QElapsedTimer t;
        t.start();
        try {
            if (bv::db::engine().restore(server, "Grande", kept) != bv::db::CopyCheck::Checksum) return -1.0;
        } catch (...) {
            return -1.0;
        }
        return double(t.nsecsElapsed()) / 1e9;
    };
    auto ddBack = [&] {
        QFile::remove(raw);
        return runSeconds("dd", {"if=" + kept, "of=" + raw, "bs=4M", "conv=fsync", "status=none"});
    };
    bv::bench::pair("Restore / dd conv=fsync", bv::bench::rounds(3), restore, ddBack);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bv::bench::printRatios();
    return 0;
}
