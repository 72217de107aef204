// The reference-based pages as real widgets on the calculation dialog, driven by QTest: the assay quality page with
// typed references, the validation rows in their scroll area, the data calculation page's two input slots.
#include "calcdialogs/widgets/ReferencePageWidgets.h"
#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "model/CalcObjects.h"
#include "tests/calcdialogs/widgets/CalcPageWidgetFixture.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/EngineTestRuns.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test opens a run through Open, shows one page with ShowDefineCalculations and reads back
// what Apply confirmed. The three optionals stay empty until their event fires, so an empty one
// after Apply means that the page refused its input.
class ReferencePageWidgetsTest : public CalcPageWidgetFixture {
protected:
    void Open(const TestRunBuilder& run)
    {
        OpenRun(run);
        // The page widgets are registered before the dialog is made, so they are known by the time
        // it builds a page.
        RegisterReferencePageWidgets();
        RecordingRequests events;
        events.QualityCalcConfirmed = [this](const TQualityCalcObj& s) { quality = s; };
        events.GoodBadConfirmed = [this](const TGoodBadCalcObj& s) { goodBad = s; };
        // The settings are copied and the input processes are read from the current page inside
        // the same callback, so both belong to one confirmation.
        events.TableCalcConfirmed = [this](const TTableCalcObj& s) {
            TProcessPageController* page = controller->CurrentPage();
            table = s;
            inputs = {page->InputProcess(1), page->InputProcess(2)};
        };
        MakeDialog(events);
    }
    void TearDown() override
    {
        // The controller is destroyed before the program state is reset, so it does not outlive
        // the state it was made with.
        controller.reset();
        ResetProgramState();
    }
    // Typed into a line edit or an editable box, then Tab.
    static void TypeInto(QWidget* widget, const char* text)
    {
        widget->setFocus();
        auto* edit = qobject_cast<QLineEdit*>(widget);
        // A combo box is typed into through its inner line edit, which exists only while the box
        // is editable. For a box that is not editable lineEdit() is null and the assertion below
        // ends this helper, while the calling test goes on.
        if (auto* box = qobject_cast<QComboBox*>(widget))
            edit = box->lineEdit();
        ASSERT_TRUE(edit);
        // Selecting everything makes the keys replace the old text: typing 10 over 100 leaves 10,
        // not 10010.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Tab takes the focus away, which makes the line edit report its editing as finished.
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    std::optional<TQualityCalcObj> quality;
    std::optional<TGoodBadCalcObj> goodBad;
    std::optional<TTableCalcObj> table;
    std::pair<TEvaluationProcess*, TEvaluationProcess*> inputs;
};

// P1 and N1 occur in both groups, so a reference has to carry its group, as in "P1 A"; X1 exists
// in group A alone. The two channels give the validation page its second row and the data
// calculation page a choice of channels.
TestRunBuilder ControlsInTwoGroups()
{
    return TestRunBuilder(96)
        .Channels(2)
        .Content("A", "P1", {"A01"})
        .Content("A", "N1", {"A02"})
        .Content("A", "X1", {"A03"})
        .Content("B", "P1", {"B01"})
        .Content("B", "N1", {"B02"});
}

} // namespace

