/*
 * Turns formula lines into curves in a QCustomPlot view and keeps axes, range fields and samples
 * in step. A change of view ends in sample, at once or through a short timer; it hands the
 * formulas, start state, variable and view size to the job, whose sampled signal has showSamples
 * draw the result. Curve i, graph i and lines[i] belong together throughout. The flag settingView
 * marks axis moves made by the window itself, which the axis handlers must ignore. With automatic
 * values the value axis follows the samples; otherwise it is an input to them.
 */
#include "plot/plot_window.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "dialogs/error_box.h"
#include "files/latin1_text.h"
#include "plot/plot_export.h"
#include "plot/plot_sampling_job.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/worksheet/number_format.h"

namespace quenmar {

namespace {

// Curve colours, distinct on white and in grey print.
const QColor kCurveColours[] = {QColor(0, 90, 200),   QColor(200, 40, 40), QColor(20, 140, 60),
                                QColor(150, 60, 170), QColor(220, 130, 0), QColor(60, 60, 60)};

// A range field's text: short enough to read at a glance.
QString FieldText(double Value) { return QString::number(Value, 'g', 6); }

// A number typed into a range field, read with "." or the worksheet's decimal separator.
std::optional<double> FieldValue(const QLineEdit& Edit) {
    QString text = Edit.text().trimmed();
    text.replace(QChar::fromLatin1(DecimalSeparator()), u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString ResultText(double Value) { return TextOfBytes(FormatResult(Value, DecimalSeparator())); }

// An engine message as one line: a compile error's "\r" before the text becomes a blank.
QString OneLine(const std::string& Message) {
    return TextOfBytes(Message).replace(u'\r', u' ').replace(u'\n', u' ');
}

// Draws of random numbers are points: a line through them would draw a zigzag that means
// nothing. Every draw is shown (adaptive sampling would leave out points that lie close, and
// there are only a few per pixel column). Others are lines, breaking at NaN.
void ShowAsPoints(QCPGraph& Graph, bool Points) {
    Graph.setLineStyle(Points ? QCPGraph::lsNone : QCPGraph::lsLine);
    Graph.setScatterStyle(Points ? QCPScatterStyle(QCPScatterStyle::ssDisc, 3)
                                 : QCPScatterStyle(QCPScatterStyle::ssNone));
    Graph.setAdaptiveSampling(!Points);
}

QLineEdit* RangeField(const QString& Name, QWidget* Parent) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setMaximumWidth(90);
    return edit;
}

}  // namespace

PlotWindow::PlotWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
    setObjectName(QStringLiteral("plotWindow"));
    setWindowTitle(QStringLiteral("Plot"));
    job = new PlotSamplingJob(this);
    connect(job, &PlotSamplingJob::sampled, this, &PlotWindow::showSamples);
    // The timer has to exist before createWidgets connects the axis handlers that start it.
    // Starting it again restarts the countdown, so a burst of changes samples once: wheel steps at
    // 0, 10 and 20 ms give one sampling at about 35 ms.
    samplingTimer = new QTimer(this);
    samplingTimer->setSingleShot(true);
    samplingTimer->setInterval(15);
    connect(samplingTimer, &QTimer::timeout, this, &PlotWindow::sample);
    createWidgets();
    resize(760, 560);
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::createWidgets() {
    variableBox = new QComboBox(this);
    variableBox->setObjectName(QStringLiteral("variableBox"));
    variableFromEdit = RangeField(QStringLiteral("variableFromEdit"), this);
    variableToEdit = RangeField(QStringLiteral("variableToEdit"), this);
    valueFromEdit = RangeField(QStringLiteral("valueFromEdit"), this);
    valueToEdit = RangeField(QStringLiteral("valueToEdit"), this);
    automaticValuesBox = new QCheckBox(QStringLiteral("&Auto"), this);
    automaticValuesBox->setObjectName(QStringLiteral("automaticValuesBox"));
    automaticValuesBox->setChecked(true);
    resetButton = new QPushButton(QStringLiteral("&Reset"), this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    exportPngButton = new QPushButton(QStringLiteral("&PNG..."), this);
    exportPngButton->setObjectName(QStringLiteral("exportPngButton"));
    exportSvgButton = new QPushButton(QStringLiteral("&SVG..."), this);
    exportSvgButton->setObjectName(QStringLiteral("exportSvgButton"));
    copyButton = new QPushButton(QStringLiteral("&Copy"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));

    auto* variableLabel = new QLabel(QStringLiteral("&Variable"), this);
    variableLabel->setBuddy(variableBox);
    auto* fromLabel = new QLabel(QStringLiteral("&from"), this);
    fromLabel->setBuddy(variableFromEdit);
    auto* valuesLabel = new QLabel(QStringLiteral("Va&lues"), this);
    valuesLabel->setBuddy(valueFromEdit);

    auto* bar = new QHBoxLayout;
    bar->addWidget(variableLabel);
    bar->addWidget(variableBox);
    bar->addWidget(fromLabel);
    bar->addWidget(variableFromEdit);
    bar->addWidget(new QLabel(QStringLiteral("to"), this));
    bar->addWidget(variableToEdit);
    bar->addSpacing(12);
    bar->addWidget(valuesLabel);
    bar->addWidget(valueFromEdit);
    bar->addWidget(new QLabel(QStringLiteral("to"), this));
    bar->addWidget(valueToEdit);
    bar->addWidget(automaticValuesBox);
    bar->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resetButton);
    buttons->addStretch(1);
    buttons->addWidget(exportPngButton);
    buttons->addWidget(exportSvgButton);
    buttons->addWidget(copyButton);

    plotView = new QCustomPlot(this);
    plotView->setObjectName(QStringLiteral("plotView"));
    plotView->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plotView->legend->setVisible(true);
    plotView->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    plotView->setMinimumSize(300, 200);
    plotView->setMouseTracking(true);

    hoverLabel = new QLabel(this);
    hoverLabel->setObjectName(QStringLiteral("hoverLabel"));
    hoverLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(plotView, 1);
    layout->addWidget(hoverLabel);
    layout->addLayout(buttons);

    // rangeChanged comes for moves by the user and for setRange calls alike; settingView tells
    // them apart. A drag sends many of these, hence the timer instead of sampling at once.
    connect(plotView->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (settingView) return;
        showViewInFields();
        scheduleSampling();
    });
    // A value range moved by hand has to end the automatic mode, or the next showSamples would put
    // the axis back to the range of its samples.
    connect(plotView->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (settingView) return;
        setAutomaticValues(false);
        showViewInFields();
        scheduleSampling();
    });
    connect(plotView, &QCustomPlot::mouseMove, this, &PlotWindow::showHover);
    // The rows follow the pixel columns: a plot area that grew or shrank (the window's first
    // showing included) is sampled again.
    connect(plotView, &QCustomPlot::afterLayout, this, [this] {
        // The replot in showSamples lays the plot out too. Comparing with the size last sampled
        // ends that circle: an unchanged size schedules nothing.
        if (!lines.empty() && plotView->axisRect()->size() != sampledSize) scheduleSampling();
    });
    for (QLineEdit* edit : {variableFromEdit, variableToEdit})
        connect(edit, &QLineEdit::editingFinished, this, &PlotWindow::applyVariableFields);
    for (QLineEdit* edit : {valueFromEdit, valueToEdit})
        connect(edit, &QLineEdit::editingFinished, this, &PlotWindow::applyValueFields);
    connect(automaticValuesBox, &QCheckBox::toggled, this, [this](bool Checked) {
        if (Checked == automaticValues) return;
        setAutomaticValues(Checked);
        scheduleSampling();
    });
    connect(variableBox, &QComboBox::currentTextChanged, this, &PlotWindow::chooseVariable);
    connect(resetButton, &QPushButton::clicked, this, &PlotWindow::resetView);
    connect(exportPngButton, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("PNG images (*.png)"), QStringLiteral("png"),
                         &PlotWindow::exportPng);
    });
    connect(exportSvgButton, &QPushButton::clicked, this, [this] {
        exportWithDialog(QStringLiteral("SVG images (*.svg)"), QStringLiteral("svg"),
                         &PlotWindow::exportSvg);
    });
    connect(copyButton, &QPushButton::clicked, this, &PlotWindow::copyToClipboard);
    setAutomaticValues(true);
}

