/*
 * Builds the launcher that sits maximised, without a frame, in the main window's MDI area. It has
 * three parts: a left menu of clickable entries, a web view of the portal with five navigation
 * buttons, and a panel for two notices. g_launcher tracks the one current instance, which
 * instance(), the dressing-area callback and the hooks set by instalarLanzador all read. The
 * portal page gets a script that sends double clicks through a web channel to HTML_ondblclick,
 * which starts programs by tile id. Menu entries lead to AbrirPrograma (the year dialog, then the
 * start), to shell hooks for settings, wizards and users, or to documents and folders whose paths
 * come from an ini file.
 */
#include "frmbase.h"

#include "appstate.h"
#include "basedatos.h"
#include "bvbotbar7.h"
#include "comprobacion.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "conversion.h"
#include "ejecucion.h"
#include "ficini.h"
#include "formularios.h"
#include "frmano.h"
#include "frmconfi.h"
#include "frmini1.h"
#include "ganchos.h"
#include "iconstore.h"
#include "lanzador.h"
#include "mensajes.h"
#include "paths.h"
#include "scrambler.h"
#include "shelldb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QShortcut>
#include <QMdiSubWindow>
#include <QQuickWidget>
#include <QPainter>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <unistd.h>

using bv::oleColor;
using bv::twips;

namespace {

// QPointer clears itself when the launcher is destroyed, and the destructor clears it too, so
// instance() returns null afterwards.
QPointer<FrmBase> g_launcher;

// Loaded in the portal when a support double click finds no local remote program.
const QString kMakerDownload =
    QStringLiteral("https://www.brivane.es/archivos/utilidades/RemotoBrivane.exe");
// The partner's traffic-management program.

// The script every portal page gets: double clicks and context menus go to the launcher.
const char kPortalScript[] = R"JS(
(function () {
    var bridge = null;
    var connecting = false;
    // One channel per page: a second one on the same transport would take the first one's
    // answers.
    function connect() {
        if (bridge || connecting || typeof QWebChannel === 'undefined' || typeof qt === 'undefined') return;
        connecting = true;
        new QWebChannel(qt.webChannelTransport, function (channel) { bridge = channel.objects.bv; });
    }
    connect();
    document.addEventListener('DOMContentLoaded', connect);
    document.addEventListener('dblclick', function (e) {
        var el = document.activeElement;
        var id = (el && el !== document.body && el !== document.documentElement) ? el.id : '';
        if (!id) {
            for (var t = e.target; t && t.nodeType === 1; t = t.parentElement)
                if (t.id) { id = t.id; break; }
        }
        connect();
        if (bridge) bridge.dblclick(id || '');
        e.preventDefault();
        return false;
    }, true);
    document.addEventListener('contextmenu', function (e) { e.preventDefault(); return false; }, true);
})();
)JS";

// Draws a square picture of the given side, filled with bg, with the text in bold at two thirds of
// the side (16 pixels at the default 24). The navigation buttons use it for their normal and hover
// pictures.
QPixmap glyph(const QString &text, const QColor &fg, const QColor &bg, int size = 24)
{
    QPixmap pm(size, size);
    pm.fill(bg);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

// Draws a 16 x 16 coloured disc with a white mark, for the hidden result pictures.
QPixmap dot(const QColor &c, const QString &mark)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(130));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, mark);
    return pm;
}

// Draws a shackle arc over a rounded body, for the lock entry in the menu.
QPixmap lockPicture()
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x70, 0x44, 0x4a), 2));
    p.drawArc(QRectF(5, 2, 8, 10), 0, 180 * 16);
    p.setBrush(QColor(0xd8, 0xa0, 0x30));
    p.setPen(QColor(0x80, 0x5a, 0x10));
    p.drawRoundedRect(QRectF(3, 8, 12, 9), 2, 2);
    return pm;
}

QString machineFile()
{
    // The machine's ini file. It holds the internet flag, the start program and the paths of the
    // partner program and of Otros.
    return QStringLiteral("c:\\dedazire\\VurUdo.ini");
}

QString shared()
{
    // The shared settings file, which holds the account user and the application lock.
    return bv::paths::sharedSettingsFile();
}

} // namespace

