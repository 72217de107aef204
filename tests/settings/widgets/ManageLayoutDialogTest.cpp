/*
 * Drives the manage and create layout dialogs with real clicks, keys and drop events, and checks
 * both the widgets and the XML files left on disk. The fixture saves three layouts through the
 * manager into a temporary folder, and the tests open the dialogs through that same manager.
 * Answers to message and file boxes are queued before the action that raises the box. The list
 * catches up from the event loop after a change, so the tests wait for its rows but check files
 * directly.
 */
#include "settings/widgets/ManageLayoutDialog.h"

#include "core/ProgramState.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/widgets/GuiRegistry.h"
#include "settings/layouts/LayoutManager.h"
#include "tests/support/FakeDALInterface.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class ManageLayoutDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The dialog keeps its bounds while the process runs; an earlier test may have moved it.
        ForgetManageLayoutBounds();
        // savedFiles() reads this same folder. The path hangs on dir, which is new for each test
        // because gtest builds a fresh fixture object per test.
        QDir().mkpath(dir.Path() + QStringLiteral("/LayoutTemplateDB"));
        InstallLayoutDialogs();
        // 96 wells using A01 and H12; 96 wells using A01 and B02; 384 wells using A01.
        saveLayout(QStringLiteral("Corners"), 96, {{0, 0}, {7, 11}});
        saveLayout(QStringLiteral("Diagonal"), 96, {{0, 0}, {1, 1}});
        saveLayout(QStringLiteral("Big plate"), 384, {{0, 0}});
        // Comes after the saves, because saveLayout builds each layout as the manager's current
        // one.
        manager.Clear();
    }
    void TearDown() override
    {
        // Also runs after a failed ASSERT, when a dialog may still be open; OpenManageLayouts()
        // gives null once it is gone.
        if (TManageLayoutDialog* dialog = OpenManageLayouts())
            dialog->CloseByManager();
        // OK and Cancel only hide this dialog and the next opening reuses it, so without the
        // delete a later test would be handed this one with its state.
        if (TCreateLayoutTmplDialog* create = CreateLayoutDialog())
            delete create;
        manager.Clear();
        // Deletes posted with deleteLater wait for an event loop, and none runs between tests.
        // Sending them here destroys the closed windows before the program state is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetProgramState();
    }
    // Wells are given as zero-based row and column, so {7, 11} is H12 on a 96-well plate. The
    // function returns void because ASSERT_TRUE needs that; a failed assertion leaves only this
    // helper, and SetUp carries on.
    void saveLayout(const QString& name, int32_t plateSize, std::vector<std::pair<int, int>> wells)
    {
        manager.NewLayout(plateSize);
        for (const auto& [row, column] : wells) {
            manager.CurrentLayout()->FindWell(row, column)->ContentID = CONTID_SAMPLE;
            manager.CurrentLayout()->FindWell(row, column)->ContentName = QStringLiteral("X1");
        }
        ASSERT_TRUE(manager.SaveLayoutAs(name));
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The result may
    // therefore be null, and callers have to assert on it before use.
    TManageLayoutDialog* openManage()
    {
        manager.ShowManageLayoutsDialog();
        TManageLayoutDialog* dialog = OpenManageLayouts();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // Reads the model the view itself shows, so the names come in displayed order and a position
    // in the result can be passed to clickRow.
    QStringList listed(TManageLayoutDialog& dialog) const
    {
        QStringList names;
        QAbstractItemModel* model = dialog.List()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    // A click on the row's name cell.
    void clickRow(TManageLayoutDialog& dialog, int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTableView* list = dialog.List();
        // visualRect is in viewport coordinates, so the click must go to the viewport and not to
        // the table, whose header would shift it.
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    QStringList savedFiles() const
    {
        // Folders are left out and the names are sorted, so a test can compare the whole list and
        // notice a file too many as well as one missing.
        return QDir(dir.Path() + QStringLiteral("/LayoutTemplateDB")).entryList(QDir::Files, QDir::Name);
    }

    // The layout windows go back to what they were for the tests that follow.
    TScopedGuiMaker<TLayoutWindows> windows {Gui().LayoutWindows, Gui().LayoutWindows};
    // Must stand before store, which takes its path on construction. Members are destroyed in
    // reverse order, so the manager goes first, while the boxes, the store and the folder still
    // exist.
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedScriptedMessageBoxes boxes;
    TLayoutManager manager;
};

} // namespace

TEST_F(ManageLayoutDlgTest, ManageModeListsAllAndTheSelectionSetsButtonsAndPreview)
{
    TManageLayoutDialog* dialog = openManage();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Manage Layouts"));
    EXPECT_EQ(dialog->Button("BCancelOrClose")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(dialog->Button("BOK")->isVisible());
    EXPECT_TRUE(dialog->Button("BImport")->isVisible());
    KIVO_WAIT_EQ(dialog->width(), 756);
    EXPECT_EQ(dialog->minimumWidth(), 710);
    // Sorted by name; by plate size after a click on its header.
    dialog->List()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(listed(*dialog), (QStringList {"Big plate", "Corners", "Diagonal"}));
    // Only the first row is checked: 384 comes out on top, while the two 96-well layouts tie and
    // their order is left open.
    dialog->List()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(listed(*dialog).front(), QStringLiteral("Big plate"));
    // Back to name order, which the clicks below count on: row 1 is Corners and row 2 is Diagonal.
    dialog->List()->sortByColumn(0, Qt::AscendingOrder);

    EXPECT_FALSE(dialog->Button("BEdit")->isEnabled());
    EXPECT_FALSE(dialog->Preview()->isVisible());
    clickRow(*dialog, 1);
    EXPECT_EQ(dialog->Controller().Selected().Name, QStringLiteral("Corners"));
    EXPECT_TRUE(dialog->Button("BEdit")->isEnabled());
    EXPECT_TRUE(dialog->Button("BDelete")->isEnabled());
    EXPECT_FALSE(dialog->Button("BAssign")->isEnabled()) << "no run to assign to";
    ASSERT_TRUE(dialog->Preview()->isVisible());

    // The preview's wells: orange at A01 and H12, white elsewhere.
    const QImage picture = dialog->Preview()->grab().toImage();
    SaveWidgetShot(*dialog, QStringLiteral("manage_layouts"));
    // CellRect is in logical pixels and the grabbed image in device pixels. At a ratio of 1.5 a
    // centre at x = 40 is read at pixel 60.
    const qreal ratio = picture.devicePixelRatio();
    auto colourAt = [&](int row, int column) {
        const QPoint centre = dialog->Preview()->CellRect(row, column).center();
        return picture.pixelColor(int(centre.x() * ratio), int(centre.y() * ratio));
    };
    // CellRect counts wells from 1 where saveLayout counts from 0, so the well saved as {7, 11} is
    // looked up at (8, 12).
    EXPECT_EQ(colourAt(1, 1), QColor(0xFF, 0x80, 0x40));
    EXPECT_EQ(colourAt(8, 12), QColor(0xFF, 0x80, 0x40));
    // B02 is used by Diagonal but not by Corners, so orange here would mean the wrong layout is
    // drawn. H11 below would show a picture shifted by one column.
    EXPECT_EQ(colourAt(2, 2), QColor(Qt::white));
    EXPECT_EQ(colourAt(8, 11), QColor(Qt::white));

    // Two rows: Edit off, Delete and Export on, no preview.
    clickRow(*dialog, 2, Qt::ControlModifier);
    EXPECT_EQ(dialog->Controller().SelectedNames(), (QStringList {"Corners", "Diagonal"}));
    EXPECT_FALSE(dialog->Button("BEdit")->isEnabled());
    EXPECT_TRUE(dialog->Button("BExport")->isEnabled());
    EXPECT_FALSE(dialog->Preview()->isVisible());
}

TEST_F(ManageLayoutDlgTest, AResizeHidesThePreviewUntilTheTimerEnds)
{
    TManageLayoutDialog* dialog = openManage();
    ASSERT_NE(dialog, nullptr);
    // Whichever layout comes first will do, as a single selected row is enough to bring up the
    // preview.
    clickRow(*dialog, 0);
    ASSERT_TRUE(dialog->Preview()->isVisible());
    dialog->resize(dialog->width() + 40, dialog->height() + 20);
    // Delivers the resize but does not wait for the timer, so the hidden state can be seen before
    // the preview returns.
    QApplication::processEvents();
    EXPECT_FALSE(dialog->Preview()->isVisible());
    EXPECT_TRUE(dialog->PreviewTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->Preview()->isVisible(); }, 5000));
}

TEST_F(ManageLayoutDlgTest, RenameInPlaceDeleteAndTheFirstCloseActsAsClose)
{
    TManageLayoutDialog* dialog = openManage();
    ASSERT_NE(dialog, nullptr);
    dialog->List()->sortByColumn(0, Qt::AscendingOrder);
    // The name edited in its cell goes to the manager, and the list is read again.
    QAbstractItemModel* model = dialog->List()->model();
    // Only the name in column 0 may be edited; the plate size in column 1 is fixed.
    ASSERT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    // Writes through the model, as a cell editor does when it commits, so no editor has to be
    // opened.
    EXPECT_TRUE(model->setData(model->index(1, 0), QStringLiteral("Four corners")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog).contains(QStringLiteral("Four corners")); }, 5000));
    // Corners.xml is gone, so the rename moved the layout and did not leave a copy under the old
    // name.
    EXPECT_EQ(savedFiles(), (QStringList {"Big plate.xml", "Diagonal.xml", "Four corners.xml"}));

    // Delete of the selected layout after Yes.
    clickRow(*dialog, listed(*dialog).indexOf(QStringLiteral("Diagonal")));
    // Queued first, since the click below returns only after the question has been answered.
    boxes.EnqueueButton(1);
    QTest::mouseClick(dialog->Button("BDelete"), Qt::LeftButton);
    EXPECT_EQ(savedFiles(), (QStringList {"Big plate.xml", "Four corners.xml"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog).size() == 2; }, 5000));

    // The title bar's close is Close: the window goes.
    QPointer<TManageLayoutDialog> watched(dialog);
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    EXPECT_EQ(OpenManageLayouts(), nullptr);
}

