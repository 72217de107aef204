// A writer killed at random moments: a dBASE table with memos and an appended text table keep every whole record
// and never read a torn one; a replaced text table and XML document are the old or the new file, whole, and no
// temporary file outlives the next write.
#include "core/XMLDocument.h"
#include "data/ASCIIAdapter.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfTable.h"
#include "platform/PosixIo.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include <csignal>
#include <cstdio>

using namespace kivo;

namespace {

// Each round starts a new process, so this number largely sets how long the tests take.
constexpr int kKills = 8; // per kind of write
constexpr int kFields = 40; // a text line of about 10 KB
constexpr int kRewriteRows = 3;
// The mode and the path reach the child process through these two environment variables;
// runAndKill sets them and FileKillChild.Writer reads them.
const char kModeVariable[] = "KIVO_KILL_MODE";
const char kPathVariable[] = "KIVO_KILL_PATH";

QString memoOf(int nr)
{
    // "memo of record 7;" has 17 characters, so this memo is 5100 long and spans several 512-byte
    // blocks. The number recurs throughout, so a text mixed from two records does not match.
    return QStringLiteral("memo of record %1;").arg(nr).repeated(300);
}

QString valueOf(int nr, int field)
{
    // Row 3, field 12 gives "3/12:" filled up with x to 250 characters. Row and field are both in
    // the value, so one that lands in the wrong place is noticed, and the checks can compute what
    // to expect from the row number alone.
    return QStringLiteral("%1/%2:").arg(nr).arg(field).leftJustified(250, QLatin1Char('x'));
}

QByteArray header()
{
    QStringList names {QStringLiteral("NR")};
    for (int f = 1; f <= kFields; ++f)
        names << QStringLiteral("F%1").arg(f);
    return TextTableLine(names);
}

std::unique_ptr<TASCIIDataSet> textTable(const QString& path, bool append)
{
    // Database and path are set before OpenText, which is given nothing but the append flag.
    auto ds = std::make_unique<TASCIIDataSet>();
    ds->SetDatabase(std::make_shared<TASCIIDatabase>(QStringLiteral("Kill"), QFileInfo(path).path(), atText));
    ds->SetTextPath(path);
    ds->OpenText(append);
    return ds;
}

void appendLine(const QString& path, int nr)
{
    // The table is opened anew for each line, so every call behaves like a separate writer that
    // meets whatever the one before left at the end of the file. The test also calls this itself
    // to play the next writer after a kill.
    std::unique_ptr<TASCIIDataSet> ds = textTable(path, true);
    ds->Append();
    ds->FieldByName(QStringLiteral("NR")).SetAsString(QString::number(nr));
    for (int f = 1; f <= kFields; ++f)
        ds->FieldByName(QStringLiteral("F%1").arg(f)).SetAsString(valueOf(nr, f));
    ds->Post();
}

// Each row holds one version; a rewrite sets the rows to the next version one post (one file replacement) at a time.
void rewriteToNextVersion(const QString& path)
{
    std::unique_ptr<TASCIIDataSet> ds = textTable(path, false);
    ds->First();
    // The first row is the furthest ahead after an interrupted rewrite, so the next version is
    // taken from it. Rows left at 5, 5, 4 all become 6, which also levels out the interruption.
    const int next = ds->FieldByName(QStringLiteral("NR")).AsString().toInt() + 1;
    for (; !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("NR")).SetAsString(QString::number(next));
        for (int f = 1; f <= kFields; ++f)
            ds->FieldByName(QStringLiteral("F%1").arg(f)).SetAsString(valueOf(next, f));
        ds->Post();
    }
}

bool saveDocument(const QString& path, int version)
{
    // The values consist of digits, a slash, a colon and x, so they can go into the XML without
    // escaping.
    QByteArray xml = "<Doc version=\"" + QByteArray::number(version) + "\">";
    for (int i = 1; i <= kFields; ++i)
        xml += "<Item>" + valueOf(version, i).toUtf8() + "</Item>";
    xml += "</Doc>";
    TXMLDocument doc(path);
    return doc.LoadFromText(xml) && doc.SaveToFile();
}

