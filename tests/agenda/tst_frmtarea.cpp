// The task editor: its lists and their start and end rules, the overlap question before a
// save, delete, Escape, and the availability grid both on its own and from the editor.

#include "agendatestdb.h"
#include "controles.h"
#include "dialogs.h"
#include "editornota.h"
#include "frmdispo.h"
#include "frmtarea.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

namespace {
// Inserts one task row straight into tareas, without the editor, with the reminder off, state 'P'
// and Fecha_aviso equal to the start. The first arg fills %1 with the id. The four-string arg then
// fills %2 to %5 in order, so %4, which appears twice, gets inicio both times. Values are pasted
// into the SQL as they are, so callers pass plain text. The default user "001" is the one whose
// tasks the editor and grid count; rows for "002" are left out.
void tarea(int id, const QString &inicio, const QString &fin, const QString &asunto = QStringLiteral("T"),
           const QString &usu = QStringLiteral("001"))
{
    AgendaTestDb::ejecutar(
        QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,Fecha_aviso) "
                       "VALUES (%1,'%2','%3','%4','%5','0',0,'P','%4')")
            .arg(id).arg(usu, asunto, inicio, fin));
}

// Position of a half-hour label in the slot list, where 08:00 is 0 and each step adds 30 minutes:
// "10:00" gives 4 and "20:30" gives 25. A label that is not in the list gives -1.
int indice(const QString &hora)
{
    return bv::agenda::franjasHorarias().indexOf(hora);
}
} // namespace

// Each slot builds its own AgendaTestDb and expects tareas to start empty; for example, the first
// saved task gets id 1. Where bv::ScriptedDialogs is present, the tests read prompt, flags and
// caption from its messages and queue replies in messageAnswers, so no box waits for a click.
// Disponibilidad does not return until the grid closes, so every slot that opens it modally
// schedules a zero-delay timer first.
class TstFrmTarea : public QObject
{
    Q_OBJECT

private slots:
    void nuevaTarea();
    void reglasInicioFin();
    void solapes_data();
    void solapes();
    void noAlSolapeNoGraba();
    void grabaNuevaYModifica();
    void horaFueraDeLista_data();
    void horaFueraDeLista();
    void apostrofeEnAsunto();
    void borrarSinPregunta();
    void escapeCierraSinGrabar();
    void dispoSinTareas();
    void dispoCobertura_data();
    void dispoCobertura();
    void dispoOrdenYUnion();
    void dispoSeleccionYAplicar();
    void dispoDesdeEditor();
    void fallosDeLaBase();
    void tareaNocturna();
    void tareaBorradaEnOtroPuesto();
    void avisoSinIntervalo();
    void escapeEnListaAbierta_data();
    void escapeEnListaAbierta();
    void fechaImposible();
};

// A new task on 15/03/2026 gets 26 half-hour slots from 08:00 to 20:30, with the start on the
// first slot and the end one slot later. The reminder list has 14 entries and is disabled while
// its box is unticked. The state is "Pendiente" and there is no delete button.
void TstFrmTarea::nuevaTarea()
{
    AgendaTestDb db;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    QCOMPARE(f.CmbC->count(), 26);
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("08:00"));
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("08:30"));
    QCOMPARE(f.CmbT->itemText(25), QStringLiteral("20:30"));
    QCOMPARE(f.CmbAvi->count(), 14);
    QCOMPARE(f.CmbAvi->itemText(4), QStringLiteral("1 Hora"));
    QCOMPARE(f.CmbAvi->itemText(13), QStringLiteral("10 Horas"));
    QVERIFY(!f.ChkAvi->isChecked());
    QVERIFY(!f.CmbAvi->isEnabled());
    QCOMPARE(f.CmbTarea->currentText(), QStringLiteral("Pendiente"));
    QCOMPARE(f.TxtFec->text(), QStringLiteral("15/03/2026"));
    QVERIFY(!f.BtnBorrar->isVisible());
    QCOMPARE(f.windowTitle(), QStringLiteral("Tarea"));
    // The note starts from nueva.htm, created empty.
    QVERIFY(QFile::exists(db.dir.path() + QStringLiteral("/nueva.htm")));
    QVERIFY(f.WebBrowser1->toPlainText().isEmpty());
    // Each click on the box flips the list's enabled state, so the list follows the tick both
    // ways.
    f.ChkAvi->click();
    QVERIFY(f.CmbAvi->isEnabled());
    f.ChkAvi->click();
    QVERIFY(!f.CmbAvi->isEnabled());
}

