/*
 * Works out the answers for a whole column of worksheet lines in one pass, top to bottom, from a
 * given start state. Each line loses its old result and blanks, is split at its first equals sign,
 * compiled and evaluated, and a named value is then assigned in the compiler. Begin opens a pass
 * and Finish closes it, unless the pass is abandoned. The compiler, the name parser and the text
 * buffers are shared by all lines, so one object cannot run two passes at once.
 */
#include "quenmar/worksheet/results_column.h"

#include "column_compiler.h"
#include "quenmar/functions.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/error_display.h"
#include "quenmar/worksheet/number_format.h"

namespace quenmar {

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and would count as
// blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The piece of Line that Length bytes from Offset on of StripBlanks(Line) came from.
TTextPiece LinePieceOf(std::string_view Line, std::size_t Offset, std::size_t Length) {
    // Blanks inside the piece are included: for "a = 1 / 0", Offset 2 and Length 3 give {4, 5}. An
    // Offset past the last non-blank byte gives an empty piece at the end of the line.
    std::size_t seen = 0, start = Line.size(), end = Line.size();
    for (std::size_t i = 0; i < Line.size(); ++i) {
        if (IsBlank(Line[i])) continue;
        if (seen == Offset) start = i;
        if (Length > 0 && seen == Offset + Length - 1) {
            end = i + 1;
            break;
        }
        ++seen;
    }
    if (Length == 0) end = start;
    return {start, end - start};
}

}  // namespace

TColumnStart ColumnStartOf(const TCustomParser& Parser) {
    TColumnStart start;
    start.Variables = Parser.VariableValues();
    start.PascalNumberformat = Parser.PascalNumberformat();
    start.RandomSeed = RandomSeed();
    return start;
}

class TResultsColumn::TLines {
public:
    bool Answer(const std::vector<std::string>& Lines, const TColumnStart& Start,
                char DecimalSeparator, std::vector<TLineAnswer>& Answers,
                const std::atomic<bool>* Abandon) {
        FCompiler.Begin(Start);
        // Drawn from a copy: the column never moves the sequence Compute draws from.
        TPrivateRandomSequence random(Start.RandomSeed);
        Answers.resize(Lines.size());
        bool failedAbove = false;
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            // Polled at index 0, 256, 512 and so on. Giving up skips Finish and leaves the answers
            // from here on untouched by this pass.
            if (Abandon && (i & 255) == 0 && Abandon->load(std::memory_order_relaxed)) return false;
            TLineAnswer& answer = Answers[i];
            answer = {};
            const std::string& line = Lines[i];
            // As Compute reads a line: comments stay whole, old results go, blanks go.
            if (IsComment(line)) continue;
            const std::string_view kept = std::string_view(line).substr(0, CutResultLength(line));
            FText = StripBlanks(kept);
            if (FText.empty()) continue;
            // Set before the line is answered, so the first failing line is not dimmed itself but
            // the answered lines below it are.
            answer.Dimmed = failedAbove;
            AnswerLine(kept, DecimalSeparator, answer);
            failedAbove |= answer.Kind == TLineAnswer::TKind::Error;
        }
        FCompiler.Finish(Lines.size());
        return true;
    }

    std::vector<std::string> KnownNames() const { return FCompiler.KnownNames(); }
    std::size_t KeptCount() const noexcept { return FCompiler.KeptCount(); }
    std::size_t CompileCount() const noexcept { return FCompiler.CompileCount(); }

private:
    // The line's value as Compute's ComputeLine finds it: the expression is compiled and
    // evaluated first, the name is checked and stored after.
    void AnswerLine(std::string_view Kept, char DecimalSeparator, TLineAnswer& Answer) {
        const std::size_t equals = FText.find('=');
        // For "x=2+3" from is 2, so a fault at Offset 1 of the expression lies at 3 in FText.
        const std::size_t from = equals == std::string::npos ? 0 : equals + 1;
        FExpression.assign(FText, from);
        const detail::TCompiled& compiled = FCompiler.Compile(FExpression);
        const TTextPiece whole{from, FExpression.size()};
        if (compiled.Failed) {
            const TTextPiece piece =
                compiled.Position
                    ? TTextPiece{from + compiled.Position->Offset, compiled.Position->Length}
                    : whole;
            return Fail(Kept, compiled.Message, piece, Answer);
        }
        double value = 0;
        try {
            value = compiled.Steps.Evaluate();
        } catch (const Exception& fault) {
            // No position is taken from a fault in evaluation, so the whole expression is marked.
            return Fail(Kept, fault.Message, whole, Answer);
        }
        if (equals != std::string::npos) {
            FName.assign(FText, 0, equals);
            try {
                // The engine's own rule for names, on a parser of its own.
                FNames.AssignVariable(FName, 0);
            } catch (const Exception& error) {
                return Fail(Kept, error.Message, {0, equals}, Answer);
            }
            // Upper case puts x and X under one key. A refused name has returned above, so it
            // stores nothing here.
            FCompiler.Assign(detail::UpperCase(FName), value);
        }
        Answer.Kind = TLineAnswer::TKind::Value;
        Answer.Value = value;
        Answer.Text = FormatResult(value, DecimalSeparator);
    }

    static void Fail(std::string_view Kept, const std::string& Message, TTextPiece Piece,
                     TLineAnswer& Answer) {
        Answer.Kind = TLineAnswer::TKind::Error;
        Answer.Text = WithLineFeeds(ErrorDisplayText(Message));
        Answer.Piece = LinePieceOf(Kept, Piece.Offset, Piece.Length);
    }

    detail::TColumnCompiler FCompiler;
    TParser FNames;
    std::string FText, FExpression, FName;
};

TResultsColumn::TResultsColumn() : FLines(std::make_unique<TLines>()) {}
// Defaulted here, where TLines is complete, as unique_ptr needs in order to delete it.
TResultsColumn::~TResultsColumn() = default;

bool TResultsColumn::Answer(const std::vector<std::string>& Lines, const TColumnStart& Start,
                            char DecimalSeparator, std::vector<TLineAnswer>& Answers,
                            const std::atomic<bool>* Abandon) {
    return FLines->Answer(Lines, Start, DecimalSeparator, Answers, Abandon);
}

std::vector<std::string> TResultsColumn::KnownNames() const { return FLines->KnownNames(); }
std::size_t TResultsColumn::KeptCount() const noexcept { return FLines->KeptCount(); }
std::size_t TResultsColumn::LastCompileCount() const noexcept { return FLines->CompileCount(); }

}  // namespace quenmar
