/*
 * Four-page wizard that makes a backup copy: destination folder, what to copy, the running copy,
 * and the result. m_pagina drives PrepararPagina, which shows one page and sets up its buttons;
 * CmdSig_Click moves forward, checks page 2 with ComprobarTipo, then runs Finalizar once.
 * Finalizar builds the request in RealizarCopia and hands it to EjecutarCopia on the UI thread.
 * Progress callbacks keep repainting by pumping events. m_ejecutando blocks Escape and window
 * closing while the copy runs, and m_cerrado stops any page update once the dialog has been
 * closed.
 */
#include "frmasiscopias.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "clock.h"
#include "controles.h"
#include "carpetacopias.h"
#include "copiasasistente.h"
#include "ejecucion.h"
#include "formularios.h"
#include "frmini1.h"
#include "gestioncorreo.h"
#include "frmbase.h"
#include "frmprgcop.h"
#include "ganchos.h"
#include "iconstore.h"
#include "lanzador.h"
#include "marcoasistente.h"
#include "mensajes.h"
#include "nombres.h"
#include "xpprogressbar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace {

using bv::asistente::panel;
using bv::asistente::texto;
using bv::asistente::titulo;

// QLabel has no click signal, so these link-looking labels are clicked through eventFilter, which
// the constructor installs on them.
QLabel *enlace(QWidget *parent, const QString &t, const QString &tip, int x, int y, const char *name)
{
    QLabel *l = texto(parent, t, x, y, 400, 18, false, name);
    l->setToolTip(tip);
    l->setCursor(Qt::PointingHandCursor);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { color: #0000c0; }"));
    return l;
}

// A blank year means all years and is accepted. Otherwise the text must be a whole number of at
// least minimo, so "2007" fails for minimo 2008 and so does "20a4".
bool esAnoValido(const QString &texto, int minimo)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const int ano = t.toInt(&ok);
    return ok && ano >= minimo;
}

} // namespace

