/*
 * Finds, for a translated INSERT ... VALUES or UPDATE ... SET, the column that each positional
 * parameter ?N fills when it is that column's whole value. tokens reduces the text to a flat list
 * of words, quoted names, parameters and single characters. scanTargets walks that list with is,
 * isName, tableAt and listAt, recording targets directly or, for an INSERT without a column list,
 * keeping per-row parameter positions. paramTargets then maps those positions to the table's
 * column names. A statement that does not fit the expected shape yields no targets.
 */
#include "destinos.h"

namespace bv::db {

namespace {

// Ident is a double-quoted name with doubled quotes undone, Param keeps N of ?N in param, Word is
// upper-cased, and literals become Other ("'" for text, "0" for numbers).
struct Tok
{
    enum Kind { Word, Ident, Param, Other } k = Other;
    QString s;  // upper-case word, identifier's name, or the character
    int param = 0;
};

QList<Tok> tokens(const QString &sql)
{
    QList<Tok> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { ++i; continue; }
        Tok t;
        if (c == QLatin1Char('"')) {
            t.k = Tok::Ident;
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted name stands for one quote, so "a""b" gives
                    // the name a"b.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('"')) { t.s += QLatin1Char('"'); i += 2; continue; }
                    ++i;
                    break;
                }
                t.s += sql[i++];
            }
        } else if (c == QLatin1Char('\'')) {
            // a text literal: one token, never a target
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            t.s = QStringLiteral("'");
        } else if (c == QLatin1Char('?')) {
            int j = i + 1;
            while (j < n && sql[j].isDigit()) ++j;
            t.k = Tok::Param;
            // A bare "?" gives param 0, which put ignores.
            t.param = QStringView(sql).mid(i + 1, j - i - 1).toInt();
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // a keyword, or a bare name (isName() takes it as a name too)
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$'))) ++j;
            t.k = Tok::Word;
            // Upper-casing lets is() match keywords exactly; a bare column name is upper-cased
            // too, so only a quoted name keeps its case in the targets.
            t.s = sql.mid(i, j - i).toUpper();
            i = j;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('.'))) ++j;
            t.s = QStringLiteral("0");
            i = j;
        } else {
            t.s = QString(c);
            ++i;
        }
        out << t;
    }
    return out;
}

bool is(const QList<Tok> &t, int i, const char *s)
{
    // Only Word and Other tokens match, so a quoted "INSERT" or a parameter never counts as a
    // keyword or punctuation.
    return i < t.size() && t[i].k != Tok::Ident && t[i].k != Tok::Param && t[i].s == QLatin1String(s);
}

bool isName(const QList<Tok> &t, int i) { return i < t.size() && (t[i].k == Tok::Ident || t[i].k == Tok::Word); }

// name or schema.name at i; false when there is none
bool tableAt(const QList<Tok> &t, int &i, QString &schema, QString &table)
{
    if (!isName(t, i)) return false;
    if (is(t, i + 1, ".") && isName(t, i + 2)) {
        schema = t[i].s;
        table = t[i + 2].s;
        // Only an unquoted schema is lowered; a quoted one keeps its case.
        if (t[i].k == Tok::Word) schema = schema.toLower();
        i += 3;
    } else {
        table = t[i].s;
        i += 1;
    }
    return true;
}

// The items of a parenthesised list starting at i (on the "("): per item, its parameter when
// the item is exactly one, else 0. i ends after the ")".
QList<int> listAt(const QList<Tok> &t, int &i, bool &ok)
{
    QList<int> items;
    ok = is(t, i, "(");
    if (!ok) return items;
    ++i;
    // count is the number of tokens in the current item at any depth, and param is the last of
    // them. For (?1, ?2+1, (?3)) the result is [1, 0, 0]: ?2+1 is three tokens, and (?3) also
    // counts its "(".
    int depth = 0, count = 0, param = 0;
    for (; i < t.size(); ++i) {
        if (is(t, i, "(")) { ++depth; ++count; continue; }
        if (is(t, i, ")")) {
            if (depth == 0) {
                items << (count == 1 ? param : 0);
                ++i;
                return items;
            }
            --depth;
            continue;
        }
        if (depth == 0 && is(t, i, ",")) {
            items << (count == 1 ? param : 0);
            count = param = 0;
            continue;
        }
        ++count;
        param = t[i].k == Tok::Param ? t[i].param : 0;
    }
    // Running out of tokens before the closing ")" fails the whole list.
    ok = false;
    return items;
}