namespace bv {

QString usuarioCuenta()
{
    // Any BvError reads as no account user, so direccionInicio leaves usu out.
    try {
        return LeerIni(QStringLiteral("Confi"), QStringLiteral("UsuCuenta"), shared());
    } catch (const BvError &) {
        return {};
    }
}

void prepararNavegador()
{
    // When the process runs as root and the variable is not already set, it is set to "1" so the
    // web engine starts without its sandbox.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt requires this attribute before the application object exists, so this function must run
    // first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void instalarLanzador()
{
    ShellHooks &h = shellHooks();
    // Does nothing while a launcher exists. The new one attaches itself to the main window's MDI
    // area in its constructor.
    h.showLauncher = [](Frmini1 *main) {
        if (FrmBase::instance())
            return;
        new FrmBase(main);
    };
    // The web engine starts with its first profile, a good part of a second.
    h.prepareLauncher = [] { QWebEngineProfile::defaultProfile(); };
    // The portal's web view is drawn through the toolkit's texture compositing. A window that
    // gets its first child drawn that way once it is on screen has its native window made
    // again: the desktop sees a second window mapped and the first one go, and the window
    // manager's state (maximised) is lost. A hidden child of the kind the web view draws with,
    // there from the first show, makes the first native window the right one.
    h.prepareMainWindow = [](Frmini1 *main) {
        // The surface is created only once; a second call finds it by its object name among the
        // direct children.
        if (main->findChild<QQuickWidget *>(QStringLiteral("SuperficieLanzador"), Qt::FindDirectChildrenOnly))
            return;
        auto *surface = new QQuickWidget(main);
        surface->setObjectName(QStringLiteral("SuperficieLanzador"));
        surface->hide();
    };
    h.launcherHome = [] {
        if (FrmBase *b = FrmBase::instance())
            b->Opciones(4);
    };
    // The hook's int code is narrowed to the launcher's program code type.
    h.launchProgram = [](int code) { LanzarPrograma(quint8(code)); };
}

} // namespace bv

QPixmap FrmBase::imagenResultado(bool ok, int lado)
{
    // Prefers the launcher's hidden Imgbien or ImgErr picture when one exists and is not empty.
    if (FrmBase *base = instance()) {
        const QLabel *img = ok ? base->Imgbien : base->ImgErr;
        if (img && !img->pixmap().isNull())
            return img->pixmap();
    }
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ok ? QColor(0x2e, 0x9d, 0x3a) : QColor(0xc6, 0x28, 0x28));
    p.drawEllipse(QRectF(0.5, 0.5, lado - 1, lado - 1));
    p.setPen(Qt::white);
    QFont f = p.font();
    // With no such picture, draws a disc of side lado with a check mark or an exclamation mark, in
    // a font of 11/16 of the side (11 pixels at 16).
    f.setPixelSize(lado * 11 / 16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, lado, lado), Qt::AlignCenter, ok ? QStringLiteral("✓") : QStringLiteral("!"));
    return pm;
}

FrmBase *FrmBase::instance()
{
    return g_launcher;
}

FrmBase::FrmBase(Frmini1 *main, QWidget *parent) : QWidget(parent), m_main(main)
{
    // Set before anything else, because the dressing callback, the hooks and imagenResultado reach
    // the launcher through instance().
    g_launcher = this;
    setObjectName(QStringLiteral("FrmBase"));
    setWindowTitle(QStringLiteral("Brivane - Acceso"));
    bv::registerForm(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, oleColor(0x00F2F5F6));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    // The three parts are built before Form_Load runs, since the load fills the labels and the
    // timer created here.
    buildMenu();
    buildPortal();
    buildPanel();
    // Esc anywhere in the launcher, the portal page included (its view keeps the keys it is
    // given), is the close request.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { Opciones(5); },
                              Qt::WidgetWithChildrenShortcut);
    esc->setObjectName(QStringLiteral("EscLanzador"));

    TimerSegundoPlano = new QTimer(this);
    TimerSegundoPlano->setObjectName(QStringLiteral("TimerSegundoPlano"));
    // The background check runs once, 2000 ms after Form_Load starts it, with an empty Tag.
    TimerSegundoPlano->setInterval(2000);
    TimerSegundoPlano->setSingleShot(true);
    TimerSegundoPlano->setProperty("Tag", QString());
    connect(TimerSegundoPlano, &QTimer::timeout, this, &FrmBase::TimerSegundoPlano_Timer);

    // With a main window, the launcher becomes a frameless, maximised MDI subwindow. Filtering the
    // subwindow's events lets eventFilter swallow clicks while the launcher is disabled. Without a
    // main window, the launcher only gets a default size.
    if (main) {
        QMdiSubWindow *sub = main->mdiArea->addSubWindow(this, Qt::FramelessWindowHint);
        sub->setObjectName(QStringLiteral("FrmBaseVentana"));
        sub->installEventFilter(this);
        main->setLauncher(this);
        resize(main->width() - twips(190), main->height() - twips(870));
        sub->showMaximized();
    } else {
        resize(1000, 680);
    }
    // Other forms are placed over the web view. For a child form, the callback returns the view's
    // rectangle in the parent's coordinates; for a top-level or null form, it returns global
    // coordinates. With no launcher or view it returns an empty rectangle.
    bv::setDressingArea([](QWidget *form) -> QRect {
        FrmBase *b = FrmBase::instance();
        if (!b || !b->WebBrowser1)
            return {};
        const QPoint global = b->WebBrowser1->mapToGlobal(QPoint(0, 0));
        QWidget *parent = form ? form->parentWidget() : nullptr;
        const QPoint origin = (form && !form->isWindow() && parent) ? parent->mapFromGlobal(global)
                                                                    : global;
        return QRect(origin, b->WebBrowser1->size());
    });
    Form_Load();
}

FrmBase::~FrmBase()
{
    // The internet flag of this run is kept for the next start.
    try {
        // Any exception is swallowed, so destruction always completes.
        GrabarIni(QStringLiteral("Confi"), QStringLiteral("ConInter"), appState().ConInter,
                  machineFile());
    } catch (...) {
    }
    // Clears the pointer only when it still refers to this launcher, so a newer launcher stays
    // tracked.
    if (g_launcher == this)
        g_launcher = nullptr;
}

