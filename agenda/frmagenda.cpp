/*
 * The agenda window has two panels. The left panel holds two month navigators (the drawn month and
 * the next one), a link to today and a link to a fiscal calendar PDF; the right panel lists the
 * user's tasks for a day, a month or pending reminders. Navigator clicks and list commands run
 * through CargarMes, which draws a month and bolds the days with tasks, and through Cargagrid,
 * which queries Tareas, stores the rows in FilasTareas and fills Grid. m_referencia, the date
 * drawn in FlexMes, is the shared state that every query and every navigation step reads. Database
 * errors arrive as BvError; leerFilas retries once after finding tasks whose dates cannot be
 * converted, and their ids stay in m_fechasMalas so later queries leave them out. The list kind
 * and toolbar states are mirrored into the main window when there is one.
 */
#include "frmagenda.h"

#include "arranque.h"
#include "basedatos.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "clstarea.h"
#include "comuncal.h"
#include "controles.h"
#include "conversion.h"
#include "ejecucion.h"
#include "formularios.h"
#include "frmini1.h"
#include "iconstore.h"
#include "mensajes.h"
#include "paths.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <optional>

namespace {

// The text colour of the navigator's current cell.
constexpr quint32 kGrisClaro = 0x00F8F8F8;

QColor ole(quint32 c)
{
    return bv::oleColor(c);
}

QFont fuente(const char *familia, double puntos, bool negrita = false)
{
    QFont f(QString::fromLatin1(familia));
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

QLabel *etiqueta(QWidget *padre, const char *nombre, const QString &texto = {})
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

// The mark of today's cell in the navigator.
QPixmap marcaHoy()
{
    QPixmap pm(10, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x40, 0x20));
    p.drawEllipse(1, 1, 8, 8);
    return pm;
}

// The pictures of the state and reminder columns.
QPixmap punto(const QColor &c)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.darker(140));
    p.setBrush(c);
    p.drawEllipse(1, 1, 10, 10);
    return pm;
}

void informar(const BvError &e)
{
    // Shows the error's description under the agenda's title.
    MostrarMensaje(e.descripcion(), 16, QString::fromLatin1(kTituloAgenda));
}

// Runs a command of the form; a failing statement is reported and the view stays as it was.
template<typename F>
void protegido(F &&f)
{
    // Only BvError is caught; any other exception goes on to the caller.
    try {
        f();
    } catch (const BvError &e) {
        informar(e);
    }
}

} // namespace

