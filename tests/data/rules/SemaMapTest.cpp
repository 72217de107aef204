/*
 * Checks a sema map from two sides: how its document is loaded, and how values and filters are
 * read through it from measurement rows. The first two tests put a DbMap document into a memory
 * layer and fetch the shared map with GetTestrunSemaMap, which they give back with
 * FreeTestrunSemaMap. The others use the MemoryMapTest fixture, where SetRun stores the run record
 * and its rows before Open builds a map on them.
 */
#include "data/rules/SemaMap.h"

#include "tests/data/MemoryRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

QString itemSema(const char* id, const char* classType, const char* value)
{
    return QStringLiteral("<ListElem ClassType=\"%1\"><SemaId>%2</SemaId><RuleList/><ItemValue>%3</ItemValue>"
                          "</ListElem>")
        .arg(QLatin1String(classType), QLatin1String(id), QLatin1String(value));
}

} // namespace

// Four elements give three semas. The one of class TSema cannot be found afterwards, while class
// names are matched without regard to case. Both elements for SN_UserDBName count, but the lookup
// gives the first, so DatabaseName is "First".
TEST(SemaMapDocument, SemaClassesAndDuplicateIds)
{
    ScopedRecordingErrors errors;
    MemoryReaderDal dal;
    const QString text = QStringLiteral("<DbMap><SemaMap>") + itemSema("SN_UserDBName", "titemsema", "First")
        + itemSema("SN_UserDBName", "TItemSema", "Second") + itemSema("SN_ParamDBName", "TSema", "Skipped")
        + QStringLiteral("<ListElem ClassType=\"tdbfldsema\"><SemaId>SP_Comment</SemaId><RuleList/></ListElem>")
        + QStringLiteral("</SemaMap><TableVersion>1.0</TableVersion><TableList/></DbMap>");
    dal.DbMap = text.toUtf8();
    TTestrunSMMap* map = GetTestrunSemaMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->DatabaseName(), "First");
    EXPECT_EQ(map->ParamTableName(), "");
    EXPECT_EQ(map->Semas().size(), 3u);
    EXPECT_NE(dynamic_cast<TDBFldSema*>(map->FindSema(SP_Comment)), nullptr);
    EXPECT_EQ(map->FindSema(SN_ParamDBName), nullptr);
    // Without a cursor nothing is read and nothing moves.
    QString fieldText;
    EXPECT_EQ(map->GetFieldText(fieldText, TFldName {QStringLiteral("NR"), 0, esParamDB}, 0), frcError);
    EXPECT_TRUE(map->Eof());
    EXPECT_FALSE(map->HasField(QStringLiteral("NR")));
    EXPECT_EQ(map->GetFieldType(QStringLiteral("NR")), ftUnknown);
    FreeTestrunSemaMap();
}

TEST(SemaMapDocument, MissingDocumentGivesNoMapUntilItIsThere)
{
    ScopedRecordingErrors errors;
    MemoryReaderDal dal;
    // A failed load is not remembered: null comes back now, and the same call succeeds once the
    // document is there.
    EXPECT_EQ(GetTestrunSemaMap(), nullptr);
    dal.DbMap = generatedDbMap();
    TTestrunSMMap* map = GetTestrunSemaMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->DatabaseName(), "ReaderUser");
    EXPECT_EQ(map->ParamTableName(), "TESTRUN");
    ASSERT_NE(GetTableList(), nullptr);
    EXPECT_NE(GetTableList()->FindTable(QStringLiteral("tpMessMode")), nullptr);
    FreeTestrunSemaMap();
    // The table list goes with the map, so a pointer taken from GetTableList must not be used
    // after the free.
    EXPECT_EQ(GetTableList(), nullptr);
}

TEST_F(MemoryMapTest, FirstRecordSkipsTheReferenceRows)
{
    const struct {
        const char* name;
        QList<Row> rows;
        const char* expected; // nullptr: end of the table
    } cases[] = {
        {"references first",
            {header("", "t"), header("0ABS", "1"), header("1ABS", "1"), well("B01", "X1"), well("B02", "X2")}, "B01"},
        {"only references", {header("0ABS", "1"), header("1ABS", "1"), header("", "t")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRun(RunRecord(), c.rows);
        const auto map = Open();
        ASSERT_NE(map, nullptr);
        if (c.expected) {
            ASSERT_FALSE(map->Eof());
            EXPECT_EQ(map->GetStringValue(SM_Wellname), QLatin1String(c.expected));
        } else {
            // With reference rows alone the skipping runs to the end. The map is still opened, and
            // Eof is how a caller learns that there is nothing to read.
            EXPECT_TRUE(map->Eof());
        }
    }
}

TEST_F(MemoryMapTest, ChannelRowNumbers)
{
    // MESSTYP 2 (polarisation) has two channels, 3 (absorbance) one.
    const struct {
        int messTyp;
        int chromatics;
        int expected;
    } cases[] = {{2, 3, 6}, {2, 1, 2}, {3, 3, 3}};
    // Counted from 0, the arguments 2 and 1 are the last pair of three chromatics and two
    // channels, row 3 * 2 = 6. Where the run has fewer, the index is limited to what exists: one
    // chromatic gives 1 * 2 = 2, one channel 3 * 1 = 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        RunRecord run;
        run.MessTyp = c.messTyp;
        run.Chromatics = c.chromatics;
        SetRun(run, {well("A01", "X1")});
        const auto map = Open();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->ChannelRowNumber(2, 1), c.expected);
        EXPECT_EQ(map->BuildChannelFilter(2, 1), dbase::Filter::eq(QStringLiteral("CH"), c.expected));
    }
}

