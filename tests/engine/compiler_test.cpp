// The expression compiler: the step lists it builds, its limits, its error messages and the
// cleanup after a failed compile.
#include "compile/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "recogniser_fixture.h"
#include "support/engine_text.h"
#include "support/formula_texts.h"

using namespace quenmar;
using test_support::BalancedSum;
using test_support::Chain;
using test_support::KindName;
using test_support::Nested;
using test_support::Repeat;

namespace {

// PI is recognised by exact equality, so a computed neighbour would print its digits. Ten
// significant digits keep 100000 and 1e-05 short, and an infinite value prints as inf.
std::string FormatNumber(double Value) {
    if (Value == M_PI) return "PI";
    if (Value == -M_PI) return "-PI";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", Value);
    return buffer;
}

// The fault's class and message, carriage returns shown as "|".
std::string Describe(const Exception& Fault) {
    std::string text = test_support::FaultText(Fault);
    std::replace(text.begin(), text.end(), '\r', '|');
    return text;
}
class TCompilerTest : public ::testing::Test {
protected:
    test_support::TTables Tables;

    // ReleaseStepList gets these addresses, in ascending order, to tell the variables' cells,
    // which the table goes on using, from the constants and result cells made for the list. The
    // table is read on each call, so a variable added by a test is included.
    std::vector<const double*> VariableCells() const {
        std::vector<const double*> cells;
        for (const auto& [name, cell] : Tables.Variables.Items()) cells.push_back(cell);
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Compiles Text and renders its list in list order: each step as Kind(operands; result),
    // operands named as variables, written as numbers, or as the result cells r1, r2, ...
    // numbered from the last step down, first operand first. Or the fault, described.
    std::string Compile(const std::string& Text, bool Pascal = true) {
        // A non-null value that is never dereferenced: a failed compile must overwrite it with
        // nullptr, which the handler's check could not show if steps started out null.
        PCalcStep steps = reinterpret_cast<PCalcStep>(1);
        try {
            BuildStepList(Text, Tables.Variables, Tables.Functions1, Tables.Functions2, Pascal,
                          steps);
        } catch (const Exception& fault) {
            EXPECT_EQ(steps, nullptr) << Text;
            return Describe(fault);
        }
        const std::string rendered = Render(steps);
        ReleaseStepList(steps, VariableCells());
        return rendered;
    }

    // Needs at least one step. Result cells are numbered by walking back from the last step, then
    // the steps are written in list order: for (1+2)*(3+4) the product gets r1, its first operand
    // r2 and its second r3, though the product is written last.
    std::string Render(PCalcStep First) const {
        std::vector<PCalcStep> list;
        for (PCalcStep step = First; step; step = step->Next) list.push_back(step);
        // A lone variable or number has no result cell: its Dest is its Arg1. A list that breaks
        // this rule is marked and so fails the comparison with the expected text.
        if (list.size() == 1 && list[0]->Kind == skVariable) {
            const PCalcStep only = list[0];
            return std::string("Variable(") + Operand(only->Arg1, {}) + ")" +
                   (only->Dest == only->Arg1 && !only->Arg2 ? "" : " malformed");
        }
        std::map<const double*, PCalcStep> producer;
        for (PCalcStep step : list) producer[step->Dest] = step;
        std::map<const double*, int> number;
        std::vector<const double*> pending = {list.back()->Dest};
        while (!pending.empty()) {
            const double* cell = pending.back();
            pending.pop_back();
            // The right side is evaluated before number[cell] adds its entry, as C++17 requires of
            // an assignment, so the first cell gets 0+1 = 1.
            number[cell] = static_cast<int>(number.size()) + 1;
            const PCalcStep step = producer[cell];
            // The last cell pushed is the next one taken, so Arg2 goes in first to let the whole
            // first operand be numbered before the second.
            for (const double* operand : {step->Arg2, step->Arg1})
                if (operand && producer.count(operand)) pending.push_back(operand);
        }
        std::string text;
        for (PCalcStep step : list) {
            if (!text.empty()) text += ' ';
            // A function step is named by the routine in Proc, as its kind does not tell which
            // function it calls. An operator step is expected to have no routine at this point;
            // one that has is marked.
            text += step->Kind >= skFunction1 ? Tables.NameOf(step->Proc) : KindName(step->Kind);
            if (step->Kind < skFunction1 && step->Proc) text += "!bound";
            text += '(' + Operand(step->Arg1, number);
            if (step->Arg2) text += ',' + Operand(step->Arg2, number);
            text += ";r" + std::to_string(number[step->Dest]) + ')';
        }
        return text;
    }

    // Variables are found by address and not by value, so a constant that happens to equal a
    // variable still prints as a number.
    std::string Operand(const double* Cell, const std::map<const double*, int>& Number) const {
        if (const auto found = Number.find(Cell); found != Number.end())
            return "r" + std::to_string(found->second);
        const std::string name = Tables.NameOf(Cell);
        return name.empty() ? FormatNumber(*Cell) : name;
    }
};

}  // namespace

// Sums and products split at their first operator, differences and quotients at their last: A+B+C
// adds B and C first, A-B-C takes B from A first. Among the product operators * binds loosest, so
// A/B*C/D multiplies two quotients and 6*5MOD4 works out 5MOD4 first.
TEST_F(TCompilerTest, ListsComeOutDeepestLevelFirst) {
    // A term that reads as a number is taken whole before any split: E+1 is the number 0, whereas
    // E+1+1 is no number and splits into the variable E and 1+1. Only a literal exponent picks a
    // special power step: 2^2 gives Square, 2^(2) the general Power.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"X", "Variable(X)"},
        {"x", "Variable(X)"},
        {"5", "Variable(5)"},
        {"-5", "Variable(-5)"},
        {"--5", "Negate(-5;r1)"},
        {"E+1", "Variable(0)"},
        {"((1+2))", "Add(1,2;r1)"},
        {" 1+2 ", "Add(1,2;r1)"},
        {"1+2*3", "Multiply(2,3;r2) Add(1,r2;r1)"},
        {"(1+2)*(3+4)", "Add(1,2;r2) Add(3,4;r3) Multiply(r2,r3;r1)"},
        {"SIN(X)^2", "SIN(X;r2) Square(r2;r1)"},
        {"2^-3", "IntPower(2,-3;r1)"},
        {"2^(2)", "Power(2,2;r1)"},
        {"2^2", "Square(2;r1)"},
        {"X^3", "Cube(X;r1)"},
        {"X^4.0", "FourthPower(X;r1)"},
        {"X^Y", "Power(X,Y;r1)"},
        {"SIN(90*2*PI/360)", "Divide(PI,360;r4) Multiply(2,r4;r3) Multiply(90,r3;r2) SIN(r2;r1)"},
        {"MAX(MIN(1,2),3)", "MIN(1,2;r2) MAX(r2,3;r1)"},
        {"A-B-C", "Subtract(A,B;r2) Subtract(r2,C;r1)"},
        {"A/B/C", "Divide(A,B;r2) Divide(r2,C;r1)"},
        {"A-B+C", "Subtract(A,B;r2) Add(r2,C;r1)"},
        {"A+B+C", "Add(B,C;r2) Add(A,r2;r1)"},
        {"A*B/C*D", "Divide(B,C;r3) Multiply(r3,D;r2) Multiply(A,r2;r1)"},
        {"A/B*C/D", "Divide(A,B;r2) Divide(C,D;r3) Multiply(r2,r3;r1)"},
        {"-X*Y", "Negate(X;r2) Multiply(r2,Y;r1)"},
        {"-X^2", "Square(X;r2) Negate(r2;r1)"},
        {"(-2)^2", "Square(-2;r1)"},
        {"7DIV2*2", "IntDivide(7,2;r2) Multiply(r2,2;r1)"},
        {"6*5MOD4", "Modulo(5,4;r2) Multiply(6,r2;r1)"},
        {"XMODY", "Modulo(X,Y;r1)"},
        {"1E+5+1", "Add(100000,1;r1)"},
        {"1+E+1", "Add(1,0;r1)"},
        {"E+1+1", "Add(1,1;r2) Add(E,r2;r1)"},
        {"X-1E-5*2", "Multiply(1e-05,2;r2) Subtract(X,r2;r1)"},
        {"A*-2", "Multiply(A,-2;r1)"},
        {"1DIV-2", "IntDivide(1,-2;r1)"},
        {"SIN(COS(EXP(-0.3)))", "EXP(-0.3;r3) COS(r3;r2) SIN(r2;r1)"},
        {"MAX((1),((2)))", "MAX(1,2;r1)"},
        {"A*(-B)", "Negate(B;r2) Multiply(A,r2;r1)"},
        // A right operand is classified again as a whole term: here a negation, not the
        // power of -2 that made it acceptable.
        {"1*-2^2", "Square(2;r3) Negate(r3;r2) Multiply(1,r2;r1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.expected) << c.text;
}

// A single part is the whole term; two parts are operands left by the splits tried. A minus after
// * needs a number behind it, so A*-2 compiles and X*-Y does not. Powers do not chain, and a tab
// is no blank but part of the term.
TEST_F(TCompilerTest, SyntaxErrorsShowTheTermOrTheOperandsLeftBehind) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"Z", "ESyntaxError: Error parsing expression:|Z"},
        {"z", "ESyntaxError: Error parsing expression:|Z"},
        {"X+Z", "ESyntaxError: Error parsing expression:|X|Z"},
        {"1+SIN(Z)", "ESyntaxError: Error parsing expression:|1|SIN(Z)"},
        {"X*-Y", "ESyntaxError: Error parsing expression:|X|-Y"},
        {"2+-X", "ESyntaxError: Error parsing expression:|2+|X"},
        {"2^3^2", "ESyntaxError: Error parsing expression:|2^3|2"},
        {"MAX(1,2,3)", "ESyntaxError: Error parsing expression:|1,2|2,3"},
        {"SIN()", "ESyntaxError: Error parsing expression:|| "},
        {"((Z))", "ESyntaxError: Error parsing expression:|((Z))"},
        {"   ", "ESyntaxError: Error parsing expression:|"},
        {")1+2(", "ESyntaxError: Error parsing expression:|)1|2("},
        {"1\t+2", "ESyntaxError: Error parsing expression:|1\t|2"},
        {"\t1", "ESyntaxError: Error parsing expression:|\t1"},
        {"XDIV", "ESyntaxError: Error parsing expression:|X|"},
        {"---5", "ESyntaxError: Error parsing expression:|--|5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.expected) << c.text;
}

// Blanks around a text are dropped, so " 1+2 " compiles and only a blank inside is refused.
// Brackets need to agree in number, not in order: )1+2( passes this stage and ends as a syntax
// error.
TEST_F(TCompilerTest, PreparationRefusesBlanksAndUnbalancedBrackets) {
    EXPECT_EQ(Compile("1 + 2"), "EExpressionHasBlanks: Expression has blanks");
    EXPECT_EQ(Compile("  1 2"), "EExpressionHasBlanks: Expression has blanks");
    EXPECT_EQ(Compile("(1+2"), "EMissMatchingBracket: Missing brackets in expression");
    EXPECT_EQ(Compile("1+2))"), "EMissMatchingBracket: Missing brackets in expression");
}

// A chain nests one level for each operator. BalancedSum(6) adds 64 ones in 1+2+4+8+16+32 = 63
// steps, at most 32 on a level; BalancedSum(7) needs 64 on its lowest level, over the fifty
// allowed.
TEST_F(TCompilerTest, LimitsAllowTwentyNestedOperationsAndFiftyStepsPerLevel) {
    const std::string nestings = "ETooManyNestings: Expression contains too many nestings";
    const std::string complex = "EExpressionTooComplex: Expression is too complex";
    // The allowed text compiles to one step per operation it holds (a rendered step ends in
    // ";rN)"); the refused one, one operation deeper or wider, fails.
    struct Case {
        std::string allowed;
        long steps;
        std::string refused, refusal;
    } cases[] = {
        {Chain("+", 20), 20, Chain("+", 21), nestings},
        {Chain("-", 20), 20, Chain("-", 21), nestings},
        {Chain("*", 20), 20, Chain("*", 21), nestings},
        {Chain("/", 20), 20, Chain("/", 21), nestings},
        {Chain("DIV", 20), 20, Chain("DIV", 21), nestings},
        {Chain("MOD", 20), 20, Chain("MOD", 21), nestings},
        {Nested("SIN(", "1", ")", 20), 20, Nested("SIN(", "1", ")", 21), nestings},
        {Nested("-(", "1", ")", 19), 19, Nested("-(", "1", ")", 21), nestings},
        {Nested("MAX(1,", "1", ")", 20), 20, Nested("MAX(1,", "1", ")", 21), nestings},
        {BalancedSum(6), 63, BalancedSum(7), complex},
    };
    for (const Case& c : cases) {
        const std::string compiled = Compile(c.allowed);
        EXPECT_EQ(compiled.rfind("E", 0), std::string::npos) << c.allowed << ": " << compiled;
        EXPECT_EQ(std::count(compiled.begin(), compiled.end(), ';'), c.steps) << c.allowed;
        EXPECT_EQ(Compile(c.refused), c.refusal) << c.refused;
    }
    const std::string sum = Compile(BalancedSum(6));
    EXPECT_EQ(std::count(sum.begin(), sum.end(), ';'), 63);
    // Twenty negations of a number: the twentieth is the innermost operation.
    EXPECT_EQ(Compile(Nested("-(", "-5", ")", 20)).rfind("Negate(-5;", 0), 0u);
}

// An overflowing literal ends the compile before the rest of its term is judged: 1E400DIV
// overflows although its right operand is missing. In Z+1E400 the left operand goes first, so the
// unknown Z is refused before the literal is read. 1E6000 raises nothing and becomes infinity.
TEST_F(TCompilerTest, LiteralFaultsEndTheCompile) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"1E309", "EOverflow: Floating point overflow"},
        {"1+2*1E400", "EOverflow: Floating point overflow"},
        {"1E400DIV", "EOverflow: Floating point overflow"},
        {"X^3E9", "EInvalidOp: Invalid floating point operation"},
        {"1+X^3E9", "EInvalidOp: Invalid floating point operation"},
        {"(1E400*2+)()", "EOverflow: Floating point overflow"},
        {"Z+1E400", "ESyntaxError: Error parsing expression:|Z|1E400"},
        {"1E6000", "Variable(inf)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.expected) << c.text;
    // With Pascal off the same literal raises no fault of its own and is merely not recognised.
    EXPECT_EQ(Compile("1E400", false), "ESyntaxError: Error parsing expression:|1E400");
}

