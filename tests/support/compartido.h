#pragma once
// A network share for the life of a test, backed by a local folder in a temporary folder of its
// own, mounted at a folder of the test's:
// - Smb: a Samba server bound to 127.0.0.1 only, in a network namespace of its own (tests that
//   run at the same time never meet on port 445), mounted through smbnetfs (FUSE) with its
//   default settings: a file that is open cannot be renamed or removed (EBUSY), the rename flags
//   give EINVAL, no hard links, 0 bytes free, every file shows the mounting user;
// - Nobody: a bindfs map on which every file and folder shows `nobody`, as a share that maps
//   every user to one account does: the rename flags give EINVAL, links work.
// Everything it started is stopped and unmounted when it goes, also when the test failed; a test
// killed in the middle takes its mounts with it (montajespropios.h), and what it started ends
// with it.
// `listo()` is false, `porQue()` saying why, where this machine cannot run it (not root, no
// /dev/fuse, a program missing, the mount not coming up): the test skips.
//
//     bv::test::Compartido compartido(bv::test::Compartido::Smb);
//     if (!compartido.listo())
//         QSKIP(compartido.porQue().constData());
//     ... compartido.ruta() ...

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "montajespropios.h"

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace bv::test {

class Compartido
{
public:
    enum Tipo { Smb, Nobody };

    // The column "compartido" with a row per share.
    static void filas()
    {
        QTest::addColumn<int>("compartido");
        QTest::newRow("SMB share") << int(Smb);
        QTest::newRow("share showing nobody") << int(Nobody);
    }

    // Where a row of a table with local and shared rows works: the temporary folder `dir`
    // (`tipo` < 0) or a share of type `tipo`, started in `compartido` for as long as it lives.
    // Empty where the share cannot be had: `compartido->porQue()` says why.
    static QString carpetaDeLaFila(int tipo, const QTemporaryDir &dir, std::optional<Compartido> &compartido)
    {
        if (tipo < 0)
            return dir.path();
        compartido.emplace(Tipo(tipo));
        return compartido->listo() ? compartido->ruta() : QString();
    }

    explicit Compartido(Tipo tipo)
        : m_tipo(tipo)
        , m_dir(QDir::tempPath() + QStringLiteral("/bv-compartido-XXXXXX"))
    {
        if (!m_dir.isValid())
            m_porQue = "no se puede crear una carpeta temporal";
        else if (::geteuid() != 0)
            m_porQue = "hace falta ser root para servir y montar una carpeta compartida";
        else if (::access("/dev/fuse", R_OK | W_OK) != 0)
            m_porQue = "no hay /dev/fuse en esta máquina";
        else if (tipo == Smb)
            m_listo = iniciarSmb();
        else
            m_listo = iniciarNobody();
        if (!m_listo)
            parar();
    }
    ~Compartido() { parar(); }
    Compartido(const Compartido &) = delete;
    Compartido &operator=(const Compartido &) = delete;

    Tipo tipo() const { return m_tipo; }
    bool listo() const { return m_listo; }
    QByteArray porQue() const { return m_porQue; }
    // The share as programs reach it.
    QString ruta() const { return m_ruta; }
    // The local folder behind it, as the server sees it.
    QString local() const { return m_dir.path() + QStringLiteral("/datos"); }

    // A second client of the same share, as another computer of the firm reaches it: a mount of
    // its own (another smbnetfs of the same server; another bindfs view of the same folder), which
    // keeps what it knows of the files apart from the first one. Empty where it cannot be had:
    // porQue() says why.
    QString otroCliente()
    {
        if (!m_listo)
            return {};
        if (m_ruta2.isEmpty()) {
            QDir().mkpath(camino("montaje2"));
            const bool montado = m_tipo == Smb ? montarSmb(m_cliente2, "montaje2", "cliente2.log")
                                               : montarNobody(m_cliente2, "montaje2", "cliente2.log");
            if (montado) {
                m_montaje2 = camino("montaje2");
                m_ruta2 = rutaEn(m_montaje2);
            }
        }
        return m_ruta2;
    }

    // Stops the server and leaves the share mounted, as a server gone in the middle of a run.
    void pararServidor()
    {
        terminar(m_servidor);
    }

private:
    struct Proceso
    {
        QProcess proceso;
        pid_t pid = 0;
    };

    QString camino(const char *nombre) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(nombre); }

    bool falta(const QString &programa, QString &donde)
    {
        donde = QStandardPaths::findExecutable(programa, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                          QStringLiteral("/sbin"), QStringLiteral("/bin")});
        if (donde.isEmpty())
            m_porQue = "falta el programa " + programa.toUtf8() + " (scripts/setup lo instala)";
        return donde.isEmpty();
    }

    static bool escribir(const QString &ruta, const QByteArray &texto, QFileDevice::Permissions permisos)
    {
        QFile f(ruta);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto) == texto.size() && f.flush()
               && f.setPermissions(permisos);
    }

    // Starts `programa` in a process group of its own (smbd ends its whole group as it stops),
    // ended with the test's process should the test itself be killed; `red` a network namespace to enter (-1: a new one, made with its
    // loopback up; 0: the test's).
    bool arrancar(Proceso &p, const QString &programa, const QStringList &argumentos, const char *log, int red,
                  const QProcessEnvironment &entorno = QProcessEnvironment::systemEnvironment())
    {
        p.proceso.setProgram(programa);
        p.proceso.setArguments(argumentos);
        p.proceso.setProcessEnvironment(entorno);
        p.proceso.setProcessChannelMode(QProcess::MergedChannels);
        p.proceso.setStandardOutputFile(camino(log));
        p.proceso.setStandardInputFile(QProcess::nullDevice());
        p.proceso.setChildProcessModifier([red] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (red > 0) {
                if (::setns(red, CLONE_NEWNET) != 0)
                    ::_exit(96);
            } else if (red < 0) {
                if (::unshare(CLONE_NEWNET) != 0)
                    ::_exit(96);
                const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                struct ifreq ifr {};
                std::strcpy(ifr.ifr_name, "lo");
                if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
                    ::_exit(97);
                ifr.ifr_flags |= IFF_UP;
                if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
                    ::_exit(97);
                ::close(s);
            }
        });
        p.proceso.start();
        if (!p.proceso.waitForStarted(30000)) {
            m_porQue = "no se puede iniciar " + programa.toUtf8() + ": " + p.proceso.errorString().toUtf8();
            return false;
        }
        p.pid = pid_t(p.proceso.processId());
        return true;
    }

    // What the program said last, for a reason.
    QByteArray cola(const char *log) const
    {
        QFile f(camino(log));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray todo = f.readAll().trimmed();
        return todo.right(400);
    }

    // Waits, a generous while, until `listo` holds, the programs still running.
    bool esperar(const std::function<bool()> &listo, const char *que, std::initializer_list<Proceso *> procesos)
    {
        QDeadlineTimer plazo(60000);
        for (;;) {
            if (listo())
                return true;
            for (Proceso *p : procesos) {
                if (p->proceso.state() != QProcess::Running) {
                    const int codigo = p->proceso.exitCode();
                    m_porQue = QByteArray(que) + ": " + p->proceso.program().toUtf8() + " ha terminado ("
                               + QByteArray::number(codigo)
                               + (codigo == 96 || codigo == 97 ? ", sin red propia) " : ") ") + cola("servidor.log")
                               + " " + cola("cliente.log");
                    return false;
                }
            }
            if (plazo.hasExpired()) {
                m_porQue = QByteArray(que) + " en un minuto: " + cola("servidor.log") + " " + cola("cliente.log");
                return false;
            }
            QThread::msleep(50);
        }
    }

    static bool montadaEn(const QString &carpeta, const QString &encima)
    {
        struct stat a {}, b {};
        return ::stat(QFile::encodeName(carpeta).constData(), &a) == 0
               && ::stat(QFile::encodeName(encima).constData(), &b) == 0 && a.st_dev != b.st_dev;
    }
    static bool seLista(const QString &carpeta)
    {
        DIR *d = ::opendir(QFile::encodeName(carpeta).constData());
        if (!d)
            return false;
        ::closedir(d);
        return true;
    }

    bool iniciarSmb()
    {
        QString smbd, smbnetfs;
        if (falta(QStringLiteral("smbd"), smbd) || falta(QStringLiteral("smbnetfs"), smbnetfs)
            || falta(QStringLiteral("fusermount"), m_fusermount))
            return false;
        const QString d = m_dir.path();
        for (const char *c : {"datos", "montaje", "samba/lock", "samba/state", "samba/cache", "samba/pid",
                              "samba/private", "samba/ncalrpc", "casa/.smb"})
            QDir().mkpath(camino(c));
        // Guest access as root, on 127.0.0.1 of its own network only; no browsing, printing or
        // helper daemons (which would outlive the server).
        const QByteArray conf = QStringLiteral(
                                    "[global]\n"
                                    "  netbios name = BVPRUEBA\n"
                                    "  workgroup = WORKGROUP\n"
                                    "  server role = standalone server\n"
                                    "  interfaces = 127.0.0.1\n"
                                    "  bind interfaces only = yes\n"
                                    "  smb ports = 445\n"
                                    "  disable netbios = yes\n"
                                    "  lock directory = %1/samba/lock\n"
                                    "  state directory = %1/samba/state\n"
                                    "  cache directory = %1/samba/cache\n"
                                    "  pid directory = %1/samba/pid\n"
                                    "  private dir = %1/samba/private\n"
                                    "  ncalrpc dir = %1/samba/ncalrpc\n"
                                    "  log file = %1/samba/log\n"
                                    "  map to guest = Bad User\n"
                                    "  guest account = root\n"
                                    "  load printers = no\n"
                                    "  printing = bsd\n"
                                    "  printcap name = /dev/null\n"
                                    "  disable spoolss = yes\n"
                                    "  rpc start on demand helpers = no\n"
                                    "[copias]\n"
                                    "  path = %1/datos\n"
                                    "  read only = no\n"
                                    "  guest ok = yes\n"
                                    "  force user = root\n")
                                    .arg(d)
                                    .toUtf8();
        const auto propio = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!escribir(camino("smb.conf"), conf, propio)
            || !escribir(camino("casa/.smb/smb.conf"), "[global]\n  workgroup = WORKGROUP\n", propio)
            // (smbnetfs ignores its 'auth' lines in a file others may read)
            || !escribir(camino("casa/.smb/smbnetfs.conf"),
                         "smb_query_browsers false\n"
                         "show_$_shares false\n"
                         "host 127.0.0.1 WORKGROUP visible=true\n"
                         "auth \"guest\" \"\"\n",
                         propio)) {
            m_porQue = "no se puede escribir la configuración del servidor";
            return false;
        }
        if (!arrancar(m_servidor, smbd,
                      {QStringLiteral("-F"), QStringLiteral("--no-process-group"), QStringLiteral("-s"),
                       camino("smb.conf"), QStringLiteral("--debug-stdout"), QStringLiteral("-d1")},
                      "servidor.log", -1))
            return false;
        m_smbnetfs = smbnetfs;
        if (!montarSmb(m_cliente, "montaje", "cliente.log"))
            return false;
        m_montaje = camino("montaje");
        m_ruta = rutaEn(m_montaje);
        return true;
    }

    // The share as a client mounted at `montaje` reaches it.
    QString rutaEn(const QString &montaje) const
    {
        return m_tipo == Smb ? montaje + QStringLiteral("/127.0.0.1/copias") : montaje;
    }

    // A client of the server, mounted at the folder `montaje` of its own.
    bool montarSmb(Proceso &cliente, const char *montaje, const char *log)
    {
        // the client joins the server's network
        const int red = ::open(QByteArray("/proc/" + QByteArray::number(m_servidor.pid) + "/ns/net").constData(),
                               O_RDONLY | O_CLOEXEC);
        if (red < 0) {
            m_porQue = "no se puede entrar en la red del servidor";
            return false;
        }
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("HOME"), camino("casa"));
        const QString carpeta = camino(montaje);
        const bool arrancado = arrancar(
            cliente, m_smbnetfs,
            {carpeta, QStringLiteral("-f"), QStringLiteral("-o"),
             QStringLiteral("smb_query_browsers=false,log_file=%1.smbnetfs").arg(camino(log))},
            log, red, entorno);
        ::close(red);
        if (!arrancado)
            return false;
        // the first access may take a moment
        const QString d = m_dir.path();
        return esperar([&] { return montadaEn(carpeta, d) && seLista(rutaEn(carpeta)); },
                       "la carpeta compartida no responde", {&m_servidor, &cliente});
    }

    bool iniciarNobody()
    {
        if (falta(QStringLiteral("bindfs"), m_bindfs) || falta(QStringLiteral("fusermount"), m_fusermount))
            return false;
        QDir().mkpath(local());
        QDir().mkpath(camino("montaje"));
        if (!montarNobody(m_cliente, "montaje", "cliente.log"))
            return false;
        m_montaje = camino("montaje");
        m_ruta = m_montaje;
        return true;
    }

    // A view of the folder behind the share, mounted at the folder `montaje` of its own.
    bool montarNobody(Proceso &cliente, const char *montaje, const char *log)
    {
        const QString carpeta = camino(montaje);
        if (!arrancar(cliente, m_bindfs,
                      {QStringLiteral("-f"), QStringLiteral("--force-user=nobody"), QStringLiteral("--force-group=nogroup"),
                       local(), carpeta},
                      log, 0))
            return false;
        const QString d = m_dir.path();
        return esperar(
            [&] {
                struct stat st {};
                return montadaEn(carpeta, d) && ::stat(QFile::encodeName(carpeta).constData(), &st) == 0
                       && st.st_uid != ::geteuid();
            },
            "la carpeta de nobody no se monta", {&cliente});
    }

    // Ends `p` and its process group: asked first, then forced after a generous while.
    static void terminar(Proceso &p)
    {
        if (p.pid <= 0)
            return;
        if (p.proceso.state() == QProcess::Running) {
            ::kill(-p.pid, SIGTERM);
            if (!p.proceso.waitForFinished(20000)) {
                ::kill(-p.pid, SIGKILL);
                p.proceso.waitForFinished(20000);
            }
        }
        // what the group left running once its leader had gone
        for (pid_t otro : delGrupo(p.pid))
            ::kill(otro, SIGKILL);
        p.pid = 0;
    }

    // The processes of the process group `grupo` still alive.
    static std::vector<pid_t> delGrupo(pid_t grupo)
    {
        std::vector<pid_t> out;
        QDir proc(QStringLiteral("/proc"));
        for (const QString &n : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numero = false;
            const pid_t pid = pid_t(n.toInt(&numero));
            if (!numero)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(n));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (comm) state ppid pgrp ...: after the last ')'
            const QByteArray linea = stat.readAll();
            const QList<QByteArray> campos = linea.mid(linea.lastIndexOf(')') + 2).split(' ');
            if (campos.size() > 2 && campos.at(0) != "Z" && campos.at(2).toInt() == grupo)
                out.push_back(pid);
        }
        return out;
    }

    void desmontar(QString &montaje)
    {
        if (montaje.isEmpty())
            return;
        // unmounted while in use (a test that failed with a file open): lazily
        const QByteArray m = QFile::encodeName(montaje);
        if (QProcess::execute(m_fusermount, {QStringLiteral("-u"), montaje}) != 0
            && QProcess::execute(m_fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), montaje}) != 0)
            ::umount2(m.constData(), MNT_DETACH);
        montaje.clear();
    }

    void parar()
    {
        desmontar(m_montaje2);
        desmontar(m_montaje);
        m_ruta2.clear();
        terminar(m_cliente2);
        terminar(m_cliente);
        terminar(m_servidor);
        m_listo = false;
    }

    Tipo m_tipo;
    QTemporaryDir m_dir;  // goes last, once nothing is mounted in it
    Proceso m_servidor, m_cliente, m_cliente2;
    QString m_fusermount, m_smbnetfs, m_bindfs;
    QString m_montaje, m_ruta, m_montaje2, m_ruta2;
    QByteArray m_porQue;
    bool m_listo = false;
};

} // namespace bv::test
