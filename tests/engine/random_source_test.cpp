// The random source: its fixed sequence, one draw per evaluation of a drawing step, in list
// order, after the argument.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "function_fixture.h"
#include "quenmar/parser.h"

using namespace quenmar;
using namespace quenmar::test_support;

TEST(RandomSource, DrawsTheFixedSequence) {
    SetRandomSeed(0);
    EXPECT_EQ(Call("RANDOM", {5}), 2.3283064365386963E-10);
    EXPECT_EQ(Call("RANDOM", {5}), 0.031379939522594213);
    EXPECT_EQ(Call("RANDOM", {5}), 0.8610484672244638);

    SetRandomSeed(0);
    EXPECT_EQ(Call("RANDOM", {5}), std::ldexp(1.0, -32));
    EXPECT_EQ(Call("RND", {10}), 10 * 0.031379939522594213);
    EXPECT_EQ(Call("RND", {10.9}), 10 * 0.8610484672244638);  // truncated before the product
}

TEST(RandomSource, EveryDrawAdvancesTheSeedOnce) {
    SetRandomSeed(12345);
    Call("RND", {0.7});  // trunc gives 0, still a draw
    EXPECT_EQ(RandomSeed(), 12345u * 134775813u + 1u);
    // The seed wraps modulo 2^32.
    SetRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(Call("RANDOM", {0}), std::ldexp(4160191484.0, -32));
    EXPECT_EQ(RandomSeed(), 4160191484u);
    EXPECT_EQ(Call("RND", {-3.9}),
              -3 * std::ldexp(static_cast<double>(4160191484u * 134775813u + 1u), -32));
}

TEST(RandomSource, RandomDoesNotReadItsArgument) {
    SetRandomSeed(0);
    double dest = -1;
    TCalcStep step;
    step.Kind = skFunction1;
    step.Dest = &dest;  // Arg1 stays nil: a read would crash
    step.Proc = *Functions().one.Find("RANDOM");
    step.Proc(&step);
    EXPECT_EQ(dest, std::ldexp(1.0, -32));
}

// Steps run in list order, deepest level first, and every run of a drawing step draws again.
TEST(RandomCalls, DrawInListOrder) {
    const double first = std::ldexp(1.0, -32), second = 0.031379939522594213,
                 third = 0.8610484672244638;
    TParser parser;
    SetRandomSeed(0);
    // The RANDOM inside SIN sits one level deeper and draws first; the sine of 2^-32 is 2^-32 to
    // double precision. The other order would give about 0.0313747.
    EXPECT_DOUBLE_EQ(Evaluate(parser, "RANDOM(1)+SIN(RANDOM(1))"), second + first);

    SetRandomSeed(0);
    EXPECT_EQ(Evaluate(parser, "RANDOM(RND(5))"), second);
    EXPECT_EQ(RandomSeed(), 134775814u);  // two draws

    SetRandomSeed(0);
    parser.SetExpression("Rnd(100)");
    EXPECT_EQ(parser.Value(), 100 * first);
    EXPECT_EQ(parser.Value(), 100 * second);

    // One sequence for the whole process, whichever component draws.
    TParser other;
    EXPECT_EQ(Evaluate(other, "random(0)"), third);
}

// The argument is evaluated even though RANDOM ignores it; its fault stops the list before the
// draw.
TEST(RandomCalls, ArgumentIsEvaluatedFirst) {
    TParser parser;
    SetRandomSeed(0);
    parser.SetExpression("RANDOM(1/0)");
    EXPECT_EQ(FaultOf([&] { parser.Value(); }), kZeroDivide);
    EXPECT_EQ(RandomSeed(), 0u);
}

// A private copy draws the numbers the process-wide sequence would, and leaves it alone; another
// thread keeps drawing from the shared one meanwhile.
TEST(RandomSource, APrivateCopyDrawsTheSameNumbersAndLeavesTheSequenceAlone) {
    SetRandomSeed(0);
    {
        TPrivateRandomSequence copy(RandomSeed());
        EXPECT_EQ(Call("RANDOM", {5}), 2.3283064365386963E-10);
        EXPECT_EQ(Call("RANDOM", {5}), 0.031379939522594213);
        EXPECT_EQ(copy.Seed(), 134775814u);
        EXPECT_EQ(RandomSeed(), 0u);
        double shared = 0;
        std::thread([&] { shared = Call("RANDOM", {5}); }).join();
        EXPECT_EQ(shared, 2.3283064365386963E-10);
        EXPECT_EQ(RandomSeed(), 1u);
    }
    // Gone, the copy no longer serves this thread.
    EXPECT_EQ(Call("RANDOM", {5}), 0.031379939522594213);
}