FrmAsisCopias::FrmAsisCopias(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmAsisCopias"));
    setWindowTitle(QStringLiteral("Asistente para copias de Seguridad"));
    // The four step names match pages 1 to 4, which mostrarPasos highlights from m_pagina; the
    // returned widget holds the bottom buttons.
    QWidget *barra = bv::asistente::vestir(this, 640, QStringLiteral("Realizar copia"),
                                           {QStringLiteral("Seleccionar destino"), QStringLiteral("Seleccionar tipo"),
                                            QStringLiteral("Realizando"), QStringLiteral("Terminada")},
                                           LblLat, ImgLat);
    Lblser = texto(barra, QStringLiteral("Servidor: "), 14, 20, 180, 18, false, "Lblser");
    CmbProg = bv::asistente::boton(barra, "CmbProg", QStringLiteral("Prog. Copias"), 3, 196);
    CmbProg->setToolTip(QStringLiteral("Programar copias seguridad"));
    CmdAnt = bv::asistente::boton(barra, "CmdAnt", QStringLiteral("Anterior"), 7, 308);
    CmdSig = bv::asistente::boton(barra, "CmdSig", QStringLiteral("Siguiente >"), 8, 418);
    Cmdsal = bv::asistente::boton(barra, "Cmdsal", QStringLiteral("Cancelar"), 9, 528, 100);

    // Every page is a panel over the same rectangle right of the side bar; PrepararPagina hides
    // them all and shows only m_pagina's.
    const QRect area(170, 0, 470, 370);
    // Page 1: destination.
    Pag[1] = panel(this, "Pag1", area);
    titulo(Pag[1], QStringLiteral("Seleccionar carpeta de destino de la copia"));
    texto(Pag[1], QStringLiteral("Aplicación:"), 30, 70, 300, 18);
    CmbApli = new QComboBox(Pag[1]);
    CmbApli->setObjectName(QStringLiteral("CmbApli"));
    CmbApli->setGeometry(30, 90, 300, 24);
    texto(Pag[1], QStringLiteral("Seleccione la carpeta de destino: "), 30, 140, 300, 18);
    Txtdes = new txtLetras2(Pag[1]);
    Txtdes->setObjectName(QStringLiteral("Txtdes"));
    Txtdes->setLupa(true);
    Txtdes->setGeometry(30, 160, 400, 24);
    texto(Pag[1], QStringLiteral("Haga Click en Siguiente para continuar"), 30, 330, 420, 18);

    // Page 2: what to copy, in one of three panels.
    Pag[2] = panel(this, "Pag2", area);
    // Page 2 stacks three panels in one place: companies and year for C, O and F, a year panel for
    // N, R and A, and a warning for T.
    const QRect interior(0, 0, 470, 330);
    PictureCon = panel(Pag[2], "PictureCon", interior);
    titulo(PictureCon, QStringLiteral("Selección del tipo de copia"));
    ChkCom = new BvCheck2(PictureCon);
    ChkCom->setObjectName(QStringLiteral("ChkCom"));
    ChkCom->setText(QStringLiteral("Copia Completa"));
    ChkCom->setGeometry(24, 36, 130, 20);
    texto(PictureCon, QStringLiteral("( Copia de Respaldo, se copian todos los datos actuales)"), 46, 56,
          400, 18);
    ChkIndi = new BvCheck2(PictureCon);
    ChkIndi->setObjectName(QStringLiteral("ChkIndi"));
    ChkIndi->setText(QStringLiteral("Copia Individual"));
    ChkIndi->setGeometry(24, 80, 130, 20);
    AnoCon = new QWidget(PictureCon);
    AnoCon->setGeometry(156, 78, 300, 24);
    texto(AnoCon, QStringLiteral("Ejercicio..."), 0, 3, 70, 18);
    TxtAno = new txtLetras2(AnoCon);
    TxtAno->setObjectName(QStringLiteral("TxtAno"));
    TxtAno->setMaxLength(4);
    TxtAno->setGeometry(72, 0, 50, 22);
    texto(AnoCon, QStringLiteral("En blanco todos los años"), 130, 3, 170, 18);
    auto *marco = texto(PictureCon, QStringLiteral(" Marcar las empresas a realizar la copia "), 24, 110,
                        420, 18, true);
    marco->setObjectName(QStringLiteral("FraEmpresas"));
    LstVemp = new QTreeWidget(PictureCon);
    LstVemp->setObjectName(QStringLiteral("LstVemp"));
    LstVemp->setGeometry(24, 130, 420, 162);
    LstVemp->setRootIsDecorated(false);
    LstVemp->setHeaderLabels({QStringLiteral("M "), QStringLiteral("Cod"), QStringLiteral("Nombre")});
    LstVemp->setColumnWidth(0, 34);
    LstVemp->setColumnWidth(1, 60);
    LstVemp->header()->setStretchLastSection(true);
    ChkImp = new BvCheck2(PictureCon);
    ChkImp->setObjectName(QStringLiteral("ChkImp"));
    ChkImp->setText(QStringLiteral("Realizar copia de impresos"));
    ChkImp->setGeometry(24, 298, 250, 20);

    PicResto = panel(Pag[2], "PicResto", interior);
    LblTituloResto = titulo(PicResto, QStringLiteral("Selección de Ejercicio "));
    texto(PicResto, QStringLiteral("Ejercicio a realizar las copias..."), 30, 50, 190, 18);
    txtEjer = new txtLetras2(PicResto);
    txtEjer->setObjectName(QStringLiteral("txtEjer"));
    txtEjer->setMaxLength(4);
    txtEjer->setGeometry(222, 47, 50, 22);
    texto(PicResto, QStringLiteral("En blanco todos los años"), 282, 50, 170, 18);
    ChkGeneral = new BvCheck2(PicResto);
    ChkGeneral->setObjectName(QStringLiteral("ChkGeneral"));
    ChkGeneral->setText(QStringLiteral("Copia Datos &Generales"));
    ChkGeneral->setGeometry(30, 100, 250, 20);
    LblNotaGeneral = texto(PicResto,
                           QStringLiteral("Marcando esta opción, se copian los datos comunes a todas las empresas."),
                           50, 122, 410, 34);
    LblNotaGeneral->setWordWrap(true);
    LblNotaGeneral->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChkImpre = new BvCheck2(PicResto);
    ChkImpre->setObjectName(QStringLiteral("ChkImpre"));
    ChkImpre->setText(QStringLiteral("Copia de impresos"));
    ChkImpre->setGeometry(30, 160, 250, 20);
    LblNotaImpre = texto(PicResto,
                         QStringLiteral("Marcando esta opción, hacemos la copia de los modelos: 110, 111 y 190"),
                         50, 182, 410, 34);
    LblNotaImpre->setWordWrap(true);
    LblNotaImpre->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    PicTodos = panel(Pag[2], "PicTodos", interior);
    titulo(PicTodos, QStringLiteral("Opciones Copia de Seguridad"));
    auto *aviso = new QLabel(PicTodos);
    aviso->setGeometry(30, 60, 32, 32);
    aviso->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    QLabel *adv = texto(PicTodos,
                        QStringLiteral("Advertencia: Este proceso puede durar varios minutos en función del "
                                       "volumen de datos existente."),
                        74, 60, 370, 40, true);
    adv->setWordWrap(true);
    texto(Pag[2], QStringLiteral("Haga Click en Siguiente para continuar"), 30, 340, 420, 18);

    // Page 3: progress.
    Pag[3] = panel(this, "Pag3", area);
    titulo(Pag[3], QStringLiteral("Progreso de la Copia de Seguridad"));
    texto(Pag[3], QStringLiteral("Evolución del progreso de la copia de seguridad espere ......"), 30, 60,
          420, 18);
    Lblpro = texto(Pag[3], QStringLiteral("Copiando empresa:"), 30, 110, 420, 18, false, "Lblpro");
    PBar = new XP_ProgressBar(Pag[3]);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setGeometry(30, 132, 410, 20);
    Lbltot = texto(Pag[3], QStringLiteral("Total"), 30, 180, 420, 18, false, "Lbltot");
    PbarT = new XP_ProgressBar(Pag[3]);
    PbarT->setObjectName(QStringLiteral("PbarT"));
    PbarT->setGeometry(30, 202, 410, 20);
    PbarT->setShowText(true);

    // Page 4: result.
    Pag[4] = panel(this, "Pag4", area);
    titulo(Pag[4], QStringLiteral("Copia de seguridad terminada"));
    LblApli = texto(Pag[4], QStringLiteral("Aplicación: "), 30, 50, 420, 18, true, "LblApli");
    LblTipCop = texto(Pag[4], QStringLiteral("Tipo copia seguridad: "), 30, 74, 420, 18, true, "LblTipCop");
    Img = new QLabel(Pag[4]);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setGeometry(30, 112, 32, 32);
    Img->setScaledContents(true);
    LblCopErr = texto(Pag[4], QStringLiteral("Copia realizada correctamente"), 72, 110, 380, 54, false,
                      "LblCopErr");
    LblCopErr->setWordWrap(true);
    ImgAvi = new QLabel(Pag[4]);
    ImgAvi->setGeometry(30, 170, 16, 16);
    ImgAvi->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    lblavi = enlace(Pag[4], QStringLiteral("Abrir ubicación de la copia"),
                    QStringLiteral("Abrir directorio de la copia"), 54, 169, "lblavi");
    ImgEnv = new QLabel(Pag[4]);
    ImgEnv->setGeometry(30, 200, 16, 16);
    ImgEnv->setPixmap(bv::IconStore::imgLbot2(6).scaled(16, 16, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation));
    LblEnvCop = enlace(Pag[4], QStringLiteral("Enviar copia a soporte técnico"),
                       QStringLiteral("Enviar correo al equipo de soporte"), 54, 199, "LblEnvCop");
    texto(Pag[4], QStringLiteral("Haga Click en Terminar para cerrar el asistente"), 30, 330, 420, 18);

    // Only the compression callback starts this timer; each tick advances the "Comprimiendo"
    // animation in Timer1_Timer.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);

    connect(CmdSig, &QAbstractButton::clicked, this, &FrmAsisCopias::CmdSig_Click);
    connect(CmdAnt, &QAbstractButton::clicked, this, &FrmAsisCopias::CmdAnt_Click);
    connect(Cmdsal, &QAbstractButton::clicked, this, &FrmAsisCopias::Cmdsal_Click);
    connect(CmbProg, &QAbstractButton::clicked, this, &FrmAsisCopias::CmbProg_Click);
    // clicked carries the new checked state, so unticking a box does nothing; ticking one runs the
    // slot that unticks the other, making the pair behave as a choice.
    connect(ChkCom, &QAbstractButton::clicked, this, [this](bool on) {
        if (on)
            ChkCom_Click();
    });
    connect(ChkIndi, &QAbstractButton::clicked, this, [this](bool on) {
        if (on)
            ChkIndi_Click();
    });
    connect(Txtdes, &bv::TextField::lupaClicked, this, &FrmAsisCopias::Txtdes_Lupa);
    connect(Timer1, &QTimer::timeout, this, &FrmAsisCopias::Timer1_Timer);
    // Ctrl+Q turns the backup reminder off or back on; see AlternarAviso.
    auto *ctrlQ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    ctrlQ->setObjectName(QStringLiteral("AtajoAviso"));
    connect(ctrlQ, &QShortcut::activated, this, &FrmAsisCopias::AlternarAviso);
    // The folder and mail links, and their icons, are clicked through eventFilter.
    lblavi->installEventFilter(this);
    LblEnvCop->installEventFilter(this);
    ImgAvi->installEventFilter(this);
    ImgEnv->installEventFilter(this);

    // Load.
    bv::registerForm(this);
    VestirFormulario(this);
    FrmAsisCopias *self = this;
    HabilitarAnterior(false, self);
    AppState &st = appState();
    bv::copias::PrepararCarpetaTrabajo();
    Lblser->setText(QStringLiteral("Servidor: ") + st.NomServidor);
    // Index n matches ProgramaInstalado(n), and index 0 is never shown. Agenda and Todas are
    // always listed. Every entry must start with its letter and "X - ", since letraPrograma takes
    // the first character and page 4 drops three.
    const char *programas[6] = {"", "O - Módulos/Estimación Directa", "F - Facturación", "N - Nóminas y SS",
                                "R - Renta", "C - Contabilidad"};
    for (quint8 n = 1; n <= 5; ++n)
        if (ProgramaInstalado(n))
            CmbApli->addItem(QString::fromUtf8(programas[n]));
    CmbApli->addItem(QStringLiteral("A - Agenda"));
    CmbApli->addItem(QStringLiteral("T - Todas"));
    CmbApli->setCurrentIndex(0);
    m_pagina = 1;
    // If the saved folder cannot be read, the documents folder is used instead and the error is
    // shown.
    try {
        Txtdes->setText(bv::copias::LeerUltimaRuta());
    } catch (const BvError &e) {
        Txtdes->setText(bv::copias::CarpetaDocumentos());
        MostrarMensaje(e.descripcion(), 16);
    }
    PrepararPagina();
}

