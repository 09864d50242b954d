// First-start setup: the data folder's local form, the attach of the shipped copies on a
// fresh embedded instance and on one that already has databases, a missing log copy, and
// the ConfMail table created or upgraded.
#include <QtTest>

#include "clock.h"
#include "dialogs.h"
#include "primerarranque.h"
#include "shelltestdb.h"

// Every test gets its own ShellTestDb through init and loses it in cleanup. The helpers below make
// shipped copies on a separate instance and read them back through a one-row marca table, so a
// check can tell a shipped database from one already on the server.
class TstPrimerArranque : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

    // Folder inside the installation that holds the ".mdf.cop" and "_log.ldf.cop" copies and that
    // should hold the attached ".mdf" files afterwards.
    QString datos() const { return db->install + "/datos"; }

    // Shipped copies made as the installation makes them: a database file of the engine
    // with ".cop" added, and its log copy.
    void ship(const QString &name, bool withLog = true)
    {
        ShellTestDb maker;  // another fixed folder: an instance of its own
        maker.createDatabase(name);
        const QString cs = bv::ConnectionString::build("S", name, appState().NomServidor);
        // The marca table holds the database's own name, so marca("Comun") gives "Comun" for the
        // shipped copy and "propia" for the database the server already had.
        EjecutarSql("CREATE TABLE marca (nombre nvarchar(20) NOT NULL PRIMARY KEY)", cs);
        EjecutarSql("INSERT INTO marca (nombre) VALUES (" + bv::sqlQuote(name) + ")", cs);
        // Connections are closed before the engine's data file is searched for and copied.
        bv::db::engine().closeAll();
        const QString file = findDataFile(maker.fixed, name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        // The data copy is named name + ".mdf.cop" whatever the engine file's extension is. The
        // log copy, when asked for, is only an empty file, because the tests care only whether it
        // exists.
        QVERIFY(QFile::copy(file, datos() + "/" + name + ".mdf.cop"));
        if (withLog) {
            QFile log(datos() + "/" + name + "_log.ldf.cop");
            QVERIFY(log.open(QIODevice::WriteOnly));
        }
        // Back to the instance under test.
        qputenv("DEDAZIRE_DIR", db->fixed.toUtf8());
        // The environment variable, install folder, appState path and a fresh closeAll all point
        // later calls back at the instance under test, away from maker's instance.
        bv::paths::setInstallFolder(db->install);
        appState().RutaInstalacion = db->install;
        bv::db::engine().closeAll();
    }
    // Walks every file under fixed + "/sql", subfolders included, and returns the first one whose
    // name before its last extension matches case-insensitively, so "empreconta" finds
    // "EmpreConta.mdf". It returns empty when nothing matches, and ship then fails naming the
    // database.
    static QString findDataFile(const QString &fixed, const QString &name)
    {
        QDirIterator it(fixed + "/sql", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (QFileInfo(f).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        return {};
    }
    // Returns the first row's nombre, or an empty string when the table has no rows.
    QString marca(const QString &name)
    {
        Recordset rs;
        AbrirConsulta(rs, "SELECT nombre FROM marca",
                      0, bv::ConnectionString::build("S", name, appState().NomServidor));
        return rs.EOF_() ? QString() : rs.value(0).toString();
    }

private slots:
    void init() { db = std::make_unique<ShellTestDb>(); }
    void cleanup() { db.reset(); }

    // RutaLocalDatos gives a UNC path whose share is a single letter as that drive, so
    // "\\SERVIDOR\D\dedazire\datos" becomes "D:\dedazire\datos". Other shares, a bare machine or
    // share, and relative paths give empty. Local drive paths and Unix paths come back unchanged.
    void localPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("local");
        QTest::newRow("share named after a drive") << "\\\\SERVIDOR\\D\\dedazire\\datos" << "D:\\dedazire\\datos";
        QTest::newRow("share named datos") << "\\\\SERVIDOR\\datos\\x" << "";
        QTest::newRow("local drive path") << "C:\\dedazire\\datos" << "C:\\dedazire\\datos";
        QTest::newRow("machine only") << "\\\\SERVIDOR" << "";
        QTest::newRow("share without folder") << "\\\\SERVIDOR\\D" << "";
        QTest::newRow("relative") << "datos" << "";
        QTest::newRow("path of this machine") << "/srv/gestor/datos" << "/srv/gestor/datos";
    }
    void localPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, local);
        QCOMPARE(RutaLocalDatos(path), local);
    }

    // After the first attach, each database answers with its own name and has an ".mdf" beside its
    // copies. The second call finds them all attached and shows nothing.
    void freshInstanceGetsEveryShippedDatabase()
    {
        for (const char *n : {"Comun", "Brivane", "empreconta", "empresas"})
            ship(n);
        bv::ScriptedDialogs d;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        for (const char *n : {"Comun", "Brivane", "empreconta", "empresas"}) {
            QVERIFY(ExisteBaseDatos(n, appState().Conexiones.Master));
            QCOMPARE(marca(n), QString(n));
            QVERIFY(QFile::exists(datos() + "/" + n + ".mdf"));
        }
        // A second start does nothing.
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY(d.texts().isEmpty());
    }

    // A database already on the server keeps its own row, and its shipped copy yields no
    // Comun.mdf. The shipped Brivane beside it is attached all the same.
    void databaseAlreadyOnServerIsLeftAlone()
    {
        db->createDatabase("Comun");
        EjecutarSql("CREATE TABLE marca (nombre nvarchar(20) NULL)",
                    bv::ConnectionString::build("S", "Comun", appState().NomServidor));
        EjecutarSql("INSERT INTO marca (nombre) VALUES ('propia')",
                    bv::ConnectionString::build("S", "Comun", appState().NomServidor));
        ship("Comun");
        ship("Brivane");
        bv::ScriptedDialogs d;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY(d.texts().isEmpty());
        QCOMPARE(marca("Comun"), QString("propia"));
        QVERIFY(!QFile::exists(datos() + "/Comun.mdf"));
        QCOMPARE(marca("Brivane"), QString("Brivane"));
    }

    // Comun's missing log gives exactly one message naming it, leaves neither its data file nor an
    // attached database, and Brivane waits too.
    void missingLogCopyIsReportedAndLeavesNothing()
    {
        ship("Comun", false);
        ship("Brivane");
        bv::ScriptedDialogs d;
        QVERIFY(!AdjuntarBasesDatos(appState().NomServidor));
        QCOMPARE(d.standards.size(), 1);
        QVERIFY(d.standards.first().text.contains("Comun"));
        QVERIFY(!QFile::exists(datos() + "/Comun.mdf"));
        QVERIFY(!ExisteBaseDatos("Comun", appState().Conexiones.Master));
        // Comun failed: the rest waits.
        QVERIFY(!ExisteBaseDatos("Brivane", appState().Conexiones.Master));

        // The log copy arrives: the next start attaches everything.
        QFile log(datos() + "/Comun_log.ldf.cop");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        // Messages from the failed run are dropped, so the next check sees only the second call's.
        d.clear();
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        QVERIFY(d.texts().isEmpty());
        QVERIFY(ExisteBaseDatos("Comun", appState().Conexiones.Master));
        QVERIFY(ExisteBaseDatos("Brivane", appState().Conexiones.Master));
    }

    // Each row leaves one half of the pair alone in the data folder, next to the shipped copies.
    void loneDataFileIsKeptAndTold_data()
    {
        QTest::addColumn<QString>("lone");
        QTest::newRow("data file without its log") << "Comun.mdf";
        QTest::newRow("log file without its data file") << "Comun_log.ldf";
    }
    void loneDataFileIsKeptAndTold()
    {
        // A file of the pair found alone may hold a firm's data: it is not deleted but kept
        // under a dated name, the user is told where, and the shipped database takes its place.
        QFETCH(QString, lone);
        // The clock is fixed so the kept file's name, built below from that moment, is known in
        // advance.
        bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 5, 7)));
        ship("Comun");
        QFile stray(datos() + "/" + lone);
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("datos de la empresa");
        stray.close();
        bv::ScriptedDialogs d;
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
        // The clock is reset straight after the attach, before the checks that may end the test
        // early.
        bv::Clock::reset();
        const QString kept = lone + ".apartado-20120314-100507";
        QFile aside(datos() + "/" + kept);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("datos de la empresa"));
        QCOMPARE(d.standards.size(), 1);
        QVERIFY2(d.standards.first().text.contains("se ha guardado como " + kept), qPrintable(d.standards.first().text));
        QCOMPARE(marca("Comun"), QString("Comun"));
    }

    void unreachableServerIsReported()
    {
        ship("Comun");
        // The master connection and the server name both point at a machine that is not the test
        // instance, so the attach fails with exactly one message.
        appState().Conexiones.Master =
            "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=x;"
            "Initial Catalog=master;Data Source=OTRAMAQUINA\\BRIVANE";
        bv::ScriptedDialogs d;
        QVERIFY(!AdjuntarBasesDatos("OTRAMAQUINA\\BRIVANE"));
        QCOMPARE(d.standards.size(), 1);
    }

    // The first call creates ConfMail with CodUsu. An older four-column table with one row then
    // gets Portal '0', Apli 'G' and CodUsu '001' added while Email is kept. A third call on the
    // current table shows nothing.
    void confMailCreatedThenUpgraded()
    {
        db->createDatabase("Brivane");
        const QString &cs = appState().Conexiones.Principal;
        bv::ScriptedDialogs d;
        ActualizarConfMail();
        QVERIFY(d.texts().isEmpty());
        QVERIFY(ExisteColumna("ConfMail", "CodUsu", cs));

        // An older table with rows: the columns are added, the rows become the administrator's.
        EjecutarSql("DROP TABLE ConfMail", cs);
        EjecutarSql("CREATE TABLE ConfMail ([Email] [nvarchar] (50) NULL, [Smtp] [nvarchar] (50) NULL, "
                    "[Outlook] [nvarchar] (1) NULL, [VisMsg] [nvarchar] (1) NULL)", cs);
        EjecutarSql("INSERT INTO ConfMail (Email, Smtp) VALUES ('a@b.es', 'smtp.b.es')", cs);
        ActualizarConfMail();
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        Recordset rs;
        AbrirConsulta(rs, "SELECT Portal, Apli, CodUsu, Email FROM ConfMail", 0, cs);
        QVERIFY(!rs.EOF_());
        QCOMPARE(rs.value("Portal").toString(), QString("0"));
        QCOMPARE(rs.value("Apli").toString(), QString("G"));
        QCOMPARE(rs.value("CodUsu").toString(), QString("001"));
        QCOMPARE(rs.value("Email").toString(), QString("a@b.es"));
        // The query is closed before the next ActualizarConfMail works on the same table.
        CerrarConsulta(rs);
        // Already current: nothing changes.
        ActualizarConfMail();
        QVERIFY(d.texts().isEmpty());
    }
};

// QTEST_MAIN builds the application and runs each private slot in turn, with init before it and
// cleanup after it.
QTEST_MAIN(TstPrimerArranque)
#include "tst_primerarranque.moc"
