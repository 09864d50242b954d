// The agenda's main window: the task commands against the agenda form, the close question and
// the hand-back to the manager, the notification-area icon, the reminder check and its alerts.

#include "agendatestdb.h"
#include "clock.h"
#include "clstarea.h"
#include "controles.h"
#include "dialogs.h"
#include "formularios.h"
#include "frmalert.h"
#include "frmini1.h"
#include "frmtarea.h"
#include "singleinstance.h"
#include "vistaagenda.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

namespace {

// The agenda form as the main window sees it.
struct VistaFalsa : public QWidget, public bv::agenda::VistaAgenda
{
    QString celdaNavegador = QStringLiteral("15");
    QDate mes = QDate(2026, 3, 1);
    int fila = 0;
    QString id = QStringLiteral("1");
    bool calendario = false;
    int filaCal = 1, colCal = 1;
    QString celdaCal;
    QStringList llamadas;

    VistaFalsa()
    {
        // Registering the form adds it to bv::loadedForms(), which is what the close and minimise
        // tests count.
        setObjectName(QStringLiteral("FrmAgenda"));
        bv::registerForm(this);
    }
    QWidget *formulario() override { return this; }
    // The two flags are recorded as 1 or 0, so a call with true and false appears as
    // "Cargagrid(1,0)".
    void Cargagrid(bool m, bool a) override { llamadas << QStringLiteral("Cargagrid(%1,%2)").arg(m).arg(a); }
    void VistaCalendario() override { llamadas << QStringLiteral("VistaCalendario"); }
    void LimpiaVistaCalen() override { llamadas << QStringLiteral("LimpiaVistaCalen"); }
    void Hoy() override { llamadas << QStringLiteral("Hoy"); }
    void VerDia() override { llamadas << QStringLiteral("VerDia"); }
    void VerMes() override { llamadas << QStringLiteral("VerMes"); }
    void VerAvisos() override { llamadas << QStringLiteral("VerAvisos"); }
    QString textoCeldaNavegador() const override { return celdaNavegador; }
    QDate fechaNavegador() const override { return mes; }
    int filaActual() const override { return fila; }
    QString idFilaActual() const override { return id; }
    QRect geometriaRejilla() const override { return QRect(200, 40, 500, 400); }
    int anchoPanelLateral() const override { return 180; }
    bool calendarioVisible() const override { return calendario; }
    int filaCalendario() const override { return filaCal; }
    int columnaCalendario() const override { return colCal; }
    QString textoCeldaCalendario() const override { return celdaCal; }
};

// Inserts one task for user '001' with subject "T" plus its id. Dates are passed as dd/MM/yyyy
// HH:mm:ss text; aviso "1" turns the reminder on, and tiempo is the stored reminder interval.
void tarea(int id, const QString &inicio, const QString &fin, const QString &aviso, int tiempo,
           const QString &estado, const QString &fechaAviso)
{
    // The single-value arg() fills %1, the three-string arg() fills %2 to %4, then %5 and %6 to %7
    // follow in the same way. The values are pasted into the SQL text, not bound.
    AgendaTestDb::ejecutar(
        QStringLiteral("INSERT INTO tareas (id,usu,Asunto,Fecha_Comienzo,Fecha_Fin,Aviso,Tiempo_Aviso,Estado,Fecha_aviso) "
                       "VALUES (%1,'001','T%1','%2','%3','%4',%5,'%6','%7')")
            .arg(id).arg(inicio, fin, aviso).arg(tiempo).arg(estado, fechaAviso));
}

// Returns the reminder date of the first row read, cut to minutes in dd/MM/yyyy HH:mm. The tests
// that call it insert a single task, so this is that task's next reminder.
QString fechaAviso()
{
    Recordset rs;
    AbrirConsulta(rs, QStringLiteral("SELECT Fecha_aviso FROM tareas"), adOpenForwardOnly, AgendaTestDb::cadena());
    const QString texto = FechaValida(rs.value(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    CerrarConsulta(rs);
    return texto;
}

// What the editor was opened with; it is answered without a screen.
struct Editor
{
    bool abierto = false;
    bool nueva = false;
    QDate fecha;
    long id = -1;
    // Set from the main window's timer while the editor runs; the tests expect it false there and
    // the timer active again afterwards.
    bool timerActivo = true;
    std::function<void(FrmTarea &)> accion;
    Editor()
    {
        // The lambda keeps this, so the Editor must outlive every trigger in the test; the
        // destructor clears the hook for that reason.
        bv::agenda::setEjecutorEditor([this](FrmTarea &f) {
            abierto = true;
            nueva = f.Nueva;
            fecha = f.Fecha;
            id = f.Id;
            if (Frmini1 *w = Frmini1::actual())
                timerActivo = w->Timer->isActive();
            if (accion)
                accion(f);
            return 0;
        });
    }
    ~Editor() { bv::agenda::setEjecutorEditor({}); }
};

// Only visible alerts count. An alert that was created but not shown is not returned.
QList<FrmAlert *> alertas()
{
    QList<FrmAlert *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<FrmAlert *>(w); a && a->isVisible())
            out << a;
    return out;
}

// Every alert is dropped, visible or not. ContadorAvisos is reset so the next alert is numbered 1
// again, as the stacking test relies on.
void cerrarAlertas()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<FrmAlert *>(w)) {
            bv::unregisterForm(a);
            delete a;
        }
    ContadorAvisos = 0;
}
} // namespace

