/*
 * Checks LoadTestRuns, the loop that opens a list of test runs one after another, against a fake
 * of the steps it drives. The fake keeps the open chains in a map, lets chosen runs fail or throw,
 * and records what it is asked for, so a test can read back the outcome as well as the order of
 * the calls. Scripted message and progress boxes stand in for the dialogs and keep their texts,
 * captions and icons. A test first sets up the fake and the boxes, then runs the loop and compares
 * its result with these records.
 */
#include "app/mainwindow/testruns/TestRunLoadLoop.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

using namespace kivo;

namespace {

// Chains by id with the run each shows; loading a run in the failing set leaves no chain.
class FakeLoadSteps : public ITestRunLoadSteps {
public:
    std::map<int32_t, int32_t> ChainRuns; // chain id -> run
    int32_t Current = -1;
    int Maximum = 20;
    std::vector<int32_t> Failing;
    std::vector<int32_t> Throwing;
    std::vector<int32_t> Loads; // runs asked for, in order
    std::vector<int32_t> Activated;
    std::vector<bool> BeforeLoadFirst;
    bool Busy = false;
    bool Loading = false;
    bool LoadingDuringLoad = false;
    bool ManagerClosed = false;
    int Finishes = 0;
    bool FinishedWithNew = false;
    // No chain has the id -2, and it differs from the -1 for no chain to show, so a missing
    // FinishLoading call can be told from one that passed -1.
    int32_t FinishedChainToShow = -2;

    void Open(std::initializer_list<int32_t> runs)
    {
        for (int32_t run : runs) {
            ChainRuns[NextId()] = run;
            Current = ChainRuns.rbegin()->first;
        }
    }
    // Ids start at 1 and go one above the highest in use, so none can equal the -1 for no chain.
    // The map is sorted by id, which makes its last entry the newest chain.
    int32_t NextId() const { return ChainRuns.empty() ? 1 : ChainRuns.rbegin()->first + 1; }

    void CloseManagerWindow() override { ManagerClosed = true; }
    int OpenChainCount() override { return int(ChainRuns.size()); }
    int MaxOpenTestRuns() override { return Maximum; }
    int32_t CurrentReadyChain() override { return ChainRuns.count(Current) ? Current : -1; }
    int32_t FindOpenChain(int32_t testRunNo) override
    {
        for (const auto& [id, run] : ChainRuns)
            if (run == testRunNo)
                return id;
        return -1;
    }
    bool IsChainReady(int32_t chainId) override { return ChainRuns.count(chainId) > 0; }
    void ActivateChain(int32_t chainId) override
    {
        Current = chainId;
        Activated.push_back(chainId);
    }
    void PrepareLoading() override { }
    void BeforeLoad(bool first) override { BeforeLoadFirst.push_back(first); }
    bool IsLargeTestRun(int32_t testRunNo) override { return testRunNo == 9; }
    // Three outcomes: a run in Throwing raises an exception before a chain exists, a run in
    // Failing writes -1 back through the reference and leaves Current alone, and another run gets
    // a new chain that becomes current. The request is logged first, so Loads also holds the
    // attempts that failed.
    void LoadTestRunNr(int32_t& testRunNo, bool) override
    {
        Loads.push_back(testRunNo);
        // Overwritten at each load, so it tells the state at the last one. It is true only if both
        // flags were set before this step was called.
        LoadingDuringLoad = Loading && Busy;
        if (std::find(Throwing.begin(), Throwing.end(), testRunNo) != Throwing.end())
            throw std::runtime_error("broken");
        if (std::find(Failing.begin(), Failing.end(), testRunNo) != Failing.end()) {
            testRunNo = -1;
            return;
        }
        const int32_t id = NextId();
        ChainRuns[id] = testRunNo;
        Current = id;
    }
    void ProcessBoxEvents() override { }
    void FinishLoading(bool newTestRunLoaded, int32_t chainToShow) override
    {
        ++Finishes;
        FinishedWithNew = newTestRunLoaded;
        FinishedChainToShow = chainToShow;
    }
    // Returns the previous state, which lets a caller put it back afterwards instead of just
    // clearing it.
    bool SetBusy(bool busy) override { return std::exchange(Busy, busy); }
    void SetLoading(bool loading) override { Loading = loading; }
    void SetNormalCursor() override { }
};

const char* const MaximumText = "The maximum number of loaded test runs is reached!";

int CountBoxesStartingWith(const ScriptedMessageBoxHandler& boxes, const QString& start)
{
    int n = 0;
    for (const auto& record : boxes.Records())
        n += record.Text.startsWith(start) ? 1 : 0;
    return n;
}

std::vector<int32_t> Range(int32_t from, int count)
{
    std::vector<int32_t> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back(from + i);
    return runs;
}

// GoogleTest builds a new fixture for each TEST_F, so chains, boxes and recorded errors do not
// carry over between tests.
class TestRunLoadLoop : public ::testing::Test {
protected:
    ScopedScriptedMessageBoxes boxes;
    ScopedScriptedProgressBoxes progress;
    kivo::test::ScopedRecordingErrors errors;
    FakeLoadSteps steps;
};

} // namespace

