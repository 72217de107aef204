// The spectrum chart's own state driven through a chart without widgets: valleys, peaks and signal extremes
// within the shown wavelengths, the spectra behind the curves, the wavelength lines' hit test, drag, snap and hover,
// the axis found again after a rebuild, and the picture behind the plot.
#include "charts/curves/SpectrumCurveLogic.h"
#include "charts/curves/ChartCurveLogic.h"
#include "tests/charts/FakeChartPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;

namespace {

// A wavelength that is not there is NaN. NaN compares unequal even to itself, so results that may
// be this value are checked with std::isnan and not with EXPECT_EQ.
const double kNoLine = std::nan("");

// The order of the bases matters: TChartCurveLogic is built first, so the reference handed to
// TSpectrumCurveLogic already points at a constructed object. The overrides answer what the logic
// asks of its chart: scrolling and saving do nothing, and each point counts as active.
class TSpectrumHost final : public TChartCurveLogic, public TSpectrumCurveLogic {
public:
    explicit TSpectrumHost(std::unique_ptr<TFakeChartPort> port)
        : TChartCurveLogic(std::move(port))
        , TSpectrumCurveLogic(static_cast<TChartCurveLogic&>(*this))
    { }

    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    // The ID is compared at the time of the call, so a test may change it afterwards. The fixture
    // sets 3: asking for 3 finds the signal axis, asking for 4 gives null.
    TAxisReference* FindAxisByID(int32_t id) override { return id == Signal.ID ? &Signal : nullptr; }
    TAxisReference* GetXAxisReference() override { return &Wavelength; }
    TAxisReference* GetDepthAxisReference() override { return &Depth; }
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    // These members are built after both base classes, so no axis may be touched from a base
    // constructor. The getters hand out their addresses, which stay good as long as the host
    // lives.
    TAxisReference Signal {this};
    TAxisReference Wavelength {this};
    TAxisReference Depth {this};
};

// Two spectra over 400..700 nm in steps of 20: curve 0 with a valley at 480 and a peak at 600, curve 1 falling.
struct TSpectrumFixture {
    // Declared before Host and so destroyed after it; the fake port inside the host works on this
    // state until the end.
    TFakeChartState State;
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<TSpectrumHost> Host;

    TSpectrumFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        // The plain pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. The host then owns the port, and Port only borrows it.
        Port = port.get();
        Host = std::make_unique<TSpectrumHost>(std::move(port));
        Host->Signal.ID = 3;
        Host->Signal.Axis = Port->LeftAxis();
        Host->Wavelength.Axis = Port->BottomAxis();
        Port->Bottom.ScaleValue.SetMinMax(400, 700);
        TDArray x, valleyPeak, falling;
        // Sixteen points, the last exactly at 700. The first curve is about 0.6 at 480 and 1.5 at
        // 600. Its neighbours of the valley differ only through the far tail of the peak: 460 lies
        // lower than 500 by less than 0.00001, which decides the lowest signal once 480 is
        // excluded.
        for (int w = 400; w <= 700; w += 20) {
            x.push_back(w);
            valleyPeak.push_back(
                1.0 + 0.5 * std::exp(-std::pow((w - 600) / 30.0, 2)) - 0.4 * std::exp(-std::pow((w - 480) / 30.0, 2)));
            // Drops evenly from 2 at 400 to 1 at 700, so it has no turning point inside the range
            // and its lowest and highest signals sit at the two ends.
            falling.push_back(2 - (w - 400) / 300.0);
        }
        for (const TDArray* y : {&valleyPeak, &falling}) {
            const int32_t index = Host->AddLineSeries(x, *y);
            // The extremes are looked up per curve after its points are in. ExtremeWavelengths
            // answers from what was found here, so a curve added later without this call is not
            // prepared for it.
            Host->FindCurveExtremes(index);
        }
    }
};

} // namespace

