/*
 * Decides whether a text is a term of the formula language by cutting it at candidate operators,
 * brackets and commas and asking the same question of the pieces. WholeTerm tries the classes in
 * turn, while Split, Power and the call routines check their pieces through Operand, Bracketed or
 * WholeTerm, so the routines recurse into one another on ever shorter strings. Output strings are
 * written during each attempt and not restored, so after a no they hold whatever the last attempts
 * left. Reading a literal may raise, which makes the order of the checks part of the result.
 */
#pragma once

// The recognising routines exactly as described, as a plain backtracking search over strings,
// with no remembering and no shortcuts. Exponential, so only for short texts: the tests compare
// the engine's recogniser against it.

#include <string>

#include "arithmetic/fault_policy.h"
#include "names/name_table.h"
#include "steps/step_list.h"
#include "read/number_reader.h"

namespace quenmar::reference {

class TLiteralSearch {
public:
    TLiteralSearch(const TVariableTable& Variables, const TFunctionTable& Functions1,
                   const TFunctionTable& Functions2, bool Pascal, char Separator)
        : FVariables(Variables),
          FFunctions1(Functions1),
          FFunctions2(Functions2),
          FPascal(Pascal),
          FSeparator(Separator) {}

    static bool Balance(const std::string& Text) {
        // Only the totals are compared, not the order, so ")X(" counts as balanced; such pieces
        // are refused later, when no class accepts them.
        int count = 0;
        for (char c : Text) count += c == '(' ? 1 : c == ')' ? -1 : 0;
        return count == 0;
    }

    bool Number(const std::string& Text) const {
        double value;
        return detail::ReadNumber(Text, FPascal, FSeparator, value);
    }

    bool Variable(const std::string& Text) const { return FVariables.Contains(Text); }

    bool WholeTerm(std::string& Text) {
        if (Text.empty()) return false;
        std::string a, b;
        TStepKind kind;
        // The operands go to scratch strings, so Text is unchanged by these checks and by a no.
        if (Number(Text) || Variable(Text) || Negation(Text, a) || Split(Sum, Text, a, b) ||
            Split(Difference, Text, a, b) || Split(Product, Text, a, b) ||
            Split(IntQuotient, Text, a, b) || Split(Remainder, Text, a, b) ||
            Split(Quotient, Text, a, b) || Power(Text, a, b, kind) || Call2(Text, a, b) ||
            Call1(Text, a))
            return true;
        std::string inner;
        if (Bracketed(Text, inner)) {
            // The recursive call has already stripped inner, so "((X))" comes back as "X".
            Text = inner;
            return true;
        }
        return false;
    }

    bool Bracketed(const std::string& Text, std::string& Inner) {
        if (Text.empty() || Text.front() != '(' || Text.back() != ')') return false;
        // Both end characters matched, so the length is at least 2 and the subtraction cannot
        // wrap. Inner is set even when the answer is no: "(X)+(Y)" leaves "X)+(Y".
        Inner = Text.substr(1, Text.size() - 2);
        return WholeTerm(Inner);
    }

    bool Negation(const std::string& Text, std::string& Operand) {
        if (Text.empty() || Text[0] != '-') return false;
        Operand = Text.substr(1);
        std::string inner, a, b;
        TStepKind kind;
        if (Bracketed(Operand, inner)) {
            Operand = inner;
            return true;
        }
        // Sums and products are not accepted after the sign, so "-X*Y" is left to Product as "-X"
        // times "Y", while "-X^2" negates "X^2".
        return Number(Operand) || Variable(Operand) || Power(Operand, a, b, kind) ||
               Call1(Operand, a) || Call2(Operand, a, b);
    }

    enum TSplit { Sum, Difference, Product, IntQuotient, Remainder, Quotient };

    bool Split(TSplit Which, const std::string& Text, std::string& Left, std::string& Right) {
        // Indexed by TSplit, so both lists must keep the same order.
        static const char* const ops[] = {"+", "-", "*", "DIV", "MOD", "/"};
        const std::string op = ops[Which];
        const bool word = op.size() == 3;
        for (std::size_t at = Text.find(op); at != std::string::npos; at = Text.find(op, at + 1)) {
            if (at == 0) {
                // A leading "-" may be a sign and a leading word part of a name, so the scan moves
                // on; any other leading operator refuses the text with the outputs untouched.
                if (word || op == "-") continue;
                return false;
            }
            if (!word && at == Text.size() - 1) return false;
            Left = Text.substr(0, at);
            Right = Text.substr(at + op.size());
            if (!Balance(Left) || !Balance(Right)) continue;
            // The left piece is read before an empty right one is refused, so "1E400DIV" raises
            // instead of answering no.
            if (!Operand(Which, true, Left)) continue;
            if (Right.empty()) continue;
            // The leftmost cut whose two pieces fit wins. For "A-B-C" the first cut fails because
            // "B-C" may not stand right of a minus; the second gives "A-B" and "C".
            if (Operand(Which, false, Right)) return true;
        }
        return false;
    }

