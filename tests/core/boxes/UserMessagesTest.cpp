/*
 * Checks the message helpers against two recorders: a scripted box handler, which presses queued
 * buttons and keeps what each box showed, and an error manager that counts what is reported to it.
 * The table tests clear the box records, queue a button where one is needed, call the helper and
 * compare the recorded box. The other two tests look at the contents of a report, one from a stop
 * box and one written straight to the log without a box. The fixture holds the recorders, so their
 * records grow within a test until they are cleared.
 */
#include "core/boxes/UserMessages.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/LogInterface.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;

namespace {

class UserMessages : public ::testing::Test {
protected:
    ScopedScriptedMessageBoxes boxes;
    test::RecordingErrorManager errors;
    // Declared after errors because members are destroyed in reverse order: the installation ends
    // while the recorder it points to still exists.
    TScopedInstall<IErrorManager> reporting {MessageErrorManagerInstance(), &errors};
};

} // namespace

TEST_F(UserMessages, OkBoxesShowTheirIconAndOnlyStopReports)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        int icon; // as the handler sees it
        int reports;
    } cases[] = {
        {"inform", [] { Inform("t", "c"); }, ICON_INFORMATION, 0},
        {"warn", [] { Warn("t", "c"); }, ICON_WARNING, 0},
        {"stop", [] { Stop("t", "c"); }, ICON_STOP, 1},
        {"stop unreported", [] { StopUnreported("t", "c"); }, ICON_STOP, 0},
        {"tell stop", [] { Tell("t", "c", ICON_STOP); }, ICON_STOP, 1},
        {"tell none", [] { Tell("t", "c", ICON_NONE); }, ICON_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves the whole table, so without clearing, the second row would find two
        // boxes and fail the count of 1.
        boxes.Clear();
        errors.Clear();
        c.call();
        ASSERT_EQ(boxes.Count(), 1);
        const auto r = boxes.Last();
        EXPECT_EQ(r.Text, "t");
        EXPECT_EQ(r.Caption, "c");
        EXPECT_EQ(r.Buttons, QStringList {"OK"});
        EXPECT_EQ(r.Icon, c.icon);
        EXPECT_EQ(r.HelpContext, -1);
        EXPECT_EQ(errors.Count(), c.reports);
    }
}