int documentVersion(const QString& path)
{
    // Returns the version of a document after checking that it is whole: each item must carry that
    // same version, so a mix of two versions fails. A document that does not load is recorded as a
    // test failure and gives -1.
    TXMLDocument doc(path);
    QString error;
    if (!doc.LoadFromFile(&error)) {
        ADD_FAILURE() << error.toStdString();
        return -1;
    }
    const int version = doc.DocumentElement().attribute("version").as_int(-1);
    int items = 0;
    // The counter is raised before use because fields are numbered from 1; the check after the
    // loop catches a document with too few items.
    for (pugi::xml_node item : doc.DocumentElement().children("Item"))
        EXPECT_EQ(QString::fromUtf8(item.text().get()), valueOf(version, ++items));
    EXPECT_EQ(items, kFields);
    return version;
}

QStringList tempFiles(const QString& folder)
{
    QStringList found;
    // Names starting with a dot are hidden on Unix and would not be listed without the Hidden
    // flag. Folders are left out, so the child's own temporary folder does not count.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(QLatin1Char('.')))
            found << name;
    return found;
}

void progress()
{
    std::fputc('+', stdout);
    // Output to a pipe is held in a buffer until that is full; without the flush the parent would
    // wait for a sign that had not been sent yet.
    std::fflush(stdout);
}

} // namespace

// Runs only as the writer that FileKill.* starts and kills.
TEST(FileKillChild, Writer)
{
    const QString mode = qEnvironmentVariable(kModeVariable);
    const QString path = qEnvironmentVariable(kPathVariable);
    // In an ordinary run of all tests the variable is not set and the test skips itself; otherwise
    // it would enter one of the endless loops below.
    if (mode.isEmpty())
        GTEST_SKIP() << "the writer that FileKill tests kill";
    if (mode == QLatin1String("dbase")) {
        dbase::DbfTable t;
        ASSERT_TRUE(t.open(path, dbase::OpenMode::ReadWrite)) << t.error().message.toStdString();
        // Numbering goes on from the records already there, so NR stays equal to the record's
        // position across kills: with 5 records found, the next is 6. The loop has no end of its
        // own; it stops through the kill or a failed ASSERT.
        for (int nr = int(t.physicalRecordCount()) + 1;; ++nr) {
            ASSERT_TRUE(t.append());
            t.setNumber(QStringLiteral("NR"), nr);
            t.setText(QStringLiteral("NAME"), QStringLiteral("Rec %1").arg(nr));
            t.setText(QStringLiteral("NOTE"), memoOf(nr));
            ASSERT_TRUE(t.post()) << t.error().message.toStdString();
            // The sign is given only after the post has returned, so each one the parent counts
            // stands for a finished write.
            progress();
        }
    }
    if (mode == QLatin1String("text")) {
        for (int nr = int(textTable(path, false)->RecordCount()) + 1;; ++nr) {
            appendLine(path, nr);
            progress();
        }
    }
    if (mode == QLatin1String("rewrite")) {
        while (true) {
            rewriteToNextVersion(path);
            // One sign covers a whole pass over the rows, which is several file replacements, so a
            // kill can fall between two of them.
            progress();
        }
    }
    if (mode == QLatin1String("xml")) {
        for (int version = documentVersion(path) + 1;; ++version) {
            ASSERT_TRUE(saveDocument(path, version));
            progress();
        }
    }
}

