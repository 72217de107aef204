// The chart dialogs through the main window on generated run 2: the signal page's curves of B03, "Axis
// Settings...", "Curves Settings..." and "Number Format Settings..." from the window's commands, offscreen, with
// scripted boxes.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/KivoMainWindow.h"
#include "charts/widgets/AxisSettingsDialog.h"
#include "charts/widgets/ChartDialogs.h"
#include "charts/widgets/ChartRenderer.h"
#include "charts/widgets/CurvesSettingsDialog.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/ViewPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Sets the text and then does what finishing an entry by hand would do: the field checks itself,
// and EditValueChanged goes out only for an accepted entry. After a refused one the text stays in
// the field and the dialog is not notified.
void enter(TZEPNumberEntryField* field, const QString& text)
{
    field->setText(text);
    if (field->ValidateEntry())
        Q_EMIT field->EditValueChanged();
}

// Run 2 with the kinetic curves of B03 on the signal page.
struct SignalPageOfRun2 : MainWindowOnRun {
    // Each failed step returns early and leaves onSignalPage false, so a test has to assert both
    // Ready() and onSignalPage before it uses the charts.
    SignalPageOfRun2()
        : MainWindowOnRun({2})
    {
        if (!Ready())
            return;
        // The raw data node and the wells B02 to C04 chosen, then the signal page.
        if (!Click(Raw()))
            return;
        TPlateGrid* grid = form->PlatePage()->Grid();
        grid->viewport()->repaint();
        // A drag over the grid with rows and columns counted from 1: from (2, 2), which is B02, to
        // (3, 4), which is C04. B03 lies inside that block.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 2).center());
        QTest::mouseMove(grid->viewport(), grid->CellRect(3, 4).center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 4).center());
        QApplication::processEvents();
        form->SetActivePage(TPageIndex::Signal);
        // The page's show handler fills its chart.
        form->Controller().ShowActivePage(TPageIndex::Signal);
        QApplication::processEvents();
        // Read back from the window after the events have run, so the flag tells which page is
        // really active and not which one was asked for.
        onSignalPage = form->ActivePage() == TPageIndex::Signal;
    }
    // The body of this destructor runs before the base class is destroyed, so the dialogs close
    // while the main window and the chart they work on still exist.
    ~SignalPageOfRun2() { GetChartDialogHook()->CloseChartDialogs(); }
    ICurvePlotController* Signal() const { return form->PageChart(TPageIndex::Signal); }
    bool onSignalPage = false;
};

