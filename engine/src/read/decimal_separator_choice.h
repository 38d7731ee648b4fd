#pragma once

namespace quenmar::detail {

// The separator for a locale whose decimal point is the character Point (a code point): the
// point itself when it is one Latin-1 character, the one-byte form results and literals use;
// "." for any other, whose encoded form would be several bytes (U+066B, the Arabic decimal
// separator) or nothing.
constexpr char SeparatorForPoint(char32_t Point) noexcept {
    return Point > 0 && Point <= 0xFF ? static_cast<char>(Point) : '.';
}

}  // namespace quenmar::detail
