// The main window's well windows, view prints and exports and layout hooks on copies of the generated installation,
// offscreen: a double click on a well opens its details (closed again when another run becomes current), the
// statistics dialog's OK puts a well statistic into the chain, "Add Wavelength" adds a chromatic to the spectra, the
// well-scan dialogs are the window's; the plate and table print to a PDF and export workbooks through the window;
// a saved layout assigned from the test-run manager window to closed runs 1 and 2.
#include "app/CommandStates.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/pages/WellWindows.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/ViewWindowsWiring.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "core/PrintTargets.h"
#include "core/settings/ProgramOptions.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "model/FitObj.h"
#include "model/PlateLayout.h"
#include "output/widgets/PrintJob.h"
#include "settings/SettingsFactory.h"
#include "settings/layouts/LayoutManager.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/ViewsFactory.h"
#include "views/widgets/AddWLDialog.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/ViewPages.h"
#include "views/widgets/ViewsWidgets.h"
#include "views/widgets/WellBorderResizerDialog.h"
#include "views/widgets/WellDetailsWindow.h"
#include "views/widgets/WellScanDetailsWindow.h"
#include "views/widgets/WellScanDialogs.h"
#include "views/widgets/WellScanThresholdDialog.h"
#include "views/widgets/WellStatDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The window with no run open yet; the well windows are the views widgets'.
struct WellWindowsOnInstallation : MainWindowOnRun {
    WellWindowsOnInstallation()
        : MainWindowOnRun({})
    { }
    bool Open(int32_t run)
    {
        const bool loaded = form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded > 0;
        QApplication::processEvents();
        return loaded;
    }
    const TPlate* Plate() const { return Chain()->PlateManager()->GetPlate(0); }
    // The first wells of defined content, row by row.
    std::vector<TCell> DefinedWells(size_t count) const
    {
        std::vector<TCell> wells;
        const TPlate* plate = Plate();
        for (int32_t r = 1; r <= plate->RowCount() && wells.size() < count; ++r)
            for (int32_t c = 1; c <= plate->ColumnCount() && wells.size() < count; ++c)
                if (const TWell* well = plate->GetWellAt(r, c);
                    well && well->Content() && well->Content()->ContentId() != CONTID_UNDEF)
                    wells.push_back({r, c});
        return wells;
    }
};

// The well-scan window on screen; nil when none shows.
TWellScanDetailsWindow* ShownWellScanWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TWellScanDetailsWindow*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

void PictureClick(TWellScanDetailsWindow& form, const QPoint& at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), form.Picture()->mapToGlobal(QPointF(at)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.Picture(), &event);
    }
}

} // namespace

TEST(ViewWindowsEndToEnd, DoubleClickOnAWellOpensItsDetailsUntilAnotherRunIsCurrent)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(2));
    w.form->Controller().Refresh().SetViewMode(TPlateViewMode::Values);
    TPlateGrid* grid = w.form->PlatePage()->Grid();
    grid->viewport()->repaint();
    // B03: row 2, column 3.
    const QPoint at = grid->CellRect(2, 3).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    TFWellDetailsWindow* details = WellDetailsWindow();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), QStringLiteral("Details of Well B03"));
    EXPECT_EQ(details->Label(QStringLiteral("LWellName"))->text(), QStringLiteral("B03"));
    EXPECT_FALSE(details->Label(QStringLiteral("LContent"))->text().isEmpty());
    // Run 2's pump injects into every well.
    EXPECT_TRUE(details->InjectionGroup()->isVisible());
    EXPECT_GT(details->Injections()->rowCount(), 0);
    EXPECT_TRUE(details->DataGroup()->isVisible());
    EXPECT_TRUE(details->Label(QStringLiteral("LRow1"))->isVisible());
    EXPECT_FALSE(details->Label(QStringLiteral("LRow1"))->text().isEmpty());

    // A well of no content opens nothing; in kinetic curves the double click shows the signal curves.
    TWellWindows& wells = w.form->ViewWindows().Wells();
    EXPECT_EQ(wells.WellDoubleClicked(8, 12), TWellOpened::Nothing);
    w.form->Controller().Refresh().SetViewMode(TPlateViewMode::Curves);
    EXPECT_EQ(wells.WellDoubleClicked(2, 3), TWellOpened::SignalPage);
    EXPECT_EQ(w.form->ActivePage(), TPageIndex::Signal);
    w.form->Controller().Refresh().SetViewMode(TPlateViewMode::Values);

    // Another run made current closes the window.
    ASSERT_TRUE(w.Open(1));
    EXPECT_EQ(WellDetailsWindow(), nullptr);
}

