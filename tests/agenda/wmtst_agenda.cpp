// The agenda under a window manager, as on a desktop: minimised while the task editor asks
// whether to keep an overlapping task, it keeps the editor, the question and what was typed;
// brought back, the answer saves the task. Minimised with the editor open, a click on its
// notification-area icon (trayer) brings it back with the editor, and a reminder that came due
// meanwhile is shown once the editor closes. Screenshots of the screen go to the screenshots
// folder.

#include "agendatestdb.h"
#include "bandeja.h"
#include "capturas.h"
#include "escritorio.h"
#include "clock.h"
#include "controles.h"
#include "formularios.h"
#include "frmagenda.h"
#include "frmalert.h"
#include "frmini1.h"
#include "frmtarea.h"
#include "msgfrm.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>

// Counts the sliding alerts that come on the screen.
class AlertasVistas : public QObject
{
public:
    int vistas = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<FrmAlert *>(o))
            ++vistas;
        return false;
    }
};

// Which window has the focus, for a failure's message.
static QString ventanaActiva()
{
    const QWidget *activa = QApplication::activeWindow();
    return activa ? QStringLiteral("activa: %1 '%2'").arg(QLatin1String(activa->metaObject()->className()),
                                                           activa->windowTitle())
                  : QStringLiteral("ninguna ventana del programa activa");
}

