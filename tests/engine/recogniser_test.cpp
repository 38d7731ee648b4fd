// The term recogniser: what each routine answers and what it leaves in its outputs, checked on
// the worked examples and against a literal backtracking search on many random texts.
#include "recognise/recogniser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "recogniser_fixture.h"
#include "recogniser_reference.h"
#include "support/engine_text.h"
#include "support/formula_texts.h"

using namespace quenmar;
using detail::TRecogniser;
using test_support::KindName;

namespace {

constexpr std::string_view kUntouched = "<untouched>";

// The routines by name, as the compiler and the whole-term test call them.
const std::vector<std::string> kRoutines = {"Whole",      "Bracketed", "Negation",    "Sum",
                                            "Difference", "Product",   "IntQuotient", "Remainder",
                                            "Quotient",   "Power",     "Call1",       "Call2"};

// Runs Routine on Text (a piece of the recogniser's root) and renders the answer, the outputs
// and the kind, or the fault that escaped.
std::string RunRoutine(TRecogniser& R, const std::string& Routine, std::string_view Text) {
    std::string_view out1 = kUntouched, out2 = kUntouched;
    TStepKind kind = skVariable;
    bool yes = false;
    try {
        if (Routine == "Whole") {
            out1 = Text;
            yes = R.IsWholeTerm(out1);
        } else if (Routine == "Bracketed")
            yes = R.RecogniseBracketed(Text, out1);
        else if (Routine == "Negation")
            yes = R.RecogniseNegation(Text, out1);
        else if (Routine == "Sum")
            yes = R.RecogniseSum(Text, out1, out2);
        else if (Routine == "Difference")
            yes = R.RecogniseDifference(Text, out1, out2);
        else if (Routine == "Product")
            yes = R.RecogniseProduct(Text, out1, out2);
        else if (Routine == "IntQuotient")
            yes = R.RecogniseIntQuotient(Text, out1, out2);
        else if (Routine == "Remainder")
            yes = R.RecogniseRemainder(Text, out1, out2);
        else if (Routine == "Quotient")
            yes = R.RecogniseQuotient(Text, out1, out2);
        else if (Routine == "Power")
            yes = R.RecognisePower(Text, out1, out2, kind);
        else if (Routine == "Call1")
            yes = R.RecogniseCall1(Text, out1);
        else if (Routine == "Call2")
            yes = R.RecogniseCall2(Text, out1, out2);
    } catch (const Exception& fault) {
        return "raises " + test_support::FaultText(fault);
    }
    return std::string(yes ? "yes" : "no") + " [" + std::string(out1) + "] [" + std::string(out2) +
           "] " + KindName(kind);
}

std::string RunLiteral(reference::TLiteralSearch& L, const std::string& Routine,
                       const std::string& Text) {
    std::string out1(kUntouched), out2(kUntouched);
    TStepKind kind = skVariable;
    bool yes = false;
    using S = reference::TLiteralSearch;
    try {
        if (Routine == "Whole") {
            out1 = Text;
            yes = L.WholeTerm(out1);
        } else if (Routine == "Bracketed")
            yes = L.Bracketed(Text, out1);
        else if (Routine == "Negation")
            yes = L.Negation(Text, out1);
        else if (Routine == "Sum")
            yes = L.Split(S::Sum, Text, out1, out2);
        else if (Routine == "Difference")
            yes = L.Split(S::Difference, Text, out1, out2);
        else if (Routine == "Product")
            yes = L.Split(S::Product, Text, out1, out2);
        else if (Routine == "IntQuotient")
            yes = L.Split(S::IntQuotient, Text, out1, out2);
        else if (Routine == "Remainder")
            yes = L.Split(S::Remainder, Text, out1, out2);
        else if (Routine == "Quotient")
            yes = L.Split(S::Quotient, Text, out1, out2);
        else if (Routine == "Power")
            yes = L.Power(Text, out1, out2, kind);
        else if (Routine == "Call1")
            yes = L.Call1(Text, out1);
        else if (Routine == "Call2")
            yes = L.Call2(Text, out1, out2);
    } catch (const Exception& fault) {
        return "raises " + test_support::FaultText(fault);
    }
    if (Routine == "Whole" && !yes) out1 = Text;
    return std::string(yes ? "yes" : "no") + " [" + out1 + "] [" + out2 + "] " + KindName(kind);
}

// The first class that accepts Text in the compiler's order, with its operands.
std::string Classify(TRecogniser& R, std::string_view Text) {
    if (R.FindVariable(Text)) return "variable";
    double value;
    if (R.ReadNumber(Text, value)) return "number " + std::to_string(value);
    for (const std::string routine : {"Negation", "Sum", "Difference", "Product", "IntQuotient",
                                      "Remainder", "Quotient", "Power", "Call1", "Call2"}) {
        const std::string outcome = RunRoutine(R, routine, Text);
        if (outcome.rfind("yes", 0) == 0) return routine + outcome.substr(3);
    }
    return "no term";
}

// Classify, or the fault that escaped it.
std::string ClassifyOrFault(TRecogniser& R, std::string_view Text) {
    try {
        return Classify(R, Text);
    } catch (const Exception& fault) {
        return "raises " + test_support::FaultText(fault);
    }
}

// Where the search can cut the expression into the pieces it asks about: after and before
// operators, inside brackets, at commas.
bool CanStartAPiece(const std::string& Text, std::size_t At) {
    return At == 0 || std::string_view("+-*/^(,").find(Text[At - 1]) != std::string_view::npos ||
           (At >= 3 &&
            (Text.compare(At - 3, 3, "DIV") == 0 || Text.compare(At - 3, 3, "MOD") == 0));
}

bool CanEndAPiece(const std::string& Text, std::size_t At) {
    return At == Text.size() ||
           std::string_view("+-*/^),").find(Text[At]) != std::string_view::npos ||
           Text.compare(At, 3, "DIV") == 0 || Text.compare(At, 3, "MOD") == 0;
}

class TRecogniserTest : public ::testing::Test {
public:
    test_support::TTables Tables;

