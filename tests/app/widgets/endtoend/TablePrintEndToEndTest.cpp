// Run 2's table of all intervals printed from the real main window after the user widened its "Content" column on
// screen: the printout leaves the screen's width to the screen and prints each column as wide as its texts need,
// so the report stays within the page limit and is written.
#include "tests/app/widgets/endtoend/PrintDialogDriving.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/table/TableViewController.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(TablePrintEndToEnd, Run2sTableOfAllIntervalsPrintsWithAWidenedContentColumn)
{
    PrintDialogFixture p;
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    ASSERT_TRUE(ShowTableOfAllCycles(f));
    auto* table = dynamic_cast<TTableViewController*>(f.form->GetTableViewController());
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->Columns().size(), 40u) << "a value column per interval";

    // The "Content" column widened on screen to 250 pixels, by its header.
    auto* grid = f.form->TablePage()->findChild<QTableView*>(QStringLiteral("TableGrid"));
    ASSERT_NE(grid, nullptr);
    int content = -1;
    for (int section = 0; section < grid->model()->columnCount(); ++section)
        if (grid->model()->headerData(section, Qt::Horizontal).toString() == QLatin1String("Content"))
            content = section;
    ASSERT_GE(content, 0);
    grid->horizontalHeader()->resizeSection(content, 250);
    QApplication::processEvents();

    const QString file = p.dir.FilePath(QStringLiteral("table.PDF"));
    const bool ran = PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        ClearPrintList(dialog);
        QTest::mouseClick(PrintKindAddButton(dialog, QStringLiteral("Table View")), Qt::LeftButton);
        ASSERT_EQ(dialog.EntryCount(), 1);
        const int boxes = f.program.Boxes.Count();
        f.program.Files.EnqueueFile(file);
        MainWindowOnRun::Activate(&dialog);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Opened.isEmpty() || f.program.Boxes.Count() > boxes; }, 30000));
        EXPECT_EQ(f.program.Boxes.Count(), boxes) << f.LastBox();
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(p.Opened, QStringList {file}) << "the report is written and opened";
    EXPECT_TRUE(QFile::exists(file));
}
