// What the real main window tells the user, on the generated installation, offscreen: a user with limited rights
// hears why once, greyed commands say why in their tooltips and changes that cannot be saved are not dropped without
// a word; a listed run without its measurement table and a missing help file are said plainly; the built program
// answers --help and refuses an unknown option.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "core/GlobalPaths.h"
#include "core/users/UserManager.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStyleOptionComboBox>
#include <QToolButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// The boxes of that caption shown so far.
int BoxesCaptioned(const StartedInstallation& program, const QString& caption)
{
    int count = 0;
    for (const auto& box : program.Boxes.Records())
        count += box.Caption == caption ? 1 : 0;
    return count;
}

// The text of the last box of that caption; empty without one.
QString LastBoxCaptioned(const StartedInstallation& program, const QString& caption)
{
    QString text;
    for (const auto& box : program.Boxes.Records())
        if (box.Caption == caption)
            text = box.Text;
    return text;
}

// The built program, run to its end with the arguments; its exit code and what it printed.
struct ProgramRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};
ProgramRun RunKivo(const QStringList& arguments)
{
    QProcess kivo;
    // No display is needed for what it answers before it starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("KIVO_ROOT"));
    kivo.setProcessEnvironment(environment);
    kivo.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo"), arguments);
    ProgramRun run;
    if (!kivo.waitForFinished(30000)) {
        kivo.kill();
        kivo.waitForFinished(5000);
        return run;
    }
    run.ExitCode = kivo.exitStatus() == QProcess::NormalExit ? kivo.exitCode() : -1;
    run.Out = QString::fromLocal8Bit(kivo.readAllStandardOutput());
    run.Err = QString::fromLocal8Bit(kivo.readAllStandardError());
    return run;
}

} // namespace

// The registry's user comes without a login: told once with the reason, however often the window state is
// renewed; the commands such a user never gets carry the reason as tooltip, in the action and on the ribbon.
TEST(HonestBoxesEndToEnd, ALimitedUserIsToldOnceWhyAndGreyedCommandsSayWhy)
{
    MainWindowOnRun f({1}, false);
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_TRUE(GetUserManager()->GetUser()->IsExecuteOnly());
    const QString hint = TTestRunInfoTexts::LimitedRightsHint();
    for (const char* id : {TestRunCommand::CreateTemplate, TestRunCommand::SaveTestRunSettings,
             TestRunCommand::ChangeTestRunLayout, TestRunCommand::AssignLayout}) {
        SCOPED_TRACE(id);
        QAction* action = f.form->CommandAction(QString::fromLatin1(id));
        ASSERT_TRUE(action);
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), hint);
        for (auto* button : f.form->findChildren<QToolButton*>()) {
            if (button->defaultAction() == action) {
                EXPECT_EQ(button->toolTip(), hint) << button->objectName().toStdString();
            }
        }
    }
    // Commands open to every user keep their own tooltips.
    QAction* calculations = f.form->CommandAction(QString::fromLatin1(TestRunCommand::Calculations));
    ASSERT_TRUE(calculations);
    EXPECT_TRUE(calculations->isEnabled());
    EXPECT_NE(calculations->toolTip(), hint);

    // The window state renewed, as after the start and after a change of user: one notice for this user.
    f.form->Controller().Lifecycle().UpdateWindowState(false);
    f.form->Controller().Lifecycle().UpdateWindowState(false);
    const QString caption = TTestRunInfoTexts::LimitedRightsCaption();
    EXPECT_EQ(BoxesCaptioned(f.program, caption), 1);
    const QString notice = LastBoxCaptioned(f.program, caption);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("User Operator1 was taken over from the reader software without a "
                                                 "login, so KIVO runs with limited rights (read only).")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("changed settings and calculations are not saved")));
    EXPECT_TRUE(notice.contains(QStringLiteral("choose Change User and log in")));
}

