// The number format, axis and curves dialogs offscreen, driven through their controls and the curve controllers'
// dialog hook, with scripted message boxes.
#include "charts/widgets/ChartDialogs.h"
#include "charts/ChartDialogHook.h"
#include "charts/ChartsFactory.h"
#include "charts/widgets/AxisSettingsDialog.h"
#include "charts/widgets/ChartsWidgets.h"
#include "charts/widgets/CurvesSettingsDialog.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/ZEPCommonDialog.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "tests/charts/widgets/CurveTestController.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The controls the Tab key reaches from the first, by object name.
QStringList tabOrder(QWidget* first, int count)
{
    // Keys go to the window's focusWidget(), the child that last took focus inside that window, so
    // the walk does not depend on the window being active. A control that is disabled or hidden is
    // passed over by Tab and is therefore missing from the returned list.
    QWidget* window = first->window();
    first->setFocus(Qt::TabFocusReason);
    QStringList names {first->objectName()};
    // The first control counts towards count, so 8 means seven Tab presses. If the focus is lost,
    // an empty name is added and the loop ends, which gives a list that differs from the expected
    // one instead of a null access.
    for (int i = 1; i < count && window->focusWidget(); ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        names << (window->focusWidget() ? window->focusWidget()->objectName() : QString());
    }
    return names;
}

// A typed entry, finished as leaving the field finishes it.
void enter(TZEPNumberEntryField* field, const QString& text)
{
    field->setText(text);
    // EditValueChanged is sent by hand because the field never really loses focus here. It is sent
    // only when ValidateEntry accepts the text, so a refused entry does not reach the listeners.
    if (field->ValidateEntry())
        Q_EMIT field->EditValueChanged();
}

// Base fixture for all dialog tests. Number formats and program state are shared by the whole
// process, so they are reset around each test, and a test may change them freely.
class ChartDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        InstallChartsWidgets();
    }
    void TearDown() override
    {
        // Dialogs are closed first and pending events handled next, while the fixture and its
        // scripted boxes still exist. The formats are reset last, so nothing a closing dialog
        // stores can reach the following test.
        GetChartDialogHook()->CloseChartDialogs();
        QCoreApplication::processEvents();
        InitNumberFormats();
    }

    // As a fixture member it is in place before SetUp and stays until after TearDown, so message
    // boxes raised while dialogs close are captured too. Tests read the number of boxes with
    // Count() and the newest one with Last().
    ScopedScriptedMessageBoxes boxes;
};

// Number format settings.

class FormatSettings : public ChartDialogs {
protected:
    // The separator and both callbacks are set before ShowDialog, so they already hold when the
    // form fills its controls. The callbacks capture the fixture, and a test may call this more
    // than once: the counters then add up over all showings.
    TFormatSettingsDialog* show(QChar systemSeparator = QLatin1Char(','))
    {
        TFormatSettingsDialog* form = FormatSettingsForm();
        form->SystemSeparator = systemSeparator;
        form->OnFormatOptionsChanged = [this] { ++optionsChanged; };
        form->OnCloseDlg = [this] { ++closed; };
        form->ShowDialog();
        return form;
    }
    void TearDown() override
    {
        // A form left open by a failed test is rejected here, while the counters its callbacks
        // write to are still alive.
        if (FormatSettingsForm()->isVisible())
            FormatSettingsForm()->reject();
        ChartDialogs::TearDown();
    }
    // Counts the closings that really changed the options, whereas closed counts every end of the
    // dialog, including Cancel. Neither is reset between two showings within one test.
    int optionsChanged = 0;
    int closed = 0;
};