void PlotWindow::plotLines(std::vector<PlotLine> Lines, TPlotStart Start) {
    lines = std::move(Lines);
    start = std::move(Start);
    const QString chosen = variableBox->currentText();
    QStringList names;
    for (const std::string& name : NamesReadBy(formulas(), start)) names.append(TextOfBytes(name));
    if (!names.contains(QStringLiteral("X"))) names.prepend(QStringLiteral("X"));
    {
        // Clearing and refilling the box would otherwise emit currentTextChanged and have
        // chooseVariable sample with a half-filled box. The blocked signal is also why the axis
        // label is set by hand below.
        const QSignalBlocker blocker(variableBox);
        variableBox->clear();
        variableBox->addItems(names);
        variableBox->setCurrentText(names.contains(chosen) ? chosen : QStringLiteral("X"));
    }
    plotView->xAxis->setLabel(variableBox->currentText());

    plotView->clearGraphs();
    // Graphs are added in the order of the lines, so showSamples can find the graph of curve i by
    // its index. Colours repeat after six: the seventh line, i = 6, gets the first colour again.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QCPGraph* graph = plotView->addGraph();
        graph->setName(lines[i].label);
        QPen pen(kCurveColours[i % std::size(kCurveColours)]);
        pen.setWidthF(1.6);
        graph->setPen(pen);
    }
    // The old samples belong to the old lines; kept, hoverTextAt would pair them with the new
    // labels until the next samples arrive.
    shown = {};
    if (plotView->xAxis->range().lower == 0 && plotView->xAxis->range().upper == 5)
        resetView();  // QCustomPlot's own first range: this is the window's first plot
    else
        sample();
}