TEST(ViewWindowsEndToEnd, StatisticsDialogOverTwoWellsOfRun1AddsAWellStatistic)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(1));
    TProcessChain* chain = w.Chain();
    const int before = chain->GetProcessCount();
    w.form->Controller().Workflow().FocusProcessNode(chain->GetRawDataProcess());
    const std::vector<TCell> two = w.DefinedWells(2);
    ASSERT_EQ(two.size(), 2u);
    for (const TCell& cell : two)
        w.form->GetPlateViewController()->SelectCell(cell.Row, cell.Col, true);

    ASSERT_TRUE(w.form->Controller().RunCommand(CalcCommand::WellStatistic));
    auto* dialog = dynamic_cast<TWellStatDialog*>(w.form->ViewWindows().Wells().StatDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(w.form->Controller().Calculations().WellStatDialog, dialog) << "one dialog, the window's";
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_GT(dialog->Inputs()->count(), 0);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(chain->GetProcessCount(), before + 1);
    EXPECT_EQ(chain->GetProcessByIndex(before)->GetProcessType(), tpWellStat);
}

TEST(ViewWindowsEndToEnd, AddWavelength450OnRun4AddsThatChromatic)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(4));
    auto* raw = dynamic_cast<TRawDataProcess*>(w.Chain()->GetRawDataProcess());
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->FindWavelengthData(450), -1);
    const int items = raw->GetDataCount();

    // The modal dialog gets 450 typed and OK.
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TAddWLDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->SelectWLEdit(450);
        typed = dialog->OkClicked();
    });
    EXPECT_TRUE(w.form->ViewWindows().Wells().AddWavelengthClick());
    EXPECT_TRUE(typed);
    EXPECT_EQ(raw->GetDataCount(), items + 1);
    EXPECT_GE(raw->FindWavelengthData(450), 0);

    // The same wavelength again: the hint, nothing added.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TAddWLDialog*>(QApplication::activeModalWidget())) {
            dialog->SelectWLEdit(450);
            dialog->OkClicked();
        }
    });
    w.program.Boxes.EnqueueButton(1);
    EXPECT_FALSE(w.form->ViewWindows().Wells().AddWavelengthClick());
    EXPECT_EQ(raw->GetDataCount(), items + 1);
}

TEST(ViewWindowsEndToEnd, WellScanDialogsAreTheWindowsWithTheirHelpAndEvents)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    TViewWindowsWiring& views = w.form->ViewWindows();
    ASSERT_NE(views.ThresholdDialog(), nullptr);
    EXPECT_EQ(WellScanDialogs().Thresholds.data(), views.ThresholdDialog());
    EXPECT_EQ(WellScanDialogs().Border.data(), views.BorderDialog());
    EXPECT_EQ(views.ThresholdDialog()->HelpContext(), 2100);
    EXPECT_EQ(views.BorderDialog()->HelpContext(), 2000);
    EXPECT_FALSE(views.ThresholdDialog()->isVisible());
    EXPECT_TRUE(views.ThresholdDialog()->OnThresholdsApplied);
    EXPECT_TRUE(views.BorderDialog()->Rule().OnChange);

    // The details window's run facts come from the current run.
    ASSERT_TRUE(w.Open(2));
    EXPECT_TRUE(TWellWindows::CurrentRun().UsesInjectors);
    EXPECT_TRUE(WellDetailsRunHook().Get);
    ASSERT_TRUE(w.Open(1));
    EXPECT_FALSE(TWellWindows::CurrentRun().UsesInjectors);

    // The window's end takes the dialogs and the hook back.
    w.form.reset();
    EXPECT_EQ(WellScanDialogs().Thresholds.data(), nullptr);
    EXPECT_EQ(WellScanDialogs().Border.data(), nullptr);
    EXPECT_FALSE(WellDetailsRunHook().Get);
}

