#pragma once
// The main window's calculation commands: opening the calculation dialog on a page (new or change), the dialog's
// confirm events that create or change processes through the process manager, the "already exists" message, the
// statistic over selected wells, Delete, and the command states while the dialog is open. The views that a change
// refreshes are reached through ICalcCommandViews (the widget layer fills it; tests record it).

#include "app/mainwindow/commands/CalcCommandStates.h"
#include "calcdialogs/CalcDialogContracts.h"
#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/TypeDefs.h"
#include "core/boxes/ProgressBoxes.h"
#include "engine/EvaluationProcess.h"
#include "views/ViewContracts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kivo {

class IEngineProcessManager;
class IMainWindowViews;
class TCommandStates;
class TEvaluationProcess;
class TProcessChain;
class TTestRunActivation;
class TTestRunLifecycle;
class TStandardsCalcProcess;
class TWorkflowGUIController;
class TBaseLineObj;
class TCorrectionObj;
class TWellStatObj;
class IWellStatDialog;

// What the calculation commands refresh besides the tree and the command states. Every call does nothing unless
// the window overrides it.
class ICalcCommandViews {
public:
    virtual ~ICalcCommandViews() = default;
    // Plate, table and legend; the plate's cached cells go first when asked.
    virtual void RefreshLegendAndViews(bool invalidatePlateCells) { }
    virtual void ShowProcessInfo() { }
    virtual void UpdateStandardsPageVisibility() { }
    virtual void UpdateSignalPageVisibility() { }
    virtual void UpdateEnzymeKineticPageVisibility() { }
    virtual void UpdateSpectrumPageVisibility() { }
    // Shows the previous/next enzyme chart buttons; switches to the process's plot when given.
    virtual void ShowEnzymeNavigation(bool visible, TEvaluationProcess* process) { }
    // The chart page's check-box mode of the tree and the active page's axis controls.
    virtual void SyncTreeModeWithPage() { }
    // The signal page refills its curves.
    virtual void RefillSignalCurves() { }
    // The spectrum selection boxes of plate and table from the raw data.
    virtual void RefillSpectrumSelections() { }
    // The working page control hidden (with its page-change event detached) or shown again on its page.
    virtual void SetWorkingPagesSuspended(bool suspended) { }
    virtual void RepaintPlateInCurveMode() { }
    // The range's baseline-overlap warning.
    virtual void AttachRangeCallback(TEvaluationProcess* process) { }
    // The kinetic fit's change callback.
    virtual void AttachKineticFitCallback(TEvaluationProcess* process) { }
    // While the standard-curve wizard calculates: the working panel and the content filter hidden, the process
    // description empty and not redrawn; afterwards shown and refreshed again.
    virtual void SetWizardBusy(bool busy) { }
    // The standard curve page becomes the active page.
    virtual void ShowStandardCurvePage() { }
    // The plate's own cell drawing again; repainted when the plate page is active.
    virtual void RestorePlateDrawing() { }
    // The standard curve chart shows the chain's ranges again and rescales; repaint only when asked.
    virtual void RefreshStandardsChart(bool rescale) { }
    virtual void RefreshActivePageControls() { }
    // The fit results window takes the chart's curve colours, when it exists.
    virtual void UpdateFitResultColors() { }
    // A chart comment is being edited.
    virtual bool IsCommentEdited() const { return false; }
    // The plate grid has the focus (its Del key is its own).
    virtual bool PlateHasFocus() const { return false; }
    // The wells selected in the plate view.
    virtual TCellArray SelectedWells() const { return {}; }
    // Everything a deletion refreshes (spectra, data rows, charts, tabs, enzyme plots).
    virtual void AfterDelete() { }
    // The layout view window's "Change Layout" button.
    virtual void SetLayoutChangeEnabled(bool enabled) { }
    virtual void SetWorkflowPopupAuto(bool automatic) { }
};

namespace CalcCommandText {
inline constexpr const char* CreatingCaption = "Creating Process...";
inline constexpr const char* ExistsCaption = "Process already exists!";
inline constexpr const char* ExcludedWarning = "Values lower or equal to zero have been excluded!";
} // namespace CalcCommandText

