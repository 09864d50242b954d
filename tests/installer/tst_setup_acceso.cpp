// The desktop launcher written by the installer.
#include "accdir.h"
#include "dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

class TstSetupAcceso : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_desktop = m_dir->filePath(QStringLiteral("Escritorio"));
        qputenv("BV_DESKTOP_DIR", m_desktop.toUtf8());
        qputenv("DEDAZIRE_DIR", m_dir->filePath(QStringLiteral("fixed")).toUtf8());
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
        AccesoEscritorio(QStringLiteral("Brivane"), QStringLiteral("d:\\dedazire\\rovevuzu.exe"), icono);
        QCOMPARE(dialogs.standards.size(), 1);
        QCOMPARE(dialogs.standards[0].text,
                 QStringLiteral("Error creando el acceso directo a: d:\\dedazire\\rovevuzu.exe"));
        QCOMPARE(dialogs.standards[0].title, QStringLiteral("Mensaje"));
        QCOMPARE(dialogs.standards[0].flags, 64);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_desktop;
};

QTEST_MAIN(TstSetupAcceso)
#include "tst_setup_acceso.moc"
