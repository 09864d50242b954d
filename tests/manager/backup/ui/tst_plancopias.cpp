// What each program's copy makes, decided against a stand-in server: the files of the contents
// table for every program, scope and year, in their order, and the conditions that leave some
// of them out.

#include "appstate.h"
#include "bverror.h"
#include "clock.h"
#include "copiasprogramas.h"

#include <QtTest>

namespace {

using bv::copias::OraculoCopia;
using bv::copias::PasoCopia;
using bv::copias::PeticionCopia;

// A server described by what it has.
struct Servidor : OraculoCopia
{
    QStringList bases{"Brivane", "EmpreConta", "Comun", "Modelos", "Empresas"};
    QStringList sinFilas;     // statements (by a piece of their text) that return no row
    QStringList sinColumna;   // "table.column" pairs missing
    bool lemono = false;
    QStringList rentas;       // the income-tax databases the server lists
    QList<TablaFormularios> formularios;

    // Names are compared ignoring case, so a plan that asks for "BVCON7" finds "Bvcon7".
    bool existeBase(const QString &b) override
    {
        for (const QString &x : bases)
            if (x.compare(b, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Only the table and column asked for are lowered before the lookup, so entries in sinColumna
    // must be written in lower case, as "brivane..avisos.linea" is in nomina(); a call for
    // ("Brivane..Avisos", "Linea") then reports the column missing.
    bool tieneColumna(const QString &t, const QString &c) override
    {
        return !sinColumna.contains(t.toLower() + QLatin1Char('.') + c.toLower());
    }
    // Any statement that contains one of the listed pieces, in any case, has no rows; every other
    // statement has rows. A piece such as "prorrata" therefore empties every statement that
    // mentions it.
    bool tieneFilas(const QString &s) override
    {
        for (const QString &x : sinFilas)
            if (s.contains(x, Qt::CaseInsensitive))
                return false;
        return true;
    }
    bool hayLemono() override { return lemono; }
    // The argument is ignored and the names come back in the order they were set, so renta() can
    // check that the plan keeps that order rather than sorting it.
    QStringList lista(const QString &) override { return rentas; }
    QList<TablaFormularios> tablasFormularios() override { return formularios; }
};

// Flattens a plan to one name per step so that expected lists read easily: a Par step whose
// fichero is "Notas" shows as "Notas.fmt/.dat", and any other step shows its file name as it
// stands.
QStringList ficheros(const QList<PasoCopia> &pasos)
{
    QStringList out;
    for (const PasoCopia &p : pasos)
        out << (p.clase == PasoCopia::Par ? p.fichero + QStringLiteral(".fmt/.dat") : p.fichero);
    return out;
}

QStringList ficheros(const bv::copias::PlanDeCopia &plan) { return ficheros(plan.pasos); }

// Builds a request with no companies and no forms unless the caller passes them.
PeticionCopia peticion(const QString &letra, const QString &ambito, QStringList empresas = {}, bool impresos = false)
{
    PeticionCopia p;
    p.letra = letra;
    p.ambito = ambito;
    p.empresas = empresas;
    p.impresos = impresos;
    return p;
}

} // namespace

class TstPlanCopias : public QObject
{
    Q_OBJECT

private slots:
    // The clock is fixed so that any date the plan reads is the same on every run. CodUsu is the
    // user code that shows up in the agenda statement as "usu = '002'".
    void init()
    {
        resetAppState();
        appState().CodUsu = QStringLiteral("002");
        bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
    }
    // Puts the real clock back so that the fixed date does not reach later tests.
    void cleanup() { bv::Clock::reset(); }

    // Complete scope with companies 7 and 12. Each company backup comes first, in the order
    // requested, and then the shared data. Only the two forms tables with at least one flag set
    // are copied, so "Impuestos" does not appear.
    void contabilidadCompleta()
    {
        Servidor s;
        s.bases << "Bvcon7" << "Bvcon12";
        s.formularios = {{"Mod303", true, true, true}, {"MOD200A", false, true, false}, {"Impuestos", false, false, false}};
        const QStringList f = ficheros(bv::copias::PlanCopia(peticion("C", "T", {"7", "12"}), QString(), s));
        QCOMPARE(f, (QStringList{"EmpC-7.bak", "EmpC-12.bak", "EmpreConta.bak", "Impresos.bak", "Brivane.bak",
                                 "Comun.bak", "Notas.fmt/.dat", "Avisos.fmt/.dat", "Mod303.fmt/.dat",
                                 "MOD200A.fmt/.dat", "ImpreExportado.txt"}));
        // With lemono.rpt the forms database is not copied.
        s.lemono = true;
        // The same request with lemono set differs only by the missing Impresos.bak.
        QVERIFY(!ficheros(bv::copias::PlanCopia(peticion("C", "T", {"7"}), QString(), s)).contains("Impresos.bak"));
    }

    void contabilidadIndividual()
    {
        Servidor s;
        s.bases << "Bvcon007";
        s.formularios = {{"Mod303", true, true, true}, {"MOD200A", false, true, false}};
        // No commoners: neither Comu- nor ParCom-; an empty prorrata table: no pair.
        s.sinFilas = {"comuneros", "prorrata"};
        // The code "007" keeps its zeros in the database it needs ("Bvcon007") and in every file
        // name. The year 2011 yields "emp-007-2011.bak".
        const QStringList f = ficheros(bv::copias::PlanCopia(peticion("C", "U", {"007"}, true), "2011", s));
        QCOMPARE(f, (QStringList{"Empre-007.fmt/.dat", "EjerConta-007.fmt/.dat", "mascaras2010-007.fmt/.dat",
                                 "Not-007.fmt/.dat", "Avi-007.fmt/.dat", "Dir-007.fmt/.dat", "Diario-007.fmt/.dat",
                                 "Vencim-007.fmt/.dat", "Amort-007.fmt/.dat", "RegInv-007.fmt/.dat",
                                 "Plan-007.fmt/.dat", "Mayor-007.fmt/.dat", "Fpago-007.fmt/.dat",
                                 "predefin-007.fmt/.dat", "emp-007-2011.bak", "Mod303-007.fmt/.dat",
                                 "MOD200A-007.fmt/.dat"}));
    }

    void empresaSinBase_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("ambito");
        QTest::addColumn<QString>("ano");
        // Only the first five characters are used to name the server's databases, so the last
        // character is the company number.
        QTest::addColumn<QString>("base");  // the database of company 2, which is missing
        QTest::newRow("accounting, several, one year") << "C" << "V" << "2011" << "Bvcon2";
        QTest::newRow("accounting, several, all years") << "C" << "V" << "" << "Bvcon2";
        QTest::newRow("accounting, complete") << "C" << "T" << "" << "Bvcon2";
        QTest::newRow("modules, several, one year") << "O" << "V" << "2011" << "Bvosi2";
        QTest::newRow("invoicing, several") << "F" << "V" << "" << "Bvemp2";
    }
    void empresaSinBase()
    {
        // Companies 1 and 3 have their database, company 2 has none: 1 and 3 are copied whole,
        // nothing of 2 is made (its statements would name a database that is not there), and
        // the plan says which company was left out and why.
        QFETCH(QString, letra);
        QFETCH(QString, ambito);
        QFETCH(QString, ano);
        QFETCH(QString, base);
        Servidor s;
        // For "Bvcon2" the prefix is "Bvcon", so the server holds Bvcon1 and Bvcon3 but not
        // Bvcon2.
        const QString prefijo = base.left(5);
        s.bases << prefijo + "1" << prefijo + "3";
        const bv::copias::PlanDeCopia plan = bv::copias::PlanCopia(peticion(letra, ambito, {"1", "2", "3"}), ano, s);
        QVERIFY(plan.nadaQueCopiar.isEmpty());
        QCOMPARE(plan.omitidas.size(), 1);
        QVERIFY2(plan.omitidas.first().startsWith("2: no tiene base de datos de "), qPrintable(plan.omitidas.first()));
        QVERIFY2(plan.omitidas.first().endsWith("(" + base + ")"), qPrintable(plan.omitidas.first()));
        QSet<int> empresas;
        for (const PasoCopia &p : plan.pasos) {
            // The checks read p.empresa as the company's position in {"1", "2", "3"}. Position 1
            // (company 2) must own no step, and no step may name its database in its statement or
            // its target.
            QVERIFY2(p.empresa != 1 && !p.select.contains(base, Qt::CaseInsensitive)
                         && !p.base.contains(base, Qt::CaseInsensitive),
                     qPrintable(p.fichero));
            empresas << p.empresa;
        }
        // Positions 0 and 2 (companies 1 and 3) must both still contribute steps, so leaving one
        // company out does not cut the others short.
        QVERIFY(empresas.contains(0) && empresas.contains(2));
    }

    void nadaQueCopiar_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("ambito");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("one company without database")
            << "C" << "U" << "2011" << "La empresa 5 no tiene base de datos de Contabilidad: no hay nada que copiar.";
        QTest::newRow("several companies, none with a database")
            << "O" << "V" << "" << "Ninguna de las empresas marcadas (5, 6) tiene base de datos de Módulos/Estimación "
                                   "Directa: no hay nada que copiar.";
        QTest::newRow("income tax of a year without database")
            << "R" << "R" << "2010" << "No existe la base de datos de Renta del ejercicio 2010: no hay nada que copiar.";
        QTest::newRow("income tax without any database")
            << "R" << "R" << "" << "No existe ninguna base de datos de Renta: no hay nada que copiar.";
        QTest::newRow("payroll of a year without database")
            << "N" << "U" << "2011" << "No existe la base de datos de Nómina del ejercicio 2011: no hay nada que copiar.";
        QTest::newRow("payroll without any database")
            << "N" << "T" << "" << "No existe ninguna base de datos de Nómina: no hay nada que copiar.";
    }
    void nadaQueCopiar()
    {
        // A choice whose data does not exist makes nothing: the general data, the shared rows or
        // an empty marker alone are no copy of the program.
        QFETCH(QString, letra);
        QFETCH(QString, ambito);
        QFETCH(QString, ano);
        QFETCH(QString, mensaje);
        Servidor s;  // the shared databases only
        // Scope U asks for company 5 and V for companies 5 and 6, while the other scopes list
        // none. The server holds only the shared databases, so no company or year database exists
        // for any row.
        const QStringList empresas = ambito == "U" ? QStringList{"5"} : ambito == "V" ? QStringList{"5", "6"} : QStringList{};
        const bv::copias::PlanDeCopia plan = bv::copias::PlanCopia(peticion(letra, ambito, empresas, true), ano, s);
        QCOMPARE(plan.nadaQueCopiar, mensaje);
        QVERIFY(plan.pasos.isEmpty());
        // A complete copy without any company database still holds the shared databases.
        if (letra == "C") {
            const auto completa = bv::copias::PlanCopia(peticion("C", "T", {"5"}), QString(), s);
            QVERIFY(completa.nadaQueCopiar.isEmpty());
            QVERIFY(ficheros(completa).contains("EmpreConta.bak"));
        }
    }

