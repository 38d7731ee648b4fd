// Task-file text: line breaks and every other byte.
#include "quenmar/worksheet/task_file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenmar;

namespace {

using TLines = std::vector<std::string>;

// The 254 byte values other than CR (13) and LF (10), in rising order, so the NUL and the values
// above 127 are in it and a split must return it as one line.
std::string AllBytesExceptLineBreaks() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) {
        if (c != '\r' && c != '\n') bytes += static_cast<char>(c);
    }
    return bytes;
}

}  // namespace

TEST(TaskFileText, BreaksLinesAtCrLfLoneLfAndLoneCr) {
    // Each row is checked three ways: splitting text, normalising it, and joining lines must
    // agree. CR before LF is one break, but LF before CR is two, so "\n\r" gives two empty lines.
    const struct {
        std::string text;
        TLines lines;
        bool endsWithBreak;
        std::string normalised;
    } cases[] = {
        {"", {}, false, ""},
        {"a", {"a"}, false, "a"},
        {"y=100\r\nz=x+y", {"y=100", "z=x+y"}, false, "y=100\r\nz=x+y"},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}, false, "a\r\nb\r\nc\r\nd"},
        {"a\r\n", {"a"}, true, "a\r\n"},
        {"a\n", {"a"}, true, "a\r\n"},
        {"a\r", {"a"}, true, "a\r\n"},
        {"\r\n", {""}, true, "\r\n"},
        {"\n\r", {"", ""}, true, "\r\n\r\n"},
        {"\r\r\n\n", {"", "", ""}, true, "\r\n\r\n\r\n"},
        {"a\r\n\r\nb", {"a", "", "b"}, false, "a\r\n\r\nb"},
        {std::string("a\0b\nc", 5),
         {std::string("a\0b", 3), "c"},
         false,
         std::string("a\0b\r\nc", 6)},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a SplitLines that left it unset would
        // fail.
        bool endsWithBreak = !c.endsWithBreak;
        EXPECT_EQ(SplitLines(c.text, &endsWithBreak), c.lines) << c.text;
        EXPECT_EQ(endsWithBreak, c.endsWithBreak) << c.text;
        EXPECT_EQ(NormaliseLineBreaks(c.text), c.normalised) << c.text;
        EXPECT_EQ(JoinLines(c.lines, c.endsWithBreak), c.normalised) << c.text;
    }
}

TEST(TaskFileText, JoinsLinesWithCrLfAndATrailingBreakOnlyWhenAsked) {
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, false), "y=100\r\nz=x+y");
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, false).size(), 12u);
    EXPECT_EQ(JoinLines({"y=100", "z=x+y"}, true), "y=100\r\nz=x+y\r\n");
    EXPECT_EQ(JoinLines({}, false), "");
    // No line and one empty line join to the same empty text; the trailing break tells them apart,
    // as {""} with it gives "\r\n".
    EXPECT_EQ(JoinLines({""}, false), "");
    EXPECT_EQ(JoinLines({"", ""}, false), "\r\n");
}

TEST(TaskFileText, KeepsEveryOtherByteValue) {
    const std::string bytes = AllBytesExceptLineBreaks();
    EXPECT_EQ(SplitLines(bytes), TLines{bytes});
    EXPECT_EQ(NormaliseLineBreaks(bytes + "\n" + bytes), bytes + "\r\n" + bytes);
}