// Test cases for the agenda's main window: task commands sent to the agenda form, the close
// question, the notification-area icon, and the reminder check with its stacked alerts.
class TstAgendaPrincipal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ventana();
    void anadirYModificar();
    void anadirEnCalendario();
    void borrar();
    void cerrar_data();
    void cerrar();
    void cerrarSinGestorArrancaElGestor();
    void cerrarConGestorLoMuestra();
    void bandeja();
    void arranqueMinimizadoSinFoco_data();
    void arranqueMinimizadoSinFoco();
    void minimizarCierraAlertas();
    void minimizarConEditorAbierto_data();
    void minimizarConEditorAbierto();
    void avisos_data();
    void avisos();
    void avisoRepiteTrasIntervalo();
    void intervaloLeidoComoEnLaLista_data();
    void intervaloLeidoComoEnLaLista();
    void iconoDeAvisoConVentanaMaximizadaEnBandeja();
    void sinAvisoConEditorAbierto();
    void alertasApiladas();
    void alertaAcabaEnSuSitio();
    void clickEnAlerta();

private:
    // Created in init and deleted in cleanup, which also removes any file a test wrote into it.
    QTemporaryDir *m_carpeta = nullptr;
};

void TstAgendaPrincipal::init()
{
    // Freezing the clock at 15/03/2026 10:00 makes every due check below reproducible: task times
    // in the tests are chosen around this instant. Forcing the notification area on lets
    // minimising hide the window into the icon on any machine.
    bv::Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    // A fresh empty folder is set as the program folder for each test, so a program placed there
    // by one test cannot be found by the next.
    m_carpeta = new QTemporaryDir;
    bv::agenda::setCarpetaPrograma(m_carpeta->path());
    Frmini1::setBandejaForzada(1);
}

void TstAgendaPrincipal::cleanup()
{
    cerrarAlertas();
    // The forced notification area, the program folder and the clock are undone in turn, and
    // alerts are removed first so none outlives its test.
    Frmini1::setBandejaForzada(-1);
    bv::agenda::setCarpetaPrograma({});
    bv::Clock::reset();
    delete m_carpeta;
    m_carpeta = nullptr;
}

void TstAgendaPrincipal::ventana()
{
    AgendaTestDb db;
    Frmini1 w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Agenda - Calendario"));
    QCOMPARE(w.Timer->interval(), 60000);
    QVERIFY(w.Timer->isActive());
    // Index 0 of botones is not used; entries 1 to 11 map to these labels in order, and 4 and 9
    // are the separators. The trailing spaces are part of the expected text.
    const QStringList rotulos = {"Añadir   ", "Modificar", "Borrar    ", "", "Día de hoy", "Ver día",
                                 "Ver Mes ", "Calendario", "", "Avisos", "Salir     "};
    for (int i = 1; i <= 11; ++i) {
        QCOMPARE(w.botones[i]->text(), rotulos[i - 1]);
        QCOMPARE(w.botones[i]->isSeparator(), i == 4 || i == 9);
    }
    QCOMPARE(w.botones[1]->toolTip(), QStringLiteral("Añadir tarea"));
    QCOMPARE(w.botones[10]->toolTip(), QStringLiteral("Ver avisos tareas"));
    QCOMPARE(w.Stb[1]->text(), QStringLiteral(" Agenda - Calendario "));
    QCOMPARE(w.Stb[4]->text(), QStringLiteral("15/03/2026"));
    QCOMPARE(w.mnucerrar->text(), QStringLiteral("Cerrar Agenda - Calendario"));
    QCOMPARE(w.MnuCalenNue->text(), QStringLiteral("Nueva Tarea"));
    // No reminder due at load: the button is hidden.
    w.show();
    QVERIFY(!w.botones[10]->isVisible());

    // The view buttons reach the agenda form.
    VistaFalsa v;
    w.setVista(&v);
    w.botones[5]->trigger();
    w.botones[6]->trigger();
    w.botones[7]->trigger();
    w.botones[8]->trigger();
    w.botones[10]->trigger();
    // Button 7 sends two calls, clearing the calendar view before the month view, which is why six
    // names follow five triggers.
    QCOMPARE(v.llamadas, (QStringList{"Hoy", "VerDia", "LimpiaVistaCalen", "VerMes", "VistaCalendario", "VerAvisos"}));
    w.setVista(nullptr);
    v.setParent(nullptr);
}

