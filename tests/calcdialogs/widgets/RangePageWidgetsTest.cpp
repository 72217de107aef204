// The range-based pages as real widgets on the calculation dialog of a 20-cycle run, driven by QTest: the kinetic
// page's options by calculation, scaling and differentiation over their range lists, and the smoothing width field
// with its preview.
#include "calcdialogs/widgets/RangePageWidgets.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/FloatingAvgDialog.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/widgets/CalcPageWidgetFixture.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Opens a 20-cycle run, adds ranges to its chain and shows one range-based page at a time, then
// compares what Apply confirms with the ranges and values entered. The tests add their ranges
// before calling Open, so the lists are filled when the page appears. Confirm callbacks store
// their argument in optional members, which stay empty until an Apply gets through. Range IDs
// count from 0 while the captions count from 1, so the ID 2 is shown as "Range 3".
QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

class RangePageWidgetsTest : public CalcPageWidgetFixture {
protected:
    void SetUp() override { OpenRun(TestRunBuilder(96).Cycles(20).Content("A", "X1", {"A01", "A02"})); }
    void Open(TProcessType type)
    {
        // Registered before the dialog is made, so that it is built with the real pages.
        RegisterRangePageWidgets();
        RecordingRequests events;
        events.KineticCalcConfirmed = [this](const TKinCalcObj& s) { kinetic = s; };
        events.ScalingConfirmed = [this](TRange* range) { scaled = range; };
        events.DifferentiationConfirmed = [this](const TDiffCurveObj& s) { diff = s; };
        events.SmoothingConfirmed = [this](const TSmoothObj& s) { smooth = s; };
        MakeDialog(events);
        controller->ShowDefineCalculations(type, {});
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    }
    void TearDown() override
    {
        controller.reset();
        // The switch is global and one test turns it on; cleared here, it cannot leak into the
        // tests that follow.
        EnableQuantile = false;
        ResetProgramState();
    }
    TRange* Range(int32_t id) { return chain->Ranges().FindByID(id); }

    std::optional<TKinCalcObj> kinetic;
    // An optional around a pointer keeps "the callback did not fire" apart from "it fired with a
    // null range".
    std::optional<TRange*> scaled;
    std::optional<TDiffCurveObj> diff;
    std::optional<TSmoothObj> smooth;
};

} // namespace

