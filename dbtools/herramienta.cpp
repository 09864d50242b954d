/*
 * Process-wide state and start-up shared by the backup and restore tools.
 * CargarConfiguracionCopias runs LeerConfiguracionCopias, which reads the settings through
 * leerClaves or falls back to the settings form. It then tests the connection and prepares the
 * work folder with CarpetaTrabajoSql. In an unattended start, setDesatendido swaps in
 * DialogosDesatendidos, which answers every dialog with a default and keeps its text.
 * falloDesatendido and AnotarMensajesDesatendidos then write those texts into a summary log,
 * falling back to the fixed folder. The work folder is made only under a computer folder that is
 * this user's own, after the WorkFolderLock is taken; it is emptied and recreated for its owner
 * only.
 */
#include "herramienta.h"

#include "ajustescopias.h"
#include "basedatos.h"
#include "clock.h"
#include "cp1252.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmresumen.h"
#include "mensajes.h"
#include "nombres.h"
#include "paths.h"
#include "resumencopias.h"
#include "safefiles.h"
#include "workfolderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace bv::sqltools {

namespace {

// Copias until setHerramienta changes it.
Herramienta g_herramienta = Herramienta::Copias;
// Reached through SqlToolState(); resetSqlToolState() replaces it with default values.
SqlToolValues g_estado;

// In an unattended start nothing may wait for an answer: every question gets its default
// answer and its text is kept for the summary log.
class DialogosDesatendidos : public DialogProvider
{
public:
    QStringList textos;
    // The provider to restore when unattended mode is switched off.
    DialogProvider *anterior = nullptr;

    int messageBox(MessageRequest &r) override
    {
        textos << r.prompt;
        return defaultMessageAnswer(r);
    }
    QVariant inputBox(const InputRequest &r) override
    {
        textos << r.prompt;
        return {};
    }
    // The answer comes from the low three bits of r.flags: 2 gives 3, 3 or 4 give 6, 5 gives 4,
    // and any other value gives 1.
    int standardBox(const StandardRequest &r) override
    {
        textos << r.text;
        switch (r.flags & 7) {
        case 2: return 3;
        case 3:
        case 4: return 6;
        case 5: return 4;
        default: return 1;
        }
    }
    // No folder or file is ever chosen, so callers see the same result as a cancelled choice.
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseFile(const FileRequest &) override { return {}; }
};

DialogosDesatendidos &desatendidos()
{
    // One instance for the whole process, made on first use, so the kept texts survive between
    // calls.
    static DialogosDesatendidos d;
    return d;
}
bool g_desatendido = false;
// Starts as success; only falloDesatendido or setCodigoSalida change it.
int g_codigoSalida = SalidaCorrecta;

const QString kConfi = QStringLiteral("Confi");

QString normalizarAuten(const QString &a)
{
    // Only an exact "S" survives; "s", empty or any other text becomes "N".
    return a == QLatin1String("S") ? a : QStringLiteral("N");
}

void fijarHora(SqlToolValues &s)
{
    if (s.HoraInicio.isEmpty())
        s.HoraInicio = horaActual();
    // Missing parts read as 0: "21:30" gives Hora 21 and Minuto 30, and "abc" gives 0 and 0.
    const QStringList p = s.HoraInicio.split(QLatin1Char(':'));
    s.Hora = p.value(0).trimmed().toInt();
    s.Minuto = p.value(1).trimmed().toInt();
}

// Every key the tool reads, with the start-up rules.
void leerClaves()
{
    SqlToolValues &s = g_estado;
    AjustesCopias a;
    // On a BvError `a` keeps its default values, so the empty server or folder makes
    // LeerConfiguracionCopias ask for the settings.
    try {
        a = copias::leerAjustes();
    } catch (const BvError &e) {
        // An unreadable file reads as empty values: the checks that follow ask for the settings.
        MostrarMensaje(e.descripcion() + QStringLiteral(": ") + copias::ficheroAjustes(), 16);
    }
    s.NomServidor = a.NomServidor;
    s.RutaCopias = a.RutaCopias;
    s.AutenSql = normalizarAuten(a.AutenSql);
    // The restore tool takes only the server, folder and authentication; the schedule and
    // credentials in g_estado stay as they were.
    if (g_herramienta == Herramienta::Recupera) {
        // Without a backup folder of its own it looks where the backup tool would write.
        if (s.RutaCopias.trimmed().isEmpty())
            s.RutaCopias = DefectoRutaCopias();
        return;
    }
    s.CopiasAuto = a.CopiasAuto;
    s.CopDir = a.CopDir;
    s.HoraInicio = a.HoraInicio;
    s.Resumen = a.Resumen;
    s.Usuario = a.Usuario;
    s.Clave = a.Clave;
    fijarHora(s);
}

bool carpetaExiste(const QString &carpeta)
{
    // A blank path is rejected before it is mapped to a local path.
    return !carpeta.trimmed().isEmpty() && QFileInfo(paths::local(carpeta)).isDir();
}

bool servidorLocal(const QString &servidor)
{
    // The whole server text "LOCAL" counts as local, as does a machine part matching this
    // computer's name or one of the loopback names, compared in upper case.
    const QString maquina = ServidorDeRuta(servidor).toUpper();
    return servidor.toUpper() == QLatin1String("LOCAL")
           || maquina == g_estado.NomEquipo.toUpper() || maquina == QLatin1String(".")
           || maquina == QLatin1String("(LOCAL)") || maquina == QLatin1String("LOCALHOST")
           || maquina == QLatin1String("127.0.0.1");
}

// An unattended start that cannot go on: the reason (the messages it would have shown) goes
// into today's summary log, in the backup folder when there is one, else in the fixed folder.
void falloDesatendido()
{
    const QDateTime ahora = Clock::now();
    const QString carpeta = carpetaLogDesatendido(ahora.date());
    desatendidos().textos << QStringLiteral(
        "****** COPIA PROGRAMADA NO REALIZADA. REVISE LA CONFIGURACION. *****");
    // only the log this start wrote is named
    if (const QString resumen = AnotarMensajesDesatendidos(carpeta, ahora, true); !resumen.isEmpty())
        AnunciarResumen(resumen);
    g_codigoSalida = SalidaNoIniciada;
}

} // namespace

