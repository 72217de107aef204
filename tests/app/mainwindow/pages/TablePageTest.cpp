/*
 * Checks how the table page turns user actions into calls on its controller and on its hooks.
 * TableFake logs the controller's side in Calls and TableFixture the hooks' side in calls, so the
 * two are compared separately and their order relative to each other is not checked. The CSV test
 * goes further: it works with a loaded chain, the program's message boxes and the global export
 * folder and name pattern.
 */
#include "app/mainwindow/pages/TablePage.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/SystemUtils.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "views/HeadlessViews.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class TableFake : public THeadlessTableViewController {
public:
    QStringList Calls;
    bool ShowUnused = false;
    bool OrderChanged = false;
    // Columns without an entry are key columns: GetColumnRowPosition returns -1 for them.
    std::map<int, int> ColumnRows; // column -> display row
    // Whatever the test puts here is what ExportCSV returns: 0 counts as success, and -1 and -2 as
    // failures that make the page return an empty name.
    int32_t CsvResult = 0;
    QString CsvFile;
    void SetShowUnusedWells(bool value) override
    {
        ShowUnused = value;
        Calls << "show unused";
    }
    bool GetShowUnusedWells() const override { return ShowUnused; }
    bool ColumnMoved() override { return OrderChanged; }
    int32_t GetColumnRowPosition(int32_t column) const override
    {
        const auto it = ColumnRows.find(column);
        return it == ColumnRows.end() ? -1 : it->second;
    }
    int32_t ExportCSV(const QString& file, const THeaderInfo& header, const TProcessList&) override
    {
        CsvFile = file;
        Calls << "csv " + header.TestName;
        return CsvResult;
    }
    void CopyToExcel(const TSpectrumHeaderInfo&) override { Calls << "copy"; }
    void CollectSelectedRanges() override { Calls << "collect"; }
    void Rebuild() override { Calls << "rebuild"; }
    void ExportToExcel(const QString& caption, const TProcessList&, const THeaderInfo&) override
    {
        Calls << "excel " + caption;
    }
};

struct TableFixture {
    TableFake table;
    QStringList calls;
    TTablePage page {table, Hooks()};
    TTablePageHooks Hooks()
    {
        TTablePageHooks h;
        h.HeaderInfo = [] {
            TSpectrumHeaderInfo header;
            header.TestName = "T";
            return std::optional<TSpectrumHeaderInfo>(header);
        };
        h.RefreshTableView = [this] { calls << "refresh"; };
        h.MoveDisplayRow = [this](int32_t f, int32_t t) { calls << QStringLiteral("move %1 %2").arg(f).arg(t); };
        h.RefreshLegendAndViews = [this] { calls << "legends and views"; };
        h.VisibleDisplayRows = [] { return 3; };
        h.StoreCycleIndex = [this](int32_t index) { calls << QStringLiteral("keep %1").arg(index); };
        h.ShowProcessInfo = [this] { calls << "info"; };
        return h;
    }
};

TEST(TablePage, ColumnMovesReorderDisplayRows)
{
    // Columns: 0 well, 1 content, 2 group (key columns), 3.. the display rows 0, 1, 2.
    struct Case {
        const char* name;
        int moved, left, right;
        bool orderChanged;
        QStringList expected;
    };
    // The target is read from the neighbours after the move. Column 3 behind column 5 (row 2)
    // gives "move 0 2"; column 5 between key column 2 and column 3 (row 0) gives "move 2 0". For a
    // display row the orderChanged flag is of no account, as the third case shows, while for a key
    // column it alone decides on a refresh.
    const Case cases[] = {
        {"row 0 behind row 2", 3, 5, -1, true, {"move 0 2", "legends and views"}},
        {"row 2 to the front", 5, 2, 3, true, {"move 2 0", "legends and views"}},
        {"row 1 behind row 2", 4, 5, -1, false, {"move 1 2", "legends and views"}},
        {"key column, value order kept", 1, 0, 2, false, {}},
        {"key column, value order changed", 1, 4, 2, true, {"refresh"}},
    };
    for (const auto& c : cases) {
        TableFixture f;
        f.table.ColumnRows = {{3, 0}, {4, 1}, {5, 2}};
        f.table.OrderChanged = c.orderChanged;
        f.page.ColumnMoved(c.moved, c.left, c.right, false);
        EXPECT_EQ(f.calls, c.expected) << c.name;
    }
    TableFixture spectra;
    spectra.table.ColumnRows = {{3, 0}};
    // Column 3 does have a display row here, so it is the last argument that suppresses the move.
    spectra.page.ColumnMoved(3, 5, -1, true);
    EXPECT_TRUE(spectra.calls.isEmpty()) << "spectra";
    // With -1 for both neighbours there is no row to go by, and the result is held at 0.
    EXPECT_EQ(TableColumnMoveTarget(1, -1, -1, 3), 0) << "clamped";
}

