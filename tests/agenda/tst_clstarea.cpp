// The task record: numbering of new tasks, what an update keeps, loading, and the editor's
// controls both ways.

#include "agendatestdb.h"
#include "clstarea.h"
#include "dialogs.h"
#include "formularios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// The editor's controls, as the task editor names them.
struct Editor
{
    // Parent of every control below: each one is created with &form as its parent, so Qt deletes
    // them together with the Editor and the raw pointers need no cleanup of their own.
    QWidget form;
    QLineEdit *txtId, *txtAsun, *txtFec;
    QComboBox *cmbC, *cmbT, *cmbAvi, *cmbTarea;
    QCheckBox *chkAvi;
    QTextEdit *web;

    // Builds the controls the task class reads, with exact object names; the combos are filled
    // first so that a later setCurrentText finds a matching entry.
    Editor()
    {
        form.setObjectName(QStringLiteral("FrmTarea"));
        auto line = [this](const char *n) {
            auto *w = new QLineEdit(&form);
            w->setObjectName(QString::fromLatin1(n));
            return w;
        };
        auto combo = [this](const char *n, const QStringList &items) {
            auto *w = new QComboBox(&form);
            w->setObjectName(QString::fromLatin1(n));
            w->addItems(items);
            return w;
        };
        txtId = line("txtId");
        txtAsun = line("TxtAsun");
        txtFec = line("TxtFec");
        // Start and end hours come from the same slot list, so a save reads 09:00 and 10:30 from
        // the same kind of entry.
        cmbC = combo("CmbC", bv::agenda::franjasHorarias());
        cmbT = combo("CmbT", bv::agenda::franjasHorarias());
        cmbAvi = combo("CmbAvi", bv::agenda::entradasAviso());
        // The order matters to the tests: states E and T show as the second and third entries, and
        // an unknown code such as X shows as Pendiente.
        cmbTarea = combo("CmbTarea", {QStringLiteral("Pendiente"), QStringLiteral("En Proceso"), QStringLiteral("Terminada")});
        chkAvi = new QCheckBox(&form);
        chkAvi->setObjectName(QStringLiteral("ChkAvi"));
        web = new QTextEdit(&form);
        web->setObjectName(QStringLiteral("WebBrowser1"));
    }
};