Herramienta herramienta()
{
    return g_herramienta;
}

void setHerramienta(Herramienta h)
{
    g_herramienta = h;
}

SqlToolValues &SqlToolState()
{
    return g_estado;
}

void resetSqlToolState()
{
    g_estado = SqlToolValues();
}

bool desatendido()
{
    return g_desatendido;
}

void setDesatendido(bool on)
{
    // Without this early return, a second call with true would store the unattended provider as
    // `anterior` and lose the real one.
    if (on == g_desatendido)
        return;
    DialogosDesatendidos &d = desatendidos();
    g_desatendido = on;
    if (on) {
        d.anterior = &dialogs();
        setDialogProvider(&d);
    } else {
        setDialogProvider(d.anterior);
        d.anterior = nullptr;
    }
}

QStringList mensajesDesatendidos()
{
    // Returns a copy; the kept list changes only through the functions here.
    return desatendidos().textos;
}

void limpiarMensajesDesatendidos()
{
    desatendidos().textos.clear();
}

namespace {

// The kept messages into the log of a run started at `inicio` in `carpeta`, after `porque` when
// there is one (AnotarMensajesDesatendidos()). Its path; throws BvError when it cannot be written.
QString anotarEn(const QString &carpeta, const QDateTime &inicio, bool nuevo, const QString &porque)
{
    ResumenCopias r(carpeta, inicio);
    QString yaEscrito;
    // A new log, or one that is missing, is created first with `porque` as its first entry; an
    // existing log is read so its entries are not written twice.
    if (nuevo || !QFileInfo::exists(r.ruta())) {
        r.CrearResumen();
        if (!porque.isEmpty())
            r.AnadirResumen(porque);
    } else {
        QFile f;
        if (safefiles::openForReading(r.ruta(), f) == safefiles::ReadState::Ok)
            yaEscrito = cp1252::decode(f.readAll());
    }
    // `m` is a copy, so the kept list is not changed. Line breaks become spaces before the
    // simplified text is looked for in the log. With a freshly created log `yaEscrito` is empty,
    // so every message is written, repeats included.
    for (QString m : std::as_const(desatendidos().textos)) {
        m.replace(QLatin1String("\r\n"), QLatin1String(" "));
        m.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m = m.trimmed();
        if (!yaEscrito.contains(m.simplified()))
            r.AnadirResumen(m);
    }
    return r.ruta();
}

} // namespace

