// Schema scripts: the statement splitter, and every script run on the embedded engine.

#include "basedatos.h"
#include "clock.h"
#include "esquema.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Server name placed in every connection string built by cadena() and handed to
// createSchemaDatabase. Against the embedded engine, the instance that initTestCase creates from
// cadena({}) is reached through it.
const QString kServer = QStringLiteral("(local)\\PRUEBAS");

// Builds the connection string for `database` on kServer, with "S" as the first argument.
// initTestCase calls it with an empty database to bring up the engine instance itself.
QString cadena(const QString &database)
{
    return bv::ConnectionString::build(QStringLiteral("S"), database, kServer);
}

// The rows of a query, each row's columns joined by "|", Null as "NULL".
QStringList rows(const QString &sql, const QString &database)
{
    // A forward-only cursor is enough because each row is read once, from the first row to EOF.
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena(database));
    QStringList out;
    while (!rs.EOF_()) {
        QStringList cols;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            // Null is written as NULL so an expected row can tell it from an empty text. For
            // example, "001|Administrador||NULL|1|0|1" has an empty Pass but a null Caduca.
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        // A row's columns joined with '|', so the callers compare whole rows as single strings,
        // and copyAddressStatements can cut the first column back out with section().
        out << cols.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    // The recordset is closed only after EOF is reached, so the returned list holds every row of
    // the query in the order the server sent them.
    CerrarConsulta(rs);
    return out;
}

} // namespace

// QtTest runs initTestCase before any other slot and the rest in declaration order, so the
// databases persist across slots and across data rows. For example, statementsRun's setup rows run
// before copyAddressStatements, which therefore deletes clientes before re-inserting client 5. The
// databases, the environment variable and the fixed clock are all undone only in cleanupTestCase.
class TstEsquema : public QObject
{
    Q_OBJECT

private slots:
    void splitStatements_data();
    void splitStatements();
    void everyScriptIsEmbedded();
    void unknownScriptIsEmpty();

    // On the embedded engine: every database built from its script, then the statements
    // the programs run against it.
    void initTestCase();
    void cleanupTestCase();
    void statementsRun_data();
    void statementsRun();
    void copyAddressStatements_data();
    void copyAddressStatements();
    void registerRebuild();
    void newerInvoicingMark();
    void existingDatabaseIsLeftAlone();

private:
    // Temporary directory that holds the engine's files for the whole run. Its removal follows the
    // test object's lifetime, and initTestCase fails at once if it could not be created.
    QTemporaryDir m_dir;
    // Failures gathered in initTestCase, so one run reports every broken script or sample
    // statement instead of stopping at the first.
    QStringList m_failures;
};

void TstEsquema::splitStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("statements");

    // A line holding only GO ends a statement, and the trailing GO leaves no empty statement
    // behind.
    QTest::newRow("go lines") << "CREATE TABLE a (x int)\nGO\nCREATE TABLE b (y int)\nGO\n"
                              << QStringList{"CREATE TABLE a (x int)", "CREATE TABLE b (y int)"};
    // GO is matched in any case, with surrounding blanks, with a CRLF ending and with a repeat
    // count. "Go 3" only separates: SELECT 2 still appears once.
    QTest::newRow("go in any case, blanks and count")
        << "SELECT 1\n  go  \r\nSELECT 2\nGo 3\nSELECT 3"
        << QStringList{"SELECT 1", "SELECT 2", "SELECT 3"};
    // Semicolons separate too. The empty piece between ";\n;" is dropped, and each statement is
    // trimmed.
    QTest::newRow("semicolons") << "SELECT 1; SELECT 2;\n;SELECT 3"
                                << QStringList{"SELECT 1", "SELECT 2", "SELECT 3"};
    // GOOD on its own line is not a separator, so the three lines stay one statement with their
    // newlines.
    QTest::newRow("words that begin with go")
        << "SELECT a\nGOOD\nFROM t\nGO\n"
        << QStringList{"SELECT a\nGOOD\nFROM t"};
    // Inside single quotes, neither ';' nor a GO line splits. The doubled quote in 'O''Brien;'
    // keeps the text open past the semicolon.
    QTest::newRow("semicolon and go inside a quoted text")
        << "INSERT INTO t VALUES ('a;b', 'O''Brien;', 'x\nGO\ny')\nGO"
        << QStringList{"INSERT INTO t VALUES ('a;b', 'O''Brien;', 'x\nGO\ny')"};
    // Bracketed and double-quoted names shield ';' like texts do. Only the bare semicolon after
    // "t" splits.
    QTest::newRow("semicolon inside quoted names")
        << "SELECT [a;b], \"c;d\" FROM t;SELECT 2"
        << QStringList{"SELECT [a;b], \"c;d\" FROM t", "SELECT 2"};
    QTest::newRow("comments are dropped")
        << "-- heading; not a statement\nSELECT 1 -- trailing; note\nFROM t /* a; b\nGO */ WHERE x = 1\nGO"
        << QStringList{"SELECT 1 \nFROM t   WHERE x = 1"};
    QTest::newRow("a dash inside a text is no comment")
        << "SELECT '--x', '/*' FROM t"
        << QStringList{"SELECT '--x', '/*' FROM t"};
    // Input that is only comments, blanks and separators gives an empty list, not a list holding
    // one empty string.
    QTest::newRow("only comments and blanks") << "-- nothing\n\nGO\n;\n" << QStringList{};
    // An unclosed quote runs to the end of the input, so the semicolon inside it does not split.
    QTest::newRow("unterminated text stays whole") << "SELECT 'abc; def"
                                                   << QStringList{"SELECT 'abc; def"};
}

