// Which locale decimal points the engine takes as its separator.
#include <gtest/gtest.h>

#include "read/decimal_separator_choice.h"

using quenmar::detail::SeparatorForPoint;

TEST(DecimalSeparator, TakesOneLatin1CharacterAndFallsBackToAPointForAnyOther) {
    const struct {
        char32_t point;
        char separator;
    } cases[] = {
        {U'.', '.'},          {U',', ','},
        {U'\u00B7', '\xB7'},  // the middle dot: one byte in the worksheet's one-byte text
        {U'\u00FF', '\xFF'},  {U'\u066B', '.'},  // the Arabic decimal separator of ps_AF and fa_IR
        {U'\u0100', '.'},                        // the first character past Latin-1
        {U'\u2396', '.'},                        // the APL decimal separator
        {U'\U0001D7CE', '.'},                    // beyond the basic plane
        {U'\0', '.'},                            // a locale that names none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeparatorForPoint(c.point), c.separator) << static_cast<unsigned>(c.point);
    }
}
