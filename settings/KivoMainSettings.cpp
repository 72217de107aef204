/*
 * Binds an opened test run to the settings manager: its chain, plate, ranges, workflow nodes and
 * the window's controls become named groups, where an apply function writes stored values into the
 * live object and a collect function reads them back. RegisterTestRunSettings sets the test-run
 * scope and registers most groups in a fixed order, since later groups need what earlier ones
 * restored. RegisterGroup adds the run number to test-run ids, which keeps the groups of several
 * open runs apart. Callbacks hold a chain id, a range id or a validity-checked pointer, and return
 * without effect when the object is gone. The scope must be set before registering, and closed or
 * emptied after the run is left.
 */
#include "settings/KivoMainSettings.h"

#include "settings/ChartSettingsForms.h"
#include "settings/SettingsFactory.h"
#include "settings/SettingsTextForms.h"
#include "settings/UserSettingsGroups.h"
#include "settings/layouts/LayoutContainer.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "core/users/UserManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "views/plate/PlateViewDefs.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

const QString kSender = QStringLiteral("TKivoFormSettings");
// These texts are the ids under which the groups are registered, with the run's suffix added in
// the test-run scope. Values stored under an id are found again by the same text, so a changed
// spelling would cut existing runs off from their values.
const QString kChainId = QStringLiteral("TProcessChain");
const QString kSpectrumId = QStringLiteral("TRawDataProcess");
const QString kPlateFormatsId = QStringLiteral("PlateNumberFormats");
const QString kWellScanId = QStringLiteral("WellScanningSettings");
const QString kZoomId = QStringLiteral("BMZoomValue");
const QString kContentFilterId = QStringLiteral("ContentFilterTree");
const QString kViewModesId = QStringLiteral("KivoForm");
const QString kActivePageId = QStringLiteral("WorkingPageControl");
const QString kTableFilterId = QStringLiteral("TTableViewController");
const QString kReplicatesOnce = QStringLiteral("Replicates only once");

// Asked anew for each use and possibly null. Callers test the pointer, or first obtain an id from
// TestRunGroupId, which is empty when there is no manager.
ISettingsManager* manager()
{
    return GetSettingsManager();
}

// Finds a chain by id, where -1 stands for the current one (see CurrentChain). An exception from
// the lookup counts as "no chain", so callbacks need to handle a single failure case, the null
// result. A chain of another class also gives null through the cast.
TProcessChain* chainById(int32_t chainId)
{
    IProcessManager* processes = GetProcessManager();
    IProcessChain* chain = nullptr;
    try {
        chain = processes ? processes->GetChain(chainId) : nullptr;
    } catch (const std::exception&) {
        chain = nullptr;
    }
    return dynamic_cast<TProcessChain*>(chain);
}

// The stricter lookup for most callbacks: a chain that exists but is not ready is treated as
// absent. The result holds for the moment only, so code that may load or rebuild the chain calls
// this again afterwards.
TProcessChain* readyChain(int32_t chainId)
{
    TProcessChain* chain = chainById(chainId);
    return IsChainReady(chain) ? chain : nullptr;
}

// Converts a stored value to the wanted type, with def as the fallback handed to the conversion.
QVariant as(const TSettingValue& v, TVarType type, const QVariant& def)
{
    return VarAsTypeDef(v.Value, type, def);
}

// A threshold as stored: the limit while its switch is on, else -1.
QVariant thresholdValue(bool on, double limit)
{
    // A switch that is on while its limit is NaN is stored as off too, so NaN never reaches the
    // document. The restore reads every value from 0 upwards as on: 250 comes back as a limit of
    // 250, -1 as a threshold switched off.
    if (on && !std::isnan(limit))
        return limit;
    return QVariant::fromValue<qint16>(-1);
}

// Bound for the well lists read from stored text. It looks at plate 0 and gives 0 when the chain,
// its plate manager or the plate is absent.
int32_t plateRows(const TProcessChain* chain)
{
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    return plate ? plate->RowCount() : 0;
}

int32_t plateCols(const TProcessChain* chain)
{
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    return plate ? plate->ColumnCount() : 0;
}

// Bound for stored scan points, 0 when the run has no such parameter.
int32_t scanMatrix(const TProcessChain* chain)
{
    int32_t matrix = 0;
    // Set back to 0 after a failed read, so that nothing the failed call may have left in the
    // variable is used as a dimension.
    if (chain && chain->GetParameters() && !chain->GetParameters()->GetIntValue(SP_ScanMatrixDim, 0, matrix))
        matrix = 0;
    return matrix;
}

} // namespace

// ---- ids

void AddTestRunIdSuffix(QString& id, const TIDString& scopeId)
{
    // The number alone goes into the suffix, not the user path of the scope id. "Range3" in run
    // 1205 becomes "Range3_1205".
    id += QLatin1Char('_') + scopeId.ID1;
}

void StripTestRunIdSuffix(QString& id)
{
    // Cuts at the last underscore, so underscores inside the id itself survive: "A_B_1205" gives
    // "A_B". Call it for ids that carry the suffix, as a plain "A_B" would be cut to "A".
    const qsizetype at = id.lastIndexOf(QLatin1Char('_'));
    if (at >= 0)
        id.truncate(at);
}

namespace {

// Joins the ancestors' captions in the order the node gives them, each followed by a colon and a
// blank: "A" and "B" give "A: B: ". A node without ancestors gets an empty prefix.
QString ancestorPrefix(const INodeSettings& node)
{
    QString prefix;
    for (const QString& caption : node.GetAncestorCaptions())
        prefix += caption + QStringLiteral(": ");
    return prefix;
}

} // namespace

// Builds the alternative id that is handed to the manager beside the node's own id. Registering
// and detaching must both use this function, or the two calls would name different ids for one
// node.
QString NodeOldId(const INodeSettings& node, const TIDString& scopeId)
{
    QString caption = node.GetNodeCaption();
    const qsizetype bracket = caption.indexOf(QLatin1Char('('));
    // The caption counts up to its first bracket, and a blank before the bracket stays. With
    // ancestor "A", caption "Mean (3)", path "P1" and run 1205 the result is "A: Mean : P1_1205".
    if (bracket >= 0)
        caption.truncate(bracket);
    // Nodes on the plate manager are told apart by their captions alone; the others get their
    // process path as well.
    if (!node.IsOnPlateManager())
        caption += QStringLiteral(": ") + node.GetProcessPath();
    QString id = ancestorPrefix(node) + caption;
    AddTestRunIdSuffix(id, scopeId);
    return id;
}

// The second old form, used when a node is removed: the full caption with its bracket, then the
// path without a separator. The node of the example above gives "A: Mean (3)P1_1205", so the two
// old forms cannot stand in for each other.
QString NodeRemoveOldId(const INodeSettings& node, const TIDString& scopeId)
{
    QString id = ancestorPrefix(node) + node.GetNodeCaption() + node.GetProcessPath();
    AddTestRunIdSuffix(id, scopeId);
    return id;
}

// ---- the registry

TKivoFormSettings::TKivoFormSettings()
{
    RegisterValidObject(this);
}

TKivoFormSettings::~TKivoFormSettings()
{
    // RegisterNodeSettings marked these nodes as valid objects; those not unregistered since then
    // lose the mark here.
    for (INodeSettings* node : m_nodes)
        UnregisterValidObject(node);
    UnregisterValidObject(this);
}

// Builds the scope id of a run from its trimmed number and the user's path. A blank number gives
// an empty id, which the methods here take as "no run". As the path is part of the id, the same
// number under another user's path is a different scope id; without a user it is empty.
TIDString TKivoFormSettings::TestRunId(const QString& testRunNo)
{
    const QString number = testRunNo.trimmed();
    if (number.isEmpty())
        return {};
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    return {number, user ? user->UserPath : QString()};
}

// Completes a group id with the suffix of the run in scope. The result is empty when there is no
// manager or no open run, so a caller that got a text may use manager() without testing it again.
QString TKivoFormSettings::TestRunGroupId(const QString& id) const
{
    ISettingsManager* settings = manager();
    const TIDString scopeId = settings ? settings->GetScopeId(stTestrun) : TIDString();
    if (scopeId.ID1.isEmpty())
        return {};
    QString full = id;
    AddTestRunIdSuffix(full, scopeId);
    return full;
}

// Ends the link between a group and its live object while its values are kept, in contrast to
// UnregisterSettingsObj, which is called where an object was deleted. Without an open run nothing
// happens.
void TKivoFormSettings::DetachTestRun(const QString& id)
{
    const QString full = TestRunGroupId(id);
    if (!full.isEmpty())
        manager()->DetachObject(full, QString());
}

// Not checked for readiness; RegisterTestRunSettings does that itself before it goes on.
TProcessChain* TKivoFormSettings::CurrentChain() const
{
    return chainById(-1);
}

// The common path for registering a group: it takes the scope's present id, completes the group id
// and turns the attribute names into descriptions that carry scope, scope id and the Stored mark.
// Without an owner this object stands as the owner; nodes and tables pass themselves.
bool TKivoFormSettings::RegisterGroup(TSettingsType scope, QString id, const QString& objectClass,
    const std::vector<TAttribute>& names, const TApplySettingsProc& apply, const TCollectSettingsProc& collect,
    const QString& altId, const void* owner)
{
    ISettingsManager* settings = manager();
    if (!settings)
        return false;
    const TIDString scopeId = settings->GetScopeId(scope);
    if (scope == stTestrun) {
        // Without an open run a test-run group has no place to be stored under, so nothing is
        // registered and the caller gets false.
        if (scopeId.ID1.isEmpty())
            return false;
        // Other scopes keep the plain id. Code that detaches a group must follow the same rule, as
        // UnregisterTableFilter does.
        AddTestRunIdSuffix(id, scopeId);
    }
    TSettingDescriptions descriptions;
    descriptions.reserve(names.size());
    for (const TAttribute& a : names)
        descriptions.push_back({QString::fromLatin1(a.Name), scope, scopeId, a.Stored});
    // A duplicate id is reported by the manager itself.
    settings->RegisterSettingsObj(owner ? owner : this, id, objectClass, apply, collect, descriptions, altId);
    // True says that the call reached the manager, not that the id was new.
    return true;
}