TEST(ViewWindowsEndToEnd, PlateOfRun1AndTableOfRun2PrintToAPdf)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo or pdftoppm is missing (Debian's poppler-utils)";
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    TempDir dir;
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    auto header = PageNumberTable(QStringLiteral("Views"));
    auto footer = PageNumberTable(QStringLiteral("Page #PageNo#"));
    TZEPPrintJob job(QStringLiteral("Views"), header.get(), footer.get());
    TViewPrintOptions options;
    options.Target = ptPDF;

    ASSERT_TRUE(w.Open(1));
    ASSERT_GT(w.form->PagesRefresh().Legend(TPageIndex::Plate).Texts.size(), 0u);
    ASSERT_EQ(w.form->ViewWindows().PrintPlate(&job, options), prPlaced);
    EXPECT_EQ(job.PageCount(), 1);
    ASSERT_TRUE(w.Open(2));
    ASSERT_EQ(w.form->ViewWindows().PrintTable(&job, options), prPlaced);
    const int pages = job.PageCount();
    EXPECT_GE(pages, 2);

    const QString file = dir.FilePath(QStringLiteral("views.pdf"));
    QString error;
    ASSERT_TRUE(job.RenderPDF(file, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(PdfInfoValue(RunTool(pdfinfo, {file}), "Pages"), QString::number(pages));
    RunTool(pdftoppm, {"-r", "50", "-png", "-f", "1", "-l", "1", file, dir.FilePath(QStringLiteral("page"))});
    QImage platePage(dir.FilePath(QStringLiteral("page-1.png")));
    if (platePage.isNull())
        platePage.load(dir.FilePath(QStringLiteral("page-01.png")));
    ASSERT_FALSE(platePage.isNull());
    // The first display row's colour marks the row headers (and the legend's picture) left of the page's centre.
    const QRect rowColour = ColourBox(platePage, QColor(0x00, 0xE0, 0x40), 60);
    ASSERT_FALSE(rowColour.isEmpty()) << "the row headers in the first display row's colour";
    EXPECT_LT(rowColour.left(), platePage.width() / 2);
    const int margin = UnitsToPixels(300, 2.0) / 6;
    for (int y = 0; y < platePage.height(); y += 5)
        for (int x = 0; x < margin - 1; ++x)
            ASSERT_EQ(platePage.pixel(x, y), qRgb(255, 255, 255)) << "margins stay white";
}

TEST(ViewWindowsEndToEnd, PlateWorkbookOfRun2HasASheetPerCycleNamedFromTheCycleBox)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(2));
    KeptBooks kept;
    w.form->Controller().Workflow().FocusProcessNode(w.Chain()->GetRawDataProcess());
    const QComboBox* cycles = w.form->PlatePage()->CycleBox();
    ASSERT_GT(cycles->count(), 1);
    auto* excel = w.form->PlatePage()->findChild<QPushButton*>(QStringLiteral("MExcelExportButton"));
    ASSERT_NE(excel, nullptr);
    // All cycles, first in one sheet (the default), then a sheet per cycle.
    TProgramOptions options = GetProgramOptions();
    for (const bool oneSheet : {true, false}) {
        options.ExcelExportCycleInOneSheet = oneSheet;
        SetProgramOptions(options);
        w.program.Boxes.EnqueueButton(2);
        QTest::mouseClick(excel, Qt::LeftButton);
    }
    ASSERT_EQ(kept.Books.size(), 2u);
    TempDir dir;
    ReadBook one;
    ReadBook each;
    if (!ReadBackWorkbook(*kept.Books[0], dir.FilePath(QStringLiteral("one.xlsx")), one)
        || !ReadBackWorkbook(*kept.Books[1], dir.FilePath(QStringLiteral("each.xlsx")), each)) {
        if (!one.Skipped.isEmpty() || !each.Skipped.isEmpty())
            GTEST_SKIP() << (one.Skipped + each.Skipped).toStdString();
        FAIL();
    }
    EXPECT_EQ(one.Sheets.size(), 1u);
    ASSERT_EQ(int(each.Sheets.size()), cycles->count()) << each.Names().join('|').toStdString();
    const QString first = CycleWord() + QLatin1Char(' ') + cycles->itemText(0);
    EXPECT_TRUE(each.Names().contains(first)) << each.Names().join('|').toStdString();
}

