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

class TAboutBox;
class THelpForm;

// The main window: the worksheet editor with its side banner, the command buttons, the menu, the
// task-file commands and the one parser component that keeps the variables for the whole run.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);

    // The help window and the about box, created after this window at start-up.
    void SetSideWindows(THelpForm& HelpForm, TAboutBox& AboutBox);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateWidgets();
    void CreateMenu();
    void CreateFileDialogs();
    void ConnectCommand(QAction* Action, void (TForm1::*Handler)());
    void ConnectCommand(QToolButton* Button, void (TForm1::*Handler)());

    // Commands; each may raise, and ConnectCommand shows the error.
    void FormCreate();
    void FormResize();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Exit1Click();
    void Font1Click();
    void Help1Click();
    void About1Click();

    // The worksheet as task-file bytes; raises when a character has no byte.
    std::string WorksheetBytes() const;
    void SetSavedState(const QString& Path);

    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Image1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    THelpForm* HelpForm = nullptr;
    TAboutBox* AboutBox = nullptr;
    TParser Parser1;
    // The current task file's path as the file dialog returned it; empty until a file is opened
    // or saved, and never emptied again.
    QString TaskFileName;
};

}  // namespace quenmar
