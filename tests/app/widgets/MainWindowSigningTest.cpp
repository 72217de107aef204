// Signing run 2 in the real main window: the run's audit-trail parameter and the "21 CFR part 11" page show the
// trail now stored with the run, the commands that change the run's settings go off while Ranges keeps its state,
// and the information group says "Signed".
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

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
