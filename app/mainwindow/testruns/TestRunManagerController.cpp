/*
 * Runs the commands of the test-run manager window, from opening and copying to merging and
 * deleting, plus two service functions started by key sequences. The view supplies the selected
 * rows, the model turns them into run numbers, and the run manager does the work on the data. A
 * command that changes data checks the user's rights first; the longer ones then call
 * SetBusy(true) and finish with EndCommand. While m_busy is set, ShowTestRuns only notes the
 * request in m_reloadPending, so the rows do not move under a running command.
 */
#include "app/mainwindow/testruns/TestRunManagerController.h"

#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/settings/FormSettings.h"
#include "core/users/ServicePasswords.h"
#include "core/users/UserManager.h"
#include "data/ExpImpManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRunMerge.h"
#include "settings/SettingsFactory.h"
#include "settings/layouts/LayoutManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace kivo {

namespace {

const QString kManageCaption = QStringLiteral("Manage test runs...");
const QString kMergeCaption = QStringLiteral("Merge Test Runs");
const QString kNotMerged = QStringLiteral("Test runs not merged");
// Compared with the text of the MeasType cell in UpdateCommandStates, so it must match the list's
// wording exactly; otherwise spectra would be taken for ordinary runs.
const QString kSpectrumCaption = QStringLiteral("Absorbance spectrum");

QString mergeKindText(uint8_t kind)
{
    return kind == mkChromatics ? QStringLiteral("Wavelengths") : QStringLiteral("Cycles/Intervals");
}

QString appendedText(uint8_t kind)
{
    switch (kind) {
    case mkChromatics:
        return QStringLiteral("(Wavelength(s) appended)");
    case mkSpectrum:
        return QStringLiteral("(Cycle(s)/intervals(s) of Spectra appended)");
    default:
        return QStringLiteral("(Cycle(s)/intervals(s) appended)");
    }
}

} // namespace

// Sorts dropped URLs into importable files, returned as resolved paths, and refused ones, reported
// as they were dropped. The refused list may be null when the caller does not need it.
QStringList DroppedImportFiles(const QList<QUrl>& urls, QStringList* refused)
{
    QStringList files;
    for (const QUrl& url : urls) {
        const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
        if (!url.isLocalFile()) {
            if (refused)
                *refused << shown;
            continue;
        }
        // A link counts as what it points to; a dangling one resolves to nothing.
        const QString target = QFileInfo(url.toLocalFile()).canonicalFilePath();
        const QFileInfo info(target);
        // The path is empty when the file does not exist; a folder has a path but is no file. Both
        // are refused.
        if (target.isEmpty() || !info.isFile()) {
            if (refused)
                *refused << shown;
            continue;
        }
        files << target;
    }
    return files;
}

