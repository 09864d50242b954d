/*
 * Turns a SELECT statement and the texts typed in a grid's filter bar into a new statement, and
 * feeds that statement's rows to a table view one page at a time, with a plain two-dimensional
 * array as a second kind of source. A small tokenizer records how deeply each token sits inside
 * parentheses, so clause keywords and commas are only recognised outside subqueries and function
 * calls. sqlWithFilter cuts off ORDER, HAVING, GROUP and WHERE, builds a condition from FilterCell
 * texts and puts the statement back together. DataControl keeps one page, reads further rows when
 * the view asks, and passes replaced row sets to RowsReaper, which frees them in slices. Rejilla
 * is a QTableView whose header sections grow to hold a bar of line edits, with per-column state in
 * m_cols matched to the model's columns by header name. The free routines at the end connect grid,
 * control and SQL.
 */
#include "rejilla.h"

#include "textolike.h"
#include "controles.h"
#include "conversion.h"
#include "dialogs.h"
#include "fichas.h"
#include "iconstore.h"

#include <QApplication>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimerEvent>

using bv::db::Column;

// ==================================================================== statement tokens

namespace {

// A piece of a statement given by its position and length in the tokenized string; it holds no
// text of its own, so every accessor needs that same string passed in again.
struct Token
{
    // Space covers whitespace and both comment forms, so the searches that skip Space tokens also
    // skip comments.
    enum Kind { Space, Word, Number, String, Name, Punct };
    Kind kind = Space;
    int pos = 0;
    int len = 0;
    int depth = 0;  // parentheses open around the token

    // The string passed in must be the one that was tokenized, or pos and len point at the wrong
    // characters.
    QString text(const QString &sql) const { return sql.mid(pos, len); }
    // Only Word tokens can match, and the match ignores case, so a bracketed [FROM] or a quoted
    // 'FROM' is never taken for the keyword.
    bool is(const QString &sql, const char *word) const
    {
        return kind == Word
            && QStringView(sql).mid(pos, len).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // Punct tokens are always one character long, so comparing the character at pos is enough.
    bool isPunct(const QString &sql, char c) const { return kind == Punct && sql.at(pos) == QLatin1Char(c); }
    int end() const { return pos + len; }
};

// Digits cannot start a word: "1abc" becomes a Number "1" followed by a Word "abc".
bool wordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

// '$' may appear inside a word but cannot start one.
bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$');
}

// Literals, bracketed and double-quoted names and comments are single tokens.
QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    int depth = 0;
    const int n = int(s.size());
    int i = 0;
    // Each pass uses up at least one character and the tokens follow one another with no gaps, so
    // any run of tokens maps back to one contiguous piece of the source.
    while (i < n) {
        Token t;
        t.pos = i;
        const QChar c = s.at(i);
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace()) ++i;
            t.kind = Token::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
            // A "--" comment stops before the newline; the newline then starts the next Space
            // token.
            t.kind = Token::Space;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = e < 0 ? n : e + 2;
            t.kind = Token::Space;
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (s.at(i) == QLatin1Char('\'')) {
                    // A doubled quote is an escaped quote inside the literal. An unclosed literal
                    // runs to the end of the string.
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            t.kind = Token::String;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            while (i < n && s.at(i) != close) ++i;
            if (i < n) ++i;
            t.kind = Token::Name;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.'))) ++i;
            t.kind = Token::Number;
        } else if (wordStart(c)) {
            while (i < n && wordChar(s.at(i))) ++i;
            t.kind = Token::Word;
        } else {
            ++i;
            t.kind = Token::Punct;
            // A ")" lowers the depth before the depth is stored, and never below zero, so a stray
            // closing parenthesis cannot make depths negative.
            if (c == QLatin1Char(')')) depth = qMax(0, depth - 1);
        }
        t.len = i - t.pos;
        t.depth = depth;
        // A "(" stores the depth outside it and then raises it, so a parenthesis and its partner
        // share one depth. In "f(a)", "f", "(" and ")" are at depth 0 and "a" is at depth 1.
        if (t.kind == Token::Punct && c == QLatin1Char('(')) t.depth = depth++;
        out << t;
    }
    return out;
}

