#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "editor/worksheet_editor.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/task_file_io.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace quenmar {

class AboutBox;
class HelpWindow;
class PlotWindow;

// The main window: the worksheet editor with its side banner, the command bar, the menu, the
// task-file commands and the one parser that keeps the variables for the whole run. The font,
// the window's geometry, the dialogs' folder and the recent task files are kept in QSettings.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* Parent = nullptr);

    // The help window and the about box, created after this window at start-up.
    void setSideWindows(HelpWindow& Help, AboutBox& About);

    // Opens the task file at Path as File > Open does once its dialog returned Path (the
    // question about a filled worksheet included); a failure shows the error box.
    void openTaskFileAt(const QString& Path);

    // How many task files File > Recent keeps.
    static constexpr int RecentFileCount = 8;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    enum class FocusAfter { Editor, Unchanged };

    void createWidgets();
    void createMenu();
    void createFileDialogs();
    // File > New, View > Results column, Copy result and the status bar (answer_commands.cpp).
    void createAnswerParts();
    void showAnswers(bool Shown);
    // The status bar's height while it is shown, else 0.
    int statusBarHeight() const;
    void showCaretPlace();
    // "modified" while the text differs from the last one opened or saved.
    void showModified();
    // Shows Line (0-based) as the failing line in the status bar; -1 shows none.
    void showErrorLine(int Line);
    // Part: see WorksheetEditor::VisibleLine.
    void copyResultOf(int Line, int Part);
    void restoreSettings();
    QAction* addCommand(QMenu* Menu, const QString& Caption, const QString& Name,
                        void (MainWindow::*Handler)(), FocusAfter Focus = FocusAfter::Editor);
    // Runs Command at the command boundary: its error goes to the error box; then, unless told
    // otherwise, the editor gets the focus back. Returns whether the command ran to its end.
    bool runCommand(const std::function<void()>& Command, FocusAfter Focus = FocusAfter::Editor);
    void returnFocusToEditor();

    // Commands; each may raise, and runCommand shows the error.
    void paintBanner();
    void computeWorksheet();
    void showExamples();
    void clearWorksheet();
    void openTaskFile();
    void openRecentTaskFile(const QString& Path);
    void saveTaskFile();
    void saveTaskFileAs();
    void chooseFont();
    void showHelp();
    void showAbout();
    // Asks as Open does, then empties the worksheet and forgets the task file's name.
    void newWorksheet();
    void plotLines();
    void showEditorMenu(const QPoint& Position);

    // Why the worksheet's text is about to go: the window closes and the program ends, or another
    // text replaces it (Open, Recent, New, a task file named at start-up) and the window goes on.
    enum class TextGoes { WithTheWindow, ForAnotherText };
    // Offers to save a worksheet that holds text before it goes. A save before the window closes
    // changes neither the task file nor the caption; a save before another text comes makes the
    // saved file the current one, as Save As does, so that a later Save writes that file.
    // Returns whether the caller may go on: false on Cancel and when the save dialog is
    // cancelled. Raises when the save fails.
    bool settleWorksheet(TextGoes Why);
    // Reads the task file at Path into the editor and makes it the current task file.
    void readTaskFile(const QString& Path);
    // The path chosen in Dialog, or an empty string when it was cancelled.
    QString chooseFile(QFileDialog& Dialog);
    // The worksheet as task-file bytes; raises when a character has no byte.
    std::string worksheetBytes() const;
    void setSavedState(const QString& Path, const TFileIdentity& Written);
    // Writes Bytes to Path; when Path is the current task file, its identity is that of the file
    // written from then on.
    TFileIdentity writeTaskFile(const QString& Path, const std::string& Bytes,
                                const TFileIdentity* ReadFrom = nullptr);
    void rememberRecentFile(const QString& Path);
    void forgetRecentFile(const QString& Path);
    void fillRecentMenu();

    WorksheetEditor* worksheetEditor = nullptr;
    QLabel* banner = nullptr;
    QSplitter* bannerSplitter = nullptr;
    QFrame* commandBar = nullptr;
    QToolButton* computeButton = nullptr;
    QToolButton* showExamplesButton = nullptr;
    QToolButton* clearButton = nullptr;
    QFrame* exitPanel = nullptr;
    QPushButton* exitButton = nullptr;
    QAction* computeAction = nullptr;
    QAction* plotAction = nullptr;
    QMenu* recentMenu = nullptr;
    QAction* resultsColumnAction = nullptr;
    QLabel* caretLabel = nullptr;
    QLabel* modifiedLabel = nullptr;
    QLabel* errorLabel = nullptr;
    QFileDialog* openDialog = nullptr;
    QFileDialog* saveDialog = nullptr;
    HelpWindow* helpWindow = nullptr;
    AboutBox* aboutBox = nullptr;
    PlotWindow* plotWindow = nullptr;
    TParser parser;
    // The current task file's path as the file dialog returned it; empty until a file is opened
    // or saved, and never emptied again.
    QString taskFileName;
    // The file at taskFileName as this window last read or wrote it: Save refuses to replace a
    // file that another program has changed since.
    std::optional<TFileIdentity> taskFileIdentity;
};

}  // namespace quenmar
