#pragma once

#include "dialogs/about_box.h"
#include "dialogs/help_window.h"
#include "window/main_window.h"

namespace quenmar {

// The program's three windows, created in this order: the main window first, so it is the
// application's main window, then the hidden help window, then the hidden about box, which draws
// its picture as it is created.
struct ApplicationWindows {
    ApplicationWindows();

    MainWindow mainWindow;
    HelpWindow helpWindow;
    AboutBox aboutBox;
};

}  // namespace quenmar
