/*
 * Builds and runs the year dialog that comes before a business program starts. The constructor
 * lays out two areas: a left panel with five program banners, the notice and two logos, and a
 * right frame with the year box, the regime combo and three contact labels. exec() runs Form_Load
 * once, which shows the banner of Prog, fills the notice, shows the regime row only for program 3,
 * proposes a year and applies the collaborator branding. Aceptar checks the year, builds the path
 * through nombreEjecutable, stores the regime for program 3 and leaves the path in Ejecutable;
 * every other way out goes through reject, which clears it.
 */
#include "frmano.h"

#include "appstate.h"
#include "clock.h"
#include "controles.h"
#include "conversion.h"
#include "ejecucion.h"
#include "formularios.h"
#include "lanzador.h"
#include "mensajes.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Inserted by textoAviso into the notice of the non-collaborator edition.
const QString kMakerCompany = QStringLiteral("Brivane Software, S.L.");

// Indexed by program code minus one, so code 1 is the first entry; the constructor's banner loop
// and textoAviso both depend on this order.
const char *const kProgramNames[] = {"ESTIMACIÓN", "FACTURACIÓN", "NÓMINA", "RENTA",
                                     "CONTABILIDAD"};

// Short local alias for the shared colour conversion, used once by the constructor.
QColor ole(quint32 v)
{
    return bv::oleColor(v);
}

// A 190 x 50 title banner of a program.
QPixmap banner(const QString &name, const QColor &colour)
{
    // Fills the picture with a horizontal gradient from the colour to a lighter shade of it. The
    // name is then written in white, centred vertically and inset 10 pixels from the left.
    QPixmap pm(190, 50);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 190, 0);
    g.setColorAt(0, colour);
    g.setColorAt(1, colour.lighter(160));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
    return pm;
}

// Draws the text in bold on a transparent 110 x 30 picture, for the two logos at the bottom of the
// left panel.
QPixmap logo(const QString &text, const QColor &colour)
{
    QPixmap pm(110, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pm.rect(), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
}

int px(int twips)
{
    // Converts twips to pixels at 15 twips per pixel, rounded. For example, px(7020) is 468 and
    // px(3540) is 236, so the dialog measures 468 x 211 after the 25-pixel cut.
    return qRound(twips / 15.0);
}

} // namespace

