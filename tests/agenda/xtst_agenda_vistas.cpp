// Screenshots of the agenda form (day list, month list, month calendar) and the date picker
// on a real X display, saved to the screenshots folder for a look.

#include "capturas.h"
#include "agendatestdb.h"
#include "clock.h"
#include "frmagenda.h"
#include "frmvercalen.h"

#include <QDir>
#include <QLineEdit>
#include <QTableWidget>

// Each helper call asserts that the shown widget was saved as a screenshot under the given name.
class XtstAgendaVistas : public QObject
{
    Q_OBJECT

    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    // Resets the fixed clock after each test, so 18 March 2026 does not carry over.
    void cleanup() { bv::Clock::reset(); }

    void agendaForm()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        const QStringList asuntos{QStringLiteral("Reunión con el cliente"), QStringLiteral("Modelo 303"),
                                  QStringLiteral("Llamar a la gestoría"), QStringLiteral("Revisar nóminas"),
                                  QStringLiteral("Cierre trimestral")};
        int id = 0;
        // The inner loop runs once per entry, so ids run from 1 to 12 in list order; the 18th gets
        // ids 9 and 10, at 17:00 and 08:00 (8 + id % 10). Aviso alternates with id % 2, and Estado
        // is "T" only when id is a multiple of 3.
        for (int dia : {2, 10, 10, 12, 12, 12, 12, 12, 18, 18, 25, 30})
            for (int k = 0; k < 1; ++k) {
                ++id;
                const QString d = QStringLiteral("%1/03/2026").arg(dia, 2, 10, QLatin1Char('0'));
                const QString h = QStringLiteral("%1:00").arg(8 + id % 10, 2, 10, QLatin1Char('0'));
                db.ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, "
                                           "Tiempo_Aviso, Estado, Fecha_aviso) VALUES (%1, '001', '%2', '%3 %4:00', "
                                           "'%3 %4:00', '%5', 15, '%6', '%3 %4:00')")
                                .arg(id)
                                .arg(asuntos[id % 5], d, h, id % 2 ? "1" : "0", id % 3 ? "P" : "T"));
            }
        FrmAgenda f(nullptr);
        f.resize(1100, 650);
        f.show();
        save(&f, "FrmAgenda_dia");
        // The day view opens on the fixed date, 18 March, which has exactly the two tasks inserted
        // for that day.
        QCOMPARE(f.FilasTareas.size(), 2);
        f.VerMes();
        save(&f, "FrmAgenda_mes");
        f.VistaCalendario();
        // The short wait lets the calendar view lay out before it is grabbed.
        QTest::qWait(100);
        save(&f, "FrmAgenda_calendario");
        QVERIFY(f.CmbCell.size() > 1);
    }

    void datePicker()
    {
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        QWidget host;
        host.resize(300, 200);
        QLineEdit campo(&host);
        campo.setGeometry(20, 20, 100, 22);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        FrmVerCalen f(&host);
        f.Ctl = &campo;
        f.show();
        save(&f, "FrmVerCalen");
        // The picker must open below the top edge of its field in global coordinates, not over it.
        QVERIFY(f.y() > campo.mapToGlobal(QPoint(0, 0)).y());
    }
};

QTEST_MAIN(XtstAgendaVistas)
#include "xtst_agenda_vistas.moc"
