// The Compute command over worksheet lines: clean-up, line forms, assignments, failing lines.
#include "quenmar/worksheet/compute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute_run.h"
#include "names/name_table.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

using namespace quenmar;

namespace {

using test_support::Compute;
using test_support::TLines;
using test_support::TRun;

}  // namespace

// Checks how worksheet lines are cleaned, computed and rewritten in place. A comment stays as it
// is; another line loses its old result as CutResult does it, is read without its blanks, split at
// the first equals sign, evaluated, stored if it has a name, and given its value after " : ". The
// first error ends the run, which then reports the message and the line's index. Variables live in
// the parser, so tests that inspect them or carry them between runs pass their own.
TEST(StripBlanks, RemovesEveryByteUpToCode32AndKeepsHighBytes) {
    const std::string line = std::string(" a\tb\r\nc") + '\0' + "\x01\x1f d\x7f\x80\xff ";
    // The bytes 0x80 and 0xff have to be compared as unsigned: where char is signed they are
    // negative, would fall below 32 and be dropped.
    EXPECT_EQ(StripBlanks(line), "abcd\x7f\x80\xff");
    EXPECT_EQ(StripBlanks(" \t \r "), "");
    EXPECT_EQ(StripBlanks(""), "");
}

TEST(CutResult, CutsBeforeTheFirstColonTakingOneBlankBeforeIt) {
    const struct {
        const char* line;
        const char* cut;
    } cases[] = {
        {"x=5  : 7", "x=5 "},
        {"x=5 : 7", "x=5"},
        {"x=5: 7", "x=5"},
        {"a:=5", "a"},
        {" : 5", ""},
        {":", ""},
        {"/ note: x", "/ note"},
        {"a:b :c", "a"},
        {"a :b:c", "a"},
        {"no colon", "no colon"},
        {"", ""},
        {"x= : 0 : 0", "x="},
    };
    // In "x= : 0 : 0" the first colon is at index 3; it and everything after it go, then the one
    // blank at index 2, leaving "x=". CutResult knows nothing of comments: "/ note: x" is cut like
    // the rest, so its caller has to leave comment lines out.
    for (const auto& c : cases) EXPECT_EQ(CutResult(c.line), c.cut) << c.line;
}

TEST(ComputeWorksheet, LeavesEmptyLinesAndCommentsWithoutResult) {
    const TLines comments{"/ note: prices from the 2024 list", "  / indented : 3", "/", "\t/a:b :c",
                          "/ x=5 : 5"};
    // The line " : 5" is cut to nothing and then counts as empty, so it gets no zero result, while
    // a line of blanks alone keeps its blanks.
    TLines lines{"", "  \t ", " : 5"};
    lines.insert(lines.end(), comments.begin(), comments.end());
    const TRun run = Compute(lines);
    EXPECT_FALSE(run.Raised);
    TLines expected{"", "  \t ", ""};
    expected.insert(expected.end(), comments.begin(), comments.end());
    EXPECT_EQ(run.Lines, expected) << "a comment keeps every colon";
}

TEST(ComputeWorksheet, GivesAnEmptyExpressionTheValueZero) {
    TParser parser;
    // X starts at 7 so that the 0 read later must come from the empty assignments.
    parser.SetX(7);
    const TRun run = Compute({"x=", "x = : 12", "  \t= \t"}, parser);
    EXPECT_EQ(run.Lines[0], "x= : 0");
    EXPECT_EQ(run.Lines[1], "x = : 0");
    EXPECT_EQ(parser.X(), 0);
    // A lone "=" evaluates the empty expression, then fails on the empty name.
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(run.Failed, 2u);
    EXPECT_EQ(run.Lines[2], "  \t= \t");
}

TEST(ComputeWorksheet, FailingLineKeepsEarlierResultsAndLeavesLaterLinesUntouched) {
    const TRun run = Compute({"x= : 9", "y=", "= : 4", "z= : 7", "/ old : 1"});
    ASSERT_TRUE(run.Raised);
    EXPECT_EQ(run.Message, "Missing variable name");
    EXPECT_EQ(run.Failed, 2u);
    // The failing line has already lost " : 4" because the cut comes before the evaluation, while
    // "z= : 7" was not reached and keeps its old result.
    EXPECT_EQ(run.Lines, (TLines{"x= : 0", "y= : 0", "=", "z= : 7", "/ old : 1"}));
}

TEST(ComputeWorksheet, FailingAssignmentStoresNothingButEarlierLinesDid) {
    TParser parser;
    // X is 2 and Y is 6 when the third line divides 6 by 2-2. The line "x=100" comes after it, so
    // X must still be 2 at the end.
    const TRun run =
        Compute({"x=2 : 1", "y=x*3", "z=y/(x-2) : 5", "x=100 : 100", "z*2 : 10"}, parser);
    ASSERT_TRUE(run.Raised);
    EXPECT_EQ(run.Message, "Floating point division by zero");
    EXPECT_EQ(run.Failed, 2u);
    EXPECT_EQ(run.Lines, (TLines{"x=2 : 2", "y=x*3 : 6", "z=y/(x-2)", "x=100 : 100", "z*2 : 10"}));
    EXPECT_EQ(parser.X(), 2);
    EXPECT_EQ(parser.Y(), 6);
    EXPECT_FALSE(parser.Variables().Contains("Z"));
}

TEST(ComputeWorksheet, RaisesTheOriginalExceptionClass) {
    TLines lines{"y=", "="};
    TParser parser;
    // 99 is no index of these two lines, so reading 1 afterwards proves that the call wrote it.
    std::size_t failed = 99;
    EXPECT_THROW(ComputeWorksheet(lines, parser, '.', &failed), EBadName);
    EXPECT_EQ(failed, 1u);
    // Without a place for the failed line the error is raised all the same.
    EXPECT_THROW(ComputeWorksheet(lines, parser, '.'), EBadName);
}