TEST_F(RangePageWidgetsTest, KineticOptionsFollowTheCalculationAndApplyFiresThem)
{
    // Switched on before Open, so that the method list is built with the quantile wording checked
    // below.
    EnableQuantile = true;
    chain->AddRange(0, 9);
    Open(tpKineticCalculation);
    auto* method = Find<QComboBox>("CKineticMethod");
    auto* range = Find<QComboBox>("CBRange");
    ASSERT_TRUE(method && range);
    // The placeholder label carries the page's index in its name; it must not show once a real
    // page is in its place.
    EXPECT_FALSE(Find<QLabel>(qPrintable(QStringLiteral("LPlaceholder%1").arg(PageIndexOfType(tpKineticCalculation))))
                     ->isVisible());
    EXPECT_EQ(method->count(), 14);
    EXPECT_EQ(method->itemText(KINID_MEDIAN), "Median / Quantile");
    ASSERT_EQ(range->count(), 1);
    EXPECT_TRUE(range->itemText(0).startsWith("Range 1 "));

    struct Case {
        TKineticCalc Calc;
        bool Threshold, SlopeType, SlopeWidth, Percent;
    };
    // One row per calculation, with the options it is to show. Maximum of slope shows the slope
    // type and the width, while its time variant shows the width alone.
    const Case cases[] = {
        {KINID_SLOPE, false, true, false, false},
        {KINID_TIMETOTHRESH, true, false, false, false},
        {KINID_AVERAGE, false, false, false, false},
        {KINID_MAXSLOPE, false, true, true, false},
        {KINID_TIMETOMAXSLOPE, false, false, true, false},
        {KINID_MEDIAN, false, false, false, true},
    };
    for (const Case& c : cases) {
        // The calculation's ID is used as the list position, so the box's order has to match the
        // enumeration.
        ChooseEntryByKeys(method, c.Calc);
        EXPECT_EQ(Find<QLineEdit>("EThreshold")->isVisible(), c.Threshold) << c.Calc;
        EXPECT_EQ(Find<QComboBox>("CBSlopeType")->isVisible(), c.SlopeType) << c.Calc;
        EXPECT_EQ(Find<QSpinBox>("ESlopeWidth")->isVisible(), c.SlopeWidth) << c.Calc;
        // The choice between rising and falling has no column of its own, because it appears
        // exactly when the slope width does.
        EXPECT_EQ(Find<QGroupBox>("RGIncreaseDecaySelect")->isVisible(), c.SlopeWidth) << c.Calc;
        EXPECT_EQ(Find<QLineEdit>("EPercentForMedian")->isVisible(), c.Percent) << c.Calc;
    }

    // Maximum of slope, width 3 from the keyboard, falling through its accelerator; the slope width is bounded
    // by the range's ten cycles.
    ChooseEntryByKeys(method, KINID_MAXSLOPE);
    SaveWidgetShot(Form(), "kinetic-maxslope");
    auto* width = Find<QSpinBox>("ESlopeWidth");
    EXPECT_EQ(width->maximum(), 10);
    width->setFocus();
    QTest::keyClick(width, Qt::Key_Down);
    EXPECT_EQ(width->value(), 3);
    QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
    // The accelerator clicks in an animation of its own.
    auto* falling = Find<QGroupBox>("RGIncreaseDecaySelect")->findChildren<QRadioButton*>().at(1);
    KIVO_WAIT_TRUE(falling->isChecked());
    auto* slopeType = Find<QComboBox>("CBSlopeType");
    EXPECT_EQ(slopeType->currentText(), "/sec");
    ChooseEntryByKeys(slopeType, 1); // "/min"
    ClickApply();
    ASSERT_TRUE(kinetic);
    EXPECT_EQ(kinetic->KineticCalcTypeID, KINID_MAXSLOPE);
    EXPECT_EQ(kinetic->SlopeWidthValue, 3);
    EXPECT_FALSE(kinetic->RisingValue);
    EXPECT_EQ(kinetic->SlopeType, stMin);
    // The object has to carry the chain's own range, found by its ID, not a copy of it.
    EXPECT_EQ(kinetic->Range, Range(0));

    // Time to threshold with a typed threshold.
    kinetic.reset();
    ChooseEntryByKeys(method, KINID_TIMETOTHRESH);
    auto* threshold = Find<QLineEdit>("EThreshold");
    threshold->setFocus();
    threshold->selectAll();
    QTest::keyClicks(threshold, "12.5");
    SaveWidgetShot(Form(), "kinetic-threshold");
    ClickApply();
    ASSERT_TRUE(kinetic);
    EXPECT_EQ(kinetic->KineticCalcTypeID, KINID_TIMETOTHRESH);
    EXPECT_EQ(kinetic->ThresholdValue, 12.5);
}

TEST_F(RangePageWidgetsTest, ScalingAndDifferentiationListTheirRangesAndFire)
{
    chain->AddRange(4, 4); // Range 1: one cycle
    chain->AddRange(0, 2); // Range 2: three
    chain->AddRange(0, 3); // Range 3: four
    Open(tpScalingCurve);
    auto* scalingRange = Find<QComboBox>("CBCurveScalingRange");
    ASSERT_TRUE(scalingRange);
    // Scaling lists all three ranges, even the one with a single cycle; the minimum of four
    // applies to differentiation only.
    EXPECT_EQ(scalingRange->count(), 3);
    SaveWidgetShot(Form(), "scaling");
    ChooseEntryByKeys(scalingRange, 1);
    ClickApply();
    ASSERT_TRUE(scaled);
    // List entry 1 is the range with ID 1, here cycles 0 to 2.
    EXPECT_EQ(*scaled, Range(1));

    // Differentiation: ranges of four cycles or more; the caption says so; order 2 typed.
    controller->ShowDefineCalculations(tpDiffCurve, {});
    auto* diffRange = Find<QComboBox>("CBCurveDiffRange");
    ASSERT_TRUE(diffRange);
    ASSERT_EQ(diffRange->count(), 1);
    EXPECT_TRUE(diffRange->itemText(0).startsWith("Range 3 "));
    // The label is searched for below the box's own parent, which keeps a label of the same name
    // on another page from being found.
    EXPECT_EQ(diffRange->parentWidget()->findChild<QLabel*>("LRange")->text(),
        "Select &range (only ranges with at least 4 " + CycleWord() + "s are shown):");
    auto* order = Find<QLineEdit>("EDiffGrad");
    QTest::keyClick(&Form(), Qt::Key_O, Qt::AltModifier);
    // Alt+O only moves the focus to the field; the order still has to be typed.
    EXPECT_TRUE(order->hasFocus());
    order->selectAll();
    QTest::keyClicks(order, "2");
    SaveWidgetShot(Form(), "differentiation");
    ClickApply();
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Order, 2);
    // The list has one entry, but its range has the ID 2: the position in a filtered list is not
    // the range's ID.
    EXPECT_EQ(diff->Range, Range(2));

    // A range deleted while the dialog is shown leaves the box.
    chain->Ranges().DeleteRange(Range(2));
    EXPECT_EQ(diffRange->count(), 0);
}

