#pragma once
// Which calculation commands the current run and the selected node allow, and which pages of the calculation
// dialog go with them. The rules are a pure function of a snapshot (TCalcCommandContext) so that tests can walk
// tables of runs; a thin writer applies the answer to the command states and to the dialog in one order.

#include "core/Enumerations.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class ICalculationController;
class TCommandStates;
class TProcessChain;
class TWorkflowGUIController;
class TEvaluationProcess;

// The ids (objectNames) of the calculation commands; the ones shared with the test-run commands come from there.
namespace CalcCommand {
inline constexpr const char* AbsViewMode = "actAbsViewMode";
inline constexpr const char* AbsUnit = "actAbsUnit";
inline constexpr const char* ViewMOD = "actViewMOD";
inline constexpr const char* ViewOD = "actViewOD";
inline constexpr const char* ViewTrans = "actViewTrans";
inline constexpr const char* DeselectNodes = "actDeselectNodes";
inline constexpr const char* DeselectDataRow = "popDeselectDataRow";
inline constexpr const char* ChangeFormatPopup = "popChangeFormatSettings";
inline constexpr const char* SpectrumCalculation = "actSpectrumCalculation";
inline constexpr const char* Corrections = "actCorrections";
inline constexpr const char* ReplicateStatistics = "actReplicateStatistics";
inline constexpr const char* ChannelCalculation = "actChannelCalculation";
inline constexpr const char* Smoothing = "actSmoothing";
inline constexpr const char* KineticFitCalc = "actKineticFitCalc";
inline constexpr const char* KineticCalc = "actKineticCalc";
inline constexpr const char* StandardsCurveCalc = "actStandardsCurveCalc";
inline constexpr const char* ConcentrationsCalc = "actConcentrationsCalc";
// Saved quick-access lists name it by this id: it stays.
inline constexpr const char* TableCalc = "actProcessCalc";
inline constexpr const char* GoodBadDecision = "actGoodBadDecision";
inline constexpr const char* QualityCalc = "actQualityCalc";
inline constexpr const char* WellBasedFormula = "actWellBasedFormula";
inline constexpr const char* EnzymKinCalc = "actEnzymKinCalc";
inline constexpr const char* CurveScaling = "actCurveScaling";
inline constexpr const char* WellStatistic = "actWellStatistic";
inline constexpr const char* DeletePopup = "popDelete";
// Locked while the calculation dialog is open.
inline constexpr const char* OpenMeasurement = "actOpenMeasurement";
inline constexpr const char* CloseAll = "actCloseAll";
} // namespace CalcCommand

// Every id the rules write, for registering the rows.
QStringList CalcCommandIds();

// What the rules read, taken afresh before every run.
struct TCalcCommandContext {
    bool HasController = true; // a process manager exists, so the dialog controller does
    bool ChainReady = false;
    bool HasRawData = false;
    bool Signed = false;
    bool Kinetic = false;
    TMessTypID MeasType = MESSID_UNDEF;
    int Cycles = 1; // 1 unless kinetic
    int Chromatics = 0;
    int Channels = 0;
    int Processes = 0;
    int Groups = 0;
    bool RawSpectra = false;
    bool Blanks = false;
    bool NegControls = false;
    bool Standards = false;
    bool Replicates = false; // some sample, standard or control lies in more than one well
    int StandardsSources = 0; // GetStandardsSourceNodes
    bool HasStandardsProcess = false;
    bool NodeHasRecord = false; // Select/Deselect Node may act on the selected node
    bool FormatAvailable = false; // the selected node shows values with a number format
    bool Deletable = false; // the single selected node may be deleted
    bool Changeable = false; // the single selected node may be changed
    int AbsorbanceDisplayMode = 0; // 0 mOD, 1 OD, 2 transmission
};

// The dialog's correction options: blank, blank over all groups, negative control, negative control over all
// groups, baseline.
struct TCorrectionOptions {
    bool Blank = false;
    bool AllBlanks = false;
    bool NegControl = false;
    bool AllNegControls = false;
    bool Baseline = false;
    friend bool operator==(const TCorrectionOptions&, const TCorrectionOptions&) = default;
};

// One write of the answer, in the order the writer applies them.
struct TCalcCommandStep {
    enum Kind { Command, Page, Corrections } What = Command;
    QString Id; // Command
    bool Enabled = false; // Command and Page
    std::optional<bool> Visible; // Command: unchanged when empty
    std::optional<bool> Checked;
    std::optional<QString> Caption;
    TProcessType PageType = tpUnknown; // Page
    TCorrectionOptions Options; // Corrections
};

struct TCalcCommandAnswer {
    std::vector<TCalcCommandStep> Steps;
    // The last command step of that id; nil when the rules leave it alone.
    const TCalcCommandStep* Command(const QString& id) const;
    // The last page step of that type.
    std::optional<bool> Page(TProcessType type) const;
    std::optional<TCorrectionOptions> CorrectionOptions() const;
};

TCalcCommandAnswer EnableCalculationCommands(const TCalcCommandContext& context);
// Writes the answer; with a controller its pages first go off, then each page follows its command.
void ApplyCalcCommandStates(
    const TCalcCommandAnswer& answer, TCommandStates& commands, ICalculationController* controller);

// The nodes of the current chain that may feed a standard curve and hold one value per well: captions with their
// processes, in tree order.
struct TSourceNode {
    QString Caption;
    TEvaluationProcess* Process = nullptr;
};
std::vector<TSourceNode> GetStandardsSourceNodes(TWorkflowGUIController& workflow, TProcessChain* chain);

// The snapshot of the current chain (may be nil) and the tree's selection. hasController: a process manager
// exists.
TCalcCommandContext ReadCalcCommandContext(TWorkflowGUIController& workflow, TProcessChain* chain, bool hasController);

} // namespace kivo
