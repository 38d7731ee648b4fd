#pragma once

#include <QMainWindow>
#include <QString>
#include <string>

#include "quenmar/parser.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace quenmar {

class AboutBox;
class HelpWindow;

// The main window: the worksheet editor with its side banner, the command bar, the menu, the
// task-file commands and the one parser that keeps the variables for the whole run.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* Parent = nullptr);

    // The help window and the about box, created after this window at start-up.
    void setSideWindows(HelpWindow& Help, AboutBox& About);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void createWidgets();
    void createMenu();
    void createFileDialogs();
    void connectCommand(QAction* Action, void (MainWindow::*Handler)());
    void connectCommand(QToolButton* Button, void (MainWindow::*Handler)());

    // Commands; each may raise, and connectCommand shows the error.
    void paintBanner();
    void offerToSave();
    void computeWorksheet();
    void showExamples();
    void clearWorksheet();
    void openTaskFile();
    void saveTaskFile();
    void saveTaskFileAs();
    void chooseFont();
    void showHelp();
    void showAbout();

    // The worksheet as task-file bytes; raises when a character has no byte.
    std::string worksheetBytes() const;
    void setSavedState(const QString& Path);

    QPlainTextEdit* worksheetEditor = nullptr;
    QLabel* banner = nullptr;
    QSplitter* bannerSplitter = nullptr;
    QFrame* commandBar = nullptr;
    QToolButton* computeButton = nullptr;
    QToolButton* showExamplesButton = nullptr;
    QToolButton* clearButton = nullptr;
    QFrame* exitPanel = nullptr;
    QPushButton* exitButton = nullptr;
    QFileDialog* openDialog = nullptr;
    QFileDialog* saveDialog = nullptr;
    HelpWindow* helpWindow = nullptr;
    AboutBox* aboutBox = nullptr;
    TParser parser;
    // The current task file's path as the file dialog returned it; empty until a file is opened
    // or saved, and never emptied again.
    QString taskFileName;
};

}  // namespace quenmar
