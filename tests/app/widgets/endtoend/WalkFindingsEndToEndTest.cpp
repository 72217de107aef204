// Short sequences of user commands in the real main window that once left it wrong, each as the random walk
// (tools/kivo-walk) found and shrank it.
#include "app/mainwindow/LegendLabels.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/MruList.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "calcdialogs/ranges/RangeDialogController.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/ProgramState.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/RawDataProcess.h"
#include "output/HeaderFooter.h"
#include "output/PageSetup.h"
#include "output/widgets/PrintJob.h"
#include "settings/layouts/LayoutContainer.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ManageLayoutDialog.h"
#include "settings/widgets/TemplateDialogs.h"
#include "tests/app/widgets/endtoend/DumpedRun.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/PrintGeneratorFakes.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/ScopedPrinterPartSink.h"
#include "tools/harness/TempDir.h"
#include "views/table/TableViewController.h"
#include "views/table/TableViewList.h"
#include "views/widgets/TableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace walk_findings_test {

struct WalkedWindow : MainWindowOnRun {
    WalkedWindow()
        : MainWindowOnRun(std::vector<int32_t> {})
    { }
    int32_t CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    // The run opened from the manager window, as its Open button does.
    bool OpenFromManager(int32_t run)
    {
        form->Controller().OpenManagerWindow();
        TOpenTestWindow* window = form->ManagerWindow();
        if (!window)
            return false;
        TTestRunManagerController& manager = window->Controller();
        if (!QTest::qWaitFor([&] { return manager.AvailableTestRuns() > 0 && !manager.ReloadPending(); }, 5000))
            return false;
        manager.SelectTestRun(run);
        if (manager.GetSelectedTestRun(0, nullptr, nullptr) != run)
            return false;
        manager.OpenSelected(true);
        QApplication::processEvents();
        return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
    }
    // The run's entry of the recent-runs list clicked.
    bool OpenFromRecentList(int32_t run)
    {
        for (QAction* action : form->CommandBars().Ribbon()->RecentRunActions())
            if (TMruList::TestRunNoOf(action->text()) == run) {
                action->trigger();
                QApplication::processEvents();
                return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
            }
        return false;
    }
    QString InfoName() const { return form->findChild<QLabel*>(QStringLiteral("TestRunName"))->text(); }
    // Runs a and b merged by the manager window's "merge wavelengths" button, each box answered with its default
    // (the open ones are closed first); false when the button could not be clicked.
    bool MergeWavelengths(int32_t a, int32_t b)
    {
        form->Controller().OpenManagerWindow();
        TOpenTestWindow* window = form->ManagerWindow();
        if (!window)
            return false;
        TTestRunManagerController& manager = window->Controller();
        if (!QTest::qWaitFor([&] { return manager.AvailableTestRuns() > 0 && !manager.ReloadPending(); }, 5000))
            return false;
        window->SelectRows({manager.Model().RowOfTestRun(a), manager.Model().RowOfTestRun(b)});
        QApplication::processEvents();
        QPushButton* merge = window->Button(ManagerCommand::MergeWavelengths);
        if (manager.SelectedTestRuns().size() != 2 || !merge || !merge->isEnabled())
            return false;
        QTest::mouseClick(merge, Qt::LeftButton);
        QApplication::processEvents();
        form->CloseManagerWindow();
        QApplication::processEvents();
        return true;
    }
    // The run clicked in the tree; true once it is the current run.
    bool ClickRun(int32_t run)
    {
        int32_t chainId = -1;
        if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
            return false;
        // The switch may select the run's last shown node instead of the run's own.
        (void)ClickNode(Workflow().GetDataSource()->GetTestRunNode(chainId));
        return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
    }
    // The standard-curve wizard shown by its command and confirmed with its choices as they come; false when it
    // did not show or stayed open.
    bool ConfirmWizard()
    {
        if (!Trigger(TestRunCommand::Wizard))
            return false;
        TStdCurveWizardDialog* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* wizard = qobject_cast<TStdCurveWizardDialog*>(top); wizard && wizard->isVisible())
                shown = wizard;
        if (!shown || !QTest::qWaitForWindowExposed(shown))
            return false;
        QTest::mouseClick(shown->OkButton(), Qt::LeftButton);
        return QTest::qWaitFor([shown] { return !shown->isVisible(); }, 5000);
    }
    // The page's tab clicked; true once the page shows.
    bool ShowPage(TPageIndex page)
    {
        QTabBar* bar = form->WorkingPages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(page)).center());
        return QTest::qWaitFor([&] { return TPageIndex(form->WorkingPages()->currentIndex()) == page; }, 5000);
    }
    // The run whose node holds the tree's selection; -1 without one.
    int32_t SelectedNodesRun() const
    {
        TWorkflowNode* node = Workflow().FirstSelected();
        if (!node)
            return -1;
        while (node->ParentNode())
            node = node->ParentNode();
        for (int32_t run = 1; run <= 64; ++run) {
            int32_t chainId = -1;
            if (GetEngineProcessManager()->FindChainOfTestRun(run, chainId)
                && Workflow().GetDataSource()->GetTestRunNode(chainId) == node)
                return run;
        }
        return -1;
    }
};

