/*
 * Restores a backup archive through a four-page wizard that `m_pagina` steps through, with
 * `PresentarPagina` showing one page at a time. Page 1 takes a source folder and
 * `ListarArchivosCopia` lists the copy archives in it. On page 2, `DescomprimirCopia` reserves the
 * work folder (`m_uso`), unpacks the chosen archive into it, and fills `LetraCopia`,
 * `EjercicioCopia`, `CopiaParcial` and `m_copia`. `ListarFicherosRecuperar` then lists the .bak
 * files for page 3. `RecuperarCopia` dispatches the ticked rows by program letter to a routine per
 * program, collecting the outcome in a `Resultado`, while page 4 shows progress. The reservation
 * is emptied and released by `soltarCarpeta`, called from `done` and from the destructor.
 */
#include "frmasisrec.h"

#include "appstate.h"
#include "archiver.h"
#include "basedatos.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "clsbackuprestore.h"
#include "controles.h"
#include "ejecucion.h"
#include "ficherosrecuperar.h"
#include "formularios.h"
#include "frmconfirmacion.h"
#include "frmini1.h"
#include "ganchos.h"
#include "iconstore.h"
#include "marcoasistente.h"
#include "motorcopia.h"
#include "mensajes.h"
#include "paths.h"
#include "recuperar.h"
#include "recuperacionmotor.h"
#include "xpprogressbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <exception>

// Outcome of one run, shared by the per-program routines; any entry in `fallos` makes
// `RecuperarCopia` report the run as incomplete and skip both the finish message and the copy log.
struct FrmAsisRec::Resultado
{
    bool todasSi = true;      // every question answered yes
    QStringList fallos;       // "<file>: <why>" of each file not restored
    QStringList hechos;       // items restored (companies run: the part of each row)
};

namespace {

// Line break used in every message built here.
const QString kCrlf = QStringLiteral("\r\n");

using bv::asistente::panel;
using bv::asistente::texto;
using bv::asistente::titulo;

// Flat, header-labelled list with column 0 kept narrow for the mark column; callers then set the
// widths of the other columns.
QTreeWidget *lista(QWidget *parent, const char *name, const QStringList &columnas, const QRect &r)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(columnas);
    l->setColumnWidth(0, 30);
    l->setAllColumnsShowFocus(true);
    return l;
}

// Accepts exactly one character from the set C, F, O, N, R, A, T; an empty string or a longer one
// fails the size test before the lookup.
bool letraConocida(const QString &l)
{
    return l.size() == 1 && QStringLiteral("CFONRAT").contains(l);
}

// A file of the work folder, found without regard to case.
QString enTrabajo(const QString &nombre)
{
    // Scans every file name and returns the first case-insensitive match; the empty result means
    // "not in the copy" to every caller, which only tests it with `isEmpty`.
    const QDir d(appState().CarpetaTrabajo);
    for (const QString &f : d.entryList(QDir::Files))
        if (f.compare(nombre, Qt::CaseInsensitive) == 0)
            return d.filePath(f);
    return {};
}

} // namespace

