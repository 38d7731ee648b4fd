/*
 * Tests text for content by two different rules: two spaces count as filled, yet hold no worksheet
 * text.
 */
#include "quenmar/worksheet/filled_text.h"

namespace quenmar {

bool IsFilled(std::string_view Text) {
    if (Text.empty()) return false;
    const auto first = static_cast<unsigned char>(Text[0]);
    return first > ' ' || (first == ' ' && Text.size() > 1);
}

bool HoldsWorksheetText(std::string_view Text) {
    return Text.find_first_not_of(" \r\n") != std::string_view::npos;
}

}  // namespace quenmar