// Run 4, then run 1, then run 4 again while it is still open: the window switches to run 4 as a click on its node
// does. It used to make run 4 the engine's current run while the information panel, the plate page and the
// settings scope stayed with run 1.
TEST(WalkFindingsEndToEnd, OpeningAnOpenRunAgainSwitchesTheWholeWindowToIt)
{
    const struct {
        const char* Way;
        bool Recent;
    } ways[] = {{"manager window", false}, {"recent-runs list", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        WalkedWindow w;
        ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
        ASSERT_TRUE(w.OpenFromManager(4)) << w.LastBox();
        const QString spectrumName = w.InfoName();
        const TPlate* spectrumPlate = w.Chain()->PlateManager()->GetPlate(0);
        ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
        ASSERT_NE(w.InfoName(), spectrumName);

        ASSERT_TRUE(way.Recent ? w.OpenFromRecentList(4) : w.OpenFromManager(4)) << w.LastBox();
        EXPECT_EQ(w.InfoName().toStdString(), spectrumName.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->PlatePage()->ShownPlate() == spectrumPlate; }, 5000));
        TWorkflowNode* selected = w.Workflow().FirstSelected();
        ASSERT_NE(selected, nullptr);
        while (selected->ParentNode())
            selected = selected->ParentNode();
        EXPECT_EQ(selected, w.NodeOf(nullptr));
        w.form->Controller().Closer().CloseAllTestRuns(false);
    }
}

// The kinetic range dialog shown for a run, then the run closed: the window hides the dialog and the dialog lets go
// of the chain the close frees. It used to keep the freed chain and call into it when it was shown for the next run
// and when the window went: the walk open:1 dialog:67824 close:0 (run 2, its ranges, Close) crashed at its end in
// about one replay of two.
TEST(WalkFindingsEndToEnd, TheRangeDialogLetsGoOfAClosedRun)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    auto* dialogs = dynamic_cast<TCalcDialogsFactory*>(GetCalcDialogsFactory());
    ASSERT_NE(dialogs, nullptr);
    ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
    ASSERT_TRUE(w.Trigger(ShellCommand::Ranges));
    TRangeDialogController* ranges = dialogs->RangeDialog();
    ASSERT_NE(ranges, nullptr);
    EXPECT_TRUE(ranges->Form().IsShown());
    EXPECT_EQ(ranges->Chain(), w.Chain());

    const struct {
        const char* Way;
        std::function<void()> Leave;
    } ways[] = {
        {"closed", [&] { w.Trigger(TestRunCommand::CloseTestRun); }},
        {"another run opened", [&] { w.OpenFromManager(9); }},
        {"closed by a merge in the manager window",
            [&] {
                // Run 11 merged into run 1, which is current: both are closed first.
                w.OpenFromManager(11);
                w.OpenFromManager(1);
                ASSERT_TRUE(w.Trigger(ShellCommand::Ranges));
                ASSERT_EQ(ranges->Chain(), w.Chain());
                ASSERT_TRUE(w.MergeWavelengths(1, 11));
                EXPECT_LT(w.form->Controller().Lifecycle().FindOpenChain(1), 0);
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        if (!ranges->Chain()) {
            ASSERT_TRUE(w.Trigger(ShellCommand::Ranges));
            ASSERT_EQ(ranges, dialogs->RangeDialog());
        }
        way.Leave();
        QApplication::processEvents();
        EXPECT_FALSE(ranges->Form().IsShown());
        EXPECT_EQ(ranges->Chain(), nullptr);
        EXPECT_TRUE(ranges->Rows().empty());
        // Shown again for the run now current: its ranges, followed from the start.
        if (!w.Chain()) {
            ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
        }
        ASSERT_TRUE(w.Trigger(ShellCommand::Ranges));
        EXPECT_EQ(ranges->Chain(), w.Chain());
        EXPECT_EQ(int(ranges->Rows().size()), w.Chain()->Ranges().Count());
        const int32_t made = w.Chain()->AddFullCycleRange();
        EXPECT_EQ(ranges->Rows().back(), w.Chain()->Ranges().FindByID(made));
    }
    // The window goes with the dialog shown.
}

// Runs 11, 5 and 4 open, the signed run 5 current, then run 11 closed by a merge in the manager window: run 5 stays
// current and the tree's selection stays with it. The removal of run 11's nodes, which the close had focused, used
// to leave the selection on the last node of run 4 (the walk: open:66014 open:52573 open:33887 clickrun:93349
// merge:43771).
TEST(WalkFindingsEndToEnd, ARunClosedFromTheManagerWindowLeavesTheSelectionWithTheCurrentRun)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    for (const int32_t run : {11, 5, 4})
        ASSERT_TRUE(w.OpenFromManager(run)) << run << ": " << w.LastBox();
    int32_t chainId = -1;
    ASSERT_TRUE(GetEngineProcessManager()->FindChainOfTestRun(5, chainId));
    ASSERT_TRUE(w.ClickNode(w.Workflow().GetDataSource()->GetTestRunNode(chainId)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.CurrentRun() == 5; }, 5000));
    const QString name = w.InfoName();

    ASSERT_TRUE(w.MergeWavelengths(1, 11)) << w.LastBox();
    ASSERT_LT(w.form->Controller().Lifecycle().FindOpenChain(11), 0);
    EXPECT_EQ(w.CurrentRun(), 5);
    EXPECT_EQ(w.SelectedNodesRun(), 5);
    EXPECT_EQ(w.InfoName().toStdString(), name.toStdString());
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// Run 4 (spectra with a blank well) given a saved layout without a blank through Load/Assign Layout: the run loses
// its blank-corrected spectra and the tree's node of them lets go of them. The refresh of that node used to read the
// freed spectra (a crash; the walk: open:8435 layout:36710).
TEST(WalkFindingsEndToEnd, ALayoutWithoutBlanksLeavesNoTreeNodeOnFreedSpectra)
{
    MainWindowOnRun w({4});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.Raw()->BlankCorrectedSpectra()) << "run 4 has a blank well";
    TLayoutManager& layouts = *GetLayoutManager();
    layouts.NewLayout(96);
    layouts.CurrentLayout()->FindWell(0, 0)->ContentID = CONTID_SAMPLE;
    layouts.CurrentLayout()->FindWell(0, 0)->ContentName = QStringLiteral("X1");
    ASSERT_TRUE(layouts.SaveLayoutAs(QStringLiteral("Samples only")));
    layouts.Clear();

    ASSERT_TRUE(w.Trigger(TestRunCommand::AssignLayout));
    TManageLayoutDialog* dialog = OpenManageLayouts();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTableView* list = dialog->List();
    ASSERT_EQ(list->model()->rowCount(), 1);
    const QModelIndex row = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QPointer<TManageLayoutDialog> watched(dialog);
    QTest::mouseClick(dialog->Button("BOK"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 5000));

    auto* raw = dynamic_cast<TRawDataProcess*>(w.Raw());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->BlankCorrectedSpectra(), nullptr);
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->Caption == QLatin1String(BlankCorrectedSpectrumCaption)) {
            EXPECT_EQ(node->SpectraData(), nullptr);
        }
    }
    // The run still switches its views: the spectra mode and back.
    ASSERT_TRUE(w.Trigger(ShellCommand::SpectrumMode));
    ASSERT_TRUE(w.Trigger(ShellCommand::ValueMode));
}

