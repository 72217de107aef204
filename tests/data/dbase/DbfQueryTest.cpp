/*
 * Runs queries through runQuery() against small tables written to a temporary directory, and
 * checks what the result cursors and their errors report. The fixture writes the tables with the
 * raw dbfio layer and closes them, so the query side works from finished files. Most queries come
 * as SQL text, and several are also built as a Select, which must give the same answer. Successful
 * results are read by column name or index; failed ones still come back as an object, closed and
 * carrying a category, a sub code and a message.
 */
#include "data/dbase/DbfTable.h"
#include "data/dbase/Select.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::dbase;

namespace {

// Holds three tables: TESTRUN with live, deleted and memo data, TESTDEF lacking some fields the
// queries ask for, and EMPTY without records. The expected counts and values in the tests depend
// on the rows written here.
class DbfQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A small test-run table and a protocol table without the newer fields.
        dbfio::Table t;
        // The field order matters: "Select *" keeps it, so AUDIT, the fifth field, is read as
        // column 4 by the tests.
        ASSERT_TRUE(t.create(dir.FilePath(QStringLiteral("TESTRUN.DBF")).toStdString(), dbfio::Level::Dbase3,
            {{"NR", 'N', 6, 0}, {"TESTNAME", 'C', 40, 0}, {"DATE", 'C', 10, 0}, {"TIME", 'C', 8, 0},
                {"AUDIT", 'M', 10, 0}}))
            << t.error();
        // The NR values skip from 2 to 5, so max(NR) = 5 can't be confused with the record count
        // of 3.
        const char* rows[][4] = {{"1", "Absorbance", "2024-03-05", "14:02:33"},
            {"2", "Kinetic", "2024-03-06", "09:00:00"}, {"5", "Signed", "2024-03-07", "10:11:12"}};
        for (const auto& r : rows) {
            const int i = t.appendRecord();
            t.setValue(i, "NR", r[0]);
            t.setValue(i, "TESTNAME", r[1]);
            t.setValue(i, "DATE", r[2]);
            t.setValue(i, "TIME", r[3]);
            t.setMemo(i, t.fieldIndex("AUDIT"), std::string("audit of ") + r[0]);
        }
        // 99 is above each live NR, so a max() that looked at deleted records would give 99
        // instead of 5, and "Select *" would find 4 records instead of 3.
        const int gone = t.appendRecord(); // deleted: never counted, not even by max()
        t.setValue(gone, "NR", "99");
        t.setDeleted(gone, true);
        ASSERT_TRUE(t.close());

        dbfio::Table d;
        ASSERT_TRUE(d.create(dir.FilePath(QStringLiteral("TESTDEF.DBF")).toStdString(), dbfio::Level::Dbase7,
            {{"TSTNAME", 'C', 40, 0}, {"CONF", 'N', 4, 0}, {"KINETICS", 'N', 5, 0}}));
        const int i = d.appendRecord();
        d.setValue(i, "TSTNAME", "Kinetic");
        d.setValue(i, "CONF", "2");
        d.setValue(i, "KINETICS", "30");
        ASSERT_TRUE(d.close());

        // No record is appended, which gives max() a table without a single value.
        dbfio::Table e;
        ASSERT_TRUE(e.create(
            dir.FilePath(QStringLiteral("EMPTY.DBF")).toStdString(), dbfio::Level::Dbase3, {{"NR", 'N', 6, 0}}));
        ASSERT_TRUE(e.close());
    }
    test::TempDir dir;
};

} // namespace

