// Any bytes set as an expression: compiling and evaluating may fail only with the engine's own
// errors, and must never crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static quenmar::TParser parser;
    try {
        parser.SetExpression(std::string(reinterpret_cast<const char*>(Data), Size));
        static_cast<void>(parser.Value());
    } catch (const quenmar::Exception&) {
    }
    return 0;
}
