/*
 * Builds the two modal questions a restore asks, plus the functions that ask them and return only
 * the answer. ConfirmacionCritica lays out a header band, a warning, a confirmation box and two
 * buttons in its constructor, fills the title and warning from Tipo and Apli in cargar(), and sets
 * Tag to "SI" or "ESC" when a button closes it. FrmReInv offers two boxes that exclude each other
 * and will not close until one is ticked. ConfirmarRecuperacionCritica and
 * ElegirRecuperacionInversiones build a form, pass it to the registered callback when one is set
 * or else run exec(), and then read the answer from Tag.
 */
#include "frmconfirmacion.h"

#include "controles.h"
#include "formularios.h"
#include "mensajes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace {

// Set through setRespuestaConfirmacion and setRespuestaInversiones; while one is empty, the
// matching asking function shows its form modally instead.
std::function<void(bv::ConfirmacionCritica &)> g_confirmacion;
std::function<void(FrmReInv &)> g_inversiones;

const QString kCabecera = QStringLiteral("Recuperación Crítica de Copias de Seguridad");

// Makes a word-wrapped label at a fixed rectangle; an empty name leaves the object name unset,
// which suits labels that are never looked up.
QLabel *etiqueta(QWidget *parent, const QString &nombre, const QString &texto, const QRect &r)
{
    auto *l = new QLabel(texto, parent);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    l->setGeometry(r);
    l->setWordWrap(true);
    return l;
}

// The header band: heading, title and a warning picture.
QLabel *cabecera(QWidget *parent, bool blanca, QLabel *&titulo)
{
    // The band spans the parent's full width and is 62 pixels high; blanca picks white, otherwise
    // dark blue. Callers get the title label through the titulo reference, and both of them ignore
    // the returned band.
    auto *banda = new QLabel(parent);
    banda->setGeometry(0, 0, parent->width(), 62);
    banda->setAutoFillBackground(true);
    banda->setStyleSheet(blanca ? QStringLiteral("QLabel { background: white; }")
                                : QStringLiteral("QLabel { background: #1f4e8c; }"));
    // The heading ends 70 pixels short of the right edge so it stays clear of the icon; on the
    // 540-wide confirmation it covers x 12 to 482, and the icon starts at 488.
    auto *h = etiqueta(parent, QString(), kCabecera, QRect(12, 6, parent->width() - 70, 20));
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    h->setStyleSheet(blanca ? QStringLiteral("color: black;") : QStringLiteral("color: white;"));
    titulo = etiqueta(parent, QStringLiteral("lblTit"), QString(), QRect(28, 30, parent->width() - 90, 22));
    titulo->setFont(f);
    // The title is dark red on the white band, and it is replaced by a lighter red on the blue
    // band so it stays readable.
    titulo->setStyleSheet(QStringLiteral("color: #c00000;"));
    if (!blanca)
        titulo->setStyleSheet(QStringLiteral("color: #ff8080;"));
    auto *icono = new QLabel(parent);
    icono->setGeometry(parent->width() - 52, 12, 40, 40);
    icono->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(36, 36));
    return banda;
}

// Draws a grey strip of height alto across the bottom; lower() stacks it under the sibling
// widgets, so buttons placed over it later stay visible and clickable.
void pie(QWidget *parent, int alto)
{
    auto *linea = new QLabel(parent);
    linea->setGeometry(0, parent->height() - alto, parent->width(), alto);
    linea->setAutoFillBackground(true);
    linea->setStyleSheet(QStringLiteral("QLabel { background: #e8e8e8; border-top: 1px solid #b0b0b0; }"));
    linea->lower();
}