class FileKill : public ::testing::Test {
protected:
    // Starts the writer, lets it finish a few writes, and kills it at a random moment of the next ones.
    void runAndKill(const char* mode, const QString& path)
    {
        // The ASSERTs below leave only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        QProcess p;
        QProcessEnvironment env = test::ChildEnvironment(dir.FilePath(QStringLiteral("child-tmp")));
        env.insert(QLatin1String(kModeVariable), QLatin1String(mode));
        env.insert(QLatin1String(kPathVariable), path);
        p.setProcessEnvironment(env);
        // The child is this same test program, restricted to the one test that acts as the writer.
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FileKillChild.Writer")});
        ASSERT_TRUE(p.waitForStarted(60000));
        const int writes = std::uniform_int_distribution<int>(1, 3)(m_random);
        int seen = 0;
        while (seen < writes) {
            // Output that has already arrived is checked first, because waitForReadyRead waits for
            // new data and could sit out its minute although a sign is there to be read.
            ASSERT_TRUE(p.state() == QProcess::Running && (p.bytesAvailable() > 0 || p.waitForReadyRead(60000)))
                << "the writer stopped: " << p.readAllStandardError().toStdString();
            // Only the plus signs count; other text the child prints is ignored. One read may
            // bring several signs at once, so seen can pass the number wanted.
            seen += int(p.readAllStandardOutput().count('+'));
        }
        // The wait is 0 to 20 milliseconds, drawn in microseconds, so that kills fall at different
        // points of the writes that follow.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(m_random)));
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(60000));
        // CrashExit confirms that the signal ended the child; a writer that had finished by itself
        // would report a normal exit.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardError().toStdString();
    }

    test::TempDir dir;
    // The seed is fixed, so each test draws the same numbers in each run; where exactly a kill
    // lands still depends on the timing of the two processes.
    std::mt19937 m_random {20240305};
};

TEST_F(FileKill, DbaseAppendsWithMemos)
{
    const QString path = dir.FilePath(QStringLiteral("KILLED"));
    dbase::DbError error;
    ASSERT_TRUE(dbase::createTable(path,
        {{QStringLiteral("NR"), dbase::FieldType::Numeric, 6, 0},
            {QStringLiteral("NAME"), dbase::FieldType::Character, 10, 0},
            {QStringLiteral("NOTE"), dbase::FieldType::Memo, 10, 0}},
        dbase::TableLevel::Dbase3, &error));
    // The table is not reset between kills, so each round also checks the records that survived
    // the earlier ones.
    qint64 before = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_NO_FATAL_FAILURE(runAndKill("dbase", path));
        dbase::DbfTable t;
        ASSERT_TRUE(t.open(path)) << t.error().message.toStdString();
        // At least one finished post was seen before the kill, so the count must have grown.
        EXPECT_GT(t.physicalRecordCount(), before);
        before = t.physicalRecordCount();
        qint64 nr = 0;
        for (bool more = t.first(); more; more = t.next()) {
            ++nr;
            // NR must run 1, 2, 3 without a gap, which shows both a lost record and one that was
            // written twice.
            ASSERT_EQ(t.integer(QStringLiteral("NR")), nr);
            ASSERT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("Rec %1").arg(nr));
            ASSERT_EQ(t.text(QStringLiteral("NOTE")), memoOf(int(nr))) << t.error().message.toStdString();
        }
        // The records visited must add up to the physical count, so no half-written record may be
        // counted in the table yet passed over by the loop.
        EXPECT_EQ(nr, t.physicalRecordCount());
    }
}

TEST_F(FileKill, TextTableAppendsWithLongLines)
{
    const QString path = dir.FilePath(QStringLiteral("killed.txt"));
    const QString side = path + QStringLiteral(".torn");
    dir.WriteFile(QStringLiteral("killed.txt"), header());
    int torn = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_NO_FATAL_FAILURE(runAndKill("text", path));
        QByteArray bytes;
        ASSERT_TRUE(io::readFile(path, &bytes));
        // Everything after the last line feed is a torn line. "a\r\nb\r\nc" gives the fragment "c"
        // and two whole lines; a file that ends with its line feed gives an empty fragment. This
        // is read before anything else opens the table.
        const QByteArray fragment = bytes.mid(bytes.lastIndexOf('\n') + 1);
        const qint64 wholeLines = bytes.count('\n');

        std::unique_ptr<TASCIIDataSet> ds = textTable(path, false);
        // The heading is one of the whole lines, hence one less; a fragment must not be counted as
        // a record.
        ASSERT_EQ(ds->RecordCount(), wholeLines - 1);
        int nr = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ++nr;
            ASSERT_EQ(ds->FieldByName(QStringLiteral("NR")).AsString(), QString::number(nr));
            for (int f = 1; f <= kFields; ++f)
                ASSERT_EQ(ds->FieldByName(QStringLiteral("F%1").arg(f)).AsString(), valueOf(nr, f));
        }

        // The next writer sets a torn fragment aside and reports it once; it never becomes a record.
        QByteArray kept;
        // The side file need not exist before the first torn line, so the result of the read is
        // not checked.
        io::readFile(side, &kept);
        // Recording starts just before the append, so the count below holds the reports of that
        // one writer.
        test::ScopedRecordingErrors errors;
        appendLine(path, nr + 1);
        QByteArray keptNow;
        io::readFile(side, &keptNow);
        if (fragment.isEmpty()) {
            EXPECT_EQ(errors.Count(), 0);
            EXPECT_EQ(keptNow, kept);
        } else {
            ++torn;
            EXPECT_EQ(errors.Count(), 1);
            // The side file is never reset here, so fragments of successive kills follow one
            // another, each closed by CR LF.
            EXPECT_EQ(keptNow, kept + fragment + "\r\n");
        }
        EXPECT_EQ(textTable(path, false)->RecordCount(), nr + 1);
        ASSERT_TRUE(io::readFile(path, &bytes));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        dir.WriteFile(QStringLiteral("killed.txt"), header()); // the next writer starts afresh
    }
    // Whether a kill tears a line is chance, so the number is printed for information and not
    // checked.
    std::fprintf(stderr, "%d of %d kills tore a line\n", torn, kKills);
}

