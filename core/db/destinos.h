#pragma once
// Where the bound values of a translated INSERT ... VALUES or UPDATE ... SET go: the column each
// parameter ?N is written into, when the parameter is the whole value of that column. The
// engine uses it to bind dates and numbers in their stored form, so the row is written once.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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
QList<ParamTarget> paramTargets(const QString &sql,
                                const std::function<QStringList(const QString &schema, const QString &table)> &columnsOf);

} // namespace bv::db
