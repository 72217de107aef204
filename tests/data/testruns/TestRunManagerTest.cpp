// The test-run manager on copies of the generated reader installation: the checks before a run is opened, the
// answers of the user to them, the settings stored in signed runs, and signing.
#include "data/testruns/TestRunManager.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedCredentialsHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/DatabaseBusySection.h"
#include "model/Parameter.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tests/support/ReaderRuns.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

const QString kAbortedByError = QStringLiteral("Open test run aborted due to an error: \r");

TEST(TestRunOpening, EachRunOfTheInstallationGetsItsOutcome)
{
    struct Case {
        int32_t run;
        std::vector<int> answers; // buttons pressed, in order
        bool loaded;
        bool aborted;
        QString box; // the first box begins so; empty: no box
        bool signedRun;
    };
    const QString manipulated = QStringLiteral("Manipulation of selected test run detected! Open anyway?");
    const Case cases[] = {
        {1, {}, true, false, {}, false},
        {2, {}, true, false, {}, false},
        {3, {}, true, false, {}, false},
        {4, {}, true, false, {}, false}, // spectral: spectra, no data list
        {5, {}, true, false, {}, true},
        {6, {2}, false, true, QStringLiteral("Test run can not be opened because \rit contains a signature"), false},
        {7, {kNo}, false, true, manipulated, false},
        {8, {}, false, false, QStringLiteral("Test run 8 can not be opened: its measurement table is missing."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        ReaderOpening opening;
        for (int answer : c.answers)
            opening.Boxes.EnqueueButton(answer);
        int32_t number = c.run;
        const OpenedRun run = opening.OpenRun(number);
        EXPECT_EQ(run.Loaded(), c.loaded);
        EXPECT_EQ(run.Aborted, c.aborted);
        EXPECT_EQ(number, c.run);
        opening.ExpectBox(c.box, QStringLiteral("Open Test Run"));
        EXPECT_EQ(bool(TestRunSigned), c.signedRun);
        EXPECT_EQ(run.StoredHash.size(), c.loaded ? 64 : 0);
        if (c.loaded) {
            EXPECT_FALSE(run.MapVersion.isEmpty());
            EXPECT_EQ(run.Spectra != nullptr, c.run == 4);
            EXPECT_FALSE(opening.Manager->IsTestRunReadOnly(c.run));
        }
        EXPECT_TRUE(opening.Business.Entries.isEmpty());
    }
}

// The checks that cannot be made fail closed, and a mapping of another reader or version is refused: the run is not
// opened, the user is told why, and the opening does not count as declined.
TEST(TestRunOpening, FailedChecksOpenNothing)
{
    struct Case {
        const char* variant;
        const char* library; // the export/import library named instead of the built one
        const char* readerId;
        const char* readerVersion;
        QString box; // the box begins so
        QString reason; // and holds this
    };
    const QString support = QStringLiteral("\rPlease contact support!");
    const Case cases[] = {
        {"no-libraries", nullptr, "HA1", "5.20", kAbortedByError, QStringLiteral("not found or wrong")},
        {"unsafe-key", nullptr, "HA1", "5.20", kAbortedByError, QStringLiteral("key unusable")},
        {"base", "libfake_reader_ok.so", "HA1", "5.20", kAbortedByError,
            QStringLiteral("Error finding procedure CheckHV!")},
        {"base", nullptr, "XY9", "5.20", QStringLiteral("Mapping file is not valid for this reader!"), {}},
        {"base", nullptr, "HA1", "0.01", QStringLiteral("Invalid mapping file version!"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant + std::string(" ") + (c.library ? c.library : c.readerId));
        ReaderOpening opening(QLatin1String(c.variant), c.library);
        ScopedReader reader {QLatin1String(c.readerId), QLatin1String(c.readerVersion)};
        const OpenedRun run = opening.Open(1);
        EXPECT_FALSE(run.Loaded());
        EXPECT_FALSE(run.Aborted);
        ASSERT_EQ(opening.Boxes.Count(), 1);
        const QString text = opening.Boxes.Last().Text;
        EXPECT_TRUE(text.startsWith(c.box)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        if (c.box == kAbortedByError) {
            EXPECT_TRUE(text.endsWith(support));
        }
        EXPECT_EQ(opening.Boxes.Last().Icon, ICON_STOP);
    }
}

TEST(TestRunOpening, SignedRunRestoresItsStoredSettingsOnEveryOpening)
{
    ReaderOpening opening;
    const QString stored = opening.Settings(5).trimmed();
    ASSERT_TRUE(stored.startsWith(QStringLiteral("<?xml"))) << stored.toStdString();
    for (int i = 0; i < 2; ++i) {
        opening.Store.Documents[QStringLiteral("5")] = QStringLiteral("changed since");
        ASSERT_TRUE(opening.Open(5).Loaded());
        EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("5")), stored);
    }
    EXPECT_TRUE(TestRunSigned);
}

TEST(TestRunOpening, LegacySchemaRunOpensUnsigned)
{
    ReaderOpening opening(QStringLiteral("legacy-schema"));
    const OpenedRun run = opening.Open(1);
    EXPECT_TRUE(run.Loaded());
    EXPECT_FALSE(TestRunSigned);
    EXPECT_TRUE(NoAuditTrail); // the table has no signature field
    EXPECT_TRUE(run.StoredHash.isEmpty());
    EXPECT_TRUE(opening.Boxes.Records().empty());
}

// "Yes" to the manipulation question opens the run read-only and marked, logged and in the audit trail; it stays
// manipulated and cannot be signed.
TEST(TestRunOpening, ManipulatedRunOpensReadOnlyAfterYesAndRefusesSigning)
{
    ReaderOpening opening;
    opening.Boxes.EnqueueButton(kYes);
    const OpenedRun run = opening.Open(7);
    ASSERT_TRUE(run.Loaded());
    EXPECT_FALSE(run.Aborted);
    EXPECT_TRUE(opening.Manager->IsTestRunMarked(7));
    EXPECT_TRUE(opening.Manager->IsTestRunReadOnly(7));
    ASSERT_TRUE(run.Parameters && run.Parameters->GetParameter(SP_Comment));
    EXPECT_TRUE(run.Parameters->GetParameter(SP_Comment)->IsReadOnly());
    EXPECT_EQ(opening.Business.Entries.size(), 1);
    EXPECT_TRUE(opening.Business.Entries.first().startsWith(QStringLiteral("7: ")));
    ASSERT_EQ(opening.Log.errors.size(), 1);
    EXPECT_TRUE(opening.Log.errors.first().contains(QStringLiteral("TTestRunManager.OpenTestRun")));

    opening.Boxes.Clear();
    EXPECT_FALSE(opening.Manager->CreateSignature(7));
    EXPECT_EQ(opening.Boxes.Count(), 1);
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 7), hcManipulated);
    EXPECT_EQ(opening.Verification(7), QStringLiteral("0:"));

    // The mark stays for later openings.
    opening.Boxes.EnqueueButton(kYes);
    EXPECT_TRUE(opening.Open(7).Loaded());
    EXPECT_TRUE(opening.Manager->IsTestRunMarked(7));
}

