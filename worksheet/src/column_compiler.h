#pragma once

#include <cstdint>
#include <deque>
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
    TStepBlock Block;
    bool Failed = false;
    std::string Message;
    std::optional<TTextPiece> Position;
};

// A parser for the results column. Its variable table holds, line by line, the names known at
// that line; each name keeps one value cell for the compiler's whole life, so a list compiled
// for one answer stays valid for the next. Compiled lists are kept by their text and by which of
// the names the text could read were known, which is all a compile depends on besides the fixed
// function tables and number format.
class TColumnCompiler : public TParser {
public:
    TColumnCompiler();

    // Starts an answer: the known names and their values are those of Start.
    void Begin(const TColumnStart& Start);
    // Gives UpperName Value and makes it known from here on.
    void Assign(const std::string& UpperName, double Value);
    // Text compiled under the names known now, from the kept lists when they hold it.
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
    // One bit per name of Names: whether it is known now.
    std::uint64_t KnownOf(const std::vector<std::string>& Names) const;
    double* CellOf(const std::string& UpperName);
    TCompiled Fresh(const std::string& Text);

    struct TVariant {
        std::uint64_t Known;
        TCompiled Compiled;
    };
    struct TKeptText {
        std::vector<std::string> Names;
        // More names than the bits hold: compiled afresh every time.
        bool Keepable = true;
        std::vector<TVariant> Variants;
        std::uint64_t LastUse = 0;
    };

    std::deque<double> FCells;
    std::unordered_map<std::string, double*> FCellOf;
    std::unordered_map<std::string, TKeptText> FKept;
    TCompiled FUnkept;
    bool FPascal = true;
    std::uint64_t FAnswer = 0;
    std::size_t FCompiles = 0;
};

}  // namespace quenmar::detail
