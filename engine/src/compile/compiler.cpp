#include "quenmar/compiler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "compile/step_block_compiler.h"
#include "compile/step_table.h"
#include "quenmar/exceptions.h"
#include "recognise/recogniser.h"

namespace quenmar {

namespace {

using detail::TRecogniser;
using detail::TStepTable;

// Keeps the positions of a text within what the recogniser's keys can hold.
constexpr std::size_t kLongestText = (std::size_t{1} << 29) - 1;

// What an operand text holds until a recogniser writes it.
constexpr std::string_view kUnwritten = " ";

// One term of the tree the walk expands; texts are pieces of the prepared expression.
struct TermRecord {
    std::string_view TermText;
    std::string_view Operand1Text = kUnwritten;
    std::string_view Operand2Text = kUnwritten;
    TStepKind TermKind = skVariable;
    std::int32_t Level = 0;
    std::int32_t Slot = 1;
    std::int32_t Side = 1;
    TermRecord* FirstChild = nullptr;
    TermRecord* SecondChild = nullptr;
    TermRecord* Parent = nullptr;
};

bool IsOperation(TStepKind Kind) { return Kind >= skNegate; }

bool TakesTwoOperands(TStepKind Kind) {
    switch (Kind) {
        case skAdd:
        case skSubtract:
        case skMultiply:
        case skDivide:
        case skModulo:
        case skIntDivide:
        case skIntPower:
        case skPower:
        case skFunction2:
            return true;
        default:
            return false;
    }
}

std::string SyntaxErrorMessage(const TermRecord& Term) {
    std::string message = ESyntaxError().Message;
    message += '\r';
    if (Term.Operand1Text == kUnwritten && Term.Operand2Text == kUnwritten) {
        message += Term.TermText;
    } else {
        message += Term.Operand1Text;
        message += '\r';
        message += Term.Operand2Text;
    }
    return message;
}

class TTermWalk {
public:
    TTermWalk(TRecogniser& Recogniser, TStepTable& Table)
        : FRecogniser(Recogniser), FTable(Table) {}

    // Expands the tree depth first, the first operand before the second, filing each operation's
    // step at its first visit. Parent links replace a stack; finished subtrees are dropped.
    void Run(std::string_view RootText) {
        TermRecord& root = FRecords[0];
        root = {};
        root.TermText = RootText;
        FRecordCount = 1;
        TermRecord* current = &root;
        for (;;) {
            if (!current->FirstChild) Classify(*current);
            if (IsOperation(current->TermKind)) {
                if (!current->FirstChild)
                    VisitFirst(*current);
                else
                    VisitSecond(*current);
            }
            if (current->SecondChild) {
                current = current->SecondChild;
            } else if (current->FirstChild) {
                current = current->FirstChild;
            } else {
                if (current == &root) return;
                do {
                    DropChildren(*current);
                    current = current->Parent;
                } while (current != &root && !AwaitsSecondOperand(*current));
                if (current == &root && !AwaitsSecondOperand(root)) return;
            }
        }
    }

private:
    static bool AwaitsSecondOperand(const TermRecord& Term) {
        return TakesTwoOperands(Term.TermKind) && !Term.SecondChild;
    }

    // The records form a stack: when a term is finished, every record made after it belongs to
    // its subtree, which is done with.
    TermRecord& NewChild(TermRecord& Parent, std::string_view Text, std::int32_t Level,
                         std::int32_t Slot, std::int32_t Side) {
        TermRecord& child = FRecords[FRecordCount++];
        child = {};
        child.TermText = Text;
        child.Level = Level;
        child.Slot = Slot;
        child.Side = Side;
        child.Parent = &Parent;
        return child;
    }
    void DropChildren(TermRecord& Term) {
        Term.FirstChild = Term.SecondChild = nullptr;
        FRecordCount = static_cast<std::size_t>(&Term - FRecords) + 1;
    }