void TstFrmTarea::reglasInicioFin()
{
    AgendaTestDb db;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    // The start goes to the last slot (index 25, 20:30). There is no later slot, so the end also
    // lands on 20:30 and the two are equal.
    f.CmbC->setCurrentIndex(25);
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("20:30"));
    f.CmbC->setCurrentIndex(indice(QStringLiteral("10:00")));
    // The end is after the start already: it stays.
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("20:30"));
    // Moving the end before the start (09:00 against 10:00) pulls the start back onto the end.
    f.CmbT->setCurrentIndex(indice(QStringLiteral("09:00")));
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("09:00"));
    // An existing task: the end only follows when the start passes it.
    FrmTarea g;
    g.cargar(db.dir.path());
    g.CmbC->setCurrentIndex(indice(QStringLiteral("10:00")));
    g.CmbT->setCurrentIndex(indice(QStringLiteral("12:00")));
    g.CmbC->setCurrentIndex(indice(QStringLiteral("11:00")));
    QCOMPARE(g.CmbT->currentText(), QStringLiteral("12:00"));
    // 13:00 passes the 12:00 end, so the end moves to 13:00, equal to the start rather than a slot
    // later as on a new task.
    g.CmbC->setCurrentIndex(indice(QStringLiteral("13:00")));
    QCOMPARE(g.CmbT->currentText(), QStringLiteral("13:00"));
}

// Each row is checked against an existing 10:00–11:00 task of user 001 on the same day. Spans that
// only touch it at an end (11:00–12:00, 09:00–10:00) don't ask. Spans that share its start or its
// end, start inside it or wrap it do ask.
void TstFrmTarea::solapes_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<bool>("pregunta");
    QTest::newRow("toca al final") << "11:00" << "12:00" << false;
    QTest::newRow("toca al principio") << "09:00" << "10:00" << false;
    QTest::newRow("empieza dentro") << "10:30" << "11:30" << true;
    QTest::newRow("la envuelve") << "09:00" << "12:00" << true;
    QTest::newRow("mismo comienzo") << "10:00" << "10:30" << true;
    QTest::newRow("mismo fin") << "09:30" << "11:00" << true;
    QTest::newRow("otro momento") << "15:00" << "16:00" << false;
}

void TstFrmTarea::solapes()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fin);
    QFETCH(bool, pregunta);
    AgendaTestDb db;
    tarea(1, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"));
    // Another user's task and another day never count.
    tarea(2, QStringLiteral("15/03/2026 08:00:00"), QStringLiteral("15/03/2026 20:30:00"), "X", "002");
    tarea(3, QStringLiteral("16/03/2026 08:00:00"), QStringLiteral("16/03/2026 20:30:00"));
    bv::ScriptedDialogs dlg;
    // One reply is queued for the rows that ask. The final check shows the task is saved in every
    // row, so this reply lets the save go on.
    dlg.messageAnswers << 6;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.TxtAsun->setText(QStringLiteral("Nueva"));
    f.CmbC->setCurrentIndex(indice(inicio));
    f.CmbT->setCurrentIndex(indice(fin));
    f.GrabarTarea();
    // The question appears at most once, and when it does it must carry exactly this prompt, flags
    // and caption.
    QCOMPARE(dlg.messages.size(), pregunta ? 1 : 0);
    if (pregunta) {
        QCOMPARE(dlg.messages[0].prompt, QStringLiteral("La tarea se solapa con otra existente. ¿Desea continuar?"));
        QCOMPARE(dlg.messages[0].flags, 36);
        QCOMPARE(dlg.messages[0].caption, QStringLiteral("Agenda - Calendario"));
    }
    // Whether it asked or not, exactly one row with the new subject exists afterwards.
    QCOMPARE(db.filas(QStringLiteral("SELECT id FROM tareas WHERE Asunto = 'Nueva'")).size(), 1);
}

void TstFrmTarea::noAlSolapeNoGraba()
{
    AgendaTestDb db;
    tarea(1, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"));
    bv::ScriptedDialogs dlg;
    // With this reply to the overlap question nothing is written. Only the existing row remains,
    // and the form stays open with the subject and start as typed.
    dlg.messageAnswers << 7;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.show();
    f.TxtAsun->setText(QStringLiteral("Nueva"));
    f.CmbC->setCurrentIndex(indice(QStringLiteral("10:30")));
    f.CmbT->setCurrentIndex(indice(QStringLiteral("11:30")));
    f.GrabarTarea();
    QVERIFY(f.isVisible());
    QCOMPARE(f.TxtAsun->text(), QStringLiteral("Nueva"));
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("10:30"));
    QCOMPARE(db.filas(QStringLiteral("SELECT id FROM tareas")).size(), 1);
}

