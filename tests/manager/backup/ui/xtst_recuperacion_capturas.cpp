// Screenshots of what the restore wizard tells the user when a restore cannot finish: a company
// whose merge fails (nothing of the company changed), and a database another program holds
// (the wizard says it waits, then that the database is in use).
#include "appstate.h"
#include "basedatos.h"
#include "capturas.h"
#include "carpetacopias.h"
#include "controles.h"
#include "copiasasistente.h"
#include "dialogs.h"
#include "frmasisrec.h"
#include "motorsqlite.h"
#include "recuperacionmotor.h"
#include "widgetdialogs.h"
#include "xpprogressbar.h"

#include "copiastestdb.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <sqlite3.h>

class XtstRecuperacionCapturas : public QObject
{
    Q_OBJECT

    std::unique_ptr<CopiasTestDb> m_db;

    QString copiar(const QString &ambito)
    {
        bv::copias::PeticionCopia p;
        p.letra = QStringLiteral("C");
        p.ambito = ambito;
        p.empresas = {QStringLiteral("1")};
        p.destino = m_db->destino;
        bv::copias::PrepararCarpetaTrabajo();
        const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, {});
        return r.correcta ? r.nombreCopia + bv::copias::extensionCopia() : QString();
    }

    static QString rawFile(const QString &base)
    {
        return bv::db::SqliteEngine::databaseFile(appState().NomServidor, base);
    }

    // Runs the wizard on `archivo` with the file `fichero` ticked; every box is saved as
    // <prefijo>_<n> and answered with its default button. The texts of the boxes.
    QStringList recuperar(const QString &archivo, const QString &fichero, const QString &prefijo,
                          const std::function<void(FrmAsisRec &)> &mientras = {})
    {
        FrmAsisRec f;
        f.show();
        if (!QTest::qWaitForWindowExposed(&f)) return {};
        f.Txtdes->setText(m_db->destino);
        f.CmdSig->click();
        for (int i = 0; i < f.LstVdes->topLevelItemCount(); ++i)
            if (f.LstVdes->topLevelItem(i)->text(6) == bv::copias::SinExtensionCopia(archivo))
                f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(i));
        f.CmdSig->click();
        for (int i = 0; i < f.LstVrec->topLevelItemCount(); ++i)
            if (f.LstVrec->topLevelItem(i)->text(5) == fichero) f.LstVrec->topLevelItem(i)->setCheckState(0, Qt::Checked);
        QStringList cajas;
        QTimer vigia;
        vigia.setInterval(200);
        connect(&vigia, &QTimer::timeout, this, [&] {
            if (mientras) mientras(f);
            QWidget *caja = QApplication::activeModalWidget();
            if (!caja || caja == &f || !caja->isVisible()) return;
            QTest::qWait(150);
            QString texto;
            for (QLabel *l : caja->findChildren<QLabel *>())
                if (l->text().size() > texto.size()) texto = l->text();
            cajas << texto;
            bv::test::saveShot(caja, QStringLiteral("%1_%2").arg(prefijo).arg(cajas.size()));
            QTest::keyClick(caja, Qt::Key_Return);
        });
        vigia.start();
        f.CmdSig->click();
        vigia.stop();
        return cajas;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<CopiasTestDb>(QStringLiteral("copias"), QStringList{"BvCon"});
        bv::installWidgetDialogs();
    }
    void cleanup()
    {
        bv::setDialogProvider(nullptr);
        m_db.reset();
    }

    void empresaQueNoSeRecupera()
    {
        const QString cadena = bv::ConnectionString::build("S", "BvCon1", appState().NomServidor);
        EjecutarSql("INSERT INTO fpagos (fpa_cod, fpa_des) VALUES (7, 'Giro')", cadena);
        EjecutarSql("INSERT INTO mascarasconta VALUES (1, 1, 'copia')", appState().Conexiones.EmpreConta);
        const QString nombre = copiar(QStringLiteral("U"));
        QVERIFY(!nombre.isEmpty());
        bv::db::engine().closeAll();
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(rawFile("EmpreConta")).constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "CREATE TRIGGER rechazo BEFORE INSERT ON mascarasconta BEGIN SELECT RAISE(ABORT, 'rechazada'); END",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        const QStringList cajas = recuperar(nombre, QStringLiteral("EmpC-1"), QStringLiteral("recuperar_empresa_fallida"));
        QVERIFY2(!cajas.isEmpty() && cajas.last().contains(QStringLiteral("No se ha cambiado ningún dato de la empresa 1")),
                 qPrintable(cajas.join("\n---\n")));
    }

    void baseEnUso()
    {
        const QString nombre = copiar(QStringLiteral("T"));
        QVERIFY(!nombre.isEmpty());
        bv::db::engine().closeAll();
        sqlite3 *lector = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(rawFile("BvCon1")).constData(), &lector), SQLITE_OK);
        QCOMPARE(sqlite3_exec(lector, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
        const int limite = bv::db::restoreWaitLimit();
        bv::db::setRestoreWaitLimit(3000);
        bool esperando = false;
        const QStringList cajas = recuperar(nombre, QStringLiteral("EmpC-1"), QStringLiteral("recuperar_base_en_uso"),
                                            [&](FrmAsisRec &f) {
                                                if (esperando || !f.Lblpro->text().startsWith(QStringLiteral("Esperando")))
                                                    return;
                                                esperando = bv::test::saveShot(&f, QStringLiteral("recuperar_esperando"));
                                            });
        bv::db::setRestoreWaitLimit(limite);
        sqlite3_exec(lector, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lector);
        QVERIFY(esperando);
        QVERIFY2(!cajas.isEmpty() && cajas.last().contains(QStringLiteral("está en uso por otro programa")),
                 qPrintable(cajas.join("\n---\n")));
    }
};

QTEST_MAIN(XtstRecuperacionCapturas)
#include "xtst_recuperacion_capturas.moc"
