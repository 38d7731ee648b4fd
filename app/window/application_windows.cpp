/*
 * Gives the main window its two side windows.
 */
#include "window/application_windows.h"

namespace quenmar {

// Members are fully constructed before this body runs.
ApplicationWindows::ApplicationWindows() { mainWindow.setSideWindows(helpWindow, aboutBox); }

}  // namespace quenmar