// Fixed list compared one by one, ignoring case. It decides which words upperKeywords upper-cases,
// and it stops a keyword that comes before the last word of a select item from making that word an
// alias.
bool isKeyword(QStringView w)
{
    static const QStringList words = {
        QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("DISTINCTROW"), QStringLiteral("TOP"),
        QStringLiteral("PERCENT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("GROUP"),
        QStringLiteral("BY"), QStringLiteral("HAVING"), QStringLiteral("ORDER"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("LIKE"),
        QStringLiteral("AS"), QStringLiteral("ON"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("OUTER"),
        QStringLiteral("CROSS"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("ASC"),
        QStringLiteral("DESC"), QStringLiteral("IS"), QStringLiteral("NULL"), QStringLiteral("BETWEEN"),
        QStringLiteral("EXISTS"), QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("CAST"), QStringLiteral("CONVERT"),
        QStringLiteral("ISNULL"), QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("SUM"),
        QStringLiteral("COUNT"), QStringLiteral("AVG"), QStringLiteral("INTO"), QStringLiteral("WITH"),
        QStringLiteral("NOLOCK")};
    for (const QString &k : words)
        if (w.compare(k, Qt::CaseInsensitive) == 0) return true;
    return false;
}

[[noreturn]] void invalidStatement(const QString &what)
{
    // SqlConFiltro catches this error and returns an empty string.
    throw BvError(5, QStringLiteral("ComGrid"), QStringLiteral("Sentencia no válida: ") + what);
}

// Index of the first (or last) depth-0 word token in [from, to).
int findWord(const QString &s, const QList<Token> &t, const char *word, int from, int to, bool last)
{
    // Only depth-0 tokens count, so keywords inside subqueries and calls are ignored. With last
    // set the scan goes on to the end of the range; -1 means none was found.
    int found = -1;
    for (int i = from; i < to; ++i) {
        if (t[i].depth == 0 && t[i].is(s, word)) {
            found = i;
            if (!last) break;
        }
    }
    return found;
}

int nextSolid(const QList<Token> &t, int i, int to)
{
    // Returns the first token at or after i that is not whitespace or a comment, or -1 when the
    // range has none.
    for (; i < to; ++i)
        if (t[i].kind != Token::Space) return i;
    return -1;
}

int prevSolid(const QList<Token> &t, int i, int from)
{
    // Searches backwards down to from, inclusive; -1 when only Space tokens are left.
    for (; i >= from; --i)
        if (t[i].kind != Token::Space) return i;
    return -1;
}

// Text of tokens [a, b).
QString span(const QString &s, const QList<Token> &t, int a, int b)
{
    if (a >= b) return {};
    // Runs from the start of token a to the end of token b-1, with any spaces or comments between
    // them, then trims. Gives an empty string when a >= b.
    return s.mid(t[a].pos, t[b - 1].end() - t[a].pos).trimmed();
}

QString unbracket(const QString &name)
{
    // Strips one pair of delimiters only when both ends match, so "[a" and "a]" come back
    // unchanged.
    if (name.size() >= 2
        && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            || (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
        return name.mid(1, name.size() - 2);
    return name;
}

// One entry of a select list, split into its expression text and the name it produces.
struct SelectItem
{
    QString expression;
    QString name;  // alias, or the bare column name; empty for an unnamed expression
};

// The items of the select list of a statement (keywords already upper-cased).
QList<SelectItem> selectItems(const QString &s, const QList<Token> &t)
{
    // The list runs from the first depth-0 SELECT to the first FROM after it, or to the end when
    // there is no FROM.
    const int sel = findWord(s, t, "SELECT", 0, int(t.size()), false);
    if (sel < 0) invalidStatement(QStringLiteral("falta SELECT"));
    const int from = findWord(s, t, "FROM", sel + 1, int(t.size()), false);
    const int end = from < 0 ? int(t.size()) : from;
    int i = nextSolid(t, sel + 1, end);
    // Any sequence of DISTINCT, DISTINCTROW and ALL is skipped before the items.
    while (i >= 0 && (t[i].is(s, "DISTINCT") || t[i].is(s, "DISTINCTROW") || t[i].is(s, "ALL")))
        i = nextSolid(t, i + 1, end);
    // Skips TOP and its count. For "TOP (5) a" the scan goes from "(" to the ")" at depth 0, then
    // to "a". For "TOP 10 PERCENT a", the "10" and then PERCENT are skipped.
    if (i >= 0 && t[i].is(s, "TOP")) {
        i = nextSolid(t, i + 1, end);
        if (i >= 0 && t[i].isPunct(s, '(')) {
            while (i < end && !(t[i].isPunct(s, ')') && t[i].depth == 0)) ++i;
        }
        i = i >= 0 ? nextSolid(t, i + 1, end) : -1;
        if (i >= 0 && t[i].is(s, "PERCENT")) i = nextSolid(t, i + 1, end);
    }
    QList<SelectItem> items;
    if (i < 0) return items;
    int start = i;
    // k == end acts as a last separator, so the final item is emitted. Items are split only at
    // depth-0 commas, so "Coalesce(a, b)" stays one item.
    for (int k = i; k <= end; ++k) {
        if (k < end && !(t[k].depth == 0 && t[k].isPunct(s, ','))) continue;
        SelectItem item;
        const int last = prevSolid(t, k - 1, start);
        // An empty item, such as the gap in ",,", adds nothing.
        if (last < 0) { start = k + 1; continue; }
        const int before = prevSolid(t, last - 1, start);
        const bool nameTok = t[last].kind == Token::Word || t[last].kind == Token::Name || t[last].kind == Token::String;
        if (nameTok && before >= 0 && t[before].is(s, "AS")) {
            item.expression = span(s, t, start, before);
            item.name = unbracket(t[last].text(s));
            // unbracket leaves single quotes in place, so a string alias loses them here: "Sum(x)
            // AS 'Total'" gives the expression "Sum(x)" and the name "Total".
            if (t[last].kind == Token::String) item.name = item.name.mid(1, item.name.size() - 2);
        } else if (nameTok && t[last].kind != Token::String && before >= 0
                   && (t[before].kind == Token::Word || t[before].kind == Token::Name
                       || t[before].kind == Token::String || t[before].kind == Token::Number
                       || t[before].isPunct(s, ')'))
                   && !(t[before].kind == Token::Word && isKeyword(t[before].text(s)))) {
            // expression followed by its alias without AS
            item.expression = span(s, t, start, last);
            // "t.Price Precio" takes Precio as the alias because the word before it is not a
            // keyword. A keyword before the last word sends the item to the branch below instead.
            item.name = unbracket(t[last].text(s));
        } else {
            // Without an alias the whole item is the expression. A last word or name becomes the
            // name: "t.Nombre" gives the name "Nombre". "x + 1" ends in a Number and stays
            // unnamed.
            item.expression = span(s, t, start, last + 1);
            if (nameTok && t[last].kind != Token::String) item.name = unbracket(t[last].text(s));
        }
        items << item;
        start = k + 1;
    }
    return items;
}

// The expressions of the fields, in field order.
QStringList fieldExpressions(const QString &s, const QList<Token> &t, const QList<Column> &fields)
{
    // When the list has as many items as there are fields they pair by position; otherwise each
    // field looks for an item of the same name. Unmatched fields, "*" and "t.*" fall back to
    // "[name]". Example: "SELECT *, Nombre" with three fields matches Nombre by name and gives the
    // other two their bracketed names.
    const QList<SelectItem> items = selectItems(s, t);
    QStringList out;
    for (int f = 0; f < fields.size(); ++f) {
        QString e;
        if (items.size() == fields.size()) {
            e = items[f].expression;
        } else {
            for (const SelectItem &it : items)
                if (it.name.compare(fields[f].name, Qt::CaseInsensitive) == 0) { e = it.expression; break; }
        }
        if (e.isEmpty() || e == QLatin1String("*") || e.endsWith(QLatin1String(".*")))
            e = QLatin1Char('[') + fields[f].name + QLatin1Char(']');
        out << e;
    }
    return out;
}

// Number of a filter cell: first comma to a point, later points removed; empty when the text
// is no number.
QString filterNumber(const QString &text)
{
    QVariant v = text;
    // QuitarPuntosSobrantes keeps only the first point. The result must then match an optional
    // sign and a plain decimal, so "12,5" passes as "12.5" and "abc" gives an empty string.
    const QString n = QuitarPuntosSobrantes(PuntoDecimal(v, QStringLiteral(",")));
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return re.match(n.trimmed()).hasMatch() ? n.trimmed() : QString();
}

QDate filterDate(const QString &text)
{
    QString t = text.trimmed();
    // '-' and '.' separators are turned into '/' before the text is parsed.
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    t.replace(QLatin1Char('.'), QLatin1Char('/'));
    return bv::DateField::parse(t);
}

QString buildCondition(const QString &s, const QList<Token> &t, QList<bv::FilterCell> &cells,
                       const QList<Column> &fields, bool textBuilder)
{
    // Each non-empty cell adds one term, built according to its field's type, and the terms are
    // joined with AND. Cells are changed in place (quotes dropped, numbers rewritten) so the
    // caller can write the new texts back to the grid.
    if (fields.isEmpty()) return {};
    const QStringList exprs = fieldExpressions(s, t, fields);
    QStringList names;
    for (const Column &c : fields) names << c.name.toUpper();
    QStringList terms;
    for (bv::FilterCell &cell : cells) {
        if (cell.text.trimmed().isEmpty()) continue;
        // Single quotes are removed rather than escaped; a cell that held only quotes is then
        // skipped.
        if (cell.text.contains(QLatin1Char('\''))) cell.text.remove(QLatin1Char('\''));
        if (cell.text.trimmed().isEmpty()) continue;
        // IndiceCampo returns 0 when no other name matches, so a cell whose data field is not in
        // the list filters on the first field.
        const int f = IndiceCampo(names, cell.dataField.toUpper());
        QString expr = exprs[f];
        // Outside the text builder a "Max(x)" item is filtered on x itself.
        if (!textBuilder) expr = QuitarMax(expr);
        // "%" typed is the filter's wildcard; "_" and "[" match as typed.
        const QString pattern = bv::sqlText(bv::textoLike(cell.text, true));
        switch (fields[f].type) {
        case bv::db::adSingle:
        case bv::db::adDouble:
        case bv::db::adCurrency: {
            const QString n = filterNumber(cell.text);
            // Text that is not a number adds no term for a numeric field.
            if (n.isEmpty()) break;
            if (!textBuilder) {
                cell.text = n;
                // Example: cell "12,5" on field Precio becomes "12.5" and the term "[Precio]
                // >=12.5". The text builder gives "Cast([Precio] as VarChar)  like '12.5%'"
                // instead.
                terms << expr + QLatin1String(" >=") + n;
            } else {
                if (n != cell.text) cell.text = n;
                terms << QLatin1String("Cast(") + expr + QLatin1String(" as VarChar) ") + QLatin1String(" like '") + n
                        + QLatin1String("%'");
            }
            break;
        }
        case bv::db::adDate:
            // The text builder skips cells that do not parse as a date. Otherwise the term is a
            // prefix LIKE on the cell text, with '-' written as '/'.
            if (textBuilder && !filterDate(cell.text).isValid()) break;
            terms << expr + QLatin1String(" like '") + bv::sqlText(ReemplazarTexto(cell.text, QStringLiteral("-"), QStringLiteral("/")))
                    + QLatin1String("%'");
            break;
        case 133:
        case bv::db::adDBTimeStamp: {
            const QDate d = filterDate(cell.text);
            // These types compare for equality with the date written dd/MM/yyyy; a date that does
            // not parse, or one in a year up to 1900, adds no term.
            if (!d.isValid() || d.year() <= 1900) break;
            terms << expr + QLatin1String(" = '") + d.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1String("'");
            break;
        }
        default:
            // Any other type is a prefix match: the escaped pattern followed by '%'.
            terms << expr + QLatin1String(" LIKE '") + pattern + QLatin1String("%'");
        }
    }
    // Empty when no cell gave a term; the caller then adds no filter at all.
    return terms.join(QLatin1String(" AND "));
}

// The condition of a WHERE without the filter group an earlier pass added.
QString withoutFilterGroup(const QString &cond)
{
    // Recognises a condition that ends in "AND ((...))" or is only "((...))", the shapes
    // sqlWithFilter writes, so filtering again replaces the old filter group instead of adding
    // another.
    const QList<Token> t = tokenize(cond);
    const int last = prevSolid(t, int(t.size()) - 1, 0);
    if (last < 0 || !t[last].isPunct(cond, ')')) return cond;
    const int inner = prevSolid(t, last - 1, 0);
    if (inner < 0 || !t[inner].isPunct(cond, ')')) return cond;
    // the "(" that opens the outer and the inner group
    int open = -1;
    // Searching backwards, the nearest "(" at the same depth as the last ")" is its partner,
    // because any pair in between also shares one depth and is passed over.
    for (int i = last - 1; i >= 0; --i)
        if (t[i].isPunct(cond, '(') && t[i].depth == t[last].depth) { open = i; break; }
    if (open < 0) return cond;
    const int openInner = nextSolid(t, open + 1, int(t.size()));
    int innerOpen = -1;
    for (int i = inner - 1; i >= 0; --i)
        if (t[i].isPunct(cond, '(') && t[i].depth == t[inner].depth) { innerOpen = i; break; }
    // The outer "(" must be followed directly by the "(" of the inner group, or the ending is not
    // a double parenthesis and the condition is kept whole.
    if (openInner != innerOpen) return cond;
    const int before = prevSolid(t, open - 1, 0);
    // Nothing before the group means the whole WHERE was the filter, so no condition is kept.
    if (before < 0) return QString();
    // Example: "x=1 AND ((a LIKE 'b%'))" gives "x=1". A group after OR, or after any other token,
    // is left in place.
    if (t[before].is(cond, "AND")) return span(cond, t, 0, before);
    return cond;
}

} // namespace

namespace bv {

QString upperKeywords(const QString &sql)
{
    // Only Word tokens are upper-cased, and at the same length, so the token positions stay valid
    // for the copy and literals, names and comments are left untouched.
    QString out = sql;
    for (const Token &t : tokenize(sql))
        if (t.kind == Token::Word && isKeyword(QStringView(sql).mid(t.pos, t.len)))
            out.replace(t.pos, t.len, sql.mid(t.pos, t.len).toUpper());
    return out;
}

QString withoutOrderBy(const QString &sql)
{
    // Cuts at the last depth-0 ORDER that is followed by BY, so an ORDER BY inside a subquery
    // stays. The statement comes back unchanged when there is none.
    const QList<Token> t = tokenize(sql);
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        if (t[i].depth == 0 && t[i].is(sql, "ORDER")) {
            const int by = nextSolid(t, i + 1, int(t.size()));
            if (by >= 0 && t[by].is(sql, "BY")) return sql.left(t[i].pos).trimmed();
        }
    }
    return sql;
}

// Inserts " TOP 1" after SELECT, or after any DISTINCT or ALL that follows it: "SELECT DISTINCT a
// FROM t" becomes "SELECT DISTINCT TOP 1 a FROM t". The statement is unchanged when it already has
// TOP, uses DISTINCTROW, or has nothing after SELECT.
QString firstRowOnly(const QString &sql)
{
    const QList<Token> t = tokenize(sql);
    const int sel = findWord(sql, t, "SELECT", 0, int(t.size()), false);
    if (sel < 0) return sql;
    int i = sel;
    int next = nextSolid(t, i + 1, int(t.size()));
    while (next >= 0 && (t[next].is(sql, "DISTINCT") || t[next].is(sql, "ALL"))) {
        i = next;
        next = nextSolid(t, i + 1, int(t.size()));
    }
    if (next < 0 || t[next].is(sql, "TOP") || t[next].is(sql, "DISTINCTROW")) return sql;
    QString out = sql;
    return out.insert(t[i].end(), QLatin1String(" TOP 1"));
}

QString sqlWithFilter(const QString &sqlIn, QList<FilterCell> &cells, const QList<Column> &fields, bool textBuilder)
{
    // Keywords are upper-cased first, so the base and any kept parts come back with upper-case
    // keywords.
    const QString s = upperKeywords(sqlIn);
    const QList<Token> t = tokenize(s);
    const int n = int(t.size());
    // order part: from the last ORDER to the end
    const int order = findWord(s, t, "ORDER", 0, n, true);
    int end = order < 0 ? n : order;
    // having and group parts: after the last WHERE
    const int lastWhere = findWord(s, t, "WHERE", 0, end, true);
    // HAVING and GROUP are looked for from the last WHERE onwards, or from the start when there is
    // no WHERE; GROUP must also come before HAVING.
    const int having = findWord(s, t, "HAVING", lastWhere < 0 ? 0 : lastWhere, end, false);
    const int group = findWord(s, t, "GROUP", lastWhere < 0 ? 0 : lastWhere, having < 0 ? end : having, false);
    const QString orderPart = order < 0 ? QString() : span(s, t, order, n);
    const QString havingPart = having < 0 ? QString() : span(s, t, having, end);
    if (having >= 0) end = having;
    const QString groupPart = group < 0 ? QString() : span(s, t, group, end);
    if (group >= 0) end = group;
    // where part
    QString kept;
    // The WHERE must lie before the GROUP or HAVING cut. Its condition is kept without any filter
    // group an earlier call added.
    if (lastWhere >= 0 && lastWhere < end) {
        kept = withoutFilterGroup(span(s, t, lastWhere + 1, end));
        end = lastWhere;
    }
    const QString base = span(s, t, 0, end);
    // Throws when no SELECT remains before the cut, as with a statement that does not start with a
    // query.
    if (findWord(s, t, "SELECT", 0, end, false) < 0) invalidStatement(QStringLiteral("falta SELECT"));

    // The base is tokenized again because the select-list search needs positions in the base
    // string, not in s.
    const QList<Token> baseTokens = tokenize(base);
    const QString filter = buildCondition(base, baseTokens, cells, fields, textBuilder);

    QString out = base;
    // The filter always goes inside a double parenthesis; that is the shape withoutFilterGroup
    // removes next time. Example: "SELECT a FROM t WHERE x=1 ORDER BY a" with cell "b" on field a
    // gives "SELECT a FROM t WHERE x=1 and ((a LIKE 'b%')) ORDER BY a".
    if (!kept.isEmpty()) {
        out += QLatin1String(" WHERE ") + kept;
        if (!filter.isEmpty()) out += QLatin1String(" and ((") + filter + QLatin1String("))");
    } else if (!filter.isEmpty()) {
        out += QLatin1String(" where ((") + filter + QLatin1String("))");
    }
    // GROUP, HAVING and ORDER go back in their original order after the new WHERE.
    if (!groupPart.isEmpty()) out += QLatin1Char(' ') + groupPart;
    if (!havingPart.isEmpty()) out += QLatin1Char(' ') + havingPart;
    if (!orderPart.isEmpty()) out += QLatin1Char(' ') + orderPart;
    return out;
}

// ==================================================================== data control

namespace {

// Rows of replaced results, freed a slice at a time as the event loop goes round: a cell is a
// QVariant, mostly with a string of its own, and freeing a few hundred thousand of them at
// once would hold up the paint of the rows that replaced them. (A worker thread freeing them
// is no better: the allocator's lock then makes every allocation of the paint wait.)
class RowsReaper : public QObject
{
public:
    static void take(QList<QVariantList> &&rows)
    {
        // The reaper is a child of qApp; QPointer turns null if it is deleted, and a new one is
        // then made.
        static QPointer<RowsReaper> reaper;
        // Small sets, sets passed without an application, and sets passed from another thread are
        // not taken: they stay in the caller's list and are freed when that list is overwritten or
        // destroyed.
        if (rows.size() <= 4 * DataControl::PageSize || !qApp || QThread::currentThread() != qApp->thread())
            return;  // freed where the caller lets them go
        if (!reaper) reaper = new RowsReaper(qApp);
        reaper->m_pending.append(std::move(rows));
        // A zero-interval timer fires each time the event loop has run through its pending events,
        // so one slice is freed per pass.
        if (!reaper->m_timer.isActive()) reaper->m_timer.start(0, reaper);
    }

protected:
    void timerEvent(QTimerEvent *e) override
    {
        // Frees up to 4096 rows from the end of the newest pending list; removing from the end
        // shifts no elements. Example: 10000 rows go in slices of 4096, 4096 and 1808 over three
        // passes.
        if (e->timerId() != m_timer.timerId()) return;
        QList<QVariantList> &last = m_pending.last();
        const qsizetype slice = qMin<qsizetype>(last.size(), 4096);
        last.remove(last.size() - slice, slice);
        if (last.isEmpty()) m_pending.removeLast();
        if (m_pending.isEmpty()) m_timer.stop();
    }

private:
    using QObject::QObject;
    // Row sets still waiting to be freed; only the last one is worked on.
    QList<QList<QVariantList>> m_pending;
    QBasicTimer m_timer;
};

} // namespace

DataControl::DataControl(QObject *parent)
    : QAbstractTableModel(parent)
{
}

DataControl::~DataControl()
{
    // Rows still held at destruction go to the reaper too, so a large result does not hold up the
    // caller.
    RowsReaper::take(std::move(m_result.rows));
}

void DataControl::refresh()
{
    // Opening the cursor and reading the first page come before beginResetModel, so a failure in
    // them leaves the current rows and the view as they were.
    if (RecordSource.trimmed().isEmpty())
        throw BvError(3709, QStringLiteral("ADODC"), QStringLiteral("No se ha indicado el origen de los datos."));
    std::shared_ptr<db::Cursor> cursor = db::engine().connect(ConnectionString::parse(ConnectionString))->open(RecordSource);
    db::Result r;
    const bool more = cursor->fetch(r.rows, PageSize);
    r.columns = cursor->columns();  // expressions take their type from the first page
    beginResetModel();
    RowsReaper::take(std::move(m_result.rows));
    m_result = std::move(r);
    // The cursor is kept only while fetch reports more rows; a null cursor marks the result as
    // complete.
    m_cursor = more ? std::move(cursor) : nullptr;
    m_open = true;
    // m_shown counts the rows the view has been told about; m_result.rows may already hold more,
    // read by value() or recordCount().
    m_shown = int(m_result.rows.size());
    endResetModel();
    emit refreshed();
}

void DataControl::close()
{
    beginResetModel();
    RowsReaper::take(std::move(m_result.rows));
    m_result = {};
    m_cursor.reset();
    m_open = false;
    m_shown = 0;
    endResetModel();
}

void DataControl::readTo(qint64 rows) const
{
    // Reads in chunks of the missing count, bounded to between PageSize and 16384 rows, and stops
    // once rows are reached or m_cursor is empty.
    while (m_cursor && m_result.rows.size() < rows) {
        const qint64 want = qBound(qint64(PageSize), rows - qint64(m_result.rows.size()), qint64(16 * 1024));
        db::readMore(m_cursor, m_result.rows, int(want));
    }
}

qint64 DataControl::recordCount() const
{
    if (!m_open) return 0;
    // Asking for the largest count reads the whole result, 16384 rows at a time, before counting.
    readTo(std::numeric_limits<qint64>::max());
    return m_result.rows.size();
}

const Column &DataControl::field(int index) const
{
    // value() calls this only for its range check on the field index.
    if (index < 0 || index >= m_result.columns.size())
        throw BvError(3265, QStringLiteral("ADODB.Fields"),
                      QStringLiteral("No se encontró el elemento en la colección que corresponde con el nombre o el ordinal pedido."));
    return m_result.columns[index];
}

int DataControl::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_result.columns.size(); ++i)
        if (m_result.columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant DataControl::value(qint64 row, int f) const
{
    field(f);
    // Rows past those read are fetched here, but m_shown is unchanged, so the view only sees them
    // after fetchMore.
    if (row >= m_result.rows.size()) readTo(row + 1);
    if (row < 0 || row >= m_result.rows.size())
        throw BvError(3021, QStringLiteral("ADODB.Field"),
                      QStringLiteral("BOF o EOF es True, o el actual registro se eliminó; la operación solicitada requiere un registro actual."));
    return m_result.rows[row][f];
}

QVariant DataControl::value(qint64 row, const QString &name) const
{
    const int f = fieldIndex(name);
    // An unknown name goes to field(-1), which throws the not-found error.
    if (f < 0) field(-1);
    return value(row, f);
}

int DataControl::rowCount(const QModelIndex &parent) const
{
    // The view sees only the shown rows, not everything read so far.
    return parent.isValid() ? 0 : m_shown;
}

int DataControl::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.columns.size());
}

QVariant DataControl::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown) return {};
    const QVariant &v = m_result.rows[index.row()][index.column()];
    if (role == Qt::DisplayRole) {
        // Doubles are written with 15 significant digits and a comma as decimal point: 2.5 is
        // shown as "2,5".
        if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
        return SinNulo(v);
    }
    // UserRole gives the raw value; the delegate uses it to tell numbers apart for alignment.
    if (role == Qt::UserRole) return v;
    return {};
}

QVariant DataControl::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_result.columns.size())
        return m_result.columns[section].name;
    return QAbstractTableModel::headerData(section, o, role);
}