    TRecogniser Make(const std::string& Text, bool Pascal = true,
                     detail::TRecogniserOptions Options = {},
                     TRecogniser::TMemory* Memory = nullptr) const {
        return TRecogniser(Text, Tables.Variables, Tables.Functions1, Tables.Functions2, Pascal,
                           Options, Memory);
    }
};

// The routine that answers yes for an operation of Kind.
std::string OperationName(TStepKind Kind) {
    switch (Kind) {
        case skNegate:
            return "Negation";
        case skAdd:
            return "Sum";
        case skSubtract:
            return "Difference";
        case skMultiply:
            return "Product";
        case skIntDivide:
            return "IntQuotient";
        case skModulo:
            return "Remainder";
        case skDivide:
            return "Quotient";
        case skIntPower:
        case skPower:
        case skSquare:
        case skCube:
        case skFourthPower:
            return "Power";
        case skFunction1:
            return "Call1";
        case skFunction2:
            return "Call2";
        default:
            return KindName(Kind);
    }
}

// Every routine on every piece of Text that the search could ask about answers, writes and
// raises as the literal search does, with the linear pass on and off, with and without the
// shortcuts, unwinding at every level; and the compiler's classification is the same throughout.
// Pieces, when given, counts the pieces compared, over the four ways.
void ExpectEveryPieceAsTheLiteralSearch(const TRecogniserTest& Test, const std::string& Text,
                                        bool Pascal, reference::TLiteralSearch& Literal,
                                        TRecogniser::TMemory* Kept, std::size_t* Pieces = nullptr) {
    std::string classified;
    TRecogniser passOff = Test.Make(Text, Pascal, {true, 400, false});
    for (const auto& [options, memory] :
         {std::pair{detail::TRecogniserOptions{true, 400, true}, Kept},
          std::pair{detail::TRecogniserOptions{false, 400, true}, Kept},
          std::pair{detail::TRecogniserOptions{true, 1, true}, Kept},
          std::pair{detail::TRecogniserOptions{true, 400, false}, Kept}}) {
        TRecogniser r = Test.Make(Text, Pascal, options, memory);
        const std::string classification = ClassifyOrFault(r, Text);
        if (classified.empty()) classified = classification;
        EXPECT_EQ(classification, classified) << Text;
        for (std::size_t start = 0; start < Text.size(); ++start) {
            if (!CanStartAPiece(Text, start)) continue;
            for (std::size_t end = start + 1; end <= Text.size(); ++end) {
                if (!CanEndAPiece(Text, end)) continue;
                if (Pieces) ++*Pieces;
                const std::string piece = Text.substr(start, end - start);
                const std::string_view view = std::string_view(Text).substr(start, end - start);
                // The compiler's question, where the pass knows the piece.
                TStepKind kind = skVariable;
                std::string_view out1 = kUntouched, out2 = kUntouched;
                if (r.RecogniseOperation(view, kind, out1, out2)) {
                    const std::string name = OperationName(kind);
                    ASSERT_EQ(name + " [" + std::string(out1) + "] [" + std::string(out2) + "] " +
                                  KindName(name == "Power" ? kind : skVariable),
                              ClassifyOrFault(passOff, view))
                        << piece << " in " << Text;
                }
                for (const std::string& routine : kRoutines) {
                    ASSERT_EQ(RunRoutine(r, routine, view), RunLiteral(Literal, routine, piece))
                        << routine << " on " << piece << " in " << Text
                        << (Pascal ? " fixed-dot" : " locale ") << DecimalSeparator()
                        << (options.LinearPass ? "" : " without the pass")
                        << (options.Shortcuts ? "" : " without shortcuts") << " nesting "
                        << options.MaxNesting;
                }
            }
        }
    }
}

class TSeparatorGuard {
public:
    explicit TSeparatorGuard(char Separator) : FSaved(DecimalSeparator()) {
        SetDecimalSeparator(Separator);
    }
    ~TSeparatorGuard() { SetDecimalSeparator(FSaved); }

private:
    char FSaved;
};

// ExpectEveryPieceAsTheLiteralSearch on each of Texts, under both separators and both readers,
// with one working memory kept throughout. Pieces, when given, counts the pieces compared.
template <typename TTexts>
void ExpectEveryTextAsTheLiteralSearch(const TRecogniserTest& Test, const TTexts& Texts,
                                       std::size_t* Pieces = nullptr) {
    TRecogniser::TMemory kept;
    for (const char separator : {'.', ','}) {
        TSeparatorGuard guard(separator);
        for (const bool pascal : {true, false}) {
            reference::TLiteralSearch literal(Test.Tables.Variables, Test.Tables.Functions1,
                                              Test.Tables.Functions2, pascal, separator);
            for (const auto& entry : Texts) {
                const std::string text(entry);
                ExpectEveryPieceAsTheLiteralSearch(Test, text, pascal, literal, &kept, Pieces);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace

TEST_F(TRecogniserTest, WorkedExamplesAreRecognisedAsDescribed) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"1+2*3", "Sum [1] [2*3] Variable"},
        {"A-B-C", "Difference [A-B] [C] Variable"},
        {"A/B/C", "Quotient [A/B] [C] Variable"},
        {"A-B+C", "Sum [A-B] [C] Variable"},
        {"A*B/C*D", "Product [A] [B/C*D] Variable"},
        {"A/B*C/D", "Product [A/B] [C/D] Variable"},
        {"-X*Y", "Product [-X] [Y] Variable"},
        {"-X^2", "Negation [X^2] [<untouched>] Variable"},
        {"-2^2", "Negation [2^2] [<untouched>] Variable"},
        {"(-2)^2", "Power [-2] [2] Square"},
        {"2^-3", "Power [2] [-3] IntPower"},
        {"X^0.5", "Power [X] [0.5] Power"},
        {"X^Y", "Power [X] [Y] Power"},
        {"X^(2)", "Power [X] [2] Power"},
        {"2^3^2", "no term"},
        {"A*-B", "no term"},
        {"A+-B", "no term"},
        {"A--B", "no term"},
        {"1/-X", "no term"},
        {"A*-2", "Product [A] [-2] Variable"},
        {"2--3", "Difference [2] [-3] Variable"},
        {"1DIV-2", "IntQuotient [1] [-2] Variable"},
        {"--5", "Negation [-5] [<untouched>] Variable"},
        {"---5", "no term"},
        {"1E-5+1", "Sum [1E-5] [1] Variable"},
        {"X-1E-5*2", "Difference [X] [1E-5*2] Variable"},
        {"1E+5+1", "Sum [1E+5] [1] Variable"},
        {"XMOD3", "Remainder [X] [3] Variable"},
        {"E", "variable"},
        {"E+1", "number 0.000000"},
        {"E3", "number 0.000000"},
        {"1+E+1", "Sum [1] [E+1] Variable"},
        {"E+1+1", "Sum [E] [1+1] Variable"},
        {"SIN(COS(EXP(-0.3)))", "Call1 [COS(EXP(-0.3))] [<untouched>] Variable"},
        {"MAX(MIN(1,2),3)", "Call2 [MIN(1,2)] [3] Variable"},
        {"MAX(1,2,3)", "no term"},
        {"SIN()", "no term"},
        {"X(2)", "no term"},
        {")X(", "no term"},
        {"(X)+(Y)", "Sum [X] [Y] Variable"},
        {"+5+3", "no term"},
        {"-5+3", "Sum [-5] [3] Variable"},
        {"XDIV", "no term"},
        {"X^2.0", "Power [X] [2.0] Square"},
        {"X^+2", "Power [X] [+2] Square"},
        {"X^E2", "Power [X] [E2] IntPower"},
        {"X^PI", "Power [X] [PI] Power"},
        {"X^3", "Power [X] [3] Cube"},
        {"X^4", "Power [X] [4] FourthPower"},
        {"X^1", "Power [X] [1] IntPower"},
        {"X^0", "Power [X] [0] IntPower"},
        {"-PI", "number -3.141593"},
        {"--PI", "Negation [-PI] [<untouched>] Variable"},
        {"7DIV2*2", "Product [7DIV2] [2] Variable"},
        {"6*5MOD4", "Product [6] [5MOD4] Variable"},
        {"A*(-B)", "Product [A] [-B] Variable"},
        {"2++3", "Sum [2] [+3] Variable"},
        {"+X", "no term"},
    };
    for (const Case& c : cases) {
        TRecogniser r = Make(c.text);
        EXPECT_EQ(Classify(r, c.text), c.expected) << c.text;
    }
}

TEST_F(TRecogniserTest, BracketsAreStrippedWhenTheInnerTextIsATerm) {
    struct Case {
        std::string text, routine, expected;
    } cases[] = {
        {"((X))", "Whole", "yes [X] [<untouched>] Variable"},
        {"((X))", "Bracketed", "yes [X] [<untouched>] Variable"},
        {"(X)+(Y)", "Bracketed", "no [X)+(Y] [<untouched>] Variable"},
        {"()", "Bracketed", "no [] [<untouched>] Variable"},
        {"X", "Bracketed", "no [<untouched>] [<untouched>] Variable"},
        {"SIN((X))", "Call1", "yes [X] [<untouched>] Variable"},
        {"MAX((1),((2)))", "Call2", "yes [1] [2] Variable"},
        {"-(X+Y)", "Negation", "yes [X+Y] [<untouched>] Variable"},
        {"-(X+Y", "Negation", "no [(X+Y] [<untouched>] Variable"},
    };
    for (const Case& c : cases) {
        TRecogniser r = Make(c.text);
        EXPECT_EQ(RunRoutine(r, c.routine, c.text), c.expected) << c.routine << " " << c.text;
    }
}

// A routine that answers no leaves what its last attempt wrote; the compiler's error message
// shows it.
TEST_F(TRecogniserTest, RefusingRoutinesLeaveTheirLastAttemptInTheOutputs) {
    struct Case {
        std::string text, routine, expected;
    } cases[] = {
        {"2+-X", "Sum", "no [2] [-X] Variable"},
        {"2+-X", "Difference", "no [2+] [X] Variable"},
        {"2^3^2", "Power", "no [2^3] [2] Variable"},
        {"MAX(1,2,3)", "Call2", "no [1,2] [2,3] Variable"},
        {"SIN()", "Call1", "no [] [<untouched>] Variable"},
        {"SIN(Z)", "Call1", "no [Z] [<untouched>] Variable"},
        {"+5+3", "Sum", "no [<untouched>] [<untouched>] Variable"},
        {"X+", "Sum", "no [<untouched>] [<untouched>] Variable"},
        {"(X)+Z", "Sum", "no [X] [Z] Variable"},
        {"XDIV", "IntQuotient", "no [X] [] Variable"},
        {"DIVX", "IntQuotient", "no [<untouched>] [<untouched>] Variable"},
        {"-Z", "Negation", "no [Z] [<untouched>] Variable"},
        {"Z", "Negation", "no [<untouched>] [<untouched>] Variable"},
        {"(1+2)*Z", "Product", "no [1+2] [Z] Variable"},
        {"(1+2)^Z", "Power", "no [1+2] [Z] Variable"},
        {"Z(1,2)", "Call2", "no [<untouched>] [<untouched>] Variable"},
        {"MAX(1,2", "Call2", "no [<untouched>] [<untouched>] Variable"},
        {"MAX(,1)", "Call2", "no [<untouched>] [<untouched>] Variable"},
        {"MAX(1,2,)", "Call2", "no [1] [2,] Variable"},
    };
    for (const Case& c : cases) {
        TRecogniser r = Make(c.text);
        EXPECT_EQ(RunRoutine(r, c.routine, c.text), c.expected) << c.routine << " " << c.text;
    }
}

TEST_F(TRecogniserTest, LiteralFaultsEscapeWhereTheLiteralIsRead) {
    struct Case {
        std::string text, routine, expected;
    } cases[] = {
        {"X^3E9", "Power", "raises EInvalidOp: Invalid floating point operation"},
        {"X^-2147483649", "Power", "raises EInvalidOp: Invalid floating point operation"},
        {"X^-2147483648.5", "Power", "yes [X] [-2147483648.5] Power"},
        {"X^2147483647", "Power", "yes [X] [2147483647] IntPower"},
        {"X^1E6000", "Power", "raises EInvalidOp: Invalid floating point operation"},
        {"1E309", "Whole", "raises EOverflow: Floating point overflow"},
        {"1E400DIV", "IntQuotient", "raises EOverflow: Floating point overflow"},
        // Read inside an attempt that fails on its other piece all the same.
        {"1E400+Z", "Sum", "raises EOverflow: Floating point overflow"},
        {"Z+1E400", "Sum", "no [Z] [1E400] Variable"},
        {"1E6000", "Whole", "yes [1E6000] [<untouched>] Variable"},
    };
    for (const Case& c : cases) {
        TRecogniser r = Make(c.text);
        EXPECT_EQ(RunRoutine(r, c.routine, c.text), c.expected) << c.routine << " " << c.text;
    }
}

TEST_F(TRecogniserTest, LocaleReaderChangesWhatIsANumber) {
    TSeparatorGuard comma(',');
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"MAX(1,5)", "Call2 [1] [5] Variable"},
        {"MAX(1,5,2)", "Call2 [1] [5,2] Variable"},
        {"1,5", "number 1.500000"},
        {"1E+5+1", "Sum [1E] [5+1] Variable"},
        {"1E400", "no term"},
        {"1E", "number 1.000000"},
    };
    for (const Case& c : cases) {
        TRecogniser r = Make(c.text, false);
        EXPECT_EQ(Classify(r, c.text), c.expected) << c.text;
    }
}

