#pragma once

#include <QString>

// The names under which the program keeps its settings between runs, in QSettings.
namespace quenmar::setting {

inline const QString WorksheetFont = QStringLiteral("worksheetFont");
inline const QString WindowGeometry = QStringLiteral("windowGeometry");
// The folder of the file last chosen in a file dialog.
inline const QString LastFolder = QStringLiteral("lastFolder");
// The task files last opened or saved, the latest first.
inline const QString RecentFiles = QStringLiteral("recentFiles");
// Whether View > Results column is checked (the results column, colours, completion and the
// status bar).
inline const QString ResultsColumn = QStringLiteral("resultsColumn");

}  // namespace quenmar::setting
