/*
 * Tests the helpers that name the machine, the user and the server, and that prepare the work
 * folders for copies. initTestCase sets the fixed folder, the install folder and the computer name
 * PUESTO1. CarpetaRecuperacion is then expected to return an empty work folder in one of three
 * places. It goes below the fixed folder when the server is local or this computer, below the
 * install folder otherwise, and below <base>/CopTemp when the fixed folder cannot be made.
 * Refusals return an empty path and can fill a reason. Tests that change DEDAZIRE_DIR or the
 * install folder put them back, so later tests see the shared folders again.
 */
#include "appstate.h"
#include "bverror.h"
#include "nombres.h"
#include "paths.h"
#include "sysnames.h"
#include "ficheros.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using bv::test::readFile;
using bv::test::writeFile;

class TstNombres : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;
    // Root for work folders when the server is another computer.
    QTemporaryDir m_install;
    // Base passed to CarpetaRecuperacion; it holds the CopTemp fallback and scratch files.
    QTemporaryDir m_base;

private slots:
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        bv::paths::setInstallFolder(m_install.path());
        // Compared with the server's machine part, regardless of case.
        appState().NomEquipo = QStringLiteral("PUESTO1");
    }

    void servidorDeRuta_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("machine");
        // The machine is the text before the first backslash; an empty server gives an empty
        // machine.
        QTest::newRow("instance") << "PC\\BRIVANE" << "PC";
        QTest::newRow("machine only") << "PC" << "PC";
        QTest::newRow("two backslashes") << "A\\B\\C" << "A";
        QTest::newRow("empty") << "" << "";
    }
    void servidorDeRuta()
    {
        QFETCH(QString, server);
        QFETCH(QString, machine);
        QCOMPARE(ServidorDeRuta(server), machine);
    }

    void names()
    {
        QCOMPARE(NombreEquipoUsuario(false), bv::computerName());
        QCOMPARE(NombreEquipoUsuario(true), bv::userName());
    }

    void crearCarpeta()
    {
        // Creating an existing folder succeeds. Only one level is made: a missing parent fails and
        // is not created.
        QVERIFY(CrearCarpeta(m_base.filePath("nueva")));
        QVERIFY(QDir(m_base.filePath("nueva")).exists());
        QVERIFY(CrearCarpeta(m_base.filePath("nueva")));
        QVERIFY(!CrearCarpeta(m_base.filePath("falta/hija")));
        QVERIFY(!QDir(m_base.filePath("falta")).exists());
        QVERIFY(writeFile(m_base.filePath("fichero"), "x"));
        // A file in the folder's place is a failure.
        QVERIFY(!CrearCarpeta(m_base.filePath("fichero")));
        // Windows-style paths under c:\dedazire map into the fixed folder.
        QVERIFY(CrearCarpeta("c:\\dedazire\\Sub"));
        QVERIFY(QDir(m_fixed.filePath("Sub")).exists());
    }

    void workFolderRoot_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("local") << "local" << true;
        QTest::newRow("LOCAL") << "LOCAL" << true;
        // The computer name matches regardless of case.
        QTest::newRow("this computer") << "puesto1\\BRIVANE" << true;
        QTest::newRow("other computer") << "OTROPC\\BRIVANE" << false;
        // (local) is compared as a name, and it does not match PUESTO1.
        QTest::newRow("local instance is no name match") << "(local)\\BRIVANE" << false;
    }
    void workFolderRoot()
    {
        QFETCH(QString, server);
        QFETCH(bool, fixed);
        const QString root = QDir::cleanPath(fixed ? m_fixed.path() : m_install.path());
        const QString work = CarpetaRecuperacion(server, m_base.path());
        // The same subfolder name is used below either root, and it is created empty.
        QCOMPARE(work, root + "/PUESTO1/zoRazU");
        QVERIFY(QDir(work).exists());
        QVERIFY(QDir(work).isEmpty());
    }