FrmAgenda::FrmAgenda(Frmini1 *principal, QWidget *parent)
    : QWidget(parent)
    , m_principal(principal)
{
    setObjectName(QStringLiteral("FrmAgenda"));
    setWindowTitle(QStringLiteral("Agenda"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ole(0x00FEF0DA));
    setPalette(pal);
    resize(900, 600);

    // Left panel.
    Pic1 = new QWidget(this);
    Pic1->setObjectName(QStringLiteral("Pic1"));
    Pic1->setAutoFillBackground(true);
    QPalette blanco = Pic1->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    Pic1->setPalette(blanco);
    // The left panel's width is set only here; resizeEvent keeps it and changes only the height.
    const int anchoIzq = bv::twips(2985);
    Pic1->setGeometry(0, 0, anchoIzq, height());

    Label1 = etiqueta(Pic1, "Label1", QStringLiteral("Calendario"));
    Label1->setFont(fuente("Trebuchet MS", 12, true));
    Label1->setStyleSheet(QStringLiteral("color: %1; background: %2; padding-left: 6px;")
                              .arg(ole(bv::kAzul).name(), ole(0x00FEF0DA).name()));
    Label1->setGeometry(0, 0, anchoIzq, 30);

    // Navigators and headings are inset 6 pixels on each side.
    const int ancho = anchoIzq - 12;
    // Builds one month heading. Index 0 heads FlexMes and holds the drawn date in its Tag
    // property; index 1 heads FlexSig.
    auto cabecera = [&](int i, int top) {
        Lblnmes[i] = etiqueta(Pic1, i == 0 ? "Lblnmes_0" : "Lblnmes_1");
        Lblnmes[i]->setProperty("Index", i);
        Lblnmes[i]->setFont(fuente("Tahoma", 8.25, true));
        Lblnmes[i]->setAlignment(Qt::AlignCenter);
        Lblnmes[i]->setStyleSheet(QStringLiteral("color: white; background: %1;").arg(ole(bv::kAzul).name()));
        Lblnmes[i]->setGeometry(6, top, ancho, 20);
    };
    cabecera(0, 40);
    CmdAnt = new RiZodoz(Pic1);
    CmdAnt->setObjectName(QStringLiteral("CmdAnt"));
    CmdAnt->setPicture(bv::agenda::flecha(false));
    CmdAnt->setGeometry(8, 42, 16, 16);
    CmdSig = new RiZodoz(Pic1);
    CmdSig->setObjectName(QStringLiteral("CmdSig"));
    CmdSig->setPicture(bv::agenda::flecha(true));
    // The heading's right edge minus the 16-pixel button, leaving a 2-pixel margin.
    CmdSig->setGeometry(6 + ancho - 18, 42, 16, 16);
    FlexMes = nuevoNavegador(Pic1);
    FlexMes->setObjectName(QStringLiteral("FlexMes"));
    // Seven rows of 18 pixels (the weekday headings plus six weeks) and 2 pixels for the border.
    FlexMes->setGeometry(6, 60, ancho, 7 * 18 + 2);
    cabecera(1, 200);
    FlexSig = nuevoNavegador(Pic1);
    FlexSig->setObjectName(QStringLiteral("FlexSig"));
    FlexSig->setGeometry(6, 220, ancho, 7 * 18 + 2);
    for (QTableWidget *t : {FlexMes, FlexSig})
        for (int c = 0; c < 7; ++c) t->setColumnWidth(c, (ancho - 2) / 7);

    Image5 = etiqueta(Pic1, "Image5");
    Image5->setPixmap(marcaHoy());
    Image5->setGeometry(10, 368, 12, 16);
    Lblhoy = etiqueta(Pic1, "Lblhoy");
    Lblhoy->setFont(fuente("Microsoft Sans Serif", 8.25, true));
    Lblhoy->setCursor(Qt::PointingHandCursor);
    Lblhoy->setGeometry(26, 366, ancho - 26, 20);
    // Both labels act as links through eventFilter: Lblhoy runs Hoy, and lblavi opens the fiscal
    // calendar.
    Lblhoy->installEventFilter(this);
    lblavi = etiqueta(Pic1, "lblavi", QStringLiteral("Calendario Fiscal"));
    lblavi->setFont(fuente("Tahoma", 9));
    lblavi->setStyleSheet(QStringLiteral("color: %1;").arg(ole(0x00800000).name()));
    lblavi->setCursor(Qt::PointingHandCursor);
    lblavi->setToolTip(QStringLiteral("Abrir fichero calendario fiscal"));
    lblavi->setGeometry(10, 392, ancho - 10, 20);
    lblavi->installEventFilter(this);

    // Right panel.
    Pic2 = new QWidget(this);
    Pic2->setObjectName(QStringLiteral("Pic2"));
    Pic2->setAutoFillBackground(true);
    Pic2->setPalette(blanco);
    Image3 = new QWidget(Pic2);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAutoFillBackground(true);
    QPalette banda = Image3->palette();
    banda.setColor(QPalette::Window, ole(0x00FEF0DA));
    Image3->setPalette(banda);
    LlbTar = etiqueta(Image3, "LlbTar");
    LlbTar->setFont(fuente("Trebuchet MS", 12, true));
    LlbTar->setStyleSheet(QStringLiteral("color: %1;").arg(ole(bv::kAzul).name()));
    Lbltarea = etiqueta(Image3, "Lbltarea");
    Lbltarea->setFont(fuente("Trebuchet MS", 12));
    Lbltarea->setStyleSheet(QStringLiteral("color: %1;").arg(ole(0x00404040).name()));
    Lbltarea->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Image4 = etiqueta(Image3, "Image4");
    Image4->setPixmap(bv::IconStore::imgLbot2(5));

    Grid = new QTableWidget(0, 6, Pic2);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Hora Inicio"), QStringLiteral("Hora Fin"),
                                     QStringLiteral("Descripción"), QStringLiteral("Estado"), QStringLiteral("Aviso"),
                                     QStringLiteral("id")});
    // Column 5 holds the task id used by Modificar and is never shown.
    Grid->setColumnHidden(5, true);
    Grid->horizontalHeader()->setFont(fuente("Tahoma", 8));
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->verticalHeader()->setFixedWidth(22);
    // Key presses on Grid pass through eventFilter: Enter edits the row and "." deletes it.
    Grid->installEventFilter(this);
    EstiloRejillaAgenda(Grid);

    FlexCalen = new QTableWidget(7, 7, Pic2);
    FlexCalen->setObjectName(QStringLiteral("FlexCalen"));
    FlexCalen->horizontalHeader()->hide();
    FlexCalen->verticalHeader()->hide();
    FlexCalen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FlexCalen->setSelectionMode(QAbstractItemView::NoSelection);
    FlexCalen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FlexCalen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FlexCalen->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; }").arg(ole(0x00FEE1B1).name()));
    // FlexCalen starts hidden; mouse presses on its viewport are handled in eventFilter.
    FlexCalen->hide();
    FlexCalen->viewport()->installEventFilter(this);

    // The chips' template.
    auto *plantilla = new BvLabel7(Pic2);
    // The hidden template is stored first in CmbCell.
    plantilla->setObjectName(QStringLiteral("CmbCell_0"));
    plantilla->SetForeColor(bv::kAzul);
    plantilla->SetFont(fuente("Tahoma", 8.25));
    plantilla->SetTexto(QStringLiteral("Label"));
    plantilla->setBackColor(0x00FFFFFF);
    plantilla->resize(bv::twips(1575), bv::twips(330));
    plantilla->hide();
    CmbCell << plantilla;

    // Each navigation runs inside protegido, so a database error is shown and the click goes no
    // further.
    connect(CmdAnt, &QAbstractButton::clicked, this, [this] { protegido([this] { mesAnterior(); }); });
    connect(CmdSig, &QAbstractButton::clicked, this, [this] { protegido([this] { mesSiguiente(); }); });
    connect(FlexMes, &QTableWidget::cellClicked, this,
            [this](int r, int c) { protegido([&] { clickNavegador(r, c); }); });
    // A double-click edits the current row's task, passing the selected day at midnight and the
    // row's id.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (filaActual() >= 0 && m_principal)
            m_principal->Modificar(QDateTime(diaSeleccionado(), QTime(0, 0)), idFilaActual().toLong(), false);
    });
    connect(FlexCalen, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_principal) m_principal->GestionarTarea(true);
    });

    bv::registerForm(this);

    // Load: today's day list.
    Lblhoy->setText(QStringLiteral("Hoy ") + bv::Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
    // Hoy uses every widget built above, so it runs last.
    Hoy();
}

