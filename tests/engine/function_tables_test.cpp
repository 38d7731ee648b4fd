// Registration of the standard functions: the thirty names, their routines, no second entry.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "function_fixture.h"

using namespace quenmar;
using namespace quenmar::test_support;

// Checks what RegisterStandardFunctions puts into the one-argument and two-argument tables: the
// names, the routine behind each, and the refusal of duplicates. The first two tests read the
// shared library from Functions(); the last fills tables of its own, because it has to register
// twice.
TEST(FunctionTables, HoldTheThirtyNamesInUpperCase) {
    const std::set<std::string> one = {"ABS",  "ARCTAN", "CEIL",   "COS", "COSH",  "COTAN",
                                       "EXP",  "FLOOR",  "HEAV",   "INT", "LN",    "LOG10",
                                       "LOG2", "PH",     "RANDOM", "RND", "SIGN",  "SIN",
                                       "SINH", "SQR",    "SQRT",   "TAN", "TRUNC", "ZERO"};
    const std::set<std::string> two = {"ARG", "INTPOWER", "LOGN", "MAX", "MIN", "POWER"};
    std::set<std::string> registeredOne, registeredTwo;
    // Sets drop the table's order, and comparing them whole catches a missing name, an extra one,
    // or one filed under the wrong argument count.
    for (const auto& [name, routine] : Functions().one.Items()) registeredOne.insert(name);
    for (const auto& [name, routine] : Functions().two.Items()) registeredTwo.insert(name);
    EXPECT_EQ(registeredOne, one);
    EXPECT_EQ(registeredTwo, two);
    // Lookup ignores case: the lower-case name finds the entry stored as SIN.
    EXPECT_NE(Functions().one.Find("sin"), nullptr);
}

TEST(FunctionTables, ReuseTheOperatorRoutinesAndShareTruncWithInt) {
    // Find returns a pointer to the stored routine, so it is dereferenced to compare routines, not
    // table entries.
    EXPECT_EQ(*Functions().one.Find("SQR"), &StepSquare);
    EXPECT_EQ(*Functions().two.Find("POWER"), &StepPower);
    EXPECT_EQ(*Functions().two.Find("INTPOWER"), &StepIntPower);
    EXPECT_EQ(*Functions().one.Find("TRUNC"), *Functions().one.Find("INT"));
    // One set over both tables also reveals a routine shared between them, which would bring the
    // count below 29.
    std::set<TStepProc> routines;
    for (const auto& [name, routine] : Functions().one.Items()) routines.insert(routine);
    for (const auto& [name, routine] : Functions().two.Items()) routines.insert(routine);
    EXPECT_EQ(routines.size(), 29u);  // thirty names, TRUNC and INT on one routine
}

TEST(FunctionTables, RefuseASecondRegistration) {
    // The Error policy is what turns the repeated name into EDuplicateName.
    TFunctionTable one{TDuplicates::Error}, two{TDuplicates::Error};
    RegisterStandardFunctions(one, two);
    EXPECT_THROW(RegisterStandardFunctions(one, two), EDuplicateName);
    // A new parser already holds the 24 and 6 functions, with no registration by its user.
    TParser parser;
    EXPECT_EQ(parser.Functions1().Count(), 24u);
    EXPECT_EQ(parser.Functions2().Count(), 6u);
}
