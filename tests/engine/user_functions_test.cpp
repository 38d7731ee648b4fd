// Functions a parser adds: their values and faults through the interpreter and the machine code,
// their names, and many of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine_code/machine_code.h"
#include "names/name_table.h"
#include "quenmar/parser.h"
#include "support/engine_text.h"

using namespace quenmar;
using test_support::FaultOf;

namespace {

// The ways a read can run: the interpreter, machine code after the tier's reads, machine code
// from the first read.
constexpr TMachineCodeUse kUses[] = {TMachineCodeUse::Off, TMachineCodeUse::Tiered,
                                     TMachineCodeUse::Immediate};

// A parser that tells whether its list runs machine code.
class TUserParser : public TParser {
public:
    bool HasMachineCode() const { return RunsMachineCode(BlockOf(*FStepBlock)); }
};

// Reads the parser's value as Use runs it: under Tiered, after the reads that turn it to machine
// code. The value as text, or the fault.
std::string ReadAs(TUserParser& Parser, TMachineCodeUse Use) {
    Parser.SetMachineCode(Use);
    Parser.SetExpression(Parser.Expression());
    if (Use == TMachineCodeUse::Tiered)
        for (std::uint32_t i = 0; i < detail::kMachineCodeThreshold; ++i) (void)FaultOf([&] {
                (void)Parser.Value();
            });
    std::string value;
    const std::string fault =
        FaultOf([&] { value = std::to_string(static_cast<double>(Parser.Value())); });
    return fault == "no fault" ? value : fault;
}

struct TBoom : std::runtime_error {
    TBoom() : std::runtime_error("boom") {}
};

}  // namespace

TEST(UserFunctions, OfOneAndTwoArgumentsReadAlikeOnEveryTier) {
    for (const TFunctionKind kind : {TFunctionKind::Plain, TFunctionKind::Pure}) {
        TUserParser parser;
        parser.AddFunction1("twice", [](long double X) { return 2 * X; }, kind);
        parser.AddFunction2("Hyp", [](long double X, long double Y) { return std::sqrt(X * X + Y * Y); },
                            kind);
        // Extended in, extended out, rounded once: 1/3 as the extended quotient of the argument.
        parser.AddFunction1("third", [](long double X) { return X / 3; }, kind);
        parser.AssignVariable("x", 3);
        struct Case {
            std::string text, value;
        } cases[] = {
            {"TWICE(x)", "6.000000"},
            {"twice(1)+hyp(x,4)*2", "12.000000"},
            {"HYP(TWICE(x),8)", "10.000000"},
            {"max(hyp(3,4),twice(2))", "5.000000"},
            {"THIRD(1)*3", "1.000000"},
        };
        for (const Case& c : cases) {
            parser.SetExpression(c.text);
            for (const TMachineCodeUse use : kUses)
                EXPECT_EQ(ReadAs(parser, use), c.value) << c.text << " on tier " << int(use);
        }
        parser.SetExpression("third(1)");
        EXPECT_EQ(static_cast<double>(parser.Value()), static_cast<double>(1.0L / 3));
    }
}

TEST(UserFunctions, PlainOnesRunOncePerReadBesidePureOnesInMachineCode) {
    TUserParser parser;
    int plainCalls = 0;
    parser.AddFunction1("plain", [&](long double X) { return ++plainCalls, X; });
    parser.AddFunction1("pure", [](long double X) { return X + 1; }, TFunctionKind::Pure);
    parser.SetExpression("plain(pure(x))");
    EXPECT_EQ(ReadAs(parser, TMachineCodeUse::Immediate), "1.000000");
    EXPECT_TRUE(parser.HasMachineCode());
    // A plain function runs once per read, whatever runs the list.
    plainCalls = 0;
    for (int i = 0; i < 10; ++i) (void)parser.Value();
    EXPECT_EQ(plainCalls, 10);
}

