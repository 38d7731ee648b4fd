#include "modal_dialog_restorer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quenmar {

ModalDialogRestorer::ModalDialogRestorer(QWidget& MainWindow)
    : QObject(&MainWindow), mainWindow(MainWindow) {
    QApplication::instance()->installEventFilter(this);
}

bool ModalDialogRestorer::eventFilter(QObject* Watched, QEvent* Event) {
    // A window minimised or restored, or the main window activated where the platform lets a
    // blocked window be activated: each may leave a modal dialog off screen.
    const QEvent::Type type = Event->type();
    const bool concerns = (type == QEvent::WindowStateChange && Watched->isWidgetType()) ||
                          (type == QEvent::WindowActivate && Watched == &mainWindow);
    if (concerns && QApplication::activeModalWidget() != nullptr) restoreSoon();
    return false;
}

void ModalDialogRestorer::restoreSoon() {
    if (restorePending) return;
    restorePending = true;
    QTimer::singleShot(0, this, [this] {
        restorePending = false;
        restoreDialogs();
    });
}

void ModalDialogRestorer::restoreDialogs() {
    QWidget* top = QApplication::activeModalWidget();
    // While the main window is away itself, the user has not come back yet.
    if (top == nullptr || !mainWindow.isVisible() || mainWindow.isMinimized()) return;
    // A question over a file dialog, say: each minimised one in the chain comes back.
    bool restored = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isModal() && window->isMinimized()) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            restored = true;
        }
    }
    if (!restored && !mainWindow.isActiveWindow()) return;
    top->raise();
    top->activateWindow();
}

}  // namespace quenmar
