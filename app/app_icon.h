#pragma once

#include <QIcon>
#include <QImage>

namespace quenmar {

// The program's icon at Size × Size pixels (32 and 16 are the sizes the program uses): a page of
// ruled notepaper with dotted blue-green rules and a red margin line.
QImage DrawIconImage(int Size);

// The icon with its 32 × 32 and 16 × 16 images.
QIcon ApplicationIcon();

}  // namespace quenmar
