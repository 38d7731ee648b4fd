// The names a compiled list reads, found from its steps when asked, so a compile pays nothing
// for them: a variable by its cell, a function by the identity its step carries.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "evaluate/step_block.h"
#include "functions/function_table.h"
#include "functions/user_functions.h"
#include "names/name_table.h"
#include "quenmar/parser.h"

namespace quenmar {

namespace {

// The name under which a table holds Routine; a host's own routine carries no identity.
std::string NameOfRoutine(const TFunctionTable& Table, TStepProc Routine) {
    for (const auto& [name, routine] : Table.AddedEntries())
        if (routine == Routine) return name;
    return {};
}

}  // namespace

TNamesRead TCustomParser::NamesRead() const {
    TNamesRead names;
    const TStepBlock& block = BlockOf(*FStepBlock);
    const double* ownFirst = block.Cells.get();
    const double* ownEnd = ownFirst + block.CellRoom;
    // The variable cells in the order first read; the block's own cells are constants and
    // results.
    std::vector<const double*> cells;
    std::unordered_set<const double*> seenCells;
    std::unordered_set<std::string> seenFunctions;
    auto readCell = [&](const double* Cell) {
        if (!Cell || (Cell >= ownFirst && Cell < ownEnd)) return;
        if (seenCells.insert(Cell).second) cells.push_back(Cell);
    };
    for (std::size_t i = 0; i < block.Count; ++i) {
        const TCalcStep& step = block.Steps[i];
        readCell(step.Arg1);
        readCell(step.Arg2);
        if (step.Kind != skFunction1 && step.Kind != skFunction2) continue;
        std::string name;
        if (step.Function >= detail::fnFirstUser)
            name = detail::UserFunctionName(step.Function);
        else if (step.Function != detail::fnNone)
            name = detail::StandardFunction(step.Function).Name;
        else
            name = NameOfRoutine(step.Kind == skFunction1 ? FFunctions1 : FFunctions2, step.Proc);
        if (seenFunctions.insert(name).second) names.Functions.push_back(std::move(name));
    }
    std::unordered_map<const double*, const std::string*> nameOfCell;
    for (const auto& [name, cell] : FVariables.AddedEntries())
        if (seenCells.contains(cell)) nameOfCell.emplace(cell, &name);
    for (const double* cell : cells) {
        const auto found = nameOfCell.find(cell);
        if (found != nameOfCell.end()) names.Variables.push_back(*found->second);
    }
    return names;
}

}  // namespace quenmar
