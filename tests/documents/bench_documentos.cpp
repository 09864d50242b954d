// The document browser on a large store: 2,000 folders at the first level of the general
// tree, and one folder of 10,000 documents. Times the first tree level and the big folder's
// file list as the window shows them, beside plain listings of the same folders (names alone,
// as readdir gives them, and names with each entry's status, as `ls -l` reads them), and
// prints the ratios.

#include "comunges.h"
#include "docstate.h"
#include "frmdocumentos.h"
#include "listaficheros.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCarpetas = 2000;
constexpr int kDocumentos = 10000;
QString g_raiz, g_grande;
frmDocumentos *g_ventana = nullptr;

void llenar(const QString &base)
{
    g_raiz = base + QStringLiteral("/VuDav/General");
    QDir().mkpath(g_raiz);
    for (int i = 0; i < kCarpetas; ++i) {
        const QString c = g_raiz + QStringLiteral("/Carpeta %1").arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(i % 10 == 0 ? c + QStringLiteral("/Subcarpeta") : c);
    }
    g_grande = g_raiz + QStringLiteral("/Carpeta 0001");
    const char *tipos[] = {"pdf", "doc", "xls", "txt", "tif", "jpg"};
    for (int i = 0; i < kDocumentos; ++i) {
        QFile f(g_grande + QStringLiteral("/documento %1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(tipos[i % 6])));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
}

int listar(const QString &carpeta, bool conEstado)
{
    DIR *d = ::opendir(QFile::encodeName(carpeta).constData());
    int n = 0;
    while (dirent *e = ::readdir(d)) {
        if (conEstado) {
            struct stat st;
            ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
            benchmark::DoNotOptimize(st.st_mtime);
        }
        benchmark::DoNotOptimize(QFile::decodeName(e->d_name));
        ++n;
    }
    ::closedir(d);
    return n;
}

void BM_ListadoRaiz(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(listar(g_raiz, false));
}

void BM_ListadoRaizConEstado(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(listar(g_raiz, true));
}

void BM_ArbolPrimerNivel(benchmark::State &state)
{
    for (auto _ : state) {
        IniciarArbol(g_ventana->TreeGen);
        g_ventana->TreeGen->viewport()->repaint();
        if (g_ventana->TreeGen->topLevelItem(0)->childCount() != kCarpetas) state.SkipWithError("tree not filled");
    }
}

void BM_ListadoGrande(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(listar(g_grande, false));
}

void BM_ListadoGrandeConEstado(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(listar(g_grande, true));
}

void BM_ListaDocumentosGrande(benchmark::State &state)
{
    QTreeWidgetItem *nodo = bv::docs::nodoPorClave(g_ventana->TreeGen, g_grande);
    if (!nodo) {
        IniciarArbol(g_ventana->TreeGen);
        nodo = bv::docs::nodoPorClave(g_ventana->TreeGen, g_grande);
    }
    for (auto _ : state) {
        g_ventana->NodeClick(g_ventana->TreeGen, nodo);  // the window's list, progress window included
        g_ventana->ListV->viewport()->repaint();
        if (g_ventana->ListV->count() != kDocumentos) state.SkipWithError("list not filled");
    }
}

class Recogedor : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                ms[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_ListadoRaiz)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListadoRaizConEstado)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ArbolPrimerNivel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListadoGrande)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListadoGrandeConEstado)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListaDocumentosGrande)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    llenar(tmp.path());
    resetDocState();
    DocState.RutaDatos = tmp.path();
    DocState.LetraAplicacion = QStringLiteral("G");
    DocState.SoloGenerales = true;
    DocState.CarpetaGeneral = g_raiz;
    frmDocumentos ventana;
    ventana.resize(1000, 700);
    ventana.show();
    g_ventana = &ventana;

    benchmark::Initialize(&argc, argv);
    Recogedor r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    auto razon = [&](const char *a, const char *b) {
        if (!r.ms.count(a) || !r.ms.count(b) || r.ms[b] <= 0) return;
        std::printf("%-28s / %-26s = %6.2f\n", a, b, r.ms[a] / r.ms[b]);
    };
    std::printf("\nRatios (window / plain listing of the same folder):\n");
    razon("BM_ArbolPrimerNivel", "BM_ListadoRaiz");
    razon("BM_ArbolPrimerNivel", "BM_ListadoRaizConEstado");
    razon("BM_ListaDocumentosGrande", "BM_ListadoGrande");
    razon("BM_ListaDocumentosGrande", "BM_ListadoGrandeConEstado");
    return 0;
}
