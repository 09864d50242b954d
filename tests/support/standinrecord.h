#pragma once
// What the stand-in program (tests/core/standin.cpp, target bv_standin) recorded: its
// arguments, NUL-separated, in the file named by BV_STANDIN_OUT; and its release when
// BV_STANDIN_HOLD holds it.

#include <QDir>
#include "rutasprueba.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace bv::test {

// The recorded arguments joined by blanks, as the started program saw its line;
// "<nothing>" when the stand-in did not run.
inline QString recordedLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<nothing>");
    QList<QByteArray> parts = f.readAll().split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList args;
    for (const QByteArray &p : parts)
        args << QString::fromUtf8(p);
    return args.join(QLatin1Char(' '));
}

// The stand-in copied to `target`, its folders made and a file already there replaced.
inline bool placeStandin(const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(bv::test::standinProgram(), target);
}

// Lets a stand-in held by BV_STANDIN_HOLD=`hold` end.
inline bool releaseStandin(const QString &hold)
{
    QFile f(hold);
    return f.open(QIODevice::WriteOnly);
}

} // namespace bv::test
