/*
 * Two sorts of classes stand here: do-nothing implementations of the settings interfaces, and the
 * factory that hands out the dialogs among them. The do-nothing methods ignore their arguments and
 * return a fixed neutral result, so calling code runs through without waiting for a user. The
 * options form is the exception, as it keeps its events and reports its closing. A derived class
 * can override just the methods it wants to observe.
 */
#pragma once
// Settings, layouts and templates of the program run without widgets (and of tests that need no windows): dialogs
// that close at once. The factory makes the real main window store (settings/KivoMainSettings.h) and serves the
// real layout manager (settings/layouts/LayoutManager.h) and template manager; the managers without layouts or
// templates and the store that registers and keeps nothing are the bases of the tests' recording ones. The
// widgets' factory (InstallSettingsWidgets) builds on this one.

#include "settings/SettingsFactory.h"

#include <functional>
#include <memory>

namespace kivo {

// Registers and keeps nothing; every scope closes at once.
class THeadlessKivoFormSettings : public IKivoFormSettings {
public:
    void RegisterRangeSettings(IRangeSettings*) override { }
    void UnregisterRangeSettings(int32_t) override { }
    void SetUserScope(const QString&) override { }
    void SetTestRunScope(const QString&) override { }
    // The methods with a result answer true here and below, so a caller that closes or saves sees
    // success although nothing was written.
    bool CloseTestRunScope(uint8_t, const QString&) override { return true; }
    bool CloseUserScope() override { return true; }
    bool SaveAndCloseAll() override { return true; }
    void UnloadTestRunScope() override { }
    bool SaveTestRunSettings(const QString&) override { return true; }
    void SaveLayoutAssignment(int32_t) override { }
    void CollectTestRunSettings() override { }
    void RegisterWindowSettings() override { }
    void RegisterUserSettings() override { }
    void RegisterTestRunSettings(const QString&, bool) override { }
    void RegisterViewModeSettings() override { }
    void UnregisterViewModes() override { }
    void RegisterContentFilterSettings() override { }
    void UnregisterContentFilter() override { }
    void RegisterActivePageSettings() override { }
    void RegisterNodeSettings(INodeSettings*) override { }
    void UnregisterNodeSettings(INodeSettings*) override { }
    void RemoveNodeSettings(INodeSettings*) override { }
    void RemoveRangeSettings(int32_t) override { }
    void RemoveChromaticLineSettings(int32_t) override { }
};

// Behaves as if no layout existed or had been changed: the queries answer false and the list of
// saved layouts is empty. Nodes passed for loading, saving or replacing are left untouched.
class THeadlessLayoutManager : public ILayoutManager {
public:
    void AssignLayoutToTestRuns(QObject*) override { }
    // Both callbacks are dropped, so code relying on them gets no notice from this manager.
    void SetCallbacks(std::function<void()>, std::function<void()>) override { }
    void TakeChainLayout(TProcessChain*, const TSArray&) override { }
    void ShowCreateLayoutDialog() override { }
    void ShowChangeLayoutDialog(bool) override { }
    void ApplyUserLayout(TProcessChain*, bool) override { }
    bool IsLayoutChanged() override { return false; }
    bool IsUserLayout() const override { return false; }
    void LoadLayoutFromNode(pugi::xml_node, int32_t, double, bool) override { }
    void ShowAssignLayoutDialog(bool) override { }
    void ShowAssignLayoutDialogForRuns(int32_t, bool, const TIArray&, QObject*) override { }
    void ShowManageLayoutsDialog() override { }
    void Clear() override { }
    void SaveLayoutToNode(pugi::xml_node, bool, bool, bool) override { }
    void ReplaceLayoutNode(pugi::xml_node, pugi::xml_node) override { }
    TSavedLayouts ReadSavedLayouts() override { return {}; }
};

// Reports an empty set of templates consistently: no names, none exists, none can be loaded, none
// is saved.
class THeadlessTemplateManager : public ITemplateManager {
public:
    void LoadTemplates(TMessTypID, bool, bool) override { }
    QStringList GetTemplateNames() const override { return {}; }
    bool TemplateExists(const QString&, bool) override { return false; }
    // The result is a null pointer, as it is for CreateTemplateFromTestRun, so callers must test
    // it before use.
    std::unique_ptr<TTemplateXMLFile> LoadTemplateFile(const QString&, bool, bool) override;
    // Answers 0 for any name and run, without touching the stored settings;
    // SaveSettingsFromTemplate does the same.
    int32_t ApplyTemplateOnOpen(const QString&, TSettingsType, const TIDString&, TMessTypID, bool, bool) override
    {
        return 0;
    }
    int32_t SaveSettingsFromTemplate(TTemplateXMLFile*, TSettingsType, const TIDString&, TMessTypID, bool,
        const TCellArray&, bool, pugi::xml_node) override
    {
        return 0;
    }
    std::unique_ptr<TTemplateXMLFile> CreateTemplateFromTestRun(
        TSettingsType, const TIDString&, TTemplateType, bool, TMessTypID) override;
    // False, unlike the save methods of the form settings above, which answer true: the caller is
    // told that no template was saved.
    bool SaveTemplateAs(TTemplateXMLFile*, const QString&, const QString&, bool) override { return false; }
};

// Stands in for all three options dialogs the factory makes. SetEvents has to be called before
// ShowModalDialog, because the close event is taken from the stored copy.
class THeadlessOptionsForm : public IOptionsForm {
public:
    void SetEvents(const TOptionsDialogEvents& events) override { m_events = events; }
    // Opening and closing fall together: OnCloseDlg, if set, has already run when this call
    // returns. No other event is raised, so a caller sees a dialog closed without any further
    // action.
    void ShowModalDialog() override
    {
        if (m_events.OnCloseDlg)
            m_events.OnCloseDlg();
    }

private:
    // A copy, so the caller's own events record may go away after SetEvents; whatever its handlers
    // capture must still live when the dialog is shown.
    TOptionsDialogEvents m_events;
};

// The confirm handler is dropped and Show does nothing, so work placed in that handler does not
// take place. The getters stay empty and the selected template null, even after
// SelectTemplateByName.
class THeadlessTemplateDialog : public ITemplateDialog {
public:
    void SetOnConfirm(std::function<void(ITemplateDialog&)>) override { }
    QString GetTemplateName() const override { return {}; }
    QString GetDescription() const override { return {}; }
    QString GetButtonName() const override { return {}; }
    TTemplateXMLFile* GetSelectedTemplate() const override { return nullptr; }
    void SetDescriptionLines(const QStringList&) override { }
    void SelectTemplateByName(const QString&) override { }
    void Show() override { }
};

// IsVisible stays false even after ShowManager, and the handler for a changed template list is
// never called.
class THeadlessManageTemplatesDialog : public IManageTemplatesDialog {
public:
    void SetOnTemplateListChanged(std::function<void()>) override { }
    void ShowManager() override { }
    void RefreshList() override { }
    bool IsVisible() const override { return false; }
};

class THeadlessManageTemplateButtonsDialog : public IManageTemplateButtonsDialog {
public:
    void Show() override { }
    void UpdateList() override { }
};

// Show and Close keep no state, so they may be called in any order and any number of times.
class THeadlessMicroplateViewDialog : public IMicroplateViewDialog {
public:
    void SetChangeLayoutEnabled(bool) override { }
    void Show() override { }
    void Close() override { }
};

// The Create methods pass ownership to the caller with each call. The two manager getters return
// references, which the caller must not delete.
class THeadlessSettingsFactory : public ISettingsFactory {
public:
    // Gives the main window's real store, TKivoFormSettings, not the empty
    // THeadlessKivoFormSettings above.
    std::unique_ptr<IKivoFormSettings> CreateFormSettings() override;
    // The program's layout manager (settings/layouts/LayoutManager.h).
    ILayoutManager& GetLayoutManager() override;
    // The program's template manager (settings/templates/Templates.h).
    ITemplateManager& GetTemplateManager() override;
    std::unique_ptr<IOptionsForm> CreateProgramOptionsDialog() override;
    std::unique_ptr<IOptionsForm> CreateSpectrumSettingsDialog() override;
    std::unique_ptr<IOptionsForm> CreateCSVSettingsDialog() override;
    std::unique_ptr<ITemplateDialog> CreateTemplateDialog(
        const QString&, bool, TMessTypID, TTemplateDialogMode) override;
    std::unique_ptr<IManageTemplatesDialog> CreateManageTemplatesDialog() override;
    std::unique_ptr<IManageTemplateButtonsDialog> CreateManageTemplateButtonsDialog(QObject*) override;
    // Yields THeadlessMicroplateViewDialog only if Gui() holds no maker for this dialog.
    std::unique_ptr<IMicroplateViewDialog> CreateMicroplateViewDialog() override;
    // The evaluation the reader software stored with the run (settings/templates/ProtocolEvaluation.h).
    bool BuildEvaluationFromProtocol(QObject* mainForm, TProcessChain* chain) override;

private:
    // Empty until GetTemplateManager is first called; it then owns the manager until the factory
    // is destroyed. The layout manager has no such member, because it is owned elsewhere.
    std::unique_ptr<ITemplateManager> m_templates;
};

} // namespace kivo