FrmAgenda::~FrmAgenda() = default;

QTableWidget *FrmAgenda::nuevoNavegador(QWidget *padre)
{
    auto *t = new QTableWidget(7, 7, padre);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideNone);
    // The icon size makes the today mark fit beside the day number.
    t->setIconSize(QSize(6, 6));
    t->setFont(fuente("Tahoma", 8));
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; }").arg(ole(bv::kAzul).name()));
    for (int r = 0; r < 7; ++r) t->setRowHeight(r, 18);
    return t;
}

// ---- list kind and toolbar ----

bool FrmAgenda::vistaMes() const
{
    // With a main window, its flags decide; the local copies are used only when there is none.
    return m_principal ? m_principal->VistaMes : m_vistaMes;
}

bool FrmAgenda::avisos() const
{
    return m_principal ? m_principal->Avisos : m_avisos;
}

void FrmAgenda::setListado(bool vistaMes, bool avisos)
{
    // The local copies are always kept in step, so they hold the state when no main window is
    // attached.
    m_vistaMes = vistaMes;
    m_avisos = avisos;
    if (m_principal) {
        m_principal->VistaMes = vistaMes;
        m_principal->Avisos = avisos;
    }
}

void FrmAgenda::habilitarBoton(int indice, bool activo)
{
    // m_botones must have room for the indices used (2, 3 and 6); the main window's button is
    // updated only when it exists.
    m_botones[indice] = activo;
    if (m_principal && indice < m_principal->botones.size() && m_principal->botones[indice])
        m_principal->botones[indice]->setEnabled(activo);
}

bool FrmAgenda::botonHabilitado(int indice) const
{
    if (m_principal && indice < m_principal->botones.size() && m_principal->botones[indice])
        return m_principal->botones[indice]->isEnabled();
    return m_botones[indice];
}

// ---- navigators ----

QDate FrmAgenda::fechaNavegador() const
{
    return m_referencia;
}

QString FrmAgenda::textoCeldaNavegador() const
{
    const QTableWidgetItem *it = FlexMes->item(FlexMes->currentRow(), FlexMes->currentColumn());
    return it ? it->text() : QString();
}

QDate FrmAgenda::diaSeleccionado() const
{
    const int dia = textoCeldaNavegador().toInt();
    // Text that is not a positive number, such as a blank cell, falls back to day 1 of the drawn
    // month.
    return QDate(m_referencia.year(), m_referencia.month(), dia > 0 ? dia : 1);
}

void FrmAgenda::MostrarMeses(const QDate &fecha)
{
    // Both navigators are drawn even when the first cannot ask for its marks.
    std::optional<BvError> fallo;
    try {
        CargarMes(fecha, FlexMes, false, 0);
    } catch (const BvError &e) {
        fallo = e;
    }
    try {
        CargarMes(fecha.addMonths(1), FlexSig, true, 0);
    } catch (const BvError &e) {
        if (!fallo) fallo = e;
    }
    // Only the first error is rethrown, after both navigators are drawn, so the caller reports a
    // single message.
    if (fallo) throw *fallo;
}