// The wait box of the fit kinds, "Calculating - please wait!", with the hourglass.
TProgressBoxPtr ShowCalculatingBox();
// The "already exists" message text.
QString ProcessExistsText(const QString& name, const QString& basedOn, bool sameParameters);

// The dialog's requests arrive here, one handler per kind (ICalculationRequests).
class TCalculationCommands : public ICalculationRequests {
public:
    TCalculationCommands(ICalcCommandViews& calcViews, IMainWindowViews& views, TCommandStates& commands,
        TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle);
    ~TCalculationCommands() override;

    // The process manager the commands use; default GetEngineProcessManager.
    std::function<IEngineProcessManager*()> ProcessManager;
    // Whether the selected node has a number format to change (loaded anew); empty: never.
    std::function<bool()> NodeFormatAvailable;
    // The window's well statistic dialog (nil: the command does nothing).
    IWellStatDialog* WellStatDialog = nullptr;
    // The standard curve's change with its fallback (TStandardsCommands); empty: a plain settings change.
    std::function<void(TStandardsCalcProcess* process, const TStdCalcObj& settings, TProgressBoxPtr* box)>
        ChangeStandards;
    // Before a standard curve is created: the chart takes the settings' log scales; the flags it could not take
    // are set back in the settings (TStandardsCommands); empty: created as given.
    std::function<void(TStdCalcObj& settings)> PrepareStandardsChart;

    // The dialog controller, which a new one takes these commands as its requests' handler; nil without a process
    // manager.
    ICalculationController* GetCalculationController();

    // ---- commands
    // One of the sixteen new-calculation commands: the dialog on that page; nothing without a selected node.
    void NewCalculation(TProcessType type);
    // "Calculations": every page, the first usable one shown.
    void DefineCalculations();
    void ChangeCalculation();
    void WellStatistic();
    void Delete();
    // The dialog's input changed: the tree focuses the process, the description and the rules follow.
    void CalcInputChanged(TEvaluationProcess* input);
    void OnCalcDialogShown() override;
    void OnCalcDialogClosed() override;
    // The enabling rules over the current run (also the command states' hook).
    void EnableCalculationCommands();

    // ---- the create family (the source's chain must be current and ready)
    void CreateBaselineCorrection(TEvaluationProcess* source, bool useDivision, int32_t first, int32_t last);
    void CreateCorrection(TEvaluationProcess* source, const TCorrectionObj& settings);
    void CreateRepStat(TEvaluationProcess* source, const TReplStatObj& settings);
    void CreateChannelCalc(TEvaluationProcess* source, const TChannelCalcObj& settings);
    void CreateConcentrationCalc(TEvaluationProcess* source, const TConcentrCalcObj& settings);
    void CreateDifferentiation(TEvaluationProcess* source, const TDiffCurveObj& settings);
    void CreateScaling(TEvaluationProcess* source, TRange* range);
    void CreateSmoothing(TEvaluationProcess* source, const TSmoothObj& settings);
    void CreateKineticCalc(TEvaluationProcess* source, const TKinCalcObj& settings);
    void CreateFormula(TEvaluationProcess* source, const TFormulaObject& settings);
    void CreateGoodBad(TEvaluationProcess* source, const TGoodBadCalcObj& settings);
    void CreateQualityCalc(TEvaluationProcess* source, const TQualityCalcObj& settings);
    void CreateWellStat(TEvaluationProcess* source, const TWellStatObj& settings);
    void CreateTableCalc(TEvaluationProcess* source1, TEvaluationProcess* source2, const TTableCalcObj& settings);
    void CreateEnzymKin(TEvaluationProcess* source, const TEnzymKinObj& settings);
    void CreateKineticFit(TEvaluationProcess* source, const TKinFitObj& settings, const T2SArray& resultNames);
    void CreateStandardsCalc(TEvaluationProcess* source, const TStdCalcObj& settings);
    void CreateSpectrumCalc(TEvaluationProcess* source, const TSpecCalcObj& settings);

