#pragma once
// The test-run manager as the rest of the program reaches it: the one service through which the test runs that the
// reader's control software wrote are listed, opened into the data model, copied, exported, imported, deleted,
// merged, signed and watched. Opening a run is the first step of every evaluation: the raw-data process of a new
// process chain asks the manager for the measured data, and only a run that passed the manager's checks reaches
// the engine. The manager is created on first use by the installed factory; tests install one of their own.

#include "core/BaseClasses.h"
#include "core/Manager.h"
#include "core/SemaIds.h"
#include "core/ServicePasswords.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace kivo {

class IDALInterface;
class ITestRunManager;
class TDataSet;
class TEvaluationData;
class TParameterList;
class TPlateManager;
class TProgressBox;
class TSpectraDataGroup;
class TTestRunMonitor;

// The columns of the test-run list.
inline constexpr int TestRunColumnCount = 16;

// One column of the test-run list as the list window shows it.
struct TDispDataRecord {
    int32_t Column = 0;
    QString Caption;
    int32_t Width = 0;
};
using TADispDataRecord = std::vector<TDispDataRecord>;

// One test run of the list: a value per column (invalid for a column the table lacks) and its number.
struct TTestRunRow {
    std::array<QVariant, TestRunColumnCount> Values;
    int32_t TestRunNo = 0;
};
using TTestRuns = std::vector<TTestRunRow>;

// The measured data of a run that is not spectral: one cycle data item per channel and chromatic, handed over to
// the receiver.
using TMeasuredData = std::vector<std::unique_ptr<TEvaluationData>>;

// Told when the number of records of the test-run table changed.
using TTestRunChangeListener = std::function<void(ITestRunManager* sender)>;
// Closes the open test run of that number in the main window.
using TCloseTestRunEvent = std::function<void(int32_t testRunNo)>;

class ITestRunManager {
public:
    virtual ~ITestRunManager() = default;

    // True when written.
    virtual bool SetTestRunComment(int32_t testRunNo, const QString& comment) = 0;
    // 0 deleted, 1 failed, 2 cancelled.
    virtual int DeleteTestRun(int32_t testRunNo, bool pack) = 0;
    // Whether the reader database holds the run's measurement table.
    virtual bool MeasurementTableExists(int32_t testRunNo) = 0;
    virtual void ExportOrCopyTestRuns(bool copy, const TIArray& testRunNos, bool& aborted) = 0;
    // The run's record, positioned on it; nil when there is none.
    virtual std::unique_ptr<TDataSet> GetTestRunRecord(int32_t testRunNo) = 0;
    // 0 when there is none or on failure, -1 while the table stays busy.
    virtual int32_t GetMaxTestRunNo() = 0;
    // The number of runs of the last listing.
    virtual int32_t GetTestRunCount() = 0;
    virtual TCloseTestRunEvent GetCloseTestRunEvent() const = 0;
    // resultCode: 0 listed, 1 no test-run table, 2 error; left alone while the table stays busy.
    virtual void GetTestRunList(TADispDataRecord& columns, uint8_t& resultCode, TTestRuns& rows) = 0;
    // The run's distinct well names in table order; none when the run or its well count cannot be read.
    virtual std::optional<QStringList> GetWellNames(int32_t testRunNo, int32_t& wellCount) = 0;
    // Imports the files dropped on a window; true with the new numbers.
    virtual bool ImportDroppedFiles(const QStringList& files, TIArray& newTestRunNos) = 0;
    // files nil: the import dialog chooses them. True when something was imported.
    virtual bool ImportTestRuns(TIArray& newTestRunNos, const QStringList* files) = 0;
    virtual bool IsLargeTestRun(int32_t testRunNo) = 0;
    virtual bool HasSignatures(int32_t testRunNo) = 0;
    // kind: 0 cycles, 1 wavelengths, 2 spectra. 0 with the outcome in state, 1 error.
    virtual int MergeTestruns(int32_t first, int32_t second, uint8_t& state, uint8_t kind) = 0;
    // Opens the run after its signature and integrity checks, which may ask the user; testRunNo becomes the number
    // of a copy when the run is copied first. The measured data of a run that is not spectral; a spectral run
    // delivers its spectra instead. Nothing when the opening ended early: aborted is set when the user declined or
    // a check failed in a way the caller reports as declined; the manager has shown its own messages.
    virtual TMeasuredData OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
        std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
        std::unique_ptr<TSpectraDataGroup>& spectra)
        = 0;
    // Service functions: only with the authorisation AuthoriseServiceFunction gave for them (core/ServicePasswords.h).
    virtual void RecalcHashValues(const TServiceAuthorisation& authorised, TProgressBox* progress) = 0;
    virtual void AddChangeListener(TTestRunChangeListener listener) = 0;
    virtual bool RepairDatabase(const TServiceAuthorisation& authorised, TProgressBox* progress) = 0;
    // Takes the data access layer and the test-run map again and leaves the monitor stopped.
    virtual void Reset() = 0;
    virtual void SetCloseTestRunEvent(TCloseTestRunEvent event) = 0;
    virtual bool CreateSignature(int32_t testRunNo) = 0;
    virtual void StartMonitor() = 0;
    virtual void StopMonitor() = 0;
    virtual void NotifyListeners() = 0;

    // Opened although a manipulation was detected: never signed, commented, copied, exported, merged, flagged as
    // modified or given new settings; audit entries are still appended, without a new hash.
    virtual bool IsTestRunMarked(int32_t testRunNo) const { return false; }
    // Opened read-only: marked, or opened on the user's word although a signature is not valid.
    virtual bool IsTestRunReadOnly(int32_t testRunNo) const { return false; }

    // The engine's name for the question whether a run can be opened at all.
    bool TestRunExists(int32_t testRunNo) { return MeasurementTableExists(testRunNo); }
};

