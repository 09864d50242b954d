#pragma once
// The document manager's start-up.

#include <QString>
#include <functional>

class Frmini1;
class QWidget;

namespace bv::documentos {

// Makes the document browser window inside the frame (the program's main window). The start-up
// shows what it returns in the frame; until one is set the frame opens alone.
using FabricaNavegador = std::function<QWidget *(Frmini1 *frame)>;
void setFabricaNavegador(FabricaNavegador fabrica);
FabricaNavegador fabricaNavegador();

} // namespace bv::documentos

// The title of the standard message box of the start-up.
inline constexpr const char *kTituloVuDav = "VuDav";

// The start-up, in order: keep the command line, read it (and the settings), copy the program
// folder to RutaLogCorreo, prepare the document folders, look for the translation file, fill
// the frame's panels, show the frame, show the browser window. A failing step is reported in
// the standard message box, naming the step, and the next step follows (error 87 passes
// silently). Returns the frame (owned by the caller; deleted on close).
Frmini1 *MainDocumentos(const QString &lineaComandos);
