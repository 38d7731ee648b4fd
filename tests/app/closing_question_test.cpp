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
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"))
            ->setPlainText(QString::fromLatin1(text));
        std::vector<TModalAnswers::TAnswer> answers;
        if (asked) answers.push_back(Question(ClickButton(QMessageBox::No)));
        {
            TModalAnswers expected(answers);
            EXPECT_TRUE(windows.mainWindow.close()) << "\"" << text << "\"";
        }
        EXPECT_FALSE(windows.mainWindow.isVisible());
    }
}

TEST_F(ClosingQuestion, IsAskedOnEveryWayOfClosing) {
    const std::pair<const char*, std::function<void(MainWindow&)>> ways[] = {
        {"Exit button",
         [](MainWindow& Window) {
             QTest::mouseClick(Window.findChild<QPushButton*>(QStringLiteral("exitButton")),
                               Qt::LeftButton);
         }},
        {"File menu",
         [](MainWindow& Window) {
             Window.findChild<QAction*>(QStringLiteral("exitAction"))->trigger();
         }},
        {"close box", [](MainWindow& Window) { Window.close(); }},
    };
    for (const auto& [way, close] : ways) {
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"))
            ->setPlainText("x=1");
        {
            TModalAnswers answers({Question(ClickButton(QMessageBox::No))});
            close(windows.mainWindow);
        }
        EXPECT_FALSE(windows.mainWindow.isVisible()) << way;
    }
}

TEST_F(ClosingQuestion, EveryAnswerButYesClosesWithoutSaving) {
    const std::pair<const char*, TModalAnswers::TAnswer> answers[] = {
        {"No", ClickButton(QMessageBox::No)},
        {"Escape", Press(Qt::Key_Escape)},
        {"close box", [](QWidget& Dialog) { Dialog.close(); }},
    };
    for (const auto& [answer, given] : answers) {
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"))
            ->setPlainText("x=1");
        {
            TModalAnswers expected({Question(given)});
            EXPECT_TRUE(windows.mainWindow.close()) << answer;
        }
        EXPECT_FALSE(windows.mainWindow.isVisible()) << answer;
    }
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(ClosingQuestion, EnterAnswersYesAndACancelledDialogSavesNothing) {
    SetWorksheet(QStringLiteral("x=1"));
    {
        TModalAnswers answers({Question(Press(Qt::Key_Return)), Cancel()});
        EXPECT_TRUE(Window().close());
    }
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(ClosingQuestion, YesSavesThroughTheDialogPresetWithTheTaskFile) {
    const QString opened = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(opened, "x=1");
    {
        TModalAnswers answers({ChooseFile(opened)});
        Trigger("openAction");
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
        EXPECT_TRUE(Window().close());
    }
    EXPECT_EQ(ReadBytes(chosen), "x=2\r\ny=3");
    EXPECT_EQ(ReadBytes(opened), "x=1");
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + opened) << "the state is not changed";
    EXPECT_FALSE(Window().isVisible());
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
        EXPECT_FALSE(Window().close());
    }
    EXPECT_TRUE(Window().isVisible());
    {
        TModalAnswers answers({Question(ClickButton(QMessageBox::No))});
        EXPECT_TRUE(Window().close());
    }
    EXPECT_FALSE(Window().isVisible());
}

}  // namespace
}  // namespace quenmar::test
