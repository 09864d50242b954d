#pragma once
// Starting other programs from command lines written as Windows writes them, waiting for them
// with their exit code, and handing documents, folders and addresses to the desktop.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcess;

namespace bv::process {

// A command line split as Windows splits it: the program (quoted up to the next quote, else
// up to the first blank) and its arguments by the C run-time rules (quotes group, \" is a
// quote, backslashes are literal unless they precede a quote, "" inside quotes is a quote).
struct CommandLine
{
    QString program;  // as written
    QStringList arguments;
};
CommandLine split(const QString &commandLine);

// The executable a program name or Windows path stands for on this machine, found without
// regard to case: a path through bv::paths::local(); a bare name in the installation folder,
// the current folder and PATH. "x.exe" also finds "x", and "x" also finds "x.exe".
// Empty when there is no such executable.
QString resolveProgram(const QString &program);

struct Result
{
    bool started = false;
    bool crashed = false;
    int exitCode = -1;  // valid when started and not crashed
    QString program;    // resolved path, or the program as written when not found
    QString error;
};

// Starts the command line and waits for it to end. With keepEventsRunning the caller's event
// loop keeps running meanwhile (windows repaint, timers fire); without it the thread blocks.
// An unquoted program path with blanks is tried as Windows does: the shortest prefix that
// names an executable. showMode (SW_* values) cannot be imposed on another program here; it
// is accepted for the callers' sake.
Result run(const QString &commandLine, bool keepEventsRunning, int showMode = 1);

// Waits for a started process to end, letting events run, without busy waiting.
void waitKeepingEvents(QProcess &process);

// Calls `ended` on the event loop once the process `pid` (one started detached) has ended,
// however it ended: its own exit, a crash or a kill. Nothing is polled on Linux (a process
// file descriptor tells); elsewhere the process is looked for twice a second. Nothing is called
// once `context` is gone.
void whenEnded(qint64 pid, QObject *context, std::function<void()> ended);

// Hands a file, folder, program or address to the desktop, not waiting. A program file is
// started; another existing file or folder, or an address (scheme:...), goes to the opener
// (xdg-open). False when the path does not exist or nothing could be started.
bool open(const QString &target, int showMode = 1);

// Hands an existing file to the opener and waits up to `waitMs` (events keep running) for it to
// fail. False when the opener could not be started or failed (nothing on this desktop opens
// such a file); true when it succeeded, or still runs showing the file (the viewer then stays
// when this program ends).
bool openChecked(const QString &target, int waitMs = 4000);

// The program used to open documents and addresses (tests put a stand-in here).
void setOpener(const QString &program);
QString opener();

} // namespace bv::process
