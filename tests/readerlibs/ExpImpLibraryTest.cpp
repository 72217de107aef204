// libkivo_expimp.so as the program loads it, from a temporary reader installation with runs written by the raw
// table layer.
#include "data/dbase/DbfEngine.h"
#include "readerlibs/common/StoredZip.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "readerlibs/expimp/RunFile.h"
#include "tests/readerlibs/ReaderLibrary.h"
#include "tests/support/FifoWatchdog.h"
#include "tests/support/ReaderRuns.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// An installation with runs 1-3 (1 and 3 marked), every hash value stored.
struct Installation {
    // The ini file, the key and the tables are written before the library is installed and loaded;
    // Calc then stores a hash for each row, marked or not, which gives later checks something to
    // compare with. legacySchema builds the older test-run table without memo fields.
    explicit Installation(bool legacySchema = false, const std::vector<TestRunRow>& rows = DefaultRuns())
        : inst(dir.Path())
    {
        inst.WriteReaderIni(ReaderIniText(!legacySchema));
        inst.WriteKey();
        inst.WriteTestRuns(rows, legacySchema);
        lib = std::make_unique<ExpImpLibrary>(inst.InstallLibrary(QStringLiteral("libkivo_expimp.so")));
        // gtest's ASSERT macros cannot be used in a constructor, so a failed load just ends it
        // early. Tests therefore assert IsLoaded before they rely on the stored hashes.
        if (!lib->IsLoaded())
            return;
        lib->SetHost(host.Table());
        for (const TestRunRow& r : rows)
            EXPECT_EQ(lib->Calc(inst.RunDir(), r.Number), KRL_CALC_STORED) << lib->LastError();
    }
    // The rows cover different content: run 1 has a two-byte UTF-8 character in its comment, run 2
    // is unmarked and signed, and run 3 has an empty comment and settings full of characters that
    // XML must escape. Tests that expect number maps such as 1>4;3>5 rely on 1 and 3 being the
    // marked ones.
    static std::vector<TestRunRow> DefaultRuns()
    {
        return {{1, true, "Probe 25 \xC2\xB5l", "2024-03-05 14:02:33;Operator1;created\r\n", "", "<settings/>"},
            {2, false, "kinetic", "2024-03-05 14:03:00;Operator1;created\r\n", "[Signature 1]\r\nName=Reviewer1\r\n",
                ""},
            {3, true, "", "2024-03-05 14:04:00;Operator1;created\r\n", "", "<?xml?>\r\n<a>\t\"&'</a>"}};
    }
    int Check(int run) const { return lib->Check(inst.RunDir(), run); }
    QString RunDir() const { return inst.RunDir(); }

    // The order of these members matters. inst is built from dir.Path(), and destruction runs
    // backwards, so lib goes before the host whose table it was given and before the folder it was
    // loaded from.
    TempDir dir;
    ReaderInstallation inst;
    ScriptedHost host;
    std::unique_ptr<ExpImpLibrary> lib;
};

// The table written anew with the descriptors changed by the caller and the same values.
void rewriteTable(const QString& path, const std::function<void(std::vector<dbfio::Field>&)>& change)
{
    dbfio::Table old;
    ASSERT_TRUE(old.open(native(path), false));
    // Fields and values are held in memory before create replaces the file at the same path.
    // Values go back by field index, so change may alter a descriptor but must not remove or
    // reorder fields. Delete marks are not carried over.
    std::vector<dbfio::Field> fields = old.fields();
    std::vector<std::vector<std::string>> values;
    for (int r = 0; r < old.recordCount(); ++r) {
        values.emplace_back();
        for (size_t f = 0; f < fields.size(); ++f)
            values.back().push_back(old.value(r, int(f)));
    }
    old.close();
    change(fields);
    dbfio::Table t;
    ASSERT_TRUE(t.create(native(path), dbfio::Level::Dbase3, fields)) << t.error();
    for (const auto& row : values) {
        const int r = t.appendRecord();
        for (size_t f = 0; f < row.size(); ++f)
            ASSERT_TRUE(t.setValue(r, int(f), row[f])) << t.error();
    }
    ASSERT_TRUE(t.close());
}

// The test-run table and the file names of a run folder, to show that a refused operation changed nothing.
struct RunFolderState {
    // The test-run table is compared by its bytes, the other files by name, so a table added or
    // left behind shows as a difference. Take the state after the test's own preparations, or
    // these count as changes.
    explicit RunFolderState(const Installation& in)
        : testRun(FileBytes(in.inst.TestRunPath()))
        , files(QDir(in.RunDir()).entryList(QDir::Files))
    { }
    bool operator==(const RunFolderState&) const = default;
    QByteArray testRun;
    QStringList files;
};

} // namespace

TEST(ExpImpLibrary, ExportsTheInterfaceAndNothingOfTheOldForm)
{
    Installation in;
    ASSERT_TRUE(in.lib->IsLoaded());
    // The major number sits in the upper 16 bits: 0x00010002 >> 16 gives 1. A difference in the
    // lower half does not fail the test.
    EXPECT_EQ(in.lib->AbiVersion() >> 16, uint32_t(KRL_ABI_MAJOR));
    EXPECT_EQ(in.lib->Symbol("ShowExpImp"), nullptr);
    EXPECT_EQ(in.lib->Symbol("ShowLogin"), nullptr);
    // Nothing of the linked code leaks out (hidden visibility, static libraries excluded).
    for (const char* inner : {"_ZN4kivo3krl15isBareEntryNameESt17basic_string_viewIcSt11char_traitsIcEE",
             "_ZN4kivo5dbfio12cp1252ToUtf8B5cxx11ESt17basic_string_viewIcSt11char_traitsIcEE"})
        EXPECT_EQ(in.lib->Symbol(inner), nullptr) << inner;
}

