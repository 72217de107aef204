/*
 * Creates, changes, packs, copies and deletes tables through the engine, then reads them back to
 * see what reached the disk. Most tests start from an empty RUNS table made by the fixture, fill
 * it with numbered records and check whole columns through a new cursor. Changes follow the order
 * edit() or append(), set the fields, then post(); inside a transaction they wait for commit().
 * Operations that rebuild files need the table closed by every cursor, which is why many cursors
 * live in their own block. Injected rename failures check that the former files survive.
 */
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfTable.h"
#include "data/dbase/SafeReplace.h"
#include "platform/FileFailureHook.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace kivo;
using namespace kivo::dbase;

namespace {

// The widths are chosen for the limit tests: NR takes 6 characters, NAME 8, and VALUE 10 including
// the point and two decimals. The memo field makes createTable() write a .DBT as well.
QList<FieldDef> runFields()
{
    return {{QStringLiteral("NR"), FieldType::Numeric, 6, 0}, {QStringLiteral("NAME"), FieldType::Character, 8, 0},
        {QStringLiteral("VALUE"), FieldType::Numeric, 10, 2}, {QStringLiteral("OK"), FieldType::Logical, 1, 0},
        {QStringLiteral("NOTE"), FieldType::Memo, 10, 0}};
}

// Appends records NR = 1..n with NAME "Run n" and NOTE "note n".
void fill(const QString& path, int n)
{
    // Uses a cursor of its own and appends behind whatever is there. The numbering starts at 1 on
    // each call, so a second call produces duplicate NR values, which several tests expect. An
    // ASSERT that fails here leaves this helper but not the calling test.
    DbfTable t;
    ASSERT_TRUE(t.open(path, OpenMode::ReadWrite)) << t.error().message.toStdString();
    for (int i = 1; i <= n; ++i) {
        ASSERT_TRUE(t.append());
        t.setNumber(QStringLiteral("NR"), i);
        t.setText(QStringLiteral("NAME"), QStringLiteral("Run %1").arg(i));
        t.setText(QStringLiteral("NOTE"), QStringLiteral("note %1").arg(i));
        ASSERT_TRUE(t.post()) << t.error().message.toStdString();
    }
}

// Opens a new cursor, so the list shows what is in the file and not what another cursor holds in
// its cache. It uses EXPECT because gtest's ASSERT macros can't be used in a function that returns
// a value.
QStringList column(const QString& path, const QString& field)
{
    DbfTable t;
    EXPECT_TRUE(t.open(path)) << t.error().message.toStdString();
    QStringList out;
    for (bool more = t.first(); more; more = t.next())
        out << t.text(field);
    return out;
}

class DbfWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbError error;
        ASSERT_TRUE(createTable(path(), runFields(), TableLevel::Dbase3, &error)) << error.message.toStdString();
    }
    // Has no extension, as the table functions expect; tests that read raw bytes spell out
    // RUNS.DBF or RUNS.DBT.
    QString path() const { return dir.FilePath(QStringLiteral("RUNS")); }
    test::TempDir dir;
};

} // namespace