// Run 1 with a linear standard curve: the table's workbook holds the fit results' sheet and the table with the
// concentration unit after "Standard Concentrations" and the header block above it.
TEST(ViewWindowsEndToEnd, TableWorkbookOfRun1WithAStandardCurveHoldsItsFitSheetAndUnit)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(1));
    TProcessChain* chain = w.Chain();
    TStdCalcObj fit;
    const QString linear = QStringLiteral("Linear regression fit");
    fit.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
    w.form->Controller().Calculations().CreateStandardsCalc(chain->GetRawDataProcess(), fit);
    TEvaluationProcess* standards = chain->GetProcessByIndex(chain->GetProcessCount() - 1);
    ASSERT_EQ(standards->GetProcessType(), tpStandardsCalculation);
    // The run's standard concentrations as a display row beside the fit's results.
    TWorkflowGUIController& workflow = w.form->Controller().Workflow();
    TWorkflowTreeDataSource& tree = *workflow.GetDataSource();
    TWorkflowNode* concentrations = nullptr;
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(chain->GetChainID())))
        if (auto* node = static_cast<TWorkflowNode*>(child);
            !concentrations && node->GetUniqueId().endsWith(QStringLiteral("Standard Concentrations")))
            concentrations = node;
    ASSERT_NE(concentrations, nullptr);
    workflow.ShowNodeInNextRow(concentrations);
    w.form->Controller().RowSelectionChanged();
    workflow.FocusProcessNode(standards);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    QString unit;
    chain->GetParameters()->GetStringValue(SP_ConcUnit, 0, unit);

    KeptBooks kept;
    auto* excel = w.form->TablePage()->findChild<QPushButton*>(QStringLiteral("TExcelExportButton"));
    ASSERT_NE(excel, nullptr);
    QTest::mouseClick(excel, Qt::LeftButton);
    ASSERT_EQ(kept.Books.size(), 1u);
    TempDir dir;
    ReadBook book;
    if (!ReadBackWorkbook(*kept.Books[0], dir.FilePath(QStringLiteral("table.xlsx")), book)) {
        if (!book.Skipped.isEmpty())
            GTEST_SKIP() << book.Skipped.toStdString();
        FAIL();
    }
    // The fit's sheet beside the table's, named after the fit ("End point": the run has one cycle).
    ASSERT_EQ(book.Names(), QStringList({"End point", "Linear regression fit"}));
    const ReadBook::Sheet& table = book.Sheets.front();
    EXPECT_TRUE(book.Sheets.back().Holds(QStringLiteral("y = mx + b")));
    const QString caption = unit.trimmed().isEmpty()
        ? QStringLiteral("Standard Concentrations")
        : QStringLiteral("Standard Concentrations [") + unit + QLatin1Char(']');
    EXPECT_TRUE(table.Holds(caption)) << caption.toStdString();
    EXPECT_GE(table.RowOf(0, QStringLiteral("Well\nRow")), 2) << "below the header block";
}

