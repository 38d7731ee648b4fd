#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"

namespace quenmar {

// What the results column shows beside one worksheet line.
struct TLineAnswer {
    enum class TKind : std::uint8_t {
        Nothing,  // an empty line or a comment
        Value,
        Error
    };
    TKind Kind = TKind::Nothing;
    // Below a failing line: Compute would stop above this line.
    bool Dimmed = false;
    double Value = 0;
    // A value in the result format; an error's text as the error display shows it.
    std::string Text;
    // An error's place in the line (bytes, blanks included): the piece the message names, or
    // the whole expression for a fault met while evaluating it.
    TTextPiece Piece;
};

// Where the column starts: the variables as the last Compute left them, the number format and
// the random sequence's seed.
struct TColumnStart {
    std::vector<std::pair<std::string, double>> Variables;
    bool PascalNumberformat = true;
    std::uint32_t RandomSeed = 0;
};

// The start the column takes from Parser and the process-wide random sequence now.
TColumnStart ColumnStartOf(const TCustomParser& Parser);

// The results column's model: what every line of a worksheet evaluates to, line by line as
// Compute would see it, on copies of the variables and of the random sequence, so that it never
// changes what Compute will do. It goes on past a failing line: that line gets its error, and
// the lines below are dimmed. Compiled lines are kept by their text and by which of the names
// they could read were known, so an edit costs the lines it touched. One thread at a time.
class TResultsColumn {
public:
    TResultsColumn();
    ~TResultsColumn();
    TResultsColumn(const TResultsColumn&) = delete;
    TResultsColumn& operator=(const TResultsColumn&) = delete;

    // The answers for Lines (worksheet lines as Compute reads them), values in the result format
    // with DecimalSeparator. Returns false, with Answers incomplete, when *Abandon turned true
    // before the end.
    bool Answer(const std::vector<std::string>& Lines, const TColumnStart& Start,
                char DecimalSeparator, std::vector<TLineAnswer>& Answers,
                const std::atomic<bool>* Abandon = nullptr);

    // The variables known after the last line of the last answer, upper case.
    std::vector<std::string> KnownNames() const;
    // How many compiled lines are kept, and how many compiles the last Answer made.
    std::size_t KeptCount() const noexcept;
    std::size_t LastCompileCount() const noexcept;

private:
    class TLines;
    std::unique_ptr<TLines> FLines;
};

}  // namespace quenmar
