// The names a compiled list reads: each once, in the order the list first reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/name_table.h"
#include "quenmar/parser.h"

using namespace quenmar;

namespace {

using TNames = std::vector<std::string>;

}  // namespace

TEST(NamesRead, AreTheListsVariablesAndFunctionsInListOrder) {
    TParser parser;
    parser.AssignVariable("rate", 0.5);
    parser.AssignVariable("_n2", 2);
    parser.AddFunction2("hyp", [](long double X, long double Y) { return X * X + Y * Y; });
    struct Case {
        std::string text;
        TNames variables, functions;
    } cases[] = {
        {"x", {"X"}, {}},
        {"2+3*PI", {}, {}},
        {"x*x+x", {"X"}, {}},
        // The call lies a level deeper than the sum, so its steps come first in the list.
        {"y*sin(x)", {"X", "Y"}, {"SIN"}},
        {"SIN(X)+Y", {"X", "Y"}, {"SIN"}},
        // TRUNC and INT share a routine, yet are two names.
        {"trunc(a)+int(a)", {"A"}, {"TRUNC", "INT"}},
        {"MAX(MIN(1,B),b)", {"B"}, {"MIN", "MAX"}},
        {"random(1)+sin(random(1))", {}, {"RANDOM", "SIN"}},
        {"Rate*_N2-HYP(rate,t)", {"RATE", "_N2", "T"}, {"HYP"}},
        {"-(E)", {"E"}, {}},
        {"c^2+c^(2)", {"C"}, {}},
    };
    for (const Case& c : cases) {
        parser.SetExpression(c.text);
        const TNamesRead names = parser.NamesRead();
        EXPECT_EQ(names.Variables, c.variables) << c.text;
        EXPECT_EQ(names.Functions, c.functions) << c.text;
    }
}

TEST(NamesRead, AreEmptyWithoutAList) {
    TParser parser;
    EXPECT_TRUE(parser.NamesRead().Variables.empty());
    parser.SetExpression("x+y");
    ASSERT_EQ(parser.NamesRead().Variables.size(), 2u);
    parser.OnParserError = [](TCustomParser&, const Exception&) {};
    parser.SetExpression("x+z");
    EXPECT_TRUE(parser.NamesRead().Variables.empty());
    parser.SetExpression("x");
    parser.SetExpression("");
    EXPECT_TRUE(parser.NamesRead().Variables.empty());
    EXPECT_TRUE(parser.NamesRead().Functions.empty());
}

namespace {

void Halve(PCalcStep Step) { *Step->Dest = *Step->Arg1 / 2; }

// A host that puts a routine of its own straight in a table, as the component always allowed.
class THostParser : public TCustomParser {
public:
    THostParser() {
        FFunctions1.Add("half", Halve);
        AssignVariable("v", 8);
    }
};

}  // namespace

TEST(NamesRead, NameAHostsOwnRoutineAndTheComponentsVariables) {
    THostParser parser;
    parser.AssignVariable("x", 1);
    parser.SetExpression("HALF(v)+x");
    EXPECT_EQ(parser.Value(), 5);
    EXPECT_EQ(parser.NamesRead().Variables, (TNames{"V", "X"}));
    EXPECT_EQ(parser.NamesRead().Functions, (TNames{"HALF"}));
}