// Variant for names known only at run time. They should hold Latin-1 characters only, as they pass
// through toLatin1 and back.
bool TKivoFormSettings::RegisterNamedGroup(TSettingsType scope, const QString& id, const QString& objectClass,
    const QStringList& names, const TApplySettingsProc& apply, const TCollectSettingsProc& collect)
{
    // The attributes keep bare character pointers into these byte arrays. The list is therefore
    // complete before the first pointer is taken and lives until RegisterGroup has returned, which
    // copies the names into strings of its own.
    const std::vector<QByteArray> latin = [&] {
        std::vector<QByteArray> l;
        for (const QString& n : names)
            l.push_back(n.toLatin1());
        return l;
    }();
    std::vector<TAttribute> attributes;
    for (const QByteArray& n : latin)
        attributes.push_back({n.constData()});
    return RegisterGroup(scope, id, objectClass, attributes, apply, collect);
}

// ---- scopes

void TKivoFormSettings::SetUserScope(const QString& userName)
{
    // A user scope is identified by the name alone; the second part of the id stays empty, unlike
    // that of a test run.
    if (ISettingsManager* settings = manager())
        settings->SetScopeId(stZEPUser, {userName, QString()});
}

void TKivoFormSettings::SetTestRunScope(const QString& testRunNo)
{
    // Sets the scope and registers no groups. A blank number empties the scope, after which
    // RegisterGroup refuses test-run groups.
    if (ISettingsManager* settings = manager())
        settings->SetScopeId(stTestrun, TestRunId(testRunNo));
}

// Mode 1 closes without a question and with the last argument true, mode 2 without a question and
// with false, and any other value passes questionText on. False means the scope was not closed:
// its id stays set and the chart hook is not told.
bool TKivoFormSettings::CloseTestRunScope(uint8_t mode, const QString& questionText)
{
    ISettingsManager* settings = manager();
    if (!settings)
        return true;
    bool closed = true;
    // Read before closing, so that the test for an open run further down does not depend on what
    // CloseScope does to the scope id.
    const TIDString closing = settings->GetScopeId(stTestrun);
    // A user who may not save settings gets mode 2 whatever the caller asked for, and so is not
    // asked about changes that could not be kept.
    if (!UserMayChange(TRunChange::SettingsSave))
        mode = 2;
    if (mode == 1)
        closed = settings->CloseScope(stTestrun, QString(), true);
    else if (mode == 2)
        closed = settings->CloseScope(stTestrun, QString(), false); // no question: nothing is saved
    else
        closed = settings->CloseScope(stTestrun, questionText, false);
    if (closed) {
        // The hook is told before the scope id is emptied below, and only when a run was open at
        // all.
        if (m_chartHook && !closing.ID1.isEmpty())
            m_chartHook(TChartSettingsStep::Closed, {});
        settings->SetScopeId(stTestrun, TIDString());
    }
    return closed;
}

// Without a manager there is nothing to save, which counts as success so that a caller can go on
// closing.
bool TKivoFormSettings::CloseUserScope()
{
    ISettingsManager* settings = manager();
    return !settings || settings->CloseScope(stZEPUser, QString(), true);
}

// Closes the user, Windows-user and common scopes in this order and stops at the first that
// refuses; the scopes after it stay open. The test-run scope is not handled here:
// CloseTestRunScope has to deal with it.
bool TKivoFormSettings::SaveAndCloseAll()
{
    ISettingsManager* settings = manager();
    bool result = CloseUserScope();
    if (result && settings)
        result = settings->CloseScope(stWinUser, QString(), true);
    if (result && settings)
        result = settings->CloseScope(stCommon, QString(), true);
    return result;
}

void TKivoFormSettings::UnloadTestRunScope()
{
    if (ISettingsManager* settings = manager())
        settings->UnloadScope(stTestrun, settings->GetScopeId(stTestrun));
}

// Saves the run in scope without closing it. When there is no manager or the user may not save,
// the answer is true, since nothing was meant to be written and no failure is to be shown.
bool TKivoFormSettings::SaveTestRunSettings(const QString& historyText)
{
    ISettingsManager* settings = manager();
    // Whichever command asked: a user whose settings are not kept writes nothing.
    if (!settings || !UserMayChange(TRunChange::SettingsSave))
        return true;
    const TIDString id = settings->GetScopeId(stTestrun);
    bool isNumber = false;
    const int32_t number = id.ID1.toInt(&isNumber);
    // A layout is saved for a numeric run id only: "1205" qualifies, an empty or textual id skips
    // this step. It comes before the values are saved so that it is already part of the document
    // that is written.
    if (isNumber)
        settings->SaveTestrunLayoutIfChanged(number);
    return settings->SaveScopeValues(stTestrun, id, false, historyText);
}

// Saves as one step of a larger change and hands back a function that restores the loaded values
// if that change fails later. The undo pointer must not be null, and its target is left untouched
// when nothing is saved, so the caller should start with an empty function. The function keeps the
// manager's pointer and must run while the manager exists.
bool TKivoFormSettings::SaveTestRunSettingsInChange(int32_t testRunNo, std::function<void()>* undo)
{
    ISettingsManager* settings = manager();
    const TIDString id = settings ? settings->GetScopeId(stTestrun) : TIDString();
    // Only the run in scope is saved, and the comparison is between texts: 1205 matches "1205" but
    // not "01205". Any other run answers true without saving.
    if (!settings || id.ID1.isEmpty() || id.ID1 != QString::number(testRunNo)
        || !UserMayChange(TRunChange::SettingsSave))
        return true;
    // The layout goes into the document the save stores: a document read anew after an undo has it no more.
    *undo = [settings, kept = settings->KeepLoadedValues(stTestrun)] { settings->PutBackLoadedValues(kept); };
    // The undo function above already holds its copy of the loaded values. Taken after this call,
    // the copy could include the layout and the undo would not remove it.
    settings->SaveTestrunLayoutIfChanged(testRunNo);
    return settings->SaveScopeValues(stTestrun, id, false, QStringLiteral("no"));
}

// Runs a change made by the program, not by the user, and has the groups it altered accepted as
// they are. The change runs without a manager as well; then there is nothing to accept.
void TKivoFormSettings::ProgramViewChange(const std::function<void()>& change)
{
    ISettingsManager* settings = manager();
    // Groups already changed are remembered, so that the user's own edits go on counting. With A
    // changed before and A and B afterwards, B alone is accepted.
    const QStringList before = settings ? settings->ChangedObjects(stTestrun) : QStringList();
    change();
    if (!settings)
        return;
    for (const QString& id : settings->ChangedObjects(stTestrun))
        if (!before.contains(id))
            settings->AcceptObjectValues(stTestrun, id);
}

// Answers for any run, open or left. The run in scope can also be asked for its overall state; a
// run that was left is judged by the changed groups the manager kept for it.
bool TKivoFormSettings::RunHasUnsavedChanges(const QString& testRunNo, bool pageCounts)
{
    ISettingsManager* settings = manager();
    const TIDString id = TestRunId(testRunNo);
    if (!settings || id.ID1.isEmpty())
        return false;
    const bool current = settings->GetScopeId(stTestrun) == id;
    // A quick answer for the run in scope. For another run HasUnsavedChanges says nothing, as it
    // is asked about the scope and not about an id.
    if (current && !settings->HasUnsavedChanges(stTestrun))
        return false;
    QStringList changed = settings->KeptChangedObjects(stTestrun, id);
    // Changed, yet no group changed: the run's layout.
    if (current && changed.isEmpty())
        return true;
    // The page shown last can be left out of the count: when the active page group is the only one
    // changed, the answer is then false.
    if (!pageCounts) {
        QString page = kActivePageId;
        // Uses the id of the run asked about. TestRunGroupId would take the suffix of the run in
        // scope and miss the entry of any other run.
        AddTestRunIdSuffix(page, id);
        changed.removeAll(page);
    }
    return !changed.isEmpty();
}

void TKivoFormSettings::SaveLayoutAssignment(int32_t testRunNo)
{
    // The run is named by its number and need not be the one in scope.
    if (ISettingsManager* settings = manager())
        settings->SaveTestrunLayoutAssignment(stTestrun, TestRunId(QString::number(testRunNo)));
}

// Called when a run is left while its settings stay loaded. The chart hook comes first, then the
// groups of shared controls are detached, and last the manager collects the groups still attached.
// The scope id itself is not changed here.
void TKivoFormSettings::CollectTestRunSettings()
{
    ISettingsManager* settings = manager();
    if (!settings || settings->GetScopeId(stTestrun).ID1.isEmpty())
        return;
    // The charts are shared by all runs: the groups of the run left keep what its charts show now.
    if (m_chartHook)
        m_chartHook(TChartSettingsStep::Leave, {});
    // From here on, groups that read controls shared between the runs are detached. Left attached,
    // they would read the next run's table filter, legends, ticks, well-scan values and colours as
    // if these belonged to this run.
    DetachTestRun(kTableFilterId);
    for (const char* legend : {"StandardsCurveLegend", "SpectrumCurveLegend", "SignalCurveLegend"})
        DetachTestRun(QString::fromLatin1(legend));
    DetachTestRun(kContentFilterId);
    DetachTestRun(kWellScanId);
    DetachTestRun(QStringLiteral("Microplate.GradientValues"));
    settings->CollectScopeValues(stTestrun);
}

