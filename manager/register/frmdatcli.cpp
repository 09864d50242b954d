/*
 * Shows a read-only card with one client's identifying data and the programs in which that client
 * has codes. The constructor lays out ten text rows and five program labels at fixed positions.
 * The first show disables the previous form, dresses the window and reads the data, and every
 * later activation reads it again. Form_Activate fills the rows from one address row selected by
 * Nif and Ndir, then CodigosCliente sets each label's colour, picture and tooltip from that
 * client's codes. A click on a label hands off to the launcher, or to a shell hook when there is
 * no launcher.
 */
#include "frmdatcli.h"

#include "appstate.h"
#include "basedatos.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "controles.h"
#include "conversion.h"
#include "empresas.h"
#include "formularios.h"
#include "frmbase.h"
#include "ganchos.h"
#include "mensajes.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>

namespace {

// Colour of a program label in which the client has no code.
constexpr quint32 kGris = 8421504;

// The launcher's picture for "has codes" or "has none"; a drawn mark without a launcher.
QPixmap imagen(bool bien)
{
    // A launcher whose label is null or holds an empty pixmap also gets the drawn mark.
    if (FrmBase *b = FrmBase::instance()) {
        const QLabel *l = bien ? b->Imgbien : b->ImgMal;
        if (l && !l->pixmap().isNull())
            return l->pixmap();
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(bien ? QColor(0x2e, 0x9d, 0x32) : QColor(0xc6, 0x28, 0x28), 2.5));
    if (bien) {
        p.drawLine(3, 8, 7, 12);
        p.drawLine(7, 12, 13, 4);
    } else {
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
    }
    return pm;
}

} // namespace