TEST_F(FormatSettings, TheSeparatorChoiceAndTheHintsFollowTheLocaleAndTheExponents)
{
    TFormatSettingsDialog* form = show(QLatin1Char('.'));
    // With a point as the system separator there is nothing to choose, so the combo box is off.
    // With a comma the user can pick between comma and point.
    EXPECT_FALSE(form->CBNumberFormat->isEnabled());
    form->reject();
    form = show(QLatin1Char(','));
    EXPECT_TRUE(form->CBNumberFormat->isEnabled());
    EXPECT_EQ(form->LDecSep->text(), QStringLiteral("(Decimal separator: , )"));
    ASSERT_EQ(form->Rows.size(), 17u);
    EXPECT_EQ(form->Rows[2]->Name->text(), QStringLiteral("Absorbance Values in OD"));
    enter(form->MENumPreDigits, QStringLiteral("3"));
    enter(form->MENumAfterDigits, QStringLiteral("4"));
    // The limits are powers of ten from the two digit counts: 3 digits before the separator give
    // 10^3 = 1000, and 4 after it give 10^-4 = 0.0001. The hint is written with the separator
    // currently chosen, so it reads 0,0001 until index 1 selects the point.
    EXPECT_EQ(form->LMax->text(), QStringLiteral("[= 1000]"));
    EXPECT_EQ(form->LMin->text(), QStringLiteral("[= 0,0001]"));
    form->CBNumberFormat->setCurrentIndex(1);
    EXPECT_EQ(form->LDecSep->text(), QStringLiteral("(Decimal separator: . )"));
    EXPECT_TRUE(form->LHintSwitch->text().endsWith(QStringLiteral("between 0 and 0.0001")));
    SaveWidgetShot(*form, QStringLiteral("FormatSettingsForm"));

    // Scientific rows offer no digits or check boxes.
    EXPECT_TRUE(form->Rows[0]->Fixed->isEnabled());
    form->Rows[0]->Representation->setCurrentIndex(1);
    EXPECT_FALSE(form->Rows[0]->Fixed->isEnabled());
    EXPECT_FALSE(form->Rows[0]->Digits->isEnabled());
    EXPECT_FALSE(form->Rows[0]->Switch->isEnabled());
}

TEST_F(FormatSettings, ARowResetWithDefaultIsNoChange)
{
    TFormatSettingsDialog* form = show();
    // Two edits that cancel each other out: the check box is flipped, then the row's default
    // button restores it. The form must judge the final values and not the fact of editing, so the
    // close is counted but no change is reported.
    form->Rows[1]->Switch->setChecked(!form->Rows[1]->Switch->isChecked());
    form->Rows[1]->BDefault->click();
    form->BClose->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(optionsChanged, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(StandardFormats()[1].UserDefined);

    form = show();
    // The same row now gets a real change. The row index is also the index in StandardFormats(),
    // and the entry at 1 is the one that GetCurrentNumberFormat returns for vFP.
    enter(form->Rows[1]->Digits, QStringLiteral("5"));
    form->BClose->click();
    EXPECT_EQ(optionsChanged, 1);
    EXPECT_TRUE(StandardFormats()[1].UserDefined);
    EXPECT_EQ(GetCurrentNumberFormat(vFP).Digits, 5);
}

TEST_F(FormatSettings, AMissingTimeSeparatorKeepsTheDialogAndTheManagerAsTheyWere)
{
    TNumberFormatOptions options = GetNumberFormatOptions();
    // The value 2 makes the form open with RBFormat checked, the choice under which an empty time
    // separator is refused. It has to be stored before show(), because the form loads the options
    // when it opens.
    options.KinTimesAllwaysInSec = 2;
    SetNumberFormatOptions(options);
    TFormatSettingsDialog* form = show();
    EXPECT_TRUE(form->RBFormat->isChecked());
    // A valid edit made next to the invalid one. The manager still reports 6 afterwards, which
    // proves that the check runs before anything is stored and that no half of the input gets
    // through.
    enter(form->MENumPreDigits, QStringLiteral("3"));
    form->TETimeSep->clear();
    form->BClose->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Missing Time Separator"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 6);
    EXPECT_EQ(optionsChanged, 0);
    EXPECT_EQ(closed, 0);
}

TEST_F(FormatSettings, ResetAllReachesTheManagerOnlyThroughOk)
{
    // Start from values other than the defaults, 4 digits and separator mode 1, so that a reset to
    // 6 and 0 can be told apart from a reset that did nothing.
    TNumberFormatOptions options = GetNumberFormatOptions();
    options.MaxPreDecDigits = 4;
    SetNumberFormatOptions(options);
    SetDecimalSeparatorMode(1);

    TFormatSettingsDialog* form = show();
    // The reset fills only the controls: they show 6 and index 0 while the manager keeps 4 and 1.
    // Cancel then drops the shown values, yet still counts as a closing.
    form->BResetAll->click();
    EXPECT_EQ(form->MENumPreDigits->IntValue(), 6);
    EXPECT_EQ(form->CBNumberFormat->currentIndex(), 0);
    form->BCancel->click();
    EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 4);
    EXPECT_EQ(GetDecimalSeparatorMode(), 1);
    EXPECT_EQ(optionsChanged, 0);
    EXPECT_EQ(closed, 1);

    // Showing the form again reloads it from the manager, so the reset has to be repeated. This
    // time BClose, which acts as OK, writes the values and reports one change.
    form = show();
    form->BResetAll->click();
    form->BClose->click();
    EXPECT_EQ(optionsChanged, 1);
    EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 6);
    EXPECT_EQ(GetDecimalSeparatorMode(), 0);
}

