#pragma once
// The layout manager: owns the layout of the current test run and every layout document operation. It takes an
// opened run's layout from the plate or from the layout stored with the run, applies an edited layout back to the
// plate and asks for the recalculation that depends on it, writes the layout into the run's settings document with
// one audit entry per kind of change, keeps the saved layouts of the store "LayoutTemplateDB" and assigns them to
// runs. The editor, Manage Layouts and Create Layout dialogs are widgets; the manager reaches them through the
// registry's LayoutWindows, which settings/widgets fills and tests script; what it asks of the main window goes
// through TLayoutDialogHooks.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"
#include "settings/SettingsContracts.h"
#include "settings/layouts/LayoutContainer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class TProcessChain;
class TRows;

// A run chosen in the test-run manager window for an assignment.
struct TAssignRun {
    int32_t TestRunNo = 0;
    QString Name;
};

// What the manager asks of the main window and the plate size question. Unset hooks do nothing (and a question
// hook answers "cancelled").
struct TLayoutDialogHooks {
    // "Select Plate Size": the index of the choice (0 "6 Wells" .. 6 "1536 Wells"), or nothing on Cancel.
    std::function<std::optional<int>()> SelectPlateSize;
    // Saves the current run's settings (the main window's settings store).
    std::function<void()> SaveTestRunSettings;
    // The test-run manager window reloads its list (after a plate ID change) when it is visible.
    std::function<void()> ReloadTestRunList;
    // The form that opened the Load/Assign dialog comes to front and its callback runs once.
    std::function<void(QObject* callerForm)> CallerFormDone;
    // The caption of an open run's chain ("Test run 12 ..."), for a refused assignment.
    std::function<QString(TProcessChain* chain)> ChainCaption;
};

class TLayoutManager : public TManager, public ILayoutManager {
public:
    TLayoutManager();
    ~TLayoutManager() override;
    TLayoutManager(const TLayoutManager&) = delete;
    TLayoutManager& operator=(const TLayoutManager&) = delete;

    void SetDialogHooks(TLayoutDialogHooks hooks) { m_hooks = std::move(hooks); }
    // The hooks one by one: the main window fills its own.
    TLayoutDialogHooks& DialogHooks() { return m_hooks; }

    // ---- ILayoutManager
    void AssignLayoutToTestRuns(QObject* sender) override;
    void SetCallbacks(std::function<void()> beforeApply, std::function<void()> afterApply) override;
    void TakeChainLayout(TProcessChain* chain, const TSArray& plateIDs) override;
    void ShowCreateLayoutDialog() override;
    void ShowChangeLayoutDialog(bool savedLayoutMode) override;
    void ApplyUserLayout(TProcessChain* chain, bool readStored) override;
    bool IsLayoutChanged() override;
    bool IsUserLayout() const override;
    void LoadLayoutFromNode(pugi::xml_node node, int32_t wellShape, double wellWidth, bool changed) override;
    void ShowAssignLayoutDialog(bool assignAfterSelect) override;
    void ShowAssignLayoutDialogForRuns(
        int32_t plateSize, bool assignAfterSelect, const TIArray& testRuns, QObject* callerForm) override;
    void ShowManageLayoutsDialog() override;
    void Clear() override;
    void SaveLayoutToNode(pugi::xml_node node, bool history, bool allWells, bool force) override;
    void ReplaceLayoutNode(pugi::xml_node node, pugi::xml_node layoutNode) override;
    TSavedLayouts ReadSavedLayouts() override;
    void Reset() override { Clear(); }

    // ---- applying a layout to a run
    // Applies the current layout to the chain (nil: the manager's) and asks for the recalculation it needs.
    void ApplyLayoutToChain(bool force, TProcessChain* chain = nullptr);
    // The question before an edited layout is applied; true when accepted (or nothing to ask).
    bool ConfirmLayoutChange(TProcessChain* chain);
    bool ApplyEditedLayout(TProcessChain* chain);
    // The runs of the next assignment without a chain (from the test-run manager window); names given before
    // ShowAssignLayoutDialogForRuns stay for the same runs.
    void SetAssignRuns(std::vector<TAssignRun> runs) { m_assignRuns = std::move(runs); }

