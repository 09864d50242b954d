// Archive names both ways, the copy list, the reminder dates and the last destination.

#include "appstate.h"
#include "carpetacopias.h"
#include "clock.h"
#include "bverror.h"
#include "casapropia.h"
#include "ficini.h"
#include "paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace bv::copias;

// The fixed folder the settings files go to, before a test names its own, is the test's.
static const bv::test::CasaPropia casa;

// Fixture for the backup-folder functions: one temporary directory serves every test, and each
// test rebuilds its own install folder inside it.
class TstCarpetaCopias : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Install folder under the temporary directory, emptied and rebuilt by init before each test
    // and handed to appState().RutaInstalacion.
    QString m_install;

private slots:
    // Runs before each test: clears the shared app state, rebuilds the install folder with its
    // datos subfolder, and fixes the clock at 14 March 2026 10:00, so every date the code writes
    // reads "14/03/2026".
    void init()
    {
        // Resetting first keeps values that one test left in appState() from reaching the next;
        // the install path is set only after the reset.
        resetAppState();
        m_install = m_tmp.path() + QStringLiteral("/inst");
        // Removing the whole folder and then creating it again with datos gives each test an empty
        // install tree, whatever the previous one wrote there.
        QDir(m_install).removeRecursively();
        QDir().mkpath(m_install + QStringLiteral("/datos"));
        appState().RutaInstalacion = m_install;
        // The fixed clock is what the date tests compare against; without it "14/03/2026" would
        // not match the real date.
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }
    // Puts the clock back so the fixed time does not stay in force after the test.
    void cleanup() { bv::Clock::reset(); }

    void nombre_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("alcance");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<bool>("generales");
        QTest::addColumn<bool>("impresos");
        QTest::addColumn<QString>("nombre");
        // read back: code, year, company text
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("ejer");
        QTest::addColumn<QString>("textoEmpresa");

        QTest::newRow("CT") << "C" << "T" << "2011" << "" << false << false << "CopCT" << "" << "todos" << "TODAS LAS EMPRESAS  ";
        QTest::newRow("OT") << "O" << "T" << "" << "" << false << false << "CopOT" << "" << "todos" << "TODAS LAS EMPRESAS  ";
        // A one-company copy puts company and year after dashes: company 12 and year 2011 give
        // "CopCU-12-2011".
        QTest::newRow("CU year") << "C" << "U" << "2011" << "12" << false << false << "CopCU-12-2011" << "12" << "2011" << "";
        QTest::newRow("CU 5 blank") << "C" << "U" << "  " << "5" << false << false << "CopCU-5" << "5" << "todos" << "";
        QTest::newRow("OU") << "O" << "U" << "" << "12" << false << false << "CopOU-12" << "12" << "todos" << "";
        QTest::newRow("CV year") << "C" << "V" << "2011" << "" << false << false << "CopCV-2011" << "" << "2011" << "VARIAS EMPRESAS ";
        QTest::newRow("OV") << "O" << "V" << "" << "" << false << false << "CopOV" << "" << "todos" << "VARIAS EMPRESAS ";
        QTest::newRow("FT") << "F" << "T" << "" << "" << false << false << "CopFT" << "" << "todos" << "TODAS LAS EMPRESAS  ";
        // For letter F the year is left out even when given: company 7 and 2011 give "CopFU-7".
        QTest::newRow("FU no year") << "F" << "U" << "2011" << "7" << false << false << "CopFU-7" << "7" << "todos" << "";
        QTest::newRow("FV no year") << "F" << "V" << "2011" << "" << false << false << "CopFV" << "" << "todos" << "VARIAS EMPRESAS ";
        // Letter R takes its own scope R; with 2010 the name is "CopR-2010" and the text is the
        // all-declarants one.
        QTest::newRow("R year") << "R" << "R" << "2010" << "" << false << false << "CopR-2010" << "" << "2010" << "TODOS LOS DECLARANTES";
        QTest::newRow("R all") << "R" << "R" << "" << "" << false << false << "CopR" << "" << "todos" << "TODOS LOS DECLARANTES";
        QTest::newRow("A year") << "A" << "A" << "2012" << "" << false << false << "CopA-2012" << "" << "2012" << "TAREAS 2012";
        QTest::newRow("A all") << "A" << "A" << "" << "" << false << false << "CopA" << "" << "todos" << "TAREAS todos";
        // For N the flags pick the middle part (generales gives G, impresos gives DI, neither
        // gives D), and the year is cut to two digits: 2011 gives "-11".
        QTest::newRow("N G") << "N" << "U" << "2011" << "" << true << false << "CopNG-11" << "" << "2011" << "";
        QTest::newRow("N DI") << "N" << "U" << "2011" << "" << false << true << "CopNDI-11" << "" << "2011" << "";
        QTest::newRow("N D") << "N" << "U" << "2011" << "" << false << false << "CopND-11" << "" << "2011" << "";
        // N with scope T and no year gives "CopNGI" even though both flags are false.
        QTest::newRow("N all years ticks both") << "N" << "T" << "" << "" << false << false << "CopNGI" << "" << "todos" << "";
        QTest::newRow("T") << "T" << "" << "" << "" << false << false << "CopTV" << "" << "todos" << "TODAS LAS APLICACIONES";
        QTest::newRow("T with year") << "T" << "" << "2011" << "" << false << false << "CopTV-2011" << "" << "todos" << "TODAS LAS APLICACIONES";
    }
    // Builds the name from the row, then checks that the name parses back correctly when joined to
    // each extension the copies can have.
    void nombre()
    {
        QFETCH(QString, letra);
        QFETCH(QString, alcance);
        QFETCH(QString, ano);
        QFETCH(QString, empresa);
        QFETCH(bool, generales);
        QFETCH(bool, impresos);
        QFETCH(QString, nombre);
        DatosNombreCopia d;
        // Only the first character of the letter column is used.
        d.letra = letra.at(0);
        d.alcance = alcance;
        d.ejercicio = ano;
        d.empresa = empresa;
        d.generales = generales;
        d.impresos = impresos;
        QCOMPARE(NombreArchivoCopia(d), nombre);

        QFETCH(QString, codigo);
        QFETCH(QString, ejer);
        QFETCH(QString, textoEmpresa);
        // Every extension must be stripped on reading (fichero equals the bare name), and each
        // full name must be recognised as a copy file.
        for (const QString &ext : extensionesCopia()) {
            const CopiaDescrita c = LeerNombreCopia(nombre + ext);
            QCOMPARE(c.fichero, nombre);
            QCOMPARE(c.letra, letra);
            QCOMPARE(c.codigo, codigo);
            QCOMPARE(c.ejercicio, ejer);
            QCOMPARE(c.empresa, textoEmpresa);
            QVERIFY(EsArchivoCopia(nombre + ext));
        }
    }

    // Names that NombreArchivoCopia does not produce: lower-case scope, missing dash, unknown
    // scope or letter, and a name too short to hold a letter.
    void lectura_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("aplicacion");
        QTest::addColumn<QString>("alcance");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("ejer");
        QTest::addColumn<QString>("empresa");
        // A lower-case scope "u" reads back as "U", and code 3 and year 2009 are still taken from
        // the dashes.
        QTest::newRow("lower scope") << "CopCu-3-2009.rar" << "Contabilidad" << "U" << "3" << "2009" << "";
        QTest::newRow("U without dash") << "CopOU.zip" << "Estimación" << "U" << "" << "todos" << "";
        // An unknown scope X is returned as written, but the "-1" after it is not taken as a code.
        QTest::newRow("other scope") << "CopCX-1.zip" << "Contabilidad" << "X" << "" << "todos" << "";
        // The code keeps its leading zeros ("0007"), and the invoicing application text ends with
        // a space.
        QTest::newRow("invoicing") << "CopFU-0007.7z" << "Facturación " << "U" << "0007" << "todos" << "";
        // "CopNGI" names the application, but its scope reads back empty.
        QTest::newRow("payroll all") << "CopNGI.rar" << "Nómina" << "" << "" << "todos" << "";
        QTest::newRow("unknown letter") << "CopZ-2011.zip" << "" << "" << "" << "todos" << "";
        QTest::newRow("short") << "Cop.zip" << "" << "" << "" << "todos" << "";
    }
    // QTEST compares each field with the data column of the same name.
    void lectura()
    {
        QFETCH(QString, fichero);
        const CopiaDescrita c = LeerNombreCopia(fichero);
        QTEST(c.aplicacion, "aplicacion");
        QTEST(c.alcance, "alcance");
        QTEST(c.codigo, "codigo");
        QTEST(c.ejercicio, "ejer");
        QTEST(c.empresa, "empresa");
    }

    // Recognition ignores folders and the case of the extension and of "Cop"; a .tar extension, a
    // name not starting with Cop, and a name without extension are all rejected.
    void archivosCopia()
    {
        QVERIFY(EsArchivoCopia("/x/y/CopCT.ZIP"));
        QVERIFY(EsArchivoCopia("copR-2010.rar"));
        QVERIFY(!EsArchivoCopia("CopCT.tar"));
        QVERIFY(!EsArchivoCopia("Backup.zip"));
        QVERIFY(!EsArchivoCopia("Cop"));
    }

    // The copy list is the file fiche.fic in the work folder: one path per line with CRLF endings,
    // readable back with leer, and faltan reports listed paths that are not on disk.
    void listaEnCarpetaDeTrabajo()
    {
        const QString work = m_tmp.path() + QStringLiteral("/work");
        QDir().mkpath(work);
        // Only this file is created, so the .dat and the Windows .bak path added below are
        // missing, and faltan returns 2.
        const QString made = work + QStringLiteral("/Empre-1.fmt");
        {
            QFile f(made);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ListaCopia lista(work);
        // The list file sits directly in the work folder given to the constructor.
        QCOMPARE(QFileInfo(lista.ruta()).fileName(), QStringLiteral("fiche.fic"));
        QCOMPARE(QFileInfo(lista.ruta()).absolutePath(), QFileInfo(work).absoluteFilePath());
        lista.anadir(made);
        lista.anadir(work + QStringLiteral("/Empre-1.dat"));
        // The expected bytes below show this ñ written as the single byte 0xF1, not as UTF-8,
        // while leer turns it back into ñ.
        lista.anadir(QStringLiteral(u"C:\\Dedazire\\EQUIPO\\zoRazU\\Año.bak"));
        // The file is read only after cerrar.
        lista.cerrar();
        QFile f(lista.ruta());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), (made + "\r\n" + work + "/Empre-1.dat\r\n").toUtf8() +
                                  QByteArray("C:\\Dedazire\\EQUIPO\\zoRazU\\A\xF1o.bak\r\n"));
        QCOMPARE(ListaCopia::leer(lista.ruta()).size(), 3);
        QCOMPARE(ListaCopia::leer(lista.ruta()).at(2), QStringLiteral(u"C:\\Dedazire\\EQUIPO\\zoRazU\\Año.bak"));
        QCOMPARE(lista.faltan().size(), 2);
        // Adding the same path a second time (here also after cerrar) throws BvError.
        QVERIFY_THROWS_EXCEPTION(BvError, lista.anadir(made));

        // a new run replaces the list
        ListaCopia otra(work);
        // A second list on the same folder starts the file again: closed without entries, it has
        // size 0.
        otra.cerrar();
        QCOMPARE(QFileInfo(otra.ruta()).size(), 0);
        // no work folder: the list cannot be made
        QVERIFY_THROWS_EXCEPTION(BvError, ListaCopia lista2{QString()});
    }

    // Zips the listed files under a given name, restores them flat into the work folder, and
    // checks that a list naming a missing file leaves an existing archive untouched.
    void archivoCopia()
    {
        const QString work = m_tmp.path() + QStringLiteral("/arc/zoRazU");
        const QString dest = m_tmp.path() + QStringLiteral("/arc/destino");
        QDir().mkpath(work);
        QDir().mkpath(dest);
        // Each file holds its own name, so no file is empty.
        for (const char *n : {"Empre-12.fmt", "Empre-12.dat", "EmpC-12.bak"}) {
            QFile f(work + QLatin1Char('/') + QLatin1String(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(n);
        }
        ListaCopia lista(work);
        lista.anadir(work + "/Empre-12.fmt");
        lista.anadir(work + "/Empre-12.dat");
        lista.anadir(work + "/EmpC-12.bak");
        lista.cerrar();
        QList<int> files;
        // The callback records filesDone at each progress report; returning true lets the
        // archiving go on.
        const auto w = CrearArchivoCopia(lista, dest + "/", "CopCU-12", [&](const bv::archiver::Progress &p) {
            files << p.filesDone;
            return true;
        });
        QVERIFY2(w.ok, qPrintable(w.error));
        // The last report counts all three listed files.
        QCOMPARE(files.last(), 3);
        // The archive is the destination folder plus the given name plus ".zip"; the destination
        // is passed with its trailing slash.
        QVERIFY(QFile::exists(dest + "/CopCU-12.zip"));

        // restored into an emptied work folder: every file directly in it
        QDir(work).removeRecursively();
        const auto x = DescomprimirCopia(dest + "/CopCU-12.zip", work);
        QVERIFY2(x.ok, qPrintable(x.error));
        QStringList got = QDir(work).entryList(QDir::Files);
        got.sort();
        QCOMPARE(got, (QStringList{"EmpC-12.bak", "Empre-12.dat", "Empre-12.fmt"}));

        // a listed file that was not made: no archive, the old one stays, the file is named
        ListaCopia otra(work);
        otra.anadir(work + "/Empre-12.fmt");
        otra.anadir(work + "/Diario-12.dat");
        // The archive's bytes are kept so that the check below can show the failed run did not
        // change it.
        const QByteArray before = [&] {
            QFile f(dest + "/CopCU-12.zip");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const auto bad = CrearArchivoCopia(otra, dest + "/", "CopCU-12");
        QVERIFY(!bad.ok);
        // The error names the missing file and not the one that exists.
        QVERIFY2(bad.error.contains("Diario-12.dat") && !bad.error.contains("Empre-12.fmt"), qPrintable(bad.error));
        QFile f(dest + "/CopCU-12.zip");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Each row pairs a copy letter with the date keys that must become today's date; every other
    // key must keep its value.
    void fechas_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("antes");  // FechaCopias before the run
        QTest::addColumn<QStringList>("cambian");
        const QStringList todas{"FechaCopias", "FechaNomina", "FechaOsi", "FechaContabilidad",
                                "FechaFactura", "FechaRenta"};
        QTest::newRow("accounting") << "C" << "" << QStringList{"FechaCopias", "FechaContabilidad"};
        // A FechaCopias already set in the past is still moved to today.
        QTest::newRow("modules") << "O" << "01/02/2026" << QStringList{"FechaCopias", "FechaOsi"};
        QTest::newRow("payroll") << "N" << "" << QStringList{"FechaCopias", "FechaNomina"};
        QTest::newRow("invoicing") << "F" << "" << QStringList{"FechaCopias", "FechaFactura"};
        QTest::newRow("income tax") << "R" << "" << QStringList{"FechaCopias", "FechaRenta"};
        // The agenda letter touches only the general FechaCopias key.
        QTest::newRow("agenda") << "A" << "" << QStringList{"FechaCopias"};
        QTest::newRow("all") << "T" << "" << todas;
        // With FechaCopias at 01/01/2090, a full copy changes no key at all, not even the
        // per-application ones.
        QTest::newRow("reminder off") << "T" << "01/01/2090" << QStringList{};
    }
    // Seeds all six keys with 01/01/2001 (FechaCopias with the row's value when one is given),
    // registers the copy, then checks which keys took today's date.
    void fechas()
    {
        QFETCH(QString, letra);
        QFETCH(QString, antes);
        QFETCH(QStringList, cambian);
        const QString file = ficheroFechasCopias();
        // The local copy of the file is removed so that values from the previous row cannot
        // remain.
        QFile::remove(bv::paths::local(file));
        const QStringList todas{"FechaCopias", "FechaNomina", "FechaOsi", "FechaContabilidad",
                                "FechaFactura", "FechaRenta"};
        for (const QString &k : todas)
            QVERIFY(GrabarIni("Copias", k, k == "FechaCopias" && !antes.isEmpty() ? antes : "01/01/2001", file));
        // Registration reports success even in the reminder-off row, where nothing is written.
        QVERIFY(RegistrarFechasCopia(letra.at(0)));
        for (const QString &k : todas) {
            const QString v = LeerIni("Copias", k, file);
            if (cambian.contains(k))
                QCOMPARE(v, QStringLiteral("14/03/2026"));
            else
                QVERIFY2(v != QLatin1String("14/03/2026"), qPrintable(k));
        }
        // In every row FechaCopias reads back as a valid date, including 01/01/2090.
        QCOMPARE(LeerFechaCopia("FechaCopias").isValid(), true);
    }

    // An empty value, 31/12/1900, text that is not a date, and a key never written all read as an
    // invalid date; "05/01/2026" is read day first, as 5 January 2026.
    void fechasLectura()
    {
        const QString file = ficheroFechasCopias();
        QVERIFY(GrabarIni("Copias", "FechaRenta", "", file));
        QVERIFY(GrabarIni("Copias", "FechaOsi", "31/12/1900", file));
        QVERIFY(GrabarIni("Copias", "FechaNomina", "basura", file));
        QVERIFY(GrabarIni("Copias", "FechaFactura", "05/01/2026", file));
        QVERIFY(!LeerFechaCopia("FechaRenta").isValid());
        QVERIFY(!LeerFechaCopia("FechaOsi").isValid());
        QVERIFY(!LeerFechaCopia("FechaNomina").isValid());
        QVERIFY(!LeerFechaCopia("FechaContabilidad").isValid());
        QCOMPARE(LeerFechaCopia("FechaFactura"), QDate(2026, 1, 5));
    }

    // Toggling writes 01/01/2090 and returns true when it turns the reminder off, then writes
    // 01/01/2000 and returns false when it turns it back on.
    void alternarAviso()
    {
        const QString file = ficheroFechasCopias();
        QVERIFY(GrabarIni("Copias", "FechaCopias", "10/03/2026", file));
        QVERIFY(AlternarAvisoCopias());
        QCOMPARE(LeerIni("Copias", "FechaCopias", file), QStringLiteral("01/01/2090"));
        // While FechaCopias is 01/01/2090, the reminder reports itself off.
        QVERIFY(AvisoCopiasDesactivado());
        QVERIFY(!AlternarAvisoCopias());
        QCOMPARE(LeerIni("Copias", "FechaCopias", file), QStringLiteral("01/01/2000"));
    }

    // Writes today's date to each program key of the given Copias.ini, leaves FechaCopias as it
    // was, and returns false when the file's folder does not exist.
    void fechasHerramienta()
    {
        const QString file = m_tmp.path() + QStringLiteral("/tool/datos/Copias.ini");
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(GrabarIni("Copias", "FechaCopias", "01/01/2090", file));
        QVERIFY(RegistrarFechasHerramienta(file));
        for (const QString &k : clavesFechasProgramas())
            QCOMPARE(LeerIni("Copias", k, file), QStringLiteral("14/03/2026"));
        QCOMPARE(LeerIni("Copias", "FechaCopias", file), QStringLiteral("01/01/2090"));
        // The missing folder is never created, so registration fails.
        QVERIFY(!RegistrarFechasHerramienta(m_tmp.path() + QStringLiteral("/missing/datos/Copias.ini")));
    }

    void ultimaRuta()
    {
        // Without a last destination that still exists, the user's documents folder (the home
        // folder when there is none): a folder a first copy can be made in.
        const QByteArray home = qgetenv("HOME");
        const QString casa = m_tmp.path() + QStringLiteral("/casa");
        QDir().mkpath(casa);
        // HOME points at a known folder so the proposed destination can be predicted; the old
        // value is put back at the end.
        qputenv("HOME", casa.toUtf8());
        const QString propuesta = QDir::toNativeSeparators(casa);
        QCOMPARE(CarpetaDocumentos(), propuesta);
        QCOMPARE(LeerUltimaRuta(), propuesta);
        // A blank destination is accepted but still reads back as the proposal.
        QVERIFY(GrabarUltimaRuta("   "));
        QCOMPARE(LeerUltimaRuta(), propuesta);
        // A folder that does not exist here is also stored without error, yet reading falls back
        // to the proposal.
        QVERIFY(GrabarUltimaRuta("D:\\Copias\\"));
        QCOMPARE(LeerUltimaRuta(), propuesta);
        const QString copias = m_tmp.path() + QStringLiteral("/copias");
        QDir().mkpath(copias);
        QVERIFY(GrabarUltimaRuta(copias));
        // Once the saved folder exists, it is returned with native separators.
        QCOMPARE(LeerUltimaRuta(), QDir::toNativeSeparators(copias));
        qputenv("HOME", home);
        // the last destination is not the reminder file
        QCOMPARE(LeerIni("Copias", "UltimaRutaCopias", ficheroFechasCopias()), QString());
    }

    // Builds the work folder from the install folder and the computer name, records it in
    // appState().CarpetaTrabajo, and creates it on disk.
    void carpetaTrabajo()
    {
        // DEDAZIRE_DIR is set to a folder under the temporary directory before the work folder is
        // prepared.
        qputenv("DEDAZIRE_DIR", (m_tmp.path() + QStringLiteral("/fijo")).toUtf8());
        bv::paths::setInstallFolder(m_install);
        appState().NomEquipo = QStringLiteral("PUESTO1");
        // The server name includes an instance after a backslash; the expected path ends in the
        // computer name followed by zoRazU, and the server name does not appear in it.
        appState().NomServidor = QStringLiteral("OTRO\\BRIVANE");
        const QString w = PrepararCarpetaTrabajo();
        QVERIFY(!w.isEmpty());
        QCOMPARE(appState().CarpetaTrabajo, w);
        QVERIFY(w.endsWith(QStringLiteral("/PUESTO1/zoRazU")));
        QVERIFY(QFileInfo(w).isDir());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstCarpetaCopias)
#include "tst_carpetacopias.moc"
