// The moving-average preview window driven by QTest offscreen: the keyboard moves the slider, OK hands the width
// back, a single well hides the well box.
#include "calcdialogs/widgets/FloatingAvgDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Feeds hand-made wells to the moving-average dialog and checks how the number of wells and cycles
// shapes it, and which width it reports through OnApply. The helper names the wells A01, A02 and
// so on and gives each a single line, whose raw values repeat w, w + 1, w + 2 for the zero-based
// well w.
std::shared_ptr<TPreviewDataWells> wells(int count, int cycles)
{
    auto data = std::make_shared<TPreviewDataWells>();
    for (int w = 0; w < count; ++w) {
        TPreviewDataLine line;
        for (int i = 0; i < cycles; ++i)
            line.Raw.push_back(i % 3 + w);
        line.Smoothed = line.Raw;
        // Stop is the index of the last cycle, not the count: 11 for twelve cycles.
        line.Stop = cycles - 1;
        line.Color = PreviewLineColor(0);
        data->push_back({QStringLiteral("A%1").arg(w + 1, 2, 10, QLatin1Char('0')), {line}});
    }
    return data;
}

} // namespace

TEST(FloatingAvgForm, TheKeyboardSetsTheWidthAndOkHandsItBack)
{
    TFloatingAvgDialog form(wells(2, 12));
    // Zero is not a width the slider can give, so a callback that never ran would show.
    int32_t applied = 0;
    form.OnApply = [&](int32_t width) { applied = width; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(686, 451));
    EXPECT_EQ(form.minimumWidth(), 450);
    EXPECT_TRUE(form.WellBox()->isVisible());
    EXPECT_EQ(form.WellBox()->count(), 2);

    form.SetWidth(9);
    EXPECT_EQ(form.Slider()->value(), 11400);
    EXPECT_EQ(form.WidthLabel()->text(), "box car width:\n9");
    form.Slider()->setFocus();
    // The two ends of the slider: the narrowest and the widest box car.
    QTest::keyClick(form.Slider(), Qt::Key_End);
    const int32_t end = form.Model().Group().Width();
    QTest::keyClick(form.Slider(), Qt::Key_Home);
    const int32_t home = form.Model().Group().Width();
    // Which end of the slider is the narrow one is left open; only the pair counts. With 12 cycles
    // the widest is 11, the largest odd number that fits.
    EXPECT_EQ(std::minmax(end, home), std::minmax(3, 11));
    QTest::keyClick(form.OkButton(), Qt::Key_Space);
    // Home was the last key pressed, so its width is the one to be handed over.
    EXPECT_EQ(applied, home);
    EXPECT_FALSE(form.isVisible());
}

TEST(FloatingAvgForm, ASingleWellHidesTheWellBoxAndFourCyclesTheSlider)
{
    TFloatingAvgDialog form(wells(1, 4));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.WellBox()->isVisible());
    // Four cycles leave 3 as the only odd width from 3 upwards, so there is nothing to slide.
    EXPECT_FALSE(form.Slider()->isVisible());
    EXPECT_EQ(form.WidthLabel()->text(), "box car width:\n3");
    // The picture is written only when the environment names a folder; otherwise the test leaves
    // no file.
    const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR");
    if (!folder.isEmpty())
        form.grab().save(folder + QStringLiteral("/FloatingAvgForm.png"));
}
