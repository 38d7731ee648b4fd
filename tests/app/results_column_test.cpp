// The results column beside the editor, the marks of failing lines, copying a result, File > New
// and the status bar, driven through the real windows.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "editor/results_column_view.h"
#include "editor/worksheet_editor.h"
#include "modal_answers.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/functions.h"

namespace quenmar::test {
namespace {

class ResultsColumnTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetDecimalSeparator('.');
        SetRandomSeed(0);
    }
    void TearDown() override {
        SetDecimalSeparator('.');
        AppTest::TearDown();
    }

    WorksheetEditor& Sheet() { return static_cast<WorksheetEditor&>(Editor()); }

    // Waits until the answers shown are those of the text as it is.
    bool Answered() {
        return QTest::qWaitFor([this] { return Sheet().answersCurrent(); }, 5000);
    }
    QString AnswerText(int Line) {
        const TLineAnswer* answer = Sheet().answerOf(Line);
        return answer ? QString::fromStdString(answer->Text) : QStringLiteral("(none)");
    }
    QString Label(const char* Name) { return Child<QLabel>(Name)->text(); }
    void PutCaret(int Line, int Column) {
        QTextCursor caret(Editor().document()->findBlockByNumber(Line));
        caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, Column);
        Editor().setTextCursor(caret);
    }
};

TEST_F(ResultsColumnTest, ShowsEveryLinesAnswerWhileTyping) {
    Editor().setFocus();
    QTest::keyClicks(&Editor(), "rate = 0.5");
    QTest::keyClick(&Editor(), Qt::Key_Return);
    QTest::keyClicks(&Editor(), "/ per year");
    QTest::keyClick(&Editor(), Qt::Key_Return);
    QTest::keyClicks(&Editor(), "rate * 12");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(AnswerText(0), "0.5");
    EXPECT_EQ(Sheet().answerOf(1)->Kind, TLineAnswer::TKind::Nothing);
    EXPECT_EQ(AnswerText(2), "6");
    // The text itself is untouched: only Compute writes results into it.
    EXPECT_EQ(Worksheet(), "rate = 0.5\n/ per year\nrate * 12");

    auto* column = Sheet().resultsColumn();
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(column->x(), Editor().viewport()->geometry().right() + 1)
        << "the column lies at the editor's right edge, beside the text";
}

// The column's thread keeps its own copy of the lines, brought up to date by the edits alone: after
// every kind of edit each line still shows its own value (each line is a whole number).
TEST_F(ResultsColumnTest, FollowsEveryKindOfEditLineForLine) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QString::number(i * 7);
    SetWorksheet(lines.join(u'\n'));
    ASSERT_TRUE(Answered());
    auto at = [this](int Line, int Column) {
        QTextCursor caret(Editor().document()->findBlockByNumber(Line));
        caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, Column);
        return caret;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"lines inserted in the middle",
         [&] { at(10, 1).insertText(QStringLiteral("5\n123\n9")); }},
        {"a selection across lines removed",
         [&] {
             QTextCursor span = at(3, 1);
             span.setPosition(at(8, 1).position(), QTextCursor::KeepAnchor);
             span.removeSelectedText();
         }},
        {"Return typed", [&] {
             Editor().setTextCursor(at(20, 1));
             QTest::keyClick(&Editor(), Qt::Key_Return);
         }},
        {"Backspace at a line's start", [&] { QTest::keyClick(&Editor(), Qt::Key_Backspace); }},
        {"undo", [&] { Editor().undo(); }},
        {"undo again", [&] { Editor().undo(); }},
        {"redo", [&] { Editor().redo(); }},
        {"the last line removed with its break",
         [&] {
             QTextCursor last(Editor().document()->lastBlock());
             last.movePosition(QTextCursor::PreviousCharacter);
             last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
             last.removeSelectedText();
         }},
        {"lines added at the end", [&] {
             QTextCursor end(Editor().document());
             end.movePosition(QTextCursor::End);
             end.insertText(QStringLiteral("\n77\n88"));
         }},
        {"Compute's write-back", [&] { Click("computeButton"); }},
        {"everything replaced", [&] { SetWorksheet(QStringLiteral("4\n5")); }},
    };
    for (const auto& [name, edit] : edits) {
        edit();
        ASSERT_TRUE(Answered()) << name;
        for (QTextBlock block = Editor().document()->begin(); block.isValid();
             block = block.next()) {
            const QString value = block.text().section(u' ', 0, 0);
            if (value.isEmpty()) continue;
            EXPECT_EQ(AnswerText(block.blockNumber()), value)
                << name << ", line " << block.blockNumber();
        }
    }
}