// Set while one operation works on the test-run table; taken and cleared only through TDatabaseBusySection.
extern std::atomic<bool> DatabaseBusy;
// The test run opened (or signed) last carries signatures.
extern std::atomic<bool> TestRunSigned;

// Sleeps between two looks at DatabaseBusy; tests install one that lets the holder go instead.
using TBusySleeper = std::function<void(std::chrono::milliseconds)>;
// Installs the sleeper (empty: the thread's own sleep) and answers the one installed before.
TBusySleeper SetBusySleeper(TBusySleeper sleeper);
// Sleeps through the installed sleeper.
void BusySleep(std::chrono::milliseconds time);
// True when the calling thread holds DatabaseBusy.
bool DatabaseBusyHeldHere();

// Keeps the monitor and the operations off the test-run table at the same time: DatabaseBusy is taken by an
// atomic exchange, so two threads never both see it clear. A waiting section waits in steps of BusyStep, at most
// BusyWaitSteps of them, but only while another thread holds the flag: when this thread holds it already (an
// operation asked from a nested event loop of another one), it answers busy at once. The flag is cleared when the
// section ends, also by an exception. An operation that calls another one which takes the flag itself releases
// around that call (Release, then Acquire).
class TDatabaseBusySection {
public:
    static constexpr std::chrono::milliseconds BusyStep {100};
    static constexpr int BusyWaitSteps = 300;

    enum TWait { bwWait, bwTryOnce };

    explicit TDatabaseBusySection(TWait wait = bwWait) { Acquire(wait); }
    ~TDatabaseBusySection() { Release(); }
    TDatabaseBusySection(const TDatabaseBusySection&) = delete;
    TDatabaseBusySection& operator=(const TDatabaseBusySection&) = delete;

    // True while this section holds the flag.
    bool Held() const { return m_held; }
    explicit operator bool() const { return m_held; }
    // Takes the flag again after a Release; true when held.
    bool Acquire(TWait wait = bwWait);
    void Release();

private:
    bool m_held = false;
};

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
    // The public key of the signature (1-based) as its section in the run's signature field names it; empty when
    // there is no such section or key line.
    QString GetSignaturePublicKey(int32_t testRunNo, int signatureNo);
    // The run's record of the test-run table, selected by its number; a negative number gives the whole table.
    std::unique_ptr<TDataSet> OpenTestRunRecordSet(int32_t testRunNo, bool readOnly);
    // True only when the run has exactly one record and its stored settings text is empty.
    bool IsStoredSettingsEmpty(int32_t testRunNo);
    // Writes the settings document of each run from the settings text stored in its record (texts of fewer than
    // three characters are not restored) and clears the runs' export marks. In blocks of ten runs.
    void RestoreSettings(const TIArray& testRunNos, const QString& title);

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
    // A change of the run's record is possible: not marked, and its hash check holds (else the user is told).
    bool CheckBeforeChange(int32_t testRunNo, const QString& what, const QString& caption);
    // The new hash after a change; a failure is shown and logged (the run then fails its check).
    bool RehashAfterChange(int32_t testRunNo, const QString& caption, const QString& loggedBy);
    // Empties the export marks of the listed runs (of every run without a list), with a progress box for more
    // than 20 runs when a title is given.
    void ClearExportMarks(const TIArray* testRunNos, const QString& title);
    // Copies or exports the runs inside the caller's busy section after every one passed its check, and restores
    // the settings of the copies by the library's number map. True when the library did it.
    bool CopyOrExport(bool copy, const TIArray& testRunNos, bool& aborted, QList<QPair<int, int>>& numberMap);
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
};

// Makes the test-run manager over the reader database the one GetTestRunManager creates on first use.
void UseReaderTestRunManager();

// Created on first use by the installed factory; nil while there is none.
ITestRunManager* GetTestRunManager();
// True once the manager was created (or one is installed).
bool TestRunManagerExists();
TManagerInstance<ITestRunManager>& TestRunManagerInstance();

} // namespace kivo
