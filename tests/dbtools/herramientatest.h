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
#include "grupopropio.h"
#include "herramienta.h"
#include "paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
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

    // Whether the process `pid` has a handle open on the file `path`.
    static bool abiertoPor(pid_t pid, const QString &path)
    {
        const QByteArray buscado = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char destino[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), destino, sizeof destino);
            if (n > 0 && QByteArray(destino, int(n)) == buscado)
                return true;
        }
        return false;
    }

    // A run of a program held, traced, as it is about to put a temporary of its own in its place:
    // caught as its main thread enters the rename of that temporary. The temporary is closed then
    // (placing closes it first) and still under its name, so nothing but the run's entry among
    // the living temporaries keeps it from another run's sweep. Made before the process starts
    // (it is traced from its first instruction, so nothing of it runs unseen); once it goes, the
    // run is let go on, and a run left traced dies with the test.
    class RetenidaAlColocar
    {
    public:
        explicit RetenidaAlColocar(QProcess &p) : m_proceso(p)
        {
            p.setChildProcessModifier([] { ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); });
        }
        ~RetenidaAlColocar() { soltar(); }
        RetenidaAlColocar(const RetenidaAlColocar &) = delete;
        RetenidaAlColocar &operator=(const RetenidaAlColocar &) = delete;

        // Whether the run started is traced by this thread, the one that started it (the system
        // may forbid it, or another tracer have it: then nothing holds it).
        bool seguida() const
        {
            QFile estado(QStringLiteral("/proc/%1/status").arg(pid()));
            if (pid() <= 0 || !estado.open(QIODevice::ReadOnly))
                return false;
            for (QByteArray linea; !(linea = estado.readLine()).isEmpty();) {
                if (linea.startsWith("TracerPid:"))
                    return linea.mid(10).trimmed() == QByteArray::number(::gettid());
            }
            return false;
        }

        // Lets the run go on until it is about to rename a temporary in `carpeta` named as
        // `patron`, and holds it there: that temporary's file name. Empty where the run ended, or
        // two minutes passed (then it is killed), first.
        QString retener(const QString &carpeta, const QString &patron)
        {
            if (pid() <= 0)
                return {};
            const QRegularExpression nombre(QRegularExpression::wildcardToRegularExpression(patron));
            const QString dentro = QDir(carpeta).absolutePath();
            const Plazo plazo(pid(), std::chrono::seconds(120));
            while (m_estado != Estado::Acabada) {
                if (m_estado == Estado::Parada) {
                    if (pararSiRenombra(dentro, nombre))
                        return QFileInfo(m_renombrado).fileName();
                    if (::ptrace(PTRACE_SYSCALL, pid(), nullptr, reinterpret_cast<void *>(intptr_t(m_senal))) != 0)
                        return {};
                    m_estado = Estado::Corre;
                }
                esperarParada();
            }
            return {};
        }

        // Lets the run go on, untraced: a rename it was held at is made.
        void soltar()
        {
            if (pid() <= 0)
                return;
            if (m_estado == Estado::Corre && m_proceso.state() == QProcess::Running && !seguida())
                m_estado = Estado::Acabada;  // not traced: nothing holds it
            if (m_estado == Estado::Corre) {
                const Plazo plazo(pid(), std::chrono::seconds(120));
                esperarParada();  // (the start: its first stop)
            }
            if (m_estado == Estado::Parada)
                ::ptrace(PTRACE_DETACH, pid(), nullptr, reinterpret_cast<void *>(intptr_t(m_senal)));
            m_estado = Estado::Acabada;
        }

    private:
        enum class Estado { Corre, Parada, Acabada };

        // Kills the run once `tiempo` has passed, unless gone first: a wait for the traced run
        // never outlasts it.
        class Plazo
        {
        public:
            Plazo(pid_t pid, std::chrono::seconds tiempo)
                : m_vigia([this, pid, tiempo] {
                      std::unique_lock<std::mutex> l(m_m);
                      if (!m_cv.wait_for(l, tiempo, [this] { return m_fin; }))
                          ::kill(pid, SIGKILL);
                  })
            {
            }
            ~Plazo()
            {
                {
                    const std::lock_guard<std::mutex> l(m_m);
                    m_fin = true;
                }
                m_cv.notify_one();
                m_vigia.join();
            }

        private:
            std::mutex m_m;
            std::condition_variable m_cv;
            bool m_fin = false;
            std::thread m_vigia;
        };

        pid_t pid() const { return pid_t(m_proceso.processId()); }

        // Waits for the run's next stop (its end is left to be reaped by QProcess).
        void esperarParada()
        {
            siginfo_t si{};
            int rc;
            do {
                rc = ::waitid(P_PID, id_t(pid()), &si, WEXITED | WSTOPPED | WNOWAIT | __WALL);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0 || si.si_code != CLD_TRAPPED) {
                m_estado = Estado::Acabada;
                return;
            }
            int status = 0;
            ::waitpid(pid(), &status, __WALL);
            m_estado = Estado::Parada;
            m_senal = 0;
            if (!m_opciones) {
                // the start: the stop after its program was loaded
                m_opciones = true;
                ::ptrace(PTRACE_SETOPTIONS, pid(), nullptr,
                         reinterpret_cast<void *>(intptr_t(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)));
            } else if (WSTOPSIG(status) != (SIGTRAP | 0x80) && (status >> 16) == 0) {
                m_senal = WSTOPSIG(status);  // a signal for the run: handed on
            }
        }

        // Whether the run, stopped, is entering the rename of a temporary named as `nombre` in
        // `dentro` (then it is kept there).
        bool pararSiRenombra(const QString &dentro, const QRegularExpression &nombre)
        {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid(), reinterpret_cast<void *>(sizeof info), &info) <= 0
                || info.op != PTRACE_SYSCALL_INFO_ENTRY)
                return false;
            quint64 origen = 0;
