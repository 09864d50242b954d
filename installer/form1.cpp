/*
 * Builds and runs the installer's wizard dialog: a fixed-size window with a header, five stacked
 * page labels, of which only the one indexed by Paso is shown, and a footer with back, next and
 * exit buttons. The constructor lays out every control through small helpers, loads optional
 * distributor branding from an ini file in the installer folder, and shows step 0. siguiente
 * checks the current step and moves on; on step 2 it calls Instalar, which for a server install
 * first extracts the portal package through Frmmensa. Each failure is added to m_fallos, and that
 * list decides whether the desktop shortcut is written, which final message appears and the exit
 * code. Static helpers normalise paths, list writable mounts and test for network file systems,
 * and that last test can be replaced through a hook.
 */
#include "form1.h"

#include "accdir.h"
#include "controles.h"
#include "conversion.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "ficini.h"
#include "frmmensa.h"
#include "paths.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStorageInfo>

#include <sys/vfs.h>

namespace bvsetup {

namespace {

const QString kTel = QStringLiteral("902 100 210");
const QString kWeb = QStringLiteral("www.brivane.es");
const QString kMail = QStringLiteral("soporte@brivane.es");
const QString kBienvenida = QStringLiteral("Bienvenido al programa de instalación de ");

// Passes each layout coordinate through bv::twips, so every geometry call below keeps the form's
// twip numbers short.
int tw(int twips) { return bv::twips(twips); }

// Creates a named child label whose position and size each go through tw; the font is changed only
// when a point size or bold is requested, so label(..., 0, false) keeps the inherited font.
QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w,
              int h, int pointSize = 0, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(tw(x), tw(y), tw(w), tw(h));
    // A pointSize of 0 keeps the inherited size; with a size given and bold false, the font is
    // explicitly set to non-bold.
    if (pointSize || bold) {
        QFont f = l->font();
        if (pointSize)
            f.setPointSize(pointSize);
        f.setBold(bold);
        l->setFont(f);
    }
    return l;
}

// Paints a logo: a white pixmap with a 40-pixel disc at x 6, centred vertically (for h 60 it spans
// y 10 to 50), the first character of text on it in white, and the whole text beside it when there
// is room.
QPixmap logo(int w, int h, const QString &text, const QColor &color)
{
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(6, h / 2 - 20, 40, 40));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    f.setPointSize(16);
    p.setFont(f);
    // left(1) of an empty text is empty, so the disc is then drawn with no letter.
    p.drawText(QRect(6, h / 2 - 20, 40, 40), Qt::AlignCenter, text.left(1));
    p.setPen(color);
    // The text starts at x 54, just past the disc (6 + 40 + 8), so narrow pixmaps such as the
    // small alternate logo show only the disc.
    if (w > 80) {
        p.drawText(QRect(54, 0, w - 54, h), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    return pm;
}

// Diagonal gradient from white to pale blue. The constructor builds it once and gives the same
// pixmap to all five pages.
QPixmap fondoPagina(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0xe6, 0xee, 0xf7));
    p.fillRect(pm.rect(), g);
    return pm;
}

} // namespace

// Normalises the installer folder so that later paths can be built by appending "\\name". A drive
// form such as "C:/" (three characters with ':' second) becomes "C:", "/" becomes "", and
// "/media/cd/" becomes "/media/cd".
QString Form1::rutaDesde(const QString &folder)
{
    QString r = QDir::cleanPath(folder);
    if (r.trimmed().size() == 3 && r.at(1) == QLatin1Char(':'))
        r = r.left(2);
    if (r == QLatin1String("/"))
        r.clear();  // the root: paths are built as "" + "/name"
    return r;
}

// Turns a Drive entry into the prefix for "\\dedazire": an entry with ':' second keeps only its
// first two characters ("d:\\x" gives "d:"), a mount root is cleaned ("/mnt/data/" gives
// "/mnt/data"), and "/" gives "".
QString Form1::unidadDe(const QString &entry)
{
    if (entry.size() >= 2 && entry.at(1) == QLatin1Char(':'))
        return entry.left(2);
    QString e = QDir::cleanPath(entry);
    if (e == QLatin1String("/"))
        e.clear();
    return e;
}

// Snapshot of the mounted volumes that are valid and ready; escribible means the root is a
// directory this process can write to, which is checked separately from the volume's read-only
// flag.
QList<Form1::Montaje> Form1::montajes()
{
    QList<Montaje> out;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QFileInfo fi(v.rootPath());
        out.append({v.rootPath(), v.fileSystemType(), v.isReadOnly(), fi.isDir() && fi.isWritable()});
    }
    return out;
}