// The saved layout assigned to the current run through Load/Assign Layout.
bool AssignSavedLayout(MainWindowOnRun& w, const QString& name)
{
    if (!w.Trigger(TestRunCommand::AssignLayout))
        return false;
    TManageLayoutDialog* dialog = OpenManageLayouts();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog))
        return false;
    QTableView* list = dialog->List();
    if (!ClickRowShowing(list, name))
        return false;
    QPointer<TManageLayoutDialog> watched(dialog);
    QTest::mouseClick(dialog->Button("BOK"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 5000);
}

// A layout of samples only in the first row, saved under the name.
void SaveSamplesOnlyLayout(const QString& name)
{
    TLayoutManager& layouts = *GetLayoutManager();
    layouts.NewLayout(96);
    for (int column = 0; column < 8; ++column) {
        layouts.CurrentLayout()->FindWell(0, column)->ContentID = CONTID_SAMPLE;
        layouts.CurrentLayout()->FindWell(0, column)->ContentName = QStringLiteral("X1");
    }
    ASSERT_TRUE(layouts.SaveLayoutAs(name));
    layouts.Clear();
}

// Run 10's first wavelength dragged behind its second in the table, then a saved layout assigned by Load/Assign
// Layout while the plate shows: the run keeps the moved order, and both legends list the rows in it. The plate's
// legend kept the order the rows had before the run's stored positions came back (the walk: open:40723
// colmove:47594 layout:15473).
TEST(WalkFindingsEndToEnd, AMovedRowKeepsItsPlaceInTheLegendsAfterALayoutChange)
{
    MainWindowOnRun w({10});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    TRows& rows = w.form->Controller().Rows();
    const std::vector<int> before = rows.GetDisplayOrder(true);
    ASSERT_EQ(before.size(), 2u);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    auto* view = w.form->TablePage()->findChild<TTableView*>();
    auto* table = dynamic_cast<TTableViewController*>(w.form->GetTableViewController());
    ASSERT_TRUE(view && table);
    const auto columnOf = [&](int32_t position) {
        for (int c = 0; c < view->Model()->columnCount(); ++c)
            if (table->GetColumnRowPosition(view->Model()->ItemAt(c)) == position)
                return c;
        return -1;
    };
    ASSERT_GE(columnOf(1), 0);
    QHeaderView* header = view->Grid()->horizontalHeader();
    header->moveSection(header->visualIndex(columnOf(1)), header->visualIndex(columnOf(0)));
    QApplication::processEvents();
    const std::vector<int> moved {before[1], before[0]};
    ASSERT_EQ(rows.GetDisplayOrder(true), moved);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    QApplication::processEvents();

    ASSERT_NO_FATAL_FAILURE(SaveSamplesOnlyLayout(QStringLiteral("Samples")));
    w.program.Boxes.EnqueueButton(1); // Changing Layout: Yes
    ASSERT_TRUE(AssignSavedLayout(w, QStringLiteral("Samples"))) << w.LastBox();
    QApplication::processEvents();

    ASSERT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Plate));
    EXPECT_EQ(rows.GetDisplayOrder(true), moved);
    for (const TPageIndex page : {TPageIndex::Plate, TPageIndex::Table}) {
        const TLegendEntries& legend = w.form->PagesRefresh().Legend(page);
        EXPECT_EQ(legend.Rows, std::vector<int32_t>(moved.begin(), moved.end())) << "page " << int(page);
    }
}

// Run 1 (one wavelength) made into a template, then merged with run 11, which appends its wavelength: opened again,
// the run takes the template, whose rows leave the new wavelength out, and shows both wavelengths of its raw data.
// Both legends list the two rows the wells show; the plate's used to keep the template's one row (the walk:
// open:0 template:13213 merge:43516 mgrmenu:60104).
TEST(WalkFindingsEndToEnd, ARunOpenedWithATemplateOfFewerRowsListsEveryShownRowInBothLegends)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    ASSERT_EQ(w.form->Controller().Rows().GetDisplayOrder(true).size(), 1u);
    ASSERT_TRUE(w.Trigger(TestRunCommand::CreateTemplate));
    QPointer<TOpenOrSaveTemplateDialog> create = OpenOrSaveTemplateDialog();
    ASSERT_FALSE(create.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(create.data()));
    create->NameEdit()->selectAll();
    QTest::keyClicks(create->NameEdit(), QStringLiteral("One wavelength"));
    QTest::mouseClick(create->ConfirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return create.isNull() || !create->isVisible(); }, 5000));
    ASSERT_TRUE(w.MergeWavelengths(1, 11)) << w.LastBox();
    ASSERT_EQ(w.CurrentRun(), -1) << w.LastBox();

    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    ASSERT_EQ(TPageIndex(w.form->WorkingPages()->currentIndex()), TPageIndex::Plate);
    const std::vector<int> shown = w.form->Controller().Rows().GetDisplayOrder(true);
    ASSERT_EQ(shown.size(), 2u);
    for (const TPageIndex page : {TPageIndex::Plate, TPageIndex::Table}) {
        const TLegendEntries& legend = w.form->PagesRefresh().Legend(page);
        EXPECT_EQ(legend.Rows, std::vector<int32_t>(shown.begin(), shown.end())) << "page " << int(page);
    }
}

