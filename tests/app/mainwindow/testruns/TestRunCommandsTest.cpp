/*
 * Checks how the rules for a test run's commands turn the user's rights, a signature, missing
 * audit data and a layout change into enabled or disabled states. A fixture registers the commands
 * as disabled, the rules are applied to that table, and the results are read back by identifier.
 * The second test applies several calls to one table, where later calls leave some earlier states
 * standing.
 */
#include "app/mainwindow/testruns/TestRunCommands.h"

#include "app/CommandStates.h"

#include <gtest/gtest.h>

using namespace kivo;
namespace C = kivo::TestRunCommand;

namespace {

struct Fixture {
    TCommandStates states;
    Fixture()
    {
        // Starting from disabled means that a command found enabled was switched on by the rules.
        for (const QString& id : TestRunCommandIds())
            states.Add(id, {.Enabled = false});
    }
    bool On(const char* id) const { return states.State(QString::fromLatin1(id)).Enabled; }
};

} // namespace

TEST(TestRunCommands, RulesFollowUserSignatureAndAuditData)
{
    struct Case {
        const char* name;
        bool enabled, executeOnly, isSigned, noUserParameters, layoutChanged;
        // These eight are the expected states; the five flags above are the input.
        bool close, createTemplate, sign, save, calculations, resetSettings, resetLayout, addButton;
    };
    const Case cases[] = {
        {"operator", true, false, false, false, true, true, true, true, true, true, true, true, true},
        {"layout unchanged", true, false, false, false, false, true, true, true, true, true, true, false, true},
        {"execute-only", true, true, false, false, true, true, false, true, false, true, false, false, false},
        {"signed", true, false, true, false, true, true, true, true, false, false, false, false, true},
        {"no audit data", true, false, false, true, true, true, true, false, true, true, true, true, true},
        {"disabled", false, false, false, false, true, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        TTestRunCommandContext context {.ExecuteOnly = c.executeOnly,
            .Signed = c.isSigned,
            .NoUserParameters = c.noUserParameters,
            .LayoutChanged = c.layoutChanged,
            .FormatEnabled = true};
        EnableTestRunCommands(f.states, c.enabled, false, context);
        EXPECT_EQ(f.On(C::CloseTestRun), c.close) << c.name;
        EXPECT_EQ(f.On(C::Export), c.close) << c.name;
        EXPECT_EQ(f.On(C::CreateTemplate), c.createTemplate) << c.name;
        EXPECT_EQ(f.On(C::SignTestRun), c.sign) << c.name;
        // Visibility follows the enabled argument alone: without audit data signing is disabled,
        // yet the entry stays visible.
        EXPECT_EQ(f.states.State(C::SignCurrentTestRun).Visible, c.enabled) << c.name;
        EXPECT_EQ(f.On(C::SaveTestRunSettings), c.save) << c.name;
        EXPECT_EQ(f.On(C::Calculations), c.calculations) << c.name;
        EXPECT_EQ(f.On(C::AssignLayout), c.resetSettings) << c.name;
        EXPECT_EQ(f.On(C::ResetLayout), c.resetLayout) << c.name;
        EXPECT_EQ(f.On(C::AddButton), c.addButton) << c.name;
        EXPECT_TRUE(f.On(C::ChangeFormatSettings)) << c.name;
    }
}

TEST(TestRunCommands, PartialAndTreeStatesLeaveTheRunWideCommands)
{
    Fixture f;
    EnableTestRunCommands(f.states, true, false, {});
    // The third argument marks a partial change: Calculations goes off, while closing and saving
    // keep what the call before gave them.
    EnableTestRunCommands(f.states, false, true, {});
    EXPECT_TRUE(f.On(C::CloseTestRun)); // not touched by the partial state
    EXPECT_TRUE(f.On(C::SaveTestRunSettings));
    EXPECT_FALSE(f.On(C::Calculations));

    EnableTreeCommands(f.states, true, {});
    EXPECT_TRUE(f.On(C::Calculations));
    EXPECT_TRUE(f.On(C::DeleteNode));
    // The signature outweighs the enabled argument for both delete commands.
    EnableTreeCommands(f.states, true, {.Signed = true});
    EXPECT_FALSE(f.On(C::DeleteNode));
    EXPECT_FALSE(f.On(C::Delete));
    EnableTreeCommands(f.states, false, {});
    EXPECT_FALSE(f.On(C::Delete));
}
