// The table view's Excel exports on the three-sample fixture: the workbook the controller hands over is kept and
// read cell by cell.
#include "core/boxes/MessageBoxes.h"
#include "data/rules/ParameterList.h"
#include "model/PlateLayout.h"
#include "tests/views/table/TableControllerFixture.h"
#include "tools/harness/XlsxReadBack.h"

#include <QStringList>

using namespace kivo;
using namespace kivo::test;

namespace table_excel_test {

// Takes the place of the program's message box handler for as long as the object lives, so that
// requests are stored instead of shown.
class BoxRecorder : public IMessageBoxHandler {
public:
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        Requests.push_back(request);
        return {};
    }
    std::vector<TMessageBoxRequest> Requests;

private:
    // Declared after Requests, so the handler is installed once the list exists and removed before
    // the list is destroyed.
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
};

// Gives an empty string for a cell without a value. Numbers are written with up to 15 significant
// digits, so a stored 11.0 reads as 11 and can be compared as text.
QString text(const Workbook& book, int sheet, int row, int col)
{
    const QVariant value = book.Value(sheet, row, col);
    if (!value.isValid())
        return {};
    return value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

// The row holding the table's captions: the first with "Well" at the start of column A.
int captionRow(const Workbook& book, int sheet)
{
    for (int r = 0; r < book.RowCount(sheet); ++r)
        if (text(book, sheet, r, 0).startsWith(QStringLiteral("Well")))
            return r;
    return -1;
}

class TableExcelExport : public TableControllerFixture {
protected:
    TProcessChain& chain() { return *dynamic_cast<TProcessChain*>(manager.GetChain(-1)); }
    void deactivate(const QString& well) { chain().PlateManager()->GetPlate(0)->FindWell(well)->SetState(1); }
    KeptBooks kept;
    // Hides the base class's boxes() method within this class; the inherited SetUp still calls
    // that method.
    BoxRecorder boxes;
};

TEST_F(TableExcelExport, DataTableWithUnitCycleTimesAndUnusedWells)
{
    chain().GetParameters()->SetConcUnit(QStringLiteral("mg/l"));
    rows.SetTitle(0, QStringLiteral("Standard Concentrations"));
    deactivate(QStringLiteral("A02"));
    // The unit, the title and the well's state are set before this call so that the table is built
    // with them.
    controller.Rebuild();
    ASSERT_NE(controller.List(), nullptr);
    THeaderInfo header;
    header.TestName = QStringLiteral("Fixture");
    controller.ExportToExcel(QStringLiteral("Cycle 1"), {}, header);

    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetName(0), "Cycle 1");
    const int r0 = captionRow(book, 0);
    ASSERT_GE(r0, 2) << "the header block stands above the table";
    EXPECT_EQ(text(book, 0, r0, 3), "Standard Concentrations [mg/l]");
    // Nine wells, A1 first, in display order.
    int first = r0 + 1;
    // Skips what stands between the captions and the data; the loop relies on a well of row A
    // being exported.
    while (text(book, 0, first, 0) != "A")
        ++first;
    QStringList wells;
    for (int r = first; r < first + 9; ++r)
        wells << text(book, 0, r, 0) + text(book, 0, r, 1);
    EXPECT_EQ(wells, (QStringList {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}));
    // Column 3 is the data column, after well row, well column and content; A1 gives 1 * 10 + 1.
    EXPECT_EQ(text(book, 0, first, 3), "11");
    EXPECT_FALSE(book.FormatAt(0, first, 3).lightUpPattern);
    EXPECT_TRUE(book.FormatAt(0, first + 1, 3).lightUpPattern) << "the deactivated well A2 goes out unused";
}

TEST_F(TableExcelExport, NothingToExportIsToldAndWritesNothing)
{
    // Without a table, as on a table filtered to no rows, the user learns why nothing is exported.
    controller.ExportToExcel(QStringLiteral("x"), {}, THeaderInfo());
    // The export above ran before the first Rebuild and so met no list at all; from here on the
    // list exists.
    controller.Rebuild();
    controller.PickFilterValue(viewColumn(QStringLiteral("Content")), QStringLiteral("no such content"));
    // Makes sure the filter left no rows, so the next two calls meet an empty table and not a
    // missing one.
    ASSERT_TRUE(controller.GetDataRows().empty());
    controller.ExportToExcel(QStringLiteral("x"), {}, THeaderInfo());
    controller.CopyToExcel(TSpectrumHeaderInfo());
    // One box for the export without a table, one for the export of the filtered table and one for
    // its copy.
    ASSERT_EQ(boxes.Requests.size(), 3u);
    for (const auto& box : boxes.Requests) {
        EXPECT_EQ(box.Text, "No data available for export");
        EXPECT_EQ(box.Caption, "Copy to Excel!");
        EXPECT_EQ(box.Icon, ICON_INFORMATION);
    }
    EXPECT_TRUE(kept.Books.empty());
}

} // namespace table_excel_test
