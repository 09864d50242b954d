/*
 * Tests how Windows-style paths under a fixed folder map onto local paths, where the settings
 * files are found, that the fixed folder is created, that files are closed to their owner on Unix,
 * and that the computer and user names are never empty. initTestCase points DEDAZIRE_DIR at a
 * temporary folder holding Datos/Sub/Colabora.INI. The mapping and settings tests compare against
 * that folder, so fixedFolderIsCreated moves the variable and then sets it back.
 */
#include "paths.h"
#include "sysnames.h"
#include "ficheros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace bv;

class TstPaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;

private slots:
    void initTestCase()
    {
        // Every test below compares against this folder's path, so the variable is set before
        // anything else.
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        QDir(m_fixed.path()).mkpath("Datos/Sub");
        QFile f(m_fixed.filePath("Datos/Sub/Colabora.INI"));
        // The file only needs to exist; its mixed case lets the mapping rows tell a name found on
        // disk from one kept as given.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void fixedFolderMapping_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("relative");  // below the fixed folder
        QTest::newRow("folder itself") << "c:\\dedazire" << "";
        QTest::newRow("upper case") << "C:\\DEDAZIRE" << "";
        QTest::newRow("trailing") << "c:\\dedazire\\" << "";
        // Each part that exists takes the disk's spelling: datos→Datos, SUB→Sub,
        // colabora.ini→Colabora.INI.
        QTest::newRow("existing, other case") << "c:\\Dedazire\\datos\\SUB\\colabora.ini" << "/Datos/Sub/Colabora.INI";
        // Datos exists and takes the disk's case; Nuevo does not, so it and X.ini keep the
        // spelling given.
        QTest::newRow("missing keeps case") << "c:\\dedazire\\datos\\Nuevo\\X.ini" << "/Datos/Nuevo/X.ini";
        QTest::newRow("forward slashes") << "c:/dedazire/DATOS" << "/Datos";
    }
    void fixedFolderMapping()
    {
        QFETCH(QString, windows);
        QFETCH(QString, relative);
        // cleanPath drops any trailing slash of the temporary path, so rows with an empty relative
        // part compare to the folder itself.
        QCOMPARE(paths::local(windows), QDir::cleanPath(m_fixed.path()) + relative);
    }

    void otherPaths()
    {
        const QString root = QDir::cleanPath(m_fixed.path());
        // A path already under the folder, written with backslashes, still has its parts matched
        // without regard to case.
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
        // The trailing slash is given so that installFolder can be checked to come back without
        // it.
        paths::setInstallFolder(install.path() + "/");
        QCOMPARE(paths::installFolder(), QDir::cleanPath(install.path()));
        QFile f(install.filePath("VURUDO.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The shared file takes the spelling found on disk, whereas machineSettingsFile was
        // expected as VurUdo.ini with no such file present.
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
        // Restored so that later tests map onto m_fixed again.
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    }

#ifdef Q_OS_UNIX
    // What holds passwords or whole databases is closed to group and others, however open it
    // was; what belongs to another user is not this program's to change.
    void keepToOwner_data()
    {
        QTest::addColumn<bool>("folder");
        // With -1 nothing is created, and keepToOwner must not make the path; modeOf then gives
        // "missing".
        QTest::addColumn<int>("before");  // the mode it has; -1: there is none
        QTest::addColumn<bool>("anotherUsers");
        QTest::addColumn<QString>("after");
        QTest::newRow("a folder open to all") << true << 0755 << false << "700";
        // 02775 becomes 2700: the setgid bit stays while the group and other bits go.
        QTest::newRow("a shared folder keeps its group bit") << true << 02775 << false << "2700";
        QTest::newRow("a file open to all") << false << 0644 << false << "600";
        QTest::newRow("a read-only file") << false << 0444 << false << "400";
        QTest::newRow("a file already its owner's") << false << 0600 << false << "600";
        QTest::newRow("another user's folder") << true << 0755 << true << "755";
        QTest::newRow("nothing there") << false << -1 << false << "missing";
    }
    void keepToOwner()
    {
        QFETCH(bool, folder);
        QFETCH(int, before);
        QFETCH(bool, anotherUsers);
        QFETCH(QString, after);
        // Handing the path to uid 65534 needs root, so without it the row is skipped.
        if (anotherUsers && ::geteuid() != 0)
            QSKIP("giving a file to another user needs the administrator");
        QTemporaryDir dir;
        const QString path = dir.filePath("x");
        if (before >= 0) {
            QVERIFY(folder ? QDir().mkdir(path) : QFile(path).open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
            if (anotherUsers)
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        paths::keepToOwner(path);
        QCOMPARE(bv::test::modeOf(path), after);
    }

    // A link is no file of this user's to close: what it points to keeps its mode, a file as
    // a folder.
    void keepToOwnerLeavesLinks()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("fichero"), folder = dir.filePath("carpeta");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkdir(folder));
        for (const QString &target : {file, folder}) {
            // The link targets get open modes so that any change made through the link would show
            // in the checks below.
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), target == file ? 0644 : 0755), 0);
            const QString link = target + ".enlace";
            QVERIFY(QFile::link(target, link));
            paths::keepToOwner(link);
        }
        QCOMPARE(bv::test::modeOf(file), QStringLiteral("644"));
        QCOMPARE(bv::test::modeOf(folder), QStringLiteral("755"));
    }
#endif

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
            // Each variable is unset even when it was not set, so that userName runs with none of
            // the three.
            qunsetenv(var);
        }
        const QString bare = userName();
        // The variables are restored before the checks, so a failing QVERIFY cannot leave later
        // tests without them.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        QVERIFY(!bare.isEmpty());
        QVERIFY(!userName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"
