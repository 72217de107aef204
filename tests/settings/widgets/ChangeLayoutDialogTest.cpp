/*
 * Drives the plate layout editor with mouse, key and table header events and checks what arrives
 * in the wells, the controls and the drawn pixels. The fixture owns the layout manager: open()
 * starts a new layout, shows the editor and returns its dialog, and well() reads the layout being
 * edited. The tests act on the widgets or directly on dialog->State(), so both routes must end in
 * the same wells. Grid positions are given column first and count from 1, while well() takes the
 * row first and counts from 0, so grid cell (3, 2) is well(1, 2), which is B3.
 */
#include "settings/widgets/ChangeLayoutDialog.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "settings/layouts/LayoutManager.h"
#include "tests/support/gui/LayoutEditorInput.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/widgets/TableCustomFilterDialog.h"
#include "views/widgets/TableView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Members are destroyed in reverse order after TearDown: the manager goes first, then the scripted
// message boxes, and the previous layout windows are put back last.
class ChangeLayoutDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        // The member initialisers have run by now, so the previous layout windows are already
        // remembered when the editor is installed.
        InstallLayoutEditor();
    }
    void TearDown() override
    {
        manager.Clear();
        // Widgets released with deleteLater() wait for an event loop that no longer runs here.
        // Sending their events now destroys them while the manager still exists and before the
        // program state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetProgramState();
    }
    // Returns null when no editor came up, so callers check the result with ASSERT_NE before using
    // it. The checks in here are EXPECT because the ASSERT macros need a function that returns
    // void.
    TChangeLayoutDialog* open(int32_t plateSize, bool savedLayoutMode = false)
    {
        manager.NewLayout(plateSize);
        manager.ShowChangeLayoutDialog(savedLayoutMode);
        TChangeLayoutDialog* dialog = OpenLayoutEditor();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            // Later mouse clicks, pixel checks and isVisible() calls depend on a window that is
            // really on screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Neither the layout nor the well is checked for null, so this may be called only after open()
    // and with a position inside the plate.
    TWellContent& well(int row, int column) const { return *manager.CurrentLayout()->FindWell(row, column); }

    // The layout windows go back to what they were for the tests that follow.
    TScopedGuiMaker<TLayoutWindows> windows {Gui().LayoutWindows, Gui().LayoutWindows};
    ScopedScriptedMessageBoxes boxes;
    TLayoutManager manager;
};

} // namespace

TEST_F(ChangeLayoutDlgTest, DragWithTheMouseFillsPaintsAndUndoes)
{
    TChangeLayoutDialog* dialog = open(96);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Change Test Run Layout");
    EXPECT_EQ(dialog->OKButton()->text(), "Apply and Save");
    EXPECT_FALSE(dialog->UndoButton()->isEnabled());
    // A new layout starts with its stored button, Sample.
    EXPECT_TRUE(dialog->ContentButton(TContentButton::Sample)->isChecked());

    QTest::mouseClick(dialog->ContentButton(TContentButton::Standard), Qt::LeftButton);
    dialog->GroupsOnBox()->click();
    ASSERT_TRUE(dialog->GroupList()->isEnabled());
    ChooseEntryByKeys(dialog->GroupList(), 1); // group B
    // Three columns by two rows give six wells, numbered along the rows: A1 is S1 and B3 is S6.
    // The start value then moves on to 7, ready for the next fill.
    DragGrid(*dialog, 1, 1, 3, 2); // A1:B3
    EXPECT_EQ(well(0, 0).ContentName, "S1");
    EXPECT_EQ(well(1, 2).ContentName, "S6");
    EXPECT_EQ(dialog->StartValueBox()->value(), 7);
    EXPECT_TRUE(dialog->UndoButton()->isEnabled());

    // Group colours on the drawn cells, white for empty wells; the selection is faded.
    dialog->State().SelectCells({8, 8, 8, 8}, 8, 8);
    QApplication::processEvents();
    TBrushStyle style = bsSolid;
    EXPECT_EQ(well(0, 0).Group, "B");
    // Colour numbers count from 1 and list entries from 0, so group B, entry 1, has colour 2.
    EXPECT_EQ(GridCellColor(*dialog, 1, 1), ToQColor(GetContentColor(2, style)));
    EXPECT_EQ(GridCellColor(*dialog, 5, 5), QColor(Qt::white));
    // A hatched group colour for the picture.
    dialog->State().SetGroupIndex(27);
    // Cells (1, 3) to (4, 3) are C1 to C4, below the first fill, so this becomes a second step
    // that can be undone on its own.
    DragGrid(*dialog, 1, 3, 4, 3);
    dialog->State().SelectCells({8, 8, 8, 8}, 8, 8);
    SaveWidgetShot(*dialog, QStringLiteral("layout-editor-96"));
    // Takes back only the hatched fill. The click on the Undo button below then meets the first
    // fill as the last step left, which is why the button is disabled afterwards.
    dialog->State().Undo();

    QTest::mouseClick(dialog->UndoButton(), Qt::LeftButton);
    EXPECT_EQ(well(0, 0).ContentID, CONTID_UNDEF);
    // Undo restores the wells but not the chosen content button.
    EXPECT_EQ(dialog->ContentButton(TContentButton::Standard)->isChecked(), true);
    EXPECT_FALSE(dialog->UndoButton()->isEnabled());
}