    // True (with the message) when the changed process would equal another of its chain.
    bool IsDuplicateAfterChange(TEvaluationProcess* process, const TProcessSettings& settings);
    bool IsDuplicateAfterChange(TEvaluationProcess* process, const TSpecCalcObj& settings);
    void ShowProcessExists(const QString& name, const QString& basedOn, bool sameParameters);

    // ---- the confirm handlers (the dialog's requests)
    void DlgConfirmedCorrection(const TCalcTarget& target, const TCorrectionRequest& request) override;
    void DlgConfirmedRepStat(const TCalcTarget& target, const TReplStatObj& settings) override;
    void DlgConfirmedChannelCalc(const TCalcTarget& target, const TChannelCalcObj& settings) override;
    void DlgConfirmedTableCalc(const TCalcTarget& target, const TTableCalcObj& settings) override;
    void DlgConfirmedGoodBad(const TCalcTarget& target, const TGoodBadCalcObj& settings) override;
    void DlgConfirmedSmoothing(const TCalcTarget& target, const TSmoothObj& settings) override;
    void DlgConfirmedKineticCalc(const TCalcTarget& target, const TKinCalcObj& settings) override;
    void DlgConfirmedKineticFitCalc(
        const TCalcTarget& target, const TKinFitObj& settings, const T2SArray& parameters) override;
    void DlgConfirmedStandardsCalc(const TCalcTarget& target, const TStdCalcObj& settings) override;
    void DlgConfirmedSpectrumCalc(const TCalcTarget& target, const TSpecCalcObj& settings) override;
    void DlgConfirmedConcentration(const TCalcTarget& target, const TConcentrCalcObj& settings) override;
    void DlgConfirmedQualityCalc(const TCalcTarget& target, const TQualityCalcObj& settings) override;
    void DlgConfirmedFormulaCalc(const TCalcTarget& target, const TFormulaObject& settings) override;
    void DlgConfirmedEnzymKin(const TCalcTarget& target, const TEnzymKinObj& settings) override;
    void DlgConfirmedScaling(const TCalcTarget& target, TRange* range) override;
    void DlgConfirmedDifferentiation(const TCalcTarget& target, const TDiffCurveObj& settings) override;
    void DlgConfirmedWellStat();

private:
    IEngineProcessManager* Manager() const;
    TProcessChain* ReadyChain() const;
    bool HasSelection() const;
    // Runs the handler body; an exception goes to the error manager with the handler's name and the views are
    // not refreshed. The sync of the tree's page mode ends every handler.
    void Guarded(const char* handler, const std::function<void()>& body);
    // Change mode: the page's process after the duplicate test; nil when nothing is to change.
    TEvaluationProcess* ChangeTarget(TEvaluationProcess* process, const TProcessSettings& settings);
    // The views after a successful change.
    void AfterChange(TEvaluationProcess* process, bool withInputChanged = true);
    // A new process: its node, the plate cache and views; then the enabling rules when asked.
    TEvaluationProcess* AddCreated(int32_t id, bool enableRules);
    // Made by the manager's call (source's id, out id, chain id -> result code) from the ready chain's source: added
    // as AddCreated does, or the refusal reported; nil when none was made.
    TEvaluationProcess* CreateFrom(TEvaluationProcess* source, TProcessType type, bool enableRules,
        const char* failureText, const std::function<int32_t(int32_t sourceId, int32_t& id, int32_t chainId)>& make);
    // CreateExists: the message about the existing process; other codes: the error box.
    void ReportCreate(int32_t code, int32_t existingId, TProcessType type, const TIArray& sources,
        const QString& failureText, int icon = 0);
    // Refills the signal curves when a created process has kinetic data and the signal page is active.
    void RefillSignalCurvesFor(TEvaluationProcess* process);
    // A new process's refusal reported, unless a boxed calculation runs (then it was reported already).
    void ReportRefusedCreate(
        int32_t code, int32_t existingId, TProcessType type, TEvaluationProcess* source, const char* failureText);
    void OpenChange(TProcessType type, TEvaluationProcess* process);
    void ChangeWellStat(TEvaluationProcess* process);

    ICalcCommandViews& m_calcViews;
    IMainWindowViews& m_views;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    TTestRunLifecycle& m_lifecycle;
};

} // namespace kivo
