/*
 * Tests reading, writing and removing sections in INI files addressed by Windows-style paths.
 * These paths are expected to map into the folder named by DEDAZIRE_DIR and to match files whose
 * names differ only in case. Cases cover missing and unreadable files, read-only files, and
 * over-long values. A failure in the middle of a write must raise BvError and leave the file as it
 * was. On Unix, the workstation settings file is closed to its owner when read. The flag readers
 * use the shared settings file in the install folder, and the boolean helpers are checked against
 * tables of inputs.
 */
#include "bverror.h"
#include "cp1252.h"
#include "ficini.h"
#include "paths.h"
#include "profile.h"
#include "scrambler.h"
#include "ficheros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using bv::test::readFile;
using bv::test::writeFile;

class TstFicini : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixed;
    // Install folder: it holds the shared VurUdo.ini that the flag readers look at.
    QTemporaryDir m_install;

private slots:
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        // Set once for the whole run; flags() and flagWrittenScrambledReadsOn rely on it.
        bv::paths::setInstallFolder(m_install.path());
    }

    void windowsPathsAndCase()
    {
        // The file on disk has another case than the path the system writes.
        QVERIFY(writeFile(m_fixed.filePath("vurudo.INI"), "[Confi]\r\nRutaOtros=c:\\otros\r\n"));
        // Section, key and file name all differ in case from what is on disk, yet they match.
        QCOMPARE(LeerIni("confi", "Rutaotros", "c:\\dedazire\\VurUdo.ini"), QStringLiteral("c:\\otros"));
        QVERIFY(GrabarIni("Confi", "CodUsu", "002", "C:\\Dedazire\\VURUDO.ini"));
        // The new key is appended to the existing file, with CRLF, inside its section.
        QCOMPARE(readFile(m_fixed.filePath("vurudo.INI")),
                 QByteArray("[Confi]\r\nRutaOtros=c:\\otros\r\nCodUsu=002\r\n"));
        // No second file with the path's case is created.
        QVERIFY(!QFile::exists(m_fixed.filePath("VurUdo.ini")));
        // Section names also match regardless of case; after removal, a key in that section reads
        // empty.
        QVERIFY(BorrarSeccionIni("CONFI", "c:\\dedazire\\vurudo.ini"));
        QCOMPARE(LeerIni("Confi", "CodUsu", "c:\\dedazire\\VurUdo.ini"), QString());
        QFile::remove(m_fixed.filePath("vurudo.INI"));
    }

    void missingReadsEmpty()
    {
        // Reading a missing file gives an empty value and does not create the file.
        QCOMPARE(LeerIni("Confi", "NomServidor", m_fixed.filePath("none.ini")), QString());
        QVERIFY(!QFile::exists(m_fixed.filePath("none.ini")));
    }

    void valueCutTo1023()
    {
        const QString file = m_fixed.filePath("long.ini");
        // 1025 characters: a read returns the first 1023, while the file keeps all 1025.
        const QString big = QString(1023, QLatin1Char('x')) + QStringLiteral("yz");
        QVERIFY(GrabarIni("S", "k", big, file));
        QCOMPARE(LeerIni("S", "k", file), big.left(1023));
        // The file keeps the whole value.
        QVERIFY(readFile(file).contains("xyz"));
    }

    void writeFailureIsReported()
    {
        const QString file = m_fixed.filePath("ro.ini");
        QVERIFY(writeFile(file, "[Confi]\r\nAutenSql=S\r\n"));
        // On a read-only file, writing and removing return false instead of raising, and the value
        // stays S.
        QFile::setPermissions(file, QFile::ReadOwner);
        QVERIFY(!GrabarIni("Confi", "AutenSql", "N", file));
        QVERIFY(!BorrarSeccionIni("Confi", file));
        QCOMPARE(LeerIni("Confi", "AutenSql", file), QStringLiteral("S"));
        // A file in a folder that does not exist also gives false.
        QVERIFY(!GrabarIni("Confi", "AutenSql", "N", m_fixed.filePath("nodir/x.ini")));
    }

    void unreadableFileRaises()
    {
        // A folder named like an INI file cannot be read as one, which must raise BvError with
        // this origin and description.
        QDir().mkpath(m_fixed.filePath("dir.ini"));
        try {
            LeerIni("Confi", "k", m_fixed.filePath("dir.ini"));
            // Only reached if LeerIni did not throw.
            QFAIL("no error raised");
        } catch (const BvError &e) {
            QCOMPARE(e.origen(), QStringLiteral("Leer Valor Ini"));
            QCOMPARE(e.descripcion(), QStringLiteral("No se Puede Leer del Archivo .INI"));
        }
    }

