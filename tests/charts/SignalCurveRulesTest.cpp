// The signal chart's axis per value kind, axis scaling by a curve's values, chart points, special lines, injection
// markers and the used flags of kinetic points, without a chart.
#include "charts/SignalCurveRules.h"

#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// The switches and manual ends (the data range is NaN until a chart fills it, and NaN equals nothing).
bool SameScaling(const TAxisScale& a, const TAxisScale& b)
{
    return a.Automatic == b.Automatic && a.AutomaticMinimum == b.AutomaticMinimum
        && a.AutomaticMaximum == b.AutomaticMaximum && a.Minimum == b.Minimum && a.Maximum == b.Maximum
        && a.Logarithmic == b.Logarithmic;
}

} // namespace

TEST(SignalAxes, OneAxisPerKindAndClassOrName)
{
    // OD stands at 0 and again at 3 so that the table can tell the first match from the last.
    const std::vector<TSignalAxisKey> axes = {
        {2, vOd, "OD"},
        {6, vRawData, "RFU"},
        {NamedValueKind, vNone, "Ratio"},
        {2, vOd, "OD"},
        {NamedValueKind, vNone, "Slope"},
    };
    struct Case {
        uint8_t kind;
        TValueClass valueClass;
        const char* name;
        int axis;
    };
    // Ordinary kinds match by kind and value class and ignore the name. Named kinds match by name
    // and ignore the class, so vRawData with "Ratio" still finds the axis stored with vNone. No
    // match gives -1.
    const Case cases[] = {
        {2, vOd, "", 3}, // the last match
        {6, vRawData, "", 1},
        {6, vOd, "", -1}, // another value class
        {NamedValueKind, vRawData, "Ratio", 2}, // by name only
        {NamedValueKind, vNone, "Slope", 4},
        {NamedValueKind, vNone, "Other", -1},
        {7, vNone, "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSignalAxis(axes, c.kind, c.valueClass, c.name), c.axis) << int(c.kind) << " " << c.name;
    EXPECT_EQ(FindSignalAxis({}, 2, vOd, ""), -1);

    // The name serves as the unit only for the named kind. The other kinds have fixed texts, and
    // kinds without one, such as 0 and 17, give an empty text even when a name is passed.
    EXPECT_EQ(SignalAxisUnitText(2, "ignored"), "OD");
    EXPECT_EQ(SignalAxisUnitText(10, ""), QString::fromUtf8("°C"));
    EXPECT_EQ(SignalAxisUnitText(15, ""), "nm");
    EXPECT_EQ(SignalAxisUnitText(NamedValueKind, "Ratio"), "Ratio");
    EXPECT_EQ(SignalAxisUnitText(0, "x"), "");
    EXPECT_EQ(SignalAxisUnitText(17, "x"), "");
}

TEST(SignalAxes, NewAxisRangeFromTheFirstCurve)
{
    struct Case {
        const char* what;
        bool log;
        double smallest, largest;
        bool autoMin, autoMax;
        double minimum, maximum; // checked for manual ends
    };
    const double nan = std::nan("");
    // Equal values are handled first, even on a logarithmic axis: 5 and 5 become 4 to 6, so the
    // axis has a span. Otherwise a logarithmic axis stays automatic, since it cannot start at 0.
    // On a linear axis values from 0 up fix the minimum at 0, and values wholly below 0 fix the
    // maximum at 0.
    const Case cases[] = {
        {"equal values", false, 5, 5, false, false, 4, 6},
        {"equal values, logarithmic", true, 5, 5, false, false, 4, 6},
        {"non-negative", false, 0, 3, false, true, 0, nan},
        {"positive", false, 1, 3, false, true, 0, nan},
        {"logarithmic", true, 1, 3, true, true, nan, nan},
        {"negative and positive", false, -1, 3, true, true, nan, nan},
        {"negative up to 0", false, -3, 0, true, true, nan, nan},
        {"all negative", false, -3, -1, true, false, nan, 0},
    };
    for (const Case& c : cases) {
        TAxisScale scale;
        scale.Logarithmic = c.log;
        ScaleNewSignalAxis(scale, c.smallest, c.largest);
        EXPECT_EQ(scale.AutomaticMinimum, c.autoMin) << c.what;
        EXPECT_EQ(scale.AutomaticMaximum, c.autoMax) << c.what;
        // The overall switch must agree with the two single ones: one manual end is enough to turn
        // it off.
        EXPECT_EQ(scale.Automatic, c.autoMin && c.autoMax) << c.what;
        // An automatic end has NaN as its table value, and NaN compares unequal to everything, so
        // only manual ends are compared.
        if (!c.autoMin) {
            EXPECT_EQ(scale.Minimum, c.minimum) << c.what;
        }
        if (!c.autoMax) {
            EXPECT_EQ(scale.Maximum, c.maximum) << c.what;
        }
    }
    TAxisScale untouched;
    ScaleNewSignalAxis(untouched, nan, nan); // a curve of gaps only
    EXPECT_TRUE(SameScaling(untouched, TAxisScale()));
}

TEST(SignalAxes, SharedAxisOpensTheEndsTheNextCurveCrosses)
{
    TAxisScale fromZero;
    // Gives a manual minimum of 0 and an automatic maximum.
    ScaleNewSignalAxis(fromZero, 1, 3);
    TAxisScale scale = fromZero;
    // A curve that only touches the fixed end at 0 leaves the scaling alone; the -1 below crosses
    // it and makes the axis fully automatic.
    WidenSignalAxis(scale, 0, 10);
    EXPECT_TRUE(SameScaling(scale, fromZero));
    WidenSignalAxis(scale, -1, 10);
    EXPECT_TRUE(scale.Automatic);

    TAxisScale upToZero;
    // The mirrored case: the maximum is fixed at 0, a curve up to exactly 0 keeps it, and 0.5
    // opens it.
    ScaleNewSignalAxis(upToZero, -3, -1);
    scale = upToZero;
    WidenSignalAxis(scale, -5, 0);
    EXPECT_TRUE(SameScaling(scale, upToZero));
    WidenSignalAxis(scale, -5, 0.5);
    EXPECT_TRUE(scale.Automatic);

    TAxisScale manual;
    // Equal values fix both ends, at 4 and 6. The next curve crosses both, and neither is opened.
    ScaleNewSignalAxis(manual, 5, 5);
    scale = manual;
    WidenSignalAxis(scale, -100, 100); // a fully manual axis stays
    EXPECT_TRUE(SameScaling(scale, manual));
}

TEST(SignalCurve, PointsInTheTimeUnitWithGaps)
{
    const double nan = std::nan("");
    std::vector<double> x, y;
    // The factor 1/60 turns seconds into minutes, so 120 becomes 2. A gap is marked by a NaN in x
    // with y set to 0, and it keeps its place in the arrays so that point indexes still match the
    // source values.
    SignalCurvePoints({{0, 1}, {60, nan}, {120, 3}}, 1.0 / 60, x, y);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[0], 0);
    EXPECT_TRUE(std::isnan(x[1]));
    EXPECT_EQ(y[1], 0);
    EXPECT_DOUBLE_EQ(x[2], 2);
    EXPECT_EQ(y[2], 3);

    // The kind is read from the curve's title, and the match is case sensitive: "max slope line"
    // in small letters is an ordinary line.
    EXPECT_EQ(SignalLineKind("A1: Threshold"), TSignalLineKind::Threshold);
    EXPECT_EQ(SignalLineKind("A1 Max Slope Line"), TSignalLineKind::MaxSlope);
    EXPECT_EQ(SignalLineKind("A1 max slope line"), TSignalLineKind::Ordinary);
    EXPECT_EQ(SignalLineKind("A1 (Raw Data)"), TSignalLineKind::Ordinary);
}

TEST(InjectionMarkers, HintPlaceAndRenderedPicture)
{
    TNumberFormatRec volume;
    volume.ValueClass = vVolumes;
    volume.Format = tnFloat;
    volume.Digits = 1;
    volume.Fixed = true;
    const QStringList lines = InjectionMarkerHint(2, 4, 25, volume).split('\n');
    // The lines are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Injection (volume group) 2");
    // Only the start and the unit of a formatted number are checked, which leaves its decimals
    // open.
    EXPECT_TRUE(lines[1].startsWith("Duration:  4")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" s")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Volume: 25")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8(" µl"))) << lines[2].toStdString();
    // A short injection in milliseconds.
    const QString shortOne = InjectionMarkerHint(1, 1, 25, volume).split('\n').value(1);
    EXPECT_TRUE(shortOne.startsWith("Duration:  1")) << shortOne.toStdString();
    EXPECT_TRUE(shortOne.endsWith(" ms")) << shortOne.toStdString();

    struct Case {
        double pixel;
        bool show;
        int left;
        bool visible;
    };
    // A 16-pixel marker on a time axis from pixel 50 to 450 whose line lies at 300.
    const Case cases[] = {
        {100, true, 84, true},
        {100, false, 84, false},
        {66, true, 50, true}, // left edge at the axis start
        {60, true, 44, false}, // scrolled out to the left
        {466, true, 450, true},
        {467, true, 451, false}, // out to the right
        {std::nan(""), true, 33, false},
    };
    for (const Case& c : cases) {
        // The marker's right edge sits on the pixel, so 100 - 16 = 84, and its top is 2 below the
        // line. It shows while its left edge lies from 50 to 450, both included. A NaN pixel puts
        // it at 50 - 16 - 1 = 33, just outside the axis, and hides it.
        const TMarkerPlace place = PlaceInjectionMarker(c.pixel, 16, 300, 50, 450, c.show);
        EXPECT_EQ(place.Left, c.left) << c.pixel;
        EXPECT_EQ(place.Top, 302) << c.pixel;
        EXPECT_EQ(place.Visible, c.visible) << c.pixel;
    }

    // A 2x render of a 400 x 300 chart with a 40-pixel left margin into an 800 x 600 bitmap with an 80-pixel one.
    TRenderedMarker twice = RenderedMarkerPlace({140, 250}, 40, 400, 300, 80, 800, 600, true);
    // The scale is taken without the margins: (800 - 80) / (400 - 40) = 2. So x = 80 + (140 - 40)
    // * 2 = 280 and y = 250 * 2 + 2 = 502; the 2 pixels below the line are not scaled.
    EXPECT_EQ(twice.Position, QPoint(280, 502));
    EXPECT_TRUE(twice.Print);
    EXPECT_FALSE(RenderedMarkerPlace({140, 250}, 40, 400, 300, 80, 800, 600, false).Print);
    const TRenderedMarker same = RenderedMarkerPlace({140, 250}, 40, 400, 300, 40, 400, 300, true);
    EXPECT_EQ(same.Position, QPoint(140, 252));
    // Printing was asked for, but at a factor of 1 the screen picture is kept.
    EXPECT_FALSE(same.Print);
    // A factor of 1.2 rounds to 1: the screen picture.
    EXPECT_FALSE(RenderedMarkerPlace({140, 250}, 40, 400, 300, 40, 472, 300, true).Print);
}

TEST(SignalPoints, UsedFlagsOfKineticCyclesOnly)
{
    TPlate plate("Plate", 6);
    TWell* well = plate.AddWell(std::make_unique<TWell>("A1"));
    auto windows = std::make_unique<TKineticWindowList>();
    auto* window = new TKineticWindow(0);
    // Three cycles at 0, 10 and 20, so the valid point indexes are 0 to 2.
    for (int c = 0; c < 3; ++c)
        window->AddCycle(std::make_unique<TCycle>(c + 1, 10.0 * c, std::nan("")));
    windows->Add(window);
    TEvaluationCycleData cycles(std::move(windows));
    auto values = std::make_unique<TSingleDataList>();
    for (int c = 0; c < 3; ++c)
        values->Add(1.0 + c, 1);
    // The checks below reach into data group 0, so they cannot go on without it.
    ASSERT_TRUE(cycles.AddDataGroup({well}, std::move(values), std::nan(""), std::nan("")));

    EXPECT_TRUE(IsSignalPointActive(&cycles, 0, 1));
    EXPECT_TRUE(SetSignalPointActive(&cycles, 0, 1, false));
    EXPECT_FALSE(IsSignalPointActive(&cycles, 0, 1));
    // The flag is stored in the data group itself, not in the chart, and the neighbouring point
    // keeps its own.
    EXPECT_FALSE(cycles.GetDataGroup(0)->IsValueUsed(1));
    EXPECT_TRUE(IsSignalPointActive(&cycles, 0, 0));
    EXPECT_TRUE(SetSignalPointActive(&cycles, 0, 1, true));
    EXPECT_TRUE(IsSignalPointActive(&cycles, 0, 1));

    // Beyond the cycles, another group, no data or plain data: always used, nothing to set.
    for (int index : {-1, 3})
        EXPECT_TRUE(IsSignalPointActive(&cycles, 0, index)) << index;
    // Asking about a point that does not exist answers true and setting it answers false, so a
    // caller need not check the index or the kind of data first.
    EXPECT_TRUE(IsSignalPointActive(&cycles, 1, 0));
    EXPECT_FALSE(SetSignalPointActive(&cycles, 0, 3, false));
    EXPECT_FALSE(SetSignalPointActive(&cycles, 1, 0, false));
    EXPECT_TRUE(IsSignalPointActive(nullptr, 0, 0));
    EXPECT_FALSE(SetSignalPointActive(nullptr, 0, 0, false));
    // Data of the plain type has no cycles and gives the same answers as a null pointer.
    TEvaluationData plain;
    EXPECT_TRUE(IsSignalPointActive(&plain, 0, 0));
    EXPECT_FALSE(SetSignalPointActive(&plain, 0, 0, false));
}