void TstAgendaPrincipal::anadirYModificar()
{
    AgendaTestDb db;
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    // With VistaMes set, the grid reload after the editor closes is Cargagrid(1,0); borrar,
    // without it, sees Cargagrid(0,0).
    w.VistaMes = true;
    Editor ed;
    w.botones[1]->trigger();
    QVERIFY(ed.abierto);
    QVERIFY(ed.nueva);
    QCOMPARE(ed.fecha, QDate(2026, 3, 15));
    QVERIFY(!ed.timerActivo);
    QVERIFY(w.Timer->isActive());
    QCOMPARE(v->llamadas, QStringList{"Cargagrid(1,0)"});

    // An empty navigator cell: nothing opens.
    ed.abierto = false;
    // An empty navigator cell gives no day to build the date from, so Añadir returns before
    // opening the editor.
    v->celdaNavegador.clear();
    w.botones[1]->trigger();
    QVERIFY(!ed.abierto);

    // Modificar: the date from the navigator, the number from the grid.
    v->celdaNavegador = QStringLiteral("9");
    v->id = QStringLiteral("42");
    v->llamadas.clear();
    w.botones[2]->trigger();
    QVERIFY(ed.abierto);
    QVERIFY(!ed.nueva);
    QCOMPARE(ed.fecha, QDate(2026, 3, 9));
    QCOMPARE(ed.id, 42L);
    QCOMPARE(v->llamadas, QStringList{"Cargagrid(1,0)"});

    // No current row: only a chip of the calendar opens a task.
    ed.abierto = false;
    v->fila = -1;
    // Trace: the row is -1, and the last argument false means no calendar chip was clicked, so
    // nothing opens. With true and the calendar visible, task 5 opens directly and only the
    // calendar is redrawn, not the grid.
    w.Modificar(QDateTime(QDate(2026, 3, 20), QTime(9, 0)), 5, false);
    QVERIFY(!ed.abierto);
    v->calendario = true;
    v->llamadas.clear();
    w.Modificar(QDateTime(QDate(2026, 3, 20), QTime(9, 0)), 5, true);
    QVERIFY(ed.abierto);
    QCOMPARE(ed.id, 5L);
    QCOMPARE(v->llamadas, QStringList{"VistaCalendario"});
}

void TstAgendaPrincipal::anadirEnCalendario()
{
    AgendaTestDb db;
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    v->calendario = true;
    Editor ed;
    // A blank calendar cell: nothing.
    v->celdaCal.clear();
    w.GestionarTarea(true);
    QVERIFY(!ed.abierto);
    // No current cell: nothing.
    v->celdaCal = QStringLiteral("21");
    // A column of -1 means there is no current calendar cell, so even a filled cell text "21" is
    // ignored.
    v->colCal = -1;
    w.GestionarTarea(true);
    QVERIFY(!ed.abierto);
    // The calendar's cell, not the navigator's, gives the day; the calendar is drawn again.
    v->colCal = 3;
    w.GestionarTarea(true);
    QVERIFY(ed.abierto);
    QVERIFY(ed.nueva);
    // The day 21 comes from the calendar cell and the month from fechaNavegador (March 2026),
    // giving 21/03/2026.
    QCOMPARE(ed.fecha, QDate(2026, 3, 21));
    QCOMPARE(v->llamadas, QStringList{"VistaCalendario"});
}

void TstAgendaPrincipal::borrar()
{
    AgendaTestDb db;
    tarea(1, "15/03/2026 09:00:00", "15/03/2026 10:00:00", "0", 0, "P", "15/03/2026 09:00:00");
    tarea(2, "15/03/2026 11:00:00", "15/03/2026 12:00:00", "0", 0, "P", "15/03/2026 11:00:00");
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    bv::ScriptedDialogs dlg;
    // No current row: no question.
    v->fila = -1;
    // With row -1 the delete command stops before asking, so no message is recorded at all.
    w.botones[3]->trigger();
    QVERIFY(dlg.messages.isEmpty());
    v->fila = 0;
    v->id = QStringLiteral("2");
    // Answers are consumed in order. The first call gets 7 and both rows remain with no reload;
    // the second gets 6 and deletes task 2, then reloads the grid.
    dlg.messageAnswers << 7 << 6;
    w.Borrar();
    QCOMPARE(dlg.messages.size(), 1);
    QCOMPARE(dlg.messages[0].prompt, QStringLiteral("¿Está seguro de borrar la tarea?"));
    QCOMPARE(dlg.messages[0].flags, 292);
    QCOMPARE(dlg.messages[0].caption, QStringLiteral("Agenda - Calendario"));
    QCOMPARE(db.filas("SELECT id FROM tareas ORDER BY id").size(), 2);
    QVERIFY(v->llamadas.isEmpty());
    w.Borrar();
    QCOMPARE(db.filas("SELECT id FROM tareas"), QStringList{"1"});
    QCOMPARE(v->llamadas, QStringList{"Cargagrid(0,0)"});
}