FrmAsisCopias::~FrmAsisCopias()
{
    // The window below is usable again.
    FrmAsisCopias *self = this;
    // Runs when mostrar's dialog leaves scope, after exec returns.
    RehabilitarFormulario(self);
}

void FrmAsisCopias::mostrar(QWidget *parent)
{
    // The dialog lives on the stack and exec blocks until it ends, so each call builds a fresh
    // wizard.
    FrmAsisCopias f(parent);
    f.exec();
}

// The program letter is the first character of the chosen entry, so "C - Contabilidad" gives "C".
QString FrmAsisCopias::letraPrograma() const { return CmbApli->currentText().left(1); }

QString FrmAsisCopias::destino() const
{
    return bv::copias::FormaCarpeta(Txtdes->text());
}

// N, R and A use the year box of the second panel; every other letter uses the year box next to
// the company list.
QString FrmAsisCopias::textoAno() const
{
    const QString l = letraPrograma();
    return (l == QLatin1String("N") || l == QLatin1String("R") || l == QLatin1String("A"))
               ? txtEjer->text().trimmed()
               : TxtAno->text().trimmed();
}

// Called on every page change, so page 2 defaults are set again each time it is shown. The year
// goes back to the current year (the previous one for R), and the company list is reloaded,
// dropping earlier ticks.
void FrmAsisCopias::PrepararPagina()
{
    for (int i = 1; i <= 4; ++i)
        Pag[i]->hide();
    PictureCon->hide();
    PicResto->hide();
    PicTodos->hide();
    CmdSig->setCaption(QStringLiteral("Siguiente >"));
    CmdAnt->setEnabled(true);
    CmdSig->setEnabled(true);
    Cmdsal->setEnabled(true);
    CmbProg->setEnabled(false);
    bv::asistente::mostrarPasos(LblLat, ImgLat, m_pagina);
    Pag[m_pagina]->show();
    const QString letra = letraPrograma();
    switch (m_pagina) {
    case 1:
        CmbProg->setEnabled(true);
        CmdAnt->setEnabled(false);
        break;
    case 2: {
        const int ano = bv::Clock::today().year();
        if (letra == QLatin1String("C") || letra == QLatin1String("O") || letra == QLatin1String("F")) {
            PictureCon->show();
            if (letra == QLatin1String("F")) {
                AnoCon->hide();
                TxtAno->clear();
                txtEjer->clear();
            } else {
                TxtAno->setText(QString::number(ano));
                AnoCon->show();
            }
            // The forms option is offered only for an individual copy, and never for invoicing.
            ChkImp->setVisible(ChkIndi->isChecked() && letra != QLatin1String("F"));
            TxtAno->setReadOnly(ChkCom->isChecked());
            if (ChkCom->isChecked())
                TxtAno->clear();
            LlenarEmpresas();
        } else if (letra == QLatin1String("T")) {
            PicTodos->show();
        } else {
            PicResto->show();
            txtEjer->setText(QString::number(letra == QLatin1String("R") ? ano - 1 : ano));
            ChkGeneral->setChecked(false);
            const bool nomina = letra == QLatin1String("N");
            const bool renta = letra == QLatin1String("R");
            LblTituloResto->setText(nomina ? QStringLiteral("Seleccione las opciones de la copia")
                                           : QStringLiteral("Selección de Ejercicio "));
            ChkGeneral->setVisible(nomina || renta);
            LblNotaGeneral->setVisible(nomina || renta);
            ChkImpre->setVisible(nomina);
            LblNotaImpre->setVisible(nomina);
        }
        break;
    }
    // While the copy runs every button is off, so the page cannot be left or the dialog cancelled.
    case 3:
        CmdAnt->setEnabled(false);
        CmdSig->setEnabled(false);
        Cmdsal->setEnabled(false);
        break;
    case 4: {
        CmdSig->setCaption(QStringLiteral("Terminar"));
        CmdSig->setFocus();
        CmdAnt->setEnabled(false);
        Cmdsal->setEnabled(false);
        LblApli->setText(QStringLiteral("Aplicación: ") + CmbApli->currentText().mid(3));
        QString tipo;
        auto anos = [](const QString &t) {
            return t.trimmed().isEmpty() ? QStringLiteral("Todos los años") : QStringLiteral("Año ") + t.trimmed();
        };
        if (letra == QLatin1String("C") || letra == QLatin1String("O") || letra == QLatin1String("F"))
            tipo = ChkCom->isChecked() ? QStringLiteral(" Completa")
                                       : QStringLiteral(" Individual - ") + anos(TxtAno->text());
        else if (letra == QLatin1String("R"))
            tipo = QStringLiteral(" Renta - ") + anos(txtEjer->text());
        else if (letra == QLatin1String("A"))
            tipo = QStringLiteral(" Agenda - ") + anos(txtEjer->text());
        else if (letra == QLatin1String("T"))
            tipo = QStringLiteral(" Total ");
        else {
            // The remaining letter is N, for example " Año 2024 - Datos generales - Impresos ".
            tipo = QStringLiteral(" ") + anos(txtEjer->text()) + QStringLiteral(" - ");
            if (ChkGeneral->isChecked())
                tipo += QStringLiteral("Datos generales - ");
            if (ChkImpre->isChecked())
                tipo += QStringLiteral("Impresos ");
        }
        LblTipCop->setText(QStringLiteral("Tipo copia seguridad: ") + tipo);
        break;
    }
    }
}

