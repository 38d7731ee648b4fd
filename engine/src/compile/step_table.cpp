#include "compile/step_table.h"

#include <algorithm>

#include "quenmar/exceptions.h"

namespace quenmar::detail {

namespace {

// The most the default limits let a compile make: 20 levels of 50 steps and the anchor, and
// three cells a step. Reserved once per thread, so a short line allocates nothing.
constexpr std::size_t kMaxDefaultSteps =
    static_cast<std::size_t>(TCompileLimits{}.MaxNestingLevel) * TCompileLimits{}.MaxStepsPerLevel + 1;
constexpr std::size_t kMaxDefaultCells = 3 * kMaxDefaultSteps;

}  // namespace

TStepStore::TStepStore() {
    Steps.reserve(kMaxDefaultSteps);
    Cells.reserve(kMaxDefaultCells);
}

TStepTable::TStepTable(TStepStore& Store, const TCompileLimits& Limits, std::size_t TextLength)
    : FStore(Store), FLimits(Limits) {
    FDeepestPossible = static_cast<std::int32_t>(
        std::min<std::uint64_t>(std::max(Limits.MaxNestingLevel, 0), TextLength));
    FStore.Steps.clear();
    FStore.Cells.clear();
    // A short line finds its most already reserved.
    if (FStore.Steps.capacity() <= TextLength || FStore.Cells.capacity() < 2 * TextLength + 2)
        Reserve(TextLength);
    // Each level is emptied when the walk first reaches it (NextSlot).
    if (FStore.Levels.size() <= static_cast<std::size_t>(FDeepestPossible))
        FStore.Levels.resize(static_cast<std::size_t>(FDeepestPossible) + 1);
    FStore.Levels[0] = {1, &FStore.Steps.emplace_back(), nullptr};
}

void TStepTable::Reserve(std::size_t TextLength) {
    const auto limitSteps = static_cast<std::uint64_t>(std::max(FLimits.MaxNestingLevel, 0)) *
                                static_cast<std::uint64_t>(std::max(FLimits.MaxStepsPerLevel, 0)) +
                            1;
    const std::uint64_t steps = std::min<std::uint64_t>(limitSteps, TextLength + 1);
    FStore.Steps.reserve(steps);
    FStore.Cells.reserve(std::min<std::uint64_t>(3 * steps, 2 * std::uint64_t{TextLength} + 2));
}

std::int32_t TStepTable::NextSlot(std::int32_t Level) {
    // A level no term of this text can reach would mean the walk is corrupt.
    if (Level > FDeepestPossible) throw EParserInternalError();
    if (Level > FDeepestLevel) {
        // The walk goes one level down at a time, so the levels are reached in order.
        if (Level != FDeepestLevel + 1) throw EParserInternalError();
        FStore.Levels[Level] = {};
        FDeepestLevel = Level;
    }
    return FStore.Levels[Level].SlotCount + 1;
}

PCalcStep TStepTable::File(std::int32_t Level, TStepKind Kind, TStepProc Proc) {
    // The reserve follows from the text; growing would move what steps point at.
    if (FStore.Steps.size() == FStore.Steps.capacity()) throw EParserInternalError();
    PCalcStep step = &FStore.Steps.emplace_back();
    TStepStore::TLevel& level = FStore.Levels[Level];
    (level.Last ? level.Last->Next : level.First) = step;
    level.Last = step;
    step->Kind = Kind;
    step->Proc = Proc;
    return step;
}

double* TStepTable::NewCell(double Value) {
    if (FStore.Cells.size() == FStore.Cells.capacity()) throw EParserInternalError();
    return &FStore.Cells.emplace_back(Value);
}

PCalcStep TStepTable::Link() {
    PCalcStep anchor = Anchor();
    if (FDeepestLevel == 0) {
        anchor->Dest = anchor->Arg1;
        return anchor;
    }
    // The anchor's Arg1 is the root operation's result cell, which that step keeps. Each level
    // holds its steps chained in slot order; the levels follow one another deepest first.
    for (std::int32_t level = FDeepestLevel; level > 1; --level)
        FStore.Levels[level].Last->Next = FStore.Levels[level - 1].First;
    return FStore.Levels[FDeepestLevel].First;
}

}  // namespace quenmar::detail
