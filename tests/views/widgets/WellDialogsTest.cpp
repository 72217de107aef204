/*
 * Exercises four well windows by operating their real widgets and reading back what they hand
 * over. The threshold, statistics and wavelength dialogs follow one path: set the data, show,
 * edit, confirm, then compare the callback or getter with the entries. Where the threshold or
 * wavelength dialog refuses an entry, a scripted box records the message and the dialog stays
 * open. The details window is reached through free functions that keep one current instance, so
 * its test covers lifetime as well as the labels shown.
 */
#include "views/widgets/AddWLDialog.h"
#include "views/widgets/WellDetailsWindow.h"
#include "views/widgets/WellScanThresholdDialog.h"
#include "views/widgets/WellStatDialog.h"

#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "model/PlateLayout.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/support/gui/WidgetShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(WellScanThresholdDlg, NothingCheckedSendsAllOffAndAnInvalidEntryStopsTheChecks)
{
    ScopedScriptedMessageBoxes boxes;
    TWellScanThresholdDialog dialog(nullptr, 2100);
    std::vector<TWellScanThresholds> applied;
    dialog.OnThresholdsApplied = [&](const TWellScanThresholds& t) { applied.push_back(t); };
    TWellScanThresholds stored;
    stored.UseAbove = false;
    stored.Above = std::nan("");
    dialog.SetThresholds(stored);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* above = dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEAbove"));
    EXPECT_EQ(above->FloatValue(), 0); // a NaN limit shows 0
    EXPECT_FALSE(above->isEnabled());
    SaveWidgetShot(dialog, QStringLiteral("WellScanThresholdDlg"));

    // Confirming with no box checked still calls the callback once. All three flags are false and
    // all four limits are NaN, so the receiver does not get the 0 that the field displays for an
    // unset limit.
    ASSERT_TRUE(dialog.ThresholdEntriesApplied());
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_FALSE(applied[0].UseBelow || applied[0].UseAbove || applied[0].UseBetween);
    EXPECT_TRUE(std::isnan(applied[0].Below) && std::isnan(applied[0].Above) && std::isnan(applied[0].BetweenStart)
        && std::isnan(applied[0].BetweenStop));

    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("CBBelow"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("CBBetween"))->setChecked(true);
    dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEBelow"))->setText(QStringLiteral("abc"));
    // Below and Between are both checked, but the bad Below entry ends the run: one box, no
    // further callback, and the dialog stays open for a correction.
    EXPECT_FALSE(dialog.ThresholdEntriesApplied());
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Please enter a valid below threshold value!"));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid Threshold..."));
    EXPECT_EQ(applied.size(), 1U);
    EXPECT_TRUE(dialog.isVisible());

    dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEBelow"))->setText(QStringLiteral("2"));
    dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEBetweenStart"))->setText(QStringLiteral("5"));
    dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEBetweenStop"))->setText(QStringLiteral("5"));
    // The interval needs a width: 5 to 5 is refused, while 5 to 7 goes through.
    EXPECT_FALSE(dialog.ThresholdEntriesApplied());
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid Thresholds..."));
    dialog.findChild<TZEPNumberEntryField*>(QStringLiteral("NEBetweenStop"))->setText(QStringLiteral("7"));
    ASSERT_TRUE(dialog.ThresholdEntriesApplied());
    EXPECT_EQ(applied.back().Below, 2);
    EXPECT_EQ(applied.back().BetweenStop, 7);
    // Above stayed unchecked, so it is handed over as NaN even though the other two limits carry
    // numbers.
    EXPECT_TRUE(std::isnan(applied.back().Above));
}

