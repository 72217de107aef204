// The business layer on copies of the generated reader installation: the audit trail and the modified flag of a
// run, the hash value after each change, the busy section, and what a run that fails its check still gets.
#include "data/testruns/BusinessLayer.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/AuditTrail.h"
#include "core/errors/ErrorManager.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/SettingsManager.h"
#include "core/users/UserManager.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/WorkflowServices.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/ViewNames.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/data/DalFixture.h"
#include "tests/data/testruns/DataMapperRuns.h"
#include "tests/data/testruns/TestRunFakes.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScopedFormatSettings.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace kivo::test {
namespace {

// The hash calls take the run's folder, the data sets take the database and table names. Both must
// lead to the same records: SetField writes through the one and hashes through the other.
const QString kBusinessRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");
const QString kBusinessDb = QStringLiteral("ReaderUser");
const QString kBusinessTable = QStringLiteral("TESTRUN");

// Puts the separators and their mode back after a business layer set them.
class ScopedSeparators {
public:
    // Has to be created before the first business layer, since constructing one already sets the
    // separators.
    ScopedSeparators()
        : m_mode(GetDecimalSeparatorMode())
        , m_settings(GetFormatSettings())
    { }
    ~ScopedSeparators()
    {
        SetDecimalSeparatorMode(m_mode);
        SetFormatSettings(m_settings);
    }
    ScopedSeparators(const ScopedSeparators&) = delete;
    ScopedSeparators& operator=(const ScopedSeparators&) = delete;

private:
    uint16_t m_mode;
    TFormatSettings m_settings;
};

// A copy of a generated installation with the services the business layer uses, and the layer installed.
class BusinessInstallation {
public:
    explicit BusinessInstallation(const QString& variant = QStringLiteral("base"), const char* expImpLibrary = nullptr)
        : Installation(variant)
    {
        // The entry that names the library is changed before LoadIniFile reads it; afterwards the
        // change would come too late.
        if (expImpLibrary)
            Installation.UseTestLibrary("ExpImpDLL=libkivo_expimp.so", expImpLibrary);
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        // Layer is an optional because it may start only once the ini file and the paths are set,
        // while members are constructed before this body runs. That holds for Business too: it
        // exists before there is a layer and finds it when called.
        Layer.emplace();
    }
    ~BusinessInstallation()
    {
        // This body runs before the members are destroyed, so the library is unloaded while its
        // installation still exists. The map and NoAuditTrail are shared by the whole process and
        // would carry over into the next test; the legacy schema test leaves the flag set.
        Libraries.UnloadExpImpLibrary();
        FreeTestrunSemaMap();
        NoAuditTrail = false;
    }
    BusinessInstallation(const BusinessInstallation&) = delete;
    BusinessInstallation& operator=(const BusinessInstallation&) = delete;

    QString Field(int32_t run, const QString& field)
    {
        std::unique_ptr<TDataSet> record = Record(run);
        const QString text = record ? record->FieldByName(field).AsString() : QStringLiteral("<none>");
        (*Layer)->CloseDataSet(record);
        return text;
    }
    // Writes the field and stores a new hash, so that the run verifies with it.
    void SetField(int32_t run, const QString& field, const QString& value)
    {
        // A failed ASSERT leaves this method only; the calling test goes on.
        std::unique_ptr<TDataSet> record = Record(run, false);
        ASSERT_TRUE(record);
        record->Edit();
        record->FieldByName(field).SetAsString(value);
        record->Post();
        (*Layer)->CloseDataSet(record);
        // The record is posted and closed first, so that the library hashes what has been stored.
        ASSERT_TRUE(Libraries.CalcHashValue(kBusinessRunPath, run)) << Libraries.LastError().toStdString();
    }
    // Asks the library directly, so a test judges the hash independently of the business layer
    // that had it stored.
    int Check(int32_t run) { return Libraries.CheckHashValue(kBusinessRunPath, run); }
    // The entries of a trail: each begins with CR LF.
    static int EntryCount(const QString& trail) { return int(trail.count(QStringLiteral("\r\n"))); }

