#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace quenmar::test {

// Answers, in order, the modal dialogs that the following actions open, as a user would. Each
// answer receives the dialog and is expected to close it. A dialog its answer leaves open, or one
// more than there are answers, fails the test and is closed, so a broken test cannot hang the
// suite. On destruction, answers that never got a dialog fail the test.
class TModalAnswers {
public:
    using TAnswer = std::function<void(QWidget& Dialog)>;

    explicit TModalAnswers(std::vector<TAnswer> Answers = {});
    ~TModalAnswers();
    TModalAnswers(const TModalAnswers&) = delete;
    TModalAnswers& operator=(const TModalAnswers&) = delete;

    int DialogsSeen() const { return FNext; }

private:
    void Poll();

    std::vector<TAnswer> FAnswers;
    int FNext = 0;
    QTimer FTimer;
    QPointer<QWidget> FCurrent;
    QElapsedTimer FSince;
};

// Types the file name of Path into a file dialog after moving it to Path's folder, then presses
// Return, as a user choosing that file.
TModalAnswers::TAnswer ChooseFile(const QString& Path);

// Presses the dialog's Cancel (rejects it).
TModalAnswers::TAnswer Cancel();

// Clicks Button of a message box.
TModalAnswers::TAnswer ClickButton(QMessageBox::StandardButton Button);

// Presses Key on the dialog, as on the keyboard.
TModalAnswers::TAnswer Press(int Key);

// What a message box showed, recorded by Record.
struct TShownMessage {
    QString Title;
    QString Text;
    QString InformativeText;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    Qt::TextFormat Format = Qt::AutoText;
};

// Records the message box into *Shown and then answers it with Then.
TModalAnswers::TAnswer Record(TShownMessage* Shown, TModalAnswers::TAnswer Then);

// Checks the message box is the question "Save the data?" with its title, icon and buttons, then
// answers it with Then.
TModalAnswers::TAnswer SaveQuestion(TModalAnswers::TAnswer Then);

// Checks the message box is the error display showing Text, and Reason beneath it (no
// informative text when Reason is empty), then presses OK.
TModalAnswers::TAnswer ExpectError(const QString& Text, const QString& Reason = {});

}  // namespace quenmar::test
