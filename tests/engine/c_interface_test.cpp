// The C interface: statuses and messages for every kind of failure, values through variables and
// host functions, and no exception crossing it.
#include "quenmar/quenmar.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "machine_code/machine_code.h"

namespace {

// A parser from quenmar_create goes back through quenmar_free and not through delete, so a test
// that leaves early at a failed ASSERT still releases it.
struct TParserFree {
    void operator()(quenmar_parser* Parser) const { quenmar_free(Parser); }
};
using TCParser = std::unique_ptr<quenmar_parser, TParserFree>;

TCParser Create() {
    TCParser parser(quenmar_create());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // TCParser may not do. A null parser is reported here and still handed to the caller.
    EXPECT_NE(parser, nullptr);
    return parser;
}

// User carries the caller's call counter, so the address registered with the function must be that
// of an int still alive at every read.
int Twice(void* User, double X, double* Result) {
    ++*static_cast<int*>(User);
    *Result = 2 * X;
    return 0;
}

// Fails with the status its argument names.
int FailWith(void*, double X, double* Result) {
    *Result = 0;
    // The argument loses its fraction and becomes the status: fail(21) in a formula returns 21,
    // and fail(0) succeeds with the result 0.
    return static_cast<int>(X);
}

int Average(void*, double X, double Y, double* Result) {
    *Result = (X + Y) / 2;
    return 0;
}

// A text, and the status and message its compile or its reads give.
struct TOutcome {
    std::string text;
    quenmar_status status;
    std::string message;
};

// A C callback must not throw; one that does anyway still does not cross the interface.
int Throws(void*, double, double*) { throw std::runtime_error("thrown through C"); }

}  // namespace

TEST(CInterface, CompilesReadsAndKeepsVariables) {
    TCParser parser = Create();
    // Starting from -1 shows that the read itself stores the 0 a parser without an expression
    // gives.
    double value = -1;
    ASSERT_EQ(quenmar_read(parser.get(), &value), QUENMAR_OK);
    EXPECT_EQ(value, 0);
    // The same text compiles once Rate is added, so x is known from the start and rate is what
    // fails here. Names match without regard to case: Rate, rate and RATE are one variable.
    ASSERT_EQ(quenmar_compile(parser.get(), "x*rate+1"), QUENMAR_SYNTAX_ERROR);
    ASSERT_EQ(quenmar_set_variable(parser.get(), "Rate", 0.5), QUENMAR_OK);
    ASSERT_EQ(quenmar_compile(parser.get(), "x*rate+1"), QUENMAR_OK);
    EXPECT_STREQ(quenmar_message(parser.get()), "");
    // The list is already compiled when x gets its value, and the read still sees it: 6*0.5+1 = 4.
    ASSERT_EQ(quenmar_set_variable(parser.get(), "x", 6), QUENMAR_OK);
    ASSERT_EQ(quenmar_read(parser.get(), &value), QUENMAR_OK);
    EXPECT_EQ(value, 4);
    ASSERT_EQ(quenmar_get_variable(parser.get(), "RATE", &value), QUENMAR_OK);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(quenmar_get_variable(parser.get(), "missing", &value), QUENMAR_UNKNOWN_VARIABLE);
    EXPECT_STREQ(quenmar_message(parser.get()), "Unknown variable MISSING");
    EXPECT_EQ(quenmar_set_variable(parser.get(), "1x", 1), QUENMAR_BAD_NAME);
    EXPECT_STREQ(quenmar_message(parser.get()), "1X");
}