TEST_F(TestRunLoadLoop, StopsOnceAtTheMaximumOfOpenRuns)
{
    // 18 open, 25 asked for: two load, then the box once and no further attempt.
    for (int32_t run = 100; run < 118; ++run)
        steps.Open({run});
    const TTestRunLoadResult result = LoadTestRuns(steps, Range(1, 25), false);
    EXPECT_EQ(result.Loaded, 2);
    EXPECT_TRUE(result.LimitReached);
    // Runs 1 and 2 bring the 18 chains to the 20 of Maximum. Run 3 meets the limit before its load
    // step, so it is not in the list.
    EXPECT_EQ(steps.Loads, (std::vector<int32_t> {1, 2}));
    EXPECT_EQ(CountBoxesStartingWith(boxes, MaximumText), 1);
    EXPECT_EQ(boxes.Last().Caption, "Open Test Runs Information");
    EXPECT_EQ(boxes.Last().Icon, ICON_INFORMATION);
    EXPECT_TRUE(steps.ManagerClosed);
    EXPECT_FALSE(steps.Busy);
    EXPECT_FALSE(steps.Loading);
    EXPECT_TRUE(steps.LoadingDuringLoad);
    EXPECT_EQ(steps.BeforeLoadFirst, (std::vector<bool> {true, false}));
    // Six and more numbers: a box with a bar and Abort, closed at the end.
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_TRUE(progress.Last().Request.WithAbort);
    EXPECT_EQ(progress.Last().Request.Title, "Loading test runs - please wait!");
    EXPECT_FALSE(progress.Last().Open);
}

TEST_F(TestRunLoadLoop, AnOpenRunAtTheLimitGetsTheMaximumBox)
{
    steps.Maximum = 2;
    steps.Open({4, 5});
    LoadTestRuns(steps, {4}, false);
    // Two chains fill the limit of 2. The limit goes before the search for an open chain, so run 4
    // is not activated although it is open.
    EXPECT_EQ(CountBoxesStartingWith(boxes, MaximumText), 1);
    EXPECT_TRUE(steps.Activated.empty());
    EXPECT_TRUE(steps.Loads.empty());
}