// Invoicing companies come from their own table; the others come from the accounting register
// filtered by the program letter. Each row is checkable in column 0, and RealizarCopia sends the
// codes of column 1.
void FrmAsisCopias::LlenarEmpresas()
{
    LstVemp->clear();
    const QString letra = letraPrograma();
    QString sql;
    if (letra == QLatin1String("F"))
        sql = QStringLiteral("Select emp_cod,dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom as NomEmp From "
                             "empresas.dbo.empresas empresas ")
              + QStringLiteral("inner join empreconta.dbo.DirCon dircon on DirCon.Dir_Nif = empresas.emp_cif "
                               "and DirCon.Dir_NDir = empresas.emp_ndir Order by emp_cod");
    else
        sql = QStringLiteral("Select emp_cod,dir_ape1 + ' ' + dir_ape2 + ' ' + dir_nom as NomEmp From "
                             "empreconta.dbo.empconta empconta ")
              + QStringLiteral("INNER JOIN empreconta.dbo.DirCon dircon ON Empconta.Emp_cif = DirCon.Dir_Nif "
                               "AND Empconta.nDIR = DirCon.Dir_NDir ")
              + QStringLiteral("WHERE apli = ") + bv::sqlQuote(letra) + QStringLiteral(" ORDER BY Empconta.Emp_cod");
    // A failed query leaves the list empty and shows the reason; the wizard stays open.
    try {
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, appState().Conexiones.Master);
        while (!rs.EOF_()) {
            auto *it = new QTreeWidgetItem(LstVemp);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, Qt::Unchecked);
            it->setText(1, SinNulo(rs.value(QStringLiteral("emp_cod"))));
            it->setText(2, SinNulo(rs.value(QStringLiteral("NomEmp"))));
            rs.MoveNext();
        }
        CerrarConsulta(rs);
    } catch (const BvError &e) {
        // The list stays empty; the user is told why.
        MostrarMensaje(QStringLiteral("No se ha podido leer la lista de empresas: ") + e.descripcion(), 16);
    }
}