TEST(SpectrumCurveLogic, ValleysPeaksAndExtremesLieWithinTheShownWavelengths)
{
    TSpectrumFixture f;
    // An excluded valley also drops out of the search for the lowest signal, which then falls to
    // 460. Zoomed to 500..700 the lowest signal is at the edge, about 0.74 at 500, yet the edge is
    // not a valley: only a real turning point counts there. An end of the range can thus be an
    // extreme signal but not a valley or peak, as the falling curve shows with 700 and 400.
    struct {
        const char* Name;
        double From;
        double To;
        int32_t Curve;
        TDArray Excluded;
        TDArray Valleys;
        TDArray Peaks;
        double Lowest;
        double Highest;
    } const cases[] = {
        {"whole range", 400, 700, 0, {}, {480}, {600}, 480, 600},
        {"valley excluded", 400, 700, 0, {480}, {}, {600}, 460, 600},
        {"zoomed past the valley", 500, 700, 0, {}, {}, {600}, 500, 600},
        {"falling curve", 400, 700, 1, {}, {}, {}, 700, 400},
        {"no such curve", 400, 700, 5, {}, {}, {}, kNoLine, kNoLine},
    };
    for (const auto& c : cases) {
        // The fixture is shared by all cases, so each one sets its own shown range before asking.
        f.Port->Bottom.ScaleValue.SetMinMax(c.From, c.To);
        // The first argument picks the direction, true for valleys and lowest signals, false for
        // peaks and highest ones.
        EXPECT_EQ(f.Host->ExtremeWavelengths(true, c.Excluded, false, c.Curve), c.Valleys) << c.Name;
        EXPECT_EQ(f.Host->ExtremeWavelengths(false, c.Excluded, false, c.Curve), c.Peaks) << c.Name;
        const double lowest = f.Host->ExtremeSignalWavelength(true, c.Excluded, c.Curve);
        const double highest = f.Host->ExtremeSignalWavelength(false, c.Excluded, c.Curve);
        if (std::isnan(c.Lowest)) {
            EXPECT_TRUE(std::isnan(lowest)) << c.Name;
            EXPECT_TRUE(std::isnan(highest)) << c.Name;
        } else {
            EXPECT_EQ(lowest, c.Lowest) << c.Name;
            EXPECT_EQ(highest, c.Highest) << c.Name;
        }
    }
    // -1 asks the selected curve; none selected, none answers.
    f.Port->Bottom.ScaleValue.SetMinMax(400, 700);
    EXPECT_TRUE(f.Host->ExtremeWavelengths(true, {}, false, -1).empty());
    f.Host->SelectedIndex = 0;
    EXPECT_EQ(f.Host->ExtremeWavelengths(true, {}, true, -1), TDArray {480});
    // Without a wavelength axis there is no shown range.
    f.Host->Wavelength.Axis = nullptr;
    EXPECT_TRUE(f.Host->ExtremeWavelengths(true, {}, false, 0).empty());
    EXPECT_TRUE(std::isnan(f.Host->ExtremeSignalWavelength(true, {}, 0)));
}

TEST(SpectrumCurveLogic, SpectraAndExtremesGoWithTheCurves)
{
    TSpectrumFixture f;
    // Only the address counts: the test compares this pointer and does not read through it.
    const auto* spectra = reinterpret_cast<const TSpectraDataGroup*>(&f.State);
    f.Host->SetCurveSpectra(1, -1, spectra);
    f.Host->SetCurveSpectra(7, 9, spectra); // past the curves: nothing
    // The wells arrive after the spectra on purpose. Setting a curve's data must leave the spectra
    // set before in place, which the checks on curve 1 below confirm.
    f.Host->SetCurveData(1, nullptr, {{TCell {2, 3}}}, 0, false);
    EXPECT_EQ(f.Host->CurveSourceOf(0).Spectra, nullptr);
    EXPECT_EQ(f.Host->CurveSourceOf(1).Spectra, spectra);
    ASSERT_EQ(f.Host->CurveSourceOf(1).Wells.size(), 1u);
    EXPECT_EQ(f.Host->CurveSourceOf(1).Wells.front().Col, 3);
    // Index 2 is one past the two curves and -1 is before them; both answer with an empty source
    // instead of failing.
    EXPECT_EQ(f.Host->CurveSourceOf(2).Spectra, nullptr);
    EXPECT_EQ(f.Host->CurveSourceOf(-1).Spectra, nullptr);

    // Curve 0 was given no spectra, yet its valley at 480 is gone afterwards too: the found
    // extremes are dropped together with the spectra pointers.
    f.Host->ForgetSpectra();
    EXPECT_EQ(f.Host->CurveSourceOf(1).Spectra, nullptr);
    EXPECT_TRUE(f.Host->ExtremeWavelengths(true, {}, false, 0).empty());
}

