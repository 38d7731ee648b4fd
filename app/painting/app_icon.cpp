#include "painting/app_icon.h"

#include <QPainter>
#include <QPolygon>

namespace quenmar {

namespace {

// The entries of the sixteen-colour palette that the icon uses.
const QColor PageColor(255, 255, 255);
const QColor EdgeColor(0, 0, 0);
const QColor FoldColor(192, 192, 192);
const QColor RuleColor(0, 128, 128);
const QColor MarginColor(255, 0, 0);

}  // namespace

QImage DrawIconImage(int Size) {
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    // Measures of the 32-pixel design, scaled so the 16-pixel image keeps its look.
    const auto scaled = [Size](int at32) { return at32 * Size / 32; };
    const int left = scaled(4), right = Size - 1 - scaled(4);
    const int top = scaled(1), bottom = Size - 1 - scaled(1);
    const int fold = scaled(6);
    const int margin = left + scaled(6);

    QPainter painter(&image);
    painter.setPen(EdgeColor);
    painter.setBrush(PageColor);
    painter.drawPolygon(
        QPolygon({QPoint(left, top), QPoint(right - fold, top), QPoint(right, top + fold),
                  QPoint(right, bottom), QPoint(left, bottom)}));
    painter.setBrush(FoldColor);
    painter.drawPolygon(QPolygon(
        {QPoint(right - fold, top), QPoint(right - fold, top + fold), QPoint(right, top + fold)}));

    // Dotted rules on every fourth row (every second at 16 pixels), kept clear of the fold.
    const int ruleStep = scaled(4);
    painter.setPen(RuleColor);
    for (int y = top + scaled(7); y < bottom - 1; y += ruleStep) {
        const int end = y <= top + fold ? right - fold : right;
        for (int x = left + 2; x < end; x += 2) painter.drawPoint(x, y);
    }
    painter.setPen(MarginColor);
    painter.drawLine(margin, top + 1, margin, bottom - 1);
    return image;
}

QImage IconImageAt(int Size) {
    if (Size <= 32) return DrawIconImage(Size);
    const int drawn = Size % 32 == 0 ? 32 : 16;
    return DrawIconImage(drawn).scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : IconSizes) icon.addPixmap(QPixmap::fromImage(IconImageAt(size)));
    return icon;
}

}  // namespace quenmar