// Keeps the mount roots a user could install to. It drops "/" itself, read-only or unwritable
// roots, roots already listed (the same folder mounted twice), virtual file system types, and
// anything at or under a system folder.
QStringList Form1::unidadesInstalables(const QList<Montaje> &montajes)
{
    // File systems of the kernel, of memory, of containers and of read-only images.
    static const QList<QByteArray> virtuales{
        "proc",      "sysfs",     "devtmpfs",  "devpts",     "tmpfs",     "ramfs",       "cgroup",
        "cgroup2",   "securityfs", "pstore",   "bpf",        "tracefs",   "debugfs",     "configfs",
        "fusectl",   "mqueue",    "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs",  "rpc_pipefs",
        "nsfs",      "overlay",   "squashfs",  "selinuxfs",  "fuse.portal", "fuse.gvfsd-fuse", "rootfs"};
    static const QStringList sistema{QStringLiteral("/dev"), QStringLiteral("/proc"), QStringLiteral("/sys"),
                                     QStringLiteral("/run"), QStringLiteral("/boot")};
    QStringList out;
    for (const Montaje &m : montajes) {
        const QString raiz = QDir::cleanPath(m.raiz);
        if (raiz == QLatin1String("/") || m.soloLectura || !m.escribible || out.contains(raiz))
            continue;
        // The type is lower-cased before the lookup, so "TMPFS" is dropped the same way as
        // "tmpfs".
        if (virtuales.contains(m.tipo.toLower()))
            continue;
        bool deSistema = false;
        // The prefix test needs a following slash: "/boot/efi" is dropped, while "/bootstrap" is
        // kept.
        for (const QString &s : sistema)
            deSistema = deSistema || raiz == s || raiz.startsWith(s + QLatin1Char('/'));
        if (!deSistema)
            out << raiz;
    }
    return out;
}

