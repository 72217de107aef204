// Tables written by the raw DBF layer, read through the engine.
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfTable.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::dbase;

namespace {

// Collects the NAME column in cursor order. An empty table gives an empty list because first()
// returns false. The walk leaves the cursor at the end, so a caller that goes on reading must move
// it first.
QStringList names(DbfTable& t)
{
    QStringList out;
    for (bool more = t.first(); more; more = t.next())
        out << t.text(QStringLiteral("name"));
    return out;
}

} // namespace

TEST(DbfRead, TextFormsNullsAndVisibility)
{
    test::TempDir dir;
    test::writeSampleTable(dir.Path());
    DbfTable t;
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("Sample")))) << t.error().message.toStdString();
    EXPECT_EQ(t.level(), TableLevel::Dbase3);
    EXPECT_EQ(t.recordCount(), 6); // the deleted record is never visible
    // Six visible records plus the deleted one, which still takes up space in the file.
    EXPECT_EQ(t.physicalRecordCount(), 7);
    EXPECT_EQ(names(t), QStringList({"Alpha", "beta", "Gamma", "Delta", "Epsilon", "Zeta"}));

    // names() ran to the end of the table, so the cursor has to be brought back before the first
    // record is checked.
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text(QStringLiteral("NR")), QStringLiteral("1"));
    EXPECT_EQ(t.text(QStringLiteral("Kf")), QStringLiteral("1.5"));
    EXPECT_EQ(t.text(QStringLiteral("USED")), QStringLiteral("True"));
    EXPECT_EQ(t.text(QStringLiteral("DAY")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(t.date(QStringLiteral("DAY")), QDate(2024, 3, 5));
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QStringLiteral("line1\r\nline2")); // CR LF kept
    // Starts as false so that the true seen below must have been set by integer().
    bool ok = false;
    EXPECT_EQ(t.integer(QStringLiteral("NR"), &ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(t.isNull(QStringLiteral("NR")));

    t.next(); // beta: a fraction, False, NULL date and memo
    EXPECT_EQ(t.text(QStringLiteral("KF")), QStringLiteral("0.05"));
    // 0.05 has no whole-number form. integer() reports that through ok and the cursor's error
    // instead of rounding to 0.
    t.integer(QStringLiteral("KF"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.error().category, DbCatData);
    EXPECT_EQ(t.error().subCode, DbDataNotInteger);
    EXPECT_EQ(t.text(QStringLiteral("USED")), QStringLiteral("False"));
    EXPECT_TRUE(t.isNull(QStringLiteral("DAY")));
    EXPECT_TRUE(t.isNull(QStringLiteral("AUDIT")));
    // NULL reads as an empty text, so isNull() is the call that states it outright.
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QString());

    t.next(); // Gamma: NULL number, "?" logical, CP-1252 memo
    EXPECT_TRUE(t.isNull(QStringLiteral("KF")));
    EXPECT_EQ(t.text(QStringLiteral("KF")), QString());
    // number() can express NULL as NaN and therefore succeeds with ok true. An integer has no such
    // value, so integer() on the same field sets ok to false.
    EXPECT_TRUE(std::isnan(t.number(QStringLiteral("KF"), &ok)));
    EXPECT_TRUE(ok);
    t.integer(QStringLiteral("KF"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(t.isNull(QStringLiteral("USED")));
    EXPECT_EQ(t.text(QStringLiteral("USED")), QString());
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QString::fromUtf8("€ uro"));

    t.next(); // Delta: the "missing" marker, a character field with a leading blank, a NULL character field
    // The marker is an ordinary number to the engine: it is not turned into NULL, and its text has
    // no decimals although KF is stored with four.
    EXPECT_EQ(t.text(QStringLiteral("KF")), QStringLiteral("-1000000000"));
    EXPECT_EQ(t.number(QStringLiteral("KF")), -1000000000.0);
    // The leading blank belongs to the text and is kept, while number() skips it and reads 3.
    EXPECT_EQ(t.text(QStringLiteral("CH")), QStringLiteral(" 3"));
    EXPECT_EQ(t.number(QStringLiteral("CH")), 3.0);
    t.next(); // Epsilon
    EXPECT_TRUE(t.isNull(QStringLiteral("CH")));
    EXPECT_TRUE(t.isNull(QStringLiteral("NR")));
    EXPECT_TRUE(t.next());
    // The step past the last record fails and sets eof(), but the cursor stays on Zeta, whose
    // fields can still be read.
    EXPECT_FALSE(t.next());
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Zeta"));
}

TEST(DbfRead, FieldDescriptorsAndNamesWithoutRegardToCase)
{
    test::TempDir dir;
    test::writeSampleTable(dir.Path());
    DbfTable t;
    // Here the name has an extension and a different case; the test above opened the same table
    // without an extension.
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("sample.dbf"))));
    EXPECT_EQ(t.tableName(), QStringLiteral("SAMPLE"));
    EXPECT_EQ(t.fieldCount(), 7);
    // For a memo field the size is the width of the pointer in the record, not the length of the
    // text.
    EXPECT_EQ(t.fieldSize(QStringLiteral("audit")), 10);
    EXPECT_EQ(t.fieldSize(QStringLiteral("Used")), 1);
    EXPECT_EQ(t.fieldSize(QStringLiteral("KF")), 16);
    // An unknown name gives size 0, so a size of 0 tells the caller that there is no such field.
    EXPECT_EQ(t.fieldSize(QStringLiteral("NOSUCH")), 0);
    EXPECT_EQ(t.field(t.fieldIndex(QStringLiteral("kf"))).decimals, 4);
    EXPECT_TRUE(t.field(t.fieldIndex(QStringLiteral("AUDIT"))).isBlob());
    EXPECT_FALSE(t.field(t.fieldIndex(QStringLiteral("NAME"))).isBlob());
    // Reading an unknown field is an error, not a silent empty value.
    bool ok = true;
    t.text(QStringLiteral("NOSUCH"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.error().subCode, DbStmtUnknownField);
    EXPECT_EQ(t.error().message, QStringLiteral("NOSUCH"));

    // The memo file is found whatever the case of its extension.
    QFile::rename(dir.FilePath(QStringLiteral("SAMPLE.DBT")), dir.FilePath(QStringLiteral("Sample.dbt")));
    DbfTable u;
    ASSERT_TRUE(u.open(dir.FilePath(QStringLiteral("SAMPLE")))) << u.error().message.toStdString();
    EXPECT_EQ(u.text(QStringLiteral("AUDIT")), QStringLiteral("line1\r\nline2"));
    // The search ignores case in both the base name and the extension, but returns the name as it
    // is spelled on disk.
    EXPECT_EQ(findTableFile(dir.FilePath(QStringLiteral("sample")), QStringLiteral("DBT")),
        dir.FilePath(QStringLiteral("Sample.dbt")));
}

TEST(DbfRead, MissingTableGivesClosedCursorWithError)
{
    test::TempDir dir;
    // A failed open still returns an object. Callers have to look at isOpen(), since a null check
    // tells them nothing.
    std::unique_ptr<DbfTable> t = openTable(dir.FilePath(QStringLiteral("TESTRUN")));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isOpen());
    EXPECT_EQ(t->error().category, DbCatFile);
    EXPECT_EQ(t->error().subCode, DbFileMissing);
    EXPECT_EQ(t->error().message, QStringLiteral("TESTRUN"));
    // A closed cursor can still be asked: it has no records, first() fails and its fields count as
    // NULL.
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_FALSE(t->first());
    EXPECT_TRUE(t->isNull(0));
}

