// The database routines on a real embedded instance: connection strings, the connection test,
// recordsets, probes, quoting, transactions, attach, backup and restore, engine choice.
#include "dbfixture.h"

#include "clock.h"
#include "dialogs.h"
#include "ficini.h"
#include "funcionessqlite.h"
#include "motorsqlite.h"
#include "paths.h"
#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

// Each test gets a fresh fixture with database Brivane holding usuarios and an empty table vacia;
// cleanup discards the fixture and resets the fixed clock and the engine choice, so no state
// carries over to the next test.
class TstBaseDatos : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString brivane;

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        brivane = DbFixture::create(QStringLiteral("Brivane"));
        EjecutarSql("CREATE TABLE usuarios (usu nvarchar(3) NOT NULL, nom nvarchar(30) NULL, caduca datetime NULL, "
                    "copias int NULL)", brivane);
        EjecutarSql("CREATE TABLE vacia (id int NULL, nom nvarchar(10) NULL)", brivane);
    }
    void cleanup()
    {
        // Destroying the fixture closes every engine connection before its temporary folder is
        // removed.
        fx.reset();
        bv::Clock::reset();
        bv::db::resetEngineChoice();
    }

    // The date's year chooses the yearly catalogs: 2025 gives Nomina25 and Renta24, the year
    // before, and 2000 gives Renta99. Only an upper-case "S" selects the login prefix; any other
    // value gives integrated security.
    void connectionSet_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("auten");
        QTest::addColumn<QString>("nomina");
        QTest::addColumn<QString>("renta");
        QTest::addColumn<QString>("prefix");
        const QString sa = "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=kd7243m;";
        const QString win = "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;";
        QTest::newRow("2025, administrator") << QDate(2025, 3, 1) << "S" << "Nomina25" << "Renta24" << sa;
        QTest::newRow("2010, lower-case s is the Windows login") << QDate(2010, 12, 31) << "s" << "Nomina10" << "Renta09" << win;
        QTest::newRow("2001") << QDate(2001, 1, 1) << "N" << "Nomina01" << "Renta00" << win;
        QTest::newRow("2000") << QDate(2000, 6, 1) << "N" << "Nomina00" << "Renta99" << win;
    }
    void connectionSet()
    {
        QFETCH(QDate, today);
        QFETCH(QString, auten);
        QFETCH(QString, nomina);
        QFETCH(QString, renta);
        QFETCH(QString, prefix);
        // A fixed clock makes the year-based catalog names predictable.
        bv::Clock::setFixed(QDateTime(today, QTime(12, 0)));
        appState().NomServidor = "EQUIPO\\BRIVANE";
        appState().AutenSql = auten;
        CrearCadenasConexion();
        const ConnectionSet &c = appState().Conexiones;
        QCOMPARE(c.Principal, prefix + "Initial Catalog=Brivane;Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.Master, prefix + "Initial Catalog=master;Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.EmpreConta, prefix + "Initial Catalog=EmpreConta;Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.Nomina, prefix + "Initial Catalog=" + nomina + ";Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.Renta, prefix + "Initial Catalog=" + renta + ";Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.Modelos, prefix + "Initial Catalog=Modelos;Data Source=EQUIPO\\BRIVANE");
        QCOMPARE(c.Empresas, prefix + "Initial Catalog=Empresas;Data Source=EQUIPO\\BRIVANE");
        const bv::ConnectionString cs = bv::ConnectionString::parse(c.Nomina);
        QCOMPARE(cs.catalog, nomina);
        QCOMPARE(cs.machine(), QString("EQUIPO"));
        QCOMPARE(cs.instance(), QString("BRIVANE"));
        QCOMPARE(cs.integrated, auten != "S");
        // the lower-case prefix of the attach routine reads the same
        QVERIFY(bv::ConnectionString::parse("provider=sqloledb.1;integrated security=sspi;persist security info=false;"
                                            "Data Source=X\\Y").integrated);
    }

    // Only this computer's names (".", "(local)" or its name in any case) with the existing
    // instance PRUEBA succeed; other machines, missing instances and names with a quote, non-ASCII
    // letters, dots, blanks, a leading digit or 17 characters fail.
    void probarConexion_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("ok");
        QTest::newRow("dot") << ".\\PRUEBA" << true;
        QTest::newRow("(local)") << "(local)\\PRUEBA" << true;
        QTest::newRow("this computer") << bv::computerName().toLower() + "\\PRUEBA" << true;
        QTest::newRow("another machine") << "OTRAMAQUINA\\PRUEBA" << false;
        // nothing is created for an instance this computer lacks, nor for a name no instance can have
        QTest::newRow("missing instance") << ".\\OTRA" << false;
        QTest::newRow("default instance missing") << "(local)" << false;
        QTest::newRow("quote") << ".\\PRU'EBA" << false;
        QTest::newRow("enye") << ".\\ESPAÑA" << false;
        QTest::newRow("euro") << ".\\PRUEBA€" << false;
        QTest::newRow("dots") << ".\\..\\PRUEBA" << false;
        QTest::newRow("blank") << ".\\PRU EBA" << false;
        QTest::newRow("digit first") << ".\\1PRUEBA" << false;
        QTest::newRow("17 characters") << ".\\ABCDEFGHIJKLMNOPQ" << false;
    }
    void probarConexion()
    {
        QFETCH(QString, server);
        QFETCH(bool, ok);
        // Captures the dialogs shown instead of displaying them; a failure must produce exactly
        // one message with flags 16.
        bv::ScriptedDialogs d;
        QCOMPARE(ProbarConexion(server, "S"), ok);
        if (ok) {
            QVERIFY(d.messages.isEmpty());
        } else {
            QCOMPARE(d.messages.size(), 1);
            QCOMPARE(d.messages[0].flags, 16);
            // a Spanish sentence that names the server
            QVERIFY2(d.messages[0].prompt.contains(QStringLiteral("No se puede conectar con el servidor SQL %1: no existe")
                                                       .arg(server)),
                     qPrintable(d.messages[0].prompt));
        }
        // the instance folder holds only the instance the fixture made
        QCOMPARE(QDir(fx->dir.path() + "/sql").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"PRUEBA"});
    }

    // Only the first start, the installer and the sample installation make instances.
    void createInstance_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::newRow("named") << ".\\Nueva_1$" << "Nueva_1$";
        QTest::newRow("default") << "(local)" << "MSSQLSERVER";
        QTest::newRow("bad name") << ".\\MAL'O" << "";
        QTest::newRow("other machine") << "OTRAMAQUINA\\NUEVA" << "";
    }
    // An empty folder marks a refused server: createInstance throws and no folder appears.
    // "(local)" is stored as MSSQLSERVER, a named instance keeps its name, and a second call on an
    // existing instance still leaves it usable.
    void createInstance()
    {
        QFETCH(QString, server);
        QFETCH(QString, folder);
        const QString cadena = bv::ConnectionString::build("S", "master", server);
        const auto cs = bv::ConnectionString::parse(cadena);
        if (folder.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().createInstance(cs));
            QCOMPARE(QDir(fx->dir.path() + "/sql").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"PRUEBA"});
            return;
        }
        bv::db::engine().createInstance(cs);
        QVERIFY(QFile::exists(fx->dir.path() + "/sql/" + folder + "/master.mdf"));
        bv::db::engine().createInstance(cs);  // again: nothing changes
        EjecutarSql("CREATE DATABASE Otra", cadena);
        QVERIFY(ExisteBaseDatos("Otra", cadena));
    }

    // The catalog keeps files inside the instance or the installation by relative path, so a
    // moved installation opens its own files; a file attached from elsewhere keeps its path.
    void catalogSurvivesMove()
    {
        // An installation folder is set so that files inside it can be recorded relative to it.
        const QString install = fx->dir.path() + "/gestor";
        QDir().mkpath(install + "/datos");
        bv::paths::setInstallFolder(install);
        const QString m = DbFixture::master();
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('001')", brivane);
        // a database file in the installation and one outside both
        const QString outside = QDir::tempPath() + "/bv_fuera_" + QString::number(QCoreApplication::applicationPid()) + ".mdf";
        const QString brivaneFile = bv::db::SqliteEngine::databaseFile(".\\PRUEBA", "Brivane");
        QVERIFY(QFile::copy(brivaneFile, install + "/datos/Comun.mdf"));
        QFile::remove(outside);
        QVERIFY(QFile::copy(brivaneFile, outside));
        // Attaching registers the copied files under new names in the master catalog.
        EjecutarSql("EXEC sp_attach_db @dbname = N'Comun', @filename1 = N'" + install + "/datos/Comun.mdf'", m);
        EjecutarSql("EXEC sp_attach_db @dbname = N'Fuera', @filename1 = N'" + outside + "'", m);
        // read through the server, the names are whole paths
        QCOMPARE(DbFixture::rows("SELECT name, filename FROM master..sysdatabases ORDER BY name", m),
                 (QStringList{"Brivane|" + fx->dir.path() + "/sql/PRUEBA/Brivane.mdf", "Comun|" + install + "/datos/Comun.mdf",
                              "Fuera|" + outside, "master|" + fx->dir.path() + "/sql/PRUEBA/master.mdf"}));
        {
            // kept relative where they lie inside the instance or the installation
            sqlite3 *cat = nullptr;
            // The catalog file is opened directly to see the form each path is stored in rather
            // than the form the server reports.
            QCOMPARE(sqlite3_open(QFile::encodeName(fx->dir.path() + "/sql/PRUEBA/master.mdf").constData(), &cat), SQLITE_OK);
            bv::db::registerSqliteFunctions(cat, "master");
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(cat, "SELECT group_concat(filename, '|') FROM (SELECT filename FROM sysdatabases ORDER BY dbid)", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                     "master.mdf|Brivane.mdf|{instalacion}/datos/Comun.mdf|" + outside);
            sqlite3_finalize(st);
            sqlite3_close(cat);
        }
        // All connections are closed before the folders are renamed.
        bv::db::engine().closeAll();

        // the installation and the fixed folder are copied elsewhere; the originals change
        const QString moved = fx->dir.path() + "/movida";
        QDir().mkpath(moved);
        QVERIFY(QDir().rename(install, moved + "/gestor"));
        QVERIFY(QDir().rename(fx->dir.path() + "/sql", moved + "/sql"));
        // Both the fixed folder and the installation folder now point at the moved copies; the
        // relative entries resolve against them, and the outside file is still found at its
        // absolute path.
        qputenv("DEDAZIRE_DIR", moved.toUtf8());
        bv::paths::setInstallFolder(moved + "/gestor");
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
        QCOMPARE(DbFixture::rows("SELECT usu FROM comun..usuarios", m), QStringList{"001"});
        QCOMPARE(DbFixture::rows("SELECT usu FROM fuera..usuarios", m), QStringList{"001"});
        QCOMPARE(bv::db::SqliteEngine::databaseFile(".\\PRUEBA", "Comun"), moved + "/gestor/datos/Comun.mdf");
        QCOMPARE(DbFixture::rows("SELECT filename FROM master..sysdatabases WHERE name = 'Comun'", m),
                 QStringList{moved + "/gestor/datos/Comun.mdf"});

        // a registered file that is gone is refused with the provider's message, not created
        bv::db::engine().closeAll();
        QVERIFY(QFile::remove(outside));
        // Each statement is run over the other connection: the cross-database query over master,
        // the plain one directly on Fuera. Both must fail with ErrConexion.
        for (const QString &sql : {QStringLiteral("SELECT usu FROM usuarios"), QStringLiteral("SELECT usu FROM fuera..usuarios")}) {
            try {
                EjecutarSql(sql, sql.contains("fuera") ? m : DbFixture::db("Fuera"));
                QFAIL("a missing file opened");
            } catch (const BvError &e) {
                QCOMPARE(e.numero(), bv::db::ErrConexion);
                QVERIFY2(e.descripcion().startsWith("No se puede abrir el archivo físico"), qPrintable(e.descripcion()));
            }
        }
        // The failed opens did not create a new file in place of the removed one.
        QVERIFY(!QFile::exists(outside));
        // The installation folder is cleared again so that later tests see none.
        bv::paths::setInstallFolder(QString());
    }

    // A catalog written with absolute paths (older instances) keeps working.
    void absoluteCatalogEntries()
    {
        // After closing everything, every non-master catalog row (dbid > 1) is rewritten with raw
        // SQL to an absolute path; the server must report it unchanged and still open the data.
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('001')", brivane);
        const QString file = bv::db::SqliteEngine::databaseFile(".\\PRUEBA", "Brivane");
        bv::db::engine().closeAll();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(fx->dir.path() + "/sql/PRUEBA/master.mdf").constData(), &db), SQLITE_OK);
        const QByteArray sql = "UPDATE sysdatabases SET filename = '" + file.toUtf8() + "' WHERE dbid > 1";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QCOMPARE(DbFixture::rows("SELECT filename FROM master..sysdatabases WHERE name = 'Brivane'", DbFixture::master()),
                 QStringList{file});
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
    }

    void deadServerErrors()
    {
        const QString dead = bv::ConnectionString::build("S", "Brivane", "OTRAMAQUINA\\X");
        try {
            HayRegistros("SELECT 1", dead);
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), bv::db::ErrConexion);
        }
        // the probes keep their Boolean but tell why
        std::optional<BvError> why;
        // The probe returns false and fills why with a connection error; isMissingObject tells it
        // apart from a missing table or column.
        QVERIFY(!ExisteCampo("usuarios", "usu", dead, why));
        QVERIFY(why.has_value());
        QCOMPARE(why->numero(), bv::db::ErrConexion);
        QVERIFY(!bv::db::isMissingObject(*why));
        QVERIFY(!ProbarColumna("usuarios", "usu", dead, why));
        QCOMPARE(why->numero(), bv::db::ErrConexion);
        // On a dead server BorrarTabla reports failure, whereas for a table that does not exist it
        // reports success (see borrarTabla).
        QVERIFY(!BorrarTabla("usuarios", dead));
    }

    // A failure of the database's file names the database, as a firm has a dozen of them.
    void fileFailureNamesTheDatabase()
    {
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('001')", brivane);
        const QString file = bv::db::SqliteEngine::databaseFile(".\\PRUEBA", "Brivane");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Overwriting the first 100 bytes leaves a file that is no longer a database, and the
        // error must name Brivane.
        QVERIFY(f.write(QByteArray(100, 'x')) == 100);  // the header, where the file says what it is
        f.close();
        try {
            HayRegistros("SELECT usu FROM usuarios", brivane);
            QFAIL("the damaged file was read");
        } catch (const BvError &e) {
            QVERIFY2(e.descripcion().startsWith("El fichero de la base de datos 'Brivane' no es una base de datos"),
                     qPrintable(e.descripcion()));
        }
    }

    void missingDatabase()
    {
        // A missing database throws on use but makes ExisteBaseDatos return false; the name
        // comparison ignores case on any connection.
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("SELECT 1", DbFixture::db("NoExiste")));
        QVERIFY(!ExisteBaseDatos("NoExiste", DbFixture::master()));
        QVERIFY(ExisteBaseDatos("brivane", DbFixture::master()));  // the server compares without case
        QVERIFY(ExisteBaseDatos("BRIVANE", brivane));
    }

    // ExisteCampo and ProbarColumna accept "*" as a test of the table alone, while ExisteColumna
    // needs a real column; an empty table still reports its columns, and names match in any case.
    void probes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("campo");
        QTest::addColumn<bool>("columna");
        QTest::newRow("missing table") << "noexiste" << "id" << false << false;
        QTest::newRow("empty table, existing column") << "vacia" << "id" << true << true;
        QTest::newRow("empty table, missing column") << "vacia" << "otra" << false << false;
        QTest::newRow("star tests the table") << "vacia" << "*" << true << false;
        QTest::newRow("column in another case") << "VACIA" << "NOM" << true << true;
    }
    void probes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, campo);
        QFETCH(bool, columna);
        std::optional<BvError> why;
        QCOMPARE(ExisteCampo(table, column, brivane, why), campo);
        // A false result carries a why that counts as a missing object, not a connection failure.
        if (!campo) QVERIFY(why && bv::db::isMissingObject(*why));
        QCOMPARE(ProbarColumna(table, column, brivane), campo);
        QCOMPARE(ExisteColumna(table, column, brivane), columna);
        QCOMPARE(ExisteTabla(table, brivane), table != "noexiste");
    }

    void borrarTabla()
    {
        // Dropping a table that does not exist counts as success; afterwards a plain DROP TABLE
        // throws with the provider's number.
        QVERIFY(BorrarTabla("noexiste", brivane));
        QVERIFY(BorrarTabla("vacia", brivane));
        QVERIFY(!ExisteTabla("vacia", brivane));
        try {
            EjecutarSql("DROP TABLE vacia", brivane);
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), -2147217865L);  // &H80040E37
        }
    }

    // Column names are looked up without regard to case, and a Null comes back as an invalid
    // QVariant, which SinNulo turns into an empty string and FechaValida into FechaCero. Reading
    // or moving past the end throws.
    void recordset()
    {
        EjecutarSql("INSERT INTO usuarios VALUES ('001', 'Administrador', NULL, 1)", brivane);
        EjecutarSql("INSERT INTO usuarios VALUES ('002', 'Ana', '15/03/2026', 0)", brivane);
        Recordset rs;
        AbrirConsulta(rs, "SELECT usu, nom, caduca, copias FROM usuarios ORDER BY usu", adOpenForwardOnly, brivane);
        QCOMPARE(rs.State(), 1);
        QCOMPARE(rs.fieldCount(), 4);
        QCOMPARE(rs.value("USU").toString(), QString("001"));
        QVERIFY(!rs.value("caduca").isValid());  // Null
        QCOMPARE(SinNulo(rs.value("caduca")), QString());
        QCOMPARE(FechaValida(rs.value("caduca")), FechaCero());
        rs.MoveNext();
        QCOMPARE(rs.value(1).toString(), QString("Ana"));
        QCOMPARE(FechaValida(rs.value("caduca")), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        QCOMPARE(SinNulo(rs.value("copias")), QString("0"));
        rs.MoveNext();
        QVERIFY(rs.EOF_());
        QVERIFY_THROWS_EXCEPTION(BvError, rs.value(0));
        QVERIFY_THROWS_EXCEPTION(BvError, rs.MoveNext());
        // opening again closes the previous rows first
        AbrirConsulta(rs, "SELECT nom FROM usuarios WHERE usu = '002'", adOpenStatic, brivane);
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY_THROWS_EXCEPTION(BvError, rs.value("usu"));
        CerrarConsulta(rs);
        QCOMPARE(rs.State(), 0);
        CerrarConsulta(rs);  // closing a closed recordset does nothing
        QVERIFY(HayRegistros("SELECT usu FROM usuarios", brivane));
        QVERIFY(!HayRegistros("SELECT usu FROM usuarios WHERE usu = '999'", brivane));
    }

    void sinNulo_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("number") << QVariant(5) << "5";
        QTest::newRow("decimal") << QVariant(2.5) << "2.5";
        QTest::newRow("text") << QVariant("abc") << "abc";
        // Dates come out as dd/mm/yyyy with no time part.
        QTest::newRow("date") << QVariant(QDateTime(QDate(2025, 1, 2), QTime(0, 0))) << "02/01/2025";
    }
    void sinNulo()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(SinNulo(value), text);
    }

    // Every empty, Null or zero-like value shown here maps to 30/12/1899 00:00, including
    // 01/01/1900; 02/01/1901 is kept as a real date, with its time when one is present.
    void fechaValida_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("date");
        const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("31/12/1899") << QVariant("31/12/1899") << zero;
        QTest::newRow("01/01/1900") << QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0))) << zero;
        QTest::newRow("null") << QVariant() << zero;
        QTest::newRow("empty") << QVariant("") << zero;
        QTest::newRow("time of the zero date") << QVariant("0:00:00") << zero;
        QTest::newRow("02/01/1901") << QVariant("02/01/1901") << QDateTime(QDate(1901, 1, 2), QTime(0, 0));
        QTest::newRow("date and time") << QVariant("25/12/2025 10:30:00") << QDateTime(QDate(2025, 12, 25), QTime(10, 30));
    }
    void fechaValida()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, date);
        QCOMPARE(FechaValida(value), date);
    }
    void fechaValidaRefusesOtherValues()
    {
        try {
            FechaValida(QVariant("mañana"));
            QFAIL("no error");
        } catch (const BvError &e) {
            // Text that cannot be read as a date throws BvError number 13 rather than returning
            // the zero date.
            QCOMPARE(e.numero(), 13L);
        }
    }

    void quoting()
    {
        // sqlQuote doubles each quote and wraps the result in quotes; sqlText only doubles them,
        // so "a''b'" becomes "a''''b''".
        QCOMPARE(bv::sqlQuote("O'Brien"), QString("'O''Brien'"));
        QCOMPARE(bv::sqlQuote(""), QString("''"));
        QCOMPARE(bv::sqlText("a''b'"), QString("a''''b''"));
        // a value with quotes goes in and comes back unchanged; the statement stays one statement
        const QString nasty = "x'; DROP TABLE usuarios; --";
        // The text reads back unchanged and usuarios still exists, so the injected DROP never ran.
        EjecutarSql("INSERT INTO usuarios (usu, nom) VALUES ('003', " + bv::sqlQuote(nasty) + ")", brivane);
        QCOMPARE(DbFixture::rows("SELECT nom FROM usuarios WHERE nom = " + bv::sqlQuote(nasty), brivane), QStringList{nasty});
        QVERIFY(ExisteTabla("usuarios", brivane));
    }

    void versionSqlServer()
    {
        QCOMPARE(VersionSqlServer(DbFixture::master()), QString("8.0"));
    }

    void leerRegistro()
    {
        // This registry key reads as empty here.
        QCOMPARE(LeerRegistro(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Microsoft\\Microsoft Sql Server\\80\\Tools\\ClientSetup", "SqlPath"),
                 QString());
    }

    void transactions()
    {
        {
            // Uncommitted changes are visible on the same connection inside the transaction and
            // are rolled back when it leaves scope.
            bv::db::Transaction t(brivane);
            EjecutarSql("INSERT INTO usuarios (usu) VALUES ('010')", brivane);
            QVERIFY(HayRegistros("SELECT usu FROM usuarios WHERE usu = '010'", brivane));
        }  // not committed
        QVERIFY(!HayRegistros("SELECT usu FROM usuarios WHERE usu = '010'", brivane));
        bv::db::Transaction t(brivane);
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('011')", brivane);
        t.commit();
        QVERIFY(HayRegistros("SELECT usu FROM usuarios WHERE usu = '011'", brivane));
    }

    // Create, list, detach, attach a shipped copy, drop.
    void databases()
    {
        const QString m = DbFixture::master();
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('001')", brivane);
        const QString file = bv::db::SqliteEngine::databaseFile(".\\PRUEBA", "Brivane");
        QVERIFY(QFile::exists(file));
        QVERIFY(file.endsWith("Brivane.mdf"));
        QCOMPARE(DbFixture::rows("SELECT name FROM master.dbo.sysdatabases ORDER BY name", m),
                 (QStringList{"Brivane", "master"}));
        // a second database of the same name is refused, and so is a name that is a path
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("CREATE DATABASE brivane", m));
        // A name that is a path is refused, and no file appears outside the instance folder.
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("CREATE DATABASE [../fuera]", m));
        QVERIFY(!QFile::exists(fx->dir.path() + "/sql/fuera.mdf"));

        // Detaching removes the catalog entry but keeps the file.
        EjecutarSql("EXEC sp_detach_db 'Brivane'", m);
        QVERIFY(!ExisteBaseDatos("Brivane", m));
        QVERIFY(QFile::exists(file));
        const QString datos = fx->dir.path() + "/datos";
        QDir().mkpath(datos);
        QVERIFY(QFile::copy(file, datos + "/Comun.mdf"));
        // Only the .mdf is copied; the log file named in @filename2 does not exist, and the attach
        // still succeeds.
        EjecutarSql("EXEC sp_attach_db @dbname = N'Comun', @filename1 = N'" + datos + "/Comun.mdf'," +
                        "@filename2 = N'" + datos + "/Comun_log.ldf'", m);
        QVERIFY(ExisteBaseDatos("COMUN", m));
        QCOMPARE(DbFixture::rows("SELECT usu FROM comun..usuarios", m), QStringList{"001"});
        // attaching a file that is not a database fails and lists nothing
        QFile junk(datos + "/Malo.mdf");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("esto no es una base de datos");
        junk.close();
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("EXEC sp_attach_db @dbname = N'Malo', @filename1 = N'" + datos +
                                                          "/Malo.mdf'", m));
        QVERIFY(!ExisteBaseDatos("Malo", m));

        // Dropping an attached database also deletes its file.
        EjecutarSql("DROP DATABASE Comun", m);
        QVERIFY(!ExisteBaseDatos("Comun", m));
        QVERIFY(!QFile::exists(datos + "/Comun.mdf"));
    }

    // The progress callback returns true to carry on; both backup and restore must end by
    // reporting 100.
    void backupAndRestore()
    {
        EjecutarSql("INSERT INTO usuarios (usu, nom, caduca) VALUES ('001', 'Núñez', '31/12/2025')", brivane);
        const QString copy = fx->dir.path() + "/Brivane_C.bak";
        QList<int> seen;
        auto progress = [&](int p) { seen << p; return true; };
        const bv::ConnectionString server = bv::ConnectionString::parse(DbFixture::master());
        bv::db::engine().backup(server, "Brivane", copy, progress);
        QVERIFY(QFile::exists(copy));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 100);

        // Changes made after the backup, a deleted row and a dropped table, must both be undone by
        // the restore.
        EjecutarSql("DELETE FROM usuarios", brivane);
        EjecutarSql("DROP TABLE vacia", brivane);
        seen.clear();
        bv::db::engine().restore(server, "Brivane", copy, progress);
        QCOMPARE(seen.last(), 100);
        QCOMPARE(DbFixture::rows("SELECT usu, nom, caduca FROM usuarios", brivane), QStringList{"001|Núñez|31/12/2025"});
        QVERIFY(ExisteTabla("vacia", brivane));

        // restore into a database the server lacks creates it
        bv::db::engine().restore(server, "Copia", copy);
        QVERIFY(ExisteBaseDatos("Copia", DbFixture::master()));
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", DbFixture::db("Copia")), QStringList{"001"});

        // the statements do the same
        EjecutarSql("BACKUP DATABASE [Brivane] TO DISK = N'" + fx->dir.path() + "/b2.bak' WITH INIT", DbFixture::master());
        EjecutarSql("DELETE FROM usuarios", brivane);
        EjecutarSql("RESTORE DATABASE Brivane FROM DISK = '" + fx->dir.path() + "/b2.bak' WITH REPLACE", DbFixture::master());
        QVERIFY(HayRegistros("SELECT usu FROM usuarios", brivane));
    }

    // An 8,192-byte file of junk and a missing file are both refused before the database is
    // touched.
    void restoreRefusesBadCopies()
    {
        EjecutarSql("INSERT INTO usuarios (usu) VALUES ('001')", brivane);
        const QString bad = fx->dir.path() + "/malo.bak";
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        f.close();
        const bv::ConnectionString server = bv::ConnectionString::parse(DbFixture::master());
        QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().restore(server, "Brivane", bad));
        QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().restore(server, "Brivane", fx->dir.path() + "/no.bak"));
        // the database is untouched
        QCOMPARE(DbFixture::rows("SELECT usu FROM usuarios", brivane), QStringList{"001"});
        // a backup stopped half way leaves no file
        QVERIFY_THROWS_EXCEPTION(BvError, bv::db::engine().backup(server, "Brivane", fx->dir.path() + "/x.bak",
                                                                  [](int) { return false; }));
        QVERIFY(!QFile::exists(fx->dir.path() + "/x.bak"));
    }

    // A table export pair read back by BULK INSERT into a table built from its format file.
    void exportAndBulkInsert()
    {
        EjecutarSql("INSERT INTO usuarios VALUES ('001', 'O''Neill', '31/12/2025', 1)", brivane);
        EjecutarSql("INSERT INTO usuarios VALUES ('002', 'Ana', NULL, 0)", brivane);
        const QString fmt = fx->dir.path() + "/Usu.fmt", dat = fx->dir.path() + "/Usu.dat";
        bv::db::engine().exportPair(bv::ConnectionString::parse(DbFixture::master()),
                                    "SELECT * FROM brivane..usuarios WHERE usu = '001'", "brivane..usuarios", fmt, dat);
        QFile f(fmt);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
        QCOMPARE(lines[0], QString("8.0"));
        QCOMPARE(lines[1], QString("4"));
        // the fixed positions the bulk-load layer reads: type at 9, length at 31, name at 71
        QCOMPARE(lines[2].mid(8, 14).trimmed(), QString("SQLNCHAR"));
        // A length of 6 is nvarchar(3) at two bytes per character.
        QCOMPARE(lines[2].mid(30, 4).trimmed(), QString("6"));
        QCOMPARE(lines[2].mid(70, 15).trimmed(), QString("usu"));
        QCOMPARE(lines[4].mid(8, 14).trimmed(), QString("SQLDATETIME"));
        QCOMPARE(lines[5].mid(8, 14).trimmed(), QString("SQLINT"));
        QCOMPARE(lines[5].mid(70, 15).trimmed(), QString("copias"));

        const QString emp = DbFixture::create("EmpreConta");
        // The table's columns follow the format file's order; caduca is SMALLDATETIME here.
        EjecutarSql("CREATE TABLE tempCopias ([usu] NVARCHAR(3),[nom] NVARCHAR(30),[caduca] SMALLDATETIME,[copias] INT)", emp);
        EjecutarSql("BULK INSERT tempCopias FROM '" + dat + "'WITH (CODEPAGE = 'RAW',DATAFILETYPE = 'widenative',"
                    "FORMATFILE = '" + fmt + "')", emp);
        // Only row 001 was exported, because of the WHERE clause, and the doubled quote in O'Neill
        // comes back as a single one.
        QCOMPARE(DbFixture::rows("SELECT usu, nom, caduca, copias FROM tempCopias", emp),
                 QStringList{"001|O'Neill|31/12/2025|1"});
        // A data file that does not exist makes BULK INSERT throw.
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("BULK INSERT tempCopias FROM '" + fx->dir.path() + "/no.dat'", emp));
    }

    // The logical names come from the backup file's base name: a data row with the copy's path and
    // type D, and a log row with an empty path and type L.
    void fileList()
    {
        const QString copy = fx->dir.path() + "/Brivane_C.bak";
        EjecutarSql("BACKUP DATABASE Brivane TO DISK = '" + copy + "'", DbFixture::master());
        QCOMPARE(DbFixture::rows("RESTORE FILELISTONLY FROM DISK='" + copy + "'", DbFixture::master()),
                 (QStringList{"Brivane_C|" + copy + "|D", "Brivane_C_log||L"}));
    }

    // The choice is read from MotorSql in section Confi of the machine settings file; a missing
    // key or an unknown value gives SQLite, and "odbc" matches ODBC in any case.
    void engineChoice_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("engine");
        QTest::newRow("missing key") << "" << "SQLite";
        QTest::newRow("SQLite") << "SQLite" << "SQLite";
        QTest::newRow("odbc in any case") << "odbc" << "ODBC";
        QTest::newRow("unknown value") << "Oracle" << "SQLite";
    }
    void engineChoice()
    {
        QFETCH(QString, value);
        QFETCH(QString, engine);
        // Clears the cached choice so that engine() reads the settings file again.
        bv::db::resetEngineChoice();
        if (!value.isEmpty()) QVERIFY(GrabarIni("Confi", "MotorSql", value, bv::paths::machineSettingsFile()));
        QCOMPARE(bv::db::engine().name(), engine);
    }
};

QTEST_GUILESS_MAIN(TstBaseDatos)
#include "tst_basedatos.moc"