// A complete copy covers all companies and years, so the ticks and year are cleared and locked.
// ComprobarTipo later ticks every company.
void FrmAsisCopias::ChkCom_Click()
{
    ChkIndi->setChecked(false);
    for (int i = 0; i < LstVemp->topLevelItemCount(); ++i)
        LstVemp->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    TxtAno->clear();
    TxtAno->setReadOnly(true);
    ChkImp->hide();
    ChkImp->setChecked(false);
}

void FrmAsisCopias::ChkIndi_Click()
{
    ChkCom->setChecked(false);
    TxtAno->setReadOnly(false);
    if (letraPrograma() != QLatin1String("F"))
        ChkImp->show();
}

void FrmAsisCopias::CmdAnt_Click()
{
    // On page 1 there is no earlier page.
    if (m_pagina <= 1)
        return;
    --m_pagina;
    PrepararPagina();
}

void FrmAsisCopias::Cmdsal_Click() { cerrar(); }

// m_cerrado is set before done so that Finalizar, returning from the run, does not update the
// closed dialog.
void FrmAsisCopias::cerrar()
{
    m_cerrado = true;
    Timer1->stop();
    done(QDialog::Rejected);
}

void FrmAsisCopias::CmbProg_Click() { FrmPrgCop::mostrar(this); }