void TstFrmTarea::grabaNuevaYModifica()
{
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    {
        // This editor lives only inside the block, so it is gone before the stored row is read
        // back and reopened in a second editor.
        FrmTarea f;
        f.Nueva = true;
        f.Fecha = QDate(2026, 3, 15);
        f.cargar(db.dir.path());
        f.TxtAsun->setText(QStringLiteral("Reunión"));
        f.CmbC->setCurrentIndex(indice(QStringLiteral("09:30")));
        f.CmbT->setCurrentIndex(indice(QStringLiteral("10:00")));
        f.ChkAvi->click();
        // Reminder index 2 is "30 minutos", stored below as Tiempo_Aviso 30. Minutes are the unit,
        // as the "2 Horas" stored as 120 in avisoSinIntervalo also shows.
        f.CmbAvi->setCurrentIndex(2);
        // The HTML lands in the Nota column; the check below looks only for the word, not for the
        // markup.
        f.WebBrowser1->setInnerHTML(QStringLiteral("<p><b>orden</b> del día</p>"));
        f.GrabarTarea();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
    // db.filas joins each row's columns with '|'. Here that is id 1, reminder on ('1'), 30
    // minutes, and state 'P' for "Pendiente".
    QCOMPARE(db.filas(QStringLiteral("SELECT id, Asunto, Aviso, Tiempo_Aviso, Estado FROM tareas")),
             QStringList{QStringLiteral("1|Reunión|1|30|P")});
    QVERIFY(db.filas(QStringLiteral("SELECT Nota FROM tareas")).value(0).contains(QStringLiteral("orden")));
    QVERIFY(dlg.messages.isEmpty());

    // Opening it again shows what was stored; saving without moving it asks nothing.
    FrmTarea g;
    g.Fecha = QDate(2026, 3, 15);
    g.Id = 1;
    g.cargar(db.dir.path());
    g.activar();
    QCOMPARE(g.Id, 0L);
    QCOMPARE(g.TxtAsun->text(), QStringLiteral("Reunión"));
    QCOMPARE(g.CmbC->currentText(), QStringLiteral("09:30"));
    QCOMPARE(g.CmbT->currentText(), QStringLiteral("10:00"));
    QVERIFY(g.ChkAvi->isChecked());
    QVERIFY(g.CmbAvi->isEnabled());
    QCOMPARE(g.CmbAvi->currentText(), QStringLiteral("30 minutos"));
    QVERIFY(g.WebBrowser1->toPlainText().contains(QStringLiteral("orden del día")));
    // Index 2 of the state list is stored as 'T'. The times are unchanged, so saving against the
    // task's own row asks no overlap question.
    g.CmbTarea->setCurrentIndex(2);
    g.GrabarTarea();
    QVERIFY(dlg.messages.isEmpty());
    QCOMPARE(db.filas(QStringLiteral("SELECT id, Estado FROM tareas")), QStringList{QStringLiteral("1|T")});
}

void TstFrmTarea::horaFueraDeLista_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<int>("franja");  // the grid row the start falls in
    // 11:01 falls in the 11:00 slot. 07:45 is before 08:00, so it gets row 0. 20:40 is after the
    // last slot, so it gets 20:30, row 25.
    QTest::newRow("entre medias horas") << "11:01" << "12:01" << indice(QStringLiteral("11:00"));
    QTest::newRow("antes de la lista") << "07:45" << "08:30" << 0;
    QTest::newRow("después de la lista") << "20:40" << "21:10" << indice(QStringLiteral("20:30"));
    QTest::newRow("en la lista") << "10:00" << "10:30" << indice(QStringLiteral("10:00"));
}

