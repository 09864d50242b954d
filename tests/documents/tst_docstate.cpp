// The document manager's command line, valores.txt, letters, settings and connection strings,
// and the document store on a temporary folder.
#include "bverror.h"
#include "carpetas.h"
#include "cadenaconexion.h"
#include "clock.h"
#include "dialogs.h"
#include "docstate.h"
#include "ficini.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The expected connection-string prefix when AutenSql is "S".
const QString kPrefijoS = QStringLiteral(
    "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=kd7243m;");
// The expected prefix for any other AutenSql value.
const QString kPrefijoN = QStringLiteral(
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;");

void escribir(const QString &ruta, const QByteArray &texto)
{
    // A failed open records the failure and returns from this helper only; the calling test goes
    // on.
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(texto);
}
} // namespace

class TstDocState : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fijo, m_programa;

private slots:
    void initTestCase()
    {
        // DEDAZIRE_DIR redirects the fixed folder that holds Facturas.ini into a temporary
        // directory.
        qputenv("DEDAZIRE_DIR", m_fijo.path().toUtf8());
        bv::paths::setInstallFolder(m_programa.path());
    }
    void init()
    {
        // Each test starts from reset state and an empty fixed folder.
        resetDocState();
        QDir(m_fijo.path()).removeRecursively();
        QDir().mkpath(m_fijo.path());
        // Only files are deleted from the program folder, not folders. sinLineaJuntoAlPrograma
        // therefore removes the store it makes.
        for (const QString &f : QDir(m_programa.path()).entryList(QDir::Files))
            QFile::remove(m_programa.path() + QLatin1Char('/') + f);
        // Shared settings: server; workstation: administrator login.
        GrabarIni("Confi", "NomServidor", "PC1\\BRIVANE", m_programa.path() + "/VurUdo.ini");
        // The Windows-style path is passed as it stands. The tests rely on it reaching the
        // workstation settings: autenticacion rewrites it the same way and reads the effect in
        // DocState.AutenSql.
        GrabarIni("Confi", "AutenSql", "S", "c:\\dedazire\\VurUdo.ini");
    }
    // Undoes the fixed clock that sinLineaValoresDeEjemplo sets.
    void cleanup() { bv::Clock::reset(); }

    // Fields are separated by ';': data path, client NIF and name, application, company NIF and
    // name, a number, company code, client code, year, S/N, user. Each row checks only the pairs
    // it lists. "lanzador" expects letter G to map to Portal and "S" to give SoloGenerales 1 and
    // VistaEmpresa 0. "doce campos" expects the letter to be the first character of "Facturación".
    // "menos campos" expects CodUsu to default to 001 and Ejercicio to stay empty.
    void lineaDeOrdenes_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QStringList>("esperado");  // field=value pairs
        QTest::newRow("lanzador") << "/srv/inst\\DATOS;;;G;;;5;0;0;2011;S;007"
                                  << QStringList{"RutaDatos=/srv/inst\\DATOS", "NifCliente=",
                                                 "LetraAplicacion=G", "NomAplicacion=Portal",
                                                 "CodEmpresa=0", "CodCliente=0", "Ejercicio=2011",
                                                 "SoloGenerales=1", "VistaEmpresa=0", "CodUsu=007"};
        QTest::newRow("doce campos")
            << "D;B111;Cliente Uno;Facturación;A222;Empresa Dos;5;12;34;2024;N;005"
            << QStringList{"NifCliente=B111", "NomCliente=Cliente Uno", "LetraAplicacion=F",
                           "NomAplicacion=Facturación", "NifEmpresa=A222",
                           "NomEmpresa=Empresa Dos", "CodEmpresa=12", "CodCliente=34",
                           "Ejercicio=2024", "SoloGenerales=0", "VistaEmpresa=1", "CodUsu=005"};
        QTest::newRow("menos campos") << "D;X1;Nombre;N"
                                      << QStringList{"RutaDatos=D", "NifCliente=X1",
                                                     "LetraAplicacion=N", "NifEmpresa=",
                                                     "SoloGenerales=0", "VistaEmpresa=1",
                                                     "CodUsu=001", "Ejercicio="};
        // A lower-case s is expected to count as not "S".
        QTest::newRow("s minúscula") << "D;;;C;;;5;1;0;2011;s;002"
                                     << QStringList{"SoloGenerales=0", "VistaEmpresa=1",
                                                    "NomAplicacion=Contabilidad"};
        // A lower-case f keeps its case and is expected to map to Portal, not Facturación.
        QTest::newRow("f minúscula") << "D;;;f;;;5;1;0;2011;S"
                                     << QStringList{"LetraAplicacion=f", "NomAplicacion=Portal",
                                                    "CodUsu=001", "SoloGenerales=1"};
        QTest::newRow("letra E") << "D;;;E" << QStringList{"NomAplicacion=Estimación"};
        // Only the first character of the fourth field is expected to be the letter.
        QTest::newRow("letra O") << "D;;;Otra" << QStringList{"LetraAplicacion=O",
                                                               "NomAplicacion=Estimación"};
        QTest::newRow("letra R") << "D;;;R" << QStringList{"NomAplicacion=Renta"};
        QTest::newRow("campo vacío 4") << "D;;;" << QStringList{"LetraAplicacion=",
                                                               "NomAplicacion=Portal"};
        // A 600-character name must be kept whole.
        const QString largo(600, QLatin1Char('x'));
        QTest::newRow("campo largo") << "D;;" + largo + ";G;;;5;0;0;2011;S;001"
                                     << QStringList{"NomCliente=" + largo, "Ejercicio=2011",
                                                    "CodUsu=001"};
    }
    void lineaDeOrdenes()
    {
        QFETCH(QString, linea);
        QFETCH(QStringList, esperado);
        LeerParametros(linea);
        const DocValues &s = DocState;
        // Maps each checked name to its DocState value, with the flags turned into numbers.
        const QMap<QString, QString> valores{
            {"RutaDatos", s.RutaDatos}, {"NifCliente", s.NifCliente},
            {"NomCliente", s.NomCliente}, {"LetraAplicacion", s.LetraAplicacion},
            {"NomAplicacion", s.NomAplicacion}, {"NifEmpresa", s.NifEmpresa},
            {"NomEmpresa", s.NomEmpresa}, {"CodEmpresa", s.CodEmpresa},
            {"CodCliente", s.CodCliente}, {"Ejercicio", s.Ejercicio},
            {"SoloGenerales", QString::number(s.SoloGenerales)},
            {"VistaEmpresa", QString::number(s.VistaEmpresa)}, {"CodUsu", s.CodUsu}};
        for (const QString &par : esperado) {
            // The pair is split at its first '=', and everything after it is the expected value.
            const QString clave = par.section('=', 0, 0);
            // A name the map does not know fails with that name shown.
            QVERIFY2(valores.contains(clave), qPrintable(clave));
            QCOMPARE(valores.value(clave), par.section('=', 1));
        }
    }

    void valoresGanaALaLinea()
    {
        // Only the first CRLF-ended line of Valores.TXT is expected to count, and it overrides the
        // command line.
        escribir(m_programa.path() + "/Valores.TXT",
                 "/datos;N1;Ana;R;E1;Emp;5;3;4;2019;N;004\r\nsegunda;linea\r\n");
        LeerParametros("/otra;;;G;;;5;0;0;2011;S;001");
        QCOMPARE(DocState.RutaDatos, QString("/datos"));
        QCOMPARE(DocState.LetraAplicacion, QString("R"));
        QCOMPARE(DocState.CodUsu, QString("004"));
        // The catalog is expected from letter R and year 2019, giving Renta19; likewise 2011 gives
        // Renta11 in configuracionPorLetra.
        QCOMPARE(ConnectionString_catalog(), QString("Renta19"));
        // Also without any command line.
        resetDocState();
        LeerParametros(QString());
        QCOMPARE(DocState.NomCliente, QString("Ana"));
    }

    void sinLineaValoresDeEjemplo()
    {
        // init removed any Valores.TXT, so sample values are expected, with the year taken from
        // this fixed clock.
        bv::Clock::setFixed(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        LeerParametros(QString());
        QCOMPARE(DocState.RutaDatos, m_programa.path());
        QCOMPARE(DocState.LetraAplicacion, QString("F"));
        QCOMPARE(DocState.NomAplicacion, QString("Facturación"));
        QCOMPARE(DocState.CodEmpresa, QString("1"));
        QCOMPARE(DocState.CodCliente, QString("1"));
        QCOMPARE(DocState.Ejercicio, QString("2027"));
        QVERIFY(!DocState.NifEmpresa.isEmpty());
        QVERIFY(!DocState.NifCliente.isEmpty());
        QVERIFY(!DocState.SoloGenerales);
        QVERIFY(!DocState.VistaEmpresa);
        QCOMPARE(DocState.CodUsu, QString("001"));
    }

    void campo7NoNumerico()
    {
        bool lanzado = false;
        try {
            // The seventh field is not a number and is expected to raise BvError 13.
            LeerParametros("D;N;Nom;F;E;Emp;cinco;3;4;2019;N;004");
        } catch (const BvError &e) {
            lanzado = e.numero() == 13;
        }
        QVERIFY(lanzado);
        QCOMPARE(DocState.NomEmpresa, QString("Emp"));  // read before the fault
        QCOMPARE(DocState.CodEmpresa, QString());        // not after it
    }

    // Catalogs per letter, with the workstation file present (and for F also without).
    void configuracionPorLetra_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<bool>("vurudoEquipo");
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("empresa");
        QTest::newRow("C") << "C" << true << "EmpreConta" << "BvCon7";
        QTest::newRow("O") << "O" << true << "EmpreConta" << "BvOsi7";
        QTest::newRow("N") << "N" << true << "Nomina11" << "Nomina11";
        QTest::newRow("R") << "R" << true << "Renta11" << "Renta11";
        QTest::newRow("F con VurUdo") << "F" << true << "Empresas" << "BvEmp7";
        QTest::newRow("F sin VurUdo") << "F" << false << "Empresas" << "BvEmp7";
        QTest::newRow("G") << "G" << true << "Brivane" << "Brivane";
        QTest::newRow("E") << "E" << true << "Brivane" << "Brivane";
        QTest::newRow("f minúscula") << "f" << true << "Brivane" << "Brivane";
    }
    void configuracionPorLetra()
    {
        QFETCH(QString, letra);
        QFETCH(bool, vurudoEquipo);
        QFETCH(QString, principal);
        QFETCH(QString, empresa);
        // Facturas.ini holds a different server, integrated login and Rutainf. The test expects it
        // to apply only to F once the workstation file is gone.
        const QString facturas = m_fijo.path() + "/Facturas.ini";
        GrabarIni("Confi", "NomServidor", "FACSRV\\FAC", facturas);
        GrabarIni("Confi", "AutenSql", "N", facturas);
        GrabarIni("Confi", "Rutainf", "/fac/datos", facturas);
        if (!vurudoEquipo)
            QFile::remove(bv::paths::machineSettingsFile());

        LeerParametros("D;;;" + letra + ";;;5;7;0;2011;N;002");
        const bool facturasIni = letra == "F" && !vurudoEquipo;
        const QString servidor = facturasIni ? "FACSRV\\FAC" : "PC1\\BRIVANE";
        const QString prefijo = facturasIni ? kPrefijoN : kPrefijoS;
        QCOMPARE(DocState.NomServidor, servidor);
        QCOMPARE(DocState.AutenSql, QString(facturasIni ? "N" : "S"));
        QCOMPARE(DocState.RutaAplicacion, facturasIni ? QString("/fac/datos") : m_programa.path());
        // The expected string is the prefix, then "Initial Catalog=" with the catalog, then ";Data
        // Source=" with the server. For G that is kPrefijoS + "Initial Catalog=Brivane;Data
        // Source=PC1\BRIVANE".
        QCOMPARE(DocState.CadenaPrincipal,
                 prefijo + "Initial Catalog=" + principal + ";Data Source=" + servidor);
        QCOMPARE(DocState.CadenaEmpresa,
                 prefijo + "Initial Catalog=" + empresa + ";Data Source=" + servidor);
        // Parsing the built string back must give the same catalog.
        QCOMPARE(bv::ConnectionString::parse(DocState.CadenaEmpresa).catalog, empresa);
    }

    // Only an upper-case "S" is expected to select login by user; everything else gives "N".
    void autenticacion_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("S") << "S" << "S";
        QTest::newRow("s") << "s" << "N";
        QTest::newRow("vacío") << "" << "N";
        QTest::newRow("otro") << "X" << "N";
    }
    void autenticacion()
    {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        GrabarIni("Confi", "AutenSql", valor, "c:\\dedazire\\VurUdo.ini");
        LeerParametros("D;;;G;;;5;0;0;2011;S;001");
        QCOMPARE(DocState.AutenSql, esperado);
        QVERIFY(DocState.CadenaPrincipal.startsWith(esperado == "S" ? kPrefijoS : kPrefijoN));
    }

    void sinServidor()
    {
        // Without the shared file the server is expected to be empty, while AutenSql still comes
        // from the workstation file.
        QFile::remove(m_programa.path() + "/VurUdo.ini");
        LeerParametros("D;;;G;;;5;0;0;2011;S;001");
        QCOMPARE(DocState.CadenaPrincipal,
                 kPrefijoS + "Initial Catalog=Brivane;Data Source=");
    }

    // The store on a temporary data folder.
    void almacen_data()
    {
        QTest::addColumn<bool>("soloGenerales");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("cliente");
        // Folders are relative to VuDav. With a client, the public folder is the client's and the
        // private one sits under the company's Privado folder.
        QTest::addColumn<QStringList>("carpetas");  // below VuDav, besides General
        QTest::addColumn<QString>("publica");
        QTest::addColumn<QString>("privada");
        QTest::newRow("sólo generales") << true << "B1" << "C1" << QStringList{} << "" << "";
        QTest::newRow("empresa") << false << "B1" << "" << QStringList{"B1", "B1/B1"} << "B1"
                                 << "B1/B1";
        QTest::newRow("empresa y cliente")
            << false << "B1" << "C1" << QStringList{"B1", "C1", "B1/Privado", "B1/Privado/C1"}
            << "C1" << "B1/Privado/C1";
    }
    void almacen()
    {
        QFETCH(bool, soloGenerales);
        QFETCH(QString, empresa);
        QFETCH(QString, cliente);
        QFETCH(QStringList, carpetas);
        QFETCH(QString, publica);
        QFETCH(QString, privada);
        QTemporaryDir datos;
        DocState.RutaDatos = datos.path();
        DocState.SoloGenerales = soloGenerales;
        DocState.NifEmpresa = empresa;
        DocState.NifCliente = cliente;
        // A second run must find the same folders and create none.
        for (int vez = 0; vez < 2; ++vez) {  // a second run changes nothing
            QVERIFY(PrepararCarpetas());
            const QString raiz = datos.path() + "/VuDav";
            QCOMPARE(DocState.CarpetaGeneral, raiz + "/General");
            QCOMPARE(DocState.CarpetaPublica, publica.isEmpty() ? QString() : raiz + "/" + publica);
            QCOMPARE(DocState.CarpetaPrivada, privada.isEmpty() ? QString() : raiz + "/" + privada);
            QStringList hechas;
            // Collects every subfolder below the store, relative to it, for comparison with the
            // expected list.
            QDirIterator it(raiz, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                hechas << it.next().mid(raiz.size() + 1);
            hechas.removeAll("General");
            hechas.sort();
            QStringList esperadas = carpetas;
            esperadas.sort();
            QCOMPARE(hechas, esperadas);
        }
    }

    void empresaTrasCliente()
    {
        QTemporaryDir datos;
        // The folders already present in lower case must be found and reused rather than
        // duplicated in another case.
        QDir(datos.path()).mkpath("vudav/b1");  // existing folders of another case are reused
        DocState.RutaDatos = datos.path();
        DocState.NifEmpresa = "B1";
        DocState.NifCliente = "C1";
        QVERIFY(PrepararCarpetas());
        // The client's folder is new, so it takes the NIF's own case.
        QCOMPARE(DocState.CarpetaPublica, datos.path() + "/vudav/C1");
        DocState.NifCliente.clear();
        QVERIFY(PrepararCarpetas());
        // Without a client, the existing b1 becomes the public folder and B1 below it the private
        // one.
        QCOMPARE(DocState.CarpetaPublica, datos.path() + "/vudav/b1");
        QCOMPARE(DocState.CarpetaPrivada, datos.path() + "/vudav/b1/B1");
    }

    // Files whose names differ from the store's folders only in case (the program vudav lies
    // beside its store when no command line names a data folder) are never taken for them.
    void ficherosConNombreDeCarpeta_data()
    {
        QTest::addColumn<QStringList>("ficheros");  // below the data folder
        QTest::addColumn<QStringList>("carpetas");  // made beforehand
        QTest::addColumn<QString>("raiz");          // the store's folder found or made
        // A file called vudav must not be taken for the store; a VuDav folder is expected to be
        // made instead.
        QTest::newRow("programa vudav") << QStringList{"vudav"} << QStringList{} << "VuDav";
        QTest::newRow("programa VUDAV") << QStringList{"VUDAV"} << QStringList{} << "VuDav";
        // An existing vudav folder is found despite a VUDAV file and a VuDav.bak file beside it.
        QTest::newRow("programa y almacén vudav")
            << QStringList{"VuDav.bak", "VUDAV"} << QStringList{"vudav"} << "vudav";
        // Files named general and b1 inside the store must not be taken for its General or company
        // folders.
        QTest::newRow("fichero general") << QStringList{"VuDav/general", "VuDav/b1"}
                                         << QStringList{"VuDav"} << "VuDav";
    }
    void ficherosConNombreDeCarpeta()
    {
        QFETCH(QStringList, ficheros);
        QFETCH(QStringList, carpetas);
        QFETCH(QString, raiz);
        QTemporaryDir datos;
        for (const QString &c : carpetas)
            QVERIFY(QDir(datos.path()).mkpath(c));
        for (const QString &f : ficheros)
            escribir(datos.path() + "/" + f, "programa");
        DocState.RutaDatos = datos.path();
        DocState.NifEmpresa = "B1";
        bv::ScriptedDialogs dialogos;
        QVERIFY(PrepararCarpetas());
        QVERIFY(dialogos.messages.isEmpty());
        const QString r = datos.path() + "/" + raiz;
        // RaizAlmacen must return the folder that PrepararCarpetas used.
        QCOMPARE(RaizAlmacen(datos.path()), r);
        QCOMPARE(DocState.CarpetaGeneral, r + "/General");
        QCOMPARE(DocState.CarpetaPrivada, r + "/B1/B1");
        for (const QString &f : ficheros) {
            const QFileInfo fi(datos.path() + "/" + f);
            // Eight bytes is the length of "programa", so the file's content is unchanged.
            QVERIFY2(fi.isFile() && fi.size() == 8, qPrintable(f));  // untouched
        }
    }

    // Without a command line and valores.txt the data folder is the program's own.
    void sinLineaJuntoAlPrograma()
    {
        // The file sits where the store would go; the store must be made as VuDav beside it.
        escribir(m_programa.path() + "/vudav", "programa");
        LeerParametros(QString());
        QCOMPARE(DocState.RutaDatos, m_programa.path());
        QVERIFY(PrepararCarpetas());
        // The public folder uses the client NIF from the sample values.
        QCOMPARE(DocState.CarpetaPublica, m_programa.path() + "/VuDav/" + DocState.NifCliente);
        QVERIFY(QFileInfo(m_programa.path() + "/vudav").isFile());
        // Removed here because init deletes only files.
        QDir(m_programa.path() + "/VuDav").removeRecursively();
    }

    void sinCarpetaDeDatos()
    {
        QTemporaryDir datos;
        DocState.RutaDatos = datos.path() + "/no/existe";
        DocState.NifEmpresa = "B1";
        // The old values are set so the test can see that a failure clears them.
        DocState.CarpetaGeneral = DocState.CarpetaPublica = DocState.CarpetaPrivada = "antes";
        QVERIFY(!PrepararCarpetas());
        QVERIFY(DocState.CarpetaGeneral.isEmpty());
        QVERIFY(DocState.CarpetaPublica.isEmpty());
        QVERIFY(DocState.CarpetaPrivada.isEmpty());
        // A failed run must not create the missing data folder.
        QVERIFY(!QFileInfo::exists(DocState.RutaDatos));
    }

    void rutaDeDatosAlModoWindows()
    {
        QTemporaryDir inst;
        QDir(inst.path()).mkdir("datos");
        // The Windows-style tail is expected to resolve to the existing lower-case folder, with
        // forward slashes in the result.
        DocState.RutaDatos = inst.path() + "\\DATOS";
        DocState.SoloGenerales = true;
        QVERIFY(PrepararCarpetas());
        QCOMPARE(DocState.CarpetaGeneral, inst.path() + "/datos/VuDav/General");
    }

    // Every row is expected to be refused: empty names, dot names, separators, reserved or control
    // characters, a trailing blank, or the name of one of the store's own folders in any case.
    void nifHostil_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("cliente");
        QTest::newRow("empresa vacía") << "" << "";
        QTest::newRow("punto") << "." << "";
        QTest::newRow("dos puntos") << ".." << "";
        QTest::newRow("barra") << "../../fuera" << "";
        QTest::newRow("barra invertida") << "B1\\x" << "";
        QTest::newRow("reservado") << "B1*" << "";
        QTest::newRow("blanco final") << "B1 " << "";
        QTest::newRow("cliente ..") << "B1" << "..";
        QTest::newRow("cliente barra") << "B1" << "a/b";
        QTest::newRow("cliente control") << "B1" << "C\t1";
        // names of the store's own folders, in any case: the NIF would take that folder
        QTest::newRow("empresa General") << "General" << "";
        QTest::newRow("empresa GENERAL con cliente") << "GENERAL" << "C1";
        QTest::newRow("empresa plantillasdoc") << "plantillasdoc" << "";
        QTest::newRow("empresa Privado") << "Privado" << "";
        QTest::newRow("cliente General") << "B1" << "General";
        QTest::newRow("cliente PlantillasDoc") << "B1" << "PlantillasDoc";
        QTest::newRow("cliente privado") << "B1" << "privado";
    }
    void nifHostil()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, cliente);
        bv::ScriptedDialogs dialogos;
        QTemporaryDir datos;
        DocState.RutaDatos = datos.path();
        DocState.NifEmpresa = empresa;
        DocState.NifCliente = cliente;
        QVERIFY(!PrepararCarpetas());
        // Each refusal shows exactly one box, and that box mentions NIF.
        QCOMPARE(dialogos.messages.size(), 1);
        QVERIFY(dialogos.messages.at(0).prompt.contains("NIF"));
        QVERIFY(DocState.CarpetaPrivada.isEmpty());
        // Nothing was made outside the store, nor anything but General and a sound company.
        QStringList todo;
        QDirIterator it(datos.path(), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            todo << it.next().mid(datos.path().size() + 1);
        todo.sort();
        QStringList esperado{"VuDav", "VuDav/General"};
        // A company NIF that passes NifValidoComoCarpeta may already have its folder, as in the
        // rows where only the client is bad.
        if (NifValidoComoCarpeta(empresa))
            esperado << "VuDav/" + empresa;
        esperado.sort();
        QCOMPARE(todo, esperado);
    }

private:
    // Reads the catalog out of CadenaPrincipal using the same parser the tests check.
    static QString ConnectionString_catalog()
    {
        return bv::ConnectionString::parse(DocState.CadenaPrincipal).catalog;
    }
};

// No widgets are made here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TstDocState)
#include "tst_docstate.moc"
