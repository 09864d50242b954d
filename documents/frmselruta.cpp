/*
 * Implements the one-line rename dialog. The constructor builds a text field that fills the whole
 * window and sends Enter to intro() when Opcion is 1. The first show runs cargar(), which places
 * the dialog against the form loaded just before it and puts the name without its extension in the
 * field. intro() checks the typed name, adds the remembered extension back through
 * MantenerExtension, renames the file inside MiRuta, and sets Correcto and NuevoFic before hiding.
 * reject() sets Correcto to 1 instead.
 */
#include "frmselruta.h"

#include "controles.h"
#include "ficheros.h"
#include "formularios.h"
#include "mensajes.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QFileInfo>

using namespace bv::docs;

frmSelRuta::frmSelRuta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelRuta"));
    bv::registerForm(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Seleccione la carpeta"));
    setFixedSize(512, 29);
    txtCarpeta = new txtLetras2(this);
    txtCarpeta->setObjectName(QStringLiteral("txtCarpeta"));
    txtCarpeta->setFont(QFont(QStringLiteral("Verdana"), 10));
    txtCarpeta->setToolTip(QStringLiteral("Nombre del fichero"));
    txtCarpeta->setTextoAyuda(QStringLiteral("Nombre del fichero"));
    txtCarpeta->setGeometry(0, 0, 512, 29);
    // Only Enter (13) with Opcion 1 renames the file. On that path k is reset to 0 before intro()
    // runs, and every other key passes through unchanged.
    connect(txtCarpeta, &bv::TextField::keyPress, this, [this](int &k) {
        if (k == 13 && Opcion == 1) {
            k = 0;
            intro();
        }
    });
}

void frmSelRuta::showEvent(QShowEvent *e)
{
    if (!m_cargado) cargar();
    QDialog::showEvent(e);
}

void frmSelRuta::cargar()
{
    // This is set first, so later shows neither move the dialog again nor reset the typed name.
    m_cargado = true;
    // under the browser: the form loaded just before this one
    const QList<QWidget *> forms = bv::loadedForms();
    const int yo = forms.indexOf(this);
    if (yo > 0) {
        QWidget *antes = forms.at(yo - 1)->window();
        const QRect g = antes->frameGeometry();
        // The dialog is centred horizontally on the previous form's window. Its top is half of
        // that window's bottom edge: a window with top 100 and height 400 puts the dialog at y
        // 250.
        move(g.left() + (g.width() - width()) / 2, (g.top() + g.height()) / 2);
    }
    if (Opcion == 1) setWindowTitle(QStringLiteral("Teclee el nuevo nombre del fichero"));
    m_extension = ExtensionFichero(MiFic);
    // The field drops the extension plus one character for the dot. For "informe.docx", if the
    // extension comes back as "docx", left(12 - 4 - 1) gives "informe".
    txtCarpeta->setText(m_extension.isEmpty() ? MiFic : MiFic.left(MiFic.size() - m_extension.size() - 1));
    txtCarpeta->selectAll();
}

bool frmSelRuta::MantenerExtension(int modo)
{
    if (modo == 1) {
        const QString tecleada = ExtensionFichero(txtCarpeta->text());
        // The extension is added back when the typed name has none or a different one, compared
        // ignoring case. Typing "Acta.PDF" for a pdf document keeps "Acta.PDF", while "Acta.txt"
        // becomes "Acta.txt.pdf".
        if (tecleada.isEmpty() || tecleada.compare(m_extension, Qt::CaseInsensitive) != 0) {
            // a document without extension gets no lone "." at its end
            if (!m_extension.isEmpty()) txtCarpeta->setText(txtCarpeta->text() + QLatin1Char('.') + m_extension);
        }
    }
    return true;
}

int frmSelRuta::RenombrarFichero(const QString &carpeta, const QString &viejo, const QString &nuevo)
{
    if (viejo == nuevo) return 1;  // nothing to change
    const ResultadoFichero r = renombrarFichero(unirRuta(carpeta, viejo), unirRuta(carpeta, nuevo));
    if (r.ok) return 1;
    MostrarMensaje(QStringLiteral("Error ") + QString::number(r.numero) + QLatin1Char('\n') + r.descripcion, 0,
                   QString(), true, 0);
    // 10 tells the caller the rename failed, after the error has been shown. 1 covers both success
    // and an unchanged name.
    return 10;
}

void frmSelRuta::intro()
{
    // the typed name: not empty, no folder separators, not "." or ".."
    const QString motivo = comprobarNombre(txtCarpeta->text());
    if (!motivo.isEmpty()) {
        MostrarMensaje(motivo, 0, QString(), true, 0);
        txtCarpeta->setFocus();
        return;
    }
    // Spaces are trimmed only after the check, so the rename and NuevoFic both use the trimmed
    // name.
    txtCarpeta->setText(txtCarpeta->text().trimmed());
    MantenerExtension(Opcion);
    Correcto = RenombrarFichero(MiRuta, MiFic, txtCarpeta->text());
    NuevoFic = txtCarpeta->text();
    hide();
}

void frmSelRuta::reject()
{
    // Leaving with Esc reports 1, the same code as a successful rename.
    Correcto = 1;
    hide();
    QDialog::reject();
}
