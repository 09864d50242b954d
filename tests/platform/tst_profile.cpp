#include "cp1252.h"
#include "profile.h"
#include "runlock.h"
#include "cerrojodejado.h"
#include "compartido.h"
#include "ficheros.h"
#include "grupopropio.h"
#include "otroequipo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <optional>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using bv::test::readFile;
using bv::test::writeFile;

using namespace bv;

// A writer of a settings file in a process of its own, started; killed, if still running, with
// the fixture.
struct Writer
{
    enum Mode { One, Many, Hold, Pause, Rewrite, Slow, Timed, Stepped };
    static constexpr int kMany = 15;
    static constexpr int kRewrites = 150;
    static constexpr int kSlowRewrites = 20;
    static constexpr int kSlowWriteMs = 150;
    static constexpr int kTimed = 40;
    static constexpr int kStepped = 10;
    static constexpr const char *kModes[] = {"one", "many", "hold", "pause", "rewrite", "slow", "timed", "stepped"};
    QProcess process;
    // `elsewhere`: run as a program of that other computer.
    Writer(const QString &file, const QString &key, Mode mode = One, const bv::test::OtroEquipo *elsewhere = nullptr)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BV_PROFILE_CHILD"),
                   QStringList{kModes[mode], file, key}.join('\n'));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        bv::test::enGrupoPropio(process);  // (stopped by some tests)
        if (elsewhere)
            elsewhere->aplicarA(process);
        process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Writer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Whether it wrote, and ended well.
    bool finished()
    {
        return (process.state() == QProcess::NotRunning || process.waitForFinished(60000))
               && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // Whether it said `what` (within a generous while).
    bool says(const QByteArray &what)
    {
        QDeadlineTimer wait(30000);
        while (!m_out.contains(what) && process.waitForReadyRead(int(wait.remainingTime())))
            m_out += process.readAll();
        return m_out.contains(what);
    }
    // Whether it holds the lock with its new file written, waiting to be killed or continued.
    bool holding() { return says("holding\n"); }
    QByteArray said()
    {
        m_out += process.readAll();
        return "the writer said: " + m_out;
    }
    QByteArray m_out;
};

// A share that this computer reaches, and another computer of the firm, OTROPC, through a client of
// its own (which keeps what it knows of the files apart from this one's).
struct SharedWithAnother
{
    bv::test::Compartido share;
    const bv::test::OtroEquipo computer{QStringLiteral("OTROPC")};
    QString theirClient;  // the share as that computer reaches it (empty: share.porQue() says why)
    explicit SharedWithAnother(int tipo) : share(bv::test::Compartido::Tipo(tipo))
    {
        if (share.listo() && computer.listo())
            theirClient = share.otroCliente();
    }
    // Why this machine cannot have both (the test skips); empty where it can.
    QByteArray unavailable() const
    {
        return !share.listo() ? share.porQue() : computer.listo() ? QByteArray() : computer.porQue();
    }
};

