#pragma once
// What the main window asks of settings, layouts and templates: its settings store (IKivoFormSettings, the built
// IFormSettings of core with the main window's groups per scope), the layout manager and the template manager
// (both program-wide services), the option dialogs, the template dialogs and the layout view window.

#include "core/GlobalGui.h"
#include "core/Manager.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/FormSettings.h"
#include "core/settings/SettingsDocuments.h"
#include "settings/TemplateXMLFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class ISettingsGridView;
class TEvaluationProcess;
class TProcessChain;

// What the store keeps of a workflow node ("RowValue", "Selected", the node's table column and number format),
// under an id built from the node's process path; answered by the workflow tree's nodes.
class INodeSettings {
public:
    virtual ~INodeSettings() = default;
    virtual QString GetNodeSettingsId() const = 0;
    virtual int32_t GetRowValue() const = 0;
    virtual void SetRowValue(int32_t row) = 0;
    virtual bool GetSelected() const = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual TColSettingsObj& ColumnSettings() = 0;
    virtual TNumberFormatRec GetNumberFormat() const = 0;
    virtual void SetNumberFormat(const TNumberFormatRec& format) = 0;

    // What the node's earlier ids were built from: its caption, the captions of its ancestors that have a parent
    // (nearest first) and its process path, which counts in the old id only off a plate manager.
    virtual QString GetNodeCaption() const { return {}; }
    virtual QStringList GetAncestorCaptions() const { return {}; }
    virtual QString GetProcessPath() const { return {}; }
    virtual bool IsOnPlateManager() const { return true; }
    // The node may take a display row ("RowValue" is restored only then).
    virtual bool IsRowCapable() const { return false; }
    // The node's data list holds exactly one item, whose number format the node's format values are.
    virtual bool HasFormatData() const { return false; }
};

// The main window's settings store (TKivoFormSettings): its groups per scope, registered and collected. Test-run
// numbers are passed as text.
class IKivoFormSettings : public IFormSettings {
public:
    virtual void SetUserScope(const QString& userName) = 0;
    virtual void SetTestRunScope(const QString& testRunNo) = 0;
    // mode 1 saves silently, 2 discards, any other asks with the text; false when the user cancelled.
    virtual bool CloseTestRunScope(uint8_t mode, const QString& questionText) = 0;
    virtual bool CloseUserScope() = 0;
    // true when all was saved.
    virtual bool SaveAndCloseAll() = 0;
    virtual void UnloadTestRunScope() = 0;
    // Empty text: the default history comment ("Settings have been changed."); "no": none; any other text is the
    // entry, stored with the document as one change. False when the document was to be stored and was not.
    virtual bool SaveTestRunSettings(const QString& historyText) = 0;
    virtual void SaveLayoutAssignment(int32_t testRunNo) = 0;
    virtual void CollectTestRunSettings() = 0;
    virtual void RegisterWindowSettings() = 0;
    virtual void RegisterUserSettings() = 0;
    // A grid view's columns in the scope; registering again applies the values collected last.
    virtual void RegisterGridViewSettings(ISettingsGridView* view, TSettingsType scope) { (void)view, (void)scope; }
    virtual void UnregisterGridViewSettings(ISettingsGridView* view, TSettingsType scope) { (void)view, (void)scope; }
    // keepRowMode: template values are applied without changing the row mode.
    virtual void RegisterTestRunSettings(const QString& testRunNo, bool keepRowMode) = 0;
    virtual void RegisterViewModeSettings() = 0;
    virtual void UnregisterViewModes() = 0;
    virtual void RegisterContentFilterSettings() = 0;
    virtual void UnregisterContentFilter() = 0;
    virtual void RegisterActivePageSettings() = 0;
    // Registers and applies the node's stored settings.
    virtual void RegisterNodeSettings(INodeSettings* node) = 0;
    virtual void UnregisterNodeSettings(INodeSettings* node) = 0;
    virtual void RemoveNodeSettings(INodeSettings* node) = 0;
    virtual void RemoveRangeSettings(int32_t rangeNumber) = 0;
    virtual void RemoveChromaticLineSettings(int32_t lineNumber) = 0;
    // Runs a change of the shown run's view that the program makes by itself, not the user (the first curves of an
    // empty chart page, a choice that has one meaning only): the groups it changes do not make the run count as
    // changed, unless they were changed before.
    virtual void ProgramViewChange(const std::function<void()>& change) { change(); }
    // Whether closing the open run would find something to save (the page it shows counting only when asked): its
    // changed settings, kept since it was left when it is not the current run; never for a signed run.
    virtual bool RunHasUnsavedChanges(const QString& testRunNo, bool pageCounts)
    {
        (void)testRunNo, (void)pageCounts;
        return false;
    }
};
// The installed store as the main window's; nullptr while none or another kind is installed.
IKivoFormSettings* GetKivoFormSettings();
// The change run as the program's own view change (ProgramViewChange) when the main window's store is installed,
// plainly otherwise.
void AsProgramViewChange(const std::function<void()>& change);

