/*
 * A modal editor for one agenda task: subject, start day, start and end half-hour slots, an
 * optional reminder, a state and a rich note. The opener sets Nueva, Fecha and Id, calls cargar
 * before exec, and showEvent then calls activar, which loads the task Id through tarea() (a
 * ClsTarea that points back at this form) once. CmbC and CmbT stay ordered through inicioCambiado
 * and finCambiado, but only while DiasFin is 0. Saving checks the date, asks before keeping a span
 * that seSolapa finds overlapping, and has ClsTarea write the row. Escape closes the dialog only
 * when it is both pressed and released in this window.
 */
#include "frmtarea.h"

#include "arranque.h"
#include "basedatos.h"
#include "controles.h"
#include "conversion.h"
#include "editornota.h"
#include "fichas.h"
#include "formularios.h"
#include "frmdispo.h"
#include "mensajes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

#if __has_include("frmvercalen.h")
#include "frmvercalen.h"
#define BV_AGENDA_SELECTOR_FECHA 1
#endif

namespace {
// Turns a twips measure into pixels through bv::twips; all layout positions below are given in
// twips.
int tw(int twips)
{
    return bv::twips(twips);
}

// A small calendar leaf for the date picker's image.
QPixmap iconoCalendario()
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(bv::oleColor(0x00964B24));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 15, 14);
    p.fillRect(2, 3, 14, 4, bv::oleColor(0x00964B24));
    // Draws a 4 by 2 grid of 2-pixel squares: x runs 4, 7, 10, 13 and y runs 9, 12, since 15 is
    // past 13, so 8 squares.
    for (int y = 9; y <= 13; y += 3)
        for (int x = 4; x <= 13; x += 3)
            p.fillRect(x, y, 2, 2, bv::oleColor(0x00964B24));
    return pm;
}

// Creates a label at a twips position and sizes it to its text; the caller keeps no pointer, and
// the dialog owns it as parent.
QLabel *rotulo(const QString &texto, QWidget *padre, int x, int y)
{
    auto *l = new QLabel(texto, padre);
    l->move(tw(x), tw(y));
    l->adjustSize();
    return l;
}
} // namespace

