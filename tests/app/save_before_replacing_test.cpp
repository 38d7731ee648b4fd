// The question before another text replaces the worksheet (File > Open, File > Recent, a task
// file named at start-up): a Yes that saves makes the saved file the window's current one, as
// Save As would, so that a later Save writes that file even when no other text comes.
#include <QMenu>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

class SaveBeforeReplacing : public AppTest {
protected:
    QStringList RecentFiles() {
        QStringList files;
        for (QAction* action : Child<QMenu>("recentMenu")->actions()) {
            files << action->data().toString();
        }
        return files;
    }
};

TEST_F(SaveBeforeReplacing, ASaveBeforeTheNextTextMakesTheSavedFileCurrentWhenNoneComes) {
    const QString missing = PathOf(QStringLiteral("missing.tsk"));
    const QString cannotOpen = "Cannot open file " + missing + ".";
    // How each command that replaces the text fails to bring one, once the question is answered.
    const std::tuple<const char*, std::function<void()>, TModalAnswers::TAnswer> commands[] = {
        {"Open, its dialog cancelled", [this] { Trigger("openAction"); }, Cancel()},
        {"Recent, the file gone",
         [this, missing] {
             const QList<QAction*> entries = Child<QMenu>("recentMenu")->actions();
             const auto entry = std::find_if(entries.begin(), entries.end(), [&](QAction* Entry) {
                 return Entry->data().toString() == missing;
             });
             ASSERT_NE(entry, entries.end());
             (*entry)->trigger();
         },
         ExpectError(cannotOpen)},
        {"a missing file named at start-up", [this, missing] { Window().openTaskFileAt(missing); },
         ExpectError(cannotOpen)},
    };
    int run = 0;
    for (const auto& [command, start, after] : commands) {
        // budget2.tsk is open and its text replaced; it is listed under Recent with the file
        // that goes away.
        const QString opened = PathOf(QStringLiteral("budget2.tsk"));
        WriteBytes(missing, "gone");
        WriteBytes(opened, "x=2");
        for (const QString& path : {missing, opened}) {
            TModalAnswers answers(
                Worksheet().isEmpty()
                    ? std::vector<TModalAnswers::TAnswer>{ChooseFile(path)}
                    : std::vector<TModalAnswers::TAnswer>{
                          SaveQuestion(ClickButton(QMessageBox::No)), ChooseFile(path)});
            Trigger("openAction");
        }
        ASSERT_TRUE(QFile::remove(missing));
        SetWorksheet(QStringLiteral("x=3"));

        const QString saved = PathOf(QStringLiteral("budget3-%1.tsk").arg(++run));
        {
            TModalAnswers answers(
                {SaveQuestion(ClickButton(QMessageBox::Yes)), ChooseFile(saved), after});
            start();
        }
        EXPECT_EQ(ReadBytes(saved), "x=3") << command;
        EXPECT_EQ(Caption(), saved) << command << ": named as Save As names it";
        EXPECT_EQ(RecentFiles().value(0), saved) << command;

        ASSERT_TRUE(EditorHasFocus()) << command;
        Editor().moveCursor(QTextCursor::End);
        QTest::keyClicks(&Editor(), QStringLiteral("1"));
        QTest::keyClick(&Editor(), Qt::Key_S, Qt::ControlModifier);  // no dialog
        EXPECT_EQ(ReadBytes(saved), "x=31") << command << ": Save writes the file just saved";
        EXPECT_EQ(ReadBytes(opened), "x=2") << command << ": the file opened before is kept";
        EXPECT_EQ(Caption(), saved) << command;
    }
}

TEST_F(SaveBeforeReplacing, TheNextTextStillComesAfterTheSave) {
    const QString next = PathOf(QStringLiteral("next.tsk"));
    WriteBytes(next, "y=1");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Open", [this] { Trigger("openAction"); }},
        {"a file named at start-up", [this, next] { Window().openTaskFileAt(next); }},
    };
    int run = 0;
    for (const auto& [command, start] : commands) {
        SetWorksheet(QStringLiteral("x=3"));
        const QString saved = PathOf(QStringLiteral("saved-%1.tsk").arg(++run));
        std::vector<TModalAnswers::TAnswer> given = {SaveQuestion(ClickButton(QMessageBox::Yes)),
                                                     ChooseFile(saved)};
        if (command == std::string("Open")) given.push_back(ChooseFile(next));
        {
            TModalAnswers answers(given);
            start();
        }
        EXPECT_EQ(ReadBytes(saved), "x=3") << command;
        EXPECT_EQ(Worksheet(), QStringLiteral("y=1")) << command;
        EXPECT_EQ(Caption(), "Task: " + next) << command;
        EXPECT_EQ(RecentFiles().mid(0, 2), QStringList({next, saved})) << command;
    }
}

}  // namespace
}  // namespace quenmar::test