void TstAgendaPrincipal::cerrar_data()
{
    QTest::addColumn<bool>("conAgenda");
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<int>("preguntas");
    QTest::addColumn<bool>("cerrada");
    // Without an agenda form the window closes with no question. With one, answer 6 closes it and
    // 7 keeps it shown with its timer running.
    QTest::newRow("sola: sin pregunta") << false << 6 << 0 << true;
    QTest::newRow("con la agenda, sí") << true << 6 << 1 << true;
    QTest::newRow("con la agenda, no") << true << 7 << 1 << false;
}

void TstAgendaPrincipal::cerrar()
{
    QFETCH(bool, conAgenda);
    QFETCH(int, respuesta);
    QFETCH(int, preguntas);
    QFETCH(bool, cerrada);
    AgendaTestDb db;
    bv::ScriptedDialogs dlg;
    dlg.messageAnswers << respuesta;
    // The window is deleted explicitly at the end, whichever row ran, because it may stay open.
    auto *w = new Frmini1;
    // A QPointer becomes null if the form is deleted on close, so the contains check below still
    // reads a valid pointer.
    QPointer<VistaFalsa> v;
    if (conAgenda) {
        v = new VistaFalsa;
        w->setVista(v);
    }
    w->show();
    w->close();
    // Only the exit question is counted, so any other message the close may raise does not change
    // the tally.
    const QStringList preguntasHechas = dlg.texts().filter(QStringLiteral("¿Desea salir"));
    QCOMPARE(preguntasHechas.size(), preguntas);
    if (preguntas) {
        QCOMPARE(dlg.messages[0].flags, 68);
        QCOMPARE(dlg.messages[0].caption, QStringLiteral("Agenda - Calendario"));
    }
    QCOMPARE(w->isVisible(), !cerrada);
    QCOMPARE(w->Timer->isActive(), !cerrada);
    if (conAgenda)
        QCOMPARE(bv::loadedForms().contains(v.data()), !cerrada);
    delete w;
}

void TstAgendaPrincipal::cerrarSinGestorArrancaElGestor()
{
    AgendaTestDb db;
    // A stand-in manager that writes a mark where it starts.
    const QString marca = m_carpeta->path() + QStringLiteral("/arrancado");
    // The script is written in the folder set as the program folder in init, and is made
    // executable for its owner so it can be started.
    const QString prog = m_carpeta->path() + QStringLiteral("/rovevuzu");
    QFile f(prog);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marca).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    bv::ScriptedDialogs dlg;
    {
        Frmini1 w;
        w.show();
        w.close();
    }
    // The program starts in another process, so its mark file is polled for rather than checked
    // once.
    QTRY_VERIFY(QFile::exists(marca));
    QVERIFY(dlg.messages.isEmpty());

    // Without the manager's program: the failure is said, not hidden.
    QFile::remove(prog);
    {
        Frmini1 w;
        w.show();
        w.close();
    }
    QCOMPARE(dlg.messages.size(), 1);
    QVERIFY(dlg.messages[0].prompt.startsWith(QStringLiteral("No se ha podido iniciar el Gestor de Aplicaciones")));
}

void TstAgendaPrincipal::cerrarConGestorLoMuestra()
{
    AgendaTestDb db;
    // Claiming the single-instance name in this process makes it look as if the manager is already
    // running.
    bv::SingleInstance gestor(QStringLiteral("rovevuzu"));
    QVERIFY(gestor.tryStart());
    // Exactly one show request must arrive, proving the close hands back to the running manager
    // instead of starting a new one.
    QSignalSpy pedido(&gestor, &bv::SingleInstance::showRequested);
    bv::ScriptedDialogs dlg;
    // The request is answered by this process's event loop: ask from a timer.
    Frmini1 w;
    w.show();
    bool devuelto = false;
    QTimer::singleShot(0, [&] { devuelto = bv::agenda::volverAlGestor(); });
    QTRY_VERIFY(pedido.size() == 1);
    QTRY_VERIFY(devuelto);
    QVERIFY(dlg.messages.isEmpty());
}

