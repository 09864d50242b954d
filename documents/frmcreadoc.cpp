/*
 * Builds the new-document dialog and creates the file by copying a template into Ruta. Each of the
 * seven kinds in kTipos owns the radio button of the same index. cargar runs once, at the first
 * show: it reads Ruta and enables only the kinds whose Plantilla.<kind> is in the templates
 * folder. Focusing a kind paints it blue and proposes a name built from its help text. Crear
 * checks the name, adds the kind's extension, refuses a name already taken and copies the
 * template; the dialog then hides, and the caller reads the outcome from Tag.
 */
#include "frmcreadoc.h"

#include "carpetas.h"
#include "controles.h"
#include "dialogosdoc.h"
#include "docstate.h"
#include "ficheros.h"
#include "formularios.h"
#include "mensajes.h"
#include "paths.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QRadioButton>

using namespace bv::docs;

namespace {
// One document kind. caption is the button text and ayuda its tool tip and the base of the
// proposed name. tipo is the extension: it becomes the button's Tag, the template's suffix and the
// extension added to the name.
struct Tipo
{
    const char *caption;
    const char *tipo;
    const char *ayuda;
};
// The order is the button order: entry 0 sits alone in the left column, entries 1 to 3 form the
// Microsoft column and 4 to 6 the OpenOffice column, as the placement in the constructor assumes.
const Tipo kTipos[7] = {
    {"Bloc de notas", "txt", "Nuevo documento de texto"},
    {"Texto (Word)", "Doc", "Nuevo documento de texto de Microsoft Word"},
    {"Hoja de cálculo (Excel)", "xls", "Nueva hoja de calculo de Microsoft excel"},
    {"Presentación (PowerPoint)", "ppt", "Nueva Presentacion de Microsoft PowerPoint"},
    {"Texto", "Odt", "Nuevo documento de texto de OpenOffice"},
    {"Hoja de cálculo", "ods", "Nueva Hoja de calculo de OpenOffice"},
    {"Presentación ", "odp", "Nueva presentacion de OpenOffice"},
};
// A kind without its template looks disabled too (grey), not only acts so.
const char *kAzul = "QRadioButton { color: #0000ff } QRadioButton:disabled { color: #8c8c8c }";
const char *kNormal = "QRadioButton { color: palette(window-text) } QRadioButton:disabled { color: #8c8c8c }";

// The template path for a kind. The same path serves for the existence check, as the copy's source
// and as the tool tip of a kind whose template is missing.
QString plantilla(const QString &carpeta, const QString &tipo)
{
    return bv::paths::findNoCase(carpeta, QStringLiteral("Plantilla.") + tipo);
}
} // namespace

