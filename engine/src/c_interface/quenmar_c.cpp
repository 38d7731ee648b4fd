// The C interface over the parser component: every call catches what the component raises and
// turns it into a status and a message, so no exception reaches a C caller.
#include "quenmar/quenmar.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "names/name_table.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

struct quenmar_parser {
    quenmar::TParser Parser;
    std::string Message;
    // Offset of the last error that carried a place, or -1. Only quenmar_compile sets it back, so
    // a later call that succeeds, or fails without a place, leaves it as it was.
    long Position = -1;
};

namespace {

using namespace quenmar;

// What a host function's nonzero status raises: an engine fault for the engine's own codes, this
// for any other; the read then reports QUENMAR_FUNCTION_FAULT.
class EFunctionFault : public Exception {
public:
    EFunctionFault(const std::string& Name, int Status)
        : Exception("Function " + Name + " failed with status " + std::to_string(Status)) {}
};

// A read of a variable no table holds.
class EUnknownVariable : public Exception {
public:
    explicit EUnknownVariable(const std::string& Name) : Exception("Unknown variable " + Name) {}
};

// Only these five arithmetic codes keep their meaning. Any other nonzero status, even one equal to
// another quenmar_status such as QUENMAR_SYNTAX_ERROR, becomes an EFunctionFault carrying the
// number in its message.
[[noreturn]] void RaiseStatus(const std::string& Name, int Status) {
    switch (Status) {
        case QUENMAR_INVALID_OP:
            throw EInvalidOp();
        case QUENMAR_ZERO_DIVIDE:
            throw EZeroDivide();
        case QUENMAR_OVERFLOW:
            throw EOverflow();
        case QUENMAR_DIV_BY_ZERO:
            throw EDivByZero();
        case QUENMAR_INT_OVERFLOW:
            throw EIntOverflow();
        default:
            throw EFunctionFault(Name, Status);
    }
}

template <class TClass>
bool Is(const Exception& Error) {
    return dynamic_cast<const TClass*>(&Error) != nullptr;
}

// The first match wins, and Is also accepts derived classes, so a class must be tested before any
// base of it that is listed here. An Exception that matches none of them is reported as an
// internal error.
quenmar_status StatusOf(const Exception& Error) {
    if (Is<ESyntaxError>(Error)) return QUENMAR_SYNTAX_ERROR;
    if (Is<EExpressionHasBlanks>(Error)) return QUENMAR_EXPRESSION_HAS_BLANKS;
    if (Is<EExpressionTooComplex>(Error)) return QUENMAR_EXPRESSION_TOO_COMPLEX;
    if (Is<ETooManyNestings>(Error)) return QUENMAR_TOO_MANY_NESTINGS;
    if (Is<EMissMatchingBracket>(Error)) return QUENMAR_MISSING_BRACKETS;
    if (Is<EBadName>(Error)) return QUENMAR_BAD_NAME;
    if (Is<ETextTooLong>(Error)) return QUENMAR_TEXT_TOO_LONG;
    if (Is<EDuplicateName>(Error)) return QUENMAR_DUPLICATE_NAME;
    if (Is<EInvalidOp>(Error)) return QUENMAR_INVALID_OP;
    if (Is<EZeroDivide>(Error)) return QUENMAR_ZERO_DIVIDE;
    if (Is<EOverflow>(Error)) return QUENMAR_OVERFLOW;
    if (Is<EDivByZero>(Error)) return QUENMAR_DIV_BY_ZERO;
    if (Is<EIntOverflow>(Error)) return QUENMAR_INT_OVERFLOW;
    if (Is<EFunctionFault>(Error)) return QUENMAR_FUNCTION_FAULT;
    if (Is<EUnknownVariable>(Error)) return QUENMAR_UNKNOWN_VARIABLE;
    return QUENMAR_INTERNAL_ERROR;
}

// Keeps Text as the parser's message; when memory runs out for a long one, as much as the
// storage quenmar_create reserved holds.
void KeepMessage(quenmar_parser& Parser, const char* Text) noexcept {
    try {
        Parser.Message = Text;
    } catch (...) {
        const std::string_view text(Text);
        // Stays within the capacity already held, so it needs no allocation: with room for 256, a
        // text of 1000 characters keeps its first 256. An exception leaving this noexcept function
        // would end the process.
        Parser.Message.assign(text.substr(0, Parser.Message.capacity()));
    }
}

// Runs Action on Parser, turning whatever it raises into a status and the parser's message.
template <class TAction>
quenmar_status Guard(const quenmar_parser* Parser, TAction Action) noexcept {
    // Calls that take a const parser still record their message and position, so even
    // quenmar_get_variable writes to the handle, and threads sharing one parser need a lock around
    // it.
    auto* parser = const_cast<quenmar_parser*>(Parser);
    // Without a parser there is nowhere to keep a message, so the status is all the caller gets.
    if (!parser) return QUENMAR_INVALID_ARGUMENT;
    try {
        Action(*parser);
        // Cleared after the action, not before it, so an argument that points into the old message
        // can still be read while the action runs.
        parser->Message.clear();
        return QUENMAR_OK;
    } catch (const Exception& error) {
        KeepMessage(*parser, error.Message.c_str());
        if (error.Position) parser->Position = static_cast<long>(error.Position->Offset);
        return StatusOf(error);
    } catch (const std::bad_alloc&) {
        KeepMessage(*parser, "Out of memory");
        return QUENMAR_OUT_OF_MEMORY;
    } catch (const std::invalid_argument& error) {
        KeepMessage(*parser, error.what());
        return QUENMAR_INVALID_ARGUMENT;
    } catch (const std::exception& error) {
        // std::bad_alloc and std::invalid_argument derive from std::exception, so their handlers
        // must stay ahead of this one or their own statuses would be lost.
        KeepMessage(*parser, error.what());
        return QUENMAR_UNKNOWN_ERROR;
    } catch (...) {
        KeepMessage(*parser, "Unknown error");
        return QUENMAR_UNKNOWN_ERROR;
    }
}

// Must run inside a Guard action, which turns the throw into QUENMAR_INVALID_ARGUMENT, and before
// the text is used, since building a std::string from a null pointer is undefined.
void RequireText(const char* Text, const char* What) {
    if (!Text) throw std::invalid_argument(std::string(What) + " is NULL");
}

// Adds the host function Function (of one argument or two, by its type) under Name: a nonzero
// status it returns raises through RaiseStatus.
template <class TCallback>
quenmar_status AddFunction(quenmar_parser* Parser, const char* Name, TCallback Function,
                           void* User, int Pure) noexcept {
    return Guard(Parser, [&](quenmar_parser& Target) {
        RequireText(Name, "name");
        if (!Function) throw std::invalid_argument("function is NULL");
        // Function and User are kept as bare pointers, so whatever User points to must stay alive
        // for as long as the parser can call the function.
        const auto call = [Function, User, upper = UpperCaseAscii(Name)](auto... Arguments) {
            double result = 0;
            // The host sees doubles and answers through the last pointer; if it returns 0 without
            // writing there, the call yields 0. A raised status travels up through the evaluation
            // to the Guard of the call that started it.
            if (const int status = Function(User, static_cast<double>(Arguments)..., &result))
                RaiseStatus(upper, status);
            return static_cast<long double>(result);
        };
        const TFunctionKind kind = Pure ? TFunctionKind::Pure : TFunctionKind::Plain;
        // The branch not taken is discarded at compile time, so the generic lambda is never
        // instantiated with a number of arguments that Function does not accept.
        if constexpr (std::is_same_v<TCallback, quenmar_function1>)
            Target.Parser.AddFunction1(Name, call, kind);
        else
            Target.Parser.AddFunction2(Name, call, kind);
    });
}

}  // namespace

