#pragma once
// The test-run manager window ("Manage Test Runs") without its widgets: the list and its reloads, which commands
// the selection allows, and the commands on the selected runs (open, copy, export, import, drops, delete, merge,
// reset of closed runs, assign layout) with their boxes, the busy state and the hidden service key sequences. The
// window reports its selection and keys here and follows the command states and signals.

#include "app/CommandStates.h"
#include "app/mainwindow/testruns/TestRunListModel.h"
#include "core/BaseClasses.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class ITestRunManager;

// What the controller asks of the window.
class ITestRunManagerView {
public:
    virtual ~ITestRunManagerView() = default;
    // The source rows of the selected rows, in grid order.
    virtual std::vector<int> SelectedRows() const = 0;
    // Selects these source rows (the first one focused) and nothing else.
    virtual void SelectRows(const std::vector<int>& rows) = 0;
    virtual void SelectAllRows() = 0;
    virtual bool IsShown() const = 0;
    // The grid shows one of its drop-downs (a column filter).
    virtual bool IsDropDownOpen() const = 0;
    // Hides the window (it is kept).
    virtual void HideWindow() = 0;
    virtual void BringToFront() = 0;
    // After a listing: the stored grid layout and the columns' visibility.
    virtual void ListShown() = 0;
    // The data inspector over the run's record, replacing an open one.
    virtual void ShowDataInspector(int32_t testRunNo) = 0;
};

namespace ManagerCommand {
inline constexpr const char* Open = "BOpen";
inline constexpr const char* Copy = "BCopy";
inline constexpr const char* Delete = "BDelete";
inline constexpr const char* Export = "BExport";
inline constexpr const char* Import = "BImport";
inline constexpr const char* MergeCycles = "BMergeCycle";
inline constexpr const char* MergeWavelengths = "BMergeChrom";
inline constexpr const char* MergeSpectra = "BMergeSpectrum";
inline constexpr const char* SelectAll = "MSelectAll";
inline constexpr const char* ResetSettings = "MResetSettings";
inline constexpr const char* AssignLayout = "MAssignLayout";
} // namespace ManagerCommand

// The hidden service key sequences: letters released while Ctrl and Shift are held.
inline constexpr const char* HashServiceKeys = "KV";
inline constexpr const char* InspectorServiceKeys = "DBI";

// The dropped files that may reach the import: regular local files, links resolved to their targets. Everything
// else (folders, remote URLs, missing files) goes to refused.
QStringList DroppedImportFiles(const QList<QUrl>& urls, QStringList* refused);

// The merge box's text for the merge state (result 0 of MergeTestruns); kind 0 cycles, 1 wavelengths, 2 spectra.
QString MergeStateText(uint8_t state, uint8_t kind, int32_t target, int32_t source);

class TTestRunManagerController : public QObject {
    Q_OBJECT

public:
    static constexpr int HelpContext = 1000;
    static constexpr int ExportImportHelpContext = 1100;
    // From this many rows a delete counts them in its box.
    static constexpr int DeleteCounterFrom = 6;

    // runs nil: GetTestRunManager(). The change listener is registered unless in automatic mode.
    explicit TTestRunManagerController(ITestRunManager* runs = nullptr, QObject* parent = nullptr);
    ~TTestRunManagerController() override;

    void SetView(ITestRunManagerView* view) { m_view = view; }
    // Loads the runs (numbers in grid order) into the main window.
    void SetConfirmCallback(std::function<void(const TIArray& testRunNos)> confirm) { m_confirm = std::move(confirm); }
    // Whether the run is open in the main window; default: the process manager has a chain of it.
    void SetIsOpenCallback(std::function<bool(int32_t testRunNo)> isOpen) { m_isOpen = std::move(isOpen); }

    TTestRunListModel& Model() { return m_model; }
    TTestRunSortProxy& SortedModel() { return m_sorted; }
    TCommandStates& Commands() { return m_commands; }

    // The window was shown: list the runs, start the monitor.
    void Shown();
    // The window was activated; after Assign Layout the list is read again.
    void Activated();
    // Close: nothing pending, not busy, hidden.
    void Close();

    // Reads the list again when shown; while busy (or a drop-down is open, or hidden) only marks it pending.
    void ReloadTestRuns();
    bool ReloadPending() const { return m_reloadPending; }
    int ListingCount() const { return m_listings; }
    // The record count of the test-run table at the last listing, for "Number of available test runs: ".
    int32_t AvailableTestRuns() const { return m_available; }

    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }

    // The numbers of the selected rows in grid order (-1 for a row without a valid number).
    TIArray SelectedTestRuns() const;
    // GetSelectedTestRun: the number of the n-th selected row; -1 beyond the selection or without a number.
    int32_t GetSelectedTestRun(int index, int* row, bool* isSigned) const;
    // Focuses and selects the run's row.
    void SelectTestRun(int32_t testRunNo);
    // Boxes for no row, or (single) more than one; false then.
    bool CheckSelection(bool single);
    // Number of rows selected when the last open was confirmed.
    int SelectedAtConfirm() const { return m_selectedAtConfirm; }

    // The command states follow the selection and the busy state.
    void SelectionChanged();
    void UpdateCommandStates();

    // Commands. fromButton: Open from a button always checks the selection, else only with rows selected.
    void OpenSelected(bool fromButton);
    void CopySelected();
    void ExportSelected();
    void Import();
    // Drops are imported for a user who may import, while the export/import library can import a file.
    bool AcceptsDrops() const;
    void DropFiles(const QList<QUrl>& urls);
    void DeleteSelected();
    // kind: 0 cycles, 1 wavelengths, 2 spectra.
    void MergeSelected(uint8_t kind);
    void ResetSelectedSettings();
    void AssignLayout();
    void SelectAll();

    // A letter key released; ctrlShift: Ctrl and Shift were held. Runs a service function when its sequence is
    // complete.
    void ServiceKey(QChar letter, bool ctrlShift);

signals:
    void BusyChanged(bool busy);
    void ListReloaded();

private:
    void ShowTestRuns();
    void CopyOrExportSelected(bool copy);
    // Ends a command: the notifications posted meanwhile only mark the list pending, then the one reload.
    void EndCommand(bool reload);
    void ReselectTestRuns(const TIArray& numbers);
    bool AllowedToChange() const;
    bool IsOpen(int32_t testRunNo) const;
    void ImportDone(bool imported, const TIArray& numbers);
    void RecalculateHashValues();
    void OpenInspector();

    ITestRunManager* m_runs = nullptr;
    ITestRunManagerView* m_view = nullptr;
    TTestRunListModel m_model;
    TTestRunSortProxy m_sorted;
    TCommandStates m_commands;
    std::function<void(const TIArray&)> m_confirm;
    std::function<bool(int32_t)> m_isOpen;
    // Cleared when the controller goes: the manager keeps its listeners.
    std::shared_ptr<TTestRunManagerController*> m_self;
    bool m_busy = false;
    bool m_reloadPending = false;
    bool m_reloadOnActivation = false;
    int m_selectedAtConfirm = 0;
    int m_listings = 0;
    int32_t m_available = 0;
    int m_hashKeys = 0; // letters of each sequence typed so far
    int m_inspectorKeys = 0;
};

} // namespace kivo
