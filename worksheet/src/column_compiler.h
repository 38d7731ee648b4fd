#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quenmar/parser.h"
#include "quenmar/worksheet/results_column.h"

namespace quenmar::detail {

// What compiling one expression gave under one set of known names.
struct TCompiled {
    TCompiledSteps Steps;
    bool Failed = false;
    std::string Message;
    std::optional<TTextPiece> Position;
};

// The results column's compiler. Lists are compiled in one parser that holds every name the
// column ever knew, each with one value cell for the parser's life, so a list stays valid from one
// answer to the next; they are kept by their text and by which of the names the text could read
// are known at the line, which is all a compile depends on besides the fixed function tables and
// number format. A line that could read a name the parser holds but the line does not know yet
// is compiled in a parser of its own with only the names it knows.
class TColumnCompiler {
public:
    TColumnCompiler();

    // Starts an answer: the known names and their values are those of Start.
    void Begin(const TColumnStart& Start);
    // Gives UpperName Value and makes it known from here on.
    void Assign(const std::string& UpperName, double Value);
    // Text compiled under the names known now; valid until the next call.
    const TCompiled& Compile(const std::string& Text);
    // Forgets the lists no line of the last answer used, once many more are kept than it needed.
    void Finish(std::size_t LineCount);

    // The names known after the last line answered, upper case.
    std::vector<std::string> KnownNames() const;
    std::size_t KeptCount() const noexcept { return FKept.size(); }
    std::size_t CompileCount() const noexcept { return FCompiles; }

private:
    // The pieces of a text that could be variable names: every run of name characters, and in
    // a run that holds DIV or MOD, the pieces between them and the run's ends.
    static std::vector<std::string> NamesReadBy(std::string_view Text);
    TCompiled Fresh(TCustomParser& Parser, const std::string& Text);
    // Text compiled in a parser that holds only the known ones of Names.
    const TCompiled& CompileApart(const std::string& Text, const std::vector<std::string>& Names);

    struct TVariant {
        std::uint64_t Known;
        TCompiled Compiled;
    };
    struct TKeptText {
        std::vector<std::string> Names;
        std::vector<TVariant> Variants;
        std::uint64_t LastUse = 0;
    };

    // A name the shared parser holds: its cell, and the answer in which it became known (known
    // now when that is the current one).
    struct TName {
        double* Cell;
        std::uint64_t KnownIn;
    };
    bool Knows(const TName& Name) const { return Name.KnownIn == FAnswer; }

    TParser FParser;
    std::unordered_map<std::string, TName> FNames;
    std::unordered_map<std::string, TKeptText> FKept;
    std::unique_ptr<TParser> FApart;
    TCompiled FApartCompiled;
    bool FPascal = true;
    std::uint64_t FAnswer = 0;
    std::size_t FCompiles = 0;
};

// Text with its small ASCII letters made capitals, as the engine stores names.
std::string UpperCase(std::string_view Text);

}  // namespace quenmar::detail
