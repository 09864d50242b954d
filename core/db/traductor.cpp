/*
 * Translates T-SQL text into SQLite statements and keeps the translations by shape. The text is
 * cut into tokens and split into statements at ';' or a GO word. Each statement is nested by
 * parentheses into a Node tree, and translateOne() dispatches it on its first two words.
 * Renderer::level() rewrites the expressions, names, functions, TOP and collations inside it.
 * Special statements (attach, detach, backup, restore, bulk insert, SELECT INTO, database
 * creation) come back as a Translation kind with their targets and files. Translator::translate()
 * first looks in one cache, guarded by one mutex, whose key is the statement with its literals
 * taken out, so statements that differ only in literal values share one template that is filled
 * with the literals or bound as ?N parameters.
 */
#include "traductor.h"

#include "motor.h"

#include <QMutex>
#include <list>
#include <QSet>

namespace bv::db {

namespace {

// ---------------------------------------------------------------- tokens

enum class T { Ident, QIdent, Str, Num, Op, Var };

// One lexical token. `s` of a Str is its content with doubled quotes already undone. `u` is set
// only for names and operators; strings and numbers leave it empty, and the keyword tests compare
// `u`.
struct Tok
{
    T t = T::Op;
    QString s;  // text (identifiers unquoted, strings without quotes)
    QString u;  // upper case (identifiers and operators)
};

// Throws the statement error for a construct that has no translation. translate() catches it while
// building a template, then translates again with the real literal values, so the error that
// reaches the caller is thrown by this second run.
[[noreturn]] void fail(const QString &what)
{
    throw BvError(ErrSentencia, errorSource(),
                  QStringLiteral("Construcción T-SQL no admitida: %1").arg(what));
}

// Throws the statement error for text that cannot be read, quoting the token or the start of the
// text near which reading stopped.
[[noreturn]] void syntax(const QString &what)
{
    throw BvError(ErrSentencia, errorSource(), QStringLiteral("Sintaxis incorrecta cerca de '%1'.").arg(what));
}

// '#' may start a name, so a name such as #t is one token. '@' is not accepted here; tokenize()
// turns a word that starts with '@' into a Var, which level() refuses.
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#'); }
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
        || c == QLatin1Char('@');
}

// Reads the text once, left to right, into tokens. Whitespace and comments leave no token. An
// unclosed string or quoted name throws syntax(); an unclosed block comment swallows the rest of
// the text.
QList<Tok> tokenize(const QString &sql)
{
    QList<Tok> out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { ++i; continue; }
        // A line comment runs up to the newline; the newline itself is then skipped as whitespace
        // on the next pass.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        Tok t;
        // N'...' and '...'
        if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n
                                       && sql[i + 1] == QLatin1Char('\''))) {
            // The N of N'...' is skipped, so a Unicode string and a plain one become the same Str
            // token.
            if (c != QLatin1Char('\'')) ++i;
            ++i;
            QString v;
            // Each pass copies up to the next quote. A doubled quote adds one quote and goes on,
            // so 'O''Brien' yields O'Brien. A string with no closing quote throws syntax(),
            // quoting its first 20 characters.
            for (;;) {
                const int q = sql.indexOf(QLatin1Char('\''), i);
                if (q < 0) syntax(QStringLiteral("'") + v.left(20));
                v += QStringView(sql).mid(i, q - i);
                if (q + 1 < n && sql[q + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); i = q + 2; continue; }
                i = q + 1;
                break;
            }
            t.t = T::Str;
            t.s = v;
            out.append(t);
            continue;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // The name ends at the first closing character; its text keeps its case in `s`. Quoted
            // names are QIdent, and isWord() never matches them, so [FROM] is a name and not a
            // keyword.
            const int e = sql.indexOf(close, i + 1);
            if (e < 0) syntax(sql.mid(i, 20));
            t.t = T::QIdent;
            t.s = sql.mid(i + 1, e - i - 1);
            t.u = t.s.toUpper();
            i = e + 1;
            out.append(t);
            continue;
        }
        // A '.' starts a number only when a digit follows and the previous token is not a name.
        // After a name, a '.' stays the dot of a qualified name.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit()
                            && !(out.size() && (out.last().t == T::Ident || out.last().t == T::QIdent)))) {
            int j = i;
            while (j < n && sql[j].isDigit()) ++j;
            // A '.' followed by another '.' is not a decimal point. "12..x" reads 12 and then two
            // dots.
            if (j < n && sql[j] == QLatin1Char('.') && !(j + 1 < n && sql[j + 1] == QLatin1Char('.'))) {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
            }
            // exponent only when digits follow; "12And" is a number followed by AND
            if (j + 1 < n && (sql[j] == QLatin1Char('e') || sql[j] == QLatin1Char('E'))
                && (sql[j + 1].isDigit() || ((sql[j + 1] == QLatin1Char('-') || sql[j + 1] == QLatin1Char('+'))
                                             && j + 2 < n && sql[j + 2].isDigit()))) {
                // Skips the 'e' and its sign or first digit; the loop below reads the remaining
                // digits. "1e-3" gives one Num token.
                j += 2;
                while (j < n && sql[j].isDigit()) ++j;
            }
            t.t = T::Num;
            t.s = sql.mid(i, j - i);
            i = j;
            out.append(t);
            continue;
        }
        // A word that starts with '@' becomes a Var, any other word an Ident. Both may go on with
        // '$', '@' and '#'.
        if (identStart(c) || c == QLatin1Char('@')) {
            int j = i + 1;
            while (j < n && identPart(sql[j])) ++j;
            t.t = c == QLatin1Char('@') ? T::Var : T::Ident;
            t.s = sql.mid(i, j - i);
            t.u = t.s;
            // ASCII letters are upper-cased one at a time. At the first non-ASCII character the
            // whole word is upper-cased by QString::toUpper() instead, and the loop stops.
            for (QChar &ch : t.u) {
                const char16_t u = ch.unicode();
                if (u >= 'a' && u <= 'z') ch = QChar(u - 32);
                else if (u >= 0x80) { t.u = t.s.toUpper(); break; }
            }
            i = j;
            out.append(t);
            continue;
        }
        t.t = T::Op;
        const char16_t a = c.unicode();
        const char16_t b = i + 1 < n ? sql[i + 1].unicode() : 0;
        // Two-character operators are <=, >=, !=, *=, <>, !<, !>, || and =*. Reading them as
        // single tokens lets level() refuse ||, *= and =* by name.
        const bool pair = (b == '=' && (a == '<' || a == '>' || a == '!' || a == '*')) || (a == '<' && b == '>')
            || (a == '!' && (b == '<' || b == '>')) || (a == '|' && b == '|') || (a == '=' && b == '*');
        if (pair) {
            t.s = sql.mid(i, 2);
            i += 2;
        } else {
            // Any other character is a syntax error naming that character.
            static const QString ops = QStringLiteral("(),.;+-*/%=<>&|^~!");
            if (!ops.contains(c)) syntax(QString(c));
            t.s = QString(c);
            ++i;
        }
        t.u = t.s;
        out.append(t);
    }
    return out;
}

// ---------------------------------------------------------------- tree

struct Node
{
    // A token (Tk), a parenthesised group whose contents are `kids` (Paren), or SQLite text that
    // level() has already rendered (Raw). `rawKind` tells level() whether a Raw is a plain name or
    // a string literal; both keep their own collation when compared, while any other expression
    // may get one added.
    enum K { Tk, Paren, Raw } k = Tk;
    Tok tok;
    QList<Node> kids;
    QString raw;
    enum RawKind { Other, Column, Literal } rawKind = Other;

    bool isOp(const char *s) const { return k == Tk && tok.t == T::Op && tok.s == QLatin1String(s); }
    // isWord() matches only unquoted identifiers, by their upper-case text.
    bool isWord(const char *w) const { return k == Tk && tok.t == T::Ident && tok.u == QLatin1String(w); }
    bool isIdent() const { return k == Tk && (tok.t == T::Ident || tok.t == T::QIdent); }
};

// Turns tokens into a list of nodes, calling itself at each '(' with `inner` set. `pos` is shared,
// so the inner call resumes after its ')'. A ')' at the top level, or a '(' with no ')', throws
// syntax().
QList<Node> buildTree(const QList<Tok> &toks, int &pos, bool inner)
{
    QList<Node> out;
    while (pos < toks.size()) {
        const Tok &t = toks[pos];
        if (t.t == T::Op && t.s == QLatin1String("(")) {
            ++pos;
            Node p;
            p.k = Node::Paren;
            p.kids = buildTree(toks, pos, true);
            out.append(p);
            continue;
        }
        if (t.t == T::Op && t.s == QLatin1String(")")) {
            if (!inner) syntax(QStringLiteral(")"));
            ++pos;
            return out;
        }
        Node nd;
        nd.tok = t;
        out.append(nd);
        ++pos;
    }
    if (inner) syntax(QStringLiteral("("));
    return out;
}

// Splits only at the top level, because parenthesised groups are single nodes here. An empty list
// gives one empty part, and a trailing separator gives an empty last part, which callers skip.
QList<QList<Node>> splitOn(const QList<Node> &nodes, const char *op)
{
    QList<QList<Node>> parts(1);
    for (const Node &n : nodes) {
        if (n.isOp(op)) parts.append(QList<Node>());
        else parts.last().append(n);
    }
    return parts;
}

// Words that are never read as names. They end an additive expression, are not taken for function
// calls (except LEFT, RIGHT and REPLACE), and are rendered upper case as pieces of their own.
const QSet<QString> &keywords()
{
    static const QSet<QString> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ON", "AS", "WHEN", "THEN", "ELSE", "END", "CASE",
        "BETWEEN", "IN", "IS", "LIKE", "ORDER", "GROUP", "BY", "HAVING", "JOIN", "INNER", "LEFT", "RIGHT",
        "FULL", "OUTER", "CROSS", "UNION", "ALL", "SET", "VALUES", "INTO", "DISTINCT", "DISTINCTROW", "ASC",
        "DESC", "EXISTS", "COLLATE", "TOP", "INSERT", "UPDATE", "DELETE", "CREATE", "TABLE", "ALTER", "ADD",
        "DROP", "COLUMN", "NULL", "ESCAPE", "WITH", "PRIMARY", "KEY", "FOREIGN", "REFERENCES", "CONSTRAINT",
        "DEFAULT", "UNIQUE", "CHECK", "INDEX", "VIEW", "CLUSTERED", "NONCLUSTERED", "EXEC", "EXECUTE",
        "TRUNCATE", "PERCENT", "INTERSECT", "EXCEPT", "OVER", "PARTITION", "LIMIT", "OFFSET", "GLOB",
        "REGEXP", "MATCH", "PRAGMA", "ATTACH", "DETACH", "VACUUM", "REPLACE_", "IIF_"};
    return k;
}

// Words that end an additive expression (besides operators and commas).
bool isKeyword(const Node &n) { return n.k == Node::Tk && n.tok.t == T::Ident && keywords().contains(n.tok.u); }