// Works for a run that is not in scope too. No value means that the request could not be made, for
// lack of a manager or a run number.
std::optional<QStringList> TKivoFormSettings::GetTestRunSettingsText(const QString& testRunNo)
{
    ISettingsManager* settings = manager();
    const TIDString id = TestRunId(testRunNo);
    if (!settings || id.ID1.isEmpty())
        return std::nullopt;
    return settings->GetSettingsDocumentLines(stTestrun, id);
}

// Without a manager or a run number the import counts as failed, whereas DeleteTestRunSettings
// answers true in that case.
bool TKivoFormSettings::SetTestRunSettingsText(const QString& testRunNo, const QString& text)
{
    ISettingsManager* settings = manager();
    const TIDString id = TestRunId(testRunNo);
    return settings && !id.ID1.isEmpty() && settings->ImportSettingsText(stTestrun, id, text);
}

// Nothing to delete counts as done, so a missing manager or a blank number gives true. Any flag
// other than 0 is passed on as true.
bool TKivoFormSettings::DeleteTestRunSettings(const QString& testRunNo, int flag)
{
    ISettingsManager* settings = manager();
    const TIDString id = TestRunId(testRunNo);
    return !settings || id.ID1.isEmpty() || settings->DeleteScopeSettings(stTestrun, id, flag != 0);
}

bool TKivoFormSettings::IsLayoutChanged()
{
    // The layout calls go straight to the factory's layout manager without a test, so the settings
    // factory must exist by then.
    return GetSettingsFactory()->GetLayoutManager().IsLayoutChanged();
}

void TKivoFormSettings::SaveLayoutToNode(pugi::xml_node root, bool history, bool allWells, bool force)
{
    GetSettingsFactory()->GetLayoutManager().SaveLayoutToNode(root, history, allWells, force);
}

bool TKivoFormSettings::ReadStoredPlateIDs(int32_t testRunNo, QStringList& ids)
{
    // The caller's ids go in as start values and are replaced only after a successful read; on
    // false the list stays as it was. The namespace prefix is needed because the plain name finds
    // this method instead of the free function.
    TSArray values(ids.begin(), ids.end());
    if (!kivo::ReadStoredPlateIDs(testRunNo, values))
        return false;
    ids = QStringList(values.begin(), values.end());
    return true;
}

// ---- the test run's registration

void TKivoFormSettings::SetViewState(TProcessChain* chain)
{
    // Copies the facts of the opened run into the program-wide state, which the registrations
    // after it and the views read. The chain must not be null. It has to run before the chart
    // context is built, as that takes IsKineticRun from here.
    TProgramState& state = ProgramState();
    const TParameterList* parameters = chain->GetParameters();
    bool advanced = false;
    if (parameters && parameters->GetBoolValue(SP_AdvancedMode, 0, advanced))
        state.CurrentAdvancedMode = advanced;
    else
        state.CurrentAdvancedMode = false;
    TMessTypID measType = MESSID_UNDEF;
    if (parameters && parameters->GetMessTypIdValue(SP_MeasTyp, 0, measType))
        state.CurrentMeasType = measType;
    int32_t cycles = 0;
    if (!parameters || !parameters->GetIntValue(SP_NoOfCycles, 0, cycles))
        cycles = 0;
    // One cycle is not a kinetic run, two or more are. A missing or unreadable count was set to 0
    // above and gives false.
    state.IsKineticRun = cycles > 1;
    int32_t wells = 0;
    if (parameters && parameters->GetIntValue(SP_NoOfWells, 0, wells))
        state.CurrentNoOfWells = wells;
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    // The time of the last cycle, with 5 standing in when the run is not kinetic, has no raw data
    // or offers no usable time.
    int32_t lastTime = 5;
    try {
        if (state.IsKineticRun && raw) {
            const auto* data
                = dynamic_cast<const TEvaluationCycleData*>(raw->GetDataCount() > 0 ? raw->GetData(0) : nullptr);
            // Cycles are counted from 0, so a run of 40 cycles reads number 39, and only if the
            // data holds that many. Otherwise the spectra's cycles are tried.
            const TCycle* last = data && data->CycleCount() >= cycles ? data->GetCycle(cycles - 1) : nullptr;
            // The tests for a finite time below 1e9 keep the conversion to a 32-bit integer in
            // range. A time of 118.6 is kept as 119.
            if (last && std::isfinite(last->Time()) && std::abs(last->Time()) < 1e9)
                lastTime = int32_t(std::nearbyint(last->Time()));
            else if (const TSpectraDataGroup* spectra = raw->Spectra(); spectra && spectra->CycleCount() > 0) {
                // A spectra run keeps its cycles with the spectra.
                const TCycle* cycle = spectra->GetCycle(spectra->CycleCount() - 1);
                const double time = cycle ? cycle->Time() : std::numeric_limits<double>::quiet_NaN();
                lastTime = std::isfinite(time) && std::abs(time) < 1e9 ? int32_t(std::nearbyint(time)) : 5;
            }
        }
    } catch (const std::exception&) {
        // the value reached so far stands
    }
    state.CurrentKineticTime = lastTime;
    state.CurrentUsesInjectors = chain->UsesInjectors();
    // Spectra count as present as soon as the raw data has a spectra object, whatever the number
    // of its cycles.
    state.HasSpectra = raw && raw->Spectra();
    BlankCorrectedSpectraAvailable = raw && raw->BlankCorrectedSpectra();
    SetViewStateFromProcess(raw ? raw->GetSpectrumKineticCalcCount() : 0);
    // The comment is locked while the run is signed and unlocked otherwise, so the state is set
    // anew for each run that is registered.
    if (parameters)
        if (TParameter* comment = parameters->GetParameter(SP_Comment))
            comment->SetReadOnly(TestRunSigned.load());
    // Plate mode counts cycles; a run measured well by well, or without the mode, counts intervals.
    TMessMode mode = mmUnknown;
    SetCycleMode(parameters && parameters->GetMessModeValue(SP_MessMode, 0, mode) && mode == mmPlatemode);
    // The selection boxes are filled here, well before the view mode group restores an item index
    // into them; an index set into an empty box would have no item to select.
    if (IKivoFormHost* host = GetKivoFormHost()) {
        host->SetTableFilterEnabled(false);
        host->FillSpectrumSelection();
    }
}

// Opens the scope and registers the run's groups. The order matters: the program state first, then
// spectra and chain, which may create processes, then the nodes made from them, then the controls
// that show them. The active page is not part of it and has its own call. With keepRowMode the
// caller's row mode stays in force throughout.
void TKivoFormSettings::RegisterTestRunSettings(const QString& testRunNo, bool keepRowMode)
{
    ISettingsManager* settings = manager();
    const TIDString id = TestRunId(testRunNo);
    if (!settings || id.ID1.isEmpty())
        return;
    // Must come before any registration, as RegisterGroup reads the scope id from the manager. It
    // also stays set when the chain turns out not to be ready and the method ends early.
    settings->SetScopeId(stTestrun, id);
    TProcessChain* chain = CurrentChain();
    if (!IsChainReady(chain))
        return;
    IKivoFormHost* host = GetKivoFormHost();
    int32_t rowMode = 0;
    // The row mode is switched for the time in which the chain group may create nodes and is put
    // back right after it. RestoreChainText switches to mode 1 for its own rebuild and returns to
    // the mode it found, which is the 2 set here.
    if (host && !keepRowMode) {
        rowMode = host->GetRowAssignMode();
        host->SetRowAssignMode(2);
    }
    // Fills the program state that the chart context and the spectra test below read.
    SetViewState(chain);
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    // The spectra keep their cycle list also when they were measured once: a single-cycle spectrum run keeps its
    // spectrum chart's groups too.
    TChartSettingsContext context {
        chain, ProgramState().IsKineticRun, raw && raw->Spectra() && raw->Spectra()->CycleCount() > 0};
    if (m_chartHook)
        m_chartHook(TChartSettingsStep::Comments, context);
    // Ahead of the chain group, so that the stored wavelengths have their turn before the chain's
    // calculations are loaded.
    if (ProgramState().HasSpectra)
        RegisterSpectrumSettings(chain);
    RegisterProcessChain(chain);
    if (host && !keepRowMode)
        host->SetRowAssignMode(rowMode);
    // After the chain group, because the calculations it loads bring the nodes that are to be
    // registered here.
    if (host)
        host->SetNodeSettingsRegistered(true);
    RegisterPlateNumberFormats(chain);
    // Runs without well scans do not get the group, so their settings do not gain well-scan
    // values.
    if (chain->IsWellScanRun())
        RegisterWellScanSettings(chain);
    RegisterPlateColors(chain);
    RegisterZoomSettings();
    RegisterContentFilterSettings();
    // The charts' own groups are registered when chain, nodes and plate are settled; the last hook
    // step follows the view modes, so the charts are activated with the restored view.
    if (m_chartHook)
        m_chartHook(TChartSettingsStep::Groups, context);
    RegisterViewModeSettings();
    if (m_chartHook)
        m_chartHook(TChartSettingsStep::Activate, context);
}

// ---- the process chain

