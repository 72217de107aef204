// The dump of every mapped run of the generated installation against its checked-in text. With
// KIVO_UPDATE_GOLDEN=1 in the environment the tests write the texts instead (then review the difference).
#include "tools/kivo-dump/RunDump.h"
#include "core/GlobalPaths.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "tests/data/DalFixture.h"
#include "tests/support/FifoWatchdog.h"
#include "tools/harness/RecordingErrorManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace kivo;
using namespace kivo::test;

namespace {

QString goldenPath(const QString& variant, int run)
{
    return QStringLiteral(KIVO_SOURCE_DIR "/tests/tools/golden/%1-run%2.txt").arg(variant).arg(run);
}

// Compares with the checked-in text, or writes it when asked to.
void expectGolden(const QString& variant, int run, const QString& text)
{
    const QString path = goldenPath(variant, run);
    // Only the number 1 switches to writing; an unset or non-numeric variable reads as 0 and
    // compares. In writing mode nothing is compared, so a wrong dump passes and becomes the new
    // expectation.
    if (qEnvironmentVariableIntValue("KIVO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        return;
    }
    const QString expected = QString::fromUtf8(ReadAll(path));
    // An empty golden text counts as a missing one, so a run added to the lists without its text
    // fails here. The assertion leaves this helper only, not the calling test.
    ASSERT_FALSE(expected.isEmpty()) << "no golden text " << path.toStdString();
    if (expected == text)
        return;
    // The first differing line says more than two whole texts.
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = text.split(QLatin1Char('\n'));
    // The loop runs to the longer of the two lists. value() returns an empty string past the end,
    // so a text that stops early is reported at its first missing line that has content.
    for (int i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QString a = want.value(i);
        const QString b = got.value(i);
        if (a != b) {
            ADD_FAILURE() << path.toStdString() << " line " << i + 1 << "\nexpected: " << a.toStdString()
                          << "\nactual:   " << b.toStdString();
            return;
        }
    }
}

// Puts a fixed reader id and version into the two globals and restores the former values on
// destruction. The members copy the globals in the initializer list, before the constructor body
// overwrites them.
class ScopedReaderIds {
public:
    ScopedReaderIds()
        : m_shortId(ReaderShortId)
        , m_version(ReaderVersionText)
    {
        ReaderShortId = QStringLiteral("HA1");
        ReaderVersionText = QStringLiteral("5.20");
    }
    ~ScopedReaderIds()
    {
        ReaderShortId = m_shortId;
        ReaderVersionText = m_version;
    }

private:
    QString m_shortId;
    QString m_version;
};

// The SHA-256 of run 9's dump (about 340,000 values, too large to check in as text).
const char kRun9Digest[] = "b6a977bea2f6c1cd9bcc7fa67ae34ab1c900cff09c4886e0a2882b368fb9b450";

struct GoldenRun {
    const char* variant;
    int run;
};

class RunDumpGolden : public ::testing::TestWithParam<GoldenRun> { };

} // namespace

// The scoped objects build on each other: the installation resets the globals, the reader ids are
// set on top of it and the data layer comes last. They are destroyed in reverse, so the ids are
// restored while the installation still exists.
TEST_P(RunDumpGolden, MatchesCheckedInText)
{
    const GoldenRun param = GetParam();
    const QString variant = QLatin1String(param.variant);
    ScopedRecordingErrors errors;
    TempInstallation installation(variant);
    ScopedReaderIds reader; // after the installation, which resets the globals
    ScopedDataAccessLayer layer;
    QString text;
    QString error;
    const bool dumped = kivo::dump::DumpTestRun(param.run, &text, &error);
    // The map is freed before the first assertion, because a failed ASSERT returns at once and
    // would leave the map to the next test. The result is kept in a variable for that reason.
    FreeTestrunSemaMap();
    ASSERT_TRUE(dumped) << error.toStdString();
    // A dump that returns true must also have reported nothing to the error manager on its way.
    EXPECT_EQ(errors.Count(), 0);
    expectGolden(variant, param.run, text);
}

INSTANTIATE_TEST_SUITE_P(Base, RunDumpGolden,
    ::testing::Values(GoldenRun {"base", 1}, GoldenRun {"base", 2}, GoldenRun {"base", 3}, GoldenRun {"base", 4},
        GoldenRun {"base", 10}, GoldenRun {"base", 11}, GoldenRun {"base", 12}),
    [](const ::testing::TestParamInfo<GoldenRun>& info) {
        return std::string(info.param.variant) + "_run" + std::to_string(info.param.run);
    });

// The variants that change what the mapper reads: filters with a decimal comma, a one-digit chromatic count, a
// rule document without the scan mode.
INSTANTIATE_TEST_SUITE_P(Variants, RunDumpGolden,
    ::testing::Values(GoldenRun {"decimal-comma", 1}, GoldenRun {"decimal-comma", 2}, GoldenRun {"decimal-comma", 3},
        GoldenRun {"chroma-width-1", 1}, GoldenRun {"chroma-width-1", 2}, GoldenRun {"chroma-width-1", 3},
        GoldenRun {"map-without-scanmode", 1}, GoldenRun {"map-without-scanmode", 2},
        GoldenRun {"map-without-scanmode", 3}),
    [](const ::testing::TestParamInfo<GoldenRun>& info) {
        std::string name = std::string(info.param.variant) + "_run" + std::to_string(info.param.run);
        // Test names in GoogleTest may hold letters, digits and underscores only, so the hyphens
        // of the variant names are replaced: "decimal-comma" with run 1 becomes
        // decimal_comma_run1.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

namespace {

// Dumps a run of a copy of the variant's installation; false with *error when the dump refuses it.
bool dumpVariantRun(const QString& variant, int run, QString* text, QString* error, const QString& shortId = {})
{
    // Each call works on its own copy, so nothing a dump leaves behind reaches the next call. The
    // text and error outlive the copy, since the caller owns both strings.
    TempInstallation installation(variant);
    ScopedReaderIds reader;
    // An empty id keeps the HA1 set by ScopedReaderIds. Another id is assigned after that object
    // is built, so its destructor still restores the value from before the call.
    if (!shortId.isEmpty())
        ReaderShortId = shortId;
    ScopedDataAccessLayer layer;
    const bool dumped = kivo::dump::DumpTestRun(run, text, error);
    FreeTestrunSemaMap();
    return dumped;
}

} // namespace

TEST(RunDumpLarge, Run9ByCountsEndWellsAndDigest)
{
    ScopedRecordingErrors errors;
    QString text;
    QString error;
    ASSERT_TRUE(dumpVariantRun(QStringLiteral("base"), 9, &text, &error)) << error.toStdString();
    EXPECT_EQ(errors.Count(), 0);
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList dataLines;
    QStringList groupLines;
    // The lines are sorted by their prefix: a data line starts in the first column, a group line
    // is indented by two spaces and must also name a temp. Other lines are left to the digest.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("data ")))
            dataLines << line;
        else if (line.startsWith(QLatin1String("  group ")) && line.contains(QLatin1String(" temp ")))
            groupLines << line;
    }
    ASSERT_EQ(dataLines.size(), 2);
    EXPECT_TRUE(dataLines[0].startsWith(QLatin1String("data 0 channel \"A\"")));
    EXPECT_TRUE(dataLines[1].startsWith(QLatin1String("data 1 channel \"B\"")));
    for (const QString& line : dataLines)
        EXPECT_TRUE(line.endsWith(QLatin1String(" groups 1536"))) << line.toStdString();
    // Two channels with 1536 groups each give 3072 lines. The wells run from A01 to f48: 26
    // capital rows and 6 small ones make 32 rows, times 48 columns is 1536.
    ASSERT_EQ(groupLines.size(), 2 * 1536);
    int values = 0;
    // section() from index 1 takes everything after the first colon, and skipping empty parts
    // keeps repeated spaces from being counted as values. With 110 values in each group the sum is
    // 337,920.
    for (const QString& line : groupLines)
        values += int(line.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    EXPECT_EQ(values, 2 * 1536 * 110); // 337,920
    EXPECT_TRUE(groupLines.first().startsWith(QLatin1String("  group A01 ")));
    // Index 1535 is the last group of the first channel, so this shows that the first block ends
    // at the last well before the second block starts.
    EXPECT_TRUE(groupLines[1535].startsWith(QLatin1String("  group f48 ")));
    EXPECT_TRUE(groupLines.last().startsWith(QLatin1String("  group f48 ")));
    // The digest covers the whole text, including lines the counts pass over. The checks above
    // come first because a different digest alone would not tell what changed.
    EXPECT_EQ(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString(), kRun9Digest);
}

TEST(RunDumpRefusals, MapOfAnotherReaderOrWithoutVersionTable)
{
    ScopedRecordingErrors errors;
    const struct {
        const char* variant;
        const char* shortId;
        const char* message;
    } cases[] = {
        {"no-lookup-tables", "", "Invalid mapping file version!"},
        {"base", "QU1", "Mapping file is not valid for this reader!"},
    };
    // The first case passes an empty id, so the reader matches and the refusal comes from the
    // variant. The second keeps the intact base installation and changes the reader id alone. Both
    // messages are compared in full, and the text must stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        QString text;
        QString error;
        EXPECT_FALSE(dumpVariantRun(QLatin1String(c.variant), 1, &text, &error, QLatin1String(c.shortId)));
        EXPECT_EQ(error, QLatin1String(c.message));
        EXPECT_TRUE(text.isEmpty());
    }
}

namespace {

// Overwrites as many bytes as it is given, starting at the offset, and writes the whole file back.
// The file keeps its size as long as the patch lies inside the content.
void patchFile(const QString& path, qsizetype at, const QByteArray& bytes)
{
    QByteArray content = ReadAll(path);
    content.replace(at, bytes.size(), bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size());
}

// Replaces the file with a named pipe. Opening a pipe for reading normally blocks until a writer
// appears, which is how a careless read of the table would hang. The signature matches the damage
// functions, so it can stand in their table directly.
void fifoInstead(const QString& path)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
}

} // namespace

// Each kind of damage of a run's measurement table is named in the answer, never only "cannot be loaded"; a FIFO in
// its place among them, on which the dump never waits.
TEST(RunDumpRefusals, ADamagedTableIsNamedByItsFault)
{
    ScopedRecordingErrors errors;
    // The offsets follow the dBase header: version at 0, record count at 4, record length at 10,
    // and the first field's type at byte 11 of the descriptor that starts at 32. Numbers are
    // little-endian, so E8 03 00 00 is 1000 records and 41 00 a length of 65. Patches with zero
    // bytes need their explicit size, or the literal would end at the first zero. A cut at 40
    // bytes ends inside the first descriptor.
    const struct {
        const char* name;
        std::function<void(const QString& table)> damage;
        const char* phrase;
    } cases[] = {
        {"empty", [](const QString& t) { QFile::resize(t, 0); }, "truncated header (0 bytes) (1.DBF)"},
        {"cut inside the descriptors", [](const QString& t) { QFile::resize(t, 40); }, "truncated header"},
        {"unsupported version", [](const QString& t) { patchFile(t, 0, "\x30"); }, "unsupported version byte 0x30"},
        {"wrong record length", [](const QString& t) { patchFile(t, 10, QByteArray("\x41\x00", 2)); },
            "wrong record length"},
        {"fewer records than counted", [](const QString& t) { patchFile(t, 4, QByteArray("\xE8\x03\0\0", 4)); },
            "shorter than its 1000 records"},
        {"unknown field type", [](const QString& t) { patchFile(t, 32 + 11, "X"); }, "unsupported field type 'X'"},
        {"missing", [](const QString& t) { QFile::remove(t); }, "the file is missing"},
        {"a FIFO in its place", fifoInstead, "1.DBF: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages a fresh copy, so one fault cannot hide or cause the next. The damage
        // is done before the dump opens the run.
        TempInstallation installation(QStringLiteral("base"));
        ScopedReaderIds reader;
        ScopedDataAccessLayer layer;
        const QString table = installation.Native(QStringLiteral("Users/Operator1/Data/1.DBF"));
        c.damage(table);
        QString text;
        QString error;
        {
            // The watchdog lives just for the dump, in its own block. It guards every case, though
            // the pipe is the one expected to block; Fired() staying false shows that the dump
            // came back by itself.
            FifoWatchdog watchdog(table, std::chrono::seconds(20));
            EXPECT_FALSE(kivo::dump::DumpTestRun(1, &text, &error));
            EXPECT_FALSE(watchdog.Fired());
        }
        FreeTestrunSemaMap();
        EXPECT_TRUE(error.startsWith(QLatin1String("Test run 1 cannot be loaded: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.phrase))) << error.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }
}

// The program on a FIFO in place of the table: a clear error within seconds, nothing printed.
TEST(RunDumpProgram, AFifoInPlaceOfTheTableEndsWithAClearError)
{
    TempDir dir;
    ASSERT_TRUE(CopyGeneratedInstallation(dir.Path()));
    const QString table = dir.FilePath(QStringLiteral("Users/Operator1/Data/1.DBF"));
    fifoInstead(table);
    // Its 30 seconds are shorter than the 60 that waitForFinished allows, so a program stuck on
    // the pipe trips the watchdog first.
    FifoWatchdog watchdog(table, std::chrono::seconds(30));
    QProcess p;
    p.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-dump"), {dir.Path(), QStringLiteral("1")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    const QString said = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("Test run 1 cannot be loaded: "))
        && said.contains(QLatin1String("1.DBF: not a regular file")))
        << said.toStdString();
}

TEST(RunDumpProgram, PrintsTheRunAndRefusesWhatItCannotMap)
{
    TempDir dir;
    ASSERT_TRUE(CopyGeneratedInstallation(dir.Path()));
    // Returns the exit code and hands back standard output. It checks with EXPECT because the
    // fatal ASSERT macros need a function returning void.
    auto run = [&](const QStringList& args, QByteArray* out) {
        QProcess p;
        p.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-dump"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray out;
    ASSERT_EQ(run({dir.Path(), QStringLiteral("3")}, &out), 0);
    // The program must print exactly the text that the library call is held to for the same run.
    EXPECT_EQ(QString::fromUtf8(out), QString::fromUtf8(ReadAll(goldenPath(QStringLiteral("base"), 3))));
    // Run 4's audit trail points past the end of the memo file: named as damaged, never shown as empty.
    {
        const QString path = dir.FilePath(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"));
        dbfio::Table t;
        ASSERT_TRUE(t.open(QFile::encodeName(path).toStdString(), false)) << t.error();
        // Finds run 4 by its number rather than by position. If no record matches, the counter
        // ends at recordCount() and the next assertion stops the test before an offset is computed
        // from it.
        int record = 0;
        while (record < t.recordCount() && t.value(record, "NR") != "4")
            ++record;
        ASSERT_LT(record, t.recordCount());
        // The offset is counted from the start of the records, not of the file; the header length
        // is added below. The table is closed before the raw bytes are read and rewritten.
        const qsizetype at = t.recordLength() * record + t.fields()[size_t(t.fieldIndex("AUDIT"))].offset;
        t.close();
        QByteArray bytes = ReadAll(path);
        // The header length is a little-endian 16-bit number in bytes 8 and 9: 0x61 and 0x01 would
        // give 97 + 256 = 353. The casts to quint8 keep bytes from 0x80 up from turning negative.
        const qsizetype headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        // A memo reference here is a block number of ten characters, padded with spaces on the
        // left. Four spaces and six digits replace exactly ten bytes, so no later field moves.
        bytes.replace(headerLength + at, 10, "    999999");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    }
    {
        // Started directly instead of through run(), which drops the standard error that this
        // check needs.
        QProcess p;
        p.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-dump"), {dir.Path(), QStringLiteral("4")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.contains(QLatin1String("the memo field AUDIT is damaged"))) << said.toStdString();
    }
    // Exit code 1 means the arguments were understood but the run could not be dumped; 2 means the
    // arguments themselves were wrong. The damaged memo case relies on run 4 having been patched
    // above, so the order matters. Standard output has to be empty in each case.
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"run without table", {dir.Path(), QStringLiteral("8")}, 1},
        {"other reader", {QStringLiteral("--reader"), QStringLiteral("QU1"), dir.Path(), QStringLiteral("1")}, 1},
        {"unsupported version",
            {QStringLiteral("--reader-version"), QStringLiteral("6.00"), dir.Path(), QStringLiteral("1")}, 1},
        {"no root", {dir.FilePath(QStringLiteral("none")), QStringLiteral("1")}, 1},
        {"damaged memo", {dir.Path(), QStringLiteral("4")}, 1},
        {"no run number", {dir.Path()}, 2},
        {"run number no integer", {dir.Path(), QStringLiteral("x")}, 2},
        {"unknown option", {QStringLiteral("--all"), dir.Path(), QStringLiteral("1")}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args, &out), c.exitCode);
        EXPECT_TRUE(out.isEmpty());
    }
}

// A change of the runs cut short is recovered before anything is dumped, as the program's start recovers it; a
// journal that does not verify stops the dump with the reason, nothing printed and the journal kept.
TEST(RunDumpProgram, RecoversACutChangeBeforeItDumps)
{
    TempDir dir;
    ASSERT_TRUE(CopyGeneratedInstallation(dir.Path()));
    const QString data = dir.FilePath(QStringLiteral("Users/Operator1/Data/"));
    const QString journalPath = data + QStringLiteral("TESTRUN.JNL");
    QByteArray before;
    // The record's index and former bytes are shared: cutComment fills them, and the check after
    // the recovery compares against them.
    qint64 index = -1;
    // A comment change of run 3 cut after it wrote the record: the journal holds the record as it was.
    auto cutComment = [&] {
        ScopedRecordingErrors errors;
        TempInstallation installation(TempInstallation::TExistingRoot {dir.Path()});
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        ScopedDataAccessLayer layer;
        const TRunRecordNames names;
        ASSERT_TRUE(names.IsValid());
        const QString table = data + names.Table + QStringLiteral(".DBF");
        ASSERT_TRUE(ReadRunRecordBytes(table, names.NumberField, 3, &index, &before));
        TDatabaseBusySection busy;
        TChangeJournal journal(data, names.Table, layer->GetDirPath(names.Database));
        QString why;
        // The order is that of a real change: the journal is begun, takes the old record and the
        // field about to change, and only then is the table written. Written earlier, the table
        // could be cut with nothing to recover it from.
        ASSERT_TRUE(journal.Begin("change", 3, QStringLiteral("the comment"), busy, &why)) << why.toStdString();
        ASSERT_TRUE(journal.AddRecord("image", 3));
        // The journal names the field the write changes, as every write of the program does.
        ASSERT_TRUE(journal.AddExpected(3, {{names.Field(SP_Comment), std::nullopt}}));
        // The table is opened just to learn where the comment field lies. The field definition is
        // copied out, and the table is closed before writeRecordBytes writes to the same file.
        dbase::DbfTable layout;
        ASSERT_TRUE(layout.open(table));
        const int comment = layout.fieldIndex(names.Field(SP_Comment));
        ASSERT_GE(comment, 0);
        const dbase::FieldDef field = layout.field(comment);
        layout.close();
        // Five bytes are replaced by five, so the record keeps its length. The hash stored in it
        // is left as it was.
        QByteArray changed = before;
        changed.replace(field.offset, 5, "Cut!!");
        dbase::DbError error;
        ASSERT_TRUE(dbase::writeRecordBytes(table, index, changed, &error)) << error.message.toStdString();
        // The journal ends without being completed, as a kill leaves it; the map goes with the installation.
        journal.Leave();
        FreeTestrunSemaMap();
    };
    auto dump = [&](QByteArray* out, QByteArray* err) {
        QProcess p;
        p.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-dump"), {dir.Path(), QStringLiteral("3")});
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        return p.exitCode();
    };

    cutComment();
    // A failed ASSERT inside cutComment leaves just the lambda, so the journal's presence is
    // checked here before the program is started.
    ASSERT_TRUE(QFile::exists(journalPath));
    QByteArray out, err;
    EXPECT_EQ(dump(&out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("test run 3 ")) << out.left(200).toStdString();
    // A completed recovery removes the journal, so the next start finds nothing left to recover.
    EXPECT_FALSE(QFile::exists(journalPath));
    {
        // The record is as before but for the recovery's audit entry and the new hash, under which it verifies.
        TempInstallation installation(TempInstallation::TExistingRoot {dir.Path()});
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        ScopedDataAccessLayer layer;
        const TRunRecordNames names;
        QByteArray now;
        ASSERT_TRUE(
            ReadRunRecordBytes(data + names.Table + QStringLiteral(".DBF"), names.NumberField, 3, &index, &now));
        // Only the first 200 bytes are compared, because the audit entry and the hash legitimately
        // differ after the recovery. The hash check below covers the record as it now stands.
        EXPECT_EQ(now.left(200), before.left(200));
        TExpImpManager libraries;
        EXPECT_EQ(libraries.CheckHashValue(layer->GetDirPath(names.Database), 3, 1), hcUnchanged)
            << libraries.LastError().toStdString();
        FreeTestrunSemaMap();
    }

    // One byte of the journal changed: refused, the reason said, nothing dumped, the journal left.
    cutComment();
    QByteArray journal = ReadAll(journalPath);
    // Writes 'a', or 'b' where an 'a' already stands, so the middle byte is certain to change
    // while the length stays the same.
    journal[journal.size() / 2] = journal[journal.size() / 2] == 'a' ? 'b' : 'a';
    {
        // The block closes the file, and so flushes it, before the program is started on it.
        QFile f(journalPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(journal) == journal.size());
    }
    EXPECT_EQ(dump(&out, &err), 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("could not be recovered") && err.contains("does not verify")) << err.toStdString();
    // The journal is compared with the altered bytes, not the first ones: a refused recovery must
    // neither delete nor rewrite it.
    EXPECT_EQ(ReadAll(journalPath), journal);
}