extern "C" {

quenmar_parser* quenmar_create(void) {
    try {
        auto* parser = new quenmar_parser;
        parser->Message.reserve(256);
        return parser;
    } catch (...) {
        return nullptr;
    }
}

void quenmar_free(quenmar_parser* parser) { delete parser; }

quenmar_status quenmar_compile(quenmar_parser* parser, const char* text) {
    // Done ahead of Guard so that a compile that succeeds, or fails without a place, reads -1
    // afterwards. Guard's null test has not run yet, hence the one here.
    if (parser) parser->Position = -1;
    return Guard(parser, [&](quenmar_parser& Parser) {
        RequireText(text, "text");
        Parser.Parser.SetExpression(text);
    });
}

quenmar_status quenmar_read(quenmar_parser* parser, double* value) {
    return Guard(parser, [&](quenmar_parser& Parser) {
        if (!value) throw std::invalid_argument("value is NULL");
        *value = static_cast<double>(Parser.Parser.Value());
    });
}

// The pointer leads into the parser's own string: the next guarded call may change or move that
// text and quenmar_free ends it, so a caller who needs it longer must copy it.
const char* quenmar_message(const quenmar_parser* parser) {
    return parser ? parser->Message.c_str() : "";
}

long quenmar_error_position(const quenmar_parser* parser) { return parser ? parser->Position : -1; }

quenmar_status quenmar_set_variable(quenmar_parser* parser, const char* name, double value) {
    return Guard(parser, [&](quenmar_parser& Parser) {
        RequireText(name, "name");
        Parser.Parser.AssignVariable(name, value);
    });
}

quenmar_status quenmar_get_variable(const quenmar_parser* parser, const char* name,
                                    double* value) {
    return Guard(parser, [&](quenmar_parser& Parser) {
        RequireText(name, "name");
        if (!value) throw std::invalid_argument("value is NULL");
        // Find gives the address of a table entry that itself points to the variable's cell: null
        // means the name is not there, and the value lies two dereferences away.
        double* const* cell = Parser.Parser.Variables().Find(name);
        if (!cell) throw EUnknownVariable(UpperCaseAscii(name));
        *value = **cell;
    });
}

quenmar_status quenmar_set_limits(quenmar_parser* parser, int max_nesting_level,
                                  int max_steps_per_level, size_t max_text_length) {
    return Guard(parser, [&](quenmar_parser& Parser) {
        // A max_text_length of 0 stands for no limit, since no text can be longer than the largest
        // size_t. The other two numbers are passed on as given, with no special meaning for 0
        // here.
        TCompileLimits limits{max_nesting_level, max_steps_per_level,
                              max_text_length ? max_text_length
                                              : std::numeric_limits<std::size_t>::max()};
        Parser.Parser.SetLimits(limits);
    });
}

quenmar_status quenmar_set_machine_code(quenmar_parser* parser, quenmar_machine_code use) {
    return Guard(parser, [&](quenmar_parser& Parser) {
        switch (use) {
            case QUENMAR_MACHINE_CODE_OFF:
                return Parser.Parser.SetMachineCode(TMachineCodeUse::Off);
            case QUENMAR_MACHINE_CODE_TIERED:
                return Parser.Parser.SetMachineCode(TMachineCodeUse::Tiered);
            case QUENMAR_MACHINE_CODE_IMMEDIATE:
                return Parser.Parser.SetMachineCode(TMachineCodeUse::Immediate);
        }
        // Each case returns from the lambda, so only a value outside the three choices gets here,
        // which C allows because any integer converts to the enum.
        throw std::invalid_argument("no such machine code choice");
    });
}

quenmar_status quenmar_add_function1(quenmar_parser* parser, const char* name,
                                     quenmar_function1 function, void* user, int pure) {
    // The pointer type of function selects the one-argument form of AddFunction, and any nonzero
    // pure counts as true.
    return AddFunction(parser, name, function, user, pure);
}

quenmar_status quenmar_add_function2(quenmar_parser* parser, const char* name,
                                     quenmar_function2 function, void* user, int pure) {
    return AddFunction(parser, name, function, user, pure);
}

}  // extern "C"
