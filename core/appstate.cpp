/*
 * Holds the process's single AppState; reset assigns a freshly default-constructed one.
 */
#include "appstate.h"

namespace {
AppState g_state;
}

AppState &appState()
{
    return g_state;
}

void resetAppState()
{
    g_state = AppState();
}