    // The order of the members matters, since they are destroyed from the last to the first. An
    // install is declared after the object it publishes and so is withdrawn before that object
    // goes. Separators comes before Business, whose constructor changes them, and Errors comes
    // first to record through the whole life of the others.
    ScopedRecordingErrors Errors;
    ScopedSeparators Separators;
    TempInstallation Installation;
    std::optional<ScopedDataAccessLayer> Layer;
    ScopedReader Reader {QStringLiteral("HA1"), QStringLiteral("5.20")};
    ScopedScriptedMessageBoxes Boxes;
    RecordingLog Log;
    TScopedInstall<ILogManager> LogInstall {LogManagerInstance(), &Log};
    FakeProcessManager Processes;
    TExpImpManager Libraries;
    TScopedInstall<IExpImpManager> LibrariesInstall {ExpImpManagerInstance(), &Libraries};
    TBusinessLayer Business;
    TScopedInstall<IBusinessLayer> BusinessInstall {BusinessLayerInstance(), &Business};

private:
    std::unique_ptr<TDataSet> Record(int32_t run, bool readOnly = true)
    {
        std::unique_ptr<TDataSet> record = (*Layer)->CreateFilteredDataSet(
            kBusinessTable, kBusinessDb, omOpen, QStringLiteral("NR = %1").arg(run), DefaultSessionName, readOnly);
        // Null for no record and for several: a run number has to name exactly one.
        if (!record || record->RecordCount() != 1)
            return nullptr;
        record->First();
        return record;
    }
};

const QString kFlagField = QStringLiteral("MODIFSTAT");

TEST(BusinessLayerModifiedFlag, FlagTransitionsKeepTheRunVerifying)
{
    enum Op { WriteUpper, WriteLower, Reset };
    struct Case {
        const char* before;
        Op op;
        const char* after;
    };
    // WriteUpper fills an empty flag but does not turn m back into M, while WriteLower also turns
    // M into m. Reset clears these two letters. Other marks, here x, X and 0, are left as they
    // are, yet the answer is still Written. So "M" with WriteLower ends as "m", and "m" with
    // WriteUpper stays "m".
    const Case cases[] = {
        {"M", WriteLower, "m"},
        {"m", WriteUpper, "m"},
        {"x", WriteLower, "x"},
        {"X", WriteUpper, "X"},
        {"", WriteUpper, "M"},
        {"", WriteLower, "m"},
        {"M", Reset, ""},
        {"m", Reset, ""},
        {"X", Reset, "X"},
        {"0", Reset, "0"},
    };
    BusinessInstallation run;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " op " + std::to_string(c.op));
        // The new hash that SetField stores is needed here: with the old one the run would fail
        // its check and the business layer would refuse the write.
        run.SetField(1, kFlagField, QLatin1String(c.before));
        const TRunRecordWrite result
            = c.op == Reset ? run.Business.ResetModifiedFlag(1) : run.Business.WriteModifiedFlag(c.op == WriteLower, 1);
        EXPECT_EQ(result, TRunRecordWrite::Written);
        EXPECT_EQ(run.Field(1, kFlagField).trimmed(), QLatin1String(c.after));
        EXPECT_EQ(run.Check(1), hcUnchanged);
    }
    EXPECT_EQ(run.Errors.Count(), 0);
    EXPECT_EQ(run.Boxes.Count(), 0);
}