FrmTarea::FrmTarea(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTarea"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Tarea"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // The fixed size must be set before any child is placed, because the toolbar, LblDiaFin and
    // the note editor take their sizes from width() and height().
    setFixedSize(tw(10050) - 6, tw(5805) - 30);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Toolbar1->setGeometry(0, 0, width(), 28);
    Toolbar1->setStyleSheet(QStringLiteral("QToolBar { background: %1; border-bottom: 1px solid %2; }")
                                .arg(bv::oleColor(0x00FEF0DA).name(), bv::oleColor(0x00964B24).name()));
    BtnGrabar = Toolbar1->addAction(QStringLiteral("Grabar "));
    BtnGrabar->setObjectName(QStringLiteral("Toolbar1_1"));
    BtnBorrar = Toolbar1->addAction(QStringLiteral("Borrar  "));
    BtnBorrar->setObjectName(QStringLiteral("Toolbar1_2"));
    BtnSalir = Toolbar1->addAction(QStringLiteral("Salir   "));
    BtnSalir->setObjectName(QStringLiteral("Toolbar1_3"));
    connect(BtnGrabar, &QAction::triggered, this, &FrmTarea::GrabarTarea);
    connect(BtnBorrar, &QAction::triggered, this, &FrmTarea::BorrarTarea);
    connect(BtnSalir, &QAction::triggered, this, &FrmTarea::CerrarTarea);

    const int y1 = 540, y2 = 960, y3 = 1380;
    rotulo(QStringLiteral("Asunto: "), this, 120, y1 + 45);
    TxtAsun = new txtLetras2(this);
    TxtAsun->setObjectName(QStringLiteral("TxtAsun"));
    TxtAsun->setMaxLength(100);
    TxtAsun->setGeometry(tw(1200), tw(y1), tw(8640), 22);

    rotulo(QStringLiteral("Comienza:"), this, 120, y2 + 45);
    TxtFec = new txtFec2(this);
    TxtFec->setObjectName(QStringLiteral("TxtFec"));
    TxtFec->setFormatoFecha(QStringLiteral("dd/mm/yyyy"));
    TxtFec->setToolTip(QStringLiteral("Fecha Inicio"));
    TxtFec->setGeometry(tw(1200), tw(y2), tw(1350), 22);
    ImgFec = new QLabel(this);
    ImgFec->setPixmap(iconoCalendario());
    ImgFec->setObjectName(QStringLiteral("ImgFec"));
    ImgFec->setCursor(Qt::PointingHandCursor);
    ImgFec->setGeometry(tw(2600), tw(y2) + 2, 18, 18);
    // The icon is a plain label, so a click on it reaches ElegirFecha only through eventFilter.
    ImgFec->installEventFilter(this);
    CmbC = new QComboBox(this);
    CmbC->setObjectName(QStringLiteral("CmbC"));
    CmbC->setGeometry(tw(3000), tw(y2), tw(1100), 22);
    rotulo(QStringLiteral("Termina:"), this, 4300, y2 + 45);
    CmbT = new QComboBox(this);
    CmbT->setObjectName(QStringLiteral("CmbT"));
    CmbT->setGeometry(tw(5100), tw(y2), tw(1100), 22);
    CmdDisp = new VeZaviv2(QStringLiteral("Disponibilidad"), this);
    CmdDisp->setObjectName(QStringLiteral("CmdDisp"));
    CmdDisp->setGeometry(tw(6500), tw(y2) - 2, tw(1700), 26);
    LblDiaFin = new QLabel(this);
    LblDiaFin->setObjectName(QStringLiteral("LblDiaFin"));
    LblDiaFin->setGeometry(tw(8300), tw(y2), width() - tw(8300) - 4, 22);
    LblDiaFin->setStyleSheet(QStringLiteral("color: %1;").arg(bv::oleColor(0x00964B24).name()));
    LblDiaFin->hide();

    ChkAvi = new BvCheck2(this);
    ChkAvi->setObjectName(QStringLiteral("ChkAvi"));
    ChkAvi->setText(QStringLiteral("Aviso"));
    ChkAvi->setGeometry(tw(1200), tw(y3), tw(900), 22);
    CmbAvi = new QComboBox(this);
    CmbAvi->setObjectName(QStringLiteral("CmbAvi"));
    CmbAvi->setGeometry(tw(2200), tw(y3), tw(1600), 22);
    rotulo(QStringLiteral("Estado de la tarea: "), this, 4300, y3 + 45);
    CmbTarea = new QComboBox(this);
    CmbTarea->setObjectName(QStringLiteral("CmbTarea"));
    CmbTarea->addItems({QStringLiteral("Pendiente"), QStringLiteral("En Proceso"), QStringLiteral("Terminada")});
    CmbTarea->setGeometry(tw(6000), tw(y3), tw(1600), 22);
    txtId = new txtNum2(this);
    txtId->setObjectName(QStringLiteral("txtId"));
    txtId->hide();

    Nota = new bv::agenda::EditorNota(this);
    Nota->setGeometry(tw(120), tw(1800), width() - tw(240), height() - tw(1800) - 8);
    // WebBrowser1 is the note editor's own view; it is kept here as the last stop of the Enter
    // focus chain in eventFilter.
    WebBrowser1 = Nota->WebBrowser1;

    // Both rules run on every index change, including the ones that cargar and Disponibilidad
    // make.
    connect(CmbC, &QComboBox::currentIndexChanged, this, &FrmTarea::inicioCambiado);
    connect(CmbT, &QComboBox::currentIndexChanged, this, &FrmTarea::finCambiado);
    connect(ChkAvi, &QAbstractButton::clicked, this, [this] {
        CmbAvi->setEnabled(ChkAvi->value() == 1);
        // A reminder with no interval chosen would repeat at every check.
        if (ChkAvi->value() == 1 && CmbAvi->currentIndex() < 0 && CmbAvi->count() > 1)
            CmbAvi->setCurrentIndex(1);
    });
    // Retypes the end-day label for each edit of the start date, keeping the current day count.
    connect(TxtFec, &QLineEdit::textChanged, this, [this] { setDiasFin(m_diasFin); });
    connect(CmdDisp, &QAbstractButton::clicked, this, &FrmTarea::Disponibilidad);
    // These four lists are filtered so that Enter moves the focus on instead of reaching the
    // dialog.
    for (QWidget *w : {static_cast<QWidget *>(CmbC), static_cast<QWidget *>(CmbT),
                       static_cast<QWidget *>(CmbAvi), static_cast<QWidget *>(CmbTarea)})
        w->installEventFilter(this);
}