TEST(WellStatDialog, MethodsInOrderAndAChangeOpensOnItsMethod)
{
    TWellStatDialog dialog;
    int confirmed = 0;
    dialog.SetOnConfirm([&](IWellStatDialog&) { ++confirmed; });
    // The processes are bare addresses used as identities. Nothing lives behind them, so the
    // dialog may store, compare and return them but must not dereference them.
    auto* a = reinterpret_cast<TEvaluationProcess*>(0x10);
    auto* b = reinterpret_cast<TEvaluationProcess*>(0x20);
    dialog.SetProcessList({{QStringLiteral("Raw Data"), a}, {QStringLiteral("Blank corrected"), b}});
    dialog.SetProcessList({}); // changes nothing
    dialog.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveWidgetShot(dialog, QStringLiteral("WellStatDialog"));
    QStringList methods;
    for (int i = 0; i < dialog.Methods()->count(); ++i)
        methods << dialog.Methods()->itemText(i);
    EXPECT_EQ(methods,
        (QStringList {"Average", "Standard deviation", "Standard deviation n", "%CV", "%CV n", "Minimum", "Maximum",
            "Median", "Sum"}));
    EXPECT_TRUE(dialog.Inputs()->isEnabled());
    dialog.Inputs()->setCurrentIndex(1);
    // Entries count from 0, so 7 is Median, and input 1 is the second process in the list, b.
    ChooseEntryByKeys(dialog.Methods(), 7);
    dialog.OkButton()->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(dialog.GetMethod(), CALCID_MEDIAN);
    EXPECT_EQ(dialog.GetSelectedProcess(), b);
    // A confirmation disables OK, so the same choice cannot be confirmed twice by clicking again.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.Close();

    // Naming a changed process turns the next showing into an edit: its input is locked, and OK is
    // available at once, without the user picking anything first.
    dialog.SetChangedProcess(a);
    dialog.SetProcessList({{QStringLiteral("Raw Data"), a}});
    dialog.Show();
    dialog.SelectMethod(CALCID_CV);
    EXPECT_EQ(dialog.Methods()->currentText(), QStringLiteral("%CV"));
    EXPECT_FALSE(dialog.Inputs()->isEnabled());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.GetMethod(), CALCID_CV);
    EXPECT_EQ(dialog.GetSelectedProcess(), a);
}

class AddWLFormTest : public ::testing::Test {
protected:
    // The wavelength limits are globals shared by the whole test program. The old values are kept
    // here and put back in TearDown, otherwise later tests would run with 180 to 1200.
    void SetUp() override
    {
        m_min = std::exchange(MinimumWavelength, 180);
        m_max = std::exchange(MaximumWavelength, 1200);
    }
    void TearDown() override
    {
        MinimumWavelength = m_min;
        MaximumWavelength = m_max;
    }

private:
    int m_min = 0;
    int m_max = 0;
};

TEST_F(AddWLFormTest, MiddleProposedInvalidEntryRefusedAndCancelEmpty)
{
    ScopedScriptedMessageBoxes boxes;
    TAddWLDialog form;
    form.SetRange(200, 1000);
    form.SelectMax();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    SaveWidgetShot(form, QStringLiteral("AddWLForm"));
    EXPECT_FALSE(form.Entry()->isEnabled());
    form.findChild<QRadioButton*>(QStringLiteral("RGWaveLength2"))->click();
    EXPECT_TRUE(form.Entry()->isEnabled());
    // The proposal is the middle of the range: (200 + 1000) / 2 = 600.
    EXPECT_EQ(form.Entry()->IntValue(), 600);

    form.Entry()->setText(QStringLiteral("abc"));
    // Text that is no number is refused: the entry is emptied and the form stays open, so the user
    // can type again.
    EXPECT_FALSE(form.OkClicked());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Invalid Wavelength"));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Wavelenght Validation Error"));
    EXPECT_TRUE(form.Entry()->text().isEmpty());
    EXPECT_TRUE(form.isVisible());

    form.Entry()->setText(QStringLiteral("5000"));
    // A number out of range is accepted but limited: 5000 becomes 1000, the end set by SetRange
    // and not the global maximum of 1200.
    EXPECT_TRUE(form.OkClicked());
    EXPECT_EQ(form.Selection(), QStringLiteral("1000"));

    form.show();
    form.findChild<QRadioButton*>(QStringLiteral("RGWaveLength3"))->click();
    EXPECT_TRUE(form.OkClicked());
    EXPECT_EQ(form.Selection(), QStringLiteral("allMinIdx"));
    form.show();
    form.findChild<QPushButton*>(QStringLiteral("BCancel"))->click();
    // Cancel wipes the selection left by the previous confirmation, so an empty string means that
    // nothing was chosen.
    EXPECT_TRUE(form.Selection().isEmpty());
}

