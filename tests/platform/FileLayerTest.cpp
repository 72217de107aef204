#include "platform/AtomicFile.h"
#include "platform/FileFailureHook.h"
#include "platform/FileLock.h"
#include "platform/PosixIo.h"
#include "tests/support/FifoWatchdog.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString& path)
{
    QByteArray bytes;
    io::readFile(path, &bytes);
    return bytes;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Every kind of call can be made to fail on its nth occurrence, with the error asked for; the others go through.
TEST(FileFailureHook, FailsTheNthCallOfAKind)
{
    test::TempDir dir;
    const QString a = dir.WriteFile(QStringLiteral("a"), "abc");
    const QString b = dir.WriteFile(QStringLiteral("b"), "xyz");
    io::File held;
    ASSERT_TRUE(held.open(a, O_RDWR));
    ASSERT_EQ(held.lock(0, 0, false, 0ms), io::LockResult::Locked);

    // One call of its kind each time; false with the error number when it failed.
    using Call = std::function<bool(int step, int* error)>;
    auto onFile = [&](int flags, std::function<bool(io::File&)> what) {
        return [=](int, int* error) {
            io::File f;
            if (!f.open(a, flags)) {
                *error = f.error();
                return false;
            }
            const bool ok = what(f);
            *error = f.error();
            return ok;
        };
    };
    struct Case {
        FileCall call;
        Call run;
    };
    const Case cases[] = {
        {FileCall::Open,
            [&](int, int* error) {
                io::File f;
                const bool ok = f.open(a, O_RDONLY);
                *error = f.error();
                return ok;
            }},
        {FileCall::Read,
            onFile(O_RDONLY,
                [](io::File& f) {
                    char c[3];
                    return f.readAt(0, c, 3);
                })},
        {FileCall::Write, onFile(O_RDWR, [](io::File& f) { return f.writeAt(0, "abc", 3); })},
        {FileCall::Fsync, onFile(O_RDWR, [](io::File& f) { return f.sync(); })},
        {FileCall::Rename,
            [&](int step, int* error) {
                const QString from = dir.WriteFile(QStringLiteral("r%1").arg(step), "r");
                const bool ok = io::renameFile(from, from + QStringLiteral(".moved"));
                *error = errno;
                return ok;
            }},
        {FileCall::Unlink,
            [&](int step, int* error) {
                const QString victim = dir.WriteFile(QStringLiteral("v%1").arg(step), "v");
                const bool ok = io::removeFile(victim);
                *error = errno;
                return ok;
            }},
        {FileCall::Lock, onFile(O_RDONLY, [](io::File& f) { return f.lock(0, 0, false) == io::LockResult::Locked; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fileCallName(c.call));
        const ScopedFileFailure failure(c.call, 2, ENOSPC);
        for (int step = 1; step <= 3; ++step) {
            int error = 0;
            const bool ok = c.run(step, &error);
            EXPECT_EQ(ok, step != 2) << "call " << step;
            if (step == 2) {
                EXPECT_EQ(error, ENOSPC);
            }
        }
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(failure.calls(), 3);
    }
    EXPECT_EQ(readAll(a), "abc");
    EXPECT_EQ(readAll(b), "xyz");

    // Only the file named counts; a busy lock is reported at once as busy.
    {
        const ScopedFileFailure failure(FileCall::Unlink, 1, EROFS, b);
        EXPECT_TRUE(io::removeFile(dir.WriteFile(QStringLiteral("other"), "o")));
        EXPECT_FALSE(io::removeFile(dir.FilePath(QStringLiteral("./b"))));
        EXPECT_EQ(errno, EROFS);
        EXPECT_EQ(failure.calls(), 1);
    }
    {
        const ScopedFileFailure failure(FileCall::Lock, 1, EAGAIN);
        QElapsedTimer clock;
        clock.start();
        const TFileLock lock(dir.FilePath(QStringLiteral("l.lock")), 60000);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_LT(clock.elapsed(), 60000);
    }
    EXPECT_TRUE(QFile::exists(b));
}

// The nth call that changes a file fails, of whatever kind, once or with every later changing call (a full disk);
// reads and opens go through and are not counted.
TEST(FileFailureHook, FailsTheNthChangingCallOnceOrFromThenOn)
{
    for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(fromThenOn);
        test::TempDir dir;
        const QString a = dir.WriteFile(QStringLiteral("a"), "abc");
        QList<bool> done;
        int error = 0;
        {
            const ScopedChangeFailure failure(2, ENOSPC, fromThenOn);
            io::File f;
            ASSERT_TRUE(f.open(a, O_RDWR));
            char c[3];
            ASSERT_TRUE(f.readAt(0, c, 3));
            done << f.writeAt(0, "x", 1);
            done << f.sync();
            error = f.error();
            done << io::renameFile(a, a + QStringLiteral(".b"));
            done << f.writeAt(1, "y", 1);
            EXPECT_TRUE(failure.fired());
            EXPECT_EQ(failure.calls(), 4);
        }
        EXPECT_EQ(error, ENOSPC);
        EXPECT_EQ(done, (QList<bool> {true, false, !fromThenOn, !fromThenOn}));
        EXPECT_TRUE(io::removeFile(fromThenOn ? a : a + QStringLiteral(".b")));
    }
}

// A kill armed with nothing to kill at counts the changing calls and, when it records, names each: the file layer's
// by kind and file, one from outside the layer as its caller described it; reads are not counted.
TEST(FileFailureHook, KillCountsAndNamesTheChangingCalls)
{
    test::TempDir dir;
    const QString a = dir.WriteFile(QStringLiteral("a"), "abc");
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record);
        const ScopedFileKill kill(0, record);
        io::File f;
        ASSERT_TRUE(f.open(a, O_RDWR));
        char c[3];
        ASSERT_TRUE(f.readAt(0, c, 3));
        ASSERT_TRUE(f.writeAt(0, "x", 1));
        ASSERT_TRUE(f.sync());
        EXPECT_EQ(fileKillRecords(), record);
        countFileKillPoint("lib:unlink b");
        EXPECT_EQ(kill.calls(), 3);
        const std::vector<std::string> named = {"write a", "fsync a", "lib:unlink b"};
        EXPECT_EQ(kill.recordedCalls(), record ? named : std::vector<std::string> {});
    }
}