// The steps build on one another in one open dialog: increment and title, then the logarithmic
// scale under automatic scaling, then the manual maximum with automatic scaling off. Moving a step
// changes the state the next one starts from.
TEST(ChartDialogsEndToEnd, AxisSettingsOnTheSignalChartOfRun2)
{
    SignalPageOfRun2 w;
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.onSignalPage);
    ASSERT_TRUE(w.Signal()->HasSeries());
    ASSERT_TRUE(w.Trigger(ShellCommand::AxisSettings));
    // Without installed dialogs the pointer is null, so the assertion below reports it instead of
    // the test crashing.
    TAxisSettingsDialog* dialog = InstalledChartDialogs() ? InstalledChartDialogs()->AxisDialog() : nullptr;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Controller(), dynamic_cast<IChartCurveController*>(w.Signal()));
    EXPECT_TRUE(dialog->AxisSettingsPageControl->isTabVisible(TAxisSettingsDialog::VerticalPage));
    EXPECT_TRUE(dialog->AxisSettingsPageControl->isTabVisible(TAxisSettingsDialog::HorizontalPage));
    EXPECT_FALSE(dialog->AxisSettingsPageControl->isTabVisible(TAxisSettingsDialog::DepthPage));
    EXPECT_GE(dialog->CVertAxisSelection->count(), 1);
    TAxisReference* axis = dialog->CurrentAxis();
    ASSERT_NE(axis, nullptr);
    SaveWidgetShot(*dialog, QStringLiteral("AxisSettingsRun2"));

    // An increment of 0 switches to automatic increments; a title of blanks hides the chart title.
    enter(dialog->IncrementEdit, QStringLiteral("0"));
    dialog->EChartTitle->setText(QStringLiteral("   "));
    dialog->BApply->click();
    // Asked for again after Apply, so the checks do not rely on the earlier pointer still being
    // the current axis.
    axis = dialog->CurrentAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_TRUE(axis->AutoIncrement);
    EXPECT_TRUE(w.Signal()->GetChart()->TitleLines().isEmpty());

    // Logarithmic on the automatic axis of run 2's positive signals: no increment and no "Start with 0".
    if (!dialog->CAutoScale->isChecked())
        dialog->CAutoScale->click();
    // A click toggles the box, hence the test before it: an unconditional click would switch
    // automatic scaling off where it was already on.
    ASSERT_TRUE(dialog->CAutoScale->isChecked());
    dialog->RBLogarithmic->click();
    EXPECT_FALSE(dialog->IncrementEdit->isEnabled());
    EXPECT_FALSE(dialog->CBZeroBased->isEnabled());
    EXPECT_FALSE(dialog->CBZeroBased->isChecked());
    // Counted just before Apply, so that only a box opened by applying the logarithmic scale fails
    // the comparison.
    const int before = w.program.Boxes.Count();
    dialog->BApply->click();
    EXPECT_EQ(w.program.Boxes.Count(), before) << w.LastBox();
    EXPECT_TRUE(dialog->CurrentAxis()->Axis->Logarithmic());
    dialog->RBLinear->click();
    dialog->BApply->click();
    EXPECT_FALSE(dialog->CurrentAxis()->Axis->Logarithmic());
    dialog->CAutoScale->click();
    ASSERT_FALSE(dialog->CAutoScale->isChecked());

    // A wrong entry keeps the page.
    dialog->MaxEdit->setText(QStringLiteral("x"));
    // Only validated, without EditValueChanged, so the wrong "x" is still in the field when the
    // page change is tried.
    dialog->MaxEdit->ValidateEntry();
    dialog->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::HorizontalPage);
    // The change to the horizontal page was requested, yet the index still reads vertical; once
    // 100 is entered the same request goes through.
    EXPECT_EQ(dialog->AxisSettingsPageControl->currentIndex(), TAxisSettingsDialog::VerticalPage);
    enter(dialog->MaxEdit, QStringLiteral("100"));
    dialog->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::HorizontalPage);
    EXPECT_EQ(dialog->AxisSettingsPageControl->currentIndex(), TAxisSettingsDialog::HorizontalPage);
    ASSERT_NE(dialog->CurrentAxis(), nullptr);
    EXPECT_EQ(dialog->CurrentAxis()->ID, 0);
}

