/*
 * Wraps the shared database routines for the shell: a query read into a list of rows, a statement
 * run, a text quoted as an SQL literal, and a date read without throwing. It also checks that the
 * main database is present.
 */
#include "shelldb.h"

#include "appstate.h"
#include "basedatos.h"
#include "mensajes.h"

namespace bv::shelldb {

QList<QVariantMap> rows(const QString &sql, const QString &cadena)
{
    Recordset rs;
    AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
    QList<QVariantMap> out;
    while (!rs.EOF_()) {
        QVariantMap row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.insert(rs.column(i).name.toLower(), rs.value(i));
        out << row;
        rs.MoveNext();
    }
    CerrarConsulta(rs);
    return out;
}

void exec(const QString &sql, const QString &cadena)
{
    EjecutarSql(sql, cadena);
}

QString text(const QString &value)
{
    return bv::sqlQuote(value);
}

bool basePrincipalDisponible()
{
    const ConnectionSet &c = appState().Conexiones;
    try {
        // Asking Master first means a missing database gives false without opening Principal; the
        // SELECT 1 then shows that a registered database really opens.
        if (!ExisteBaseDatos(QStringLiteral("brivane"), c.Master))
            return false;
        Recordset rs;
        AbrirConsulta(rs, QStringLiteral("SELECT 1"), adOpenForwardOnly, c.Principal);
        CerrarConsulta(rs);
        return true;
    } catch (const BvError &) {
        return false;
    }
}

void avisarSinBasePrincipal()
{
    MostrarMensaje(QStringLiteral("No existe la base de datos. Entre en alguno de los programas antes "
                                  "de consultar esta opción. "),
                   64);
}

QDate fechaValida(const QVariant &value)
{
    QDateTime d;
    try {
        d = FechaValida(value);
    } catch (const BvError &) {
        return {};
    }
    if (d == FechaCero())
        return {};
    return d.date();
}

} // namespace bv::shelldb