// A lock wait ends after its time, not before, when the holder never lets go; it gets the lock as soon as the
// holder lets go within that time.
TEST(FileLayerLocks, WaitsEndByDeadline)
{
    test::TempDir dir;
    const QString path = dir.WriteFile(QStringLiteral("data"), "0123456789");
    io::File holder;
    ASSERT_TRUE(holder.open(path, O_RDWR));
    ASSERT_EQ(holder.lock(0, 4, true, 0ms), io::LockResult::Locked);

    struct Case {
        const char* what;
        std::function<bool()> wait; // true when it got the lock
    };
    const Case cases[] = {
        {"a shared lock on the held bytes",
            [&] {
                io::File f;
                return f.open(path, O_RDONLY) && f.lock(2, 1, false) == io::LockResult::Locked;
            }},
        {"a lock file",
            [&] {
                const TFileLock lock(path);
                EXPECT_TRUE(lock.isLocked() || lock.errorText().contains(QLatin1String("stayed locked")))
                    << lock.errorText().toStdString();
                return lock.isLocked();
            }},
    };
    const io::ScopedLockWait wait(300ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(c.wait());
        EXPECT_GE(clock.elapsed(), 300);
    }
    // Bytes outside the held range are free at once.
    io::File other;
    ASSERT_TRUE(other.open(path, O_RDWR));
    EXPECT_EQ(other.lock(4, 2, true, 0ms), io::LockResult::Locked);

    const io::ScopedLockWait longWait(60s);
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        holder.unlock(0, 4);
    });
    EXPECT_EQ(other.lock(0, 4, true), io::LockResult::Locked);
    release.join();
}

