/*
 * Builds SQL text by plain concatenation: a full-name expression over the address table and the
 * join that reaches it. Both pick the payroll table direccio only when the application letter is
 * exactly "N" (case-sensitive), otherwise dircon.
 */
#include "direcciones.h"

namespace {

bool esNomina(const QString &aplicacion)
{
    return aplicacion == QLatin1String("N");
}

} // namespace

// Example: alias "Nombre", empty tabla, application "C" gives "(dircon.dir_ape1 + ' ' +
// dircon.dir_ape2 + ' ' + dircon.dir_nom) As Nombre"; an empty alias drops the " As " part.
QString NombreCompletoSql(const QString &alias, const QString &tabla, const QString &aplicacion)
{
    QString q = tabla;
    if (q.isEmpty())
        q = esNomina(aplicacion) ? QStringLiteral("direccio") : QStringLiteral("dircon");
    q += QLatin1Char('.');
    QString sql = QLatin1Char('(') + q + QLatin1String("dir_ape1 + ' ' + ") + q
        + QLatin1String("dir_ape2 + ' ' + ") + q + QLatin1String("dir_nom)");
    if (!alias.isEmpty())
        sql += QLatin1String(" As ") + alias;
    return sql;
}

// The alias, or the table name when it is empty, is written right after the joined table and
// reused as the qualifier of both ON columns. Example: kind "X" for a non-payroll program gives
// "INNER JOIN empreconta.dbo.dircon dircon ON mayor.may_nif = dircon.Dir_Nif AND mayor.ndir =
// dircon.dir_ndir ".
QString JoinDireccion(const QString &tipo, const QString &alias, const QString &aplicacion)
{
    const bool nomina = esNomina(aplicacion);
    QString a = alias;
    if (a.isEmpty())
        a = nomina ? QStringLiteral("direccio") : QStringLiteral("dircon");

    struct Forma { const char *join, *on, *col, *and_; };
    Forma f;
    // On the payroll side only "E" is told apart; every other kind joins from datos. Kind letters
    // are compared case-sensitively.
    if (nomina) {
        if (tipo == QLatin1String("E"))
            f = {"Inner join brivane.dbo.direccio ", " on empresas.empcif = ", ".dir_nif ", "AND empresas.ndir = "};
        else
            f = {"INNER JOIN Brivane.dbo.Direccio ", " ON datos.opedni = ", ".Dir_Nif ", "AND datos.ndir = "};
    } else if (tipo == QLatin1String("E")) {
        f = {"Inner join empreconta.dbo.dircon ", " on empconta.emp_cif = ", ".dir_nif ", "AND empconta.ndir = "};
    } else if (tipo == QLatin1String("D")) {
        f = {"INNER JOIN empreconta.dbo.dircon ", " ON diario.dia_nif = ", ".Dir_Nif ", "AND diario.ndir = "};
    } else if (tipo == QLatin1String("R")) {
        f = {"INNER JOIN empreconta.dbo.dircon ", " on personal.dec = ", ".dir_nif ", "And personal.ndir = "};
    } else {
        f = {"INNER JOIN empreconta.dbo.dircon ", " ON mayor.may_nif = ", ".Dir_Nif ", "AND mayor.ndir = "};
    }
    return QLatin1String(f.join) + a + QLatin1String(f.on) + a + QLatin1String(f.col)
        + QLatin1String(f.and_) + a + QLatin1String(".dir_ndir ");
}