TEST(ViewWindowsEndToEnd, SavedLayoutAssignedFromTheManagerWindowToClosedRuns1And2)
{
    WellWindowsOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    auto* layouts = dynamic_cast<TLayoutManager*>(&GetSettingsFactory()->GetLayoutManager());
    ASSERT_NE(layouts, nullptr);
    // Bound to no chain an earlier window of this process left open (a chain gone clears the layout).
    layouts->Clear();
    // A 96-well layout using H12.
    layouts->NewLayout(96);
    TLayoutContainer* layout = layouts->CurrentLayout();
    layout->FindWell(0, 0)->ContentID = CONTID_STANDARD;
    layout->FindWell(0, 0)->ContentName = QStringLiteral("S1");
    layout->FindWell(7, 11)->ContentID = CONTID_SAMPLE;
    layout->FindWell(7, 11)->ContentName = QStringLiteral("X1");
    ASSERT_TRUE(layouts->SaveLayoutAs(QStringLiteral("Uses H12")));
    layouts->Clear();

    w.form->FirstShow();
    TOpenTestWindow* manager = w.form->ManagerWindow();
    ASSERT_NE(manager, nullptr);
    TTestRunListModel& list = manager->Controller().Model();
    manager->SelectRows({list.RowOfTestRun(1), list.RowOfTestRun(2)});
    manager->Controller().AssignLayout();
    // The Manage Layouts dialog's OK on the saved layout.
    const size_t boxes = w.program.Boxes.Records().size();
    layouts->ManageLayoutsConfirm(0, QStringLiteral("Uses H12"));
    ASSERT_EQ(w.program.Boxes.Records().size(), boxes + 1) << "one box for the refused run";
    const QString refusal = w.program.Boxes.Records().back().Text;
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("\rFL Kinetic (2)"))) << refusal.toStdString();

    // Run 1 carries the modified mark in the list read again.
    manager->Controller().ReloadTestRuns();
    EXPECT_EQ(list.CellText(list.RowOfTestRun(1), TTestRunColumn::Modified).trimmed(), QStringLiteral("M"));
    EXPECT_NE(list.CellText(list.RowOfTestRun(2), TTestRunColumn::Modified).trimmed(), QStringLiteral("M"));

    // Opening run 1 takes the layout over with its audit entry; closed and opened again, it still verifies.
    ASSERT_TRUE(w.Open(1));
    EXPECT_TRUE(w.Chain()->IsUserLayout());
    const TWell* h12 = w.Plate()->GetWellAt(8, 12);
    ASSERT_TRUE(h12 && h12->Content());
    EXPECT_EQ(h12->Content()->ContentId(), CONTID_SAMPLE);
    EXPECT_TRUE(GetBusinessLayer()->ReadAuditTrail(1).contains(QStringLiteral("User defined layout assigned!")));
    w.program.Boxes.EnqueueButton(2);
    w.form->Controller().RunCommand(CalcCommand::CloseAll);
    ASSERT_EQ(w.Chain(), nullptr);
    const size_t before = w.program.Boxes.Records().size();
    ASSERT_TRUE(w.Open(1));
    EXPECT_EQ(w.program.Boxes.Records().size(), before) << "no box: the run verifies";
    EXPECT_TRUE(w.Chain()->IsUserLayout());
}

