/*
 * Closes the main window in different ways and checks whether the save question comes up and what
 * its answers lead to. The expected dialogs are handed to TModalAnswers before the call that opens
 * them, in the order they are to appear, because that call does not return until the dialogs are
 * answered. Some tests build their own ApplicationWindows for each case; the others use the window
 * of the fixture. The return value of close() tells whether the window agreed to go.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

using ClosingQuestion = AppTest;

TEST_F(ClosingQuestion, IsAskedWheneverTheWorksheetHoldsMoreThanBlanksAndLineBreaks) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},       {" ", false}, {"\n \n  ", false},
        {"\n\nx=1", true},  // an empty first line no longer hides the formulas below
        {"\tx", true},     {" x", true}, {"x", true},
    };
    for (const auto& [text, asked] : cases) {
        // Each case closes its window, so each builds a new one.
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"))
            ->setPlainText(QString::fromLatin1(text));
        // Stays empty for a text of blanks and line breaks: the window then has to close with no
        // dialog to answer.
        std::vector<TModalAnswers::TAnswer> answers;
        if (asked) answers.push_back(SaveQuestion(ClickButton(QMessageBox::No)));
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
        {"Ctrl+Q",
         [](MainWindow& Window) {
             // The key goes to the editor, where the focus is while a user types, so the shortcut
             // has to work from there.
             QTest::keyClick(Window.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor")),
                             Qt::Key_Q, Qt::ControlModifier);
         }},
        {"close box", [](MainWindow& Window) { Window.close(); }},
    };
    for (const auto& [way, close] : ways) {
        ApplicationWindows windows;
        windows.mainWindow.show();
        // Waits for the active window, not just a visible one, since Qt matches window shortcuts
        // against the active window and Ctrl+Q is among the ways tried.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.mainWindow));
        windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"))
            ->setPlainText("x=1");
        {
            TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::No))});
            close(windows.mainWindow);
        }
        EXPECT_FALSE(windows.mainWindow.isVisible()) << way;
    }
}

TEST_F(ClosingQuestion, NoClosesWithoutSavingAndEveryOtherWayOutKeepsTheWindowAndItsText) {
    // Each entry gives the dialogs to answer and whether the window then closes. Yes leads on to a
    // save dialog, so it needs two answers, and cancelling the second one also cancels the
    // closing. Enter behaves like Yes, which makes Yes the default button.
    const std::tuple<const char*, std::vector<TModalAnswers::TAnswer>, bool> answers[] = {
        {"No", {SaveQuestion(ClickButton(QMessageBox::No))}, true},
        {"Cancel", {SaveQuestion(ClickButton(QMessageBox::Cancel))}, false},
        {"Escape", {SaveQuestion(Press(Qt::Key_Escape))}, false},
        {"the box's close button", {SaveQuestion([](QWidget& Dialog) { Dialog.close(); })}, false},
        {"Yes, then a cancelled save dialog",
         {SaveQuestion(ClickButton(QMessageBox::Yes)), Cancel()},
         false},
        {"Enter, then a cancelled save dialog",
         {SaveQuestion(Press(Qt::Key_Return)), Cancel()},
         false},
    };
    for (const auto& [answer, given, closes] : answers) {
        // The rounds share the fixture's window, so the text is set anew for each.
        SetWorksheet(QStringLiteral("x=1\n/ typed by hand"));
        {
            TModalAnswers expected(given);
            EXPECT_EQ(Window().close(), closes) << answer;
        }
        EXPECT_EQ(Window().isVisible(), !closes) << answer;
        EXPECT_EQ(Worksheet(), QStringLiteral("x=1\n/ typed by hand")) << answer;
        EXPECT_EQ(Caption(), QStringLiteral("Quenmar")) << answer;
        if (!closes) {
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << answer;
            EXPECT_TRUE(EditorHasFocus()) << answer << ": the editor has the focus again";
        }
        // Brings the window back after the No round has hidden it; in the other rounds it is still
        // visible.
        Window().show();
    }
    EXPECT_TRUE(QDir(Folder.path()).isEmpty()) << "nothing was saved";
}

TEST_F(ClosingQuestion, YesSavesThroughTheDialogPresetWithTheTaskFile) {
    const QString opened = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(opened, "x=1");
    {
        // Opening through the dialog gives the window a task file, whose name the save dialog must
        // offer later.
        TModalAnswers answers({ChooseFile(opened)});
        Trigger("openAction");
    }
    // The text now differs from the one in a.tsk, so the bytes read at the end show which file was
    // written.
    SetWorksheet(QStringLiteral("x=2\ny=3"));
    const QString chosen = PathOf(QStringLiteral("b.tsk"));
    {
        // The second answer looks at the proposed name first, because ChooseFile then enters b.tsk
        // in its place.
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::Yes)), [&](QWidget& Dialog) {
                                   auto* edit =
                                       Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   ASSERT_NE(edit, nullptr);
                                   EXPECT_EQ(edit->text(), QStringLiteral("a.tsk"));
                                   ChooseFile(chosen)(Dialog);
                               }});
        EXPECT_TRUE(Window().close());
    }
    // Line breaks are written as CR LF, and no break is added after the last line.
    EXPECT_EQ(ReadBytes(chosen), "x=2\r\ny=3");
    EXPECT_EQ(ReadBytes(opened), "x=1");
    // The caption still names a.tsk although b.tsk was the file written.
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + opened) << "the state is not changed";
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ClosingQuestion, AFailedSaveKeepsTheWindowOpenForAnotherTry) {
    const QString blocker = PathOf(QStringLiteral("plain"));
    // A plain file stands where the path needs a folder, so creating "plain/x.tsk" fails even for
    // a user whom file permissions do not stop.
    WriteBytes(blocker, "not a folder");
    SetWorksheet(QStringLiteral("x=1"));
    {
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::Yes)),
                               [&](QWidget& Dialog) {
                                   // The typed name is relative, so the dialog must stand in the
                                   // test's folder for "plain" to be the file made above.
                                   qobject_cast<QFileDialog*>(&Dialog)->setDirectory(Folder.path());
                                   auto* edit =
                                       Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   edit->setText(QStringLiteral("plain/x.tsk"));
                                   QTest::keyClick(edit, Qt::Key_Return);
                               },
                               ExpectError(QStringLiteral("Cannot create file ") + blocker +
                                           QStringLiteral("/x.tsk: Not a directory."))});
        // Three dialogs come in turn: the question, the save dialog and the error. The failed save
        // then makes close() return false.
        EXPECT_FALSE(Window().close());
    }
    EXPECT_TRUE(Window().isVisible());
    {
        // The question comes again on the second try, since the text is still unsaved; No ends it.
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::No))});
        EXPECT_TRUE(Window().close());
    }
    EXPECT_FALSE(Window().isVisible());
}

}  // namespace
}  // namespace quenmar::test
