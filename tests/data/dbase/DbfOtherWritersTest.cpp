// Tables as other dBASE writers leave them: more fields than our writer allows, names outside ASCII.
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfTable.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::dbase;

namespace {

constexpr int kWideFields = 260;
constexpr int kWideRecords = 3;

QByteArray memoText(int record, int field)
{
    return QStringLiteral("record %1 field %2").arg(record).arg(field).toLatin1();
}

// 260 fields; memos in fields 0 and 256 (where a key of record and field packed into one number mixes records up),
// one-character fields between them.
QString writeWideTable(const test::TempDir& dir)
{
    QList<test::RawField> fields;
    for (int f = 0; f < kWideFields; ++f) {
        const bool memo = f == 0 || f == 256;
        fields.append({"F" + QByteArray::number(f), memo ? 'M' : 'C', memo ? 10 : 1});
    }
    QList<QByteArray> texts;
    for (int r = 0; r < kWideRecords; ++r)
        texts << memoText(r, 0) << memoText(r, 256);
    QList<QByteArray> blocks;
    test::writeFile(dir.FilePath(QStringLiteral("WIDE.DBT")), test::rawMemoFile(texts, &blocks));
    QList<QList<QByteArray>> records;
    for (int r = 0; r < kWideRecords; ++r) {
        QList<QByteArray> values(kWideFields, QByteArray("x"));
        values[0] = blocks[2 * r];
        values[256] = blocks[2 * r + 1];
        records.append(values);
    }
    const QString path = dir.FilePath(QStringLiteral("WIDE.DBF"));
    test::writeFile(path, test::rawTable(fields, records));
    return path;
}

} // namespace

TEST(DbfOtherWriters, EveryRecordOfAWideTableReadsItsOwnMemos)
{
    test::TempDir dir;
    const QString path = writeWideTable(dir);
    DbfTable t;
    ASSERT_TRUE(t.open(path)) << t.error().message.toStdString();
    ASSERT_EQ(t.fieldCount(), kWideFields);
    // Field 256 first, so that its text is cached before field 0 of the next record is asked for; then back again.
    for (int pass = 0; pass < 2; ++pass) {
        for (bool more = pass == 0 ? t.first() : t.last(); more; more = pass == 0 ? t.next() : t.prior()) {
            const int r = int(t.recordIndex());
            EXPECT_EQ(t.text(256), QString::fromLatin1(memoText(r, 256))) << "pass " << pass;
            EXPECT_EQ(t.text(0), QString::fromLatin1(memoText(r, 0))) << "pass " << pass;
        }
    }
    EXPECT_EQ(t.memoReadCount(), 2u * kWideRecords);
}

TEST(DbfOtherWriters, CachedMemoChangesOfAWideTableReachTheirOwnRecord)
{
    test::TempDir dir;
    const QString path = writeWideTable(dir);
    {
        DbfTable t;
        ASSERT_TRUE(t.open(path, OpenMode::ReadWrite)) << t.error().message.toStdString();
        ASSERT_TRUE(t.startTransaction());
        ASSERT_TRUE(t.edit());
        ASSERT_TRUE(t.setText(256, QStringLiteral("changed 0/256")));
        ASSERT_TRUE(t.post());
        ASSERT_TRUE(t.append());
        ASSERT_TRUE(t.setText(0, QStringLiteral("new 3/0")));
        ASSERT_TRUE(t.setText(256, QStringLiteral("new 3/256")));
        ASSERT_TRUE(t.post());
        ASSERT_TRUE(t.commit()) << t.error().message.toStdString();
    }
    DbfTable t;
    ASSERT_TRUE(t.open(path));
    QStringList texts;
    for (bool more = t.first(); more; more = t.next())
        texts << t.text(0) << t.text(256);
    EXPECT_EQ(texts,
        QStringList({"record 0 field 0", "changed 0/256", "record 1 field 0", "record 1 field 256", "record 2 field 0",
            "record 2 field 256", "new 3/0", "new 3/256"}));
}

TEST(DbfOtherWriters, FieldNamesAreFoundAsStoredAndSurvivePackByteForByte)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("NAMES.DBF"));
    // CP-1252: "MAß", "µG", "€UR", and a lower-case ASCII name.
    const QList<test::RawField> fields {
        {"MA\xDF", 'C', 4}, {"\xB5G", 'C', 4}, {"\x80UR", 'C', 4}, {"Nr", 'C', 2}, {"MASS", 'C', 5}};
    test::writeFile(
        path, test::rawTable(fields, {{"ss", "mu", "euro", "1", "plain"}, {"ss2", "mu2", "eur2", "2", "pl2"}}));
    const QByteArray before = test::readFile(path);

    auto check = [&](const char* when) {
        DbfTable t;
        ASSERT_TRUE(t.open(path, OpenMode::ReadOnly, QStringLiteral("NR = '1'"))) << t.error().message.toStdString();
        const struct {
            const char* name; // UTF-8
            int index;
        } lookups[] = {
            {"MAß", 0},
            {"maß", 0},
            {"µG", 1},
            {"µg", 1},
            {"€UR", 2},
            {"€ur", 2},
            {"NR", 3},
            {"nr", 3},
            {"MASS", 4},
            {"mass", 4},
            {"ΜG", -1}, // Greek capital mu: what upper-casing "µ" by Unicode rules gives
            {"MASS ", -1},
        };
        for (const auto& l : lookups)
            EXPECT_EQ(t.fieldIndex(QString::fromUtf8(l.name)), l.index) << when << ": " << l.name;
        EXPECT_EQ(t.field(0).name, QString::fromUtf8("MAß")) << when;
        EXPECT_EQ(t.field(2).name, QString::fromUtf8("€UR")) << when;
        EXPECT_EQ(t.field(3).name, QStringLiteral("Nr")) << when;
        ASSERT_EQ(t.recordCount(), 1) << when;
        EXPECT_EQ(t.text(QString::fromUtf8("maß")), QStringLiteral("ss")) << when;
        EXPECT_EQ(t.text(QStringLiteral("MASS")), QStringLiteral("plain")) << when;
        EXPECT_EQ(t.text(QString::fromUtf8("€UR")), QStringLiteral("euro")) << when;
    };
    check("as written");

    {
        DbfTable t;
        ASSERT_TRUE(t.open(path, OpenMode::ReadWrite));
        ASSERT_TRUE(t.last());
        ASSERT_TRUE(t.deleteRecord());
    }
    DbError error;
    ASSERT_TRUE(packTable(path, &error)) << error.message.toStdString();
    const QByteArray after = test::readFile(path);
    ASSERT_GE(after.size(), 32 + 32 * fields.size());
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(after.mid(32 + 32 * i, 11), before.mid(32 + 32 * i, 11)) << "descriptor " << i;
    check("after pack");
}
