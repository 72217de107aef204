// The test-run manager on copies of the generated reader installation: the checks before a run is opened, the
// answers of the user to them, the settings stored in signed runs, and signing.
#include "core/GlobalPaths.h"
#include "core/ScriptedCredentialsHandler.h"
#include "core/ScriptedMessageBoxHandler.h"
#include "core/ScriptedProgressBoxHandler.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/SemaMap.h"
#include "data/TestRun.h"
#include "model/Parameter.h"
#include "tests/data/DalFixture.h"
#include "tests/data/DataMapperRuns.h"
#include "tests/data/TestRunFakes.h"
#include "tests/support/RecordingLog.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

const QString kOpeningRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

// What one opening handed out; the plates go last.
struct OpenedRun {
    std::unique_ptr<TPlateManager> Plates;
    std::unique_ptr<TParameterList> Parameters;
    TMeasuredData Data;
    std::unique_ptr<TSpectraDataGroup> Spectra;
    QString StoredHash;
    QString MapVersion;
    bool Aborted = false;
    bool Loaded() const { return !Data.empty() || Spectra != nullptr; }
};

// A copy of a generated installation with the program's services over it and the manager on top.
class ReaderOpening {
public:
    // The libraries: test libraries of the build named instead of the built ones.
    explicit ReaderOpening(const QString& variant = QStringLiteral("base"), const char* expImpLibrary = nullptr,
        const char* loginLibrary = nullptr)
        : m_installation(variant)
    {
        if (expImpLibrary)
            UseTestLibrary("ExpImpDLL=libkivo_expimp.so", expImpLibrary);
        if (loginLibrary)
            UseTestLibrary("LoginDLL=libkivo_login.so", loginLibrary);
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        m_layer = std::make_unique<ScopedDataAccessLayer>();
        Manager = std::make_unique<TTestRunManager>();
    }
    ~ReaderOpening()
    {
        Manager.reset();
        Libraries.UnloadExpImpLibrary();
        FreeTestrunSemaMap();
        NoAuditTrail = false;
        TestRunSigned = false;
    }
    ReaderOpening(const ReaderOpening&) = delete;
    ReaderOpening& operator=(const ReaderOpening&) = delete;

    OpenedRun OpenRun(int32_t& number)
    {
        OpenedRun run;
        run.Data = Manager->OpenTestRun(
            number, run.Parameters, run.Plates, run.StoredHash, run.MapVersion, run.Aborted, run.Spectra);
        return run;
    }
    OpenedRun Open(int32_t number) { return OpenRun(number); }

    QString Settings(int32_t number)
    {
        std::unique_ptr<TDataSet> record = Manager->GetTestRunRecord(number);
        return record ? record->FieldByName(QStringLiteral("ST_MISC")).AsString() : QStringLiteral("<none>");
    }
    QString Verification(int32_t number)
    {
        QString text;
        EXPECT_TRUE(Libraries.VerifyTestRunSignatures(kOpeningRunPath, number, text));
        return text;
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const ScriptedMessageBoxHandler::Record& box : Boxes.Records())
            texts << box.Text;
        return texts;
    }

    // No box when start is empty, else exactly one that begins so, with that caption.
    void ExpectBox(const QString& start, const QString& caption) const
    {
        const QStringList texts = BoxTexts();
        if (start.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
            return;
        }
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.first().startsWith(start)) << texts.first().toStdString();
        EXPECT_EQ(Boxes.Last().Caption, caption);
    }

private:
    // Names a test library of the build in the copy's KIVO.INI instead of the entry.
    void UseTestLibrary(const char* entry, const char* fileName)
    {
        const QString target = m_installation.Native(QStringLiteral("Reader/ExeDLL/")) + QLatin1String(fileName);
        EXPECT_TRUE(QFile::copy(QStringLiteral(KIVO_BINARY_DIR "/tests/fixtures/") + QLatin1String(fileName), target));
        const QString iniPath = m_installation.Native(QStringLiteral("Program/KIVO.INI"));
        QByteArray ini = ReadAll(iniPath);
        const QByteArray key = QByteArray(entry).split('=').first();
        ini.replace(entry, key + '=' + fileName);
        QFile file(iniPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ini) == ini.size());
    }

    ScopedRecordingErrors m_errors;
    TempInstallation m_installation;
    std::unique_ptr<ScopedDataAccessLayer> m_layer;

public:
    ScopedReader Reader {QStringLiteral("HA1"), QStringLiteral("5.20")};
    ScopedScriptedMessageBoxes Boxes;
    ScopedScriptedCredentials Credentials;
    RecordingLog Log;
    TScopedInstall<ILogManager> LogInstall {LogManagerInstance(), &Log};
    RecordingBusinessLayer Business;
    TestRunSettingsStore Store;
    FakeProcessManager Processes;
    TExpImpManager Libraries;
    TScopedInstall<IExpImpManager> LibrariesInstall {ExpImpManagerInstance(), &Libraries};
    std::unique_ptr<TTestRunManager> Manager;
};

// The buttons of a Yes/No box, 1-based as the scripted boxes take them.
constexpr int kYes = 1;
constexpr int kNo = 2;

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
        {6, {1}, false, true, QStringLiteral("Test run can not be opened because \rit contains a signature"), false},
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
        if (c.box == kAbortedByError)
            EXPECT_TRUE(text.endsWith(support));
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

// A signing that fails leaves the run as it was: its settings text and a valid hash.
TEST(TestRunSignatures, FailedSigningPutsTheRunBack)
{
    struct Case {
        const char* user;
        const char* password;
        const char* loginLibrary;
        QString box; // empty: no box
        QString reason; // the box holds this
    };
    const Case cases[] = {
        {"Reviewer1", "wrong", nullptr, {}, {}},
        {"Reviewer1", "Reviewer-1", "libfake_reader_no_sign.so", QStringLiteral("Signing not available"), {}},
        {"Guest1", "Guest-1", nullptr, QStringLiteral("Error creating Signature!\rInternal error ("),
            QStringLiteral("may not sign")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ReaderOpening opening(QStringLiteral("base"), nullptr, c.loginLibrary);
        const QString before = opening.Settings(1);
        opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings/>");
        opening.Credentials.EnqueueCredentials(QLatin1String(c.user), QLatin1String(c.password));

        EXPECT_FALSE(opening.Manager->CreateSignature(1));
        opening.ExpectBox(c.box, QStringLiteral("Creating Signature Error"));
        if (!c.box.isEmpty())
            EXPECT_TRUE(opening.Boxes.Last().Text.contains(c.reason));
        EXPECT_EQ(opening.Settings(1), before);
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
        if (!c.loginLibrary)
            EXPECT_EQ(opening.Verification(1), QStringLiteral("0:"));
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

// Writes one field of a run's record past the checks, as another program would.
void WriteRecordField(TTestRunManager& manager, int32_t number, const QString& field, const QString& value)
{
    std::unique_ptr<TDataSet> record = manager.OpenTestRunRecordSet(number, false);
    ASSERT_TRUE(record && record->RecordCount() == 1);
    record->Edit();
    record->FieldByName(field).SetAsString(value);
    record->Post();
    GetDALInterface()->CloseDataSet(record);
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

} // namespace
} // namespace kivo::test