TEST_F(TRecogniserTest, AVariableNamedPiShadowsTheNumberButNotItsNegative) {
    double pi = 3;
    Tables.Variables.Add("PI", &pi);
    for (const std::string text : {"PI", "-PI"}) {
        TRecogniser r = Make(text);
        EXPECT_EQ(Classify(r, text), text == "PI" ? "variable" : "number -3.141593");
    }
}

// The engine's recogniser remembers answers, skips split points that cannot hold and answers
// deep pieces first; on every piece of many random texts that the search could ask about, it
// must answer, write and raise exactly as the literal search does, whichever of these it uses.
TEST_F(TRecogniserTest, MatchesTheLiteralSearchOnRandomTexts) {
    // Names holding DIV and MOD, which the split search must not take for operators.
    double mode = 9;
    Tables.Variables.Add("MODE", &mode);
    Tables.Functions1.Add("DIVA", test_support::TestSin);
    static const char* const tokens[] = {
        "MODE", "DIVA(", "XMOD", "E", "1", "2", "X", "E", "PI", "-", "-", "+", "+", "*", "/", "^",
        "(", "(", ")", ")", ",", "DIV", "MOD", "SIN(", "MAX(", "1E", "1E5", "E+1", "2.5", ".",
        "3E9", "1E400", "0",
        // Unknown names, and literals that overflow next to operators or letters.
        "Q", "ZZ", "2E308", "-1E400"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> tokenCount(1, 7), tokenIndex(0, std::size(tokens) - 1);
    // Working memory kept from one text to the next, as a compile keeps it, beside fresh memory.
    TRecogniser::TMemory kept;
    TRecogniser::TMemory* const fresh = nullptr;
    for (const char separator : {'.', ','}) {
        TSeparatorGuard guard(separator);
        for (const bool pascal : {true, false}) {
            reference::TLiteralSearch literal(Tables.Variables, Tables.Functions1,
                                              Tables.Functions2, pascal, separator);
            for (int sample = 0; sample < 600; ++sample) {
                std::string text;
                for (int n = tokenCount(random); n > 0; --n) text += tokens[tokenIndex(random)];
                for (const auto& [options, memory] :
                     {std::pair{detail::TRecogniserOptions{true, 400}, &kept},
                      std::pair{detail::TRecogniserOptions{true, 400}, fresh},
                      std::pair{detail::TRecogniserOptions{false, 400}, &kept},
                      std::pair{detail::TRecogniserOptions{true, 1}, fresh}}) {
                    TRecogniser r = Make(text, pascal, options, memory);
                    for (std::size_t start = 0; start < text.size(); ++start) {
                        if (!CanStartAPiece(text, start)) continue;
                        for (std::size_t end = start + 1; end <= text.size(); ++end) {
                            if (!CanEndAPiece(text, end)) continue;
                            const std::string piece = text.substr(start, end - start);
                            const std::string_view view =
                                std::string_view(text).substr(start, end - start);
                            for (const std::string& routine : kRoutines) {
                                ASSERT_EQ(RunRoutine(r, routine, view),
                                          RunLiteral(literal, routine, piece))
                                    << routine << " on " << piece << " in " << text
                                    << (pascal ? " fixed-dot" : " locale ") << separator
                                    << (options.Shortcuts ? "" : " without shortcuts")
                                    << " nesting " << options.MaxNesting
                                    << (memory ? " kept memory" : "");
                            }
                        }
                    }
                }
            }
        }
    }
}

// A random expression of the formula language, mostly well formed: Depth bounds the brackets.
// Now and then an operand is an unknown name or a literal that raises or reads a sign, and now
// and then a character is dropped or doubled, so that the texts also fail in every way.
std::string RandomExpression(std::mt19937& Random, int Depth) {
    static const char* const operands[] = {"1", "2", "X", "PI", "2.5", "1E5", "0", "Y", "4", ".5"};
    static const char* const odd[] = {"E", "XE", "1E-5", "3E9", "Q", "1E400", "2E308", "1E"};
    static const char* const operators[] = {"+", "-", "*", "/", "DIV", "MOD", "^", "+", "-", "*"};
    auto pick = [&](int Count) { return static_cast<int>(Random() % Count); };
    std::string text;
    const int count = (Depth > 1 ? 2 : 1) + pick(3);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += operators[pick(std::size(operators))];
        if (pick(5) == 0 && (i == 0 || pick(3) == 0)) text += '-';
        switch (Depth > 0 ? pick(6) : 0) {
            case 1:
                text += "(" + RandomExpression(Random, Depth - 1) + ")";
                break;
            case 2:
                text += (pick(2) ? "SIN(" : "COS(") + RandomExpression(Random, Depth - 1) + ")";
                break;
            case 3:
                text += "MAX(" + RandomExpression(Random, Depth - 1) + "," +
                        RandomExpression(Random, Depth - 1) + ")";
                break;
            default:
                text += pick(12) ? operands[pick(std::size(operands))] : odd[pick(std::size(odd))];
        }
    }
    if (pick(8) == 0 && !text.empty()) {
        const std::size_t at = Random() % text.size();
        if (pick(2))
            text.erase(at, 1);
        else
            text.insert(at, 1, text[at]);
    }
    return text;
}

