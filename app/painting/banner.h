#pragma once

#include <QImage>

namespace quenmar {

// The width of the painted side banner; dragged wider, the rest shows the window's background.
constexpr int BannerWidth = 30;

// The side banner at Height pixels: a gradient from silver at the left to black at the right,
// with the title running upward in white.
QImage DrawSideBanner(int Height);

// The least banner height at which the whole title shows: its length, the 20 pixels it is raised
// by on either side of the centre, and its shadow.
int BannerMinimumHeight();

}  // namespace quenmar
