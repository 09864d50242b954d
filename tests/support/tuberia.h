#pragma once
// A FIFO put where a file is expected. A program that opens it the blocking way waits for good:
// a reader for a writer, a writer for a reader. Once `plazo` has passed, this one opens it for
// writing now and then, closing it at once, and keeps it open for reading (what is written is
// thrown away), so that a reader or a writer stuck there goes on and the test fails on its time
// bound instead of hanging.
//
//     bv::test::Tuberia tubo(carpeta + "/Copia.zip");
//     QVERIFY(tubo.hecha());

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bv::test {

class Tuberia
{
public:
    explicit Tuberia(const QString &ruta, std::chrono::seconds plazo = std::chrono::seconds(40))
        : m_ruta(QFile::encodeName(ruta))
    {
        m_hecha = ::mkfifo(m_ruta.constData(), 0600) == 0;
        if (!m_hecha)
            return;
        m_hilo = std::thread([this, plazo] {
            std::unique_lock<std::mutex> cerrojo(m_mutex);
            if (m_fin.wait_for(cerrojo, plazo, [this] { return m_parar; }))
                return;
            int lector = -1;
            while (!m_fin.wait_for(cerrojo, std::chrono::milliseconds(100), [this] { return m_parar; })) {
                const int fd = ::open(m_ruta.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                if (lector < 0)
                    lector = ::open(m_ruta.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                char resto[4096];
                while (lector >= 0 && ::read(lector, resto, sizeof resto) > 0) {
                }
            }
            if (lector >= 0)
                ::close(lector);
        });
    }
    ~Tuberia()
    {
        if (!m_hilo.joinable())
            return;
        {
            const std::lock_guard<std::mutex> cerrojo(m_mutex);
            m_parar = true;
        }
        m_fin.notify_all();
        m_hilo.join();
    }
    Tuberia(const Tuberia &) = delete;
    Tuberia &operator=(const Tuberia &) = delete;

    bool hecha() const { return m_hecha; }

private:
    QByteArray m_ruta;
    bool m_hecha = false;
    bool m_parar = false;
    std::mutex m_mutex;
    std::condition_variable m_fin;
    std::thread m_hilo;
};

} // namespace bv::test
