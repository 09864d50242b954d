#pragma once
// A stand-in mail client: a script that records its arguments (NUL-separated) in a file, says
// `says` on its standard error and exits with the code given.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "mail.h"

struct MailClientStub
{
    QTemporaryDir dir;
    QString program;
    QString record;

    explicit MailClientStub(int exitCode = 0, const QByteArray &says = "sin cliente\n")
    {
        program = dir.filePath(QStringLiteral("xdg-email"));
        record = dir.filePath(QStringLiteral("args"));
        const QString said = dir.filePath(QStringLiteral("says"));
        QFile s(said);
        s.open(QIODevice::WriteOnly);
        s.write(says);
        s.close();
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record.toUtf8()
                + "'\ncat '" + said.toUtf8() + "' >&2\nexit " + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        bv::mail::setClientProgram(program);
    }
    ~MailClientStub() { bv::mail::setClientProgram({}); }

    // What a desktop mail tool prints when no mail program takes the message: its complaint
    // and a long usage text, in English.
    static QByteArray usage()
    {
        QByteArray out = "mail-tool: no method available for opening the message\n"
                         "Usage: mail-tool [--utf8] [--subject text] [--body text] [--attach file] address...\n";
        for (int i = 1; i <= 48; ++i)
            out += "  --option-" + QByteArray::number(i) + "    what option number " + QByteArray::number(i)
                   + " of the tool does, in English\n";
        return out;
    }

    bool ran() const { return QFile::exists(record); }
    QStringList arguments() const
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray &a : f.readAll().split('\0'))
            out << QString::fromUtf8(a);
        out.removeLast();
        return out;
    }
};