class WmtstAgenda : public QObject
{
    Q_OBJECT

private slots:
    void minimiseWhileAskingAboutAnOverlap()
    {
        AgendaTestDb db;
        const QDate hoy = QDate::currentDate();
        bv::Clock::setFixed(QDateTime(hoy, QTime(8, 0)));
        const QString dia = hoy.toString(QStringLiteral("dd/MM/yyyy"));
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,"
                                   "Fecha_aviso) VALUES (1,'001','Reunión','%1 09:00:00','%1 10:00:00','0',15,'P',"
                                   "'%1 09:00:00')")
                        .arg(dia));
        bv::agenda::setCarpetaPrograma(db.dir.path());
        Frmini1::setBandejaForzada(1);
        Frmini1 w;
        w.setVista(new FrmAgenda(&w));
        w.restaurar();
        w.show();
        QVERIFY(bv::test::esperarEnUso(&w));

        QPointer<FrmTarea> editor;
        QPointer<MsgFrm> pregunta;
        bool visto = false;
        // Once the editor is up: type, and save into the overlap question.
        QTimer::singleShot(500, this, [&] {
            editor = qobject_cast<FrmTarea *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editor->TxtAsun->setText(QStringLiteral("Cierre del trimestre"));
            editor->CmbC->setCurrentText(QStringLiteral("09:30"));
            editor->CmbT->setCurrentText(QStringLiteral("10:30"));
            // With the question open: minimise, come back from the notification area, answer.
            QTimer::singleShot(500, this, [&] {
                pregunta = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
                QVERIFY(pregunta);
                QVERIFY(bv::test::saveScreen("wm_agenda_solapa"));
                w.setWindowState(Qt::WindowMinimized);
                QTRY_VERIFY(w.iconoEnBandeja());
                QTest::qWait(300);
                QVERIFY(editor);
                QVERIFY(pregunta);
                QCOMPARE(editor->TxtAsun->text(), QStringLiteral("Cierre del trimestre"));
                w.mensajeBandeja(QSystemTrayIcon::Trigger);
                QTRY_VERIFY(w.isVisible());
                QTRY_VERIFY(pregunta && pregunta->isVisible());
                QVERIFY(bv::test::saveScreen("wm_agenda_solapa_vuelta"));
                visto = true;
                QVERIFY(pregunta->PressAccessKey(Qt::Key_S));
            });
            editor->BtnGrabar->trigger();
        });
        w.GestionarTarea(true);
        QVERIFY(visto);
        QVERIFY(HayRegistros(QStringLiteral("SELECT id FROM tareas WHERE Asunto = 'Cierre del trimestre'"),
                             AgendaTestDb::cadena()));
        Frmini1::setBandejaForzada(-1);
        bv::Clock::reset();
    }

    void trayIconBringsBackTheEditorAndTheReminder()
    {
        bv::test::TestTray bandeja;
        BV_START_TEST_TRAY(bandeja);
        AgendaTestDb db;
        const QDate hoy = QDate::currentDate();
        const QString dia = hoy.toString(QStringLiteral("dd/MM/yyyy"));
        bv::Clock::setFixed(QDateTime(hoy, QTime(8, 0)));
        // Its reminder comes due at 08:30, while the editor is open.
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,"
                                   "Fecha_aviso) VALUES (1,'001','Llamar a Hacienda','%1 08:30:00','%1 12:00:00','1',15,"
                                   "'P','%1 08:30:00')")
                        .arg(dia));
        bv::agenda::setCarpetaPrograma(db.dir.path());
        Frmini1 w;
        w.setVista(new FrmAgenda(&w));
        w.restaurar();
        w.show();
        QVERIFY(bv::test::esperarEnUso(&w));
        QVERIFY(!w.botones[10]->isVisible());

        AlertasVistas alertas;
        qApp->installEventFilter(&alertas);
        QPointer<FrmTarea> editor;
        bool visto = false;
        QTimer::singleShot(500, this, [&] {
            editor = qobject_cast<FrmTarea *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            // Should the editor stay out of reach, it is closed here: the test fails, not hangs.
            QTimer::singleShot(20000, editor, [&editor] { editor->reject(); });
            // A new task's editor stands in the middle of the agenda.
            QWidget *agenda = w.vista()->formulario();
            QTRY_VERIFY(editor->isVisible());
            const QPoint desvio = editor->frameGeometry().center() - agenda->mapToGlobal(agenda->rect().center());
            QVERIFY2(desvio.manhattanLength() <= 40, qPrintable(QStringLiteral("%1,%2").arg(desvio.x()).arg(desvio.y())));
            editor->TxtAsun->setText(QStringLiteral("Cierre del trimestre"));
            w.setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(w.iconoEnBandeja());
            QTRY_VERIFY(w.isHidden());
            bv::Clock::setFixed(QDateTime(hoy, QTime(8, 31)));
            // A left click on the icon, once the tray has taken it in.
            const auto icono = []() -> QWidget * {
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (t->inherits("QSystemTrayIconSys") && t->isVisible())
                        return t;
                return nullptr;
            };
            QTRY_VERIFY(icono());
            QVERIFY(bv::test::saveScreen("wm_agenda_bandeja_editor"));
            QTest::mouseClick(icono()->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY(w.isVisible() && !w.isMinimized());
            QVERIFY(editor);
            // The editor over it, in use and whole on the screen.
            QVERIFY(bv::test::esperarEnUso(editor));
            QCOMPARE(editor->TxtAsun->text(), QStringLiteral("Cierre del trimestre"));
            // Back for good: a late word of the window manager does not send it to the tray again.
            QVERIFY(w.isVisible() && !w.isMinimized() && !w.iconoEnBandeja());
            // The keyboard ends with the editor, also when the window manager's word of the
            // agenda's own activation comes late and the agenda has to hand the focus on.
            QTest::qWait(500);
            QTRY_VERIFY2(editor->isActiveWindow(), qPrintable(ventanaActiva()));
            QVERIFY(bv::test::saveScreen("wm_agenda_bandeja_editor_vuelta"));
            // No reminder over the editor.
            QCOMPARE(alertas.vistas, 0);
            visto = true;
            editor->reject();
        });
        w.GestionarTarea(true);
        QVERIFY(visto);
        // The reminder due since 08:30 is not lost: shown as soon as the editor is gone, not at
        // the next check of the minute.
        QTRY_COMPARE_WITH_TIMEOUT(alertas.vistas, 1, 15000);
        QVERIFY(w.botones[10]->isVisible());
        // Announced: its next reminder moved on from 08:30.
        const QString siguiente = AgendaTestDb::filas(QStringLiteral("SELECT Fecha_aviso FROM tareas WHERE id = 1")).value(0);
        QVERIFY2(siguiente.contains(QStringLiteral("8:46:00")), qPrintable(siguiente));
        qApp->removeEventFilter(&alertas);
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<FrmAlert *>(t))
                delete t;
        bv::agenda::setCarpetaPrograma({});
        bv::Clock::reset();
        bandeja.stop();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WmtstAgenda t;
    return bv::test::ejecutarConPreguntas(t, argc, argv);
}
#include "wmtst_agenda.moc"
