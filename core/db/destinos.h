#pragma once
// Where the bound values of a translated INSERT ... VALUES or UPDATE ... SET go: the column each
// parameter ?N is written into, when the parameter is the whole value of that column. The
// engine uses it to bind dates and numbers in their stored form, so the row is written once.

#include <QList>
#include <QString>

namespace bv::db {

struct ParamTarget
{
    QString schema;  // attached alias; empty for the connection's own database
    QString table;
    QString column;  // empty: the parameter is not a column's whole value
};

// One entry per parameter, index N-1 for ?N (up to the highest parameter that has a target).
// `columnsOf` gives the columns of a table in order, for an INSERT without a column list.
// Empty for any other statement.
template<typename ColumnsOf>
QList<ParamTarget> paramTargets(const QString &sql, ColumnsOf columnsOf);

namespace detail {
struct TargetScan
{
    QList<ParamTarget> targets;
    bool needColumns = false;
    QString schema, table;
    QList<QList<int>> rows;  // INSERT without a column list: parameter per position (0 = none)
};
TargetScan scanTargets(const QString &sql);
} // namespace detail

template<typename ColumnsOf>
QList<ParamTarget> paramTargets(const QString &sql, ColumnsOf columnsOf)
{
    detail::TargetScan s = detail::scanTargets(sql);
    if (!s.needColumns) return s.targets;
    const QList<QString> cols = columnsOf(s.schema, s.table);
    QList<ParamTarget> out;
    for (const QList<int> &row : std::as_const(s.rows)) {
        for (int k = 0; k < row.size() && k < cols.size(); ++k) {
            const int p = row[k];
            if (p <= 0) continue;
            if (out.size() < p) out.resize(p);
            out[p - 1] = ParamTarget{s.schema, s.table, cols[k]};
        }
    }
    return out;
}

} // namespace bv::db
