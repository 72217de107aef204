// Copies, exports and imports of test runs through the reader's export/import library on copies of the generated
// installation: new numbers and settings follow the library's number map, failing runs stop the whole selection,
// signatures are kept, and every imported run records where it came from.
#include "core/ExportNames.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "data/testruns/BusinessLayer.h"
#include "platform/FileFailureHook.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace kivo::test {
namespace {

// The library numbers copies in ascending order of the source runs, whatever order the selection had.
TEST(TestRunCopy, EachCopyGetsTheSettingsOfItsOwnSource)
{
    ReaderOpening opening;
    ScopedScriptedProgressBoxes progress;
    TTestRunManager& manager = *opening.Manager;
    opening.Store.Documents[QStringLiteral("3")] = QStringLiteral("<settings run=\"3\"/>");
    opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings run=\"1\"/>");
    bool aborted = true;
    manager.ExportOrCopyTestRuns(true, {3, 1}, aborted);
    EXPECT_FALSE(aborted) << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(manager.GetMaxTestRunNo(), 14);
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("13")), QStringLiteral("<settings run=\"1\"/>"));
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("14")), QStringLiteral("<settings run=\"3\"/>"));
    for (int32_t run : {1, 3, 13, 14}) {
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, run), hcUnchanged) << run;
        std::unique_ptr<TDataSet> record = manager.GetTestRunRecord(run);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->FieldByName(QStringLiteral("SELEXP")).AsString().trimmed().isEmpty()) << run;
    }
    EXPECT_EQ(opening.Settings(14), QStringLiteral("<settings run=\"3\"/>"));
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_FALSE(DatabaseBusy);
}

// One run that fails its check stops the selection before anything is written, and the user learns which.
TEST(TestRunCopy, FailingRunStopsTheWholeSelection)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings/>");
    const QString before = opening.Settings(1);
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        opening.Boxes.Clear();
        bool aborted = false;
        manager.ExportOrCopyTestRuns(copy, {1, 7}, aborted);
        EXPECT_TRUE(aborted);
        ASSERT_EQ(opening.Boxes.Count(), 1);
        EXPECT_TRUE(opening.Boxes.Last().Text.contains(QStringLiteral(":\r7")))
            << opening.Boxes.Last().Text.toStdString();
        EXPECT_EQ(manager.GetMaxTestRunNo(), 12);
        EXPECT_EQ(opening.Settings(1), before);
    }
}

// A record that cannot be written stops the selection; the runs whose settings were already written keep a valid
// hash, and nothing leaves the call as an exception.
TEST(TestRunCopy, FailedSettingsWriteStopsTheSelectionAndKeepsEveryRunValid)
{
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        ReaderOpening opening;
        TTestRunManager& manager = *opening.Manager;
        opening.Store.Documents[QStringLiteral("3")] = QStringLiteral("<settings run=\"3\"/>");
        opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings run=\"1\"/>");
        bool aborted = false;
        {
            // The first write is run 1's record, the second run 3's.
            ScopedFileFailure failure(FileCall::Write, 2, EIO, opening.DataTable(QStringLiteral("TESTRUN")));
            EXPECT_NO_THROW(manager.ExportOrCopyTestRuns(copy, {3, 1}, aborted));
            EXPECT_TRUE(failure.fired());
        }
        EXPECT_EQ(manager.GetMaxTestRunNo(), 12);
        for (int32_t run : {1, 3})
            EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, run), hcUnchanged) << run;
        EXPECT_EQ(opening.Boxes.Count(), 1);
        EXPECT_FALSE(DatabaseBusy);
    }
}

