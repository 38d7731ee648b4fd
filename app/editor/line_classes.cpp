/*
 * Splits one worksheet line into classed pieces in a single pass from left to right. A line whose
 * first non-blank character is a slash becomes one comment piece; otherwise the text before the
 * old result is scanned for literals, names, operators and brackets, and the rest becomes one
 * result piece. Names are upper-cased and looked up in the two sets the caller passes, so nothing
 * is remembered between lines.
 */
#include "editor/line_classes.h"

#include "editor/function_descriptions.h"

namespace quenmar {

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsNameCharacter(QChar c) { return IsNameStart(c) || IsDigit(c); }

// Where Compute cuts the line's old result: before " :", else before the first colon.
int ResultStart(QStringView Line) {
    // For "2+3 : 5" this gives 3, so the blank belongs to the result. In "a:1 : 5" the " :" is at
    // 3, but the earlier colon then cuts at 1. Without a colon the whole length is returned.
    const qsizetype blankColon = Line.indexOf(u" :");
    QStringView kept = blankColon >= 0 ? Line.left(blankColon) : Line;
    const qsizetype colon = kept.indexOf(u':');
    return static_cast<int>(colon >= 0 ? colon : kept.size());
}

// The end of a literal starting at Start: digits, a point, digits, an exponent.
int LiteralEnd(QStringView Line, int Start, int End) {
    int i = Start;
    while (i < End && (IsDigit(Line[i]) || Line[i] == u'.')) ++i;
    // The exponent is taken only if a digit follows the E and its optional sign: "2e-3" is one
    // literal, while in "2e+x" the literal ends after the 2 and the e is scanned as a name.
    if (i < End && (Line[i] == u'E' || Line[i] == u'e')) {
        int exponent = i + 1;
        if (exponent < End && (Line[exponent] == u'+' || Line[exponent] == u'-')) ++exponent;
        if (exponent < End && IsDigit(Line[exponent])) {
            i = exponent;
            while (i < End && IsDigit(Line[i])) ++i;
        }
    }
    return i;
}

TextClass ClassOfName(const QString& Upper, const QSet<QString>& Known,
                      const QSet<QString>& Functions) {
    // The order settles clashes: DIV, MOD and PI win over a variable of that name, and a variable
    // wins over a function.
    if (Upper == u"DIV" || Upper == u"MOD") return TextClass::Operator;
    if (Upper == u"PI") return TextClass::Number;
    if (Known.contains(Upper)) return TextClass::KnownVariable;
    if (Functions.contains(Upper)) return TextClass::Function;
    return TextClass::UnknownName;
}

}  // namespace

const QSet<QString>& FunctionNames() {
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const FunctionDescription& function : FunctionDescriptions())
            all.insert(QString::fromLatin1(function.name));
        return all;
    }();
    return names;
}

QList<ClassedPiece> ClassifyLine(QStringView Line, const QSet<QString>& Known,
                                 const QSet<QString>& Functions) {
    QList<ClassedPiece> pieces;
    const int size = static_cast<int>(Line.size());
    int first = 0;
    while (first < size && IsBlank(Line[first])) ++first;
    if (first < size && Line[first] == u'/') {
        pieces.append({first, size - first, TextClass::Comment});
        return pieces;
    }
    const int end = ResultStart(Line);
    // The cut may lie before the first non-blank character: for " : 5" it is 0 while first is 1,
    // so the loop does not run and the whole line is the result.
    for (int i = first; i < end;) {
        const QChar c = Line[i];
        // A point counts only with a digit after it, so LiteralEnd moves on by at least one
        // character and the loop cannot stall.
        if (IsDigit(c) || (c == u'.' && i + 1 < end && IsDigit(Line[i + 1]))) {
            const int stop = LiteralEnd(Line, i, end);
            pieces.append({i, stop - i, TextClass::Number});
            i = stop;
        } else if (IsNameStart(c)) {
            int stop = i;
            while (stop < end && IsNameCharacter(Line[stop])) ++stop;
            const QString upper = Line.mid(i, stop - i).toString().toUpper();
            pieces.append({i, stop - i, ClassOfName(upper, Known, Functions)});
            i = stop;
        } else if (QStringView(u"+-*/^=,").contains(c)) {
            pieces.append({i, 1, TextClass::Operator});
            ++i;
        } else if (c == u'(' || c == u')') {
            pieces.append({i, 1, TextClass::Bracket});
            ++i;
        } else {
            ++i;
        }
    }
    if (end < size) pieces.append({end, size - end, TextClass::Result});
    return pieces;
}

}  // namespace quenmar