// A temporary file that a killed writer left is removed by the next write of its target, or for the whole folder;
// one that a live writer holds stays, and so do names of other patterns.
TEST(AtomicFileTest, StaleTemporaryFilesAreRemoved)
{
    test::TempDir dir;
    const QString target = dir.WriteFile(QStringLiteral("doc.xml"), "old");
    for (const char* name : {".doc.xml.ab12CD", ".doc.xml.Zz9999", ".other.txt.q1w2e3", ".doc.xml.abc",
             ".doc.xml.ab-12C", "doc.xml.abcdef", ".doc.xml.bak"})
        dir.WriteFile(QLatin1String(name), "left");
    io::File live; // a writer that is still at work
    ASSERT_TRUE(live.open(dir.FilePath(QStringLiteral(".doc.xml.Zz9999")), O_RDWR));
    ASSERT_EQ(live.lock(0, 0, true, 0ms), io::LockResult::Locked);

    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(entries(dir.Path()),
        QStringList({".doc.xml.Zz9999", ".doc.xml.ab-12C", ".doc.xml.abc", ".doc.xml.bak", ".other.txt.q1w2e3",
            "doc.xml", "doc.xml.abcdef"}));

    RemoveStaleTempFiles(dir.Path());
    EXPECT_EQ(entries(dir.Path()),
        QStringList(
            {".doc.xml.Zz9999", ".doc.xml.ab-12C", ".doc.xml.abc", ".doc.xml.bak", "doc.xml", "doc.xml.abcdef"}));
    live.close();
    RemoveStaleTempFiles(dir.Path());
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral(".doc.xml.Zz9999"))));
}

// A read-only file is not replaced, by a user the system lets write everything neither: the write is refused with
// the reason, the file and the folder stay as they were. Writable files keep their permissions; the longest name
// the write takes fits its temporary file.
TEST(AtomicFileTest, ReadOnlyFilesAreRefused)
{
    test::TempDir dir;
    const QString target = dir.WriteFile(QStringLiteral("export.csv"), "kept");
    for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0000)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("read-only"))) << error.toStdString();
        EXPECT_FALSE(CopyFileAtomically(target, target, -1, &error));
        if (mode & 0400) {
            EXPECT_EQ(readAll(target), "kept");
        }
        EXPECT_EQ(entries(dir.Path()), QStringList {QStringLiteral("export.csv")});
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(target), "new");
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString longest = dir.FilePath(QString(MaxAtomicFileNameBytes, QLatin1Char('n')));
    EXPECT_TRUE(WriteFileAtomically(longest, "fits", &error)) << error.toStdString();
    EXPECT_FALSE(WriteFileAtomically(longest + QLatin1Char('n'), "too long", &error));
}

// A FIFO, a device or a folder in place of a file is refused at once: the open of a FIFO never waits for a writer.
TEST(FileLayerRegularFiles, OnlyRegularFilesAreOpenedAndAFifoNeverHoldsTheOpen)
{
    test::TempDir dir;
    const QString fifo = dir.FilePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString regular = dir.WriteFile(QStringLiteral("regular"), "bytes");
    test::FifoWatchdog watchdog(fifo, 20s);
    for (const QString& path : {fifo, dir.Path(), QStringLiteral("/dev/null")})
        for (int flags : {O_RDONLY, O_RDWR}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(path).arg(flags).toStdString());
            io::File f;
            EXPECT_FALSE(f.openRegular(path, flags));
            EXPECT_FALSE(f.isOpen());
            if (path == fifo || flags == O_RDONLY) {
                EXPECT_EQ(f.error(), io::NotARegularFile);
                EXPECT_EQ(f.errorText(), QStringLiteral("not a regular file"));
            }
            QByteArray bytes = "old";
            QString error;
            EXPECT_FALSE(io::readFile(path, &bytes, &error));
            EXPECT_TRUE(bytes.isEmpty());
            EXPECT_TRUE(error.endsWith(QStringLiteral(": not a regular file"))) << error.toStdString();
        }
    EXPECT_FALSE(watchdog.Fired());
    io::File f;
    ASSERT_TRUE(f.openRegular(regular, O_RDWR));
    EXPECT_EQ(::fcntl(f.handle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(readAll(regular), "bytes");
}