TEST(DbfRead, Level7TableWithLongNames)
{
    test::TempDir dir;
    // ANZKINETICWINDOWS has 17 characters, more than a level 3 field name can hold, so the table
    // has to be written at level 7.
    dbfio::Table w;
    ASSERT_TRUE(w.create(dir.FilePath(QStringLiteral("TESTDEF.DBF")).toStdString(), dbfio::Level::Dbase7,
        {{"TSTNAME", 'C', 40, 0}, {"CONF", 'N', 4, 0}, {"ANZKINETICWINDOWS", 'N', 2, 0}}))
        << w.error();
    int i = w.appendRecord();
    w.setValue(i, "TSTNAME", "Fluo kinetic");
    w.setNumber(i, "CONF", 1);
    w.setNumber(i, "ANZKINETICWINDOWS", 2);
    // Closing finishes the file before the engine opens it.
    ASSERT_TRUE(w.close());

    DbfTable t;
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("TestDef"))));
    EXPECT_EQ(t.level(), TableLevel::Dbase7);
    EXPECT_EQ(t.text(QStringLiteral("AnzKineticWindows")), QStringLiteral("2"));
    EXPECT_EQ(t.text(QStringLiteral("tstname")), QStringLiteral("Fluo kinetic"));
}

TEST(DbfRead, FilteredCursorReadsNoMemoUntilAsked)
{
    test::TempDir dir;
    test::writeSampleTable(dir.Path(), QStringLiteral("TESTRUN.DBF"));
    DbfTable t;
    // The filter leaves Gamma as the one visible record, and the cursor already stands on it after
    // opening.
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("TESTRUN")), OpenMode::ReadOnly, Filter::eq("NR", 3)));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Gamma"));
    EXPECT_TRUE(t.isNull(QStringLiteral("KF")));
    // Moving about and reading other fields must not touch the memo file, as the counter below
    // shows.
    t.last();
    t.first();
    EXPECT_EQ(t.memoReadCount(), 0u);
    EXPECT_FALSE(t.isNull(QStringLiteral("AUDIT"))); // the pointer alone tells
    EXPECT_EQ(t.memoReadCount(), 0u);
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QString::fromUtf8("€ uro"));
    EXPECT_EQ(t.memoReadCount(), 1u);
    // The second read of the same memo is answered without going to the file again, so the counter
    // stays at 1.
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QString::fromUtf8("€ uro"));
    EXPECT_EQ(t.memoReadCount(), 1u);
}