bool DataControl::canFetchMore(const QModelIndex &parent) const
{
    // More can come either from rows already read but not shown, or from an open cursor.
    return !parent.isValid() && (m_shown < m_result.rows.size() || m_cursor);
}

void DataControl::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid()) return;
    // The view calls this, so a read error is shown in a message box instead of being thrown out
    // of the view.
    try {
        readTo(qint64(m_shown) + PageSize);
    } catch (const BvError &e) {
        // the view asked: the rows read so far stay, the failure is shown
        bv::StandardRequest req;
        req.text = e.origen() + QStringLiteral(":") + QStringLiteral("\r\n") + e.descripcion();
        req.flags = 16;
        req.title = QCoreApplication::applicationName();
        bv::dialogs().standardBox(req);
    }
    // At most one page is added per call; rows that value() read ahead are shown over later calls.
    const int more = int(qMin<qint64>(m_result.rows.size() - m_shown, PageSize));
    if (more <= 0) return;
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

// ==================================================================== in-memory array

namespace {
[[noreturn]] void subscript()
{
    throw BvError(9, QStringLiteral("XArrayDB"), QStringLiteral("Subíndice fuera del intervalo"));
}
} // namespace

// Bounds are inclusive and earlier contents are dropped. Each row gets c1-c0+1 null values; r1 <
// r0 gives no rows, so ReDim(0, -1, 1, 3) gives an empty array with columns 1 to 3.
void XArray::ReDim(int r0, int r1, int c0, int c1)
{
    m_dimensioned = true;
    m_r0 = r0;
    m_c0 = c0;
    m_c1 = c1;
    m_rows.clear();
    const int cols = qMax(0, c1 - c0 + 1);
    for (int r = r0; r <= r1; ++r) m_rows << QVariantList(cols);
}