TEST_F(RangePageWidgetsTest, SmoothingWidthHoldsTheFocusWhileWrongAndThePreviewHandsItBack)
{
    chain->AddRange(0, 19); // 20 cycles: widths 3 to 19
    chain->AddRange(0, 5); // 6 cycles: 3 and 5
    Open(tpSmoothCurve);
    auto* width = Find<QLineEdit>("EMovingWidth");
    auto* range = Find<QComboBox>("CBCurveSmoothRange");
    auto* preview = Find<QPushButton>("BPreview");
    ASSERT_TRUE(width && range && preview);
    EXPECT_EQ(itemsOf(range).size(), 2);
    // The first range is selected at the start. Its 20 cycles allow 19 as the largest odd width.
    EXPECT_EQ(Find<QLabel>("LWidthBounds")->text(), "(minimum 3, maximum 19,\nodd numbers only)");
    EXPECT_TRUE(preview->isVisible());
    SaveWidgetShot(Form(), "smoothing");

    struct Entry {
        const char* Typed;
        // An empty text is a third case: the entry is refused without a message box, as with
        // "3.5".
        const char* Message; // nullptr: accepted
        const char* Shown;
    };
    // "4" is refused with a message, "3.5" silently, and "7" is taken as it stands. "25" is
    // accepted too, but the field then shows 19.
    const Entry entries[] = {
        {"4", "Only odd values are allowed", "4"}, {"3.5", "", "3.5"}, {"7", nullptr, "7"},
        {"25", nullptr, "19"}, // held at the maximum
    };
    for (const Entry& e : entries) {
        // Cleared for each entry, so the counts below belong to that entry alone.
        boxes.Clear();
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, e.Typed);
        QTest::keyClick(width, Qt::Key_Tab);
        // A wrong width takes the focus back.
        KIVO_WAIT_EQ(width->hasFocus(), e.Message == nullptr ? false : true);
        EXPECT_EQ(width->text(), e.Shown) << e.Typed;
        if (e.Message && *e.Message) {
            ASSERT_EQ(boxes.Count(), 1) << e.Typed;
            EXPECT_EQ(boxes.Last().Text, e.Message);
        } else {
            EXPECT_EQ(boxes.Count(), 0) << e.Typed;
        }
    }

    // Enter takes the entry and nothing else: no Apply through the default button.
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "15");
    QTest::keyClick(width, Qt::Key_Return);
    // Nothing has been confirmed so far in this test, so an empty optional shows that Enter did
    // not reach Apply.
    EXPECT_FALSE(smooth);
    EXPECT_TRUE(width->hasFocus());

    // The preview opens at the field's width; a slider step down and OK hand the new width back.
    QTest::mouseClick(preview, Qt::LeftButton);
    auto* page = Form().findChild<TCurveSmoothPage*>();
    ASSERT_TRUE(page && page->Preview());
    TFloatingAvgDialog* form = page->Preview();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // Enter has already committed the 15, so the preview starts from it without the field losing
    // the focus first.
    EXPECT_EQ(form->Model().Group().Width(), 15);
    form->Slider()->setFocus();
    QTest::keyClick(form->Slider(), Qt::Key_PageDown);
    const int32_t chosen = form->Model().Group().Width();
    // The size of a page step is left open; it is enough that the width changed. The value is kept
    // to be compared with the field after OK.
    EXPECT_NE(chosen, 15);
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    EXPECT_EQ(width->text(), QString::number(chosen));

    // Another range: the preview goes; the width over 5 falls back to 3.
    const QPointer<TFloatingAvgDialog> old = form;
    // Entry 1 is the six-cycle range, where 3 and 5 are the only widths left.
    ChooseEntryByKeys(range, 1);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(width->text(), "3");
    ClickApply();
    ASSERT_TRUE(smooth);
    // The width applied is the one the field fell back to, not the one chosen in the preview.
    EXPECT_EQ(smooth->AvgWidth, 3);
    EXPECT_EQ(smooth->Range, Range(1));
}
