// The plot window: which lines it plots, its curves and legend, the view's controls, hovering,
// export, and that plotting leaves the worksheet's variables and random sequence alone.
#include "plot/plot_window.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QWheelEvent>

#include "app_fixture.h"
#include "modal_answers.h"
#include "quenmar/functions.h"

namespace quenmar::test {

namespace {

// Each test writes a worksheet into the real editor and most open the plot with F8, then read the
// outcome from the sampled curves, the QCustomPlot view or the window's controls. Samples are not
// ready at once after a change of range or variable, so waitForSamples() comes before they are
// read.
class PlotWindowTest : public AppTest {
protected:
    // Puts the caret on line Line (or selects lines First to Last) and presses F8.
    PlotWindow& PlotAt(int First, int Last = -1) {
        // Block numbers count from 0: PlotAt(1) plots the second line.
        QTextCursor cursor(Editor().document()->findBlockByNumber(First));
        if (Last >= 0) {
            // The selection ends one character into line Last, so that line is really part of it.
            // Ending at position() would stop at the line's start with none of its text selected.
            cursor.setPosition(Editor().document()->findBlockByNumber(Last).position() + 1,
                               QTextCursor::KeepAnchor);
        }
        Editor().setTextCursor(cursor);
        Editor().setFocus();
        QTest::keyClick(&Editor(), Qt::Key_F8);
        PlotWindow* plot = Window().findChild<PlotWindow*>();
        EXPECT_NE(plot, nullptr);
        // The number of samples depends on the width of the plot area, so the window is on screen
        // before the samples are awaited.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plot));
        plot->waitForSamples();
        return *plot;
    }
    static QCustomPlot& View(PlotWindow& Plot) { return *Plot.findChild<QCustomPlot*>("plotView"); }
    static QStringList LegendNames(PlotWindow& Plot) {
        QStringList names;
        // Names come in graph order, which the tests expect to be the order of the lines in the
        // worksheet.
        for (int i = 0; i < View(Plot).graphCount(); ++i) names.append(View(Plot).graph(i)->name());
        return names;
    }
    // The pixel of the plot view at which curve Curve has its row nearest to X.
    static QPoint PixelOf(PlotWindow& Plot, double X, double Y) {
        // The conversion uses the axis ranges of the moment, so a pixel is stale once the view
        // zooms, pans or resizes. Rounding moves the point by up to half a pixel, which is why
        // hover tests compare X with a tolerance.
        return {qRound(View(Plot).xAxis->coordToPixel(X)),
                qRound(View(Plot).yAxis->coordToPixel(Y))};
    }
};

}  // namespace

TEST_F(PlotWindowTest, NoPlotWindowUntilTheFirstPlot) {
    EXPECT_EQ(Window().findChild<PlotWindow*>(), nullptr);
    EXPECT_EQ(Child<QAction>("plotAction")->shortcut(), QKeySequence(Qt::Key_F8));
}

TEST_F(PlotWindowTest, PlotsTheCaretLineWithItsFaultsAsGaps) {
    // The middle line already carries a result. The curve's name must be the formula alone,
    // without " : 0.5".
    SetWorksheet("1+1\nsqrt(x)*2 : 0.5\n2");
    PlotWindow& plot = PlotAt(1);
    EXPECT_EQ(LegendNames(plot), QStringList{"sqrt(x)*2"});
    ASSERT_EQ(plot.samples().Curves.size(), 1u);
    const TCurve& curve = plot.samples().Curves[0];
    EXPECT_EQ(curve.X.front(), -10);
    EXPECT_EQ(curve.X.back(), 10);
    // The graph has the rows, each fault as NaN so the line breaks there.
    const auto data = View(plot).graph(0)->data();
    // The loop reads both containers with one index, so a difference in size has to end the test
    // here.
    ASSERT_EQ(data->size(), static_cast<int>(curve.Size()));
    for (std::size_t i = 0; i < curve.Size(); ++i) {
        // Zero belongs to the values, since sqrt(0) is 0; only rows left of it are faults.
        ASSERT_EQ(curve.Kind[i] == TRowKind::Fault, curve.X[i] < 0) << curve.X[i];
        if (curve.X[i] < 0) {
            EXPECT_EQ(curve.FaultMessage(i), "Invalid floating point operation");
        }
        EXPECT_EQ(std::isnan(data->at(static_cast<int>(i))->value), curve.X[i] < 0);
    }
    EXPECT_EQ(plot.findChild<QComboBox*>("variableBox")->currentText(), "X");
    EXPECT_TRUE(View(plot).legend->visible());
}

TEST_F(PlotWindowTest, PlotsEverySelectedLineWithAFormulaAsItsOwnCurve) {
    // The comment and the empty line give no curve, and "later" lies below the selection. The
    // first name keeps its "y =" but loses the result.
    SetWorksheet("y = x^2 : 4\n/ a comment\n\n1/(x-1)\nlater");
    PlotWindow& plot = PlotAt(0, 3);
    EXPECT_EQ(LegendNames(plot), (QStringList{"y = x^2", "1/(x-1)"}));
    EXPECT_EQ(plot.samples().Curves.size(), 2u);
    EXPECT_EQ(View(plot).legend->itemCount(), 2);
    EXPECT_NE(View(plot).graph(0)->pen().color(), View(plot).graph(1)->pen().color());
}

TEST_F(PlotWindowTest, ALineWithoutAFormulaShowsTheErrorBox) {
    SetWorksheet("/ just a comment");
    // The answer is prepared before the key press because the error box is modal and would
    // otherwise wait for a user. PlotAt() does not fit here, as it expects a plot window.
    TModalAnswers answers({ExpectError("No formula to plot on this line.")});
    Editor().setFocus();
    QTest::keyClick(&Editor(), Qt::Key_F8);
    EXPECT_EQ(answers.DialogsSeen(), 1);
}

TEST_F(PlotWindowTest, ReadsTheVariablesComputeLeftAndChangesNone) {
    SetWorksheet("k=2\nx=5\nk*x+x");
    Trigger("computeAction");
    PlotWindow& plot = PlotAt(2);
    const TCurve& curve = plot.samples().Curves.at(0);
    // The plotted variable takes the place of the computed x=5: at the left edge X is -10 and K is
    // 2, giving -30.
    EXPECT_EQ(curve.Y.front(), 2 * -10 - 10);
    EXPECT_EQ(plot.findChild<QComboBox*>("variableBox")->count(), 2);  // K and X
    // Plotted over K, the line reads X as Compute left it.
    plot.findChild<QComboBox*>("variableBox")->setCurrentText("K");
    plot.waitForSamples();
    // Now K runs and X stays 5, so the first row is -10*5+5 = -45.
    EXPECT_EQ(plot.samples().Curves.at(0).Y.front(), -10 * 5 + 5);
    // Compute again: the lines read the same values as before the plot.
    Trigger("computeAction");
    EXPECT_EQ(Worksheet(), "k=2 : 2\nx=5 : 5\nk*x+x : 15");
}

TEST_F(PlotWindowTest, LinesThatDrawRandomNumbersArePointsAndMoveNoSequence) {
    const QString text = "a=rnd(1000)\nrnd(x*10)\nx+random(0)\nx/2";
    SetWorksheet(text);
    SetRandomSeed(0);
    Trigger("computeAction");
    const QString firstCompute = Worksheet();
    // The first pass records what two Computes in a row give from seed 0. The second pass repeats
    // it with a plot between them, so a single number drawn from the worksheet's sequence by the
    // plot would change the last result.
    const QString secondCompute = [&] {
        Trigger("computeAction");
        return Worksheet();
    }();

    SetWorksheet(text);
    SetRandomSeed(0);
    Trigger("computeAction");
    const std::uint32_t seed = RandomSeed();
    PlotWindow& plot = PlotAt(1, 3);
    EXPECT_EQ(RandomSeed(), seed);
    EXPECT_EQ(LegendNames(plot), (QStringList{"rnd(x*10)", "x+random(0)", "x/2"}));
    QCustomPlot& view = View(plot);
    for (int i = 0; i < 3; ++i) {
        const TCurve& curve = plot.samples().Curves.at(static_cast<std::size_t>(i));
        // The first two selected lines call a random function; x/2 does not and stays a joined
        // line.
        const bool draws = i < 2;
        EXPECT_EQ(curve.Scattered, draws) << i;
        EXPECT_EQ(view.graph(i)->data()->size(), static_cast<int>(curve.Size())) << i;
        EXPECT_EQ(view.graph(i)->lineStyle(), draws ? QCPGraph::lsNone : QCPGraph::lsLine) << i;
        EXPECT_EQ(view.graph(i)->scatterStyle().isNone(), !draws) << i;
        // Adaptive sampling lets QCustomPlot merge dense points when drawing, so scattered curves
        // go without it.
        EXPECT_EQ(view.graph(i)->adaptiveSampling(), !draws) << i;
    }
    EXPECT_GT(plot.samples().Curves[0].Size(), 200u);
    // A new view draws again, from a copy again.
    plot.setVariableRange(0, 1);
    plot.waitForSamples();
    EXPECT_EQ(RandomSeed(), seed);
    // Compute goes on with the draws it would have made without the plot.
    Trigger("computeAction");
    EXPECT_EQ(Worksheet(), secondCompute);
    // If both Computes gave the same text, the comparison above would prove nothing about the
    // sequence.
    EXPECT_NE(secondCompute, firstCompute);
}

TEST_F(PlotWindowTest, SamplesAtEveryPixelColumnOfThePlotAreaAsItIsNow) {
    SetWorksheet("x*3");
    PlotWindow& plot = PlotAt(0);
    QCustomPlot& view = View(plot);
    // A straight line has a row at each column edge and no more.
    const auto columns = [&] { return static_cast<std::size_t>(view.axisRect()->width()); };
    EXPECT_GT(columns(), 200u);
    EXPECT_EQ(plot.samples().Curves.at(0).Size(), columns() + 1);
    plot.resize(plot.width() + 250, plot.height());
    // The resize event has to be delivered first; replot() then lays out the axis rectangle, whose
    // width the samples follow.
    QApplication::processEvents();
    view.replot();
    plot.waitForSamples();
    EXPECT_EQ(plot.samples().Curves.at(0).Size(), columns() + 1);
}

TEST_F(PlotWindowTest, RangeFieldsZoomPanAndReset) {
    SetWorksheet("x^3-2*x+1");
    PlotWindow& plot = PlotAt(0);
    auto* from = plot.findChild<QLineEdit*>("variableFromEdit");
    auto* to = plot.findChild<QLineEdit*>("variableToEdit");
    EXPECT_EQ(from->text(), "-10");
    from->setText("-2");
    to->setText("3");
    // setText() does not emit editingFinished, so the test does. One signal from either field
    // applies both ends.
    emit to->editingFinished();
    plot.waitForSamples();
    EXPECT_EQ(plot.samples().Curves[0].X.front(), -2);
    EXPECT_EQ(plot.samples().Curves[0].X.back(), 3);
    // Fields that hold no range show the view again.
    for (const char* text : {"abc", "7"}) {
        from->setText(text);
        emit from->editingFinished();
        EXPECT_EQ(from->text(), "-2") << text;
    }

    // The wheel zooms in around the pointer. While the values follow the samples, it zooms the
    // variable alone.
    QCustomPlot& view = View(plot);
    const QPoint centre = view.axisRect()->center();
    const auto turnWheel = [&] {
        // An angle delta of 240 is two notches of an ordinary wheel, turned away from the user.
        QWheelEvent wheel(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        plot.waitForSamples();
    };
    turnWheel();
    // The range was 5 wide, from -2 to 3, and must shrink below 4.5.
    EXPECT_LT(view.xAxis->range().size(), 5 * 0.9);
    EXPECT_TRUE(plot.findChild<QCheckBox*>("automaticValuesBox")->isChecked());
    EXPECT_EQ(view.yAxis->range().lower, plot.samples().Values.From);
    EXPECT_EQ(view.yAxis->range().upper, plot.samples().Values.To);
    // Back to a width of 5, so the later wheel check can measure against the same number.
    plot.setVariableRange(-2, 3);
    plot.waitForSamples();

    // The value range follows the samples until it is set.
    EXPECT_TRUE(plot.findChild<QCheckBox*>("automaticValuesBox")->isChecked());
    plot.findChild<QLineEdit*>("valueFromEdit")->setText("-1");
    plot.findChild<QLineEdit*>("valueToEdit")->setText("4");
    emit plot.findChild<QLineEdit*>("valueToEdit")->editingFinished();
    plot.waitForSamples();
    EXPECT_FALSE(plot.findChild<QCheckBox*>("automaticValuesBox")->isChecked());
    EXPECT_EQ(plot.samples().Values.From, -1);
    EXPECT_EQ(plot.samples().Values.To, 4);

    // Set values: the wheel zooms both ranges, a drag pans.
    turnWheel();
    // The set values -1 to 4 also span 5, so one limit serves both axes.
    EXPECT_LT(view.yAxis->range().size(), 5 * 0.9);
    const double zoomed = view.xAxis->range().size();
    EXPECT_LT(zoomed, 5 * 0.9);
    EXPECT_EQ(plot.samples().Curves[0].X.front(), view.xAxis->range().lower);
    EXPECT_EQ(from->text(), QString::number(view.xAxis->range().lower, 'g', 6));

    const double lower = view.xAxis->range().lower;
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&view, centre + QPoint(100, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(100, 0));
    plot.waitForSamples();
    // Dragging to the right brings smaller X into view, while the width stays as zoomed.
    EXPECT_LT(view.xAxis->range().lower, lower);
    EXPECT_DOUBLE_EQ(view.xAxis->range().size(), zoomed);
    EXPECT_EQ(plot.samples().Curves[0].X.front(), view.xAxis->range().lower);

    QTest::mouseClick(plot.findChild<QPushButton*>("resetButton"), Qt::LeftButton);
    plot.waitForSamples();
    EXPECT_EQ(plot.samples().Curves[0].X.front(), -10);
    EXPECT_TRUE(plot.findChild<QCheckBox*>("automaticValuesBox")->isChecked());
}

TEST_F(PlotWindowTest, HoveringShowsTheValueOrTheFault) {
    SetWorksheet("1/x\nsqrt(x)");
    PlotWindow& plot = PlotAt(0, 1);
    // A fixed value range keeps every point probed below inside the view.
    plot.setValueRange(-5, 5);
    plot.waitForSamples();
    const QRegularExpression value(QStringLiteral("^X = (\\S+)   1/x = (\\S+)$"));
    // The point (0.5, 2) lies on 1/x.
    const QRegularExpressionMatch match = value.match(plot.hoverTextAt(PixelOf(plot, 0.5, 2)));
    ASSERT_TRUE(match.hasMatch()) << plot.hoverTextAt(PixelOf(plot, 0.5, 2)).toStdString();
    const double x = match.captured(1).toDouble();
    EXPECT_NEAR(x, 0.5, 0.05);
    // Compared with the X shown, not with 0.5: if the nearest row were at 0.51, the value would
    // rightly be about 1.96.
    EXPECT_DOUBLE_EQ(match.captured(2).toDouble(), 1 / x);

    const QRegularExpression fault(
        QStringLiteral("^X = (\\S+)   sqrt\\(x\\): Invalid floating point operation$"));
    // At X = -5 the curve 1/x passes at -0.2, far from the pointer at 3, so the fault of sqrt(x)
    // is shown.
    const QRegularExpressionMatch faultMatch = fault.match(plot.hoverTextAt(PixelOf(plot, -5, 3)));
    ASSERT_TRUE(faultMatch.hasMatch()) << plot.hoverTextAt(PixelOf(plot, -5, 3)).toStdString();
    EXPECT_NEAR(faultMatch.captured(1).toDouble(), -5, 0.05);
    // Where a curve passes, its value wins over the other line's fault.
    const QRegularExpressionMatch passing = value.match(plot.hoverTextAt(PixelOf(plot, -5, -0.2)));
    ASSERT_TRUE(passing.hasMatch()) << plot.hoverTextAt(PixelOf(plot, -5, -0.2)).toStdString();
    EXPECT_NEAR(passing.captured(2).toDouble(), -0.2, 0.01);
    // At X = 5 the curves pass at 0.2 and about 2.24, both far from -4, and neither line has a
    // fault there.
    EXPECT_EQ(plot.hoverTextAt(PixelOf(plot, 5, -4)), "");
}

TEST_F(PlotWindowTest, ExportsFilesThatOpenAndCopiesAnImage) {
    SetWorksheet("sin(x)\ncos(x)");
    PlotWindow& plot = PlotAt(0, 1);
    const QString png = PathOf("plot.png"), svg = PathOf("plot.svg");
    plot.exportPng(png);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), View(plot).size());
    plot.exportSvg(svg);
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox().size(), View(plot).size());
    // The legend names both curves.
    const QString svgText = QString::fromLatin1(ReadBytes(svg));
    EXPECT_TRUE(svgText.contains(">sin(x)</text>"));
    EXPECT_TRUE(svgText.contains(">cos(x)</text>"));

    // Emptied first, so an image left from earlier cannot satisfy the check.
    QApplication::clipboard()->clear();
    QTest::mouseClick(plot.findChild<QPushButton*>("copyButton"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->image().size(), View(plot).size());

    // The folder does not exist, and a file that cannot be written must raise an exception instead
    // of failing silently.
    EXPECT_THROW(plot.exportPng(PathOf("missing/folder/plot.png")), Exception);
    EXPECT_THROW(plot.exportSvg(PathOf("missing/folder/plot.svg")), Exception);
}

TEST_F(PlotWindowTest, ExportDialogWritesTheChosenFile) {
    SetWorksheet("x");
    PlotWindow& plot = PlotAt(0);
    const QString path = PathOf("chosen.png");
    TModalAnswers answers({ChooseFile(path)});
    QTest::mouseClick(plot.findChild<QPushButton*>("exportPngButton"), Qt::LeftButton);
    // A non-null image shows that the file exists at the chosen path and can be decoded.
    EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(PlotWindowTest, TheEditorsContextMenuOffersPlot) {
    SetWorksheet("x*2");
    QStringList entries;
    QTimer poll;
    poll.setInterval(20);
    // The open menu holds up the emit below, so a timer started beforehand has to find it, note
    // its entries and close it. Ticks before the menu appears find no popup and do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) entries.append(action->objectName());
            menu->close();
        }
    });
    poll.start();
    emit Editor().customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(entries.contains("plotAction"));
}

}  // namespace quenmar::test