TEST_F(DbfWriteTest, EditAppendAndReopenRoundTrip)
{
    fill(path(), 3);
    {
        DbfTable t;
        // The filter makes record 2 the only visible one, so edit() applies to it without any
        // moving.
        ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite, Filter::eq("NR", 2)));
        ASSERT_TRUE(t.edit());
        ASSERT_TRUE(t.setNumber(QStringLiteral("VALUE"), 0.125)); // an exact half: to even
        ASSERT_TRUE(t.setBoolean(QStringLiteral("OK"), true));
        ASSERT_TRUE(t.setText(QStringLiteral("NOTE"), QStringLiteral("changed\r\nnote")));
        EXPECT_EQ(t.text(QStringLiteral("NOTE")), QStringLiteral("changed\r\nnote")); // the edit is readable
        ASSERT_TRUE(t.post());
    }
    // The neighbours were filled without a VALUE and stay NULL, which shows that just the filtered
    // record was written.
    EXPECT_EQ(column(path(), QStringLiteral("VALUE")), QStringList({"", "0.12", ""}));
    EXPECT_EQ(column(path(), QStringLiteral("OK")), QStringList({"", "True", ""}));
    EXPECT_EQ(column(path(), QStringLiteral("NOTE")), QStringList({"note 1", "changed\r\nnote", "note 3"}));

    // Writing "" into C and M writes NULL; a cancelled edit changes nothing.
    DbfTable t;
    ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite));
    ASSERT_TRUE(t.edit());
    ASSERT_TRUE(t.setText(QStringLiteral("NAME"), QString()));
    ASSERT_TRUE(t.setText(QStringLiteral("NOTE"), QString()));
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(t.isNull(QStringLiteral("NAME")));
    EXPECT_TRUE(t.isNull(QStringLiteral("NOTE")));
    ASSERT_TRUE(t.next());
    ASSERT_TRUE(t.edit());
    t.setText(QStringLiteral("NAME"), QStringLiteral("Nope"));
    t.cancel();
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Run 2"));
    // Read through another cursor: record 1 keeps the posted NULL name, and "Nope" didn't reach
    // the file.
    EXPECT_EQ(column(path(), QStringLiteral("NAME")), QStringList({"", "Run 2", "Run 3"}));
}

TEST_F(DbfWriteTest, ValuesThatDoNotFitAreErrorsNeverTruncated)
{
    DbfTable t;
    ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite));
    // One append stays open for the whole table of cases. A refused value doesn't end it, so the
    // next field can be tried straight away.
    ASSERT_TRUE(t.append());
    // NR gets 7 digits for 6 places, VALUE would need 11 characters as 12345678.90, and "Too
    // long!" has 9 characters for 8. Characters missing from CP-1252 get their own code, so a
    // caller can tell them from texts that are too long or malformed.
    const struct {
        const char* field;
        QString value;
        quint8 sub;
    } cases[] = {
        {"NR", QStringLiteral("1234567"), DbDataNoFit},
        {"VALUE", QStringLiteral("12345678.9"), DbDataNoFit},
        {"NAME", QStringLiteral("Too long!"), DbDataNoFit},
        {"NAME", QString::fromUtf8("Ω"), DbDataEncoding},
        {"NOTE", QString::fromUtf8("漢字"), DbDataEncoding},
        {"NR", QStringLiteral("12a"), DbDataBadValue},
        {"OK", QStringLiteral("maybe"), DbDataBadValue},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(t.setText(QString::fromLatin1(c.field), c.value)) << c.field;
        EXPECT_EQ(t.error().category, DbCatData) << c.field;
        EXPECT_EQ(t.error().subCode, c.sub) << c.field;
    }
    EXPECT_TRUE(t.setText(QStringLiteral("NAME"), QStringLiteral("Fits    "))); // trailing blanks are dropped
    // 1e6 is 1000000, again 7 digits, so setNumber() has the same limit as setText().
    EXPECT_FALSE(t.setNumber(QStringLiteral("NR"), 1e6));
    EXPECT_FALSE(t.setText(QStringLiteral("NOSUCH"), QStringLiteral("x")));
    EXPECT_EQ(t.error().subCode, DbStmtUnknownField);
    // Cancelling gives up the append, and after that the setters have no record to write to and
    // report DbDataState.
    t.cancel();
    EXPECT_FALSE(t.setText(QStringLiteral("NAME"), QStringLiteral("x"))); // not editing
    EXPECT_EQ(t.error().subCode, DbDataState);

    // Opening without a mode gives a read-only cursor, so append() fails before any value is set.
    DbfTable ro;
    ASSERT_TRUE(ro.open(path()));
    EXPECT_FALSE(ro.append());
    EXPECT_EQ(ro.error().subCode, DbDataReadOnly);
}

