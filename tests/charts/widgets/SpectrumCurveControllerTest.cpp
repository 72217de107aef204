// The spectrum chart on an offscreen chart: curves from rows of display cells with their axes and reference lines,
// wavelength lines dragged, snapped, put back and pinned, the colour bar and background, rendering that keeps the
// valleys and peaks, and the 3-D view's surfaces.
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/SpectrumRules.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/GlobalGui.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/HintWindows.h"
#include "tests/charts/widgets/ChartTestController.h"
#include "tests/support/gui/RecordingChartSettings.h"
#include "tests/support/gui/Wait.h"
#include "views/ValueContainer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace kivo;

namespace {

// Hands a line's Tag back when it registers again, as the settings store does.
class TagKeepingRegistry : public test::RecordingChartSettingsRegistry {
public:
    // The stored Tag is written after the base class has recorded the call, so it is the last
    // value the line gets here. A number that has never been unregistered has no entry in tags,
    // and such a line keeps the Tag it came with.
    void RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber) override
    {
        RecordingChartSettingsRegistry::RegisterChromaticLineSettings(line, lineNumber);
        lines[lineNumber] = line;
        if (const auto it = tags.find(lineNumber); it != tags.end())
            line->Tag = it->second;
    }
    void UnregisterChromaticLine(int32_t lineNumber) override
    {
        RecordingChartSettingsRegistry::UnregisterChromaticLine(lineNumber);
        // The Tag is read through the line's pointer, so the series must still exist when its
        // number is unregistered. It is copied before the entry is erased, since the pointer is
        // dropped with it.
        if (const auto it = lines.find(lineNumber); it != lines.end() && it->second)
            tags[lineNumber] = it->second->Tag;
        lines.erase(lineNumber);
    }
    // Lines now registered, by line number. The pointers are not owned.
    std::map<int32_t, TChartSeries*> lines;
    // Last Tag of each number that was unregistered. Entries are never erased, which is what lets
    // a value pass from a removed line to its successor.
    std::map<int32_t, int> tags;
};

// Rows of cells: one row per cycle, 31 wavelengths from 400 to 700 nm.
TValueArray spectrumRows(int cycles, const std::function<double(int cycle, double wavelength)>& signal,
    TValueClass valueClass = vOd, uint8_t kind = 2)
{
    TValueArray rows;
    for (int c = 0; c < cycles; ++c) {
        TValueEntry entry;
        // The upper bound is included, so k = 0 gives 400 nm and k = 30 gives 700 nm. Tests rely
        // on this to reach a cell by index: rows[3][5] is cycle 3 at 450 nm.
        for (int k = 0; k <= 30; ++k) {
            // Every cell is an object of its own, so a test can change one value without touching
            // its neighbours or other cycles.
            auto cell = std::make_shared<TValue>();
            const double wavelength = 400 + 10 * k;
            cell->Value = signal(c, wavelength);
            cell->XValue = wavelength;
            cell->UnitId = kind;
            cell->NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
            cell->IsSpectrum = true;
            entry.push_back(cell);
        }
        rows.push_back(std::move(entry));
    }
    return rows;
}

// A valley at 480 nm and a peak at 600 nm.
double valleyPeak(int cycle, double wavelength)
{
    // Both centres lie on the 10 nm grid, so tests can expect exactly 480 and 600. In cycle 0 the
    // valley is about 0.6 and the peak about 1.5; each further cycle lifts the whole curve by 0.1.
    // The centres are four widths of 30 nm apart, so one hardly disturbs the other.
    return 1.0 + 0.1 * cycle + 0.5 * std::exp(-std::pow((wavelength - 600) / 30, 2))
        - 0.4 * std::exp(-std::pow((wavelength - 480) / 30, 2));
}

// Reads one pixel, with coordinates outside the image moved to its nearest edge. The image must
// not be empty: a width of 0 would put the upper bound, -1, below the lower one.
QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
}

