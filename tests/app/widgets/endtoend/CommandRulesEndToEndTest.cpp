// The main window's commands that follow the user and the open runs, through the real window on copies of the
// generated installation: the manage commands of templates and layouts only for a user who may manage settings,
// and a window whose last run was closed names no run and offers no ranges.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "core/GlobalPaths.h"
#include "core/users/UserManager.h"
#include "data/testruns/ViewNames.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

bool commandEnabled(const MainWindowOnRun& w, const char* id)
{
    QAction* action = w.form->CommandAction(QString::fromLatin1(id));
    EXPECT_NE(action, nullptr) << id;
    return action && action->isEnabled();
}

} // namespace

// Manage Layouts, Manage Templates and Manage Template Buttons are greyed for the registry's user (execute only),
// with the reason in their tips, and offered to Operator1 logged in; a run opened or closed changes nothing there.
TEST(CommandRulesEndToEnd, ManageCommandsOnlyForAUserWhoMayManageSettings)
{
    for (const bool loggedIn : {false, true}) {
        // Shown as the start shows it, then run 1 opened.
        MainWindowOnRun w({}, loggedIn);
        w.form->Controller().Lifecycle().ShowMainWindow();
        w.loaded = w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded == 1;
        ASSERT_TRUE(w.Ready()) << w.LastBox();
        const bool limited = !loggedIn;
        SCOPED_TRACE(limited ? "execute only" : "full rights");
        ASSERT_EQ(GetUserManager()->GetUser()->IsExecuteOnly(), limited);
        for (const bool runOpen : {true, false}) {
            if (!runOpen)
                w.form->Controller().Closer().CloseAllTestRuns(false);
            for (const char* id :
                {ShellCommand::ManageLayouts, ShellCommand::ManageTemplates, ShellCommand::ManageTemplateButtons}) {
                SCOPED_TRACE(id);
                EXPECT_EQ(commandEnabled(w, id), !limited);
                if (limited) {
                    EXPECT_TRUE(w.form->CommandAction(QString::fromLatin1(id))->toolTip().contains("limited rights"));
                }
            }
        }
    }
}

// Ranges goes with the run shown: once the last run is closed the title names none and Ranges is greyed, and both
// come back with the next run.
TEST(CommandRulesEndToEnd, TheLastRunClosedLeavesNoRunInTheTitleAndNoRanges)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    const QString emptyTitle = TTestRunInfoTexts::WindowCaption(ReaderDisplayName, ReaderInstance);
    ASSERT_TRUE(w.form->windowTitle().contains(QStringLiteral("(2)"))) << w.form->windowTitle().toStdString();
    EXPECT_TRUE(commandEnabled(w, ShellCommand::Ranges));

    ASSERT_TRUE(w.Trigger(TestRunCommand::CloseTestRun));
    ASSERT_EQ(w.Chain(), nullptr);
    EXPECT_EQ(w.form->windowTitle(), emptyTitle);
    EXPECT_FALSE(commandEnabled(w, ShellCommand::Ranges));

    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_TRUE(w.form->windowTitle().contains(QStringLiteral("(2)")));
    EXPECT_TRUE(commandEnabled(w, ShellCommand::Ranges));
    ASSERT_EQ(w.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_TRUE(w.form->windowTitle().contains(QStringLiteral("(1)")));
    w.form->Controller().Closer().CloseAllTestRuns(false);
    QApplication::processEvents();
    EXPECT_EQ(w.form->windowTitle(), emptyTitle);
    EXPECT_FALSE(commandEnabled(w, ShellCommand::Ranges));
}
