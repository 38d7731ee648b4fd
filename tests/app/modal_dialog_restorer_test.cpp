// A modal dialog that a window manager minimised comes back, so the main window it blocks is
// never left with nothing to answer. The window manager's part is played by setting the windows'
// states as it would; scripts/check-minimised-dialogs.sh checks the same under a real one.
#include <QApplication>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

using ModalDialogRestorerTest = AppTest;

bool ShownAndActive(QWidget& Dialog) {
    return QTest::qWaitFor(
        [&] { return !Dialog.isMinimized() && QApplication::activeWindow() == &Dialog; }, 3000);
}

// Minimises the dialog, expects it back and active, then answers it with Then.
TModalAnswers::TAnswer MinimisedComesBack(const char* Name, TModalAnswers::TAnswer Then) {
    return [Name, Then](QWidget& Dialog) {
        Dialog.setWindowState(Dialog.windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(Dialog.isMinimized()) << Name;
        EXPECT_TRUE(ShownAndActive(Dialog)) << Name;
        Then(Dialog);
    };
}

TEST_F(ModalDialogRestorerTest, EveryDialogMinimisedOverTheMainWindowComesBackAtOnce) {
    const std::tuple<const char*, std::function<void()>, TModalAnswers::TAnswer> dialogs[] = {
        {"the question",
         [this] {
             SetWorksheet(QStringLiteral("x=1"));
             Trigger("openAction");
         },
         ClickButton(QMessageBox::Cancel)},
        {"the error box",
         [this] {
             SetWorksheet(QStringLiteral("1/0"));
             Click("computeButton");
         },
         ClickButton(QMessageBox::Ok)},
        {"the about box", [this] { Trigger("aboutAction"); }, Cancel()},
        {"the open dialog",
         [this] {
             SetWorksheet(QString());
             Trigger("openAction");
         },
         Cancel()},
        {"the save dialog", [this] { Trigger("saveAsAction"); }, Cancel()},
        {"the font dialog", [this] { Trigger("fontAction"); }, Cancel()},
    };
    for (const auto& [name, open, answer] : dialogs) {
        {
            TModalAnswers answers({MinimisedComesBack(name, answer)});
            open();
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name << " was answered";
    }
}

TEST_F(ModalDialogRestorerTest, ADialogMinimisedWithTheMainWindowComesBackWithIt) {
    TModalAnswers answers({[this](QWidget& Dialog) {
        Window().setWindowState(Qt::WindowMinimized);
        Dialog.setWindowState(Qt::WindowMinimized);
        QTest::qWait(200);
        EXPECT_TRUE(Dialog.isMinimized()) << "nothing comes back while the user is away";
        // The task bar or Alt+Tab brings the main window back.
        Window().setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(ShownAndActive(Dialog));
        Cancel()(Dialog);
    }});
    Trigger("aboutAction");
}

TEST_F(ModalDialogRestorerTest, TheMainWindowActivatedHandsTheFocusToTheDialog) {
    TModalAnswers answers({[this](QWidget& Dialog) {
        ASSERT_TRUE(ShownAndActive(Dialog));
        QApplication::setActiveWindow(&Window());
        EXPECT_TRUE(ShownAndActive(Dialog));
        Cancel()(Dialog);
    }});
    Trigger("aboutAction");
}

TEST_F(ModalDialogRestorerTest, EveryMinimisedDialogOfAChainComesBack) {
    const QString path = PathOf(QStringLiteral("old.tsk"));
    WriteBytes(path, "old");
    QWidget* saveDialog = nullptr;
    TModalAnswers answers({[&](QWidget& Dialog) {
                               saveDialog = &Dialog;
                               ChooseFile(path)(Dialog);
                           },
                           // The question before overwriting the file, over the save dialog.
                           [&](QWidget& Dialog) {
                               ASSERT_NE(saveDialog, nullptr);
                               saveDialog->setWindowState(Qt::WindowMinimized);
                               Dialog.setWindowState(Qt::WindowMinimized);
                               EXPECT_TRUE(ShownAndActive(Dialog));
                               EXPECT_FALSE(saveDialog->isMinimized());
                               ClickButton(QMessageBox::No)(Dialog);
                           },
                           Cancel()});
    Trigger("saveAsAction");
}

}  // namespace
}  // namespace quenmar::test
