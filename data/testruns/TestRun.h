#pragma once
// The test-run manager as the rest of the program reaches it: the one service through which the test runs that the
// reader's control software wrote are listed, opened into the data model, copied, exported, imported, deleted,
// merged, signed and watched. Opening a run is the first step of every evaluation: the raw-data process of a new
// process chain asks the manager for the measured data, and only a run that passed the manager's checks reaches
// the engine. The manager is created on first use by the installed factory; tests install one of their own.

#include "core/BaseClasses.h"
#include "core/Manager.h"
#include "core/SemaIds.h"
#include "core/users/ServicePasswords.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class ITestRunManager;
class TDataSet;
class TEvaluationData;
class TParameterList;
class TPlateManager;
class TProgressBox;
class TSpectraDataGroup;

// The columns of the test-run list, in their order: the one name of each wherever a column is addressed.
enum class TTestRunColumn : int {
    Modified, // "M" for a changed run, "INVALID" for a run whose record could not be read
    Signed,
    TestName,
    Id1,
    Id2,
    Id3,
    Date,
    Time,
    Wells,
    MeasType,
    TestId, // the run's number
    Comment,
    Chromatics,
    WellScan,
    TimeResolved,
    Settings, // the stored settings text (by its fixed field name)
};
inline constexpr int TestRunColumnCount = int(TTestRunColumn::Settings) + 1;

// The column's stable name ("TestName"), kept in the user's settings where captions change with the reader and
// language; nullptr outside the range.
const char* TestRunColumnName(TTestRunColumn column);
// The column of that name; nullopt for none.
std::optional<TTestRunColumn> TestRunColumnNamed(const QString& name);

// One column of the test-run list as the list window shows it.
struct TDispDataRecord {
    TTestRunColumn Column = TTestRunColumn::Modified;
    QString Caption;
    int32_t Width = 0;
};
using TADispDataRecord = std::vector<TDispDataRecord>;

// One test run of the list: a value per column (invalid for a column the table lacks) and its number.
struct TTestRunRow {
    std::array<QVariant, TestRunColumnCount> Values;
    int32_t TestRunNo = 0;

    QVariant& Value(TTestRunColumn column) { return Values[size_t(column)]; }
    const QVariant& Value(TTestRunColumn column) const { return Values[size_t(column)]; }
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
    // The system's reason why the last merge could not write its data (a full or failing disk); empty when none
    // is known.
    virtual QString LastMergeFailure() const { return {}; }
    // Opens the run after its signature and integrity checks, which may ask the user; testRunNo becomes the number
    // of a copy when the run is copied first. The measured data of a run that is not spectral; a spectral run
    // delivers its spectra instead. Nothing when the opening ended early: aborted is set when the user declined or
    // a check failed in a way the caller reports as declined; the manager has shown its own messages.
    virtual TMeasuredData OpenTestRun(int32_t& testRunNo, std::unique_ptr<TParameterList>& parameters,
        std::unique_ptr<TPlateManager>& plates, QString& storedHashText, QString& mapVersion, bool& aborted,
        std::unique_ptr<TSpectraDataGroup>& spectra)
        = 0;
    // Service functions: only with the authorisation AuthoriseServiceFunction gave for them
    // (core/users/ServicePasswords.h).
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

// The test run opened (or signed) last carries signatures.
extern std::atomic<bool> TestRunSigned;

// Created on first use by the installed factory; nil while there is none.
ITestRunManager* GetTestRunManager();
// True once the manager was created (or one is installed).
bool TestRunManagerExists();
TManagerInstance<ITestRunManager>& TestRunManagerInstance();

} // namespace kivo
