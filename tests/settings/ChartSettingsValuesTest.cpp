/*
 * Stored settings are put onto chart parts and collected from them again, with plain field classes
 * standing in for the chart. A restore function takes a list of named values and calls the setters
 * of the interface; a collect function fills a list from its getters. Some of the fakes also log
 * calls, because the order of calls, or that a setter was not called, is part of what is tested.
 * The cases cover values that are absent, unreadable or unknown as well as the plain round trip.
 */
#include "settings/ChartSettingsValues.h"

#include "tests/settings/RecordingFormHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kivo::test {
namespace {

// The order of the pairs is kept, and so are repeated names, since some cases depend on both. A
// pair with {} gives an entry without a value, which the tests hand to the collect functions to be
// filled.
TSVArray NamedValues(std::initializer_list<std::pair<const char*, QVariant>> named)
{
    TSVArray values;
    for (const auto& [name, value] : named) {
        TSettingValue v;
        v.Name = QString::fromLatin1(name);
        v.Value = value;
        values.push_back(v);
    }
    return values;
}

// Returns the first entry of that name. An entry without a value and a name that is not in the
// list both give an invalid QVariant, so a test can't tell them apart by this.
QVariant ValueOf(const TSVArray& values, const char* name)
{
    for (const TSettingValue& v : values)
        if (v.Name == QLatin1String(name))
            return v.Value;
    return {};
}

// An axis of plain fields; its scale follows the chart's rules (setting the range makes both ends manual).
class FieldAxis : public IChartAxisValues {
public:
    // The log keeps the calls in the order they came, so a test can compare the sequence as well
    // as look for one call.
    QStringList Calls;
    QString AxisTitle = QStringLiteral("Time");
    bool AxisVisible = true;
    uint8_t AxisPosition = 3;
    // This concerns the increment only. Whether the ends of the axis are automatic is kept in
    // AxisScale.
    bool Auto = true;
    double Increment = 0;
    TAxisScale AxisScale;
    // The range the axis displays, kept apart from the ends in AxisScale. A test can thus see
    // whether an end came from the range shown or from the stored values.
    double Shown[2] = {0, 100};
    TNumberFormatRec Format;
    std::optional<bool> Applied; // the changed flag