void FrmAgenda::CargarMes(const QDate &fecha, QTableWidget *rejilla, bool siguiente, int diaMarcado)
{
    // A title such as "marzo 2026".
    const QString titulo = bv::agenda::nombreMes(fecha.month()) + QLatin1Char(' ') + QString::number(fecha.year());
    if (siguiente) {
        Lblnmes[1]->setText(titulo);
    } else {
        Lbltarea->setText(bv::agenda::fechaLarga(fecha));
        Lblnmes[0]->setText(titulo);
        Lblnmes[0]->setProperty("Tag", fecha.toString(QStringLiteral("dd/MM/yyyy")));
        // Only drawing FlexMes moves m_referencia; drawing FlexSig leaves it as it is.
        m_referencia = fecha;
    }

    // Row 0 gets the weekday headings and rows 1..6 get fresh empty items, so no day, icon or
    // colour from the previous month stays behind.
    rejilla->clearContents();
    static const QStringList cab{QStringLiteral("lun "), QStringLiteral("mar"), QStringLiteral("mié"),
                                 QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb"),
                                 QStringLiteral("dom")};
    for (int c = 0; c < 7; ++c) {
        auto *h = new QTableWidgetItem(cab[c]);
        h->setTextAlignment(Qt::AlignCenter);
        h->setForeground(ole(bv::kAzul));
        h->setFont(fuente("Tahoma", 7));
        rejilla->setItem(0, c, h);
        for (int r = 1; r < 7; ++r) {
            auto *it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignCenter);
            it->setForeground(Qt::black);
            rejilla->setItem(r, c, it);
        }
    }

    const QDate hoy = bv::Clock::today();
    const QDate primero(fecha.year(), fecha.month(), 1);
    const int ultimo = UltimoDiaMes(primero).day();
    // Weeks start on Monday: dayOfWeek 1..7 becomes column 0..6, so a month that begins on a
    // Wednesday puts day 1 in column 2 of row 1.
    int col = primero.dayOfWeek() - 1;
    int row = 1;
    int recR = 1, recC = col, marR = -1, marC = -1;
    for (int d = 1; d <= ultimo; ++d) {
        // After Sunday the days wrap to the next row, and six rows hold any month: 31 days
        // starting on a Sunday end in row 6, column 1.
        if (col > 6) {
            ++row;
            col = 0;
        }
        QTableWidgetItem *it = rejilla->item(row, col);
        it->setText(QString::number(d));
        it->setFont(rejilla->font());
        // recR/recC ends on the cell with today's day number if this month has that day, otherwise
        // on day 1. It gives both the today mark and the default current cell.
        if (d == 1 || d == hoy.day()) {
            recR = row;
            recC = col;
        }
        if (d == diaMarcado) {
            marR = row;
            marC = col;
        }
        ++col;
    }

    int curR = recR, curC = recC;
    // The mark is drawn only in today's month, yet in other months the same day number is still
    // the default current cell; if today is the 10th, viewing another month selects its 10th.
    if (fecha.year() == hoy.year() && fecha.month() == hoy.month())
        rejilla->item(recR, recC)->setIcon(QIcon(marcaHoy()));
    // A diaMarcado from a click or from the day view overrides that default; 0 keeps it.
    if (diaMarcado != 0 && marR >= 0) {
        curR = marR;
        curC = marC;
    }
    rejilla->setCurrentCell(curR, curC);
    QTableWidgetItem *cur = rejilla->item(curR, curC);
    // Selection is off in the navigators, so the current cell is shown by its colours.
    cur->setBackground(ole(bv::kAzul));
    cur->setForeground(ole(kGrisClaro));

    // The days are drawn even when the server cannot say which of them have tasks; the list
    // of tasks is then no longer true.
    try {
        marcarDias(rejilla, fecha);
    } catch (const BvError &) {
        vaciarLista();
        throw;
    }
}

void FrmAgenda::vaciarLista()
{
    // Nothing to show: no command that needs a row stays enabled.
    FilasTareas.clear();
    llenarRejilla();
    habilitarBoton(2, false);
    habilitarBoton(3, false);
    habilitarBoton(6, false);
}

void FrmAgenda::marcarDias(QTableWidget *rejilla, const QDate &mes)
{
    // The days of the month with tasks of the user, in one grouped query.
    const QList<QStringList> dias = leerFilas([&] {
        // Only the day numbers come back, one per day. They are matched as text against the cell
        // texts.
        return QStringLiteral("SELECT day(fecha_comienzo) as dia FROM Tareas WHERE usu = ")
            + bv::sqlQuote(AgendaState.CodUsu) + sinFechasMalas() + QStringLiteral(" AND Month(Fecha_Comienzo)  = ")
            + QString::number(mes.month()) + QStringLiteral(" And year(Fecha_Comienzo) = ") + QString::number(mes.year())
            + QStringLiteral(" group by  day(fecha_comienzo) Order by day(fecha_comienzo)");
    }, 1);
    QSet<QString> conTareas;
    for (const QStringList &d : dias)
        conTareas.insert(d.value(0));
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (QTableWidgetItem *it = rejilla->item(r, c)) {
                QFont f = rejilla->font();
                // Every day cell is reset, so days without tasks lose any bold from an earlier
                // call, and empty cells stay normal.
                f.setBold(!it->text().isEmpty() && conTareas.contains(it->text()));
                it->setFont(f);
            }
}

