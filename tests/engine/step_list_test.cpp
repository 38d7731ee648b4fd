// The operator routines, binding, evaluation and release, on lists built by hand.
#include "steps/step_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "quenmar/exceptions.h"
#include "support/engine_text.h"

using namespace quenmar;
using test_support::Bits;
using test_support::FaultOf;

namespace {

// Infinite operands are legal input to the routines. Some rows expect them to pass through, others
// expect a fault, depending on the operation.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs one bound step of Kind on owned operand cells.
double RunStep(TStepKind Kind, double a, double b = 0) {
    // The three cells and the step live on the stack, so nothing here goes through
    // ReleaseStepList. Arg2 gets a valid cell even for one-operand kinds, where b stays 0.
    double arg1 = a, arg2 = b, dest = 0;
    TCalcStep step;
    step.Kind = Kind;
    step.Arg1 = &arg1;
    step.Arg2 = &arg2;
    step.Dest = &dest;
    // Binding sets Proc from Kind, so it has to come before the call through Proc.
    BindSteps(&step);
    step.Proc(&step);
    return dest;
}

// These texts must match what FaultOf returns exactly, the exception class name as well as the
// message.
const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";
const std::string kZeroDivide = "EZeroDivide: Floating point division by zero";
const std::string kOverflow = "EOverflow: Floating point overflow";
const std::string kDivByZero = "EDivByZero: Division by zero";
const std::string kIntOverflow = "EIntOverflow: Integer overflow";

}  // namespace

TEST(OperatorRoutines, ComputeTheirOperations) {
    // The integer kinds truncate their operands before working: 7.9 and 2.9 become 7 and 2, giving
    // 3, where dividing first would give 2.72 and then 2. Modulo takes the sign of the dividend,
    // so -7 by 3 leaves -1 and 7 by -3 leaves 1. A quotient of 1e-318 is subnormal and is
    // returned, not raised as a fault.
    struct Case {
        TStepKind kind;
        double a, b, expected;
    } cases[] = {
        {skNegate, 2.5, 0, -2.5},
        {skAdd, 1, 2, 3},
        {skSubtract, 1, 3, -2},
        {skMultiply, 3, -4, -12},
        {skDivide, 1, 4, 0.25},
        {skModulo, 7, 3, 1},
        {skModulo, -7, 3, -1},
        {skModulo, 7, -3, 1},
        {skIntDivide, 7, 2, 3},
        {skIntDivide, -7, 2, -3},
        {skIntDivide, 7.9, 2.9, 3},
        {skIntPower, 2, 5, 32},
        {skIntPower, 2, 3.9, 8},
        {skIntPower, 2, -2, 0.25},
        {skIntPower, 0, 0, 1},
        {skPower, 0, 0, 1},
        {skPower, 0, 2.5, 0},
        {skPower, -2, 3, -8},
        {skPower, 4, 0.5, 2},
        {skSquare, -3, 0, 9},
        {skCube, 2, 0, 8},
        {skFourthPower, 3, 0, 81},
        {skDivide, 1e-308, 1e10, 1e-318},
        {skDivide, kInf, 0, kInf},
        {skAdd, kInf, 1, kInf},
        {skPower, kInf, 2, kInf},
        {skIntPower, kInf, -1, 0},
    };
    // The comparison is exact, with no tolerance, so a routine that is off by one bit fails.
    for (const Case& c : cases)
        EXPECT_EQ(RunStep(c.kind, c.a, c.b), c.expected)
            << "kind " << int(c.kind) << " on " << c.a << ", " << c.b;
}

TEST(OperatorRoutines, NegatingZeroGivesMinusZero) {
    // Comparing values would not do, since -0.0 == 0.0 holds; only the bit pattern shows the sign.
    EXPECT_EQ(Bits(RunStep(skNegate, 0)), Bits(-0.0));
}