void TKivoFormSettings::RegisterProcessChain(TProcessChain* chain)
{
    // The callbacks keep the id, not the pointer: they may be called long after this registration,
    // when the chain has been freed.
    const int32_t chainId = chain->GetChainID();
    auto apply = [this, chainId](const TSVArray& values) {
        for (const TSettingValue& v : values) {
            // Looked up again for each value, since loading the stored chain text may replace or
            // close the chain. If it is gone, the remaining values are dropped.
            TProcessChain* c = readyChain(chainId);
            if (!c)
                return;
            if (v.Name == QLatin1String("InaktiveWells")) {
                // The plate's size bounds the list, and entries that do not fit are reported and
                // left out. An empty list changes nothing, so wells already excluded stay so.
                const TReadList<TCell> cells = ReadCellList(StoredString(v, {}), plateRows(c), plateCols(c));
                ReportSkippedEntries(cells, kChainId, v.Name);
                if (!cells.Items.empty() && c->GetRawDataProcess())
                    c->GetRawDataProcess()->SetWellsExcluded(cells.Items, false);
            } else if (v.Name == QLatin1String("BasedOnTemplate")) {
                c->SetBasedOnTemplate(StoredString(v, {}));
            } else if (v.Name == QLatin1String("NumRanges")) {
                RestoreNumRanges(chainId, v.Value);
            } else if (v.Name == QLatin1String("SettingString")) {
                RestoreChainText(chainId, StoredString(v, {}));
            } else if (v.Name == QLatin1String("Comments")) {
                const QString comment = StoredString(v, {});
                // The setter is called for a different text only, so restoring the comment the
                // chain already has does not count as setting it.
                if (comment != c->Comment())
                    c->SetComment(comment);
            } else if (v.Name == QLatin1String("PrintSettings")) {
                const QString text = StoredString(v, {});
                if (!text.isEmpty())
                    c->LoadPrintSettings(text);
            }
        }
    };
    auto collect = [chainId](TSVArray& values) {
        TProcessChain* c = readyChain(chainId);
        if (!c)
            return;
        for (TSettingValue& v : values) {
            if (v.Name == QLatin1String("InaktiveWells")) {
                v.Value
                    = CellListText(c->GetRawDataProcess() ? c->GetRawDataProcess()->GetInactiveWells() : TCellArray());
            } else if (v.Name == QLatin1String("BasedOnTemplate")) {
                v.Value = c->BasedOnTemplate();
            } else if (v.Name == QLatin1String("NumRanges")) {
                // The same count that RestoreNumRanges compares with; the two must stay alike or a
                // restore would add too many or too few ranges.
                v.Value = int32_t(c->Ranges().GetRangeCount(false));
            } else if (v.Name == QLatin1String("SettingString")) {
                QString text;
                // When the chain cannot be written as text, the value handed in stays, so a failed
                // save does not wipe the stored chain. Carriage returns are removed: a line end of
                // CR and LF is stored as LF alone.
                if (c->SaveProcessChainToText(false, text))
                    v.Value = text.remove(QLatin1Char('\r'));
            } else if (v.Name == QLatin1String("Comments")) {
                v.Value = c->Comment();
            } else if (v.Name == QLatin1String("PrintSettings")) {
                v.Value = c->SavePrintSettings().remove(QLatin1Char('\r'));
            }
        }
    };
    RegisterGroup(stTestrun, kChainId, kChainId,
        {{"InaktiveWells"}, {"BasedOnTemplate"}, {"NumRanges"}, {"SettingString"}, {"Comments"}, {"PrintSettings"}},
        apply, collect);
    // Ranges made before the scope opened take part even when no "NumRanges" was handed back (no stored value,
    // no default); registering one twice changes nothing.
    for (int i = 0; i < chain->Ranges().Count(); ++i)
        if (TRange* range = chain->Ranges().GetItem(i); range && !range->IsBaseline())
            RegisterRangeSettings(range);
}

// Adds the ranges missing from the stored number and then registers all that are not baselines, so
// that their own groups can restore the bounds. Surplus ranges are not removed.
void TKivoFormSettings::RestoreNumRanges(int32_t chainId, const QVariant& value)
{
    TProcessChain* chain = readyChain(chainId);
    if (!chain)
        return;
    // A value that cannot be read counts as 1.
    const int32_t wanted = VarAsTypeDef(value, varInteger, 1).toInt();
    const int32_t present = chain->Ranges().GetRangeCount(false);
    // The limit guards against a damaged number creating ranges without end. The number is refused
    // as a whole, not cut to the limit; the ranges already present are still registered below.
    if (wanted > MaxStoredRanges) {
        ReportHandledError(kSender,
            QStringLiteral("Settings %1.NumRanges: %2 ranges refused (at most %3)")
                .arg(kChainId)
                .arg(wanted)
                .arg(MaxStoredRanges),
            HandledKind(), QStringLiteral("The stored number of ranges (%1) is too large and was ignored.").arg(wanted),
            QStringLiteral("TKivoFormSettings.Restore"), false);
    } else if (wanted - 1 >= present) {
        // With 3 wanted and 1 present the loop runs for 1 and 2 and adds two ranges. With 1 wanted
        // and 1 present the condition above fails and nothing is added.
        for (int32_t i = present; i < wanted; ++i)
            chain->AddFullCycleRange(); // each registers itself
    }
    for (int i = 0; i < chain->Ranges().Count(); ++i)
        if (TRange* range = chain->Ranges().GetItem(i); range && !range->IsBaseline())
            RegisterRangeSettings(range);
}

// Loads the stored calculations into a freshly opened chain, then brings the workflow tree and the
// result pages into line with them.
void TKivoFormSettings::RestoreChainText(int32_t chainId, const QString& text)
{
    TProcessChain* chain = readyChain(chainId);
    // Only right after opening: a chain with calculations keeps them.
    if (!chain || chain->GetProcessCount() != 1 || text.isEmpty())
        return;
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    // Taken before loading: a different count afterwards shows that the text brought spectral
    // calculations, for which single nodes are not added but the tree is built anew.
    const int spectralBefore = raw ? raw->GetSpectrumKineticCalcCount() : 0;
    chain->LoadProcessChainFromText(text, true);
    // Loading may change the chain's state, so it is looked up again before it is used further.
    chain = readyChain(chainId);
    if (!chain)
        return;
    IKivoFormHost* host = GetKivoFormHost();
    raw = chain->GetRawDataProcess();
    bool rebuilt = false;
    if (raw && raw->GetSpectrumKineticCalcCount() != spectralBefore) {
        SetViewStateFromProcess(raw->GetSpectrumKineticCalcCount());
        if (host) {
            const int32_t mode = host->GetRowAssignMode();
            // The rebuild runs in row mode 1 and with the new-node flag set, which makes the new
            // nodes register and apply their stored settings. Both are put back afterwards, the
            // flag first; left set, it would also affect nodes made later for other reasons.
            host->SetRowAssignMode(1);
            host->SetNewNodeFlag(true);
            host->RebuildTestRunTree(true);
            host->SetNewNodeFlag(false);
            host->InvalidatePlateCache();
            host->SetRowAssignMode(mode);
            rebuilt = true;
        }
    }
    // Starts at 1, as process 0 was there before the load: the chain had exactly one process then.
    for (int i = 1; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        if (!process)
            continue;
        // A rebuilt tree already contains the processes; adding them again would show them twice.
        // Without a host no nodes are made, yet the loop still runs.
        if (host && !rebuilt)
            host->AddProcessNode(process);
        // The result pages are brought up to date for the kinds of process that have one.
        // Calculations with a range of their own get a warning handler instead.
        switch (process->GetProcessType()) {
        case tpStandardsCalculation:
            if (host)
                host->UpdateStandardsPage();
            break;
        case tpEnzymKinetic:
            if (host)
                host->UpdateEnzymKinPage();
            break;
        case tpKineticCurveFit:
            if (host)
                host->KineticFitResultsCreated(process);
            break;
        case tpKineticCalculation:
        case tpSmoothCurve:
        case tpCorrections:
            // The handler asks for the host when it is called, not when it is set, because the
            // range may still exist when the window's controller has gone.
            if (TRange* range = process->OwnRange(); range && host)
                range->OnBaselineOverlap = [](TRange*) {
                    if (IKivoFormHost* h = GetKivoFormHost())
                        h->WarnRangeOverlapsBaseline();
                };
            break;
        default:
            break;
        }
    }
}

// ---- spectra, plate formats, well scans, zoom, content filter

void TKivoFormSettings::RegisterSpectrumSettings(TProcessChain* chain)
{
    // Keeps the wavelengths for which kinetic curves were made from the spectra. Both callbacks do
    // nothing while the spectrum chart is not active, so the stored list is then passed on
    // unchanged.
    const int32_t chainId = chain->GetChainID();
    auto apply = [this, chainId](const TSVArray& values) {
        TProcessChain* c = readyChain(chainId);
        auto* raw = c ? dynamic_cast<TRawDataProcess*>(c->GetRawDataProcess()) : nullptr;
        if (!raw || !SpectrumChartActive())
            return;
        for (const TSettingValue& v : values) {
            if (v.Name != QLatin1String("ChreatedChromatics"))
                continue;
            // Noted for the whole list, so that the tree is rebuilt once after the last wavelength
            // and not once for each.
            bool added = false;
            for (const QString& entry : ReadValueList(StoredString(v, {}))) {
                // An entry that is not a number gives NaN and is skipped. A negative result of the
                // adding call means that this entry added nothing.
                const double wavelength = StrToValue(entry);
                if (!std::isnan(wavelength) && raw->AddSpectrumWavelength(wavelength) >= 0)
                    added = true;
            }
            if (added)
                if (IKivoFormHost* host = GetKivoFormHost())
                    host->RebuildTestRunTree(false);
        }
    };
    auto collect = [this, chainId](TSVArray& values) {
        TProcessChain* c = readyChain(chainId);
        TEvaluationProcess* raw = c ? c->GetRawDataProcess() : nullptr;
        if (!raw || !SpectrumChartActive())
            return;
        for (TSettingValue& v : values)
            if (v.Name == QLatin1String("ChreatedChromatics")) {
                QStringList texts;
                for (const auto& entry : raw->GetChromaticFilterTexts(QString()))
                    texts.append(entry.first);
                v.Value = ValueListText(texts);
            }
    };
    RegisterGroup(stTestrun, kSpectrumId, QStringLiteral("SpectrumSettings"), {{"ChreatedChromatics"}}, apply, collect);
}

