// The limits a parser sets: the worksheet's by default, raised or lowered per parser with the
// same messages, and a maximum text length.
#include <gtest/gtest.h>
#include <pthread.h>

#include <optional>
#include <string>

#include "quenmar/parser.h"
#include "support/engine_text.h"
#include "support/formula_texts.h"

using namespace quenmar;
using test_support::BalancedSum;
using test_support::Chain;
using test_support::FaultOf;
using test_support::Nested;

namespace {

const std::string kNestings = "ETooManyNestings: Expression contains too many nestings";
const std::string kComplex = "EExpressionTooComplex: Expression is too complex";

// The fault of compiling Text under Limits, or its value.
std::string Outcome(const TCompileLimits& Limits, const std::string& Text) {
    TParser parser;
    parser.SetLimits(Limits);
    std::string value;
    const std::string fault = FaultOf([&] {
        parser.SetExpression(Text);
        value = std::to_string(static_cast<double>(parser.Value()));
    });
    return fault == "no fault" ? value : fault;
}

}  // namespace

TEST(CompileLimits, DefaultToTheWorksheetsTwentyLevelsAndFiftySteps) {
    const TParser parser;
    EXPECT_EQ(parser.Limits().MaxNestingLevel, 20);
    EXPECT_EQ(parser.Limits().MaxStepsPerLevel, 50);
    EXPECT_EQ(Outcome({}, Chain("+", 20)), "21.000000");
    EXPECT_EQ(Outcome({}, Chain("+", 21)), kNestings);
    EXPECT_EQ(Outcome({}, BalancedSum(6)), "64.000000");
    EXPECT_EQ(Outcome({}, BalancedSum(7)), kComplex);
}

// At each edge the allowed text compiles and the one a level deeper or a step wider fails with
// the worksheet's message: raised for long formulas, lowered for a stricter host.
TEST(CompileLimits, RaisedOrLoweredApplyExactlyWithTheSameMessages) {
    const TCompileLimits raised{1000, 10000};
    const TCompileLimits lowered{3, 2};
    struct Case {
        TCompileLimits limits;
        std::string allowed, value, refused, refusal;
    } cases[] = {
        {raised, Chain("+", 1000), "1001.000000", Chain("+", 1001), kNestings},
        {raised, Chain("-", 1000), "-999.000000", Chain("-", 1001), kNestings},
        {raised, Chain("*", 1000), "1.000000", Chain("/", 1001), kNestings},
        {raised, Chain("MOD", 1000), "0.000000", Chain("DIV", 1001), kNestings},
        {raised, Nested("SIN(", "0", ")", 1000), "0.000000", Nested("COS(", "0", ")", 1001),
         kNestings},
        {raised, Nested("-(", "1", ")", 1000), "1.000000", Nested("-(", "1", ")", 1001), kNestings},
        {raised, Nested("MAX(1,", "2", ")", 1000), "2.000000", Nested("MIN(1,", "2", ")", 1001),
         kNestings},
        {raised, Nested("1^(", "1", ")", 1000), "1.000000", Nested("1^(", "1", ")", 1001),
         kNestings},
        // 8192 steps on level 14 fit in 10,000; 16,384 on level 15 do not.
        {raised, BalancedSum(14), "16384.000000", BalancedSum(15), kComplex},
        {lowered, Chain("+", 3), "4.000000", Chain("+", 4), kNestings},
        {lowered, BalancedSum(2), "4.000000", BalancedSum(3), kComplex},
        {{1, 1}, "1+1", "2.000000", "-(1+1)", kNestings},
    };
    for (const Case& c : cases) {
        const std::string allowed = Outcome(c.limits, c.allowed);
        EXPECT_EQ(allowed, c.value) << c.allowed.substr(0, 40);
        EXPECT_EQ(Outcome(c.limits, c.refused), c.refusal) << c.refused.substr(0, 40);
    }
}

TEST(CompileLimits, RefuseALimitBelowOne) {
    TParser parser;
    EXPECT_THROW(parser.SetLimits({0, 50}), std::invalid_argument);
    EXPECT_THROW(parser.SetLimits({20, -1}), std::invalid_argument);
    EXPECT_EQ(parser.Limits().MaxNestingLevel, 20);
}

TEST(CompileLimits, AMaximumTextLengthRefusesLongerTextsFirst) {
    TCompileLimits limits;
    limits.MaxTextLength = 10;
    EXPECT_EQ(Outcome(limits, "1234567890"), "1234567890.000000");
    // Blanks count: the length is that of the text as set, looked at before anything else.
    const std::string refusal = "ETextTooLong: Expression is longer than 10 characters";
    EXPECT_EQ(Outcome(limits, " 1234567890"), refusal);
    EXPECT_EQ(Outcome(limits, "1+(2 3 4 5 6"), refusal);
    TParser parser;
    parser.SetLimits(limits);
    std::string seen;
    std::optional<TTextPiece> where;
    parser.OnParserError = [&](TCustomParser&, const Exception& Error) {
        seen = Error.Message;
        where = Error.Position;
        EXPECT_NE(dynamic_cast<const EMathParserError*>(&Error), nullptr);
    };
    parser.SetExpression(" 1234567890");
    EXPECT_EQ(seen, "Expression is longer than 10 characters");
    // The error lies in the whole text, its blanks included.
    EXPECT_EQ(where, (TTextPiece{0, 11}));
    EXPECT_EQ(parser.Value(), 0);
    EXPECT_EQ(parser.Expression(), " 1234567890");
}

namespace {

// Runs Work on a thread with a stack of StackBytes.
void OnSmallStack(std::size_t StackBytes, void (*Work)()) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackBytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* Argument) -> void* {
                      reinterpret_cast<void (*)()>(Argument)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(Work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

void CompileThousandLevels() {
    TParser parser;
    parser.SetLimits({100000, 100000});
    // A thousand levels of every shape, and far deeper chains and brackets: the compile walks
    // without recursing once per level, so a small stack holds it.
    for (const std::string& text :
         {Nested("SIN(", "X", ")", 1000), Nested("-(", "X", ")", 1000), Chain("+", 1000),
          Chain("-", 20000), Nested("MAX(X,", "1", ")", 1000), Nested("(", "1", ")", 200000),
          Nested("(1+", "1", ")", 5000)}) {
        parser.SetExpression(text);
        EXPECT_TRUE(parser.Steps() != nullptr);
        (void)parser.Value();
    }
}

}  // namespace

TEST(CompileLimits, ThousandLevelTextsCompileOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__)
    OnSmallStack(8u << 20, CompileThousandLevels);
#else
    OnSmallStack(1u << 20, CompileThousandLevels);
#endif
}
