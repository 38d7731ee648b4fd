/*
 * Answers modal dialogs from inside the nested event loop that they run, where the code that
 * opened them is blocked. A timer looks for the active modal widget; a dialog not seen before gets
 * the next answer from the list, while one that stays too long or comes unexpectedly is reported
 * and closed. The functions after the class build answers as lambdas that capture their arguments
 * by value and can therefore run long after the call that made them.
 */
#include "modal_answers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quenmar::test {

namespace {

constexpr int PollMs = 20;
// Counted from when the dialog was first noticed, so a slow answer has to fit into it too.
constexpr int AnswerWaitMs = 5000;

// Rejecting ends a dialog's event loop with the result of a cancel. Other modal widgets have no
// such result and are just closed.
void CloseDialog(QWidget& Dialog) {
    if (auto* dialog = qobject_cast<QDialog*>(&Dialog)) {
        dialog->reject();
    } else {
        Dialog.close();
    }
}

}  // namespace

TModalAnswers::TModalAnswers(std::vector<TAnswer> Answers) : FAnswers(std::move(Answers)) {
    // The timer is a member, so the connection that captures this ends with the object.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(PollMs);
}

TModalAnswers::~TModalAnswers() {
    FTimer.stop();
    // FNext counts answers handed out and stops at the size of the list, so a difference here can
    // only mean too few dialogs.
    EXPECT_EQ(FNext, static_cast<int>(FAnswers.size())) << "fewer dialogs came than expected";
}

void TModalAnswers::Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Only the latest dialog is remembered. When a question over a save dialog closes, the save
    // dialog counts as new and takes another answer: choosing a file, No and Cancel make three.
    if (dialog == FCurrent) {
        if (FSince.elapsed() > AnswerWaitMs) {
            ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString()
                          << "\" was left open by its answer";
            CloseDialog(*dialog);
        }
        return;
    }
    FCurrent = dialog;
    FSince.start();
    if (FNext >= static_cast<int>(FAnswers.size())) {
        ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << "\"";
        CloseDialog(*dialog);
        return;
    }
    // The answer runs outside this timer's slot, so a dialog that it opens in turn (the question
    // before overwriting a file) is polled and answered too.
    TAnswer answer = FAnswers[static_cast<std::size_t>(FNext++)];
    QPointer<QWidget> target = dialog;
    // If the dialog is gone before the call comes due, nothing runs: it is the context of the
    // call, and target is checked as well.
    QTimer::singleShot(0, dialog, [answer, target] {
        if (target) answer(*target);
    });
}

TModalAnswers::TAnswer ChooseFile(const QString& Path) {
    return [Path](QWidget& Dialog) {
        auto* files = qobject_cast<QFileDialog*>(&Dialog);
        ASSERT_NE(files, nullptr) << "a file dialog was expected";
        const QFileInfo info(Path);
        files->setDirectory(info.absolutePath());
        // This is the name edit inside Qt's own file dialog; a native dialog has no such child.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(info.fileName());
        QTest::keyClick(name, Qt::Key_Return);
    };
}

TModalAnswers::TAnswer Cancel() {
    return [](QWidget& Dialog) { CloseDialog(Dialog); };
}

TModalAnswers::TAnswer ClickButton(QMessageBox::StandardButton Button) {
    return [Button](QWidget& Dialog) {
        auto* box = qobject_cast<QMessageBox*>(&Dialog);
        ASSERT_NE(box, nullptr) << "a message box was expected";
        ASSERT_NE(box->button(Button), nullptr);
        box->button(Button)->click();
    };
}

TModalAnswers::TAnswer Press(int Key) {
    return [Key](QWidget& Dialog) { QTest::keyClick(&Dialog, static_cast<Qt::Key>(Key)); };
}

TModalAnswers::TAnswer Record(TShownMessage* Shown, TModalAnswers::TAnswer Then) {
    return [Shown, Then](QWidget& Dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&Dialog)) {
            *Shown = {box->windowTitle(),     box->text(),      box->informativeText(), box->icon(),
                      box->standardButtons(), box->textFormat()};
        } else {
            // Not fatal, so Then still gets to close the dialog.
            ADD_FAILURE() << "a message box was expected";
        }
        Then(Dialog);
    };
}

TModalAnswers::TAnswer SaveQuestion(TModalAnswers::TAnswer Then) {
    return [Then](QWidget& Dialog) {
        auto* box = qobject_cast<QMessageBox*>(&Dialog);
        ASSERT_NE(box, nullptr) << "the question was expected";
        // The details are checked without stopping, so a wrong caption is reported and Then still
        // answers the question.
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(box->text(), QStringLiteral("Save the data?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
        Then(Dialog);
    };
}

TModalAnswers::TAnswer ExpectError(const QString& Text, const QString& Reason) {
    return [Text, Reason](QWidget& Dialog) {
        auto* box = qobject_cast<QMessageBox*>(&Dialog);
        ASSERT_NE(box, nullptr) << "the error display was expected";
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // Compared as std::string, which a failure prints as readable text.
        EXPECT_EQ(box->text().toStdString(), Text.toStdString());
        EXPECT_EQ(box->informativeText().toStdString(), Reason.toStdString());
        box->button(QMessageBox::Ok)->click();
    };
}

}  // namespace quenmar::test
