/*
 * Drives the real table view with clicks, keys, menus and its filter dialog, and checks what its
 * model then shows. Input on the view changes the controller's sorting, grouping, filters and
 * columns, and the tests read the result back through the view's model or from the controller
 * itself. The fixture creates the page over the controller first and rebuilds the table
 * afterwards, so the view is attached when the rows arrive. The last test turns this round and
 * reads the view while the controller is still in the middle of a build.
 */
#include "views/widgets/TableView.h"

#include "tests/support/gui/Wait.h"
#include "views/widgets/TableCustomFilterDialog.h"

#include "core/boxes/ScriptedProgressBoxHandler.h"

#include "tests/views/table/TableControllerFixture.h"
#include "views/widgets/ViewPages.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace table_widget_test {

class TableViewWidget : public TableControllerFixture {
protected:
    // The base fixture comes first because the page is created over its controller. The model
    // tester is attached before the rebuild so that it also watches the model being filled; in its
    // fatal mode a broken model rule aborts the run instead of failing one check.
    void SetUp() override
    {
        TableControllerFixture::SetUp();
        page.reset(GetViewPages()->CreateTablePage(controller, nullptr));
        view = dynamic_cast<TTableView*>(page.get());
        ASSERT_NE(view, nullptr) << "the table page shows the real table view";
        modelTester = std::make_unique<QAbstractItemModelTester>(
            view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->resize(700, 420);
        view->show();
        controller.Rebuild();
    }
    QString cell(int row, int column) const { return view->Model()->index(row, column).data().toString(); }
    // The caption must match exactly, line breaks included, as in "Well\nCol". An unknown caption
    // gives -1.
    int modelColumn(const QString& caption) const
    {
        for (int c = 0; c < view->Model()->columnCount(); ++c)
            if (view->Model()->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    // The search goes through submenus too and takes the first entry with this text. Null means
    // that there is no such entry, which one test expects.
    QAction* action(QMenu* menu, const QString& text) const
    {
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The click lands in the middle of the section, away from the edges where a press would start
    // a resize: a section at 100 that is 80 wide is clicked at 140. The position is relative to
    // the viewport, so the click must go to the viewport and not to the header itself.
    void clickHeader(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView* header = view->Grid()->horizontalHeader();
        const QPoint at(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    }
    void save(const QString& name) const
    {
        const QString shots = qEnvironmentVariable("KIVO_SHOT_DIR", QDir::currentPath() + "/screenshots");
        QDir().mkpath(shots);
        view->grab().save(shots + "/" + name + ".png");
    }

    // The page owns the view, and "view" is only a typed pointer to it. Members are destroyed in
    // reverse order, so the tester goes before the model it watches, and the page goes before the
    // controller in the base class.
    std::unique_ptr<QWidget> page;
    TTableView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};

TEST_F(TableViewWidget, HeaderClicksSortAndShiftAddsAKey)
{
    ASSERT_EQ(view->Model()->rowCount(), 9);
    EXPECT_EQ(view->Model()->headerData(3, Qt::Horizontal).toString(), "Raw data");
    const int content = modelColumn("Content");
    clickHeader(content);
    // Each sample fills three rows, so row 3 is the first of the second sample. Sorting as plain
    // text would put "Sample X10" there.
    EXPECT_EQ(cell(3, content), "Sample X2") << "S2 before S10";
    clickHeader(content);
    EXPECT_EQ(cell(0, content), "Sample X10");
    // Shift keeps Content as the first key and adds the well column as the second. The three X10
    // rows stay on top and are ordered among themselves, which puts column 3 in row 2.
    clickHeader(modelColumn("Well\nCol"), Qt::ShiftModifier);
    ASSERT_EQ(controller.DisplayRows().SortKeys().size(), 2u);
    EXPECT_EQ(cell(2, modelColumn("Well\nCol")), "3");
    EXPECT_EQ(view->Grid()->horizontalHeader()->sortIndicatorSection(), content);
    // A cell shows the controller's colours.
    const QModelIndex first = view->Model()->index(0, 3);
    // Sorting has moved the rows, so display row 0 is translated to its record before the
    // controller is asked for the style.
    EXPECT_EQ(first.data(Qt::BackgroundRole).value<QColor>(),
        controller.GetContentStyle(first.row() >= 0 ? controller.DisplayRows().Rows()[0].Record : 0, 3).Color);
    EXPECT_LT(first.data(Qt::ForegroundRole).value<QColor>().lightness(), 100);
    save("table-sorted");
}

TEST_F(TableViewWidget, MenuGroupsFiltersAndTheClearButtonClears)
{
    const int content = modelColumn("Content");
    std::unique_ptr<QMenu> menu(view->CreateColumnMenu(content, nullptr));
    QAction* group = action(menu.get(), "Group by this column");
    ASSERT_NE(group, nullptr);
    group->trigger();
    ASSERT_EQ(view->Model()->rowCount(), 12) << "three group rows and nine data rows";
    EXPECT_TRUE(view->Model()->IsGroupRow(0));
    // Only the end is compared, so the row may show something before the caption.
    EXPECT_TRUE(cell(0, 0).endsWith("Content : Sample X1"));
    EXPECT_EQ(view->Grid()->columnSpan(0, 0), view->Model()->columnCount());
    save("table-grouped");
    // Left collapses the current group row, Right opens it again.
    view->Grid()->setFocus();
    view->Grid()->setCurrentIndex(view->Model()->index(0, 0));
    QTest::keyClick(view->Grid(), Qt::Key_Left);
    // The first group's three data rows are hidden: three group rows and six data rows remain,
    // which only happens to equal the ungrouped count.
    EXPECT_EQ(view->Model()->rowCount(), 9);
    QTest::keyClick(view->Grid(), Qt::Key_Right);
    EXPECT_EQ(view->Model()->rowCount(), 12);

    // A new menu is made for each step, because its entries depend on the column's state:
    // "Ungroup" is looked up only after the grouping.
    menu.reset(view->CreateColumnMenu(content, nullptr));
    action(menu.get(), "Ungroup")->trigger();
    menu.reset(view->CreateColumnMenu(content, nullptr));
    QAction* replicates = action(menu.get(), ReplicateFilterEntry);
    ASSERT_NE(replicates, nullptr);
    replicates->trigger();
    EXPECT_EQ(view->Model()->rowCount(), 3);
    EXPECT_EQ(view->FilterLine()->text(), ReplicateFilterDisplay);
    save("table-replicates");
    EXPECT_TRUE(view->ClearButton()->isEnabled());
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(view->Model()->rowCount(), 9);
    EXPECT_TRUE(view->FilterLine()->text().isEmpty());

    menu.reset(view->CreateColumnMenu(modelColumn("Well\nCol"), nullptr));
    ASSERT_EQ(action(menu.get(), "Group by this column"), nullptr) << "only Content and Group group";
    action(menu.get(), "2")->trigger();
    // The replicates of a sample lie in different plate columns, so the value 2 keeps one well of
    // each of the three samples.
    EXPECT_EQ(view->Model()->rowCount(), 3);
}

TEST_F(TableViewWidget, CustomFilterDialogJoinsTwoConditions)
{
    const int raw = modelColumn("Raw data");
    std::unique_ptr<QMenu> menu(view->CreateColumnMenu(raw, nullptr));
    QAction* custom = action(menu.get(), "(Custom...)");
    ASSERT_NE(custom, nullptr);
    custom->trigger();
    TTableCustomFilterDialog* dialog = view->CustomFilterDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("CustomFilterCaption")->text(), "Raw data");
    // Indexes count from 0, so "22" is the fifth entry of the list.
    EXPECT_EQ(dialog->FirstValue()->findText("22"), 4) << "the column's values are offered";
    EXPECT_FALSE(dialog->AndButton()->isEnabled()) << "no second condition yet";

    // By keyboard: the first condition "is less than 13", Or, the second "is greater than 31".
    dialog->activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait the check after
    // Tab could fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->FirstOperator()->setFocus();
    dialog->FirstOperator()->setCurrentIndex(int(TFilterOperator::Less));
    QTest::keyClick(dialog, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->FirstValue());
    dialog->FirstValue()->setCurrentText("13");
    // The second list is shifted by one against the operator values, while the first list uses
    // them directly. Without the + 1 the entry before "is greater than" would be chosen.
    dialog->SecondOperator()->setCurrentIndex(int(TFilterOperator::Greater) + 1);
    EXPECT_TRUE(dialog->OrButton()->isEnabled());
    // The accelerator clicks a moment later, from the event loop.
    QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
    KIVO_WAIT_TRUE(dialog->OrButton()->isChecked());
    dialog->SecondValue()->setCurrentText("31");
    // A second request while it is open raises the same dialog.
    view->ShowCustomFilter(raw);
    EXPECT_EQ(view->CustomFilterDialog(), dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QApplication::processEvents();
    // The rows prove the Or: no number is both below 13 and above 31, so And would leave none.
    EXPECT_EQ(view->Model()->rowCount(), 4);
    EXPECT_EQ(view->FilterLine()->text(), "(Raw data < 13 or Raw data > 31)");

    // It opens again on the column's filter; "is blank" takes no value; Cancel changes nothing.
    view->ShowCustomFilter(raw);
    dialog = view->CustomFilterDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->SecondValue()->currentText(), "31");
    EXPECT_TRUE(dialog->OrButton()->isChecked());
    dialog->FirstOperator()->setCurrentIndex(int(TFilterOperator::Blank));
    EXPECT_FALSE(dialog->FirstValue()->isEnabled());
    // The operator was changed to "is blank" just before, so the unchanged row count shows that
    // Cancel drops the edit.
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(view->Model()->rowCount(), 4);

    // A caption with a line break shows on one line.
    view->ShowCustomFilter(modelColumn("Well\nCol"));
    dialog = view->CustomFilterDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("CustomFilterCaption")->text(), "Well Col");
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    dialog->grab().save(QDir::currentPath() + "/screenshots/table-custom-filter.png");
    dialog->reject();
}

TEST_F(TableViewWidget, KeyboardMovesThroughTheCellsAndOpensTheMenu)
{
    view->Grid()->setFocus();
    view->Grid()->setCurrentIndex(view->Model()->index(0, 0));
    QTest::keyClick(view->Grid(), Qt::Key_Down);
    QTest::keyClick(view->Grid(), Qt::Key_Right);
    EXPECT_EQ(view->Grid()->currentIndex(), view->Model()->index(1, 1));
    // Tab moves on to the next cell and does not leave the grid. The current column is then 2, the
    // one whose menu is expected below.
    QTest::keyClick(view->Grid(), Qt::Key_Tab);
    EXPECT_EQ(view->Grid()->currentIndex(), view->Model()->index(1, 2));
    QTest::keyClick(view->Grid(), Qt::Key_Menu);
    QApplication::processEvents();
    QMenu* menu = view->findChild<QMenu*>("TableColumnMenu");
    ASSERT_NE(menu, nullptr) << "the menu key opens the current column's menu";
    EXPECT_NE(action(menu, "Group by this column"), nullptr) << "column 2 is Content";
    menu->close();

    // A dragged column goes to the controller; "Content" beyond the well columns asks for a rebuild.
    int moved = -1;
    view->OnColumnMoved = [&](int column, int, int) { moved = column; };
    view->Grid()->horizontalHeader()->moveSection(2, 3);
    // The callback's first argument is the position the section was moved to, not 2, where it
    // started.
    EXPECT_EQ(moved, 3);
    EXPECT_TRUE(controller.NeedsRebuild());
    controller.Rebuild();
    EXPECT_EQ(view->Model()->headerData(2, Qt::Horizontal).toString(), "Content");

    // A width dragged in the header is the controller's and stays after the view is shown anew.
    view->Grid()->horizontalHeader()->resizeSection(3, 150);
    EXPECT_EQ(controller.Columns()[3].Width, 150);
    controller.FitColumnWidths();
    KIVO_WAIT_EQ(view->Grid()->horizontalHeader()->sectionSize(3), 150) << "the stored width wins the fit";
}

// A table of all cycles is built behind a progress box, whose repaints let the user's clicks and the view's paints
// run. Meanwhile the view shows the table before, whole; a rebuild asked for meanwhile (another run clicked) wins.
TEST_F(TableViewWidget, RebuildBehindTheProgressBoxNeverShowsAHalfBuiltTable)
{
    ASSERT_EQ(view->Model()->columnCount(), 4);
    // The data row refers to the run's raw data, so that every cycle table has its column.
    struct RawDataRow : TableFixtureRow {
        TEvaluationProcess* process = nullptr;
        TEvaluationProcess* TableRowProcess() const override { return process; }
    } raw;
    raw.process = GetEngineProcessManager()->GetChain()->GetRawDataProcess();
    ASSERT_NE(raw.process, nullptr);
    rows.SetRow(0, true, &raw);
    // The row set holds a pointer to the local "raw", so the fixture's own object must be put back
    // before "raw" goes. The guard is declared after it and therefore runs first, also when an
    // assertion leaves the test early.
    const auto back = qScopeGuard([this] { rows.SetRow(0, true, &object); });
    TTableCycleBoxes withCycles = boxes();
    withCycles.GetCycleBox = [] { return TTableCycleBox {false, 3, 0}; };
    controller.SetCycleBoxes(withCycles);
    groups.Checks = {true}; // "All Cycles"
    ScopedScriptedProgressBoxes progress;
    int moves = 0;
    int torn = 0;
    // Runs inside the build at each move of the bar, so it sees the state that a repaint would
    // meet at that moment.
    progress.OnBarMoved = [&](int) {
        ++moves;
        // What a paint of the header and the cells reads now.
        for (int c = 0; c < view->Model()->columnCount(); ++c) {
            const int32_t column = view->Model()->ControllerColumn(c);
            // A column that the model still shows but the controller no longer has counts as torn.
            // The callback returns before the header is read through that index.
            if (column < 0 || size_t(column) >= controller.Columns().size()) {
                ++torn;
                return;
            }
            view->Model()->headerData(c, Qt::Horizontal);
        }
        // Grabbing renders at once, so the cells and the header are really painted during the
        // build and not at some later time.
        view->Grid()->viewport()->grab();
        view->Grid()->horizontalHeader()->viewport()->grab();
        // The equality makes this request happen once. The count goes on rising with later moves,
        // so a test for 2 or more would ask for another rebuild at each of them.
        if (moves == 2) {
            // Another run's rows are shown: its table must be the one left at the end.
            rows.SetTitle(0, QStringLiteral("Blank corrected"));
            controller.CollectSelectedRanges();
            controller.Rebuild();
        }
    };
    controller.CollectSelectedRanges();
    controller.Rebuild();
    ASSERT_GT(progress.Count(), 0) << "the all-cycles build shows its box";
    // More than two moves prove that the second request was made and that building went on after
    // it.
    EXPECT_GT(moves, 2);
    EXPECT_EQ(torn, 0) << "the view read columns the builder had removed";
    // The table is the one of the last request, built once and whole.
    ASSERT_NE(controller.List(), nullptr);
    // The controller's columns, its headers and the list's items must agree in number; a build
    // left half done or mixed with another would break this.
    EXPECT_EQ(int(controller.Columns().size()), controller.List()->ItemCount());
    EXPECT_EQ(controller.Headers().size(), controller.Columns().size());
    QStringList shown;
    for (int c = 0; c < view->Model()->columnCount(); ++c)
        shown << view->Model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(shown.contains("Blank corrected")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains("Raw data")) << shown.join('|').toStdString();
    // Two builds that both added their columns would show the well row column twice.
    EXPECT_EQ(shown.count("Well\nRow"), 1) << shown.join('|').toStdString();
    EXPECT_EQ(view->Model()->rowCount(), 9);
}

} // namespace table_widget_test
