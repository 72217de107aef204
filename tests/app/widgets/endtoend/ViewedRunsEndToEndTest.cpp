// Runs that were only looked at, through the real main window on copies of the generated installation: closing one
// whose pages were shown asks "Save changes?" only for what the user changed, and opening a run without settings
// as a user whose settings are not kept writes nothing into it.
#include "core/users/UserManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "tests/app/widgets/endtoend/PrintDialogDriving.h"
#include "tools/harness/MainWindowOnRun.h"
#include "tools/harness/TempDir.h"
#include "views/plate/PlateViewController.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kInitialized = QStringLiteral("No settings available: Initialized settings.");

int saveQuestions(const StartedInstallation& program)
{
    int count = 0;
    for (const auto& record : program.Boxes.Records())
        count += record.Caption == QLatin1String("Save changes?") ? 1 : 0;
    return count;
}

// A print saved as a PDF from the print pages dialog: with the list it opens with, or with the protocol put in
// its place (a list composed, which the run keeps).
void print(MainWindowOnRun& f, bool composed)
{
    PrintDialogFixture p;
    InstallKivoPrintDialog();
    ReadPrinterPhysicalArea();
    const QString file = p.dir.FilePath(QStringLiteral("viewed.PDF"));
    EXPECT_TRUE(PrintWithDialog(f, [&](TKivoPrintDialog& dialog) {
        if (composed) {
            ClearPrintList(dialog);
            QToolButton* add = PrintKindAddButton(dialog, QStringLiteral("Protocol Information"));
            ASSERT_TRUE(add && add->isEnabled());
            QTest::mouseClick(add, Qt::LeftButton);
        }
        ASSERT_GT(dialog.EntryCount(), 0);
        f.program.Files.EnqueueFile(file);
        MainWindowOnRun::Activate(&dialog);
        QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Opened.isEmpty(); }, 10000)) << f.LastBox();
    }));
    EXPECT_TRUE(QFile::exists(file)) << f.LastBox();
}

} // namespace

// Each run saved, opened again and every chart page, the plate and the table shown before the plate shows again:
// the close asks nothing, also after a print of the list the print dialog opens with. A page left shown (the run's
// stored page), a colour changed and a print list composed are the user's changes.
TEST(ViewedRunsEndToEnd, ARunOnlyLookedAtClosesWithoutAQuestion)
{
    const struct {
        const char* What;
        std::function<void(MainWindowOnRun&)> Then; // after the pages were shown and the plate again
        bool Asked;
    } cases[] = {
        {"only looked at", [](MainWindowOnRun&) {}, false},
        {"printed", [](MainWindowOnRun& f) { print(f, false); }, false},
        {"print list composed", [](MainWindowOnRun& f) { print(f, true); }, true},
        {"left on the table page",
            [](MainWindowOnRun& f) {
                f.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
                QApplication::processEvents();
            },
            true},
        {"plate colours changed",
            [](MainWindowOnRun& f) {
                TPlateColorSettings colours = f.form->GetPlateViewController()->GetColorSettings();
                colours.Threshold2 += 1234;
                f.form->GetPlateViewController()->SetColorSettings(colours);
            },
            true},
    };
    for (const int32_t run : {1, 2, 4, 9}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(run);
            SCOPED_TRACE(c.What);
            MainWindowOnRun f({run});
            ASSERT_TRUE(f.Ready());
            ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
            ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded, 1);
            QApplication::processEvents();
            for (const TPageIndex page : {TPageIndex::Table, TPageIndex::Signal, TPageIndex::Spectrum,
                     TPageIndex::Standards, TPageIndex::Enzyme, TPageIndex::Plate}) {
                f.form->WorkingPages()->setCurrentIndex(int(page));
                QApplication::processEvents();
            }
            c.Then(f);
            const int before = saveQuestions(f.program);
            f.program.Boxes.EnqueueButton(2); // No, should it ask
            ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmAsk));
            EXPECT_EQ(saveQuestions(f.program) - before, c.Asked ? 1 : 0);
        }
    }
}

// Run 1 has no stored settings. Opened twice by a user of limited rights it gets no audit entry and no settings
// document, and its record stays as it was; opened twice by Operator1 it gets one entry and its settings.
TEST(ViewedRunsEndToEnd, OpeningARunWritesNothingForAUserWhoseSettingsAreNotKept)
{
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "Operator1 logged in" : "the registry's user, read only");
        MainWindowOnRun f({}, loggedIn);
        ASSERT_TRUE(f.started && f.exposed);
        ASSERT_EQ(GetUserManager()->GetUser()->IsExecuteOnly(), !loggedIn);
        const QString trail = GetBusinessLayer()->ReadAuditTrail(1);
        ASSERT_FALSE(trail.contains(kInitialized));
        ASSERT_FALSE(GetKivoFormSettings()->GetTestRunSettingsText(QStringLiteral("1")));
        const QByteArray table = FileDigest(f.program.Native(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF")));
        for (int open = 0; open < 2; ++open) {
            ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {1}, false).Loaded, 1);
            QApplication::processEvents();
            f.form->Controller().Closer().CloseAllTestRuns(false);
        }
        const QString after = GetBusinessLayer()->ReadAuditTrail(1);
        EXPECT_EQ(after.count(kInitialized), loggedIn ? 1 : 0) << after.toStdString();
        EXPECT_EQ(GetKivoFormSettings()->GetTestRunSettingsText(QStringLiteral("1")).has_value(), loggedIn);
        if (!loggedIn) {
            EXPECT_EQ(after, trail);
            EXPECT_EQ(FileDigest(f.program.Native(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"))), table);
        }
    }
}
