#pragma once

#include <QImage>

namespace quenmar {

// The width of the painted side banner; dragged wider, the rest shows the window's background.
constexpr int BannerWidth = 30;

// The side banner at Height pixels: a gradient from silver at the left to black at the right,
// with the title running upward in white.
QImage DrawSideBanner(int Height);

// The least gap between the title and the banner's top and bottom edges.
constexpr int BannerTitleMargin = 8;

// The least banner height at which the whole title shows clear of the edges: its length, the 20
// pixels it is raised by on either side of the centre, and the margin at both ends.
int BannerMinimumHeight();

}  // namespace quenmar