    // ---- saved layouts
    bool SaveLayoutAs(const QString& name);
    // The name from the Create Layout dialog; boxes for an invalid name and before overwriting.
    bool CheckNewLayoutName(const QString& name);
    bool LoadSavedLayout(const QString& name);
    void NewLayout(int32_t plateSize);
    bool RenameSavedLayout(const QString& oldName, const QString& newName);
    void DeleteSavedLayouts(const QStringList& names);
    bool ExportSavedLayouts(const QStringList& names, QObject* owner = nullptr);
    // arcName empty: asked for in a dialog.
    bool ImportSavedLayouts(QObject* owner = nullptr, const QString& arcName = QString());
    void ImportDroppedLayouts(const QStringList& files);
    // The Manage Layouts buttons: tag 3 New, 2 Edit, 1 Assign, 0 the Load/Assign dialog's OK.
    void ManageLayoutsConfirm(int tag, const QString& selectedName);
    void SaveEditedLayout();
    // The file of a saved layout (native), empty without the store.
    QString SavedLayoutPath(const QString& name) const;

    // ---- closing the editor
    // Cancel: the edit is dropped and the editor released.
    void CancelEdit();
    // The editor's window is closed: a changed layout asks "Apply#Discard#Cancel". True when the editor was
    // released (applied, discarded or unchanged), false when it stays open.
    bool CloseEditDialog(bool savedLayoutMode);
    // OK of the editor: the run's layout applied and saved, or the saved layout written.
    void ConfirmEdit(bool savedLayoutMode, QObject* sender = nullptr);
    bool EditorOpen() const { return m_editorOpen; }

    // ---- undo of the editor
    void PushUndo();
    bool Undo();
    int UndoCount() const { return int(m_undo.size()); }

    // ---- state
    TProcessChain* Chain() const { return ChainAlive() ? m_chain : nullptr; }
    TLayoutContainer* CurrentLayout() const { return m_current.get(); }
    TLayoutContainer* UneditedLayout() const { return m_unedited.get(); }
    const QString& EditedLayoutName() const { return m_editedLayoutName; }
    bool AssignAfterSelect() const { return m_assignAfterSelect; }

    static constexpr int UndoDepth = 100;

    // The rows of the editor's table: "Concentrations", "Dilutions", "Sample IDs".
    TRows& RowModel() { return *m_rowModel; }

private:
    struct TLayoutNodes;
    TLayoutNodes GetTestRunLayoutNodes(bool removeMarker) const;
    int32_t TestRunNumber(TProcessChain* chain) const;
    // The manager refuses what an execute-only user or a signed run may not do: a box and a log line.
    bool RefusedForUser(const QString& action) const;
    bool RefusedForSignedRun(TProcessChain* chain, const QString& action) const;
    void ReleaseEditor();
    void SaveEditedLayoutAs(const QString& name);
    // The bound chain is still open: closing a run deletes its chain without telling the manager.
    bool ChainAlive() const;
    void ForgetClosedChain();
    void CloseFinishedProcesses(TProcessChain& chain);

    TLayoutDialogHooks m_hooks;
    std::unique_ptr<TRows> m_rowModel;
    TProcessChain* m_chain = nullptr; // not owned
    int32_t m_chainId = -1;
    std::unique_ptr<TLayoutContainer> m_current;
    std::unique_ptr<TLayoutContainer> m_unedited;
    std::deque<std::unique_ptr<TLayoutContainer>> m_undo; // newest first
    std::function<void()> m_onBeforeApply;
    std::function<void()> m_onAfterApply;
    std::vector<TAssignRun> m_assignRuns;
    bool m_assignAfterSelect = false;
    QObject* m_callerForm = nullptr; // not owned
    QString m_editedLayoutName;
    bool m_editorOpen = false;
};

// The program's layout manager.
TManagerInstance<TLayoutManager>& LayoutManagerInstance();
TLayoutManager* GetLayoutManager();

} // namespace kivo