TEST(ComputeWorksheet, ComputesTheWorkedExample) {
    TParser parser;
    // Results carry at most 15 significant digits, so the decimals shrink as the whole part grows:
    // x has 14 of them, z with 102 before the point has 12.
    const TLines computed{"x=1+2*sin(0.7) : 2.28843537447538",
                          "y = 100 : 100",
                          "z=x+y : 102.288435374475",
                          "/ total: see above",
                          "",
                          "x*10 : 22.8843537447538"};
    TRun run =
        Compute({"x=1+2*sin(0.7)", "y = 100", "z=x+y", "/ total: see above", "", "x*10"}, parser);
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines, computed);
    // A computed worksheet computes again to the same text.
    run = Compute(run.Lines, parser);
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines, computed);
}

TEST(ComputeWorksheet, ComputesTheLineForms) {
    const struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"x = 1 + 2", "x = 1 + 2 : 3"},
        {"1 000", "1 000 : 1000"},
        {"x+1", "x+1 : 1"},
        {"a:=5", "a : 0"},
        {"x=5  : 7", "x=5  : 5"},
        {"2.5e20*-1", "2.5e20*-1 : -2.5E20"},
        {"\t1/3\t", "\t1/3\t : 0.333333333333333"},
    };
    for (const auto& c : cases) {
        // Each form must start with X at 0: "x+1" gives 1 although an earlier row set X to 3.
        // "a:=5" is cut at its colon to "a", which is then read as an expression, not an
        // assignment. In "x=5  : 7" one of the two blanks stays and the new result brings its own,
        // so the spacing is kept.
        const TRun run = Compute({c.line});
        EXPECT_FALSE(run.Raised) << c.line << ": " << run.Message;
        EXPECT_EQ(run.Lines[0], c.result);
    }
}

TEST(ComputeWorksheet, EvaluatesTheExpressionBeforeStoringTheVariable) {
    TParser parser;
    const TRun run = Compute({"x=5", "x=x+1", "X*2", "x=x*x"}, parser);
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines, (TLines{"x=5 : 5", "x=x+1 : 6", "X*2 : 12", "x=x*x : 36"}));
    EXPECT_EQ(parser.X(), 36);
}

TEST(ComputeWorksheet, KeepsVariablesAcrossRuns) {
    TParser parser;
    Compute({"rate=2.5"}, parser);
    const TRun run = Compute({"RATE*2"}, parser);
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines[0], "RATE*2 : 5");
}

TEST(ComputeWorksheet, StopsAtTheFirstFailingLine) {
    const struct {
        TLines lines;
        std::size_t failed;
        std::string message;
    } cases[] = {
        {{"=5"}, 0, "Missing variable name"},
        {{"x=1", "1x=5"}, 1, "1X"},
        {{"q+1"}, 0, "Error parsing expression:\rQ\r1"},
        {{"a=b=3"}, 0, "Error parsing expression:\rB=3"},
        {{"1/0"}, 0, "Floating point division by zero"},
        {{"(1"}, 0, "Missing brackets in expression"},
    };
    // The split is at the first equals sign, so "a=b=3" tries to evaluate "B=3" for A. Names reach
    // the messages in upper case, as 1X does.
    for (const auto& c : cases) {
        TParser parser;
        const TRun run = Compute(c.lines, parser);
        EXPECT_TRUE(run.Raised) << c.lines.back();
        EXPECT_EQ(run.Failed, c.failed) << c.lines.back();
        EXPECT_EQ(run.Message, c.message) << c.lines.back();
        EXPECT_EQ(run.Lines[c.failed], CutResult(c.lines[c.failed]));
    }
}

TEST(ComputeWorksheet, EvaluatesBeforeABadNameAndStoresNothing) {
    TParser parser;
    const TRun run = Compute({"1x=1/0"}, parser);
    // The division fails first: the expression runs before the name is looked at.
    EXPECT_EQ(run.Message, "Floating point division by zero");
    EXPECT_FALSE(parser.Variables().Contains("1X"));
}

TEST(ComputeWorksheet, KeepsAndComputesALineOfAnyLength) {
    // The digit 7 stands far beyond the first 4096 characters: it must still count.
    const std::string line = "x=" + std::string(10000, ' ') + "7";
    TParser parser;
    const std::string comment = "/" + std::string(10000, 'c') + ": kept";
    // The cut takes just the blank that belongs to " : old", so the 10000 blanks in front of it
    // must remain.
    const std::string kept = "z=1" + std::string(10000, ' ');
    const TRun run = Compute({line, comment, kept + " : old"}, parser);
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines[0], line + " : 7");
    EXPECT_EQ(run.Lines[1], comment);
    EXPECT_EQ(run.Lines[2], kept + " : 1") << "the old result is cut however far out it stands";
    EXPECT_EQ(parser.X(), 7);
}

TEST(ComputeWorksheet, WritesResultsWithTheGivenSeparator) {
    TLines lines{"x=1/4", "0.00001234"};
    TParser parser;
    // The separator applies to the results alone: the typed 0.00001234 is read and kept with its
    // point.
    ComputeWorksheet(lines, parser, ',');
    EXPECT_EQ(lines, (TLines{"x=1/4 : 0,25", "0.00001234 : 1,234E-5"}));
}

TEST(ComputeWorksheet, LeavesAnEmptyWorksheetEmpty) {
    const TRun run = Compute({});
    EXPECT_FALSE(run.Raised);
    EXPECT_TRUE(run.Lines.empty());
}
