// Changes of the runs cut short at every file call: a child process runs the change with the file layer's kill
// armed at call n, for every n; the next start recovers the folder, and then every run verifies as before, no
// record is lost, the change happened wholly or not at all, nothing is left behind, and a following import and
// merge succeed. A journal damaged on purpose is reported and left, and the runs it names stay as they are.
#include "data/testruns/ChangeRecovery.h"

#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/settings/SettingsManager.h"
#include "core/users/ServicePasswords.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/TestRunMerge.h"
#include "platform/AtomicFile.h"
#include "platform/FileFailureHook.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace kivo::test {
namespace {

const char kRootVariable[] = "KIVO_RECOVERY_ROOT";
const char kOperationVariable[] = "KIVO_RECOVERY_OPERATION";
const char kKillVariable[] = "KIVO_RECOVERY_KILL_AT";
const char kFileVariable[] = "KIVO_RECOVERY_FILE";
// The named point where a child stops itself, or whose call fails (tests/data/testruns/LibraryKillPoints.cpp).
const char kStopVariable[] = "KIVO_STOP_AT";
const char kFailVariable[] = "KIVO_FAIL_AT";
const QString kData = QStringLiteral("Users/Operator1/Data/");

const QString kSettings = QStringLiteral("Settings/");
// Run 3's settings document as the program stores it.
const QByteArray kRun3Document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<SettingsClass ClassType=\"stTestrun\" HashValue=\"0\"><Setting ID1=\"3\" "
                                 "ID2=\"C:\\Users\\Operator1\\Data\\\" HashValue=\"0\"><Object ID=\"Chain_3\" "
                                 "ObjectClass=\"TProcessChain\"><Attribute><Name>Cycles</Name><Value>7</Value>"
                                 "<Type>3</Type></Attribute></Object></Setting></SettingsClass>";

// The runs' settings documents as files below the installation, so that what a child stores outlives it. They are
// written through the file layer, as the program's store writes its documents: its calls are among those a kill or a
// failure hits, and a failed one is answered.
class FileSettingsStore : public TestRunSettingsStore {
public:
    explicit FileSettingsStore(const QString& folder)
        : m_folder(folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            Documents.insert(name, QString::fromUtf8(ReadAll(QDir(folder).filePath(name))));
    }
    bool SetTestRunSettingsText(const QString& testRunNo, const QString& text) override
    {
        QDir().mkpath(m_folder);
        if (!WriteFileAtomically(QDir(m_folder).filePath(testRunNo), text.toUtf8()))
            return false;
        return TestRunSettingsStore::SetTestRunSettingsText(testRunNo, text);
    }
    bool DeleteTestRunSettings(const QString& testRunNo, int flag) override
    {
        const QString file = QDir(m_folder).filePath(testRunNo);
        if (QFileInfo::exists(file) && !io::removeFile(file))
            return false;
        return TestRunSettingsStore::DeleteTestRunSettings(testRunNo, flag);
    }
    // The program's save before a signature, through the settings manager of the run shown, when one is set.
    bool SaveTestRunSettingsInChange(int32_t testRunNo, std::function<void()>* undo) override
    {
        if (!Shown || Shown->GetScopeId(stTestrun).ID1 != QString::number(testRunNo))
            return true;
        *undo = [shown = Shown, kept = Shown->KeepLoadedValues(stTestrun)] { shown->PutBackLoadedValues(kept); };
        return Shown->SaveScopeValues(stTestrun, TIDString(), false, QStringLiteral("no"));
    }
    ISettingsManager* Shown = nullptr;

private:
    QString m_folder;
};

// The installation with the program's business layer, which writes the audit entries the hashes cover.
class RecoveryInstallation : public ReaderOpening {
public:
    explicit RecoveryInstallation(const QString& root)
        : ReaderOpening(TempInstallation::TExistingRoot {root}, TDeferredStart {})
        , SettingsFiles(QDir(root).filePath(kSettings))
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
    FileSettingsStore SettingsFiles;
    TBusinessLayer RealBusiness;
    TScopedInstall<IBusinessLayer> BusinessInstall {BusinessLayerInstance(), &RealBusiness};
    ScopedScriptedProgressBoxes Progress;
};

QStringList leftovers(const QString& folder);

// Run `run` made the settings' current run, with the owner's "Cycles" kept in the run's document.
void showRunSettings(TSettingsManager& settings, SettingsOwner& owner, int32_t run)
{
    const TIDString id {QString::number(run), kOpeningRunPath};
    settings.SetScopeId(stTestrun, id);
    settings.RegisterSettingsObj(&owner, QStringLiteral("Chain_%1").arg(run), QStringLiteral("TProcessChain"),
        owner.Apply(), owner.Collect(), {{QStringLiteral("Cycles"), stTestrun, id, true}}, QString());
}

// Save All of two changed runs through the program's settings manager: each run's settings document (below the
// run folder) with the audit entry that tells of it.
const int32_t kSavedRuns[] = {3, 5};

// *answers: for each run, whether the store answered it saved.
bool saveAll(RecoveryInstallation& inst, std::map<int32_t, bool>* answers = nullptr)
{
    InstallSettingsTestRunServices();
    TSettingsManager settings;
    bool saved = true;
    for (int32_t run : kSavedRuns) {
        SettingsOwner owner;
        showRunSettings(settings, owner, run);
        owner.state[QStringLiteral("Cycles")] = 40 + run;
        settings.SaveScopeValues(stTestrun, TIDString(), false, QString());
        if (answers)
            (*answers)[run] = !settings.IsScopeModified(stTestrun);
        saved = saved && !settings.IsScopeModified(stTestrun);
        settings.UnloadScope(stTestrun, settings.GetScopeId(stTestrun));
    }
    return saved && inst.Errors().Count() == 0;
}

// The operations, run by the child. *answer gets what an operation answers beyond its boxes (a merge's state, which
// the window words).
bool runOperation(const QString& name, RecoveryInstallation& inst, const QString& runFile, QString* answer = nullptr)
{
    if (name == QLatin1String("cycle merge") || name == QLatin1String("chromatic merge")) {
        const bool cycles = name == QLatin1String("cycle merge");
        uint8_t state = 0;
        const int result
            = inst.Manager->MergeTestruns(cycles ? 2 : 1, cycles ? 10 : 11, state, cycles ? mkCycles : mkChromatics);
        if (answer && state != msMerged)
            *answer = QStringLiteral("merge state %1").arg(state);
        return result == 0 && state == msMerged;
    }
    if (name == QLatin1String("import")) {
        TIArray numbers;
        return inst.Manager->ImportDroppedFiles({runFile}, numbers) && numbers.size() == 4;
    }
    if (name == QLatin1String("import button")) {
        // The file chosen in the library's own dialog.
        ScopedScriptedFileDialogs dialogs;
        dialogs.EnqueueFile(runFile);
        TIArray numbers;
        return inst.Manager->ImportTestRuns(numbers, nullptr) && numbers.size() == 4;
    }
    if (name == QLatin1String("save all"))
        return saveAll(inst);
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
        // It answers so for the manipulated run too: it ran when its copy is there and nothing says it stopped.
        return QFile::exists(inst.Data(QStringLiteral("TESTRUN_REPAIR.DBF")))
            && !QFile::exists(inst.Data(QStringLiteral("TESTRUN.JNL"))) && inst.Errors().Count() == 0
            && !inst.BoxTexts().join(QLatin1Char('|')).contains(QLatin1String("The repair of the test-run table"));
    }
    if (name == QLatin1String("comment"))
        return inst.Manager->SetTestRunComment(3, QStringLiteral("Changed after the kill"));
    if (name == QLatin1String("refused signature")) {
        // Run 3 is shown with a changed setting. Its settings document and its record are written before the
        // library refuses the signer: the change is taken back whole, the setting still counts as changed, and
        // nothing is left for the next start unless the program said so (true then).
        InstallSettingsTestRunServices();
        TSettingsManager settings;
        SettingsOwner owner;
        showRunSettings(settings, owner, 3);
        owner.state[QStringLiteral("Cycles")] = 43;
        inst.SettingsFiles.Shown = &settings;
        inst.Credentials.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("Guest-1"));
        const bool signedRun = inst.Manager->CreateSignature(3);
        inst.SettingsFiles.Shown = nullptr;
        QStringList said = inst.BoxTexts();
        for (const RecordingErrorManager::Entry& report : inst.Errors().Entries())
            said << report.UserText;
        return !signedRun && settings.IsScopeModified(stTestrun)
            && !said.join(QLatin1Char('|')).contains(QLatin1String("when the program starts again"));
    }
    if (name == QLatin1String("settings reset")) {
        // A reset's first change: run 3's stored settings go, with the entry that tells of it.
        InstallSettingsTestRunServices();
        TSettingsManager settings;
        return settings.DeleteScopeSettings(stTestrun, {QStringLiteral("3"), kOpeningRunPath}, true)
            && inst.Errors().Count() == 0;
    }
    if (name == QLatin1String("initialised settings")) {
        // A reset's second change, as an opening of a run without settings makes it: run 5's first document with the
        // entry that tells of it.
        InstallSettingsTestRunServices();
        TSettingsManager settings;
        SettingsOwner owner;
        showRunSettings(settings, owner, 5);
        return settings.SaveScopeValues(
                   stTestrun, TIDString(), false, QStringLiteral("No settings available: Initialized settings."))
            && inst.Errors().Count() == 0;
    }
    if (name == QLatin1String("start")) {
        // A second program instance starting: the business layer's reset recovers what it finds cut short.
        inst.RealBusiness.Reset();
        return true;
    }
    if (name == QLatin1String("export")) {
        // The exchange file of runs 1 to 4 (tests/data/testruns/multi-instance-round.sh).
        ScopedScriptedFileDialogs dialogs;
        dialogs.EnqueueFile(runFile);
        bool aborted = true;
        inst.Manager->ExportOrCopyTestRuns(false, {1, 2, 3, 4}, aborted);
        return !aborted;
    }
    if (name == QLatin1String("verify")) {
        // For the multi-instance round: each run's check and whether its table is there, and what is left behind.
        const QStringList left = leftovers(inst.Data(QString()));
        for (const auto& [run, fields] : ReadTestRunRecords(inst.Data(QStringLiteral("TESTRUN.DBF"))))
            std::printf("run %d check %d table %d\n", run, inst.Libraries.CheckHashValue(kOpeningRunPath, run),
                QFile::exists(inst.Data(QStringLiteral("%1.DBF").arg(run))) ? 1 : 0);
        std::printf("left %s\n", qPrintable(left.join(QLatin1Char(','))));
        return true;
    }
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

