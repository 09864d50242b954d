#pragma once
// Start-up of the manager.

namespace bv {
class SingleInstance;
}

// Runs the start-up. True when the main window is up and the event loop must run; false when
// the process must end (another copy runs, the update was handed over, the login failed).
bool Main();

namespace bv {
// The instance lock of the running manager (null before Main).
SingleInstance *managerInstance();
}
