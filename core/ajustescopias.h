#pragma once
// The backup settings shared by the database backup tool and the manager's scheduled copy:
// c:\dedazire\Copias.ini, section Confi, and the daily task that starts the backup tool
// (one entry of the user's crontab, replaced at every save).

#include "scheduler.h"

#include <QByteArray>
#include <QString>

// Section Confi of Copias.ini, one text per key (a missing key reads as the empty text).
struct AjustesCopias
{
    QString NomServidor;  // machine\instance
    QString RutaCopias;   // backup folder
    QString AutenSql;     // "S" administrator login, else Windows login
    QString CopiasAuto;   // "S": the backup tool starts its run by itself after the countdown
    QString CopDir;       // "S": one subfolder per weekday
    QString Resumen;      // "S": show the summary after a manual run
    QString HoraInicio;   // "HH:MM:SS" of the daily task
    QString Usuario;      // account of the task (informative here: the user's crontab runs it)
    QString Clave;        // never kept on this system (see grabarAjustesCopias)
};

namespace bv::copias {

// The file as the system names it, and its path on this machine.
inline constexpr const char *kFicheroAjustes = "c:\\dedazire\\Copias.ini";
QString ficheroAjustes();
bool existenAjustes();

// Every key of section Confi. Raises BvError (as LeerIni) when the file exists but cannot be read.
AjustesCopias leerAjustes();

// The writers' key orders: the backup tool's settings form, the manager's scheduled copy.
enum class OrdenClaves { Herramienta, Gestor };

// Writes the nine keys in the writer's order. The task's password is never stored here (the
// user's crontab needs none): Clave is written empty, wiping one left by an older system.
// False (with the reason) at the first key that could not be written.
bool grabarAjustes(const AjustesCopias &ajustes, OrdenClaves orden, QString *error = nullptr);
// The restore tool's save: only the server and the authentication.
bool grabarServidor(const QString &nomServidor, const QString &autenSql, QString *error = nullptr);

// "HH:MM:SS" from an hour and a minute (7 and 5 give "07:05:00").
QString horaInicio(int hora, int minuto);

// The text of Tarea.bat, the batch file that registers the task on Windows: with a password
// (not blank after trimming) the three-line SCHTASKS variant, each line ended by CRLF;
// without one the two-line `at` variant whose last line has no line end.
QByteArray textoTareaBat(const QString &horaInicio, const QString &usuario, const QString &clave);

// The scheduled task. Each installation (fixed folder) has its own entry in the crontab:
// "RerozaDudevurIZE-" + a digest of the fixed folder. An entry named kNombreTarea alone was
// left by an earlier version; the one that starts this fixed folder's tool is replaced.
inline constexpr const char *kNombreTarea = "RerozaDudevurIZE";
QString nombreTarea();
// Argument the task passes, so that the backup tool knows nobody is in front of it.
inline constexpr const char *kArgumentoTarea = "--programada";
// The backup tool to start: C:\Dedazire\daZivoreza.exe when it is there, else the one of the
// installation folder or PATH, else this program when it is the backup tool. Empty: none.
QString programaCopias();
// Registers (or replaces) this installation's daily task at `horaInicio` ("HH:MM:SS"),
// leaving the other installations' tasks as they are. The result is the
// crontab's own, read back; the environment of this session (display, fixed folder) goes
// into the entry so that the tool opens its window where the user works.
bv::scheduler::Result programarTarea(const QString &horaInicio);
// What to tell the user of a task saved where no scheduler daemon runs to start it.
inline constexpr const char *kTareaSinProgramador =
    "La tarea se ha guardado, pero el programador de tareas del sistema no está en marcha: "
    "la copia no se hará a su hora hasta que se ponga en marcha (servicio cron).";

// The backup folder exists, or the user agreed to create it and it was created (one level).
// Asks " No existe la Carpeta de copias" / "¿Desea crear la carpeta?" in the message box; a
// folder that cannot be created is reported and gives false.
bool comprobarCarpetaCopias(const QString &carpeta);
// The backup folder as the daily task will find it: the task starts in another folder than
// the window that saves it, so a folder typed relative to this program's folder comes back
// with its full path. Other forms (full paths, the fixed folder's c:\dedazire\…, blank) as typed.
QString carpetaCopiasCompleta(const QString &carpeta);

} // namespace bv::copias
