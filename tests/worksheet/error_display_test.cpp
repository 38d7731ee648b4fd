// The error display's text and the application title.
#include "quenmar/worksheet/error_display.h"

#include <gtest/gtest.h>

#include <string>

using quenmar::ApplicationTitle;
using quenmar::ErrorDisplayText;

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

TEST(ApplicationTitle, TakesTheFileNameBeforeItsFirstPeriodInLowerCaseAfterTheFirst) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/local/bin/quenmar", "quenmar"},
        {"/opt/Quenmar/QUENMAR.EXE", "Quenmar"},
        {"./QuenMar.v2.bin", "Quenmar"},
        {"quenmar-compute", "quenmar-compute"},
        {"/path.with.dots/App", "App"},
        {"/folder/.hidden", ""},
        {"", ""},
        {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}