bool esCarpetaFija(const QString &carpeta)
{
    // Both paths are resolved through links and relative parts before they are compared.
    return QFileInfo(carpeta).canonicalFilePath() == QFileInfo(paths::fixedFolder()).canonicalFilePath();
}

QString AnotarMensajesDesatendidos(const QString &carpeta, const QDateTime &inicio, bool nuevo)
{
    QStringList &textos = desatendidos().textos;
    if (textos.isEmpty())
        return {};
    const QString fija = paths::fixedFolder();
    // An empty `carpeta`, or one that is not a folder, sends the log to the fixed folder.
    const QString destino = !carpeta.isEmpty() && QFileInfo(carpeta).isDir() ? carpeta : fija;
    QString escrito;
    try {
        escrito = anotarEn(destino, inicio, nuevo, QString());
    } catch (const BvError &e) {
        // the log is written all the same, where this start can: in the fixed folder, saying why
        if (!esCarpetaFija(destino)) {
            const QString impedido = resumenImpedido(ResumenCopias(destino, inicio).ruta());
            try {
                escrito = anotarEn(fija, inicio, true, impedido.isEmpty() ? e.descripcion() : impedido);
            } catch (const BvError &) {
                // nowhere to write: the program ends all the same
            }
        }
    }
    // Cleared whether or not anything was written, so a later call never writes these texts again.
    textos.clear();
    return escrito;
}

QString carpetaLogDesatendido(const QDate &fecha)
{
    if (!carpetaExiste(g_estado.RutaCopias))
        return paths::fixedFolder();
    const QString carpeta = paths::local(g_estado.RutaCopias);
    // Only "S" asks for the weekday folder.
    if (g_estado.CopDir != QLatin1String("S"))
        return carpeta;
    const QString dia = carpeta + QLatin1Char('/') + NombreDiaSemana(fecha);
    // A refused weekday folder sends the log to the fixed folder and keeps the reason; a usable
    // one is returned; any other state falls back to the backup folder itself.
    const safefiles::OwnFolder propia = safefiles::takeOwnFolder(dia);
    if (propia.refused()) {
        desatendidos().textos << carpetaDiaNoUsable(dia, propia.text());
        return paths::fixedFolder();
    }
    return propia.ok() ? dia : carpeta;
}

QString carpetaDiaNoUsable(const QString &dia, const QString &porque)
{
    return QStringLiteral("No se puede usar la carpeta del día %1: %2.").arg(QDir::toNativeSeparators(dia), porque);
}

int codigoSalida()
{
    return g_codigoSalida;
}

void setCodigoSalida(int codigo)
{
    g_codigoSalida = codigo;
}

QString horaActual()
{
    // Taken from Clock::now(), so a test that sets the clock sets this text.
    return Clock::now().time().toString(QStringLiteral("HH:mm:ss"));
}

QString DefectoRutaCopias()
{
    return QStringLiteral("c:\\dedazire\\CopiasSQL");
}

bool ServidorDelEquipo(QString &servidor, QString &autenSql)
{
    // Cleared first, so a false return always leaves both empty.
    servidor.clear();
    autenSql.clear();
    try {
        // The server comes from the shared settings file but its authentication from the machine
        // settings file.
        servidor = LeerIni(kConfi, QStringLiteral("NomServidor"), paths::sharedSettingsFile()).trimmed();
        if (!servidor.isEmpty())
            autenSql = LeerIni(kConfi, QStringLiteral("AutenSql"), paths::machineSettingsFile());
    } catch (const BvError &) {
        servidor.clear();  // an unreadable file proposes nothing
    }
    // The files are tried in this order only while no server is known, and the first that names
    // one wins. Existence is checked through paths::local, while LeerIni gets the path as written.
    for (const char *f : {"c:\\dedazire\\Facturas.ini", "c:\\dedazire\\Nomina.ini", "c:\\dedazire\\Conta.ini"}) {
        if (!servidor.isEmpty())
            break;
        const QString fichero = QString::fromLatin1(f);
        if (QFileInfo(paths::local(fichero)).isFile()) {
            try {
                servidor = LeerIni(kConfi, QStringLiteral("NomServidor"), fichero).trimmed();
                autenSql = LeerIni(kConfi, QStringLiteral("AutenSql"), fichero);
            } catch (const BvError &) {
                servidor.clear();
            }
        }
    }
    // An authentication value read without a server is dropped.
    if (servidor.isEmpty())
        autenSql.clear();
    return !servidor.isEmpty();
}