int XArray::LowerBound(int dimension) const
{
    // Dimension 1 is rows and 2 is columns; any other dimension, or an undimensioned array, throws
    // the subscript error.
    if (!m_dimensioned || (dimension != 1 && dimension != 2)) subscript();
    return dimension == 1 ? m_r0 : m_c0;
}

int XArray::UpperBound(int dimension) const
{
    if (!m_dimensioned || (dimension != 1 && dimension != 2)) subscript();
    // The row upper bound comes from the row count, so it shrinks after Delete and is r0 - 1 when
    // no rows are left.
    return dimension == 1 ? m_r0 + int(m_rows.size()) - 1 : m_c1;
}

void XArray::check(int row, int col) const
{
    // Every read and write goes through this check, so a bad index throws instead of reaching the
    // list.
    if (!m_dimensioned || row < m_r0 || row >= m_r0 + m_rows.size() || col < m_c0 || col > m_c1) subscript();
}

QVariant XArray::Value(int row, int col) const
{
    check(row, col);
    return m_rows[row - m_r0][col - m_c0];
}

void XArray::setValue(int row, int col, const QVariant &v)
{
    check(row, col);
    m_rows[row - m_r0][col - m_c0] = v;
}

void XArray::Delete(int dimension, int index)
{
    // Only rows can be deleted; the rows after the one removed move down one index and the lower
    // bound stays the same.
    if (dimension != 1) subscript();
    if (!m_dimensioned || index < m_r0 || index >= m_r0 + m_rows.size()) subscript();
    m_rows.removeAt(index - m_r0);
}

