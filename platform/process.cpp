/*
 * Runs programs named by Windows-style command lines and hands documents and addresses to a
 * desktop opener. split() takes the program and splitArguments() the rest. resolveProgram() maps
 * the program through bv::paths, trying it with and without ".exe". run() chains these, retries an
 * unquoted path that contains blanks, then starts a QProcess and waits for it. whenEnded() watches
 * a detached pid through a process descriptor or a timer. open() and openChecked() pass addresses
 * and files to the program in g_opener; openChecked() runs it through /bin/sh to read back its
 * exit status.
 */
#include "process.h"

#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace bv::process {

namespace {

// setOpener() with an empty name brings this default back.
QString g_opener = QStringLiteral("xdg-open");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Arguments after the program, by the C run-time rules.
QStringList splitArguments(const QString &s)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        while (i < n && isBlank(s.at(i)))
            ++i;
        if (i >= n)
            break;
        QString arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(s.at(i)))) {
            // Backslashes are counted as a run because what they mean depends on whether a quote
            // follows them.
            qsizetype slashes = 0;
            while (i < n && s.at(i) == QLatin1Char('\\')) {
                ++slashes;
                ++i;
            }
            if (i < n && s.at(i) == QLatin1Char('"')) {
                // Before a quote each pair gives one backslash, and an odd one left over escapes
                // the quote. For example, three backslashes then a quote give one backslash and a
                // literal quote.
                arg += QString(slashes / 2, QLatin1Char('\\'));
                if (slashes % 2) {
                    arg += QLatin1Char('"');
                    ++i;
                } else if (quoted && i + 1 < n && s.at(i + 1) == QLatin1Char('"')) {
                    arg += QLatin1Char('"');  // "" inside quotes
                    i += 2;
                } else {
                    // An unescaped quote switches quoting and is not kept: a" "b is one argument,
                    // "a b", and "" alone gives an empty argument.
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += QString(slashes, QLatin1Char('\\'));
                // A blank outside quotes ends the argument here. At the end of the string an
                // unclosed quote simply keeps what was read.
                if (i < n && (quoted || !isBlank(s.at(i)))) {
                    arg += s.at(i);
                    ++i;
                }
            }
        }
        out << arg;
    }
    return out;
}

QStringList nameVariants(const QString &name)
{
    QStringList v{name};
    // Only the last path part is checked for a dot, so "bin.d\tool" still gets a "bin.d\tool.exe"
    // variant, "x.exe" gets "x", and "a.bat" gets none.
    const QString last = name.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        v << name.left(name.size() - 4);
    else if (!last.contains(QLatin1Char('.')))
        v << name + QStringLiteral(".exe");
    return v;
}

bool isProgramFile(const QString &path)
{
    const QFileInfo fi(path);
    // A folder can carry the execute bit, so isFile() is required as well.
    return fi.isFile() && fi.isExecutable();
}

} // namespace

CommandLine split(const QString &commandLine)
{
    CommandLine c;
    QString s = commandLine;
    qsizetype i = 0;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    if (i < s.size() && s.at(i) == QLatin1Char('"')) {
        const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
        // With no closing quote the rest of the line is the program and there are no arguments.
        if (close < 0) {
            c.program = s.mid(i + 1);
            return c;
        }
        c.program = s.mid(i + 1, close - i - 1);
        i = close + 1;
    } else {
        const qsizetype start = i;
        while (i < s.size() && !isBlank(s.at(i)))
            ++i;
        c.program = s.mid(start, i - start);
    }
    // The arguments start right after the program, so "a"b c gives the arguments b and c.
    c.arguments = splitArguments(s.mid(i));
    return c;
}

QString resolveProgram(const QString &program)
{
    if (program.trimmed().isEmpty())
        return {};
    // A drive prefix such as "x:" counts as a path.
    const bool hasPath = program.contains(QLatin1Char('\\')) ||
                         program.contains(QLatin1Char('/')) ||
                         (program.size() >= 2 && program.at(1) == QLatin1Char(':'));
    // Each name variant is tried in every place before the next variant, so the name as written
    // wins over its ".exe" form wherever either is found.
    for (const QString &name : nameVariants(program)) {
        if (hasPath) {
            const QString p = paths::local(name);
            if (isProgramFile(p))
                return p;
            continue;
        }
        // The installation folder comes before the current folder. PATH comes after both, through
        // findExecutable, which matches case exactly.
        for (const QString &dir : {paths::installFolder(), QDir::currentPath()}) {
            const QString p = paths::findNoCase(dir, name);
            if (isProgramFile(p))
                return p;
        }
        const QString inPath = QStandardPaths::findExecutable(name);
        if (!inPath.isEmpty())
            return inPath;
    }
    return {};
}

void waitKeepingEvents(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // errorOccurred can also fire while the process still runs, so the loop only quits once the
    // process has stopped.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    if (process.state() != QProcess::NotRunning)
        loop.exec();
}

