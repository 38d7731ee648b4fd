/*
 * Renders a plot at its current widget size to a PNG file, an SVG file or the clipboard; both file
 * writers report a failure through one helper that throws and never returns.
 */
#include "plot/plot_export.h"

#include <qcustomplot.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSvgGenerator>

#include "files/latin1_text.h"
#include "quenmar/exceptions.h"

namespace quenmar {

namespace {

[[noreturn]] void CannotCreate(const QString& Path) {
    throw Exception("Cannot create file " + Path.toStdString());
}

}  // namespace

void SavePlotPng(QCustomPlot& Plot, const QString& Path) {
    if (!Plot.savePng(Path, Plot.width(), Plot.height())) CannotCreate(Path);
}

void SavePlotSvg(QCustomPlot& Plot, const QString& Path) {
    QSvgGenerator svg;
    svg.setFileName(Path);
    svg.setSize(Plot.size());
    // The view box matches the size set above, so one plot pixel is one SVG unit and nothing is
    // scaled.
    svg.setViewBox(QRect(QPoint(0, 0), Plot.size()));
    svg.setTitle(QStringLiteral("Quenmar plot"));
    QCPPainter painter;
    // A file that cannot be opened leaves the painter inactive.
    if (!painter.begin(&svg)) CannotCreate(Path);
    Plot.toPainter(&painter, Plot.width(), Plot.height());
    if (!painter.end()) CannotCreate(Path);
}

void CopyPlot(QCustomPlot& Plot) {
    QGuiApplication::clipboard()->setImage(Plot.toPixmap(Plot.width(), Plot.height()).toImage());
}

}  // namespace quenmar
