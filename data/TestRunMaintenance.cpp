// Changing and removing test runs: the comment, the deletion, copies, exports and imports through the export/import
// library, and the database-wide services. A change of a run's record is made only while its hash check holds, and
// its hash is recalculated in the same busy section.
#include "core/FormSettings.h"
#include "core/LogInterface.h"
#include "core/MessageBoxes.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/TestRun.h"

namespace kivo {

namespace {

const QString kCommentCaption = QStringLiteral("Test Run Comment");
const QString kDeleteCaption = QStringLiteral("Delete Test Run(s)");

void showMaintenanceStop(const QString& text, const QString& caption)
{
    ZEPMessageBox(nullptr, text, caption, MB_OK, ICON_STOP);
}

} // namespace

bool TTestRunManager::CheckBeforeChange(int32_t testRunNo, const QString& what, const QString& caption)
{
    if (IsTestRunMarked(testRunNo)) {
        showMaintenanceStop(QStringLiteral("Test run %1 was opened although a manipulation was detected: %2 is not "
                                           "possible!")
                                .arg(testRunNo)
                                .arg(what),
            caption);
        return false;
    }
    IExpImpManager* libraries = GetExpImpManager();
    if (libraries && libraries->CheckHashValue(TestRunPath(), testRunNo, 1) == hcUnchanged)
        return true;
    const QString reason = libraries ? libraries->LastError() : QString();
    showMaintenanceStop(
        QStringLiteral("Test run %1 failed its hash check: %2 is not possible!").arg(testRunNo).arg(what)
            + (reason.isEmpty() ? QString() : QStringLiteral("\r") + reason),
        caption);
    return false;
}

bool TTestRunManager::RehashAfterChange(int32_t testRunNo, const QString& caption, const QString& loggedBy)
{
    IExpImpManager* libraries = GetExpImpManager();
    if (libraries && libraries->CalcHashValue(TestRunPath(), testRunNo))
        return true;
    // The record changed without a new hash: the run now fails its check, which the user must learn.
    const QString reason = libraries ? libraries->LastError() : QString();
    const QString text
        = QStringLiteral("Test run %1 was changed, but its hash value could not be recalculated!").arg(testRunNo)
        + (reason.isEmpty() ? QString() : QStringLiteral("\r") + reason);
    showMaintenanceStop(text, caption);
    if (ILogManager* log = GetLogManager())
        log->LogError(text, QStringLiteral("KIVO Database Error"), loggedBy);
    return false;
}

bool TTestRunManager::SetTestRunComment(int32_t testRunNo, const QString& comment)
{
    TDatabaseBusySection busy;
    if (!busy || !m_dal || !CheckBeforeChange(testRunNo, QStringLiteral("changing the comment"), kCommentCaption))
        return false;
    std::unique_ptr<TDataSet> dataset = OpenTestRunRecordSet(testRunNo, false);
    bool written = false;
    if (dataset && dataset->Active() && dataset->RecordCount() == 1) {
        const int index = dataset->FieldIndex(FieldName(SP_Comment));
        if (index >= 0) {
            dataset->First();
            dataset->Edit();
            dataset->SetFieldValue(index, comment);
            dataset->Post();
            written = true;
        }
    }
    CloseRecords(dataset);
    return written
        && RehashAfterChange(testRunNo, kCommentCaption, QStringLiteral("TTestRunManager.SetTestRunComment"));
}

int TTestRunManager::DeleteTestRun(int32_t testRunNo, bool pack)
{
    IProcessManager* processes = GetProcessManager();
    int32_t chainId = -1;
    if (processes && processes->FindChainOfTestRun(testRunNo, chainId)) {
        const int answer = ZEPMessageBox(nullptr,
            QStringLiteral("Test run no. %1 is opened!\rClose and delete the test run?").arg(testRunNo), kDeleteCaption,
            MB_OKCANCEL, ICON_INFORMATION);
        if (answer != IDOK || !m_closeTestRunEvent)
            return 2;
        m_closeTestRunEvent(testRunNo);
    }
    TDatabaseBusySection busy;
    IStructuredQueries* queries = StructuredQueriesOf(m_dal);
    if (!busy || !queries)
        return 1;

    // The record goes first, so that no listed run is left without its measurement table; it comes back when the
    // table cannot be deleted.
    std::unique_ptr<TDataSet> record = OpenTestRunRecordSet(testRunNo, false);
    if (!record || !record->Active() || record->RecordCount() != 1) {
        CloseRecords(record);
        return 1;
    }
    record->First();
    const qint64 physicalIndex = queries->PhysicalRecordIndex(record.get());
    if (physicalIndex < 0 || !m_dal->DeleteCurRec(record.get(), false)) {
        CloseRecords(record);
        return 1;
    }
    std::unique_ptr<TDataSet> table
        = m_dal->CreateDataSet(QString::number(testRunNo), UserDatabaseName(), omPrepare, DefaultSessionName, false);
    const bool deleted = table && m_dal->DeleteTable(table.get());
    if (table)
        m_dal->CloseDataSet(table);
    if (!deleted) {
        if (!queries->RecallRecord(record.get(), physicalIndex))
            if (ILogManager* log = GetLogManager())
                log->LogError(QStringLiteral("The record of test run %1 could not be recalled after its measurement "
                                             "table was not deleted.")
                                  .arg(testRunNo),
                    QStringLiteral("KIVO Database Error"), QStringLiteral("TTestRunManager.DeleteTestRun"));
        CloseRecords(record);
        return 1;
    }
    CloseRecords(record);
    if (pack) {
        std::unique_ptr<TDataSet> whole = OpenTestRunRecordSet(-1, false);
        // A failed pack leaves the record deleted; a later pack removes it.
        if (whole)
            queries->PackTable(whole.get());
        CloseRecords(whole);
    }
    if (IFormSettings* store = GetFormSettings())
        store->DeleteTestRunSettings(QString::number(testRunNo), 0);
    if (ILogManager* log = GetLogManager()) {
        const QStringList lines {QStringLiteral("Table/FileName: %1").arg(testRunNo)};
        log->LogUserAction(QStringLiteral("TestRunDeleted"), &lines, QStringLiteral("TTestRunManager"));
    }
    --m_count;
    NotifyListeners();
    return 0;
}

} // namespace kivo