TEST_F(FormatSettings, TheKeyboardReachesEveryControlInOrder)
{
    TFormatSettingsDialog* form = show();
    // Eight stops take in the options at the top and the whole first row. The default button is
    // the only one of these whose object name carries the row number, here 0.
    const QStringList order = tabOrder(form->CBNumberFormat, 8);
    EXPECT_EQ(order,
        (QStringList {"CBNumberFormat", "MENumPreDigits", "MENumAfterDigits", "Representation", "Digits", "Fixed",
            "Switch", "BDefault0"}))
        << order.join(QLatin1Char(',')).toStdString();
    form->activateWindow();
    // Qt fires mnemonics such as Alt+C only in the active window, so the key must wait for
    // activation. The button is then clicked with a short animation, which is why the closing is
    // waited for and not checked at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_C, Qt::AltModifier);
    KIVO_WAIT_TRUE(!form->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(ChartDialogs, TheAdvancedTimeDialogSaysSecondOrSecondsAndStoresItsLimits)
{
    // The QPointer turns null when the dialog is deleted, which lets the end of the test prove
    // that closing also frees it.
    QPointer<TFAdvancedKinSettingsDialog> dialog = ShowAdvancedKinSettings(nullptr, false);
    EXPECT_EQ(dialog->LMinuteLimit->text(), QStringLiteral("300 seconds and"));
    // A limit of 1 is the one value that needs the singular, so the label changes from "300
    // seconds and" to "1 second and". The hour limit keeps its 18000 seconds, as only the edited
    // field's label follows.
    enter(dialog->NEMinuteBorder, QStringLiteral("1"));
    EXPECT_EQ(dialog->LMinuteLimit->text(), QStringLiteral("1 second and"));
    EXPECT_EQ(dialog->LHourLimit->text(), QStringLiteral("18000 seconds"));
    EXPECT_EQ(tabOrder(dialog->NESecondBorder, 6),
        (QStringList {"NESecondBorder", "NEMinuteBorder", "NEHourBorder", "BClose", "BCancel", "BHelp"}));
    SaveWidgetShot(*dialog, QStringLiteral("AdvancedKinSettings"));
    dialog->BClose->click();
    // A deferred deletion is not carried out by plain event processing outside a running event
    // loop, so it has to be asked for by its event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(GetNumberFormatOptions().KinTimesLowerBorder, 1);
}

TEST_F(ChartDialogs, TheOneFormatDialogShowsWhenTheStandardIsUsed)
{
    std::vector<std::pair<bool, TNumberFormatRec>> applied;
    auto* dialog = new TNumberSettingsDialog(nullptr);
    QPointer<TNumberSettingsDialog> alive(dialog);
    // Each call is recorded with its keep flag. The flag is true when BOK hands over a format and
    // false when BCancel ends the dialog and the caller should go back to what it had.
    dialog->OnApply = [&](bool keep, const TNumberFormatRec& format) { applied.emplace_back(keep, format); };
    const TNumberFormatRec standard {vOd, false, 3, tnGeneral, false};
    // The same record is passed as current format and as standard, so the dialog starts out as
    // defaulted: the label shows and BDefault is off. One click on CBFixDigit makes the two differ
    // and turns both states round.
    dialog->SetFormat(standard, standard, QStringLiteral("A01 Format Settings"));
    dialog->show();
    EXPECT_EQ(dialog->GBFormat->title(), QStringLiteral(" A01 Format Settings "));
    EXPECT_TRUE(dialog->LDefaulted->isVisible());
    EXPECT_FALSE(dialog->BDefault->isEnabled());
    dialog->CBFixDigit->click();
    EXPECT_FALSE(dialog->LDefaulted->isVisible());
    EXPECT_TRUE(dialog->BDefault->isEnabled());
    dialog->BDefault->click();
    EXPECT_TRUE(dialog->LDefaulted->isVisible());

    // The accepted range is 0 to 6, so 9 is refused during validation and raises exactly one box.
    enter(dialog->EDigits, QStringLiteral("9"));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Invalid digits!"));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Please enter a integer number between 0 and 6"));

    dialog->RBScientific->click();
    EXPECT_FALSE(dialog->EDigits->isEnabled());
    // EDigits is off in scientific mode, so Tab goes from the radio button straight to the
    // buttons.
    EXPECT_EQ(tabOrder(dialog->RBScientific, 6),
        (QStringList {"RBScientific", "BDefault", "BStandards", "BOK", "BCancel", "BHelp"}));
    SaveWidgetShot(*dialog, QStringLiteral("NumberSettingsDlg"));
    dialog->BOK->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied[0].first);
    EXPECT_EQ(applied[0].second.Format, tnScience);
    // BOK left the dialog in place, so BCancel can still deliver a second call. Only after this
    // does the deferred deletion free the dialog, which has no parent to do so.
    dialog->BCancel->click();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_FALSE(applied[1].first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ChartDialogs, TheFactoryHandsOutTheFormatDialogs)
{
    IChartsFactory* charts = GetChartsFactory();
    int closedCount = 0;
    // The factory returns an interface, but the form behind it is the same one that
    // FormatSettingsForm() gives, so the test can press its buttons directly. The closing callback
    // runs on Cancel too.
    charts->GetFormatSettingsDialog()->ShowModalDialog([&] { ++closedCount; }, {});
    EXPECT_TRUE(FormatSettingsForm()->isVisible());
    FormatSettingsForm()->BCancel->click();
    EXPECT_EQ(closedCount, 1);

    auto numbers = charts->CreateNumberSettingsDialog();
    std::vector<bool> kept;
    // The arguments come in the opposite order to the dialog's own OnApply: first the format, then
    // keep.
    numbers->SetCallbacks([&](const TNumberFormatRec&, bool keep) { kept.push_back(keep); }, {});
    const TNumberFormatRec standard {vOd, false, 3, tnGeneral, false};
    numbers->SetFormat(standard, standard, QStringLiteral("B02 Format Settings"));
    numbers->ShowDialog();
    // Modeless: the main window stays usable beside it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(numbers->IsShown());
    TNumberSettingsDialog* dialog = nullptr;
    // The interface does not give access to its widget, so the dialog is looked for among the
    // top-level windows. The visibility test passes over hidden dialogs of the same type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TNumberSettingsDialog*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    dialog->BOK->click();
    dialog->BCancel->click();
    EXPECT_EQ(kept, (std::vector<bool> {true, false}));
    // Made again for the next use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog used before is gone by now, so this call must cope without it. Nothing is checked
    // afterwards; getting through the call is the test.
    numbers->SetFormat(standard, standard, QString());
}

