// The update pages' protocol, the update-date store, unpacking, the file-in-use test, the
// restart script and the background update check against a local HTTP server.

#include "actualizador.h"
#include "rutasprueba.h"
#include "appstate.h"
#include "bverror.h"
#include "clock.h"
#include "ficini.h"
#include "paths.h"
#include "scrambler.h"

#include "paginasact.h"

#include "balloontip.h"
#include "bvlabel7.h"
#include "ficheros.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using bv::test::readFile;
using bv::test::writeFile;

namespace {

// Arguments are day, month, year, the reverse of QDate's order, and the time is midnight.
QDateTime dia(int d, int m, int y) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

} // namespace

class TstActualizador : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void codificaCuenta_data();
    void codificaCuenta();
    void direcciones();
    void valoresCodificados_data();
    void valoresCodificados();
    void recorreLista_data();
    void recorreLista();
    void listaSinMarcaFinal();
    void nombreValido_data();
    void nombreValido();

    void necesitaActualizar_data();
    void necesitaActualizar();
    void almacenTruncadoSeBorra();
    void grabarDejaUnPar();
    void grabarFechaConHora();
    void fechaGestor();

    void extraeDentroDeLaCarpeta();
    void descomprimirGestorSoloEjecutable();
    void archivoIlegible();
    void ficheroEnUso();
    void leerVersion();
    void scriptReinicio();
    void reinicioSoloDeEsteGestor();

    void comprobar_data();
    void comprobar();
    void comprobarCuentaCodificada();
    void comprobarDetieneAlCerrar();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_fixed;
    QString m_inst;
};

// Each test gets fresh install and fixed folders, the fixed folder is passed through DEDAZIRE_DIR,
// and the clock is frozen at 10 May 2011 at noon.
void TstActualizador::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fixed = std::make_unique<QTemporaryDir>();
    qputenv("DEDAZIRE_DIR", m_fixed->path().toUtf8());
    m_inst = m_dir->path();
    appState().RutaInstalacion = m_inst;
    bv::paths::setInstallFolder(m_inst);
    // Reset because comprobarDetieneAlCerrar sets it, and a leftover true would make the check
    // stop early in other tests.
    appState().Cerrando = false;
    appState().UrlPortal = QStringLiteral("https://www.example.invalid/portal.aspx");
    bv::Clock::setFixed(QDateTime(QDate(2011, 5, 10), QTime(12, 0)));
}

void TstActualizador::cleanup()
{
    // The frozen clock is released before the temporary folders are removed.
    bv::Clock::reset();
    m_dir.reset();
    m_fixed.reset();
}

// Apostrophes are removed, a capital Ñ becomes '[', a small ñ stays, and everything else passes
// unchanged, e.g. "MUÑOZ" gives "MU[OZ".
void TstActualizador::codificaCuenta_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("enviado");
    QTest::newRow("apostrophes dropped") << "O'Do'n" << "ODon";
    QTest::newRow("capital enye") << "MUÑOZ" << "MU[OZ";
    QTest::newRow("small enye kept") << "muñoz" << "muñoz";
    QTest::newRow("nothing else escaped") << "a&b c" << "a&b c";
}

void TstActualizador::codificaCuenta()
{
    QFETCH(QString, texto);
    QFETCH(QString, enviado);
    QCOMPARE(bv::codificarCuenta(texto), enviado);
}

// Whatever the account holds, each value reaches the server whole and in its own parameter.
void TstActualizador::valoresCodificados_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("fichero");
    QTest::newRow("ampersand and equals") << "ana&prg=9" << "c&ano=99" << "Nom.exe";
    QTest::newRow("hash") << "ana" << "cl#ve" << "Nom#1.exe";
    QTest::newRow("plus, blank and percent") << "a b+c" << "50%25" << "Nom 11.exe";
    QTest::newRow("enye and bracket") << "mu[oz" << "ñu" << "Nómina.exe";
}