// A user with limited rights builds a calculation on run 1 and then changes the user with "Save All": the change
// cannot be saved, and one box says so for that run.
TEST(HonestBoxesEndToEnd, ASaveALimitedUserCannotMakeIsSaidAloud)
{
    MainWindowOnRun f({2, 1}, false);
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    const int32_t changed = f.Chain()->GetRawDataTestRunID();
    const int before = f.Processes();
    ASSERT_TRUE(f.Open(f.Raw(), CalcCommand::ReplicateStatistics));
    QTest::mouseClick(f.Find<QPushButton>("BApply"), Qt::LeftButton);
    ASSERT_EQ(f.Processes(), before + 1) << f.LastBox();
    ASSERT_TRUE(f.CloseDialog());

    const QString caption = TTestRunInfoTexts::NotSavedCaption();
    f.program.Boxes.EnqueueButton(1); // "Save All" on the question for the two runs
    f.program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
    ASSERT_TRUE(f.Trigger(ShellCommand::ChangeUser));
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetEngineProcessManager()->GetChainCount() == 0; }, 5000));
    EXPECT_EQ(BoxesCaptioned(f.program, caption), 1);
    EXPECT_EQ(LastBoxCaptioned(f.program, caption),
        QStringLiteral("The changes to test run no. %1 were not saved: user Operator1 has limited rights (read only).")
            .arg(changed));
    // Logged in now with full rights: nothing more to say.
    EXPECT_FALSE(GetUserManager()->GetUser()->IsExecuteOnly());
}

// Run 8 is listed, but its measurement table is gone; the help file is not installed: each box says what is
// wrong in the user's words.
TEST(HonestBoxesEndToEnd, AMissingTableAndAMissingHelpFileAreSaidPlainly)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    EXPECT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {8}, false).Loaded, 0);
    EXPECT_EQ(f.program.Boxes.Last().Caption, "Open Test Run");
    EXPECT_EQ(f.LastBox(),
        "Test run no. 8 is listed, but its measurement table is missing from the database: it cannot be opened.");

    ASSERT_FALSE(QFileInfo::exists(NativePath(GetHelpFileName())));
    ASSERT_TRUE(f.Trigger(ShellCommand::HelpContent));
    const QString folder = QDir::toNativeSeparators(QFileInfo(NativePath(GetHelpFileName())).absolutePath());
    EXPECT_EQ(f.program.Boxes.Last().Caption, "Help");
    EXPECT_EQ(f.program.Boxes.Last().Text, "The help is not installed: KivoHelp.chm was not found in " + folder + ".");
}

// The built program: --help prints the usage and ends well; an unknown option ends with a clear error.
TEST(HonestBoxesEndToEnd, TheProgramAnswersHelpAndRefusesAnUnknownOption)
{
    const ProgramRun help = RunKivo({QStringLiteral("--help")});
    EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
    EXPECT_TRUE(help.Out.startsWith(QStringLiteral("Usage: kivo [--root FOLDER]"))) << help.Out.toStdString();
    EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();

    const ProgramRun wrong = RunKivo({QStringLiteral("--bogus")});
    EXPECT_EQ(wrong.ExitCode, 2);
    EXPECT_EQ(wrong.Err, QStringLiteral("kivo: unknown option \"--bogus\"\nTry \"kivo --help\" for the usage.\n"));
    EXPECT_TRUE(wrong.Out.isEmpty());
}

// Every box of the kinetic, kinetic fit and enzyme kinetic pages shows its longest entry whole: they are filled after
// the page first showed ("Linear regr" in the method box).
TEST(HonestBoxesEndToEnd, MethodBoxesShowTheirLongestEntryWhole)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    for (const char* command : {CalcCommand::KineticCalc, CalcCommand::KineticFitCalc, CalcCommand::EnzymKinCalc}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(f.Open(f.Raw(), command));
        QApplication::processEvents();
        for (QComboBox* box : f.Dialog()->findChildren<QComboBox*>()) {
            if (!box->isVisibleTo(f.Dialog()) || box->count() == 0 || box->isEditable())
                continue;
            int longest = 0;
            for (int i = 0; i < box->count(); ++i)
                longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = false;
            const QRect field
                = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            EXPECT_GE(field.width(), longest) << box->objectName().toStdString();
        }
        ASSERT_TRUE(f.CloseDialog());
    }
}