// Turns the state of a merge into the text for the user. Besides msMerged, the states
// msAuditTrail, msHash and msSourceKept also start with the merged text, because the data are
// joined and only a later step is left over. An unknown state gives the plain "not merged".
QString MergeStateText(uint8_t state, uint8_t kind, int32_t target, int32_t source)
{
    const QString kindText = mergeKindText(kind);
    const QString merged = QStringLiteral("Test runs merged to test run no.: %1\r").arg(target);
    switch (state) {
    case msMerged:
        return merged + appendedText(kind);
    case msError:
        return kNotMerged + QStringLiteral(": unknown error.");
    case msMeasMode:
        return kNotMerged + QStringLiteral(" because of different measure modes (well mode/plate mode).");
    case msWellScan:
        return kNotMerged + QStringLiteral(" because of different well scanning settings.");
    case msLayout:
        return kNotMerged + QStringLiteral("!\r") + kindText
            + QStringLiteral(" not appendable because of different layouts.");
    case msFieldCount:
        // The state has two meanings: appending wavelengths needs equal numbers of cycles, while
        // appending cycles must stay below the maximum number.
        if (kind == mkChromatics)
            return kNotMerged + QStringLiteral("\r") + kindText
                + QStringLiteral(" not appendable because of different number of measured cycles.");
        return kNotMerged + QStringLiteral("!\r") + kindText
            + QStringLiteral(" not appendable because the merged test run would reach the maximum number of allowed "
                             "cycles/intervals.");
    case msReplace:
        return kNotMerged + QStringLiteral(": the merged data could not be stored. Both test runs are unchanged.");
    case msAuditTrail:
    // The two arg calls belong to the last literal only: %1 becomes the item that is missing and
    // %2 the target run.
    case msHash:
        // The data are joined; the merge's journal stays, and the recovery at the next start writes what is missing.
        return merged + appendedText(kind)
            + QStringLiteral("\rbut the %1 of test run no. %2 could not be written yet: the merge is finished when the "
                             "program starts again.")
                  .arg(state == msAuditTrail ? QStringLiteral("audit trail entry") : QStringLiteral("hash value"))
                  .arg(target);
    case msChromatics:
        return kNotMerged + QStringLiteral("\r") + kindText
            + QStringLiteral(" not appendable because the number of resulting Wavelengths is to large!");
    case msSpectrum:
        return kNotMerged + QStringLiteral(" becaues at least one of the test runs is a measured spectrum.");
    case msLambdaRange:
        return kNotMerged
            + QStringLiteral(" because of different spectrum (start/stop wavelength and no. of measured wavelengths)");
    case msNotSpectra:
        return kNotMerged + QStringLiteral(" because both test runs must be measured spectra.");
    // With target 12 and source 15 the text says that run 15 was started before run 12: the higher
    // number has the earlier start.
    case msStartedEarlier:
        return kNotMerged
            + QStringLiteral(" because test run no. %1 was started before test run no. %2.").arg(source).arg(target);
    case msSourceKept:
        return merged + appendedText(kind)
            + QStringLiteral("\rTest run no. %1 could not be removed and is kept.").arg(source);
    default:
        return kNotMerged;
    }
}

// Without a run manager handed in, the global one is used; that may be missing too, so the methods
// test m_runs before they use it.
TTestRunManagerController::TTestRunManagerController(ITestRunManager* runs, QObject* parent)
    : QObject(parent)
    , m_runs(runs ? runs : GetTestRunManager())
    , m_self(std::make_shared<TTestRunManagerController*>(this))
{
    m_sorted.setSourceModel(&m_model);
    for (const char* id : {ManagerCommand::Open, ManagerCommand::Copy, ManagerCommand::Delete, ManagerCommand::Export,
             ManagerCommand::Import, ManagerCommand::MergeCycles, ManagerCommand::MergeWavelengths,
             ManagerCommand::MergeSpectra, ManagerCommand::SelectAll, ManagerCommand::ResetSettings,
             ManagerCommand::AssignLayout})
        m_commands.Add(QString::fromLatin1(id));
    if (m_runs && !AutomaticMode) {
        // The listener holds only a weak reference. The manager may keep the listener longer than
        // the controller lives; a notification after that finds nothing to lock and does nothing.
        std::weak_ptr<TTestRunManagerController*> self = m_self;
        m_runs->AddChangeListener([self](ITestRunManager*) {
            if (const auto controller = self.lock())
                (*controller)->ReloadTestRuns();
        });
    }
    UpdateCommandStates();
}

TTestRunManagerController::~TTestRunManagerController()
{
    *m_self = nullptr;
}

// The view must already report itself as shown, otherwise the reload is only marked as pending.
// The list is read before the monitor starts, in the same order as at the end of DeleteSelected.
void TTestRunManagerController::Shown()
{
    ReloadTestRuns();
    if (m_runs)
        m_runs->StartMonitor();
}

void TTestRunManagerController::Activated()
{
    // Reads and clears the flag in one step, so only the first activation after AssignLayout reads
    // the list again.
    if (!std::exchange(m_reloadOnActivation, false))
        return;
    ReloadTestRuns();
}

void TTestRunManagerController::Close()
{
    // A reload still waiting is dropped, since Shown reads the list anew the next time.
    m_reloadPending = false;
    m_busy = false;
    if (m_view)
        m_view->HideWindow();
    UpdateCommandStates();
}

void TTestRunManagerController::ReloadTestRuns()
{
    ShowTestRuns();
}

