#pragma once

#include <cstdint>
#include <vector>

#include "quenmar/step_list.h"

namespace quenmar::detail {

// The work table of one compile: steps filed by level (0 to 20) and slot (1 to 50), the anchor
// step at level 0, slot 1, and every constant and result cell made so far. Whatever has not been
// linked into a list when the table goes away is freed, so a failed compile leaves nothing behind.
class TStepTable {
public:
    static constexpr std::int32_t MaxNestingLevel = 20;
    static constexpr std::int32_t MaxStepsPerLevel = 50;

    TStepTable();
    ~TStepTable();
    TStepTable(const TStepTable&) = delete;
    TStepTable& operator=(const TStepTable&) = delete;

    PCalcStep At(std::int32_t Level, std::int32_t Slot) const { return FStepTable[Level][Slot]; }
    void File(std::int32_t Level, std::int32_t Slot, PCalcStep Step) {
        while (FClearedLevels <= Level) ClearLevel(FClearedLevels++);
        FStepTable[Level][Slot] = Step;
    }
    // A new constant or result cell, owned by the table until the list takes it over.
    double* NewCell(double Value);
    // Makes Cell the Arg1 (Side 1) or Arg2 (Side 2) of the step at Level, Slot.
    void Feed(std::int32_t Level, std::int32_t Slot, std::int32_t Side, double* Cell);

    // Chains the levels deepest first, each in slot order, and hands the list over; the anchor
    // step is the list only when nothing deeper was filed.
    PCalcStep Link();

    std::int32_t SlotCount[MaxNestingLevel + 1] = {1};
    std::int32_t DeepestLevel = 0;

private:
    void ClearLevel(std::int32_t Level);

    // Levels are cleared when first filed, so a short expression does not clear the whole table:
    // only the levels below FClearedLevels hold steps or nil.
    PCalcStep FStepTable[MaxNestingLevel + 1][MaxStepsPerLevel + 1];
    std::int32_t FClearedLevels = 0;
    std::vector<double*> FCells;
    bool FLinked = false;
};

}  // namespace quenmar::detail
