// The layout editor on run 1 of the generated installation, opened through the main window's layout manager,
// offscreen: a mouse drag fills and undoes, the painted plate shows kind and group colours, a new standard
// concentration is applied and saved under the wait box, and the editor opened again shows it.
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/widgets/KivoMainWindow.h"
#include "core/GlobalGui.h"
#include "core/StringUtils.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiRegistry.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "settings/SettingsFactory.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/LayoutEditorInput.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/widgets/TableCustomFilterDialog.h"
#include "views/widgets/TableView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(LayoutEditorEndToEnd, Run1EditedAppliedAndShownAgain)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    ScopedScriptedProgressBoxes waits;
    TLayoutManager& manager = *GetLayoutManager();
    ASSERT_EQ(&manager, &GetSettingsFactory()->GetLayoutManager());
    TScopedGuiMaker<TLayoutWindows> windows {Gui().LayoutWindows, Gui().LayoutWindows};
    InstallLayoutEditor();
    auto form = std::make_unique<TKivoMainWindow>();
    form->resize(1200, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_GT(form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 0);
    TProcessChain* chain = GetEngineProcessManager()->GetChain();
    ASSERT_NE(chain, nullptr);
    // The activation's step that hands a run to the layout manager (the first loaded run does not pass it yet).
    if (!manager.CurrentLayout())
        GetSettingsFactory()->GetLayoutManager().ApplyUserLayout(chain, false);
    ASSERT_NE(manager.CurrentLayout(), nullptr);
    const int32_t plateSize = manager.CurrentLayout()->PlateSize;

    GetSettingsFactory()->GetLayoutManager().ShowChangeLayoutDialog(false);
    TChangeLayoutDialog* dialog = OpenLayoutEditor();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->State().RealSize(), plateSize);
    const QString a1Before = manager.CurrentLayout()->FindWell(0, 0)->ContentName;

    // A drag over A1:B3 with the mouse fills control wells of group B; undo brings the run's layout back.
    QTest::mouseClick(dialog->ContentButton(TContentButton::Control), Qt::LeftButton);
    if (!dialog->GroupsOnBox()->isChecked())
        dialog->GroupsOnBox()->click();
    dialog->State().SetGroupIndex(1);
    DragGrid(*dialog, 1, 1, 3, 2);
    EXPECT_EQ(manager.CurrentLayout()->FindWell(0, 0)->ContentName, "C1");
    EXPECT_EQ(manager.CurrentLayout()->FindWell(1, 2)->ContentName, "C6");
    dialog->State().SelectCells({8, 6, 8, 6}, 8, 6);
    QApplication::processEvents();
    TBrushStyle style = bsSolid;
    EXPECT_EQ(GridCellColor(*dialog, 2, 2), ToQColor(GetContentColor(2, style)));
    SaveWidgetShot(*dialog, QStringLiteral("layout-editor-run1"));
    QTest::mouseClick(dialog->UndoButton(), Qt::LeftButton);
    EXPECT_EQ(manager.CurrentLayout()->FindWell(0, 0)->ContentName, a1Before);
    // The copy holds the editor's settings of the moment before the fill: groups on, group B.
    EXPECT_TRUE(dialog->GroupsOnBox()->isChecked());
    EXPECT_EQ(dialog->GroupList()->currentText(), "B");

    // A new concentration of the first standard through the table, then "Apply and Save".
    TLayoutTable& table = dialog->State().Table();
    table.Refresh();
    int standardRow = -1;
    for (int row = 0; row < table.RowCount() && standardRow < 0; ++row)
        if (table.RowAt(row).Kind == CONTID_STANDARD)
            standardRow = row;
    ASSERT_GE(standardRow, 0) << "run 1 has standards";
    const TLayoutTableRow standard = table.RowAt(standardRow);
    table.SelectRows({standardRow});
    table.CellChanged(standardRow, table.FirstDataColumn(), QStringLiteral("123"));
    ASSERT_EQ(manager.CurrentLayout()->FindWell(standard.Row, standard.Column)->Concentration, 123.0);
    EXPECT_EQ(dialog->OKButton()->text(), "Apply and Save");
    program.Boxes.EnqueueButton(1); // proceed with the change
    QTest::mouseClick(dialog->OKButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenLayoutEditor(), nullptr);
    bool waited = false;
    for (const auto& record : waits.Records())
        waited = waited || record->Request.Title == QLatin1String("Changing Layout");
    EXPECT_TRUE(waited);
    const TWell* well = chain->PlateManager()->GetPlate(0)->GetWellAt(standard.Row + 1, standard.Column + 1);
    ASSERT_NE(well, nullptr);
    ASSERT_NE(well->Content(), nullptr);
    EXPECT_EQ(well->Content()->Concentration, 123.0);
    EXPECT_TRUE(chain->IsUserLayout());

    // Opened again, the editor shows the applied value.
    GetSettingsFactory()->GetLayoutManager().ShowChangeLayoutDialog(false);
    dialog = OpenLayoutEditor();
    ASSERT_NE(dialog, nullptr);
    dialog->Pages()->setCurrentIndex(ConcentrationPage);
    const QString standardWell = RowIndexToLetter(standard.Row + 1) + QString::number(standard.Column + 1);
    EXPECT_EQ(StrToValue(TableCell(*dialog, standardWell, dialog->State().Table().FirstDataColumn()).data().toString()),
        123.0);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager.DialogHooks() = {};
}

