// The saved-layout windows through the main window's layout commands on runs of the generated installation,
// offscreen: three saved layouts (96 wells fitting run 1, 96 wells using a well run 2 did not measure, 384 wells),
// the Load/Assign lists of runs 1 and 2, the Manage Layouts preview, a rename in the list and a dropped archive,
// and the Microplate Layout window of run 1 with its rows and check boxes.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "settings/widgets/ManageLayoutDialog.h"
#include "settings/widgets/MicroplateViewWindow.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/widgets/PlateGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

using namespace kivo;
using namespace kivo::test;

namespace {

// In ascending order the names come out as "Big plate", "Fits run 1", "Uses H12". The preview test
// addresses "Uses H12" as row 2 on that basis, so a new name that sorts before it would shift the
// row.
const QString Fits = QStringLiteral("Fits run 1");
const QString UsesH12 = QStringLiteral("Uses H12");
const QString Big = QStringLiteral("Big plate");

// The three saved layouts, written through the program's layout manager.
void saveLayouts()
{
    TLayoutManager& manager = *GetLayoutManager();
    // Rows and columns count from zero here: {0, 0} is A01 and {7, 11} is H12.
    const struct {
        QString name;
        int32_t size;
        std::vector<std::pair<int, int>> wells;
    } layouts[] = {{Fits, 96, {{0, 0}}}, {UsesH12, 96, {{0, 0}, {7, 11}}}, {Big, 384, {{0, 0}}}};
    for (const auto& l : layouts) {
        // The new layout becomes the current one, which the FindWell calls below edit and
        // SaveLayoutAs stores, so it has to come before the wells are filled.
        manager.NewLayout(l.size);
        for (const auto& [row, column] : l.wells) {
            manager.CurrentLayout()->FindWell(row, column)->ContentID = CONTID_SAMPLE;
            manager.CurrentLayout()->FindWell(row, column)->ContentName = QStringLiteral("X1");
        }
        // ASSERT_TRUE leaves the function with a bare return, which is why this helper has to
        // return void.
        ASSERT_TRUE(manager.SaveLayoutAs(l.name));
    }
    manager.Clear();
}

// Takes the names from the dialog's controller and sorts them, so that a comparison does not
// depend on the order in which the window shows them.
QStringList listed(TManageLayoutDialog& dialog)
{
    QStringList names;
    for (const TSavedLayout& layout : dialog.Controller().Shown())
        names << layout.Name;
    names.sort();
    return names;
}

// A well the run did not measure has no entry on the plate, so FindWell gives null for it. A null
// chain counts as not measured, and only the first plate is looked at.
bool measures(const TProcessChain* chain, const QString& well)
{
    return chain && chain->PlateManager()->GetPlate(0)->FindWell(well) != nullptr;
}

// KIVO_SHOT_DIR overrides the default folder under the working directory. The folder is created
// here because saving an image does not create missing directories.
QString screenshots()
{
    const QString folder = qEnvironmentVariable("KIVO_SHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(LayoutWindowsEndToEnd, LoadAssignListsWhatFitsRuns1And2)
{
    // Each pass builds its own main window and saves the layouts again, so the list for run 2 does
    // not depend on what the pass for run 1 left open.
    for (int32_t run : {1, 2}) {
        MainWindowOnRun w({run});
        ASSERT_TRUE(w.Ready()) << run;
        saveLayouts();
        // Run 1 measured H12, run 2 did not; both measured A01.
        ASSERT_TRUE(measures(w.Chain(), QStringLiteral("A01")));
        // Guards the premise of the expected lists below: if the generated runs measured other
        // wells, the test stops here instead of blaming the dialog.
        ASSERT_EQ(measures(w.Chain(), QStringLiteral("H12")), run == 1);
        ASSERT_TRUE(w.Trigger(TestRunCommand::AssignLayout)) << run;
        TManageLayoutDialog* dialog = OpenManageLayouts();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load/Assign Layout"));
        EXPECT_TRUE(dialog->Button("BOK")->isVisible());
        EXPECT_FALSE(dialog->Button("BNew")->isVisible());
        // "Big plate" is expected for neither run, since its 384 wells do not match their plates.
        // "Uses H12" is expected for run 1 only, the run that measured that well.
        EXPECT_EQ(listed(*dialog), run == 1 ? (QStringList {Fits, UsesH12}) : QStringList {Fits}) << run;
        SaveWidgetShot(*dialog, QStringLiteral("load_assign_run%1").arg(run));
        // Cancel closes it.
        QPointer<TManageLayoutDialog> watched(dialog);
        // The QPointer turns null when the dialog is destroyed, so the wait below proves that
        // Cancel deletes the window and does not merely hide it.
        QTest::mouseClick(dialog->Button("BCancelOrClose"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    }
}

// The steps build on each other: the click selects row 2, the rename changes that same row, and
// the drop brings back "Big plate" after its saved file was deleted.
TEST(LayoutWindowsEndToEnd, ManageLayoutsPreviewRenameAndDropOnRun1)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready());
    saveLayouts();
    ASSERT_TRUE(w.Trigger(ShellCommand::ManageLayouts));
    TManageLayoutDialog* dialog = OpenManageLayouts();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Opened for managing, the window lists every saved layout, including the 384-well one that
    // does not fit the open run.
    EXPECT_EQ(listed(*dialog), (QStringList {Big, Fits, UsesH12}));

    // A click on "Uses H12": orange at A01 and H12, white elsewhere; it fits run 1, so Assign is on.
    QTableView* list = dialog->List();
    // Sorting first fixes the position of "Uses H12" at row 2 for both the click and the later
    // rename.
    list->sortByColumn(0, Qt::AscendingOrder);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_EQ(dialog->Controller().Selected().Name, UsesH12);
    EXPECT_TRUE(dialog->Button("BAssign")->isEnabled());
    ASSERT_TRUE(dialog->Preview()->isVisible());
    const QImage picture = dialog->Preview()->grab().toImage();
    dialog->grab().save(screenshots() + QStringLiteral("/manage_layouts_run1.png"));
    // The grabbed image is measured in device pixels but CellRect in logical ones. With a ratio of
    // 2, a centre at (50, 30) is read from pixel (100, 60).
    const qreal ratio = picture.devicePixelRatio();
    auto colourAt = [&](int row, int column) {
        const QPoint centre = dialog->Preview()->CellRect(row, column).center();
        return picture.pixelColor(int(centre.x() * ratio), int(centre.y() * ratio));
    };
    const QColor orange(0xFF, 0x80, 0x40);
    EXPECT_EQ(colourAt(1, 1), orange);
    // The preview counts cells from one, so the well stored as {7, 11} is looked up as (8, 12).
    EXPECT_EQ(colourAt(8, 12), orange);
    for (const auto& [row, column] : std::initializer_list<std::pair<int, int>> {{1, 2}, {2, 1}, {5, 6}, {8, 11}})
        EXPECT_EQ(colourAt(row, column), QColor(Qt::white)) << row << "," << column;

    // The name edited through the list's model renames the saved layout.
    QAbstractItemModel* model = list->model();
    ASSERT_TRUE(model->setData(model->index(2, 0), QStringLiteral("Corners")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog).contains(QStringLiteral("Corners")); }, 5000));
    EXPECT_TRUE(QFile::exists(GetLayoutManager()->SavedLayoutPath(QStringLiteral("Corners"))));
    EXPECT_FALSE(QFile::exists(GetLayoutManager()->SavedLayoutPath(UsesH12)));

    // A layout archive dropped on the window is imported.
    ScopedScriptedFileDialogs files;
    const QString archive
        = QDir::temp().filePath(QStringLiteral("kivo_layouts_%1.KLF").arg(QCoreApplication::applicationPid()));
    QFile::remove(archive);
    // The scripted answer has to be queued before the export, which takes its target path from it
    // instead of waiting for a user.
    files.EnqueueFile(archive);
    ASSERT_TRUE(GetLayoutManager()->ExportSavedLayouts({Big}));
    // With the saved file deleted and the list reloaded, "Big plate" can only reappear through the
    // dropped archive.
    ASSERT_TRUE(QFile::remove(GetLayoutManager()->SavedLayoutPath(Big)));
    dialog->ReloadLayouts();
    ASSERT_FALSE(listed(*dialog).contains(Big));
    ASSERT_TRUE(QFile::exists(archive));
    // Both events below keep a pointer to this object, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(archive)});
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog).contains(Big); }, 5000));
    QFile::remove(archive);
}