TEST_F(DbfWriteTest, MemosOver64KAndChangedMemosAreAppended)
{
    // 100000 + 2 + 500 = 100502 characters, each one byte in CP-1252. That is the growth the size
    // check below asks for.
    const QString big = QString(100000, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(500, QLatin1Char('b'));
    fill(path(), 2);
    const qint64 before = tableFileSize(path(), QStringLiteral("dbt"));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite));
        ASSERT_TRUE(t.edit());
        ASSERT_TRUE(t.setText(QStringLiteral("NOTE"), big));
        ASSERT_TRUE(t.post());
    }
    // The changed text is written behind the old one, whose space stays in use. The check is "at
    // least" because the format may add its own bytes to the text.
    EXPECT_GE(tableFileSize(path(), QStringLiteral("dbt")), before + 100502);
    DbfTable t;
    ASSERT_TRUE(t.open(path()));
    EXPECT_EQ(t.text(QStringLiteral("NOTE")), big);
    // The second record's memo has to stay readable after its neighbour's text was replaced.
    t.next();
    EXPECT_EQ(t.text(QStringLiteral("NOTE")), QStringLiteral("note 2"));
}

TEST_F(DbfWriteTest, CachedUpdatesReachTheFileOnlyOnCommit)
{
    fill(path(), 2);
    DbfTable writer;
    ASSERT_TRUE(writer.open(path(), OpenMode::ReadWrite));
    DbfTable reader;
    ASSERT_TRUE(reader.open(path()));
    // The raw bytes of the table, taken before the transaction, so that any early write would
    // show.
    const QByteArray fileBefore = test::readFile(dir.FilePath(QStringLiteral("RUNS.DBF")));

    // From here on post() puts changes into the cursor's cache, not into the file.
    ASSERT_TRUE(writer.startTransaction());
    ASSERT_TRUE(writer.edit());
    writer.setText(QStringLiteral("NOTE"), QStringLiteral("cached note"));
    ASSERT_TRUE(writer.post());
    for (int i = 3; i <= 4; ++i) {
        ASSERT_TRUE(writer.append());
        writer.setNumber(QStringLiteral("NR"), i);
        writer.setText(QStringLiteral("NOTE"), QStringLiteral("new %1").arg(i));
        ASSERT_TRUE(writer.post());
    }
    // Moves to the second record, which was there before the transaction, and deletes it. That
    // leaves 2 + 2 - 1 = 3 visible records.
    ASSERT_TRUE(writer.first());
    ASSERT_TRUE(writer.next());
    ASSERT_TRUE(writer.deleteRecord());
    EXPECT_EQ(writer.recordCount(), 3);
    // The writer sees its own cached changes, although the file is still the same byte for byte.
    writer.first();
    EXPECT_EQ(writer.text(QStringLiteral("NOTE")), QStringLiteral("cached note"));
    EXPECT_EQ(test::readFile(dir.FilePath(QStringLiteral("RUNS.DBF"))), fileBefore);

    // Drops the cached edit, both appends and the deletion together, so the record count returns
    // to 2 and the first note to its old text.
    writer.rollback();
    EXPECT_EQ(writer.recordCount(), 2);
    writer.first();
    EXPECT_EQ(writer.text(QStringLiteral("NOTE")), QStringLiteral("note 1"));

    ASSERT_TRUE(writer.startTransaction());
    ASSERT_TRUE(writer.edit());
    writer.setText(QStringLiteral("NOTE"), QStringLiteral("cached note"));
    ASSERT_TRUE(writer.append()); // posts the edit first
    writer.setNumber(QStringLiteral("NR"), 3);
    writer.setText(QStringLiteral("NOTE"), QStringLiteral("new 3"));
    // Another writer appends meanwhile; the commit puts the cached append behind it.
    fill(path(), 1);
    // The other writer's record is already in the file, so the cached append can't use the
    // position it would have had. The result is 2 old records, 1 from the other writer and 1 from
    // the cache.
    ASSERT_TRUE(writer.commit()) << writer.error().message.toStdString(); // posts the pending append
    EXPECT_FALSE(writer.inTransaction());
    EXPECT_EQ(writer.recordCount(), 4);

    // The reader was opened before all this and needs refresh() to see the new records.
    ASSERT_TRUE(reader.refresh());
    EXPECT_EQ(reader.recordCount(), 4);
    // The order shows both parts of the commit: the edit stayed in its place at the front, and
    // "new 3" came after the foreign "note 1".
    EXPECT_EQ(column(path(), QStringLiteral("NOTE")), QStringList({"cached note", "note 2", "note 1", "new 3"}));
    EXPECT_EQ(column(path(), QStringLiteral("NR")), QStringList({"1", "2", "1", "3"}));
}

