/*
 * Tests the logic behind a dialog for saved plate layouts without opening a window: a controller,
 * its preview geometry and the list model. The controller is given the saved layouts and the wells
 * of a test run, in either order, and works out which layouts to list. A selection, passed as row
 * numbers of that list, then decides the selected names, the enabled buttons and the preview. The
 * list model is tested apart from the controller and hands renames to a callback, which may refuse
 * them.
 */
#include "settings/layouts/ManageLayout.h"

#include "core/PlateGeometry.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// 96 wells using A01; 384 wells using A01 and P24; 384 wells also using B02, which the run below did not measure.
TSavedLayoutList savedLayouts()
{
    // The tests below select by position, so the order is part of the data: row 0 is Plate96, row
    // 1 Fits384 and row 2 Unmeasured384.
    return {{QStringLiteral("Plate96"), 96, QStringLiteral("A01;")},
        {QStringLiteral("Fits384"), 384, QStringLiteral("A01;P24;")},
        {QStringLiteral("Unmeasured384"), 384, QStringLiteral("A01;B02;")}};
}

// A 384-well run that measured every well but B02.
QStringList measured384()
{
    QStringList wells;
    // Gives 16 * 24 - 1 = 383 names from A01 to P24. The column is padded to two digits because
    // the layouts above spell their wells that way; an unpadded "A1" would not equal "A01".
    for (int row = 1; row <= 16; ++row)
        for (int column = 1; column <= 24; ++column)
            if (row != 2 || column != 2)
                wells << QStringLiteral("%1%2").arg(QChar('A' + row - 1)).arg(column, 2, 10, QLatin1Char('0'));
    return wells;
}

QStringList names(const TSavedLayoutList& layouts)
{
    QStringList list;
    for (const TSavedLayout& layout : layouts)
        list << layout.Name;
    return list;
}

} // namespace

TEST(ManageLayoutController, ModesFixCaptionsButtonsAndFigures)
{
    // The two modes are opposites in their controls: managing has the manage buttons and editable
    // names but no OK button, while loading or assigning has just the OK button of these.
    const TManageLayoutFigures manage = ManageLayoutFigures(TManageLayoutMode::Manage);
    EXPECT_EQ(manage.Caption, QStringLiteral("Manage Layouts"));
    EXPECT_EQ(manage.ListLabel, QStringLiteral("Saved Layouts:"));
    EXPECT_EQ(manage.CloseCaption, QStringLiteral("Close"));
    EXPECT_EQ(std::tuple(manage.FormWidth, manage.MinWidth, manage.ListLeft, manage.HelpContext),
        std::tuple(756, 710, 104, 5100));
    EXPECT_TRUE(manage.ManageButtons && manage.NamesEditable && !manage.OKButton);
    const TManageLayoutFigures load = ManageLayoutFigures(TManageLayoutMode::LoadAssign);
    EXPECT_EQ(load.Caption, QStringLiteral("Load/Assign Layout"));
    EXPECT_EQ(load.ListLabel, QStringLiteral("Matching Layouts:"));
    EXPECT_EQ(load.CloseCaption, QStringLiteral("Cancel"));
    EXPECT_EQ(
        std::tuple(load.FormWidth, load.MinWidth, load.ListLeft, load.HelpContext), std::tuple(657, 600, 5, 5120));
    EXPECT_TRUE(!load.ManageButtons && !load.NamesEditable && load.OKButton);
}

TEST(ManageLayoutController, LoadAssignListsOnlyLayoutsThatFitTheRun)
{
    // Manage mode lists all layouts whatever the run is. In LoadAssign mode the plate size must
    // match, unless it is -1, and each used well must be measured. With -1 and the wells A01 and
    // P24, Unmeasured384 still drops out because it uses B02.
    const struct {
        TManageLayoutMode mode;
        int32_t plateSize;
        std::optional<QStringList> measured;
        QStringList listed;
    } cases[] = {
        {TManageLayoutMode::Manage, 384, measured384(), {"Plate96", "Fits384", "Unmeasured384"}},
        {TManageLayoutMode::Manage, -1, std::nullopt, {"Plate96", "Fits384", "Unmeasured384"}},
        // A 384-well run: no 96-well layout, no layout using an unmeasured well.
        {TManageLayoutMode::LoadAssign, 384, measured384(), {"Fits384"}},
        // Without measured wells nothing fits.
        {TManageLayoutMode::LoadAssign, 384, std::nullopt, {}},
        {TManageLayoutMode::LoadAssign, 96, QStringList {"A01"}, {"Plate96"}},
        // An unknown plate size leaves the wells to decide.
        {TManageLayoutMode::LoadAssign, -1, QStringList {"A01", "P24"}, {"Plate96", "Fits384"}},
    };
    for (const auto& c : cases) {
        TManageLayoutController controller(c.mode);
        controller.SetLayouts(savedLayouts());
        controller.SetTestRunWells(c.plateSize, c.measured);
        EXPECT_EQ(names(controller.Shown()), c.listed) << int(c.mode) << " " << c.plateSize;
        // The wells given first, the layouts after, list the same.
        TManageLayoutController later(c.mode);
        later.SetTestRunWells(c.plateSize, c.measured);
        later.SetLayouts(savedLayouts());
        EXPECT_EQ(names(later.Shown()), c.listed);
    }
}

