#pragma once

#include <cstdint>
#include <vector>

#include "steps/step_list.h"

namespace quenmar::detail {

// Where a compile makes its steps and cells: reserved once for the most a compile can make, so
// the addresses stay put while steps point at cells, and kept from one compile to the next.
struct TStepStore {
    TStepStore();
    std::vector<TCalcStep> Steps;
    std::vector<double> Cells;
};

// The work table of one compile: steps filed by level (0 to 20) and slot (1 to 50), the anchor
// step at level 0, slot 1, and every constant and result cell made so far, all in the store.
// The store is emptied when the table is made, so a failed compile leaves nothing to free.
class TStepTable {
public:
    static constexpr std::int32_t kMaxNestingLevel = 20;
    static constexpr std::int32_t kMaxStepsPerLevel = 50;
    // Every step but the anchor sits at a level from 1 on, and every cell is a step's result or
    // one of its operands: the most a compile can make.
    static constexpr std::size_t kMaxSteps = kMaxNestingLevel * kMaxStepsPerLevel + 1;
    static constexpr std::size_t kMaxCells = 3 * kMaxSteps;

    explicit TStepTable(TStepStore& Store);
    TStepTable(const TStepTable&) = delete;
    TStepTable& operator=(const TStepTable&) = delete;

    PCalcStep At(std::int32_t Level, std::int32_t Slot) const { return FStepTable[Level][Slot]; }
    // Makes a step of Kind with Proc and files it at Level, Slot.
    PCalcStep File(std::int32_t Level, std::int32_t Slot, TStepKind Kind, TStepProc Proc);
    // A new constant or result cell.
    double* NewCell(double Value);
    // Makes Cell the Arg1 (Side 1) or Arg2 (Side 2) of the step at Level, Slot.
    void Feed(std::int32_t Level, std::int32_t Slot, std::int32_t Side, double* Cell);

    // Chains the levels deepest first, each in slot order, and returns the first step; the
    // anchor step is the list only when nothing deeper was filed.
    PCalcStep Link();
    // The cells made, for copying the linked list out of the store.
    const double* Cells() const noexcept { return FStore.Cells.data(); }
    std::size_t CellCount() const noexcept { return FStore.Cells.size(); }

    // The slot the next step filed on Level takes, and counting it as taken.
    std::int32_t NextSlot(std::int32_t Level) const noexcept { return FSlotCount[Level] + 1; }
    void TakeSlot(std::int32_t Level) noexcept { ++FSlotCount[Level]; }

private:
    TStepStore& FStore;
    std::int32_t FSlotCount[kMaxNestingLevel + 1] = {1};
    std::int32_t FDeepestLevel = 0;
    // Never cleared: the slots read, by Feed and Link, are those filed by this compile (slots 1
    // to FSlotCount on each level, and the step a term feeds is filed before its operands).
    PCalcStep FStepTable[kMaxNestingLevel + 1][kMaxStepsPerLevel + 1];
};

}  // namespace quenmar::detail
