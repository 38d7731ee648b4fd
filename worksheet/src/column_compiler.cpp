#include "column_compiler.h"

#include <algorithm>

namespace quenmar::detail {

namespace {

constexpr std::size_t kMostNames = 64;

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TColumnCompiler::TColumnCompiler() {
    // Each list is read once per answer: machine code would never pay for itself.
    SetMachineCode(TMachineCodeUse::Off);
}

double* TColumnCompiler::CellOf(const std::string& UpperName) {
    auto [at, added] = FCellOf.try_emplace(UpperName, nullptr);
    if (added) at->second = &FCells.emplace_back(0.0);
    return at->second;
}

void TColumnCompiler::Begin(const TColumnStart& Start) {
    ++FAnswer;
    FCompiles = 0;
    if (Start.PascalNumberformat != FPascal) {
        // Literals read differently: nothing kept holds any longer.
        FKept.clear();
        FPascal = Start.PascalNumberformat;
        SetPascalNumberformat(FPascal);
    }
    FVariables.Clear();
    for (const auto& [name, value] : Start.Variables) {
        const std::string upper = UpperCaseAscii(name);
        double* cell = CellOf(upper);
        *cell = value;
        FVariables.Add(upper, cell);
    }
}

void TColumnCompiler::Assign(const std::string& UpperName, double Value) {
    double* cell = CellOf(UpperName);
    *cell = Value;
    FVariables.Add(UpperName, cell);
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
        const std::string run = UpperCaseAscii(Text.substr(i, end - i));
        std::vector<std::size_t> starts{0}, ends{run.size()};
        for (std::size_t at = 0; at + 3 <= run.size(); ++at) {
            if (run.compare(at, 3, "DIV") == 0 || run.compare(at, 3, "MOD") == 0) {
                ends.push_back(at);
                starts.push_back(at + 3);
            }
        }
        for (const std::size_t start : starts) {
            for (const std::size_t stop : ends) {
                if (stop > start && !IsDigit(run[start]))
                    names.push_back(run.substr(start, stop - start));
            }
        }
        i = end;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::uint64_t TColumnCompiler::KnownOf(const std::vector<std::string>& Names) const {
    std::uint64_t known = 0;
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (FVariables.FindUpper(Names[i])) known |= std::uint64_t{1} << i;
    return known;
}

TCompiled TColumnCompiler::Fresh(const std::string& Text) {
    ++FCompiles;
    TCompiled compiled;
    try {
        CompileExpression(Text);
        compiled.Block = std::move(FStepBlock);
        FStepBlock = {};
        FSteps = nullptr;
    } catch (const Exception& error) {
        compiled.Failed = true;
        compiled.Message = error.Message;
        compiled.Position = error.Position;
    }
    return compiled;
}

const TCompiled& TColumnCompiler::Compile(const std::string& Text) {
    auto [at, added] = FKept.try_emplace(Text);
    TKeptText& kept = at->second;
    if (added) {
        kept.Names = NamesReadBy(Text);
        kept.Keepable = kept.Names.size() <= kMostNames;
    }
    kept.LastUse = FAnswer;
    if (!kept.Keepable) {
        FUnkept = Fresh(Text);
        return FUnkept;
    }
    const std::uint64_t known = KnownOf(kept.Names);
    for (const TVariant& variant : kept.Variants)
        if (variant.Known == known) return variant.Compiled;
    kept.Variants.push_back({known, Fresh(Text)});
    return kept.Variants.back().Compiled;
}

std::vector<std::string> TColumnCompiler::KnownNames() const {
    std::vector<std::string> names;
    for (const auto& entry : FVariables.AddedEntries()) names.push_back(entry.first);
    return names;
}

void TColumnCompiler::Finish(std::size_t LineCount) {
    if (FKept.size() <= 2 * LineCount + 1024) return;
    std::erase_if(FKept, [this](const auto& Entry) { return Entry.second.LastUse != FAnswer; });
}

}  // namespace quenmar::detail