// Fixture with a fresh chart and controller per test. Mouse handlers are mostly called directly
// with pixel positions, so a test first calls settle() to lay out the axes, then converts
// wavelengths with pixelOf(). The recording registry shows which settings the controller
// registered.
class SpectrumChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The options are global state, so they are reset before and after each test; a background
        // option switched on in one test does not reach the next.
        ResetProgramOptions();
        chart = test::ShowBandChart(window, QStringLiteral("SpectrumCurve"));
        controller = std::make_unique<TSpectrumCurveController>(chart);
        // Hints get a fixed mouse position, so results do not depend on where the real cursor is.
        // The hook is static and therefore has to be cleared in TearDown.
        TMyHintWindow::MousePosition = [](const QWidget*) { return QPoint(100, 100); };
    }
    void TearDown() override
    {
        // The controller goes first, while the chart it works on, the window and the mouse hook
        // are still there.
        controller.reset();
        TMyHintWindow::MousePosition = nullptr;
        ResetProgramOptions();
    }
    void settle()
    {
        // The immediate replot brings axis ranges and layout up to date before positions are
        // computed from them; the event loop then handles what was queued.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
    }
    // Running total of replots, with queued ones let through first so that they are counted. It
    // stays 0 until countReplots() has been called, and tests compare two readings instead of
    // expecting an absolute number.
    int replots()
    {
        QCoreApplication::processEvents();
        return replotCount;
    }
    int pixelOf(double wavelength) const
    {
        // Rounded because the mouse handlers take whole pixels. The result holds for the axis
        // range at the time of the call, so it must be asked for again after a zoom or a new
        // curve.
        return int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(wavelength)));
    }
    void countReplots()
    {
        // Each call adds another connection, so a test calls this once; a second call would count
        // every replot twice. With the chart as context the connection ends when the chart is
        // destroyed.
        QObject::connect(chart, &QCustomPlot::afterReplot, chart, [this] { ++replotCount; });
    }

    // Declared first, so it exists before SetUp creates the controller and is destroyed after the
    // other members.
    TagKeepingRegistry registry;
    QWidget window;
    TChart* chart = nullptr;
    std::unique_ptr<TSpectrumCurveController> controller;
    int replotCount = 0;
};

} // namespace

TEST_F(SpectrumChart, AxesReferenceLinesAndSeriesSettings)
{
    // Identical signals v on a new axis: v - 1 to v + 1.
    controller->AddSpectrumCurve(spectrumRows(1, [](int, double) { return 3.0; }), "A1", 0, 1, 0);
    ASSERT_EQ(controller->Axes.size(), 1u);
    const TAxisScale flat = controller->Axes[0]->Axis->Scale();
    // With v = 3.0 the limits are 2 and 4. The lowest and highest signal alone would give an axis
    // of no height.
    EXPECT_EQ(flat.Minimum, 2);
    EXPECT_EQ(flat.Maximum, 4);
    EXPECT_TRUE(registry.Calls.contains("RegisterSpectrumAxis Y"));

    // A delta-OD row gets its own axis with a grey dash-dot zero line.
    controller->AddSpectrumCurve(spectrumRows(
                                     1, [](int, double w) { return (w - 550) / 100; }, vDeltaOD, 2),
        "A2", 0, 2, 0);
    ASSERT_EQ(controller->Axes.size(), 2u);
    const TChartSeries* zero = nullptr;
    for (TChartSeries* series : chart->SeriesList())
        if (series->Title() == "zeroLine")
            zero = series;
    // The signals run from -1.5 at 400 nm to 1.5 at 700 nm, so zero lies inside the new axis. The
    // search must have found the line before its properties are read.
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->VertAxis(), controller->Axes[1]->Axis);
    EXPECT_EQ(zero->YValue(0), 0);
    EXPECT_EQ(zero->LinePen().Style, 3);
    EXPECT_EQ(zero->SeriesColor(), 0x808080u);
    EXPECT_FALSE(zero->ShowInLegend());

    // Of 25 spectra the first 19 register their series settings.
    controller->ClearSeries(true);
    // Emptied after the series are cleared, so the count below covers just the 25 additions. W0 to
    // W24 are added, and six of them leave no registration.
    registry.Calls.clear();
    for (int i = 0; i < 25; ++i)
        controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), QStringLiteral("W%1").arg(i), 0, i, 0);
    EXPECT_EQ(registry.Calls.filter("RegisterSpectrumSeries").size(), 19);
    EXPECT_EQ(controller->Curves[0].Series->Title(), " W0 ");
    EXPECT_EQ(controller->Curves[0].Wells, (TCellArrayArray {{TCell {0, 0}}}));
}

