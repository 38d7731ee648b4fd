#pragma once

#include <QString>

class QCustomPlot;

namespace quenmar {

// Write Plot as it stands, at its size on screen, to an image file at Path; raise Exception
// "Cannot create file PATH" when the file cannot be written.
void SavePlotPng(QCustomPlot& Plot, const QString& Path);
void SavePlotSvg(QCustomPlot& Plot, const QString& Path);
// Puts Plot as an image on the clipboard.
void CopyPlot(QCustomPlot& Plot);

}  // namespace quenmar
