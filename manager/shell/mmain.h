#pragma once
// Start-up of the manager.

namespace bv {
class SingleInstance;
}

// Runs the start-up. True when the main window is up and the event loop must run; false when
// the process must end (another copy runs, the update was handed over, the login failed).
bool Main();

class Frmini1;

namespace bv {
// The instance lock of the running manager (null before Main).
SingleInstance *managerInstance();
// Shows the main window as the start-up does: readied for the launcher, maximised.
void mostrarPrincipal(Frmini1 *main);
}