TEST(BusinessLayerAuditTrail, EntryIsAppendedHashedBackedUpAndGivenToTheChain)
{
    BusinessInstallation run;
    run.Processes.Chain = std::make_unique<FakeProcessChain>();
    run.Processes.Chain->TestRunNo = 1;
    const QString before = run.Business.ReadAuditTrail(1);
    ASSERT_FALSE(before.isEmpty());

    EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Result accepted"), 1, nullptr), TRunRecordWrite::Written);
    const QString after = run.Business.ReadAuditTrail(1);
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_EQ(BusinessInstallation::EntryCount(after), BusinessInstallation::EntryCount(before) + 1);
    EXPECT_TRUE(after.endsWith(QStringLiteral(": Result accepted"))) << after.toStdString();
    EXPECT_EQ(run.Check(1), hcUnchanged);
    EXPECT_EQ(run.Processes.Chain->AuditTrail, after);

    QStringList backup;
    EXPECT_EQ(ReadAuditTrailBackup(1, &backup), abIntact);
    // The backup holds the trail and the signatures in this order, and already includes the new
    // entry.
    EXPECT_EQ(backup, QStringList({after, run.Field(1, QStringLiteral("SIGNATURES"))}));
    EXPECT_EQ(run.Errors.Count(), 0);

    // A chain that shows another run keeps its trail.
    run.Processes.Chain->TestRunNo = 2;
    // Cleared so that a trail handed over now would show.
    run.Processes.Chain->AuditTrail.clear();
    EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Again"), 1, nullptr), TRunRecordWrite::Written);
    EXPECT_TRUE(run.Processes.Chain->AuditTrail.isEmpty());
}

// Run 7 was changed after hashing: its audit entries are kept without a new hash, its flag is not written, and
// each is reported.
TEST(BusinessLayerAuditTrail, RunFailingItsCheckGetsEntriesButNoFlagAndNoNewHash)
{
    BusinessInstallation run;
    ASSERT_EQ(run.Check(7), hcManipulated);
    const QString before = run.Business.ReadAuditTrail(7);
    const QString flag = run.Field(7, kFlagField);

    EXPECT_EQ(
        run.Business.WriteAuditTrail(QStringLiteral("Opened read-only"), 7, nullptr), TRunRecordWrite::WrittenUnhashed);
    EXPECT_EQ(
        BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(7)), BusinessInstallation::EntryCount(before) + 1);
    EXPECT_EQ(run.Business.WriteModifiedFlag(false, 7), TRunRecordWrite::Refused);
    EXPECT_EQ(run.Business.ResetModifiedFlag(7), TRunRecordWrite::Refused);
    EXPECT_EQ(run.Field(7, kFlagField), flag);
    // The entry must not bring a new hash: that would make the earlier change pass as verified.
    EXPECT_EQ(run.Check(7), hcManipulated);

    const std::vector<RecordingErrorManager::Entry> reports = run.Errors.Entries();
    // One report for each of the three calls, the kept entry included: WrittenUnhashed means the
    // text is stored, but the user still has to be told.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].MethodName, QStringLiteral("TBusinessLayer.WriteAuditTrail"));
    EXPECT_EQ(reports[1].MethodName, QStringLiteral("TBusinessLayer.WriteModifiedFlag"));
    EXPECT_EQ(reports[2].MethodName, QStringLiteral("TBusinessLayer.ResetModifiedFlag"));
    for (const RecordingErrorManager::Entry& report : reports)
        EXPECT_TRUE(report.UserText.contains(QStringLiteral("test run 7"))) << report.UserText.toStdString();
    EXPECT_EQ(run.Log.errors.size(), 3);
}

