// Damaged files give a clear error in the error record: never a crash, never a silent wrong value.
#include "data/dbase/DbfTable.h"
#include "data/dbase/Select.h"
#include "platform/FileFailureHook.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tests/support/FifoWatchdog.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>

using namespace kivo;
using namespace kivo::dbase;

namespace {

// SAMPLE.DBF: header 257 bytes, records of 64 bytes; fields NR@1, NAME@7, CH@27, KF@29, USED@45, DAY@46, AUDIT@54.
constexpr int kDamageHeader = 257;

void patch(QByteArray& bytes, int at, const QByteArray& with)
{
    bytes.replace(at, with.size(), with);
}

} // namespace

TEST(DbfDamage, DamagedHeadersFailTheOpen)
{
    const struct {
        const char* name;
        std::function<void(QByteArray& dbf, QByteArray& dbt)> damage;
        const char* phrase;
    } cases[] = {
        {"empty file", [](QByteArray& f, QByteArray&) { f.clear(); }, "truncated header"},
        {"truncated header", [](QByteArray& f, QByteArray&) { f.truncate(10); }, "truncated header"},
        {"header longer than the file", [](QByteArray& f, QByteArray&) { patch(f, 8, QByteArray("\xFF\x7F", 2)); },
            "truncated header"},
        {"cut inside the descriptors", [](QByteArray& f, QByteArray&) { f.truncate(100); }, "truncated header"},
        {"wrong record length", [](QByteArray& f, QByteArray&) { patch(f, 10, QByteArray("\x41\x00", 2)); },
            "wrong record length"},
        {"unknown field type", [](QByteArray& f, QByteArray&) { patch(f, 32 + 32 + 11, "X"); },
            "unsupported field type 'X' of field NAME"},
        {"unsupported version", [](QByteArray& f, QByteArray&) { f[0] = 0x30; }, "unsupported version"},
        {"fewer records than counted", [](QByteArray& f, QByteArray&) { patch(f, 4, QByteArray("\xE8\x03\0\0", 4)); },
            "shorter than its 1000 records"},
        {"descriptors without end mark", [](QByteArray& f, QByteArray&) { f[kDamageHeader - 1] = ' '; }, "descriptors"},
        {"descriptors filling the header without end mark",
            [](QByteArray& f, QByteArray&) {
                f.remove(kDamageHeader - 1, 1);
                patch(f, 8, QByteArray("\x00\x01", 2));
            },
            "descriptors without end mark"},
        {"bad length of a logical field", [](QByteArray& f, QByteArray&) { f[32 + 4 * 32 + 16] = 2; },
            "length of field USED"},
        {"memo file missing", [](QByteArray&, QByteArray& m) { m = QByteArray("gone"); }, "memo file"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const QString path = test::writeSampleTable(dir.Path());
        QByteArray dbf = test::readFile(path);
        QByteArray dbt = test::readFile(dir.FilePath(QStringLiteral("SAMPLE.DBT")));
        c.damage(dbf, dbt);
        test::writeFile(path, dbf);
        if (dbt == "gone")
            QFile::remove(dir.FilePath(QStringLiteral("SAMPLE.DBT")));
        DbfTable t;
        EXPECT_FALSE(t.open(path)) << c.name;
        EXPECT_FALSE(t.isOpen());
        EXPECT_EQ(t.error().category, DbCatFile) << c.name;
        EXPECT_EQ(t.error().subCode, DbFileDamaged) << c.name;
        EXPECT_TRUE(t.error().message.contains(QLatin1String(c.phrase)))
            << c.name << ": " << t.error().message.toStdString();
        auto q = runQuery(dir.Path(), QStringLiteral("Select * from SAMPLE"));
        EXPECT_FALSE(q->isOpen()) << c.name;
        EXPECT_EQ(q->error().subCode, DbFileDamaged) << c.name;
    }
}

// A FIFO in place of the table or of its memo file fails the open at once, named as what it is; the open never
// waits for a writer.
TEST(DbfDamage, AFifoInPlaceOfTheTableOrItsMemoFailsTheOpen)
{
    for (const char* replaced : {"SAMPLE.DBF", "SAMPLE.DBT"})
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            SCOPED_TRACE(replaced);
            test::TempDir dir;
            const QString path = test::writeSampleTable(dir.Path());
            const QString fifo = dir.FilePath(QLatin1String(replaced));
            ASSERT_TRUE(QFile::remove(fifo));
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            test::FifoWatchdog watchdog(fifo, std::chrono::seconds(20));
            DbfTable t;
            EXPECT_FALSE(t.open(path, mode));
            EXPECT_FALSE(watchdog.Fired());
            EXPECT_EQ(t.error().category, DbCatFile);
            EXPECT_TRUE(t.error().message.contains(fifo + QStringLiteral(": not a regular file")))
                << t.error().message.toStdString();
        }
}