TEST_F(ChangeLayoutDlgTest, KeyboardReachesTheControls)
{
    TChangeLayoutDialog* dialog = open(96);
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    dialog->Grid()->setFocus();
    // The mnemonics are sent to the dialog while the focus is in the grid, so they have to work
    // from there without a prior click on a control.
    QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(dialog->ContentButton(TContentButton::Blank)->isChecked());
    QTest::keyClick(dialog, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(dialog->ContentButton(TContentButton::Sample)->isChecked());
    QTest::keyClick(dialog, Qt::Key_Minus, Qt::AltModifier);
    EXPECT_TRUE(dialog->ContentButton(TContentButton::Empty)->isChecked());
    QTest::keyClick(dialog, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(dialog->StartValueBox()->isEnabled());

    QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog->StartValueBox());
    QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog->ReplicatesBox());
    QTest::keyClick(dialog, Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(dialog->HorizontalButton()->isChecked());
    EXPECT_TRUE(dialog->State().ReplicatesHorizontal());

    // Tab from the grid enters the content buttons once (arrows move inside the group) and runs on to the plate IDs.
    dialog->Grid()->setFocus();
    QSet<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        // Each Tab goes to the widget that has the focus at that moment, so the loop follows the
        // real tab chain. Forty steps are the limit within which the controls listed below must
        // have been met.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QWidget* widget : std::initializer_list<QWidget*> {dialog->ContentButton(TContentButton::Sample),
             dialog->GroupsOnBox(), dialog->StartValueBox(), dialog->PlateIDEdit(2), dialog->OKButton()})
        EXPECT_TRUE(reached.contains(widget)) << widget->metaObject()->className();

    // The Delete key in the grid empties the selection and keeps the button.
    QTest::keyClick(dialog, Qt::Key_X, Qt::AltModifier);
    dialog->State().SelectCells({1, 1, 2, 1}, 1, 1);
    // A double click fills the selection with the checked button's content: cells (1, 1) to (2, 1)
    // are A1 and A2, which become X1 and X2.
    dialog->State().DoubleClick();
    ASSERT_EQ(well(0, 1).ContentName, "X2");
    dialog->Grid()->setFocus();
    QTest::keyClick(dialog->Grid(), Qt::Key_Delete);
    EXPECT_EQ(well(0, 1).ContentID, CONTID_UNDEF);
    EXPECT_TRUE(dialog->ContentButton(TContentButton::Sample)->isChecked());
}

