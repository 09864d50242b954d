/*
 * Shows help PDFs in a frameless modal dialog over the main frame, with a QPdfView in multi-page,
 * fit-to-width mode. Documents are named as "path#page=N": RutaDePdf keeps the path and
 * PaginaDePdf the page. MostrarPdf checks that the file exists, shows a progress message, and
 * loads the document into an FrmAyuda. It then runs the dialog through the installed ejecutor if
 * one is set, or with exec otherwise. When loading fails, it opens the file with the system's
 * associated program instead. MostrarAyuda always opens one fixed document at page 2.
 */
#include "frmayuda.h"

#include "controles.h"
#include "conversion.h"
#include "docstate.h"
#include "formularios.h"
#include "frmini1.h"
#include "frmprogre.h"
#include "iconstore.h"
#include "mensajes.h"
#include "paths.h"
#include "process.h"
#include "utilidades.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// When set, MostrarPdf calls this with the loaded dialog instead of running exec.
std::function<void(FrmAyuda &)> g_ejecutor;
}

namespace bv::documentos {
void setEjecutorAyuda(std::function<void(FrmAyuda &)> ejecutor)
{
    g_ejecutor = std::move(ejecutor);
}
} // namespace bv::documentos

QString RutaDePdf(const QString &documento)
{
    // Cuts at the last '#'; e.g. "a\\b.pdf#page=2" gives "a\\b.pdf". A path with no '#' is
    // returned as it is.
    const qsizetype p = documento.lastIndexOf(QLatin1Char('#'));
    return p < 0 ? documento : documento.left(p);
}

