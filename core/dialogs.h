#pragma once
// The seam through which every modal question of the system is asked: the system's own
// message box and input box, the standard message box, and the file and folder choosers.
// The running program installs the real windows (core/ui); tests install ScriptedDialogs
// and answer the questions without a screen.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace bv {

// One call of the message box (msg_Box).
struct MessageRequest
{
    QString prompt;
    qint32 flags = 0;      // buttons (bits 0-2), icon (bits 4-6), default button (bits 8-9)
    QString caption;
    bool noPointer = true;
    QString btn1, btn2, btn3, btn4;
    quint32 color = 0;     // 0: the default pale yellow
    double x = 0, y = 0;   // 0: the mouse cursor
    int intensity = 50;
    quint8 ancho = 0;      // width factor
};

// One call of the input box (input_box). tipodato: 0 text, 6 date, other number.
struct InputRequest
{
    QString prompt;
    qint32 flags = 0;
    QString caption;
    int tipodato = 0;
    QVariant vdefecto;
    quint8 longitud = 0, enteros = 0, decimales = 0;
    bool noPointer = true;
    quint32 color = 0;
    double x = 0, y = 0;
    int intensity = 50;
    bool clave = false;
};

// One call of the standard (platform) message box.
struct StandardRequest
{
    QString text;
    qint32 flags = 0;
    QString title;
};

struct FileRequest
{
    QString title;
    QString startFolder;
    QString filter;  // Qt filter text, e.g. "Copias (*.zip)"
    bool save = false;
};

class DialogProvider
{
public:
    virtual ~DialogProvider() = default;
    // Returns the value of the pressed button (1 accept, 2 cancel, 4 retry, 6 yes, 7 no,
    // or 1-4 for caller-given captions). May write back request.ancho (cut to 10).
    virtual int messageBox(MessageRequest &request) = 0;
    // Returns what was typed, or an invalid QVariant when cancelled.
    virtual QVariant inputBox(const InputRequest &request) = 0;
    virtual int standardBox(const StandardRequest &request) = 0;
    // Chosen folder, or the empty text when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    // Chosen file, or the empty text when cancelled.
    virtual QString chooseFile(const FileRequest &request) = 0;
};

// The provider in force. Never null: without one installed, questions get their default
// answer (first button, cancel) and are written to the debug log.
DialogProvider &dialogs();
// Installs a provider (not owned); nullptr puts the default back.
void setDialogProvider(DialogProvider *provider);

// A provider for tests: answers from queues, records every question asked.
class ScriptedDialogs : public DialogProvider
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers, used in order; when a queue is empty the default answer is given.
    QList<int> messageAnswers;
    QList<QVariant> inputAnswers;
    QList<int> standardAnswers;
    QStringList folderAnswers;
    QStringList fileAnswers;
    // Called with each message before it is answered (may inspect or change state).
    std::function<void(const MessageRequest &)> onMessage;

    QList<MessageRequest> messages;
    QList<InputRequest> inputs;
    QList<StandardRequest> standards;
    QStringList folderTitles;
    QList<FileRequest> files;

    // The prompt texts of every message box and standard box shown, in order.
    QStringList texts() const;
    void clear();

    int messageBox(MessageRequest &request) override;
    QVariant inputBox(const InputRequest &request) override;
    int standardBox(const StandardRequest &request) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    QString chooseFile(const FileRequest &request) override;

private:
    DialogProvider *m_previous;
    QStringList m_order;
};

// Default answer of a message box for its flags: the first button's value.
int defaultMessageAnswer(const MessageRequest &request);

} // namespace bv