TEST(ManageLayoutController, SelectionSetsNamesPreviewAndButtons)
{
    using B = TManageLayoutController::TButtons;
    // Rows are positions in the list, and one outside it, such as 7, counts as no selection. A
    // signed run, another plate size and an unmeasured well each turn off the same single button
    // and leave the preview on.
    const struct {
        const char* what;
        std::vector<int> rows;
        bool signedRun;
        B buttons;
        QStringList selected;
        bool preview;
    } cases[] = {
        {"none", {}, false, {false, false, false, false, false}, {}, false},
        {"one fitting", {1}, false, {true, true, true, true, true}, {"Fits384"}, true},
        // Two rows: Edit, Assign and OK off, Delete and Export on, no preview.
        {"two", {0, 1}, false, {false, true, true, false, false}, {"Plate96", "Fits384"}, false},
        {"signed run", {1}, true, {false, true, true, true, true}, {"Fits384"}, true},
        {"another plate size", {0}, false, {false, true, true, true, true}, {"Plate96"}, true},
        {"unmeasured well", {2}, false, {false, true, true, true, true}, {"Unmeasured384"}, true},
        {"row outside the list", {7}, false, {false, false, false, false, false}, {}, false},
    };
    for (const auto& c : cases) {
        // Manage mode lists all three layouts, so the ones that do not fit the 384-well run can be
        // selected too.
        TManageLayoutController controller(TManageLayoutMode::Manage);
        bool signedRun = c.signedRun;
        // The controller asks for the signed state through this callback, which is in place before
        // the selection is reported.
        controller.RunSigned = [&signedRun] { return signedRun; };
        controller.SetTestRunWells(384, measured384());
        controller.SetLayouts(savedLayouts());
        controller.LLayoutsTVSelectionChanged(c.rows);
        const B& b = controller.Buttons();
        EXPECT_EQ(std::tuple(b.Assign, b.Delete, b.Export, b.Edit, b.OK),
            std::tuple(c.buttons.Assign, c.buttons.Delete, c.buttons.Export, c.buttons.Edit, c.buttons.OK))
            << c.what;
        EXPECT_EQ(controller.SelectedNames(), c.selected) << c.what;
        // Selected gives a layout with an empty name unless exactly one row is selected, so two
        // selected rows count as none here.
        EXPECT_EQ(controller.Selected().Name, c.selected.size() == 1 ? c.selected.front() : QString()) << c.what;
        EXPECT_EQ(controller.PreviewShown(), c.preview) << c.what;
    }
}

TEST(ManageLayoutController, PreviewMarksTheUsedWellsOfTheSelectedLayout)
{
    TManageLayoutController controller(TManageLayoutMode::Manage);
    controller.SetLayouts(savedLayouts());
    controller.LLayoutsTVSelectionChanged({1});
    EXPECT_EQ(controller.PreviewPlateSize(), 384);
    // Row and column count from 1: P24 is row 16, column 24, and B02, which Fits384 does not use,
    // is row 2, column 2.
    EXPECT_TRUE(controller.PreviewWellUsed(1, 1));
    EXPECT_TRUE(controller.PreviewWellUsed(16, 24));
    EXPECT_FALSE(controller.PreviewWellUsed(2, 2));
    // A layout without used wells has no preview.
    controller.SetLayouts({{QStringLiteral("Empty"), 96, QString()}});
    // The row is selected, but with no used wells the preview stays off and its plate size is 0,
    // not the 96 of the layout.
    controller.LLayoutsTVSelectionChanged({0});
    EXPECT_FALSE(controller.PreviewShown());
    EXPECT_EQ(controller.PreviewPlateSize(), 0);
}

TEST(ManageLayoutController, PreviewGeometryFitsTheGrid)
{
    // Rows and columns include one header each, so 96 wells give 9 by 13. Divisions round down:
    // for 384 wells the height is (300 - 17 - 20) / 16 = 16 and the width (400 - 25 - 20) / 24 =
    // 14.
    const struct {
        int32_t plateSize;
        QSize grid;
        int rows, columns, width, height;
    } cases[] = {
        // (300 - 9 - 20) / 8 = 33, (400 - 13 - 20) / 12 = 30
        {96, {400, 300}, 9, 13, 30, 33},
        {384, {400, 300}, 17, 25, 14, 16},
        // Never below 2 pixels.
        {1536, {100, 60}, 33, 49, 2, 2},
        {6, {100, 100}, 3, 4, 25, 38},
    };
    for (const auto& c : cases) {
        const std::optional<TLayoutPreviewGeometry> g = PreviewGeometry(c.plateSize, c.grid);
        // Stops the test when there is no geometry, since the lines below dereference it.
        ASSERT_TRUE(g) << c.plateSize;
        EXPECT_EQ(std::tuple(g->Rows, g->Columns, g->CellWidth, g->CellHeight),
            std::tuple(c.rows, c.columns, c.width, c.height))
            << c.plateSize;
        // Every row fits unless the cells are at their smallest.
        if (g->CellHeight > TLayoutPreviewGeometry::MinCellSize) {
            EXPECT_LE(TLayoutPreviewGeometry::HeaderSize + (g->Rows - 1) * g->CellHeight + g->Rows, c.grid.height());
        }
    }
    // Plate sizes without a known grid give no geometry instead of a guessed one.
    EXPECT_FALSE(PreviewGeometry(0, {400, 300}));
    EXPECT_FALSE(PreviewGeometry(100, {400, 300}));
    EXPECT_FALSE(PreviewGeometry(3072, {400, 300}));
    // The ellipse is inset by a twentieth on each side: 40 wide leaves 2 left and right, 20 high
    // leaves 1 above and below.
    EXPECT_EQ(PreviewWellEllipse(QRectF(0, 0, 40, 20)), QRectF(2, 1, 36, 18));
    EXPECT_FALSE(PreviewHeaderTextShown(13));
    EXPECT_TRUE(PreviewHeaderTextShown(14));
}