Frmdatcli::Frmdatcli(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frmdatcli"));
    setAttribute(Qt::WA_DeleteOnClose);
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Datos del cliente"));
    // The size is fixed before any child is made, because every geometry below is computed from
    // width() and height().
    setFixedSize(bv::twips(9600), bv::twips(6300));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const QString blue = QStringLiteral("color: #244B96");

    LblTitulo = new QLabel(QStringLiteral("Datos del cliente"), this);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    QFont tf(QStringLiteral("Trebuchet MS"));
    tf.setPointSizeF(15.75);
    tf.setBold(true);
    LblTitulo->setFont(tf);
    LblTitulo->setStyleSheet(blue);
    LblTitulo->setGeometry(12, 6, width() - 24, 30);
    LblSubtitulo = new QLabel(QStringLiteral("Datos identificativos del cliente y aplicaciones en las que figura como titular"), this);
    LblSubtitulo->setObjectName(QStringLiteral("LblSubtitulo"));
    LblSubtitulo->setStyleSheet(QStringLiteral("color: #606060"));
    LblSubtitulo->setGeometry(12, 36, width() - 24, 18);

    FraDatos = new QFrame(this);
    FraDatos->setObjectName(QStringLiteral("FraDatos"));
    FraDatos->setFrameShape(QFrame::StyledPanel);
    FraDatos->setGeometry(10, 62, width() - 20, 240);
    auto *cab = new QLabel(QStringLiteral("Datos Identificativos "), FraDatos);
    cab->setStyleSheet(blue + QStringLiteral("; font-weight: bold"));
    cab->setGeometry(8, 4, 200, 18);
    // The loop writes each new box through box, so the table's order is the top-to-bottom order on
    // screen.
    struct Fila { txtLetras **box; const char *name; const char *caption; };
    const Fila filas[] = {{&Lblcif, "Lblcif", "Cif .........."}, {&Lblnom, "Lblnom", "Nombre..."},
                          {&Lblcontac, "Lblcontac", "Contac.."},  {&Lbldir, "Lbldir", "Direc......."},
                          {&Lblcp, "Lblcp", "Codpos...."},        {&LblPob, "LblPob", "Población..."},
                          {&Lblpro, "Lblpro", "Provincia..."},    {&Lbltel, "Lbltel", "Teléfono..."},
                          {&Lblmov, "Lblmov", "Móvil."},          {&Lblmail, "Lblmail", "Email..."}};
    // Rows start 26 px down and step 23 px. Row 8, the mobile, steps back onto the phone's line at
    // x 270, and its box runs to 20 px short of the frame's right edge.
    int y = 26;
    for (int i = 0; i < 10; ++i) {
        const Fila &f = filas[i];
        // phone and mobile share a row
        int x = 8, w = FraDatos->width() - 100;
        if (i == 8) {
            y -= 23;
            x = 270;
            w = FraDatos->width() - x - 62 - 8;
        } else if (i == 7) {
            w = 160;
        }
        auto *l = new QLabel(QString::fromUtf8(f.caption), FraDatos);
        l->setStyleSheet(blue);
        l->setGeometry(x, y + 2, i == 8 ? 50 : 84, 20);
        auto *b = new txtLetras(FraDatos);
        b->setObjectName(QString::fromLatin1(f.name));
        b->setReadOnly(true);
        b->setGeometry(x + (i == 8 ? 50 : 86), y, w, 22);
        *f.box = b;
        y += 23;
    }

    FraApli = new QFrame(this);
    FraApli->setObjectName(QStringLiteral("FraApli"));
    FraApli->setFrameShape(QFrame::StyledPanel);
    FraApli->setGeometry(10, 310, width() - 20, 64);
    auto *cab2 = new QLabel(QStringLiteral("Aplicaciones"), FraApli);
    cab2->setStyleSheet(blue + QStringLiteral("; font-weight: bold"));
    cab2->setGeometry(8, 4, 200, 18);
    struct Apli { BvLabel7 **l; const char *name; const char *caption; };
    const Apli aplis[] = {{&LblOsi, "LblOsi", "Estimación"}, {&LblFac, "LblFac", "Facturación"},
                          {&LblNomina, "LblNomina", "Nóminas"}, {&LblRen, "LblRen", "Renta"},
                          {&LblConta, "LblConta", "Contabilidad"}};
    const int aw = (FraApli->width() - 16) / 5;
    for (int i = 0; i < 5; ++i) {
        auto *l = new BvLabel7(FraApli);
        l->setObjectName(QString::fromLatin1(aplis[i].name));
        l->SetTexto(QString::fromUtf8(aplis[i].caption));
        l->SetForeColor(bv::kAzul);
        l->setGeometry(8 + i * aw, 28, aw - 4, 26);
        connect(l, &BvLabel7::clicked, this, [this, l] { programa_Click(l); });
        *aplis[i].l = l;
    }

    Cmdsal = new RiZodoz(QStringLiteral("Salir"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setIdImg(9);
    Cmdsal->setGeometry(width() - 106, height() - 38, 95, 28);
    connect(Cmdsal, &QAbstractButton::clicked, this, &Frmdatcli::cerrar);
}

Frmdatcli::~Frmdatcli()
{
    // m_loaded is set only by the first show, which is the one that disabled the previous form, so
    // a card destroyed unshown leaves that form alone.
    if (m_loaded)
        HabilitarAnterior(true, this);
}

void Frmdatcli::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        // The previous form is disabled before the card is dressed and read, and activar keeps a
        // database error inside the show event.
        HabilitarAnterior(false, this);
        VestirFormulario(this);
        activar();
    }
}

void Frmdatcli::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded)
        activar();
}

void Frmdatcli::activar()
{
    try {
        Form_Activate();
    } catch (const BvError &e) {
        // m_errorShown is never cleared, so only the first database error of the card's life is
        // shown and later ones are dropped.
        if (!m_errorShown) {
            m_errorShown = true;
            MostrarMensaje(e.descripcion(), 16);
        }
    }
}

