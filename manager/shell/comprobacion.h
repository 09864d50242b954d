#pragma once
// The launcher's background check: copy reminder, local start pages, agenda start when a
// task runs now.

#include <QDate>
#include <QString>
#include <optional>

namespace bv {

// The copy reminder's detail for `today` from <install>\datos\Copias.ini: "De los programas: "
// and the installed programs whose last copy is empty or more than 10 days old; the empty
// text when none is due; nullopt while FechaCopias is 01/01/2090 (the reminder is off).
std::optional<QString> recordatorioCopias(const QDate &today);

// The local start page of the edition: <install>\inicio_kv.htm with a collaborator, else
// <install>\inicio.htm (Windows form).
QString paginaLocal();

// True when a task of the table tareas runs now (any user). Errors reach the caller.
bool tareaEnCurso();

} // namespace bv

// At the launcher's load: starts the agenda minimised when a task runs now.
void LanzarAgendaAvisos();