Result run(const QString &commandLine, bool keepEventsRunning, int showMode)
{
    Q_UNUSED(showMode);
    Result r;
    CommandLine c = split(commandLine);
    QString resolved = resolveProgram(c.program);

    // c:\program files\x y.exe without quotes: Windows tries each blank as the end.
    const QString trimmed = commandLine.trimmed();
    if (resolved.isEmpty() && !trimmed.startsWith(QLatin1Char('"'))) {
        // For c:\program files\x y.exe -q, the program first splits as c:\program. The loop then
        // tries "c:\program files\x", then "c:\program files\x y.exe", which resolves and leaves
        // the argument -q. Only spaces mark the ends tried.
        qsizetype from = c.program.size();  // the blank after the first word
        while (from < trimmed.size()) {
            const qsizetype end = trimmed.indexOf(QLatin1Char(' '), from + 1);
            const QString longer = end < 0 ? trimmed : trimmed.left(end);
            resolved = resolveProgram(longer);
            if (!resolved.isEmpty()) {
                c.program = longer;
                c.arguments = splitArguments(trimmed.mid(longer.size()));
                break;
            }
            if (end < 0)
                break;
            from = end;
        }
    }
    r.program = resolved.isEmpty() ? c.program : resolved;
    if (resolved.isEmpty()) {
        r.error = QStringLiteral("program not found: ") + c.program;
        return r;
    }

    QProcess p;
    p.setProgram(resolved);
    p.setArguments(c.arguments);
    // The child's output and errors go straight to this program's own streams.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // Only the child's input is opened. It is closed once the child has started, so a child that
    // reads its input meets its end instead of waiting.
    p.start(QIODevice::WriteOnly);
    // The wait has no limit. A program that fails to start leaves started false, with Qt's error
    // text.
    if (!p.waitForStarted(-1)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    p.closeWriteChannel();
    if (keepEventsRunning)
        waitKeepingEvents(p);
    else
        p.waitForFinished(-1);
    // A crash leaves exitCode at -1.
    if (p.exitStatus() == QProcess::CrashExit) {
        r.crashed = true;
        r.error = p.errorString();
    } else {
        r.exitCode = p.exitCode();
    }
    return r;
}

void whenEnded(qint64 pid, QObject *context, std::function<void()> ended)
{
    if (pid <= 0 || !context || !ended)
        return;
#ifdef Q_OS_UNIX
#ifdef SYS_pidfd_open
    // pidfd_open is called as a raw system call.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        // Readable once the process has ended.
        auto *aviso = new QSocketNotifier(fd, QSocketNotifier::Read, context);
        QObject::connect(aviso, &QSocketNotifier::activated, context, [aviso, fd, ended] {
            // The notifier is turned off and the descriptor closed before calling back, so `ended`
            // runs once.
            aviso->setEnabled(false);
            ::close(fd);
            aviso->deleteLater();
            ended();
        });
        return;
    }
    // The pid no longer exists. The call still goes through the context's event loop, never from
    // inside whenEnded().
    if (errno == ESRCH) {  // already gone
        QTimer::singleShot(0, context, ended);
        return;
    }
#endif
    // A kernel without process descriptors: looked for twice a second.
    auto *reloj = new QTimer(context);
    QObject::connect(reloj, &QTimer::timeout, context, [reloj, pid, ended] {
        // Signal 0 only checks that the process exists. EPERM means it exists but belongs to
        // someone else, so only ESRCH counts as ended.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            return;
        reloj->stop();
        reloj->deleteLater();
        ended();
    });
    reloj->start(500);
#else
    Q_UNUSED(context);
#endif
}

bool open(const QString &target, int showMode)
{
    Q_UNUSED(showMode);
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;
    // The scheme must be at least two characters and must not be followed by a backslash, so drive
    // paths such as C:\docs or c:/x never count as addresses, while mailto:… does.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:[^\\\\]"));
    const bool address = scheme.match(t).hasMatch() ||
                         t.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    if (address)
        return QProcess::startDetached(g_opener, {t});

    const QString path = paths::local(t);
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    // An executable is started on its own, with no arguments; anything else goes to the opener.
    if (isProgramFile(path))
        return QProcess::startDetached(path, {});
    return QProcess::startDetached(g_opener, {path});
}

bool openChecked(const QString &target, int waitMs)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;
    const QString path = paths::local(t);
    if (!QFileInfo::exists(path))
        return false;
    // The folder is removed when this function returns. If the opener is still running then, its
    // later status write fails quietly.
    QTemporaryDir dir;
    // Without a temporary folder the file is opened without waiting, and open()'s result is
    // returned.
    if (!dir.isValid())
        return open(t);
    // The opener runs apart from this program: a viewer it starts in its own foreground stays
    // when this program ends. Its exit status comes back through a file.
    const QString status = dir.filePath(QStringLiteral("estado"));
    // $0 is the opener, $1 the path and $2 the status file. The status is written to a side file
    // and then moved into place, so the loop below never reads half of it.
    const QString script = QStringLiteral(
        "\"$0\" \"$1\" >/dev/null 2>&1; s=$?; { echo $s > \"$2.t\" && mv \"$2.t\" \"$2\"; } 2>/dev/null");
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, g_opener, path, status}))
        return false;
    QElapsedTimer clock;
    clock.start();
    // The loop checks about every 30 ms and lets events run for up to 20 ms each time. A status of
    // "0" means success; any other status means failure.
    while (clock.elapsed() < waitMs) {
        QFile f(status);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "0";
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    return true;  // still running: it is showing the file
}

QString opener()
{
    return g_opener;
}

void setOpener(const QString &program)
{
    g_opener = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

} // namespace bv::process
