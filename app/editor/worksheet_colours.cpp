/*
 * Derives the colours of worksheet text from a palette, so that the same hues read on light and
 * dark themes. Numbers, names and functions get a fixed hue whose saturation and lightness depend
 * on the base, errors get a red chosen the same way, and the other classes use the palette's own
 * colours.
 */
#include "editor/worksheet_colours.h"

namespace quenmar {

namespace {

// A colour of Hue that stands out on the palette's base.
QColor Hued(int Hue, const QPalette& Palette) {
    return IsDarkBase(Palette) ? QColor::fromHsl(Hue, 170, 175) : QColor::fromHsl(Hue, 200, 65);
}

}  // namespace

// Lightness runs from 0 to 255, so a base of 127 is dark and one of 128 is light.
bool IsDarkBase(const QPalette& Palette) { return Palette.color(QPalette::Base).lightness() < 128; }

QColor ErrorColour(const QPalette& Palette) {
    return IsDarkBase(Palette) ? QColor::fromHsl(0, 220, 150) : QColor::fromHsl(0, 220, 100);
}

QColor ColourOf(TextClass Class, const QPalette& Palette) {
    switch (Class) {
        case TextClass::Number:
            return Hued(140, Palette);
        case TextClass::KnownVariable:
            return Hued(280, Palette);
        case TextClass::UnknownName:
            return Hued(28, Palette);
        case TextClass::Function:
            return Hued(215, Palette);
        case TextClass::Operator:
        case TextClass::Bracket:
            return Palette.color(QPalette::Text);
        case TextClass::Comment:
        case TextClass::Result:
            return Palette.color(QPalette::PlaceholderText);
    }
    return Palette.color(QPalette::Text);
}

}  // namespace quenmar
