/*
 * Reads a copy's backup file names back into restore-wizard rows and restore plans. The name is
 * split at its first two "-": the text between them (or the whole name, or its first letter) picks
 * a company code or a fixed database, and four characters after the second "-" give a year.
 * DescribirFicheroRecuperar fills the list row and asks the caller's function for company names.
 * NombreEmpresaCopia is such a function, reading the name from the company register on the server.
 * PlanificarFilaEmpresas decides what the restore run does with a ticked file.
 */
#include "ficherosrecuperar.h"

#include "appstate.h"
#include "basedatos.h"

namespace bv::copias {

namespace {

// Blank or whitespace-only text is not numeric; anything else must parse whole as a 64-bit
// integer.
bool numerico(const QString &s)
{
    if (s.trimmed().isEmpty())
        return false;
    bool ok = false;
    s.trimmed().toLongLong(&ok);
    return ok;
}

// With no lookup function the name stays empty; the code text is trimmed and parsed, so " 12" asks
// for company 12.
QString nombre(const NombreEmpresaFn &fn, const QString &codigo, const QString &letra)
{
    return fn ? fn(qint32(codigo.trimmed().toLongLong()), letra) : QString();
}

} // namespace

// The first matching branch wins, and a name that matches none keeps an empty tipo. Example:
// "X-12-2023" gives p1=1 and p2=4, so parte "12" and ano "2023"; for any program but A this is a
// "Solo Datos" row of company 12, year 2023.
FilaRecuperar DescribirFicheroRecuperar(const QString &n, const QString &letraCopia,
                                        const QString &ejercicioCopia, const NombreEmpresaFn &nombreEmpresa)
{
    FilaRecuperar f;
    f.fichero = n;
    const qsizetype p1 = n.indexOf(QLatin1Char('-'));
    const qsizetype p2 = p1 < 0 ? -1 : n.indexOf(QLatin1Char('-'), p1 + 1);
    QString parte;
    QString ano;
    if (p2 >= 0) {
        parte = n.mid(p1 + 1, p2 - p1 - 1);
        ano = n.mid(p2 + 1, 4);
    } else {
        // With one "-" the rest of the name is the part, and with none the whole name is, so a
        // name without "-" is matched by its own first letter.
        parte = p1 >= 0 ? n.mid(p1 + 1) : n;
        ano = QStringLiteral("todos");
    }
    const QString inicial = parte.left(1).toUpper();
    const QString U = n.toUpper();
    const QChar principal = QLatin1Char('B');  // first letter of the main database, Brivane
    if (numerico(parte) && letraCopia != QLatin1String("A")) {
        f.tipo = QStringLiteral("Solo Datos");
        f.ejer = ano;
        f.cod = parte;
        f.empresa = nombre(nombreEmpresa, parte, letraCopia);
    } else if (numerico(parte)) {
        f.tipo = QStringLiteral("Dat. Agenda");
        // Example: "Tareas-24" has one "-", so parte is "24" (numeric) and characters 7–8 are
        // "24", giving year "2024"; anything other than two digits there leaves the year empty.
        const QString yy = n.mid(7, 2);
        f.ejer = numerico(yy) && yy.size() == 2 ? QStringLiteral("20") + yy : QString();
        f.empresa = QStringLiteral(" Fichero Tareas");
    } else if (inicial == QLatin1String("E")) {
        f.tipo = QStringLiteral("Datos Empresa");
        f.empresa = QStringLiteral(" Fichero de Empresas");
    } else if (inicial == QLatin1String("N")) {
        f.tipo = QStringLiteral("Datos Nómina");
        f.ejer = QStringLiteral("20") + n.mid(6, 2);
        f.empresa = QStringLiteral(" Fichero Nomina");
    } else if (inicial == QLatin1String("I")) {
        f.tipo = QStringLiteral("Datos Impresos");
        f.ejer = ejercicioCopia;
        f.empresa = QStringLiteral(" Fichero de Impresos");
    } else if (inicial == QLatin1String("M")) {
        f.tipo = QStringLiteral("Datos Impresos");
        f.ejer = QStringLiteral("todos");
        f.empresa = QStringLiteral(" Fichero de Impresos");
    } else if (inicial == QLatin1String("C")) {
        f.tipo = QStringLiteral("Datos Comunes");
        f.empresa = QStringLiteral(" Fichero Comun");
    } else if (inicial == QString(principal)) {
        // Only in the copy of all databases (T) are these names told apart. There "Bvcon12" gives
        // code "12" and letter "C", while a Bvemp name becomes letter "F" for the name lookup.
        if (letraCopia != QLatin1String("T")) {
            f.tipo = QStringLiteral("Datos Comunes");
            f.empresa = QStringLiteral(" Fichero Brivane");
        } else if (U == QLatin1String("BVEMPBASE")) {
            f.tipo = QStringLiteral("Datos Base");
            f.empresa = QStringLiteral(" Ficheros Base");
        } else if (U.startsWith(QLatin1String("BVEMP")) || U.startsWith(QLatin1String("BVCON"))
                   || U.startsWith(QLatin1String("BVOSI"))) {
            f.tipo = QStringLiteral("Datos Empresa");
            f.ejer = QStringLiteral("todos");
            f.cod = n.mid(5);
            QString letra = U.mid(2, 1);
            if (letra == QLatin1String("E"))
                letra = QStringLiteral("F");
            if (numerico(f.cod))
                f.empresa = nombre(nombreEmpresa, f.cod, letra);
        } else {
            f.tipo = QStringLiteral("Datos Comunes");
            f.empresa = QStringLiteral(" Fichero Brivane");
        }
    } else if (inicial == QLatin1String("R")) {
        f.tipo = QStringLiteral("Datos Declaraciones");
        f.ejer = QStringLiteral("20") + n.mid(5, 2);
        f.empresa = QStringLiteral(" Fichero Renta");
    } else if (parte.isEmpty() && U == QLatin1String("TAREAS-")) {
        f.tipo = QStringLiteral("Dat. Agenda");
        f.empresa = QStringLiteral(" Fichero Tareas");
        f.fichero = QStringLiteral("Tareas");
    }
    return f;
}

// Letter F reads the invoicing company table; any other letter reads the accounting register
// filtered by that application letter. Only the first column of the first row is used, and no row
// gives an empty name.
QString NombreEmpresaCopia(qint32 codigo, const QString &letra)
{
    QString sql;
    if (letra == QLatin1String("F"))
        sql = QStringLiteral("SELECT dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom as nomemp FROM empresas.dbo.empresas "
                             "empresas inner join empreconta.dbo.DirCon DirCon on DirCon.Dir_Nif = empresas.emp_cif "
                             "and DirCon.Dir_NDir = empresas.emp_ndir where emp_cod = ")
              + QString::number(codigo) + QStringLiteral(" ");
    else
        sql = QStringLiteral("Select dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom as NomEmp From empreconta.dbo.empconta "
                             "empconta INNER JOIN empreconta.dbo.DirCon DirCon ON Empconta.Emp_cif = DirCon.Dir_Nif "
                             "AND Empconta.nDIR = DirCon.Dir_NDir WHERE emp_cod = ")
              + QString::number(codigo) + QStringLiteral(" And Apli = ") + bv::sqlQuote(letra);
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, appState().Conexiones.Master);
    QString nombre;
    if (!rs.EOF_())
        nombre = SinNulo(rs.value(0));
    CerrarConsulta(rs);
    return nombre;
}