FrmAsisRec::FrmAsisRec(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmAsisRec"));
    setWindowTitle(QStringLiteral("Asistente para Recuperar copias de Seguridad"));
    // Builds the frame with the four step labels in `LblLat`/`ImgLat`; the returned bar is the
    // parent of the server label and of the three buttons.
    QWidget *barra = bv::asistente::vestir(this, 760, QStringLiteral("Recuperación copia"),
                                           {QStringLiteral("Seleccionar origen"), QStringLiteral("Seleccionar copia"),
                                            QStringLiteral("Seleccionar ficheros"), QStringLiteral("Recuperando")},
                                           LblLat, ImgLat);
    Lblser = texto(barra, QStringLiteral("servidor: "), 14, 20, 300, 18, false, "Lblser");
    CmdAnt = bv::asistente::boton(barra, "CmdAnt", QStringLiteral("Anterior"), 7, 428);
    CmdSig = bv::asistente::boton(barra, "CmdSig", QStringLiteral("Siguiente >"), 8, 538);
    Cmdsal = bv::asistente::boton(barra, "Cmdsal", QStringLiteral("Cancelar"), 9, 648, 100);

    // All four pages share this rectangle, so they overlap; `PresentarPagina` hides all of them
    // before showing the current one.
    const QRect area(170, 0, 590, 370);
    Pag[1] = panel(this, "Pag1", area);
    titulo(Pag[1], QStringLiteral("Selección de Carpeta Origen de las copias"));
    QLabel *t1 = texto(Pag[1], QStringLiteral("Seleccione la carpeta en donde se encuentran el fichero comprimido  de la "
                                              "copia de seguridad"),
                       30, 70, 440, 36);
    t1->setWordWrap(true);
    Txtdes = new txtLetras2(Pag[1]);
    Txtdes->setObjectName(QStringLiteral("Txtdes"));
    Txtdes->setLupa(true);
    // Starts from the last folder stored by the copy module, so a repeat restore needs no
    // browsing.
    Txtdes->setText(bv::copias::LeerUltimaRuta());
    Txtdes->setGeometry(30, 116, 420, 24);
    texto(Pag[1], QStringLiteral("Haga Click en Siguiente para continuar"), 30, 330, 420, 18);

    Pag[2] = panel(this, "Pag2", area);
    titulo(Pag[2], QStringLiteral("Selección del fichero de Copia"));
    texto(Pag[2], QStringLiteral("Seleccione la copia a descomprimir "), 16, 40, 440, 18, true);
    LstVdes = lista(Pag[2], "LstVdes",
                    {QStringLiteral("M "), QStringLiteral("Aplicación"), QStringLiteral("Cod"), QStringLiteral("Ejer"),
                     QStringLiteral("Empresa"), QStringLiteral("Fecha"), QStringLiteral("Fichero")},
                    QRect(16, 60, 560, 230));
    // One copy at a time: every copy unpacks into the same work folder.
    LstVdes->setSelectionMode(QAbstractItemView::SingleSelection);
    LstVdes->setColumnWidth(0, 26);
    LstVdes->setColumnWidth(1, 88);
    LstVdes->setColumnWidth(2, 36);
    LstVdes->setColumnWidth(3, 44);
    LstVdes->setColumnWidth(4, 170);
    LstVdes->setColumnWidth(5, 62);
    // Hidden until `DescomprimirCopia` starts; `Timer1` animates it because extraction reports no
    // usable total here.
    PbarD = new XP_ProgressBar(Pag[2]);
    PbarD->setObjectName(QStringLiteral("PbarD"));
    PbarD->setGeometry(16, 298, 560, 20);
    PbarD->setText(QStringLiteral("Descomprimiendo"));
    PbarD->setShowText(true);
    PbarD->hide();
    Label3 = texto(Pag[2], QStringLiteral("Haga Click en Siguiente para continuar"), 30, 330, 420, 18, false, "Label3");

    Pag[3] = panel(this, "Pag3", area);
    titulo(Pag[3], QStringLiteral("Selección de los ficheros a recuperar"));
    texto(Pag[3], QStringLiteral("Seleccione la/s copia/s a recuperar  "), 16, 40, 400, 18, true);
    LstVrec = lista(Pag[3], "LstVrec",
                    {QStringLiteral("M "), QStringLiteral("Cod"), QStringLiteral("Ejer"), QStringLiteral("Empresa"),
                     QStringLiteral("Fecha"), QStringLiteral("Fichero"), QStringLiteral("Tipo copia")},
                    QRect(16, 60, 524, 220));
    LstVrec->setColumnWidth(0, 26);
    LstVrec->setColumnWidth(1, 34);
    LstVrec->setColumnWidth(2, 40);
    LstVrec->setColumnWidth(3, 138);
    LstVrec->setColumnWidth(4, 62);
    LstVrec->setColumnWidth(5, 84);
    // Tick all and untick all, both routed to `MarcarFicheros`.
    CmdMarca = new VeZaviv2(QString(), Pag[3]);
    CmdMarca->setObjectName(QStringLiteral("CmdMarca"));
    CmdMarca->setToolTip(QStringLiteral("Marcar todas los ficheros"));
    CmdMarca->setPicture(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    CmdMarca->setGeometry(548, 60, 28, 28);
    CmdDesmar = new VeZaviv2(QString(), Pag[3]);
    CmdDesmar->setObjectName(QStringLiteral("CmdDesmar"));
    CmdDesmar->setToolTip(QStringLiteral("Desmarcar todas los ficheros"));
    CmdDesmar->setPicture(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16));
    CmdDesmar->setGeometry(548, 94, 28, 28);
    // Its state reaches `RecuperarCopia` as `mantener`, which only the company merges use;
    // `PresentarPagina` shows it only for partial C, F or O copies.
    ChkDir = new BvCheck(Pag[3]);
    ChkDir->setObjectName(QStringLiteral("ChkDir"));
    ChkDir->setText(QStringLiteral("Mantener datos de las direcciones existentes\n(Incorporar solo datos de nuevas "
                                   "direcciones)"));
    ChkDir->setChecked(true);
    ChkDir->setGeometry(16, 288, 560, 34);
    texto(Pag[3], QStringLiteral("Haga Click en Terminar para recuperar los ficheros"), 30, 330, 420, 18);

    Pag[4] = panel(this, "Pag4", area);
    titulo(Pag[4], QStringLiteral("Progreso de la Restauración de la Copia de Seguridad"));
    texto(Pag[4], QStringLiteral("Evolución del progreso de la restauración copia de seguridad espere ......"), 30,
          60, 440, 18);
    Lblpro = texto(Pag[4], QStringLiteral("Recuperando empresa:"), 30, 110, 440, 18, false, "Lblpro");
    PBar = new XP_ProgressBar(Pag[4]);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setGeometry(30, 132, 430, 20);
    LblFic = texto(Pag[4], QStringLiteral("Recuperando datos del diario ..."), 30, 166, 440, 18, false, "LblFic");
    LblFic->hide();

    // Each 250 ms tick runs `Timer1_Timer`; it is started in `DescomprimirCopia`, and stopped by
    // that method's `restaurar` and by both ways of closing.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);

    connect(CmdSig, &QAbstractButton::clicked, this, &FrmAsisRec::PaginaSiguiente);
    connect(CmdAnt, &QAbstractButton::clicked, this, &FrmAsisRec::PaginaAnterior);
    connect(Cmdsal, &QAbstractButton::clicked, this, &FrmAsisRec::cerrar);
    connect(CmdMarca, &QAbstractButton::clicked, this, [this] { MarcarFicheros(true); });
    connect(CmdDesmar, &QAbstractButton::clicked, this, [this] { MarcarFicheros(false); });
    connect(Timer1, &QTimer::timeout, this, &FrmAsisRec::Timer1_Timer);
    // The folder picker replaces the typed text and gives the field focus back.
    connect(Txtdes, &bv::TextField::lupaClicked, this, [this] {
        Txtdes->setText(ElegirCarpeta(this, QStringLiteral("Carpeta Origen de la Copia:"), 0));
        Txtdes->setFocus();
    });
    // Lets `eventFilter` catch Return and Enter in the folder field.
    Txtdes->installEventFilter(this);

    bv::registerForm(this);
    VestirFormulario(this);
    FrmAsisRec *self = this;
    // Paired with `RehabilitarFormulario` in the destructor.
    HabilitarAnterior(false, self);
    bv::copias::PrepararCarpetaTrabajo();
    m_pagina = 1;
    // Page 1 is shown before the server name is written into the bar.
    PresentarPagina();
    Lblser->setText(QStringLiteral("servidor: ") + appState().NomServidor);
}

FrmAsisRec::~FrmAsisRec()
{
    // `done` has normally released the folder already; here `m_uso` is then null and nothing is
    // emptied twice.
    soltarCarpeta();
    // The window below is usable again.
    FrmAsisRec *self = this;
    RehabilitarFormulario(self);
}

void FrmAsisRec::mostrar(QWidget *parent)
{
    // Modal and on the stack, so the destructor (and with it the folder release) runs as soon as
    // `exec` returns.
    FrmAsisRec f(parent);
    f.exec();
}

// Lets labels and bars repaint during long synchronous steps; user events get through too, which
// is why closing and Escape check `m_ejecutando` and `Cmdsal`.
void FrmAsisRec::ceder() { QCoreApplication::processEvents(); }