void TstFrmTarea::horaFueraDeLista()
{
    // A task written elsewhere at any minute opens with its own hours, and a save keeps them.
    QFETCH(QString, inicio);
    QFETCH(QString, fin);
    QFETCH(int, franja);
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    // ":00" adds the seconds, so the stored text has the same dd/MM/yyyy hh:mm:ss form as the
    // other rows.
    tarea(1, QStringLiteral("15/03/2026 %1:00").arg(inicio), QStringLiteral("15/03/2026 %1:00").arg(fin));
    FrmTarea f;
    f.Id = 1;
    f.cargar(db.dir.path());
    f.activar();
    QCOMPARE(f.CmbC->currentText(), inicio);
    QCOMPARE(f.CmbT->currentText(), fin);
    // Both lists must hold the same labels in strictly ascending order, with the task's own odd
    // minutes placed among the half hours (e.g. 11:01 after 11:00).
    QCOMPARE(f.CmbC->count(), f.CmbT->count());
    for (int i = 0; i < f.CmbC->count(); ++i) {
        QCOMPARE(f.CmbC->itemText(i), f.CmbT->itemText(i));
        if (i > 0) QVERIFY(f.CmbC->itemText(i - 1) < f.CmbC->itemText(i));
    }
    // The grid opens on the half hour the start falls in; leaving it changes nothing.
    int fila = -1;
    // The timer fires inside the grid's modal loop. It records the row the grid starts on and
    // leaves with CmdSal, which must not touch the editor's hours.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<FrmDispo *>(QApplication::activeModalWidget());
        QVERIFY(d);
        fila = d->CmbC->currentIndex();
        d->CmdSal->click();
    });
    f.Disponibilidad();
    QCOMPARE(fila, franja);
    QCOMPARE(f.CmbC->currentText(), inicio);
    QCOMPARE(f.CmbT->currentText(), fin);
    f.GrabarTarea();
    QVERIFY(dlg.messages.isEmpty());
    // SQL Server's convert style 8 gives hh:mi:ss, and VARCHAR(5) cuts it to hh:mi, so the stored
    // minutes compare directly with the typed labels.
    QCOMPARE(db.filas(QStringLiteral("SELECT convert(VARCHAR(5),Fecha_Comienzo,8), convert(VARCHAR(5),Fecha_Fin,8) "
                                     "FROM tareas")),
             QStringList{inicio + QLatin1Char('|') + fin});
}

void TstFrmTarea::apostrofeEnAsunto()
{
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.TxtAsun->setText(QStringLiteral("Cita con O'Brien"));
    // Only the subject is set; the apostrophe must reach the column unchanged, and the default
    // hours raise no question.
    f.GrabarTarea();
    QCOMPARE(db.filas(QStringLiteral("SELECT Asunto FROM tareas")), QStringList{QStringLiteral("Cita con O'Brien")});
}

