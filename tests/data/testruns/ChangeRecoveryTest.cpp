// Changes of the runs cut short at every file call: a child process runs the change with the file layer's kill
// armed at call n, for every n; the next start recovers the folder, and then every run verifies as before, no
// record is lost, the change happened wholly or not at all, nothing is left behind, and a following import and
// merge succeed. A journal damaged on purpose is reported and left, and the runs it names stay as they are.
#include "data/testruns/ChangeRecovery.h"

#include "core/ScriptedFileDialogHandler.h"
#include "core/ScriptedProgressBoxHandler.h"
#include "core/ServicePasswords.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/TestRunMerge.h"
#include "platform/FileFailureHook.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace kivo::test {
namespace {

const char kRootVariable[] = "KIVO_RECOVERY_ROOT";
const char kOperationVariable[] = "KIVO_RECOVERY_OPERATION";
const char kKillVariable[] = "KIVO_RECOVERY_KILL_AT";
const char kFileVariable[] = "KIVO_RECOVERY_FILE";
const QString kData = QStringLiteral("Users/Operator1/Data/");

// The installation with the program's business layer, which writes the audit entries the hashes cover.
class RecoveryInstallation : public ReaderOpening {
public:
    explicit RecoveryInstallation(const QString& root)
        : ReaderOpening(TempInstallation::TExistingRoot {root}, TDeferredStart {})
    {
        Start();
    }
    ~RecoveryInstallation()
    {
        Manager.reset();
        SetDecimalSeparatorMode(m_separatorMode);
        SetFormatSettings(m_formats);
    }
    RecoveryInstallation(const RecoveryInstallation&) = delete;
    RecoveryInstallation& operator=(const RecoveryInstallation&) = delete;

    QString Data(const QString& file) const { return Installation().Native(kData + file); }

private:
    uint16_t m_separatorMode = GetDecimalSeparatorMode();
    TFormatSettings m_formats = GetFormatSettings();

public:
    TBusinessLayer RealBusiness;
    TScopedInstall<IBusinessLayer> BusinessInstall {BusinessLayerInstance(), &RealBusiness};
    ScopedScriptedProgressBoxes Progress;
};

// The operations, run by the child.
bool runOperation(const QString& name, RecoveryInstallation& inst, const QString& runFile)
{
    if (name == QLatin1String("cycle merge") || name == QLatin1String("chromatic merge")) {
        const bool cycles = name == QLatin1String("cycle merge");
        uint8_t state = 0;
        return inst.Manager->MergeTestruns(cycles ? 2 : 1, cycles ? 10 : 11, state, cycles ? mkCycles : mkChromatics)
            == 0
            && state == msMerged;
    }
    if (name == QLatin1String("import")) {
        TIArray numbers;
        return inst.Manager->ImportDroppedFiles({runFile}, numbers) && numbers.size() == 4;
    }
    if (name == QLatin1String("delete"))
        return inst.Manager->DeleteTestRun(4, true) == 0;
    if (name == QLatin1String("copy")) {
        bool aborted = true;
        inst.Manager->ExportOrCopyTestRuns(true, {3, 5}, aborted);
        return !aborted;
    }
    if (name == QLatin1String("repair")) {
        // The fixture's manipulated run is reported, so the repair answers false; it ran when its copy is there.
        inst.Boxes.EnqueuePassword(QStringLiteral("Repair-1"));
        const TServiceAuthorisation authorised
            = AuthoriseServiceFunction(TServicePassword::Repair, QStringLiteral("Password:"));
        inst.Manager->RepairDatabase(authorised, nullptr);
        return QFile::exists(inst.Data(QStringLiteral("TESTRUN_REPAIR.DBF")))
            && !QFile::exists(inst.Data(QStringLiteral("TESTRUN.JNL")));
    }
    if (name == QLatin1String("comment"))
        return inst.Manager->SetTestRunComment(3, QStringLiteral("Changed after the kill"));
    if (name == QLatin1String("settings")) {
        // The settings of a run saved with their audit entry: one change, one new hash.
        TRunRecordChange change(4, QStringLiteral("the settings"), QStringLiteral("Test.Settings"), nullptr);
        return change.Run([](TRunRecordChange& c) {
            c.Write({{QStringLiteral("ST_MISC"), QStringLiteral("<settings saved=\"1\"/>")}});
            c.CloseRecord();
            return IsWritten(GetBusinessLayer()->AppendAuditTrailEntry(
                       QStringLiteral("Settings saved"), c.TestRunNo(), c.Section()))
                ? TRunRecordChange::erWritten
                : TRunRecordChange::erFailed;
        }) == TRunRecordWrite::Written;
    }
    return false;
}

// What the data folder holds: each run's record without its audit trail and hash (a recovery adds its note and a
// new hash), and the bytes of every measurement table.
struct FolderState {
    std::map<int, std::map<std::string, std::string>> Records;
    std::map<QString, QByteArray> Tables;
    friend bool operator==(const FolderState&, const FolderState&) = default;
};

FolderState folderState(const QString& folder)
{
    FolderState s;
    for (auto& [run, fields] : ReadTestRunRecords(QDir(folder).filePath(QStringLiteral("TESTRUN.DBF")))) {
        fields.erase("AUDIT");
        fields.erase("AMHV");
        s.Records[run] = fields;
    }
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.DBF")}, QDir::Files))
        if (name.toUpper() != QLatin1String("TESTRUN.DBF"))
            s.Tables[name.toUpper()] = ReadAll(QDir(folder).filePath(name));
    return s;
}

// Files a cut change may leave and a recovery must remove.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QString upper = name.toUpper();
        if (upper.endsWith(QLatin1String(".JNL")) || upper.endsWith(QLatin1String(".KRN"))
            || upper.endsWith(QLatin1String(".BAK")) || upper.endsWith(QLatin1String(".NEW"))
            || upper.contains(QLatin1String("TMP")))
            found << name;
    }
    return found;
}