// Reads the list from the run manager into the model, or only marks it as pending when the window
// is busy, hidden or has a drop-down open. A pending reload is made up for by the next
// SetBusy(false), or by any later call that finds the window ready.
void TTestRunManagerController::ShowTestRuns()
{
    if (m_busy || !m_view || !m_view->IsShown() || m_view->IsDropDownOpen()) {
        m_reloadPending = true;
        return;
    }
    m_busy = true;
    TADispDataRecord columns;
    uint8_t result = 2;
    TTestRuns rows;
    if (m_runs)
        m_runs->GetTestRunList(columns, result, rows);
    // Without a run manager both are empty, which clears the list.
    m_model.SetRows(std::move(columns), std::move(rows));
    m_reloadPending = false;
    m_available = m_runs ? m_runs->GetTestRunCount() : 0;
    ++m_listings;
    // Must be cleared before the command states are set, because they are enabled only while the
    // window is idle.
    m_busy = false;
    UpdateCommandStates();
    m_view->ListShown();
    emit ListReloaded();
}

// Sets the wait cursor, the busy flag and the command states together. BusyChanged is sent only
// when the flag really changes, so repeated calls with the same value stay quiet.
void TTestRunManagerController::SetBusy(bool busy)
{
    if (IProgressBoxHandler* boxes = GetProgressBoxHandler())
        boxes->SetWaitCursor(busy);
    const bool changed = m_busy != busy;
    m_busy = busy;
    UpdateCommandStates();
    if (changed)
        emit BusyChanged(busy);
    // Comes last, with the flag already cleared; while busy, ShowTestRuns would only mark the list
    // again.
    if (!busy && m_reloadPending)
        ReloadTestRuns();
}

// Ends a command begun with SetBusy(true). Waiting notifications are delivered while the window is
// still busy, so three of them set the same flag three times and the list is read once. With
// reload false the list is read only if something has marked it.
void TTestRunManagerController::EndCommand(bool reload)
{
    // The manager posts its notifications once it releases the table; while still busy they only mark the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (reload)
        m_reloadPending = true;
    SetBusy(false);
}

// The view's rows are rows of m_model, not of the sorted proxy. A row without a valid number adds
// -1, so the result is as long as the selection and callers must expect -1 in it.
TIArray TTestRunManagerController::SelectedTestRuns() const
{
    TIArray numbers;
    if (m_view)
        for (int row : m_view->SelectedRows())
            numbers.push_back(m_model.TestRunNo(row));
    return numbers;
}

// Here index counts within the selection, not within the list. Outside the selection the result is
// -1 and the out parameters keep their values; a row without a valid number also gives -1, but
// with row and isSigned filled in.
int32_t TTestRunManagerController::GetSelectedTestRun(int index, int* row, bool* isSigned) const
{
    const std::vector<int> rows = m_view ? m_view->SelectedRows() : std::vector<int>();
    if (index < 0 || index >= int(rows.size()))
        return -1;
    if (row)
        *row = rows[size_t(index)];
    if (isSigned)
        *isSigned = !m_model.CellText(rows[size_t(index)], TTestRunColumn::Signed).isEmpty();
    return m_model.TestRunNo(rows[size_t(index)]);
}

void TTestRunManagerController::SelectTestRun(int32_t testRunNo)
{
    const int row = m_model.RowOfTestRun(testRunNo);
    // A run that is no longer listed leaves the selection as it is.
    if (row >= 0 && m_view)
        m_view->SelectRows({row});
}

// Finds the runs again by number, because a reload may have moved their rows. Numbers no longer
// listed drop out, so the view may be handed an empty selection.
void TTestRunManagerController::ReselectTestRuns(const TIArray& numbers)
{
    if (!m_view)
        return;
    std::vector<int> rows;
    for (int32_t number : numbers) {
        const int row = m_model.RowOfTestRun(number);
        if (row >= 0)
            rows.push_back(row);
    }
    m_view->SelectRows(rows);
}

