#pragma once
// A `crontab` stand-in put first on PATH: it keeps the user's crontab in a file of a
// temporary folder. Variables make it misbehave: CRONTAB_FAIL (a write is refused),
// CRONTAB_UNREADABLE (listing fails), CRONTAB_IGNORE (a write is accepted but not kept).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bv::test {

class CrontabStandIn
{
public:
    CrontabStandIn()
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile f(bin + QStringLiteral("/crontab"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(R"(#!/bin/sh
store="$CRONTAB_STORE"
case "$1" in
  -l)
    if [ -n "$CRONTAB_UNREADABLE" ]; then echo "crontab: permission denied" >&2; exit 1; fi
    if [ -f "$store" ]; then cat "$store"; else echo "no crontab for tester" >&2; exit 1; fi ;;
  -)
    if [ -n "$CRONTAB_FAIL" ]; then cat >/dev/null; echo "crontab: $CRONTAB_FAIL" >&2; exit 1; fi
    if [ -n "$CRONTAB_IGNORE" ]; then cat >/dev/null; exit 0; fi
    cat > "$store" ;;
  *) echo "usage" >&2; exit 2 ;;
esac
)");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + m_oldPath);
        qputenv("CRONTAB_STORE", store().toUtf8());
        reset();
    }
    ~CrontabStandIn()
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("CRONTAB_STORE");
        reset();
    }

    // Empty crontab, no misbehaviour.
    void reset()
    {
        QFile::remove(store());
        qunsetenv("CRONTAB_FAIL");
        qunsetenv("CRONTAB_IGNORE");
        qunsetenv("CRONTAB_UNREADABLE");
    }

    QString store() const { return m_dir.filePath(QStringLiteral("crontab.txt")); }
    QString text() const
    {
        QFile f(store());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void setText(const QString &text) const
    {
        QFile f(store());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace bv::test