// A record write that fails after the library made its copies, or during a comment, Copy and Open or an import,
// never leaves the operation as an exception: a change that cannot be finished is shown to the user, one past its
// commit is finished at once and stands whole.
TEST(TestRunMaintenance, FailedRecordWriteIsShownNotThrown)
{
    struct Case {
        const char* name;
        int nthWrite;
        std::function<void(ReaderOpening&)> run;
        std::function<void(ReaderOpening&)> prepare = nullptr;
        bool shown = true; // else finished by the recovery: nothing to tell
    };
    TempDir dir;
    const QString file = dir.FilePath(QStringLiteral("one.RUN"));
    const Case cases[] = {
        {"comment", 1,
            [](ReaderOpening& opening) {
                EXPECT_FALSE(opening.Manager->SetTestRunComment(1, QStringLiteral("x")));
                EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 1), hcUnchanged);
            }},
        {"copy, clearing the marks", 3,
            [](ReaderOpening& opening) {
                bool aborted = false;
                opening.Manager->ExportOrCopyTestRuns(true, {3, 1}, aborted);
            }},
        {"copy and open, clearing the marks", 2,
            [](ReaderOpening& opening) {
                opening.Boxes.EnqueueButton(1); // "Copy and Open"
                int32_t number = 6;
                EXPECT_TRUE(opening.OpenRun(number).Loaded());
                EXPECT_EQ(number, 13);
                EXPECT_EQ(opening.Verification(6), QStringLiteral("1:0"));
                EXPECT_EQ(opening.Verification(13), QStringLiteral("0:"));
                EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 13), hcUnchanged);
            },
            nullptr, false},
        {"import, restoring the settings", 2,
            [&](ReaderOpening& opening) {
                TIArray numbers;
                EXPECT_TRUE(opening.Manager->ImportDroppedFiles({file}, numbers));
                EXPECT_EQ(numbers, TIArray {13});
                EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 13), hcUnchanged);
                EXPECT_EQ(opening.Settings(13), opening.Settings(1));
            },
            [&](ReaderOpening& opening) {
                ScopedScriptedFileDialogs dialogs;
                dialogs.EnqueueFile(file);
                bool aborted = true;
                opening.Manager->ExportOrCopyTestRuns(false, {1}, aborted);
                ASSERT_FALSE(aborted);
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOpening opening;
        TBusinessLayer business;
        TScopedInstall<IBusinessLayer> businessInstall {BusinessLayerInstance(), &business};
        ScopedScriptedProgressBoxes progress;
        opening.Store.Documents[QStringLiteral("3")] = QStringLiteral("<settings run=\"3\"/>");
        opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings run=\"1\"/>");
        if (c.prepare)
            c.prepare(opening);
        ScopedFileFailure failure(FileCall::Write, c.nthWrite, EIO, opening.DataTable(QStringLiteral("TESTRUN")));
        EXPECT_NO_THROW(c.run(opening));
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(opening.BoxTexts().join(QLatin1Char('|')).contains(QStringLiteral("Input/output error")), c.shown)
            << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(DatabaseBusy);
        EXPECT_FALSE(QFile::exists(opening.Installation().Native(QStringLiteral("Users/Operator1/Data/TESTRUN.JNL"))));
    }
}

TEST(TestRunCopy, SignedRunIsCopiedWithItsSignature)
{
    ReaderOpening opening;
    bool aborted = true;
    opening.Manager->ExportOrCopyTestRuns(true, {5}, aborted);
    EXPECT_FALSE(aborted);
    EXPECT_EQ(opening.Verification(5), QStringLiteral("1:0"));
    EXPECT_EQ(opening.Verification(13), QStringLiteral("1:0"));
    EXPECT_TRUE(opening.Manager->HasSignatures(13));
    EXPECT_EQ(opening.Settings(13), opening.Settings(5));
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("13")), opening.Settings(5).trimmed());
}

TEST(TestRunCopy, TableWithoutSettingsTextsCopiesWithoutSettings)
{
    ReaderOpening opening {QStringLiteral("legacy-schema")};
    opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings/>");
    bool aborted = true;
    opening.Manager->ExportOrCopyTestRuns(true, {1}, aborted);
    EXPECT_FALSE(aborted) << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(opening.Store.Documents.keys(), QStringList {QStringLiteral("1")});
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 13), hcUnchanged);
}