    void UndoZoom() override { Calls << "undo zoom"; }
    QString Title() const override { return AxisTitle; }
    void SetTitle(const QString& title) override { AxisTitle = title; }
    bool Visible() const override { return AxisVisible; }
    void SetVisible(bool visible) override { AxisVisible = visible; }
    uint8_t Position() const override { return AxisPosition; }
    void SetPosition(uint8_t position) override { AxisPosition = position; }
    bool AutoIncrement() const override { return Auto; }
    double DesiredIncrement() const override { return Increment; }
    void SetAutoIncrement(bool automatic) override { Auto = automatic; }
    void SetDesiredIncrement(double increment) override { Increment = increment; }
    TAxisScale Scale() const override { return AxisScale; }
    // The interface declares this const, but the read has to be logged, hence the cast. That is
    // well defined as long as the axis object itself is not const, as with the local ones in the
    // tests.
    void Range(double& minimum, double& maximum) const override
    {
        const_cast<FieldAxis*>(this)->Calls << "range";
        minimum = Shown[0];
        maximum = Shown[1];
    }
    void SetLogarithmic(bool logarithmic) override { AxisScale.Logarithmic = logarithmic; }
    void SetAutomatic(bool automatic) override { AxisScale.SetAutomatic(automatic); }
    void SetAutomaticMinimum(bool automatic) override { AxisScale.SetAutomaticMinimum(automatic); }
    void SetAutomaticMaximum(bool automatic) override { AxisScale.SetAutomaticMaximum(automatic); }
    void SetMinMax(double minimum, double maximum) override
    {
        // The numbers are written in the short default form of arg, so 100 gives "100" and 10000
        // gives "10000". The expected texts in the table rely on it.
        Calls << QStringLiteral("min max %1 %2").arg(minimum).arg(maximum);
        AxisScale.SetMinMax(minimum, maximum);
    }
    // Handing out a reference lets the caller change the format in place; there is no setter to
    // log.
    TNumberFormatRec& NumberFormat() override { return Format; }
    void Apply(bool changed) override { Applied = changed; }
};

// Setting the range makes both ends manual, so the restore has to set the automatic switches again
// afterwards. The flags are therefore checked after the whole restore, together with the range
// that was passed.
TEST(ChartSettingsValues, AxisRestoreTakesTheRangeOnlyForManualEndsAndPutsTheSwitchesBack)
{
    // The flags are the state expected at the end, not the stored input. The last one is what
    // Apply must be given: turning ends manual alone does not count as a change, as the manual
    // cases show.
    const struct {
        const char* name;
        TSVArray values;
        bool automatic, automaticMinimum, automaticMaximum, logarithmic;
        const char* range; // the SetMinMax call
        bool changed;
    } cases[] = {
        // Automatic: the stored ends are ignored, the range shown is set and the axis stays automatic.
        {"automatic", NamedValues({{"Autoscale", true}, {"MinVal", 5.0}, {"MaxVal", 50.0}}), true, true, true, false,
            "min max 0 100", false},
        // Turned manual before the ends in the stored order: both are taken.
        {"manual",
            NamedValues({{"Autoscale", false}, {"AutoscaleMinimum", false}, {"AutoscaleMaximum", false},
                {"MinVal", 5.0}, {"MaxVal", 50.0}}),
            false, false, false, false, "min max 5 50", false},
        // Only the minimum manual: the maximum keeps the range shown and stays automatic.
        {"manual minimum",
            NamedValues({{"Autoscale", false}, {"AutoscaleMinimum", false}, {"AutoscaleMaximum", true}, {"MinVal", 5.0},
                {"MaxVal", 50.0}}),
            false, false, true, false, "min max 5 100", false},
        // Logarithmic with an automatic maximum turns wholly automatic; that and the switch count as changes.
        {"logarithmic",
            NamedValues(
                {{"Logarithmic", true}, {"Autoscale", false}, {"AutoscaleMinimum", false}, {"AutoscaleMaximum", true}}),
            true, true, true, true, "min max 0 100", true},
        // A text that is no number reads as the default maximum.
        {"unreadable maximum",
            NamedValues(
                {{"Autoscale", false}, {"AutoscaleMaximum", false}, {"AutoscaleMinimum", false}, {"MaxVal", "abc"}}),
            false, false, false, false, "min max 0 10000", false},
    };
    // Each case gets a new axis, which starts with the range 0 to 100. In the last case no minimum
    // is stored, so 0 comes from that range while 10000 is the default for the text that can't be
    // read.
    for (const auto& c : cases) {
        FieldAxis axis;
        RestoreAxisValues(axis, c.values);
        EXPECT_EQ(axis.AxisScale.Automatic, c.automatic) << c.name;
        EXPECT_EQ(axis.AxisScale.AutomaticMinimum, c.automaticMinimum) << c.name;
        EXPECT_EQ(axis.AxisScale.AutomaticMaximum, c.automaticMaximum) << c.name;
        EXPECT_EQ(axis.AxisScale.Logarithmic, c.logarithmic) << c.name;
        EXPECT_TRUE(axis.Calls.contains(c.range)) << c.name << ": " << axis.Calls.join(", ").toStdString();
        // An axis that was never applied has no flag, and reading the empty optional below would
        // be undefined, so the test stops here.
        ASSERT_TRUE(axis.Applied.has_value()) << c.name;
        EXPECT_EQ(*axis.Applied, c.changed) << c.name;
    }
}

TEST(ChartSettingsValues, AxisTitlePositionIncrementAndFormatRoundTrip)
{
    FieldAxis axis;
    // Only with the automatic increment off is the number itself collected. With it on, 0 is
    // written, as the last check of this test shows.
    axis.Auto = false;
    axis.Increment = 2.5;
    axis.Format.Format = tnFloat;
    axis.Format.Digits = 3;
    // The list names what is to be collected. Color already holds a value, and the collect
    // function has to leave it as it is.
    TSVArray values = NamedValues({{"Title", {}}, {"Position", {}}, {"Increment", {}}, {"FormatType", {}},
        {"FormatNumDigits", {}}, {"MinVal", {}}, {"MaxVal", {}}, {"Color", 255}});
    CollectAxisValues(axis, values);
    // The zoom goes before the range is read.
    EXPECT_EQ(axis.Calls, (QStringList {"undo zoom", "range"}));
    EXPECT_EQ(ValueOf(values, "Title").toString(), "Time");
    EXPECT_EQ(ValueOf(values, "Position").toInt(), 3);
    EXPECT_EQ(ValueOf(values, "Increment").toDouble(), 2.5);
    EXPECT_EQ(ValueOf(values, "FormatType").toString(), "tnFloat");
    EXPECT_EQ(ValueOf(values, "FormatNumDigits").toInt(), 3);
    // The maximum is the one Range reported, not one from the scale, which this test never set.
    EXPECT_EQ(ValueOf(values, "MaxVal").toDouble(), 100);
    EXPECT_EQ(ValueOf(values, "Color").toInt(), 255) << "the colour keeps what the settings hold";

    // A new axis has its increment automatic, so the 2.5 must switch that off as well as set the
    // number.
    FieldAxis back;
    RestoreAxisValues(back,
        NamedValues({{"Title", "Time"}, {"Position", 3}, {"Increment", 2.5}, {"FormatType", "tnFloat"},
            {"FormatNumDigits", 3}}));
    EXPECT_EQ(back.AxisTitle, "Time");
    EXPECT_EQ(back.AxisPosition, 3);
    EXPECT_FALSE(back.Auto);
    EXPECT_EQ(back.Increment, 2.5);
    EXPECT_EQ(back.Format.Format, tnFloat);
    EXPECT_EQ(back.Format.Digits, 3);

    // An increment of 0 is the chart's own; an unknown format name reads as general.
    RestoreAxisValues(back, NamedValues({{"Increment", 0}, {"FormatType", "tnRoman"}}));
    EXPECT_TRUE(back.Auto);
    EXPECT_EQ(back.Format.Format, tnGeneral);
    FieldAxis automatic;
    TSVArray increment = NamedValues({{"Increment", {}}});
    CollectAxisValues(automatic, increment);
    EXPECT_EQ(ValueOf(increment, "Increment").toInt(), 0);
}

// Only the visibility of the pen is logged, because that is the setter whose absence a test has to
// prove. All the other setters merely change their fields.
class FieldLine : public IChartLineValues {
public:
    QStringList Calls;
    bool Pen = true;
    int Style = 1;
    bool Points = false;
    int Shape = 4;
    quint32 SeriesColor = 0x0000FF;
    // The series title carries a blank on either side. The stored legend entry has none, so
    // restoring adds them and collecting takes them off.
    QString SeriesTitle = QStringLiteral(" A01 ");

