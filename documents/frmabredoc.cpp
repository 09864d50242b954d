/*
 * Builds the "Selección Apartado" dialog, fills its application list from MiraP and
 * DocState.LetraAplicacion, and preloads the company and client NIF from DocState. Enter is routed
 * through eventFilter to move focus from the application to the company code to the NIF, and on to
 * "Aceptar". When a company code is entered, TxtEmp_Intro searches for the company and checks
 * access. "Aceptar" writes the choices back into DocState and prepares the folders. The free
 * functions build the document manager's ';'-separated command line and start that program
 * detached.
 */
#include "frmabredoc.h"

#include "carpetas.h"
#include "docstate.h"
#include "felegir.h"
#include "formularios.h"
#include "frmini1.h"
#include "mensajes.h"
#include "paths.h"
#include "process.h"
#include "seleccion.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

FrmAbreDoc::FrmAbreDoc(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbreDoc"));
    bv::registerForm(this);
    setWindowTitle(QStringLiteral("Selección Apartado"));
    setModal(true);

    auto *col = new QVBoxLayout(this);
    Lbltit = new QLabel(QStringLiteral("Selección apartado"), this);
    Lbltit->setObjectName(QStringLiteral("Lbltit"));
    QFont f = Lbltit->font();
    f.setBold(true);
    // The title is bold and 1.2 times the default size, e.g. 9 pt becomes 10.8 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    Lbltit->setFont(f);
    col->addWidget(Lbltit);

    Frame1 = new QGroupBox(QStringLiteral("Documentos"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *rejilla = new QGridLayout(Frame1);
    auto etiqueta = [this](const char *nombre, const QString &texto) {
        auto *l = new QLabel(texto, Frame1);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    // Every text field gets this dialog as event filter, so its Enter key reaches eventFilter
    // before the field sees it.
    auto campo = [this](const char *nombre, int largo, const QString &ayuda) {
        auto *e = new QLineEdit(Frame1);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(largo);
        e->setToolTip(ayuda);
        e->installEventFilter(this);
        return e;
    };
    LblApli = etiqueta("LblApli", QStringLiteral("Aplicación ...................."));
    CmbApli = new QComboBox(Frame1);
    CmbApli->setObjectName(QStringLiteral("CmbApli"));
    CmbApli->installEventFilter(this);
    LblEmp = etiqueta("LblEmp", QStringLiteral("Empresa ...................."));
    TxtEmp = campo("TxtEmp", 4, QStringLiteral("Código empresa"));
    TxtEmp->setAlignment(Qt::AlignRight);
    LblRegimen = etiqueta("LblRegimen", QStringLiteral("Régimen ..."));
    txtRegimen = campo("txtRegimen", 4, QStringLiteral("Seleccione el Régimen: [G] General. [A] Agrario. [M] Mar. [T] Artistas."));
    txtRegimen->setText(QStringLiteral("G"));
    // Accepts only the four régimen letters, in either case; the length is capped at 4 by campo.
    txtRegimen->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[GgMmAaTt]*")), txtRegimen));
    LblNif = etiqueta("LblNif", QStringLiteral("Nif ............................."));
    TxtNif = campo("TxtNif", 15, QStringLiteral("Nif a consultar"));
    rejilla->addWidget(LblApli, 0, 0);
    rejilla->addWidget(CmbApli, 0, 1, 1, 3);
    rejilla->addWidget(LblEmp, 1, 0);
    rejilla->addWidget(TxtEmp, 1, 1);
    rejilla->addWidget(LblRegimen, 1, 2);
    rejilla->addWidget(txtRegimen, 1, 3);
    rejilla->addWidget(LblNif, 2, 0);
    rejilla->addWidget(TxtNif, 2, 1, 1, 3);
    rejilla->setColumnStretch(1, 1);
    col->addWidget(Frame1);

    auto *botones = new QHBoxLayout;
    Cmdaceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    Cmdaceptar->setObjectName(QStringLiteral("Cmdaceptar"));
    // With autoDefault off, a focused button never becomes the default, so Enter is left to
    // eventFilter.
    Cmdaceptar->setAutoDefault(false);
    Cmdsal = new QPushButton(QStringLiteral("Salir"), this);
    Cmdsal->setObjectName(QStringLiteral("Cmdsal"));
    Cmdsal->setAutoDefault(false);
    botones->addStretch(1);
    botones->addWidget(Cmdaceptar);
    botones->addWidget(Cmdsal);
    col->addLayout(botones);

    connect(Cmdaceptar, &QPushButton::clicked, this, &FrmAbreDoc::Cmdaceptar_Click);
    connect(Cmdsal, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why the
    // constructor calls CmbApli_Click itself.
    connect(CmbApli, &QComboBox::activated, this, &FrmAbreDoc::CmbApli_Click);

    // Load: the applications installed or the one the program started for.
    const QString letra = DocState.LetraAplicacion;
    // "O" is listed only in general mode with program 1 installed, or when the program started for
    // it. Each other letter is listed if installed or if it is the starting one; e.g. letter "F"
    // lists Facturación even when MiraP(2) is false.
    const bool general = letra == QLatin1String("G");
    if ((general && MiraP(1)) || letra == QLatin1String("O"))
        CmbApli->addItem(QStringLiteral("O - Módulos/Est. Directa"));
    if (MiraP(2) || letra == QLatin1String("F"))
        CmbApli->addItem(QStringLiteral("F - Facturación"));
    if (MiraP(3) || letra == QLatin1String("N"))
        CmbApli->addItem(QStringLiteral("N - Nóminas y SS"));
    if (MiraP(5) || letra == QLatin1String("C"))
        CmbApli->addItem(QStringLiteral("C - Contabilidad"));
    // With no items the index stays -1 and the text is empty, so CmbApli_Click hides the régimen
    // fields.
    if (CmbApli->count() > 0)
        CmbApli->setCurrentIndex(0);
    CmbApli_Click();
    TxtNif->setText(DocState.NifCliente);
    NifEmpresaElegida = DocState.NifEmpresa;
    adjustSize();
}

FrmAbreDoc::~FrmAbreDoc() = default;

void FrmAbreDoc::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (Frmini1 *frame = Frmini1::actual())
        CentrarFormulario(IndiceFormulario(objectName()), frame);
}

void FrmAbreDoc::CmbApli_Click()
{
    // Nóminas is recognised by the first letter of the item text ("N - Nóminas y SS").
    const bool nomina = CmbApli->currentText().startsWith(QLatin1Char('N'));
    LblRegimen->setVisible(nomina);
    txtRegimen->setVisible(nomina);
    // The company code is cleared whenever the application changes, including at load.
    TxtEmp->clear();
}

void FrmAbreDoc::TxtEmp_Intro()
{
    // Only the fields this dialog has are filled; the others keep their defaults.
    ControlesSeleccion c;
    c.form = this;
    c.CmbApli = CmbApli;
    c.txtRegimen = txtRegimen;
    c.TxtEmp = TxtEmp;
    c.NifEmpresaElegida = &NifEmpresaElegida;
    // The search uses the chosen application's letter and the régimen text, and writes the
    // company's NIF into NifEmpresaElegida.
    BuscarEmpresa(TxtEmp, LetraElegida(c), txtRegimen->text(), NifEmpresaElegida, true, false);
    // On a failed access check, focus is not moved on.
    if (!ComprobarAcceso(c, 1, false))
        return;
    // Focus goes to the régimen (visible only for Nóminas), otherwise to the NIF.
    if (txtRegimen->isVisible())
        txtRegimen->setFocus();
    else if (TxtNif->isVisible())
        TxtNif->setFocus();
}

void FrmAbreDoc::Cmdaceptar_Click()
{
    // SoloGenerales is false only for the duration of PrepararCarpetas and set back to true
    // afterwards.
    DocState.NifEmpresa = NifEmpresaElegida;
    DocState.NifCliente = TxtNif->text();
    DocState.SoloGenerales = false;
    PrepararCarpetas();
    DocState.SoloGenerales = true;
    Aceptar = true;
    accept();
}

bool FrmAbreDoc::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Return or Enter moves to the next step. Objects not listed return false without going
        // through the base filter.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == CmbApli)
                TxtEmp->setFocus();
            else if (o == TxtEmp)
                TxtEmp_Intro();
            else if (o == TxtNif)
                Cmdaceptar->setFocus();
            else
                return false;
            // Returning true stops the key from reaching the widget itself.
            return true;  // consumed
        }
    }
    return QDialog::eventFilter(o, e);
}

