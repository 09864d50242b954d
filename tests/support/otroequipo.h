#pragma once
// A child process that runs as a program of another computer of the firm: a host name, a machine
// id and a boot id of its own (a host-name and a mount namespace of its own, in which the files
// the ids are read from are covered by others), while it sees the test's folders and mounts. A
// share it reaches through a client of its own (Compartido::otroCliente()) is then as another
// computer's.
//
//     bv::test::OtroEquipo otro(QStringLiteral("OTROPC"));
//     if (!otro.listo())
//         QSKIP(otro.porQue().constData());
//     QProcess hijo;
//     otro.aplicarA(hijo);
//     hijo.start(...);
//
// A modifier already set on the process still runs after it. The child ends with code 95 where
// it cannot become the other computer: the test says so.

#include "montajespropios.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

namespace bv::test {

class OtroEquipo
{
public:
    explicit OtroEquipo(const QString &nombre) : m_nombre(nombre.toUtf8())
    {
        if (::geteuid() != 0) {
            m_porQue = "hace falta ser root para hacer de otro equipo";
            return;
        }
        if (!m_dir.isValid()) {
            m_porQue = "no se puede crear una carpeta temporal";
            return;
        }
        // (as the system writes them: the machine's without dashes, the boot's with them)
        const QByteArray maquina = QUuid::createUuid().toByteArray(QUuid::Id128) + '\n';
        const QByteArray arranque = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '\n';
        for (const char *sistema : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/usr/local/var/lib/dbus/machine-id",
                                    "/proc/sys/kernel/random/boot_id"}) {
            if (::access(sistema, F_OK) != 0)
                continue;
            const bool deArranque = QByteArray(sistema).endsWith("boot_id");
            const QString propio = m_dir.filePath(QString::number(m_cubiertos.size()));
            QFile f(propio);
            if (!f.open(QIODevice::WriteOnly) || f.write(deArranque ? arranque : maquina) < 0) {
                m_porQue = "no se pueden escribir los identificadores del otro equipo";
                return;
            }
            m_cubiertos.push_back({QFile::encodeName(propio), QByteArray(sistema)});
        }
        m_listo = true;
    }

    bool listo() const { return m_listo; }
    QByteArray porQue() const { return m_porQue; }

    void aplicarA(QProcess &proceso) const
    {
        proceso.setChildProcessModifier([nombre = m_nombre, cubiertos = m_cubiertos,
                                         antes = proceso.childProcessModifier()] {
            if (::unshare(CLONE_NEWUTS | CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::sethostname(nombre.constData(), size_t(nombre.size())) != 0)
                ::_exit(95);
            for (const Cubierto &c : cubiertos)
                if (::mount(c.propio.constData(), c.sistema.constData(), nullptr, MS_BIND, nullptr) != 0)
                    ::_exit(95);
            if (antes)
                antes();
        });
    }

private:
    struct Cubierto
    {
        QByteArray propio, sistema;  // the file of ours that covers the system's
    };

    QByteArray m_nombre;
    QTemporaryDir m_dir;
    std::vector<Cubierto> m_cubiertos;
    QByteArray m_porQue;
    bool m_listo = false;
};

} // namespace bv::test