void TKivoFormSettings::RegisterPlateNumberFormats(TProcessChain* chain)
{
    const int32_t chainId = chain->GetChainID();
    // The order of these endings must match the order of the formats in the array below: 0
    // dilution, 1 concentration, 2 volume. "FormatNumDigitsCon" thus reaches the digits of the
    // concentration format.
    static const char* const suffixes[] = {"Dil", "Con", "Vol"};
    auto formats = [](TPlate* plate) {
        return std::array<TNumberFormatRec*, 3> {
            &plate->DilutionFormat, &plate->ConcentrationFormat, &plate->VolumeFormat};
    };
    // Asks for the chain without the readiness test, since the formats belong to the plate and
    // need no finished calculations.
    auto plateOf = [](int32_t id) -> TPlate* {
        TProcessChain* c = chainById(id);
        return c && c->PlateManager() ? c->PlateManager()->GetPlate(0) : nullptr;
    };
    auto apply = [=](const TSVArray& values) {
        TPlate* plate = plateOf(chainId);
        if (!plate)
            return;
        auto targets = formats(plate);
        // Changes go into copies that start from the present formats, so a name missing from the
        // values keeps its setting. The plate receives the three formats together at the end.
        std::array<TNumberFormatRec, 3> copy {*targets[0], *targets[1], *targets[2]};
        for (const TSettingValue& v : values)
            for (int f = 0; f < 3; ++f) {
                const QString s = QLatin1String(suffixes[f]);
                if (v.Name == QStringLiteral("FormatUserDef") + s)
                    copy[size_t(f)].Explicit = StoredBool(v, false);
                else if (v.Name == QStringLiteral("FormatNumDigits") + s)
                    copy[size_t(f)].Digits = StoredInt(v, 0);
                else if (v.Name == QStringLiteral("FormatType") + s)
                    copy[size_t(f)].Format = NumberFormatFromName(StoredString(v, QStringLiteral("tnGeneral")));
                else if (v.Name == QStringLiteral("FormatFixDigits") + s)
                    copy[size_t(f)].Fixed = StoredBool(v, false);
            }
        // Written back even if no value was named; the copies then equal what the plate already
        // has.
        for (int f = 0; f < 3; ++f)
            *targets[size_t(f)] = copy[size_t(f)];
    };
    auto collect = [=](TSVArray& values) {
        TPlate* plate = plateOf(chainId);
        if (!plate)
            return;
        auto targets = formats(plate);
        for (TSettingValue& v : values)
            for (int f = 0; f < 3; ++f) {
                const QString s = QLatin1String(suffixes[f]);
                const TNumberFormatRec& r = *targets[size_t(f)];
                if (v.Name == QStringLiteral("FormatUserDef") + s)
                    v.Value = r.Explicit;
                else if (v.Name == QStringLiteral("FormatNumDigits") + s)
                    v.Value = r.Digits;
                else if (v.Name == QStringLiteral("FormatType") + s)
                    v.Value = QString::fromLatin1(TNumberFormatNames[r.Format]);
                else if (v.Name == QStringLiteral("FormatFixDigits") + s)
                    v.Value = r.Fixed;
            }
    };
    RegisterGroup(stTestrun, kPlateFormatsId, QStringLiteral("PlateNumberFormatSettings"),
        {{"FormatUserDefDil"}, {"FormatNumDigitsDil"}, {"FormatTypeDil"}, {"FormatFixDigitsDil"}, {"FormatUserDefCon"},
            {"FormatNumDigitsCon"}, {"FormatTypeCon"}, {"FormatFixDigitsCon"}, {"FormatUserDefVol"},
            {"FormatNumDigitsVol"}, {"FormatTypeVol"}, {"FormatFixDigitsVol"}},
        apply, collect);
}

void TKivoFormSettings::RegisterWellScanSettings(TProcessChain* chain)
{
    // The group reads and writes the window's workflow controller through the host. The chain is
    // needed only for the excluded scan points, which refer to its plate and raw data.
    const int32_t chainId = chain->GetChainID();
    auto apply = [chainId](const TSVArray& values) {
        IKivoFormHost* host = GetKivoFormHost();
        if (!host)
            return;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const TSettingValue& v : values) {
            if (v.Name == QLatin1String("UserDefWellSize")) {
                host->SetWellBorder(StoredDouble(v, 10000));
            } else if (v.Name.startsWith(QLatin1String("WellscanThreshold"))) {
                // Each value reads the present record and writes it back whole: the order of the values counts.
                TWellScanState t = host->GetWellScanState();
                // An unreadable value falls back to a negative number and so means off; 0 is a
                // valid limit and means on.
                const double value = StoredDouble(v, -10000);
                const bool on = value >= 0;
                if (v.Name == QLatin1String("WellscanThresholdBelow")) {
                    t.Below = on ? value : nan;
                    t.UseBelow = on;
                } else if (v.Name == QLatin1String("WellscanThresholdAbove")) {
                    t.Above = on ? value : nan;
                    t.UseAbove = on;
                } else if (v.Name == QLatin1String("WellscanThresholdBetweenStart")) {
                    t.BetweenStart = on ? value : nan;
                    t.UseBetween = on;
                } else if (v.Name == QLatin1String("WellscanThresholdBetweenStop")) {
                    // The stop counts only if the start before it was on, so the start has to come
                    // first. Start 100 and stop 400 give a window from 100 to 400; start -1 and
                    // stop 400 leave it off; start 100 and stop -1 switch it off again.
                    if (on && t.UseBetween) {
                        t.BetweenStop = value;
                    } else {
                        t.BetweenStop = nan;
                        t.UseBetween = false;
                    }
                } else {
                    // An unknown name with this beginning must not reach the setter below.
                    continue;
                }
                host->SetWellScanThresholds(t);
            } else if (v.Name == QLatin1String("UnusedScanPoints")) {
                TProcessChain* c = readyChain(chainId);
                if (!c)
                    continue;
                const TReadList<TWellScanSetting> points
                    = ReadScanPoints(StoredString(v, {}), plateRows(c), plateCols(c), scanMatrix(c));
                ReportSkippedEntries(points, kWellScanId, v.Name);
                // An empty list is not passed on, so points already excluded remain so.
                if (!points.Items.empty())
                    host->ApplyExcludedScanPoints(c->GetRawDataProcess(), points.Items);
            } else if (v.Name == QLatin1String("WellscanCalculationMethod")) {
                // Clamped before the narrowing to a byte: 300 becomes 255 instead of wrapping
                // round to 44.
                host->SetWellScanMethod(uint8_t(std::clamp(StoredInt(v, 0), 0, 255)));
            }
        }
        // Called once when all values are in, not per threshold. Setting the present border again
        // afterwards triggers the recalculation that goes with it, now with the restored
        // thresholds and method.
        host->WellThresholdsChanged();
        host->SetWellBorder(host->GetWellScanState().WellBorder);
    };
    auto collect = [chainId](TSVArray& values) {
        IKivoFormHost* host = GetKivoFormHost();
        if (!host)
            return;
        // One snapshot serves all values, so the thresholds stored together belong together. The
        // one switch for the window between two limits governs both its ends.
        const TWellScanState t = host->GetWellScanState();
        for (TSettingValue& v : values) {
            if (v.Name == QLatin1String("UserDefWellSize"))
                v.Value = t.WellBorder;
            else if (v.Name == QLatin1String("WellscanThresholdBelow"))
                v.Value = thresholdValue(t.UseBelow, t.Below);
            else if (v.Name == QLatin1String("WellscanThresholdAbove"))
                v.Value = thresholdValue(t.UseAbove, t.Above);
            else if (v.Name == QLatin1String("WellscanThresholdBetweenStart"))
                v.Value = thresholdValue(t.UseBetween, t.BetweenStart);
            else if (v.Name == QLatin1String("WellscanThresholdBetweenStop"))
                v.Value = thresholdValue(t.UseBetween, t.BetweenStop);
            else if (v.Name == QLatin1String("WellscanCalculationMethod"))
                v.Value = QVariant::fromValue<quint8>(t.Method);
            else if (v.Name == QLatin1String("UnusedScanPoints"))
                if (TProcessChain* c = readyChain(chainId))
                    v.Value = ScanPointsText(host->GetExcludedScanPoints(c->GetRawDataProcess()));
        }
    };
    RegisterGroup(stTestrun, kWellScanId, kWellScanId,
        {{"UserDefWellSize"}, {"WellscanThresholdBelow"}, {"WellscanThresholdAbove"}, {"WellscanThresholdBetweenStart"},
            {"WellscanThresholdBetweenStop"}, {"UnusedScanPoints"}, {"WellscanCalculationMethod"}},
        apply, collect);
}

