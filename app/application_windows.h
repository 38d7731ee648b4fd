#pragma once

#include "main_window.h"
#include "about_box.h"
#include "help_window.h"

namespace quenmar {

// The program's three windows, created in this order: the main window first, so it is the
// application's main window, then the hidden help window, then the hidden about box, which draws
// its picture as it is created.
struct TApplicationWindows {
    TApplicationWindows();

    TForm1 Form1;
    THelpForm HelpForm;
    TAboutBox AboutBox;
};

}  // namespace quenmar