// The linear pass answers every term of a plain text without a search, and every other piece
// through it: on each piece of many random expressions, with the pass on and off, every routine
// answers, writes and raises as the literal search does, and where the pass knows a term, the
// compiler's question gets the class and operands the routines give in the compiler's order.
TEST_F(TRecogniserTest, LinearPassMatchesTheLiteralSearchOnExpressions) {
    double mode = 9;
    std::mt19937 random(20261215);
    TRecogniser::TMemory kept;
    int known = 0, samples = 0;
    for (const bool wordNames : {false, true}) {
        // A name holding MOD: the pass then takes no DIV or MOD for an operator.
        if (wordNames) Tables.Variables.Add("MODE", &mode);
        for (const char separator : {'.', ','}) {
            TSeparatorGuard guard(separator);
            for (const bool pascal : {true, false}) {
                reference::TLiteralSearch literal(Tables.Variables, Tables.Functions1,
                                                  Tables.Functions2, pascal, separator);
                for (int sample = 0; sample < 400; ++sample) {
                    std::string text = RandomExpression(random, 2);
                    if (wordNames && sample % 3 == 0) text += "*MODE";
                    if (text.size() > 30 || text.empty()) continue;
                    ++samples;
                    TRecogniser passOff = Make(text, pascal, {true, 400, false}, &kept);
                    const std::string expected = ClassifyOrFault(passOff, text);
                    TRecogniser r = Make(text, pascal, {true, 400, true});
                    TStepKind kind = skVariable;
                    std::string_view out1 = kUntouched, out2 = kUntouched;
                    if (r.RecogniseOperation(text, kind, out1, out2)) {
                        ++known;
                        EXPECT_EQ(OperationName(kind) + " [" + std::string(out1) + "] [" +
                                      std::string(out2) + "] " +
                                      KindName(OperationName(kind) == "Power" ? kind : skVariable),
                                  expected)
                            << text;
                    }
                    ExpectEveryPieceAsTheLiteralSearch(*this, text, pascal, literal, &kept);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
    // The pass must have known a good share of the texts, or this test proves nothing about it.
    EXPECT_GT(known * 4, samples) << known << " of " << samples;
}

// Names holding DIV or MOD at their beginning, end, inside and whole, written where the word
// could be an operator and where it could not, beside brackets, calls, signs, letters and
// literals that raise, and the long-line shapes that once made the search grow with the square
// of the line, in short: every piece answers as the literal search does, both readers, the pass
// and the shortcuts on and off.
TEST_F(TRecogniserTest, NamesHoldingWordsAtEveryPositionMatchTheLiteralSearch) {
    double cells[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    Tables.Variables.Add("MODE", &cells[0]);   // beginning
    Tables.Variables.Add("DIVE", &cells[1]);   // beginning
    Tables.Variables.Add("AMOD", &cells[2]);   // end
    Tables.Variables.Add("XDIV", &cells[3]);   // end
    Tables.Variables.Add("XMODY", &cells[4]);  // inside
    Tables.Variables.Add("MOD", &cells[5]);    // whole
    // Names whose other letters are no names: beside their word they stand as unknown names.
    Tables.Variables.Add("QMODZ", &cells[6]);
    Tables.Variables.Add("ZDIV", &cells[7]);
    Tables.Functions1.Add("MODQ", test_support::TestSin);
    Tables.Functions1.Add("DIVA", test_support::TestSin);
    Tables.Functions2.Add("MAXMOD", test_support::TestMax);
    const auto repeat = [](const std::string& Piece, int Count) {
        std::string text;
        for (int i = 0; i < Count; ++i) text += Piece;
        return text;
    };
    std::vector<std::string> texts = {
        repeat("(MODE+1)+", 3) + "(MODE+1)",
        repeat("(DIVE-1)*", 3) + "(DIVE-1)",
        repeat("AMOD", 5) + "A",
        repeat("XDIV", 4) + "X",
        repeat("XDIV", 4) + "Y",
        "MODE+1",
        "MODEMODE",
        "MODMODMOD",
        "XMODMODE",
        "(X)MODE",
        "(X)MODMODE",
        "1E+MODE",
        "1E-DIVE*2",
        "-MODE+1",
        "2*-MODE",
        "MODIVE",
        "DIVA(MODE)",
        "MAXMOD(AMODA,XMODY)",
        "AMODAMOD(X)",
        "AMOD-1",
        "AMODMODE",
        "XMODYMODE",
        "XMODYMODXMODY",
        "MOD+MOD*MOD",
        "MODMOD",
        "XDIVY",
        // Unknown names between words that no name holds there, beside words a name may hold.
        repeat("QDIVY", 4) + "Q",
        "QMODIVQ",
        "QDIVMODE",
        "AMODQDIVQ",
        "QDIVXMODY+1E400",
        "1E400DIVQMOD2",
        "QDIVDIVA(1)",
        "DIVQ",
        "1+QMODZ*2",
        "QMODZDIVQ",
        "ZDIVQMODZ",
        "ZDIV-1",
        "QDIVMODQ(2)",
        "ZDIVZ",
        repeat("(", 4) + "MODE" + repeat(")", 4),
        repeat("(", 3) + "1E400+1)+1)+1)",
        "X*(Y-(X*(Y-(2E308))))",
        repeat("(", 3) + "X^1E10+1)+1)+1)",
        "SIN(SIN(SIN(1E400)))",
        "1+(((1E400)))",
        "2E308X2E308X",
        "1E400+1+1+AMODA",
    };
    const char* const operands[] = {"MODE", "DIVE",    "AMOD",  "XDIV", "XMODY",   "MOD",
                                    "A",    "X",       "E",     "1",    "1E400",   "Q",
                                    "E+1",  "DIVA(X)", "QMODZ", "ZDIV", "MODQ(1)", "Z"};
    const char* const operators[] = {"+", "-", "*", "/", "DIV", "MOD", "^", "", ""};
    std::mt19937 random(20261218);
    auto pick = [&](std::size_t Count) { return static_cast<std::size_t>(random() % Count); };
    for (int sample = 0; sample < 150; ++sample) {
        std::string text = pick(5) == 0 ? "(" : "";
        const std::size_t count = 2 + pick(4);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += operators[pick(std::size(operators))];
            text += operands[pick(std::size(operands))];
        }
        if (text[0] == '(') text += ")";
        texts.push_back(text);
    }
    std::size_t compared = 0;
    ExpectEveryTextAsTheLiteralSearch(*this, texts, &compared);
    if (HasFatalFailure()) return;
    std::printf("%zu texts, %zu pieces compared in four ways each\n", 4 * texts.size(), compared);
    // The linear pass reads these lines whole, so a long line of them is no search: a word where
    // an operand begins is part of a name, and a name written across a letter is no name there.
    for (const std::string& text :
         {texts[0], texts[1], texts[2], texts[3], std::string("XMODMODE"), std::string("MODE+1"),
          std::string("DIVA(MODE)"), std::string("DIVA(AMODA)")}) {
        TStepKind kind;
        std::string_view out1, out2;
        EXPECT_TRUE(Make(text, true).RecogniseOperation(text, kind, out1, out2)) << text;
    }
}

// Chains of every operator in which unknown names and literals that raise stand side by side, in
// brackets, calls and behind signs: a piece holding an unknown name is refused at once only where
// the search could not have read a literal that raises before it, so which literal raises first,
// and what a refusal leaves in the outputs, must stay those of the literal search.
TEST_F(TRecogniserTest, UnknownNamesBesideRiskyLiteralsMatchTheLiteralSearch) {
    // Names holding the operator words, which the pass reads as opaque where they may stand.
    double mode = 9, holding = 5;
    Tables.Variables.Add("MODE", &mode);
    Tables.Variables.Add("XMODY", &holding);
    static const char* const operands[] = {
        "1MODE",  "XMODY",   "2MODXMODY", "MODE",      "1",        "X",      "Q", "ZZ",
        "1E400",  "2E308X",  "3E9",       "1E-5",      "(Q)",      "-1E400", "E", "QE",
        "SIN(Q)", "(1E400)", "MAX(1,Q)",  "2.5",       "1",        "X",      "2", "Y",
        "(1-X)",  "QDIVQ",   "ZZMODIVQ",  "1E400MODQ", "QDIV2E308"};
    static const char* const operators[] = {"+", "-", "*", "/", "DIV", "MOD", "^", "+", "-"};
    std::mt19937 random(20261216);
    auto pick = [&](std::size_t Count) { return static_cast<std::size_t>(random() % Count); };
    TRecogniser::TMemory kept;
    // Texts holding an unknown name, and pieces of them that the pass knows: it reads through
    // the name, or the test proves nothing about that.
    int held = 0, samples = 0, knownBesideUnknown = 0;
    for (const char separator : {'.', ','}) {
        TSeparatorGuard guard(separator);
        for (const bool pascal : {true, false}) {
            reference::TLiteralSearch literal(Tables.Variables, Tables.Functions1,
                                              Tables.Functions2, pascal, separator);
            for (int sample = 0; sample < 200; ++sample) {
                std::string text = pick(4) == 0 ? "-" : "";
                const std::size_t count = 2 + pick(5);
                for (std::size_t i = 0; i < count; ++i) {
                    if (i > 0) text += operators[pick(std::size(operators))];
                    text += operands[pick(std::size(operands))];
                }
                ++samples;
                ExpectEveryPieceAsTheLiteralSearch(*this, text, pascal, literal, &kept);
                if (HasFatalFailure()) return;
                if (text.find('Q') == std::string::npos) continue;
                ++held;
                TRecogniser r = Make(text, pascal);
                for (std::size_t start = 0; start < text.size(); ++start) {
                    for (std::size_t end = start + 1; end <= text.size(); ++end) {
                        TStepKind kind;
                        std::string_view out1, out2;
                        knownBesideUnknown += r.RecogniseOperation(
                            std::string_view(text).substr(start, end - start), kind, out1, out2);
                    }
                }
            }
        }
    }
    EXPECT_GT(held * 2, samples) << held << " of " << samples;
    EXPECT_GT(knownBesideUnknown * 4, held) << knownBesideUnknown << " in " << held;
}

// Bracket groups nested with nothing at their own depth, which row W goes down in a loop without
// remembering the levels between: around a literal, a name, an unknown name, a literal that
// raises, nothing, an operation; groups side by side inside ("((1)(2))"), groups that do not
// close where they open, calls and operators beside the nest, and a nest whose inside the pass
// knows. Every piece is compared in every way, unwinding at every level included.
TEST_F(TRecogniserTest, BracketNestsMatchTheLiteralSearch) {
    const auto nest = [](const std::string& Inner, std::size_t Depth) {
        return test_support::Nested("(", Inner, ")", Depth);
    };
    const std::vector<std::string> texts = {
        nest("1", 6),
        nest("X", 5),
        nest("Q", 5),
        nest("1E400", 5),
        nest("", 6),
        nest("-3E9", 4),
        nest("1+X", 5),
        nest("(1)(2)", 3),
        nest("1)+(2", 3),
        nest("X)^(2", 3),
        nest("1)DIV(2", 3),
        "1+" + nest("1E400", 5),
        "2^" + nest("3E9", 4),
        "-" + nest("1E400", 4) + "*2",
        "SIN" + nest("1E400", 4),
        "MAX(" + nest("1", 3) + "," + nest("1E400", 3) + ")",
        nest("X*" + nest("Y-" + nest("2E308", 2), 2), 2),
        nest("1", 4) + "+" + nest("Q", 3),
        nest(nest("1", 3) + "+1", 3),
        std::string("(((1)") + ")",
        "((" + nest("1", 3),
        nest("1", 4) + ")",
    };
    std::size_t compared = 0;
    ExpectEveryTextAsTheLiteralSearch(*this, texts, &compared);
    EXPECT_GT(compared, 10000u);
}

// Texts where the pass must give way to the search, or where a search could read a term in
// two ways: signs inside literals ("E-1" reads as a number), negated powers of literals, signs
// after operators, chained powers, DIV and MOD inside runs, calls with the wrong arguments, a
// name that is a function of one and of two arguments, literals that raise, names holding DIV or
// MOD written in the text (a DIV or MOD elsewhere is still an operator), signs after an exponent
// letter.
TEST_F(TRecogniserTest, LinearPassGivesWayWhereTheSearchCouldChoose) {
    double holding = 5;
    Tables.Functions1.Add("BOTH", test_support::TestSin);
    Tables.Functions2.Add("BOTH", test_support::TestMax);
    Tables.Variables.Add("XMODY", &holding);
    Tables.Functions1.Add("DIVE", test_support::TestSin);
    static const char* const texts[] = {
        "1-E-1",
        "1*E-1",
        "2*X-E+1",
        "X^E-1",
        "E+1",
        "1+E",
        "-2^2",
        "-PI^2",
        "-X^2",
        "-(2)^2",
        "-2DIV3",
        "-X*Y",
        "(-1)",
        "MAX(-1,-X)",
        "SIN(-2^2)",
        "-SIN(X)^2",
        "-(X)",
        "2^3^2",
        "1+-2",
        "2^-X",
        "X*-1",
        "1--1",
        "--X",
        "MAX(1,2,3)",
        "SIN(1,2)",
        "MAX(1)",
        "X(2)",
        "XDIVY",
        "2MODIV3",
        "DIVX",
        "7DIV2*2",
        "6*5MOD4",
        "A/B*C/D",
        "A*B/C*D",
        "A-B+C-D+E",
        "(X)+(Y)",
        "((X))*((Y))",
        "1+2-3*4/5DIV6MOD7^2",
        "1E400+1",
        "X^3E9",
        "2^1E10",
        "X^(2)",
        "BOTH(1)",
        "BOTH(1,2)",
        "BOTH((1),(2))",
        "1.5,2",
        "(1)(2)",
        "1+(2",
        "1)+(2",
        "X^2.0",
        "2^X^",
        "1E5-1",
        // A start the pass reads alone, before what it cannot read.
        "1-2*X-Q",
        "1+2-1E400-3",
        "(1-2)-Q+1",
        "-2^2-X/2-Q",
        "1-2-3E9^2",
        "X*2+SIN(Q)",
        "1-X+2E308*2",
        "MAX(1,2)-(Q)",
        // Signs after operators: of literals only, and "-2^2" is a negation alone but a power of
        // -2 as an operand after an operator.
        "1*-2^2*3",
        "1+-2^2",
        "2^-3",
        "1--2-3",
        "X/-2/4",
        "2*-X",
        "1+-2E308",
        "3DIV-2MOD-1",
        "2^-3^2",
        "1*-(2)",
        "1--SIN(X)",
        // Names holding the operator words.
        "XMODY",
        "1+XMODY*2",
        "XMODYMOD2",
        "2MODXMODY",
        "XMODX-YMODXMODY",
        "2DIVXMODY",
        "DIVE(2)MOD3",
        "4DIVE(2)",
        "4DIVDIVE(2)",
        "XMODX",
        "2DIV3MOD4-XMODY",
        // Signs after an exponent letter: inside a literal where no term can end with the "E".
        "1E-5-1E-5",
        "1E+5+1E-5*2",
        "-1E-5-2",
        "X-1E-5",
        "1--1E-5",
        "2MOD1E-5",
        "XMOD1E-5",
        "1E-5DIV2",
        "2^1E-5",
        "1E-5^2",
        "1E-5E-5",
        "1E-",
        "1E-X",
        "1E-500-1",
        "1-1E+400-1",
        "1E-5-2E-(3)",
        "SIN(1E-5)-1.5E+2",
        "2.E-1-.5E+1",
        // A sign after a term ending in "E" is an operator where no literal spans it.
        "E+E+E",
        "E-E*2",
        "-E+E",
        "1+-E-2",
        "XE-1",
        "E+5",
        "E+1E400",
        "2MODE+5",
        "EDIVE+5MOD2",
        "X^E+1",
        "MAX(E,E-E)",
        // Blanks belong to the literal under the locale reader: before its sign,
        "1+ +1",
        "1E+ +1",
        "Q+ -1*\t+2",
        // and after an exponent without digits, or a literal's last digit.
        "1*1*1*1*11E+ *1",
        "1+1+11E- +1",
        "2*1E+5 *3-1",
        "1* -2*3",
        "1+2^ 3E9-1",
        "1-2^3E9 -1",
    };
    ExpectEveryTextAsTheLiteralSearch(*this, texts);
}

// The long-line shapes that once grew with the square of the line, at a size the search without
// shortcuts still answers quickly: every routine on the whole line answers, writes and raises the
// same with the shortcuts and the unwinding on or off, under both readers.
TEST_F(TRecogniserTest, LongLineShapesAnswerAsWithoutShortcuts) {
    double mode = 9;
    Tables.Variables.Add("MODE", &mode);
    const auto repeat = [](const std::string& Piece, int Count) {
        std::string text;
        for (int i = 0; i < Count; ++i) text += Piece;
        return text;
    };
    const std::vector<std::string> shapes = {
        repeat("E+", 60) + "E",
        repeat("1E-5-", 60) + "1",
        repeat("1+", 40) + "Q+1E400+" + repeat("1+", 40) + "1",
        repeat("1*", 40) + "Q*2E308X*" + repeat("1*", 40) + "1",
        repeat("1+", 80) + "Q+1E400",
        "Z+(1E400)" + repeat("-1", 80),
        // A risky literal in brackets, whose group is cut out whole or not at all by the cuts
        // around it, or stands beside other brackets, in a call or behind a sign.
        "Z*(1E400)" + repeat("-1", 30) + "+(2)",
        "Z-(-1E400)" + repeat("*1", 30),
        "Z+(2+1E400)^2" + repeat("-1", 30),
        "(1)+(2+1E400)" + repeat("-1", 30),
        "Z+((1E400))" + repeat("/1", 30),
        "SIN(1E400)" + repeat("-1", 30),
        "Z+(1E400" + repeat("-1", 30) + ")",
        "1^(3E9)" + repeat("-X", 30),
        repeat("-1", 30) + "+(1E400)DIV2",
        repeat("1-", 40) + "1E400-" + repeat("1-", 40) + "1",
        // A "-" before the literal that is binary, or a sign, or a negation's.
        repeat("1-", 30) + "-1E400-" + repeat("1-", 30) + "1",
        repeat("1*", 30) + "-1E400-" + repeat("1/", 30) + "1",
        "-1E400" + repeat("-1", 40),
        repeat("1-", 30) + "(-1E400)-" + repeat("1*", 30) + "1",
        repeat("1DIV", 20) + "-3E9^2-" + repeat("1-", 20) + "1",
        repeat("1+", 60) + "-1E400^2*" + repeat("X/", 30) + "1",
        repeat("1E-1*", 30) + "1",
        repeat("2^", 20) + "3E9+" + repeat("X-", 20) + "Q",
        // An unknown name before, after or beside a literal that raises, which of them the search
        // meets first deciding between a refusal and the fault; a word a name may hold.
        repeat("1+", 30) + "1E400+Q+" + repeat("1-", 30) + "1",
        repeat("1-", 30) + "Q-1E400-" + repeat("1-", 30) + "1",
        repeat("1*", 30) + "1E400*Q" + repeat("/1", 30),
        repeat("1*", 30) + "1E400*Q*" + repeat("1*", 30) + "1",
        repeat("X*", 30) + "(1-X)*2-1E400",
        repeat("X+", 30) + "2*(1+X)+1E400",
        repeat("1+", 30) + "(Q+1E400)*" + repeat("1+", 30) + "1",
        repeat("1-", 30) + "SIN(Q)-MAX(1,1E400)" + repeat("-1", 30),
        repeat("1/", 30) + "Q^3E9" + repeat("*1", 30),
        repeat("1MOD", 30) + "1MODE",
        repeat("1MOD", 30) + "1MODE+Q+1E400",
        "1E400" + repeat("+1", 30) + "+Q",
        // Plain lines, which the linear pass reads whole.
        repeat("1+", 60) + "1",
        repeat("(1-X)*", 30) + "2" + repeat("-X/2DIV3", 20),
        "-2^2" + repeat("+SIN(-X)^2-MAX(1,-2)", 10),
        repeat("(", 30) + "-1" + repeat(")*2", 30),
        // Bracket nests, which row W goes down in a loop.
        repeat("(", 900) + repeat(")", 900),
        "1+" + repeat("(", 900) + "1E400" + repeat(")", 900),
        repeat("(", 900) + "X" + repeat(")", 900) + "^2",
        repeat("(", 450) + "1)+(" + repeat(")", 450),
    };
    for (const bool pascal : {true, false}) {
        for (const std::string& text : shapes) {
            std::string plain;
            for (const detail::TRecogniserOptions options :
                 {detail::TRecogniserOptions{false, 1000000}, detail::TRecogniserOptions{true, 400},
                  detail::TRecogniserOptions{true, 1}, detail::TRecogniserOptions{false, 1}}) {
                TRecogniser r = Make(text, pascal, options);
                std::string answers;
                for (const std::string& routine : kRoutines)
                    answers += RunRoutine(r, routine, text) + "\n";
                if (plain.empty())
                    plain = answers;
                else
                    EXPECT_EQ(answers, plain) << text << (pascal ? " fixed-dot" : " locale")
                                              << (options.Shortcuts ? "" : " without shortcuts")
                                              << " nesting " << options.MaxNesting;
            }
        }
    }
}
