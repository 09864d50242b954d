// The document browser on a large store: 2,000 folders at the first level of the general
// tree, and one folder of 10,000 documents. Times the first tree level and the big folder's
// file list as the window shows them, beside plain listings of the same folders (names alone,
// as readdir gives them, and names with each entry's status, as `ls -l` reads them), rounds
// alternating the two sides (BV_BENCH_ROUNDS); the paired ratios come last.

#include "comunges.h"
#include "docstate.h"
#include "frmdocumentos.h"
#include "listaficheros.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include "pareado.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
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

// Seconds one call takes.
template <typename F>
double segundos(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

double arbol()
{
    return segundos([] {
        IniciarArbol(g_ventana->TreeGen);
        g_ventana->TreeGen->viewport()->repaint();
    }) * (g_ventana->TreeGen->topLevelItem(0)->childCount() == kCarpetas ? 1 : -1);
}

double listaGrande()
{
    QTreeWidgetItem *nodo = bv::docs::nodoPorClave(g_ventana->TreeGen, g_grande);
    if (!nodo) {
        IniciarArbol(g_ventana->TreeGen);
        nodo = bv::docs::nodoPorClave(g_ventana->TreeGen, g_grande);
    }
    return segundos([nodo] {
        g_ventana->NodeClick(g_ventana->TreeGen, nodo);  // the window's list, progress window included
        g_ventana->ListV->viewport()->repaint();
    }) * (g_ventana->ListV->count() == kDocumentos ? 1 : -1);
}

} // namespace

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

    const int rondas = bv::bench::rounds(15);
    bv::bench::pair("Arbol / listado", rondas, arbol, [] { return segundos([] { listar(g_raiz, false); }); });
    bv::bench::pair("Arbol / listado con estado", rondas, arbol, [] { return segundos([] { listar(g_raiz, true); }); });
    bv::bench::pair("Lista grande / listado", rondas, listaGrande, [] { return segundos([] { listar(g_grande, false); }); });
    bv::bench::pair("Lista grande / listado con estado", rondas, listaGrande,
                    [] { return segundos([] { listar(g_grande, true); }); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bv::bench::printRatios();
    return 0;
}
