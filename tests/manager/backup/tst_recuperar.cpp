// Merging a copy's pairs into the live tables: one small fixture per merge rule (live rows, the
// copy's rows, the rows expected after the merge), the company walks' choice of files, and
// failures that must leave the live tables as they were.

#include "fusiontestdb.h"
#include "rutasprueba.h"

#include "bverror.h"
#include "contenido.h"
#include "dialogs.h"
#include "frmconfirmacion.h"
#include "recuperar.h"

#include "funcionessqlite.h"
#include "motorsqlite.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

using namespace bv::backup;

namespace {

// Shorthand for FusionTestDb::rows: each result row comes back as one string with its columns
// joined by "|", and a null column shows as "NULL", so whole tables compare as QStringLists.
QStringList filas(const QString &sql, const QString &cadena) { return FusionTestDb::rows(sql, cadena); }

} // namespace

// Each slot builds its own FusionTestDb, fills live databases and copy databases, exports copy
// tables as pairs into the work folder with f.par, runs one restore function and compares the live
// rows. Each _data slot feeds its rows, by QFETCH, to the slot of the same name.
class TstRecuperar : public QObject
{
    Q_OBJECT

private slots:
    // Every company pair a copy of C, O or F makes is one the company walk of that program
    // merges: the restore finds the files the copy writes.
    void cadaParDeLaCopiaSeRecupera()
    {
        // The three program letters, each checked against its own copy content list and its own
        // walk's prefixes.
        for (const QChar letra : {QLatin1Char('C'), QLatin1Char('O'), QLatin1Char('F')}) {
            // The prefixes the company walk of this program merges. They are compared without
            // regard to case further down.
            const QStringList prefijos = prefijosRecuperados(letra);
            int pares = 0;
            for (const bv::copias::EntradaCopia &e : bv::copias::contenidoCopia(letra)) {
                // Only per-company pairs are checked. Other entry classes, and pairs that are not
                // per company, are skipped.
                if (e.clase != bv::copias::Clase::Par || !e.porEmpresa) continue;
                // Per-company names carry the literal "-<code>" placeholder. Taking the text
                // before the first '-' then yields the prefix, so "Diario-<code>" gives "Diario".
                QVERIFY2(e.fichero.endsWith(QStringLiteral("-<code>")), qPrintable(e.fichero));
                const QString prefijo = e.fichero.section(QLatin1Char('-'), 0, 0);
                QVERIFY2(prefijos.contains(prefijo, Qt::CaseInsensitive), qPrintable(QString(letra) + ": " + e.fichero));
                ++pares;
            }
            // More than five pairs per program, so an empty or shrunken content list cannot pass
            // the loop vacuously.
            QVERIFY(pares > 5);
        }
    }

    // Company-level tables of an accounting company: companies, joint owners and years only
    // when missing; owners' shares replaced by owner and year (compared as a pair: owner 1 of
    // year 12 is not owner 11 of year 2); masks replaced for the company.
    void tablasDeEmpresa()
    {
        // ScriptedDialogs records every dialog text instead of showing it, and dlg.texts() reads
        // them back at the end.
        FusionTestDb f;
        bv::ScriptedDialogs dlg;
        // The live EmpreConta connection string. f.copia makes a separate copy database of the
        // named kind, whose tables f.par exports.
        const QString vivo = f.empreconta();
        const QString copia = f.copia(QStringLiteral("empreconta"));
        // Live state: company 12 already exists for C, company 13 for O, year 2009 is present,
        // joint owner 1 is present, and three shares and two masks are set.
        FusionTestDb::run({"INSERT INTO empconta VALUES (12, 'C', 'VIVO', 1, NULL)", "INSERT INTO empconta VALUES (13, 'O', 'OTRO', 1, NULL)",
                           "INSERT INTO EjerConta VALUES (12, 2009)", "INSERT INTO comuneros VALUES (12, 1, 'C', 'A', 1)",
                           "INSERT INTO PartComu VALUES (12, 'C', 11, 2, 50)", "INSERT INTO PartComu VALUES (12, 'C', 1, 12, 10)",
                           "INSERT INTO PartComu VALUES (12, 'O', 1, 12, 70)", "INSERT INTO mascarasconta VALUES (12, 1, 'vieja')",
                           "INSERT INTO mascarasconta VALUES (13, 1, 'otra')"},
                          vivo);
        // Copy state: a different company row for 12, year 2010, owner 1 with another value and a
        // new owner 2, a new share value for owner 1 of year 12, and a mask with code 2.
        FusionTestDb::run({"INSERT INTO empconta VALUES (12, 'C', 'COPIA', 2, NULL)", "INSERT INTO EjerConta VALUES (12, 2010)",
                           "INSERT INTO comuneros VALUES (12, 1, 'C', 'B', 1)", "INSERT INTO comuneros VALUES (12, 2, 'C', 'C', 1)",
                           "INSERT INTO PartComu VALUES (12, 'C', 1, 12, 99)", "INSERT INTO mascarasconta VALUES (12, 2, 'nueva')"},
                          copia);
        // Each call writes a pair for one copy table into the work folder, under the given prefix,
        // which the walk then finds.
        f.par(copia, "empconta", "Empre-12");
        f.par(copia, "EjerConta", "EjerConta-12");
        f.par(copia, "comuneros", "Comu-12");
        f.par(copia, "PartComu", "ParCom-12");
        f.par(copia, "mascarasconta", "mascaras-12");
        // Empty year: the whole company is restored. The last argument is the keep option, off
        // here.
        RecuperarContabilidad(f.trabajo.path(), 12, QString(), false);

        // Company 12 is present, so the copy's 'COPIA' row is not inserted and 'VIVO' stays.
        // Company 13 is outside the restore.
        QCOMPARE(filas("SELECT emp_cod, apli, emp_cif FROM empconta ORDER BY emp_cod, apli", vivo),
                 (QStringList{"12|C|VIVO", "13|O|OTRO"}));
        // Company 12 already has a year, so the copy's 2010 is not added to a whole-company
        // restore.
        QCOMPARE(filas("SELECT emp, ejer FROM EjerConta", vivo), QStringList{"12|2009"});
        // Owner 1 exists and keeps 'A' rather than the copy's 'B'. Owner 2 is missing and comes in
        // with 'C'.
        QCOMPARE(filas("SELECT com_cod, com_nif FROM comuneros ORDER BY com_cod", vivo), (QStringList{"1|A", "2|C"}));
        // Key (C,1,12) is replaced by the copy's 99. (C,11,2) stays 50, because owner and year are
        // compared as a pair and are never joined into "112". The O row belongs to another program
        // and is untouched.
        QCOMPARE(filas("SELECT apli, cod, ejer, porcentaje FROM PartComu ORDER BY apli, cod", vivo),
                 (QStringList{"C|1|12|99", "C|11|2|50", "O|1|12|70"}));
        // Company 12's masks are replaced as a set: code 1 'vieja' is gone and code 2 'nueva'
        // comes in. Company 13's mask is untouched.
        QCOMPARE(filas("SELECT emp, mascara FROM mascarasconta ORDER BY emp", vivo), (QStringList{"12|nueva", "13|otra"}));
        QVERIFY(dlg.texts().isEmpty());
        // The load table the merge uses in EmpreConta, named tmpCopias, must not remain after the
        // restore.
        QVERIFY(FusionTestDb::tablas(vivo, "tmpCopias").isEmpty());
    }