void FrmBase::buildMenu()
{
    PicMenu = new QWidget(this);
    PicMenu->setObjectName(QStringLiteral("PicMenu"));
    PicMenu->setAutoFillBackground(true);
    QPalette white = PicMenu->palette();
    white.setColor(QPalette::Window, Qt::white);
    PicMenu->setPalette(white);
    Shborde = new QFrame(PicMenu);
    Shborde->setObjectName(QStringLiteral("Shborde"));
    Shborde->setFrameShape(QFrame::Box);
    Shborde->setStyleSheet(QStringLiteral("QFrame#Shborde { border: 1px solid #d6dbe3; }"));

    Label5 = new QLabel(PicMenu);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont title(QStringLiteral("Trebuchet MS"));
    title.setPointSizeF(14.25);
    title.setBold(true);
    Label5->setFont(title);
    Label5->setStyleSheet(QStringLiteral("color: %1").arg(oleColor(0x0070444A).name()));
    Label5->setGeometry(twips(420), 8, 120, 26);
    imgBloqueo = new QLabel(PicMenu);
    imgBloqueo->setObjectName(QStringLiteral("imgBloqueo"));
    imgBloqueo->setPixmap(lockPicture());
    imgBloqueo->setToolTip(QStringLiteral("Bloquear las aplicaciones"));
    imgBloqueo->setCursor(Qt::PointingHandCursor);
    imgBloqueo->setGeometry(160, 12, 18, 18);
    imgBloqueo->installEventFilter(this);

    QFont headFont(QStringLiteral("Tahoma"));
    headFont.setPointSizeF(8.25);
    headFont.setBold(true);
    QFont entryFont(QStringLiteral("Tahoma"));
    entryFont.setPointSizeF(8.25);

    // y is the top of the next row. A heading adds 6 before its band and 22 after it, and each
    // entry adds one entry height.
    int y = 44;
    auto heading = [&](const QString &text, const QPixmap &pic) {
        y += 6;
        auto *band = new QLabel(PicMenu);
        band->setGeometry(4, y, twips(2880) - 8, 20);
        band->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                           "stop:0 #e4ecf6, stop:1 #ffffff);"));
        auto *img = new QLabel(PicMenu);
        img->setPixmap(pic);
        img->setGeometry(8, y + 2, 16, 16);
        auto *l = new QLabel(text, PicMenu);
        l->setFont(headFont);
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(oleColor(0x00BF7911).name()));
        l->setGeometry(28, y, twips(2880) - 30, 20);
        y += 22;
    };
    auto entry = [&](const char *name, const QString &text, const QPixmap &pic) {
        auto *l = new BvLabel7(PicMenu);
        l->setObjectName(QString::fromLatin1(name));
        l->SetFont(entryFont);
        l->SetForeColor(0x00A26243);
        l->SetTexto(text);
        if (!pic.isNull())
            l->SetPicture(pic);
        l->setGeometry(twips(420), y, twips(2340), twips(330));
        y += twips(330);
        return l;
    };
    using bv::IconStore;
    heading(QStringLiteral("Configuración"), IconStore::imgLbot2(1));
    LblConfi = entry("LblConfi", QStringLiteral("Datos de instalación"), IconStore::imgLbot2(1));
    LblUsu = entry("LblUsu", QStringLiteral("Usuarios"), IconStore::imgLbot2(2));
    heading(QStringLiteral("Acceso Programas"), IconStore::stripIcon(5));
    LblEmp = entry("LblEmp", QStringLiteral("Empresas"), IconStore::stripIcon(5));
    LblOsi = entry("LblOsi", QStringLiteral("Estimación"), {});
    LblFac = entry("LblFac", QStringLiteral("Facturación"), {});
    LblNom = entry("LblNom", QStringLiteral("Nóminas y SS"), {});
    LblRen = entry("LblRen", QStringLiteral("Renta"), {});
    LblCon = entry("LblCon", QStringLiteral("Contabilidad"), {});
    LblKv63 = entry("LblKv63", FrmConfi::programaKv63(), IconStore::stripIcon(8));
    heading(QStringLiteral("Copias Seguridad"), IconStore::imgLbot2(3));
    LblHacer = entry("LblHacer", QStringLiteral("Hacer"), IconStore::imgLbot2(3));
    LblRecup = entry("LblRecup", QStringLiteral("Recuperar"), IconStore::imgLbot2(4));
    heading(QStringLiteral("Utilidades"), IconStore::imgLbot2(6));
    LblAge = entry("LblAge", QStringLiteral("Agenda"), IconStore::imgLbot2(5));
    LblActu = entry("LblActu", QStringLiteral("Actualizador"), IconStore::imgLbot2(6));
    LblDoc = entry("LblDoc", QStringLiteral("Documentación"), IconStore::imgLbot2(11));
    lblFicCli = entry("lblFicCli", QStringLiteral("Ficha Cliente"), IconStore::imgLbot2(12));
    LblOtros = entry("LblOtros", QStringLiteral("Otros"), IconStore::stripIcon(7));
    LblAyuda = entry("LblAyuda", QStringLiteral("Ayuda"), IconStore::stripIcon(4));
    // Hidden until Form_Load shows it for a collaborator.
    LblKv63->hide();

    const std::pair<BvLabel7 *, void (FrmBase::*)()> clicks[] = {
        {LblConfi, &FrmBase::LblConfi_Click}, {LblUsu, &FrmBase::LblUsu_Click},
        {LblEmp, &FrmBase::LblEmp_Click},     {LblOsi, &FrmBase::LblOsi_Click},
        {LblFac, &FrmBase::LblFac_Click},     {LblNom, &FrmBase::LblNom_Click},
        {LblRen, &FrmBase::LblRen_Click},     {LblCon, &FrmBase::LblCon_Click},
        {LblKv63, &FrmBase::LblKv63_Click},   {LblHacer, &FrmBase::LblHacer_Click},
        {LblRecup, &FrmBase::LblRecup_Click}, {LblAge, &FrmBase::LblAge_Click},
        {LblActu, &FrmBase::LblActu_Click},   {LblDoc, &FrmBase::LblDoc_Click},
        {lblFicCli, &FrmBase::lblFicCli_Click}, {LblOtros, &FrmBase::LblOtros_Click},
        {LblAyuda, &FrmBase::LblAyuda_Click},
    };
    // Connects each entry's click to its own member slot from the table.
    for (const auto &[label, slot] : clicks)
        connect(label, &BvLabel7::clicked, this, slot);

    // Hidden pictures that other windows borrow.
    auto hidden = [this](const char *name, const QPixmap &pm) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setPixmap(pm);
        l->hide();
        return l;
    };
    // Imgbien and ImgMal mark installed and missing programs in Form_Load; Imgbien and ImgErr are
    // lent out by imagenResultado.
    ImgCor = hidden("ImgCor", dot(QColor(0x2e, 0x9d, 0x3a), QStringLiteral("•")));
    ImgErr = hidden("ImgErr", dot(QColor(0xc6, 0x28, 0x28), QStringLiteral("!")));
    Imgbien = hidden("Imgbien", dot(QColor(0x2e, 0x9d, 0x3a), QStringLiteral("✓")));
    ImgMal = hidden("ImgMal", dot(QColor(0xc6, 0x28, 0x28), QStringLiteral("✕")));
}