TEST(SpectrumCurveLogic, HitTestTakesTheFirstLineWithinAPixelAndSkipsLinesWithoutWavelength)
{
    TSpectrumFixture f;
    const std::vector<double> wavelengths = {450, kNoLine, 500, 505};
    const std::vector<double> pixels = {100, 200, 150, 151};
    struct {
        int32_t X;
        int32_t Hit;
        double LastHit;
    } const cases[] = {{99, 0, 450}, {101, 0, 450}, {102, -1, 450}, {200, -1, 450}, {151, 2, 500}, {152, 3, 505}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.Host->HitTestLines(wavelengths, pixels, c.X), c.Hit) << c.X;
        // A miss keeps the wavelength of the last hit for the popup.
        EXPECT_EQ(f.Host->LastHitWavelength, c.LastHit) << c.X;
    }
    EXPECT_EQ(f.Host->HitTestLines(wavelengths, {100}, 150), -1); // a pixel per line only as far as given
}

TEST(SpectrumCurveLogic, ADroppedLineIsReportedOnlyWhenItMoved)
{
    TSpectrumFixture f;
    std::vector<std::tuple<int32_t, double, double>> moves;
    TChartCallbacks callbacks;
    // The arguments come as line, new wavelength, old wavelength; the tuples compared below use
    // the same order.
    callbacks.OnWavelengthLineMoved
        = [&moves](int32_t line, double to, double from) { moves.emplace_back(line, to, from); };
    f.Host->SetCallbacks(callbacks);
    // Each drag starts at 480. EndLineDrag returns the pressed line even when nothing is reported,
    // as with a drop at 480 or at NaN, so the return value alone does not tell whether the line
    // moved.
    struct {
        const char* Name;
        int32_t Hit;
        double Drop;
        int32_t Line;
        bool Reported;
    } const cases[] = {
        {"moved", 1, 520, 1, true},
        {"back where it was", 1, 480, 1, false},
        {"dropped off the curve", 0, kNoLine, 0, false},
        {"no line pressed", -1, 520, -1, false},
    };
    for (const auto& c : cases) {
        moves.clear();
        EXPECT_EQ(f.Host->BeginLineDrag(c.Hit, 480), c.Hit >= 0) << c.Name;
        EXPECT_EQ(f.Host->DraggedLine, c.Hit >= 0 ? c.Hit : -1) << c.Name;
        EXPECT_EQ(f.Host->EndLineDrag(c.Drop), c.Line) << c.Name;
        EXPECT_EQ(f.Host->DraggedLine, -1) << c.Name;
        EXPECT_TRUE(std::isnan(f.Host->DragStartWavelength)) << c.Name;
        // An assertion that stops the test, because front() below may not be called on an empty
        // vector.
        ASSERT_EQ(moves.size(), c.Reported ? 1u : 0u) << c.Name;
        if (c.Reported) {
            EXPECT_EQ(moves.front(), std::make_tuple(c.Line, c.Drop, 480.0)) << c.Name;
        }
    }
}