    void ejercicios_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QStringList>("esperado");
        // An empty year means the whole company. Because the live company already has 2009,
        // nothing is added.
        QTest::newRow("whole company: it has years, none added") << QString() << QStringList{"12|2009"};
        // A single year that is missing live is inserted from the copy.
        QTest::newRow("year 2010: missing, added") << "2010" << QStringList{"12|2009", "12|2010"};
        // A single year that already exists live is left as it is, and no duplicate appears.
        QTest::newRow("year 2009: present, kept") << "2009" << QStringList{"12|2009"};
    }
    void ejercicios()
    {
        QFETCH(QString, ano);
        QFETCH(QStringList, esperado);
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        EjecutarSql("INSERT INTO EjerConta VALUES (12, 2009)", vivo);
        FusionTestDb::run({"INSERT INTO EjerConta VALUES (12, 2009)", "INSERT INTO EjerConta VALUES (12, 2010)"}, copia);
        // With a year, only that year's row is written into the pair, for example "ejer = 2010".
        // With no year the pair holds both rows.
        f.par(copia, "EjerConta", "EjerConta-12", ano.isEmpty() ? QString() : "ejer = " + ano);
        // Merges one pair directly, with no folder walk. The arguments are the pair prefix, the
        // live table, the company, the year and the keep option.
        RecuperarTablaEmpreConta("EjerConta", "ejerconta", 12, ano, false);
        QCOMPARE(filas("SELECT emp, ejer FROM EjerConta ORDER BY ejer", vivo), esperado);
    }

    // Addresses: the copy's rows replace live rows with the same tax identifier and number, or
    // leave them with the keep option; an incoming principal address of a tax identifier with
    // a live one is stored as not principal. "X1"/23 and "X12"/3 are two addresses.
    void direcciones_data()
    {
        QTest::addColumn<bool>("mantener");
        QTest::addColumn<QStringList>("esperado");
        // Replace: 'a1' matches live 'A1' without regard to case, and the copy row wins with its
        // own spelling. B2/2 arrives as principal but B2 already has a live principal, so it is
        // stored as 'N'. C3 is new and stays principal. X1/23 is a key distinct from X12/3.
        QTest::newRow("replace") << false
                                 << QStringList{"a1|1|MUÑOZ O'Brien|S", "B2|1|Pérez|S", "B2|2|Ibáñez|N", "C3|1|Nueva|S",
                                                "X1|23|Colisión|S", "X12|3|Otro|S"};
        // Keep: live A1/1 'Vivo' survives. Every other outcome matches the replace row.
        QTest::newRow("keep") << true
                              << QStringList{"A1|1|Vivo|S", "B2|1|Pérez|S", "B2|2|Ibáñez|N", "C3|1|Nueva|S", "X1|23|Colisión|S",
                                             "X12|3|Otro|S"};
    }
    void direcciones()
    {
        QFETCH(bool, mantener);
        QFETCH(QStringList, esperado);
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        // Only these four columns are given, and any other dircon column takes its default.
        const QString ins = "INSERT INTO dircon (dir_nif, dir_ndir, dir_raz, dir_prin) VALUES ";
        FusionTestDb::run({ins + "('A1', 1, 'Vivo', 'S')", ins + "('B2', 1, N'Pérez', 'S')", ins + "('X12', 3, 'Otro', 'S')"}, vivo);
        // The N'' literals and the doubled quote in O''Brien check that non-ASCII text and an
        // embedded apostrophe come through the pair unchanged.
        FusionTestDb::run({ins + "('a1', 1, N'MUÑOZ O''Brien', 'S')", ins + "('B2', 2, N'Ibáñez', 'S')", ins + "('C3', 1, 'Nueva', 'S')",
                           ins + "('X1', 23, N'Colisión', 'S')"},
                          copia);
        f.par(copia, "dircon", "Dir-12");
        RecuperarTablaEmpreConta("dir", "dircon", 12, QString(), mantener);
        QCOMPARE(filas("SELECT dir_nif, dir_ndir, dir_raz, dir_prin FROM dircon ORDER BY dir_nif, dir_ndir", vivo), esperado);
    }

    // Per-year tables of the company database: the journal of the year, due dates and
    // regularisations up to the year, depreciation by account and day within the scope the
    // investments dialog chose, subaccounts by key, the chart of accounts whole.
    void tablasDelEjercicio_data()
    {
        QTest::addColumn<bool>("soloAno");
        QTest::addColumn<QStringList>("amortiza");
        // Answer "S": only 2010's depreciation is replaced (to 20). 2009 keeps the live 1, and
        // account 200 in 2011 lies after the year and keeps 3.
        QTest::newRow("only the copy's year")
            << true << QStringList{"100|15/03/2009|1", "100|15/03/2010|20", "200|01/01/2011|3"};
        // Answer "N": every year up to 2010 is replaced, so 2009 becomes the copy's 10 and 2010
        // becomes 20. 2011 is still untouched.
        QTest::newRow("every year up to it")
            << false << QStringList{"100|15/03/2009|10", "100|15/03/2010|20", "200|01/01/2011|3"};
    }
    void tablasDelEjercicio()
    {
        QFETCH(bool, soloAno);
        QFETCH(QStringList, amortiza);
        FusionTestDb f;
        // Called for its effect on the fixture only, and its connection string is not used.
        // bvcon(12) is company 12's accounting database, the live side here.
        f.empreconta();
        const QString vivo = f.bvcon(12);
        const QString copia = f.copia("empresa_con");
        // Live rows sit on both sides of 2010 for each rule: the journal in 2009 and 2010, due
        // dates and regularisations in 2008 and 2011, and depreciation in 2009, 2010 and 2011.
        FusionTestDb::run({"INSERT INTO diario (ejer, dia_asi) VALUES (2009, 1)", "INSERT INTO diario (ejer, dia_asi) VALUES (2010, 2)",
                           "INSERT INTO vencim (ven_eje, ven_imp) VALUES (2008, 1)", "INSERT INTO vencim (ven_eje, ven_imp) VALUES (2011, 2)",
                           "INSERT INTO reginv (reg_ano, reg_imp) VALUES (2008, 1)", "INSERT INTO reginv (reg_ano, reg_imp) VALUES (2011, 2)",
                           "INSERT INTO amortiza VALUES ('100', '15/03/2009', 1)", "INSERT INTO amortiza VALUES ('100', '15/03/2010', 2)",
                           "INSERT INTO amortiza VALUES ('200', '01/01/2011', 3)", "INSERT INTO mayor (may_cuenta, may_titulo) VALUES ('4300', 'Vivo')",
                           "INSERT INTO mayor (may_cuenta, may_titulo) VALUES ('5700', 'Caja')", "INSERT INTO [plan] VALUES ('1', 'a')",
                           "INSERT INTO [plan] VALUES ('2', 'b')"},
                          vivo);
        FusionTestDb::run({"INSERT INTO diario (ejer, dia_asi) VALUES (2010, 3)", "INSERT INTO vencim (ven_eje, ven_imp) VALUES (2009, 5)",
                           "INSERT INTO reginv (reg_ano, reg_imp) VALUES (2009, 5)", "INSERT INTO amortiza VALUES ('100', '15/03/2009', 10)",
                           "INSERT INTO amortiza VALUES ('100', '15/03/2010', 20)",
                           "INSERT INTO mayor (may_cuenta, may_titulo) VALUES ('4300', 'Copia')", "INSERT INTO [plan] VALUES ('3', 'c')"},
                          copia);
        // Table name and pair prefix for each per-year table. [plan] stays bracketed here as in
        // the SQL.
        for (const auto &[tabla, prefijo] : QList<QPair<QString, QString>>{{"diario", "Diario-12"}, {"vencim", "Vencim-12"},
                                                                           {"reginv", "RegInv-12"}, {"amortiza", "Amort-12"},
                                                                           {"mayor", "Mayor-12"}, {"[plan]", "Plan-12"}})
            f.par(copia, tabla, prefijo);
        int preguntas = 0;
        // Stands in for the investments dialog. It counts how often it is asked and sets Tag to
        // "S" (only the copy's year) or "N" (every year up to it).
        bv::copias::setRespuestaInversiones([&](FrmReInv &frm) {
            ++preguntas;
            frm.Tag = soloAno ? "S" : "N";
        });
        RecuperarContabilidad(f.trabajo.path(), 12, "2010", false);
        // Clears the hook so later slots get the normal dialog behaviour.
        bv::copias::setRespuestaInversiones({});
        // One depreciation pair means exactly one question.
        QCOMPARE(preguntas, 1);
        // The journal is replaced for 2010 only: 2010|2 becomes 2010|3, and 2009|1 is kept.
        QCOMPARE(filas("SELECT ejer, dia_asi FROM diario ORDER BY ejer", vivo), (QStringList{"2009|1", "2010|3"}));
        // Up to the year: live 2008 is removed and the copy's 2009 comes in. 2011 is after 2010
        // and stays.
        QCOMPARE(filas("SELECT ven_eje FROM vencim ORDER BY ven_eje", vivo), (QStringList{"2009", "2011"}));
        QCOMPARE(filas("SELECT reg_ano FROM reginv ORDER BY reg_ano", vivo), (QStringList{"2009", "2011"}));
        // Style 103 formats the date as dd/mm/yyyy, so the dates compare as text with the data
        // rows.
        QCOMPARE(filas("SELECT amo_cta, CONVERT(nvarchar, amo_fec, 103), amo_imp FROM amortiza ORDER BY amo_fec", vivo), amortiza);
        // Subaccounts are replaced by key: 4300 takes 'Copia', and 5700, which is absent from the
        // copy, stays.
        QCOMPARE(filas("SELECT may_cuenta, may_titulo FROM mayor ORDER BY may_cuenta", vivo), (QStringList{"4300|Copia", "5700|Caja"}));
        // The chart is replaced whole, so live accounts 1 and 2 are gone and only the copy's 3
        // remains.
        QCOMPARE(filas("SELECT pla_cuenta FROM [plan]", vivo), QStringList{"3"});
        // The company database's load table is named tempCopias, unlike EmpreConta's tmpCopias.
        QVERIFY(FusionTestDb::tablas(vivo, "tempCopias").isEmpty());
    }

    // A copy with a year for a company whose database is missing: the company-level rows are
    // merged, no per-year statement runs, and the end message names the company and year.
    void sinBaseDeEmpresa()
    {
        FusionTestDb f;
        bv::ScriptedDialogs dlg;
        const QString vivo = f.empreconta();
        // No f.bvcon(12) call is made, so company 12's per-year database does not exist when the
        // walk reaches its pairs.
        const QString copiaC = f.copia("empresa_con");
        const QString copiaE = f.copia("empreconta");
        EjecutarSql("INSERT INTO EjerConta VALUES (12, 2010)", copiaE);
        EjecutarSql("INSERT INTO diario (ejer, dia_asi) VALUES (2010, 3)", copiaC);
        f.par(copiaE, "EjerConta", "EjerConta-12");
        f.par(copiaC, "diario", "Diario-12");
        // A depreciation pair is present, so the investments question is still raised.
        f.par(copiaC, "amortiza", "Amort-12");
        int preguntas = 0;
        bv::copias::setRespuestaInversiones([&](FrmReInv &frm) {
            ++preguntas;
            frm.Tag = "S";
        });
        RecuperarContabilidad(f.trabajo.path(), 12, "2010", false);
        bv::copias::setRespuestaInversiones({});
        QCOMPARE(preguntas, 1);  // asked even so
        // The company-level year is merged: live has no year, so 2010 is inserted.
        QCOMPARE(filas("SELECT emp, ejer FROM EjerConta", vivo), QStringList{"12|2010"});
        // The single end message. Its lines are separated by \r\n, and it names company 12, year
        // 2010 and the missing database.
        QCOMPARE(dlg.texts(), QStringList{"Empresa 12\r\n\r\nNo se recuperaron los datos del ejercicio 2010\r\nLa Bd no existe.\r\n\r\n"
                                          "Genere la estructura y repita el proceso"});
    }

    // The walk takes the company's data files only, whatever their case, moves the bar on
    // every file, and says which files without a company code it passed over.
    void recorrido()
    {
        FusionTestDb f;
        bv::ScriptedDialogs dlg;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        // Codes 1, 12 and 120 share leading digits, so a prefix match on "Empre-1" would wrongly
        // take the others.
        FusionTestDb::run({"INSERT INTO empconta VALUES (12, 'C', 'DOCE', 1, NULL)", "INSERT INTO empconta VALUES (120, 'C', 'CIENTO', 1, NULL)",
                           "INSERT INTO empconta VALUES (1, 'C', 'UNO', 1, NULL)"},
                          copia);
        // This pair holds only company 12's row.
        f.par(copia, "empconta", "empre-12", "emp_cod = 12");
        // The data file's extension is upper-cased, and the walk must still take it as a data
        // file.
        QVERIFY(QFile::rename(f.trabajo.path() + "/empre-12.dat", f.trabajo.path() + "/empre-12.DAT"));
        // Pairs of companies 120 and 1 sit in the same folder and must be passed over for company
        // 12.
        f.par(copia, "empconta", "Empre-120", "emp_cod = 120");
        f.par(copia, "empconta", "Empre-1", "emp_cod = 1");
        // A pair with no company code: it is not merged, and it is named in the final dialog.
        f.par(copia, "empconta", "Notas");
        // Backup files are not data files. They count for the bar but get no label.
        f.fichero("EmpC-12.bak");
        f.fichero("emp-12-2010.bak");
        QList<int> valores;
        QStringList rotulos;
        AvanceRecuperacion avance;
        // The bar's maximum. Its last reported value must reach it.
        avance.maximo = [] { return 200; };
        avance.valor = [&](int v) { valores << v; };
        avance.etiqueta = [&](const QString &t) { rotulos << t; };
        // The progress callbacks are passed in as the last argument.
        RecuperarContabilidad(f.trabajo.path(), 12, QString(), false, avance);
        // Only code 12 is merged. Empre-120 and Empre-1 are skipped.
        QCOMPARE(filas("SELECT emp_cod FROM empconta", vivo), QStringList{"12"});
        // Four pairs write a .dat and a .fmt each, which is eight files, plus the two .bak files
        // makes ten. With the initial reset to 0 that gives 11 values.
        QCOMPARE(valores.size(), 11);  // the reset and one per file
        QCOMPARE(valores.first(), 0);
        QCOMPARE(valores.last(), 200);
        // One label per .dat file, four in all, including the skipped pairs. No label is given for
        // a .fmt or .bak file.
        QCOMPARE(rotulos.size(), 4);  // data files only
        QVERIFY(rotulos.contains("Recuperando fichero: empre-12.DAT"));
        QCOMPARE(dlg.texts().size(), 1);
        // The single dialog names the file without a company code.
        QVERIFY(dlg.texts().first().contains("Notas.dat"));
    }

    // Forms rows of one company: replaced for the program and year, company-only tables
    // without the program; a forms table the live database lacks is created from the pair.
    void impresosDeEmpresa()
    {
        FusionTestDb f;
        f.empreconta();
        // The live forms database. The copy below holds the same tables plus MEMO1.
        const QString vivo = f.modelos();
        const QString copia = f.copia("modelos");
        // Live Mod110 rows vary one key part at a time around (12,C,2010): the year, the program
        // and the company. Mod200A has no program column.
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (12, 'C', 2010, '1T', 1)", "INSERT INTO Mod110 VALUES (12, 'C', 2009, '1T', 2)",
                           "INSERT INTO Mod110 VALUES (12, 'O', 2010, '1T', 3)", "INSERT INTO Mod110 VALUES (13, 'C', 2010, '1T', 4)",
                           "INSERT INTO Mod200A VALUES (12, 2010, 1)", "INSERT INTO Mod200A VALUES (12, 2009, 2)",
                           "INSERT INTO Mod200A VALUES (13, 2010, 3)"},
                          vivo);
        // MEMO1 is created only in the copy, so the live database lacks it until the restore.
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (12, 'C', 2010, '2T', 9)", "INSERT INTO Mod200A VALUES (12, 2010, 7)",
                           "CREATE TABLE MEMO1 (emp int, ano smallint, texto nvarchar(20))",
                           "INSERT INTO MEMO1 VALUES (12, 2010, N'Memoria Año')"},
                          copia);
        f.par(copia, "Mod110", "Mod110-12");
        f.par(copia, "Mod200A", "Mod200A-12");
        f.par(copia, "MEMO1", "Memo1-12");
        RecuperarContabilidad(f.trabajo.path(), 12, "2010", false);
        // Only (12,C,2010) is replaced, with 1T becoming 2T. Year 2009, program O and company 13
        // keep their rows.
        QCOMPARE(filas("SELECT emp, apli, ano, periodo FROM Mod110 ORDER BY emp, apli, ano", vivo),
                 (QStringList{"12|C|2009|1T", "12|C|2010|2T", "12|O|2010|1T", "13|C|2010|1T"}));
        // Mod200A is replaced by company and year alone: (12,2010) goes from 1 to 7, while
        // (12,2009) and company 13 stay.
        QCOMPARE(filas("SELECT emp, ano, importe FROM Mod200A ORDER BY emp, ano", vivo),
                 (QStringList{"12|2009|2", "12|2010|7", "13|2010|3"}));
        // The live MEMO1 table now exists, created from the pair, with the copy's row and its
        // "Año" intact.
        QCOMPARE(filas("SELECT emp, ano, texto FROM Memo1", vivo), QStringList{"12|2010|Memoria Año"});
        QVERIFY(FusionTestDb::tablas(vivo, "tempCopias").isEmpty());
    }

    // Notes go in when their key is missing (null and empty alike); notices only when the
    // company has none; texts and dates come back as they went.
    void notasYAvisos()
    {
        FusionTestDb f;
        const QString vivo = f.principal();
        const QString copia = f.copia("brivane");
        // Live notes use aux 'a1' and a null aux. The live notice belongs to company 12.
        FusionTestDb::run({"INSERT INTO notas VALUES ('C', 12, 2010, 'a1', '01/02/2010', N'viva')",
                           "INSERT INTO notas VALUES ('C', 12, 2010, NULL, '01/02/2010', N'viva nula')",
                           "INSERT INTO avisos VALUES ('C', 12, NULL, 1, '01/02/2010', N'aviso vivo')"},
                          vivo);
        // The copy's 'a1' collides with a live note, the empty aux counts as the same key as the
        // live null, and only 'a2' is new. Its text carries a double quote, an apostrophe and Ñ.
        FusionTestDb::run({"INSERT INTO notas VALUES ('C', 12, 2010, 'a1', '01/02/2010', N'copia')",
                           "INSERT INTO notas VALUES ('C', 12, 2010, '', '01/02/2010', N'copia vacía')",
                           "INSERT INTO notas VALUES ('C', 12, 2010, 'a2', '31/12/2010 23:59:00', N'Ñandú \"comillas\" y O''Neill')",
                           "INSERT INTO avisos VALUES ('C', 12, NULL, 2, '01/02/2010', N'aviso copia')",
                           "INSERT INTO avisos VALUES ('C', 13, NULL, 1, '05/05/2010', N'aviso trece')"},
                          copia);
        f.par(copia, "notas", "Not-12");
        // Notices are split into one pair per company, filtered by ope.
        f.par(copia, "avisos", "Avi-12", "ope = 12");
        f.par(copia, "avisos", "Avi-13", "ope = 13");
        // The arguments are the pair prefix, the table, the program, the company and the year.
        // Three calls: notes of company 12, then notices of 12 and of 13.
        RecuperarNotasAvisos("Not", "notas", "C", 12, "2010");
        RecuperarNotasAvisos("Avi", "avisos", "C", 12, "2010");
        RecuperarNotasAvisos("Avi", "avisos", "C", 13, "2010");
        // Styles 103 and 108 render date and time, so the 23:59 timestamp is checked exactly. The
        // copy's 'a1' and '' notes are absent, and the live 'viva' and null rows stay.
        QCOMPARE(filas("SELECT aux, CONVERT(nvarchar, fecha, 103) + ' ' + CONVERT(nvarchar, fecha, 108), nota FROM notas "
                       "ORDER BY nota",
                       vivo),
                 (QStringList{"a2|31/12/2010 23:59:00|Ñandú \"comillas\" y O'Neill", "a1|01/02/2010 00:00:00|viva",
                              "NULL|01/02/2010 00:00:00|viva nula"}));
        QCOMPARE(filas("SELECT ope, texto FROM avisos ORDER BY ope", vivo), (QStringList{"12|aviso vivo", "13|aviso trece"}));
    }

    // A company's restore is one unit: a failing insert halfway leaves every live table of the
    // company exactly as before (those merged before it too, in other databases), names the
    // table, says nothing was changed, ends the walk, and leaves no temporary table behind.
    void falloAMitad()
    {
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        const QString ins = "INSERT INTO dircon (dir_nif, dir_ndir, dir_raz) VALUES ";
        // Live addresses A1/1 and B2/1. A merge of the copy's B2/1 rows would touch the second
        // one.
        FusionTestDb::run({ins + "('A1', 1, 'Vivo')", ins + "('B2', 1, 'VivoB')"}, vivo);
        // merged before the failing pair: joint owners (EmpreConta) and notices (Brivane)
        FusionTestDb::run({"INSERT INTO comuneros VALUES (12, 1, 'C', 'VIVO', 1)"}, vivo);
        FusionTestDb::run({"INSERT INTO comuneros VALUES (12, 2, 'C', 'COPIA', 1)"}, copia);
        f.par(copia, "comuneros", "Comu-12");
        // Notices in the principal database, a different database from EmpreConta, whose merge
        // must also be undone.
        const QString principal = f.principal();
        const QString copiaPrincipal = f.copia("brivane");
        EjecutarSql("INSERT INTO avisos (apli, ope, texto) VALUES ('C', 12, 'aviso copia')", copiaPrincipal);
        f.par(copiaPrincipal, "avisos", "Avi-12");
        // Snapshot of the joint owners before the restore, for the final comparison.
        const QStringList comunerosAntes = filas("SELECT * FROM comuneros ORDER BY com_cod", vivo);
        // A table in the copy with two B2/1 rows. Exported as Dir-12 below, it is read as dircon's
        // pair, and its duplicate key makes the insert fail partway.
        EjecutarSql("CREATE TABLE dircopia (dir_nif nvarchar(15), dir_ndir tinyint, dir_raz nvarchar(60))", copia);
        FusionTestDb::run({"INSERT INTO dircopia VALUES ('A1', 1, 'Copia')", "INSERT INTO dircopia VALUES ('B2', 1, 'Uno')",
                           "INSERT INTO dircopia VALUES ('B2', 1, 'Dos')"},
                          copia);
        f.par(copia, "dircopia", "Dir-12");
        // A live subaccount and a Mayor-12 pair, so that whether the walk stopped can be seen
        // afterwards.
        FusionTestDb::run({"INSERT INTO mayor (may_cuenta) VALUES ('1')"}, f.bvcon(12));
        f.par(f.copia("empresa_con"), "mayor", "Mayor-12");
        const QStringList antes = filas("SELECT * FROM dircon ORDER BY dir_nif", vivo);
        try {
            RecuperarContabilidad(f.trabajo.path(), 12, QString(), false);
            // Reached only if no BvError was thrown.
            QFAIL("the duplicate key must fail the merge");
        } catch (const BvError &e) {
            // The error names the live table, the pair file (compared without regard to case) and
            // the company whose data stayed unchanged.
            QVERIFY2(e.descripcion().contains("tabla dircon"), qPrintable(e.descripcion()));
            QVERIFY(e.descripcion().contains("Dir-12.dat", Qt::CaseInsensitive));
            QVERIFY2(e.descripcion().contains("No se ha cambiado ningún dato de la empresa 12"), qPrintable(e.descripcion()));
        }
        // The addresses match the snapshot, so the half-done insert left nothing behind.
        QCOMPARE(filas("SELECT * FROM dircon ORDER BY dir_nif", vivo), antes);
        QCOMPARE(filas("SELECT * FROM comuneros ORDER BY com_cod", vivo), comunerosAntes);
        // The copy's notice was merged before the failure, and the live table holds no notices
        // again.
        QCOMPARE(filas("SELECT texto FROM avisos", principal), QStringList{});
        // No load table is left in either database.
        QVERIFY(FusionTestDb::tablas(vivo, "tmpCopias").isEmpty());
        QVERIFY(FusionTestDb::tablas(principal, "tempCopias").isEmpty());
        // the walk stopped: Mayor-12 (after Dir-12 in the folder) was not merged
        QCOMPARE(filas("SELECT may_cuenta FROM mayor", f.bvcon(12)), QStringList{"1"});
    }

    // A copy's table with a column the live table lacks (renamed there by a later version) is
    // refused before anything changes, naming the table, the column and the database; a live
    // column the copy lacks is no reason to refuse: the copy's rows take its default.
    void columnasDistintas_data()
    {
        QTest::addColumn<QString>("cambio");
        // The live predefin's pre_des column is renamed, so the copy's pre_des has nowhere to go.
        QTest::newRow("live column renamed: refused") << "renombrada";
        // The live predefin gains a NOT NULL column with a default, which the copy lacks.
        QTest::newRow("live column added: restored") << "anadida";
    }
    void columnasDistintas()
    {
        QFETCH(QString, cambio);
        FusionTestDb f;
        bv::ScriptedDialogs dlg;
        f.empreconta();
        const QString vivo = f.bvcon(12);
        const QString copia = f.copia("empresa_con");
        FusionTestDb::run({"INSERT INTO diario (ejer, dia_asi) VALUES (2010, 1)", "INSERT INTO diario (ejer, dia_asi) VALUES (2011, 2)",
                           "INSERT INTO [plan] VALUES ('1', 'vivo')", "INSERT INTO predefin VALUES (1, 'Viva uno')",
                           "INSERT INTO predefin VALUES (2, 'Viva dos')"},
                          vivo);
        FusionTestDb::run({"INSERT INTO diario (ejer, dia_asi) VALUES (2010, 5)", "INSERT INTO [plan] VALUES ('3', 'copia')",
                           "INSERT INTO predefin VALUES (1, 'Copia uno')", "INSERT INTO predefin VALUES (3, 'Copia tres')"},
                          copia);
        f.par(copia, "diario", "Diario-12");
        f.par(copia, "[plan]", "Plan-12");
        f.par(copia, "predefin", "Predefin-12");
        if (cambio == "renombrada") {
            // Closes the engine's connections before the file is opened directly with SQLite.
            bv::db::engine().closeAll();
            sqlite3 *raw = nullptr;
            // The file behind BvCon12 for the current server, opened raw so the column can be
            // renamed.
            const QString fichero = bv::db::SqliteEngine::databaseFile(appState().NomServidor, "BvCon12");
            QCOMPARE(sqlite3_open(QFile::encodeName(fichero).constData(), &raw), SQLITE_OK);
            bv::db::registerSqliteFunctions(raw, "BvCon12");  // the live indexes use the engine's collations
            char *err = nullptr;
            const int rc = sqlite3_exec(raw, "ALTER TABLE predefin RENAME COLUMN pre_des TO pre_texto", nullptr, nullptr, &err);
            // SQLite's error text is shown if the rename fails.
            QVERIFY2(rc == SQLITE_OK, err);
            sqlite3_close(raw);
        } else {
            EjecutarSql("ALTER TABLE predefin ADD pre_nota nvarchar(10) NOT NULL DEFAULT 'sin nota'", vivo);
            // Live row 2 gets its own value, to show that a row absent from the copy keeps it.
            EjecutarSql("UPDATE predefin SET pre_nota = 'propia' WHERE pre_cod = 2", vivo);
        }
        const QStringList tablas{"diario", "[plan]", "predefin"};
        QStringList antes;
        // Snapshot of all three tables, ordered by their first two columns by position.
        for (const QString &t : tablas) antes << filas("SELECT * FROM " + t + " ORDER BY 1, 2", vivo);
        if (cambio == "renombrada") {
            try {
                RecuperarContabilidad(f.trabajo.path(), 12, "2010", false);
                QFAIL("a copy whose column the live table lacks must be refused");
            } catch (const BvError &e) {
                // The error number is specific to a column mismatch.
                QCOMPARE(e.numero(), ErrColumnasCopia);
                // fromUtf8 is needed because "perderían" is non-ASCII in a char literal.
                for (const char *parte : {"tabla predefin", "columna pre_des", "BvCon12", "se perderían",
                                          "No se ha cambiado ningún dato de la empresa 12"})
                    QVERIFY2(e.descripcion().contains(QString::fromUtf8(parte)), qPrintable(e.descripcion()));
            }
            QStringList despues;
            for (const QString &t : tablas) despues << filas("SELECT * FROM " + t + " ORDER BY 1, 2", vivo);
            // The journal and chart are unchanged too, although they are merged before predefin:
            // the refusal comes before anything is written.
            QCOMPARE(despues, antes);
            QVERIFY(FusionTestDb::tablas(vivo, "tempCopias").isEmpty());
        } else {
            RecuperarContabilidad(f.trabajo.path(), 12, "2010", false);
            // The journal is replaced for 2010 only: 1 becomes 5, and 2011 stays.
            QCOMPARE(filas("SELECT ejer, dia_asi FROM diario ORDER BY ejer", vivo), (QStringList{"2010|5", "2011|2"}));
            QCOMPARE(filas("SELECT pla_cuenta, pla_titulo FROM [plan]", vivo), QStringList{"3|copia"});
            // predefin is merged by key. Code 1 takes the copy's text and the column default, code
            // 2 is absent from the copy and keeps 'propia', and code 3 is new with the default.
            QCOMPARE(filas("SELECT pre_cod, pre_des, pre_nota FROM predefin ORDER BY pre_cod", vivo),
                     (QStringList{"1|Copia uno|sin nota", "2|Viva dos|propia", "3|Copia tres|sin nota"}));
        }
        // Neither case raises a dialog. The refusal arrives as the exception only.
        QVERIFY(dlg.texts().isEmpty());
    }

    // The program-wide walk checks every pair before it merges the first: notices (first in the
    // folder) stay as they are when the notes do not fit.
    void columnaDeMasEnFicherosGenerales()
    {
        FusionTestDb f;
        const QString vivo = f.principal();
        const QString copia = f.copia("brivane");
        EjecutarSql("INSERT INTO avisos (apli, ope, texto) VALUES ('C', 1, 'aviso vivo')", vivo);
        EjecutarSql("INSERT INTO avisos (apli, ope, texto) VALUES ('C', 1, 'aviso copia')", copia);
        // Only the copy's notes gain the extra column. Its notices match the live table.
        EjecutarSql("ALTER TABLE notas ADD nota_extra nvarchar(5) NULL", copia);
        EjecutarSql("INSERT INTO notas (apli, emp, nota, nota_extra) VALUES ('C', 1, 'nota copia', 'x')", copia);
        f.par(copia, "avisos", "Avisos");
        f.par(copia, "notas", "Notas");
        try {
            // true selects the notes-and-notices pass, for program C.
            RecuperarFicherosGenerales(f.trabajo.path(), true, "C");
            QFAIL("notes with a column the live table lacks must be refused");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), ErrColumnasCopia);
            // In this pass the message says that nothing at all was changed.
            QVERIFY2(e.descripcion().contains("columna nota_extra") && e.descripcion().contains("No se ha cambiado nada"),
                     qPrintable(e.descripcion()));
        }
        // The notices pair is merged first in the folder, yet the live row still reads 'aviso
        // vivo'.
        QCOMPARE(filas("SELECT texto FROM avisos", vivo), QStringList{"aviso vivo"});
        QCOMPARE(filas("SELECT nota FROM notas", vivo), QStringList{});
    }

    // A pair whose data file is damaged fails before any live row is touched.
    void parCorrupto()
    {
        FusionTestDb f;
        const QString vivo = f.principal();
        const QString copia = f.copia("brivane");
        EjecutarSql("INSERT INTO notas (apli, emp, aux, nota) VALUES ('O', 1, 'x', 'viva')", vivo);
        f.par(copia, "notas", "Notas");
        // Overwrites the data file written by f.par with 4096 filler bytes, leaving the .fmt as it
        // was.
        f.fichero("Notas.dat", QByteArray(4096, 'z'));
        try {
            RecuperarFicherosGenerales(f.trabajo.path(), true, "O");
            QFAIL("a damaged pair must fail");
        } catch (const BvError &e) {
            // The error names the table of the damaged pair.
            QVERIFY(e.descripcion().contains("tabla Notas"));
        }
        // The live note of program O is untouched.
        QCOMPARE(filas("SELECT apli, aux FROM notas", vivo), QStringList{"O|x"});
        QVERIFY(FusionTestDb::tablas(vivo, "tempCopias").isEmpty());
    }

    // Two merges into one database keep their temporary rows apart, and a table left under the
    // old fixed name by another workstation is neither read nor dropped.
    void temporalesSeparadas()
    {
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        FusionTestDb::run({"INSERT INTO mascarasconta VALUES (12, 1, 'doce')", "INSERT INTO mascarasconta VALUES (13, 1, 'trece')"}, copia);
        f.par(copia, "mascarasconta", "mascaras-12", "emp = 12");
        f.par(copia, "mascarasconta", "mascaras-13", "emp = 13");
        // A table under the fixed name tmpCopias, holding a row no merge here wrote, as another
        // workstation could leave.
        EjecutarSql("CREATE TABLE tmpCopias (emp int, cod int, mascara nvarchar(30))", vivo);
        EjecutarSql("INSERT INTO tmpCopias VALUES (12, 9, 'ajena')", vivo);
        {
            // Two temporary tables from the same base name. Each nombre() gives its own table, and
            // the block's end destroys both.
            TablaTemporal a("tmpCopias", vivo);
            TablaTemporal b("tmpCopias", vivo);
            // Creates each temporary table from the pair's .fmt layout.
            QVERIFY(crearTablaDesdeFmt(a.nombre(), "mascaras-12.fmt", vivo));
            QVERIFY(crearTablaDesdeFmt(b.nombre(), "mascaras-13.fmt", vivo));
            // Loads each pair's .dat into its own table. Their rows must not mix.
            cargarPar(a.nombre(), "mascaras-12", vivo);
            cargarPar(b.nombre(), "mascaras-13", vivo);
            QCOMPARE(filas("SELECT emp FROM " + a.nombre(), vivo), QStringList{"12"});
            QCOMPARE(filas("SELECT emp FROM " + b.nombre(), vivo), QStringList{"13"});
            // a merge running meanwhile sees neither
            RecuperarTablaEmpreConta("mascaras", "mascarasconta", 12, QString(), false);
            QCOMPARE(filas("SELECT emp, mascara FROM mascarasconta", vivo), QStringList{"12|doce"});
            // The other merge did not drop b.
            QCOMPARE(filas("SELECT emp FROM " + b.nombre(), vivo), QStringList{"13"});
        }
        // After the block only the fixed-name table remains: a and b were dropped, and the foreign
        // table was not.
        QCOMPARE(FusionTestDb::tablas(vivo, "tmpCopias"), QStringList{"tmpCopias"});
        // Its foreign row is still there, so it was neither read nor emptied.
        QCOMPARE(filas("SELECT mascara FROM tmpCopias", vivo), QStringList{"ajena"});
    }

    // Two workstations merging at once: while this merge has loaded its pair, another process
    // loads, merges and drops its own into the same database on its own connection; neither
    // sees the other's temporary rows.
    void dosConexiones()
    {
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        FusionTestDb::run({"INSERT INTO mascarasconta VALUES (12, 1, 'doce')", "INSERT INTO mascarasconta VALUES (13, 1, 'trece')",
                           "INSERT INTO mascarasconta VALUES (13, 2, N'trece bis, Ñ')"},
                          copia);
        f.par(copia, "mascarasconta", "mascaras-12", "emp = 12");
        f.par(copia, "mascarasconta", "mascaras-13", "emp = 13");
        int llamadas = 0;
        QStringList propias;
        QString salida;
        int codigo = -1;
        // the other merge starts while this one holds its loaded pair, and waits for it to end
        QProcess otro;
        // Called after each pair is loaded, with the temporary table's name. Only the first call
        // acts.
        setTrasCargarPar([&](const QString &temporal) {
            if (++llamadas > 1) return;
            // Another process merges company 13's masks into the same EmpreConta on its own
            // connection.
            otro.start(bv::test::builtProgram("bv_fusionaparte"), {f.trabajo.path(), "mascaras", "mascarasconta", "13"});
            otro.waitForStarted();
            // Gives the other process time to work while this merge still holds its loaded pair.
            // qWait keeps the event loop running.
            QTest::qWait(300);
            // Reads this merge's own temporary table while the other runs, expecting company 12
            // alone.
            propias = filas("SELECT emp FROM " + temporal, vivo);
        });
        RecuperarTablaEmpreConta("mascaras", "mascarasconta", 12, QString(), false);
        // Clears the hook before other slots run.
        setTrasCargarPar({});
        // Waits up to 60 seconds for the other process to end.
        otro.waitForFinished(60000);
        codigo = otro.exitCode();
        salida = QString::fromUtf8(otro.readAllStandardError());
        // The other process's stderr is shown if it failed.
        QVERIFY2(codigo == 0, qPrintable(salida));
        QCOMPARE(propias, QStringList{"12"});
        // Both merges landed: company 12 from this process and company 13's two rows from the
        // other. The comma and Ñ show its rows arrived intact.
        QCOMPARE(filas("SELECT emp, cod, mascara FROM mascarasconta ORDER BY emp, cod", vivo),
                 (QStringList{"12|1|doce", "13|1|trece", "13|2|trece bis, Ñ"}));
        QVERIFY(FusionTestDb::tablas(vivo, "tmpCopias").isEmpty());
    }

    // A restore killed once its n-th pair is loaded (the first table merged but not the
    // second, for n = 2) leaves the live tables as they were and no load table behind: an
    // older copy of the database still restores.
    void fusionMatada_data()
    {
        QTest::addColumn<int>("en");
        // The process is killed once the comuneros pair is loaded, before any table is merged.
        QTest::newRow("first pair loaded") << 1;
        // Killed once the second pair is loaded: comuneros has been merged, but masks have not.
        QTest::newRow("one table merged, the next loaded") << 2;
    }
    void fusionMatada()
    {
        QFETCH(int, en);
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        FusionTestDb::run({"INSERT INTO comuneros VALUES (12, 1, 'C', 'VIVO', 1)", "INSERT INTO mascarasconta VALUES (12, 1, 'viva')"}, vivo);
        FusionTestDb::run({"INSERT INTO comuneros VALUES (12, 2, 'C', 'COPIA', 1)", "INSERT INTO mascarasconta VALUES (12, 1, 'copia')"}, copia);
        f.par(copia, "comuneros", "Comu-12");
        f.par(copia, "mascarasconta", "mascaras-12");
        // The server connection used for backup and restore of EmpreConta.
        const bv::ConnectionString servidor = bv::ConnectionString::parse(FusionTestDb::master());
        const QString anterior = f.dir.path() + "/EmpreConta_anterior.bak";
        // A backup of EmpreConta taken before the restore, which must still restore once the kill
        // is over.
        bv::db::engine().backup(servidor, "EmpreConta", anterior);
        // comuneros has five columns and masks three, so two NULLs pad the masks rows to make the
        // UNION ALL valid.
        const QStringList antes = filas("SELECT * FROM comuneros UNION ALL SELECT emp, cod, mascara, NULL, NULL FROM mascarasconta", vivo);
        // Closes this process's connections so the child works on the database alone.
        bv::db::engine().closeAll();

        QProcess otro;
        // The two "-" arguments, company 12, "matar" and the pair count ask the child to restore
        // company 12 and die after loading pair n.
        otro.start(bv::test::builtProgram("bv_fusionaparte"), {f.trabajo.path(), "-", "-", "12", "matar", QString::number(en)});
        QVERIFY(otro.waitForFinished(60000));
        // CrashExit shows the child was killed instead of finishing.
        QCOMPARE(otro.exitStatus(), QProcess::CrashExit);

        // Live rows match the snapshot even for n = 2, where comuneros had already been merged.
        QCOMPARE(filas("SELECT * FROM comuneros UNION ALL SELECT emp, cod, mascara, NULL, NULL FROM mascarasconta", vivo), antes);
        // No load table survives the kill.
        QCOMPARE(FusionTestDb::tablas(vivo, "tmpCopias"), QStringList{});
        // The earlier backup restores over the live database, and 'VIVO' is read back from it.
        bv::db::engine().restore(servidor, "EmpreConta", anterior);
        QCOMPARE(filas("SELECT com_nif FROM comuneros", vivo), QStringList{"VIVO"});
    }

    // The program-wide pass of notes and notices replaces the program's rows only; the forms
    // pass replaces the program's rows, and company-only tables whole.
    void ficherosGenerales()
    {
        FusionTestDb f;
        const QString principal = f.principal();
        const QString modelos = f.modelos();
        f.empreconta();
        const QString copiaB = f.copia("brivane");
        const QString copiaM = f.copia("modelos");
        FusionTestDb::run({"INSERT INTO notas (apli, emp, aux, nota) VALUES ('O', 1, 'x', 'vieja O')",
                           "INSERT INTO notas (apli, emp, aux, nota) VALUES ('C', 1, 'x', 'de C')",
                           "INSERT INTO avisos (apli, ope, linea, texto) VALUES ('O', 1, 1, 'aviso viejo')"},
                          principal);
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (1, 'O', 2010, '1T', 1)", "INSERT INTO Mod110 VALUES (1, 'C', 2010, '1T', 2)",
                           "INSERT INTO Mod200A VALUES (5, 2010, 1)"},
                          modelos);
        FusionTestDb::run({"INSERT INTO notas (apli, emp, aux, nota) VALUES ('O', 2, 'y', 'nueva O')",
                           "INSERT INTO avisos (apli, ope, linea, texto) VALUES ('O', 2, 1, 'aviso nuevo')"},
                          copiaB);
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (2, 'O', 2011, '2T', 3)", "INSERT INTO Mod200A VALUES (6, 2011, 2)"}, copiaM);
        f.par(copiaB, "notas", "Notas");
        f.par(copiaB, "avisos", "Avisos");
        f.par(copiaM, "Mod110", "Mod110");
        f.par(copiaM, "Mod200A", "Mod200A");

        // true is the notes-and-notices pass for program O: the O note 'vieja O' becomes 'nueva
        // O', the C note stays, and the O notice is replaced.
        RecuperarFicherosGenerales(f.trabajo.path(), true, "O");
        QCOMPARE(filas("SELECT apli, nota FROM notas ORDER BY apli", principal), (QStringList{"C|de C", "O|nueva O"}));
        QCOMPARE(filas("SELECT texto FROM avisos", principal), QStringList{"aviso nuevo"});
        QCOMPARE(filas("SELECT emp FROM Mod110 ORDER BY emp", modelos), (QStringList{"1", "1"}));  // untouched by the notes pass

        // false is the forms pass: the O row of Mod110 is replaced (company 1 becomes 2) and the C
        // row stays. Mod200A has no program column and is replaced whole, so 5 becomes 6.
        RecuperarFicherosGenerales(f.trabajo.path(), false, "O");
        QCOMPARE(filas("SELECT emp, apli FROM Mod110 ORDER BY emp", modelos), (QStringList{"1|C", "2|O"}));
        QCOMPARE(filas("SELECT emp FROM Mod200A", modelos), QStringList{"6"});
        // The forms pass leaves the notes as the first pass left them.
        QCOMPARE(filas("SELECT apli, nota FROM notas ORDER BY apli", principal), (QStringList{"C|de C", "O|nueva O"}));
    }

    void nomina_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QStringList>("notas");
        QTest::addColumn<QStringList>("impresos");
        QTest::newRow("every year") << "todos" << QStringList{"2008|n8", "2009|n9", "2009|viva"}
                                    << QStringList{"2008|copia", "2009|C", "2009|copia"};
        // Year 2009 only: the 2008 note is not added, and the 2008 form row keeps 'v'.
        QTest::newRow("2009") << "2009" << QStringList{"2009|n9", "2009|viva"}
                              << QStringList{"2008|v", "2009|C", "2009|copia"};
    }
    // Payroll: addresses and notices are added when missing (their keys compared as tuples),
    // notes of the year (or every year), forms rows of the year (or every year) replaced.
    void nomina()
    {
        QFETCH(QString, ano);
        QFETCH(QStringList, notas);
        QFETCH(QStringList, impresos);
        FusionTestDb f;
        const QString principal = f.principal();
        const QString modelos = f.modelos();
        const QString copiaB = f.copia("brivane");
        const QString copiaM = f.copia("modelos");
        FusionTestDb::run({"INSERT INTO direccio (dir_nif, dir_ndir, dir_raz) VALUES ('X12', 3, 'viva')",
                           "INSERT INTO avisos (apli, ope, regimen, linea, texto) VALUES ('N', 1, 'G', 12, 'vivo')",
                           "INSERT INTO notas (apli, emp, ejer, aux, nota) VALUES ('N', 1, 2009, 'a', 'viva')"},
                          principal);
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (1, 'N', 2008, 'v', 0)", "INSERT INTO Mod110 VALUES (1, 'N', 2009, 'v', 0)",
                           "INSERT INTO Mod110 VALUES (1, 'C', 2009, 'C', 0)"},
                          modelos);
        FusionTestDb::run({"INSERT INTO direccio (dir_nif, dir_ndir, dir_raz) VALUES ('X1', 23, 'nueva')",
                           "INSERT INTO direccio (dir_nif, dir_ndir, dir_raz) VALUES ('x12', 3, 'copia')",
                           "INSERT INTO avisos (apli, ope, regimen, linea, texto) VALUES ('N', 1, 'G', 12, 'copia')",
                           "INSERT INTO avisos (apli, ope, regimen, linea, texto) VALUES ('N', 21, 'G', 1, 'nuevo')",
                           "INSERT INTO avisos (apli, ope, regimen, linea, texto) VALUES ('N', 2, NULL, 1, 'sin régimen')",
                           "INSERT INTO notas (apli, emp, ejer, aux, nota) VALUES ('N', 1, 2009, 'a', 'copia')",
                           "INSERT INTO notas (apli, emp, ejer, aux, nota) VALUES ('N', 1, 2009, 'b', 'n9')",
                           "INSERT INTO notas (apli, emp, ejer, aux, nota) VALUES ('N', 1, 2008, 'c', 'n8')"},
                          copiaB);
        FusionTestDb::run({"INSERT INTO Mod110 VALUES (1, 'N', 2008, 'copia', 0)", "INSERT INTO Mod110 VALUES (1, 'N', 2009, 'copia', 0)"},
                          copiaM);
        // The payroll address pair uses the prefix DirNom.
        f.par(copiaB, "direccio", "DirNom");
        f.par(copiaB, "avisos", "Avisos");
        f.par(copiaB, "notas", "Notas");
        f.par(copiaM, "Mod110", "Mod110");
        // Both passes run one after the other with the same year. The expectations hold after the
        // two.
        RecuperarNomina(f.trabajo.path(), true, ano);
        RecuperarNomina(f.trabajo.path(), false, ano);
        // 'X1'/23 is added. 'x12'/3 matches the live 'X12'/3 without regard to case, so 'viva' is
        // kept.
        QCOMPARE(filas("SELECT dir_nif, dir_ndir, dir_raz FROM direccio ORDER BY dir_nif", principal),
                 (QStringList{"X1|23|nueva", "X12|3|viva"}));
        // (N,1,G,12) already exists and keeps 'vivo'. Ope 21 and the notice with a null regimen
        // are new and are added.
        QCOMPARE(filas("SELECT ope, texto FROM avisos ORDER BY ope", principal), (QStringList{"1|vivo", "2|sin régimen", "21|nuevo"}));
        QCOMPARE(filas("SELECT ejer, nota FROM notas ORDER BY ejer, nota", principal), notas);
        QCOMPARE(filas("SELECT ano, periodo FROM Mod110 ORDER BY ano, periodo", modelos), impresos);
    }

    // The agenda: the tasks of the users the copy holds are replaced (of the copy's year);
    // the current user's tasks and other years stay.
    void agenda()
    {
        FusionTestDb f;
        const QString vivo = f.principal();
        const QString copia = f.copia("brivane");
        // Explicit columns. The id column decides which task the copy replaces.
        const QString ins = "INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo) VALUES ";
        FusionTestDb::run({ins + "(1, '001', 'mía 2010', '10/05/2010')", ins + "(2, '001', 'mía 2009', '10/05/2009')",
                           ins + "(3, '002', 'suya 2010', '11/05/2010')", ins + "(4, '002', 'suya 2009', '11/05/2009')"},
                          vivo);
        // The copy holds only user 002's tasks: task 3 changed, with a time, and a new task 5.
        FusionTestDb::run({ins + "(3, '002', N'suya 2010 copiada, Ñ', '11/05/2010 09:30')", ins + "(5, '002', 'otra 2010', '12/05/2010')"}, copia);
        f.par(copia, "tareas", "Tareas");
        // A non-data file in the folder, which the agenda restore leaves alone.
        f.fichero("Tareas-10.bak");
        // Sets the current user, whose tasks must survive the restore.
        appState().CodUsu = "001";
        RecuperarAgenda(f.trabajo.path(), "2010");
        // User 001's tasks 1 and 2 are untouched. Task 3 takes the copy's text and 09:30 time,
        // task 4 from 2009 stays, and task 5 is added.
        QCOMPARE(filas("SELECT id, usu, Asunto, CONVERT(nvarchar, Fecha_Comienzo, 103) + ' ' + CONVERT(nvarchar, Fecha_Comienzo, 108) "
                       "FROM tareas ORDER BY id",
                       vivo),
                 (QStringList{"1|001|mía 2010|10/05/2010 00:00:00", "2|001|mía 2009|10/05/2009 00:00:00",
                              "3|002|suya 2010 copiada, Ñ|11/05/2010 09:30:00", "4|002|suya 2009|11/05/2009 00:00:00",
                              "5|002|otra 2010|12/05/2010 00:00:00"}));
    }

    // Income-tax addresses: a live principal address keeps its row, other addresses of the
    // copy replace the live ones, an incoming principal address is demoted.
    void renta()
    {
        FusionTestDb f;
        const QString vivo = f.empreconta();
        const QString copia = f.copia("empreconta");
        const QString ins = "INSERT INTO dircon (dir_nif, dir_ndir, dir_raz, dir_prin) VALUES ";
        FusionTestDb::run({ins + "('A1', 1, 'Vivo', 'S')", ins + "('B2', 1, 'VivoB', 'N')"}, vivo);
        // The copy's A1/1 collides with a live principal, B2/1 is a non-principal replacement, and
        // A1/2 arrives as principal.
        FusionTestDb::run({ins + "('A1', 1, 'Copia', 'S')", ins + "('B2', 1, 'CopiaB', 'N')", ins + "('A1', 2, 'Nueva', 'S')"}, copia);
        f.par(copia, "dircon", "DirR");
        RecuperarRenta(f.trabajo.path());
        // A1/1 keeps the live 'Vivo'. A1/2 comes in demoted to 'N' because A1 already has a
        // principal. B2/1 takes 'CopiaB'.
        QCOMPARE(filas("SELECT dir_nif, dir_ndir, dir_raz, dir_prin FROM dircon ORDER BY dir_nif, dir_ndir", vivo),
                 (QStringList{"A1|1|Vivo|S", "A1|2|Nueva|N", "B2|1|CopiaB|N"}));
    }

    // Modules: activities of the copy's year replaced, workers replaced by tax identifier,
    // per-year tables in the BvOsi database.
    void modulos()
    {
        FusionTestDb f;
        const QString vivo = f.empreconta();
        // Company 12's BvOsi database holds the workers and the per-year tables.
        const QString empresa = f.bvosi(12);
        const QString copiaE = f.copia("empreconta");
        const QString copiaO = f.copia("empresa_osi");
        FusionTestDb::run({"INSERT INTO ramas VALUES (12, 2009, 1, 'viva9')", "INSERT INTO ramas VALUES (12, 2010, 2, 'viva10')",
                           "INSERT INTO ramas VALUES (13, 2009, 3, 'otra')"},
                          vivo);
        FusionTestDb::run({"INSERT INTO Ope VALUES (1, 'N1', 1)", "INSERT INTO Ope VALUES (2, 'N2', 1)",
                           "INSERT INTO RegPer VALUES (1, '01/01/2009', NULL)", "INSERT INTO RegPer VALUES (1, '01/01/2010', NULL)"},
                          empresa);
        EjecutarSql("INSERT INTO ramas VALUES (12, 2009, 9, 'copia9')", copiaE);
        // Worker 5 carries 'n1', matching live worker 1's 'N1' only without regard to case.
        FusionTestDb::run({"INSERT INTO Ope VALUES (5, 'n1', 2)", "INSERT INTO RegPer VALUES (7, '02/02/2009', NULL)"}, copiaO);
        f.par(copiaE, "ramas", "Activi-12");
        f.par(copiaO, "Ope", "Ope-12");
        f.par(copiaO, "RegPer", "RegPer-12");
        // Year 2009, no keep option.
        RecuperarModulos(f.trabajo.path(), 12, "2009", false);
        // Only (12,2009) is replaced, with the activity becoming 'copia9'. 2010 and company 13 are
        // untouched.
        QCOMPARE(filas("SELECT ram_emp, ejer, ram_epi FROM ramas ORDER BY ram_emp, ejer", vivo),
                 (QStringList{"12|2009|copia9", "12|2010|viva10", "13|2009|otra"}));
        // Worker 1 is replaced by the copy's worker 5 through the shared tax identifier. Worker 2
        // stays.
        QCOMPARE(filas("SELECT ope, nif FROM Ope ORDER BY ope", empresa), (QStringList{"2|N2", "5|n1"}));
        // The 2009 row is replaced by the copy's (7, 02/02/2009). The 2010 row stays.
        QCOMPARE(filas("SELECT ope, CONVERT(nvarchar, ini, 103) FROM RegPer ORDER BY ini", empresa),
                 (QStringList{"7|02/02/2009", "1|01/01/2010"}));
    }

    void facturacion_data()
    {
        QTest::addColumn<bool>("mantener");
        QTest::addColumn<QStringList>("direcciones");
        // Replace: P1 takes the copy's name, and P2 is added.
        QTest::newRow("replace") << false << QStringList{"E7|1|Sede viva", "P1|1|Cliente copia", "P2|1|Nuevo"};
        // Keep: P1 stays 'Cliente vivo'. In both rows E7, the company's own address, stays 'Sede
        // viva'.
        QTest::newRow("keep") << true << QStringList{"E7|1|Sede viva", "P1|1|Cliente vivo", "P2|1|Nuevo"};
    }
    // Invoicing: the company row, its series and its banks stay when present; representatives
    // are replaced; banks added when missing; the company's own address is never replaced.
    void facturacion()
    {
        QFETCH(bool, mantener);
        QFETCH(QStringList, direcciones);
        FusionTestDb f;
        // The addresses live in EmpreConta. The invoicing tables live in the empresas database.
        const QString dir = f.empreconta();
        const QString emp = f.empresas();
        const QString copiaE = f.copia("empreconta");
        const QString copiaF = f.copia("empresas");
        const QString ins = "INSERT INTO dircon (dir_nif, dir_ndir, dir_raz) VALUES ";
        FusionTestDb::run({ins + "('E7', 1, 'Sede viva')", ins + "('P1', 1, 'Cliente vivo')"}, dir);
        FusionTestDb::run({"INSERT INTO empresas VALUES (7, 'Viva', 'E7', 1, NULL)", "INSERT INTO series VALUES (7, 'A', 'viva', 1)",
                           "INSERT INTO repres VALUES (7, 1, 'R1', 1)", "INSERT INTO bancos VALUES (1, 'Banco vivo')"},
                          emp);
        FusionTestDb::run({ins + "('E7', 1, 'Sede copia')", ins + "('P1', 1, 'Cliente copia')", ins + "('P2', 1, 'Nuevo')"}, copiaE);
        FusionTestDb::run({"INSERT INTO empresas VALUES (7, 'Copia', 'E7', 1, NULL)", "INSERT INTO series VALUES (7, 'B', 'copia', 1)",
                           "INSERT INTO repres VALUES (7, 2, 'R2', 1)", "INSERT INTO bancose VALUES (7, 2, 'ES00')",
                           "INSERT INTO bancos VALUES (1, 'Banco copia')", "INSERT INTO bancos VALUES (2, N'Caja Ñ')"},
                          copiaF);
        f.par(copiaF, "empresas", "Empre-7");
        f.par(copiaE, "dircon", "Dir-7");
        f.par(copiaF, "series", "series-7");
        f.par(copiaF, "repres", "repres-7");
        f.par(copiaF, "bancose", "bancose-7");
        f.par(copiaF, "bancos", "bancos-7");
        // Company 7, whole company. The data row decides the keep option.
        RecuperarFacturacion(f.trabajo.path(), 7, QString(), mantener);
        // The company row exists, so the copy's 'Copia' is not applied.
        QCOMPARE(filas("SELECT emp_nom FROM empresas", emp), QStringList{"Viva"});
        // Series stay as they are: the copy's 'B' is not added next to the live 'A'.
        QCOMPARE(filas("SELECT serie FROM series", emp), QStringList{"A"});
        // Representatives are replaced: R1 goes and R2 comes in.
        QCOMPARE(filas("SELECT rep_cod FROM repres", emp), QStringList{"2"});
        QCOMPARE(filas("SELECT emp_cod, emp_ban FROM bancose", emp), QStringList{"7|2"});
        // Bank 1 exists and keeps 'Banco vivo'. Bank 2 is missing and is added with its Ñ.
        QCOMPARE(filas("SELECT ban_cod, ban_nom FROM bancos ORDER BY ban_cod", emp), (QStringList{"1|Banco vivo", "2|Caja Ñ"}));
        QCOMPARE(filas("SELECT dir_nif, dir_ndir, dir_raz FROM dircon ORDER BY dir_nif", dir), direcciones);
        // Neither database keeps a tempCopias load table.
        QVERIFY(FusionTestDb::tablas(emp, "tempCopias").isEmpty());
        QVERIFY(FusionTestDb::tablas(dir, "tempCopias").isEmpty());
    }
};

// Builds the application object and runs every private slot. The moc include below is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TstRecuperar)
#include "tst_recuperar.moc"