TEST_F(TestRunLoadLoop, AnOpenRunIsActivatedNotReloadedAndTheEarlierRunReturns)
{
    steps.Open({4, 5});
    // Open gave run 4 chain 1 and run 5 chain 2, and left chain 2 current.
    const int32_t chainOf4 = steps.FindOpenChain(4);
    const int32_t chainOf5 = steps.FindOpenChain(5);
    ASSERT_EQ(steps.Current, chainOf5);

    // Alone: the open run becomes current, nothing is loaded, nothing is left to bring back.
    LoadTestRuns(steps, {4}, false);
    EXPECT_TRUE(steps.Loads.empty());
    EXPECT_EQ(steps.Activated, (std::vector<int32_t> {chainOf4}));
    EXPECT_EQ(steps.FinishedChainToShow, -1);
    EXPECT_FALSE(steps.FinishedWithNew);

    // Open first, then a run that fails: the chain current before the failing one is the one to show.
    steps.Failing = {7};
    // Run 5 is open as chain 2 and stays the current one; run 7 leaves no chain, so chain 2 is
    // handed to FinishLoading.
    LoadTestRuns(steps, {5, 7}, false);
    EXPECT_EQ(steps.Loads, (std::vector<int32_t> {7}));
    EXPECT_EQ(steps.FinishedChainToShow, chainOf5);
    EXPECT_FALSE(steps.FinishedWithNew);
    EXPECT_EQ(steps.OpenChainCount(), 2);

    // Silent: not activated either.
    steps.Activated.clear();
    LoadTestRuns(steps, {4}, true);
    EXPECT_TRUE(steps.Activated.empty());
}

TEST_F(TestRunLoadLoop, InvalidAndFailingNumbersDoNotStopTheLoop)
{
    steps.Failing = {3};
    steps.Throwing = {4};
    // 0 is turned down with a box and never reaches the load step, 3 comes back as -1, 4 throws,
    // and 2 still loads. The single box shows that neither the failed run nor the thrown one
    // raises a message box here.
    const TTestRunLoadResult result = LoadTestRuns(steps, {0, 3, 4, 2}, false);
    EXPECT_EQ(result.Loaded, 1);
    EXPECT_EQ(steps.Loads, (std::vector<int32_t> {3, 4, 2}));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Test run number invalid! Can not open test run!");
    EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
    EXPECT_TRUE(steps.FinishedWithNew);
    EXPECT_EQ(steps.Finishes, 1);
    // Two to five numbers: a plain box, its text following the run.
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_FALSE(progress.Last().Request.WithBar);
    EXPECT_EQ(progress.Last().Texts,
        (QStringList {"Loading test run Nr: 3...", "Loading test run Nr: 4...", "Loading test run Nr: 2..."}));

    // Silent: no box at all.
    boxes.Clear();
    LoadTestRuns(steps, {0}, true);
    EXPECT_EQ(boxes.Count(), 0);
    // Still the one box of the first call: the silent call added none.
    EXPECT_EQ(progress.Count(), 1);
}

TEST_F(TestRunLoadLoop, AbortAfterTheSecondOfSixStops)
{
    progress.AbortNextAfter(2);
    const TTestRunLoadResult result = LoadTestRuns(steps, {1, 9, 3, 4, 5, 6}, false);
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(steps.Loads, (std::vector<int32_t> {1, 9}));
    ASSERT_EQ(progress.Count(), 1);
    ASSERT_EQ(progress.Last().Texts.size(), 2);
    EXPECT_EQ(progress.Last().Texts[0], "Loading test run Nr: 1...");
    // The fake calls run 9 large, which adds the note below the number. The abort takes effect
    // after this run, so run 3 is neither announced nor loaded.
    EXPECT_EQ(progress.Last().Texts[1],
        "Loading test run Nr: 9...\n\n(Test with many data! Loading may take several minutes!)");
    EXPECT_FALSE(steps.Busy);
}

TEST_F(TestRunLoadLoop, OneNumberGetsTheSingularTitleAndNoChainsNoFinish)
{
    steps.Failing = {3};
    LoadTestRuns(steps, {3}, false);
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_EQ(progress.Last().Request.Title, "Loading test run - please wait!");
    // The only run failed and no chain was open before, so there is nothing to finish. With a
    // chain open, FinishLoading is called even when the load failed.
    EXPECT_EQ(steps.Finishes, 0);
}
