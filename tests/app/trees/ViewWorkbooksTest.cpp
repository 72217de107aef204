// The table and plate views' workbooks of runs of the generated reader installation, opened into the real
// workflow tree, saved and read back by another reader: Debian's python3-openpyxl, run by the system's python3
// (skipped visibly without the module).
#include "core/settings/ProgramOptions.h"
#include "engine/RawDataProcess.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TableRunFixture.h"
#include "tests/support/ScopedNumericLocale.h"
#include "tests/support/XlsxParts.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tools/harness/XlsxReadBack.h"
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

    // The plate view on the run's first plate in value mode, showing the cycle (from 0).
    struct PlateView {
        PlateView(ViewWorkbooks& f, TProcessChain& chain, int32_t shownCycle)
        {
            plate.SetGrid(&grid);
            plate.Attach(f.tree.get(), &f.rows);
            plate.SetPlate(chain.PlateManager()->GetPlate(0));
            TPlateViewEvents events;
            events.OnGetViewState = [shownCycle](int32_t& cycle, int32_t& mode) {
                cycle = shownCycle;
                mode = pvmValues;
            };
            plate.SetEvents(events);
        }
        FakeGrid grid;
        TPlateViewController plate {QStringLiteral("Plate")};
    };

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
    PlateView view(*this, *chain, 4);
    TPlateViewController& plate = view.plate;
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

// Run 2's table of one cycle and of all cycles: a missing value (B03, chromatic 2, cycle 17) is an empty cell,
// not the text "n.a."; the cycle times stand under the captions only where the columns are of several cycles.
TEST_F(ViewWorkbooks, MissingValuesEmptyAndNoTimesUnderATableOfOneCycle)
{
    groups.Checks = {false};
    ASSERT_TRUE(open(2, 30, {true, 30, 17}));
    for (const bool allCycles : {false, true}) {
        SCOPED_TRACE(allCycles ? "all cycles" : "cycle 17");
        // As the page shows it: the cycle box gives way while "All Cycles" is ticked.
        groups.Checks = {allCycles};
        cycleBox.Enabled = !allCycles;
        table.CollectSelectedRanges();
        table.Rebuild();
        table.ExportToExcel(QStringLiteral("Sheet"), {}, Header(2));
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        int captions = -1;
        for (int r = 0; r < book.RowCount(0) && captions < 0; ++r)
            if (book.Value(0, r, 0).toString() == QLatin1String("Well\nRow"))
                captions = r;
        ASSERT_GE(captions, 0);
        // The data column of chromatic 2 in cycle 17.
        const int column = allCycles ? 3 + 30 + 16 : 4;
        const int times = allCycles ? 1 : 0;
        EXPECT_EQ(book.Value(0, captions + 1, 0).toString(), allCycles ? "" : "A") << "the row under the captions";
        if (allCycles) {
            EXPECT_EQ(book.Value(0, captions + 1, 3).toDouble(), 0.0) << "the first cycle's time";
        }
        EXPECT_EQ(book.Value(0, captions + 1 + times, 0).toString(), "A") << "the first data row";
        int b3 = -1;
        for (int r = captions + 1; r < book.RowCount(0) && b3 < 0; ++r)
            if (book.Value(0, r, 0).toString() == QLatin1String("B") && book.Value(0, r, 1).toDouble() == 3)
                b3 = r;
        ASSERT_GT(b3, 0);
        EXPECT_FALSE(book.Value(0, b3, column).isValid()) << book.Value(0, b3, column).toString().toStdString();
        EXPECT_EQ(book.Value(0, b3, column - 1).typeId(), QMetaType::Double) << "its neighbour has its number";
        kept.Books.clear();
    }
}

// The closing figure of the exports under a system locale with a decimal comma: each run's table (all cycles; run
// 4's spectra) and plate (the cycle shown), exported and saved under de_DE.UTF-8 and under C, hold the same cells,
// every number written with a decimal point.
struct LocaleRun {
    int32_t Run;
    int32_t Cycles;
    bool Spectrum;
};