FrmTarea::~FrmTarea()
{
    // Runs on every exit, including Salir and Escape, since each of them ends in done().
    HabilitarAnterior(true, this);
}

// Creates the record only on first use and gives it this form as Formulario, so that activar and
// the save act on the same record.
ClsTarea &FrmTarea::tarea()
{
    if (!m_tarea) {
        m_tarea = std::make_unique<ClsTarea>();
        m_tarea->Formulario = this;
    }
    return *m_tarea;
}

void FrmTarea::CargarListas()
{
    // Blocking the signals of CmbC and CmbT stops inicioCambiado and finCambiado from acting on
    // half-filled lists; CmbAvi has no index handler, so it is left unblocked.
    const QSignalBlocker b1(CmbC), b2(CmbT);
    CmbC->clear();
    CmbT->clear();
    CmbAvi->clear();
    CmbC->addItems(bv::agenda::franjasHorarias());
    CmbT->addItems(bv::agenda::franjasHorarias());
    CmbAvi->addItems(bv::agenda::entradasAviso());
    // Index -1 leaves each list blank until a load or the new-task default picks a slot.
    CmbC->setCurrentIndex(-1);
    CmbT->setCurrentIndex(-1);
    CmbAvi->setCurrentIndex(-1);
}

void FrmTarea::cargar(const QString &carpeta)
{
    CargarListas();
    if (Nueva)
        CmbC->setCurrentIndex(0);  // the start rule also gives 08:30 as the end
    CmbAvi->setEnabled(ChkAvi->value() == 1);
    CmbTarea->setCurrentIndex(0);
    Nota->preparar(carpeta);
    if (Nueva) {
        TxtFec->setText(Fecha.toString(QStringLiteral("dd/MM/yyyy")));
        BtnBorrar->setVisible(false);
    }
    m_cargado = true;
}

void FrmTarea::activar()
{
    // Id is 0 for a new task and after a first load, so a later show of the dialog does not reload
    // over what was edited.
    if (Id == 0)
        return;
    try {
        tarea().CargarValores(Id, true);
    } catch (const BvError &e) {
        // The task could not be read: nothing to edit.
        Id = 0;
        MostrarMensaje(QStringLiteral("No se ha podido leer la tarea: ") + e.descripcion(), 16,
                       QString::fromLatin1(kTituloAgenda));
        // The close is posted, so it runs after showEvent has returned rather than in the middle
        // of showing.
        QMetaObject::invokeMethod(this, &FrmTarea::CerrarTarea, Qt::QueuedConnection);
        return;
    }
    // Clearing Id makes the load happen once; the reminder list is then enabled when the loaded
    // check box is set.
    Id = 0;
    if (ChkAvi->value() != 0)
        CmbAvi->setEnabled(true);
}

void FrmTarea::showEvent(QShowEvent *e)
{
    // Escape released in any field closes the editor, whichever field has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->window() == this)
            w->installEventFilter(this);
    QDialog::showEvent(e);
    // activar comes after the base showEvent, so controls filled by the load are already part of a
    // visible window.
    activar();
}

