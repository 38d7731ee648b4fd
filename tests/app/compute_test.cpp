/*
 * Types or sets worksheet text in the real main window, runs the compute command by button or key,
 * and compares the text that comes back. A result is written into its own line as " : value" in
 * place of an older one, so the tests check text, caret, focus and undo in the editor itself.
 * Failing lines open a modal error display, which has to be given its answer before the command
 * starts. Variables, the random sequence and the decimal separator outlast a single command, so
 * the order of computations within a test matters.
 */
#include <QApplication>
#include <QTextBlock>

#include "app_fixture.h"
#include "modal_answers.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/functions.h"

namespace quenmar::test {
namespace {

// The separator and the random seed are set through free functions, not on a window, so a test
// that changes them could reach into the next one. Setting both before each test keeps the
// expected results independent of test order.
class Compute : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Results are written with "." and RANDOM starts its sequence anew, as in a fresh run
        // on a system whose settings name ".".
        SetDecimalSeparator('.');
        SetRandomSeed(0);
    }

    void ComputeWorksheet() { Click("computeButton"); }

    // Computes a worksheet whose line fails and returns the error display's text.
    QString ComputeFailing() {
        // Declared outside the block because the recording answer writes to it through a pointer
        // while the command runs, and it is read after the block has ended.
        TShownMessage shown;
        {
            TModalAnswers answers({Record(&shown, ClickButton(QMessageBox::Ok))});
            ComputeWorksheet();
        }
        // EXPECT rather than ASSERT, since googletest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_EQ(shown.Icon, QMessageBox::Critical);
        return shown.Text;
    }
};

TEST_F(Compute, TheExamplesGiveTheirDocumentedResults) {
    // Lines are computed from top to bottom, and later ones use what earlier ones assigned: z adds
    // y=100 to x and gives 102.288435374475, then y takes x*10. Results have at most 15
    // significant digits. Comment lines get no result, and an assignment with nothing behind "="
    // gives 0.
    const QStringList computed = {
        "x=1+2*sin(0.7) : 2.28843537447538",
        "y=100 : 100",
        "z=x+y : 102.288435374475",
        "/ some comment if needed",
        "y=x*10 : 22.8843537447538",
        "x= : 0",
        "a1=Ln(10) : 2.30258509299405",
        "a2=Log2(10) : 3.32192809488736",
        "a3=Log10(10) : 1",
        "a4=LogN(10,100) : 2",
        "a5=IntPower(2,3) : 8",
        "a6=Power(2.1,3.4) : 12.4607907207472",
        "/ argument for sin, cos, tan, cotan in radians, so sin(90 deg) is",
        "sin(90 * 2*Pi/360) : 1",
        "Min(1,2) : 1",
        "Max(1,2) : 2",
        "Abs(-1) : 1",
        "Trunc(5.789) : 5",
        "Int(5.7) : 5",
        "Sqr(4) : 16",
        "Sqrt(4) : 2",
        "RANDOM(1) : 2.3283064365387E-10",
        "Rnd(100) : 3.13799395225942",
        "exp(1) : 2.71828182845905",
        "sin(cos(exp(-0.3))) : 0.672747920461859",
    };
    Click("showExamplesButton");
    // Takes the focus away from the editor first, so that finding it there afterwards is the
    // command's doing.
    Child<QWidget>("exitButton")->setFocus();
    ComputeWorksheet();
    EXPECT_EQ(Worksheet().split('\n'), computed);
    EXPECT_TRUE(EditorHasFocus()) << "the editor gets the focus back";

    // Computed again, only the two random lines change.
    ComputeWorksheet();
    const QStringList again = Worksheet().split('\n');
    ASSERT_EQ(again.size(), computed.size());
    for (qsizetype i = 0; i < computed.size(); ++i) {
        if (i == 21 || i == 22) {
            EXPECT_NE(again[i], computed[i]) << i;
        } else {
            EXPECT_EQ(again[i], computed[i]) << i;
        }
    }
}

