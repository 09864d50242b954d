// The tools' notification-area icon on a real X display with a tray (trayer): minimising hides
// the shell behind one icon, its menu offers "Cerrar aplicación", a left click restores the
// shell with its working window and removes the icon.
#include <QtTest>

#include "herramientatest.h"

#include "bandeja.h"
#include "capturas.h"
#include "marcoherramienta.h"

#include <QMenu>

using namespace bv::sqltools;

class XtstDbtoolsBandeja : public QObject
{
    Q_OBJECT

private slots:
    void minimizarARestaurar()
    {
        bv::test::TestTray bandeja;
        BV_START_TEST_TRAY(bandeja);

        HerramientaTest t;
        t.ajustes(QStringLiteral("N"));
        QVERIFY(IniciarHerramienta(Herramienta::Copias, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        QVERIFY(QTest::qWaitForWindowExposed(marco));
        for (int i = 0; i < 2; ++i) {
            marco->showMinimized();
            QTRY_VERIFY(marco->isHidden());
            QVERIFY(marco->iconoEnBandeja());
            QCOMPARE(marco->findChildren<QSystemTrayIcon *>().size(), 1);
            if (i == 0) {
                QTest::qWait(400);
                QVERIFY(bv::test::saveScreen(QStringLiteral("dbtools_bandeja")));
                emit marco->IconoBandeja->activated(QSystemTrayIcon::Context);
                QTRY_VERIFY(marco->mnu->isVisible());
                QVERIFY(QTest::qWaitForWindowExposed(marco->mnu));
                QTest::qWait(400);
                QVERIFY(bv::test::saveScreen(QStringLiteral("dbtools_bandeja_menu")));
                marco->mnu->hide();
            }
            emit marco->IconoBandeja->activated(QSystemTrayIcon::Trigger);
            QTRY_VERIFY(marco->isVisible());
            QVERIFY(!marco->iconoEnBandeja());
            QVERIFY(marco->trabajo()->isVisible());
        }
        marco->mnuCerrar->trigger();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
        bandeja.stop();
    }
};

QTEST_MAIN(XtstDbtoolsBandeja)
#include "xtst_dbtools_bandeja.moc"