void FrmTarea::setDiasFin(int dias)
{
    m_diasFin = dias;
    const QDate dia = bv::DateField::parse(TxtFec->text());
    // The label shows only for a task that spans days and has a valid start date; its text is
    // updated even while it is hidden.
    LblDiaFin->setVisible(dias != 0 && dia.isValid());
    if (dia.isValid())
        LblDiaFin->setText(QStringLiteral("Fin: ") + dia.addDays(dias).toString(QStringLiteral("dd/MM/yyyy")));
}

QString FrmTarea::textoInicio() const
{
    return TxtFec->text() + QLatin1Char(' ') + CmbC->currentText();
}

QString FrmTarea::textoFin() const
{
    const QDate dia = bv::DateField::parse(TxtFec->text());
    // The end day is the start day moved on by DiasFin; for example, a start on the 31st with
    // DiasFin 1 yields the 1st of the next month. With an unparsable date, or DiasFin 0, the typed
    // text is used as it stands.
    const QString fecha = (dia.isValid() && m_diasFin != 0)
        ? dia.addDays(m_diasFin).toString(QStringLiteral("dd/MM/yyyy")) : TxtFec->text();
    return fecha + QLatin1Char(' ') + CmbT->currentText();
}

void FrmTarea::inicioCambiado()
{
    const int ini = CmbC->currentIndex();
    // A task loaded over several days keeps its slots as loaded, because an end slot below the
    // start slot is valid when the end falls on a later day.
    if (ini < 0 || m_diasFin != 0)
        return;
    // For a new task the end is pushed one slot past the start, capped at the last slot: with 5
    // slots and a start at index 4, the end becomes 4.
    if (Nueva && CmbT->currentIndex() <= ini)
        CmbT->setCurrentIndex(qMin(ini + 1, CmbT->count() - 1));
    // An existing task only has its end raised to match its start, so its length is never
    // lengthened on its own.
    if (CmbT->currentIndex() < ini)
        CmbT->setCurrentIndex(ini);
}

void FrmTarea::finCambiado()
{
    const int fin = CmbT->currentIndex();
    // Lowering the end below the start pulls the start down to the end; this is the counterpart of
    // the start rule.
    if (fin >= 0 && m_diasFin == 0 && fin < CmbC->currentIndex())
        CmbC->setCurrentIndex(fin);
}

void FrmTarea::fechaEscrita(bool alSalir)
{
    Q_UNUSED(alSalir);
    // The date field empties a text that is no date; keep what was typed so that the save
    // can say what is wrong with it.
    const QString t = TxtFec->text();
    if (t.trimmed().isEmpty() || bv::DateField::parse(t).isValid())
        return;
    m_fechaMala = t;
    // The posted call runs after the field has dealt with focus-out or Enter itself, so it can put
    // back text that the field has just emptied.
    QMetaObject::invokeMethod(this, [this] {
        if (TxtFec->text().isEmpty() && !m_fechaMala.isEmpty())
            TxtFec->setText(m_fechaMala);
        m_fechaMala.clear();
    }, Qt::QueuedConnection);
}