void FrmBase::buildPortal()
{
    Image11 = new QLabel(this);
    Image11->setObjectName(QStringLiteral("Image11"));
    Image11->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                                          "stop:0 #fdfdfe, stop:1 #d7e4f3);"));
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);

    m_bridge = new bv::PortalBridge(this);
    m_channel = new QWebChannel(this);
    // The object is registered as "bv", the name the page script reads from channel.objects.
    m_channel->registerObject(QStringLiteral("bv"), m_bridge);
    QWebEnginePage *page = WebBrowser1->page();
    // The channel and the injected script both use ApplicationWorld, so the script can reach
    // qt.webChannelTransport.
    page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    QString source;
    // Qt's qwebchannel.js resource is put before the page script. If it cannot be opened,
    // QWebChannel stays undefined, and the script's connect() does nothing.
    QFile js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (js.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(js.readAll());
    source += QString::fromUtf8(kPortalScript);
    QWebEngineScript script;
    script.setName(QStringLiteral("bvportal"));
    script.setSourceCode(source);
    // Injected into the top frame at document creation, so every portal page gets it before its
    // own scripts run.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
    connect(m_bridge, &bv::PortalBridge::doubleClicked, this,
            [this](const QString &id) { HTML_ondblclick(id); });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A failed load gives its HTTP code, or its error code, or -1 when that code is 0. A
        // successful load with an HTTP code of 400 or more, such as 404, also counts as failed.
        // Any nonzero status stops the wait for the portal and goes to WebBrowser1_NavigateError.
        int status = 0;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            status = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                         ? info.errorCode()
                         : (info.errorCode() ? info.errorCode() : -1);
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                 info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                 info.errorCode() >= 400)
            status = info.errorCode();
        if (status != 0) {
            m_esperandoPortal = false;
            WebBrowser1_NavigateError(info.url(), status);
        } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && m_esperandoPortal &&
                   !info.url().isLocalFile()) {
            // The portal answered: now the panel may say so.
            m_esperandoPortal = false;
            setConnectionPanel(true);
        }
    });

    // Each button's member field, object name, left edge in twips, glyph, and the Opciones code
    // its click sends.
    struct Button {
        Bvbotbar7 **member;
        const char *name;
        int left;
        QString glyph;
        int option;
    };
    const Button buttons[] = {
        {&Bvbotbar72, "Bvbotbar72", 3030, QStringLiteral("◀"), 1},
        {&Bvbotbar71, "Bvbotbar71", 3817, QStringLiteral("▶"), 2},
        {&Bvbotbar73, "Bvbotbar73", 4604, QStringLiteral("⟳"), 3},
        {&Bvbotbar74, "Bvbotbar74", 5391, QStringLiteral("⌂"), 4},
        {&Bvbotbar75, "Bvbotbar75", 6180, QStringLiteral("✕"), 5},
    };
    for (const Button &b : buttons) {
        auto *w = new Bvbotbar7(this);
        w->setObjectName(QString::fromLatin1(b.name));
        // Option 5, the close button, is drawn in red; the other four are blue.
        const QColor fg = b.option == 5 ? QColor(0xb0, 0x30, 0x30) : QColor(0x2d, 0x5c, 0x96);
        w->setPicture(glyph(b.glyph, fg, QColor(0xe9, 0xf0, 0xf8)));
        w->setPictureOver(glyph(b.glyph, fg.darker(120), QColor(0xff, 0xe8, 0xa8)));
        w->setGeometry(twips(b.left), twips(30), twips(525), twips(480));
        const int option = b.option;
        connect(w, &Bvbotbar7::clicked, this, [this, option] { Opciones(option); });
        *b.member = w;
    }
}

