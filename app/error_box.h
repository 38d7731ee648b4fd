#pragma once

#include <exception>
#include <new>
#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/worksheet/error_display.h"

class QWidget;

namespace quenmar {

// The application's one error display: a modal box with the stop icon, the application title
// built from the program file's name, and Message with its closing ".".
void ShowErrorBox(QWidget* Parent, const std::string& Message);

// Runs one command and shows its error, if any, on the error display, so no exception reaches
// Qt's event loop. Returns whether the command ran to its end.
template <typename TCommand>
bool RunCommand(QWidget* Parent, TCommand&& Command) {
    try {
        Command();
        return true;
    } catch (const Exception& E) {
        ShowErrorBox(Parent, ShownMessage(E));
    } catch (const std::bad_alloc&) {
        ShowErrorBox(Parent, kOutOfMemoryMessage);
    } catch (const std::exception& E) {
        ShowErrorBox(Parent, E.what());
    }
    return false;
}

}  // namespace quenmar
