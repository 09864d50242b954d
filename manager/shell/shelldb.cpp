#include "shelldb.h"

#include "basedatos.h"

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