TEST_F(DbfWriteTest, PackRemovesDeletedRecordsAndKeepsMemos)
{
    fill(path(), 4);
    {
        DbfTable t;
        // The filter is given as text here. After the first deletion the cursor stands on the next
        // visible record, so the second call deletes NR = 3 without a move in between.
        ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite, QStringLiteral("NR = 1 or NR = 3")));
        ASSERT_TRUE(t.deleteRecord());
        ASSERT_TRUE(t.deleteRecord());
        EXPECT_EQ(t.recordCount(), 0);
        test::ShortLockWait quick;
        DbError error;
        // t is still open in this block, and that alone is enough to make the pack fail with
        // DbFileLocked.
        EXPECT_FALSE(packTable(path(), &error)); // needs the table closed everywhere
        EXPECT_EQ(error.subCode, DbFileLocked);
    }
    const QByteArray memoBefore = test::readFile(dir.FilePath(QStringLiteral("RUNS.DBT")));
    DbError error;
    ASSERT_TRUE(packTable(path(), &error)) << error.message.toStdString();
    // Packing leaves the memo file as it was, byte for byte, so the pointers in the remaining
    // records still lead to their texts.
    EXPECT_EQ(test::readFile(dir.FilePath(QStringLiteral("RUNS.DBT"))), memoBefore);
    DbfTable t;
    ASSERT_TRUE(t.open(path()));
    // Four records minus the two deleted ones: here the physical count drops, which deleteRecord()
    // alone doesn't achieve.
    EXPECT_EQ(t.physicalRecordCount(), 2);
    EXPECT_EQ(column(path(), QStringLiteral("NOTE")), QStringList({"note 2", "note 4"}));
    // The names under which the table is built and set aside must be gone after a successful pack.
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath(QStringLiteral("RUNS.DBF.bak"))));
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath(QStringLiteral("RUNS.DBF.new"))));
}

TEST_F(DbfWriteTest, ClearMemoFieldsRebuildsTheMemoFile)
{
    fill(path(), 3);
    DbError error;
    ASSERT_TRUE(clearMemoFields(path(), &error)) << error.message.toStdString();
    // 512 bytes is a single memo block, the header, with no text behind it.
    EXPECT_EQ(tableFileSize(path(), QStringLiteral("dbt")), 512);
    EXPECT_EQ(column(path(), QStringLiteral("NOTE")), QStringList({"", "", ""}));
    // The other fields keep their values; just the memo pointers are emptied.
    EXPECT_EQ(column(path(), QStringLiteral("NAME")), QStringList({"Run 1", "Run 2", "Run 3"}));
    fill(path(), 1); // the new memo file takes texts again
    EXPECT_EQ(column(path(), QStringLiteral("NOTE")).last(), QStringLiteral("note 1"));
}

