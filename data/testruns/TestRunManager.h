#pragma once
// The test-run manager over the reader database, the implementation of ITestRunManager. It is defined in
// TestRunManager.cpp (opening and signatures), TestRunList.cpp, TestRunMaintenance.cpp and TestRunMerge.cpp.

#include "data/testruns/TestRun.h"

#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <set>

namespace kivo {

class IDALInterface;
class IExpImpManager;
class IStructuredQueries;
class TChangeJournal;
class TDatabaseBusySection;
enum class TChangeOutcome;
class TRunRecordChange;
class TTestRunMonitor;

// How the signatures of a run allow it to be opened.
enum TSignatureCheck : uint8_t {
    scValid, // every signature verified (or the run has none)
    scReadOnly, // a signature is not valid and the user chose to open the run anyway: read-only, never shown as signed
    scRefused // the verification answer is missing or malformed, or the user declined
};

// The test-run manager over the reader database. It holds no table or field names of its own: the program-wide
// test-run map gives them each time. Operations on the test-run table take the busy section; the hash, signature
// and copy routines of the reader libraries are reached through the export/import manager.
class TTestRunManager : public TManager, public ITestRunManager {
public:
    TTestRunManager();
    ~TTestRunManager() override;
    TTestRunManager(const TTestRunManager&) = delete;
    TTestRunManager& operator=(const TTestRunManager&) = delete;

    bool SetTestRunComment(int32_t testRunNo, const QString& comment) override;
    int DeleteTestRun(int32_t testRunNo, bool pack) override;
    bool MeasurementTableExists(int32_t testRunNo) override;
    void ExportOrCopyTestRuns(bool copy, const TIArray& testRunNos, bool& aborted) override;
    std::unique_ptr<TDataSet> GetTestRunRecord(int32_t testRunNo) override;
    int32_t GetMaxTestRunNo() override;
    int32_t GetTestRunCount() override { return m_count.load(); }
    TCloseTestRunEvent GetCloseTestRunEvent() const override { return m_closeTestRunEvent; }
    void GetTestRunList(TADispDataRecord& columns, uint8_t& resultCode, TTestRuns& rows) override;
    std::optional<QStringList> GetWellNames(int32_t testRunNo, int32_t& wellCount) override;
    bool ImportDroppedFiles(const QStringList& files, TIArray& newTestRunNos) override;
    bool ImportTestRuns(TIArray& newTestRunNos, const QStringList* files) override;
    bool IsLargeTestRun(int32_t testRunNo) override;
    bool HasSignatures(int32_t testRunNo) override;
    int MergeTestruns(int32_t first, int32_t second, uint8_t& state, uint8_t kind) override;
    QString LastMergeFailure() const override { return m_mergeFailure; }
    TMeasuredData OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
        std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
        std::unique_ptr<TSpectraDataGroup>& spectra) override;
    void RecalcHashValues(const TServiceAuthorisation& authorised, TProgressBox* progress) override;
    void AddChangeListener(TTestRunChangeListener listener) override;
    bool RepairDatabase(const TServiceAuthorisation& authorised, TProgressBox* progress) override;
    void Reset() override;
    void SetCloseTestRunEvent(TCloseTestRunEvent event) override { m_closeTestRunEvent = std::move(event); }
    bool CreateSignature(int32_t testRunNo) override;
    void StartMonitor() override;
    void StopMonitor() override;
    void NotifyListeners() override;
    bool IsTestRunMarked(int32_t testRunNo) const override;
    bool IsTestRunReadOnly(int32_t testRunNo) const override;

    // Turns the verification answer "count:codes" into a decision, asking the user about signatures that are not
    // valid.
    TSignatureCheck CheckSignatures(const QString& verification, int32_t testRunNo);
    // The public key of the signature (1-based) as its section in the run's signature field names it: the whole
    // text after "PublicKey=" up to CR LF, its first character included; empty when there is no such section or
    // key line.
    QString GetSignaturePublicKey(int32_t testRunNo, int signatureNo);
    // The run's record of the test-run table, selected by its number; a negative number gives the whole table.
    std::unique_ptr<TDataSet> OpenTestRunRecordSet(int32_t testRunNo, bool readOnly);
    // True only when the run has exactly one record and its stored settings text is empty.
    bool IsStoredSettingsEmpty(int32_t testRunNo);
    // Writes the settings document of each run from the settings text stored in its record (texts of fewer than
    // three characters are not restored) and clears the runs' export marks. In blocks of ten runs. The runs whose
    // document the settings store did not take.
    TIArray RestoreSettings(const TIArray& testRunNos, const QString& title);
    // One import of the export/import library (emImport or emImportFile) under a journal, with the imported runs'
    // audit entries and the settings they carry stored; their numbers are appended to newTestRunNos. One that did not
    // end as it should is settled at once: true when it stands whole then. False when it does not (*why says why and
    // what came of it, *left which way it goes when it is left to the next start); *why also holds the library's
    // text of a refused file. The same file's import left earlier and finished by its start is not done again.
    bool ImportJournaled(int mode, const QString& file, bool& aborted, TIArray& newTestRunNos,
        TDatabaseBusySection& busy, QString* why, TChangeOutcome* left);
    // A change of the runs left to the next start (its journal in the run folder) is settled now, and the user told
    // what came of it; why it could not be, empty when nothing is left.
    QString SettleLeftChange();
    // The import's steps past the library's commit (audit entries, settings) and its completion; false with
    // `failures` when they did not end as they should (the caller settles the journal).
    bool FinishImport(const QString& from, const QList<QPair<int, int>>& numberMap, TChangeJournal& journal,
        TDatabaseBusySection& busy, TIArray& newTestRunNos, QStringList& failures);