// What the installation holds: each run's record without its hash (a recovery gives a new one), its audit trail's
// entries without their times and the recovery's own notes, the bytes of every measurement table, and the runs'
// settings documents.
struct FolderState {
    std::map<int, std::map<std::string, std::string>> Records;
    std::map<int, QStringList> Audits;
    std::map<QString, QByteArray> Tables;
    std::map<QString, QByteArray> Settings;
    friend bool operator==(const FolderState&, const FolderState&) = default;
};

QStringList auditEntries(const std::string& trail)
{
    QStringList entries;
    for (const QString& raw : QString::fromStdString(trail).split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        const qsizetype time = line.indexOf(QLatin1String(" UTC: "));
        if (time >= 0)
            line = line.mid(time + 6);
        if (!line.isEmpty() && !line.startsWith(QLatin1String("Recovery after an interruption")))
            entries << line;
    }
    return entries;
}

// Each run's audit trail as it stands, times and the recovery's notes included.
std::map<int, std::string> rawTrails(const QString& root)
{
    // A table put aside by a replacement the recovery rolls back has no trails to read.
    const QDir data(QDir(root).filePath(kData));
    std::map<int, std::string> trails;
    if (!data.exists(QStringLiteral("TESTRUN.DBF")) || !data.exists(QStringLiteral("TESTRUN.DBT")))
        return trails;
    for (auto& [run, fields] : ReadTestRunRecords(data.filePath(QStringLiteral("TESTRUN.DBF"))))
        trails[run] = fields["AUDIT"];
    return trails;
}

// What a state holds, for a test's message: its runs, tables and settings documents, in short.
void PrintTo(const FolderState& s, std::ostream* os)
{
    for (const auto& [run, fields] : s.Records) {
        *os << "\n  run " << run << ":";
        for (const auto& [field, value] : fields)
            if (field == "ST_MISC" || field == "SELEXP" || field == "COMMENT" || field == "SIGNED")
                *os << " " << field << "=" << value.substr(0, 40);
        const auto audit = s.Audits.find(run);
        if (audit != s.Audits.end())
            *os << " audit: " << audit->second.join(QLatin1String(" / ")).right(160).toStdString();
    }
    for (const auto& [name, bytes] : s.Tables)
        *os << "\n  table " << name.toStdString() << " " << bytes.size() << " bytes";
    for (const auto& [name, text] : s.Settings)
        *os << "\n  settings " << name.toStdString() << ": " << text.left(60).toStdString();
}

FolderState folderState(const QString& root)
{
    FolderState s;
    const QString folder = QDir(root).filePath(kData);
    const QDir settings(QDir(root).filePath(kSettings));
    for (const QString& name : settings.entryList(QDir::Files))
        s.Settings[name] = ReadAll(settings.filePath(name));
    // The program's own documents, which its settings manager stores.
    const QDir programSettings(QDir(folder).filePath(QStringLiteral("Settings")));
    for (const QString& name : programSettings.entryList(QDir::Files))
        s.Settings[QStringLiteral("program ") + name] = ReadAll(programSettings.filePath(name));
    for (auto& [run, fields] : ReadTestRunRecords(QDir(folder).filePath(QStringLiteral("TESTRUN.DBF")))) {
        s.Audits[run] = auditEntries(fields["AUDIT"]);
        fields.erase("AUDIT");
        fields.erase("AMHV");
        s.Records[run] = fields;
    }
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.DBF")}, QDir::Files))
        if (name.toUpper() != QLatin1String("TESTRUN.DBF"))
            s.Tables[name.toUpper()] = ReadAll(QDir(folder).filePath(name));
    return s;
}

// Files a cut change may leave and a recovery must remove, in the run folder and its own folders (the audit
// backups): also the hidden temporary files of writes cut short.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString upper = it.fileName().toUpper();
        if (upper.startsWith(QLatin1Char('.')) || upper.endsWith(QLatin1String(".JNL"))
            || upper.endsWith(QLatin1String(".KRN")) || upper.endsWith(QLatin1String(".BAK"))
            || upper.endsWith(QLatin1String(".NEW")) || upper.contains(QLatin1String("TMP")))
            found << QDir(folder).relativeFilePath(it.filePath());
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
    // With no kill armed: what each of those calls was, in order ("write TESTRUN.DBF", "lib:rename 14.KRN").
    QStringList CallNames;
};

// A kill or failure point of a loop as its trace names it: its number and, where the whole run told, its call.
std::string pointName(const QStringList& callNames, int n)
{
    const QString name = n >= 1 && n <= callNames.size() ? callNames[n - 1] : QStringLiteral("?");
    return QStringLiteral("call %1 (%2)").arg(n).arg(name).toStdString();
}

// A failing call of a loop as its trace names it: the point, alone or with every later call, and the error.
std::string failurePoint(const QStringList& callNames, int n, bool fromThenOn, int error)
{
    return pointName(callNames, n) + (fromThenOn ? " and every later one " : " alone ")
        + (error == EIO ? "EIO" : "ENOSPC");
}

constexpr int kChildDeadlineMs = 120000;

