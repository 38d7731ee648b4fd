#pragma once

#include <QIcon>
#include <QImage>

namespace quenmar {

// The program's icon at Size × Size pixels (32 and 16 are the sizes the program uses): a page of
// ruled notepaper with dotted blue-green rules and a red margin line.
QImage DrawIconImage(int Size);

// The sizes the icon comes in, for the window and for the desktop's hicolor theme.
inline constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at Size × Size pixels, one of IconSizes: the drawn 16 and 32 pixel images, the larger
// sizes enlarged from them pixel for pixel (48 from 16, the others from 32), so every size keeps
// the crisp dotted rules.
QImage IconImageAt(int Size);

// The icon with all its sizes.
QIcon ApplicationIcon();

}  // namespace quenmar