TEST_F(ManageLayoutDlgTest, ADroppedArchiveIsImported)
{
    ScopedScriptedFileDialogs files;
    const QString archive = dir.Path() + QStringLiteral("/exchange.KLF");
    // The export asks for its target file, so the answer has to be waiting before the call.
    files.EnqueueFile(archive);
    ASSERT_TRUE(manager.ExportSavedLayouts({QStringLiteral("Diagonal")}));
    ASSERT_TRUE(QFile::exists(archive)) << QDir(dir.Path()).entryList().join(' ').toStdString();
    // With its file removed, Diagonal can only come back through the import: the list starts at
    // two rows and must end at three.
    ASSERT_TRUE(QFile::remove(dir.Path() + QStringLiteral("/LayoutTemplateDB/Diagonal.xml")));
    TManageLayoutDialog* dialog = openManage();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->List()->model()->rowCount(), 2);

    // The drag events keep only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(archive)});
    // A drop follows an accepted enter, as in a real drag. sendEvent returns after the dialog has
    // handled the event, so acceptance and the imported file can be checked at once.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    EXPECT_TRUE(QFile::exists(dir.Path() + QStringLiteral("/LayoutTemplateDB/Diagonal.xml")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->List()->model()->rowCount() == 3; }, 5000));
    // An override cursor holds for the whole application until it is restored, so one left over
    // from the import would stay on.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A drop without files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("Diagonal"));
    QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that an accepted flag after the send can only come from the dialog.
    refused.setAccepted(false);
    QApplication::sendEvent(dialog, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ManageLayoutDlgTest, CreateLayoutAsksForANameAndSavesOnOK)
{
    manager.NewLayout(96);
    // Zero-based again: row 2, column 2 is C03.
    manager.CurrentLayout()->FindWell(2, 2)->ContentID = CONTID_BLANK;
    manager.CurrentLayout()->FindWell(2, 2)->ContentName = QStringLiteral("B");
    // The dialog opens on the layout of the run; OK saves it under the name entered.
    manager.ShowCreateLayoutDialog();
    TCreateLayoutTmplDialog* create = CreateLayoutDialog();
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(create));
    SaveWidgetShot(*create, QStringLiteral("create_layout"));
    EXPECT_EQ(create->windowTitle(), QStringLiteral("Create Layout"));
    EXPECT_TRUE(create->NameEdit()->text().isEmpty());
    QStringList names;
    for (int i = 0; i < create->SavedList()->count(); ++i)
        names << create->SavedList()->item(i)->text();
    EXPECT_EQ(names, (QStringList {"Big plate", "Corners", "Diagonal"}));

    // A click on a saved name takes it; overwriting asks, No keeps the dialog open.
    const QRect second = create->SavedList()->visualItemRect(create->SavedList()->item(1));
    QTest::mouseClick(create->SavedList()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(create->NameEdit()->text(), QStringLiteral("Corners"));
    // Button 2 is No here, where button 1 was Yes for the delete.
    boxes.EnqueueButton(2);
    QTest::mouseClick(create->OKButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Layout file exists"));
    EXPECT_TRUE(create->isVisible());

    // A new name typed: saved, and the dialog hides.
    create->NameEdit()->setFocus();
    // The field still holds Corners from the click; selecting it lets the typed name replace it.
    create->NameEdit()->selectAll();
    QTest::keyClicks(create->NameEdit(), QStringLiteral("Blank C3"));
    // Return in the name field acts as OK. The name is new, so no answer needs to be queued.
    QTest::keyClick(create->NameEdit(), Qt::Key_Return);
    EXPECT_FALSE(create->isVisible());
    EXPECT_TRUE(savedFiles().contains(QStringLiteral("Blank C3.xml")));

    // Opened again: the same dialog, emptied; Cancel saves nothing.
    manager.ShowCreateLayoutDialog();
    EXPECT_EQ(CreateLayoutDialog(), create);
    EXPECT_TRUE(create->NameEdit()->text().isEmpty());
    // Three layouts from the fixture plus Blank C3: the reused dialog reads the saved names again
    // on opening.
    EXPECT_EQ(create->SavedList()->count(), 4);
    QTest::keyClicks(create->NameEdit(), QStringLiteral("Never"));
    QTest::mouseClick(create->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(create->isVisible());
    EXPECT_FALSE(savedFiles().contains(QStringLiteral("Never.xml")));
}
