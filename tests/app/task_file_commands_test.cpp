/*
 * Runs the window's Open, Save, Save As and Clear commands on files in the test's folder and
 * compares the bytes on disk, the worksheet and the caption afterwards. A test lists the answers
 * to the coming dialogs in the order they appear, in a TModalAnswers that must be alive while the
 * command is triggered. The state carried from one command to the next is the current task file:
 * Open and Save As set it, Save writes to it without a dialog, and a cancelled or failed command
 * leaves it as it was. Text enters with CR, LF or CR LF breaks, is held with "\n" and is written
 * with CR LF.
 */
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <csignal>

#include "app_fixture.h"
#include "modal_answers.h"
#include "quenmar/worksheet/task_file_io.h"

namespace quenmar::test {
namespace {

// Checks the dialog is the task files' file dialog in Mode, then chooses Path in it. The Save
// dialog adds ".tsk" to a name typed without an extension; the Open dialog reads the name as it is.
TModalAnswers::TAnswer ChooseTaskFile(QFileDialog::AcceptMode Mode, const QString& Path) {
    // Mode and Path are copied into the answer because it runs later, when the dialog is up, and a
    // Path passed as a temporary would be gone by then.
    return [Mode, Path](QWidget& Dialog) {
        auto* files = qobject_cast<QFileDialog*>(&Dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->acceptMode(), Mode);
        EXPECT_EQ(files->nameFilters(), QStringList({"Task files (*.tsk)"}));
        EXPECT_EQ(files->selectedNameFilter(), QStringLiteral("Task files (*.tsk)"));
        EXPECT_EQ(files->defaultSuffix(),
                  Mode == QFileDialog::AcceptSave ? QStringLiteral("tsk") : QString());
        ChooseFile(Path)(Dialog);
    };
}

// Each helper pairs one command with the answers its dialogs need; a test that expects other
// dialogs, such as an error, builds its own TModalAnswers.
class TaskFiles : public AppTest {
protected:
    // Opens Path through the open dialog; over a filled worksheet the question is answered No.
    void Open(const QString& Path, bool OverFilledWorksheet = false) {
        // The question comes before the file dialog, so its answer goes first. OverFilledWorksheet
        // has to match the worksheet: a text of blanks and line breaks alone counts as empty and
        // brings no question.
        std::vector<TModalAnswers::TAnswer> given;
        if (OverFilledWorksheet) given.push_back(SaveQuestion(ClickButton(QMessageBox::No)));
        given.push_back(ChooseFile(Path));
        TModalAnswers answers(given);
        Trigger("openAction");
    }

    // Saves with the file dialog answered by Path.
    void SaveAs(const QString& Path) {
        TModalAnswers answers({ChooseFile(Path)});
        Trigger("saveAsAction");
    }

    // Saves over the file at Path: the file dialog is answered by Path and the question whether
    // to replace the file by Yes.
    void SaveAsOver(const QString& Path) {
        TModalAnswers answers({ChooseFile(Path), ClickButton(QMessageBox::Yes)});
        Trigger("saveAsAction");
    }