    bool Power(const std::string& Text, std::string& Base, std::string& Exponent, TStepKind& Kind) {
        for (std::size_t at = Text.find('^'); at != std::string::npos;
             at = Text.find('^', at + 1)) {
            if (at == 0 || at == Text.size() - 1) return false;
            Base = Text.substr(0, at);
            Exponent = Text.substr(at + 1);
            if (!Balance(Base) || !Balance(Exponent)) continue;
            std::string inner, a, b;
            bool base = Variable(Base) || Number(Base);
            if (!base && Bracketed(Base, inner)) {
                Base = inner;
                base = true;
            }
            // A power is no base, and none is accepted as an exponent below, so "2^3^2" fails at
            // both cuts and leaves "2^3" and "2".
            if (!base && !Call1(Base, a) && !Call2(Base, a, b)) continue;
            double value;
            if (detail::ReadNumber(Exponent, FPascal, FSeparator, value)) {
                // The truncation raises when the value does not fit, as for "X^3E9". Otherwise a
                // whole value picks the kind: "2.0" gives skSquare, while "0.5" truncates to 0,
                // differs and gives skPower.
                const std::int32_t n = detail::TruncToInt32(value);
                Kind = n != value ? skPower
                       : n == 2   ? skSquare
                       : n == 3   ? skCube
                       : n == 4   ? skFourthPower
                                  : skIntPower;
                return true;
            }
            bool exponent = Variable(Exponent);
            // A bracketed exponent is not examined for its value, so "X^(2)" is skPower with
            // exponent "2", not skSquare.
            if (!exponent && Bracketed(Exponent, inner)) {
                Exponent = inner;
                exponent = true;
            }
            if (exponent || Call1(Exponent, a) || Call2(Exponent, a, b)) {
                Kind = skPower;
                return true;
            }
        }
        return false;
    }

    bool Call1(const std::string& Text, std::string& Argument) {
        const std::size_t p = Text.find('(');
        if (p == std::string::npos || p == 0) return false;
        if (!FFunctions1.Contains(Text.substr(0, p))) return false;
        // The rest must be one bracketed term, so "SIN()" is refused and leaves an empty Argument.
        return Bracketed(Text.substr(p), Argument);
    }

    bool Call2(const std::string& Text, std::string& Argument1, std::string& Argument2) {
        const std::size_t p = Text.find('(');
        if (p == std::string::npos || p == 0 || Text.back() != ')') return false;
        if (!FFunctions2.Contains(Text.substr(0, p))) return false;
        // The closing bracket checked above lies after p, so the length cannot wrap; "MAX()" gives
        // an empty Inside.
        return SplitArguments(Text.substr(p + 1, Text.size() - p - 2), Argument1, Argument2);
    }

    bool SplitArguments(const std::string& Inside, std::string& Argument1, std::string& Argument2) {
        for (std::size_t at = Inside.find(','); at != std::string::npos;
             at = Inside.find(',', at + 1)) {
            if (at == 0 || at == Inside.size() - 1) return false;
            Argument1 = Inside.substr(0, at);
            // A comma inside a nested call fails here: "MIN(1,2),3" is first cut to "MIN(1", then
            // to "MIN(1,2)". Argument2 is written only after this succeeds, so "1,2,3" ends with
            // "1,2" beside the older "2,3".
            if (!WholeTerm(Argument1)) continue;
            Argument2 = Inside.substr(at + 1);
            if (WholeTerm(Argument2)) return true;
        }
        return false;
    }

private:
    // The operand table: variable, number, bracketed term, then the position's classes.
    bool Operand(TSplit Which, bool IsLeft, std::string& Piece) {
        // A signed literal counts as a number, so "A*-2" is accepted although "A*-B" is not.
        if (Variable(Piece) || Number(Piece)) return true;
        std::string inner, a, b;
        if (Bracketed(Piece, inner)) {
            Piece = inner;
            return true;
        }
        TStepKind kind;
        const std::string& t = Piece;
        auto power = [&] { return Power(t, a, b, kind) || Call1(t, a) || Call2(t, a, b); };
        auto factors = [&] {
            return Split(IntQuotient, t, a, b) || Split(Remainder, t, a, b) ||
                   Split(Quotient, t, a, b) || power();
        };
        // Sum is missing on the left and both Sum and Difference are missing right of a minus, so
        // sums group to the right and "A-B+C" can only be "A-B" plus "C".
        if (Which == Sum || Which == Difference) {
            if (IsLeft)
                return Negation(t, a) || Split(Difference, t, a, b) || Split(Product, t, a, b) ||
                       factors();
            if (Which == Sum)
                return Split(Sum, t, a, b) || Split(Difference, t, a, b) ||
                       Split(Product, t, a, b) || factors();
            return Split(Product, t, a, b) || factors();
        }
        // Product is missing on the left, so "A*B/C*D" splits into "A" and "B/C*D".
        if (IsLeft) return Negation(t, a) || factors();
        if (Which == Product) return Split(Product, t, a, b) || factors();
        // The right side of DIV, MOD and "/" takes no further division, which makes "A/B/C" group
        // as "A/B" over "C".
        return power();
    }

    // The tables are held by reference and must outlive this object; names added to them later are
    // seen by the next question.
    const TVariableTable& FVariables;
    const TFunctionTable& FFunctions1;
    const TFunctionTable& FFunctions2;
    bool FPascal;
    char FSeparator;
};

}  // namespace quenmar::reference