void TKivoFormSettings::RegisterPlateColors(TProcessChain* chain)
{
    // The record goes back whole. A run the window does not know yet starts from the defaults fitted to its own raw
    // data, not from the colours of the run shown before; stored values then replace them.
    using C = TPlateColorSettings;
    const QString groupId = QStringLiteral("Microplate.GradientValues");
    IKivoFormHost* owner = GetKivoFormHost();
    const TEvaluationProcess* raw = chain->GetRawDataProcess();
    if (owner && raw && !manager()->IsObjectRegistered(TestRunGroupId(groupId), {})) {
        C fresh;
        FitColorSettingsToRange(fresh, raw->GetMinValue(false), raw->GetMaxValue(false));
        owner->SetPlateColorSettings(fresh);
    }
    // Tables that pair a stored name with a field of the record, so that apply and collect share
    // one list. A new colour or number needs an entry here and its name in the registration at the
    // end.
    struct Colour {
        const char* Name;
        quint32 C::*Field;
    };
    struct Number {
        const char* Name;
        double C::*Field;
    };
    // Static, so that the callbacks below can use the tables without capturing them and long after
    // this method has returned.
    static const Colour colours[] = {{"StartColorG", &C::StartColorG}, {"EndColorG", &C::EndColorG},
        {"UpperColor3", &C::UpperColor3}, {"MidColor3", &C::MidColor3}, {"LowerColor3", &C::LowerColor3},
        {"UpperColor2", &C::UpperColor2}, {"LowerColor2", &C::LowerColor2}};
    static const Number numbers[] = {{"StartValG", &C::StartValG}, {"EndValG", &C::EndValG},
        {"Threshold2", &C::Threshold2}, {"UpperBound3", &C::UpperBound3}, {"LowerBound3", &C::LowerBound3}};
    auto apply = [](const TSVArray& values) {
        IKivoFormHost* host = GetKivoFormHost();
        if (!host)
            return;
        // Starts from the record in use, so fields without a stored value keep their present
        // setting, which is also the fallback for values that cannot be read.
        C record = host->GetPlateColorSettings();
        for (const TSettingValue& v : values) {
            if (v.Name == QLatin1String("Mode"))
                record.Mode = uint8_t(std::clamp(StoredInt(v, record.Mode), 0, 2));
            else if (v.Name == QLatin1String("RainbowG"))
                record.RainbowG = StoredBool(v, record.RainbowG);
            else if (v.Name == QLatin1String("AutoScaleG"))
                record.AutoScaleG = StoredBool(v, record.AutoScaleG);
            else if (v.Name == QLatin1String("ShowValues"))
                record.ShowValues = uint8_t(std::clamp(StoredInt(v, record.ShowValues), 0, 255));
            for (const Colour& c : colours)
                if (v.Name == QLatin1String(c.Name))
                    record.*c.Field = as(v, varLongWord, record.*c.Field).toUInt();
            for (const Number& n : numbers)
                if (v.Name == QLatin1String(n.Name))
                    record.*n.Field = StoredDouble(v, record.*n.Field);
        }
        // A record that did not change is not handed back, which spares the host a needless setter
        // call.
        if (!(record == host->GetPlateColorSettings()))
            host->SetPlateColorSettings(record);
    };
    auto collect = [](TSVArray& values) {
        IKivoFormHost* host = GetKivoFormHost();
        if (!host)
            return;
        const C record = host->GetPlateColorSettings();
        for (TSettingValue& v : values) {
            if (v.Name == QLatin1String("Mode"))
                v.Value = QVariant::fromValue<quint8>(record.Mode);
            else if (v.Name == QLatin1String("RainbowG"))
                v.Value = record.RainbowG;
            else if (v.Name == QLatin1String("AutoScaleG"))
                v.Value = record.AutoScaleG;
            else if (v.Name == QLatin1String("ShowValues"))
                v.Value = QVariant::fromValue<qint16>(record.ShowValues);
            // Colours are stored as signed integers: 0xFF000000 is written as -16777216. The
            // restore asks for an unsigned type again.
            for (const Colour& c : colours)
                if (v.Name == QLatin1String(c.Name))
                    v.Value = int32_t(record.*c.Field);
            for (const Number& n : numbers) {
                // Under autoscale the gradient's ends follow the node shown, which changes nothing of the run: the
                // value handed in (the one loaded, or kept when the run was left) stands.
                const bool followsNode = n.Field == &C::StartValG || n.Field == &C::EndValG;
                // With autoscale on, a loaded start of 0.2 stays 0.2 although the node shown now
                // begins at 0.7. The 0.7 is written when no value was handed in or autoscale is
                // off.
                if (v.Name == QLatin1String(n.Name) && !(record.AutoScaleG && followsNode && v.Value.isValid()))
                    v.Value = record.*n.Field;
            }
        }
    };
    RegisterGroup(stTestrun, groupId, QStringLiteral("TGradientValues"),
        {{"Mode"}, {"StartColorG"}, {"EndColorG"}, {"RainbowG"}, {"StartValG"}, {"EndValG"}, {"Threshold2"},
            {"ShowValues"}, {"AutoScaleG"}, {"UpperColor3"}, {"MidColor3"}, {"LowerColor3"}, {"UpperBound3"},
            {"LowerBound3"}, {"UpperColor2"}, {"LowerColor2"}},
        apply, collect);
}

void TKivoFormSettings::RegisterZoomSettings()
{
    // The zoom is kept as the text of its edit, per cent sign included, and an unreadable value
    // shows 100%.
    auto apply = [](const TSVArray& values) {
        if (IKivoFormHost* host = GetKivoFormHost())
            for (const TSettingValue& v : values)
                if (v.Name == QLatin1String("Text"))
                    host->SetZoomText(StoredString(v, QStringLiteral("100%")));
    };
    auto collect = [](TSVArray& values) {
        if (IKivoFormHost* host = GetKivoFormHost())
            for (TSettingValue& v : values)
                if (v.Name == QLatin1String("Text"))
                    v.Value = host->GetZoomText();
    };
    RegisterGroup(stTestrun, kZoomId, QStringLiteral("ZoomValue"), {{"Text"}}, apply, collect);
}

void TKivoFormSettings::RegisterContentFilterSettings()
{
    auto apply = [](const TSVArray& values) {
        IKivoFormHost* host = GetKivoFormHost();
        // Takes the current chain, not one fixed at registration, because the filter tree shows
        // the current run. Its plate bounds the list of wells.
        TProcessChain* chain = readyChain(-1);
        if (!host || !chain)
            return;
        for (const TSettingValue& v : values)
            if (v.Name == QLatin1String("SelectedWells")) {
                const TReadList<TCell> cells = ReadCellList(StoredString(v, {}), plateRows(chain), plateCols(chain));
                ReportSkippedEntries(cells, kContentFilterId, v.Name);
                // The ticks choose the curves, so they are set for kinetic or spectra runs only;
                // skipped entries are reported for other runs as well. An empty list is passed on
                // too, unlike that of the inactive wells.
                if (ProgramState().IsKineticRun || ProgramState().HasSpectra)
                    host->CheckFilterWells(cells.Items);
            }
    };
    auto collect = [](TSVArray& values) {
        if (IKivoFormHost* host = GetKivoFormHost())
            for (TSettingValue& v : values)
                if (v.Name == QLatin1String("SelectedWells"))
                    v.Value = CellListText(host->GetCheckedFilterWells());
    };
    RegisterGroup(stTestrun, kContentFilterId, kContentFilterId, {{"SelectedWells"}}, apply, collect);
}

void TKivoFormSettings::UnregisterContentFilter()
{
    DetachTestRun(kContentFilterId);
}

// ---- view modes

void RestoreViewModeValues(const TSVArray& values)
{
    // Restores the view controls value by value in the order given. Setting a control and running
    // its handler are often separate host calls, and the handler comes second so that it finds the
    // new value.
    IKivoFormHost* host = GetKivoFormHost();
    if (!host)
        return;
    // Taken once and used for the number of spectrum intervals only. The interval checks are read
    // anew further down, as values before them may have altered the box.
    const TViewModeControls now = host->GetViewModeControls();
    for (const TSettingValue& v : values) {
        const QString& n = v.Name;
        if (n == QLatin1String("FViewMode")) {
            host->SetViewMode(StoredInt(v, 0));
            host->ChangeViewClick();
        } else if (n == QLatin1String("CycleNr")) {
            host->SetCycleNumbers(false, StoredInt(v, 0));
        } else if (n == QLatin1String("TCycleNr")) {
            host->SetCycleNumbers(true, StoredInt(v, 0));
        } else if (n == QLatin1String("AllCycles")) {
            host->SetAllCycles(StoredBool(v, false));
        } else if (n == QLatin1String("TAllCycles")) {
            // Item 0 of the box is stored by itself and the items from 1 on as a second value.
            // Each branch changes its own part of the present checks, so neither wipes out what
            // the other restored. An empty box is left alone.
            std::vector<bool> checks = host->GetViewModeControls().IntervalGroup;
            if (!checks.empty()) {
                checks[0] = StoredBool(v, false);
                host->SetIntervalGroupChecks(checks, false);
            }
        } else if (n == QLatin1String("TCyclesGroups")) {
            std::vector<bool> checks = host->GetViewModeControls().IntervalGroup;
            if (checks.size() > 1) {
                // Reads one check fewer than the box has items: with 5 items, 4 checks go to the
                // items 1 to 4. The copy relies on the list being no longer than the number asked
                // for.
                const std::vector<bool> read = ReadChecks(StoredString(v, {}), int(checks.size()) - 1);
                std::copy(read.begin(), read.end(), checks.begin() + 1);
                host->SetIntervalGroupChecks(checks, true);
            }
        } else if (n == QLatin1String("SIntervals")) {
            host->SetSpectrumIntervalChecks(
                ReadChecks(StoredString(v, QStringLiteral("-x")), int(now.SpectrumIntervals.size())));
        } else if (n == QLatin1String("OnlyUsedWells")) {
            host->SetOnlyUsedWells(StoredBool(v, false));
        } else if (n == QLatin1String("ShowLegendInHeader")) {
            host->SetLegendInHeader(StoredBool(v, false));
        } else if (n == QLatin1String("DrawLegendInFirstCol")) {
            host->SetLegendInFirstCol(StoredBool(v, false));
        } else if (n == QLatin1String("ShowWellScan")) {
            const bool show = StoredBool(v, false);
            host->SetShowWellScan(show);
            // The click handler runs only when the scan view is to be shown; for false, setting
            // the state is enough.
            if (show)
                host->BWellScanMClick();
        } else if (n == QLatin1String("ShowSpectrumMV") || n == QLatin1String("ShowSpectrumTV")) {
            const bool plate = n == QLatin1String("ShowSpectrumMV");
            host->SetSpectrumSelection(plate, StoredInt(v, 0));
            host->RGDataOrSpectrumChanged(plate);
        } else if (n == QLatin1String("RowPositions")) {
            const TReadList<int32_t> positions = ReadRowPositions(StoredString(v, {}));
            ReportSkippedEntries(positions, kViewModesId, n);
            TRows& rows = host->DisplayRows();
            // Stops at the shorter of the two lists. With 5 stored positions and 3 rows the last
            // two are ignored; with more rows than positions the further rows keep their places.
            for (size_t j = 0; j < positions.Items.size() && int(j) < rows.Count(); ++j)
                rows.SetPosition(int(j), positions.Items[j]);
        } else if (n == QLatin1String("FMVZoomFactor")) {
            // The number goes into the edit first; the change handler then applies it to the view.
            host->SetZoomValue(StoredInt(v, 100));
            host->ZoomValueChange();
        }
    }
}