std::vector<std::string> PlotWindow::formulas() const {
    std::vector<std::string> list;
    for (const PlotLine& line : lines) list.push_back(line.formula);
    return list;
}

// The mode is set first, because setVariableRange samples at once and that sampling must already
// leave the value range open.
void PlotWindow::resetView() {
    setAutomaticValues(true);
    setVariableRange(DefaultFrom, DefaultTo);
}

// settingView keeps the axis handler from scheduling a second sampling after the one started here.
// The fields are filled from what the axis holds, not from the arguments.
void PlotWindow::setVariableRange(double From, double To) {
    settingView = true;
    plotView->xAxis->setRange(From, To);
    settingView = false;
    showViewInFields();
    sample();
}

// Automatic mode must be off before the sampling starts: sample passes the value range on only
// then, and showSamples would otherwise replace it.
void PlotWindow::setValueRange(double From, double To) {
    setAutomaticValues(false);
    settingView = true;
    plotView->yAxis->setRange(From, To);
    settingView = false;
    showViewInFields();
    sample();
}

// Changes the mode without sampling; a caller that needs new samples starts them itself. The box
// is set here too, with its signal blocked, so it agrees with the mode whoever changed it.
void PlotWindow::setAutomaticValues(bool Automatic) {
    automaticValues = Automatic;
    // While the values follow the samples, the wheel and a drag move the variable alone.
    const Qt::Orientations moving = Automatic ? Qt::Horizontal : Qt::Horizontal | Qt::Vertical;
    plotView->axisRect()->setRangeZoom(moving);
    plotView->axisRect()->setRangeDrag(moving);
    const QSignalBlocker blocker(automaticValuesBox);
    automaticValuesBox->setChecked(Automatic);
}