// Warns and returns false when the selection does not fit: three rows pass for a command on
// several runs, but not when single is set. A missing view counts as no selection, so after true
// the callers may use m_view without a test.
bool TTestRunManagerController::CheckSelection(bool single)
{
    const size_t selected = m_view ? m_view->SelectedRows().size() : 0;
    QString text;
    if (selected == 0)
        text = single ? QStringLiteral("please select a row!") : QStringLiteral("please select at least one row!");
    else if (single && selected > 1)
        text = QStringLiteral("please select only one row!");
    if (text.isEmpty())
        return true;
    Warn(text, kManageCaption, this);
    return false;
}

bool TTestRunManagerController::AllowedToChange() const
{
    // The right to delete stands for the other changes when commands are enabled and drops
    // accepted. The commands ask for their own kind of change again when they run.
    return UserMayChange(TRunChange::Delete);
}

bool TTestRunManagerController::IsOpen(int32_t testRunNo) const
{
    // A check handed in from outside takes precedence. Otherwise the process manager is asked, and
    // only whether a chain was found matters, not which one; without a process manager the run
    // counts as closed.
    if (m_isOpen)
        return m_isOpen(testRunNo);
    IProcessManager* processes = GetProcessManager();
    int32_t chainId = -1;
    return processes && processes->FindChainOfTestRun(testRunNo, chainId);
}

void TTestRunManagerController::SelectionChanged()
{
    UpdateCommandStates();
}

// Works out from the selected rows, the user's rights and the busy flag which commands are
// enabled. It has to run after each change of one of these, which is why SetBusy, ShowTestRuns and
// SelectionChanged call it.
void TTestRunManagerController::UpdateCommandStates()
{
    const std::vector<int> rows = m_view ? m_view->SelectedRows() : std::vector<int>();
    const bool any = !rows.empty();
    const bool two = rows.size() == 2;
    const bool allowed = AllowedToChange();
    bool spectrum = false;
    bool wellScan = false;
    bool sameWells = true;
    for (int row : rows) {
        const bool isSpectrum = m_model.CellText(row, TTestRunColumn::MeasType) == kSpectrumCaption;
        spectrum = spectrum || isSpectrum;
        wellScan = wellScan || !m_model.CellText(row, TTestRunColumn::WellScan).isEmpty();
        // Each row is compared with the first one: 96, 96 and 384 wells give false. With no row it
        // stays true, so it counts only together with any.
        sameWells = sameWells
            && m_model.CellText(row, TTestRunColumn::Wells) == m_model.CellText(rows.front(), TTestRunColumn::Wells);
    }
    bool layoutSaved = false;
    // The saved layouts are read only if the other conditions hold, as this runs on each change of
    // the selection.
    if (any && allowed && sameWells) {
        // A text that is no number gives 0, and the test for wells > 0 below keeps it from
        // matching a layout.
        const int wells = m_model.CellText(rows.front(), TTestRunColumn::Wells).trimmed().toInt();
        for (const auto& layout : GetSettingsFactory()->GetLayoutManager().ReadSavedLayouts())
            layoutSaved = layoutSaved || (wells > 0 && layout.second == wells);
    }
    const bool idle = !m_busy;
    namespace C = ManagerCommand;
    m_commands.SetEnabled(C::Open, any && idle);
    m_commands.SetEnabled(C::Export, any && idle);
    for (const char* id : {C::Copy, C::Delete, C::ResetSettings})
        m_commands.SetEnabled(id, any && idle && allowed);
    m_commands.SetEnabled(C::Import, idle && allowed);
    m_commands.SetEnabled(C::SelectAll, idle);
    const bool merge = two && idle && allowed;
    // A spectrum among the two rows leaves only the spectra merge, and a well scan rules out
    // appending cycles but not wavelengths. One spectrum is enough to enable MergeSpectra.
    m_commands.SetEnabled(C::MergeCycles, merge && !spectrum && !wellScan);
    m_commands.SetEnabled(C::MergeWavelengths, merge && !spectrum);
    m_commands.SetEnabled(C::MergeSpectra, merge && spectrum);
    m_commands.SetEnabled(C::AssignLayout, any && allowed && sameWells && layoutSaved);
}

