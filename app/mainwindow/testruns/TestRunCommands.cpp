/*
 * Turns the state of an open test run and the rights of its user into enabled, visible and hint
 * values in the command states. A full pass covers the run's own commands, a partial pass only
 * those that follow the tree selection, and the tree variant is a partial pass followed by the
 * Delete pair. Nothing is remembered between calls, so the caller gathers a fresh context each
 * time.
 */
#include "app/mainwindow/testruns/TestRunCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"

namespace kivo {

namespace {

void Enable(TCommandStates& states, std::initializer_list<const char*> ids, bool enabled)
{
    for (const char* id : ids)
        states.SetEnabled(QString::fromLatin1(id), enabled);
}

} // namespace

// The constructor of TTestRunLifecycle registers the ids returned here as disabled rows, so an id
// left out of this list would get no row from it.
QStringList TestRunCommandIds()
{
    using namespace TestRunCommand;
    QStringList ids;
    for (const char* id : {CreateTemplate, CreateTemplateFromRun, CloseTestRun, Close, PageClose, ExportTestRun, Export,
             SignCurrentTestRun, SignTestRun, PrintPages, Print, SaveTestRunSettings, LayoutView, TestRunInfoGroup,
             AssignTemplate, Calculations, Wizard, ChangeCalculation, NewCalculation, SingleCalculationsGroup,
             ResetTestRunSettings, ClearTestRunSettings, ChangeTestRunLayout, AssignLayout, ResetLayout,
             CreateLayoutFromRun, AddButton, ChangeFormatSettings, Delete, DeleteNode})
        ids << QString::fromLatin1(id);
    return ids;
}

void EnableTestRunCommands(TCommandStates& states, bool enabled, bool partial, const TTestRunCommandContext& context)
{
    using namespace TestRunCommand;
    // With enabled true, Signed true and ExecuteOnly false, creating a template stays on while
    // saving the settings goes off, since only the latter also needs unsigned_.
    const bool allowed = enabled && !context.ExecuteOnly;
    const bool unsigned_ = enabled && !context.Signed;

    if (!partial) {
        Enable(states, {CreateTemplate, CreateTemplateFromRun}, allowed);
        Enable(states,
            {CloseTestRun, Close, PageClose, ExportTestRun, Export, PrintPages, Print, LayoutView, TestRunInfoGroup},
            enabled);
        // Signing depends on the audit-trail data and not on the rights; without that data the
        // current-run command stays visible but greyed.
        const bool sign = enabled && !context.NoUserParameters;
        Enable(states, {SignCurrentTestRun, SignTestRun}, sign);
        states.SetVisible(QString::fromLatin1(SignCurrentTestRun), enabled);
        Enable(states, {SaveTestRunSettings}, allowed && unsigned_);
        // TTestRunLifecycle reads this value from the same command just before the pass, so
        // writing it back keeps the command as it was, even when enabled is false.
        Enable(states, {ChangeFormatSettings}, context.FormatEnabled);
    }
    Enable(states, {AssignTemplate, Calculations, Wizard, ChangeCalculation, NewCalculation, SingleCalculationsGroup},
        unsigned_);
    Enable(
        states, {ResetTestRunSettings, ClearTestRunSettings, ChangeTestRunLayout, AssignLayout}, allowed && unsigned_);
    Enable(states, {ResetLayout}, allowed && unsigned_ && context.LayoutChanged);
    Enable(states, {CreateLayoutFromRun, AddButton}, allowed);
    // The commands a user with limited rights never gets say why they are greyed.
    const QString hint = context.ExecuteOnly ? TTestRunInfoTexts::LimitedRightsHint() : QString();
    // With full rights the hint is empty, which replaces one set earlier for a limited user.
    for (const char* id : {CreateTemplate, CreateTemplateFromRun, SaveTestRunSettings, ResetTestRunSettings,
             ClearTestRunSettings, ChangeTestRunLayout, AssignLayout, ResetLayout, CreateLayoutFromRun, AddButton})
        states.SetDisabledHint(QString::fromLatin1(id), hint);
}

void EnableTreeCommands(TCommandStates& states, bool nodeClosable, const TTestRunCommandContext& context)
{
    EnableTestRunCommands(states, true, true, context);
    // The pass above does not touch the Delete pair, so it is set separately.
    const bool canDelete = nodeClosable && !context.Signed;
    Enable(states, {TestRunCommand::Delete, TestRunCommand::DeleteNode}, canDelete);
}

void EnableEmptyWindowCommands(TCommandStates& states, bool executeOnly)
{
    const QString hint = executeOnly ? TTestRunInfoTexts::LimitedRightsHint() : QString();
    for (const char* id :
        {ShellCommand::ManageLayouts, ShellCommand::ManageTemplates, ShellCommand::ManageTemplateButtons}) {
        states.SetEnabled(QString::fromLatin1(id), !executeOnly);
        states.SetDisabledHint(QString::fromLatin1(id), hint);
    }
    EnableRangesCommand(states, false);
}

void EnableRangesCommand(TCommandStates& states, bool runShown)
{
    states.SetEnabled(QString::fromLatin1(ShellCommand::Ranges), runShown);
}

} // namespace kivo