TEST_F(DbfWriteTest, FailedRenameLeavesTheOriginalTableIntact)
{
    fill(path(), 3);
    {
        DbfTable t;
        ASSERT_TRUE(t.open(path(), OpenMode::ReadWrite, Filter::eq("NR", 2)));
        // Gives packTable() a record to remove, so the unchanged bytes below can't come from a
        // pack that had nothing to do.
        ASSERT_TRUE(t.deleteRecord());
    }
    // Both files are compared byte for byte after each failure, because the table and its memo
    // file have to keep matching.
    const QByteArray dbf = test::readFile(dir.FilePath(QStringLiteral("RUNS.DBF")));
    const QByteArray dbt = test::readFile(dir.FilePath(QStringLiteral("RUNS.DBT")));
    // Each failure: the first rename (table to .bak), and the second (the memo file's, or the new table's).
    for (int nth : {1, 2}) {
        for (bool pack : {false, true}) {
            DbError error;
            {
                // The inner block ends the injected failure before the checks run. With nth = 2
                // the table already carries its .bak name when the rename fails, so unchanged
                // bytes under RUNS.DBF mean that it was moved back.
                const ScopedFileFailure failure(FileCall::Rename, nth, nth == 1 ? EACCES : EIO);
                EXPECT_FALSE(pack ? packTable(path(), &error) : clearMemoFields(path(), &error));
            }
            EXPECT_EQ(error.category, DbCatFile);
            // The message has to tell the user that the table is unchanged, not just that
            // something failed.
            EXPECT_TRUE(error.message.contains(QStringLiteral("unchanged"))) << error.message.toStdString();
            EXPECT_EQ(test::readFile(dir.FilePath(QStringLiteral("RUNS.DBF"))), dbf);
            EXPECT_EQ(test::readFile(dir.FilePath(QStringLiteral("RUNS.DBT"))), dbt);
            // No .bak or .new file may remain, as the next round starts from the same directory.
            EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"RUNS.DBF", "RUNS.DBT"}));
        }
    }
    DbError error;
    // After four failed attempts the same pack works, so none of them left a lock or a stray file
    // in the way.
    ASSERT_TRUE(packTable(path(), &error));
    EXPECT_EQ(column(path(), QStringLiteral("NR")), QStringList({"1", "3"}));
}

TEST_F(DbfWriteTest, KeptReplacementIsDroppedOnCommitAndPutBackOnRestore)
{
    fill(path(), 2);
    const QString dbf = dir.FilePath(QStringLiteral("RUNS.DBF"));
    const QString dbt = dir.FilePath(QStringLiteral("RUNS.DBT"));
    const QString extra = dir.FilePath(QStringLiteral("EXTRA.DBF")); // no target before the replacement
    // The former contents are the reference for the .bak copies and for the restored files.
    const QByteArray oldDbf = test::readFile(dbf);
    const QByteArray oldDbt = test::readFile(dbt);
    // Writes a .new file for each target, swaps all three in and leaves the former files as .bak.
    // The contents are plain text, not valid tables, so the test compares bytes and doesn't open
    // them with the engine.
    auto replace = [&](KeptReplacement* kept) {
        DbError error;
        for (const QString& target : {dbf, dbt, extra})
            EXPECT_TRUE(writeFileFlushed(target + QStringLiteral(".new"), "new " + target.toUtf8(), &error));
        EXPECT_TRUE(replaceFilesKeeping({{dbf, dbf + QStringLiteral(".new")}, {dbt, dbt + QStringLiteral(".new")},
                                            {extra, extra + QStringLiteral(".new")}},
            kept, &error))
            << error.message.toStdString();
        // Pending means that the outcome is still open: either restoreReplacement() or
        // commitReplacement() has to settle it.
        EXPECT_TRUE(kept->isPending());
        EXPECT_EQ(test::readFile(dbf), "new " + dbf.toUtf8());
        EXPECT_EQ(test::readFile(dbf + QStringLiteral(".bak")), oldDbf);
        EXPECT_EQ(test::readFile(dbt + QStringLiteral(".bak")), oldDbt);
    };
    const QStringList tableFiles {"RUNS.DBF", "RUNS.DBT"};
    {
        // Restore puts the former files back byte for byte and removes what had no former file.
        KeptReplacement kept;
        replace(&kept);
        DbError error;
        EXPECT_TRUE(restoreReplacement(&kept, &error)) << error.message.toStdString();
        EXPECT_FALSE(kept.isPending());
        EXPECT_EQ(test::readFile(dbf), oldDbf);
        EXPECT_EQ(test::readFile(dbt), oldDbt);
        // EXTRA.DBF had nothing to go back to, so restoring means removing it.
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), tableFiles);
    }
    {
        // A restore that cannot rename says which copy is kept, and keeps it.
        KeptReplacement kept;
        replace(&kept);
        DbError error;
        {
            // The failure is tied to the RUNS.DBF.bak path, so the renames of the other files can
            // still succeed.
            const ScopedFileFailure failure(FileCall::Rename, 1, EIO, dbf + QStringLiteral(".bak"));
            EXPECT_FALSE(restoreReplacement(&kept, &error));
        }
        EXPECT_TRUE(error.message.contains(QStringLiteral("RUNS.DBF.bak"))) << error.message.toStdString();
        EXPECT_EQ(test::readFile(dbf + QStringLiteral(".bak")), oldDbf);
        // One file that can't be put back doesn't stop the rest: the memo file is restored all the
        // same.
        EXPECT_EQ(test::readFile(dbt), oldDbt);
        // Finishes the restore by hand. The next block's replace() expects RUNS.DBF to hold its
        // former bytes when it sets the copy aside.
        ASSERT_TRUE(io::renameFile(dbf + QStringLiteral(".bak"), dbf));
    }
    {
        // Commit keeps the new files and drops the copies.
        KeptReplacement kept;
        replace(&kept);
        DbError error;
        // After the commit there is no way back, because the .bak copies are gone, as the
        // directory listing shows.
        EXPECT_TRUE(commitReplacement(&kept, &error));
        EXPECT_FALSE(kept.isPending());
        EXPECT_EQ(test::readFile(dbt), "new " + dbt.toUtf8());
        EXPECT_EQ(test::readFile(extra), "new " + extra.toUtf8());
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"EXTRA.DBF", "RUNS.DBF", "RUNS.DBT"}));
    }
}