    void mascaras_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<bool>("hay");
        QTest::newRow("2009") << "2009" << true;
        QTest::newRow("2010") << "2010" << false;
        QTest::newRow("all years") << "" << true;
    }
    // Whether mascaras-3 is made depends only on the year: 2009 and "all years" include it, and
    // 2010 does not.
    void mascaras()
    {
        QFETCH(QString, ano);
        QFETCH(bool, hay);
        Servidor s;
        s.bases << "Bvcon3";
        QCOMPARE(ficheros(bv::copias::PlanCopia(peticion("C", "U", {"3"}), ano, s)).contains("mascaras-3.fmt/.dat"), hay);
    }

    void modulos()
    {
        Servidor s;
        s.bases << "Bvosi4";
        const QStringList f = ficheros(bv::copias::PlanCopia(peticion("O", "U", {"4"}), "2011", s));
        QCOMPARE(f, (QStringList{"empre-4.fmt/.dat", "Comu-4.fmt/.dat", "ParCom-4.fmt/.dat", "Not-4.fmt/.dat",
                                 "Avi-4.fmt/.dat", "Dir-4.fmt/.dat", "Activi-4.fmt/.dat", "Indice-4.fmt/.dat",
                                 "Varia-4.fmt/.dat", "Diario-4.fmt/.dat", "Vencim-4.fmt/.dat", "RegInv-4.fmt/.dat",
                                 "Amort-4.fmt/.dat", "Mayor-4.fmt/.dat", "Fpago-4.fmt/.dat", "RegPer-4.fmt/.dat",
                                 "Ope-4.fmt/.dat", "emp-4-2011.bak"}));
        // A complete copy: Comun before Modelos and Brivane.
        const QStringList c = ficheros(bv::copias::PlanCopia(peticion("O", "T", {"4"}), QString(), s));
        // Only the first five names are checked, which are the company backup followed by the
        // shared databases in this order.
        QCOMPARE(c.mid(0, 5), (QStringList{"EmpO-4.bak", "EmpreConta.bak", "Comun.bak", "Impresos.bak", "Brivane.bak"}));
    }