// Starts the child of an operation; stopAt: the named point where it stops itself, failAt: the one whose call
// fails (empty: none).
void startChild(QProcess& p, const QString& root, const QString& operation, int killAt, const QString& runFile,
    const QString& stopAt = QString(), const QString& failAt = QString())
{
    // The folders a killed child leaves go with the test's own, beside the installation.
    QProcessEnvironment env = ChildEnvironment(QFileInfo(root).absolutePath() + QStringLiteral("/child-tmp"));
    env.insert(QLatin1String(kRootVariable), root);
    env.insert(QLatin1String(kOperationVariable), operation);
    env.insert(QLatin1String(kKillVariable), QString::number(killAt));
    env.insert(QLatin1String(kFileVariable), runFile);
    if (!stopAt.isEmpty())
        env.insert(QLatin1String(kStopVariable), stopAt);
    if (!failAt.isEmpty())
        env.insert(QLatin1String(kFailVariable), failAt);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChangeRecoveryChild.Operation")});
}

// Waits for the end of a started child.
ChildResult finishChild(QProcess& p)
{
    ChildResult r;
    EXPECT_TRUE(p.waitForFinished(kChildDeadlineMs));
    const QByteArray out = p.readAllStandardOutput();
    r.Killed = p.exitStatus() == QProcess::CrashExit;
    if (!r.Killed) {
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        const qsizetype at = out.indexOf("calls ");
        if (at >= 0)
            r.Calls = out.mid(at + 6, out.indexOf('\n', at) - at - 6).trimmed().toInt();
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("called "))
                r.CallNames << QString::fromUtf8(line.mid(7));
    }
    return r;
}

ChildResult runChild(const QString& root, const QString& operation, int killAt, const QString& runFile)
{
    QProcess p;
    startChild(p, root, operation, killAt, runFile);
    return finishChild(p);
}

// Whether the process has stopped itself (its state in /proc is "T").
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.mid(end + 2, 1) == "T";
}

// How a child that should not have ended did, for a test's message.
std::string childEnd(QProcess& p)
{
    if (p.state() != QProcess::NotRunning)
        return "it is still running";
    const QString end = p.error() == QProcess::FailedToStart
        ? QStringLiteral("it did not start: %1").arg(p.errorString())
        : p.exitStatus() == QProcess::CrashExit ? QStringLiteral("it crashed")
                                                : QStringLiteral("it exited with %1").arg(p.exitCode());
    return (end + QLatin1Char('\n') + QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()))
        .toStdString();
}

// Waits until the started child stopped itself; false when it ended first or the deadline passed.
bool waitStopped(QProcess& p)
{
    QDeadlineTimer deadline(kChildDeadlineMs);
    while (!deadline.hasExpired()) {
        if (isStopped(p.processId()))
            return true;
        if (p.waitForFinished(20))
            return false;
    }
    return false;
}

} // namespace

// Runs only as the child that the kill tests start and kill: the operation, or the recovery of a cut one.
TEST(ChangeRecoveryChild, Operation)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "the child that the recovery test kills";
    RecoveryInstallation inst(root);
    const QString operation = qEnvironmentVariable(kOperationVariable);
    const int killAt = qEnvironmentVariableIntValue(kKillVariable);
    bool done = false;
    int calls = 0;
    std::vector<std::string> called;
    QString why;
    {
        // A whole run tells what each call was, so that the loops can name their points.
        ScopedFileKill kill(killAt, killAt == 0);
        done = operation == QLatin1String("recover")
            ? RecoverInterruptedChanges(nullptr, &why)
            : runOperation(operation, inst, qEnvironmentVariable(kFileVariable));
        calls = kill.calls();
        called = kill.recordedCalls();
    }
    // An operation whose file call was made to fail may answer so; what it left is for the test to look at.
    if (qEnvironmentVariableIsEmpty(kFailVariable)) {
        ASSERT_TRUE(done) << why.toStdString() << inst.BoxTexts().join(QLatin1Char('|')).toStdString();
    }
    std::printf("calls %d\n", calls);
    for (const std::string& call : called)
        std::printf("called %s\n", call.c_str());
    std::fflush(stdout);
}

// The Release build kills at every file call; under the sanitizers, where each point costs ten times as much, every
// third call and the last keep the test suite's time on two cores within bounds; the recovery is cut short there
// after two cuts of the operation (one undone, one finished) instead of six. A failing call is tried twice at each
// point (alone and with every later one), so every sixth there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillStride = 3;
constexpr int kFailureStride = 6;
constexpr bool kFewCuts = true;
#else
constexpr int kKillStride = 1;
constexpr int kFailureStride = 1;
constexpr bool kFewCuts = false;
#endif

// The kill points 1 to calls at the stride, the last always among them.
std::vector<int> killPoints(int calls, int stride)
{
    std::vector<int> points;
    for (int n = 1; n <= calls; n = n < calls ? std::min(n + stride, calls) : n + 1)
        points.push_back(n);
    return points;
}

class ChangeRecovery : public ::testing::Test {
protected:
    // A fresh copy of the generated installation below the work folder. Run 3 has a settings document of its
    // own, which a copy stores in its record first; run 4 has one that its deletion removes.
    QString freshCopy(const QString& name)
    {
        const QString root = work.FilePath(name);
        QDir(root).removeRecursively();
        EXPECT_TRUE(CopyGeneratedInstallation(root));
        work.WriteFile(name + QLatin1Char('/') + kSettings + QStringLiteral("3"), "<settings of=\"3\" kept=\"1\"/>");
        work.WriteFile(name + QLatin1Char('/') + kSettings + QStringLiteral("4"), "<settings of=\"4\"/>");
        // The program's own document of run 3 (Save All replaces it; run 5 has none yet).
        work.WriteFile(name + QLatin1Char('/') + kData + QStringLiteral("Settings/TestrunProp3.xml"), kRun3Document);
        return root;
    }
    // A copy of another installation below the work folder. A journal does not verify in a copy: it is bound to
    // the folder it was written in.
    QString copyOf(const QString& source, const QString& name)
    {
        const QString root = work.FilePath(name);
        QDir(root).removeRecursively();
        std::error_code ec;
        std::filesystem::copy(source.toStdString(), root.toStdString(), std::filesystem::copy_options::recursive, ec);
        EXPECT_FALSE(ec) << ec.message();
        return root;
    }
    // Puts the files of a snapshot (a copy) back into the installation it was taken of, whose folders stay, so
    // that its journal still verifies: the files the snapshot lacks go, the others come back as they were.
    static void restore(const QString& snapshot, const QString& root)
    {
        namespace fs = std::filesystem;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root.toStdString()))
            if (!e.is_directory())
                files.push_back(e.path());
        std::error_code ec;
        for (const fs::path& f : files)
            fs::remove(f, ec);
        const fs::path from(snapshot.toStdString());
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = fs::path(root.toStdString()) / fs::relative(e.path(), from);
            if (e.is_directory())
                fs::create_directories(to, ec);
            else
                fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
    }
    // A fresh copy whose comment change was cut after its journal took the record's image.
    QString cutCommentWithImage(const QString& name, const QString& file)
    {
        QString root;
        const QString journal = QStringLiteral("%1/%2/%3TESTRUN.JNL").arg(work.Path(), name, kData);
        for (int n = 3; n < 40 && !QFile::exists(journal); ++n) {
            root = freshCopy(name);
            EXPECT_TRUE(runChild(root, QStringLiteral("comment"), n, file).Killed);
            if (QFile::exists(journal) && !ReadAll(journal).contains(" image "))
                QFile::remove(journal); // the record's image is not in yet
        }
        EXPECT_TRUE(QFile::exists(journal));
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

    // The installation before and after the whole operation, the checks before it and the operation's file calls.
    struct Expected {
        FolderState Before;
        FolderState After;
        std::map<int, int> ChecksBefore;
        int Calls = 0;
        QStringList CallNames;
    };
    Expected expected(const QString& operation, const QString& file)
    {
        Expected e;
        const QString pristine = freshCopy(QStringLiteral("before"));
        e.Before = folderState(pristine);
        {
            RecoveryInstallation inst(pristine);
            e.ChecksBefore = checks(inst, e.Before);
        }
        const ChildResult whole = runChild(pristine, operation, 0, file);
        EXPECT_FALSE(whole.Killed);
        EXPECT_GT(whole.Calls, 0);
        e.Calls = whole.Calls;
        e.CallNames = whole.CallNames;
        e.After = folderState(pristine);
        // A refused change leaves the runs as they were.
        EXPECT_EQ(e.Before == e.After, operation == QLatin1String("refused signature"));
        return e;
    }

    // Recovers a cut installation and checks it: the operation happened wholly or not at all (*undone tells
    // which), every run verifies as it did before and the new ones verify, nothing is left behind, and a following
    // import and merge go through. True when all holds.
    bool recoveredWell(const QString& root, const Expected& e, const QString& file, bool* undone)
    {
        const QString data = QDir(root).filePath(kData);
        RecoveryInstallation inst(root);
        QString why;
        EXPECT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
        const FolderState now = folderState(root);
        const bool wholly = now == e.After;
        *undone = now == e.Before;
        EXPECT_TRUE(wholly || *undone) << "neither before nor after the change";
        EXPECT_EQ(leftovers(data), QStringList());
        const std::map<int, int> checksNow = checks(inst, now);
        bool verified = true;
        for (const auto& [run, check] : checksNow) {
            const auto was = e.ChecksBefore.find(run);
            const int expected = was == e.ChecksBefore.end() ? int(hcUnchanged) : was->second;
            EXPECT_EQ(check, expected) << "run " << run;
            verified = verified && check == expected;
        }
        TIArray numbers;
        EXPECT_TRUE(inst.Manager->ImportDroppedFiles({file}, numbers)) << inst.BoxTexts().join('|').toStdString();
        EXPECT_EQ(numbers.size(), 4u);
        uint8_t state = 0;
        const bool tenLeft = now.Records.count(10) > 0;
        EXPECT_EQ(
            inst.Manager->MergeTestruns(tenLeft ? 2 : 1, tenLeft ? 10 : 11, state, tenLeft ? mkCycles : mkChromatics),
            0);
        EXPECT_EQ(state, msMerged);
        return (wholly || *undone) && verified && leftovers(data).isEmpty() && numbers.size() == 4 && state == msMerged;
    }

    // An installation put back as it was (a copy of it taken before a loop) before each point: the files it lacks
    // go, the others come back as they were where they changed.
    static void putBack(const QString& pristine, const QString& root)
    {
        namespace fs = std::filesystem;
        const fs::path from(pristine.toStdString());
        const fs::path to(root.toStdString());
        std::vector<fs::path> stale;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(to))
            if (!e.is_directory() && !fs::exists(from / fs::relative(e.path(), to)))
                stale.push_back(e.path());
        std::error_code ec;
        for (const fs::path& f : stale)
            fs::remove(f, ec);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(e.path(), from);
            if (e.is_directory()) {
                fs::create_directories(target, ec);
                continue;
            }
            const QString source = QString::fromStdString(e.path().string());
            const QString copy = QString::fromStdString(target.string());
            if (QFileInfo(copy).size() == QFileInfo(source).size() && ReadAll(copy) == ReadAll(source))
                continue;
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
    }

    TempDir work;
};

