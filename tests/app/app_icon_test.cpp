#include "app_icon.h"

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
            if (reds > longestMargin) longestMargin = reds, marginColumn = x;
        }
        for (int y = 0; y < size; ++y) {
            int rules = 0;
            bool dotted = true;
            for (int x = 0; x + 1 < size; ++x) {
                const bool here = QColor(image.pixel(x, y)) == rule;
                rules += here;
                // A dotted rule never has two rule pixels side by side.
                if (here && QColor(image.pixel(x + 1, y)) == rule) dotted = false;
                pagePixels += QColor(image.pixel(x, y)) == page;
            }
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

}  // namespace
}  // namespace quenmar
