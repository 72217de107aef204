/*
 * Drives the diameter dialog through its slider and checks that moving the bar stays silent until
 * the mouse button is released, and that a second release at an unchanged position reports nothing
 * more.
 */
#include "views/widgets/WellBorderResizerDialog.h"

#include "core/formats/NumberFormats.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

TEST(WellBorderResizer, ReportsTheDiameterWhenTheTrackBarIsLetGo)
{
    InitNumberFormats();
    TWellBorderResizerDialog dialog(nullptr, 2000);
    EXPECT_EQ(dialog.windowTitle(), "Diameter Used");
    dialog.SetRange(8, 4);
    std::vector<double> fired;
    dialog.Rule().OnChange = [&](double d) { fired.push_back(d); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSlider* bar = dialog.TrackBar();
    // The bar counts tenths of a millimetre: a range of 8 gives 80 steps, the start value 4 sits
    // at 40, and position 60 is reported as 6.
    EXPECT_EQ(bar->maximum(), 80);
    EXPECT_EQ(bar->value(), 40);

    // Moving alone fires nothing; the release does, once.
    bar->setValue(60);
    EXPECT_TRUE(fired.empty());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
    EXPECT_EQ(fired, std::vector<double> {6});
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
    EXPECT_EQ(fired.size(), 1u) << "same position again";
    EXPECT_TRUE(dialog.findChild<QLabel*>("LPosition")->text().endsWith(" mm"));
    EXPECT_EQ(dialog.findChild<QLabel*>("LMin")->text(), "0");
    dialog.grab().save("screenshots/well-border-resizer.png");
}
