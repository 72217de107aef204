// The microplate view's Excel export on a 96-well plate with two visible rows of three cycles each; the workbook
// the controller hands over is kept and read cell by cell.
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/PlateLayout.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tests/views/plate/PlateCells.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/XlsxReadBack.h"
#include "views/plate/PlateViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivo {
namespace {

using test::FakeGrid;
using test::KeptBooks;
using test::ScriptedPlateDataSource;

// Stands in for the user at the export's question box: it keeps each request for the test to read
// and answers at once with the button number in Button. As a fixture member, it gives each test
// its own empty request list.
class ScriptedBoxes : public IMessageBoxHandler {
public:
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
    {
        Requests.push_back(request);
        TMessageBoxAnswer answer;
        answer.PressedButton = Button;
        return answer;
    }
    // Counted from 1 in the order of the request's Buttons: 1 exports the current cycle, 2 all
    // cycles, 3 cancels. The default 2 lets a test export all cycles without touching it.
    int Button = 2;
    std::vector<TMessageBoxRequest> Requests;

private:
    // Declared last, so Button and Requests exist before the handler is installed and are
    // destroyed after this member.
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
};

// A cell's content as comparable text. Doubles are written with up to 15 significant digits, so a
// stored 1011.0 reads "1011" and equals QString::number(1011); an invalid cell gives an empty
// string.
QString text(const Workbook& book, int sheet, int row, int col)
{
    const QVariant value = book.Value(sheet, row, col);
    if (!value.isValid())
        return {};
    return value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

// Where a text stands on the sheet: (row, column), or (-1, -1).
std::pair<int, int> find(const Workbook& book, int sheet, const QString& wanted)
{
    // Rows are scanned from the top and the whole cell text must match, so with repeated texts the
    // one in the topmost row is returned.
    for (int r = 0; r < book.RowCount(sheet); ++r)
        for (int c : book.CellColumns(sheet, r))
            if (text(book, sheet, r, c) == wanted)
                return {r, c};
    return {-1, -1};
}

// Counts whole-cell matches, which lets a test demand that a value or note is there exactly once,
// where find would stop at the first.
int count(const Workbook& book, int sheet, const QString& wanted)
{
    int n = 0;
    for (int r = 0; r < book.RowCount(sheet); ++r)
        for (int c : book.CellColumns(sheet, r))
            n += text(book, sheet, r, c) == wanted ? 1 : 0;
    return n;
}

// Well (row, col) has in cycle k the value row * 1000 + col * 10 + k in the first line, negated in the second;
// B2 is deactivated.
class PlateExcelExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        ResetProgramOptions();
        SetCycleMode(true);
        plate = std::make_unique<TPlate>(QStringLiteral("P"), 96);
        // Rows and columns count from 1, so the wells run from A1 to H12.
        for (int32_t row = 1; row <= 8; ++row)
            for (int32_t col = 1; col <= 12; ++col)
                plate->AddWell(std::make_unique<TWell>(MakeWellName(row, col)));
        for (const char* title : {"Raw data", "Blank corrected"}) {
            rows.AddRow(0x0000FF, true);
            rows.SetExtendedCaption(rows.Count() - 1, QString::fromLatin1(title));
        }
        rows.Renumber();
        // The lambda reads scanCells and scanCell when the view asks, not now, so a test can
        // switch to well scanning after SetUp.
        source.Answer = [this](int32_t row, int32_t col) {
            ScriptedPlateDataSource::TWellAnswer answer;
            // In scan mode without a scan cell the well still answers, but with no lines.
            if (scanCells && !scanCell)
                return std::optional(answer);
            // Only the base changes its sign, the cycle number is still added: A1 gives 1011,
            // 1012, 1013 in the first line and -1009, -1008, -1007 in the second. Column and cycle
            // together add at most 123, so no two wells share a value and a count of 1 is
            // meaningful.
            for (int sign : {1, -1}) {
                const double v = sign * (row * 1000 + col * 10);
                answer.Lines.push_back(
                    scanCells ? TValueArray {{scanCell}} : test::MakeLine({v + 1, v + 2, v + 3}, {0, 60, 120}));
            }
            answer.RowContent = {CONTID_SAMPLE, CONTID_SAMPLE};
            answer.Deactivated = row == 2 && col == 2;
            return std::optional(answer);
        };
        view.SetGrid(&grid);
        view.Attach(&source, &rows);
        view.SetPlate(plate.get());
        TPlateViewEvents events;
        // The view asks for its state through this event, so cycle can be changed by a test
        // without telling the view.
        events.OnGetViewState = [this](int32_t& c, int32_t& mode) {
            c = cycle;
            mode = pvmValues;
        };
        view.SetEvents(events);
        chain = OpenTestRun(TestRunBuilder(96).Cycles(3).FillPlate().Build());
        // A fatal failure here keeps the test body from running with a null process; TearDown
        // still restores the settings.
        ASSERT_NE(RootOf(*chain), nullptr);
        processes = {RootOf(*chain)};
    }

