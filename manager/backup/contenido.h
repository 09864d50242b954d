#pragma once
// What a copy holds, per program letter: the table export pairs with their statements, the
// database backups and the marker files, in the order a copy makes them, with the conditions
// under which each is made. The copy routines make exactly these entries; the restore finds
// the files by these names.
//
// Texts hold placeholders filled by Rellenar(): <code> (company code as listed), <n> (the
// code as a number), <year>, <yy> (last two characters of the year), <L> (program letter),
// <user> (user code), <db> (a database named by the entry), <table> (a forms table).

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace bv::copias {

enum class Clase {
    Par,          // table export pair <fichero>.fmt / <fichero>.dat
    CopiaBase,    // database backup <fichero> of baseDatos
    Marca,        // empty marker file <fichero>
    Formularios,  // forms pairs, one per forms table (see the forms rules below)
    Comunes       // the program's common rows (contenidoComun())
};

enum class Ano { Cualquiera, Vacio, Dado, VacioOMenor2010 };
enum class Alcance { Cualquiera, Individual, Completa };

struct EntradaCopia
{
    int numero = 0;           // row of the contents table; 0 for common rows
    Clase clase = Clase::Par;
    QString fichero;          // pair prefix, or the backup or marker file name
    QString tablaFormato;     // pair: database..table whose columns the format file holds
    QString select;           // pair: the rows exported
    QString clausulaAno;      // pair: added to the select when the year is given
    QString baseDatos;        // backup: the database
    bool porEmpresa = true;   // C, O, F: made for each ticked company; false: after the last one

    // Conditions, all of which must hold.
    Alcance alcance = Alcance::Cualquiera;
    Ano ano = Ano::Cualquiera;
    bool filas = false;       // the select returns at least one row
    QString columna;          // tablaColumna (else tablaFormato) has this column
    QString tablaColumna;
    QString trasEntrada;      // the entry with this file name was made in this company's run
    QString baseExiste;       // this database exists
    bool impresos = false;    // the forms flag is set
    bool sinLemono = false;   // <install>\bvcon\lemono.rpt does not exist
    bool conDatosAno = false; // accounting: made with the year's rows (the company database exists)
};

// The entries of a program letter (C, O, F, R, A, N), in the order a copy makes them.
// Letter T (every database of the server) has none here.
QList<EntradaCopia> contenidoCopia(QChar letra);

// The common rows of a program (DirNom for N only, Notas, Avisos).
QList<EntradaCopia> contenidoComun(QChar letra);

// Whether the entry's year condition holds for the copy's year text.
bool CumpleAno(const EntradaCopia &e, const QString &ano);
// Whether the entry's scope condition holds for the copy scope ("T" complete, else individual).
bool CumpleAlcance(const EntradaCopia &e, const QString &alcance);

struct Valores
{
    QString codigo;   // <code>; must be digits
    QString ano;      // <year>; empty or digits
    QString usuario;  // <user>; written quoted by the statements (inner quotes doubled)
    QString db;       // <db>
    QString tabla;    // <table>
    QChar letra;      // <L>
};

// A text with its placeholders filled. Raises BvError (5) for a company code or a year that
// is not a number, which would otherwise change the statement.
QString Rellenar(const QString &plantilla, const Valores &v);
// A pair's statement as built: the select, plus the year clause when the year is given.
QString SelectDe(const EntradaCopia &e, const Valores &v);

// ---------------------------------------------------------------- address statements

// A1 (accounting company, <db> = Bvcon<code>), A2 (modules, <db> = Bvosi<code>),
// A3 and A4 (invoicing company), A5 (income tax, <db> = the last income-tax database).
QString SentenciaDireccion(int numero);

// ---------------------------------------------------------------- forms rows

// The forms tables, in the order the server lists them.
QString SelectTablasFormularios();
// MOD200*, MEMO*, NOTCTAANU, NOTMEMO, ACCIONES, CTAANU1, CTAANUPN, JUNTA.
bool EsTablaFormulariosEspecial(const QString &tabla);

enum class ClaseFormularios { EmpresaContabilidad, EmpresaModulos, CompletaContabilidad, CompletaModulos };

// The statement that exports a forms table in a copy of this kind, given which of the columns
// ano, emp and apli the table has (INFORMATION_SCHEMA of the forms database); empty when the
// table is not exported. The pair is <table>-<code> for one company, <table> for a complete
// copy, format table "modelos.." + table; made when the statement returns rows.
QString SelectFormularios(ClaseFormularios clase, const QString &tabla, bool tieneAno, bool tieneEmp,
                          bool tieneApli, const QString &codigo, const QString &ano);
// The pair prefix of a forms table.
QString FicheroFormularios(ClaseFormularios clase, const QString &tabla, const QString &codigo);
// The marker that ends a complete copy's forms export.
inline QString marcaImpresosExportados() { return QStringLiteral("ImpreExportado.txt"); }

// ---------------------------------------------------------------- income tax and payroll

// The income-tax databases of a copy: every RENTA% database, or RENTA<yy> for a year.
QString SelectBasesRenta(const QString &ano);
// The payroll databases of a copy: Nomina<yy> of the year, or every year from `anoActual`
// down to 2007, newest first.
QStringList BasesNomina(const QString &ano, bool todosLosAnos, int anoActual);

} // namespace bv::copias
