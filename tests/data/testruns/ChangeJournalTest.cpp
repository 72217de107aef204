// The journal's lines when a write or a flush of one fails: a line written but not flushed stays and the next one
// chains to it, a line not written is taken back; either way the journal reads whole afterwards.
#include "data/testruns/ChangeJournal.h"

#include "core/users/InstallationKey.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/RunRecordChange.h"
#include "platform/FileFailureHook.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sodium.h>

#include <utility>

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

// A journal an earlier version wrote, bound only to the state file that came with it, is read far enough to be told
// apart and refused, kept as it is, with what the user can do; the runs stay as they are.
TEST(ChangeJournal, JournalOfAnEarlierVersionIsRefusedAndKept)
{
    ReaderOpening opening;
    const TRunRecordNames names;
    const QString folder = opening.Installation().Native(QStringLiteral("Users/Operator1/Data"));
    const TInstallationKey key = TInstallationKey::Load();
    ASSERT_TRUE(key.IsValid());
    ASSERT_GE(sodium_init(), 0);
    const QByteArray tag = "KIVO-JNL/2";
    const QByteArray binding = tag + ' ' + kOpeningRunPath.toUpper().toUtf8() + '|' + names.Table.toUpper().toUtf8();
    const QByteArray token(32, 'a');
    const QByteArray payload = "begin change 3 the%20comment - " + token;
    const QByteArray message = tag + '\n' + binding + '\n' + payload;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(
        mac, reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()), key.Data());
    const QByteArray journal
        = QByteArray(reinterpret_cast<const char*>(mac), sizeof mac).toHex() + ' ' + payload + '\n';
    const QString path = QDir(folder).filePath(TChangeJournal::FileName(names.Table));
    const QString state = QDir(folder).filePath(TChangeJournal::StateFileName(names.Table));
    for (const auto& [file, bytes] : {std::pair {path, journal}, std::pair {state, token + '\n'}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const QByteArray table = ReadAll(opening.DataTable(names.Table));

    QString why;
    EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("written by an earlier version of Kivo"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String("move the file out of the folder"))) << why.toStdString();
    EXPECT_EQ(ReadAll(path), journal);
    EXPECT_EQ(ReadAll(opening.DataTable(names.Table)), table);
}

} // namespace
} // namespace kivo::test
