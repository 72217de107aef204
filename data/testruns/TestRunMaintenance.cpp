// Changing and removing test runs: the comment, the deletion, copies, exports and imports through the export/import
// library, and the database-wide services. A change of a run's record is made only while its hash check holds, and
// its hash is recalculated in the same busy section.
#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/LogInterface.h"
#include "core/settings/FormSettings.h"
#include "core/users/UserManager.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfTable.h"
#include "data/testruns/BusinessLayer.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/ChangeRecovery.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunList.h"
#include "data/testruns/TestRunManager.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace kivo {

namespace {

const QString kCommentCaption = QStringLiteral("Test Run Comment");
const QString kDeleteCaption = QStringLiteral("Delete Test Run(s)");
const QString kManagingCaption = QStringLiteral("Managing test runs");

const QString kSupportLine = QStringLiteral("\rPlease contact support!");
// The runs of one selection filter.
constexpr size_t kBlockRuns = 10;

// The records of the test-run table, deleted ones included, as the library counts them; -1 with *why when it does
// not open.
qint64 testRunRecordCount(const QString& table, QString* why)
{
    dbase::DbfTable t;
    if (t.open(table))
        return t.physicalRecordCount();
    *why = t.error().message;
    return -1;
}

QString recordFieldText(const TDataSet& dataset, const QString& field)
{
    const int index = field.isEmpty() ? -1 : dataset.FieldIndex(field);
    return index < 0 ? QString() : dataset.FieldText(index).trimmed();
}

} // namespace

std::unique_ptr<TRunRecordChange> TTestRunManager::RecordChange(int32_t testRunNo, const QString& what,
    const QString& action, const QString& caption, const QString& method, TDatabaseBusySection* held)
{
    auto change = std::make_unique<TRunRecordChange>(testRunNo, what, method, held);
    change->ForMarkedRun(IsTestRunMarked(testRunNo));
    change->OnRefusal([action, caption](const TRunRecordChange::TRefusal& refusal) {
        if (refusal.Marked)
            Stop(QStringLiteral("Test run %1 was opened although a manipulation was detected: %2 is "
                                "not possible!")
                     .arg(refusal.TestRunNo)
                     .arg(action),
                caption);
        else
            Stop(QStringLiteral("Test run %1 failed its hash check: %2 is not possible!")
                        .arg(refusal.TestRunNo)
                        .arg(action)
                    + QStringLiteral("\r") + refusal.Reason,
                caption);
    });
    change->OnFailure([caption](const QString& reason) { Stop(reason, caption); });
    return change;
}

bool TTestRunManager::SetTestRunComment(int32_t testRunNo, const QString& comment)
{
    if (!m_dal || !CheckUserMayChange(TRunChange::Comment, kCommentCaption))
        return false;
    const QString field = FieldName(SP_Comment);
    const std::unique_ptr<TRunRecordChange> change
        = RecordChange(testRunNo, QStringLiteral("the comment"), QStringLiteral("changing the comment"),
            kCommentCaption, QStringLiteral("TTestRunManager.SetTestRunComment"), nullptr);
    return change->Run([&](TRunRecordChange& c) {
        TDataSet* record = c.Record();
        if (!record || field.isEmpty() || record->FieldIndex(field) < 0)
            return TRunRecordChange::erNothing;
        c.Write({{field, comment}});
        return TRunRecordChange::erWritten;
    }) == TRunRecordWrite::Written;
}