void Frmdatcli::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cerrar();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void Frmdatcli::cerrar()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void Frmdatcli::Form_Activate()
{
    Recordset rs;
    // Reads the one address row keyed by the quoted Nif and by Ndir over the company accounting
    // connection. Nombre joins both surnames and the name, with spaces between them.
    AbrirConsulta(rs,
                  QStringLiteral("SELECT dir_nif,dir_ndir,dir_Ape1 + ' ' + dir_ape2 +  ' ' + Dir_Nom as "
                                 "Nombre,dir_sig,dir_dom,dir_num,dir_pis,dir_pue,dir_esc,dir_cpo,dir_pob,dir_pro,"
                                 "dir_tel,dir_movil,Dir_Raz,Dir_Email FROM DirCon Dirfac WHERE Dir_Nif = ") +
                      bv::sqlQuote(Nif) + QStringLiteral(" And Dir_NDir = ") + QString::number(Ndir),
                  adOpenForwardOnly, appState().Conexiones.EmpreConta);
    // The address number is kept, so a later activation reads the same address again.
    if (rs.EOF_()) {
        // said once; a later activation (the message box itself gives one) stays quiet
        if (!m_read)
            MostrarMensaje(QStringLiteral("No existen datos del cliente: ") + QStringLiteral("\r\n\r\n") + Nom);
        m_read = true;
        return;
    }
    m_read = true;
    auto v = [&rs](const char *c) { return SinNulo(rs.value(QLatin1String(c))); };
    auto poner = [](txtLetras *b, const QString &t, bool tip) {
        // Every box text gets a leading space, and the fields passed true also get a tooltip with
        // that same text.
        b->setText(QStringLiteral(" ") + t);
        if (tip)
            b->setToolTip(b->text());
    };
    poner(Lblcif, v("dir_nif"), false);
    poner(Lblnom, v("Nombre"), true);
    poner(Lblcontac, v("Dir_Raz"), true);
    // Floor, door and staircase follow a " - " only when there is one of them.
    QString direccion = QStringLiteral(" ") + v("dir_sig") + QStringLiteral(" ") + v("dir_dom") +
                        QStringLiteral(" ") + v("dir_num");
    // Example: pis '2' with no door or staircase gives resto '2', and the address ends ' - 2  '
    // with the empty parts keeping their spaces. If all three are empty, resto is '' and no dash
    // is added.
    const QString resto = (v("dir_pis") + QStringLiteral(" ") + v("dir_pue") + QStringLiteral(" ") +
                           v("dir_esc")).trimmed();
    if (!resto.isEmpty())
        direccion += QStringLiteral(" - ") + v("dir_pis") + QStringLiteral(" ") + v("dir_pue") +
                     QStringLiteral(" ") + v("dir_esc");
    poner(Lbldir, direccion, true);
    poner(Lblcp, v("dir_cpo"), false);
    poner(LblPob, v("dir_pob"), true);
    poner(Lblpro, v("dir_pro"), true);
    poner(Lbltel, bv::formatoTelefono(v("dir_tel")), false);
    poner(Lblmov, bv::formatoTelefono(v("dir_movil")), false);
    poner(Lblmail, v("Dir_Email"), false);
    LblOsi->SetForeColor(kGris);
    LblFac->SetForeColor(kGris);
    CodigosCliente(v("dir_nif"));
}

void Frmdatcli::CodigosCliente(const QString &nif)
{
    // One string per program, in the order of the labels below. An empty string means the client
    // has no code in that program.
    const std::array<QString, 5> codigos = bv::codigosCliente(nif);
    BvLabel7 *labels[] = {LblOsi, LblFac, LblNomina, LblRen, LblConta};
    const char *titulos[] = {"Estimación", "Facturación", "Nómina", "Renta", "Contabilidad"};
    for (int i = 0; i < 5; ++i) {
        const QString &s = codigos[size_t(i)];
        BvLabel7 *l = labels[i];
        l->SetPicture(imagen(!s.isEmpty()));
        l->SetForeColor(s.isEmpty() ? kGris : bv::kAzul);
        // The tooltip also acts as the click switch: programa_Click ignores a label whose tooltip
        // is empty.
        l->setToolTip(s);
        l->setStoredToolTipText(s);
        // Only a program with codes gets a balloon. The Renta text starts 'En las rentas:' and the
        // others start 'En las empresas:'.
        if (!s.isEmpty())
            l->Globo((l == LblRen ? QStringLiteral("En las rentas:") : QStringLiteral("En las empresas:")) + s,
                     QString::fromUtf8(titulos[i]), 1);
    }
}

void Frmdatcli::programa_Click(BvLabel7 *label)
{
    if (label->toolTip().isEmpty())
        return;
    FrmBase *b = FrmBase::instance();
    if (!b) {
        // Without a launcher, the program number follows label order from Osi 1 to Ren 4. Any
        // other label, the Conta one, gives 5.
        const int codigo = label == LblOsi ? 1 : label == LblFac ? 2 : label == LblNomina ? 3 : label == LblRen ? 4 : 5;
        bv::callHook(bv::shellHooks().launchProgram, codigo);
        return;
    }
    // A label that matches none of the first four runs LblCon_Click.
    if (label == LblOsi)
        b->LblOsi_Click();
    else if (label == LblFac)
        b->LblFac_Click();
    else if (label == LblNomina)
        b->LblNom_Click();
    else if (label == LblRen)
        b->LblRen_Click();
    else
        b->LblCon_Click();
}