#ifdef SYS_rename
            if (info.entry.nr == SYS_rename)
                origen = info.entry.args[0];
#endif
            if (info.entry.nr == SYS_renameat || info.entry.nr == SYS_renameat2)
                origen = info.entry.args[1];
            if (!origen)
                return false;
            const QString ruta = QFile::decodeName(cadena(origen));
            const QFileInfo fi(ruta);
            if (fi.absolutePath() != dentro || !nombre.match(fi.fileName()).hasMatch())
                return false;
            m_renombrado = ruta;
            return true;
        }

        // The text at `donde` in the run's memory.
        QByteArray cadena(quint64 donde) const
        {
            QByteArray texto;
            while (texto.size() < 4096) {
                char trozo[256];
                // never across the end of a page of its memory
                iovec aqui{trozo, size_t(sizeof trozo - donde % sizeof trozo)};
                iovec alli{reinterpret_cast<void *>(donde), aqui.iov_len};
                const ssize_t n = ::process_vm_readv(pid(), &aqui, 1, &alli, 1, 0);
                if (n <= 0)
                    return {};
                const auto *fin = static_cast<const char *>(std::memchr(trozo, 0, size_t(n)));
                texto.append(trozo, fin ? int(fin - trozo) : int(n));
                if (fin)
                    return texto;
                donde += quint64(n);
            }
            return {};
        }

        QProcess &m_proceso;
        Estado m_estado = Estado::Corre;
        bool m_opciones = false;
        int m_senal = 0;
        QString m_renombrado;
    };

    // Starts the shell that runs `orden` as cron does: its bare environment, its shell; in a
    // process group of its own, with what it starts (a test may stop the tool).
    static void iniciarComoCron(QProcess &sh, const QString &orden)
    {
        bv::test::enGrupoPropio(sh);
        QProcessEnvironment cron;
        cron.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        cron.insert(QStringLiteral("HOME"), QDir::homePath());
        cron.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        sh.setProcessEnvironment(cron);
        sh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), orden});
    }
};
