/*
 * Compiles expressions and keeps the outcome, failures included, so that a text is compiled again
 * only when a different set of the names it could read is known. Begin opens an answer, Assign
 * makes names known as the lines are worked through, and Compile looks up the text and then the
 * bit mask of its known names. All of them share the answer number FAnswer, which stamps both
 * names and texts. Finish belongs after the last Compile of an answer, because it judges texts by
 * that stamp.
 */
#include "column_compiler.h"

#include <algorithm>

namespace quenmar::detail {

namespace {

// More names than the bits of a key hold: such a text is compiled apart every time.
constexpr std::size_t kMostNames = 64;

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string UpperCase(std::string_view Text) {
    std::string upper(Text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return upper;
}

TColumnCompiler::TColumnCompiler() {
    // Each list is read once per answer: machine code would never pay for itself.
    FParser.SetMachineCode(TMachineCodeUse::Off);
}

void TColumnCompiler::Begin(const TColumnStart& Start) {
    // Raising the number makes every held name unknown at once, since Knows compares KnownIn with
    // it. It must come before the Assign calls below, which stamp the new number.
    ++FAnswer;
    FCompiles = 0;
    if (Start.PascalNumberformat != FPascal) {
        // Literals read differently: nothing kept holds any longer.
        FKept.clear();
        FPascal = Start.PascalNumberformat;
        FParser.SetPascalNumberformat(FPascal);
    }
    for (const auto& [name, value] : Start.Variables) Assign(UpperCase(name), value);
}

void TColumnCompiler::Assign(const std::string& UpperName, double Value) {
    // The null cell is only a placeholder until the parser hands out the real one. Later values
    // are written through that cell, so kept steps read them without a new compile.
    auto [at, added] = FNames.try_emplace(UpperName, TName{nullptr, 0});
    if (added) {
        at->second.Cell = FParser.AssignVariable(UpperName, Value);
    } else {
        *at->second.Cell = Value;
    }
    at->second.KnownIn = FAnswer;
}

std::vector<std::string> TColumnCompiler::NamesReadBy(std::string_view Text) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < Text.size();) {
        if (!IsNameCharacter(Text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < Text.size() && IsNameCharacter(Text[end])) ++end;
        const std::string run = UpperCase(Text.substr(i, end - i));
        // Each piece runs from a start to a later end. ADIVB gives starts 0 and 4 and ends 5 and
        // 1, hence ADIVB, A and B; start 4 with end 1 is skipped.
        std::vector<std::size_t> starts{0}, ends{run.size()};
        for (std::size_t at = 0; at + 3 <= run.size(); ++at) {
            if (run.compare(at, 3, "DIV") == 0 || run.compare(at, 3, "MOD") == 0) {
                ends.push_back(at);
                starts.push_back(at + 3);
            }
        }
        for (const std::size_t start : starts) {
            for (const std::size_t stop : ends) {
                // A piece that begins with a digit is no name: 2DIVX yields only X.
                if (stop > start && !IsDigit(run[start]))
                    names.push_back(run.substr(start, stop - start));
            }
        }
        i = end;
    }
    // Order and uniqueness give each name one fixed index, which Compile uses as its bit number.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TCompiled TColumnCompiler::Fresh(TCustomParser& Parser, const std::string& Text) {
    ++FCompiles;
    TCompiled compiled;
    try {
        Parser.CompileExpression(Text);
        compiled.Steps = Parser.TakeSteps();
    } catch (const Exception& error) {
        compiled.Failed = true;
        compiled.Message = error.Message;
        compiled.Position = error.Position;
    }
    return compiled;
}

const TCompiled& TColumnCompiler::CompileApart(const std::string& Text,
                                               const std::vector<std::string>& Names) {
    // Result and parser are members because the caller gets a reference; the next text compiled
    // apart replaces both.
    FApartCompiled = {};
    FApart = std::make_unique<TParser>();
    FApart->SetMachineCode(TMachineCodeUse::Off);
    FApart->SetPascalNumberformat(FPascal);
    // The predefined names are always known; the others only where they hold a value here.
    for (const std::string& name : Names) {
        const auto found = FNames.find(name);
        if (found != FNames.end() && Knows(found->second))
            FApart->AssignVariable(name, *found->second.Cell);
    }
    FApartCompiled = Fresh(*FApart, Text);
    return FApartCompiled;
}

const TCompiled& TColumnCompiler::Compile(const std::string& Text) {
    auto [at, added] = FKept.try_emplace(Text);
    TKeptText& kept = at->second;
    if (added) kept.Names = NamesReadBy(Text);
    kept.LastUse = FAnswer;
    // Bit i stands for kept.Names[i]. With names A, B and C, where A and C are known and B was
    // never assigned, the mask is 5. More than 64 names skip the loop, which keeps the shift in
    // range.
    std::uint64_t known = 0;
    bool apart = kept.Names.size() > kMostNames;
    for (std::size_t i = 0; i < kept.Names.size() && !apart; ++i) {
        const auto found = FNames.find(kept.Names[i]);
        if (found == FNames.end()) continue;
        if (Knows(found->second)) {
            known |= std::uint64_t{1} << i;
        } else {
            // The shared parser holds a name this line does not know yet.
            apart = true;
        }
    }
    if (apart) return CompileApart(Text, kept.Names);
    for (const TVariant& variant : kept.Variants)
        if (variant.Known == known) return variant.Compiled;
    // A new variant may move the earlier ones in the vector, which ends references to them.
    kept.Variants.push_back({known, Fresh(FParser, Text)});
    return kept.Variants.back().Compiled;
}

std::vector<std::string> TColumnCompiler::KnownNames() const {
    std::vector<std::string> names;
    for (const auto& [name, state] : FNames)
        if (Knows(state)) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

void TColumnCompiler::Finish(std::size_t LineCount) {
    // With 100 lines nothing is dropped until more than 1224 texts are kept.
    if (FKept.size() <= 2 * LineCount + 1024) return;
    std::erase_if(FKept, [this](const auto& Entry) { return Entry.second.LastUse != FAnswer; });
}

}  // namespace quenmar::detail