TEST_F(DbfQueryTest, SelectAllWithWhereIncludesMemos)
{
    // The same query as text and as a built Select goes through the same checks, so both routes
    // must agree.
    for (const auto& result : {runQuery(dir.Path(), QStringLiteral("Select * from TESTRUN where NR = 5")),
             runQuery(dir.Path(), Select::all(QStringLiteral("TESTRUN")).where(Filter::eq("NR", 5)))}) {
        ASSERT_TRUE(result->isOpen()) << result->error().message.toStdString();
        EXPECT_FALSE(result->error().isError());
        ASSERT_EQ(result->recordCount(), 1);
        EXPECT_EQ(result->fieldCount(), 5);
        EXPECT_EQ(result->text(QStringLiteral("TESTNAME")), QStringLiteral("Signed"));
        // The memo is delivered as its text, not as the pointer that the record stores.
        EXPECT_EQ(result->text(4), QStringLiteral("audit of 5"));
    }
    // Keywords and the table name are matched without regard to case.
    auto all = runQuery(dir.Path(), QStringLiteral("select * FROM testrun"));
    ASSERT_TRUE(all->isOpen());
    EXPECT_EQ(all->recordCount(), 3);
}

TEST_F(DbfQueryTest, MaxGivesOneRecordWithFieldMax)
{
    auto m = runQuery(dir.Path(), QStringLiteral("Select max(NR) from TESTRUN"));
    ASSERT_TRUE(m->isOpen()) << m->error().message.toStdString();
    ASSERT_EQ(m->recordCount(), 1);
    ASSERT_EQ(m->fieldCount(), 1);
    // The result column is called MAX rather than NR, and the next line finds it by a lower-case
    // name.
    EXPECT_EQ(m->field(0).name, QStringLiteral("MAX"));
    EXPECT_EQ(m->integer(QStringLiteral("max")), 5);

    auto structured = runQuery(dir.Path(), Select::max(QStringLiteral("TESTRUN"), QStringLiteral("nr")));
    EXPECT_EQ(structured->text(0), QStringLiteral("5"));

    // With no values to compare there is still one record, and its field is NULL. Callers must
    // test isNull() rather than expect zero records or a 0.
    auto empty = runQuery(dir.Path(), Select::max(QStringLiteral("EMPTY"), QStringLiteral("NR")));
    ASSERT_TRUE(empty->isOpen());
    ASSERT_EQ(empty->recordCount(), 1);
    EXPECT_TRUE(empty->isNull(0));
}

TEST_F(DbfQueryTest, ColumnsInTheGivenOrderNamedWithoutQualifier)
{
    // DATE and TIME have to be quoted here: the bare form "Select DATE from TESTRUN" is among the
    // refused statements in OtherShapesAndMissingTables.
    const QString text = QStringLiteral("Select NR,TESTRUN.\"DATE\",TESTRUN.\"TIME\",TestName from TESTRUN");
    const Select structured = Select::columns(QStringLiteral("TESTRUN"),
        {col(QStringLiteral("NR")), col(QStringLiteral("TESTRUN"), QStringLiteral("DATE"), Quoting::Quoted),
            col(QStringLiteral("TESTRUN"), QStringLiteral("TIME"), Quoting::Quoted), col(QStringLiteral("TestName"))});
    ASSERT_TRUE(parseSelect(text).has_value());
    // Compares the parsed statement with the built one directly, so a parser difference shows up
    // even when both would return the same records.
    EXPECT_EQ(*parseSelect(text), structured);
    auto r = runQuery(dir.Path(), text);
    ASSERT_TRUE(r->isOpen()) << r->error().message.toStdString();
    ASSERT_EQ(r->fieldCount(), 4);
    EXPECT_EQ(r->field(1).name, QStringLiteral("DATE"));
    // The column takes the table's spelling TESTNAME, not the query's TestName.
    EXPECT_EQ(r->field(3).name, QStringLiteral("TESTNAME"));
    ASSERT_EQ(r->recordCount(), 3);
    ASSERT_TRUE(r->last());
    EXPECT_EQ(r->text(0), QStringLiteral("5"));
    EXPECT_EQ(r->text(1), QStringLiteral("2024-03-07"));
    EXPECT_EQ(r->text(QStringLiteral("time")), QStringLiteral("10:11:12"));

    // A snapshot: later changes do not reach it.
    DbfTable t;
    // Opening puts the cursor on the first record, so the edit changes "Absorbance", which r read
    // earlier.
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("TESTRUN")), OpenMode::ReadWrite));
    ASSERT_TRUE(t.edit());
    t.setText(QStringLiteral("TESTNAME"), QStringLiteral("Changed"));
    ASSERT_TRUE(t.post());
    r->first();
    EXPECT_EQ(r->text(3), QStringLiteral("Absorbance"));
}

