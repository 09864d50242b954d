// The register's table, list statement, checks and save lookups, and the rebuild from the
// programs' company tables, on a real embedded instance.
#include <QtTest>

#include "empresas.h"
#include "empresastestdb.h"
#include "sqlitecrudo.h"
#include "lanzador.h"
#include "mensajes.h"

// Each test starts from a fresh embedded instance with the fixed date of EmpresasTestDb's default.
class TstEmpresas : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmpresasTestDb> t;
    const QString P = QStringLiteral("Brivane");

    // Register rows in code order, each as the chosen columns joined by "|", with "~" for null.
    QStringList registro(const QString &cols = QStringLiteral("emp_cod,emp_nif,emp_ndir,emp_osi,emp_fac,emp_ren,emp_con,g,a,t,m"))
    {
        return EmpresasTestDb::filas(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM empresas order by emp_cod"));
    }

private slots:
    void init() { t = std::make_unique<EmpresasTestDb>(); }
    void cleanup() { t.reset(); }

    // A new table must have all 18 columns. A seven-column table gains the payroll columns and
    // then the withdrawal ones while keeping its row, which shows null in the added columns. A
    // third call adds nothing.
    void tableCreatedOrMigrated()
    {
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("DROP TABLE empresas", c);
        CrearTablaEmpresas();
        for (const char *col : {"emp_cod", "emp_nif", "emp_ndir", "emp_osi", "emp_fac", "emp_ren", "emp_con", "g", "a",
                                "t", "m", "baja_G", "baja_A", "baja_T", "baja_M", "baja_osi", "baja_con", "baja_fac"})
            QVERIFY2(ExisteCampo("empresas", col, c), col);

        // an old table gains the payroll columns, then the withdrawal ones; its rows stay
        EjecutarSql("DROP TABLE empresas", c);
        EjecutarSql("CREATE TABLE empresas (emp_cod int NULL, emp_nif nvarchar(15) NULL, emp_ndir tinyint NULL, "
                    "emp_osi int NULL, emp_fac int NULL, emp_ren nvarchar(1) NULL, emp_con int NULL)", c);
        // The row goes in before the migration so that the check afterwards proves the rows
        // survive it.
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (4,'B12345674')", c);
        CrearTablaEmpresas();
        QVERIFY(ExisteCampo("empresas", "m", c));
        QVERIFY(ExisteCampo("empresas", "baja_fac", c));
        QCOMPARE(registro("emp_cod,emp_nif,g,baja_G"), QStringList({"4|B12345674|~|~"}));
        CrearTablaEmpresas();  // nothing more to add
        QCOMPARE(registro("emp_cod"), QStringList({"4"}));
    }

    // For the CIF, 1234567 gives even-position digits 2+4+6=12 and doubled odd digits 2, 6, 10→1
    // and 14→5, which sum to 14. The total of 26 ends in 6 and 10−6 gives 4. An all-zero body ends
    // in 0 and takes 0. The NIF letter follows the mod-23 rule: 12345678 leaves 14, which is Z.
    // The NIE's X counts as 0, and 1234567 leaves 19, which is L.
    void validarCif_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("CIF right") << "B12345674" << true;
        QTest::newRow("CIF wrong digit") << "B12345675" << false;
        QTest::newRow("CIF sum ending in 0") << "A00000000" << true;
        QTest::newRow("NIF right") << "12345678Z" << true;
        QTest::newRow("NIF wrong letter") << "12345678A" << false;
        QTest::newRow("NIE right") << "X1234567L" << true;
        QTest::newRow("digits only") << "12345678" << false;
    }
    void validarCif()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(ValidarCif(texto), valido);
    }

    // The first free code is the lowest gap from 1. Codes 1–5 and 7 give 6. With all of 1 to 9999
    // taken the result is 0, so no code above 9999 is offered.
    void firstFreeCode()
    {
        const QString c = appState().Conexiones.Principal;
        QCOMPARE(PrimerCodigoLibre(), 1L);
        for (int i : {1, 2, 3, 4, 5, 7})
            EjecutarSql(QStringLiteral("INSERT INTO empresas (emp_cod) VALUES (%1)").arg(i), c);
        QCOMPARE(PrimerCodigoLibre(), 6L);
        {
            // About ten thousand inserts go in under one transaction that commits once. Code 7 is
            // skipped because it is already there.
            bv::db::Transaction tr(c);
            for (int i = 6; i <= 9999; ++i)
                if (i != 7)
                    EjecutarSql(QStringLiteral("INSERT INTO empresas (emp_cod) VALUES (%1)").arg(i), c);
            tr.commit();
        }
        QCOMPARE(PrimerCodigoLibre(), 0L);
    }

    // Denials for user 002 are O company 12 and payroll regime A code 3, and 003 denies accounting
    // 5. A denied code shows as null. Row 3 had only the denied 12, so for 002 it drops out of the
    // list. Row 2 keeps g=3 but loses a=3, because only regime A is denied.
    void listMasksDeniedCodes()
    {
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_osi,emp_ren) VALUES (1,'11111111H',0,12,'N')", c);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_osi,emp_con,a,g) VALUES (2,'22222222J',0,12,5,'3','3')", c);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_osi) VALUES (3,'33333333P',0,12)", c);
        EjecutarSql("INSERT INTO permisos (emp,dec,usu,apli,regimen,deneg) VALUES ('12',NULL,'002','O',NULL,1)", c);
        EjecutarSql("INSERT INTO permisos (emp,dec,usu,apli,regimen,deneg) VALUES ('3',NULL,'002','N','A',1)", c);
        EjecutarSql("INSERT INTO permisos (emp,dec,usu,apli,regimen,deneg) VALUES ('5',NULL,'003','C',NULL,1)", c);
        t->contacto("Brivane", "direccio", "22222222J", 0, "RUIZ", "LUIS");

        // Each call lists the register through the shown statement, run as the given user with or
        // without administrator rights.
        auto lista = [&](bool admin, const QString &usu, const QString &orden = "emp_cod", const QString &sentido = "") {
            return EmpresasTestDb::filas(bv::sqlListarEmpresas(orden, sentido, admin, usu));
        };
        const QStringList admin = lista(true, "001");
        QCOMPARE(admin.size(), 3);
        // user 002: estimation 12 empty everywhere; row 3 has nothing else and goes; "Nom A" empty only
        const QStringList u2 = lista(false, "002");
        QCOMPARE(u2.size(), 2);
        // emp_cod, emp_nif, dir_raz, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con
        QVERIFY(u2[0].startsWith("1|11111111H|~|~|~|~|~|~|~|N|~|"));
        // dir_raz joins ape1, an empty ape2 and nom with single spaces, hence "RUIZ  LUIS" with
        // two.
        QVERIFY(u2[1].startsWith("2|22222222J|RUIZ  LUIS|~|~|3|~|~|~|~|5|"));
        // another user's denial does not count
        QCOMPARE(lista(false, "003").size(), 3);
        // order by a column, descending
        const QStringList desc = lista(true, "001", "emp_nif", "Desc");
        // Descending by NIF puts 33333333P first.
        QVERIFY(desc.first().startsWith("3|"));
    }

    // Without the accounting database, only the main database's addresses are listed. Once it
    // exists its addresses join in, but a NIF and address already in the main database keep the
    // main name ("ANA", not "ANA DUP").
    void addressesWithoutAccounting()
    {
        t->contacto("Brivane", "direccio", "11111111H", 1, "GARCIA", "ANA");
        QStringList sin = EmpresasTestDb::filas(ConsultaDirecciones(true), "master");
        QCOMPARE(sin, QStringList({"11111111H|GARCIA  ANA|1"}));
        t->crear("EmpreConta", "empreconta");
        t->contacto("EmpreConta", "dircon", "11111111H", 1, "GARCIA", "ANA DUP");
        t->contacto("EmpreConta", "dircon", "22222222J", 2, "RUIZ", "LUIS");
        QStringList con = EmpresasTestDb::filas(ConsultaDirecciones(true) + " order by Nif", "master");
        QCOMPARE(con, QStringList({"11111111H|GARCIA  ANA|1", "22222222J|RUIZ  LUIS|2"}));
    }

    // Worked lookup for B12345674. Payroll gives g '12' and m '40' as quoted literals, and a
    // "null". Income tax reads Renta24 because Renta25 is absent and gives "S". ndir 2 comes from
    // the main database, not the accounting 3. The lowest accounting code is 3, there is no OSI
    // code (0), and invoicing gives 15.
    void saveLooksUpEveryProgram()
    {
        t->crear("Nomina26", "nomina");
        t->sql("Nomina26", {"INSERT INTO empresas (empcod,regimen,empcif) VALUES ('12','G','B12345674')",
                            "INSERT INTO empresas (empcod,regimen,empcif) VALUES ('40','M','B12345674')",
                            "INSERT INTO empresas (empcod,regimen,empcif) VALUES ('41','A','OTRO')"});
        t->crear("Renta24", "renta");  // last year's database missing: the year before decides
        t->sql("Renta24", {"INSERT INTO personal (dec,cod) VALUES ('B12345674',1)"});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (9,'C','B12345674')",
                              "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (3,'C','B12345674')",
                              "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (4,'O','OTRO')"});
        t->contacto("EmpreConta", "dircon", "B12345674", 3, "EMPRESA", "");
        t->contacto("Brivane", "direccio", "B12345674", 2, "EMPRESA", "");
        t->crear("Empresas", "empresas");
        t->sql("Empresas", {"INSERT INTO empresas (emp_cod,emp_cif) VALUES (15,'B12345674')"});

        const bv::DatosEmpresa d = bv::buscarDatosEmpresa("B12345674");
        QCOMPARE(d.renta, QString("S"));
        QCOMPARE(d.g, QString("'12'"));
        QCOMPARE(d.m, QString("'40'"));
        QCOMPARE(d.a, QString("null"));
        QCOMPARE(d.ndir, 2);
        QCOMPARE(d.con, 3L);
        QCOMPARE(d.osi, 0L);
        QCOMPARE(d.fac, 15L);
        bv::insertarEmpresa(8, "B12345674", d.ndir, d);
        // The OSI code 0 is stored as null (~). The quoted payroll codes land as plain values 12
        // and 40.
        QCOMPARE(registro(), QStringList({"8|B12345674|2|~|15|S|3|12|~|~|40"}));

        // last year's database present: it decides, even without the NIF
        t->crear("Renta25", "renta");
        // An empty Renta25 now decides, so the flag is "N" even though Renta24 still has the NIF.
        QCOMPARE(bv::buscarDatosEmpresa("B12345674").renta, QString("N"));
        // no program database: nothing found
        const bv::DatosEmpresa nada = bv::buscarDatosEmpresa("O'NEIL");
        QCOMPARE(nada.g, QString("NULL"));
        QCOMPARE(nada.ndir, -1);
        QCOMPARE(nada.con, 0L);
    }

    // The save's income-tax flag reads the databases the income-tax program names, with the
    // year's two digits: last year's, or the year before when last year's is missing.
    void incomeTaxFlagFromTwoDigitDatabases_data()
    {
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<QString>("base");
        QTest::newRow("2026, last year") << QDate(2026, 6, 15) << "Renta25";
        QTest::newRow("2010, last year") << QDate(2010, 3, 1) << "Renta09";
        QTest::newRow("2011, the year before") << QDate(2011, 3, 1) << "Renta09";
        QTest::newRow("2001, last year") << QDate(2001, 1, 2) << "Renta00";
    }
    void incomeTaxFlagFromTwoDigitDatabases()
    {
        QFETCH(QDate, hoy);
        QFETCH(QString, base);
        // The previous fixture is reset before the new one is built, so its destructor cannot
        // clear the new fixed date.
        t.reset();
        t = std::make_unique<EmpresasTestDb>(hoy);
        t->crear(base, "renta");
        t->sql(base, {"INSERT INTO personal (dec,cod) VALUES ('B12345674',1)"});
        QCOMPARE(bv::buscarDatosEmpresa("B12345674").renta, QString("S"));
        // A NIF that is absent from the database gives "N".
        QCOMPARE(bv::buscarDatosEmpresa("22222222J").renta, QString("N"));
    }

    // Replacing code 5: the broken payroll literal makes the insert throw BvError, and the old row
    // must still be there. A default DatosEmpresa then replaces it and sets emp_ren to "N".
    void replacingKeepsTheRowWhenTheInsertFails()
    {
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (5,'11111111H')", c);
        bv::DatosEmpresa d;
        d.g = "'x' +";  // breaks the statement
        QVERIFY_THROWS_EXCEPTION(BvError, bv::insertarEmpresa(5, "22222222J", 0, d, 5));
        QCOMPARE(registro("emp_cod,emp_nif"), QStringList({"5|11111111H"}));
        bv::insertarEmpresa(5, "22222222J", 0, bv::DatosEmpresa(), 5);
        QCOMPARE(registro("emp_cod,emp_nif,emp_ren"), QStringList({"5|22222222J|N"}));
    }

    // The denials cover company 7 in accounting, payroll 3 under regime A only, and an income-tax
    // declaration keyed by NIF in dec. Company 9 has a read-only row with deneg 0, which does not
    // deny. User 001 has no denial rows.
    void permission_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("regimen");
        QTest::addColumn<bool>("permitido");
        QTest::newRow("denied accounting 7") << "002" << "7" << "C" << "" << false;
        QTest::newRow("administrator") << "001" << "7" << "C" << "" << true;
        QTest::newRow("other company") << "002" << "8" << "C" << "" << true;
        QTest::newRow("payroll 3 regime A") << "002" << "3" << "N" << "A" << false;
        QTest::newRow("payroll 3 regime G") << "002" << "3" << "N" << "G" << true;
        QTest::newRow("income tax by NIF") << "002" << "11111111H" << "R" << "" << false;
        QTest::newRow("read-only is no denial") << "002" << "9" << "F" << "" << true;
    }
    void permission()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, clave);
        QFETCH(QString, letra);
        QFETCH(QString, regimen);
        QFETCH(bool, permitido);
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,deneg) VALUES ('7','002','C',1)", c);
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,regimen,deneg) VALUES ('3','002','N','A',1)", c);
        EjecutarSql("INSERT INTO permisos (dec,usu,apli,deneg) VALUES ('11111111H','002','R',1)", c);
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,deneg,lectura) VALUES ('9','002','F',0,1)", c);
        appState().CodUsu = usuario;
        bv::ScriptedDialogs dialogs;
        // A refusal shows exactly one message ending with the key, while an allowed access shows
        // none.
        QCOMPARE(PermisoEmpresa(clave, letra, regimen), permitido);
        QCOMPARE(dialogs.texts(), permitido ? QStringList()
                                            : QStringList({"No tiene acceso a la empresa o declaración: " + clave}));
    }

    // --- the rebuild ---

    void onlyInvoicing()
    {
        // Only BvFac (code 2) is installed, so invoicing is the only source. Company 2 has a real
        // leave date and is left out. The 01/01/1900 date of company 3 counts as no leave
        // (baja_fac "N"). Register codes run 1 and 2, while emp_fac keeps the program's 1 and 3.
        t->instalar({2});
        t->crear("Empresas", "empresas");
        t->sql("Empresas", {"INSERT INTO empresas (emp_cod,emp_cif,emp_ndir,emp_baja) VALUES (1,'11111111H',1,NULL)",
                            "INSERT INTO empresas (emp_cod,emp_cif,emp_baja) VALUES (2,'22222222J','01/03/2020')",
                            "INSERT INTO empresas (emp_cod,emp_cif,emp_baja) VALUES (3,'33333333P','01/01/1900')"});
        const bv::FuentesCarga f = bv::fuentesCarga();
        QVERIFY(f.fa && !f.ec && !f.no && !f.re);
        const QString sql = bv::sqlCargaEmpresas(f, false);
        QVERIFY(sql.contains("Into empresas_tmp From  empresas.dbo.empresas f  WHERE ("));
        bv::ScriptedDialogs dialogs;
        // One answer for the confirmation, the value that lets the rebuild go on (7 stops it, see
        // excludingOnlyDeclarations).
        dialogs.messageAnswers = {6};
        CargarEmpresas(false);
        QCOMPARE(dialogs.texts(), QStringList({"Se borrarán los datos existentes y a continuación se cargará la relación "
                                               "de empresas y declaraciones actuales ¿ Desea continuar ?"}));
        QCOMPARE(registro("emp_cod,emp_nif,emp_ndir,emp_fac,baja_fac,emp_ren"),
                 QStringList({"1|11111111H|1|1|N|N", "2|33333333P|~|3|N|N"}));
        QVERIFY(!ExisteTabla("empresas_tmp", appState().Conexiones.Principal));
    }

    // Accounting and payroll rows with the same NIF merge into one register row. B12345674 gets
    // con 7, ndir 2 and payroll 12, with the payroll leave of 2025 marked "S". Register codes are
    // given in NIF order: 22222222J is 1, 44444444A is 2 and B12345674 is 3. Company 8 is absent.
    void accountingAndPayrollJoinByNif()
    {
        t->instalar({3, 5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif,ndir) VALUES (7,'C','B12345674',2)",
                              // leave date on 1 January of this year: withdrawn; on the 2nd: not yet
                              "INSERT INTO empconta (emp_cod,apli,emp_cif,emp_baja) VALUES (8,'C','11111111H','01/01/2026')",
                              "INSERT INTO empconta (emp_cod,apli,emp_cif,emp_baja) VALUES (9,'C','22222222J','02/01/2026')"});
        // The payroll database is found under a lowercase name.
        t->crear("nomina26", "nomina");
        t->sql("nomina26", {"INSERT INTO empresas (empcod,regimen,empcif,empfecb) VALUES ('12','G','B12345674','15/03/2025')",
                            "INSERT INTO empresas (empcod,regimen,empcif,ndir) VALUES ('13','M','44444444A',1)"});
        bv::ScriptedDialogs dialogs;
        dialogs.messageAnswers = {6};
        CargarEmpresas(false);
        QCOMPARE(registro("emp_cod,emp_nif,emp_ndir,emp_con,baja_con,g,baja_G,m,baja_M,emp_osi"),
                 QStringList({"1|22222222J|~|9|N|~|~|~|~|~", "2|44444444A|1|~|N|~|~|13|N|~",
                              "3|B12345674|2|7|N|12|S|~|~|~"}));
    }

    void reloadFindsTheYearsDatabases_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("nomina");
        QTest::addColumn<QString>("renta");
        // In 2009, payroll uses that year's digits (09) and income tax the year before's (08).
        QTest::newRow("2009") << QDate(2009, 3, 1) << "nomina09" << "renta08";
        QTest::newRow("2026") << QDate(2026, 3, 1) << "nomina26" << "renta25";
    }
    void reloadFindsTheYearsDatabases()
    {
        // Payroll and income-tax databases are named with the year's two digits, as installed.
        QFETCH(QDate, today);
        QFETCH(QString, nomina);
        QFETCH(QString, renta);
        t.reset();
        t = std::make_unique<EmpresasTestDb>(today);
        t->instalar({3, 4});
        t->crear(nomina, "nomina");
        t->sql(nomina, {"INSERT INTO empresas (empcod,regimen,empcif) VALUES ('12','G','B12345674')"});
        t->crear(renta, "renta");
        t->sql(renta, {"INSERT INTO personal (dec,cod) VALUES ('55555555K',1)"});
        const bv::FuentesCarga f = bv::fuentesCarga();
        QCOMPARE(f.nomina, nomina);
        QCOMPARE(f.renta, renta);
        QVERIFY(f.no && f.re);
        bv::ScriptedDialogs dialogs;
        // The second answer accepts the question about records that only have a declaration, so
        // 55555555K comes in with "S", and B12345674, with payroll only, with "N".
        dialogs.messageAnswers = {6, 6};
        CargarEmpresas(false);
        QCOMPARE(registro("emp_nif,g,emp_ren"), QStringList({"55555555K|~|S", "B12345674|12|N"}));
    }

    void excludingOnlyDeclarations()
    {
        t->instalar({4, 5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (7,'C','B12345674')"});
        t->crear("renta25", "renta");
        t->sql("renta25", {"INSERT INTO personal (dec,cod) VALUES ('B12345674',1)",
                           "INSERT INTO personal (dec,cod) VALUES ('55555555K',1)"});
        bv::ScriptedDialogs dialogs;
        // Declining the second question drops 55555555K, which has only a declaration. Accepting
        // it on the next run brings that record back.
        dialogs.messageAnswers = {6, 7};
        CargarEmpresas(false);
        QCOMPARE(dialogs.texts().last(), QString("¿Desea incluir registros que solo tengan declaración de la renta?"));
        QCOMPARE(registro("emp_nif,emp_con,emp_ren"), QStringList({"B12345674|7|S"}));
        dialogs.messageAnswers = {6, 6};
        CargarEmpresas(false);
        QCOMPARE(registro("emp_nif,emp_con,emp_ren"), QStringList({"55555555K|~|S", "B12345674|7|S"}));
        // answering no to the first question keeps the register
        dialogs.messageAnswers = {7};
        const QString c = appState().Conexiones.Principal;
        // Both rows are marked with 99 so that declining the confirmation is seen to leave them
        // untouched.
        EjecutarSql("UPDATE empresas SET emp_con = 99", c);
        CargarEmpresas(false);
        QCOMPARE(registro("emp_con"), QStringList({"99", "99"}));
    }

    // Update mode asks nothing. Row 40 keeps its code and address 3 and takes accounting code 7,
    // while its payroll codes become empty strings (not null) and its flags "N". Row 41's NIF is
    // in no program, so it is left as it was.
    void updateOnlyKeepsCodesAndUnknownNifs()
    {
        t->instalar({3, 5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (7,'C','B12345674')"});
        t->crear("nomina26", "nomina");
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con,g,baja_con) VALUES (40,'B12345674',3,1,'9','N')", c);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_con,g) VALUES (41,'99999999R',5,'2')", c);
        bv::ScriptedDialogs dialogs;
        CargarEmpresas(true);
        QVERIFY(dialogs.texts().isEmpty());
        QCOMPARE(registro("emp_cod,emp_nif,emp_ndir,emp_con,g,a,emp_ren,baja_con"),
                 QStringList({"40|B12345674|3|7|||N|N", "41|99999999R|~|5|2|~|~|~"}));
    }

    void updateAllIsOneTransaction()
    {
        t->instalar({5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (7,'C','B12345674')",
                              "INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (8,'C','99999999R')"});
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_con) VALUES (40,'B12345674',1)", c);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_con) VALUES (41,'99999999R',2)", c);
        // The second company's update (in NIF order) fails (as a full disk or a lost server would).
        QCOMPARE(bv::test::rawSqlite(appState().NomServidor, "brivane",
                                     "CREATE TRIGGER falla BEFORE UPDATE ON empresas WHEN NEW.emp_nif = "
                                     "'B12345674' BEGIN SELECT RAISE(ABORT, 'fallo'); END"),
                 QString());
        bv::ScriptedDialogs dialogs;
        // The error reaches the caller as BvError after the trigger's abort.
        QVERIFY_THROWS_EXCEPTION(BvError, CargarEmpresas(true));
        QCOMPARE(registro("emp_cod,emp_con"), QStringList({"40|1", "41|2"}));
    }

    void yearDigitsAsInstalled_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("exe");
        // Income tax uses the previous year's two digits (2010 gives 09, 2001 gives 00). Payroll
        // uses the current year's (2010 gives 10).
        QTest::newRow("income tax in 2010") << QDate(2010, 3, 1) << 4 << "Bvren\\Renta09.Exe";
        QTest::newRow("payroll in 2010") << QDate(2010, 3, 1) << 3 << "Bvnom\\NomSql10.Exe";
        QTest::newRow("income tax in 2001") << QDate(2001, 3, 1) << 4 << "Bvren\\Renta00.Exe";
        QTest::newRow("income tax in 2026") << QDate(2026, 3, 1) << 4 << "Bvren\\Renta25.Exe";
    }
    void yearDigitsAsInstalled()
    {
        // The register names the same file as the launcher.
        QFETCH(QDate, today);
        QFETCH(int, codigo);
        QFETCH(QString, exe);
        // The date fixed here lasts until the fixture's destructor resets the clock in cleanup().
        bv::Clock::setFixed(QDateTime(today, QTime(10, 0)));
        QCOMPARE(bv::ejecutableEmpresa(quint8(codigo)), exe);
        // The launcher's path is the install folder given ("I"), a backslash, and the same
        // relative name.
        QCOMPARE(bv::executableFor("I", bv::programStem(codigo), bv::programYear(codigo, today)),
                 "I\\" + exe);
        // The last six characters are the digits and ".Exe", so mid(size−6, 2) takes the digits,
        // e.g. "09" from "Renta09.Exe".
        QCOMPARE(bv::programYearDigits(codigo, today), exe.mid(exe.size() - 6, 2));
    }

    // An accounting database with no installed folder is not a source. The rebuild asks nothing
    // and leaves the register as it was.
    void nothingInstalledDoesNothing()
    {
        t->crear("EmpreConta", "empreconta");  // database present, program not installed
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'X')", c);
        bv::ScriptedDialogs dialogs;
        CargarEmpresas(false);
        QVERIFY(dialogs.texts().isEmpty());
        QCOMPARE(registro("emp_cod"), QStringList({"1"}));
    }

    void failedBuildKeepsTheRegister()
    {
        t->instalar({2});
        t->crear("Empresas", "empresas");
        // The invoicing table is rebuilt without emp_ndir and emp_baja, so building the load fails
        // after the confirmation.
        t->sql("Empresas", {"DROP TABLE empresas", "CREATE TABLE empresas (emp_cod int, emp_cif nvarchar(15))"});
        const QString c = appState().Conexiones.Principal;
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'X')", c);
        bv::ScriptedDialogs dialogs;
        dialogs.messageAnswers = {6};
        QVERIFY_THROWS_EXCEPTION(BvError, CargarEmpresas(false));
        // The failure leaves the register's existing row in place.
        QCOMPARE(registro("emp_cod,emp_nif"), QStringList({"1|X"}));
    }

    void phoneFormat_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The last three pairs of digits are split off with any rest in front: 12345 gives "1 23
        // 45". Text with non-digits is returned unchanged, and empty stays empty.
        QTest::newRow("nine digits") << "975123456" << "975 12 34 56";
        QTest::newRow("short") << "12345" << "1 23 45";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("text kept") << "+34 600" << "+34 600";
    }
    void phoneFormat()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(bv::formatoTelefono(in), out);
    }
};

QTEST_MAIN(TstEmpresas)
#include "tst_empresas.moc"
