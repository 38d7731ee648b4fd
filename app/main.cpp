#include <QApplication>
#include <clocale>

#include "app_icon.h"
#include "application_windows.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Qt sets the C library's locale from the environment; numbers inside the engine stay in the
    // "C" form, and only the decimal separator of results follows the user's settings.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(quenmar::ApplicationIcon());

    quenmar::ApplicationWindows windows;
    windows.mainWindow.show();
    return QApplication::exec();
}
