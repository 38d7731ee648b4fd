#include "banner.h"

#include <QPainter>

#include "painting.h"

namespace quenmar {

QImage DrawSideBanner(int Height) {
    QImage picture(BannerWidth, Height, QImage::Format_RGB32);
    QPainter canvas(&picture);
    FillGradient(canvas, {0, 0, BannerWidth, Height}, Qt::black, QColor(192, 192, 192), true);
    DrawEmbossedText(canvas, {3, 0, BannerWidth, Height}, QStringLiteral("Quenmar"), true, 15,
                     Qt::white, 90);
    return picture;
}

}  // namespace quenmar