// Example for letter C: "X-5-2023" gives part "5", a company, base "Bvcon5" and a year, so
// Fusionar; "X-5" gives Restaurar; "E" gives base "Empreconta" (or "Empresas" for F) and
// Restaurar.
PlanFilaEmpresas PlanificarFilaEmpresas(const QString &fichero, const QString &letraCopia)
{
    PlanFilaEmpresas p;
    const qsizetype p1 = fichero.indexOf(QLatin1Char('-'));
    const qsizetype p2 = p1 < 0 ? -1 : fichero.indexOf(QLatin1Char('-'), p1 + 1);
    if (p2 >= 0) {
        p.parte = fichero.mid(p1 + 1, p2 - p1 - 1);
        p.ano = fichero.mid(p2 + 1, 4);
    } else if (p1 >= 0) {
        p.parte = fichero.mid(p1 + 1);
    } else {
        p.parte = fichero.left(1);
    }
    // toInt writes its success flag into empresa, so a part that is a whole number is read as a
    // company code.
    p.codigo = p.parte.trimmed().toInt(&p.empresa);
    if (p.empresa) {
        p.base = (letraCopia == QLatin1String("C")   ? QStringLiteral("Bvcon")
                  : letraCopia == QLatin1String("O") ? QStringLiteral("Bvosi")
                                                     : QStringLiteral("Bvemp"))
                 + p.parte.trimmed();
    } else if (p.parte == QLatin1String("C")) {
        p.base = QStringLiteral("Comun");
        p.nombre = QStringLiteral("la BD comun");
    } else if (p.parte == QLatin1String("E")) {
        p.base = letraCopia == QLatin1String("F") ? QStringLiteral("Empresas") : QStringLiteral("Empreconta");
        p.nombre = QStringLiteral("los Datos de Empresas");
    } else if (p.parte == QLatin1String("B")) {  // first letter of the main database's name
        p.base = QStringLiteral("Brivane");
        p.nombre = QStringLiteral("la BD Brivane");
    } else if (p.parte == QLatin1String("I")) {
        p.base = QStringLiteral("Impresos");
        p.nombre = QStringLiteral("los Datos de Modelos");
    }
    if (p.parte == QLatin1String("I") || p.parte == QLatin1String("B"))
        p.accion = PlanFilaEmpresas::Accion::General;
    else if (p.base.isEmpty())
        p.accion = PlanFilaEmpresas::Accion::Nada;
    else if (!p.ano.isEmpty())
        p.accion = p.empresa ? PlanFilaEmpresas::Accion::Fusionar : PlanFilaEmpresas::Accion::Nada;
    else
        p.accion = PlanFilaEmpresas::Accion::Restaurar;
    return p;
}

} // namespace bv::copias
