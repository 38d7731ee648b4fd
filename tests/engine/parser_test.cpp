// The parser component: expression text, compile errors and their event, variables.
#include "quenmar/parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ios>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "names/name_table.h"
#include "quenmar/exceptions.h"

using namespace quenmar;

TEST(ParserComponent, StartsEmpty) {
    TParser parser;
    EXPECT_EQ(parser.Value(), 0);
    EXPECT_EQ(parser.Expression(), "");
    EXPECT_TRUE(parser.PascalNumberformat());
    // The list spells X and T a second time in lower case, so ten lookups meet eight entries, and
    // the count below shows that asking adds nothing.
    for (const char* name : {"A", "B", "C", "D", "E", "X", "Y", "T", "x", "t"})
        EXPECT_TRUE(parser.Variables().Contains(name)) << name;
    EXPECT_EQ(parser.Variables().Count(), 8u);
}

// A quotient in the lowest binades of the normal range over a large divisor, where the extended
// division rounded once more gives other bits than plain double division: interpreted and as
// machine code, the read gives the extended result.
TEST(ParserComponent, ReadsTinyQuotientsAsTheExtendedDivisionRounded) {
    const std::pair<double, double> quotients[] = {
        {0x1.d1b225d1ecc67p-21, 1e300}, {0x1.4496f3b0d81b3p-508, 0x1.00a0e84478e2cp+508}};
    for (const auto& [x, y] : quotients) {
        const double extended =
            static_cast<double>(static_cast<long double>(x) / static_cast<long double>(y));
        // The pair tests something only where rounding twice differs from rounding once; otherwise
        // a plain double division would pass as well. Where long double is no wider than double
        // this assertion fails, so the test needs a platform with a wider type.
        ASSERT_NE(extended, x / y) << "not a double-rounding case";
        for (const auto use : {TMachineCodeUse::Off, TMachineCodeUse::Immediate}) {
            TParser parser;
            parser.SetMachineCode(use);
            parser.SetExpression("x/y");
            parser.SetX(x);
            parser.SetY(y);
            const double value = static_cast<double>(parser.Value());
            EXPECT_EQ(value, extended)
                << std::hexfloat << x << " / " << y << ": " << value << " instead of " << extended;
        }
    }
}

TEST(ParserComponent, CompilesOnSetAndEvaluatesOnEveryRead) {
    TParser parser;
    parser.SetExpression("x*2");
    parser.AssignVariable("x", 3);
    EXPECT_EQ(parser.Value(), 6);
    parser.AssignVariable("X", 4);
    EXPECT_EQ(parser.Value(), 8);
    // An empty text is no error: it drops the list, and reading without a list gives 0. The value
    // alone therefore cannot tell an empty parser from a computed zero; Steps can.
    parser.SetExpression("");
    EXPECT_EQ(parser.Steps(), nullptr);
    EXPECT_EQ(parser.Value(), 0);
}

TEST(ParserComponent, ACompileErrorIsRaisedWithoutAHandler) {
    TParser parser;
    parser.SetExpression("1+2");
    // The failed text replaces the earlier one, and the earlier list is gone too: the read below
    // gives 0, not the 3 of 1+2, so a caller that catches the error cannot go on with the old
    // result.
    EXPECT_THROW(parser.SetExpression("1+"), ESyntaxError);
    EXPECT_EQ(parser.Expression(), "1+");
    EXPECT_EQ(parser.Steps(), nullptr);
    EXPECT_EQ(parser.Value(), 0);
}

TEST(ParserComponent, ACompileErrorGoesToTheHandlerOnce) {
    TParser parser;
    int calls = 0;
    std::string message;
    TCustomParser* sender = nullptr;
    parser.OnParserError = [&](TCustomParser& Sender, const Exception& E) {
        ++calls;
        sender = &Sender;
        message = E.Message;
    };
    parser.SetExpression("(1+2");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &parser);
    EXPECT_EQ(message, "Missing brackets in expression");
    EXPECT_EQ(parser.Expression(), "(1+2");
    EXPECT_EQ(parser.Value(), 0);
}

TEST(ParserComponent, EvaluationFaultsBypassTheHandler) {
    TParser parser;
    int calls = 0;
    parser.OnParserError = [&](TCustomParser&, const Exception&) { ++calls; };
    // X is still 0 here, yet the text compiles: the division fails only when the value is read.
    // The fault leaves the list in place, so setting X to 2 makes the next read give 0.5 without a
    // new compile.
    parser.SetExpression("1/x");
    EXPECT_THROW(parser.Value(), EZeroDivide);
    parser.SetX(2);
    EXPECT_EQ(parser.Value(), 0.5);
    EXPECT_EQ(calls, 0);
}