// Close All three times with no run open, then run 9 printed: its pages still carry the default header and footer,
// which the settings saved at each Close All used to store as "no header" (the walk: closeall:1 closeall:2
// closeall:3 open:22512 print:13).
TEST(WalkFindingsEndToEnd, CloseAllKeepsTheDefaultPrintHeaderAndFooter)
{
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    ScopedPageSetup pageSetup;
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    FakePrinterDevice device(300);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;

    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    for (int i = 0; i < 3; ++i)
        w.Trigger(CalcCommand::CloseAll);
    ASSERT_TRUE(w.OpenFromManager(9)) << w.LastBox();

    const QString pdf = dir.FilePath(QStringLiteral("run9.pdf"));
    int headerRows = -1;
    int footerRows = -1;
    bool rendered = false;
    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        dialog.Script = [&](ScriptedPrintDialog& d) {
            headerRows = d.Header() ? d.Header()->RowCount() : 0;
            footerRows = d.Footer() ? d.Footer()->RowCount() : 0;
            const TPrintObjSettings& kinds = *d.Args.Kinds;
            d.Items.clear();
            // As print:13 chose: the microplate, the protocol and the signal curves.
            for (const int kind : {pkMicroplateView, pkProtocol, pkSignalCurves})
                if (kinds[kind]->Available && kinds[kind]->Enabled)
                    d.AddPrintObject(kinds[kind].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            TZEPPrintJob job(QStringLiteral("Walk"), d.Header(), d.Footer());
            for (int i = 0; i < d.EntryCount(); ++i) {
                TPrintObj* entry = d.Entry(i);
                TPrintObjSize size;
                if (auto* sizeable = dynamic_cast<TSizeablePrintObj*>(entry))
                    sizeable->GetSize(size);
                entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex);
            }
            rendered = job.RenderPDF(pdf, nullptr, nullptr);
        };
    });
    ASSERT_TRUE(w.Trigger(TestRunCommand::Print));
    PrintGeneratorFlags() = savedFlags;
    ASSERT_EQ(dialogs.Made, 1);
    EXPECT_EQ(headerRows, 3);
    EXPECT_GT(footerRows, 0);
    ASSERT_TRUE(rendered);
    if (!pdftotext.isEmpty()) {
        const QString text = RunTool(pdftotext, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Test run: 9 ("))) << text.left(600).toStdString();
    }
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// The node of the table's first display row; nil without one.
TWorkflowNode* FirstDisplayRowNode(const MainWindowOnRun& w)
{
    TRows* rows = w.Workflow().Rows();
    const std::vector<int> order = rows ? rows->GetDisplayOrder(true) : std::vector<int> {};
    if (order.empty())
        return nullptr;
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr)))
        if (auto* node = static_cast<TWorkflowNode*>(child); node->RowIndex == order.front())
            return node;
    return nullptr;
}