// Shift+Return's line separator breaks a line in the editor, and Compute reads the pieces as
// lines of their own: so does the column, beside each piece's row.
TEST_F(ResultsColumnTest, ALineBrokenByShiftReturnIsALinePerPieceAsForCompute) {
    Editor().setFocus();
    QTest::keyClicks(&Editor(), "a = 2");
    QTest::keyClick(&Editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&Editor(), "a * 3");
    QTest::keyClick(&Editor(), Qt::Key_Return);
    QTest::keyClicks(&Editor(), "a + 1");
    QTest::keyClick(&Editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&Editor(), "1 + q");
    ASSERT_EQ(Editor().document()->blockCount(), 2);
    ASSERT_TRUE(Editor().document()->firstBlock().text().contains(QChar::LineSeparator));
    ASSERT_TRUE(Answered());
    EXPECT_EQ(AnswerText(0), "2");
    EXPECT_EQ(QString::fromStdString(Sheet().answerOf(0, 1)->Text), "6");
    EXPECT_EQ(AnswerText(1), "3");
    EXPECT_EQ(Sheet().answerOf(1, 1)->Kind, TLineAnswer::TKind::Error);
    EXPECT_EQ(Sheet().answerOf(0, 2), nullptr);
    // The status bar counts lines as Compute does; the wavy line lies under the piece the
    // message names, in the second piece of the line.
    EXPECT_EQ(Label("errorLabel"), "error: line 4");
    QStringList underlined;
    for (const QTextEdit::ExtraSelection& mark : Editor().extraSelections()) {
        if (mark.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            underlined << mark.cursor.selectedText();
    }
    EXPECT_EQ(underlined, QStringList({"1 + q"}));
    // Each piece has a row of its own in the column, the second below the first.
    const auto visible = Sheet().visibleLines();
    ASSERT_EQ(visible.size(), 4);
    EXPECT_EQ(visible[1].number, 0);
    EXPECT_EQ(visible[1].part, 1);
    EXPECT_GT(visible[1].firstRow.top(), visible[0].firstRow.bottom() - 1);
    // Copy takes the piece the caret is in.
    Editor().setTextCursor(QTextCursor(Editor().document()->firstBlock()));
    Editor().moveCursor(QTextCursor::EndOfBlock);
    Trigger("copyResultAction");
    EXPECT_EQ(QApplication::clipboard()->text(), "6");

    // Compute agrees: it stops at the fourth line with the column's message.
    {
        TModalAnswers answers({ExpectError(QString::fromStdString(Sheet().answerOf(1, 1)->Text))});
        Click("computeButton");
    }
    EXPECT_EQ(Worksheet(), "a = 2 : 2\na * 3 : 6\na + 1 : 3\n1 + q");
    EXPECT_EQ(Label("errorLabel"), "error: line 4");
}

TEST_F(ResultsColumnTest, ComputeDoesWhatTheColumnShowed) {
    SetWorksheet("x = 5\nRANDOM(1)\ny = x * 2");
    ASSERT_TRUE(Answered());
    const QString random = AnswerText(1);
    Click("computeButton");
    EXPECT_EQ(Worksheet(), "x = 5 : 5\nRANDOM(1) : " + random + "\ny = x * 2 : 10");
    // Compute's variables are where the column starts from now.
    SetWorksheet("y + x");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(AnswerText(0), "15");
}

TEST_F(ResultsColumnTest, FollowsTheEditorLineForLineWithWrappedLinesAndAnyFont) {
    QStringList lines;
    for (int i = 0; i < 300; ++i) lines << QString::number(i);
    lines[101] = QStringLiteral("1+") + QString(100, u'1');
    SetWorksheet(lines.join(u'\n'));
    QFont big = Editor().font();
    big.setPointSize(19);
    for (const bool wrapped : {false, true}) {
        Editor().setLineWrapMode(wrapped ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        Editor().setFont(wrapped ? big : Editor().font());
        Editor().verticalScrollBar()->setValue(100);
        QTest::qWait(20);
        const auto visible = Sheet().visibleLines();
        ASSERT_FALSE(visible.isEmpty());
        EXPECT_EQ(visible.front().number, 100);
        // Each line's row lies where the editor draws that line's caret.
        for (const auto& line : visible) {
            const QTextCursor start(Editor().document()->findBlockByNumber(line.number));
            const QRect caret = Editor().cursorRect(start);
            EXPECT_NEAR(line.firstRow.center().y(), caret.center().y(), 2) << line.number;
        }
        if (wrapped) {
            ASSERT_GE(visible.size(), 3);
            EXPECT_GT(visible[2].firstRow.top() - visible[1].firstRow.top(),
                      2 * visible[1].firstRow.height())
                << "the line after a wrapped one comes below all its rows";
        }
    }
}

TEST_F(ResultsColumnTest, MarksTheFailingPieceAndDimsTheLinesBelow) {
    SetWorksheet("a = 2\nb = 3 * (a + 1\nc = a / 0\nd = a + 1");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Sheet().answerOf(1)->Kind, TLineAnswer::TKind::Error);
    EXPECT_FALSE(Sheet().answerOf(1)->Dimmed);
    EXPECT_TRUE(Sheet().answerOf(2)->Dimmed);
    EXPECT_TRUE(Sheet().answerOf(3)->Dimmed);
    EXPECT_EQ(AnswerText(3), "3");

    // Wavy lines under the bracket without a partner and under the whole failing expression.
    QStringList underlined;
    for (const QTextEdit::ExtraSelection& mark : Editor().extraSelections()) {
        if (mark.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            underlined << mark.cursor.selectedText();
    }
    EXPECT_EQ(underlined, QStringList({"(", "a / 0"}));

    // The mark's tooltip is the message; the status bar names the first failing line.
    auto* column = Sheet().resultsColumn();
    const auto visible = Sheet().visibleLines();
    const QPoint at(column->width() / 2, static_cast<int>(visible[1].firstRow.center().y()));
    QHelpEvent help(QEvent::ToolTip, at, column->mapToGlobal(at));
    QApplication::sendEvent(column, &help);
    EXPECT_EQ(QToolTip::text(), "Missing brackets in expression.");
    QToolTip::hideText();
    EXPECT_EQ(Label("errorLabel"), "error: line 2");

    // Compute still stops there with its own message, and the status bar names the line.
    {
        TModalAnswers answers({ExpectError("Missing brackets in expression.")});
        Click("computeButton");
    }
    EXPECT_EQ(Label("errorLabel"), "error: line 2");
}

TEST_F(ResultsColumnTest, CopiesTheCaretLinesResultAsTheEngineReadsIt) {
    SetDecimalSeparator(',');
    SetWorksheet("1/4\n2*3\n/ none\n1E300*1E300");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(AnswerText(0), "0,25");
    PutCaret(0, 2);
    QTest::keyClick(&Editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "0.25");

    // From the column's context menu.
    QApplication::clipboard()->clear();
    auto* column = Sheet().resultsColumn();
    const QPoint at(column->width() / 2,
                    static_cast<int>(Sheet().visibleLines()[1].firstRow.center().y()));
    // The menu is a popup, not a dialog: a timer looks for it and chooses the entry.
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = column->findChild<QMenu*>();
        if (!menu || !menu->isVisible()) return;
        auto* entry = menu->findChild<QAction*>(QStringLiteral("copyResultEntry"));
        if (!entry) entry = menu->actions().value(0);
        menu->setActiveAction(entry);
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
        poll.stop();
    });
    poll.start(20);
    // A menu nobody answered is closed, so a broken test cannot hang; the timer ends with the test.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (auto* menu = column->findChild<QMenu*>()) menu->close();
    });
    giveUp.start(3000);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, column->mapToGlobal(at));
    QApplication::sendEvent(column, &context);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(QApplication::clipboard()->text(), "6");

    // A comment and a failing line have nothing to copy; the clipboard keeps what it had.
    for (const int line : {2, 3}) {
        PutCaret(line, 0);
        Trigger("copyResultAction");
        EXPECT_EQ(QApplication::clipboard()->text(), "6") << line;
    }

    // Without the column, Compute's appended result is copied.
    Trigger("resultsColumnAction");
    SetWorksheet("1/8");
    Click("computeButton");
    EXPECT_EQ(Worksheet(), "1/8 : 0,125");
    PutCaret(0, 0);
    Trigger("copyResultAction");
    EXPECT_EQ(QApplication::clipboard()->text(), "0.125");
}

