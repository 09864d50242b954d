// The agenda's start-up: launch line, computer-name filter, the task table, the start-up
// routine's error handling and its one-copy lock.

#include "agendatestdb.h"
#include "cerrojodejado.h"
#include "dialogs.h"
#include "paths.h"
#include "singleinstance.h"

// Each slot is a QtTest case run in declaration order. The "_data" slots supply rows for the slot
// of the same name.
class TstAgendaArranque : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every case, so the code, server and connection string set by one launch line
    // never leak into the next case.
    void init() { resetAgendaState(); }

    void launchLine_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("cadena");
        // Expected prefix for an uppercase "S" flag: a SQL login as sa on the Brivane catalog,
        // with the server appended after "Data Source=".
        const QString sa = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=kd7243m;"
                                          "Initial Catalog=Brivane;Data Source=");
        // Expected prefix for any other flag: integrated Windows security, with the same catalog
        // and server.
        const QString win = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                           "Initial Catalog=Brivane;Data Source=");
        QTest::newRow("plain") << "001|S|PC1\\BRIVANE" << "001" << "PC1\\BRIVANE" << sa + "PC1\\BRIVANE";
        // Blanks around the "|" separators are trimmed from each field.
        QTest::newRow("blanks") << "001 | S | PC1\\BRIVANE" << "001" << "PC1\\BRIVANE" << sa + "PC1\\BRIVANE";
        // A lowercase "s" gives the integrated login, so only an uppercase "S" selects the sa
        // login.
        QTest::newRow("lower s") << "002|s|PC1\\BRIVANE" << "002" << "PC1\\BRIVANE" << win + "PC1\\BRIVANE";
        // Fields past the third are ignored.
        QTest::newRow("extra fields") << "003|N|SRV\\X|más" << "003" << "SRV\\X" << win + "SRV\\X";
    }
    void launchLine()
    {
        QFETCH(QString, linea);
        LeerLineaComandos(linea);
        QTEST(AgendaState.CodUsu, "usuario");
        QTEST(AgendaState.NomServidor, "servidor");
        QTEST(AgendaState.CadenaConexion, "cadena");
        // The launch line carries only the user's code; the name stays empty until read from the
        // database.
        QCOMPARE(AgendaState.NomUsu, QString());
    }

    void noLine()
    {
        // The override is set only around the call and unset at once, so later cases see the real
        // computer name. From "pc-01" the expected server is "PC01\BRIVANE": the dash is dropped
        // and the name is upper-cased.
        qputenv("BRIVANE_COMPUTERNAME", "pc-01");
        LeerLineaComandos(QString());
        qunsetenv("BRIVANE_COMPUTERNAME");
        // With no line at all: user 001 named "Usuario", the sa login, and this computer's BRIVANE
        // instance.
        QCOMPARE(AgendaState.CodUsu, QStringLiteral("001"));
        QCOMPARE(AgendaState.NomUsu, QStringLiteral("Usuario"));
        QCOMPARE(AgendaState.NomServidor, QStringLiteral("PC01\\BRIVANE"));
        QVERIFY(AgendaState.CadenaConexion.contains(QStringLiteral("User ID=sa;")));
        QVERIFY(AgendaState.CadenaConexion.endsWith(QStringLiteral("Data Source=PC01\\BRIVANE")));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Only letters a–z, A–Z and digits survive. "Año-2010 b" loses the ñ, the dash and the
        // space and gives "Ao2010b"; the underscore, Ñ and dot go the same way in the last row.
        QTest::newRow("accents and signs") << "Año-2010 b" << "Ao2010b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("case kept") << "Pc_Ñu.9" << "Pcu9";
    }
    void filter()
    {
        QFETCH(QString, texto);
        QTEST(SoloAlfanumericos(texto), "esperado");
    }

    void tableCreatedAndUpgraded()
    {
        // The fixture is built without the table, so this call creates it and the check sees the
        // newer Fecha_aviso column.
        AgendaTestDb db(false);
        CrearTablaTareas();
        QVERIFY(ProbarColumna(QStringLiteral("tareas"), QStringLiteral("Fecha_aviso"), db.cadena()));
        // An old table without usu: the starting user gets every row, once.
        db.ejecutar(QStringLiteral("DROP TABLE tareas"));
        db.ejecutar(QStringLiteral("Create table tareas ( id int NULL,Asunto nvarchar(100) NULL)"));
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, Asunto) VALUES (1, 'a')"));
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, Asunto) VALUES (2, 'b')"));
        // Started as 007 over a table without usu: the upgrade adds the column and gives every row
        // to 007.
        LeerLineaComandos(QStringLiteral("007|S|") + db.servidor());
        CrearTablaTareas();
        QCOMPARE(db.filas(QStringLiteral("SELECT id, usu FROM tareas ORDER BY id")),
                 (QStringList{QStringLiteral("1|007"), QStringLiteral("2|007")}));
        // A later start by 008 changes nothing, so the fill happens only while the column is new.
        LeerLineaComandos(QStringLiteral("008|S|") + db.servidor());
        CrearTablaTareas();
        QCOMPARE(db.filas(QStringLiteral("SELECT DISTINCT usu FROM tareas")), QStringList{QStringLiteral("007")});
    }

    void startUpReportsAndGoesOn()
    {
        AgendaTestDb db(false);
        resetAgendaState();
        bv::ScriptedDialogs dlg;
        bool mostrado = false;
        // A two-field line has no server field. Main still returns true and calls the show
        // callback after reporting its errors.
        QVERIFY(Main(QStringLiteral("002|S"), [&] { mostrado = true; }));
        // The short line: a subscript error with an empty server; the table step then fails
        // on the provisional connection string and is reported too; the windows still open.
        QVERIFY(mostrado);
        QCOMPARE(AgendaState.CodUsu, QStringLiteral("002"));
        QCOMPARE(AgendaState.LineaComandos, QStringLiteral("002|S"));
        // The table step's failure may add further messages; only the first one, the subscript
        // error with the program's title, is checked.
        QVERIFY(dlg.standards.size() >= 1);
        QCOMPARE(dlg.standards.first().text, QStringLiteral("Subíndice fuera del intervalo "));
        QCOMPARE(dlg.standards.first().title, QStringLiteral("VaZov"));
        // Releases the single-instance lock so the next case can start Main again.
        bv::agenda::liberarInstancia();
    }

    // The launch line carries the user's code only: the name shown comes from the main
    // database, and a name that cannot be read leaves it empty without a message.
    void userNameFromTheMainDatabase_data()
    {
        QTest::addColumn<bool>("tabla");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("listed") << true << QStringLiteral("María López");
        QTest::newRow("no users table") << false << QString();
    }
    void userNameFromTheMainDatabase()
    {
        QFETCH(bool, tabla);
        QFETCH(QString, nombre);
        AgendaTestDb db(false);
        if (tabla) {
            db.ejecutar(QStringLiteral("CREATE TABLE usuarios (usu nvarchar(3), nom nvarchar(50))"));
            db.ejecutar(QStringLiteral("INSERT INTO usuarios (usu, nom) VALUES ('002', N'María López')"));
            db.ejecutar(QStringLiteral("INSERT INTO usuarios (usu, nom) VALUES ('001', 'Administrador')"));
        }
        resetAgendaState();
        bv::ScriptedDialogs dlg;
        // Only 002 is looked up. With no usuarios table the name stays empty.
        QVERIFY(Main(QStringLiteral("002|S|") + db.servidor(), [] {}));
        QCOMPARE(AgendaState.NomUsu, nombre);
        // Neither row may show a message, including when the name cannot be read.
        QVERIFY(dlg.standards.isEmpty());
        bv::agenda::liberarInstancia();
    }

    void startUpError87EndsSilently()
    {
        AgendaTestDb db(false);
        bv::ScriptedDialogs dlg;
        bool mostrado = false;
        // The show callback throws error 87. Main then returns false without any dialog, yet the
        // task table was already made before the windows opened.
        QVERIFY(!Main(QStringLiteral("001|S|") + db.servidor(), [&] {
            mostrado = true;
            throw BvError(87, QStringLiteral("x"), QStringLiteral("x"));
        }));
        QVERIFY(mostrado);
        QVERIFY(dlg.standards.isEmpty());
        QVERIFY(ProbarColumna(QStringLiteral("tareas"), QStringLiteral("id"), db.cadena()));
        bv::agenda::liberarInstancia();
    }

    void secondStartAsksTheFirst()
    {
        AgendaTestDb db(false);
        bv::ScriptedDialogs dlg;
        // The test holds the single-instance lock under the same name the agenda uses, so Main
        // must find the first copy and ask it to show itself.
        bv::SingleInstance primera(QStringLiteral("vazov"));
        QVERIFY(primera.tryStart());
        QSignalSpy spy(&primera, &bv::SingleInstance::showRequested);
        bool mostrado = false;
        QVERIFY(!Main(QStringLiteral("001|S|") + db.servidor(), [&] { mostrado = true; }));
        // The request may arrive before wait() starts, so an already recorded signal also passes.
        QVERIFY(spy.wait(10000) || spy.count() == 1);
        QVERIFY(!mostrado);
        QVERIFY(!bv::agenda::instancia());
        // The second start stops before the table step and exits with code 0, since asking the
        // first copy counts as success.
        QVERIFY(!ProbarColumna(QStringLiteral("tareas"), QStringLiteral("id"), db.cadena()));
        QVERIFY(dlg.standards.isEmpty());
        QCOMPARE(bv::agenda::codigoSalidaArranque(), 0);
    }

    // A folder at the lock's name is no agenda running, and an agenda open on another computer
    // (its lock written a moment ago on a shared home) cannot be brought forward from here: the
    // start says so, opens nothing and fails.
    void lockThatCannotBeMadeIsSaid_data()
    {
        QTest::addColumn<bool>("otroEquipo");
        QTest::addColumn<QString>("texto");  // %1 the lock file
        QTest::newRow("a folder at its name")
            << false << "No se puede comprobar si el programa ya está abierto en este equipo: '%1' es una carpeta.";
        QTest::newRow("an agenda open on another computer")
            << true
            << "El programa ya está abierto en el equipo OTROPC (lo indica el fichero %1). Si no está abierto en ese "
               "equipo, borre ese fichero.";
    }
    void lockThatCannotBeMadeIsSaid()
    {
        QFETCH(bool, otroEquipo);
        QFETCH(QString, texto);
        AgendaTestDb db(false);
        bv::ScriptedDialogs dlg;
        // The agenda's lock lives in the fixed folder under the name "vazov.lock"; each row puts
        // something at that name before the start.
        const QString cerrojo = bv::paths::fixedFolder() + QStringLiteral("/vazov.lock");
        if (otroEquipo)
            QVERIFY(bv::test::dejarCerrojo(cerrojo, bv::test::lineasDeOtroEquipo(QStringLiteral("OTROPC"))));
        else
            QVERIFY(QDir().mkdir(cerrojo));
        bool mostrado = false;
        QVERIFY(!Main(QStringLiteral("001|S|") + db.servidor(), [&] { mostrado = true; }));
        // Exactly one error message with flags 16, exit code 1, and nothing opened or created.
        QCOMPARE(dlg.standards.size(), 1);
        QCOMPARE(dlg.standards.first().text, texto.arg(cerrojo));
        QCOMPARE(dlg.standards.first().flags, 16);
        QCOMPARE(dlg.standards.first().title, QStringLiteral("VaZov"));
        QCOMPARE(bv::agenda::codigoSalidaArranque(), 1);
        QVERIFY(!mostrado);
        QVERIFY(!bv::agenda::instancia());
        QVERIFY(!ProbarColumna(QStringLiteral("tareas"), QStringLiteral("id"), db.cadena()));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstAgendaArranque)
#include "tst_agenda_arranque.moc"