void FrmAbreDoc::keyReleaseEvent(QKeyEvent *e)
{
    // Escape closes the dialog on key release, the same as "Salir".
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

QString ParametrosGestionDoc(const QString &nifCliente, const QString &nomCliente, const QString &aplicacion,
                             const QString &nifEmpresa, const QString &nomEmpresa, long numero,
                             const QString &codEmpresa, const QString &codCliente, const QString &ano,
                             bool soloGenerales)
{
    // A ';' would split a field in two, so it becomes ','; e.g. "Pérez; S.L." becomes "Pérez,
    // S.L.". The number and the S/N flag cannot hold one and are not passed through.
    auto campo = [](QString t) { return t.replace(QLatin1Char(';'), QLatin1Char(',')); };
    const QStringList campos{
        campo(bv::paths::installFolder() + QStringLiteral("\\datos")),
        campo(nifCliente),
        campo(nomCliente),
        campo(aplicacion.left(1).toUpper()),
        campo(nifEmpresa),
        campo(nomEmpresa),
        QString::number(numero),
        campo(codEmpresa.trimmed()),
        campo(codCliente.trimmed()),
        campo(ano),
        soloGenerales ? QStringLiteral("S") : QStringLiteral("N"),
        campo(DocState.CodUsu)};
    // Twelve fields, in the order listed, joined by ';'.
    return campos.join(QLatin1Char(';'));
}

bool LanzaGestionDoc(const QString &parametro)
{
    // An empty result means the program was not found, and the message below is shown.
    const QString programa =
        bv::process::resolveProgram(bv::paths::installFolder() + QStringLiteral("/vudav.exe"));
    // The program runs from the install folder and is not waited for. A failed start also falls
    // through to the message.
    if (!programa.isEmpty() && QProcess::startDetached(programa, {parametro}, bv::paths::installFolder()))
        return true;
    MostrarMensaje(QStringLiteral("No tiene la aplicación de gestión de documentos.\nPóngase en contacto "
                                  "con su distribuidor. "),
                   64);
    return false;
}