using TSavedLayouts = std::vector<std::pair<QString, int32_t>>; // name, plate size

// The layout manager (ILayoutManager), operations in this order.
class ILayoutManager {
public:
    virtual ~ILayoutManager() = default;
    virtual void AssignLayoutToTestRuns(QObject* sender) = 0;
    // Around a changed layout applied to the bound chain; empty ones switch the calls off.
    virtual void SetCallbacks(std::function<void()> beforeApply, std::function<void()> afterApply) = 0;
    virtual void TakeChainLayout(TProcessChain* chain, const TSArray& plateIDs) = 0;
    virtual void ShowCreateLayoutDialog() = 0;
    // savedLayoutMode: editing a saved layout, else the test run's.
    virtual void ShowChangeLayoutDialog(bool savedLayoutMode) = 0;
    // Binds the manager to the chain (cleared when the chain changes).
    virtual void ApplyUserLayout(TProcessChain* chain, bool readStored) = 0;
    virtual bool IsLayoutChanged() = 0;
    virtual bool IsUserLayout() const = 0;
    virtual void LoadLayoutFromNode(pugi::xml_node node, int32_t wellShape, double wellWidth, bool changed) = 0;
    virtual void ShowAssignLayoutDialog(bool assignAfterSelect) = 0;
    virtual void ShowAssignLayoutDialogForRuns(
        int32_t plateSize, bool assignAfterSelect, const TIArray& testRuns, QObject* callerForm)
        = 0;
    virtual void ShowManageLayoutsDialog() = 0;
    virtual void Clear() = 0;
    virtual void SaveLayoutToNode(pugi::xml_node node, bool history, bool allWells, bool force) = 0;
    virtual void ReplaceLayoutNode(pugi::xml_node node, pugi::xml_node layoutNode) = 0;
    // The saved layouts with their plate sizes.
    virtual TSavedLayouts ReadSavedLayouts() = 0;
};

