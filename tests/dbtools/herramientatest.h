#pragma once
// A workstation for the database tools: an embedded instance with user databases, a fixed
// folder with Copias.ini, a backup folder, an installation folder for the reminder dates, a
// crontab stand-in, scripted answers, and a fixed clock.

#include "../core/db/dbfixture.h"
#include "rutasprueba.h"

#include "ajustescopias.h"
#include "clock.h"
#include "crontabstandin.h"
#include "dialogs.h"
#include "ficheros.h"
#include "ficini.h"
#include "herramienta.h"
#include "paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

struct HerramientaTest
{
    DbFixture db;  // fixed folder, instance .\PRUEBA
    QTemporaryDir copias;
    QTemporaryDir instalacion;
    bv::test::CrontabStandIn cron;
    bv::ScriptedDialogs dialogos;

    explicit HerramientaTest(bv::sqltools::Herramienta h = bv::sqltools::Herramienta::Copias)
    {
        bv::Clock::setFixed(QDateTime(QDate(2011, 6, 21), QTime(10, 5, 3)));  // a Tuesday
        bv::paths::setInstallFolder(instalacion.path());
        QDir(instalacion.path()).mkdir(QStringLiteral("datos"));
        bv::sqltools::setHerramienta(h);
        bv::sqltools::resetSqlToolState();
        bv::sqltools::setDesatendido(false);
        bv::sqltools::limpiarMensajesDesatendidos();
        bv::sqltools::SqlToolState().NomEquipo = QStringLiteral("PC1");
        bv::sqltools::setMostrarConfiguracion([this] {
            ++formularios;
            return false;
        });
    }
    ~HerramientaTest()
    {
        bv::sqltools::setMostrarConfiguracion({});
        bv::sqltools::setDesatendido(false);
        bv::Clock::reset();
    }

    int formularios = 0;  // settings forms that would have been shown

    // Copias.ini with the server of the fixture and the backup folder.
    void ajustes(const QString &copiasAuto = QStringLiteral("S"), const QString &copDir = QStringLiteral("S"),
                 const QString &ruta = QString())
    {
        AjustesCopias a;
        a.NomServidor = appState().NomServidor;
        a.RutaCopias = ruta.isNull() ? copias.path() : ruta;
        a.AutenSql = QStringLiteral("N");
        a.CopiasAuto = copiasAuto;
        a.CopDir = copDir;
        a.Resumen = QStringLiteral("S");
        a.HoraInicio = QStringLiteral("22:30:00");
        a.Usuario = QStringLiteral("ana");
        QVERIFY(bv::copias::grabarAjustes(a, bv::copias::OrdenClaves::Herramienta));
    }

    // A user database with one table and a few rows.
    static void base(const QString &nombre, int filas = 3)
    {
        const QString cs = DbFixture::create(nombre);
        EjecutarSql(QStringLiteral("CREATE TABLE datos (id int, texto nvarchar(40))"), cs);
        // Many rows to a statement: one commit (and one wait for the disk) per statement.
        for (int desde = 1; desde <= filas; desde += 500) {
            QStringList valores;
            for (int i = desde; i <= filas && i < desde + 500; ++i)
                valores << QStringLiteral("(%1, 'fila %1 de %2')").arg(i).arg(nombre);
            EjecutarSql(QStringLiteral("INSERT INTO datos (id, texto) VALUES ") + valores.join(QLatin1Char(',')), cs);
        }
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString fixture(const QString &name)
    {
        return bv::test::sourcePath(QStringLiteral("/tests/fixtures/dbtools/")) + name;
    }

    // The rows of a test of what may stand in the place of this computer's folder ("what"), with
    // the clause that names it ("why").
    static void loQuePuedeOcuparLaCarpetaDelEquipo()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("a link") << "link" << "en su lugar hay un enlace";
        QTest::newRow("a file") << "file" << "en su lugar hay un archivo";
        QTest::newRow("another user's file") << "foreign file" << "en su lugar hay un archivo de otro usuario (nobody)";
    }
    // Puts `what` (a row of loQuePuedeOcuparLaCarpetaDelEquipo()) in the place of the computer's
    // folder `equipo`: a link to `enlazada`, or a file, ours or another user's.
    static void ocuparCarpetaDelEquipo(const QString &equipo, const QString &what, const QString &enlazada)
    {
        QVERIFY(QDir(equipo).removeRecursively());
        if (what == QLatin1String("link"))
            QVERIFY(QFile::link(enlazada, equipo));
        else
            QVERIFY(bv::test::writeFile(equipo, "x"));
        if (what.startsWith(QLatin1String("foreign")))
            QCOMPARE(::chown(QFile::encodeName(equipo).constData(), 65534, 65534), 0);
    }

