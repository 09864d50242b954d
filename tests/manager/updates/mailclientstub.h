#pragma once
// A stand-in mail client: a script that records its arguments (NUL-separated) in a file and
// exits with the code given in a second file.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "mail.h"

struct MailClientStub
{
    QTemporaryDir dir;
    QString program;
    QString record;

    explicit MailClientStub(int exitCode = 0)
    {
        program = dir.filePath(QStringLiteral("xdg-email"));
        record = dir.filePath(QStringLiteral("args"));
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record.toUtf8()
                + "'\necho 'sin cliente' >&2\nexit " + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        bv::mail::setClientProgram(program);
    }
    ~MailClientStub() { bv::mail::setClientProgram({}); }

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
