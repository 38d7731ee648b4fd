// The task-file commands of the main window: Open, File > Recent, Save, Save As, and the question
// asked before a filled worksheet goes.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>

#include "editor_text.h"
#include "latin1_text.h"
#include "main_window.h"
#include "quenmar/worksheet/filled_text.h"
#include "quenmar/worksheet/task_file_format.h"
#include "quenmar/worksheet/task_file_io.h"
#include "settings_keys.h"

namespace quenmar {

namespace {

// The task files first, so they are what a dialog lists at first.
const QStringList FileFilters = {QStringLiteral("Task files (*.tsk)"),
                                 QStringLiteral("All files (*)")};

std::string PathBytes(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

void PresetFileName(QFileDialog& Dialog, const QString& Path) {
    if (!Path.isEmpty()) {
        Dialog.selectFile(Path);
        return;
    }
    // selectFile ignores an empty name, so the name field of Qt's own dialog is emptied directly.
    if (auto* name = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
}

// The file a name typed into the open dialog means: as typed, or with ".tsk" added when the name
// has no extension, no file of that name exists and the task file does.
QString TypedTaskFilePath(const QString& Path) {
    const QFileInfo typed(Path);
    if (!typed.suffix().isEmpty() || typed.exists()) return Path;
    const QString task = Path + QStringLiteral(".tsk");
    return QFileInfo::exists(task) ? task : Path;
}

enum class SaveAnswer { Yes, No, Cancel };

// "Save the data?": Enter means Yes; Escape and the box's close button mean Cancel.
SaveAnswer AskToSave(QWidget* Parent) {
    QMessageBox question(QMessageBox::Question, QStringLiteral("Confirm"),
                         QStringLiteral("Save the data?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent);
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::Cancel);
    switch (question.exec()) {
        case QMessageBox::Yes:
            return SaveAnswer::Yes;
        case QMessageBox::No:
            return SaveAnswer::No;
        default:
            return SaveAnswer::Cancel;
    }
}

}  // namespace

void MainWindow::createFileDialogs() {
    // Qt's own dialogs behave alike on every platform, preset names included.
    openDialog = new QFileDialog(this);
    openDialog->setNameFilters(FileFilters);
    openDialog->setObjectName(QStringLiteral("openDialog"));
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist; reading it then reports the error.
    openDialog->setFileMode(QFileDialog::AnyFile);

    saveDialog = new QFileDialog(this);
    saveDialog->setNameFilters(FileFilters);
    saveDialog->setObjectName(QStringLiteral("saveDialog"));
    saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setDefaultSuffix(QStringLiteral("tsk"));
}

QString MainWindow::chooseFile(QFileDialog& Dialog) {
    if (Dialog.exec() != QDialog::Accepted) return {};
    const QString path = Dialog.selectedFiles().value(0);
    if (!path.isEmpty()) QSettings().setValue(setting::LastFolder, QFileInfo(path).absolutePath());
    return path;
}

std::string MainWindow::worksheetBytes() const {
    return TaskBytesOfEditorText(EditorText(*worksheetEditor));
}

void MainWindow::setSavedState(const QString& Path, const TFileIdentity& Written) {
    worksheetEditor->document()->setModified(false);
    taskFileName = Path;
    taskFileIdentity = Written;
    setWindowTitle(Path);
    rememberRecentFile(Path);
}

TFileIdentity MainWindow::writeTaskFile(const QString& Path, const std::string& Bytes,
                                        const TFileIdentity* ReadFrom) {
    const TFileIdentity written = WriteTaskFile(PathBytes(Path), Bytes, ReadFrom);
    if (Path == taskFileName) taskFileIdentity = written;
    return written;
}

void MainWindow::readTaskFile(const QString& Path) {
    TFileIdentity identity;
    worksheetEditor->setPlainText(EditorTextOfTaskBytes(ReadTaskFile(PathBytes(Path), &identity)));
    taskFileName = Path;
    taskFileIdentity = identity;
    setWindowTitle(QStringLiteral("Task: ") + taskFileName);
    rememberRecentFile(Path);
}

void MainWindow::openTaskFile() {
    if (!settleWorksheet(TextGoes::ForAnotherText)) return;
    const QString path = chooseFile(*openDialog);
    if (!path.isEmpty()) readTaskFile(TypedTaskFilePath(path));
}

void MainWindow::openTaskFileAt(const QString& Path) {
    runCommand([this, &Path] {
        if (settleWorksheet(TextGoes::ForAnotherText)) readTaskFile(Path);
    });
}

void MainWindow::openRecentTaskFile(const QString& Path) {
    if (!settleWorksheet(TextGoes::ForAnotherText)) return;
    try {
        readTaskFile(Path);
    } catch (...) {
        // A file that went away leaves the list; the error box still says why.
        forgetRecentFile(Path);
        throw;
    }
}

void MainWindow::saveTaskFile() {
    const std::string bytes = worksheetBytes();
    if (IsFilled(PathBytes(taskFileName))) {
        // Not over a file another program changed since this window read or wrote it.
        writeTaskFile(taskFileName, bytes, taskFileIdentity ? &*taskFileIdentity : nullptr);
        worksheetEditor->document()->setModified(false);
        return;
    }
    const QString path = chooseFile(*saveDialog);
    if (path.isEmpty()) return;
    setSavedState(path, writeTaskFile(path, bytes));
}

void MainWindow::saveTaskFileAs() {
    const std::string bytes = worksheetBytes();
    PresetFileName(*saveDialog, taskFileName);
    const QString path = chooseFile(*saveDialog);
    if (path.isEmpty()) return;
    setSavedState(path, writeTaskFile(path, bytes));
}

bool MainWindow::settleWorksheet(TextGoes Why) {
    // Any character but blanks and line breaks is worth the question, whatever the first line.
    if (!HoldsWorksheetText(ComputeBytesOf(EditorText(*worksheetEditor)))) return true;
    switch (AskToSave(this)) {
        case SaveAnswer::No:
            return true;
        case SaveAnswer::Cancel:
            return false;
        case SaveAnswer::Yes:
            break;
    }
    // Yes always asks where to save, even with a current task file: nothing is saved silently.
    const std::string bytes = worksheetBytes();
    PresetFileName(*saveDialog, taskFileName);
    const QString path = chooseFile(*saveDialog);
    if (path.isEmpty()) return false;
    if (Why == TextGoes::ForAnotherText) {
        // The window goes on: should the next text not come (a cancelled Open), Save must write
        // the file just saved, not the one the caption named before.
        setSavedState(path, writeTaskFile(path, bytes));
    } else {
        writeTaskFile(path, bytes);
        rememberRecentFile(path);
    }
    return true;
}

void MainWindow::rememberRecentFile(const QString& Path) {
    QSettings settings;
    QStringList files = settings.value(setting::RecentFiles).toStringList();
    files.removeAll(Path);
    files.prepend(Path);
    settings.setValue(setting::RecentFiles, files.mid(0, RecentFileCount));
    fillRecentMenu();
}

void MainWindow::forgetRecentFile(const QString& Path) {
    QSettings settings;
    QStringList files = settings.value(setting::RecentFiles).toStringList();
    files.removeAll(Path);
    settings.setValue(setting::RecentFiles, files);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu() {
    recentMenu->clear();
    const QStringList files = QSettings().value(setting::RecentFiles).toStringList();
    for (qsizetype i = 0; i < files.size() && i < RecentFileCount; ++i) {
        const QString path = files[i];
        QString caption = path;
        caption.replace(u'&', QStringLiteral("&&"));
        QAction* entry = recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        entry->setData(path);
        connect(entry, &QAction::triggered, this,
                [this, path] { runCommand([this, path] { openRecentTaskFile(path); }); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}

}  // namespace quenmar