frmCreaDoc::frmCreaDoc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreaDoc"));
    bv::registerForm(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(640, 330);

    LblTit = bandaTitulo(this, "LblTit", QStringLiteral("Creación de nuevo documento"), QRect(0, 0, 640, 34));
    Frame1 = marcoDatos(this, "Frame1", QStringLiteral(" Seleccione la aplicación y el nombre de documento "),
                        QRect(10, 44, 620, 230));
    Label1 = etiqueta(Frame1, QStringLiteral("Documentos de Microsoft"), QRect(176, 24, 200, 18), "Label1");
    Label2 = etiqueta(Frame1, QStringLiteral("Documentos de OpenOffice.Org"), QRect(336, 24, 200, 18), "Label2");
    for (QLabel *l : {Label1, Label2}) l->setStyleSheet(QStringLiteral("font-weight: bold"));
    Label1->setGeometry(176, 24, 200, 18);
    Label2->setGeometry(386, 24, 228, 18);  // the whole title within the frame
    // Entry 0 goes at (16,50). The others take x 176 for 1 to 3 and x 386 for 4 to 6, with y = 50
    // + ((i-1)%3)*28, so i=2 lands at (176,78) and i=6 at (386,106).
    for (int i = 0; i < 7; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(kTipos[i].caption), Frame1);
        b->setObjectName(QStringLiteral("Documento"));
        b->setProperty("Index", i);
        b->setProperty("Tag", QString::fromLatin1(kTipos[i].tipo));
        b->setToolTip(QString::fromUtf8(kTipos[i].ayuda));
        if (i == 0)
            b->setGeometry(16, 50, 150, 22);
        else
            b->setGeometry(i <= 3 ? 176 : 386, 50 + ((i - 1) % 3) * 28, 205, 22);
        // Until HabilitarPlantillas runs at load, only the first kind is enabled and blue; the
        // rest wait for their templates to be found.
        b->setEnabled(i == 0);
        b->setStyleSheet(QString::fromLatin1(i == 0 ? kAzul : kNormal));
        // The filter repaints and renames the proposal on focus, and turns Enter on a kind into a
        // move to the name box.
        b->installEventFilter(this);
        Documento[i] = b;
    }
    Documento[0]->setChecked(true);
    etiqueta(Frame1, QStringLiteral("Apartado: "), QRect(16, 148, 80, 20), "Label3");
    LblCarpeta = etiqueta(Frame1, QString(), QRect(96, 148, 516, 20), "LblCarpeta");
    LblCarpeta->setStyleSheet(QStringLiteral("color: #244b96"));
    etiqueta(Frame1, QStringLiteral("Nombre...."), QRect(16, 186, 80, 20), "Label4");
    txtNomFic = new txtLetras2(Frame1);
    txtNomFic->setObjectName(QStringLiteral("txtNomFic"));
    txtNomFic->setText(QStringLiteral("Nuevo documento"));
    txtNomFic->setGeometry(96, 182, 510, 26);
    Cmdcrear = botonDialogo(this, "Cmdcrear", QStringLiteral("&Crear"), QRect(426, 288, 96, 30), 10);
    Cmdsalir = botonDialogo(this, "Cmdsalir", QStringLiteral("&Salir"), QRect(534, 288, 96, 30), 9);

    connect(Cmdcrear, &QAbstractButton::clicked, this, &frmCreaDoc::Cmdcrear_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &frmCreaDoc::Cmdsalir_Click);
    // F9, whichever control has the focus: the dialog's texts go into the translation file
    auto *f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    f9->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f9, &QShortcut::activated, this, [this] { ExportarTextos(this); });
    // Enter in the name box creates the document
    connect(txtNomFic, &bv::TextField::keyPress, this, [this](int &k) {
        if (k == 13) {
            k = 0;
            TeclaCrear(13);
        }
    });
}

void frmCreaDoc::showEvent(QShowEvent *e)
{
    if (!m_cargado) cargar();
    QDialog::showEvent(e);
}

QString frmCreaDoc::carpetaPlantillas()
{
    // The PlantillasDoc folder under the store root derived from DocState.RutaDatos. Being static,
    // it can be asked for without a dialog.
    return CarpetaSinMayusculas(RaizAlmacen(DocState.RutaDatos), QStringLiteral("PlantillasDoc"));
}

void frmCreaDoc::cargar()
{
    // Set first, so a later show never loads again, even when a test called cargar directly.
    m_cargado = true;
    centrarSobreMarco(this);
    TraducirFormulario(this, true);
    setWindowTitle(LblTit->text());
    // Ruta is read only here, so it must be set before the first show or before a direct call.
    LblCarpeta->setText(Ruta);
    LblCarpeta->setToolTip(Ruta);
    HabilitarPlantillas();
}

void frmCreaDoc::HabilitarPlantillas()
{
    // Each kind is offered exactly when its template is there (none without the folder); the
    // tool tip of one that is not says where it was looked for.
    const QString carpeta = carpetaPlantillas();
    const bool hayCarpeta = QFileInfo(carpeta).isDir();
    int primera = -1;
    for (int i = 0; i < 7; ++i) {
        const QString p = plantilla(carpeta, QString::fromLatin1(kTipos[i].tipo));
        const bool hay = hayCarpeta && QFileInfo(p).isFile();
        Documento[i]->setEnabled(hay);
        Documento[i]->setToolTip(hay ? QString::fromUtf8(kTipos[i].ayuda)
                                     : QStringLiteral("No se encuentra la plantilla ") + QDir::toNativeSeparators(p));
        if (hay && primera < 0) primera = i;
    }
    // The check moves only when the first kind is unavailable. With only the Odt and ods
    // templates, primera is 4, Odt is checked and the name becomes "Nuevo documento de texto de
    // OpenOffice.Odt". With no template at all nothing moves, and the disabled first kind stays
    // checked.
    if (primera >= 0 && !Documento[0]->isEnabled()) {
        Documento[primera]->setChecked(true);
        tipoConFoco(primera);
    }
}

// Returns the Tag of the first checked button; with none checked it falls back to "txt".
QString frmCreaDoc::tipoElegido() const
{
    for (QRadioButton *b : Documento)
        if (b->isChecked()) return b->property("Tag").toString();
    return QString::fromLatin1(kTipos[0].tipo);
}