class TstProfile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QString read(const QString &s, const QString &k, const QString &file)
    {
        return profile::readString(s, k, file).value;
    }

    // Everything in `folder`, hidden files too.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void codecEveryByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1252::encode(text), all);
        QCOMPARE(cp1252::decode("\x80\xE9\xF1\xFC\xD1"), QStringLiteral(u"€éñüÑ"));
        QCOMPARE(cp1252::encode(QStringLiteral(u"a€\u4E2Db")), QByteArray("a\x80?b"));
    }

    void namesWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("writeSection");
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<QString>("readSection");
        QTest::addColumn<QString>("readKey");
        QTest::newRow("key case") << "Confi" << "RutaOtros" << "Confi" << "Rutaotros";
        QTest::newRow("section case") << "Confi" << "CodUsu" << "CONFI" << "codusu";
        QTest::newRow("blanks around") << "Confi" << "PrgIni" << " confi " << " PRGINI ";
    }
    void namesWithoutRegardToCase()
    {
        QFETCH(QString, writeSection);
        QFETCH(QString, writeKey);
        QFETCH(QString, readSection);
        QFETCH(QString, readKey);
        const QString file = path(QStringLiteral("case.ini"));
        QFile::remove(file);
        QVERIFY(profile::writeString(writeSection, writeKey, QStringLiteral("v1"), file));
        QCOMPARE(read(readSection, readKey, file), QStringLiteral("v1"));
        // Writing through the other spelling updates the same line.
        QVERIFY(profile::writeString(readSection, readKey, QStringLiteral("v2"), file));
        QCOMPARE(read(writeSection, writeKey, file), QStringLiteral("v2"));
        QCOMPARE(readFile(file).count('='), 1);
    }

    void rewriteKeepsEverythingElse()
    {
        const QString file = path(QStringLiteral("keep.ini"));
        const QByteArray before = "; cabecera \xE9\r\n"
                                  "[Confi]\r\n"
                                  "NomServidor=PC\\BRIVANE\r\n"
                                  "; comentario\r\n"
                                  "RutaOtros=c:\\Espa\xF1" "a\\\x80uros\r\n"
                                  "Otra = \xFC" "ber\r\n"
                                  "\r\n"
                                  "[Otra]\r\n"
                                  "Clave=1\r\n";
        QVERIFY(writeFile(file, before));
        QCOMPARE(read("Confi", "RutaOtros", file), QStringLiteral(u"c:\\España\\€uros"));
        QCOMPARE(read("confi", "otra", file), QStringLiteral(u"über"));

        QVERIFY(profile::writeString("Confi", "RutaOtros", QStringLiteral(u"d:\\Montaña€"), file));
        QByteArray expected = before;
        expected.replace("c:\\Espa\xF1" "a\\\x80uros", "d:\\Monta\xF1" "a\x80");
        QCOMPARE(readFile(file), expected);

        // A new key goes after the section's last key, before the blank line.
        QVERIFY(profile::writeString("Confi", "CodUsu", "001", file));
        expected.replace("ber\r\n\r\n", "ber\r\nCodUsu=001\r\n\r\n");
        QCOMPARE(readFile(file), expected);

        // A new section is appended.
        QVERIFY(profile::writeString("Nueva", "K", "v", file));
        QCOMPARE(readFile(file), expected + "[Nueva]\r\nK=v\r\n");
    }

    void lineEndsOfTheFileAreKept()
    {
        const QString file = path(QStringLiteral("lf.ini"));
        QVERIFY(writeFile(file, "[A]\nx=1\n"));
        QVERIFY(profile::writeString("A", "y", "2", file));
        QCOMPARE(readFile(file), QByteArray("[A]\nx=1\ny=2\n"));

        const QString fresh = path(QStringLiteral("fresh.ini"));
        QFile::remove(fresh);
        QVERIFY(profile::writeString("Confi", "AutenSql", "S", fresh));
        QCOMPARE(readFile(fresh), QByteArray("[Confi]\r\nAutenSql=S\r\n"));
    }

    void oddFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("no trailing newline") << QByteArray("[S]\r\na=1\r\nk=last") << "S" << "k" << "last";
        QTest::newRow("duplicate key: first wins") << QByteArray("[S]\r\nk=first\r\nK=second\r\n") << "S" << "k" << "first";
        QTest::newRow("duplicate section: first wins") << QByteArray("[S]\r\nk=1\r\n[s]\r\nk=2\r\n") << "S" << "k" << "1";
        QTest::newRow("section header with spaces") << QByteArray("  [ Confi ]  \r\nk=v\r\n") << "Confi" << "k" << "v";
        QTest::newRow("unassigned bytes") << QByteArray("[S]\r\nk=\x81\x8D\x90\r\n") << "S" << "k" << QString::fromUtf16(u"\u0081\u008D\u0090");
        QTest::newRow("quoted value") << QByteArray("[S]\r\nk=\"  a b \"\r\n") << "S" << "k" << "  a b ";
        QTest::newRow("one quote is a value") << QByteArray("[S]\r\nk=\"\r\n") << "S" << "k" << "\"";
        QTest::newRow("key outside a section") << QByteArray("k=v\r\n[S]\r\n") << "S" << "k" << "";
        QTest::newRow("comment is no key") << QByteArray("[S]\r\n;k=v\r\n") << "S" << ";k" << "";
        QTest::newRow("key in next section") << QByteArray("[S]\r\n[T]\r\nk=v\r\n") << "S" << "k" << "";
        QTest::newRow("broken header") << QByteArray("[S\r\nk=v\r\n") << "S" << "k" << "";
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF[S]\r\nk=\xE2\x82\xAC\r\n") << "S" << "k" << QString::fromUtf16(u"€");
        // Saved as UTF-8 by an editor, without a mark: read as UTF-8, written back as such.
        QTest::newRow("utf-8 without mark") << QByteArray("[Cola]\r\nNombre=Asesor\xC3\xAD" "a Pe\xC3\xB1" "a \xE2\x82\xAC\r\n") << "Cola" << "Nombre" << QString::fromUtf16(u"Asesoría Peña €");
        // Bytes that are no UTF-8 are Windows-1252, as ever.
        QTest::newRow("windows-1252") << QByteArray("[Cola]\r\nNombre=Asesor\xED" "a Pe\xF1" "a \x80\r\n") << "Cola" << "Nombre" << QString::fromUtf16(u"Asesoría Peña €");
    }
    void oddFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("odd.ini"));
        QVERIFY(writeFile(file, content));
        const profile::ReadResult r = profile::readString(section, key, file);
        QVERIFY(r.ok);
        QCOMPARE(r.value, value);
        // A write elsewhere keeps the read value and every other byte.
        QVERIFY(profile::writeString("Other", "z", "1", file));
        QCOMPARE(read(section, key, file), value);
        QVERIFY(readFile(file).startsWith(content));
    }

    void writeAfterLastLineWithoutNewline()
    {
        const QString file = path(QStringLiteral("nonl.ini"));
        QVERIFY(writeFile(file, "[S]\r\nk=1"));
        QVERIFY(profile::writeString("S", "j", "2", file));
        QCOMPARE(readFile(file), QByteArray("[S]\r\nk=1\r\nj=2\r\n"));
    }

    void longValueIsKeptWhole()
    {
        const QString file = path(QStringLiteral("long.ini"));
        const QString big(5000, QLatin1Char('a'));
        QVERIFY(profile::writeString("S", "k", big, file));
        QCOMPARE(read("S", "k", file), big);
    }

    void missingThingsReadEmpty()
    {
        const profile::ReadResult none = profile::readString("S", "k", path("nothing.ini"));
        QVERIFY(none.ok);
        QVERIFY(!none.found);
        QVERIFY(none.value.isEmpty());
        QVERIFY(!QFile::exists(path("nothing.ini")));
        QVERIFY(profile::removeSection("S", path("nothing.ini")));
        QVERIFY(!QFile::exists(path("nothing.ini")));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "S" << "k" << "a\r\n[X]";
        QTest::newRow("lf in value") << "S" << "k" << "a\nb";
        QTest::newRow("equals in key") << "S" << "k=j" << "v";
        QTest::newRow("bracket in section") << "S]x" << "k" << "v";
        QTest::newRow("empty key") << "S" << " " << "v";
        QTest::newRow("not in code page") << "S" << "k" << QString::fromUtf16(u"\u4E2D");
    }
    void refusedWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("refuse.ini"));
        const QByteArray before = "[S]\r\nk=old\r\n";
        QVERIFY(writeFile(file, before));
        QVERIFY(!profile::writeString(section, key, value, file));
        QCOMPARE(readFile(file), before);
    }

    void readOnlyFileAndMissingFolder()
    {
        const QString file = path(QStringLiteral("ro.ini"));
        const QByteArray before = "[S]\r\nk=old\r\nj=2\r\n";
        QVERIFY(writeFile(file, before));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
        QString error;
        QVERIFY(!profile::writeString("S", "k", "new", file, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!profile::removeSection("S", file));
        QCOMPARE(readFile(file), before);
        QCOMPARE(read("S", "k", file), QStringLiteral("old"));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

        const QString lost = path(QStringLiteral("no/such/folder/x.ini"));
        QVERIFY(!profile::writeString("S", "k", "v", lost));
        QVERIFY(!QDir(path("no")).exists());
    }

    void linkedFileIsWrittenThrough()
    {
        // a settings file kept elsewhere and reached through a link: the link stays
        const QString real = path(QStringLiteral("elsewhere/real.ini"));
        QVERIFY(writeFile(real, "[S]\r\nk=old\r\n"));
        const QString link = path(QStringLiteral("linked.ini"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(profile::writeString("S", "k", "new", link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), QByteArray("[S]\r\nk=new\r\n"));
        QCOMPARE(entries(path("elsewhere")), QStringList{QStringLiteral("real.ini")});
    }

    void utf8FileTakesNewTextAsUtf8()
    {
        const QString file = path(QStringLiteral("utf8.ini"));
        QVERIFY(writeFile(file, "[S]\nk=Pe\xC3\xB1" "a\n"));
        QVERIFY(profile::writeString("S", "j", QString::fromUtf16(u"Mu\u00F1oz \u4E2D"), file));
        QCOMPARE(readFile(file), QByteArray("[S]\nk=Pe\xC3\xB1" "a\nj=Mu\xC3\xB1oz \xE4\xB8\xAD\n"));
    }

    void folderThatCannotBeWrittenIsRefused()
    {
        // Only the file could be changed there, in place: a kill or a full disk would leave it
        // half-written, so the write fails and says so.
        const QString dir = path(QStringLiteral("solo"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/conf.ini");
        const QByteArray before = "[S]\r\nk=old\r\n";
        QVERIFY(writeFile(file, before));
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        QString error;
        const bool escrito = profile::writeString("S", "k", "new", file, &error);
        const bool borrado = profile::removeKey("S", "k", file);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!escrito);
        QVERIFY(!error.isEmpty());
        QVERIFY(!borrado);
        QCOMPARE(readFile(file), before);
    }

    void unreadableFileIsAnError()
    {
        const QString dir = path(QStringLiteral("adir.ini"));
        QDir().mkpath(dir);
        const profile::ReadResult r = profile::readString("S", "k", dir);
        QVERIFY(!r.ok);
        QVERIFY(!profile::writeString("S", "k", "v", dir));
    }

    void interruptedWriteLeavesOldFile()
    {
        const QString file = path(QStringLiteral("crash.ini"));
        const QByteArray before = "[Confi]\r\nNomServidor=PC\\X\r\nAutenSql=S\r\n";
        QVERIFY(writeFile(file, before));
        profile::setBeforeCommitHook([](const QString &) { return false; });
        QVERIFY(!profile::writeString("Confi", "NomServidor", "OTRO\\Y", file));
        QVERIFY(!profile::removeSection("Confi", file));
        profile::setBeforeCommitHook({});
        QCOMPARE(readFile(file), before);
        // Nothing half-written is left beside it.
        const QStringList left = QDir(m_dir.path()).entryList({"crash*"}, QDir::Files);
        QCOMPARE(left, QStringList{"crash.ini"});
    }

    void concurrentWritersLoseNoKey()
    {
        // Each writer reads, changes and replaces the file: without the lock one writer's
        // replace would drop the other's new keys.
        const QString file = path(QStringLiteral("shared.ini"));
        QFile::remove(file);
        auto writer = [&](const QString &prefix, bool *allOk) {
            for (int i = 0; i < 40; ++i)
                *allOk = profile::writeString("Confi", prefix + QString::number(i), "v", file) && *allOk;
        };
        bool ok1 = true, ok2 = true;
        std::thread a(writer, QStringLiteral("A"), &ok1);
        std::thread b(writer, QStringLiteral("B"), &ok2);
        a.join();
        b.join();
        QVERIFY(ok1 && ok2);
        for (int i = 0; i < 40; ++i) {
            QCOMPARE(read("Confi", "A" + QString::number(i), file), QStringLiteral("v"));
            QCOMPARE(read("Confi", "B" + QString::number(i), file), QStringLiteral("v"));
        }
        QVERIFY(!QFile::exists(file + ".lck"));
    }

    void removeKeyAndSection()
    {
        const QString file = path(QStringLiteral("rm.ini"));
        QVERIFY(writeFile(file, "[A]\r\nk=1\r\n; c\r\n[B]\r\nk=2\r\nj=3\r\n[C]\r\nk=4\r\n"));
        QVERIFY(profile::removeSection("b", file));
        QCOMPARE(readFile(file), QByteArray("[A]\r\nk=1\r\n; c\r\n[C]\r\nk=4\r\n"));
        QVERIFY(profile::removeKey("A", "K", file));
        QCOMPARE(readFile(file), QByteArray("[A]\r\n; c\r\n[C]\r\nk=4\r\n"));
        QVERIFY(profile::removeSection("missing", file));
    }

#ifdef Q_OS_UNIX
    // The workstation's settings file keeps the update account's password: each write leaves
    // it readable by its owner only, however open it was, and whatever the user's file mask. The
    // installation's shared file, the other settings files and a file of another user keep their
    // mode; made new, they get the one the user's file mask gives a new file.
    void machineSettingsFileIsOwnerOnly_data()
    {
        QTest::addColumn<QString>("file");  // the fixed folder is "fija"
        QTest::addColumn<int>("before");    // its mode; -1: a new file
        QTest::addColumn<bool>("anotherUsers");
        QTest::addColumn<bool>("removal");  // a section removed instead of a key written
        QTest::addColumn<int>("mask");      // the user's file mask
        QTest::addColumn<QString>("after");
        QTest::newRow("new") << "fija/VurUdo.ini" << -1 << false << false << 022 << "600";
        QTest::newRow("new, the group's to write in") << "fija/VurUdo.ini" << -1 << false << false << 002 << "600";
        QTest::newRow("new, nobody's but its owner's") << "fija/VurUdo.ini" << -1 << false << false << 077 << "600";
        QTest::newRow("open to all, by an earlier version") << "fija/VurUdo.ini" << 0644 << false << false << 022 << "600";
        QTest::newRow("its name in another case") << "fija/VURUDO.INI" << 0664 << false << false << 002 << "600";
        QTest::newRow("a section removed") << "fija/VurUdo.ini" << 0644 << false << true << 022 << "600";
        QTest::newRow("the installation's shared file") << "inst/VurUdo.ini" << -1 << false << false << 022 << "644";
        QTest::newRow("the installation's shared file, the group's to write in")
            << "inst/VurUdo.ini" << -1 << false << false << 002 << "664";
        QTest::newRow("another settings file") << "fija/Copias.ini" << -1 << false << false << 022 << "644";
        QTest::newRow("another settings file, the group's to write in")
            << "fija/Copias.ini" << -1 << false << false << 002 << "664";
        QTest::newRow("another settings file, nobody's but its owner's")
            << "fija/Copias.ini" << -1 << false << false << 077 << "600";
        QTest::newRow("another settings file, kept as it was") << "fija/Copias.ini" << 0640 << false << false << 077 << "640";
        QTest::newRow("another user's") << "fija/VurUdo.ini" << 0644 << true << false << 022 << "644";
    }
    void machineSettingsFileIsOwnerOnly()
    {
        QFETCH(QString, file);
        QFETCH(int, before);
        QFETCH(bool, anotherUsers);
        QFETCH(bool, removal);
        QFETCH(int, mask);
        QFETCH(QString, after);
        if (anotherUsers && ::geteuid() != 0)
            QSKIP("giving a file to another user needs the administrator");
        QTemporaryDir dir;
        qputenv("DEDAZIRE_DIR", dir.filePath("fija").toUtf8());
        QVERIFY(QDir(dir.path()).mkdir("fija") && QDir(dir.path()).mkdir("inst"));
        file = dir.filePath(file);
        if (before >= 0) {
            QVERIFY(writeFile(file, "[Actualizacion]\r\nUsuario=ana\r\n[Viejo]\r\nk=1\r\n"));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(before)), 0);
            if (anotherUsers)
                QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        const bv::test::UsualMask usersMask(static_cast<mode_t>(mask));
        QVERIFY(removal ? profile::removeSection("Viejo", file) : profile::writeString("Actualizacion", "Clave", "x", file));
        QCOMPARE(bv::test::modeOf(file), after);
    }
#endif

    // Writers of one settings file, each a new process, as the workstations of a firm write the
    // shared settings file in the installation folder on the server's share: each write lands and
    // nothing is left beside the file, also after a writer killed while it held the lock and one
    // killed as it made it; two writing at once lose no key.
    void writersOneAfterAnother_data()
    {
        QTest::addColumn<int>("compartido");  // -1: a local folder
        QTest::newRow("local folder") << -1;
        QTest::newRow("SMB share") << int(bv::test::Compartido::Smb);
        QTest::newRow("share showing nobody") << int(bv::test::Compartido::Nobody);
    }
    void writersOneAfterAnother()
    {
        QFETCH(int, compartido);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        const QStringList alone{QStringLiteral("VurUdo.ini")};
        auto inFolder = [&] { return entries(folder); };

        for (int i = 0; i < 4; ++i) {
            Writer w(file, QStringLiteral("Uno%1").arg(i));
            QVERIFY2(w.finished(), w.said().constData());
            QCOMPARE(read("Confi", QStringLiteral("Uno%1").arg(i), file), QStringLiteral("v"));
            QCOMPARE(inFolder(), alone);
        }

        // Killed while it holds the lock, its new file written and not yet in place: whoever takes
        // its lock away, a reader or the next writer, clears what it left.
        for (const bool byRead : {true, false}) {
            {
                Writer killed(file, QStringLiteral("Nunca"), Writer::Hold);
                QVERIFY2(killed.holding(), killed.said().constData());
                QCOMPARE(inFolder().size(), 3);  // the file, the lock and the new file
                killed.process.kill();
                QVERIFY(killed.process.waitForFinished(10000));
            }
            if (byRead) {
                QCOMPARE(read("Confi", QStringLiteral("Uno0"), file), QStringLiteral("v"));
            } else {
                Writer w(file, QStringLiteral("TrasMatado"));
                QVERIFY2(w.finished(), w.said().constData());
            }
            QCOMPARE(inFolder(), alone);
        }
        QCOMPARE(read("Confi", QStringLiteral("TrasMatado"), file), QStringLiteral("v"));
        QVERIFY(!profile::readString("Confi", QStringLiteral("Nunca"), file).found);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(read("Confi", QStringLiteral("Uno%1").arg(i), file), QStringLiteral("v"));

        // killed as it made its lock, before it could write in it; an hour ago
        QVERIFY(bv::test::dejarCerrojo(file + QStringLiteral(".lck"), {}, 3600));
        {
            Writer w(file, QStringLiteral("TrasVacio"));
            QVERIFY2(w.finished(), w.said().constData());
        }
        QCOMPARE(read("Confi", QStringLiteral("TrasVacio"), file), QStringLiteral("v"));
        QCOMPARE(inFolder(), alone);

        {
            Writer a(file, QStringLiteral("A"), Writer::Many);
            Writer b(file, QStringLiteral("B"), Writer::Many);
            QVERIFY2(a.finished(), a.said().constData());
            QVERIFY2(b.finished(), b.said().constData());
        }
        for (int i = 0; i < Writer::kMany; ++i) {
            QCOMPARE(read("Confi", QStringLiteral("A%1").arg(i), file), QStringLiteral("v"));
            QCOMPARE(read("Confi", QStringLiteral("B%1").arg(i), file), QStringLiteral("v"));
        }
        QCOMPARE(inFolder(), alone);
    }

    // A program that keeps rewriting a settings file, each write taking a moment (a large file, a
    // slow share), comes back for the lock as soon as it has let it go: a program that writes a key
    // beside it gets its turn after at most a few of those writes, every time, and neither loses a
    // write.
    void waitingWriterTakesItsTurn_data()
    {
        writersOneAfterAnother_data();
    }
    void waitingWriterTakesItsTurn()
    {
        QFETCH(int, compartido);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        // The looping writer's last write, as the file says (-1 before its first, or while its name
        // is missing as it is replaced). On a share, read in the folder behind it: a file open
        // through the share would keep a write there from putting its new file in place.
        const QString behind = share ? share->local() + QStringLiteral("/VurUdo.ini") : file;
        auto loopsLast = [&] {
            const QByteArray settings = readFile(behind);
            const qsizetype at = settings.indexOf("\nVuelta=");
            return at < 0 ? -1 : settings.mid(at + 8, settings.indexOf('\r', at) - at - 8).toInt();
        };
        int atItsTurn = -1;
        profile::setBeforeCommitHook([&](const QString &) {
            atItsTurn = loopsLast();
            return true;
        });
        struct Unhook
        {
            ~Unhook() { profile::setBeforeCommitHook({}); }
        } unhook;

        Writer looping(file, QStringLiteral("Vuelta"), Writer::Slow);
        QTRY_VERIFY2_WITH_TIMEOUT(loopsLast() >= 0, looping.said().constData(), 30000);
        QStringList waited;
        for (int i = 0; i < 5; ++i) {
            int before = -1;
            QTRY_VERIFY((before = loopsLast()) >= 0);
            QString error;
            QVERIFY2(profile::writeString("Confi", QStringLiteral("Turno%1").arg(i), "v", file, &error),
                     qPrintable(QStringLiteral("write %1: %2").arg(i).arg(error)));
            waited << QString::number(atItsTurn - before);
        }
        // (the write under way as it came, and one more where the loop came back before it said it waited)
        for (const QString &writes : std::as_const(waited))
            QVERIFY2(writes.toInt() <= 3, qPrintable("the loop's writes each write waited through: " + waited.join(' ')));
        QVERIFY2(looping.finished(), looping.said().constData());
        QCOMPARE(read("Confi", "Vuelta", file), QString::number(Writer::kSlowRewrites - 1));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(read("Confi", QStringLiteral("Turno%1").arg(i), file), QStringLiteral("v"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // A write waits for as long as the writers ahead of it keep finishing theirs, however long that
    // takes in all: it is turned away only where the lock has stood as it was for the whole wait (a
    // writer that stopped; another computer's fresh lock, above).
    void waitOutlastsWritersThatKeepFinishing_data()
    {
        writersOneAfterAnother_data();
    }
    void waitOutlastsWritersThatKeepFinishing()
    {
        QFETCH(int, compartido);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        // Two writes of 3 s each, over the writers' 5 s wait together: the second writer takes the
        // lock as the first lets it go, as one that did not wait for a turn would.
        RunLock first(file + QStringLiteral(".lck")), second(file + QStringLiteral(".lck"));
        QCOMPARE(first.tryLock(), RunLock::State::Taken);
        std::thread writers([&] {
            QThread::msleep(3000);
            first.unlock();
            second.tryLock();  // (unless the waiting write took it first)
            QThread::msleep(3000);
            second.unlock();
        });
        QString error;
        const bool written = profile::writeString("Confi", "Paciente", "v", file, &error);
        writers.join();
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(read("Confi", "Paciente", file), QStringLiteral("v"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // A writer waiting for its turn that is killed, or stopped, keeps nobody waiting for good: the
    // next writer takes a killed one's turn away; it passes a stopped one once the lock they wait
    // for has stood free a moment, and takes a lock a killed writer left as its wait ends. The
    // stopped one writes once it goes on.
    void waiterThatStopsHoldsNobodyUp_data()
    {
        QTest::addColumn<bool>("killed");          // the waiter, or it is stopped
        QTest::addColumn<bool>("holderFinishes");  // the writer it waits for, or it is killed as it writes
        QTest::newRow("killed, beside a writer killed") << true << false;
        QTest::newRow("stopped, beside a writer that finishes") << false << true;
        QTest::newRow("stopped, beside a writer killed") << false << false;
    }
    void waiterThatStopsHoldsNobodyUp()
    {
        QFETCH(bool, killed);
        QFETCH(bool, holderFinishes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VurUdo.ini"));
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        auto stopped = [](qint64 pid) {
            return readFile(QStringLiteral("/proc/%1/stat").arg(pid)).split(' ').value(2) == "T";
        };
        std::optional<Writer> holder(std::in_place, file, QStringLiteral("Primero"),
                                     holderFinishes ? Writer::Pause : Writer::Hold);
        QVERIFY2(holder->holding(), holder->said().constData());
        if (holderFinishes)
            QTRY_VERIFY(stopped(holder->process.processId()));
        Writer waiter(file, QStringLiteral("Esperando"));
        QTRY_VERIFY(entries(dir.path()).contains(QStringLiteral("VurUdo.ini.lck.turno")));
        const pid_t waiting = pid_t(waiter.process.processId());
        if (killed) {
            waiter.process.kill();
            QVERIFY(waiter.process.waitForFinished(10000));
        } else {
            QCOMPARE(::kill(waiting, SIGSTOP), 0);
            QTRY_VERIFY(stopped(waiting));
        }
        if (holderFinishes) {
            QCOMPARE(::kill(pid_t(holder->process.processId()), SIGCONT), 0);
            QVERIFY2(holder->finished(), holder->said().constData());
        }
        holder.reset();

        QString error;
        QVERIFY2(profile::writeString("Confi", "Tras", "v", file, &error), qPrintable(error));
        if (!killed) {
            QCOMPARE(::kill(waiting, SIGCONT), 0);
            QVERIFY2(waiter.finished(), waiter.said().constData());
            QCOMPARE(read("Confi", "Esperando", file), QStringLiteral("v"));
        }
        QCOMPARE(read("Confi", "Tras", file), QStringLiteral("v"));
        QCOMPARE(profile::readString("Confi", "Primero", file).found, holderFinishes);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // The shared settings file is read by every program of every workstation while one of them
    // replaces it: each read gives the file's value (an empty one would start the manager without
    // asking for the user, or let a program start while the manager is locked), and each write
    // lands, although a share may not replace a file that a reader has open at that moment.
    // (Reads come a moment apart: a reader that never let go of the file would keep such a share
    // from ever replacing it.)
    void readsBesideRewrites_data()
    {
        writersOneAfterAnother_data();
    }
    void readsBesideRewrites()
    {
        QFETCH(int, compartido);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\nBloqueoApli=N\r\n"));

        QStringList wrong;
        int reads = 0;
        {
            Writer w(file, QStringLiteral("Vuelta"), Writer::Rewrite);
            QVERIFY(w.process.waitForStarted(30000));
            while (w.process.state() != QProcess::NotRunning || reads < 400) {
                const profile::ReadResult r = profile::readString("Confi", "Pedusu", file);
                ++reads;
                if (!r.ok || r.value != QLatin1String("S"))
                    wrong << QStringLiteral("read %1: %2").arg(reads).arg(r.ok ? "'" + r.value + "'" : r.error);
                w.process.waitForFinished(5);  // a moment apart, as programs read
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 reads: ").arg(wrong.size()).arg(reads)
                                                 + wrong.mid(0, 5).join(QStringLiteral("; "))));
            QVERIFY2(w.finished(), w.said().constData());
        }
        QCOMPARE(read("Confi", "Vuelta", file), QString::number(Writer::kRewrites - 1));
        QCOMPARE(read("Confi", "BloqueoApli", file), QStringLiteral("N"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // A lock beside the file that no writer at work holds: one left by a writer whose computer
    // lost power, or by another computer's writer a day ago, is taken away by the next read or
    // write as writers take it, and with it the new file that writer left beside the settings file
    // (never another user's file). One that another computer's writer made a moment ago is that
    // computer's for as long as a write there can take: a read, having waited for it as writers
    // do, reads the file as it is and leaves it and that writer's new file alone; a write waits
    // that long, and then takes it over as one a writer left.
    void lockLeftBehind_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("age");              // seconds since the lock was written
        QTest::addColumn<QString>("leftoverOf");   // the computer that made the new file; empty: this one
        QTest::addColumn<bool>("anotherUsers");    // the new file is another user's
        QTest::addColumn<bool>("byWrite");         // or by a read
        QTest::addColumn<bool>("lockGoes");
        QTest::addColumn<bool>("leftoverGoes");
        const QByteArray powerLost =
            bv::test::lineasDeCerrojo(::getpid(), bv::test::estePrograma(), "a1b2c3d4-0000-4000-8000-000000000000");
        const QByteArray another = bv::test::lineasDeOtroEquipo();
        QTest::newRow("this computer's, before it lost power; a read")
            << powerLost << 0 << QString() << false << false << true << true;
        QTest::newRow("this computer's, before it lost power; a write")
            << powerLost << 0 << QString() << false << true << true << true;
        QTest::newRow("this computer's, another user's new file beside it; a write")
            << powerLost << 0 << QString() << true << true << true << false;
        QTest::newRow("another computer's, a moment ago; a read")
            << another << 0 << "OTROPC" << false << false << false << false;
        QTest::newRow("another computer's, a moment ago; a write")
            << another << 0 << "OTROPC" << false << true << true << true;
        QTest::newRow("another computer's, a day ago; a read")
            << another << 86400 << "OTROPC" << false << false << true << true;
        QTest::newRow("another computer's, a day ago; a write")
            << another << 86400 << "OTROPC" << false << true << true << true;
    }
    void lockLeftBehind()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, age);
        QFETCH(QString, leftoverOf);
        QFETCH(bool, anotherUsers);
        QFETCH(bool, byWrite);
        QFETCH(bool, lockGoes);
        QFETCH(bool, leftoverGoes);
        if (anotherUsers && ::geteuid() != 0)
            QSKIP("giving a file to another user needs the administrator");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dejado.ini"));
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        // the new file as a writer of that computer names it (of this one: a name made as the
        // writer made it, and let go)
        const QString leftover = leftoverOf.isEmpty()
                                     ? safefiles::TempFile(dir.path(), QStringLiteral("dejado.ini"), QStringLiteral("guardando")).path()
                                     : dir.filePath(QStringLiteral(".dejado.ini-%1-aB3dE6.guardando").arg(leftoverOf));
        QVERIFY(writeFile(leftover, "[Confi]\r\nPedusu=S\r\nNunca=v\r\n"));
        if (anotherUsers)
            QCOMPARE(::chown(QFile::encodeName(leftover).constData(), 65534, 65534), 0);
        QVERIFY(bv::test::dejarCerrojo(file + QStringLiteral(".lck"), lines, age));

        if (byWrite) {
            QString error;
            QVERIFY2(profile::writeString("Confi", "Nueva", "v", file, &error) == lockGoes, qPrintable(error));
        } else {
            const profile::ReadResult r = profile::readString("Confi", "Pedusu", file);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.value, QStringLiteral("S"));
        }
        QCOMPARE(!QFileInfo::exists(file + QStringLiteral(".lck")), lockGoes);
        QCOMPARE(!QFileInfo::exists(leftover), leftoverGoes);
        if (lockGoes) {
            QCOMPARE(read("Confi", "Pedusu", file), QStringLiteral("S"));
            QCOMPARE(read("Confi", "Nueva", file), byWrite ? QStringLiteral("v") : QString());
            QVERIFY(!profile::readString("Confi", "Nunca", file).found);
        }
    }

    // A writer stopped in the middle of its write, its new file beside the settings file, is a
    // living one: a write and a read that come meanwhile wait for it, leaving its lock and its new
    // file alone, and all three land once it goes on.
    void livingWriterStoppedMidWrite_data()
    {
        writersOneAfterAnother_data();
    }
    void livingWriterStoppedMidWrite()
    {
        QFETCH(int, compartido);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));

        Writer stopped(file, QStringLiteral("Detenido"), Writer::Pause);
        QVERIFY2(stopped.holding(), stopped.said().constData());
        const QString state = QStringLiteral("/proc/%1/stat").arg(stopped.process.processId());
        QTRY_VERIFY(readFile(state).split(' ').value(2) == "T");
        const QStringList midWrite = entries(folder);
        QCOMPARE(midWrite.size(), 3);  // the file, the lock and the new file

        Writer other(file, QStringLiteral("Otra"));
        profile::ReadResult r;
        std::thread reader([&] { r = profile::readString("Confi", "Pedusu", file); });
        // both waiting for the stopped writer, the writer saying so beside its lock
        const QString turn = QStringLiteral("VurUdo.ini.lck.turno");
        QTRY_VERIFY(entries(folder).contains(turn));
        QThread::msleep(1000);
        QStringList meanwhile = entries(folder);
        meanwhile.removeOne(turn);
        QCOMPARE(meanwhile, midWrite);
        ::kill(pid_t(stopped.process.processId()), SIGCONT);
        reader.join();
        QVERIFY2(stopped.finished(), stopped.said().constData());
        QVERIFY2(other.finished(), other.said().constData());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.value, QStringLiteral("S"));
        QCOMPARE(read("Confi", "Detenido", file), QStringLiteral("v"));
        QCOMPARE(read("Confi", "Otra", file), QStringLiteral("v"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // A share that replaces a file in two steps (the old one removed, then the new one renamed),
    // cut between them, leaves no settings file, only a killed writer's new file: the one copy of
    // the settings there is. Whoever takes that writer's lock away leaves it where it is.
    void leftoverWithoutTheFileIsKept_data()
    {
        QTest::addColumn<bool>("byWrite");  // or by a read
        QTest::newRow("a read") << false;
        QTest::newRow("a write") << true;
    }
    void leftoverWithoutTheFileIsKept()
    {
        QFETCH(bool, byWrite);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VurUdo.ini"));
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        {
            Writer killed(file, QStringLiteral("Nueva"), Writer::Hold);
            QVERIFY2(killed.holding(), killed.said().constData());
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(10000));
        }
        QVERIFY(QFile::remove(file));
        QStringList left = entries(dir.path());
        left.removeOne(QStringLiteral("VurUdo.ini.lck"));
        QCOMPARE(left.size(), 1);
        const QString leftover = dir.filePath(left.constFirst());
        const QByteArray settings = readFile(leftover);
        QVERIFY(settings.contains("Pedusu=S") && settings.contains("Nueva=v"));

        if (byWrite)
            QVERIFY(profile::writeString("Confi", "Otra", "v", file));
        else
            QVERIFY(profile::readString("Confi", "Pedusu", file).ok);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".lck")));
        QCOMPARE(readFile(leftover), settings);
    }

    // A reader that has the file open as a write puts its new file in place: where the share
    // cannot replace an open file (this computer's client says it is busy, another computer's that
    // the name is taken), the write waits for the reader, and lands once it has closed it, seconds
    // later; a reader that keeps it open for the writer's whole wait makes the write say it failed,
    // the old file whole and nothing left beside it. Elsewhere the write lands at once.
    void writeBesideAnOpenFile_data()
    {
        QTest::addColumn<int>("compartido");    // -1: a local folder
        QTest::addColumn<int>("openFor");       // ms, once the write is putting its file in place; -1: throughout
        QTest::addColumn<bool>("fromAnother");  // the write is another computer's, through its own client
        QTest::addColumn<bool>("lands");
        const int smb = bv::test::Compartido::Smb;
        QTest::newRow("local folder, kept open") << -1 << -1 << false << true;
        QTest::newRow("SMB share, open 3 s") << smb << 3000 << false << true;
        QTest::newRow("SMB share, open 3 s, another computer's write") << smb << 3000 << true << true;
        QTest::newRow("SMB share, kept open") << smb << -1 << false << false;
        QTest::newRow("share showing nobody, kept open") << int(bv::test::Compartido::Nobody) << -1 << false << true;
    }
    void writeBesideAnOpenFile()
    {
        QFETCH(int, compartido);
        QFETCH(int, openFor);
        QFETCH(bool, fromAnother);
        QFETCH(bool, lands);
        QTemporaryDir dir;
        std::optional<bv::test::Compartido> share;
        const QString folder = bv::test::Compartido::carpetaDeLaFila(compartido, dir, share);
        if (folder.isEmpty())
            QSKIP(share->porQue().constData());
        std::optional<bv::test::OtroEquipo> otherComputer;
        QString writersFile = folder + QStringLiteral("/VurUdo.ini");
        if (fromAnother) {
            otherComputer.emplace(QStringLiteral("OTROPC"));
            if (!otherComputer->listo())
                QSKIP(otherComputer->porQue().constData());
            const QString theirClient = share->otroCliente();
            QVERIFY2(!theirClient.isEmpty(), share->porQue().constData());
            writersFile = theirClient + QStringLiteral("/VurUdo.ini");
        }
        const QString file = folder + QStringLiteral("/VurUdo.ini");
        const QByteArray before = "[Confi]\r\nPedusu=S\r\n";
        QVERIFY(writeFile(file, before));
        {
            QFile reader(file);
            QVERIFY(reader.open(QIODevice::ReadOnly));
            Writer w(writersFile, QStringLiteral("Nueva"), Writer::One, otherComputer ? &*otherComputer : nullptr);
            QVERIFY2(w.says("placing\n"), w.said().constData());
            if (openFor >= 0) {
                QThread::msleep(openFor);
                reader.close();
            }
            QVERIFY2(w.finished() == lands, w.said().constData());
            if (!lands)
                QVERIFY2(w.said().contains("failed: "), w.said().constData());
        }
        QCOMPARE(readFile(file), lands ? before + "Nueva=v\r\n" : before);
        // (a client may keep a file replaced while it had it open under a name of its own, until
        // it has let it go)
        QTRY_COMPARE(entries(folder), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // A share may refuse to make the writers' lock for a moment (an EIO for seconds where another
    // computer has just let its lock go, a missing name once in a folder that stands): the write
    // tries again and lands. A refusal that never passes fails the write within its wait, saying
    // the system's reason; one that lasts (a read-only disk) fails it at once.
    void passingRefusalsOfTheLocksName_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("forMs");  // how long it refuses: 0 once, -1 for good
        QTest::addColumn<QString>("said");
        QTest::newRow("EIO for 3.5 s") << EIO << 3500 << QString();
        QTest::newRow("ENOENT once") << ENOENT << 0 << QString();
        QTest::newRow("ESTALE for 1 s") << ESTALE << 1000 << QString();
        QTest::newRow("EIO for good") << EIO << -1 << QString::fromLocal8Bit(std::strerror(EIO));
        QTest::newRow("a read-only disk") << EROFS << -1 << QString::fromLocal8Bit(std::strerror(EROFS));
    }
    void passingRefusalsOfTheLocksName()
    {
        QFETCH(int, error);
        QFETCH(int, forMs);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VurUdo.ini"));
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        QElapsedTimer since;
        since.start();
        int tries = 0;
        RunLock::setMakingHook([&](const QString &lock) {
            if (lock != file + QStringLiteral(".lck"))
                return 0;
            ++tries;
            const bool refused = forMs < 0 || (forMs == 0 ? tries == 1 : since.elapsed() < forMs);
            return refused ? error : 0;
        });
        QString why;
        const bool written = profile::writeString("Confi", "Nueva", "v", file, &why);
        const qint64 took = since.elapsed();
        RunLock::setMakingHook({});
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("VurUdo.ini")});
        if (said.isEmpty()) {
            QVERIFY2(written, qPrintable(why));
            QCOMPARE(read("Confi", "Nueva", file), QStringLiteral("v"));
            return;
        }
        QVERIFY(!written);
        QVERIFY2(why.endsWith(said), qPrintable(why));
        QCOMPARE(readFile(file), QByteArray("[Confi]\r\nPedusu=S\r\n"));
        // (the writer's wait is 30 s: a passing refusal is tried for that long, a lasting one once)
        if (error == EROFS)
            QVERIFY2(tries == 1 && took < 10000, qPrintable(QStringLiteral("%1 tries in %2 ms").arg(tries).arg(took)));
        else
            QVERIFY2(tries > 1 && took >= 25000 && took < 60000,
                     qPrintable(QStringLiteral("%1 tries in %2 ms").arg(tries).arg(took)));
    }

    // Whether the file may be written is judged once the writer holds the lock, of the file as it
    // then stands: a file that another writer holding the lock replaces meanwhile (here a
    // read-only one by a writable one, as a look made while another computer replaces it may find
    // the name wanting) is no reason to refuse the write.
    void fileIsJudgedUnderTheLock()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VurUdo.ini"));
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        RunLock other(file + QStringLiteral(".lck"));
        QCOMPARE(other.tryLock(), RunLock::State::Taken);
        bool written = false;
        std::atomic<bool> over{false};
        QString why;
        std::thread writer([&] {
            written = profile::writeString("Confi", "Nueva", "v", file, &why);
            over = true;
        });
        // (waiting for it, the writer says so beside the lock)
        QTRY_VERIFY(QFileInfo::exists(file + QStringLiteral(".lck.turno")) || over);
        const QString replacing = dir.filePath(QStringLiteral("nuevo"));
        QVERIFY(writeFile(replacing, "[Confi]\r\nPedusu=S\r\nOtra=v\r\n"));
        QVERIFY(QFile::rename(file, dir.filePath(QStringLiteral("viejo"))) && QFile::rename(replacing, file));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("viejo"))));
        other.unlock();
        writer.join();
        QVERIFY2(written, qPrintable(why));
        QCOMPARE(readFile(file), QByteArray("[Confi]\r\nPedusu=S\r\nOtra=v\r\nNueva=v\r\n"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("VurUdo.ini")});
    }

    // Another computer's writer killed while it holds the lock, its new file written beside the
    // settings file: a write here, made at once, waits for as long as that computer's lock counts
    // as a living writer's, then takes it over, clears what it left and lands.
    void anotherComputersKilledWriterHoldsNobodyOut_data()
    {
        bv::test::Compartido::filas();
    }
    void anotherComputersKilledWriterHoldsNobodyOut()
    {
        QFETCH(int, compartido);
        SharedWithAnother two(compartido);
        if (!two.unavailable().isEmpty())
            QSKIP(two.unavailable().constData());
        QVERIFY2(!two.theirClient.isEmpty(), two.share.porQue().constData());
        const bv::test::Compartido &share = two.share;
        const QString file = share.ruta() + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        {
            Writer killed(two.theirClient + QStringLiteral("/VurUdo.ini"), QStringLiteral("Nunca"), Writer::Hold,
                          &two.computer);
            QVERIFY2(killed.holding(), killed.said().constData());
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(10000));
        }
        QCOMPARE(entries(share.local()).size(), 3);  // the file, the lock and the new file
        QString why;
        QVERIFY2(profile::writeString("Confi", "Tras", "v", file, &why), qPrintable(why));
        QCOMPARE(read("Confi", "Tras", file), QStringLiteral("v"));
        QVERIFY(!profile::readString("Confi", "Nunca", file).found);
        QTRY_VERIFY2(entries(share.local()) == QStringList{QStringLiteral("VurUdo.ini")},
                     qPrintable(QStringLiteral("beside the file: ") + entries(share.local()).join(' ')));
    }

    // Two computers of the firm write the shared settings file, each through its own client of the
    // share (which keeps for a moment what it knows of a file, its size too): each write builds on
    // the file as the share holds it, so every key that a write said it saved is in the file, the
    // other computer's too, and nothing is left beside it. Their writes come one right after the
    // other's, then both at once.
    void twoComputersLoseNoWrite_data()
    {
        bv::test::Compartido::filas();
    }
    void twoComputersLoseNoWrite()
    {
        QFETCH(int, compartido);
        SharedWithAnother two(compartido);
        if (!two.unavailable().isEmpty())
            QSKIP(two.unavailable().constData());
        QVERIFY2(!two.theirClient.isEmpty(), two.share.porQue().constData());
        const bv::test::Compartido &share = two.share;
        const QString theirFile = two.theirClient + QStringLiteral("/VurUdo.ini");
        const bv::test::OtroEquipo &otherComputer = two.computer;
        const QString file = share.ruta() + QStringLiteral("/VurUdo.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nPedusu=S\r\n"));
        QStringList saved, failed;
        auto writeHere = [&](const QString &key) {
            QString error;
            if (profile::writeString("Confi", key, "v", file, &error))
                saved << key;
            else
                failed << key + QStringLiteral(": ") + error;
        };
        // What the other computer's writer did, once it has ended: it ran as that computer (its
        // name and ids its own), and each key it saved is one to find.
        auto collect = [&](Writer &other, const QString &prefix) {
            QVERIFY2(other.finished(), other.said().constData());
            const Timed writes = timed(other);
            const QList<QByteArray> ids = writes.computer.split(' ');
            QVERIFY2(ids.value(0) == "OTROPC" && ids.value(1) != QSysInfo::machineUniqueId()
                         && ids.value(2) != QSysInfo::bootUniqueId(),
                     other.said().constData());
            for (int i : writes.saved.keys())
                saved << prefix + QString::number(i);
            failed += writes.failed;
        };

        // each write here right after one there, this client having read the file a moment before
        {
            Writer other(theirFile, QStringLiteral("Turno"), Writer::Stepped, &otherComputer);
            for (int i = 0; i < Writer::kStepped; ++i) {
                QCOMPARE(read("Confi", "Pedusu", file), QStringLiteral("S"));
                other.process.write("\n");
                QVERIFY2(other.says(QByteArray(" ") + QByteArray::number(i) + ' '), other.said().constData());
                writeHere(QStringLiteral("Aqui%1").arg(i));
            }
            other.process.closeWriteChannel();
            collect(other, QStringLiteral("Turno"));
        }
        if (QTest::currentTestFailed())
            return;
        // both at once
        {
            Writer other(theirFile, QStringLiteral("Otro"), Writer::Timed, &otherComputer);
            QVERIFY2(other.says("computer "), other.said().constData());
            for (int i = 0; i < Writer::kTimed; ++i)
                writeHere(QStringLiteral("Junto%1").arg(i));
            collect(other, QStringLiteral("Otro"));
        }
        if (QTest::currentTestFailed())
            return;

        const QByteArray settings = readFile(share.local() + QStringLiteral("/VurUdo.ini"));
        QStringList lost;
        for (const QString &key : std::as_const(saved))
            if (!settings.contains("\r\n" + key.toLatin1() + "=v\r\n"))
                lost << key;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 keys saved are not in the file: %3")
                                                .arg(lost.size()).arg(saved.size()).arg(lost.join(' '))));
        // (each waits its turn for as long as the other keeps writing)
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));
        // (a client may keep a file replaced while it had it open under a name of its own, until
        // it has let it go)
        QTRY_VERIFY2(entries(share.local()) == QStringList{QStringLiteral("VurUdo.ini")},
                     qPrintable(QStringLiteral("beside the file: ") + entries(share.local()).join(' ')));
    }

    // Two programs of one computer writing one small settings file on a share that will not remove
    // a file someone has open: each lock and turn file a writer lets go is gone as it goes, so the
    // next writer never waits to judge it, and writes take a few times a lone write, not seconds.
    void twoWritersOnAShareWriteAtSpeed()
    {
        bv::test::Compartido share(bv::test::Compartido::Smb);
        if (!share.listo())
            QSKIP(share.porQue().constData());
        const QString file = share.ruta() + QStringLiteral("/VurUdo.ini");
        QByteArray settings = "[Confi]\r\n";
        for (int i = 0; i < 20; ++i)
            settings += "Clave" + QByteArray::number(i) + "=v\r\n";
        QVERIFY(writeFile(file, settings));

        QList<qint64> alone;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer took;
            took.start();
            QVERIFY(profile::writeString("Confi", QStringLiteral("Sola%1").arg(i), "v", file));
            alone << took.elapsed();
        }
        Writer a(file, QStringLiteral("A"), Writer::Timed), b(file, QStringLiteral("B"), Writer::Timed);
        QVERIFY2(a.finished(), a.said().constData());
        QVERIFY2(b.finished(), b.said().constData());
        QVERIFY2(entries(share.local()) == QStringList{QStringLiteral("VurUdo.ini")},
                 qPrintable(QStringLiteral("beside the file: ") + entries(share.local()).join(' ')));
        const Timed ofA = timed(a), ofB = timed(b);
        QVERIFY2(ofA.failed.isEmpty() && ofB.failed.isEmpty(), a.said() + b.said());
        const qint64 lone = median(alone), together = median(ofA.saved.values() + ofB.saved.values());
        // (a lock or turn file left behind costs the next writer a 2 s judge; a loaded run
        // stretches each write, and the wait for the other writer's, by a part of that)
        QVERIFY2(together <= std::max<qint64>(5 * lone, lone + 1000),
                 qPrintable(QStringLiteral("the median write took %1 ms beside another writer, %2 ms alone")
                                .arg(together).arg(lone)));
        for (int i = 0; i < Writer::kTimed; ++i) {
            QCOMPARE(read("Confi", QStringLiteral("A%1").arg(i), file), QStringLiteral("v"));
            QCOMPARE(read("Confi", QStringLiteral("B%1").arg(i), file), QStringLiteral("v"));
        }
    }