TEST_F(FileKill, ReplacedFilesAreOldOrNew)
{
    const QString table = dir.FilePath(QStringLiteral("rewritten.txt"));
    // All rows start at version 0, the even state from which the first rewrite goes to 1.
    QByteArray rows = header();
    for (int r = 0; r < kRewriteRows; ++r) {
        QStringList values {QStringLiteral("0")};
        for (int f = 1; f <= kFields; ++f)
            values << valueOf(0, f);
        rows += TextTableLine(values);
    }
    dir.WriteFile(QStringLiteral("rewritten.txt"), rows);
    const QString document = dir.FilePath(QStringLiteral("document.xml"));
    ASSERT_TRUE(saveDocument(document, 0));

    int version = 0;
    int documentSeen = 0;
    int leftBehind = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_NO_FATAL_FAILURE(runAndKill("rewrite", table));
        // Whole, and one of the states the writer produced: the rows set to the next version up to some row.
        std::unique_ptr<TASCIIDataSet> ds = textTable(table, false);
        ASSERT_EQ(ds->RecordCount(), kRewriteRows);
        QList<int> versions;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            versions << ds->FieldByName(QStringLiteral("NR")).AsString().toInt();
            for (int f = 1; f <= kFields; ++f)
                ASSERT_EQ(ds->FieldByName(QStringLiteral("F%1").arg(f)).AsString(), valueOf(versions.last(), f));
        }
        // The writer started from rows that all stood at version, so even the last row, the one
        // rewritten last, cannot be older.
        EXPECT_GE(versions.last(), version);
        // Together with the order checked below this allows 6, 6, 5 or 6, 6, 6, but neither 7, 6,
        // 5 nor 6, 5, 6. Read from the back, the versions must not fall.
        EXPECT_TRUE(versions.first() == versions.last() || versions.first() == versions.last() + 1);
        EXPECT_TRUE(std::is_sorted(versions.rbegin(), versions.rend()));

        ASSERT_NO_FATAL_FAILURE(runAndKill("xml", document));
        const int seen = documentVersion(document);
        EXPECT_GE(seen, documentSeen);
        documentSeen = seen;

        // The next write removes what the killed one left.
        leftBehind += int(tempFiles(dir.Path()).size());
        // Leftovers are counted before this write, which is expected to remove them. The table and
        // the document share the folder, so both are written before it is checked to be clear.
        rewriteToNextVersion(table);
        ASSERT_TRUE(saveDocument(document, documentSeen + 1));
        EXPECT_EQ(tempFiles(dir.Path()), QStringList());
        // This is the version rewriteToNextVersion has just given to all rows, and so the lower
        // bound for the next round.
        version = versions.first() + 1;
    }
    std::fprintf(stderr, "%d temporary files of killed writers removed\n", leftBehind);
}
