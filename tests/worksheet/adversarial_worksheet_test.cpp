// Hostile worksheets through the Compute command: huge names, huge sheets, zero bytes and bytes
// from 128 up. Each line computes by the rules or stops the command with its own error, and the
// user's text is never lost on the sheet.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "compute_run.h"
#include "names/name_table.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"
#include "support/child_process.h"
#include "support/memory_shortage.h"
#include "support/sanitizer_build.h"

using namespace quenmar;

namespace {

using test_support::Compute;
using test_support::TLines;
using test_support::TRun;

const std::string kSyntaxError = "Error parsing expression:\r";

}  // namespace

TEST(AdversarialWorksheet, NamesOfTenThousandCharactersAreStoredAndReadBack) {
    const struct {
        const char* shape;
        std::string name;
    } cases[] = {
        {"letters", std::string(9999, 'q') + "1"},
        // DIV and MOD inside a name must not split it, wherever they stand.
        {"holding DIV and MOD", "a" + std::string(4998, 'd') + "modiv" + std::string(4996, 'x')},
        {"underscores", std::string(10000, '_')},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.name.size(), 10000u);
        TParser parser;
        const TLines lines{c.name + " = 6", "2*" + c.name + "+1", c.name + "=" + c.name + "/2"};
        const TRun run = Compute(lines, parser);
        EXPECT_FALSE(run.Raised) << c.shape << ": " << run.Message.substr(0, 80);
        EXPECT_EQ(run.Lines, (TLines{lines[0] + " : 6", lines[1] + " : 13", lines[2] + " : 3"}))
            << c.shape;
        std::string upper = c.name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(parser.Variables().Contains(upper)) << c.shape;
    }
}

TEST(AdversarialWorksheet, AnUnknownLongNameReportsItselfAndStopsThere) {
    const std::string name(10000, 'n');
    TParser parser;
    const TRun run = Compute({"x=1 : 0", name + "*2 : 7", "y=2 : 9"}, parser);
    ASSERT_TRUE(run.Raised);
    EXPECT_EQ(run.Failed, 1u);
    EXPECT_TRUE(run.Message == kSyntaxError + std::string(10000, 'N') + "\r2")
        << run.Message.substr(0, 80);
    EXPECT_EQ(run.Lines, (TLines{"x=1 : 1", name + "*2", "y=2 : 9"}));
    EXPECT_EQ(parser.Y(), 0);
}

TEST(AdversarialWorksheet, AHundredThousandLinesEachGetTheirResult) {
    // Sanitiser builds run many times slower and check a tenth of the lines; the normal build
    // checks them all.
#ifdef QUENMAR_UNDER_SANITIZER
    const std::size_t count = 10000;
#else
    const std::size_t count = 100000;
#endif
    TLines lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Every tenth line is a comment, and each computed line reads the one before it.
        lines.push_back(i % 10 == 9 ? "/ step " + std::to_string(i) + ": note" : "n=n+1 : old");
    }
    TParser parser;
    parser.AssignVariable("N", 0);
    const TRun run = Compute(lines, parser);
    ASSERT_FALSE(run.Raised) << run.Message;
    ASSERT_EQ(run.Lines.size(), count);
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string expected = i % 10 == 9 ? "/ step " + std::to_string(i) + ": note"
                                                 : "n=n+1 : " + std::to_string(++n);
        ASSERT_EQ(run.Lines[i], expected) << "line " << i;
    }
    const auto* cell = parser.Variables().Find("N");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(**cell, static_cast<double>(n));
    EXPECT_EQ(n, count / 10 * 9);
}

TEST(AdversarialWorksheet, ZeroBytesAreControlCharactersThatCleanUpRemoves) {
    const std::string zeros(1000, '\0');
    const TRun run = [&] {
        TParser parser;
        return Compute({zeros, zeros + "1" + zeros + "+2" + zeros + " : 0", "x" + zeros + "=4"},
                       parser);
    }();
    EXPECT_FALSE(run.Raised) << run.Message;
    EXPECT_EQ(run.Lines,
              (TLines{zeros, zeros + "1" + zeros + "+2" + zeros + " : 3", "x" + zeros + "=4 : 4"}));
}

TEST(AdversarialWorksheet, HighBytesInNamesAndNumbersFailWithTheTextAsWritten) {
    // Bytes from 128 up are kept by the clean-up and never upper-cased: they are no letters.
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"x\xe9=5", "X\xe9"},
        {"\xc9=1", "\xc9"},
        {"\xe9+1", kSyntaxError + "\xe9\r1"},
        {"\xff", kSyntaxError + "\xff"},
        {"1\xb2", kSyntaxError + "1\xb2"},
        {"2.5\xa0", kSyntaxError + "2.5\xa0"},
        // The argument was written before it failed, the second operand never was.
        {"sin(\x80)", kSyntaxError + "\x80\r "},
        {"1e\xb9", kSyntaxError + "1E\xb9"},
    };
    for (const auto& c : cases) {
        TParser parser;
        const TRun run = Compute({"x=1", c.line + " : 5", "x=2 : 7"}, parser);
        EXPECT_TRUE(run.Raised) << c.line;
        EXPECT_EQ(run.Failed, 1u) << c.line;
        EXPECT_EQ(run.Message, c.message) << c.line;
        EXPECT_EQ(run.Lines, (TLines{"x=1 : 1", c.line, "x=2 : 7"}));
        EXPECT_EQ(parser.X(), 1) << c.line;
    }
}

TEST(AdversarialWorksheet, AFailingMegabyteLineIsKeptWhole) {
    // A bracket left open in a megabyte sum; the line keeps every byte, blanks included.
    std::string line = "x = (1";
    while (line.size() < (1u << 20)) line += " + 1";
    TParser parser;
    const TRun run = Compute({"y=3", line + " : 12", "x=5 : 6"}, parser);
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(run.Failed, 1u);
    EXPECT_EQ(run.Message, "Missing brackets in expression");
    EXPECT_TRUE(run.Lines[1] == line) << "the line lost bytes: " << run.Lines[1].size();
    EXPECT_EQ(run.Lines[2], "x=5 : 6");
    EXPECT_EQ(parser.X(), 0);
}

TEST(AdversarialWorksheet, RunningOutOfMemoryNamesTheLineItHappenedOn) {
#ifdef QUENMAR_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer's own memory use does not fit under a memory limit";
#else
    // The room left takes the short lines but neither the blank-stripped copy of ten million
    // letters nor the working memory of a compile of a million brackets.
    const struct {
        std::size_t failing;
        std::string line;
    } cases[] = {
        {4, std::string(10'000'000, 'Q')},
        {2, std::string(1'000'000, '(') + "1" + std::string(1'000'000, ')')},
    };
    for (const auto& c : cases) {
        TLines lines{"x=1", "y=2", "z=3", "x+y+z", "1"};
        lines[c.failing] = c.line;
        test::TChildConditions limited;
        limited.AddressSpace = test::AddressSpaceInUse() + (8ull << 20);
        const std::string answer = test::RunInChild(limited, [&]() -> std::string {
            TParser parser;
            std::size_t failed = 99;
            try {
                ComputeWorksheet(lines, parser, '.', &failed);
            } catch (const std::bad_alloc&) {
                return "out of memory on line " + std::to_string(failed) + " after \"" +
                       lines[c.failing - 1] + "\"";
            }
            return "no shortage";
        });
        EXPECT_EQ(answer, "out of memory on line " + std::to_string(c.failing) + " after \"" +
                              (c.failing == 4 ? "x+y+z : 6" : "y=2 : 2") + "\"");
    }
#endif
}
