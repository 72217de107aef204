#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfTable.h"
#include "platform/PosixIo.h"
#include "tests/data/dbase/DbaseFixtures.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fcntl.h>

using namespace kivo;
using namespace kivo::dbase;

namespace {

constexpr int kRecords = 150;

void createRunTable(const QString& path)
{
    DbError error;
    ASSERT_TRUE(createTable(path,
        {{QStringLiteral("NR"), FieldType::Numeric, 6, 0}, {QStringLiteral("NAME"), FieldType::Character, 10, 0},
            {QStringLiteral("NOTE"), FieldType::Memo, 10, 0}},
        TableLevel::Dbase3, &error))
        << error.message.toStdString();
}

// Watches the table grow to `target` records; every record it sees must be whole, memo included.
void watchAppends(const QString& path, int target)
{
    DbfTable t;
    ASSERT_TRUE(t.open(path)) << t.error().message.toStdString();
    QElapsedTimer clock;
    clock.start();
    qint64 checked = 0;
    int rounds = 0;
    while (checked < target && clock.elapsed() < 60000) {
        if (++rounds % 10 == 0) { // a fresh open in the middle of the appends, too
            DbfTable fresh;
            ASSERT_TRUE(fresh.open(path)) << fresh.error().message.toStdString();
            ASSERT_GE(fresh.recordCount(), checked);
        }
        ASSERT_TRUE(t.refresh()) << t.error().message.toStdString();
        ASSERT_GE(t.recordCount(), checked);
        for (qint64 i = checked; i < t.recordCount(); ++i) {
            ASSERT_TRUE(t.moveTo(i));
            ASSERT_EQ(t.integer(QStringLiteral("NR")), i + 1);
            ASSERT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Row %1").arg(i + 1));
            ASSERT_EQ(t.text(QStringLiteral("NOTE")), QStringLiteral("memo of row %1").arg(i + 1).repeated(20))
                << t.error().message.toStdString();
        }
        checked = t.recordCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(checked, target);
}

} // namespace

// Runs only as a child process of ProcessesAndThreadsReadWhileOneAppends.
TEST(DbfConcurrency, ReaderChild)
{
    const QString path = qEnvironmentVariable("KIVO_DBASE_READER_TABLE");
    if (path.isEmpty())
        GTEST_SKIP() << "child of DbfConcurrency.ProcessesAndThreadsReadWhileOneAppends";
    watchAppends(path, qEnvironmentVariableIntValue("KIVO_DBASE_READER_TARGET"));
}

TEST(DbfConcurrency, ProcessesAndThreadsReadWhileOneAppends)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("TESTRUN"));
    createRunTable(path);

    QList<QProcess*> children;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIVO_DBASE_READER_TABLE"), path);
        env.insert(QStringLiteral("KIVO_DBASE_READER_TARGET"), QString::number(kRecords));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbfConcurrency.ReaderChild")});
        ASSERT_TRUE(p->waitForStarted());
        children.append(p);
    }
    std::thread reader([&] { watchAppends(path, kRecords); });

    DbfTable writer;
    ASSERT_TRUE(writer.open(path, OpenMode::ReadWrite));
    for (int i = 1; i <= kRecords; ++i) {
        ASSERT_TRUE(writer.append());
        writer.setNumber(QStringLiteral("NR"), i);
        writer.setText(QStringLiteral("NAME"), QStringLiteral("Row %1").arg(i));
        writer.setText(QStringLiteral("NOTE"), QStringLiteral("memo of row %1").arg(i).repeated(20));
        ASSERT_TRUE(writer.post()) << writer.error().message.toStdString();
    }
    reader.join();
    for (QProcess* p : children) {
        EXPECT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        const QByteArray output = p->readAll();
        EXPECT_EQ(p->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        delete p;
    }
}