// One operation per test, so that they run side by side.
class ChangeRecoveryKill : public ChangeRecovery, public ::testing::WithParamInterface<const char*> { };

TEST_P(ChangeRecoveryKill, AtEveryFileCall)
{
    const QString file = runFile();
    const QString operation = QLatin1String(GetParam());
    const Expected e = expected(operation, file);
    ASSERT_GT(e.Calls, 0);
    int good = 0;
    int undone = 0;
    int tried = 0;
    // The repair reads every run several times: every tenth of its calls covers each of its steps.
    for (int n : killPoints(e.Calls, kKillStride * (operation == QLatin1String("repair") ? 10 : 1))) {
        ++tried;
        SCOPED_TRACE(pointName(e.CallNames, n));
        const QString root = freshCopy(QStringLiteral("cut"));
        EXPECT_TRUE(runChild(root, operation, n, file).Killed);
        bool back = false;
        good += recoveredWell(root, e, file, &back) ? 1 : 0;
        undone += back ? 1 : 0;
    }
    std::printf("%s: %d kill points, %d tried, %d good (%d undone, %d finished)\n", qPrintable(operation), e.Calls,
        tried, good, undone, tried - undone);
    EXPECT_EQ(good, tried);
}

// Every operation, for the loops over each of its file calls; a test's name has no blank.
const auto kEveryOperation = ::testing::Values("comment", "settings", "refused signature", "settings reset",
    "initialised settings", "cycle merge", "chromatic merge", "import", "delete", "copy", "repair");

std::string operationName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, ChangeRecoveryKill, kEveryOperation, operationName);

// A file call that fails while the program goes on, at every point of an operation: only that call (a passing
// error), or that call and every later one (a full disk). What the operation answered must be what it left: success
// only when the change is whole and nothing is left for the next start; otherwise the change is undone and the user
// told so, or its journal stays and the user is told what the next start does, which then does exactly that. Either
// way the next start leaves every run verifying, the change whole or absent with its audit entries and settings, and
// the next import and merge succeed. The errors alternate from point to point.
class ChangeFailure : public ChangeRecovery, public ::testing::WithParamInterface<const char*> {
protected:
    // Answers the repair's question whether to try clearing the memo fields again with Cancel, where a disk that
    // keeps failing would have the default answer try for ever; every other box goes to the installation's.
    class CancelledRetries : public IMessageBoxHandler {
    public:
        explicit CancelledRetries(IMessageBoxHandler& boxes)
            : m_boxes(boxes)
        { }
        TMessageBoxAnswer Show(const TMessageBoxRequest& request) override
        {
            if (!request.Text.startsWith(QLatin1String("Error clearing memo fields!")))
                return m_boxes.Show(request);
            TMessageBoxAnswer cancel;
            cancel.PressedButton = 2;
            return cancel;
        }

    private:
        IMessageBoxHandler& m_boxes;
        TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
    };
};