void ConfiguracionCopiasPorDefecto()
{
    SqlToolValues &s = g_estado;
    ServidorDelEquipo(s.NomServidor, s.AutenSql);
    s.RutaCopias = DefectoRutaCopias();
    s.HoraInicio = horaActual();
    fijarHora(s);
    s.Usuario = NombreEquipoUsuario(true);
    s.Clave.clear();
    // Automatic copies, the summary and weekday folders all default to "S".
    s.CopiasAuto = s.Resumen = s.CopDir = QStringLiteral("S");
    s.AutenSql = normalizarAuten(s.AutenSql);
}

bool LeerConfiguracionCopias()
{
    SqlToolValues &s = g_estado;
    // The restore tool reads the keys even when the settings file is missing.
    if (g_herramienta == Herramienta::Recupera || copias::existenAjustes()) {
        leerClaves();
    } else {
        // No form can be shown here: the missing file is kept as a message, logged, and the start
        // ends.
        if (desatendido()) {
            desatendidos().textos << QStringLiteral("No existe el fichero de configuración ")
                                         + QString::fromLatin1(copias::kFicheroAjustes);
            falloDesatendido();
            return false;
        }
        MostrarConfiguracion();
        // The form may have been closed without saving; keys are read only when the file now
        // exists, and the checks below then catch what is still missing.
        if (copias::existenAjustes())
            leerClaves();
    }
    s.AutenSql = normalizarAuten(s.AutenSql);

    // The restore tool's form cannot change the folder (its window can): only the server counts.
    const bool faltaCarpeta = g_herramienta == Herramienta::Copias && !carpetaExiste(s.RutaCopias);
    // With both the server and the folder missing, only the server message is shown. The form is
    // shown once and the result is not checked again before returning true.
    if (faltaCarpeta || s.NomServidor.isEmpty()) {
        MostrarMensaje(s.NomServidor.isEmpty() ? QStringLiteral(" La conexión al servidor no es correcta")
                                               : QStringLiteral(" No Existe la carpeta de copias"),
                       16);
        if (desatendido()) {
            falloDesatendido();
            return false;
        }
        MostrarConfiguracion();
        leerClaves();
    }
    return true;
}

bool CargarConfiguracionCopias()
{
    if (!LeerConfiguracionCopias())
        return false;
    SqlToolValues &s = g_estado;
    // A failed connection shows the form once, with no retest. The work folder is then prepared
    // for whatever server the keys now name; CarpetaTrabajo may be empty even though true is
    // returned.
    if (!ProbarConexion(s.NomServidor, s.AutenSql)) {
        if (desatendido()) {
            falloDesatendido();
            return false;
        }
        MostrarConfiguracion();
        leerClaves();
    }
    s.CarpetaTrabajo = CarpetaTrabajoSql(s.NomServidor);
    return true;
}

QString RaizCarpetaTrabajo(const QString &servidor)
{
    // With a server whose machine part is M, a remote root is \\M\C\dedazire.
    return servidorLocal(servidor)
               ? QStringLiteral("C:\\Dedazire")
               : QStringLiteral("\\\\") + ServidorDeRuta(servidor) + QStringLiteral("\\C\\dedazire");
}

QString mensajeCarpetaNoDisponible(const bv::WorkFolderLock &bloqueo)
{
    // Only a folder in use by another run gets the hint to try again later.
    if (bloqueo.result() == bv::WorkFolderLock::Result::InUse)
        return bloqueo.failureText() + QStringLiteral(" No se puede vaciar ahora; inténtelo cuando termine.");
    return bloqueo.failureText();
}

QString vaciarCarpetaTrabajo(const QString &trabajo, bool *enUso)
{
    const safefiles::Emptied vaciada = safefiles::removeFolder(trabajo, true);
    // `enUso` may be null; it is set only from the removal's reason.
    if (enUso)
        *enUso = vaciada.why == safefiles::Emptied::Why::InUse;
    if (vaciada.ok())
        return {};
    return QStringLiteral("No se puede vaciar la carpeta de trabajo %1: %2.")
        .arg(QDir::toNativeSeparators(trabajo), vaciada.text());
}