    // The text the error display shows for Message: a "." after a last character above ".".
    static QString Shown(const QString& Message) { return Message + u'.'; }
};

TEST_F(TaskFiles, OpenTurnsEveryLineBreakIntoALineAndNamesTheFileInTheCaption) {
    const std::pair<const char*, std::string> files[] = {
        {"crlf.tsk", "x=1\r\ny=2\r\n\r\nz"},
        {"lf.tsk", "x=1\ny=2\n\nz"},
        {"cr.tsk", "x=1\ry=2\r\rz"},
        {"mixed.tsk", "x=1\ny=2\r\r\nz"},
    };
    // In mixed.tsk the bytes "\r\r\n" are two breaks, a lone CR and then a CR LF, which leaves one
    // empty line before z. All four files therefore give the same worksheet.
    for (const auto& [name, bytes] : files) {
        const QString path = PathOf(QString::fromLatin1(name));
        WriteBytes(path, bytes);
        // The worksheet is empty in the first round; later it still holds the file before, so the
        // question has to be answered.
        Open(path, !Worksheet().isEmpty());
        EXPECT_EQ(Worksheet(), QStringLiteral("x=1\ny=2\n\nz")) << name;
        EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);

        // Saved again, every break is CR LF.
        Trigger("saveAction");
        EXPECT_EQ(ReadBytes(path), "x=1\r\ny=2\r\n\r\nz") << name;
    }
}

TEST_F(TaskFiles, OpenAndSaveGiveBackEveryByteOfTheFile) {
    std::string bytes = "first line\r\n";
    for (int code = 0; code < 256; ++code) {
        // CR and LF are left out here because a lone one would come back as CR LF. They appear in
        // this file only as pairs, the one form of break that a save gives back unchanged.
        if (code != '\r' && code != '\n') bytes += static_cast<char>(code);
    }
    // The plain text that Qt's text widgets return has an ordinary space in place of U+00A0, so a
    // save built on it would turn this A0 into 20.
    bytes += "\r\n\xA0no-break space\r\n";
    // The length is passed because the constructor would otherwise stop at the first zero. The 14
    // characters of "after the zero", two zeros, " and " and FF make 22 bytes; the 23rd is the
    // literal's own closing zero, so the file ends in a zero byte.
    bytes += std::string("after the zero\0\0 and \xFF", 23);
    const QString path = PathOf(QStringLiteral("bytes.tsk"));
    WriteBytes(path, bytes);
    Open(path);
    // The loop put a zero byte ahead of these words, so finding them shows that the text is not
    // cut off at a zero.
    EXPECT_TRUE(Worksheet().contains(QStringLiteral("after the zero")));
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(TaskFiles, EmptyWorksheetAndEmptyFileMatch) {
    const QString path = PathOf(QStringLiteral("empty.tsk"));
    SaveAs(path);
    // No closing line break is added, so an empty worksheet gives a file of no bytes.
    EXPECT_EQ(ReadBytes(path), "");
    SetWorksheet(QStringLiteral("x=1"));
    Open(path, true);
    EXPECT_EQ(Worksheet(), QString());
}

TEST_F(TaskFiles, SaveOnANewWorksheetAsksForThePathAndThenKeepsIt) {
    SetWorksheet(QStringLiteral("y=100\nz=x+y"));
    const QString path = PathOf(QStringLiteral("new.tsk"));
    {
        TModalAnswers answers({ChooseTaskFile(QFileDialog::AcceptSave, path)});
        Trigger("saveAction");
    }
    // The break between the lines becomes CR LF, and the last line, which had none, gets none.
    EXPECT_EQ(ReadBytes(path), "y=100\r\nz=x+y");
    EXPECT_EQ(Caption(), path) << "a saved file is named without \"Task: \"";

    SetWorksheet(QStringLiteral("y=1"));
    Trigger("saveAction");  // no dialog this time
    EXPECT_EQ(ReadBytes(path), "y=1");
    EXPECT_EQ(Caption(), path);
}

TEST_F(TaskFiles, CancelledDialogsChangeNothing) {
    SetWorksheet(QStringLiteral("x=1"));
    // Save runs twice to show that a cancelled dialog sets no path: the second one has to ask
    // again. For openAction the dialog cancelled is the question, because the worksheet is filled.
    for (const char* command : {"saveAction", "saveAction", "saveAsAction", "openAction"}) {
        TModalAnswers answers({Cancel()});
        Trigger(command);
        EXPECT_EQ(Caption(), QStringLiteral("Quenmar")) << command;
        EXPECT_EQ(Worksheet(), QStringLiteral("x=1")) << command;
    }
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

TEST_F(TaskFiles, SaveWritesToTheOpenedFileWithoutADialogAndKeepsTheTaskCaption) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1");
    Open(path);
    // The closing break is part of the text and is written as CR LF, in contrast to a last line
    // without one.
    SetWorksheet(QStringLiteral("x=2\n"));
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(path), "x=2\r\n");
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
}

TEST_F(TaskFiles, SaveLeavesAFileChangedSinceItWasOpenedAndKeepsTheText) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1");
    Open(path);
    SetWorksheet(QStringLiteral("x=2"));
    // Saves after Open and after Save compare with what the window read or wrote last.
    Trigger("saveAction");
    // The first Save compares the file with the "x=1" that Open read, the second with the "x=2"
    // just written. If a save did not renew what the window remembers, the second would be refused
    // as a change from outside.
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(path), "x=2");
    WriteBytes(path, "x=1\r\n/ added by another program");
    {
        TModalAnswers answers(
            {ExpectError(Shown(path + QStringLiteral(" changed since it was read; not written")))});
        Trigger("saveAction");
    }
    EXPECT_EQ(ReadBytes(path), "x=1\r\n/ added by another program");
    EXPECT_EQ(Worksheet(), QStringLiteral("x=2"));
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
    // Save As to another name is the user's choice of a file, whatever stands there.
    const QString other = PathOf(QStringLiteral("b.tsk"));
    WriteBytes(other, "old");
    // Two answers are enough: Save As asks whether to replace the file but does not compare it
    // with anything read earlier, so "old" is no obstacle.
    SaveAsOver(other);
    EXPECT_EQ(ReadBytes(other), "x=2");
    EXPECT_EQ(Caption(), other);
}