TEST_F(Compute, VariablesLastForTheWholeRun) {
    SetWorksheet(QStringLiteral("a1=7"));
    ComputeWorksheet();
    // Clearing removes the text but not the variables: a1 is still 7, so a1*2 gives 14.
    Click("clearButton");
    SetWorksheet(QStringLiteral("a1*2"));
    ComputeWorksheet();
    EXPECT_EQ(Worksheet(), QStringLiteral("a1*2 : 14"));
}

TEST_F(Compute, AFailingLineEndsTheCommandKeepsEarlierResultsAndGetsTheCaret) {
    // The third line fails because q has no value. It loses its old result 5, while the line below
    // keeps its 7, as the command never gets that far.
    SetWorksheet(QStringLiteral("x=2\ny=x*3 : 99\nq+1 : 5\nz=1 : 7\n/ note: kept"));
    Editor().moveCursor(QTextCursor::End);
    EXPECT_EQ(ComputeFailing(), QStringLiteral("Error parsing expression:\nQ\n1."));
    EXPECT_EQ(Worksheet(), QStringLiteral("x=2 : 2\ny=x*3 : 6\nq+1\nz=1 : 7\n/ note: kept"));
    EXPECT_EQ(Editor().textCursor().blockNumber(), 2);
    EXPECT_EQ(Editor().textCursor().positionInBlock(), 0);
}

TEST_F(Compute, TheCaretEndsBehindTheResultSoTypingGoesOnOnANewLine) {
    // As typed: the expression, Ctrl+Return, Enter, the next one, F9.
    QTest::keyClicks(&Editor(), QStringLiteral("1+1"));
    QTest::keyClick(&Editor(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&Editor(), Qt::Key_Return);
    QTest::keyClicks(&Editor(), QStringLiteral("2*3"));
    QTest::keyClick(&Editor(), Qt::Key_F9);
    QTest::keyClicks(&Editor(), QStringLiteral(" ok"));
    EXPECT_EQ(Worksheet(), QStringLiteral("1+1 : 2\n2*3 : 6 ok"));

    // Wherever the caret was in its line, and whatever the line held, it goes to the line's end.
    struct Case {
        // Line and Column count from 0 and say where the caret stands before computing.
        const char* Worksheet;
        int Line, Column;
        const char* Computed;
    };
    // In the first case "old result" gives way to 12345 / 5 = 2469, so the line's length changes
    // and the caret must go to its new end. The others put the caret in a comment, in an empty
    // line, and in a text with nothing to compute.
    const Case cases[] = {
        {"x=12345\ny=x/5 : old result\nz=1", 1, 2, "x=12345 : 12345\ny=x/5 : 2469\nz=1 : 1"},
        {"x=1\n/ a comment\ny=2", 1, 0, "x=1 : 1\n/ a comment\ny=2 : 2"},
        {"1\n\n2", 1, 0, "1 : 1\n\n2 : 2"},
        {"/ nothing to compute\n/ here", 0, 3, "/ nothing to compute\n/ here"},
    };
    for (const Case& c : cases) {
        SetWorksheet(QString::fromLatin1(c.Worksheet));
        QTextCursor caret(Editor().document()->findBlockByNumber(c.Line));
        caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, c.Column);
        Editor().setTextCursor(caret);
        ComputeWorksheet();
        ASSERT_EQ(Worksheet(), QString::fromLatin1(c.Computed));
        const QTextCursor after = Editor().textCursor();
        EXPECT_EQ(after.blockNumber(), c.Line) << c.Worksheet;
        EXPECT_TRUE(after.atBlockEnd()) << c.Worksheet;
        EXPECT_FALSE(after.hasSelection()) << c.Worksheet;
    }
}