// Each URL's query is split into decoded items, so a value that reached the server unescaped, such
// as "ana&prg=9", would show up as extra items and fail the comparison.
void TstActualizador::valoresCodificados()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(QString, fichero);
    const QString base = QStringLiteral("http://srv/brivane/act/");
    auto items = [](const QString &url) {
        return QUrlQuery(QUrl(url).query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
    };
    using Items = QList<QPair<QString, QString>>;
    QCOMPARE(items(bv::urlListaFicheros(base, usuario, clave, 3, "11")),
             (Items{{"usuario", usuario}, {"clave", clave}, {"prg", "3"}, {"ano", "11"}}));
    QCOMPARE(items(bv::urlDescarga(base, fichero, 3, usuario, clave)),
             (Items{{"file", fichero}, {"program", "3"}, {"usuario", usuario}, {"clave", clave}}));
}

// Blanks after the base are kept before the page name, while the trailing blank of the password is
// dropped. The package URL keeps host and port, swaps the path for the fixed package path and
// turns https into http.
void TstActualizador::direcciones()
{
    const QString base = QStringLiteral("http://srv:8080/brivane/act/");
    QCOMPARE(bv::urlListaFicheros(base, "u", "c", 3, "11"),
             QStringLiteral("http://srv:8080/brivane/act/ficherosact.aspx?usuario=u&clave=c&prg=3&ano=11"));
    QCOMPARE(bv::urlDescarga(base + "  ", "Nom.exe", 3, "u", "c "),
             QStringLiteral("http://srv:8080/brivane/act/  downexeB.aspx?file=Nom.exe&program=3&usuario=u&clave=c"));
    QCOMPARE(bv::urlPaqueteGestor(base), QStringLiteral("http://srv:8080/ficheros/exe/actu/Gestor.exe"));
    QCOMPARE(bv::urlPaqueteGestor("https://www.brivane.es/brivane/act/"),
             QStringLiteral("http://www.brivane.es/ficheros/exe/actu/Gestor.exe"));

    // Local mode depends on the portal page's case: "portal.aspx" gives true, "Portal.aspx" on the
    // same host gives false.
    appState().UrlActualizacion = base;
    appState().UrlPortal = QStringLiteral("http://srv:8080/portal.aspx");
    QVERIFY(bv::modoLocal());
    appState().UrlPortal = QStringLiteral("http://srv:8080/Portal.aspx");
    QVERIFY(!bv::modoLocal());
}

// Entries are separated by '|' and the list ends with "**". A name and size are split off at the
// first two "--" and the rest is the date, so "a--b--7--01/01/2011" gives name a, size b and date
// "7--01/01/2011". Answers that are empty, one character long or only the end mark give no
// entries.
void TstActualizador::recorreLista_data()
{
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<QStringList>("entradas");  // name/size/date
    QTest::newRow("end mark alone") << "**" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one character") << "x" << QStringList();
    QTest::newRow("two entries")
        << "Nominaw11.exe--1200--01/02/2011|IMPRE11.exe--5--03/04/2011 10:30:00|**"
        << QStringList{"Nominaw11.exe/1200/01/02/2011", "IMPRE11.exe/5/03/04/2011 10:30:00"};
    QTest::newRow("name with --") << "a--b--7--01/01/2011|**" << QStringList{"a/b/7--01/01/2011"};
}

void TstActualizador::recorreLista()
{
    QFETCH(QString, respuesta);
    QFETCH(QStringList, entradas);
    bv::ListaFicheros lista(respuesta);
    QStringList got;
    // next is reached only when the list reports entries, matching how short answers are meant to
    // be read.
    if (lista.tieneEntradas()) {
        bv::EntradaLista e;
        while (lista.next(e))
            got << e.nombre + '/' + e.tamano + '/' + e.fecha;
    }
    QCOMPARE(got, entradas);
}

// With no "**" at the end, the first entry still comes back, but the next call throws BvError
// instead of returning b.
void TstActualizador::listaSinMarcaFinal()
{
    bv::ListaFicheros lista(QStringLiteral("a--1--01/01/2011|b--2--02/01/2011"));
    bv::EntradaLista e;
    QVERIFY(lista.next(e));
    QCOMPARE(e.nombre, QStringLiteral("a"));
    QVERIFY_THROWS_EXCEPTION(BvError, lista.next(e));
}