std::map<int, int> checks(RecoveryInstallation& inst, const FolderState& state)
{
    std::map<int, int> result;
    for (const auto& [run, fields] : state.Records)
        result[run] = inst.Libraries.CheckHashValue(kOpeningRunPath, run);
    return result;
}

struct ChildResult {
    bool Killed = false;
    int Calls = -1; // counted by a child that was not killed
};

ChildResult runChild(const QString& root, const QString& operation, int killAt, const QString& runFile)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kRootVariable), root);
    env.insert(QLatin1String(kOperationVariable), operation);
    env.insert(QLatin1String(kKillVariable), QString::number(killAt));
    env.insert(QLatin1String(kFileVariable), runFile);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChangeRecoveryChild.Operation")});
    ChildResult r;
    EXPECT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    r.Killed = p.exitStatus() == QProcess::CrashExit;
    if (!r.Killed) {
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        const qsizetype at = out.indexOf("calls ");
        if (at >= 0)
            r.Calls = out.mid(at + 6, out.indexOf('\n', at) - at - 6).trimmed().toInt();
    }
    return r;
}

} // namespace

// Runs only as the child that the kill tests start and kill.
TEST(ChangeRecoveryChild, Operation)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "the child that the recovery test kills";
    RecoveryInstallation inst(root);
    const int killAt = qEnvironmentVariableIntValue(kKillVariable);
    bool done = false;
    int calls = 0;
    {
        ScopedFileKill kill(killAt);
        done = runOperation(qEnvironmentVariable(kOperationVariable), inst, qEnvironmentVariable(kFileVariable));
        calls = kill.calls();
    }
    ASSERT_TRUE(done) << inst.BoxTexts().join(QLatin1Char('|')).toStdString();
    std::printf("calls %d\n", calls);
    std::fflush(stdout);
}

class ChangeRecovery : public ::testing::Test {
protected:
    // A fresh copy of the generated installation below the work folder.
    QString freshCopy(const QString& name)
    {
        const QString root = work.FilePath(name);
        QDir(root).removeRecursively();
        EXPECT_TRUE(CopyGeneratedInstallation(root));
        return root;
    }
    // The exchange file of runs 1 to 4, exported once from a copy.
    QString runFile()
    {
        const QString file = work.FilePath(QStringLiteral("four runs.RUN"));
        if (QFile::exists(file))
            return file;
        RecoveryInstallation inst(freshCopy(QStringLiteral("export")));
        ScopedScriptedFileDialogs dialogs;
        dialogs.EnqueueFile(file);
        bool aborted = true;
        inst.Manager->ExportOrCopyTestRuns(false, {1, 2, 3, 4}, aborted);
        EXPECT_FALSE(aborted) << inst.BoxTexts().join(QLatin1Char('|')).toStdString();
        return file;
    }

    TempDir work;
};

// The Release build kills at every file call; under the sanitizers, where each point costs ten times as much, every
// third call and the last keep the test suite's time on two cores within bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillStride = 3;
#else
constexpr int kKillStride = 1;
#endif

// One operation per test, so that they run side by side.
class ChangeRecoveryKill : public ChangeRecovery, public ::testing::WithParamInterface<const char*> { };

