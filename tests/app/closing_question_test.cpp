#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

using ClosingQuestion = AppTest;

// Records the question and answers it with Then.
TModalAnswers::TAnswer Question(TModalAnswers::TAnswer Then) {
    return [Then](QWidget& Dialog) {
        auto* box = qobject_cast<QMessageBox*>(&Dialog);
        ASSERT_NE(box, nullptr) << "the question was expected";
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(box->text(), QStringLiteral("Save the data?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
        Then(Dialog);
    };
}

TEST_F(ClosingQuestion, IsAskedWheneverTheWorksheetHoldsMoreThanBlanksAndLineBreaks) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},       {" ", false}, {"\n \n  ", false},
        {"\n\nx=1", true},  // an empty first line no longer hides the formulas below
        {"\tx", true},     {" x", true}, {"x", true},
    };
    for (const auto& [text, asked] : cases) {
        TApplicationWindows windows;
        windows.Form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.Form1));
        windows.Form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
            ->setPlainText(QString::fromLatin1(text));
        std::vector<TModalAnswers::TAnswer> answers;
        if (asked) answers.push_back(Question(ClickButton(QMessageBox::No)));
        {
            TModalAnswers expected(answers);
            EXPECT_TRUE(windows.Form1.close()) << "\"" << text << "\"";
        }
        EXPECT_FALSE(windows.Form1.isVisible());
    }
}

TEST_F(ClosingQuestion, IsAskedOnEveryWayOfClosing) {
    const std::pair<const char*, std::function<void(TForm1&)>> ways[] = {
        {"Exit button",
         [](TForm1& Form) {
             QTest::mouseClick(Form.findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                               Qt::LeftButton);
         }},
        {"File menu",
         [](TForm1& Form) { Form.findChild<QAction*>(QStringLiteral("Exit1"))->trigger(); }},
        {"close box", [](TForm1& Form) { Form.close(); }},
    };
    for (const auto& [way, close] : ways) {
        TApplicationWindows windows;
        windows.Form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.Form1));
        windows.Form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText("x=1");
        {
            TModalAnswers answers({Question(ClickButton(QMessageBox::No))});
            close(windows.Form1);
        }
        EXPECT_FALSE(windows.Form1.isVisible()) << way;
    }
}

TEST_F(ClosingQuestion, EveryAnswerButYesClosesWithoutSaving) {
    const std::pair<const char*, TModalAnswers::TAnswer> answers[] = {
        {"No", ClickButton(QMessageBox::No)},
        {"Escape", Press(Qt::Key_Escape)},
        {"close box", [](QWidget& Dialog) { Dialog.close(); }},
    };
    for (const auto& [answer, given] : answers) {
        TApplicationWindows windows;
        windows.Form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.Form1));
        windows.Form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText("x=1");
        {
            TModalAnswers expected({Question(given)});
            EXPECT_TRUE(windows.Form1.close()) << answer;
        }
        EXPECT_FALSE(windows.Form1.isVisible()) << answer;
    }
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(ClosingQuestion, EnterAnswersYesAndACancelledDialogSavesNothing) {
    SetWorksheet(QStringLiteral("x=1"));
    {
        TModalAnswers answers({Question(Press(Qt::Key_Return)), Cancel()});
        EXPECT_TRUE(Form().close());
    }
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(ClosingQuestion, YesSavesThroughTheDialogPresetWithTheTaskFile) {
    const QString opened = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(opened, "x=1");
    {
        TModalAnswers answers({ChooseFile(opened)});
        Trigger("Open1");
    }
    SetWorksheet(QStringLiteral("x=2\ny=3"));
    const QString chosen = PathOf(QStringLiteral("b.tsk"));
    {
        TModalAnswers answers({Question(ClickButton(QMessageBox::Yes)), [&](QWidget& Dialog) {
                                   auto* edit =
                                       Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   ASSERT_NE(edit, nullptr);
                                   EXPECT_EQ(edit->text(), QStringLiteral("a.tsk"));
                                   ChooseFile(chosen)(Dialog);
                               }});
        EXPECT_TRUE(Form().close());
    }
    EXPECT_EQ(ReadBytes(chosen), "x=2\r\ny=3");
    EXPECT_EQ(ReadBytes(opened), "x=1");
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + opened) << "the state is not changed";
    EXPECT_FALSE(Form().isVisible());
}

TEST_F(ClosingQuestion, AFailedSaveKeepsTheWindowOpenForAnotherTry) {
    const QString blocker = PathOf(QStringLiteral("plain"));
    WriteBytes(blocker, "not a folder");
    SetWorksheet(QStringLiteral("x=1"));
    {
        TModalAnswers answers({Question(ClickButton(QMessageBox::Yes)),
                               [&](QWidget& Dialog) {
                                   qobject_cast<QFileDialog*>(&Dialog)->setDirectory(Folder.path());
                                   auto* edit =
                                       Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   edit->setText(QStringLiteral("plain/x.tsk"));
                                   QTest::keyClick(edit, Qt::Key_Return);
                               },
                               ExpectError(QStringLiteral("Cannot create file ") + blocker +
                                           QStringLiteral("/x.tsk."))});
        EXPECT_FALSE(Form().close());
    }
    EXPECT_TRUE(Form().isVisible());
    {
        TModalAnswers answers({Question(ClickButton(QMessageBox::No))});
        EXPECT_TRUE(Form().close());
    }
    EXPECT_FALSE(Form().isVisible());
}

}  // namespace
}  // namespace quenmar::test
