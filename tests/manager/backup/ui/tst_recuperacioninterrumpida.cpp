// A restore through the wizard whose process is killed halfway through a database leaves the
// live database as it was, and usable.
//
// The test starts itself again as the child that runs the wizard (BV_HIJO_RECUPERA set); the
// child stops for good once the restore's bar passes the middle, and the parent kills it there.

#include "../hijointerrumpido.h"

#include "archiver.h"
#include "controles.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "xpprogressbar.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>

namespace {

int childMain()
{
    const QStringList args = startChildFrom("BV_HIJO_RECUPERA");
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
        const QString cadena = createLargeDatabase(db, "Grande");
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

        const QString fallo = killChildAt(db, "BV_HIJO_RECUPERA", destino, "a medias", 120000);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));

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
