#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace quenmar {

// A piece of a text: Length characters from Offset on (0-based, counted in the text as the caller
// gave it, blanks included).
struct TTextPiece {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    friend bool operator==(const TTextPiece&, const TTextPiece&) = default;
};

// Root of every error the engine and the worksheet raise; carries the text the error display shows.
class Exception : public std::exception {
public:
    // An error whose text is message.
    explicit Exception(std::string message) : Message(std::move(message)) {}
    // The message, for hosts that catch std::exception.
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
    // Where the error lies in the text it is about. Every error that CompileExpression (or
    // BuildStepList) raises carries the piece its message names, in the text given to it:
    //   ESyntaxError: the term the message names; when it names two operands, from the first's
    //     start to the second's end;
    //   EExpressionHasBlanks: the first run of blanks inside the text;
    //   EMissMatchingBracket: the first bracket left without a partner;
    //   ETooManyNestings: the operation that would lie one level deeper than the nesting limit
    //     allows (21 levels deep under the default limits);
    //   EExpressionTooComplex: the operation that would pass its level's step limit (the 51st
    //     on its level by default), or the whole text when it is too long to compile at all;
    //   ETextTooLong: the whole text;
    //   EParserInternalError: the whole text;
    //   EOverflow, EInvalidOp from a number literal: that literal.
    // AssignVariable's EBadName carries the whole name given. Faults raised while evaluating
    // (reading Value) carry none.
    std::optional<TTextPiece> Position;
};

// Errors of the expression compiler and of the variable table.
class EMathParserError : public Exception {
public:
    using Exception::Exception;
};

#define QUENMAR_PARSER_ERROR(Name, Text)                                                    \
    class Name : public EMathParserError {                                                  \
    public:                                                                                 \
        explicit Name(std::string message = Text) : EMathParserError(std::move(message)) {} \
    };

QUENMAR_PARSER_ERROR(ESyntaxError, "Error parsing expression:")
QUENMAR_PARSER_ERROR(EExpressionHasBlanks, "Expression has blanks")
QUENMAR_PARSER_ERROR(EExpressionTooComplex, "Expression is too complex")
QUENMAR_PARSER_ERROR(ETooManyNestings, "Expression contains too many nestings")
QUENMAR_PARSER_ERROR(EMissMatchingBracket, "Missing brackets in expression")
QUENMAR_PARSER_ERROR(EParserInternalError, "TParser internal error")
// The message of a bad name is the upper-cased name itself.
QUENMAR_PARSER_ERROR(EBadName, "")

#undef QUENMAR_PARSER_ERROR

// A text longer than the maximum its parser's limits allow (TCompileLimits::MaxTextLength).
class ETextTooLong : public EMathParserError {
public:
    explicit ETextTooLong(std::size_t MaxLength)
        : EMathParserError("Expression is longer than " + std::to_string(MaxLength) +
                           " characters") {}
};

// Floating-point faults: invalid operation, division by zero, overflow.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// Faults of the 32-bit integer operations behind MOD and DIV.
class EIntError : public Exception {
public:
    using Exception::Exception;
};

class EDivByZero : public EIntError {
public:
    EDivByZero() : EIntError("Division by zero") {}
};

class EIntOverflow : public EIntError {
public:
    EIntOverflow() : EIntError("Integer overflow") {}
};

// A name table refused a second entry of a name it holds already.
class EDuplicateName : public Exception {
public:
    explicit EDuplicateName(const std::string& name)
        : Exception("List does not allow duplicates (" + name + ")") {}
};

}  // namespace quenmar