void XArray::Clear()
{
    // After Clear every bound query throws until ReDim is called again.
    m_dimensioned = false;
    m_rows.clear();
}

namespace {

// Copies the array when it is built, so later changes to the XArray are not seen. Columns are
// counted from the captions, not from the array.
class ArrayModel : public QAbstractTableModel
{
public:
    ArrayModel(const XArray &a, const QStringList &captions, QObject *parent)
        : QAbstractTableModel(parent), m_captions(captions)
    {
        if (XArrayVacio(&a)) return;
        for (int r = a.LowerBound(1); r <= a.UpperBound(1); ++r) {
            QVariantList row;
            for (int c = a.LowerBound(2); c <= a.UpperBound(2); ++c) row << a.Value(r, c);
            m_rows << row;
        }
    }
    int rowCount(const QModelIndex &p) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &p) const override { return p.isValid() ? 0 : int(m_captions.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // A column beyond a row's copied values gives no data, so extra captions show as empty
        // columns.
        if (!i.isValid() || i.column() >= m_rows[i.row()].size()) return {};
        if (role == Qt::DisplayRole) return SinNulo(m_rows[i.row()][i.column()]);
        if (role == Qt::UserRole) return m_rows[i.row()][i.column()];
        return {};
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s < m_captions.size()) return m_captions[s];
        return QAbstractTableModel::headerData(s, o, role);
    }

private:
    QStringList m_captions;
    QList<QVariantList> m_rows;
};

} // namespace

// ==================================================================== grid

namespace {
// Height in pixels kept at the bottom of each header section for the filter cells.
constexpr int kBarHeight = 22;
}

RejillaHeader::RejillaHeader(Rejilla *grid)
    : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize RejillaHeader::sectionSizeFromContents(int logical) const
{
    // Sections are widened for a header picture plus 4 pixels, and made taller by the bar when it
    // is shown.
    QSize s = QHeaderView::sectionSizeFromContents(logical);
    s.setWidth(s.width() + IconStore::Size + 4);
    if (m_grid->m_filterBar) s.setHeight(s.height() + kBarHeight);
    return s;
}

void RejillaHeader::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    p->save();
    QRect cap = rect;
    // Only the caption area above the bar is painted; the filter cells are widgets laid over the
    // rest.
    if (m_grid->m_filterBar) cap.setBottom(rect.bottom() - kBarHeight);
    const QColor back = m_grid->m_headBack.isValid() ? m_grid->m_headBack : palette().color(QPalette::Button);
    p->fillRect(cap, back);
    p->setPen(back.darker(130));
    p->drawLine(cap.topRight(), cap.bottomRight());
    p->drawLine(cap.bottomLeft(), cap.bottomRight());
    QColor fore = m_grid->headForeColor(logical);
    if (!fore.isValid()) fore = m_grid->m_headText.isValid() ? m_grid->m_headText : palette().color(QPalette::ButtonText);
    QRect text = cap.adjusted(4, 0, -4, 0);
    const int pic = m_grid->headPicture(logical);
    // A picture is drawn left of the caption only at position 3 with a picture number above 0; the
    // text then starts after it.
    if (m_grid->headPicturePosition(logical) == 3 && pic > 0) {
        const QPixmap pm = IconStore::imgLbot(pic);
        p->drawPixmap(text.left(), text.top() + (text.height() - pm.height()) / 2, pm);
        text.setLeft(text.left() + pm.width() + 3);
    }
    p->setPen(fore);
    const QString caption = m_grid->columnCaption(logical);
    p->drawText(text, Qt::AlignVCenter | (m_grid->m_centred ? Qt::AlignHCenter : Qt::AlignLeft), caption);
    p->restore();
}

class RejillaDelegate : public QStyledItemDelegate
{
public:
    explicit RejillaDelegate(Rejilla *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        // Codes: 1 right, 2 centre, 3 general. General is centred when the grid is set to centre,
        // and otherwise right for integers and doubles and left for everything else.
        const int a = m_grid->columnAlignment(index.column());
        Qt::Alignment h = Qt::AlignLeft;
        if (a == 1) h = Qt::AlignRight;
        else if (a == 2 || (a == 3 && m_grid->m_centred)) h = Qt::AlignHCenter;
        else if (a == 3) {
            const QVariant v = index.data(Qt::UserRole);
            const int id = v.typeId();
            if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double) h = Qt::AlignRight;
        }
        o->displayAlignment = h | Qt::AlignVCenter;
    }

private:
    Rejilla *m_grid;
};

Rejilla::Rejilla(QWidget *parent)
    : QTableView(parent)
{
    setHorizontalHeader(new RejillaHeader(this));
    // Fitting the columns to their contents measures the rows on screen, not the whole page
    // read: laying out the text of hundreds of rows took longer than the window's first paint.
    horizontalHeader()->setResizeContentsPrecision(0);
    setItemDelegate(new RejillaDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height taken from the font, so no row is measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The bar is a child of the header, so the header's own painting and geometry changes carry it
    // along.
    m_bar = new QWidget(horizontalHeader());
    m_bar->hide();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &Rejilla::headClick);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeFilterCells(); });
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { placeFilterCells(); });
}

Rejilla::~Rejilla()
{
    // The header signals and the cell event filters are cut first, so resize or focus events
    // during teardown do not call back into the grid.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
    for (QLineEdit *cell : std::as_const(m_cells)) cell->removeEventFilter(this);
    m_cells.clear();
    m_cols.clear();
}

void Rejilla::setDataSource(DataControl *dc)
{
    // Only the old control's connections to this grid are cut.
    if (m_dc) disconnect(m_dc, nullptr, this, nullptr);
    m_dc = dc;
    setModel(dc);
    // setModel makes a new selection model, so the current-change connection is made again after
    // it.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &Rejilla::currentMoved);
    if (dc) {
        connect(dc, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // Filter texts are saved before the reset so rebuildColumns can put them back into the
            // cells.
            for (int c = 0; c < m_cols.size(); ++c) m_cols[c].filter = filterText(c);
        });
        connect(dc, &QAbstractItemModel::modelReset, this, [this] {
            QList<int> widths;
            for (int c = 0; c < horizontalHeader()->count(); ++c) widths << columnWidth(c);
            rebuildColumns();
            if (m_dc && m_dc->rowCount() > 0) {
                // The previous column is kept when the new result still has it; otherwise the last
                // column is used.
                const int c = qBound(0, m_col, qMax(0, m_dc->columnCount() - 1));
                selectionModel()->setCurrentIndex(m_dc->index(0, c), QItemSelectionModel::ClearAndSelect
                                                                        | QItemSelectionModel::Rows);
            }
        });
    }
    rebuildColumns();
}

void Rejilla::setArray(const XArray &array, const QStringList &captions)
{
    // The data control is detached first, and then the previous array model is deleted.
    setDataSource(nullptr);
    delete m_arrayModel;
    m_arrayModel = new ArrayModel(array, captions, this);
    setModel(m_arrayModel);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &Rejilla::currentMoved);
    rebuildColumns();
}

void Rejilla::rebuildColumns()
{
    QAbstractItemModel *m = model();
    const int n = m ? m->columnCount() : 0;
    QStringList names;
    for (int c = 0; c < n; ++c) names << m->headerData(c, Qt::Horizontal).toString();
    // Same names in the same order, ignoring case, keep the column state; a refresh with the same
    // columns keeps filters, sort marks, pictures and colours.
    bool same = names.size() == m_cols.size();
    for (int c = 0; same && c < n; ++c) same = m_cols[c].field.compare(names[c], Qt::CaseInsensitive) == 0;
    if (!same) {
        m_cols.clear();
        for (const QString &f : names) {
            ColumnState s;
            s.field = f;
            m_cols << s;
        }
        // Different columns drop all column state and all filter cells, and build one cell for
        // each new column.
        qDeleteAll(m_cells);
        m_cells.clear();
        for (int c = 0; c < n; ++c) {
            auto *cell = new QLineEdit(m_bar);
            cell->setObjectName(QStringLiteral("filtro%1").arg(c));
            cell->setFrame(false);
            cell->installEventFilter(this);
            if (m_filterText.isValid()) {
                QPalette p = cell->palette();
                p.setColor(QPalette::Text, m_filterText);
                cell->setPalette(p);
            }
            // The lambda keeps the index c, which holds because the cells are rebuilt every time
            // the columns change. textEdited fires only for typing, not for setText.
            connect(cell, &QLineEdit::textEdited, this, [this, c](const QString &t) {
                m_cols[c].filter = t;
                emit filterChange(c);
            });
            m_cells << cell;
        }
        // The current column goes back to 0, or to -1 when there are no columns.
        if (m_col >= n) m_col = n > 0 ? 0 : -1;
    } else {
        for (int c = 0; c < n; ++c)
            if (m_cells[c]->text() != m_cols[c].filter) m_cells[c]->setText(m_cols[c].filter);
    }
    placeFilterCells();
}

