// What the program keeps between runs: the font, the window's geometry, the dialogs' folder and
// the recent task files; and the task file named on the command line.
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

// State is set in one run, Restart ends it, and the checks read freshly built windows, so a value
// that lived on only in the old window's memory does not pass.
class KeptSettings : public AppTest {
protected:
    // Ends this run of the windows and starts the next, as closing and starting the program;
    // the worksheet is emptied first, so closing asks nothing.
    void Restart() {
        SetWorksheet(QString());
        {
            // The list is empty because closing over an empty worksheet brings no dialog to
            // answer.
            TModalAnswers answers;
            Window().close();
        }
        // The new windows are built before the assignment destroys the old ones, so whatever they
        // read while being built must be stored by the time close() returns; a destructor would
        // store it too late.
        Windows = std::make_unique<ApplicationWindows>();
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    }

    QStringList RecentEntries() {
        QStringList entries;
        for (QAction* action : Child<QMenu>("recentMenu")->actions()) entries << action->text();
        return entries;
    }

    // Index counts from 0 and the labels from 1, so 0 triggers "&1 ". It must lie within the list,
    // since value() gives a null pointer for an index outside it.
    void OpenRecent(int Index) { Child<QMenu>("recentMenu")->actions().value(Index)->trigger(); }
};

TEST_F(KeptSettings, FontGeometryAndFolderLastIntoTheNextRun) {
    {
        TModalAnswers answers({[](QWidget& Dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&Dialog);
            ASSERT_NE(fonts, nullptr);
            fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 15));
            fonts->accept();
        }});
        Trigger("fontAction");
    }
    Window().resize(700, 480);
    // The file lies one folder below the test's own, so the directory checked after the restart
    // tells the opened file's folder from the test folder.
    ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("tasks")));
    const QString path = PathOf(QStringLiteral("tasks/a.tsk"));
    WriteBytes(path, "x=1");
    {
        TModalAnswers answers({ChooseFile(path)});
        Trigger("openAction");
    }
    Restart();

    // QFontInfo names the family the system really matched, so this check also needs DejaVu Sans
    // Mono to be installed.
    EXPECT_EQ(QFontInfo(Editor().font()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(Editor().font().pointSize(), 15);
    EXPECT_EQ(Window().size(), QSize(700, 480));
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar")) << "the task file itself is not reopened";
    for (const char* command : {"openAction", "saveAsAction"}) {
        TModalAnswers answers({[&](QWidget& Dialog) {
            EXPECT_EQ(qobject_cast<QFileDialog*>(&Dialog)->directory(),
                      QDir(PathOf(QStringLiteral("tasks"))))
                << command;
            Cancel()(Dialog);
        }});
        Trigger(command);
    }
}

TEST_F(KeptSettings, RecentListsTheLastEightTaskFilesAndDropsAMissingOne) {
    EXPECT_FALSE(Child<QMenu>("recentMenu")->isEnabled()) << "nothing opened yet";
    for (int i = 1; i <= 9; ++i) {
        const QString path = PathOf(QStringLiteral("t%1.tsk").arg(i));
        WriteBytes(path, "x=" + std::to_string(i));
        TModalAnswers answers({ChooseFile(path)});
        Trigger("openAction");
        // Emptied so that the next round's Open brings the file dialog at once, without the
        // question about saving.
        SetWorksheet(QString());
    }
    const QString saved = PathOf(QStringLiteral("saved.tsk"));
    SetWorksheet(QStringLiteral("y=2"));
    {
        TModalAnswers answers({ChooseFile(saved)});
        Trigger("saveAsAction");
    }
    Restart();

    QStringList expected;
    expected << "&1 " + saved;
    // Ten files were used. After saved.tsk come seven more, from i = 9 with "&2 " down to i = 3
    // with "&8 "; t1 and t2 have dropped out.
    for (int i = 9; i >= 3; --i)
        expected << QStringLiteral("&%1 ").arg(11 - i) + PathOf(QStringLiteral("t%1.tsk").arg(i));
    EXPECT_EQ(RecentEntries(), expected) << "the latest first, eight at most";

    OpenRecent(1);
    EXPECT_EQ(Caption(), "Task: " + PathOf(QStringLiteral("t9.tsk")));
    EXPECT_EQ(Worksheet(), QStringLiteral("x=9"));
    EXPECT_EQ(RecentEntries().value(0), "&1 " + PathOf(QStringLiteral("t9.tsk")));

    // Over a filled worksheet the question comes first, as for File > Open.
    const QString missing = PathOf(QStringLiteral("t5.tsk"));
    ASSERT_TRUE(QFile::remove(missing));
    {
        TModalAnswers answers(
            {SaveQuestion(ClickButton(QMessageBox::No)),
             ExpectError("Cannot open file " + missing + ": No such file or directory.")});
        // Opening t9 moved it to the front, giving t9, saved, t8, t7, t6, t5, t4, t3, so t5 is now
        // the sixth entry.
        OpenRecent(RecentEntries().indexOf("&6 " + missing));
    }
    EXPECT_EQ(Worksheet(), QStringLiteral("x=9"));
    EXPECT_EQ(RecentEntries().size(), 7);
    EXPECT_FALSE(RecentEntries().join(u'\n').contains(missing)) << "the missing file is dropped";
    Restart();
    EXPECT_EQ(RecentEntries().size(), 7);
}

TEST_F(KeptSettings, AFileNamedAtStartOpensAsFileOpenWould) {
    const QString path = PathOf(QStringLiteral("start.tsk"));
    WriteBytes(path, "x=1\r\ny=2");
    Window().openTaskFileAt(path);
    EXPECT_EQ(Worksheet(), QStringLiteral("x=1\ny=2"));
    EXPECT_EQ(Caption(), "Task: " + path);
    EXPECT_EQ(RecentEntries(), QStringList({"&1 " + path}));

    // The new run has an empty worksheet and no current file, so the error is the one dialog to
    // answer and the caption shows whether the failed open left a name behind.
    Restart();
    const QString missing = PathOf(QStringLiteral("missing.tsk"));
    {
        TModalAnswers answers(
            {ExpectError("Cannot open file " + missing + ": No such file or directory.")});
        Window().openTaskFileAt(missing);
    }
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    EXPECT_TRUE(EditorHasFocus());
}

}  // namespace
}  // namespace quenmar::test
