// The error display's text, its line breaks and the terms it cuts.
#include "quenmar/worksheet/error_display.h"

#include <gtest/gtest.h>

#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

using quenmar::ErrorDisplayText;
using quenmar::WithLineFeeds;

// Covers the steps that turn an exception into display text. ShownMessage shortens the terms
// quoted in an engine error, going by the exception's class; ErrorDisplayText closes a message
// with a period where its last character calls for one; WithLineFeeds turns the engine's carriage
// returns into line feeds. CompileError supplies real engine messages by letting the parser reject
// a text.
TEST(ErrorDisplayText, AppendsAPeriodOnlyAfterACharacterAbovePeriod) {
    const struct {
        std::string message, shown;
    } cases[] = {
        {"", ""},
        {"1X", "1X."},
        {"Division by zero", "Division by zero."},
        {"Error parsing expression:\rQ\r1", "Error parsing expression:\rQ\r1."},
        {"Error parsing expression:", "Error parsing expression:."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"f(x)", "f(x)"},
        {"trailing ", "trailing "},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"A", "A."},
        {"0", "0."},
        {"\xe9", "\xe9."},
        {"tab\t", "tab\t"},
    };
    // The last byte is compared with the period, code 46: ")" is 41 and gets none, "/" is 47 and
    // gets one. The byte 0xe9 gets one too, so the comparison has to be unsigned.
    for (const auto& c : cases) EXPECT_EQ(ErrorDisplayText(c.message), c.shown) << c.message;
}

TEST(WithLineFeeds, TurnsEveryCarriageReturnAndItsPairIntoOneLineFeed) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Error parsing expression:\rQ\r1.", "Error parsing expression:\nQ\n1."},
        {"a\r\nb", "a\nb"},
        {"a\r\rb\r", "a\n\nb\n"},
        {"a\n\rb", "a\n\nb"},
        {"no breaks", "no breaks"},
        {"", ""},
    };
    // In "a\n\rb" the line feed stands before the carriage return, which is not a pair, so each
    // makes its own break.
    for (const auto& c : cases) EXPECT_EQ(WithLineFeeds(c.text), c.shown) << c.text;
}

namespace {

// The error the engine raises for Text set as an expression.
quenmar::Exception CompileError(const std::string& Text) {
    quenmar::TParser parser;
    try {
        parser.SetExpression(Text);
    } catch (const quenmar::Exception& error) {
        return error;
    }
    // This text lacks the syntax error's heading, so the check for the heading fails if a text
    // compiles after all.
    return quenmar::Exception("compiled");
}

}  // namespace

TEST(ShownMessage, CutsEveryQuotedTermAfter200CharactersAndKeepsTheEngineMessageWhole) {
    const std::string q200(200, 'Q'), z300(300, 'Z'), cut = "\xE2\x80\xA6";
    const std::string heading = "Error parsing expression:\r";
    const struct {
        std::string text, shown;
    } cases[] = {
        {q200, heading + q200},
        {q200 + "Q", heading + q200 + cut},
        {"X+" + z300, heading + "X\r" + std::string(200, 'Z') + cut},
        {q200 + "Q+" + z300, heading + q200 + cut + "\r" + std::string(200, 'Z') + cut},
        {"X+" + q200, heading + "X\r" + q200},
        {"SIN()", heading + "\r "},
    };
    for (const auto& c : cases) {
        const quenmar::Exception error = CompileError(c.text);
        ASSERT_TRUE(error.Message.starts_with(heading)) << error.Message;
        // CompileError returns a plain Exception by value, which loses the derived class; the
        // message is wrapped in ESyntaxError again because ShownMessage cuts by class. Each term
        // has its own limit: 201 Qs become 200 and the ellipsis, exactly 200 stay whole.
        EXPECT_EQ(quenmar::ShownMessage(quenmar::ESyntaxError(error.Message)), c.shown) << c.text;
    }
    // The engine's own exception, caught as the program catches it, keeps every character.
    try {
        quenmar::TParser parser;
        parser.SetExpression("X+" + z300);
        FAIL() << "no syntax error";
    } catch (const quenmar::Exception& error) {
        EXPECT_EQ(error.Message, heading + "X\r" + z300);
        EXPECT_EQ(quenmar::ShownMessage(error), heading + "X\r" + std::string(200, 'Z') + cut);
    }
}

TEST(ShownMessage, CutsABadNameAndLeavesOtherMessagesWhole) {
    const std::string name = "1" + std::string(300, 'A');
    try {
        quenmar::TParser parser;
        parser.AssignVariable(name, 1);
        FAIL() << "no bad name";
    } catch (const quenmar::EBadName& error) {
        EXPECT_EQ(error.Message, name);
        EXPECT_EQ(quenmar::ShownMessage(error), name.substr(0, 200) + "\xE2\x80\xA6");
    }
    const std::string long200 = "1" + std::string(199, 'A');
    EXPECT_EQ(quenmar::ShownMessage(quenmar::EBadName(long200)), long200);
    const std::string path = "Cannot open file /" + std::string(400, 'p');
    // The third message has the heading of a syntax error but the plain class, and it must stay
    // whole: the class decides, not the text.
    for (const quenmar::Exception& error :
         {quenmar::Exception(path), quenmar::Exception(std::string(300, 'Q')),
          quenmar::Exception("Error parsing expression:\r" + std::string(300, 'Q'))}) {
        EXPECT_EQ(quenmar::ShownMessage(error), error.Message) << "not an engine term";
    }
}