int TTestRunManager::DeleteTestRun(int32_t testRunNo, bool pack)
{
    if (!CheckUserMayChange(TRunChange::Delete, kDeleteCaption))
        return 2;
    if (!CloseIfOpen(testRunNo,
            QStringLiteral("Test run no. %1 is opened!\rClose and delete the test run?").arg(testRunNo),
            kDeleteCaption))
        return 2;
    TDatabaseBusySection busy;
    IStructuredQueries* queries = StructuredQueriesOf(m_dal);
    if (!busy || !queries)
        return 1;
    // Once the record is deleted the deletion counts as done: a cut one is finished (the table removed) or, before,
    // undone (the record back).
    const QString path = TestRunPath();
    const TRunRecordNames names;
    TChangeJournal journal(NativePath(path), names.Table, path);
    QString why;
    if (!journal.Begin("delete", testRunNo, QStringLiteral("the deletion of test run %1").arg(testRunNo), busy, &why)) {
        Stop(why, kDeleteCaption);
        return 1;
    }

    // The record goes first, so that no listed run is left without its measurement table; it comes back when the
    // table cannot be deleted.
    std::unique_ptr<TDataSet> record = OpenTestRunRecordSet(testRunNo, false);
    // A deletion that cannot end as it should is settled at once, and the user told what came of it.
    const auto settle = [&](const QString reason) {
        CloseRecords(record);
        const TChangeOutcome outcome = SettleChangeNow(journal, busy, &why);
        if (outcome != TChangeOutcome::Finished)
            Stop(QStringLiteral("Test run %1 was not deleted: %2\r%3")
                     .arg(testRunNo)
                     .arg(reason,
                         ChangeOutcomeText(outcome, QStringLiteral("The deletion of test run %1").arg(testRunNo))),
                kDeleteCaption);
        if (outcome != TChangeOutcome::Undone)
            NotifyListeners();
        return outcome == TChangeOutcome::Finished;
    };
    const QString unjournaled = QStringLiteral("its journal cannot be written.");
    qint64 physicalIndex = -1;
    if (record && record->Active() && record->RecordCount() == 1) {
        record->First();
        physicalIndex = queries->PhysicalRecordIndex(record.get());
    }
    if (physicalIndex < 0) {
        CloseRecords(record);
        if (!journal.Complete(&why))
            settle(why);
        return 1;
    }
    if (!journal.AddRecord("image", testRunNo) || !journal.AddExpectedGone(testRunNo)) {
        settle(unjournaled);
        return 1;
    }
    if (!m_dal->DeleteCurRec(record.get(), false)) {
        settle(QStringLiteral("its record could not be deleted."));
        return 1;
    }
    const QByteArray number = QByteArray::number(testRunNo);
    bool done = journal.Add("drop", {number, QByteArray::number(physicalIndex)}) && journal.Add("remove", {number})
        && journal.Add("forget", {number}) && journal.Add("commit");
    if (!done) {
        // The recovery finishes it when the commit line made it into the journal, else puts the record back.
        done = settle(unjournaled);
    } else if (const QString left = DropMeasurementTable(testRunNo, path, journal); !left.isEmpty()) {
        done = settle(left);
    } else {
        CloseRecords(record);
        const bool packed = !pack || PackTestRunTable(journal, *queries);
        // The run's settings go before its journal does, so that a cut after the journal leaves none behind.
        IFormSettings* store = GetFormSettings();
        const bool forgotten = !store || store->DeleteTestRunSettings(QString::number(testRunNo), 0);
        done = packed && forgotten && !journal.Unsettled() && journal.Complete(&why);
        if (!done)
            done = settle(!packed ? QStringLiteral("the test-run table could not be packed.")
                    : !forgotten  ? QStringLiteral("its settings could not be removed.")
                                  : why);
    }
    CloseRecords(record);
    if (!done)
        return 1;
    if (ILogManager* log = GetLogManager()) {
        const QStringList lines {QStringLiteral("Table/FileName: %1").arg(testRunNo)};
        log->LogUserAction(QStringLiteral("TestRunDeleted"), &lines, QStringLiteral("TTestRunManager"));
    }
    --m_count;
    NotifyListeners();
    return 0;
}

QString TTestRunManager::DropMeasurementTable(int32_t testRunNo, const QString& path, TChangeJournal& journal)
{
    std::unique_ptr<TDataSet> table
        = m_dal->CreateDataSet(QString::number(testRunNo), UserDatabaseName(), omPrepare, DefaultSessionName, false);
    const bool deleted = table && m_dal->DeleteTable(table.get());
    if (table)
        m_dal->CloseDataSet(table);
    const QString tableFile = QDir(NativePath(path)).filePath(QString::number(testRunNo));
    if (!deleted) {
        // The table is as it was: the deletion goes back, the record with it. When that cannot be written, the
        // recovery finishes it instead.
        journal.Add("rollback");
        return QStringLiteral("its measurement table could not be deleted.");
    }
    if (!dbase::findTableFile(tableFile, QStringLiteral("dbt")).isEmpty())
        return QStringLiteral("the memo file of its measurement table could not be deleted.");
    return {};
}