void FrmAsisRec::PresentarPagina()
{
    // Every page is hidden and all three buttons re-enabled first, so each case below only has to
    // turn off what its page forbids.
    for (int i = 1; i <= 4; ++i)
        Pag[i]->hide();
    bv::asistente::mostrarPasos(LblLat, ImgLat, m_pagina);
    CmdSig->setCaption(QStringLiteral("Siguiente >"));
    CmdAnt->setEnabled(true);
    CmdSig->setEnabled(true);
    Cmdsal->setEnabled(true);
    // An out-of-range page leaves no page shown and every button enabled.
    if (m_pagina < 1 || m_pagina > 4)
        return;
    Pag[m_pagina]->show();
    switch (m_pagina) {
    case 1:
        CmdAnt->setEnabled(false);
        Txtdes->setFocus();
        break;
    case 2:
        LstVdes->setFocus();
        break;
    case 3:
        // Only partial copies of C, F or O are merged into existing companies, the only case the
        // address option affects.
        ChkDir->setVisible((LetraCopia == QLatin1String("F") || LetraCopia == QLatin1String("C")
                            || LetraCopia == QLatin1String("O"))
                           && CopiaParcial);
        CmdSig->setCaption(QStringLiteral("Recuperar"));
        break;
    case 4:
        // While the run is on, no button works; `closeEvent` and `keyReleaseEvent` also refuse
        // while `Cmdsal` is disabled.
        CmdAnt->setEnabled(false);
        CmdSig->setEnabled(false);
        Cmdsal->setEnabled(false);
        break;
    }
}

void FrmAsisRec::PaginaAnterior()
{
    // Going back validates nothing; from page 3 to 2 the unpacked files and the folder reservation
    // stay, and a new unpack reuses `m_uso`.
    if (m_pagina <= 1)
        return;
    --m_pagina;
    PresentarPagina();
}

void FrmAsisRec::PaginaSiguiente()
{
    // Each step advances only when its method succeeds and has already told the user why it did
    // not.
    switch (m_pagina) {
    case 1:
        if (ListarArchivosCopia()) {
            m_pagina = 2;
            PresentarPagina();
        }
        break;
    case 2:
        if (DescomprimirCopia()) {
            m_pagina = 3;
            PresentarPagina();
        }
        break;
    case 3: {
        // `RecuperarCopia` moves to page 4 before it starts work, so an unchanged page with false
        // means nothing started (no server, nothing ticked) and the wizard stays. Any run that
        // started closes the wizard, whether it failed or not.
        const int antes = m_pagina;
        const bool ok = RecuperarCopia(ChkDir->isChecked());
        if (!ok && m_pagina == antes)
            return;  // refused before starting
        cerrar();
        break;
    }
    default:
        break;
    }
}

bool FrmAsisRec::ListarArchivosCopia()
{
    try {
        // Checked as a local path, but stored in `FormaCarpeta` form, which is used in messages,
        // in the log and to rebuild the archive path.
        CarpetaOrigen = Txtdes->text().trimmed();
        const QString local = bv::paths::local(CarpetaOrigen);
        if (CarpetaOrigen.isEmpty() || !QFileInfo(local).isDir()) {
            MostrarMensaje(QStringLiteral("No existe el directorio en donde buscar las copias de seguridad"), 0,
                           QString());
            Txtdes->setFocus();
            return false;
        }
        CarpetaOrigen = bv::copias::FormaCarpeta(CarpetaOrigen);
        QStringList archivos;
        // Files sorted by name and filtered by the copy-name rule; subfolders are ignored.
        for (const QFileInfo &fi : QDir(local).entryInfoList(QDir::Files, QDir::Name))
            if (bv::copias::EsArchivoCopia(fi.fileName()))
                archivos << fi.absoluteFilePath();
        if (archivos.isEmpty()) {
            MostrarMensaje(QStringLiteral("No existen Ficheros de copias de seguridad en la Carpeta:") + kCrlf + kCrlf
                               + CarpetaOrigen,
                           0, QString());
            Txtdes->setFocus();
            return false;
        }
        // The list is cleared only once archives are found, so a failed attempt leaves the
        // previous list as it was.
        LstVdes->clear();
        for (const QString &a : archivos) {
            const bv::copias::CopiaDescrita c = bv::copias::LeerNombreCopia(a);
            QString empresa = c.empresa;
            bool numero = false;
            const qint32 cod = c.codigo.trimmed().toInt(&numero);
            // Only scope "U" copies with a numeric code, e.g. " 12" trimmed to 12, get the name
            // from the company register; others keep the name read from the file name.
            if (c.alcance == QLatin1String("U") && numero) {
                try {
                    empresa = bv::copias::NombreEmpresaCopia(cod, c.letra);
                } catch (const BvError &) {
                    // The name is only shown: a copy of a company the register lacks still lists.
                }
            }
            auto *it = new QTreeWidgetItem(LstVdes);
            it->setText(1, c.aplicacion);
            it->setText(2, c.codigo);
            it->setText(3, c.ejercicio);
            it->setText(4, empresa);
            it->setText(5, QFileInfo(a).lastModified().toString(QStringLiteral("dd/MM/yy")));
            it->setText(6, bv::copias::SinExtensionCopia(QFileInfo(a).fileName()));
            // `DescomprimirCopia` reads this full name, not the column text, to build the archive
            // path.
            it->setData(6, Qt::UserRole, QFileInfo(a).fileName());
        }
        // The first row starts as current, so Next works without a click when one copy is listed.
        LstVdes->setCurrentItem(LstVdes->topLevelItem(0));
        return true;
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16, QString());
        return false;
    }
}