struct TargetScan
{
    QList<ParamTarget> targets;
    bool needColumns = false;
    QString schema, table;
    QList<QList<int>> rows;  // INSERT without a column list: parameter per position (0 = none)
};

void put(QList<ParamTarget> &out, int param, const QString &schema, const QString &table, const QString &column)
{
    if (param <= 0) return;
    // Grows the list so index param-1 exists; gaps stay as empty targets, and a parameter seen
    // twice keeps the later column.
    if (out.size() < param) out.resize(param);
    out[param - 1] = ParamTarget{schema, table, column};
}

TargetScan scanTargets(const QString &sql)
{
    TargetScan s;
    const QList<Tok> t = tokens(sql);
    int i = 0;
    if (is(t, 0, "INSERT")) {
        i = 1;
        // In INSERT OR <word> INTO, the word after OR is skipped without being checked.
        if (is(t, i, "OR")) i += 2;
        if (!is(t, i, "INTO")) return s;
        ++i;
        if (!tableAt(t, i, s.schema, s.table)) return s;
        QStringList columns;
        if (is(t, i, "(")) {
            ++i;
            while (isName(t, i)) {
                columns << t[i].s;
                ++i;
                if (is(t, i, ",")) ++i;
                else break;
            }
            if (!is(t, i, ")")) return TargetScan{};
            ++i;
        }
        if (!is(t, i, "VALUES")) return TargetScan{};
        ++i;
        for (;;) {
            bool ok = false;
            const QList<int> items = listAt(t, i, ok);
            if (!ok) return TargetScan{};
            if (columns.isEmpty()) {
                s.rows << items;
            } else {
                // Values beyond the named columns, and columns beyond the values, get no target.
                for (int k = 0; k < items.size() && k < columns.size(); ++k) put(s.targets, items[k], s.schema, s.table, columns[k]);
            }
            if (!is(t, i, ",")) break;
            ++i;
        }
        // Only here does paramTargets need the table's columns; with a column list the targets are
        // already complete.
        s.needColumns = columns.isEmpty();
        return s;
    }
    if (is(t, 0, "UPDATE")) {
        i = 1;
        QString schema, table;
        if (!tableAt(t, i, schema, table) || !is(t, i, "SET")) return s;
        ++i;
        for (;;) {
            // A malformed later assignment stops the scan but keeps the targets already found,
            // unlike the INSERT branch.
            if (!isName(t, i)) return s;
            QString column = t[i].s;
            ++i;
            // For SET t.col = ..., the last dotted part is taken as the column.
            while (is(t, i, ".") && isName(t, i + 1)) {
                column = t[i + 1].s;
                i += 2;
            }
            if (!is(t, i, "=")) return s;
            ++i;
            // the value: everything up to a "," or the end of the SET list at depth 0
            int depth = 0, count = 0, param = 0;
            for (; i < t.size(); ++i) {
                // The value ends at a top-level comma, WHERE, FROM or ';'. As in listAt, only a
                // single-token parameter gets a target, so SET a = ?1 maps ?1 to a, while SET a =
                // ?1 + 1 maps nothing.
                if (depth == 0 && (is(t, i, ",") || is(t, i, "WHERE") || is(t, i, "FROM") || is(t, i, ";"))) break;
                if (is(t, i, "(")) ++depth;
                else if (is(t, i, ")")) --depth;
                ++count;
                param = t[i].k == Tok::Param ? t[i].param : 0;
            }
            if (count == 1) put(s.targets, param, schema, table, column);
            if (!is(t, i, ",")) break;
            ++i;
        }
    }
    return s;
}

} // namespace

QList<ParamTarget> paramTargets(const QString &sql,
                                const std::function<QStringList(const QString &schema, const QString &table)> &columnsOf)
{
    // columnsOf is called at most once, and only for an INSERT without a column list.
    TargetScan s = scanTargets(sql);
    if (!s.needColumns) return s.targets;
    const QStringList cols = columnsOf(s.schema, s.table);
    // Row positions map to columns in table order; parameters past the last column get no target.
    for (const QList<int> &row : std::as_const(s.rows))
        for (int k = 0; k < row.size() && k < cols.size(); ++k) put(s.targets, row[k], s.schema, s.table, cols[k]);
    return s.targets;
}

} // namespace bv::db