TEST(ViewWindowsEndToEnd, WellScanRunOpensTheScanWindowByDoubleClickAndByItsCommand)
{
    InMemoryRunsOf<> w(
        31, TestRunBuilder(96).Cycles(2).Content("A", "S1", {"A01", "A02"}).FillPlate().WellScan(gtMatrix).Build());
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.Chain()->IsWellScanRun());
    TCommandStates& commands = w.form->CommandStates();
    const QString scanCommand = QString::fromLatin1(PlateCommand::WellScan);
    const QString detailsCommand = QString::fromLatin1(PlateCommand::WellDetails);
    // Shown for a well-scanning run; off while no well is selected.
    EXPECT_TRUE(commands.State(scanCommand).Visible);
    EXPECT_FALSE(commands.State(scanCommand).Enabled);
    EXPECT_FALSE(commands.State(detailsCommand).Enabled);
    // The threshold entries follow the raw data's decimals.
    ASSERT_TRUE(w.form->ViewWindows().ThresholdDialog()->ProcessTypeOfRun);
    EXPECT_EQ(w.form->ViewWindows().ThresholdDialog()->ProcessTypeOfRun(), w.Raw()->GetProcessType());

    TViewRefresh& refresh = w.form->Controller().Refresh();
    refresh.SetViewMode(TPlateViewMode::Colors);
    refresh.SetWellScanDisplay(true);
    TPlateGrid* grid = w.form->PlatePage()->Grid();
    grid->viewport()->repaint();
    const QPoint b03 = grid->CellRect(2, 3).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, b03);
    QApplication::processEvents();
    EXPECT_TRUE(commands.State(scanCommand).Enabled);
    EXPECT_TRUE(commands.State(detailsCommand).Enabled);

    // The double click opens B03's scan points; the corner point is switched off, the maximum chosen, and the
    // frame closes the window.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, b03);
    QApplication::processEvents();
    TWellScanDetailsWindow* scan = ShownWellScanWindow();
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scan));
    EXPECT_TRUE(scan->windowTitle().startsWith(QStringLiteral("Well Scanning Data of Well B03 (")))
        << scan->windowTitle().toStdString();
    ASSERT_EQ(scan->GetWellMatrix()->MatrixDim, 3);
    ASSERT_TRUE(scan->GetWellMatrix()->GetScanPoint(0, 0).UsedFlag);
    PictureClick(*scan, scan->Geometry().PointCell(0, 0).center());
    EXPECT_FALSE(scan->GetWellMatrix()->GetScanPoint(0, 0).UsedFlag);
    scan->findChild<QComboBox*>(QStringLiteral("CBCalcMethod"))->setCurrentIndex(CALCID_MAX);
    scan->close();
    QApplication::processEvents();
    EXPECT_EQ(ShownWellScanWindow(), nullptr);
    EXPECT_EQ(w.Workflow().GetScanStatisticOfCurrentRun(), CALCID_MAX);
    // The run holds the point off for B03 only.
    int wellsWithPointsOff = 0;
    for (const TWellScanSetting& well : w.Workflow().GetExcludedScanPoints(w.Raw())) {
        if (well.Points.empty())
            continue;
        ++wellsWithPointsOff;
        EXPECT_EQ(well.Row, 2);
        EXPECT_EQ(well.Col, 3);
        EXPECT_EQ(well.Points, TCellArray({{0, 0}}));
    }
    EXPECT_GT(wellsWithPointsOff, 0);

    // "&Well Scanning Data..." opens the selected well again: the run kept the point and the method.
    ASSERT_TRUE(w.Trigger(PlateCommand::WellScan));
    scan = ShownWellScanWindow();
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(scan->GetWellMatrix()->GetScanPoint(0, 0).UsedFlag);
    EXPECT_TRUE(scan->GetWellMatrix()->GetScanPoint(1, 1).UsedFlag);
    EXPECT_EQ(scan->GetCalcMethod(), CALCID_MAX);
    scan->WellScanOKClick();
    QApplication::processEvents();
    EXPECT_EQ(ShownWellScanWindow(), nullptr);

    // In value display "Well &Details..." shows the selected well's details; the scan command is off.
    refresh.SetViewMode(TPlateViewMode::Values);
    w.form->ViewWindows().UpdateWellCommands();
    EXPECT_FALSE(commands.State(scanCommand).Enabled);
    ASSERT_TRUE(w.Trigger(PlateCommand::WellDetails));
    ASSERT_NE(WellDetailsWindow(), nullptr);
    EXPECT_EQ(WellDetailsWindow()->windowTitle(), QStringLiteral("Details of Well B03"));
}
