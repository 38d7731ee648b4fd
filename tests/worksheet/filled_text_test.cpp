// When a text counts as filled: the closing question and Save's file-name check.
#include "quenmar/worksheet/filled_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace quenmar;

// Checks two tests for emptiness: IsFilled compares the text with a single blank, by unsigned
// bytes, so a leading tab or line break makes it unfilled, while HoldsWorksheetText looks for a
// character other than blank, CR or LF.
TEST(FilledText, CountsAsFilledOnlyAboveASingleBlank) {
    const struct {
        std::string text;
        bool filled;
    } cases[] = {
        {"", false},
        {" ", false},
        {"\r\nx=1", false},
        {"\tx", false},
        {std::string(1, '\0') + "x", false},
        {"x", true},
        {"  ", true},
        {" \r\n", true},
        {"!", true},
        {"\x80", true},
        {"\xff", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFilled(c.text), c.filled) << c.text;
}

TEST(FilledText, HoldsWorksheetTextWhenAnythingButBlanksAndBreaksIsThere) {
    EXPECT_FALSE(HoldsWorksheetText(""));
    EXPECT_FALSE(HoldsWorksheetText(" \r\n \n\r  "));
    EXPECT_TRUE(HoldsWorksheetText("\r\nx=1"));
    // A tab is neither blank nor break here.
    EXPECT_TRUE(HoldsWorksheetText(" \t"));
    EXPECT_TRUE(HoldsWorksheetText(std::string(1, '\0')));
}