TEST_F(TaskFiles, SaveAsOffersTheCurrentPathAndNamesTheNewFile) {
    const QString first = PathOf(QStringLiteral("a.tsk"));
    const QString second = PathOf(QStringLiteral("b.tsk"));
    // Builds an answer that checks the name offered and then rejects the dialog, so the look
    // itself saves nothing. The line edit is found by the object name it has in Qt's own file
    // dialog.
    const auto offers = [](const QString& Name) {
        return [Name](QWidget& Dialog) {
            auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), Name);
            qobject_cast<QFileDialog*>(&Dialog)->reject();
        };
    };
    {
        TModalAnswers answers({offers(QString())});
        Trigger("saveAsAction");
    }
    WriteBytes(first, "x=1");
    Open(first);
    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            // The current path is offered in two parts, its folder as the dialog's directory and
            // its last part, "a.tsk", in the name field.
            EXPECT_EQ(qobject_cast<QFileDialog*>(&Dialog)->directory(), QDir(Folder.path()));
            offers(QStringLiteral("a.tsk"))(Dialog);
        }});
        Trigger("saveAsAction");
    }
    SaveAs(second);
    EXPECT_EQ(Caption(), second);
    EXPECT_EQ(ReadBytes(second), "x=1");
    {
        // Save As made b.tsk the current file, so that name is offered now and not the one opened
        // first.
        TModalAnswers answers({offers(QStringLiteral("b.tsk"))});
        Trigger("saveAsAction");
    }
}

TEST_F(TaskFiles, OverwritingAnExistingFileIsAskedFirst) {
    const QString path = PathOf(QStringLiteral("old.tsk"));
    WriteBytes(path, "old");
    SetWorksheet(QStringLiteral("new"));
    {
        // No keeps the file and returns to the file dialog, which is then cancelled.
        TModalAnswers answers({ChooseFile(path), ClickButton(QMessageBox::No), Cancel()});
        Trigger("saveAsAction");
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    // The same choice answered by Yes replaces the file and makes it current, where the No above
    // did neither.
    SaveAsOver(path);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Caption(), path);
}