TEST(LayoutWindowsEndToEnd, MicroplateLayoutWindowOfRun1ShowsItsRows)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready());
    ASSERT_TRUE(w.Trigger(TestRunCommand::LayoutView));
    TMicroplateViewWindow* form = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The cast gives null for windows of other classes, and returning at the first visible
            // match keeps form pointing at it for the rest of the test.
            for (QWidget* top : QApplication::topLevelWidgets())
                if ((form = qobject_cast<TMicroplateViewWindow*>(top)) && form->isVisible())
                    return true;
            return false;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Microplate Layout"));
    const TPlate* plate = w.Chain()->PlateManager()->GetPlate(0);

    // The boxes follow what run 1's layout holds.
    bool concentrations = false;
    const TWell* standard = nullptr;
    for (int i = 0; i < plate->WellCount(); ++i) {
        const TContent* content = plate->GetWell(i)->Content();
        // A standard without a concentration holds NaN and does not count. The first standard that
        // has one is kept for the cell pictures below.
        if (content && content->ContentId() == CONTID_STANDARD && !std::isnan(content->Concentration)) {
            concentrations = true;
            standard = standard ? standard : plate->GetWell(i);
        }
    }
    QStringList boxes;
    // Check box texts can carry an ampersand that marks the shortcut key; it is removed so that
    // the plain captions can be compared.
    for (QCheckBox* box : form->RowBoxes())
        boxes << box->text().remove(QLatin1Char('&'));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.front(), QStringLiteral("Layout"));
    EXPECT_EQ(boxes.contains(QStringLiteral("Standard Concentrations")), concentrations)
        << boxes.join(',').toStdString();
    for (QCheckBox* box : form->RowBoxes())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString() << " is clipped";
    EXPECT_FALSE(form->VolumeGroup()->isVisible()) << "run 1 used no injectors";
    EXPECT_TRUE(form->ChangeLayoutButton()->isEnabled());
    EXPECT_FALSE(form->ZoomOutButton()->isEnabled());
    EXPECT_FALSE(form->WholePlateButton()->isEnabled());

    // The grab: a standard's cell carries its lines; without the concentration line the cell changes.
    TPlateGrid* grid = form->Grid();
    ASSERT_NE(standard, nullptr);
    const QRect cell = grid->CellRect(standard->Row(), standard->Column());
    ASSERT_FALSE(cell.isEmpty());
    // Pending events are handled first so that a change just clicked is applied before the cell is
    // grabbed. It is taken from the viewport, the same coordinates that CellRect is used with.
    auto cellPicture = [&] {
        QApplication::processEvents();
        return grid->viewport()->grab(cell).toImage();
    };
    const QImage withConcentration = cellPicture();
    form->grab().save(screenshots() + QStringLiteral("/microplate_layout_run1.png"));
    // Counts the pixels darker than grey level 100 as a sign that text was drawn, without tying
    // the test to a font.
    int dark = 0;
    for (int y = 0; y < withConcentration.height(); ++y)
        for (int x = 0; x < withConcentration.width(); ++x)
            dark += qGray(withConcentration.pixel(x, y)) < 100;
    EXPECT_GT(dark, 5) << "the cell's texts";
    // The captions were collected in the order of RowBoxes, so this index also finds the check box
    // and its entry in the controller's list. A missing caption gives -1, which the next line
    // stops.
    const int concentrationBox = int(boxes.indexOf(QStringLiteral("Standard Concentrations")));
    ASSERT_GE(concentrationBox, 0);
    QTest::mouseClick(form->RowBoxes()[size_t(concentrationBox)], Qt::LeftButton);
    EXPECT_FALSE(form->Controller().Rows().Visible(form->Controller().Boxes()[size_t(concentrationBox)].Row));
    EXPECT_NE(cellPicture(), withConcentration);

    // Zoom in and back to the whole plate.
    QTest::mouseClick(form->ZoomInButton(), Qt::LeftButton);
    EXPECT_GT(form->Controller().ZoomPercent(), 100);
    EXPECT_TRUE(form->WholePlateButton()->isEnabled());
    QTest::mouseClick(form->WholePlateButton(), Qt::LeftButton);
    EXPECT_EQ(form->Controller().ZoomPercent(), 100);
    EXPECT_FALSE(form->ZoomOutButton()->isEnabled());

    // "Edit Layout" hands over to the layout editor and closes the window.
    QPointer<TMicroplateViewWindow> watched(form);
    QTest::mouseClick(form->ChangeLayoutButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    EXPECT_NE(OpenLayoutEditor(), nullptr);
}
