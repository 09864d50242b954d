/*
 * Lists the schema scripts held in the program's resources, reads a script's text by name, and
 * splits it into single statements. runSchema runs those statements one by one, and
 * createSchemaDatabase creates a database and fills it from a script. splitStatements is the step
 * between text and engine: it drops comments and cuts at ';' and GO lines, keeping quoted texts
 * and bracketed names whole. A script is run only on a database that was just created, never on
 * one that already exists.
 */
#include "esquema.h"

#include "basedatos.h"

#include <QFile>

// The static local's initializer runs Q_INIT_RESOURCE once, the first time any script text is
// read.
static void initSchemaResources()
{
    // The resource file lives in a static library: make sure its data is linked in.
    static const bool done = [] {
        Q_INIT_RESOURCE(schema);
        return true;
    }();
    Q_UNUSED(done);
}

namespace bv {

// Each entry pairs a script name with a database name; some database names carry a %1 placeholder,
// and "empresas_nueva" shares Empresas with the flag set.
QList<SchemaScript> schemaScripts()
{
    return {
        {QStringLiteral("comun"), QStringLiteral("Comun"), false},
        {QStringLiteral("brivane"), QStringLiteral("Brivane"), false},
        {QStringLiteral("empreconta"), QStringLiteral("EmpreConta"), false},
        {QStringLiteral("empresas"), QStringLiteral("Empresas"), false},
        {QStringLiteral("empresas_nueva"), QStringLiteral("Empresas"), true},
        {QStringLiteral("modelos"), QStringLiteral("Modelos"), false},
        {QStringLiteral("nomina"), QStringLiteral("Nomina%1"), false},
        {QStringLiteral("renta"), QStringLiteral("Renta%1"), false},
        {QStringLiteral("empresa_con"), QStringLiteral("BvCon%1"), false},
        {QStringLiteral("empresa_osi"), QStringLiteral("BvOsi%1"), false},
        {QStringLiteral("empresa_fac"), QStringLiteral("BvEmp%1"), false},
    };
}

QStringList schemaScriptNames()
{
    QStringList names;
    for (const SchemaScript &s : schemaScripts())
        names << s.name;
    return names;
}

QString sampleScriptName()
{
    return QStringLiteral("muestra");
}

// The name is trimmed and may end in ".sql" in any case; the lookup is lower-cased, so
// "Nomina.SQL" reads :/schema/nomina.sql. A name containing '/' or a missing resource gives the
// empty text, which splits into no statements.
QString schemaScriptText(const QString &name)
{
    initSchemaResources();
    QString base = name.trimmed();
    if (base.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.isEmpty() || base.contains(QLatin1Char('/')))
        return {};
    QFile f(QStringLiteral(":/schema/") + base.toLower() + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList schemaStatements(const QString &script)
{
    return splitStatements(schemaScriptText(script));
}

namespace {

// True when the line [from, to) holds only GO, blanks and an optional count.
bool isGoLine(const QString &sql, qsizetype from, qsizetype to)
{
    // The count is accepted but not used: "GO 3" ends the statement once, like "GO". "GOTO" is
    // rejected because "TO" is not digits.
    QString line = sql.mid(from, to - from).trimmed();
    if (line.size() < 2 || line.left(2).compare(QLatin1String("GO"), Qt::CaseInsensitive) != 0)
        return false;
    line = line.mid(2).trimmed();
    for (QChar c : line) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

QStringList splitStatements(const QString &sql)
{
    QStringList out;
    QString current;
    const qsizetype n = sql.size();

    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };

    qsizetype i = 0;
    bool atLineStart = true;
    while (i < n) {
        if (atLineStart) {
            // GO is recognised only at the start of a line, so a GO in the middle of a line stays
            // part of the statement.
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            if (isGoLine(sql, i, end)) {
                flush();
                i = end < n ? end + 1 : n;
                continue;
            }
            atLineStart = false;
        }

        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();

        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            // Stopping at the line break lets the next step mark a line start, so a GO right after
            // a comment line is still found.
            i = end;  // the line break itself is kept
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            // A block comment becomes one space so the text on either side stays apart; an
            // unclosed comment swallows the rest of the script.
            current += QLatin1Char(' ');
            continue;
        }
        // Quoted texts, quoted names and bracketed names are copied whole, so a ';', "--" or GO
        // line inside them neither splits nor ends anything. An unclosed one runs to the end of
        // the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // a doubled closing character stands for itself
                    if (j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            current += sql.mid(i, end - i);
            i = end;
            continue;
        }
        // A ';' ends a statement as GO does; flush drops the empty statements between separators.
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n'))
            atLineStart = true;
        current += c;
        ++i;
    }
    flush();
    return out;
}

void runSchema(const QString &script, const QString &connectionString)
{
    for (const QString &statement : schemaStatements(script)) {
        try {
            EjecutarSql(statement, connectionString);
        } catch (const BvError &e) {
            // The failing statement is attached to the error, keeping its number, source and
            // description; the statements before it have already run.
            throw BvError(e.numero(), e.origen(), e.descripcion(), statement);
        }
    }
}

bool createSchemaDatabase(const QString &script, const QString &database,
                          const QString &server, const QString &autenSql)
{
    const QString master = ConnectionString::build(autenSql, QString(), server);
    // If the database exists, nothing is created or run and false is returned.
    if (ExisteBaseDatos(database.toUpper(), master))
        return false;
    // The database is created through the server connection without a catalog; the script then
    // runs on a connection string naming the new database.
    EjecutarSql(QStringLiteral("CREATE DATABASE ") + database, master);
    runSchema(script, ConnectionString::build(autenSql, database, server));
    return true;
}

} // namespace bv