int PaginaDePdf(const QString &documento)
{
    // Case-insensitive, so "#PAGE=5" gives 5.
    static const QRegularExpression pagina(QStringLiteral("#page=(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pagina.match(documento);
    // No match gives page 1. "#page=0", or a number too large for int (toInt gives 0), is raised
    // to 1.
    const int n = m.hasMatch() ? m.captured(1).toInt() : 1;
    return n < 1 ? 1 : n;
}

FrmAyuda::FrmAyuda(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmAyuda"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Ayuda de Nómina"));  // not shown: no title bar
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bv::oleColor(0x00F2F5F6));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(bv::twips(510));
    QPalette cab = Picture1->palette();
    cab.setColor(QPalette::Window, bv::oleColor(0x00800000));
    Picture1->setPalette(cab);
    Picture1->setAutoFillBackground(true);
    auto *fila = new QHBoxLayout(Picture1);
    fila->setContentsMargins(8, 2, 13, 2);
    auto *imagen = new QLabel(Picture1);
    imagen->setObjectName(QStringLiteral("Image1"));
    imagen->setPixmap(bv::IconStore::windowIcon().pixmap(24, 24));
    Label1 = new QLabel(QStringLiteral("Ayuda de Facturación"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(12);
    f.setBold(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Cmdant = new VeZaviv2(QStringLiteral("&Documento Anterior"), Picture1);
    Cmdant->setObjectName(QStringLiteral("Cmdant"));
    Cmdant->hide();
    CmdSal = new VeZaviv2(QStringLiteral("&Salir"), Picture1);
    CmdSal->setObjectName(QStringLiteral("CmdSal"));
    fila->addWidget(imagen);
    fila->addWidget(Label1);
    fila->addStretch(1);
    fila->addWidget(Cmdant);
    fila->addSpacing(7);
    fila->addWidget(CmdSal);
    col->addWidget(Picture1);

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *marco = new QVBoxLayout(Frame1);
    marco->setContentsMargins(bv::twips(125), bv::twips(125), bv::twips(125), bv::twips(125));
    // Owned by the dialog; the view only displays it.
    m_doc = new QPdfDocument(this);
    WebBrowser1 = new QPdfView(Frame1);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setDocument(m_doc);
    WebBrowser1->setPageMode(QPdfView::PageMode::MultiPage);
    WebBrowser1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    marco->addWidget(WebBrowser1);
    auto *centro = new QVBoxLayout;
    centro->setContentsMargins(bv::twips(120), 0, bv::twips(120), bv::twips(205));
    centro->addWidget(Frame1);
    col->addLayout(centro, 1);

    connect(CmdSal, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Cmdant, &QAbstractButton::clicked, this, &FrmAyuda::DocumentoAnterior);
}

FrmAyuda::~FrmAyuda() = default;

bool FrmAyuda::Cargar()
{
    // The "#page" suffix is removed before loading. A load error or a document with no pages
    // returns false, and the dialog is not sized.
    const QString ruta = bv::paths::local(RutaDePdf(NomPdf));
    if (m_doc->load(ruta) != QPdfDocument::Error::None || m_doc->pageCount() < 1)
        return false;
    // Zero-based and clamped to the last page; e.g. "#page=9" in a 5-page document gives index 4.
    m_pagina = qMin(PaginaDePdf(NomPdf), m_doc->pageCount()) - 1;
    // Over the frame (the screen when there is none).
    QRect zona;
    if (Frmini1 *frame = Frmini1::actual())
        zona = frame->geometry();
    else if (const QScreen *s = QGuiApplication::primaryScreen())
        zona = s->availableGeometry();
    setGeometry(zona);
    // The jump is made once here and repeated in showEvent.
    irAPagina();
    return true;
}

void FrmAyuda::DocumentoAnterior()
{
    // Goes back only when the navigator has history to go back to.
    if (WebBrowser1->pageNavigator()->backAvailable())
        WebBrowser1->pageNavigator()->back();
}

void FrmAyuda::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void FrmAyuda::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The view lays its pages out once shown: jump again then.
    irAPagina();
    // A second jump is queued after the pending events, by which time the pages have been laid
    // out.
    QTimer::singleShot(0, this, &FrmAyuda::irAPagina);
}

void FrmAyuda::irAPagina()
{
    WebBrowser1->pageNavigator()->jump(m_pagina, QPointF(), 0);
}

void MostrarPdf(const QString &documento)
{
    const QString ruta = RutaDePdf(documento);
    const QString local = bv::paths::local(ruta);
    // The message names only the part after the last '/' or '\'. With neither separator,
    // lastIndexOf gives -1 and the whole path is used.
    if (!QFileInfo(local).isFile()) {
        const QString nombre = ruta.mid(qMax(ruta.lastIndexOf(QLatin1Char('\\')),
                                             ruta.lastIndexOf(QLatin1Char('/'))) + 1);
        QString titulo;
        quint8 ancho = 0;
        MostrarMensaje(QStringLiteral("No existe el fichero de ayuda: ") + nombre +
                           QStringLiteral("\n\nConsulte con su distribuidor "),
                       0, &titulo, true, &ancho);
        return;
    }
    // The progress message is hidden at the end on every path past this point.
    MensajeProgreso(true, QStringLiteral("Abriendo Pdf...."), false);
    {
        // The block ends the dialog's life before the progress message is hidden.
        FrmAyuda ayuda(Frmini1::actual());
        ayuda.NomPdf = documento;
        if (ayuda.Cargar()) {
            if (g_ejecutor)
                g_ejecutor(ayuda);
            else
                ayuda.exec();
        } else if (!TieneProgramaAsociado(local) ||
                   !QProcess::startDetached(bv::process::opener(), {QFileInfo(local).absoluteFilePath()})) {
            MostrarMensaje(QStringLiteral("No se puede mostrar el fichero de ayuda: ") +
                               QFileInfo(local).fileName(),
                           16);
        }
    }
    MensajeProgreso(false, QString(), true);
}

void MostrarAyuda(QWidget *form, const QString &texto)
{
    // Both arguments are ignored: the document is always GestionDoc.pdf at page 2 under
    // DocState.RutaLogCorreo.
    Q_UNUSED(form);
    Q_UNUSED(texto);
    MostrarPdf(DocState.RutaLogCorreo + QStringLiteral("\\Ayufac\\GestionDoc.pdf#page=2"));
}
