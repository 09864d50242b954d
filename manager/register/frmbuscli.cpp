/*
 * Builds a fixed-size white search dialog with a name box, a hidden numeric box and two buttons.
 * Enter in the name box or the accept button runs Buscar, while Esc, the close button or the exit
 * button run Salir. Buscar hands both boxes to BuscarCliente, writes its result back into Tcli,
 * and accepts only when that result is neither empty nor "-1", copying the box's tag into Tag.
 * Salir stores "0" in Tag and rejects, so the caller can tell a cancel from a choice.
 */
#include "frmbuscli.h"

#include "buscarcliente.h"
#include "controles.h"
#include "conversion.h"
#include "formularios.h"

#include <QKeyEvent>
#include <QLabel>

FrmBusCli::FrmBusCli(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBusCli"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Especificación del cliente a buscar"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(bv::twips(5700), bv::twips(2250));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QString blue = QStringLiteral("color: #244B96");
    Label1 = new QLabel(QStringLiteral("Escriba el nombre del cliente a buscar."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title(QStringLiteral("Verdana"));
    title.setPointSize(10);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setStyleSheet(blue);
    Label1->setGeometry(14, 12, width() - 28, 22);

    Label2 = new QLabel(QStringLiteral("Cliente...."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(blue);
    Label2->setGeometry(14, 54, 70, 22);
    Tcli = new txtLetras(this);
    Tcli->setObjectName(QStringLiteral("Tcli"));
    Tcli->setGeometry(88, 52, width() - 104, 24);
    Tcli->installEventFilter(this);
    Txtndir = new txtNum(this);
    // Txtndir is never shown; it is passed to BuscarCliente so the caller can read it afterwards,
    // limited to three integer digits and no decimals.
    Txtndir->setObjectName(QStringLiteral("Txtndir"));
    Txtndir->setEnteros(3);
    Txtndir->setDecimales(0);
    Txtndir->hide();

    Cmdaceptar = new RiZodoz(QStringLiteral("&Aceptar"), this);
    Cmdaceptar->setObjectName(QStringLiteral("Cmdaceptar"));
    Cmdaceptar->setIdImg(10);
    Cmdaceptar->setGeometry(width() - 206, height() - 40, 95, 28);
    Cmdsal = new RiZodoz(QStringLiteral("&Salir"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setIdImg(9);
    Cmdsal->setGeometry(width() - 104, height() - 40, 95, 28);
    connect(Cmdaceptar, &QAbstractButton::clicked, this, &FrmBusCli::Buscar);
    connect(Cmdsal, &QAbstractButton::clicked, this, &FrmBusCli::Salir);
}

void FrmBusCli::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // VestirFormulario runs only on the first show; later shows only return focus to Tcli.
    if (!m_dressed) {
        m_dressed = true;
        VestirFormulario(this);
    }
    Tcli->setFocus();
}

void FrmBusCli::Buscar()
{
    // A text of "0" leaves the dialog open without searching.
    if (Tcli->text() == QLatin1String("0"))
        return;
    Tcli->setText(BuscarCliente(Tcli, Txtndir));
    // An empty or "-1" result clears the box and keeps the dialog open for another name.
    if (Tcli->text().isEmpty() || Tcli->text() == QLatin1String("-1")) {
        Tcli->clear();
        Tcli->setFocus();
        return;
    }
    Tag = Tcli->tag();
    // Falls back to the dynamic "Tag" property when the box's tag() is empty.
    if (Tag.isEmpty())
        Tag = Tcli->property("Tag").toString();
    accept();
}

void FrmBusCli::Salir()
{
    Tag = QStringLiteral("0");
    // Calls the base reject directly, because calling reject() here would re-enter the override
    // below without end.
    QDialog::reject();
}

void FrmBusCli::reject()
{
    // Routes the window's close button and any other reject through Salir, so Tag is "0" on a
    // cancel.
    Salir();
}

bool FrmBusCli::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Tcli && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Buscar();
            // Returning true stops the key here, so neither Tcli nor the dialog handles it as
            // well.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Salir();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
