#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "names/name_table.h"
#include "recognise/recogniser_index.h"
#include "recognise/recogniser_memo.h"
#include "steps/step_list.h"

namespace quenmar::detail {

// The kind of "^" with a literal exponent (row P); an integer part beyond 32 bits raises
// EInvalidOp.
TStepKind PowerKindOf(double Exponent);

// One pass over a plain text that finds, for every term of it, the class and the split the
// search would find, without searching. A text is plain when it is made only of known variables,
// literals that read without a fault, calls of known functions with the right number of
// arguments, brackets, and binary operators, with a "-" that is no binary operator only at the
// start of the text, of a bracket or of an argument, or before a literal. For such a text the
// grammar in recogniser.h leaves no choice but the one the pass makes:
//   - a whole term is its "+" segments grouped to the right by row S, each a chain of "-" grouped
//     to the left by row D (a left piece of S or D holds no binary "+", a right piece of D no
//     binary "+" or "-", so the first "+" and the last "-" are the only splits that hold);
//   - a sum's operand is its "*" segments grouped to the right by row M, each a chain of "/",
//     DIV and MOD grouped to the left, the last operator choosing row Q, I or R (a left piece of
//     M holds no "*"; a right piece of I, R or Q none of "*", "/", DIV, MOD);
//   - a factor is a negation (row G, at the start of a whole term only) of a power or of a
//     primary, or a power (row P: primary "^" primary, which does not chain), or a primary: a
//     name, a literal, a bracketed term or a call. A "-" with the literal after it reads as one
//     negative literal (row N comes before G).
// A "-" after an operator is the sign of the literal after it, which is then one literal (row
// N), but not before a "^". An unknown name, or a literal or exponent that raises, is read as an
// opaque atom: every term that holds one is left to the search, and the terms around it are those
// of the text with a known name in its place, since a term's class and split depend on its own
// text alone. Anything else - another sign after an operator, a DIV or MOD that a name holding it
// covers, a name or literal that ends in an "E" before a sign (but for a literal such as "1E-5"
// under the fixed-dot reader), a "^" chain - and the pass gives up, leaving every question to the
// search (or reads alone the start of the text before it, see Run).
class TLinearPass {
public:
    // The classes of terms the pass records: rows G, S, D, M, I, R, Q, P, C1, C2 and B.
    enum TRow : std::uint8_t { kG, kS, kD, kM, kI, kR, kQ, kP, kC1, kC2, kB };

    // A term of the text that is no name or literal. Out1 and Out2 are its operands with
    // enclosing brackets stripped, as the search writes them; Kind is the power's kind.
    struct TTerm {
        std::int32_t Start, End;
        TRange Out1, Out2;
        TRow Row;
        TStepKind Kind;
    };

    // Reads Text; false when it is not plain, and then Find answers only the terms that hold no
    // opaque atom, of the whole text or, where the pass cannot read it, of the text before the
    // sum or difference ahead of the first thing it cannot read.
    // NamesHoldingWords: the names of variables and functions in which DIV or MOD occurs. A DIV or
    // MOD that may belong to one of them where it stands makes the text not plain; every other is
    // an operator. A reading that met none of them met none of those names either, since each
    // holds a word, so its terms are those of tables without them.
    bool Run(std::string_view Text, const TVariableTable& Variables,
             const TFunctionTable& Functions1, const TFunctionTable& Functions2,
             bool PascalNumberformat, char Separator, const TWordNames& NamesHoldingWords);
    // Whether Run, refused the whole text, read it with opaque atoms or read a start of it.
    bool ReadAStart() const { return FValid && !FWhole; }
    // The term that is exactly [Start, End), or nullptr (also for names and literals).
    const TTerm* Find(std::int32_t Start, std::int32_t End) const;
    // [Start, End) with the brackets around it stripped, as a bracketed term's inner is written.
    TRange Stripped(std::int32_t Start, std::int32_t End) const;

private:
    // A piece on the way: a primary, power or negation, or a term made of them.
    struct TItem {
        std::int32_t Start, End;
        TRange Out;           // stripped
        char Operator = 0;    // the operator before it in its context, 0 for the first
        bool Atom = false;    // a name or a literal
        bool Opaque = false;  // it holds an unknown name or a literal that raises
    };
    // What waits for the next primary: the operator before it, a "-" before it (row G or a
    // negative literal), and a base when it is an exponent (row P).
    struct TPending {
        char Operator = 0;
        bool HasBase = false;
        std::int32_t Minus = -1;
        std::int32_t Sign = -1;  // a "-" after an operator, part of the literal after it
        TItem Base{};
    };
    // An open bracket: where its items begin, the call it belongs to, and what waited before it.
    struct TOpen {
        std::int32_t Bracket;
        std::int32_t FirstItem;
        std::int32_t NameStart;  // -1 for a bracketed term
        std::int32_t Comma;      // -1 until the call's comma
        TPending Before;
    };