TEST(ExpImpLibrary, CheckFindsEveryChangeOfDataDescriptorsAndNumbersAndKeepsMarksPackAndMemoRebuilds)
{
    // Each case runs on a fresh installation with its hashes stored. change then alters the files,
    // run is the number checked afterwards, and expected is the answer to that check.
    struct Case {
        const char* name;
        std::function<void(Installation&)> change;
        int run;
        int expected;
    };
    // Lambdas that use testRun capture it by reference, so it has to stay declared before the
    // table and live as long as the cases do.
    auto testRun = [](Installation& in) { return in.inst.TestRunPath(); };
    const Case cases[] = {
        {"untouched", [](Installation&) {}, 2, KRL_CHECK_VALID},
        {"measured value changed",
            [](Installation& in) {
                editTable(in.inst.TablePath(2), [](dbfio::Table& t) { t.setValue(1, "M2", "0.2730"); });
            },
            2, KRL_CHECK_CHANGED},
        {"field resized",
            [](Installation& in) {
                // The values stay as they were and only the descriptor of the fourth field
                // changes, so a hash over the values alone would miss this.
                rewriteTable(in.inst.TablePath(2), [](std::vector<dbfio::Field>& f) { f[3].length = 17; });
            },
            2, KRL_CHECK_CHANGED},
        {"measurement record deleted",
            [](Installation& in) { editTable(in.inst.TablePath(2), [](dbfio::Table& t) { t.setDeleted(3, true); }); },
            2, KRL_CHECK_CHANGED},
        {"run and table renumbered",
            [&](Installation& in) {
                // Record and file name are both moved to 9, so run 9 can be found and read. What
                // no longer fits is the number that went into the hash, hence CHANGED and not
                // CANNOT_COMPUTE.
                editTable(testRun(in), [](dbfio::Table& t) { t.setNumber(recordOf(t, 2), "NR", 9); });
                QFile::rename(in.inst.TablePath(2), in.inst.TablePath(9));
            },
            9, KRL_CHECK_CHANGED},
        {"comment changed",
            [&](Installation& in) {
                editTable(testRun(in), [](dbfio::Table& t) { t.setValue(recordOf(t, 2), "COMMENT", "edited"); });
            },
            2, KRL_CHECK_CHANGED},
        {"settings memo changed",
            [&](Installation& in) {
                editTable(
                    testRun(in), [](dbfio::Table& t) { t.setMemo(recordOf(t, 2), t.fieldIndex("ST_MISC"), "x"); });
            },
            2, KRL_CHECK_CHANGED},
        {"marked for export",
            [&](Installation& in) {
                // The export mark is set and cleared in daily use and must stay outside the hash.
                editTable(testRun(in), [](dbfio::Table& t) { t.setValue(recordOf(t, 2), "SELEXP", "S"); });
            },
            2, KRL_CHECK_VALID},
        {"packed",
            [&](Installation& in) {
                // The hash is stored again after record 0 is marked deleted, as that mark is
                // itself a change. Packing then removes this record and run 1's record for good,
                // and the hash still has to match: neither deleted records nor record positions
                // may count.
                editTable(in.inst.TablePath(2), [](dbfio::Table& t) { t.setDeleted(0, true); });
                ASSERT_EQ(in.lib->Calc(in.RunDir(), 2), KRL_CALC_STORED);
                editTable(testRun(in), [](dbfio::Table& t) { t.setDeleted(recordOf(t, 1), true); });
                dbase::DbError error;
                ASSERT_TRUE(dbase::packTable(in.inst.TablePath(2), &error)) << error.message.toStdString();
                ASSERT_TRUE(dbase::packTable(testRun(in), &error)) << error.message.toStdString();
            },
            2, KRL_CHECK_VALID},
        {"memo file rebuilt and refilled",
            [&](Installation& in) {
                dbase::DbError error;
                // Clearing and refilling rebuilds the memo file, yet the texts are the same, so
                // the hash must depend on the text and not on where it is stored. The refill uses
                // DefaultRuns, which fits because the cases build their installation with the
                // default rows.
                ASSERT_TRUE(dbase::clearMemoFields(testRun(in), &error)) << error.message.toStdString();
                editTable(testRun(in), [](dbfio::Table& t) {
                    for (const TestRunRow& row : Installation::DefaultRuns()) {
                        const int r = recordOf(t, row.Number);
                        t.setMemo(r, t.fieldIndex("AUDIT"), row.Audit.toStdString());
                        t.setMemo(r, t.fieldIndex("SIGNATURES"), row.Signatures.toStdString());
                        t.setMemo(r, t.fieldIndex("ST_MISC"), row.Settings.toStdString());
                    }
                });
            },
            2, KRL_CHECK_VALID},
        {"no hash value",
            [&](Installation& in) {
                editTable(testRun(in), [](dbfio::Table& t) { t.setValue(recordOf(t, 2), "AMHV", ""); });
            },
            2, KRL_CHECK_NO_HASH},
        {"hash value not hex",
            [&](Installation& in) {
                // An empty field means that no hash was stored; text that cannot be a hash counts
                // as a change, so overwriting the field does not pass for a run without one.
                editTable(testRun(in), [](dbfio::Table& t) { t.setValue(recordOf(t, 2), "AMHV", "0"); });
            },
            2, KRL_CHECK_CHANGED},
        {"key readable by others",
            [](Installation& in) { ::chmod(QFile::encodeName(in.inst.KeyFile()).constData(), 0644); }, 2,
            KRL_CHECK_KEY_UNUSABLE},
        {"key of another owner",
            [](Installation& in) {
                // The two branches prove different things under one name: run as root, the test
                // covers the owner check; run as another user, it covers the refusal of a key that
                // everyone may write.
                if (::geteuid() == 0)
                    ASSERT_EQ(::chown(QFile::encodeName(in.inst.KeyFile()).constData(), 65534, 65534), 0);
                else
                    ::chmod(QFile::encodeName(in.inst.KeyFile()).constData(), 0666); // cannot give it away
            },
            2, KRL_CHECK_KEY_UNUSABLE},
        {"key reached through a link",
            [](Installation& in) {
                // The key keeps its content, owner and mode under the new name, so the symbolic
                // link is the one thing left to refuse.
                const QString real = in.inst.Stamm() + QStringLiteral("/real.key");
                QFile::rename(in.inst.KeyFile(), real);
                QFile::link(real, in.inst.KeyFile());
            },
            2, KRL_CHECK_KEY_UNUSABLE},
        {"key missing", [](Installation& in) { QFile::remove(in.inst.KeyFile()); }, 2, KRL_CHECK_KEY_UNUSABLE},
        {"no record", [](Installation&) {}, 42, KRL_CHECK_CANNOT_COMPUTE},
        {"two records",
            [&](Installation& in) {
                // The record is copied into a string first, so the append does not read from the
                // table it is growing. Two records with number 2 leave no single one to hash.
                editTable(testRun(in), [](dbfio::Table& t) { t.appendRecord(std::string(t.raw(recordOf(t, 2)))); });
            },
            2, KRL_CHECK_CANNOT_COMPUTE},
        {"measurement table missing", [](Installation& in) { QFile::remove(in.inst.TablePath(2)); }, 2,
            KRL_CHECK_CANNOT_COMPUTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation in;
        ASSERT_TRUE(in.lib->IsLoaded());
        // The run must be valid before the change, or a later refusal would prove nothing. Run 9
        // does not exist until its case renames run 2, so 2 is checked in its place; 42 is never
        // created, so 1 stands in for it.
        ASSERT_EQ(in.Check(c.run == 9 ? 2 : c.run == 42 ? 1 : c.run), KRL_CHECK_VALID);
        // An ASSERT that fails inside a change lambda leaves just that lambda. The loop goes on to
        // the check below, so one failed preparation can show up as two failures.
        c.change(in);
        EXPECT_EQ(in.Check(c.run), c.expected) << in.lib->LastError();
        // The message is empty exactly when the run is valid: each refusal must explain itself,
        // and a valid check must not leave old text behind.
        EXPECT_EQ(in.lib->LastError().empty(), c.expected == KRL_CHECK_VALID) << in.lib->LastError();
    }
}

// A FIFO in place of a run's measurement table or of the test-run table's memo file: the check answers at once
// that it cannot compute, and says why; it never waits for a writer.
TEST(ExpImpLibrary, CheckOfATableThatIsAFifoAnswersAtOnce)
{
    Installation in;
    ASSERT_TRUE(in.lib->IsLoaded());
    // The memo file shares the base name of the test-run table and ends in .DBT. A FIFO there has
    // to be noticed although the table itself is an ordinary file.
    const QString memo = QDir(in.RunDir()).filePath(QFileInfo(in.inst.TestRunPath()).completeBaseName() + ".DBT");
    for (const QString& replaced : {in.inst.TablePath(2), memo}) {
        SCOPED_TRACE(replaced.toStdString());
        const QString kept = replaced + QStringLiteral(".kept");
        ASSERT_TRUE(QFile::rename(replaced, kept));
        ASSERT_EQ(::mkfifo(QFile::encodeName(replaced).constData(), 0644), 0);
        {
            // Opening a FIFO to read blocks until a writer comes, so the watchdog has to be in
            // place before the check starts. Its block ends before the FIFO is removed and the
            // real file is put back.
            FifoWatchdog watchdog(replaced, std::chrono::seconds(20));
            EXPECT_EQ(in.Check(2), KRL_CHECK_CANNOT_COMPUTE);
            EXPECT_FALSE(watchdog.Fired());
        }
        EXPECT_NE(in.lib->LastError().find("not a regular file"), std::string::npos) << in.lib->LastError();
        // The original returns before the next round, so each round has one FIFO at most and the
        // last check finds the run whole again.
        ASSERT_TRUE(QFile::remove(replaced));
        ASSERT_TRUE(QFile::rename(kept, replaced));
    }
    EXPECT_EQ(in.Check(2), KRL_CHECK_VALID);
}

// A record packet reads only the character references its writer writes (tab, line feed, carriage return): pugixml
// would cut a value at a reference to U+0000, also at one that wraps around beyond 32 bits to it.
TEST(ExpImpLibrary, ARecordPacketReadsOnlyTheReferencesItsWriterWrites)
{
    krl::RecordPacket packet;
    packet.fields = {{"COMMENT", 'C', 40, 0}};
    packet.values = {std::string("a\tb\r\nc")};
    std::string xml, error;
    ASSERT_TRUE(krl::writeRecordPacket(packet, &xml, &error)) << error;
    ASSERT_NE(xml.find("a&#9;b&#13;&#10;c"), std::string::npos) << xml;
    krl::RecordPacket read;
    ASSERT_TRUE(krl::parseRecordPacket(xml, &read, &error)) << error;
    EXPECT_EQ(read.values, packet.values);
    // 4294967296 is 2^32 and becomes 0 when cut to 32 bits; x100000041 is 2^32 + 0x41 and becomes
    // the letter A. xD800 is half of a surrogate pair. The last two name ordinary characters, A
    // and tab, but in forms the writer does not produce, so they are refused as well.
    for (const char* reference : {"&#0;", "&#4294967296;", "&#x0;", "&#x100000041;", "&#xD800;", "&#65;", "&#x9;"}) {
        SCOPED_TRACE(reference);
        std::string crafted = xml;
        // The 4 is the length of "&#9;", the reference for the tab; the rest of the packet stays
        // well formed.
        crafted.replace(crafted.find("&#9;"), 4, reference);
        // The old content is put in so that the last line of the loop proves a failed parse
        // empties the values and does not leave stale ones.
        read.values = {std::string("kept")};
        EXPECT_FALSE(krl::parseRecordPacket(crafted, &read, &error));
        EXPECT_NE(error.find("a character reference the format does not write"), std::string::npos) << error;
        EXPECT_TRUE(read.values.empty());
    }
}

// A store after a check of the same run may hash the table the check read, but only while the file is the one it
// read: a table written in place, written with its modification time put back, or replaced is hashed as it is now.
TEST(ExpImpLibrary, AStoreAfterACheckHashesTheMeasurementTableAsItIsOnDisk)
{
    // The table is opened anew for each call, so the hash comes from disk. The lambda returns a
    // value, which rules out ASSERT and leaves EXPECT.
    const auto storedHash = [](Installation& in) {
        dbfio::Table t;
        EXPECT_TRUE(t.open(native(in.inst.TestRunPath()), false));
        return t.value(recordOf(t, 2), "AMHV");
    };
    struct Case {
        const char* name;
        std::function<void(Installation&)> change;
        bool sameHash;
    };
    const Case cases[] = {
        {"untouched", [](Installation&) {}, true},
        {"value written in place",
            [](Installation& in) {
                editTable(in.inst.TablePath(2), [](dbfio::Table& t) { t.setValue(1, "M2", "0.2730"); });
            },
            false},
        {"value written, modification time put back",
            [](Installation& in) {
                const QByteArray path = QFile::encodeName(in.inst.TablePath(2));
                struct stat before { };
                ASSERT_EQ(::stat(path.constData(), &before), 0);
                editTable(in.inst.TablePath(2), [](dbfio::Table& t) { t.setValue(1, "M2", "0.2730"); });
                // Fields have a fixed width, so the edit leaves the file size alone, and utimensat
                // now restores the modification time to the nanosecond. Size and modification time
                // together must therefore not be enough to call the file unchanged.
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
            },
            false},
        {"replaced by a copy with another value",
            [](Installation& in) {
                const QString copy = in.RunDir() + QStringLiteral("/copy.dbf");
                ASSERT_TRUE(QFile::copy(in.inst.TablePath(2), copy));
                // The copy is edited before it takes the table's name, and rename then swaps it in
                // as a different file. It lies in the run folder because rename cannot cross file
                // systems.
                editTable(copy, [](dbfio::Table& t) { t.setValue(1, "M2", "0.2730"); });
                ASSERT_EQ(
                    ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(in.inst.TablePath(2)).constData()),
                    0);
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation in;
        ASSERT_TRUE(in.lib->IsLoaded());
        const std::string before = storedHash(in);
        // This check has to come before the change: it is what makes the library read the table
        // that the later store might reuse.
        ASSERT_EQ(in.Check(2), KRL_CHECK_VALID);
        c.change(in);
        ASSERT_EQ(in.lib->Calc(in.RunDir(), 2), KRL_CALC_STORED) << in.lib->LastError();
        // A valid answer shows that the new hash belongs to the table now on disk; the comparison
        // after it shows whether that hash moved.
        EXPECT_EQ(in.Check(2), KRL_CHECK_VALID) << in.lib->LastError();
        EXPECT_EQ(storedHash(in) == before, c.sameHash);
    }
}

TEST(ExpImpLibrary, CalcAnswersItsCodesAndRefusesBadArguments)
{
    Installation in;
    ASSERT_TRUE(in.lib->IsLoaded());
    EXPECT_EQ(in.lib->Calc(in.RunDir(), 42), KRL_CALC_UNREADABLE);
    EXPECT_NE(in.lib->LastError().find("test run 42"), std::string::npos) << in.lib->LastError();
    int32_t error = 0;
    // A relative folder and a null error pointer are both refused as bad arguments, before
    // anything is computed.
    EXPECT_EQ(in.lib->CalcHV("relative/folder", 1, &error), KRL_E_ARGUMENT);
    EXPECT_EQ(in.lib->CalcHV(native(in.RunDir()).c_str(), 1, nullptr), KRL_E_ARGUMENT);
    ::chmod(QFile::encodeName(in.inst.KeyFile()).constData(), 0640);
    // Mode 0640 lets the group read the key and is accepted; 0660 also lets it write and is
    // refused. Together with the 0644 case of the check test this draws the line: group read is
    // the widest access allowed.
    EXPECT_EQ(in.lib->Calc(in.RunDir(), 1), KRL_CALC_STORED);
    ::chmod(QFile::encodeName(in.inst.KeyFile()).constData(), 0660);
    EXPECT_EQ(in.lib->Calc(in.RunDir(), 1), KRL_CALC_KEY_UNUSABLE);
    EXPECT_NE(in.lib->LastError().find("key unusable"), std::string::npos);

    // Without readerlib.ini beside it the library refuses to work at all.
    QFile::remove(in.inst.ExeDll() + QStringLiteral("/readerlib.ini"));
    // The library was loaded and working before the ini file went, so the file is looked for at
    // the call and not just at load time.
    EXPECT_EQ(in.lib->CalcHV(native(in.RunDir()).c_str(), 1, &error), KRL_E_CONFIG);
    EXPECT_NE(in.lib->LastError().find("readerlib.ini"), std::string::npos);
}

TEST(ExpImpLibrary, LegacySchemaWithoutMemoFieldsHashesChecksAndCopies)
{
    Installation in(true);
    ASSERT_TRUE(in.lib->IsLoaded());
    EXPECT_EQ(in.Check(1), KRL_CHECK_VALID);
    editTable(in.inst.TablePath(1), [](dbfio::Table& t) { t.setValue(0, "M1", "9"); });
    EXPECT_EQ(in.Check(1), KRL_CHECK_CHANGED);
    // Storing again accepts the edited table as the new state. Without it COPY would stop, since
    // run 1 is marked and fails its hash check.
    ASSERT_EQ(in.lib->Calc(in.RunDir(), 1), KRL_CALC_STORED);
    const ExpImpLibrary::Answer copy = in.lib->Run("COPY", in.RunDir());
    ASSERT_EQ(copy.status, KRL_OK) << copy.error;
    EXPECT_FALSE(copy.aborted) << copy.error;
    // The highest number in use is 3, so the marked runs 1 and 3 become 4 and 5.
    EXPECT_EQ(copy.numberMap, "1>4;3>5");
    EXPECT_EQ(in.Check(4), KRL_CHECK_VALID);
    EXPECT_EQ(in.Check(5), KRL_CHECK_VALID);
}

TEST(ExpImpLibrary, CopyAppendsTheMarkedRunsInAscendingOrderWithNewHashes)
{
    // Run 7 is deleted but not packed: its number is not given again.
    std::vector<TestRunRow> rows = Installation::DefaultRuns();
    rows.push_back({7, false, "deleted", "", "", ""});
    Installation in(false, rows);
    ASSERT_TRUE(in.lib->IsLoaded());
    // Run 7 is deleted after its hash was stored. The record stays in the file with its mark, so
    // the next number is 7 + 1 = 8 and not 4.
    editTable(in.inst.TestRunPath(), [](dbfio::Table& t) { t.setDeleted(recordOf(t, 7), true); });

    const ExpImpLibrary::Answer a = in.lib->Run("COPY", in.RunDir());
    ASSERT_EQ(a.status, KRL_OK) << a.error;
    EXPECT_FALSE(a.aborted) << a.error;
    EXPECT_EQ(a.numberMap, "1>8;3>9");
    EXPECT_EQ(FileBytes(in.inst.TablePath(8)), FileBytes(in.inst.TablePath(1)));
    EXPECT_EQ(FileBytes(in.inst.TablePath(9)), FileBytes(in.inst.TablePath(3)));
    for (int run : {1, 3, 8, 9})
        EXPECT_EQ(in.Check(run), KRL_CHECK_VALID) << run;

    dbfio::Table t;
    ASSERT_TRUE(t.open(native(in.inst.TestRunPath()), false));
    for (auto [from, to] : {std::pair {1, 8}, std::pair {3, 9}}) {
        const int a1 = recordOf(t, from), b1 = recordOf(t, to);
        // The copies are appended, so each must lie behind its original.
        ASSERT_GT(b1, a1);
        for (size_t f = 0; f < t.fields().size(); ++f) {
            const std::string name = t.fields()[f].name;
            // These two fields have to differ: the copy has a number of its own, and the number is
            // part of what is hashed. The line after this loop checks that the hashes do differ.
            if (name == "NR" || name == "AMHV")
                continue;
            std::string x, y;
            if (t.fields()[f].type == 'M') {
                ASSERT_TRUE(t.memo(a1, int(f), &x) && t.memo(b1, int(f), &y));
                EXPECT_EQ(x, y) << name;
            } else {
                // A copy starts unmarked, so that the next COPY does not take it along; the other
                // fields keep their value.
                EXPECT_EQ(t.value(b1, int(f)), name == "SELEXP" ? std::string() : t.value(a1, int(f))) << name;
            }
        }
        EXPECT_NE(t.value(a1, "AMHV"), t.value(b1, "AMHV"));
    }
}

TEST(ExpImpLibrary, CopyChangesNothingWhenAMarkedRunFailsOrTheMapOrANumberIsTaken)
{
    struct Case {
        const char* name;
        std::function<void(Installation&)> change;
        // Room for the number map in bytes, the closing zero included. The map for these runs is
        // "1>4;3>5", 7 characters, so a buffer of 7 is one byte short.
        int32_t mapCap;
        // KRL_OK together with aborted means the call was proper but the data or the folder stood
        // in the way; another status means the call itself was refused, and aborted stays false.
        int32_t status;
        const char* error;
    };
    const Case cases[] = {
        {"marked run changed",
            [](Installation& in) {
                // Run 1 comes first and is in order, so this case shows that a failure at the
                // second run leaves no trace of the first.
                editTable(in.inst.TablePath(3), [](dbfio::Table& t) { t.setValue(0, "M1", "7"); });
            },
            4096, KRL_OK, "test run 3 failed its hash check"},
        {"nothing marked",
            [](Installation& in) {
                editTable(in.inst.TestRunPath(), [](dbfio::Table& t) {
                    for (int r = 0; r < t.recordCount(); ++r)
                        t.setValue(r, "SELEXP", "");
                });
            },
            4096, KRL_OK, "no test run is marked"},
        {"table of the next number left behind",
            [](Installation& in) { ReaderInstallation::WriteMeasurementTable(in.inst.TablePath(4), 1, 1, 0); }, 4096,
            KRL_OK, "4.DBF already exists"},
        {"number map does not fit", [](Installation&) {}, 7, KRL_E_ARGUMENT, "number map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation in;
        ASSERT_TRUE(in.lib->IsLoaded());
        c.change(in);
        // Taken after the case's own change, so the comparison at the end sees just what COPY did.
        const RunFolderState before(in);
        const ExpImpLibrary::Answer a = in.lib->Run("COPY", in.RunDir(), {}, c.mapCap);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.aborted, c.status == KRL_OK);
        EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
        EXPECT_EQ(a.numberMap, "");
        EXPECT_TRUE(RunFolderState(in) == before);
    }
}

namespace {

// A whole-file lock as a running change holds it on its receipt (or a writer on its temporary file).
class HeldLock {
public:
    // A write lock needs a descriptor open for writing, hence O_RDWR.
    explicit HeldLock(const QString& path)
        : m_fd(::open(native(path).c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock fl { };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // An open file description lock belongs to this descriptor, not to the process. The
        // library runs in the same process, and an ordinary F_SETLK lock would not stop it. The
        // zeroed start and length cover the file from its beginning to its end, however far it
        // grows.
        EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &fl), 0) << path.toStdString();
    }
    // Closing the descriptor releases the lock, so the scope of the object is the time the lock is
    // held. A copy would close the same descriptor twice, which is why copying is ruled out.
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

} // namespace

// A settle never takes a running copy or import (one that holds its receipt) for one cut short: it answers busy and
// touches nothing. Once the receipt is free it settles the cut change; it removes the temporary files that writers
// cut short left beside the receipt, never one a writer holds.
TEST(ExpImpLibrary, SettleLeavesARunningChangeAloneAndRemovesStaleTemporaryFiles)
{
    Installation in;
    ASSERT_TRUE(in.lib->IsLoaded());
    const auto recover = reinterpret_cast<KrlRecoverRunFolderFn>(in.lib->Symbol("KrlRecoverRunFolder"));
    ASSERT_TRUE(recover);
    const QDir dir(in.RunDir());
    // A copy of run 1 whose record was not committed, and two temporary receipts: one left, one being written.
    in.dir.WriteFile(QStringLiteral("Users/Operator1/Data/TESTRUN.KRJ"), "copy 3 1>4\n");
    // The path is spelled out from the temporary folder and must name the same place as RunDir, or
    // the settle would find none of these files.
    in.dir.WriteFile(QStringLiteral("Users/Operator1/Data/4.KRN"), FileBytes(in.inst.TablePath(1)));
    in.dir.WriteFile(QStringLiteral("Users/Operator1/Data/.TESTRUN.KRJ.a1B2c3"), "copy 3 1>4\n");
    in.dir.WriteFile(QStringLiteral("Users/Operator1/Data/.TESTRUN.KRJ.d4E5f6"), "copy 3 1>4\n");
    // This lock is held to the end of the test, so the file must outlive both settles and the
    // copy; its twin a1B2c3 has no holder and has to go.
    const HeldLock writer(dir.filePath(QStringLiteral(".TESTRUN.KRJ.d4E5f6")));
    int32_t result = -1;
    char receipt[256] = {};
    {
        const HeldLock change(dir.filePath(QStringLiteral("TESTRUN.KRJ")));
        // A busy folder is no error of the call: the status is KRL_OK and result carries the
        // answer, with the receipt text left empty.
        ASSERT_EQ(recover(native(in.RunDir()).c_str(), &result, receipt, sizeof receipt), KRL_OK);
        EXPECT_EQ(result, KRL_RECOVER_BUSY);
        EXPECT_STREQ(receipt, "");
        EXPECT_TRUE(dir.exists(QStringLiteral("4.KRN")));
    }
    // The inner block has released the receipt, so the same call now finds a change that nobody is
    // running and undoes it: 4.KRN goes, and the receipt text says so.
    ASSERT_EQ(recover(native(in.RunDir()).c_str(), &result, receipt, sizeof receipt), KRL_OK);
    EXPECT_EQ(result, KRL_RECOVER_UNDONE);
    EXPECT_STREQ(receipt, "copy 3 undone 1>4");
    // QDir::Hidden is needed to see the temporary receipts, whose names start with a dot.
    EXPECT_EQ(dir.entryList({QStringLiteral("*.KRN"), QStringLiteral(".TESTRUN.KRJ.*")}, QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral(".TESTRUN.KRJ.d4E5f6")});
    // A copy now holds its receipt from its start to its end and leaves none of its own files.
    const ExpImpLibrary::Answer a = in.lib->Run("COPY", in.RunDir());
    ASSERT_EQ(a.status, KRL_OK) << a.error;
    // Number 4 is free again after the undo, so the copy hands it out as if the cut one had not
    // been.
    EXPECT_EQ(a.numberMap, "1>4;3>5");
    EXPECT_EQ(in.Check(4), KRL_CHECK_VALID);
    EXPECT_EQ(dir.entryList({QStringLiteral("*.KRN"), QStringLiteral(".TESTRUN.KRJ.*")}, QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral(".TESTRUN.KRJ.d4E5f6")});
}

TEST(ExpImpLibrary, ExportThenImportGivesIdenticalTablesRecordsAndACompleteNumberMap)
{
    Installation source;
    ASSERT_TRUE(source.lib->IsLoaded());
    const QString file = source.dir.FilePath(QStringLiteral("two runs.RUN"));
    // The scripted host answers the file dialog with this path. The name given to Run is just the
    // suggestion shown there, so the file ends up as "two runs.RUN".
    source.host.Choose(native(file));
    const ExpImpLibrary::Answer exported = source.lib->Run("EXPORT", source.RunDir(), QStringLiteral("Test 1.RUN"));
    ASSERT_EQ(exported.status, KRL_OK) << exported.error;
    ASSERT_FALSE(exported.aborted) << exported.error;
    EXPECT_EQ(source.host.Suggested().back(), "Test 1.RUN");
    ASSERT_TRUE(QFile::exists(file));

    // The target holds runs 1 and 2 already; the imported ones follow in file order.
    Installation target(false, {{1, false, "other", "", "", ""}, {2, false, "", "", "", ""}});
    ASSERT_TRUE(target.lib->IsLoaded());
    target.host.Choose(native(file));
    const ExpImpLibrary::Answer imported = target.lib->Run("IMPORT", target.RunDir());
    ASSERT_EQ(imported.status, KRL_OK) << imported.error;
    ASSERT_FALSE(imported.aborted) << imported.error;
    // The target's highest number is 2, so numbering goes on at 3; the source's own numbers 1 and
    // 3 are not kept, and their gap closes.
    EXPECT_EQ(imported.numberMap, "1>3;3>4");
    EXPECT_EQ(FileBytes(target.inst.TablePath(3)), FileBytes(source.inst.TablePath(1)));
    EXPECT_EQ(FileBytes(target.inst.TablePath(4)), FileBytes(source.inst.TablePath(3)));
    EXPECT_EQ(target.Check(3), KRL_CHECK_VALID);
    EXPECT_EQ(target.Check(4), KRL_CHECK_VALID);

    dbfio::Table from, to;
    ASSERT_TRUE(from.open(native(source.inst.TestRunPath()), false));
    ASSERT_TRUE(to.open(native(target.inst.TestRunPath()), false));
    for (auto [old, now] : {std::pair {1, 3}, std::pair {3, 4}}) {
        const int a = recordOf(from, old), b = recordOf(to, now);
        ASSERT_GE(b, 0);
        for (const dbfio::Field& f : from.fields()) {
            const int i = from.fieldIndex(f.name);
            // Number and hash belong to the target, and the mark is checked on its own below: it
            // is set in the source and must be empty after the import.
            if (f.name == "NR" || f.name == "AMHV" || f.name == "SELEXP")
                continue;
            if (f.type == 'M') {
                std::string x, y;
                ASSERT_TRUE(from.memoBytes(a, i, &x) && to.memoBytes(b, i, &y));
                EXPECT_EQ(x, y) << f.name;
            } else {
                // Raw bytes are compared, padding included. The offsets of the source table serve
                // both sides, which holds because both installations use the same schema.
                EXPECT_EQ(from.raw(a).substr(size_t(f.offset), size_t(f.length)),
                    to.raw(b).substr(size_t(f.offset), size_t(f.length)))
                    << f.name;
            }
        }
        EXPECT_EQ(to.value(b, "SELEXP"), "");
    }

    // The same file again, named by the caller.
    const ExpImpLibrary::Answer again = target.lib->Import(target.RunDir(), file);
    ASSERT_EQ(again.status, KRL_OK) << again.error;
    // Nothing recognises runs that were imported before; a second import adds them again under the
    // next numbers.
    EXPECT_EQ(again.numberMap, "1>5;3>6");
}

TEST(ExpImpLibrary, ExportAndImportNeedTheHostAndStopWhenTheUserCancels)
{
    Installation in;
    ASSERT_TRUE(in.lib->IsLoaded());
    // No file was chosen for this host, so its dialog answers as if the user had cancelled. That
    // gives aborted with an empty error, which is how a cancel differs from a failure.
    const ExpImpLibrary::Answer cancelled = in.lib->Run("IMPORT", in.RunDir());
    EXPECT_EQ(cancelled.status, KRL_OK);
    EXPECT_TRUE(cancelled.aborted);
    EXPECT_EQ(cancelled.error, "");
    EXPECT_EQ(in.host.Titles().back(), "Import test runs");

    in.lib->SetHost(nullptr);
    EXPECT_EQ(in.lib->Run("EXPORT", in.RunDir()).status, KRL_E_NOHOST);
    EXPECT_EQ(in.lib->Run("IMPORT", in.RunDir()).status, KRL_E_NOHOST);
    // There is no host here either, yet the answer is the argument code: an unknown command, or
    // IMPORTFILE without a file, is not reported as a missing host.
    EXPECT_EQ(in.lib->Run("MERGE", in.RunDir()).status, KRL_E_ARGUMENT);
    EXPECT_EQ(in.lib->Run("IMPORTFILE", in.RunDir()).status, KRL_E_ARGUMENT);
}

TEST(ExpImpLibrary, ImportRefusesAFileThatDoesNotMatchAndChangesNothing)
{
    Installation source;
    ASSERT_TRUE(source.lib->IsLoaded());
    const QString file = source.dir.FilePath(QStringLiteral("x.RUN"));
    source.host.Choose(native(file));
    ASSERT_FALSE(source.lib->Run("EXPORT", source.RunDir()).aborted);
    const QByteArray good = FileBytes(file);
    std::vector<krl::ZipEntry> entries;
    std::string why;
    ASSERT_TRUE(krl::readStoredZip(good.toStdString(), {10, 1 << 20, 1 << 20}, &entries, &why)) << why;
    // The cases below pick entries by index: 0 holds the format line and 4 is the last table. A
    // change in the exporter's order stops the test here, before it could alter the wrong entry.
    ASSERT_EQ(entries.size(), 5u);
    ASSERT_EQ(entries[4].name, "RUN2.DBF");

    // Writes a complete archive from altered entries, so the container itself is in order and the
    // fault has to be found in what the entries say.
    auto rezip = [](std::vector<krl::ZipEntry> e) {
        std::string out, error;
        EXPECT_TRUE(krl::writeStoredZip(e, 0, &out, &error)) << error;
        return QByteArray::fromStdString(out);
    };
    auto sized = [&](uint32_t size) {
        std::vector<krl::ZipEntry> e = entries;
        QByteArray bytes = rezip(e);
        // Both size fields of the local and the central header of the last entry (RUN2.DBF).
        const int central = bytes.lastIndexOf("PK\x01\x02");
        const int local = bytes.lastIndexOf("PK\x03\x04");
        // A local header keeps its two sizes at offsets 18 and 22, a central one at 20 and 24,
        // lowest byte first. 300 << 20 is 0x12C00000 and is written as 00 00 C0 12. The data
        // itself stays short, so the sizes are a false claim.
        for (int at : {local + 18, local + 22, central + 20, central + 24})
            for (int k = 0; k < 4; ++k)
                bytes[at + k] = char((size >> (8 * k)) & 0xFF);
        return bytes;
    };
    std::vector<krl::ZipEntry> wrongHash = entries;
    // One bit is flipped after the manifest was made, so the manifest's SHA-256 no longer fits the
    // table.
    wrongHash[4].data[40] ^= 1;
    std::vector<krl::ZipEntry> extra = entries;
    extra.push_back({"NOTES.TXT", "x"});
    std::vector<krl::ZipEntry> wrongFormat = entries;
    wrongFormat[0].data.replace(wrongFormat[0].data.find("KIVO-RUN/1"), 10, "KIVO-RUN/2");
    // A name the writer refuses, patched into the archive's bytes.
    std::vector<krl::ZipEntry> renamed = entries;
    // The placeholder has as many characters as "../x", so the swap leaves the lengths and offsets
    // in the archive valid. replace changes each place where the name occurs.
    renamed[2].name = "ABCD";
    QByteArray dotDot = rezip(renamed);
    dotDot.replace("ABCD", "../x");

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"member hash wrong", rezip(wrongHash), "RUN2.DBF does not match its SHA-256"},
        {"entry named ../x", dotDot, "not a bare file name"},
        {"member not in the manifest", rezip(extra), "NOTES.TXT is not in the manifest"},
        {"other format", rezip(wrongFormat), "KIVO-RUN/1"},
        {"member oversize", sized(300u << 20), "too large"},
        {"member longer than the file", sized(1u << 20), "truncated"},
        {"file cut short", good.left(good.size() / 2), "no end of central directory"},
        {"no ZIP file", QByteArray("[Export]\r\nFormat=KIVO-RUN/1\r\n"), "central directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation target(false, {{1, false, "", "", "", ""}});
        ASSERT_TRUE(target.lib->IsLoaded());
        const QString bad = target.dir.WriteFile(QStringLiteral("bad.RUN"), c.bytes);
        // bad.RUN is written outside the run folder and before this line, so it does not count as
        // a change.
        const RunFolderState before(target);
        const ExpImpLibrary::Answer a = target.lib->Import(target.RunDir(), bad);
        EXPECT_EQ(a.status, KRL_OK);
        EXPECT_TRUE(a.aborted);
        EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
        EXPECT_TRUE(RunFolderState(target) == before);
    }
}

TEST(ExpImpLibrary, ImportIntoALegacyTableRefusesValuesItHasNoFieldFor)
{
    Installation source;
    ASSERT_TRUE(source.lib->IsLoaded());
    const QString file = source.dir.FilePath(QStringLiteral("x.RUN"));
    source.host.Choose(native(file));
    ASSERT_FALSE(source.lib->Run("EXPORT", source.RunDir()).aborted);

    Installation legacy(true, {{1, false, "", "", "", ""}});
    ASSERT_TRUE(legacy.lib->IsLoaded());
    const RunFolderState before(legacy);
    const ExpImpLibrary::Answer a = legacy.lib->Import(legacy.RunDir(), file);
    // The audit texts of the source runs have no field to go to in this table. The import stops as
    // a whole and does not drop them silently.
    EXPECT_TRUE(a.aborted);
    EXPECT_NE(a.error.find("no field AUDIT"), std::string::npos) << a.error;
    EXPECT_TRUE(RunFolderState(legacy) == before);
}
