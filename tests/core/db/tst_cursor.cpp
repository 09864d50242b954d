// Results read as a cursor on the embedded engine: a recordset reads its rows a page at a time,
// other work on the database drains the pending rows first (so it runs and the recordset keeps
// the rows of its start), and the read lock of a big result does not outlive its first page.
#include "dbfixture.h"

#include "funcionessqlite.h"
#include "motorsqlite.h"

#include <QElapsedTimer>
#include <QThread>
#include <sqlite3.h>

namespace {

// The numbers of a recordset's rows, read to its end from where it stands.
QList<int> rest(Recordset &rs)
{
    QList<int> out;
    while (!rs.EOF_()) {
        out << rs.value(0).toInt();
        rs.MoveNext();
    }
    return out;
}

QList<int> range(int from, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i) out << from + i;
    return out;
}

// A connection of its own to a database file, as another program would write it.
struct RawWriter
{
    sqlite3 *db = nullptr;
    explicit RawWriter(const QString &file, int busyMs)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_busy_timeout(db, busyMs);
        bv::db::registerSqliteFunctions(db, QStringLiteral("Banco"));  // the tables' collations
    }
    ~RawWriter() { sqlite3_close(db); }
    int exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

} // namespace

class TstCursor : public QObject
{
    Q_OBJECT
    DbFixture *fx = nullptr;
    QString banco;

    void fill(int rows, const QString &table = QStringLiteral("big"))
    {
        EjecutarSql(QStringLiteral("CREATE TABLE %1 (n int NOT NULL PRIMARY KEY, t nvarchar(20) NULL)").arg(table), banco);
        bv::db::Transaction tx(banco);
        for (int i = 0; i < rows; ++i)
            EjecutarSql(QStringLiteral("INSERT INTO %1 VALUES (%2, 'fila %2')").arg(table).arg(i), banco);
        tx.commit();
    }
    QString file(const QString &database = QStringLiteral("Banco"))
    {
        return bv::db::SqliteEngine::databaseFile(appState().NomServidor, database);
    }

private slots:
    void init()
    {
        fx = new DbFixture;
        banco = DbFixture::create(QStringLiteral("Banco"));
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    void readsEveryRowInOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("a page less one") << Recordset::FirstPage - 1;
        QTest::newRow("a page") << Recordset::FirstPage;
        QTest::newRow("a page and one") << Recordset::FirstPage + 1;
        QTest::newRow("many pages") << 5000;
    }
    void readsEveryRowInOrder()
    {
        QFETCH(int, rows);
        fill(rows);
        const QString sql = QStringLiteral("SELECT n, t FROM big ORDER BY n");
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, banco);
        QCOMPARE(rest(rs), range(0, rows));
        QCOMPARE(rs.RecordCount(), qint64(rows));

        // the count is exact before any row is read, and reading goes on from the same place
        AbrirConsulta(rs, sql, adOpenForwardOnly, banco);
        QCOMPARE(rs.RecordCount(), qint64(rows));
        QCOMPARE(rest(rs), range(0, rows));