void Rejilla::placeFilterCells()
{
    QHeaderView *h = horizontalHeader();
    m_bar->setVisible(m_filterBar);
    if (!m_filterBar) return;
    // The bar sits in the bottom kBarHeight pixels of the header, which sectionSizeFromContents
    // made taller.
    const int top = h->height() - kBarHeight;
    m_bar->setGeometry(0, top, h->width(), kBarHeight);
    for (int c = 0; c < m_cells.size(); ++c) {
        const int x = h->sectionViewportPosition(c);
        // Cells follow their sections' viewport positions and sizes, one pixel smaller so a line
        // shows between them; cells of hidden sections are hidden.
        m_cells[c]->setGeometry(x, 0, qMax(0, h->sectionSize(c) - 1), kBarHeight - 1);
        m_cells[c]->setVisible(!h->isSectionHidden(c));
    }
    // Raised so the bar stays above the header's own viewport.
    m_bar->raise();
}

void Rejilla::updateGeometries()
{
    QTableView::updateGeometries();
    placeFilterCells();
}

void Rejilla::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    placeFilterCells();
}

void Rejilla::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the sections, so vertical scrolling leaves the cells where
    // they are.
    if (dx) placeFilterCells();
}

int Rejilla::columnCountGrid() const
{
    return int(m_cols.size());
}

QString Rejilla::columnDataField(int c) const
{
    return c >= 0 && c < m_cols.size() ? m_cols[c].field : QString();
}

QString Rejilla::columnCaption(int c) const
{
    if (!model()) return {};
    // A caption given through CaptionRole takes the place of the model's header text.
    const QVariant own = model()->headerData(c, Qt::Horizontal, bv::CaptionRole);
    return own.isValid() ? own.toString() : model()->headerData(c, Qt::Horizontal).toString();
}

int Rejilla::col() const
{
    return m_col;
}

void Rejilla::setCol(int c)
{
    if (c < 0 || c >= m_cols.size()) return;
    // While a filter cell has focus, choosing a column moves focus to that column's cell instead
    // of moving the selection.
    if (filterActive()) {
        focusFilterCell(c);
        return;
    }
    const int r = currentIndex().isValid() ? currentIndex().row() : (model() && model()->rowCount() > 0 ? 0 : -1);
    // Without rows only the column is recorded, and rowColChange is sent.
    if (r >= 0) setCurrentIndex(model()->index(r, c));
    else setCurrentColumn(c, -1);
}

int Rejilla::row() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

bool Rejilla::hasCurrentRow() const
{
    return currentIndex().isValid();
}

void Rejilla::moveFirst()
{
    if (model() && model()->rowCount() > 0) {
        setCurrentIndex(model()->index(0, qMax(0, m_col)));
        scrollToTop();
    }
}

void Rejilla::setFilterBar(bool on)
{
    if (m_filterBar == on) return;
    m_filterBar = on;
    // Sections are measured again so their height includes or drops the bar.
    horizontalHeader()->resizeSections(QHeaderView::Interactive);
    // the header's height follows sectionSizeFromContents
    horizontalHeader()->setMinimumHeight(on ? horizontalHeader()->sizeHint().height() : 0);
    horizontalHeader()->updateGeometry();
    updateGeometries();
    placeFilterCells();
}

bool Rejilla::filterActive() const
{
    // True while any filter cell has keyboard focus; several routines use this to tell filter-bar
    // work from grid work.
    for (QLineEdit *cell : m_cells)
        if (cell->hasFocus()) return true;
    return false;
}

QString Rejilla::filterText(int c) const
{
    return c >= 0 && c < m_cells.size() ? m_cells[c]->text() : QString();
}

void Rejilla::setFilterText(int c, const QString &text)
{
    if (c < 0 || c >= m_cells.size()) return;
    m_cols[c].filter = text;
    // setText does not emit textEdited, so a filter set from code sends no filterChange.
    if (m_cells[c]->text() != text) m_cells[c]->setText(text);
}

QLineEdit *Rejilla::filterCell(int c) const
{
    return c >= 0 && c < m_cells.size() ? m_cells[c] : nullptr;
}

void Rejilla::focusFilterCell(int c)
{
    if (!m_filterBar || c < 0 || c >= m_cells.size()) return;
    m_cells[c]->setFocus(Qt::OtherFocusReason);
    // The caret goes to the end without a selection, so typing adds to the filter instead of
    // replacing it.
    m_cells[c]->deselect();
    m_cells[c]->end(false);
    setCurrentColumn(c, row());
}

void Rejilla::setMarqueeStyle(int style)
{
    m_marquee = style;
    // Style 6 selects single cells; any other style selects whole rows, and the current index is
    // selected again in the new way.
    setSelectionBehavior(style == 6 ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect
                                                     | (style == 6 ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
    viewport()->update();
}

QColor Rejilla::headForeColor(int c) const
{
    return c >= 0 && c < m_cols.size() ? m_cols[c].headFore : QColor();
}

void Rejilla::setHeadForeColor(int c, const QColor &color)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].headFore = color;
    horizontalHeader()->viewport()->update();
}

QString Rejilla::sortMark(int c) const
{
    return c >= 0 && c < m_cols.size() ? m_cols[c].mark : QString();
}

void Rejilla::setSortMark(int c, const QString &mark)
{
    if (c >= 0 && c < m_cols.size()) m_cols[c].mark = mark;
}

int Rejilla::headPicture(int c) const
{
    return c >= 0 && c < m_cols.size() ? m_cols[c].picture : 0;
}

int Rejilla::headPicturePosition(int c) const
{
    // Out-of-range columns report position 7, which paintSection does not draw as a picture.
    return c >= 0 && c < m_cols.size() ? m_cols[c].picturePos : 7;
}

void Rejilla::setHeadPicture(int c, int picture, int position)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].picture = picture;
    m_cols[c].picturePos = position;
    horizontalHeader()->viewport()->update();
}

int Rejilla::columnAlignment(int c) const
{
    // Out-of-range columns report 3, the general alignment.
    return c >= 0 && c < m_cols.size() ? m_cols[c].alignment : 3;
}

void Rejilla::setColumnAlignment(int c, int alignment)
{
    if (c < 0 || c >= m_cols.size()) return;
    m_cols[c].alignment = alignment;
    viewport()->update();
}

int Rejilla::columnWidthTwips(int c) const
{
    return toTwips(columnWidth(c));
}

void Rejilla::setColumnWidthTwips(int c, int tw)
{
    // Only existing columns are resized.
    if (c >= 0 && c < m_cols.size()) setColumnWidth(c, twips(tw));
}

void Rejilla::setHeadingColors(const QColor &back, const QColor &text)
{
    m_headBack = back;
    m_headText = text;
    horizontalHeader()->viewport()->update();
}

void Rejilla::setFilterBarTextColor(const QColor &c)
{
    m_filterText = c;
    for (QLineEdit *cell : m_cells) {
        QPalette p = cell->palette();
        p.setColor(QPalette::Text, c);
        cell->setPalette(p);
    }
}

void Rejilla::setHighlightColors(const QColor &back, const QColor &text)
{
    QPalette p = palette();
    // Both colour groups are set so the highlight stays the same when the grid loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, back);
        p.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(p);
}

