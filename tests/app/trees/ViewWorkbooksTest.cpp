// The table and plate views' workbooks of runs of the generated reader installation, opened into the real
// workflow tree, saved and read back by another reader: Debian's python3-openpyxl, run by the system's python3
// (skipped visibly without the module).
#include "core/settings/ProgramOptions.h"
#include "engine/RawDataProcess.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TableRunFixture.h"
#include "tests/support/XlsxReadBack.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "views/plate/PlateViewController.h"

using namespace kivo;
using namespace kivo::test;

namespace view_workbooks_test {

class ViewWorkbooks : public TableRunFixture {
protected:
    // Saves the only kept workbook and reads it back; false (the test skipped or failed) when that is not possible.
    bool readBack(ReadBook& out)
    {
        EXPECT_EQ(kept.Books.size(), 1u);
        if (kept.Books.size() != 1)
            return false;
        const bool read = ReadBackWorkbook(*kept.Books[0], dir.FilePath(QStringLiteral("view.xlsx")), out);
        kept.Books.clear();
        skipped = out.Skipped;
        return read;
    }
    // Switches the well off in the run's plate.
    void switchOff(TProcessChain& chain, const QString& well)
    {
        chain.PlateManager()->GetPlate(0)->FindWell(well)->SetState(1);
    }

    KeptBooks kept;
    QString skipped;
};

// Run 2 with all cycles: the table under the header, the cycle times below the captions, a well switched off in
// the test exported as unused.
TEST_F(ViewWorkbooks, TableOfRun2WithCycleTimesAndUnusedWell)
{
    ASSERT_TRUE(open(2, 30, {false, 30, 1}));
    TProcessChain* chain = runs.Manager.GetChain(-1);
    switchOff(*chain, QStringLiteral("A01"));
    table.SetShowUnusedWells(true);
    table.SetShowUnusedWells(false);
    ASSERT_TRUE(table.HasDeactivated());
    table.ExportToExcel(QStringLiteral("All Cycles"), {}, Header(2));
    ReadBook book;
    if (!readBack(book)) {
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        FAIL();
    }
    ASSERT_EQ(book.Names(), QStringList {"All Cycles"});
    const ReadBook::Sheet& sheet = book.Sheets[0];
    const int captions = sheet.RowOf(0, QStringLiteral("Well\nRow"));
    ASSERT_GE(captions, 2) << "below the header block";
    EXPECT_EQ(sheet.Text(captions, 2), "Content");
    // The cycle times: one column per cycle, 30 apart in the display unit, from 0.
    EXPECT_EQ(sheet.Text(captions + 1, 3), "0");
    EXPECT_EQ(sheet.Text(captions + 1, 32), QString::number(29 * sheet.Text(captions + 1, 4).toDouble()));
    EXPECT_TRUE(sheet.Text(captions + 1, 0).isEmpty()) << "the well columns have no time";
    // A01 is the first data row; its values are patterned, B01's are not.
    const int a1 = captions + 2;
    EXPECT_EQ(sheet.Text(a1, 0) + sheet.Text(a1, 1), "A1");
    EXPECT_TRUE(sheet.Patterned.contains(QStringLiteral("%1,3").arg(a1)));
    const int b1 = sheet.RowOf(0, QStringLiteral("B"));
    ASSERT_GT(b1, a1);
    EXPECT_FALSE(sheet.Patterned.contains(QStringLiteral("%1,3").arg(b1)));
}

// Run 4's spectrum: the wavelengths as captions and the sheet named by their range.
TEST_F(ViewWorkbooks, SpectrumOfRun4CaptionedByWavelengths)
{
    ASSERT_TRUE(open(4, 1, {false, 1, 1}));
    table.SetShowSpectrum(true);
    ASSERT_TRUE(table.GetShowSpectrum());
    table.CopyToExcel(TSpectrumHeaderInfo());
    ReadBook book;
    if (!readBack(book)) {
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        FAIL();
    }
    ASSERT_EQ(book.Sheets.size(), 1u);
    const ReadBook::Sheet& sheet = book.Sheets[0];
    EXPECT_EQ(sheet.Name, "400 - 700 nm");
    const int captions = sheet.RowOf(0, QStringLiteral("Well\nRow"));
    ASSERT_GE(captions, 0);
    const int first = table.FixedCount();
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(sheet.Text(captions, first + i), QString::number(400 + 10 * i)) << i;
}

// Run 2's plate in value mode, all cycles: a sheet per cycle in tab order, a block per visible row, the switched
// off well grey; the one-sheet setting gives one sheet.
TEST_F(ViewWorkbooks, PlateOfRun2OneSheetPerCycle)
{
    ASSERT_TRUE(open(2, 30, {false, 30, 1}));
    TProcessChain* chain = runs.Manager.GetChain(-1);
    switchOff(*chain, QStringLiteral("A01"));
    FakeGrid grid;
    TPlateViewController plate {QStringLiteral("Plate")};
    plate.SetGrid(&grid);
    plate.Attach(tree.get(), &rows);
    plate.SetPlate(chain->PlateManager()->GetPlate(0));
    TPlateViewEvents events;
    events.OnGetViewState = [](int32_t& cycle, int32_t& mode) {
        cycle = 4;
        mode = pvmValues;
    };
    plate.SetEvents(events);
    const QStringList visible = rows.GetVisibleExtendedCaptions();
    ASSERT_FALSE(visible.isEmpty());
    QStringList names;
    for (int i = 1; i <= 30; ++i)
        names << QStringLiteral("Cycle %1").arg(i);
    const TProcessList processes {RootOf(*chain)};
    const TProgramOptions saved = GetProgramOptions();
    for (bool oneSheet : {false, true}) {
        TProgramOptions options = saved;
        options.ExcelExportCycleInOneSheet = oneSheet;
        SetProgramOptions(options);
        messageBoxes.EnqueueButton(2); // "Export all Cycles"
        plate.ExportToExcel(names, Header(2), false, processes);
        ReadBook book;
        if (!readBack(book)) {
            SetProgramOptions(saved);
            if (!skipped.isEmpty())
                GTEST_SKIP() << skipped.toStdString();
            FAIL();
        }
        if (oneSheet) {
            EXPECT_EQ(book.Names(), QStringList {"Cycle 1 - 30"});
            continue;
        }
        ASSERT_EQ(book.Names(), names);
        for (const ReadBook::Sheet& sheet : book.Sheets) {
            for (const QString& caption : visible)
                EXPECT_GE(sheet.RowOf(2, caption), 0) << sheet.Name.toStdString() << ": " << caption.toStdString();
            // A01: the cell right of the first row letter below the first caption.
            const int a = sheet.RowOf(1, QStringLiteral("A"));
            ASSERT_GE(a, 0);
            EXPECT_TRUE(sheet.Patterned.contains(QStringLiteral("%1,2").arg(a))) << sheet.Name.toStdString();
            EXPECT_FALSE(sheet.Patterned.contains(QStringLiteral("%1,3").arg(a))) << sheet.Name.toStdString();
        }
    }
    SetProgramOptions(saved);
}

} // namespace view_workbooks_test