class LocaleWorkbooks : public ViewWorkbooks, public ::testing::WithParamInterface<LocaleRun> {
protected:
    // The workbooks of the run's exports, saved as files under the locale.
    QStringList exportUnder(const char* locale)
    {
        const LocaleRun run = GetParam();
        ScopedNumericLocale numbers(locale);
        EXPECT_TRUE(numbers.Active()) << locale << " is missing: scripts/install-deps.sh generates it";
        QStringList files;
        const auto save = [&](const QString& what) {
            EXPECT_EQ(kept.Books.size(), 1u) << what.toStdString();
            if (kept.Books.size() != 1)
                return;
            const QString file = dir.FilePath(QStringLiteral("%1-%2.xlsx").arg(what, QLatin1String(locale)));
            QString error;
            EXPECT_TRUE(kept.Books[0]->Save(file, &error)) << error.toStdString();
            files << file;
            kept.Books.clear();
        };
        if (run.Spectrum)
            table.CopyToExcel(TSpectrumHeaderInfo());
        else
            table.ExportToExcel(QStringLiteral("All Cycles"), {}, Header(run.Run));
        save(QStringLiteral("table"));

        TProcessChain* chain = runs.Manager.GetChain(-1);
        PlateView view(*this, *chain, 0);
        if (run.Cycles > 1)
            messageBoxes.EnqueueButton(1); // "Export current Cycle"
        view.plate.ExportToExcel({QStringLiteral("Cycle 1")}, Header(run.Run), false, {RootOf(*chain)});
        save(QStringLiteral("plate"));
        return files;
    }
};

TEST_P(LocaleWorkbooks, ReadBackAsTheSameNumbersUnderADecimalComma)
{
    const LocaleRun run = GetParam();
    ASSERT_TRUE(open(run.Run, run.Cycles, {false, run.Cycles, 1}));
    if (run.Spectrum) {
        table.SetShowSpectrum(true);
        ASSERT_TRUE(table.GetShowSpectrum());
    }
    const QStringList plain = exportUnder("C");
    const QStringList comma = exportUnder("de_DE.UTF-8");
    ASSERT_EQ(plain.size(), 2);
    ASSERT_EQ(comma.size(), 2);
    int numbers = 0;
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(plain[f].toStdString());
        QString error;
        const std::vector<XlsxSheetXml> a = ReadXlsxSheets(plain[f], &error);
        ASSERT_FALSE(a.empty()) << error.toStdString();
        const std::vector<XlsxSheetXml> b = ReadXlsxSheets(comma[f], &error);
        ASSERT_EQ(a.size(), b.size()) << error.toStdString();
        for (size_t s = 0; s < a.size(); ++s) {
            ASSERT_EQ(a[s].Cells.size(), b[s].Cells.size());
            EXPECT_EQ(a[s].ColumnWidths, b[s].ColumnWidths);
            for (size_t i = 0; i < a[s].Cells.size(); ++i) {
                const XlsxCell& x = a[s].Cells[i];
                const XlsxCell& y = b[s].Cells[i];
                ASSERT_EQ(x.Ref, y.Ref);
                ASSERT_EQ(x.Type, y.Type) << x.Ref.toStdString();
                if (!x.Type.isEmpty()) {
                    EXPECT_EQ(x.Value, y.Value) << x.Ref.toStdString();
                    continue;
                }
                bool readX = false;
                bool readY = false;
                const double nx = x.Value.toDouble(&readX);
                const double ny = y.Value.toDouble(&readY);
                ASSERT_TRUE(readX && readY)
                    << x.Ref.toStdString() << ": " << x.Value.toStdString() << " / " << y.Value.toStdString();
                EXPECT_EQ(nx, ny) << x.Ref.toStdString();
                ++numbers;
            }
        }
    }
    EXPECT_GT(numbers, 0);
    std::printf("run %d: %d numbers read back alike under de_DE.UTF-8 and C\n", run.Run, numbers);
}

INSTANTIATE_TEST_SUITE_P(Runs, LocaleWorkbooks,
    ::testing::Values(
        LocaleRun {1, 1, false}, LocaleRun {2, 30, false}, LocaleRun {4, 1, true}, LocaleRun {9, 110, false}),
    [](const ::testing::TestParamInfo<LocaleRun>& info) { return "Run" + std::to_string(info.param.Run); });

} // namespace view_workbooks_test