QString FrmAgenda::sinFechasMalas() const
{
    // With no excluded ids, nothing is added to the WHERE clause.
    if (m_fechasMalas.isEmpty())
        return {};
    QStringList ids;
    for (long id : m_fechasMalas)
        ids << QString::number(id);
    // The ids are sorted as text, so ids 9 and 10 give "10,9"; the order does not change the
    // filter.
    ids.sort();
    return QStringLiteral(" AND id NOT IN (") + ids.join(QLatin1Char(',')) + QStringLiteral(")");
}

bool FrmAgenda::buscarFechasMalas()
{
    // One task at a time: the ones whose dates the server cannot convert.
    Recordset rs;
    // Lists each of the user's task ids not yet excluded, then probes each one on its own, so one
    // bad row is isolated instead of failing the whole query.
    AbrirConsulta(rs, QStringLiteral("SELECT id FROM Tareas WHERE usu = ") + bv::sqlQuote(AgendaState.CodUsu)
                          + sinFechasMalas(),
                  adOpenForwardOnly, AgendaState.CadenaConexion);
    QList<long> ids;
    while (!rs.EOF_()) {
        ids << long(rs.value(0).toLongLong());
        rs.MoveNext();
    }
    CerrarConsulta(rs);
    QStringList nuevas;
    for (long id : ids) {
        try {
            // The probe uses the same date conversions as the list queries; any task whose probe
            // throws is marked bad.
            HayRegistros(QStringLiteral("SELECT convert(VARCHAR,Fecha_Comienzo,103), convert(VARCHAR,Fecha_Fin,103), "
                                        "convert(VARCHAR,Fecha_aviso,103), day(fecha_comienzo) FROM Tareas WHERE id = ")
                             + QString::number(id),
                         AgendaState.CadenaConexion);
        } catch (const BvError &) {
            m_fechasMalas.insert(id);
            nuevas << QString::number(id);
        }
    }
    // False means no new bad task was found, so the caller keeps its original error.
    if (nuevas.isEmpty())
        return false;
    // A single message names all newly found tasks, in the singular or the plural.
    MostrarMensaje((nuevas.size() == 1 ? QStringLiteral("La tarea número ") + nuevas.first()
                                           + QStringLiteral(" tiene una fecha no válida y no se muestra en la agenda.")
                                       : QStringLiteral("Las tareas números ") + nuevas.join(QStringLiteral(", "))
                                           + QStringLiteral(" tienen fechas no válidas y no se muestran en la agenda.")),
                   48, QString::fromLatin1(kTituloAgenda));
    return true;
}

QList<QStringList> FrmAgenda::leerFilas(const std::function<QString()> &sql, int columnas)
{
    // sql is a function rather than a string, so the retry rebuilds the query with the ids that
    // sinFechasMalas has just learned to exclude.
    auto leer = [&] {
        Recordset rs;
        AbrirConsulta(rs, sql(), adOpenForwardOnly, AgendaState.CadenaConexion);
        QList<QStringList> filas;
        while (!rs.EOF_()) {
            QStringList fila;
            // SinNulo turns null fields into strings; each row has exactly columnas entries.
            for (int i = 0; i < columnas; ++i) fila << SinNulo(rs.value(i));
            filas << fila;
            rs.MoveNext();
        }
        CerrarConsulta(rs);
        return filas;
    };
    try {
        return leer();
    } catch (const BvError &) {
        bool halladas = false;
        try {
            halladas = buscarFechasMalas();
        } catch (const BvError &) {
            // The server itself does not answer: the first error is the one to tell.
        }
        // A bare throw rethrows the first query's error, not an error from the search.
        if (!halladas)
            throw;
    }
    // The second attempt is not guarded; if it also fails, its error goes to the caller.
    return leer();
}

void FrmAgenda::clickNavegador(int fila, int columna)
{
    const QTableWidgetItem *it = FlexMes->item(fila, columna);
    // The heading row and the blank cells before day 1 or after the last day are ignored.
    if (fila < 1 || !it || it->text().isEmpty()) return;
    const QDate fecha(m_referencia.year(), m_referencia.month(), it->text().toInt());
    // Redrawing FlexMes makes the clicked day current and moves m_referencia; the list then
    // reloads in the kind already shown.
    CargarMes(fecha, FlexMes, false, fecha.day());
    Cargagrid(vistaMes(), avisos());
}

