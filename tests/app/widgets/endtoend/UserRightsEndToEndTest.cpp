// The changes of test runs against the kinds of user, through the real main window and its "Manage Test Runs"
// window on copies of the generated installation: the registry's user (execute only), Guest1 logged in by Change
// User (role evaluate: execute only) and Operator1 logged in (role manage: full rights). The windows grey what a
// user may not do, and the keys that call the commands directly (Delete, Insert in the list), the save command and
// the comment are refused to the users of limited rights with a box, leaving every file as it was.
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/widgets/OpenTestWindow.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/users/UserManager.h"
#include "tools/harness/CommentMemo.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/TempDir.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolTableWidgets.h"
#include "views/widgets/ProtocolViewController.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <string_view>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

enum class TUserKind { RegistryUser, Guest, Operator };

const char* kindName(TUserKind kind)
{
    switch (kind) {
    case TUserKind::RegistryUser:
        return "the registry's user";
    case TUserKind::Guest:
        return "Guest1 logged in";
    case TUserKind::Operator:
        return "Operator1 logged in";
    }
    return "";
}

// The main window with run 1 open for a user of that kind.
struct WindowForUser : MainWindowOnRun {
    explicit WindowForUser(TUserKind kind)
        : MainWindowOnRun({1}, kind != TUserKind::RegistryUser)
    {
        if (!Ready() || kind != TUserKind::Guest)
            return;
        program.Boxes.EnqueueButton(2); // the run's "Save changes?" answered No
        program.Credentials.EnqueueCredentials("Guest1", "Guest-1");
        loaded = Trigger(MainCommand::ChangeUser) && GetUserManager()->GetUser()->Name == QLatin1String("Guest1")
            && form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded == 1;
        QApplication::processEvents();
    }

    bool Listed(int32_t run) const
    {
        TTestRunManagerController* manager = form->OpenManagerWindow();
        return manager && manager->Model().RowOfTestRun(run) >= 0;
    }
    QString Table(const QString& name) const
    {
        return program.Native(QStringLiteral("Users/Operator1/Data/") + name + QStringLiteral(".DBF"));
    }
    int RightsBoxes() const
    {
        int count = 0;
        for (const auto& record : program.Boxes.Records())
            count += record.Text.contains(QStringLiteral("has limited rights (read only): ")) ? 1 : 0;
        return count;
    }
    TParameterMemo* CommentMemo()
    {
        form->WorkingPages()->setTabVisible(int(TPageIndex::Protocol), true);
        form->WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
        QApplication::processEvents();
        auto* page = dynamic_cast<TViewController*>(&form->ParameterPages().Protocol());
        return page ? test::CommentMemo(*page) : nullptr;
    }
};

bool enabled(TOpenTestWindow& window, const char* button, const char* menuItem)
{
    QPushButton* shown = window.Button(button);
    QAction* item = window.findChild<QAction*>(QString::fromLatin1(menuItem));
    const bool buttonEnabled = shown && shown->isEnabled();
    EXPECT_EQ(item && item->isEnabled(), buttonEnabled) << "button and pop-up menu agree on " << button;
    return buttonEnabled;
}

} // namespace