#ifdef Q_OS_UNIX
    // The folders made for copies hold whole databases: for their owner only. The computer's
    // folder, left open to all by an earlier version, is closed as its work folder is prepared.
    void foldersAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("server");  // empty: a folder made with CrearCarpeta
        QTest::addColumn<int>("before");      // mode of the computer's folder; -1: none yet
        QTest::newRow("a folder made") << "" << -1;
        QTest::newRow("the computer's folder, made") << "local" << -1;
        QTest::newRow("the computer's folder, open to all") << "local" << 0755;
        QTest::newRow("in the installation folder, open to all") << "OTROPC\\BRIVANE" << 0755;
    }
    void foldersAreOwnerOnly()
    {
        QFETCH(QString, server);
        QFETCH(int, before);
        const bv::test::UsualMask usualMask;
        QTemporaryDir fixed, install;
        qputenv("DEDAZIRE_DIR", fixed.path().toUtf8());
        bv::paths::setInstallFolder(install.path());
        // Puts both roots back even when a QCOMPARE returns early.
        const auto restore = qScopeGuard([this] {
            qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
            bv::paths::setInstallFolder(m_install.path());
        });
        if (server.isEmpty()) {
            QVERIFY(CrearCarpeta(fixed.filePath("Copias")));
            // A folder made by CrearCarpeta gets mode 700.
            QCOMPARE(bv::test::modeOf(fixed.filePath("Copias")), QStringLiteral("700"));
            return;
        }
        // The root is chosen by the server, as in workFolderRoot.
        const QString computer = (server == "local" ? fixed : install).filePath("PUESTO1");
        if (before >= 0) {
            QVERIFY(QDir().mkdir(computer));
            // The computer's folder exists beforehand with the given mode, for example 0755.
            QVERIFY(::chmod(QFile::encodeName(computer).constData(), mode_t(before)) == 0);
        }
        const QString work = CarpetaRecuperacion(server, m_base.path());
        QCOMPARE(work, computer + "/zoRazU");
        // The computer's folder and the work folder must both end up at 700.
        QCOMPARE(bv::test::modeOf(computer), QStringLiteral("700"));
        QCOMPARE(bv::test::modeOf(work), QStringLiteral("700"));
    }