TEST(ManageLayoutController, ResizeHidesThePreviewUntilTheTimerEnds)
{
    TManageLayoutController controller(TManageLayoutMode::Manage);
    controller.SetLayouts(savedLayouts());
    controller.LLayoutsTVSelectionChanged({0});
    ASSERT_TRUE(controller.PreviewShown());
    // The old size comes first, then the new one. Equal sizes return false and leave the preview
    // alone; a real change returns true and hides it until PreviewTimerEnded, which the test calls
    // in place of a timer.
    EXPECT_FALSE(controller.SizeChanged({700, 400}, {700, 400})) << "no real change";
    EXPECT_TRUE(controller.PreviewShown());
    EXPECT_TRUE(controller.SizeChanged({700, 400}, {720, 400}));
    EXPECT_FALSE(controller.PreviewShown());
    controller.PreviewTimerEnded();
    EXPECT_TRUE(controller.PreviewShown());
    // Without a previewed layout the timer shows nothing.
    controller.LLayoutsTVSelectionChanged({});
    // The selection was emptied first, so the end of the timer must not bring back the layout
    // previewed before.
    controller.SizeChanged({720, 400}, {700, 400});
    controller.PreviewTimerEnded();
    EXPECT_FALSE(controller.PreviewShown());
}

TEST(ManageLayoutController, OnlyTheFirstCloseIsTakenAsClose)
{
    TManageLayoutController controller(TManageLayoutMode::LoadAssign);
    // The first call uses up the answer, so a close reported again is told apart from the first.
    EXPECT_TRUE(controller.TakeFirstClose());
    EXPECT_FALSE(controller.TakeFirstClose());
}

TEST(LayoutView, ListsNamesAndSizesAndRenamesThroughTheManager)
{
    TLayoutView readOnly(savedLayouts(), false);
    // The tester checks the model's consistency now and again on its change signals, and in Fatal
    // mode it aborts the run on a violation. It is declared after the model it watches, so it is
    // destroyed before it.
    QAbstractItemModelTester readOnlyTester(&readOnly, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(readOnly.rowCount(), 3);
    EXPECT_EQ(readOnly.columnCount(), 2);
    EXPECT_EQ(readOnly.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(readOnly.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Plate Size"));
    EXPECT_EQ(readOnly.data(readOnly.index(1, 0)).toString(), QStringLiteral("Fits384"));
    EXPECT_EQ(readOnly.data(readOnly.index(1, 1), Qt::UserRole).toInt(), 384);
    EXPECT_FALSE(readOnly.flags(readOnly.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(readOnly.setData(readOnly.index(0, 0), QStringLiteral("New")));

    TLayoutView editable(savedLayouts(), true);
    QAbstractItemModelTester editableTester(&editable, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(editable.flags(editable.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(editable.flags(editable.index(0, 1)) & Qt::ItemIsEditable) << "the plate size is read-only";
    QStringList renames;
    bool accept = false;
    // The callback's answer decides whether the name changes. Both locals are captured by
    // reference, so setting accept to true further down changes the answer without a new callback.
    editable.OnRename = [&](const QString& from, const QString& to) {
        renames << from + QStringLiteral(" -> ") + to;
        return accept;
    };
    // A refused rename keeps the name; the same name asks nothing.
    EXPECT_FALSE(editable.setData(editable.index(0, 0), QStringLiteral("bad|name")));
    EXPECT_EQ(editable.data(editable.index(0, 0)).toString(), QStringLiteral("Plate96"));
    EXPECT_FALSE(editable.setData(editable.index(0, 0), QStringLiteral("Plate96")));
    accept = true;
    EXPECT_TRUE(editable.setData(editable.index(0, 0), QStringLiteral("Small plate")));
    EXPECT_EQ(editable.data(editable.index(0, 0)).toString(), QStringLiteral("Small plate"));
    // Three names were set but two requests arrived: setting "Plate96" again returned false
    // without asking.
    EXPECT_EQ(renames, (QStringList {"Plate96 -> bad|name", "Plate96 -> Small plate"}));
}
