// The journal's lines when a write or a flush of one fails: a line written but not flushed stays and the next one
// chains to it, a line not written is taken back; either way the journal reads whole afterwards.
#include "data/testruns/ChangeJournal.h"

#include "data/testruns/RunRecordChange.h"
#include "platform/FileFailureHook.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

TEST(ChangeJournal, LinesAfterAFailedWriteOrFlushStillVerify)
{
    const struct {
        const char* name;
        FileCall call;
        QList<QByteArray> verbs; // the lines the journal holds afterwards
    } cases[] = {
        {"flush", FileCall::Fsync, {"begin", "image", "after"}},
        {"write", FileCall::Write, {"begin", "after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOpening opening;
        const TRunRecordNames names;
        const QString folder = opening.Installation().Native(QStringLiteral("Users/Operator1/Data"));
        TDatabaseBusySection busy;
        ASSERT_TRUE(busy.Held());
        TChangeJournal journal(folder, names.Table, kOpeningRunPath);
        QString why;
        ASSERT_TRUE(journal.Begin("change", 3, QStringLiteral("the comment"), busy, &why)) << why.toStdString();
        {
            ScopedFileFailure failure(c.call, 1, EIO, journal.Path());
            EXPECT_FALSE(journal.AddRecord("image", 3));
            EXPECT_TRUE(failure.fired());
        }
        EXPECT_TRUE(journal.Add("after", {"3"}));
        journal.Leave();

        TChangeJournal reader(folder, names.Table, kOpeningRunPath);
        QList<TJournalEntry> entries;
        ASSERT_EQ(reader.Adopt(std::chrono::milliseconds(0), &entries, &why), TChangeJournal::rrRead)
            << why.toStdString();
        QList<QByteArray> verbs;
        for (const TJournalEntry& e : entries)
            verbs << e.Verb;
        EXPECT_EQ(verbs, c.verbs);
        reader.Leave();
    }
}

} // namespace
} // namespace kivo::test
