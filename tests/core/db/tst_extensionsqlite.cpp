// The engine's collations and functions loaded into the standard sqlite3 shell: a copy made by
// the engine opens there, passes the integrity check and answers queries on Spanish-collated
// columns as the engine does.
#include "dbfixture.h"
#include "rutasprueba.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The AddressSanitizer runtime this test runs with, if any (the sanitizer build): an
// extension built that way loads into the shell only with the same runtime preloaded.
QString sanitizerRuntime()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at >= 0 && line.contains("/libasan.so"))
            return QString::fromLocal8Bit(line.mid(at));
    }
    return {};
}

// Runs the sqlite3 shell on `file` with `script` on its input; the output (errors included).
// The user's ~/.sqliterc is not read: its settings (headers, column mode) would change the output.
QString shell(const QString &file, const QString &script)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (const QString runtime = sanitizerRuntime(); !runtime.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), runtime);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")); // the shell's, not ours
        p.setProcessEnvironment(env);
    }
    p.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
            {QStringLiteral("-init"), QStringLiteral("/dev/null"), QStringLiteral("-batch"), file});
    if (!p.waitForStarted()) return QStringLiteral("sqlite3 did not start");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAll()).trimmed();
}

} // namespace

class TstExtensionSqlite : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString copy;

private slots:
    void init()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 shell is not installed (scripts/setup installs it)");
        fx = std::make_unique<DbFixture>();
        const QString brivane = DbFixture::create(QStringLiteral("Brivane"));
        EjecutarSql("CREATE TABLE usuarios (usu nvarchar(3) NOT NULL, nom nvarchar(30) NULL, alta datetime NULL)", brivane);
        EjecutarSql("CREATE INDEX IX_usuarios_nom ON usuarios (nom)", brivane);
        for (const char *v : {"('001', N'Núñez', '01/02/2010')", "('002', N'Nuno', '15/01/2010')", "('003', N'nuñez', NULL)",
                              "('004', N'Ñu', '03/03/2009')", "('005', N'Nz', NULL)"})
            EjecutarSql(QStringLiteral("INSERT INTO usuarios (usu, nom, alta) VALUES ") + QString::fromUtf8(v), brivane);
        copy = fx->dir.path() + QStringLiteral("/Brivane_C.bak");
        bv::db::engine().backup(bv::ConnectionString::parse(DbFixture::master()), QStringLiteral("Brivane"), copy);
    }
    void cleanup() { fx.reset(); }

    // Without the extension the shell cannot read the collated columns; with it, the copy is
    // whole, equality ignores case (not accents), and ñ sorts after n and before o.
    void shellReadsCopy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integrity check") << "PRAGMA integrity_check;" << "ok";
        QTest::newRow("equal without regard to case, accents count")
            << "SELECT usu FROM usuarios WHERE nom IN ('NÚÑEZ', 'nuno') ORDER BY usu;" << "001\n002";
        QTest::newRow("Spanish order, ñ after n") << "SELECT nom FROM usuarios WHERE usu <> '003' ORDER BY nom;"
                                                  << "Nuno\nNúñez\nNz\nÑu";
        QTest::newRow("range on the indexed column") << "SELECT count(*) FROM usuarios WHERE nom > 'n';" << "5";
        QTest::newRow("engine function") << "SELECT bv_year(alta) FROM usuarios WHERE usu = '001';" << "2010";
    }
    void shellReadsCopy()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QString extension = bv::test::binaryPath(QStringLiteral("/core/db/extension/bvsqlite"));
        QCOMPARE(shell(copy, QStringLiteral(".load ") + extension + QStringLiteral("\n") + sql), expected);
    }

    void shellWithoutExtensionCannot()
    {
        QVERIFY2(shell(copy, QStringLiteral("SELECT nom FROM usuarios ORDER BY nom;")).contains("no such collation sequence: BV_ES"),
                 "the copy's text columns use the engine's collation");
    }
};

QTEST_GUILESS_MAIN(TstExtensionSqlite)
#include "tst_extensionsqlite.moc"
