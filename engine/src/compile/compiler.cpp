#include "compile/compiler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compile/error_position.h"
#include "compile/step_block_compiler.h"
#include "compile/step_table.h"
#include "functions/function_table.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "recognise/recogniser.h"

namespace quenmar {

namespace {

using detail::FindFaultingLiteral;
using detail::FirstBlankRun;
using detail::FirstUnpairedBracket;
using detail::TRecogniser;
using detail::TStepTable;
using detail::TUserFunctionIds;

// Keeps the positions of a text within what the recogniser's keys can hold.
constexpr std::size_t kLongestText = (std::size_t{1} << 29) - 1;

// What an operand text holds until a recogniser writes it.
constexpr std::string_view kUnwritten = " ";

// One term of the tree the walk expands; texts are pieces of the prepared expression. Made
// whole by TTermWalk::Place. In place of the slot of the step its value goes to, a term holds
// that step itself (Target): the step table then needs no cell per level and slot.
struct TTermRecord {
    std::string_view TermText;
    std::string_view Operand1Text;
    std::string_view Operand2Text;
    TStepKind TermKind;
    std::int32_t Level;
    std::int32_t Side;
    PCalcStep Target;
    TTermRecord* FirstChild;
    TTermRecord* SecondChild;
    TTermRecord* Parent;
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

// Places pieces of the prepared text in the text the caller gave: the prepared text is that text
// without its outer blanks, and holds no inner ones.
struct TPlacement {
    std::string_view Prepared;
    std::size_t Offset;