TEST_F(Compute, ErrorsReachTheDisplayWithTheirMessages) {
    // A name is quoted in upper case, so "1x" comes back as "1X". The operators "/" and "mod" have
    // different messages for a zero divisor.
    const std::pair<const char*, const char*> cases[] = {
        {"1x=5", "1X."},
        {"=5", "Missing variable name."},
        {"=", "Missing variable name."},
        {"1/0", "Floating point division by zero."},
        {"7 mod 0", "Division by zero."},
        {"sqrt(-1)", "Invalid floating point operation."},
    };
    for (const auto& [line, text] : cases) {
        SetWorksheet(QString::fromLatin1(line));
        EXPECT_EQ(ComputeFailing(), QString::fromLatin1(text)) << line;
        EXPECT_EQ(Worksheet(), QString::fromLatin1(line)) << "no result for the failing line";
    }
}

TEST_F(Compute, CommentsKeepTheirWholeTextWhileOtherLinesLoseTheirOldResult) {
    // A formula line is cut at its first colon, so "a:=5" becomes "a" and assigns nothing. Comment
    // lines keep their colons, even when blanks stand before the slash.
    SetWorksheet(
        QStringLiteral("/ note: prices from the 2024 list\n  / indented: a:b : c\na:=5\nx=2 : 7"));
    ComputeWorksheet();
    EXPECT_EQ(Worksheet(), QStringLiteral("/ note: prices from the 2024 list\n"
                                          "  / indented: a:b : c\na : 0\nx=2 : 2"));
}

TEST_F(Compute, CtrlReturnAndF9ComputeFromTheEditor) {
    // Qt reports the Enter key of the number pad as Key_Enter with KeypadModifier, apart from the
    // main Return key.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {Qt::Key_F9, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        SetWorksheet(QStringLiteral("6*7"));
        // At the end of the line a Return that was not taken as the command would show up as a
        // second line.
        Editor().moveCursor(QTextCursor::End);
        QTest::keyClick(&Editor(), key, modifiers);
        EXPECT_EQ(Worksheet(), QStringLiteral("6*7 : 42")) << "key " << key << ": no line break";
    }
}

TEST_F(Compute, CharactersOutsideTheTaskFileBytesSurvive) {
    const QString comments = QStringLiteral("/ price in \u20AC: old\n/ no\u00A0break : old\n");
    SetWorksheet(comments + QStringLiteral("x=1 : \u20AC"));
    ComputeWorksheet();
    EXPECT_EQ(Worksheet(), comments + QStringLiteral("x=1 : 1"));

    // In a formula such a character is an error, never silently dropped or replaced.
    SetWorksheet(QStringLiteral("y=2\u20AC : 5"));
    // The message shows the euro sign as "?", while the line in the editor keeps it and loses only
    // its old result.
    EXPECT_EQ(ComputeFailing(), QStringLiteral("Error parsing expression:\n2?."));
    EXPECT_EQ(Worksheet(), QStringLiteral("y=2\u20AC"));
}

TEST_F(Compute, ResultsUseTheDecimalSeparatorOfTheLocale) {
    SetDecimalSeparator(',');
    SetWorksheet(QStringLiteral("1/4"));
    ComputeWorksheet();
    EXPECT_EQ(Worksheet(), QStringLiteral("1/4 : 0,25"));

    // The settings are read again when the system announces a change.
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&Window(), &change);
    ComputeWorksheet();
    // The expected separator is asked of the system, so the test does not depend on the locale it
    // runs under.
    EXPECT_EQ(Worksheet(), QStringLiteral("1/4 : 0") +
                               QChar::fromLatin1(ReadSystemDecimalSeparator()) +
                               QStringLiteral("25"));
}

TEST_F(Compute, OneUndoTakesTheWholeComputationBack) {
    SetWorksheet(QStringLiteral("x=1\ny=2"));
    ComputeWorksheet();
    ASSERT_EQ(Worksheet(), QStringLiteral("x=1 : 1\ny=2 : 2"));
    // Both lines were changed by one command, and a single undo must restore the two of them
    // together.
    Editor().undo();
    EXPECT_EQ(Worksheet(), QStringLiteral("x=1\ny=2"));
}

}  // namespace
}  // namespace quenmar::test