void TstFrmTarea::borrarSinPregunta()
{
    AgendaTestDb db;
    tarea(7, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"));
    tarea(8, QStringLiteral("15/03/2026 12:00:00"), QStringLiteral("15/03/2026 13:00:00"));
    bv::ScriptedDialogs dlg;
    FrmTarea f;
    f.Id = 7;
    f.cargar(db.dir.path());
    f.activar();
    f.show();
    QVERIFY(f.BtnBorrar->isVisible());
    // BtnBorrar is an action, so trigger() runs it without a click. Only row 7 goes, no
    // confirmation is asked, and the form hides.
    f.BtnBorrar->trigger();
    QVERIFY(dlg.messages.isEmpty());
    QVERIFY(!f.isVisible());
    QCOMPARE(db.filas(QStringLiteral("SELECT id FROM tareas")), QStringList{QStringLiteral("8")});
}

void TstFrmTarea::escapeCierraSinGrabar()
{
    AgendaTestDb db;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.show();
    f.TxtAsun->setText(QStringLiteral("No"));
    // Escape typed in a field reaches the editor too.
    QTest::keyClick(f.TxtAsun, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    f.show();
    // After the form is shown again, Escape sent to the form itself also hides it. Neither Escape
    // writes a row.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QVERIFY(db.filas(QStringLiteral("SELECT id FROM tareas")).isEmpty());
}

void TstFrmTarea::dispoSinTareas()
{
    AgendaTestDb db;
    FrmDispo d;
    d.Fecha = QStringLiteral("15/03/2026");
    // Ini and Fin are slot indexes: 4 and 6 are 10:00 and 11:00, which the two lists show. Column
    // 0 lists all 26 slots and column 1 is the day's availability. With no tasks, no row takes the
    // busy colour.
    d.Ini = 4;
    d.Fin = 6;
    d.cargar();
    QCOMPARE(d.Flex->columnCount(), 2);
    QCOMPARE(d.Flex->horizontalHeaderItem(0)->text(), QStringLiteral("Hora"));
    QCOMPARE(d.Flex->horizontalHeaderItem(1)->text(), QStringLiteral("Disponibilidad"));
    QCOMPARE(d.Flex->rowCount(), 26);
    QCOMPARE(d.Flex->item(25, 0)->text(), QStringLiteral("20:30"));
    for (int r = 0; r < 26; ++r)
        QVERIFY(d.Flex->item(r, 1)->background().color() != FrmDispo::colorOcupado());
    QCOMPARE(d.CmbC->currentText(), QStringLiteral("10:00"));
    QCOMPARE(d.CmbT->currentText(), QStringLiteral("11:00"));
    QVERIFY(!d.CmbC->isEnabled());
}

void TstFrmTarea::dispoCobertura_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QStringList>("cubiertas");
    // A slot counts when its time lies within the task's span, ends included: 09:15–10:10 covers
    // 09:30 and 10:00 but not 09:00. A task that lies before 08:00, or one that ends on another
    // day, marks no slot at all.
    QTest::newRow("entre medias") << "15/03/2026 09:15:00" << "15/03/2026 10:10:00"
                                  << QStringList{"09:30", "10:00"};
    QTest::newRow("extremos incluidos") << "15/03/2026 09:00:00" << "15/03/2026 10:00:00"
                                        << QStringList{"09:00", "09:30", "10:00"};
    QTest::newRow("fuera del horario") << "15/03/2026 06:00:00" << "15/03/2026 07:30:00" << QStringList{};
    QTest::newRow("termina otro día") << "15/03/2026 19:00:00" << "16/03/2026 09:00:00" << QStringList{};
}

void TstFrmTarea::dispoCobertura()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fin);
    QFETCH(QStringList, cubiertas);
    AgendaTestDb db;
    tarea(1, inicio, fin, QStringLiteral("Visita"));
    // The other user's 10:00 task must add no column, so three columns means only Visita has one.
    tarea(2, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"), "Ajena", "002");
    FrmDispo d;
    d.Fecha = QStringLiteral("15/03/2026");
    d.cargar();
    QCOMPARE(d.Flex->columnCount(), 3);
    QCOMPARE(d.Flex->horizontalHeaderItem(2)->text(), QStringLiteral("Visita"));
    QStringList vistas;
    // For each slot, the task's column and the availability column must agree, and a marked cell
    // carries the subject as its text.
    for (int r = 0; r < 26; ++r) {
        const bool ocupada = d.Flex->item(r, 2)->background().color() == FrmDispo::colorOcupado();
        QCOMPARE(d.Flex->item(r, 1)->background().color() == FrmDispo::colorOcupado(), ocupada);
        QCOMPARE(d.Flex->item(r, 2)->text(), ocupada ? QStringLiteral("Visita") : QString());
        if (ocupada)
            vistas << d.Flex->item(r, 0)->text();
    }
    QCOMPARE(vistas, cubiertas);
}

void TstFrmTarea::dispoOrdenYUnion()
{
    AgendaTestDb db;
    // The rows are inserted A, C, B by id, yet the columns come out A, B, C, ordered by start
    // time.
    tarea(1, QStringLiteral("15/03/2026 08:00:00"), QStringLiteral("15/03/2026 08:30:00"), QStringLiteral("A"));
    tarea(2, QStringLiteral("15/03/2026 11:00:00"), QStringLiteral("15/03/2026 11:30:00"), QStringLiteral("C"));
    tarea(3, QStringLiteral("15/03/2026 09:00:00"), QStringLiteral("15/03/2026 11:00:00"), QStringLiteral("B"));
    FrmDispo d;
    d.Fecha = QStringLiteral("15/03/2026");
    d.cargar();
    QCOMPARE(d.Flex->columnCount(), 5);
    QCOMPARE(d.Flex->horizontalHeaderItem(2)->text(), QStringLiteral("A"));
    QCOMPARE(d.Flex->horizontalHeaderItem(3)->text(), QStringLiteral("B"));
    QCOMPARE(d.Flex->horizontalHeaderItem(4)->text(), QStringLiteral("C"));
    // Column 1 covers the union: 08:00-08:30 and 09:00-11:30; 10:00 belongs to B alone.
    QStringList union_;
    for (int r = 0; r < 26; ++r)
        if (d.Flex->item(r, 1)->background().color() == FrmDispo::colorOcupado())
            union_ << d.Flex->item(r, 0)->text();
    QCOMPARE(union_, (QStringList{"08:00", "08:30", "09:00", "09:30", "10:00", "10:30", "11:00", "11:30"}));
    // A date in another form matches nothing.
    FrmDispo e;
    e.Fecha = QStringLiteral("2026-03-15");
    e.cargar();
    // Only the two fixed columns remain, so the day's tasks are found only with the dd/MM/yyyy
    // form.
    QCOMPARE(e.Flex->columnCount(), 2);
}