#ifdef Q_OS_UNIX
    // The workstation's settings file keeps the update account's password: one an earlier
    // version left open to all is closed to its owner as soon as a program reads it, its
    // content as it was. What is not this user's own file there is left alone: a link (and
    // what it points to), another user's file, and the shared settings file.
    void machineSettingsClosedWhenRead_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("modo");  // of the file read, afterwards
        QTest::newRow("open to all") << "propio" << "600";
        QTest::newRow("a link to a file open to all") << "enlace" << "644";
        QTest::newRow("another user's") << "ajeno" << "644";
        QTest::newRow("the shared settings file") << "compartido" << "644";
    }
    void machineSettingsClosedWhenRead()
    {
        QFETCH(QString, caso);
        QFETCH(QString, modo);
        // Giving the file to another user with chown needs root.
        if (caso == "ajeno" && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        const bv::test::UsualMask mask;
        QTemporaryDir fija, otra;  // a fixed folder of its own: each is closed once a run
        qputenv("DEDAZIRE_DIR", fija.path().toUtf8());
        const QByteArray texto = "[Actualizacion]\r\nUsuario=CLIENTE7\r\nClave=secreta\r\n";
        // leido is the file whose mode is checked; fichero is the path handed to LeerIni.
        QString leido = fija.filePath("VurUdo.ini");
        QString fichero = "c:\\dedazire\\VurUdo.ini";
        if (caso == "enlace") {
            leido = otra.filePath("VurUdo.ini");
            // The fixed folder holds only a link to a file in otra.
            QVERIFY(QFile::link(leido, fija.filePath("VurUdo.ini")));
        } else if (caso == "compartido") {
            // The shared settings file lives in the install folder and is addressed by its real
            // path.
            leido = fichero = m_install.filePath("VurUdo.ini");
        }
        QVERIFY(writeFile(leido, texto));
        // Every case starts at 0644, so 600 afterwards shows the read changed the mode, and 644
        // shows it was left alone.
        QCOMPARE(::chmod(QFile::encodeName(leido).constData(), 0644), 0);
        if (caso == "ajeno")
            QCOMPARE(::chown(QFile::encodeName(leido).constData(), 65534, 65534), 0);
        const QString valor = LeerIni("Actualizacion", "Usuario", fichero);
        // Restored before the compares, because a failing QCOMPARE returns at once.
        qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
        QCOMPARE(valor, QStringLiteral("CLIENTE7"));
        QCOMPARE(bv::test::modeOf(leido), modo);
        // The content stays the same in every case.
        QCOMPARE(readFile(leido), texto);
        // Only the shared case creates this file; removing it keeps flags() starting from its own
        // content.
        QFile::remove(m_install.filePath("VurUdo.ini"));
    }
#endif

    void failureInsideAWriteRaises_data()
    {
        QTest::addColumn<bool>("borrar");
        QTest::addColumn<QString>("origen");
        QTest::newRow("GrabarIni") << false << "Grabar Valor en Fichero INI";
        QTest::newRow("BorrarSeccionIni") << true << "Borrar Valor en Fichero INI";
    }
    void failureInsideAWriteRaises()
    {
        QFETCH(bool, borrar);
        QFETCH(QString, origen);
        const QString file = m_fixed.filePath("fail.ini");
        const QByteArray before = "[Confi]\r\nAutenSql=S\r\nConInter=N\r\n";
        QVERIFY(writeFile(file, before));
        // The global hook throws during the commit step. The exception text must come back as the
        // BvError's ayuda.
        bv::profile::setBeforeCommitHook(
            [](const QString &) -> bool { throw std::runtime_error("disco lleno"); });
        try {
            if (borrar)
                BorrarSeccionIni("Confi", file);
            else
                GrabarIni("Confi", "AutenSql", "N", file);
            // The hook is reset on both paths, because it would otherwise break every later write.
            bv::profile::setBeforeCommitHook({});
            QFAIL("no error raised");
        } catch (const BvError &e) {
            bv::profile::setBeforeCommitHook({});
            QCOMPARE(e.origen(), origen);
            QCOMPARE(e.descripcion(), QStringLiteral("No se puede escribir en el Fichero INI"));
            QCOMPARE(e.ayuda(), QStringLiteral("disco lleno"));
        }
        // The file and its other keys are as they were, with nothing left beside it.
        QCOMPARE(readFile(file), before);
        // No temporary file is left beside the INI file.
        QCOMPARE(QDir(m_fixed.path()).entryList({"fail*"}, QDir::Files), QStringList{"fail.ini"});
        // With the hook cleared, the same write succeeds: the failure left no state behind.
        QVERIFY(GrabarIni("Confi", "AutenSql", "N", file));
    }

    void flags_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("pedir");
        QTest::addColumn<bool>("bloqueada");
        const QByteArray s = bv::cp1252::encode(Codificar("S"));  // one byte each
        const QByteArray n = bv::cp1252::encode(Codificar("N"));
        QTest::newRow("no file") << QByteArray() << false << false;
        // Without the keys, both flags are off.
        QTest::newRow("no keys") << QByteArray("[Confi]\r\nNomServidor=A\\B\r\n") << false << false;
        // A plain S does not count; only the scrambled form turns a flag on.
        QTest::newRow("plain S") << QByteArray("[Confi]\r\nPedusu=S\r\nBloqueoApli=S\r\n") << false << false;
        QTest::newRow("scrambled S") << QByteArray("[Confi]\r\nPedusu=" + s + "\r\nBloqueoApli=" + s + "\r\n") << true << true;
        QTest::newRow("scrambled N") << QByteArray("[Confi]\r\nPedusu=" + n + "\r\nBloqueoApli=" + n + "\r\n") << false << false;
        // Section and key names match regardless of case, and each flag is read on its own.
        QTest::newRow("mixed") << QByteArray("[confi]\r\npedusu=" + n + "\r\nbloqueoapli=" + s + "\r\n") << false << true;
    }
    void flags()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, pedir);
        QFETCH(bool, bloqueada);
        // An empty content row means no file at all.
        const QString file = m_install.filePath("VurUdo.ini");
        QFile::remove(file);
        if (!content.isEmpty())
            QVERIFY(writeFile(file, content));
        QCOMPARE(PedirUsuario(), pedir);
        QCOMPARE(AplicacionBloqueada(), bloqueada);
    }

    void flagWrittenScrambledReadsOn()
    {
        // Writing through sharedSettingsFile must reach the file that AplicacionBloqueada reads,
        // and switching to N turns it off again.
        const QString file = bv::paths::sharedSettingsFile();
        QFile::remove(file);
        QVERIFY(GrabarIni("Confi", "BloqueoApli", Codificar("S"), file));
        QVERIFY(AplicacionBloqueada());
        QVERIFY(GrabarIni("Confi", "BloqueoApli", Codificar("N"), file));
        QVERIFY(!AplicacionBloqueada());
    }

    // True only for s, S and X as text, 1, -1 and 1.0 as numbers, and true. Lower-case x, SI, 2,
    // empty and null values are false.
    void esVerdadero_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("s") << QVariant("s") << true;
        QTest::newRow("S") << QVariant("S") << true;
        QTest::newRow("X") << QVariant("X") << true;
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("-1") << QVariant(-1) << true;
        QTest::newRow("1.0") << QVariant(1.0) << true;
        QTest::newRow("True") << QVariant(true) << true;
        QTest::newRow("x") << QVariant("x") << false;
        QTest::newRow("N") << QVariant("N") << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("Null") << QVariant() << false;
        // A null QString, as distinct from an invalid QVariant.
        QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << false;
        QTest::newRow("False") << QVariant(false) << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("2") << QVariant(2) << false;
        QTest::newRow("SI") << QVariant("SI") << false;
    }
    void esVerdadero()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QCOMPARE(EsVerdadero(value), expected);
    }

    // Ticked gives the tag only when it is exactly X, otherwise S. Unticked, and the integer 2,
    // give N.
    void valorCheck_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ticked, no tag") << 1 << "" << "S";
        QTest::newRow("ticked, tag X") << 1 << "X" << "X";
        QTest::newRow("ticked, other tag") << 1 << "x" << "S";
        QTest::newRow("unticked, tag X") << 0 << "X" << "N";
        QTest::newRow("greyed") << 2 << "" << "N";
    }
    void valorCheck()
    {
        QFETCH(int, value);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(ValorCheck(value, tag), expected);
    }

    // Qt::Checked is 2 and Qt::PartiallyChecked is 1, the reverse of the integers above, so the Qt
    // states must be handled apart from plain integers.
    void valorCheckQtStates()
    {
        QCOMPARE(ValorCheck(Qt::Checked, ""), QStringLiteral("S"));
        QCOMPARE(ValorCheck(Qt::Checked, "X"), QStringLiteral("X"));
        QCOMPARE(ValorCheck(Qt::PartiallyChecked, ""), QStringLiteral("N"));
        QCOMPARE(ValorCheck(Qt::Unchecked, "X"), QStringLiteral("N"));
    }
};

QTEST_GUILESS_MAIN(TstFicini)
#include "tst_ficini.moc"