    bool PenVisible() const override { return Pen; }
    int PenStyle() const override { return Style; }
    void SetPenVisible(bool visible) override
    {
        Calls << QStringLiteral("pen %1").arg(visible);
        Pen = visible;
    }
    void SetPenStyle(int style) override { Style = style; }
    quint32 Color() const override { return SeriesColor; }
    void SetColor(quint32 color) override { SeriesColor = color; }
    QString Title() const override { return SeriesTitle; }
    void SetTitle(const QString& title) override { SeriesTitle = title; }
    bool PointsVisible() const override { return Points; }
    void SetPointsVisible(bool visible) override { Points = visible; }
    int PointShape() const override { return Shape; }
    void SetPointShape(int shape) override { Shape = shape; }
};

TEST(ChartSettingsValues, LineReportsOnlyARealColourChangeAndKeepsWhatItCannotRead)
{
    FieldLine line;
    // The same colour and visibility: nothing to report, no pen set.
    EXPECT_FALSE(RestoreLineValues(line, NamedValues({{"Color", 0x0000FF}, {"LineVisible", true}})));
    EXPECT_TRUE(line.Calls.isEmpty());

    // Ordinals no table knows keep the current style and shape.
    EXPECT_TRUE(RestoreLineValues(line,
        NamedValues({{"Color", 0x00FF00}, {"LineStyle", 17}, {"PointShape", 42}, {"PointsVisible", true},
            {"LegendEntry", "Blank"}})));
    EXPECT_EQ(line.SeriesColor, 0x00FF00u);
    EXPECT_EQ(line.Style, 1);
    EXPECT_EQ(line.Shape, 4);
    EXPECT_TRUE(line.Points);
    EXPECT_EQ(line.SeriesTitle, " Blank ");

    // Style and shape are stored only while their pen or points show.
    line.Pen = false;
    line.Points = false;
    // The line still has style 1 and shape 4 in its fields. As pen and points are hidden, both
    // entries must stay without a value, which is why they start empty here.
    TSVArray values = NamedValues({{"LineStyle", {}}, {"PointShape", {}}, {"Color", {}}, {"LegendEntry", {}}});
    CollectLineValues(line, values);
    EXPECT_FALSE(ValueOf(values, "LineStyle").isValid());
    EXPECT_FALSE(ValueOf(values, "PointShape").isValid());
    EXPECT_EQ(ValueOf(values, "Color").toInt(), 0x00FF00);
    EXPECT_EQ(ValueOf(values, "LegendEntry").toString(), "Blank");
}

// Series colour and start colour are separate fields, so a restore that sets only one of them is
// noticed.
class FieldSurface : public IChartSurfaceValues {
public:
    bool Pen = true;
    int Style = 0;
    quint32 SeriesColor = 1;
    quint32 Start = 1;
    quint32 End = 2;
    QString SeriesTitle;

