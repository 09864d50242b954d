// The agenda form: navigators, the three task lists, the month calendar and its chips.

#include "agendatestdb.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "conversion.h"
#include "clock.h"
#include "dialogs.h"
#include "frmagenda.h"
#include "frmini1.h"
#include "frmtarea.h"

#include "motor.h"

#include <QLabel>
#include <sqlite3.h>
#include <QTableWidget>

namespace {

// Inserts a row directly. Times get :00 seconds, the reminder date defaults to the start and the
// owner to 001. After %1, one multi-argument arg() fills %2 to %6, then %7, then %8 and %9.
void tarea(int id, const QString &inicio, const QString &fin, const QString &asunto, const QString &estado = "P",
           const QString &aviso = "0", int tiempo = 0, const QString &fechaAviso = {}, const QString &usu = "001")
{
    AgendaTestDb::ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, "
                                          "Tiempo_Aviso, Estado, Fecha_aviso) VALUES (%1, '%2', '%3', '%4:00', '%5:00', "
                                          "'%6', %7, '%8', '%9:00')")
                               .arg(id)
                               .arg(usu, asunto, inicio, fin, aviso)
                               .arg(tiempo)
                               .arg(estado, fechaAviso.isEmpty() ? inicio : fechaAviso));
}

// Writes a date that is no date into a stored row, as another program could leave it (the
// engine itself refuses such values).
void fechaImposible(const AgendaTestDb &db, int id, const char *valor)
{
    // Closes the engine's connections first so that no engine handle holds the file while the raw
    // sqlite3 handle below writes to it.
    bv::db::engine().closeAll();
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(db.dir.path() + QStringLiteral("/sql/BRIVANE/Brivane.mdf")).constData(), &h),
             SQLITE_OK);
    // The engine's date trigger calls its own function: here it leaves the value as written.
    sqlite3_create_function(
        h, "bv_fecha", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context *c, int, sqlite3_value **v) { sqlite3_result_value(c, v[0]); }, nullptr, nullptr);
    // valor goes in as text, so '2026-02-31 10:00:00' or 'mañana' is stored exactly as given.
    const QByteArray sql = QStringLiteral("UPDATE tareas SET Fecha_Comienzo = '%1' WHERE id = %2")
                               .arg(QString::fromLatin1(valor)).arg(id).toUtf8();
    QCOMPARE(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Looks through rows 1 to 6, since row 0 holds the weekday names, and returns the bold flag of the
// first cell with that text. A day that is not shown gives false.
bool negrita(QTableWidget *t, const QString &dia)
{
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (t->item(r, c) && t->item(r, c)->text() == dia) return t->item(r, c)->font().bold();
    return false;
}

QString celda(QTableWidget *t, int r, int c)
{
    return t->item(r, c) ? t->item(r, c)->text() : QString();
}

// Column 5 of each list row holds the task id, as the first day row 08:00, 08:30, Antes, P, 0, 2
// shows.
QStringList ids(const FrmAgenda &f)
{
    QStringList out;
    for (const QStringList &r : f.FilasTareas) out << r.value(5);
    return out;
}

// The chips are CmbCell from index 1 on; index 0 is left out of the count.
QList<BvLabel7 *> chips(const FrmAgenda &f)
{
    return f.CmbCell.mid(1);
}

} // namespace

class TstFrmAgenda : public QObject
{
    Q_OBJECT

private slots:
    // Undoes setFixed after each test so the fixed date does not carry over into the next one.
    void cleanup() { bv::Clock::reset(); }