void PlotWindow::showViewInFields() {
    const QCPRange x = plotView->xAxis->range(), y = plotView->yAxis->range();
    variableFromEdit->setText(FieldText(x.lower));
    variableToEdit->setText(FieldText(x.upper));
    valueFromEdit->setText(FieldText(y.lower));
    valueToEdit->setText(FieldText(y.upper));
}

void PlotWindow::applyVariableFields() {
    applyFields(*variableFromEdit, *variableToEdit, plotView->xAxis->range(),
                &PlotWindow::setVariableRange);
}

void PlotWindow::applyValueFields() {
    applyFields(*valueFromEdit, *valueToEdit, plotView->yAxis->range(), &PlotWindow::setValueRange);
}

void PlotWindow::applyFields(const QLineEdit& From, const QLineEdit& To, const QCPRange& Shown,
                             void (PlotWindow::*SetRange)(double, double)) {
    const auto from = FieldValue(From), to = FieldValue(To);
    // Both fields must hold numbers, with from strictly below to: "5" to "2" or "3" to "3" puts
    // the view's range back. A range equal to the one shown starts no sampling.
    if (from && to && *from < *to) {
        if (*from != Shown.lower || *to != Shown.upper) (this->*SetRange)(*from, *to);
    } else {
        showViewInFields();  // a field that holds no range shows the view again
    }
}

void PlotWindow::chooseVariable() {
    plotView->xAxis->setLabel(variableBox->currentText());
    sample();
}

void PlotWindow::scheduleSampling() { samplingTimer->start(); }

void PlotWindow::sample() {
    // A pending request is dropped, since this sampling covers it.
    samplingTimer->stop();
    if (lines.empty()) return;
    const QCPRange x = plotView->xAxis->range(), y = plotView->yAxis->range();
    TSampling sampling;
    sampling.From = x.lower;
    sampling.To = x.upper;
    // The true size is kept for the afterLayout handler, while the sampling gets a floor: an area
    // of 700 by 400 gives 700 columns and 400 rows, one of 0 by 0 gives 200 and 150.
    sampledSize = plotView->axisRect()->size();
    sampling.Columns = std::max(sampledSize.width(), 200);
    sampling.Rows = std::max(sampledSize.height(), 150);
    if (!automaticValues) sampling.Values = TValueRange{y.lower, y.upper};
    job->start(formulas(), start, ComputeBytesOf(variableBox->currentText()), sampling);
}

void PlotWindow::showSamples(const TPlotSamples& Samples) {
    shown = Samples;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < shown.Curves.size() && i < lines.size(); ++i) {
        const TCurve& curve = shown.Curves[i];
        QVector<double> keys(curve.X.begin(), curve.X.end());
        QVector<double> values(curve.Y.begin(), curve.Y.end());
        // An infinity is a value no line can reach: it is drawn as a gap, hovering names it.
        for (double& value : values)
            if (!std::isfinite(value)) value = nan;
        QCPGraph* graph = plotView->graph(static_cast<int>(i));
        // The last argument tells QCustomPlot that the keys are sorted already, so it does not
        // sort them. curve.X must therefore ascend, which the binary search in hoverTextAt needs
        // as well.
        graph->setData(keys, values, true);
        ShowAsPoints(*graph, curve.Scattered);
        // Rebuilt from the line's label each time, so an error leaves the legend once a later
        // sampling of the curve succeeds.
        graph->setName(curve.Error.empty()
                           ? lines[i].label
                           : lines[i].label + QStringLiteral(": ") + OneLine(curve.Error));
    }
    if (automaticValues) {
        // Without the flag the value axis handler would take this for a move by the user, switch
        // automatic mode off and schedule another sampling.
        settingView = true;
        plotView->yAxis->setRange(Samples.Values.From, Samples.Values.To);
        settingView = false;
        showViewInFields();
    }
    plotView->replot();
    emit samplesShown();
}