bool FrmAsisRec::DescomprimirCopia()
{
    QTreeWidgetItem *fila = LstVdes->currentItem();
    // The current row must also be selected, since a row can be current without being selected.
    if (!fila || !fila->isSelected()) {
        MostrarMensaje(QStringLiteral("Debe Seleccionar un fichero de copia a recuperar"), 0, QString());
        LstVdes->setFocus();
        return false;
    }
    const QString nombre = fila->data(6, Qt::UserRole).toString();
    // The program letter is the fourth character of the file name; a name shorter than four
    // characters gives an empty letter, which `letraConocida` refuses.
    const QString letra = nombre.mid(3, 1);
    if (!letraConocida(letra)) {
        MostrarMensaje(QStringLiteral("La copia ") + nombre
                           + QStringLiteral(" no corresponde a ningún programa: no se puede recuperar."),
                       48, QString());
        return false;
    }
    // Undoes the busy state set below on every exit path: stops the animation, hides the bar,
    // re-enables the buttons and puts the 8.25 pt hint back.
    auto restaurar = [this] {
        Timer1->stop();
        PbarD->hide();
        CmdAnt->setEnabled(true);
        CmdSig->setEnabled(true);
        Cmdsal->setEnabled(true);
        QFont f = Label3->font();
        f.setPointSizeF(8.25);
        Label3->setFont(f);
        Label3->setText(QStringLiteral("Haga Click en Siguiente para continuar"));
    };
    QFont f = Label3->font();
    f.setPointSizeF(9);
    Label3->setFont(f);
    Label3->setText(QStringLiteral("Descomprimiendo"));
    Cmdsal->setEnabled(false);
    CmdSig->setEnabled(false);
    CmdAnt->setEnabled(false);
    PBar->setValue(0);
    // Cleared so a failed unpack leaves no letter from an earlier copy; `LetraCopia` is set again
    // only after extraction succeeds.
    LetraCopia.clear();
    EjercicioCopia.clear();
    PbarD->setValue(0);
    PbarD->setText(QStringLiteral("Descomprimiendo"));
    PbarD->show();
    Timer1->start();

    QString ajena;
    // The reservation is made once and kept across attempts; when it is not taken, it is dropped
    // so the next attempt asks again.
    if (!m_uso)
        m_uso = bv::copias::ReservarCarpetaTrabajo(&ajena);
    if (!m_uso || !m_uso->taken()) {
        int icono = 16;
        // The message and its icon come from the reservation's state and from the other holder
        // that `ReservarCarpetaTrabajo` reported in `ajena`.
        const QString motivo = bv::copias::mensajeCarpetaTrabajoNoDisponible(m_uso.get(), &icono, ajena);
        m_uso.reset();
        restaurar();
        MostrarMensaje(motivo, icono, QString());
        return false;
    }
    QString motivo;
    // Returns the prepared folder path, or an empty string with the reason in `motivo`.
    const QString trabajo = bv::copias::PrepararCarpetaTrabajo(m_uso.get(), nullptr, &motivo);
    if (trabajo.isEmpty()) {
        // a folder refused is not ours: it is never emptied, not even when the wizard closes
        m_uso.reset();
        restaurar();
        MostrarMensaje(bv::copias::mensajeCarpetaTrabajoNoPreparada(motivo), 16, QString());
        return false;
    }
    // The whole archive is checked while it unpacks: a damaged copy, or one whose entries would
    // leave the work folder, puts nothing there.
    const QString archivo = bv::paths::local(CarpetaOrigen) + QLatin1Char('/') + nombre;
    bv::archiver::ExtractOptions op;
    op.layout = bv::archiver::Layout::FlatFiles;
    // Each progress report yields to the event loop so the timer keeps the bar moving; returning
    // true lets the extraction go on.
    const bv::archiver::Result r = bv::archiver::extract(archivo, trabajo, op, [this](const bv::archiver::Progress &) {
        ceder();
        return true;
    });
    if (!r) {
        restaurar();
        MostrarMensaje(QStringLiteral("No se puede descomprimir la copia ") + nombre + kCrlf + kCrlf + r.error, 16,
                       QString());
        return false;
    }
    LetraCopia = letra;
    // An archive with no .bak inside is refused and the work folder emptied, so page 3 is never
    // shown with an empty list.
    if (QDir(trabajo).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty()) {
        restaurar();
        bv::copias::VaciarCarpetaTrabajo(trabajo);
        MostrarMensaje(QStringLiteral("El fichero ") + nombre
                           + QStringLiteral(" no es una copia de seguridad de estas aplicaciones: no contiene "
                                            "ninguna copia de sus datos."),
                       48, QString());
        LstVdes->setFocus();
        return false;
    }
    m_copia = bv::copias::SinExtensionCopia(nombre);
    // A copy is full only when its trimmed name ends in T in either case: a name ending "T" gives
    // false, and one ending "U" gives true.
    CopiaParcial = m_copia.trimmed().right(1).toUpper() != QLatin1String("T");
    // The year comes from column 3 of the chosen row, not from the unpacked files.
    EjercicioCopia = fila->text(3);
    // Filled before `restaurar`, so page 3 is ready when the buttons come back.
    ListarFicherosRecuperar();
    restaurar();
    return true;
}

void FrmAsisRec::ListarFicherosRecuperar()
{
    LstVrec->clear();
    const QDir d(appState().CarpetaTrabajo);
    // A company missing from the register gives an empty name instead of stopping the list.
    auto nombreEmpresa = [](qint32 codigo, const QString &letra) {
        try {
            return bv::copias::NombreEmpresaCopia(codigo, letra);
        } catch (const BvError &) {
            return QString();
        }
    };
    for (const QFileInfo &fi : d.entryInfoList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name)) {
        // Drops the four characters of ".bak"; the rest feeds `DescribirFicheroRecuperar` and
        // becomes the file that is restored.
        const QString n = fi.fileName().left(fi.fileName().size() - 4);
        const bv::copias::FilaRecuperar fila =
            bv::copias::DescribirFicheroRecuperar(n, LetraCopia, EjercicioCopia, nombreEmpresa);
        auto *it = new QTreeWidgetItem(LstVrec);
        // Rows start unticked; `marcadas` later reads column 1 (code), column 4 (date) and column
        // 5 (file).
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
        it->setText(1, fila.cod);
        it->setText(2, fila.ejer);
        it->setText(3, fila.empresa);
        it->setText(4, fi.lastModified().toString(QStringLiteral("dd/MM/yy")));
        it->setText(5, fila.fichero);
        it->setText(6, fila.tipo);
    }
}

void FrmAsisRec::MarcarFicheros(bool marca)
{
    for (int i = 0; i < LstVrec->topLevelItemCount(); ++i)
        LstVrec->topLevelItem(i)->setCheckState(0, marca ? Qt::Checked : Qt::Unchecked);
    // Focus only moves when page 3 is on screen.
    if (LstVrec->isVisible())
        LstVrec->setFocus();
}