// The template manager (TTemplateManager).
class ITemplateManager {
public:
    virtual ~ITemplateManager() = default;
    virtual void LoadTemplates(TMessTypID messTyp, bool hasCycles, bool withMethodTemplates) = 0;
    virtual QStringList GetTemplateNames() const = 0;
    virtual bool TemplateExists(const QString& name, bool isMethod) = 0;
    // nil when unreadable (header only) or, loaded in full, never; owned by the caller.
    virtual std::unique_ptr<TTemplateXMLFile> LoadTemplateFile(const QString& name, bool fullLoad, bool isMethod) = 0;
    // 9 stored settings exist, 7 method template applied, 6 protocol template applied, 10 settings from the reader
    // software's evaluation, other values: initialised settings.
    virtual int32_t ApplyTemplateOnOpen(const QString& protocolName, TSettingsType scope, const TIDString& testRunId,
        TMessTypID messTyp, bool hasCycles, bool withLayout)
        = 0;
    // 0 write failed, 1 exception, 2 method not supported, 3 kinetic template on an end-point run, 4 end-point
    // template on a kinetic run, 6 written, 7 written from a method template.
    virtual int32_t SaveSettingsFromTemplate(TTemplateXMLFile* templateFile, TSettingsType scope,
        const TIDString& testRunId, TMessTypID messTyp, bool hasCycles, const TCellArray& inactiveWells,
        bool withLayout, pugi::xml_node layoutNode)
        = 0;
    // nil unless the scope is the test-run scope.
    virtual std::unique_ptr<TTemplateXMLFile> CreateTemplateFromTestRun(
        TSettingsType scope, const TIDString& testRunId, TTemplateType type, bool hasCycles, TMessTypID messTyp)
        = 0;
    virtual bool SaveTemplateAs(
        TTemplateXMLFile* templateFile, const QString& name, const QString& description, bool keepOwnProtocols)
        = 0;
    // Set while a run's settings are reset (and, clearing, removed) and the run is loaded again;
    // ApplyTemplateOnOpen chooses the template by it.
    virtual void SetSettingsReset(bool resetting, bool clearing)
    {
        Q_UNUSED(resetting);
        Q_UNUSED(clearing);
    }
};

// The events of the option dialogs (program options, spectrum display, file export); each fires those it has,
// after the option values were written.
struct TOptionsDialogEvents {
    std::function<void()> OnBarOptionsChanged;
    std::function<void()> OnTreeOptionsChanged;
    std::function<void()> OnSpectrumBackgroundChanged;
    std::function<void()> OnSpectrumBarChanged;
    std::function<void()> OnWLLineInColorChanged;
    std::function<void()> OnCloseDlg;
};

// TKivoSettingsDialog, TSpectrumSettingsDialog, TCSVSettingsDialog: modal.
class IOptionsForm {
public:
    virtual ~IOptionsForm() = default;
    virtual void SetEvents(const TOptionsDialogEvents& events) = 0;
    virtual void ShowModalDialog() = 0;
};

// Modes of the template dialog (TOpenOrSaveTemplateDialog).
enum TTemplateDialogMode : int {
    tdmAssignProtocols = 0,
    tdmAssign = 1,
    tdmSave = 3,
    tdmNewButton = 4,
    tdmChangeButton = 5,
};

// The template dialog, non-modal; its confirm event calls the main window back.
class ITemplateDialog {
public:
    virtual ~ITemplateDialog() = default;
    virtual void SetOnConfirm(std::function<void(ITemplateDialog& dialog)> handler) = 0;
    virtual QString GetTemplateName() const = 0;
    virtual QString GetDescription() const = 0;
    virtual QString GetButtonName() const = 0;
    virtual TTemplateXMLFile* GetSelectedTemplate() const = 0;
    virtual void SetDescriptionLines(const QStringList& lines) = 0;
    virtual void SelectTemplateByName(const QString& name) = 0;
    virtual void Show() = 0;
};

// "Manage Templates" (TManageTemplateDialog) and the template buttons dialog (TManageTemplateButtonsDialog).
class IManageTemplatesDialog {
public:
    virtual ~IManageTemplatesDialog() = default;
    virtual void SetOnTemplateListChanged(std::function<void()> handler) = 0;
    virtual void ShowManager() = 0;
    virtual void RefreshList() = 0;
    virtual bool IsVisible() const = 0;
};
class IManageTemplateButtonsDialog {
public:
    virtual ~IManageTemplateButtonsDialog() = default;
    virtual void Show() = 0;
    virtual void UpdateList() = 0;
};

// "Microplate Layout" (TMicroplateViewWindow).
class IMicroplateViewDialog {
public:
    virtual ~IMicroplateViewDialog() = default;
    virtual void SetChangeLayoutEnabled(bool enabled) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

} // namespace kivo
