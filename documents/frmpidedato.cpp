/*
 * Folder-name dialog. The constructor lays out the fixed-size form and wires its buttons, the
 * Enter key and the F9 export; cargar then translates it and shows the target folder from
 * CarpetaDelNavegador. Cmdcrear_Click checks the typed name and, when it is accepted, stores it
 * trimmed in Tag and hides. Salir, Esc and the close button clear Tag instead, so an empty Tag
 * means nothing is to be created.
 */
#include "frmpidedato.h"

#include "controles.h"
#include "dialogosdoc.h"
#include "ficheros.h"
#include "formularios.h"
#include "mensajes.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>

using namespace bv::docs;

frmPideDato::frmPideDato(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPideDato"));
    bv::registerForm(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Escriba el nombre de la carpeta a crear"));
    setFixedSize(476, 210);

    LblTit = bandaTitulo(this, "LblTit", QStringLiteral("Nombre de la carpeta a crear"), QRect(0, 0, 476, 34));
    Frame1 = marcoDatos(this, "Frame1", QStringLiteral("Datos"), QRect(10, 44, 456, 110));
    etiqueta(Frame1, QStringLiteral("Apartado: "), QRect(12, 26, 80, 20), "Label1");
    LblCarpeta = etiqueta(Frame1, QString(), QRect(92, 26, 356, 20), "LblCarpeta");
    LblCarpeta->setStyleSheet(QStringLiteral("color: #244b96"));
    etiqueta(Frame1, QStringLiteral("Carpeta..."), QRect(12, 64, 80, 20), "Label2");
    txtCarpeta = new txtLetras2(Frame1);
    txtCarpeta->setObjectName(QStringLiteral("txtCarpeta"));
    txtCarpeta->setFont(QFont(QStringLiteral("Verdana"), 10));
    txtCarpeta->setGeometry(92, 60, 350, 26);
    Cmdcrear = botonDialogo(this, "Cmdcrear", QStringLiteral("&Crear"), QRect(262, 168, 96, 30), 10);
    Cmdsalir = botonDialogo(this, "Cmdsalir", QStringLiteral("&Salir"), QRect(368, 168, 96, 30), 9);

    connect(Cmdcrear, &QAbstractButton::clicked, this, &frmPideDato::Cmdcrear_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &frmPideDato::Cmdsalir_Click);
    // F9, whichever control has the focus: the dialog's texts go into the translation file
    auto *f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    f9->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f9, &QShortcut::activated, this, [this] { ExportarTextos(this); });
    // Enter (key code 13) is set to 0 so the text field does nothing more with it, and then acts
    // as the Crear button.
    connect(txtCarpeta, &bv::TextField::keyPress, this, [this](int &k) {
        if (k == 13) {
            k = 0;
            Cmdcrear_Click();
        }
    });
    cargar();
}

void frmPideDato::cargar()
{
    TraducirFormulario(this, true);
    // The title follows the band's text after translation.
    setWindowTitle(LblTit->text());
    LblCarpeta->setText(CarpetaDelNavegador());
    LblCarpeta->setToolTip(LblCarpeta->text());
    centrarSobreMarco(this);
}

void frmPideDato::Cmdcrear_Click()
{
    const QString nombre = txtCarpeta->text();
    QString motivo;
    // An empty name gets the translated message; any other name is refused when comprobarNombre
    // returns a non-empty reason.
    if (nombre.isEmpty())
        motivo = Traducir(this, QStringLiteral("Debe especificar el Nombre de la Carpeta"), QStringLiteral(".msg1"));
    else
        motivo = comprobarNombre(nombre);
    if (!motivo.isEmpty()) {
        MostrarMensaje(motivo, 0, QString(), true, 0);
        txtCarpeta->setFocus();
        return;
    }
    // The check sees the name as typed, while Tag keeps it trimmed of surrounding spaces.
    Tag = nombre.trimmed();
    // Hidden, not accepted: Tag carries the outcome, not the dialog's result code.
    hide();
}

void frmPideDato::Cmdsalir_Click()
{
    Tag.clear();
    hide();
}

void frmPideDato::reject()
{
    // Esc and the title-bar close button end here, clearing Tag before the dialog closes.
    Cmdsalir_Click();
    QDialog::reject();
}


