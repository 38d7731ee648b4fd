#include "painting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace quenmar {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    const std::int64_t rounded = (2 * magnitude + divisor) / (2 * divisor);
    return static_cast<int>((product < 0) != (c < 0) ? -rounded : rounded);
}

namespace {

// One copy of the title: upright into Bounds, or rotated from the point that centres it on the
// height of Bounds and raises it by 20 pixels.
void DrawTitleCopy(QPainter& Canvas, const TRect& Bounds, const QString& Text, int Angle) {
    if (Angle == 0) {
        const QRect area(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left,
                         Bounds.Bottom - Bounds.Top);
        Canvas.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text);
        return;
    }
    const QFontMetrics metrics = Canvas.fontMetrics();
    const int width = metrics.horizontalAdvance(Text);
    const int x = Bounds.Left;
    const int y = (width + (Bounds.Bottom - Bounds.Top)) / 2 - 20;
    // The start point is the top-left corner of the text's cell, so the baseline lies one ascent
    // below it in the text's own direction. Qt's y axis points down: a negative angle turns the
    // text counter-clockwise.
    Canvas.save();
    Canvas.translate(x, y);
    Canvas.rotate(-Angle);
    Canvas.drawText(QPoint(0, metrics.ascent()), Text);
    Canvas.restore();
}

}  // namespace

void DrawEmbossedText(QPainter& Canvas, TRect Bounds, const QString& Text, bool TightShadow,
                      int Size, const QColor& Color, int Angle) {
    QFont font(QStringLiteral("Arial"), Size, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    Canvas.setFont(font);
    Canvas.setBackgroundMode(Qt::TransparentMode);

    // A loose shadow in silver: in a darker gray, three pixels away, it reads as a second copy
    // of the text rather than as its shadow.
    Canvas.setPen(TightShadow ? QColor(Qt::black) : QColor(192, 192, 192));
    DrawTitleCopy(Canvas, Bounds, Text, Angle);

    const int offset = TightShadow ? 1 : 3;
    Bounds.Left -= offset;
    Bounds.Top -= offset;
    Canvas.setPen(Color);
    DrawTitleCopy(Canvas, Bounds, Text, Angle);
}

void FillGradient(QPainter& Canvas, const TRect& Bounds, const QColor& StartColor,
                  const QColor& EndColor, bool Horizontal) {
    const int length = Horizontal ? Bounds.Right - Bounds.Left : Bounds.Bottom - Bounds.Top;
    const int bands = std::min(length, 256);
    if (bands <= 0) return;

    // A single band has no end to run to; it takes the start colour.
    const auto channel = [bands](int i, int start, int end) {
        return bands == 1 ? start : start + MulDiv(i, end - start, bands - 1);
    };
    for (int i = 0; i < bands; ++i) {
        const QColor color(channel(i, StartColor.red(), EndColor.red()),
                           channel(i, StartColor.green(), EndColor.green()),
                           channel(i, StartColor.blue(), EndColor.blue()));
        const int from = MulDiv(i + 1, length, bands);
        const int to = MulDiv(i, length, bands);
        if (Horizontal) {
            Canvas.fillRect(
                QRect(Bounds.Right - from, Bounds.Top, from - to, Bounds.Bottom - Bounds.Top),
                color);
        } else {
            Canvas.fillRect(
                QRect(Bounds.Left, Bounds.Bottom - from, Bounds.Right - Bounds.Left, from - to),
                color);
        }
    }
}

}  // namespace quenmar
