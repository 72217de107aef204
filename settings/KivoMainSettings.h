#pragma once
// TKivoFormSettings: the main window's settings registry. Every piece of state kept between program runs becomes a
// group of the settings manager (id, object class, attributes per scope, a collect and a restore callback); the
// registry registers the groups when their scope becomes current, detaches or removes them when their owners go,
// and drives the test-run scope. It keeps no values of its own: they live in the settings manager.
//
// Callbacks never reach an owner that is gone: groups of the main window, the chain, its plate and its ranges
// capture the chain's id and look their owner up when called; nodes and table views are marked valid while
// registered.

#include "settings/KivoFormHost.h"
#include "settings/SettingsContracts.h"

#include "core/settings/SettingsManager.h"

#include <functional>
#include <map>
#include <set>

namespace kivo {

class ISettingsGridView;
class TProcessChain;

// Test-run ids: "_" and ID1 of the scope id appended; the last "_" and what follows removed (an id without "_"
// stays as it is).
void AddTestRunIdSuffix(QString& id, const TIDString& scopeId);
void StripTestRunIdSuffix(QString& id);

// The ids of a node's group: the registration's old id and the old id a removal uses.
QString NodeOldId(const INodeSettings& node, const TIDString& scopeId);
QString NodeRemoveOldId(const INodeSettings& node, const TIDString& scopeId);

// Most ranges a stored "NumRanges" may ask for; a larger count is refused and reported.
inline constexpr int32_t MaxStoredRanges = 1000;

// The points at which the chart groups take part in RegisterTestRunSettings, and in leaving a run: Leave before
// another run is loaded or made current (the charts still show the run left), Resume when the current run is shown
// again without a new registration (a refused load), Closed when the run's scope is closed.
enum class TChartSettingsStep { Comments, Groups, Activate, Leave, Resume, Closed };
struct TChartSettingsContext {
    const TProcessChain* Chain = nullptr;
    bool HasCycles = false;
    bool SpectraWithCycles = false;
};
using TChartSettingsHook = std::function<void(TChartSettingsStep step, const TChartSettingsContext& context)>;

class TKivoFormSettings : public IKivoFormSettings {
public:
    TKivoFormSettings();
    ~TKivoFormSettings() override;
    TKivoFormSettings(const TKivoFormSettings&) = delete;
    TKivoFormSettings& operator=(const TKivoFormSettings&) = delete;

    // The chart groups' part (steps 5, 10 and 12 of a run's registration).
    void SetChartSettingsHook(TChartSettingsHook hook) { m_chartHook = std::move(hook); }
    // Whether the spectrum chart takes part in the run's settings; the user-added wavelengths follow it. Without
    // a chart part they always do.
    void SetSpectrumChartActive(std::function<bool()> active) { m_spectrumChartActive = std::move(active); }

    // ---- scopes
    void SetUserScope(const QString& userName) override;
    void SetTestRunScope(const QString& testRunNo) override;
    bool CloseTestRunScope(uint8_t mode, const QString& questionText) override;
    bool CloseUserScope() override;
    bool SaveAndCloseAll() override;
    void UnloadTestRunScope() override;
    bool SaveTestRunSettings(const QString& historyText) override;
    bool SaveTestRunSettingsInChange(int32_t testRunNo, std::function<void()>* undo) override;
    void SaveLayoutAssignment(int32_t testRunNo) override;
    void CollectTestRunSettings() override;
    std::optional<QStringList> GetTestRunSettingsText(const QString& testRunNo) override;
    bool SetTestRunSettingsText(const QString& testRunNo, const QString& text) override;
    bool ImportTestRunSettings(const QString& testRunNo, const QString& text)
    {
        return SetTestRunSettingsText(testRunNo, text);
    }
    bool DeleteTestRunSettings(const QString& testRunNo, int flag) override;

