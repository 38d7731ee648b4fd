// The task-file commands of the main window: Open, Save, Save As and the question on closing.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "main_window.h"
#include "editor_text.h"
#include "latin1_text.h"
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

void TForm1::CreateFileDialogs() {
    // Qt's own dialogs behave alike on every platform, preset names included.
    OpenDialog1 = new QFileDialog(this, QString(), QString(), TaskFilesFilter);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist; reading it then reports the error.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);

    SaveDialog1 = new QFileDialog(this, QString(), QString(), TaskFilesFilter);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setDefaultSuffix(QStringLiteral("tsk"));
}

void TForm1::FormCreate() {
    Memo1->clear();
    TaskFileName.clear();
}

std::string TForm1::WorksheetBytes() const {
    QString text = EditorText(*Memo1);
    text.replace(u'\n', QStringLiteral("\r\n"));
    return TaskBytesOf(text);
}

void TForm1::SetSavedState(const QString& Path) {
    TaskFileName = Path;
    setWindowTitle(Path);
}

void TForm1::Open1Click() {
    const QString path = RunFileDialog(*OpenDialog1);
    if (path.isEmpty()) return;
    QString text = TextOfBytes(NormaliseLineBreaks(ReadTaskFile(PathBytes(path))));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(text);
    TaskFileName = path;
    setWindowTitle(QStringLiteral("Task: ") + TaskFileName);
}

void TForm1::Save1Click() {
    const std::string bytes = WorksheetBytes();
    if (IsFilled(PathBytes(TaskFileName))) {
        WriteTaskFile(PathBytes(TaskFileName), bytes);
        return;
    }
    const QString path = RunFileDialog(*SaveDialog1);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
    SetSavedState(path);
}

void TForm1::SaveAs1Click() {
    const std::string bytes = WorksheetBytes();
    PresetFileName(*SaveDialog1, TaskFileName);
    const QString path = RunFileDialog(*SaveDialog1);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
    SetSavedState(path);
}

void TForm1::FormClose() {
    // Any character but blanks and line breaks is worth the question, whatever the first line.
    if (!HoldsWorksheetText(ComputeBytesOf(EditorText(*Memo1)))) return;
    if (!AskToSave(this)) return;
    const std::string bytes = WorksheetBytes();
    PresetFileName(*SaveDialog1, TaskFileName);
    const QString path = RunFileDialog(*SaveDialog1);
    if (path.isEmpty()) return;
    WriteTaskFile(PathBytes(path), bytes);
}

}  // namespace quenmar