void FrmBase::buildPanel()
{
    PicMen = new QFrame(this);
    PicMen->setObjectName(QStringLiteral("PicMen"));
    PicMen->resize(twips(4935), twips(990));
    // The navy panel is drawn as its edge around the light frame: the hover labels take the
    // background of the widget that holds them, and must read on the light one.
    PicMen->setAutoFillBackground(true);
    PicMen->setFrameShape(QFrame::Box);
    PicMen->setFrameShadow(QFrame::Plain);
    PicMen->setLineWidth(2);
    QPalette panelPal = PicMen->palette();
    panelPal.setColor(QPalette::Window, oleColor(0x00FDF2EA));
    panelPal.setColor(QPalette::WindowText, oleColor(0x00800000));
    PicMen->setPalette(panelPal);
    auto *inner = new QFrame(PicMen);
    inner->setObjectName(QStringLiteral("PicMenFondo"));
    // The inner frame is inset 2 pixels at the sides and sits below the 6-pixel top strip.
    inner->setGeometry(2, 6, PicMen->width() - 4, PicMen->height() - 8);
    inner->setStyleSheet(QStringLiteral("QFrame#PicMenFondo { background: %1; }")
                             .arg(oleColor(0x00FDF2EA).name()));
    auto *strip = new QLabel(PicMen);
    strip->setGeometry(0, 0, PicMen->width(), 6);
    strip->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                        "stop:0 #1f3f8f, stop:1 #6d8fd0);"));
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPointSize(9);
    auto label = [&](const char *name, const QString &text, int picture) {
        auto *l = new BvLabel7(PicMen);
        l->setObjectName(QString::fromLatin1(name));
        l->setAutoFillBackground(true);
        QPalette light = l->palette();
        light.setColor(QPalette::Window, oleColor(0x00FDF2EA));
        l->setPalette(light);
        l->SetFont(f);
        l->SetForeColor(0x00964B24);
        l->SetTexto(text);
        l->SetPicture(bv::IconStore::imgLbot2(picture));
        // The width is at least twips(4095), or the panel width less twips(400) when that is
        // larger.
        l->setGeometry(twips(300), twips(200), qMax(twips(4095), PicMen->width() - twips(400)),
                       twips(330));
        // Both notices share this rectangle and start hidden, as does the panel.
        l->hide();
        return l;
    };
    LblCop = label("LblCop", QStringLiteral("Lleva más de 10 días sin hacer una copia"), 3);
    LblAvi = label("LblAvi", QStringLiteral("Existen nuevas actualizaciones disponibles"), 6);
    // The backup notice opens the copy wizard after the permission check, and the update notice
    // acts as the Actualizador entry.
    connect(LblCop, &BvLabel7::clicked, this, [this] { AbrirCopias(true); });
    connect(LblAvi, &BvLabel7::clicked, this, &FrmBase::LblActu_Click);
    PicMen->hide();
}

void FrmBase::Form_Load()
{
    AppState &s = appState();
    // 2. The lock picture only with login at start.
    imgBloqueo->setVisible(PedirUsuario());
    // 3. Account user.
    UsuarioCuenta = bv::usuarioCuenta();
    // 4. Title.
    const bool colaborador = !s.Colaborador.empresa.isEmpty();
    Label5->setText(colaborador ? QStringLiteral("KV63") : QStringLiteral("BRIVANE"));
    // 5. Program pictures and the tray menu's program items.
    const std::pair<BvLabel7 *, int> programs[] = {
        {LblOsi, 1}, {LblFac, 2}, {LblNom, 3}, {LblRen, 4}, {LblCon, 5}};
    for (const auto &[label, code] : programs)
        label->SetPicture(ProgramaInstalado(quint8(code)) ? Imgbien->pixmap() : ImgMal->pixmap());
    if (m_main) {
        QAction *items[] = {m_main->mnuEst, m_main->mnuFac, m_main->mnuNom, m_main->mnuRen,
                            m_main->mnuCon};
        // The main window's program actions follow the same order, code minus one, and are hidden
        // for programs that are not installed.
        for (int i = 0; i < 5; ++i)
            items[i]->setVisible(ProgramaInstalado(quint8(i + 1)));
    }
    // 6. Internet flag.
    try {
        s.ConInter = LeerIni(QStringLiteral("Confi"), QStringLiteral("ConInter"), machineFile());
    } catch (const BvError &) {
        // A failed read leaves the flag empty, which Opciones treats as offline because only "S"
        // counts as online.
        s.ConInter.clear();
    }
    // 7. Partner program.
    LblKv63->setVisible(colaborador);
    // 8. Hint.
    if (m_main && m_main->panel(2))
        m_main->panel(2)->setText(QStringLiteral("Seleccione la opción deseada del menú izquierdo"));
    // 9. Background check in two seconds.
    TimerSegundoPlano->start();
    // 10, 11.
    OcultarOpcionesSinBase();
    LanzarAgendaAvisos();
}

void FrmBase::OcultarOpcionesSinBase()
{
    try {
        // Only a BvError from the check hides the five entries that need the database; a normal
        // return leaves them shown.
        ExisteBaseDatos(QStringLiteral("Brivane"), appState().Conexiones.Master);
    } catch (const BvError &) {
        for (BvLabel7 *l : {LblUsu, LblEmp, LblAge, LblDoc, lblFicCli})
            l->hide();
    }
}

void FrmBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is redone on every resize, since all positions depend on the launcher's size.
    layoutPortal();
}

