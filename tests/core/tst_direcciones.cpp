/*
 * Data-driven Qt tests check the exact SQL text produced by NombreCompletoSql and JoinDireccion.
 * Each _data method declares the columns and adds one row per case. The matching test method then
 * reads that row with QFETCH and compares the function's output to the expected string.
 */
#include "direcciones.h"

#include <QtTest>

class TstDirecciones : public QObject
{
    Q_OBJECT
private slots:
    void nombreCompleto_data();
    void nombreCompleto();
    void join_data();
    void join();
};

void TstDirecciones::nombreCompleto_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("sql");
    // With an empty alias and qualifier, the column prefix comes from the letter alone: "C" gives
    // dircon and "N" gives direccio.
    QTest::newRow("accounting default") << "" << "" << "C"
        << "(dircon.dir_ape1 + ' ' + dircon.dir_ape2 + ' ' + dircon.dir_nom)";
    QTest::newRow("payroll default") << "" << "" << "N"
        << "(direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + direccio.dir_nom)";
    // A non-empty qualifier replaces the table name on every column, and a non-empty alias appends
    // " As Nom" after the parentheses.
    QTest::newRow("alias and qualifier") << "Nom" << "d" << "N"
        << "(d.dir_ape1 + ' ' + d.dir_ape2 + ' ' + d.dir_nom) As Nom";
    // The letter match is case-sensitive, so "n" gets the same dircon default as "C".
    QTest::newRow("lower-case n is not payroll") << "" << "" << "n"
        << "(dircon.dir_ape1 + ' ' + dircon.dir_ape2 + ' ' + dircon.dir_nom)";
}

void TstDirecciones::nombreCompleto()
{
    QFETCH(QString, alias);
    QFETCH(QString, tabla);
    QFETCH(QString, letra);
    QFETCH(QString, sql);
    QCOMPARE(NombreCompletoSql(alias, tabla, letra), sql);
}

void TstDirecciones::join_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("sql");
    // Expected strings are compared exactly, so keyword casing and the trailing space are pinned
    // per branch.
    QTest::newRow("C E") << "E" << "" << "C"
        << "Inner join empreconta.dbo.dircon dircon on empconta.emp_cif = dircon.dir_nif AND empconta.ndir = dircon.dir_ndir ";
    QTest::newRow("C D") << "D" << "x" << "C"
        << "INNER JOIN empreconta.dbo.dircon x ON diario.dia_nif = x.Dir_Nif AND diario.ndir = x.dir_ndir ";
    // Letter "O" still yields the dircon join, so a non-"N" letter behaves like "C" here. Type "R"
    // matches on personal.dec.
    QTest::newRow("C R") << "R" << "" << "O"
        << "INNER JOIN empreconta.dbo.dircon dircon on personal.dec = dircon.dir_nif And personal.ndir = dircon.dir_ndir ";
    QTest::newRow("C other joins mayor") << "M" << "" << "C"
        << "INNER JOIN empreconta.dbo.dircon dircon ON mayor.may_nif = dircon.Dir_Nif AND mayor.ndir = dircon.dir_ndir ";
    // With "N" the type selects the driving table: "E" joins empresas and "D" joins datos.
    QTest::newRow("N E") << "E" << "" << "N"
        << "Inner join brivane.dbo.direccio direccio on empresas.empcif = direccio.dir_nif AND empresas.ndir = direccio.dir_ndir ";
    QTest::newRow("N other joins datos") << "D" << "dd" << "N"
        << "INNER JOIN Brivane.dbo.Direccio dd ON datos.opedni = dd.Dir_Nif AND datos.ndir = dd.dir_ndir ";
}

void TstDirecciones::join()
{
    QFETCH(QString, tipo);
    QFETCH(QString, alias);
    QFETCH(QString, letra);
    QFETCH(QString, sql);
    QCOMPARE(JoinDireccion(tipo, alias, letra), sql);
}

// Builds a test runner without a GUI application object.
QTEST_GUILESS_MAIN(TstDirecciones)
#include "tst_direcciones.moc"
