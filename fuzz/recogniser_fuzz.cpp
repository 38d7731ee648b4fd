// The recogniser's linear pass, its shortcuts and its unwinding of deep pieces must not change any
// answer, output or fault: every routine on the whole input, under both number readers, with and
// without names holding DIV and MOD (fuzz/recogniser.dict writes them), is compared with a search
// that only remembers answers and keeps all routines on the machine stack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "recognise/recogniser.h"

namespace {

using quenmar::detail::TRecogniser;
using quenmar::detail::TRecogniserOptions;

// Every routine's answer and outputs on Text, or the fault that escaped, as one string.
std::string Answers(const std::string& Text, const quenmar::TParser& Parser, bool Pascal,
                    TRecogniserOptions Options) {
    TRecogniser r(Text, Parser.Variables(), Parser.Functions1(), Parser.Functions2(), Pascal,
                  Options);
    std::string answers;
    auto add = [&](bool Yes, std::string_view Out1, std::string_view Out2) {
        answers += Yes ? "Y" : "N";
        answers += std::string(Out1) + "\n" + std::string(Out2) + "\n";
    };
    const std::string_view text = Text;
    try {
        std::string_view a = "-", b = "-";
        quenmar::TStepKind kind = quenmar::skVariable;
        std::string_view whole = text;
        add(r.IsWholeTerm(whole), whole, "");
        add(r.RecogniseBracketed(text, a), a, "");
        add(r.RecogniseNegation(text, a), a, "");
        for (auto routine : {&TRecogniser::RecogniseSum, &TRecogniser::RecogniseDifference,
                             &TRecogniser::RecogniseProduct, &TRecogniser::RecogniseIntQuotient,
                             &TRecogniser::RecogniseRemainder, &TRecogniser::RecogniseQuotient}) {
            a = b = "-";
            add((r.*routine)(text, a, b), a, b);
        }
        a = b = "-";
        add(r.RecognisePower(text, a, b, kind), a, b);
        answers += std::to_string(kind);
        a = b = "-";
        add(r.RecogniseCall1(text, a), a, "");
        add(r.RecogniseCall2(text, a, b), a, b);
    } catch (const quenmar::Exception& fault) {
        answers += "raises " + fault.Message;
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static quenmar::TParser plainNames;
    // A name holding MOD, which neither the search nor the linear pass may take for the operator.
    static quenmar::TParser wordNames;
    // Names holding a word at their beginning, end, inside, and a word alone as a name.
    static const bool named = [] {
        for (const char* name : {"MODE", "DIVE", "AMOD", "XDIV", "XMODY", "MOD"})
            wordNames.AssignVariable(name, 1);
        return true;
    }();
    static_cast<void>(named);
    if (Size > 200) return 0;  // the plain search is polynomial, not linear
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    // Both readers: the locale reader reads the separator of the environment, "." by default.
    for (const quenmar::TParser* parser : {&plainNames, &wordNames}) {
        for (const bool pascal : {true, false}) {
            const std::string plain = Answers(text, *parser, pascal, {false, 1000000, false});
            for (const TRecogniserOptions options :
                 {TRecogniserOptions{true, 400, true}, TRecogniserOptions{true, 400, false},
                  TRecogniserOptions{true, 1, true}, TRecogniserOptions{false, 1, true},
                  TRecogniserOptions{false, 1000000, true}})
                if (Answers(text, *parser, pascal, options) != plain) std::abort();
        }
    }
    return 0;
}