void TstEsquema::splitStatements()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, statements);
    // The comparison covers order, count and exact whitespace of every statement.
    QCOMPARE(bv::splitStatements(sql), statements);
}

void TstEsquema::everyScriptIsEmbedded()
{
    // The sample script is checked along with the schema scripts. Each must give at least one
    // statement.
    QStringList names = bv::schemaScriptNames();
    names << bv::sampleScriptName();
    for (const QString &name : names) {
        const QStringList statements = bv::schemaStatements(name);
        QVERIFY2(!statements.isEmpty(), qPrintable(name));
        // Asking with the name plus ".SQL" must give the same statements, so the upper-case
        // extension is accepted as an alias of the bare name.
        QCOMPARE(bv::schemaStatements(name + ".SQL"), statements);
        for (const QString &s : statements) {
            // a GO or a comment left inside would reach the server
            QVERIFY2(!s.contains("\nGO", Qt::CaseInsensitive) && !s.contains("--"),
                     qPrintable(name + ": " + s));
        }
    }
}

void TstEsquema::unknownScriptIsEmpty()
{
    // An unknown name, a name with a parent-directory part and an empty name each give empty
    // results rather than an error.
    QVERIFY(bv::schemaScriptText("nada").isEmpty());
    QVERIFY(bv::schemaStatements("../schema/brivane").isEmpty());
    QVERIFY(bv::schemaStatements("").isEmpty());
}

void TstEsquema::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points DEDAZIRE_DIR at the temporary directory before the engine kind is set and the
    // instance is created.
    qputenv("DEDAZIRE_DIR", m_dir.path().toLocal8Bit());
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    bv::db::engine().createInstance(bv::ConnectionString::parse(cadena({})));
    // Fixes the clock at 10 March 2025, 09:30 for the whole run; cleanupTestCase undoes it.
    bv::Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));

    // Yearly and per-company databases get sample suffixes.
    const QHash<QString, QString> suffix{{"nomina", "25"}, {"renta", "24"},
                                         {"empresa_con", "1"}, {"empresa_osi", "1"},
                                         {"empresa_fac", "1"}};
    // Additive scripts are skipped here. empresas_nueva runs only in newerInvoicingMark, so its
    // column X is absent until that test.
    for (const bv::SchemaScript &s : bv::schemaScripts()) {
        if (s.additive)
            continue;  // empresas_nueva: newerInvoicingMark()
        // A database name containing %1 gets the script's suffix from the table above; a script
        // not in the table gets an empty suffix from value(). The suffixes match the names the
        // rows below use, such as Nomina25, Renta24 and BvCon1.
        const QString db = s.database.contains("%1") ? s.database.arg(suffix.value(s.name))
                                                     : s.database;
        try {
            // A false return aborts initTestCase at once through QVERIFY. A thrown BvError is only
            // recorded, with its help text, so the remaining scripts still run.
            QVERIFY(bv::createSchemaDatabase(s.name, db, kServer, "S"));
        } catch (const BvError &e) {
            m_failures << s.name + ": " + e.descripcion() + "\n  " + e.ayuda();
        }
    }
    // The sample statements run only after every schema database exists. They go through the
    // Brivane connection, one by one, and each failure is recorded with the statement that caused
    // it.
    for (const QString &st : bv::schemaStatements(bv::sampleScriptName())) {
        try {
            EjecutarSql(st, cadena("Brivane"));
        } catch (const BvError &e) {
            m_failures << "muestra: " + e.descripcion() + "\n  " + st;
        }
    }
    // One failure here fails initTestCase, and QtTest then runs none of the other slots.
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join("\n")));
}

void TstEsquema::cleanupTestCase()
{
    // Closes the engine's connections before resetting the clock that initTestCase fixed.
    bv::db::engine().closeAll();
    bv::Clock::reset();
}