// Axis settings on a test chart.

class AxisDialog : public ChartDialogs {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the chart widgets that the chart and its
        // dialogs are built on.
        ChartDialogs::SetUp();
        chart = ShowBandChart(window, QStringLiteral("AxisChart"));
        controller = std::make_unique<TTestCurveController>(chart);
        od = controller->AddAxis(QStringLiteral("OD"), 3);
        // The explicit format is what the later test on default formats starts from: it expects
        // the Explicit flag to be set and then to vanish.
        od->NumberFormat = TTestCurveController::explicitFormat(vOd, 3);
        // This curve is series 0 in every test of the fixture, so curves added later start at
        // index 1.
        controller->AddCurve({0, 10, 20}, {0.1, 0.5, 0.9}, od);
        chart->SetTitleLines({QStringLiteral("Signal Curves")});
    }
    void TearDown() override
    {
        // The dialogs are closed while the controller they work on still exists. Only then is the
        // controller released, and the window with the chart goes last, with the fixture's
        // members.
        ChartDialogs::TearDown();
        controller.reset();
        QCoreApplication::processEvents();
    }
    // Takes the same path as a click on an axis: the controller calls the dialog hook, and the
    // dialog is fetched from the installed dialogs. Returns null if none are installed, so callers
    // check before use.
    TAxisSettingsDialog* open(TAxisReference* clicked)
    {
        controller->ShowAxisSettingsDialog(clicked);
        TChartDialogs* dialogs = InstalledChartDialogs();
        return dialogs ? dialogs->AxisDialog() : nullptr;
    }

    QWidget window;
    TChart* chart = nullptr;
    std::unique_ptr<TTestCurveController> controller;
    // Not owned by the fixture. It has to be set again after the controller's curves and axes are
    // made anew.
    TAxisReference* od = nullptr;
};

