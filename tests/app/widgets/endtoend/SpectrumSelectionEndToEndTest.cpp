// The spectrum selection boxes of the plate and table pages in the real main window, offscreen. Run 4 of the
// generated installation (one cycle of spectra, a blank well) offers "Spectrum" and "Spectrum blank corrected":
// the plate's box shows only in spectra mode and its choice reaches the plate's legend and title; the table's box
// switches the table between spectra and the selected data, the tree's selection column with it; the stored
// settings and the print's alignment reach the real boxes. A ten-cycle run's difference spectrum is an item of its
// own and leaves no cycle to choose.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/widgets/pages/LegendBox.h"
#include "core/ProgramState.h"
#include "engine/RawDataProcess.h"
#include "model/CalcObjects.h"
#include "settings/KivoFormHost.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QComboBox>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

struct SpectrumBoxesWindow : MainWindowOnRun {
    using MainWindowOnRun::MainWindowOnRun;

    QComboBox& PlateBox() const { return *form->PlatePage()->SpectrumBox(); }
    QComboBox& TableBox() const { return *form->TablePage()->SpectrumBox(); }
    ITableViewController& Table() const { return *form->GetTableViewController(); }
    bool SelectionColumnShown() const { return !form->WorkflowTree()->isColumnHidden(1); }
    // The page made current; true once it shows.
    bool ShowPage(TPageIndex page)
    {
        form->SetActivePage(page);
        return QTest::qWaitFor([&] { return TPageIndex(form->WorkingPages()->currentIndex()) == page; }, 5000);
    }
};

} // namespace

TEST(SpectrumSelectionEndToEnd, PlateBoxShowsInSpectraModeAndChoosesTheBlankCorrectedSpectrum)
{
    SpectrumBoxesWindow w({4});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.Raw()->BlankCorrectedSpectra()) << "run 4 has a blank well";
    ASSERT_TRUE(w.ShowPage(TPageIndex::Plate));
    EXPECT_FALSE(w.PlateBox().isVisible()) << "hidden outside spectra mode";

    ASSERT_TRUE(w.Trigger(ShellCommand::SpectrumMode));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.PlateBox().isVisible(); }, 5000));
    EXPECT_EQ(Items(w.PlateBox()), (QStringList {"Spectrum", "Spectrum blank corrected"}));
    EXPECT_EQ(w.PlateBox().currentIndex(), 0);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexPlain);
    EXPECT_EQ(w.form->LegendBox(TPageIndex::Plate)->Captions(), QStringList {"Measured Spectrum"});
    SaveWidgetShot(*w.form, QStringLiteral("spectrum-plate-page"));

    ChooseEntryByKeys(&w.PlateBox(), 1);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexBlankCorrected);
    EXPECT_EQ(w.form->LegendBox(TPageIndex::Plate)->Captions(), QStringList {"Measured Spectrum (blank corrected)"});
    EXPECT_EQ(w.form->PlatePage()->PlateTitle(), "Measured Spectrum (blank corrected)");
    SaveWidgetShot(*w.form, QStringLiteral("spectrum-plate-page-blank-corrected"));

    // The stored item and index go with the run's view settings.
    EXPECT_EQ(KivoFormHostInstance().Get()->GetViewModeControls().ShowSpectrumMV, 1);
    ASSERT_TRUE(w.Trigger(ShellCommand::ValueMode));
    EXPECT_FALSE(w.PlateBox().isVisible());
    ProgramState().SelectedSpectrumIndex = SpectrumIndexPlain;
}