TEST_F(UserMessages, QuestionsAnswerByTheButtonPressed)
{
    struct Case {
        const char* name;
        // The answers differ in kind, so the calls are brought to int: 0 or 1 for the two-button
        // questions, an ID constant for yes/no/cancel, and the button's position, counted from 1,
        // for AskChoice.
        std::function<int()> ask;
        int pressed; // -1: the window's close button
        QStringList buttons;
        int icon;
        int answer;
    } cases[] = {
        {"yes", [] { return int(AskYesNo("t", "c")); }, 1, {"Yes", "No"}, ICON_QUESTION, 1},
        {"no", [] { return int(AskYesNo("t", "c", ICON_WARNING)); }, 2, {"Yes", "No"}, ICON_WARNING, 0},
        {"yes/no closed", [] { return int(AskYesNo("t", "c")); }, -1, {"Yes", "No"}, ICON_QUESTION, 0},
        {"ok", [] { return int(AskOkCancel("t", "c")); }, 1, {"OK", "Cancel"}, ICON_QUESTION, 1},
        {"cancel", [] { return int(AskOkCancel("t", "c", ICON_INFORMATION)); }, 2, {"OK", "Cancel"}, ICON_INFORMATION,
            0},
        {"ok/cancel closed", [] { return int(AskOkCancel("t", "c")); }, -1, {"OK", "Cancel"}, ICON_QUESTION, 0},
        {"3 yes", [] { return AskYesNoCancel("t", "c"); }, 1, {"Yes", "No", "Cancel"}, ICON_QUESTION, IDYES},
        {"3 no", [] { return AskYesNoCancel("t", "c", ICON_WARNING); }, 2, {"Yes", "No", "Cancel"}, ICON_WARNING, IDNO},
        {"3 cancel", [] { return AskYesNoCancel("t", "c"); }, 3, {"Yes", "No", "Cancel"}, ICON_QUESTION, IDCANCEL},
        {"3 closed", [] { return AskYesNoCancel("t", "c"); }, -1, {"Yes", "No", "Cancel"}, ICON_QUESTION, IDCANCEL},
        {"own second",
            [] {
                return AskChoice("t", "c", {"Apply", "Discard", "Cancel"});
            },
            2, {"Apply", "Discard", "Cancel"}, ICON_QUESTION, 2},
        {"own closed: the last",
            [] {
                return AskChoice("t", "c", {"Fix", "Ignore"}, ICON_WARNING);
            },
            -1, {"Fix", "Ignore"}, ICON_WARNING, 2},
        {"own caption with blanks",
            [] {
                return AskChoice("t", "c", {"Save All", "Save None"});
            },
            1, {"Save All", "Save None"}, ICON_QUESTION, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // The press has to be queued before ask() opens the box. For the row with Fix and Ignore,
        // -1 closes the window and the answer is 2, the position of the last button.
        boxes.EnqueueButton(c.pressed);
        EXPECT_EQ(c.ask(), c.answer);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Buttons, c.buttons);
        EXPECT_EQ(boxes.Last().Icon, c.icon);
    }
    // The loop does not clear errors, so this covers the rows together, those with a warning icon
    // included.
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(UserMessages, StopReportsAsEveryStopBoxDoes)
{
    Stop("Disk full\rTry again", "Save");
    ASSERT_EQ(errors.Count(), 1);
    const auto e = errors.Last();
    // The report's message is caption, blank and text with the carriage return left in, while the
    // box splits the same text there into two lines.
    EXPECT_EQ(e.Message, "Save Disk full\rTry again");
    EXPECT_EQ(e.UserText, "Disk full\rTry again");
    EXPECT_EQ(e.MethodName, "ZEPMessageBox");
    EXPECT_FALSE(e.Show);
    EXPECT_EQ(boxes.Last().Lines, (QStringList {"Disk full", "Try again"}));

    Stop("No pages", "Print", nullptr, 4711);
    EXPECT_EQ(boxes.Last().HelpContext, 4711);
    EXPECT_EQ(errors.Count(), 2);
}

TEST_F(UserMessages, LogProblemWritesTheErrorManagersReportWithoutABox)
{
    // Pins the address that goes into a report and releases it in the destructor, so that an early
    // return from ASSERT_EQ leaves no fixed address behind for later tests.
    struct AddressGuard {
        AddressGuard()
        {
            SetErrorAddressSource([] { return quint64(0x1234); });
        }
        ~AddressGuard() { SetErrorAddressSource({}); }
    } address;
    test::RecordingLog log;
    {
        TScopedInstall<ILogManager> installed(LogManagerInstance(), &log);
        LogProblem("TWellViewController", "Error in TWellViewController.Paint", "TWellViewController.Paint");
        LogProblem(QString(), "no sender", "Loose.End");
    }
    // Built with the values of the first LogProblem call. ComposeReport runs while the address
    // source is still pinned, so both texts carry the same address and can be compared whole.
    const EHandledException e(
        "Error in TWellViewController.Paint", HandledKind(), QString(), "TWellViewController.Paint", false);
    ASSERT_EQ(log.errors.size(), 2);
    EXPECT_EQ(log.errors[0],
        TErrorManager::ComposeReport("TWellViewController", e) + " | EHandledException | TWellViewController");
    // An empty sender is logged under the name ErrorManager.
    EXPECT_TRUE(log.errors[1].endsWith(" | EHandledException | ErrorManager"));
    EXPECT_TRUE(log.errors[1].contains("in Method: Loose.End"));

    // Without a log nothing is shown either: the fault stays on the console.
    TScopedInstall<ILogManager> none(LogManagerInstance(), nullptr);
    LogProblem("TX", "m", "TX.Do");
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(log.errors.size(), 2);
}