// What the user types into the maximum of the horizontal (time) axis, finished with Enter and applied, under the
// program's "." and under the "," of a German desktop: either decimal mark is read, anything else is told.
TEST(ChartDialogsEndToEnd, AxisSettingsReadEitherDecimalMarkAndTellAWrongEntry)
{
    SignalPageOfRun2 w;
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.onSignalPage);
    // The refused texts fail in different ways: "1,8,0" has two decimal marks, "1.8e" an exponent
    // without digits, and "zwei" is no number at all.
    const struct {
        char Separator;
        const char* Typed;
        double Maximum; // NaN: refused, the axis keeps its end
    } cases[] = {
        {'.', "1,8", 1.8},
        {'.', "2.5", 2.5},
        {',', "1,8", 1.8},
        {',', "3.5", 3.5},
        {'.', "1,8,0", test::NaN},
        {',', "1.8e", test::NaN},
        {',', "zwei", test::NaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Separator) + " " + c.Typed);
        // Lives for one pass of the loop: it is set up before the dialog opens and goes away after
        // the dialog is closed, so no case sees the separator of the one before.
        ScopedFormatSettings german(WithDecimalSeparator(QLatin1Char(c.Separator)));
        ASSERT_TRUE(w.Trigger(ShellCommand::AxisSettings));
        TAxisSettingsDialog* dialog = InstalledChartDialogs() ? InstalledChartDialogs()->AxisDialog() : nullptr;
        ASSERT_NE(dialog, nullptr);
        dialog->AxisSettingsPageControl->setCurrentIndex(TAxisSettingsDialog::HorizontalPage);
        ASSERT_EQ(dialog->AxisSettingsPageControl->currentIndex(), TAxisSettingsDialog::HorizontalPage);
        if (dialog->CAutoScale->isChecked())
            dialog->CAutoScale->click();
        ASSERT_TRUE(dialog->MaxEdit->isEnabled());
        // The ends in seconds with decimals, so a typed 1.8 stays 1.8.
        ASSERT_TRUE(dialog->MaxEdit->AllowFloat());
        // Each case starts from the range 0 to 1000. The first case leaves the maximum at 1.8, for
        // example, and the second must not start from that; 1000 is also none of the accepted
        // values, so an unchanged axis can be told from a changed one.
        enter(dialog->MaxEdit, QStringLiteral("1000"));
        enter(dialog->MinEdit, QStringLiteral("0"));
        dialog->BApply->click();
        TAxisReference* axis = dialog->CurrentAxis();
        ASSERT_NE(axis, nullptr);
        ASSERT_EQ(axis->Axis->ScaleSettings().Maximum, 1000);

        // Taken after the Apply that sets the starting range, so it covers just the typed entry.
        const int boxes = w.program.Boxes.Count();
        MainWindowOnRun::Activate(dialog);
        dialog->MaxEdit->setFocus(Qt::OtherFocusReason);
        // The typed keys replace the selected text; without the selection they would be added to
        // the 1000 already there.
        dialog->MaxEdit->selectAll();
        QTest::keyClicks(dialog->MaxEdit, QString::fromLatin1(c.Typed));
        QTest::keyClick(dialog->MaxEdit, Qt::Key_Return);
        dialog->BApply->click();
        axis = dialog->CurrentAxis();
        ASSERT_NE(axis, nullptr);
        // NaN compares unequal even to itself, so the refused cases can only be found with isnan.
        if (std::isnan(c.Maximum)) {
            EXPECT_FALSE(dialog->MaxEdit->IsValid());
            // Return and Apply both come after the wrong entry, yet exactly one more box is
            // expected: the user is told once, not twice.
            ASSERT_EQ(w.program.Boxes.Count(), boxes + 1) << "a wrong entry is told";
            EXPECT_EQ(w.program.Boxes.Last().Caption, "Wrong Input Value!");
            EXPECT_TRUE(w.program.Boxes.Last().Text.contains(QString::fromLatin1(c.Typed)));
            EXPECT_EQ(axis->Axis->ScaleSettings().Maximum, 1000) << "the axis keeps its end";
            // A valid entry is put back so that the dialog does not close on a refused one.
            enter(dialog->MaxEdit, QStringLiteral("1000"));
        } else {
            EXPECT_TRUE(dialog->MaxEdit->IsValid());
            EXPECT_EQ(w.program.Boxes.Count(), boxes) << w.LastBox();
            EXPECT_DOUBLE_EQ(axis->Axis->ScaleSettings().Maximum, c.Maximum);
        }
        dialog->close();
    }
}

TEST(ChartDialogsEndToEnd, CurvesAndNumberFormatSettingsFromTheWindowsCommands)
{
    SignalPageOfRun2 w;
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.onSignalPage);
    ASSERT_TRUE(w.Trigger(ShellCommand::CurveSettings));
    TCurvesSettingsDialog* curves = InstalledChartDialogs() ? InstalledChartDialogs()->CurvesDialog() : nullptr;
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(curves->isVisible());
    ASSERT_GE(curves->CSingleCurve->count(), 1);
    EXPECT_TRUE(curves->BApply->isEnabled());
    EXPECT_TRUE(curves->CBColorDefault->isChecked());
    SaveWidgetShot(*curves, QStringLiteral("CurvesSettingsRun2"));
    curves->CLineStyle->setCurrentIndex(1);
    curves->BApply->click();
    TAChartSeries series;
    w.Signal()->GetActiveSeries(series);
    ASSERT_FALSE(series.empty());
    // Uses the combo box index as the index into the active series, which holds only while both
    // list the curves in the same order.
    EXPECT_EQ(series[size_t(curves->CSingleCurve->currentIndex())]->LinePen().Style, 1);
    curves->close();

    ASSERT_TRUE(w.Trigger(ShellCommand::NumberFormatSettings));
    TFormatSettingsDialog* formats = FormatSettingsForm();
    ASSERT_TRUE(formats->isVisible());
    // The exact number of rows, so adding or removing a format row in the dialog has to be matched
    // here.
    EXPECT_EQ(formats->Rows.size(), 17u);
    SaveWidgetShot(*formats, QStringLiteral("FormatSettingsRun2"));
    enter(formats->Rows[0]->Digits, QStringLiteral("4"));
    formats->BClose->click();
    EXPECT_FALSE(formats->isVisible());
    // Row 0 edits the raw data format, and the 4 digits are in force after Close with no separate
    // Apply.
    EXPECT_EQ(GetCurrentNumberFormat(vRawData).Digits, 4);
    // The formats are not held by the window, so they are reset here to keep the 4 digits out of
    // later tests. The checks since the change are EXPECTs, so a failing one still reaches this
    // line.
    InitNumberFormats();
}

} // namespace