    void Classify(TermRecord& Term) {
        const std::string_view text = Term.TermText;
        if (double* cell = FRecogniser.FindVariable(text)) {
            Term.TermKind = skVariable;
            FTable.Feed(Term.Level, Term.Slot, Term.Side, cell);
            return;
        }
        double value;
        if (FRecogniser.ReadNumber(text, value)) {
            Term.TermKind = skConstant;
            FTable.Feed(Term.Level, Term.Slot, Term.Side, FTable.NewCell(value));
            return;
        }
        if (FRecogniser.RecogniseOperation(text, Term.TermKind, Term.Operand1Text,
                                           Term.Operand2Text))
            return;
        if (FRecogniser.RecogniseNegation(text, Term.Operand1Text)) {
            Term.TermKind = skNegate;
            return;
        }
        using TBinary =
            bool (TRecogniser::*)(std::string_view, std::string_view&, std::string_view&);
        static constexpr struct {
            TBinary Routine;
            TStepKind Kind;
        } binaries[] = {
            {&TRecogniser::RecogniseSum, skAdd},
            {&TRecogniser::RecogniseDifference, skSubtract},
            {&TRecogniser::RecogniseProduct, skMultiply},
            {&TRecogniser::RecogniseIntQuotient, skIntDivide},
            {&TRecogniser::RecogniseRemainder, skModulo},
            {&TRecogniser::RecogniseQuotient, skDivide},
        };
        for (const auto& binary : binaries) {
            if ((FRecogniser.*binary.Routine)(text, Term.Operand1Text, Term.Operand2Text)) {
                Term.TermKind = binary.Kind;
                return;
            }
        }
        if (FRecogniser.RecognisePower(text, Term.Operand1Text, Term.Operand2Text, Term.TermKind))
            return;
        if (FRecogniser.RecogniseCall1(text, Term.Operand1Text)) {
            Term.TermKind = skFunction1;
            return;
        }
        if (FRecogniser.RecogniseCall2(text, Term.Operand1Text, Term.Operand2Text)) {
            Term.TermKind = skFunction2;
            return;
        }
        throw ESyntaxError(SyntaxErrorMessage(Term));
    }

    void VisitFirst(TermRecord& Term) {
        const std::int32_t level = Term.Level + 1;
        if (level > TStepTable::MaxNestingLevel) throw ETooManyNestings();
        FTable.DeepestLevel = std::max(FTable.DeepestLevel, level);
        const std::int32_t slot = FTable.SlotCount[level] + 1;
        if (slot > TStepTable::MaxStepsPerLevel) throw EExpressionTooComplex();

        Term.FirstChild = &NewChild(Term, Term.Operand1Text, level, slot, 1);

        const std::string_view name = Term.TermText.substr(0, Term.TermText.find('('));
        TStepProc routine = Term.TermKind == skFunction1   ? FRecogniser.FindFunction1(name)
                            : Term.TermKind == skFunction2 ? FRecogniser.FindFunction2(name)
                                                           : nullptr;
        PCalcStep step = FTable.File(level, slot, Term.TermKind, routine);
        step->Dest = FTable.NewCell(0.0);
        FTable.Feed(Term.Level, Term.Slot, Term.Side, step->Dest);
        if (!TakesTwoOperands(Term.TermKind)) ++FTable.SlotCount[level];
    }

    void VisitSecond(TermRecord& Term) {
        if (!TakesTwoOperands(Term.TermKind)) throw EParserInternalError();
        const std::int32_t level = Term.Level + 1;
        // Nothing was filed on this level while the first operand was expanded, so both
        // operands feed the one step.
        Term.SecondChild =
            &NewChild(Term, Term.Operand2Text, level, FTable.SlotCount[level] + 1, 2);
        ++FTable.SlotCount[level];
    }

    TRecogniser& FRecogniser;
    TStepTable& FTable;
    // The root, and on each of the at most 20 levels below it the two operands of one term.
    TermRecord FRecords[2 * TStepTable::MaxNestingLevel + 1];
    std::size_t FRecordCount = 0;
};

// The working memory of a compile, kept by each thread from one compile to the next so that a
// short line allocates none: the prepared text, the steps and cells, the recogniser's memory. A
// compile that starts while another on the same thread holds it (a callback compiling) takes
// memory of its own; after a long line the recogniser's memory is given back.
class TKeptMemory {
public:
    TKeptMemory() {
        if (!Kept().Busy) {
            FKept = &Kept();
            FKept->Busy = true;
        } else {
            FOwn = std::make_unique<TThreadMemory>();
            FKept = FOwn.get();
        }
    }
    ~TKeptMemory() {
        if (FOwn) return;
        if (FKept->Text.size() > kLongestKept) {
            FKept->Recogniser.reset();
            FKept->Text = std::string();
        }
        FKept->Busy = false;
    }
    TKeptMemory(const TKeptMemory&) = delete;
    TKeptMemory& operator=(const TKeptMemory&) = delete;