TEST(TablePage, OnlyUsedWellsChangesTheControllerOnlyOnAChange)
{
    TableFixture f;
    f.page.OnlyUsedWellsClicked(true); // the controller hides unused wells already
    EXPECT_TRUE(f.table.Calls.isEmpty());
    // False asks for the opposite of the fake's state, so this is the click that gets through to
    // the controller.
    f.page.OnlyUsedWellsClicked(false);
    EXPECT_EQ(f.table.Calls, QStringList {"show unused"});
    EXPECT_FALSE(f.page.OnlyUsedWells());
}

// A chosen cycle rebuilds the table only on its page and while the tree is not updating; the choice is kept.
TEST(TablePage, CycleChoiceRebuildsOnItsPage)
{
    struct Case {
        const char* name;
        bool updating, active;
        QStringList table, calls;
    };
    // Collecting the ranges and refreshing the info happen in each case; the rebuild and keeping
    // the index need both an active page and a tree that is not updating.
    const Case cases[] = {
        {"on the page", false, true, {"collect", "rebuild"}, {"keep 2", "info"}},
        {"another page", false, false, {"collect"}, {"info"}},
        {"tree updating", true, true, {"collect"}, {"info"}},
    };
    for (const Case& c : cases) {
        TableFixture f;
        f.page.CycleChosen(2, c.updating, c.active);
        EXPECT_EQ(f.table.Calls, c.table) << c.name;
        EXPECT_EQ(f.calls, c.calls) << c.name;
    }
}

TEST(TablePage, ExcelCaptions)
{
    const QStringList groups {"All Cycles", "Range 1 (1-5)", "Range 2 (6-9)"};
    struct Case {
        std::vector<bool> checks;
        const char* cycle;
        const char* caption;
    };
    // With nothing ticked the cycle text decides, and an empty one gives "End point". The first
    // box outranks a ticked range, a single range lends its own name, and two ranges share "Range
    // Cycles".
    const Case cases[] = {
        {{false, false, false}, "3 (60 s)", "Cycle 3 (60 s)"},
        {{}, "", "End point"},
        {{true, true, false}, "", "All Cycles"},
        {{false, true, false}, "", "Range 1 (1-5)"},
        {{false, true, true}, "", "Range Cycles"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableExcelCaption("Cycle", groups, c.checks, QString::fromLatin1(c.cycle)), c.caption) << c.caption;

    TableFixture f;
    f.page.ExportExcel(false, "Cycle 1");
    // The true flag switches from ExportToExcel to CopyToExcel, which takes no caption.
    f.page.ExportExcel(true, "ignored");
    EXPECT_EQ(f.table.Calls, (QStringList {"excel Cycle 1", "copy"}));
}

TEST(TablePage, CsvExportStaysInTheExportFolder)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    // Both are globals that outlive this test; the old values are put back at the end.
    const QString savedDir = ExportDir;
    const QString savedPattern = ExportNamePattern;
    ExportDir = savedDir + QStringLiteral("TableCsv\\");
    // With an empty pattern the export has to choose one itself; the check below expects tag 0 to
    // remain set afterwards.
    ExportNamePattern.clear();
    ASSERT_FALSE(QFileInfo(NativePath(ExportDir)).exists());

    TableFixture f;
    program.Boxes.Clear();
    const QString file = f.page.ExportCsv(window.Current());
    EXPECT_TRUE(QFileInfo(NativePath(ExportDir)).isDir()) << "the missing folder is created";
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(f.table.CsvFile, file);
    EXPECT_TRUE(file.startsWith(PathMap::normalize(ExportDir), Qt::CaseInsensitive)) << file.toStdString();
    EXPECT_TRUE(file.endsWith(".CSV"));
    EXPECT_EQ(ExportNamePattern, GetExportNameTag(0)) << "the pattern stays set";
    // What the user is told is the export's to say.
    EXPECT_EQ(program.Boxes.Count(), 0);
    for (const int32_t result : {-1, -2}) {
        f.table.CsvResult = result;
        EXPECT_TRUE(f.page.ExportCsv(window.Current()).isEmpty());
        EXPECT_EQ(program.Boxes.Count(), 0);
    }

    // A name that climbs out of the export folder never reaches the controller.
    program.Boxes.Clear();
    f.table.Calls.clear();
    ExportNamePattern = QStringLiteral("..\\..\\outside");
    EXPECT_TRUE(f.page.ExportCsv(window.Current()).isEmpty());
    EXPECT_TRUE(f.table.Calls.isEmpty());
    // The page itself reports this one, as the controller is never reached and cannot.
    EXPECT_EQ(program.Boxes.Count(), 1);

    // Without a ready chain nothing happens.
    EXPECT_TRUE(f.page.ExportCsv(nullptr).isEmpty());
    ExportDir = savedDir;
    ExportNamePattern = savedPattern;
}

} // namespace
