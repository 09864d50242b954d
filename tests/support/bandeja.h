#pragma once
// A system tray on the X display for the tests of a notification-area icon: trayer at the top
// right, 24 pixels high, stopped at the latest when this goes.

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QStandardPaths>
#include <QString>

namespace bv::test {

struct TestTray
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));  // empty when missing
    QProcess proc;

    bool start()
    {
        proc.start(program, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                             QStringLiteral("--height"), QStringLiteral("24")});
        return proc.waitForStarted();
    }
    void stop()
    {
        proc.kill();
        proc.waitForFinished();
    }
    ~TestTray() { stop(); }
};

} // namespace bv::test

// Starts `tray` and waits until the display has a notification area; a test skips where trayer
// is not installed.
#define BV_START_TEST_TRAY(tray)                                                            \
    do {                                                                                    \
        if ((tray).program.isEmpty())                                                       \
            QSKIP("trayer is not installed");                                               \
        QVERIFY((tray).start());                                                            \
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);          \
    } while (false)