TEST_F(SpectrumChart, ValleysAndPeaksSurviveARender)
{
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    controller->SelectCurve(0);
    settle();
    // There is one curve, so -1 and 0 both lead to it, while index 5 names no curve and gives NaN
    // below.
    EXPECT_EQ(controller->FirstValleyWavelength({}, -1), 480);
    EXPECT_EQ(controller->FirstPeakWavelength({}, 0), 600);
    EXPECT_TRUE(controller->FindValleyWavelengths({480}, false, -1).empty());
    // With 480 nm excluded, the lowest remaining signal decides. 470 and 490 nm are both near
    // 0.642, but the tail of the 600 nm peak lifts 490 nm by a little under a millionth, so 470 nm
    // wins. The valley search above returns nothing, because 480 nm was the curve's one valley.
    EXPECT_EQ(controller->ExtremeWavelength(true, {480}, -1), 470);
    EXPECT_TRUE(std::isnan(controller->FirstValleyWavelength({}, 5)));

    int leftMargin = 0;
    auto bitmap
        = ChartRendererOf(*controller)->RenderBitmap(800, 600, 1.0, QString(), QString(), leftMargin, true, true);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(chart->TitleLines(), QStringList {"Absorbtion Spectrum"});
    // The same searches are repeated after rendering: drawing the bitmap must leave the curve's
    // data and selection usable.
    EXPECT_EQ(controller->FirstValleyWavelength({}, -1), 480);
    EXPECT_EQ(controller->FirstPeakWavelength({}, -1), 600);
}

TEST_F(SpectrumChart, LineDragSnapsFiresOnlyOnChangeAndIsPutBack)
{
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    controller->SelectCurve(0);
    TFastLineSeries* line = controller->AddWavelengthLine(500);
    ASSERT_NE(line, nullptr);
    settle();
    std::vector<std::tuple<int, double, double>> moves;
    TChartCallbacks callbacks;
    callbacks.OnWavelengthLineMoved
        = [&](int32_t index, double now, double old) { moves.emplace_back(index, now, old); };
    controller->SetCallbacks(callbacks);
    countReplots();

    // A move that hits no line replots nothing.
    const int before = replots();
    controller->ChartMouseMove(pixelOf(650), 200);
    EXPECT_EQ(replots(), before);

    // Pressed on the line, dragged to 456 nm: it snaps to 460 nm, one replot per move.
    controller->ChartMouseDown(pixelOf(500), 200, Qt::NoModifier);
    ASSERT_EQ(controller->DraggedLine, 0);
    // The pen style marks the drag: 0 while the line is held, 1 again after the release.
    EXPECT_EQ(line->LinePen().Style, 0);
    const int dragStart = replots();
    controller->ChartMouseMove(int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(456))), 200);
    EXPECT_EQ(replots(), dragStart + 1);
    // 456 nm lies between the measured 450 and 460 nm, 6 and 4 nm away, so the line takes 460.
    // Both end points must get the same wavelength or the line would no longer be vertical.
    EXPECT_EQ(line->XValue(0), 460);
    EXPECT_EQ(line->XValue(1), 460);
    controller->ChartMouseUp();
    ASSERT_EQ(moves.size(), 1u);
    // The callback gets the line's index, the new wavelength and the one it had when it was
    // pressed.
    EXPECT_EQ(moves[0], std::make_tuple(0, 460.0, 500.0));
    EXPECT_EQ(line->LinePen().Style, 1);
    EXPECT_EQ(controller->DraggedLine, -1);

    // A drop where it started fires nothing.
    settle();
    // The line now stands at 460 nm. Dragging to 461 nm snaps back to 460, equal to the start, so
    // the list of moves keeps its one entry.
    controller->ChartMouseDown(pixelOf(460), 200, Qt::NoModifier);
    controller->ChartMouseMove(pixelOf(461), 200);
    controller->ChartMouseUp();
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(controller->GetLastHitWavelength(), 460);

    // The main window refuses the new wavelength: the line goes back.
    controller->MoveWavelengthLineTo(0, 500);
    EXPECT_EQ(line->XValue(0), 500);
    EXPECT_EQ(controller->DraggedLine, -1);
}

