// A copy and its way back on a database of about 1 GB (BV_BENCH_MB to change the size): the copy
// as the wizard makes it (backup class, zip archive, its check) against `sqlite3 .backup` +
// `zip -6` and `zip -1` of the same file, every file synced; our extraction + restore against
// `unzip` + `sqlite3 .restore`. Rounds alternate (BV_BENCH_ROUNDS); the paired ratios come last.

#include "appstate.h"
#include "archiver.h"
#include "basedatos.h"
#include "clsbackuprestore.h"
#include "motor.h"
#include "motorsqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include "pareado.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Built once in main, before any round runs; it owns the temporary directory, the engine setup and
// the filled database that every measured function uses.
struct Setup
{
    QTemporaryDir dir;
    QString database;  // the .mdf
    QString out;       // where copies go
    Setup()
    {
        // BV_BENCH_MB sets the size; when it is unset, zero or negative, the size is 1024 MB.
        const qint64 mb = qEnvironmentVariableIntValue("BV_BENCH_MB") > 0 ? qEnvironmentVariableIntValue("BV_BENCH_MB") : 1024;
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        resetAppState();
        appState().NomServidor = QStringLiteral(".\\BENCH");
        appState().AutenSql = QStringLiteral("S");
        CrearCadenasConexion();
        bv::db::SqliteEngine::createInstance(appState().NomServidor);
        EjecutarSql(QStringLiteral("CREATE DATABASE Grande"), appState().Conexiones.Master);
        EjecutarSql(QStringLiteral("CREATE DATABASE Brivane"), appState().Conexiones.Master);  // the restore looks for it
        EjecutarSql(QStringLiteral("CREATE TABLE diario (ejer smallint NULL, asiento int NULL, apunte int NULL, "
                                   "fecha datetime NULL, cuenta nvarchar(12) NULL, concepto nvarchar(60) NULL, "
                                   "debe float NULL, haber float NULL, dia_nif nvarchar(15) NULL, nota ntext NULL)"),
                    bv::ConnectionString::build(QStringLiteral("S"), QStringLiteral("Grande"), appState().NomServidor));
        // The engine's handles are closed so that fill can write to the file directly through
        // sqlite3.
        bv::db::engine().closeAll();
        database = bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("Grande"));
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(out);
        // Multiplying as qint64 avoids int overflow: 1024 MB gives 1073741824 bytes. The target
        // counts estimated payload bytes, not the file size, so the real size is printed on the
        // next line.
        fill(mb * 1024 * 1024);
        std::printf("database: %.0f MB\n", QFileInfo(database).size() / 1048576.0);
    }

    // Rows like an accounting journal's: numbers, dates, accounts, concepts from a word list.
    void fill(qint64 bytes)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(database).constData(), &db);
        // No journal, no syncs and a single transaction make filling fast; the fill itself is not
        // measured.
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
        // the engine's triggers call its own functions: set aside while filling, put back after
        QList<QByteArray> triggers, names;
        {
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'", -1, &q, nullptr);
            while (sqlite3_step(q) == SQLITE_ROW) {
                names << reinterpret_cast<const char *>(sqlite3_column_text(q, 0));
                triggers << reinterpret_cast<const char *>(sqlite3_column_text(q, 1));
            }
            sqlite3_finalize(q);
            for (const QByteArray &n : names)
                sqlite3_exec(db, ("DROP TRIGGER \"" + n + "\"").constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO diario VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr) != SQLITE_OK)
            qFatal("fill: %s", sqlite3_errmsg(db));
        const char *words[] = {"Factura", "proveedor", "cliente", "Muñoz", "nómina", "pago", "cobro", "IVA",
                               "soportado", "repercutido", "alquiler", "local", "suministros", "banco",
                               "transferencia", "remesa", "amortización", "ejercicio", "regularización", "caja"};
        // A fixed seed makes every run build the same rows, so runs can be compared.
        QRandomGenerator gen(7);
        qint64 written = 0;
        // The loop keeps adding rows until the running estimate reaches the requested byte count.
        for (int i = 0; written < bytes; ++i) {
            QByteArray concepto, nota;
            for (int w = 0; w < 5; ++w)
                concepto += QByteArray(words[gen.bounded(20)]) + ' ';
            for (int w = 0; w < 30; ++w)
                nota += QByteArray(words[gen.bounded(20)]) + ' ' + QByteArray::number(gen.bounded(100000)) + ' ';
            // A month of 1–12 and a day of 1–28 give a valid date for every draw, zero-padded, for
            // example 2011-03-07 00:00:00.
            const QByteArray date = QByteArray("2011-") + QByteArray::number(1 + gen.bounded(12)).rightJustified(2, '0') +
                                    "-" + QByteArray::number(1 + gen.bounded(28)).rightJustified(2, '0') + " 00:00:00";
            // bounded(9999) yields 0–9998, so accounts run from 4300000 to 4309998.
            const QByteArray account = QByteArray::number(4300000 + gen.bounded(9999));
            const QByteArray nif = QByteArray::number(10000000 + gen.bounded(89999999)) + "X";
            sqlite3_bind_int(st, 1, 2011);
            // Four entries share each journal number: i = 9 gives asiento 2, apunte 1.
            sqlite3_bind_int(st, 2, i / 4);
            sqlite3_bind_int(st, 3, i % 4);
            // SQLITE_TRANSIENT makes SQLite copy the text, since these QByteArrays are destroyed
            // at the end of each iteration.
            sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, account.constData(), int(account.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 6, concepto.constData(), int(concepto.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 7, gen.bounded(100000) / 100.0);
            sqlite3_bind_double(st, 8, 0);
            sqlite3_bind_text(st, 9, nif.constData(), int(nif.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 10, nota.constData(), int(nota.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
            // 60 is a flat allowance for the columns of fixed size; the two free-text columns are
            // counted exactly.
            written += 60 + concepto.size() + nota.size();
        }
        sqlite3_finalize(st);
        for (const QByteArray &t : triggers)
            sqlite3_exec(db, t.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// Global so that the plain functions handed to bv::bench::pair can reach the setup; main sets it
// before any round runs.
Setup *g_setup = nullptr;

// Seconds since `t` started.
double since(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Runs in the output folder and waits with no time limit; it succeeds only on a normal exit with
// code 0.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(g_setup->out);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The copy as the wizard makes it: backup through the database backup class, the archive
// written under a hidden temporary, read back and checked, then given its name.
double ourCopy()
{
    const QString bak = g_setup->out + "/Grande.bak";
    const QString zip = g_setup->out + "/CopTV.zip";
    // Earlier outputs are removed before the timer starts, so each round writes fresh files and
    // the cleanup is not timed.
    QFile::remove(bak);
    QFile::remove(zip);
    QElapsedTimer t;
    t.start();
    clsBackupRestore b;
    // The timer covers both the database backup and the writing and checking of the archive; any
    // failure returns -1 instead of a time.
    if (!b.Connect(appState().NomServidor, "sa", "kd7243m", false) || !b.BackupDatabaseToFile("Grande", bak))
        return -1;
    bv::archiver::WriteOptions checked;
    checked.verify = true;
    const bv::archiver::Result w = bv::archiver::writeZip(zip, {bak}, {}, checked);
    if (!w) {
        std::fprintf(stderr, "%s\n", qPrintable(w.error));
        return -1;
    }
    return since(t);
}

// `sqlite3 .backup` and `zip` at `level`, each file synced to the disk as ours are. The shell
// runs without the user's ~/.sqliterc here and below.
double toolsCopy(const QString &level)
{
    const QString bak = g_setup->out + "/raw.bak";
    // The level is part of the name, so "-6" gives raw-6.zip, which toolsWayBack and the size line
    // in main read later.
    const QString zip = g_setup->out + "/raw" + level + ".zip";
    QFile::remove(bak);
    QFile::remove(zip);
    QElapsedTimer t;
    t.start();
    // Calls are chained with ||, so the first failing tool ends the round with -1; each file is
    // synced after it is written, matching the synced files of ourCopy.
    if (!run("sqlite3", {"-init", "/dev/null", g_setup->database, ".backup '" + bak + "'"})
        || !run("sync", {bak}) || !run("zip", {"-q", "-j", level, zip, bak}) || !run("sync", {zip}))
        return -1;
    return since(t);
}

// The way back: extraction of the archive (whole-archive check), then the restore.
double ourWayBack()
{
    const QString work = g_setup->out + "/work";
    // The previous extraction is removed before timing starts.
    QDir(work).removeRecursively();
    QElapsedTimer t;
    t.start();
    const auto x = bv::archiver::extract(g_setup->out + "/CopTV.zip", work);
    if (!x.ok)
        return -1;
    clsBackupRestore b;
    // CarpetaTrabajo points at the extraction folder before the restore, which is given only the
    // bare file name Grande.bak; the data goes into a database named Vuelta.
    appState().CarpetaTrabajo = work;
    if (!b.Connect(appState().NomServidor, "sa", "kd7243m", false) || !b.RestoreDatabaseFromFile("Vuelta", "Grande.bak"))
        return -1;
    return since(t);
}

// Reads raw-6.zip, so it works only after a round of the zip -6 pair has written that file.
double toolsWayBack()
{
    const QString work = g_setup->out + "/rawwork";
    const QString target = g_setup->out + "/rawvuelta.mdf";
    QDir(work).removeRecursively();
    QFile::remove(target);
    QElapsedTimer t;
    t.start();
    // -o overwrites without asking, so unzip never stops to wait for an answer.
    if (!run("unzip", {"-q", "-o", g_setup->out + "/raw-6.zip", "-d", work}) ||
        !run("sqlite3", {"-init", "/dev/null", target, ".restore '" + work + "/raw.bak'"}))
        return -1;
    return since(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Setup setup;
    g_setup = &setup;
    const int rounds = bv::bench::rounds(3);
    // The copy pairs must run before the way-back pair, because ourWayBack reads CopTV.zip and
    // toolsWayBack reads raw-6.zip, both written by these copy rounds.
    bv::bench::pair("Copia / .backup + zip -6", rounds, ourCopy, [] { return toolsCopy("-6"); });
    bv::bench::pair("Copia / .backup + zip -1", rounds, ourCopy, [] { return toolsCopy("-1"); });
    bv::bench::pair("Vuelta / unzip + .restore", rounds, ourWayBack, toolsWayBack);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The sizes are those of the archives written by the last rounds.
    std::printf("zip sizes: ours %.1f MB, zip -6 %.1f MB, zip -1 %.1f MB\n",
                QFileInfo(setup.out + "/CopTV.zip").size() / 1048576.0,
                QFileInfo(setup.out + "/raw-6.zip").size() / 1048576.0,
                QFileInfo(setup.out + "/raw-1.zip").size() / 1048576.0);
    bv::bench::printRatios();
    bv::db::engine().closeAll();
    return 0;
}
