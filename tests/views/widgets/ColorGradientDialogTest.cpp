/*
 * Drives the colour settings dialog through its child widgets, found by object name, and checks
 * what GetSettings() returns afterwards. A mode switch shows its group at once but only starts a
 * delay timer; Rule().ConfirmDue() then stores the settings and fires the confirm callback. The
 * tests call it themselves instead of waiting. The ColorGradientOK button checks the values on its
 * own and keeps the dialog open while one is invalid.
 */
#include "views/widgets/ColorGradientDialog.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/plate/PlateViewDefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The scripted boxes are declared before the form, so they are in place before the dialog exists
// and go away after it. The confirm callback captures this, so the struct must stay where it was
// built.
struct ShownForm {
    ShownForm()
    {
        InitNumberFormats();
        settings.DataMinimum = 5;
        settings.DataMaximum = 95;
        form.SetOnConfirm([this] { ++confirms; });
        form.ShowSettings(settings);
    }
    template <class T> T* child(const char* name) { return form.findChild<T*>(name); }
    ScopedScriptedMessageBoxes boxes;
    TPlateColorSettings settings;
    TColorGradientDialog form {{180, 182, 184, 186}};
    int confirms = 0;
};

TEST(ColorGradientForm, AModeSwitchAppliesAfterTheDelayAndTheGroupsFollow)
{
    ShownForm f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    EXPECT_EQ(f.form.windowTitle(), "Color Settings");
    EXPECT_TRUE(f.child<QGroupBox>("ColGradGroup")->isVisible());
    EXPECT_FALSE(f.child<QGroupBox>("TwoColGroup")->isVisible());
    SaveWidgetShot(f.form, QStringLiteral("color-settings-gradient"));

    f.child<QComboBox>("CDispMode")->setCurrentIndex(pcmThreeColors);
    EXPECT_TRUE(f.child<QGroupBox>("ThreeColGroup")->isVisible());
    EXPECT_TRUE(f.form.ConfirmDelay().isActive());
    EXPECT_EQ(f.confirms, 0);
    // The delay runs out.
    QMetaObject::invokeMethod(&f.form.ConfirmDelay(), [&] { f.form.ConfirmDelay().stop(); });
    // Called by hand in place of the timer's timeout. The timer was stopped first, so it cannot
    // add a second confirm and the count is exactly 1.
    f.form.Rule().ConfirmDue();
    EXPECT_EQ(f.confirms, 1);
    EXPECT_EQ(f.form.GetSettings().Mode, pcmThreeColors);
    SaveWidgetShot(f.form, QStringLiteral("color-settings-three"));
}

TEST(ColorGradientForm, RainbowAndAutoScaleThroughTheirBoxes)
{
    ShownForm f;
    auto* rainbow = f.child<QCheckBox>("RainbowCheck");
    auto* start = f.child<QComboBox>("StartColorG");
    const QVariant before = start->currentData();
    QTest::mouseClick(rainbow, Qt::LeftButton);
    EXPECT_FALSE(start->isEnabled());
    QTest::mouseClick(rainbow, Qt::LeftButton);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->currentData(), before);

    auto* autoScale = f.child<QCheckBox>("AutoScaleG");
    // The clicks below toggle, so the starting state has to be known: the first switches auto
    // scale off, the second on again.
    ASSERT_TRUE(autoScale->isChecked());
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_TRUE(f.child<QLineEdit>("StartValueG")->isEnabled());
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_FALSE(f.child<QLineEdit>("StartValueG")->isEnabled());
    f.form.Rule().ConfirmDue();
    // With auto scale on again the range is that of the data limits set in ShownForm, 5 and 95.
    EXPECT_EQ(f.form.GetSettings().StartValG, 5);
    EXPECT_EQ(f.form.GetSettings().EndValG, 95);
}

TEST(ColorGradientForm, InvalidValuesKeepItOpenUntilCorrected)
{
    ShownForm f;
    f.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    // Tab follows the layout: the mode first, the gradient's enabled controls (auto scale is on), then the buttons.
    f.child<QComboBox>("CDispMode")->setFocus();
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << walked.join(",").toStdString();
        walked << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(walked,
        (QStringList {
            "CDispMode", "StartColorG", "EndColorG", "RainbowCheck", "AutoScaleG", "ColorGradientOK", "BHelp"}))
        << walked.join(",").toStdString();

    auto* startValue = f.child<QCheckBox>("AutoScaleG");
    // Switches auto scale off; while it is on, StartValueG is disabled and could not take the
    // focus or the keys.
    QTest::mouseClick(startValue, Qt::LeftButton);
    auto* field = f.child<QLineEdit>("StartValueG");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "abc");
    // Queued before the click, because the message box opens and is answered inside click().
    f.boxes.EnqueueButton(1);
    auto* close = f.child<QPushButton>("ColorGradientOK");
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    close->click();
    ASSERT_EQ(f.boxes.Count(), 1);
    EXPECT_EQ(f.boxes.Last().Caption, "Invalid Values");
    EXPECT_TRUE(f.form.isVisible());
    // Three backspaces remove "abc" and then 7 is typed, so the same button now closes the form
    // and 7 is stored.
    QTest::keyClicks(field, "\b\b\b7");
    close->click();
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.form.GetSettings().StartValG, 7);
}

} // namespace
