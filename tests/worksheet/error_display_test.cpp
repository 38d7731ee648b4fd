// The error display's text and its line breaks.
#include "quenmar/worksheet/error_display.h"

#include <gtest/gtest.h>

#include <string>

using quenmar::ErrorDisplayText;
using quenmar::WithLineFeeds;

TEST(ErrorDisplayText, AppendsAPeriodOnlyAfterACharacterAbovePeriod) {
    const struct {
        std::string message, shown;
    } cases[] = {
        {"", ""},
        {"1X", "1X."},
        {"Division by zero", "Division by zero."},
        {"Error parsing expression:\rQ\r1", "Error parsing expression:\rQ\r1."},
        {"Error parsing expression:", "Error parsing expression:."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"f(x)", "f(x)"},
        {"trailing ", "trailing "},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"A", "A."},
        {"0", "0."},
        {"\xe9", "\xe9."},
        {"tab\t", "tab\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

TEST(WithLineFeeds, TurnsEveryCarriageReturnAndItsPairIntoOneLineFeed) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Error parsing expression:\rQ\r1.", "Error parsing expression:\nQ\n1."},
        {"a\r\nb", "a\nb"},
        {"a\r\rb\r", "a\n\nb\n"},
        {"a\n\rb", "a\n\nb"},
        {"no breaks", "no breaks"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithLineFeeds(c.text), c.shown) << c.text;
}