TEST_F(SpectrumChart, MovedLineTakesTheSelectedCurvesWavelength)
{
    // The second curve is shorter and measured at other wavelengths.
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    TValueArray shortRows(1);
    for (int k = 0; k < 5; ++k) {
        auto cell = std::make_shared<TValue>();
        cell->Value = 1.0 + k;
        // Five cells at 405, 425, 445, 465 and 485 nm, none of them on the first curve's 10 nm
        // grid, so the line's final wavelength tells which curve it was snapped to.
        cell->XValue = 405 + 20 * k;
        cell->UnitId = 2;
        cell->NumberFormat = InitNumberFormat(vOd, ChartProcessType);
        shortRows[0].push_back(cell);
    }
    controller->AddSpectrumCurve(shortRows, "B1", 0, 0, 1);
    controller->SelectCurve(1);
    controller->AddWavelengthLine(500);
    controller->MoveWavelengthLineTo(0, 470);
    // 470 nm is 5 nm from 465 and 15 nm from 485, so the selected curve gives 465. The first curve
    // has a cell at 470 itself and would have left the line there.
    EXPECT_EQ(controller->LineWavelength(0), 465);
}

TEST_F(SpectrumChart, PinnedLabelKeepsItsTopThroughANewRegistration)
{
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    controller->AddWavelengthLine(500);
    settle();
    controller->ShowWavelengthLabel(0, true);
    TFixableHintWindow* label = controller->LineLabels[0];
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->LastText(), "500 nm");
    label->PinButtonClick();
    // Of the position 300, 150 it is the top, 150, that is expected in the line's Tag.
    label->SetFixedPosition(true, 300, 150, true);
    controller->RemoveChromaticLines();
    EXPECT_TRUE(registry.Calls.contains("UnregisterChromaticLine 0"));
    // The registry reads the Tag while the line is being unregistered, so the controller must have
    // stored the label's top there by then.
    EXPECT_EQ(registry.tags[0], 150);

    // The new line takes number 0 again, under which the registry kept 150. The earlier label
    // pointer is not used beyond the removal; the label is fetched anew from LineLabels.
    TFastLineSeries* line = controller->AddWavelengthLine(500);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Tag, 150);
    ASSERT_NE(controller->LineLabels[0], nullptr);
    EXPECT_TRUE(controller->LineLabels[0]->IsFixed());
    KIVO_WAIT_EQ(controller->LineLabels[0]->y(), 150);
    // Unpinned labels go when asked; the pinned one stays.
    controller->HideWavelengthLabels(nullptr);
    EXPECT_TRUE(controller->LineLabels[0]->isVisible());
}

TEST_F(SpectrumChart, ColourBarAndPaleBackground)
{
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    settle();
    controller->DrawSpectrumBackground(false, true);
    const QImage back = chart->BackImage();
    ASSERT_FALSE(back.isNull());
    // A row 29 pixels above the image's lower edge, which must fall inside the colour bar. The 3-D
    // check at the end of the test samples the same height.
    const int barY = back.height() - 20 - 9;
    // The colours are compared by channel, blue against red, so the test does not depend on exact
    // shades.
    const QColor blue = pixel(back, pixelOf(450), barY);
    const QColor red = pixel(back, pixelOf(650), barY);
    EXPECT_GT(blue.blue(), blue.red()) << blue.name().toStdString();
    EXPECT_GT(red.red(), red.blue()) << red.name().toStdString();
    // No pale background without its option.
    const int plotY = chart->PlotRect().center().y();
    EXPECT_EQ(pixel(back, pixelOf(450), plotY), QColor(Qt::white));

    // Painted once per length and range.
    const int paints = controller->ColourBarPaints;
    controller->DrawSpectrumBackground(false, true);
    EXPECT_EQ(controller->ColourBarPaints, paints);

    TProgramOptions options = GetProgramOptions();
    options.ShowSpectrumBackground = true;
    SetProgramOptions(options);
    controller->DrawSpectrumBackground(true, true);
    const QColor pale = pixel(chart->BackImage(), pixelOf(650), plotY);
    // The background must be visible yet keep the hue of its wavelength: at 650 nm red outweighs
    // blue.
    EXPECT_NE(pale, QColor(Qt::white));
    EXPECT_GT(pale.red(), pale.blue());

    controller->Set3DView(true);
    settle();
    controller->DrawSpectrumBackground(true, true);
    const QImage white = chart->BackImage();
    // The background option is still on here, so the white pixel shows that the 3-D view itself
    // suppresses the bar.
    EXPECT_EQ(pixel(white, pixelOf(450), white.height() - 29), QColor(Qt::white));
}

