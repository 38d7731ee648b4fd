/*
 * Paints the side banner and works out the height its title needs; both take the text and size
 * from the same constants, so measure and drawing change together.
 */
#include "banner.h"

#include <QFontMetrics>
#include <QPainter>

#include "painting.h"

namespace quenmar {

namespace {

const QString Title = QStringLiteral("Quenmar");
constexpr int TitleSize = 15;

}  // namespace

int BannerMinimumHeight() {
    QFont font(QStringLiteral("Arial"), TitleSize, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    // The title runs along the height, so its horizontal advance counts: a 100-pixel title needs
    // 100 + 40 + 16 = 156.
    return QFontMetrics(font).horizontalAdvance(Title) + 2 * 20 + 2 * BannerTitleMargin;
}

QImage DrawSideBanner(int Height) {
    QImage picture(BannerWidth, Height, QImage::Format_RGB32);
    QPainter canvas(&picture);
    FillGradient(canvas, {0, 0, BannerWidth, Height}, Qt::black, QColor(192, 192, 192), true);
    DrawEmbossedText(canvas, {3, 0, BannerWidth, Height}, Title, true, TitleSize, Qt::white, 90);
    return picture;
}

}  // namespace quenmar