// An entry that is one step of the caller's change: no hash check and no new hash of its own, nothing reported; the
// caller's new hash completes it. It is written only inside the caller's held section.
TEST(BusinessLayerAuditTrail, EntryOfTheCallersChangeIsLeftToTheCallersHash)
{
    BusinessInstallation run;
    const int before = BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(1));
    {
        TDatabaseBusySection held;
        ASSERT_TRUE(held.Held());
        // The section shows that the caller holds the database. The entry leaves the run without a
        // matching hash, so the section has to be kept until CalcHashValue has run.
        EXPECT_EQ(run.Business.AppendAuditTrailEntry(QStringLiteral("Working copy"), 1, held),
            TRunRecordWrite::WrittenUnhashed);
        EXPECT_EQ(BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(1)), before + 1);
        EXPECT_EQ(run.Check(1), hcManipulated);
        ASSERT_TRUE(run.Libraries.CalcHashValue(kBusinessRunPath, 1));
        EXPECT_EQ(run.Check(1), hcUnchanged);
    }
    EXPECT_EQ(run.Errors.Count(), 0);
    EXPECT_TRUE(run.Log.errors.isEmpty());

    // Built after the first section has ended and released at once: the object is there but no
    // longer holds the database. That is answered with Busy and reported, unlike the entry inside
    // the held section.
    TDatabaseBusySection released;
    released.Release();
    EXPECT_EQ(run.Business.AppendAuditTrailEntry(QStringLiteral("Outside"), 1, released), TRunRecordWrite::Busy);
    EXPECT_EQ(BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(1)), before + 1);
    EXPECT_EQ(run.Errors.Count(), 1);
}

TEST(BusinessLayerAuditTrail, LegacySchemaKeepsNoAuditTrail)
{
    BusinessInstallation run(QStringLiteral("legacy-schema"));
    // A schema without a trail is no error: nothing is written or reported, the hash stays valid,
    // and NoAuditTrail is set to say so.
    EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Entry"), 1, nullptr), TRunRecordWrite::NotWritten);
    EXPECT_TRUE(NoAuditTrail);
    EXPECT_TRUE(run.Business.ReadAuditTrail(1).isEmpty());
    EXPECT_EQ(run.Check(1), hcUnchanged);
    EXPECT_EQ(run.Errors.Count(), 0);
}

// With the caller's section the write is one entry; a section the main thread holds without handing it over makes
// the write answer "busy" at once, reported and logged, the record untouched.
TEST(BusinessLayerBusySection, HeldSectionIsUsedAndAForeignOneRefusesAtOnce)
{
    BusinessInstallation run;
    int sleeps = 0;
    // Counts the waits instead of sleeping. The section is held by this same thread, so waiting
    // for it could never succeed, and no sleep at all is expected.
    const TBusySleeper previous = SetBusySleeper([&sleeps](std::chrono::milliseconds) { ++sleeps; });
    const int before = BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(2));
    {
        TDatabaseBusySection held;
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(
            run.Business.WriteAuditTrail(QStringLiteral("Imported"), 2, nullptr, &held), TRunRecordWrite::Written);
        // The call used the section but did not release it, so the caller can go on with its next
        // write under the same hold.
        EXPECT_TRUE(held.Held());
        EXPECT_EQ(BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(2)), before + 1);
        EXPECT_EQ(run.Business.WriteModifiedFlag(false, 2, &held), TRunRecordWrite::Written);
        EXPECT_EQ(run.Errors.Count(), 0);

        const QString flag = run.Field(2, kFlagField);
        // Here the section is not passed, although the same thread holds it, so both calls are
        // refused, and the entry count and the flag stay.
        EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Lost?"), 2, nullptr), TRunRecordWrite::Busy);
        EXPECT_EQ(run.Business.ResetModifiedFlag(2), TRunRecordWrite::Busy);
        EXPECT_EQ(BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(2)), before + 1);
        EXPECT_EQ(run.Field(2, kFlagField), flag);
    }
    // Put back before the counter that the replacement refers to goes out of scope.
    SetBusySleeper(previous);
    EXPECT_EQ(sleeps, 0);
    ASSERT_EQ(run.Errors.Count(), 2);
    EXPECT_TRUE(run.Errors.Last().Show);
    EXPECT_TRUE(run.Errors.Entries()[0].UserText.contains(QStringLiteral("busy")));
    EXPECT_EQ(run.Log.errors.size(), 2);
    EXPECT_FALSE(DatabaseBusy);
    EXPECT_EQ(run.Check(2), hcUnchanged);
}