// Export and import through the library's own file dialogs, then the same file dropped on the window beside a file
// of another kind.
TEST(TestRunImport, ExportedRunsComeBackWithTheirSettingsAndOneAuditEntryEach)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    // The real business layer: the entries go into the runs' audit trails, which their hashes cover.
    TBusinessLayer business;
    TScopedInstall<IBusinessLayer> businessInstall {BusinessLayerInstance(), &business};
    ScopedScriptedFileDialogs dialogs;
    ScopedScriptedProgressBoxes progress;
    TempDir dir;
    const QString file = dir.FilePath(QStringLiteral("two runs.RUN"));
    opening.Store.Documents[QStringLiteral("1")] = QStringLiteral("<settings run=\"1\"/>");
    opening.Store.Documents[QStringLiteral("2")] = QStringLiteral("<settings run=\"2\"/>");

    dialogs.EnqueueFile(file);
    bool aborted = true;
    manager.ExportOrCopyTestRuns(false, {2, 1}, aborted);
    ASSERT_FALSE(aborted) << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].SuggestedName.startsWith(QStringLiteral("RUN")));
    EXPECT_TRUE(dialogs.Requests()[0].SuggestedName.endsWith(QLatin1Char('+')));

    dialogs.EnqueueFile(file);
    TIArray numbers;
    ASSERT_TRUE(manager.ImportTestRuns(numbers, nullptr)) << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(numbers, (TIArray {13, 14}));
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("13")), QStringLiteral("<settings run=\"1\"/>"));
    EXPECT_EQ(opening.Store.Documents.value(QStringLiteral("14")), QStringLiteral("<settings run=\"2\"/>"));
    for (int32_t run : numbers) {
        const QString trail = business.ReadAuditTrail(run);
        EXPECT_EQ(trail.count(QStringLiteral("Imported from file")), 1) << trail.toStdString();
        EXPECT_TRUE(
            trail.contains(QStringLiteral("Imported from file %1 (former test run %2)").arg(file).arg(run - 12)))
            << trail.toStdString();
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, run), hcUnchanged) << run;
        EXPECT_EQ(opening.Verification(run), QStringLiteral("0:"));
    }

    const QString text = dir.FilePath(QStringLiteral("notes.txt"));
    EXPECT_TRUE(manager.ImportDroppedFiles({text, file}, numbers));
    EXPECT_EQ(numbers, (TIArray {15, 16}));
    for (int32_t run : numbers) {
        EXPECT_EQ(business.ReadAuditTrail(run).count(QStringLiteral("Imported from file ") + file), 1);
        EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, run), hcUnchanged) << run;
    }
    ASSERT_EQ(opening.Boxes.Count(), 1);
    EXPECT_EQ(opening.Boxes.Last().Text,
        QStringLiteral("Only *.RUC or *.RUN files can be imported! These files are not imported: \r") + text);
    EXPECT_EQ(dialogs.Requests().size(), 2u); // a dropped file needs no dialog
    EXPECT_FALSE(DatabaseBusy);
}

TEST(TestRunExport, NameFromTheTestNameCannotLeaveTheFolder)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    ScopedScriptedFileDialogs dialogs;
    WriteRecordField(manager, 1, manager.FieldName(SP_TestName), QStringLiteral("..\\..\\x/y:z"));
    ASSERT_TRUE(opening.Libraries.CalcHashValue(kOpeningRunPath, 1));
    dialogs.EnqueueCancel();
    bool aborted = false;
    manager.ExportOrCopyTestRuns(false, {1}, aborted);
    EXPECT_TRUE(aborted);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const QString suggested = dialogs.Requests()[0].SuggestedName;
    EXPECT_EQ(suggested, CleanExportNameToken(QStringLiteral("RUN..\\..\\x/y:z")));
    EXPECT_FALSE(suggested.contains(QLatin1Char('/')) || suggested.contains(QLatin1Char('\\')));
    EXPECT_EQ(opening.Boxes.Count(), 0);
}