TEST_F(TaskFiles, OpenOverAFilledWorksheetAsksFirst) {
    const QString other = PathOf(QStringLiteral("other.tsk"));
    WriteBytes(other, "y=2");
    const QString typed = QStringLiteral("x=1\n/ typed by hand");
    const QString saved = PathOf(QStringLiteral("saved.tsk"));
    // Each row holds an answer, the dialogs that follow from it and the worksheet expected at the
    // end. A Yes whose save dialog is cancelled stops the open as well, since going on would lose
    // the typed text.
    const std::tuple<const char*, std::vector<TModalAnswers::TAnswer>, QString> answers[] = {
        {"Cancel", {SaveQuestion(ClickButton(QMessageBox::Cancel))}, typed},
        {"Escape", {SaveQuestion(Press(Qt::Key_Escape))}, typed},
        {"Yes, then a cancelled save dialog",
         {SaveQuestion(ClickButton(QMessageBox::Yes)), Cancel()},
         typed},
        {"No", {SaveQuestion(ClickButton(QMessageBox::No)), ChooseFile(other)}, "y=2"},
        {"Yes",
         {SaveQuestion(ClickButton(QMessageBox::Yes)), ChooseFile(saved), ChooseFile(other)},
         "y=2"},
    };
    for (const auto& [answer, given, after] : answers) {
        // Filled anew in each round, because the No row leaves "y=2" behind. By the Yes row
        // other.tsk is already the current file, and a file dialog still comes: this Yes saves as
        // Save As does, not as Save.
        SetWorksheet(typed);
        {
            TModalAnswers expected(given);
            Trigger("openAction");
        }
        EXPECT_EQ(Worksheet(), after) << answer;
        // An unchanged text means nothing was opened, so the caption still names no file. That
        // holds because the three rows that keep the text come first; after the No row the caption
        // names other.tsk.
        EXPECT_EQ(Caption(), after == typed ? QStringLiteral("Quenmar") : "Task: " + other)
            << answer;
        EXPECT_TRUE(EditorHasFocus()) << answer;
    }
    EXPECT_EQ(ReadBytes(saved), "x=1\r\n/ typed by hand") << "Yes saved the worksheet first";

    // An empty worksheet, or one of blanks and line breaks, is replaced without a question.
    SetWorksheet(QStringLiteral("  \n\n"));
    Open(other);
    EXPECT_EQ(Worksheet(), QStringLiteral("y=2"));
}

TEST_F(TaskFiles, FocusReturnsToTheEditorAfterANameTypedIntoTheOpenDialog) {
    for (const char* name : {"alpha.tsk", "alpine.tsk", "beta.tsk"}) {
        WriteBytes(PathOf(QString::fromLatin1(name)), "x=1");
    }
    {
        // Typed key by key, so the name completion offers the files that begin alike.
        TModalAnswers answers({[this](QWidget& Dialog) {
            auto* files = qobject_cast<QFileDialog*>(&Dialog);
            ASSERT_NE(files, nullptr);
            // The typed name has no folder, so the dialog must stand in the test's folder for the
            // name to be completed and found there.
            files->setDirectory(Folder.path());
            auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::qWait(200);  // the folder's listing arrives from a thread
            // "al" fits alpha.tsk and alpine.tsk but not beta.tsk, so the completion has two names
            // to show; the wait after it gives the popup time to open before the rest is typed.
            QTest::keyClicks(edit, QStringLiteral("al"));
            QTest::qWait(100);
            QTest::keyClicks(edit, QStringLiteral("pha.tsk"));
            QTest::keyClick(edit, Qt::Key_Return);
        }});
        Trigger("openAction");
    }
    ASSERT_EQ(Caption(), "Task: " + PathOf(QStringLiteral("alpha.tsk")));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no completion popup left behind";
    EXPECT_TRUE(EditorHasFocus());
    // The keys go to whichever widget has the focus, not straight to the editor, so they would
    // miss the worksheet if the focus had stayed elsewhere. The cursor stands at the start after
    // an open, which puts "+2" before "x=1".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("+2"));
    EXPECT_EQ(Worksheet(), QStringLiteral("+2x=1")) << "the next keystrokes go to the worksheet";
}

