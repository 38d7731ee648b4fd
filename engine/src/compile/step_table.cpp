#include "compile/step_table.h"

namespace quenmar::detail {

TStepTable::TStepTable() { File(0, 1, NewStep(skVariable, nullptr)); }

TStepTable::~TStepTable() {
    if (FLinked) return;
    for (std::int32_t level = 0; level < FClearedLevels; ++level)
        for (PCalcStep step : FStepTable[level]) delete step;
    for (double* cell : FCells) delete cell;
}

void TStepTable::ClearLevel(std::int32_t Level) {
    for (PCalcStep& step : FStepTable[Level]) step = nullptr;
}

double* TStepTable::NewCell(double Value) {
    FCells.emplace_back();
    FCells.back() = new double(Value);
    return FCells.back();
}

void TStepTable::Feed(std::int32_t Level, std::int32_t Slot, std::int32_t Side, double* Cell) {
    PCalcStep step = At(Level, Slot);
    (Side == 1 ? step->Arg1 : step->Arg2) = Cell;
}

PCalcStep TStepTable::Link() {
    PCalcStep anchor = FStepTable[0][1];
    FLinked = true;
    if (DeepestLevel == 0) {
        anchor->Dest = anchor->Arg1;
        return anchor;
    }
    // The anchor's Arg1 is the root operation's result cell, which that step keeps.
    delete anchor;
    PCalcStep first = nullptr, last = nullptr;
    for (std::int32_t level = DeepestLevel; level >= 1; --level) {
        for (std::int32_t slot = 1; slot <= SlotCount[level]; ++slot) {
            PCalcStep step = FStepTable[level][slot];
            (last ? last->Next : first) = step;
            last = step;
        }
    }
    return first;
}

}  // namespace quenmar::detail