TEST(CInterface, GivesEachCompileErrorItsStatusAndMessage) {
    TCParser parser = Create();
    // Twenty nested operations, fifty steps on a level, fifty characters. The length is looked at
    // first, so the text that nests too deep has to stay within fifty characters to reach its own
    // fault.
    ASSERT_EQ(quenmar_set_limits(parser.get(), 20, 50, 50), QUENMAR_OK);
    const TOutcome cases[] = {
        {"x+z", QUENMAR_SYNTAX_ERROR, "Error parsing expression:\rX\rZ"},
        {"1 + 2", QUENMAR_EXPRESSION_HAS_BLANKS, "Expression has blanks"},
        {"(1+2", QUENMAR_MISSING_BRACKETS, "Missing brackets in expression"},
        {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", QUENMAR_TOO_MANY_NESTINGS,
         "Expression contains too many nestings"},
        {std::string(51, '1'), QUENMAR_TEXT_TOO_LONG, "Expression is longer than 50 characters"},
        {"1E400", QUENMAR_OVERFLOW, "Floating point overflow"},
        {"x^3E9", QUENMAR_INVALID_OP, "Invalid floating point operation"},
    };
    for (const TOutcome& c : cases) {
        EXPECT_EQ(quenmar_compile(parser.get(), c.text.c_str()), c.status) << c.text;
        EXPECT_EQ(quenmar_message(parser.get()), c.message) << c.text;
        // Every compile error lies somewhere in its text.
        EXPECT_GE(quenmar_error_position(parser.get()), 0) << c.text;
        EXPECT_LT(quenmar_error_position(parser.get()), static_cast<long>(c.text.size())) << c.text;
        double value = -1;
        EXPECT_EQ(quenmar_read(parser.get(), &value), QUENMAR_OK);
        EXPECT_EQ(value, 0) << "a failed compile leaves no list: " << c.text;
    }
    EXPECT_EQ(quenmar_compile(parser.get(), "1 + 2"), QUENMAR_EXPRESSION_HAS_BLANKS);
    // The position counts from 0: the first blank of "1 + 2" is at index 1. After a compile
    // without an error it is -1.
    EXPECT_EQ(quenmar_error_position(parser.get()), 1);
    EXPECT_EQ(quenmar_compile(parser.get(), "1+2"), QUENMAR_OK);
    EXPECT_EQ(quenmar_error_position(parser.get()), -1);
    // A text length of 0 sets no maximum, so "(1+1)*2" gets past it. Its addition lies under the
    // multiplication, on level 2 where one level is allowed.
    ASSERT_EQ(quenmar_set_limits(parser.get(), 1, 1, 0), QUENMAR_OK);
    EXPECT_EQ(quenmar_compile(parser.get(), "(1+1)*2"), QUENMAR_TOO_MANY_NESTINGS);
    EXPECT_EQ(quenmar_set_limits(parser.get(), 0, 1, 0), QUENMAR_INVALID_ARGUMENT);
}

