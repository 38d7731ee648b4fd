// Separate parser components used from several threads at once, as the README allows: each
// thread computes what it would compute alone, and the random functions share one sequence
// without losing or repeating a number. CI runs these under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "quenmar/functions.h"
#include "quenmar/parser.h"

using namespace quenmar;

namespace {

constexpr int kThreads = 4;

// Compiles and evaluates a fixed set of lines, assignments included, and returns every value;
// faults count as NaN so that they are compared too.
std::vector<double> ComputeSheet(int Rounds) {
    static const char* const kLines[] = {
        "x*2+sin(x)", "LogN(2,x+8)", "Max(x,y)-Min(x,y)", "(x+1)^2.5",
        "x MOD 3",    "1/(x-x)",     "Sqrt(x)*Pi",        "IntPower(x,3)",
        "y=x*10",     "exp(-y/100)", "Trunc(x/7)",        "2.5E3*cos(y)",
    };
    std::vector<double> values;
    TParser parser;
    for (int round = 0; round < Rounds; ++round) {
        parser.AssignVariable("x", round % 17 + 1);
        for (const std::string line : kLines) {
            const auto equals = line.find('=');
            try {
                parser.SetExpression(line.substr(equals == std::string::npos ? 0 : equals + 1));
                const double value = static_cast<double>(parser.Value());
                if (equals != std::string::npos)
                    parser.AssignVariable(line.substr(0, equals), value);
                values.push_back(value);
            } catch (const Exception&) {
                values.push_back(NAN);
            }
        }
    }
    return values;
}

// Values equal as bits, so that two NaNs compare equal.
bool SameValues(const std::vector<double>& A, const std::vector<double>& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](double a, double b) {
               return a == b || (std::isnan(a) && std::isnan(b));
           });
}

// The seed after Count draws from Seed.
std::uint32_t Advance(std::uint32_t Seed, int Count) {
    for (int i = 0; i < Count; ++i) Seed = Seed * 134775813u + 1u;
    return Seed;
}

}  // namespace

TEST(ParsersInThreads, EachThreadComputesWhatItWouldComputeAlone) {
    const int rounds = 200;
    const std::vector<double> alone = ComputeSheet(rounds);
    std::vector<std::vector<double>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&results, t] { results[t] = ComputeSheet(rounds); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(SameValues(results[t], alone)) << t;
}

TEST(ParsersInThreads, RandomDrawsShareOneSequenceWithoutLossOrRepetition) {
    const int draws = 2000;
    SetRandomSeed(0);
    // Each thread records the seed each draw left, read back from the value (seed / 2^32).
    std::vector<std::vector<std::uint32_t>> seeds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seeds, t] {
            TParser parser;
            parser.SetExpression(t % 2 ? "RANDOM(1)" : "RND(4294967296)");
            for (int i = 0; i < draws; ++i) {
                const double value = static_cast<double>(parser.Value());
                const double scaled = t % 2 ? std::ldexp(value, 32) : value;
                seeds[t].push_back(static_cast<std::uint32_t>(scaled));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // The position of every seed in the one sequence; each thread sees its seeds in order.
    std::vector<std::uint32_t> sequence;
    for (std::uint32_t seed = 0; sequence.size() < std::size_t{kThreads} * draws;) {
        seed = seed * 134775813u + 1u;
        sequence.push_back(seed);
    }
    std::vector<int> drawnAt(sequence.size(), -1);
    for (int t = 0; t < kThreads; ++t) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < seeds[t].size(); ++i) {
            const auto found = std::find(sequence.begin(), sequence.end(), seeds[t][i]);
            ASSERT_NE(found, sequence.end()) << "thread " << t << " draw " << i;
            const auto position = static_cast<std::size_t>(found - sequence.begin());
            EXPECT_EQ(drawnAt[position], -1) << "drawn twice: position " << position;
            drawnAt[position] = t;
            EXPECT_TRUE(i == 0 || position > last) << "thread " << t << " out of order";
            last = position;
        }
    }
    EXPECT_EQ(std::count(drawnAt.begin(), drawnAt.end(), -1), 0);
    EXPECT_EQ(RandomSeed(), Advance(0, kThreads * draws));
}

TEST(ParsersInThreads, TheDecimalSeparatorMayChangeWhileOthersCompile) {
    const char saved = DecimalSeparator();
    std::atomic<bool> done{false};
    std::thread changer([&done] {
        for (int i = 0; !done.load(); ++i) SetDecimalSeparator(i % 2 ? ',' : '.');
    });
    // The fixed-dot reader does not look at the separator; compiling still reads it.
    TParser parser;
    for (int i = 0; i < 2000; ++i) {
        parser.SetExpression("2.5*4");
        EXPECT_EQ(parser.Value(), 10);
        const char separator = DecimalSeparator();
        EXPECT_TRUE(separator == ',' || separator == '.');
    }
    done.store(true);
    changer.join();
    SetDecimalSeparator(saved);
}

// The functions parsers add live in one process-wide store; parsers on separate threads add,
// compile and call theirs at once, and each reads its own, on machine code as well.
TEST(ParsersInThreads, EachAddsAndCallsItsOwnFunctions) {
    constexpr int kFunctions = 300;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            TParser parser;
            parser.SetMachineCode(TMachineCodeUse::Immediate);
            for (int i = 0; i < kFunctions; ++i) {
                const long double offset = 1000 * t + i;
                parser.AddFunction1("F" + std::to_string(i),
                                    [offset](long double X) { return X + offset; },
                                    i % 2 ? TFunctionKind::Pure : TFunctionKind::Plain);
                parser.SetExpression("F" + std::to_string(i) + "(x)+F0(1)");
                parser.SetX(i);
                for (int read = 0; read < 3; ++read)
                    if (parser.Value() != 2 * i + 2000 * t + 1) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}