    void facturacion()
    {
        Servidor s;
        s.bases << "Bvemp3" << "Bvemp8";
        const QStringList i = ficheros(bv::copias::PlanCopia(peticion("F", "V", {"3", "8"}), QString(), s));
        // Each invoicing company yields twelve files and its backup is the last of them. Index 11
        // is therefore EmpF-3.bak, and the list ends with EmpF-8.bak.
        QCOMPARE(i.count(), 2 * 12);
        QCOMPARE(i.at(11), QStringLiteral("EmpF-3.bak"));
        QCOMPARE(i.last(), QStringLiteral("EmpF-8.bak"));
        // In complete scope the company backup comes first, ahead of Empresas, Brivane, Comun and
        // the notes and notices pairs.
        const QStringList c = ficheros(bv::copias::PlanCopia(peticion("F", "T", {"3"}), QString(), s));
        QCOMPARE(c, (QStringList{"EmpF-3.bak", "Empresas.bak", "Brivane.bak", "Comun.bak", "Notas.fmt/.dat",
                                 "Avisos.fmt/.dat"}));
    }

    void renta()
    {
        Servidor s;
        s.rentas = {"Renta10", "Renta11", "Renta9"};
        const QList<PasoCopia> p = bv::copias::PlanCopia(peticion("R", "R"), QString(), s).pasos;
        // One backup per listed income-tax database, in the listed order, is followed by the DirR
        // and PermR pairs.
        QCOMPARE(ficheros(p), (QStringList{"Renta10_C.bak", "Renta11_C.bak", "Renta9_C.bak", "DirR.fmt/.dat",
                                           "PermR.fmt/.dat"}));
        // The DirR pair (step 3) reads from Renta9, which is the last of the three databases
        // listed.
        QVERIFY(p.at(3).select.contains("Renta9..famili"));
    }