// The flags give a plain dialog with a title bar and a close button only, and setFixedSize below
// stops resizing.
Form1::Form1(const QString &rutaInstalador, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Instalador"));
    setFixedSize(tw(7800), tw(6180));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Header
    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The header spans width(), so it has to be created after setFixedSize.
    Shape1->setGeometry(0, 0, width(), tw(1095));
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid #7a96df; background: white; }"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(tw(30), 1, tw(3060), tw(1095) - 2);  // inside the header's frame
    Image1->setScaledContents(true);
    // The logo is painted at the label's pixel size, which is known only once setGeometry has run.
    Image1->setPixmap(logo(Image1->width(), Image1->height(), QStringLiteral("Brivane"),
                           QColor(0x00, 0x40, 0x80)));
    Imgcola = new QLabel(this);
    Imgcola->setObjectName(QStringLiteral("Imgcola"));
    Imgcola->setGeometry(tw(3200), tw(60), tw(930), tw(975));
    Imgcola->setScaledContents(true);
    Imgcola->setPixmap(logo(Imgcola->width(), Imgcola->height(), QStringLiteral("K"),
                            QColor(0x20, 0x80, 0x40)));
    // Stays hidden unless CargarDistribuidor finds the branding file; it then takes Image1's
    // place.
    Imgcola->hide();
    QFont hf(QStringLiteral("Verdana"));
    hf.setPointSizeF(9.75);
    // Right-aligned contact lines in a 4300-twip column starting at 3400, so the right edge is at
    // 7700, inside the 7800-twip form; hf is captured by reference and must outlive the three
    // calls below.
    auto headerLabel = [&](const QString &name, const QString &text, int top) {
        QLabel *l = label(this, name, text, 3400, top, 4300, 300);
        l->setFont(hf);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, bv::oleColor(0x00804000));
        l->setPalette(lp);
        return l;
    };
    Label1 = headerLabel(QStringLiteral("Label1"), kTel, 90);
    lblweb = headerLabel(QStringLiteral("lblweb"), kWeb, 405);
    Lblmail = headerLabel(QStringLiteral("Lblmail"), kMail, 720);
    lblweb->setCursor(Qt::PointingHandCursor);
    Lblmail->setCursor(Qt::PointingHandCursor);
    // eventFilter opens the mail or web address when a mouse button is released over these labels.
    lblweb->installEventFilter(this);
    Lblmail->installEventFilter(this);

    // Pages
    const QPixmap fondo = fondoPagina(tw(7785), tw(4260));
    // Five page labels share the area between the header and the footer; MostrarPaso shows at most
    // one of them.
    for (int i = 0; i < 5; ++i) {
        auto *p = new QLabel(this);
        p->setObjectName(QStringLiteral("PicDat_%1").arg(i));
        p->setGeometry(0, tw(1095), tw(7785), tw(4260));
        p->setPixmap(fondo);
        p->hide();
        PicDat << p;
    }
    // Only positions the box; its size comes from MiChek itself.
    auto chk = [](QWidget *parent, const QString &name, int x, int y) {
        auto *c = new MiChek(parent);
        c->setObjectName(name);
        c->move(tw(x), tw(y));
        return c;
    };

    // Step 0
    Label4 = label(PicDat[0], QStringLiteral("Label4"), kBienvenida + QStringLiteral("Brivane"),
                   360, 200, 7100, 700, 11, true);
    Label4->setWordWrap(true);
    Label5 = label(PicDat[0], QStringLiteral("Label5"), QStringLiteral("Elija la opción a Realizar:"),
                   600, 1000, 5000, 300, 0, true);
    const QStringList opc{QStringLiteral("Instalación del Gestor de aplicaciones."),
                          QStringLiteral("Utilidades"), QStringLiteral("Leame"),
                          QStringLiteral("Comercial")};
    // Rows are 450 twips apart (option 3 sits at y 2850). Options 1 to 3 are hidden and option 0
    // is pre-checked at load, so step 0 offers a single choice.
    for (int i = 0; i < 4; ++i) {
        ChkOpc << chk(PicDat[0], QStringLiteral("ChkOpc_%1").arg(i), 900, 1500 + i * 450);
        LblOpc << label(PicDat[0], QStringLiteral("LblOpc_%1").arg(i), opc[i], 1320, 1500 + i * 450,
                        5000, 300);
        if (i > 0) {
            ChkOpc[i]->hide();
            LblOpc[i]->hide();
        }
    }
    // Step 1
    Label10 = label(PicDat[1], QStringLiteral("Label10_0"),
                    QStringLiteral("Elija el Tipo de Instalación:"), 600, 500, 5000, 300, 0, true);
    // The two type boxes sit 1100 twips apart, at 1200 and 2300, matching the "Servidor" and
    // "Puesto" labels created below.
    for (int i = 0; i < 2; ++i)
        ChkTip << chk(PicDat[1], QStringLiteral("ChkTip_%1").arg(i), 900, 1200 + i * 1100);
    // Pads LblOpc with nulls up to 12 entries so that slots 10 and 11 can be assigned; slots 4 to
    // 9 stay null, and any loop over LblOpc has to skip them.
    while (LblOpc.size() < 12)
        LblOpc << nullptr;
    LblOpc[11] = label(PicDat[1], QStringLiteral("LblOpc_11"), QStringLiteral("Servidor"), 1320,
                       1200, 3000, 300, 0, true);
    LblOpc[10] = label(PicDat[1], QStringLiteral("LblOpc_10"), QStringLiteral("Puesto"), 1320, 2300,
                       3000, 300, 0, true);
    Label11 << label(PicDat[1], QStringLiteral("Label11_0"),
                     QStringLiteral("Instalación en el ordenador servidor de datos."), 1320, 1530,
                     6000, 300);
    Label11 << label(PicDat[1], QStringLiteral("Label11_1"),
                     QStringLiteral("Instalación en los puestos de trabajo"), 1320, 2630, 6000, 300);
    // Clicking one type box clears the other, so they act as a pair. A click on a checked box
    // unchecks it and leaves both clear, which step 1's check in siguiente rejects.
    for (int i = 0; i < 2; ++i)
        connect(ChkTip[i], &MiChek::Click, this, [this, i] { chkTipClick(i); });
    // Step 2
    Lbltip = label(PicDat[2], QStringLiteral("Lbltip"), QStringLiteral("Tipo de instalación "), 600,
                   500, 6500, 350, 11, true);
    Lblruta = label(PicDat[2], QStringLiteral("Lblruta"),
                    QStringLiteral("Ubicación carpeta Dedazire del Servidor"), 600, 1275, 5000, 300);
    // Workstation path entry. The folder icon next to it fills it through eventFilter.
    Txtruta = new QLineEdit(PicDat[2]);
    Txtruta->setObjectName(QStringLiteral("Txtruta"));
    Txtruta->setFrame(false);
    Txtruta->setGeometry(tw(600), tw(1710), tw(5800), tw(330));
    Imgruta = new QLabel(PicDat[2]);
    Imgruta->setObjectName(QStringLiteral("Imgruta"));
    Imgruta->setGeometry(tw(6500), tw(1680), tw(390), tw(390));
    Imgruta->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(tw(390), tw(390)));
    Imgruta->setCursor(Qt::PointingHandCursor);
    Imgruta->installEventFilter(this);
    Lbluni = label(PicDat[2], QStringLiteral("Lbluni"),
                   QStringLiteral("Unidad de instalación de las aplicaciones:"), 600, 2500, 5000, 300);
    Drive = new QComboBox(PicDat[2]);
    Drive->setObjectName(QStringLiteral("Drive"));
    Drive->setGeometry(tw(600), tw(2900), tw(3600), tw(330));
    // "c:" is always the first entry, followed by the installable mount roots; MostrarPaso selects
    // "c:" each time step 2 appears.
    Drive->addItem(QStringLiteral("c:"));
    Drive->addItems(unidadesInstalables(montajes()));
    // Step 3
    Label3 = label(PicDat[3], QStringLiteral("Label3"),
                   QStringLiteral("Seleccione las aplicaciones a instalar:"), 600, 300, 5000, 300, 0, true);
    const QStringList pro{QStringLiteral("Módulos y estimación directa"),
                          QStringLiteral("Facturación y Expedientes"),
                          QStringLiteral("Nóminas y Seguros Sociales"),
                          QStringLiteral("Renta y Patrimonio"), QStringLiteral("Contabilidad"),
                          QStringLiteral("Impresos"), QStringLiteral("Módulos Impresión")};
    // Package paths relative to the installer folder, with backslashes, stored on each box as the
    // dynamic property "Tag".
    const QStringList proTag{QStringLiteral("osi\\osiw.rar"), QStringLiteral("factur\\facturw.rar"),
                             QStringLiteral("nomsql\\nomsql.rar"), QStringLiteral("renta\\rentaw.rar"),
                             QStringLiteral("ConSql\\ConSql.rar"), QStringLiteral("impre\\imprew.rar"),
                             QStringLiteral("modimp\\modimp.rar")};
    for (int i = 0; i < 7; ++i) {
        ChkPro << chk(PicDat[3], QStringLiteral("ChkPro_%1").arg(i), 900, 800 + i * 450);
        ChkPro[i]->setProperty("Tag", proTag[i]);
        LblPro << label(PicDat[3], QStringLiteral("LblPro_%1").arg(i), pro[i], 1320, 800 + i * 450,
                        5000, 300);
    }
    // Step 4
    Label2 = label(PicDat[4], QStringLiteral("Label2"),
                   QStringLiteral("Seleccione la Utilidad a instalar:"), 600, 300, 5000, 300, 0, true);
    // Labels from top to bottom: boxes 0, 1, 3, 4, 2.
    const QList<int> order{0, 1, 3, 4, 2};
    const QStringList utilText{QStringLiteral("Controladores"), QStringLiteral("Conexión Microsoft ADO"),
                               QStringLiteral("Servidor Sql Msde 2000"), QStringLiteral("Adobe Acrobat 7"),
                               QStringLiteral("Máquina virtual Java Vesión 6 Update 3")};
    const QStringList utilTag{QStringLiteral("\\control\\setup.exe"),
                              QStringLiteral("\\utils\\mdac_typ_es26.exe"),
                              QStringLiteral("utils\\Msde\\setup.exe"),
                              QStringLiteral("utils\\jre-6u3-windows-i586-p.exe"),
                              QStringLiteral("utils\\jre-6u3-windows-i586-p.exe")};
    // Pre-filled with nulls so that ChkUtil can be indexed by box number while the rows are laid
    // out in display order.
    for (int i = 0; i < 5; ++i) {
        ChkUtil << nullptr;
        LblUtil << nullptr;
    }
    // ChkUtil and the label text are indexed by box, LblUtil by row. Example: row 2 holds box 3 at
    // y 800 + 900 = 1700, and box 2 ends up on row 4 at y 2600.
    for (int row = 0; row < 5; ++row) {
        const int i = order[row];
        ChkUtil[i] = chk(PicDat[4], QStringLiteral("ChkUtil_%1").arg(i), 900, 800 + row * 450);
        ChkUtil[i]->setProperty("Tag", utilTag[i]);
        LblUtil[row] = label(PicDat[4], QStringLiteral("LblUtil_%1").arg(row), utilText[i], 1320,
                             800 + row * 450, 5000, 300);
        // Each click re-evaluates whether box 2 is checked and shows or hides the unit controls to
        // match.
        connect(ChkUtil[i], &MiChek::Click, this, [this, i] { chkUtilClick(i); });
    }
    // Placed at 3200, below the last row (2600 + 300 = 2900); it stays hidden until box 2 is
    // checked.
    LblMsde = label(PicDat[4], QStringLiteral("LblMsde"),
                    QStringLiteral("Unidad de instalación Msde 2000"), 900, 3200, 3500, 300);
    LblMsde->hide();
    Drive1 = new QComboBox(PicDat[4]);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(tw(4500), tw(3170), tw(2400), tw(330));
    Drive1->hide();

    // Footer
    Image7 = new QLabel(this);
    Image7->setObjectName(QStringLiteral("Image7"));
    // The footer fills whatever height is left under the header (1095) and the pages (4260).
    Image7->setGeometry(0, tw(1095 + 4260), width(), height() - tw(1095 + 4260));
    {
        QPixmap band(Image7->size());
        QPainter p(&band);
        QLinearGradient g(0, 0, 0, band.height());
        g.setColorAt(0, QColor(0xdd, 0xe6, 0xf2));
        g.setColorAt(1, QColor(0xb9, 0xcb, 0xe6));
        p.fillRect(band.rect(), g);
        p.setPen(QColor(0x7a, 0x96, 0xdf));
        p.drawLine(0, 0, band.width(), 0);
        Image7->setPixmap(band);
    }
    // Centres each button vertically in the footer: top = footer top + (footer height - button
    // height) / 2.
    auto boton = [&](const QString &name, const QString &caption, int left) {
        auto *b = new RiZodoz(name, this);
        b->setGeometry(tw(left), tw(1095 + 4260) + (Image7->height() - tw(360)) / 2, tw(1560), tw(360));
        b->setCaption(caption);
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSizeF(8.25);
        b->setButtonFont(f);
        b->setForeColor(0x80000012);
        b->setForeHover(0x00C00000);
        return b;
    };
    // The '&' marks the access key of each caption; "Salir" has none.
    CmdAnt = boton(QStringLiteral("CmdAnt"), QStringLiteral("< &Anterior"), 2700);
    Cmdsig = boton(QStringLiteral("Cmdsig"), QStringLiteral("&Siguiente >"), 4350);
    Cmdsalir = boton(QStringLiteral("Cmdsalir"), QStringLiteral("Salir"), 6060);
    connect(CmdAnt, &RiZodoz::Click, this, &Form1::anterior);
    connect(Cmdsig, &RiZodoz::Click, this, &Form1::siguiente);
    connect(Cmdsalir, &RiZodoz::Click, this, &Form1::salir);

    // Centres the dialog on the primary screen; when there is no screen it keeps its default
    // position.
    if (const QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Load
    RutaInstalador = rutaDesde(rutaInstalador.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : rutaInstalador);
    // The only visible option starts checked, so "Siguiente" on step 0 passes straight away.
    ChkOpc[0]->setValue(1);
    Paso = 0;
    // MostrarPaso runs after this whether or not loading threw, so the first page is always shown.
    try {
        CargarDistribuidor();
    } catch (...) {
        // A branding file that cannot be read leaves the rest of the loading undone.
    }
    MostrarPaso();
}

