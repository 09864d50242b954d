/*
 * The update wizard: four pages (year and account, programs, search, results) stepped by m_pagina
 * through Siguiente, Anterior and Cancelar. The search runs inside the Siguiente click. For each
 * ticked program it asks the site for its file list, downloads each file not yet installed
 * (through Inet1, whose stateChanged handler writes the body, or through descargarAFichero in
 * local mode), unpacks it and records its date, and then checks the manager's own package.
 * Outcomes travel as "Tag" texts on the result labels and on Pic3, and MostrarResultado reads
 * them. Waits yield through ceder, which throws once the window is closed, so the search unwinds
 * without touching the window again.
 */
#include "frmact.h"

#include "actualizador.h"
#include "appstate.h"
#include "bverror.h"
#include "clock.h"
#include "controles.h"
#include "ejecucion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmbase.h"
#include "frmini1.h"
#include "ganchos.h"
#include "iconstore.h"
#include "lanzador.h"
#include "mensajes.h"
#include "paths.h"
#include "xpprogressbar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace {

// Reason put in a program's row tag when its executable is held by a running program; the results
// page shows it after the row caption.
const QString kEnUso = QStringLiteral("Programa en uso en algún equipo.");

// Program names by program code 1 to 5 (index 0 unused), shown in LblPrg while that program is
// searched; the codes match checkOf.
const char *const kNombres[6] = {"", "Módulos y Estimación", "Facturación", "Nómina", "Renta",
                                 "Contabilidad"};
// Results-page captions by row: 1 to 5 are the program codes, 6 the Impresos package and 7 the
// manager; index 0 is unused.
const char *const kFilas[8] = {"",          "Módulos y Estimación.", "Facturación.",
                               "Nómina.",   "Renta.",                "Contabilidad.",
                               "Impresos.", "Gestor Aplicaciones."};

// Twips to pixels.
constexpr int tw(int twips) { return twips / 15; }

// One wizard page, hidden at first, filling the 262 px between the 58 px header and the footer at
// 320; MostrarPagina shows one page at a time.
QWidget *page(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, 58, 470, 262);
    w->setAutoFillBackground(true);
    w->hide();
    return w;
}