TEST_F(AxisDialog, OpensOnTheClickedAxisAndAppliesTheIncrement)
{
    TAxisSettingsDialog* dialog = open(od);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->CurrentAxis(), od);
    EXPECT_EQ(dialog->AxisSettingsPageControl->currentIndex(), TAxisSettingsDialog::VerticalPage);
    // The depth page belongs to the 3-D view, so a flat chart keeps its tab hidden.
    EXPECT_FALSE(dialog->AxisSettingsPageControl->isTabVisible(TAxisSettingsDialog::DepthPage));
    EXPECT_EQ(dialog->CVertAxisSelection->count(), 1);
    EXPECT_EQ(dialog->EChartTitle->text(), QStringLiteral("Signal Curves"));
    EXPECT_EQ(dialog->DescriptionEdit->text(), QStringLiteral("OD"));
    EXPECT_EQ(dialog->LUnit->text(), QStringLiteral("Digits: 3"));
    SaveWidgetShot(*dialog, QStringLiteral("AxisSettings"));

    // 0.0004 on a three-decimal axis is kept; 0 switches to automatic increments.
    enter(dialog->IncrementEdit, QStringLiteral("0.0004"));
    dialog->BApply->click();
    EXPECT_DOUBLE_EQ(od->Axis->DesiredIncrement(), 0.0004);
    EXPECT_FALSE(od->AutoIncrement);
    enter(dialog->IncrementEdit, QStringLiteral("0"));
    dialog->BApply->click();
    EXPECT_TRUE(od->AutoIncrement);

    // A title of blanks hides the chart title.
    dialog->EChartTitle->setText(QStringLiteral("  "));
    dialog->BApply->click();
    EXPECT_TRUE(chart->TitleLines().isEmpty());

    // The horizontal page loads the x axis.
    dialog->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::HorizontalPage);
    EXPECT_EQ(dialog->CurrentAxis(), controller->GetXAxisReference());
}

TEST_F(AxisDialog, LogarithmicNegativeValuesAreRefusedAndAWrongEntryKeepsThePage)
{
    TAxisSettingsDialog* dialog = open(od);
    ASSERT_NE(dialog, nullptr);
    // The negative curve is added after the dialog has opened, so the refusal must come from the
    // data as it stands when Apply is pressed. With automatic scaling the values -1 and -0.5
    // decide the axis range.
    controller->AddCurve({0, 10}, {-1, -0.5}, od);
    dialog->CAutoScale->setChecked(true);
    dialog->RBLogarithmic->click();
    EXPECT_FALSE(dialog->IncrementEdit->isEnabled());
    EXPECT_FALSE(dialog->CBZeroBased->isEnabled());
    EXPECT_FALSE(dialog->CBZeroBased->isChecked());
    // A refused apply undoes the choice as well: the radio button returns to linear and the axis
    // is left as it was.
    dialog->BApply->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Apply axis settings!"));
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Logarithmic scaling is not possible")));
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("\rPlease change the minimum value of the axis!")));
    EXPECT_TRUE(dialog->RBLinear->isChecked());
    EXPECT_FALSE(od->Axis->Logarithmic());

    // Automatic scaling is switched off by a click so that the handlers run and the minimum
    // becomes the user's entry. "abc" is no number, so the move to the horizontal page is turned
    // back and the axis being edited stays current.
    dialog->CAutoScale->click();
    ASSERT_FALSE(dialog->CAutoScale->isChecked());
    dialog->MinEdit->setText(QStringLiteral("abc"));
    dialog->MinEdit->ValidateEntry();
    dialog->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::HorizontalPage);
    EXPECT_EQ(dialog->AxisSettingsPageControl->currentIndex(), TAxisSettingsDialog::VerticalPage);
    EXPECT_EQ(dialog->CurrentAxis(), od);
}

