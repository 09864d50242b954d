/*
 * Builds and runs the document manager window: a header strip, three view headers, the folder
 * trees and the file list with its toolbars. Clicking a node in TreeGen (general), Tree (public)
 * or Treex (private) makes its key CarpetaActual, and CargarFicheros refills ListV with the files
 * of the ticked types. Company, client, mail, help and application actions come from an
 * EnlacesDocumentos table installed from outside, and each is called only when set. Form_Load and
 * then Form_Activate run once, at the first show, from the shared DocState. Ocupacion marks the
 * window busy while a command runs, so Esc and Salir wait for it.
 */
#include "frmdocumentos.h"

#include "basedatos.h"
#include "bverror.h"
#include "comunges.h"
#include "controles.h"
#include "conversion.h"
#include "docstate.h"
#include "formularios.h"
#include "frmprogre.h"
#include "iconosdoc.h"
#include "iconstore.h"
#include "listado.h"
#include "listaficheros.h"
#include "mensajes.h"
#include "motor.h"
#include "paths.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

using namespace bv::docs;

namespace bv::docs {
namespace {
// One table for the whole process, empty until instalarEnlacesDocumentos fills it. Every call in
// this window checks an entry before using it.
EnlacesDocumentos &enlaces()
{
    static EnlacesDocumentos e;
    return e;
}
} // namespace

// Replaces the whole table, so an entry left empty in e becomes empty even if it was set before.
void instalarEnlacesDocumentos(const EnlacesDocumentos &e)
{
    enlaces() = e;
}

const EnlacesDocumentos &enlacesDocumentos()
{
    return enlaces();
}
} // namespace bv::docs

namespace {
const QColor kSelTexto = bv::oleColor(0x0080FFFF);  // light yellow
const QColor kSelFondo = bv::oleColor(0x00A26343);  // dark blue
const QColor kFondo = bv::oleColor(0x00F0D3C6);     // light blue

// Paints one header: the chosen one gets light yellow text on dark blue, the others white text on
// light blue. The rules select the frames by object name, so the company field and the client
// button placed inside them keep their own background.
void colorear(QLabel *etiqueta, QFrame *fondo, QFrame *pic, bool elegida)
{
    etiqueta->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; background: transparent")
                                .arg((elegida ? kSelTexto : QColor(Qt::white)).name()));
    const QString f = QStringLiteral("background: %1").arg((elegida ? kSelFondo : kFondo).name());
    fondo->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(fondo->objectName(), f));
    pic->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(pic->objectName(), f));
}
} // namespace

frmDocumentos::frmDocumentos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDocumentos"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Gestión Documental"));
    construir();
}

frmDocumentos::~frmDocumentos() = default;

// Builds a header: a 30-pixel outer frame holding the coloured shape, which holds the label. The
// shape is handed back through the reference so that later widgets and colouring can use it. Both
// the label and the outer frame are filtered, so a mouse release on either one chooses the view.
QFrame *frmDocumentos::cabecera(const char *nombre, const char *forma, QLabel *&etiqueta, const char *nombreEtiqueta,
                                const QString &texto, QFrame *&shape)
{
    auto *pic = new QFrame(this);
    pic->setObjectName(QString::fromLatin1(nombre));
    pic->setFixedHeight(30);
    auto *lay = new QHBoxLayout(pic);
    lay->setContentsMargins(2, 2, 2, 2);
    shape = new QFrame(pic);
    shape->setObjectName(QString::fromLatin1(forma));
    auto *sl = new QHBoxLayout(shape);
    sl->setContentsMargins(8, 0, 4, 0);
    etiqueta = new QLabel(texto, shape);
    etiqueta->setObjectName(QString::fromLatin1(nombreEtiqueta));
    etiqueta->setCursor(Qt::PointingHandCursor);
    etiqueta->installEventFilter(this);
    pic->installEventFilter(this);
    sl->addWidget(etiqueta, 1);
    lay->addWidget(shape);
    return pic;
}

// Each tree has a single column with its header hidden, and is filtered for keyboard focus and
// Enter.
QTreeWidget *frmDocumentos::arbol(const char *nombre)
{
    auto *t = new QTreeWidget(this);
    t->setObjectName(QString::fromLatin1(nombre));
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setUniformRowHeights(true);
    t->installEventFilter(this);
    return t;
}

