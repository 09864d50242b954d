// A database backup whose process is killed halfway leaves no file under the final name: an
// older copy of that name stays as it was, and none appears where there was none.
//
// The test starts itself again as the child that makes the backup (BV_HIJO_COPIA set).

#include "../shell/shelltestdb.h"

#include "clsbackuprestore.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

// Child: back the database up slowly, telling the parent when it is under way.
int childMain()
{
    const QStringList args = qEnvironmentVariable("BV_HIJO_COPIA").split(QLatin1Char('|'));
    qputenv("DEDAZIRE_DIR", args.value(0).toUtf8());
    bv::paths::setInstallFolder(args.value(1));
    AppState &s = appState();
    s.RutaInstalacion = args.value(1);
    s.NomServidor = args.value(2);
    s.AutenSql = QStringLiteral("S");
    CrearCadenasConexion();
    QWidget *none = nullptr;
    bool told = false;
    clsBackupRestore b;
    b.PercentComplete = [&](int p) {
        if (!told && p > 0 && p < 100) {
            std::printf("en marcha\n");
            std::fflush(stdout);
            told = true;
        }
        QThread::msleep(200);
    };
    Q_UNUSED(none);
    b.Connect(s.NomServidor, QStringLiteral("sa"), QStringLiteral("kd7243m"), false);
    b.BackupDatabaseToFile(QStringLiteral("Grande"), args.value(3));
    return 0;
}

} // namespace

class TstCopiaInterrumpida : public QObject
{
    Q_OBJECT

private slots:
    void killedBackupLeavesNoFile_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("no earlier copy") << false;
        QTest::newRow("earlier copy of the name") << true;
    }
    void killedBackupLeavesNoFile()
    {
        QFETCH(bool, older);
        ShellTestDb db;
        db.createDatabase("Grande");
        const QString cadena = bv::ConnectionString::build("S", "Grande", appState().NomServidor);
        EjecutarSql("CREATE TABLE t (id int NULL, texto nvarchar(600) NULL)", cadena);
        EjecutarSql("INSERT INTO t (id, texto) VALUES (1, N'" + QString(500, QChar(u'Ñ')) + "')", cadena);
        for (int i = 0; i < 14; ++i)  // 16384 rows, some 16 MB
            EjecutarSql("INSERT INTO t SELECT * FROM t", cadena);
        bv::db::engine().closeAll();

        const QString target = db.tmp.path() + "/Grande.bak";
        if (older) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("copia anterior");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BV_HIJO_COPIA", db.fixed + "|" + db.install + "|" + appState().NomServidor + "|" + target);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("en marcha") && child.state() == QProcess::Running && waited.elapsed() < 60000) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("en marcha"), child.readAllStandardError().constData());
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        if (older) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("copia anterior"));
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BV_HIJO_COPIA"))
        return childMain();
    TstCopiaInterrumpida t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_copiainterrumpida.moc"
