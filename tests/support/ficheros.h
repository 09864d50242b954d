#pragma once
// Whole files read and written by the tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace bv::test {

// The file's bytes; `missing` when it cannot be read.
inline QByteArray readFile(const QString &path, const QByteArray &missing = {})
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : missing;
}

// Writes `bytes` over the file, its folder made. False when it cannot be written whole.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

#ifdef Q_OS_UNIX
// The usual mask while it lives: what is made is open to all unless made otherwise; or the
// mask given.
struct UsualMask
{
    explicit UsualMask(mode_t mask = 022) : before(::umask(mask)) {}
    ~UsualMask() { ::umask(before); }
    UsualMask(const UsualMask &) = delete;
    UsualMask &operator=(const UsualMask &) = delete;
    mode_t before;
};

// The mode of a file or folder in octal, as ls shows it; "missing" when there is none.
inline QString modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                  : QStringLiteral("missing");
}
#endif

} // namespace bv::test
