/*
 * Keeps named daily tasks in the user's crontab by running the crontab program. readLines lists
 * the crontab with "-l", strip takes a task's marker and schedule line out of that list, and
 * writeLines installs the whole list again through standard input with "-". setDaily and remove
 * both read, strip, write, and then read back through entry, so their result reflects what the
 * crontab holds afterwards. cronLine builds a schedule line quoted for the shell and for cron, and
 * lineEnvironment reads the leading variable assignments back out of such a line. The crontab
 * program and the daemon names are module-wide settings that every later call uses.
 */
#include "scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace bv::scheduler {

namespace {

// Set by setCrontabProgram; while empty, "crontab" is looked up on PATH at every call.
QString g_crontab;
// Set by setDaemonNames; while empty, daemonRunning uses its own list of usual names.
QStringList g_daemonNames;

// strip compares a whole trimmed line with this prefix plus the name, so the marker of task "ab"
// never matches a search for task "a".
const QString kMarker = QStringLiteral("# brivane-task: ");

QString crontabProgram()
{
    if (!g_crontab.isEmpty())
        return g_crontab;
    // Gives an empty string when nothing is found, which crontab() turns into an error message.
    return QStandardPaths::findExecutable(QStringLiteral("crontab"));
}

bool validName(const QString &name)
{
    // Names without spaces or quotes keep marker lines exact and need no escaping.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(name).hasMatch();
}

// 'text' for the shell, with '%' escaped for cron (which turns a bare '%' into a line break).
QString quote(const QString &text)
{
    QString q = text;
    // Inside single quotes nothing is special to the shell, so each quote closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    // For example, "50%" becomes '50\%'. lineEnvironment undoes this before it unquotes.
    q.replace(QLatin1Char('%'), QLatin1String("\\%"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Outcome of one crontab run. ok is true only for a normal exit with code 0. exitCode stays -1
// when the program could not start, did not finish or crashed.
struct Run
{
    bool ok = false;
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run crontab(const QStringList &args, const QByteArray &input = {})
{
    Run r;
    const QString program = crontabProgram();
    if (program.isEmpty()) {
        r.err = QStringLiteral("No se encuentra el programa crontab.");
        return r;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("No se puede ejecutar %1: %2").arg(program, p.errorString());
        return r;
    }
    // With a null input nothing is written and standard input stays open. writeLines therefore
    // passes a non-null empty array for an empty crontab, so the channel is still closed.
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    // A run that has not finished after 30 s is killed and given one more second to end.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        r.err = QStringLiteral("El programa crontab no ha terminado.");
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // A crash counts as -1, so readLines never takes it for the "no crontab" case, which needs a
    // positive code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.ok = r.exitCode == 0;
    // Every failing Run carries a message, so callers can always show one.
    if (!r.ok && r.err.isEmpty())
        r.err = QStringLiteral("crontab terminó con el código %1.").arg(r.exitCode);
    return r;
}

// The user's crontab as lines; an absent crontab is an empty one.
bool readLines(QStringList &lines, QString &error)
{
    lines.clear();
    const Run r = crontab({QStringLiteral("-l")});
    if (r.ok) {
        QString text = QString::fromLocal8Bit(r.out);
        // Only one final newline is dropped, so blank lines inside the crontab survive the round
        // trip.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (!text.isEmpty())
            lines = text.split(QLatin1Char('\n'));
        return true;
    }
    // crontab -l fails with a "no crontab" message when the user has none; that is read as an
    // empty list, and any other failure is an error.
    if (r.exitCode > 0 && r.err.contains(QLatin1String("no crontab"), Qt::CaseInsensitive))
        return true;
    error = r.err;
    return false;
}

bool writeLines(const QStringList &lines, QString &error)
{
    // Every line, the last included, ends in a newline. An empty list gives an empty text and an
    // empty crontab.
    QByteArray text = lines.join(QLatin1Char('\n')).toLocal8Bit();
    if (!lines.isEmpty())
        text += '\n';
    // The non-null "" makes crontab() close standard input even when there is nothing to write.
    const Run r = crontab({QStringLiteral("-")}, text.isNull() ? QByteArray("") : text);
    if (!r.ok)
        error = r.err;
    return r.ok;
}

// Blank and comment lines never count as the schedule line that follows a marker.
bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(QLatin1Char('#'));
}

// Removes every entry of the task (marker and its schedule line) that `accept` takes (all of
// them without it). Returns the line of the last entry removed.
QString strip(QStringList &lines, const QString &name,
              const std::function<bool(const QString &)> &accept = {})
{
    const QString marker = kMarker + name;
    QString found;
    // i advances only past lines that are kept. After a removal the same index holds the next
    // line, so consecutive duplicate entries all go.
    for (int i = 0; i < lines.size();) {
        if (lines.at(i).trimmed() != marker) {
            ++i;
            continue;
        }
        // When a marker is followed by another marker, a comment or the end of the list, only the
        // marker is removed and found is left as it was.
        const bool hasLine = i + 1 < lines.size() && !isComment(lines.at(i + 1));
        const QString line = hasLine ? lines.at(i + 1) : QString();
        // accept sees the schedule line, or an empty string when there is none. A rejected entry
        // is skipped whole, so its schedule line is never tested as a marker.
        if (accept && !accept(line)) {
            i += hasLine ? 2 : 1;
            continue;
        }
        lines.removeAt(i);
        if (hasLine)
            found = lines.takeAt(i);
    }
    return found;
}

} // namespace

void setCrontabProgram(const QString &program)
{
    g_crontab = program;
}

void setDaemonNames(const QStringList &names)
{
    g_daemonNames = names;
}

bool daemonRunning()
{
    const QDir proc(QStringLiteral("/proc"));
    // Without /proc/self/comm the process list cannot be read, and the daemon is assumed to run.
    if (!QFileInfo::exists(QStringLiteral("/proc/self/comm")))
        return true;  // no process list to look in
    static const QStringList usual = {QStringLiteral("cron"), QStringLiteral("crond"), QStringLiteral("cronie"),
                                      QStringLiteral("fcron"), QStringLiteral("dcron"), QStringLiteral("bcron-sched")};
    const QStringList &names = g_daemonNames.isEmpty() ? usual : g_daemonNames;
    // Process folders are named by pid. Entries such as "self" fail the digit test.
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        // comm holds the name followed by a newline, hence trimmed(). A process that ended
        // meanwhile just fails to open.
        if (comm.open(QIODevice::ReadOnly) && names.contains(QString::fromLocal8Bit(comm.readAll()).trimmed()))
            return true;
    }
    return false;
}

// Example: name "backup", time 02:30, program "/usr/bin/x", arguments {"-v"}, environment
// {{"LANG","C"}} gives "30 2 * * * LANG='C' '/usr/bin/x' '-v'".
QString cronLine(const Task &task)
{
    static const QRegularExpression envName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!validName(task.name) || !task.time.isValid() || task.program.isEmpty()
        || !QFileInfo(task.program).isAbsolute())
        return {};
    QStringList parts;
    parts << QString::number(task.time.minute()) << QString::number(task.time.hour())
          << QStringLiteral("*") << QStringLiteral("*") << QStringLiteral("*");
    for (const auto &[var, value] : task.environment) {
        // Variable names are written unquoted, so one invalid name rejects the whole task.
        if (!envName.match(var).hasMatch())
            return {};
        parts << var + QLatin1Char('=') + quote(value);
    }
    parts << quote(task.program);
    for (const QString &a : task.arguments)
        parts << quote(a);
    // Checked after quoting: a CR or LF would split the crontab line even inside quotes.
    for (const QString &p : parts)
        if (p.contains(QLatin1Char('\n')) || p.contains(QLatin1Char('\r')))
            return {};
    return parts.join(QLatin1Char(' '));
}

// Reads quoting only as cronLine writes it, that is single-quoted runs and backslash escapes. An
// unterminated quote gives an empty result.
QList<QPair<QString, QString>> lineEnvironment(const QString &line)
{
    // Cron turns "\%" into "%" before the shell reads the line.
    QString text = line;
    text.replace(QLatin1String("\\%"), QLatin1String("%"));
    // The words of the shell command after the five time fields.
    QStringList words;
    int fields = 0;
    int i = 0;
    const int n = text.size();
    // Skips the five time fields. A line with five fields or fewer yields no words.
    while (i < n && fields < 5) {
        while (i < n && text.at(i).isSpace())
            ++i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        ++fields;
    }
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString word;
        while (i < n && !text.at(i).isSpace()) {
            const QChar c = text.at(i);
            // Quoted pieces and escaped characters join into one word: 'it'\''s' gives "it", then
            // the escaped quote, then "s", which is "it's".
            if (c == QLatin1Char('\'')) {
                const int end = text.indexOf(QLatin1Char('\''), i + 1);
                if (end < 0)
                    return {};
                word += text.mid(i + 1, end - i - 1);
                i = end + 1;
            } else if (c == QLatin1Char('\\') && i + 1 < n) {
                word += text.at(i + 1);
                i += 2;
            } else {
                word += c;
                ++i;
            }
        }
        words << word;
    }
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)=(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    QList<QPair<QString, QString>> env;
    // Only the leading NAME=value words count. The first other word, the program path, ends the
    // list.
    for (const QString &w : std::as_const(words)) {
        const QRegularExpressionMatch m = assignment.match(w);
        if (!m.hasMatch())
            break;
        env.append({m.captured(1), m.captured(2)});
    }
    return env;
}