// A kinetic curve fit made on run 2 while the table page shows, of each kind: its result processes' nodes take the
// display rows from the fit's own nodes, and the table shows the first result in its first data column, well by
// well. The table used to keep the columns of the fitted curves, their values at the first cycle (the walk:
// open:77392 page:74531 newcalc:18162 csv:54862).
TEST(WalkFindingsEndToEnd, ANewKineticFitShowsItsResultsInTheTable)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    auto* table = dynamic_cast<TTableViewController*>(w.form->GetTableViewController());
    ASSERT_NE(table, nullptr);

    for (const TFitType kind : {ftLinReg, ftPolynom2, ftDoseResp}) {
        SCOPED_TRACE(GetFitTypeName(kind).toStdString());
        ASSERT_TRUE(w.Open(w.Raw(), CalcCommand::KineticFitCalc));
        auto* method = w.Find<QComboBox>("CBKineticFitMethod");
        auto* parameters = w.Find<QGroupBox>("GBSelKinFitParams");
        ASSERT_TRUE(method && parameters);
        const int entry = method->findText(GetFitTypeName(kind), Qt::MatchStartsWith);
        ASSERT_GE(entry, 0);
        ChooseEntryByKeys(method, entry);
        const QList<QCheckBox*> checks = parameters->findChildren<QCheckBox*>();
        ASSERT_FALSE(checks.isEmpty());
        if (std::none_of(checks.begin(), checks.end(), [](const QCheckBox* c) { return c->isChecked(); })) {
            checks.front()->setFocus();
            QTest::keyClick(checks.front(), Qt::Key_Space);
        }
        ASSERT_TRUE(std::any_of(checks.begin(), checks.end(), [](const QCheckBox* c) { return c->isChecked(); }));
        QTest::mouseClick(w.Find<QPushButton>("BApply"), Qt::LeftButton);
        ASSERT_TRUE(w.CloseDialog());
        const TEvaluationProcess* fit = w.LastOf(tpKineticCurveFit);
        ASSERT_NE(fit, nullptr) << w.LastBox();
        ASSERT_EQ(std::get<const TKinFitObj*>(fit->GetSettings())->GetFitType(), kind);

        const TWorkflowNode* first = FirstDisplayRowNode(w);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->NodeProcess, nullptr);
        ASSERT_EQ(first->NodeProcess->GetProcessType(), tpKineticFitResult);
        const auto* result = dynamic_cast<const TBasedOnProcess*>(first->NodeProcess);
        ASSERT_TRUE(result && result->Source() == fit);
        const TEvaluationData* data = first->DataList() ? first->DataList()->GetData(0) : nullptr;
        ASSERT_NE(data, nullptr);
        // By plate row and column.
        std::map<std::pair<int32_t, int32_t>, double> values;
        for (int position = 0; position < data->DataGroupCount(); ++position)
            for (int i = 0; const TWell* well = data->GetWell(position, i); ++i)
                values[{well->Row(), well->Column()}] = data->GetTransformedValue(position);

        const int32_t item = table->FixedCount();
        ASSERT_LT(size_t(item), table->Columns().size());
        const QString caption = table->Columns()[size_t(item)].Header.Caption;
        EXPECT_TRUE(caption.startsWith(GetProcessCaption(first->NodeProcess, false))) << caption.toStdString();
        int compared = 0;
        for (const int32_t record : table->GetDataRows()) {
            const TTableWellRow row = GetTableWellRow(table->List(), record);
            const auto value = values.find({row.Row(), row.Col()});
            if (value == values.end() || !std::isfinite(value->second))
                continue;
            const QString text = table->List()->GetDisplayText(record, item);
            EXPECT_TRUE(ShowsValue(text, value->second))
                << "well " << row.Row() << "/" << row.Col() << " shows " << text.toStdString() << ", the fit's result "
                << value->second;
            ++compared;
        }
        EXPECT_GT(compared, 0);
    }
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// Some node of the current run holds a display row and the table lists wells.
void ExpectRowsShown(const MainWindowOnRun& w)
{
    EXPECT_GT(w.Workflow().CountShownNodes(w.Chain()->GetChainID(), true), 0);
    auto* table = dynamic_cast<TTableViewController*>(w.form->GetTableViewController());
    ASSERT_NE(table, nullptr);
    table->EnsureCurrentTable();
    if (table->Columns().empty())
        table->Rebuild();
    EXPECT_GT(table->Columns().size(), size_t(table->FixedCount()));
    EXPECT_FALSE(table->GetDataRows().empty());
}

// The standard-curve wizard's OK on the current run.
bool MakeStandardCurve(MainWindowOnRun& w)
{
    const int before = w.Processes();
    MainWindowOnRun::DriveDialog<TStdCurveWizardDialog>([&] { w.Trigger(TestRunCommand::Wizard); },
        [](TStdCurveWizardDialog& wizard) { QTest::mouseClick(wizard.OkButton(), Qt::LeftButton); });
    return w.Processes() > before;
}

// The table page alone printed to a PDF; false when nothing was written, with the reason.
bool PrintTableToPdf(MainWindowOnRun& w, const QString& pdf, QString& error)
{
    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    bool rendered = false;
    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        dialog.Script = [&](ScriptedPrintDialog& d) {
            const TPrintObjSettings& kinds = *d.Args.Kinds;
            d.Items.clear();
            d.AddPrintObject(kinds[pkTableView].get(), QString(), -1, -1, -1, -1, -1, nullptr);
            TZEPPrintJob job(QStringLiteral("Walk"), d.Header(), d.Footer());
            for (int i = 0; i < d.EntryCount(); ++i) {
                TPrintObj* entry = d.Entry(i);
                TPrintObjSize size;
                entry->OnPrint(&job, false, ptPDF, size, entry->SubIndex);
            }
            rendered = job.RenderPDF(pdf, nullptr, &error);
        };
    });
    const bool triggered = w.Trigger(TestRunCommand::Print);
    PrintGeneratorFlags() = savedFlags;
    return triggered && dialogs.Made == 1 && rendered;
}

// Run 11 given a standard curve by the wizard, then a layout of samples only, which leaves the curve without
// standards: the curve goes from the chain and from the tree, and the raw data takes the display rows. The layout
// change used to skip the window's rebuild on a run just opened, so the tree kept the curve's node on its row; the
// user change saved that row, and run 11 opened again showed no row: its table printed no page (the walk:
// open:21806 wizard:48264 layout:38442 user:6920 open:59102 print:29090).
TEST(WalkFindingsEndToEnd, ALayoutThatEndsACurveLeavesTheRunItsRowsAlsoAfterAUserChange)
{
    ScopedPageSetup pageSetup;
    FakePrinterDevice device(300);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    ScopedPrinterPartSink sinks;
    TempDir dir;

    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    SaveSamplesOnlyLayout(QStringLiteral("Samples only"));
    ASSERT_TRUE(w.OpenFromManager(11)) << w.LastBox();
    ASSERT_TRUE(MakeStandardCurve(w)) << w.LastBox();
    ASSERT_NE(w.LastOf(tpStandardsCalculation), nullptr);

    ASSERT_TRUE(AssignSavedLayout(w, QStringLiteral("Samples only"))) << w.LastBox();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass ends with the layout change";
    EXPECT_EQ(w.LastOf(tpStandardsCalculation), nullptr);
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr))) {
        const auto* node = static_cast<TWorkflowNode*>(child);
        EXPECT_FALSE(node->HasData() && !node->NodeProcess && node->DataList()) << node->Caption.toStdString();
    }
    ExpectRowsShown(w);

    w.program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
    ASSERT_TRUE(w.Trigger(MainCommand::ChangeUser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetEngineProcessManager()->GetChainCount() == 0; }, 5000));
    ASSERT_TRUE(w.OpenFromManager(11)) << w.LastBox();
    ExpectRowsShown(w);
    QString error;
    EXPECT_TRUE(PrintTableToPdf(w, dir.FilePath(QStringLiteral("run11.pdf")), error)) << error.toStdString();
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// While no data row is shown the table has nothing to print: the print dialog does not offer it. Once a row shows
// again, it does.
TEST(WalkFindingsEndToEnd, ThePrintDialogOffersTheTableOnlyWhileItShowsData)
{
    ScopedPageSetup pageSetup;
    FakePrinterDevice device(300);
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    ReadPrinterPhysicalArea();
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    TWorkflowNode* shown = nullptr;
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr)))
        if (auto* node = static_cast<TWorkflowNode*>(child); node->RowIndex >= 0) {
            shown = shown ? shown : node;
            w.Workflow().HideNode(node);
        }
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(w.Workflow().CountShownNodes(w.Chain()->GetChainID(), true), 0);

    const TPrintGeneratorFlags savedFlags = PrintGeneratorFlags();
    std::vector<bool> offered;
    ScopedScriptedPrintDialogs dialogs([&](ScriptedPrintDialog& dialog) {
        dialog.Script = [&](ScriptedPrintDialog& d) {
            const TPrintObjSetting& table = *(*d.Args.Kinds)[pkTableView];
            offered.push_back(table.Available && table.Enabled);
        };
    });
    ASSERT_TRUE(w.Trigger(TestRunCommand::Print));
    w.Workflow().ShowNodeInNextRow(shown);
    ASSERT_TRUE(w.Trigger(TestRunCommand::Print));
    PrintGeneratorFlags() = savedFlags;
    EXPECT_EQ(offered, (std::vector<bool> {false, true}));
}