// Starts a sampling still held back by the timer, then alternates between waiting for the job and
// processing events, so that the result can reach showSamples. After about 20 seconds it returns
// even if the job is still pending, without telling the caller.
void PlotWindow::waitForSamples() {
    if (samplingTimer->isActive()) sample();
    QElapsedTimer waited;
    waited.start();
    while (job->isPending() && waited.elapsed() < 20000) {
        job->waitForFinished();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Works in pixels, so nearness means the same at any zoom. In each curve it looks at up to two
// rows, the ones around the pointer's x, and keeps the nearest within 8 pixels over all the
// curves.
QString PlotWindow::hoverTextAt(QPoint Position) const {
    const double radius = 8;
    const double x = plotView->xAxis->pixelToCoord(Position.x());
    double best = radius;
    QString text;
    for (std::size_t c = 0; c < shown.Curves.size() && c < lines.size(); ++c) {
        const TCurve& curve = shown.Curves[c];
        // Index of the first row at or after x. With X of 0, 1, 2 and x = 1.4 it is 2, so rows 1
        // and 2 are tried; left of the curve only row 0, right of it only the last row, and in an
        // empty curve none.
        const auto upper = std::lower_bound(curve.X.begin(), curve.X.end(), x) - curve.X.begin();
        for (auto row = std::max<std::ptrdiff_t>(upper - 1, 0);
             row <= upper && row < static_cast<std::ptrdiff_t>(curve.Size()); ++row) {
            const auto r = static_cast<std::size_t>(row);
            const double dx = plotView->xAxis->coordToPixel(curve.X[r]) - Position.x();
            if (curve.Kind[r] == TRowKind::Break) continue;
            // A fault has no height: it shows anywhere above or below it, but a curve that
            // passes near the pointer comes first.
            double distance = std::abs(dx) + radius / 2;
            // A fault 3 pixels aside counts as 3 + 4 = 7 and is shown, one 5 pixels aside counts
            // as 9 and is not. A value 3 pixels across and 4 up counts as 5 and beats the first
            // fault.
            if (curve.Kind[r] == TRowKind::Value) {
                // A value outside the view, an infinity included, counts as lying on the nearer
                // edge of the value range, so pointing there still finds it.
                const double y = std::clamp(curve.Y[r], plotView->yAxis->range().lower,
                                            plotView->yAxis->range().upper);
                distance = std::hypot(dx, plotView->yAxis->coordToPixel(y) - Position.y());
            }
            if (distance > best) continue;
            best = distance;
            const QString at =
                variableBox->currentText() + QStringLiteral(" = ") + ResultText(curve.X[r]);
            text = curve.Kind[r] == TRowKind::Value
                       ? at + QStringLiteral("   ") + lines[c].label + QStringLiteral(" = ") +
                             ResultText(curve.Y[r])
                       : at + QStringLiteral("   ") + lines[c].label + QStringLiteral(": ") +
                             OneLine(curve.FaultMessage(r));
        }
    }
    return text;
}

void PlotWindow::showHover(QMouseEvent* Event) {
    const QString text = hoverTextAt(Event->position().toPoint());
    hoverLabel->setText(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(Event->globalPosition().toPoint(), text, plotView);
}

void PlotWindow::exportPng(const QString& Path) { SavePlotPng(*plotView, Path); }
void PlotWindow::exportSvg(const QString& Path) { SavePlotSvg(*plotView, Path); }
void PlotWindow::copyToClipboard() { CopyPlot(*plotView); }

void PlotWindow::exportWithDialog(const QString& Filter, const QString& Suffix,
                                  void (PlotWindow::*Export)(const QString&)) {
    QFileDialog dialog(this, QStringLiteral("Export plot"), QString(), Filter);
    dialog.setObjectName(QStringLiteral("exportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    // exportPng and exportSvg may raise, so the call goes through RunCommand instead of running
    // bare in the button's handler.
    RunCommand(this, [&] { (this->*Export)(path); });
}

}  // namespace quenmar
