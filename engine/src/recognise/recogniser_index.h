#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "names/name_table.h"

namespace quenmar::detail {

// The names of variables and functions in which DIV or MOD occurs, read where the tables keep
// them: a compile copies none of them, so a worksheet of many such names costs each line nothing.
class TWordNames {
public:
    TWordNames() = default;
    TWordNames(const TVariableTable& Variables, const TFunctionTable& Functions1,
               const TFunctionTable& Functions2)
        : FVariables(&Variables), FFunctions{&Functions1, &Functions2} {}
    bool Empty() const;
    std::size_t Count() const;
    // Whether the Word (DIV or MOD) at Position may belong to one of the names written around it.
    // A name stands only between the places a piece can begin and end (the text's ends, an
    // operator, a bracket, a comma, a DIV or MOD next to it), so one written across a letter on
    // either side is no name there: "AMODA" holds AMOD, but the MOD in it is an operator.
    bool Around(std::string_view Text, std::size_t Position, std::string_view Word) const;

private:
    // Few names: each is tried where its word would stand.
    bool AroundByNames(std::string_view Text, std::size_t Position, std::string_view Word) const;
    // Many names: each piece between the places around the word where a name could begin and end
    // is looked up; more of those places than this count as a name.
    static constexpr int kMostPlaces = 8;
    bool AroundByPlaces(std::string_view Text, std::size_t Position) const;

    const std::vector<std::string_view>& ListOf(int Table) const {
        return Table == 0 ? FVariables->NamesHoldingWords()
                          : FFunctions[Table - 1]->NamesHoldingWords();
    }
    bool Names(std::string_view Name) const;

    const TVariableTable* FVariables = nullptr;
    const TFunctionTable* FFunctions[2] = {nullptr, nullptr};
};

// Whether the Word (DIV or MOD) at Position may belong to one of Names written around it.
inline bool WithinAName(std::string_view Text, std::size_t Position, std::string_view Word,
                        const TWordNames& Names) {
    return !Names.Empty() && Names.Around(Text, Position, Word);
}
// Whether, with the fixed-dot reader, a term can end with the "E" just before Position.
bool TermCanEndWithE(std::string_view Text, std::size_t Position);

// The positions of one operator in the text, also grouped by bracket depth, so a search can
// visit only the positions where both pieces of a split could balance.
class TOccurrences {
public:
    void Add(std::int32_t Position) { FAll.push_back(Position); }
    // Groups the positions by their depth in Depth; call once after the last Add.
    void Finish(const std::vector<std::int32_t>& Depth);
    // Forgets every position and keeps the storage.
    void Clear();

    // All positions in [Low, High), in text order.
    std::pair<const std::int32_t*, const std::int32_t*> Within(std::int32_t Low,
                                                               std::int32_t High) const;
    // The positions at Depth in [Low, High], in text order.
    std::pair<const std::int32_t*, const std::int32_t*> AtDepth(std::int32_t Depth,
                                                                std::int32_t Low,
                                                                std::int32_t High) const;
    // The first or last position at Depth in [Low, High], or -1.
    std::int32_t FirstAtDepth(std::int32_t Depth, std::int32_t Low, std::int32_t High) const;
    std::int32_t LastAtDepth(std::int32_t Depth, std::int32_t Low, std::int32_t High) const;

private:
    // The positions at Depth, in text order.
    std::pair<const std::int32_t*, const std::int32_t*> Group(std::int32_t Depth) const;

    std::vector<std::int32_t> FAll;
    // The positions ordered by depth, then by position, where they stand at more than one depth;
    // FGroups[d - FLowest] is where depth d's begin. Where all share one depth, FAll serves.
    std::vector<std::int32_t> FByDepth, FGroups;
    std::int32_t FLowest = 0, FHighest = -1;
};

// The places where a search may cut a piece in two, at the piece's own bracket depth, as bits;
// kCutNegation stands for the operand of a leading "-", which starts one character in.
enum TCut : std::uint16_t {
    kCutPlus = 1,
    kCutMinus = 2,
    kCutTimes = 4,
    kCutSlash = 8,
    kCutCaret = 16,
    kCutDiv = 32,
    kCutMod = 64,
    kCutComma = 128,
    kCutNegation = 256,
};

// A piece of a literal whose reading raises, with the cuts that could make it a piece of its own:
// Before is the cut just before it, After the one just after it (0 where no cut can be).
struct TRiskyPiece {
    std::int32_t Start, End;
    std::uint16_t Before, After;
};

// What the recogniser needs to know about the whole prepared text, computed once per compile:
// bracket depths, operator positions, the plus and minus signs that can only be binary
// operators, and the literals whose reading might raise a fault. Build may be called again for
// another text: the storage is kept, so a compile of a short line allocates nothing.
struct TTextIndex {
    // NamesHoldingWords: the names of variables and functions in which DIV or MOD occurs.
    void Build(std::string_view Text, bool PascalNumberformat, char Separator,
               const TWordNames& NamesHoldingWords);

