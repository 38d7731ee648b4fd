// The main window's parts around the worksheet's answers: View > Results column, Copy result,
// File > New and the status bar. The editor works the answers out; the window connects it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTextBlock>

#include "editor/results_column_view.h"
#include "window/main_window.h"
#include "quenmar/worksheet/results_column.h"
#include "window/settings_keys.h"

namespace quenmar {

namespace {

QLabel* AddStatusLabel(QStatusBar* Bar, const QString& Name) {
    auto* label = new QLabel(Bar);
    label->setObjectName(Name);
    Bar->addPermanentWidget(label);
    return label;
}

}  // namespace

// Looks up openAction, fileMenu and fontAction by object name and uses computeAction, the editor
// and the parser, so all of them must exist before this runs. New lands above Open, the View menu
// before the Font action.
void MainWindow::createAnswerParts() {
    QAction* open = findChild<QAction*>(QStringLiteral("openAction"));
    auto* newAction = new QAction(QStringLiteral("&New"), this);
    newAction->setObjectName(QStringLiteral("newAction"));
    newAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menuBar()->findChild<QMenu*>(QStringLiteral("fileMenu"))->insertAction(open, newAction);
    connect(newAction, &QAction::triggered, this,
            [this] { runCommand([this] { newWorksheet(); }); });

    auto* viewMenu = new QMenu(QStringLiteral("&View"), this);
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    menuBar()->insertMenu(findChild<QAction*>(QStringLiteral("fontAction")), viewMenu);
    resultsColumnAction = viewMenu->addAction(QStringLiteral("Results &column"));
    resultsColumnAction->setObjectName(QStringLiteral("resultsColumnAction"));
    resultsColumnAction->setCheckable(true);
    QAction* copyAction = viewMenu->addAction(QStringLiteral("Copy &result"));
    copyAction->setObjectName(QStringLiteral("copyResultAction"));
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The editor would take Ctrl+Shift+C for itself otherwise.
    copyAction->setShortcutContext(Qt::WindowShortcut);
    connect(copyAction, &QAction::triggered, this,
            [this] {
                const QTextCursor caret = worksheetEditor->textCursor();
                copyResultOf(caret.blockNumber(), WorksheetEditor::PartAt(caret));
            });
    connect(worksheetEditor->resultsColumn(), &ResultsColumnView::copyRequested, this,
            &MainWindow::copyResultOf);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    caretLabel = AddStatusLabel(bar, QStringLiteral("caretLabel"));
    modifiedLabel = AddStatusLabel(bar, QStringLiteral("modifiedLabel"));
    errorLabel = AddStatusLabel(bar, QStringLiteral("errorLabel"));
    connect(worksheetEditor, &QPlainTextEdit::cursorPositionChanged, this,
            &MainWindow::showCaretPlace);
    // setPlainText clears the flag without a word, so every change of the text asks again.
    connect(worksheetEditor->document(), &QTextDocument::modificationChanged, this,
            &MainWindow::showModified);
    connect(worksheetEditor->document(), &QTextDocument::contentsChanged, this,
            &MainWindow::showModified);
    connect(worksheetEditor, &WorksheetEditor::answersChanged, this,
            [this] { showErrorLine(worksheetEditor->firstFailingLine()); });
    // The signal reports only later moves, so the first caret place is filled in by hand.
    showCaretPlace();

    // After Compute ran (its handler was connected first), the column starts from its variables.
    connect(computeAction, &QAction::triggered, this,
            [this] { worksheetEditor->setColumnStart(ColumnStartOf(parser)); });
    worksheetEditor->setColumnStart(ColumnStartOf(parser));

    connect(resultsColumnAction, &QAction::toggled, this, &MainWindow::showAnswers);
    const bool shown = QSettings().value(setting::ResultsColumn, true).toBool();
    // A fresh action is unchecked, so a stored false changes nothing and emits no toggled; the
    // direct call to showAnswers covers that case. With nothing stored yet the column is shown.
    resultsColumnAction->setChecked(shown);
    showAnswers(shown);
}

void MainWindow::showAnswers(bool Shown) {
    worksheetEditor->setAnswersShown(Shown);
    // Without the column the window is the plain one: no status bar either. The window grows or
    // shrinks by the bar, so the area above it keeps its size.
    const int before = statusBarHeight();
    // The old height is taken before the bar changes, the new one after. With a bar of 22 pixels,
    // hiding turns a height of 600 into 600 - 22 + 0 = 578, and showing it again gives 578 - 0 +
    // 22 = 600.
    statusBar()->setVisible(Shown);
    // A maximized or full-screen window keeps its size, and so does one that is not shown yet.
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        resize(width(), height() - before + statusBarHeight());
    QSettings().setValue(setting::ResultsColumn, Shown);
}

// isVisibleTo answers for the bar even while the window itself is hidden, which isVisible would
// not. The size hint is used because a bar just made visible may not have its final height yet.
int MainWindow::statusBarHeight() const {
    return statusBar()->isVisibleTo(this) ? statusBar()->sizeHint().height() : 0;
}

void MainWindow::showCaretPlace() {
    const QTextCursor caret = worksheetEditor->textCursor();
    caretLabel->setText(QStringLiteral("Line %1, column %2")
                            .arg(caret.blockNumber() + 1)
                            .arg(caret.positionInBlock() + 1));
}

// Reads the flag from the document instead of taking a signal's argument, so both signals
// connected to it can share it.
void MainWindow::showModified() {
    modifiedLabel->setText(worksheetEditor->document()->isModified() ? QStringLiteral("modified")
                                                                     : QString());
}

void MainWindow::showErrorLine(int Line) {
    errorLabel->setText(Line < 0 ? QString() : QStringLiteral("error: line %1").arg(Line + 1));
}

// An empty result leaves the clipboard as it was; the status bar says so for 3 seconds.
void MainWindow::copyResultOf(int Line, int Part) {
    const QString result = worksheetEditor->resultToCopy(Line, Part);
    if (result.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("No result on line %1").arg(Line + 1), 3000);
        return;
    }
    QApplication::clipboard()->setText(result);
    statusBar()->showMessage(QStringLiteral("Copied %1").arg(result), 3000);
}

void MainWindow::newWorksheet() {
    if (!settleWorksheet(TextGoes::ForAnotherText)) return;
    worksheetEditor->setPlainText(QString());
    worksheetEditor->document()->setModified(false);
    showModified();
    // Cleared only now, since settleWorksheet offers the old name when it asks where to save. With
    // no name left, Save asks for one instead of writing over the file used before.
    taskFileName.clear();
    setWindowTitle(QStringLiteral("Quenmar"));
}

}  // namespace quenmar