// A function's results pass the fault policy, and what it raises leaves the read from its own
// step: the steps before it ran, none after it did.
TEST(UserFunctions, FaultsLeaveTheReadFromTheirStepOnEveryTier) {
    for (const TFunctionKind kind : {TFunctionKind::Plain, TFunctionKind::Pure}) {
        TUserParser parser;
        std::vector<double> seen;
        parser.AddFunction1("rec", [&](long double X) { return seen.push_back(double(X)), X; });
        parser.AddFunction1(
            "boom",
            [](long double X) -> long double {
                if (X > 1) throw TBoom();
                if (X < -1) throw EZeroDivide();
                return X;
            },
            kind);
        parser.AddFunction1("nan", [](long double) { return std::numeric_limits<long double>::quiet_NaN(); },
                            kind);
        parser.AddFunction1("huge", [](long double X) { return X * 1e400L; }, kind);
        parser.AddFunction2("pick", [](long double X, long double) { return X; }, kind);
        struct Case {
            std::string text, outcome;
            std::vector<double> seen;
        } cases[] = {
            // List order: REC(2), then BOOM and REC(3) a level up, then REC(1) and the product.
            {"rec(1)+boom(rec(2))*rec(3)", "not an engine fault: boom", {2}},
            {"rec(1)+boom(rec(-2))*rec(3)", "EZeroDivide: Floating point division by zero", {-2}},
            {"rec(1)+boom(rec(1))*rec(3)", "4.000000", {1, 3, 1}},
            {"nan(x)", "EInvalidOp: Invalid floating point operation", {}},
            {"huge(1)", "EOverflow: Floating point overflow", {}},
            {"huge(0)", "0.000000", {}},
            {"pick(1E400DIV1,2)", "EOverflow: Floating point overflow", {}},
            // An infinite argument carries an infinite result, as the library's do.
            {"huge(1E6000)", "inf", {}},
            {"huge(-1E6000)", "-inf", {}},
            {"pick(-1/0,1)", "EZeroDivide: Floating point division by zero", {}},
        };
        for (const Case& c : cases) {
            const std::string compiled = FaultOf([&] { parser.SetExpression(c.text); });
            if (compiled != "no fault") {
                EXPECT_EQ(compiled, c.outcome) << c.text;
                continue;
            }
            for (const TMachineCodeUse use : kUses) {
                parser.SetMachineCode(use);
                parser.SetExpression(c.text);
                if (use == TMachineCodeUse::Tiered)
                    for (std::uint32_t i = 0; i < detail::kMachineCodeThreshold; ++i)
                        (void)FaultOf([&] { (void)parser.Value(); });
                // Twice: the list stays usable after a fault.
                for (int read = 0; read < 2; ++read) {
                    seen.clear();
                    std::string value;
                    const std::string fault = FaultOf(
                        [&] { value = std::to_string(static_cast<double>(parser.Value())); });
                    EXPECT_EQ(fault == "no fault" ? value : fault, c.outcome)
                        << c.text << " on tier " << int(use);
                    EXPECT_EQ(seen, c.seen) << c.text << " on tier " << int(use);
                }
            }
        }
    }
}

TEST(UserFunctions, NamesFollowTheRulesOfTheStandardOnes) {
    TParser parser;
    parser.AssignVariable("rate", 1);
    auto identity = [](long double X) { return X; };
    struct Case {
        std::string name, fault;
    } cases[] = {
        {"sin", "EDuplicateName: List does not allow duplicates (SIN)"},
        {"Max", "EDuplicateName: List does not allow duplicates (MAX)"},
        {"x", "EDuplicateName: List does not allow duplicates (X)"},
        {"RATE", "EDuplicateName: List does not allow duplicates (RATE)"},
        {"div", "EBadName: DIV"},
        {"Mod", "EBadName: MOD"},
        {"1f", "EBadName: 1F"},
        {"f(x)", "EBadName: F(X)"},
        {"a b", "EBadName: A B"},
        {"", "EBadName: "},
        {"mode", "no fault"},
        {"_f2", "no fault"},
        {"MODE", "EDuplicateName: List does not allow duplicates (MODE)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaultOf([&] { parser.AddFunction1(c.name, identity); }), c.fault) << c.name;
    // A name of one table is taken for the other too.
    EXPECT_EQ(FaultOf([&] { parser.AddFunction2("_F2", [](long double X, long double) { return X; }); }),
              "EDuplicateName: List does not allow duplicates (_F2)");
    parser.SetExpression("Mode(2)DIV_f2(1)");
    EXPECT_EQ(parser.Value(), 2);
    // Arity decides the table: a call with the other number of arguments is no call, refused as
    // SIN(1,2) is.
    const std::string refused = FaultOf([&] { parser.SetExpression("mode(1,2)"); });
    EXPECT_EQ(refused, "ESyntaxError: Error parsing expression:\r1,2\r ");
    EXPECT_EQ(refused, FaultOf([&] { parser.SetExpression("sin(1,2)"); }));
}

TEST(UserFunctions, ABareComponentTakesThemToo) {
    TCustomParser parser;
    parser.AddFunction1("neg", [](long double X) { return -X; });
    parser.SetExpression("NEG(NEG(2))");
    EXPECT_EQ(parser.Value(), 2);
}

// A compiled list calls its functions through their identities, which later additions leave
// alone, and many functions cost a compile nothing it does not look up.
TEST(UserFunctions, TenThousandAddedKeepEarlierListsWorking) {
    TUserParser parser;
    parser.AddFunction1("f0", [](long double X) { return X + 0; });
    parser.SetExpression("F0(1)*2");
    for (int i = 1; i < 10000; ++i) {
        parser.AddFunction1("f" + std::to_string(i), [i](long double X) { return X + i; });
        if (i % 2500 == 0) {
            EXPECT_EQ(parser.Value(), 2) << i;
        }
    }
    EXPECT_EQ(parser.Functions1().Count(), 24u + 10000u);
    parser.SetExpression("f9999(1)-F4321(1)+sin(0)");
    EXPECT_EQ(ReadAs(parser, TMachineCodeUse::Tiered), "5678.000000");
    EXPECT_EQ(parser.NamesRead().Functions, (std::vector<std::string>{"F9999", "F4321", "SIN"}));
}
