// The desktop launcher written by the installer.
#include "accdir.h"
#include "casapropia.h"
#include "rutasprueba.h"
#include "dialogs.h"
#include "paths.h"
#include "standinrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
void touch(const QString &path, const QByteArray &data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
}

// The font cache the application makes as it starts goes to the test's own home.
static const bv::test::CasaPropia casa;

class TstSetupAcceso : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_desktop = m_dir->filePath(QStringLiteral("Escritorio"));
        qputenv("BV_DESKTOP_DIR", m_desktop.toUtf8());
        // A home of the test's own, whose default fixed folder this run uses.
        qputenv("HOME", m_dir->path().toUtf8());
        qputenv("DEDAZIRE_DIR", (m_dir->path() + QStringLiteral("/.local/share/dedazire")).toUtf8());
    }

    void writesLauncher()
    {
        bv::ScriptedDialogs dialogs;
        const QString folder = m_dir->filePath(QStringLiteral("srv $1/dedazire"));
        touch(folder + QStringLiteral("/rovevuzu"));
        QString icono;
        AccesoEscritorio(QStringLiteral("Brivane"), folder + QStringLiteral("\\rovevuzu.exe"), icono);
        const QString file = m_desktop + QStringLiteral("/Brivane.desktop");
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(QFileInfo(file).isExecutable());
        const QString text = readAll(file);
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(text.contains(QStringLiteral("\nName=Brivane\n")));
        // The executable as found here, quoted, with $ escaped.
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") + QString(folder).replace(
                                   QLatin1String("$"), QLatin1String("\\\\$")) +
                               QStringLiteral("/rovevuzu\"\n")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Icon=")));
        QVERIFY(dialogs.texts().isEmpty());
    }

    void iconOnlyWhenItExists()
    {
        bv::ScriptedDialogs dialogs;
        QString missing = m_dir->filePath(QStringLiteral("no.ico"));
        AccesoEscritorio(QStringLiteral("Kv63"), QStringLiteral("/opt/x/rovevuzu.exe"), missing);
        QVERIFY(missing.isEmpty());
        QVERIFY(!readAll(m_desktop + QStringLiteral("/Kv63.desktop")).contains(QStringLiteral("Icon=")));

        QString icon = m_dir->filePath(QStringLiteral("kv63.ico"));
        touch(icon);
        AccesoEscritorio(QStringLiteral("Kv63"), QStringLiteral("/opt/x/rovevuzu.exe"), icon);
        QCOMPARE(icon, m_dir->filePath(QStringLiteral("kv63.ico")));
        // The same launcher is replaced.
        const QString text = readAll(m_desktop + QStringLiteral("/Kv63.desktop"));
        QVERIFY(text.contains(QStringLiteral("\nIcon=") + icon + QLatin1Char('\n')));
        QCOMPARE(text.count(QStringLiteral("[Desktop Entry]")), 1);
        // A target that does not exist is still written.
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/x/rovevuzu.exe\"")));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Brivane" << "Brivane.desktop";
        QTest::newRow("has it") << "Brivane.desktop" << "Brivane.desktop";
        QTest::newRow("other case") << "Brivane.DESKTOP" << "Brivane.DESKTOP";
        QTest::newRow("other extension") << "Brivane.lnk" << "Brivane.lnk.desktop";
    }
    void extension()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QDir().mkpath(m_desktop);
        QString path = m_desktop + QLatin1Char('/') + given;
        QVERIFY(CrearAccesoDirecto(path, QStringLiteral("/x/rovevuzu.exe"), {}, {}, {}, 1, {}, {}, 0));
        QCOMPARE(path, m_desktop + QLatin1Char('/') + written);
        QVERIFY(QFileInfo(path).isFile());
    }

    void execLineStartsTheManager()
    {
        // The manager built without ".exe", its name in another case: the written Exec line,
        // run as a desktop runs it, starts it; the file passes the desktop-file checker.
        bv::ScriptedDialogs dialogs;
        const QString folder = m_dir->filePath(QStringLiteral("srv $1/dedazire"));
        QDir().mkpath(folder);
        const QString manager = folder + QStringLiteral("/RoveVuzu");
        QVERIFY(QFile::copy(bv::test::standinProgram(), manager));
        QFile::setPermissions(manager, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString icono;
        QVERIFY(AccesoEscritorio(QStringLiteral("Brivane"), folder + QStringLiteral("\\rovevuzu.exe"), icono));
        const QString file = m_desktop + QStringLiteral("/Brivane.desktop");

        QString exec;
        validatedExec(file, exec);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!exec.isEmpty());
        // The string layer of the desktop file, then the Exec quoting (the shell's rules).
        exec.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        const QString registro = m_dir->filePath(QStringLiteral("arrancado"));
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BV_STANDIN_OUT"), registro);
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), exec});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(sh.exitCode(), 0);
        QVERIFY(QFile::exists(registro));
        QCOMPARE(bv::test::recordedLine(registro), QString());
    }

    // The fixed folder the install ran with goes into the launcher when the manager would not
    // find it by itself; the line, run as a desktop runs it (without the variable), starts the
    // manager on that folder.
    void fixedFolderCarried_data()
    {
        QTest::addColumn<QString>("fixed");     // $DEDAZIRE_DIR of the install; "-": not set
        QTest::addColumn<QString>("expected");  // what the manager receives; "": none
        QTest::newRow("not set") << "-" << "";
        QTest::newRow("the default") << "@/.local/share/dedazire/" << "";
        QTest::newRow("another") << "@/mi $fija \"x\"" << "@/mi $fija \"x\"";
    }
    void fixedFolderCarried()
    {
        QFETCH(QString, fixed);
        QFETCH(QString, expected);
        fixed.replace(QLatin1Char('@'), m_dir->path());
        expected.replace(QLatin1Char('@'), m_dir->path());
        if (fixed == QLatin1String("-"))
            qunsetenv("DEDAZIRE_DIR");
        else
            qputenv("DEDAZIRE_DIR", fixed.toUtf8());
        bv::ScriptedDialogs dialogs;
        const QString folder = m_dir->filePath(QStringLiteral("srv/dedazire"));
        const QString registro = m_dir->filePath(QStringLiteral("fija recibida"));
        touch(folder + QStringLiteral("/rovevuzu"),
              "#!/bin/sh\nprintf '%s' \"${DEDAZIRE_DIR-}\" > \"$BV_REGISTRO\"\n");
        QFile::setPermissions(folder + QStringLiteral("/rovevuzu"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString icono;
        QVERIFY(AccesoEscritorio(QStringLiteral("Brivane"), folder + QStringLiteral("\\rovevuzu.exe"), icono));
        const QString file = m_desktop + QStringLiteral("/Brivane.desktop");
        QString exec;
        validatedExec(file, exec);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(exec.startsWith(QLatin1String("env ")), !expected.isEmpty());
        exec.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DEDAZIRE_DIR"));
        env.insert(QStringLiteral("BV_REGISTRO"), registro);
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), exec});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(sh.exitCode(), 0);
        QCOMPARE(readAll(registro), expected);
    }

    void failures()
    {
        QDir().mkpath(m_desktop);
        // A hotkey that is no number fails and leaves no file.
        QString path = m_desktop + QStringLiteral("/Malo");
        QVERIFY(!CrearAccesoDirecto(path, QStringLiteral("/x/y"), {}, {}, QStringLiteral("F5"), 1,
                                    {}, {}, 0));
        QVERIFY(!QFile::exists(path));

        // A desktop that cannot be written: the message names the target.
        touch(m_dir->filePath(QStringLiteral("file")));
        qputenv("BV_DESKTOP_DIR", m_dir->filePath(QStringLiteral("file/sub")).toUtf8());
        bv::ScriptedDialogs dialogs;
        QString icono;
        QVERIFY(!AccesoEscritorio(QStringLiteral("Brivane"), QStringLiteral("d:\\dedazire\\rovevuzu.exe"), icono));
        QCOMPARE(dialogs.standards.size(), 1);
        // The path of this machine, not the Windows form.
        QCOMPARE(dialogs.standards[0].text, QStringLiteral("Error creando el acceso directo a: ")
                                                + bv::paths::local(QStringLiteral("d:\\dedazire\\rovevuzu.exe")));
        QVERIFY(!dialogs.standards[0].text.contains(QLatin1Char('\\')));
        QCOMPARE(dialogs.standards[0].title, QStringLiteral("Mensaje"));
        QCOMPARE(dialogs.standards[0].flags, 64);
    }

private:
    // Checks the desktop file as desktop environments read it, and gives its Exec line.
    static void validatedExec(const QString &file, QString &exec)
    {
        QProcess validar;
        validar.start(QStringLiteral("desktop-file-validate"), {file});
        QVERIFY2(validar.waitForFinished(10000), "desktop-file-validate did not run (scripts/setup installs it)");
        const QByteArray avisos = validar.readAllStandardOutput() + validar.readAllStandardError();
        QVERIFY2(validar.exitCode() == 0 && avisos.isEmpty(), avisos.constData());
        for (const QString &l : readAll(file).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("Exec=")))
                exec = l.mid(5);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desktop;
};

QTEST_MAIN(TstSetupAcceso)
#include "tst_setup_acceso.moc"