void TstFrmTarea::dispoSeleccionYAplicar()
{
    AgendaTestDb db;
    FrmDispo d;
    d.Fecha = QStringLiteral("15/03/2026");
    // Indexes 6 and 8 select rows 6 to 8 and show 11:00 and 12:00 in the lists.
    d.Ini = 6;
    d.Fin = 8;
    d.cargar();
    // It opens on the task's hours, and a picked column keeps its caption as it was.
    QCOMPARE(d.Flex->selectedRanges().size(), 1);
    QCOMPARE(d.Flex->selectedRanges().first().topRow(), 6);
    QCOMPARE(d.Flex->selectedRanges().first().bottomRow(), 8);
    QCOMPARE(d.CmbC->currentText(), QStringLiteral("11:00"));
    QCOMPARE(d.CmbT->currentText(), QStringLiteral("12:00"));
    QVERIFY(!d.Flex->horizontalHeader()->highlightSections());
    d.Ini = 0;
    d.Fin = 1;
    // The grid is reloaded with new indexes, then rows 2 to 4 of column 1 are selected by hand.
    // The lists follow the selection: 09:00 for the first row, 10:00 for the last.
    d.cargar();
    d.Flex->clearSelection();
    d.Flex->setRangeSelected(QTableWidgetSelectionRange(2, 1, 4, 1), true);
    QCOMPARE(d.CmbC->currentText(), QStringLiteral("09:00"));
    QCOMPARE(d.CmbT->currentText(), QStringLiteral("10:00"));
    // CmdSal leaves Ini and Fin as they were (0 and 1). Only CmdApli writes the selection back, as
    // 2 and 4.
    d.CmdSal->click();
    QCOMPARE(int(d.Ini), 0);
    QCOMPARE(int(d.Fin), 1);
    d.CmdApli->click();
    QCOMPARE(int(d.Ini), 2);
    QCOMPARE(int(d.Fin), 4);
}

void TstFrmTarea::dispoDesdeEditor()
{
    AgendaTestDb db;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    // The date field is changed after loading, and the grid's title below is built from this text
    // rather than from Fecha.
    f.TxtFec->setText(QStringLiteral("20/03/2026"));
    // The grid answers with a new span once, then leaves without applying.
    int vez = 0;
    QString titulo;
    auto responder = [&] {
        auto *d = qobject_cast<FrmDispo *>(QApplication::activeModalWidget());
        QVERIFY(d);
        titulo = d->windowTitle();
        if (vez++ == 0) {
            // Indexes 4 and 8 are 10:00 and 12:00, which the editor takes once they are applied.
            d->CmbC->setCurrentIndex(4);
            d->CmbT->setCurrentIndex(8);
            d->CmdApli->click();
        } else {
            d->CmdSal->click();
        }
    };
    QTimer::singleShot(0, responder);
    f.Disponibilidad();
    QCOMPARE(titulo, QStringLiteral("Disponibilidad del día: 20/03/2026"));
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("10:00"));
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("12:00"));
    // Applying changes the hours only, never the date.
    QCOMPARE(f.TxtFec->text(), QStringLiteral("20/03/2026"));
    // A single-shot timer fires once, so the same responder is scheduled again. On its second run
    // it leaves with CmdSal, and the hours stay 10:00–12:00.
    QTimer::singleShot(0, responder);
    f.Disponibilidad();
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("10:00"));
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("12:00"));
}

