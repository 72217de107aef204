#pragma once
// Which commands an open test run allows: the rules of the main window's test-run commands, written into the
// command states by the ids (objectNames) the widget layer binds.

#include <QStringList>

namespace kivo {

class TCommandStates;

namespace TestRunCommand {
inline constexpr const char* CreateTemplate = "actCreateTemplate";
inline constexpr const char* CreateTemplateFromRun = "actCreateTemplateFromRun";
inline constexpr const char* CloseTestRun = "actCloseTestRun";
inline constexpr const char* Close = "actClose";
inline constexpr const char* PageClose = "actPageClose";
inline constexpr const char* ExportTestRun = "actExportTestRun";
inline constexpr const char* Export = "actExport";
inline constexpr const char* SignCurrentTestRun = "actSignCurrentTestRun";
inline constexpr const char* SignTestRun = "actSignTestRun";
inline constexpr const char* PrintPages = "actPrintPages";
inline constexpr const char* Print = "actPrint";
inline constexpr const char* SaveTestRunSettings = "actSaveTestRunSettings";
inline constexpr const char* LayoutView = "actLayoutView";
inline constexpr const char* TestRunInfoGroup = "grpTestRunInfo";
inline constexpr const char* AssignTemplate = "actAssignTemplate";
inline constexpr const char* Calculations = "actCalculations";
inline constexpr const char* Wizard = "actWizard";
inline constexpr const char* ChangeCalculation = "actChangeCalculation";
inline constexpr const char* NewCalculation = "actNewCalculation";
inline constexpr const char* SingleCalculationsGroup = "grpSingleCalculations";
inline constexpr const char* ResetTestRunSettings = "actResetTestRunSettings";
inline constexpr const char* ClearTestRunSettings = "actClearTestRunSettings";
inline constexpr const char* ChangeTestRunLayout = "actChangeTestRunLayout";
inline constexpr const char* AssignLayout = "actAssignLayout";
inline constexpr const char* ResetLayout = "actResetLayout";
inline constexpr const char* CreateLayoutFromRun = "actCreateLayoutFromRun";
inline constexpr const char* AddButton = "actAddButton";
inline constexpr const char* ChangeFormatSettings = "actChangeFormatSettings";
inline constexpr const char* Delete = "actDelete";
inline constexpr const char* DeleteNode = "actDeleteNode";
} // namespace TestRunCommand

// Every id above, for registering the rows.
QStringList TestRunCommandIds();

struct TTestRunCommandContext {
    bool ExecuteOnly = false;
    bool Signed = false; // the run carries signatures
    bool NoUserParameters = false; // the database has no audit-trail data
    bool LayoutChanged = false; // the layout manager reports a changed layout
    bool FormatEnabled = false; // the number-format commands' state
};

// Partial: only the commands that follow the selection in the tree; the others keep their state.
void EnableTestRunCommands(TCommandStates& states, bool enabled, bool partial, const TTestRunCommandContext& context);
// The partial state of an open run, and Delete while the selected node can be closed and the run is unsigned.
void EnableTreeCommands(TCommandStates& states, bool nodeClosable, const TTestRunCommandContext& context);
// The window without a run: Manage Layouts, Manage Templates and Manage Template Buttons only for a user who may
// manage settings (a greyed one says why), Ranges off.
void EnableEmptyWindowCommands(TCommandStates& states, bool executeOnly);
// "Ranges" only while a run is shown (its range dialog belongs to the current run).
void EnableRangesCommand(TCommandStates& states, bool runShown);

} // namespace kivo
