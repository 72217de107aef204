/*
 * Builds tables from a scripted plate of two rows and three columns and a scripted data source,
 * then reads captions, cells and the sequence of calls back from a recording grid. Each value
 * encodes its well, line and point, so an expected number names the cell it came from. The first
 * argument of BuildTable picks the cycles: a number from 0 is one cycle, -1 takes all cycles of a
 * kinetic run and -2 the selected ranges. A second build in a test needs NeedsRebuild set again,
 * and the tests drop the grid's old list before it.
 */
#include "views/table/TableBuilder.h"

#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "tests/views/table/RecordingTableGrid.h"
#include "views/plate/WellViewController.h"
#include "views/table/CsvTableWriter.h"
#include "views/table/TableDisplayRows.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

using namespace kivo;
using kivo::test::RecordingTableGrid;

namespace builder_test {

// A NaN is unequal even to itself, so the tests compare the text shown for it, not the value.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// A plate of wells A1..B3: group "G1" in row 1, "G2" in row 2 (when two groups), B3 without content, A3 off.
class ScriptedPlate : public ITablePlate {
public:
    int32_t groups = 1;
    int32_t GroupCount() const override { return groups; }
    // Rows and columns count from 1. A3 is switched off but has content, while B3 is on and has
    // none, so the two reasons for an unusual well can be told apart.
    bool GetWellLayoutInfo(int32_t row, int32_t col, bool& deactivated, QString& groupName, TContentID& content,
        QString& contentName) const override
    {
        deactivated = row == 1 && col == 3;
        // With one group all wells are in G1; with two the row gives the name, so B3 is in "G2".
        groupName = groups >= 2 ? QStringLiteral("G%1").arg(row) : QStringLiteral("G1");
        content = row == 2 && col == 3 ? CONTID_UNDEF : CONTID_SAMPLE;
        contentName = content == CONTID_UNDEF ? QString() : QStringLiteral("S%1").arg(col);
        return true;
    }
};

// Line j of well (r, c) has cycles[j] points, point k holding r * 100 + c * 10 + j + k / 10; one cell may hold a
// text, kMissing or be left out; a well may make the source fail.
class ScriptedSource : public IPlateDataSource {
public:
    // Points per line; a line past the end of this vector gets no points.
    std::vector<int32_t> cycles {1};
    std::map<std::tuple<int, int, int, int>, QVariant> special; // (row, col, line, point)
    // The format and the process a cell's value comes with (else raw data's).
    std::map<std::tuple<int, int, int, int>, std::pair<TNumberFormatRec, TProcessType>> made;
    // Rows count from 1, so 0 lets no well fail.
    int failAtRow = 0;
    // Each switch in order. The tests expect true, then false, also after a failed build.
    std::vector<bool> ignoreCalls;
    // In spectrum mode line 0 has cycles[0] points of this many values, value k of point p r * 100 + c * 10 + p + k
    // / 100.
    int wavelengths = 0;

    // The column comes before the row here, the other way round from GetWellLayoutInfo; swapping
    // them would give B1 the values of A2.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent, double&,
        double&, bool&, bool spectrumMode, bool, bool, uint8_t, int32_t) override
    {
        if (row == failAtRow)
            throw std::runtime_error("source failed");
        groupColorIndex = row;
        if (spectrumMode) {
            for (int p = 0; p < cycles[0] && !lines.empty(); ++p) {
                TValueArray::value_type point;
                for (int k = 0; k < wavelengths; ++k) {
                    auto cell = std::make_shared<TValue>();
                    // For A1, point 1 and the seventh wavelength (k = 6) this is 100 + 10 + 1 +
                    // 0.06 = 111.06.
                    cell->Value = row * 100 + col * 10 + p + k / 100.0;
                    cell->Used = true;
                    point.push_back(cell);
                }
                lines[0].push_back(point);
            }
            return true;
        }
        for (size_t j = 0; j < lines.size() && j < cycles.size(); ++j) {
            rowContent[j] = CONTID_SAMPLE;
            for (int k = 0; k < cycles[j]; ++k) {
                auto cell = std::make_shared<TValue>();
                cell->Value = row * 100 + col * 10 + int(j) + k / 10.0;
                const auto it = special.find({row, col, int(j), k});
                if (it != special.end())
                    cell->Value = it->second;
                cell->Used = true;
                // Raw data's format is the default and has to be set before the lookup below,
                // which replaces format and process together.
                cell->NumberFormat = InitNumberFormat(vRawData, tpRawData);
                cell->ProcessType = tpRawData;
                if (const auto by = made.find({row, col, int(j), k}); by != made.end())
                    std::tie(cell->NumberFormat, cell->ProcessType) = by->second;
                lines[j].push_back({cell});
            }
        }
        return true;
    }
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool value) override { ignoreCalls.push_back(value); }
    void SetValue(TWellScanningValue*, TStatCalc) override { }
};

