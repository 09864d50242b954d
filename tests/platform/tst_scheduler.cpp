// The scheduler layer against a crontab stand-in on PATH that keeps the crontab in a file:
// one entry per task whatever the number of saves, other lines kept, and the result told is
// what the crontab really holds.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "crontabstandin.h"
#include "scheduler.h"

class TstScheduler : public QObject
{
    Q_OBJECT

    bv::test::CrontabStandIn m_cron;

    QString crontabText() const { return m_cron.text(); }
    void setCrontabText(const QString &text) { m_cron.setText(text); }
    // Builds the task that most tests save, changed one field at a time for other cases. Cron puts
    // the minute before the hour, so task(7, 5) yields lines starting "5 7 * * *" and task(23, 15)
    // yields "15 23 * * *".
    static bv::scheduler::Task task(int h, int m)
    {
        bv::scheduler::Task t;
        t.name = QStringLiteral("RerozaDudevurIZE");
        t.time = QTime(h, m);
        t.program = QStringLiteral("/opt/brivane/dazivoreza");
        t.arguments = {QStringLiteral("--programada")};
        return t;
    }

private slots:
    // Qt Test calls init before each test function, so no crontab text or daemon left by one test
    // reaches the next. firstSaveWithoutCrontab relies on this leaving no store file at all.
    void init() { m_cron.reset(); }