TEST(DbfConcurrency, ExclusiveOpensAndTwoWriters)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("RUNS"));
    createRunTable(path);
    test::ShortLockWait quick;
    {
        DbfTable reader;
        ASSERT_TRUE(reader.open(path));
        DbfTable exclusive;
        EXPECT_FALSE(exclusive.open(path, OpenMode::Exclusive));
        EXPECT_EQ(exclusive.error().category, DbCatFile);
        EXPECT_EQ(exclusive.error().subCode, DbFileLocked);
    }
    {
        DbfTable exclusive;
        ASSERT_TRUE(exclusive.open(path, OpenMode::Exclusive));
        DbfTable reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_EQ(reader.error().subCode, DbFileLocked);
        std::thread other([&] {
            DbfTable t;
            EXPECT_FALSE(t.open(path));
        });
        other.join();
    }
    // Two writers append in turn; each sees the other's records after its own append.
    DbfTable a, b;
    ASSERT_TRUE(a.open(path, OpenMode::ReadWrite));
    ASSERT_TRUE(b.open(path, OpenMode::ReadWrite));
    for (int i = 1; i <= 4; ++i) {
        DbfTable& w = i % 2 ? a : b;
        ASSERT_TRUE(w.append());
        w.setNumber(QStringLiteral("NR"), i);
        ASSERT_TRUE(w.post());
    }
    EXPECT_EQ(b.recordCount(), 4);
    EXPECT_EQ(a.recordCount(), 3); // a has not refreshed since its last append
    ASSERT_TRUE(a.refresh());
    QStringList nrs;
    for (bool more = a.first(); more; more = a.next())
        nrs << a.text(QStringLiteral("NR"));
    EXPECT_EQ(nrs, QStringList({"1", "2", "3", "4"}));
}

// A holder that never lets go: every wait ends with 33/4 after the deadline, not before, and succeeds once the
// holder lets go.
TEST(DbfConcurrency, LockWaitsEndWithInUseAfterTheDeadline)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("RUNS"));
    createRunTable(path);
    const QString dbf = dir.FilePath(QStringLiteral("RUNS.DBF"));
    const QString dbt = dir.FilePath(QStringLiteral("RUNS.DBT"));
    DbfTable writer;
    ASSERT_TRUE(writer.open(path, OpenMode::ReadWrite));

    struct Case {
        const char* what;
        QString file;
        qint64 start;
        qint64 length;
        bool exclusive;
        std::function<DbError()> attempt;
    };
    auto append = [&](bool memo) {
        EXPECT_TRUE(writer.append());
        writer.setNumber(QStringLiteral("NR"), 1);
        if (memo)
            writer.setText(QStringLiteral("NOTE"), QStringLiteral("note"));
        const bool posted = writer.post();
        DbError e = writer.error();
        if (!posted)
            writer.cancel();
        return posted ? DbError() : e;
    };
    const Case cases[] = {
        {"a fresh open while a writer holds the header", dbf, 0, 32, true,
            [&] {
                DbfTable reader;
                reader.open(path);
                return reader.error();
            }},
        {"an append while a reader holds the header", dbf, 0, 32, false, [&] { return append(false); }},
        {"an append with a memo while another writer holds the memo file", dbt, 0, 4, true,
            [&] { return append(true); }},
        {"a pack while the table is open elsewhere", dbf, kOpenLockByte, 1, false,
            [&] {
                writer.close();
                DbError e;
                packTable(path, &e);
                EXPECT_TRUE(writer.open(path, OpenMode::ReadWrite));
                return e;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::File holder;
        ASSERT_TRUE(holder.open(c.file, O_RDWR));
        ASSERT_EQ(holder.lock(c.start, c.length, c.exclusive, std::chrono::milliseconds(0)), io::LockResult::Locked);
        {
            const io::ScopedLockWait wait(std::chrono::milliseconds(300));
            QElapsedTimer clock;
            clock.start();
            const DbError e = c.attempt();
            EXPECT_GE(clock.elapsed(), 300);
            EXPECT_EQ(e.category, DbCatFile);
            EXPECT_EQ(e.subCode, DbFileLocked);
            EXPECT_TRUE(e.message.contains(QLatin1String("in use by another user"))) << e.message.toStdString();
        }
        holder.close();
        const DbError e = c.attempt();
        EXPECT_FALSE(e.isError()) << e.message.toStdString();
    }
}
