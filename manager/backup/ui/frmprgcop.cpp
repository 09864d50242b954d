/*
 * Builds the scheduled-copy dialog, fills it from the saved backup settings, and on accept checks
 * the start time and the copies folder, writes the settings and registers the daily task. Cargar
 * runs last in the constructor, once every field exists. cmdAceptar_Click runs ComprobarHora, then
 * normalises and checks the folder, then writes the settings, and only a successful write reaches
 * CrearTareaCopias. The event filter pads the hour and minute fields when they lose the focus, and
 * lets Enter in the folder field run the folder check. The password field is never filled from the
 * settings nor written to them.
 */
#include "frmprgcop.h"

#include "ajustescopias.h"
#include "appstate.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "clock.h"
#include "controles.h"
#include "ejecucion.h"
#include "formularios.h"
#include "marcoasistente.h"
#include "mensajes.h"
#include "nombres.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>

namespace {

using bv::asistente::texto;

// Draws a sunken framed box at r, with a bold caption laid over its top edge 8 pixels above it and
// 10 in from the left. The caption fills its own background so the frame line does not cross the
// text, and adjustSize shrinks it to the text's width. The frame is returned, not the caption.
QLabel *grupo(QWidget *parent, const QString &t, const QRect &r)
{
    auto *marco = new QLabel(parent);
    marco->setGeometry(r);
    marco->setFrameShape(QFrame::StyledPanel);
    marco->setFrameShadow(QFrame::Sunken);
    QLabel *l = texto(parent, t, r.x() + 10, r.y() - 8, r.width() - 20, 16, true);
    l->setAutoFillBackground(true);
    l->adjustSize();
    return marco;
}

} // namespace