TEST(WellDetailsWindow, GroupsFollowTheWellAndOneWindowAtATime)
{
    // The plate takes ownership of its groups and wells, and the group of its content. The raw
    // pointers returned by the Add methods stay usable only as long as the plate lives.
    TPlate plate(QStringLiteral("P"), 96);
    TGroup* group = plate.AddGroup(std::make_unique<TGroup>(QStringLiteral("G1"), &plate));
    plate.AddGroup(std::make_unique<TGroup>(QStringLiteral("G2"), &plate));
    TContent* standard
        = group->AddContent(std::make_unique<TContent>(QStringLiteral("S12"), 2.5, QStringLiteral("ng/ml"), 4));
    TWell* b3 = plate.AddWell(std::make_unique<TWell>(QStringLiteral("B3")));
    b3->SetGroup(group);
    standard->AddWell(b3);
    b3->AddInjection(std::make_unique<TInjection>(0, 20, 2, 30, 1, 10));
    // C3 gets neither group nor content, which is why its window later reads "unused".
    TWell* c3 = plate.AddWell(std::make_unique<TWell>(QStringLiteral("C3")));
    TRows rows;
    rows.AddRow(clBlack, true);
    rows.SetCaption(0, QStringLiteral("Raw Data (a caption long enough to wrap in its label)"));
    ScriptedPlateDataSource source;
    source.Value = [](int32_t, int32_t) { return QVariant(1.5); };

    // The last two arguments are the number of cycles and the current one counted from 0, so 3 and
    // 1 read "2 of 3". With a single cycle, as for C3 below, the label is hidden.
    ShowWellDetailsWindow(b3, &rows, &plate, &source, 3, 1);
    // A QPointer becomes null when its window is destroyed, so the check below can detect the
    // deletion; a raw pointer would dangle.
    QPointer<TFWellDetailsWindow> first = WellDetailsWindow();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    SaveWidgetShot(*first, QStringLiteral("WellDetails"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Details of Well B3"));
    EXPECT_TRUE(first->Label(QStringLiteral("LGroupTitle"))->isVisible());
    EXPECT_FALSE(first->Label(QStringLiteral("LSampleIDTitle"))->isVisible());
    EXPECT_TRUE(first->Label(QStringLiteral("LConc"))->isVisible());
    EXPECT_TRUE(first->Label(QStringLiteral("LDilution"))->isVisible());
    EXPECT_TRUE(first->InjectionGroup()->isVisible());
    EXPECT_EQ(first->Injections()->rowCount(), 1);
    EXPECT_EQ(first->Label(QStringLiteral("LCycle"))->text(), QStringLiteral("2 of 3"));
    EXPECT_TRUE(first->Label(QStringLiteral("LRow1"))->isVisible());
    EXPECT_FALSE(first->Label(QStringLiteral("LRow2"))->isVisible());

    ShowWellDetailsWindow(c3, &rows, &plate, &source, 1, 0);
    QTest::qWait(0);
    // Processing events does not by itself deliver deferred deletions outside a running event
    // loop, so they are flushed here before the first window is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    TFWellDetailsWindow* second = WellDetailsWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->InjectionGroup()->isVisible());
    EXPECT_FALSE(second->Label(QStringLiteral("LCycle"))->isVisible());
    EXPECT_EQ(second->Label(QStringLiteral("LContent"))->text(), QStringLiteral("unused"));
    CloseWellDetailsWindow();
    EXPECT_EQ(WellDetailsWindow(), nullptr);
}

} // namespace
