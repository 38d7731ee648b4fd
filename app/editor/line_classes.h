#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

namespace quenmar {

// The classes of text the worksheet's colouring tells apart.
enum class TextClass {
    Number,         // a literal, or PI
    KnownVariable,  // a name that holds a value
    UnknownName,    // a name no variable or function has (yet)
    Function,       // one of the engine's functions
    Operator,       // + - * / ^ DIV MOD = ,
    Bracket,
    Comment,  // a whole comment line
    Result    // the " : value" part Compute appended
};

struct ClassedPiece {
    int start;
    int length;
    TextClass textClass;
    friend bool operator==(const ClassedPiece&, const ClassedPiece&) = default;
};

// The pieces of one worksheet line by class, left to right; blanks and characters of no class
// belong to none. Known holds the known variables' names in upper case; Functions the functions'.
QList<ClassedPiece> ClassifyLine(QStringView Line, const QSet<QString>& Known,
                                 const QSet<QString>& Functions);

// The names of the engine's functions, upper case.
const QSet<QString>& FunctionNames();

}  // namespace quenmar
