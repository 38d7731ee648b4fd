// Inputs the fuzz targets found, reduced to their shape: chains of literals with an exponent
// letter followed by a sign, where the sign may belong to the literal or split the text. The
// search once took seconds on them; they must keep giving the answers of the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "support/formula_texts.h"

using namespace quenmar;
using test_support::Repeat;

namespace {

// Restores the process-wide decimal separator when a test ends.
class TSeparatorGuard {
public:
    explicit TSeparatorGuard(char Separator) : FSaved(DecimalSeparator()) {
        SetDecimalSeparator(Separator);
    }
    ~TSeparatorGuard() { SetDecimalSeparator(FSaved); }
    TSeparatorGuard(const TSeparatorGuard&) = delete;
    TSeparatorGuard& operator=(const TSeparatorGuard&) = delete;

private:
    char FSaved;
};

enum class TOutcome { Value, SyntaxError, TooManyNestings, Overflow };

struct TCase {
    const char* Name;
    std::string Text;
    bool Pascal;
    TOutcome Expected;
    double Value = 0;
};

void Check(const TCase& C) {
    TSeparatorGuard separator('.');
    TParser parser;
    parser.SetPascalNumberformat(C.Pascal);
    parser.SetE(3);
    parser.AssignVariable("ONE", 1);
    try {
        parser.SetExpression(C.Text);
        ASSERT_EQ(C.Expected, TOutcome::Value) << C.Name << ": compiled";
        EXPECT_DOUBLE_EQ(static_cast<double>(parser.Value()), C.Value) << C.Name;
    } catch (const ESyntaxError&) {
        EXPECT_EQ(C.Expected, TOutcome::SyntaxError) << C.Name << ": syntax error";
    } catch (const ETooManyNestings&) {
        EXPECT_EQ(C.Expected, TOutcome::TooManyNestings) << C.Name << ": too many nestings";
    } catch (const EOverflow&) {
        EXPECT_EQ(C.Expected, TOutcome::Overflow) << C.Name << ": overflow";
    }
}

}  // namespace

// A sign after "<digits>E" is the exponent's only where digits end the literal; the locale
// reader also takes "1E" whole, so there the same sign may split.
TEST(FuzzRegression, SignsAfterAnExponentLetterSplitOnlyWhereNoLiteralHoldsThem) {
    const TCase cases[] = {
        {"exponent sign, fixed-dot", "1E-1*2", true, TOutcome::Value, 0.2},
        {"difference first, locale", "1E-1*2", false, TOutcome::Value, -1},
        {"exponent then sum, fixed-dot", "1E+1+1", true, TOutcome::Value, 11},
        {"empty exponent then sum, locale", "1E+5+1", false, TOutcome::Value, 7},
        {"sign before another literal, locale", "1E+1E+1", false, TOutcome::Value, 11},
        {"sign before another literal, fixed-dot", "1E+1E+1", true, TOutcome::SyntaxError},
        {"name ending in E", "2*ONE-1", true, TOutcome::Value, 1},
        {"variable E after MOD", "7MODE-1", true, TOutcome::Value, 0},
        {"variable E after DIV", "7DIVE+1", true, TOutcome::Value, 3},
        {"no name ends in XE", "XE-1", true, TOutcome::SyntaxError},
    };
    for (const TCase& c : cases) Check(c);
}

// The shapes of the slow inputs, at 10,000 characters.
TEST(FuzzRegression, LongChainsOfExponentSignsGiveTheRulesAnswer) {
    const TCase cases[] = {
        {"exponent-sign products ending in an unknown name, fixed-dot", Repeat("1E-1*", 2000) + "Q",
         true, TOutcome::SyntaxError},
        {"exponent-sign products, fixed-dot", Repeat("2E-1*", 2000) + "1", true,
         TOutcome::TooManyNestings},
        {"empty exponents ending in an unknown name, locale", Repeat("1E+", 3333) + "Q", false,
         TOutcome::SyntaxError},
        {"empty exponents, locale", Repeat("1E+", 3333) + "1", false, TOutcome::TooManyNestings},
        {"empty exponents, fixed-dot", Repeat("1E+", 3333) + "Q", true, TOutcome::SyntaxError},
    };
    for (const TCase& c : cases) Check(c);
}

// A literal beyond the double range raises only where the search reads it as a whole piece; the
// worksheet fuzz target met long lines of such literals that are never read so.
TEST(FuzzRegression, OverflowingLiteralsRaiseOnlyWhereTheSearchReadsThem) {
    const TCase cases[] = {
        {"read as the right operand", "1+1E400", true, TOutcome::Overflow},
        {"behind a left operand that fails", Repeat("X-", 5000) + "Q+1E400", true,
         TOutcome::SyntaxError},
        {"read after a long valid chain", Repeat("X-", 5000) + "1E400", true, TOutcome::Overflow},
    };
    for (const TCase& c : cases) Check(c);
}
