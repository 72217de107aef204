// The current user's rights over the test runs, checked where a change is made: the decision for each change and
// user kind, and the test-run manager's operations on a copy of the generated installation, which an execute-only
// user cannot reach into whatever window or key asked.
#include "core/users/UserManager.h"
#include "data/testruns/BusinessLayer.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// The current user for the test: execute-only or with full rights.
struct ScopedUser {
    explicit ScopedUser(bool executeOnly)
    {
        users.SetUser(QStringLiteral("Guest1"), QStringLiteral("C:\\Users\\Operator1\\Data"),
            QStringLiteral("C:\\Users\\Operator1"), executeOnly ? 1 : 0);
    }
    TUserManager users;
    TScopedInstall<IUserManager> install {UserManagerInstance(), &users};
};

} // namespace

TEST(UserRights, AnExecuteOnlyUserExportsAndSignsButChangesNothingElse)
{
    const struct {
        TRunChange Change;
        bool ExecuteOnly; // what an execute-only user may; a user with full rights may everything
        const char* Refused;
    } cases[] = {
        {TRunChange::Copy, false, "test runs can not be copied"},
        {TRunChange::Delete, false, "test runs can not be deleted"},
        {TRunChange::Import, false, "test runs can not be imported"},
        {TRunChange::Export, true, nullptr},
        {TRunChange::Merge, false, "test runs can not be merged"},
        {TRunChange::Comment, false, "the comment of a test run can not be changed"},
        {TRunChange::Signature, true, nullptr},
        {TRunChange::SettingsSave, false, "test run settings can not be saved"},
        {TRunChange::ResetSettings, false, "test run settings can not be reset"},
        {TRunChange::AssignLayout, false, "layouts can not be assigned to test runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Change));
        {
            ScopedUser user(false);
            EXPECT_TRUE(UserMayChange(c.Change));
        }
        ScopedUser user(true);
        EXPECT_EQ(UserMayChange(c.Change), c.ExecuteOnly);
        ScopedScriptedMessageBoxes boxes;
        EXPECT_EQ(CheckUserMayChange(c.Change, QStringLiteral("Caption")), c.ExecuteOnly);
        if (c.ExecuteOnly) {
            EXPECT_EQ(boxes.Count(), 0);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Text,
            QStringLiteral("User Guest1 has limited rights (read only): %1!").arg(QLatin1String(c.Refused)));
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Caption"));
    }
}

// Each operation called as a window, key or automatic step would call it: refused with its box, the run table and
// the runs' measurement tables as they were; the same calls reach the table for a user with full rights.
TEST(UserRights, TheTestRunManagerRefusesTheChangesOfAnExecuteOnlyUser)
{
    ReaderOpening opening;
    TTestRunManager& manager = *opening.Manager;
    const QString table = opening.DataTable(QStringLiteral("TESTRUN"));
    const QString run1 = opening.DataTable(QStringLiteral("1"));
    const QByteArray tableBefore = FileDigest(table);
    ASSERT_FALSE(tableBefore.isEmpty());
    ASSERT_TRUE(QFile::exists(run1));
    const QString dropped = opening.DataTable(QStringLiteral("dropped")).replace(QStringLiteral(".DBF"), ".RUC");

    const struct {
        const char* What;
        std::function<bool(TTestRunManager&)> Refused; // true when the call answered a refusal
        const char* Caption;
    } cases[] = {
        {"comment", [](TTestRunManager& m) { return !m.SetTestRunComment(1, QStringLiteral("x")); },
            "Test Run Comment"},
        {"delete", [](TTestRunManager& m) { return m.DeleteTestRun(1, true) == 2; }, "Delete Test Run(s)"},
        {"copy",
            [](TTestRunManager& m) {
                bool aborted = false;
                m.ExportOrCopyTestRuns(true, {1}, aborted);
                return aborted;
            },
            "Managing test runs"},
        {"import",
            [](TTestRunManager& m) {
                TIArray numbers;
                return !m.ImportTestRuns(numbers, nullptr) && numbers.empty();
            },
            "Importing test runs"},
        {"dropped files",
            [&dropped](TTestRunManager& m) {
                TIArray numbers;
                return !m.ImportDroppedFiles({dropped}, numbers) && numbers.empty();
            },
            "Import Test Runs!"},
        {"merge",
            [](TTestRunManager& m) {
                uint8_t state = 0;
                return m.MergeTestruns(1, 2, state, 0) == 2;
            },
            "Merge Test Run"},
    };
    ScopedUser user(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        opening.Boxes.Clear();
        EXPECT_TRUE(c.Refused(manager));
        opening.ExpectBox(
            QStringLiteral("User Guest1 has limited rights (read only): "), QString::fromLatin1(c.Caption));
        EXPECT_EQ(FileDigest(table), tableBefore);
        EXPECT_TRUE(QFile::exists(run1));
        EXPECT_FALSE(DatabaseBusy);
    }

    ScopedUser full(false);
    opening.Boxes.Clear();
    EXPECT_TRUE(manager.SetTestRunComment(1, QStringLiteral("x")));
    EXPECT_EQ(manager.DeleteTestRun(3, false), 0);
    EXPECT_FALSE(manager.MeasurementTableExists(3));
    EXPECT_NE(FileDigest(table), tableBefore);
    EXPECT_EQ(opening.Boxes.Count(), 0);
}

} // namespace kivo::test
