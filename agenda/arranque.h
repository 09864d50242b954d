#pragma once
// The agenda's start-up: its process-wide values taken from the launch line
// ("<user>|<S or N>|<server>"), the one connection string every statement uses, and the
// task table `tareas` of the main database.

#include "nombres.h"  // NombreEquipoUsuarioFiltrado, SoloAlfanumericos

#include <QString>
#include <functional>

namespace bv {
class SingleInstance;
}

// Set once during start-up, read by every part of the agenda.
struct AgendaValues
{
    QString CodUsu;          // user code; every query is limited to tareas.usu = CodUsu
    QString NomUsu;          // "Usuario" without a launch line, else empty
    QString NomServidor;     // machine\instance
    QString CadenaConexion;  // connection string of the main database Brivane
    QString LineaComandos;   // the whole argument, unchanged
};
extern AgendaValues AgendaState;

// Back to the empty values (tests).
void resetAgendaState();

// The caption of the agenda's main window; also the default title of its message box.
inline constexpr const char *kTituloAgenda = "Agenda - Calendario";
// The program's title, used by the standard message box of the start-up.
inline constexpr const char *kTituloPrograma = "VaZov";

// Fills CodUsu, NomServidor and CadenaConexion (and NomUsu without a line) from the launch
// line. A line with fewer than three fields raises BvError 9 after the fields it has.
void LeerLineaComandos(const QString &linea);
// Creates `tareas` when it does not answer, or adds its `usu` column (stamping every row with
// the starting user). Errors reach the caller.
void CrearTablaTareas();

// The start-up. Ends at once (returning false) when another agenda already runs on this
// workstation (after asking it to show itself), when its single-instance lock cannot be made or
// an agenda of another computer holds it (saying why in the standard message box) or on error
// 87; otherwise reads the line, prepares the table and calls `mostrar` to open the windows,
// reporting an error of each step in the standard message box and going on with the next.
// Returns true when the program should enter its event loop.
bool Main(const QString &linea, const std::function<void()> &mostrar);

namespace bv::agenda {
// The single-instance lock this process holds after Main (null before, or when another copy
// runs). The main window connects its showRequested() to show itself maximised.
SingleInstance *instancia();
// Releases the lock (tests, and the end of the program).
void liberarInstancia();
// The exit code of a process whose Main returned false: 1 when the single-instance lock cannot be
// made, or an agenda of another computer holds it (the message said why); else 0.
int codigoSalidaArranque();
} // namespace bv::agenda