void TstAgendaPrincipal::bandeja()
{
    AgendaTestDb db;
    AgendaState.NomUsu = QStringLiteral("Ana");
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The user is named from the start; messages while the window is shown do nothing.
    QCOMPARE(w.Stb[2]->text(), QStringLiteral(" Usuario: Ana"));
    // A left click while the window is shown has no effect: the window stays visible and no icon
    // appears.
    w.mensajeBandeja(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(!w.iconoEnBandeja());

    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(w.isHidden());
    QVERIFY(w.iconoEnBandeja());
    // While the window sits in the notification area the toolbar is disabled; restoring enables it
    // again.
    QVERIFY(!w.CoolBar1->isEnabled());
    QCOMPARE(w.IconoBandeja->toolTip(), QStringLiteral("Agenda - Calendario"));

    // A right button opens the menu; the icon stays.
    w.mensajeBandeja(QSystemTrayIcon::Context);
    QCOMPARE(w.Stb[2]->text(), QStringLiteral(" Usuario: Ana"));
    QTRY_VERIFY(w.Mnu->isVisible());
    w.Mnu->hide();
    QVERIFY(w.iconoEnBandeja());
    // A left button restores it maximised and removes the icon.
    w.mensajeBandeja(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(!w.iconoEnBandeja());
    QVERIFY(w.CoolBar1->isEnabled());

    // Without a notification area the window only minimises.
    Frmini1::setBandejaForzada(0);
    w.setWindowState(Qt::WindowMinimized);
    // A negative result cannot be polled for, so a short fixed wait lets any hide take place
    // before the window is checked.
    QTest::qWait(20);
    QVERIFY(!w.isHidden());
    QVERIFY(!w.iconoEnBandeja());
}

void TstAgendaPrincipal::arranqueMinimizadoSinFoco_data()
{
    QTest::addColumn<QByteArray>("entorno");
    QTest::addColumn<bool>("enBandeja");
    // The row names give the meaning of each value of the environment variable that modoDeArranque
    // reads.
    QTest::newRow("minimizada sin foco") << QByteArray("6") << true;
    QTest::newRow("maximizada") << QByteArray("3") << false;
    QTest::newRow("sin indicación (líneas antiguas)") << QByteArray() << false;
}

void TstAgendaPrincipal::arranqueMinimizadoSinFoco()
{
    QFETCH(QByteArray, entorno);
    QFETCH(bool, enBandeja);
    if (entorno.isEmpty())
        qunsetenv("BV_MODO_VENTANA");
    else
        qputenv("BV_MODO_VENTANA", entorno);
    AgendaTestDb db;
    // Another window holds the focus, so the test can check that starting minimised does not take
    // it.
    QWidget otra;  // the manager's window, which keeps the focus
    otra.show();
    otra.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&otra));
    Frmini1 w;
    w.setVista(new VistaFalsa);
    w.mostrarAlArrancar(bv::agenda::modoDeArranque());
    // The variable is cleared at once so it cannot affect later tests.
    qunsetenv("BV_MODO_VENTANA");
    if (enBandeja) {
        QTRY_VERIFY(w.isHidden());
        QVERIFY(w.iconoEnBandeja());
        // (The offscreen platform activates every window it shows.)
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QCOMPARE(QApplication::activeWindow(), &otra);
        // The no-focus flag is set while the window starts in the notification area, and cleared
        // when the icon restores it.
        QVERIFY(w.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // The tray icon brings it back as usual.
        w.mensajeBandeja(QSystemTrayIcon::Trigger);
        QVERIFY(w.isVisible());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(!(w.windowFlags() & Qt::WindowDoesNotAcceptFocus));
    } else {
        QVERIFY(w.isVisible());
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(!w.iconoEnBandeja());
    }
}

void TstAgendaPrincipal::minimizarCierraAlertas()
{
    AgendaTestDb db;
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    w.show();
    w.MostrarAviso(QStringLiteral("uno"));
    w.MostrarAviso(QStringLiteral("dos"));
    // Four forms are loaded: the window, the agenda form and the two alerts. Minimising removes
    // both alerts and keeps the window and the form in that order.
    QCOMPARE(bv::loadedForms().size(), 4);
    w.setWindowState(Qt::WindowMinimized);
    QCOMPARE(bv::loadedForms().size(), 2);
    QCOMPARE(bv::loadedForms()[0], static_cast<QWidget *>(&w));
    QCOMPARE(bv::loadedForms()[1], static_cast<QWidget *>(v));

    // The close item of the notification-area menu asks nothing.
    bv::ScriptedDialogs dlg;
    // The close item shuts the window without the exit question and also removes the icon.
    w.mnucerrar->trigger();
    QVERIFY(dlg.texts().filter(QStringLiteral("¿Desea salir")).isEmpty());
    QVERIFY(!w.iconoEnBandeja());
    QVERIFY(!bv::loadedForms().contains(&w));
}

void TstAgendaPrincipal::minimizarConEditorAbierto_data()
{
    QTest::addColumn<bool>("conPregunta");
    QTest::newRow("while typing") << false;
    QTest::newRow("while asking about the overlap") << true;
}

void TstAgendaPrincipal::minimizarConEditorAbierto()
{
    // The editor runs modally (on the stack, as the main window opens it); minimising to the
    // notification area neither destroys it nor loses what was typed, and the task is saved.
    QFETCH(bool, conPregunta);
    AgendaTestDb db;
    tarea(1, QStringLiteral("15/03/2026 09:00:00"), QStringLiteral("15/03/2026 10:00:00"), QStringLiteral("0"), 15,
          QStringLiteral("P"), QStringLiteral("15/03/2026 09:00:00"));
    Frmini1 w;
    w.setVista(new VistaFalsa);
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPointer<FrmTarea> editor;
    bool minimizado = false;
    // Minimises either while the editor is being filled or from inside the overlap question,
    // depending on the row.
    auto minimizar = [&] {
        w.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(w.isHidden());
        // What a nested event loop would run meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        minimizado = true;
    };
    bv::ScriptedDialogs dlg;
    // The single answer 6 accepts the overlap question, so the task is saved in both rows.
    dlg.messageAnswers = {6};
    dlg.onMessage = [&](const bv::MessageRequest &m) {
        if (conPregunta && m.prompt.startsWith(QStringLiteral("La tarea se solapa")))
            minimizar();
    };
    QString escrito;
    bv::agenda::setEjecutorEditor([&](FrmTarea &f) {
        editor = &f;
        // The timer runs inside the editor's own exec loop, after it is shown. The times 09:30 to
        // 10:30 overlap task 1 (09:00 to 10:00), while 11:00 to 12:00 do not.
        QTimer::singleShot(0, &f, [&] {
            editor->TxtAsun->setText(QStringLiteral("Cierre del trimestre"));
            editor->CmbC->setCurrentText(conPregunta ? QStringLiteral("09:30") : QStringLiteral("11:00"));
            editor->CmbT->setCurrentText(conPregunta ? QStringLiteral("10:30") : QStringLiteral("12:00"));
            if (!conPregunta)
                minimizar();
            QVERIFY(editor);
            escrito = editor->TxtAsun->text();
            editor->GrabarTarea();
        });
        // The editor runs through exec, so the trigger below returns only once it has closed.
        return f.exec();
    });
    w.botones[1]->trigger();
    // The hook captures locals of this test, so it is cleared before they go out of scope.
    bv::agenda::setEjecutorEditor({});
    QVERIFY(minimizado);
    QCOMPARE(escrito, QStringLiteral("Cierre del trimestre"));
    QCOMPARE(dlg.texts().filter(QStringLiteral("se solapa")).size(), conPregunta ? 1 : 0);
    QVERIFY(HayRegistros(QStringLiteral("SELECT id FROM tareas WHERE Asunto = 'Cierre del trimestre'"),
                         AgendaTestDb::cadena()));
    QVERIFY(w.iconoEnBandeja());
}

void TstAgendaPrincipal::avisos_data()
{
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("fechaAviso");
    QTest::addColumn<bool>("debido");
    // With the clock at 10:00 a reminder is due only when aviso is "1", the state is "P", the end
    // is later than now and the reminder time is at or before now. For example, 10:00 counts as
    // due and 10:01 does not.
    QTest::newRow("pendiente y en curso") << "1" << "P" << "15/03/2026 11:00:00" << "15/03/2026 09:30:00" << true;
    QTest::newRow("aviso a la hora justa") << "1" << "P" << "15/03/2026 11:00:00" << "15/03/2026 10:00:00" << true;
    QTest::newRow("aviso aún por llegar") << "1" << "P" << "15/03/2026 11:00:00" << "15/03/2026 10:01:00" << false;
    QTest::newRow("terminada") << "1" << "T" << "15/03/2026 11:00:00" << "15/03/2026 09:30:00" << false;
    QTest::newRow("en proceso") << "1" << "E" << "15/03/2026 11:00:00" << "15/03/2026 09:30:00" << false;
    // The task ended at 09:59, one minute before the clock, so its reminder is no longer shown.
    QTest::newRow("ya acabada") << "1" << "P" << "15/03/2026 09:59:00" << "15/03/2026 09:30:00" << false;
    QTest::newRow("sin aviso") << "0" << "P" << "15/03/2026 11:00:00" << "15/03/2026 09:30:00" << false;
}

void TstAgendaPrincipal::avisos()
{
    QFETCH(QString, aviso);
    QFETCH(QString, estado);
    QFETCH(QString, fin);
    QFETCH(QString, fechaAviso);
    QFETCH(bool, debido);
    AgendaTestDb db;
    tarea(1, "15/03/2026 09:30:00", fin, aviso, 15, estado, fechaAviso);
    Frmini1 w;
    w.show();
    // The load ran the check once.
    QCOMPARE(w.botones[10]->isVisible(), debido);
    QCOMPARE(alertas().size(), debido ? 1 : 0);
    // A due task's next reminder comes its interval after now; the others stay.
    if (debido)
        QCOMPARE(alertas()[0]->lblAlert->text(), QStringLiteral("Existen avisos pendientes"));
    // Trace for a due task: 10:00 plus the interval of 15 gives 15/03/2026 10:15. An unchanged
    // date is compared cut to 16 characters, so 09:30:00 matches 09:30.
    QCOMPARE(::fechaAviso(), debido ? QStringLiteral("15/03/2026 10:15") : fechaAviso.left(16));
}

void TstAgendaPrincipal::avisoRepiteTrasIntervalo()
{
    AgendaTestDb db;
    tarea(1, "15/03/2026 09:30:00", "15/03/2026 12:00:00", "1", 15, "P", "15/03/2026 09:30:00");
    Frmini1 w;
    w.show();
    QCOMPARE(alertas().size(), 1);
    cerrarAlertas();
    // At 10:01 the reminder moved to 10:15 at load is not due yet. After 14 more minutes it is
    // exactly 10:15, which is due.
    bv::Clock::advance(60 * 1000);
    w.ComprobarAvisos();
    QCOMPARE(alertas().size(), 0);
    QVERIFY(!w.botones[10]->isVisible());
    bv::Clock::advance(14 * 60 * 1000);
    w.ComprobarAvisos();
    QCOMPARE(alertas().size(), 1);
    QVERIFY(w.botones[10]->isVisible());
}

void TstAgendaPrincipal::intervaloLeidoComoEnLaLista_data()
{
    QTest::addColumn<int>("almacenado");
    QTest::addColumn<QString>("siguiente");
    // The expected dates show how each stored value is read. 0 leaves the reminder at now (10:00),
    // 2 adds two hours (12:00), and 15, 60 and 600 add minutes (10:15, 11:00 and 20:00).
    QTest::newRow("0") << 0 << "15/03/2026 10:00";
    QTest::newRow("2, hora de filas antiguas") << 2 << "15/03/2026 12:00";
    QTest::newRow("15") << 15 << "15/03/2026 10:15";
    QTest::newRow("60") << 60 << "15/03/2026 11:00";
    QTest::newRow("600") << 600 << "15/03/2026 20:00";
}

void TstAgendaPrincipal::intervaloLeidoComoEnLaLista()
{
    // The re-arm reads the stored interval as the editor and the reminder list do.
    QFETCH(int, almacenado);
    AgendaTestDb db;
    // The end at 23:00 keeps the task running for every row, even the one reminded at 20:00.
    tarea(1, "15/03/2026 09:30:00", "15/03/2026 23:00:00", "1", almacenado, "P", "15/03/2026 09:30:00");
    Frmini1 w;
    w.show();
    QCOMPARE(alertas().size(), 1);
    QTEST(::fechaAviso(), "siguiente");
}

void TstAgendaPrincipal::iconoDeAvisoConVentanaMaximizadaEnBandeja()
{
    // Maximised, then hidden in the notification area: a due reminder switches the icon.
    AgendaTestDb db;
    Frmini1::setBandejaForzada(1);
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Keeping the maximised flag alongside minimised still sends the window to the notification
    // area.
    w.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QTRY_VERIFY(w.isHidden());
    QVERIFY(w.iconoEnBandeja());
    // Icons have no equality test, so each one is compared through its 16-pixel image.
    const QImage propio = w.windowIcon().pixmap(16).toImage();
    QCOMPARE(w.IconoBandeja->icon().pixmap(16).toImage(), propio);
    // The task is inserted after the load, so only this explicit check can find it due.
    tarea(1, "15/03/2026 09:30:00", "15/03/2026 12:00:00", "1", 15, "P", "15/03/2026 09:30:00");
    w.ComprobarAvisos();
    QCOMPARE(w.IconoBandeja->icon().pixmap(16).toImage(), w.iconoAviso().pixmap(16).toImage());
    cerrarAlertas();
}

void TstAgendaPrincipal::sinAvisoConEditorAbierto()
{
    AgendaTestDb db;
    Frmini1 w;
    w.show();
    // It is inserted after show, so the check run at load found no due task and showed no alert.
    tarea(1, "15/03/2026 09:30:00", "15/03/2026 12:00:00", "1", 0, "P", "15/03/2026 09:30:00");
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    Editor ed;
    // While the editor is open the timer is off and no alert can show.
    ed.accion = [&w](FrmTarea &) { w.MostrarAviso(QStringLiteral("x")); };
    w.GestionarTarea(true);
    QVERIFY(ed.abierto);
    QVERIFY(!ed.timerActivo);
    QCOMPARE(alertas().size(), 0);
    // The last loaded window being the editor also keeps alerts away.
    FrmTarea editor;
    w.MostrarAviso(QStringLiteral("x"));
    QCOMPARE(alertas().size(), 0);
}

void TstAgendaPrincipal::alertasApiladas()
{
    FrmAlert *a = new FrmAlert;
    // Long enough to stay whole while the second opens, however slow the machine; cut short
    // once the places are checked.
    a->DisplayAlert(QStringLiteral("uno"), 5000);
    FrmAlert *b = new FrmAlert;
    b->DisplayAlert(QStringLiteral("dos"), 5000);
    // Alerts are numbered in the order they open, counting from 1.
    QCOMPARE(a->Numero, 1);
    QCOMPARE(b->Numero, 2);
    // The sliding in has ended once both open timers have stopped, so the heights and places can
    // be compared.
    QTRY_VERIFY(!a->tmrOpen->isActive() && !b->tmrOpen->isActive());
    QCOMPARE(a->height(), a->alturaCompleta());
    // The second stands one full alert above the first, bottom edges fixed.
    QCOMPARE(a->geometry().bottom() - b->geometry().bottom(), a->alturaCompleta());
    // The first leaves by itself; the count stays while the newer one is on screen.
    a->tmrAlert->setInterval(1);
    QPointer<FrmAlert> pa = a;
    QTRY_VERIFY_WITH_TIMEOUT(pa.isNull(), 10000);
    // The count drops to zero only when the last alert leaves, and the next alert is then numbered
    // 1 again.
    QCOMPARE(int(ContadorAvisos), 2);
    QPointer<FrmAlert> pb = b;
    b->tmrAlert->setInterval(1);
    QTRY_VERIFY_WITH_TIMEOUT(pb.isNull(), 10000);
    QCOMPARE(int(ContadorAvisos), 0);
    FrmAlert *c = new FrmAlert;
    c->DisplayAlert(QStringLiteral("tres"), 5000);
    QCOMPARE(c->Numero, 1);
}

void TstAgendaPrincipal::alertaAcabaEnSuSitio()
{
    // While the alert slides, the window system can report a place it has already left (X
    // answers each step late): the alert still ends in the screen's corner.
    FrmAlert *a = new FrmAlert;
    QPointer<FrmAlert> pa = a;
    a->DisplayAlert(QStringLiteral("uno"), 5000);
    // Stopping the slide, moving the alert two pixels down and restarting it mimics a late
    // position report from the window system.
    a->tmrOpen->stop();
    a->move(a->x(), a->y() + 2);
    a->tmrOpen->start();
    QTRY_VERIFY(!a->tmrOpen->isActive());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The slide must end against the bottom-right of the primary screen's free area, at full
    // height.
    QCOMPARE(a->geometry().bottomRight(), area.bottomRight());
    QCOMPARE(a->height(), a->alturaCompleta());
    a->tmrAlert->setInterval(1);
    QTRY_VERIFY_WITH_TIMEOUT(pa.isNull(), 10000);
    QCOMPARE(int(ContadorAvisos), 0);
}

void TstAgendaPrincipal::clickEnAlerta()
{
    AgendaTestDb db;
    // An interval of 0 leaves the next reminder at the current time, so the check below finds the
    // task due again.
    tarea(1, "15/03/2026 09:30:00", "15/03/2026 12:00:00", "1", 0, "P", "15/03/2026 09:30:00");
    Frmini1 w;
    VistaFalsa *v = new VistaFalsa;
    w.setVista(v);
    w.show();
    QCOMPARE(alertas().size(), 1);
    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(w.isHidden());
    // A reminder while minimised switches the icon to the reminder icon.
    w.ComprobarAvisos();
    QCOMPARE(w.IconoBandeja->icon().pixmap(16).toImage(), w.iconoAviso().pixmap(16).toImage());
    // value(0) gives null when no alert is visible, which the next check turns into a failure
    // instead of a crash.
    FrmAlert *a = alertas().value(0);
    QVERIFY(a);
    // Clicking the alert's text restores the window maximised and asks the agenda form to show its
    // reminders.
    QTest::mouseClick(a->lblAlert, Qt::LeftButton);
    QVERIFY(w.isVisible());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QCOMPARE(v->llamadas, QStringList{"VerAvisos"});
    // Restored through the alert: the icon stays.
    QVERIFY(w.iconoEnBandeja());
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot as a test,
// with init before it and cleanup after it.
QTEST_MAIN(TstAgendaPrincipal)
#include "tst_agenda_principal.moc"