TEST(Variables, AssigningAPredefinedNameWritesItsField) {
    TParser parser;
    double* cell = parser.AssignVariable("x", 5);
    EXPECT_EQ(parser.X(), 5);
    EXPECT_EQ(*cell, 5);
    parser.SetX(7);
    EXPECT_EQ(*cell, 7);
}

TEST(Variables, IdentifiersBecomeUserVariablesInUpperCase) {
    TParser parser;
    double* first = parser.AssignVariable("a1", 23);
    double* second = parser.AssignVariable("A1", 24);
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, 24);
    for (const char* name : {"_", "F", "MODE", "x_2", "Zeta9"}) {
        EXPECT_NO_THROW(parser.AssignVariable(name, 1)) << name;
        EXPECT_TRUE(parser.Variables().Contains(UpperCaseAscii(name))) << name;
    }
    EXPECT_TRUE(parser.Variables().Items().count("ZETA9"));
}

TEST(Variables, BadNamesRaiseWithTheUpperCasedName) {
    // The message is the refused name in upper case, except for the empty name, which has a text
    // of its own. Upper-casing touches ASCII letters only: in the fourth case byte 0xE4 stays and
    // x becomes X. The escape ends before x because that is no hexadecimal digit.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"1x", "1X"},
                 {"", "Missing variable name"},
                 {"a-b", "A-B"},
                 {"\xe4x", "\xe4X"},
                 {"x y", "X Y"}};
    for (const Case& c : cases) {
        TParser parser;
        try {
            parser.AssignVariable(c.name, 1);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const EBadName& error) {
            EXPECT_EQ(error.Message, c.message);
        }
        EXPECT_EQ(parser.Variables().Count(), 8u) << c.name;
    }
}

TEST(Variables, ABareComponentAddsPredefinedNamesOnFirstUse) {
    // The base component starts with empty tables, unlike TParser. Assigning t brings in that one
    // predefined name and not the other seven, and the second assignment, in upper case, gets the
    // same cell back.
    TCustomParser parser;
    EXPECT_EQ(parser.Variables().Count(), 0u);
    double* cell = parser.AssignVariable("t", 2);
    EXPECT_EQ(parser.Variables().Count(), 1u);
    EXPECT_EQ(parser.AssignVariable("T", 3), cell);
    EXPECT_EQ(parser.Functions1().Count(), 0u);
}

TEST(Variables, ANewVariableIsSeenByLaterCompilesAndNewValuesWithoutRecompiling) {
    TParser parser;
    parser.AssignVariable("rate", 2);
    parser.SetExpression("rate*rate+x");
    EXPECT_EQ(parser.Value(), 4);
    parser.AssignVariable("RATE", 3);
    EXPECT_EQ(parser.Value(), 9);
    // A compiled list keeps reading the cell it was given while thousands of names are made.
    for (int k = 0; k < 5000; ++k) parser.AssignVariable("w" + std::to_string(k), k);
    parser.AssignVariable("rate", 5);
    EXPECT_EQ(parser.Value(), 25);
    // Find returns a pointer to the table's entry, which is itself a pointer to the cell: one star
    // gives the cell's address, two give its value. W0 already exists, so the order in which the
    // two arguments are evaluated does not matter.
    EXPECT_EQ(*parser.Variables().Find("w0"), parser.AssignVariable("W0", -1));
    EXPECT_EQ(**parser.Variables().Find("w4999"), 4999);
}

// The tables keep their lookup index up to date as names arrive: the next compile finds every new
// name, also one holding an operator word, which from then on is one name and no longer a split.
TEST(Variables, EveryNewNameIsSeenByTheNextCompile) {
    TParser parser;
    parser.SetX(7);
    parser.SetY(4);
    // Without a variable of that name the text splits into x mod y, 7 mod 4 = 3. Once XMODY
    // exists, the whole word wins and gives 10.
    parser.SetExpression("xmody");
    EXPECT_EQ(parser.Value(), 3);
    parser.AssignVariable("XMODY", 10);
    parser.SetExpression("xmody");
    EXPECT_EQ(parser.Value(), 10);
    for (int k = 0; k < 300; ++k) {
        const std::string name = "v" + std::to_string(k);
        parser.AssignVariable(name, k);
        parser.SetExpression(name + "*2+x");
        EXPECT_EQ(parser.Value(), 2 * k + 7) << name;
    }
}