void FrmAsisRec::Timer1_Timer()
{
    // One dot per tick and a reset at 20 characters: starting from the 15-character caption, 16 to
    // 19 are kept, 20 resets to the 16-character "Descomprimiendo ", and then every fourth tick
    // resets again.
    QString t = PbarD->Text() + QLatin1Char('.');
    if (t.size() >= 20)
        t = QStringLiteral("Descomprimiendo ");
    PbarD->setText(t);
    // The value climbs and wraps to 0 on reaching `Max`, e.g. with `Max` 100 it goes 99 then 0, so
    // the bar never shows full.
    PbarD->setValue(PbarD->value() + 1 >= PbarD->Max() ? 0 : PbarD->value() + 1);
}

// ---------------------------------------------------------------- the run

bool FrmAsisRec::RecuperarCopia(bool mantener)
{
    try {
        // The server version is refreshed before any check, and a failure refuses the run without
        // leaving page 3.
        appState().VersionSql = VersionSqlServer(appState().Conexiones.Master);
    } catch (const BvError &e) {
        MostrarMensaje(QStringLiteral("No se puede consultar el servidor de datos: ") + e.descripcion(), 16, QString());
        return false;
    }
    bool alguna = false;
    for (int i = 0; i < LstVrec->topLevelItemCount(); ++i)
        alguna = alguna || LstVrec->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (!alguna) {
        MostrarMensaje(QStringLiteral("Debe elegir un fichero a recuperar"), 0, QString());
        LstVrec->setFocus();
        return false;
    }
    // Page 4 is shown and painted before the run, since the routines below run on this thread.
    ++m_pagina;
    PresentarPagina();
    ceder();
    // Blocks Escape and window closing until the run returns, whatever way it ends.
    m_ejecutando = true;
    Resultado r;
    bool ok = true;
    try {
        // Agenda, income, payroll and full copies have their own routines; every other known
        // letter (C, O, F) goes to the company routine with the address option.
        if (LetraCopia == QLatin1String("A"))
            ok = RecuperarCopiaAgenda(r);
        else if (LetraCopia == QLatin1String("R"))
            ok = RecuperarCopiaRenta(r);
        else if (LetraCopia == QLatin1String("N"))
            ok = RecuperarCopiaNomina(r);
        else if (LetraCopia == QLatin1String("T"))
            ok = RecuperarCopiaTodas(r);
        else
            ok = RecuperarCopiaEmpresas(mantener, r);
    } catch (const BvError &e) {
        // A merge that failed rolled its company back; the run stops here.
        if (e.numero() == bv::backup::ErrColumnasCopia)
            r.fallos << QStringLiteral("Copia ") + m_copia + QStringLiteral(": ") + e.descripcion().left(1).toLower()
                            + e.descripcion().mid(1);
        else
            r.fallos << e.descripcion();
        ok = false;
    } catch (const std::exception &e) {
        // no failure ends the manager: it is said, and what was under way was rolled back
        r.fallos << QStringLiteral("Error inesperado durante la recuperación. [%1]").arg(QString::fromLocal8Bit(e.what()));
        ok = false;
    } catch (...) {
        r.fallos << QStringLiteral("Error inesperado durante la recuperación.");
        ok = false;
    }
    m_ejecutando = false;
    // Every failure of the run is listed in one message, with blank lines between them.
    if (!r.fallos.isEmpty()) {
        MostrarMensaje(QStringLiteral("La recuperación no se ha completado.") + kCrlf + kCrlf + r.fallos.join(kCrlf + kCrlf),
                       16, QString());
        return false;
    }
    // Payroll copies get the finish message even when some question was answered no.
    if (r.todasSi || LetraCopia == QLatin1String("N"))
        MostrarMensaje(QStringLiteral("Proceso de Recuperación terminado"), 0, QString());
    // The copy log is written only for company programs when every question was answered yes;
    // `hechos` holds each restored part, joined with spaces.
    if (ok && r.todasSi && (LetraCopia == QLatin1String("C") || LetraCopia == QLatin1String("O")
                            || LetraCopia == QLatin1String("F")))
        bv::copias::EscribirLogCopias(r.hechos.join(QLatin1Char(' ')).trimmed(), QStringLiteral("REC"), CarpetaOrigen,
                                      LetraCopia.at(0));
    return ok;
}

namespace {

// The ticked rows: date, file and code.
struct Marcada
{
    QString fecha, fichero, cod;
};

QList<Marcada> marcadas(QTreeWidget *l)
{
    // Ticked rows in list order, so questions are asked top to bottom.
    QList<Marcada> out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = l->topLevelItem(i);
        if (it->checkState(0) == Qt::Checked)
            out << Marcada{it->text(4), it->text(5), it->text(1)};
    }
    return out;
}

// What a merge moves on page 4: the bar and the file label.
bv::backup::AvanceRecuperacion avanceFusion(FrmAsisRec *f)
{
    bv::backup::AvanceRecuperacion a;
    a.mostrarEtiqueta = [f] { f->LblFic->show(); };
    a.etiqueta = [f](const QString &t) {
        f->LblFic->setText(t);
        QCoreApplication::processEvents();
    };
    a.maximo = [f] { return f->PBar->Max(); };
    a.valor = [f](int v) { f->PBar->setValue(v); };
    a.esperando = [f](const QString &base) {
        f->LblFic->show();
        f->LblFic->setText(QStringLiteral("Esperando: la base de datos ") + base
                           + QStringLiteral(" está en uso por otro programa..."));
    };
    return a;
}

bool preguntar(const QString &texto)
{
    // Any return but 6 counts as no, which callers record by clearing `todasSi` and skipping the
    // row.
    return MostrarMensaje(texto, 36, QString()) == 6;
}

QString preguntaBorrado(const Marcada &m)
{
    // Shared question text of the agenda, income and full-copy routines.
    return QStringLiteral("SE BORRARAN LOS DATOS ACTUALES") + kCrlf + kCrlf + QStringLiteral("Fecha de la copia: ")
           + m.fecha + kCrlf + kCrlf + QStringLiteral("¿ Recuperamos los datos de: ") + m.fichero + QStringLiteral(" ?");
}

} // namespace