void FrmAgenda::moverMes(int meses)
{
    // QDate::addMonths keeps the day where the month has it, else takes the month's last day.
    MostrarMeses(m_referencia.addMonths(meses));
    // The list follows as a month list; 31 January plus one month gives the last day of February.
    VerMes();
}

void FrmAgenda::mesAnterior()
{
    moverMes(-1);
}

void FrmAgenda::mesSiguiente()
{
    moverMes(1);
}

// ---- list commands ----

void FrmAgenda::Hoy()
{
    protegido([this] {
        // Back to the day list for today.
        setListado(false, false);
        LimpiaVistaCalen();
        MostrarMeses(bv::Clock::today());
        Cargagrid(false, false);
    });
    // This call sits outside protegido, so button 6 is disabled even when loading fails.
    habilitarBoton(6, false);
}

void FrmAgenda::VerDia()
{
    protegido([this] {
        setListado(false, false);
        QDate dia;
        if (calendarioVisible()) {
            const QString t = textoCeldaCalendario().trimmed();
            // return leaves only the lambda; button 6 is still disabled below.
            if (t.isEmpty() || filaCalendario() < 1) return;
            dia = QDate(m_referencia.year(), m_referencia.month(), t.toInt());
            LimpiaVistaCalen();
        } else {
            if (textoCeldaNavegador().trimmed().isEmpty()) return;
            LimpiaVistaCalen();
            // The day of the grid's current row; the selected day when the row has no date.
            const int fila = filaActual();
            if (fila >= 0 && fila < FilasTareas.size())
                dia = QDateTime::fromString(FilasTareas[fila].value(0), QStringLiteral("dd/MM/yyyy HH:mm")).date();
            if (!dia.isValid()) dia = diaSeleccionado();
        }
        // The navigator is redrawn on that day, which may be in another month, as with a row from
        // a reminder list.
        CargarMes(dia, FlexMes, false, dia.day());
        Cargagrid(false, false);
    });
    habilitarBoton(6, false);
}

void FrmAgenda::VerMes()
{
    // Enabled before the load; Cargagrid disables it again if the month has no tasks.
    habilitarBoton(6, true);
    protegido([this] {
        if (calendarioVisible()) {
            // With the calendar shown, the calendar view is redrawn instead, and the list kind is
            // left as it was.
            VistaCalendario();
            return;
        }
        setListado(true, false);
        LimpiaVistaCalen();
        Cargagrid(true, false);
    });
}

void FrmAgenda::VerAvisos()
{
    protegido([this] {
        setListado(true, true);
        LimpiaVistaCalen();
        Cargagrid(true, true);
    });
}

