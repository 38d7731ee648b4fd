/*
 * Links the main window to its side windows in the constructor's body, which runs once all three
 * members exist.
 */
#include "application_windows.h"

namespace quenmar {

TApplicationWindows::TApplicationWindows() { Form1.SetSideWindows(HelpForm, AboutBox); }

}  // namespace quenmar