void FrmAsisCopias::Txtdes_Lupa()
{
    // The folder chooser's result replaces the text.
    Txtdes->setText(ElegirCarpeta(this, QStringLiteral("Carpeta Destino de Copia:"), 64));
    Txtdes->setFocus();
}

// Sets m_ambito for the run. A complete copy ticks every company and uses "T". An individual copy
// needs a valid year from 2008 and at least one accepted selection, from which TipoSeleccion
// derives the scope. R and A need years from 2010 and use their letter. N needs a year from 2007
// and leaves the scope to the run. T has nothing to check.
bool FrmAsisCopias::ComprobarTipo()
{
    const QString letra = letraPrograma();
    auto falla = [](const QString &msg, QWidget *foco) {
        MostrarMensaje(msg);
        foco->setFocus();
        return false;
    };
    if (letra == QLatin1String("C") || letra == QLatin1String("O") || letra == QLatin1String("F")) {
        if (!ChkIndi->isChecked() && !ChkCom->isChecked())
            return falla(QStringLiteral("Debe Especificar el Tipo de Copia a realizar"), ChkCom);
        if (ChkCom->isChecked()) {
            for (int i = 0; i < LstVemp->topLevelItemCount(); ++i)
                LstVemp->topLevelItem(i)->setCheckState(0, Qt::Checked);
            m_ambito = QStringLiteral("T");
            return true;
        }
        if (!esAnoValido(TxtAno->text(), 2008))
            return falla(QStringLiteral("El Ejercicio introducido es incorrecto"), TxtAno);
        QList<bool> marcados;
        for (int i = 0; i < LstVemp->topLevelItemCount(); ++i)
            marcados << (LstVemp->topLevelItem(i)->checkState(0) == Qt::Checked);
        QString ambito;
        if (!TipoSeleccion(marcados, ambito))
            return falla(QStringLiteral("Debe Seleccionar la/s Empresa/s a realizar las Copias"), LstVemp);
        m_ambito = ambito;
        return true;
    }
    if (letra == QLatin1String("R") || letra == QLatin1String("A")) {
        if (!esAnoValido(txtEjer->text(), 2010))
            return falla(QStringLiteral("El Ejercicio introducido es incorrecto"), txtEjer);
        m_ambito = letra;
        return true;
    }
    if (letra == QLatin1String("N") && !esAnoValido(txtEjer->text(), 2007))
        return falla(QStringLiteral("El Ejercicio introducido es incorrecto"), txtEjer);
    return true;
}

void FrmAsisCopias::CmdSig_Click()
{
    // Page 1 only needs a non-blank folder; FormaCarpeta shapes it later, when the copy runs.
    if (m_pagina == 1) {
        if (Txtdes->text().trimmed().isEmpty()) {
            MostrarMensaje(QStringLiteral("Debe seleccionar la carpeta de destino"));
            Txtdes->setFocus();
            return;
        }
        m_pagina = 2;
        PrepararPagina();
    } else if (m_pagina == 2) {
        // m_hecha lets the copy run at most once per wizard, even if Next is clicked again.
        if (m_hecha || !ComprobarTipo())
            return;
        Finalizar();
        if (m_cerrado)
            return;
        // The folder is saved only after the run and only if the dialog is still open; a failure
        // is reported but changes nothing else.
        try {
            if (!bv::copias::GrabarUltimaRuta(Txtdes->text()))
                MostrarMensaje(QStringLiteral("No se ha podido guardar la carpeta de destino de la copia."), 48);
        } catch (const BvError &e) {
            MostrarMensaje(e.descripcion(), 16);
        }
    } else if (m_pagina == 4) {
        cerrar();
    }
}

