#pragma once

#include <cstdint>
#include <vector>

#include "quenmar/compile_limits.h"
#include "steps/step_list.h"

namespace quenmar::detail {

// Where a compile makes its steps and cells, kept from one compile to the next: reserved for the
// most a compile can make before it starts, so the addresses stay put while steps point at cells.
struct TStepStore {
    TStepStore();
    std::vector<TCalcStep> Steps;
    std::vector<double> Cells;
    // Per level: the slots taken, and its steps chained through Next in slot order. Only the
    // levels the current compile has reached hold its steps; the others are left from before.
    struct TLevel {
        std::int32_t SlotCount = 0;
        PCalcStep First = nullptr;
        PCalcStep Last = nullptr;
    };
    std::vector<TLevel> Levels;
};

// The work of one compile: steps filed by level (from 1 to the limit) in the order of their
// slots, the anchor step at level 0, and every constant and result cell made so far, all in the
// store. The store is emptied when the table is made, so a failed compile leaves nothing to free.
// Its size follows the text, not the limits: every step but the anchor stands for a character
// of its own (an operator, a call's "(", a negation's "-"), and every cell is a step's result or
// a literal, so a compile of a text of n characters makes at most n + 1 steps and 2n + 2 cells
// on at most n levels, whatever limits a parser raises.
class TStepTable {
public:
    TStepTable(TStepStore& Store, const TCompileLimits& Limits, std::size_t TextLength);
    TStepTable(const TStepTable&) = delete;
    TStepTable& operator=(const TStepTable&) = delete;

    // The step at level 0, slot 1, which receives the root term's value.
    PCalcStep Anchor() noexcept { return FStore.Steps.data(); }
    std::int32_t MaxNestingLevel() const noexcept { return FLimits.MaxNestingLevel; }
    std::int32_t MaxStepsPerLevel() const noexcept { return FLimits.MaxStepsPerLevel; }
    // The next slot of Level, 1 for the first, which may lie beyond MaxStepsPerLevel; Level must
    // lie within MaxNestingLevel. Raises EParserInternalError for a level no term of the text
    // can reach.
    std::int32_t NextSlot(std::int32_t Level);
    // Makes a step of Kind with Proc in the next slot of Level, which NextSlot gave.
    PCalcStep File(std::int32_t Level, TStepKind Kind, TStepProc Proc);
    // Counts the slot NextSlot gave as taken.
    void TakeSlot(std::int32_t Level) noexcept { ++FStore.Levels[Level].SlotCount; }
    // A new constant or result cell.
    double* NewCell(double Value);

    // Chains the levels deepest first, each in slot order, and returns the first step; the
    // anchor step is the list only when nothing deeper was filed.
    PCalcStep Link();
    // The cells made, for copying the linked list out of the store.
    const double* Cells() const noexcept { return FStore.Cells.data(); }
    std::size_t CellCount() const noexcept { return FStore.Cells.size(); }
    // The deepest level a term of the text can reach.
    std::int32_t DeepestPossible() const noexcept { return FDeepestPossible; }

private:
    // Reserves the most steps and cells a text of TextLength characters can make under the limits.
    void Reserve(std::size_t TextLength);

    TStepStore& FStore;
    const TCompileLimits FLimits;
    std::int32_t FDeepestPossible;
    std::int32_t FDeepestLevel = 0;
};

}  // namespace quenmar::detail