TEST(SpectrumCurveLogic, ADraggedLineSnapsToTheSelectedCurvesMeasuredWavelengths)
{
    TSpectrumFixture f;
    // The second curve measures other wavelengths.
    TDArray x = {405, 455, 505};
    f.Host->AddLineSeries(x, TDArray {1, 2, 3});
    double wavelength = 0;
    // The return value is the index of the measured point, and the wavelength comes back through
    // the reference. 449 is 9 away from 440 and 11 away from 460, so the answer is point 2 of 400,
    // 420, 440 and so on.
    EXPECT_EQ(f.Host->NearestMeasuredWavelength(449, wavelength), 2); // none selected: the first curve
    EXPECT_EQ(wavelength, 440);
    f.Host->SelectedIndex = 2;
    // With the added curve selected its own points count: 449 is 6 away from 455, which is point 1
    // of 405, 455, 505.
    EXPECT_EQ(f.Host->NearestMeasuredWavelength(449, wavelength), 1);
    EXPECT_EQ(wavelength, 455);
    // A position far beyond the data gives the last point and not a failure.
    EXPECT_EQ(f.Host->NearestMeasuredWavelength(9999, wavelength), 2);
    EXPECT_EQ(wavelength, 505);

    f.Host->ClearSeries(false);
    // Without curves the old 505 in the variable must not survive: the index is -1 and the
    // wavelength is overwritten with NaN.
    EXPECT_EQ(f.Host->NearestMeasuredWavelength(449, wavelength), -1);
    EXPECT_TRUE(std::isnan(wavelength));
}

TEST(SpectrumCurveLogic, HoverShowsALabelOnlyWhenTheMouseComesOntoAnotherLine)
{
    TSpectrumFixture f;
    const struct {
        int32_t Hit;
        bool Shows;
    } steps[] = {{-1, false}, {0, true}, {0, false}, {1, true}, {-1, false}, {1, true}};
    for (const auto& s : steps) {
        EXPECT_EQ(f.Host->HoverLine(s.Hit), s.Shows) << s.Hit;
        EXPECT_EQ(f.Host->HoveredLine, s.Hit);
    }
    f.Host->BeginLineDrag(1, 500);
    f.Host->ForgetLineDrag();
    EXPECT_EQ(f.Host->DraggedLine, -1);
    EXPECT_EQ(f.Host->HoveredLine, -1);
}

TEST(SpectrumCurveLogic, AxesAreFoundAgainByPositionOrId)
{
    TSpectrumFixture f;
    // Positions 0 and 1 go by the ID, so 3 finds the signal axis and 4 finds nothing. Positions 3
    // and 4 lead straight to the wavelength and depth axes, whatever ID is given.
    EXPECT_EQ(f.Host->RebuiltAxis(0, 3), &f.Host->Signal);
    EXPECT_EQ(f.Host->RebuiltAxis(1, 4), nullptr);
    EXPECT_EQ(f.Host->RebuiltAxis(3, 3), &f.Host->Wavelength);
    EXPECT_EQ(f.Host->RebuiltAxis(4, 3), &f.Host->Depth);

    f.Host->Wavelength.ID = 10;
    // An ID of -1 is matched like any other number and does not mean that no axis is wanted.
    f.Host->Depth.ID = -1;
    EXPECT_EQ(f.Host->AxisOfId(10), &f.Host->Wavelength);
    EXPECT_EQ(f.Host->AxisOfId(-1), &f.Host->Depth);
    EXPECT_EQ(f.Host->AxisOfId(3), &f.Host->Signal);
    EXPECT_EQ(f.Host->AxisOfId(4), nullptr);
}

TEST(SpectrumCurveLogic, MarginsLeaveRoomForTheSurfaceOrTheColourBar)
{
    // The flat view's values fit a top of a twentieth of the height and a bottom of a fifth, but
    // at least 60: 500 gives 25 and 100, while at 200 a fifth would be 40 and 60 is used. The
    // surface view fits a tenth above and a twentieth below, with no lower limit, so height 0
    // gives 0 and 0.
    struct {
        bool View3D;
        int Height;
        int Top;
        int Bottom;
    } const cases[]
        = {{false, 500, 25, 100}, {false, 200, 10, 60}, {true, 500, 50, 25}, {true, 0, 0, 0}, {false, 0, 0, 60}};
    for (const auto& c : cases) {
        const TSpectrumMargins margins = SpectrumViewMargins(c.View3D, c.Height);
        EXPECT_EQ(margins.Top, c.Top) << c.View3D << ' ' << c.Height;
        EXPECT_EQ(margins.Bottom, c.Bottom) << c.View3D << ' ' << c.Height;
    }
}

