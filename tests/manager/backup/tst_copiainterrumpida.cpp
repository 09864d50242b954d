// A database backup whose process is killed halfway leaves no file under the final name: an
// older copy of that name stays as it was, and none appears where there was none.
//
// The test starts itself again as the child that makes the backup (BV_HIJO_COPIA set).

#include "hijointerrumpido.h"

#include "clsbackuprestore.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <QtTest>

#include <cstdio>

namespace {

// Child: back the database up slowly, telling the parent when it is under way.
int childMain()
{
    const QStringList args = startChildFrom("BV_HIJO_COPIA");
    AppState &s = appState();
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
        createLargeDatabase(db, "Grande");
        bv::db::engine().closeAll();

        const QString target = db.tmp.path() + "/Grande.bak";
        if (older) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("copia anterior");
        }
        const QString fallo = killChildAt(db, "BV_HIJO_COPIA", target, "en marcha", 60000);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));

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