// The counterpart of RestoreViewModeValues, with the same names. Without a host the values stay as
// they were handed in, so a run saved without a window keeps its stored view.
void CollectViewModeValues(TSVArray& values)
{
    IKivoFormHost* host = GetKivoFormHost();
    if (!host)
        return;
    // All control values come from one snapshot; the row positions alone are read from the display
    // rows.
    const TViewModeControls c = host->GetViewModeControls();
    for (TSettingValue& v : values) {
        const QString& n = v.Name;
        if (n == QLatin1String("FViewMode"))
            v.Value = QVariant::fromValue<quint8>(quint8(std::clamp(c.ViewMode, 0, 255)));
        else if (n == QLatin1String("CycleNr"))
            v.Value = c.CycleNr;
        else if (n == QLatin1String("TCycleNr"))
            v.Value = c.TCycleNr;
        else if (n == QLatin1String("AllCycles"))
            v.Value = c.AllCycles;
        else if (n == QLatin1String("TAllCycles"))
            v.Value = !c.IntervalGroup.empty() && c.IntervalGroup[0];
        else if (n == QLatin1String("TCyclesGroups"))
            v.Value = c.IntervalGroup.size() > 1
                ? CheckText(std::vector<bool>(c.IntervalGroup.begin() + 1, c.IntervalGroup.end()))
                : QString();
        else if (n == QLatin1String("SIntervals"))
            v.Value = CheckText(c.SpectrumIntervals);
        else if (n == QLatin1String("OnlyUsedWells"))
            v.Value = c.OnlyUsedWells;
        else if (n == QLatin1String("ShowLegendInHeader"))
            v.Value = c.ShowLegendInHeader;
        else if (n == QLatin1String("DrawLegendInFirstCol"))
            v.Value = c.DrawLegendInFirstCol;
        else if (n == QLatin1String("ShowWellScan"))
            v.Value = c.ShowWellScan;
        else if (n == QLatin1String("ShowSpectrumMV") || n == QLatin1String("ShowSpectrumTV")) {
            const int32_t item = n == QLatin1String("ShowSpectrumMV") ? c.ShowSpectrumMV : c.ShowSpectrumTV;
            if (item >= 0)
                v.Value = item;
        } else if (n == QLatin1String("FMVZoomFactor"))
            v.Value = c.ZoomFactor;
        else if (n == QLatin1String("RowPositions")) {
            std::vector<int32_t> positions;
            // Written in the order of the rows, as the restore assigns the first position to row
            // 0, the second to row 1 and so on.
            for (const TRows::TRowInfo& row : host->DisplayRows().Rows())
                positions.push_back(row.Position);
            v.Value = RowPositionsText(positions);
        }
    }
}

void TKivoFormSettings::RegisterViewModeSettings()
{
    // The zoom factor is the one name here with an explicit Stored value, false, which
    // RegisterGroup hands on in its description.
    RegisterGroup(stTestrun, kViewModesId, QStringLiteral("TKivoForm"),
        {{"FViewMode"}, {"CycleNr"}, {"TCycleNr"}, {"AllCycles"}, {"TAllCycles"}, {"TCyclesGroups"}, {"SIntervals"},
            {"OnlyUsedWells"}, {"ShowLegendInHeader"}, {"DrawLegendInFirstCol"}, {"ShowWellScan"}, {"ShowSpectrumMV"},
            {"ShowSpectrumTV"}, {"RowPositions"}, {"FMVZoomFactor", false}},
        RestoreMainFormSettings, CollectMainFormSettings);
}

void TKivoFormSettings::UnregisterViewModes()
{
    DetachTestRun(kViewModesId);
}

void TKivoFormSettings::RegisterActivePageSettings()
{
    // Registered apart from the other groups, as RegisterTestRunSettings does not do it: showing a
    // page needs the run's content to be in place. The caller has to make this call after it.
    auto apply = [](const TSVArray& values) {
        if (IKivoFormHost* host = GetKivoFormHost())
            for (const TSettingValue& v : values)
                if (v.Name == QLatin1String("ActivePage"))
                    host->ShowPageByName(StoredString(v, {}));
    };
    auto collect = [](TSVArray& values) {
        if (IKivoFormHost* host = GetKivoFormHost())
            for (TSettingValue& v : values)
                if (v.Name == QLatin1String("ActivePage")) {
                    // A window that names no page stores the plate view, so that the next opening
                    // finds a page to show.
                    const QString name = host->GetActivePageName();
                    v.Value = name.isEmpty() ? QStringLiteral("MicroPlateView") : name;
                }
    };
    RegisterGroup(stTestrun, kActivePageId, kActivePageId, {{"ActivePage"}}, apply, collect);
    // Comes after the group is registered, so the charts resume with the page already settled.
    if (m_chartHook)
        m_chartHook(TChartSettingsStep::Resume, {});
    // A protocol page the restore showed must not jump to its top at a later memo focus.
    if (IKivoFormHost* host = GetKivoFormHost())
        host->ClearProtocolScrollToTop();
}

// ---- ranges

void TKivoFormSettings::RegisterRangeSettings(IRangeSettings* range)
{
    // Makes the bounds of one range a group named by its number, such as "Range2_1205". Calling it
    // again for the same range changes nothing, which the chain's registration relies on when it
    // goes through all ranges.
    if (!range)
        return;
    const int32_t number = range->GetID();
    const QString id = QStringLiteral("Range") + QString::number(number);
    const QString full = TestRunGroupId(id);
    if (full.isEmpty())
        return;
    // A range of another class gives no chain to compare with; it keeps chain id -1 and skips the
    // test for a foreign run below.
    const TRange* engineRange = dynamic_cast<const TRange*>(range);
    const int32_t chainId = engineRange ? engineRange->ChainID() : -1;
    // A range of another run than the scope's (a chain made before its scope was set) waits for its own run's
    // registration; under this suffix it would take the scope's run's entries.
    if (const TProcessChain* chain = chainById(chainId); engineRange && chain && chain->GetRawDataProcess()
        && QString::number(chain->GetRawDataTestRunID()) != manager()->GetScopeId(stTestrun).ID1)
        return;
    // Replaces an earlier entry of the same id, so existing callbacks reach the new range without
    // being registered again.
    m_ranges[full] = {range, number, chainId};
    // The group looks its range up by id on every call: a range the chain freed is never reached.
    auto lookup = [this, full]() -> IRangeSettings* {
        const auto it = m_ranges.find(full);
        return it == m_ranges.end() ? nullptr : it->second.Range;
    };
    auto apply = [lookup](const TSVArray& values) {
        IRangeSettings* r = lookup();
        if (!r)
            return;
        // Each end is set together with the other end as it is at that moment. From 0 to 10, a
        // stored start of 5 and stop of 20 lead to 5 to 10 and then 5 to 20. An unreadable stop
        // falls back to the start plus 1.
        for (const TSettingValue& v : values) {
            if (v.Name == QLatin1String("Start"))
                r->SetBounds(StoredInt(v, 0), r->GetStopIndex());
            else if (v.Name == QLatin1String("Stop"))
                r->SetBounds(r->GetStartIndex(), StoredInt(v, r->GetStartIndex() + 1));
        }
    };
    auto collect = [lookup](TSVArray& values) {
        IRangeSettings* r = lookup();
        if (!r)
            return;
        for (TSettingValue& v : values) {
            if (v.Name == QLatin1String("Start"))
                v.Value = r->GetStartIndex();
            else if (v.Name == QLatin1String("Stop"))
                v.Value = r->GetStopIndex();
        }
    };
    RegisterGroup(stTestrun, id, QStringLiteral("TRange"), {{"Start"}, {"Stop"}}, apply, collect);
}

// Called when the engine lets go of a range. It first looks through all open runs for a chain that
// is being freed, and only then takes the range of the run in scope.
void TKivoFormSettings::UnregisterRangeSettings(int32_t rangeNumber)
{
    // The engine names the range by number only, and several open runs may have one of that number. A chain being
    // freed (its processes gone first) lets its ranges go with their values kept; otherwise the current run's range
    // was deleted or renumbered: its group is removed without a last collect, as the range may be freed already.
    auto tearingDown = [](int32_t chainId) {
        // A chain that is no longer found counts as being freed as well.
        const TProcessChain* chain = chainById(chainId);
        return !chain || chain->GetProcessCount() == 0;
    };
    for (auto it = m_ranges.begin(); it != m_ranges.end(); ++it) {
        if (it->second.Number != rangeNumber || !tearingDown(it->second.ChainId))
            continue;
        // Copied because erasing destroys the entry that the iterator points to, along with its
        // key. The loop must not go on with that iterator, hence the return.
        const QString id = it->first;
        manager()->DetachObject(id, QString());
        m_ranges.erase(id);
        return;
    }
    const QString full = TestRunGroupId(QStringLiteral("Range") + QString::number(rangeNumber));
    // Nothing erased means that the range was not registered here. The entry goes before the
    // manager is called, so a collect during that call finds no range instead of one that may be
    // freed.
    if (full.isEmpty() || m_ranges.erase(full) == 0)
        return;
    manager()->UnregisterSettingsObj(full);
}

