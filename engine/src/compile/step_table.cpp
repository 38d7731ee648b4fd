#include "compile/step_table.h"

#include <algorithm>

#include "quenmar/exceptions.h"

namespace quenmar::detail {

TStepStore::TStepStore() {
    Steps.reserve(TStepTable::kMaxSteps);
    Cells.reserve(TStepTable::kMaxCells);
}

TStepTable::TStepTable(TStepStore& Store) : FStore(Store) {
    FStore.Steps.clear();
    FStore.Cells.clear();
    File(0, 1, skVariable, nullptr);
}

PCalcStep TStepTable::File(std::int32_t Level, std::int32_t Slot, TStepKind Kind, TStepProc Proc) {
    // The limits keep the store within its reserve; growing it would move what steps point at.
    if (FStore.Steps.size() == FStore.Steps.capacity()) throw EParserInternalError();
    PCalcStep step = &FStore.Steps.emplace_back();
    step->Kind = Kind;
    step->Proc = Proc;
    FStepTable[Level][Slot] = step;
    FDeepestLevel = std::max(FDeepestLevel, Level);
    return step;
}

double* TStepTable::NewCell(double Value) {
    if (FStore.Cells.size() == FStore.Cells.capacity()) throw EParserInternalError();
    return &FStore.Cells.emplace_back(Value);
}

void TStepTable::Feed(std::int32_t Level, std::int32_t Slot, std::int32_t Side, double* Cell) {
    PCalcStep step = At(Level, Slot);
    (Side == 1 ? step->Arg1 : step->Arg2) = Cell;
}

PCalcStep TStepTable::Link() {
    PCalcStep anchor = FStepTable[0][1];
    if (FDeepestLevel == 0) {
        anchor->Dest = anchor->Arg1;
        return anchor;
    }
    // The anchor's Arg1 is the root operation's result cell, which that step keeps.
    PCalcStep first = nullptr, last = nullptr;
    for (std::int32_t level = FDeepestLevel; level >= 1; --level) {
        for (std::int32_t slot = 1; slot <= FSlotCount[level]; ++slot) {
            PCalcStep step = FStepTable[level][slot];
            (last ? last->Next : first) = step;
            last = step;
        }
    }
    return first;
}

}  // namespace quenmar::detail
