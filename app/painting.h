#pragma once

#include <QColor>
#include <QString>

class QPainter;

namespace quenmar {

// A rectangle as the painting routines take it: Right and Bottom lie just outside the area.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// a * b / c with a 64-bit intermediate, rounded to the nearest integer, halves away from zero;
// -1 when c is 0.
int MulDiv(int a, int b, int c);

// Draws Text bold in "Arial" at Size points twice: a shadow (black and 1 pixel away when
// TightShadow, else silver and 3 pixels away), then the main copy in Color, moved up and left.
// Angle 0 draws into Bounds, clipped; any other angle rotates the text counter-clockwise by Angle
// degrees from a start point worked out of Bounds and the text's width. The canvas keeps the font
// and the transparent background afterwards.
void DrawEmbossedText(QPainter& Canvas, TRect Bounds, const QString& Text, bool TightShadow,
                      int Size, const QColor& Color, int Angle);

// Fills Bounds with at most 256 bands running from StartColor to EndColor: columns from the right
// edge to the left when Horizontal, else rows from the bottom edge to the top.
void FillGradient(QPainter& Canvas, const TRect& Bounds, const QColor& StartColor,
                  const QColor& EndColor, bool Horizontal);

}  // namespace quenmar