TEST(TestRunSignatures, VerificationAnswersBecomeDecisions)
{
    struct Case {
        QString verification;
        int answer; // 0: no box expected
        TSignatureCheck check;
        QString box;
    };
    const QString failed = QStringLiteral("Signature check failed: ");
    const QString question = QStringLiteral("\rOpen anyway?");
    const Case cases[] = {
        {QStringLiteral("0:"), 0, scValid, {}},
        {QStringLiteral("1:0"), 0, scValid, {}},
        {QStringLiteral("2:04"), kYes, scReadOnly, failed + QStringLiteral("Invalid signature 2.") + question},
        {QStringLiteral("2:40"), kYes, scReadOnly, failed + QStringLiteral("Invalid signature 1.") + question},
        {QStringLiteral("2:44"), kNo, scRefused,
            failed + QStringLiteral("Invalid signature 1.Invalid signature 2.") + question},
        {QStringLiteral("3:04"), 1, scRefused, failed + QStringLiteral("Wrong number of signatures!")},
        {QStringLiteral("1:x"), 1, scRefused, failed + QStringLiteral("Unknown signature error for signature 1!")},
        {QStringLiteral("1:5"), kYes, scReadOnly, failed + QStringLiteral("Invalid signature 1.") + question},
        {QStringLiteral(""), 1, scRefused, failed + QStringLiteral("Wrong number of signatures!")},
        {QStringLiteral("x:"), 1, scRefused, failed + QStringLiteral("Wrong number of signatures!")},
    };
    ReaderOpening opening;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verification.toStdString());
        opening.Boxes.Clear();
        if (c.answer)
            opening.Boxes.EnqueueButton(c.answer);
        // Run 7 fails its hash check: code 5 must not make it valid again.
        EXPECT_EQ(opening.Manager->CheckSignatures(c.verification, 7), c.check);
        EXPECT_EQ(opening.BoxTexts(), c.box.isEmpty() ? QStringList() : QStringList {c.box});
    }
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 7), hcManipulated);

    // Code 3 names the key of that signature.
    opening.Boxes.Clear();
    opening.Boxes.EnqueueButton(kNo);
    const QString key = opening.Manager->GetSignaturePublicKey(5, 1);
    EXPECT_EQ(key.size(), 44); // base64 of 32 bytes
    EXPECT_EQ(opening.Manager->CheckSignatures(QStringLiteral("1:3"), 5), scRefused);
    EXPECT_TRUE(opening.Boxes.Last().Text.contains(QStringLiteral("\rPlease check authenticity of key: \r") + key));
    EXPECT_TRUE(opening.Manager->GetSignaturePublicKey(5, 2).isEmpty());
    EXPECT_TRUE(opening.Manager->GetSignaturePublicKey(1, 1).isEmpty());
}

