#include "quenmar/compiler.h"

#include <algorithm>
#include <memory>
#include <string_view>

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
    std::unique_ptr<TermRecord> FirstChild;
    std::unique_ptr<TermRecord> SecondChild;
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
        TermRecord root;
        root.TermText = RootText;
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
                current = current->SecondChild.get();
            } else if (current->FirstChild) {
                current = current->FirstChild.get();
            } else {
                if (current == &root) return;
                do {
                    current->FirstChild.reset();
                    current->SecondChild.reset();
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

        auto child = std::make_unique<TermRecord>();
        child->TermText = Term.Operand1Text;
        child->Level = level;
        child->Slot = slot;
        child->Side = 1;
        child->Parent = &Term;
        Term.FirstChild = std::move(child);

        const std::string_view name = Term.TermText.substr(0, Term.TermText.find('('));
        TStepProc routine = Term.TermKind == skFunction1   ? FRecogniser.FindFunction1(name)
                            : Term.TermKind == skFunction2 ? FRecogniser.FindFunction2(name)
                                                           : nullptr;
        FTable.File(level, slot, NewStep(Term.TermKind, routine));
        PCalcStep step = FTable.At(level, slot);
        step->Dest = FTable.NewCell(0.0);
        FTable.Feed(Term.Level, Term.Slot, Term.Side, step->Dest);
        if (!TakesTwoOperands(Term.TermKind)) ++FTable.SlotCount[level];
    }

    void VisitSecond(TermRecord& Term) {
        if (!TakesTwoOperands(Term.TermKind)) throw EParserInternalError();
        const std::int32_t level = Term.Level + 1;
        // Nothing was filed on this level while the first operand was expanded, so both
        // operands feed the one step.
        auto child = std::make_unique<TermRecord>();
        child->TermText = Term.Operand2Text;
        child->Level = level;
        child->Slot = FTable.SlotCount[level] + 1;
        child->Side = 2;
        child->Parent = &Term;
        Term.SecondChild = std::move(child);
        ++FTable.SlotCount[level];
    }

    TRecogniser& FRecogniser;
    TStepTable& FTable;
};

// The recogniser's working memory, kept by each thread from one compile to the next so that a
// short line allocates none. A compile that starts while another on the same thread holds it
// (a callback compiling) takes memory of its own; after a long line the memory is given back.
class TKeptMemory {
public:
    explicit TKeptMemory(std::size_t Length) : FLength(Length) {
        if (!Kept().Busy) {
            FKept = &Kept();
            FKept->Busy = true;
        }
    }
    ~TKeptMemory() {
        if (!FKept) return;
        if (FLength > kLongestKept) FKept->Memory.reset();
        FKept->Busy = false;
    }
    TKeptMemory(const TKeptMemory&) = delete;
    TKeptMemory& operator=(const TKeptMemory&) = delete;

    // Nullptr when the thread's memory is taken.
    TRecogniser::TMemory* Memory() {
        if (!FKept) return nullptr;
        if (!FKept->Memory) FKept->Memory = std::make_unique<TRecogniser::TMemory>();
        return FKept->Memory.get();
    }

private:
    // Lines up to this length leave their memory for the next compile.
    static constexpr std::size_t kLongestKept = 4096;
    struct TThreadMemory {
        std::unique_ptr<TRecogniser::TMemory> Memory;
        bool Busy = false;
    };
    static TThreadMemory& Kept() {
        thread_local TThreadMemory memory;
        return memory;
    }
    std::size_t FLength;
    TThreadMemory* FKept = nullptr;
};

}  // namespace

void BuildStepList(const std::string& Text, const TVariableTable& Variables,
                   const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                   bool PascalNumberformat, PCalcStep& Steps) {
    Steps = nullptr;
    std::string text = UpperCaseAscii(Text);
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') + 1 - first);
    if (text.find(' ') != std::string::npos) throw EExpressionHasBlanks();
    if (!detail::BracketsBalance(text)) throw EMissMatchingBracket();
    if (text.size() > kLongestText) throw EExpressionTooComplex();

    TKeptMemory memory(text.size());
    TRecogniser recogniser(text, Variables, Functions1, Functions2, PascalNumberformat, {},
                           memory.Memory());
    std::string_view root = text, inner;
    while (recogniser.RecogniseBracketed(root, inner)) root = inner;

    TStepTable table;
    TTermWalk(recogniser, table).Run(root);
    Steps = table.Link();
}

}  // namespace quenmar