// Repaints so that only the given kind is blue, and replaces any typed name with the kind's help
// text plus its extension, e.g. "Nueva Hoja de calculo de OpenOffice.ods" for index 5.
void frmCreaDoc::tipoConFoco(int indice)
{
    for (int i = 0; i < 7; ++i) Documento[i]->setStyleSheet(QString::fromLatin1(i == indice ? kAzul : kNormal));
    txtNomFic->setText(QString::fromUtf8(kTipos[indice].ayuda) + QLatin1Char('.') + Documento[indice]->property("Tag").toString());
}

bool frmCreaDoc::eventFilter(QObject *o, QEvent *e)
{
    for (int i = 0; i < 7; ++i) {
        if (o != Documento[i]) continue;
        if (e->type() == QEvent::FocusIn) {
            tipoConFoco(i);
        } else if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                txtNomFic->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}



void frmCreaDoc::TeclaCrear(int tecla)
{
    if (tecla == 13) Cmdcrear_Click();
}

// True when nothing is at the path. A dangling link makes exists() false but isSymLink() true, so
// it still counts as taken.
bool frmCreaDoc::NoExisteFichero(const QString &carpeta, const QString &nombre)
{
    const QString ruta = unirRuta(carpeta, nombre);
    if (!QFileInfo::exists(ruta) && !QFileInfo(ruta).isSymLink()) return true;
    MostrarMensaje(QStringLiteral("Ya existe un fichero con el mismo nombre."), 64, QString(), true, 0);
    return false;
}

bool frmCreaDoc::CrearDesdePlantilla(const QString &nombre)
{
    const QString carpeta = carpetaPlantillas();
    const QString origen = plantilla(carpeta, tipoElegido());
    if (!QFileInfo(origen).isFile()) {
        MostrarMensaje(QStringLiteral("No se encuentra la plantilla %1 en la carpeta %2.")
                           .arg(QFileInfo(origen).fileName(), QDir::toNativeSeparators(carpeta)),
                       64, QString(), true, 0);
        return false;
    }
    // never over a file of that name (it may have appeared since the check)
    const QString destino = unirRuta(Ruta, nombre);
    const ResultadoFichero r = copiarFichero(origen, destino, false);
    // On failure the copier's number and description go into the message, and false makes
    // Cmdcrear_Click set Tag to "ERROR".
    if (r.ok) return true;
    MostrarMensaje(QStringLiteral("No se ha podido copiar la plantilla %1 en %2.\n\nError Nº: %3\n%4")
                       .arg(QDir::toNativeSeparators(origen), QDir::toNativeSeparators(destino))
                       .arg(r.numero)
                       .arg(r.descripcion),
                   0, QString(), true, 0);
    return false;
}

void frmCreaDoc::Cmdcrear_Click()
{
    QString nombre = txtNomFic->text().trimmed();
    if (nombre.isEmpty()) {
        MostrarMensaje(Traducir(this, QStringLiteral("Debe especificar el Nombre del fichero"), QStringLiteral(".msg1")),
                       0, QString(), true, 0);
        txtNomFic->setFocus();
        return;
    }
    const QString motivo = comprobarNombre(nombre);
    if (!motivo.isEmpty()) {
        MostrarMensaje(motivo, 0, QString(), true, 0);
        txtNomFic->setFocus();
        return;
    }
    const QString tipo = tipoElegido();
    // The extension is added unless the name already ends in it, ignoring case: with Doc chosen,
    // "Informe" becomes "Informe.Doc" while "Informe.doc" stays as it is.
    if (ExtensionFichero(nombre).compare(tipo, Qt::CaseInsensitive) != 0) nombre += QLatin1Char('.') + tipo;
    txtNomFic->setText(nombre);
    Tag = nombre;
    if (!NoExisteFichero(Ruta, nombre)) {
        Tag = QStringLiteral("ESC");  // the dialog stays open; leaving it now creates nothing
        txtNomFic->setFocus();
        return;
    }
    if (!CrearDesdePlantilla(nombre)) Tag = QStringLiteral("ERROR");
    // Leaves by hiding. The outcome is read from Tag, not from a dialog result.
    hide();
}

void frmCreaDoc::Cmdsalir_Click()
{
    Tag = QStringLiteral("ESC");
    hide();
}

// Esc and the close button land here: Tag becomes "ESC" before the base reject ends the dialog.
void frmCreaDoc::reject()
{
    Cmdsalir_Click();
    QDialog::reject();
}