// Thin wrapper over the standard box: flags and title are passed through unchanged, and the answer
// is ignored.
void Form1::mensaje(const QString &text, int flags, const QString &title)
{
    bv::StandardRequest r;
    r.text = text;
    r.flags = flags;
    r.title = title;
    bv::dialogs().standardBox(r);
}

// Looks for cola.ini case-insensitively in the installer folder (or in "/" when rutaDesde reduced
// it to empty). It reads tel, http, mail and empresa from [Confi] and swaps in the alternate logo.
// EsDistribuidor becomes true only after every read, so a read that throws leaves it false.
void Form1::CargarDistribuidor()
{
    EsDistribuidor = false;
    const QString ini = bv::paths::findNoCase(RutaInstalador.isEmpty() ? QStringLiteral("/")
                                                                       : RutaInstalador,
                                              QStringLiteral("cola.ini"));
    if (!QFileInfo(ini).isFile())
        return;
    Label1->setText(LeerIni(QStringLiteral("Confi"), QStringLiteral("tel"), ini));
    lblweb->setText(LeerIni(QStringLiteral("Confi"), QStringLiteral("http"), ini));
    Lblmail->setText(LeerIni(QStringLiteral("Confi"), QStringLiteral("mail"), ini));
    Image1->hide();
    // The alternate logo takes Image1's x but keeps its own y.
    Imgcola->move(Image1->x(), Imgcola->y());
    Imgcola->show();
    Label4->setText(kBienvenida + LeerIni(QStringLiteral("Confi"), QStringLiteral("empresa"), ini));
    EsDistribuidor = true;
}

