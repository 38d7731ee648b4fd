/* The engine's C interface: a parser that compiles an expression once and evaluates it on every
 * read, its variables, its limits and the functions a host adds. No C++ exception crosses it:
 * every call that can fail returns a status, and the parser keeps the message of the last one
 * that failed. A parser is used by one thread at a time; separate parsers may run on separate
 * threads. */
#ifndef QUENMAR_QUENMAR_H
#define QUENMAR_QUENMAR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quenmar_parser quenmar_parser;

/* What a call gives back. The compile errors and the faults of a read are the engine's own, with
 * its messages. */
typedef enum quenmar_status {
    QUENMAR_OK = 0,
    /* Compile errors (quenmar_compile), and the name errors of quenmar_add_function. */
    QUENMAR_SYNTAX_ERROR = 1,
    QUENMAR_EXPRESSION_HAS_BLANKS = 2,
    QUENMAR_EXPRESSION_TOO_COMPLEX = 3,
    QUENMAR_TOO_MANY_NESTINGS = 4,
    QUENMAR_MISSING_BRACKETS = 5,
    QUENMAR_INTERNAL_ERROR = 6,
    QUENMAR_BAD_NAME = 7,
    QUENMAR_TEXT_TOO_LONG = 8,
    QUENMAR_DUPLICATE_NAME = 9,
    /* Faults of a read, and of a number literal at compile time. */
    QUENMAR_INVALID_OP = 20,
    QUENMAR_ZERO_DIVIDE = 21,
    QUENMAR_OVERFLOW = 22,
    QUENMAR_DIV_BY_ZERO = 23,
    QUENMAR_INT_OVERFLOW = 24,
    /* A host function reported a fault of its own (a nonzero status not listed above). */
    QUENMAR_FUNCTION_FAULT = 30,
    /* Misuse and resources. */
    QUENMAR_UNKNOWN_VARIABLE = 40,
    QUENMAR_INVALID_ARGUMENT = 41,
    QUENMAR_OUT_OF_MEMORY = 42,
    QUENMAR_UNKNOWN_ERROR = 43
} quenmar_status;

/* A new parser with the predefined variables A, B, C, D, E, X, Y, T (all 0) and the standard
 * functions; NULL when memory runs out. */
quenmar_parser* quenmar_create(void);
/* Frees a parser and everything it holds; NULL is ignored. */
void quenmar_free(quenmar_parser* parser);

/* Compiles text (NUL-terminated); a failed compile leaves no list, and a read gives 0. */
quenmar_status quenmar_compile(quenmar_parser* parser, const char* text);
/* Evaluates the compiled list into *value (0 when nothing is compiled). */
quenmar_status quenmar_read(quenmar_parser* parser, double* value);

/* The message of the last call that failed on this parser, "" after one that succeeded. Valid
 * until the next call on the parser. */
const char* quenmar_message(const quenmar_parser* parser);
/* Where the last failed compile's error lies in its text, as a byte offset (the piece the
 * engine names, as TCustomParser's Exception::Position gives it); -1 after a compile that
 * succeeded or an error without a position. */
long quenmar_error_position(const quenmar_parser* parser);

/* Stores value under name (any case), creating the variable when needed; a list compiled later
 * may read it, one compiled before reads its new value. */
quenmar_status quenmar_set_variable(quenmar_parser* parser, const char* name, double value);
/* The value of the variable name into *value; QUENMAR_UNKNOWN_VARIABLE when there is none. */
quenmar_status quenmar_get_variable(const quenmar_parser* parser, const char* name,
                                    double* value);

/* The limits of the next compiles: nesting levels, steps on one level (the defaults are 20 and
 * 50) and the longest text in bytes (0: no limit). */
quenmar_status quenmar_set_limits(quenmar_parser* parser, int max_nesting_level,
                                  int max_steps_per_level, size_t max_text_length);

/* When reads of a compiled list run machine code instead of the step routines: never, after
 * 1,000 reads of the list (the default, so a list read a few times never pays for generating
 * code), or from the first read. Results and faults are the same either way. */
typedef enum quenmar_machine_code {
    QUENMAR_MACHINE_CODE_OFF = 0,
    QUENMAR_MACHINE_CODE_TIERED = 1,
    QUENMAR_MACHINE_CODE_IMMEDIATE = 2
} quenmar_machine_code;

/* Sets that choice for the compiled list and the later ones (QUENMAR_MACHINE_CODE_OFF frees the
 * list's code); a parser starts with the one the environment variable QUENMAR_MACHINE_CODE gives
 * ("0" or "off", "immediate", else tiered). QUENMAR_INVALID_ARGUMENT for another value. Where the
 * engine was built without machine code, every choice reads through the step routines. */
quenmar_status quenmar_set_machine_code(quenmar_parser* parser, quenmar_machine_code use);

/* A host function: stores its value in *result and returns 0, or returns a nonzero status to
 * fail the read from its step: one of QUENMAR_INVALID_OP to QUENMAR_INT_OVERFLOW raises that
 * fault with the engine's message, any other QUENMAR_FUNCTION_FAULT. user is the pointer given
 * when the function was added. */
typedef int (*quenmar_function1)(void* user, double x, double* result);
typedef int (*quenmar_function2)(void* user, double x, double y, double* result);

/* Adds a function of one or two arguments under name, looked up in any case by the lists
 * compiled afterwards. pure: nonzero when it never fails and has no side effects, so the machine
 * code may call it straight. A name a function or a variable has already is refused
 * (QUENMAR_DUPLICATE_NAME), as is one that is no identifier or an operator word
 * (QUENMAR_BAD_NAME). */
quenmar_status quenmar_add_function1(quenmar_parser* parser, const char* name,
                                     quenmar_function1 function, void* user, int pure);
quenmar_status quenmar_add_function2(quenmar_parser* parser, const char* name,
                                     quenmar_function2 function, void* user, int pure);

#ifdef __cplusplus
}
#endif

#endif