QString carpetaEquipoNoUsable(const QString &trabajo, bool hacer)
{
    // The work folder's lock and the folder itself are written in by name from here on: only
    // in a folder nobody else can put anything in.
    const QString carpetaEquipo = QFileInfo(trabajo).absolutePath();
    // When nothing stands there, not even a broken link that exists() would miss, and `hacer` is
    // false, nothing is made and there is no complaint.
    if (!hacer && !QFileInfo::exists(carpetaEquipo) && !QFileInfo(carpetaEquipo).isSymLink())
        return {};
    const safefiles::OwnFolder propia = safefiles::takeOwnFolder(carpetaEquipo);
    // Only a blocked folder gives a sentence; the shared text's first letter is made upper case
    // and a full stop is added.
    if (!propia.blocked())
        return {};
    QString texto = CarpetaEquipoNoUsable(carpetaEquipo, propia.text());
    texto[0] = texto.at(0).toUpper();
    return texto + QLatin1Char('.');
}

QString CarpetaTrabajoSql(const QString &servidor)
{
    const bool remota = !servidorLocal(servidor);
    const QString raizWin = RaizCarpetaTrabajo(servidor);
    // File access uses the forward-slash UNC form for a remote server; a local root is mapped
    // through paths::local.
    const QString raiz = remota ? QStringLiteral("//") + ServidorDeRuta(servidor) + QStringLiteral("/C/dedazire")
                                : paths::local(raizWin);
    const QString equipo = g_estado.NomEquipo;
    auto sinRuta = [&] {
        MostrarMensaje(QStringLiteral("No se encuentra la ruta de acceso.")
                           + (remota ? QStringLiteral("\r\nPruebe a realizar las copias desde el servidor.")
                                     : QString()),
                       16);
        return QString();
    };
    // A missing root is made only for a local server whose parent folder exists. A remote server,
    // or a missing parent, gets the message; a failed mkdir returns empty silently.
    if (!QFileInfo(raiz).isDir()) {
        if (!QFileInfo(QFileInfo(raiz).absolutePath()).isDir() || remota)
            return sinRuta();
        if (!QDir().mkdir(raiz))
            return {};
    }
    const QString carpetaEquipo = raiz + QLatin1Char('/') + equipo;
    const QString trabajo = carpetaEquipo + QStringLiteral("/CopSQL");
    // Called with `hacer` true, so the computer folder is made when missing; the check below
    // catches a folder that still is not there.
    if (const QString ajena = carpetaEquipoNoUsable(trabajo, true); !ajena.isEmpty()) {
        MostrarMensaje(ajena, 16);
        return {};
    }
    if (!QFileInfo(carpetaEquipo).isDir())
        return {};
    paths::keepToOwner(carpetaEquipo);  // made open to all by an earlier version
    // The lock is taken before emptying, so a folder another run holds is never emptied.
    const bv::WorkFolderLock bloqueo(trabajo);
    if (!bloqueo.taken()) {
        MostrarMensaje(mensajeCarpetaNoDisponible(bloqueo), 16);
        return {};
    }
    if (const QString motivo = vaciarCarpetaTrabajo(trabajo); !motivo.isEmpty()) {
        MostrarMensaje(motivo, 16);
        return {};
    }
    // Recreated with read, write and execute for its owner only.
    if (!QDir().mkdir(trabajo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return trabajo;
}

void CentrarEnPrincipal(QWidget *formulario)
{
    if (!formulario)
        return;
    QWidget *marco = formulario->parentWidget();
    QWidget *area = marco;
    // A form inside an MDI subwindow moves the subwindow within the MDI viewport; any other form
    // moves itself within its parent.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(marco)) {
        area = sub->mdiArea() ? sub->mdiArea()->viewport() : sub->parentWidget();
    } else {
        marco = formulario;
        area = formulario->parentWidget();
    }
    if (!area || !marco)
        return;
    // -100 and -550 twips at 15 twips a pixel; never above or left of the area.
    const int x = (area->width() - marco->width()) / 2 - 100 / 15;
    const int y = (area->height() - marco->height()) / 2 - 550 / 15;
    marco->move(qMax(0, x), qMax(0, y));
}

// Takes no action whatever the form or text.
void AyudaFormulario(QWidget *, const QString &)
{
}

} // namespace bv::sqltools
