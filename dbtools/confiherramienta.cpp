/*
 * Builds and runs the modal settings dialog for the database tools. The Copias variant gets the
 * full form (server, authentication, backup folder, options, start time, user); any other variant
 * gets only server and authentication. The constructor lays out fixed-position widgets and wires
 * their signals. cargar then fills the shared SqlToolState from saved settings, the workstation's
 * server or defaults, and mostrarEstado copies that state into the controls. Aceptar checks and
 * saves through the copias functions, schedules the daily task for the full form, and closes with
 * m_guardado set.
 */
#include "confiherramienta.h"

#include "ajustescopias.h"
#include "basedatos.h"
#include "controles.h"
#include "dialogs.h"
#include "ejecucion.h"
#include "formularios.h"
#include "frmlisserv.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "mensajes.h"
#include "nombres.h"
#include "paths.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

namespace bv::sqltools {

namespace {

// Plain label at a fixed position, bold when asked.
QLabel *etiqueta(QWidget *parent, const QString &texto, const QRect &r, bool negrita = false)
{
    auto *l = new QLabel(texto, parent);
    l->setGeometry(r);
    if (negrita) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// T must offer setTextoAyuda; the tooltip and help text are set only when the text is non-empty.
template <class T>
T *control(QWidget *parent, const char *nombre, const QString &ayuda, const QRect &r)
{
    auto *c = new T(parent);
    c->setObjectName(QString::fromLatin1(nombre));
    if (!ayuda.isEmpty()) {
        c->setToolTip(ayuda);
        c->setTextoAyuda(ayuda);
    }
    c->setGeometry(r);
    return c;
}

// When set, MostrarConfiguracion calls it instead of opening the dialog.
std::function<bool()> g_mostrarConfi;

// Zero-pads to at least two digits: 7 gives "07", 23 stays "23".
QString dosCifras(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

void setMostrarConfiguracion(std::function<bool()> mostrar)
{
    g_mostrarConfi = std::move(mostrar);
}

bool MostrarConfiguracion()
{
    // True only when the settings were saved, either by the replacement function or by the
    // dialog's Aceptar.
    if (g_mostrarConfi)
        return g_mostrarConfi();
    frmConfi f(Frmini1::actual());
    f.exec();
    return f.guardado();
}

// The variant comes from the running tool.
frmConfi::frmConfi(QWidget *parent) : frmConfi(herramienta(), parent)
{
}

frmConfi::frmConfi(Herramienta variante, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint)
    , m_completo(variante == Herramienta::Copias)
{
    setObjectName(QStringLiteral("frmConfi"));
    setWindowTitle(QStringLiteral("Configuración de las Copias de Seguridad."));
    setModal(true);
    // Only the full form needs the lower half.
    setFixedSize(560, m_completo ? 540 : 270);

    auto *cabecera = new QLabel(this);
    cabecera->setGeometry(0, 0, width(), 56);
    cabecera->setAutoFillBackground(true);
    cabecera->setStyleSheet(QStringLiteral("QLabel { background: white; border-bottom: 1px solid #a0a0a0; }"));
    etiqueta(this, QStringLiteral("Configuración Copias de Seguridad"), QRect(14, 6, 400, 22), true);
    etiqueta(this, QStringLiteral("Opciones de configuración"), QRect(30, 28, 400, 20));

    auto *servidor = new QGroupBox(this);
    servidor->setGeometry(10, 64, width() - 20, 100);
    etiqueta(servidor, QStringLiteral("Nombre Conexion MSDE ............."), QRect(10, 14, 200, 24));
    txtConfSer = control<txtLetras>(servidor, "txtConfSer", QStringLiteral("Nombre del Servidor Sql"),
                                    QRect(210, 14, 310, 24));
    txtConfSer->setLupa(true);
    optConnType[0] = new QRadioButton(QStringLiteral("&Autentificación Windows"), servidor);
    optConnType[1] = new QRadioButton(QStringLiteral("&Autentificación SQL"), servidor);
    for (int i = 0; i < 2; ++i) {
        optConnType[i]->setObjectName(QStringLiteral("optConnType"));
        // Both buttons share one object name and are told apart by their Index property.
        optConnType[i]->setProperty("Index", i);
        optConnType[i]->setGeometry(10 + i * 190, 52, 185, 24);
    }
    Bvpru = new VeZaviv2(QStringLiteral("&Prueba Conexión"), servidor);
    Bvpru->setObjectName(QStringLiteral("Bvpru"));
    Bvpru->setGeometry(390, 48, 130, 30);

    // Top of the help strip: under the server box for the short form, and moved below the backup
    // boxes for the full one.
    int pie = 180;
    if (m_completo) {
        auto *copias = new QGroupBox(this);
        copias->setGeometry(10, 172, width() - 20, 136);
        etiqueta(copias, QStringLiteral("Carpeta Copia de Datos ..........."), QRect(10, 14, 200, 24));
        txtRCopias = control<txtLetras>(copias, "txtRCopias", QStringLiteral("Carpeta donde se guardarán las copias"),
                                        QRect(210, 14, 310, 24));
        txtRCopias->setLupa(true);
        chkCopias = control<BvCheck2>(copias, "chkCopias",
                                      QStringLiteral("Hacer copias automáticas al entrar en el programa."),
                                      QRect(10, 48, 480, 24));
        chkCopias->setText(QStringLiteral("Hacer copias al ejecutar el programa."));
        chkCopDir = control<BvCheck2>(copias, "chkCopDir",
                                      QStringLiteral("Hacer copias de lunes a domingo cada dia en una carpeta distinta"),
                                      QRect(10, 76, 480, 24));
        chkCopDir->setText(QStringLiteral("Separar las copias por dia de semana"));
        chkRes = control<BvCheck2>(copias, "chkRes", QStringLiteral("Muestra el resumen de los ficheros copiados"),
                                   QRect(10, 104, 480, 24));
        chkRes->setText(QStringLiteral("Mostrar resumen al terminar el proceso."));
        // Starts checked; mostrarEstado then sets it from the stored Resumen.
        chkRes->setValue(1);

        auto *hora = new QGroupBox(QStringLiteral("Hora de inicio copia"), this);
        hora->setGeometry(10, 316, 190, 110);
        etiqueta(hora, QStringLiteral("horas ......"), QRect(10, 30, 90, 24));
        txtHora = control<txtNum>(hora, "txtHora", QStringLiteral("Hora de incio de la copia (00 a 23 horas)"),
                                  QRect(110, 30, 50, 24));
        etiqueta(hora, QStringLiteral("minutos ..."), QRect(10, 66, 90, 24));
        txtMin = control<txtNum>(hora, "txtMin", QStringLiteral("Minuto de inicio de la copia (0 a 59 minutos)"),
                                 QRect(110, 66, 50, 24));
        txtHora->setEnteros(2);
        txtHora->setLimiteI(0);
        txtHora->setLimiteS(23);
        txtMin->setEnteros(2);
        txtMin->setLimiteI(0);
        txtMin->setLimiteS(59);
        // After editing, a non-empty field is rewritten with two digits, so "5" becomes "05"; an
        // empty field stays empty.
        for (txtNum *t : {txtHora, txtMin})
            connect(t, &QLineEdit::editingFinished, this, [t] {
                if (!t->text().trimmed().isEmpty())
                    t->setText(dosCifras(t->text().trimmed().toInt()));
            });

        auto *cuenta = new QGroupBox(QStringLiteral("Datos Dominio\\Usuario y clave."), this);
        cuenta->setGeometry(210, 316, width() - 220, 110);
        etiqueta(cuenta, QStringLiteral("Usuario ...."), QRect(10, 30, 90, 24));
        txtUsuario = control<txtLetras>(cuenta, "txtUsuario",
                                        QStringLiteral("Usuario del equipo para incio de sesión. (DOMINIO\\usuario)"),
                                        QRect(100, 30, 220, 24));
        etiqueta(cuenta, QStringLiteral("Clave ...."), QRect(10, 66, 90, 24));
        // The task runs from the user's own crontab: no password is asked for or kept.
        txtClave = control<txtLetras>(cuenta, "txtClave",
                                      QStringLiteral("Contraseña de inicio de sesión (no hace falta: la tarea se "
                                                     "ejecuta con la cuenta del usuario)"),
                                      QRect(100, 66, 220, 24));
        txtClave->setPasswordChar(QStringLiteral("*"));
        txtClave->setEnabled(false);
        pie = 436;

        connect(txtRCopias, &bv::TextField::lupaClicked, this, &frmConfi::BuscarCarpeta);
        // Enter (key code 13) runs the folder check; when the check fails, the key code is set to
        // 0 through the reference.
        connect(txtRCopias, &bv::TextField::keyPress, this, [this](int &tecla) {
            if (tecla == 13 && !ComprobarCarpetaCopias(0))
                tecla = 0;
        });
    }

    Bvayu = new RiZiriz(this);
    Bvayu->setObjectName(QStringLiteral("Bvayu"));
    Bvayu->setGeometry(10, pie, width() - 20, 40);
    Cmdaceptar = new VeZaviv2(QStringLiteral("&Aceptar"), this);
    Cmdaceptar->setObjectName(QStringLiteral("Cmdaceptar"));
    Cmdsalir = new VeZaviv2(QStringLiteral("&Salir"), this);
    Cmdsalir->setObjectName(QStringLiteral("Cmdsalir"));
    Cmdaceptar->setGeometry(width() - 232, height() - 44, 104, 30);
    Cmdsalir->setGeometry(width() - 120, height() - 44, 104, 30);

    connect(Cmdaceptar, &QAbstractButton::clicked, this, &frmConfi::Aceptar);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Bvpru, &QAbstractButton::clicked, this, &frmConfi::PruebaConexion);
    connect(txtConfSer, &bv::TextField::lupaClicked, this, &frmConfi::BuscarServidor);
    // Enter in an empty server field zeroes the key code and opens the server list.
    connect(txtConfSer, &bv::TextField::keyPress, this, [this](int &tecla) {
        if (tecla == 13 && txtConfSer->text().isEmpty()) {
            tecla = 0;
            BuscarServidor();
        }
    });

    bv::registerForm(this);
    // Loading needs every control already built. Only the full form is then centred on its screen.
    cargar();
    if (m_completo)
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
}

void frmConfi::cargar()
{
    // Windows authentication is the starting choice; the saved settings may switch it below.
    AyudaFormulario(this, QStringLiteral("Z"));
    optConnType[0]->setChecked(true);
    SqlToolValues &s = SqlToolState();
    AjustesCopias a;
    const bool existe = copias::existenAjustes();
    // A read error is shown, and loading goes on with empty settings.
    try {
        if (existe)
            a = copias::leerAjustes();
    } catch (const BvError &e) {
        MostrarMensaje(e.descripcion(), 16);
    }
    // The short form has no backup controls, so it fills only the server field and returns before
    // mostrarEstado, which uses them. The server comes from the saved settings, else the
    // workstation's server, else the filtered computer/user name.
    if (!m_completo) {
        if (!a.NomServidor.isEmpty()) {
            s.NomServidor = a.NomServidor;
            s.RutaCopias = a.RutaCopias;
            s.AutenSql = a.AutenSql;
            if (a.AutenSql == QLatin1String("S"))
                optConnType[1]->setChecked(true);
        } else if (QString servidor, auten; ServidorDelEquipo(servidor, auten)) {
            // The server the workstation's programs use, as the backup tool proposes it.
            s.NomServidor = servidor;
            s.AutenSql = auten;
            if (auten == QLatin1String("S"))
                optConnType[1]->setChecked(true);
        } else {
            s.NomServidor = NombreEquipoUsuarioFiltrado(false);
        }
        txtConfSer->setText(s.NomServidor);
        return;
    }
    // Full form, three cases. Saved settings with a server are taken as they are, with an empty
    // start time replaced by the current time. Settings without a server keep only Resumen and
    // propose server, current time and user. With no settings at all, the defaults are loaded.
    if (existe && !a.NomServidor.isEmpty()) {
        s.NomServidor = a.NomServidor;
        s.RutaCopias = a.RutaCopias;
        s.AutenSql = a.AutenSql;
        s.CopiasAuto = a.CopiasAuto;
        s.CopDir = a.CopDir;
        s.HoraInicio = a.HoraInicio.isEmpty() ? horaActual() : a.HoraInicio;
        s.Usuario = a.Usuario;
        s.Clave = a.Clave;
    } else if (existe) {
        s.Resumen = a.Resumen;
        if (QString servidor, auten; ServidorDelEquipo(servidor, auten)) {
            s.NomServidor = servidor;
            s.AutenSql = auten;
        } else {
            s.NomServidor = NombreEquipoUsuario(false);
        }
        s.HoraInicio = horaActual();
        s.Usuario = NombreEquipoUsuario(true);
        s.Clave.clear();
    } else {
        ConfiguracionCopiasPorDefecto();
    }
    mostrarEstado();
}

// HoraInicio is split at the colon, a missing or non-numeric part counting as 0. "9:5" shows 09
// and 05, and an empty time shows 00 and 00. Hora and Minuto are written back to the shared state.
void frmConfi::mostrarEstado()
{
    SqlToolValues &s = SqlToolState();
    if (s.AutenSql == QLatin1String("S"))
        optConnType[1]->setChecked(true);
    chkCopias->setValue(s.CopiasAuto == QLatin1String("S") ? 1 : 0);
    chkCopDir->setValue(s.CopDir == QLatin1String("S") ? 1 : 0);
    // The summary is on unless it is stored explicitly as "N".
    chkRes->setValue(s.Resumen == QLatin1String("N") ? 0 : 1);
    const QStringList partes = s.HoraInicio.split(QLatin1Char(':'));
    s.Hora = partes.value(0).trimmed().toInt();
    s.Minuto = partes.value(1).trimmed().toInt();
    txtHora->setText(dosCifras(s.Hora));
    txtMin->setText(dosCifras(s.Minuto));
    txtConfSer->setText(s.NomServidor);
    txtRCopias->setText(s.RutaCopias);
    txtUsuario->setText(s.Usuario);
    txtClave->clear();  // never kept on this system
}

bool frmConfi::ComprobarCarpetaCopias(int saltar)
{
    // Any non-zero argument skips the check and passes.
    if (saltar != 0)
        return true;
    return copias::comprobarCarpetaCopias(txtRCopias->text());
}

bool frmConfi::ProbarServidor(const QString &autenSql)
{
    return ProbarConexion(txtConfSer->text(), autenSql);
}

void frmConfi::PruebaConexion()
{
    // "S" for SQL authentication and "N" for Windows, the same codes the settings store.
    const bool ok = ProbarServidor(optConnType[1]->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    StandardRequest r;
    r.text = QStringLiteral("Prueba de conexión ") + (ok ? QStringLiteral("CORRECTA") : QStringLiteral("INCORRECTA"));
    r.flags = 64;
    r.title = QStringLiteral("Copias");
    dialogs().standardBox(r);
}

void frmConfi::BuscarServidor()
{
    FrmLisServ::mostrar(txtConfSer, FrmLisServ::Variante::Herramientas, this);
}

void frmConfi::BuscarCarpeta()
{
    // The field takes whatever ElegirCarpeta returns.
    txtRCopias->setText(ElegirCarpeta(this, QStringLiteral("Directorio de Copias")));
    txtRCopias->setFocus();
}

void frmConfi::Aceptar()
{
    const QString auten = optConnType[0]->isChecked() ? QStringLiteral("N") : QStringLiteral("S");
    QString error;
    // The short form saves only server and authentication and closes when that works. On error the
    // message is shown and the dialog stays open.
    if (!m_completo) {
        if (!copias::grabarServidor(txtConfSer->text(), auten, &error)) {
            MostrarMensaje(error, 16);
            return;
        }
        m_guardado = true;
        accept();
        return;
    }
    // The folder path is completed first, so both the check and the saved settings see the full
    // path.
    txtRCopias->setText(copias::carpetaCopiasCompleta(txtRCopias->text()));
    if (!ComprobarCarpetaCopias(0)) {
        txtRCopias->setFocus();
        return;
    }
    SqlToolValues &s = SqlToolState();
    s.Hora = txtHora->text().trimmed().toInt();
    s.Minuto = txtMin->text().trimmed().toInt();
    AjustesCopias a;
    a.NomServidor = txtConfSer->text();
    a.RutaCopias = txtRCopias->text();
    a.AutenSql = auten;
    a.CopiasAuto = chkCopias->value() == 1 ? QStringLiteral("S") : QStringLiteral("N");
    a.CopDir = chkCopDir->value() == 1 ? QStringLiteral("S") : QStringLiteral("N");
    a.Resumen = chkRes->value() == 1 ? QStringLiteral("S") : QStringLiteral("N");
    a.HoraInicio = copias::horaInicio(s.Hora, s.Minuto);
    a.Usuario = txtUsuario->text();
    // The password is not among the saved fields; a save error keeps the dialog open.
    if (!copias::grabarAjustes(a, copias::OrdenClaves::Herramienta, &error)) {
        MostrarMensaje(error, 16);
        return;
    }
    s.HoraInicio = a.HoraInicio;
    s.Usuario = a.Usuario;
    s.Clave.clear();

    // Three outcomes, each with its own message: task made but no scheduler daemon running, task
    // made, or failure with the scheduler's error text appended. The settings are already saved,
    // so the dialog closes in every case.
    const scheduler::Result tarea = copias::programarTarea(a.HoraInicio);
    if (tarea.ok && !tarea.daemonRunning) {
        MostrarMensaje(QString::fromUtf8(copias::kTareaSinProgramador), 48, QStringLiteral("Tareas Programadas"));
    } else if (tarea.ok) {
        MostrarMensaje(QStringLiteral("Se ha creado una tarea programada con la ejecución del programa de "
                                      "copias.\r\nDebe revisar que el proceso se ejecuta correctamente."),
                       64, QStringLiteral("Tareas Programadas"));
    } else {
        MostrarMensaje(QStringLiteral("Error creando Tarea Programada. \r\nDebe crear manualmente una tarea "
                                      "programada para la ejecución del programa de copias.\r\n")
                           + tarea.error,
                       16, QStringLiteral("Creando Tareas Programadas"));
    }
    m_guardado = true;
    accept();
}

void frmConfi::keyReleaseEvent(QKeyEvent *e)
{
    // Releasing Page Down acts like the Aceptar button.
    if (e->key() == Qt::Key_PageDown) {
        Aceptar();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

} // namespace bv::sqltools