// Centres the widget on the usable area of its own screen and does nothing when it has no screen.
void centrarEnPantalla(QWidget *w)
{
    if (QScreen *s = w->screen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

} // namespace

namespace bv {

// The title bar has no close button, so the form normally ends only through Aceptar or Cancelar;
// the size is fixed because every child is placed at absolute coordinates.
ConfirmacionCritica::ConfirmacionCritica(Variante variante, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint)
    , m_variante(variante)
{
    const bool herramientas = variante == Variante::Herramientas;
    setObjectName(herramientas ? QStringLiteral("FrmConfirmacion") : QStringLiteral("frmConfirmacion"));
    setWindowTitle(QStringLiteral("Proceso Crítico"));
    setModal(true);
    setFixedSize(540, 318);

    // Herramientas gets the white band and Copias the blue one; the title label comes back in
    // lblTit.
    cabecera(this, herramientas, lblTit);
    Lblmen = etiqueta(this, QStringLiteral("Lblmen"), QString(), QRect(16, 72, width() - 32, 54));

    const QPixmap vineta = style()->standardIcon(QStyle::SP_ArrowRight).pixmap(14, 14);
    const QStringList lineas = {
        QStringLiteral("      Si no desea recuperar está B.D. pulse el botón de cancelar para continuar "
                       "recuperando el resto de ficheros"),
        QStringLiteral("      Si está seguro del proceso marque la opción para confirmar la recuperación "
                       "del fichero y pulse aceptar")};
    // Each bullet row sits 38 pixels below the previous one, at 132 and then 170, so the second
    // ends at 204, just above the box at 214.
    int top = 132;
    for (const QString &l : lineas) {
        auto *img = new QLabel(this);
        img->setPixmap(vineta);
        img->setGeometry(16, top + 2, 14, 14);
        etiqueta(this, QString(), l, QRect(20, top, width() - 40, 34));
        top += 38;
    }

    chkContinua = new BvCheck2(this);
    chkContinua->setObjectName(QStringLiteral("chkContinua"));
    chkContinua->setText(QStringLiteral("Marque esta opción para confirmar la recuperación del fichero ........."));
    chkContinua->setGeometry(16, 214, width() - 32, 24);

    pie(this, 58);
    cmdAceptar = new VeZaviv2(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    CmdSal = new VeZaviv2(QStringLiteral("Cancelar"), this);
    CmdSal->setObjectName(QStringLiteral("CmdSal"));
    cmdAceptar->setGeometry(width() - 232, height() - 44, 104, 30);
    CmdSal->setGeometry(width() - 120, height() - 44, 104, 30);
    // Aceptar stays disabled until the box reads 1, so a "SI" answer always needs the box ticked.
    cmdAceptar->setEnabled(false);

    connect(chkContinua, &QAbstractButton::toggled, this,
            [this] { cmdAceptar->setEnabled(chkContinua->value() == 1); });
    // Tag is set before the form closes, so a caller reading it after exec() or after the callback
    // sees the answer.
    connect(cmdAceptar, &QAbstractButton::clicked, this, [this] {
        Tag = QStringLiteral("SI");
        hide();
        done(QDialog::Accepted);
    });
    connect(CmdSal, &QAbstractButton::clicked, this, [this] {
        Tag = QStringLiteral("ESC");
        hide();
        done(QDialog::Rejected);
    });

    bv::registerForm(this);
}

// Only "G" gives the main-database title; any other type, including an empty one, gives the forms
// title.
QString ConfirmacionCritica::titulo(const QString &tipo)
{
    return tipo == QLatin1String("G") ? QStringLiteral("Recuperando B.D. Brivane")
                                      : QStringLiteral("Recuperando Impresos");
}

// Apli "C" picks row 0, "O" row 1, and any other letter, including empty, row 2. For "G", rows 0
// and 1 start with the notes-and-data text and row 2 with the accounting-notes text. Copias speaks
// of losses from the copy's date onward, Herramientas of losses up to that date. Example: Copias,
// "G", "O" gives the Brivane data sentence ending in Nómina, Contabilidad and Renta addresses.
QString ConfirmacionCritica::aviso(Variante variante, const QString &tipo, const QString &apli)
{
    const bool g = tipo == QLatin1String("G");
    const int fila = apli == QLatin1String("C") ? 0 : apli == QLatin1String("O") ? 1 : 2;
    const QString brivaneDatos =
        QStringLiteral("    Al recuperar la B.D. Brivane perderá las notas y los datos de ");
    const QString brivaneNotas =
        QStringLiteral("    Al recuperar la B.D. Brivane perderá las notas de contabilidad ");
    const QString impresos =
        QStringLiteral("    Al recuperar la B.D. Impresos perderá los impresos generados ");
    if (variante == Variante::Copias) {
        static const char *const segundaG[] = {
            "direcciones de Nómina, Estimación y Renta desde la fecha de la copia en adelante.",
            "direcciones de Nómina, Contabilidad y Renta desde la fecha de la copia en adelante.",
            "y Estimación desde la fecha de la copia en adelante."};
        static const char *const segundaI[] = {
            "desde el programa de Nómina y Estimación desde la fecha de la copia en adelante.",
            "desde el programa de Nómina y Contabilidad desde la fecha de la copia en adelante.",
            "desde el programa de contabilidad y Estimación desde la fecha de la copia en adelante."};
        if (g)
            return (fila < 2 ? brivaneDatos : brivaneNotas) + QString::fromUtf8(segundaG[fila]);
        return impresos + QString::fromUtf8(segundaI[fila]);
    }
    static const char *const segundaG[] = {"direcciones de Nómina y D.A.V. hasta la fecha de la copia",
                                           "direcciones de Nómina y Contabilidad hasta la fecha de la copia",
                                           "y de D.A.V. hasta la fecha de la copia"};
    static const char *const segundaI[] = {
        "desde el programa de Nómina y D.A.V. hasta la fecha de la copia",
        "desde el programa de Nómina y Contabilidad hasta la fecha de la copia",
        "desde el programa de contabilidad y de D.A.V. hasta la fecha de la copia."};
    if (g)
        return (fila < 2 ? brivaneDatos : brivaneNotas) + QString::fromUtf8(segundaG[fila]);
    return impresos + QString::fromUtf8(segundaI[fila]);
}

void ConfirmacionCritica::cargar()
{
    // The flag stops showEvent from loading again and clearing a form the caller already loaded
    // and perhaps answered.
    m_cargado = true;
    // Only the Copias look is styled here; FrmReInv styles itself in its constructor.
    if (m_variante == Variante::Copias)
        VestirFormulario(this);
    lblTit->setText(titulo(Tipo));
    Lblmen->setText(aviso(m_variante, Tipo, Apli));
    // Box, Aceptar and Tag are reset, so each load starts with no answer.
    chkContinua->setValue(0);
    cmdAceptar->setEnabled(false);
    Tag.clear();
}

void ConfirmacionCritica::showEvent(QShowEvent *e)
{
    // A form shown without a prior cargar() is loaded on its first show.
    if (!m_cargado)
        cargar();
    QDialog::showEvent(e);
    // Herramientas is always centred; Copias only while its position is still the origin, so a
    // form already moved elsewhere keeps its place.
    if (m_variante == Variante::Herramientas || pos().isNull())
        centrarEnPantalla(this);
}

} // namespace bv

// Unlike the confirmation, this title bar has a close button, and closeEvent decides whether it
// may close.
FrmReInv::FrmReInv(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmReInv"));
    setWindowTitle(QStringLiteral("Recuperación inversiones"));
    setModal(true);
    setFixedSize(500, 236);

    cabecera(this, false, lblTit);
    lblTit->setText(QStringLiteral("Recuperando Datos Inversiones"));
    Lblmen = etiqueta(this, QStringLiteral("Lblmen"),
                      QStringLiteral("    Seleccione la opción para la recuperación de inversiones que desee:"),
                      QRect(16, 72, width() - 32, 24));
    chkAnoCopia = new BvCheck2(this);
    chkAnoCopia->setObjectName(QStringLiteral("chkAnoCopia"));
    chkAnoCopia->setText(QStringLiteral("Recuperar sólo inversiones del año de la copia ........."));
    chkAnoCopia->setGeometry(30, 104, width() - 60, 24);
    ChkTodos = new BvCheck2(this);
    ChkTodos->setObjectName(QStringLiteral("ChkTodos"));
    ChkTodos->setText(QStringLiteral("Recuperar inversiones hasta el año de la copia ........."));
    ChkTodos->setGeometry(30, 134, width() - 60, 24);

    pie(this, 58);
    cmdAceptar = new RiZodoz(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar->setGeometry(width() - 120, height() - 44, 104, 30);
    cmdAceptar->setEnabled(false);

    // The two boxes act as a pair of options: ticking one clears the other, and Aceptar follows
    // the box just clicked, so unticking the ticked box disables it again.
    connect(chkAnoCopia, &QAbstractButton::clicked, this, [this] {
        if (chkAnoCopia->value() == 1)
            ChkTodos->setValue(0);
        cmdAceptar->setEnabled(chkAnoCopia->value() == 1);
    });
    connect(ChkTodos, &QAbstractButton::clicked, this, [this] {
        if (ChkTodos->value() == 1)
            chkAnoCopia->setValue(0);
        cmdAceptar->setEnabled(ChkTodos->value() == 1);
    });
    connect(cmdAceptar, &QAbstractButton::clicked, this, &FrmReInv::cmdAceptar_Click);

    bv::registerForm(this);
    VestirFormulario(this);
}

// "S" when the year-only box is ticked, otherwise "N"; from the button or intentarCerrar it runs
// only while one of the two boxes is ticked.
void FrmReInv::cmdAceptar_Click()
{
    Tag = chkAnoCopia->value() == 1 ? QStringLiteral("S") : QStringLiteral("N");
    hide();
    done(QDialog::Accepted);
}

// With an option chosen, closing counts as accepting it; without one, the message is shown and the
// close is refused.
bool FrmReInv::intentarCerrar()
{
    if (cmdAceptar->isEnabled()) {
        cmdAceptar_Click();
        return true;
    }
    MostrarMensaje(QStringLiteral("Seleccione una opción"), 0);
    return false;
}

// The Escape key goes through here, so it cannot dismiss the form without an option either.
void FrmReInv::reject()
{
    intentarCerrar();
}

void FrmReInv::closeEvent(QCloseEvent *e)
{
    // A hidden form, such as one already closed by cmdAceptar_Click, closes without being asked
    // again, so the answer is not repeated and the message does not reappear.
    if (!isVisible() || intentarCerrar())
        e->accept();
    else
        e->ignore();
}

namespace bv::copias {

// Replaces the confirmation callback; passing an empty function brings back the modal form.
void setRespuestaConfirmacion(std::function<void(bv::ConfirmacionCritica &)> responder)
{
    g_confirmacion = std::move(responder);
}

// Same for the investments choice.
void setRespuestaInversiones(std::function<void(FrmReInv &)> responder)
{
    g_inversiones = std::move(responder);
}

bool ConfirmarRecuperacionCritica(bv::ConfirmacionCritica::Variante variante, const QString &tipo,
                                  const QString &apli, QWidget *parent)
{
    bv::ConfirmacionCritica f(variante, parent);
    f.Apli = apli;
    f.Tipo = tipo;
    // Loaded before the callback so it sees the title and warning; exec() will not load again
    // because cargar() sets m_cargado.
    f.cargar();
    if (g_confirmacion)
        g_confirmacion(f);
    else
        f.exec();
    // "ESC", or a Tag left empty by a callback or by Escape, counts as not confirmed.
    return f.Tag == QLatin1String("SI");
}

QString ElegirRecuperacionInversiones(QWidget *parent)
{
    // The constructor already styles the form, so no load step is needed before the callback or
    // exec().
    FrmReInv f(parent);
    if (g_inversiones)
        g_inversiones(f);
    else
        f.exec();
    // The form cannot close without an option; a Tag left empty means "every year".
    return f.Tag == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
}

} // namespace bv::copias