TEST_F(TaskFiles, ClearIsOneStepThatCtrlZTakesBack) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1\r\ny=2");
    Open(path);
    Click("clearButton");
    EXPECT_EQ(Worksheet(), QString());
    // One Ctrl+Z must bring back both lines. Qt's setPlainText() drops the undo history, so a
    // Clear made with it could not be taken back.
    QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Worksheet(), QStringLiteral("x=1\ny=2"));
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
}

TEST_F(TaskFiles, ClearKeepsTheFileNameSoSaveWritesAnEmptyFile) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1\r\ny=2");
    Open(path);
    Click("clearButton");
    EXPECT_EQ(Worksheet(), QString());
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
    // Clear does not touch the current file, so Save asks for no path and writes the empty text
    // over the old bytes.
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(TaskFiles, OpeningAMissingFileReportsItAndChangesNothing) {
    const QString opened = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(opened, "x=1");
    Open(opened);
    SetWorksheet(QStringLiteral("edited"));
    const QString missing = PathOf(QStringLiteral("missing.tsk"));
    {
        // The question is answered first, then the file dialog, and the error comes last; the
        // system's reason is checked apart from the message.
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::No)), ChooseFile(missing),
                               ExpectError(Shown(QStringLiteral("Cannot open file ") + missing),
                                           QStringLiteral("No such file or directory"))});
        Trigger("openAction");
    }
    EXPECT_EQ(Worksheet(), QStringLiteral("edited"));
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + opened);
    // This save also passes the check for changes from outside, so the failed open has not
    // replaced what the window remembers of a.tsk.
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(opened), "edited") << "the task file is still the opened one";
}

TEST_F(TaskFiles, OpenListsTaskFilesAndReadsTheTypedNameAsItIs) {
    WriteBytes(PathOf(QStringLiteral("budget.tsk")), "x=1");
    WriteBytes(PathOf(QStringLiteral("plain")), "y=2");

    // A name without an extension gets none: "budget" is not budget.tsk.
    const QString budget = PathOf(QStringLiteral("budget"));
    {
        // budget.tsk is there on purpose: if the Open dialog added the extension, that file would
        // open and the expected error would not come.
        TModalAnswers answers({ChooseTaskFile(QFileDialog::AcceptOpen, budget),
                               ExpectError(Shown(QStringLiteral("Cannot open file ") + budget),
                                           QStringLiteral("No such file or directory"))});
        Trigger("openAction");
    }
    EXPECT_EQ(Worksheet(), QString());
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));

    // Nor does a file need the task extension to be opened.
    const QString plain = PathOf(QStringLiteral("plain"));
    Open(plain);
    EXPECT_EQ(Worksheet(), QStringLiteral("y=2"));
    EXPECT_EQ(Caption(), "Task: " + plain);
}

TEST_F(TaskFiles, AFileThatCannotBeCreatedIsReportedAndTheStateKept) {
    const QString blocker = PathOf(QStringLiteral("plain"));
    WriteBytes(blocker, "not a folder");
    // "plain" is a file, so a path that goes through it as a folder cannot be created and the
    // system answers "Not a directory".
    const QString path = blocker + QStringLiteral("/x.tsk");
    SetWorksheet(QStringLiteral("x=1"));
    {
        TModalAnswers answers({[&](QWidget& Dialog) {
                                   auto* edit =
                                       Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   // The name typed next is relative, so the directory is set
                                   // first for it to lead to the path in the expected message.
                                   qobject_cast<QFileDialog*>(&Dialog)->setDirectory(Folder.path());
                                   edit->setText(QStringLiteral("plain/x.tsk"));
                                   QTest::keyClick(edit, Qt::Key_Return);
                               },
                               ExpectError(Shown(QStringLiteral("Cannot create file ") + path),
                                           QStringLiteral("Not a directory"))});
        Trigger("saveAsAction");
    }
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

// Lets files grow to Limit bytes only, as a nearly full disk would, while it lives. The signal
// the limit raises is left to what the program's start sets, so the process ends if that fails.
class TFileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this class should live just around
    // the write it is meant to stop.
    explicit TFileSizeLimit(rlim_t Limit) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        // By default SIGXFSZ ends the process. That default is put back before
        // ReportWriteLimitsAsErrors() is called, so a write past the limit returns an error only
        // if that call changes how the signal is handled.
        FSignal = std::signal(SIGXFSZ, SIG_DFL);
        quenmar::ReportWriteLimitsAsErrors();
        // Starting from a copy keeps the hard limit as it is; only the soft one is lowered. A
        // process without privileges may raise its soft limit again up to the hard one, which the
        // destructor relies on.
        rlimit limited = FSaved;
        limited.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFileSizeLimit() {
        // The size limit is lifted before the earlier signal handling returns, so no write can
        // meet the low limit under the old handler.
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }

private:
    rlimit FSaved{};
    void (*FSignal)(int) = nullptr;
};