TEST_F(DbfWriteTest, CreateCopyAndDelete)
{
    DbError error;
    // The fixture has already created this table, and without the overwrite argument createTable()
    // refuses to replace it.
    EXPECT_FALSE(createTable(path(), runFields(), TableLevel::Dbase3, &error));
    EXPECT_EQ(error.subCode, DbFileExists);
    fill(path(), 2);

    const QString copy = dir.FilePath(QStringLiteral("Copy"));
    ASSERT_TRUE(copyTable(path(), copy, &error)) << error.message.toStdString();
    EXPECT_EQ(column(copy, QStringLiteral("NOTE")), QStringList({"note 1", "note 2"}));
    fill(path(), 1);
    // copyTable() needs no overwrite argument. The older copy with two records is replaced by one
    // with three, not added to.
    ASSERT_TRUE(copyTable(path(), copy, &error)); // replaces the older copy
    EXPECT_EQ(column(copy, QStringLiteral("NR")), QStringList({"1", "2", "1"}));

    {
        DbfTable open;
        ASSERT_TRUE(open.open(copy));
        test::ShortLockWait quick;
        EXPECT_FALSE(deleteTable(copy, &error));
        EXPECT_EQ(error.subCode, DbFileLocked);
        // Even with overwriting allowed, a table that is open elsewhere can't be replaced.
        EXPECT_FALSE(createTable(copy, runFields(), TableLevel::Dbase3, &error, true));
    }
    // The cursor is closed by now, so the same overwrite goes through.
    ASSERT_TRUE(
        createTable(copy, {{QStringLiteral("X"), FieldType::Character, 3, 0}}, TableLevel::Dbase3, &error, true));
    EXPECT_FALSE(tableExists(dir.FilePath(QStringLiteral("COPY.DBT")).chopped(4) + QStringLiteral("x.dbt")));
    // The old copy's memo file has to go along with it. Size 0 stands for no file here, as an
    // empty memo file would already take 512 bytes.
    EXPECT_EQ(tableFileSize(copy, QStringLiteral("dbt")), 0); // the new table has no memo
    EXPECT_EQ(column(copy, QStringLiteral("X")), QStringList());
    ASSERT_TRUE(deleteTable(copy, &error));
    EXPECT_FALSE(tableExists(copy));
    // Deleting a table that doesn't exist counts as success, so callers needn't check for it
    // first.
    EXPECT_TRUE(deleteTable(copy, &error)); // nothing to delete
}

