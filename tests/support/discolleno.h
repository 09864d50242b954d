#pragma once
// A disk that fills up: runs a piece of a test in a child process that sees a small RAM disk
// mounted on a folder (in a mount namespace of its own, so nothing outside the child sees it).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bv::test {

// Runs `body` with a RAM disk of `bytes` on `folder` (made empty) and returns the text it
// returned; nothing when this machine lets no process mount one (the caller skips). With
// `files` above 0 the disk holds at most that many files and folders (its root included).
inline std::optional<QString> onSmallDisk(const QString &folder, qint64 bytes, const std::function<QString()> &body,
                                          int files = 0)
{
#ifdef Q_OS_LINUX
    QDir().mkpath(folder);
    const QString result = folder + QStringLiteral(".resultado");
    QFile::remove(result);
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            // without the right to mount: a namespace of our own where we have it
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(77);
            auto put = [](const char *file, const QByteArray &text) {
                const int fd = ::open(file, O_WRONLY);
                const bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
                if (fd >= 0)
                    ::close(fd);
                return ok;
            };
            put("/proc/self/setgroups", "deny");
            if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
                || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                ::_exit(77);
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        QByteArray options = "size=" + QByteArray::number(bytes);
        if (files > 0)
            options += ",nr_inodes=" + QByteArray::number(files);
        if (::mount("bvdisco", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(77);
        const QByteArray text = body().toUtf8();
        QFile out(result);
        const bool written = out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.flush();
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    QFile in(result);
    if (WEXITSTATUS(status) != 0 || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("(el proceso de la prueba falló)");
    return QString::fromUtf8(in.readAll());
#else
    Q_UNUSED(folder);
    Q_UNUSED(bytes);
    Q_UNUSED(body);
    Q_UNUSED(files);
    return std::nullopt;
#endif
}

} // namespace bv::test