TEST_F(ReferencePageWidgetsTest, QualityPageTakesContentsAndTypedValues)
{
    Open(ControlsInTwoGroups());
    controller->ShowDefineCalculations(tpQuality, {});
    // Focus changes and typed keys need an active window, so the test ends here if the window does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    auto* method = Find<QComboBox>("CBQualityMethod");
    auto* base1 = Find<QComboBox>("CBBase1");
    auto* base2 = Find<QComboBox>("CBBase2");
    ASSERT_TRUE(method && base1 && base2);
    EXPECT_EQ(Find<QGroupBox>("GBQuality")->title(), " Assay Quality Calculations ");
    EXPECT_TRUE(base1->currentText().startsWith("P1"));
    EXPECT_TRUE(base2->currentText().startsWith("N1"));
    EXPECT_TRUE(Find<QGroupBox>("RGQGroupHandling")->isVisible());
    EXPECT_FALSE(Find<QLabel>("IFormula")->pixmap().isNull());
    KIVO_WAIT_EQ(base1->geometry().left(), QualityPercentLeft);
    EXPECT_GE(base1->width(), 195); // wider only where the font needs it
    SaveWidgetShot(Form(), "quality-zprime");

    // The keyboard reaches the input box as slot 1 and the second reference by its accelerator.
    Find<QComboBox>("CBQualityBase")->setFocus();
    EXPECT_EQ(controller->CurrentPage()->InputSlot(), 1);
    ClickApply();
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->Base1, "P1 A");
    EXPECT_EQ(quality->Base2, "N1 A");

    // Percentage calculation: typed references beside the percent fields.
    quality.reset();
    // Entry 3 is the percentage method. It moves the reference boxes 30 to the right and takes 30
    // off their least width, from 195 to 165, so the right edge stays where it was.
    ChooseEntryByKeys(method, 3);
    EXPECT_TRUE(base1->isEditable());
    EXPECT_TRUE(Find<QLineEdit>("Percent100")->isVisible());
    KIVO_WAIT_EQ(base1->geometry().left(), QualityPercentLeft + 30);
    EXPECT_GE(base1->width(), 165);
    KIVO_WAIT_EQ(base2->geometry(), QRect(base1->x(), base2->y(), base1->width(), base1->height()));
    // Typed numbers take the place of contents: Base1 comes back empty, and 1500 and 10 arrive as
    // the fixed values. Percent100 is left untouched and yields 100, while Percent0 is typed as 0.
    TypeInto(base1, "1500");
    TypeInto(base2, "10");
    TypeInto(Find<QLineEdit>("Percent0"), "0");
    SaveWidgetShot(Form(), "quality-percentage");
    ClickApply();
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->QCalcTypeID, QCCALCID_PERCENTRATIO);
    EXPECT_EQ(quality->Base1, "");
    EXPECT_EQ(quality->Fix100Val, 1500);
    EXPECT_EQ(quality->Fix0Val, 10);
    EXPECT_EQ(quality->P100Val, 100);
    EXPECT_EQ(quality->P0Val, 0);

    // A typed text that is no number: the message, nothing fired.
    quality.reset();
    TypeInto(base1, "abc");
    ClickApply();
    EXPECT_FALSE(quality);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Please insert a valid 100% value or select a content that defines the 100% value!");
}

