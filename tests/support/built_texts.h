#pragma once

// Long expression texts built by repetition, for the tests of the compiler, its limits and its
// error positions.

#include <cstddef>
#include <string>
#include <string_view>

namespace quenmar::test_support {

// Piece, Count times over.
inline std::string Repeat(std::string_view Piece, int Count) {
    std::string result;
    if (Count > 0) result.reserve(Piece.size() * static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) result += Piece;
    return result;
}

// Count operators between ones: Count nested operations.
inline std::string Chain(const std::string& Operator, int Count) {
    return "1" + Repeat(Operator + "1", Count);
}

// Inner inside Count of Open and Count of Close.
inline std::string Nested(const std::string& Open, const std::string& Inner,
                          const std::string& Close, int Count) {
    return Repeat(Open, Count) + Inner + Repeat(Close, Count);
}

// A fully bracketed, balanced sum of 2^Depth ones: 2^(Depth-1) steps on its deepest level.
inline std::string BalancedSum(int Depth) {
    if (Depth == 0) return "1";
    const std::string half = BalancedSum(Depth - 1);
    return "(" + half + "+" + half + ")";
}

}  // namespace quenmar::test_support