    std::string_view Text;
    // Depth[i]: "(" minus ")" over the characters before position i.
    std::vector<std::int32_t> Depth;
    // NextBracket[i]: the first "(" at or after i, or the text's length.
    std::vector<std::int32_t> NextBracket;
    TOccurrences Plus, Minus, Times, Slash, Caret, Comma, Div, Mod;
    // The DIV and MOD that cannot be part of a name standing there: operators in any term.
    TOccurrences DivOutsideNames, ModOutsideNames;
    // Plus and minus signs that no term can hold inside it: binary operators between two
    // terms. BinaryPlus holds the plus signs among them, BinaryPlusMinus both.
    TOccurrences BinaryPlus, BinaryPlusMinus;
    // Prefix counts of characters in literals that might overflow, or might be an exponent of
    // "^" beyond the 32-bit range; a piece without such characters cannot raise while it is read.
    std::vector<std::int32_t> RiskyBefore;
    // NoTermEndsBefore[i]: no term can end just before position i. Set, with the fixed-dot
    // reader, where a sign follows an "E" ending a run that no variable name can end: "1E" in
    // "1E-1*2" ends no number there, so that "-" is an exponent's sign and never splits.
    std::vector<bool> NoTermEndsBefore;

    // Partner[i]: for a "(" at i, the ")" that closes it, for a ")" the "(" it closes, -1 where
    // there is none; other positions -1. Nested: no ")" closes more than was opened. Made only
    // where a text with brackets holds a risky piece, else empty.
    std::vector<std::int32_t> Partner;
    // The "(" positions, by depth; made with Partner.
    TOccurrences Opens;
    bool Nested = true;

    // The risky pieces, by start.
    std::vector<TRiskyPiece> RiskyPieces;

    // Runs of a name that no table knows and no reader takes for a literal, standing between
    // operators, brackets, commas, the ends of the text and the DIV and MOD that no name can hold
    // there (overlapping no other DIV or MOD), by start; the recogniser fills it
    // (TRecogniser::FindUnknownNames). Every piece the search cuts holds such a run whole or not
    // at all, no piece that holds one is a term, and no literal reading of such a piece raises.
    struct TName {
        std::int32_t Start, End;
    };
    std::vector<TName> UnknownNames;
    // The start of the first unknown name inside [Start, End), or -1.
    std::int32_t FirstUnknownName(std::int32_t Start, std::int32_t End) const;
    // More risky pieces inside a piece than this count as within reach.
    static constexpr int kMostPieces = 8;

    bool Balanced(std::int32_t Start, std::int32_t End) const { return Depth[Start] == Depth[End]; }
    bool Quiet(std::int32_t Start, std::int32_t End) const {
        return RiskyBefore[End] == RiskyBefore[Start];
    }
    // Whether a search of [Start, End) that cuts only where Cuts allows, at the piece's own depth,
    // can never ask about a risky piece on its own, so never read one: every risky piece inside
    // lies at that depth and lacks a cut at one of its ends. Conservative: many risky pieces, or
    // an unbalanced piece, count as within reach.
    bool RiskOutOfReach(std::int32_t Start, std::int32_t End, std::uint16_t Cuts) const;
    // Whether a search of a piece from Start that cuts where Cuts allows can begin a piece where
    // Piece (seen at that depth) begins: at Start, after a cut of its own, or after a "-" that
    // begins a negation, which stands only where a piece begins itself: at Start or after a cut.
    bool CanStart(const TRiskyPiece& Piece, std::int32_t Start, std::uint16_t Cuts) const;

    // For the balanced pieces [Start, i) at Start's depth with i up to End: RiskOutOfReach holds
    // for every i below Limit but the few in Exceptions.
    struct TReach {
        static constexpr int kMostExceptions = 8;
        std::int32_t Limit;
        std::int32_t Exceptions[kMostExceptions];
        int ExceptionCount = 0;
    };
    TReach ReachOfPrefixes(std::int32_t Start, std::int32_t End, std::uint16_t Cuts) const;

private:
    // A risky piece deeper than Start inside [Start, End) is read only once its bracket group at
    // Start's depth is a piece of its own: the group, with the cuts just before and after it, as
    // a risky piece at that depth. False where that is not sure (the group is a call's, another
    // bracket stands in the piece, or the brackets do not nest): the piece counts as within reach.
    bool GroupAround(const TRiskyPiece& Piece, std::int32_t Start, std::int32_t End,
                     TRiskyPiece& Group) const;

    // The steps of Build. Every list of positions, for clearing and grouping.
    std::array<TOccurrences*, 12> PositionLists();
    // Sizes the per-character tables for NewText and forgets the lists, keeping their storage.
    void Reset(std::string_view NewText);
    // Depths, operator positions, words and signs, in one pass; true where the text holds brackets.
    bool IndexCharacters(bool PascalNumberformat, char Separator,
                         const TWordNames& NamesHoldingWords);
    // The list of a one-character operator or the comma, else nullptr.
    TOccurrences* OperatorList(char c);
    void AddWord(std::int32_t At, const TWordNames& NamesHoldingWords);
    void AddSign(std::int32_t At, bool PascalNumberformat, char Separator);
    // NextBracket, and the lists grouped by depth.
    void FinishPositions();
    // RiskyPieces and RiskyBefore.
    void FindRiskyLiterals(bool PascalNumberformat, char Separator);
    // Partner, Opens and Nested.
    void IndexNesting();
    // The piece as the search at Start's depth meets it; false where it counts as within reach.
    bool AtDepthOf(const TRiskyPiece& Piece, std::int32_t Start, std::int32_t End,
                   TRiskyPiece& Seen) const;
};

}  // namespace quenmar::detail