void TTestRunManagerController::OpenSelected(bool fromButton)
{
    // Without the button an empty selection is passed over in silence; with it, CheckSelection
    // tells the user to select a row.
    if (!fromButton && (!m_view || m_view->SelectedRows().empty()))
        return;
    if (!CheckSelection(false))
        return;
    // Taken before the window is hidden, so the numbers do not depend on what hiding does to the
    // selection.
    const TIArray numbers = SelectedTestRuns();
    if (m_view)
        m_view->HideWindow();
    m_selectedAtConfirm = int(numbers.size());
    if (m_confirm)
        m_confirm(numbers);
}

void TTestRunManagerController::CopySelected()
{
    CopyOrExportSelected(true);
}

void TTestRunManagerController::ExportSelected()
{
    CopyOrExportSelected(false);
}

// Rights are checked before the selection, and the first refusal ends the method, so the user sees
// one box at most before the work starts.
void TTestRunManagerController::CopyOrExportSelected(bool copy)
{
    if (!m_runs || !CheckUserMayChange(copy ? TRunChange::Copy : TRunChange::Export, kManageCaption, this)
        || !CheckSelection(false))
        return;
    const TIArray numbers = SelectedTestRuns();
    SetBusy(true);
    bool aborted = false;
    m_runs->ExportOrCopyTestRuns(copy, numbers, aborted);
    // A copy adds runs; an export changes nothing listed.
    EndCommand(copy);
    // The numbers are those of the originals, so after a copy the same runs are selected again,
    // not the new ones. An aborted export clears the selection, a finished one leaves it.
    if (copy)
        ReselectTestRuns(numbers);
    else if (aborted && m_view)
        m_view->SelectRows({});
    if (m_view)
        m_view->BringToFront();
}

// The common end of Import and DropFiles. EndCommand has to come first, because the imported runs
// have no rows to select until the list is read again.
void TTestRunManagerController::ImportDone(bool imported, const TIArray& numbers)
{
    EndCommand(imported);
    if (imported)
        ReselectTestRuns(numbers);
    if (m_view)
        m_view->BringToFront();
}

void TTestRunManagerController::Import()
{
    if (!m_runs || !CheckUserMayChange(TRunChange::Import, QStringLiteral("Import Test Runs"), this))
        return;
    if (m_view && m_model.rowCount() > 0)
        m_view->SelectRows({0});
    SetBusy(true);
    TIArray numbers;
    const bool imported = m_runs->ImportTestRuns(numbers, nullptr);
    ImportDone(imported, numbers);
}

bool TTestRunManagerController::AcceptsDrops() const
{
    IExpImpManager* libraries = GetExpImpManager();
    return m_runs && AllowedToChange() && libraries && libraries->ImportFileAvailable();
}

// Refused files are named in one warning and do not stop the rest: of two files and a web link,
// the two files are still imported. When drops are not accepted, nothing happens and no box
// appears.
void TTestRunManagerController::DropFiles(const QList<QUrl>& urls)
{
    if (!AcceptsDrops())
        return;
    QStringList refused;
    const QStringList files = DroppedImportFiles(urls, &refused);
    if (!refused.isEmpty())
        Warn(QStringLiteral("Only files of this computer can be imported! These are not imported: \r")
                + refused.join(QLatin1Char('\r')),
            QStringLiteral("Import Test Runs!"), this);
    if (files.isEmpty())
        return;
    if (m_view && m_model.rowCount() > 0)
        m_view->SelectRows({0});
    SetBusy(true);
    TIArray numbers;
    const bool imported = m_runs->ImportDroppedFiles(files, numbers);
    ImportDone(imported, numbers);
}

