// Screenshots of the agenda's main window with its form, the task editor (new and with a
// note), the availability grid and a sliding alert, on a real X display. Pictures go to
// $BV_SHOTS_DIR (the build's screenshots folder when unset).

#include "capturas.h"
#include "agendatestdb.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "editornota.h"
#include "frmagenda.h"
#include "frmalert.h"
#include "frmdispo.h"
#include "frmini1.h"
#include "frmtarea.h"

#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

class XtstAgendaVentanas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ventanas();
    void tareaNocturna();

private:
    void guardar(QWidget *w, const QString &nombre)
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(150);
        const QPixmap pm = w->grab();
        QVERIFY(!pm.isNull());
        QVERIFY(bv::test::saveShot(pm, nombre));
    }
};

void XtstAgendaVentanas::initTestCase()
{
    bv::test::shotsDir();
}

void XtstAgendaVentanas::ventanas()
{
    AgendaTestDb db;
    bv::Clock::setFixed(QDateTime(QDate::currentDate(), QTime(10, 0)));
    const QString hoy = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    auto tarea = [&](int id, const QString &ini, const QString &fin, const QString &asunto, const QString &aviso) {
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,Fecha_aviso,Nota) "
                                   "VALUES (%1,'001','%2','%3 %4:00','%3 %5:00','%6',15,'P','%3 %4:00','<p><b>Llevar</b> el modelo 303</p>')")
                        .arg(id).arg(asunto, hoy, ini, fin, aviso));
    };
    tarea(1, "09:00", "10:00", "Reunión con el cliente", "0");
    tarea(2, "09:30", "11:00", "Revisar declaración trimestral", "1");
    tarea(3, "12:00", "13:30", "Llamar a la gestoría", "0");
    bv::agenda::setCarpetaPrograma(db.dir.path());
    Frmini1::setBandejaForzada(0);

    Frmini1 w;
    auto *agenda = new FrmAgenda(&w);
    w.setVista(agenda);
    w.resize(1200, 800);
    w.show();
    // The alert the load's check slid up, held on screen while the windows are looked at (it
    // goes after three seconds, less than a loaded machine may take to show the main window).
    FrmAlert *alerta = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<FrmAlert *>(t); a && a->isVisible())
            alerta = a;
    QVERIFY(alerta);
    alerta->tmrAlert->setInterval(60000);
    guardar(&w, QStringLiteral("agenda_principal.png"));
    QVERIFY(w.botones[10]->isVisible());

    QTRY_VERIFY(!alerta->tmrOpen->isActive());
    guardar(alerta, QStringLiteral("agenda_alerta.png"));
    // X reports the last steps of the slide a little after they are asked for.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_COMPARE(alerta->geometry().bottomRight(), pantalla.bottomRight());

    // The task editor, new and existing.
    bv::agenda::setEjecutorEditor([this](FrmTarea &f) {
        f.show();
        if (f.Nueva) {
            guardar(&f, QStringLiteral("agenda_tarea_nueva.png"));
        } else {
            f.activar();
            guardar(&f, QStringLiteral("agenda_tarea.png"));
            // The availability grid of that day.
            QTimer::singleShot(300, [this] {
                auto *d = qobject_cast<FrmDispo *>(QApplication::activeModalWidget());
                QVERIFY(d);
                d->Flex->setRangeSelected(QTableWidgetSelectionRange(8, 1, 11, 1), true);
                guardar(d, QStringLiteral("agenda_disponibilidad.png"));
                d->CmdSal->click();
            });
            f.Disponibilidad();
        }
        f.close();
        return 0;
    });
    w.GestionarTarea(true);
    w.Modificar(QDateTime(QDate::currentDate(), QTime(9, 30)), 2, true);
    bv::agenda::setEjecutorEditor({});
    Frmini1::setBandejaForzada(-1);
    bv::Clock::reset();
}

void XtstAgendaVentanas::tareaNocturna()
{
    // A task from 23:00 to 01:00 of the next day opens with its own hours and its end day.
    AgendaTestDb db;
    db.ejecutar(QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,"
                               "Fecha_aviso,Nota) VALUES (1,'001','Guardia de cierre del trimestre','15/03/2026 23:00:00',"
                               "'16/03/2026 01:00:00','1',30,'P','15/03/2026 23:00:00','<p>Copias antes de las 01:00</p>')"));
    FrmTarea f;
    f.Id = 1;
    f.cargar(db.dir.path());
    f.show();
    QTRY_VERIFY(f.LblDiaFin->isVisible());
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("23:00"));
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("01:00"));
    QVERIFY(f.rect().contains(f.LblDiaFin->geometry()));
    guardar(&f, QStringLiteral("agenda_tarea_nocturna.png"));
}

QTEST_MAIN(XtstAgendaVentanas)
#include "xtst_agenda_ventanas.moc"
