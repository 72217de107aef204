// Signing run 2 in the real main window: the run's audit-trail parameter and the "21 CFR part 11" page show the
// trail now stored with the run, the commands that change the run's settings go off while Ranges keeps its state,
// and the information group says "Signed".
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "tests/app/widgets/StoredRunSettings.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/plate/PlateViewController.h"

#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every file of the installation with its bytes, but the state token of the run folder, which every change of the
// runs replaces as it begins.
std::map<QString, QByteArray> installationFiles(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".JNS")))
            continue;
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return files;
}

QStringList changedFiles(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    QStringList changed;
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before.at(name) != bytes)
            changed << name;
    for (const auto& [name, bytes] : before)
        if (!after.count(name))
            changed << name + QStringLiteral(" (gone)");
    return changed;
}

} // namespace

TEST(MainWindowSigning, SigningShowsTheStoredTrailAndTakesTheSettingsCommandsAway)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    TCommandStates& commands = f.form->Controller().Commands();
    const QString ranges = QString::fromLatin1(ShellCommand::Ranges);
    const QString reset = QString::fromLatin1(TestRunCommand::ResetTestRunSettings);
    const TCommandState rangesBefore = commands.State(ranges);
    ASSERT_TRUE(commands.State(reset).Enabled);

    f.program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
    ASSERT_TRUE(f.form->Shell().SignTestRunClick()) << f.LastBox();
    QApplication::processEvents();

    const QString trail = GetBusinessLayer()->ReadAuditTrail(2);
    ASSERT_FALSE(trail.trimmed().isEmpty());
    EXPECT_EQ(ChainStringParameter(f.Chain(), SP_AuditTrail), trail);
    // The user-parameter page was built again from the list that now holds the trail.
    QWidget* userPage = f.form->WorkingPages()->widget(int(TPageIndex::UserParameters));
    ASSERT_NE(userPage, nullptr);
    // The memo shows the trail's lines (its line ends as the edit keeps them) and the new signature.
    const auto lines = [](const QString& text) {
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return plain.trimmed().split(QLatin1Char('\n'));
    };
    bool trailShown = false;
    bool signatureShown = false;
    for (const QPlainTextEdit* memo : userPage->findChildren<QPlainTextEdit*>()) {
        trailShown = trailShown || lines(memo->toPlainText()) == lines(trail);
        signatureShown = signatureShown || memo->toPlainText().contains(QLatin1String("Name=Reviewer1"));
    }
    EXPECT_TRUE(trailShown);
    EXPECT_TRUE(signatureShown);

    EXPECT_FALSE(commands.State(reset).Enabled);
    EXPECT_EQ(commands.State(ranges).Enabled, rangesBefore.Enabled);
    const auto* signedLabel = f.form->findChild<QLabel*>(QStringLiteral("TestRunSigned"));
    ASSERT_NE(signedLabel, nullptr);
    EXPECT_EQ(signedLabel->text(), QStringLiteral("Signed"));
}

// A signer without the sign role is refused: no file of the installation changes (the run's settings document
// included, which the signature would have saved), and closing the run asks "Save changes?" exactly when the user
// had changed its settings before.
TEST(MainWindowSigning, ARefusedSignatureWritesNothingAndLeavesTheChangesUnsaved)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "plate colours changed" : "nothing changed");
        MainWindowOnRun f({2});
        ASSERT_TRUE(f.Ready());
        f.form->Shell().SaveTestRunSettingsClick(false); // a stored document the signature would rewrite
        if (changed) {
            TPlateColorSettings colours = f.form->GetPlateViewController()->GetColorSettings();
            colours.Threshold2 += 1234;
            f.form->GetPlateViewController()->SetColorSettings(colours);
        }
        QApplication::processEvents();
        const std::map<QString, QByteArray> before = installationFiles(f.program.Root());

        f.program.Credentials.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("Guest-1"));
        EXPECT_FALSE(f.form->Shell().SignTestRunClick());
        QApplication::processEvents();
        EXPECT_FALSE(f.Chain()->IsSigned());
        EXPECT_NE(f.LastBox().find("may not sign"), std::string::npos) << f.LastBox();
        EXPECT_EQ(changedFiles(before, installationFiles(f.program.Root())), QStringList());

        int questions = 0;
        for (const auto& record : f.program.Boxes.Records())
            questions -= record.Caption == QLatin1String("Save changes?") ? 1 : 0;
        f.program.Boxes.EnqueueButton(2); // No, should it ask
        ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmAsk));
        for (const auto& record : f.program.Boxes.Records())
            questions += record.Caption == QLatin1String("Save changes?") ? 1 : 0;
        EXPECT_EQ(questions, changed ? 1 : 0);
    }
}

// Run 1 signed while run 12 is open: its chain stays marked signed after a switch to run 12 and back and after
// Close All > Save All and opening it again, its stored settings say so, and the signature alone asks no "Save
// changes?". The settings were saved unmarked before the signature, so the run came back unsigned and the next save
// stored it so without an entry in the audit trail.
TEST(MainWindowSigning, ASignedRunStaysSignedAcrossASwitchAndOpeningAgain)
{
    MainWindowOnRun f({1, 12});
    ASSERT_TRUE(f.Ready());
    const auto makeCurrent = [&f](int32_t run) {
        int32_t chainId = -1;
        return GetEngineProcessManager()->FindChainOfTestRun(run, chainId)
            && f.ClickNode(f.Workflow().GetDataSource()->GetTestRunNode(chainId))
            && f.Chain()->GetRawDataTestRunID() == run;
    };
    const auto storedMark = [] {
        for (const QString& pair : StoredGroup(1, QStringLiteral("TProcessChain_1")))
            if (pair.startsWith(QLatin1String("SettingString=")))
                return pair.contains(QLatin1String("<IsSigned>-1</IsSigned>"));
        return false;
    };
    ASSERT_TRUE(makeCurrent(1));
    f.program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
    ASSERT_TRUE(f.form->Shell().SignTestRunClick()) << f.LastBox();
    EXPECT_TRUE(f.Chain()->IsSigned());
    EXPECT_TRUE(storedMark());

    ASSERT_TRUE(makeCurrent(12));
    ASSERT_TRUE(makeCurrent(1));
    EXPECT_TRUE(f.Chain()->IsSigned()) << "after a switch";

    f.program.Boxes.Clear();
    f.program.Boxes.EnqueueButton(1); // Save All, should it ask
    ASSERT_TRUE(f.Trigger(CalcCommand::CloseAll));
    for (const auto& record : f.program.Boxes.Records())
        EXPECT_NE(record.Caption, QStringLiteral("Save changes?")) << record.Text.toStdString();
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_TRUE(f.Chain()->IsSigned()) << "opened again";
    EXPECT_TRUE(storedMark());
}