void TstEsquema::statementsRun_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // Only users with mostrar = 1 are listed, plus 001 always. The expected rows fix the sample
    // data these later rows build on.
    QTest::newRow("login list")
        << "Brivane" << QStringList{}
        << "SELECT usu,nom,Pass,Caduca,Mostrar,bloqueo,copias FROM Usuarios WHERE mostrar = 1 or usu = '001' ORDER BY usu"
        << QStringList{"001|Administrador||NULL|1|0|1", "002|María López Sánchez||NULL|1|0|1",
                       "003|Javier Ruiz Ortega||NULL|1|0|0"};
    // These updates persist for later rows in Brivane. User 003 stays blocked with password QWE.
    // Only the year of caduca is compared, so the day/month reading of '10/03/2027' does not
    // matter.
    QTest::newRow("password change and user data")
        << "Brivane"
        << QStringList{"UPDATE usuarios SET pass = 'QWE', caduca = '10/03/2027' Where usu = '003' ",
                       "UPDATE usuarios SET bloqueo = 1 Where usu = '003'"}
        << "Select pass,year(caduca),bloqueo,copias from usuarios Where usu = '003'"
        << QStringList{"QWE|2027|1|0"};
    // The largest numeric user code is 4 although login list shows three users. A fourth user,
    // hidden by the mostrar filter, exists, and existingDatabaseIsLeftAlone counts the same four
    // rows.
    QTest::newRow("new user code")
        << "Brivane" << QStringList{}
        << "SELECT MAX(cast([Usuarios].[Usu] as bigint) ) AS T FROM [Usuarios] "
        << QStringList{"4"};
    QTest::newRow("user name taken, any case")
        << "Brivane" << QStringList{}
        << "Select usu From Usuarios Where Upper(nom) = 'JAVIER RUIZ ORTEGA'" << QStringList{"003"};
    QTest::newRow("mail settings row of the user")
        << "Brivane"
        << QStringList{"INSERT INTO confmail (Email,Smtp,Puerto,Ssl,outlook,VisMsg,Usuario,Password,Portal,Apli,CodUsu) VALUES ('a@b.es','smtp.b.es','465','1','0','0','a@b.es','x','0','G','002')"}
        << "SELECT Email,Smtp,Puerto,Ssl,Usuario,Password,Outlook,VisMsg FROM ConfMail WHERE Apli = 'G' And CodUsu='002'"
        << QStringList{"a@b.es|smtp.b.es|465|1|a@b.es|x|0|0"};
    QTest::newRow("mail settings table is of the last generation")
        << "Brivane" << QStringList{}
        << "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='ConfMail' AND COLUMN_NAME IN ('VisMsg','CodUsu')"
        << QStringList{"VisMsg", "CodUsu"};
    QTest::newRow("register is of the last generation")
        << "Brivane" << QStringList{}
        << "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='empresas' AND COLUMN_NAME IN ('m','baja_G')"
        << QStringList{"m", "baja_G"};
    // Joins the register to the union of Brivane's and EmpreConta's addresses. The two trailing
    // spaces in the company names come from empty ape2 and nom joined with ' '.
    QTest::newRow("register list of the administrator")
        << "Brivane" << QStringList{}
        << "SELECT emp_cod,emp_nif,(dir_ape1 + ' '+ dir_ape2+ ' ' + dir_nom ) as dir_raz,emp_osi,emp_con "
           "FROM brivane.dbo.empresas e left Join ( (select dir_nif,dir_ndir,Dir_Ape1,Dir_Ape2,Dir_nom,Dir_sig,Dir_dom,dir_num,dir_pis,dir_pue,dir_esc,Dir_cpo,dir_pro,Dir_tel,dir_movil,Dir_fax,dir_web,dir_pob,dir_email "
           " FROM brivane.dbo.direccio)  UNION (select dir_nif,dir_ndir,Dir_Ape1,Dir_Ape2,Dir_nom,Dir_sig,Dir_dom,dir_num,dir_pis,dir_pue,dir_esc,Dir_cpo,dir_pro,Dir_tel,dir_movil,Dir_fax,dir_web,dir_pob,dir_email "
           " FROM Empreconta.dbo.dircon  WHERE dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) not in (SELECT dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) FROM brivane.dbo.direccio)) "
           " ) d on d.dir_nif =e.emp_nif and d.dir_ndir=e.emp_ndir WHERE 1=1 order by emp_cod "
        << QStringList{"1|A28471639|CONSTRUCCIONES HERMANOS GARCÍA, S.A.  |NULL|2",
                       "2|B03925146|PANADERÍA LA ESPIGA, S.L.  |NULL|3",
                       "3|B46382917|ASESORÍA MARTÍNEZ Y ASOCIADOS, S.L.  |NULL|1",
                       "4|20481937T|SORIANO PASCUAL ELENA|2|NULL",
                       "5|48296173Z|FERNÁNDEZ GIL LUCÍA|1|NULL",
                       "6|73014582R|ROMERO BLASCO ANTONIO|NULL|NULL"};
    // The smallest accounting code among the rows with that tax id and apli 'C' is 2.
    QTest::newRow("accounting code of a tax id")
        << "EmpreConta" << QStringList{}
        << "SELECT min(emp_cod) as emp_cod FROM empreconta.dbo.empconta where emp_cif='A28471639' And apli ='C'"
        << QStringList{"2"};
    QTest::newRow("client search")
        << "EmpreConta" << QStringList{}
        << "SELECT Dir_Nif as Cif,Dir_NDir as Num, Dir_Prin as Prin, dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom As Nombre, "
           "Dir_raz as [Nombre comercial],dir_tel as Telefono,Dir_pob as Población,Dir_pro as Provincia From empreconta.dbo.dirCon dircon "
           "WHERE isnull(dir_Baja,'')<>'S' And dir_nif not in('CONTADO','REGULARIZ','RETENCION')  AND (Dir_nom LIKE '%hermanos%' or Dir_ape1 LIKE '%hermanos%' OR "
           "Dir_ape2 LIKE '%hermanos%' or Dir_raz LIKE '%hermanos%' OR Dir_Nif like '%hermanos%');"
        << QStringList{"A28471639|0|S|CONSTRUCCIONES HERMANOS GARCÍA, S.A.  |Hermanos García|914780235|Madrid|Madrid"};
    // The LEFT JOIN keeps companies without a permisos row with NULL flags. Only company 3 matches
    // the inserted row, giving deneg 1 and lectura 0.
    QTest::newRow("permissions page, accounting")
        << "EmpreConta"
        << QStringList{"INSERT INTO brivane.dbo.permisos(emp,usu,apli,regimen,deneg,lectura) VALUES ('3','002','C','',1,0)"}
        << "SELECT Emp_cod,(dircon.dir_ape1 + ' ' + dircon.dir_ape2 + ' ' + dircon.dir_nom) As Nom,deneg,lectura FROM empconta "
           "Inner join empreconta.dbo.dircon dircon on empconta.emp_cif = dircon.dir_nif AND empconta.ndir = dircon.dir_ndir "
           "LEFT JOIN brivane.dbo.permisos permisos ON empconta.emp_cod = permisos.emp And permisos.apli = empconta.apli And permisos.usu = '002' "
           "WHERE empconta.apli ='C' ORDER BY 1"
        << QStringList{"1|ASESORÍA MARTÍNEZ Y ASOCIADOS, S.L.  |NULL|NULL",
                       "2|CONSTRUCCIONES HERMANOS GARCÍA, S.A.  |NULL|NULL",
                       "3|PANADERÍA LA ESPIGA, S.L.  |1|0"};
    QTest::newRow("agenda month days")
        << "Brivane" << QStringList{}
        << "SELECT day(fecha_comienzo) as dia FROM Tareas WHERE usu = '001' AND Month(Fecha_Comienzo)  = 3 And year(Fecha_Comienzo) = 2025 group by  day(fecha_comienzo) Order by day(fecha_comienzo)"
        << QStringList{"11", "12"};
    QTest::newRow("next task number")
        << "Brivane" << QStringList{}
        << "SELECT MAX(cast([tareas].[Id] as bigint) ) AS T FROM [tareas] " << QStringList{"2"};
    // Pivots one row per tax id into a column per regime using max(case ...). A and T have no
    // company, so they come out NULL.
    QTest::newRow("payroll codes by regime")
        << "Nomina25"
        << QStringList{"INSERT INTO empresas (empcod, regimen, empcif, ndir) VALUES ('007','G','B46382917',0)",
                       "INSERT INTO empresas (empcod, regimen, empcif, ndir) VALUES ('012','M','B46382917',0)"}
        << "SELECT max(case when regimen='G' then empcod else null end) as G,max(case when regimen='A' then empcod else null end) as A,"
           "max(case when regimen='T' then empcod else null end) as T,max(case when regimen='M' then empcod else null end) as M "
           "FROM nomina25.dbo.empresas WHERE empcif ='B46382917' group by empcif "
        << QStringList{"007|NULL|NULL|012"};
    QTest::newRow("income-tax declarant")
        << "Renta24"
        << QStringList{"INSERT INTO personal (dec, cod, ndir) VALUES ('48296173Z', 1, 0)"}
        << "SELECT dec FROM Renta24.dbo.personal WHERE dec = '48296173Z'" << QStringList{"48296173Z"};
    // Lists the user tables of Modelos in name order, leaving out the three excluded names.
    QTest::newRow("forms tables of a copy")
        << "Modelos" << QStringList{}
        << "SELECT name FROM modelos..sysobjects WHERE xtype='U' And name <> 'dtproperties' And name <> 'linsop' and name <> 'act390' ORDER BY name"
        << QStringList{"Cer190", "Mod110", "Mod111", "Mod190", "Mod200A"};
    QTest::newRow("accounting company: chart of accounts")
        << "BvCon1"
        << QStringList{"INSERT INTO [plan] (pla_cuenta, pla_titulo) VALUES ('430', 'Clientes')"}
        << "SELECT * FROM Bvcon1..[plan]" << QStringList{"430|Clientes"};
    QTest::newRow("modules company: client accounts")
        << "BvOsi1"
        << QStringList{"INSERT INTO mayor (may_cuenta, may_titulo, may_nif, ndir, May_Baja) VALUES ('4300001', 'Librería Soriano', '20481937T', 0, NULL)",
                       "INSERT INTO mayor (may_cuenta, may_titulo, may_nif, ndir, May_Baja) VALUES ('4300002', 'Baja', 'X', 0, 'S')"}
        << "SELECT may_nif as Nif,may_titulo as nombre FROM bvOSI1.dbo.Mayor WHERE (may_cuenta like '40%' Or may_cuenta like '41%' Or "
           "may_cuenta like '43%' Or may_cuenta like '44%' Or may_cuenta like '49%' ) AND (isnull(May_Baja,'')<>'S')"
        << QStringList{"20481937T|Librería Soriano"};
    QTest::newRow("invoicing company: client address")
        << "BvEmp1"
        << QStringList{"INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli) VALUES (5, '20481937T', 0)"}
        << "SELECT dir_email as email FROM clientes inner join empreconta.dbo.Dircon direccio on clientes.cli_Nif = direccio.dir_nif and "
           "clientes.cli_ndircli = direccio.dir_ndir where cli_cod =5"
        << QStringList{"elena@libreriasoriano.es"};
    // The DELETE removes every year up to 2009, so only the 2010 row of the two inserted survives.
    QTest::newRow("investments kept by year: the restore replaces up to the copy's year")
        << "BvCon1"
        << QStringList{"INSERT INTO reginv (reg_ano, reg_cta, reg_imp) VALUES (2008, '2130001', 100)",
                       "INSERT INTO reginv (reg_ano, reg_cta, reg_imp) VALUES (2010, '2130001', 50)",
                       "DELETE FROM reginv WHERE reg_ano <= 2009"}
        << "SELECT reg_ano, reg_imp FROM reginv" << QStringList{"2010|50"};
    // Worker 0070001 leaves in 1899, at or below 1900, so it counts as active. Worker 0070002
    // leaves in 2021, below year(getdate()), so it is dropped and only one worker is returned.
    QTest::newRow("payroll workers of a company")
        << "Brivane"
        << QStringList{"INSERT INTO nomina25.dbo.datos (opecod, regimen, opedni, ndir) VALUES ('0070001','G','73014582R',0)",
                       "INSERT INTO nomina25.dbo.personal (opecod, regimen, opebaj) VALUES ('0070001','G','31/12/1899')",
                       "INSERT INTO nomina25.dbo.datos (opecod, regimen, opedni, ndir) VALUES ('0070002','G','48296173Z',0)",
                       "INSERT INTO nomina25.dbo.personal (opecod, regimen, opebaj) VALUES ('0070002','G','30/06/2021')"}
        << "SELECT distinct direccio.dir_nif as nif,(direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + direccio.dir_nom) as nombre "
           "FROM Nomina25.dbo.datos datos INNER JOIN Nomina25.dbo.personal personal ON datos.opecod = personal.opecod "
           "AND datos.regimen = personal.regimen AND Datos.regimen = 'G' "
           "INNER JOIN Brivane.dbo.Direccio direccio ON datos.opedni = direccio.Dir_Nif AND datos.ndir = direccio.dir_ndir "
           "Where Datos.Regimen = 'G' And Datos.opecod LIKE '007%' And (year(personal.opebaj) <= 1900 Or year(personal.opebaj) >= year(getdate()))"
        << QStringList{"73014582R|ROMERO BLASCO ANTONIO"};
    // 48296173Z comes from the "income-tax declarant" row, which runs earlier on the same Renta24
    // table. It has no permisos row for user 002, so its deneg is NULL.
    QTest::newRow("permissions page, income tax")
        << "Renta24"
        << QStringList{"INSERT INTO personal (dec, cod, ndir) VALUES ('20481937T', 3, 0)",
                       "INSERT INTO brivane.dbo.permisos(emp,dec,cod,usu,apli,regimen,deneg,lectura) VALUES ('','20481937T','3','002','R','',1,'')"}
        << "SELECT personal.dec,personal.cod,(dircon.dir_ape1 + ' ' + dircon.dir_ape2 + ' ' + dircon.dir_nom) As Nom,deneg FROM personal "
           "INNER JOIN empreconta.dbo.dircon dircon on personal.dec = dircon.dir_nif And personal.ndir = dircon.dir_ndir  "
           "LEFT JOIN brivane.dbo.permisos ON personal.cod = brivane.dbo.permisos.cod And personal.dec = brivane.dbo.permisos.dec "
           "And brivane.dbo.permisos.usu = '002'ORDER BY  1"
        << QStringList{"20481937T|3|SORIANO PASCUAL ELENA|1", "48296173Z|1|FERNÁNDEZ GIL LUCÍA|NULL"};
    // 'a05' finds 'A05', so comparisons on this column ignore case.
    QTest::newRow("activity headings")
        << "Comun"
        << QStringList{"INSERT INTO Epigrages (epi_cod, epi_des) VALUES ('A05', 'Comercio menor')"}
        << "SELECT epi_des FROM comun.dbo.Epigrages WHERE epi_cod = 'a05'" << QStringList{"Comercio menor"};
}