void Rejilla::setAlternateRowColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, c);
    setPalette(p);
    // Alternating rows are turned on only for a valid colour, so an invalid one turns them off.
    setAlternatingRowColors(c.isValid());
}

void Rejilla::setDividerColor(const QColor &c)
{
    // Replaces the grid's whole style sheet.
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(c.name()));
}

void Rejilla::setCurrentColumn(int c, int lastRow)
{
    const int before = m_col;
    m_col = c;
    // The signal carries the previous column and the row given by the caller, and is sent only
    // when either differs from the current one.
    if (before != c || lastRow != row()) emit rowColChange(lastRow, before);
}

void Rejilla::currentMoved(const QModelIndex &now, const QModelIndex &before)
{
    const int lastRow = before.isValid() ? before.row() : -1;
    const int lastCol = m_col;
    // An invalid new index leaves the column as it was.
    if (now.isValid()) m_col = now.column();
    if (lastRow != row() || lastCol != m_col) emit rowColChange(lastRow, lastCol);
}

void Rejilla::keyPressEvent(QKeyEvent *e)
{
    bool handled = false;
    // Qt's modifier bits shifted down by 25 give Shift 1, Control 2 and Alt 4, so Ctrl+Shift is 3.
    // A handler that sets handled takes the key away from the table.
    emit keyDown(e->key(), int(e->modifiers() >> 25), handled);
    if (handled) return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is reported as keyPress(13) and never reaches the table.
        emit keyPress(13);
        return;
    case Qt::Key_Up:
        // Up on the first row, or with no current row, goes into the filter bar while it is shown.
        if (m_filterBar && (!currentIndex().isValid() || currentIndex().row() == 0)) {
            focusFilterCell(qMax(0, m_col));
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape is left to the parent widget.
        e->ignore();
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

bool Rejilla::keyFromCell(QLineEdit *cell, QKeyEvent *e)
{
    // Returning true uses up the key; false lets the line edit handle it as usual.
    const int c = int(m_cells.indexOf(cell));
    bool handled = false;
    emit keyDown(e->key(), int(e->modifiers() >> 25), handled);
    if (handled) return true;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit keyPress(13);
        return true;
    case Qt::Key_Down:
        // Down leaves the bar for the current row, or row 0, in the cell's column.
        if (model() && model()->rowCount() > 0) {
            setFocus(Qt::OtherFocusReason);
            const int r = currentIndex().isValid() ? currentIndex().row() : 0;
            setCurrentIndex(model()->index(r, c));
            emit rowColChange(r, c);
        }
        return true;
    case Qt::Key_Left:
        // Left and Right move to the next cell only at the edges of the text, so moving the caret
        // inside a filter still works.
        if (cell->cursorPosition() == 0 && c > 0) { focusFilterCell(c - 1); return true; }
        return false;
    case Qt::Key_Right:
        if (cell->cursorPosition() == cell->text().size() && c + 1 < m_cells.size()) {
            focusFilterCell(c + 1);
            return true;
        }
        return false;
    case Qt::Key_Tab:
        if (c + 1 < m_cells.size()) { focusFilterCell(c + 1); return true; }
        return false;
    case Qt::Key_Backtab:
        if (c > 0) { focusFilterCell(c - 1); return true; }
        return false;
    default:
        return false;
    }
}

bool Rejilla::eventFilter(QObject *o, QEvent *e)
{
    auto *cell = qobject_cast<QLineEdit *>(o);
    if (cell && m_cells.contains(cell)) {
        if (e->type() == QEvent::KeyPress) return keyFromCell(cell, static_cast<QKeyEvent *>(e));
        // Focus coming into a cell makes its column current.
        if (e->type() == QEvent::FocusIn) setCurrentColumn(int(m_cells.indexOf(cell)), row());
    }
    return QTableView::eventFilter(o, e);
}

void Rejilla::mousePressEvent(QMouseEvent *e)
{
    // Records that a press started in this grid, which mouseDoubleClickEvent checks.
    m_pulsada = true;
    QTableView::mousePressEvent(e);
}

void Rejilla::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click whose first press went elsewhere (the click that opened this window,
    // say) is a single press here.
    if (!m_pulsada) {
        mousePressEvent(e);
        return;
    }
    m_pulsada = false;
    QTableView::mouseDoubleClickEvent(e);
    // dblClick is sent only when the double click lands on a cell.
    if (indexAt(e->position().toPoint()).isValid()) emit dblClick();
}

} // namespace bv

// ==================================================================== routines

namespace {

QList<bv::FilterCell> cellsOf(bv::Rejilla *grid)
{
    QList<bv::FilterCell> cells;
    // One cell for each grid column, in column order, with its data field and current filter text.
    for (int c = 0; c < grid->columnCountGrid(); ++c) cells << bv::FilterCell{grid->columnDataField(c), grid->filterText(c)};
    return cells;
}

// Head text colours: kMagenta for the column being filtered, kNavy otherwise.
const QColor kMagenta = bv::oleColor(0x00C000C0);
const QColor kNavy = bv::oleColor(0x00800000);

} // namespace

QString SqlConFiltro(bv::Rejilla *grid, bv::DataControl *datos, const QString &sql, bool texto)
{
    try {
        QList<bv::FilterCell> cells = cellsOf(grid);
        // Without a data control there are no fields, so no filter terms are built.
        const QString out = bv::sqlWithFilter(sql, cells, datos ? datos->fields() : QList<Column>(), texto);
        // Texts changed by buildCondition, such as numbers rewritten or quotes removed, are
        // written back to the cells.
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c].text != grid->filterText(c)) grid->setFilterText(c, cells[c].text);
        return out;
    } catch (const BvError &) {
        // Any BvError gives an empty string; FiltrarRejilla then sees a changed statement and
        // reaches its error path.
        return QString();
    }
}

void FiltrarRejilla(bv::Rejilla *grid, bv::DataControl *datos, const QString &sqlActual, bool texto)
{
    // Copied because refresh overwrites RecordSource, which the caller may have passed by
    // reference.
    const QString sql = sqlActual;  // the caller may pass the control's own RecordSource
    const int col = grid->col();
    const bool inBar = grid->filterActive();
    const QString nuevo = SqlConFiltro(grid, datos, sql, texto);
    try {
        // Refreshes only when the statement changed, ignoring case. An empty statement from
        // SqlConFiltro also counts as changed; refresh then throws on the blank source and the
        // error path below runs.
        if (nuevo.compare(sql, Qt::CaseInsensitive) != 0) {
            datos->RecordSource = nuevo;
            datos->refresh();
            if (datos->isEmpty()) {
                // a filter that matches nothing leaves the previous rows on screen
                datos->RecordSource = sql;
                datos->refresh();
            }
        }
    } catch (const BvError &e) {
        bv::StandardRequest req;
        req.text = e.origen() + QStringLiteral(":") + QStringLiteral("\r\n") + e.descripcion();
        req.flags = 0;
        req.title = QCoreApplication::applicationName();
        bv::dialogs().standardBox(req);
        // back to the statement without any filter group
        for (int c = 0; c < grid->columnCountGrid(); ++c) grid->setFilterText(c, QString());
        const QString base = SqlConFiltro(grid, datos, sql, texto);
        datos->RecordSource = base.isEmpty() ? sql : base;
        try {
            // A second failure is swallowed, since the message was already shown.
            datos->refresh();
        } catch (const BvError &) {
        }
        return;
    }
    // On success the column, and focus in the filter bar, are put back as they were before the
    // refresh.
    grid->setCol(col);
    if (inBar) grid->focusFilterCell(col);
}

QString ListaSelect(const QString &sql)
{
    // Plain substring search with no tokens: text before the first "FROM", after "SELECT" and any
    // DISTINCTROW or DISTINCT, upper-cased. "select distinct a, b from t" gives "A, B".
    QString s = sql;
    const int from = int(s.toUpper().indexOf(QLatin1String("FROM")));
    if (from >= 0) s = s.left(from);
    const int sel = int(s.toUpper().indexOf(QLatin1String("SELECT")));
    s = s.mid(sel + 6).trimmed();
    int p = int(s.toUpper().indexOf(QLatin1String("DISTINCTROW")));
    if (p >= 0) s = s.mid(p + 11).trimmed();
    p = int(s.toUpper().indexOf(QLatin1String("DISTINCT")));
    if (p >= 0) s = s.mid(p + 8).trimmed();
    return s.toUpper();
}

