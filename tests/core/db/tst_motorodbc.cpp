// The ODBC engine without a server: the connection string it builds, the statements it sends,
// the driver it loads and the error of a server that does not answer.
#include "basedatos.h"
#include "dialogs.h"
#include "motorodbc.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QtTest>

class TstMotorOdbc : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { bv::db::resetEngineChoice(); }

    void connectionString_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("odbc");
        QTest::newRow("administrator login")
            << "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=kd7243m;Initial Catalog=Brivane;"
               "Data Source=SERVIDOR\\BRIVANE"
            << "DRIVER={FreeTDS};SERVER=SERVIDOR\\BRIVANE;DATABASE=Brivane;UID=sa;PWD={kd7243m};TDS_Version=7.4;"
               "ClientCharset=UTF-8;";
        QTest::newRow("integrated login, no database")
            << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data Source=(local)\\SQL"
            << "DRIVER={FreeTDS};SERVER=localhost\\SQL;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8;";
        QTest::newRow("default instance")
            << "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=a}b;Initial Catalog=master;Data Source=."
            << "DRIVER={FreeTDS};SERVER=localhost;DATABASE=master;UID=sa;PWD={a}}b};TDS_Version=7.4;ClientCharset=UTF-8;";
    }
    void connectionString()
    {
        QFETCH(QString, system);
        QFETCH(QString, odbc);
        QCOMPARE(bv::db::OdbcEngine::odbcConnectionString(bv::ConnectionString::parse(system)), odbc);
    }

    void statements()
    {
        QCOMPARE(bv::db::OdbcEngine::sessionStatements(), QStringList{"SET DATEFORMAT dmy"});
        QCOMPARE(bv::db::OdbcEngine::backupStatement("Brivane", "C:\\copias\\Brivane_C.bak"),
                 QString("BACKUP DATABASE [Brivane] TO DISK = N'C:\\copias\\Brivane_C.bak' WITH INIT, CHECKSUM"));
        QCOMPARE(bv::db::OdbcEngine::verifyStatement("C:\\o'k.bak"),
                 QString("RESTORE VERIFYONLY FROM DISK = N'C:\\o''k.bak' WITH CHECKSUM"));
        QCOMPARE(bv::db::OdbcEngine::restoreStatement("Ren]ta", "C:\\o'k.bak"),
                 QString("RESTORE DATABASE [Ren]]ta] FROM DISK = N'C:\\o''k.bak' WITH REPLACE"));
    }

    // What a restore sends: the copy verified with its checksums before the database is
    // replaced; a copy written without checksums (the server's message 3187) verified without
    // them; a copy the server finds damaged replaces nothing.
    void restoreStatements_data()
    {
        QTest::addColumn<QString>("refusal");  // the server's message number for the checksum verification
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("withChecksum");
        const QString verify = "RESTORE VERIFYONLY FROM DISK = N'C:\\copias\\Renta10.bak'";
        const QString restore = "RESTORE DATABASE [Renta10] FROM DISK = N'C:\\copias\\Renta10.bak' WITH REPLACE";
        QTest::newRow("copy with checksums") << "" << QStringList{verify + " WITH CHECKSUM", restore} << true << true;
        QTest::newRow("copy made without checksums")
            << "3187" << QStringList{verify + " WITH CHECKSUM", verify, restore} << true << false;
        QTest::newRow("damaged copy") << "3241" << QStringList{verify + " WITH CHECKSUM"} << false << false;
    }
    void restoreStatements()
    {
        QFETCH(QString, refusal);
        QFETCH(QStringList, sent);
        QFETCH(bool, restored);
        QFETCH(bool, withChecksum);
        QStringList seen;
        auto send = [&](const QString &sql) {
            seen << sql;
            if (!refusal.isEmpty() && sql.endsWith("WITH CHECKSUM"))
                throw BvError(bv::db::ErrSentencia, "ODBC", "RESTORE VERIFYONLY is terminating abnormally.", refusal);
        };
        try {
            const bv::db::CopyCheck check = bv::db::OdbcEngine::restoreWith(send, "Renta10", "C:\\copias\\Renta10.bak");
            QVERIFY(restored);
            QCOMPARE(check == bv::db::CopyCheck::Checksum, withChecksum);
        } catch (const BvError &) {
            QVERIFY(!restored);
        }
        QCOMPARE(seen, sent);
    }

    void driverLoads()
    {
        QVERIFY(QSqlDatabase::isDriverAvailable("QODBC"));
    }

    // Nothing answers on the server's port (1433 of this machine): the connection fails with the missing-server error, soon.
    void unreachableServer()
    {
        bv::db::OdbcEngine::setLoginTimeout(3);
        bv::db::setEngineKind(bv::db::EngineKind::Odbc);
        QElapsedTimer t;
        t.start();
        try {
            bv::ConnectionString cs = bv::ConnectionString::parse("User ID=sa;Password=x;Data Source=127.0.0.1");
            bv::db::engine().connect(cs);
            QFAIL("connected");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), bv::db::ErrConexion);
            // a Spanish sentence naming the server, the driver's text in brackets
            QVERIFY2(e.descripcion().startsWith(QStringLiteral("No se puede conectar con el servidor SQL 127.0.0.1: ")),
                     qPrintable(e.descripcion()));
            QVERIFY(e.descripcion().endsWith(QLatin1Char(']')));
        }
        QVERIFY(t.elapsed() < 20000);
        // the connection test reports it and answers False
        bv::ScriptedDialogs d;
        QVERIFY(!ProbarConexion("127.0.0.1", "S"));
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages[0].flags, 16);
    }
};

QTEST_GUILESS_MAIN(TstMotorOdbc)
#include "tst_motorodbc.moc"
