/*
 * Shows a modal list of SQL Server instances and writes the chosen name into the caller's field.
 * The list is filled only after the dialog is on screen: a zero-delay timer from the show or the
 * activation calls llenar, which shows the loading label, merges the instances found on the
 * network with this computer's instance folders, and replaces the list's rows. Choosing needs a
 * selected row; the name goes into the field while that field still exists, and the dialog
 * accepts. Escape rejects and leaves the field as it was. The two variants differ in texts,
 * layout, buttons and how a missing choice is reported.
 */
#include "frmlisserv.h"

#include "appstate.h"
#include "controles.h"
#include "dialogs.h"
#include "formularios.h"
#include "iconstore.h"
#include "mensajes.h"
#include "paths.h"
#include "sqlbrowser.h"
#include "sysnames.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

namespace {

const QString kElegir = QStringLiteral("Debe elegir el Servidor de Sql al que conectarse");

// The computer name from the application state, or the system's name in upper case when that is
// empty.
QString thisComputer()
{
    const QString n = appState().NomEquipo;
    return n.isEmpty() ? bv::computerName().toUpper() : n;
}

} // namespace

FrmLisServ::FrmLisServ(QLineEdit *destino, Variante variante, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_destino(destino)
    , m_variante(variante)
{
    const bool gestor = variante == Variante::Gestor;
    setObjectName(QStringLiteral("FrmLisServ"));
    setWindowTitle(QStringLiteral("Lista de Servidores"));
    // The size is fixed before any width() or height() below, since every child's geometry is
    // computed from it: the list, for example, is 300 wide (320 - 20).
    setFixedSize(320, 360);
    setModal(true);

    Label1 = new QLabel(gestor ? QStringLiteral("Lista de servidores Sql ")
                               : QStringLiteral(" Lista de Servidores Sql"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    if (gestor) {
        Label1->setGeometry(10, 6, width() - 20, 22);
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(8, 30, width() - 16, 3);
    } else {
        Label1->setGeometry(0, 0, width(), 28);
        Label1->setAutoFillBackground(true);
        Label1->setStyleSheet(QStringLiteral("QLabel { background: #808080; color: white; }"));
    }

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(10, 38, width() - 20, 252);

    Lblmen = new QLabel(gestor ? QStringLiteral(" Cargando servidores espere ......")
                               : QStringLiteral("Cargando servidores espere ......"),
                        this);
    Lblmen->setObjectName(QStringLiteral("Lblmen"));
    Lblmen->setGeometry(10, 150, width() - 20, 26);
    Lblmen->setFont(bold);
    if (gestor)
        Lblmen->setStyleSheet(QStringLiteral("QLabel { background: #0000c0; color: white; }"));
    else
        Lblmen->setStyleSheet(QStringLiteral("QLabel { color: #800000; }"));
    Lblmen->hide();

    // 360 - 58 = 302. The buttons sit at y 317 (302 + 15), one at x 98 (320 - 222) and one at x
    // 208 (320 - 112), leaving 6 pixels between them.
    const int footerTop = height() - 58;
    if (gestor) {
        auto *footer = new QLabel(this);
        footer->setGeometry(0, footerTop, width(), 58);
        footer->setScaledContents(true);
        footer->setProperty("DataField", QStringLiteral("14"));
        // Puts the footer image below every sibling, so the buttons created after it stay visible
        // over it.
        footer->lower();
        cmdAceptar = new RiZodoz(QStringLiteral("&Aceptar"), this);
        Cmdsalir = new RiZodoz(QStringLiteral("&Cancelar"), this);
        cmdAceptar->setIdImg(8);
        Cmdsalir->setIdImg(9);
    } else {
        cmdAceptar = new VeZaviv2(QStringLiteral("&Seleccionar"), this);
        Cmdsalir = new VeZaviv2(QStringLiteral("&Salir"), this);
    }
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    cmdAceptar->setGeometry(width() - 222, footerTop + 15, 104, 28);
    Cmdsalir->setGeometry(width() - 112, footerTop + 15, 104, 28);

    connect(cmdAceptar, &QAbstractButton::clicked, this, &FrmLisServ::elegir);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &FrmLisServ::cancelar);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { elegir(); });
    // The filter catches Enter on the list before the list handles it.
    List1->installEventFilter(this);

    bv::registerForm(this);
    if (gestor) {
        VestirFormulario(this);
    }
    if (QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        // The Gestor variant is centred only while its position is still (0,0); the other variant
        // is always centred.
        if (!gestor || pos().isNull())
            move(a.center() - rect().center());
    }
}

// Example: folder "bvsql" on computer PC1 adds "PC1\BVSQL" unless the network already answered
// "pc1\bvsql", because the comparison ignores case.
QStringList FrmLisServ::servidoresDisponibles()
{
    QStringList names = bv::sqlbrowser::discover();
    const QString equipo = thisComputer();
    const QDir sql(bv::paths::fixedFolder() + QStringLiteral("/sql"));
    for (const QString &inst : sql.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString n = equipo + QLatin1Char('\\') + inst.toUpper();
        bool seen = false;
        for (const QString &s : std::as_const(names))
            seen = seen || s.compare(n, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << n;
    }
    return names;
}

void FrmLisServ::mostrar(QLineEdit *destino, Variante variante, QWidget *parent)
{
    FrmLisServ f(destino, variante, parent);
    f.exec();
    if (destino)
        destino->setFocus();
}

void FrmLisServ::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Activation does not always reach a window (no window manager): fill once shown.
    QTimer::singleShot(0, this, [this] {
        // Both the show and the activation may queue a fill, so the flag is checked again here and
        // the second one does nothing.
        if (m_porLlenar)
            llenar();
    });
}

bool FrmLisServ::event(QEvent *e)
{
    // m_porLlenar is set again by elegir in the Gestor variant, so coming back to this window
    // after the message refills the list.
    if (e->type() == QEvent::WindowActivate && m_porLlenar && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_porLlenar)
                llenar();
        });
    return QDialog::event(e);
}