// Rejected: a parent folder with either slash, an absolute path, a drive prefix, "..", line breaks
// and the empty name; a blank inside the name is accepted.
void TstActualizador::nombreValido_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("valido");
    QTest::newRow("package") << "Nominaw11.exe" << true;
    QTest::newRow("blank inside") << "Parche 2.exe" << true;
    QTest::newRow("parent folder") << "../x.exe" << false;
    QTest::newRow("Windows folder") << "..\\x.exe" << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    QTest::newRow("drive") << "c:x.exe" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("line break") << "a\r\nb" << false;
    QTest::newRow("empty") << "" << false;
}

void TstActualizador::nombreValido()
{
    QFETCH(QString, nombre);
    QFETCH(bool, valido);
    QCOMPARE(bv::nombreFicheroValido(nombre), valido);
}

// The store holds a name line followed by a date line, with CRLF or LF endings. Names match
// whatever their case; only an offered date later than the stored one counts as new, down to the
// second (10:00:01 against 10:00:00). When a name appears twice, the later pair decides: a is
// stored 05/01, so an offer of 04/01 is not new. An unreadable date makes any name, even one not
// stored, look installed.
void TstActualizador::necesitaActualizar_data()
{
    QTest::addColumn<QByteArray>("almacen");  // empty: no store
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QDateTime>("fecha");
    QTest::addColumn<bool>("nuevo");
    const QByteArray one = "Nominaw11.exe\r\n01/03/2011\r\n";
    QTest::newRow("no store") << QByteArray() << "x" << dia(1, 3, 2011) << true;
    QTest::newRow("same date, other case") << one << "NOMINAW11.EXE" << dia(1, 3, 2011) << false;
    QTest::newRow("offered a day later") << one << "nominaw11.exe" << dia(2, 3, 2011) << true;
    QTest::newRow("offered earlier") << one << "Nominaw11.exe" << dia(28, 2, 2011) << false;
    QTest::newRow("other name") << one << "Rentaw11.exe" << dia(1, 3, 2011) << true;
    QTest::newRow("time of day counts")
        << QByteArray("a\r\n01/03/2011 10:00:00\r\n") << "a" << QDateTime(QDate(2011, 3, 1), QTime(10, 0, 1))
        << true;
    QTest::newRow("two pairs, later one covers")
        << QByteArray("a\r\n01/01/2011\r\nb\r\n01/01/2011\r\na\r\n05/01/2011\r\n") << "a"
        << dia(4, 1, 2011) << false;
    QTest::newRow("unreadable date: looks installed")
        << QByteArray("a\r\nayer\r\n") << "b" << dia(4, 1, 2011) << false;
    QTest::newRow("LF line ends") << QByteArray("a\n01/01/2011\n") << "a" << dia(1, 1, 2011) << false;
}

void TstActualizador::necesitaActualizar()
{
    QFETCH(QByteArray, almacen);
    QFETCH(QString, fichero);
    QFETCH(QDateTime, fecha);
    QFETCH(bool, nuevo);
    // Empty data means the test runs with no store file at all.
    if (!almacen.isEmpty())
        QVERIFY(writeFile(m_inst + "/fechasArchivo.txt", almacen));
    QCOMPARE(NecesitaActualizar(fichero, fecha), nuevo);
    // Asking neither creates a store nor removes a whole one.
    QCOMPARE(QFileInfo::exists(m_inst + "/fechasArchivo.txt"), !almacen.isEmpty());
}

// A store with a name but no date after it answers false and is deleted; with no store left, even
// a date from 2000 counts as new.
void TstActualizador::almacenTruncadoSeBorra()
{
    QVERIFY(writeFile(m_inst + "/fechasArchivo.txt", "a\r\n01/01/2011\r\nb\r\n"));
    QVERIFY(!NecesitaActualizar("a", dia(2, 1, 2011)));
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    QVERIFY(NecesitaActualizar("a", dia(1, 1, 2000)));
}

