// The real main window on copies of the generated installation: the navigation trees draw each node's picture, and
// the list of last opened runs keeps the number of entries the options give it.
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/trees/TreeNodeImages.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/settings/ProgramOptions.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QImage>
#include <QSet>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every index of the model, depth first.
void collectTreeIndexes(const QAbstractItemModel& model, const QModelIndex& parent, QModelIndexList& indexes)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        indexes << index;
        collectTreeIndexes(model, index, indexes);
    }
}

// The runs left open are closed at the end, so the layout manager is bound to no chain of this test.
struct OpenRunsClosedOnExit {
    MainWindowOnRun& f;
    ~OpenRunsClosedOnExit()
    {
        if (f.form && f.Chain())
            f.form->Controller().Closer().CloseAllTestRuns(false);
    }
};

// The program options as the test found them, back at its end.
struct RecentRunsOptionsGuard {
    TProgramOptions Saved = GetProgramOptions();
    ~RecentRunsOptionsGuard() { SetProgramOptions(Saved); }
};

// The option changed as the options dialog changes it: the window applies its display settings.
void setRecentRunsLength(MainWindowOnRun& f, int entries)
{
    TProgramOptions options = GetProgramOptions();
    options.NumMRUListEntries = entries;
    SetProgramOptions(options);
    f.form->Controller().DisplayControls()->ApplyDisplaySettings({options.NumRows, !options.WorkflowAppendMode});
}

} // namespace

// Run 2 (kinetic, so its content filter is active): every node with an image index shows a picture, the kinds differ,
// and the run's row draws its picture left of the text.
TEST(NavigationPictures, BothTreesShowTheirNodesPictures)
{
    MainWindowOnRun f({2});
    OpenRunsClosedOnExit closing {f};
    ASSERT_TRUE(f.Ready());
    TWorkflowTreeView* tree = f.form->WorkflowTree();
    tree->expandAll();
    QApplication::processEvents();
    QModelIndexList nodes;
    collectTreeIndexes(*tree->model(), {}, nodes);
    ASSERT_GT(nodes.size(), 3);
    QSet<qint64> pictures;
    for (const QModelIndex& index : nodes) {
        const int image = index.data(TFlatTreeModel::ImageIndexRole).toInt();
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(icon.isNull(), image < 0) << index.data().toString().toStdString() << " image " << image;
        if (!icon.isNull())
            pictures.insert(icon.cacheKey());
    }
    EXPECT_GE(pictures.size(), 3) << "the run, its groups and its data have pictures of their own";

    const QModelIndex run = nodes.front();
    ASSERT_EQ(run.data(TFlatTreeModel::ImageIndexRole).toInt(), ImageTestRun);
    tree->clearSelection();
    tree->scrollTo(run);
    QApplication::processEvents();
    const QRect cell = tree->visualRect(run);
    const QImage shot = tree->viewport()->grab().toImage();
    const QImage picture = WorkflowNodeImage(ImageTestRun).pixmap(TWorkflowNameDelegate::ImageSize).toImage();
    // A point of the tile's fill, clear of its frame and letters.
    const QPoint inPicture(4, 2);
    const int top = cell.top() + (cell.height() - TWorkflowNameDelegate::ImageSize) / 2;
    EXPECT_EQ(shot.pixelColor(cell.left() + inPicture.x(), top + inPicture.y()), picture.pixelColor(inPicture));

    auto* filter = f.form->findChild<QTreeView*>(QStringLiteral("ContentFilterTree"));
    ASSERT_NE(filter, nullptr);
    QModelIndexList contents;
    collectTreeIndexes(*filter->model(), {}, contents);
    int shown = 0;
    for (const QModelIndex& index : contents) {
        const int kind = index.data(TFlatTreeModel::ImageIndexRole).toInt();
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(icon.isNull(), kind < 0) << index.data().toString().toStdString();
        shown += icon.isNull() ? 0 : 1;
    }
    EXPECT_GT(shown, 0) << "the content kinds have pictures";
}

// With eight entries set, seven runs opened stay listed (the list and the menu); set to three, both are cut to the
// newest three at once.
TEST(RecentRuns, TheListKeepsTheConfiguredNumberOfEntries)
{
    RecentRunsOptionsGuard options;
    MainWindowOnRun f({});
    OpenRunsClosedOnExit closing {f};
    ASSERT_TRUE(f.started && f.exposed);
    TTestRunLifecycle& lifecycle = f.form->Controller().Lifecycle();
    lifecycle.Mru().SetEntries({});
    setRecentRunsLength(f, 8);
    ScopedScriptedProgressBoxes progress;
    const std::vector<int32_t> runs {1, 2, 3, 4, 5, 10, 11};
    ASSERT_EQ(lifecycle.LoadTestRun(runs, false).Loaded, int(runs.size())) << f.LastBox();
    EXPECT_EQ(lifecycle.Mru().Entries().size(), 7);
    EXPECT_EQ(f.form->MruEntries().size(), 7);
    EXPECT_TRUE(lifecycle.Mru().Entries().front().endsWith(QStringLiteral("(11)")));

    setRecentRunsLength(f, 3);
    EXPECT_EQ(lifecycle.Mru().Entries().size(), 3);
    EXPECT_EQ(f.form->MruEntries(), lifecycle.Mru().Entries());
    EXPECT_TRUE(lifecycle.Mru().Entries().back().endsWith(QStringLiteral("(5)")));
    // None: nothing is kept.
    setRecentRunsLength(f, 0);
    EXPECT_TRUE(lifecycle.Mru().Entries().isEmpty());
    EXPECT_TRUE(f.form->MruEntries().isEmpty());
}