// A row object of the row model with its own list and settings.
class RowObject : public IInfoObject, public ITableRowObject {
public:
    TEvaluationProcess* process = nullptr;
    std::unique_ptr<TEvaluationDataList> list;
    // Headers keep a pointer to these settings and the build writes the column's place into them,
    // so the object has to outlive its use by the builder.
    TColSettingsObj settings;

    void GetInfoText(QString& text) override { text.clear(); }
    TNoRefCountInterfacedObject* GetInfoObject() override { return nullptr; }
    void SetDestroyNotify(const void*, TInfoDestroyNotify) override { }
    TEvaluationProcess* TableRowProcess() const override { return process; }
    const TEvaluationDataList* TableRowData() const override { return list.get(); }
    TColSettingsObj& TableRowSettings() override { return settings; }
};

// An object of the row model that is no table row.
class OtherObject : public IInfoObject {
public:
    void GetInfoText(QString& text) override { text.clear(); }
    TNoRefCountInterfacedObject* GetInfoObject() override { return nullptr; }
    void SetDestroyNotify(const void*, TInfoDestroyNotify) override { }
};

// The builder holds plain pointers to the source and the grid. It is declared last and so
// destroyed first, while both still exist.
class TableBuilder : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        builder.PlateRows = 2;
        builder.PlateCols = 3;
        builder.DataSource = &source;
        builder.Grid = &grid;
        builder.LegendInHeader = false;
        builder.DataRows = {Row("Raw data", 1)};
        // The well columns in creation order; the program-wide settings come back afterwards.
        for (int i = 0; i < 4; ++i) {
            saved[i] = *wellSettings[i];
            wellSettings[i]->Position = i;
        }
    }
    // Runs after a fatal failure in the test too, so changed positions don't reach the tests that
    // follow.
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            *wellSettings[i] = saved[i];
    }
    // Only rows with two or more cycles get times, starting at 0: three cycles with the default
    // step give 0, 30 and 60.
    static TTableDataRow Row(const QString& title, int32_t cycles, double step = 30)
    {
        TTableDataRow row;
        row.Title = title;
        row.CycleCount = cycles;
        row.Color = 0x00FF00;
        for (int k = 0; cycles >= 2 && k < cycles; ++k)
            row.CycleTimes.push_back(k * step);
        return row;
    }
    // Needs a data source in the grid, so tests assert that there is one before they call this.
    QStringList Column(int item) const
    {
        QStringList out;
        for (int r = 0; r < grid.list->GetRecordCount(); ++r)
            out << grid.list->GetDisplayText(r, item);
        return out;
    }

    TColSettingsObj* wellSettings[4] = {&TableViewWellRowSettings(), &TableViewWellColSettings(),
        &TableViewContentSettings(), &TableViewGroupSettings()};
    TColSettingsObj saved[4];
    ScriptedPlate plate;
    ScriptedSource source;
    RecordingTableGrid grid;
    TTableBuilder builder;
};

} // namespace builder_test
using namespace builder_test;