    // ---- registration
    // The main window and navigation panel groups of the Windows user (settings/UserSettingsGroups).
    void RegisterWindowSettings() override;
    // The navigation panel's floating form, registered while the panel floats.
    void RegisterFloatFormSettings();
    void UnregisterFloatForm();
    // The program user's groups; nothing while the user scope is not open.
    void RegisterUserSettings() override;
    void RegisterTableColumnSettings();
    // A grid view's columns ("PositionList", "SortedCols", "FilteredCols", "GroupedCols").
    void RegisterGridViewSettings(ISettingsGridView* view, TSettingsType scope) override;
    void UnregisterGridViewSettings(ISettingsGridView* view, TSettingsType scope) override;
    void RegisterTestRunSettings(const QString& testRunNo, bool keepRowMode) override;
    void RegisterViewModeSettings() override;
    void UnregisterViewModes() override;
    void RegisterContentFilterSettings() override;
    void UnregisterContentFilter() override;
    void RegisterActivePageSettings() override;
    void RegisterNodeSettings(INodeSettings* node) override;
    void UnregisterNodeSettings(INodeSettings* node) override;
    void RemoveNodeSettings(INodeSettings* node) override;
    void RegisterRangeSettings(IRangeSettings* range) override;
    void UnregisterRangeSettings(int32_t rangeNumber) override;
    void RemoveRangeSettings(int32_t rangeNumber) override { UnregisterRangeSettings(rangeNumber); }
    void RemoveChromaticLineSettings(int32_t lineNumber) override;
    void ProgramViewChange(const std::function<void()>& change) override;
    bool RunHasUnsavedChanges(const QString& testRunNo, bool pageCounts) override;
    void RegisterTableFilterSettings(ITableFilterSettings* table, TSettingsType scope) override;
    void UnregisterTableFilter(ITableFilterSettings* table, TSettingsType scope) override;

    // ---- the layout half, answered by the layout manager
    bool IsLayoutChanged() override;
    void SaveLayoutToNode(pugi::xml_node root, bool history, bool allWells, bool force) override;
    bool ReadStoredPlateIDs(int32_t testRunNo, QStringList& ids) override;

    // The test-run id of the number for the current user; empty ID1 for a blank number.
    static TIDString TestRunId(const QString& testRunNo);

private:
    struct TAttribute {
        const char* Name;
        bool Stored = true;
    };
    // Steps 1 to 4 of a registration: scope of the group open, descriptions, id, RegisterSettingsObj.
    bool RegisterGroup(TSettingsType scope, QString id, const QString& objectClass,
        const std::vector<TAttribute>& names, const TApplySettingsProc& apply, const TCollectSettingsProc& collect,
        const QString& altId = QString(), const void* owner = nullptr);
    bool RegisterNamedGroup(TSettingsType scope, const QString& id, const QString& objectClass,
        const QStringList& names, const TApplySettingsProc& apply, const TCollectSettingsProc& collect);
    // Test-run ids with the suffix; empty while the test-run scope is closed.
    QString TestRunGroupId(const QString& id) const;
    void DetachTestRun(const QString& id);
    TProcessChain* CurrentChain() const;

    void RegisterProcessChain(TProcessChain* chain);
    void RegisterSpectrumSettings(TProcessChain* chain);
    void RegisterPlateNumberFormats(TProcessChain* chain);
    void RegisterWellScanSettings(TProcessChain* chain);
    void RegisterPlateColors(TProcessChain* chain);
    void RegisterZoomSettings();
    void RestoreChainText(int32_t chainId, const QString& text);
    void RestoreNumRanges(int32_t chainId, const QVariant& value);
    void SetViewState(TProcessChain* chain);

    bool SpectrumChartActive() const { return !m_spectrumChartActive || m_spectrumChartActive(); }

    TChartSettingsHook m_chartHook;
    std::function<bool()> m_spectrumChartActive;
    struct TRangeEntry {
        IRangeSettings* Range = nullptr;
        int32_t Number = 0;
        int32_t ChainId = -1;
    };
    std::map<QString, TRangeEntry> m_ranges; // by group id
    std::set<INodeSettings*> m_nodes;
};

// The installed store as TKivoFormSettings; nullptr while another kind is installed.
TKivoFormSettings* GetKivoMainFormSettings();

} // namespace kivo