void FrmLisServ::llenar()
{
    // processEvents below can deliver the queued timers, which call llenar again; this guard turns
    // those nested calls into no-ops.
    if (m_llenando)
        return;
    m_llenando = true;
    m_porLlenar = false;
    Lblmen->show();
    Lblmen->raise();
    // Paints the loading label before the blocking search; user input is held back so nothing can
    // be clicked meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QStringList names = servidoresDisponibles();
    List1->clear();
    List1->addItems(names);
    Lblmen->hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_llenando = false;
}

void FrmLisServ::elegir()
{
    QListWidgetItem *item = List1->currentItem();
    // A row can be current without being selected, and that does not count as a choice.
    if (!item || !item->isSelected()) {
        if (m_variante == Variante::Gestor) {
            MostrarMensaje(kElegir, 0);
            // The window is active again once the message closes: the list is searched anew.
            m_porLlenar = true;
            // Refills now if this window already has the focus again; otherwise the next
            // activation does it. Refilling clears the list, which drops the current row.
            if (isActiveWindow() || QApplication::activeWindow() == nullptr)
                llenar();
        } else {
            bv::StandardRequest r;
            r.text = kElegir;
            r.flags = 64;
            r.title = TituloPorDefecto();
            bv::dialogs().standardBox(r);
        }
        List1->setFocus();
        return;
    }
    // m_destino is a QPointer, so it is null when the field has been destroyed, and then only the
    // dialog closes.
    if (m_destino)
        m_destino->setText(item->text());
    accept();
}

void FrmLisServ::cancelar()
{
    // The field keeps the server it showed.
    reject();
}

void FrmLisServ::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        cancelar();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter belongs to the list and the buttons, not to the dialog's default button.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool FrmLisServ::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == List1 && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            elegir();
            // Returning true stops the list from also handling the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