// A library that cannot store the new hash: the change is put back at once from its journal and reported as not
// written, and the run verifies as before it.
TEST(BusinessLayerHashOrder, FailedHashAfterAChangeIsPutBackAndReported)
{
    BusinessInstallation run(QStringLiteral("base"), "libfailing_calchv.so");
    // This library still checks hashes; only storing a new one fails. So the failure comes after
    // the record was changed, the point at which the change has to be undone.
    ASSERT_EQ(run.Check(1), hcUnchanged) << run.Libraries.LastError().toStdString();
    EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Entry"), 1, nullptr), TRunRecordWrite::NotWritten);
    EXPECT_EQ(run.Check(1), hcUnchanged);
    EXPECT_FALSE(run.Business.ReadAuditTrail(1).contains(QStringLiteral("Entry")));
    ASSERT_EQ(run.Errors.Count(), 1);
    EXPECT_TRUE(run.Errors.Last().Show);
    EXPECT_TRUE(run.Errors.Last().UserText.contains(QStringLiteral("its hash value could not be stored")))
        << run.Errors.Last().UserText.toStdString();
    EXPECT_TRUE(run.Errors.Last().UserText.contains(QStringLiteral("The change was undone.")));
    // Logged after the recovery's own entry.
    EXPECT_TRUE(run.Log.errors.last().endsWith(QStringLiteral("TBusinessLayer.WriteAuditTrail")));

    // The next change ends the same way, and leaves nothing for the next start.
    EXPECT_EQ(run.Business.WriteModifiedFlag(false, 1), TRunRecordWrite::NotWritten);
    EXPECT_EQ(run.Check(1), hcUnchanged);
    // The journal is what the next start would recover from; it must be gone once the change has
    // been put back.
    EXPECT_FALSE(QFile::exists(run.Installation.Native(QStringLiteral("Users/Operator1/Data/TESTRUN.JNL"))));
}

// The memo file's size as the layer sees it grows by more than allowed between two looks.
class GrowingMemoLayer : public TDALInterface {
public:
    using TDALInterface::TDALInterface;
    qint32 BlobFileSize(const QString& tableName, const QString& dbName) override
    {
        // The first call gives the true size and each later one 2000001 more, so the look before
        // the write and the look after it differ by at least that.
        return TDALInterface::BlobFileSize(tableName, dbName) + (m_calls++ > 0 ? 2000001 : 0);
    }

private:
    int m_calls = 0;
};

TEST(BusinessLayerAuditTrail, MemoGrowthIsWarnedAndLogged)
{
    BusinessInstallation run;
    SetLoggingSwitchQuery([] { return true; });
    GrowingMemoLayer layer(GetDALRepository());
    layer.ResetDatabases();
    {
        // The layer is installed for the write alone. Its counter has to be at 0 when the write
        // begins, or the first look would already be raised and no growth would show.
        TScopedInstall<IDALInterface> layerInstall {DALInterfaceInstance(), &layer};
        // Growth only warns; the entry is written all the same.
        EXPECT_EQ(run.Business.WriteAuditTrail(QStringLiteral("Entry"), 1, nullptr), TRunRecordWrite::Written);
    }
    SetLoggingSwitchQuery({});
    ASSERT_EQ(run.Boxes.Count(), 1);
    EXPECT_EQ(run.Boxes.Last().Caption, QStringLiteral("Database Warning!"));
    EXPECT_EQ(run.Boxes.Last().Icon, ICON_WARNING);
    ASSERT_EQ(run.Log.errors.size(), 1);
    EXPECT_EQ(run.Log.errors.first(),
        QStringLiteral("MemoFileSize raised unnaturaly! | KIVO Database Error | TBusinessLayer.WriteAuditTrail"));
}

