/*
 * Describes, for each application letter, the items a copy holds and how each one is filled in. An
 * item is either rows of a table selected into a file (Par), a whole-database backup (CopiaBase),
 * a file name only (Marca), or a forms or common-tables group. Lists are built from small
 * constructors plus con, which applies a lambda to set extra fields, and from local lambdas that
 * stamp year and scope rules on runs of entries. Callers filter entries with CumpleAno and
 * CumpleAlcance, then turn templates into text with SelectDe or Rellenar, which fill placeholders
 * such as <code>, <year>, <db> and <table>. The remaining functions build the statements for forms
 * tables and the Renta and Nomina database lists.
 */
#include "contenido.h"

#include "basedatos.h"
#include "bverror.h"

namespace bv::copias {

namespace {

// Builds a table-rows entry from the file name template, the table that gives the file's format
// and the SELECT template choosing its rows. Every other field keeps its default.
EntradaCopia par(int numero, const QString &fichero, const QString &formato, const QString &select)
{
    EntradaCopia e;
    e.numero = numero;
    e.clase = Clase::Par;
    e.fichero = fichero;
    e.tablaFormato = formato;
    e.select = select;
    return e;
}

// Builds a whole-database backup entry from the .bak file name template and the database name
// template.
EntradaCopia copia(int numero, const QString &fichero, const QString &base)
{
    EntradaCopia e;
    e.numero = numero;
    e.clase = Clase::CopiaBase;
    e.fichero = fichero;
    e.baseDatos = base;
    return e;
}

// Builds an entry that carries only a file name template.
EntradaCopia marca(int numero, const QString &fichero)
{
    EntradaCopia e;
    e.numero = numero;
    e.clase = Clase::Marca;
    e.fichero = fichero;
    return e;
}

// Builds an entry of the given kind with no file, such as the forms or common-tables groups.
EntradaCopia clase(int numero, Clase c)
{
    EntradaCopia e;
    e.numero = numero;
    e.clase = c;
    return e;
}

// Takes the entry by value, lets f set the fields the plain constructors don't take, and returns
// the changed copy, so each row of a list stays one expression.
template <typename F>
EntradaCopia con(EntradaCopia e, F f)
{
    f(e);
    return e;
}

// Rows 1 to 10 of accounting and 1 to 9 of modules: the company's rows of the shared
// databases, made in an individual copy only.
EntradaCopia individual(EntradaCopia e)
{
    e.alcance = Alcance::Individual;
    return e;
}

// Address statement for accounting: dircon rows whose NIF and address number both appear in the
// company's empconta rows or its comuneros rows (apli 'C'), or among the NIFs of <db>'s diario or
// mayor. <code> and <db> are left for the caller to fill.
const QString A1 = QStringLiteral(
    "SELECT DISTINCT * from empreconta..dircon Where((dir_nif in (select emp_cif from empreconta..empconta "
    "where emp_cod = <code> And apli ='C')) And (dir_ndir in (select ndir from empreconta..empconta where "
    "emp_cod = <code> And apli = 'C'))) or ((dir_nif in (select com_nif from empreconta..comuneros where "
    "com_emp = <code> And apli = 'C')) And (dir_ndir in (select com_ndir from empreconta..comuneros where "
    "com_emp = <code> And apli = 'C'))) Or ((dir_nif in (select dia_nif from <db>..diario where "
    "len(dia_nif) > 0 and dia_nif is not null)) And (dir_ndir in (select ndir from <db>..diario where "
    "len(dia_nif) > 0 and dia_nif is not null))) or ((dir_nif in (select may_nif from <db>..mayor where "
    "len(may_nif) > 0 and may_nif is not null)) And (dir_ndir in (select ndir from <db>..mayor where "
    "len(may_nif) > 0 and may_nif is not null)))");

// The same statement as A1 with apli 'O'; the modules' list fills <db> with Bvosi<code>.
const QString A2 = QStringLiteral(
    "SELECT DISTINCT * from empreconta..dircon Where((dir_nif in (select emp_cif from empreconta..empconta "
    "where emp_cod = <code> And apli ='O')) And (dir_ndir in (select ndir from empreconta..empconta where "
    "emp_cod = <code> And apli = 'O'))) or ((dir_nif in (select com_nif from empreconta..comuneros where "
    "com_emp = <code> And apli = 'O')) And (dir_ndir in (select com_ndir from empreconta..comuneros where "
    "com_emp = <code> And apli = 'O'))) Or ((dir_nif in (select dia_nif from <db>..diario where "
    "len(dia_nif) > 0 and dia_nif is not null)) And (dir_ndir in (select ndir from <db>..diario where "
    "len(dia_nif) > 0 and dia_nif is not null))) or ((dir_nif in (select may_nif from <db>..mayor where "
    "len(may_nif) > 0 and may_nif is not null)) And (dir_ndir in (select ndir from <db>..mayor where "
    "len(may_nif) > 0 and may_nif is not null)))");

// Invoicing address statement: it matches NIF and address number joined as one string against
// empresas..empresas and several column pairs of bvemp<code>'s clientes, doctrans and DocMat. It
// has no <db>, only <code>.
const QString A3 = QStringLiteral(
    "SELECT DISTINCT * from empreconta..DirCon Where ((dir_nif+Cast(dir_ndir as Nvarchar) in (select "
    "emp_cif+Cast(emp_ndir as Nvarchar) from empresas..empresas where emp_cod = <code>))) or "
    "((dir_nif+Cast(dir_ndir as Nvarchar) in (select cli_nif+Cast(cli_ndircli as Nvarchar) from "
    "bvemp<code>..clientes))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select "
    "cli_repnif+Cast(cli_ndirrep as Nvarchar) from bvemp<code>..clientes))) or "
    "((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_n2comp+Cast(trans_ndir2c as Nvarchar) from "
    "bvemp<code>..doctrans))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select "
    "trans_ncvta+Cast(trans_ndircv as Nvarchar) from bvemp<code>..doctrans ))) or "
    "((dir_nif+Cast(dir_ndir as Nvarchar) in (select trans_nvend+Cast(trans_ndirv as Nvarchar) from "
    "bvemp<code>..doctrans))) or ((dir_nif+Cast(dir_ndir as Nvarchar) in (select "
    "trans_n2vend+Cast(trans_ndir2v as Nvarchar) from bvemp<code>..doctrans))) or "
    "((dir_nif+Cast(dir_ndir as Nvarchar) in (select mat_nvend+Cast(mat_ndirv as Nvarchar) from "
    "bvemp<code>..DocMat))) ");

// Carries on from A3 over more DocMat column pairs and DocBaja. From the second pair on, the
// address number is trimmed after the cast on both sides.
const QString A4 = QStringLiteral(
    "SELECT DISTINCT * from empreconta..dircon Where ((dir_nif + Cast(dir_ndir as Nvarchar) in (select "
    "mat_nifcond + Cast(mat_ndircond as Nvarchar) from bvemp<code>..DocMat))) or ((dir_nif + "
    "rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select mat_nifrenting + rtrim(ltrim(Cast(mat_ndirrenting "
    "as Nvarchar))) from bvemp<code>..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in "
    "(select mat_nif2t + rtrim(ltrim(Cast(mat_ndir2t as Nvarchar))) from bvemp<code>..DocMat))) or "
    "((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in (select mat_nif3t + rtrim(ltrim(Cast(mat_ndir3t "
    "as Nvarchar))) from bvemp<code>..DocMat))) or ((dir_nif + rtrim(ltrim(Cast(dir_ndir as Nvarchar))) in "
    "(select baja_nifa + rtrim(ltrim(Cast(baja_ndira as Nvarchar))) from bvemp<code>..DocBaja))) ");

// dircon rows referenced by <db>'s famili rows with fam_per above 0, or by its personal rows,
// matching both NIF and address number.
const QString A5 = QStringLiteral(
    "SELECT DISTINCT * FROM empreconta..dircon WHERE (((dir_nif IN (SELECT fam_nif FROM <db>..famili WHERE "
    "fam_per > 0 )) And (dir_ndir IN (SELECT ndir FROM <db>..famili WHERE  fam_per > 0 ))) )OR (((dir_nif IN "
    "(SELECT dec FROM <db>..personal )) And (dir_ndir IN (SELECT ndir FROM <db>..personal ))))");

// Accounting list. Rows 1-10 hold the company's shared-table rows and row 11 the company
// database's backup, taken only when no year is given. Rows 12-20 hold the year's rows, gated on
// the company database existing. Row 21 holds the company's forms, and rows 22-27 the
// whole-install items of a complete copy.
QList<EntradaCopia> contabilidad()
{
    QList<EntradaCopia> l;
    l << individual(par(1, "Empre-<code>", "empreconta..empconta",
                        "Select * From empreconta..empconta Where emp_cod = <code> AND Apli='C'"));
    // clausulaAno is appended by SelectDe only when a year is given, so the entry takes every
    // year's rows otherwise.
    l << individual(con(par(2, "EjerConta-<code>", "empreconta..EjerConta",
                            "Select * From empreconta..EjerConta Where emp = <code> "),
                        [](EntradaCopia &e) { e.clausulaAno = " And ejer = <year>"; }));
    l << individual(con(par(3, "Comu-<code>", "empreconta..comuneros",
                            "Select * From empreconta..comuneros Where com_emp = <code> And apli = 'C'"),
                        [](EntradaCopia &e) { e.filas = true; }));
    l << individual(con(par(4, "ParCom-<code>", "empreconta..PartComu",
                            "Select * From empreconta..PartComu Where emp = <code> And apli = 'C'"),
                        [](EntradaCopia &e) {
                            e.clausulaAno = " And ejer = <year>";
                            e.trasEntrada = "Comu-<code>";
                        }));
    l << individual(con(par(5, "mascaras-<code>", "empreconta..mascarasconta",
                            "Select * From empreconta..mascarasconta Where emp = <code>"),
                        [](EntradaCopia &e) {
                            // Taken only with no year or a year before 2010; row 6 beside it sets
                            // no year rule of its own.
                            e.ano = Ano::VacioOMenor2010;
                            e.filas = true;
                        }));
    l << individual(con(par(6, "mascaras2010-<code>", "empreconta..mascarasconta2010",
                            "Select * From empreconta..mascarasconta2010 Where emp = <code>"),
                        [](EntradaCopia &e) {
                            e.columna = "emp";
                            e.filas = true;
                        }));
    l << individual(con(par(7, "prorrata-<code>", "empreconta..prorrata",
                            "Select * From empreconta..prorrata Where emp = <code>"),
                        [](EntradaCopia &e) {
                            e.columna = "emp";
                            e.filas = true;
                        }));
    l << individual(con(par(8, "Not-<code>", "brivane..notas",
                            "SELECT * FROM brivane..notas Where emp = <code> And apli = 'C'"),
                        [](EntradaCopia &e) {
                            e.columna = "emp";
                            e.filas = true;
                        }));
    l << individual(con(par(9, "Avi-<code>", "brivane..avisos",
                            "SELECT * FROM brivane..avisos Where ope = <code> And apli = 'C'"),
                        [](EntradaCopia &e) {
                            e.columna = "ope";
                            e.filas = true;
                        }));
    // Fills A1's <db> with Bvcon<code> here, leaving <code> for Rellenar to fill afterwards.
    l << individual(par(10, "Dir-<code>", "empreconta..dircon", QString(A1).replace("<db>", "Bvcon<code>")));
    l << con(copia(11, "EmpC-<n>.bak", "Bvcon<code>"), [](EntradaCopia &e) { e.ano = Ano::Vacio; });
    // Year rows need a year (Ano::Dado), name Bvcon<code> as the database that must exist, and set
    // conDatosAno; the filas flag comes from the caller.
    auto anual = [](EntradaCopia e, bool filas) {
        e.ano = Ano::Dado;
        e.baseExiste = "Bvcon<code>";
        e.conDatosAno = true;
        e.filas = filas;
        return e;
    };
    l << anual(par(12, "Diario-<code>", "Bvcon<code>..diario", "SELECT * FROM Bvcon<code>..diario WHERE ejer = <year>"), false);
    l << anual(par(13, "Vencim-<code>", "Bvcon<code>..vencim", "SELECT * FROM Bvcon<code>..vencim WHERE ven_eje <= <year> "), true);
    l << anual(par(14, "Amort-<code>", "Bvcon<code>..amortiza", "SELECT * FROM Bvcon<code>..amortiza WHERE year(amo_fec) <= <year>"), true);
    l << anual(par(15, "RegInv-<code>", "Bvcon<code>..reginv", "SELECT * FROM Bvcon<code>..reginv WHERE reg_ano <= <year>"), true);
    l << anual(par(16, "Plan-<code>", "Bvcon<code>..plan", "SELECT * FROM Bvcon<code>..[plan]"), true);
    l << anual(par(17, "Mayor-<code>", "Bvcon<code>..mayor", "SELECT * FROM Bvcon<code>..mayor"), true);
    l << anual(par(18, "Fpago-<code>", "Bvcon<code>..fpagos", "SELECT * FROM Bvcon<code>..fpagos"), false);
    l << anual(par(19, "predefin-<code>", "Bvcon<code>..predefin", "SELECT * FROM Bvcon<code>..predefin"), false);
    // A year marker name; for example, code 0012 and year 2023 give emp-0012-2023.bak.
    l << anual(marca(20, "emp-<code>-<year>.bak"), false);
    // The company's own forms, for an individual copy only, with modelos as the database that must
    // exist.
    l << con(clase(21, Clase::Formularios), [](EntradaCopia &e) {
        e.alcance = Alcance::Individual;
        e.impresos = true;
        e.baseExiste = "modelos";
    });
    // Whole-install rows are not tied to one company and are taken only in a complete copy.
    auto final = [](EntradaCopia e) {
        e.porEmpresa = false;
        e.alcance = Alcance::Completa;
        return e;
    };
    l << final(copia(22, "EmpreConta.bak", "EmpreConta"));
    l << final(con(copia(23, "Impresos.bak", "Modelos"), [](EntradaCopia &e) { e.sinLemono = true; }));
    l << final(copia(24, "Brivane.bak", "Brivane"));
    l << final(copia(25, "Comun.bak", "Comun"));
    l << final(clase(26, Clase::Comunes));
    l << final(con(clase(27, Clase::Formularios), [](EntradaCopia &e) { e.baseExiste = "modelos"; }));
    return l;
}

// Modules list, built like accounting's with apli 'O' and the Bvosi<code> database. Rows 7-9 also
// name a table and a company column.
QList<EntradaCopia> modulos()
{
    QList<EntradaCopia> l;
    l << individual(par(1, "empre-<code>", "empreconta..empconta",
                        "Select * From empreconta..empconta Where emp_cod = <code> And apli = 'O'"));
    l << individual(con(par(2, "Comu-<code>", "empreconta..comuneros",
                            "Select * From empreconta..comuneros Where com_emp = <code> And apli = 'O'"),
                        [](EntradaCopia &e) { e.filas = true; }));
    l << individual(con(par(3, "ParCom-<code>", "empreconta..PartComu",
                            "Select * From empreconta..PartComu Where emp = <code> And apli = 'O'"),
                        [](EntradaCopia &e) {
                            e.clausulaAno = " And ejer = <year>";
                            e.trasEntrada = "Comu-<code>";
                        }));
    l << individual(con(par(4, "Not-<code>", "brivane..notas",
                            "SELECT * FROM brivane..notas Where emp = <code> And apli = 'O'"),
                        [](EntradaCopia &e) {
                            e.columna = "emp";
                            e.filas = true;
                        }));
    l << individual(con(par(5, "Avi-<code>", "brivane..avisos",
                            "SELECT * FROM brivane..avisos Where ope = <code> And apli = 'O'"),
                        [](EntradaCopia &e) {
                            e.columna = "ope";
                            e.filas = true;
                        }));
    l << individual(par(6, "Dir-<code>", "empreconta..dircon", QString(A2).replace("<db>", "Bvosi<code>")));
    // Shared tables filtered by company and year: records tablaColumna and columna, sets the rows
    // flag and makes the entry individual.
    auto tabla = [](EntradaCopia e, const QString &tablaColumna, const QString &columna) {
        e.clausulaAno = " And ejer = <year>";
        e.tablaColumna = tablaColumna;
        e.columna = columna;
        e.filas = true;
        return individual(e);
    };
    l << tabla(par(7, "Activi-<code>", "empreconta..ramas", "SELECT * FROM empreconta..ramas WHERE ram_emp = <code>"),
               "empreconta..ramas", "ram_emp");
    l << tabla(par(8, "Indice-<code>", "empreconta..indice", "SELECT * FROM empreconta..indice WHERE emp = <code>"),
               "empreconta..indice", "emp");
    l << tabla(par(9, "Varia-<code>", "empreconta..variaciones",
                   "SELECT * FROM empreconta..variaciones WHERE emp = <code>"),
               "empreconta..variaciones", "emp");
    // <n> is the company code read as a number, so code 0012 gives EmpO-12.bak.
    l << con(copia(10, "EmpO-<n>.bak", "Bvosi<code>"), [](EntradaCopia &e) { e.ano = Ano::Vacio; });
    // the year's rows: no test that the company database exists
    auto anual = [](EntradaCopia e, bool filas, const QString &columna = {}) {
        e.ano = Ano::Dado;
        e.filas = filas;
        e.columna = columna;
        return e;
    };
    l << anual(par(11, "Diario-<code>", "Bvosi<code>..diario", "SELECT * FROM Bvosi<code>..diario WHERE ejer = <year>"), false);
    l << anual(par(12, "Vencim-<code>", "Bvosi<code>..vencim", "SELECT * FROM Bvosi<code>..vencim WHERE ven_eje <= <year> "), true);
    l << anual(par(13, "RegInv-<code>", "Bvosi<code>..reginv", "SELECT * FROM Bvosi<code>..reginv WHERE reg_ano <= <year>"), true);
    l << anual(par(14, "Amort-<code>", "Bvosi<code>..amortiza", "SELECT * FROM Bvosi<code>..amortiza WHERE year(amo_fec) <= <year>"), true);
    l << anual(par(15, "Mayor-<code>", "Bvosi<code>..mayor", "SELECT * FROM Bvosi<code>..mayor"), false);
    l << anual(par(16, "Fpago-<code>", "Bvosi<code>..fpagos", "SELECT * FROM Bvosi<code>..fpagos"), false);
    l << anual(par(17, "RegPer-<code>", "Bvosi<code>..RegPer", "SELECT * FROM Bvosi<code>..RegPer WHERE year(ini) = <year>"), true, "ope");
    l << anual(par(18, "Ope-<code>", "Bvosi<code>..Ope", "SELECT * FROM Bvosi<code>..Ope"), true, "ope");
    l << anual(marca(19, "emp-<code>-<year>.bak"), false);
    l << con(clase(20, Clase::Formularios), [](EntradaCopia &e) {
        e.alcance = Alcance::Individual;
        e.impresos = true;
        e.baseExiste = "modelos";
    });
    auto final = [](EntradaCopia e) {
        e.porEmpresa = false;
        e.alcance = Alcance::Completa;
        return e;
    };
    l << final(copia(21, "EmpreConta.bak", "EmpreConta"));
    l << final(copia(22, "Comun.bak", "Comun"));
    l << final(con(copia(23, "Impresos.bak", "Modelos"), [](EntradaCopia &e) { e.sinLemono = true; }));
    l << final(copia(24, "Brivane.bak", "Brivane"));
    l << final(clase(25, Clase::Comunes));
    l << final(con(clase(26, Clase::Formularios), [](EntradaCopia &e) { e.baseExiste = "modelos"; }));
    return l;
}

// Invoicing list: no entry carries a year rule. The company database backup (row 12) is taken in
// any copy that passes the scope test.
QList<EntradaCopia> facturacion()
{
    QList<EntradaCopia> l;
    l << individual(par(1, "Empre-<code>", "empresas..empresas", "Select * From empresas..empresas Where emp_cod = <code> "));
    l << individual(par(2, "Dir-<code>", "empreconta..dircon", A3));
    l << individual(par(3, "DirBis-<code>", "empreconta..dircon", A4));
    l << individual(par(4, "repres-<code>", "empresas..repres", "Select * From empresas..repres Where rep_emp = <code> "));
    l << individual(par(5, "series-<code>", "empresas..series", "Select * From empresas..series Where emp = <code> "));
    l << individual(par(6, "config-<code>", "empresas..config", "Select * From empresas..config Where con_emp = <code> "));
    l << individual(par(7, "traconfig-<code>", "empresas..traconfig", "Select * From empresas..traconfig Where emp = <code> "));
    l << individual(par(8, "bancose-<code>", "empresas..bancose", "Select * From empresas..bancose Where emp_cod = <code> "));
    l << individual(par(9, "bancos-<code>", "empresas..bancos",
                        "SELECT * FROM empresas..bancos where ban_cod in (SELECT emp_ban FROM empresas..bancose "
                        "where emp_cod = <code> union select cli_ban from bvemp<code>.dbo.clientes)"));
    l << individual(con(par(10, "Not-<code>", "brivane..notas",
                            "SELECT * FROM brivane..notas Where emp = <code> And apli = 'F'"),
                        [](EntradaCopia &e) {
                            e.columna = "emp";
                            e.filas = true;
                        }));
    l << individual(con(par(11, "Avi-<code>", "brivane..avisos",
                            "SELECT * FROM brivane..avisos Where ope = <code> And apli = 'F'"),
                        [](EntradaCopia &e) {
                            e.columna = "ope";
                            e.filas = true;
                        }));
    // No year or scope rule is set on the company database's backup.
    l << copia(12, "EmpF-<n>.bak", "Bvemp<code>");
    auto final = [](EntradaCopia e) {
        e.porEmpresa = false;
        e.alcance = Alcance::Completa;
        return e;
    };
    l << final(copia(13, "Empresas.bak", "Empresas"));
    l << final(copia(14, "Brivane.bak", "Brivane"));
    l << final(copia(15, "Comun.bak", "Comun"));
    l << final(clase(16, Clase::Comunes));
    return l;
}

QList<EntradaCopia> renta()
{
    QList<EntradaCopia> l;
    // one backup per database listed by SelectBasesRenta(), <db> standing for each
    l << copia(1, "<db>_C.bak", "<db>");
    // <db>: the last database listed in row 1
    l << par(2, "DirR", "empreconta..dircon", A5);
    l << par(3, "PermR", "brivane..permisos", "SELECT * FROM brivane..permisos WHERE apli = 'R'");
    // Every row of this list is marked as not per company.
    for (EntradaCopia &e : l)
        e.porEmpresa = false;
    return l;
}

QList<EntradaCopia> agenda()
{
    QList<EntradaCopia> l;
    // <yy> is the year's last two digits, so 2023 gives Tareas-23.bak.
    l << marca(1, "Tareas-<yy>.bak");
    // <user> is passed through sqlText by Rellenar before it lands between the quotes.
    l << con(par(2, "Tareas", "brivane..tareas", "SELECT * FROM brivane..tareas WHERE usu = '<user>' "),
             [](EntradaCopia &e) { e.clausulaAno = " AND year(fecha_comienzo) = <year>"; });
    for (EntradaCopia &e : l)
        e.porEmpresa = false;
    return l;
}

QList<EntradaCopia> nomina()
{
    QList<EntradaCopia> l;
    // one backup per database of BasesNomina() whose <install>\datos\<db>.mdf exists
    l << copia(1, "<db>.bak", "<db>");
    l << copia(2, "Brivane.bak", "Brivane");
    l << clase(3, Clase::Comunes);
    // The same Impresos backup as the other lists, here also marked impresos.
    l << con(copia(4, "Impresos.bak", "Modelos"), [](EntradaCopia &e) { e.impresos = true; });
    // Four entries share the number 5, one for each table in the loop, and each selects the
    // table's Apli 'N' rows from Modelos.
    for (const char *t : {"Mod110", "Mod111", "Mod190", "Cer190"}) {
        const QString table = QString::fromLatin1(t);
        l << con(par(5, table, "modelos.." + table, "SELECT DISTINCT * from Modelos.." + table + " WHERE Apli='N' "),
                 [](EntradaCopia &e) {
                     // No leading space is needed because the SELECT already ends in one. Rellenar
                     // turns Ano=<year> into a whole number.
                     e.clausulaAno = "AND Ano=<year>";
                     e.impresos = true;
                     e.baseExiste = "Modelos";
                     e.columna = "Apli";
                     e.filas = true;
                 });
    }
    for (EntradaCopia &e : l)
        e.porEmpresa = false;
    return l;
}

// True only for a non-empty string of ASCII 0-9. The code-point test rejects digits of other
// scripts that isDigit accepts.
bool digits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

} // namespace

QList<EntradaCopia> contenidoCopia(QChar letra)
{
    // The letter may be in either case; an unknown letter gives an empty list.
    switch (letra.toUpper().unicode()) {
    case 'C': return contabilidad();
    case 'O': return modulos();
    case 'F': return facturacion();
    case 'R': return renta();
    case 'A': return agenda();
    case 'N': return nomina();
    default: return {};
    }
}

QList<EntradaCopia> contenidoComun(QChar letra)
{
    QList<EntradaCopia> l;
    // direccio rows are added for N only. The Notas and Avisos rows follow for every letter, with
    // <L> becoming the letter as passed. All three use number 0.
    if (letra.toUpper() == QLatin1Char('N'))
        l << par(0, "DirNom", "brivane..direccio", "SELECT DISTINCT * from Brivane..direccio ");
    l << con(par(0, "Notas", "brivane..Notas", "SELECT * from Brivane..Notas WHERE apli ='<L>' "),
             [](EntradaCopia &e) {
                 e.clausulaAno = " And ejer = <year>";
                 e.columna = "apli";
                 e.filas = true;
             });
    l << con(par(0, "Avisos", "brivane..Avisos", "SELECT * FROM brivane..Avisos Where apli = '<L>'"),
             [](EntradaCopia &e) {
                 e.columna = "linea";
                 e.filas = true;
             });
    for (EntradaCopia &e : l)
        e.porEmpresa = false;
    return l;
}

bool CumpleAno(const EntradaCopia &e, const QString &ano)
{
    // Spaces around the year are ignored. For VacioOMenor2010 the year is read with toInt, so 2009
    // passes and 2010 doesn't; a non-number reads as 0 and passes.
    const QString y = ano.trimmed();
    switch (e.ano) {
    case Ano::Cualquiera: return true;
    case Ano::Vacio: return y.isEmpty();
    case Ano::Dado: return !y.isEmpty();
    case Ano::VacioOMenor2010: return y.isEmpty() || y.toInt() < 2010;
    }
    // Reached only for a value outside the enum.
    return true;
}

bool CumpleAlcance(const EntradaCopia &e, const QString &alcance)
{
    // Only T, in either case and with or without spaces, means a complete copy; any other text,
    // empty included, means individual.
    const bool completa = alcance.trimmed().toUpper() == QLatin1String("T");
    switch (e.alcance) {
    case Alcance::Cualquiera: return true;
    case Alcance::Individual: return !completa;
    case Alcance::Completa: return completa;
    }
    return true;
}

QString Rellenar(const QString &plantilla, const Valores &v)
{
    QString s = plantilla;
    // The code is checked only when the template uses it. For example, " 0012 " fills <code> with
    // 0012 and <n> with 12, while an empty or non-digit code raises error 5.
    if (s.contains(QLatin1String("<code>")) || s.contains(QLatin1String("<n>"))) {
        const QString code = v.codigo.trimmed();
        if (!digits(code))
            throw BvError(5, QStringLiteral("Copias"),
                          QStringLiteral("El código de empresa '%1' no es válido.").arg(v.codigo));
        s.replace(QLatin1String("<code>"), code);
        s.replace(QLatin1String("<n>"), QString::number(code.toLongLong()));
    }
    // An empty year is allowed and leaves <year> empty; a year that is not all digits raises error
    // 5.
    if (s.contains(QLatin1String("<year>")) || s.contains(QLatin1String("<yy>"))) {
        const QString year = v.ano.trimmed();
        if (!year.isEmpty() && !digits(year))
            throw BvError(5, QStringLiteral("Copias"),
                          QStringLiteral("El ejercicio '%1' no es válido.").arg(v.ano));
        // the payroll statement takes the year as a whole number
        s.replace(QLatin1String("Ano=<year>"), QStringLiteral("Ano=") + QString::number(year.toLongLong()));
        // Runs after the Ano= replacement. With year 2023 this gives Ano=2023; an empty year gives
        // Ano=0, because toLongLong of an empty string is 0.
        s.replace(QLatin1String("<year>"), year);
        // right(2) of 2023 gives 23; a year shorter than two digits is kept whole.
        s.replace(QLatin1String("<yy>"), year.right(2));
    }
    // These placeholders are filled without any check; only <user> goes through sqlText first.
    s.replace(QLatin1String("<L>"), QString(v.letra));
    s.replace(QLatin1String("<user>"), bv::sqlText(v.usuario));
    s.replace(QLatin1String("<db>"), v.db);
    s.replace(QLatin1String("<table>"), v.tabla);
    return s;
}

QString SelectDe(const EntradaCopia &e, const Valores &v)
{
    // The year clause is added before filling, and only when a year is given. For example,
    // EjerConta with code 0012 and year 2023 ends "Where emp = 0012  And ejer = 2023".
    QString s = e.select;
    if (!v.ano.trimmed().isEmpty())
        s += e.clausulaAno;
    return Rellenar(s, v);
}

// Returns address statements 1-5 raw, with placeholders unfilled; any other number gives an empty
// string.
QString SentenciaDireccion(int numero)
{
    switch (numero) {
    case 1: return A1;
    case 2: return A2;
    case 3: return A3;
    case 4: return A4;
    case 5: return A5;
    default: return {};
    }
}

QString SelectTablasFormularios()
{
    // User tables of modelos, leaving out the three named ones.
    return QStringLiteral("SELECT name FROM modelos..sysobjects WHERE xtype='U' And name <> 'dtproperties' "
                          "And name <> 'linsop' and name <> 'act390'");
}

bool EsTablaFormulariosEspecial(const QString &tabla)
{
    // Case-insensitive: names starting with MOD200 or MEMO, or equal to one of the listed names.
    const QString u = tabla.toUpper();
    return u.startsWith(QLatin1String("MOD200")) || u.startsWith(QLatin1String("MEMO")) ||
           QStringList{"NOTCTAANU", "NOTMEMO", "ACCIONES", "CTAANU1", "CTAANUPN", "JUNTA"}.contains(u);
}

QString SelectFormularios(ClaseFormularios clase, const QString &tabla, bool tieneAno, bool tieneEmp,
                          bool tieneApli, const QString &codigo, const QString &ano)
{
    // The year clause is used only by the per-company statements; the complete-copy ones take
    // every year.
    const QString clausula = ano.trimmed().isEmpty() ? QString() : QStringLiteral("And ano = <year>");
    // The per-company statements need all three flags set.
    const bool tres = tieneAno && tieneEmp && tieneApli;
    QString s;
    switch (clase) {
    case ClaseFormularios::EmpresaContabilidad:
        // Accounting company forms: a table with all three columns gives its apli 'C' rows for the
        // company; otherwise a special table is filtered by company alone. Any other table gets no
        // statement.
        if (tres)
            s = "SELECT * FROM modelos..<table> WHERE emp = <code> And apli = 'C' " + clausula;
        else if (EsTablaFormulariosEspecial(tabla))
            s = "SELECT * FROM modelos..<table> WHERE emp = <code> " + clausula;
        break;
    case ClaseFormularios::EmpresaModulos:
        if (tres)
            s = "SELECT * FROM modelos..<table> WHERE emp = <code> And apli = 'O' " + clausula;
        break;
    case ClaseFormularios::CompletaContabilidad:
        // Complete accounting: tables with apli give their 'C' rows, special tables give all their
        // rows, and other tables give nothing.
        if (tieneApli)
            s = QStringLiteral("SELECT * FROM modelos..<table> WHERE apli = 'C' ");
        else if (EsTablaFormulariosEspecial(tabla))
            s = QStringLiteral("SELECT * FROM modelos..<table> ");
        break;
    case ClaseFormularios::CompletaModulos:
        if (tieneApli)
            s = QStringLiteral("SELECT * FROM modelos..<table> WHERE apli = 'O' ");
        break;
    }
    // No case matched, so nothing is filled in and no error can be raised.
    if (s.isEmpty())
        return {};
    // Only code, year and table are set, since these statements use no other placeholder.
    Valores v;
    v.codigo = codigo;
    v.ano = ano;
    v.tabla = tabla;
    return Rellenar(s, v);
}

QString FicheroFormularios(ClaseFormularios clase, const QString &tabla, const QString &codigo)
{
    // Per-company classes add -<code>, so table X with code " 12 " gives X-12; the complete
    // classes use the table name alone.
    const bool empresa = clase == ClaseFormularios::EmpresaContabilidad || clase == ClaseFormularios::EmpresaModulos;
    return empresa ? tabla + QLatin1Char('-') + codigo.trimmed() : tabla;
}

QString SelectBasesRenta(const QString &ano)
{
    // Without a year, every database whose upper-case name starts with RENTA is listed. With a
    // year only RENTA<yy> is listed, so 2023 gives LIKE 'RENTA23'; a non-digit year raises error 5
    // in Rellenar.
    const QString year = ano.trimmed();
    if (year.isEmpty())
        return QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE UPPER(name) LIKE 'RENTA%' ORDER BY name");
    Valores v;
    v.ano = year;
    return Rellenar(QStringLiteral("SELECT name FROM master.dbo.sysdatabases WHERE UPPER(name) LIKE 'RENTA<yy>' ORDER BY name"), v);
}

QStringList BasesNomina(const QString &ano, bool todosLosAnos, int anoActual)
{
    QStringList out;
    // With a single year, one name is built from its last two digits, so 2023 gives Nomina23.
    // Otherwise names run from anoActual down to 2007, each with two digits, so 2009 gives
    // Nomina09. An anoActual before 2007 gives an empty list.
    if (!todosLosAnos) {
        out << QStringLiteral("Nomina") + ano.trimmed().right(2);
        return out;
    }
    for (int y = anoActual; y >= 2007; --y)
        out << QStringLiteral("Nomina%1").arg(y % 100, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace bv::copias
