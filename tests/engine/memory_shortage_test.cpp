// Running out of memory anywhere in the engine raises std::bad_alloc, as the README promises, and
// leaves the parser usable: a child process under an address-space limit takes all memory, then
// retries each action after giving back one block at a time, so the action meets a failing
// allocation at one point after another until it has room to finish.
#include "support/memory_shortage.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "names/name_table.h"
#include "quenmar/parser.h"
#include "support/child_process.h"
#include "support/sanitizer_build.h"

namespace {

using namespace quenmar::test;

// Runs Action under an ever smaller shortage until it succeeds. The child's answer: how many
// attempts raised std::bad_alloc, or what went wrong; a std::terminate shows as status 134.
std::string SweepShortage(const std::function<bool()>& Prepare,
                          const std::function<bool()>& Action) {
    TChildConditions limited;
    limited.AddressSpace = AddressSpaceInUse() + (64ull << 20);
    return RunInChild(limited, [&]() -> std::string {
        if (!Prepare()) return "not prepared";
        int failures = 0;
        bool done = false, right = true;
        {
            TMemoryShortage shortage;
            for (;;) {
                try {
                    right = Action();
                    done = true;
                    break;
                } catch (const std::bad_alloc&) {
                    ++failures;
                }
                if (!shortage.Release()) break;
            }
        }
        if (!done) return "never had room";
        if (!right) return "wrong result";
        return "bad_alloc " + std::to_string(failures) + " times";
    });
}

// The answer of a sweep whose action met at least one failing allocation.
testing::AssertionResult RaisedBadAllocAndFinished(const std::string& Answer) {
    if (Answer.rfind("bad_alloc ", 0) == 0 && Answer != "bad_alloc 0 times")
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << Answer;
}

// A line long and varied enough to allocate in every stage of a compile, within the limits of
// nesting and of operations on one level.
const std::string kLine = [] {
    std::string line = "x+0." + std::string(5000, '0') + "1";
    for (int i = 0; i < 12; ++i)
        line += "+sin(x*" + std::to_string(i) + ".5)-max(y," + std::to_string(i) + ")^2";
    return line;
}();

class EngineMemoryShortage : public testing::Test {
protected:
    void SetUp() override {
#ifdef QUENMAR_UNDER_SANITIZER
        GTEST_SKIP() << "the sanitizer's own memory use does not fit under a memory limit";
#endif
    }
};

TEST_F(EngineMemoryShortage, ConstructingAParserRaisesBadAlloc) {
    EXPECT_TRUE(RaisedBadAllocAndFinished(SweepShortage([] { return true; },
                                                        [] {
                                                            quenmar::TParser parser;
                                                            return parser.Variables().Count() == 8;
                                                        })));
    EXPECT_TRUE(RaisedBadAllocAndFinished(SweepShortage([] { return true; },
                                                        [] {
                                                            quenmar::TCustomParser parser;
                                                            return parser.Variables().Count() == 0;
                                                        })));
}

TEST_F(EngineMemoryShortage, CompilingAndAssigningRaiseBadAllocAndLeaveTheParserUsable) {
    quenmar::TParser* parser = nullptr;
    const auto prepare = [&] {
        parser = new quenmar::TParser;
        parser->SetX(2);
        parser->SetY(3);
        return true;
    };
    EXPECT_TRUE(RaisedBadAllocAndFinished(SweepShortage(prepare, [&] {
        parser->SetExpression(kLine);
        quenmar::TParser reference;
        reference.SetX(2);
        reference.SetY(3);
        reference.SetExpression(kLine);
        return parser->Value() == reference.Value();
    })));
    int name = 0;
    EXPECT_TRUE(RaisedBadAllocAndFinished(SweepShortage(prepare, [&] {
        // Many names, so the table grows its index and blocks under the shortage.
        for (; name < 3000; ++name) parser->AssignVariable("V" + std::to_string(name), name);
        parser->SetExpression("V2999+V17");
        return parser->Value() == 2999 + 17 && parser->Variables().Count() == 3008;
    })));
}

TEST_F(EngineMemoryShortage, TheReadThatMakesMachineCodeGivesTheValueWhateverMemoryIsLeft) {
    // Without room for the code the list stays interpreted; the value is the same either way.
    quenmar::TParser* parser = nullptr;
    long double expected = 0;
    const auto prepare = [&] {
        parser = new quenmar::TParser;
        parser->SetX(2);
        parser->SetY(3);
        parser->SetExpression(kLine);
        expected = parser->Value();
        return true;
    };
    const std::string answer = SweepShortage(prepare, [&] {
        parser->SetMachineCode(quenmar::TMachineCodeUse::Off);
        parser->SetMachineCode(quenmar::TMachineCodeUse::Immediate);
        return parser->Value() == expected && parser->Value() == expected;
    });
    EXPECT_EQ(answer.rfind("bad_alloc ", 0), 0u) << answer;
}

}  // namespace
