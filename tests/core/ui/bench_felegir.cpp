// The picker over 100,000 rows on the embedded engine, each figure beside the SQLite C API
// reading the same file in the same run: the data control's first page ready (refresh and the
// visible rows' texts) against the raw first page (the same rows, and the visible ones); the
// picker's whole first paint (dialog shown and painted) against the raw first page and the raw
// whole read, and the same dialog over one row (the window's own share); every row read through a recordset against the raw whole read; and a filter.
// Then two pairs alternated round by round (their ratios printed last): the filter typed with
// all 100,000 rows already read against the C API running the same filter on SQLite's own
// LIKE and reading the page shown, and the picker's first paint against a bare table view
// showing the same first page in a dialog.
#include "../db/dbfixture.h"
#include "pareado.h"

#include "funcionessqlite.h"
#include "motorsqlite.h"

#include "felegir.h"
#include "rejilla.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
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

sqlite3 *g_raw = nullptr;  // the C API's own connection to the same file

// Milliseconds the C API takes to prepare a statement, read `rows` rows (0: all) and finalize.
double rawOnce(const char *sql, int rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(g_raw, sql, -1, &st, nullptr);
    int n = 0;
    while ((rows == 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
        ++n;
    }
    sqlite3_finalize(st);
    return double(t.nsecsElapsed()) / 1e6;
}

constexpr const char *kRawSql = "SELECT cod, nom, saldo FROM grande ORDER BY cod";
constexpr int kVisible = 40;  // rows a picker shows at once

// Our time per round beside raw baselines run in the same rounds (interleaved, so the load of
// the machine weighs on both alike); prints the means and the ratios.
struct Figures
{
    struct Raw
    {
        std::string name;
        const char *sql;
        int rows;
        double ms = 0;
    };
    double oursMs = 0;
    int rounds = 0;
    QList<Raw> raws;
    void add(const char *name, const char *sql, int rows) { raws.append(Raw{name, sql, rows}); }
    // Adds one round: our time, then each baseline once.
    void round(double ours)
    {
        oursMs += ours;
        ++rounds;
        for (Raw &r : raws) r.ms += rawOnce(r.sql, r.rows);
    }
    void report(benchmark::State &state) const
    {
        const int n = qMax(1, rounds);
        state.counters["ours_ms"] = oursMs / n;
        for (const Raw &r : raws) {
            state.counters["raw_" + r.name + "_ms"] = r.ms / n;
            state.counters["ratio_vs_" + r.name] = oursMs / r.ms;
        }
    }
};

void openPicker(FElegir &f, const QString &sql = kSql)
{
    f.sSql = sql;
    f.CString = g_cadena;
    f.Orden = 1;
    f.show();
    QCoreApplication::processEvents();  // the activation: sort, alignments, cursor
    f.Dbgpri->viewport()->repaint();
}

void BM_DataControlFirstPage(benchmark::State &state)
{
    Figures f;
    f.add("page", kRawSql, bv::DataControl::PageSize);
    f.add("visible", kRawSql, kVisible);
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        {
            bv::DataControl dc;
            dc.ConnectionString = g_cadena;
            dc.RecordSource = kSql + QStringLiteral(" ORDER BY cod");
            dc.refresh();
            for (int r = 0; r < kVisible; ++r)
                for (int c = 0; c < dc.columnCount(); ++c) benchmark::DoNotOptimize(dc.data(dc.index(r, c), Qt::DisplayRole));
            if (dc.rowCount() != bv::DataControl::PageSize) state.SkipWithError("not one page");
        }
        const double ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        f.round(ours);
        state.ResumeTiming();
    }
    f.report(state);
}

void BM_PickerFirstPaint(benchmark::State &state)
{
    Figures fig;
    fig.add("page", kRawSql, bv::DataControl::PageSize);
    fig.add("all", kRawSql, 0);
    QLineEdit target;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        FElegir f;
        f.cControl = &target;
        openPicker(f);
        f.Dbgpri->viewport()->grab();
        const double ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (f.Datpri->rowCount() == 0) state.SkipWithError("list not loaded");
        f.reject();
        fig.round(ours);
        state.ResumeTiming();
    }
    fig.report(state);
}

// The same dialog over a list of one row: what the window itself takes.
void BM_PickerFirstPaintOneRow(benchmark::State &state)
{
    Figures fig;
    fig.add("page", kRawSql, bv::DataControl::PageSize);
    QLineEdit target;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        FElegir f;
        f.cControl = &target;
        openPicker(f, kSql + QStringLiteral(" WHERE cod = '00000001'"));
        f.Dbgpri->viewport()->grab();
        const double ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (f.Datpri->rowCount() != 1) state.SkipWithError("list not loaded");
        f.reject();
        fig.round(ours);
        state.ResumeTiming();
    }
    fig.report(state);
}

void BM_RecordsetWholeRead(benchmark::State &state)
{
    Figures f;
    f.add("all", kRawSql, 0);
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        Recordset rs;
        AbrirConsulta(rs, kSql + QStringLiteral(" ORDER BY 1"), adOpenForwardOnly, g_cadena);
        qint64 rows = 0;
        for (; !rs.EOF_(); rs.MoveNext()) {
            benchmark::DoNotOptimize(rs.value(0));
            ++rows;
        }
        CerrarConsulta(rs);
        const double ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (rows != kRows) state.SkipWithError("not every row");
        f.round(ours);
        state.ResumeTiming();
    }
    f.report(state);
}

