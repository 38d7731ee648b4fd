/* Embeds the engine from C: a function of the host's, a formula read for several values of x, a
 * formula that does not compile and a fault the host's function reports. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "quenmar/quenmar.h"

/* The hypotenuse scaled by the factor the host passes as its user pointer. */
static int Hypotenuse(void* user, double x, double y, double* result) {
    *result = *(const double*)user * sqrt(x * x + y * y);
    return 0;
}

/* A square root that refuses a negative argument as the engine's invalid operation. */
static int CheckedRoot(void* user, double x, double* result) {
    (void)user;
    if (x < 0) return QUENMAR_INVALID_OP;
    *result = sqrt(x);
    return 0;
}

/* Prints a message with its carriage returns (a syntax error's line breaks) as " | ". */
static void PrintMessage(const char* message) {
    for (; *message; ++message) {
        if (*message == '\r')
            fputs(" | ", stdout);
        else
            putchar(*message);
    }
    putchar('\n');
}

int main(void) {
    quenmar_parser* parser = quenmar_create();
    if (!parser) return 1;
    double scale = 2;
    if (quenmar_add_function2(parser, "hyp", Hypotenuse, &scale, 1) != QUENMAR_OK ||
        quenmar_add_function1(parser, "root", CheckedRoot, NULL, 0) != QUENMAR_OK) {
        quenmar_free(parser);
        return 1;
    }

    /* Compiled once; each read sees the variable's new value. */
    if (quenmar_compile(parser, "hyp(x,4)+root(x)") != QUENMAR_OK) return 1;
    for (double x = 0; x <= 9; x += 3) {
        double value;
        quenmar_set_variable(parser, "x", x);
        if (quenmar_read(parser, &value) == QUENMAR_OK) printf("x = %g: %.6f\n", x, value);
    }

    /* A compile error: its status and the engine's message. */
    quenmar_status status = quenmar_compile(parser, "3x");
    printf("compile \"3x\": status %d, ", (int)status);
    PrintMessage(quenmar_message(parser));

    /* The host's function reports a fault: the read fails with the engine's own. */
    quenmar_compile(parser, "root(x-10)");
    double value = 0;
    status = quenmar_read(parser, &value);
    printf("read root(x-10) at x = 9: status %d, %s\n", (int)status, quenmar_message(parser));

    /* A name the standard functions have is refused. */
    status = quenmar_add_function1(parser, "Sin", CheckedRoot, NULL, 0);
    printf("add Sin: status %d, %s\n", (int)status, quenmar_message(parser));

    quenmar_free(parser);
    return 0;
}