TEST_P(ChangeFailure, AtEveryFileCall)
{
    const QString file = runFile();
    const QString operation = QLatin1String(GetParam());
    const Expected e = expected(operation, file);
    ASSERT_GT(e.Calls, 0);
    const QString pristine = freshCopy(QStringLiteral("pristine"));
    const QString root = copyOf(pristine, QStringLiteral("failing"));
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    int tried = 0;
    int good = 0;
    int told = 0; // answered as not done
    int left = 0; // left to the next start
    for (int n : killPoints(e.Calls, kFailureStride * (operation == QLatin1String("repair") ? 10 : 1))) {
        for (const bool fromThenOn : {false, true}) {
            const int error = (n % 2 == 0) == fromThenOn ? ENOSPC : EIO;
            SCOPED_TRACE(failurePoint(e.CallNames, n, fromThenOn, error));
            putBack(pristine, root);
            bool ok = false;
            bool fired = false;
            QString texts;
            {
                RecoveryInstallation inst(root);
                CancelledRetries retries(inst.Boxes);
                {
                    ScopedChangeFailure failure(n, error, fromThenOn);
                    ok = runOperation(operation, inst, file, &texts);
                    fired = failure.fired();
                }
                texts += inst.BoxTexts().join(QLatin1Char('|'));
                for (const RecordingErrorManager::Entry& report : inst.Errors().Entries())
                    texts += QLatin1Char('|') + report.UserText;
            }
            if (!fired)
                continue; // the operation took another way before it came to the call
            ++tried;
            // A table put aside by a replacement the recovery rolls back reads as neither state.
            const QDir data(QDir(root).filePath(kData));
            const FolderState now
                = data.exists(QStringLiteral("TESTRUN.DBF")) && data.exists(QStringLiteral("TESTRUN.DBT"))
                ? folderState(root)
                : FolderState();
            // A journal that tells of no step (a change that could not even write it) asks nothing of the next start.
            const bool pending = QFile::exists(journal) && ReadAll(journal).count('\n') > 1;
            const bool whole = now == e.After && !pending;
            EXPECT_EQ(ok, whole) << texts.toStdString();
            // A change done whole after a step of it was told as failed says so, whatever was told of that step.
            const bool failureTold = texts.contains(QLatin1String("not written"))
                || texts.contains(QLatin1String("could not be")) || texts.contains(QLatin1String("cannot be"));
            if (ok && e.Before != e.After && failureTold) {
                EXPECT_TRUE(texts.contains(QLatin1String(" was finished."))) << texts.toStdString();
            }
            const bool toUndo = texts.contains(QLatin1String("is undone when the program starts again"));
            const bool toFinish = texts.contains(QLatin1String("is finished when the program starts again"));
            const bool either = texts.contains(QLatin1String("is finished or undone when the program starts again"));
            EXPECT_EQ(pending, toUndo || toFinish || either) << texts.toStdString();
            if (!ok && !pending) {
                EXPECT_EQ(now, e.Before) << "neither undone nor done: " << texts.toStdString();
                EXPECT_FALSE(texts.isEmpty()) << "a failure the user is not told of";
            }
            told += ok ? 0 : 1;
            left += pending ? 1 : 0;
            // A trail the user may already have read is kept by a start that finishes the change: an entry the
            // change wrote before its bookkeeping failed stays as it was, time and all.
            const std::map<int, std::string> trailsLeft = pending ? rawTrails(root) : std::map<int, std::string>();
            bool undone = false;
            const bool recovered = recoveredWell(root, e, file, &undone);
            if (!undone)
                for (const auto& [run, trail] : rawTrails(root))
                    if (const auto before = trailsLeft.find(run); before != trailsLeft.end()) {
                        EXPECT_TRUE(trail.starts_with(before->second))
                            << "run " << run << " before: " << before->second << "\nafter: " << trail;
                    }
            if (toUndo) {
                EXPECT_TRUE(undone) << texts.toStdString();
            } else if ((toFinish || whole) && e.Before != e.After) {
                EXPECT_FALSE(undone) << texts.toStdString();
            }
            good += recovered ? 1 : 0;
        }
    }
    std::printf("%s: %d file calls, %d failures tried, %d good (%d answered as not done, %d left to the next start)\n",
        qPrintable(operation), e.Calls, tried, good, told, left);
    EXPECT_GT(tried, 0);
    EXPECT_EQ(good, tried);
}

INSTANTIATE_TEST_SUITE_P(Operations, ChangeFailure, kEveryOperation, operationName);

// The recovery itself cut short: at cut points spread over the operation, where it is undone and, near its end,
// where it is finished, the recovery is killed at each of its own file calls; the next one settles the
// installation as an uncut recovery does.
class ChangeRecoveryRecoveryKill : public ChangeRecoveryKill { };

TEST_P(ChangeRecoveryRecoveryKill, AtEveryFileCallOfTheRecovery)
{
    const QString file = runFile();
    const QString operation = QLatin1String(GetParam());
    const Expected e = expected(operation, file);
    ASSERT_GT(e.Calls, 0);
    // Early cuts are undone, late ones (but the repair's) finished.
    std::set<int> cutPoints {e.Calls - 4};
    if (kFewCuts) {
        // Without the libraries' calls among the points an import is past its library part from a third on.
        cutPoints.insert(operation == QLatin1String("import") ? 4 : e.Calls / 3);
    } else {
        cutPoints.insert(e.Calls - 1);
        for (int k = 1; k <= 4; ++k)
            cutPoints.insert(e.Calls * k / 5);
    }
    int good = 0;
    int tried = 0;
    int undone = 0;
    int finished = 0;
    for (int n : cutPoints) {
        if (n < 1)
            continue;
        SCOPED_TRACE(pointName(e.CallNames, n));
        const QString cut = freshCopy(QStringLiteral("cut"));
        EXPECT_TRUE(runChild(cut, operation, n, file).Killed);
        const QString snapshot = copyOf(cut, QStringLiteral("snapshot"));
        // The uncut recovery: its file calls, and which way it settles this cut.
        const ChildResult whole = runChild(cut, QStringLiteral("recover"), 0, file);
        EXPECT_FALSE(whole.Killed);
        const FolderState settled = folderState(cut);
        undone += settled == e.Before ? 1 : 0;
        finished += settled == e.After ? 1 : 0;
        // An import's recovery writes every new run's audit entry and note: every other of its calls covers each
        // of its steps at half the cost.
        for (int m : killPoints(whole.Calls, kKillStride * (operation == QLatin1String("import") ? 2 : 1))) {
            ++tried;
            SCOPED_TRACE(pointName(whole.CallNames, m));
            const QString root = cut;
            restore(snapshot, root);
            EXPECT_TRUE(runChild(root, QStringLiteral("recover"), m, file).Killed);
            bool back = false;
            good += recoveredWell(root, e, file, &back) ? 1 : 0;
            EXPECT_EQ(back, settled == e.Before) << "the cut recovery settled the other way";
        }
    }
    std::printf("recovery of %s: %zu cut points (%d undone, %d finished), %d recovery kill points, %d good\n",
        qPrintable(operation), cutPoints.size(), undone, finished, tried, good);
    EXPECT_GT(undone, 0);
    // A repair is always undone from its copy of the table.
    if (operation != QLatin1String("repair")) {
        EXPECT_GT(finished, 0);
    }
    EXPECT_EQ(good, tried);
}

INSTANTIATE_TEST_SUITE_P(Operations, ChangeRecoveryRecoveryKill,
    ::testing::Values("delete", "copy", "repair", "import"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A journal that does not verify is reported and left as it is; the runs it names stay as the checks find them.
TEST_F(ChangeRecovery, DamagedJournalIsReportedAndLeft)
{
    // A comment change cut after its journal holds the record's image; one byte of the journal is changed.
    const QString file = runFile();
    const QString root = cutCommentWithImage(QStringLiteral("damaged"), file);
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    QByteArray bytes = ReadAll(journal);
    ASSERT_FALSE(bytes.isEmpty());
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'a' ? 'b' : 'a';
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    }
    const FolderState cut = folderState(root);
    RecoveryInstallation inst(root);
    QString why;
    EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("does not verify"))) << why.toStdString();
    EXPECT_EQ(ReadAll(journal), bytes);
    EXPECT_EQ(folderState(root), cut);
    EXPECT_EQ(inst.Errors().Count(), 1);
    // A later change of the folder is refused while the journal stands.
    EXPECT_FALSE(inst.Manager->SetTestRunComment(1, QStringLiteral("x")));
    EXPECT_EQ(ReadAll(journal), bytes);
}

// A journal copied from another copy of the installation (the same key, the same folder names) was not written for
// the state of this one: it is refused and kept, the user is told what to do, and the change this copy committed
// stays.
TEST_F(ChangeRecovery, JournalOfAnotherCopyIsRefusedAndKept)
{
    const QString file = runFile();
    const QString journal = cutCommentWithImage(QStringLiteral("copy A"), file) + QLatin1Char('/') + kData
        + QStringLiteral("TESTRUN.JNL");
    const QString b = freshCopy(QStringLiteral("copy B"));
    ASSERT_FALSE(runChild(b, QStringLiteral("comment"), 0, file).Killed);
    const FolderState committed = folderState(b);
    const QString copied = QDir(b).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    ASSERT_TRUE(QFile::copy(journal, copied));

    RecoveryInstallation inst(b);
    QString why;
    EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("was not written for the test runs as they are now"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String("move the file out of the folder"))) << why.toStdString();
    EXPECT_EQ(ReadAll(copied), ReadAll(journal));
    EXPECT_EQ(folderState(b), committed);
}

