#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quenmar {

// The limits a compile applies. The defaults are the worksheet's: at most 20 operations nested
// inside one another and 50 steps on one level of the operation tree, and no limit on the text's
// length beyond the engine's own. A parser that embeds the engine may raise the first two (the
// compile stays linear in the text and its stack bounded) or set a maximum text length.
struct TCompileLimits {
    // The deepest level a step may be filed on; a deeper one raises ETooManyNestings. At least 1.
    std::int32_t MaxNestingLevel = 20;
    // The most steps on one level; one more raises EExpressionTooComplex. At least 1.
    std::int32_t MaxStepsPerLevel = 50;
    // The longest text, in bytes as set, blanks included; a longer one raises ETextTooLong
    // before anything else is looked at.
    std::size_t MaxTextLength = std::numeric_limits<std::size_t>::max();
};

}  // namespace quenmar