void FrmBase::layoutPortal()
{
    PicMenu->setGeometry(twips(-45), twips(15), twips(2880), height() - twips(15));
    Shborde->setGeometry(0, 0, PicMenu->width(), PicMenu->height() - 1);
    const int left = twips(2910), top = twips(570);
    // The view starts to the right of the menu column and below the button strip, and is at least
    // 10 x 10.
    WebBrowser1->setGeometry(left, top, qMax(10, width() - left - twips(60)),
                             qMax(10, height() - top));
    Image11->setGeometry(left, 0, width() - left, top);
    // The gradient behind the buttons is lowered so the buttons stay on top.
    Image11->lower();
    if (PicMen)
        PicMen->move(width() - PicMen->width() - twips(400), height() - PicMen->height() - twips(75));
}

void FrmBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape acts like the close button, option 5.
        Opciones(5);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The frame takes no focus from a click while the launcher is disabled (see eventFilter).
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (event->type() != QEvent::EnabledChange || !sub)
        return;
    // The subwindow's focus policy is saved only when it is not already NoFocus, so a second
    // disable cannot overwrite the saved value; it is restored on enable.
    if (!isEnabled() && sub->focusPolicy() != Qt::NoFocus) {
        m_focoMarco = sub->focusPolicy();
        sub->setFocusPolicy(Qt::NoFocus);
    } else if (isEnabled()) {
        sub->setFocusPolicy(m_focoMarco);
    }
}