private:
    // What a timed writer said: the computer it ran as, each write saved with the milliseconds it
    // took, each that failed with why.
    struct Timed
    {
        QByteArray computer;
        QMap<int, qint64> saved;
        QStringList failed;
    };
    static Timed timed(Writer &writer)
    {
        writer.said();  // (all of it read)
        Timed t;
        for (const QByteArray &line : writer.m_out.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (line.startsWith("computer "))
                t.computer = line.mid(9);
            else if (words.size() == 3 && words[0] == "ok")
                t.saved.insert(words[1].toInt(), words[2].toLongLong());
            else if (line.startsWith("failed "))
                t.failed << QString::fromUtf8(line);
        }
        return t;
    }
    static qint64 median(QList<qint64> values)
    {
        if (values.isEmpty())
            return -1;
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    }
};

// Run as a child (BV_PROFILE_CHILD="<mode>\n<file>\n<key>"): writes key=v in section Confi, or
// kMany keys named after it one after another ("many"), or the key kRewrites times, 0 to
// kRewrites - 1 ("rewrite"), or kSlowRewrites times, each write taking kSlowWriteMs ("slow"), or
// ("hold") says so once it holds the lock with its new file written, and waits there to be
// killed, or ("pause") says so and stops there, its write going on once it is continued. A writer
// of one key says "placing" as it puts its new file in place. A timed writer ("timed") writes
// kTimed keys named after it one after another, saying the computer it runs as and how each went;
// a stepped one ("stepped") the same, each write once it reads a line, until its input ends.
static int runWriter(const QString &what)
{
    const QStringList parts = what.split(QLatin1Char('\n'));
    if (parts.size() != 3)
        return 2;
    const QString &mode = parts[0], &file = parts[1], &key = parts[2];
    if (mode == QLatin1String("hold") || mode == QLatin1String("pause")) {
        const bool pause = mode == QLatin1String("pause");
        profile::setBeforeCommitHook([pause](const QString &) {
            std::fputs("holding\n", stdout);
            std::fflush(stdout);
            if (pause)
                return ::raise(SIGSTOP) == 0;
            QThread::sleep(60);
            return false;
        });
    } else if (mode == QLatin1String("one")) {
        profile::setBeforeCommitHook([](const QString &) {
            std::fputs("placing\n", stdout);
            std::fflush(stdout);
            return true;
        });
    }
    if (mode == QLatin1String("rewrite") || mode == QLatin1String("slow")) {
        // every write tried, each failure said
        const bool slow = mode == QLatin1String("slow");
        if (slow)
            profile::setBeforeCommitHook([](const QString &) {
                QThread::msleep(Writer::kSlowWriteMs);
                return true;
            });
        int failed = 0;
        for (int i = 0; i < (slow ? Writer::kSlowRewrites : Writer::kRewrites); ++i) {
            QString error;
            if (!profile::writeString("Confi", key, QString::number(i), file, &error)) {
                std::fprintf(stdout, "write %d failed: %s\n", i, qPrintable(error));
                ++failed;
            }
        }
        std::fflush(stdout);
        return failed == 0 ? 0 : 1;
    }
    if (mode == QLatin1String("timed") || mode == QLatin1String("stepped")) {
        // the computer it runs as, then each write: "ok <i> <ms>" or "failed <i> : <why>"
        std::fprintf(stdout, "computer %s %s %s\n", qPrintable(QSysInfo::machineHostName()),
                     QSysInfo::machineUniqueId().constData(), QSysInfo::bootUniqueId().constData());
        std::fflush(stdout);
        const bool stepped = mode == QLatin1String("stepped");
        for (int i = 0; i < Writer::kTimed; ++i) {
            if (stepped && std::getchar() != '\n')
                break;
            QString error;
            QElapsedTimer took;
            took.start();
            if (profile::writeString("Confi", key + QString::number(i), "v", file, &error))
                std::fprintf(stdout, "ok %d %lld\n", i, took.elapsed());
            else
                std::fprintf(stdout, "failed %d : %s\n", i, qPrintable(error));
            std::fflush(stdout);
        }
        return 0;
    }
    const int count = mode == QLatin1String("many") ? Writer::kMany : 1;
    for (int i = 0; i < count; ++i) {
        QString error;
        if (!profile::writeString("Confi", count > 1 ? key + QString::number(i) : key, "v", file, &error)) {
            std::fprintf(stdout, "failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::fputs("written\n", stdout);
    return 0;
}
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BV_PROFILE_CHILD"))
        return runWriter(qEnvironmentVariable("BV_PROFILE_CHILD"));
    TstProfile t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_profile.moc"