FrmAno::FrmAno(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAno"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Selección de Ejercicio"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed before any child is placed, because every geometry below is computed from
    // width() and height().
    setFixedSize(px(7020), px(3540) - 25);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QColor blue = ole(0x00964B24);
    // Every label gets an object name under its parent; the code later reaches the labels through
    // the member pointers it assigns.
    auto label = [this](const char *name, QWidget *parent) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    // Left panel: title picture, notice, logo.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PicIzq"));
    // The panel spans the full height from x 0 to 206; Frame1 starts at x 212.
    panel->setGeometry(0, 0, 206, height());
    const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0x1f, 0x5f, 0xa8),
                              QColor(0xc6, 0x5d, 0x21), QColor(0x8e, 0x24, 0xaa),
                              QColor(0x00, 0x83, 0x8f)};
    // Pointers to the five member fields, so the loop can fill them in program order. All five
    // banners share one rectangle, and Form_Load leaves only the banner of Prog visible.
    QLabel **imgs[] = {&ImgOsi, &ImgFac, &ImgNom, &ImgRen, &ImgCon};
    const char *imgNames[] = {"ImgOsi", "ImgFac", "ImgNom", "ImgRen", "ImgCon"};
    for (int i = 0; i < 5; ++i) {
        QLabel *l = label(imgNames[i], panel);
        l->setPixmap(banner(QString::fromUtf8(kProgramNames[i]), colours[i]));
        l->setGeometry(8, 8, 190, 50);
        *imgs[i] = l;
    }
    LblAviso = label("LblAviso", panel);
    LblAviso->setWordWrap(true);
    LblAviso->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont tahoma(QStringLiteral("Tahoma"));
    // A small face, used below for the three contact labels.
    tahoma.setPointSizeF(7.5);
    // Readable and left-aligned (justified, the double blanks of the text opened gaps).
    QFont aviso;
    aviso.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    aviso.setPointSizeF(8);
    LblAviso->setFont(aviso);
    // The notice fills the panel from just under the banners down to the logo strip. At a height
    // of 211 it is 211 - 62 - 40 = 109 pixels tall.
    LblAviso->setGeometry(8, 62, 198, height() - 62 - 40);
    Image2 = label("Image2", panel);
    Image2->setPixmap(logo(QStringLiteral("Brivane"), QColor(0x1f, 0x5f, 0xa8)));
    // Both logos sit 38 pixels above the bottom. ImgKv63 starts hidden, and Form_Load moves it
    // onto Image2's place for a collaborator.
    Image2->setGeometry(8, height() - 38, 110, 30);
    ImgKv63 = label("ImgKv63", panel);
    ImgKv63->setPixmap(logo(QStringLiteral("KV63"), QColor(0x4a, 0x44, 0x70)));
    ImgKv63->setGeometry(120, height() - 38, 110, 30);
    ImgKv63->hide();

    // Right frame: heading, year and regime rows, contacts.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    // Frame1 takes the rest of the width with a 6-pixel margin and leaves 44 pixels below for the
    // two buttons.
    Frame1->setGeometry(212, 6, width() - 218, height() - 44);
    LblFormato = label("LblFormato", Frame1);
    LblFormato->setText(QStringLiteral("Formato Sql"));
    QFont heading(QStringLiteral("Trebuchet MS"));
    heading.setPointSizeF(15.75);
    heading.setBold(true);
    LblFormato->setFont(heading);
    LblFormato->setStyleSheet(QStringLiteral("color: %1").arg(blue.name()));
    LblFormato->setGeometry(10, 4, Frame1->width() - 20, 30);
    // Draws a 2-pixel horizontal rule across Frame1 at height y.
    auto line = [this](int y) {
        auto *l = new QFrame(Frame1);
        l->setFrameShape(QFrame::HLine);
        l->setStyleSheet(QStringLiteral("color: #964B24"));
        l->setGeometry(8, y, Frame1->width() - 16, 2);
    };
    line(36);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSize(9);
    const QString blueStyle = QStringLiteral("color: %1").arg(blue.name());

    Lblano = label("Lblano", Frame1);
    Lblano->setText(QStringLiteral("Año a Trabajar:"));
    Lblano->setFont(verdana);
    Lblano->setStyleSheet(blueStyle);
    Lblano->setGeometry(14, 48, 120, 20);
    // Takes four integer digits, no decimals, from 0 to 3000. Its event filter lets Enter complete
    // a short year.
    TxtEje = new txtNum(Frame1);
    TxtEje->setObjectName(QStringLiteral("TxtEje"));
    TxtEje->setEnteros(4);
    TxtEje->setDecimales(0);
    TxtEje->setLimiteI(0);
    TxtEje->setLimiteS(3000);
    TxtEje->setToolTip(QStringLiteral("Seleccione el año a trabajar"));
    TxtEje->setGeometry(140, 46, 70, 22);
    TxtEje->installEventFilter(this);

    Lblregimen = label("Lblregimen", Frame1);
    Lblregimen->setText(QStringLiteral("Régimen: "));
    Lblregimen->setFont(verdana);
    Lblregimen->setStyleSheet(blueStyle);
    Lblregimen->setGeometry(14, 78, 120, 20);
    CmbReg = new QComboBox(Frame1);
    CmbReg->setObjectName(QStringLiteral("CmbReg"));
    // The item order must match the letter table in regimenElegido: index 0 gives G, 1 gives A, 2
    // gives T and 3 gives M.
    CmbReg->addItems({QStringLiteral("General"), QStringLiteral("Agrario"),
                      QStringLiteral("Artistas"), QStringLiteral("Mar")});
    CmbReg->setGeometry(140, 76, 100, 22);
    // Enter on the combo moves the focus to Aceptar (see eventFilter).
    CmbReg->installEventFilter(this);
    line(102);

    Lbltel = label("Lbltel", Frame1);
    Lblmail = label("Lblmail", Frame1);
    Lblhttp = label("Lblhttp", Frame1);
    const QString marks[] = {QStringLiteral("☎"), QStringLiteral("✉"), QStringLiteral("⊕")};
    QLabel *contacts[] = {Lbltel, Lblmail, Lblhttp};
    // Each contact row sits 17 pixels below the previous one, starting at y 108, with its mark to
    // the left. The texts come from Form_Load.
    for (int i = 0; i < 3; ++i) {
        auto *icon = new QLabel(marks[i], Frame1);
        icon->setStyleSheet(blueStyle);
        icon->setGeometry(14, 108 + i * 17, 16, 17);
        contacts[i]->setFont(tahoma);
        contacts[i]->setStyleSheet(blueStyle);
        contacts[i]->setGeometry(34, 108 + i * 17, Frame1->width() - 44, 17);
    }
    Lblmail->setCursor(Qt::PointingHandCursor);
    Lblhttp->setCursor(Qt::PointingHandCursor);
    // Releasing the mouse over the mail or web label opens that address (see eventFilter).
    Lblmail->installEventFilter(this);
    Lblhttp->installEventFilter(this);

    Cmdaceptar = new RiZodoz(QStringLiteral("Aceptar"), this);
    Cmdaceptar->setObjectName(QStringLiteral("Cmdaceptar"));
    Cmdaceptar->setIdImg(10);
    Cmdaceptar->setGeometry(width() - 206, height() - 38, 95, 28);
    Cmdsal = new RiZodoz(QStringLiteral("Salir"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setIdImg(9);
    Cmdsal->setGeometry(width() - 104, height() - 38, 95, 28);
    connect(Cmdaceptar, &QAbstractButton::clicked, this, &FrmAno::Cmdaceptar_Click);
    connect(Cmdsal, &QAbstractButton::clicked, this, &FrmAno::Cmdsal_Click);
}

// A code outside 1..5 gives an empty name, so the notice starts "El programa " followed directly
// by the wording. Only the non-collaborator wording names the maker.
QString FrmAno::textoAviso(int prog, bool colaborador)
{
    const QString name = (prog >= 1 && prog <= 5) ? QString::fromUtf8(kProgramNames[prog - 1])
                                                 : QString();
    QString text = QStringLiteral("El programa ") + name;
    if (colaborador)
        text += QStringLiteral(" ha sido realizado con el máximo cuidado, no  obstante, los autores "
                               "del mismo NO serán responsables de los perjuicios de cualquier "
                               "tipo que pudiera sufrir el usuario como consecuencia  de su uso y "
                               " funcionamiento");
    else
        text += QStringLiteral(" ha sido realizado con el máximo cuidado, no  obstante, ni ") +
                kMakerCompany +
                QStringLiteral(", ni las personas que la integran, serán responsables de los "
                               "perjuicios de cualquier tipo que pudiera sufrir el usuario como "
                               "consecuencia  del uso y  funcionamiento del mismo");
    return text;
}

void FrmAno::Form_Load()
{
    // Set first, so that exec() does not run the load again.
    m_loaded = true;
    const CollaboratorBranding &b = appState().Colaborador;
    // Collaborator mode depends only on a non-empty branding company.
    const bool colaborador = !b.empresa.isEmpty();

    QLabel *imgs[] = {ImgOsi, ImgFac, ImgNom, ImgRen, ImgCon};
    // Hides all banners and then shows only the banner of Prog; a code outside 1..5 leaves none
    // visible.
    for (QLabel *l : imgs)
        l->hide();
    if (Prog >= 1 && Prog <= 5)
        imgs[Prog - 1]->show();
    LblAviso->setText(textoAviso(Prog, colaborador));
    if (colaborador) {
        // The partner's logo takes the maker's logo's place.
        ImgKv63->move(Image2->pos());
        ImgKv63->show();
        Image2->hide();
    }

    const bool payroll = Prog == 3;
    Lblregimen->setVisible(payroll);
    CmbReg->setVisible(payroll);
    // The combo always restarts at General.
    CmbReg->setCurrentIndex(0);
    // Without the regime row, the year row moves down into its place. The label goes to px(1065) -
    // 4 = 67 and the box to px(1020) - 4 = 64, instead of 48 and 46.
    if (!payroll) {
        Lblano->move(Lblano->x(), px(1065) - 4);
        TxtEje->move(TxtEje->x(), px(1020) - 4);
    }

    const int year = bv::Clock::today().year();
    // Program 4 proposes the previous year, and every other program proposes the current one.
    TxtEje->setText(QString::number(Prog == 4 ? year - 1 : year));

    VestirFormulario(this);

    Lbltel->setText(QStringLiteral("Atención al cliente ") + b.tel);
    // Mail and web come from the branding in both branches. Only a collaborator also retitles the
    // window with its company name.
    if (colaborador) {
        Lblmail->setText(b.mail);
        Lblhttp->setText(b.http);
        setWindowTitle(b.empresa);
    } else {
        // The maker's mail and web address (the branding's defaults).
        Lblmail->setText(b.mail);
        Lblhttp->setText(b.http);
    }
}

int FrmAno::exec()
{
    // The load runs only on the first exec, so Prog must already be set. The year is then
    // selected, so typing replaces it.
    if (!m_loaded)
        Form_Load();
    TxtEje->setFocus();
    TxtEje->selectAll();
    return QDialog::exec();
}

QString FrmAno::regimenElegido() const
{
    static const char letters[] = {'G', 'A', 'T', 'M'};
    const int i = CmbReg->currentIndex();
    // An index outside 0..3, such as -1 with no selection, falls back to 'G'.
    return QString(QLatin1Char(letters[i >= 0 && i < 4 ? i : 0]));
}

QString FrmAno::nombreEjecutable(int prog, const QString &anio)
{
    QString stem;
    // For billing the stem depends on the year: years before 2011 use one stem, and later ones use
    // the other. A year text that does not parse reads as 0 and takes the first stem.
    if (prog == 2)
        stem = anio.trimmed().toInt() < 2011 ? QStringLiteral("Bvfac\\FacSql")
                                            : QStringLiteral("Bvfac\\Factur");
    else
        stem = bv::programStem(prog);
    // A program with no known stem gives an empty name, which Cmdaceptar_Click refuses.
    if (stem.isEmpty())
        return {};
    // Appends the last two characters of the trimmed year. For example, program 2 with "2010"
    // gives "Bvfac\FacSql10.Exe".
    return stem + anio.trimmed().right(2) + QStringLiteral(".Exe");
}

void FrmAno::completarAnio()
{
    const QString t = TxtEje->text().trimmed();
    // A year of one to three digits is padded with zeros to three digits and prefixed with 2. For
    // example, "5" becomes "2005", "12" becomes "2012" and "123" becomes "2123"; an empty box or
    // four digits are left as they are.
    if (!t.isEmpty() && t.size() < 4)
        TxtEje->setText(QLatin1Char('2') + QStringLiteral("%1").arg(t.toInt(), 3, 10, QLatin1Char('0')));
}

void FrmAno::Cmdaceptar_Click()
{
    const QString anio = TxtEje->text().trimmed();
    // An empty box holds no year: it is refused like a year that is too early.
    if (anio.isEmpty() || anio.toInt() < 1998) {
        MostrarMensaje(QStringLiteral("Ejercicio de Trabajo incorrecto."), 64, QString(), true);
        TxtEje->setFocus();
        return;
    }
    // The name is resolved under RutaInstalacion. A missing file and an unknown program get the
    // same message.
    const QString name = nombreEjecutable(Prog, anio);
    const QString path = appState().RutaInstalacion + QLatin1Char('\\') + name;
    if (name.isEmpty() || bv::existingFile(path).isEmpty()) {
        MostrarMensaje(QStringLiteral("El programa no se encuentra o la ruta especificada no es correcta."),
                       64, QString(), true);
        TxtEje->setFocus();
        return;
    }
    // For payroll, the regime letter is stored before the dialog closes. If grabarRegimen returns
    // false, the dialog stays open, and no message is shown here.
    if (Prog == 3 && !bv::grabarRegimen(regimenElegido()))
        return;
    // Ejecutable is set only on this path, just before the dialog is accepted.
    Ejecutable = path;
    done(QDialog::Accepted);
}

void FrmAno::Cmdsal_Click()
{
    reject();
}

void FrmAno::reject()
{
    // Salir, Escape and the window's close button all end here, so the caller reads an empty
    // Ejecutable whenever Aceptar did not finish.
    Ejecutable.clear();
    QDialog::reject();
}

bool FrmAno::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter in the year box only completes the year; the event is consumed, so the dialog does
        // not see it.
        if (enter && watched == TxtEje) {
            completarAnio();
            return true;
        }
        if (enter && watched == CmbReg) {
            Cmdaceptar->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Lblhttp) {
            // "http:\\" as the address is written; the opener needs the slashes.
            AbrirDocumento(QStringLiteral("http://") + Lblhttp->text(), 1);
            return true;
        }
        if (watched == Lblmail) {
            // The label text is used as the address after the mailto scheme.
            AbrirDocumento(QStringLiteral("mailto:") + Lblmail->text(), 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmAno::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing Escape over the dialog leaves it the same way Salir does.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