QLabel *texto(QWidget *parent, const QString &t, int x, int y, int w, int h, bool bold = false,
              const char *name = nullptr)
{
    auto *l = new QLabel(t, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// Row outcomes are kept as a dynamic "Tag" property; an unset property reads as an empty string,
// which means "no failure".
QString tag(const QObject *o) { return o->property("Tag").toString(); }
void setTag(QObject *o, const QString &t) { o->setProperty("Tag", t); }

} // namespace

// Builds all four pages and connects them, then loads: the current year, the saved account, and
// the program boxes ticked and enabled only for installed programs. The last step shows page 0.
FrmAct::FrmAct(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmAct"));
    setWindowTitle(QStringLiteral("Asistente actualización de aplicaciones"));
    setFixedSize(470, 378);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Header and footer pictures, icon and title.
    auto *header = new QLabel(this);
    header->setGeometry(0, 0, width(), 58);
    header->setScaledContents(true);
    header->setProperty("DataField", QStringLiteral("13"));
    auto *icon = new QLabel(this);
    icon->setGeometry(12, 13, 32, 32);
    icon->setPixmap(bv::IconStore::imgLbot2(6).scaled(32, 32, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
    Lbltit = new QLabel(this);
    Lbltit->setObjectName(QStringLiteral("Lbltit"));
    Lbltit->setGeometry(56, 18, 400, 22);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(9.75);
    verdana.setBold(true);
    Lbltit->setFont(verdana);
    auto *footer = new QLabel(this);
    footer->setGeometry(0, 320, width(), 58);
    footer->setScaledContents(true);
    footer->setProperty("DataField", QStringLiteral("14"));

    CmdAnt = new RiZodoz(QStringLiteral("Anterior"), this);
    CmdAnt->setObjectName(QStringLiteral("CmdAnt"));
    CmdAnt->setIdImg(7);
    CmdAnt->setGeometry(width() - 330, 335, 100, 28);
    CmdSig = new RiZodoz(QStringLiteral("Siguiente"), this);
    CmdSig->setObjectName(QStringLiteral("CmdSig"));
    CmdSig->setIdImg(8);
    CmdSig->setGeometry(width() - 222, 335, 100, 28);
    Cmdsal = new RiZodoz(QStringLiteral("Cancelar"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setIdImg(9);
    Cmdsal->setGeometry(width() - 112, 335, 100, 28);

    // The wizard's own transfer control, used for file lists and downloads; the manager's date
    // query uses the shared inetActu instead.
    Inet1 = new bv::Inet(this);
    Inet1->setObjectName(QStringLiteral("Inet1"));

    // Page 0: year and account.
    Pic0 = page(this, "Pic0");
    texto(Pic0, QStringLiteral("Paso 1"), 20, 10, 200, 18, true);
    texto(Pic0, QStringLiteral("1º Selección de ejercicio a actualizar"), 30, 38, 400, 18, true);
    texto(Pic0, QStringLiteral("Ejercicio...."), 50, 66, 90, 20);
    // Four integer digits; ComprobarEjercicio rejects years below 1998.
    TxtEje = new txtNum(Pic0);
    TxtEje->setObjectName(QStringLiteral("TxtEje"));
    TxtEje->setEnteros(4);
    TxtEje->setDecimales(0);
    TxtEje->setMaxLength(5);
    TxtEje->setGeometry(150, 64, 70, 22);
    texto(Pic0, QStringLiteral("2º Identificación del Usuario "), 30, 104, 400, 18, true);
    texto(Pic0, QStringLiteral("Usuario....."), 50, 132, 90, 20);
    TxtUsu = new txtLetras(Pic0);
    TxtUsu->setObjectName(QStringLiteral("TxtUsu"));
    TxtUsu->setMaxLength(8);
    TxtUsu->setGeometry(150, 130, 110, 22);
    texto(Pic0, QStringLiteral("Password..."), 50, 162, 90, 20);
    TxtPas = new txtLetras(Pic0);
    TxtPas->setObjectName(QStringLiteral("TxtPas"));
    TxtPas->setMaxLength(6);
    TxtPas->setPasswordChar(QStringLiteral("*"));
    TxtPas->setGeometry(150, 160, 110, 22);
    QLabel *aviso = texto(Pic0, QStringLiteral("Antes de actualizar cierre la aplicación en el resto de equipos"),
                          20, 214, 430, 20, true);
    aviso->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));

    // Page 1: programs.
    Pic2 = page(this, "Pic2");
    texto(Pic2, QStringLiteral("Paso 2"), 20, 10, 200, 18, true);
    texto(Pic2, QStringLiteral("1º Seleccione los programas a actualizar"), 30, 38, 400, 18, true);
    // Program boxes are ticked by default, one row every 26 px from y = 70; the constructor then
    // narrows them to the installed programs.
    auto check = [this](const char *name, const QString &caption, int row) {
        auto *c = new BvCheck2(Pic2);
        c->setObjectName(QString::fromLatin1(name));
        c->setText(caption);
        c->setGeometry(60, 70 + row * 26, 300, 22);
        c->setChecked(true);
        return c;
    };
    ChkTodos = check("ChkTodos", QStringLiteral("Todos"), 0);
    ChkNom = check("ChkNom", QStringLiteral("Nóminas y seguros sociales"), 1);
    ChkRen = check("ChkRen", QStringLiteral("Renta"), 2);
    ChkOsi = check("ChkOsi", QStringLiteral("Módulos y estimación directa"), 3);
    ChkCon = check("ChkCon", QStringLiteral("Contabilidad"), 4);
    ChkFac = check("ChkFac", QStringLiteral("Facturación"), 5);
    QFont todos = ChkTodos->font();
    todos.setBold(true);
    ChkTodos->setFont(todos);

    // Page 2: the search.
    Pic1 = page(this, "Pic1");
    texto(Pic1, QStringLiteral("Paso 3"), 20, 10, 200, 18, true);
    LblActu = texto(Pic1, QStringLiteral("Buscando Actualizaciones...."), 30, 90, 410, 20, true,
                    "LblActu");
    LblPrg = texto(Pic1, QString(), 30, 118, 410, 20, false, "LblPrg");
    LblPrg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Pb1 = new XP_ProgressBar(Pic1);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    Pb1->setGeometry(30, 144, 410, 20);
    Pb1->setColor(12937777);
    Pb1->setScrolling(10);
    tmrSearchPBAR = new QTimer(this);
    tmrSearchPBAR->setObjectName(QStringLiteral("tmrSearchPBAR"));
    // 30 ms animation tick; Descargar switches it to 1 ms during a local-mode download and back
    // afterwards.
    tmrSearchPBAR->setInterval(30);

    // Page 3: results.
    Pic3 = page(this, "Pic3");
    texto(Pic3, QStringLiteral("Proceso Finalizado"), 20, 10, 200, 18, true);
    // Rows 1 to 7 are created hidden at one position; MostrarResultado moves and shows only the
    // rows it fills. Index 0 of both arrays stays unused.
    for (int i = 1; i <= 7; ++i) {
        ImgPgm[i] = new QLabel(Pic3);
        ImgPgm[i]->setObjectName(QStringLiteral("ImgPgm%1").arg(i));
        ImgPgm[i]->setGeometry(30, tw(480), 16, 16);
        ImgPgm[i]->setScaledContents(true);
        ImgPgm[i]->hide();
        LblPgm[i] = texto(Pic3, QString::fromUtf8(kFilas[i]), 54, tw(480), 390, 18);
        LblPgm[i]->setObjectName(QStringLiteral("LblPgm%1").arg(i));
        LblPgm[i]->setWordWrap(true);
        LblPgm[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        LblPgm[i]->hide();
    }
    LblTiempo = texto(Pic3, QStringLiteral("Duración del proceso: "), 30, 230, 410, 18, true,
                      "LblTiempo");

    connect(CmdSig, &QAbstractButton::clicked, this, &FrmAct::CmdSig_Click);
    connect(CmdAnt, &QAbstractButton::clicked, this, &FrmAct::CmdAnt_Click);
    connect(Cmdsal, &QAbstractButton::clicked, this, &FrmAct::Cmdsal_Click);
    connect(ChkTodos, &QAbstractButton::clicked, this, &FrmAct::ChkTodos_Click);
    for (BvCheck2 *c : {ChkNom, ChkRen, ChkOsi, ChkCon, ChkFac})
        connect(c, &QAbstractButton::clicked, this, [this](bool on) {
            if (!on)
                ChkTodos->setChecked(false);
        });
    connect(tmrSearchPBAR, &QTimer::timeout, this, &FrmAct::tmrSearchPBAR_Timer);
    connect(Inet1, &bv::Inet::stateChanged, this, &FrmAct::Inet1_StateChanged);

    // Load.
    bv::registerForm(this);
    VestirFormulario(this);
    FrmAct *self = this;
    HabilitarAnterior(false, self);
    TxtEje->setValue(bv::Clock::today().year());
    const bv::CuentaActualizacion cuenta = bv::cuentaActualizacion();
    TxtUsu->setText(cuenta.usuario);
    TxtPas->setText(cuenta.clave);
    for (int n = 1; n <= 5; ++n) {
        const bool installed = ProgramaInstalado(quint8(n));
        checkOf(n)->setEnabled(installed);
        checkOf(n)->setChecked(installed);
    }
    ChkTodos->setChecked(true);
    m_pagina = 0;
    MostrarPagina();
}

FrmAct::~FrmAct()
{
    m_cerrado = true;
    FrmAct *self = this;
    RehabilitarFormulario(self);
}

// Modal on the stack: exec returns once cerrar or closeEvent calls done, and the form is destroyed
// on return.
void FrmAct::mostrar(QWidget *parent)
{
    FrmAct f(parent);
    f.exec();
}

// Program code to its box; null outside 1 to 5, and every caller here passes 1 to 5 only.
BvCheck2 *FrmAct::checkOf(int programa) const
{
    switch (programa) {
    case 1: return ChkOsi;
    case 2: return ChkFac;
    case 3: return ChkNom;
    case 4: return ChkRen;
    case 5: return ChkCon;
    default: return nullptr;
    }
}

// Runs pending window events during a wait. When the window was closed meanwhile, it throws
// BvError 0; buscar catches it and returns without touching the window because m_cerrado is set.
void FrmAct::ceder()
{
    QCoreApplication::processEvents();
    if (m_cerrado)
        throw BvError(0, QStringLiteral("FrmAct"), QStringLiteral("Asistente cerrado"));
}

// Page numbers and widgets differ: 0 is Pic0, 1 is Pic2, 2 is Pic1 (the search) and 3 is Pic3.
// Each change stops the timer; page 2 restarts it from 1. Siguiente is off only during the search,
// and Anterior is on only on page 1.
void FrmAct::MostrarPagina()
{
    for (QWidget *p : {Pic0, Pic1, Pic2, Pic3})
        p->hide();
    tmrSearchPBAR->stop();
    switch (m_pagina) {
    case 0:
        Lbltit->setText(QStringLiteral("Obteniendo datos para la actualización"));
        Pic0->show();
        QCoreApplication::processEvents();
        break;
    case 1:
        Pic2->show();
        break;
    case 2:
        Lbltit->setText(QStringLiteral("Comprobando actualizaciones disponibles"));
        // Reset at every search, so an Impresos package is installed at most once per search.
        m_actImpresos = false;
        Pic1->show();
        QCoreApplication::processEvents();
        m_contador = 1;
        tmrSearchPBAR->start();
        QCoreApplication::processEvents();
        break;
    case 3:
        MostrarResultado();
        break;
    }
    CmdSig->setEnabled(m_pagina != 2);
    CmdAnt->setEnabled(m_pagina == 1);
}

bool FrmAct::ComprobarEjercicio()
{
    // Checked at every Siguiente, including the Finalizar click on the results page.
    if (TxtEje->value() < 1998) {
        MostrarMensaje(QStringLiteral("Ejercicio de Actualización incorrecto."), 0);
        TxtEje->setFocus();
        return false;
    }
    return true;
}

// Page 0 to 1 saves the account. Page 1 to 2 validates the ticks and runs the whole search before
// returning, which leaves m_pagina at 3. From page 3 it ends the wizard.
void FrmAct::CmdSig_Click()
{
    // The search lets events run, so a second click could re-enter here while it is running.
    if (m_buscando)
        return;
    if (!ComprobarEjercicio())
        return;
    ++m_pagina;
    // With no program installed there is nothing to tick: the search then looks for the
    // manager's own update only, and the user is told so.
    bool instalado = false;
    // "Installed" is read from the enabled state that the constructor set from ProgramaInstalado.
    for (int n = 1; n <= 5; ++n)
        instalado = instalado || checkOf(n)->isEnabled();
    if (m_pagina == 1) {
        // The account typed here is the one the next wizard shows and the background check sends.
        try {
            // A save failure does not stop the search: Descargar reads the account from the text
            // boxes.
            if (!bv::guardarCuentaActualizacion({TxtUsu->text(), TxtPas->text()}))
                MostrarMensaje(QStringLiteral("No se ha podido guardar el usuario de actualizaciones en ")
                                   + QDir::toNativeSeparators(bv::paths::machineSettingsFile())
                                   + QStringLiteral(": se usará solo en esta búsqueda."),
                               0);
        } catch (const BvError &e) {
            MostrarMensaje(QStringLiteral("No se ha podido guardar el usuario de actualizaciones: ")
                               + e.descripcion(),
                           0);
        }
        MostrarPagina();
        if (!instalado)
            MostrarMensaje(QStringLiteral("No hay ningún programa instalado: solo se buscará la "
                                          "actualización del Gestor de aplicaciones."),
                           0);
    } else if (m_pagina == 2) {
        bool any = false;
        for (int n = 1; n <= 5; ++n)
            any = any || checkOf(n)->isChecked();
        // With nothing installed no box can be ticked, so the search goes on for the manager
        // alone.
        if (!any && instalado) {
            MostrarMensaje(QStringLiteral("Seleccione al menos un programa"), 0);
            m_pagina = 1;
            return;
        }
        buscar();
    } else {
        m_pagina = 3;
        // Set by MostrarResultado only when it offered a newer staged manager.
        if (m_filaGestor) {
            quint8 ancho = 3;
            MostrarMensaje(
                QStringLiteral("Es necesario reiniciar la aplicación para finalizar la actualización. "
                               "Si el gestor de aplicaciones está en uso en otros equipos cierrelo y a "
                               "continuación pulse aceptar en este mensaje para que se reinicie el "
                               "programa y acceder a la nueva versión."),
                0, nullptr, true, &ancho);
            // This manager alone ends; the script waits for it and runs the self-updater.
            if (bv::iniciarReinicio(QCoreApplication::applicationPid())) {
                // Queued with a zero timer, so the main window closes after this click has
                // returned and cerrar below has ended the dialog's exec.
                if (Frmini1 *principal = Frmini1::instance(false))
                    QTimer::singleShot(0, principal, &Frmini1::cerrarAplicacion);
            } else {
                MostrarMensaje(QStringLiteral("No se ha podido iniciar el reinicio (")
                                   + QDir::toNativeSeparators(bv::scriptReinicio())
                                   + QStringLiteral("): la nueva versión se instalará al iniciar de nuevo el "
                                                    "gestor de aplicaciones."),
                               0);
            }
        }
        cerrar();
    }
}

// Only page 1 can go back; the search and results pages cannot.
void FrmAct::CmdAnt_Click()
{
    if (m_pagina != 1)
        return;
    --m_pagina;
    MostrarPagina();
}

// On page 1, Cancelar returns to page 0 instead of closing. During the search it closes, and the
// next ceder then ends the search.
void FrmAct::Cmdsal_Click()
{
    if (m_pagina == 1) {
        m_pagina = 0;
        MostrarPagina();
        Inet1->cancel();
    } else {
        cerrar();
    }
}

// m_cerrado is set first so that any wait in progress unwinds through ceder. The shared control is
// cancelled only while this wizard's manager query is running, since the background check also
// uses it.
void FrmAct::cerrar()
{
    m_cerrado = true;
    tmrSearchPBAR->stop();
    Inet1->cancel();
    if (m_pidiendoGestor)
        bv::inetActu().cancel();
    done(QDialog::Rejected);
}

// Overridden empty so that QDialog's default Esc handling on key press never closes the wizard.
void FrmAct::reject()
{
    // Esc is handled on key release (keyReleaseEvent), where a disabled "Cancelar" refuses it.
}

// The window's close button gets the same teardown as cerrar.
void FrmAct::closeEvent(QCloseEvent *e)
{
    m_cerrado = true;
    tmrSearchPBAR->stop();
    Inet1->cancel();
    if (m_pidiendoGestor)
        bv::inetActu().cancel();
    QDialog::closeEvent(e);
    done(QDialog::Rejected);
}

// Esc counts only while Cancelar is enabled; MostrarResultado disables it, so Esc does nothing on
// the results page.
void FrmAct::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && Cmdsal->isEnabled()) {
        Cmdsal_Click();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void FrmAct::ChkTodos_Click()
{
    if (!ChkTodos->isChecked())
        return;
    for (int n = 1; n <= 5; ++n)
        if (checkOf(n)->isEnabled())
            checkOf(n)->setChecked(true);
}

// Moves the bar as an endless animation, wrapping from Max back to Min. It pauses while m_pausa is
// set, as when Inet1_StateChanged shows real progress.
void FrmAct::tmrSearchPBAR_Timer()
{
    if (m_pausa)
        return;
    ++m_contador;
    if (m_contador > Pb1->Max())
        m_contador = Pb1->Min();
    Pb1->setValue(m_contador);
    QCoreApplication::processEvents();
}

// Any BvError or std::exception of the search becomes the text in Pic3's tag, which makes the
// results page show that single failure instead of per-program rows.
void FrmAct::buscar()
{
    m_buscando = true;
    QString fallo;
    QDateTime inicio;
    try {
        LblPrg->clear();
        MostrarPagina();
        // Every request and download gives up after a while without receiving anything.
        Inet1->setRequestTimeout(bv::tiempoEsperaDescarga());
        // The staging folder and restart script are made before anything is fetched, so
        // DescomprimirGestor and the later restart find them.
        QDir().mkpath(bv::rutaInstalacion(QStringLiteral("dovirizovir")));
        bv::escribirScriptReinicio();
        inicio = bv::Clock::now();
        // The Impresos and manager rows are filled only during a search, so earlier outcomes are
        // cleared.
        for (int i : {6, 7}) {
            setTag(LblPgm[i], QString());
            LblPgm[i]->hide();
            ImgPgm[i]->hide();
        }
        // Last two digits of the year: 2024 gives "24".
        const QString yy = QString::number(qint64(TxtEje->value())).right(2);
        for (int n = 1; n <= 5; ++n) {
            // Every program's outcome is cleared, ticked or not, before the tick is checked.
            setTag(LblPgm[n], QString());
            LblPrg->setText(QString::fromUtf8(kNombres[n]));
            Pb1->setValue(0);
            Pb1->setMax(100);
            if (!checkOf(n)->isChecked())
                continue;
            // A running program is left out altogether: its row gets kEnUso and nothing is fetched
            // for it.
            if (FicheroEnUso(bv::ejecutablePrograma(n, yy))) {
                setTag(LblPgm[n], kEnUso);
                continue;
            }
            LblActu->setText(QStringLiteral("Buscando Actualizaciones...."));
            Descargar(QStringLiteral("P%1").arg(n), yy);
            // After a program's files, the manager executable inside its package, if one is
            // present, is extracted into the staging folder.
            if (QFileInfo::exists(bv::rutaInstalacion(bv::paquetePrograma(n, yy))))
                DescomprimirGestor(bv::paquetePrograma(n, yy));
        }
        // Runs after the programs, even when none was ticked.
        ActualizarGestor();
    } catch (const BvError &e) {
        fallo = e.descripcion();
    } catch (const std::exception &e) {
        fallo = QString::fromLocal8Bit(e.what());
    }
    m_buscando = false;
    if (m_cerrado)
        return;  // closed meanwhile: nothing more on this window
    setTag(Pic3, fallo);
    // Shown as minutes:seconds, with minutes taken modulo 60: 3725 s gives 62 min, so "02:05".
    const qint64 secs = inicio.isValid() ? inicio.secsTo(bv::Clock::now()) : 0;
    LblTiempo->setText(QStringLiteral("Duración del proceso: %1:%2")
                           .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                           .arg(secs % 60, 2, 10, QLatin1Char('0')));
    m_pagina = 3;
    MostrarPagina();
}

// Asks the program's file list and handles each entry: filter, download, unpack, record its date.
// openUrl and fechaDeTexto throw on failure, which ends the whole search. It returns false on an
// empty list or on the first download that fails.
bool FrmAct::Descargar(const QString &programa, const QString &anoDigitos)
{
    // "P3" gives 3.
    const int prg = programa.right(1).toInt();
    const QString user = bv::codificarCuenta(TxtUsu->text());
    const QString pass = bv::codificarCuenta(TxtPas->text());
    const QString base = appState().UrlActualizacion;
    const QString lista = Inet1->openUrl(bv::urlListaFicheros(base, user, pass, prg, anoDigitos));
    // Two characters or fewer hold no entry, as with a bare "**".
    if (lista.size() <= 2)
        return false;
    bv::ListaFicheros walk(lista);
    bv::EntradaLista entry;
    for (;;) {
        // Waits for any transfer still running before taking the next entry.
        while (Inet1->stillExecuting())
            ceder();
        if (!walk.next(entry))
            break;
        m_fichero = entry.nombre;
        // A size that is not a number gives 0, and the progress bar then shows full.
        m_tamano = entry.tamano.trimmed().toLongLong();
        const QDateTime fecha = bv::fechaDeTexto(entry.fecha);
        const bool impresos = entry.nombre.startsWith(QLatin1String("IMPRE"), Qt::CaseInsensitive);
        // Impresos packages come in several programs' lists; once one is installed in this search,
        // later ones are skipped.
        if (m_actImpresos && impresos)
            continue;
        // A name that would be written outside the installation folder is not fetched.
        if (!bv::nombreFicheroValido(entry.nombre))
            continue;
        // Skips files whose server date the store already records as installed.
        if (!NecesitaActualizar(entry.nombre, fecha))
            continue;
        Inet1->URL = bv::urlDescarga(base, entry.nombre, prg, user, pass);
        LblActu->setText(QStringLiteral("Descargando ") + entry.nombre + QStringLiteral("..."));
        bool llegado;
        QString porque;
        const QString destino = bv::rutaInstalacion(entry.nombre);
        if (FicheroEnUso(destino)) {
            // A program running from the installation folder is never written over (a damaged
            // list, or a package named like it): nothing is fetched.
            llegado = false;
            porque = QStringLiteral("El fichero ") + QDir::toNativeSeparators(destino)
                + QStringLiteral(" está en uso");
        } else if (bv::modoLocal()) {
            m_pausa = false;
            tmrSearchPBAR->setInterval(1);
            tmrSearchPBAR->start();
            llegado = bv::descargarAFichero(Inet1->URL, destino, &porque,
                                            [this] { return m_cerrado; })
                == 0;
            if (m_cerrado)
                ceder();  // closed meanwhile: the search ends here
            m_pausa = true;
            tmrSearchPBAR->stop();
            tmrSearchPBAR->setInterval(30);
        } else {
            // Remote mode pauses the animation; Inet1_StateChanged writes the body, moves the bar
            // and sets m_guardado. m_guardado is cleared first, so a reply that was never written
            // counts as failed.
            m_pausa = true;
            m_guardado = false;
            Inet1->execute();
            while (Inet1->stillExecuting())
                ceder();
            m_pausa = false;
            // A good answer that could not be saved (full disk, no permission) is no download:
            // an older file of that name must not be unpacked and recorded in its place.
            llegado = Inet1->lastOk() && m_guardado;
            // Used only when llegado is false: the transfer's reason, or else the save failure.
            porque = !Inet1->lastOk() ? Inet1->lastError()
                                      : QStringLiteral("No se puede escribir el fichero ")
                    + QDir::toNativeSeparators(destino);
        }
        // One failed file ends this program's list; buscar carries on with the next program.
        if (!llegado) {
            // Said on the results page too: the program was not updated.
            setTag(LblPgm[prg], QStringLiteral("No se ha podido descargar el fichero ") + entry.nombre
                                   + QStringLiteral(" (") + porque + QStringLiteral(")."));
            MostrarMensaje(QStringLiteral("No se ha podido descargar el fichero ") + entry.nombre, 0);
            return false;
        }
        LblActu->setText(QStringLiteral("Instalando actualización..."));
        // Recorded once installed, so that a package that did not unpack is offered again.
        QString error;
        // Unpacks into the installation folder; the date is recorded only when unpacking
        // succeeded.
        if (bv::extraerArchivo(bv::rutaInstalacion(entry.nombre), bv::rutaInstalacion(QString()), {}, &error))
            GrabarFechaFichero(entry.nombre, fecha);
        else
            setTag(LblPgm[prg], QStringLiteral("No se ha podido instalar el fichero ") + entry.nombre
                                   + QStringLiteral(": ") + error);
        // Files held by a running Impresos program are left as they were, so its row reports it in
        // use.
        if (impresos) {
            m_actImpresos = true;
            if (FicheroEnUso(bv::ejecutableImpresos(anoDigitos)))
                setTag(LblPgm[6], kEnUso);
        }
    }
    // Leaves no transfer running when returning to buscar.
    while (Inet1->stillExecuting())
        ceder();
    return true;
}

// Runs on stateChanged and acts only on 12 with a whole, successful reply. The body goes through
// QSaveFile, so the old file stays until commit. The bar shows bytes against the listed size: 300
// chunks of 1024 bytes with a size of 614400 give 50.
void FrmAct::Inet1_StateChanged(int state)
{
    if (state != bv::Inet::ResponseCompleted)
        return;
    // Only a whole response replaces an earlier file of that name.
    if (!Inet1->lastOk())
        return;
    QSaveFile out(bv::rutaInstalacion(m_fichero));
    // When the file cannot be opened, m_guardado stays false and Descargar counts the download as
    // failed.
    if (!out.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk = Inet1->getChunk(1024);
    QCoreApplication::processEvents();
    Pb1->setValue(0);
    qint64 total = 0;
    bool escrito = true;
    while (!chunk.isEmpty()) {
        escrito = escrito && out.write(chunk) == chunk.size();
        total += chunk.size();
        // A listed size of 0 shows the bar full.
        const double pct = m_tamano > 0 ? double(total) / double(m_tamano) * 100.0 : 100.0;
        Pb1->setValue(qint64(std::nearbyint(pct)));
        chunk = Inet1->getChunk(1024);
        QCoreApplication::processEvents();
    }
    // One short write discards the temporary file, and commit then fails as well.
    if (!escrito)
        out.cancelWriting();
    m_guardado = out.commit() && escrito;
}

// Asks the site for Gestor.exe's date through the shared control. When that date is later than the
// installed manager's, it downloads the package, unpacks it into the installation folder, records
// the time in fechasArchivo.ini and stages the manager executable. Failures go to row 7.
void FrmAct::ActualizarGestor()
{
    const QString base = appState().UrlActualizacion;
    setTag(LblPgm[7], QString());
    const QString fila = QStringLiteral("Gestor Aplicaciones. ");
    QString reply;
    bv::Inet &inet = bv::inetActu();
    // Lets cerrar and closeEvent cancel the shared control only while this query is running.
    m_pidiendoGestor = true;
    try {
        reply = inet.openUrl(base + QStringLiteral("FechaAct.aspx?fichero=Gestor.exe"));
    } catch (const BvError &e) {
        m_pidiendoGestor = false;
        // A site that answers without the page offers nothing; one that cannot be reached
        // is said on the results page.
        if (!m_cerrado && e.numero() == bv::Inet::ErrPeticion && inet.lastStatus() == 0)
            setTag(LblPgm[7], fila + QStringLiteral("No se ha podido consultar la actualización: ")
                                  + e.descripcion() + QLatin1Char('.'));
        return;
    }
    m_pidiendoGestor = false;
    if (m_cerrado || reply.trimmed().isEmpty())
        return;
    bool nuevo = true;
    try {
        // The comparison is strict: an equal date is not new.
        nuevo = bv::fechaDeTexto(reply) > bv::fechaGestorInstalado();
    } catch (const BvError &) {
        // A date that cannot be read: fetched as if newer.
    }
    if (!nuevo)
        return;
    const QString gestor = bv::rutaInstalacion(QStringLiteral("Gestor.exe"));
    // Removed first, so after a failed download no earlier package of that name is left.
    QFile::remove(gestor);
    LblActu->setText(QStringLiteral("Descargando Gestor de Aplicaciones..."));
    m_pausa = true;
    QString porque;
    if (bv::descargarAFichero(bv::urlPaqueteGestor(base), gestor, &porque, [this] { return m_cerrado; }) == 0) {
        QString error;
        if (bv::extraerArchivo(gestor, bv::rutaInstalacion(QString()), {}, &error)) {
            // The local clock time of installation is recorded, not the server's date.
            GrabarIni(QStringLiteral("Gestor"), QStringLiteral("FechaAct"),
                      bv::textoDeFecha(bv::Clock::now()), bv::ficheroFechaGestor());
            DescomprimirGestor(QStringLiteral("Gestor.exe"));
        } else {
            setTag(LblPgm[7], fila + QStringLiteral("No se ha podido instalar la actualización: ") + error);
        }
    } else if (!m_cerrado) {
        setTag(LblPgm[7], fila + QStringLiteral("No se ha podido descargar la actualización (") + porque
                              + QStringLiteral(")."));
    }
    m_pausa = false;
}

// Turns Siguiente into Finalizar and disables Cancelar. A search-wide failure shows one tall row
// and nothing more; otherwise the rows are stacked from 32 px down.
void FrmAct::MostrarResultado()
{
    Pic3->show();
    Lbltit->setText(QStringLiteral("Proceso de actualización finalizado"));
    CmdSig->setCaption(QStringLiteral("&Finalizar"));
    Cmdsal->setEnabled(false);
    m_filaGestor = false;
    const QString fallo = tag(Pic3);
    if (!fallo.isEmpty()) {
        LblTiempo->hide();
        ImgPgm[1]->setPixmap(FrmBase::imagenResultado(false));
        ImgPgm[1]->move(ImgPgm[1]->x(), tw(480));
        ImgPgm[1]->show();
        // tw(2000) gives a label 133 px tall for the failure text.
        LblPgm[1]->setGeometry(LblPgm[1]->x(), tw(480), LblPgm[1]->width(), tw(2000));
        LblPgm[1]->setText(
            QStringLiteral("No se ha podido realizar la actualización. Intentelo más tarde.\r\n\r\n")
            + fallo);
        LblPgm[1]->show();
        return;
    }
    const QString yy = QString::number(qint64(TxtEje->value())).right(2);
    int top = tw(480);
    // Each row takes at least 24 px (tw(360)); a wrapped 40 px label moves the next row down 46
    // px.
    auto fila = [&](int i, bool ok, const QString &caption) {
        ImgPgm[i]->setPixmap(FrmBase::imagenResultado(ok));
        LblPgm[i]->setText(caption);
        ImgPgm[i]->move(ImgPgm[i]->x(), top);
        LblPgm[i]->move(LblPgm[i]->x(), top);
        ImgPgm[i]->show();
        LblPgm[i]->show();
        // A failure's reason may take more than one line: the rows below make room for it.
        const int alto = qMax(18, LblPgm[i]->heightForWidth(LblPgm[i]->width()));
        LblPgm[i]->resize(LblPgm[i]->width(), alto);
        top += qMax(tw(360), alto + 6);
    };
    // Only ticked programs get a row; a row with no tag shows the version read from its version
    // file.
    for (int n = 1; n <= 5; ++n) {
        if (!checkOf(n)->isChecked())
            continue;
        const QString row = QString::fromUtf8(kFilas[n]);
        if (!tag(LblPgm[n]).isEmpty())
            fila(n, false, row + QLatin1Char(' ') + tag(LblPgm[n]));
        else
            fila(n, true, row + QStringLiteral(" Versión: ") + LeerVersion(bv::ficheroVersion(n, yy)));
    }
    if (!tag(LblPgm[6]).isEmpty())
        fila(6, false, QStringLiteral("Impresos. ") + tag(LblPgm[6]));
    if (!tag(LblPgm[7]).isEmpty()) {
        fila(7, false, tag(LblPgm[7]));
        return;  // a staged file from before is not offered as this search's update
    }
    // A staged manager newer than the installed one, or with none installed, is offered, and
    // Finalizar then restarts. An older staged copy is deleted.
    const QString staged = bv::gestorPreparado();
    if (!staged.isEmpty()) {
        const QString installed = bv::gestorInstalado();
        if (installed.isEmpty()
            || QFileInfo(staged).lastModified() > QFileInfo(installed).lastModified()) {
            fila(7, true,
                 QStringLiteral("Gestor Aplicaciones. Nueva versión. Es necesario reiniciar el programa."));
            m_filaGestor = true;
        } else {
            QFile::remove(staged);
        }
    }
}

namespace bv {

// Points the launcher's update-check and update-wizard hooks at this module.
void instalarActualizaciones()
{
    ShellHooks &h = shellHooks();
    h.checkUpdates = [](BvLabel7 *LblAvi) { return ComprobarActualizaciones(LblAvi); };
    // Over the main window: the launcher is disabled while the wizard is open, and a dialog
    // owned by it would be disabled with it.
    h.showUpdateWizard = [] { FrmAct::mostrar(Frmini1::instance(false)); };
}

} // namespace bv