TEST(SpectrumSelectionEndToEnd, TableBoxSwitchesTheTableBetweenSpectraAndSelectedData)
{
    SpectrumBoxesWindow w({4});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.TableBox().isVisible(); }, 5000));
    EXPECT_EQ(Items(w.TableBox()), (QStringList {"Spectrum", "Spectrum blank corrected", "Selected data"}));
    // A spectrum run's table starts on its spectra; the tree's selection column goes with them.
    EXPECT_TRUE(w.Table().GetShowSpectrum());
    EXPECT_FALSE(w.SelectionColumnShown());
    EXPECT_EQ(w.form->LegendBox(TPageIndex::Table)->Captions(), QStringList {"Measured Spectrum"});
    SaveWidgetShot(*w.form, QStringLiteral("spectrum-table-page"));

    ChooseEntryByKeys(&w.TableBox(), 1);
    EXPECT_TRUE(w.Table().GetShowSpectrum());
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexBlankCorrected);
    EXPECT_EQ(w.form->LegendBox(TPageIndex::Table)->Captions(), QStringList {"Measured Spectrum (blank corrected)"});

    ChooseEntryByKeys(&w.TableBox(), 2);
    EXPECT_FALSE(w.Table().GetShowSpectrum());
    EXPECT_TRUE(w.SelectionColumnShown());
    EXPECT_NE(w.form->LegendBox(TPageIndex::Table)->Captions(), QStringList {"Measured Spectrum (blank corrected)"});
    SaveWidgetShot(*w.form, QStringLiteral("spectrum-table-page-selected-data"));

    // Shown again the page keeps the selected data; the print's alignment leaves the box on it.
    ASSERT_TRUE(w.ShowPage(TPageIndex::Plate));
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table));
    EXPECT_FALSE(w.Table().GetShowSpectrum());
    w.form->Controller().DisplayControls()->AlignTableSpectrumSelection();
    EXPECT_EQ(w.TableBox().currentText(), "Selected data");

    // The stored "ShowSpectrumTV" chooses the real box's item and applies it.
    IKivoFormHost* host = KivoFormHostInstance().Get();
    host->SetSpectrumSelection(false, 0);
    host->RGDataOrSpectrumChanged(false);
    EXPECT_EQ(w.TableBox().currentIndex(), 0);
    EXPECT_TRUE(w.Table().GetShowSpectrum());
    EXPECT_EQ(host->GetViewModeControls().ShowSpectrumTV, 0);
    ProgramState().SelectedSpectrumIndex = SpectrumIndexPlain;
}

TEST(SpectrumSelectionEndToEnd, RunWithoutSpectraHidesBothBoxesAndShowsItsData)
{
    SpectrumBoxesWindow w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table));
    EXPECT_FALSE(w.TableBox().isVisible());
    EXPECT_FALSE(w.PlateBox().isVisibleTo(w.form->PlatePage()));
    EXPECT_FALSE(w.Table().GetShowSpectrum());
    EXPECT_EQ(w.TableBox().currentText(), "Selected data");
    EXPECT_TRUE(w.SelectionColumnShown());
}

TEST(SpectrumSelectionEndToEnd, DifferenceSpectrumIsAnItemWithoutCycleChoice)
{
    InMemoryRunsOf<SpectrumBoxesWindow> w(104, TenCycleSpectra());
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    auto* raw = dynamic_cast<TRawDataProcess*>(w.Raw());
    ASSERT_TRUE(raw);
    TSpecCalcObj settings;
    settings.Cycle1 = 0;
    settings.Cycle2 = 1;
    settings.Method = scDifference;
    int index = -1;
    ASSERT_TRUE(raw->AddSpectrumKineticCalc(settings, index));
    settings.Cycle2 = 2;
    settings.Method = scRatio;
    settings.AsPercentage = true;
    ASSERT_TRUE(raw->AddSpectrumKineticCalc(settings, index));
    w.form->Controller().ShowSpectrumDisplay();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Plate));
    ASSERT_TRUE(w.Trigger(ShellCommand::SpectrumMode));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.PlateBox().isVisible(); }, 5000));
    EXPECT_EQ(
        Items(w.PlateBox()), (QStringList {"Spectrum", "Difference Spectrum (1 - 2)", "Ratio Spectrum (1 / 3) %"}));
    QComboBox& cycles = *w.form->PlatePage()->CycleBox();
    EXPECT_TRUE(cycles.isEnabled());

    ChooseEntryByKeys(&w.PlateBox(), 1);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, 0);
    EXPECT_FALSE(cycles.isEnabled()) << "a spectrum of two cycles";
    EXPECT_EQ(w.form->LegendBox(TPageIndex::Plate)->Captions(), QStringList {"Difference Spectrum (1 - 2)"});
    SaveWidgetShot(*w.form, QStringLiteral("spectrum-plate-page-difference"));
    ProgramState().SelectedSpectrumIndex = SpectrumIndexPlain;
}
