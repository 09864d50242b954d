/*
 * Tests the process-launching calls against a program copied into a temporary fixed folder. The
 * tests expect that program to write each argument it receives, NUL-terminated, to the file named
 * by BV_STANDIN_OUT. initTestCase points DEDAZIRE_DIR at that folder, so Windows-style paths under
 * c:\dedazire are expected to resolve there. init clears the output file and the exit, sleep and
 * crash variables, so every test starts with no recorded run. recorded() reads the file back as an
 * argument list, and ScriptedDialogs captures the boxes a failed launch raises, so both the
 * arguments and the dialogs can be checked.
 */
#include "bverror.h"
#include "rutasprueba.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "paths.h"
#include "process.h"
#include "ficheros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using bv::test::readFile;
using bv::test::writeFile;

using bv::ScriptedDialogs;

class TstEjecucion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;
    // Holds the output file for the whole run, so the path exported in BV_STANDIN_OUT stays valid
    // for every test.
    QTemporaryDir m_work;
    // Path of the argument file; init removes it, so its absence means the program did not run.
    QString m_out;

    // Copies the stand-in under `relative` below `dir`.
    static QString install(const QString &dir, const QString &relative)
    {
        const QString target = dir + "/" + relative;
        // Creates any missing parent folders, such as Program Files for the second copy.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite an existing file, so a leftover target is removed
        // first.
        QFile::remove(target);
        // An empty result reports a failed copy; callers check it with isEmpty().
        if (!QFile::copy(bv::test::standinProgram(), target))
            return {};
        // Owner-only read, write and execute, so the copy can be started as a program.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return target;
    }
    QStringList recorded() const
    {
        QFile f(m_out);
        // A marker instead of an empty list, so a test expecting no arguments still fails when
        // nothing ran.
        if (!f.open(QIODevice::ReadOnly))
            return {"<not run>"};
        QStringList out;
        const QList<QByteArray> parts = f.readAll().split('\0');
        // Every argument ends in a NUL, so "a\0\0" splits into "a", "" and an empty tail; the tail
        // is dropped, giving {"a", ""}. A run with no arguments leaves an empty file and an empty
        // list.
        for (int i = 0; i + 1 < parts.size(); ++i)
            out << QString::fromUtf8(parts[i]);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Inherited by the launched programs as well as read in this process.
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        m_out = m_work.filePath("args.bin");
        qputenv("BV_STANDIN_OUT", m_out.toUtf8());
        // The first copy's name differs in case from the paths used below. The second has blanks
        // in both its folder and its name.
        QVERIFY(!install(m_fixed.path(), "Bin/StandIn.exe").isEmpty());
        QVERIFY(!install(m_fixed.path(), "Program Files/Stand In.exe").isEmpty());
    }
    void init()
    {
        QFile::remove(m_out);
        qunsetenv("BV_STANDIN_EXIT");
        qunsetenv("BV_STANDIN_SLEEP");
        qunsetenv("BV_STANDIN_CRASH");
    }

    // Table for bv::process::split: the first word is the program and the rest are arguments, with
    // quotes and backslashes handled as each row shows.
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("plain") << "rar a x.zip" << "rar" << QStringList{"a", "x.zip"};
        QTest::newRow("quoted program") << "\"c:\\Program Files\\x.exe\" -y" << "c:\\Program Files\\x.exe" << QStringList{"-y"};
        QTest::newRow("program backslashes stay") << "c:\\a\\b.exe" << "c:\\a\\b.exe" << QStringList{};
        QTest::newRow("quoted argument") << "p \"a b\"  c" << "p" << QStringList{"a b", "c"};
        QTest::newRow("escaped quote") << "p a\\\"b" << "p" << QStringList{"a\"b"};
        // A trailing backslash before a blank stays literal. Inside quotes, a doubled backslash
        // before the closing quote becomes one: "d:\z\\" gives d:\z\.
        QTest::newRow("path backslashes") << "p c:\\x\\y\\ \"d:\\z\\\\\"" << "p" << QStringList{"c:\\x\\y\\", "d:\\z\\"};
        QTest::newRow("doubled quote inside") << "p \"a\"\"b\"" << "p" << QStringList{"a\"b"};
        QTest::newRow("empty quoted") << "p \"\" x" << "p" << QStringList{"", "x"};
        // Quoted and unquoted pieces with no blank between them join into one argument.
        QTest::newRow("glued quotes") << "p -o\"c:\\a b\"\\f" << "p" << QStringList{"-oc:\\a b\\f"};
        QTest::newRow("tabs and leading blanks") << "  p\ta\t b" << "p" << QStringList{"a", "b"};
        // An unclosed quote runs to the end of the line.
        QTest::newRow("unclosed quote") << "p \"a b" << "p" << QStringList{"a b"};
    }
    void split()
    {
        QFETCH(QString, line);
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        const bv::process::CommandLine c = bv::process::split(line);
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, args);
    }

    // Both calls must give the same arguments and exit code; the row name says which one is used.
    void exactCommandLineAndExitCode_data()
    {
        QTest::addColumn<bool>("events");
        QTest::newRow("Ejecutar") << true;
        QTest::newRow("EjecutarYEsperar") << false;
    }
    void exactCommandLineAndExitCode()
    {
        QFETCH(bool, events);
        ScriptedDialogs dlg;
        qputenv("BV_STANDIN_EXIT", "7");
        // Mixes an upper-case path, a quoted blank, a backslash, an escaped quote, non-ASCII text
        // and an empty quoted argument; all must arrive unchanged.
        const QString line = QStringLiteral(
            u"C:\\DEDAZIRE\\bin\\standin.EXE a \"b c\" d\\e \"f\\\"g\" Año€ \"\"");
        int code = 0;
        const bool ok = events ? Ejecutar(line, 1, &code) : EjecutarYEsperar(line, &code);
        QVERIFY(ok);
        QCOMPARE(code, 7);
        QCOMPARE(recorded(), (QStringList{"a", "b c", "d\\e", "f\"g", QStringLiteral(u"Año€"), ""}));
        // A successful run raises no dialog of either kind.
        QVERIFY(dlg.messages.isEmpty());
        QVERIFY(dlg.standards.isEmpty());

        qputenv("BV_STANDIN_EXIT", "0");
        // Lower case and no extension still find Bin/StandIn.exe; EjecutarYEsperarCodigo returns
        // the exit code itself.
        QCOMPARE(EjecutarYEsperarCodigo("c:\\dedazire\\bin\\standin"), 0);
    }

    void unquotedPathWithBlanks()
    {
        ScriptedDialogs dlg;
        // The path holds unquoted blanks, yet the program is expected to be found, leaving only
        // uno and dos as arguments.
        QVERIFY(EjecutarYEsperar("c:\\dedazire\\program files\\stand in.exe uno dos"));
        QCOMPARE(recorded(), (QStringList{"uno", "dos"}));
    }

    void bareNameFromInstallFolder()
    {
        QTemporaryDir install;
        // A bare name with no folder is expected to be looked up in the install folder, ignoring
        // case and with .exe added.
        QVERIFY(!this->install(install.path(), "Herramienta.exe").isEmpty());
        bv::paths::setInstallFolder(install.path());
        QVERIFY(EjecutarYEsperar("HERRAMIENTA x"));
        // Reset before the compare, because a failing QCOMPARE returns at once and would leave the
        // folder set for later tests.
        bv::paths::setInstallFolder(QString());
        QCOMPARE(recorded(), QStringList{"x"});
    }

    void crashIsNoExitCode()
    {
        ScriptedDialogs dlg;
        qputenv("BV_STANDIN_CRASH", "1");
        int code = 0;
        // A crash still counts as a started run, but gives no exit code: -1.
        QVERIFY(EjecutarYEsperar("c:\\dedazire\\bin\\standin.exe", &code));
        QCOMPARE(code, -1);
    }

    void missingProgram()
    {
        ScriptedDialogs dlg;
        const QString line = "c:\\dedazire\\bin\\noexiste.exe -x";
        int code = 0;
        // A missing program makes Ejecutar fail with -1 and one standard dialog, whose text
        // repeats the whole command line.
        QVERIFY(!Ejecutar(line, 1, &code));
        QCOMPARE(code, -1);
        QCOMPARE(dlg.standards.size(), 1);
        QCOMPARE(dlg.standards[0].text,
                 QStringLiteral("El programa: c:\\dedazire\\bin\\noexiste.exe -x NO puede ser Ejecutado NO EXISTE."));
        QCOMPARE(dlg.standards[0].flags, 64);

        // EjecutarYEsperar reports the same failure through a message box with its own caption.
        QVERIFY(!EjecutarYEsperar(line, &code));
        QCOMPARE(code, -1);
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.messages[0].prompt,
                 QStringLiteral(u"El proceso 0 no ha podido ser lanzado con éxito.\n"
                                u"Asegúrese que el programa existe o el path es correcto."));
        QCOMPARE(dlg.messages[0].flags, 16);
        QCOMPARE(dlg.messages[0].caption, QStringLiteral(u"Ejecución Batch"));
        QVERIFY(dlg.messages[0].noPointer);

        // A file that is there but is no program.
        QVERIFY(writeFile(m_fixed.filePath("datos.txt"), "x"));
        // A file that exists but cannot be run also fails.
        QVERIFY(!EjecutarYEsperar("c:\\dedazire\\datos.txt"));
    }

    void eventsRunOnlyWhileEjecutarWaits()
    {
        ScriptedDialogs dlg;
        qputenv("BV_STANDIN_SLEEP", "400");
        // Counts timer events that are delivered while each call waits for the 400 ms run.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        QVERIFY(EjecutarYEsperar("c:\\dedazire\\bin\\standin.exe"));
        // No ticks means EjecutarYEsperar blocks without running the event loop.
        QCOMPARE(ticks, 0);
        QVERIFY(Ejecutar("c:\\dedazire\\bin\\standin.exe", 1));
        // Ejecutar runs events while it waits. At 20 ms a tick, 400 ms leaves room for about 20,
        // so 3 is a loose lower bound.
        QVERIFY(ticks >= 3);
    }

    void abrirDocumento()
    {
        const QString opener = install(m_work.path(), "opener");
        // The copy in m_work becomes the opener, which records the target it is handed.
        bv::process::setOpener(opener);
        QVERIFY(writeFile(m_fixed.filePath("Ayuda_Portal.pdf"), "%PDF"));

        QVERIFY(AbrirDocumento("c:\\dedazire\\ayuda_portal.PDF", 1));
        // The path is passed with the case it has on disk. QTRY_COMPARE polls, because the opener
        // may still be running when AbrirDocumento returns.
        QTRY_COMPARE(recorded(), QStringList{QDir::cleanPath(m_fixed.path()) + "/Ayuda_Portal.pdf"});

        QFile::remove(m_out);
        // A URL reaches the opener unchanged, query string included.
        QVERIFY(AbrirDocumento("https://example.invalid/portal.aspx?a=1&b=2", 1));
        QTRY_COMPARE(recorded(), QStringList{"https://example.invalid/portal.aspx?a=1&b=2"});

        // A program is started itself, without arguments.
        QFile::remove(m_out);
        QVERIFY(AbrirDocumento("c:\\dedazire\\bin\\standin.exe", 1));
        QTRY_COMPARE(recorded(), QStringList{});

        // A missing document and an empty name both return false.
        QVERIFY(!AbrirDocumento("c:\\dedazire\\no-existe.pdf", 1));
        QVERIFY(!AbrirDocumento("", 1));
        // Cleared so later tests use the default opener again.
        bv::process::setOpener(QString());
    }

    void elegirCarpeta()
    {
        ScriptedDialogs dlg;
        // Answers are taken in order; the second, empty one is returned as an empty string.
        dlg.folderAnswers << "/srv/copias" << "";
        QCOMPARE(ElegirCarpeta(nullptr, "Carpeta de copias"), QStringLiteral("/srv/copias"));
        QCOMPARE(ElegirCarpeta(nullptr, "Otra", 0x40), QString());
        QCOMPARE(dlg.folderTitles, (QStringList{"Carpeta de copias", "Otra"}));
        QVERIFY(!EnEntornoDesarrollo());
    }

    void ajustarFicheroFmt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");  // empty: untouched, no temporary file
        // Only the first line is replaced; the rest is kept byte for byte.
        QTest::newRow("differs") << QByteArray("8.0\r\n3\r\n1 SQLCHAR 0 10 \"\\t\" 1 a Modern_Spanish_CI_AS\r\n")
                                 << QByteArray("9.0\r\n3\r\n1 SQLCHAR 0 10 \"\\t\" 1 a Modern_Spanish_CI_AS\r\n");
        // The first line is compared after trimming blanks, so an equal version leaves the file
        // untouched.
        QTest::newRow("equal apart from blanks") << QByteArray("  9.0 \r\n3\r\n") << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        // LF endings are kept and a final line break is added.
        QTest::newRow("lf lines, no last break") << QByteArray("10.5\n2\nx \xE9") << QByteArray("9.0\n2\nx \xE9\n");
        // A single line with no break comes back ending in CRLF.
        QTest::newRow("one line") << QByteArray("8.0") << QByteArray("9.0\r\n");
    }
    void ajustarFicheroFmt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Dir.fmt"), content));
        AjustarFicheroFmt(dir.path(), "Dir.fmt", "9.0");
        // For an unchanged file, the temporary DirTmp.fmt must not be left behind.
        if (expected.isEmpty()) {
            QCOMPARE(readFile(dir.filePath("Dir.fmt"), "<missing>"), content);
            QVERIFY(!QFile::exists(dir.filePath("DirTmp.fmt")));
        } else {
            // When rewritten, both the file and DirTmp.fmt, named by adding Tmp before the
            // extension, hold the new content.
            QCOMPARE(readFile(dir.filePath("Dir.fmt"), "<missing>"), expected);
            QCOMPARE(readFile(dir.filePath("DirTmp.fmt"), "<missing>"), expected);
        }
    }

    void ajustarFicheroFmtMissing()
    {
        QTemporaryDir dir;
        // A missing file raises BvError, and nothing is created in the folder.
        QVERIFY_THROWS_EXCEPTION(BvError, AjustarFicheroFmt(dir.path(), "No.fmt", "9.0"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstEjecucion)
#include "tst_ejecucion.moc"