// Wraps a name in double quotes and doubles any quote inside it: a"b becomes "a""b".
QString quoteIdent(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Wraps a text in single quotes and doubles any quote inside it: it's becomes 'it''s'.
QString quoteString(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Takes an upper-case base type without its length. Any type containing CHAR (CHAR, VARCHAR,
// NCHAR, NVARCHAR) counts as text.
bool isTextType(const QString &u)
{
    return u.contains(QLatin1String("CHAR")) || u == QLatin1String("TEXT") || u == QLatin1String("NTEXT")
        || u == QLatin1String("SYSNAME") || u == QLatin1String("UNIQUEIDENTIFIER");
}
bool isNumberType(const QString &u)
{
    static const QSet<QString> types = {"INT", "INTEGER", "SMALLINT", "TINYINT", "BIGINT", "BIT", "FLOAT", "REAL",
                                        "MONEY", "SMALLMONEY", "DECIMAL", "NUMERIC"};
    return types.contains(u);
}
bool isDateType(const QString &u)
{
    return u == QLatin1String("DATETIME") || u == QLatin1String("SMALLDATETIME") || u == QLatin1String("DATE")
        || u == QLatin1String("DATETIME2");
}

// ---------------------------------------------------------------- translator state

struct Ctx
{
    // The database the statement runs in. A name qualified with it refers to SQLite's main schema
    // and is written unqualified.
    QString ownDb;  // lower case
    // The other databases the statement names, in lower case. translateOne() copies them into the
    // Translation so the caller learns which schemas are used.
    QSet<QString> databases;
    bool selectInto = false;
};

// Renders node lists as SQLite text. It holds the Ctx of one statement, so every name it resolves
// adds its database to that statement's list.
class Renderer
{
public:
    explicit Renderer(Ctx &c) : ctx(c) {}
    QString level(QList<Node> nodes);
    QString setMembers(const QList<Node> &nodes);
    QString typeText(const QList<Node> &nodes, int &i);
    QString nameChain(const QList<Node> &nodes, int &i, Node::RawKind &kind, bool &special);

private:
    QString function(const QString &u, const QString &written, const QList<Node> &args);
    QString resolveName(QStringList parts, bool &special, QString &specialAlias);
    QString arithmetic(const QList<Node> &items, int &i);
    Ctx &ctx;
};

QString Renderer::resolveName(QStringList parts, bool &special, QString &specialAlias)
{
    special = false;
    QString db;
    if (parts.size() >= 3 && (parts[1].isEmpty() || parts[1].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)) {
        db = parts[0];
        parts = parts.mid(2);
    } else if (parts.size() >= 2 && parts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) {
        parts = parts.mid(1);
    } else if (parts.size() >= 3 && parts[1].compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0) {
        db = parts[0];
        parts = parts.mid(1);
    }
    for (const QString &p : parts)
        if (p.isEmpty()) syntax(QStringLiteral("."));
    const QString dbLower = db.toLower();
    QString schema;  // SQLite schema to qualify with, empty for main
    // The own database is compared in lower case. It gets no schema and is not recorded.
    if (!db.isEmpty() && dbLower != ctx.ownDb) {
        schema = Translator::schemaAlias(db);
        ctx.databases.insert(dbLower);
    }
    // The INFORMATION_SCHEMA and SYSOBJECTS views below read sqlite_master from this schema:
    // "main" for the own database, else its alias.
    const QString schemaRef = schema.isEmpty() ? QStringLiteral("main") : schema;

    const QString last = parts.last().toUpper();
    if (parts.size() == 2 && parts[0].toUpper() == QLatin1String("INFORMATION_SCHEMA")) {
        special = true;
        specialAlias = parts[1];
        const QString s = quoteIdent(schemaRef);
        if (last == QLatin1String("COLUMNS"))
            return QStringLiteral(
                       "(SELECT m.name COLLATE BV_ES AS TABLE_NAME, p.name COLLATE BV_ES AS COLUMN_NAME, "
                       "lower(p.type) AS DATA_TYPE, p.cid + 1 AS ORDINAL_POSITION, CASE p.\"notnull\" WHEN 0 THEN 'YES' "
                       "ELSE 'NO' END AS IS_NULLABLE, 'dbo' AS TABLE_SCHEMA, %2 AS TABLE_CATALOG FROM %1.sqlite_master m, "
                       "pragma_table_info(m.name, %3) p WHERE m.type IN ('table','view'))")
                .arg(s, quoteString(db.isEmpty() ? ctx.ownDb : db), quoteString(schemaRef));
        if (last == QLatin1String("TABLES"))
            return QStringLiteral(
                       "(SELECT name COLLATE BV_ES AS TABLE_NAME, CASE type WHEN 'view' THEN 'VIEW' ELSE 'BASE TABLE' END "
                       "AS TABLE_TYPE, 'dbo' AS TABLE_SCHEMA FROM %1.sqlite_master WHERE type IN ('table','view') "
                       "AND substr(name,1,7) <> 'sqlite_')")
                .arg(s);
        fail(QStringLiteral("INFORMATION_SCHEMA.") + parts[1]);
    }
    // SYSOBJECTS becomes a subquery over sqlite_master. A view is 'V', a trigger 'TR', anything
    // else 'U', and the rowid stands as id.
    if (parts.size() == 1 && last == QLatin1String("SYSOBJECTS")) {
        special = true;
        specialAlias = parts[0];
        return QStringLiteral("(SELECT name COLLATE BV_ES AS name, CASE type WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' "
                              "ELSE 'U' END AS xtype, CASE type WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' ELSE 'U' END "
                              "AS type, rowid AS id FROM %1.sqlite_master WHERE type IN ('table','view','trigger') "
                              "AND substr(name,1,7) <> 'sqlite_')")
            .arg(quoteIdent(schemaRef));
    }
    QStringList out;
    // Only a database other than the own one is written in front, as its schema alias.
    if (!schema.isEmpty()) out << quoteIdent(schema);
    // A '*' part stays unquoted, so t.* remains a wildcard.
    for (const QString &p : parts) out << (p == QLatin1String("*") ? p : quoteIdent(p));
    return out.join(QLatin1Char('.'));
}

// Reads a dotted name from nodes[i] and leaves `i` after it. A missing part becomes an empty
// string: db..t gives [db, "", t], and a leading ".." gives ["", "", t], which resolveName() reads
// as t in the own database.
QString Renderer::nameChain(const QList<Node> &nodes, int &i, Node::RawKind &kind, bool &special)
{
    QStringList parts;
    if (nodes[i].isOp(".")) {
        parts << QString();
    } else {
        parts << nodes[i].tok.s;
        ++i;
    }
    while (i < nodes.size() && nodes[i].isOp(".")) {
        ++i;
        if (i < nodes.size() && (nodes[i].isIdent() || nodes[i].isOp("*"))) {
            parts << nodes[i].tok.s;
            ++i;
        } else {
            parts << QString();
        }
    }
    QString alias;
    const QString r = resolveName(parts, special, alias);
    // A plain name is Column, so level() adds no collation beside it. A view subquery is Other.
    kind = special ? Node::Other : Node::Column;
    // A view subquery without an alias of its own gets the view's name, so FROM
    // INFORMATION_SCHEMA.TABLES WHERE ... becomes (SELECT ...) AS "TABLES" and TABLES.col still
    // resolves.
    if (special) {
        // keep the alias the statement gives, else the object's own name
        const bool aliased = i < nodes.size()
            && (nodes[i].isWord("AS") || (nodes[i].isIdent() && !isKeyword(nodes[i])));
        if (!aliased) return r + QLatin1String(" AS ") + quoteIdent(alias);
    }
    return r;
}

// Reads a type name and its optional length, concatenating the tokens: nvarchar(50) gives
// NVARCHAR(50), decimal(10, 2) gives DECIMAL(10,2), and varchar(max) gives VARCHAR(max), since
// only the name is upper-cased. A missing name throws syntax().
QString Renderer::typeText(const QList<Node> &nodes, int &i)
{
    if (i >= nodes.size() || !nodes[i].isIdent()) syntax(QStringLiteral("tipo"));
    QString t = nodes[i].tok.u;
    ++i;
    if (i < nodes.size() && nodes[i].k == Node::Paren) {
        QStringList a;
        for (const Node &k : nodes[i].kids)
            if (!k.isOp(",")) a << (k.k == Node::Tk ? k.tok.s : QString());
            else a << QStringLiteral(",");
        t += QLatin1Char('(') + a.join(QString()) + QLatin1Char(')');
        ++i;
    }
    return t;
}

// Renders one call. `u` is the upper-case name used for the lookup, and `written` is the name as
// written, used in errors. The arguments are the call's parenthesised nodes, split at top-level
// commas.
QString Renderer::function(const QString &u, const QString &written, const QList<Node> &args)
{
    // With no nodes there are no parts, so GETDATE() passes need(0, 0); splitting an empty list
    // would give one empty part.
    const QList<QList<Node>> parts = args.isEmpty() ? QList<QList<Node>>() : splitOn(args, ",");
    // An index past the last part renders an empty list, which gives empty text.
    auto arg = [&](int k) { return level(parts.value(k)); };
    auto all = [&](const QString &name) {
        QStringList a;
        for (const auto &p : parts) a << level(p);
        return name + QLatin1Char('(') + a.join(QLatin1String(", ")) + QLatin1Char(')');
    };
    auto need = [&](int lo, int hi) {
        if (parts.size() < lo || parts.size() > hi)
            throw BvError(ErrSentencia, errorSource(),
                          QStringLiteral("La función %1 necesita otro número de argumentos.").arg(written));
    };
    // Functions that only change name. ISNULL becomes coalesce once it has been checked to take
    // exactly two arguments. A name that is neither here nor handled below is refused.
    static const QHash<QString, QString> same = {
        {"COALESCE", "coalesce"}, {"NULLIF", "nullif"}, {"ABS", "abs"}, {"ROUND", "round"},
        {"REPLACE", "replace"}, {"LTRIM", "ltrim"}, {"RTRIM", "rtrim"}, {"COUNT", "count"}, {"SUM", "sum"},
        {"MIN", "min"}, {"MAX", "max"}, {"AVG", "avg"}, {"FLOOR", "floor"}, {"CEILING", "ceiling"},
        {"POWER", "power"}, {"SQRT", "sqrt"}, {"SIGN", "sign"}, {"UPPER", "bv_upper"}, {"LOWER", "bv_lower"},
        {"LEN", "bv_len"}, {"LEFT", "bv_left"}, {"RIGHT", "bv_right"}, {"SUBSTRING", "substr"},
        {"CHARINDEX", "bv_charindex"}, {"GETDATE", "bv_getdate"}, {"YEAR", "bv_year"}, {"MONTH", "bv_month"},
        {"DAY", "bv_day"}, {"SERVERPROPERTY", "bv_serverproperty"}, {"SPACE", "bv_space"},
        {"REPLICATE", "bv_replicate"}, {"ISNUMERIC", "bv_isnumeric"}, {"ISNULL", "coalesce"},
        {"ASCII", "unicode"}, {"NCHAR", "char"}, {"UNICODE", "unicode"}, {"DB_NAME", "bv_dbname"}};
    if (u == QLatin1String("COUNT") && args.size() == 1 && args[0].isOp("*"))
        return QStringLiteral("count(*)");
    if (u == QLatin1String("ISNULL")) need(2, 2);
    if (u == QLatin1String("GETDATE")) need(0, 0);
    if (u == QLatin1String("SUBSTRING")) need(3, 3);
    // The first argument is a type, passed as upper-case text, and the style defaults to NULL.
    // CONVERT(varchar(10), d, 103) gives bv_convert('VARCHAR(10)', "d", 103). Tokens after the
    // type in the first argument throw syntax().
    if (u == QLatin1String("CONVERT")) {
        need(2, 3);
        int i = 0;
        const QString type = typeText(parts[0], i);
        if (i != parts[0].size()) syntax(written);
        return QStringLiteral("bv_convert(%1, %2, %3)")
            .arg(quoteString(type), arg(1), parts.size() > 2 ? arg(2) : QStringLiteral("NULL"));
    }
    // The expression is everything before the last AS, and the type follows it. CAST(x AS int)
    // gives bv_convert('INT', "x", NULL).
    if (u == QLatin1String("CAST")) {
        int as = -1;
        for (int k = 0; k < args.size(); ++k)
            if (args[k].isWord("AS")) as = k;
        if (as < 0) syntax(written);
        int i = as + 1;
        const QList<Node> tail = args.mid(0);
        const QString type = typeText(tail, i);
        return QStringLiteral("bv_convert(%1, %2, NULL)").arg(quoteString(type), level(args.mid(0, as)));
    }
    // The date part must be a single name and is passed as lower-case text. DATEADD(day, 1, d)
    // gives bv_dateadd('day', 1, "d").
    if (u == QLatin1String("DATEADD") || u == QLatin1String("DATEDIFF") || u == QLatin1String("DATEPART")) {
        need(u == QLatin1String("DATEPART") ? 2 : 3, u == QLatin1String("DATEPART") ? 2 : 3);
        if (parts[0].size() != 1 || !parts[0][0].isIdent()) syntax(written);
        QStringList a{quoteString(parts[0][0].tok.s.toLower())};
        for (int k = 1; k < parts.size(); ++k) a << arg(k);
        return QStringLiteral("bv_%1(%2)").arg(u.toLower(), a.join(QLatin1String(", ")));
    }
    // Refused with a hint, because IFNULL is not in the table above.
    if (u == QLatin1String("IFNULL")) fail(QStringLiteral("IFNULL (use ISNULL)"));
    const auto it = same.constFind(u);
    if (it == same.constEnd()) fail(QStringLiteral("función ") + written);
    return all(it.value());
}

// One expression at additive level from items[i]; returns the rendered text.
QString Renderer::arithmetic(const QList<Node> &items, int &i)
{
    // '&', '|' and '^' bind at the same level as '+' and '-'.
    auto isAdd = [](const Node &n) { return n.isOp("+") || n.isOp("-") || n.isOp("&") || n.isOp("|") || n.isOp("^"); };
    auto isMul = [](const Node &n) { return n.isOp("*") || n.isOp("/") || n.isOp("%"); };
    // A factor is any unary prefixes followed by one item, copied as it stands. A parenthesised
    // group is rendered by level() again, and a string is quoted. Prefixes with nothing after them
    // throw syntax().
    auto factor = [&]() -> QString {
        QString pre;
        while (i < items.size() && (items[i].isOp("-") || items[i].isOp("+") || items[i].isOp("~"))) {
            pre += items[i].tok.s;
            ++i;
        }
        if (i >= items.size()) syntax(pre);
        const Node &n = items[i++];
        if (n.k == Node::Raw) return pre + n.raw;
        if (n.k == Node::Paren) return pre + QLatin1Char('(') + level(n.kids) + QLatin1Char(')');
        if (n.tok.t == T::Str) return pre + quoteString(n.tok.s);
        return pre + n.tok.s;
    };
    // An operator counts as binary only when an operand follows: a node that is not a keyword
    // (NULL excepted) and not an operator other than unary -, + or ~. Otherwise the operator is
    // left to level() as a piece of its own.
    auto operandFollows = [&](int k) {
        return k < items.size() && !(items[k].k == Node::Tk && isKeyword(items[k]) && !items[k].isWord("NULL"))
            && !(items[k].k == Node::Tk && items[k].tok.t == T::Op && !items[k].isOp("-") && !items[k].isOp("+")
                 && !items[k].isOp("~"));
    };
    auto term = [&]() -> QString {
        QString t = factor();
        while (i < items.size() && isMul(items[i]) && operandFollows(i + 1)) {
            const QString op = items[i++].tok.s;
            t += QLatin1Char(' ') + op + QLatin1Char(' ') + factor();
        }
        return t;
    };
    // a + b * 2 - c gives (bv_add("a", "b" * 2) - "c"). Multiplication binds first inside term(),
    // and each additive step wraps everything built so far.
    QString acc = term();
    bool composite = false;
    while (i < items.size() && isAdd(items[i]) && operandFollows(i + 1)) {
        const QString op = items[i++].tok.s;
        const QString rhs = term();
        // '+' becomes bv_add() because in T-SQL it joins texts or adds numbers, depending on the
        // operands. Every other operator is kept, wrapped in parentheses.
        if (op == QLatin1String("+"))
            acc = QStringLiteral("bv_add(%1, %2)").arg(acc, rhs);
        else
            acc = QStringLiteral("(%1 %2 %3)").arg(acc, op, rhs);
        composite = true;
    }
    Q_UNUSED(composite);
    return acc;
}

// The operators after which level() may add a collation, including T-SQL's !< and !>.
bool isComparison(const Node &n)
{
    return n.k == Node::Tk && n.tok.t == T::Op
        && (n.tok.s == QLatin1String("=") || n.tok.s == QLatin1String("<>") || n.tok.s == QLatin1String("!=")
            || n.tok.s == QLatin1String("<") || n.tok.s == QLatin1String(">") || n.tok.s == QLatin1String("<=")
            || n.tok.s == QLatin1String(">=") || n.tok.s == QLatin1String("!<") || n.tok.s == QLatin1String("!>"));
}

// "SELECT TOP n ... UNION SELECT ...": TOP belongs to its own member, the final ORDER BY to the
// whole; each member with TOP is rendered alone and wrapped. Empty when there is no such member.
QString Renderer::setMembers(const QList<Node> &nodes)
{
    // Cuts are taken only at the top level; members in parentheses are handled in level().
    auto isSetWord = [](const Node &n) { return n.isWord("UNION") || n.isWord("EXCEPT") || n.isWord("INTERSECT"); };
    QList<int> cuts;
    for (int k = 0; k < nodes.size(); ++k)
        if (isSetWord(nodes[k])) cuts << k;
    // With no set operation there is nothing to do, and level() goes on with the whole list.
    if (cuts.isEmpty()) return {};
    auto hasTop = [](const QList<Node> &m) {
        int k = 0;
        if (k < m.size() && m[k].isWord("SELECT")) ++k;
        if (k < m.size() && (m[k].isWord("DISTINCT") || m[k].isWord("ALL"))) ++k;
        return k < m.size() && m[k].isWord("TOP");
    };
    QList<QList<Node>> members;
    QList<QList<Node>> ops;
    int from = 0;
    // Each cut closes a member. The set word, with a following ALL, is kept apart as the operator
    // between two members.
    for (int c : cuts) {
        members << nodes.mid(from, c - from);
        int next = c + 1;
        if (next < nodes.size() && nodes[next].isWord("ALL")) ++next;
        ops << nodes.mid(c, next - c);
        from = next;
    }
    // An ORDER BY in the last member applies to the whole compound, so it is moved to the end.
    QList<Node> last = nodes.mid(from);
    QList<Node> order;
    for (int k = 0; k + 1 < last.size(); ++k)
        if (last[k].isWord("ORDER") && last[k + 1].isWord("BY")) {
            order = last.mid(k);
            last = last.mid(0, k);
            break;
        }
    members << last;
    // Only a compound with TOP in some member is rebuilt here. "SELECT TOP 1 a FROM t UNION SELECT
    // b FROM u ORDER BY 1" gives SELECT * FROM (SELECT "a" FROM "t" LIMIT 1) UNION SELECT "b" FROM
    // "u" ORDER BY 1.
    bool any = false;
    for (const auto &m : members) any = any || hasTop(m);
    if (!any) return {};
    QString out;
    for (int k = 0; k < members.size(); ++k) {
        if (k) out += QLatin1Char(' ') + level(ops[k - 1]) + QLatin1Char(' ');
        const QString m = level(members[k]);
        // Each member is rendered by level() on its own, so its TOP becomes its own LIMIT.
        // Wrapping it as a subquery keeps that LIMIT inside the member.
        out += hasTop(members[k]) ? QLatin1String("SELECT * FROM (") + m + QLatin1Char(')') : m;
    }
    if (!order.isEmpty()) out += QLatin1Char(' ') + level(order);
    return out;
}

// Renders one list of nodes in two passes. The first turns groups, CASE blocks, COLLATE clauses,
// calls, names and strings into Raw items, refuses unsupported words and takes TOP away. The
// second reads arithmetic into pieces, adds collations beside comparisons, and joins the pieces
// with spaces, adding TOP's LIMIT at the end.
QString Renderer::level(QList<Node> nodes)
{
    {
        // Set operations come first, so that a member's TOP does not become the LIMIT of the whole
        // compound.
        const QString members = setMembers(nodes);
        if (!members.isEmpty()) return members;
    }
    // 1. refusals, CASE blocks, functions, names, literals -> Raw atoms
    QList<Node> items;
    QString limit;
    for (int i = 0; i < nodes.size();) {
        const Node &n = nodes[i];
        if (n.k == Node::Paren) {
            // a parenthesised UNION member: "(SELECT ...) UNION (SELECT ...)"
            const bool select = !n.kids.isEmpty() && n.kids[0].isWord("SELECT");
            // ALL counts as well, for "UNION ALL (SELECT ...)".
            const bool prevSet = !items.isEmpty()
                && (items.last().isWord("UNION") || items.last().isWord("ALL") || items.last().isWord("EXCEPT")
                    || items.last().isWord("INTERSECT"));
            const bool nextSet = i + 1 < nodes.size()
                && (nodes[i + 1].isWord("UNION") || nodes[i + 1].isWord("EXCEPT") || nodes[i + 1].isWord("INTERSECT"));
            Node r;
            r.k = Node::Raw;
            // A parenthesised SELECT next to a set word is written as SELECT * FROM (...), since
            // SQLite takes no parenthesised member in a compound select.
            if (select && (prevSet || nextSet))
                r.raw = QLatin1String("SELECT * FROM (") + level(n.kids) + QLatin1Char(')');
            else
                r.raw = QLatin1Char('(') + level(n.kids) + QLatin1Char(')');
            items.append(r);
            ++i;
            continue;
        }
        if (n.k == Node::Raw) { items.append(n); ++i; continue; }
        const Tok &t = n.tok;
        // || (T-SQL joins with +), the old join operators *= and =*, and variables are refused.
        if (t.t == T::Op && t.s == QLatin1String("||")) fail(QStringLiteral("|| (use +)"));
        if (t.t == T::Op && (t.s == QLatin1String("*=") || t.s == QLatin1String("=*"))) fail(t.s);
        if (t.t == T::Var) fail(t.s);
        // These words are refused when written as words of the statement.
        if (t.t == T::Ident && (t.u == QLatin1String("LIMIT") || t.u == QLatin1String("OFFSET")
                                || t.u == QLatin1String("GLOB") || t.u == QLatin1String("REGEXP")
                                || t.u == QLatin1String("PRAGMA")))
            fail(t.s);
        // TOP n or TOP (expression) is removed, and its value becomes the LIMIT at the end of this
        // level's text. SELECT TOP 5 a FROM t gives SELECT "a" FROM "t" LIMIT 5. Anything else
        // after TOP throws syntax().
        if (n.isWord("TOP")) {
            ++i;
            if (i < nodes.size() && nodes[i].k == Node::Paren) limit = level(nodes[i].kids);
            else if (i < nodes.size() && nodes[i].k == Node::Tk && nodes[i].tok.t == T::Num) limit = nodes[i].tok.s;
            else syntax(QStringLiteral("TOP"));
            ++i;
            // `i` is already past the count here, so a following PERCENT is refused.
            if (i < nodes.size() && nodes[i].isWord("PERCENT")) fail(QStringLiteral("TOP ... PERCENT"));
            continue;
        }
        // Finds the END of this CASE, skipping nested CASE ... END pairs, and renders the body as
        // one level. A CASE without END throws syntax().
        if (n.isWord("CASE")) {
            int depth = 0, j = i + 1;
            for (; j < nodes.size(); ++j) {
                if (nodes[j].isWord("CASE")) ++depth;
                else if (nodes[j].isWord("END")) { if (depth == 0) break; --depth; }
            }
            if (j >= nodes.size()) syntax(QStringLiteral("CASE"));
            Node r;
            r.k = Node::Raw;
            r.raw = QLatin1String("CASE ") + level(nodes.mid(i + 1, j - i - 1)) + QLatin1String(" END");
            items.append(r);
            i = j + 1;
            continue;
        }
        if (n.isWord("COLLATE")) {
            if (i + 1 >= nodes.size() || !nodes[i + 1].isIdent()) syntax(QStringLiteral("COLLATE"));
            const QString c = nodes[i + 1].tok.u;
            Node r;
            r.k = Node::Raw;
            // A case-sensitive (_CS) or binary collation becomes BINARY. Any other becomes
            // CollationText. COLLATE Latin1_General_CS_AS gives COLLATE BINARY.
            r.raw = QStringLiteral("COLLATE ") + (c.contains(QLatin1String("_CS")) || c.contains(QLatin1String("BIN"))
                                                      ? QStringLiteral("BINARY") : QString::fromLatin1(CollationText));
            items.append(r);
            i += 2;
            continue;
        }
        // A word followed directly by a group is a call, unless a '.' comes before it.
        if (t.t == T::Ident && i + 1 < nodes.size() && nodes[i + 1].k == Node::Paren
            && !(i > 0 && nodes[i - 1].isOp("."))) {
            const bool kw = keywords().contains(t.u);
            static const QSet<QString> fnKw = {"LEFT", "RIGHT", "REPLACE"};
            // Keywords are not calls, so IN (...) and VALUES (...) pass on. LEFT, RIGHT and
            // REPLACE are also functions and are always read as calls.
            if (!kw || fnKw.contains(t.u)) {
                // After REFERENCES or TABLE, name (columns) is a table and its column list, not a
                // call.
                const bool tableContext = !items.isEmpty()
                    && (items.last().isWord("REFERENCES") || items.last().isWord("TABLE"));
                if (!tableContext || fnKw.contains(t.u)) {
                    Node r;
                    r.k = Node::Raw;
                    // IDENTITY(...) is accepted only in SELECT ... INTO, where translateOne() has
                    // already replaced it before this point.
                    if (t.u == QLatin1String("IDENTITY")) fail(QStringLiteral("IDENTITY fuera de SELECT ... INTO"));
                    r.raw = function(t.u, t.s, nodes[i + 1].kids);
                    items.append(r);
                    i += 2;
                    continue;
                }
            }
        }
        // Names (keywords excepted) and names that start with ".." are resolved by nameChain(),
        // which advances `i`.
        if ((n.isIdent() && !isKeyword(n)) || (n.isOp(".") && i + 1 < nodes.size() && nodes[i + 1].isOp("."))) {
            Node r;
            r.k = Node::Raw;
            bool special = false;
            r.raw = nameChain(nodes, i, r.rawKind, special);
            items.append(r);
            continue;
        }
        // Strings are marked Literal, so a comparison with an expression can give them the
        // collation.
        if (t.t == T::Str) {
            Node r;
            r.k = Node::Raw;
            r.rawKind = Node::Literal;
            r.raw = quoteString(t.s);
            items.append(r);
            ++i;
            continue;
        }
        // Keywords, operators, numbers and NULL pass on as tokens.
        items.append(n);
        ++i;
    }

    // 2. arithmetic (+ joins texts or adds numbers) and literals compared with expressions
    struct Piece { QString text; Node::RawKind kind; bool comparison; bool operand; };
    // Each piece has its text, its kind, whether it compares, and whether it is a value (an
    // operand) rather than a word or an operator.
    QList<Piece> pieces;
    for (int i = 0; i < items.size();) {
        const Node &n = items[i];
        // Operators other than -, +, ~ and *, and keywords other than NULL, separate expressions
        // and become pieces of their own.
        const bool boundary = (n.k == Node::Tk && n.tok.t == T::Op && !n.isOp("-") && !n.isOp("+") && !n.isOp("~")
                               && !n.isOp("*"))
            || (n.k == Node::Tk && isKeyword(n) && !n.isWord("NULL"));
        // "*" alone (select list, count) is not an operator
        if (n.isOp("*") && (pieces.isEmpty() || !pieces.last().operand)) {
            // A '*' with no value before it is the select list's wildcard, not a product.
            pieces.append({QStringLiteral("*"), Node::Other, false, true});
            ++i;
            continue;
        }
        if (boundary) {
            // Keywords are written in upper case.
            pieces.append({n.tok.t == T::Op ? n.tok.s : n.tok.s.toUpper(), Node::Other, isComparison(n), false});
            ++i;
            continue;
        }
        // Otherwise one additive expression is read by arithmetic(), which advances `i`.
        const int start = i;
        QString text = arithmetic(items, i);
        Node::RawKind kind = Node::Other;
        // Only an expression of a single item keeps that item's kind. Anything built from several
        // items is Other.
        if (i - start == 1 && items[start].k == Node::Raw) kind = items[start].rawKind;
        if (i - start == 1 && items[start].isWord("NULL")) kind = Node::Column;  // never collated
        // A bare number, like a bare NULL, counts as Column, so no collation is ever added beside
        // it.
        if (i - start == 1 && items[start].k == Node::Tk && items[start].tok.t == T::Num) kind = Node::Column;
        pieces.append({text, kind, false, true});
    }
    // a date function compares with a date text as dates, anything else as Spanish text
    auto isDate = [](const QString &t) {
        return t.startsWith(QLatin1String("bv_getdate(")) || t.startsWith(QLatin1String("bv_dateadd("))
            || t.startsWith(QLatin1String("bv_convert('DATETIME")) || t.startsWith(QLatin1String("bv_convert('SMALLDATETIME"));
    };
    // A piece that starts with COLLATE is a clause written in the statement, kept as its own
    // piece. A comparison next to it gets nothing added.
    auto collated = [](const Piece &p) { return p.text.startsWith(QLatin1String("COLLATE ")); };
    // SQLite compares with the collation of a column operand, so only expressions and literals
    // need one added here.
    for (int k = 0; k < pieces.size(); ++k) {
        // IN and BETWEEN compare with the collation of their left operand: an expression has
        // none (SQLite's BINARY), so it gets the server's
        if (k > 0 && (pieces[k].text == QLatin1String("IN") || pieces[k].text == QLatin1String("BETWEEN"))) {
            int left = k - 1;
            // For NOT IN and NOT BETWEEN, the left operand stands before the NOT.
            if (pieces[left].text == QLatin1String("NOT") && left > 0) --left;
            Piece &l = pieces[left];
            // Only an expression is given a collation, never a column: UPPER(n) IN ('A', 'B')
            // gives bv_upper("n") COLLATE BV_ES IN ('A', 'B').
            if (l.operand && l.kind == Node::Other && !collated(l))
                l.text += QLatin1String(isDate(l.text) ? " COLLATE BV_FECHA" : " COLLATE BV_ES");
            continue;
        }
        // A comparison needs a value on each side; a piece at either end is skipped.
        if (!pieces[k].comparison || k == 0 || k + 1 >= pieces.size()) continue;
        Piece &l = pieces[k - 1];
        Piece &r = pieces[k + 1];
        if (!l.operand || !r.operand || collated(l) || collated(r)) continue;
        // A literal compared with an expression takes the collation: LEFT(n, 1) = 'a' gives
        // bv_left("n", 1) = 'a' COLLATE BV_ES. A date function on the other side makes it
        // BV_FECHA. A literal next to a column gets nothing.
        if (l.kind == Node::Literal && r.kind == Node::Other)
            l.text += QLatin1String(isDate(r.text) ? " COLLATE BV_FECHA" : " COLLATE BV_ES");
        else if (r.kind == Node::Literal && l.kind == Node::Other)
            r.text += QLatin1String(isDate(l.text) ? " COLLATE BV_FECHA" : " COLLATE BV_ES");
        else if (l.kind == Node::Other && r.kind == Node::Other)  // two expressions
            l.text += QLatin1String(isDate(l.text) || isDate(r.text) ? " COLLATE BV_FECHA" : " COLLATE BV_ES");
    }
    QString out;
    for (int k = 0; k < pieces.size(); ++k) {
        // A comma follows the previous piece with no space; every other piece is separated by one
        // space.
        if (k && pieces[k].text != QLatin1String(",")) out += QLatin1Char(' ');
        out += pieces[k].text;
    }
    if (!limit.isEmpty()) out += QLatin1String(" LIMIT ") + limit;
    return out;
}

// ---------------------------------------------------------------- statements

QString columnDefinition(Renderer &r, QList<Node> def, bool &identity, QString &identityName,
                         QStringList *dateColumns = nullptr, QStringList *numberColumns = nullptr)
{
    // Renders one column definition and reports whether it was an identity column. The caller's
    // `identityName` is set only when it was, so it keeps the last identity name across columns.
    int i = 0;
    if (def.isEmpty() || !def[0].isIdent()) syntax(QStringLiteral("definición de columna"));
    const QString name = def[0].tok.s;
    i = 1;
    const QString type = r.typeText(def, i);
    // The base type without its length decides text, number or date.
    const QString base = type.section(QLatin1Char('('), 0, 0);
    QList<Node> rest = def.mid(i);
    bool hasCollate = false;
    QString typeOut = type;
    identity = false;
    // IDENTITY, ROWGUIDCOL, CLUSTERED and NONCLUSTERED are removed from the words after the type.
    // A written COLLATE is only noted.
    for (int k = 0; k < rest.size(); ++k) {
        if (rest[k].isWord("IDENTITY")) {
            identity = true;
            identityName = name;
            // IDENTITY(seed, step) removes both nodes. The --k makes the next pass look at the
            // node that moved into place k.
            const int n = (k + 1 < rest.size() && rest[k + 1].k == Node::Paren) ? 2 : 1;
            rest.remove(k, n);
            --k;
        } else if (rest[k].isWord("ROWGUIDCOL") || rest[k].isWord("CLUSTERED") || rest[k].isWord("NONCLUSTERED")) {
            rest.remove(k);
            --k;
        } else if (rest[k].isWord("COLLATE")) {
            hasCollate = true;
        }
    }
    // Id int IDENTITY(1,1) PRIMARY KEY gives "Id" INTEGER PRIMARY KEY AUTOINCREMENT, followed by a
    // space and the rest. The column becomes SQLite's rowid and gets no collation or triggers from
    // this function.
    if (identity) {
        // NOT NULL / NULL / PRIMARY KEY are implied by the rowid column
        QList<Node> kept;
        for (int k = 0; k < rest.size(); ++k) {
            if (rest[k].isWord("NOT") && k + 1 < rest.size() && rest[k + 1].isWord("NULL")) { ++k; continue; }
            if (rest[k].isWord("NULL")) continue;
            if (rest[k].isWord("PRIMARY") && k + 1 < rest.size() && rest[k + 1].isWord("KEY")) { ++k; continue; }
            kept.append(rest[k]);
        }
        return quoteIdent(name) + QLatin1String(" INTEGER PRIMARY KEY AUTOINCREMENT ") + r.level(kept);
    }
    QString extra;
    // Nombre nvarchar(40) NOT NULL gives "Nombre" NVARCHAR(40) COLLATE BV_ES NOT NULL. A written
    // COLLATE is rendered in the rest instead.
    if (!hasCollate && isTextType(base)) extra = QStringLiteral(" COLLATE BV_ES");
    // Number columns are collected for numberTriggers().
    if (numberColumns && isNumberType(base)) *numberColumns << name;
    // A date column gets BV_FECHA whatever is written, and is collected for dateTriggers(). A
    // written COLLATE and its name are removed below.
    if (isDateType(base)) {
        extra = QStringLiteral(" COLLATE BV_FECHA");
        if (dateColumns) *dateColumns << name;
        // a date column keeps its own collation even when a text one is written
        for (int k = 0; k < rest.size(); ++k)
            if (rest[k].isWord("COLLATE")) { rest.remove(k, 2); break; }
    }
    // The rest (NULL, DEFAULT, CHECK, REFERENCES...) is rendered by level(), so expressions in it
    // are translated too.
    return quoteIdent(name) + QLatin1Char(' ') + typeOut + extra
        + (rest.isEmpty() ? QString() : QLatin1Char(' ') + r.level(rest));
}

// Drops "ON [PRIMARY]", "TEXTIMAGE_ON x" and "WITH (...)" storage options from the end.
void dropStorage(QList<Node> &nodes, int from)
{
    // Removes each ON or TEXTIMAGE_ON followed by a name, and each WITH followed by a group, from
    // `from` on. Any other node is kept.
    for (int k = from; k < nodes.size();) {
        if ((nodes[k].isWord("ON") || nodes[k].isWord("TEXTIMAGE_ON")) && k + 1 < nodes.size() && nodes[k + 1].isIdent()) {
            nodes.remove(k, 2);
        } else if (nodes[k].isWord("WITH") && k + 1 < nodes.size() && nodes[k + 1].k == Node::Paren) {
            nodes.remove(k, 2);
        } else {
            ++k;
        }
    }
}

// Two triggers per column (after INSERT, after UPDATE of it) that rewrite the new row's value
// with `fix` when `when` holds; %1 in both is the quoted column.
QStringList columnTriggers(const QString &schema, const QString &table, const QStringList &columns, const QString &name,
                           const QString &when, const QString &fix)
{
    // For table Ventas, column Fecha and name "f", the triggers are "bvfi_Ventas_Fecha" and
    // "bvfu_Ventas_Fecha". ALTER TABLE ... DROP COLUMN rebuilds exactly these names.
    QStringList out;
    // Only the trigger's name is qualified. The table in ON and in the UPDATE stays unqualified,
    // since a SQLite trigger names its tables in its own schema.
    const QString prefix = schema.isEmpty() ? QString() : quoteIdent(schema) + QLatin1Char('.');
    for (const QString &c : columns) {
        const QString col = quoteIdent(c);
        // The body rewrites the row by rowid. That UPDATE fires the UPDATE OF trigger again, which
        // stops only once `when` no longer holds for the rewritten value.
        const QString body = QStringLiteral("FOR EACH ROW WHEN %1 BEGIN UPDATE %2 SET %3 = %4 WHERE rowid = NEW.rowid; END")
                                 .arg(QString(when).replace(QLatin1String("%1"), col), quoteIdent(table), col,
                                      QString(fix).replace(QLatin1String("%1"), col));
        out << QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 %4")
                   .arg(prefix, quoteIdent(QStringLiteral("bv%1i_").arg(name) + table + QLatin1Char('_') + c), quoteIdent(table), body);
        out << QStringLiteral("CREATE TRIGGER %1%2 AFTER UPDATE OF %3 ON %4 %5")
                   .arg(prefix, quoteIdent(QStringLiteral("bv%1u_").arg(name) + table + QLatin1Char('_') + c), col, quoteIdent(table),
                        body);
    }
    return out;
}

// Dates are kept in one form ("yyyy-MM-dd HH:mm:ss.zzz") however they are written: two
// triggers per date column put any date text into it.
QStringList dateTriggers(const QString &schema, const QString &table, const QStringList &columns)
{
    // COLLATE BINARY compares byte for byte, so any difference in form from bv_fecha()'s result
    // counts, whatever the column's collation.
    return columnTriggers(schema, table, columns, QStringLiteral("f"), QStringLiteral("NEW.%1 COLLATE BINARY IS NOT bv_fecha(NEW.%1)"),
                          QStringLiteral("bv_fecha(NEW.%1)"));
}

// A text written into a number column becomes the number (a blank text 0) or fails, as on
// the server; SQLite would keep the text.
QStringList numberTriggers(const QString &schema, const QString &table, const QStringList &columns)
{
    // Only a value stored as text is rewritten; numbers and NULL are left as they are.
    return columnTriggers(schema, table, columns, QStringLiteral("n"), QStringLiteral("typeof(NEW.%1) = 'text'"),
                          QStringLiteral("bv_numero(NEW.%1)"));
}

// Reads a table name at `i` and advances past it. The INFORMATION_SCHEMA views and SYSOBJECTS are
// refused as tables. Callers take nodes[i - 1] as the bare table name, the last token of the
// chain.
QString tableName(Renderer &r, const QList<Node> &nodes, int &i, QString *schema = nullptr)
{
    if (i >= nodes.size() || !(nodes[i].isIdent() || nodes[i].isOp("."))) syntax(QStringLiteral("nombre de tabla"));
    Node::RawKind kind;
    bool special = false;
    const QString name = r.nameChain(nodes, i, kind, special);
    if (special) fail(name);
    if (schema) {
        // The schema is the first quoted part of a name with two parts: "otra"."Clientes" gives
        // otra. An unqualified name gives an empty schema.
        const int dot = name.indexOf(QLatin1String("\"."));
        *schema = dot > 0 && name.count(QLatin1String("\".\"")) >= 1 ? name.mid(1, dot - 1) : QString();
    }
    return name;
}

QString stringArg(const Node &n)
{
    // A string, or a name written in place of one, gives its text.
    if (n.k == Node::Tk && (n.tok.t == T::Str || n.tok.t == T::Ident || n.tok.t == T::QIdent)) return n.tok.s;
    syntax(n.tok.s);
}

// Translates one statement, dispatching on its first two words in upper case. SQL goes into `sql`.
// Special statements set a kind with `target` and `files`. Anything unknown is refused by name.
Translation translateOne(QList<Node> nodes, Ctx &ctx)
{
    Translation tr;
    Renderer r(ctx);
    if (nodes.isEmpty()) { tr.kind = Translation::Nothing; return tr; }
    const QString w0 = nodes[0].k == Node::Tk ? nodes[0].tok.u : QString();
    const QString w1 = nodes.size() > 1 && nodes[1].k == Node::Tk ? nodes[1].tok.u : QString();
    // Adds one SQL statement and copies the databases named so far.
    auto finish = [&](const QString &sql) {
        tr.sql << sql;
        tr.databases = QStringList(ctx.databases.begin(), ctx.databases.end());
        return tr;
    };

    // A statement that starts with a group is a parenthesised compound member, rendered like a
    // SELECT.
    if (w0 == QLatin1String("SELECT") || (nodes[0].k == Node::Paren)) {
        // SELECT ... INTO t FROM ...
        int into = -1;
        // Only an INTO before the first top-level FROM or UNION makes a SELECT ... INTO.
        for (int k = 1; k < nodes.size(); ++k) {
            if (nodes[k].isWord("FROM") || nodes[k].isWord("UNION")) break;
            if (nodes[k].isWord("INTO")) { into = k; break; }
        }
        if (into > 0) {
            int j = into + 1;
            QString schema;
            // The target is recorded and INTO with its name is removed, so the SQL left is a plain
            // SELECT. `targetTable` is the bare name.
            tr.target = tableName(r, nodes, j, &schema);
            tr.targetSchema = schema;
            tr.targetTable = nodes[j - 1].tok.s;
            nodes.remove(into, j - into);
            for (int k = 1; k + 1 < nodes.size(); ++k) {
                // IDENTITY(type, seed, step) in the select list becomes NULL, and the column's
                // name is kept in `identity`. SELECT IDENTITY(int,1,1) AS Id, a INTO t FROM u
                // gives SELECT NULL AS "Id", "a" FROM "u". A missing name is refused.
                if (nodes[k].isWord("IDENTITY") && nodes[k + 1].k == Node::Paren) {
                    Node nul;
                    nul.tok.t = T::Ident;
                    nul.tok.s = nul.tok.u = QStringLiteral("NULL");
                    nodes[k] = nul;
                    nodes.remove(k + 1);
                    int a = k + 1;
                    if (a < nodes.size() && nodes[a].isWord("AS")) ++a;
                    if (a >= nodes.size() || !nodes[a].isIdent()) fail(QStringLiteral("IDENTITY sin nombre de columna"));
                    tr.identity = nodes[a].tok.s;
                }
            }
            tr.kind = Translation::SelectInto;
        }
        return finish(r.level(nodes));
    }
    if (w0 == QLatin1String("INSERT")) {
        // INTO is inserted when omitted, so the table stands at index 2.
        if (!nodes.value(1).isWord("INTO")) {
            Node into;
            into.tok.t = T::Ident;
            into.tok.s = into.tok.u = QStringLiteral("INTO");
            nodes.insert(1, into);
        }
        // the table and its column list are not a function call
        int i = 2;
        // The table is read here, so that t (a, b) is not taken for a call of t.
        const QString table = tableName(r, nodes, i);
        return finish(QLatin1String("INSERT INTO ") + table + QLatin1Char(' ') + r.level(nodes.mid(i)));
    }
    if (w0 == QLatin1String("UPDATE")) return finish(r.level(nodes));
    if (w0 == QLatin1String("DELETE")) {
        // FROM is inserted when omitted: DELETE t WHERE ... gives DELETE FROM "t" WHERE ....
        if (!nodes.value(1).isWord("FROM")) {
            Node from;
            from.tok.t = T::Ident;
            from.tok.s = from.tok.u = QStringLiteral("FROM");
            nodes.insert(1, from);
        }
        return finish(r.level(nodes));
    }
    // TRUNCATE TABLE becomes a DELETE of every row.
    if (w0 == QLatin1String("TRUNCATE") && w1 == QLatin1String("TABLE")) {
        int i = 2;
        return finish(QLatin1String("DELETE FROM ") + tableName(r, nodes, i));
    }
    if (w0 == QLatin1String("CREATE") && w1 == QLatin1String("TABLE")) {
        int i = 2;
        QString schema;
        const QString table = tableName(r, nodes, i, &schema);
        const QString bare = nodes[i - 1].tok.s;
        QStringList dateColumns, numberColumns;
        // The column list must follow the name.
        if (i >= nodes.size() || nodes[i].k != Node::Paren) syntax(QStringLiteral("CREATE TABLE"));
        const QList<QList<Node>> defs = splitOn(nodes[i].kids, ",");
        QList<Node> tail = nodes.mid(i + 1);
        // Only storage options may follow the closing parenthesis; anything else is refused by its
        // first word.
        dropStorage(tail, 0);
        if (!tail.isEmpty()) fail(tail[0].tok.s);
        QStringList cols, constraints;
        QString identityName;
        for (const QList<Node> &d : defs) {
            if (d.isEmpty()) continue;
            // Table constraints lose CLUSTERED and NONCLUSTERED, and their storage options from
            // the second node on, and are then rendered as they stand.
            if (d[0].isWord("CONSTRAINT") || d[0].isWord("PRIMARY") || d[0].isWord("UNIQUE") || d[0].isWord("FOREIGN")
                || d[0].isWord("CHECK")) {
                QList<Node> c = d;
                for (int k = 0; k < c.size();)
                    if (c[k].isWord("CLUSTERED") || c[k].isWord("NONCLUSTERED")) c.remove(k); else ++k;
                dropStorage(c, 1);
                constraints << r.level(c);
                continue;
            }
            bool identity = false;
            cols << columnDefinition(r, d, identity, identityName, &dateColumns, &numberColumns);
        }
        // A SQLite table has one primary key, and the identity column already is it. A PRIMARY KEY
        // whose list starts with the identity column, followed by ')' or a space, is removed: (Id)
        // or (Id ASC). Any other one becomes UNIQUE, including (Id, Linea), whose "Id" is followed
        // by a comma.
        if (!identityName.isEmpty()) {
            // the identity column is the rowid: a primary key on it alone is already there
            for (int k = constraints.size() - 1; k >= 0; --k)
                if (constraints[k].contains(QLatin1String("PRIMARY KEY"))) {
                    if (constraints[k].contains(QLatin1String("(") + quoteIdent(identityName) + QLatin1String(")"))
                        || constraints[k].contains(QLatin1String("(") + quoteIdent(identityName) + QLatin1String(" ")))
                        constraints.removeAt(k);
                    else
                        constraints[k].replace(QLatin1String("PRIMARY KEY"), QLatin1String("UNIQUE"));
                }
        }
        tr.sql << QLatin1String("CREATE TABLE ") + table + QLatin1String(" (") + (cols + constraints).join(QLatin1String(", "))
                + QLatin1Char(')');
        // The triggers name the bare table and are qualified with its schema.
        tr.sql += dateTriggers(schema, bare, dateColumns);
        // The identity column gets no number triggers; as an INTEGER PRIMARY KEY it holds only
        // integers.
        numberColumns.removeAll(identityName);
        tr.sql += numberTriggers(schema, bare, numberColumns);
        tr.databases = QStringList(ctx.databases.begin(), ctx.databases.end());
        return tr;
    }
    if (w0 == QLatin1String("ALTER") && w1 == QLatin1String("TABLE")) {
        int i = 2;
        QString schema;
        const QString table = tableName(r, nodes, i, &schema);
        const QString bare = nodes[i - 1].tok.s;
        QStringList dateColumns, numberColumns;
        // Each added column becomes its own ALTER TABLE ... ADD COLUMN, with its date and number
        // triggers. Constraints and identity columns are refused.
        if (i < nodes.size() && nodes[i].isWord("ADD")) {
            const QList<QList<Node>> defs = splitOn(nodes.mid(i + 1), ",");
            for (const QList<Node> &d : defs) {
                if (d.isEmpty()) continue;  // a trailing comma
                if (d[0].isWord("CONSTRAINT") || d[0].isWord("PRIMARY") || d[0].isWord("FOREIGN") || d[0].isWord("UNIQUE"))
                    fail(QStringLiteral("ALTER TABLE ... ADD CONSTRAINT"));
                bool identity = false;
                QString idName;
                const QString col = columnDefinition(r, d, identity, idName, &dateColumns, &numberColumns);
                if (identity) fail(QStringLiteral("ALTER TABLE ... ADD ... IDENTITY"));
                tr.sql << QLatin1String("ALTER TABLE ") + table + QLatin1String(" ADD COLUMN ") + col;
            }
            tr.sql += dateTriggers(schema, bare, dateColumns);
            tr.sql += numberTriggers(schema, bare, numberColumns);
            tr.databases = QStringList(ctx.databases.begin(), ctx.databases.end());
            return tr;
        }
        if (i + 2 < nodes.size() && nodes[i].isWord("DROP") && nodes[i + 1].isWord("COLUMN") && nodes[i + 2].isIdent()) {
            // the column's own triggers go first: SQLite keeps a column that a trigger names
            const QString prefix = schema.isEmpty() ? QString() : quoteIdent(schema) + QLatin1Char('.');
            // These prefixes are the ones columnTriggers() builds for the "f" and "n" triggers.
            for (const char *kind : {"bvfi_", "bvfu_", "bvni_", "bvnu_"})
                tr.sql << QLatin1String("DROP TRIGGER IF EXISTS ") + prefix
                        + quoteIdent(QLatin1String(kind) + bare + QLatin1Char('_') + nodes[i + 2].tok.s);
            return finish(QLatin1String("ALTER TABLE ") + table + QLatin1Char(' ') + r.level(nodes.mid(i)));
        }
        // Any other ALTER TABLE form is refused, naming its two words.
        fail(QStringLiteral("ALTER TABLE ... ") + nodes.value(i).tok.s + QLatin1Char(' ') + nodes.value(i + 1).tok.s);
    }
    // Words before INDEX are read only for UNIQUE; CLUSTERED and NONCLUSTERED are dropped.
    if (w0 == QLatin1String("CREATE") && (w1 == QLatin1String("INDEX") || w1 == QLatin1String("UNIQUE")
                                          || w1 == QLatin1String("CLUSTERED") || w1 == QLatin1String("NONCLUSTERED"))) {
        int i = 1;
        bool unique = false;
        while (i < nodes.size() && !nodes[i].isWord("INDEX")) {
            if (nodes[i].isWord("UNIQUE")) unique = true;
            ++i;
        }
        ++i;
        if (i >= nodes.size() || !nodes[i].isIdent()) syntax(QStringLiteral("CREATE INDEX"));
        const QString index = nodes[i].tok.s;
        ++i;
        // The index name must be followed by ON and then the table.
        if (!nodes.value(i).isWord("ON")) syntax(QStringLiteral("CREATE INDEX"));
        ++i;
        QString schema;
        tableName(r, nodes, i, &schema);
        const QString bare = nodes[i - 1].tok.s;
        if (i >= nodes.size() || nodes[i].k != Node::Paren) syntax(QStringLiteral("CREATE INDEX"));
        QList<Node> tail = nodes.mid(i + 1);
        dropStorage(tail, 0);
        if (!tail.isEmpty()) fail(tail[0].tok.s);
        // index names are per table on the server, per database here
        const QString name = (schema.isEmpty() ? QString() : quoteIdent(schema) + QLatin1Char('.'))
            + quoteIdent(bare + QLatin1Char('_') + index);
        // CREATE INDEX ix ON Clientes (Nombre) gives CREATE INDEX "Clientes_ix" ON "Clientes"
        // ("Nombre"). The table is unqualified because the schema goes on the index name.
        const QString bareTable = quoteIdent(bare);
        return finish(QLatin1String(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name + QLatin1String(" ON ")
                      + bareTable + QLatin1String(" (") + r.level(nodes[i].kids) + QLatin1Char(')'));
    }
    // Only exactly five nodes are read. Both forms rebuild the name that CREATE INDEX gave: DROP
    // INDEX Clientes.ix and DROP INDEX ix ON Clientes both give DROP INDEX "Clientes_ix".
    if (w0 == QLatin1String("DROP") && w1 == QLatin1String("INDEX")) {
        // DROP INDEX t.ix  |  DROP INDEX ix ON t
        if (nodes.size() == 5 && nodes[3].isWord("ON"))
            return finish(QLatin1String("DROP INDEX ") + quoteIdent(nodes[4].tok.s + QLatin1Char('_') + nodes[2].tok.s));
        if (nodes.size() == 5 && nodes[3].isOp("."))
            return finish(QLatin1String("DROP INDEX ") + quoteIdent(nodes[2].tok.s + QLatin1Char('_') + nodes[4].tok.s));
        syntax(QStringLiteral("DROP INDEX"));
    }
    // CREATE DATABASE and DROP DATABASE carry only the name; DROP also asks for the files to be
    // removed.
    if ((w0 == QLatin1String("DROP") || w0 == QLatin1String("CREATE")) && w1 == QLatin1String("DATABASE")) {
        if (nodes.size() < 3) syntax(w0);
        tr.kind = w0 == QLatin1String("DROP") ? Translation::DetachDb : Translation::CreateDb;
        tr.dropFiles = w0 == QLatin1String("DROP");
        tr.target = stringArg(nodes[2]);
        return tr;
    }
    // Views are rendered as they stand.
    if ((w0 == QLatin1String("DROP") || w0 == QLatin1String("CREATE")) && w1 == QLatin1String("VIEW"))
        return finish(r.level(nodes));
    if (w0 == QLatin1String("DROP") && w1 == QLatin1String("TABLE")) {
        int i = 2;
        const QString t = tableName(r, nodes, i);
        // Nothing may follow the table's name.
        if (i != nodes.size()) syntax(nodes[i].tok.s);
        return finish(QLatin1String("DROP TABLE ") + t);
    }
    if (w0 == QLatin1String("EXEC") || w0 == QLatin1String("EXECUTE")) {
        // EXEC sp_attach_db @dbname = N'x', @filename1 = N'...', ...   |   EXEC sp_detach_db 'x'
        QStringList values;
        // Each comma part gives its last node, so @dbname = N'x' gives x.
        for (const QList<Node> &a : splitOn(nodes.mid(2), ",")) {
            if (a.isEmpty()) continue;
            values << stringArg(a.last());
        }
        // sp_attach_db needs a name and at least one file: the first value is the database and the
        // rest are its files.
        if (w1 == QLatin1String("SP_ATTACH_DB") && values.size() >= 2) {
            tr.kind = Translation::AttachDb;
            tr.target = values.takeFirst();
            tr.files = values;
            return tr;
        }
        if (w1 == QLatin1String("SP_DETACH_DB") && !values.isEmpty()) {
            tr.kind = Translation::DetachDb;
            tr.target = values.first();
            return tr;
        }
        fail(QStringLiteral("EXEC ") + nodes.value(1).tok.s);
    }
    // Read at fixed positions: RESTORE FILELISTONLY FROM DISK = 'f'.
    if (w0 == QLatin1String("RESTORE") && w1 == QLatin1String("FILELISTONLY")) {
        if (nodes.size() < 6 || !nodes[2].isWord("FROM") || !nodes[3].isWord("DISK") || !nodes[4].isOp("="))
            syntax(QStringLiteral("RESTORE FILELISTONLY"));
        tr.kind = Translation::FileList;
        tr.files << stringArg(nodes[5]);
        return tr;
    }
    // The database is the third node and the file the seventh, with DISK and '=' checked just
    // before it.
    if ((w0 == QLatin1String("BACKUP") || w0 == QLatin1String("RESTORE")) && w1 == QLatin1String("DATABASE")) {
        // BACKUP DATABASE x TO DISK = 'f'   |   RESTORE DATABASE x FROM DISK = 'f'
        if (nodes.size() < 7 || !nodes[4].isWord("DISK") || !nodes[5].isOp("=")) syntax(w0);
        tr.kind = w0 == QLatin1String("BACKUP") ? Translation::BackupDb : Translation::RestoreDb;
        tr.target = stringArg(nodes[2]);
        tr.files << stringArg(nodes[6]);
        return tr;
    }
    // BULK INSERT t FROM 'f' gives the table and the data file. A following WITH (FORMATFILE =
    // 'g', ...) adds g as a second file.
    if (w0 == QLatin1String("BULK") && w1 == QLatin1String("INSERT")) {
        int i = 2;
        tr.target = tableName(r, nodes, i, &tr.targetSchema);
        if (!nodes.value(i).isWord("FROM") || i + 1 >= nodes.size()) syntax(QStringLiteral("BULK INSERT"));
        tr.files << stringArg(nodes[i + 1]);
        if (i + 3 < nodes.size() + 1 && nodes.value(i + 2).isWord("WITH") && nodes.value(i + 3).k == Node::Paren) {
            for (const QList<Node> &o : splitOn(nodes[i + 3].kids, ","))
                if (o.size() == 3 && o[0].isWord("FORMATFILE")) tr.files << stringArg(o[2]);
        }
        tr.kind = Translation::BulkInsert;
        tr.databases = QStringList(ctx.databases.begin(), ctx.databases.end());
        return tr;
    }
    // These session options have no effect here and yield Nothing.
    if (w0 == QLatin1String("SET") && (w1 == QLatin1String("DATEFORMAT") || w1 == QLatin1String("NOCOUNT")
                                       || w1 == QLatin1String("ANSI_NULLS") || w1 == QLatin1String("QUOTED_IDENTIFIER")
                                       || w1 == QLatin1String("ANSI_PADDING"))) {
        tr.kind = Translation::Nothing;
        return tr;
    }
    if (w0 == QLatin1String("BEGIN") && (w1 == QLatin1String("TRAN") || w1 == QLatin1String("TRANSACTION")))
        return finish(QStringLiteral("BEGIN"));
    // COMMIT or ROLLBACK with at most one word after it becomes the bare word.
    if ((w0 == QLatin1String("COMMIT") || w0 == QLatin1String("ROLLBACK")) && nodes.size() <= 2)
        return finish(w0);
    // Any other statement is refused, naming its first word, or "(" for a group.
    fail(nodes[0].k == Node::Tk ? nodes[0].tok.s : QStringLiteral("("));
}

} // namespace

// Exposes the date triggers for other code that makes tables.
QStringList Translator::dateTriggers(const QString &schema, const QString &table, const QStringList &columns)
{
    return bv::db::dateTriggers(schema, table, columns);
}

QStringList Translator::numberTriggers(const QString &schema, const QString &table, const QStringList &columns)
{
    return bv::db::numberTriggers(schema, table, columns);
}

// Declared types such as "decimal(10, 2)" are reduced to DECIMAL before the test.
bool Translator::isNumberType(const QString &declared)
{
    return bv::db::isNumberType(declared.toUpper().section(QLatin1Char('('), 0, 0).trimmed());
}

QString Translator::schemaAlias(const QString &database)
{
    const QString l = database.toLower();
    // main and temp are SQLite's own schema names, so databases with those names become db_main
    // and db_temp; any other is its lower-case name.
    if (l == QLatin1String("main") || l == QLatin1String("temp")) return QStringLiteral("db_") + l;
    return l;
}

namespace {

// Translates a whole text. Each statement gets its own Ctx, and the databases of all statements
// are merged.
Translation translateTokens(const QList<Tok> &toks, const QString &ownDatabase)
{
    // statements: separated by ';' or a GO line
    QList<QList<Tok>> stmts(1);
    for (const Tok &t : toks) {
        // A ';' or the word GO ends a statement. Empty statements are skipped.
        if ((t.t == T::Op && t.s == QLatin1String(";")) || (t.t == T::Ident && t.u == QLatin1String("GO"))) {
            stmts.append(QList<Tok>());
            continue;
        }
        stmts.last().append(t);
    }
    Translation all;
    all.kind = Translation::Nothing;
    QSet<QString> dbs;
    int count = 0;
    for (const QList<Tok> &s : stmts) {
        if (s.isEmpty()) continue;
        int pos = 0;
        const QList<Node> nodes = buildTree(s, pos, false);
        Ctx ctx;
        ctx.ownDb = ownDatabase.toLower();
        Translation one = translateOne(nodes, ctx);
        // Statements that yield Nothing, such as SET options, are left out and not counted.
        if (one.kind == Translation::Nothing) continue;
        ++count;
        // The first statement gives the kind. Any later one is accepted only when both are
        // Statements, so a special statement must stand alone in its text.
        if (count == 1) {
            all = one;
        } else {
            if (all.kind != Translation::Statements || one.kind != Translation::Statements)
                fail(QStringLiteral("varias sentencias especiales en un solo texto"));
            all.sql += one.sql;
        }
        for (const QString &d : one.databases) dbs.insert(d);
    }
    all.databases = QStringList(dbs.begin(), dbs.end());
    return all;
}

// Statements that differ only in their literals translate alike: the translation of a shape
// is kept with markers in place of the literals, and filled in (or bound) for each statement.
constexpr QChar kMarkOpen = QChar(0x02);
constexpr QChar kMarkClose = QChar(0x03);
// Numbers are marked the same way but with no quotes around the marker, because the translator
// copies a number's text as it stands.
constexpr QChar kNumOpen = QChar(0x04);
constexpr QChar kNumClose = QChar(0x05);

// The template with its markers replaced: by the literals' SQL text, or (bind) by ?N.
QString fill(const QString &sql, const QStringList &literals, bool &ok, bool bind = false)
{
    // The markers hold the literal's index in decimal. With literals ["x'y", "5"], the string
    // marker 0 inside quotes and the number marker 1 become 'x''y' and 5, or ?1 and ?2 when
    // binding.
    QString out;
    out.reserve(sql.size() + 64);
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        int m = i;
        while (m < n && sql[m] != kMarkOpen && sql[m] != kNumOpen) ++m;
        if (m >= n) { out += QStringView(sql).mid(i); break; }
        // A number marker without its close marker makes `ok` false. `ok` is only ever set to
        // false, so the caller starts it at true.
        if (sql[m] == kNumOpen) {
            const int close = sql.indexOf(kNumClose, m);
            if (close < 0) { ok = false; return {}; }
            out += QStringView(sql).mid(i, m - i);
            const int k = QStringView(sql).mid(m + 1, close - m - 1).toInt();
            // SQLite's ?N is counted from 1, so literal k is ?k+1.
            if (bind) out += QLatin1Char('?') + QString::number(k + 1);
            else out += literals.value(k);
            i = close + 1;
            continue;
        }
        // the marker stands between the quotes the translator wrote
        const int close = sql.indexOf(kMarkClose, m);
        // A string marker must sit directly between the quotes that quoteString() wrote around it.
        // Anywhere else the template cannot be filled, and `ok` turns false.
        if (m == 0 || sql[m - 1] != QLatin1Char('\'') || close < 0 || close + 1 >= n || sql[close + 1] != QLatin1Char('\'')) {
            ok = false;
            return {};
        }
        // The text is copied up to, but not including, the opening quote; the quotes are written
        // again around the value, or dropped for ?N.
        out += QStringView(sql).mid(i, m - 1 - i);
        const int k = QStringView(sql).mid(m + 1, close - m - 1).toInt();
        if (bind) {
            out += QLatin1Char('?') + QString::number(k + 1);
        } else {
            QString lit = literals.value(k);
            lit.replace(QLatin1Char('\''), QLatin1String("''"));
            out += QLatin1Char('\'') + lit + QLatin1Char('\'');
        }
        // Skips the close marker and the closing quote.
        i = close + 2;
    }
    return out;
}

// The kept translations, least recently used first out, one at a time.
struct ShapeCache
{
    // `age` points into `ages`. std::list iterators stay valid when splice() moves them, so a use
    // only moves the node to the front.
    struct Entry
    {
        Translation tpl;
        std::list<QString>::iterator age;
    };
    QHash<QString, Entry> entries;
    std::list<QString> ages;  // most recent first
    // The largest number of entries kept. setCacheLimit() keeps it at 1 or more.
    int limit = 2000;

    // Moves a found entry to the front. The pointer points into `entries` and is used only while
    // g_shapeMutex is held.
    const Translation *find(const QString &key)
    {
        auto it = entries.find(key);
        if (it == entries.end()) return nullptr;
        ages.splice(ages.begin(), ages, it->age);
        return &it->tpl;
    }
    // A key already kept gets the new template and moves to the front. Otherwise the new key is
    // added, and the oldest entries are removed until the count is within `limit`.
    void insert(const QString &key, const Translation &tpl)
    {
        auto it = entries.find(key);
        if (it != entries.end()) {
            it->tpl = tpl;
            ages.splice(ages.begin(), ages, it->age);
            return;
        }
        ages.push_front(key);
        entries.insert(key, Entry{tpl, ages.begin()});
        while (int(entries.size()) > limit && !ages.empty()) {
            entries.remove(ages.back());
            ages.pop_back();
        }
    }
    void clear()
    {
        entries.clear();
        ages.clear();
    }
};

// Guards g_shapes; every use of the cache locks it.
QMutex g_shapeMutex;
ShapeCache g_shapes;

// The token comparisons after which translate() takes a number out. Unlike isComparison(), it
// leaves out !< and !>.
bool isComparisonOp(const Tok &t)
{
    if (t.t != T::Op) return false;
    return t.s == QLatin1String("=") || t.s == QLatin1String("<>") || t.s == QLatin1String("!=") || t.s == QLatin1String("<")
        || t.s == QLatin1String(">") || t.s == QLatin1String("<=") || t.s == QLatin1String(">=");
}

// A number SQLite would read as the same value when bound: plain decimal, no hexadecimal,
// an integer within 64 bits.
bool bindableNumber(QStringView s)
{
    // "0x1F" is refused. 1e3 and 2.5 must read as a double. 99999999999999999999 fails
    // toLongLong() and stays in the shape as text.
    if (s.isEmpty() || s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return false;
    bool ok = false;
    if (s.contains(QLatin1Char('.')) || s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E'))) (void)s.toDouble(&ok);
    else (void)s.toLongLong(&ok);
    return ok;
}

} // namespace

// The statement with its text literals taken out, read without tokens: the key of the shape
// cache. False when the text has comments or an unclosed literal (the tokens decide then).
// Numbers after "=", "<", ">", "(" or "," are taken out too; the key is kept only when the
// tokens take out exactly the same literals.
bool quickShape(const QString &tsql, const QString &ownDb, QString &shape, QStringList &literals, QList<bool> &numeric)
{
    shape.clear();
    shape.reserve(tsql.size() + ownDb.size() + 32);
    // The key starts with 'F', the own database as given, and a 0x1f separator, followed by the
    // raw text with its literals taken out.
    shape += QLatin1Char('F');
    shape += ownDb;
    shape += QChar(0x1f);
    literals.reserve(8);
    numeric.reserve(8);
    const int n = int(tsql.size());
    int i = 0, run = 0;
    while (i < n) {
        const QChar c = tsql[i];
        // Quoted names are skipped whole, so a quote inside [...] is not a string.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const int e = tsql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"'), i + 1);
            if (e < 0) return false;
            i = e + 1;
            continue;
        }
        // Any comment sends the caller to the tokens.
        if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < n
            && tsql[i + 1] == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*')))
            return false;  // a comment
        if (c.isDigit()) {
            // a plain number standing alone after a comparison or in a list
            int b = i - 1;
            while (b >= 0 && tsql[b] == QLatin1Char(' ')) --b;
            // Spaces are skipped to find the character before the number.
            const char16_t p = b >= 0 ? tsql[b].unicode() : 0;
            const bool after = p == u'=' || p == u'<' || p == u'>' || p == u'(' || p == u',';
            int j = i;
            while (j < n && tsql[j].isDigit()) ++j;
            if (j + 1 < n && tsql[j] == QLatin1Char('.') && tsql[j + 1].isDigit()) {
                ++j;
                while (j < n && tsql[j].isDigit()) ++j;
            }
            // A number directly followed by name characters or a '.' stays in the text.
            const bool alone = j >= n || !(tsql[j].isLetterOrNumber() || tsql[j] == QLatin1Char('_') || tsql[j] == QLatin1Char('.')
                                           || tsql[j] == QLatin1Char('@') || tsql[j] == QLatin1Char('$') || tsql[j] == QLatin1Char('#'));
            // WHERE a = 5 puts 0x01 'n' in place of 5 and adds "5" as a numeric literal. LEFT(x,
            // 3) also takes 3 out here, but the tokens keep it, since a call's arguments are no
            // list of values, so this quick key is not kept for that statement.
            if (after && alone && bindableNumber(QStringView(tsql).mid(i, j - i))) {
                shape += QStringView(tsql).mid(run, i - run);
                shape += QChar(0x01);
                shape += QLatin1Char('n');
                literals << tsql.mid(i, j - i);
                numeric << true;
                run = i = j;
                continue;
            }
            while (i < n && (tsql[i].isLetterOrNumber() || tsql[i] == QLatin1Char('_') || tsql[i] == QLatin1Char('.'))) ++i;
            // A number left in place is skipped with the letters, digits and dots after it, as in
            // 12abc.
            continue;
        }
        // Names are skipped whole, so the 1 of t1 is no number.
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')) {
            // a name: digits inside it are not numbers
            while (i < n && (tsql[i].isLetterOrNumber() || tsql[i] == QLatin1Char('_') || tsql[i] == QLatin1Char('@')
                             || tsql[i] == QLatin1Char('#') || tsql[i] == QLatin1Char('$')))
                ++i;
            continue;
        }
        // Only a quote starts a literal here; other characters are copied as part of the shape.
        if (c != QLatin1Char('\'')) { ++i; continue; }
        shape += QStringView(tsql).mid(run, i - run);
        shape += QChar(0x01);
        QString v;
        ++i;
        for (;;) {
            const int q = tsql.indexOf(QLatin1Char('\''), i);
            if (q < 0) return false;
            v += QStringView(tsql).mid(i, q - i);
            // A doubled quote adds one quote to the value and the string goes on; a string with no
            // closing quote makes the function return false.
            if (q + 1 < n && tsql[q + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); i = q + 2; continue; }
            i = q + 1;
            break;
        }
        literals << v;
        numeric << false;
        run = i;
    }
    shape += QStringView(tsql).mid(run);
    return true;
}

void Translator::clearCache()
{
    QMutexLocker lock(&g_shapeMutex);
    g_shapes.clear();
}

// A smaller limit removes entries only at the next insert.
void Translator::setCacheLimit(int limit)
{
    QMutexLocker lock(&g_shapeMutex);
    g_shapes.limit = qMax(1, limit);
}

namespace {
// A new template: the bound form of its statements (?N in place of the markers) does not
// depend on the literals, so it is made once. Left empty when the markers cannot be bound.
void prepareTemplate(Translation &tpl)
{
    // Statements carry markers that do not depend on the values, so their bound form is made once,
    // when the template is kept.
    tpl.boundSql.clear();
    if (tpl.kind != Translation::Statements) return;
    bool ok = true;
    QStringList bound;
    for (const QString &q : std::as_const(tpl.sql)) bound << fill(q, {}, ok, true);
    // If any marker cannot be bound, boundSql stays empty, and fillTemplate() then refuses the
    // template whenever it has SQL.
    if (ok) tpl.boundSql = bound;
}

// Fills a kept template for one statement: the bound form and the literals, and the SQL text
// unless `text` is false (then `textPending`: Translator::text() makes it when needed).
bool fillTemplate(const Translation &tpl, const QStringList &literals, const QList<bool> &numeric, Translation &out, bool text)
{
    // Only ordinary statements and SELECT ... INTO are filled from a template. Other kinds return
    // false, and translate() translates them with their real values.
    if (tpl.kind != Translation::Statements && tpl.kind != Translation::SelectInto) return false;
    if (tpl.kind == Translation::Statements && tpl.boundSql.size() != tpl.sql.size()) return false;
    out = tpl;
    if (tpl.kind == Translation::Statements) {
        out.params = literals;
        out.numeric = numeric;
        // The text is left to Translator::text(). The bound SQL and `params` are enough to run the
        // statement.
        if (!text) {
            out.textPending = true;
            return true;
        }
    }
    bool ok = true;
    // A SELECT ... INTO is always filled as text; it carries no parameters.
    for (QString &q : out.sql) q = fill(q, literals, ok);
    return ok;
}
} // namespace

QString Translator::text(const Translation &t, int index)
{
    // With `textPending`, the text is filled on demand from `params`. An index past the last
    // statement gives an empty text.
    if (!t.textPending) return t.sql.value(index);
    bool ok = true;
    return fill(t.sql.value(index), t.params, ok);
}

// Three steps: the quick key, then the key built from the tokens, then a full translation that is
// kept under both keys when it can be filled.
Translation Translator::translate(const QString &tsql, const QString &ownDatabase, bool text)
{
    QString quick;
    QStringList quickLiterals;
    QList<bool> quickNumeric;
    const bool hasQuick = quickShape(tsql, ownDatabase, quick, quickLiterals, quickNumeric);
    if (hasQuick) {
        QMutexLocker lock(&g_shapeMutex);
        // The template is filled while the lock is held, because the pointer points into the
        // cache.
        if (const Translation *tpl = g_shapes.find(quick)) {
            Translation out;
            if (fillTemplate(*tpl, quickLiterals, quickNumeric, out, text)) return out;
        }
    }
    QList<Tok> toks = tokenize(tsql);
    QStringList literals;
    QList<bool> numeric;
    // The key is the own database in lower case, then each token after 0x1f: its kind as a letter
    // ('a' plus the enum value) and its text, or 0x01 (plus 'n' for a number) for a literal taken
    // out.
    QString shape = ownDatabase.toLower();
    shape.reserve(tsql.size() + 32);
    // numbers are taken out where a value stands: after a comparison, or as an item of a
    // VALUES or IN list (never TOP n, ORDER BY 1, a type's length or a function's argument)
    QList<bool> lists;  // per open parenthesis: whether it holds a list of values
    // True just after a ')' that closed a list of values. In VALUES (1, 2), (3, 4), the second
    // group follows ',' after such a ')', so it counts as a list too.
    bool closedList = false;
    // These point into `toks`, which is not resized during the loop, so they stay valid.
    const Tok *prev = nullptr;
    const Tok *prev2 = nullptr;
    for (Tok &t : toks) {
        shape += QChar(0x1f);
        bool takeNumber = false;
        // A number is taken out after a comparison, or as an item right after '(' or ',' in a list
        // of values. TOP 5, ORDER BY 1 and a type's length stay in the text.
        if (t.t == T::Num && prev && bindableNumber(t.s)) {
            if (isComparisonOp(*prev)) takeNumber = true;
            else if (!lists.isEmpty() && lists.last() && prev->t == T::Op
                     && (prev->s == QLatin1String("(") || prev->s == QLatin1String(",")))
                takeNumber = true;
        }
        // The token itself gets the marker, so the translator writes the marker where the value
        // goes.
        if (t.t == T::Str) {
            literals << t.s;
            numeric << false;
            t.s = kMarkOpen + QString::number(literals.size() - 1) + kMarkClose;
            shape += QChar(0x01);
        } else if (takeNumber) {
            literals << t.s;
            numeric << true;
            t.s = kNumOpen + QString::number(literals.size() - 1) + kNumClose;
            shape += QChar(0x01);
            shape += QLatin1Char('n');
        } else {
            // Other tokens enter the key with their text as written, so a different case of a name
            // gives a different key.
            shape += QChar(u'a' + int(t.t));
            shape += t.s;
        }
        // A group is a list of values when it follows VALUES or IN, or follows ',' after a list
        // just closed.
        if (t.t == T::Op && t.s == QLatin1String("(")) {
            const bool list = prev && ((prev->t == T::Ident && (prev->u == QLatin1String("VALUES") || prev->u == QLatin1String("IN")))
                                       || (closedList && prev->t == T::Op && prev->s == QLatin1String(",") && prev2
                                           && prev2->t == T::Op && prev2->s == QLatin1String(")")));
            lists << list;
            closedList = false;
        } else if (t.t == T::Op && t.s == QLatin1String(")")) {
            // `lists` is a stack with one entry per open '('; a ')' pops its group and remembers
            // whether it was a list.
            closedList = !lists.isEmpty() && lists.last();
            if (!lists.isEmpty()) lists.removeLast();
        } else if (!(t.t == T::Op && t.s == QLatin1String(","))) {
            closedList = false;
        }
        prev2 = prev;
        prev = &t;
    }
    {
        QMutexLocker lock(&g_shapeMutex);
        if (const Translation *tpl = g_shapes.find(shape)) {
            Translation out;
            if (fillTemplate(*tpl, literals, numeric, out, text)) return out;
        }
    }
    Translation tpl;
    // A failing translation is caught so that the final step throws it again with the real literal
    // values in its text.
    try {
        tpl = translateTokens(toks, ownDatabase);
    } catch (const BvError &) {
        tpl.kind = Translation::Nothing;
        tpl.sql.clear();
    }
    prepareTemplate(tpl);
    Translation out;
    // Only a template that can be filled is kept.
    if (fillTemplate(tpl, literals, numeric, out, text)) {
        QMutexLocker lock(&g_shapeMutex);
        g_shapes.insert(shape, tpl);
        // The quick key is kept as well when the quick scan took out exactly the same literals as
        // the tokens did.
        if (hasQuick && quickLiterals == literals && quickNumeric == numeric) g_shapes.insert(quick, tpl);
        return out;
    }
    // special statements (and errors, whose texts name the literal) use the real values
    for (Tok &t : toks) {
        // The marker's index is taken from between its open and close characters, and the token
        // gets its real value back, so special statements read real names and files.
        if (t.t == T::Str && t.s.startsWith(kMarkOpen)) t.s = literals.value(t.s.mid(1, t.s.size() - 2).toInt());
        else if (t.t == T::Num && t.s.startsWith(kNumOpen)) t.s = literals.value(t.s.mid(1, t.s.size() - 2).toInt());
    }
    // Special statements are translated here from the real values, and errors are thrown here with
    // the literal text.
    return translateTokens(toks, ownDatabase);
}

} // namespace bv::db
