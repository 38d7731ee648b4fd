// Function calls compiled by the parser component: any case, nesting, argument counts, faults.
#include <gtest/gtest.h>

#include <string>

#include "function_fixture.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

using namespace quenmar;
using namespace quenmar::test_support;

// Calls compiled by the parser component, written in any case, nested, and mixed with operators.
TEST(FunctionCalls, CompileToTheirRoutinesAndEvaluate) {
    // Some rows pin a convention as well as a value. Trunc(5.789) is 5, so the sum is 0 only if
    // Int(-5.7) cuts toward zero to -5; rounding down to -6 would give -1. LogN takes its base
    // first: LogN(10,100) is 2.
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"Ln(10)", 2.302585092994046},
        {"LogN(10,100)", 2},
        {"logn(2,POWER(2,10))", 10},
        {"IntPower(2,3)", 8},
        {"Power(2.1,3.4)", 12.460790720747172},
        {"sin(90*2*Pi/360)", 1},
        {"MAX(MIN(1,2),3)", 3},
        {"Min(1,2)-max(1,2)", -1},
        {"Trunc(5.789)+Int(-5.7)", 0},
        {"Sqr(4)+sqrt(4)", 18},
        {"sin(cos(exp(-0.3)))", 0.6727479204618587},
        {"ARG(-1,0)", 3.141592653589793},
        {"ph(1)", -2.696766213269815},
        {"ceil(-2.5)*floor(2.5)", -4},
        {"heav(0)+sign(-3)+zero(1E-300)", 1},
        {"cotan(1)*tan(1)", 1},
    };
    TParser parser;
    // One parser serves every row, so each text also has to replace the expression compiled before
    // it.
    for (const auto& c : cases) {
        const double result = Evaluate(parser, c.text);
        // One unit in the last place of slack, since the expected values are decimal literals and
        // the functions round.
        EXPECT_LE(UlpsApart(result, c.expected), 1)
            << c.text << " gave " << testing::PrintToString(result);
    }
}

// A name stands for one argument count only.
TEST(FunctionCalls, WrongArgumentCountsDoNotCompile) {
    // The parser is reused after each refusal, so a rejected text must not stop it from judging
    // the next.
    TParser parser;
    for (const char* text : {"ARG(1)", "LOGN(8)", "SIN(1,2)", "MAX(1,2,3)"})
        EXPECT_THROW(parser.SetExpression(text), ESyntaxError) << text;
}

TEST(FunctionCalls, FaultsLeaveTheReadingOfTheValue) {
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {"LN(0)", kZeroDivide},     {"ln(-1)", kInvalidOp},         {"SQRT(-1)", kInvalidOp},
        {"COTAN(0)", kZeroDivide},  {"TAN(1E19)", kInvalidOp},      {"PH(2E9)", kInvalidOp},
        {"EXP(710)", kOverflow},    {"SINH(-711)", kOverflow},      {"LOGN(0,-8)", kInvalidOp},
        {"LOGN(1,2)", kZeroDivide}, {"1+exp(-ln(0))", kZeroDivide}, {"SQR(1E200)", kOverflow},
    };
    TParser parser;
    for (const auto& c : cases) {
        // Set outside FaultOf: these texts must compile, and an exception here would fail the test
        // instead of counting as the expected fault.
        parser.SetExpression(c.text);
        EXPECT_EQ(FaultOf([&] { parser.Value(); }), c.fault) << c.text;
    }
}