// Hides every page, then shows the one for Paso; a Paso out of range leaves no page shown. Back is
// disabled only on step 0.
void Form1::MostrarPaso()
{
    for (QWidget *p : PicDat)
        p->hide();
    if (Paso >= 0 && Paso < PicDat.size())
        PicDat[Paso]->show();
    CmdAnt->setEnabled(Paso != 0);
    // Re-selects "c:" each time step 2 appears, which drops any earlier choice of unit.
    if (Paso == 2)
        Drive->setCurrentIndex(Drive->findText(QStringLiteral("c:")));
    if (Paso == 3) {
        // Only the stored flag changes: per MiChek, these boxes still toggle on a workstation
        // install.
        ChkPro[5]->setEnabledFlag(EsServidor);
        ChkPro[6]->setEnabledFlag(EsServidor);
    }
}

void Form1::chkTipClick(int index)
{
    // Clears the box that was not clicked; for any index other than 0 that is box 0.
    ChkTip[index == 0 ? 1 : 0]->setValue(0);
}

// The index is ignored: only box 2 decides whether the unit controls are shown.
void Form1::chkUtilClick(int)
{
    const bool msde = ChkUtil[2]->Value() == 1;
    LblMsde->setVisible(msde);
    Drive1->setVisible(msde);
}