TEST_F(TableBuilder, GroupsAndUnusedWells)
{
    builder.DataRows = {Row("Raw data", 1), Row("Sample IDs", 1)};
    source.cycles = {1, 1};
    builder.BuildTable(0, plate, false);
    ASSERT_TRUE(grid.list);
    EXPECT_EQ(grid.Captions(), (QStringList {"Well\nRow", "Well\nCol", "Content", "1", "2"}));
    // The filter is saved before the columns go, and the source is set and the widths are fitted
    // within the update. No "load" follows, because filterActive is false.
    EXPECT_EQ(grid.calls, (QStringList {"lock", "save", "begin", "remove", "source", "fit", "end", "unlock"}));
    EXPECT_EQ(source.ignoreCalls, (std::vector<bool> {true, false}));
    EXPECT_FALSE(builder.NeedsRebuild);
    EXPECT_FALSE(builder.GroupColumn);
    EXPECT_TRUE(builder.HasDeactivated);
    EXPECT_EQ(builder.Headers[3].ValueType, cvtFloat);
    EXPECT_EQ(builder.Headers[4].ValueType, cvtText) << "sample IDs are texts";
    // B3 has no content: five rows, A1 first.
    EXPECT_EQ(Column(0), (QStringList {"A", "A", "A", "B", "B"}));
    EXPECT_EQ(Column(1), (QStringList {"1", "2", "3", "1", "2"}));
    EXPECT_EQ(Column(2)[0], "Sample S1");
    EXPECT_EQ(grid.list->GetValue(0, 3).toDouble(), 110.0);
    EXPECT_EQ(grid.list->GetValue(4, 4).toDouble(), 221.0);
    // Record 2 is A3: a switched-off well with content keeps its row and is only marked inactive.
    EXPECT_FALSE(GetTableWellRow(grid.list.get(), 2).Active());
    QAbstractItemModelTester tester(grid.list.get(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // Two groups, unused wells shown: the data columns move right and B3 gets its row.
    plate.groups = 2;
    builder.ShowUnusedWells = true;
    // Without this flag BuildTable would return at once and leave the grid alone.
    builder.NeedsRebuild = true;
    grid.list.reset();
    builder.BuildTable(0, plate, false);
    EXPECT_TRUE(builder.GroupColumn);
    EXPECT_EQ(grid.Captions(), (QStringList {"Well\nRow", "Well\nCol", "Content", "Group", "1", "2"}));
    ASSERT_EQ(grid.list->GetRecordCount(), 6);
    // Record 5 is B3, which has no content name to stand after the blank.
    EXPECT_EQ(grid.list->GetDisplayText(5, 2), "unused ");
    EXPECT_EQ(grid.list->GetDisplayText(5, 3), "G2");
    // The group column takes index 3, so the first data column is now 4, with the same value as
    // before.
    EXPECT_EQ(grid.list->GetValue(0, 4).toDouble(), 110.0);
}

TEST_F(TableBuilder, CellsShowWhatThePlateShows)
{
    // A cell may carry a text in place of a number, and the table has to show it unchanged.
    source.special[{1, 1, 0, 0}] = QStringLiteral("overflow text");
    source.special[{1, 2, 0, 0}] = kMissing;
    builder.BuildTable(0, plate, false);
    ASSERT_TRUE(grid.list);
    EXPECT_EQ(grid.list->GetDisplayText(0, 3), "overflow text");
    quint32 color = 0;
    QString text;
    // The expected text is taken from the plate's own function for an equal cell, so the test
    // holds whatever wording that function uses.
    TValueArray points {{std::make_shared<TValue>()}};
    points[0][0]->Value = kMissing;
    points[0][0]->Used = true;
    GetValueText(0, points, color, text);
    EXPECT_EQ(grid.list->GetDisplayText(1, 3), text) << "a missing value reads as the plate writes it";
    // The model must not hand out the NaN as a number; an invalid value or one of another type
    // will do.
    EXPECT_FALSE(grid.list->GetValue(1, 3).isValid() && grid.list->GetValue(1, 3).typeId() == QMetaType::Double);
}

// A value reads alike on the plate, in the table and in the CSV file: in the format of its class for the
// process that made it (a blank correction shows raw data in the absorbance format), or in the format of its
// own.
TEST_F(TableBuilder, TextsFollowTheProcessThatMadeTheValue)
{
    // Starts from the format of corrected raw data, then asks for two fixed digits of its own:
    // 978.23817 reads 978.24 here and 978.238 in the class format.
    TNumberFormatRec own = InitNumberFormat(vRawData, tpCorrections);
    own.Explicit = true;
    own.Digits = 2;
    own.Format = tnFloat;
    own.Fixed = true;
    // Several cases repeat a value and change only its format and process: 978.23817 reads 978.238
    // from a correction but 978 from raw data, and 12.3456 has three different texts.
    const struct {
        double value;
        TNumberFormatRec format;
        TProcessType process;
        const char* text;
    } cases[] = {
        {978.23817, InitNumberFormat(vRawData, tpCorrections), tpCorrections, "978.238"},
        {978.23817, InitNumberFormat(vRawData, tpRawData), tpRawData, "978"},
        {0.96612, InitNumberFormat(vRawData, tpCorrections), tpCorrections, "0.966"},
        {0.96612, InitNumberFormat(vRawData, tpRawData), tpRawData, "966.12E-3"},
        {-0.5778, InitNumberFormat(vRawData, tpCorrections), tpCorrections, "-0.578"},
        {12.3456, InitNumberFormat(vSD, tpReplicateStat), tpReplicateStat, "12.3"},
        {12.3456, InitNumberFormat(vChannelCalc, tpTableCalculation), tpTableCalculation, "12"},
        {12.3456, InitNumberFormat(vChannelCalc, tpChannelCalc), tpChannelCalc, "12.346"},
        {0.00049876, InitNumberFormat(vOd, tpRawData), tpRawData, "498.76E-6"},
        {std::numeric_limits<double>::infinity(), InitNumberFormat(vRawData, tpRawData), tpRawData, "overflow"},
        {978.23817, own, tpCorrections, "978.24"},
        {7.5, InitNumberFormat(vCycleTimeM, tpRawData), tpRawData, "7 min 30 s"},
    };
    const int n = int(std::size(cases));
    // Each case gets a data row of its own and all sit in well A1, so case j is line j and table
    // column 3 + j.
    builder.DataRows.clear();
    source.cycles.assign(size_t(n), 1);
    for (int j = 0; j < n; ++j) {
        builder.DataRows.push_back(Row(QStringLiteral("Row %1").arg(j), 1));
        source.special[{1, 1, j, 0}] = cases[j].value;
        source.made[{1, 1, j, 0}] = {cases[j].format, cases[j].process};
    }
    builder.BuildTable(0, plate, false);
    ASSERT_TRUE(grid.list);
    TTableDisplayRows rows;
    rows.SetList(grid.list.get());
    rows.Update();
    // Leaves out the three well columns, so field j of the CSV line is case j.
    std::vector<int32_t> items;
    for (int j = 0; j < n; ++j)
        items.push_back(3 + j);
    TCsvTableWriter csv(QStringLiteral(";"));
    csv.AppendRows(rows, items);
    // No captions were appended, so the first line of the data is already A1's.
    const QStringList fields = QString::fromLatin1(csv.Data().split('\r').front()).split(u';');
    // The separator after the last field leaves an empty piece when the line is split, hence n +
    // 1.
    ASSERT_EQ(fields.size(), n + 1) << "A1's line: a field per column, each closed by the separator";

    for (int j = 0; j < n; ++j) {
        const auto& c = cases[j];
        SCOPED_TRACE(c.text);
        // The same value, format and process are put into a fresh cell, which sends them through
        // the plate's text function without the table.
        TValueArray points {{std::make_shared<TValue>()}};
        points[0][0]->Value = c.value;
        points[0][0]->NumberFormat = c.format;
        points[0][0]->ProcessType = c.process;
        points[0][0]->Used = true;
        quint32 color = 0;
        QString plateText;
        GetValueText(0, points, color, plateText);
        EXPECT_EQ(plateText, c.text) << "plate";
        EXPECT_EQ(grid.list->GetDisplayText(0, 3 + j), c.text) << "table";
        EXPECT_EQ(fields[j], c.text) << "CSV";
    }
}

TEST_F(TableBuilder, CycleChoices)
{
    builder.Kinetic = true;
    builder.TotalTime = 90;
    builder.DataRows = {Row("Raw data", 3), Row("Blank", 1)};
    source.cycles = {3, 1};

    builder.BuildTable(-1, plate, false);
    ASSERT_TRUE(grid.list);
    // The first three captions belong to the well columns.
    const QStringList captions = grid.Captions().mid(3);
    // Three columns for the cycles of the first row and one for the single-cycle row. Captions
    // count rows and cycles from 1 and give the time below: cycle 3 starts at 2 * 30 = 60.
    ASSERT_EQ(captions.size(), 4) << captions.join("|").toStdString();
    EXPECT_TRUE(captions[0].startsWith("1 - 1\n0")) << captions[0].toStdString();
    EXPECT_TRUE(captions[1].startsWith("1 - 2\n30")) << captions[1].toStdString();
    EXPECT_TRUE(captions[2].startsWith("1 - 3\n60")) << captions[2].toStdString();
    EXPECT_EQ(captions[3], "2");
    // Columns 3 to 5 are cycles of one data row and share a width group; column 6 belongs to the
    // next row and has another.
    EXPECT_EQ(builder.Headers[3].WidthGroup, builder.Headers[5].WidthGroup);
    EXPECT_NE(builder.Headers[5].WidthGroup, builder.Headers[6].WidthGroup);
    EXPECT_EQ(builder.Headers[4].CycleTime, 30.0);
    EXPECT_EQ(grid.list->GetValue(0, 5).toDouble(), 110.2);
    EXPECT_EQ(grid.list->GetValue(0, 6).toDouble(), 111.0);
    EXPECT_FALSE(grid.calls.contains("fit")) << "widths are fitted for one cycle only";

    // A range over cycles 2..4 of six.
    builder.DataRows = {Row("Raw data", 6), Row("Blank", 1)};
    source.cycles = {6, 1};
    // Ranges count cycles from 0 and include both ends, while captions count from 1, so {2, 4}
    // shows cycles 3, 4 and 5. The single-cycle row stays in the table although its cycle lies
    // outside the range.
    builder.SelectedRanges = {{2, 4}};
    builder.NeedsRebuild = true;
    grid.list.reset();
    builder.BuildTable(-2, plate, false);
    QStringList starts;
    for (const QString& caption : grid.Captions().mid(3))
        starts << caption.section('\n', 0, 0);
    EXPECT_EQ(starts, (QStringList {"1 - 3", "1 - 4", "1 - 5", "2"}));
    EXPECT_EQ(grid.list->GetValue(0, 3).toDouble(), 110.2);

    // One cycle of a kinetic run, with the legend.
    builder.LegendInHeader = true;
    builder.NeedsRebuild = true;
    grid.list.reset();
    // Cycle 4 counted from 0 is the fifth: the caption says 5, its time is 4 * 30 = 120 and the
    // value is 110.4. The single-cycle row keeps its column, with its title alone.
    builder.BuildTable(4, plate, false);
    const QStringList one = grid.Captions().mid(3);
    ASSERT_EQ(one.size(), 2);
    EXPECT_TRUE(one[0].startsWith("Raw data\n5 - 120")) << one[0].toStdString();
    EXPECT_EQ(one[1], "Blank");
    EXPECT_EQ(grid.list->GetValue(0, 3).toDouble(), 110.4);
}

TEST_F(TableBuilder, NothingToBuild)
{
    // Having no data rows empties the grid, without locking it or saving the filter.
    builder.DataRows.clear();
    builder.BuildTable(0, plate, false);
    EXPECT_TRUE(builder.NeedsRebuild) << "the next rebuild tries again";
    EXPECT_EQ(grid.calls, (QStringList {"clear", "remove"}));

    builder.DataRows = {Row("Raw data", 1)};
    // An unready chain is different from having no rows: the table on screen stays as it is and
    // the request to rebuild stays open.
    builder.ChainReady = [] { return false; };
    grid.calls.clear();
    builder.BuildTable(0, plate, false);
    EXPECT_TRUE(builder.NeedsRebuild);
    EXPECT_TRUE(grid.calls.isEmpty()) << "an unready chain changes nothing";

    // Now rows and chain would allow a build, so the cleared flag alone is what stops it.
    builder.NeedsRebuild = false;
    builder.ChainReady = nullptr;
    builder.BuildTable(0, plate, false);
    EXPECT_TRUE(grid.calls.isEmpty());
}

TEST_F(TableBuilder, FailingSourceRestoresTheGrid)
{
    // The first row of wells is read before the exception, so the build fails halfway.
    source.failAtRow = 2;
    // An active filter makes the restoring "load" visible in the calls.
    grid.filterActive = true;
    EXPECT_THROW(builder.BuildTable(0, plate, false), std::runtime_error);
    // The flag is off even though no table was made, so another try needs it set again.
    EXPECT_FALSE(builder.NeedsRebuild);
    // Compared with a full build, "source" and "fit" are left out, but the update is ended, the
    // filter loaded and the grid unlocked, in that order, before the exception reaches the caller.
    EXPECT_EQ(grid.calls, (QStringList {"lock", "save", "begin", "remove", "end", "load", "unlock"}));
    EXPECT_EQ(source.ignoreCalls, (std::vector<bool> {true, false}));
    EXPECT_FALSE(grid.list);
}

TEST_F(TableBuilder, DataRowsComeFromTheRowModel)
{
    RowObject plain; // a list with an item that is no cycle series: one cycle
    TEvaluationData item;
    plain.list = std::make_unique<TEvaluationDataList>();
    plain.list->Add(&item);
    RowObject empty; // an empty list: none
    empty.list = std::make_unique<TEvaluationDataList>();
    OtherObject other;
    TRows rows;
    for (int i = 0; i < 4; ++i)
        rows.AddRow(quint32(0x10 * (i + 1)), true);
    rows.SetRow(0, true, &plain);
    rows.SetRow(1, true, &empty);
    rows.SetRow(2, true, &other);
    // This row is not shown, so only three of the four come back, although it shares its object
    // with the first.
    rows.SetRow(3, false, &plain);
    rows.SetTitle(0, QStringLiteral("Raw data"));
    rows.SetTitle(1, QStringLiteral("Empty"));
    rows.SetCaption(2, QStringLiteral("Layout"));
    // The positions differ from the order of the rows, so the result has to be sorted: Empty (0),
    // the other object (1), Raw data (2).
    rows.SetPosition(0, 2);
    rows.SetPosition(1, 0);
    rows.SetPosition(2, 1);

    struct Case {
        bool withCycles;
        std::vector<int32_t> cycles; // in display order: Empty, the other object, Raw data
    };
    // Without cycles all counts are 0, even for the object that has data. With them the list
    // holding a plain item counts one cycle and the empty list none.
    for (const Case& c : {Case {false, {0, 0, 0}}, Case {true, {0, 0, 1}}}) {
        const std::vector<TTableDataRow> data = TableDataRows(rows, c.withCycles);
        ASSERT_EQ(data.size(), 3u);
        EXPECT_EQ(data[0].Title, "Empty");
        EXPECT_EQ(data[2].Title, "Raw data");
        EXPECT_EQ(data[2].Position, 2);
        EXPECT_EQ(data[2].Color, 0x10u);
        EXPECT_EQ(data[0].Settings, &empty.settings);
        EXPECT_EQ(data[1].Settings, nullptr) << "objects that are no table rows have no settings";
        EXPECT_EQ(data[2].Settings, &plain.settings);
        for (size_t j = 0; j < data.size(); ++j)
            EXPECT_EQ(data[j].CycleCount, c.cycles[j]) << j;
    }

    // Built from them: a layout column, and each column keeps its row's settings and stores its place.
    builder.DataRows = TableDataRows(rows, false);
    builder.BuildTable(0, plate, false);
    // Three well columns come before the three data columns. The object that is no table row lies
    // at index 4 and makes the layout column.
    ASSERT_EQ(builder.Headers.size(), 6u);
    EXPECT_TRUE(builder.Headers[4].IsLayout);
    EXPECT_EQ(builder.Headers[5].Settings, &plain.settings);
    // The build writes the column's index, well columns included, back into the row's settings.
    EXPECT_EQ(plain.settings.Position, 5);
    EXPECT_EQ(grid.columns[5].Settings, &plain.settings) << "the grid takes width, group and sort from it";
    EXPECT_EQ(grid.wellColumns, (std::vector<bool> {true, true, true, false, false, false}));

    // The layout editor's table keeps no settings.
    builder.NeedsRebuild = true;
    grid.list.reset();
    // The third argument asks for the layout editor's table.
    builder.BuildTable(0, plate, true);
    for (const THeader& h : builder.Headers)
        EXPECT_EQ(h.Settings, nullptr) << h.Caption.toStdString();
}

TEST_F(TableBuilder, SpectrumMode)
{
    // From 470 to 650 in steps of 30, both ends included: 180 / 30 + 1 = 7 wavelengths.
    TSpectraDataGroup spectrum(2, 470, 650, 30, 3, nullptr);
    ASSERT_EQ(spectrum.WavelengthCount(), 7);
    builder.ShowSpectrum = true;
    builder.DataRows.clear();
    // Two points per well let the cases below tell cycle 0 from cycle 1.
    source.cycles = {2};
    source.wavelengths = 7;

    // Without a spectrum of the chosen source: the well columns only.
    builder.BuildTable(-1, plate, false);
    ASSERT_TRUE(grid.list);
    EXPECT_EQ(grid.Captions(), (QStringList {"Well\nRow", "Well\nCol", "Content"}));
    EXPECT_EQ(grid.list->GetRecordCount(), 5);

    builder.Spectrum = &spectrum;
    builder.SpectrumLegend = QStringLiteral("Spectrum");
    struct Case {
        bool legend;
        int32_t cycle;
        const char* first;
    };
    for (const Case& c : {Case {false, -1, "Lambda 470 nm"}, Case {true, 1, "Spectrum\nLambda \n470 nm"}}) {
        builder.LegendInHeader = c.legend;
        builder.NeedsRebuild = true;
        grid.list.reset();
        grid.calls.clear();
        builder.BuildTable(c.cycle, plate, false);
        ASSERT_TRUE(grid.list);
        // Three well columns and seven wavelengths.
        ASSERT_EQ(builder.Headers.size(), 10u);
        EXPECT_EQ(builder.Headers[3].Caption, c.first);
        EXPECT_FALSE(grid.calls.contains("fit")) << "wavelength columns keep their widths";
        // Point max(cycle, 0), value k per wavelength.
        const double point = std::max(c.cycle, 0);
        // Cycle -1 falls back to point 0 and gives 110, and cycle 1 gives 111. Column 9 is the
        // seventh wavelength, so k = 6 adds 0.06.
        EXPECT_DOUBLE_EQ(grid.list->GetValue(0, 3).toDouble(), 110 + point);
        EXPECT_DOUBLE_EQ(grid.list->GetValue(0, 9).toDouble(), 110 + point + 0.06);
    }
    struct Column {
        int index;
        double nm;
        QColor text;
    };
    // Checks both ends and one wavelength between them: the text is white on the colours of 470
    // and 650 and black on that of 500.
    for (const Column& c : {Column {3, 470, Qt::white}, Column {4, 500, Qt::black}, Column {9, 650, Qt::white}}) {
        const THeader& h = builder.Headers[size_t(c.index)];
        EXPECT_EQ(h.Wavelength, c.nm);
        EXPECT_EQ(h.TextColor, c.text) << c.nm;
        EXPECT_EQ(h.Color, ColorFromBgr(WavelengthToColor(c.nm, 0)));
        // Wavelength columns belong to no data row: they have no settings and row position -1, and
        // the ones checked share a single width group.
        EXPECT_EQ(h.Settings, nullptr);
        EXPECT_EQ(h.RowPosition, -1);
        EXPECT_EQ(h.WidthGroup, builder.Headers[3].WidthGroup);
    }
}

TEST_F(TableBuilder, Progress)
{
    ScopedScriptedProgressBoxes boxes;
    builder.Kinetic = true;
    builder.DataRows = {Row("Raw data", 3)};
    source.cycles = {3};

    // One cycle: the hourglass only, off again afterwards.
    builder.BuildTable(0, plate, false);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_FALSE(boxes.WaitCursor());

    // All cycles: a box without Abort, moved to its end; none while runs load.
    builder.NeedsRebuild = true;
    grid.list.reset();
    builder.BuildTable(-1, plate, false);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Request.Title, "Updating table - please wait");
    EXPECT_EQ(boxes.Last().Request.Text, "Adding new " + CycleWord().toLower() + " columns...");
    EXPECT_FALSE(boxes.Last().Request.WithAbort);
    EXPECT_FALSE(boxes.Last().Open);
    // The box counts 3 cycles per well and once for the columns; the columns, then every well shown (B3 is not)
    // move the bar.
    const std::vector<int>& moves = boxes.Last().Positions;
    ASSERT_GE(moves.size(), 5u);
    EXPECT_TRUE(std::is_sorted(moves.begin(), moves.end()));
    // The total is 3 cycles for each of 6 wells plus 3 for the columns, 21 in all. B3 is not shown
    // and moves nothing, so the last move stands at 3 + 5 * 3 = 18.
    EXPECT_EQ(moves.back(), ProgressBarPosition(3 + 5 * 3, 1, 3 * 6 + 3));
    for (bool loading : {true, false}) {
        // Each pass switches on just one of the two conditions, so each has to hold back the box
        // by itself.
        builder.RunsLoading = loading;
        builder.AutoMode = !loading;
        builder.NeedsRebuild = true;
        grid.list.reset();
        builder.BuildTable(-1, plate, false);
        EXPECT_EQ(boxes.Count(), 1) << "no box while runs load or in automatic mode";
    }
    // The last pass left automatic mode on, which would hold back the box needed next.
    builder.AutoMode = false;

    // Spectrum mode offers Abort; the rows made so far stay, the current one included.
    TSpectraDataGroup spectrum(2, 470, 650, 30, 3, nullptr);
    builder.ShowSpectrum = true;
    builder.Spectrum = &spectrum;
    source.wavelengths = 7;
    // The abort is noticed in the third well, whose row is still finished: A1, A2 and A3 make
    // three records.
    boxes.AbortNextAfter(2);
    builder.NeedsRebuild = true;
    grid.list.reset();
    builder.BuildTable(-1, plate, false);
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Last().Request.Text, "Adding new wavelength columns...");
    EXPECT_TRUE(boxes.Last().Request.WithAbort);
    EXPECT_TRUE(boxes.Last().Aborted);
    ASSERT_TRUE(grid.list);
    EXPECT_EQ(grid.list->GetRecordCount(), 3) << "aborted in the third well";
    // Record 2 is A3, and its first wavelength at point 0 gives 100 + 30 = 130.
    EXPECT_DOUBLE_EQ(grid.list->GetValue(2, 3).toDouble(), 130.0);
    // An aborted build counts as done, so the shortened table stays until a rebuild is asked for.
    EXPECT_FALSE(builder.NeedsRebuild);
}