TEST(DbfCreate, LimitsAndNamesOfTheLevels)
{
    test::TempDir dir;
    // Builds M1, M2 and so on as numeric fields of equal length, to reach the limit on the number
    // of fields.
    auto many = [](int count, int length) {
        QList<FieldDef> f;
        for (int i = 0; i < count; ++i)
            f.append({QStringLiteral("M%1").arg(i + 1), FieldType::Numeric, length, 0});
        return f;
    };
    // Character fields that add up to `total` bytes (the record adds the deletion byte).
    auto chars = [](int total) {
        // Splits the total into fields of at most 254 bytes. For 3999 that is 15 fields of 254 and
        // one of 189, and the deletion byte makes a record of 4000.
        QList<FieldDef> f;
        for (int i = 0; total > 0; ++i, total -= 254)
            f.append({QStringLiteral("C%1").arg(i + 1), FieldType::Character, std::min(total, 254), 0});
        return f;
    };
    // The limits come in pairs, the last accepted value and the first refused one. 129 fields of
    // 16 bytes make a record of just 2065 bytes, so it is the field count that fails. "A" and "a"
    // clash because names ignore case, and a length of 4 with 3 decimals has no room for a digit
    // before the point.
    const struct {
        const char* name;
        QList<FieldDef> fields;
        TableLevel level;
        bool ok;
    } cases[] = {
        {"f128", many(128, 16), TableLevel::Dbase3, true},
        {"f129", many(129, 16), TableLevel::Dbase3, false},
        {"b4000", chars(3999), TableLevel::Dbase3, true},
        {"b4001", chars(4000), TableLevel::Dbase3, false},
        {"f255", many(255, 16), TableLevel::Dbase7, true},
        {"f256", many(256, 16), TableLevel::Dbase7, false},
        {"long3", {{QStringLiteral("ANZKINETICWINDOWS"), FieldType::Numeric, 2, 0}}, TableLevel::Dbase3, false},
        {"long7", {{QStringLiteral("AnzKineticWindows"), FieldType::Numeric, 2, 0}}, TableLevel::Dbase7, true},
        {"dash", {{QStringLiteral("A-B"), FieldType::Character, 2, 0}}, TableLevel::Dbase3, false},
        {"twice", {{QStringLiteral("A"), FieldType::Logical, 1, 0}, {QStringLiteral("a"), FieldType::Date, 8, 0}},
            TableLevel::Dbase3, false},
        {"badnum", {{QStringLiteral("N"), FieldType::Numeric, 4, 3}}, TableLevel::Dbase3, false},
        {"none", {}, TableLevel::Dbase3, false},
    };
    for (const auto& c : cases) {
        DbError error;
        const bool ok = createTable(dir.FilePath(QString::fromLatin1(c.name)), c.fields, c.level, &error);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error.message.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error.category, DbCatData) << c.name;
            EXPECT_EQ(error.subCode, DbDataDefinition) << c.name;
            // The definition is checked before anything is left on disk, so a refused table must
            // not exist afterwards.
            EXPECT_FALSE(tableExists(dir.FilePath(QString::fromLatin1(c.name)))) << c.name;
        }
    }
    DbError error;
    // Just the message matters here: it has to state the limit of 128 fields, so that the user
    // knows what to reduce.
    createTable(dir.FilePath(QStringLiteral("x")), many(129, 1), TableLevel::Dbase3, &error);
    EXPECT_TRUE(error.message.contains(QStringLiteral("128"))) << error.message.toStdString();
    DbfTable t;
    ASSERT_TRUE(t.open(dir.FilePath(QStringLiteral("long7"))));
    // Level 7 takes the long name but stores it in capitals, whatever case the definition used.
    EXPECT_EQ(t.field(0).name, QStringLiteral("ANZKINETICWINDOWS"));
    EXPECT_EQ(t.level(), TableLevel::Dbase7);
}