TEST_F(ChangeLayoutDlgTest, ClosingWithCancelKeepsTheDialogAndTheEdit)
{
    TChangeLayoutDialog* dialog = open(96);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->ContentButton(TContentButton::Blank), Qt::LeftButton);
    DragGrid(*dialog, 1, 1, 2, 1);
    // The answer has to be queued before close(), because the question is asked and answered
    // inside that call.
    boxes.EnqueueButton(3);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(OpenLayoutEditor(), dialog);
    // The refused close leaves the same dialog open with the unsaved blank still in the layout.
    EXPECT_EQ(well(0, 0).ContentName, "B");

    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(OpenLayoutEditor(), nullptr);
    // Cancel drops the edit but not the layout: well() still finds A1, now without content.
    EXPECT_EQ(well(0, 0).ContentID, CONTID_UNDEF);
}

TEST_F(ChangeLayoutDlgTest, SavedLayoutModeHidesPlateIDsAndCreateLayout)
{
    // Only this test passes true for the saved layout mode, which changes the title and the button
    // text and takes the plate IDs and one page away.
    TChangeLayoutDialog* dialog = open(24, true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Create New Layout");
    EXPECT_EQ(dialog->OKButton()->text(), "Save");
    EXPECT_FALSE(dialog->PlateIDEdit(0)->isVisible());
    EXPECT_FALSE(dialog->ZoomInButton()->isVisible());
    EXPECT_FALSE(dialog->Pages()->isTabVisible(PLCPage));
}

TEST_F(ChangeLayoutDlgTest, LargePlatesZoomAndShowKindColours)
{
    for (int32_t size : {384, 1536}) {
        SCOPED_TRACE(size);
        TChangeLayoutDialog* dialog = open(size);
        ASSERT_NE(dialog, nullptr);
        // The grid gets its final width only when the window's layout has settled. This unzoomed
        // width is what the zoomed grid is compared with further down.
        KIVO_WAIT_EQ(dialog->Grid()->width(), dialog->State().GridWidth());
        ASSERT_TRUE(dialog->ZoomInButton()->isVisible());
        EXPECT_FALSE(dialog->ZoomOutButton()->isEnabled());
        QTest::mouseClick(dialog->ContentButton(TContentButton::Standard), Qt::LeftButton);
        DragGrid(*dialog, 1, 1, 24, 8);
        // Moves the selection off the filled block of 24 columns and 8 rows, since selected cells
        // are drawn faded and would not match a plain colour.
        dialog->State().SelectCells({30, 12, 30, 12}, 30, 12);
        QApplication::processEvents();
        // At 1536 wells no text fits: a well is painted in its kind's colour.
        if (size == 1536) {
            EXPECT_EQ(GridCellColor(*dialog, 2, 2), ToQColor(clRed));
        }
        SaveWidgetShot(*dialog, QStringLiteral("layout-editor-%1").arg(size));

        QTest::mouseClick(dialog->ZoomInButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog->State().Zoomed());
        EXPECT_TRUE(dialog->ZoomOutButton()->isEnabled());
        // The grid matched this width before the zoom and must now be wider than it.
        EXPECT_GT(dialog->Grid()->width(), dialog->State().GridWidth());
        QApplication::processEvents();
        // Once zoomed, the first cell carries its text at both plate sizes, also where 1536 wells
        // left no room for it.
        EXPECT_EQ(dialog->State().Cell(1, 1)->Text, "S1");
        SaveWidgetShot(*dialog, QStringLiteral("layout-editor-%1-zoomed").arg(size));
        QTest::mouseClick(dialog->ZoomOutButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->State().Zoomed());
        // Ends this edit so that the next plate size starts with a dialog of its own.
        manager.CancelEdit();
    }
}

TEST_F(ChangeLayoutDlgTest, TablePageEditsAndFillsThroughTheGrid)
{
    TChangeLayoutDialog* dialog = open(96);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->ContentButton(TContentButton::Standard), Qt::LeftButton);
    // With two horizontal replicates, six wells hold three standards in neighbouring pairs. The
    // tests below rely on these pairs: A1 with A2, A3 with A4, A5 with A6.
    dialog->State().SetReplicateNumber(2);
    dialog->State().SetReplicatesHorizontal(true);
    DragGrid(*dialog, 1, 1, 6, 1); // S1 S1 S2 S2 S3 S3
    dialog->Pages()->setCurrentIndex(ConcentrationPage);
    TTableView* view = dialog->Table();
    QTableView* grid = view->Grid();
    // Only the six filled wells get a row, not the 96 of the plate.
    ASSERT_EQ(view->Model()->rowCount(), 6);
    // This is a column of the table state; TableModelColumn() turns it into the view's model
    // column. It holds only until a group column appears and moves the data columns.
    const int conc = dialog->State().Table().FirstDataColumn();
    EXPECT_EQ(view->Model()->headerData(TableModelColumn(*view, conc), Qt::Horizontal).toString(), "Concentrations");
    EXPECT_FALSE(view->Model()->flags(TableCell(*dialog, "A1", 2)) & Qt::ItemIsSelectable) << "well columns";

    // A value typed into the grid's editor reaches the layout and the replicate.
    ClickTableCell(*grid, TableCell(*dialog, "A1", conc));
    EXPECT_TRUE(view->Model()->flags(TableCell(*dialog, "A1", conc)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view->Model()->flags(TableCell(*dialog, "A1", conc + 1)) & Qt::ItemIsEditable)
        << "a standard's dilution";
    TypeIntoTableCell(*grid, TableCell(*dialog, "A1", conc), QStringLiteral("5"));
    // A1 was edited, but the check reads A2, which holds the same standard S1 and has to follow.
    EXPECT_EQ(well(0, 1).Concentration, 5.0);
    EXPECT_EQ(StrToValue(TableCell(*dialog, "A2", conc).data().toString()), 5.0);

    // A click on the column's caption fills the series from the start value and does not sort.
    dialog->State().Table().SetConcStart(QStringLiteral("100"));
    dialog->State().Table().SetConcStep(QStringLiteral("0.5"));
    ClickTableHeader(*grid, TableModelColumn(*view, conc));
    // The start of 100 is halved for each standard: S1 gets 100, S2 gets 50 and S3, in A5 and A6,
    // gets 25.
    EXPECT_EQ(well(0, 5).Concentration, 25.0);
    EXPECT_TRUE(dialog->State().Table().View().DisplayRows().SortKeys().empty());
    SaveWidgetShot(*dialog, QStringLiteral("layout-editor-table"));

    // The well column sorts by its caption; an edit keeps the order.
    ClickTableHeader(*grid, TableModelColumn(*view, 1));
    // The second click on the same caption turns the order round, so A6 comes first.
    ClickTableHeader(*grid, TableModelColumn(*view, 1));
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A6", "A5", "A4", "A3", "A2", "A1"}));
    TypeIntoTableCell(*grid, TableCell(*dialog, "A6", conc + 2), QStringLiteral("patient 1"));
    EXPECT_EQ(well(0, 5).SampleID, "patient 1");
    EXPECT_EQ(well(0, 4).SampleID, "patient 1") << "the replicate";
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A6", "A5", "A4", "A3", "A2", "A1"}));
    // A drag released above its start fills upwards in the grid's order: A1 is the lowest row and gets the start.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(TableCell(*dialog, "A1", conc)).center());
    // The move is built by hand to report the left button as held while no button changes, which
    // is how Qt describes a drag.
    QMouseEvent move(QEvent::MouseMove, grid->visualRect(TableCell(*dialog, "A4", conc)).center(),
        grid->viewport()->mapToGlobal(grid->visualRect(TableCell(*dialog, "A4", conc)).center()), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(
        grid->viewport(), Qt::LeftButton, {}, grid->visualRect(TableCell(*dialog, "A4", conc)).center());
    // The last fill ended at 25, so the next values are 12.5 for A1 and A2 and 6.25 for A3 and A4.
    EXPECT_EQ(well(0, 0).Concentration, 12.5) << "the series went on from the last fill";
    EXPECT_EQ(well(0, 2).Concentration, 6.25);

    // The custom filter window of views filters the editor's grid; the filter and the order stay when the grid is
    // built again, also when the group column comes and moves the data columns.
    view->ShowCustomFilter(TableModelColumn(*view, conc));
    TTableCustomFilterDialog* filter = view->CustomFilterDialog();
    ASSERT_NE(filter, nullptr);
    filter->FirstOperator()->setCurrentIndex(int(TFilterOperator::Equal));
    // The value is taken as the cell shows it, so the filter text follows the column's number
    // format. Only A1 and A2 show 12.5 at this point.
    filter->FirstValue()->setCurrentText(TableCell(*dialog, "A1", conc).data().toString());
    filter->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A2", "A1"}));
    dialog->State().Table().Refresh();
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A2", "A1"}));
    // A6 is hidden by the filter, yet its group is enough to make the group column appear.
    well(0, 5).Group = QStringLiteral("B");
    dialog->State().Table().Refresh();
    ASSERT_TRUE(dialog->State().Table().HasGroupColumn());
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A2", "A1"}));
    // The first data column is asked for again because the group column has moved it; conc would
    // point to the old place.
    EXPECT_EQ(StrToValue(TableCell(*dialog, "A1", dialog->State().Table().FirstDataColumn()).data().toString()), 12.5);
    // Clearing removes the filter but not the sorting, so six rows return in descending order.
    view->ClearButton()->click();
    EXPECT_EQ(ShownTableWells(*dialog), QStringList({"A6", "A5", "A4", "A3", "A2", "A1"}));
    manager.CancelEdit();
}

// A hatched group on a pale colour shows its hatch in the group box; F1 asks for the shown page's topic.
TEST_F(ChangeLayoutDlgTest, GroupListDrawsVisibleHatchesAndF1AsksForThePagesTopic)
{
    TChangeLayoutDialog* dialog = open(96);
    ASSERT_NE(dialog, nullptr);
    dialog->GroupsOnBox()->click();
    ASSERT_TRUE(dialog->GroupList()->isEnabled());
    // The first hatched group whose colour is pale: white would not show on it.
    int pale = -1;
    for (int i = 0; i < dialog->GroupList()->count() && pale < 0; ++i) {
        // Set back for every entry, so that a hatch reported for one group cannot count for the
        // next.
        TBrushStyle style = bsSolid;
        const quint32 color = GetContentColor(i + 1, style);
        if (style != bsSolid && GroupHatchColor(color) != 0xFFFFFF)
            pale = i;
    }
    // The index stays at -1 if no group fits, and the rest of the test would then have nothing to
    // draw.
    ASSERT_GE(pale, 0);
    ChooseEntryByKeys(dialog->GroupList(), pale);
    ASSERT_EQ(dialog->GroupList()->currentIndex(), pale);
    TBrushStyle style = bsSolid;
    const QColor background = ToQColor(GetContentColor(pale + 1, style));
    const QColor hatch = ToQColor(GroupHatchColor(GetContentColor(pale + 1, style)));
    // The closed box draws its current entry, so the picture shows the chosen group's background
    // and hatch.
    const QImage picture = dialog->GroupList()->grab().toImage();
    int backgroundPixels = 0, hatchPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            backgroundPixels += pixel == background;
            hatchPixels += pixel == hatch;
        }
    // Pixels count only when they match a colour exactly. More than 20 of both colours means the
    // hatch stands out from its background instead of merging with it.
    EXPECT_GT(backgroundPixels, 20);
    EXPECT_GT(hatchPixels, 20);
    SaveWidgetShot(*dialog, QStringLiteral("layout-editor-pale-hatched-group"));

    std::vector<int> asked;
    QObject::connect(dialog, &TChangeLayoutDialog::HelpRequested, [&](int context) { asked.push_back(context); });
    // Offscreen a shown window is not always the active one: the application is told directly.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, 5000));
    // A widget takes the keyboard focus only in the active window, hence the wait above.
    dialog->Grid()->setFocus();
    QTest::keyClick(dialog->Grid(), Qt::Key_F1);
    dialog->Pages()->setCurrentIndex(ConcentrationPage);
    QTest::keyClick(dialog->Pages()->currentWidget(), Qt::Key_F1);
    // One request per key press, in order: 5000 for the page shown at the start and 5020 for the
    // concentration page.
    EXPECT_EQ(asked, (std::vector<int> {5000, 5020}));
}
