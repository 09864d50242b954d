#pragma once
// Turns the T-SQL the system writes into SQLite SQL for the embedded engine. Works on tokens:
// names (db.dbo.t, db..t, dbo.t, [x]), TOP, ISNULL, N'...', + between texts or numbers,
// CONVERT, CAST, GETDATE, YEAR/MONTH/DAY, LEN, DATEADD, SERVERPROPERTY, sysobjects,
// INFORMATION_SCHEMA.COLUMNS, SELECT ... INTO with IDENTITY, multi-column ALTER TABLE ... ADD,
// COLLATE, ON [PRIMARY], parenthesised UNION members, literals compared with expressions.
// Constructs it does not know raise BvError naming them; SQLite-only syntax is refused.

#include <QHash>
#include <QString>
#include <QStringList>

namespace bv::db {

// Collations and functions the translated SQL relies on (registered by the engine).
inline constexpr const char *CollationText = "BV_ES";
inline constexpr const char *CollationDate = "BV_FECHA";

struct Translation
{
    enum Kind {
        Statements,   // run `sql` in order; the last one may return rows
        SelectInto,   // sql[0] is the SELECT; create `target` from it (identity column: `identity`)
        AttachDb,     // sp_attach_db: `target` database, `files` its files
        DetachDb,     // sp_detach_db / DROP DATABASE
        CreateDb,
        BackupDb,     // BACKUP DATABASE target TO DISK = files[0]
        RestoreDb,    // RESTORE DATABASE target FROM DISK = files[0]
        BulkInsert,   // BULK INSERT target FROM files[0] (files[1]: format file)
        FileList,     // RESTORE FILELISTONLY FROM DISK = files[0]
        Nothing       // SET DATEFORMAT and the like
    };
    Kind kind = Statements;
    QStringList sql;
    QString target;        // table (SelectInto, already translated) or database name
    QString targetSchema;  // attached alias of the target table's database, empty for main
    QString targetTable;   // the target table's bare name (SelectInto)
    QString identity;      // identity column of SELECT ... INTO
    QStringList files;
    bool dropFiles = false; // DROP DATABASE (not sp_detach_db): the file goes too
    QStringList databases; // databases named in the statement (lower case), to attach
    // `sql` with its literals as parameters ?1, ?2...: `params` their values, `numeric` which
    // of them are numbers. Empty when the statement is not kept by shape.
    QStringList boundSql;
    QStringList params;
    QList<bool> numeric;
    // `sql` still holds the shape's text with markers: Translator::text() gives a statement.
    bool textPending = false;
};

class Translator
{
public:
    // ownDatabase: the database of the connection (its names map to SQLite's main schema).
    // With `text` false a statement kept by shape comes back with its text pending (the engine
    // runs the bound form and makes the text only for an error or a statement it cannot keep).
    static Translation translate(const QString &tsql, const QString &ownDatabase, bool text = true);
    // Statement `index` of a translation as SQL text.
    static QString text(const Translation &t, int index);
    // Statements that keep the date columns of a table in the stored form.
    static QStringList dateTriggers(const QString &schema, const QString &table, const QStringList &columns);
    // Statements that turn texts written into the number columns of a table into numbers.
    static QStringList numberTriggers(const QString &schema, const QString &table, const QStringList &columns);
    // Whether a declared column type ("int", "decimal(9,2)", ...) holds numbers.
    static bool isNumberType(const QString &declared);
    // Translations are kept per statement shape (the text without its literals: texts, and
    // numbers compared with or listed in VALUES/IN), at most `limit` of them, the least
    // recently used going first; this forgets them.
    static void clearCache();
    static void setCacheLimit(int limit);
    // The schema alias a database is attached under.
    static QString schemaAlias(const QString &database);
};

} // namespace bv::db
