// The results column's model: every line's value as Compute would find it, errors with their
// place in the line, dimmed lines below a failure, and copies that leave Compute's state alone.
#include "quenmar/worksheet/results_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compute_run.h"
#include "quenmar/functions.h"
#include "quenmar/worksheet/task_file_format.h"

using namespace quenmar;

namespace {

using test_support::TLines;
using TKind = TLineAnswer::TKind;

std::vector<TLineAnswer> Answer(const TLines& Lines, const TParser& Parser,
                                TResultsColumn* Column = nullptr) {
    TResultsColumn own;
    std::vector<TLineAnswer> answers;
    EXPECT_TRUE((Column ? *Column : own).Answer(Lines, ColumnStartOf(Parser), '.', answers));
    return answers;
}

std::vector<TLineAnswer> Answer(const TLines& Lines) { return Answer(Lines, TParser()); }

// The piece of Line an error answer marks.
std::string Marked(const std::string& Line, const TLineAnswer& Answer) {
    return Line.substr(Answer.Piece.Offset, Answer.Piece.Length);
}

TLines ExampleLines() {
    std::ifstream file(QUENMAR_EXAMPLES_FILE, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    return SplitLines(bytes);
}

}  // namespace

TEST(ResultsColumn, ShowsWhatComputeAppendsForEveryLineOfTheExamples) {
    const TLines lines = ExampleLines();
    ASSERT_EQ(lines.size(), 25u);
    SetRandomSeed(0);
    const std::vector<TLineAnswer> answers = Answer(lines);
    SetRandomSeed(0);
    const test_support::TRun run = test_support::Compute(lines);
    ASSERT_FALSE(run.Raised) << run.Message;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t colon = run.Lines[i].find(" : ");
        if (IsComment(lines[i])) {
            EXPECT_EQ(answers[i].Kind, TKind::Nothing) << i;
            continue;
        }
        ASSERT_EQ(answers[i].Kind, TKind::Value) << i << ": " << answers[i].Text;
        EXPECT_EQ(answers[i].Text, run.Lines[i].substr(colon + 3)) << i;
        EXPECT_FALSE(answers[i].Dimmed) << i;
    }
}

