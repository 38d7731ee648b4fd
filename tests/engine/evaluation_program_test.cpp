// Reading Value runs the block's evaluation form: routines that take the previous result from a
// register and pairs of steps run by one routine. Over random expressions and operand values,
// including the ones that fault or leave the quicker routines, it must give exactly what running
// the steps' own routines in list order gives, and raise the same fault.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "evaluate/evaluation_step.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

using namespace quenmar;

namespace {

// A parser whose evaluation form can be prepared again, with or without the fused routines.
class TPreparedParser : public TParser {
public:
    void Prepare(bool Fused) { detail::PrepareEvaluation(BlockOf(*FStepBlock), Fused); }
};

// A double's bits, or the fault's message.
struct TOutcome {
    std::uint64_t bits = 0;
    std::string fault;
    bool operator==(const TOutcome&) const = default;
};

// Result cells filled with a NaN before each reading, so that a routine that fails to store a
// result a later step reads cannot pass on the value of an earlier reading.
void PoisonResultCells(PCalcStep First) {
    for (PCalcStep step = First; step; step = step->Next)
        if (step->Kind >= skNegate) *step->Dest = std::numeric_limits<double>::quiet_NaN();
}

template <typename TRun>
TOutcome OutcomeOf(TRun Run) {
    try {
        return {std::bit_cast<std::uint64_t>(static_cast<double>(Run())), ""};
    } catch (const EMathError& error) {
        return {0, error.Message};
    }
}

// Random expressions over x, y and t from the operators and the functions that have routines of
// their own, with a few that do not; the compiler may refuse some, which are then skipped.
class TExpressionMaker {
public:
    explicit TExpressionMaker(std::uint64_t Seed) : FRandom(Seed) {}

    std::string Make(int Depth) {
        if (Depth == 0 || Pick(4) == 0) return Leaf();
        static const char* const binary[] = {"+", "-", "*", "/", "^"};
        static const char* const unary[] = {"SQRT", "SIN",   "COS",  "TAN", "ARCTAN", "EXP",
                                            "LN",   "LOG10", "LOG2", "SQR", "ABS",    "INT"};
        switch (Pick(4)) {
            case 0:
                return std::string(unary[Pick(std::size(unary))]) + "(" + Make(Depth - 1) + ")";
            case 1:
                return std::string(Pick(2) ? "MIN(" : "MAX(") + Make(Depth - 1) + "," +
                       Make(Depth - 1) + ")";
            default: {
                const std::string op = binary[Pick(std::size(binary))];
                if (op == "^") return "(" + Make(Depth - 1) + ")^" + Exponent();
                return "(" + Make(Depth - 1) + ")" + op + "(" + Make(Depth - 1) + ")";
            }
        }
    }

private:
    std::size_t Pick(std::size_t Count) {
        return std::uniform_int_distribution<std::size_t>(0, Count - 1)(FRandom);
    }
    std::string Leaf() {
        static const char* const leaves[] = {"x", "y", "t", "1", "2.5", "0.1", "3", "1E300"};
        return leaves[Pick(std::size(leaves))];
    }
    std::string Exponent() {
        static const char* const exponents[] = {"2",   "3",   "4", "5",  "40",
                                                "0.5", "1.5", "x", "-1", "-3"};
        return exponents[Pick(std::size(exponents))];
    }
    std::mt19937_64 FRandom;
};

// Operand values: ordinary ones, the ones where the quicker routines give way (zeros, signs,
// subnormals, the ends of the range) and random bit patterns.
double OperandValue(std::mt19937_64& Random) {
    static const double specials[] = {
        0.0,    -0.0,  1.0,    -1.0,   0.5,    3.0,       -2.5,
        1e-310, 1e300, -1e300, 1e-160, 0x1p63, 0x1p-1074, std::numeric_limits<double>::max()};
    const auto pick = Random() % 4;
    if (pick == 0) return specials[Random() % std::size(specials)];
    if (pick == 1) {
        const double value = std::bit_cast<double>(Random());
        return std::isfinite(value) ? value : 1.0;
    }
    return std::uniform_real_distribution<double>(-4, 4)(Random);
}

}  // namespace

TEST(EvaluationProgram, GivesWhatTheStepsOwnRoutinesGive) {
    TExpressionMaker maker(0x0E7A1u);
    std::mt19937_64 random(0xCE11u);
    int compiled = 0, faults = 0, mismatches = 0;
    for (int expression = 0; expression < 3000; ++expression) {
        TPreparedParser parser;
        const std::string text = maker.Make(4);
        try {
            parser.SetExpression(text);
        } catch (const EMathParserError&) {
            continue;
        }
        ++compiled;
        for (int values = 0; values < 20; ++values) {
            parser.SetX(OperandValue(random));
            parser.SetY(OperandValue(random));
            parser.SetT(OperandValue(random));
            PoisonResultCells(parser.Steps());
            const TOutcome expected = OutcomeOf([&] { return EvaluateSteps(parser.Steps()); });
            faults += !expected.fault.empty();
            for (const bool fused : {true, false}) {
                if (fused && !detail::HasFusedMultiplyAdd()) continue;
                parser.Prepare(fused);
                PoisonResultCells(parser.Steps());
                const TOutcome actual = OutcomeOf([&] { return parser.Value(); });
                if (actual == expected) continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << text << (fused ? " (fused)" : " (plain)")
                                  << " at x=" << std::hexfloat << parser.X() << " y=" << parser.Y()
                                  << " t=" << parser.T() << ": " << actual.fault << " "
                                  << std::bit_cast<double>(actual.bits) << " instead of "
                                  << expected.fault << " " << std::bit_cast<double>(expected.bits);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Enough of the random texts compile, and enough readings fault, for this to mean something.
    EXPECT_GT(compiled, 1500);
    EXPECT_GT(faults, 2000);
}

// A chain where every step reads the one before: pairs run all the way through, and a fault in
// either step of a pair stops the reading there.
TEST(EvaluationProgram, PairsStopAtTheFirstFault) {
    TParser parser;
    parser.SetExpression("((x+1)/y)*(x-3)");
    parser.SetX(1);
    parser.SetY(4);
    EXPECT_EQ(parser.Value(), -1);
    parser.SetY(0);
    EXPECT_THROW(parser.Value(), EZeroDivide);
    parser.SetX(1e308);
    parser.SetY(1e-308);
    EXPECT_THROW(parser.Value(), EOverflow);
    parser.SetX(-1);
    parser.SetY(0);
    EXPECT_THROW(parser.Value(), EInvalidOp);
}
