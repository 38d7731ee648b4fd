#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "plot/plot_lines.h"
#include "quenmar/worksheet/plot_sampler.h"

class QCheckBox;
class QCPRange;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTimer;

namespace quenmar {

class PlotSamplingJob;

// The plot window: worksheet lines as curves of one variable, the other variables and the random
// sequence as the last Compute left them (copies, so the worksheet never changes). A line that
// draws random numbers shows its draws as points. The variable's range and the value
// range (automatic unless set) have fields; the wheel zooms, a drag pans, Reset goes back. Each
// change of the view samples again on a worker thread, abandoning the sampling under way.
class PlotWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlotWindow(QWidget* Parent = nullptr);
    ~PlotWindow() override;

    // Plots Lines with the other variables and the random seed taken from Start. The variable
    // stays the one chosen before when a line reads it, else it is X.
    void plotLines(std::vector<PlotLine> Lines, TPlotStart Start);

    // The variable's range and the value range now shown.
    void setVariableRange(double From, double To);
    void setValueRange(double From, double To);
    // Back to the variable from -10 to 10 and automatic values.
    void resetView();

    // Write the plot as it stands to an image file; raise Exception when the file cannot be made.
    void exportPng(const QString& Path);
    void exportSvg(const QString& Path);
    // Puts the plot as an image on the clipboard.
    void copyToClipboard();

    // The samples drawn now, one curve per line.
    const TPlotSamples& samples() const { return shown; }
    // Waits until the samples of the latest view are drawn.
    void waitForSamples();
    // What hovering at the widget point Position of the plot shows: x and the value, or the
    // fault's message; empty away from every curve.
    QString hoverTextAt(QPoint Position) const;

    static constexpr double DefaultFrom = -10, DefaultTo = 10;

signals:
    // The samples of a view have been drawn.
    void samplesShown();

private:
    void createWidgets();
    void sample();
    void scheduleSampling();
    void showSamples(const TPlotSamples& Samples);
    void showViewInFields();
    void applyVariableFields();
    void applyValueFields();
    // Shows the range of the fields From and To unless it is Shown already; fields that hold no
    // range show the view again.
    void applyFields(const QLineEdit& From, const QLineEdit& To, const QCPRange& Shown,
                     void (PlotWindow::*SetRange)(double, double));
    void setAutomaticValues(bool Automatic);
    void chooseVariable();
    void showHover(QMouseEvent* Event);
    void exportWithDialog(const QString& Filter, const QString& Suffix,
                          void (PlotWindow::*Export)(const QString&));
    std::vector<std::string> formulas() const;

    QComboBox* variableBox = nullptr;
    QLineEdit* variableFromEdit = nullptr;
    QLineEdit* variableToEdit = nullptr;
    QLineEdit* valueFromEdit = nullptr;
    QLineEdit* valueToEdit = nullptr;
    QCheckBox* automaticValuesBox = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* exportPngButton = nullptr;
    QPushButton* exportSvgButton = nullptr;
    QPushButton* copyButton = nullptr;
    QCustomPlot* plotView = nullptr;
    QLabel* hoverLabel = nullptr;
    QTimer* samplingTimer = nullptr;
    PlotSamplingJob* job = nullptr;

    std::vector<PlotLine> lines;
    TPlotStart start;
    TPlotSamples shown;
    // The plot area's size when the latest view was sampled.
    QSize sampledSize;
    // Set while the window itself moves the axes, so only the user's moves count as changes.
    bool settingView = false;
    bool automaticValues = true;
};

}  // namespace quenmar