// Order: validate, read, strip, append, write, read back. Each failure returns with res.error set
// and ok false.
Result setDaily(const Task &task, const QString &formerName,
                const std::function<bool(const QString &)> &isFormer)
{
    Result res;
    const QString line = cronLine(task);
    if (line.isEmpty()) {
        res.error = QStringLiteral("Los datos de la tarea programada no son válidos.");
        return res;
    }
    QStringList lines;
    if (!readLines(lines, res.error))
        return res;
    // Removes every entry of this name, so the task ends up with exactly one entry even if
    // duplicates were there.
    strip(lines, task.name);
    // The former name is stripped only when it is set, differs from the current name and is valid.
    // Without isFormer, none of its entries go.
    if (!formerName.isEmpty() && formerName != task.name && validName(formerName))
        strip(lines, formerName, isFormer ? isFormer : [](const QString &) { return false; });
    lines << kMarker + task.name << line;
    if (!writeLines(lines, res.error))
        return res;
    // What counts is what the crontab now holds.
    QString readError;
    const QString now = entry(task.name, &readError);
    // entry returns the last entry of the name, which must be exactly the line just written.
    if (now != line) {
        res.error = readError.isEmpty()
                        ? QStringLiteral("La tarea programada no ha quedado registrada.")
                        : readError;
        return res;
    }
    res.ok = true;
    // Checked only after a successful save. False means the entry exists but nothing may start it.
    res.daemonRunning = daemonRunning();
    return res;
}

Result remove(const QString &name)
{
    Result res;
    if (!validName(name)) {
        res.error = QStringLiteral("Los datos de la tarea programada no son válidos.");
        return res;
    }
    QStringList lines;
    if (!readLines(lines, res.error))
        return res;
    const int before = lines.size();
    strip(lines, name);
    // The crontab is rewritten only when strip removed something, so removing an absent task
    // leaves it untouched and succeeds.
    if (lines.size() != before && !writeLines(lines, res.error))
        return res;
    QString readError;
    // Fails both when the entry still reads back and when the crontab can no longer be read.
    if (!entry(name, &readError).isEmpty() || !readError.isEmpty()) {
        res.error = readError.isEmpty() ? QStringLiteral("La tarea programada sigue registrada.")
                                        : readError;
        return res;
    }
    res.ok = true;
    return res;
}

QString entry(const QString &name, QString *error)
{
    QStringList lines;
    QString err;
    if (!readLines(lines, err)) {
        if (error)
            *error = err;
        return {};
    }
    if (error)
        error->clear();
    // strip works on a local copy here, so it only serves as a lookup. An entry without a schedule
    // line reads as none.
    return strip(lines, name);
}

} // namespace bv::scheduler