    // The export options and the cycle word are the process's: put back what the test found.
    void TearDown() override
    {
        SetProgramOptions(m_savedOptions);
        SetCycleMode(m_savedCycleMode);
    }

    // Starts from the current options so that only these two change. With headerPos 1 the header
    // block stands above the data, with 2 below the note.
    void setOptions(bool oneSheet, int headerPos)
    {
        TProgramOptions options = GetProgramOptions();
        options.ExcelExportCycleInOneSheet = oneSheet;
        options.ExcelExportHeaderPos = headerPos;
        SetProgramOptions(options);
    }

    // Reads names, scanCells and processes at the call, so a test sets them first and can export
    // again with others.
    void exportAll() { view.ExportToExcel(names, header(), scanCells, processes); }

    THeaderInfo header() const
    {
        THeaderInfo h;
        h.TestName = QStringLiteral("Kinetic plate");
        return h;
    }

    // Taken while the fixture is constructed, before SetUp resets the options; taken any later, it
    // would hold the reset values and TearDown could not restore the earlier ones.
    const TProgramOptions m_savedOptions = GetProgramOptions();
    const bool m_savedCycleMode = GetCycleMode();
    FakeGrid grid;
    TRows rows;
    ScriptedPlateDataSource source;
    std::unique_ptr<TPlate> plate;
    TPlateViewController view {QStringLiteral("Plate")};
    std::unique_ptr<TProcessChain> chain;
    TProcessList processes;
    QStringList names {"Cycle 1", "Cycle 2", "Cycle 3"};
    // Counted from 0: 1 is the second cycle, which the box shows as "Current Cycle: 2" and the
    // export names "Cycle 2".
    int32_t cycle = 1;
    bool scanCells = false;
    std::shared_ptr<TWellScanningValue> scanCell;
    KeptBooks kept;
    ScriptedBoxes boxes;
};

// Button stays at 2, so all cycles are exported; without the one-sheet option, sheet s holds cycle
// s + 1.
TEST_F(PlateExcelExport, AllCyclesGiveOneSheetPerCycleWithABlockPerRow)
{
    setOptions(false, 1);
    exportAll();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    const TMessageBoxRequest& box = boxes.Requests[0];
    EXPECT_EQ(box.Caption, "Exporting Microplate View Data to Excel!");
    EXPECT_EQ(box.Text, "Current Cycle: 2\rPlease select data to export:");
    EXPECT_EQ(box.Buttons, (QStringList {"Export current Cycle", "Export all Cycles", "Cancel"}));

    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    ASSERT_EQ(book.SheetCount(), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(book.SheetName(s), names[s]) << "each sheet goes before the one added after it";
        const auto [rawRow, rawCol] = find(book, s, QStringLiteral("Raw data"));
        const auto [blankRow, blankCol] = find(book, s, QStringLiteral("Blank corrected"));
        ASSERT_GE(rawRow, 2) << "the header block stands above";
        EXPECT_GT(blankRow, rawRow + 8) << "the second row's block goes below the first";
        // A1 of cycle s + 1, in both blocks.
        EXPECT_EQ(count(book, s, QString::number(1010 + s + 1)), 1) << names[s].toStdString();
        // On the first sheet this is -1010 + 1 = -1009, the second line's value of A1.
        EXPECT_EQ(count(book, s, QString::number(-1010 + s + 1)), 1) << names[s].toStdString();
        // B2 is 2 * 1000 + 2 * 10 = 2020 plus the cycle, so 2021 on the first sheet.
        const auto [b2Row, b2Col] = find(book, s, QString::number(2020 + s + 1));
        ASSERT_GE(b2Row, 0);
        EXPECT_TRUE(book.FormatAt(s, b2Row, b2Col).lightUpPattern) << "the deactivated well is grey";
        EXPECT_EQ(count(book, s, QStringLiteral("Gray fields contain unused values")), 1);
    }
}