TEST_F(MemoryMapTest, MeasuredValuesMissingMarkAndEmptyFields)
{
    // The value passed here goes to M1 and is exactly the mark for a missing value, which reads as
    // NaN. M2 lies 0.1 above it and stays an ordinary number, so the mark has no tolerance
    // upwards.
    Row record = well("A01", "X1", -1e9);
    record[4] = -999999999.9; // M2: just above the mark
    record[5] = Null; // M3
    SetRun(RunRecord(), {record});
    const auto map = Open();
    ASSERT_NE(map, nullptr);
    const TDArray values = map->GetArrayValue(SM_MeasValues, 4);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_DOUBLE_EQ(values[1], -999999999.9);
    EXPECT_TRUE(std::isnan(values[2])); // empty
    EXPECT_TRUE(std::isnan(values[3])); // no field M4
    TResultRecord value;
    // Set beforehand to show that GetValue clears the integer too when the value is missing.
    value.Integer = 5;
    map->GetValue(SM_MeasValues, 0, value);
    EXPECT_EQ(value.Kind, tpUndef);
    EXPECT_EQ(value.Integer, 0);
    EXPECT_TRUE(std::isnan(value.Double));
}

TEST_F(MemoryMapTest, SpectrumReferencesArePerRecord)
{
    for (const auto& [messTyp, perRecord] : {std::pair {11, true}, std::pair {3, false}}) {
        RunRecord run;
        run.MessTyp = messTyp;
        SetRun(run, {well("A01", "X1")});
        const auto map = Open();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->IsPerRecordSema(SP_ABS0), perRecord) << messTyp;
        EXPECT_TRUE(map->IsPerRecordSema(SM_Wellname));
        EXPECT_FALSE(map->IsPerRecordSema(SP_NoOfCycles));
    }
}

TEST_F(MemoryMapTest, WellFilterIsNoFilterText)
{
    SetRun(RunRecord(), {well("A01", "X1"), well("A'1", "X2"), well("A02", "X3")});
    const auto map = Open();
    ASSERT_NE(map, nullptr);
    // The quote in A'1 must reach the comparison as part of the name. The second pass finds one
    // row again, so a new well filter replaces the former one; both together would leave none.
    for (const char* name : {"A'1", "A01"}) {
        ASSERT_TRUE(map->FilterWell(QLatin1String(name)));
        EXPECT_EQ(map->MeasCursor()->DataSet()->RecordCount(), 1);
        EXPECT_EQ(map->GetStringValue(SM_Wellname), QLatin1String(name));
    }
    // The rules' own filter goes the same way: field, operator and value stay apart.
    EXPECT_TRUE(map->SetFilter(QStringLiteral("WELLNUM"), QStringLiteral("="), QStringLiteral("' or 1=1")));
    EXPECT_TRUE(map->Eof());
    // FirstRecord drops the filter: all three records count again.
    map->FirstRecord();
    EXPECT_EQ(map->MeasCursor()->DataSet()->RecordCount(), 3);
    EXPECT_EQ(m_errors.Count(), 0);
    EXPECT_GE(m_dal.Selects, 1);
}

TEST_F(MemoryMapTest, MissingTableOrRecordGivesOneClearError)
{
    const struct {
        const char* name;
        bool withTable;
        int records; // of the run in TESTRUN
        const char* says;
    } cases[] = {
        {"no measurement table", false, 1, "measurement table 1"},
        {"no record", true, 0, "0 records"},
        {"two records", true, 2, "2 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases, so errors and tables of the former case go first;
        // otherwise the count of 1 below would fail from the second case on.
        m_errors.Clear();
        m_dal.Tables.clear();
        QList<std::pair<int, RunRecord>> runs;
        for (int i = 0; i < c.records; ++i)
            runs << std::pair {1, RunRecord()};
        // Run 2 is there in every case, so the records must be counted for the requested run
        // alone; counting the whole table would find 1 where "0 records" is expected.
        runs << std::pair {2, RunRecord()};
        m_dal.Tables[QStringLiteral("TESTRUN")] = testRunTable(runs);
        if (c.withTable)
            m_dal.Tables[QStringLiteral("1")] = measurementTable({well("A01", "X1")});
        EXPECT_EQ(Open(1), nullptr);
        ASSERT_EQ(m_errors.Count(), 1);
        EXPECT_TRUE(m_errors.Last().Message.contains(QStringLiteral("Test run 1")))
            << m_errors.Last().Message.toStdString();
        EXPECT_TRUE(m_errors.Last().Message.contains(QLatin1String(c.says))) << m_errors.Last().Message.toStdString();
    }
}
