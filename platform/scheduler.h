#pragma once
// The scheduler layer: a daily task that starts a program at a time of day, kept as one entry
// of the user's crontab. Saving a task replaces its entry (never a second one); the result
// told is the crontab's own, read back after the write.
//
// An entry is two lines: a marker comment "# brivane-task: <name>" and the schedule line
// "<min> <hour> * * * <environment> <program> <arguments>". Other lines of the crontab are
// kept as they are.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace bv::scheduler {

struct Result
{
    bool ok = false;
    QString error;  // why it failed (the crontab program's own message when it gave one)
    // Set by setDaily when the entry was saved: whether a cron daemon runs to start it.
    bool daemonRunning = true;
};

struct Task
{
    QString name;                                   // letters, digits, '_' and '-' only
    QTime time;                                     // hour and minute of the daily start
    QString program;                                // absolute path
    QStringList arguments;
    QList<QPair<QString, QString>> environment;     // variables set for the program
};

// The schedule line of a task (without the marker), with every value quoted for the shell
// and '%' escaped for cron. Empty when the task cannot be written (bad name, time, program).
QString cronLine(const Task &task);

// The variables a schedule line written by cronLine sets for its program, unquoted, in order.
QList<QPair<QString, QString>> lineEnvironment(const QString &line);

// Creates the task, or replaces the entry of the same name. The entries named `formerName`
// whose schedule line `isFormer` accepts go too: the same task saved under the name an earlier
// version gave it. Entries of that name that it does not accept are kept.
Result setDaily(const Task &task, const QString &formerName = {},
                const std::function<bool(const QString &line)> &isFormer = {});
// Removes the task's entry; succeeds when there was none.
Result remove(const QString &name);
// The schedule line of the task, empty when there is none. `error` receives why the crontab
// could not be read (then the result is empty too).
QString entry(const QString &name, QString *error = nullptr);

// The crontab program ("crontab" found on PATH unless set; tests put a stand-in there).
void setCrontabProgram(const QString &program);

// Whether a cron daemon runs on this computer, i.e. whether anything will start the entries.
// Found among the running processes by name; taken as running where processes cannot be
// listed.
bool daemonRunning();
// The process names taken for a cron daemon (empty: the usual ones). Tests name a stand-in.
void setDaemonNames(const QStringList &names);

} // namespace bv::scheduler
