#pragma once

// Formula texts built by repetition, for the tests of the limits, of long lines and of where an
// error lies.

#include <cstddef>
#include <string>
#include <string_view>

namespace quenmar::test_support {

// Piece written Count times.
inline std::string Repeat(std::string_view Piece, std::size_t Count) {
    std::string text;
    text.reserve(Piece.size() * Count);
    for (std::size_t i = 0; i < Count; ++i) text += Piece;
    return text;
}

// Count operators between ones, "1+1+1" for "+" and 2: Count nested operations.
inline std::string Chain(std::string_view Operator, std::size_t Count) {
    return "1" + Repeat(std::string(Operator) + "1", Count);
}

// Inner inside Count of Open and Close, "SIN(SIN(0))" for "SIN(", "0", ")" and 2.
inline std::string Nested(std::string_view Open, std::string_view Inner, std::string_view Close,
                          std::size_t Count) {
    return Repeat(Open, Count) + std::string(Inner) + Repeat(Close, Count);
}

// A fully bracketed, balanced sum of 2^Depth ones: 2^(Depth-1) steps on its deepest level.
inline std::string BalancedSum(int Depth) {
    if (Depth == 0) return "1";
    const std::string half = BalancedSum(Depth - 1);
    return "(" + half + "+" + half + ")";
}

}  // namespace quenmar::test_support
