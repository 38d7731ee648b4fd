/*
 * Checks the about box at three levels: the layout of its child widgets, the pixels of its
 * picture, and the list of texts behind the credit lines. Widgets are found by object name, so
 * renaming one breaks these tests. The pixel test scans rectangles for an exact colour or for dark
 * ink, and its credit start points appear again as the expected places in the list test, so moving
 * a line means changing both. The last test runs one dialog modally twice, ending it a different
 * way each time.
 */
#include "about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "modal_answers.h"
#include "quenmar/block_read.h"

namespace quenmar {
namespace {

TEST(AboutBox, HasItsCaptionFixedSizeAndControls) {
    AboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Quenmar"));
    // Equal minimum and maximum sizes are what keep the box from being resized.
    EXPECT_EQ(box.minimumSize(), QSize(473, 321));
    EXPECT_EQ(box.maximumSize(), QSize(473, 321));
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const auto* icon = box.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(0, 0, 54, 54));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    const auto* picture = box.findChild<QLabel*>(QStringLiteral("aboutPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(45, 0, 423, 280));
    const auto* ok = box.findChild<QToolButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    // The button covers y 289 to 313, clear of the picture, whose last row is 279.
    EXPECT_EQ(ok->geometry(), QRect(402, 289, 65, 25));
    EXPECT_EQ(ok->text(), QStringLiteral("O&K"));
}

// True when some pixel of Picture inside Area is Color.
bool Holds(const QImage& Picture, const QRect& Area, const QColor& Color) {
    // right() and bottom() are the last column and row inside a QRect, so both loops include them:
    // QRect(0, 0, 27, 36) covers x 0 to 26 and y 0 to 35. Area must lie within Picture, since
    // pixel() gives no valid colour outside it.
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        for (int x = Area.left(); x <= Area.right(); ++x) {
            if (QColor(Picture.pixel(x, y)) == Color) return true;
        }
    }
    return false;
}

// True when some pixel of Picture inside Area is dark enough to be part of a black glyph, whose
// edges are smoothed.
bool HoldsInk(const QImage& Picture, const QRect& Area) {
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        for (int x = Area.left(); x <= Area.right(); ++x) {
            // The title's silver shadow has a grey value of 192, so it does not count as ink.
            if (qGray(Picture.pixel(x, y)) < 100) return true;
        }
    }
    return false;
}

TEST(AboutBox, PictureHoldsTheEmbossedTitleAndTheCreditLines) {
    AboutBox box;
    const QImage picture =
        box.findChild<QLabel*>(QStringLiteral("aboutPicture"))->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(423, 280));
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(QColor(picture.pixel(0, 0)), face);
    EXPECT_EQ(QColor(picture.pixel(422, 279)), face);

    // Title: black from (27, 7), its silver shadow from (30, 10); nothing of it further up or left.
    EXPECT_FALSE(Holds(picture, QRect(0, 0, 27, 36), Qt::black));
    EXPECT_FALSE(Holds(picture, QRect(0, 0, 423, 7), Qt::black));
    EXPECT_TRUE(Holds(picture, QRect(27, 7, 20, 25), Qt::black));
    EXPECT_FALSE(Holds(picture, QRect(0, 0, 30, 36), QColor(192, 192, 192)));
    EXPECT_TRUE(Holds(picture, QRect(30, 10, 120, 25), QColor(192, 192, 192)));

    // Credit lines start at x 30 (author, headings) or 60 (the rest).
    const std::pair<int, int> starts[] = {{30, 40},  {60, 60},  {30, 90},  {60, 110}, {30, 140},
                                          {60, 160}, {60, 190}, {60, 210}, {60, 230}, {60, 250}};
    for (const auto& [x, y] : starts) {
        // For the line at (30, 40), ink must appear within x 30 to 41 and y 42 to 53, and none at
        // x 0 to 29 in the same rows.
        EXPECT_TRUE(HoldsInk(picture, QRect(x, y + 2, 12, 12))) << x << "," << y;
        EXPECT_FALSE(HoldsInk(picture, QRect(0, y + 2, x, 12))) << x << "," << y;
    }
    EXPECT_TRUE(picture == DrawAboutPicture()) << "the picture is drawn by the one routine";
}

TEST(AboutBox, CreditLinesNameWhatTheProgramIsBuiltWith) {
    const QList<CreditLine> lines = CreditLines();
    QList<std::tuple<int, int, bool>> places;
    QStringList texts;
    for (const CreditLine& line : lines) {
        places.append({line.X, line.Y, line.Bold});
        texts.append(line.Text);
    }
    const QList<std::tuple<int, int, bool>> expected = {
        {30, 40, false},  {60, 60, false},  {30, 90, true},   {60, 110, false}, {30, 140, true},
        {60, 160, false}, {60, 190, false}, {60, 210, false}, {60, 230, false}, {60, 250, false}};
    EXPECT_EQ(places, expected);
    // value() gives an empty string for a missing index, so a list that is too short fails here
    // instead of reading out of range.
    EXPECT_EQ(texts.value(2), QStringLiteral("General idea:"));
    EXPECT_EQ(texts.value(4), QStringLiteral("Instruments used:"));

    // Taken from the build: the Qt running (and the one built against, should they differ), the
    // engine's assembler when the engine has one, the compiler.
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral(QT_VERSION_STR))) << all.toStdString();
    const QString assembler = QString::fromLatin1(MachineCodeAssembler());
    if (assembler.isEmpty()) {
        EXPECT_FALSE(all.contains(QStringLiteral("asmjit"))) << all.toStdString();
    } else {
        EXPECT_TRUE(all.contains(assembler)) << all.toStdString();
    }
    EXPECT_TRUE(all.contains(QStringLiteral("compiled by GCC ")) ||
                all.contains(QStringLiteral("compiled by Clang ")))
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("no other library"))) << all.toStdString();
    for (const QString& text : texts) {
        // Every text is measured in bold and from the deeper indent, leaving 423 - 60 = 363
        // pixels; lines that start at 30 really have 393.
        EXPECT_LE(
            QFontMetrics(QFont(QStringLiteral("Arial"), 10, QFont::Bold)).horizontalAdvance(text),
            423 - 60)
            << "fits the picture: " << text.toStdString();
    }
}

TEST(AboutBox, OkAndTheCloseBoxEndTheModalShowingWithTheSamePicture) {
    AboutBox box;
    auto* picture = box.findChild<QLabel*>(QStringLiteral("aboutPicture"));
    // The key changes when a pixmap is modified or replaced by a newly drawn one, so an equal key
    // later shows that the label kept its pixmap.
    const qint64 drawn = picture->pixmap().cacheKey();
    const std::vector<test::TModalAnswers::TAnswer> endings = {
        [](QWidget& Dialog) {
            QTest::mouseClick(Dialog.findChild<QToolButton*>(QStringLiteral("okButton")),
                              Qt::LeftButton);
        },
        [](QWidget& Dialog) { Dialog.close(); },
    };
    for (const auto& ending : endings) {
        // exec() blocks until the dialog closes, so the answer that closes it must be in place
        // beforehand.
        test::TModalAnswers answers({[&](QWidget& Dialog) {
            EXPECT_EQ(&Dialog, &box);
            ending(Dialog);
        }});
        box.exec();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(picture->pixmap().cacheKey(), drawn) << "never drawn again";
    }
}

}  // namespace
}  // namespace quenmar
