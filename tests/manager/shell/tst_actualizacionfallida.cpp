// A staged manager that the self-updater could not put in place is not offered again at the
// next start (no offer, fail, restart loop) until another file is staged.

#include "arranque.h"
#include "singleinstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstActualizacionFallida : public QObject
{
    Q_OBJECT

private slots:
    void noSeOfreceDeNuevo()
    {
        QTemporaryDir inst, fija;
        qputenv("DEDAZIRE_DIR", fija.path().toUtf8());
        auto escribir = [](const QString &ruta, const QDateTime &fecha) {
            QDir().mkpath(QFileInfo(ruta).absolutePath());
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QVERIFY(f.setFileTime(fecha, QFileDevice::FileModificationTime));
        };
        const QDateTime ahora = QDateTime::currentDateTime();
        escribir(inst.filePath(QStringLiteral("rovevuzu")), ahora.addDays(-2));
        const QString preparado = inst.filePath(QStringLiteral("dovirizovir/rovevuzu.exe"));
        escribir(preparado, ahora.addDays(-1));
        QCOMPARE(bv::newerStagedManager(inst.path()), preparado);
        bv::recordFailedUpdate(preparado);
        QCOMPARE(bv::newerStagedManager(inst.path()), QString());
        // A new download is offered again.
        escribir(preparado, ahora);
        QCOMPARE(bv::newerStagedManager(inst.path()), preparado);
    }
};

QTEST_MAIN(TstActualizacionFallida)
#include "tst_actualizacionfallida.moc"
