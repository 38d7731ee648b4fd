/*
 * Checks the painting functions by drawing into small images and reading the pixels back. Canvas
 * prepares an image in a colour that no test paints with, so Ink can find what was drawn by
 * looking for what differs. Gradients are compared with levels worked out from MulDiv. Titles are
 * compared pixel by pixel with the same text drawn directly through QPainter, so both sides need
 * the same font and position. Each painter is ended before its image is examined.
 */
#include "painting.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <set>

namespace quenmar {
namespace {

const QColor Backdrop(10, 20, 200);
const QColor Silver(192, 192, 192);

QImage Canvas(int Width, int Height) {
    // This format stores no transparency, so an opaque colour is read back exactly as it was
    // painted.
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Backdrop);
    return image;
}

QColor At(const QImage& Image, int X, int Y) { return QColor(Image.pixel(X, Y)); }

// The smallest rectangle holding every pixel of Image that differs from the backdrop.
QRect Ink(const QImage& Image) {
    // Starts as a null rectangle, which adds nothing when united with a pixel; an untouched image
    // therefore returns null.
    QRect box;
    for (int y = 0; y < Image.height(); ++y) {
        for (int x = 0; x < Image.width(); ++x) {
            if (At(Image, x, y) != Backdrop) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Looks for an exact match, so the blended pixels at the edges of letters do not count.
bool Holds(const QImage& Image, const QColor& Color) {
    for (int y = 0; y < Image.height(); ++y) {
        for (int x = 0; x < Image.width(); ++x) {
            if (At(Image, x, y) == Color) return true;
        }
    }
    return false;
}

// Has to agree with the font that DrawEmbossedText sets, or the image comparisons below fail.
QFont TitleFont(int Size) {
    QFont font(QStringLiteral("Arial"), Size, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
    struct Case {
        int A, B, C, Expected;
    };
    // A half moves away from zero whatever the signs: 7 * 3 / -2 = -10.5 gives -11. A divisor of
    // zero gives -1 instead of a division.
    const Case cases[] = {
        {1, 192, 29, 7},                                    // 6.62
        {14, 192, 29, 93},                                  // 92.69
        {1, 1, 2, 1},                                       // 0.5
        {3, 1, 2, 2},                                       // 1.5
        {-1, 1, 2, -1},                                     // -0.5
        {5, -1, 2, -3},                                     // -2.5
        {7, 3, -2, -11},                                    // -10.5
        {0, 255, 9, 0},    {2147483647, 2, 2, 2147483647},  // the product needs 64 bits
        {1, 2, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
    }
}

TEST(FillGradient, ThirtyColumnsRunFromStartAtTheRightToEndAtTheLeft) {
    QImage image = Canvas(30, 12);
    QPainter canvas(&image);
    // The right and bottom of a TRect lie just outside the area, so this covers columns 0 to 29
    // and rows 0 to 11.
    FillGradient(canvas, {0, 0, 30, 12}, Qt::black, QColor(192, 192, 192), true);
    canvas.end();

    // Column 29 - i has MulDiv(i, 192, 29) in each channel: a few worked out by hand.
    const std::pair<int, int> columns[] = {{29, 0},  {28, 7},  {15, 93},
                                           {14, 99}, {1, 185}, {0, 192}};
    for (const auto& [x, level] : columns) {
        EXPECT_EQ(At(image, x, 0), QColor(level, level, level)) << "column " << x;
    }
    for (int x = 0; x < 30; ++x) {
        for (int y = 1; y < 12; ++y) ASSERT_EQ(At(image, x, y), At(image, x, 0)) << x << "," << y;
        if (x > 0) {
            // Neighbouring levels are about 6.6 apart (192 / 29), so no two adjacent columns may
            // round to the same value.
            EXPECT_NE(At(image, x, 0), At(image, x - 1, 0)) << "one band per column";
        }
    }
}

TEST(FillGradient, WideRectangleGetsTwoHundredFiftySixBandsOfOneOrTwoPixels) {
    QImage image = Canvas(300, 3);
    QPainter canvas(&image);
    FillGradient(canvas, {0, 0, 300, 3}, Qt::black, QColor(255, 0, 0), true);
    canvas.end();

    std::vector<int> widths;
    std::set<int> reds;
    // Walks from right to left, the direction in which the bands are numbered. A change of red
    // against the column to the right opens a new band; the first column has no such neighbour and
    // opens one by itself.
    for (int x = 299; x >= 0; --x) {
        const int red = At(image, x, 1).red();
        if (x == 299 || red != At(image, x + 1, 1).red()) widths.push_back(0);
        ++widths.back();
        reds.insert(red);
    }
    EXPECT_EQ(widths.size(), 256u);
    // As many different reds as bands means that no level comes back later. Since 300 columns
    // share 256 bands, 44 bands are two pixels wide and 212 are one.
    EXPECT_EQ(reds.size(), 256u);
    for (int width : widths) EXPECT_TRUE(width == 1 || width == 2) << width;
    EXPECT_EQ(At(image, 299, 0), QColor(0, 0, 0));
    EXPECT_EQ(At(image, 0, 0), QColor(255, 0, 0));
}

TEST(FillGradient, RowsRunFromTheBottomUpAndStayInsideBounds) {
    QImage image = Canvas(20, 14);
    QPainter canvas(&image);
    FillGradient(canvas, {5, 2, 15, 12}, Qt::black, QColor(0, 0, 90), false);
    canvas.end();

    // Ten rows make ten bands, and band i has MulDiv(i, 90, 9) = 10 * i of blue. Band 0 is the
    // lowest row, 11. The columns read, 5 and 14, are the first and last inside the bounds.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(At(image, 5, 11 - i), QColor(0, 0, 10 * i)) << "band " << i;
        EXPECT_EQ(At(image, 14, 11 - i), QColor(0, 0, 10 * i)) << "band " << i;
    }
    // Black differs from the backdrop too, so the box includes band 0 and would also reveal a
    // pixel painted outside.
    EXPECT_EQ(Ink(image), QRect(QPoint(5, 2), QPoint(14, 11)));
}

TEST(FillGradient, EmptyLengthDrawsNothing) {
    struct Case {
        TRect Bounds;
        bool Horizontal;
    };
    // No width, no height, and a right edge left of the left one, which makes the length -4.
    const Case cases[] = {{{4, 0, 4, 10}, true}, {{0, 4, 10, 4}, false}, {{8, 0, 4, 10}, true}};
    for (const Case& c : cases) {
        QImage image = Canvas(10, 10);
        QPainter canvas(&image);
        FillGradient(canvas, c.Bounds, Qt::black, Qt::white, c.Horizontal);
        canvas.end();
        EXPECT_TRUE(Ink(image).isNull());
    }
}

TEST(DrawEmbossedText, UprightTitleShadowsAtTheCornerAndIsClippedToBounds) {
    const TRect bounds{30, 10, 80, 60};
    QImage image = Canvas(120, 70);
    QPainter canvas(&image);
    DrawEmbossedText(canvas, bounds, QStringLiteral("Quenmar"), false, 15, Qt::black, 0);
    canvas.end();

    // The same two copies drawn plainly: silver at the corner of Bounds, black 3 up and 3 left.
    QImage expected = Canvas(120, 70);
    QPainter plain(&expected);
    plain.setFont(TitleFont(15));
    plain.setPen(Silver);
    plain.drawText(QRect(30, 10, 50, 50), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Quenmar"));
    plain.setPen(Qt::black);
    // Starts 3 further up and left but is 3 larger, so it ends at the same right and bottom edges,
    // 80 and 60. It is drawn second and covers the silver where the two overlap.
    plain.drawText(QRect(27, 7, 53, 53), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Quenmar"));
    plain.end();
    EXPECT_TRUE(image == expected);

    EXPECT_TRUE(Holds(image, Silver));
    EXPECT_TRUE(Holds(image, Qt::black));
    const QRect ink = Ink(image);
    EXPECT_GE(ink.left(), 27);
    EXPECT_GE(ink.top(), 7);
    // "Quenmar" is wider than 50 pixels: the copies reach the right edge and stop there.
    EXPECT_EQ(ink.right(), 79);
}

TEST(DrawEmbossedText, RotatedTitleRunsUpwardCentredAndRaisedByTwenty) {
    const int height = 300;
    QImage image = Canvas(30, height);
    QPainter canvas(&image);
    DrawEmbossedText(canvas, {3, 0, 30, height}, QStringLiteral("Quenmar"), true, 15, Qt::white,
                     90);
    canvas.end();

    // A canvas of one pixel is enough to measure the text with the metrics of the same kind of
    // image.
    QImage probe = Canvas(1, 1);
    QPainter measure(&probe);
    measure.setFont(TitleFont(15));
    const QFontMetrics metrics = measure.fontMetrics();
    measure.end();
    const int width = metrics.horizontalAdvance(QStringLiteral("Quenmar"));
    // The text runs upward from this y, so its middle lies half its width higher. With a width of
    // 80 it starts at (80 + 300) / 2 - 20 = 170 and has its middle at 130, 20 above the centre.
    const int shadowY = (width + height) / 2 - 20;
    // Rounds the half up, so the main copy starts one pixel lower than the shadow when width and
    // height add up to an odd number, and level with it otherwise.
    const int mainY = (width + height + 1) / 2 - 20;

    // Each copy starts at the top-left corner of its cell and runs upward.
    QImage expected = Canvas(30, height);
    QPainter plain(&expected);
    plain.setFont(TitleFont(15));
    const auto drawUpward = [&](int X, int Y, const QColor& Color) {
        plain.save();
        plain.setPen(Color);
        plain.translate(X, Y);
        plain.rotate(-90);
        // drawText takes the baseline, so moving down by the ascent puts the top-left corner of
        // the text at the turned origin. Restoring afterwards lets the next copy start from
        // unturned coordinates.
        plain.drawText(QPoint(0, metrics.ascent()), QStringLiteral("Quenmar"));
        plain.restore();
    };
    drawUpward(3, shadowY, Qt::black);
    drawUpward(2, mainY, Qt::white);
    plain.end();
    EXPECT_TRUE(image == expected);

    EXPECT_TRUE(Holds(image, Qt::black));
    EXPECT_TRUE(Holds(image, Qt::white));
    const QRect ink = Ink(image);
    EXPECT_GT(ink.height(), 2 * ink.width()) << "the title runs along the height";
    EXPECT_GE(ink.left(), 2);
    // After the turn the font's height lies across the banner, which bounds the ink to the right.
    EXPECT_LT(ink.right(), 3 + metrics.height());
    EXPECT_GE(ink.top(), mainY - width - 1);
    EXPECT_LE(ink.bottom(), shadowY);
}

TEST(DrawEmbossedText, LeavesTheBoldFontAndTransparentBackgroundOnTheCanvas) {
    QImage image = Canvas(100, 40);
    QPainter canvas(&image);
    // Set to the opposite beforehand, so the transparent mode found at the end must come from the
    // call. Callers that draw on must expect the font and this mode to have changed.
    canvas.setBackgroundMode(Qt::OpaqueMode);
    DrawEmbossedText(canvas, {0, 0, 100, 40}, QStringLiteral("Q"), true, 12, Qt::white, 0);
    EXPECT_EQ(canvas.font().pointSize(), 12);
    EXPECT_TRUE(canvas.font().bold());
    EXPECT_EQ(canvas.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(canvas.backgroundMode(), Qt::TransparentMode);
}

}  // namespace
}  // namespace quenmar
