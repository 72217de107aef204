// The layout editor on run 1 of the generated installation, opened through the main window's layout manager,
// offscreen: a mouse drag fills and undoes, the painted plate shows kind and group colours, a new standard
// concentration is applied and saved under the wait box, and the editor opened again shows it.
#include "app/mainwindow/TestRunLifecycle.h"
#include "app/widgets/KivoMainForm.h"
#include "core/GlobalGui.h"
#include "core/ScriptedProgressBoxHandler.h"
#include "core/StringUtils.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "settings/SettingsFactory.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDlg.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/LayoutEditorInput.h"
#include "tests/support/gui/WidgetShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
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
    InstallLayoutEditor(manager);
    auto form = std::make_unique<TKivoForm>();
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
    TChangeLayoutDlg* dialog = OpenLayoutEditor();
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
    QTableWidget* grid = dialog->Table();
    bool shown = false;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == RowIndexToLetter(standard.Row + 1)
            && grid->item(row, 1)->text() == QString::number(standard.Column + 1))
            shown = grid->item(row, dialog->State().Table().FirstDataColumn())->text() == FormatConcentration(123);
    EXPECT_TRUE(shown);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager.DialogHooks() = {};
}