TEST_F(SpectrumChart, SurfacesIn3D)
{
    controller->Set3DView(true);
    // A single cycle makes no surface, only its (hidden) line.
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    ASSERT_EQ(controller->Curves.size(), 1u);
    EXPECT_FALSE(controller->Curves[0].Series->Active());

    // Rows of different lengths: -1, the line stays.
    EXPECT_EQ(controller->AddSurfaceSeries({400, 410}, {{1, 2}, {1}}, {0, 1}), -1);
    EXPECT_EQ(controller->Curves.size(), 1u);

    controller->ClearSeries(true);
    TValueArray rows = spectrumRows(11, valleyPeak);
    // This is cycle 3 at 450 nm. The surface must keep the NaN at the same row and column instead
    // of filling it or moving later cells up.
    rows[3][5]->Value = std::nan(""); // a gap in the mesh
    controller->AddSpectrumCurve(rows, "A1", 0, 0, 0);
    // Several cycles give two entries: the line of the first cycle at index 0 and the surface at
    // index 1. The surface takes the selection and starts from the line's colour.
    ASSERT_EQ(controller->Curves.size(), 2u);
    auto* surface = qobject_cast<TSurfaceSeries*>(controller->Curves[1].Series);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(controller->SelectedIndex, 1);
    EXPECT_TRUE(surface->Selected());
    EXPECT_EQ(surface->Rows(), 11);
    EXPECT_TRUE(std::isnan(surface->Signal(3, 5)));
    EXPECT_EQ(surface->StartColor(), controller->Curves[0].Series->SeriesColor());
    EXPECT_EQ(controller->Curves[0].Series->Title(), " A1 (" + CycleWord() + " 1) ");
    EXPECT_TRUE(registry.Calls.contains("RegisterSurfaceSettings A1"));
    EXPECT_EQ(controller->DepthAxis->Title, CycleWord() + "s");

    // Rendered: the start colour covers pixels, lighter ones stand for the highest signals.
    const QImage image = chart->RenderImage(QSize(1000, 700), QImage::Format_RGB32);
    const QColor start = ToQColor(surface->StartColor());
    int startPixels = 0, lighter = 0;
    // Every second pixel in both directions is enough: 500 by 350 samples, of which a few hundred
    // must match.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added, so a pixel that is off by 10 in each
            // channel, 30 in total, still counts as the start colour. Lighter pixels must share
            // its hue exactly, which keeps other coloured parts of the chart out; white is left
            // out as background.
            if (std::abs(c.red() - start.red()) + std::abs(c.green() - start.green())
                    + std::abs(c.blue() - start.blue())
                < 40)
                ++startPixels;
            else if (c != QColor(Qt::white) && c.lightness() > start.lightness() + 40 && c.hue() == start.hue())
                ++lighter;
        }
    EXPECT_GT(startPixels, 200);
    EXPECT_GT(lighter, 50);
}

