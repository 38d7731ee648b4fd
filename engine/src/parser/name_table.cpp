/*
 * Folds ASCII letters to upper case and orders, hashes and compares names on the folded bytes, so
 * "Rate" and "RATE" count as one name. Ordering, hash and equality share one fold and must change
 * together: names that compare equal have to hash alike.
 */
#include "quenmar/name_table.h"

#include <algorithm>
#include <cstdint>

namespace quenmar {

namespace {

// Bytes outside 'a' to 'z' pass unchanged, whatever the locale: 'a' (97) becomes 65, while a UTF-8
// byte such as 0xC3 stays as it is.
unsigned char UpperByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

std::string UpperCaseAscii(std::string_view Text) {
    std::string upper(Text);
    for (char& c : upper) c = static_cast<char>(UpperByte(c));
    return upper;
}

bool CaseInsensitiveLess::operator()(std::string_view Left, std::string_view Right) const noexcept {
    return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(),
                                        [](char l, char r) { return UpperByte(l) < UpperByte(r); });
}

std::size_t NameHash(std::string_view Name) noexcept {
    // FNV-1a over the upper-cased bytes, then a final mix: the index uses the low bits.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : Name) {
        hash ^= UpperByte(c);
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93ull;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash);
}

bool SameName(std::string_view Left, std::string_view Right) noexcept {
    return Left.size() == Right.size() &&
           std::equal(Left.begin(), Left.end(), Right.begin(),
                      [](char l, char r) { return UpperByte(l) == UpperByte(r); });
}

}  // namespace quenmar
