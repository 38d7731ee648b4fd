#include "quenmar/worksheet/error_display.h"

namespace quenmar {

std::string ErrorDisplayText(std::string_view Message) {
    std::string text(Message);
    // A message that already ends in punctuation or a blank ('.', '!', ')', ' ') is left alone.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string WithLineFeeds(std::string_view Text) {
    std::string text;
    text.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r') {
            text += Text[i];
        } else if (i + 1 == Text.size() || Text[i + 1] != '\n') {
            text += '\n';
        }
    }
    return text;
}

}  // namespace quenmar