TEST(CInterface, HostFunctionsReadAndReportFaultsOnEveryTier) {
    struct Tier {
        quenmar_machine_code use;
        // Under the tiered choice the reads before the threshold run the step routines, the
        // threshold's read generates the code and runs it, and the one after runs it again.
        int reads;
    } tiers[] = {
        {QUENMAR_MACHINE_CODE_OFF, 1},
        {QUENMAR_MACHINE_CODE_TIERED, static_cast<int>(quenmar::detail::kMachineCodeThreshold) + 1},
        {QUENMAR_MACHINE_CODE_IMMEDIATE, 1},
    };
    for (const Tier& tier : tiers) {
        SCOPED_TRACE("machine code choice " + std::to_string(tier.use));
        TCParser parser = Create();
        ASSERT_EQ(quenmar_set_machine_code(parser.get(), tier.use), QUENMAR_OK);
        int calls = 0;
        ASSERT_EQ(quenmar_add_function1(parser.get(), "twice", Twice, &calls, 0), QUENMAR_OK);
        ASSERT_EQ(quenmar_add_function1(parser.get(), "fail", FailWith, nullptr, 1), QUENMAR_OK);
        ASSERT_EQ(quenmar_add_function2(parser.get(), "avg", Average, nullptr, 1), QUENMAR_OK);
        ASSERT_EQ(quenmar_add_function1(parser.get(), "throws", Throws, nullptr, 0), QUENMAR_OK);
        // Statuses 20 to 24 from a host function become the engine's own arithmetic faults;
        // another nonzero one, such as 7, is a function fault that names the function and the
        // number. In 0/(x-x) the numerator is 0 too, which makes it an invalid operation and not a
        // division by zero.
        const TOutcome cases[] = {
            {"TWICE(avg(1,2))", QUENMAR_OK, ""},
            {"fail(0)", QUENMAR_OK, ""},
            {"fail(20)", QUENMAR_INVALID_OP, "Invalid floating point operation"},
            {"fail(21)", QUENMAR_ZERO_DIVIDE, "Floating point division by zero"},
            {"fail(22)", QUENMAR_OVERFLOW, "Floating point overflow"},
            {"fail(23)", QUENMAR_DIV_BY_ZERO, "Division by zero"},
            {"fail(24)", QUENMAR_INT_OVERFLOW, "Integer overflow"},
            {"1+fail(7)", QUENMAR_FUNCTION_FAULT, "Function FAIL failed with status 7"},
            {"throws(1)", QUENMAR_UNKNOWN_ERROR, "thrown through C"},
            {"0/(x-x)", QUENMAR_INVALID_OP, "Invalid floating point operation"},
        };
        for (const TOutcome& c : cases) {
            // Texts that fault compile as well, even with a constant argument as in fail(20): the
            // fault belongs to the read.
            ASSERT_EQ(quenmar_compile(parser.get(), c.text.c_str()), QUENMAR_OK) << c.text;
            // Every read of the list, whichever way it runs, gives the same status and message.
            for (int read = 1; read <= tier.reads; ++read) {
                double value = -1;
                const quenmar_status status = quenmar_read(parser.get(), &value);
                const std::string message = quenmar_message(parser.get());
                if (status != c.status || message != c.message) {
                    ADD_FAILURE() << c.text << ", read " << read << ": status " << status << " \""
                                  << message << "\"";
                    break;
                }
            }
        }
        ASSERT_EQ(quenmar_compile(parser.get(), "TWICE(avg(1,2))"), QUENMAR_OK);
        double value = 0;
        ASSERT_EQ(quenmar_read(parser.get(), &value), QUENMAR_OK);
        EXPECT_EQ(value, 3);
        // TWICE is called by the first case and by the read just above: tier.reads calls in the
        // loop and one more, 1+1 = 2 with machine code off. Compiling adds none.
        EXPECT_EQ(calls, tier.reads + 1) << "the plain function runs once on each read";
        // SIN is refused because the table already holds it, MOD further down because an operator
        // word cannot name a function.
        EXPECT_EQ(quenmar_add_function1(parser.get(), "sin", Twice, &calls, 0),
                  QUENMAR_DUPLICATE_NAME);
        EXPECT_STREQ(quenmar_message(parser.get()), "List does not allow duplicates (SIN)");
        EXPECT_EQ(quenmar_add_function2(parser.get(), "mod", Average, nullptr, 0),
                  QUENMAR_BAD_NAME);
        EXPECT_EQ(quenmar_add_function1(parser.get(), "f", nullptr, nullptr, 0),
                  QUENMAR_INVALID_ARGUMENT);
    }
}

TEST(CInterface, RefusesAnUnknownMachineCodeChoice) {
    TCParser parser = Create();
    EXPECT_EQ(quenmar_set_machine_code(parser.get(), static_cast<quenmar_machine_code>(3)),
              QUENMAR_INVALID_ARGUMENT);
    EXPECT_EQ(quenmar_set_machine_code(nullptr, QUENMAR_MACHINE_CODE_OFF),
              QUENMAR_INVALID_ARGUMENT);
}

TEST(CInterface, RefusesNullArguments) {
    TCParser parser = Create();
    double value;
    EXPECT_EQ(quenmar_compile(nullptr, "1"), QUENMAR_INVALID_ARGUMENT);
    EXPECT_EQ(quenmar_compile(parser.get(), nullptr), QUENMAR_INVALID_ARGUMENT);
    EXPECT_EQ(quenmar_read(parser.get(), nullptr), QUENMAR_INVALID_ARGUMENT);
    EXPECT_EQ(quenmar_read(nullptr, &value), QUENMAR_INVALID_ARGUMENT);
    EXPECT_EQ(quenmar_set_variable(parser.get(), nullptr, 1), QUENMAR_INVALID_ARGUMENT);
    // A null parser still yields an empty string and not a null pointer, so a caller can print the
    // message without a check.
    EXPECT_STREQ(quenmar_message(nullptr), "");
    quenmar_free(nullptr);
}
