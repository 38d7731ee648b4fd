#pragma once

#include <QFont>

namespace quenmar {

// "Courier New" at 10 points, or the platform's nearest monospaced font: the worksheet and the
// help list.
inline QFont WorksheetFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace quenmar