TEST_P(ChangeRecoveryKill, AtEveryFileCall)
{
    const QString file = runFile();
    const QString operation = QLatin1String(GetParam());
    {
        // The states before and after the whole change, and the checks before it.
        const QString pristine = freshCopy(QStringLiteral("before"));
        const FolderState before = folderState(QDir(pristine).filePath(kData));
        std::map<int, int> checksBefore;
        {
            RecoveryInstallation inst(pristine);
            checksBefore = checks(inst, before);
        }
        const ChildResult whole = runChild(pristine, operation, 0, file);
        ASSERT_FALSE(whole.Killed);
        ASSERT_GT(whole.Calls, 0);
        const FolderState after = folderState(QDir(pristine).filePath(kData));
        ASSERT_NE(before, after);

        int good = 0;
        int undone = 0;
        int tried = 0;
        // The repair reads every run several times: every tenth of its calls covers each of its steps.
        const int stride = kKillStride * (operation == QLatin1String("repair") ? 10 : 1);
        for (int n = 1; n <= whole.Calls; n = n < whole.Calls ? std::min(n + stride, whole.Calls) : n + 1) {
            ++tried;
            SCOPED_TRACE(n);
            const QString root = freshCopy(QStringLiteral("cut"));
            const QString data = QDir(root).filePath(kData);
            const ChildResult cut = runChild(root, operation, n, file);
            EXPECT_TRUE(cut.Killed);
            RecoveryInstallation inst(root);
            QString why;
            EXPECT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
            const FolderState now = folderState(data);
            const bool wholly = now == after;
            EXPECT_TRUE(wholly || now == before) << "neither before nor after the change";
            EXPECT_EQ(leftovers(data), QStringList());
            // Every run verifies as it did before; the new ones verify.
            const std::map<int, int> checksNow = checks(inst, now);
            bool verified = true;
            for (const auto& [run, check] : checksNow) {
                const auto was = checksBefore.find(run);
                const int expected = was == checksBefore.end() ? int(hcUnchanged) : was->second;
                EXPECT_EQ(check, expected) << "run " << run;
                verified = verified && check == expected;
            }
            // A following import and merge go through.
            TIArray numbers;
            EXPECT_TRUE(inst.Manager->ImportDroppedFiles({file}, numbers)) << inst.BoxTexts().join('|').toStdString();
            EXPECT_EQ(numbers.size(), 4u);
            uint8_t state = 0;
            const bool tenLeft = now.Records.count(10) > 0;
            EXPECT_EQ(inst.Manager->MergeTestruns(
                          tenLeft ? 2 : 1, tenLeft ? 10 : 11, state, tenLeft ? mkCycles : mkChromatics),
                0);
            EXPECT_EQ(state, msMerged);
            undone += now == before ? 1 : 0;
            if ((wholly || now == before) && verified && leftovers(data).isEmpty() && numbers.size() == 4
                && state == msMerged)
                ++good;
        }
        std::printf("%s: %d kill points, %d tried, %d good (%d undone, %d finished)\n", qPrintable(operation),
            whole.Calls, tried, good, undone, tried - undone);
        EXPECT_EQ(good, tried);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ChangeRecoveryKill,
    ::testing::Values("comment", "settings", "cycle merge", "chromatic merge", "import", "delete", "copy", "repair"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A journal that does not verify is reported and left as it is; the runs it names stay as the checks find them.
TEST_F(ChangeRecovery, DamagedJournalIsReportedAndLeft)
{
    // A comment change cut after its journal holds the record's image; one byte of the journal is changed.
    const QString file = runFile();
    QString root;
    QString journal;
    for (int n = 3; n < 40 && !QFile::exists(journal); ++n) {
        root = freshCopy(QStringLiteral("damaged"));
        journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
        ASSERT_TRUE(runChild(root, QStringLiteral("comment"), n, file).Killed);
        if (QFile::exists(journal) && ReadAll(journal).count('\n') < 2)
            QFile::remove(journal); // the record's image is not in yet
    }
    QByteArray bytes = ReadAll(journal);
    ASSERT_FALSE(bytes.isEmpty());
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'a' ? 'b' : 'a';
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    }
    const FolderState cut = folderState(QDir(root).filePath(kData));
    RecoveryInstallation inst(root);
    QString why;
    EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("does not verify"))) << why.toStdString();
    EXPECT_EQ(ReadAll(journal), bytes);
    EXPECT_EQ(folderState(QDir(root).filePath(kData)), cut);
    EXPECT_EQ(inst.Errors().Count(), 1);
    // A later change of the folder is refused while the journal stands.
    EXPECT_FALSE(inst.Manager->SetTestRunComment(1, QStringLiteral("x")));
    EXPECT_EQ(ReadAll(journal), bytes);
}

} // namespace kivo::test
