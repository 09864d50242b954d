// The notification-area icon on a real X display with a tray (trayer): minimising hides the
// main window behind the icon, a reminder switches the icon, a left click restores the window.
// The screen with the icon (tray at the top right) goes to the screenshots folder (tests/support/capturas.h).

#include "bandeja.h"
#include "capturas.h"
#include "agendatestdb.h"
#include "clock.h"
#include "frmalert.h"
#include "frmini1.h"

#include <QDir>
#include <QScreen>

class XtstAgendaBandeja : public QObject
{
    Q_OBJECT

private slots:
    void minimizarARestaurar();
};

void XtstAgendaBandeja::minimizarARestaurar()
{
    bv::test::TestTray bandeja;
    BV_START_TEST_TRAY(bandeja);

    AgendaTestDb db;
    bv::Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    QTemporaryDir carpeta;
    bv::agenda::setCarpetaPrograma(carpeta.path());
    Frmini1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    QTRY_VERIFY(w.isHidden());
    QVERIFY(w.iconoEnBandeja());
    QVERIFY(w.IconoBandeja->isVisible());

    // A due reminder while hidden: the reminder icon.
    db.ejecutar(QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,Fecha_aviso) "
                               "VALUES (1,'001','A','15/03/2026 09:30:00','15/03/2026 12:00:00','1',15,'P','15/03/2026 09:30:00')"));
    w.ComprobarAvisos();
    QCOMPARE(w.IconoBandeja->icon().pixmap(16).toImage(), w.iconoAviso().pixmap(16).toImage());
    QTest::qWait(400);
    QVERIFY(bv::test::saveScreen(QStringLiteral("agenda_bandeja")));

    emit w.IconoBandeja->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(w.isVisible());
    QVERIFY(!w.iconoEnBandeja());

    for (QWidget *t : QApplication::topLevelWidgets())
        if (qobject_cast<FrmAlert *>(t))
            delete t;
    bv::agenda::setCarpetaPrograma({});
    bv::Clock::reset();
    bandeja.stop();
}

QTEST_MAIN(XtstAgendaBandeja)
#include "xtst_agenda_bandeja.moc"