bool FrmTarea::eventFilter(QObject *o, QEvent *e)
{
    // The Escape handling applies to any widget of this window, whichever child holds the focus;
    // the filters are installed in showEvent.
    const bool enVentana = o->isWidgetType() && static_cast<QWidget *>(o)->window() == this;
    if (enVentana && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        // An Escape whose press closed an open list or menu (the popup took the press) goes
        // no further: only an Escape pressed in the window closes it.
        e->accept();
        // A press only arms the flag, and the release decides. Both are consumed, so QDialog never
        // turns Escape into reject on its own.
        if (e->type() == QEvent::KeyPress) {
            m_escapePulsado = true;
            return true;
        }
        // Auto-repeat releases are ignored, so holding Escape down closes the dialog once, on the
        // real release.
        if (static_cast<QKeyEvent *>(e)->isAutoRepeat())
            return true;
        const bool cerrar = m_escapePulsado;
        m_escapePulsado = false;
        if (cerrar)
            CerrarTarea();
        return true;
    }
    // Both the focus-out and Enter paths run fechaEscrita before the event goes on to the field,
    // and the event is not consumed.
    if (o == TxtFec && e->type() == QEvent::FocusOut)
        fechaEscrita(true);
    if (o == TxtFec && e->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter))
        fechaEscrita(false);
    if (o == ImgFec && e->type() == QEvent::MouseButtonRelease) {
        ElegirFecha();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Enter steps through start, end, availability, then reminder, state and note; any other
        // widget lets the event go on to QDialog.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            QWidget *siguiente = nullptr;
            if (o == CmbC)
                siguiente = CmbT;
            else if (o == CmbT)
                siguiente = CmdDisp;
            else if (o == CmbAvi)
                siguiente = CmbTarea;
            else if (o == CmbTarea)
                siguiente = WebBrowser1;
            if (siguiente) {
                siguiente->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void FrmTarea::keyPressEvent(QKeyEvent *e)
{
    // Escape acts on release; Enter does not close the dialog.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (e->key() == Qt::Key_Escape)
            m_escapePulsado = true;
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmTarea::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        // A release with no matching press, such as one left over from a popup that took the
        // press, does nothing.
        if (e->isAutoRepeat() || !m_escapePulsado)
            return;
        m_escapePulsado = false;
        CerrarTarea();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void FrmTarea::Disponibilidad()
{
    auto dispo = std::make_unique<FrmDispo>(this);
    dispo->Fecha = TxtFec->text();
    // The grid has a row per half hour; the lists may also hold a task's own off-list time,
    // which maps to the half hour it falls in.
    const QStringList franjas = bv::agenda::franjasHorarias();
    // Picks the last slot whose text sorts at or below the given time. If the list held 08:00,
    // 08:30 and 09:00, then 08:45 would map to index 1; an empty text or an empty list maps to 0.
    auto franja = [&franjas](const QString &hora) {
        int i = 0;
        while (i + 1 < franjas.size() && franjas.at(i + 1) <= hora) ++i;
        return static_cast<quint8>(i);
    };
    const quint8 ini = franja(CmbC->currentText());
    const quint8 fin = franja(CmbT->currentText());
    dispo->Ini = ini;
    dispo->Fin = fin;
    dispo->setWindowTitle(QStringLiteral("Disponibilidad del día: ") + TxtFec->text());
    try {
        dispo->cargar();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16, QString::fromLatin1(kTituloAgenda));
        return;
    }
    dispo->exec();
    // The form changes only when the grid returned a different span; cancelling or leaving the
    // span as it was keeps the lists untouched.
    if (dispo->Ini != ini || dispo->Fin != fin) {
        const QDate d = bv::DateField::parse(TxtFec->text());
        if (d.isValid())
            Fecha = d;
        // Setting DiasFin to 0 first turns the start and end rules back on for the single-day span
        // from the grid.
        setDiasFin(0);  // the grid's span lies within the day
        // Both lists go to the first slot before the grid's span is applied, so the rules act on
        // the new start first and the new end second. An index past the end of the list gives an
        // empty text, and findText then returns -1, which clears that list.
        CmbC->setCurrentIndex(0);
        CmbT->setCurrentIndex(0);
        CmbC->setCurrentIndex(CmbC->findText(franjas.value(dispo->Ini)));
        CmbT->setCurrentIndex(CmbT->findText(franjas.value(dispo->Fin)));
    }
}

void FrmTarea::ElegirFecha()
{
#ifdef BV_AGENDA_SELECTOR_FECHA
    auto picker = new FrmVerCalen(this);
    // The picker writes the chosen date into TxtFec itself, and that text change updates the
    // end-day label.
    picker->Ctl = TxtFec;
    picker->exec();
    delete picker;
#endif
    TxtFec->setFocus();
}

bool FrmTarea::seSolapa(const QString &inicio, const QString &fin, long id)
{
    // The seconds are added to both ends before quoting. The query matches any other task of the
    // same user whose span holds either end strictly inside it, whose start lies strictly inside
    // this span, or which shares the same start or the same end.
    const QString s = bv::sqlQuote(inicio + QStringLiteral(":00"));
    const QString e = bv::sqlQuote(fin + QStringLiteral(":00"));
    const QString sql = QStringLiteral("SELECT fecha_comienzo FROM [tareas] WHERE usu = ")
        + bv::sqlQuote(AgendaState.CodUsu) + QStringLiteral(" AND id <> ") + QString::number(id)
        + QStringLiteral(" AND ((") + s + QStringLiteral(" > fecha_comienzo AND ") + s
        + QStringLiteral(" < fecha_fin) OR (") + e + QStringLiteral(" > fecha_comienzo AND ") + e
        + QStringLiteral(" < fecha_fin) OR (fecha_comienzo > ") + s
        + QStringLiteral(" AND fecha_comienzo < ") + e + QStringLiteral(") OR fecha_comienzo = ") + s
        + QStringLiteral(" OR fecha_fin = ") + e + QStringLiteral(")");
    return HayRegistros(sql, AgendaState.CadenaConexion);
}

void FrmTarea::GrabarTarea()
{
    // The check is made here rather than on input, and the message quotes the text as typed, which
    // fechaEscrita put back.
    if (!bv::DateField::parse(TxtFec->text()).isValid()) {
        const QString escrita = TxtFec->text().trimmed();
        MostrarMensaje(escrita.isEmpty()
                           ? QStringLiteral("Escriba la fecha de la tarea en el campo «Comienza» (dd/mm/aaaa).")
                           : QStringLiteral("La fecha del campo «Comienza» no es válida: ") + escrita
                                 + QStringLiteral(". Escríbala como dd/mm/aaaa."),
                       48, QString::fromLatin1(kTituloAgenda));
        TxtFec->setFocus();
        return;
    }
    const QString inicio = textoInicio();
    const QString fin = textoFin();
    try {
        // A new task has no row yet, so it passes 0; an existing task passes its own Id so that it
        // does not count as overlapping itself.
        if (seSolapa(inicio, fin, Nueva ? 0 : tarea().Id)) {
            QString titulo = QString::fromLatin1(kTituloAgenda);
            // Any answer whose code is not 6 stops the save, and the dialog stays open with what
            // was typed.
            if (MostrarMensaje(QStringLiteral("La tarea se solapa con otra existente. ¿Desea continuar?"),
                               36, &titulo, true)
                != 6)
                return;
        }
        // Anadir takes the value of Nueva just before Grabar, which also covers a record created
        // by the overlap check's call to tarea().
        tarea().Anadir = Nueva;
        tarea().Grabar(true);
    } catch (const BvError &e) {
        // Nothing was saved: say why and keep the dialog open with what was typed.
        MostrarMensaje(QStringLiteral("No se ha podido grabar la tarea: ") + e.descripcion(), 16,
                       QString::fromLatin1(kTituloAgenda));
        return;
    }
    CerrarTarea();
}

void FrmTarea::BorrarTarea()
{
    try {
        // Borrar is hidden for new tasks, so this runs on a task whose Id activar loaded into the
        // record.
        EjecutarSql(QStringLiteral("DELETE FROM Tareas WHERE id = ") + QString::number(tarea().Id),
                    AgendaState.CadenaConexion);
    } catch (const BvError &e) {
        MostrarMensaje(QStringLiteral("No se ha podido borrar la tarea: ") + e.descripcion(), 16,
                       QString::fromLatin1(kTituloAgenda));
        return;
    }
    CerrarTarea();
}

void FrmTarea::CerrarTarea()
{
    // Every way out uses Accepted, so the result code does not tell the opener whether anything
    // was saved or deleted.
    done(QDialog::Accepted);
}
