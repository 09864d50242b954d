// The contents of a copy: every statement of the table runs on an instance built from the
// schema scripts and returns the columns of its format table.

#include "basescopia.h"

#include "bverror.h"
#include "contenido.h"
#include "esquema.h"

#include <QtTest>

using namespace bv::copias;

namespace {

// Returns the column names, in order and lower-cased, of the result of running sql on the
// connection cadena, so the callers compare names without regard to case.
QStringList columnsOf(const QString &sql, const QString &cadena)
{
    Recordset rs;
    // Any error from opening the query reaches the caller as BvError, which checkPair and
    // formsStatementsRun turn into a failure.
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    QStringList out;
    for (int i = 0; i < rs.fieldCount(); ++i)
        out << rs.column(i).name.toLower();
    CerrarConsulta(rs);
    return out;
}

} // namespace

// Runs the copy-content statements against databases built from the schema scripts; the fixture is
// created once for the whole class.
class TstContenido : public QObject
{
    Q_OBJECT
    std::unique_ptr<DbFixture> m_db;
    // Connection to the Brivane database; every statement under test is run through it.
    QString m_principal;

    // Runs a pair's statement and checks it returns the format table's columns.
    void checkPair(const EntradaCopia &e, const Valores &v, const QString &where)
    {
        // SelectDe fills the entry's statement with the values and throws BvError when a value
        // would change the statement.
        const QString sql = SelectDe(e, v);
        // The format table's name can hold placeholders too, so it is filled with the same values.
        const QString formato = Rellenar(e.tablaFormato, v);
        QStringList got, want;
        try {
            got = columnsOf(sql, m_principal);
            // "WHERE 1 = 0" returns no rows, only the format table's columns, which the
            // statement's result must match.
            want = columnsOf(QStringLiteral("SELECT * FROM ") + formato + QStringLiteral(" WHERE 1 = 0"), m_principal);
            // When an entry names a column, that column must exist in its own table or, if none is
            // given, in the format table.
            if (!e.columna.isEmpty()) {
                const QString t = Rellenar(e.tablaColumna.isEmpty() ? e.tablaFormato : e.tablaColumna, v);
                QVERIFY2(ExisteCampo(t, e.columna, m_principal), qPrintable(where + ": " + t + "." + e.columna));
            }
            // Runs the statement for real so that errors which the column check does not hit still
            // show; the answer itself is not used.
            HayRegistros(sql, m_principal);
        } catch (const BvError &err) {
            QFAIL(qPrintable(where + ": " + err.descripcion() + "\n" + sql));
        }
        // An empty column list would make the comparison below pass with nothing checked.
        QVERIFY2(!got.isEmpty(), qPrintable(where));
        QCOMPARE(got, want);
    }

private slots:
    // Builds the copy databases and the Nomina11 schema once, before any test.
    void initTestCase()
    {
        m_db = std::make_unique<DbFixture>();
        buildCopyDatabases();
        buildSchema("nomina", "Nomina11");
        m_principal = DbFixture::db("Brivane");
    }
    void cleanupTestCase() { m_db.reset(); }

