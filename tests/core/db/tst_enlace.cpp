// Values bound into date and number columns go in their stored form, so a row is written once
// (the columns' triggers have nothing left to rewrite), and the stored values are the ones the
// triggers would have made.
#include "dbfixture.h"

#include "destinos.h"
#include "funcionessqlite.h"
#include "motorsqlite.h"

#include <QFile>
#include <sqlite3.h>

// Tests of how bound values reach the columns of table t in a fresh database "Libros": statements
// go through EjecutarSql on cadena, and the results are read back through the second connection
// raw, whose trigger on t adds one row to reescrito for every UPDATE of a row of t.
class TstEnlace : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    // Connection string returned by DbFixture::create; every statement under test runs through it.
    QString cadena;
    // Separate sqlite connection to the same file, opened in init and closed in cleanup; stored
    // and rewrites read only through it.
    sqlite3 *raw = nullptr;

    // typeof and value of column `c` of the rows of t, in rowid order, as "type:value"
    QStringList stored(const char *c)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("SELECT typeof(") + c + "), " + c + " FROM t ORDER BY rowid";
        // On a prepare error the list holds just the error message, so the caller's comparison
        // fails and shows why, instead of comparing against an empty list.
        if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return {QString::fromUtf8(sqlite3_errmsg(raw))};
        // One entry per row, e.g. a date kept as text gives "text:2025-02-01 00:00:00.000" and an
        // integer gives "integer:12".
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + QLatin1Char(':')
                    + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        // Finalised before returning, so no statement stays open on raw between checks.
        sqlite3_finalize(st);
        return out;
    }
    // How many UPDATEs of rows of t have fired the counting trigger since init.
    int rewrites()
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM reescrito", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        cadena = DbFixture::create(QStringLiteral("Libros"));
        EjecutarSql("CREATE TABLE t (id int NULL, fecha datetime NULL, num int NULL, importe money NULL, texto nvarchar(20) NULL)",
                    cadena);
        // Opens the same file the engine writes, found the way the engine names it.
        QVERIFY(sqlite3_open(QFile::encodeName(bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Libros")).constData(),
                             &raw)
                == SQLITE_OK);
        // Waits up to 5000 ms on the engine's locks instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(raw, 5000);
        // Registers the engine's SQL functions on raw, as RawWriter does in the cursor test, so
        // raw can run against this database's schema.
        bv::db::registerSqliteFunctions(raw, QStringLiteral("Libros"));
        // every UPDATE of a row (a statement's or a trigger's rewrite) leaves a mark
        QCOMPARE(sqlite3_exec(raw,
                              "CREATE TABLE reescrito (n int); CREATE TRIGGER cuenta AFTER UPDATE ON t "
                              "BEGIN INSERT INTO reescrito VALUES (1); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    void cleanup()
    {
        // raw is closed before the fixture goes, so no handle of the test is left open on the
        // database file when the fixture is destroyed.
        sqlite3_close(raw);
        raw = nullptr;
        fx.reset();
        bv::db::resetEngineChoice();
    }

    void targets_data()
    {
        QTest::addColumn<QString>("sql");
        // Parameters with no target are absent, so an empty list means no parameter maps to a
        // column.
        QTest::addColumn<QStringList>("expected");  // "N=table.column" per parameter with a target
        QTest::newRow("insert with columns") << R"(INSERT INTO "t" ("a", "b", "c") VALUES (?1, ?2, ?3))"
                                             << QStringList{"1=t.a", "2=t.b", "3=t.c"};
        // With no column list the lookup's columns x, y, z are used by position: ?1 goes to x, the
        // NULL takes y, ?2 goes to z.
        QTest::newRow("insert without columns") << R"(INSERT INTO "t" VALUES (?1, NULL, ?2))" << QStringList{"1=t.x", "2=t.z"};
        // Only a bare parameter is a target; bv_add(?1, 2) gives ?1 none.
        QTest::newRow("expressions are no target") << R"(INSERT INTO "t" ("a", "b", "c") VALUES (bv_add(?1, 2), bv_getdate(), ?2))"
                                                   << QStringList{"2=t.c"};
        // The second tuple's first place is column a again, so ?3 maps to otra.t.a.
        QTest::newRow("several rows") << R"(INSERT INTO "otra"."t" ("a", "b") VALUES (?1, ?2), (?3, 'x'))"
                                      << QStringList{"1=otra.t.a", "2=otra.t.b", "3=otra.t.a"};
        QTest::newRow("insert select") << R"(INSERT INTO "t" ("a") SELECT ?1 FROM "u")" << QStringList{};
        QTest::newRow("update") << R"(UPDATE "t" SET "a" = ?1, "b" = bv_add("b", ?2), "c" = ?3 WHERE "id" = ?4)"
                                << QStringList{"1=t.a", "3=t.c"};
        QTest::newRow("update, parenthesised value") << R"(UPDATE "t" SET "a" = (?1) WHERE "id" = ?2)" << QStringList{};
        // A doubled quote inside a quoted name stands for one quote in the target.
        QTest::newRow("quoted names") << R"(UPDATE "t ""q""" SET "a b" = ?1)" << QStringList{"1=t \"q\".a b"};
        QTest::newRow("select") << R"(SELECT "a" FROM "t" WHERE "a" = ?1)" << QStringList{};
    }
    void targets()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        // Column lookup, consulted when an INSERT names no columns; it answers x, y, z for any
        // schema and table.
        const auto targets = bv::db::paramTargets(sql, [](const QString &, const QString &) {
            return QList<QString>{"x", "y", "z"};
        });
        QStringList got;
        for (int i = 0; i < targets.size(); ++i) {
            // The list is indexed by parameter number less one; entries without a column are
            // skipped.
            if (targets[i].column.isEmpty()) continue;
            // e.g. i = 0, schema "otra", table "t", column "a" gives "1=otra.t.a"; an empty schema
            // adds no prefix.
            got << QStringLiteral("%1=%2%3.%4")
                       .arg(i + 1)
                       .arg(targets[i].schema.isEmpty() ? QString() : targets[i].schema + QLatin1Char('.'), targets[i].table,
                            targets[i].column);
        }
        QCOMPARE(got, expected);
    }

    // Each statement twice (the second runs the kept statement), then the stored values.
    void storedOnce_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        const QString dateIns = QStringLiteral("INSERT INTO t (id, fecha) VALUES (1, '%1')");
        QTest::newRow("day first") << dateIns.arg("01/02/2025") << "fecha" << "text:2025-02-01 00:00:00.000";
        QTest::newRow("day first with time") << dateIns.arg("01/02/2025 13:45:10") << "fecha" << "text:2025-02-01 13:45:10.000";
        QTest::newRow("ISO") << dateIns.arg("2025-02-01") << "fecha" << "text:2025-02-01 00:00:00.000";
        QTest::newRow("stored form") << dateIns.arg("2025-02-01 00:00:00.000") << "fecha" << "text:2025-02-01 00:00:00.000";
        // An empty text into a datetime column is stored as 1900-01-01.
        QTest::newRow("blank date") << dateIns.arg("") << "fecha" << "text:1900-01-01 00:00:00.000";
        // a number-looking text no longer turns into an integer before the date is read
        QTest::newRow("yyyymmdd") << dateIns.arg("20250201") << "fecha" << "text:2025-02-01 00:00:00.000";
        // Values line up with id, fecha, num, importe, texto; only fecha is checked.
        QTest::newRow("no column list") << "INSERT INTO t VALUES (1, '31/12/2024', '5', '2.50', 'x')" << "fecha"
                                        << "text:2024-12-31 00:00:00.000";
        QTest::newRow("text into int") << "INSERT INTO t (id, num) VALUES (1, ' 12 ')" << "num" << "integer:12";
        QTest::newRow("blank into int") << "INSERT INTO t (id, num) VALUES (1, '')" << "num" << "integer:0";
        QTest::newRow("true into int") << "INSERT INTO t (id, num) VALUES (1, 'true')" << "num" << "integer:1";
        QTest::newRow("decimal text into money") << "INSERT INTO t (id, importe) VALUES (1, '12.5')" << "importe" << "real:12.5";
        QTest::newRow("number stays") << "INSERT INTO t (id, importe) VALUES (1, 7)" << "importe" << "integer:7";
        QTest::newRow("text column untouched") << "INSERT INTO t (id, texto) VALUES (1, '01/02/2025')" << "texto"
                                               << "text:01/02/2025";
        // Only each run's first row is checked; the second row's blank date is not compared.
        QTest::newRow("several rows") << "INSERT INTO t (id, fecha) VALUES (1, '02/03/2025'), (2, '')" << "fecha"
                                      << "text:2025-03-02 00:00:00.000";
    }
    void storedOnce()
    {
        QFETCH(QString, sql);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        EjecutarSql(sql, cadena);
        // The second run executes the kept statement, which must bind the same way as the first.
        EjecutarSql(sql, cadena);
        const QStringList values = stored(column.toUtf8().constData());
        QVERIFY(values.size() >= 2);
        QCOMPARE(values.first(), expected);
        // Each run adds the same number of rows, so size / 2 is the second run's first row: one
        // row per run gives size 2 and index 1, two rows give size 4 and index 2.
        QCOMPARE(values[values.size() / 2], expected);  // the second run's first row
        // Zero means no UPDATE touched t: the inserts already wrote stored values and no trigger
        // rewrote them.
        QCOMPARE(rewrites(), 0);
    }

    void updateWritesOnce()
    {
        EjecutarSql("INSERT INTO t (id, fecha, num) VALUES (1, '01/01/2025', 1)", cadena);
        for (const QString &f : {QStringLiteral("15/06/2025"), QStringLiteral("16/06/2025")})
            EjecutarSql(QStringLiteral("UPDATE t SET fecha = '%1', num = '' WHERE id = 1").arg(f), cadena);
        QCOMPARE(stored("fecha"), QStringList{"text:2025-06-16 00:00:00.000"});
        QCOMPARE(stored("num"), QStringList{"integer:0"});
        // One mark per UPDATE statement on the single row; any rewrite by a column trigger would
        // raise the count above 2.
        QCOMPARE(rewrites(), 2);  // the two statements' own updates, no rewrite by a trigger
    }

    // What cannot be bound in stored form still reaches the column's trigger, which refuses it
    // as before; and values the statement computes are still put in stored form.
    void triggersStillGuard_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::newRow("not a date") << "INSERT INTO t (id, fecha) VALUES (1, 'mañana')" << "fecha" << QString();
        QTest::newRow("not a number") << "INSERT INTO t (id, num) VALUES (1, 'doce')" << "num" << QString();
        QTest::newRow("computed date") << "INSERT INTO t (id, fecha) VALUES (1, '01/02/' + '2025')" << "fecha"
                                       << "text:2025-02-01 00:00:00.000";
        QTest::newRow("insert select") << "INSERT INTO t (id, fecha) SELECT 1, '03/04/2025'" << "fecha"
                                       << "text:2025-04-03 00:00:00.000";
    }
    void triggersStillGuard()
    {
        QFETCH(QString, sql);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // The second round runs the kept statement and must be refused or stored exactly as the
        // first.
        for (int round = 0; round < 2; ++round) {
            if (expected.isEmpty()) {
                try {
                    EjecutarSql(sql, cadena);
                    QFAIL("accepted");
                } catch (const BvError &e) {
                    QCOMPARE(e.numero(), bv::db::ErrConversion);
                }
                // A refused insert leaves no row, in either round.
                QCOMPARE(stored(column.toUtf8().constData()), QStringList{});
            } else {
                EjecutarSql(sql, cadena);
                // Rows pile up across rounds, so the newest row is the last one.
                QCOMPARE(stored(column.toUtf8().constData()).last(), expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstEnlace)
#include "tst_enlace.moc"