TEST(SpectrumCurveLogic, SpectrumAxesAndSurfaceGrids)
{
    TAxisReference a, b, c;
    a.ValueKind = b.ValueKind = 2;
    c.ValueKind = 5;
    a.NumberFormat.ValueClass = b.NumberFormat.ValueClass = c.NumberFormat.ValueClass = vRawData;
    EXPECT_EQ(FindSpectrumAxis({&a, &c, &b}, 2, vRawData), &b); // the last one that matches
    EXPECT_EQ(FindSpectrumAxis({&a, &c, &b}, 5, vRawData), &c);
    // Both the value kind and the value class have to match; the kind 2 alone is not enough.
    EXPECT_EQ(FindSpectrumAxis({&a, &c, &b}, 2, vConcentration), nullptr);
    EXPECT_EQ(FindSpectrumAxis({}, 2, vRawData), nullptr);

    // A grid needs one row per Z value, each row as long as X, and at least one wavelength and one
    // row. With no wavelengths the lengths still agree, one empty row for one Z value, and it is
    // refused all the same.
    struct {
        const char* Name;
        TDArray X;
        std::vector<TDArray> Y;
        TDArray Z;
        bool Grid;
    } const cases[] = {
        {"grid", {1, 2}, {{1, 2}, {3, 4}}, {0, 1}, true},
        {"a row too short", {1, 2}, {{1, 2}, {3}}, {0, 1}, false},
        {"cycles and rows differ", {1, 2}, {{1, 2}}, {0, 1}, false},
        {"no wavelengths", {}, {{}}, {0}, false},
        {"no rows", {1}, {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSurfaceGrid(c.X, c.Y, c.Z), c.Grid) << c.Name;

    // Without colouring the line is grey; with it the colour depends on the wavelength.
    EXPECT_EQ(WavelengthLineColor(550, false), 0x808080u);
    EXPECT_NE(WavelengthLineColor(450, true), WavelengthLineColor(650, true));
}

TEST(SpectrumCurveLogic, BackgroundHoldsTheColourBarAboveTheBottomAndThePaleBandOverTheSignals)
{
    // The bar is 300 wide and the plot only 180, so the picture shows whether the surplus is cut
    // off at the plot's right edge.
    QImage bar(300, SpectrumColourBarHeight, QImage::Format_RGB32);
    bar.fill(Qt::red);
    // One pixel is enough, as the band is stretched to its place: the checks find its colour at
    // both ends of the band.
    QImage pale(1, 1, QImage::Format_RGB32);
    pale.fill(Qt::cyan);
    const QSize chart(240, 200);
    const int barTop = chart.height() - SpectrumColourBarBottomGap - SpectrumColourBarHeight;

    // The plot starts at column 30 and is 180 wide, so its columns are 30 to 209. The null pointer
    // asks for no pale band, which leaves the point (100, 60) white although it lies between 20
    // and 120.
    const QImage plain = ComposeSpectrumBackground(chart, 30, 180, bar, nullptr, 20, 120);
    ASSERT_EQ(plain.size(), chart);
    EXPECT_EQ(plain.pixelColor(30, barTop), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(209, barTop + SpectrumColourBarHeight - 1), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(210, barTop), QColor(Qt::white)); // only the plot's width of the bar
    EXPECT_EQ(plain.pixelColor(29, barTop), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(30, barTop - 1), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(100, 60), QColor(Qt::white));

    // Both ends of the band belong to it: rows 20 and 120 are coloured, rows 19 and 121 are not.
    const QImage withPale = ComposeSpectrumBackground(chart, 30, 180, bar, &pale, 20, 120);
    EXPECT_EQ(withPale.pixelColor(100, 20), QColor(Qt::cyan));
    EXPECT_EQ(withPale.pixelColor(100, 120), QColor(Qt::cyan));
    EXPECT_EQ(withPale.pixelColor(100, 19), QColor(Qt::white));
    EXPECT_EQ(withPale.pixelColor(100, 121), QColor(Qt::white));
    EXPECT_EQ(withPale.pixelColor(30, barTop), QColor(Qt::red));
    // Bands upside down draw no pale band.
    const QImage upsideDown = ComposeSpectrumBackground(chart, 30, 180, bar, &pale, 120, 20);
    EXPECT_EQ(upsideDown.pixelColor(100, 60), QColor(Qt::white));
}
