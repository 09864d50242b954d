/*
 * Routes every dialog request to an installable provider, falling back to one that only logs
 * message and input requests and answers as the default would. ScriptedDialogs installs itself
 * when constructed and puts the previous provider back when destroyed. It records each request and
 * answers from its queued answers first-in first-out, using the defaults once a queue is empty. It
 * also keeps the order of message and standard boxes for texts().
 */
#include "dialogs.h"

#include <QDebug>

namespace bv {

int defaultMessageAnswer(const MessageRequest &request)
{
    // Only the low three bits choose the answer; for example, flags 0x23 masks to 3 and gets 6,
    // while 0, 1, 2 and 7 get 1.
    switch (request.flags & 7) {
    case 3:
    case 4:
        return 6;
    case 5:
        return 4;
    case 6:
        return 1;
    default:
        return 1;
    }
}

namespace {

class LoggingDialogs : public DialogProvider
{
public:
    int messageBox(MessageRequest &request) override
    {
        qInfo().noquote() << "[mensaje]" << request.caption << ":" << request.prompt;
        return defaultMessageAnswer(request);
    }
    QVariant inputBox(const InputRequest &request) override
    {
        qInfo().noquote() << "[entrada]" << request.caption << ":" << request.prompt;
        return {};
    }
    int standardBox(const StandardRequest &request) override
    {
        qInfo().noquote() << "[mensaje]" << request.title << ":" << request.text;
        MessageRequest m;
        m.flags = request.flags;
        return defaultMessageAnswer(m);
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseFile(const FileRequest &) override { return {}; }
};

LoggingDialogs g_logging;
DialogProvider *g_provider = nullptr;

} // namespace

DialogProvider &dialogs()
{
    // With no provider set, requests go to the logging one, so callers always get a usable
    // provider.
    return g_provider ? *g_provider : g_logging;
}

void setDialogProvider(DialogProvider *provider)
{
    g_provider = provider;
}

ScriptedDialogs::ScriptedDialogs() : m_previous(g_provider)
{
    setDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The previous provider is restored only while this one is current, which leaves any provider
    // installed after it in place.
    if (g_provider == this)
        setDialogProvider(m_previous);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    int m = 0, s = 0;
    // m_order holds one entry per message or standard box in call order, so the texts interleave
    // correctly; input boxes add nothing.
    for (const QString &kind : m_order) {
        if (kind == QLatin1String("m"))
            out << messages.at(m++).prompt;
        else
            out << standards.at(s++).text;
    }
    return out;
}

void ScriptedDialogs::clear()
{
    messages.clear();
    inputs.clear();
    standards.clear();
    folderTitles.clear();
    files.clear();
    m_order.clear();
}

int ScriptedDialogs::messageBox(MessageRequest &request)
{
    // The request is taken by reference, so the caller also sees the width capped at 10.
    if (request.ancho > 10)
        request.ancho = 10;
    messages << request;
    m_order << QStringLiteral("m");
    if (onMessage)
        onMessage(request);
    return messageAnswers.isEmpty() ? defaultMessageAnswer(request) : messageAnswers.takeFirst();
}

QVariant ScriptedDialogs::inputBox(const InputRequest &request)
{
    inputs << request;
    return inputAnswers.isEmpty() ? QVariant() : inputAnswers.takeFirst();
}

int ScriptedDialogs::standardBox(const StandardRequest &request)
{
    standards << request;
    m_order << QStringLiteral("s");
    if (!standardAnswers.isEmpty())
        return standardAnswers.takeFirst();
    MessageRequest m;
    m.flags = request.flags;
    return defaultMessageAnswer(m);
}

QString ScriptedDialogs::chooseFolder(const QString &title, const QString &)
{
    folderTitles << title;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString ScriptedDialogs::chooseFile(const FileRequest &request)
{
    files << request;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

} // namespace bv
