/*
 * Every comparison and hash here folds case through one byte helper, so order, equality and hash
 * agree on which names are the same. The table needs this: it probes by hash, then confirms by
 * comparing names.
 */
#include "names/name_table.h"

#include <algorithm>
#include <cstdint>

namespace quenmar {

namespace {

// Bytes from 128 up stay unsigned, so they sort after ASCII and miss the letter range; 'q' (113)
// gives 113 - 32 = 81, 'Q'.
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

bool TCaseInsensitiveLess::operator()(std::string_view Left,
                                      std::string_view Right) const noexcept {
    return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(),
                                        [](char l, char r) { return UpperByte(l) < UpperByte(r); });
}

// Must equal UpperNameHash of the folded name, since entries added under one hash are looked up
// with the other.
std::size_t NameHash(std::string_view Name) noexcept { return detail::HashName(Name, UpperByte); }

bool SameName(std::string_view Left, std::string_view Right) noexcept {
    // The size test comes first because std::equal takes no end for Right and would read past a
    // shorter one.
    return Left.size() == Right.size() &&
           std::equal(Left.begin(), Left.end(), Right.begin(),
                      [](char l, char r) { return UpperByte(l) == UpperByte(r); });
}

TNameMarks MarksOf(std::string_view UpperName) noexcept {
    TNameMarks marks;
    marks.HoldsOperator = UpperName.empty();
    const std::size_t size = UpperName.size();
    for (std::size_t i = 0; i < size; ++i) {
        switch (UpperName[i]) {
            case '(':
            case ')':
            case '+':
            case '-':
            case '*':
            case '/':
            case '^':
            case ',':
                marks.HoldsOperator = true;
                break;
            case 'D':
                // Near the end substr returns fewer than three characters, which cannot match;
                // "XDIVY" matches at i = 1.
                if (UpperName.substr(i, 3) == "DIV") marks.HoldsWord = true;
                break;
            case 'M':
                if (UpperName.substr(i, 3) == "MOD") marks.HoldsWord = true;
                break;
            default:
                break;
        }
    }
    return marks;
}

}  // namespace quenmar