TEST(OperatorRoutines, RaiseTheFaultPolicyErrors) {
    // Integer operands are checked after truncation: a divisor of 0.5 becomes 0 and divides by
    // zero, while 1e10 does not fit 32 bits and is invalid. -2147483648 by -1 would need
    // 2147483648, one above the largest 32-bit integer. In the skAdd row, 1e292 is just over half
    // the spacing of doubles at the maximum, so the sum rounds up past it.
    struct Case {
        TStepKind kind;
        double a, b;
        std::string fault;
    } cases[] = {
        {skDivide, 1, 0, kZeroDivide},
        {skDivide, 0, 0, kInvalidOp},
        {skDivide, kInf, kInf, kInvalidOp},
        {skMultiply, 1e308, 10, kOverflow},
        {skAdd, 1.7976931348623157e308, 1e292, kOverflow},
        {skSubtract, kInf, kInf, kInvalidOp},
        {skMultiply, kInf, 0, kInvalidOp},
        {skModulo, 7, 0, kDivByZero},
        {skIntDivide, 7, 0.5, kDivByZero},
        {skModulo, 1e10, 3, kInvalidOp},
        {skModulo, kInf, 3, kInvalidOp},
        {skModulo, 3, 1e10, kInvalidOp},
        {skModulo, -2147483648.0, -1, kIntOverflow},
        {skIntDivide, -2147483648.0, -1, kIntOverflow},
        {skPower, 0, -1, kZeroDivide},
        {skPower, -8, 1.0 / 3, kInvalidOp},
        {skPower, 0, -0.5, kZeroDivide},
        {skPower, 10, 400.5, kOverflow},
        {skPower, 2, kInf, kInvalidOp},
        {skPower, kInf, 0.5, kInvalidOp},
        {skPower, 0, -kInf, kZeroDivide},
        {skIntPower, 10, 400, kOverflow},
        {skIntPower, 1e300, -100, kOverflow},  // the extended range ends first
        {skIntPower, 2, -2147483648.0, kOverflow},
        {skIntPower, 2, 3e9, kInvalidOp},
        {skSquare, 1.4e154, 0, kOverflow},
        {skCube, 1e103, 0, kOverflow},
        {skFourthPower, 1e78, 0, kOverflow},
    };
    // The lambda delays the step until FaultOf runs it, so the exception is turned into text there
    // and the loop goes on to the next row.
    for (const Case& c : cases)
        EXPECT_EQ(FaultOf([&] { RunStep(c.kind, c.a, c.b); }), c.fault)
            << "kind " << int(c.kind) << " on " << c.a << ", " << c.b;
}

TEST(OperatorRoutines, FaultsRaiseTheirOwnClasses) {
    EXPECT_EQ(FaultOf([] { RunStep(skDivide, 1, 0); }), kZeroDivide);
    EXPECT_EQ(FaultOf([] { RunStep(skDivide, 0, 0); }), kInvalidOp);
    EXPECT_EQ(FaultOf([] { RunStep(skMultiply, 1e308, 10); }), kOverflow);
    EXPECT_EQ(FaultOf([] { RunStep(skModulo, 1, 0); }), kDivByZero);
    EXPECT_EQ(FaultOf([] { RunStep(skIntDivide, -2147483648.0, -1); }), kIntOverflow);
}

// A step rounds its 64-bit-significand result once more, to double. 1 + (2^-53 + 2^-65) is
// 1 + 2^-53 in extended precision, a tie that goes to the even 1 at the store, where plain double
// arithmetic gives 1 + 2^-52. Cube and fourth power keep their inner product in extended precision.
TEST(OperatorRoutines, RoundTheExtendedResultToDouble) {
    const double third = 1.0 / 3.0;
    // The expected values rely on long double having a 64-bit significand. The fourth power is the
    // square of this unrounded square, not the cube times the operand.
    const long double extended = static_cast<long double>(third) * third;
    EXPECT_EQ(RunStep(skCube, third), static_cast<double>(extended * third));
    EXPECT_EQ(RunStep(skFourthPower, third), static_cast<double>(extended * extended));
    // Both powers fit in one double exactly. Near 1 the extended spacing is 2^-63, so the 2^-65
    // part is lost in the sum and leaves the tie.
    const double addend = std::ldexp(1.0, -53) + std::ldexp(1.0, -65);
    EXPECT_EQ(RunStep(skAdd, 1.0, addend), 1.0);
    EXPECT_EQ(RunStep(skSubtract, 1.0, -addend), 1.0);
}

