// Restore of a large copy through the restore wizard (extraction of the archive into the work
// folder, checks, restore over the live database) against `unzip` plus `sqlite3 .restore` of
// the same archive onto the same live file, in the same run. Size in MB from BV_BENCH_MB
// (default 1024). Runs offscreen; rounds alternate (BV_BENCH_ROUNDS), the paired ratio comes last.
#include "../../shell/shelltestdb.h"

#include "archiver.h"
#include "controles.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "motorsqlite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTreeWidget>
#include "pareado.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

struct Copia
{
    ShellTestDb db;
    QString vivo;     // the live database's file
    QString destino;  // folder of the archive
    QString archivo;
    qint64 bytes = 0;

    Copia()
    {
        db.createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
        db.createDatabase(QStringLiteral("Grande"));
        bv::db::engine().closeAll();
        vivo = bv::db::SqliteEngine::databaseFile(appState().NomServidor, QStringLiteral("Grande"));
        const qint64 mb = qEnvironmentVariableIsSet("BV_BENCH_MB") ? qEnvironmentVariableIntValue("BV_BENCH_MB") : 1024;
        // Text rows of some 1 KB, half of it repeated (compresses as real data does).
        sqlite3 *s = nullptr;
        sqlite3_open(QFile::encodeName(vivo).constData(), &s);
        sqlite3_exec(s, "CREATE TABLE datos (id int, texto nvarchar(1200)); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(s, "INSERT INTO datos VALUES (?1, hex(randomblob(256)) || ?2)", -1, &st, nullptr);
        const QByteArray fijo = QByteArray("Asiento de cierre del ejercicio, cuenta 129, Logroño. ").repeated(9);
        const qint64 filas = mb * 1024 * 1024 / 1100;
        for (qint64 i = 0; i < filas; ++i) {
            sqlite3_bind_int64(st, 1, i);
            sqlite3_bind_text(st, 2, fijo.constData(), int(fijo.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(s);
        bytes = QFileInfo(vivo).size();
        const QString bak = db.tmp.path() + QStringLiteral("/Grande.bak");
        bv::db::engine().backup(bv::ConnectionString::parse(appState().Conexiones.Master), QStringLiteral("Grande"), bak);
        destino = db.tmp.path() + QStringLiteral("/copias");
        QDir().mkpath(destino);
        archivo = destino + QStringLiteral("/CopTV.zip");
        bv::archiver::WriteOptions o;
        o.level = 1;
        bv::archiver::writeZip(archivo, {bak}, {}, o);
        QFile::remove(bak);
        bv::db::engine().closeAll();
    }
};

Copia &copia()
{
    static Copia c;
    return c;
}

// The wizard from its first page to the end of the run, answering yes.
bool porElAsistente(Copia &c)
{
    bv::ScriptedDialogs dialogos;
    dialogos.messageAnswers = {6};
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(c.destino);
    f.CmdSig->click();
    if (f.pagina() != 2)
        return false;
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    if (f.pagina() != 3 || f.LstVrec->topLevelItemCount() != 1)
        return false;
    f.LstVrec->topLevelItem(0)->setCheckState(0, Qt::Checked);
    f.CmdSig->click();
    return dialogos.texts().contains(QStringLiteral("Proceso de Recuperación terminado"));
}

bool ejecutar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Copia &c = copia();
    std::printf("base de datos %.0f MB, archivo %.0f MB\n", double(c.bytes) / 1048576.0,
                double(QFileInfo(c.archivo).size()) / 1048576.0);
    auto asistente = [&c] {
        QElapsedTimer t;
        t.start();
        if (!porElAsistente(c))
            return -1.0;
        const double s = t.nsecsElapsed() / 1e9;
        bv::db::engine().closeAll();
        return s;
    };
    auto herramientas = [&c] {
        QTemporaryDir fuera;
        QElapsedTimer t;
        t.start();
        const bool ok = ejecutar(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), c.archivo,
                                                           QStringLiteral("-d"), fuera.path()})
                        && ejecutar(QStringLiteral("sqlite3"), // without the user's ~/.sqliterc
                                    {QStringLiteral("-init"), QStringLiteral("/dev/null"), c.vivo,
                                     QStringLiteral(".restore '") + fuera.path() + QStringLiteral("/Grande.bak'")});
        return ok ? t.nsecsElapsed() / 1e9 : -1.0;
    };
    bv::bench::pair("Recuperar / unzip + .restore", bv::bench::rounds(3), asistente, herramientas);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bv::bench::printRatios();
    return 0;
}
