// The main window's working pages refreshed by the view refresh on run 2 of the generated installation, offscreen:
// the plate page's grid takes the run's plate, a drag selects wells, a process made by command refreshes the
// legend and the information panel, and Del reaches the Delete command only off the protocol page and the grid.
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "app/mainwindow/pages/CalcViewRefresh.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "core/ProgramState.h"
#include "core/widgets/FormatMemo.h"
#include "model/CalcObjects.h"
#include "model/PlateLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/ProcessPresentation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct WindowOnRun2 {
    WindowOnRun2()
    {
        started = StartProgram(program, true);
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load({2});
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1000, 700);
        form->show();
        form->PagesRefresh().SetRows(window->workflow.Rows());
        refresh = std::make_unique<TViewRefresh>(form->PagesRefresh(), *form->GetPlateViewController(),
            *form->GetTableViewController(), window->workflow, window->commands);
        TCalcViewHooks hooks;
        hooks.PlateHasFocus = [this] { return form->PlateHasFocus(); };
        calcViews = std::make_unique<TCalcViewRefresh>(
            *refresh, form->PagesRefresh(), *form->GetPlateViewController(), window->workflow, std::move(hooks));
        commands = std::make_unique<TCalculationCommands>(
            *calcViews, window->views, window->commands, window->workflow, *window->activation, *window->lifecycle);
        form->BindCalculationCommands(commands.get());
    }
    ~WindowOnRun2()
    {
        if (form)
            form->BindCalculationCommands(nullptr);
        commands.reset();
        calcViews.reset();
        refresh.reset();
        form.reset();
    }
    bool Ready() const { return started && loaded && QTest::qWaitForWindowExposed(form.get()); }
    TProcessChain* Chain() const { return window->Current(); }
    TPlateGrid& Grid() const { return *form->PlatePage()->Grid(); }
    QPoint Center(int32_t row, int32_t col) const { return Grid().CellRect(row, col).center(); }

    StartedInstallation program;
    bool started = false;
    bool loaded = false;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<TKivoMainWindow> form;
    std::unique_ptr<TViewRefresh> refresh;
    std::unique_ptr<TCalcViewRefresh> calcViews;
    std::unique_ptr<TCalculationCommands> commands;
};

} // namespace

TEST(WorkingPagesRefresh, PlateGridCycleBoxAndDragSelectionOnRun2)
{
    WindowOnRun2 w;
    ASSERT_TRUE(w.Ready());
    w.refresh->ShowSelectedData();
    const TPlate* plate = w.Chain()->PlateManager()->GetPlate(0);
    EXPECT_EQ(w.form->PlatePage()->ShownPlate(), plate);
    const TPlateHit last = w.Grid().HitAt(QPoint(w.Grid().width() - 2, w.Grid().height() - 2));
    EXPECT_EQ(last.Row, plate->RowCount());
    EXPECT_EQ(last.Col, plate->ColumnCount());
    if (ProgramState().IsKineticRun) {
        EXPECT_GT(w.form->PlatePage()->CycleBox()->count(), 1);
        EXPECT_EQ(w.form->PlatePage()->CycleBox()->currentIndex(), 0);
    }

    // A drag from A1 to B2 selects the four wells.
    QTest::mousePress(w.Grid().viewport(), Qt::LeftButton, {}, w.Center(1, 1));
    QTest::mouseMove(w.Grid().viewport(), w.Center(2, 2));
    QTest::mouseRelease(w.Grid().viewport(), Qt::LeftButton, {}, w.Center(2, 2));
    EXPECT_EQ(w.form->GetPlateViewController()->GetSelected().size(), 4u);
    // The selection survives the next refresh of the same plate.
    w.refresh->ShowSelectedData();
    EXPECT_EQ(w.form->GetPlateViewController()->GetSelected().size(), 4u);
    EXPECT_EQ(w.calcViews->SelectedWells().size(), 4u);
    QApplication::processEvents();
    SaveWidgetShot(*w.form, QStringLiteral("main-window-plate-run2"));

    // Tab walks the grid and the page's controls.
    w.Grid().setFocus();
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    // Zoom out is off at 100 %; the cycle box takes part with the run's cycles.
    EXPECT_EQ(walked.mid(0, 2), (QStringList {"ZoomIn", "ZoomValue"})) << walked.join(",").toStdString();
    EXPECT_EQ(walked.contains("MCycleEdit"), w.form->PlatePage()->CycleBox()->count() > 0);
    EXPECT_TRUE(walked.contains("CBLegendInCol")) << walked.join(",").toStdString();
    EXPECT_TRUE(walked.contains("CopyPlate")) << walked.join(",").toStdString();
    EXPECT_TRUE(walked.contains("MExcelExportButton")) << walked.join(",").toStdString();
}

TEST(WorkingPagesRefresh, ProcessByCommandRefreshesLegendAndInformationPanel)
{
    WindowOnRun2 w;
    ASSERT_TRUE(w.Ready());
    w.window->Focus(w.window->RunNode(2));
    w.refresh->ShowSelectedData();
    const int before = w.Chain()->GetProcessCount();

    TReplStatObj settings;
    settings.CalcTypeID = CALCID_MEDIAN;
    w.commands->CreateRepStat(w.Chain()->GetRawDataProcess(), settings);
    ASSERT_EQ(w.Chain()->GetProcessCount(), before + 1) << "created";
    TEvaluationProcess* stat = w.Chain()->GetProcessByIndex(before);
    const QString caption = GetProcessCaption(stat, true);

    // The new node shows in a display row: the plate legend names it.
    const TLegendEntries& legend = w.form->PagesRefresh().Legend(TPageIndex::Plate);
    ASSERT_FALSE(legend.Texts.empty());
    bool named = false;
    for (const TLegendTexts& texts : legend.Texts)
        named |= texts.Caption.contains(caption);
    EXPECT_TRUE(named) << caption.toStdString();

    w.window->workflow.FocusProcessNode(stat);
    w.calcViews->ShowProcessInfo();
    EXPECT_TRUE(w.form->ProcessInfo()->GetText().contains(GetGroupCaption(stat)))
        << w.form->ProcessInfo()->GetText().toStdString();
    EXPECT_TRUE(w.form->ProcessInfo()->GetText().contains("Based on:"));

    // The window's own command rules see no run here (this fixture drives the pages from outside), so the row of
    // "&Delete Node" is enabled as they would enable it for a focused process.
    w.form->CommandStates().SetEnabled(QStringLiteral("actDeleteNode"), true);
    // Del: nothing while the protocol page shows or the grid has the focus; then the statistic goes.
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
    QApplication::processEvents();
    QTest::keyClick(w.form.get(), Qt::Key_Delete);
    EXPECT_EQ(w.Chain()->GetProcessCount(), before + 1);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Plate));
    QApplication::processEvents();
    w.Grid().setFocus();
    w.form->DeleteNodeAction()->trigger();
    EXPECT_EQ(w.Chain()->GetProcessCount(), before + 1) << "the grid's Del is its own";
    w.Grid().clearFocus();
    w.program.Boxes.EnqueueButton(1); // yes, delete
    w.form->DeleteNodeAction()->trigger();
    EXPECT_EQ(w.Chain()->GetProcessCount(), before);
}