    bool Holds(std::string_view Piece) const {
        return Piece.data() >= Prepared.data() &&
               Piece.data() + Piece.size() <= Prepared.data() + Prepared.size();
    }
    TTextPiece Of(std::string_view Piece) const {
        return {Offset + static_cast<std::size_t>(Piece.data() - Prepared.data()), Piece.size()};
    }
    // From the start of First to the end of Last.
    TTextPiece Span(std::string_view First, std::string_view Last) const {
        const TTextPiece first = Of(First), last = Of(Last);
        return {first.Offset, last.Offset + last.Length - first.Offset};
    }
};

template <typename TError>
[[noreturn]] void RaiseAt(TError Error, TTextPiece Piece) {
    Error.Position = Piece;
    throw Error;
}

// The piece a syntax error's message names: the term, or the operands it names.
TTextPiece SyntaxErrorPiece(const TTermRecord& Term, const TPlacement& Placement) {
    const bool first = Placement.Holds(Term.Operand1Text);
    const bool second = Placement.Holds(Term.Operand2Text);
    if (first && second) return Placement.Span(Term.Operand1Text, Term.Operand2Text);
    if (first) return Placement.Of(Term.Operand1Text);
    if (second) return Placement.Of(Term.Operand2Text);
    return Placement.Of(Term.TermText);
}

std::string SyntaxErrorMessage(const TTermRecord& Term) {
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
    // Records holds room for the root and the two operands of one term on each level a term of
    // the text can reach.
    TTermWalk(TRecogniser& Recogniser, TStepTable& Table, const TUserFunctionIds* UserFunctions,
              std::vector<TTermRecord>& Records, TPlacement Placement)
        : FRecogniser(Recogniser),
          FTable(Table),
          FUserFunctions(UserFunctions),
          FPlacement(Placement) {
        // Grown, never shrunk: records made up front cost a short line more than its walk.
        const std::size_t needed = 2 * static_cast<std::size_t>(Table.DeepestPossible()) + 1;
        if (Records.size() < needed) Records.resize(needed);
        FRecords = Records.data();
    }

    // Expands the tree depth first, the first operand before the second, filing each operation's
    // step at its first visit. Parent links replace a stack; finished subtrees are dropped.
    void Run(std::string_view RootText) {
        TTermRecord& root = Place(0, RootText, 0, 1, FTable.Anchor(), nullptr);
        FRecordCount = 1;
        TTermRecord* current = &root;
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
    static bool AwaitsSecondOperand(const TTermRecord& Term) {
        return TakesTwoOperands(Term.TermKind) && !Term.SecondChild;
    }

    // The records form a stack: when a term is finished, every record made after it belongs to
    // its subtree, which is done with.
    TTermRecord& NewChild(TTermRecord& Parent, std::string_view Text, std::int32_t Level,
                         std::int32_t Side, PCalcStep Target) {
        return Place(FRecordCount++, Text, Level, Side, Target, &Parent);
    }
    TTermRecord& Place(std::size_t Index, std::string_view Text, std::int32_t Level,
                      std::int32_t Side, PCalcStep Target, TTermRecord* Parent) {
        return FRecords[Index] = TTermRecord{Text,   kUnwritten, kUnwritten, skVariable, Level,
                                            Side,   Target,     nullptr,    nullptr,    Parent};
    }
    void DropChildren(TTermRecord& Term) {
        Term.FirstChild = Term.SecondChild = nullptr;
        FRecordCount = static_cast<std::size_t>(&Term - FRecords) + 1;
    }
    // Makes Cell the Arg1 (Side 1) or Arg2 (Side 2) of the step Term's value goes to.
    static void Feed(const TTermRecord& Term, double* Cell) {
        (Term.Side == 1 ? Term.Target->Arg1 : Term.Target->Arg2) = Cell;
    }

    void Classify(TTermRecord& Term) {
        const std::string_view text = Term.TermText;
        if (double* cell = FRecogniser.FindVariable(text)) {
            Term.TermKind = skVariable;
            Feed(Term, cell);
            return;
        }
        // A term the linear pass read as an operation is no literal (row N comes first in a whole
        // term, and the pass records only the row that accepts it), so it is asked before the
        // literal is read.
        if (FRecogniser.RecogniseOperation(text, Term.TermKind, Term.Operand1Text,
                                           Term.Operand2Text))
            return;
        double value;
        if (FRecogniser.ReadNumber(text, value)) {
            Term.TermKind = skConstant;
            Feed(Term, FTable.NewCell(value));
            return;
        }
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
        RaiseAt(ESyntaxError(SyntaxErrorMessage(Term)), SyntaxErrorPiece(Term, FPlacement));
    }

    void VisitFirst(TTermRecord& Term) {
        const std::int32_t level = Term.Level + 1;
        if (level > FTable.MaxNestingLevel())
            RaiseAt(ETooManyNestings(), FPlacement.Of(Term.TermText));
        if (FTable.NextSlot(level) > FTable.MaxStepsPerLevel())
            RaiseAt(EExpressionTooComplex(), FPlacement.Of(Term.TermText));

        TStepProc routine = nullptr;
        std::string_view name;
        if (Term.TermKind == skFunction1 || Term.TermKind == skFunction2) {
            name = Term.TermText.substr(0, Term.TermText.find('('));
            routine = Term.TermKind == skFunction1 ? FRecogniser.FindFunction1(name)
                                                   : FRecogniser.FindFunction2(name);
        }
        PCalcStep step = FTable.File(level, Term.TermKind, routine);
        if (routine) step->Function = FunctionId(name, routine);
        step->Dest = FTable.NewCell(0.0);
        Feed(Term, step->Dest);
        Term.FirstChild = &NewChild(Term, Term.Operand1Text, level, 1, step);
        if (!TakesTwoOperands(Term.TermKind)) FTable.TakeSlot(level);
    }

    void VisitSecond(TTermRecord& Term) {
        if (!TakesTwoOperands(Term.TermKind)) throw EParserInternalError();
        const std::int32_t level = Term.Level + 1;
        // Nothing was filed on this level while the first operand was expanded, so both
        // operands feed the one step, the first operand's target.
        Term.SecondChild = &NewChild(Term, Term.Operand2Text, level, 2, Term.FirstChild->Target);
        FTable.TakeSlot(level);
    }

    // The identity a call of Name, found with Routine, carries: a standard function's row, else
    // the number of a function the parser added, else none.
    std::uint32_t FunctionId(std::string_view Name, TStepProc Routine) const {
        if (const detail::TFunctionId id = detail::StandardFunctionId(Name, Routine)) return id;
        const std::uint32_t* added = FUserFunctions ? FUserFunctions->FindUpper(Name) : nullptr;
        return added ? *added : detail::fnNone;
    }

    TRecogniser& FRecogniser;
    TStepTable& FTable;
    const TUserFunctionIds* FUserFunctions;
    TPlacement FPlacement;
    // The root, and on each level below it the two operands of one term.
    TTermRecord* FRecords;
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
        if (FKept->Text.size() > kLongestKept) [[unlikely]]
            GiveBack(*FKept);
        FKept->Busy = false;
    }
    TKeptMemory(const TKeptMemory&) = delete;
    TKeptMemory& operator=(const TKeptMemory&) = delete;

    std::string& Text() { return FKept->Text; }
    detail::TStepStore& Store() { return FKept->Store; }
    std::vector<TTermRecord>& Records() { return FKept->Records; }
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
        std::vector<TTermRecord> Records;
        std::unique_ptr<TRecogniser::TMemory> Recogniser;
        bool Busy = false;
    };
    // Empties a long line's memory without allocating: a destructor must not raise. Out of the
    // way of the destructor, which a short line's compile runs.
    [[gnu::noinline]] static void GiveBack(TThreadMemory& Memory) noexcept {
        Memory.Recogniser.reset();
        Memory.Text = std::string();
        Memory.Store.Steps = {};
        Memory.Store.Cells = {};
        Memory.Store.Levels = {};
        Memory.Records = {};
    }
    static TThreadMemory& Kept() {
        thread_local TThreadMemory memory;
        return memory;
    }
    TThreadMemory* FKept = nullptr;
    std::unique_ptr<TThreadMemory> FOwn;
};

// Prepares Text (upper case, without its outer blanks), checks it, and files its steps in Table.
void CompileCheckedInto(const std::string& Text, const TVariableTable& Variables,
                        const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                        bool PascalNumberformat, const detail::TCompileSettings& Settings,
                        TKeptMemory& Memory, TStepTable& Table) {
    // The outer blanks are cut, then the rest is copied upper case in one sweep that also finds
    // an inner blank and sums the brackets as BracketsBalance does ("(" +1, ")" -1).
    std::size_t first = 0, end = Text.size();
    while (first < end && Text[first] == ' ') ++first;
    while (end > first && Text[end - 1] == ' ') --end;
    std::string& text = Memory.Text();
    text.resize(end - first);
    char* out = text.data();
    bool blank = false;
    std::int64_t brackets = 0;
    for (std::size_t i = first; i < end; ++i) {
        char c = Text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        blank |= c == ' ';
        brackets += c == '(' ? 1 : c == ')' ? -1 : 0;
        *out++ = c;
    }
    const std::string_view given(Text);
    if (blank) {
        const TTextPiece run = FirstBlankRun(given.substr(first, end - first));
        RaiseAt(EExpressionHasBlanks(), {first + run.Offset, run.Length});
    }
    if (brackets != 0) RaiseAt(EMissMatchingBracket(), FirstUnpairedBracket(given));
    if (text.size() > kLongestText) RaiseAt(EExpressionTooComplex(), {first, end - first});

    TRecogniser recogniser(text, Variables, Functions1, Functions2, PascalNumberformat, {},
                           Memory.Recogniser());
    // Row B needs a bracket at both ends; a root without them is asked nothing.
    std::string_view root = text, inner;
    while (root.size() >= 2 && root.front() == '(' && root.back() == ')' &&
           recogniser.RecogniseBracketed(root, inner))
        root = inner;
    try {
        TTermWalk(recogniser, Table, Settings.UserFunctions, Memory.Records(), {text, first})
            .Run(root);
    } catch (EMathError& fault) {
        // Compiling evaluates nothing: a fault here comes from reading a literal.
        if (TTextPiece literal;
            FindFaultingLiteral(text, fault, PascalNumberformat, DecimalSeparator(), literal)) {
            fault.Position = TTextPiece{first + literal.Offset, literal.Length};
        }
        throw;
    }
}

// CompileCheckedInto, with every error it raises placed: one that names no piece of its own (an
// internal error) lies in the whole text.
void CompileInto(const std::string& Text, const TVariableTable& Variables,
                 const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                 bool PascalNumberformat, const detail::TCompileSettings& Settings,
                 TKeptMemory& Memory, TStepTable& Table) {
    try {
        CompileCheckedInto(Text, Variables, Functions1, Functions2, PascalNumberformat, Settings,
                           Memory, Table);
    } catch (Exception& error) {
        if (!error.Position) error.Position = TTextPiece{0, Text.size()};
        throw;
    }
}

}  // namespace

namespace detail {

TStepBlock CompileStepBlock(const std::string& Text, const TVariableTable& Variables,
                            const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                            bool PascalNumberformat, const TCompileSettings& Settings,
                            TStepBlock Spare) {
    if (Text.size() > Settings.Limits.MaxTextLength)
        RaiseAt(ETextTooLong(Settings.Limits.MaxTextLength), {0, Text.size()});
    TKeptMemory memory;
    TStepTable table(memory.Store(), Settings.Limits, Text.size());
    CompileInto(Text, Variables, Functions1, Functions2, PascalNumberformat, Settings, memory,
                table);
    return BlockOfSteps(table.Link(), table.Cells(), table.CellCount(), std::move(Spare));
}

}  // namespace detail

void BuildStepList(const std::string& Text, const TVariableTable& Variables,
                   const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                   bool PascalNumberformat, PCalcStep& Steps) {
    Steps = nullptr;
    TKeptMemory memory;
    const detail::TCompileSettings settings;
    TStepTable table(memory.Store(), settings.Limits, Text.size());
    CompileInto(Text, Variables, Functions1, Functions2, PascalNumberformat, settings, memory,
                table);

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