// Parses the tests' fixed day/month/year hour:minute form; a string in another shape gives an
// invalid QDateTime, and the comparisons would then fail.
QDateTime dt(const char *s)
{
    return QDateTime::fromString(QString::fromLatin1(s), QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Returns a task with everything a save needs. The end is the start plus 1800 seconds, so 09:00
// gives 09:30; the reminder flag is "1" with a lead of 15, and the state is P. Id and Anadir stay
// as the default constructor leaves them, and each test sets them.
ClsTarea nueva(const QString &asunto, const QDateTime &inicio)
{
    ClsTarea t;
    t.Asunto = asunto;
    t.Fecha_Comienzo = inicio;
    t.Fecha_Fin = inicio.addSecs(1800);
    t.Aviso = QStringLiteral("1");
    t.Tiempo_Aviso = 15;
    t.Estado = QStringLiteral("P");
    t.Nota = QStringLiteral("<p>nota</p>");
    return t;
}

} // namespace

class TstClsTarea : public QObject
{
    Q_OBJECT

private slots:
    // New numbers come from the highest id in the table, whoever owns the row. The first save gets
    // 1, and after another user's row 7 the next save gets 8, not 2. A save that adds a row also
    // clears Anadir.
    void numbersAcrossUsers()
    {
        AgendaTestDb db;
        ClsTarea a = nueva(QStringLiteral("Primera"), dt("10/03/2026 09:00"));
        a.Anadir = true;
        a.Grabar(false);
        QCOMPARE(a.Id, 1L);
        QVERIFY(!a.Anadir);
        // Another user's task with a higher number: the next one follows it.
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto) VALUES (7, '002', 'ajena')"));
        ClsTarea b = nueva(QStringLiteral("Segunda"), dt("10/03/2026 10:00"));
        b.Anadir = true;
        b.Grabar(false);
        QCOMPARE(b.Id, 8L);
        // filas joins the columns of each row with '|'; the new row is stored under 001, not under
        // the 002 of row 7.
        QCOMPARE(db.filas(QStringLiteral("SELECT id, usu, Asunto, Aviso, Tiempo_Aviso, Estado FROM tareas WHERE id = 8")),
                 QStringList{QStringLiteral("8|001|Segunda|1|15|P")});
        ClsTarea c;
        c.CargarValores(8, false);
        QCOMPARE(c.Fecha_Comienzo, dt("10/03/2026 10:00"));
        QCOMPARE(c.Fecha_Fin, dt("10/03/2026 10:30"));
        QCOMPARE(c.Nota, QStringLiteral("<p>nota</p>"));
        // The reminder starts at the task's start.
        Recordset rs;
        // With a lead of 15 the stored reminder is still 10:00, the start itself, not 09:45.
        AbrirConsulta(rs, QStringLiteral("SELECT Fecha_aviso FROM tareas WHERE id = 8"), adOpenForwardOnly, db.cadena());
        QCOMPARE(FechaValida(rs.value(0)), dt("10/03/2026 10:00"));
    }

    // Row 3 starts 01/02 09:00 with its reminder at 08:45; each row gives the new start and where
    // the reminder must end up.
    void updateTakesOwnershipAndMovesReminder_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("aviso");
        // A start that did not change keeps the reminder where the check left it.
        QTest::newRow("same start") << "01/02/2026 09:00" << "01/02/2026 08:45";
        // A moved task takes its reminder to the new start, later or earlier.
        QTest::newRow("later day") << "05/02/2026 12:00" << "05/02/2026 12:00";
        QTest::newRow("earlier") << "28/01/2026 16:30" << "28/01/2026 16:30";
    }
    // The update sets usu to 001 even though row 3 belonged to 002, and it replaces the subject.
    // The reminder stays at 08:45 when the start is unchanged, but follows the start when it
    // moves, for example to 05/02 12:00 or 28/01 16:30.
    void updateTakesOwnershipAndMovesReminder()
    {
        QFETCH(QString, inicio);
        AgendaTestDb db;
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_aviso) VALUES "
                                   "(3, '002', 'vieja', '01/02/2026 09:00:00', '01/02/2026 08:45:00')"));
        ClsTarea t = nueva(QStringLiteral("cambiada"), QDateTime::fromString(inicio, QStringLiteral("dd/MM/yyyy HH:mm")));
        t.Id = 3;
        t.Grabar(false);
        QCOMPARE(db.filas(QStringLiteral("SELECT usu, Asunto FROM tareas WHERE id = 3")),
                 QStringList{QStringLiteral("001|cambiada")});
        Recordset rs;
        AbrirConsulta(rs, QStringLiteral("SELECT Fecha_Comienzo, Fecha_aviso FROM tareas WHERE id = 3"),
                      adOpenForwardOnly, db.cadena());
        QCOMPARE(FechaValida(rs.value(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm")), inicio);
        QTEST(FechaValida(rs.value(1)).toString(QStringLiteral("dd/MM/yyyy HH:mm")), "aviso");
    }

    // An update of id 12 with no row behind it throws kTareaBorrada instead of inserting. The
    // table is still empty afterwards, so Grabar with Anadir false does not fall back to adding.
    void updateOfDeletedRowIsAnError()
    {
        AgendaTestDb db;
        ClsTarea t = nueva(QStringLiteral("perdida"), dt("10/03/2026 09:00"));
        t.Id = 12;
        try {
            t.Grabar(false);
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), ClsTarea::kTareaBorrada);
        }
        QVERIFY(db.filas(QStringLiteral("SELECT id FROM tareas")).isEmpty());
    }

    // Two workstations open one task; the other one changes the row before this one saves.
    void saveAfterAnotherWorkstationSaved_data()
    {
        // The statement another workstation runs between this one's load and its save.
        QTest::addColumn<QString>("otroPuesto");
        // True when that change must make this save fail.
        QTest::addColumn<bool>("rechazada");
        QTest::newRow("subject saved") << "UPDATE tareas SET Asunto = 'del otro' WHERE id = 4" << true;
        QTest::newRow("finished") << "UPDATE tareas SET Estado = 'T' WHERE id = 4" << true;
        QTest::newRow("note saved") << "UPDATE tareas SET Nota = '<p>otra</p>' WHERE id = 4" << true;
        // The reminder check moves the next reminder on its own: not an edit.
        QTest::newRow("reminder moved on")
            << "UPDATE tareas SET Fecha_aviso = '10/03/2026 09:15:00' WHERE id = 4" << false;
        // Setting a column to its own value leaves the row as it was loaded, so it does not count
        // as a change.
        QTest::newRow("nothing") << "UPDATE tareas SET Asunto = Asunto WHERE id = 4" << false;
    }
    // CargarValores takes the row as it stands, the other statement then runs, and Grabar judges
    // the row against what was loaded. If subject, state or note changed, the save fails with
    // kTareaCambiada; if only Fecha_aviso changed, or nothing did, it goes through.
    void saveAfterAnotherWorkstationSaved()
    {
        QFETCH(QString, otroPuesto);
        QFETCH(bool, rechazada);
        AgendaTestDb db;
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, "
                                   "Tiempo_Aviso, Fecha_aviso, Estado, Nota) VALUES (4, '001', 'común', "
                                   "'10/03/2026 09:00:00', '10/03/2026 09:30:00', '1', 15, "
                                   "'10/03/2026 09:00:00', 'P', '<p>nota</p>')"));
        ClsTarea t;
        t.CargarValores(4, false);
        db.ejecutar(otroPuesto);
        // The snapshot is taken after the other workstation's change, so a rejected save must
        // leave every column of every row exactly as this list shows.
        const QStringList antes = db.filas(QStringLiteral("SELECT * FROM tareas"));
        t.Asunto = QStringLiteral("de este puesto");
        try {
            t.Grabar(false);
            QVERIFY2(!rechazada, "saved over the other workstation's save");
        } catch (const BvError &e) {
            QVERIFY2(rechazada, qPrintable(e.descripcion()));
            QCOMPARE(e.numero(), ClsTarea::kTareaCambiada);
            QCOMPARE(db.filas(QStringLiteral("SELECT * FROM tareas")), antes);
            return;
        }
        QCOMPARE(db.filas(QStringLiteral("SELECT Asunto FROM tareas WHERE id = 4")),
                 QStringList{QStringLiteral("de este puesto")});
        // Its own save is not "another workstation": saving again goes through.
        t.Estado = QStringLiteral("E");
        // The second save passes even though the row now holds the subject this object wrote
        // itself, and it stores state E.
        t.Grabar(false);
        QCOMPARE(db.filas(QStringLiteral("SELECT Estado FROM tareas WHERE id = 4")), QStringList{QStringLiteral("E")});
    }

    // Single quotes in the subject and the note survive both the insert and the later update; the
    // doubled quote added before the second save is read back as two characters, not one.
    void apostrophesAreKept()
    {
        AgendaTestDb db;
        ClsTarea t = nueva(QStringLiteral("Llamar a D'Ors"), dt("10/03/2026 09:00"));
        t.Nota = QStringLiteral("<p>it's</p>");
        t.Anadir = true;
        t.Grabar(false);
        t.Asunto += QStringLiteral(" ''");
        t.Grabar(false);
        ClsTarea c;
        c.CargarValores(t.Id, false);
        QCOMPARE(c.Asunto, QStringLiteral("Llamar a D'Ors ''"));
        QCOMPARE(c.Nota, QStringLiteral("<p>it's</p>"));
    }

    // Loading id 99, which has no row, keeps Id 5 and the members already set, yet still clears
    // Anadir. With the second argument true, the members are shown in the editor: the 11:30 start
    // appears in CmbC.
    void missingRowKeepsMembers()
    {
        AgendaTestDb db;
        Editor ed;
        ClsTarea t = nueva(QStringLiteral("en memoria"), dt("10/03/2026 11:30"));
        t.Formulario = &ed.form;
        t.Id = 5;
        t.Anadir = true;
        t.CargarValores(99, true);
        QVERIFY(!t.Anadir);
        QCOMPARE(t.Id, 5L);
        QCOMPARE(t.Asunto, QStringLiteral("en memoria"));
        QCOMPARE(ed.txtAsun->text(), QStringLiteral("en memoria"));
        QCOMPARE(ed.cmbC->currentText(), QStringLiteral("11:30"));
    }

    // A row with only its id. NULL text columns load as empty strings, NULL dates as FechaCero(),
    // the lead as 0 and the reminder box unchecked. The date field shows 30/12/1899, the day that
    // FechaCero() holds.
    void nullColumnsLoadEmpty()
    {
        AgendaTestDb db;
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id) VALUES (4)"));
        Editor ed;
        ClsTarea t = nueva(QStringLiteral("x"), dt("10/03/2026 11:30"));
        t.Formulario = &ed.form;
        t.CargarValores(4, true);
        QCOMPARE(t.Asunto, QString());
        QCOMPARE(t.Aviso, QString());
        QCOMPARE(t.Fecha_Comienzo, FechaCero());
        QCOMPARE(t.Fecha_Fin, FechaCero());
        QCOMPARE(t.Tiempo_Aviso, 0);
        QCOMPARE(t.Nota, QString());
        QVERIFY(!ed.chkAvi->isChecked());
        QCOMPARE(ed.txtFec->text(), QStringLiteral("30/12/1899"));
    }

    // Maps minutes stored in Tiempo_Aviso to the reminder entry shown: 45 shows "45 minutos", 120
    // "2 Horas", an old row's 10 "10 Horas", and 20, which has no entry, "0 minutos". Start hours
    // off the slot list, such as 07:45, still appear in CmbC.
    void toEditor_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<int>("tiempo");
        QTest::addColumn<QString>("horaC");
        QTest::addColumn<QString>("textoEstado");
        QTest::addColumn<QString>("textoAviso");
        QTest::newRow("in list") << "10/03/2026 09:30" << "E" << 45 << "09:30" << "En Proceso" << "45 minutos";
        QTest::newRow("off the half hour") << "10/03/2026 07:45" << "T" << 0 << "07:45" << "Terminada" << "0 minutos";
        QTest::newRow("unknown state") << "10/03/2026 20:30" << "X" << 15 << "20:30" << "Pendiente" << "15 minutos";
        QTest::newRow("hours in minutes") << "10/03/2026 10:00" << "P" << 120 << "10:00" << "Pendiente" << "2 Horas";
        QTest::newRow("hours of old rows") << "10/03/2026 10:00" << "P" << 10 << "10:00" << "Pendiente" << "10 Horas";
        QTest::newRow("interval off the list") << "10/03/2026 10:00" << "P" << 20 << "10:00" << "Pendiente" << "0 minutos";
    }
    // %1 is the start for both Fecha_Comienzo and Fecha_Fin, and the added :00 supplies the
    // seconds of the stored form.
    void toEditor()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, estado);
        QFETCH(int, tiempo);
        AgendaTestDb db;
        db.ejecutar(QStringLiteral("INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, Tiempo_Aviso, "
                                   "Estado, Nota) VALUES (2, '001', 'Asunto', '%1:00', '%1:00', '1', %2, '%3', '<b>n</b>')")
                        .arg(inicio).arg(tiempo).arg(estado));
        Editor ed;
        // With no Formulario set, the task looks the editor up among the registered forms;
        // unregistering right after the load keeps this form out of later tests.
        bv::registerForm(&ed.form);
        ClsTarea t;  // finds the editor among the loaded forms
        t.CargarValores(2, true);
        bv::unregisterForm(&ed.form);
        QCOMPARE(ed.txtId->text(), QStringLiteral("2"));
        QCOMPARE(ed.txtFec->text(), inicio.left(10));
        QTEST(ed.cmbC->currentText(), "horaC");
        QTEST(ed.cmbTarea->currentText(), "textoEstado");
        QTEST(ed.cmbAvi->currentText(), "textoAviso");
        QVERIFY(ed.chkAvi->isChecked());
        // The stored note's <b> reaches the QTextEdit, whose toHtml() writes bold as a font-weight
        // style.
        QVERIFY(ed.web->toHtml().contains(QStringLiteral("font-weight")));
    }

    // Pairs the reminder entry chosen in the editor with the minutes a save stores for it: "1
    // Hora" is 60, "10 Horas" 600, and an empty combo stores 0.
    void fromEditor_data()
    {
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<int>("tiempo");
        QTest::newRow("45 minutos") << "45 minutos" << 45;
        QTest::newRow("1 Hora") << "1 Hora" << 60;
        QTest::newRow("10 Horas") << "10 Horas" << 600;
        QTest::newRow("empty list") << "" << 0;
    }
    // Grabar(true) reads the controls first. It takes the day from TxtFec joined with the CmbC and
    // CmbT hours, the lead from CmbAvi, state E from "En Proceso" and the note from the QTextEdit.
    // The note kept has no <body tag.
    void fromEditor()
    {
        QFETCH(QString, aviso);
        AgendaTestDb db;
        Editor ed;
        ed.txtId->setText(QStringLiteral("0"));
        ed.txtAsun->setText(QStringLiteral("Cita"));
        ed.txtFec->setText(QStringLiteral("11/03/2026"));
        ed.cmbC->setCurrentText(QStringLiteral("09:00"));
        ed.cmbT->setCurrentText(QStringLiteral("10:30"));
        ed.chkAvi->setChecked(true);
        if (aviso.isEmpty()) ed.cmbAvi->clear(); else ed.cmbAvi->setCurrentText(aviso);
        ed.cmbTarea->setCurrentText(QStringLiteral("En Proceso"));
        ed.web->setHtml(QStringLiteral("<p>hola</p>"));
        ClsTarea t;
        t.Formulario = &ed.form;
        t.Anadir = true;
        t.Grabar(true);
        QCOMPARE(t.Fecha_Comienzo, dt("11/03/2026 09:00"));
        QCOMPARE(t.Fecha_Fin, dt("11/03/2026 10:30"));
        QTEST(t.Tiempo_Aviso, "tiempo");
        // With Anadir set and an empty table the row gets id 1, although txtId shows 0.
        QCOMPARE(db.filas(QStringLiteral("SELECT id, Asunto, Aviso, Tiempo_Aviso, Estado FROM tareas")),
                 QStringList{QStringLiteral("1|Cita|1|%1|E").arg(t.Tiempo_Aviso)});
        QVERIFY(t.Nota.contains(QStringLiteral("hola")));
        QVERIFY(!t.Nota.contains(QStringLiteral("<body")));
        // Back into a fresh editor: the same entry is chosen.
        Editor otro;
        ClsTarea u;
        u.Formulario = &otro.form;
        // Reloading into a fresh editor selects the same entry from the stored minutes, for
        // example 600 back to "10 Horas"; a stored 0 comes back as "0 minutos".
        u.CargarValores(1, true);
        QCOMPARE(otro.cmbAvi->currentText(), aviso.isEmpty() ? QStringLiteral("0 minutos") : aviso);
        QCOMPARE(otro.cmbT->currentText(), QStringLiteral("10:30"));
    }

    // 31/02/2026 is no real day, so Grabar(true) throws BvError and no row reaches the table.
    void badDateIsAnError()
    {
        AgendaTestDb db;
        Editor ed;
        ed.txtFec->setText(QStringLiteral("31/02/2026"));
        ClsTarea t;
        t.Formulario = &ed.form;
        t.Anadir = true;
        QVERIFY_THROWS_EXCEPTION(BvError, t.Grabar(true));
        QVERIFY(db.filas(QStringLiteral("SELECT id FROM tareas")).isEmpty());
    }
};

QTEST_MAIN(TstClsTarea)
#include "tst_clstarea.moc"