    bool PenVisible() const override { return Pen; }
    int PenStyle() const override { return Style; }
    void SetPenVisible(bool visible) override { Pen = visible; }
    void SetPenStyle(int style) override { Style = style; }
    quint32 Color() const override { return SeriesColor; }
    void SetColor(quint32 color) override { SeriesColor = color; }
    QString Title() const override { return SeriesTitle; }
    void SetTitle(const QString& title) override { SeriesTitle = title; }
    quint32 StartColor() const override { return Start; }
    quint32 EndColor() const override { return End; }
    void SetStartColor(quint32 color) override { Start = color; }
    void SetEndColor(quint32 color) override { End = color; }
};

TEST(ChartSettingsValues, SurfaceStartColourIsTheSeriesColourAndTheRangeAlwaysShows)
{
    FieldSurface surface;
    // There is no entry for the series colour. It has to follow from StartColor, while EndColor
    // affects the end alone.
    RestoreSurfaceValues(surface, NamedValues({{"StartColor", 0x112233}, {"EndColor", 0x445566}, {"PenStyle", 3}}));
    EXPECT_EQ(surface.Start, 0x112233u);
    EXPECT_EQ(surface.SeriesColor, 0x112233u);
    EXPECT_EQ(surface.End, 0x445566u);
    EXPECT_EQ(surface.Style, 3);
    // The entry starts as false, so the true found afterwards must have been written by the
    // collect function.
    TSVArray values = NamedValues({{"UseRangeColors", false}, {"EndColor", {}}});
    CollectSurfaceValues(surface, values);
    EXPECT_TRUE(ValueOf(values, "UseRangeColors").toBool());
    EXPECT_EQ(ValueOf(values, "EndColor").toInt(), 0x445566);
}

// Top and left start with different values, and the setter takes left first. A mix-up of the two
// would show in the test below.
class FieldLegend : public IChartLegendValues {
public:
    int LegendTop = 7;
    int LegendLeft = 9;
    uint8_t LegendAlignment = 1;
    bool Custom = false;
    bool LegendVisible = true;
    int Top() const override { return LegendTop; }
    int Left() const override { return LegendLeft; }
    uint8_t Alignment() const override { return LegendAlignment; }
    bool CustomPosition() const override { return Custom; }
    bool Visible() const override { return LegendVisible; }
    void SetPosition(int left, int top) override
    {
        LegendLeft = left;
        LegendTop = top;
    }
    void SetAlignment(uint8_t alignment) override { LegendAlignment = alignment; }
    void SetCustomPosition(bool custom) override { Custom = custom; }
    void SetVisible(bool visible) override { LegendVisible = visible; }
};

TEST(ChartSettingsValues, LegendTakesBothCornersAndAnUnknownAlignmentReadsLeft)
{
    FieldLegend legend;
    // 9 is no known alignment and gives 0, although the legend stood at 1. This differs from pen
    // style and point shape, where an unknown ordinal keeps what the series has.
    RestoreLegendValues(legend,
        NamedValues({{"Top", 40}, {"Left", 60}, {"Alignment", 9}, {"CustomPosition", true}, {"Visible", false}}));
    EXPECT_EQ(legend.LegendTop, 40);
    EXPECT_EQ(legend.LegendLeft, 60);
    EXPECT_EQ(legend.LegendAlignment, 0);
    EXPECT_TRUE(legend.Custom);
    EXPECT_FALSE(legend.LegendVisible);
    TSVArray values = NamedValues({{"Top", {}}, {"Alignment", {}}});
    legend.LegendAlignment = 3;
    CollectLegendValues(legend, values);
    EXPECT_EQ(ValueOf(values, "Top").toInt(), 40);
    EXPECT_EQ(ValueOf(values, "Alignment").toInt(), 3);
}

// The count lets a restore see how much room is left beside the comments already there. AddComment
// takes the text first, while an entry holds it last.
class FieldComments : public IChartCommentValues {
public:
    std::vector<TChartCommentEntry> Entries;
    std::vector<TChartCommentEntry> Comments() const override { return Entries; }
    int32_t CommentCount() const override { return int32_t(Entries.size()); }
    void AddComment(const QString& text, double x, double y) override { Entries.push_back({x, y, text}); }
};

TEST(ChartSettingsValues, CommentsComeBackUpToTheLimitWithoutBlankOnes)
{
    FieldComments chart;
    chart.Entries = {{1, 1, "held"}, {2, 2, "held too"}};
    // Two comments are held, and the limit works out at five. From the text "a", "b" and "c" are
    // added; the blank one is skipped without using up a place, and "d" comes too late.
    RestoreCommentValues(chart, NamedValues({{"Comments", "(3;3;a)(4;4; )(5;5;b)(6;6;c)(7;7;d)"}}));
    ASSERT_EQ(int32_t(chart.Entries.size()), MaxRestoredChartComments);
    EXPECT_EQ(chart.Entries[2], (TChartCommentEntry {3, 3, "a"}));
    EXPECT_EQ(chart.Entries[4].Text, "c") << "the blank one is left out, the last one has no room";
    TSVArray values = NamedValues({{"Comments", {}}});
    CollectCommentValues(chart, values);
    // Comments that were there before the restore are collected along with the restored ones.
    EXPECT_EQ(ValueOf(values, "Comments").toString(), ChartCommentsText(chart.Entries));
}

// The controls are passed as a whole: a caller gets a copy, changes it and sets it back. An empty
// optional stands for a host without such controls. The call is logged in the list of the base
// class.
class ChartOptionsHost : public RecordingFormHost {
public:
    std::optional<TChartOptionControls> Chart;
    std::optional<TChartOptionControls> GetChartOptionControls() const override { return Chart; }
    void SetChartOptionControls(const TChartOptionControls& controls) override { Chart = controls; }
    void CBS3DChanged() override { Calls.append(QStringLiteral("CBS3DChanged")); }
};

TEST(ChartSettingsValues, OptionsGoToTheHostsControlsAndTheTitleWithoutAHost)
{
    QString title;
    const auto setTitle = [&](const QString& line) { title = line; };
    const TSVArray stored
        = NamedValues({{"Title", "Kinetics"}, {"ShowRanges", false}, {"ZoomVal3D", "x"}, {"Show3D", true}});

    // Without a host only the title has somewhere to go, and the other values are passed over
    // without an error.
    RestoreChartOptionValues(stored, setTitle, nullptr);
    EXPECT_EQ(title, "Kinetics");

    ChartOptionsHost host;
    host.Chart = TChartOptionControls();
    // 50 differs from the default, so the 90 checked below shows that an unreadable zoom is
    // replaced and not left as it was.
    host.Chart->ZoomVal3D = 50;
    RestoreChartOptionValues(stored, setTitle, &host);
    EXPECT_FALSE(host.Chart->ShowRanges);
    EXPECT_EQ(host.Chart->ZoomVal3D, 90) << "no number: the default";
    EXPECT_TRUE(host.Chart->Show3D);
    // The list holds one call only, though several controls were set.
    EXPECT_EQ(host.Calls, QStringList {"CBS3DChanged"});

    TSVArray values = NamedValues({{"Title", {}}, {"ShowRanges", true}, {"Rotation", {}}});
    // The first pass has no host and must leave ShowRanges at true. The second uses the same list
    // with the host and turns it to false, the value restored above.
    CollectChartOptionValues(QStringLiteral("Kinetics"), nullptr, values);
    EXPECT_EQ(ValueOf(values, "Title").toString(), "Kinetics");
    EXPECT_TRUE(ValueOf(values, "ShowRanges").toBool()) << "without a host the controls' values stay";
    CollectChartOptionValues(QStringLiteral("Kinetics"), &host, values);
    EXPECT_FALSE(ValueOf(values, "ShowRanges").toBool());
    EXPECT_EQ(ValueOf(values, "Rotation").toInt(), 340);
}

// With a repeated name the last entry counts, so 3 followed by 8 gives 8. A list without a tag
// gives an empty optional, which keeps it apart from a stored tag of 0.
TEST(ChartSettingsValues, WavelengthLineTag)
{
    TSVArray values = NamedValues({{"Tag", {}}});
    CollectWavelengthLineValues(12, values);
    EXPECT_EQ(ValueOf(values, "Tag").toInt(), 12);
    EXPECT_EQ(RestoredWavelengthLineTag(NamedValues({{"Tag", 3}, {"Tag", 8}})), 8);
    EXPECT_EQ(RestoredWavelengthLineTag(NamedValues({{"Other", 3}})), std::nullopt);
}

} // namespace
} // namespace kivo::test
