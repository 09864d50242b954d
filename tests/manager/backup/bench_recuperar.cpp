// Cost of a merge on the embedded engine: an address book of 100,000 rows restored over a live
// one of the same size (load of the pair, replace by key in one transaction), against the same
// work written directly with the SQLite C API on the same files.
#include "appstate.h"
#include "basedatos.h"
#include "esquema.h"
#include "funcionessqlite.h"
#include "motorsqlite.h"
#include "recuperar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Rows per database come from BV_FILAS when it holds a positive integer, else 100,000; unset,
// zero, negative or non-numeric values all fall back to the default, since
// qEnvironmentVariableIntValue gives 0 for them.
const int kFilas = qEnvironmentVariableIntValue("BV_FILAS") > 0 ? qEnvironmentVariableIntValue("BV_FILAS") : 100000;

// The fixture, built once per benchmark run: an embedded instance holding EmpreConta (the live
// side) and Copia, each filled with kFilas dircon rows, and the pair Dir-12.fmt/.dat exported from
// Copia into the work folder.
struct Instancia
{
    QTemporaryDir fijo, trabajo;
    QString vivo, copia;
    Instancia()
    {
        // The embedded instance lives under DEDAZIRE_DIR, so this must be set before
        // createInstance below, keeping the instance inside the temporary folder.
        qputenv("DEDAZIRE_DIR", fijo.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        resetAppState();
        appState().NomServidor = QStringLiteral(".\\BENCH");
        appState().AutenSql = QStringLiteral("S");
        appState().CarpetaTrabajo = trabajo.path();
        appState().VersionSql = QStringLiteral("8.0");
        CrearCadenasConexion();
        bv::db::engine().createInstance(bv::ConnectionString::parse(appState().Conexiones.Master));
        vivo = appState().Conexiones.EmpreConta;
        copia = bv::ConnectionString::build("S", "Copia", appState().NomServidor);
        // Both databases get the same empreconta schema, so the pair exported from Copia has
        // dircon's columns in dircon's order.
        for (const QString &nombre : {QStringLiteral("EmpreConta"), QStringLiteral("Copia")}) {
            EjecutarSql("CREATE DATABASE " + nombre, appState().Conexiones.Master);
            const QString c = bv::ConnectionString::build("S", nombre, appState().NomServidor);
            for (const QString &st : bv::schemaStatements("empreconta")) EjecutarSql(st, c);
        }
        // Keys are i/3 zero-padded to nine digits plus i%3 (i = 7 gives '000000002', 2), so every
        // key is unique. The two sides share all keys and differ only in dir_raz, so each copy row
        // replaces one live row.
        llenar(vivo, QStringLiteral("Vivo"));
        llenar(copia, QStringLiteral("Copia Muñoz"));
        const QString w = trabajo.path() + QStringLiteral("/Dir-12");
        bv::db::engine().exportPair(bv::ConnectionString::parse(copia), "SELECT * FROM dircon", "dircon", w + ".fmt", w + ".dat");
    }
    // The body runs before the members' destructors, so the engine lets go of its files before the
    // temporary folders are removed.
    ~Instancia() { bv::db::engine().closeAll(); }

    static void llenar(const QString &cadena, const QString &texto)
    {
        // One transaction around all kFilas inserts, committed once they are all done.
        bv::db::Transaction t(cadena);
        for (int i = 0; i < kFilas; ++i)
            EjecutarSql(QStringLiteral("INSERT INTO dircon (dir_nif, dir_ndir, dir_raz, dir_pob, dir_prin) VALUES ('%1', %2, N'%3', "
                                       "N'Logroño', 'N')")
                            .arg(i / 3, 9, 10, QLatin1Char('0'))
                            .arg(i % 3)
                            .arg(texto),
                        cadena);
        t.commit();
    }

    // The same merge written directly: the pair's rows into a table, old rows out by key, the
    // copy's rows in, one transaction.
    void directo() const
    {
        sqlite3 *db = nullptr;
        const QString fichero = bv::db::SqliteEngine::databaseFile(appState().NomServidor, "EmpreConta");
        sqlite3_open(QFile::encodeName(fichero).constData(), &db);
        bv::db::registerSqliteFunctions(db, "EmpreConta");
        // Waits up to 10 s on a locked file instead of failing at once.
        sqlite3_busy_timeout(db, 10000);
        const QByteArray dat = QFile::encodeName(trabajo.path() + "/Dir-12.dat");
        // A failed statement is printed to stderr and the next one still runs, so one error does
        // not stop the timing.
        auto exec = [&](const QByteArray &sql) {
            char *err = nullptr;
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                fprintf(stderr, "%s: %s\n", sql.constData(), err);
                sqlite3_free(err);
            }
        };
        // On the embedded engine the .dat file is an SQLite database whose rows sit in table
        // datos. It is attached and detached outside BEGIN, because SQLite refuses both inside a
        // transaction.
        exec("ATTACH DATABASE '" + dat + "' AS d");
        // Columns follow dircon's order, since INSERT INTO dircon SELECT * FROM t pairs columns by
        // position.
        exec("CREATE TABLE t (dir_nif TEXT COLLATE BV_ES, dir_ndir INT, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, "
             "dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, "
             "dir_prin, dir_baja)");
        exec("INSERT INTO t SELECT * FROM d.datos");
        exec("DETACH DATABASE d");
        exec("BEGIN");
        // Indexing the key turns each EXISTS probe of the DELETE below into an index lookup
        // instead of a scan of t.
        exec("CREATE INDEX ti ON t (dir_nif, dir_ndir)");
        exec("DELETE FROM dircon WHERE EXISTS (SELECT 1 FROM t c WHERE c.dir_nif = dircon.dir_nif AND c.dir_ndir = dircon.dir_ndir)");
        // Copy rows whose NIF still has a principal ('S') row in dircon are stored with dir_prin
        // 'N'. Here every row is 'N', so nothing changes.
        exec("UPDATE t SET dir_prin = 'N' WHERE dir_nif IN (SELECT dir_nif FROM dircon WHERE dir_prin = 'S')");
        exec("INSERT INTO dircon SELECT * FROM t");
        exec("COMMIT");
        // t is an ordinary table of EmpreConta. It is dropped so that the next iteration's CREATE
        // TABLE t does not fail.
        exec("DROP TABLE t");
        sqlite3_close(db);
    }
};

// Each iteration times the library merge, closes the engine's connections without timing that,
// then times the raw version. Each pass merges the same copy over the previous result, so row
// counts stay at kFilas.
void BM_FusionDirecciones100k(benchmark::State &state)
{
    Instancia in;
    double nuestro = 0, directo = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        RecuperarTablaEmpreConta("dir", "dircon", 12, QString(), false);
        nuestro += double(t.nsecsElapsed()) / 1e6;
        bv::db::engine().closeAll();
        t.restart();
        in.directo();
        directo += double(t.nsecsElapsed()) / 1e6;
    }
    // Counters are per-iteration averages in ms. ratio divides the totals: 900 ms against 300 ms
    // over 3 iterations gives 3.0.
    const double n = double(state.iterations());
    state.counters["merge_ms"] = nuestro / n;
    state.counters["raw_sqlite_ms"] = directo / n;
    state.counters["ratio"] = nuestro / directo;
}
BENCHMARK(BM_FusionDirecciones100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
