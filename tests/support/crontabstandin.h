#pragma once
// A `crontab` stand-in put first on PATH: it keeps the user's crontab in a file of a
// temporary folder. Variables make it misbehave: CRONTAB_FAIL (a write is refused),
// CRONTAB_UNREADABLE (listing fails), CRONTAB_IGNORE (a write is accepted but not kept).
// The scheduler looks for a cron daemon under this stand-in's own name, so that no daemon
// runs unless the test starts one (startDaemon), whatever the machine runs.

#include "scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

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
        m_daemonName = QStringLiteral("bvcron%1").arg(QCoreApplication::applicationPid() % 100000000);
        bv::scheduler::setDaemonNames({m_daemonName});
        reset();
    }
    ~CrontabStandIn()
    {
        stopDaemon();
        bv::scheduler::setDaemonNames({});
        qputenv("PATH", m_oldPath);
        qunsetenv("CRONTAB_STORE");
        reset();
    }

    // A process that the scheduler takes for the cron daemon (a copy of sleep under the
    // stand-in's name), until stopDaemon or the end of the stand-in.
    bool startDaemon()
    {
        const QString exe = m_dir.filePath(QStringLiteral("bin/") + m_daemonName);
        if (!QFile::exists(exe) && !QFile::copy(QStringLiteral("/bin/sleep"), exe))
            return false;
        m_daemon = std::make_unique<QProcess>();
        m_daemon->start(exe, {QStringLiteral("600")});
        return m_daemon->waitForStarted(5000);
    }
    void stopDaemon()
    {
        if (!m_daemon)
            return;
        m_daemon->kill();
        m_daemon->waitForFinished(5000);
        m_daemon.reset();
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
    QString m_daemonName;
    std::unique_ptr<QProcess> m_daemon;
};

} // namespace bv::test