        // half read: a copy shares the position's rows, MoveFirst starts again
        AbrirConsulta(rs, sql, adOpenForwardOnly, banco);
        for (int i = 0; i < rows / 2; ++i) rs.MoveNext();
        Recordset copy = rs;
        QCOMPARE(rest(copy), range(rows / 2, rows - rows / 2));
        rs.MoveFirst();
        QCOMPARE(rest(rs), range(0, rows));
        QVERIFY_THROWS_EXCEPTION(BvError, rs.MoveNext());
    }

    void expressionTypesAsBefore()
    {
        fill(3);
        Recordset rs;
        AbrirConsulta(rs, "SELECT n + 1 AS uno, t + 'x' AS dos, GETDATE() AS hoy, NULL AS nada FROM big ORDER BY n",
                      adOpenForwardOnly, banco);
        QCOMPARE(rs.column(0).type, int(bv::db::adInteger));
        QCOMPARE(rs.column(1).type, int(bv::db::adVarWChar));
        QCOMPARE(rs.column(2).type, int(bv::db::adDBTimeStamp));
        QCOMPARE(rs.column(3).type, int(bv::db::adVarWChar));
        QCOMPARE(rs.value(2).typeId(), int(QMetaType::QDateTime));
    }

    void otherWorkWhileHalfRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert into the same table") << "INSERT INTO big VALUES (100000, 'nueva')";
        QTest::newRow("update of the rows read") << "UPDATE big SET n = n + 100000 WHERE n >= 2000";
        QTest::newRow("drop of another table") << "DROP TABLE otra";
        QTest::newRow("alter of another table") << "ALTER TABLE otra ADD extra int NULL";
        QTest::newRow("drop database") << "DROP DATABASE Suelta";
        QTest::newRow("a transaction") << "BEGIN TRANSACTION";
    }
    void otherWorkWhileHalfRead()
    {
        QFETCH(QString, sql);
        fill(5000);
        fill(3, QStringLiteral("otra"));
        DbFixture::create(QStringLiteral("Suelta"));
        Recordset rs;
        AbrirConsulta(rs, "SELECT n FROM big ORDER BY n", adOpenForwardOnly, banco);
        for (int i = 0; i < 1000; ++i) rs.MoveNext();
        EjecutarSql(sql, sql.startsWith("DROP DATABASE") ? DbFixture::master() : banco);
        QCOMPARE(rest(rs), range(1000, 4000));
        QCOMPARE(rs.RecordCount(), qint64(5000));
        if (sql.startsWith("BEGIN")) EjecutarSql("COMMIT TRANSACTION", banco);
        // the write is there for everyone, committed
        RawWriter other(file(), 2000);
        QCOMPARE(other.exec("INSERT INTO big VALUES (-1, 'otro programa')"), SQLITE_OK);
    }

    void detachWhileReadingAnAttachedDatabase()
    {
        // a statement naming more databases than can be attached at once detaches the others,
        // the one a pending recordset reads among them
        const QString otra = DbFixture::create(QStringLiteral("Lejana"));
        EjecutarSql("CREATE TABLE lejos (n int NOT NULL PRIMARY KEY)", otra);
        {
            bv::db::Transaction tx(otra);
            for (int i = 0; i < 3000; ++i) EjecutarSql(QStringLiteral("INSERT INTO lejos VALUES (%1)").arg(i), otra);
            tx.commit();
        }
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            names << QStringLiteral("Aux%1").arg(i);
            EjecutarSql("CREATE TABLE t (n int NULL)", DbFixture::create(names.last()));
        }
        Recordset rs;
        AbrirConsulta(rs, "SELECT n FROM Lejana.dbo.lejos ORDER BY n", adOpenForwardOnly, banco);
        rs.MoveNext();
        // (opened as recordsets too: opening reads no pending rows unless it must detach)
        for (const QString &n : std::as_const(names)) {
            Recordset other;
            AbrirConsulta(other, QStringLiteral("SELECT n FROM %1..t").arg(n), adOpenForwardOnly, banco);
            QVERIFY(other.EOF_());
        }
        QCOMPARE(rest(rs), range(1, 2999));
        // the database can go now
        EjecutarSql("DROP DATABASE Lejana", DbFixture::master());
        QVERIFY(!ExisteBaseDatos("LEJANA", DbFixture::master()));
    }

    void readLockEndsAfterTheFirstPageWhileEventsRun()
    {
        fill(50000);
        Recordset rs;
        AbrirConsulta(rs, "SELECT n FROM big ORDER BY n", adOpenForwardOnly, banco);
        QCOMPARE(rs.value(0).toInt(), 0);
        RawWriter other(file(), 10);
        // the statement is still open on the rows: another program cannot write yet
        QCOMPARE(other.exec("INSERT INTO big VALUES (-1, 'otro programa')"), SQLITE_BUSY);
        // the event loop turning, with no further row asked for, lets the writer in while the
        // recordset is still open (a lock held to the next fetch would keep it out for good)
        QElapsedTimer t;
        t.start();
        int rc = SQLITE_BUSY;
        while (rc == SQLITE_BUSY && t.elapsed() < 30000) {
            QCoreApplication::processEvents();
            rc = other.exec("INSERT INTO big VALUES (-1, 'otro programa')");
        }
        QCOMPARE(rc, SQLITE_OK);
        // the recordset still gives the rows of its start
        QCOMPARE(rest(rs), range(0, 50000));
    }

    void slowReaderWithoutEventLoop()
    {
        // no event loop turns: the next page read after a while reads the rest at once
        fill(5000);
        Recordset rs;
        AbrirConsulta(rs, "SELECT n FROM big ORDER BY n", adOpenForwardOnly, banco);
        RawWriter other(file(), 10);
        QCOMPARE(other.exec("INSERT INTO big VALUES (-1, 'otro programa')"), SQLITE_BUSY);
        QList<int> read;
        for (int i = 0; i < Recordset::FirstPage; ++i) {
            read << rs.value(0).toInt();
            rs.MoveNext();
        }
        QThread::msleep(400);
        QVERIFY(!rs.EOF_());
        QCOMPARE(other.exec("INSERT INTO big VALUES (-1, 'otro programa')"), SQLITE_OK);
        read << rest(rs);
        QCOMPARE(read, range(0, 5000));
    }

    void sameShapeWhilePending()
    {
        fill(3000);
        Recordset a, b;
        AbrirConsulta(a, "SELECT n FROM big WHERE n >= 10 ORDER BY n", adOpenForwardOnly, banco);
        a.MoveNext();
        AbrirConsulta(b, "SELECT n FROM big WHERE n >= 2500 ORDER BY n", adOpenForwardOnly, banco);
        QList<int> first, second;
        while (!a.EOF_() || !b.EOF_()) {
            if (!a.EOF_()) {
                first << a.value(0).toInt();
                a.MoveNext();
            }
            if (!b.EOF_()) {
                second << b.value(0).toInt();
                b.MoveNext();
            }
        }
        QCOMPARE(first, range(11, 2989));
        QCOMPARE(second, range(2500, 500));
        // and the shape runs again afterwards
        AbrirConsulta(a, "SELECT n FROM big WHERE n >= 2998 ORDER BY n", adOpenForwardOnly, banco);
        QCOMPARE(rest(a), range(2998, 2));
        QCOMPARE(DbFixture::rows("SELECT n FROM big WHERE n >= 2999 ORDER BY n", banco), QStringList{"2999"});
    }

    void errorAtALaterPage()
    {
        EjecutarSql("CREATE TABLE textos (n int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)", banco);
        {
            bv::db::Transaction tx(banco);
            for (int i = 0; i < 2000; ++i)
                EjecutarSql(QStringLiteral("INSERT INTO textos VALUES (%1, '%2')").arg(i).arg(i == 1500 ? "x" : QString::number(i)), banco);
            tx.commit();
        }
        const QString sql = QStringLiteral("SELECT CONVERT(int, v) AS v FROM textos WHERE n >= 0 ORDER BY n");
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, banco);
        QList<int> read;
        try {
            while (!rs.EOF_()) {
                read << rs.value(0).toInt();
                rs.MoveNext();
            }
            QFAIL("every row was read");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), bv::db::ErrConversion);
        }
        QCOMPARE(read, range(0, 1500));
        // the connection and the statement's shape go on working
        EjecutarSql("UPDATE textos SET v = '1500' WHERE n = 1500", banco);
        AbrirConsulta(rs, sql, adOpenForwardOnly, banco);
        QCOMPARE(rest(rs), range(0, 2000));
    }

    void errorMetByADrainIsRaisedByTheRecordset()
    {
        EjecutarSql("CREATE TABLE textos (n int NOT NULL PRIMARY KEY, v nvarchar(10) NULL)", banco);
        {
            bv::db::Transaction tx(banco);
            for (int i = 0; i < 1000; ++i)
                EjecutarSql(QStringLiteral("INSERT INTO textos VALUES (%1, '%2')").arg(i).arg(i == 700 ? "x" : QString::number(i)), banco);
            tx.commit();
        }
        Recordset rs;
        AbrirConsulta(rs, "SELECT CONVERT(int, v) AS v FROM textos ORDER BY n", adOpenForwardOnly, banco);
        EjecutarSql("INSERT INTO textos VALUES (5000, '5000')", banco);  // reads the rest first
        QList<int> read;
        QVERIFY_THROWS_EXCEPTION(BvError, read = rest(rs));
        QVERIFY(HayRegistros("SELECT n FROM textos WHERE n = 5000", banco));
    }

    void closeAllWhilePending()
    {
        fill(3000);
        Recordset rs;
        AbrirConsulta(rs, "SELECT n FROM big ORDER BY n", adOpenForwardOnly, banco);
        bv::db::engine().closeAll();
        QCOMPARE(rest(rs), range(0, 3000));
    }
};

QTEST_GUILESS_MAIN(TstCursor)
#include "tst_cursor.moc"