void frmDocumentos::construir()
{
    resize(980, 660);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(4);

    // top strip: title, application, regime, company
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setStyleSheet(QStringLiteral("QFrame#Picture1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                           " stop:0 #1e50aa, stop:1 #8cb4eb); } QLabel { color: white; }"));
    auto *p1 = new QGridLayout(Picture1);
    p1->setContentsMargins(10, 6, 10, 6);
    LblTit = new QLabel(QStringLiteral("Gestión documental"), Picture1);
    LblTit->setObjectName(QStringLiteral("LblTit"));
    QFont ft(QStringLiteral("Tahoma"));
    ft.setPointSizeF(14);
    ft.setBold(true);
    LblTit->setFont(ft);
    CmbApli = new QComboBox(Picture1);
    CmbApli->setObjectName(QStringLiteral("CmbApli"));
    CmbApli->setToolTip(QStringLiteral("Seleccione la aplicación"));
    CmbApli->addItems({QStringLiteral("O - Módulos/Est. Dir"), QStringLiteral("F - Facturación"),
                       QStringLiteral("N - Nóminas y SS"), QStringLiteral("R - Renta"), QStringLiteral("C - Contabilidad")});
    CmbApli->setMinimumWidth(190);
    LblRegimen = new QLabel(QStringLiteral("Régimen..."), Picture1);
    LblRegimen->setObjectName(QStringLiteral("LblRegimen"));
    txtRegimen = new txtLetras2(Picture1);
    txtRegimen->setObjectName(QStringLiteral("txtRegimen"));
    txtRegimen->setMaxLength(4);
    txtRegimen->setText(QStringLiteral("G"));
    txtRegimen->setFixedWidth(40);
    txtRegimen->setToolTip(QStringLiteral("Seleccione el Régimen: [G] General. [A] Agrario. [M] Mar. [T] Artistas."));
    txtNifCli = new txtLetras2(Picture1);
    txtNifCli->setObjectName(QStringLiteral("txtNifCli"));
    txtNifCli->setMaxLength(20);
    txtNifCli->hide();
    LblTitemp = new QLabel(QStringLiteral("Empresa: "), Picture1);
    LblTitemp->setObjectName(QStringLiteral("LblTitemp"));
    LblEmp = new QLabel(Picture1);
    LblEmp->setObjectName(QStringLiteral("LblEmp"));
    LblEmp->setStyleSheet(QStringLiteral("font-weight: bold"));
    Lbldes = new QLabel(Picture1);
    Lbldes->setObjectName(QStringLiteral("Lbldes"));
    p1->addWidget(LblTit, 0, 0, 1, 2);
    p1->addWidget(LblTitemp, 0, 3);
    p1->addWidget(LblEmp, 0, 4, 1, 3);
    p1->addWidget(CmbApli, 1, 0);
    p1->addWidget(LblRegimen, 1, 1, Qt::AlignRight);
    p1->addWidget(txtRegimen, 1, 2);
    p1->addWidget(Lbldes, 1, 3, 1, 4);
    p1->setColumnStretch(6, 1);
    raiz->addWidget(Picture1);

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(6, 0, 6, 0);
    raiz->addLayout(cuerpo, 1);

    // left: view headers, folder toolbar and the trees
    auto *izq = new QVBoxLayout;
    auto *cabeceras = new QHBoxLayout;
    cabeceras->setSpacing(2);
    PicGen = cabecera("PicGen", "Shape1", lblGeneral, "lblGeneral", QStringLiteral("General"), Shape1);
    PicApdto = cabecera("PicApdto", "Shape2", lblAptdo, "lblAptdo", QStringLiteral("Empresa"), Shape2);
    TxtEmp = new txtLetras2(Shape2);
    TxtEmp->setObjectName(QStringLiteral("TxtEmp"));
    TxtEmp->setMaxLength(4);
    TxtEmp->setVbAlignment(1);
    TxtEmp->setFixedWidth(48);
    TxtEmp->setToolTip(QStringLiteral("Código de la empresa. [Enter] -> Elegir.  "));
    Shape2->layout()->addWidget(TxtEmp);
    PicCli = cabecera("PicCli", "Shape3", lblCli, "lblCli", QStringLiteral("Cliente"), Shape3);
    CmdCli = new VeZaviv2(QString(), Shape3);
    CmdCli->setObjectName(QStringLiteral("CmdCli"));
    CmdCli->setToolTip(QStringLiteral("Cliente"));
    CmdCli->setPicture(bv::IconStore::imgLbot(27));
    CmdCli->setFixedSize(24, 22);
    Shape3->layout()->addWidget(CmdCli);
    PicCli->hide();
    cabeceras->addWidget(PicGen);
    cabeceras->addWidget(PicApdto);
    cabeceras->addWidget(PicCli);
    izq->addLayout(cabeceras);

    ToolGen = new QToolBar(this);
    ToolGen->setObjectName(QStringLiteral("ToolGen"));
    ToolGen->setIconSize(QSize(16, 16));
    // The null first entry numbers the actions from 1, as ToolGen_ButtonClick and NodeClick's
    // botonesGen[2] (Borrar Carpeta) expect; the loop skips it.
    botonesGen = {nullptr};
    auto *ag = ToolGen->addAction(iconoBoton(BotonDoc::AnadirCarpeta), QString());
    ag->setToolTip(QStringLiteral("Añadir Carpeta"));
    auto *bg = ToolGen->addAction(iconoBoton(BotonDoc::BorrarCarpeta), QString());
    bg->setToolTip(QStringLiteral("Borrar Carpeta"));
    botonesGen << ag << bg;
    for (int i = 1; i < botonesGen.size(); ++i) {
        botonesGen[i]->setProperty("Index", i);
        connect(botonesGen[i], &QAction::triggered, this, [this, i] { ToolGen_ButtonClick(i); });
    }
    izq->addWidget(ToolGen);

    fraGeneral = new QFrame(this);
    fraGeneral->setObjectName(QStringLiteral("fraGeneral"));
    auto *lg = new QVBoxLayout(fraGeneral);
    lg->setContentsMargins(0, 0, 0, 0);
    TreeGen = arbol("TreeGen");
    lg->addWidget(TreeGen);
    fraGeneral->hide();
    izq->addWidget(fraGeneral, 1);

    fraAptdo = new QFrame(this);
    fraAptdo->setObjectName(QStringLiteral("fraAptdo"));
    auto *la = new QVBoxLayout(fraAptdo);
    la->setContentsMargins(0, 0, 0, 0);
    SSTab = new QTabWidget(fraAptdo);
    SSTab->setObjectName(QStringLiteral("SSTab"));
    Tree = arbol("Tree");
    Treex = arbol("Treex");
    SSTab->addTab(Tree, QStringLiteral("Público"));
    SSTab->addTab(Treex, QStringLiteral("Privado"));
    la->addWidget(SSTab);
    izq->addWidget(fraAptdo, 1);

    auto *izqW = new QWidget(this);
    izqW->setLayout(izq);
    izq->setContentsMargins(0, 0, 0, 0);
    izqW->setFixedWidth(330);
    cuerpo->addWidget(izqW);

    // right: document toolbar, type filter, search, list, folder, templates and exit
    auto *der = new QVBoxLayout;
    auto *barra = new QHBoxLayout;
    Tooldocu = new QToolBar(this);
    Tooldocu->setObjectName(QStringLiteral("Tooldocu"));
    Tooldocu->setIconSize(QSize(16, 16));
    // As on the folder bar, the null first entry makes each action's list index equal to its
    // button number.
    botonesDoc = {nullptr};
    const struct
    {
        BotonDoc icono;
        const char *ayuda;
    } doc[] = {{BotonDoc::AnadirDocumento, "Añadir Documento"}, {BotonDoc::BorrarDocumento, "Borrar Documento"},
               {BotonDoc::AnadirDocumento, nullptr},          {BotonDoc::AbrirDocumento, "Abrir Documento"},
               {BotonDoc::ExportarDocumento, "Exportar Documento"}, {BotonDoc::AnadirDocumento, nullptr},
               {BotonDoc::EnviarCorreo, "Enviar Correo"},     {BotonDoc::AnadirDocumento, nullptr},
               {BotonDoc::NuevoDocumento, "Nuevo Documento"}};
    // Entries without help text become separators at numbers 3, 6 and 8. They get an Index but no
    // handler.
    for (int i = 1; i <= 9; ++i) {
        QAction *a;
        if (!doc[i - 1].ayuda) {
            // a separator that counts as a button, as the bar's numbering (and its
            // translation keys) expects
            auto *linea = new QFrame(Tooldocu);
            linea->setFrameShape(QFrame::VLine);
            linea->setFrameShadow(QFrame::Sunken);
            linea->setFixedWidth(8);
            a = Tooldocu->addWidget(linea);
        } else {
            a = Tooldocu->addAction(iconoBoton(doc[i - 1].icono), QString());
            a->setToolTip(QString::fromUtf8(doc[i - 1].ayuda));
            connect(a, &QAction::triggered, this, [this, i] { Tooldocu_ButtonClick(i); });
        }
        a->setProperty("Index", i);
        botonesDoc << a;
    }
    Tooldocu->setMinimumWidth(Tooldocu->sizeHint().width());
    barra->addWidget(Tooldocu);
    barra->addSpacing(10);
    // The tags are the patterns PatronTipos joins; the captions only label the boxes.
    const char *tags[] = {"*.Doc", "*.Pdf", "*.txt", "*.tif"};
    const char *caps[] = {"  .Doc", "  .Pdf", "  .Txt", "  .Tif"};
    for (int i = 0; i < 4; ++i) {
        chkTipo[i] = new QCheckBox(QString::fromLatin1(caps[i]), this);
        chkTipo[i]->setObjectName(QStringLiteral("chkTipo"));
        chkTipo[i]->setProperty("Index", i);
        chkTipo[i]->setProperty("Tag", QString::fromLatin1(tags[i]));
        // Unticked at first: no filter (a half-ticked box drew as a dark square).
        chkTipo[i]->setCheckState(Qt::Unchecked);
        // Each tick or untick reloads the current folder's list with the new filter.
        connect(chkTipo[i], &QCheckBox::clicked, this, [this] { CargarFicheros(); });
        barra->addWidget(chkTipo[i]);
    }
    barra->addStretch(1);
    Label1_6 = new QLabel(QStringLiteral("Buscar"), this);
    Label1_6->setObjectName(QStringLiteral("Label1"));
    Label1_6->setProperty("Index", 6);
    txtBus = new QLineEdit(this);
    txtBus->setObjectName(QStringLiteral("txtBus"));
    txtBus->setFixedWidth(180);
    txtBus->installEventFilter(this);
    barra->addWidget(Label1_6);
    barra->addWidget(txtBus);
    der->addLayout(barra);

    auto *carpeta = new QHBoxLayout;
    Label3 = new QLabel(QStringLiteral("Carpeta: "), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    LblCarpeta = new QLabel(QStringLiteral("Carpeta: "), this);
    LblCarpeta->setObjectName(QStringLiteral("LblCarpeta"));
    LblCarpeta->setStyleSheet(QStringLiteral("color: #244b96"));
    LblCarpeta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    carpeta->addWidget(Label3);
    carpeta->addWidget(LblCarpeta, 1);
    der->addLayout(carpeta);

    ListV = new ListaFicheros(this);
    ListV->setObjectName(QStringLiteral("ListV"));
    der->addWidget(ListV, 1);

    auto *pie = new QHBoxLayout;
    PicDocu = new QFrame(this);
    PicDocu->setObjectName(QStringLiteral("PicDocu"));
    PicDocu->setFocusPolicy(Qt::StrongFocus);
    PicDocu->installEventFilter(this);
    auto *pd = new QHBoxLayout(PicDocu);
    pd->setContentsMargins(4, 0, 4, 0);
    LblPlan = new QLabel(QStringLiteral("Plantillas"), PicDocu);
    LblPlan->setObjectName(QStringLiteral("LblPlan"));
    LblPlan->setStyleSheet(QStringLiteral("color: #c0c0c0"));
    pd->addWidget(LblPlan);
    pie->addWidget(PicDocu);
    pie->addStretch(1);
    Cmdsal = new VeZaviv2(QStringLiteral("&Salir"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setPicture(bv::IconStore::imgLbot2(9));
    Cmdsal->setFixedSize(96, 30);
    pie->addWidget(Cmdsal);
    der->addLayout(pie);
    cuerpo->addLayout(der, 1);

    mnuOpciones = new QMenu(QStringLiteral("Opciones"), this);
    mnuOpciones->setObjectName(QStringLiteral("mnuOpciones"));
    mnuCamBNom = mnuOpciones->addAction(QStringLiteral("Cambiar Nombre"));
    mnuCamBNom->setObjectName(QStringLiteral("mnuCamBNom"));

    // events
    treeEvents(TreeGen, QStringLiteral("G"));
    treeEvents(Tree, QStringLiteral("P"));
    treeEvents(Treex, QStringLiteral("X"));
    connect(Cmdsal, &QAbstractButton::clicked, this, &frmDocumentos::Cmdsal_Click);
    connect(CmdCli, &QAbstractButton::clicked, this, &frmDocumentos::CmdCli_Click);
    connect(SSTab, &QTabWidget::tabBarClicked, this, &frmDocumentos::SSTab_Click);
    connect(ListV, &QAbstractItemView::doubleClicked, this, &frmDocumentos::AbrirSeleccionado);
    connect(ListV, &ListaFicheros::intro, this, &frmDocumentos::AbrirSeleccionado);
    // The menu opens only with a row selected. PrimerSeleccionado gives 0 for none and counts rows
    // from 1, hence the f - 1 when naming the file, whose rename works on m_carpetaListada, the
    // folder the list was filled from.
    connect(ListV, &ListaFicheros::botonDerecho, this, [this](const QPoint &pos) {
        if (ListV->count() > 0 && PrimerSeleccionado() > 0) mnuOpciones->popup(pos);
    });
    connect(mnuCamBNom, &QAction::triggered, this, [this] {
        const int f = PrimerSeleccionado();
        if (f > 0) CambiarNombreFichero(m_carpetaListada, ListV->nombre(f - 1));
    });
    connect(ListV->header(), &QHeaderView::sectionClicked, this, &frmDocumentos::ColumnClick);
    CmbApli->installEventFilter(this);
    // Only a user's choice (activated) calls the hook; setCurrentIndex in code does not.
    connect(CmbApli, &QComboBox::activated, this, [this] {
        if (enlacesDocumentos().CmbApli_Click) enlacesDocumentos().CmbApli_Click(*this);
    });
    connect(TxtEmp, &bv::TextField::keyPress, this, [this](int &k) {
        if (k != 13) return;
        k = 0;
        lblAptdo_Click();
    });
    txtRegimen->hide();
    LblRegimen->hide();
}

// Wires one tree and tags it with its letter (G, P or X). NodeClick copies the letter into
// ArbolActivo, and arbolDe maps it back to the tree.
void frmDocumentos::treeEvents(QTreeWidget *tree, const QString &letra)
{
    connect(tree, &QTreeWidget::itemClicked, this, [this, tree](QTreeWidgetItem *n) { NodeClick(tree, n); });
    connect(tree, &QTreeWidget::itemExpanded, this, [tree](QTreeWidgetItem *n) { expandirPendiente(tree, n); });
    // keyboard moves in the tree choose the node too
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree](QTreeWidgetItem *n) {
        // Only keyboard moves load here. Changes made by code (m_programatico), without focus or
        // while a mouse button is down are skipped; for the last, itemClicked loads the node,
        // which would otherwise load twice.
        if (!m_programatico && n && tree->hasFocus() && QApplication::mouseButtons() == Qt::NoButton)
            NodeClick(tree, n);
    });
    tree->setProperty("letra", letra);
}

// P and X give the public and private trees; any other letter, the empty one included, gives
// TreeGen.
QTreeWidget *frmDocumentos::arbolDe(const QString &letra) const
{
    if (letra == QLatin1String("P")) return Tree;
    if (letra == QLatin1String("X")) return Treex;
    return TreeGen;
}

bool frmDocumentos::VistaEmpresa() const
{
    return DocState.VistaEmpresa;
}

QString frmDocumentos::lbldes(const QString &texto)
{
    return Traducir(this, texto, QStringLiteral(".lbldes"));
}

namespace {

// Whether the server answers and lacks the installation's main database, which the manager
// attaches at its first start.
bool sinBasesDeLaInstalacion()
{
    // With no server name there is nothing to ask, and the plain description is shown.
    if (DocState.NomServidor.isEmpty())
        return false;
    try {
        // Asked through the server's master database; true only when the server answered and
        // BRIVANE is absent.
        return !ExisteBaseDatos(QStringLiteral("BRIVANE"),
                                CadenaConexion(DocState.NomServidor, DocState.AutenSql, QStringLiteral("master")));
    } catch (const BvError &) {
        return false;  // the server itself does not answer
    }
}

} // namespace

// Turns a load error into a single message. For the connection error the text becomes advice when
// the installation's databases are missing, and otherwise the bare description without the number.
void frmDocumentos::errorDeCarga(long numero, const QString &descripcion)
{
    QString texto = QStringLiteral("Error: ") + QString::number(numero) + QStringLiteral(". ") + descripcion;
    // A server or database that cannot be opened: what to do rather than a number.
    if (numero == bv::db::ErrConexion) {
        texto = sinBasesDeLaInstalacion()
            ? QStringLiteral("Las bases de datos de la instalación todavía no están preparadas en el servidor %1: "
                             "el Gestor de aplicaciones las prepara en su primer arranque.\n\nInicie primero el "
                             "Gestor de aplicaciones y vuelva a abrir después la gestión documental.")
                  .arg(DocState.NomServidor)
            : descripcion;
    }
    if (texto == m_avisoDeCarga)
        return;  // the same cause already told during this load
    m_avisoDeCarga = texto;
    MostrarMensaje(texto, 64, QString(), true, 0);
}

// The base show runs first, then the load and activation, only on the first show. The order
// matters because Form_Activate looks for its entry in the CmbApli items that Form_Load fills.
void frmDocumentos::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_cargado) {
        Form_Load();
        Form_Activate();
    }
}

// 0 marks General, 1 Empresa and 2 Cliente. Every header is repainted, so exactly one stays
// highlighted.
void frmDocumentos::marcarCabecera(int cual)
{
    colorear(lblGeneral, Shape1, PicGen, cual == 0);
    colorear(lblAptdo, Shape2, PicApdto, cual == 1);
    colorear(lblCli, Shape3, PicCli, cual == 2);
}

// Selects and loads a tree's root. m_programatico is set around setCurrentItem so the
// currentItemChanged handler skips it; NodeClick then loads the root once. An empty tree is left
// as it is.
void frmDocumentos::clicRaiz(QTreeWidget *tree, const QString &letra)
{
    if (tree->topLevelItemCount() == 0) return;
    QTreeWidgetItem *r = tree->topLevelItem(0);
    m_programatico = true;
    tree->setCurrentItem(r);
    m_programatico = false;
    ArbolActivo = letra;
    NodeClick(tree, r);
}

// Loads the window from DocState. A failure in the mail setup only turns mail off; any other
// failure stops the load with one message. With SoloGenerales only the general tree is shown.
// Otherwise the public tree is always shown, the private tab only when CarpetaPrivada is set, and
// the first of the two trees that has a root is loaded.
void frmDocumentos::Form_Load()
{
    m_cargado = true;
    try {
        CentrarEnMarco(this, true);
        CarpetaActual = DocState.RutaDatos;
        // mail settings that cannot be read leave mail off; the documents are still shown
        try {
            if (enlacesDocumentos().CargarConfCorreo) enlacesDocumentos().CargarConfCorreo(*this);
        } catch (const BvError &e) {
            CorreoDisponible = false;
            errorDeCarga(e.numero(), e.descripcion());
        }
        // Set as for a folder without files; CargarFicheros sets the buttons again for each folder
        // it lists.
        HabilitarBotones(false, CorreoDisponible);
        LblTitemp->setVisible(!DocState.SoloGenerales);
        LblEmp->setVisible(!DocState.SoloGenerales);
        if (DocState.SoloGenerales) {
            Lbldes->setText(lbldes(QStringLiteral("Documentación general.")) + QLatin1Char(' '));
            fraGeneral->show();
            fraAptdo->hide();
            marcarCabecera(0);
            ArbolActivo = QStringLiteral("G");
            IniciarArbol(TreeGen);
            clicRaiz(TreeGen, QStringLiteral("G"));
        } else {
            IniciarArbol(Tree);
            DocState.VistaEmpresa = true;
            fraAptdo->show();
            PicApdto->show();
            PicGen->show();
            fraGeneral->hide();
            marcarCabecera(1);
            if (!DocState.CarpetaPrivada.isEmpty()) {
                const bool cliente = !DocState.NifCliente.isEmpty();
                Lbldes->setText(lbldes(QStringLiteral("Documentos del Nif")) + QLatin1Char(' ')
                                + (cliente ? DocState.NifCliente + QStringLiteral(" - ") + DocState.NomCliente
                                           : DocState.NifEmpresa + QStringLiteral(" - ") + DocState.NomEmpresa));
                LblEmp->setText(DocState.NomEmpresa);
                IniciarArbol(Treex);
            } else {
                SSTab->tabBar()->hide();
                LblTitemp->hide();
                LblEmp->hide();
            }
            if (Tree->topLevelItemCount() > 0)
                clicRaiz(Tree, QStringLiteral("P"));
            else if (Treex->topLevelItemCount() > 0)
                clicRaiz(Treex, QStringLiteral("X"));
        }
        TraducirFormulario(this, true);
        setWindowTitle(LblTit->text());
        // The combo is rebuilt. Letter G lists each application MiraP reports installed (none
        // without MiraP); any other letter lists only its own entry, so "N" leaves just "N -
        // Nóminas y SS". A letter with no entry, such as R, leaves the combo empty, and the hook
        // is not called.
        CmbApli->clear();
        const QString letra = DocState.LetraAplicacion;
        const struct
        {
            const char *texto;
            const char *letra;
            int programa;
        } apps[] = {{"F - Facturación", "F", 2}, {"O - Módulos/Est. Dir.", "O", 1}, {"N - Nóminas y SS", "N", 3},
                    {"C - Contabilidad", "C", 5}};
        for (const auto &a : apps) {
            const bool instalado = enlacesDocumentos().MiraP && enlacesDocumentos().MiraP(a.programa);
            if (letra == QLatin1String(a.letra) || (letra == QLatin1String("G") && instalado))
                CmbApli->addItem(QString::fromUtf8(a.texto));
        }
        if (CmbApli->count() > 0) {
            CmbApli->setCurrentIndex(0);
            if (enlacesDocumentos().CmbApli_Click) enlacesDocumentos().CmbApli_Click(*this);
        }
        // the keys go to the window from the start (Esc, F1)
        arbolDe(ArbolActivo)->setFocus();
    } catch (const BvError &e) {
        errorDeCarga(e.numero(), e.descripcion());
    } catch (const std::exception &e) {
        errorDeCarga(0, QString::fromLocal8Bit(e.what()));
    }
}

// Letter G keeps the combo visible for the user and stops here. Any other letter selects its
// entry, hides the combo and copies company and client from DocState. A client opens the client
// view through its hook; otherwise a company code opens the company view.
void frmDocumentos::Form_Activate()
{
    m_activado = true;
    if (DocState.LetraAplicacion == QLatin1String("G")) return;
    for (int i = 0; i < CmbApli->count(); ++i)
        if (CmbApli->itemText(i).startsWith(DocState.LetraAplicacion)) {
            CmbApli->setCurrentIndex(i);
            break;
        }
    CmbApli->hide();
    txtRegimen->hide();
    LblRegimen->hide();
    // A code that reads as 0, such as "0000", an empty one or a non-numeric one, leaves the field
    // empty.
    TxtEmp->setText(DocState.CodEmpresa.toLongLong() == 0 ? QString() : DocState.CodEmpresa);
    NifEmpresaElegida = DocState.NifEmpresa;
    txtNifCli->setText(DocState.NifCliente);
    txtNifCli->setTag(DocState.NomCliente);
    LblEmp->setText(DocState.NomEmpresa);
    if (!txtNifCli->text().isEmpty()) {
        PicCli->show();
        if (enlacesDocumentos().lblCli_Click) enlacesDocumentos().lblCli_Click(*this);
    } else if (!TxtEmp->text().isEmpty()) {
        lblAptdo_Click();
    }
}

// With general true, the general tree is rebuilt only when coming from the company view, so a
// second click just resets the description. With general false, the public tree is rebuilt, and so
// are the private tree and the tab bar when there is a private folder; then the first tree with a
// root is loaded.
void frmDocumentos::CambiarVista(bool general)
{
    if (general) {
        if (DocState.VistaEmpresa) {
            DocState.VistaEmpresa = false;
            fraGeneral->show();
            fraAptdo->hide();
            marcarCabecera(0);
            IniciarArbol(TreeGen);
            if (TreeGen->topLevelItemCount() > 0) clicRaiz(TreeGen, QStringLiteral("G"));
        }
        Lbldes->setText(lbldes(QStringLiteral("Documentación general.")));
        return;
    }
    DocState.VistaEmpresa = true;
    fraAptdo->show();
    fraGeneral->hide();
    marcarCabecera(1);
    IniciarArbol(Tree);
    if (!DocState.CarpetaPrivada.isEmpty()) {
        IniciarArbol(Treex);
        SSTab->tabBar()->show();
    }
    SSTab->setCurrentIndex(0);
    Label3->show();
    LblCarpeta->show();
    if (Tree->topLevelItemCount() > 0)
        clicRaiz(Tree, QStringLiteral("P"));
    else if (Treex->topLevelItemCount() > 0)
        clicRaiz(Treex, QStringLiteral("X"));
}

// Makes the node current: its key becomes CarpetaActual, its tree's letter becomes ArbolActivo,
// and the file list reloads.
void frmDocumentos::NodeClick(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (!node) return;
    CarpetaActual = claveNodo(node);
    ArbolActivo = tree->property("letra").toString();
    NodoActual = node;
    const QTreeWidgetItem *raiz = tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
    // Borrar Carpeta is disabled while the node's text equals the root's text.
    botonesGen[2]->setEnabled(!raiz || node->text(0) != raiz->text(0));
    CargarFicheros();
}

// Loads the tree's current node, or its root when none is current; an empty tree loads nothing.
void frmDocumentos::GotFocus(QTreeWidget *tree)
{
    QTreeWidgetItem *n = tree->currentItem();
    if (!n && tree->topLevelItemCount() > 0) n = tree->topLevelItem(0);
    if (n) NodeClick(tree, n);
}

// Joins the ticked patterns with ';', adding *.fdf along with the Pdf one: Doc and Pdf ticked give
// "*.Doc;*.Pdf;*.fdf". Nothing ticked gives "*.*", every file.
QString frmDocumentos::PatronTipos() const
{
    QStringList partes;
    for (int i = 0; i < 4; ++i) {
        if (chkTipo[i]->checkState() != Qt::Checked) continue;
        partes << chkTipo[i]->property("Tag").toString();
        if (i == 1) partes << QStringLiteral("*.fdf");
    }
    return partes.isEmpty() ? QStringLiteral("*.*") : partes.join(QLatin1Char(';'));
}

// Refills ListV from CarpetaActual. The list and m_carpetaListada are cleared first, so with no
// current folder the list stays empty and the rename has no folder. More than 30 files bring up a
// progress window, closed at the end. A folder that is not there is reported after the load.
void frmDocumentos::CargarFicheros()
{
    Ocupacion ocupacion(this);
    ListV->vaciar();
    m_carpetaListada.clear();
    bool progreso = false;
    int cuantos = 0;
    if (!CarpetaActual.isEmpty()) {
        m_carpetaListada = CarpetaActual;
        const QList<bv::listado::Fichero> fs = bv::listado::ficheros(CarpetaActual, PatronTipos().split(QLatin1Char(';')));
        cuantos = int(fs.size());
        if (cuantos > 30) {
            MensajeProgreso(true, QStringLiteral("Cargando Ficheros Espere..."), false);
            progreso = true;
        }
        QVector<FilaFichero> filas;
        filas.reserve(cuantos);
        for (const auto &f : fs) filas.append({f.nombre, f.modificado, IndiceIcono(f.nombre)});
        ListV->cargar(std::move(filas));
        if (!QFileInfo(CarpetaActual).isDir())
            MostrarMensaje(QStringLiteral("No se encuentra la carpeta ") + CarpetaActual, 64, QString(), true, 0);
    }
    // Añadir Documento is enabled before HabilitarBotones sets the rest according to whether any
    // files were found.
    botonesDoc[1]->setEnabled(true);
    HabilitarBotones(cuantos > 0, CorreoDisponible);
    // The label shows the current node's key when there is a node, else the folder itself.
    const QString clave = NodoActual ? claveNodo(NodoActual) : CarpetaActual;
    LblCarpeta->setText(clave);
    LblCarpeta->setToolTip(clave);
    // Each load sorts by column 1 ascending, undoing any order chosen by clicking a header.
    ListV->ordenar(1, Qt::AscendingOrder);
    if (progreso) MensajeProgreso(false, QString(), true);
}

// The direction flips from the list's current order, whichever column is clicked: right after a
// load (ascending), a click on column 0 sorts it descending.
void frmDocumentos::ColumnClick(int columna)
{
    ListV->ordenar(columna, ListV->ordenActual() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// A trailing '%' is dropped from text of two or more characters, so "ab%" searches for "ab", while
// "%" alone stays as typed.
void frmDocumentos::BuscarTecleado()
{
    QString t = txtBus->text();
    if (t.size() > 1 && t.endsWith(QLatin1Char('%'))) {
        t.chop(1);
        txtBus->setText(t);
    }
    BuscarEnFicheros(t, ListV);
}

// A click away from the tabs (-1) is ignored. The private tab hides the folder label; either way
// the chosen tree's root is loaded.
void frmDocumentos::SSTab_Click(int pestana)
{
    if (pestana < 0) return;
    SSTab->setCurrentIndex(pestana);
    const bool privado = pestana == 1;
    Label3->setVisible(!privado);
    LblCarpeta->setVisible(!privado);
    clicRaiz(privado ? Treex : Tree, privado ? QStringLiteral("X") : QStringLiteral("P"));
}

void frmDocumentos::lblAptdo_Click()
{
    Ocupacion ocupacion(this);
    if (enlacesDocumentos().TxtEmp_Intro) enlacesDocumentos().TxtEmp_Intro(*this);
}

// The company lookup runs first. Without a company code, the client header is hidden and the
// client NIF cleared. Otherwise the chooser hook fills txtNifCli. A chosen NIF that
// ActualizarSesion accepts, or any chosen NIF when that hook is not set, switches to the company
// view described by that client and marks the Cliente header.
void frmDocumentos::CmdCli_Click()
{
    Ocupacion ocupacion(this);
    lblAptdo_Click();
    if (TxtEmp->text().isEmpty()) {
        PicCli->hide();
        txtNifCli->clear();
        return;
    }
    if (enlacesDocumentos().ElegirCliente) enlacesDocumentos().ElegirCliente(*this);
    const QString nif = txtNifCli->text();
    if (nif.isEmpty()) return;
    if (enlacesDocumentos().ActualizarSesion && !enlacesDocumentos().ActualizarSesion(*this, nif))
        return;  // refused: the window stays on what it shows
    CambiarVista(false);
    Lbldes->setText(lbldes(QStringLiteral("Documentos del Nif: ") + nif + QLatin1Char(' ') + txtNifCli->tag()));
    marcarCabecera(2);
}

// Counts nested commands: the first sets the "ocupado" property and the last one to end clears it,
// so a command inside another keeps the window busy until both finish.
frmDocumentos::Ocupacion::Ocupacion(frmDocumentos *w) : w(w)
{
    if (w->m_ocupado++ == 0) w->setProperty("ocupado", true);
    w->m_escPulsada = false;  // a press before the command is not the one its dialogs release
}

frmDocumentos::Ocupacion::~Ocupacion()
{
    if (--w->m_ocupado == 0) w->setProperty("ocupado", false);
}

// Closes the window unless a command is running. The frame is the last loaded form, other than
// this one, named Frmini1. Inside an MDI sub-window, it is the sub-window that closes. salir is
// emitted only after the close has gone ahead.
void frmDocumentos::Cmdsal_Click()
{
    if (ocupado()) return;  // a command's dialog or progress window is still open
    QWidget *marco = nullptr;
    for (QWidget *w : bv::loadedForms())
        if (w != this && w->objectName().compare(QLatin1String("Frmini1"), Qt::CaseInsensitive) == 0) marco = w;
    QWidget *ventana = this;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) ventana = sub;
    // The frame asks its question (only when windows other than this one are loaded) before
    // anything closes: "No" keeps this window open, never an empty frame.
    bv::unregisterForm(this);
    if (marco && !marco->close()) {
        // Registered again, so the window still counts as loaded while it stays open.
        bv::registerForm(this);
        return;
    }
    ventana->close();
    emit salir();
}

// The numbers match the bar: 1 add, 2 delete, 4 open, 5 export, 7 mail through its hook, 9 new.
// The separators 3, 6 and 8 never call in, and any other number does nothing.
void frmDocumentos::Tooldocu_ButtonClick(int boton)
{
    Ocupacion ocupacion(this);
    switch (boton) {
    case 1: ImportarDocumentos(); break;
    case 2: BorrarDocumentos(); break;
    case 4: AbrirSeleccionado(); break;
    case 5: ExportarFicheros(); break;
    case 7:
        if (enlacesDocumentos().EnviarDocumentos) enlacesDocumentos().EnviarDocumentos(*this);
        break;
    case 9: NuevoDocumento(); break;
    default: break;
    }
}

// First reloads the visible tree's node, so the command works on that tree's folder; then 1 adds a
// folder and 2 deletes one.
void frmDocumentos::ToolGen_ButtonClick(int boton)
{
    Ocupacion ocupacion(this);
    if (fraGeneral->isVisible())
        GotFocus(TreeGen);
    else if (SSTab->currentIndex() == 1)
        GotFocus(Treex);
    else
        GotFocus(Tree);
    if (boton == 1) AnadirCarpeta();
    if (boton == 2) BorrarCarpeta();
}

QStringList frmDocumentos::ficherosSeleccionados() const
{
    return ListV->nombresSeleccionados();
}

// Esc is only recorded on press and acted on at release; a repeated press does not set the flag.
void frmDocumentos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (!e->isAutoRepeat()) m_escPulsada = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

// Ocupacion clears the flag when each command starts, so an Esc that closes a command's dialog
// does not also close this window. F1 runs the help hook with the window marked busy.
void frmDocumentos::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // The release of an Esc that closed a question or dialog is not this window's.
        if (e->isAutoRepeat() || !m_escPulsada) return;
        m_escPulsada = false;
        Cmdsal_Click();
        return;
    }
    if (e->key() == Qt::Key_F1) {
        Ocupacion ocupacion(this);
        if (enlacesDocumentos().MostrarAyuda) enlacesDocumentos().MostrarAyuda(*this);
        return;
    }
    QWidget::keyReleaseEvent(e);
}

