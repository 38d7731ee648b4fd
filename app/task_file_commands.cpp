// The task-file commands of the main window: Open, Save, Save As and the question on closing.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "editor_text.h"
#include "latin1_text.h"
#include "main_window.h"
#include "quenmar/worksheet/task_file.h"

namespace quenmar {

namespace {

const QString TaskFilesFilter = QStringLiteral("Task files (*.tsk)");

std::string PathBytes(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// The path the user chose, or an empty string when the dialog was cancelled.
QString RunFileDialog(QFileDialog& Dialog) {
    if (Dialog.exec() != QDialog::Accepted) return {};
    return Dialog.selectedFiles().value(0);
}

void PresetFileName(QFileDialog& Dialog, const QString& Path) {
    if (!Path.isEmpty()) {
        Dialog.selectFile(Path);
        return;
    }
    // selectFile ignores an empty name, so the name field of Qt's own dialog is emptied directly.
    if (auto* name = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
}

bool AskToSave(QWidget* Parent) {
    QMessageBox question(QMessageBox::Question, QStringLiteral("Confirm"),
                         QStringLiteral("Save the data?"), QMessageBox::Yes | QMessageBox::No,
                         Parent);
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

}  // namespace

void MainWindow::createFileDialogs() {
    // Qt's own dialogs behave alike on every platform, preset names included.
    openDialog = new QFileDialog(this, QString(), QString(), TaskFilesFilter);
    openDialog->setObjectName(QStringLiteral("openDialog"));
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist; reading it then reports the error.
    openDialog->setFileMode(QFileDialog::AnyFile);

    saveDialog = new QFileDialog(this, QString(), QString(), TaskFilesFilter);
    saveDialog->setObjectName(QStringLiteral("saveDialog"));
    saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setDefaultSuffix(QStringLiteral("tsk"));
}

std::string MainWindow::worksheetBytes() const {
    return TaskBytesOfEditorText(EditorText(*worksheetEditor));
}

void MainWindow::setSavedState(const QString& Path) {
    taskFileName = Path;
    setWindowTitle(Path);
}

void MainWindow::openTaskFile() {
    const QString path = RunFileDialog(*openDialog);
    if (path.isEmpty()) return;
    worksheetEditor->setPlainText(EditorTextOfTaskBytes(ReadTaskFile(PathBytes(path))));
    taskFileName = path;
    setWindowTitle(QStringLiteral("Task: ") + taskFileName);
}

void MainWindow::saveTaskFile() {
    const std::string bytes = worksheetBytes();
    if (IsFilled(PathBytes(taskFileName))) {
        WriteTaskFile(PathBytes(taskFileName), bytes);
        return;
    }
    const QString path = RunFileDialog(*saveDialog);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
    setSavedState(path);
}

void MainWindow::saveTaskFileAs() {
    const std::string bytes = worksheetBytes();
    PresetFileName(*saveDialog, taskFileName);
    const QString path = RunFileDialog(*saveDialog);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
    setSavedState(path);
}

void MainWindow::offerToSave() {
    // Any character but blanks and line breaks is worth the question, whatever the first line.
    if (!HoldsWorksheetText(ComputeBytesOf(EditorText(*worksheetEditor)))) return;
    if (!AskToSave(this)) return;
    const std::string bytes = worksheetBytes();
    PresetFileName(*saveDialog, taskFileName);
    const QString path = RunFileDialog(*saveDialog);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
}

}  // namespace quenmar