// An old journal put back into the run folder after a later change was committed (from a backup, by a tool) is
// refused and kept: the later change stays, and the user is told what to do.
TEST_F(ChangeRecovery, OldJournalPutBackIsRefusedAndKept)
{
    const QString file = runFile();
    const QString root = cutCommentWithImage(QStringLiteral("old journal"), file);
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    const QByteArray old = ReadAll(journal);
    {
        RecoveryInstallation inst(root);
        QString why;
        ASSERT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
    }
    ASSERT_FALSE(runChild(root, QStringLiteral("comment"), 0, file).Killed);
    const FolderState committed = folderState(root);
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }

    RecoveryInstallation inst(root);
    QString why;
    EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("was not written for the test runs as they are now"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String("move the file out of the folder"))) << why.toStdString();
    EXPECT_EQ(ReadAll(journal), old);
    EXPECT_EQ(folderState(root), committed);
    EXPECT_EQ(inst.Libraries.CheckHashValue(kOpeningRunPath, 3), hcUnchanged);
}

// A whole installation copied with its cut change (cp -a to another place), or its data folder restored as a copy
// into another installation, recovers that change as the original would: the journal goes with the state of the
// folder it was written for, not with the folder's inode.
TEST_F(ChangeRecovery, CopiedInstallationRecoversItsOwnCutChange)
{
    const QString file = runFile();
    const struct {
        const char* operation;
        int permille; // the cut, in thousandths of the operation's file calls
        bool dataFolderOnly;
    } cases[] = {
        {"cycle merge", 500, false},
        {"import", 800, false},
        {"delete", 500, true},
        {"comment", 500, true},
    };
    std::map<QString, Expected> expectations;
    for (const auto& c : cases) {
        const QString operation = QLatin1String(c.operation);
        SCOPED_TRACE(c.operation);
        if (!expectations.count(operation))
            expectations[operation] = expected(operation, file);
        const Expected& e = expectations[operation];
        const QString cut = freshCopy(QStringLiteral("cut here"));
        ASSERT_TRUE(runChild(cut, operation, std::max(1, e.Calls * c.permille / 1000), file).Killed);
        ASSERT_TRUE(QFile::exists(QDir(cut).filePath(kData + QStringLiteral("TESTRUN.JNL"))));
        QString moved = work.FilePath(QStringLiteral("moved there"));
        QDir(moved).removeRecursively();
        if (c.dataFolderOnly) {
            moved = freshCopy(QStringLiteral("moved there"));
            ASSERT_TRUE(QDir(QDir(moved).filePath(kData)).removeRecursively());
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-a"), QDir(cut).filePath(kData), QDir(moved).filePath(kData)}),
                0);
            // The settings store moves with the data it belongs to.
            QDir(QDir(moved).filePath(kSettings)).removeRecursively();
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-a"), QDir(cut).filePath(kSettings), QDir(moved).filePath(kSettings)}),
                0);
        } else {
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), cut, moved}), 0);
        }
        QDir(cut).removeRecursively();
        bool undone = false;
        EXPECT_TRUE(recoveredWell(moved, e, file, &undone));
    }
}

// A second program instance that starts while a change of the runs is stopped at a named point (its tables
// written, its commit or their names to come) leaves the change alone; the change, let go on, completes wholly and
// every run verifies. No timing is involved: the change stops itself, and goes on when the start has ended.
struct RacePoints {
    const char* Operation;
    std::vector<const char*> StopAt; // KIVO_STOP_AT of tests/data/testruns/LibraryKillPoints.cpp
};

class ChangeRecoveryRace : public ChangeRecovery, public ::testing::WithParamInterface<RacePoints> { };