void TstEsquema::statementsRun()
{
    QFETCH(QString, database);
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // Setup statements run in order on the row's database before the query. A BvError from any of
    // them, or from the query, becomes a test failure carrying its description.
    try {
        for (const QString &st : setup)
            EjecutarSql(st, cadena(database));
        QCOMPARE(rows(query, database), expected);
    } catch (const BvError &e) {
        QFAIL(qPrintable(e.descripcion()));
    }
}

void TstEsquema::newerInvoicingMark()
{
    // The newer invoicing program is told apart by column X of TraspaDir.
    const QString emp = cadena("EmpreConta");
    // The "*" check must pass and X must be absent before empresas_nueva runs, because
    // initTestCase skipped the additive scripts.
    QVERIFY(ExisteCampo("Empresas.dbo.TraspaDir", "*", emp));
    QVERIFY(!ExisteCampo("Empresas.dbo.TraspaDir", "X", emp));
    // The script runs through the Empresas connection, while the checks read the same table from
    // EmpreConta by its three-part name.
    for (const QString &st : bv::schemaStatements("empresas_nueva"))
        EjecutarSql(st, cadena("Empresas"));
    QVERIFY(ExisteCampo("Empresas.dbo.TraspaDir", "X", emp));
}

void TstEsquema::existingDatabaseIsLeftAlone()
{
    // An existing database makes createSchemaDatabase return false. The count of four users shows
    // nothing was wiped or rebuilt.
    QVERIFY(!bv::createSchemaDatabase("brivane", "Brivane", kServer, "S"));
    QCOMPARE(rows("SELECT count(*) FROM usuarios", "Brivane"), QStringList{"4"});

    // Run again by hand, the first statement fails and names itself.
    try {
        // runSchema does not check for existing tables, so its first CREATE fails. The BvError's
        // help text carries the statement that failed.
        bv::runSchema("brivane", cadena("Brivane"));
        QFAIL("the tables already exist");
    } catch (const BvError &e) {
        QVERIFY2(e.ayuda().startsWith("CREATE TABLE usuarios"), qPrintable(e.ayuda()));
    }
}