// Long lines with an unknown name or a literal that raises, shortened: the compile ends as the
// search decides, with a refusal that shows the operands of its last attempt, or with the fault of
// the literal the search reads first; a word that a name may hold splits where the search splits.
TEST_F(TCompilerTest, LongLinesEndAsTheSearchDecidesAroundUnknownNamesAndFaults) {
    double mode = 9;
    Tables.Variables.Add("MODE", &mode);
    const std::string refusal = "ESyntaxError: Error parsing expression:|";
    const std::string overflow = "EOverflow: Floating point overflow";
    // A refusal whose last attempt split off the final "1".
    auto lastOneSplit = [&](const std::string& Text) {
        // Text has to end in a one-character operator and a 1, which are cut off before the 1 is
        // put back: Z+(1E400)-1-1 gives Z+(1E400)-1|1.
        return refusal + Text.substr(0, Text.size() - 2) + "|1";
    };
    // In these four the unknown name stands before the literal that would overflow, and the
    // refusal wins. Where the literal comes first, as in the overflow cases of the table, its
    // fault ends the compile.
    const std::string sum = Repeat("1+", 40) + "Q+1E400+" + Repeat("1+", 40) + "1";
    const std::string product = Repeat("1*", 40) + "Q*2E308X*" + Repeat("1*", 40) + "1";
    const std::string difference = Repeat("1-", 30) + "Q-1E400-" + Repeat("1-", 30) + "1";
    const std::string bracketed = "Z+(1E400)" + Repeat("-1", 80);
    // In 1MOD1MOD1MODE the last word splits into MOD and the variable E, while MODMODE leaves MODE
    // whole as the right operand. After a chain of 30 the word adds a 31st operation, above the
    // twenty allowed.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {sum, lastOneSplit(sum)},
        {product, lastOneSplit(product)},
        {difference, lastOneSplit(difference)},
        {bracketed, lastOneSplit(bracketed)},
        {Repeat("1+", 80) + "Q+1E400", refusal + Repeat("1+", 80) + "Q|1E400"},
        {Repeat("1-", 40) + "1E400-" + Repeat("1-", 40) + "1", overflow},
        {Repeat("1+", 30) + "1E400+Q+" + Repeat("1-", 30) + "1", overflow},
        {Repeat("1*", 30) + "1E400*Q*" + Repeat("1*", 30) + "1", overflow},
        {Chain("MOD", 30) + "MODE", "ETooManyNestings: Expression contains too many nestings"},
        {Chain("MOD", 2) + "MODE", "Modulo(1,1;r3) Modulo(r3,1;r2) Modulo(r2,E;r1)"},
        {Chain("MOD", 2) + "MODMODE", "Modulo(1,1;r3) Modulo(r3,1;r2) Modulo(r2,MODE;r1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.expected) << c.text;
}

TEST_F(TCompilerTest, CellsAreSharedOnlyByVariables) {
    PCalcStep steps = nullptr;
    BuildStepList("X*X", Tables.Variables, Tables.Functions1, Tables.Functions2, true, steps);
    ASSERT_NE(steps, nullptr);
    // Cells[5] is X's cell, and both operands point at it, so a new value of X reaches the list
    // without another compile.
    EXPECT_EQ(steps->Arg1, &Tables.Cells[5]);
    EXPECT_EQ(steps->Arg2, &Tables.Cells[5]);
    EXPECT_EQ(steps->Next, nullptr);
    ReleaseStepList(steps, VariableCells());

    BuildStepList("2*2", Tables.Variables, Tables.Functions1, Tables.Functions2, true, steps);
    ASSERT_NE(steps, nullptr);
    // Two equal constants still get a cell each, and the result has its own, so running the step
    // cannot overwrite an operand.
    EXPECT_NE(steps->Arg1, steps->Arg2);
    EXPECT_NE(steps->Dest, steps->Arg1);
    ReleaseStepList(steps, VariableCells());
}

TEST_F(TCompilerTest, FailedCompileFreesWhatItMadeAndChangesNoVariable) {
    const std::vector<double> before(std::begin(Tables.Cells), std::end(Tables.Cells));
    // Each fails after steps, constants and result cells were filed; the sanitizer build checks
    // that nothing of them is left.
    for (const std::string& text : std::vector<std::string>{
             "1+2+3*Z", Chain("+", 21), "SIN(2)+MAX(1,2)+X^3E9", BalancedSum(7),
             "(1+2)*(3+4)+1E400", "-(-(-(" + Chain("-", 19) + ")))"}) {
        PCalcStep steps = reinterpret_cast<PCalcStep>(1);
        EXPECT_THROW(BuildStepList(text, Tables.Variables, Tables.Functions1, Tables.Functions2,
                                   true, steps),
                     Exception)
            << text;
        EXPECT_EQ(steps, nullptr);
    }
    EXPECT_EQ(std::vector<double>(std::begin(Tables.Cells), std::end(Tables.Cells)), before);
    EXPECT_EQ(Tables.Variables.Count(), 8u);
}

namespace {

// Step routines receive nothing but the step, so the count lives outside the parser and a test
// that uses it has to reset it first. Tick ignores its argument and stores which call it was.
int gTicks = 0;
void Tick(PCalcStep Step) { *Step->Dest = ++gTicks; }
void Identity(PCalcStep Step) { *Step->Dest = *Step->Arg1; }

// The parser component with test functions; the predefined variables enter its table when
// assigned.
class TTestParser : public TCustomParser {
public:
    TTestParser() {
        FFunctions1.Add("TICK", Tick);
        FFunctions1.Add("ID", Identity);
        FFunctions2.Add("MAX", test_support::TestMax);
        for (const char* name : {"A", "B", "C", "D", "E", "X", "Y", "T"}) AssignVariable(name, 0);
    }
};

}  // namespace

// Values are compared exactly. A sign before a power applies to the result, -2^2 = -4, unless
// brackets bind it to the base, (-2)^2 = 4. MOD takes the sign of its left operand: -7MOD3 = -1.
TEST(CompiledExpressions, EvaluateWithTheirGroupingAndPrecedence) {
    TTestParser parser;
    parser.AssignVariable("X", 3);
    struct Case {
        std::string text;
        double expected;
    } cases[] = {
        {"1-2-3", -4}, {"8/4/2", 1},      {"2*3+4", 10},     {"1+2*3", 7},   {"-2^2", -4},
        {"(-2)^2", 4}, {"7DIV2*2", 6},    {"6*5MOD4", 6},    {"2++3", 5},    {"2--3", 5},
        {"x*x", 9},    {"X^-1", 1.0 / 3}, {"MAX(X,10)", 10}, {"-7MOD3", -1}, {"1E-5+1", 1.00001},
    };
    for (const Case& c : cases) {
        parser.SetExpression(c.text);
        EXPECT_EQ(static_cast<double>(parser.Value()), c.expected) << c.text;
    }
}

TEST(CompiledExpressions, SeeVariablesThroughTheirCells) {
    TTestParser parser;
    parser.AssignVariable("X", 3);
    parser.SetExpression("X*2");
    EXPECT_EQ(parser.Value(), 6);
    // No SetExpression follows: the compiled step reads X's cell again, 4*2 = 8.
    parser.AssignVariable("X", 4);
    EXPECT_EQ(parser.Value(), 8);
}

TEST(CompiledExpressions, RunInnerCallsFirst) {
    TTestParser parser;
    gTicks = 0;
    // The second TICK of the text lies two levels deeper than the first, so it ticks first:
    // 2 + 1*10, where text order would give 1 + 2*10.
    parser.SetExpression("TICK(0)+ID(TICK(0))*10");
    EXPECT_EQ(parser.Value(), 12);
}

// The limit of twenty levels counts operations and not brackets, and brackets alone make no step.
// A compile that recursed once for each of a million brackets would risk running out of stack
// here.
TEST(CompiledExpressions, NestBracketsToAnyDepth) {
    TTestParser parser;
    const int depth = 1000000;
    parser.SetExpression(std::string(depth, '(') + "1" + std::string(depth, ')'));
    EXPECT_EQ(parser.Value(), 1);
    parser.SetExpression("1+" + std::string(depth / 10, '(') + "X" + std::string(depth / 10, ')'));
    EXPECT_EQ(parser.Value(), 1);
    std::string inside = "1";
    // Each round wraps the text in 5001 brackets and adds 1, so twenty rounds give 1+20 = 21, with
    // twenty additions nested in one another, as deep as the default limit allows.
    for (int i = 0; i < 20; ++i)
        inside = "(" + std::string(5000, '(') + inside + "+1" + std::string(5000, ')') + ")";
    parser.SetExpression(inside);
    EXPECT_EQ(parser.Value(), 21);
}
