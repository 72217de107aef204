// The workflow tree in the real window's navigation dock: in a dock narrowed to 200 long node names scroll
// sideways instead of being cut off, and in a wide dock the names fill the width with "Row" at the right edge.
#include "tools/harness/MainWindowOnRun.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QScrollBar>

using namespace kivo;
using namespace kivo::test;

TEST(WorkflowTreeWidth, LongNamesScrollInTheNarrowDockAndRowStaysRightInAWideOne)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    TWorkflowTreeView& tree = *f.form->WorkflowTree();
    tree.expandAll();
    // The panel widens to the names by itself; narrowed by the user they scroll.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f.form->Navigation()->width() > TKivoMainWindow::NavigationWidth; }, 5000));
    f.form->resizeDocks({f.form->Navigation()}, {TKivoMainWindow::NavigationWidth}, Qt::Horizontal);
    QHeaderView& header = *tree.header();
    const QAbstractItemView& view = tree; // the hint is public there
    // The name column takes what its longest shown name needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.sectionSize(0) >= view.sizeHintForColumn(0); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.sizeHintForColumn(0) > tree.viewport()->width(); }, 5000))
        << "run 2 has names longer than the narrowed dock";
    EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0);

    // Wide enough that the pages' minimum width leaves the dock its 700 pixels.
    f.form->resize(std::max(f.form->width(), 1800), f.form->height());
    f.form->resizeDocks({f.form->Navigation()}, {700}, Qt::Horizontal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.viewport()->width() > 500; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return header.sectionViewportPosition(1) + header.sectionSize(1) == tree.viewport()->width(); }, 5000))
        << "\"Row\" ends at the right edge";
    EXPECT_EQ(tree.horizontalScrollBar()->maximum(), 0);
}