TEST(BusinessLayerCreation, SeparatorsArePointAndBlankWhateverTheLocale)
{
    ScopedSeparators restore;
    for (QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        // Tries a comma and a point as the decimal separator of the locale. Constructing the layer
        // must give the same result for both, and the inner scope puts the settings back for the
        // next pass.
        ScopedFormatSettings locale(WithDecimalSeparator(decimal));
        TBusinessLayer business;
        EXPECT_EQ(GetFormatSettings().DecimalSeparator, QLatin1Char('.'));
        EXPECT_EQ(GetFormatSettings().ThousandSeparator, QLatin1Char(' '));
        EXPECT_EQ(GetDecimalSeparatorMode(), 1);
    }
}

// The steps of a reset and a new login, in the order the services see them.
class RecordingRunManager : public TTestRunManager {
public:
    // The list belongs to the test and is shared by the recording services, so that one sequence
    // shows the order of steps across them. It has to be declared before them and outlive them.
    explicit RecordingRunManager(QStringList& steps)
        : m_steps(steps)
    { }
    void StopMonitor() override { m_steps << QStringLiteral("stop monitor"); }
    void Reset() override { m_steps << QStringLiteral("reset test runs"); }

private:
    QStringList& m_steps;
};

class RecordingChains : public FakeProcessManager {
public:
    explicit RecordingChains(QStringList& steps)
        : m_steps(steps)
    { }
    void ClearChains() override { m_steps << QStringLiteral("clear chains"); }

private:
    QStringList& m_steps;
};

class RecordingDatabases : public TDALInterface {
public:
    RecordingDatabases(IDALRepository* repository, QStringList& steps)
        : TDALInterface(repository)
        , m_steps(steps)
    { }
    void ResetDatabases() override
    {
        // Noted before the work, and the real reset follows, unlike the run manager and the
        // chains, which only note the step.
        m_steps << QStringLiteral("reset databases");
        TDALInterface::ResetDatabases();
    }

private:
    QStringList& m_steps;
};

class RecordingUsers : public IUserManager {
public:
    explicit RecordingUsers(QStringList& steps)
        : m_steps(steps)
    { }
    bool LoadUserFromRegistry(const QString&, int) override { return false; }
    const TUser* GetUser() const override { return &User; }
    bool Login() override
    {
        m_steps << QStringLiteral("login");
        return true;
    }
    bool SetUser(const QString&, const QString&, const QString&, int) override { return false; }
    bool SetExternalUser(const QString&, const QString&, const QString&) override { return false; }

    TUser User;

private:
    QStringList& m_steps;
};

TEST(BusinessLayerReset, StepsInOrderAndNothingCreatedWhileClosing)
{
    BusinessInstallation run;
    QStringList steps;
    // No TScopedInstall here: constructing the fake is enough for the business layer to reach it,
    // in place of run.Processes.
    RecordingChains chains(steps);
    RecordingDatabases layer(GetDALRepository(), steps);
    TScopedInstall<IDALInterface> layerInstall {DALInterfaceInstance(), &layer};
    RecordingRunManager manager(steps);
    TScopedInstall<ITestRunManager> managerInstall {TestRunManagerInstance(), &manager};
    RecordingUsers users(steps);
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};

    // Without a published repository the layer publishes its own.
    IDALRepository* fixtureRepository = GetDALRepository();
    SetDALRepository(nullptr);
    run.Business.Reset();
    EXPECT_EQ(steps,
        QStringList({QStringLiteral("stop monitor"), QStringLiteral("clear chains"), QStringLiteral("reset databases"),
            QStringLiteral("reset test runs")}));
    EXPECT_NE(GetDALRepository(), nullptr);
    EXPECT_NE(GetDALRepository(), fixtureRepository);

    steps.clear();
    // The flag is global, so it goes back right after the call and before anything is checked.
    // While it is set, the test runs are not reset, so that closing does not create anything
    // again.
    ProgramClosing = true;
    run.Business.Reset();
    ProgramClosing = false;
    EXPECT_EQ(steps,
        QStringList(
            {QStringLiteral("stop monitor"), QStringLiteral("clear chains"), QStringLiteral("reset databases")}));

    steps.clear();
    EXPECT_TRUE(run.Business.Relogin());
    EXPECT_EQ(steps, QStringList({QStringLiteral("stop monitor"), QStringLiteral("login")}));
}