bool FrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgBloqueo && event->type() == QEvent::MouseButtonRelease) {
        imgBloqueo_Click();
        return true;
    }
    // While a child window keeps the launcher disabled, a click on the launcher (such as the
    // second half of a double click that opened the child) passes to its frame: the frame
    // would take the focus, come to the front and cover the child. The click goes nowhere, as
    // on any disabled window.
    if (watched == parentWidget() && !isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmBase::navegar(const QUrl &url)
{
    // Records the address and emits the request before the page starts loading.
    m_lastNavigation = url;
    emit navigationRequested(url);
    WebBrowser1->load(url);
}

void FrmBase::navegar(const QString &address)
{
    const QString local = bv::paths::local(address);
    // An address that maps to an existing local file loads as a file URL. Anything else goes
    // through fromUserInput, which adds a scheme to a bare host name.
    if (QFileInfo::exists(local))
        navegar(QUrl::fromLocalFile(local));
    else
        navegar(QUrl::fromUserInput(address));
}

QString FrmBase::direccionInicio() const
{
    const AppState &s = appState();
    QString prg;
    try {
        prg = LeerIni(QStringLiteral("Confi"), QStringLiteral("PrgIni"), machineFile());
    } catch (const BvError &) {
    }
    QString url = s.UrlPortal;
    // For a collaborator, the address is UrlPortal + "?zelt=S", plus "&prg=" and the start program
    // when one is set.
    if (!s.Colaborador.empresa.isEmpty()) {
        url += QStringLiteral("?zelt=S");
        if (!prg.isEmpty())
            url += QStringLiteral("&prg=") + prg;
        return url;
    }
    const QString &cuenta = UsuarioCuenta;
    // With no start program, no account user and no user code, the plain portal address is used.
    if (prg.isEmpty() && cuenta.isEmpty() && s.CodUsu.isEmpty())
        return url;
    url += QLatin1Char('?');
    if (!cuenta.isEmpty())
        url += QStringLiteral("usu=") + cuenta;
    if (!prg.isEmpty() && !cuenta.isEmpty())
        url += QLatin1Char('&');
    if (!prg.isEmpty())
        url += QStringLiteral("prg=") + prg;
    if ((!prg.isEmpty() || !cuenta.isEmpty()) && !s.CodUsu.isEmpty())
        url += QLatin1Char('&');
    // For example, account "c1", program "p" and user "001" give "?usu=c1&prg=p&admin=S". User
    // "002" alone gives "?admin=N".
    url += s.CodUsu == QLatin1String("001") ? QStringLiteral("admin=S") : QStringLiteral("admin=N");
    return url;
}

void FrmBase::NavegarHistorial(bool atras)
{
    if (atras)
        WebBrowser1->back();
    else
        WebBrowser1->forward();
}

void FrmBase::Opciones(int index)
{
    // Codes 1 to 3 do nothing offline. Code 4 navigates home when online, and otherwise asks
    // whether to try again.
    const bool online = appState().ConInter == QLatin1String("S");
    switch (index) {
    case 1:
    case 2:
        if (online)
            NavegarHistorial(index == 1);
        break;
    case 3:
        if (online)
            WebBrowser1->reload();
        break;
    case 4:
        if (!online) {
            // Only answer 6 retries: it runs the internet check and refreshes the notices, but it
            // does not navigate in this branch.
            if (MostrarMensaje(QStringLiteral("No dispone de conexión a internet.\r\n\r\n"
                                              "¿Desea volver a intentarlo?"),
                               36) != 6)
                return;
            bv::callHook(bv::shellHooks().checkInternet);
            ActualizarAvisos(false, true);
        } else {
            navegar(QUrl(direccionInicio()));
        }
        break;
    case 5:
        // The main window's close request: the question, and on yes the close.
        if (m_main)
            m_main->close();
        break;
    default:
        break;
    }
}

bool FrmBase::HTML_ondblclick(const QString &id)
{
    static const QStringList tiles = {QStringLiteral("txtest"), QStringLiteral("txtfac"),
                                      QStringLiteral("txtnom"), QStringLiteral("txtren"),
                                      QStringLiteral("txtcon")};
    // Tile ids map to program codes by position, so "txtnom" gives 3. An unknown id gives 0 and
    // skips this branch.
    const int code = tiles.indexOf(id) + 1;
    if (code > 0) {
        if (!AplicacionBloqueada())
            LanzarPrograma(quint8(code));
        return false;
    }
    // Support ids act only without a collaborator. The local remote program is opened when
    // present, and otherwise the download is loaded in the portal.
    if ((id == QLatin1String("ctl00_soporte") || id == QLatin1String("soporte") ||
         id == QLatin1String("remote")) &&
        appState().Colaborador.empresa.isEmpty()) {
        const QString remoto = QStringLiteral("c:\\dedazire\\remoto\\BrivaneRemoto.exe");
        if (QFileInfo::exists(bv::paths::local(remoto)))
            AbrirDocumento(remoto, 2);
        else
            navegar(QUrl(kMakerDownload));
    }
    // Returns false on every path.
    return false;
}

void FrmBase::imgBloqueo_Click()
{
    bool ok = false;
    QString why;
    try {
        // Stores the encoded "S" under BloqueoApli in the shared file. Both a false return and a
        // BvError count as failure, and the error's description is added when there is one.
        ok = GrabarIni(QStringLiteral("Confi"), QStringLiteral("BloqueoApli"),
                       Codificar(QStringLiteral("S")), shared());
    } catch (const BvError &e) {
        why = e.descripcion();
    }
    if (!ok) {
        // Not locked: say so rather than leave the user believing the programs are locked.
        QString msg = QStringLiteral("No se han podido bloquear las aplicaciones: no se puede "
                                     "escribir en el fichero ")
            + QDir::toNativeSeparators(bv::paths::local(shared()));
        if (!why.isEmpty())
            msg += QStringLiteral("\r\n\r\n") + why;
        MostrarMensaje(msg, 48);
        return;
    }
    // The desktop shows: the manager goes to the notification area.
    bv::minimizarPrincipal();
}

// ---- Menu commands ----

namespace {

void info(const QString &text)
{
    // Shows an information message with the shared icon code 64.
    MostrarMensaje(text, 64);
}

} // namespace

// Each program entry passes its code, and its label text for the not-installed message.
void FrmBase::LblCon_Click() { AbrirPrograma(5, LblCon->Texto()); }
void FrmBase::LblNom_Click() { AbrirPrograma(3, LblNom->Texto()); }
void FrmBase::LblOsi_Click() { AbrirPrograma(1, LblOsi->Texto()); }
void FrmBase::LblRen_Click() { AbrirPrograma(4, LblRen->Texto()); }

void FrmBase::LblFac_Click()
{
    bool nueva = false;
    try {
        nueva = FacturacionNueva();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        return;
    }
    if (nueva) {
        AbrirPrograma(2, LblFac->Texto());
        return;
    }
    // Otherwise the older billing program is started directly from the bvfac folder with a quoted
    // path, and the main window is minimised only if the start succeeded.
    const QString folder = appState().RutaInstalacion + QStringLiteral("\\bvfac");
    if (ExistePrograma(folder, QStringLiteral("bvfacsql.exe")) &&
        bv::iniciarPrograma(QLatin1Char('"') + folder + QStringLiteral("\\bvfacsql.exe\"")))
        bv::minimizarPrincipal();
}

void FrmBase::AbrirPrograma(quint8 codigo, const QString &caption)
{
    // A program that is not installed gets a message naming the entry and the support phone.
    if (!ProgramaInstalado(codigo)) {
        info(QStringLiteral("No tiene instalada la aplicación de ") + caption +
             QStringLiteral("\r\n\r\nConsulte con su distribuidor ") + bv::telefonoSoporte());
        return;
    }
    QString exe;
    {
        // A window of the manager's: the window manager minimises it with the main window,
        // never on its own, leaving the main window waiting for a dialog nobody sees.
        FrmAno ano(window());
        ano.Prog = codigo;
        ano.exec();
        // The dialog is scoped so it is destroyed before the program starts. An empty Ejecutable
        // means the user left without choosing.
        exe = ano.Ejecutable;
    }
    if (exe.isEmpty())
        return;
    // The main window is minimised only when the program actually started.
    if (bv::iniciarPrograma(bv::programCommandLine(exe)))
        bv::minimizarPrincipal();
}

void FrmBase::LblConfi_Click()
{
    bv::callHook(bv::shellHooks().showSettings);
    ActualizarAvisos(false, true);
}

void FrmBase::LblUsu_Click() { AbrirUsuarios(); }

void FrmBase::LblEmp_Click()
{
    bv::callHook(bv::shellHooks().showCompanies);
}

void FrmBase::LblKv63_Click()
{
    QString path;
    try {
        path = LeerIni(QStringLiteral("Confi"), QStringLiteral("RutaKv63"), machineFile());
    } catch (const BvError &) {
    }
    // An empty or unreadable setting falls back to the default path. The path must name a file,
    // and opening it minimises the main window.
    if (path.isEmpty())
        path = FrmConfi::rutaKv63PorDefecto();
    if (QFileInfo(bv::paths::local(path)).isFile()) {
        AbrirDocumento(path, 3);
        bv::minimizarPrincipal();
    } else {
        info(QStringLiteral("No existe la ruta de ") + FrmConfi::programaKv63() +
             QStringLiteral(" o no está configurada"));
    }
}

void FrmBase::LblHacer_Click()
{
    AbrirCopias(true);
    // The wizard opens only when the user has permission to make copies.
    ActualizarAvisos(true, false);
}

void FrmBase::LblRecup_Click() { AbrirCopias(false); }

void FrmBase::LblAge_Click()
{
    const AppState &s = appState();
    // Both the agenda executable and the main database must exist. ExisteBasePrincipal shows its
    // own message when the database is missing.
    if (bv::existingFile(s.RutaInstalacion + QStringLiteral("\\vazov.exe")).isEmpty()) {
        info(QStringLiteral("No existe la aplicación de agenda.\r\nPóngase en contacto con su "
                            "distribuidor. ") + bv::telefonoSoporte());
        return;
    }
    if (!ExisteBasePrincipal())
        return;
    if (bv::iniciarPrograma(bv::agendaCommandLine(), 3, bv::volverDelPrograma))
        bv::minimizarPrincipal();
}

void FrmBase::LblActu_Click()
{
    bv::callHook(bv::shellHooks().showUpdateWizard);
    ActualizarAvisos(false, true);
}

void FrmBase::LblDoc_Click() { AbrirDocumentos(); }

void FrmBase::AbrirDocumentos()
{
    const AppState &s = appState();
    // The documents program must be in the installation folder. On start, it gets the same return
    // callback as the agenda.
    if (bv::existingFile(s.RutaInstalacion + QStringLiteral("\\vudav.exe")).isEmpty()) {
        info(QStringLiteral("No tiene la aplicación de gestión de documentos.\r\nPóngase en "
                            "contacto con su distribuidor. ") + bv::telefonoSoporte());
        return;
    }
    if (bv::iniciarPrograma(bv::docManagerCommandLine(), 3, bv::volverDelPrograma))
        bv::minimizarPrincipal();
}

void FrmBase::lblFicCli_Click()
{
    const bv::ShellHooks &h = bv::shellHooks();
    // The client search hook is optional. An empty NIF from it opens no card.
    if (!h.searchClient)
        return;
    const auto [nif, ndir] = h.searchClient();
    if (!nif.isEmpty())
        bv::callHook(h.showClientCard, nif, quint8(ndir));
}

void FrmBase::LblOtros_Click()
{
    QString path;
    try {
        path = LeerIni(QStringLiteral("Confi"), QStringLiteral("Rutaotros"), machineFile());
    } catch (const BvError &) {
    }
    // The Rutaotros setting must name an existing folder, which is opened before the main window
    // is minimised.
    if (!path.isEmpty() && QFileInfo(bv::paths::local(path)).isDir()) {
        AbrirDocumento(path, 3);
        bv::minimizarPrincipal();
    } else {
        info(QStringLiteral("No existe la ruta de otros o no está configurada"));
    }
}

void FrmBase::LblAyuda_Click()
{
    const QString ayuda = appState().RutaInstalacion + QStringLiteral("\\Ayuda_Portal.pdf");
    if (bv::existingFile(ayuda).isEmpty()) {
        info(QStringLiteral("No se encuentra el documento de ayuda (Ayuda_Portal.pdf) en la carpeta "
                            "de instalación."));
        return;
    }
    // The two messages separate a missing document from one that exists but could not be opened.
    if (!AbrirDocumento(ayuda, 1))
        info(QStringLiteral("No se ha podido abrir el documento de ayuda (Ayuda_Portal.pdf)."));
}

bool FrmBase::PermisoCopias()
{
    const AppState &s = appState();
    // User "001" always has permission; any other user needs a true copias column, and a missing
    // row gives false.
    if (s.CodUsu == QLatin1String("001"))
        return true;
    Recordset rs;
    // The user code is quoted with sqlQuote before it enters the statement.
    AbrirConsulta(rs,
                  QStringLiteral("Select pass,caduca,bloqueo,copias from usuarios Where usu = ") +
                      bv::sqlQuote(s.CodUsu),
                  adOpenForwardOnly, s.Conexiones.Principal);
    bool permitido = false;
    if (!rs.EOF_())
        permitido = EsVerdadero(rs.value(QStringLiteral("copias")));
    CerrarConsulta(rs);
    return permitido;
}

void FrmBase::AbrirCopias(bool copia)
{
    bool permitido = false;
    try {
        // Any BvError from the permission query shows its description and opens no wizard.
        permitido = PermisoCopias();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
        return;
    }
    if (!permitido) {
        info(QStringLiteral("El Usuario no tiene permisos para realizar copias\r\n\r\n"
                            "Contacte con el administrador"));
        return;
    }
    bv::callHook(copia ? bv::shellHooks().showCopyWizard : bv::shellHooks().showRestoreWizard);
}

void FrmBase::AbrirUsuarios()
{
    // Only user "001" may manage users, and only when the main database is available.
    if (appState().CodUsu != QLatin1String("001")) {
        info(QStringLiteral("Esta opción sólo puede ser gestionada por el administrador\r\n\r\n"
                            "Contacte con el administrador"));
        return;
    }
    if (ExisteBasePrincipal())
        bv::callHook(bv::shellHooks().showUsers);
}

bool FrmBase::ExisteBasePrincipal()
{
    // Registered but its file gone counts as missing: the windows behind would only fail.
    const bool existe = bv::shelldb::basePrincipalDisponible();
    // When the database is missing, the warning is shown here, so callers only need to test the
    // result.
    if (!existe)
        bv::shelldb::avisarSinBasePrincipal();
    return existe;
}
