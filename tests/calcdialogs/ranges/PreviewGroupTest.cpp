// The moving-average preview without its window: the slider's width mapping, redraws only on a new width, the
// colours, gaps, scaling and hatching of the drawing (pixel probes), and the well list.
#include "calcdialogs/ranges/PreviewGroup.h"
#include "core/GlobalGui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kivo;

namespace {

constexpr QSize ImageSize(200, 120);

TPreviewDataLine line(std::vector<double> raw, int start, int stop, quint32 color = 0xFF0000)
{
    TPreviewDataLine l;
    l.Raw = std::move(raw);
    l.Smoothed = l.Raw;
    l.Start = start;
    l.Stop = stop;
    l.Color = color;
    return l;
}

TDArray ramp(int cycles)
{
    TDArray values;
    for (int i = 0; i < cycles; ++i)
        values.push_back(i);
    return values;
}

QRgb rgbOf(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return qRgb(c.R, c.G, c.B);
}

// The colours found in one pixel column.
std::set<QRgb> columnColors(const QImage& image, int x)
{
    std::set<QRgb> colors;
    for (int y = 0; y < image.height(); ++y)
        colors.insert((image.pixel(x, y) & 0xFFFFFF) | 0xFF000000);
    return colors;
}

} // namespace

TEST(PreviewGroup, TheSliderMapsWidthsExponentiallyAndRedrawsOnlyOnANewWidth)
{
    TPreviewGroup group;
    group.Resize(ImageSize);

    // Four cycles: no slider, width 3.
    TPreviewDataWavelengths four {line(ramp(4), 0, 3)};
    group.SetData(&four);
    EXPECT_FALSE(group.SliderVisible());
    EXPECT_EQ(group.Width(), 3);
    EXPECT_EQ(group.WidthLabel(), "box car width:\r3");
    group.SetWidth(7); // kept without a redraw
    EXPECT_EQ(group.Width(), 7);

    // Twelve cycles: the top gives 11, width 9 sits at 11400 and maps back.
    TPreviewDataWavelengths twelve {line(ramp(12), 0, 11)};
    group.SetData(&twelve);
    ASSERT_TRUE(group.SliderVisible());
    EXPECT_EQ(group.SliderMaximum(), 100000);
    group.SetSliderPosition(0);
    EXPECT_EQ(group.Width(), 11);
    group.SetSliderPosition(group.SliderMaximum());
    EXPECT_EQ(group.Width(), 3);
    group.SetWidth(9);
    EXPECT_EQ(group.SliderPosition(), 11400);
    EXPECT_EQ(group.Width(), 9);
    EXPECT_EQ(group.WidthLabel(), "box car width:\r9");
    group.SetWidth(40); // above the range: the top
    EXPECT_EQ(group.SliderPosition(), 0);
    EXPECT_EQ(group.Width(), 11);
    group.SetWidth(2); // below 3: nothing
    EXPECT_EQ(group.Width(), 11);

    // A move within one odd step draws nothing new; crossing it does.
    group.SetWidth(9);
    const int renders = group.RenderCount();
    group.SetSliderPosition(11450);
    EXPECT_EQ(group.Width(), 9);
    EXPECT_EQ(group.RenderCount(), renders);
    group.SetSliderPosition(30000);
    EXPECT_EQ(group.Width(), 7);
    EXPECT_EQ(group.RenderCount(), renders + 1);
}