// Lays out the fixed 470 x 400 dialog with absolute geometry, wires the buttons and the folder
// picker, and filters the folder, hour and minute fields. The defaults set here (documents folder,
// both boxes ticked, hour 12) stay only where Cargar, called last, does not replace them.
FrmPrgCop::FrmPrgCop(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPrgCop"));
    setWindowTitle(QStringLiteral("Programar Copias Seguridad"));
    setFixedSize(470, 400);
    setModal(true);

    QLabel *tit = texto(this, QStringLiteral("Programación copias de seguridad"), 16, 10, 440, 22, true);
    QFont tf = tit->font();
    tf.setPointSizeF(9.75);
    tit->setFont(tf);
    texto(this, QStringLiteral("Datos para la realización de copias de seguridad automatizadas"), 16, 34,
          440, 18);

    grupo(this, QStringLiteral("Configuración de las copias "), QRect(12, 66, 446, 148));
    texto(this, QStringLiteral("Carpeta de copias:"), 24, 82, 200, 18);
    txtRCopias = new txtLetras2(this);
    txtRCopias->setObjectName(QStringLiteral("txtRCopias"));
    txtRCopias->setLupa(true);
    // This is a default; Cargar puts the documents folder back whenever the saved folder turns out
    // blank.
    txtRCopias->setText(bv::copias::CarpetaDocumentos());
    txtRCopias->setToolTip(QStringLiteral("Carpeta donde se guardarán las copias"));
    txtRCopias->setTextoAyuda(QStringLiteral("Carpeta donde se guardarán las copias"));
    txtRCopias->setGeometry(24, 100, 420, 24);
    chkCopDir = new BvCheck2(this);
    chkCopDir->setObjectName(QStringLiteral("chkCopDir"));
    chkCopDir->setText(QStringLiteral("Separar copias por dia de la semana"));
    chkCopDir->setChecked(true);
    chkCopDir->setToolTip(QStringLiteral("Se genera una subcarpeta distinta para cada dia"));
    chkCopDir->setTextoAyuda(QStringLiteral("Se genera una subcarpeta distinta para cada dia"));
    chkCopDir->setGeometry(24, 132, 300, 20);
    chkRes = new BvCheck2(this);
    chkRes->setObjectName(QStringLiteral("chkRes"));
    chkRes->setText(QStringLiteral("Mostrar resumen al terminar el proceso"));
    chkRes->setChecked(true);
    chkRes->setToolTip(QStringLiteral("Muestra el resumen de los ficheros copiados"));
    chkRes->setTextoAyuda(QStringLiteral("Muestra el resumen de los ficheros copiados"));
    chkRes->setGeometry(24, 156, 300, 20);
    texto(this, QStringLiteral("Hora de inicio:"), 24, 184, 100, 18);
    txtHora = new txtNum2(this);
    txtHora->setObjectName(QStringLiteral("txtHora"));
    txtHora->setEnteros(2);
    txtHora->setDecimales(0);
    // no limits to bring a number within: an impossible time is refused with a message
    txtHora->setLimiteI(0);
    txtHora->setLimiteS(0);
    txtHora->setMaxLength(3);
    // The hour starts at 12 and the minute starts empty. ComprobarHora accepts an empty minute,
    // and horaInicio then reads it as 0.
    txtHora->setText(QStringLiteral("12"));
    txtHora->setGeometry(128, 182, 36, 22);
    texto(this, QStringLiteral(":"), 168, 184, 8, 18);
    txtMin = new txtNum2(this);
    txtMin->setObjectName(QStringLiteral("txtMin"));
    txtMin->setEnteros(2);
    txtMin->setDecimales(0);
    txtMin->setLimiteI(0);
    txtMin->setLimiteS(0);
    txtMin->setMaxLength(2);
    txtMin->setGeometry(178, 182, 36, 22);

    grupo(this, QStringLiteral("Datos Dominio\\Usuario y clave del equipo"), QRect(12, 232, 446, 84));
    texto(this, QStringLiteral("Usuario:"), 24, 250, 90, 18);
    txtUsuario = new txtLetras2(this);
    txtUsuario->setObjectName(QStringLiteral("txtUsuario"));
    txtUsuario->setToolTip(QStringLiteral("Nombre de usuario del equipo"));
    txtUsuario->setTextoAyuda(QStringLiteral("Nombre de usuario del equipo"));
    txtUsuario->setGeometry(118, 248, 220, 22);
    texto(this, QStringLiteral("Contraseña:"), 24, 280, 90, 18);
    txtClave = new txtLetras2(this);
    txtClave->setObjectName(QStringLiteral("txtClave"));
    txtClave->setPasswordChar(QStringLiteral("*"));
    txtClave->setToolTip(QStringLiteral("Contraseña del usuario del equipo"));
    txtClave->setTextoAyuda(QStringLiteral("Contraseña del usuario del equipo: no se guarda, la copia diaria "
                                           "se programa para el usuario de este equipo"));
    txtClave->setGeometry(118, 278, 220, 22);

    cmdAceptar = new RiZodoz(QStringLiteral("&Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar->setIdImg(1);
    cmdAceptar->setGeometry(250, 326, 100, 28);
    Cmdsalir = new RiZodoz(QStringLiteral("&Cancelar"), this);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdsalir->setIdImg(9);
    Cmdsalir->setGeometry(358, 326, 100, 28);

    // The help line: the focused field's help text, and what this system does with the account.
    LblAyuda = new RiZiriz(this);
    LblAyuda->setObjectName(QStringLiteral("LblAyuda"));
    // The help line spans the dialog's full width under the buttons: 364 plus 36 reaches the
    // 400-pixel height.
    LblAyuda->setGeometry(0, 364, width(), 36);
    LblAyuda->setWordWrap(true);
    LblAyuda->setIndent(12);
    LblAyuda->setText(QStringLiteral("La copia diaria se programa para el usuario de este equipo: "
                                     "la contraseña no se guarda."));

    connect(cmdAceptar, &QAbstractButton::clicked, this, &FrmPrgCop::cmdAceptar_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &QDialog::reject);
    // The magnifier button replaces the folder text with what ElegirCarpeta returns and gives the
    // focus back to the field.
    connect(txtRCopias, &bv::TextField::lupaClicked, this, [this] {
        txtRCopias->setText(ElegirCarpeta(this, QStringLiteral("Carpeta destino de la copia:"), 64));
        txtRCopias->setFocus();
    });
    // These three filters feed eventFilter below: focus-out padding for the two time fields, and
    // the Enter check for the folder field.
    txtRCopias->installEventFilter(this);
    txtHora->installEventFilter(this);
    txtMin->installEventFilter(this);

    bv::registerForm(this);
    VestirFormulario(this);
    Cargar();
}

FrmPrgCop::~FrmPrgCop() = default;

// The dialog is built on the stack and exec blocks until it closes; the caller gets nothing back.
void FrmPrgCop::mostrar(QWidget *parent)
{
    FrmPrgCop f(parent);
    f.exec();
}

// Fills the fields from the saved backup settings, or only puts the machine's user name in the
// user field when no settings exist. A saved start time is split on ':' into hour and minute, so
// seconds are dropped; a blank saved time takes the clock's current time instead, e.g. 14:05:30
// gives 14 and 05. A read error shows its message, and fields not yet reached keep their defaults.
// In every case a blank folder then falls back to the documents folder.
void FrmPrgCop::Cargar()
{
    try {
        if (bv::copias::existenAjustes()) {
            const AjustesCopias a = bv::copias::leerAjustes();
            txtRCopias->setText(a.RutaCopias);
            // Only an exact "S" ticks the weekday folders; any other saved value clears the box.
            chkCopDir->setChecked(a.CopDir == QLatin1String("S"));
            QString hora = a.HoraInicio;
            if (hora.isEmpty())
                hora = bv::Clock::now().time().toString(QStringLiteral("hh:mm:ss"));
            const QStringList partes = hora.split(QLatin1Char(':'));
            // value() gives an empty string for a missing part, so a saved time without ':' leaves
            // the minute blank.
            txtHora->setText(partes.value(0));
            txtMin->setText(partes.value(1));
            txtUsuario->setText(a.Usuario);
            txtClave->clear();  // never kept on this system
            // Only an exact "N" clears the summary box, so a blank or unknown saved value leaves
            // it ticked.
            chkRes->setChecked(a.Resumen != QLatin1String("N"));
        } else {
            txtUsuario->setText(NombreEquipoUsuario(true));
        }
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
    }
    if (txtRCopias->text().trimmed().isEmpty())
        txtRCopias->setText(bv::copias::CarpetaDocumentos());
}

// The numbers are passed to bv::copias::horaInicio for formatting. toInt turns a blank or
// unreadable field into 0, so cmdAceptar_Click calls this only after ComprobarHora has passed.
QString FrmPrgCop::horaInicio() const
{
    return bv::copias::horaInicio(txtHora->text().trimmed().toInt(), txtMin->text().trimmed().toInt());
}

// When saltar is true the folder is not looked at and the check reports success.
bool FrmPrgCop::ComprobarCarpetaCopias(bool saltar)
{
    if (saltar)
        return true;
    return bv::copias::comprobarCarpetaCopias(txtRCopias->text());
}

bool FrmPrgCop::ComprobarHora()
{
    // A time the task scheduler cannot take is refused here, before anything is written.
    auto fuera = [](txtNum2 *campo, int maximo, bool vacioVale) {
        const QString t = campo->text().trimmed();
        if (t.isEmpty())
            return !vacioVale;
        bool ok = false;
        const int v = t.toInt(&ok);
        return !ok || v < 0 || v > maximo;
    };
    // The hour is checked first and may not be blank; the minute check is reached only with a
    // valid hour.
    if (fuera(txtHora, 23, false)) {
        MostrarMensaje(QStringLiteral("La hora de inicio no es válida: escriba una hora entre 0 y 23."), 48,
                       QStringLiteral("Programar Copias Seguridad"));
        txtHora->setFocus();
        return false;
    }
    if (fuera(txtMin, 59, true)) {
        MostrarMensaje(QStringLiteral("Los minutos de la hora de inicio no son válidos: escriba un número entre 0 y 59."),
                       48, QStringLiteral("Programar Copias Seguridad"));
        txtMin->setFocus();
        return false;
    }
    return true;
}

// Validates, writes and schedules, in that order, and stops at the first failure, so nothing is
// written for a bad time or folder. The folder text is replaced by carpetaCopiasCompleta's result
// before the check, so the check, the saved settings and the field all show the same path. The
// server name and SQL authentication come from the running application's state, not from the
// dialog, and CopiasAuto is always written as S. The dialog stays open afterwards, even when the
// task is created.
void FrmPrgCop::cmdAceptar_Click()
{
    if (!ComprobarHora())
        return;
    txtRCopias->setText(bv::copias::carpetaCopiasCompleta(txtRCopias->text()));
    if (!ComprobarCarpetaCopias(false)) {
        txtRCopias->setFocus();
        return;
    }
    const AppState &st = appState();
    AjustesCopias a;
    a.NomServidor = st.NomServidor;
    a.RutaCopias = txtRCopias->text();
    a.AutenSql = st.AutenSql;
    a.CopDir = chkCopDir->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    a.Resumen = chkRes->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    a.HoraInicio = horaInicio();
    a.Usuario = txtUsuario->text();
    a.CopiasAuto = QStringLiteral("S");
    QString error;
    // If the settings cannot be written, grabarAjustes' error text is shown and no task is
    // registered.
    if (!bv::copias::grabarAjustes(a, bv::copias::OrdenClaves::Gestor, &error)) {
        MostrarMensaje(QStringLiteral("No se ha podido grabar la configuración de las copias: ") + error, 16,
                       QStringLiteral("Programar Copias Seguridad"));
        return;
    }
    // CrearTareaCopias tells the user the outcome itself.
    CrearTareaCopias();
}

// There are three outcomes. If registration fails, the message adds the scheduler's error in
// brackets when there is one, and the result is false. If the task is registered but
// r.daemonRunning is false, the warning kTareaSinProgramador is shown and the result is still
// true. If the task is registered and the scheduler is running, a confirmation is shown and the
// result is true.
bool FrmPrgCop::CrearTareaCopias()
{
    const bv::scheduler::Result r = bv::copias::programarTarea(horaInicio());
    if (!r.ok) {
        MostrarMensaje(QStringLiteral("Error creando Tarea Programada. \r\n"
                                      "Debe crear manualmente una tarea programada para la ejecución del "
                                      "programa de copias.")
                           + (r.error.isEmpty() ? QString() : QStringLiteral("\r\n(") + r.error + QLatin1Char(')')),
                       16, QStringLiteral("Creando Tareas Programadas"));
        return false;
    }
    if (!r.daemonRunning) {
        MostrarMensaje(QString::fromUtf8(bv::copias::kTareaSinProgramador), 48, QStringLiteral("Tareas Programadas"));
        return true;
    }
    MostrarMensaje(QStringLiteral("Se ha creado una tarea programada con la ejecución del programa de copias.\r\n"
                                  "Debe revisar que el proceso se ejecuta correctamente."),
                   64, QStringLiteral("Tareas Programadas"));
    return true;
}

// When the hour or minute field loses the focus, a non-blank value is rewritten with at least two
// digits: '7' becomes '07', and '123' stays '123' for ComprobarHora to refuse. Enter or Return in
// the folder field runs the folder check; if the check fails the key is swallowed, otherwise the
// event goes on as usual.
bool FrmPrgCop::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusOut && (o == txtHora || o == txtMin)) {
        auto *f = static_cast<txtNum2 *>(o);
        if (!f->text().trimmed().isEmpty())
            f->setText(QStringLiteral("%1").arg(f->text().trimmed().toInt(), 2, 10, QLatin1Char('0')));
    } else if (e->type() == QEvent::KeyPress && o == txtRCopias) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !ComprobarCarpetaCopias(false))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Page Down acts as Accept and Escape cancels; every other key gets the dialog's usual handling.
void FrmPrgCop::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_PageDown) {
        cmdAceptar_Click();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