    // Each word is wrapped in single quotes, and an inner quote becomes '\''. A % becomes \%
    // because cron reads a bare % as a line break. Variables come before the program as
    // NAME='value'. An expected empty string means cronLine refuses the task.
    void cronLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("envValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/opt/b/dazivoreza" << QStringList{} << QString()
                               << "5 7 * * * '/opt/b/dazivoreza'";
        QTest::newRow("blanks and quote")
            << "/opt/mis programas/o'brien" << QStringList{QStringLiteral("--programada")} << QString()
            << "5 7 * * * '/opt/mis programas/o'\\''brien' '--programada'";
        QTest::newRow("percent escaped for cron")
            << "/opt/b/100%/x" << QStringList{} << QStringLiteral("/tmp/50%")
            << "5 7 * * * DEDAZIRE_DIR='/tmp/50\\%' '/opt/b/100\\%/x'";
        QTest::newRow("relative program refused") << "dazivoreza" << QStringList{} << QString() << "";
        QTest::newRow("line break refused")
            << "/opt/b/x" << QStringList{QStringLiteral("a\nb")} << QString() << "";
    }
    void cronLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, envValue);
        QFETCH(QString, expected);
        bv::scheduler::Task t = task(7, 5);
        t.program = program;
        t.arguments = arguments;
        // With an empty envValue the task has no environment, so those rows show nothing between
        // the time fields and the program.
        if (!envValue.isEmpty())
            t.environment = {{QStringLiteral("DEDAZIRE_DIR"), envValue}};
        QCOMPARE(bv::scheduler::cronLine(t), expected);
    }

    // Each row breaks one rule and keeps the rest valid: a blank in the name, QTime(24, 0), which
    // is invalid, and a variable name holding '='.
    void badTasksAreRefusedBeforeTouchingTheCrontab_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("envName");
        QTest::newRow("name with blank") << "Mi tarea" << QTime(7, 0) << "HOME";
        QTest::newRow("invalid time") << "T" << QTime(24, 0) << "HOME";
        QTest::newRow("bad variable name") << "T" << QTime(7, 0) << "A=B";
    }
    void badTasksAreRefusedBeforeTouchingTheCrontab()
    {
        QFETCH(QString, name);
        QFETCH(QTime, time);
        QFETCH(QString, envName);
        // Presetting the crontab lets the last compare show that a refused task changes nothing,
        // rather than only showing that ok is false.
        setCrontabText(QStringLiteral("1 1 * * * /bin/true\n"));
        bv::scheduler::Task t = task(7, 0);
        t.name = name;
        t.time = time;
        t.environment = {{envName, QStringLiteral("x")}};
        const auto r = bv::scheduler::setDaily(t);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(crontabText(), QStringLiteral("1 1 * * * /bin/true\n"));
    }

    void savesReplaceTheOneEntryAndKeepOtherLines()
    {
        setCrontabText(QStringLiteral("# my jobs\nMAILTO=\"\"\n30 2 * * 1 /usr/bin/backup-photos\n"));
        // Three saves of one name must leave one marker and one entry, at the last time (15 23).
        // The user's comment, MAILTO and weekly job stay first and in their order.
        for (int h : {7, 8, 23}) {
            const auto r = bv::scheduler::setDaily(task(h, 15));
            QVERIFY2(r.ok, qPrintable(r.error));
        }
        QCOMPARE(crontabText(),
                 QStringLiteral("# my jobs\nMAILTO=\"\"\n30 2 * * 1 /usr/bin/backup-photos\n"
                                "# brivane-task: RerozaDudevurIZE\n"
                                "15 23 * * * '/opt/brivane/dazivoreza' '--programada'\n"));
        // entry gives the line under the task's marker without its newline, so it matches
        // cronLine's output.
        QCOMPARE(bv::scheduler::entry(QStringLiteral("RerozaDudevurIZE")),
                 QStringLiteral("15 23 * * * '/opt/brivane/dazivoreza' '--programada'"));

        // Another task lives beside it; removing one leaves the other and the user's lines.
        bv::scheduler::Task other = task(6, 0);
        other.name = QStringLiteral("Otra");
        QVERIFY(bv::scheduler::setDaily(other).ok);
        // Removing RerozaDudevurIZE drops its marker and line together and leaves the block of
        // Otra, saved after it.
        QVERIFY(bv::scheduler::remove(QStringLiteral("RerozaDudevurIZE")).ok);
        QCOMPARE(crontabText(),
                 QStringLiteral("# my jobs\nMAILTO=\"\"\n30 2 * * 1 /usr/bin/backup-photos\n"
                                "# brivane-task: Otra\n"
                                "0 6 * * * '/opt/brivane/dazivoreza' '--programada'\n"));
        QVERIFY(bv::scheduler::entry(QStringLiteral("RerozaDudevurIZE")).isEmpty());
        // A name with no entry is already in the wanted state, so remove still reports ok.
        QVERIFY(bv::scheduler::remove(QStringLiteral("RerozaDudevurIZE")).ok);  // none: fine
    }

    void duplicatedEntriesLeftByHandAreMergedIntoOne()
    {
        // Two blocks for one name sit around a user line. A single save drops both blocks, keeps
        // /mine, and appends one new block after it.
        setCrontabText(QStringLiteral("# brivane-task: RerozaDudevurIZE\n0 1 * * * /old/a\n"
                                      "0 3 * * * /mine\n"
                                      "# brivane-task: RerozaDudevurIZE\n0 2 * * * /old/b\n"));
        QVERIFY(bv::scheduler::setDaily(task(4, 0)).ok);
        QCOMPARE(crontabText(),
                 QStringLiteral("0 3 * * * /mine\n# brivane-task: RerozaDudevurIZE\n"
                                "0 4 * * * '/opt/brivane/dazivoreza' '--programada'\n"));
    }

    // The variables of a line come back as they were written, whatever they hold.
    void lineEnvironmentReadsWhatCronLineWrote_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "/home/ana/.local/share/dedazire";
        QTest::newRow("blanks and quote") << "/srv/mis datos/o'brien";
        QTest::newRow("percent and backslash") << "/tmp/50%/a\\%b";
        QTest::newRow("empty") << "";
    }
    void lineEnvironmentReadsWhatCronLineWrote()
    {
        QFETCH(QString, value);
        bv::scheduler::Task t = task(7, 5);
        t.environment = {{QStringLiteral("DEDAZIRE_DIR"), value}, {QStringLiteral("LANG"), QStringLiteral("es_ES.UTF-8")}};
        // cronLine's output read back by lineEnvironment must give the same list in the same
        // order, even for the escaped % and quote rows. The next check shows that a NAME=value
        // after the program is an argument, not a variable.
        const QList<QPair<QString, QString>> env = bv::scheduler::lineEnvironment(bv::scheduler::cronLine(t));
        QCOMPARE(env, t.environment);
        QVERIFY(bv::scheduler::lineEnvironment(QStringLiteral("0 1 * * * /bin/true A=1")).isEmpty());
    }

    // Entries of a former name go only when the caller takes them for its own.
    void formerNameEntriesReplacedOnlyWhenOurs()
    {
        setCrontabText(QStringLiteral("# brivane-task: Viejo\n0 1 * * * MIO=1 /old/a\n"
                                      "# brivane-task: Viejo\n0 2 * * * MIO=2 /old/b\n"));
        bv::scheduler::Task t = task(4, 0);
        t.name = QStringLiteral("Nuevo");
        // With former name Viejo, the predicate decides which old entries setDaily may replace.
        // Here it accepts only the line whose first variable is 1, so the MIO=1 block goes, the
        // MIO=2 block stays under its marker, and Nuevo is appended.
        const auto r = bv::scheduler::setDaily(t, QStringLiteral("Viejo"), [](const QString &line) {
            return bv::scheduler::lineEnvironment(line).value(0).second == QLatin1String("1");
        });
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(crontabText(),
                 QStringLiteral("# brivane-task: Viejo\n0 2 * * * MIO=2 /old/b\n"
                                "# brivane-task: Nuevo\n0 4 * * * '/opt/brivane/dazivoreza' '--programada'\n"));
    }

    void firstSaveWithoutCrontab()
    {
        // With no store file yet, entry must read as empty and the first setDaily must create the
        // crontab.
        QVERIFY(!QFile::exists(m_cron.store()));
        QVERIFY(bv::scheduler::entry(QStringLiteral("RerozaDudevurIZE")).isEmpty());
        QVERIFY(bv::scheduler::setDaily(task(0, 0)).ok);
        QCOMPARE(bv::scheduler::entry(QStringLiteral("RerozaDudevurIZE")),
                 QStringLiteral("0 0 * * * '/opt/brivane/dazivoreza' '--programada'"));
    }

    void failuresAreReportedNotHidden_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("write refused") << QByteArray("CRONTAB_FAIL") << "crontab: x";
        QTest::newRow("unreadable") << QByteArray("CRONTAB_UNREADABLE") << "permission denied";
        QTest::newRow("accepted but not kept") << QByteArray("CRONTAB_IGNORE") << "no ha quedado registrada";
    }
    void failuresAreReportedNotHidden()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, errorPart);
        qputenv(variable, "x");
        const auto r = bv::scheduler::setDaily(task(7, 0));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
    }

    // A saved entry that nothing will start is told apart from one a running daemon will.
    void savedEntrySaysWhetherADaemonWillStartIt()
    {
        // The same save is made twice. It reports daemonRunning false before startDaemon and true
        // after it, and the free daemonRunning reads false again once the daemon is stopped.
        auto r = bv::scheduler::setDaily(task(7, 0));
        QVERIFY(r.ok);
        QVERIFY(!r.daemonRunning);
        QVERIFY(m_cron.startDaemon());
        r = bv::scheduler::setDaily(task(7, 0));
        QVERIFY(r.ok);
        QVERIFY(r.daemonRunning);
        m_cron.stopDaemon();
        QVERIFY(!bv::scheduler::daemonRunning());
    }

    void missingCrontabProgram()
    {
        const QByteArray path = qgetenv("PATH");
        // PATH becomes one folder that does not exist, so no crontab program can be found. PATH is
        // restored before the checks because a failing QVERIFY returns at once and would leave
        // PATH broken for later tests.
        qputenv("PATH", m_cron.folder().toUtf8() + "/nothing-here");
        const auto r = bv::scheduler::setDaily(task(7, 0));
        qputenv("PATH", path);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("No se encuentra el programa crontab."));
    }
};

// Gives a main with a QCoreApplication and no GUI, then runs every private slot, each preceded by
// init.
QTEST_GUILESS_MAIN(TstScheduler)
#include "tst_scheduler.moc"