TEST(PreviewGroup, SmoothingStaysInsideTheRangeAndGapsAreBridged)
{
    TPreviewDataLine l = line({0, 3, 6, 0, 3, 6, 0}, 1, 5);
    TPreviewGroup::SmoothLine(l, 3);
    EXPECT_EQ(l.Smoothed[0], 0); // outside the range
    EXPECT_EQ(l.Smoothed[6], 0);
    EXPECT_EQ(l.Smoothed[1], 3); // the range's ends keep their values
    EXPECT_EQ(l.Smoothed[2], 3);
    EXPECT_EQ(l.Smoothed[5], 6);

    // A leading NaN starts at 0, a gap is drawn flat at the last value.
    TPreviewGroup group;
    group.Resize(ImageSize);
    // The range is the last cycle only, so the smoothed (red) curve lies on the raw one.
    TPreviewDataWavelengths curves {line({NAN, 10, NAN, NAN, 20, 0}, 5, 5)};
    group.SetData(&curves);
    const QImage& image = group.Image();
    const QRgb red = rgbOf(0x0000FF);
    EXPECT_EQ(image.pixel(0, group.Row(0)) | 0xFF000000, red);
    // Between cycle 1 and 4 (x 33 to 133) the curve stays on the row of 10.
    EXPECT_EQ(image.pixel(80, group.Row(10)) | 0xFF000000, red);
    // ymin lies on row height - 10, ymax on row 10.
    EXPECT_EQ(group.Row(0), ImageSize.height() - 10);
    EXPECT_EQ(group.Row(20), 10);
}

TEST(PreviewGroup, ColoursFollowTheCurveCountAndOnlyCyclesOutsideTheRangeAreHatched)
{
    TPreviewGroup group;
    group.Resize(ImageSize);
    const TDArray flat(10, 5.0);
    const TDArray low(10, 1.0);

    // One curve: blue raw, red smoothed (drawn over it).
    TPreviewDataWavelengths one {line(flat, 2, 6)};
    group.SetData(&one);
    const QImage single = group.Image();
    EXPECT_EQ(single.pixel(100, group.Row(5)) | 0xFF000000, rgbOf(0x0000FF));

    // Hatching: white inside the range (cycles 2 to 6: x 40 to 120), grey lines outside.
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_TRUE(columnColors(single, 10).contains(grey));
    EXPECT_TRUE(columnColors(single, 190).contains(grey));
    EXPECT_FALSE(columnColors(single, 60).contains(grey));
    EXPECT_TRUE(columnColors(single, 60).contains(white));

    // Two curves: each raw curve lightened (the spike only the raw curve reaches), each smoothed curve faded.
    TDArray spike = flat;
    spike[4] = 9;
    TPreviewDataWavelengths two {line(spike, 2, 6, PreviewLineColor(0)), line(low, 2, 6, PreviewLineColor(1))};
    group.SetData(&two);
    quint32 lightBlue = PreviewLineColor(0);
    LightenColor(lightBlue, 2.0);
    quint32 fadedRed = PreviewLineColor(1);
    FadeColor(fadedRed, 40, 2.5);
    EXPECT_EQ(group.Image().pixel(80, group.Row(9)) | 0xFF000000, rgbOf(lightBlue));
    EXPECT_EQ(group.Image().pixel(100, group.Row(1)) | 0xFF000000, rgbOf(fadedRed));
    EXPECT_FALSE(columnColors(group.Image(), 100).contains(rgbOf(0x0000FF)));
}

TEST(FloatingAvgModel, ASingleWellHidesTheWellBoxAndWellsWithoutValuesAreNotListed)
{
    auto one = std::make_shared<TPreviewDataWells>();
    one->push_back({QStringLiteral("A01"), {line(ramp(6), 0, 5)}});
    TFloatingAvgModel single(one);
    EXPECT_FALSE(single.WellBoxVisible());
    EXPECT_EQ(single.SelectedWell(), 0);
    EXPECT_EQ(single.GroupCaption(), " Well A01 ");
    EXPECT_TRUE(single.Group().HasData());

    auto three = std::make_shared<TPreviewDataWells>();
    three->push_back({QStringLiteral("A01"), {line({}, 0, 5)}});
    three->push_back({QStringLiteral("A02"), {line(ramp(6), 0, 5)}});
    three->push_back({QStringLiteral("A03"), {line(ramp(6), 0, 5)}});
    TFloatingAvgModel several(three);
    ASSERT_EQ(several.WellItems().size(), 2u);
    EXPECT_EQ(several.WellItems()[0].first, "A02");
    EXPECT_EQ(several.SelectedWell(), 1);
    several.SelectWell(7);
    EXPECT_EQ(several.SelectedWell(), -1);
    EXPECT_FALSE(several.Group().HasData());
}