bool FrmAsisRec::RecuperarCopiaAgenda(Resultado &r)
{
    for (const Marcada &m : marcadas(LstVrec)) {
        if (!preguntar(preguntaBorrado(m))) {
            r.todasSi = false;
            continue;
        }
        // The year is taken from the eighth and ninth characters of the file name: two digits "24"
        // give "2024", and anything else gives an empty year.
        const QString yy = m.fichero.mid(7, 2);
        bool num = false;
        yy.toInt(&num);
        const QString ano = num && yy.size() == 2 ? QStringLiteral("20") + yy : QString();
        // Agenda rows only merge, and only when tareas.fmt came in the copy; no database is
        // restored, so this routine always returns true.
        if (!enTrabajo(QStringLiteral("tareas.fmt")).isEmpty())
            RecuperarAgenda(appState().CarpetaTrabajo, ano, avanceFusion(this));
        PBar->setValue(0);
        ceder();
    }
    return true;
}

bool FrmAsisRec::RecuperarCopiaRenta(Resultado &r)
{
    for (const Marcada &m : marcadas(LstVrec)) {
        if (!preguntar(preguntaBorrado(m))) {
            r.todasSi = false;
            continue;
        }
        // The database is the file name without its last two characters, e.g. file "XYZ01"
        // restores database "XYZ" from "XYZ01.bak"; the merge follows only a restore that worked.
        const QString base = m.fichero.left(m.fichero.size() - 2);
        if (RestaurarBaseDatos(base, m.fichero + QStringLiteral(".bak"), r)) {
            if (!enTrabajo(QStringLiteral("DirR.fmt")).isEmpty())
                RecuperarRenta(appState().CarpetaTrabajo, avanceFusion(this));
            PBar->setValue(0);
        }
        ceder();
    }
    return r.fallos.isEmpty();
}

bool FrmAsisRec::RecuperarCopiaTodas(Resultado &r)
{
    for (const Marcada &m : marcadas(LstVrec)) {
        if (!preguntar(preguntaBorrado(m))) {
            r.todasSi = false;
            continue;
        }
        // A failed database is noted in `r` and the loop goes on with the next ticked row.
        RestaurarBaseDatos(m.fichero, m.fichero + QStringLiteral(".bak"), r);
        ceder();
    }
    return r.fallos.isEmpty();
}

bool FrmAsisRec::RecuperarCopiaNomina(Resultado &r)
{
    for (const Marcada &m : marcadas(LstVrec)) {
        const QString pregunta = QStringLiteral("AL RECUPERAR LOS DATOS SE BORRARAN LOS DATOS ACTUALES") + kCrlf + kCrlf
                                 + QStringLiteral("¿ Está seguro de recuperar los datos de: ") + m.fichero + kCrlf
                                 + QStringLiteral("cuya fecha de copia es: ") + m.fecha + QStringLiteral(" ?");
        if (!preguntar(pregunta)) {
            r.todasSi = false;
            continue;
        }
        // NOMINA, COMUN and BRIVANE files keep their own name as database, IMPRESOS maps to
        // "Modelos", and any other prefix is skipped after the yes without a failure.
        const QString U = m.fichero.toUpper();
        QString base;
        if (U.startsWith(QLatin1String("NOMINA")) || U.startsWith(QLatin1String("COMUN"))
            || U.startsWith(QLatin1String("BRIVANE")))
            base = m.fichero;
        else if (U.startsWith(QLatin1String("IMPRESOS")))
            base = QStringLiteral("Modelos");
        if (base.isEmpty())
            continue;
        QString fichero = m.fichero;
        // The general databases go through `RecuperarBaseGeneral`, which picks a full restore or a
        // merge; the others are restored directly.
        if (U.startsWith(QLatin1String("BRIVANE")) || U.startsWith(QLatin1String("IMPRESOS"))) {
            RecuperarBaseGeneral(base, fichero, r);
        } else if (RestaurarBaseDatos(base, fichero + QStringLiteral(".bak"), r)) {
            PBar->setValue(0);
            PBar->hide();
        }
        Lblpro->hide();
        ceder();
    }
    return r.fallos.isEmpty();
}