TEST(NameTables, ACopyAndAClearedTableFindWhatTheyHold) {
    double alpha = 1, beta = 2;
    TVariableTable table{TDuplicates::Ignore};
    table.Add("alpha", &alpha);
    // The copy must not lean on the original's index or stored names: the original is cleared and
    // refilled right after, yet ALPHA has to be found in the copy and BETA must not be.
    TVariableTable copy = table;
    table.Clear();
    table.Add("beta", &beta);
    copy = TVariableTable(copy);
    ASSERT_NE(copy.FindUpper("ALPHA"), nullptr);
    EXPECT_EQ(*copy.FindUpper("ALPHA"), &alpha);
    EXPECT_EQ(copy.FindUpper("BETA"), nullptr);
    EXPECT_EQ(table.FindUpper("ALPHA"), nullptr);
    ASSERT_NE(table.FindUpper("BETA"), nullptr);
    EXPECT_EQ(*table.FindUpper("BETA"), &beta);
    // The index holds the stored upper-case names; Find ignores case.
    EXPECT_EQ(table.FindUpper("beta"), nullptr);
    EXPECT_NE(table.Find("beta"), nullptr);
    // Clear has to forget name lengths as well: ALPHA had five letters, and BETA, the only name
    // now, has four.
    EXPECT_FALSE(table.HasNameOfLength(5));
    EXPECT_TRUE(table.HasNameOfLength(4));
}

// The table tells the compiler which names hold an operator word or an operator character.
TEST(NameTables, MarkNamesHoldingOperatorWordsOrCharacters) {
    // MarksOf expects a name already in upper case, so xmody gets no mark. A word must appear
    // whole, anywhere in the name: DIMO holds the start of both DIV and MOD but neither of them.
    // The empty name counts as holding an operator.
    struct Case {
        const char* name;
        bool word, op;
    };
    const Case cases[] = {{"", false, true},     {"X", false, false},    {"DI", false, false},
                          {"MO", false, false},  {"XDIV", true, false},  {"MODE", true, false},
                          {"DMOD", true, false}, {"DIMO", false, false}, {"A+B", false, true},
                          {"F(", false, true},   {"A,B", false, true},   {"A^B", false, true},
                          {"DIV/2", true, true}, {"xmody", false, false}};
    for (const Case& c : cases) {
        const TNameMarks marks = MarksOf(c.name);
        EXPECT_EQ(marks.HoldsWord, c.word) << c.name;
        EXPECT_EQ(marks.HoldsOperator, c.op) << c.name;
    }
    TVariableTable table{TDuplicates::Ignore};
    table.Add("a", nullptr);
    // The table converts a name to upper case before marking it, so xmody is listed as holding MOD
    // here, although MarksOf alone passed it over. The later a-b adds nothing to that list, as it
    // holds an operator character and no word.
    table.Add("xmody", nullptr);
    EXPECT_FALSE(table.HasNamesWithOperators());
    table.Add("a-b", nullptr);
    EXPECT_TRUE(table.HasNamesWithOperators());
    ASSERT_EQ(table.NamesHoldingWords().size(), 1u);
    EXPECT_EQ(table.NamesHoldingWords()[0], "XMODY");
}

// A table grows its index as names come; every name stays found in either case, and the name
// order takes in the names added after it was first asked for.
TEST(NameTables, FindEveryNameAmongManyInEitherCase) {
    constexpr int kNames = 5000;
    std::vector<double> cells(kNames);
    TVariableTable table{TDuplicates::Ignore};
    for (int i = 0; i < kNames / 2; ++i) table.Add("n" + std::to_string(i), &cells[i]);
    EXPECT_EQ(table.Items().size(), static_cast<std::size_t>(kNames / 2));
    for (int i = kNames / 2; i < kNames; ++i) table.Add("N" + std::to_string(i), &cells[i]);
    table.Add("N7", nullptr);  // present: ignored
    ASSERT_EQ(table.Count(), static_cast<std::size_t>(kNames));
    for (int i = 0; i < kNames; ++i) {
        const std::string upper = "N" + std::to_string(i);
        const auto* found = table.FindUpper(upper);
        ASSERT_NE(found, nullptr) << upper;
        EXPECT_EQ(*found, &cells[i]);
        ASSERT_NE(table.Find("n" + std::to_string(i)), nullptr);
        EXPECT_EQ(*table.Find("n" + std::to_string(i)), &cells[i]);
    }
    for (const char* absent : {"N5000", "N", "M1", "N-1", "", "n00"}) {
        EXPECT_EQ(table.Find(absent), nullptr) << absent;
        EXPECT_FALSE(table.Contains(absent)) << absent;
    }
    const auto& items = table.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kNames));
    // The order is that of text, not of numbers: N999 comes last because 9 sorts after 4, though
    // N4999 has the higher number.
    EXPECT_EQ(items.begin()->first, "N0");
    EXPECT_EQ(std::prev(items.end())->first, "N999");
    EXPECT_EQ(items.at("N4999"), &cells[kNames - 1]);

    TFunctionTable functions{TDuplicates::Error};
    functions.Add("sin", nullptr);
    try {
        // Sin and sin are one name, so a table made with Error throws and keeps its single entry,
        // where the Ignore table above silently kept the first cell for N7.
        functions.Add("Sin", nullptr);
        ADD_FAILURE() << "a second SIN was taken";
    } catch (const EDuplicateName& error) {
        EXPECT_EQ(error.Message, "List does not allow duplicates (SIN)");
    }
    EXPECT_EQ(functions.Count(), 1u);
}