// Run 1 saved while none of its nodes holds a display row, closed and opened again: its stored rows show nothing, so
// it gets the rows a run without stored settings gets (the raw data's), and its table lists wells.
TEST(WalkFindingsEndToEnd, StoredRowsThatShowNothingGiveWayToTheDefaultRows)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    std::vector<QString> fresh;
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(w.NodeOf(nullptr)))
        if (auto* node = static_cast<TWorkflowNode*>(child); node->RowIndex >= 0) {
            fresh.push_back(node->Caption);
            w.Workflow().HideNode(node);
        }
    ASSERT_FALSE(fresh.empty());
    ASSERT_TRUE(w.Trigger(TestRunCommand::SaveTestRunSettings));
    ASSERT_TRUE(w.Trigger(TestRunCommand::CloseTestRun));
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetEngineProcessManager()->GetChainCount() == 0; }, 5000));

    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    std::vector<QString> shown;
    for (TSelectableTreeNode* child : w.Workflow().GetDataSource()->Descendants(w.NodeOf(nullptr)))
        if (auto* node = static_cast<TWorkflowNode*>(child); node->RowIndex >= 0)
            shown.push_back(node->Caption);
    EXPECT_EQ(shown, fresh);
    ExpectRowsShown(w);
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// Run 1's standard curve made by the wizard, then the wizard confirmed again with the same choices (it only finds
// the processes made before), run 4 opened, run 1 clicked in the tree: the window switches to run 1. The second
// wizard used to leave the window marked as switching runs, so every later switch stopped half-way: the engine's
// current run changed while the information panel, the plate page and the settings scope stayed with run 4 (the
// walk: open:55436 wizard:514 wizard:12225 open:98858 open:27220 open:87365).
TEST(WalkFindingsEndToEnd, AWizardThatFindsItsCurveMadeLeavesRunSwitchingFree)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    const QString standardsName = w.InfoName();
    const TPlate* standardsPlate = w.Chain()->PlateManager()->GetPlate(0);
    ASSERT_TRUE(w.ConfirmWizard()) << w.LastBox();
    const int processes = w.Processes();
    ASSERT_TRUE(w.ConfirmWizard()) << w.LastBox();
    EXPECT_EQ(w.Processes(), processes);
    EXPECT_FALSE(w.form->Controller().Activation().Activating());

    ASSERT_TRUE(w.OpenFromManager(4)) << w.LastBox();
    ASSERT_NE(w.InfoName(), standardsName);
    ASSERT_TRUE(w.ClickRun(1)) << w.LastBox();
    EXPECT_EQ(w.InfoName().toStdString(), standardsName.toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->PlatePage()->ShownPlate() == standardsPlate; }, 5000));
    EXPECT_EQ(w.SelectedNodesRun(), 1);
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// Several runs open with every node shown, then runs clicked in the tree: each click selects the clicked run's node.
// The press made the node current first, the switch rebuilt and scrolled the tree (and the signal page focused a
// curve's node of its own), and the selection the press then made at its point fell on a node of a third run or on
// none (the walks: open:30042 open:36307 open:69799 open:11559 clickrun:88948, and the end of seed 9017).
TEST(WalkFindingsEndToEnd, AClickThatSwitchesRunsSelectsTheClickedNode)
{
    const struct {
        const char* Case;
        std::vector<int32_t> Opened;
        TPageIndex Page;
        std::vector<int32_t> Clicked;
    } cases[] = {
        {"four runs, the plate page", {1, 2, 5, 9}, TPageIndex::Plate, {1}},
        {"five runs, the signal page", {10, 1, 2, 9, 5}, TPageIndex::Signal, {10, 5, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        WalkedWindow w;
        ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
        for (const int32_t run : c.Opened)
            ASSERT_TRUE(w.OpenFromManager(run)) << run << ": " << w.LastBox();
        for (const int32_t run : c.Clicked) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(w.ClickRun(run)) << w.LastBox();
            EXPECT_EQ(w.SelectedNodesRun(), run);
            EXPECT_EQ(w.Workflow().SelectedNodes().size(), 1u);
            // The page left shown for the next click, where the run has it.
            QTabWidget& pages = *w.form->WorkingPages();
            if (TPageIndex(pages.currentIndex()) != c.Page && pages.isTabVisible(int(c.Page))) {
                ASSERT_TRUE(w.ShowPage(c.Page));
            }
        }
        w.form->Controller().Closer().CloseAllTestRuns(false);
    }
}

// Runs switched by clicks in the tree while the signal page shows: the clicked run's node is the tree's current node
// and its selection. The page made a curve's node current during the switch, and the view's own selection at the
// pressed point, which the rebuilt tree left over no row, cleared the current node and the selection; keys and the
// node commands then had nothing to start from (the walk: open:7 open:0 open:1 open:3 open:4 clickrun:4 page:85932
// clickrun:2 clickrun:4).
TEST(WalkFindingsEndToEnd, AClickThatSwitchesRunsLeavesTheClickedNodeCurrent)
{
    const struct {
        const char* Case;
        std::vector<int32_t> Opened;
        TPageIndex Page;
        std::vector<int32_t> Clicked;
    } cases[] = {
        {"the signal page", {10, 1, 2, 9, 5}, TPageIndex::Signal, {10, 5, 10}},
        {"the plate page", {10, 1, 2, 9, 5}, TPageIndex::Plate, {10, 5, 10, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        WalkedWindow w;
        ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
        for (const int32_t run : c.Opened)
            ASSERT_TRUE(w.OpenFromManager(run)) << run << ": " << w.LastBox();
        TWorkflowTreeView& view = *w.form->WorkflowTree();
        for (size_t i = 0; i < c.Clicked.size(); ++i) {
            const int32_t run = c.Clicked[i];
            SCOPED_TRACE(run);
            ASSERT_TRUE(w.ClickRun(run)) << w.LastBox();
            const TWorkflowNode* current = w.Workflow().AsNode(w.Workflow().Model()->NodeOf(view.currentIndex()));
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current, w.NodeOf(nullptr));
            EXPECT_EQ(w.SelectedNodesRun(), run);
            EXPECT_EQ(w.Workflow().SelectedNodes().size(), 1u);
            // The page shown from the first run on.
            if (i == 0) {
                ASSERT_TRUE(w.ShowPage(c.Page));
            }
        }
        w.form->Controller().Closer().CloseAllTestRuns(false);
    }
}

// Run 1 with run 11's wavelength merged in, its standard curve made by the wizard for each wavelength apart, then
// each of its nodes clicked in the tree while the standard-curve page shows: the click selects the clicked node. A
// wavelength node of the fit selected its fitted curve on the chart, and the chart's choice focused the fit's own
// node, so the click ended on the fit (the walk: open:1972 open:74463 wizard:72596 clicknode:5416).
TEST(WalkFindingsEndToEnd, AClickOnTheStandardCurvePageSelectsTheClickedNode)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.MergeWavelengths(1, 11)) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    ASSERT_TRUE(MainWindowOnRun::DriveDialog<TStdCurveWizardDialog>([&] { w.Trigger(TestRunCommand::Wizard); },
        [](TStdCurveWizardDialog& wizard) {
            // One curve per wavelength instead of one of their ratio.
            auto* ratio = wizard.findChild<QCheckBox*>(QStringLiteral("CBChromCalc"));
            ASSERT_TRUE(ratio && ratio->isVisible() && ratio->isChecked());
            ratio->click();
            QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);
        }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.LastOf(tpStandardsCalculation) != nullptr; }, 5000));
    if (TPageIndex(w.form->WorkingPages()->currentIndex()) != TPageIndex::Standards) {
        ASSERT_TRUE(w.ShowPage(TPageIndex::Standards));
    }
    int fitNodes = 0;
    for (TSelectableTreeNode* child : w.Workflow().GetDataSource()->Descendants(w.NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        SCOPED_TRACE(node->Caption.toStdString());
        fitNodes += node->NodeProcess == w.LastOf(tpStandardsCalculation) ? 1 : 0;
        const bool clicked = w.ClickNode(node);
        const TWorkflowNode* selected = w.Workflow().FirstSelected();
        EXPECT_TRUE(clicked) << "selected: " << (selected ? selected->Caption.toStdString() : std::string("none"));
        EXPECT_EQ(w.Workflow().SelectedNodes().size(), 1u);
    }
    // The fit's own node and one per wavelength.
    EXPECT_EQ(fitNodes, 3);
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// Run 2 (kinetic, two wavelengths) shown on its signal page, then run 7 (changed outside the program) refused at
// its "Open anyway?" question: run 2 stays as it was shown, its page, its program values and so the wizard's answer
// for a kinetic run of two wavelengths. The refused open cleared the views and the program values before it asked,
// so the wizard then took run 2 for an end-point run and made a standard curve it refuses (the walk: open:1972
// open:74463 wizard:72596).
TEST(WalkFindingsEndToEnd, AnOpenRefusedLeavesTheShownRunAsItWas)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Signal));
    const TProgramState before = ProgramState();
    ASSERT_TRUE(before.IsKineticRun);
    const QString name = w.InfoName();

    const int boxes = w.program.Boxes.Count();
    w.program.Boxes.EnqueueButton(2);
    EXPECT_FALSE(w.OpenFromManager(7));
    ASSERT_EQ(w.program.Boxes.Count(), boxes + 1);
    EXPECT_NE(w.LastBox().find("Open anyway?"), std::string::npos) << w.LastBox();
    EXPECT_EQ(w.CurrentRun(), 2);
    EXPECT_EQ(w.InfoName().toStdString(), name.toStdString());
    EXPECT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Signal));
    EXPECT_TRUE(ProgramState().IsKineticRun);
    EXPECT_EQ(ProgramState().CurrentMeasType, before.CurrentMeasType);
    EXPECT_EQ(ProgramState().CurrentKineticTime, before.CurrentKineticTime);

    const int processes = w.Processes();
    ASSERT_TRUE(w.Trigger(TestRunCommand::Wizard));
    EXPECT_NE(w.LastBox().find("More than one wavelength in combination with cycles"), std::string::npos)
        << w.LastBox();
    EXPECT_EQ(w.Processes(), processes);
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// A node checked without a display row (here the temperature) is drawn by the signal page only while the tree offers
// the page's check boxes. Shown after another run's spectrum page and a page without a chart, the page used to be
// filled while the tree still offered the spectrum page's check boxes, and it stayed without those curves until it
// was shown again: the walk closereopen:28026 wizard:23783 closereopen:17362 page:69344 newcalc:18323
// closereopen:90530 read run 2's signal chart empty before Close All > Save All and with its curves after.
TEST(WalkFindingsEndToEnd, TheSignalPageShownAfterAnotherRunsSpectrumPageDrawsAllItsCheckedNodes)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Signal));
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    TWorkflowNode* temperature = nullptr;
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID())))
        if (auto* node = static_cast<TWorkflowNode*>(child); node->DataList() && node->DataList()->Temperature)
            temperature = node;
    ASSERT_NE(temperature, nullptr);
    ASSERT_LT(temperature->RowIndex, 0);
    temperature->Checked = true;
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table));
    ASSERT_TRUE(w.ShowPage(TPageIndex::Signal));
    auto* chart = dynamic_cast<TCurveController*>(w.form->PageChart(TPageIndex::Signal));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->HasSeries(); }, 10000));
    const size_t withTemperature = chart->GetChart()->SeriesList().size();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table)); // the page the run shows when it is made current again

    ASSERT_TRUE(w.OpenFromManager(4)) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Spectrum));
    ASSERT_EQ(w.Workflow().DisplayMode(), dmSpectrum);
    ASSERT_TRUE(w.ShowPage(TPageIndex::Table));
    ASSERT_TRUE(w.OpenFromManager(2)) << w.LastBox();
    ASSERT_TRUE(w.ShowPage(TPageIndex::Signal));
    ASSERT_TRUE(QTest::qWaitFor([chart] { return chart->HasSeries(); }, 10000));
    EXPECT_EQ(w.Workflow().DisplayMode(), dmSignalCurves);
    EXPECT_EQ(chart->GetChart()->SeriesList().size(), withTemperature);
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

