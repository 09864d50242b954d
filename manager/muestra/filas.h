#pragma once
// The sample's rows: who the sample firm's clients are, and what each business program has
// recorded for them. Statements are T-SQL, as the programs would have written them.

#include <QList>
#include <QString>
#include <QStringList>

namespace bv::muestra {

// A database of a business program in the sample, with the statements that build it (its
// schema script, then its rows).
struct BaseMuestra
{
    QString nombre;     // as the server names it: BvCon1, Nomina26, Renta25, Modelos...
    QString esquema;    // schema script
    QStringList filas;  // statements run on it after the script
};

// The accounting (C), modules (O) and invoicing (F) companies of the sample: code and tax
// identifier.
struct EmpresaMuestra
{
    QChar letra;
    int codigo;
    QString nif;
};
QList<EmpresaMuestra> empresasMuestra();

// Rows added to the shipped databases once their scripts and the sample script have run:
// run on the main database, reaching the others by three-part names.
QStringList filasCompartidas(int ano);

// The business programs' own databases for the year `ano` and the one before: the companies'
// databases, payroll and income tax of both years, and the forms database.
QList<BaseMuestra> basesMuestra(int ano);

// The name of the payroll database of a year (Nomina26) and of the income-tax database of a
// tax year (Renta25; Renta9 for 2009).
QString baseNomina(int ano);
QString baseRenta(int ano);

// The tax identifiers the document store keeps folders for: companies, then clients.
QStringList nifsEmpresas();
QStringList nifsClientes();

} // namespace bv::muestra