bool FrmAsisRec::RecuperarCopiaEmpresas(bool mantener, Resultado &r)
{
    using Accion = bv::copias::PlanFilaEmpresas::Accion;
    for (const Marcada &m : marcadas(LstVrec)) {
        QString fichero = m.fichero;
        // The plan decides, from the file name and the letter, the company part, year, code,
        // database, display name and the action taken below.
        const bv::copias::PlanFilaEmpresas plan = bv::copias::PlanificarFilaEmpresas(fichero, LetraCopia);
        const QString &parte = plan.parte;
        const QString &ano = plan.ano;
        const bool numerico = plan.empresa;
        const qint32 codigo = plan.codigo;
        const QString &base = plan.base;
        const QString &nombre = plan.nombre;
        QString pregunta = QStringLiteral("SE BORRARAN LOS DATOS ACTUALES") + kCrlf + kCrlf
                           + QStringLiteral("Fecha de la copia: ") + m.fecha + kCrlf + kCrlf;
        if (numerico) {
            pregunta += QStringLiteral("¿ Recuperamos datos de la empresa: ") + parte + QLatin1Char(' ');
            if (!ano.isEmpty())
                pregunta += kCrlf + QStringLiteral("   del ejercicio ") + ano + QLatin1Char(' ');
        } else {
            pregunta += QStringLiteral("¿ Recuperamos ") + nombre;
        }
        pregunta += QStringLiteral(" ?");
        if (!preguntar(pregunta)) {
            r.todasSi = false;
            continue;
        }
        // The part is logged as soon as the user agrees; the log is only written when the run has
        // no failures.
        r.hechos << parte;
        if (plan.accion == Accion::General) {
            RecuperarBaseGeneral(base, fichero, r);
            continue;
        }
        // With `Nada`, nothing is restored, but the part is still counted in `hechos`.
        if (plan.accion == Accion::Nada)
            continue;
        fichero += QStringLiteral(".bak");
        const bv::backup::AvanceRecuperacion avance = avanceFusion(this);
        // Picks the merge by letter: C goes to accounting, O to modules, and anything else to
        // invoicing.
        auto fusionar = [&](const QString &anoFusion) {
            const QString trabajo = appState().CarpetaTrabajo;
            if (LetraCopia == QLatin1String("C"))
                RecuperarContabilidad(trabajo, codigo, anoFusion, mantener, avance);
            else if (LetraCopia == QLatin1String("O"))
                RecuperarModulos(trabajo, codigo, anoFusion, mantener, avance);
            else
                RecuperarFacturacion(trabajo, codigo, anoFusion, mantener, avance);
        };
        if (plan.accion == Accion::Fusionar) {
            // `Fusionar` merges into the live data with the plan's year and restores no database.
            fusionar(ano);
        } else {
            // A merge follows the restore only for a numeric company from a partial copy whose
            // Empre-<part>.fmt came in the copy.
            const bool conFusion =
                numerico && CopiaParcial && !enTrabajo(QStringLiteral("Empre-") + parte + QStringLiteral(".fmt")).isEmpty();
            // a copy whose tables do not fit the live ones is refused before the database is touched
            if (conFusion)
                bv::backup::ComprobarRecuperacion([&] { fusionar(QString()); });
            // the company's database and the merge that follows are one restore: the live
            // database is kept aside first and put back when the merge fails
            const QString resguardo = conFusion ? resguardarBase(base, r) : QString();
            // An empty result means the live database could not be kept aside; the failure is
            // already in `r` and this row is left untouched.
            if (conFusion && resguardo.isEmpty())
                continue;
            if (RestaurarBaseDatos(base, fichero, r)) {
                if (conFusion) {
                    try {
                        fusionar(QString());
                    } catch (const BvError &e) {
                        // The rethrow ends the whole run in `RecuperarCopia`, with the outcome of
                        // putting the old database back added to the message; later rows are not
                        // processed.
                        throw BvError(e.numero(), e.origen(), e.descripcion() + kCrlf + devolverBase(base, resguardo), e.ayuda());
                    }
                }
                PBar->setValue(0);
            }
            // The kept copy is deleted after a restore that succeeded, or one that failed and so
            // left the live database as it was; "-" names no file.
            if (!resguardo.isEmpty() && resguardo != QLatin1String("-"))
                QFile::remove(bv::paths::local(resguardo));
        }
        ceder();
    }
    return r.fallos.isEmpty();
}

namespace {

clsBackupRestore *conectar(clsBackupRestore &b)
{
    // The authentication flag picks one of two credential pairs, and the last argument is its
    // negation; the result is null when the connection fails.
    const AppState &s = appState();
    const bool sa = s.AutenSql == QLatin1String("S");
    return b.Connect(s.NomServidor, QStringLiteral("sa"), sa ? QStringLiteral("kd7243m") : QStringLiteral("sa"), !sa) ? &b
                                                                                                                     : nullptr;
}

} // namespace

QString FrmAsisRec::resguardarBase(const QString &base, Resultado &r)
{
    // Kept in the work folder, named after the database with ".anterior.bak" appended.
    const QString ruta = appState().CarpetaTrabajo + QStringLiteral("\\") + base + QStringLiteral(".anterior.bak");
    Lblpro->show();
    Lblpro->setText(QStringLiteral("Guardando la base de datos actual: ") + base);
    ceder();
    // Three outcomes: "-" when there is no live database, the path when it was backed up, and
    // empty with a failure in `r` when it could not be.
    if (!ExisteBaseDatos(base, appState().Conexiones.Master))
        return QStringLiteral("-");  // nothing to keep: a failure removes what the restore made
    clsBackupRestore b;
    if (conectar(b) && b.BackupDatabaseToFile(base, ruta))
        return ruta;
    r.fallos << QStringLiteral("No se ha podido guardar la base de datos actual ") + base
                    + QStringLiteral(" antes de recuperarla; no se ha cambiado nada: ") + b.motivo(ruta);
    return {};
}

QString FrmAsisRec::devolverBase(const QString &base, const QString &resguardo)
{
    clsBackupRestore b;
    // With "-", the database the restore created is dropped so the server is left as it was
    // before.
    if (resguardo == QLatin1String("-")) {
        if (conectar(b) && b.DropDatabase(base))
            return QStringLiteral("La base de datos ") + base + QStringLiteral(", que no existía, se ha quitado.");
    } else {
        const QString local = bv::paths::local(resguardo);
        // Like `RestaurarBaseDatos`, the restore is given only the file name; the local copy is
        // removed only when it succeeded.
        if (conectar(b) && b.RestoreDatabaseFromFile(base, QFileInfo(local).fileName())) {
            QFile::remove(local);
            return QStringLiteral("La base de datos ") + base + QStringLiteral(" se ha dejado como estaba.");
        }
    }
    // On failure the kept file stays and its path is added to the message so the data can still be
    // restored by hand.
    return QStringLiteral("No se ha podido dejar la base de datos ") + base + QStringLiteral(" como estaba: ")
           + b.motivo(resguardo)
           + (resguardo == QLatin1String("-") ? QString()
                                              : QStringLiteral(" La base de datos anterior está guardada en ") + resguardo);
}