TEST_F(PlateExcelExport, CurrentCycleOneSheetAndCancel)
{
    struct Case {
        int button;
        bool oneSheet;
        QStringList sheets;
    };
    // The one-sheet option makes no difference when just the current cycle is exported; with all
    // cycles it joins them on a sheet named after the range.
    const Case cases[] = {
        {3, false, {}},
        {1, false, {"Cycle 2"}},
        {1, true, {"Cycle 2"}},
        {2, true, {"Cycle 1 - 3"}},
    };
    for (const Case& c : cases) {
        // The exports share one fixture, so books kept from the case before must go, or the size
        // checks below would count them too.
        kept.Books.clear();
        boxes.Button = c.button;
        setOptions(c.oneSheet, 1);
        exportAll();
        if (c.sheets.isEmpty()) {
            EXPECT_TRUE(kept.Books.empty()) << "Cancel writes nothing";
            continue;
        }
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        QStringList sheets;
        for (int s = 0; s < book.SheetCount(); ++s)
            sheets << book.SheetName(s);
        EXPECT_EQ(sheets, c.sheets) << "button " << c.button;
        if (c.button == 2) {
            // The cycle names stand above their blocks, all on the one sheet.
            for (int k = 0; k < 3; ++k) {
                const auto [nameRow, nameCol] = find(book, 0, names[k]);
                ASSERT_GE(nameRow, 0) << names[k].toStdString();
                // The row caption follows directly under the cycle name, in the same column.
                EXPECT_EQ(text(book, 0, nameRow + 1, nameCol), "Raw data") << names[k].toStdString();
                EXPECT_EQ(count(book, 0, QString::number(1010 + k + 1)), 1);
            }
        }
    }
}

// The header block placed below the data: on every sheet after the blocks and the note, never above them.
TEST_F(PlateExcelExport, HeaderBelowFollowsTheNoteOnEverySheet)
{
    // The box is answered with the default 2 both times, so all cycles are exported, either on one
    // sheet or on three.
    for (const bool oneSheet : {false, true}) {
        SCOPED_TRACE(oneSheet);
        kept.Books.clear();
        setOptions(oneSheet, 2);
        exportAll();
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        ASSERT_EQ(book.SheetCount(), oneSheet ? 1 : 3);
        for (int s = 0; s < book.SheetCount(); ++s) {
            const auto [rawRow, rawCol] = find(book, s, QStringLiteral("Raw data"));
            const auto [noteRow, noteCol] = find(book, s, QStringLiteral("Gray fields contain unused values"));
            const auto [nameRow, nameCol] = find(book, s, QStringLiteral("Test Name: Kinetic plate"));
            ASSERT_GE(rawRow, 0);
            ASSERT_GT(noteRow, rawRow);
            EXPECT_LE(rawRow, 2) << "no header block above the data";
            // The header's first line (the user's) two rows below the row after the note, the name next.
            EXPECT_EQ(nameRow, noteRow + 4);
            // Exactly one match: the header is moved below, not repeated there.
            EXPECT_EQ(count(book, s, QStringLiteral("Test Name: Kinetic plate")), 1);
            // The last block's last row lies above the note.
            const auto [lastRow, lastCol] = find(book, s, QString::number(-8120 + (oneSheet ? 3 : s + 1)));
            // H12 is the last well and the second line is the last block: -8120 + 3 = -8117 for
            // the third cycle on the single sheet, -8119 on the first of three sheets.
            ASSERT_GE(lastRow, 0);
            EXPECT_LT(lastRow, noteRow);
        }
    }
}

TEST_F(PlateExcelExport, WellScanMatricesAndNoneWritesNothing)
{
    scanCells = true;
    setOptions(false, 0);
    names = QStringList {"Well scanning"};
    // Without processes there are no cycles to choose from, so the export runs without a question.
    processes.clear();
    exportAll();
    EXPECT_TRUE(kept.Books.empty()) << "no scanned well: nothing";

    // From here on the source hands this one shared cell to all 96 wells, in both lines.
    scanCell = std::make_shared<test::CountedScanCell>(3, 7.5, nullptr);
    exportAll();
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    ASSERT_EQ(book.SheetCount(), 1);
    // 96 * 9 = 864, although both lines carry the cell: a well gives one matrix, not one per
    // visible row, and the deactivated B2 is written too.
    EXPECT_EQ(count(book, 0, QStringLiteral("7.5")), 96 * 9) << "a 3 x 3 block per well";
    EXPECT_TRUE(boxes.Requests.empty()) << "no kinetic data: no question";
}

} // namespace
} // namespace kivo