TEST(BusinessLayerCreation, StartUpCreatesTheLayerOnceWithItsServices)
{
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    ScopedSeparators separators;
    TempInstallation installation(QStringLiteral("base"));
    // BusinessInstallation is not used here, because the start-up itself has to load the ini file,
    // fill the path table and install the services.
    IBusinessLayer* business = InitGuiBusinessLayer();
    ASSERT_NE(dynamic_cast<TBusinessLayer*>(business), nullptr);
    EXPECT_EQ(GetBusinessLayer(), business);
    EXPECT_EQ(InitGuiBusinessLayer(), business);
    EXPECT_NE(IniFile, nullptr);
    EXPECT_NE(SettingsTestRunServicesInstance().Peek(), nullptr);
    EXPECT_FALSE(PathKeyTable().empty());
    EXPECT_EQ(GetFormatSettings().ThousandSeparator, QLatin1Char(' '));
    EXPECT_EQ(boxes.Count(), 0);

    // The start-up leaves process-wide instances and factories behind. The layer is released and
    // its factory removed, so that a later test neither meets this layer nor creates one by the
    // way.
    BusinessLayerInstance().Release();
    BusinessLayerInstance().SetFactory({});
    SettingsTestRunServicesInstance().Install(nullptr);
    TestRunManagerInstance().SetFactory({});
}

// A changed test-run scope saved through the settings manager: one audit entry through the business layer, by the
// current user, and the run still verifies.
TEST(BusinessLayerSettings, TestRunSettingsSaveWritesOneAuditEntryAndKeepsTheHash)
{
    BusinessInstallation run;
    QStringList steps;
    RecordingUsers users(steps);
    // The name appears in the trail entry, which is how the check at the end knows that the entry
    // is by the current user.
    users.User.Name = QStringLiteral("Reviewer1");
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};
    // These services are the settings manager's way to the business layer; the audit entry
    // expected below comes through them.
    InstallSettingsTestRunServices();
    const TIDString run1 {QStringLiteral("1"), kBusinessRunPath};
    const int before = BusinessInstallation::EntryCount(run.Business.ReadAuditTrail(1));
    {
        TSettingsManager manager;
        // The scope is tied to run 1 here; the saves below pass an empty id and still go to this
        // run.
        manager.SetScopeId(stTestrun, run1);
        SettingsOwner owner;
        ASSERT_EQ(manager.RegisterSettingsObj(&owner, QStringLiteral("Chain_1"), QStringLiteral("TChain"),
                      owner.Apply(), owner.Collect(), {{QStringLiteral("Cycles"), stTestrun, run1, true}}, QString()),
            rrRegistered);
        // The changed value is what makes the first save write. The second finds nothing new, so
        // two saves add one entry.
        owner.state[QStringLiteral("Cycles")] = 12;
        manager.SaveScopeValues(stTestrun, TIDString(), false, QString());
        // Saved again without a change: no further entry.
        manager.SaveScopeValues(stTestrun, TIDString(), false, QString());
        // The owner is declared after the manager and destroyed before it, so the object has to be
        // unregistered while it still exists.
        manager.UnregisterAllObjects();
    }
    SettingsTestRunServicesInstance().Install(nullptr);
    const QString trail = run.Business.ReadAuditTrail(1);
    EXPECT_EQ(BusinessInstallation::EntryCount(trail), before + 1);
    EXPECT_TRUE(trail.endsWith(QStringLiteral(", User 'Reviewer1': Settings have been changed.")))
        << trail.toStdString();
    EXPECT_EQ(run.Check(1), hcUnchanged);
    EXPECT_TRUE(
        QFileInfo::exists(run.Installation.Native(QStringLiteral("Users/Operator1/Data/Settings/TestrunProp1.xml"))));
}

} // namespace
} // namespace kivo::test