// A run signed by an older program without its settings opens as an unsigned working copy; the source keeps its
// signature, and the copy opens directly the next time.
TEST(TestRunCopyAndOpen, OldSignatureRunOpensAsAnUnsignedCopy)
{
    ReaderOpening opening;
    TBusinessLayer business;
    TScopedInstall<IBusinessLayer> businessInstall {BusinessLayerInstance(), &business};
    ScopedScriptedProgressBoxes progress;
    opening.Boxes.EnqueueButton(1); // "Copy and Open"
    int32_t number = 6;
    const OpenedRun run = opening.OpenRun(number);
    EXPECT_TRUE(run.Loaded());
    EXPECT_FALSE(run.Aborted);
    EXPECT_EQ(number, 13);
    ASSERT_EQ(opening.Boxes.Count(), 1) << opening.BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(opening.Boxes.Last().Text.endsWith(QStringLiteral("\rThe copy will not be signed.")));
    EXPECT_EQ(opening.Boxes.Last().Buttons, (QStringList {QStringLiteral("Copy and Open"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(TestRunSigned);

    EXPECT_FALSE(opening.Manager->HasSignatures(13));
    EXPECT_EQ(opening.Verification(13), QStringLiteral("0:"));
    EXPECT_EQ(opening.Libraries.CheckHashValue(kOpeningRunPath, 13), hcUnchanged);
    const QString trail = business.ReadAuditTrail(13);
    EXPECT_EQ(trail.count(QStringLiteral("Unsigned working copy of run 6; signatures of Reviewer1 ")), 1)
        << trail.toStdString();
    EXPECT_TRUE(trail.contains(QStringLiteral(" not carried over")));
    EXPECT_EQ(opening.Verification(6), QStringLiteral("1:0"));
    EXPECT_TRUE(opening.Manager->HasSignatures(6));
    // Emptying the signatures and the line are one change under one new hash: no write reads as failed.
    EXPECT_TRUE(opening.Log.errors.filter(QStringLiteral("TBusinessLayer")).isEmpty())
        << opening.Log.errors.join(QLatin1Char('|')).toStdString();

    opening.Boxes.Clear();
    number = 13;
    EXPECT_TRUE(opening.OpenRun(number).Loaded());
    EXPECT_EQ(number, 13);
    EXPECT_EQ(opening.Boxes.Count(), 0);
    EXPECT_EQ(opening.Manager->GetMaxTestRunNo(), 13);
    EXPECT_FALSE(DatabaseBusy);
}

// A damaged exchange file is refused whole with the library's reason; nothing is added.
TEST(TestRunImport, DamagedFileIsNamedAndAddsNothing)
{
    ReaderOpening opening;
    TempDir dir;
    const QString file = dir.FilePath(QStringLiteral("damaged.RUN"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("PK\x03\x04 not an archive") > 0);
    out.close();
    TIArray numbers {99};
    EXPECT_FALSE(opening.Manager->ImportDroppedFiles({file}, numbers));
    EXPECT_TRUE(numbers.empty());
    ASSERT_EQ(opening.Boxes.Count(), 1);
    EXPECT_TRUE(opening.Boxes.Last().Text.startsWith(QStringLiteral("File %1 not imported: ").arg(file)))
        << opening.Boxes.Last().Text.toStdString();
    EXPECT_EQ(opening.Boxes.Last().Caption, QStringLiteral("Importing test runs"));
    EXPECT_EQ(opening.Manager->GetMaxTestRunNo(), 12);
    EXPECT_TRUE(opening.Business.Entries.isEmpty());
}

} // namespace
} // namespace kivo::test