TEST_F(TaskFiles, AFailedWriteReportsAStreamErrorAndKeepsTheOldFile) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1");
    Open(path);
    // One line of 5000 characters needs 5000 bytes, five times the limit set below, so the write
    // fails partway.
    SetWorksheet(QString(5000, u'y'));
    {
        TFileSizeLimit nearlyFull(1000);
        TModalAnswers answers({ExpectError(Shown(QStringLiteral("Stream write error")))});
        Trigger("saveAction");
    }
    // A save that cut the old file short before writing would have lost these bytes by the time
    // the limit was met.
    EXPECT_EQ(ReadBytes(path), "x=1") << "the previous file survives";
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList({"a.tsk"}))
        << "no temporary file is left behind";
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
}

TEST_F(TaskFiles, ACharacterWithoutAByteRefusesTheSaveInsteadOfLosingIt) {
    const QString path = PathOf(QStringLiteral("a.tsk"));
    WriteBytes(path, "x=1");
    Open(path);
    SetWorksheet(QStringLiteral("x=1\n/ price \u20AC 5"));
    const QString message =
        Shown(QStringLiteral("Line 2 holds \"\u20AC\" (U+20AC), which a task file cannot store"));
    {
        TModalAnswers answers({ExpectError(message)});
        Trigger("saveAction");
    }
    EXPECT_EQ(ReadBytes(path), "x=1");
    {
        // The error is the single answer listed, so Save As too refuses the text before it shows a
        // file dialog.
        TModalAnswers answers({ExpectError(message)});
        Trigger("saveAsAction");
    }
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);
    EXPECT_EQ(Worksheet(), QStringLiteral("x=1\n/ price \u20AC 5"));
}

TEST_F(TaskFiles, ASaveIntoAVanishedFolderKeepsTheTextForASaveElsewhere) {
    // The folder of the task file goes away while the file is open, as a removed stick would.
    ASSERT_TRUE(QDir(Folder.path()).mkdir(QStringLiteral("stick")));
    const QString path = PathOf(QStringLiteral("stick/a.tsk"));
    WriteBytes(path, "x=1");
    Open(path);
    const QString text = QStringLiteral("x=2\n/ typed after opening");
    SetWorksheet(text);
    ASSERT_TRUE(QDir(PathOf(QStringLiteral("stick"))).removeRecursively());
    {
        // A file that has gone is not reported as changed since it was read; the save goes on to
        // create it and fails because its folder is missing.
        TModalAnswers answers({ExpectError(Shown(QStringLiteral("Cannot create file ") + path),
                                           QStringLiteral("No such file or directory"))});
        Trigger("saveAction");
    }
    EXPECT_EQ(Worksheet(), text);
    EXPECT_EQ(Caption(), QStringLiteral("Task: ") + path);

    const QString elsewhere = PathOf(QStringLiteral("b.tsk"));
    // The failed save kept both the text and the old name, so Save As can still write the whole
    // text to a folder that exists and make that file current.
    SaveAs(elsewhere);
    EXPECT_EQ(ReadBytes(elsewhere), "x=2\r\n/ typed after opening");
    EXPECT_EQ(Caption(), elsewhere);
}

}  // namespace
}  // namespace quenmar::test