// The value's exact bits, as text.
std::string Exact(long double Value) {
    char text[40];
    // Hexadecimal text shows the double without decimal rounding and tells -0 from 0, so equal
    // texts of numbers mean equal values. Bits beyond double precision are dropped by the cast.
    std::snprintf(text, sizeof text, "%a", static_cast<double>(Value));
    return text;
}

// Compiles reuse working memory from one to the next: whatever came before, short or long,
// failed or not, a compile gives the list and value a fresh parser gives.
TEST(ParserComponent, CompilesAlikeAfterLinesOfOtherLengthsAndAfterFailures) {
    std::string longSum = "1";
    for (int i = 2; i <= 50; ++i) longSum += "+" + std::to_string(i) + ".5";
    std::string longBrackets = std::string(3000, '(') + "X-2" + std::string(3000, ')');
    const std::string horner =
        "1.5+x*(0.25+x*(2.125+x*(0.5+x*(1.75+x*(0.125+x*(3.5+x*(0.75+x*(1.25+x*(2.5+x*0.375))))))))"
        ")";
    const std::vector<std::string> texts = {
        "1+2*X",   longSum, "x*(y",     horner,     "2^3",        longBrackets,
        "1/(X+Y)", "1+",    "sin(x)*3", longSum,    "Q",          horner,
        "-x*y-1",  "7",     "1 2",      "MAX(X,Y)", longBrackets, "X",
    };
    TParser reused;
    reused.SetX(1.5);
    reused.SetY(-0.25);
    for (const std::string& text : texts) {
        TParser fresh;
        fresh.SetX(1.5);
        fresh.SetY(-0.25);
        std::string expected, actual;
        try {
            fresh.SetExpression(text);
            expected = Exact(fresh.Value());
        } catch (const Exception& error) {
            expected = error.Message;
        }
        try {
            reused.SetExpression(text);
            actual = Exact(reused.Value());
        } catch (const Exception& error) {
            actual = error.Message;
            // This holds for compile errors only: a fault during evaluation leaves the list in
            // place. A text added to the table must therefore not fault when read with X = 1.5 and
            // Y = -0.25.
            EXPECT_EQ(reused.Steps(), nullptr) << text;
        }
        EXPECT_EQ(actual, expected) << text;
        // Equal values could hide a step left over from an earlier line, so the lengths of the two
        // lists, each ended by a null Next, are compared too.
        std::size_t freshSteps = 0, reusedSteps = 0;
        for (PCalcStep step = fresh.Steps(); step; step = step->Next) ++freshSteps;
        for (PCalcStep step = reused.Steps(); step; step = step->Next) ++reusedSteps;
        EXPECT_EQ(reusedSteps, freshSteps) << text;
    }
}

// The same text compiles again on every set; the old list with its cells is released first.
TEST(ParserComponent, SettingTheSameTextCompilesAgain) {
    TParser parser;
    parser.SetExpression("1+2");
    PCalcStep first = parser.Steps();
    ASSERT_NE(first, nullptr);
    // From here on first points into a released list and must not be read. It is not compared with
    // the new pointer either, since the memory may be given out again at the same address.
    parser.SetExpression("1+2");
    ASSERT_NE(parser.Steps(), nullptr);
    EXPECT_EQ(parser.Value(), 3);
}

// A list taken out of the component keeps reading its variables' cells; the component then
// holds none. The variables come out with their values in name order.
TEST(ParserTakenSteps, KeepReadingTheComponentsVariables) {
    quenmar::TParser parser;
    parser.AssignVariable("rate", 2);
    parser.SetExpression("RATE*10+X");
    // The taken list still points at cells in the component, so the component must outlive it;
    // here it is declared first and therefore destroyed last.
    const quenmar::TCompiledSteps taken = parser.TakeSteps();
    EXPECT_EQ(static_cast<double>(parser.Value()), 0.0);
    EXPECT_EQ(taken.Evaluate(), 20.0);
    parser.AssignVariable("RATE", 3);
    parser.SetX(0.5);
    EXPECT_EQ(taken.Evaluate(), 30.5);
    parser.SetExpression("1/0");
    EXPECT_THROW(parser.TakeSteps().Evaluate(), quenmar::EZeroDivide);
    EXPECT_EQ(quenmar::TCompiledSteps().Evaluate(), 0.0);

    const auto values = parser.VariableValues();
    std::vector<std::string> names;
    for (const auto& [name, value] : values) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "E", "RATE", "T", "X", "Y"}));
    EXPECT_EQ(values[5].second, 3.0);
    EXPECT_EQ(values[7].second, 0.5);
}