void TTestRunManagerController::DeleteSelected()
{
    if (!m_runs || !CheckUserMayChange(TRunChange::Delete, QStringLiteral("Delete Test Run(s)"), this)
        || !CheckSelection(false))
        return;
    const TIArray numbers = SelectedTestRuns();
    const int count = int(numbers.size());
    const QString question = count == 1
        ? QStringLiteral("Selected test run data will be deleted.\rDo you want to proceed")
        : QStringLiteral("All selected (%1) test run data will be deleted.\rDo you want to proceed").arg(count);
    if (!AskOkCancel(question, QStringLiteral("Delete Test Run(s)"), ICON_QUESTION, this))
        return;
    SetBusy(true);
    TProgressBoxPtr wait
        = ShowWaitMessage(QStringLiteral("Deleting test runs - please wait!"), QStringLiteral("Deleting..."));
    // The monitor rests while runs disappear one by one and starts again after the list is
    // settled.
    m_runs->StopMonitor();
    bool incomplete = false;
    try {
        for (int i = 0; i < count; ++i) {
            if (count >= DeleteCounterFrom)
                SetProgressText(wait.get(), QStringLiteral("Deleting no. %1 of %2").arg(i + 1).arg(count));
            const int32_t number = numbers[size_t(i)];
            // The second argument is true only for the last run: three runs pass false, false,
            // true.
            const int result = m_runs->DeleteTestRun(number, i == count - 1);
            // Each result other than 0 leads to the closing message, but only 1 gets a box of its
            // own; the loop goes on with the next run either way.
            incomplete = incomplete || result != 0;
            if (result == 1)
                Stop(
                    QStringLiteral("ERROR! Test run no. %1 NOT deleted.\rCheck if test run is open or contact support!")
                        .arg(number),
                    QStringLiteral("Delete Test Run"), this);
        }
    } catch (const std::exception& e) {
        // An exception ends the loop, and the remaining runs are not tried. The box is still
        // closed, the window released and the monitor started below.
        if (IErrorManager* errors = GetErrorManager())
            errors->HandleError(QStringLiteral("TOpenTestForm.DeleteTestRuns"), e);
    }
    CloseProgressMessage(wait);
    // The list is read before the monitor runs again, so that the monitor compares with the runs now listed.
    EndCommand(false);
    m_runs->StartMonitor();
    if (incomplete)
        Inform(QStringLiteral("NOT all selected test runs deleted!"), QStringLiteral("Delete Test Run(s)"), this);
}

void TTestRunManagerController::MergeSelected(uint8_t kind)
{
    if (!m_runs || !CheckUserMayChange(TRunChange::Merge, kMergeCaption, this) || !CheckSelection(false))
        return;
    const std::vector<int> rows = m_view->SelectedRows();
    // CheckSelection only ensures at least one row, so one row or three rows are turned away here.
    if (rows.size() != 2) {
        Inform(QStringLiteral("Only two test runs can be merged together!"), kMergeCaption, this);
        return;
    }
    bool signedA = false;
    bool signedB = false;
    const int32_t a = GetSelectedTestRun(0, nullptr, &signedA);
    const int32_t b = GetSelectedTestRun(1, nullptr, &signedB);
    if (signedA || signedB) {
        Stop(QStringLiteral("Signed Test runs can NOT be merged.\rPlease copy the signed test run first and merge the "
                            "copied test run"),
            QStringLiteral("Merge test runs"), this);
        return;
    }
    if (a <= 0 || b <= 0)
        return;
    // The lower number is the target whatever the order of selection: rows 15 and 12 give target
    // 12 and source 15.
    const int32_t target = std::min(a, b);
    const int32_t source = std::max(a, b);
    const QString question = QStringLiteral("Merging %1 of test run  %2 and test run %3!\rAttention: settings of both "
                                            "test runs will be lost!\rDo you want to proceed")
                                 .arg(mergeKindText(kind))
                                 .arg(target)
                                 .arg(source);
    if (!AskOkCancel(question, kMergeCaption, ICON_QUESTION, this))
        return;
    SetBusy(true);
    TProgressBoxPtr wait
        = ShowWaitMessage(QStringLiteral("Merging Test Runs - please wait!"), QStringLiteral("merging..."));
    // Both start as failures, so a merge that throws is reported as an error and leaves the stored
    // settings alone.
    uint8_t state = msError;
    int result = 1;
    try {
        result = m_runs->MergeTestruns(target, source, state, kind);
    } catch (const std::exception&) {
        result = 1;
    }
    CloseProgressMessage(wait);
    if (result == 0 && state == msMerged)
        // Only a merge that took place makes the stored settings useless.
        if (IFormSettings* store = GetFormSettings())
            for (int32_t number : {target, source})
                store->DeleteTestRunSettings(QString::number(number), 0);
    EndCommand(true);
    // A disk that failed the merge is named after the merge's own text.
    const QString failure = state == msMerged ? QString() : m_runs->LastMergeFailure();
    const QString cause = failure.isEmpty() ? QString() : QStringLiteral("\r") + failure;
    // Result 1 is the general error and 0 leaves the wording to the state; another result shows no
    // box.
    if (result == 1)
        Stop(QStringLiteral("ERROR! Test runs  NOT merged.\rPlease contact support!") + cause, kMergeCaption, this);
    else if (result == 0)
        Tell(MergeStateText(state, kind, target, source) + cause, QStringLiteral("Merge test runs"),
            state == msAuditTrail || state == msHash ? ICON_WARNING : ICON_INFORMATION, this);
    // Only now, after EndCommand, as the reload may have given the target another row.
    SelectTestRun(target);
}