void TstFrmTarea::fallosDeLaBase()
{
    AgendaTestDb db;
    tarea(1, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"));
    bv::ScriptedDialogs dlg;
    FrmTarea f;
    f.Id = 1;
    f.cargar(db.dir.path());
    // The table is dropped after cargar, so every later read or write fails.
    db.ejecutar(QStringLiteral("DROP TABLE tareas"));
    // Opening, the grid and saving each say what failed; nothing ends the program.
    f.show();
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY(dlg.messages[0].prompt.startsWith(QStringLiteral("No se ha podido leer la tarea")));
    // QTRY_VERIFY waits because the form is shown first and only hidden after the failed read.
    QTRY_VERIFY(!f.isVisible());
    f.TxtFec->setText(QStringLiteral("15/03/2026"));
    // No responder is scheduled, so this call must return after its error message, the second one,
    // without a grid waiting for input.
    f.Disponibilidad();
    QCOMPARE(dlg.messages.size(), 2);
    f.show();
    f.GrabarTarea();
    // A failed save adds a third message and keeps the form open.
    QCOMPARE(dlg.messages.size(), 3);
    QVERIFY(dlg.messages[2].prompt.startsWith(QStringLiteral("No se ha podido grabar la tarea")));
    QVERIFY(f.isVisible());
}

void TstFrmTarea::tareaNocturna()
{
    // A task from 23:00 to 01:00 of the next day (written elsewhere) opens and saves with its
    // own start and end.
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    tarea(1, QStringLiteral("15/03/2026 23:00:00"), QStringLiteral("16/03/2026 01:00:00"));
    FrmTarea f;
    f.Id = 1;
    f.cargar(db.dir.path());
    f.activar();
    QCOMPARE(f.CmbC->currentText(), QStringLiteral("23:00"));
    QCOMPARE(f.CmbT->currentText(), QStringLiteral("01:00"));
    // diasFin counts the days from the start to the end, 1 here, and the label shows the end date.
    QCOMPARE(f.diasFin(), 1);
    QCOMPARE(f.LblDiaFin->text(), QStringLiteral("Fin: 16/03/2026"));
    f.GrabarTarea();
    QVERIFY(dlg.messages.isEmpty());
    const QString formato = QStringLiteral("SELECT convert(VARCHAR,Fecha_Comienzo,103)+' '+convert(VARCHAR(5),"
                                           "Fecha_Comienzo,8), convert(VARCHAR,Fecha_Fin,103)+' '+"
                                           "convert(VARCHAR(5),Fecha_Fin,8) FROM tareas");
    QCOMPARE(db.filas(formato), QStringList{QStringLiteral("15/03/2026 23:00|16/03/2026 01:00")});

    // Moving it to another day moves both ends; the grid's span puts it back within one day.
    FrmTarea g;
    g.Id = 1;
    g.cargar(db.dir.path());
    g.activar();
    // Moving the start date to 20/03 moves the end to 21/03, keeping the one-day gap.
    g.TxtFec->setText(QStringLiteral("20/03/2026"));
    QCOMPARE(g.LblDiaFin->text(), QStringLiteral("Fin: 21/03/2026"));
    g.GrabarTarea();
    QCOMPARE(db.filas(formato), QStringList{QStringLiteral("20/03/2026 23:00|21/03/2026 01:00")});
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<FrmDispo *>(QApplication::activeModalWidget());
        QVERIFY(d);
        // Indexes 4 and 6 are 10:00 and 11:00. Once applied they make a same-day span, so diasFin
        // drops to 0, the label hides, and textoFin shows the start date with 11:00.
        d->CmbC->setCurrentIndex(4);
        d->CmbT->setCurrentIndex(6);
        d->CmdApli->click();
    });
    g.Disponibilidad();
    QCOMPARE(g.diasFin(), 0);
    QVERIFY(g.LblDiaFin->isHidden());
    QCOMPARE(g.textoFin(), QStringLiteral("20/03/2026 11:00"));
}

void TstFrmTarea::tareaBorradaEnOtroPuesto()
{
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    tarea(1, QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("15/03/2026 11:00:00"));
    FrmTarea f;
    f.Id = 1;
    f.cargar(db.dir.path());
    f.activar();
    f.show();
    // The row is deleted behind the open form; the save must notice this instead of writing a new
    // row.
    db.ejecutar(QStringLiteral("DELETE FROM tareas WHERE id = 1"));
    f.TxtAsun->setText(QStringLiteral("cambiada"));
    f.GrabarTarea();
    // Said, not saved, and what was typed is still there.
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY(dlg.messages[0].prompt.contains(QStringLiteral("ya no existe")));
    QVERIFY(f.isVisible());
    QCOMPARE(f.TxtAsun->text(), QStringLiteral("cambiada"));
    QVERIFY(db.filas(QStringLiteral("SELECT id FROM tareas")).isEmpty());
}