TEST_F(AxisDialog, AFormatEqualToTheDefaultIsNoLongerExplicit)
{
    TAxisSettingsDialog* dialog = open(od);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(od->NumberFormat.Explicit);
    // The number dialog is opened by the axis dialog and works back into it. Choosing the default
    // and confirming makes the axis follow the standard again, which shows as a cleared Explicit
    // flag.
    dialog->BChangeSettings->click();
    TNumberSettingsDialog* numbers = dialog->NumberDialog();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->GBFormat->title(), QStringLiteral(" Axis Label Format Settings "));
    numbers->BDefault->click();
    numbers->BOK->click();
    EXPECT_FALSE(od->NumberFormat.Explicit);
    // New standard formats reach the open number dialog as its standard.
    numbers->BStandards->click();
    TFormatSettingsDialog* standards = FormatSettingsForm();
    ASSERT_TRUE(standards->isVisible());
    // Row 2 holds the absorbance values in OD, the value type of this axis. Its new digit count of
    // 5 must therefore arrive in both open dialogs, not just in the manager.
    enter(standards->Rows[2]->Digits, QStringLiteral("5"));
    standards->BClose->click();
    EXPECT_EQ(numbers->State().Standard.Digits, 5);
    EXPECT_EQ(dialog->State().DefaultFormat.Digits, 5);
    numbers->BCancel->click();
    EXPECT_EQ(dialog->NumberDialog(), nullptr);
}

TEST_F(AxisDialog, TheKeyboardReachesTheControlsInOrder)
{
    TAxisSettingsDialog* dialog = open(od);
    ASSERT_NE(dialog, nullptr);
    // An automatic axis: minimum and maximum are off.
    EXPECT_EQ(tabOrder(dialog->EChartTitle, 13),
        (QStringList {"EChartTitle", "AxisSettingsPageControl", "CVertAxisSelection", "DescriptionEdit", "CVisible",
            "CAutoScale", "CBZeroBased", "IncrementEdit", "RBLinear", "BChangeSettings", "BApply", "BClose", "BHelp"}));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
    KIVO_WAIT_TRUE(!dialog->isVisible());
}

// Curves settings.

TEST_F(AxisDialog, CurvesDialogAppliesToTheChosenCurveAndRenamesLegendEntries)
{
    // The titles run from " W2 " to " W25 " at series 1 to 24, so series i + 1 carries W(i + 2).
    // With the fixture's own curve that makes 25.
    for (int i = 0; i < 24; ++i)
        controller->AddCurve({0, 10}, {double(i), double(i + 1)}, od, QStringLiteral(" W%1 ").arg(i + 2));
    // Series 3 is W4. Angle brackets in place of the blanks mark a curve as the chosen one, and
    // the dialog opens on the curve so marked.
    controller->GetSeries(3)->SetTitle(QStringLiteral("<W4>"));
    controller->ShowCurvesSettingsDialog(false);
    TCurvesSettingsDialog* dialog = InstalledChartDialogs()->CurvesDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->CSingleCurve->count(), 25);
    EXPECT_EQ(dialog->CSingleCurve->currentIndex(), 3);
    EXPECT_TRUE(dialog->CBColorDefault->isChecked());
    EXPECT_EQ(dialog->BColor->text(), QStringLiteral("C&olor"));
    EXPECT_FALSE(dialog->BEndColor->isVisible());
    SaveWidgetShot(*dialog, QStringLiteral("CurvesSettings"));

    dialog->CLineStyle->setCurrentIndex(2);
    dialog->CPointShape->setCurrentIndex(6);
    dialog->BColor->click();
    // The colour dialog does not block, so the test can set a colour and accept it from outside.
    // Accepting also clears the default colour check box.
    ASSERT_TRUE(dialog->ColorDialog);
    dialog->ColorDialog->setCurrentColor(QColor(0, 0, 255));
    dialog->ColorDialog->accept();
    EXPECT_FALSE(dialog->CBColorDefault->isChecked());
    dialog->BApply->click();
    auto* chosen = dynamic_cast<TLineSeries*>(controller->GetSeries(3));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->LinePen().Style, 2);
    EXPECT_EQ(chosen->PointerStyle(), 6);
    EXPECT_EQ(chosen->SeriesColor(), FromQColor(QColor(0, 0, 255)));
    // The neighbouring curve shows that Apply in single curve mode touches nothing but the chosen
    // one.
    EXPECT_NE(controller->GetSeries(4)->LinePen().Style, 2);

    // The legend editor: 20 edits and the two warning lines; the marked curve keeps its markers.
    dialog->BELegend->click();
    ASSERT_TRUE(dialog->LegendDialog);
    TZEPDialog* legend = dialog->LegendDialog;
    const QList<QLineEdit*> edits = legend->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^LegendEdit")));
    EXPECT_EQ(edits.size(), 20);
    QStringList lines;
    for (QLabel* label : legend->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("Legend contains more than 20 entries!")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Only the first 20 entries are displayed!")));
    SaveWidgetShot(*legend, QStringLiteral("EditLegendEntries"));
    for (QLineEdit* edit : edits)
        edit->setText(QStringLiteral("renamed ") + edit->objectName());
    // The edit's number is the series index. The editor shows titles without their first and last
    // character and puts these back on accepting: "Blank" becomes "<Blank>", while series 0 gets
    // its blanks again.
    legend->findChild<QLineEdit*>(QStringLiteral("LegendEdit3"))->setText(QStringLiteral("Blank"));
    legend->ClickButton(1);
    EXPECT_EQ(controller->GetSeries(3)->Title(), QStringLiteral("<Blank>"));
    EXPECT_EQ(controller->GetSeries(0)->Title(), QStringLiteral(" renamed LegendEdit0 "));
    // Series 20 is the first one past the 20 edits, so it keeps its title.
    EXPECT_EQ(controller->GetSeries(20)->Title(), QStringLiteral(" W21 "));
    EXPECT_EQ(dialog->CSingleCurve->itemText(3), QStringLiteral("<Blank>"));
}

