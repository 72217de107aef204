#pragma once
// The standard curve from the main window: the wizard's checks and hand-over, a settings change that falls back
// to the old settings when the fit fails, switching the logarithmic axes of every standard curve, and choosing
// another fit model from the chart's popup. The chart's axes must stay in step with the processes' flags, because
// a logarithmic axis cannot show negative values.

#include "core/Enumerations.h"
#include "core/boxes/ProgressBoxes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class ICalcCommandViews;
class IMainWindowViews;
class IStdCalcWizard;
class TCalculationCommands;
class TCommandStates;
class TEvaluationProcess;
class TProcessChain;
class TStandardsCalcProcess;
class TStdCalcObj;
class TTestRunActivation;
class TWorkflowGUIController;
struct TMainCharts;

// The "Show Error Bars" check box of the standard curve page.
inline constexpr const char* ErrorBarsCommand = "chkErrorBars";

// What the wizard's checks read of the current run.
struct TStdCalcWizardInput {
    bool ChainReady = false;
    bool Standards = false;
    int Chromatics = 0;
    int Channels = 0;
    bool Kinetic = false;
    TMessTypID MeasType = MESSID_UNDEF;
    // The injections of the plate's wells in well order: start cycle and volume.
    std::vector<std::pair<int32_t, double>> Injections;
};
TStdCalcWizardInput ReadStdCalcWizardInput(TProcessChain* chain, bool kinetic);

// Why the wizard does not open: the box's text and icon; an empty text lets it open.
struct TWizardRefusal {
    QString Text;
    int Icon = 0;
    bool Refused() const { return !Text.isEmpty(); }
};
TWizardRefusal CheckStdCalcWizard(const TStdCalcWizardInput& input);

// The message of a fit that failed after a change: the failing groups' lines, then the reset.
QString StandardsChangeFailedText(const TEvaluationProcess* process);

class TStandardsCommands {
public:
    TStandardsCommands(ICalcCommandViews& calcViews, IMainWindowViews& views, const TMainCharts& charts,
        TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunActivation& activation,
        TCalculationCommands& calculations);
    ~TStandardsCommands();

    // "Wizard".
    void StdCalcWizardClick();
    IStdCalcWizard* AcquireStdCalcWizard();
    void WizardBusyChanged(bool busy);
    // Both nil: the wizard was left without result.
    void DlgConfirmedStdCalcWizard(const std::vector<TEvaluationProcess*>* created, TEvaluationProcess* standards);
    // Always 0. box: the caller's wait box (may be nil), closed and opened again around a failure message.
    int ChangeStandardsCalcSettings(TStandardsCalcProcess* process, const TStdCalcObj& settings, TProgressBoxPtr* box);
    // axis 0, 1: y; 2, 3: x. False without a standard curve process; resultFlag: the axis's flag afterwards.
    bool SetStandardsLogScale(int axis, bool logarithmic, bool& resultFlag);
    // A fit-model item of the chart's popup (tag 2 and above).
    void StandardFitTypeClick(int tag);
    void RefreshFitResults();
    // A standard curve about to be created: the chart first takes its log scales; the flags the chart refuses
    // (negative values) are named in a box and set back in the settings.
    void PrepareChartForNewCurve(TStdCalcObj& settings);

private:
    TProcessChain* ReadyChain() const;
    // The chart's logarithmic flags; false for an axis the chart does not have.
    void ChartLogScales(bool& x, bool& y) const;
    void SetChartLogScales(bool x, bool y);

    ICalcCommandViews& m_calcViews;
    IMainWindowViews& m_views;
    const TMainCharts& m_charts;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    TCalculationCommands& m_calculations;
    bool m_wizardBusy = false; // between the wizard's start of its calculation and its confirmation
};

} // namespace kivo
