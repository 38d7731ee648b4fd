#pragma once

#include <QObject>

class QWidget;

namespace quenmar {

// Brings back a modal dialog that a window manager minimised. The dialogs ask for no minimise
// button, yet some window managers offer one, and a minimised modal dialog leaves the main window
// blocked with nothing on screen to answer; with the main window iconified along with it, the
// program seems gone. So a modal window that is minimised while the main window is on screen
// comes back at once, and one minimised together with the main window comes back as soon as the
// main window does (the task bar, Alt+Tab); the top modal window is then raised and activated.
// One filter on the application serves every dialog: the questions, the error box, the about
// box, the file and font dialogs.
//
// The main window's own activation cannot be the signal: while a dialog blocks it, Qt hands the
// focus the window manager gives it on to the dialog, so a click on it never activates it.
class ModalDialogRestorer : public QObject {
    Q_OBJECT
public:
    // Watches MainWindow from now on, as its child.
    explicit ModalDialogRestorer(QWidget& MainWindow);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Restores the dialogs once the events at hand are handled, so that the window manager's
    // news about every window it changed together has arrived.
    void restoreSoon();
    void restoreDialogs();

    QWidget& mainWindow;
    bool restorePending = false;
};

}  // namespace quenmar