void BM_PickerFilter(benchmark::State &state)
{
    const char *raw = "SELECT cod, nom, saldo FROM grande WHERE nom LIKE 'Cliente 125%' ORDER BY cod";
    Figures fig;
    fig.add("page", raw, bv::DataControl::PageSize);
    fig.add("all", raw, 0);
    QLineEdit target;
    FElegir f;
    f.cControl = &target;
    openPicker(f);
    int n = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        f.Dbgpri->setFilterText(1, QStringLiteral("Cliente 12%1").arg(n++ % 10));
        FiltrarRejilla(f.Dbgpri, f.Datpri, f.Datpri->RecordSource, false);
        f.Dbgpri->viewport()->repaint();
        const double ours = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (f.Datpri->recordCount() >= kRows) state.SkipWithError("not filtered");
        fig.round(ours);
        state.ResumeTiming();
    }
    f.reject();
    fig.report(state);
}

sqlite3 *g_plain = nullptr;  // the C API with SQLite's own LIKE: only the collations added

int plainCollation(void *, int na, const void *a, int nb, const void *b)
{
    return bv::db::compareSpanish(QString::fromUtf8(static_cast<const char *>(a), na),
                                  QString::fromUtf8(static_cast<const char *>(b), nb));
}

// The rows of a statement read through the C API: `rows` of them (0: all), as texts.
QList<QStringList> rawRows(sqlite3 *db, const char *sql, int rows)
{
    QList<QStringList> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while ((rows == 0 || out.size() < rows) && sqlite3_step(st) == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        out << r;
    }
    sqlite3_finalize(st);
    return out;
}

// The filter typed into the picker's name column while all its rows are read: ours from the
// cell's text to the rows painted, the baseline the same filter's rows through the C API. Each
// "Cliente 12N" begins 111 names (the number itself and those of 4 and 5 digits after it), so
// both sides go through the whole table.
constexpr int kFilterRows = 111;

void pairFilterAllRead()
{
    static QLineEdit target;
    static FElegir *picker = nullptr;
    static int n = 0;
    bv::bench::pair("Filtro con todas las filas leidas", bv::bench::rounds(20), [] {
        if (!picker) {
            picker = new FElegir;
            picker->cControl = &target;
            openPicker(*picker);
        }
        picker->Dbgpri->setFilterText(1, QString());
        FiltrarRejilla(picker->Dbgpri, picker->Datpri, picker->Datpri->RecordSource, false);
        if (picker->Datpri->recordCount() != kRows) return -1.0;
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        picker->Dbgpri->setFilterText(1, QStringLiteral("Cliente 12%1").arg(n % 10));
        FiltrarRejilla(picker->Dbgpri, picker->Datpri, picker->Datpri->RecordSource, false);
        picker->Dbgpri->viewport()->repaint();
        const double s = double(t.nsecsElapsed()) / 1e9;
        if (picker->Datpri->rowCount() != kFilterRows) return -1.0;
        return s;
    }, [] {
        const QByteArray sql = QStringLiteral("SELECT cod, nom, saldo FROM grande WHERE nom LIKE 'Cliente 12%1%' ORDER BY cod")
                                   .arg(n++ % 10).toUtf8();
        QElapsedTimer t;
        t.start();
        const QList<QStringList> rows = rawRows(g_plain, sql.constData(), bv::DataControl::PageSize);
        const double s = double(t.nsecsElapsed()) / 1e9;
        return rows.size() == kFilterRows ? s : -1.0;
    });
}

// A table model over rows already read, as plain as the toolkit allows.
class RowsModel : public QAbstractTableModel
{
public:
    RowsModel(QList<QStringList> rows, QStringList heads) : m_rows(std::move(rows)), m_heads(std::move(heads)) {}
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_heads.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_rows[i.row()][i.column()]) : QVariant();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(m_heads[s]) : QAbstractTableModel::headerData(s, o, role);
    }

private:
    QList<QStringList> m_rows;
    QStringList m_heads;
};

// The picker opened and painted against a dialog holding a bare table view over the same
// first page read through the C API, shown and painted.
void pairFirstPaint()
{
    static QLineEdit target;
    bv::bench::pair("Primera pintura del selector", bv::bench::rounds(30), [] {
        QElapsedTimer t;
        t.start();
        FElegir f;
        f.cControl = &target;
        openPicker(f);
        f.Dbgpri->viewport()->grab();
        const double s = double(t.nsecsElapsed()) / 1e9;
        const bool loaded = f.Datpri->rowCount() > 0;
        f.reject();
        return loaded ? s : -1.0;
    }, [] {
        QElapsedTimer t;
        t.start();
        QDialog d;
        d.resize(620, 480);
        auto *lay = new QVBoxLayout(&d);
        auto *view = new QTableView(&d);
        lay->addWidget(view);
        RowsModel model(rawRows(g_raw, kRawSql, bv::DataControl::PageSize), {"cod", "Nombre", "saldo"});
        view->setModel(&model);
        d.show();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        view->viewport()->grab();
        const double s = double(t.nsecsElapsed()) / 1e9;
        d.reject();
        return model.rowCount() == bv::DataControl::PageSize ? s : -1.0;
    });
}

} // namespace

BENCHMARK(BM_DataControlFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickerFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickerFirstPaintOneRow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordsetWholeRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PickerFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DbFixture fx;
    fill();
    sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Banco")).constData(), &g_raw);
    bv::db::registerSqliteFunctions(g_raw, "Banco");
    sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Banco")).constData(), &g_plain);
    sqlite3_create_collation(g_plain, "BV_ES", SQLITE_UTF8, nullptr, plainCollation);
    sqlite3_create_collation(g_plain, "BV_FECHA", SQLITE_UTF8, nullptr, plainCollation);  // named only: no dates here
    pairFilterAllRead();
    pairFirstPaint();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bv::bench::printRatios();
    sqlite3_close(g_plain);
    sqlite3_close(g_raw);
    return 0;
}