void TstFrmTarea::avisoSinIntervalo()
{
    // Ticking "Aviso" with no interval chosen offers 15 minutes, not 0 (every minute).
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.show();
    // A new form starts with no reminder interval chosen (index -1).
    QCOMPARE(f.CmbAvi->currentIndex(), -1);
    f.ChkAvi->click();
    QVERIFY(f.CmbAvi->isEnabled());
    QCOMPARE(f.CmbAvi->currentText(), QStringLiteral("15 minutos"));
    // A choice already made is kept when the box is ticked again.
    f.CmbAvi->setCurrentIndex(5);
    f.ChkAvi->click();
    f.ChkAvi->click();
    QCOMPARE(f.CmbAvi->currentText(), QStringLiteral("2 Horas"));
    f.GrabarTarea();
    QCOMPARE(db.filas(QStringLiteral("SELECT Aviso, Tiempo_Aviso FROM tareas")), QStringList{QStringLiteral("1|120")});
}

void TstFrmTarea::escapeEnListaAbierta_data()
{
    QTest::addColumn<QString>("control");
    // Object names looked up with findChild: the two combos, and the note widget, over which the
    // test opens its own menu.
    QTest::newRow("lista de aviso") << "CmbAvi";
    QTest::newRow("hora de inicio") << "CmbC";
    QTest::newRow("menú de la nota") << "WebBrowser1";
}

void TstFrmTarea::escapeEnListaAbierta()
{
    // The Escape that closes an open list or menu leaves the editor and what was typed alone.
    QFETCH(QString, control);
    AgendaTestDb db;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.TxtAsun->setText(QStringLiteral("escrito"));
    QWidget *w = f.findChild<QWidget *>(control);
    QVERIFY(w);
    w->setFocus();
    // The menu is declared outside the branch, so its popup stays alive until Escape closes it.
    QMenu menu;
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // CmbAvi is disabled while its box is unticked, and a disabled combo shows no list.
        c->setEnabled(true);
        c->showPopup();
    } else {
        menu.addAction(QStringLiteral("Copiar"));
        menu.popup(w->mapToGlobal(QPoint(5, 5)));
    }
    // Popups open through the event loop, so this waits until one is active.
    QTRY_VERIFY(QApplication::activePopupWidget());
    // The popup takes the press and closes; the release reaches the field below it.
    QTest::keyPress(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::keyRelease(w, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QCOMPARE(f.TxtAsun->text(), QStringLiteral("escrito"));
    // An Escape of the window's own still closes it.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
}

void TstFrmTarea::fechaImposible()
{
    // 29/02/2027 is kept as typed, and the save says which field holds it.
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    FrmTarea f;
    f.Nueva = true;
    f.Fecha = QDate(2026, 3, 15);
    f.cargar(db.dir.path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.TxtFec->setFocus();
    f.TxtFec->selectAll();
    // Real key events are used instead of setText, so any editing handlers on the field run.
    QTest::keyClicks(f.TxtFec, QStringLiteral("29/02/2027"));
    f.TxtAsun->setFocus();
    QTRY_COMPARE(f.TxtFec->text(), QStringLiteral("29/02/2027"));
    // QTRY_COMPARE only waits until the text matches. The short wait then checks that nothing
    // rewrites it after focus has moved.
    QTest::qWait(10);
    QCOMPARE(f.TxtFec->text(), QStringLiteral("29/02/2027"));
    f.GrabarTarea();
    QCOMPARE(dlg.messages.size(), 1);
    // The message names the field in «» and repeats the typed text, without the "No coinciden"
    // wording.
    QVERIFY(dlg.messages[0].prompt.contains(QStringLiteral("«Comienza»")));
    QVERIFY(dlg.messages[0].prompt.contains(QStringLiteral("29/02/2027")));
    QVERIFY(!dlg.messages[0].prompt.contains(QStringLiteral("No coinciden")));
    QVERIFY(f.isVisible());
    QCOMPARE(f.TxtFec->text(), QStringLiteral("29/02/2027"));
    QVERIFY(db.filas(QStringLiteral("SELECT id FROM tareas")).isEmpty());
    // Mended, it saves.
    f.TxtFec->setText(QStringLiteral("28/02/2027"));
    f.GrabarTarea();
    QCOMPARE(db.filas(QStringLiteral("SELECT convert(VARCHAR,Fecha_Comienzo,103) FROM tareas")),
             QStringList{QStringLiteral("28/02/2027")});
}

// QTEST_MAIN creates the application and runs the slots in order. The .moc include provides the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TstFrmTarea)
#include "tst_frmtarea.moc"