namespace {

// A list built as the compiler builds it: (a+b)*c with its own constant and result cells.
struct HandBuiltList {
    // Both steps hold this member's address, so the object must stay in place while the list is in
    // use.
    double variable = 3;
    PCalcStep first = nullptr;
    HandBuiltList() {
        PCalcStep add = NewStep(skAdd, nullptr);
        PCalcStep multiply = NewStep(skMultiply, nullptr);
        add->Arg1 = new double(1);
        add->Arg2 = &variable;
        add->Dest = new double(0);
        // Sharing the cell is how the sum reaches the multiplication, which therefore has to run
        // after the addition. Release meets this cell twice and must free it once.
        multiply->Arg1 = add->Dest;
        multiply->Arg2 = &variable;
        multiply->Dest = new double(0);
        add->Next = multiply;
        first = add;
        // One call binds both steps, because they are already linked through Next.
        BindSteps(first);
    }
    // The braces name the cells the list does not own. The constant and the two result cells came
    // from new and are freed with the steps.
    ~HandBuiltList() { ReleaseStepList(first, {&variable}); }
};

}  // namespace

TEST(Evaluation, RunsEveryStepInOrderAndReadsTheLastResult) {
    HandBuiltList list;
    // (1 + 3) * 3 = 12.
    EXPECT_EQ(EvaluateSteps(list.first), 12);
    // Steps read the variable through its pointer, so a new value needs no rebinding: (1 + 4) * 4
    // = 20.
    list.variable = 4;
    EXPECT_EQ(EvaluateSteps(list.first), 20);
    // An empty list evaluates to 0.
    EXPECT_EQ(EvaluateSteps(nullptr), 0);
}

TEST(Evaluation, AFaultLeavesTheListUsable) {
    double x = 0;
    PCalcStep divide = NewStep(skDivide, nullptr);
    divide->Arg1 = new double(1);
    divide->Arg2 = &x;
    divide->Dest = new double(0);
    BindSteps(divide);
    // The throw leaves the steps and cells allocated and bound, so the same list can run again
    // once x is nonzero.
    EXPECT_THROW(EvaluateSteps(divide), EZeroDivide);
    x = 2;
    EXPECT_EQ(EvaluateSteps(divide), 0.5);
    ReleaseStepList(divide, {&x});
}

// The cell shapes of release: a lone constant is both Arg1 and Dest; x*x uses one variable cell
// twice. AddressSanitizer reports a double free or a leak if release gets them wrong.
TEST(Release, FreesSharedAndLoneCellsOnce) {
    PCalcStep lone = NewStep(skVariable, nullptr);
    // With no operation to perform, the value is already in Dest, where evaluation reads its
    // result.
    lone->Arg1 = lone->Dest = new double(5);
    BindSteps(lone);
    EXPECT_EQ(EvaluateSteps(lone), 5);
    // Nothing is excluded here, so the heap cell is freed, and only once although two fields point
    // to it.
    ReleaseStepList(lone, {});

    double x = 3;
    PCalcStep square = NewStep(skMultiply, nullptr);
    square->Arg1 = square->Arg2 = &x;
    square->Dest = new double(0);
    BindSteps(square);
    EXPECT_EQ(EvaluateSteps(square), 9);
    // x is a local, so it must be listed; otherwise release would try to delete a stack address.
    ReleaseStepList(square, {&x});
    EXPECT_EQ(x, 3);  // the variable's cell survives, untouched

    PCalcStep onVariable = NewStep(skVariable, nullptr);
    // Here the lone cell belongs to the caller, so release may free only the step itself.
    onVariable->Arg1 = onVariable->Dest = &x;
    BindSteps(onVariable);
    EXPECT_EQ(EvaluateSteps(onVariable), 3);
    ReleaseStepList(onVariable, {&x});
}

TEST(Binding, KeepsTheRoutinesOfFunctionSteps) {
    TCalcStep function;
    function.Kind = skFunction1;
    // StepCube only serves as a recognisable pointer and is never called. Binding must leave it
    // alone, since a function step's routine is chosen by whoever builds the step, not by its
    // kind.
    function.Proc = StepCube;
    TCalcStep power;
    power.Kind = skIntPower;
    // The second step shows that binding carries on past a function step instead of stopping
    // there.
    function.Next = &power;
    BindSteps(&function);
    EXPECT_EQ(function.Proc, &StepCube);
    EXPECT_EQ(power.Proc, &StepIntPower);
    EXPECT_EQ(RoutineOfKind(skVariable), &StepNone);
    // A null routine means the kind alone does not determine one.
    EXPECT_EQ(RoutineOfKind(skFunction2), nullptr);
}