void TstEsquema::copyAddressStatements_data()
{
    // The address statements of the copies read nearly every table of the programs.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("nifs");

    // emp_cod 1 with apli 'C' is B46382917 in the sample data, and A28471639 comes from the
    // inserted mayor row. The DELETE leaves no other account from this database.
    QTest::newRow("accounting company")
        << "BvCon1"
        << QStringList{"DELETE FROM mayor",
                       "INSERT INTO mayor (may_cuenta, may_titulo, may_nif, ndir) VALUES ('4000001', 'Proveedor', 'A28471639', 0)"}
        << "SELECT DISTINCT * from empreconta..dircon Where((dir_nif in (select emp_cif from empreconta..empconta where emp_cod = 1 And apli ='C')) And (dir_ndir in (select ndir from empreconta..empconta where emp_cod = 1 And apli = 'C'))) or ((dir_nif in (select com_nif from empreconta..comuneros where com_emp = 1 And apli = 'C')) And (dir_ndir in (select com_ndir from empreconta..comuneros where com_emp = 1 And apli = 'C'))) Or ((dir_nif in (select dia_nif from Bvcon1..diario where len(dia_nif) > 0 and dia_nif is not null)) And (dir_ndir in (select ndir from Bvcon1..diario where len(dia_nif) > 0 and dia_nif is not null))) or ((dir_nif in (select may_nif from Bvcon1..mayor where len(may_nif) > 0 and may_nif is not null)) And (dir_ndir in (select ndir from Bvcon1..mayor where len(may_nif) > 0 and may_nif is not null)))"
        << QStringList{"A28471639", "B46382917"};
    // Both tables are emptied first. clientes already holds client 5 from statementsRun, which
    // QtTest runs earlier.
    QTest::newRow("invoicing company")
        << "BvEmp1"
        << QStringList{"DELETE FROM empresas.dbo.empresas WHERE emp_cod = 1",
                       "INSERT INTO empresas.dbo.empresas (emp_cod, emp_nom, emp_cif, emp_ndir) VALUES (1, 'Panadería La Espiga', 'B03925146', 0)",
                       "DELETE FROM clientes",
                       "INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli) VALUES (5, '20481937T', 0)"}
        << "SELECT DISTINCT * from empreconta..DirCon Where ((dir_nif+Cast(dir_ndir as Nvarchar) in (select emp_cif+Cast(emp_ndir as Nvarchar) from empresas..empresas where emp_cod = 1))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select cli_nif+Cast(cli_ndircli as Nvarchar) from bvemp1..clientes))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select cli_repnif+Cast(cli_ndirrep as Nvarchar) from bvemp1..clientes))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_n2comp+Cast(trans_ndir2c as Nvarchar) from bvemp1..doctrans))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_ncvta+Cast(trans_ndircv as Nvarchar) from bvemp1..doctrans ))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_nvend+Cast(trans_ndirv as Nvarchar) from bvemp1..doctrans))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_n2vend+Cast(trans_ndir2v as Nvarchar) from bvemp1..doctrans))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select mat_nvend+Cast(mat_ndirv as Nvarchar) from bvemp1..DocMat))) "
        << QStringList{"20481937T", "B03925146"};
    // DocMat and DocBaja each contribute one NIF, through mat_nifcond and baja_nifa.
    QTest::newRow("invoicing company, vehicle documents")
        << "BvEmp1"
        << QStringList{"INSERT INTO DocMat (mat_num, mat_nifcond, mat_ndircond) VALUES (1, '73014582R', 0)",
                       "INSERT INTO DocBaja (baja_num, baja_nifa, baja_ndira) VALUES (1, '48296173Z', 0)"}
        << "SELECT DISTINCT * from empreconta..dircon Where ((dir_nif + Cast(dir_ndir as Nvarchar) in (select mat_nifcond + Cast(mat_ndircond as Nvarchar) from bvemp1..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select mat_nifrenting + rtrim(ltrim(Cast(mat_ndirrenting as Nvarchar))) from bvemp1..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select mat_nif2t + rtrim(ltrim(Cast(mat_ndir2t as Nvarchar))) from bvemp1..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select mat_nif3t + rtrim(ltrim(Cast(mat_ndir3t as Nvarchar))) from bvemp1..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select baja_nifa + rtrim(ltrim(Cast(baja_ndira as Nvarchar))) from bvemp1..DocBaja))) "
        << QStringList{"48296173Z", "73014582R"};
    // The famili row with fam_per 0 is excluded by fam_per > 0, so B46382917 is missing from the
    // result. 20481937T comes from famili and 48296173Z from personal.
    QTest::newRow("income tax")
        << "Renta24"
        << QStringList{"DELETE FROM personal", "DELETE FROM famili",
                       "INSERT INTO personal (dec, cod, ndir) VALUES ('48296173Z', 1, 0)",
                       "INSERT INTO famili (dec, fam_per, fam_nif, ndir) VALUES ('48296173Z', 1, '20481937T', 0)",
                       "INSERT INTO famili (dec, fam_per, fam_nif, ndir) VALUES ('48296173Z', 0, 'B46382917', 0)"}
        << "SELECT DISTINCT * FROM empreconta..dircon WHERE (((dir_nif IN (SELECT fam_nif FROM Renta24..famili WHERE fam_per > 0 )) And (dir_ndir IN (SELECT ndir FROM Renta24..famili WHERE  fam_per > 0 ))) )OR (((dir_nif IN (SELECT dec FROM Renta24..personal )) And (dir_ndir IN (SELECT ndir FROM Renta24..personal ))))"
        << QStringList{"20481937T", "48296173Z"};
}