TEST_F(ReferencePageWidgetsTest, ValidationRowsInTheScrollArea)
{
    Open(ControlsInTwoGroups());
    controller->ShowDefineCalculations(tpGoodBad, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    auto* mode = Find<QComboBox>("CBMode");
    auto* scroll = Find<QScrollArea>("SBThresholds");
    ASSERT_TRUE(mode && scroll);
    // One row per channel, at its place.
    auto* row2 = Find<QComboBox>("CBThreshold1_2");
    ASSERT_TRUE(row2);
    // Also past the combo box's own deferred resize after its entries changed.
    KIVO_WAIT_EQ(row2->geometry(), QRect(203, 24, 128, 21));
    KIVO_WAIT_EQ(Find<QComboBox>("CBLowerText")->width(), 110);
    EXPECT_TRUE(Find<QLabel>("WLLabel2")->text().endsWith(" / B"));
    // The first mode works with one threshold per row, so the second threshold box and the text
    // for unknown stay hidden. The mode chosen further down shows the second box and widens the
    // scroll area by 200, from 389 to 589.
    EXPECT_FALSE(Find<QComboBox>("CBThreshold2_1")->isVisible());
    KIVO_WAIT_EQ(scroll->width(), 389);
    EXPECT_FALSE(Find<QComboBox>("CBUnknownText")->isVisible());
    KIVO_WAIT_EQ(Find<QComboBox>("CBUpperText")->x(), UnknownTextLeft);
    SaveWidgetShot(Form(), "validations-goodbad");

    ChooseEntryByKeys(mode, 1);
    EXPECT_TRUE(Find<QComboBox>("CBThreshold2_1")->isVisible());
    KIVO_WAIT_EQ(scroll->width(), 589);
    KIVO_WAIT_EQ(Find<QComboBox>("CBUpperText")->x(), 485);
    KIVO_WAIT_EQ(Find<QLabel>("LHigherTH")->x(), 410);
    SaveWidgetShot(Form(), "validations-unknown");

    // The keyboard walks the rows in order; a content chosen, a value and a percentage typed.
    QWidget* focus = Find<QLineEdit>("PercentEdit1_1");
    QStringList walked;
    // The focus chain also holds widgets that Tab skips, hence the filter on the focus policy. The
    // chain is a ring, so the count of five is what ends the loop, not a null pointer.
    for (; focus && walked.size() < 5; focus = focus->nextInFocusChain())
        if (focus->focusPolicy() & Qt::TabFocus)
            walked << focus->objectName();
    EXPECT_EQ(walked.mid(0, 5),
        QStringList({"PercentEdit1_1", "CBThreshold1_1", "PercentEdit2_1", "CBThreshold2_1", "PercentEdit1_2"}));
    ChooseEntryByKeys(Find<QComboBox>("CBThreshold1_1"), 1);
    // In these names the first digit is the threshold and the second the row, counted from 1, so
    // CBThreshold2_2 ends up in Thresholds2[1].
    TypeInto(Find<QComboBox>("CBThreshold2_2"), "33.5");
    TypeInto(Find<QLineEdit>("PercentEdit2_2"), "60");
    TypeInto(Find<QComboBox>("CBUpperText"), "pass");
    ChooseEntryByKeys(Find<QComboBox>("CBLowerColor"), 4);
    ClickApply();
    ASSERT_TRUE(goodBad);
    EXPECT_EQ(goodBad->GoodBadTypeID, gbGoodBadUnknown);
    // A threshold taken from a content has NaN as its value. That needs isnan, because NaN
    // compares unequal even to itself.
    EXPECT_TRUE(std::isnan(goodBad->Thresholds1[0].Value));
    EXPECT_FALSE(goodBad->Thresholds1[0].BaseContent.isEmpty());
    EXPECT_EQ(goodBad->Thresholds2[1].Value, 33.5);
    EXPECT_EQ(goodBad->Thresholds2[1].Percent, 60);
    EXPECT_EQ(goodBad->UpperText, "pass");
    EXPECT_EQ(goodBad->LowerColor, 0x0000FFu);
}

TEST_F(ReferencePageWidgetsTest, TableCalcPageTwoSlots)
{
    Open(ControlsInTwoGroups());
    controller->ShowDefineCalculations(tpTableCalculation, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    auto* first = Find<QComboBox>("CDataCalcBase1");
    auto* second = Find<QComboBox>("CDataCalcBase2");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Find<QLineEdit>("EDataCalcFactor")->isVisible());
    EXPECT_TRUE(Find<QLabel>("LDataCalcChr1")->isVisible());
    // Entering a box by keyboard makes it the active slot.
    second->setFocus();
    EXPECT_EQ(controller->CurrentPage()->InputSlot(), 2);
    first->setFocus();
    EXPECT_EQ(controller->CurrentPage()->InputSlot(), 1);
    // Entry 1 is chosen in both boxes and both resolve to the raw data process, so the two inputs
    // differ in their channel alone.
    ChooseEntryByKeys(first, 1);
    ChooseEntryByKeys(second, 1);
    auto* chr1 = Find<QComboBox>("CDataCalcChr1");
    auto* chr2 = Find<QComboBox>("CDataCalcChr2");
    EXPECT_TRUE(chr1->isVisible());
    // The channel boxes stand on different entries, 1 and 2, without being touched. They come back
    // as the filters A and B.
    EXPECT_EQ(chr1->currentIndex(), 1);
    EXPECT_EQ(chr2->currentIndex(), 2);
    TypeInto(Find<QLineEdit>("EDataCalcFactor"), "2.5");
    SaveWidgetShot(Form(), "datacalc");
    ClickApply();
    ASSERT_TRUE(table);
    // No operation was picked in this test, so division is what the page starts with.
    EXPECT_EQ(table->TableCalcTypeID, RGCALCID_DIV);
    EXPECT_EQ(table->Channel1Filter, "A");
    EXPECT_EQ(table->Channel2Filter, "B");
    EXPECT_EQ(table->RatioFactor, 2.5);
    EXPECT_EQ(inputs.first, chain->GetRawDataProcess());
    EXPECT_EQ(inputs.second, chain->GetRawDataProcess());
}