bool TTestRunManager::PackTestRunTable(TChangeJournal& journal, IStructuredQueries& queries)
{
    bool packed = true;
    std::unique_ptr<TDataSet> whole = OpenTestRunRecordSet(-1, false);
    // A pack that was not begun leaves the record deleted; a later pack removes it. One that failed is rolled back
    // by the recovery, whatever it left.
    if (whole && journal.AddRebuild(false))
        packed = queries.PackTable(whole.get()) && !journal.RebuildLeftFiles(false);
    CloseRecords(whole);
    return packed;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy, export and import

void TTestRunManager::ClearExportMarks(const TIArray* testRunNos, const QString& title)
{
    std::unique_ptr<TDataSet> dataset = testRunNos ? OpenRecords(*testRunNos, false) : OpenTestRunRecordSet(-1, false);
    if (!dataset || !dataset->Active()) {
        CloseRecords(dataset);
        return;
    }
    const int markIndex = dataset->FieldIndex(ExportMarkField);
    TProgressBoxPtr progress;
    if (!title.isEmpty() && testRunNos && testRunNos->size() > 20)
        progress = ShowProgressMessage(
            title, QStringLiteral("Finish operation..."), 1, int32_t(dataset->RecordCount()), false);
    int done = 0;
    if (markIndex >= 0)
        for (dataset->First(); !dataset->Eof(); dataset->Next()) {
            if (!recordFieldText(*dataset, ExportMarkField).isEmpty()) {
                dataset->Edit();
                dataset->SetFieldValue(markIndex, QString());
                dataset->Post();
            }
            SetProgressPosition(progress.get(), ++done);
        }
    CloseRecords(dataset);
    CloseProgressMessage(progress);
}

QList<QPair<int32_t, QString>> TTestRunManager::MarkForExport(const TIArray& block, QString& name, QString* failure)
{
    const QString numberField = FieldName(SP_MeasDBNr);
    const QString signatureField = FieldName(SP_Signatures);
    IFormSettings* store = GetFormSettings();
    QList<QPair<int32_t, QString>> settings;
    std::unique_ptr<TDataSet> dataset = OpenRecords(block, false);
    if (dataset && dataset->Active()) {
        name = dataset->IsEmpty() ? QString() : recordFieldText(*dataset, FieldName(SP_TestName));
        const int markIndex = dataset->FieldIndex(ExportMarkField);
        const int settingsIndex = dataset->FieldIndex(StoredSettingsField);
        const int signatureIndex = signatureField.isEmpty() ? -1 : dataset->FieldIndex(signatureField);
        try {
            for (dataset->First(); !dataset->Eof(); dataset->Next()) {
                // The mark is outside the hash: it needs no change of its own.
                if (markIndex >= 0) {
                    dataset->Edit();
                    dataset->SetFieldValue(markIndex, QStringLiteral("S"));
                    dataset->Post();
                }
                const bool signedRun = signatureIndex >= 0 && !recordFieldText(*dataset, signatureField).isEmpty();
                // The settings travel with an unsigned run; a signed one keeps those it was signed with.
                if (!signedRun && settingsIndex >= 0 && store) {
                    const QString number = recordFieldText(*dataset, numberField);
                    const std::optional<QStringList> lines = store->GetTestRunSettingsText(number);
                    const QString text = lines ? lines->join(QString()) : QString();
                    if (!text.isEmpty() && text != dataset->FieldText(settingsIndex))
                        settings.append({number.toInt(), text});
                }
            }
        } catch (const EDatabaseError& e) {
            *failure = e.Message();
        }
    }
    CloseRecords(dataset);
    return settings;
}

QStringList TTestRunManager::RunsFailingCheck(const TIArray& testRunNos, IExpImpManager* libraries, const QString& path)
{
    QStringList failing;
    for (int32_t number : testRunNos)
        if (IsTestRunMarked(number) || !libraries || libraries->CheckHashValue(path, number, 1) != hcUnchanged)
            failing << QString::number(number);
    return failing;
}

bool TTestRunManager::MarkBlockForLibrary(
    bool copy, const TIArray& block, QString& name, TDatabaseBusySection& busy, const TFailureSink& fail)
{
    // A copy puts back the marked records when it is undone, and clears the marks when it is finished.
    if (TChangeJournal* journal = copy ? TChangeJournal::Current() : nullptr)
        for (int32_t number : block)
            if (!journal->AddRecord("image", number) || !journal->Add("unmark", {QByteArray::number(number)})) {
                fail(QStringLiteral("The journal of the copy cannot be written."), false);
                return false;
            }
    // The settings each unsigned run takes along, written as a change of its record.
    QString markFailure;
    const QList<QPair<int32_t, QString>> settings = MarkForExport(block, name, &markFailure);
    if (!markFailure.isEmpty()) {
        fail(markFailure, true);
        return false;
    }
    // The runs written so far keep their new hash; nothing is copied or exported after a failure.
    for (const auto& [number, stored] : settings) {
        const QString text = stored; // a lambda takes no structured binding in every compiler
        const std::unique_ptr<TRunRecordChange> change
            = RecordChange(number, QStringLiteral("the settings"), QStringLiteral("storing the settings"),
                kManagingCaption, QStringLiteral("TTestRunManager.ExportOrCopyTestRuns"), &busy);
        change->OnFailure([&](const QString& reason) { fail(reason, true); });
        if (change->Run([&](TRunRecordChange& c) {
                c.Write({{StoredSettingsField, text}});
                return TRunRecordChange::erWritten;
            })
            != TRunRecordWrite::Written) {
            if (!change->FailureText().isEmpty())
                fail(QStringLiteral("The settings of test run %1 were not stored: %2")
                         .arg(number)
                         .arg(change->FailureText()),
                    false);
            return false;
        }
    }
    return true;
}

bool TTestRunManager::CopyOrExport(bool copy, const TIArray& testRunNos, bool& aborted, TNumberMap& numberMap,
    TDatabaseBusySection& busy, QStringList* failures)
{
    numberMap.clear();
    const QString title = copy ? QStringLiteral("Copy test run(s) - please wait!")
                               : QStringLiteral("Export test run(s) - please wait!");
    const QString& caption = kManagingCaption;
    IExpImpManager* libraries = GetExpImpManager();
    const QString path = TestRunPath();
    // Under a journal the failures go to the caller, who says what came of the change; otherwise they are shown.
    const auto fail = [&](const QString& text, bool support) {
        if (failures)
            failures->append(text);
        else
            Stop(text + (support ? kSupportLine : QString()), caption);
    };

    // Every run must pass its check before anything is written: the library would stop at the first that fails.
    if (const QStringList failing = RunsFailingCheck(testRunNos, libraries, path); !failing.isEmpty()) {
        Stop(QStringLiteral("These test runs failed their hash check; nothing was %1:\r%2")
                 .arg(copy ? QStringLiteral("copied") : QStringLiteral("exported"), failing.join(QStringLiteral(", "))),
            caption);
        aborted = true;
        return false;
    }

    const size_t blocks = (testRunNos.size() + kBlockRuns - 1) / kBlockRuns;
    TProgressBoxPtr progress
        = ShowProgressMessage(title, QStringLiteral("Prepare operation..."), 1, int32_t(blocks), false);
    ClearExportMarks(nullptr, QString());
    const bool checkMemo = IsLoggingSwitchedOn();
    const qint32 memoSize = checkMemo ? m_dal->BlobFileSize(TestRunTableName(), UserDatabaseName()) : 0;
    QString name;
    bool failed = false;
    for (size_t b = 0; b < blocks; ++b) {
        const TIArray block(testRunNos.begin() + qsizetype(b * kBlockRuns),
            testRunNos.begin() + qsizetype(std::min(testRunNos.size(), (b + 1) * kBlockRuns)));
        failed = !MarkBlockForLibrary(copy, block, name, busy, fail);
        SetProgressPosition(progress.get(), int32_t(b + 1));
        if (failed)
            break;
    }
    CloseProgressMessage(progress);

    if (!failed) {
        if (!copy && testRunNos.size() > 1)
            name += QLatin1Char('+');
        const QString fileName = CleanExportNameToken(QStringLiteral("RUN") + name);
        TProgressBoxPtr wait;
        if (copy)
            wait = ShowWaitMessage(title, QStringLiteral("Busy..."));
        if (!libraries->CallExpImp(
                copy ? emCopy : emExport, path, fileName, aborted, ReaderLettersAre("TD"), &numberMap)) {
            fail(libraries->LastError(), true);
            failed = true;
        } else if (aborted && !libraries->LastError().isEmpty()) {
            // The library stopped on its own (a cancel leaves no text): a copy goes back with the settings it wrote.
            if (failures) {
                failures->append(libraries->LastError());
                failed = true;
            } else {
                Stop(libraries->LastError(), caption);
            }
        }
        CloseProgressMessage(wait);
    }
    ClearExportMarks(&testRunNos, failed || aborted ? QString() : title);
    if (checkMemo
        && kivo::CheckMemoFileGrowth(m_dal, memoSize, TestRunTableName(), UserDatabaseName(),
            QStringLiteral("TTestRunManager.ExportOrCopyTestRuns")))
        failed = true;
    if (failed || aborted)
        return false;
    if (copy) {
        TIArray copies;
        for (const auto& [source, copyNo] : numberMap)
            copies.push_back(copyNo);
        if (const TIArray unstored = RestoreSettings(copies, title); !unstored.empty()) {
            fail(QStringLiteral("The settings of copy %1 could not be stored.").arg(unstored.front()), false);
            return false;
        }
    }
    return true;
}

namespace {

// The numbers of the runs whose records stand at or after a physical index of the test-run table: those a copy or
// an import that counted `before` records added.
TIArray runsAddedAfter(const QString& tablePath, const QString& numberField, qint64 before)
{
    TIArray runs;
    dbase::DbfTable t;
    if (before < 0 || !t.open(tablePath))
        return runs;
    const int field = t.fieldIndex(numberField);
    for (bool more = t.first(); more && field >= 0; more = t.next())
        if (t.recordIndex() >= before) {
            bool ok = false;
            const int32_t number = int32_t(t.text(field, &ok).trimmed().toLongLong());
            if (ok && number > 0)
                runs.push_back(number);
        }
    return runs;
}

// Ends a change that has its journal: completed when it ended as it should, else settled by the recovery at once.
// The outcome; Nothing when it completed.
TChangeOutcome endChange(TChangeJournal& journal, bool failed, TDatabaseBusySection& busy, QString* why)
{
    if (!failed && !journal.Unsettled() && journal.Complete(why))
        return TChangeOutcome::Nothing;
    return SettleChangeNow(journal, busy, why);
}

} // namespace

void TTestRunManager::ExportOrCopyTestRuns(bool copy, const TIArray& testRunNos, bool& aborted)
{
    aborted = false;
    if (!CheckUserMayChange(copy ? TRunChange::Copy : TRunChange::Export, kManagingCaption)) {
        aborted = true;
        return;
    }
    TDatabaseBusySection busy;
    if (!busy || !m_dal || testRunNos.empty())
        return;
    TNumberMap numberMap;
    if (!copy) {
        try {
            CopyOrExport(false, testRunNos, aborted, numberMap, busy);
        } catch (const EDatabaseError& e) {
            Stop(e.Message() + kSupportLine, kManagingCaption);
        }
        return;
    }
    // A copy counts as done once the library's copy is: a cut one is undone before it (the runs' marks and
    // settings back) and finished after it (the marks cleared).
    const QString path = TestRunPath();
    const TRunRecordNames names;
    TChangeJournal journal(NativePath(path), names.Table, path);
    QString why;
    if (!journal.Begin("copy", 0, QStringLiteral("the copy"), busy, &why)) {
        Stop(why, kManagingCaption);
        aborted = true;
        return;
    }
    QStringList failures;
    // Counted under the folder's lock: another instance may add runs until then.
    const qint64 before = testRunRecordCount(QDir(NativePath(path)).filePath(names.Table), &why);
    if (before < 0 || !journal.Add("library", {"copy", QByteArray::number(before)}))
        failures << (why.isEmpty() ? QStringLiteral("The journal of the copy cannot be written.") : why);
    else
        try {
            CopyOrExport(true, testRunNos, aborted, numberMap, busy, &failures);
        } catch (const EDatabaseError& e) {
            failures << e.Message();
        }
    const TChangeOutcome outcome = endChange(journal, !failures.isEmpty(), busy, &why);
    if (outcome == TChangeOutcome::Nothing || outcome == TChangeOutcome::Finished) {
        aborted = aborted && outcome == TChangeOutcome::Nothing;
        return;
    }
    aborted = true;
    failures << ChangeOutcomeText(outcome, QStringLiteral("The copy"));
    Stop(failures.join(QLatin1Char('\r')), kManagingCaption);
}

bool TTestRunManager::ImportDroppedFiles(const QStringList& files, TIArray& newTestRunNos)
{
    if (!CheckUserMayChange(TRunChange::Import, QStringLiteral("Import Test Runs!")))
        return false;
    QStringList imports;
    QStringList rejected;
    for (const QString& file : files) {
        const QString extension = QFileInfo(file).suffix().toUpper();
        (extension == QLatin1String("RUC") || extension == QLatin1String("RUN") ? imports : rejected) << file;
    }
    bool result = false;
    if (!imports.isEmpty())
        result = ImportTestRuns(newTestRunNos, &imports);
    if (!rejected.isEmpty())
        Warn(QStringLiteral("Only *.RUC or *.RUN files can be imported! These files are not imported: \r")
                + rejected.join(QLatin1Char('\r')),
            QStringLiteral("Import Test Runs!"));
    return result;
}

namespace {

// What an import that did not stand whole tells of its runs: one left to be finished leaves them there.
QString importLeftText(TChangeOutcome left)
{
    switch (left) {
    case TChangeOutcome::LeftToFinish:
        return QStringLiteral("\rIts test runs will be there then: the file need not be imported again.");
    case TChangeOutcome::Left:
        return QStringLiteral("\rImport the file again only if its test runs are not there then.");
    default:
        return {};
    }
}

bool sameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

bool TTestRunManager::ImportTestRuns(TIArray& newTestRunNos, const QStringList* files)
{
    newTestRunNos.clear();
    const QString caption = QStringLiteral("Importing test runs");
    if (!CheckUserMayChange(TRunChange::Import, caption))
        return false;
    TProgressBoxPtr wait
        = ShowWaitMessage(QStringLiteral("Importing data - please wait!"), QStringLiteral("Importing test runs..."));
    TDatabaseBusySection busy;
    IExpImpManager* libraries = GetExpImpManager();
    if (!busy || !m_dal || !libraries) {
        CloseProgressMessage(wait);
        return false;
    }
    bool aborted = false;
    bool any = false;
    if (files) {
        QString errors;
        QString finished; // imports a step of which failed, finished at once
        for (const QString& file : *files) {
            SetProgressText(wait.get(), QStringLiteral("Importing File: ") + file);
            QString why;
            TChangeOutcome left = TChangeOutcome::Nothing;
            const bool called = ImportJournaled(emImportFile, file, aborted, newTestRunNos, busy, &why, &left);
            any = any || (called && !aborted);
            if (called && left == TChangeOutcome::Finished)
                finished += why + QLatin1Char('\r');
            else if (left == TChangeOutcome::LeftToFinish || left == TChangeOutcome::Left)
                errors += QStringLiteral("File %1: %2%3\r").arg(file, why, importLeftText(left));
            else if (!called || (aborted && !why.isEmpty()))
                // A refused file stops the library without a failure status; its text says why.
                errors += QStringLiteral("File %1 not imported: %2\r").arg(file, why);
            aborted = false;
        }
        if (!errors.trimmed().isEmpty())
            Stop(errors, caption);
        if (!finished.isEmpty())
            Inform(finished.trimmed(), caption);
    } else {
        QString why;
        TChangeOutcome left = TChangeOutcome::Nothing;
        if (!ImportJournaled(emImport, QStringLiteral("RUN"), aborted, newTestRunNos, busy, &why, &left)) {
            Stop(why + importLeftText(left) + kSupportLine, caption);
            CloseProgressMessage(wait);
            return false;
        }
        any = !aborted;
        if (left == TChangeOutcome::Finished)
            Inform(why, caption);
        else if (aborted && !why.isEmpty())
            Stop(why, caption); // refused by the library, not cancelled
    }
    if (!any || newTestRunNos.empty()) {
        CloseProgressMessage(wait);
        return false;
    }
    CloseProgressMessage(wait);
    return true;
}

bool TTestRunManager::ImportJournaled(int mode, const QString& file, bool& aborted, TIArray& newTestRunNos,
    TDatabaseBusySection& busy, QString* why, TChangeOutcome* left)
{
    IExpImpManager* libraries = GetExpImpManager();
    const QString path = TestRunPath();
    const TRunRecordNames names;
    const QString tablePath = QDir(NativePath(path)).filePath(names.Table);
    // The library's commit makes the import count as done: the runs' audit entries then follow, also after a cut.
    TChangeJournal journal(NativePath(path), names.Table, path);
    const QString what
        = mode == emImportFile ? QStringLiteral("the import of file %1").arg(file) : QStringLiteral("the import");
    if (!journal.Begin("import", 0, what, busy, why))
        return false;
    // The same file's import, left earlier and finished as this one began: its runs are there, and the user told so.
    const TSettledChange& settled = journal.SettledBefore();
    const bool finishedBefore = settled.Kind == "import" && settled.Outcome == TChangeOutcome::Finished;
    if (mode == emImportFile && finishedBefore && sameFile(settled.File, file)) {
        newTestRunNos.insert(newTestRunNos.end(), settled.Runs.begin(), settled.Runs.end());
        return journal.Discard(why);
    }
    QStringList failures;
    // What did not end as it should is settled at once: imported when the recovery finished it, else the user is
    // told what came of it.
    const auto settle = [&](qint64 before) {
        QString more;
        const TChangeOutcome outcome = SettleChangeNow(journal, busy, &more);
        if (outcome == TChangeOutcome::Finished) {
            const TIArray added = runsAddedAfter(tablePath, names.NumberField, before);
            newTestRunNos.insert(newTestRunNos.end(), added.begin(), added.end());
            // A step that failed may have been told already: the import stands all the same, with its entries.
            if (left)
                *left = outcome;
            *why = ChangeOutcomeText(outcome, what.left(1).toUpper() + what.mid(1));
            return true;
        }
        if (outcome != TChangeOutcome::Undone)
            NotifyListeners();
        if (left)
            *left = outcome;
        failures << ChangeOutcomeText(outcome, QStringLiteral("The import"));
        *why = failures.join(QLatin1Char('\r'));
        return false;
    };
    QString unreadable;
    const qint64 before = testRunRecordCount(tablePath, &unreadable);
    const QString named = mode == emImportFile ? file : QString();
    if (before < 0 || !journal.Add("library", {"import", QByteArray::number(before), named.toUtf8()})) {
        failures << (unreadable.isEmpty() ? QStringLiteral("The journal of the import cannot be written.")
                                          : unreadable);
        *why = failures.first();
        return journal.Complete() ? false : settle(before);
    }
    const QString unjournaled = QStringLiteral("The journal of the import cannot be written.");
    TNumberMap numberMap;
    bool called = false;
    {
        // The file chosen in the library's dialog is named in the journal before the library reads it, so that an
        // import finished by the recovery names it in the runs' trails too. A file whose import, left earlier, was
        // just finished is not imported again.
        bool unnamed = false;
        libraries->SetChosenFileListener([&](const QString& chosen) {
            if (finishedBefore && sameFile(settled.File, chosen))
                return false;
            unnamed = !journal.Add("file", {chosen.toUtf8()});
            return !unnamed;
        });
        called
            = libraries->CallExpImp(mode, path, file, aborted, mode == emImport && ReaderLettersAre("TD"), &numberMap);
        libraries->SetChosenFileListener({});
        *why = libraries->LastError();
        if (unnamed) {
            failures << unjournaled;
            return settle(before);
        }
    }
    if (!called) {
        // The library may have left its part done in part (its commit or its tables' names).
        failures << *why;
        return settle(before);
    }
    if (aborted || numberMap.isEmpty()) {
        // A refusal changed nothing.
        QString left;
        return journal.Complete(&left) || settle(before);
    }
    return FinishImport(mode == emImportFile ? file : libraries->LastChosenFile(), numberMap, journal, busy,
               newTestRunNos, failures)
        || settle(before);
}

bool TTestRunManager::FinishImport(const QString& from, const TNumberMap& numberMap, TChangeJournal& journal,
    TDatabaseBusySection& busy, TIArray& newTestRunNos, QStringList& failures)
{
    QList<QPair<int32_t, QString>> entries;
    for (const auto& [former, number] : numberMap)
        entries.append({number, QStringLiteral("Imported from file %1 (former test run %2)").arg(from).arg(former)});
    const QString unjournaled = QStringLiteral("The journal of the import cannot be written.");
    // The runs as the library left them are states the recovery accepts; the steps that finish the import follow.
    bool journaled = true;
    for (const auto& [number, text] : entries)
        journaled = journaled && journal.AddState(number);
    for (const auto& [number, text] : entries)
        journaled = journaled && journal.Add("audit", {QByteArray::number(number), text.toUtf8()});
    for (const auto& [number, text] : entries)
        journaled = journaled && journal.Add("settings", {QByteArray::number(number)});
    journaled = journaled && journal.Add("commit");
    if (!journaled) {
        failures << unjournaled;
        return false;
    }
    IBusinessLayer* business = GetBusinessLayer();
    TIArray imported;
    for (const auto& [number, text] : entries) {
        imported.push_back(number);
        // Importing is the importing user's trust decision: the run's trail names where it came from.
        if (!business || business->WriteAuditTrail(text, number, nullptr, &busy) != TRunRecordWrite::Written) {
            failures << QStringLiteral("The audit trail of test run %1 could not be written.").arg(number);
            return false;
        }
        if (!journal.Add("done", {"audit", QByteArray::number(number)})) {
            failures << unjournaled;
            return false;
        }
    }
    // The settings the runs carry are stored within the journal: an import cut short stores them on recovery.
    try {
        const TIArray unstored = RestoreSettings(imported, QStringLiteral("Restore settings of imported test runs..."));
        if (!unstored.empty()) {
            failures << QStringLiteral("The settings of test run %1 could not be stored.").arg(unstored.front());
            return false;
        }
    } catch (const EDatabaseError& e) {
        failures << e.Message();
        return false;
    }
    QString left;
    if (journal.Unsettled() || !journal.Complete(&left)) {
        failures << left;
        return false;
    }
    newTestRunNos.insert(newTestRunNos.end(), imported.begin(), imported.end());
    return true;
}

QString TTestRunManager::SettleLeftChange()
{
    const QString path = TestRunPath();
    const TRunRecordNames names;
    if (path.isEmpty() || !names.IsValid()
        || !QFileInfo::exists(QDir(NativePath(path)).filePath(TChangeJournal::FileName(names.Table))))
        return {};
    TDatabaseBusySection busy;
    if (!busy)
        return QStringLiteral("The test runs are busy.");
    TSettledChange settled;
    QString why;
    const bool recovered = RecoverInterruptedChanges(&busy, &why, nullptr, &settled);
    busy.Release();
    TellSettledChange(settled);
    return recovered ? QString() : why;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy and Open: a working copy of a run signed by an older program, whose settings must be stored before it can be
// evaluated. Storing them would void every signature, so the copy carries none.

namespace {

const QString kOpenCopyCaption = QStringLiteral("Open Test Run");

} // namespace

int32_t TTestRunManager::CopyForOpening(int32_t testRunNo, bool& aborted)
{
    aborted = false;
    TDatabaseBusySection busy;
    if (!busy || !m_dal) {
        aborted = true;
        return 0;
    }
    // The library's copy makes the change count as done: a copy cut short after it still loses its signatures.
    const QString path = TestRunPath();
    const TRunRecordNames names;
    const QString tablePath = QDir(NativePath(path)).filePath(names.Table);
    TChangeJournal journal(NativePath(path), names.Table, path);
    QString why;
    if (!journal.Begin("copy", testRunNo, QStringLiteral("Copy and Open"), busy, &why)) {
        Stop(why, kOpenCopyCaption);
        aborted = true;
        return 0;
    }
    QStringList failures;
    // Counted under the folder's lock: another instance may add runs until then.
    const qint64 before = testRunRecordCount(tablePath, &why);
    // The copy's number once it stands whole (also when the recovery finished it); 0 otherwise, the user told why.
    const auto end = [&](int32_t copyNo, bool failed) -> int32_t {
        const TChangeOutcome outcome = endChange(journal, failed || !failures.isEmpty(), busy, &why);
        if (outcome == TChangeOutcome::Finished) {
            const TIArray added = runsAddedAfter(tablePath, names.NumberField, before);
            return added.size() == 1 ? added.front() : 0;
        }
        if (outcome == TChangeOutcome::Nothing)
            return copyNo;
        failures << ChangeOutcomeText(outcome, QStringLiteral("The copy of test run %1").arg(testRunNo));
        Stop(failures.join(QLatin1Char('\r')), kOpenCopyCaption);
        aborted = true;
        return 0;
    };
    if (before < 0 || !journal.Add("library", {"copy", QByteArray::number(before)})) {
        failures << (why.isEmpty() ? QStringLiteral("The journal of the copy cannot be written.") : why);
        return end(0, true);
    }
    TNumberMap numberMap;
    try {
        if (!CopyOrExport(true, {testRunNo}, aborted, numberMap, busy, &failures))
            return end(0, false);
    } catch (const EDatabaseError& e) {
        failures << e.Message();
        return end(0, true);
    }
    int32_t copyNo = 0;
    for (const auto& [source, copy] : numberMap)
        if (source == testRunNo)
            copyNo = copy;
    if (copyNo <= 0)
        return end(0, false);
    if (!journal.Add("unsign", {QByteArray::number(copyNo), QByteArray::number(testRunNo)}) || !journal.Add("commit")) {
        failures << QStringLiteral("The journal of the copy cannot be written.");
        return end(0, true);
    }
    const std::unique_ptr<TRunRecordChange> change = RecordChange(copyNo, QStringLiteral("the signatures of the copy"),
        QStringLiteral("removing the signatures of the copy"), kOpenCopyCaption,
        QStringLiteral("TTestRunManager.OpenTestRun"), &busy);
    change->OnFailure([&](const QString& reason) { failures << reason; });
    if (change->Run(WorkingCopyUnsigning(testRunNo)) != TRunRecordWrite::Written) {
        // The copy stands: the recovery empties its signatures.
        if (!change->FailureText().isEmpty() && !failures.contains(change->FailureText()))
            failures << change->FailureText();
        return end(0, true);
    }
    return end(copyNo, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Service functions: only with the service password entered for them, and every use in the error log, which is
// kept whatever the logging switch says.

void TTestRunManager::LogServiceUse(const QString& function)
{
    IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    if (ILogManager* log = GetLogManager())
        log->LogError(QStringLiteral("%1 started by user %2").arg(function, user ? user->Name : QString()),
            QStringLiteral("KIVO Service Function"), QStringLiteral("TTestRunManager"));
}

void TTestRunManager::RecalcHashValues(const TServiceAuthorisation& authorised, TProgressBox* progress)
{
    if (!authorised.Grants(TServicePassword::HashRecalculation) || !m_dal)
        return;
    TDatabaseBusySection busy;
    if (!busy)
        return;
    LogServiceUse(QStringLiteral("Recalculation of hash values"));
    const QString skipped
        = m_dal->RecalcHashValues(UserDatabaseName(), TestRunTableName(), FieldName(SP_MeasDBNr), progress);
    // Runs that failed their check kept their hash; the user must know which.
    if (!skipped.trimmed().isEmpty())
        Warn(skipped.trimmed(), QStringLiteral("Recalculate hash values"));
}

bool TTestRunManager::RepairDatabase(const TServiceAuthorisation& authorised, TProgressBox* progress)
{
    if (!authorised.Grants(TServicePassword::Repair) || !m_dal)
        return false;
    if (ReaderLettersAre("TD")) {
        Inform(QStringLiteral("Database has no Memofields: Repaire DB not necessary!"),
            QStringLiteral("Repaire database..."));
        return true;
    }
    // The monitor ends for good: the repair replaces the table under it.
    StopMonitor();
    TDatabaseBusySection busy;
    if (!busy)
        return false;
    LogServiceUse(QStringLiteral("Database check and repair"));
    // A repair cut short is undone from its copy of the table at the next start.
    const QString path = TestRunPath();
    const TRunRecordNames names;
    TChangeJournal journal(NativePath(path), names.Table, path);
    QString why;
    if (!journal.Begin("repair", 0, QStringLiteral("the repair"), busy, &why)) {
        Stop(why, QStringLiteral("Repaire database..."));
        return false;
    }
    const bool repaired = m_dal->RepairDatabase(UserDatabaseName(), TestRunTableName(), FieldName(SP_MeasDBNr),
        FieldName(SP_AuditTrail), FieldName(SP_Signatures), FieldName(SP_Date), FieldName(SP_Time), StoredSettingsField,
        nullptr, progress);
    // A repair that stopped within its steps is put back from its copy of the table at once.
    const TChangeOutcome outcome = endChange(journal, false, busy, &why);
    if (outcome == TChangeOutcome::Nothing)
        return repaired;
    Stop(ChangeOutcomeText(outcome, QStringLiteral("The repair of the test-run table")) + QStringLiteral("\r") + why,
        QStringLiteral("Repaire database..."));
    NotifyListeners();
    return false;
}

} // namespace kivo