QString QuitarMax(const QString &expresion)
{
    // Only an expression that starts with MAX followed by "(" is unwrapped, up to the last ")" of
    // the string: "MAX( t.Precio )" gives "t.Precio".
    const QList<Token> t = tokenize(expresion);
    const int first = nextSolid(t, 0, int(t.size()));
    if (first < 0 || !t[first].is(expresion, "MAX")) return expresion;
    const int open = nextSolid(t, first + 1, int(t.size()));
    if (open < 0 || !t[open].isPunct(expresion, '(')) return expresion;
    const int close = int(expresion.lastIndexOf(QLatin1Char(')')));
    if (close <= t[open].pos) return expresion;
    return expresion.mid(t[open].pos + 1, close - t[open].pos - 1).trimmed();
}

int IndiceCampo(const QStringList &campos, const QString &nombre)
{
    // The search starts at index 1, so a match at 0 and no match both return 0.
    for (int i = 1; i < campos.size(); ++i)
        if (campos[i].compare(nombre, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

QString QuitarPuntosSobrantes(const QString &numero)
{
    // Keeps the first point and drops the rest: "1.2.3" becomes "1.23"; text without a point is
    // unchanged.
    const int first = int(numero.indexOf(QLatin1Char('.')));
    if (first < 0) return numero;
    QString rest = numero.mid(first + 1);
    rest.remove(QLatin1Char('.'));
    return numero.left(first + 1) + rest;
}

QString ReemplazarTexto(const QString &texto, const QString &que, const QString &por)
{
    // An empty search text returns the text unchanged.
    if (que.isEmpty()) return texto;
    QString out = texto;
    return out.replace(que, por);
}

int UltimaPosicion(const QString &texto, const QString &que)
{
    if (que.isEmpty()) return 0;
    // 1-based position of the last match, 0 when there is none: "." in "a.b.c" gives 4.
    return int(texto.lastIndexOf(que)) + 1;
}

void QuitarFiltro(bv::Rejilla *grid, bv::DataControl *datos)
{
    for (int c = 0; c < grid->columnCountGrid(); ++c) grid->setFilterText(c, QString());
    // The refresh reruns RecordSource as it stands; clearing the cells does not rewrite it.
    if (datos && datos->isOpen()) datos->refresh();
}

void LimpiarBarraFiltro(bv::Rejilla *grid)
{
    const QColor system = bv::oleColor(0x80000012);
    for (int c = 0; c < grid->columnCountGrid(); ++c) {
        grid->setFilterText(c, QString());
        grid->setHeadForeColor(c, system);
    }
    // Goes back to whole-row selection along with the reset head colours.
    grid->setMarqueeStyle(3);
}

void ActivarBarraFiltro(bv::Rejilla *grid, bv::DataControl *datos)
{
    // Nothing happens without data, so the bar is never opened on an empty result.
    if (!datos || datos->isEmpty()) return;
    grid->setFilterBar(true);
    grid->setMarqueeStyle(6);
    grid->setCol(0);
    grid->moveFirst();
    grid->setEnabled(true);
    grid->focusFilterCell(0);
}

void TeclaRejilla(int tecla, bv::Rejilla *grid, bv::DataControl *datos)
{
    // Up and Down colour the current column's head: kMagenta with cell selection while in the bar,
    // kNavy with row selection in the grid.
    if (tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
        QColor color;
        if (grid->filterActive()) {
            grid->setMarqueeStyle(6);
            if (tecla == Qt::Key_Up && grid->col() > 0) grid->setCol(0);
            color = kMagenta;
        } else {
            grid->setMarqueeStyle(3);
            color = kNavy;
        }
        grid->setHeadForeColor(grid->col(), color);
    }
    // F3 returns to the first filter cell and the first row, only while the bar is shown and there
    // is data.
    if (tecla == Qt::Key_F3 && grid->filterBar() && datos && !datos->isEmpty()) {
        grid->setMarqueeStyle(6);
        grid->setCol(0);
        grid->moveFirst();
        grid->focusFilterCell(0);
    }
}

void MarcarColumnaFiltro(bv::Rejilla *grid, int filaAnterior, int columnaAnterior)
{
    Q_UNUSED(filaAnterior);
    // Outside the bar the column heads go back to kNavy with row selection; inside it, the column
    // left is set to kNavy and the new one to kMagenta.
    if (!grid->filterActive()) {
        if (columnaAnterior >= 0) grid->setHeadForeColor(grid->col(), kNavy);
        grid->setMarqueeStyle(3);
    } else if (columnaAnterior >= 0) {
        if (grid->marqueeStyle() != 6) grid->setMarqueeStyle(6);
        grid->setHeadForeColor(columnaAnterior, kNavy);
        grid->setHeadForeColor(grid->col(), kMagenta);
    }
}

QString OrdenarColumna(int columna, bv::Rejilla *grid, bool aplicar)
{
    // Each call on the same column toggles between ascending and descending: a mark other than "A"
    // gives "A" and an empty result, "A" gives "D" and "Desc". Every other column loses its mark
    // and picture.
    if (!aplicar) return QString();
    QString result;
    for (int c = 0; c < grid->columnCountGrid(); ++c) {
        if (c == columna) {
            if (grid->sortMark(c) == QLatin1String("A")) {
                grid->setHeadPicture(c, 19, 3);
                grid->setSortMark(c, QStringLiteral("D"));
                result = QStringLiteral("Desc");
            } else {
                grid->setHeadPicture(c, 18, 3);
                grid->setSortMark(c, QStringLiteral("A"));
            }
        } else {
            grid->setSortMark(c, QString());
            grid->setHeadPicture(c, 0, 7);
        }
    }
    return result;
}

void EstiloRejilla(bv::Rejilla *grid, int split, bool alternas, quint8 esquema, bool variante)
{
    Q_UNUSED(split);
    grid->setDividerColor(bv::oleColor(0x00E3DFE0));
    grid->setShowGrid(true);
    grid->setCentred(true);
    quint32 back = 0, text = 0;
    // Each scheme sets the heading back and text colours; a scheme above 5 passes zero for both.
    switch (esquema) {
    case 0:
    case 1: back = 0x00DF967A; text = 0x00FFFFFF; break;
    case 2: back = variante ? 0x00B1CBBC : 0x00808000; text = 0x00FFFFFF; break;
    case 3: back = 0x00B9BE7A; text = 0x00FFFFFF; break;
    case 4: back = 0x00FF944D; text = 0x00FFFFFF; break;
    case 5: back = 0x00FCC9F8; text = 0x00FF8080; break;
    default: break;
    }
    grid->setHeadingColors(bv::oleColor(back), bv::oleColor(text));
    grid->setFilterBarTextColor(bv::oleColor(0x00000080));
    grid->setHighlightColors(bv::oleColor(0x0089CDF1), QColor(Qt::black));
    // Alternating rows go with a white base so the two row colours differ.
    if (alternas) {
        grid->setAlternateRowColor(bv::oleColor(0x00EBFCE4));
        QPalette p = grid->palette();
        p.setColor(QPalette::Base, Qt::white);
        grid->setPalette(p);
    }
}

bool XArrayVacio(const bv::XArray *array)
{
    // Null and undimensioned arrays count as empty, and so does an array whose row upper bound is
    // below 0, such as one after ReDim(0, -1, ...).
    if (!array || !array->isDimensioned()) return true;
    try {
        return array->UpperBound(1) < 0;
    } catch (const BvError &) {
        return true;
    }
}

void VaciarXArray(bv::XArray *array)
{
    // The column bounds are read before the rows go, so ReDim can keep them.
    if (XArrayVacio(array)) return;
    const int c0 = array->LowerBound(2), c1 = array->UpperBound(2);
    // rows may start at any lower bound: remove until none is left, then start again at 0
    while (array->UpperBound(1) >= array->LowerBound(1)) array->Delete(1, array->LowerBound(1));
    // ReDim(0, -1) leaves no rows with a row upper bound of -1, which XArrayVacio reports as
    // empty.
    array->ReDim(0, -1, c0, c1);
}