TEST(ResultsColumn, GoesOnPastAFailingLineWithTheLinesBelowDimmed) {
    const TLines lines = {"a = 2", "bee = a*q", "c = a+1",   "/ a: comment",
                          "   ",   "d = c/0",   "c*10 : 99", "bee"};
    const std::vector<TLineAnswer> answers = Answer(lines);
    struct Expected {
        TKind kind;
        bool dimmed;
        std::string text;
    } expected[] = {
        {TKind::Value, false, "2"},
        {TKind::Error, false, "Error parsing expression:\nA\nQ."},
        {TKind::Value, true, "3"},
        {TKind::Nothing, false, ""},
        {TKind::Nothing, false, ""},
        {TKind::Error, true, "Floating point division by zero."},
        // An old result is cut before the line is read.
        {TKind::Value, true, "30"},
        // bee never got a value, as Compute would not have given it one.
        {TKind::Error, true, "Error parsing expression:\nBEE."},
    };
    ASSERT_EQ(answers.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(answers[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(answers[i].Dimmed, expected[i].dimmed) << i;
        EXPECT_EQ(answers[i].Text, expected[i].text) << i;
    }
    // The message names both operands of the product it could not read.
    EXPECT_EQ(Marked(lines[1], answers[1]), "a*q");
    // A fault while evaluating marks the whole expression.
    EXPECT_EQ(Marked(lines[5], answers[5]), "c/0");
}

TEST(ResultsColumn, MarksThePieceEveryErrorClassNamesInTheLineAsTyped) {
    std::string nested = "1";
    for (int i = 0; i < 21; ++i) nested += " + 1";
    std::string wide = "1";
    for (int depth = 0; depth < 7; ++depth) wide = "(" + wide + "+" + wide + ")";
    const struct {
        std::string line, marked, message;
    } cases[] = {
        {"  rent 900 ", "rent 900", "Error parsing expression:\nRENT900."},
        {"x = 2 * ( 3", "(", "Missing brackets in expression."},
        {"x = 2 ) + 3", ")", "Missing brackets in expression."},
        {"y = 1 + 1E400", "1E400", "Floating point overflow."},
        {"2 ^ 3E9", "3E9", "Invalid floating point operation."},
        {"2x = 5", "2x", "2X."},
        {" = 5", "", "Missing variable name."},
        {"z = 1 DIV 0", "1 DIV 0", "Division by zero."},
        {nested, "1 + 1", "Expression contains too many nestings."},
        {wide, "1+1", "Expression is too complex."},
    };
    for (const auto& c : cases) {
        const std::vector<TLineAnswer> answers = Answer({c.line});
        ASSERT_EQ(answers[0].Kind, TKind::Error) << c.line;
        EXPECT_EQ(answers[0].Text, c.message) << c.line;
        EXPECT_EQ(Marked(c.line, answers[0]), c.marked) << c.line;
    }
    // Within the line: the nesting is the last "1 + 1", the 51st sum on its level lies inside.
    const std::vector<TLineAnswer> nesting = Answer({nested});
    EXPECT_EQ(nesting[0].Piece.Offset, nested.size() - 5);
}

TEST(ResultsColumn, WorksOnCopiesOfTheVariablesAndOfTheRandomSequence) {
    TParser parser;
    test_support::Compute({"x = 5"}, parser);
    SetRandomSeed(7);
    const TLines lines = {"x = x*100", "RANDOM(1)", "fresh = rnd(10)", "x"};
    const std::vector<TLineAnswer> answers = Answer(lines, parser);
    EXPECT_EQ(answers[0].Text, "500");
    EXPECT_EQ(answers[3].Text, "500");
    // Compute's variables and random sequence are as they were.
    const auto variables = parser.VariableValues();
    EXPECT_NE(std::find(variables.begin(), variables.end(), std::pair<std::string, double>("X", 5)),
              variables.end());
    for (const auto& [name, value] : variables) EXPECT_NE(name, "FRESH");
    EXPECT_EQ(RandomSeed(), 7u);
    // The column showed what Compute now computes, random numbers included.
    const test_support::TRun run = test_support::Compute(lines, parser);
    EXPECT_EQ(run.Lines[1], "RANDOM(1) : " + answers[1].Text);
    EXPECT_EQ(run.Lines[2], "fresh = rnd(10) : " + answers[2].Text);
}

TEST(ResultsColumn, KeptListsFollowTheNamesKnownAtEachLine) {
    TResultsColumn column;
    const TParser parser;
    TLines lines = {"b = q*2", "c = 1+1"};
    EXPECT_EQ(Answer(lines, parser, &column)[0].Kind, TKind::Error);
    // Once q is known above, the same text compiles anew and reads it.
    lines.insert(lines.begin(), "q = 3");
    std::vector<TLineAnswer> answers = Answer(lines, parser, &column);
    EXPECT_EQ(answers[1].Text, "6");
    EXPECT_EQ(column.LastCompileCount(), 2u) << "'1+1' reads no name and is kept";
    // The other way round: q unknown again, though the column's parser still holds it from the
    // answer before; the line is compiled apart, without q, and fails as Compute would.
    lines.erase(lines.begin());
    answers = Answer(lines, parser, &column);
    EXPECT_EQ(answers[0].Kind, TKind::Error);
    EXPECT_EQ(column.LastCompileCount(), 1u);
    // A name that a word splits: ADIVB is the variable, or A DIV B.
    lines = {"a = 7", "b = 2", "aDIVb", "adivb = 100", "aDIVb"};
    answers = Answer(lines, parser, &column);
    EXPECT_EQ(answers[2].Text, "3");
    EXPECT_EQ(answers[4].Text, "100");
}

TEST(ResultsColumn, AnEditCompilesOnlyTheLinesItTouched) {
    TResultsColumn column;
    const TParser parser;
    TLines lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back("v" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + sin(1)");
    Answer(lines, parser, &column);
    EXPECT_EQ(column.LastCompileCount(), 2000u);
    lines[1000] = "v1000 = 1000 * 3 + sin(1)";
    const std::vector<TLineAnswer> answers = Answer(lines, parser, &column);
    EXPECT_EQ(column.LastCompileCount(), 1u);
    EXPECT_EQ(answers[1000].Text, "3000.84147098481");
}

TEST(ResultsColumn, StopsWhenAbandoned) {
    TResultsColumn column;
    std::vector<TLineAnswer> answers;
    const std::atomic<bool> abandon{true};
    EXPECT_FALSE(
        column.Answer(TLines(1000, "1+1"), ColumnStartOf(TParser()), '.', answers, &abandon));
}