void FrmAgenda::Cargagrid(bool vistaMes, bool avisos)
{
    // All three queries read m_referencia and the day selected in the navigator.
    const QString dia = diaSeleccionado().toString(QStringLiteral("dd/MM/yyyy"));
    const QString usu = bv::sqlQuote(AgendaState.CodUsu);
    const QString columnasMes = QStringLiteral(
        "SELECT convert(VARCHAR,Fecha_Comienzo,103)+' ' + left(convert(VARCHAR,Fecha_Comienzo,24),5),"
        "convert(VARCHAR(5),Fecha_fin,8) as fin,Asunto,estado,aviso,id FROM Tareas WHERE usu = ");
    QString sql;
    QList<double> anchos;
    if (avisos) {
        // The lead of rows that hold an hour entry as 1..10 counts in hours.
        sql = columnasMes + usu + QStringLiteral("%EXCLUIR%")
            + QStringLiteral(" AND aviso = 1 and dateadd(minute,-") + bv::agenda::sqlMinutosAviso()
            + QStringLiteral(",fecha_aviso) <= getdate() and fecha_fin >= getdate() and estado = 'P'Order by fecha_comienzo");
        // Widths in twips for columns 0, 1, 3 and 4; anchoDescripcion converts them and gives the
        // rest to the description.
        anchos = {1800, 800, 1305.071, 305.071};
        LlbTar->setText(QStringLiteral("Avisos pendientes"));
    } else if (vistaMes) {
        // The month comes from m_referencia and the year from the selected day; both belong to the
        // same drawn month.
        sql = columnasMes + usu + QStringLiteral("%EXCLUIR%") + QStringLiteral(" AND Month(Fecha_Comienzo)  = ") + QString::number(m_referencia.month())
            + QStringLiteral(" And year(Fecha_Comienzo) = ") + QString::number(diaSeleccionado().year())
            + QStringLiteral(" Order by fecha_comienzo");
        anchos = {1800, 800, 1305.071, 305.071};
        LlbTar->setText(QStringLiteral("Tareas del mes"));
    } else {
        sql = QStringLiteral("SELECT convert(VARCHAR(5),Fecha_Comienzo,8),convert(VARCHAR(5),Fecha_fin,8) as fin,"
                             "Asunto,estado,aviso,id FROM Tareas WHERE usu = ")
            + usu + QStringLiteral("%EXCLUIR%") + QStringLiteral(" AND convert(VARCHAR(10),Fecha_Comienzo,103)  = ") + bv::sqlQuote(dia)
            + QStringLiteral("Order by fecha_comienzo");
        // The first column is narrower here because it holds only the hour.
        anchos = {1110.047, 800, 1305.071, 305.071};
        LlbTar->setText(QStringLiteral("Tareas del día"));
    }
    anchoDescripcion(anchos);

    QList<QStringList> filas;
    try {
        // %EXCLUIR% is replaced on each attempt, so a retry in leerFilas picks up newly excluded
        // ids.
        filas = leerFilas([&] { return QString(sql).replace(QStringLiteral("%EXCLUIR%"), sinFechasMalas()); }, 6);
        // Marks of days that an edit may have changed.
        marcarDias(FlexMes, m_referencia);
        marcarDias(FlexSig, m_referencia.addMonths(1));
    } catch (const BvError &) {
        vaciarLista();
        throw;
    }
    // FilasTareas is replaced only after all the queries succeed; on failure the list is emptied
    // instead.
    FilasTareas = filas;
    if (FilasTareas.isEmpty()) {
        habilitarBoton(2, false);
        habilitarBoton(3, false);
        // Button 6 is only ever disabled here, never enabled; VerMes enables it.
        habilitarBoton(6, false);
    } else {
        habilitarBoton(2, true);
        habilitarBoton(3, true);
    }
    llenarRejilla();
}

void FrmAgenda::llenarRejilla()
{
    Grid->clearContents();
    // The row count follows FilasTareas, and every cell gets a new item.
    Grid->setRowCount(FilasTareas.size());
    // The static pixmaps are drawn once and reused on every fill.
    static const QPixmap pendiente = punto(QColor(0xE0, 0x90, 0x20));
    static const QPixmap enProceso = punto(QColor(0x30, 0x70, 0xD0));
    static const QPixmap terminada = punto(QColor(0x30, 0xA0, 0x40));
    for (int r = 0; r < FilasTareas.size(); ++r) {
        const QStringList &f = FilasTareas[r];
        for (int c = 0; c < 6; ++c) {
            auto *it = new QTableWidgetItem;
            if (c == 3) {
                const QString e = f[c];
                // Any state other than T or E, empty included, shows as pending.
                it->setIcon(e == QLatin1String("T") ? terminada : e == QLatin1String("E") ? enProceso : pendiente);
                it->setToolTip(e == QLatin1String("T")   ? QStringLiteral("Terminada")
                               : e == QLatin1String("E") ? QStringLiteral("En Proceso")
                                                         : QStringLiteral("Pendiente"));
            } else if (c == 4) {
                // Only "1" shows the reminder icon; any other value leaves the cell empty.
                if (f[c] == QLatin1String("1")) {
                    it->setIcon(bv::IconStore::stripIcon(3));
                    it->setToolTip(QStringLiteral("Aviso"));
                }
            } else {
                it->setText(f[c]);
            }
            Grid->setItem(r, c, it);
        }
    }
    // The first row becomes current, so Enter and double-click have a row to act on.
    if (!FilasTareas.isEmpty()) Grid->setCurrentCell(0, 0);
}

void FrmAgenda::anchoDescripcion(const QList<double> &anchos)
{
    // No narrower than the column's heading.
    const int cols[] = {0, 1, 3, 4};
    // Each fixed column is at least as wide as its heading's size hint.
    for (int i = 0; i < 4; ++i)
        Grid->setColumnWidth(cols[i], qMax(bv::twips(anchos[i]), Grid->horizontalHeader()->sectionSizeHint(cols[i])));
    // The description takes what the other columns leave.
    const int resto = Grid->width() - Grid->verticalHeader()->width() - 4 - Grid->columnWidth(0)
        - Grid->columnWidth(1) - Grid->columnWidth(3) - Grid->columnWidth(4);
    // 4 pixels are held back for the frame, and the description never goes below 80 pixels: a
    // 700-pixel grid with a 22-pixel row header and columns of 120, 53, 40 and 40 leaves 421.
    Grid->setColumnWidth(2, qMax(80, resto));
}

int FrmAgenda::filaActual() const
{
    // An empty grid reports -1 whatever currentRow holds.
    return Grid->rowCount() > 0 ? Grid->currentRow() : -1;
}