TEST(DbfDamage, DamagedValuesAreReportedWhereTheyAreRead)
{
    const struct {
        const char* name;
        int at;
        QByteArray bytes;
        const char* field;
        quint8 category, sub;
    } cases[] = {
        {"bad number", 1, "  1x2 ", "NR", DbCatData, DbDataBadValue},
        {"starred number", 29, "****************", "KF", DbCatData, DbDataBadValue},
        {"bad date", 46, "2024AB05", "DAY", DbCatData, DbDataBadValue},
        {"bad logical", 45, "X", "USED", DbCatData, DbDataBadValue},
        {"memo pointer past the end", 54, "     99999", "AUDIT", DbCatFile, DbFileDamaged},
        {"memo pointer no number", 54, "  abc     ", "AUDIT", DbCatFile, DbFileDamaged},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const QString path = test::writeSampleTable(dir.Path());
        QByteArray dbf = test::readFile(path);
        patch(dbf, kDamageHeader + c.at, c.bytes);
        test::writeFile(path, dbf);
        DbfTable t;
        ASSERT_TRUE(t.open(path)) << c.name;
        bool ok = true;
        EXPECT_EQ(t.text(QString::fromLatin1(c.field), &ok), QString()) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(t.error().category, c.category) << c.name;
        EXPECT_EQ(t.error().subCode, c.sub) << c.name;
        EXPECT_TRUE(t.error().message.contains(QLatin1String(c.field)))
            << c.name << ": " << t.error().message.toStdString();
        ok = true;
        t.number(QString::fromLatin1(c.field), &ok);
        EXPECT_FALSE(ok) << c.name;
        // The rest of the table stays readable.
        EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Alpha"));
        ASSERT_TRUE(t.next());
        EXPECT_EQ(t.text(QStringLiteral("NR")), QStringLiteral("2"));
    }
}

TEST(DbfDamage, MemoTextWithoutEndMark)
{
    test::TempDir dir;
    const QString path = test::writeSampleTable(dir.Path());
    const QString memo = dir.FilePath(QStringLiteral("SAMPLE.DBT"));
    QByteArray dbt = test::readFile(memo);
    test::writeFile(memo, dbt.left(512 + 5)); // the first text, cut before its end mark
    DbfTable t;
    ASSERT_TRUE(t.open(path));
    bool ok = true;
    EXPECT_EQ(t.text(QStringLiteral("AUDIT"), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.error().subCode, DbFileDamaged);
    EXPECT_TRUE(t.error().message.contains(QLatin1String("no end mark"))) << t.error().message.toStdString();
}

TEST(DbfDamage, MemoWithoutEndMarkIsReadOnceAndItsDamageRemembered)
{
    test::TempDir dir;
    const QString path = test::writeSampleTable(dir.Path());
    const QString memo = dir.FilePath(QStringLiteral("SAMPLE.DBT"));
    // Gamma's text, the last one, loses its end mark and runs on into 64 MB without one (a sparse file).
    QByteArray dbt = test::readFile(memo);
    const qsizetype mark = dbt.lastIndexOf("\x1A\x1A");
    ASSERT_GT(mark, 1024);
    dbt.replace(mark, 2, "xx");
    test::writeFile(memo, dbt);
    ASSERT_TRUE(QFile::resize(memo, 64 * 1024 * 1024));

    DbfTable t;
    ASSERT_TRUE(t.open(path));
    ASSERT_TRUE(t.moveTo(2));
    ASSERT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Gamma"));
    ScopedFileFailure reads(FileCall::Read, std::numeric_limits<int>::max(), EIO, memo);
    int readsOfTheDamagedText = 0;
    for (int access = 1; access <= 3; ++access) {
        bool ok = true;
        EXPECT_EQ(t.text(QStringLiteral("AUDIT"), &ok), QString()) << access;
        EXPECT_FALSE(ok) << access;
        EXPECT_EQ(t.error().category, DbCatFile) << access;
        EXPECT_EQ(t.error().subCode, DbFileDamaged) << access;
        EXPECT_TRUE(t.error().message.contains(QLatin1String("no end mark"))) << t.error().message.toStdString();
        if (access == 1)
            readsOfTheDamagedText = reads.calls();
        EXPECT_EQ(reads.calls(), readsOfTheDamagedText) << access;
        EXPECT_EQ(t.memoReadCount(), 1u) << access;
    }
    EXPECT_GT(readsOfTheDamagedText, 0);
    // Other texts still read; moving away and back answers the damage from memory.
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.text(QStringLiteral("AUDIT")), QStringLiteral("line1\r\nline2"));
    ASSERT_TRUE(t.moveTo(2));
    bool ok = true;
    t.text(QStringLiteral("AUDIT"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.memoReadCount(), 2u);
    EXPECT_EQ(reads.calls(), readsOfTheDamagedText + 1);
}