// Takes the selected runs one by one and passes over signed and open ones. Of three runs, one
// signed, one open and one free, the open one is warned about at once, the free one is reset, and
// the signed one is mentioned after the loop.
void TTestRunManagerController::ResetSelectedSettings()
{
    if (!CheckUserMayChange(TRunChange::ResetSettings, QStringLiteral("Reset Settings and Layout"), this)
        || !CheckSelection(false))
        return;
    const std::vector<int> rows = m_view->SelectedRows();
    const int count = int(rows.size());
    const QString question = count == 1 ? QStringLiteral("Reset settings of selected test run?")
                                        : QStringLiteral("Reset settings of all selected (%1) test runs?").arg(count);
    if (!AskOkCancel(question, QStringLiteral("Reset Settings and Layout"), ICON_QUESTION, this))
        return;
    SetBusy(true);
    TProgressBoxPtr wait = ShowWaitMessage(
        QStringLiteral("Reset test run settings - please wait!"), QStringLiteral("Reset settings..."));
    bool signedSkipped = false;
    bool reset = false;
    for (int i = 0; i < count; ++i) {
        bool isSigned = false;
        // The selection can be asked by index in each round because the list is not read again
        // while the window is busy.
        const int32_t number = GetSelectedTestRun(i, nullptr, &isSigned);
        if (number <= 0)
            continue;
        if (isSigned) {
            signedSkipped = true;
            continue;
        }
        if (IsOpen(number)) {
            Warn(QStringLiteral("Test run no. %1 is opened!\rClose test run first to reset the settings\ror use the "
                                "reset test run settings in the main menu!")
                     .arg(number),
                QStringLiteral("Reset settings..."), this);
            continue;
        }
        if (IFormSettings* store = GetFormSettings())
            store->DeleteTestRunSettings(QString::number(number), 0);
        if (IBusinessLayer* business = GetBusinessLayer()) {
            business->WriteAuditTrail(QStringLiteral("All layout changes reset to protocol layout"), number, nullptr);
            business->ResetModifiedFlag(number);
        }
        // Set once a run got this far; if all were passed over, the command itself asks for no
        // reload.
        reset = true;
    }
    CloseProgressMessage(wait);
    if (signedSkipped)
        Inform(QStringLiteral("At least one test run was signed!\rSettings and layout changes can not be reseted for "
                              "signed test runs!"),
            QStringLiteral("Reset Test Run Settings"), this);
    // The modified state shown in the list changed.
    EndCommand(reset);
}

void TTestRunManagerController::AssignLayout()
{
    if (!m_view || !CheckUserMayChange(TRunChange::AssignLayout, QStringLiteral("Assign Layout"), this))
        return;
    TIArray numbers;
    std::vector<TAssignRun> named;
    int wells = 0;
    for (int row : m_view->SelectedRows()) {
        // Signed runs are left out without a message; if none remains, the method ends before the
        // dialog.
        if (!m_model.CellText(row, TTestRunColumn::Signed).isEmpty())
            continue;
        const int32_t number = m_model.TestRunNo(row);
        if (number <= 0)
            continue;
        // The wells of the first accepted run count for the whole set; UpdateCommandStates enables
        // the command only for runs with equal wells.
        if (numbers.empty())
            wells = m_model.CellText(row, TTestRunColumn::Wells).trimmed().toInt();
        numbers.push_back(number);
        named.push_back({number, m_model.CellText(row, TTestRunColumn::TestName)});
    }
    if (numbers.empty() || wells <= 0)
        return;
    // The dialog changes the runs' settings; the list is read again once the window is active again.
    m_reloadOnActivation = true;
    // The names must be handed over before the dialog opens. Only TLayoutManager takes them;
    // another implementation works with the numbers alone.
    ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
    // A refused run is named in the box by its test name.
    if (auto* manager = dynamic_cast<TLayoutManager*>(&layouts))
        manager->SetAssignRuns(std::move(named));
    layouts.ShowAssignLayoutDialogForRuns(wells, true, numbers, this);
}

