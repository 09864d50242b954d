#include "paths.h"
#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bv;

class TstPaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;

private slots:
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        QDir(m_fixed.path()).mkpath("Datos/Sub");
        QFile f(m_fixed.filePath("Datos/Sub/Colabora.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void fixedFolderMapping_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("relative");  // below the fixed folder
        QTest::newRow("folder itself") << "c:\\dedazire" << "";
        QTest::newRow("upper case") << "C:\\DEDAZIRE" << "";
        QTest::newRow("trailing") << "c:\\dedazire\\" << "";
        QTest::newRow("existing, other case") << "c:\\Dedazire\\datos\\SUB\\colabora.ini" << "/Datos/Sub/Colabora.INI";
        QTest::newRow("missing keeps case") << "c:\\dedazire\\datos\\Nuevo\\X.ini" << "/Datos/Nuevo/X.ini";
        QTest::newRow("forward slashes") << "c:/dedazire/DATOS" << "/Datos";
    }
    void fixedFolderMapping()
    {
        QFETCH(QString, windows);
        QFETCH(QString, relative);
        QCOMPARE(paths::local(windows), QDir::cleanPath(m_fixed.path()) + relative);
    }

    void otherPaths()
    {
        const QString root = QDir::cleanPath(m_fixed.path());
        QCOMPARE(paths::local(root + "\\DATOS\\sub"), root + "/Datos/Sub");
        // A name that only starts like the fixed folder is not it.
        QVERIFY(!paths::local("c:\\dedazire2\\x").startsWith(root));
        QCOMPARE(paths::findNoCase(root, "datos\\sub/COLABORA.ini"), root + "/Datos/Sub/Colabora.INI");
    }

    void settingsFiles()
    {
        const QString root = QDir::cleanPath(m_fixed.path());
        QCOMPARE(paths::machineSettingsFile(), root + "/VurUdo.ini");
        QTemporaryDir install;
        paths::setInstallFolder(install.path() + "/");
        QCOMPARE(paths::installFolder(), QDir::cleanPath(install.path()));
        QFile f(install.filePath("VURUDO.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(paths::sharedSettingsFile(), QDir::cleanPath(install.path()) + "/VURUDO.INI");
        paths::setInstallFolder(QString());
        QVERIFY(!paths::installFolder().endsWith('/'));
    }

    void fixedFolderIsCreated()
    {
        const QString inner = m_fixed.filePath("made/here");
        qputenv("DEDAZIRE_DIR", inner.toUtf8());
        QCOMPARE(paths::fixedFolder(), inner);
        QVERIFY(QDir(inner).exists());
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    }

    void names()
    {
        qputenv("BRIVANE_COMPUTERNAME", "PUESTO7");
        QCOMPARE(computerName(), QStringLiteral("PUESTO7"));
        qunsetenv("BRIVANE_COMPUTERNAME");
        QVERIFY(!computerName().isEmpty());
        QVERIFY(!computerName().contains('.'));

        // Without the login variables (services, cron, containers) the name still comes.
        const char *const vars[] = {"USER", "LOGNAME", "USERNAME"};
        QHash<QByteArray, QByteArray> saved;
        for (const char *var : vars) {
            if (qEnvironmentVariableIsSet(var))
                saved.insert(var, qgetenv(var));
            qunsetenv(var);
        }
        const QString bare = userName();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        QVERIFY(!bare.isEmpty());
        QVERIFY(!userName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"
