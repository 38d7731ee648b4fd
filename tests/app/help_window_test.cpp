/*
 * Builds the help window and checks its list line by line, then its look. The content test needs
 * no visible window, whereas sizes and row heights are read after the window has been shown, when
 * the layout is settled. Together the two tables of the first test cover the 32 lines: 28 compared
 * in full and 4 by their beginnings.
 */
#include "dialogs/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QListWidget>
#include <QTest>

namespace quenmar {
namespace {

// Finds the list by its object name, which the window must keep for these tests. The reference is
// good only as long as the window lives.
QListWidget& List(HelpWindow& Window) {
    return *Window.findChild<QListWidget*>(QStringLiteral("helpList"));
}

TEST(HelpWindow, ListsTheThirtyTwoHelpLines) {
    HelpWindow window;
    QListWidget& list = List(window);
    // Stops the test on a wrong count, because item() returns null for a row that does not exist
    // and the loops below use its result directly.
    ASSERT_EQ(list.count(), 32);

    // The fixed lines, by number, with their blanks.
    const std::pair<int, const char*> fixed[] = {
        {1, "  Examples of expressions:"},
        {2, "  y = sin(0.7)^2 + (ln(21))^(-3.4)"},
        {3, "  a1 = 23"},
        {4, "  a2 = Log10(76.123)"},
        {5, "  z = a1 * a2 "},
        {6, ""},
        {8, "  Predefined variables:    PI"},
        {9, "  "},
        {10, "  Accepted operators: + , - , * , / , ^ , MOD, DIV"},
        {11, "  [ MOD and DIV implicitly perform a trunc() on their operands ]"},
        {12, ""},
        {13, "  The following functions are supported; it doesn't matter"},
        {14, "  if you use lower or upper case:"},
        {15, ""},
        {16, "    COS, SIN, SINH, COSH, TAN, COTAN, ARCTAN, "},
        {17, ""},
        {18, "    EXP, LN, LOG10, LOG2, LOGN,"},
        {19, ""},
        {20, "    SQRT, SQR, POWER, INTPOWER,"},
        {21, ""},
        {22, "    MIN, MAX, ABS, TRUNC, INT, CEIL, FLOOR, "},
        {23, ""},
        {26, "    ZERO (zero(x) is 0 for x=0, 1 for x<>0),"},
        {28, "    RND (rnd(x) = int(x) * Random)"},
        {29, "    RANDOM (random(X) = Random; the argument X is not used)"},
        {30, ""},
        {31, "  There is no limit for expression length."},
        {32, "  You can use bracketing (nestings) up to a level of 20."},
    };
    for (const auto& [number, text] : fixed) {
        EXPECT_EQ(list.item(number - 1)->text().toStdString(), text) << "line " << number;
    }
    // The lines in our own words keep the indent and the function name of their neighbours.
    const std::pair<int, const char*> worded[] = {
        {7, "  V"}, {24, "    HEAV (heav(x) "}, {25, "    SIGN (sign(x) "}, {27, "    PH (ph(x) "}};
    for (const auto& [number, start] : worded) {
        EXPECT_TRUE(list.item(number - 1)->text().startsWith(QLatin1String(start)))
            << "line " << number << ": " << list.item(number - 1)->text().toStdString();
    }
}

TEST(HelpWindow, HasItsCaptionPlaceFontAndRowHeight) {
    HelpWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("HELP"));
    EXPECT_TRUE(window.isHidden()) << "the help window starts hidden";
    // Read before the window is shown, since a window manager may then put it elsewhere.
    EXPECT_EQ(window.pos(), QPoint(162, 108));

    QListWidget& list = List(window);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.frameShape(), QFrame::NoFrame);
    // Base is the colour a list paints its background with; here it has to match the button colour
    // of the application's palette.
    EXPECT_EQ(list.palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Button));
    // QFontInfo describes the font really in use, which can differ from the one asked for when
    // that is not installed.
    const QFontInfo font(list.font());
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pixelSize(), 13);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The list's geometry is relative to its parent and rect() starts at (0, 0), so equality
    // leaves no margin on any side.
    EXPECT_EQ(list.geometry(), window.rect()) << "the list fills the window";
    for (int row : {0, 15, 31}) EXPECT_EQ(list.visualItemRect(list.item(row)).height(), 16);
}

}  // namespace
}  // namespace quenmar