// Every pair whose name matches in any case ("A" and "a") is removed, the others keep their order
// and stored text ("9:05:00"), and the new pair is appended last. A midnight date is written with
// no time, and no auxiliary file is left behind.
void TstActualizador::grabarDejaUnPar()
{
    QVERIFY(writeFile(m_inst + "/fechasArchivo.txt",
             "A\r\n01/01/2011\r\nb\r\n02/01/2011 9:05:00\r\na\r\n03/01/2011\r\n"));
    GrabarFechaFichero("a", dia(9, 1, 2011));
    QCOMPARE(readFile(m_inst + "/fechasArchivo.txt"),
             QByteArray("b\r\n02/01/2011 9:05:00\r\na\r\n09/01/2011\r\n"));
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivoAux.txt"));
    QVERIFY(!NecesitaActualizar("A", dia(9, 1, 2011)));

    // Without a store: created with the one pair.
    QFile::remove(m_inst + "/fechasArchivo.txt");
    GrabarFechaFichero("Nuevo.exe", dia(1, 2, 2011));
    QCOMPARE(readFile(m_inst + "/fechasArchivo.txt"), QByteArray("Nuevo.exe\r\n01/02/2011\r\n"));

    // A damaged date line reaches the caller and leaves the store as it was.
    QVERIFY(writeFile(m_inst + "/fechasArchivo.txt", "a\r\nnunca\r\n"));
    QVERIFY_THROWS_EXCEPTION(BvError, GrabarFechaFichero("b", dia(1, 2, 2011)));
    QCOMPARE(readFile(m_inst + "/fechasArchivo.txt"), QByteArray("a\r\nnunca\r\n"));
}

// A time of day is written in full, zero-padded (17:04:09), and one second later already counts as
// new.
void TstActualizador::grabarFechaConHora()
{
    const QDateTime t(QDate(2011, 4, 3), QTime(17, 4, 9));
    GrabarFechaFichero("IMPRE11.exe", t);
    QCOMPARE(readFile(m_inst + "/fechasArchivo.txt"), QByteArray("IMPRE11.exe\r\n03/04/2011 17:04:09\r\n"));
    QVERIFY(!NecesitaActualizar("impre11.exe", t));
    QVERIFY(NecesitaActualizar("impre11.exe", t.addSecs(1)));
}