    // The names the test-run map gives.
    QString UserDatabaseName();
    QString TestRunTableName();
    QString TestRunPath();
    QString FieldName(TSemaId id, int index = 0);
    // The native path of the test-run table, resolved here on the main thread for the monitor; empty when the
    // data access layer or the map cannot name it.
    QString TestRunTablePath();
    TTestRunMonitor& Monitor() { return *m_monitor; }

private:
    // The guarded change of the run's record for one of the manager's operations: `what` names the change in
    // reports ("the comment"), `action` in the box that refuses it ("changing the comment").
    std::unique_ptr<TRunRecordChange> RecordChange(int32_t testRunNo, const QString& what, const QString& action,
        const QString& caption, const QString& method, TDatabaseBusySection* held);
    // Empties the export marks of the listed runs (of every run without a list), with a progress box for more
    // than 20 runs when a title is given.
    void ClearExportMarks(const TIArray* testRunNos, const QString& title);
    // Copies or exports the runs inside the caller's busy section after every one passed its check, and restores
    // the settings of the copies by the library's number map. True when the library did it. With `failures` (a copy
    // under a journal) each failure's text goes there instead of a box, and one there means that the copy did not
    // end as it should: the caller settles its journal and tells the user.
    bool CopyOrExport(bool copy, const TIArray& testRunNos, bool& aborted, QList<QPair<int, int>>& numberMap,
        TDatabaseBusySection& busy, QStringList* failures = nullptr);
    // Where a copy or an export tells a failure: its text, and whether the support line goes with it.
    using TFailureSink = std::function<void(const QString& text, bool support)>;
    // The numbers of the runs that are marked or fail their hash check, which no copy or export may take along.
    QStringList RunsFailingCheck(const TIArray& testRunNos, IExpImpManager* libraries, const QString& path);
    // One block of runs made ready for the library: their records journaled for a copy, marked, and the settings
    // each unsigned run takes along written as a change of its record. False at the first failure, told to `fail`.
    bool MarkBlockForLibrary(
        bool copy, const TIArray& block, QString& name, TDatabaseBusySection& busy, const TFailureSink& fail);
    // Marks the runs of one block "S" and answers the settings each unsigned one takes along (number, text); the
    // test name of the block's first run goes to name. *failure gets the text of a failure.
    QList<QPair<int32_t, QString>> MarkForExport(const TIArray& block, QString& name, QString* failure);
    // Deletes the measurement table of a run whose record the journaled deletion removed: empty when the table and
    // its memo file are gone, else why the deletion cannot end as it should (one whose table stands as it was goes
    // back).
    QString DropMeasurementTable(int32_t testRunNo, const QString& path, TChangeJournal& journal);
    // Packs the test-run table under the deletion's journal; false when the pack failed.
    bool PackTestRunTable(TChangeJournal& journal, IStructuredQueries& queries);
    // Copies the run, then empties the copy's signatures with an audit entry naming them, in one busy section. The
    // copy's number; 0 when there is none.
    int32_t CopyForOpening(int32_t testRunNo, bool& aborted);
    // In the error log, which keeps it whatever the logging switch says, with the user's name.
    void LogServiceUse(const QString& function);
    // The highest run number without taking the busy section (the caller holds it); 0 when none or on failure.
    int32_t MaxTestRunNo();
    std::unique_ptr<TDataSet> OpenRecords(const TIArray& testRunNos, bool readOnly);
    void CloseRecords(std::unique_ptr<TDataSet>& dataset);
    // The memo file of the test-run table grew by more than allowed since the size was taken: warned and logged.
    void CheckMemoFileGrowth(qint32 sizeBefore, const QString& loggedBy);
    // Opening: the existence of record and measurement table, the hash check and the signatures; false ends it.
    bool CheckBeforeOpening(int32_t& testRunNo, bool& aborted, bool& readOnly);
    void MarkManipulated(int32_t testRunNo);
    // A signature was added: the open chain of the run shows it, the listeners are told.
    void SignedRunChanged(int32_t testRunNo);
    // A run open in an evaluation is closed (its settings saved) once the user agreed to `question`; false when it
    // stays open: declined, no close event, or its closing was cancelled.
    bool CloseIfOpen(int32_t testRunNo, const QString& question, const QString& caption);

    IDALInterface* m_dal = nullptr;
    std::atomic<int32_t> m_count {0}; // read by the monitor thread
    std::vector<TTestRunChangeListener> m_listeners;
    TCloseTestRunEvent m_closeTestRunEvent;
    std::set<int32_t> m_marked; // opened although a manipulation was detected
    std::set<int32_t> m_readOnly; // opened read-only: marked, or with signatures that are not valid
    std::unique_ptr<TTestRunMonitor> m_monitor;
    QString m_mergeFailure; // why the last merge could not write its data
};

// Makes the test-run manager over the reader database the one GetTestRunManager creates on first use.
void UseReaderTestRunManager();

} // namespace kivo