    // Six letters times three years ("", 2011, 2009) gives eighteen rows.
    void everyStatementRuns_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("ano");
        for (const char *l : {"C", "O", "F", "R", "A", "N"})
            for (const char *y : {"", "2011", "2009"})
                QTest::newRow(qPrintable(QStringLiteral("%1 year '%2'").arg(l, y))) << l << y;
    }
    void everyStatementRuns()
    {
        QFETCH(QString, letra);
        QFETCH(QString, ano);
        Valores v;
        v.codigo = "12";
        v.ano = ano;
        // The apostrophe in the user checks that the user is quoted inside the statements.
        v.usuario = "O'01";
        v.letra = letra.at(0);
        v.db = "Renta11";
        // The table for a letter is its own entries followed by the entries common to it.
        QList<EntradaCopia> all = contenidoCopia(letra.at(0)) + contenidoComun(letra.at(0));
        QVERIFY(!all.isEmpty());
        int pairs = 0;
        for (const EntradaCopia &e : all) {
            // Only pair entries whose year condition holds for this row's year are run.
            if (e.clase != Clase::Par || !CumpleAno(e, ano))
                continue;
            const QString where = letra + "#" + QString::number(e.numero) + " " + e.fichero;
            checkPair(e, v, where);
            // A failed check returns only from checkPair, so the loop stops here at the first
            // failure.
            if (QTest::currentTestFailed())
                return;
            ++pairs;
        }
        // Each letter and year must run at least one pair.
        QVERIFY(pairs > 0);
    }

    // A one-year copy of a company holds the regularised investments of its year and the years
    // before (the restore puts back those years): the column holds a year, not a date.
    void investmentsUpToTheCopysYear_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("base");
        QTest::newRow("accounting") << "C" << "BvCon12";
        QTest::newRow("modules") << "O" << "BvOsi12";
    }
    void investmentsUpToTheCopysYear()
    {
        QFETCH(QString, letra);
        QFETCH(QString, base);
        const QString cadena = DbFixture::db(base);
        // The letter's base is emptied so the only rows are the three inserted below.
        EjecutarSql("DELETE FROM reginv", cadena);
        // Rows for 2010, 2011 and 2012; with the copy's year 2011 the statement must return 2010
        // and 2011 and leave out 2012.
        for (const char *ano : {"2010", "2011", "2012"})
            EjecutarSql(QStringLiteral("INSERT INTO reginv (reg_ano, reg_cta, reg_imp) VALUES (%1, '2130001', 1)")
                            .arg(QLatin1String(ano)),
                        cadena);
        Valores v;
        v.codigo = "12";
        v.ano = "2011";
        v.letra = letra.at(0);
        const QList<EntradaCopia> all = contenidoCopia(letra.at(0));
        const auto e = std::find_if(all.begin(), all.end(), [](const EntradaCopia &x) {
            return x.fichero == QLatin1String("RegInv-<code>");
        });
        QVERIFY(e != all.end());
        QStringList anos;
        // The rows are read through the principal connection, although they were inserted through
        // the letter's own base.
        for (const QString &fila : DbFixture::rows(SelectDe(*e, v), m_principal))
            anos << fila.section('|', 0, 0);
        anos.sort();
        QCOMPARE(anos, (QStringList{"2010", "2011"}));
        // The inserted rows are removed so that other tests see an empty table.
        EjecutarSql("DELETE FROM reginv", cadena);
    }

    void formsStatementsRun_data()
    {
        QTest::addColumn<int>("clase");
        QTest::addColumn<QString>("ano");
        QTest::newRow("one accounting company") << int(ClaseFormularios::EmpresaContabilidad) << "2011";
        QTest::newRow("one accounting company, all years") << int(ClaseFormularios::EmpresaContabilidad) << "";
        QTest::newRow("one modules company") << int(ClaseFormularios::EmpresaModulos) << "2011";
        QTest::newRow("complete accounting") << int(ClaseFormularios::CompletaContabilidad) << "";
        QTest::newRow("complete modules") << int(ClaseFormularios::CompletaModulos) << "";
    }
    void formsStatementsRun()
    {
        QFETCH(int, clase);
        QFETCH(QString, ano);
        const QString modelos = DbFixture::db("Modelos");
        Recordset rs;
        // Lists the form tables in the Modelos database; Mod110 must be among them, and linsop and
        // act390 must not.
        AbrirConsulta(rs, SelectTablasFormularios(), adOpenForwardOnly, modelos);
        QStringList tables;
        while (!rs.EOF_()) {
            tables << SinNulo(rs.value(0));
            rs.MoveNext();
        }
        CerrarConsulta(rs);
        QVERIFY(tables.contains("Mod110"));
        QVERIFY(!tables.contains("linsop", Qt::CaseInsensitive));
        QVERIFY(!tables.contains("act390", Qt::CaseInsensitive));
        int exported = 0;
        for (const QString &t : tables) {
            // SelectFormularios is told which of the ano, emp and apli columns the table has.
            const bool hasAno = ExisteColumna(t, "ano", modelos);
            const bool hasEmp = ExisteColumna(t, "emp", modelos);
            const bool hasApli = ExisteColumna(t, "apli", modelos);
            const QString sql = SelectFormularios(ClaseFormularios(clase), t, hasAno, hasEmp, hasApli, "12", ano);
            // An empty statement means the table is not exported for this copy type, so it is
            // skipped and not counted.
            if (sql.isEmpty())
                continue;
            try {
                // The statement must return exactly the columns of the Modelos table.
                QCOMPARE(columnsOf(sql, m_principal), columnsOf("SELECT * FROM modelos.." + t + " WHERE 1 = 0", m_principal));
            } catch (const BvError &err) {
                QFAIL(qPrintable(t + ": " + err.descripcion() + "\n" + sql));
            }
            ++exported;
        }
        QVERIFY(exported > 0);
    }

    // After Renta10 is built, no year lists both income-tax bases, 2010 lists only Renta10, and
    // 2013 lists none.
    void incomeTaxDatabases()
    {
        buildSchema("renta", "Renta10");
        QCOMPARE(DbFixture::rows(SelectBasesRenta(""), DbFixture::master()), (QStringList{"Renta10", "Renta11"}));
        QCOMPARE(DbFixture::rows(SelectBasesRenta("2010"), DbFixture::master()), QStringList{"Renta10"});
        QCOMPARE(DbFixture::rows(SelectBasesRenta("2013"), DbFixture::master()), QStringList());
    }

    void payrollDatabases()
    {
        // With year "2011" only Nomina11 is given; with no year, true and 2010, four bases are
        // listed counting down from Nomina10 to Nomina07.
        QCOMPARE(BasesNomina("2011", false, 2026), QStringList{"Nomina11"});
        const QStringList all = BasesNomina("", true, 2010);
        QCOMPARE(all, (QStringList{"Nomina10", "Nomina09", "Nomina08", "Nomina07"}));
    }

    // A code or year that carries a clause is refused with BvError, and so is an empty code; a
    // code with leading zeros is accepted.
    void fillingRefusesWhatWouldChangeTheStatement_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "12" << "2011" << true;
        QTest::newRow("leading zeros") << "007" << "" << true;
        QTest::newRow("code with a clause") << "1 OR 1=1" << "" << false;
        QTest::newRow("year with a clause") << "12" << "2011; DROP TABLE x" << false;
        QTest::newRow("empty code") << "" << "" << false;
    }
    void fillingRefusesWhatWouldChangeTheStatement()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, ano);
        QFETCH(bool, ok);
        const EntradaCopia e = contenidoCopia('C').at(1);  // EjerConta, with the year clause
        Valores v;
        v.codigo = codigo;
        v.ano = ano;
        if (ok) {
            const QString sql = SelectDe(e, v);
            // The code is put in as written ("007" stays "007"), followed by a space.
            QVERIFY(sql.contains("emp = " + codigo + " "));
            // The year clause appears only when a year is given.
            QCOMPARE(sql.contains(" And ejer = 2011"), !ano.isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(BvError, SelectDe(e, v));
        }
    }

    // <n> drops leading zeros (007 gives 7), <code> keeps them, <year> is the whole year and <yy>
    // its last two digits (2011 gives 11); with no year <yy> becomes empty.
    void namesAndPlaceholders()
    {
        Valores v;
        v.codigo = "007";
        v.ano = "2011";
        QCOMPARE(Rellenar("EmpC-<n>.bak", v), QStringLiteral("EmpC-7.bak"));
        QCOMPARE(Rellenar("Empre-<code>", v), QStringLiteral("Empre-007"));
        QCOMPARE(Rellenar("emp-<code>-<year>.bak", v), QStringLiteral("emp-007-2011.bak"));
        QCOMPARE(Rellenar("Tareas-<yy>.bak", v), QStringLiteral("Tareas-11.bak"));
        v.ano.clear();
        QCOMPARE(Rellenar("Tareas-<yy>.bak", v), QStringLiteral("Tareas-.bak"));
        // the payroll forms statement takes the year as a whole number
        const EntradaCopia mod = contenidoCopia('N').at(4);
        QCOMPARE(mod.fichero, QStringLiteral("Mod110"));
        // "02011" is written as the number 2011 in the payroll forms statement.
        v.ano = "02011";
        QCOMPARE(SelectDe(mod, v), QStringLiteral("SELECT DISTINCT * from Modelos..Mod110 WHERE Apli='N' AND Ano=2011"));
        // the user is quoted
        Valores u;
        u.usuario = "O'1";
        // The user "O'1" goes in as 'O''1', with the quote doubled.
        QCOMPARE(SelectDe(contenidoCopia('A').at(1), u), QStringLiteral("SELECT * FROM brivane..tareas WHERE usu = 'O''1' "));
        QVERIFY(EsTablaFormulariosEspecial("mod200a"));
        QVERIFY(EsTablaFormulariosEspecial("Junta"));
        QVERIFY(!EsTablaFormulariosEspecial("Mod110"));
        // A one-company form file gets "-code" after the table name; a complete copy keeps the
        // bare table name.
        QCOMPARE(FicheroFormularios(ClaseFormularios::EmpresaModulos, "Mod110", "12"), QStringLiteral("Mod110-12"));
        QCOMPARE(FicheroFormularios(ClaseFormularios::CompletaContabilidad, "Mod110", "12"), QStringLiteral("Mod110"));
    }

    void yearAndScopeConditions()
    {
        const QList<EntradaCopia> c = contenidoCopia('C');
        // The masks entry is copied with no year or with 2009, but not with 2010.
        QVERIFY(CumpleAno(c[4], "") && CumpleAno(c[4], "2009") && !CumpleAno(c[4], "2010"));  // mascaras
        QVERIFY(CumpleAno(c[10], "") && !CumpleAno(c[10], "2011"));                            // EmpC backup
        // The journal entry needs a real year: a single blank counts as none and fails, while 2011
        // passes.
        QVERIFY(!CumpleAno(c[11], " ") && CumpleAno(c[11], "2011"));                           // Diario
        // The first entry applies to scopes U and V but not T; entry 21 applies only to T, and
        // entry 10 to both T and U.
        QVERIFY(CumpleAlcance(c[0], "U") && CumpleAlcance(c[0], "V") && !CumpleAlcance(c[0], "T"));
        QVERIFY(CumpleAlcance(c[21], "T") && !CumpleAlcance(c[21], "U"));
        QVERIFY(CumpleAlcance(c[10], "T") && CumpleAlcance(c[10], "U"));
    }

    void orderOfTheTable()
    {
        QStringList c;
        for (const EntradaCopia &e : contenidoCopia('C'))
            c << QString::number(e.numero);
        // The accounting table holds 27 entries, numbered 1 to 27 in the order they appear.
        QCOMPARE(c.join(','), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27"));
        QStringList common;
        for (const EntradaCopia &e : contenidoComun('N'))
            common << e.fichero;
        // Payroll has three common entries and accounting two; letter T has no content table of
        // its own.
        QCOMPARE(common, (QStringList{"DirNom", "Notas", "Avisos"}));
        QCOMPARE(contenidoComun('C').size(), 2);
        QVERIFY(contenidoCopia('T').isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstContenido)
#include "tst_contenido.moc"
