// The manager's start on a sample installation, from the program's entry to a usable launcher
// (the main window on screen in its final native window, the launcher's web view drawing),
// the splash's fixed two seconds taken out; against a bare web-view window from its program's
// entry to the same state. Each side runs as a child process of this one (a web engine starts
// once per process), alternating round by round; the paired ratios are printed last, with how
// many native windows each side's main window needed.
#include "pareado.h"

#include "aplicacion.h"
#include "frmbase.h"
#include "frmini1.h"
#include "mmain.h"
#include "motor.h"
#include "muestra.h"
#include "paths.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>

namespace {

// Watches a child's windows: when the splash shows and goes, and when each native window of
// the watched top-level widget is first exposed.
class Watch : public QObject
{
public:
    explicit Watch(const QElapsedTimer &clock) : m_clock(clock) {}
    std::function<QWidget *()> target;
    double splashShown = -1, splashGone = -1;
    QHash<WId, double> exposed;  // by native window
    QSet<WId> made;              // the target's native windows

    double viewReady = 0;  // when the web view had its drawing surface

    // Milliseconds to the later of the web view ready and the last of the target's windows
    // exposed, the splash taken out.
    double usable() const
    {
        double last = viewReady;
        for (double t : exposed) last = qMax(last, t);
        return last - (splashGone > splashShown && splashShown >= 0 ? splashGone - splashShown : 0);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("frmsplash") && splashShown < 0) {
            splashShown = ms();
            connect(o, &QObject::destroyed, this, [this] { splashGone = ms(); });
        }
        if (e->type() == QEvent::WinIdChange && target && o == target())
            if (const WId id = target()->internalWinId()) made.insert(id);
        if (e->type() == QEvent::Expose && target) {
            QWidget *w = target();
            if (w && w->windowHandle() == o && w->windowHandle()->isExposed() && !exposed.contains(w->windowHandle()->winId()))
                exposed.insert(w->windowHandle()->winId(), ms());
        }
        return false;
    }

public:
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    double ms() const { return now(); }
    const QElapsedTimer &m_clock;
};

// Runs the event loop until the watched window's web view has its drawing surface (polled
// every 2 ms) and its window is exposed, then a second more (a window made again would be in
// it); prints the figures.
int finish(QApplication &app, Watch &watch, const std::function<QWebEngineView *()> &view)
{
    QTimer poll;
    bool settling = false;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        QWebEngineView *v = view();
        if (settling || !v || !v->focusProxy()) return;
        if (watch.viewReady == 0) watch.viewReady = watch.now();
        if (watch.exposed.isEmpty()) return;
        settling = true;
        QTimer::singleShot(1000, &app, [&] {
            std::printf("ms=%.3f ventanas=%lld\n", watch.usable(), qlonglong(watch.made.size()));
            std::fflush(stdout);
            app.exit(0);
        });
    });
    poll.start(2);
    QTimer::singleShot(30000, &app, [&] { app.exit(3); });
    return app.exec();
}

int runManager(int argc, char **argv, const QElapsedTimer &clock)
{
    bv::prepararNavegador();
    bv::Aplicacion app(argc, argv);
    app.setApplicationName(QStringLiteral("rovevuzu"));
    app.setQuitOnLastWindowClosed(false);
    bv::installWidgetDialogs();
    bv::instalarLanzador();
    Watch watch(clock);
    watch.target = [] { return static_cast<QWidget *>(Frmini1::instance(false)); };
    app.installEventFilter(&watch);
    if (!Main()) return 2;
    const int rc = finish(app, watch, [] { return FrmBase::instance() ? FrmBase::instance()->WebBrowser1 : nullptr; });
    Frmini1::instance()->cerrarSinPreguntar();
    return rc;
}

int runBare(int argc, char **argv, const QElapsedTimer &clock)
{
    bv::prepararNavegador();
    QApplication app(argc, argv);
    Watch watch(clock);
    QWebEngineView *view = nullptr;
    watch.target = [&view] { return static_cast<QWidget *>(view); };
    app.installEventFilter(&watch);
    view = new QWebEngineView;
    view->setWindowTitle(QStringLiteral("Gestor de Aplicaciones"));
    view->resize(1024, 700);
    view->show();
    const int rc = finish(app, watch, [&view] { return view; });
    delete view;
    return rc;
}

QString g_install, g_fixed;

// One child run of `side`: its milliseconds (negative when it failed).
double child(const char *side, qlonglong *windows)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEDAZIRE_DIR"), g_fixed);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(side), g_install});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("ms="));
    if (at < 0) return -1;
    const QStringList parts = out.mid(at).simplified().split(QLatin1Char(' '));
    *windows = parts.value(1).section(QLatin1Char('='), 1).toLongLong();
    return parts.value(0).section(QLatin1Char('='), 1).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc > 2 && qstrcmp(argv[1], "--gestor") == 0) {
        bv::paths::setInstallFolder(QString::fromLocal8Bit(argv[2]));  // the program's own folder there
        return runManager(1, argv, clock);
    }
    if (argc > 1 && qstrcmp(argv[1], "--navegador") == 0) return runBare(1, argv, clock);

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_arranque needs an X display: xvfb-run -a -s \"-screen 0 1280x1024x24\" (with openbox)\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    QTemporaryDir tmp;
    g_install = tmp.path() + QStringLiteral("/gestor");
    g_fixed = tmp.path() + QStringLiteral("/dedazire");
    QString error;
    if (!bv::muestra::crear(g_install, g_fixed, QString(), &error)) {
        std::fprintf(stderr, "sample installation: %s\n", qPrintable(error));
        return 1;
    }
    static qlonglong oursWindows = 0, baseWindows = 0;
    bv::bench::pair("Arranque hasta el lanzador", bv::bench::rounds(8), [] {
        const double ms = child("--gestor", &oursWindows);
        return ms < 0 ? -1.0 : ms / 1000;
    }, [] {
        const double ms = child("--navegador", &baseWindows);
        return ms < 0 ? -1.0 : ms / 1000;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nNative windows of the main window: manager %lld, bare web view %lld\n", oursWindows, baseWindows);
    bv::bench::printRatios();
    return 0;
}