// Step machine: 0 goes to 1, 1 goes to 2, and 2 installs and closes the dialog. Any other step
// does nothing.
void Form1::siguiente()
{
    switch (Paso) {
    case 0:
        if (ChkOpc[0]->Value() != 1) {
            mensaje(QStringLiteral("Tiene que elegir una Opción."), 64);
            return;
        }
        // Marks that the wizard was entered, so anterior steps back one page instead of resetting
        // to 0.
        OpcionGestor = true;
        Paso = 1;
        MostrarPaso();
        return;
    case 1: {
        if (ChkTip[0]->Value() != 1 && ChkTip[1]->Value() != 1) {
            mensaje(QStringLiteral("Tiene que elegir el tipo de instalación a realizar."), 64);
            return;
        }
        // Box 0 means server. If both boxes are somehow checked, server wins.
        EsServidor = ChkTip[0]->Value() == 1;
        Lblruta->setVisible(!EsServidor);
        Txtruta->setVisible(!EsServidor);
        Imgruta->setVisible(!EsServidor);
        Lbluni->setVisible(EsServidor);
        Drive->setVisible(EsServidor);
        // On a server install the unit label and combo move up into the slots of the hidden path
        // controls (1275 and 1710).
        if (EsServidor) {
            Lbluni->move(Lbluni->x(), tw(1275));
            Drive->move(Drive->x(), tw(1710));
        }
        Lbltip->setText(QStringLiteral("Tipo de instalación ") +
                        (EsServidor ? QStringLiteral("SERVIDOR") : QStringLiteral("PUESTO")));
        Paso = 2;
        MostrarPaso();
        return;
    }
    case 2:
        if (EsServidor) {
            // A negative index means the combo has no current entry.
            if (Drive->currentIndex() < 0) {
                mensaje(QStringLiteral("Debe Elegir la Unidad de instalación"), 16);
                Drive->setFocus();
                return;
            }
            Instalar();
        } else if (ValidarCarpetaServidor()) {
            Instalar();
        }
        return;
    default:
        return;
    }
}

// Steps back one page once the wizard has been entered, otherwise returns to 0; the clamp keeps
// step 0 from going below 0.
void Form1::anterior()
{
    Paso = OpcionGestor ? Paso - 1 : 0;
    if (Paso < 0)
        Paso = 0;
    MostrarPaso();
}