// The 3-D view's labels stand apart by their axis' separation, which widens as the view is zoomed out.
TEST(Spectrum3DLabels, KeptLabelsStandApartByTheSeparation)
{
    const QSizeF text(40, 12);
    // Points in a straight row: the first at the origin, point i at i times the step.
    const auto row = [](int count, QPointF step) {
        std::vector<QPointF> at;
        for (int i = 0; i < count; ++i)
            at.push_back(step * i);
        return at;
    };
    struct Case {
        const char* Name;
        std::vector<QPointF> At;
        int Separation;
        // Indices into At, in ascending order.
        std::vector<size_t> Kept;
    };
    // The results fit a distance of the text's size times (1 + separation / 100), measured from
    // the last kept label. Across, separation 10 needs 44 pixels, so steps of 50 keep all; 100
    // needs 80, so every second stays; 310 needs 164, first reached at 200, label 4. Upwards the
    // height of 12 needs 13.2, so steps of 10 keep every second.
    const Case cases[] = {
        {"across, room enough", row(5, {50, 0}), 10, {0, 1, 2, 3, 4}},
        {"across, twice the text", row(5, {50, 0}), 100, {0, 2, 4}},
        {"across, zoomed far out", row(5, {50, 0}), 310, {0, 4}},
        {"upwards: the height counts", row(5, {0, -10}), 10, {0, 2, 4}},
        {"one point twice", {{0, 0}, {0, 0}, {60, 0}}, 10, {0, 2}},
        {"none", {}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list of sizes has to be as long as the list of points, also when both are empty.
        EXPECT_EQ(Kept3DAxisLabels(c.At, std::vector<QSizeF>(c.At.size(), text), c.Separation), c.Kept);
    }
}

TEST_F(SpectrumChart, ZoomingOutWidensTheLabelSeparation)
{
    controller->Set3DView(true);
    controller->AddSpectrumCurve(spectrumRows(3, valleyPeak), "A1", 0, 0, 0);
    settle();
    // Collects the wavelength axis, the depth axis and the signal axes that exist. The values are
    // copies, so it is called again after each zoom.
    const auto separations = [this] {
        std::vector<int> values {
            chart->BottomAxis()->LabelSeparation(), controller->DepthAxis->Axis->LabelSeparation()};
        for (TAxisReference* axis : controller->Axes)
            if (axis->Axis)
                values.push_back(axis->Axis->LabelSeparation());
        return values;
    };
    // Zoom 100 gives 10 and zoom 40 gives 310. Going on to 120 checks two things: the widening is
    // taken back, and zooming in does not push the separation below 10.
    for (const auto& [zoom, separation] : {std::pair {100, 10}, std::pair {40, 310}, std::pair {120, 10}}) {
        chart->SetZoom3D(zoom);
        controller->Update3DAxisLabels();
        for (const int value : separations())
            EXPECT_EQ(value, separation) << "zoom " << zoom;
    }
    // The loop ended with a separation of 10, so the view is zoomed out again first. Otherwise the
    // last check would pass even if leaving the 3-D view reset nothing.
    chart->SetZoom3D(40);
    controller->Update3DAxisLabels();
    controller->Set3DView(false);
    EXPECT_EQ(chart->BottomAxis()->LabelSeparation(), 10);
}

TEST_F(SpectrumChart, AxisAngleFollowsTheProjection)
{
    controller->Set3DView(true);
    controller->AddSpectrumCurve(spectrumRows(3, valleyPeak), "A1", 0, 0, 0);
    settle();
    controller->Update3DAxisLabels();
    const T3DFrame frame(*chart, controller->DepthAxis->Axis);
    // The two ends of the wavelength axis, at the lowest depth and lowest signal. Their distance
    // is rounded to whole pixels before the angle is taken, so the expected value is computed from
    // the same integers.
    const QPointF a = frame.Project(400, frame.DepthMinimum(), frame.SignalMinimum());
    const QPointF b = frame.Project(700, frame.DepthMinimum(), frame.SignalMinimum());
    EXPECT_EQ(chart->BottomAxis()->TitleAngle(),
        Spectrum3DAxisAngle(int(std::lround(b.x() - a.x())), int(std::lround(b.y() - a.y()))));
    controller->Set3DView(false);
    EXPECT_EQ(chart->BottomAxis()->TitleAngle(), 0);
}

TEST_F(SpectrumChart, AxisAngleOverTheViewsRotationAndElevation)
{
    controller->Set3DView(true);
    controller->AddSpectrumCurve(spectrumRows(3, valleyPeak), "A1", 0, 0, 0);
    settle();
    // The wavelength axis runs along the front edge of the floor: turned by the rotation, tilted by the elevation.
    struct Case {
        int Rotation;
        int Elevation;
        int Angle;
    };
    // Half a turn gives 0 and not 180, although the axis then runs leftwards. Downward slopes
    // count back from 360: 333 is 27 degrees short of a full turn.
    const Case cases[] = {
        {0, 310, 0}, // level: dy 0
        {180, 310, 0}, // level, drawn leftwards
        {90, 270, 90}, // upright, rising
        {270, 270, 270}, // upright, falling
        {320, 310, 333}, // the page's defaults
    };
    for (const Case& c : cases) {
        chart->SetRotation3D(c.Rotation);
        chart->SetElevation3D(c.Elevation);
        controller->Update3DAxisLabels();
        // One degree of tolerance covers the rounding to pixels. The comparison does not wrap
        // around, so 359 would not pass for 0.
        EXPECT_NEAR(chart->BottomAxis()->TitleAngle(), c.Angle, 1) << c.Rotation << "/" << c.Elevation;
    }

    // A curve of one wavelength gives the axis no length: 90.
    controller->ClearSeries(true);
    // Two cycles with one cell each at 500 nm: both ends of the axis project to the same point, so
    // dx and dy are 0 and no slope can be derived.
    TValueArray single(2);
    for (TValueEntry& entry : single) {
        auto cell = std::make_shared<TValue>();
        cell->Value = 1.0;
        cell->XValue = 500;
        cell->UnitId = 2;
        cell->NumberFormat = InitNumberFormat(vOd, ChartProcessType);
        entry.push_back(cell);
    }
    controller->AddSpectrumCurve(single, "A1", 0, 0, 0);
    controller->Update3DAxisLabels();
    EXPECT_EQ(chart->BottomAxis()->TitleAngle(), 90);
}

TEST_F(SpectrumChart, ZoomRectangleEmptiesTheColourBarCacheUntilReleased)
{
    controller->AddSpectrumCurve(spectrumRows(1, valleyPeak), "A1", 0, 0, 0);
    // Real mouse events are needed here because the chart itself draws the zoom rectangle. The
    // handlers pass them on to the controller, which the other tests call directly.
    chart->OnMouseDown = [this](int x, int y, Qt::MouseButton, Qt::KeyboardModifiers shift) {
        controller->ChartMouseDown(x, y, shift);
    };
    chart->OnMouseMove = [this](int x, int y) { controller->ChartMouseMove(x, y); };
    chart->OnMouseUp = [this](int, int, Qt::MouseButton) { controller->ChartMouseUp(); };
    settle();
    controller->DrawSpectrumBackground(false, true);
    ASSERT_FALSE(controller->BitmapCache.Bitmap.isNull());
    const int paints = controller->ColourBarPaints;
    // The event is delivered before the call returns, so the state can be checked right after it.
    // The first button is the one that changed, the second set those still held: a move has no
    // changed button, and a release no longer lists the left one.
    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), chart->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &event);
    };
    // Far from the curve: a rectangle, not a point.
    const QRect plot = chart->PlotRect();
    const QPoint from(plot.left() + 20, plot.top() + 5);
    const QPoint to(plot.center().x(), plot.top() + 60);

    // A move without a rectangle keeps the cache.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(controller->BitmapCache.Bitmap.isNull());

    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(chart->ZoomDragging());
    // The cache is emptied during the drag but not refilled, so the paint count stays as it was.
    EXPECT_TRUE(controller->BitmapCache.Bitmap.isNull());
    EXPECT_EQ(controller->DraggedLine, -1);
    EXPECT_EQ(controller->ColourBarPaints, paints);

    // Released: the zoom paints the bar for the new range once.
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(chart->Zoomed());
    EXPECT_FALSE(controller->BitmapCache.Bitmap.isNull());
    EXPECT_EQ(controller->ColourBarPaints, paints + 1);

    // A rectangle too small to zoom still leaves a painted bar.
    send(QEvent::MouseButtonPress, to, Qt::LeftButton, Qt::LeftButton);
    // Pressed and moved at the same point, the rectangle has no size, yet the move already empties
    // the cache. The release must therefore refill it even when no new range comes of it.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(controller->BitmapCache.Bitmap.isNull());
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(controller->BitmapCache.Bitmap.isNull());
}