TEST_P(ChangeRecoveryRace, SecondStartLeavesTheRunningChangeAlone)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the stop points are file calls that the sanitizers intercept themselves";
#endif
    const QString file = runFile();
    const QString operation = QLatin1String(GetParam().Operation);
    const Expected e = expected(operation, file);
    for (const char* point : GetParam().StopAt) {
        SCOPED_TRACE(point);
        const QString root = freshCopy(QStringLiteral("race"));
        QProcess change;
        startChild(change, root, operation, 0, file, QLatin1String(point));
        ASSERT_TRUE(waitStopped(change)) << "the change did not come to its stop point: " << childEnd(change);
        const ChildResult start = runChild(root, QStringLiteral("start"), 0, file);
        EXPECT_FALSE(start.Killed);
        ::kill(pid_t(change.processId()), SIGCONT);
        const ChildResult changed = finishChild(change);
        EXPECT_FALSE(changed.Killed);
        bool undone = true;
        EXPECT_TRUE(recoveredWell(root, e, file, &undone));
        EXPECT_FALSE(undone) << "the change was not done";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ChangeRecoveryRace,
    ::testing::Values(RacePoints {"copy", {"lib:write TESTRUN.DBF 14.KRN", "lib:rename .KRN"}},
        RacePoints {"import", {"lib:write TESTRUN.DBF 16.KRN", "lib:rename .KRN"}},
        RacePoints {"cycle merge", {"rename 2tmp.DBF"}}, RacePoints {"delete", {"rename TESTRUN.DBF.new"}},
        RacePoints {"repair", {"rename TESTRUN.DBT.new"}}),
    [](const ::testing::TestParamInfo<RacePoints>& info) {
        std::string name = info.param.Operation;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A copy or an import whose library part fails after it may have written (its commit, its tables' renaming) is
// no success with a warning: the program recovers it at once, as after a cut, finished when the test-run table
// holds the new runs (with the audit entries of an uncut import) and undone otherwise; nothing is left behind and
// every run verifies.
TEST_F(ChangeRecovery, LibraryFailureAfterItsFirstWriteIsRecoveredAtOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the failing calls are file calls that the sanitizers intercept themselves";
#endif
    const QString file = runFile();
    const struct {
        const char* operation;
        const char* failAt;
        bool finished;
    } cases[] = {
        {"copy", "lib:rename .KRN", true},
        {"copy", "lib:write TESTRUN.DBF 14.KRN", false},
        {"import", "lib:rename .KRN", true},
        {"import", "lib:write TESTRUN.DBF 16.KRN", false},
        // The file chosen in the library's dialog is named in the runs' trails also when the recovery finishes it.
        {"import button", "lib:rename .KRN", true},
    };
    std::map<QString, Expected> expectations;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.failAt);
        const QString operation = QLatin1String(c.operation);
        if (!expectations.count(operation))
            expectations[operation] = expected(operation, file);
        const QString root = freshCopy(QStringLiteral("failed"));
        QProcess p;
        startChild(p, root, operation, 0, file, QString(), QLatin1String(c.failAt));
        EXPECT_FALSE(finishChild(p).Killed);
        // Settled by the operation itself, not left for the next start.
        EXPECT_EQ(leftovers(QDir(root).filePath(kData)), QStringList());
        bool undone = false;
        EXPECT_TRUE(recoveredWell(root, expectations[operation], file, &undone));
        EXPECT_EQ(undone, !c.finished);
    }
}

// What Save All leaves of a run: its settings document and the entries of its audit trail.
struct SavedRun {
    QByteArray Document;
    QStringList Audit;
    friend bool operator==(const SavedRun&, const SavedRun&) = default;
};

std::map<int32_t, SavedRun> savedRuns(const QString& root)
{
    std::map<int32_t, SavedRun> runs;
    const FolderState state = folderState(root);
    for (int32_t run : kSavedRuns) {
        const QString document = QDir(root).filePath(kData + QStringLiteral("Settings/TestrunProp%1.xml").arg(run));
        runs[run].Document = QFile::exists(document) ? ReadAll(document) : QByteArray();
        runs[run].Audit = state.Audits.at(run);
    }
    return runs;
}

// Save All of two changed runs, killed at every file call: the next start leaves each run with its settings document
// and the audit entry that tells of it both as they were or both as saved, every run verifying, nothing behind.
TEST_F(ChangeRecovery, SaveAllCutAtEveryFileCallKeepsEachDocumentWithItsEntry)
{
    const QString pristine = freshCopy(QStringLiteral("before"));
    const std::map<int32_t, SavedRun> before = savedRuns(pristine);
    std::map<int, int> checksBefore;
    {
        RecoveryInstallation inst(pristine);
        checksBefore = checks(inst, folderState(pristine));
    }
    const ChildResult whole = runChild(pristine, QStringLiteral("save all"), 0, QString());
    ASSERT_FALSE(whole.Killed);
    ASSERT_GT(whole.Calls, 0);
    const std::map<int32_t, SavedRun> after = savedRuns(pristine);
    for (int32_t run : kSavedRuns) {
        EXPECT_NE(after.at(run).Document, before.at(run).Document) << run;
        EXPECT_EQ(
            after.at(run).Audit, before.at(run).Audit + QStringList {QStringLiteral("Settings have been changed.")});
    }
    int tried = 0;
    int good = 0;
    std::map<QString, int> seen; // which run stood saved how often
    for (int n : killPoints(whole.Calls, kKillStride)) {
        SCOPED_TRACE(pointName(whole.CallNames, n));
        ++tried;
        const QString root = freshCopy(QStringLiteral("cut"));
        EXPECT_TRUE(runChild(root, QStringLiteral("save all"), n, QString()).Killed);
        RecoveryInstallation inst(root);
        QString why;
        EXPECT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
        const std::map<int32_t, SavedRun> now = savedRuns(root);
        bool whole = true;
        for (int32_t run : kSavedRuns) {
            const bool old = now.at(run) == before.at(run);
            const bool saved = now.at(run) == after.at(run);
            EXPECT_TRUE(old || saved) << "run " << run << ": " << now.at(run).Document.toStdString() << " / "
                                      << now.at(run).Audit.join(QLatin1String(" / ")).toStdString();
            whole = whole && (old || saved);
            ++seen
                [QStringLiteral("run %1 %2").arg(run).arg(saved ? QLatin1String("saved") : QLatin1String("as before"))];
        }
        const std::map<int, int> checksNow = checks(inst, folderState(root));
        EXPECT_EQ(checksNow, checksBefore);
        EXPECT_EQ(leftovers(QDir(root).filePath(kData)), QStringList());
        good += whole && checksNow == checksBefore ? 1 : 0;
    }
    std::printf("save all: %d kill points, %d tried, %d good;", whole.Calls, tried, good);
    for (const auto& [what, count] : seen)
        std::printf(" %s %d,", qPrintable(what), count);
    std::printf("\n");
    EXPECT_EQ(good, tried);
}

// Save All of two changed runs with a file call failing (ENOSPC, EIO; that call alone or every later one too) at every
// point: each run's settings document and its audit entry stand both as they were or both as saved, a run answered
// as saved is saved and nothing is left of it, one answered otherwise is said, and a change left to the next start is
// said so and settled there, every run verifying.
TEST_F(ChangeRecovery, SaveAllWithAFailingFileCallAnswersWhatItLeft)
{
    const QString pristine = freshCopy(QStringLiteral("before"));
    const std::map<int32_t, SavedRun> before = savedRuns(pristine);
    std::map<int, int> checksBefore;
    {
        RecoveryInstallation inst(pristine);
        checksBefore = checks(inst, folderState(pristine));
    }
    const QString counted = copyOf(pristine, QStringLiteral("counted"));
    const ChildResult whole = runChild(counted, QStringLiteral("save all"), 0, QString());
    ASSERT_FALSE(whole.Killed);
    ASSERT_GT(whole.Calls, 0);
    const std::map<int32_t, SavedRun> after = savedRuns(counted);
    const QString root = copyOf(pristine, QStringLiteral("failing"));
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    int tried = 0;
    int good = 0;
    int told = 0;
    int left = 0;
    for (int n : killPoints(whole.Calls, kFailureStride)) {
        for (const bool fromThenOn : {false, true}) {
            const int error = (n % 2 == 0) == fromThenOn ? ENOSPC : EIO;
            SCOPED_TRACE(failurePoint(whole.CallNames, n, fromThenOn, error));
            putBack(pristine, root);
            std::map<int32_t, bool> answers;
            bool fired = false;
            QString texts;
            {
                RecoveryInstallation inst(root);
                {
                    ScopedChangeFailure failure(n, error, fromThenOn);
                    saveAll(inst, &answers);
                    fired = failure.fired();
                }
                texts = inst.BoxTexts().join(QLatin1Char('|'));
                for (const RecordingErrorManager::Entry& report : inst.Errors().Entries())
                    texts += QLatin1Char('|') + report.UserText;
            }
            if (!fired)
                continue;
            ++tried;
            const bool pending = QFile::exists(journal) && ReadAll(journal).count('\n') > 1;
            EXPECT_EQ(pending, texts.contains(QLatin1String("when the program starts again"))) << texts.toStdString();
            const std::map<int32_t, SavedRun> now = savedRuns(root);
            bool fine = true;
            for (int32_t run : kSavedRuns) {
                const bool saved = now.at(run) == after.at(run);
                const bool old = now.at(run) == before.at(run);
                // A change left by the first run is settled, and said, as the second one begins.
                const bool settledLater = texts.contains(QLatin1String("interrupted earlier was"));
                const bool answered = answers.at(run) ? saved : old || pending || (settledLater && saved);
                EXPECT_TRUE(answered) << "run " << run << " answered " << (answers.at(run) ? "saved" : "not saved")
                                      << ": " << now.at(run).Audit.join(QLatin1String(" / ")).toStdString() << " "
                                      << texts.toStdString();
                fine = fine && answered;
                if (!answers.at(run)) {
                    EXPECT_FALSE(texts.isEmpty()) << "a failed save the user is not told of";
                }
            }
            told += answers.at(kSavedRuns[0]) && answers.at(kSavedRuns[1]) ? 0 : 1;
            left += pending ? 1 : 0;
            RecoveryInstallation inst(root);
            QString why;
            EXPECT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
            const std::map<int32_t, SavedRun> settled = savedRuns(root);
            for (int32_t run : kSavedRuns) {
                const bool whole = settled.at(run) == before.at(run) || settled.at(run) == after.at(run);
                EXPECT_TRUE(whole) << "run " << run << ": "
                                   << settled.at(run).Audit.join(QLatin1String(" / ")).toStdString();
                fine = fine && whole;
            }
            const std::map<int, int> checksNow = checks(inst, folderState(root));
            EXPECT_EQ(checksNow, checksBefore);
            EXPECT_EQ(leftovers(QDir(root).filePath(kData)), QStringList());
            good += fine && checksNow == checksBefore ? 1 : 0;
        }
    }
    std::printf("save all: %d file calls, %d failures tried, %d good (%d answered as not saved, %d left to the next "
                "start)\n",
        whole.Calls, tried, good, told, left);
    EXPECT_GT(tried, 0);
    EXPECT_EQ(good, tried);
}

// A journal put back together with its state file (a partial restore, a sync tool) after later changes were committed
// (a comment, Save All, a merge) is refused and kept, whatever state file comes with it: the committed changes stay
// and every run verifies as before. The journals: a comment cut after its record's image, a merge and Save All cut
// half-way.
TEST_F(ChangeRecovery, JournalPutBackWithItsStateFileAfterLaterChangesIsRefused)
{
    const QString file = runFile();
    const struct {
        const char* operation;
        int permille; // the cut, in thousandths of the operation's file calls
    } cuts[] = {{"comment", 0}, {"cycle merge", 500}, {"save all", 300}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.operation);
        QString root;
        if (cut.permille == 0) {
            root = cutCommentWithImage(QStringLiteral("stale"), file);
        } else {
            root = freshCopy(QStringLiteral("stale"));
            const QString counted = freshCopy(QStringLiteral("counted"));
            const ChildResult whole = runChild(counted, QLatin1String(cut.operation), 0, file);
            ASSERT_GT(whole.Calls, 0);
            EXPECT_TRUE(runChild(root, QLatin1String(cut.operation), whole.Calls * cut.permille / 1000, file).Killed);
        }
        const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
        const QString state = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNS"));
        ASSERT_TRUE(QFile::exists(journal) && QFile::exists(state));
        const QByteArray oldJournal = ReadAll(journal);
        const QByteArray oldState = ReadAll(state);
        {
            RecoveryInstallation inst(root);
            QString why;
            ASSERT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
        }
        for (const char* later : {"comment", "save all"})
            ASSERT_FALSE(runChild(root, QLatin1String(later), 0, file).Killed) << later;
        const bool tenLeft = folderState(root).Records.count(10) > 0;
        ASSERT_FALSE(
            runChild(root, tenLeft ? QStringLiteral("cycle merge") : QStringLiteral("chromatic merge"), 0, file)
                .Killed);
        const FolderState committed = folderState(root);
        const std::map<int32_t, SavedRun> committedSettings = savedRuns(root);
        std::map<int, int> committedChecks;
        {
            RecoveryInstallation inst(root);
            committedChecks = checks(inst, committed);
        }
        work.WriteFile(QDir(work.Path()).relativeFilePath(journal), oldJournal);
        work.WriteFile(QDir(work.Path()).relativeFilePath(state), oldState);

        RecoveryInstallation inst(root);
        QString why;
        EXPECT_FALSE(RecoverInterruptedChanges(nullptr, &why));
        EXPECT_TRUE(why.contains(QLatin1String("was not written for the test runs as they are now")))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String("move the file out of the folder"))) << why.toStdString();
        EXPECT_EQ(ReadAll(journal), oldJournal);
        EXPECT_EQ(folderState(root), committed);
        EXPECT_TRUE(savedRuns(root) == committedSettings);
        EXPECT_EQ(checks(inst, committed), committedChecks);
        // A change refused while the journal stands changes nothing either.
        EXPECT_FALSE(inst.Manager->SetTestRunComment(1, QStringLiteral("x")));
        EXPECT_EQ(folderState(root), committed);
    }
}