// Each user kind against the changes of the manager window, the settings save and reset, and the comment.
TEST(UserRightsEndToEnd, EachChangeAgainstEachKindOfUser)
{
    for (const TUserKind kind : {TUserKind::RegistryUser, TUserKind::Guest, TUserKind::Operator}) {
        SCOPED_TRACE(kindName(kind));
        WindowForUser w(kind);
        ASSERT_TRUE(w.Ready()) << w.LastBox();
        const bool limited = kind != TUserKind::Operator;
        ASSERT_EQ(GetUserManager()->GetUser()->IsExecuteOnly(), limited);
        ScopedScriptedProgressBoxes progress;
        const QByteArray runTable = FileDigest(w.Table(QStringLiteral("TESTRUN")));

        // The buttons and the pop-up menu: greyed for a user of limited rights, export and open for all.
        TOpenTestWindow* manager = w.ManagerWithSelected({2, 3});
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(enabled(*manager, ManagerCommand::Copy, "MCopy"), !limited);
        EXPECT_EQ(enabled(*manager, ManagerCommand::Delete, "MDelete"), !limited);
        EXPECT_EQ(enabled(*manager, ManagerCommand::Import, "MImport"), !limited);
        EXPECT_EQ(enabled(*manager, ManagerCommand::MergeCycles, "MMergeCycle"), !limited);
        EXPECT_TRUE(enabled(*manager, ManagerCommand::Export, "MExport"));
        EXPECT_TRUE(enabled(*manager, ManagerCommand::Open, "MOpen"));
        QAction* reset = manager->findChild<QAction*>(QString::fromLatin1(ManagerCommand::ResetSettings));
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(reset->isEnabled(), !limited);

        // The keys of the list call the commands themselves.
        auto* grid = manager->findChild<QTableView*>(QStringLiteral("cxGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(w.ManagerWithSelected({3}));
        w.program.Boxes.Clear();
        QTest::keyClick(grid, Qt::Key_Delete);
        QApplication::processEvents();
        if (limited) {
            ASSERT_EQ(w.program.Boxes.Count(), 1) << w.LastBox();
            EXPECT_EQ(w.LastBox(),
                QStringLiteral("User %1 has limited rights (read only): test runs can not be deleted!")
                    .arg(GetUserManager()->GetUser()->Name)
                    .toStdString());
            EXPECT_TRUE(w.Listed(3));
            EXPECT_TRUE(QFile::exists(w.Table(QStringLiteral("3"))));
            EXPECT_EQ(FileDigest(w.Table(QStringLiteral("TESTRUN"))), runTable);
        } else {
            EXPECT_EQ(w.RightsBoxes(), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Listed(3); }, 5000)) << w.LastBox();
            EXPECT_FALSE(QFile::exists(w.Table(QStringLiteral("3"))));
        }
        ASSERT_TRUE(w.ManagerWithSelected({2}));
        w.program.Boxes.Clear();
        QTest::keyClick(grid, Qt::Key_Insert);
        QApplication::processEvents();
        EXPECT_EQ(w.RightsBoxes(), limited ? 1 : 0) << w.LastBox();
        if (limited) {
            EXPECT_EQ(FileDigest(w.Table(QStringLiteral("TESTRUN"))), runTable);
        }
        manager->close();

        // Save Test Run Settings: greyed, and refused when the command runs all the same.
        QAction* save = w.form->CommandAction(QString::fromLatin1(TestRunCommand::SaveTestRunSettings));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->isEnabled(), !limited);
        const std::optional<QStringList> storedBefore = GetKivoFormSettings()->GetTestRunSettingsText("1");
        w.program.Boxes.Clear();
        w.form->Shell().SaveTestRunSettingsClick(true);
        EXPECT_EQ(w.RightsBoxes(), limited ? 1 : 0) << w.LastBox();
        if (limited) {
            EXPECT_EQ(GetKivoFormSettings()->GetTestRunSettingsText("1"), storedBefore);
        }

        // Reset, Clear and Reset Layout: greyed, and refused when the command runs all the same; the others are
        // asked first (answered No here).
        for (const char* command :
            {TestRunCommand::ResetTestRunSettings, TestRunCommand::ClearTestRunSettings, TestRunCommand::ResetLayout}) {
            SCOPED_TRACE(command);
            QAction* action = w.form->CommandAction(QString::fromLatin1(command));
            ASSERT_NE(action, nullptr);
            if (limited) {
                EXPECT_FALSE(action->isEnabled());
            }
            const std::optional<QStringList> settingsBefore = GetKivoFormSettings()->GetTestRunSettingsText("1");
            const QByteArray tableBefore = FileDigest(w.Table(QStringLiteral("TESTRUN")));
            w.program.Boxes.Clear();
            if (!limited)
                w.program.Boxes.EnqueueButton(IDNO);
            if (std::string_view(command) == TestRunCommand::ResetLayout)
                w.form->Shell().ResetLayoutClick();
            else if (std::string_view(command) == TestRunCommand::ClearTestRunSettings)
                w.form->Shell().ClearTestRunSettingsClick();
            else
                w.form->Shell().ResetTestRunSettingsClick();
            EXPECT_EQ(w.RightsBoxes(), limited ? 1 : 0) << w.LastBox();
            EXPECT_EQ(w.program.Boxes.Count(), 1) << w.LastBox();
            EXPECT_EQ(GetKivoFormSettings()->GetTestRunSettingsText("1"), settingsBefore);
            EXPECT_EQ(FileDigest(w.Table(QStringLiteral("TESTRUN"))), tableBefore);
            ASSERT_NE(w.Chain(), nullptr);
        }

        // The comment: read-only for a user of limited rights, typed into by the others.
        TParameterMemo* memo = w.CommentMemo();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Memo()->isReadOnly(), limited);
        const QString before = w.Chain()->Comment();
        ASSERT_TRUE(w.Activate(w.form.get()));
        memo->Memo()->setFocus();
        memo->Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo->Memo(), "Checked");
        QApplication::processEvents();
        EXPECT_EQ(w.Chain()->Comment() == before, limited) << w.Chain()->Comment().toStdString();

        // Signing checks the signer's own right: the command is there for every user.
        QAction* sign = w.form->CommandAction(QString::fromLatin1(TestRunCommand::SignCurrentTestRun));
        ASSERT_NE(sign, nullptr);
        EXPECT_TRUE(sign->isEnabled());
        w.form->Controller().Closer().CloseAllTestRuns(false);
    }
}
