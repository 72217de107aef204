/*
 * Opens a list of test runs one after the other through the steps object and counts what was
 * loaded. The manager window is closed first, then the open chains are counted, and a busy scope
 * surrounds the loop. Each number is either refused, found open already, or loaded; the limit and
 * Abort end the loop early. The last ready chain is remembered on the way, so that FinishLoading
 * can return to it when no new run was loaded.
 */
#include "app/mainwindow/testruns/TestRunLoadLoop.h"

#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"

namespace kivo {

namespace {

const QString OpenInfoCaption = QStringLiteral("Open Test Runs Information");
constexpr int ProgressFrom = 6; // from this many numbers the box has a bar and Abort

// Restores the busy flag and ends loading whatever way the loop ends.
class TLoadingScope {
public:
    explicit TLoadingScope(ITestRunLoadSteps& steps)
        : m_steps(steps)
    {
        // The earlier busy state is kept, so a caller that was already busy is still busy after
        // the loop.
        m_wasBusy = m_steps.SetBusy(true);
        m_steps.SetLoading(true);
    }
    ~TLoadingScope()
    {
        m_steps.SetLoading(false);
        m_steps.SetBusy(m_wasBusy);
    }
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    ITestRunLoadSteps& m_steps;
    bool m_wasBusy = false;
};

TProgressBoxPtr ShowLoadBox(int numbers)
{
    const QString title = LoadTexts::LoadingTitle(numbers);
    const QString text = QStringLiteral("Loading ...");
    // The bar runs from 1 to the number of runs: six numbers give a bar from 1 to 6, five give
    // only the wait box.
    if (numbers >= ProgressFrom)
        return ShowProgressMessage(title, text, 1, numbers, true);
    return ShowWaitMessage(title, text);
}

} // namespace

QString LoadTexts::LoadingTitle(int numbers)
{
    return numbers > 1 ? QStringLiteral("Loading test runs - please wait!")
                       : QStringLiteral("Loading test run - please wait!");
}

QString LoadTexts::LoadingRunText(int32_t testRunNo, bool large)
{
    QString text = QStringLiteral("Loading test run Nr: ") + QString::number(testRunNo) + QStringLiteral("...");
    if (large)
        text += QStringLiteral("\n\n(Test with many data! Loading may take several minutes!)");
    return text;
}

TTestRunLoadResult LoadTestRuns(ITestRunLoadSteps& steps, const std::vector<int32_t>& testRunNos, bool silent)
{
    TTestRunLoadResult result;
    if (!testRunNos.empty())
        steps.CloseManagerWindow();
    int count = steps.OpenChainCount();
    steps.ProcessBoxEvents();

    TProgressBoxPtr box;
    if (!silent && !testRunNos.empty())
        box = ShowLoadBox(int(testRunNos.size()));

    bool newTestRunLoaded = false;
    int32_t chainToShow = -1;
    {
        TLoadingScope loading(steps);
        steps.PrepareLoading();
        try {
            bool first = true;
            const int maximum = steps.MaxOpenTestRuns();
            for (size_t index = 0; index < testRunNos.size(); ++index) {
                // A copy, because the load step sets it to -1 on failure and the caller's list
                // must stay as it is.
                int32_t testRunNo = testRunNos[index];
                // Asked again in each round, since activating an open run changes the current
                // chain; -1 leaves the chain remembered before.
                if (const int32_t current = steps.CurrentReadyChain(); current >= 0)
                    chainToShow = current;

                // The limit comes before the open-run check, so an open run at the limit gets the box too.
                if (testRunNo == 0) {
                    if (!silent)
                        Stop(QStringLiteral("Test run number invalid! Can not open test run!"), OpenInfoCaption);
                } else if (count >= maximum) {
                    steps.SetNormalCursor();
                    if (!silent)
                        Inform(QStringLiteral("The maximum number of loaded test runs is reached!\nPlease close a test "
                                              "run first!"),
                            OpenInfoCaption);
                    result.LimitReached = true;
                    break;
                } else if (const int32_t open = steps.FindOpenChain(testRunNo); open >= 0) {
                    // The run asked for is open already, so the chain remembered before must not
                    // be brought back over it.
                    chainToShow = -1;
                    if (!silent && steps.IsChainReady(open))
                        steps.ActivateChain(open);
                } else {
                    steps.BeforeLoad(first);
                    // Cleared only when a run is really to be loaded; numbers skipped before do
                    // not use up the reset of the views.
                    first = false;
                    if (box)
                        SetProgressText(
                            box.get(), LoadTexts::LoadingRunText(testRunNo, steps.IsLargeTestRun(testRunNo)));
                    try {
                        steps.LoadTestRunNr(testRunNo, silent);
                    } catch (...) {
                        // The load step reports the exceptions it knows; this one only reaches the log.
                        LogProblem(QStringLiteral("TTestRunLoadLoop"),
                            QStringLiteral("Test run no. %1 not loaded: unknown exception").arg(testRunNo),
                            QStringLiteral("LoadTestRuns"));
                        // Treated like a failure the load step reported itself: the run is not
                        // counted and the next number follows.
                        testRunNo = -1;
                    }
                    if (testRunNo >= 0) {
                        // Counted along with the loads: with three chains open and a maximum of
                        // four, one run is loaded and the next nonzero number meets the limit.
                        ++count;
                        ++result.Loaded;
                        newTestRunLoaded = true;
                    }
                }

                if (box && box->IsProgressBox()) {
                    // Skipped and failed numbers move the bar too, so it reaches its end when the
                    // list is worked through.
                    SetProgressPositionFloat(box.get(), double(index + 1));
                    steps.ProcessBoxEvents();
                    if (box->Aborted()) {
                        result.Aborted = true;
                        break;
                    }
                }
            }
        } catch (const std::exception& e) {
            ReportHandledError(QString(), QStringLiteral("Error loading test run(s): ") + QString::fromUtf8(e.what()),
                HandledKind(), QStringLiteral("Error loading test run(s)\nProbably not all test runs loaded!"),
                QStringLiteral("TKivoForm.LoadTestRun"), !silent);
        }
        CloseProgressMessage(box);
    }

    // Also reached after the limit, Abort or a reported error, so the runs loaded until then are
    // shown.
    if (steps.OpenChainCount() > 0)
        steps.FinishLoading(newTestRunLoaded, chainToShow);
    return result;
}

} // namespace kivo
