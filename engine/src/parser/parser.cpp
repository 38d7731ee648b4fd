/*
 * Turns expression text into a step list that reads variables through pointers to their cells, and
 * keeps the names such a text may use. Names are upper-cased before they are looked up or added.
 * Assigning a known variable writes into its existing cell, so a compiled list sees the new value
 * without another compile. Functions, limits and the machine code choice are kept between
 * compiles, and each compile replaces the list before it.
 */
#include "quenmar/parser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "compile/step_block_compiler.h"
#include "functions/user_functions.h"
#include "evaluate/step_block.h"
#include "names/name_table.h"
#include "quenmar/functions.h"

namespace quenmar {

namespace detail {

struct TParserTables {
    TVariableTable Variables{TDuplicates::Ignore};
    TFunctionTable Functions1{TDuplicates::Error};
    TFunctionTable Functions2{TDuplicates::Error};
    // The functions the parser added, by name, to their identities in the process-wide store,
    // which they leave with the parser.
    TUserFunctionIds UserFunctions{TDuplicates::Error};
    // The limits, and the functions above once the parser has added one.
    detail::TCompileSettings Settings;
    // Runs before the members are destroyed, so the identities can still be walked here and given
    // back to the process-wide store.
    ~TParserTables() {
        for (const auto& [name, id] : UserFunctions.AddedEntries()) ReleaseUserFunction(id);
    }
};

void TParserTablesDelete::operator()(TParserTables* Tables) const noexcept { delete Tables; }
// The cast holds because the blocks made in this code are created as TStepBlock and merely held
// through their base.
void TStepBlockDelete::operator()(TBlockHead* Block) const noexcept {
    delete static_cast<TStepBlock*>(Block);
}

}  // namespace detail

namespace {

// Expects ASCII letters, digits and underscores with no digit first: "X_1" passes, "1X" and the
// empty name do not.
bool IsIdentifier(const std::string& Name) {
    if (Name.empty()) return false;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(Name[0])) return false;
    return std::all_of(Name.begin() + 1, Name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

TCustomParser::TCustomParser()
    : FTables(new detail::TParserTables),
      FVariables(FTables->Variables),
      FStepBlock(new TStepBlock),
      FFunctions1(FTables->Functions1),
      FFunctions2(FTables->Functions2) {}

// Steps go before the variables because they point into the variable cells.
TCustomParser::~TCustomParser() {
    ReleaseSteps();
    ReleaseVariables();
}

// A failed compile leaves the parser with an empty list and a null FSteps, while FExpression keeps
// the new text. Empty text ends the same way, without an error.
void TCustomParser::CompileExpression(const std::string& Text) {
    // The old list's arrays serve the new one where they have room; its machine code goes now.
    TStepBlock spare = std::move(BlockOf(*FStepBlock));
    spare.SetCode(nullptr);
    ReleaseSteps();
    FExpression = Text;
    if (Text.empty()) return;
    try {
        BlockOf(*FStepBlock) =
            detail::CompileStepBlock(Text, FVariables, FFunctions1, FFunctions2,
                                     FPascalNumberformat, FTables->Settings, std::move(spare));
    } catch (const Exception& error) {
        // With a handler set, the error goes to it and the call returns normally, so the caller
        // has to learn of the failure from the handler. Errors not derived from Exception, such as
        // std::bad_alloc, pass it by.
        if (!OnParserError) throw;
        OnParserError(*this, error);
        return;
    }
    FSteps = BlockOf(*FStepBlock).Steps.get();
    // The compiled block replaced the old one, so the parser's setting has to be applied again.
    SetMachineCodeUse(BlockOf(*FStepBlock), FMachineCodeUse);
}

void TCustomParser::SetMachineCode(TMachineCodeUse Use) noexcept {
    FMachineCodeUse = Use;
    SetMachineCodeUse(BlockOf(*FStepBlock), Use);
}

// Takes effect from the next compile; a list already compiled stays. Limits are checked before the
// store, so a refused call changes nothing.
void TCustomParser::SetLimits(const TCompileLimits& Limits) {
    if (Limits.MaxNestingLevel < 1 || Limits.MaxStepsPerLevel < 1)
        throw std::invalid_argument("compile limits below 1");
    FTables->Settings.Limits = Limits;
}

const TCompileLimits& TCustomParser::Limits() const noexcept { return FTables->Settings.Limits; }

void TCustomParser::AddFunction1(const std::string& Name, TUserFunction1 Function,
                                 TFunctionKind Kind) {
    AddFunction(Name, 1, std::move(Function), nullptr, Kind);
}

void TCustomParser::AddFunction2(const std::string& Name, TUserFunction2 Function,
                                 TFunctionKind Kind) {
    AddFunction(Name, 2, nullptr, std::move(Function), Kind);
}

// Checks everything before it registers anything. The name goes into two tables: one gives the
// step routine, shared by the added functions of that arity, the other the identity that tells
// them apart.
void TCustomParser::AddFunction(const std::string& Name, int Arity, TUserFunction1 One,
                                TUserFunction2 Two, TFunctionKind Kind) {
    std::string upper = UpperCaseAscii(Name);
    if (!IsIdentifier(upper) || upper == "DIV" || upper == "MOD") throw EBadName(upper);
    // Both arities are searched, so a name taken by a one-argument function cannot be added again
    // with two arguments.
    for (const TNameTable<TStepProc>* table : {&FFunctions1, &FFunctions2})
        if (table->FindUpper(upper)) throw EDuplicateName(upper);
    if (FVariables.FindUpper(upper)) throw EDuplicateName(upper);
    if (!(Arity == 1 ? static_cast<bool>(One) : static_cast<bool>(Two)))
        throw std::invalid_argument("no function given for " + upper);
    TFunctionTable& table = Arity == 1 ? FFunctions1 : FFunctions2;
    const std::uint32_t id = detail::KeepUserFunction(
        {upper, Arity, std::move(One), std::move(Two), Kind == TFunctionKind::Pure});
    // Each step below raises only std::bad_alloc; the identity goes back if one does.
    try {
        FTables->UserFunctions.AddAbsentUpper(upper, id);
    } catch (...) {
        detail::ReleaseUserFunction(id);
        throw;
    }
    FTables->Settings.UserFunctions = &FTables->UserFunctions;
    table.AddAbsentUpper(std::move(upper),
                         Arity == 1 ? detail::StepUserFunction1 : detail::StepUserFunction2);
}

// Expects an upper-cased name: "X" gives the address of FX, while "x" and "XY" give null.
double* TCustomParser::PredefinedCell(const std::string& UpperName) noexcept {
    if (UpperName.size() != 1) return nullptr;
    switch (UpperName[0]) {
        case 'A':
            return &FA;
        case 'B':
            return &FB;
        case 'C':
            return &FC;
        case 'D':
            return &FD;
        case 'E':
            return &FE;
        case 'X':
            return &FX;
        case 'Y':
            return &FY;
        case 'T':
            return &FT;
        default:
            return nullptr;
    }
}

// Returns the variable's cell, through which a caller can set later values without a lookup. The
// value is narrowed to double.
double* TCustomParser::AssignVariable(const std::string& Name, long double Value) {
    std::string upper = UpperCaseAscii(Name);
    const auto stored = static_cast<double>(Value);
    if (double* const* found = FVariables.FindUpper(upper)) {
        **found = stored;
        return *found;
    }
    double* cell = PredefinedCell(upper);
    if (!cell) {
        if (upper.empty() || !IsIdentifier(upper)) {
            EBadName error(upper.empty() ? std::string("Missing variable name") : upper);
            error.Position = TTextPiece{0, Name.size()};
            throw error;
        }
        // Steps and callers hold this address, so FVariableCells must not move its elements when
        // it grows.
        cell = &FVariableCells.emplace_back();
    }
    *cell = stored;
    FVariables.AddAbsentUpper(std::move(upper), cell);
    return cell;
}

void TCustomParser::ReleaseSteps() noexcept {
    // The block owns the steps and their constant and result cells; variable cells are not its.
    BlockOf(*FStepBlock) = {};
    FSteps = nullptr;
}

// Hands the list over and leaves the parser an empty block, since other methods dereference
// FStepBlock unchecked. The empty block is allocated first, so a failed allocation leaves the
// parser's list in place. Taken steps still point to this parser's variable cells.
TCompiledSteps TCustomParser::TakeSteps() {
    TCompiledSteps taken;
    decltype(FStepBlock) empty(new TStepBlock);
    taken.FBlock = std::exchange(FStepBlock, std::move(empty));
    FSteps = nullptr;
    return taken;
}

std::vector<std::pair<std::string, double>> TCustomParser::VariableValues() const {
    std::vector<std::pair<std::string, double>> values;
    for (const auto& [name, cell] : FVariables.Items()) values.emplace_back(name, *cell);
    return values;
}

void TCustomParser::ReleaseVariables() noexcept {
    // The table goes first because it holds pointers into the cells.
    FVariables.Clear();
    FVariableCells.clear();
    FExpression.clear();
}

TParser::TParser() {
    for (const char* name : {"A", "B", "C", "D", "E", "X", "Y", "T"})
        FVariables.Add(name, PredefinedCell(name));
    RegisterStandardFunctions(FFunctions1, FFunctions2);
}

}  // namespace quenmar