TEST(TestRunSignatures, ReviewerSignsAndTheSettingsAreStoredWithTheFirstSignature)
{
    ReaderOpening opening;
    opening.Processes.Chain = std::make_unique<FakeProcessChain>();
    opening.Processes.Chain->TestRunNo = 1;
    opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings>\n<a/>\n</settings>");
    opening.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));

    EXPECT_TRUE(opening.Manager->CreateSignature(1));
    EXPECT_EQ(opening.BoxTexts(), QStringList {QStringLiteral("Test run signed successfully")});
    EXPECT_TRUE(TestRunSigned);
    EXPECT_EQ(opening.Settings(1), QStringLiteral("<settings><a/></settings>"));
    EXPECT_EQ(opening.Verification(1), QStringLiteral("1:0"));
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
    EXPECT_TRUE(opening.Manager->HasSignatures(1));
    EXPECT_TRUE(opening.Processes.Chain->Signatures.startsWith(QStringLiteral("[Signature 1]\r\nName=Reviewer1")));

    // The next opening restores what was stored at signing.
    opening.Store.Documents.clear();
    EXPECT_TRUE(opening.Open(1).Loaded());
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("1")), QStringLiteral("<settings><a/></settings>"));
}

// A signing that fails leaves the run as it was, byte for byte: the settings written for it and their memo texts
// are taken back, the hash with them; a refusal names its reason.
TEST(TestRunSignatures, FailedSigningPutsTheRunBack)
{
    struct Case {
        const char* user;
        const char* password;
        const char* loginLibrary;
        QString box; // empty: no box
    };
    const Case cases[] = {
        {"Reviewer1", "wrong", nullptr, {}},
        {"Reviewer1", "Reviewer-1", "libfake_reader_no_sign.so", QStringLiteral("Signing not available")},
        {"Guest1", "Guest-1", nullptr,
            QStringLiteral("Error creating Signature!\rUser Guest1 may not sign (no role sign).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ReaderOpening opening(QStringLiteral("base"), nullptr, c.loginLibrary);
        const QString table = opening.DataTable(QStringLiteral("TESTRUN"));
        const QString memo = table.chopped(3) + QStringLiteral("DBT");
        const QByteArray dbf = FileBytes(table);
        const QByteArray dbt = FileBytes(memo);
        ASSERT_FALSE(dbt.isEmpty());
        // Settings long enough for memo blocks of their own.
        opening.Store.Documents[QStringLiteral("1")]
            = QStringLiteral("<settings>%1</settings>").arg(QString(4000, 'x'));
        opening.Credentials.EnqueueCredentials(QLatin1String(c.user), QLatin1String(c.password));

        EXPECT_FALSE(opening.Manager->CreateSignature(1));
        EXPECT_EQ(opening.BoxTexts(), c.box.isEmpty() ? QStringList() : QStringList {c.box});
        EXPECT_TRUE(FileBytes(table) == dbf) << "TESTRUN.DBF changed";
        EXPECT_TRUE(FileBytes(memo) == dbt) << "TESTRUN.DBT changed: " << FileBytes(memo).size() << " bytes";
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
        if (!c.loginLibrary) {
            EXPECT_EQ(opening.Verification(1), QStringLiteral("0:"));
        }
        EXPECT_FALSE(DatabaseBusy);
    }
}

TEST(TestRunSignatures, SigningIsRefusedWhileTheTableIsBusy)
{
    ReaderOpening opening;
    TDatabaseBusySection busy;
    ASSERT_TRUE(busy.Held());
    EXPECT_FALSE(opening.Manager->CreateSignature(1));
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_EQ(opening.Verification(1), QStringLiteral("0:"));
}

// The settings texts of a list of runs, in blocks of ten: only texts of three characters or more, only runs that
// exist; the export marks are cleared on the way.
TEST(TestRunSettings, RestoreWritesTheStoredTextsOfTheListedRuns)
{
    ReaderOpening opening;
    ScopedScriptedProgressBoxes progress;
    TTestRunManager& manager = *opening.Manager;
    WriteRecordField(manager, 1, QStringLiteral("SELEXP"), QStringLiteral("S"));
    WriteRecordField(manager, 2, QStringLiteral("ST_MISC"), QStringLiteral(" ab "));
    WriteRecordField(manager, 12, QStringLiteral("ST_MISC"), QStringLiteral("  <x/>  "));

    // Runs 13 and 99 do not exist; 12 is the first run of the second block.
    manager.RestoreSettings({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 99}, QStringLiteral("Copy"));
    EXPECT_EQ(opening.Store.Documents.keys(), QStringList({QStringLiteral("12"), QStringLiteral("5")}));
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("12")), QStringLiteral("<x/>"));
    EXPECT_TRUE(opening.Store.Documents.value(QStringLiteral("5")).startsWith(QStringLiteral("<?xml")));
    std::unique_ptr<TDataSet> record = manager.GetTestRunRecord(1);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->FieldByName(QStringLiteral("SELEXP")).AsString().trimmed().isEmpty());
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_FALSE(progress.Last().Open);

    // Few runs: no progress box.
    manager.RestoreSettings({5}, QStringLiteral("Open Test Run"));
    EXPECT_EQ(progress.Count(), 1);
    EXPECT_EQ(opening.Boxes.Count(), 0);
}

