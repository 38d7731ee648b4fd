// The worksheet's colouring: the classes of text on a table of lines, the formats the
// highlighter lays on them, colours that read on light and dark palettes, and the function
// list behind colouring and completion.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "editor/function_descriptions.h"
#include "editor/line_classes.h"
#include "editor/worksheet_colours.h"
#include "editor/worksheet_highlighter.h"
#include "quenmar/parser.h"

namespace quenmar {
namespace {

// The line with each classed piece written as class:text, the rest dropped.
QString Classes(const QString& Line, const QSet<QString>& Known = {"RATE", "X"}) {
    static const char* const names[] = {"num", "var", "unknown", "fn",
                                        "op",  "br",  "comment", "result"};
    QStringList parts;
    for (const ClassedPiece& piece : ClassifyLine(Line, Known, FunctionNames()))
        parts << QString::fromLatin1(names[static_cast<int>(piece.textClass)]) + u':' +
                     Line.mid(piece.start, piece.length);
    return parts.join(u' ');
}

TEST(WorksheetColouring, ClassifiesEveryPieceOfALine) {
    const std::pair<const char*, const char*> cases[] = {
        {"x = 1 + 2*sin(0.7)", "var:x op:= num:1 op:+ num:2 op:* fn:sin br:( num:0.7 br:)"},
        {"rent: 850", "unknown:rent result:: 850"},
        {"rate*12 : 6", "var:rate op:* num:12 result: : 6"},
        {"  / a comment: 1+2", "comment:/ a comment: 1+2"},
        {"1.5E-3 + .5e2", "num:1.5E-3 op:+ num:.5e2"},
        {"7 DIV 2 mod x", "num:7 op:DIV num:2 op:mod var:x"},
        {"2*pi", "num:2 op:* num:pi"},
        {"logn(2, 8)", "fn:logn br:( num:2 op:, num:8 br:)"},
        {"a1 = rnet^2", "unknown:a1 op:= unknown:rnet op:^ num:2"},
        {"", ""},
    };
    for (const auto& [line, classes] : cases)
        EXPECT_EQ(Classes(QString::fromLatin1(line)).toStdString(), classes) << line;
}

TEST(WorksheetColouring, TheHighlighterLaysTheClassesColours) {
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("rate = sqrt(2) : 1"));
    WorksheetHighlighter highlighter(editor.document());
    highlighter.setPalette(editor.palette());
    highlighter.setKnownNames({"RATE"});
    highlighter.refresh(editor.document()->firstBlock());
    const QList<QTextLayout::FormatRange> formats =
        editor.document()->firstBlock().layout()->formats();
    auto colourAt = [&](int Position) {
        for (const QTextLayout::FormatRange& range : formats)
            if (Position >= range.start && Position < range.start + range.length)
                return range.format.foreground().color();
        return QColor();
    };
    EXPECT_EQ(colourAt(0), ColourOf(TextClass::KnownVariable, editor.palette()));
    EXPECT_EQ(colourAt(7), ColourOf(TextClass::Function, editor.palette()));
    EXPECT_EQ(colourAt(12), ColourOf(TextClass::Number, editor.palette()));
    EXPECT_EQ(colourAt(16), ColourOf(TextClass::Result, editor.palette()));
    // A name that becomes unknown is coloured again when its line is refreshed, and only once.
    EXPECT_TRUE(highlighter.setKnownNames({}));
    EXPECT_FALSE(highlighter.setKnownNames({}));
    EXPECT_EQ(
        editor.document()->firstBlock().layout()->formats().value(0).format.foreground().color(),
        ColourOf(TextClass::KnownVariable, editor.palette()));
    EXPECT_TRUE(highlighter.refresh(editor.document()->firstBlock()));
    EXPECT_EQ(
        editor.document()->firstBlock().layout()->formats().value(0).format.foreground().color(),
        ColourOf(TextClass::UnknownName, editor.palette()));
}

// After a change of the names known, only the lines that read a name that came or went are
// coloured again; told which names changed, the others are passed over without a look.
TEST(WorksheetColouring, RefreshColoursAgainOnlyTheLinesWhoseNamesChangedClass) {
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("rate * 2\nsqrt(x)\nrates"));
    WorksheetHighlighter highlighter(editor.document());
    highlighter.setKnownNames({"RATE", "X"});
    auto refreshed = [&] {
        QList<bool> coloured;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            coloured << highlighter.refresh(block);
        return coloured;
    };
    refreshed();
    EXPECT_EQ(refreshed(), QList<bool>({false, false, false})) << "nothing changed";
    highlighter.setKnownNames({"RATE", "X", "Y"});
    EXPECT_EQ(refreshed(), QList<bool>({false, false, false})) << "no line reads Y";
    const QStringList went{"RATE"};
    highlighter.setKnownNames({"X", "Y"}, &went);
    // "rates" holds RATE but reads a name of its own, which stays unknown.
    EXPECT_EQ(refreshed(), QList<bool>({true, false, false}));
    const QStringList came{"RATES"};
    highlighter.setKnownNames({"X", "Y", "RATES"}, &came);
    EXPECT_EQ(refreshed(), QList<bool>({false, false, true}));
}

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& A, const QColor& B) {
    auto luminance = [](const QColor& C) {
        auto channel = [](double V) {
            return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) +
               0.0722 * channel(C.blueF());
    };
    const double a = luminance(A), b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(WorksheetColouring, ColoursReadOnLightAndDarkBases) {
    QPalette light(Qt::black, Qt::lightGray, Qt::white, Qt::darkGray, Qt::gray, Qt::black,
                   Qt::white);
    QPalette dark(Qt::white, QColor(50, 50, 50), QColor(80, 80, 80), Qt::black, QColor(60, 60, 60),
                  Qt::white, QColor(30, 30, 30));
    for (const QPalette& palette : {light, dark}) {
        const QColor base = palette.color(QPalette::Base);
        for (const TextClass textClass :
             {TextClass::Number, TextClass::KnownVariable, TextClass::UnknownName,
              TextClass::Function, TextClass::Operator, TextClass::Bracket}) {
            EXPECT_GE(Contrast(ColourOf(textClass, palette), base), 4.5)
                << static_cast<int>(textClass) << " on " << base.name().toStdString();
        }
        EXPECT_GE(Contrast(ErrorColour(palette), base), 3.0) << base.name().toStdString();
    }
    EXPECT_TRUE(IsDarkBase(dark));
    EXPECT_FALSE(IsDarkBase(light));
}

TEST(WorksheetColouring, TheFunctionListIsTheEnginesWithItsArguments) {
    // Each function the list names compiles with the arguments it shows, and with no other count.
    TParser parser;
    auto compiles = [&](const std::string& Call) {
        try {
            parser.SetExpression(Call);
            return true;
        } catch (const Exception&) {
            return false;
        }
    };
    int count = 0;
    for (const FunctionDescription& function : FunctionDescriptions()) {
        const bool two = QString::fromLatin1(function.arguments).contains(u',');
        const std::string name = function.name;
        EXPECT_EQ(compiles(name + "(1)"), !two) << name;
        EXPECT_EQ(compiles(name + "(1,2)"), two) << name;
        ++count;
    }
    EXPECT_EQ(count, 30);
}

}  // namespace
}  // namespace quenmar