// The line was deleted, so its group is removed and not detached.
void TKivoFormSettings::RemoveChromaticLineSettings(int32_t lineNumber)
{
    const QString full = TestRunGroupId(QStringLiteral("ChromaticLine") + QString::number(lineNumber));
    if (!full.isEmpty())
        manager()->UnregisterSettingsObj(full);
}

// ---- workflow nodes

void TKivoFormSettings::RegisterNodeSettings(INodeSettings* node)
{
    // Gives a workflow node its group for row, selection, table column and number format. The
    // node's pointer is held by the callbacks, so it must be unregistered or removed before it is
    // freed.
    ISettingsManager* settings = manager();
    if (!node || !settings)
        return;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    if (scopeId.ID1.isEmpty())
        return;
    // Node and validity mark are entered before the group is registered, so that an apply called
    // during registration already passes the check.
    m_nodes.insert(node);
    RegisterValidObject(node);
    // Both tests are needed: the set tells whether the node is still registered here, the mark
    // whether the object still exists.
    auto valid = [this, node] { return m_nodes.count(node) > 0 && IsObjectValid(node); };
    auto apply = [node, valid](const TSVArray& values) {
        if (!valid())
            return;
        // The four format values are gathered in a copy of the present format and set once at the
        // end, so the node does not pass through half-changed formats.
        TNumberFormatRec format = node->GetNumberFormat();
        bool formatNamed = false;
        for (const TSettingValue& v : values) {
            const QString& n = v.Name;
            if (n == QLatin1String("RowValue")) {
                // Nodes that cannot have a row ignore the stored one. The host does the
                // assignment, since it also has to take the row away from other nodes.
                if (node->IsRowCapable())
                    if (IKivoFormHost* host = GetKivoFormHost())
                        host->AssignNodeRow(node, StoredInt(v, -1));
            } else if (n == QLatin1String("Selected")) {
                node->SetSelected(StoredBool(v, false));
            } else if (n == QLatin1String("TableViewColWidth")) {
                node->ColumnSettings().Width = StoredInt(v, -1);
            } else if (n == QLatin1String("TableViewColGrouped")) {
                node->ColumnSettings().Grouped = StoredInt(v, -1);
            } else if (n == QLatin1String("TableViewColSortOder")) {
                const QString order = StoredString(v, QStringLiteral("soNone"));
                // Any text other than the two directions means unsorted.
                node->ColumnSettings().SortOrder = order == QLatin1String("soAscending") ? soAscending
                    : order == QLatin1String("soDescending")                             ? soDescending
                                                                                         : soNone;
            } else if (n == QLatin1String("FormatUserDef")) {
                format.Explicit = StoredBool(v, false);
                formatNamed = true;
            } else if (n == QLatin1String("FormatNumDigits")) {
                format.Digits = StoredInt(v, 0);
                formatNamed = true;
            } else if (n == QLatin1String("FormatType")) {
                format.Format = NumberFormatFromName(StoredString(v, QStringLiteral("tnGeneral")));
                formatNamed = true;
            } else if (n == QLatin1String("FormatFixDigits")) {
                format.Fixed = StoredBool(v, false);
                formatNamed = true;
            }
        }
        // Set only when at least one format value was among those given and the node has data to
        // format; otherwise its own format stands.
        if (formatNamed && node->HasFormatData())
            node->SetNumberFormat(format);
    };
    auto collect = [node, valid](TSVArray& values) {
        if (!valid())
            return;
        const bool data = node->HasFormatData();
        const TNumberFormatRec format = node->GetNumberFormat();
        const TColSettingsObj& col = node->ColumnSettings();
        // Indexed by the sort order's number, so the texts must follow the order of the
        // enumeration. The clamp below keeps an odd number inside the array.
        static const char* const sortNames[] = {"soNone", "soAscending", "soDescending"};
        // A node without format data stores false or 0 for the four format values, the format's
        // name included, rather than a format that means nothing for it.
        for (TSettingValue& v : values) {
            const QString& n = v.Name;
            if (n == QLatin1String("RowValue"))
                v.Value = node->GetRowValue();
            else if (n == QLatin1String("Selected"))
                v.Value = node->GetSelected();
            else if (n == QLatin1String("TableViewColWidth"))
                v.Value = col.Width;
            else if (n == QLatin1String("TableViewColGrouped"))
                v.Value = col.Grouped;
            else if (n == QLatin1String("TableViewColSortOder"))
                v.Value = QString::fromLatin1(sortNames[std::clamp(int(col.SortOrder), 0, 2)]);
            else if (n == QLatin1String("FormatUserDef"))
                v.Value = data && format.Explicit;
            else if (n == QLatin1String("FormatNumDigits"))
                v.Value = data ? QVariant(format.Digits) : QVariant::fromValue<quint8>(0);
            else if (n == QLatin1String("FormatType"))
                v.Value = data ? QVariant(QString::fromLatin1(TNumberFormatNames[format.Format]))
                               : QVariant::fromValue<quint8>(0);
            else if (n == QLatin1String("FormatFixDigits"))
                v.Value = data && format.Fixed;
        }
    };
    // The older id goes along as the alternative, so that values stored under it can be found, and
    // the node itself is the owner.
    RegisterGroup(stTestrun, node->GetNodeSettingsId(), QStringLiteral("TWorkflowNode"),
        {{"RowValue"}, {"Selected"}, {"TableViewColWidth"}, {"TableViewColGrouped"}, {"TableViewColSortOder"},
            {"FormatUserDef"}, {"FormatNumDigits"}, {"FormatType"}, {"FormatFixDigits"}},
        apply, collect, NodeOldId(*node, scopeId), node);
}

// For a node that goes away while its settings should stay, for example when the tree is rebuilt.
// A node not registered here is ignored, so a second call does no harm.
void TKivoFormSettings::UnregisterNodeSettings(INodeSettings* node)
{
    ISettingsManager* settings = manager();
    if (!node || !settings || m_nodes.count(node) == 0)
        return;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    // With no run in scope there is no id to detach, but the node is still taken out below, which
    // silences its callbacks.
    if (!scopeId.ID1.isEmpty()) {
        // Must give the same id as at registration, so the scope still has to be that of the
        // node's run.
        QString id = node->GetNodeSettingsId();
        AddTestRunIdSuffix(id, scopeId);
        settings->DetachObject(id, NodeOldId(*node, scopeId));
    }
    m_nodes.erase(node);
    UnregisterValidObject(node);
}

// For a node that was deleted: its group is removed instead of detached. Unlike
// UnregisterNodeSettings it works for a node not registered here too, because stored values may
// exist for it all the same.
void TKivoFormSettings::RemoveNodeSettings(INodeSettings* node)
{
    ISettingsManager* settings = manager();
    if (!node || !settings)
        return;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    if (!scopeId.ID1.isEmpty()) {
        QString id = node->GetNodeSettingsId();
        AddTestRunIdSuffix(id, scopeId);
        // An object still known by its old removal id takes the id first.
        settings->IsObjectRegistered(id, NodeRemoveOldId(*node, scopeId));
        settings->UnregisterSettingsObj(id);
    }
    // The mark is taken back only if RegisterNodeSettings set it for this node.
    if (m_nodes.erase(node) > 0)
        UnregisterValidObject(node);
}

// ---- table filter

void TKivoFormSettings::RegisterTableFilterSettings(ITableFilterSettings* table, TSettingsType scope)
{
    // The table filter can belong to different scopes; those from stNone upwards name none and are
    // refused.
    if (!table || scope >= stNone)
        return;
    // Marked valid before the group is registered, since its callbacks do nothing for an unmarked
    // table.
    RegisterValidObject(table);
    auto apply = [table](const TSVArray& values) {
        if (!IsObjectValid(table))
            return;
        for (const TSettingValue& v : values)
            if (v.Name == QLatin1String("FilteredCols"))
                table->ApplyFilterSettingText(StoredString(v, {}).trimmed());
    };
    auto collect = [table](TSVArray& values) {
        if (!IsObjectValid(table))
            return;
        for (TSettingValue& v : values)
            if (v.Name == QLatin1String("FilteredCols"))
                v.Value = table->GetFilterSettingText();
    };
    RegisterGroup(scope, kTableFilterId, kTableFilterId, {{"FilteredCols"}}, apply, collect, QString(), table);
}

void TKivoFormSettings::UnregisterTableFilter(ITableFilterSettings* table, TSettingsType scope)
{
    ISettingsManager* settings = manager();
    if (!table || !settings || scope >= stNone)
        return;
    // Follows RegisterGroup's rule for ids: a test-run group carries the run's suffix, a group of
    // another scope its plain id.
    if (scope == stTestrun)
        DetachTestRun(kTableFilterId);
    else
        settings->DetachObject(kTableFilterId, QString());
    // The mark goes after the detach, so that a last collect during the detach can still read the
    // table.
    UnregisterValidObject(table);
}

TKivoFormSettings* GetKivoMainFormSettings()
{
    // Null when no form settings are installed or when they are of another class, so callers have
    // to test the result.
    return dynamic_cast<TKivoFormSettings*>(GetFormSettings());
}

TManagerInstance<IKivoFormHost>& KivoFormHostInstance()
{
    // Created at the first call and shared by the whole program, so it can be used whatever the
    // order in which static objects are set up.
    static TManagerInstance<IKivoFormHost> instance;
    return instance;
}

// Null until the window's controller, or a test, has installed a host. Ask for it at each use and
// do not keep it, as the callbacks above do.
IKivoFormHost* GetKivoFormHost()
{
    return KivoFormHostInstance().Get();
}

} // namespace kivo