#endif

    void secondCallEmptiesIt()
    {
        // The second call returns the same path, with nested folders and files removed.
        const QString work = CarpetaRecuperacion("local", m_base.path());
        QDir(work).mkpath("a/b");
        QVERIFY(writeFile(work + "/a/b/f.txt", "x"));
        QVERIFY(writeFile(work + "/g.txt", "x"));
        QCOMPARE(CarpetaRecuperacion("local", m_base.path()), work);
        QVERIFY(QDir(work).isEmpty());
    }

    void readOnlyContentFails()
    {
        const QString work = CarpetaRecuperacion("local", m_base.path());
        QVERIFY(writeFile(work + "/keep.txt", "x"));
        // A file the work folder cannot be emptied of gives an empty path, and the file stays.
        QFile::setPermissions(work + "/keep.txt", QFile::ReadOwner);
        QCOMPARE(CarpetaRecuperacion("local", m_base.path()), QString());
        QVERIFY(QFile::exists(work + "/keep.txt"));
        // Write permission is restored, so later tests can empty the folder again.
        QFile::setPermissions(work + "/keep.txt", QFile::ReadOwner | QFile::WriteOwner);
    }

    // A link in the work folder's place, to another folder: refused, and neither the link nor
    // what it points to is touched.
    void linkInItsPlaceRefused()
    {
        // The work folder is replaced by a link to a folder holding someone else's file.
        const QString work = CarpetaRecuperacion("local", m_base.path());
        QVERIFY(QDir(work).removeRecursively());
        const QString other = m_base.filePath("ajena");
        QVERIFY(writeFile(other + "/documento.txt", "de otro"));
        QVERIFY(QFile::link(other, work));
        QString motivo;
        QCOMPARE(CarpetaRecuperacion("local", m_base.path(), &motivo), QString());
        QCOMPARE(motivo, QStringLiteral("en su lugar hay un enlace, '%1'").arg(work));
        QVERIFY(QFileInfo(work).isSymLink());
        QCOMPARE(readFile(other + "/documento.txt", "<missing>"), QByteArray("de otro"));
        // The link is removed, so the next call can make a real folder.
        QVERIFY(QFile::remove(work));
    }

    // The computer's folder above the work folder, in a root others may write to (the
    // installation folder, for a server elsewhere): a link in its place, another user's folder,
    // or a file is not written in. Nothing is made where it points, and the reason names it.
    void computerFolderNotOursRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("a link") << "link" << "en su lugar hay un enlace";
        QTest::newRow("another user's folder") << "foreign" << "es de otro usuario (nobody)";
        QTest::newRow("a file") << "file" << "en su lugar hay un archivo";
        QTest::newRow("another user's file") << "foreign file" << "en su lugar hay un archivo de otro usuario (nobody)";
    }
    void computerFolderNotOursRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        const QString server = "OTROPC\\BRIVANE";
        const QString computer = m_install.filePath("PUESTO1");
        // Clears the computer's folder left by earlier tests, so only what this row puts there is
        // found.
        QVERIFY(QDir(computer).removeRecursively());
        const QString other = m_base.filePath("suya");
        QVERIFY(QDir().mkpath(other));
        // Giving an entry to another user with chown needs root.
        if (what.startsWith("foreign") && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar algo a otro usuario");
        if (what == "link")
            QVERIFY(QFile::link(other, computer));
        else if (what.endsWith("file"))
            QVERIFY(writeFile(computer, "x"));
        else
            QVERIFY(QDir().mkdir(computer));
        if (what.startsWith("foreign"))
            QCOMPARE(::chown(QFile::encodeName(computer).constData(), 65534, 65534), 0);
        QString motivo;
        // The reason names the computer's folder and why it was refused.
        QCOMPARE(CarpetaRecuperacion(server, m_base.path(), &motivo), QString());
        QCOMPARE(motivo, QStringLiteral("no se puede usar la carpeta de este ordenador '%1' porque %2").arg(computer, why));
        motivo.clear();
        // RutaCarpetaRecuperacion refuses the same folder and also gives a reason.
        QCOMPARE(RutaCarpetaRecuperacion(server, m_base.path(), &motivo), QString());
        QVERIFY(!motivo.isEmpty());
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // Nothing may be created in the link's target or in the refused entry itself.
        QCOMPARE(QDir(other).entryList(all), QStringList());
        QCOMPARE(QDir(computer).entryList(all), QStringList());
        // Removes what this row made: rmdir for another user's folder, QFile::remove for a link or
        // a file.
        if (what == "foreign") QVERIFY(QDir().rmdir(computer));
        else QVERIFY(QFile::remove(computer));
    }

    // Where the usual root cannot be made, the work folders go below <base>/CopTemp, written in
    // by name as the computer's folder is: a link in its place, another user's folder or a file
    // is not taken, nothing is made where it points, and the reason names it.
    void copTempNotOursRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("a link") << "link" << "en su lugar hay un enlace";
        QTest::newRow("another user's folder") << "foreign" << "es de otro usuario (nobody)";
        QTest::newRow("a file") << "file" << "en su lugar hay un archivo";
    }
    void copTempNotOursRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, why);
        if (what == "foreign" && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar una carpeta a otro usuario");
        QTemporaryDir base;
        const QString copTemp = base.filePath("CopTemp");
        const QString other = base.filePath("suya");
        QVERIFY(QDir().mkpath(other));
        if (what == "link") {
            QVERIFY(QFile::link(other, copTemp));
        } else if (what == "file") {
            QVERIFY(writeFile(copTemp, "x"));
        } else {
            QVERIFY(QDir().mkdir(copTemp));
            QCOMPARE(::chown(QFile::encodeName(copTemp).constData(), 65534, 65534), 0);
        }
        // The fixed folder lies below a plain file: it cannot be created.
        QVERIFY(writeFile(base.filePath("plain"), "x"));
        // Points the fixed folder below a plain file, which forces the CopTemp fallback.
        qputenv("DEDAZIRE_DIR", base.filePath("plain/dedazire").toUtf8());
        const auto restore = qScopeGuard([this] { qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8()); });
        QString motivo;
        QCOMPARE(CarpetaRecuperacion("local", base.path(), &motivo), QString());
        // The reason names the CopTemp path and why it was refused.
        QCOMPARE(motivo, QStringLiteral("no se puede usar la carpeta temporal de las copias '%1' porque %2").arg(copTemp, why));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(other).entryList(all), QStringList());
        QCOMPARE(QDir(copTemp).entryList(all), QStringList());
    }

    void fallbackWhenRootCannotBeMade()
    {
        // The fixed folder lies below a plain file: it cannot be created.
        QVERIFY(writeFile(m_base.filePath("plain"), "x"));
        // The fixed folder cannot be made, so the work folder must go below <base>/CopTemp.
        qputenv("DEDAZIRE_DIR", m_base.filePath("plain/dedazire").toUtf8());
        const QString work = CarpetaRecuperacion("local", m_base.path());
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        QCOMPARE(work, QDir::cleanPath(m_base.path()) + "/CopTemp/PUESTO1/zoRazU");
        QVERIFY(QDir(work).exists());
        // Without a usable fallback either, the answer is empty.
        qputenv("DEDAZIRE_DIR", m_base.filePath("plain/dedazire").toUtf8());
        // With a plain file as the base, CopTemp cannot be made either, so the result is empty.
        QCOMPARE(CarpetaRecuperacion("local", m_base.filePath("plain")), QString());
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    }

    void logHeader()
    {
        // The header is four CRLF lines in CP1252 (ó is 0xF3). Splitting on \n leaves an empty
        // fifth piece.
        const QString log = m_base.filePath("LogFac.txt");
        CabeceraLogCopias(log, QStringLiteral(u"Facturación"));
        const QByteArray bytes = readFile(log, "<missing>");
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QByteArray(" Listado procesos Copias de Facturaci\xF3n\r"));
        QCOMPARE(lines[1], QByteArray("\r"));
        // The column line is 86 bytes, counting its leading blank and the \r.
        QCOMPARE(lines[2].size(), 86);
        QCOMPARE(lines[2], QByteArray(" Fecha y Hora       Usuario       Empresas                                   Acc Ruta\r"));
        QCOMPARE(lines[3], QByteArray(" ") + QByteArray(84, '-') + "\r");
        QCOMPARE(lines[4], QByteArray());

        // An existing log, even an empty one, gets nothing.
        CabeceraLogCopias(log, "Renta");
        // Any existing log, even an empty one, is left untouched.
        QCOMPARE(readFile(log, "<missing>"), bytes);
        const QString empty = m_base.filePath("empty.txt");
        QFile(empty).open(QIODevice::WriteOnly);
        CabeceraLogCopias(empty, "Renta");
        QCOMPARE(readFile(empty, "<missing>"), QByteArray());
    }

    void logHeaderMissingFolderRaises()
    {
        // A log in a missing folder raises BvError, and the folder is not created.
        QVERIFY_THROWS_EXCEPTION(BvError, CabeceraLogCopias(m_base.filePath("nofolder/log.txt"), "Renta"));
        QVERIFY(!QDir(m_base.filePath("nofolder")).exists());
    }

    // The result says whether any box is ticked. The letter ends as T for none, U for one, and V
    // for more than one; an empty list counts as none.
    void tipoSeleccion_data()
    {
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<bool>("any");
        QTest::addColumn<QString>("letter");
        QTest::newRow("none") << QList<bool>{false, false} << false << "T";
        QTest::newRow("empty list") << QList<bool>{} << false << "T";
        QTest::newRow("one") << QList<bool>{false, true, false} << true << "U";
        QTest::newRow("two") << QList<bool>{true, false, true} << true << "V";
    }
    void tipoSeleccion()
    {
        QFETCH(QList<bool>, ticks);
        QFETCH(bool, any);
        QFETCH(QString, letter);
        QString l = QStringLiteral("T");
        QCOMPARE(TipoSeleccion(ticks, l), any);
        QCOMPARE(l, letter);
    }
};

QTEST_GUILESS_MAIN(TstNombres)
#include "tst_nombres.moc"