bool FrmAsisRec::RestaurarBaseDatos(const QString &base, const QString &fichero, Resultado &r)
{
    PBar->setValue(0);
    PBar->show();
    Lblpro->show();
    Lblpro->setText(QStringLiteral("Recuperando fichero: ") + base);
    ceder();
    // The file is found without regard to case, so the names listed on page 3 match whatever case
    // the archive used.
    const QString ruta = enTrabajo(fichero);
    QString error;
    if (ruta.isEmpty()) {
        error = QStringLiteral("no está en la copia");
    } else {
        // The class restores into the live name only a copy that was read whole and checked,
        // in one step, with the database's connections released first: a failure or a kill
        // leaves the live database as it was. Connections reopen on their next use.
        const AppState &s = appState();
        const bool sa = s.AutenSql == QLatin1String("S");
        clsBackupRestore b;
        // `WaitingInUse` is a marker value, not a percentage: it turns the label into a waiting
        // notice while any other value moves the bar.
        b.PercentComplete = [this, base](int pct) {
            if (pct == bv::db::WaitingInUse)
                Lblpro->setText(QStringLiteral("Esperando: la base de datos ") + base
                                + QStringLiteral(" está en uso por otro programa..."));
            else
                PBar->setValue(pct);
        };
        if (!b.Connect(s.NomServidor, QStringLiteral("sa"), sa ? QStringLiteral("kd7243m") : QStringLiteral("sa"), !sa)
            || !b.RestoreDatabaseFromFile(base, QFileInfo(ruta).fileName()))
            error = b.motivo(ruta);
        // Disconnects after every attempt, whether it succeeded or not.
        b.Disconnect();
    }
    PBar->setValue(0);
    if (!error.isEmpty()) {
        // The failure is recorded and false returned; callers skip the merge that would have
        // followed.
        r.fallos << QStringLiteral("No se ha podido recuperar el fichero ") + fichero + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

void FrmAsisRec::RecuperarBaseGeneral(const QString &base, QString &fichero, Resultado &r)
{
    bool confirmar = false;
    bool soloNotas = false;
    QString tipo;
    const QString U = fichero.toUpper();
    const QString master = appState().Conexiones.Master;
    // Brivane files affect only notes and notices (`soloNotas`), with confirmation type G.
    if (U.startsWith(QLatin1String("BRIVANE"))) {
        soloNotas = true;
        tipo = QStringLiteral("G");
        // With no notes or notices format in the copy, only a full restore is possible, so it
        // needs the critical confirmation.
        if (enTrabajo(QStringLiteral("Notas.fmt")).isEmpty() && enTrabajo(QStringLiteral("Avisos.fmt")).isEmpty()) {
            confirmar = true;
        } else if (!enTrabajo(fichero + QStringLiteral(".bak")).isEmpty()) {
            // Returns the count, or -1 when the query gives no row; -1 is never 0, so it keeps
            // `confirmar` false.
            auto cuenta = [&](const QString &sql) {
                Recordset rs;
                AbrirConsulta(rs, sql, adOpenForwardOnly, master);
                const bool hay = !rs.EOF_();
                const qint64 n = hay ? rs.value(QStringLiteral("Ctos")).toLongLong() : -1;
                CerrarConsulta(rs);
                return n;
            };
            // A full restore is offered only when no live notice belongs to another program; notes
            // are checked too when brivane exists and the notes table has the emp column.
            confirmar = cuenta(QStringLiteral("Select Count(Apli) as Ctos From brivane..Avisos where apli <> ")
                               + bv::sqlQuote(LetraCopia))
                        == 0;
            if (confirmar && ExisteBaseDatos(QStringLiteral("brivane"), master)
                && ExisteCampo(QStringLiteral("notas"), QStringLiteral("emp"), appState().Conexiones.Principal))
                if (cuenta(QStringLiteral("Select Count(Apli) as Ctos From brivane..Notas where apli <> ")
                           + bv::sqlQuote(LetraCopia))
                    > 0)
                    confirmar = false;
        }
    } else if (U.startsWith(QLatin1String("IMPRESOS"))) {
        tipo = QStringLiteral("I");
        // Forms get a full restore only for non-payroll copies that carry Impresos.bak but no
        // ImpreExportado.txt.
        if (LetraCopia != QLatin1String("N") && enTrabajo(QStringLiteral("ImpreExportado.txt")).isEmpty())
            confirmar = !enTrabajo(QStringLiteral("Impresos.bak")).isEmpty();
    }
    // Declining the critical confirmation restores nothing and skips the merge as well.
    if (confirmar) {
        if (bv::copias::ConfirmarRecuperacionCritica(bv::ConfirmacionCritica::Variante::Copias, tipo, LetraCopia,
                                                      this)) {
            // The caller's file name gets the extension too, since it is passed by reference.
            fichero += QStringLiteral(".bak");
            if (RestaurarBaseDatos(base, fichero, r)) {
                PBar->setValue(0);
                PBar->hide();
            }
        }
        return;
    }
    const QString trabajo = appState().CarpetaTrabajo;
    // Every other case merges: payroll with the copy's year, other programs with their letter.
    if (LetraCopia == QLatin1String("N"))
        RecuperarNomina(trabajo, soloNotas, EjercicioCopia, avanceFusion(this));
    else
        RecuperarFicherosGenerales(trabajo, soloNotas, LetraCopia, avanceFusion(this));
}

// ---------------------------------------------------------------- keys and closing

bool FrmAsisRec::eventFilter(QObject *o, QEvent *e)
{
    // Return and Enter in the folder field are swallowed and only move focus to Next; the page
    // advances on the next press.
    if (o == Txtdes && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            CmdSig->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void FrmAsisRec::keyReleaseEvent(QKeyEvent *e)
{
    // Escape uses the same rule as `closeEvent`: no closing during a run or while Cancel is
    // disabled.
    if (e->key() == Qt::Key_Escape && !m_ejecutando && Cmdsal->isEnabled()) {
        cerrar();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// Any other call to `reject` does nothing as well, so the dialog ends only through `done`.
void FrmAsisRec::reject()
{
    // Escape is handled on key up.
}

void FrmAsisRec::done(int r)
{
    // Releasing here means each closing path (`cerrar` and `closeEvent`) empties the work folder
    // before `exec` returns.
    soltarCarpeta();
    QDialog::done(r);
}

void FrmAsisRec::soltarCarpeta()
{
    // The folder is emptied only while the reservation is held; a refused or untaken one is just
    // dropped.
    if (m_uso && m_uso->taken())
        bv::copias::VaciarCarpetaTrabajo(m_uso->folder());
    m_uso.reset();
}

void FrmAsisRec::closeEvent(QCloseEvent *e)
{
    // Refused while running, and while Cancel is disabled, as during unpacking and on page 4.
    if (m_ejecutando || !Cmdsal->isEnabled()) {
        e->ignore();
        return;
    }
    Timer1->stop();
    QDialog::closeEvent(e);
    done(QDialog::Rejected);
}

void FrmAsisRec::cerrar()
{
    Timer1->stop();
    done(QDialog::Rejected);
}

namespace bv {

void instalarRecuperacion()
{
    // The launcher's restore entry opens the wizard modally over the main window.
    shellHooks().showRestoreWizard = [] { FrmAsisRec::mostrar(Frmini1::instance(false)); };
}

} // namespace bv