void Form1::salir()
{
    bv::StandardRequest r;
    r.text = QStringLiteral("Está seguro de Salir del Instalador");
    r.flags = 32 + 4;
    r.title = QStringLiteral("Mensaje");
    // Closes with Accepted only when standardBox returns 6; any other answer leaves the installer
    // open.
    if (bv::dialogs().standardBox(r) == 6)
        done(QDialog::Accepted);
}

// Checks the workstation's server folder in order, and a later failure replaces the earlier
// message. The path must contain "DEDAZIRE" in any case. "C:\\dedazire" then fails as a folder of
// this computer because it starts with 'C'.
bool Form1::ValidarCarpetaServidor()
{
    bool ok = true;
    QString msg;
    try {
        const QString t = Txtruta->text();
        if (!t.toUpper().contains(QLatin1String("DEDAZIRE"))) {
            msg = QStringLiteral("Debe especificar la Carpeta DEDAZIRE del Servidor.");
            ok = false;
        } else {
            msg = QStringLiteral("La carpeta del servidor especificada no existe");
            if (!QFileInfo(bv::paths::local(t)).isDir())
                ok = false;
            // A folder of this computer: drive C, any folder not on a network file system,
            // and this workstation's own fixed folder.
            const QString local = bv::paths::local(t);
            const QString fija = QFileInfo(bv::paths::fixedFolder()).canonicalFilePath();
            const bool existe = QFileInfo(local).isDir();
            // Rejected when the typed text starts with 'c' or 'C', or when the folder exists and
            // is either not on a network file system or is the fixed folder itself. Example: a
            // share on NFS passes, while the same path on a local disk fails.
            if (t.toUpper().startsWith(QLatin1Char('C'))
                || (existe && (!esCarpetaDeRed(local)
                               || (!fija.isEmpty() && QFileInfo(local).canonicalFilePath() == fija)))) {
                msg = QStringLiteral("La carpeta del servidor no puede ser de este equipo.");
                ok = false;
            }
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        mensaje(msg, 16);
        Txtruta->setFocus();
    }
    return ok;
}

// A server install extracts the portal and targets unit + "\\dedazire"; a workstation install
// targets the typed folder. The shortcut and the final message then depend on m_fallos.
void Form1::Instalar()
{
    QString carpeta;
    if (EsServidor) {
        Unidad = unidadDe(Drive->currentText());
        InstalarPortal();
        carpeta = Unidad + QStringLiteral("\\dedazire");
    } else {
        carpeta = Txtruta->text();
    }
    // The shortcut is written only once the manager is in place: never one to a program
    // that is not there.
    const QString local = bv::paths::local(carpeta);
    bool enSuSitio = false;
    // Accepts the manager under either name, matched case-insensitively.
    for (const QString &nombre : {QStringLiteral("rovevuzu.exe"), QStringLiteral("rovevuzu")})
        enSuSitio = enSuSitio || QFileInfo(bv::paths::findNoCase(local, nombre)).isFile();
    // The shortcut is written only when nothing has failed and the manager exists; otherwise a
    // reason is recorded, naming the folder when the manager is missing.
    if (m_fallos.isEmpty() && enSuSitio)
        CrearAccesoAplicacion(carpeta);
    else if (!enSuSitio)
        m_fallos << QStringLiteral("no se ha creado el acceso directo del escritorio porque el gestor de "
                                   "aplicaciones no está en ")
                + QDir::toNativeSeparators(local);
    else
        m_fallos << QStringLiteral("no se ha creado el acceso directo del escritorio");
    if (m_fallos.isEmpty()) {
        mensaje(QStringLiteral("Proceso de instalción terminado"), 64, QStringLiteral("Bvsetup"));
    } else {
        // Never "terminado" after a failure: say what is missing, and end with an error code.
        m_codigoSalida = 1;
        mensaje(QStringLiteral("La instalación no se ha completado. Ha fallado: ") + m_fallos.join(QStringLiteral("; "))
                    + QStringLiteral("."),
                16, QStringLiteral("Bvsetup"));
    }
    done(QDialog::Accepted);
}

void Form1::InstalarPortal()
{
    // Recomputes Unidad from the combo, so this can also run without Instalar setting it first.
    Unidad = unidadDe(Drive->currentText());
    const QString paquete = RutaInstalador + QStringLiteral("\\portal\\portal.rar");
    const QString destino = Unidad + QStringLiteral("\\dedazire\\");
    if (QFileInfo(bv::paths::local(paquete)).isFile()) {
        ultimaOrden = RutaInstalador + QStringLiteral("\\utils\\winrar\\winrar.exe x -y -r ") +
                      paquete + QLatin1Char(' ') + destino;
        // Hands the command line, package and target to Frmmensa and runs it modally; the
        // extraction error has to be read before the dialog is deleted.
        auto *f = new Frmmensa(this);
        f->Orden = ultimaOrden;
        f->Prog = 5;
        f->Archivo = paquete;
        f->Destino = destino;
        f->exec();
        const QString error = f->errorExtraccion();
        delete f;
        if (!error.isEmpty()) {
            mensaje(QStringLiteral("No se ha podido extraer el paquete del portal (") + error +
                        QStringLiteral(")."),
                    16);
            // Recording the failure makes Instalar skip the shortcut and end with the error
            // message.
            m_fallos << QStringLiteral("la extracción del portal en ") + QDir::toNativeSeparators(bv::paths::local(destino));
        }
    } else {
        mensaje(QStringLiteral("La aplicación Especificada no se encuentra. Consulte con su Proveedor"),
                64);
        m_fallos << QStringLiteral("no se encuentra el paquete del portal ")
                + QDir::toNativeSeparators(bv::paths::local(paquete));
    }
}

// Copies only when the source is a file; a missing source is skipped silently. The copy goes to
// "<target>.tmp" and is then renamed into place.
void Form1::CopiarSiExiste(const QString &origen, const QString &destino)
{
    const QString from = bv::paths::local(origen);
    if (!QFileInfo(from).isFile())
        return;
    const QString to = bv::paths::local(destino);
    // Copy beside the target, then put it in place.
    const QString temp = to + QStringLiteral(".tmp");
    // QFile::copy does not overwrite an existing file, so a leftover temp file would make the copy
    // fail.
    QFile::remove(temp);
    if (QFile::copy(from, temp)) {
        // QFile::rename fails when the target exists, so the old file is removed first.
        QFile::remove(to);
        if (!QFile::rename(temp, to))
            QFile::remove(temp);
    }
}

// A distributor install uses its own shortcut name and an icon copied into the install folder;
// otherwise the icon argument is empty. A shortcut that cannot be created is recorded in m_fallos.
void Form1::CrearAccesoAplicacion(const QString &carpeta)
{
    QString nombre = QStringLiteral("Brivane");
    QString icono;
    if (EsDistribuidor) {
        icono = carpeta + QStringLiteral("\\kv63.ico");
        CopiarSiExiste(RutaInstalador + QStringLiteral("\\kv63.ico"), icono);
        nombre = QStringLiteral("Kv63");
    }
    if (!AccesoEscritorio(nombre, carpeta + QStringLiteral("\\rovevuzu.exe"), icono))
        m_fallos << QStringLiteral("el acceso directo del escritorio");
}

namespace {
// Replacement for the network test; when set, esCarpetaDeRed calls it instead of statfs.
std::function<bool(const QString &)> g_esDeRed;
}

// Passing an empty function brings back the statfs test.
void Form1::setEsCarpetaDeRed(std::function<bool(const QString &)> prueba)
{
    g_esDeRed = std::move(prueba);
}

bool Form1::esCarpetaDeRed(const QString &carpeta)
{
    if (g_esDeRed)
        return g_esDeRed(carpeta);
    struct statfs fs {};
    // A folder that statfs cannot query, such as a missing path, counts as not being on the
    // network.
    if (::statfs(QFile::encodeName(carpeta).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x6B414653UL:  // AFS
    case 0x65735546UL:  // FUSE (sshfs and the like)
        return true;
    default:
        return false;
    }
}

void Form1::keyPressEvent(QKeyEvent *e)
{
    // Escape without modifiers is swallowed so the dialog is not rejected; with a modifier it goes
    // to QDialog as usual.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)
        return;
    QDialog::keyPressEvent(e);
}

bool Form1::eventFilter(QObject *o, QEvent *e)
{
    // Acts on the release of any mouse button and always forwards the event, so the labels still
    // receive it.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == Lblmail)
            AbrirDocumento(QStringLiteral("mailto:") + Lblmail->text(), 1);
        else if (o == lblweb)
            AbrirDocumento(QStringLiteral("http://") + lblweb->text(), 1);
        else if (o == Imgruta) {
            // Passes the path label's text to ElegirCarpeta and puts the result in the entry, then
            // focuses it for editing.
            Txtruta->setText(ElegirCarpeta(this, Lblruta->text()));
            Txtruta->setFocus();
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace bvsetup
