// Compiles a formula once and reads it for several values of x, then shows how the engine
// reports a formula it cannot compile and a fault met while evaluating.
#include <algorithm>
#include <iostream>
#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

int main() {
    quenmar::TParser parser;

    // Compiled here, once: the steps point at x's cell, so a new x needs no recompile.
    parser.SetExpression("x^2-3*x+1");
    for (double x = 0; x <= 2; x += 0.5) {
        parser.AssignVariable("x", x);
        std::cout << "x = " << x << ": " << static_cast<double>(parser.Value()) << '\n';
    }

    // Compile errors derive from EMathParserError; this one is an ESyntaxError.
    try {
        parser.SetExpression("3x");
    } catch (const quenmar::EMathParserError& error) {
        // A syntax error's message puts a carriage return between its headline and the term.
        std::string message = error.Message;
        std::replace(message.begin(), message.end(), '\r', '\n');
        std::cout << "cannot compile \"" << parser.Expression() << "\": " << message << '\n';
    }

    // Arithmetic faults are raised when Value runs the steps; every engine error is an Exception.
    parser.SetExpression("1/(x-2)");
    try {
        std::cout << parser.Value() << '\n';
    } catch (const quenmar::Exception& error) {
        std::cout << "cannot evaluate \"" << parser.Expression() << "\" at x = 2: " << error.Message
                  << '\n';
    }
}