QString FrmAgenda::idFilaActual() const
{
    const int r = filaActual();
    // The id is column 5 of the stored row; a missing row gives an empty string, which toLong
    // turns into 0.
    return (r >= 0 && r < FilasTareas.size()) ? FilasTareas[r].value(5) : QString();
}

QRect FrmAgenda::geometriaRejilla() const
{
    return QRect(Grid->mapTo(this, QPoint(0, 0)), Grid->size());
}

int FrmAgenda::anchoPanelLateral() const
{
    return Pic1->width();
}

// ---- fiscal calendar ----

void FrmAgenda::abrirCalendarioFiscal()
{
    // The year is that of the drawn month, not of today.
    const QString ano = QString::number(m_referencia.year());
    const QString nombre = QStringLiteral("CalendarioFiscal") + ano + QStringLiteral(".pdf");
    // The file is looked up in the program folder without regard to letter case; if it is missing,
    // a message is shown instead.
    const QString ruta = bv::paths::findNoCase(bv::agenda::carpetaPrograma(), nombre);
    if (QFileInfo::exists(ruta)) {
        AbrirDocumento(ruta, 1);
        return;
    }
    MostrarMensaje(QStringLiteral("No existe el fichero con el calendario fiscal del año ") + ano, 64,
                   QString::fromLatin1(kTituloAgenda));
}

// ---- layout and events ----

void FrmAgenda::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Pic1 keeps the width set in the constructor; only its height follows the window.
    Pic1->setGeometry(0, 0, Pic1->width(), height());
    // Pic2 fills the rest after a 4-pixel gap and is never narrower than 200 pixels.
    Pic2->setGeometry(Pic1->width() + 4, 0, qMax(200, width() - Pic1->width() - 4), height());
    Image3->setGeometry(0, 0, Pic2->width() - 1, 34);
    Image4->setGeometry(Image3->width() - 24, 9, 16, 16);
    LlbTar->setGeometry(8, 4, 220, 26);
    // Lbltarea reaches from x 230 to 8 pixels left of the icon.
    Lbltarea->setGeometry(230, 4, Image4->x() - 8 - 230, 26);
    // The grid leaves bv::twips(60) free at the bottom.
    Grid->setGeometry(0, 36, Image3->width(), Pic2->height() - 36 - bv::twips(60));
    // The current widths are turned into twips by multiplying by 15, so anchoDescripcion can
    // recompute the description column for the new width.
    anchoDescripcion({double(Grid->columnWidth(0)) * 15, double(Grid->columnWidth(1)) * 15,
                      double(Grid->columnWidth(3)) * 15, double(Grid->columnWidth(4)) * 15});
    // Calendar errors during a resize are reported rather than thrown out of the event.
    if (calendarioVisible()) protegido([this] { VistaCalendario(); });
}

void FrmAgenda::keyReleaseEvent(QKeyEvent *e)
{
    // Escape closes the main window; without one, the key goes on to the base class.
    if (e->key() == Qt::Key_Escape && m_principal) {
        e->accept();
        m_principal->close();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

bool FrmAgenda::eventFilter(QObject *o, QEvent *e)
{
    if (o == Lblhoy && e->type() == QEvent::MouseButtonRelease) {
        Hoy();
        // Returning true consumes the click.
        return true;
    }
    if (o == lblavi && e->type() == QEvent::MouseButtonRelease) {
        abrirCalendarioFiscal();
        return true;
    }
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter edits like a double-click, and the key is consumed even when there is no row.
            if (filaActual() >= 0 && m_principal)
                m_principal->Modificar(QDateTime(diaSeleccionado(), QTime(0, 0)), idFilaActual().toLong(), false);
            return true;
        }
        // The event's text is compared, so this reacts to the typed "." character; deleting is
        // left to the main window.
        if (k->text() == QLatin1String(".")) {
            if (m_principal) m_principal->Borrar();
            return true;
        }
    }
    if (FlexCalen && o == FlexCalen->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(e);
        const QModelIndex idx = FlexCalen->indexAt(m->position().toPoint());
        // Any press first moves the current cell, so a right-click acts on the cell under the
        // mouse.
        if (idx.isValid()) FlexCalen->setCurrentCell(idx.row(), idx.column());
        if (m->button() == Qt::RightButton) {
            // The menu opens only over a day cell: row 1 or lower, with text.
            if (filaCalendario() >= 0 && columnaCalendario() >= 0 && filaCalendario() >= 1
                && !textoCeldaCalendario().trimmed().isEmpty() && m_principal)
                m_principal->MenuCalendario(m->globalPosition().toPoint());
            // Right presses are consumed even off a day cell, so the table never sees them; left
            // presses go on to the table.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