    void agenda()
    {
        Servidor s;
        const QList<PasoCopia> p = bv::copias::PlanCopia(peticion("A", "A"), "2012", s).pasos;
        // The year 2012 gives the suffix "-12". The statement filters by the user code from init()
        // and by that year.
        QCOMPARE(ficheros(p), (QStringList{"Tareas-12.bak", "Tareas.fmt/.dat"}));
        QCOMPARE(p.at(1).select, QStringLiteral("SELECT * FROM brivane..tareas WHERE usu = '002'  AND "
                                                "year(fecha_comienzo) = 2012"));
        // With no year the suffix is left empty, which gives "Tareas-.bak".
        QCOMPARE(ficheros(bv::copias::PlanCopia(peticion("A", "A"), QString(), s)).first(),
                 QStringLiteral("Tareas-.bak"));
    }

    void nomina()
    {
        Servidor s;
        s.bases << "Nomina12" << "Nomina09";
        // Year databases are copied in the server's order (Nomina12 before Nomina09), and forms
        // add Impresos.bak and the four Mod/Cer pairs after the general data.
        const QStringList t = ficheros(bv::copias::PlanCopia(peticion("N", "T", {}, true), QString(), s));
        QCOMPARE(t, (QStringList{"Nomina12.bak", "Nomina09.bak", "Brivane.bak", "DirNom.fmt/.dat", "Notas.fmt/.dat",
                                 "Avisos.fmt/.dat", "Impresos.bak", "Mod110.fmt/.dat", "Mod111.fmt/.dat",
                                 "Mod190.fmt/.dat", "Cer190.fmt/.dat"}));
        // A server without the main database has no Brivane.bak to make.
        s.bases.removeAll("Brivane");
        QVERIFY(!ficheros(bv::copias::PlanCopia(peticion("N", "T"), QString(), s)).contains("Brivane.bak"));
        // Restored so that the checks below have the main database again.
        s.bases << "Brivane";
        // One year, without forms, and a server without the notices' column.
        s.sinColumna = {"brivane..avisos.linea"};
        // With the year 2009, no forms and the notices' column missing, the plan copies only
        // Nomina09 plus Brivane, DirNom and Notas. The Avisos, Impresos and forms steps are all
        // dropped.
        const QStringList u = ficheros(bv::copias::PlanCopia(peticion("N", "U"), "2009", s));
        QCOMPARE(u, (QStringList{"Nomina09.bak", "Brivane.bak", "DirNom.fmt/.dat", "Notas.fmt/.dat"}));
    }

    void codigoNoNumerico()
    {
        // A company code that is not a number never reaches a statement.
        Servidor s;
        // "1 OR 1=1" is not a number, so building the plan throws BvError before any step is made.
        QVERIFY_THROWS_EXCEPTION(BvError, bv::copias::PlanCopia(peticion("C", "U", {"1 OR 1=1"}), QString(), s));
    }
};

QTEST_MAIN(TstPlanCopias)
#include "tst_plancopias.moc"