// With no usable FechaAct entry, the date comes from the installed manager file's modification
// time.
void TstActualizador::fechaGestor()
{
    // No settings file: the installed manager's modification time.
    QVERIFY(writeFile(m_inst + "/rovevuzu", "exe"));
    const QDateTime mtime(QDate(2010, 6, 1), QTime(8, 0));
    {
        QFile f(m_inst + "/rovevuzu");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    QCOMPARE(bv::fechaGestorInstalado(), mtime);
    // Each of these values is treated as no date and falls back to the file time.
    for (const char *zero : {"", "31/12/1899", "0:00:00", "01/01/1900"}) {
        GrabarIni("Gestor", "FechaAct", zero, m_inst + "/fechasArchivo.ini");
        QCOMPARE(bv::fechaGestorInstalado(), mtime);
    }
    GrabarIni("Gestor", "FechaAct", "02/03/2011 10:11:12", m_inst + "/fechasArchivo.ini");
    QCOMPARE(bv::fechaGestorInstalado(), QDateTime(QDate(2011, 3, 2), QTime(10, 11, 12)));
}

// A single member leaving the folder, whether by "..", by ".." inside a subfolder or by an
// absolute path, refuses the whole package with an error text, and even the harmless a.txt is not
// written.
void TstActualizador::extraeDentroDeLaCarpeta()
{
    QTemporaryDir outer;
    const QString dest = outer.path() + "/dest";
    const QString zip = outer.path() + "/p.zip";
    QVERIFY(hacerZip(zip, {{"a.txt", "uno"}, {"sub/b.txt", "dos"}, {"../fuera.txt", "x"},
                           {"sub/../../fuera2.txt", "x"}, {"/tmp/abs_s5b.txt", "x"}}));
    QString err;
    // A package with members leaving the folder is refused whole: nothing is written.
    QVERIFY(!bv::extraerArchivo(zip, dest, {}, &err));
    QVERIFY(!err.isEmpty());
    QVERIFY(!QFileInfo::exists(dest + "/a.txt"));
    QVERIFY(!QFileInfo::exists(outer.path() + "/fuera.txt"));
    QVERIFY(!QFileInfo::exists(outer.path() + "/fuera2.txt"));
    QVERIFY(!QFileInfo::exists("/tmp/abs_s5b.txt"));
    // A sound one is written whole, with its times.
    const QString bueno = outer.path() + "/q.zip";
    // A sound package is written whole, and files keep the member time hacerZip gives by default,
    // 1 March 2011 at 10:00.
    QVERIFY(hacerZip(bueno, {{"a.txt", "uno"}, {"sub/b.txt", "dos"}}));
    QVERIFY2(bv::extraerArchivo(bueno, dest, {}, &err), qPrintable(err));
    QCOMPARE(readFile(dest + "/a.txt"), QByteArray("uno"));
    QCOMPARE(readFile(dest + "/sub/b.txt"), QByteArray("dos"));
    QCOMPARE(QFileInfo(dest + "/a.txt").lastModified(), QDateTime(QDate(2011, 3, 1), QTime(10, 0)));
}

// The package name is found despite a difference in case. Only the top-level member matching the
// manager's name is staged, executable, in dovirizovir; the same name inside a subfolder and the
// other programs are left out. DescomprimirActualizacion then unpacks the same package into the
// install folder.
void TstActualizador::descomprimirGestorSoloEjecutable()
{
    QVERIFY(hacerZip(m_inst + "/Osiw11.exe",
                     {{"bvosi/osi11.exe", "prog"}, {"ROVEVUZU.EXE", "nuevo gestor"}, {"x/rovevuzu.exe", "no"}}));
    QVERIFY(DescomprimirGestor("osiw11.exe"));
    const QStringList staged = QDir(m_inst + "/dovirizovir").entryList(QDir::Files);
    QCOMPARE(staged, QStringList{"ROVEVUZU.EXE"});
    QCOMPARE(readFile(m_inst + "/dovirizovir/ROVEVUZU.EXE"), QByteArray("nuevo gestor"));
    QCOMPARE(bv::gestorPreparado(), m_inst + "/dovirizovir/ROVEVUZU.EXE");
    QVERIFY(QFileInfo(bv::gestorPreparado()).isExecutable());

    QVERIFY(DescomprimirActualizacion("Osiw11.exe"));
    QCOMPARE(readFile(m_inst + "/bvosi/osi11.exe"), QByteArray("prog"));
}

// Neither a file that is not an archive nor a missing one unpacks, and existing files stay as they
// were.
void TstActualizador::archivoIlegible()
{
    QVERIFY(writeFile(m_inst + "/Roto.exe", "esto no es un archivo"));
    QVERIFY(writeFile(m_inst + "/a.txt", "antes"));
    QVERIFY(!DescomprimirActualizacion("Roto.exe"));
    QVERIFY(!DescomprimirActualizacion("NoEsta.exe"));
    QCOMPARE(readFile(m_inst + "/a.txt"), QByteArray("antes"));
}

// The check never changes a free file's content, and a missing file does not count as in use.
void TstActualizador::ficheroEnUso()
{
    QVERIFY(!FicheroEnUso(m_inst + "/noexiste.exe"));
    QVERIFY(writeFile(m_inst + "/libre.exe", "x"));
    QVERIFY(!FicheroEnUso(m_inst + "/libre.exe"));
    QCOMPARE(readFile(m_inst + "/libre.exe"), QByteArray("x"));

    // A running program's executable.
    const QString exe = m_inst + "/enuso";
    // A copy of /bin/sleep run from the install folder serves as an executable in use until it is
    // killed.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    QProcess p;
    p.start(exe, {"30"});
    QVERIFY(p.waitForStarted());
    QVERIFY(FicheroEnUso(exe));
    p.kill();
    p.waitForFinished();
    QVERIFY(!FicheroEnUso(exe));
}

// Program 3 with year "11" leads to bvnom/VerNom11.txt and only its first line is returned;
// program 4 has no file and gives an empty string.
void TstActualizador::leerVersion()
{
    QVERIFY(writeFile(m_inst + "/bvnom/VerNom11.txt", "3.2.1\r\nresto\r\n"));
    QCOMPARE(LeerVersion(bv::ficheroVersion(3, "11")), QStringLiteral("3.2.1"));
    QCOMPARE(LeerVersion(bv::ficheroVersion(4, "11")), QString());
}

// The script must start with a shell line, run ./actubrivane without pkill or killall, be
// executable and pass a syntax check with sh -n. A script that already exists is left untouched.
void TstActualizador::scriptReinicio()
{
    bv::escribirScriptReinicio();
    const QString path = m_inst + "/ActuBrivane.sh";
    const QByteArray text = readFile(path);
    QVERIFY(text.startsWith("#!/bin/sh\n"));
    QVERIFY(!text.contains("pkill") && !text.contains("killall"));
    QVERIFY(text.contains("./actubrivane"));
    QVERIFY(QFileInfo(path).isExecutable());
    // The script is valid shell.
    QProcess sh;
    sh.start("sh", {"-n", path});
    QVERIFY(sh.waitForFinished());
    QCOMPARE(sh.exitCode(), 0);

    QVERIFY(writeFile(path, "otro"));
    bv::escribirScriptReinicio();
    QCOMPARE(readFile(path), QByteArray("otro"));
}

// Two managers of two installations run; the first asks for its restart after an update.
// It alone ends, its installation gets the new manager, which starts; the other one keeps
// running.
void TstActualizador::reinicioSoloDeEsteGestor()
{
    QTemporaryDir otra, fijaA, fijaB;
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Stand-in managers, running under the manager's own program name.
    auto gestor = [&](const QString &carpeta, const QString &fija, int ms, QProcess &p) {
        const QString programa = carpeta + "/rovevuzu";
        QFile::remove(programa);
        QVERIFY(QFile::copy(bv::test::standinProgram(), programa));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DEDAZIRE_DIR", fija);
        env.insert("BV_STANDIN_SLEEP", QString::number(ms));
        p.setProcessEnvironment(env);
        p.start(programa, {});
        QVERIFY(p.waitForStarted());
    };
    QProcess a, b;
    // A ends after 1.5 s by itself; B sleeps for a minute, so it is still running when the test
    // checks it.
    gestor(m_inst, fijaA.path(), 1500, a);  // ends soon, as the manager does once it asked
    gestor(otra.path(), fijaB.path(), 60000, b);
    QVERIFY(QFile::copy(bv::test::builtProgram("actubrivane"), m_inst + "/actubrivane"));
    const QString nuevo = m_inst + "/dovirizovir/rovevuzu";
    QVERIFY(writeFile(nuevo, "#!/bin/sh\necho nuevo > \"$(dirname \"$0\")/arrancado\"\n"));
    QFile::setPermissions(nuevo, exe);
    bv::escribirScriptReinicio();

    // DEDAZIRE_DIR points at A's fixed folder only while the restart is started, then goes back to
    // the test's own folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DEDAZIRE_DIR", fijaA.path().toUtf8());
    QVERIFY(bv::iniciarReinicio(a.processId()));
    qputenv("DEDAZIRE_DIR", m_fixed->path().toUtf8());
    // Up to 20 s for the staged manager to start and write its mark. After that, A must have ended
    // normally, the staged file must be gone from dovirizovir and B must still be running before
    // it is killed.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_inst + "/arrancado"), QByteArray("nuevo\n"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(a.state(), QProcess::NotRunning, 10000);
    QCOMPARE(a.exitStatus(), QProcess::NormalExit);  // it ended by itself: nothing killed it
    QVERIFY(!QFile::exists(nuevo));
    QCOMPARE(b.state(), QProcess::Running);
    b.kill();
    b.waitForFinished();
}

// Installed programs by code, the manager's page, one list per program code (absent: the
// page is not served, "-": the list page answers empty).
void TstActualizador::comprobar_data()
{
    // For lists, an empty string leaves the page unserved (404) and "-" serves it with an empty
    // body. An empty manager date is still served, with an empty body, and brings no manager
    // update.
    QTest::addColumn<QList<int>>("instalados");
    QTest::addColumn<QString>("fechaGestor");
    QTest::addColumn<QStringList>("listas");  // index = code - 1
    QTest::addColumn<QByteArray>("almacen");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QList<int>>("preguntados");

    // Traced rows: an empty payroll reply ends the check after program 3, so 4 and 5 are never
    // asked. C.EXE stored at 01/04 covers c.exe, leaving only IMPRE11.exe. A list missing its end
    // mark keeps f.exe, drops g.exe and leaves the notice unfinished ("Gestor, Estimación, "). An
    // unreadable date returns nothing and empties the notice.
    QTest::newRow("nothing installed, no manager date")
        << QList<int>{} << "" << QStringList(5) << QByteArray() << "" << "" << QList<int>{};
    QTest::newRow("only the manager is newer")
        << QList<int>{} << "05/03/2011" << QStringList(5) << QByteArray() << "|Gestor de aplicaciones"
        << "De los programas: Gestor" << QList<int>{};
    QTest::newRow("manager of the same date")
        << QList<int>{} << "01/03/2011" << QStringList(5) << QByteArray() << "" << "" << QList<int>{};
    QTest::newRow("invoicing two, income tax one")
        << QList<int>{2, 4} << ""
        << QStringList{"", "f1.exe--10--01/04/2011|f2.exe--10--02/04/2011|**", "",
                       "r1.exe--10--01/04/2011|**", ""}
        << QByteArray() << "|f1.exe|f2.exe|r1.exe" << "De los programas: Facturación, Renta"
        << QList<int>{2, 4};
    QTest::newRow("manager, payroll, income tax")
        << QList<int>{3, 4} << "05/03/2011"
        << QStringList{"", "", "n.exe--1--01/04/2011|**", "r.exe--1--01/04/2011|**", ""}
        << QByteArray() << "|Gestor de aplicaciones|n.exe|r.exe"
        << "De los programas: Gestor, Nómina, Renta" << QList<int>{3, 4};
    QTest::newRow("empty payroll reply stops the programs")
        << QList<int>{1, 2, 3, 4, 5} << ""
        << QStringList{"o.exe--1--01/04/2011|**", "f.exe--1--01/04/2011|**", "-",
                       "r.exe--1--01/04/2011|**", "c.exe--1--01/04/2011|**"}
        << QByteArray() << "|o.exe|f.exe" << "De los programas: Estimación, Facturación"
        << QList<int>{1, 2, 3};
    QTest::newRow("recorded at the same date")
        << QList<int>{5} << "" << QStringList{"", "", "", "", "c.exe--1--01/04/2011|IMPRE11.exe--1--02/04/2011|**"}
        << QByteArray("C.EXE\r\n01/04/2011\r\n") << "|IMPRE11.exe" << "De los programas: Contabilidad"
        << QList<int>{5};
    QTest::newRow("end mark alone: next program")
        << QList<int>{1, 2} << "" << QStringList{"**", "f.exe--1--01/04/2011|**", "", "", ""}
        << QByteArray() << "|f.exe" << "De los programas: Facturación" << QList<int>{1, 2};
    QTest::newRow("list without end mark: what was found, unfinished notice")
        << QList<int>{1, 2} << "05/03/2011"
        << QStringList{"o.exe--1--01/04/2011|**", "f.exe--1--01/04/2011|g.exe--1--01/04/2011", "", "", ""}
        << QByteArray() << "|Gestor de aplicaciones|o.exe|f.exe" << "Gestor, Estimación, "
        << QList<int>{1, 2};
    QTest::newRow("date that is not a date ends the check")
        << QList<int>{1, 2} << ""
        << QStringList{"o.exe--1--mañana|**", "f.exe--1--01/04/2011|**", "", "", ""}
        << QByteArray() << "" << "" << QList<int>{1};
}

void TstActualizador::comprobar()
{
    QFETCH(QList<int>, instalados);
    QFETCH(QString, fechaGestor);
    QFETCH(QStringList, listas);
    QFETCH(QByteArray, almacen);
    QFETCH(QString, resultado);
    QFETCH(QString, aviso);
    QFETCH(QList<int>, preguntados);

    // Code n uses folders[n-1]; the rows pair 1 with Estimación, 2 Facturación, 3 Nómina, 4 Renta
    // and 5 Contabilidad.
    const char *folders[5] = {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"};
    for (int code : instalados)
        QDir(m_inst).mkpath(folders[code - 1]);
    if (!almacen.isEmpty())
        QVERIFY(writeFile(m_inst + "/fechasArchivo.txt", almacen));
    // Every row stores the manager date 01/03/2011, so only an offered 05/03/2011 counts as newer.
    GrabarIni("Gestor", "FechaAct", "01/03/2011 0:00:00", m_inst + "/fechasArchivo.ini");
    GrabarIni("Actualizacion", "Usuario", "usu", bv::paths::machineSettingsFile());
    // The password is stored scrambled, yet the served target holds clave=CLA, so a list is found
    // only if the check sends it unscrambled.
    GrabarIni("Actualizacion", "Clave", Codificar("CLA"), bv::paths::machineSettingsFile());

    PaginasAct server;
    appState().UrlActualizacion = server.base();
    server.set("/brivane/act/FechaAct.aspx?fichero=Gestor.exe", fechaGestor.toUtf8());
    for (int code = 1; code <= 5; ++code) {
        const QString list = listas.value(code - 1);
        if (list.isEmpty())
            continue;
        server.set(QStringLiteral("/brivane/act/ficherosact.aspx?usuario=usu&clave=CLA&prg=%1&ano=11").arg(code),
                   list == "-" ? QByteArray() : list.toUtf8());
    }

    BvLabel7 label;
    // Preset so that an expected empty notice proves the label was overwritten.
    label.setToolTip("antes");
    const QString got = ComprobarActualizaciones(&label);
    QCOMPARE(got, resultado);
    QCOMPARE(label.toolTip(), aviso);
    QList<int> asked;
    // The program code is the single character after "prg=", which is enough for codes 1 to 5.
    for (const QString &r : server.requests)
        if (r.contains("ficherosact.aspx"))
            asked << r.section("prg=", 1).left(1).toInt();
    QCOMPARE(asked, preguntados);
    // The manager date page is asked first in every row.
    QVERIFY(server.requests.value(0).contains("FechaAct.aspx?fichero=Gestor.exe"));
    // Nothing is written.
    QCOMPARE(QFileInfo::exists(m_inst + "/fechasArchivo.txt"), !almacen.isEmpty());
}

// "O'ÑAñ" must arrive as "O[Añ" and "P'Ñ" as "P["; the recorded targets are decoded, so the
// comparison sees this encoding rather than percent escapes. Only two requests are made: the
// manager page and the payroll list, which is not served.
void TstActualizador::comprobarCuentaCodificada()
{
    QDir(m_inst).mkpath("BvNom");
    GrabarIni("Actualizacion", "Usuario", "O'ÑAñ", bv::paths::machineSettingsFile());
    GrabarIni("Actualizacion", "Clave", Codificar("P'Ñ"), bv::paths::machineSettingsFile());
    PaginasAct server;
    appState().UrlActualizacion = server.base();
    server.set("/brivane/act/FechaAct.aspx?fichero=Gestor.exe", "");
    BvLabel7 label;
    ComprobarActualizaciones(&label);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests.at(1),
             QStringLiteral("/brivane/act/ficherosact.aspx?usuario=O[Añ&clave=P[&prg=3&ano=11"));
}

// With Cerrando set, the check stops after the manager page even though two programs are
// installed, and the notice is left unfinished as "Gestor, ".
void TstActualizador::comprobarDetieneAlCerrar()
{
    for (const char *f : {"BvOsi", "BvFac"})
        QDir(m_inst).mkpath(f);
    PaginasAct server;
    appState().UrlActualizacion = server.base();
    server.set("/brivane/act/FechaAct.aspx?fichero=Gestor.exe", "05/03/2011");
    GrabarIni("Gestor", "FechaAct", "01/03/2011", m_inst + "/fechasArchivo.ini");
    appState().Cerrando = true;
    BvLabel7 label;
    QCOMPARE(ComprobarActualizaciones(&label),
             QStringLiteral("|Gestor de aplicaciones"));
    QCOMPARE(label.toolTip(), QStringLiteral("Gestor, "));
    QCOMPARE(server.requests.size(), 1);
}

QTEST_MAIN(TstActualizador)
#include "tst_actualizador.moc"