TEST_F(ResultsColumnTest, StatusBarShowsTheCaretAndWhetherTheTextIsModified) {
    EXPECT_TRUE(Window().statusBar()->isVisible());
    const QString path = PathOf("sheet.tsk");
    WriteBytes(path, "x=1\r\ny=22");
    Window().openTaskFileAt(path);
    EXPECT_EQ(Label("modifiedLabel"), "");
    PutCaret(1, 2);
    EXPECT_EQ(Label("caretLabel"), "Line 2, column 3");
    QTest::keyClick(&Editor(), Qt::Key_3);
    EXPECT_EQ(Label("modifiedLabel"), "modified");
    EXPECT_EQ(Label("caretLabel"), "Line 2, column 4");
    // Taken back to the text as it was opened, it is no longer modified.
    QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Label("modifiedLabel"), "");
    QTest::keyClick(&Editor(), Qt::Key_4);
    Trigger("saveAction");
    EXPECT_EQ(ReadBytes(path), "x=1\r\ny=422");
    EXPECT_EQ(Label("modifiedLabel"), "");
}

TEST_F(ResultsColumnTest, NewAsksAsOpenDoesThenStartsAnEmptyUnnamedWorksheet) {
    const QString path = PathOf("kept.tsk");
    WriteBytes(path, "x=1");
    Window().openTaskFileAt(path);
    ASSERT_EQ(Caption(), "Task: " + path);
    // Cancel keeps everything.
    {
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::Cancel))});
        QTest::keyClick(&Editor(), Qt::Key_N, Qt::ControlModifier);
    }
    EXPECT_EQ(Worksheet(), "x=1");
    EXPECT_EQ(Caption(), "Task: " + path);
    {
        TModalAnswers answers({SaveQuestion(ClickButton(QMessageBox::No))});
        Trigger("newAction");
    }
    EXPECT_EQ(Worksheet(), "");
    EXPECT_EQ(Caption(), "Quenmar");
    EXPECT_EQ(Label("modifiedLabel"), "");
    // The file name is forgotten: Save asks where to save.
    QTest::keyClicks(&Editor(), "y=2");
    {
        TModalAnswers answers({Cancel()});
        Trigger("saveAction");
        EXPECT_EQ(answers.DialogsSeen(), 1);
    }
    EXPECT_EQ(ReadBytes(path), "x=1");
    // An empty worksheet is not asked about.
    SetWorksheet("  \n");
    TModalAnswers none;
    Trigger("newAction");
    EXPECT_EQ(Worksheet(), "");
}

