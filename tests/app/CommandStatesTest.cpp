/*
 * Checks that a table of command states signals a change when a value really differs, and that its
 * refresh calls do nothing until a hook is set. A recorder turns each signal into the command's id
 * plus its enabled flag, which the steps compare with short expected lists.
 */
#include "app/CommandStates.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

struct Recorder {
    explicit Recorder(TCommandStates& states)
    {
        // The suffix is the enabled flag whatever property changed: a new caption on a disabled
        // command gives "BOpen-".
        QObject::connect(&states, &TCommandStates::StateChanged,
            [this](const QString& id, const TCommandState& state) { Changes << id + (state.Enabled ? "+" : "-"); });
    }
    QStringList Changes;
};

} // namespace

TEST(CommandStates, SignalRealChangesOnly)
{
    TCommandStates states;
    states.Add(QStringLiteral("BOpen"), {true, true, false, QStringLiteral("Open"), 3});
    states.Add(QStringLiteral("BClose"));
    // Connected after the two Add calls, so their signals are not recorded.
    Recorder recorder(states);

    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList changes;
    };
    // The steps share one object and depend on their order: "disable" leaves BOpen off, so the
    // later caption step expects "BOpen-", and re-adding it with the default state, which is
    // enabled, gives "BOpen+".
    const Step steps[] = {
        {"same enabled", [&] { states.SetEnabled("BOpen", true); }, {}},
        {"disable", [&] { states.SetEnabled("BOpen", false); }, {"BOpen-"}},
        {"same caption", [&] { states.SetCaption("BOpen", "Open"); }, {}},
        {"caption", [&] { states.SetCaption("BOpen", "&Open"); }, {"BOpen-"}},
        {"check", [&] { states.SetChecked("BClose", true); }, {"BClose+"}},
        {"hide", [&] { states.SetVisible("BClose", false); }, {"BClose+"}},
        {"same image", [&] { states.SetImageIndex("BOpen", 3); }, {}},
        {"whole row, equal", [&] { states.SetState("BClose", states.State("BClose")); }, {}},
        {"re-adding changes like SetState", [&] { states.Add("BOpen", {}); }, {"BOpen+"}},
        {"unknown id", [&] { states.SetEnabled("BNone", false); }, {}},
    };
    for (const Step& s : steps) {
        recorder.Changes.clear();
        s.run();
        EXPECT_EQ(recorder.Changes, s.changes) << s.what;
    }
    // Re-adding BOpen neither duplicated nor moved it, and the unknown id was not created.
    EXPECT_EQ(states.Ids(), QStringList({"BOpen", "BClose"}));
    EXPECT_FALSE(states.Contains("BNone"));
    EXPECT_EQ(states.State("BNone"), TCommandState());
    const TCommandState close = states.State("BClose");
    EXPECT_TRUE(close.Checked);
    EXPECT_FALSE(close.Visible);
}

TEST(CommandStates, RefreshHooksRunOnlyWhenFilled)
{
    TCommandStates states;
    // Unfilled: nothing happens.
    states.EnableCalculationCommands();
    states.UpdateTemplateMenu();
    states.LoadNodeNumberFormat();
    QStringList ran;
    states.SetEnableCalculationCommandsHook([&] { ran << "calculations"; });
    states.SetUpdateTemplateMenuHook([&] { ran << "templates"; });
    states.SetLoadNodeNumberFormatHook([&] { ran << "format"; });
    states.EnableCalculationCommands();
    states.UpdateTemplateMenu();
    states.LoadNodeNumberFormat();
    EXPECT_EQ(ran, QStringList({"calculations", "templates", "format"}));
}