void TTestRunManagerController::SelectAll()
{
    if (m_view)
        m_view->SelectAllRows();
    UpdateCommandStates();
}

// Follows two key sequences at once, with one counter each for the keys matched so far. A key
// without Ctrl+Shift resets both.
void TTestRunManagerController::ServiceKey(QChar letter, bool ctrlShift)
{
    if (!ctrlShift) {
        m_hashKeys = m_inspectorKeys = 0;
        return;
    }
    const QChar key = letter.toUpper();
    // True when the key continues (or starts) the sequence.
    const auto step = [key](int& typed, const char* sequence) {
        const QLatin1String keys(sequence);
        // A wrong key may itself start the sequence anew. For a sequence ABC, the keys A, B, A
        // count 1, 2 and then 1 again, not 0.
        if (key == QLatin1Char(keys[typed]))
            ++typed;
        else
            typed = key == QLatin1Char(keys[0]) ? 1 : 0;
        return typed > 0;
    };
    // A key that advances the hash sequence clears the other counter and is not tried there; only
    // a key that does not fit goes on to the inspector sequence.
    if (step(m_hashKeys, HashServiceKeys))
        m_inspectorKeys = 0;
    else if (step(m_inspectorKeys, InspectorServiceKeys))
        m_hashKeys = 0;
    if (m_hashKeys == int(qstrlen(HashServiceKeys))) {
        // Reset before the call, so the next key starts from the beginning and the counter never
        // points past the sequence.
        m_hashKeys = 0;
        RecalculateHashValues();
    } else if (m_inspectorKeys == int(qstrlen(InspectorServiceKeys))) {
        m_inspectorKeys = 0;
        OpenInspector();
    }
}

void TTestRunManagerController::RecalculateHashValues()
{
    if (!m_runs)
        return;
    // The password is asked before the window becomes busy, so a refusal needs no clean-up. The
    // authorisation is also handed to the run manager with the call.
    const TServiceAuthorisation authorised = AuthoriseServiceFunction(
        TServicePassword::HashRecalculation, QStringLiteral("Enter password for this function:"));
    if (!authorised.Grants(TServicePassword::HashRecalculation))
        return;
    SetBusy(true);
    TProgressBoxPtr progress = ShowProgressMessage(QStringLiteral("Recalc hash values - please wait!"),
        QStringLiteral("Calculating hash values..."), 0, 100, false);
    m_runs->RecalcHashValues(authorised, progress.get());
    CloseProgressMessage(progress);
    EndCommand(true);
}

void TTestRunManagerController::OpenInspector()
{
    if (!m_runs || !CheckSelection(true))
        return;
    // Read before the password box, so the inspector opens on the run that was selected when the
    // function was called.
    const int32_t number = GetSelectedTestRun(0, nullptr, nullptr);
    const TServiceAuthorisation authorised = AuthoriseServiceFunction(
        TServicePassword::HashRecalculation, QStringLiteral("Enter password for this function:"));
    if (!authorised.Grants(TServicePassword::HashRecalculation) || number <= 0)
        return;
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    // The entry is written before the inspector opens, so the log names the run and the user
    // whatever happens in the window afterwards.
    if (ILogManager* log = GetLogManager())
        log->LogError(QStringLiteral("Data inspector opened on test run %1 by user %2")
                          .arg(number)
                          .arg(user ? user->Name : QString()),
            QStringLiteral("KIVO Service Function"), QStringLiteral("TOpenTestForm"));
    if (m_view)
        m_view->ShowDataInspector(number);
}

} // namespace kivo