// The lists ticked on each chart page the run offers, by page and path of captions: each page is shown by its tab
// first, as the tree offers the check boxes of the last chart page shown.
QStringList TickedLists(WalkedWindow& w)
{
    static const std::pair<TPageIndex, const char*> pages[] = {{TPageIndex::Signal, "signal"},
        {TPageIndex::Spectrum, "spectrum"}, {TPageIndex::Standards, "standard curve"}, {TPageIndex::Enzyme, "enzyme"}};
    QStringList ticked;
    QTabWidget& tabs = *w.form->WorkingPages();
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (const auto& [page, name] : pages) {
        if (!tabs.isTabVisible(int(page)) || !tabs.isTabEnabled(int(page)) || !w.ShowPage(page))
            continue;
        QApplication::processEvents();
        for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID()))) {
            auto* node = static_cast<TWorkflowNode*>(child);
            if (!node->Checkable || !node->Checked)
                continue;
            QString path = node->Caption;
            for (TWorkflowNode* up = node->ParentNode(); up && up->ParentNode(); up = up->ParentNode())
                path = up->Caption + QLatin1Char('/') + path;
            ticked << QStringLiteral("%1: %2").arg(QLatin1String(name), path);
        }
    }
    return ticked;
}

// Run 9 opened and closed unsaved, run 1 given a standard curve by the wizard, run 11 opened beside it, both saved
// by Close All > Save All and opened again: run 1 ticks on each chart page what it ticked before. Nodes took their
// check box at creation from a rule of their own, and a run opened while the tree already served the standard-curve
// page kept it, so the raw-data and blank-corrected lists came back ticked there (the walk: open:48477 close:0
// open:19359 wizard:86101 closereopen:41740).
TEST(WalkFindingsEndToEnd, ARunSavedAndOpenedAgainTicksTheListsItTicked)
{
    WalkedWindow w;
    ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(9)) << w.LastBox();
    w.program.Boxes.EnqueueButton(2); // No, should it ask
    ASSERT_TRUE(w.Trigger(TestRunCommand::CloseTestRun));
    w.program.Boxes.Clear();
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    ASSERT_TRUE(w.ConfirmWizard()) << w.LastBox();
    ASSERT_NE(w.LastOf(tpStandardsCalculation), nullptr);
    ASSERT_TRUE(w.OpenFromManager(11)) << w.LastBox();
    ASSERT_TRUE(w.ClickRun(1)) << w.LastBox();
    const QStringList ticked = TickedLists(w);
    ASSERT_FALSE(ticked.isEmpty());

    w.program.Boxes.EnqueueButton(1); // Save All
    ASSERT_TRUE(w.Trigger(CalcCommand::CloseAll));
    ASSERT_EQ(w.Chain(), nullptr);
    ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
    ASSERT_TRUE(w.OpenFromManager(11)) << w.LastBox();
    ASSERT_TRUE(w.ClickRun(1)) << w.LastBox();
    EXPECT_EQ(TickedLists(w).join(QLatin1Char('\n')).toStdString(), ticked.join(QLatin1Char('\n')).toStdString());
    SaveWidgetShot(*w.form, QStringLiteral("run1-ticks-reopened"));
    w.form->Controller().Closer().CloseAllTestRuns(false);
}

} // namespace walk_findings_test