TEST(DbfRead, RawLayerReadsWhatTheEngineWrites)
{
    test::TempDir dir;
    // The path has no extension; the engine adds .DBF and .DBT itself, as the checks after the
    // block show.
    const QString path = dir.FilePath(QStringLiteral("RUNS"));
    DbError error;
    // Logical, date and memo fields are passed with length 0, which is accepted because their
    // types fix the width. The lower-case "nr" is later written as NR.
    ASSERT_TRUE(createTable(path,
        {{QStringLiteral("nr"), FieldType::Numeric, 6, 0}, {QStringLiteral("TEXT"), FieldType::Character, 10, 0},
            {QStringLiteral("VAL"), FieldType::Float, 10, 3}, {QStringLiteral("FLAG"), FieldType::Logical, 0, 0},
            {QStringLiteral("DAY"), FieldType::Date, 0, 0}, {QStringLiteral("NOTE"), FieldType::Memo, 0, 0}},
        TableLevel::Dbase3, &error))
        << error.message.toStdString();
    // More than 65535 characters, so a length kept in 16 bits would cut the text. The euro sign
    // behind the long run tests both the conversion and the end of the memo.
    const QString big = QString(70000, QLatin1Char('x')) + QString::fromUtf8("€\r\nend");
    {
        // The block ends the cursor's life, and with it closes the table, before the raw layer
        // opens the same files.
        DbfTable t;
        ASSERT_TRUE(t.open(path, OpenMode::ReadWrite));
        ASSERT_TRUE(t.append());
        ASSERT_TRUE(t.setNumber(QStringLiteral("NR"), 42));
        ASSERT_TRUE(t.setText(QStringLiteral("TEXT"), QString::fromUtf8("Grüße")));
        // 2.0625 is 2 + 1/16 and exact in binary, so it lies exactly between 2.062 and 2.063 and
        // really tests the rounding rule.
        ASSERT_TRUE(t.setNumber(QStringLiteral("VAL"), 2.0625));
        ASSERT_TRUE(t.setBoolean(QStringLiteral("FLAG"), true));
        ASSERT_TRUE(t.setDate(QStringLiteral("DAY"), QDate(2024, 3, 5)));
        ASSERT_TRUE(t.setText(QStringLiteral("NOTE"), big));
        ASSERT_TRUE(t.post()) << t.error().message.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(dir.FilePath(QStringLiteral("RUNS.DBF"))));
    EXPECT_TRUE(QFileInfo::exists(dir.FilePath(QStringLiteral("RUNS.DBT"))));
    dbfio::Table r;
    ASSERT_TRUE(r.open(dir.FilePath(QStringLiteral("RUNS.DBF")).toStdString(), false)) << r.error();
    ASSERT_EQ(r.recordCount(), 1);
    // One blank for the record that isn't deleted, then NR right-aligned in six places as "
    // 42", then the G that starts TEXT. Together these are the eight characters compared.
    EXPECT_EQ(r.raw(0).substr(0, 8), "     42G");
    EXPECT_EQ(r.value(0, "TEXT"), "Grüße");
    EXPECT_EQ(r.value(0, "VAL"), "2.062"); // 2.0625 to three decimals, half to even
    EXPECT_EQ(r.value(0, "FLAG"), "T");
    EXPECT_EQ(r.value(0, "DAY"), "20240305");
    std::string memo;
    ASSERT_TRUE(r.memo(0, r.fieldIndex("NOTE"), &memo)) << r.error();
    EXPECT_EQ(QString::fromStdString(memo), big);
}