TEST_F(ResultsColumnTest, SwitchedOffTheWindowIsThePlainOneAndStaysSoAtTheNextStart) {
    const QSize central = Window().centralWidget()->size();
    const int viewportWidth = Editor().viewport()->width();
    SetWorksheet("1+q");
    ASSERT_TRUE(Answered());
    Trigger("resultsColumnAction");
    EXPECT_FALSE(Sheet().resultsColumn()->isVisible());
    EXPECT_FALSE(Window().statusBar()->isVisible());
    EXPECT_EQ(Window().centralWidget()->size(), central) << "the window gave up the bar's room";
    EXPECT_GT(Editor().viewport()->width(), viewportWidth);
    EXPECT_TRUE(Editor().extraSelections().isEmpty());
    EXPECT_TRUE(Editor().document()->firstBlock().layout()->formats().isEmpty()) << "no colours";
    QTest::keyClicks(&Editor(), " sq");
    EXPECT_FALSE(Sheet().completer()->popup()->isVisible());

    Windows.reset();
    Windows = std::make_unique<ApplicationWindows>();
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    EXPECT_FALSE(Child<QAction>("resultsColumnAction")->isChecked());
    EXPECT_FALSE(Window().statusBar()->isVisible());
    EXPECT_EQ(Window().centralWidget()->size(), QSize(590, 351));
}

TEST_F(ResultsColumnTest, CompletionOffersFunctionsAndKnownVariables) {
    SetWorksheet("rate = 3\n");
    ASSERT_TRUE(Answered());
    Editor().moveCursor(QTextCursor::End);
    Editor().setFocus();
    QTest::keyClicks(&Editor(), "sq");
    QAbstractItemView* popup = Sheet().completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    QStringList offered;
    for (int i = 0; i < popup->model()->rowCount(); ++i)
        offered << popup->model()->index(i, 0).data().toString();
    EXPECT_EQ(offered, QStringList({"SQR(x)  x squared", "SQRT(x)  square root"}));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Tab);
    EXPECT_EQ(Editor().document()->lastBlock().text(), "sqrt(");

    QTest::keyClicks(&Editor(), "RA");
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(Editor().document()->lastBlock().text(), "sqrt(RATE") << "Enter takes the variable";
    EXPECT_EQ(Editor().document()->blockCount(), 2) << "and breaks no line";
}

}  // namespace
}  // namespace quenmar::test
