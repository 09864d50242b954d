// A restore through the wizard whose process is killed halfway through a database leaves the
// live database as it was, and usable.
//
// The test starts itself again as the child that runs the wizard (BV_HIJO_RECUPERA set); the
// child stops for good once the restore's bar passes the middle, and the parent kills it there.

#include "../../shell/shelltestdb.h"

#include "archiver.h"
#include "controles.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "xpprogressbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

int childMain()
{
    const QStringList args = qEnvironmentVariable("BV_HIJO_RECUPERA").split(QLatin1Char('|'));
    qputenv("DEDAZIRE_DIR", args.value(0).toUtf8());
    bv::paths::setInstallFolder(args.value(1));
    AppState &s = appState();
    s.RutaInstalacion = args.value(1);
    s.NomServidor = args.value(2);
    s.AutenSql = QStringLiteral("S");
    CrearCadenasConexion();
    bv::ScriptedDialogs dialogs;
    dialogs.messageAnswers = {6};
    FrmAsisRec f;
    f.show();
    f.Txtdes->setText(args.value(3));
    f.CmdSig->click();
    if (f.pagina() != 2 || f.LstVdes->topLevelItemCount() != 1)
        return 2;
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    f.CmdSig->click();
    if (f.pagina() != 3 || f.LstVrec->topLevelItemCount() != 1)
        return 3;
    f.LstVrec->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The restore lets window events run as its bar moves: past the middle, stop there.
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (f.pagina() == 4 && f.PBar->value() >= 50 && f.PBar->value() < 100) {
            std::printf("a medias\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
    });
    vigia.start();
    f.CmdSig->click();
    std::printf("terminada: %s\n", qPrintable(dialogs.texts().join(QLatin1Char('/'))));
    return 0;
}

} // namespace

class TstRecuperacionInterrumpida : public QObject
{
    Q_OBJECT

private slots:
    void killedRestoreLeavesLiveDatabase()
    {
        ShellTestDb db;
        db.createDatabase("Brivane", "brivane");
        db.createDatabase("Grande");
        const QString cadena = bv::ConnectionString::build("S", "Grande", appState().NomServidor);
        EjecutarSql("CREATE TABLE t (id int NULL, texto nvarchar(600) NULL)", cadena);
        EjecutarSql("INSERT INTO t (id, texto) VALUES (1, N'" + QString(500, QChar(u'Ñ')) + "')", cadena);
        for (int i = 0; i < 14; ++i)  // 16384 rows, some 16 MB
            EjecutarSql("INSERT INTO t SELECT * FROM t", cadena);
        // The copy: the database as it is now, in an all-databases archive.
        const QString bak = db.tmp.path() + "/Grande.bak";
        bv::db::engine().backup(bv::ConnectionString::parse(appState().Conexiones.Master), "Grande", bak);
        const QString destino = db.tmp.path() + "/copias";
        QVERIFY(QDir().mkpath(destino));
        QVERIFY(bv::archiver::writeZip(destino + "/CopTV.zip", {bak}));
        // The live database moves on.
        EjecutarSql("UPDATE t SET id = 2", cadena);
        EjecutarSql("INSERT INTO t (id, texto) VALUES (3, N'después')", cadena);
        bv::db::engine().closeAll();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BV_HIJO_RECUPERA", db.fixed + "|" + db.install + "|" + appState().NomServidor + "|" + destino);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("a medias") && child.state() == QProcess::Running && waited.elapsed() < 120000) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("a medias"), (out + child.readAllStandardError()).constData());
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        // The live database is the one before the restore, whole, and takes writes.
        Recordset rs;
        AbrirConsulta(rs, "SELECT count(*), min(id), max(id) FROM t", adOpenForwardOnly, cadena);
        QCOMPARE(rs.value(0).toInt(), 16385);
        QCOMPARE(rs.value(1).toInt(), 2);
        QCOMPARE(rs.value(2).toInt(), 3);
        CerrarConsulta(rs);
        EjecutarSql("INSERT INTO t (id, texto) VALUES (4, N'sigue')", cadena);
        AbrirConsulta(rs, "SELECT count(*) FROM t WHERE id = 4", adOpenForwardOnly, cadena);
        QCOMPARE(rs.value(0).toInt(), 1);
        CerrarConsulta(rs);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BV_HIJO_RECUPERA"))
        return childMain();
    TstRecuperacionInterrumpida t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recuperacioninterrumpida.moc"