TEST_F(DbfQueryTest, UnknownFieldNamesTheFirstInSelectListOrder)
{
    // The first query asks for three fields that TESTDEF lacks: AnzKineticWindows, AnzChroma and
    // Mode. The error names the leftmost one, in the query's spelling. Taking out each reported
    // name gives the next case, and the last two cases apply the same check to max() and to the
    // where condition.
    const struct {
        const char* text;
        const char* unknown;
    } cases[] = {
        {"Select tstname,Conf,AnzKineticWindows,Kinetics,AnzChroma,Mode from TestDef", "AnzKineticWindows"},
        {"Select tstname,Conf,Kinetics,AnzChroma,Mode from TestDef", "AnzChroma"},
        {"Select tstname,Conf,Kinetics,Mode from TestDef", "Mode"},
        {"Select max(Nummer) from TESTRUN", "Nummer"},
        {"Select * from TESTRUN where Nummer = 1", "Nummer"},
    };
    for (const auto& c : cases) {
        auto r = runQuery(dir.Path(), QString::fromLatin1(c.text));
        EXPECT_FALSE(r->isOpen()) << c.text;
        EXPECT_EQ(r->error().category, 39) << c.text;
        EXPECT_EQ(r->error().subCode, 54) << c.text;
        EXPECT_EQ(r->error().message, QString::fromLatin1(c.unknown)) << c.text;
    }
    // With the three unknown names gone the query opens, and column 2 is Kinetics with its value
    // 30.
    auto fallback = runQuery(dir.Path(), QStringLiteral("Select tstname,Conf,Kinetics from TestDef"));
    ASSERT_TRUE(fallback->isOpen());
    EXPECT_EQ(fallback->text(QStringLiteral("TSTNAME")), QStringLiteral("Kinetic"));
    EXPECT_EQ(fallback->integer(2), 30);
}

TEST_F(DbfQueryTest, OtherShapesAndMissingTables)
{
    // Each text falls outside the accepted grammar, for instance a column list combined with a
    // condition, a qualifier other than the table, a dangling comma or a second statement. All
    // give sub code 1, which keeps them apart from the unknown fields with sub code 54.
    for (const char* text : {"Select NR from TESTRUN where NR = 1", "Select count(*) from TESTRUN",
             "Select DATE from TESTRUN", "Select X.NR from TESTRUN", "Delete from TESTRUN",
             "Select * from TESTRUN order by NR", "Select NR, from TESTRUN", "Select * TESTRUN",
             "Select * from TESTRUN where", "Select max(NR) from TESTRUN where NR = 1", "Select \"DATE from TESTRUN",
             "", "Select * from TESTRUN; Delete from TESTRUN"}) {
        auto r = runQuery(dir.Path(), QString::fromLatin1(text));
        EXPECT_FALSE(r->isOpen()) << text;
        EXPECT_EQ(r->error().category, 39) << text;
        EXPECT_EQ(r->error().subCode, 1) << text;
    }
    // A missing table has its own category, and the message repeats the name as the query wrote
    // it.
    auto missing = runQuery(dir.Path(), QStringLiteral("Select max(NR) from Runs2"));
    EXPECT_FALSE(missing->isOpen());
    EXPECT_EQ(missing->error().category, 33);
    EXPECT_EQ(missing->error().subCode, 2);
    EXPECT_EQ(missing->error().message, QStringLiteral("Runs2"));
    // TESTNAME is a character field, so max() over it is refused instead of comparing texts.
    auto wrongMax = runQuery(dir.Path(), Select::max(QStringLiteral("TESTRUN"), QStringLiteral("TESTNAME")));
    EXPECT_FALSE(wrongMax->isOpen());
    EXPECT_EQ(wrongMax->error().category, 39);
}