    // Reads from the start of the text to FLength; FStop is where it stopped.
    bool ReadText();
    bool ReadItems();
    // The readers of one job each; each returns false where the text is not plain, and leaves
    // FAt after what it read.
    bool ReadOperand();
    bool ReadRun();
    bool ReadOperator();
    bool ReadComma();
    bool ReadClosingBracket();
    bool Finish(TItem Item, bool& ExpectOperand);
    // 'D' or 'M' where an operator word starts at At; '?' where a word starts there that overlaps
    // another or may belong to a name holding it; else 0.
    char OperatorWordAt(std::int32_t At) const;
    // Whether a term can end just before At: false after a bracket, a comma, an operator
    // character (a sign only under the fixed-dot reader) or a word the pass reads as an operator.
    bool TermCanEndAt(std::int32_t At) const;
    // Whether the sign at At follows an "E" that no term can end with, so that with the fixed-dot
    // reader it can only stand inside a literal.
    bool SignInsideLiteral(std::int32_t At) const;
    // Whether the sign at Sign, after a run [First, Sign) that ends in "E", can only be a binary
    // operator: no piece the search could read spans it as a literal. Such a literal begins in the
    // run or with the sign at Before (-1 for none) and, holding no other sign than its first
    // character and the one after its exponent letter, ends in the run after Sign. False also
    // where one of those pieces raises, or where the runs hold too many words to try.
    bool SignIsOperator(std::int32_t Before, std::int32_t First, std::int32_t Sign) const;
    static constexpr std::size_t kMaxCandidates = 8;
    bool ReadRun(std::int32_t& At, bool Negated, char Operator);
    bool ReadAtom(std::int32_t Start, std::int32_t End, TItem& Item) const;
    bool Close(std::int32_t End);
    // Builds the whole term from the items since First (rows S, D, M, I, R, Q), replacing them.
    bool Reduce(std::size_t First, TItem& Whole);
    TItem Combine(const TItem& Left, const TItem& Right, TRow Row);
    // Folds FItems[From, To) to the right into FItems[From] by Row (rows S and M).
    void FoldRight(std::size_t From, std::size_t To, TRow Row);
    // Records the term, unless it is Opaque; returns it as an item.
    TItem Add(TRow Row, std::int32_t Start, std::int32_t End, TRange Out1, TRange Out2,
              TStepKind Kind = skVariable, bool Opaque = false);
    void Index();
    static std::uint64_t Key(std::int32_t Start, std::int32_t End) {
        return (std::uint64_t(std::uint32_t(Start)) << 32) | std::uint32_t(End);
    }
    std::size_t Home(std::uint64_t Key) const {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ull) >> FShift) & FMask;
    }

    std::string_view FText;
    const TVariableTable* FVariables = nullptr;
    const TFunctionTable* FFunctions1 = nullptr;
    const TFunctionTable* FFunctions2 = nullptr;
    bool FPascal = true;
    char FSeparator = '.';
    const TWordNames* FNamesHoldingWords = nullptr;
    bool FWhole = false;  // the whole text was read, and it holds no opaque atom
    bool FSawOpaque = false;
    bool FValid = false;  // the whole text or a start of it was read
    std::int32_t FLength = 0, FStop = 0;
    // The sign SignIsOperator last found a binary operator, after the run being read.
    std::int32_t FOperatorSign = -1;

    // The reading's state: where it stands, what waits for the next primary, and whether an
    // operand comes next.
    std::int32_t FAt = 0;
    TPending FPending;
    bool FExpectOperand = true;

    std::vector<TTerm> FTerms;
    std::vector<TItem> FItems;
    std::vector<TOpen> FOpen;
    // Open addressing on (Start, End): term index + 1, 0 for a free slot.
    std::vector<std::int32_t> FSlots;
    std::size_t FMask = 0;
    unsigned FShift = 64;
};

}  // namespace quenmar::detail
