#pragma once

#include <QColor>
#include <QPalette>

#include "editor/line_classes.h"

namespace quenmar {

// The colour of a class of text, made to read on Palette's base: a theme with a dark base gets
// light colours of the same hues.
QColor ColourOf(TextClass Class, const QPalette& Palette);

// The colour errors are marked with. Qt's palette has no role for it: a red as light or dark as
// the base needs.
QColor ErrorColour(const QPalette& Palette);

// Whether Palette's base is dark.
bool IsDarkBase(const QPalette& Palette);

}  // namespace quenmar
