// T-SQL as the programs write it, run on a real embedded instance: the rows that come back.
#include "dbfixture.h"

#include "clock.h"
#include "traductor.h"

// Each test runs T-SQL text through EjecutarSql, AbrirConsulta or DbFixture::rows against two
// databases made for it, and checks the rows, column types or errors that come back. Rows are
// compared as strings with fields joined by '|' and NULL written as "NULL".
class TstTraductor : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    // The values returned by DbFixture::create for the two databases. They are passed as the
    // connection argument to EjecutarSql, AbrirConsulta and DbFixture::rows.
    QString brivane, empreconta;

private slots:
    // QtTest calls this before every test function and before every data row. Each row therefore
    // starts from the same two databases, and a row's setup statement cannot change what later
    // rows see.
    void init()
    {
        fx = std::make_unique<DbFixture>();
        // GETDATE must give a known instant for the date rows to have fixed answers. At 01/02/2025
        // 9:30, task 2 (09:00–10:00 that day) is running, and task 1 (31/01 10:00–11:00) is over.
        bv::Clock::setFixed(QDateTime(QDate(2025, 2, 1), QTime(9, 30)));
        // The names are mixed case, while the statements write brivane, Empreconta or EMPRECONTA.
        // The rows that name them in other cases rely on database names matching without regard to
        // case.
        brivane = DbFixture::create(QStringLiteral("Brivane"));
        empreconta = DbFixture::create(QStringLiteral("EmpreConta"));
        // The rows cover several cases. 222B has a NULL second surname and a lowercase 's' in
        // dir_Baja. 333C uses INSERT without INTO, an N'' literal and a doubled quote. Spanish
        // letters appear in Ñ, ñ and Í. Task dates are written both day-first and in ISO form, so
        // both forms must be read as the same kind of date.
        const QStringList b = {
            "CREATE TABLE [direccio] ([dir_nif] [nvarchar] (15) COLLATE Modern_Spanish_CI_AS NULL, [dir_ndir] [int] NULL, "
            "[dir_ape1] [nvarchar] (30) NULL, [dir_ape2] [nvarchar] (30) NULL, [dir_nom] [nvarchar] (30) NULL, "
            "[dir_Baja] [nvarchar] (1) NULL) ON [PRIMARY]",
            "INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom) VALUES ('111A', 1, 'Muñoz', 'Pérez', 'Ana')",
            "INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_Baja) VALUES ('222B', 1, 'Ñandú', NULL, 'Luis', 's')",
            "INSERT direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom) VALUES (N'333C', 2, 'Nuñez', 'O''Brien', 'Eva')",
            "INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom) VALUES ('444D', 1, 'Oliva', 'Ruiz', 'Íñigo')",
            "CREATE TABLE tareas (id int NOT NULL, usu nvarchar(3) NULL, fecha_comienzo datetime NULL, fecha_fin datetime NULL, "
            "aviso int NULL, tiempo_aviso int NULL, fecha_aviso datetime NULL, estado nvarchar(1) NULL)",
            "INSERT INTO tareas VALUES (1, '001', '31/01/2025 10:00:00', '31/01/2025 11:00:00', 1, 15, '31/01/2025 10:00:00', 'P')",
            "INSERT INTO tareas VALUES (2, '001', '01/02/2025 09:00:00', '01/02/2025 10:00:00', 1, 45, '01/02/2025 09:00:00', 'P')",
            "INSERT INTO tareas VALUES (3, '002', '2025-01-15 08:00:00', '2025-01-15 08:30:00', 0, 0, NULL, 'F')"};
        // Setup statements run one at a time. A failure throws BvError out of init, and the test
        // fails before any row runs.
        for (const QString &s : b) EjecutarSql(s, brivane);
        // Only 111A appears in both dircon and direccio, and 555E appears only here. In empconta,
        // company 2 left before 2025 and company 3 leaves in February 2025. The GETDATE, join and
        // CASE rows depend on these values.
        const QStringList e = {
            "CREATE TABLE dircon (dir_nif nvarchar(15) NULL, dir_ndir tinyint NULL, dir_nom nvarchar(30) NULL)",
            "INSERT INTO dircon VALUES ('111A', 1, 'Ana Conta')",
            "INSERT INTO dircon VALUES ('555E', 1, 'Pablo Conta')",
            "CREATE TABLE empconta (emp_cod int NULL, emp_cif nvarchar(15) NULL, apli nvarchar(1) NULL, emp_baja datetime NULL)",
            "INSERT INTO empconta VALUES (1, '111A', 'C', NULL)",
            "INSERT INTO empconta VALUES (2, '555E', 'C', '15/12/2024')",
            "INSERT INTO empconta VALUES (3, '111A', 'O', '20/02/2025')"};
        for (const QString &s : e) EjecutarSql(s, empreconta);
    }
    // Dropping the fixture before the clock reset ensures that neither the databases nor the fixed
    // time outlive the test.
    void cleanup()
    {
        fx.reset();
        bv::Clock::reset();
    }

    // Each row gives the database to connect to, an optional statement run first, the query, and
    // the exact rows expected, in order.
    void rows_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");

        // The statement runs with master as the current database and reaches both others by name,
        // once with dbo and once with an empty schema part. Only 111A is in both tables.
        QTest::newRow("two databases in one statement")
            << "master" << ""
            << "SELECT d.dir_nif, c.dir_nom FROM brivane.dbo.direccio d INNER JOIN empreconta..dircon c "
               "ON d.dir_nif = c.dir_nif ORDER BY d.dir_nif"
            << QStringList{"111A|Ana Conta"};
        // apli = 'C' keeps companies 1 and 2. The LEFT JOIN keeps 2 even though 555E has no
        // direccio row.
        QTest::newRow("four-part column names")
            << "Brivane" << ""
            << "SELECT empreconta.dbo.empconta.emp_cod FROM empreconta.dbo.empconta LEFT JOIN brivane.dbo.direccio "
               "ON empreconta.dbo.empconta.emp_cif = brivane.dbo.direccio.dir_nif WHERE empreconta.dbo.empconta.apli ='C' "
               "ORDER BY emp_cod"
            << QStringList{"1", "2"};
        // 222B's NULL second surname makes the whole concatenation NULL, not a shorter text.
        QTest::newRow("+ joins texts, NULL gives NULL")
            << "Brivane" << "" << "SELECT dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom As Nombre FROM direccio ORDER BY dir_nif"
            << QStringList{"Muñoz Pérez Ana", "NULL", "Nuñez O'Brien Eva", "Oliva Ruiz Íñigo"};
        // For 333C dir_ndir is 2, so 2 + 1 * 2 = 4 and 2 - 1 + 10 = 11. This shows + as numeric
        // addition with normal precedence.
        QTest::newRow("+ adds numbers")
            << "Brivane" << "" << "SELECT dir_ndir + 1 * 2, dir_ndir - 1 + 10 FROM direccio WHERE dir_nif = '333C'"
            << QStringList{"4|11"};
        // Text plus cast number gives '111A1' on both sides. '555E1' has no direccio row, so only
        // one row comes back.
        QTest::newRow("+ of a text and a cast number")
            << "Brivane" << ""
            << "SELECT dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) FROM direccio WHERE dir_nif + "
               "rtrim(ltrim(Cast(dir_ndir as Nvarchar))) IN (SELECT dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) "
               "FROM Empreconta.dbo.dircon)"
            << QStringList{"111A1"};
        // With DESC order, the first two of 111A–444D are 444D and 333C.
        QTest::newRow("TOP")
            << "Brivane" << "" << "Select top 2 dir_nif From direccio ORDER BY dir_nif DESC" << QStringList{"444D", "333C"};
        QTest::newRow("TOP in a subquery")
            << "Brivane" << ""
            << "SELECT dir_nif FROM direccio WHERE dir_nif IN (SELECT TOP 1 dir_nif FROM direccio ORDER BY dir_nif) "
            << QStringList{"111A"};
        // 222B is dropped even though its dir_Baja is a lowercase 's'. The comparison with 'S'
        // ignores case.
        QTest::newRow("ISNULL")
            << "Brivane" << "" << "SELECT ISNULL(dir_ape2, '-') FROM direccio WHERE isnull(dir_Baja,'')<>'S' ORDER BY dir_nif"
            << QStringList{"Pérez", "O'Brien", "Ruiz"};
        // '01/02/2025' must be read day-first as 1 February. Only task 2 starts on or after it.
        QTest::newRow("dates across a month boundary")
            << "Brivane" << "" << "SELECT id FROM tareas WHERE fecha_comienzo >= '01/02/2025' ORDER BY fecha_comienzo"
            << QStringList{"2"};
        // Tasks 1 (31/01) and 3 (15/01, written in ISO form) must sort as dates. Comparing them as
        // strings would not give this order.
        QTest::newRow("dates before a month boundary in date order")
            << "Brivane" << "" << "SELECT id FROM tareas WHERE fecha_comienzo < '01/02/2025' ORDER BY fecha_comienzo DESC"
            << QStringList{"1", "3"};
        // The expected value shows how a date with a time is written back: day first, hour without
        // a leading zero.
        QTest::newRow("MAX of a date column")
            << "Brivane" << "" << "SELECT MAX(fecha_comienzo) FROM tareas" << QStringList{"01/02/2025 9:00:00"};
        // '0:00:00' becomes midnight of 01/01/1900 and '' becomes 0. A midnight value is written
        // back as the date alone, with no time.
        QTest::newRow("a blank text into a number column is 0, a time alone into a date column is of 01/01/1900")
            << "Brivane"
            << "UPDATE Tareas SET fecha_fin='0:00:00', aviso='1',tiempo_aviso='', estado='P' WHERE id = 1"
            << "SELECT id, tiempo_aviso, year(fecha_fin), fecha_fin FROM tareas WHERE tiempo_aviso = 0 AND fecha_fin = '01/01/1900'"
            << QStringList{"1|0|1900|01/01/1900"};
        // '4' goes into an int column. '' into a date column gives 01/01/1900, '10:30' gives
        // 01/01/1900 10:30:00, and ' ' into a number column gives 0.
        QTest::newRow("blank texts inserted into number and date columns")
            << "Brivane" << "INSERT INTO tareas VALUES ('4', '001', '', '10:30', ' ', '', '', 'P')"
            << "SELECT id, fecha_comienzo, fecha_fin, aviso, tiempo_aviso FROM tareas WHERE id = 4"
            << QStringList{"4|01/01/1900|01/01/1900 10:30:00|0|0"};
        // A date stored from day-first text compares correctly against an ISO literal. This shows
        // there is a single stored form.
        QTest::newRow("dates are stored in one form")
            << "Brivane" << "UPDATE tareas SET fecha_fin = '01/03/2025' WHERE id = 3"
            << "SELECT id, fecha_fin FROM tareas WHERE fecha_fin > '2025-02-28'" << QStringList{"3|01/03/2025"};
        // Only task 1 belongs to user 001 in January 2025, on day 31. Task 2 falls in February.
        QTest::newRow("YEAR, MONTH, DAY")
            << "Brivane" << ""
            << "SELECT day(fecha_comienzo) as dia FROM Tareas WHERE usu = '001' AND Month(Fecha_Comienzo)  = 1 "
               "And year(Fecha_Comienzo) = 2025 group by  day(fecha_comienzo) Order by day(fecha_comienzo)"
            << QStringList{"31"};
        // Style 103 gives dd/mm/yyyy. Style 24 cut to five characters gives 10:00, and style 8 in
        // VARCHAR(5) gives 11:00. The literal runs straight into Order with no blank.
        QTest::newRow("CONVERT styles 103 and 8")
            << "Brivane" << ""
            << "SELECT convert(VARCHAR,Fecha_Comienzo,103)+' ' + left(convert(VARCHAR,Fecha_Comienzo,24),5),"
               "convert(VARCHAR(5),Fecha_fin,8) as fin FROM Tareas WHERE usu = '001' AND "
               "convert(VARCHAR(10),Fecha_Comienzo,103)  = '31/01/2025'Order by fecha_comienzo"
            << QStringList{"31/01/2025 10:00|11:00"};
        QTest::newRow("GETDATE between two date columns")
            << "Brivane" << "" << "SELECT getdate(),id FROM [tareas] where getdate() between fecha_comienzo and fecha_fin"
            << QStringList{"01/02/2025 9:30:00|2"};
        // Adding one day moves task 1 to 01/02 10:00 and task 2 to 02/02, so both pass. Task 3
        // becomes 16/01 and fails.
        QTest::newRow("GETDATE and DATEADD compared with date texts")
            << "Brivane" << ""
            << "SELECT id FROM tareas WHERE getdate() > '31/01/2025 23:00' AND dateadd(day, 1, fecha_comienzo) >= '01/02/2025' "
               "ORDER BY id"
            << QStringList{"1", "2"};
        // Task 2 warns at 9:00 minus 45 minutes, 8:15, which is before 9:30, and ends at 10:00.
        // Task 1 already ended. 'p' still matches 'P'.
        QTest::newRow("DATEADD with a column")
            << "Brivane" << ""
            << "SELECT id FROM Tareas WHERE aviso = 1 and dateadd(minute,-tiempo_aviso,fecha_aviso) <= getdate() "
               "and fecha_fin >= getdate() and estado = 'p'Order by fecha_comienzo"
            << QStringList{"2"};
        // '01/01/' + '2025' is read as a date. Company 1 has no leave date, giving N. Company 2
        // left 15/12/2024, giving S. Company 3 leaves 20/02/2025, giving N.
        QTest::newRow("date built from a text and YEAR(GETDATE())")
            << "Brivane" << ""
            << "SELECT emp_cod, case when (isnull(year(emp_baja),1900) = 1900 OR emp_baja > '01/01/'+ "
               "convert(nvarchar,year(getdate()))) then 'N' else 'S' end as baja FROM empreconta..empconta ORDER BY emp_cod"
            << QStringList{"1|N", "2|S", "3|N"};
        QTest::newRow("ñ and Ñ compare without case")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_ape1 = 'MUÑOZ' OR dir_ape1 = 'ñandú'"
            << QStringList{"111A", "222B"};
        QTest::newRow("ñ is not n")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_ape1 = 'Munoz'" << QStringList{};
        // Ñandú sorts after Nuñez and before Oliva, so Ñ is a letter of its own between N and O.
        QTest::newRow("Ñ sorts between N and O")
            << "Brivane" << "" << "SELECT dir_ape1 FROM direccio ORDER BY dir_ape1"
            << QStringList{"Muñoz", "Nuñez", "Ñandú", "Oliva"};
        // Upper and lower case of the same surname compare equal, so every row matches.
        QTest::newRow("two expressions compare without case")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE upper(dir_ape1) = lower(dir_ape1) + '' ORDER BY dir_nif"
            << QStringList{"111A", "222B", "333C", "444D"};
        // lower('111A') + '1' = '111a1' still equals '111A1' inside IN.
        QTest::newRow("IN with an expression on the left compares without case")
            << "Brivane" << ""
            << "SELECT dir_nif FROM direccio WHERE dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) IN "
               "(SELECT lower(dir_nif) + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) FROM Empreconta.dbo.dircon)"
            << QStringList{"111A"};
        QTest::newRow("GETDATE BETWEEN two date texts")
            << "Brivane" << "" << "SELECT id FROM tareas WHERE getdate() BETWEEN '31/01/2025' AND '02/02/2025' AND id = 1"
            << QStringList{"1"};
        QTest::newRow("UPPER compared with a mixed-case literal")
            << "Brivane" << "" << "Select dir_nif From direccio Where Upper(dir_ape1) = 'Muñoz'" << QStringList{"111A"};
        QTest::newRow("UPPER of Spanish letters")
            << "Brivane" << "" << "SELECT UPPER(dir_nom) FROM direccio WHERE dir_nif = '444D'" << QStringList{"ÍÑIGO"};
        QTest::newRow("LIKE with Spanish letters")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_ape1 LIKE 'ÑAN%' OR dir_nom LIKE 'íñ_go'"
            << QStringList{"222B", "444D"};
        // '2And' must be split into the number 2 and the keyword AND.
        QTest::newRow("a number glued to a keyword")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_ndir = 2And dir_nif = '333C'"
            << QStringList{"333C"};
        // UNION removes the repeated 111A, and the 'CONTADO' and 'RETENCION' filter drops nothing.
        // Five distinct NIFs remain.
        QTest::newRow("parenthesised UNION members")
            << "master" << ""
            << "select dir_nif as Nif FROM ( (select dir_nif FROM brivane.dbo.direccio) UNION "
               "(select dir_nif FROM Empreconta.dbo.dircon WHERE dir_nif not in('CONTADO','RETENCION')) ) d ORDER BY Nif"
            << QStringList{"111A", "222B", "333C", "444D", "555E"};
        // If TOP 1 applied to the whole union, only 111A would come back. Getting 555E as well
        // shows it limits the first member only.
        QTest::newRow("TOP on the first UNION member only")
            << "Brivane" << ""
            << "SELECT TOP 1 dir_nif FROM direccio UNION SELECT dir_nif FROM empreconta..dircon ORDER BY dir_nif"
            << QStringList{"111A", "555E"};
        // UNION ALL keeps both 111A rows: two from dircon, plus one from the TOP 1 of direccio.
        QTest::newRow("TOP on the last UNION member only")
            << "Brivane" << ""
            << "SELECT dir_nif FROM empreconta..dircon UNION ALL SELECT TOP 1 dir_nif FROM direccio ORDER BY 1"
            << QStringList{"111A", "111A", "555E"};
        QTest::newRow("..t with an empty database part")
            << "Brivane" << "" << "SELECT count(*) FROM ..direccio" << QStringList{"4"};
        // 'Ana' plus two blanks has LEN 3, because trailing blanks are not counted.
        QTest::newRow("dbo.t and LEN without trailing blanks")
            << "Brivane" << "" << "SELECT LEN(dir_nom + '  '), dir_nif FROM dbo.direccio WHERE dir_nif = '111A'"
            << QStringList{"3|111A"};
        QTest::newRow("sysobjects")
            << "Brivane" << "" << "SELECT name FROM sysobjects WHERE UPPER(name) = 'direccio'" << QStringList{"direccio"};
        QTest::newRow("sysobjects of another database")
            << "master" << ""
            << "SELECT name FROM empreconta..sysobjects WHERE xtype='U' And name <> 'dtproperties' ORDER BY name"
            << QStringList{"dircon", "empconta"};
        QTest::newRow("sysdatabases")
            << "Brivane" << "" << "SELECT name FROM master.dbo.sysdatabases WHERE UPPER(name) = 'EMPRECONTA'"
            << QStringList{"EmpreConta"};
        // The table and column names match without regard to case, but the name comes back as
        // declared: dir_Baja.
        QTest::newRow("INFORMATION_SCHEMA.COLUMNS")
            << "Brivane" << ""
            << "SELECT column_name FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME= 'DIRECCIO' and column_name = 'dir_baja'"
            << QStringList{"dir_Baja"};
        QTest::newRow("ALTER TABLE ... ADD a, b")
            << "Brivane"
            << "ALTER TABLE direccio ADD g nvarchar(3) NULL,a nvarchar(3) NULL,t nvarchar(3) NULL,m nvarchar(3) NULL "
            << "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='direccio' AND COLUMN_NAME IN ('g','m')"
               " ORDER BY 1"
            << QStringList{"g", "m"};
        // The statement ends in a comma and still adds both columns. Every existing row gets NULL
        // in them.
        QTest::newRow("ALTER TABLE ... ADD with COLLATE and a trailing comma")
            << "Brivane"
            << "ALTER TABLE direccio ADD [Portal] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL,[Apli] [nvarchar] (1) "
               "COLLATE Modern_Spanish_CI_AS NULL,"
            << "SELECT count(*) FROM direccio WHERE Portal IS NULL AND Apli IS NULL" << QStringList{"4"};
        // After the drop, only id of the two names is left, so the count is 1.
        QTest::newRow("ALTER TABLE ... DROP COLUMN of a number column")
            << "Brivane" << "ALTER TABLE tareas DROP COLUMN tiempo_aviso"
            << "SELECT count(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='tareas' AND COLUMN_NAME IN ('tiempo_aviso','id')"
            << QStringList{"1"};
        // The dir_ndir = 1 rows numbered in DESC order are 444D→1, 222B→2, 111A→3. '111a' and
        // 'OLIVA' then match without case and pick rows 3 and 1.
        QTest::newRow("SELECT IDENTITY(int,1,1) ... INTO")
            << "Brivane"
            << "SELECT IDENTITY(int, 1,1) AS emp_cod, dir_nif as emp_nif, dir_ape1 Into empresas_tmp From direccio "
               "WHERE dir_ndir = 1 order by dir_nif DESC"
            << "SELECT emp_cod, emp_nif FROM empresas_tmp WHERE emp_nif = '111a' OR dir_ape1 = 'OLIVA' ORDER BY emp_cod"
            << QStringList{"1|444D", "3|111A"};
        // The copied columns must stay date columns. Otherwise the day-first comparison would not
        // keep task 1 alone.
        QTest::newRow("SELECT ... INTO keeps date columns")
            << "Brivane" << "SELECT * INTO tareas2 FROM tareas WHERE usu = '001'"
            << "SELECT id FROM tareas2 WHERE fecha_comienzo < '01/02/2025'" << QStringList{"1"};
        // WHERE c.apli = 'C' keeps companies 1 and 2. 1 pairs with company 3 on 111A, and 2 has no
        // partner, so coalesce falls back to c's 555E.
        QTest::newRow("FULL JOIN")
            << "master" << ""
            << "SELECT coalesce(c.emp_cif, o.emp_cif) FROM empreconta.dbo.Empconta c full join empreconta.dbo.Empconta o "
               "on c.emp_cif=o.emp_cif AND c.apli='C' AND o.apli='O' WHERE c.apli = 'C' ORDER BY 1"
            << QStringList{"111A", "555E"};
        QTest::newRow("quote inside a literal")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_ape2 = 'O''Brien'" << QStringList{"333C"};
        QTest::newRow("trailing blanks are ignored")
            << "Brivane" << "" << "SELECT dir_nif FROM direccio WHERE dir_nif = '111A  '" << QStringList{"111A"};
        QTest::newRow("SERVERPROPERTY")
            << "master" << "" << "SELECT left(  cast(SERVERPROPERTY( 'ProductVersion' ) as nvarchar) ,4) as version"
            << QStringList{"8.00"};
        // For 111A, the 'C' row gives emp_cod 1 and the 'O' row gives 3. MAX over CASE turns the
        // two rows into one.
        QTest::newRow("CASE with max and group by")
            << "master" << ""
            << "SELECT emp_cif, max(case when apli='C' then emp_cod else null end) as C, "
               "max(case when apli='O' then emp_cod else null end) as O FROM empreconta.dbo.empconta "
               "WHERE emp_cif ='111A' group by emp_cif "
            << QStringList{"111A|1|3"};
    }
    // DbFixture::db turns the row's database name into the connection argument. The setup
    // statement runs before the query on that same connection.
    void rows()
    {
        QFETCH(QString, database);
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        const QString cadena = DbFixture::db(database);
        if (!setup.isEmpty()) EjecutarSql(setup, cadena);
        QCOMPARE(DbFixture::rows(sql, cadena), expected);
    }

    // Each row is a statement the translator rejects, paired with the text its error message must
    // contain.
    void refused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        QTest::newRow("LIMIT") << "SELECT dir_nif FROM direccio LIMIT 1" << "LIMIT";
        QTest::newRow("||") << "SELECT dir_nif || 'x' FROM direccio" << "||";
        QTest::newRow("IFNULL") << "SELECT IFNULL(dir_ape2, '') FROM direccio" << "IFNULL";
        QTest::newRow("unknown function") << "SELECT SOUNDEX(dir_nom) FROM direccio" << "SOUNDEX";
        QTest::newRow("unknown statement") << "MERGE direccio USING dircon ON 1 = 1" << "MERGE";
        QTest::newRow("variables") << "SELECT @@VERSION" << "@@VERSION";
        QTest::newRow("ALTER COLUMN") << "ALTER TABLE direccio ALTER COLUMN dir_nom nvarchar(50)" << "ALTER COLUMN";
    }
    // The statement is opened as a query on Brivane. Reaching QFAIL means it ran instead of
    // throwing.
    void refused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, named);
        try {
            Recordset rs;
            AbrirConsulta(rs, sql, adOpenForwardOnly, brivane);
            QFAIL("the statement ran");
        } catch (const BvError &e) {
            // Besides the error number, the message must name the construct, so the failure can be
            // traced to it.
            QVERIFY2(e.descripcion().contains(named), qPrintable(e.descripcion()));
            QCOMPARE(e.numero(), bv::db::ErrSentencia);
        }
    }

    // The date columns give dates, expressions of dates too; texts stay texts.
    void columnTypes()
    {
        // One query mixes a plain date column, a date expression, a converted text, an int and an
        // nvarchar, so each column's reported type can be checked.
        Recordset rs;
        AbrirConsulta(rs, "SELECT fecha_comienzo, dateadd(day, 1, fecha_comienzo) AS d, convert(varchar(10), fecha_comienzo, 103) AS t, "
                          "id, usu FROM tareas WHERE id = 1",
                      adOpenForwardOnly, brivane);
        QCOMPARE(rs.value("fecha_comienzo").toDateTime(), QDateTime(QDate(2025, 1, 31), QTime(10, 0)));
        // DATEADD must give a date value, not text: 31/01 10:00 plus one day is 01/02 10:00.
        QCOMPARE(rs.value("d").toDateTime(), QDateTime(QDate(2025, 2, 1), QTime(10, 0)));
        QCOMPARE(rs.value("t").typeId(), QMetaType::QString);
        // The plain date column reports the timestamp type and the table and column it comes from.
        QCOMPARE(rs.column(0).type, int(bv::db::adDBTimeStamp));
        QCOMPARE(rs.column(0).baseTable, QString("tareas"));
        QCOMPARE(rs.column(0).baseColumn, QString("fecha_comienzo"));
        QCOMPARE(rs.column(3).type, int(bv::db::adInteger));
        QCOMPARE(rs.column(4).type, int(bv::db::adVarWChar));
        // The declared type is upper-cased before comparing, so only its name and length are
        // checked.
        QCOMPARE(rs.column(4).declaredType.toUpper(), QString("NVARCHAR(3)"));
        // A computed column has no base table.
        QVERIFY(rs.column(1).baseTable.isEmpty());
    }

    // A text that is neither a number nor a date fails as on the server, and changes nothing.
    void conversionFails_data()
    {
        // Each row is a statement that tries to store a non-blank text that is neither a number
        // nor a date.
        QTest::addColumn<QString>("sql");
        QTest::newRow("number column") << "INSERT INTO tareas (id, tiempo_aviso) VALUES (9, 'quince')";
        QTest::newRow("date column") << "UPDATE tareas SET fecha_fin = 'mañana' WHERE id = 1";
        // extra is an int added by ALTER TABLE in the test body. Its type must be known even
        // though it was not in the original CREATE.
        QTest::newRow("column added later") << "UPDATE tareas SET extra = 'x' WHERE id = 1";
        // tareas_copia comes from SELECT ... INTO, and its tiempo_aviso must keep the number type.
        QTest::newRow("table made by SELECT ... INTO") << "UPDATE tareas_copia SET tiempo_aviso = 'x'";
    }
    void conversionFails()
    {
        QFETCH(QString, sql);
        // Both statements run before the snapshot, so the snapshot already includes the extra
        // column.
        EjecutarSql("ALTER TABLE tareas ADD extra int NULL", brivane);
        EjecutarSql("SELECT * INTO tareas_copia FROM tareas", brivane);
        // The snapshot is taken so that, after the failure, the table can be shown to be exactly
        // as it was.
        const QStringList before = DbFixture::rows("SELECT * FROM tareas ORDER BY id", brivane);
        try {
            EjecutarSql(sql, brivane);
            QFAIL("the statement ran");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), bv::db::ErrConversion);
            QVERIFY2(e.descripcion().contains("Error de conversión"), qPrintable(e.descripcion()));
        }
        QCOMPARE(DbFixture::rows("SELECT * FROM tareas ORDER BY id", brivane), before);
        // blanks still read as 0 there
        EjecutarSql("UPDATE tareas_copia SET tiempo_aviso = '', fecha_fin = '' WHERE id = 1", brivane);
        // Blank texts in tareas_copia give 0 and 01/01/1900, the same as in tables made by CREATE
        // TABLE.
        QCOMPARE(DbFixture::rows("SELECT tiempo_aviso, fecha_fin FROM tareas_copia WHERE id = 1", brivane),
                 QStringList{"0|01/01/1900"});
    }

    // An ALTER that fails on its second column adds none.
    void alterIsAllOrNothing()
    {
        // x1 is a new name, but dir_nom already exists, so the statement must throw.
        QVERIFY_THROWS_EXCEPTION(BvError, EjecutarSql("ALTER TABLE direccio ADD x1 int NULL, dir_nom int NULL", brivane));
        // x1 must be absent afterwards. The first column of a failed ALTER is not kept.
        QVERIFY(!ExisteColumna("direccio", "x1", brivane));
    }
};

QTEST_GUILESS_MAIN(TstTraductor)
#include "tst_traductor.moc"