// Mouse releases on the General and Empresa headers (label or frame) and on the Cliente label
// switch the view; the Cliente label first picks a client when none is set. Enter in the search
// box opens the selection, and other key releases search again. The trees load on keyboard focus
// and pass Enter on to the list.
bool frmDocumentos::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == lblGeneral || o == PicGen) {
            CambiarVista(true);
            return true;
        }
        if (o == lblAptdo || o == PicApdto) {
            lblAptdo_Click();
            return true;
        }
        if (o == lblCli) {
            if (txtNifCli->text().isEmpty())
                CmdCli_Click();
            else if (enlacesDocumentos().lblCli_Click)
                enlacesDocumentos().lblCli_Click(*this);
            return true;
        }
    }
    if (o == CmbApli && e->type() == QEvent::KeyPress && enlacesDocumentos().CmbApli_KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter reaches the hook as 13 and other keys as their Qt key codes; a true answer
        // swallows the key.
        const int tecla = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13 : k->key();
        if (enlacesDocumentos().CmbApli_KeyPress(*this, tecla)) return true;
    }
    if (o == txtBus) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                AbrirSeleccionado();
                return true;
            }
        } else if (e->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(e);
            // The search runs on release, once the box holds the new text; Esc, F1 and Enter are
            // left out.
            if (k->key() != Qt::Key_Escape && k->key() != Qt::Key_F1 && k->key() != Qt::Key_Return
                && k->key() != Qt::Key_Enter)
                BuscarTecleado();
        }
    }
    if (auto *t = qobject_cast<QTreeWidget *>(o); t && (t == Tree || t == Treex || t == TreeGen)) {
        if (e->type() == QEvent::FocusIn) {
            const auto razon = static_cast<QFocusEvent *>(e)->reason();
            // Only keyboard focus loads here; a mouse focus is left to itemClicked.
            if (razon == Qt::TabFocusReason || razon == Qt::BacktabFocusReason || razon == Qt::ShortcutFocusReason)
                GotFocus(t);
        } else if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                ListV->setFocus();
                return true;
            }
        }
    }
    if (o == PicDocu && e->type() == QEvent::FocusIn) {
        // Each time PicDocu gains focus, the Plantillas label switches between grey and red.
        const bool gris = LblPlan->styleSheet().contains(QLatin1String("#c0c0c0"));
        LblPlan->setStyleSheet(gris ? QStringLiteral("color: #ff0000") : QStringLiteral("color: #c0c0c0"));
    }
    return QWidget::eventFilter(o, e);
}
