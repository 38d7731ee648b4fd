/*
 * Prepares error messages for display in three independent steps: ShownMessage limits the length
 * of the terms quoted in a message, ErrorDisplayText closes it with a full stop, and WithLineFeeds
 * turns the CR separators into line feeds.
 */
#include "quenmar/worksheet/error_display.h"

namespace quenmar {

namespace {

void AppendShownTerm(std::string_view Term, std::string& Text) {
    if (Term.size() <= kLongestShownTerm) {
        Text += Term;
    } else {
        Text += Term.substr(0, kLongestShownTerm);
        Text += kCutTermMark;
    }
}

}  // namespace

std::string ShownMessage(const Exception& Error) {
    const std::string_view message = Error.Message;
    std::string text;
    if (dynamic_cast<const EBadName*>(&Error)) {
        AppendShownTerm(message, text);
        return text;
    }
    // "Error parsing expression:" and the terms, each after a CR.
    const std::string heading = ESyntaxError().Message + '\r';
    if (!dynamic_cast<const ESyntaxError*>(&Error) || !message.starts_with(heading))
        return Error.Message;
    text = heading;
    std::string_view terms = message.substr(heading.size());
    for (;;) {
        // Without a further CR, end is npos and substr takes the whole rest, so the last term is
        // shortened too before the return.
        const std::size_t end = terms.find('\r');
        AppendShownTerm(terms.substr(0, end), text);
        if (end == std::string_view::npos) return text;
        text += '\r';
        terms.remove_prefix(end + 1);
    }
}

// The comparison is by character code: a letter, digit or '?' gets the full stop, and an empty
// text stays empty.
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
            // A CR before a line feed is dropped, as that line feed is copied next.
            text += Text[i];
        } else if (i + 1 == Text.size() || Text[i + 1] != '\n') {
            text += '\n';
        }
    }
    return text;
}

}  // namespace quenmar
