/*
 * Reads the icon back as pixels. The first test counts colours in the two drawn sizes, 32 and 16;
 * the second checks that bigger sizes are whole-number enlargements of those drawings; the third
 * compares the image files in QUENMAR_ICON_DIR with what IconImageAt gives now. A change to the
 * drawing therefore fails the third test until the files are written again.
 */
#include "painting/app_icon.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(ApplicationIcon, ShowsRuledNotepaperWithARedMarginAtBothSizes) {
    const QColor red(255, 0, 0), rule(0, 128, 128), page(255, 255, 255);
    for (int size : {32, 16}) {
        const QImage image = DrawIconImage(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners stay transparent";

        int marginColumn = -1, longestMargin = 0, dottedRows = 0, pagePixels = 0;
        for (int x = 0; x < size; ++x) {
            int reds = 0;
            for (int y = 0; y < size; ++y) reds += QColor(image.pixel(x, y)) == red;
            // The strict comparison keeps the leftmost of equally long columns. With no red at all
            // marginColumn stays -1, which passes the left-half check, but longestMargin stays 0
            // and fails the check before it.
            if (reds > longestMargin) longestMargin = reds, marginColumn = x;
        }
        for (int y = 0; y < size; ++y) {
            int rules = 0;
            bool dotted = true;
            // Stops one short of the width so that pixel(x + 1) stays inside the image.
            for (int x = 0; x + 1 < size; ++x) {
                const bool here = QColor(image.pixel(x, y)) == rule;
                rules += here;
                // A dotted rule never has two rule pixels side by side.
                if (here && QColor(image.pixel(x + 1, y)) == rule) dotted = false;
                pagePixels += QColor(image.pixel(x, y)) == page;
            }
            // At size 32 a row needs 8 rule pixels, at size 16 it needs 4.
            if (rules >= size / 4 && dotted) ++dottedRows;
        }
        EXPECT_GE(longestMargin, size * 3 / 4) << size << ": a margin line down the page";
        EXPECT_LT(marginColumn, size / 2) << size << ": the margin is on the left";
        EXPECT_GE(dottedRows, 3) << size;
        EXPECT_GE(pagePixels, size * size / 4) << size;
    }
    const QList<QSize> sizes = ApplicationIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

TEST(ApplicationIcon, LargerSizesEnlargeTheDrawnImagesPixelForPixel) {
    const QImage small = DrawIconImage(16), large = DrawIconImage(32);
    const std::pair<int, const QImage*> sizes[] = {{48, &small}, {64, &large}, {256, &large}};
    for (const auto& [size, drawn] : sizes) {
        const QImage image = IconImageAt(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        // 48 / 16 gives 3, so pixel (3, 5) must repeat drawn pixel (1, 1); 64 and 256 give 2 and
        // 8.
        const int factor = size / drawn->width();
        for (int y = 0; y < size; y += 5) {
            for (int x = 0; x < size; x += 3) {
                ASSERT_EQ(image.pixel(x, y), drawn->pixel(x / factor, y / factor))
                    << size << " at " << x << "," << y;
            }
        }
    }
}

TEST(ApplicationIcon, DesktopImagesAreTheDrawingAtEverySize) {
    // The committed images that `cmake --install` puts into the hicolor theme; when the drawing
    // changes, the quenmar-render-icons target writes them again.
    for (const int size : IconSizes) {
        const QString path = QStringLiteral(QUENMAR_ICON_DIR "/quenmar-%1.png").arg(size);
        const QImage installed(path);
        ASSERT_FALSE(installed.isNull()) << path.toStdString();
        // Both sides get the same format, because the one a PNG is loaded in need not be the one
        // IconImageAt returns.
        EXPECT_EQ(installed.convertToFormat(QImage::Format_ARGB32),
                  IconImageAt(size).convertToFormat(QImage::Format_ARGB32))
            << path.toStdString();
    }
}

}  // namespace
}  // namespace quenmar