void TstEsquema::copyAddressStatements()
{
    QFETCH(QString, database);
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, nifs);
    try {
        for (const QString &st : setup)
            EjecutarSql(st, cadena(database));
        QStringList found;
        // Every query reads empreconta..dircon, so it runs on EmpreConta whatever the row's
        // database. Only the first column of each row is kept.
        for (const QString &row : rows(query, "EmpreConta"))
            found << row.section(QLatin1Char('|'), 0, 0);
        // DISTINCT gives no order, so the NIFs are sorted. Digits sort before letters, giving
        // "20481937T" before "B03925146".
        found.sort();
        QCOMPARE(found, nifs);
    } catch (const BvError &e) {
        QFAIL(qPrintable(e.descripcion()));
    }
}

void TstEsquema::registerRebuild()
{
    // The register rebuilt from every program's companies (all four sources usable).
    const QString baja = "case when (isnull(year(%1.emp_baja),1900) = 1900 OR %1.emp_baja > '01/01/'+ "
                         "convert(nvarchar,year(getdate()))) then 'N' else 'S' end";
    // The same test on empfecb, applied per regime inside the payroll grouping. It yields one
    // column per regime, such as baja_G.
    const QString bajaNom = ",max(case when regimen='%1' then case when (isnull(year(empfecb),1900) = 1900 OR "
                            "empfecb > '01/01/'+ convert(nvarchar,year(getdate()))) then 'N' else 'S' end "
                            "else null end) as baja_%1";
    // A full join across the five sources, matched on the first tax id already found. IDENTITY
    // numbers the rows in emp_nif order, which gives the codes 1 to 6 below.
    const QString into =
        "SELECT IDENTITY(int, 1,1) AS emp_cod, "
        "coalesce(o.emp_cif,c.emp_cif,N.empcif,F.emp_cif,R.dec,null)  as emp_nif, "
        "coalesce(o.ndir,c.ndir,n.ndir,f.emp_ndir,r.ndir,null)  as emp_ndir, "
        "o.emp_cod as emp_osi,c.emp_cod as emp_con," + baja.arg("o") + " as baja_osi," + baja.arg("c") + " as baja_con,"
        "g,a,t,m,baja_G,baja_A,baja_T,baja_M,"
        "f.emp_cod as emp_fac," + baja.arg("f") + " as baja_fac,"
        "CASE WHEN isnull(r.dec,'') = '' THEN 'N' ELSE 'S' END as emp_ren "
        "Into empresas_tmp From "
        " empreconta.dbo.Empconta c full join empreconta.dbo.Empconta o  on c.emp_cif=o.emp_cif AND c.apli='C' AND o.apli='O' "
        " full join (Select n.empcif,max(case when regimen='G' then empcod else null end) as G"
        ",max(case when regimen='A' then empcod else null end) as A"
        ",max(case when regimen='T' then empcod else null end) as T"
        ",max(case when regimen='M' then empcod else null end) as M"
        + bajaNom.arg("G") + bajaNom.arg("A") + bajaNom.arg("T") + bajaNom.arg("M") +
        ",min(ndir) as ndir from nomina25.dbo.empresas n group by n.empcif) as  n on coalesce(c.emp_cif,o.emp_cif)=n.empcif "
        " full join  empresas.dbo.empresas f on coalesce(c.emp_cif,o.emp_cif, n.empcif, '')=F.emp_cif "
        " full join  renta24.dbo.personal r on coalesce(c.emp_cif,o.emp_cif, n.empcif, F.emp_cif, '')=R.dec "
        " WHERE ((" + baja.arg("o") + " <>'S' and o.emp_cod is not null) or (" + baja.arg("c") + " <>'S' and c.emp_cod is not null)"
        " Or  (" + baja.arg("f") + " <>'S' and f.emp_cod is not null)"
        " Or  (baja_G <>'S' and g is not null) Or (baja_A <>'S' and a is not null) Or (baja_T <>'S' and t is not null)"
        " Or (baja_M <>'S' and m is not null)  Or  (r.dec is not null) ) "
        " And (c.apli ='C' or c.apli is null) and (o.apli ='O' or o.apli is null) order by emp_nif";
    try {
        for (const QString &st : {
                 // These deletes and inserts replace what earlier slots left in the payroll,
                 // invoicing and income-tax tables, so the rebuilt register depends only on these
                 // rows and the sample data.
                 QStringLiteral("DELETE FROM nomina25.dbo.empresas"),
                 QStringLiteral("INSERT INTO nomina25.dbo.empresas (empcod, regimen, empcif, ndir, empfecb) VALUES ('007','G','B46382917',0,NULL)"),
                 QStringLiteral("INSERT INTO nomina25.dbo.empresas (empcod, regimen, empcif, ndir, empfecb) VALUES ('003','A','A28471639',0,'15/06/2020')"),
                 QStringLiteral("DELETE FROM empresas.dbo.empresas"),
                 QStringLiteral("INSERT INTO empresas.dbo.empresas (emp_cod, emp_nom, emp_cif, emp_ndir) VALUES (1, 'Panadería La Espiga', 'B03925146', 0)"),
                 QStringLiteral("DELETE FROM renta24.dbo.personal"),
                 QStringLiteral("INSERT INTO renta24.dbo.personal (dec, cod, ndir) VALUES ('48296173Z', 1, 0)"),
                 QStringLiteral("INSERT INTO renta24.dbo.personal (dec, cod, ndir) VALUES ('73014582R', 1, 0)")})
            EjecutarSql(st, cadena("Brivane"));
        // empresas_tmp is dropped first because SELECT ... INTO creates it. It is dropped again
        // afterwards, so a rerun starts clean.
        QVERIFY(BorrarTabla("empresas_tmp", cadena("Brivane")));
        EjecutarSql(into, cadena("Brivane"));
        // A28471639 keeps its row through the accounting company even though its regime A left in
        // 2020, before this year, so baja_A is 'S'. B46382917's regime G has a null date, giving
        // 'N'. The two declarants inserted into personal show emp_ren 'S'.
        QCOMPARE(rows("SELECT emp_cod,emp_nif,emp_ndir,emp_osi,emp_con,baja_osi,baja_con,g,a,baja_G,baja_A,"
                      "emp_fac,baja_fac,emp_ren FROM empresas_tmp order by emp_nif", "Brivane"),
                 (QStringList{"1|20481937T|0|2|NULL|N|N|NULL|NULL|NULL|NULL|NULL|N|N",
                              "2|48296173Z|0|1|NULL|N|N|NULL|NULL|NULL|NULL|NULL|N|S",
                              "3|73014582R|0|NULL|NULL|N|N|NULL|NULL|NULL|NULL|NULL|N|S",
                              "4|A28471639|0|NULL|2|N|N|NULL|003|NULL|S|NULL|N|N",
                              "5|B03925146|0|NULL|3|N|N|NULL|NULL|NULL|NULL|1|N|N",
                              "6|B46382917|0|NULL|1|N|N|007|NULL|N|NULL|NULL|N|N"}));
        QVERIFY(BorrarTabla("empresas_tmp", cadena("Brivane")));
    } catch (const BvError &e) {
        QFAIL(qPrintable(e.descripcion()));
    }
}

QTEST_GUILESS_MAIN(TstEsquema)
#include "tst_esquema.moc"