namespace {

// Run 1 open in the main window with the layout editor on its layout.
struct Run1Editor {
    TScopedGuiMaker<TLayoutWindows> windows {Gui().LayoutWindows, Gui().LayoutWindows};
    StartedInstallation program;
    std::unique_ptr<ScopedScriptedProgressBoxes> waits;
    std::unique_ptr<TKivoMainWindow> form;
    TChangeLayoutDialog* dialog = nullptr;

    bool Open()
    {
        if (!StartProgram(program, true))
            return false;
        waits = std::make_unique<ScopedScriptedProgressBoxes>();
        InstallLayoutEditor();
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1200, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())
            || form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded <= 0)
            return false;
        TLayoutManager& manager = *GetLayoutManager();
        if (!manager.CurrentLayout())
            manager.ApplyUserLayout(GetEngineProcessManager()->GetChain(), false);
        manager.ShowChangeLayoutDialog(false);
        dialog = OpenLayoutEditor();
        return dialog && QTest::qWaitForWindowExposed(dialog);
    }
    ~Run1Editor()
    {
        if (OpenLayoutEditor())
            GetLayoutManager()->CancelEdit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GetLayoutManager()->DialogHooks() = {};
    }
};

} // namespace

// The table page on run 1 through the real grid: a typed value reaches the layout and the replicates, and the
// user's sort order and filter stay when the page is entered again and after edits.
TEST(LayoutEditorEndToEnd, Run1TablePageEditsKeepSortAndFilter)
{
    Run1Editor run;
    ASSERT_TRUE(run.Open());
    TChangeLayoutDialog& dialog = *run.dialog;
    TLayoutManager& manager = *GetLayoutManager();
    dialog.Pages()->setCurrentIndex(ConcentrationPage);
    TTableView& view = *dialog.Table();
    QTableView& grid = *view.Grid();
    TLayoutTable& table = dialog.State().Table();
    ASSERT_EQ(view.Model()->rowCount(), table.RowCount());
    ASSERT_GT(table.RowCount(), 0);
    const int conc = table.FirstDataColumn();

    // The first standard of the grid and its replicates.
    int standard = -1;
    for (int row = 0; row < table.RowCount() && standard < 0; ++row)
        if (table.RowAt(row).Kind == CONTID_STANDARD)
            standard = row;
    ASSERT_GE(standard, 0) << "run 1 has standards";
    const TLayoutTableRow first = table.RowAt(standard);
    const QString well = table.CellText(standard, 0) + table.CellText(standard, 1);
    std::vector<TLayoutTableRow> replicates;
    qsizetype sameContent = 0;
    for (int row = 0; row < table.RowCount(); ++row)
        if (table.RowAt(row).Content == first.Content && table.RowAt(row).Kind == first.Kind) {
            ++sameContent;
            if (table.RowAt(row).Group == first.Group)
                replicates.push_back(table.RowAt(row));
        }
    TypeIntoTableCell(grid, TableCell(dialog, well, conc), QStringLiteral("77"));
    for (const TLayoutTableRow& replicate : replicates)
        EXPECT_EQ(manager.CurrentLayout()->FindWell(replicate.Row, replicate.Column)->Concentration, 77.0);
    EXPECT_EQ(StrToValue(TableCell(dialog, well, conc).data().toString()), 77.0);
    EXPECT_TRUE(dialog.UndoButton()->isEnabled());

    // Sorted by the well column, descending, and filtered on the standard's content through the header menu.
    ClickTableHeader(grid, TableModelColumn(view, 1));
    ClickTableHeader(grid, TableModelColumn(view, 1));
    const QString content = TableCell(dialog, well, 2).data().toString();
    std::unique_ptr<QMenu> menu(view.CreateColumnMenu(TableModelColumn(view, 2), nullptr));
    QMenu* filterMenu = menu->findChild<QMenu*>(QStringLiteral("TableFilterMenu"));
    ASSERT_NE(filterMenu, nullptr);
    QAction* pick = nullptr;
    for (QAction* action : filterMenu->actions())
        if (action->text() == content)
            pick = action;
    ASSERT_NE(pick, nullptr) << content.toStdString();
    pick->trigger();
    const QStringList shown = ShownTableWells(dialog);
    ASSERT_EQ(shown.size(), sameContent);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i - 1].mid(1).toInt(), shown[i].mid(1).toInt()) << "descending by column";
    SaveWidgetShot(dialog, QStringLiteral("layout-editor-table-run1"));

    // Entering the page again rebuilds the table: the order and the filter stay, and so they do after an edit.
    dialog.Pages()->setCurrentIndex(LayoutPage);
    dialog.Pages()->setCurrentIndex(ConcentrationPage);
    EXPECT_EQ(ShownTableWells(dialog), shown);
    EXPECT_FALSE(view.FilterLine()->text().isEmpty());
    TypeIntoTableCell(grid, TableCell(dialog, well, conc + 2), QStringLiteral("lot 4"));
    EXPECT_EQ(manager.CurrentLayout()->FindWell(first.Row, first.Column)->SampleID, "lot 4");
    EXPECT_EQ(ShownTableWells(dialog), shown);
}