// The progress page is painted before the blocking run. m_hecha and m_ejecutando are set first, so
// neither a repeated click nor a close can start or interrupt it.
void FrmAsisCopias::Finalizar()
{
    m_unidad = Txtdes->text().left(2);
    m_hecha = true;
    m_pagina = 3;
    PrepararPagina();
    QCoreApplication::processEvents();
    QElapsedTimer reloj;
    reloj.start();
    m_ejecutando = true;
    bv::copias::ResultadoCopia r;
    try {
        // A BvError is shown and r goes back to a default result, whose estado then decides what
        // page 4 shows.
        r = RealizarCopia();
    } catch (const BvError &e) {
        m_ejecutando = false;
        if (m_cerrado)
            return;
        MostrarMensaje(QStringLiteral("Error: ") + e.descripcion(), 16);
        r = {};
    }
    m_ejecutando = false;
    Timer1->stop();
    if (m_cerrado)
        return;
    m_correcta = r.correcta;
    m_pagina = 4;
    PrepararPagina();
    using R = bv::copias::ResultadoCopia;
    // Only a complete or incomplete copy offers the folder and mail links; otherwise page 4
    // reports "nothing to copy" or an error.
    const bool hay = r.estado == R::Correcta || r.estado == R::Incompleta;
    lblavi->setVisible(hay);
    ImgAvi->setVisible(hay);
    LblEnvCop->setVisible(hay);
    ImgEnv->setVisible(hay);
    if (!hay) {
        if (r.estado == R::NadaQueCopiar) {
            LblCopErr->setText(QStringLiteral("No se ha hecho la copia: no hay nada que copiar."));
            Img->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        } else {
            LblCopErr->setText(QStringLiteral("Se ha producido un error al intentar realizar la copia."));
            Img->setPixmap(FrmBase::imagenResultado(false, 32));
        }
        return;
    }
    // The duration is minutes and seconds, with the minutes taken modulo 60: 125 s shows "02:05".
    const qint64 s = reloj.elapsed() / 1000;
    const QString duracion = QStringLiteral("Duración del proceso: ")
                             + QStringLiteral("%1:%2").arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    if (r.estado == R::Incompleta) {
        Img->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
        LblCopErr->setText(QStringLiteral("Copia INCOMPLETA: le falta %1. %2")
                               .arg(bv::copias::SinMotivo(r.faltan).join(QStringLiteral(", ")), duracion));
    } else {
        Img->setPixmap(FrmBase::imagenResultado(true, 32));
        QString t = QStringLiteral("Copia realizada correctamente. ") + duracion;
        // CodigosOmitidos turns the omitted entries into company codes; the sentence is singular
        // for one code and plural for several.
        const QStringList omitidas = bv::copias::CodigosOmitidos(r.omitidas);
        if (omitidas.size() == 1)
            t += QStringLiteral("\nNo incluye la empresa %1: no tiene base de datos.").arg(omitidas.first());
        else if (omitidas.size() > 1)
            t += QStringLiteral("\nNo incluye las empresas %1: no tienen base de datos.")
                     .arg(omitidas.join(QStringLiteral(", ")));
        LblCopErr->setText(t);
    }
    lblavi->setText(QStringLiteral("Abrir ubicación de la copia. Fichero: ") + m_nombreCopia
                    + bv::copias::extensionCopia());
}

// Builds the request from the widgets. The forms tick comes from the second panel for N and from
// the company panel otherwise. Only the codes of ticked companies are sent. The three callbacks
// drive the labels and bars.
bv::copias::ResultadoCopia FrmAsisCopias::RealizarCopia()
{
    bv::copias::PeticionCopia p;
    p.letra = letraPrograma();
    p.destino = destino();
    p.ambito = m_ambito;
    p.anoCon = TxtAno->text();
    p.anoResto = txtEjer->text();
    p.general = ChkGeneral->isChecked();
    p.impresos = (p.letra == QLatin1String("N")) ? ChkImpre->isChecked() : ChkImp->isChecked();
    for (int i = 0; i < LstVemp->topLevelItemCount(); ++i)
        if (LstVemp->topLevelItem(i)->checkState(0) == Qt::Checked)
            p.empresas << LstVemp->topLevelItem(i)->text(1);

    bv::copias::ProgresoCopia progreso;
    // A null text leaves the caption as it is, a maximum of 0 or less keeps the bar's maximum, and
    // a negative value keeps its position. processEvents repaints, since the copy runs on this
    // thread.
    progreso.paso = [this](const QString &texto, int valor, int maximo) {
        if (!texto.isNull())
            Lblpro->setText(texto);
        if (maximo > 0)
            PBar->setMax(maximo);
        if (valor >= 0)
            PBar->setValue(valor);
        QCoreApplication::processEvents();
    };
    // A null text hides the total label and bar; the other arguments follow the same rules as
    // paso.
    progreso.total = [this](const QString &texto, int valor, int maximo) {
        Lbltot->setVisible(!texto.isNull());
        PbarT->setVisible(!texto.isNull());
        if (!texto.isNull())
            Lbltot->setText(texto);
        if (maximo > 0)
            PbarT->setMax(maximo);
        if (valor >= 0)
            PbarT->setValue(valor);
        QCoreApplication::processEvents();
    };
    // While compressing, only the scrolling bar and the timer's dot animation are shown; when
    // compression ends, the labels and total bar are hidden.
    progreso.comprimiendo = [this](bool on) {
        if (on) {
            Lbltot->hide();
            PbarT->hide();
            Lblpro->setText(QStringLiteral("Comprimiendo "));
            PBar->setValue(0);
            PBar->setText(QStringLiteral("Comprimiendo "));
            PBar->setShowText(true);
            PBar->setScrolling(10);
            Timer1->start();
        } else {
            Timer1->stop();
            PbarT->hide();
            Lbltot->hide();
            Lblpro->hide();
        }
        QCoreApplication::processEvents();
    };

    const bv::copias::ResultadoCopia r = bv::copias::EjecutarCopia(p, progreso);
    m_nombreCopia = r.nombreCopia;
    // For N the scope is decided by the run, and this is the only letter whose scope is read back.
    if (p.letra == QLatin1String("N"))
        m_ambito = r.ambito;
    if (!r.mensaje.isEmpty())
        MostrarMensaje(r.mensaje, r.estilo);
    return r;
}