    // On 18/03/2026 user 001 has tasks at 09:00 and 08:00, user 002 has one, and a further 001
    // task falls on 5 March. The day list holds 2 then 1, buttons 2 and 3 are on because rows are
    // shown, and button 6 is off in the day list.
    void startsOnToday()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        tarea(1, "18/03/2026 09:00", "18/03/2026 09:30", "Reunión");
        tarea(2, "18/03/2026 08:00", "18/03/2026 08:30", "Antes");
        tarea(3, "18/03/2026 10:00", "18/03/2026 10:30", "Ajena", "P", "0", 0, {}, "002");
        tarea(4, "05/03/2026 10:00", "05/03/2026 10:30", "Otro día");
        FrmAgenda f(nullptr);
        QCOMPARE(f.Lblhoy->text(), QStringLiteral("Hoy 18/03/2026"));
        QCOMPARE(f.LlbTar->text(), QStringLiteral("Tareas del día"));
        QCOMPARE(f.Lbltarea->text(), QStringLiteral("miércoles, 18 de marzo de 2026"));
        QCOMPARE(f.Lblnmes[0]->text(), QStringLiteral("marzo 2026"));
        QCOMPARE(f.Lblnmes[1]->text(), QStringLiteral("abril 2026"));
        QCOMPARE(f.Lblnmes[0]->property("Tag").toString(), QStringLiteral("18/03/2026"));
        // Only the user's tasks of the day, by start.
        QCOMPARE(ids(f), (QStringList{"2", "1"}));
        QCOMPARE(f.FilasTareas.first(), (QStringList{"08:00", "08:30", "Antes", "P", "0", "2"}));
        QVERIFY(f.botonHabilitado(2));
        QVERIFY(f.botonHabilitado(3));
        QVERIFY(!f.botonHabilitado(6));
        // March 2026 begins on a Sunday and fills row 6; days with tasks are bold.
        QCOMPARE(celda(f.FlexMes, 1, 6), QStringLiteral("1"));
        QCOMPARE(celda(f.FlexMes, 6, 1), QStringLiteral("31"));
        QCOMPARE(celda(f.FlexMes, 0, 0), QStringLiteral("lun "));
        QVERIFY(f.FlexMes->item(4, 2)->font().bold());   // 18
        QVERIFY(f.FlexMes->item(2, 3)->font().bold());   // 5
        QVERIFY(!f.FlexMes->item(2, 4)->font().bold());  // 6
        QCOMPARE(f.textoCeldaNavegador(), QStringLiteral("18"));
        QVERIFY(!f.FlexMes->item(4, 2)->icon().isNull());
        QCOMPARE(f.FlexMes->item(4, 2)->background().color(), bv::oleColor(0x00964B24));
    }

    void monthButtons_data()
    {
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<bool>("siguiente");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("seleccion");
        // Going forward from the 31st keeps the day if the month has it, otherwise the month's
        // last day: 31 January goes to 28/02 and 31 March to 30/04, and the navigator then selects
        // day 1. Going back from the 10th keeps the 10th.
        QTest::newRow("31 January on") << QDate(2026, 1, 31) << true << "28/02/2026" << "1";
        QTest::newRow("31 March on to 30 days") << QDate(2026, 3, 31) << true << "30/04/2026" << "1";
        QTest::newRow("back") << QDate(2026, 3, 10) << false << "10/02/2026" << "10";
    }
    // After a month button the form shows the month list, so button 6 is on. February and April
    // hold one task each, hence one row, and no cell carries the today icon because today is not
    // in the month shown.
    void monthButtons()
    {
        QFETCH(QDate, hoy);
        QFETCH(bool, siguiente);
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(hoy, QTime(9, 0)));
        tarea(1, "15/02/2026 09:00", "15/02/2026 09:30", "Febrero");
        tarea(2, "20/04/2026 09:00", "20/04/2026 09:30", "Abril");
        FrmAgenda f(nullptr);
        (siguiente ? f.CmdSig : f.CmdAnt)->click();
        QTEST(f.Lblnmes[0]->property("Tag").toString(), "referencia");
        QTEST(f.textoCeldaNavegador(), "seleccion");
        QCOMPARE(f.LlbTar->text(), QStringLiteral("Tareas del mes"));
        QVERIFY(f.vistaMes());
        QVERIFY(f.botonHabilitado(6));
        QCOMPARE(f.FilasTareas.size(), 1);
        // Today's mark only in today's month.
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c) QVERIFY(f.FlexMes->item(r, c)->icon().isNull());
    }

    void navigatorClick()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        tarea(1, "05/03/2026 09:00", "05/03/2026 09:30", "Cinco");
        FrmAgenda f(nullptr);
        // An empty cell changes nothing.
        f.clickNavegador(1, 0);
        QCOMPARE(f.textoCeldaNavegador(), QStringLiteral("18"));
        QVERIFY(f.FilasTareas.isEmpty());
        QVERIFY(!f.botonHabilitado(2));
        // Day 5: the list follows, the highlight moves.
        f.clickNavegador(2, 3);
        QCOMPARE(f.textoCeldaNavegador(), QStringLiteral("5"));
        QCOMPARE(ids(f), QStringList{"1"});
        QCOMPARE(f.FlexMes->item(2, 3)->background().color(), bv::oleColor(0x00964B24));
        QCOMPARE(f.Lbltarea->text(), QStringLiteral("jueves, 5 de marzo de 2026"));
        // VerDia from the month list goes to the day of the current row.
        tarea(2, "20/03/2026 09:00", "20/03/2026 09:30", "Veinte");
        f.VerMes();
        // The month list holds task 1 on the 5th and task 2 on the 20th in start order, so row 1
        // is task 2 and VerDia opens the 20th.
        f.Grid->setCurrentCell(1, 0);
        f.VerDia();
        QCOMPARE(f.textoCeldaNavegador(), QStringLiteral("20"));
        QCOMPARE(ids(f), QStringList{"2"});
        QVERIFY(!f.botonHabilitado(6));
    }

    // At 09:00 a 09:30 start less a lead of 30 is 09:00, already reached, and less 15 is 09:15,
    // not yet reached. The finished task, the one over at 08:00 and the one without a reminder are
    // left out.
    void reminders()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        // Lead 30, reminder 30 minutes ahead: pending.
        tarea(1, "18/03/2026 09:30", "18/03/2026 10:00", "Dentro", "P", "1", 30);
        // Lead 15, reminder 30 minutes ahead: not yet.
        tarea(2, "18/03/2026 09:30", "18/03/2026 10:00", "Pronto", "P", "1", 15);
        tarea(3, "18/03/2026 08:30", "18/03/2026 10:00", "Terminada", "T", "1", 30);
        tarea(4, "18/03/2026 07:00", "18/03/2026 08:00", "Acabó", "P", "1", 30);
        tarea(5, "18/03/2026 08:30", "18/03/2026 10:00", "Sin aviso", "P", "0", 30);
        // An hour entry of an old row (1 = one hour), 50 minutes ahead.
        tarea(6, "18/03/2026 09:50", "18/03/2026 11:00", "Una hora", "P", "1", 1);
        tarea(7, "18/03/2026 09:50", "18/03/2026 11:00", "Una hora en minutos", "P", "1", 60);
        FrmAgenda f(nullptr);
        f.VerAvisos();
        QCOMPARE(f.LlbTar->text(), QStringLiteral("Avisos pendientes"));
        QVERIFY(f.vistaMes() && f.avisos());
        QCOMPARE(ids(f), (QStringList{"1", "6", "7"}));
        // In the reminder list the first column carries the day with the start hour, and the
        // second the end hour.
        QCOMPARE(f.FilasTareas.first().mid(0, 2), (QStringList{"18/03/2026 09:30", "10:00"}));
    }

    // Four tasks fall on the 10th, nine on the 12th, and one each on the 18th and the 30th, so the
    // last two ids are 14 and 15.
    void calendarChips()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        int id = 0;
        for (int i = 0; i < 4; ++i)  // four on the 10th
            tarea(++id, QStringLiteral("10/03/2026 %1:00").arg(9 + i), QStringLiteral("10/03/2026 %1:30").arg(9 + i),
                  QStringLiteral("D10-%1").arg(i));
        for (int i = 0; i < 9; ++i)  // nine on the 12th
            tarea(++id, QStringLiteral("12/03/2026 %1:00").arg(9 + i, 2, 10, QLatin1Char('0')),
                  QStringLiteral("12/03/2026 %1:30").arg(9 + i, 2, 10, QLatin1Char('0')), QStringLiteral("D12-%1").arg(i));
        tarea(++id, "18/03/2026 09:05", "18/03/2026 09:30", "Reunión");
        tarea(++id, "30/03/2026 09:00", "30/03/2026 09:30", "Fin de mes");
        FrmAgenda f(nullptr);
        f.resize(1000, 700);
        f.show();
        f.VistaCalendario();
        QVERIFY(f.calendarioVisible());
        QVERIFY(!f.Grid->isVisible());
        QVERIFY(!f.botonHabilitado(2));
        QVERIFY(!f.botonHabilitado(3));
        QCOMPARE(f.LlbTar->text(), QStringLiteral("Tareas del mes"));
        const QList<BvLabel7 *> cs = chips(f);
        // 4 + (3 + marker) + 1 + 1.
        QCOMPARE(cs.size(), 10);
        QStringList textos;
        for (BvLabel7 *c : cs) textos << c->Texto();
        // Chips 4 to 7 belong to the 12th: its first three tasks by start, then the marker that
        // stands for the other six.
        QCOMPARE(textos.mid(4, 4),
                 (QStringList{"09:00 09:30 D12-0", "10:00 10:30 D12-1", "11:00 11:30 D12-2", " V        "}));
        QCOMPARE(textos.at(8), QStringLiteral("09:05 09:30 Reunión"));
        // Tag holds the start and the id joined by '|'; 4 + 9 + 1 gives id 14.
        QCOMPARE(cs.at(8)->property("Tag").toString(), QStringLiteral("18/03/2026 09:05|14"));
        // Today's chip on today's colour, the others on the chips' colour.
        QCOMPARE(cs.at(8)->backColor(), 0x00FEF9F1u);
        QCOMPARE(cs.at(0)->backColor(), 0x00F5E9DFu);
        // Chips stack below the day number, a fifth of the cell each.
        QVERIFY(cs.at(1)->y() > cs.at(0)->y());
        // The 30th sits in row 6. Its chip's top less its own height equals the cell's top, so one
        // chip height is left above the chip for the day number.
        QCOMPARE(cs.at(9)->y() - cs.at(9)->height(), f.FlexCalen->viewport()->mapTo(f.Pic2, f.FlexCalen->visualItemRect(f.FlexCalen->item(6, 0)).topLeft()).y());
        // The seven columns fill the panel and none reaches past its right edge.
        QVERIFY(f.FlexCalen->geometry().right() <= f.Pic2->width() - 1);
        int columnas = 0;
        for (int c = 0; c < 7; ++c) columnas += f.FlexCalen->columnWidth(c);
        // The column widths add up to exactly the viewport width, so no strip is left over and no
        // column is cut.
        QCOMPARE(columnas, f.FlexCalen->viewport()->width());
        for (int r = 1; r < 7; ++r)
            QVERIFY(f.FlexCalen->visualItemRect(f.FlexCalen->item(r, 6)).right() < f.FlexCalen->viewport()->width());
        for (BvLabel7 *c : cs) QVERIFY(c->geometry().right() < f.Pic2->width());
        // Today's cell is bold, blank cells grey.
        QVERIFY(f.FlexCalen->item(4, 2)->font().bold());
        QCOMPARE(f.FlexCalen->item(1, 0)->background().color(), bv::oleColor(0x00F8F8F8));
        // The marker leads to the month list.
        f.clickChip(f.CmbCell.indexOf(cs.at(7)));
        QVERIFY(!f.calendarioVisible());
        QCOMPARE(f.LlbTar->text(), QStringLiteral("Tareas del mes"));
        QVERIFY(chips(f).isEmpty());
        QVERIFY(f.botonHabilitado(2));
    }

    // In a month without tasks there are no chips, 1 March is still in row 1, column 6, and button
    // 6 is off. Hoy goes back to the day list and shows the grid.
    void emptyMonthCalendar()
    {
        AgendaTestDb db;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        FrmAgenda f(nullptr);
        f.resize(1000, 700);
        f.show();
        f.VistaCalendario();
        QVERIFY(chips(f).isEmpty());
        QCOMPARE(celda(f.FlexCalen, 1, 6), QStringLiteral("1"));
        QVERIFY(!f.botonHabilitado(6));
        f.Hoy();
        QVERIFY(!f.calendarioVisible());
        QVERIFY(f.Grid->isVisible());
    }

    // The programme folder holds no fiscal calendar file, so the form reports the missing file for
    // 2026 under the caption checked.
    void fiscalCalendar()
    {
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        bv::agenda::setCarpetaPrograma(db.dir.path());
        FrmAgenda f(nullptr);
        f.abrirCalendarioFiscal();
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("No existe el fichero con el calendario fiscal del año 2026")});
        QCOMPARE(dlg.messages.first().caption, QStringLiteral("Agenda - Calendario"));
    }

    // The editor runner is replaced so that no dialog opens: it records the Id of an opened task,
    // or the date of a new one, and returns 0. Tray mode is forced to 0 here and set back to -1 at
    // the end.
    void withMainWindow()
    {
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        bv::agenda::setCarpetaPrograma(db.dir.path());
        Frmini1::setBandejaForzada(0);
        tarea(1, "18/03/2026 09:00", "18/03/2026 09:30", "Reunión");
        tarea(2, "20/03/2026 09:00", "20/03/2026 09:30", "Otra");
        QList<long> abiertas;
        QDate nuevaEn;
        bv::agenda::setEjecutorEditor([&](FrmTarea &e) {
            if (e.Nueva) nuevaEn = e.Fecha;
            else abiertas << e.Id;
            return 0;
        });
        {
            // The window lives inside this block, so it and the FrmAgenda it parents are destroyed
            // before the runner and the tray mode are reset.
            Frmini1 w;
            auto *f = new FrmAgenda(&w, &w);
            w.setVista(f);
            f->Hoy();
            // The main window's buttons follow the form: 2 is on with a row in the day list, and 6
            // is off outside the month list.
            QVERIFY(w.botones[2]->isEnabled());
            QVERIFY(!w.botones[6]->isEnabled());
            // Enter on a row opens its task; "." asks to delete it (answered No).
            QTest::keyClick(f->Grid, Qt::Key_Return);
            QCOMPARE(abiertas, QList<long>{1});
            dlg.messageAnswers << 7;
            QTest::keyClick(f->Grid, '.');
            QCOMPARE(dlg.texts(), QStringList{QStringLiteral("¿Está seguro de borrar la tarea?")});
            // A day without tasks: nothing to open, the task buttons off.
            f->clickNavegador(3, 3);  // 12 March
            QVERIFY(!w.botones[2]->isEnabled());
            QVERIFY(!w.botones[3]->isEnabled());
            QVERIFY(!w.botones[6]->isEnabled());
            QTest::keyClick(f->Grid, Qt::Key_Return);
            QCOMPARE(abiertas.size(), 1);
            // The month list turns the day button on; the list kind lives on the main window.
            f->VerMes();
            QVERIFY(w.VistaMes && !w.Avisos);
            QVERIFY(w.botones[6]->isEnabled());
            // A chip opens its task and the calendar is drawn again afterwards.
            w.resize(1000, 700);
            f->resize(900, 600);
            f->VistaCalendario();
            QCOMPARE(chips(*f).size(), 2);
            // CmbCell index 2 is the second chip, the 20th, so task 2 opens; afterwards the
            // calendar is rebuilt with index 0 and two chips again.
            f->clickChip(2);
            QCOMPARE(abiertas, (QList<long>{1, 2}));
            QVERIFY(f->calendarioVisible());
            QCOMPARE(f->CmbCell.size(), 3);
            // A double click on a day of the calendar starts a new task on that day.
            f->FlexCalen->setCurrentCell(4, 4);  // 20 March
            // Row 4, column 4 is Friday 20 March. The cell is made current first, then the signal
            // is emitted directly.
            emit f->FlexCalen->cellDoubleClicked(4, 4);
            QCOMPARE(nuevaEn, QDate(2026, 3, 20));
            // Detaches the form from the window before the block ends.
            w.setVista(nullptr);
        }
        bv::agenda::setEjecutorEditor({});
        Frmini1::setBandejaForzada(-1);
    }

    void storedImpossibleDate_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::newRow("31 de febrero") << "2026-02-31 10:00:00";
        QTest::newRow("texto") << "mañana";
    }
    // Task 2 on the 17th gets an impossible start. The day list, month list and calendar leave it
    // out, the 18th and 25th stay bold, and a single message naming task 2 appears, with no new
    // one from the later loads.
    void storedImpossibleDate()
    {
        // One row whose date is no date: the other tasks stay visible and it is said once.
        QFETCH(QString, valor);
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        tarea(1, "18/03/2026 09:00", "18/03/2026 09:30", "Hoy");
        tarea(2, "17/03/2026 09:00", "17/03/2026 09:30", "Mala");
        tarea(3, "25/03/2026 09:00", "25/03/2026 09:30", "Luego");
        fechaImposible(db, 2, valor.toUtf8().constData());
        FrmAgenda f(nullptr);
        QCOMPARE(ids(f), QStringList{"1"});
        QCOMPARE(celda(f.FlexMes, 1, 6), QStringLiteral("1"));
        QVERIFY(negrita(f.FlexMes, QStringLiteral("18")));
        QVERIFY(negrita(f.FlexMes, QStringLiteral("25")));
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY(dlg.messages[0].prompt.contains(QStringLiteral("tarea número 2")));
        f.VerMes();
        QCOMPARE(ids(f), (QStringList{"1", "3"}));
        f.resize(900, 600);
        f.VistaCalendario();
        QCOMPARE(chips(f).size(), 2);
        f.VerAvisos();
        QCOMPARE(dlg.messages.size(), 1);
    }

    void serverUnreachable()
    {
        // The navigators keep their days, the commands that need a row are off, each failure said.
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        tarea(1, "18/03/2026 09:00", "18/03/2026 09:30", "Hoy");
        FrmAgenda f(nullptr);
        QVERIFY(f.botonHabilitado(2));
        // Pointing the connection string at another server makes each query fail.
        AgendaState.CadenaConexion.replace(AgendaTestDb::servidor(), QStringLiteral("OTRAMAQUINA\\BRIVANE"));
        // The month still advances to April, with May beside it, although the load fails; that
        // failure gives one message.
        f.CmdSig->click();
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(f.Lblnmes[0]->text(), QStringLiteral("abril 2026"));
        QCOMPARE(celda(f.FlexMes, 1, 2), QStringLiteral("1"));   // 1 April 2026, a Wednesday
        QCOMPARE(celda(f.FlexSig, 1, 4), QStringLiteral("1"));   // 1 May 2026, a Friday
        // Hoy redraws March, but with no rows the list is empty and buttons 2 and 3 go off; this
        // failure is the second message.
        f.Hoy();
        QCOMPARE(celda(f.FlexMes, 4, 2), QStringLiteral("18"));
        QVERIFY(f.FilasTareas.isEmpty());
        QCOMPARE(f.Grid->rowCount(), 0);
        QVERIFY(!f.botonHabilitado(2));
        QVERIFY(!f.botonHabilitado(3));
        QCOMPARE(dlg.messages.size(), 2);
    }

    void calendarAfterEditing()
    {
        // A task added from the month calendar: its day turns bold in the navigator and the
        // calendar keeps a day as its current cell, so "Añadir" goes on working.
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        bv::Clock::setFixed(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
        bv::agenda::setCarpetaPrograma(db.dir.path());
        Frmini1::setBandejaForzada(0);
        int nuevas = 0;
        // The runner adds a row at 10:00 on the date the editor was opened for, numbered 11, 12
        // and so on.
        bv::agenda::setEjecutorEditor([&](FrmTarea &e) {
            ++nuevas;
            tarea(10 + nuevas, e.Fecha.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:00"),
                  e.Fecha.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 11:00"), QStringLiteral("Nueva"));
            return 0;
        });
        {
            Frmini1 w;
            auto *f = new FrmAgenda(&w, &w);
            w.setVista(f);
            w.resize(1000, 700);
            f->resize(900, 600);
            f->VistaCalendario();
            QVERIFY(!negrita(f->FlexMes, QStringLiteral("20")));
            f->FlexCalen->setCurrentCell(4, 4);  // 20 March
            // GestionarTarea(true) opens a new task on the calendar's current day, 20 March.
            // Afterwards the navigator shows the 20th in bold and the calendar holds one chip.
            w.GestionarTarea(true);
            QCOMPARE(nuevas, 1);
            QVERIFY(negrita(f->FlexMes, QStringLiteral("20")));
            QCOMPARE(chips(*f).size(), 1);
            // The calendar keeps a current row and a day text after the redraw, which the second
            // GestionarTarea needs to open another new task.
            QVERIFY(f->filaCalendario() >= 1);
            QVERIFY(!f->textoCeldaCalendario().isEmpty());
            w.GestionarTarea(true);
            QCOMPARE(nuevas, 2);
            w.setVista(nullptr);
        }
        bv::agenda::setEjecutorEditor({});
        Frmini1::setBandejaForzada(-1);
    }

    void failingQueryIsReported()
    {
        AgendaTestDb db;
        bv::ScriptedDialogs dlg;
        FrmAgenda f(nullptr);
        QVERIFY(dlg.texts().isEmpty());
        // Dropping the table makes the reminder query fail; the failure is reported once, with the
        // flags value checked below.
        db.ejecutar(QStringLiteral("DROP TABLE tareas"));
        f.VerAvisos();
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.messages.first().flags, 16);
    }
};

QTEST_MAIN(TstFrmAgenda)
#include "tst_frmagenda.moc"
