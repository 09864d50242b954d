#pragma once
// Start-up of the manager.

namespace bv {
class SingleInstance;
}

// Runs the start-up. True when the main window is up and the event loop must run; false when
// the process must end (another copy runs, the update was handed over, the login failed, or its
// single-instance lock cannot be made or is held by a manager of another computer: see
// codigoSalidaArranque()).
bool Main();

class Frmini1;

namespace bv {
// The instance lock of the running manager (null before Main, and after a Main that did not
// take it).
SingleInstance *managerInstance();
// Lets the running manager's instance lock go (tests): the next Main takes it again.
void releaseManagerInstance();
// The exit code of a process whose Main returned false: 1 when the start failed because the
// single-instance lock cannot be made, or a manager of another computer holds it (the message
// said why); else 0.
int codigoSalidaArranque();
// Shows the main window as the start-up does: readied for the launcher, maximised.
void mostrarPrincipal(Frmini1 *main);
}