// Each tick adds a dot. Reaching 17 characters resets the text to the 13-character "Comprimiendo
// ", so at most three dots show. The bar steps by one and goes back to 0 just before its maximum.
void FrmAsisCopias::Timer1_Timer()
{
    auto avanza = [](QString t) {
        t += QLatin1Char('.');
        return t.size() >= 17 ? QStringLiteral("Comprimiendo ") : t;
    };
    Lblpro->setText(avanza(Lblpro->text()));
    PBar->setText(avanza(PBar->Text()));
    PBar->setValue(PBar->value() + 1 >= PBar->Max() ? 0 : PBar->value() + 1);
}

// Opens the destination folder as typed, trimmed.
void FrmAsisCopias::lblavi_Click() { AbrirDocumento(Txtdes->text().trimmed(), 1); }

void FrmAsisCopias::LblEnvCop_Click()
{
    AppState &st = appState();
    // The application letter is set to "G" before the mail account is looked up, and it stays set
    // afterwards.
    st.LetraAplicacion = QStringLiteral("G");
    try {
        if (BuscarCuentaCorreo(st.Conexiones.Principal).modo == bv::MailAccount::None) {
            MostrarMensaje(QStringLiteral("No se ha especificado ningún gestor de correo electrónico."));
            return;
        }
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        return;
    }
    // The attached file is the copy's name plus its extension, in the destination folder; the
    // program entry's text goes along with it.
    const QString fichero = bv::copias::FicheroEnCarpeta(destino(), m_nombreCopia + bv::copias::extensionCopia());
    bv::callHook(bv::shellHooks().showSupportMail, fichero, CmbApli->currentText());
}

void FrmAsisCopias::AlternarAviso()
{
    try {
        // True means the reminder is now off.
        const bool apagado = bv::copias::AlternarAvisoCopias();
        MostrarMensaje(apagado ? QStringLiteral("Desactivado mensaje de copias de seguridad")
                               : QStringLiteral("Reactivado mensaje de copias de seguridad"));
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
    }
}

bool FrmAsisCopias::eventFilter(QObject *o, QEvent *e)
{
    // Clicking either the link text or its icon acts on mouse release.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == lblavi || o == ImgAvi) {
            lblavi_Click();
            return true;
        }
        if (o == LblEnvCop || o == ImgEnv) {
            LblEnvCop_Click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void FrmAsisCopias::keyReleaseEvent(QKeyEvent *e)
{
    // Escape closes the wizard only when no copy is running; otherwise it goes to QDialog as
    // usual.
    if (e->key() == Qt::Key_Escape && !m_ejecutando) {
        Cmdsal_Click();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// Left empty so the dialog's built-in reject paths cannot end it; it is closed only through cerrar
// and closeEvent.
void FrmAsisCopias::reject()
{
    // Escape is handled on key up; the run cannot be cancelled.
}

void FrmAsisCopias::closeEvent(QCloseEvent *e)
{
    // Closing the window while the copy runs is refused.
    if (m_ejecutando) {
        e->ignore();
        return;
    }
    m_cerrado = true;
    Timer1->stop();
    QDialog::closeEvent(e);
    done(QDialog::Rejected);
}

namespace bv {

// Registers the wizard as the shell's copy hook, opened modally over the main window.
void instalarCopias()
{
    // Over the main window: the launcher is disabled while the wizard is open.
    shellHooks().showCopyWizard = [] { FrmAsisCopias::mostrar(Frmini1::instance(false)); };
}

} // namespace bv