    // The command of the daily task's crontab line (the five time fields left out).
    QString ordenDeLaTarea() const
    {
        for (const QString &l : cron.text().split(QLatin1Char('\n'))) {
            if (l.contains(QLatin1String("--programada")))
                return l.section(QLatin1Char(' '), 5);
        }
        return {};
    }
    // Whether `pid` is stopped (by a signal).
    static bool detenido(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray linea = stat.readAll();
        return linea.mid(linea.lastIndexOf(')') + 2, 1) == "T";
    }

    // Stops the run that `proceso` gives (0 while it is not known yet) at a moment when a
    // temporary of it, named as `patron` says, stands in `carpeta`: at each such name that
    // appears where the folder's files are seen as they are made (`vista`: the folder itself, or
    // where a share keeps them) it is stopped, and let go on where none stands once it has
    // stopped. The temporaries that stand then; none where the run ended (`acabado`), or two
    // minutes passed, first.
    static QStringList pararConTemporal(const QString &carpeta, const QString &vista, const QString &patron,
                                        const std::function<pid_t()> &proceso, const std::function<bool()> &acabado)
    {
        const int avisos = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (avisos < 0)
            return {};
        const auto cerrar = qScopeGuard([&] { ::close(avisos); });
        if (::inotify_add_watch(avisos, QFile::encodeName(vista).constData(), IN_CREATE | IN_MOVED_TO) < 0)
            return {};
        const QRegularExpression nombre(QRegularExpression::wildcardToRegularExpression(patron));
        // Where it may (root), the watcher runs before anything else on the computer, so that a
        // loaded machine does not let the temporary take its name before the run is stopped.
        const int politica = ::sched_getscheduler(0);
        sched_param antes{};
        ::sched_getparam(0, &antes);
        const sched_param primero{10};
        const bool adelantado = ::sched_setscheduler(0, SCHED_FIFO, &primero) == 0;
        const auto devolver = qScopeGuard([&] {
            if (adelantado)
                ::sched_setscheduler(0, politica, &antes);
        });
        QDeadlineTimer plazo(120000);
        pid_t pid = 0;
        while (!plazo.hasExpired() && !acabado()) {
            if (pid <= 0)
                pid = proceso();
            pollfd p{avisos, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            bool aparecido = false;
            alignas(inotify_event) char buf[4096];
            const ssize_t n = ::read(avisos, buf, sizeof buf);
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
                if (e->len && nombre.match(QString::fromLocal8Bit(e->name)).hasMatch())
                    aparecido = true;
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
            if (!aparecido || pid <= 0 || ::kill(pid, SIGSTOP) != 0)
                continue;
            for (QDeadlineTimer parado(30000); !detenido(pid) && !parado.hasExpired();)
                QThread::msleep(1);
            const QStringList estan = QDir(carpeta).entryList({patron}, QDir::Files | QDir::Hidden | QDir::System);
            if (!estan.isEmpty())
                return estan;
            ::kill(pid, SIGCONT);  // placed before it stopped: the next one
        }
        return {};
    }

    // Starts the shell that runs `orden` as cron does: its bare environment, its shell.
    static void iniciarComoCron(QProcess &sh, const QString &orden)
    {
        QProcessEnvironment cron;
        cron.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        cron.insert(QStringLiteral("HOME"), QDir::homePath());
        cron.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        sh.setProcessEnvironment(cron);
        sh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), orden});
    }
};