// The chart makes its curves anew while the curves window is open (a settings reset, a run opened again): Apply reads
// the chart's curves again and changes none; it used to change the curves read before, which were freed.
TEST_F(AxisDialog, CurvesMadeAnewWhileTheWindowIsOpenAreReadAgainNotChanged)
{
    controller->AddCurve({0, 10}, {0.2, 0.4}, od, QStringLiteral(" W2 "));
    controller->ShowCurvesSettingsDialog(false);
    TCurvesSettingsDialog* dialog = InstalledChartDialogs()->CurvesDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->CSingleCurve->count(), 2);

    controller->ClearSeries(false);
    od = controller->AddAxis(QStringLiteral("OD"), 3);
    const int made = controller->AddCurve({0, 10, 20}, {0.3, 0.6, 0.7}, od, QStringLiteral(" W3 "));
    const int style = controller->GetSeries(made)->LinePen().Style;
    // The style picked must differ from the one the new curve has, 3 if that is 2 and otherwise 2.
    // If they were equal, a style applied by mistake could not be noticed.
    dialog->CLineStyle->setCurrentIndex(style == 2 ? 3 : 2);
    dialog->BApply->click();
    EXPECT_EQ(dialog->CSingleCurve->count(), 1);
    EXPECT_EQ(controller->GetSeries(made)->LinePen().Style, style);
}

TEST_F(AxisDialog, AllCurvesModeLeavesFittedCurvesWithoutMarkers)
{
    const int fit = controller->AddCurve({0, 20}, {0.1, 0.9}, od, QStringLiteral(" fit "));
    controller->MarkFit(fit);
    auto* fitted = dynamic_cast<TLineSeries*>(controller->GetSeries(fit));
    ASSERT_NE(fitted, nullptr);
    // The markers start out hidden, so the checks after Apply can tell a curve that was skipped
    // from one that was switched on.
    fitted->SetPointerVisible(false);
    controller->ShowCurvesSettingsDialog(false);
    TCurvesSettingsDialog* dialog = InstalledChartDialogs()->CurvesDialog();
    dialog->RBAllCurves->click();
    EXPECT_FALSE(dialog->CSingleCurve->isEnabled());
    EXPECT_FALSE(dialog->BColor->isVisible());
    dialog->CBPointsVisible->setChecked(true);
    dialog->BApply->click();
    EXPECT_TRUE(dynamic_cast<TLineSeries*>(controller->GetSeries(0))->PointerVisible());
    EXPECT_FALSE(fitted->PointerVisible());
    EXPECT_EQ(tabOrder(dialog->RBAllCurves, 4),
        (QStringList {"RBAllCurves", "RBSingleCurve", "CBLinesVisible", "CLineStyle"}));
}

TEST_F(ChartDialogs, WithoutCurvesTheLegendEditorRefuses)
{
    RecordingErrorManager errors;
    // Declared after the recorder, so it is destroyed before it and the error manager never points
    // to a dead object.
    TScopedInstall<IErrorManager> installErrors(MessageErrorManagerInstance(), &errors);
    QWidget window;
    TChart* chart = ShowBandChart(window, QStringLiteral("EmptyChart"));
    TTestCurveController controller(chart);
    // True asks for the legend editor directly. Without curves it ends in a stop box and one
    // recorded error. False opens the curves dialog even so, but with Apply switched off.
    controller.ShowCurvesSettingsDialog(true);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("No curves available!"));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Edit Curve Legends"));
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_EQ(errors.Count(), 1);
    controller.ShowCurvesSettingsDialog(false);
    TCurvesSettingsDialog* dialog = InstalledChartDialogs()->CurvesDialog();
    EXPECT_FALSE(dialog->BApply->isEnabled());
    EXPECT_FALSE(dialog->ImgColor->isVisible());
}

} // namespace