// A journal put back with its state file whose run is still as the change found it is acted on, but the memo blocks
// that a later change of another run appended stay: that run's record points to them, so taking the memo file back to
// the journal's size would lose its committed settings and audit entry.
TEST_F(ChangeRecovery, JournalActedOnLaterKeepsTheMemoTextsOfOtherRuns)
{
    const QString root = cutCommentWithImage(QStringLiteral("memo kept"), runFile());
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    const QString state = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNS"));
    const QString memo = QDir(root).filePath(kData + QStringLiteral("TESTRUN.DBT"));
    const QByteArray oldJournal = ReadAll(journal);
    const QByteArray oldState = ReadAll(state);
    ASSERT_TRUE(oldJournal.contains(" memo ")) << "the journal takes the memo file's size along";
    {
        RecoveryInstallation inst(root);
        QString why;
        ASSERT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
    }
    const qint64 memoBefore = QFileInfo(memo).size();
    // Run 4's settings and audit entry: memo texts appended to the file.
    ASSERT_FALSE(runChild(root, QStringLiteral("settings"), 0, runFile()).Killed);
    ASSERT_GT(QFileInfo(memo).size(), memoBefore);
    const FolderState committed = folderState(root);
    std::map<int, int> committedChecks;
    {
        RecoveryInstallation inst(root);
        committedChecks = checks(inst, committed);
    }
    const qint64 memoCommitted = QFileInfo(memo).size();
    work.WriteFile(QDir(work.Path()).relativeFilePath(journal), oldJournal);
    work.WriteFile(QDir(work.Path()).relativeFilePath(state), oldState);

    RecoveryInstallation inst(root);
    QString why;
    EXPECT_TRUE(RecoverInterruptedChanges(nullptr, &why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(folderState(root), committed);
    EXPECT_GE(QFileInfo(memo).size(), memoCommitted);
    EXPECT_EQ(checks(inst, committed), committedChecks);
}

// An import that a full disk leaves to be finished says that its runs will be there, not that the file was not
// imported; the same file imported again in the same session finishes the first import, says so, and gives its runs
// once.
TEST_F(ChangeRecovery, ImportLeftToFinishIsFinishedOnceWhenTheFileIsImportedAgain)
{
    const QString file = runFile();
    const QString pristine = freshCopy(QStringLiteral("pristine"));
    const QString root = copyOf(pristine, QStringLiteral("full disk"));
    const QString table = QDir(root).filePath(kData + QStringLiteral("TESTRUN.DBF"));
    const size_t runsBefore = ReadTestRunRecords(table).size();
    int calls = 0;
    {
        RecoveryInstallation inst(root);
        ScopedChangeFailure counting(1 << 30, ENOSPC, true);
        TIArray numbers;
        ASSERT_TRUE(inst.Manager->ImportDroppedFiles({file}, numbers));
        calls = counting.calls();
    }
    // A disk full from near the end of the import on: past the library's commit.
    bool found = false;
    for (int n = calls; n > 0 && !found; --n) {
        SCOPED_TRACE(n);
        putBack(pristine, root);
        RecoveryInstallation inst(root);
        TIArray numbers;
        {
            ScopedChangeFailure failure(n, ENOSPC, true);
            inst.Manager->ImportDroppedFiles({file}, numbers);
        }
        const QString texts = inst.BoxTexts().join(QLatin1Char('|'));
        if (!texts.contains(QLatin1String("is finished when the program starts again")))
            continue;
        found = true;
        EXPECT_FALSE(texts.contains(QLatin1String("not imported"))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QLatin1String("Its test runs will be there then"))) << texts.toStdString();
        inst.Boxes.Clear();
        TIArray again;
        EXPECT_TRUE(inst.Manager->ImportDroppedFiles({file}, again)) << inst.BoxTexts().join('|').toStdString();
        EXPECT_EQ(again.size(), 4u);
        EXPECT_TRUE(inst.BoxTexts().contains(
            QStringLiteral("The import of file %1 interrupted earlier was finished.").arg(file)))
            << inst.BoxTexts().join('|').toStdString();
        EXPECT_EQ(ReadTestRunRecords(table).size(), runsBefore + 4);
        for (int32_t run : again)
            EXPECT_EQ(inst.Libraries.CheckHashValue(kOpeningRunPath, run), hcUnchanged) << run;
        EXPECT_FALSE(QFile::exists(QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"))));
    }
    EXPECT_TRUE(found);
}

// A run whose change a full disk left to the next start fails its check until then; opening it settles the change
// first and says what came of it, without a manipulation message.
TEST_F(ChangeRecovery, RunWithAChangeLeftToTheNextStartOpensWithoutAManipulationMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "the hash value is stored by the library's own file calls, which the sanitizers intercept themselves";
#endif
    const QString pristine = freshCopy(QStringLiteral("pristine"));
    const QString root = copyOf(pristine, QStringLiteral("full disk"));
    const QString journal = QDir(root).filePath(kData + QStringLiteral("TESTRUN.JNL"));
    int calls = 0;
    {
        RecoveryInstallation inst(root);
        ScopedChangeFailure counting(1 << 30, ENOSPC, true);
        ASSERT_TRUE(inst.Manager->SetTestRunComment(3, QStringLiteral("Changed on a full disk")));
        calls = counting.calls();
    }
    bool found = false;
    for (int n = 1; n <= calls && !found; ++n) {
        SCOPED_TRACE(n);
        putBack(pristine, root);
        RecoveryInstallation inst(root);
        {
            ScopedChangeFailure failure(n, ENOSPC, true);
            inst.Manager->SetTestRunComment(3, QStringLiteral("Changed on a full disk"));
        }
        const bool pending = QFile::exists(journal) && ReadAll(journal).count('\n') > 1;
        if (!pending || inst.Libraries.CheckHashValue(kOpeningRunPath, 3) == hcUnchanged)
            continue;
        found = true;
        inst.Boxes.Clear();
        const OpenedRun opened = inst.Open(3);
        EXPECT_TRUE(opened.Loaded());
        const QString texts = inst.BoxTexts().join(QLatin1Char('|'));
        EXPECT_FALSE(texts.contains(QLatin1String("Manipulation"))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QLatin1String("The comment interrupted earlier was"))) << texts.toStdString();
        EXPECT_EQ(inst.Libraries.CheckHashValue(kOpeningRunPath, 3), hcUnchanged);
        EXPECT_FALSE(QFile::exists(journal));
    }
    EXPECT_TRUE(found);
}

} // namespace kivo::test
