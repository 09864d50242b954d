#pragma once
// What the two database tools share: the process-wide values, the start-up with its variant
// per tool, the backup tool's default settings, the work folder on the database server's
// machine, and the small shared routines.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
namespace bv {
class WorkFolderLock;
}

namespace bv::sqltools {

enum class Herramienta { Copias, Recupera };

// The tool this process is (set by IniciarHerramienta; tests set it).
Herramienta herramienta();
void setHerramienta(Herramienta h);

struct SqlToolValues
{
    QString NomEquipo;    // computer name, upper case (the restore tool: letters and digits only)
    QString NomServidor;  // machine\instance
    QString AutenSql;     // "S" or "N"
    QString RutaCopias;   // backup folder
    QString CopiasAuto, CopDir, Resumen;  // "S"/"N" (backup tool)
    QString HoraInicio;   // "hh:mm:ss"
    int Hora = 0, Minuto = 0;
    QString Usuario, Clave;
    QString CarpetaTrabajo;  // the work folder, empty when it could not be prepared
    QString CarpetaDatos;    // restore tool: data folder of the chosen program
};
SqlToolValues &SqlToolState();
void resetSqlToolState();

// Started by the scheduled task (nobody in front of the screen): nothing may wait for an
// answer. Messages are kept (mensajesDesatendidos) instead of shown, and a start that would
// ask for the settings writes the failure into the summary log and ends.
bool desatendido();
void setDesatendido(bool on);
QStringList mensajesDesatendidos();
void limpiarMensajesDesatendidos();
// Writes the kept messages into the summary log of a run started at `inicio`, in `carpeta`
// (the fixed folder when it is not an existing folder), and forgets them. `nuevo`: the log
// is this start's own (a start that made no run), replacing one an earlier run left; else
// they are added to the run's log (a message it already holds is not written twice). Where the
// log cannot be written there, it is written anew in the fixed folder, why on its first line.
// The path of the log written; empty when none was.
QString AnotarMensajesDesatendidos(const QString &carpeta, const QDateTime &inicio, bool nuevo = false);
// Whether `carpeta` is the fixed folder, where a log goes that cannot be written where it belongs.
bool esCarpetaFija(const QString &carpeta);
// Where an unattended start that makes no run on `fecha` writes its log: the backup folder, or
// its weekday folder when the settings ask for one (made when missing); the fixed folder when
// there is no backup folder, or when the weekday folder is not this user's own real folder
// (why is added to the kept messages).
QString carpetaLogDesatendido(const QDate &fecha);
// Why the weekday folder `dia` cannot be used, as a sentence, from what stands there
// (`porque`, safefiles::OwnFolder::text()): "No se puede usar la carpeta del día X: ...".
QString carpetaDiaNoUsable(const QString &dia, const QString &porque);

// How the backup tool ends, for the scheduler and an administrator to see.
enum CodigoSalida {
    SalidaCorrecta = 0,    // every database backed up (or nothing was asked of the tool)
    SalidaConFallos = 1,   // a run left some database without its copy, or an error ended it
    SalidaNoIniciada = 2,  // a scheduled start made no run (settings, no screen, automatic run off,
                           // no single-instance lock)
};
int codigoSalida();
void setCodigoSalida(int codigo);

// How the settings form is shown modally (tests answer it without a screen). The default
// opens frmConfi with exec(). True when the form saved the settings.
void setMostrarConfiguracion(std::function<bool()> mostrar);
bool MostrarConfiguracion();

// The program's entry. False when the program should end at once, with codigoSalida();
// otherwise the shell and the working window are shown. A second start ends at once, except
// the scheduled start of the backup tool: it makes its backup without a window (the work
// folder's lock keeps it apart from a run of the open copy) and ends. A start whose
// single-instance lock cannot be made says why and fails (SalidaConFallos); so does the scheduled
// start, in its log, after making its backup without a window as beside an open copy. A start
// whose lock a copy of another computer holds is a second start to the scheduled backup; started
// by hand, it says so and fails (SalidaConFallos).
bool IniciarHerramienta(Herramienta h, bool programada);
// The scheduled run without a window (see IniciarHerramienta); sets codigoSalida(). `sinCerrojo`:
// why the single-instance lock could not be made, said in the log. `abiertaEn`: the other
// computer the open copy is on (empty: this one).
void CopiaProgramadaSinVentana(const QString &sinCerrojo = {}, const QString &abiertaEn = {});
// Releases the single-instance lock (tests, end of program).
void liberarInstancia();
// Load and check the settings, test the connection, prepare the work folder. False only in
// an unattended start whose settings are wrong (the failure is in the summary log).
bool CargarConfiguracionCopias();
// BackupSettings into SqlToolState, with the settings form as the fallback.
bool LeerConfiguracionCopias();
// The proposal when there is no settings file: the workstation's configured server (the
// shared settings, else a business program's), the backup folder DefectoRutaCopias, ...
void ConfiguracionCopiasPorDefecto();
// The server the workstation's programs use, with its authentication: the shared settings
// file, else the first business program's settings file (invoicing, payroll, accounting).
// False, both empty, when none names one.
bool ServidorDelEquipo(QString &servidor, QString &autenSql);
// "c:\dedazire\CopiasSQL": a folder of the workstation's fixed folder.
QString DefectoRutaCopias();

// The work folder <root>\<NomEquipo>\CopSQL for a server, emptied, or the empty text. The
// root is the fixed folder for a local server, else \\<machine>\C\dedazire. A folder that
// another run is using (see bv::WorkFolderLock) is not emptied: a message says so. The
// computer folder is made or taken only as this user's own real folder (a message says why
// not: carpetaEquipoNoUsable()), and kept for its owner only.
QString CarpetaTrabajoSql(const QString &servidor);
// The sentence when the computer folder above the work folder `trabajo` is there but not this
// user's own real folder (a link, another user's, a mount), or something else stands in its
// place (a file...); empty when it is, or when it is missing (made then when `hacer`).
QString carpetaEquipoNoUsable(const QString &trabajo, bool hacer);
// The root of the work folder for a server (no folder is made).
QString RaizCarpetaTrabajo(const QString &servidor);

// The message when a run cannot have the work folder (bv::WorkFolderLock, held for the whole
// run by either tool): in use by another run, or the lock cannot be made, and why.
QString mensajeCarpetaNoDisponible(const bv::WorkFolderLock &bloqueo);
// Removes the work folder `trabajo` with what it holds, never through a link, nor into another
// user's folder or a folder mounted in it; read-only files are not forced. Empty when it is
// gone (or was never there); else the sentence that names what stays, `enUso` set when another
// program holds it.
QString vaciarCarpetaTrabajo(const QString &trabajo, bool *enUso = nullptr);

// Left = (shell width - form width) \ 2 - 100 twips, Top = (shell height - form height) \ 2 - 550.
void CentrarEnPrincipal(QWidget *formulario);
// Help hook: does nothing.
void AyudaFormulario(QWidget *formulario, const QString &texto);

// The settings file's time text "hh:mm:ss" of now.
QString horaActual();

} // namespace bv::sqltools