namespace {

// The 3-D view of the spectrum chart: eleven cycles of 31 wavelengths make one surface.
TEST_F(ChartDialogs, TheSpectrumSurfaceIn3DHasADepthPageAndTwoColours)
{
    QWidget window;
    window.resize(900, 700);
    auto spectrum = GetChartsFactory()->CreateSpectrumCurveController();
    // Setting the parent puts the controller's chart into the test window, which must therefore
    // outlive the controller.
    spectrum->GetChart()->setParent(&window);
    spectrum->GetChart()->setGeometry(20, 20, 800, 600);
    window.show();
    spectrum->Set3DView(true);
    TValueArray rows;
    for (int c = 0; c < 11; ++c) {
        TValueEntry entry;
        for (int k = 0; k <= 30; ++k) {
            auto cell = std::make_shared<TValue>();
            // Values rise from 1.0 at the first cell to 1.0 + 1.0 + 0.3 = 2.3 at cycle 10,
            // wavelength step 30. The x values run from 400 to 700 in steps of 10, the same for
            // each cycle, so the rows form a regular grid.
            cell->Value = 1.0 + 0.1 * c + 0.01 * k;
            cell->XValue = 400 + 10 * k;
            cell->UnitId = 2;
            cell->NumberFormat = InitNumberFormat(vOd, ChartProcessType);
            cell->IsSpectrum = true;
            entry.push_back(cell);
        }
        rows.push_back(std::move(entry));
    }
    spectrum->AddSpectrumCurve(rows, QStringLiteral("A1"), 0, 0, 0);

    spectrum->ShowAxisSettingsDialog(nullptr);
    TAxisSettingsDialog* axes = InstalledChartDialogs()->AxisDialog();
    ASSERT_NE(axes, nullptr);
    EXPECT_TRUE(axes->AxisSettingsPageControl->isTabVisible(TAxisSettingsDialog::DepthPage));
    // The depth axis has the fixed ID -1, by which it is recognised here, as no clicked axis was
    // passed in.
    axes->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::DepthPage);
    ASSERT_NE(axes->CurrentAxis(), nullptr);
    EXPECT_EQ(axes->CurrentAxis()->ID, -1);
    axes->close();

    spectrum->ShowCurvesSettingsDialog(false);
    TCurvesSettingsDialog* curves = InstalledChartDialogs()->CurvesDialog();
    ASSERT_NE(curves, nullptr);
    ASSERT_GE(curves->CSingleCurve->count(), 1);
    // A surface is coloured by a range, so the single colour button becomes the start colour and a
    // second button appears for the end. Point settings have no meaning for it and are hidden.
    EXPECT_EQ(curves->BColor->text(), QStringLiteral("&Start Color"));
    EXPECT_TRUE(curves->BEndColor->isVisible());
    EXPECT_FALSE(curves->GBPoints->isVisible());
    SaveWidgetShot(*curves, QStringLiteral("CurvesSettingsSurface"));
    // An ASSERT inside a lambda leaves only the lambda, so a missing colour dialog marks the test
    // as failed but the steps below still run.
    const auto choose = [curves](QPushButton* button, const QColor& color) {
        button->click();
        ASSERT_TRUE(curves->ColorDialog);
        curves->ColorDialog->setCurrentColor(color);
        curves->ColorDialog->accept();
    };
    choose(curves->BColor, QColor(0, 128, 0));
    choose(curves->BEndColor, QColor(255, 255, 0));
    curves->BApply->click();
    TAChartSeries active;
    spectrum->GetActiveSeries(active);
    TSurfaceSeries* surface = nullptr;
    // The active series can be of several types, so the surface is picked out by its type and not
    // by a position in the list.
    for (TChartSeries* s : active)
        if (auto* found = dynamic_cast<TSurfaceSeries*>(s))
            surface = found;
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->StartColor(), FromQColor(QColor(0, 128, 0)));
    EXPECT_EQ(surface->EndColor(), FromQColor(QColor(255, 255, 0)));
    curves->close();
    // The series are cleared and the controller is released while the window and the chart inside
    // it still exist.
    spectrum->ClearSeries(true);
    spectrum.reset();
}

} // namespace
