// Where a compile error lies: every error class that setting an expression can raise carries the
// piece its message names, in the text as it was given.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "quenmar/parser.h"
#include "support/engine_text.h"
#include "support/formula_texts.h"

namespace quenmar {
namespace {

using test_support::BalancedSum;
using test_support::ClassName;
using test_support::Repeat;

// Offset of the Nth (from 1) occurrence of Piece in Text.
std::size_t NthOffset(const std::string& Text, const std::string& Piece, int N) {
    std::size_t at = Text.find(Piece);
    while (--N > 0) at = Text.find(Piece, at + 1);
    return at;
}

struct TRaised {
    std::string Class;
    std::optional<TTextPiece> Position;
    std::string Message;
};

// What Action raises, or the class "none" when it raises nothing.
TRaised Raised(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& error) {
        return {ClassName(error), error.Position, error.Message};
    }
    return {"none", std::nullopt, ""};
}

TRaised CompileError(const std::string& Text) {
    TParser parser;
    return Raised([&] { parser.SetExpression(Text); });
}

TEST(ErrorPositions, EveryCompileErrorClassNamesItsPiece) {
    const std::string nestedSums = "1" + Repeat("+1", 21);
    const std::string nestedDifferences = "1" + Repeat("-1", 21);
    const std::string nestedCalls = Repeat("SIN(", 21) + "1" + Repeat(")", 21);
    const std::string wide = BalancedSum(7);
    struct Case {
        std::string text, errorClass;
        std::size_t offset, length;
    } cases[] = {
        {"RENT900", "ESyntaxError", 0, 7},
        {"  rent900 ", "ESyntaxError", 2, 7},
        // The search names the smallest piece it could not read: here the whole sum.
        {"1+Q*2", "ESyntaxError", 0, 5},
        {"1 + 2", "EExpressionHasBlanks", 1, 1},
        {"  1  +2 ", "EExpressionHasBlanks", 3, 2},
        {"(1+2", "EMissMatchingBracket", 0, 1},
        {"1+2))", "EMissMatchingBracket", 3, 1},
        {"((1)", "EMissMatchingBracket", 0, 1},
        {"(1)+(2", "EMissMatchingBracket", 4, 1},
        {")1+(2))", "EMissMatchingBracket", 0, 1},
        // The sum groups to the right, so its last "1+1" is 21 deep; the difference to the left.
        {nestedSums, "ETooManyNestings", nestedSums.size() - 3, 3},
        {nestedDifferences, "ETooManyNestings", 0, 3},
        {" " + nestedCalls, "ETooManyNestings", 1 + 4 * 20, 6},
        // 64 sums on the seventh level; the 51st, inside its brackets, is one too many.
        {wide, "EExpressionTooComplex", NthOffset(wide, "(1+1)", 51) + 1, 3},
        {"1E309", "EOverflow", 0, 5},
        {" 1+2*1E400", "EOverflow", 5, 5},
        {"2*-1E999+3", "EOverflow", 2, 6},
        {"X^3E9", "EInvalidOp", 2, 3},
        {"1+X^-3E9*2", "EInvalidOp", 4, 4},
        {"2E400DIV3", "EOverflow", 0, 5},
    };
    for (const Case& c : cases) {
        const TRaised raised = CompileError(c.text);
        EXPECT_EQ(raised.Class, c.errorClass) << c.text << ": " << raised.Message;
        ASSERT_TRUE(raised.Position.has_value()) << c.text;
        EXPECT_EQ(raised.Position->Offset, c.offset) << c.text;
        EXPECT_EQ(raised.Position->Length, c.length) << c.text;
    }
}

// The message of a syntax error names one piece, or two operands; the position covers exactly
// what it names.
TEST(ErrorPositions, ASyntaxErrorsPieceIsWhatItsMessageNames) {
    for (const std::string text : {"RENT900", "2**3", "1+)(", "XDIV", "---5", "MAX(1)", "SIN(1,2)",
                                   "1+2*Q-3", "(1)(2)", "SIN1"}) {
        const TRaised raised = CompileError(text);
        ASSERT_EQ(raised.Class, "ESyntaxError") << text;
        ASSERT_TRUE(raised.Position.has_value()) << text;
        const std::string named = text.substr(raised.Position->Offset, raised.Position->Length);
        const std::string header = ESyntaxError().Message + "\r";
        ASSERT_EQ(raised.Message.rfind(header, 0), 0u) << text;
        const std::string parts = raised.Message.substr(header.size());
        const std::size_t cut = parts.find('\r');
        // An operand the search never wrote shows as a blank and names nothing.
        if (cut != std::string::npos && parts.substr(cut + 1) == " ") {
            EXPECT_EQ(named, parts.substr(0, cut)) << text;
        } else if (cut == std::string::npos) {
            EXPECT_EQ(named, parts) << text;
        } else {
            const std::string first = parts.substr(0, cut), second = parts.substr(cut + 1);
            EXPECT_EQ(named.substr(0, first.size()), first) << text;
            EXPECT_EQ(named.substr(named.size() - second.size()), second) << text;
        }
    }
}

TEST(ErrorPositions, TheErrorHandlerSeesThePosition) {
    TParser parser;
    std::optional<TTextPiece> seen;
    parser.OnParserError = [&](TCustomParser&, const Exception& E) { seen = E.Position; };
    parser.SetExpression("1+(2");
    EXPECT_EQ(seen, (TTextPiece{2, 1}));
}

TEST(ErrorPositions, ABadNameLiesInTheNameGiven) {
    TParser parser;
    for (const std::string name : {"2x", "", "a b", "\xE9"}) {
        const TRaised raised = Raised([&] { parser.AssignVariable(name, 1); });
        EXPECT_EQ(raised.Class, "EBadName") << name;
        EXPECT_EQ(raised.Position, (TTextPiece{0, name.size()})) << name;
    }
}

TEST(ErrorPositions, FaultsWhileEvaluatingCarryNone) {
    TParser parser;
    for (const std::string text : {"1/0", "LN(-1)", "1DIV0", "1E300*1E300"}) {
        parser.SetExpression(text);
        const TRaised raised = Raised([&] { parser.Value(); });
        EXPECT_NE(raised.Class, "none") << text;
        EXPECT_FALSE(raised.Position.has_value()) << text;
    }
}

}  // namespace
}  // namespace quenmar