    std::string& Text() { return FKept->Text; }
    detail::TStepStore& Store() { return FKept->Store; }
    TRecogniser::TMemory* Recogniser() {
        if (!FKept->Recogniser) FKept->Recogniser = std::make_unique<TRecogniser::TMemory>();
        return FKept->Recogniser.get();
    }

private:
    // Lines up to this length leave their memory for the next compile.
    static constexpr std::size_t kLongestKept = 4096;
    struct TThreadMemory {
        std::string Text;
        detail::TStepStore Store;
        std::unique_ptr<TRecogniser::TMemory> Recogniser;
        bool Busy = false;
    };
    static TThreadMemory& Kept() {
        thread_local TThreadMemory memory;
        return memory;
    }
    TThreadMemory* FKept = nullptr;
    std::unique_ptr<TThreadMemory> FOwn;
};

// Prepares Text (upper case, without its outer blanks), checks it, and files its steps in Table.
void CompileInto(const std::string& Text, const TVariableTable& Variables,
                 const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                 bool PascalNumberformat, TKeptMemory& Memory, TStepTable& Table) {
    const std::size_t first = Text.find_first_not_of(' ');
    std::string& text = Memory.Text();
    if (first == std::string::npos)
        text.clear();
    else
        text.assign(Text, first, Text.find_last_not_of(' ') + 1 - first);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    if (text.find(' ') != std::string::npos) throw EExpressionHasBlanks();
    if (!detail::BracketsBalance(text)) throw EMissMatchingBracket();
    if (text.size() > kLongestText) throw EExpressionTooComplex();

    TRecogniser recogniser(text, Variables, Functions1, Functions2, PascalNumberformat, {},
                           Memory.Recogniser());
    std::string_view root = text, inner;
    while (recogniser.RecogniseBracketed(root, inner)) root = inner;
    TTermWalk(recogniser, Table).Run(root);
}

}  // namespace

namespace detail {

TStepBlock CompileStepBlock(const std::string& Text, const TVariableTable& Variables,
                            const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                            bool PascalNumberformat, TStepBlock Spare) {
    TKeptMemory memory;
    TStepTable table(memory.Store());
    CompileInto(Text, Variables, Functions1, Functions2, PascalNumberformat, memory, table);
    return BlockOfSteps(table.Link(), table.Cells(), table.CellCount(), std::move(Spare));
}

}  // namespace detail

void BuildStepList(const std::string& Text, const TVariableTable& Variables,
                   const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                   bool PascalNumberformat, PCalcStep& Steps) {
    Steps = nullptr;
    TKeptMemory memory;
    TStepTable table(memory.Store());
    CompileInto(Text, Variables, Functions1, Functions2, PascalNumberformat, memory, table);

    // A list of its own, every step and cell on the heap, as ReleaseStepList frees it.
    const double* cells = table.Cells();
    std::vector<std::unique_ptr<double>> ownCells(table.CellCount());
    for (std::size_t i = 0; i < ownCells.size(); ++i)
        ownCells[i] = std::make_unique<double>(cells[i]);
    // Compared as addresses: a variable's cell lies outside the store.
    const auto cellsStart = reinterpret_cast<std::uintptr_t>(cells);
    const auto cellsEnd = reinterpret_cast<std::uintptr_t>(cells + ownCells.size());
    auto own = [&](double* Cell) -> double* {
        const auto address = reinterpret_cast<std::uintptr_t>(Cell);
        if (address < cellsStart || address >= cellsEnd) return Cell;
        return ownCells[static_cast<std::size_t>(Cell - cells)].get();
    };
    std::vector<std::unique_ptr<TCalcStep>> ownSteps;
    for (PCalcStep step = table.Link(); step; step = step->Next) {
        ownSteps.push_back(std::make_unique<TCalcStep>(*step));
        TCalcStep& copy = *ownSteps.back();
        copy.Arg1 = own(step->Arg1);
        copy.Arg2 = own(step->Arg2);
        copy.Dest = own(step->Dest);
        copy.Next = nullptr;
    }
    for (std::size_t i = 1; i < ownSteps.size(); ++i) ownSteps[i - 1]->Next = ownSteps[i].get();
    // Every cell is some step's operand or result, so the list now holds each one.
    for (auto& cell : ownCells) cell.release();
    Steps = ownSteps.front().get();
    for (auto& step : ownSteps) step.release();
}

}  // namespace quenmar