TEST(TestRunSettings, TableWithoutSettingsTextsRestoresNothing)
{
    ReaderOpening opening(QStringLiteral("legacy-schema"));
    opening.Manager->RestoreSettings({1, 2, 3}, QStringLiteral("Copy"));
    EXPECT_TRUE(opening.Store.Documents.isEmpty());
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_FALSE(opening.Manager->HasSignatures(1));
    EXPECT_FALSE(opening.Manager->CreateSignature(1)); // without a signature field nothing is signed
}

// A listener that throws is reported, as a throwing observer is; the listeners after it are still told.
TEST(TestRunListeners, ThrowingListenerIsReportedAndTheOthersAreTold)
{
    ReaderOpening opening;
    int told = 0;
    opening.Manager->AddChangeListener([](ITestRunManager*) { throw std::runtime_error("window gone"); });
    opening.Manager->AddChangeListener([](ITestRunManager*) { throw 42; });
    opening.Manager->AddChangeListener([&](ITestRunManager*) { ++told; });
    opening.Manager->NotifyListeners();
    EXPECT_EQ(told, 1);
    ASSERT_EQ(opening.Errors().Count(), 2);
    EXPECT_EQ(opening.Errors().Entries()[0].Sender, QStringLiteral("TTestRunManager"));
    EXPECT_EQ(opening.Errors().Last().MethodName, QStringLiteral("TTestRunManager.NotifyListeners"));
}

} // namespace
} // namespace kivo::test
