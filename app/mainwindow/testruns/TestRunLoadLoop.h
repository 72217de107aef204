#pragma once
// The loop that opens a series of test runs: the wait or progress box, the limit of open test runs, numbers
// already open, invalid numbers and Abort. One run is loaded, and the window prepared and finished, by the steps
// the main window's lifecycle hands in, so the loop's rules stand on their own.

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class ITestRunLoadSteps {
public:
    virtual ~ITestRunLoadSteps() = default;

    // Closes the test-run manager window when it is shown.
    virtual void CloseManagerWindow() = 0;
    virtual int OpenChainCount() = 0;
    // AppSettings/NoOfMaxOpendTestruns of the INI file.
    virtual int MaxOpenTestRuns() = 0;
    // The current chain when it is ready; -1 otherwise.
    virtual int32_t CurrentReadyChain() = 0;
    // The chain that shows the run; -1 when it is not open.
    virtual int32_t FindOpenChain(int32_t testRunNo) = 0;
    virtual bool IsChainReady(int32_t chainId) = 0;
    // Makes the chain current, enables its commands, selects its node and shows its data.
    virtual void ActivateChain(int32_t chainId) = 0;
    // Before the loop: closes the fit results and well detail windows.
    virtual void PrepareLoading() = 0;
    // Before a run is loaded: collects the current run's settings; before the first one also resets the views.
    virtual void BeforeLoad(bool first) = 0;
    // Its data exceed the memo size limit.
    virtual bool IsLargeTestRun(int32_t testRunNo) = 0;
    // Loads one run into a new chain; the number becomes -1 on failure.
    virtual void LoadTestRunNr(int32_t& testRunNo, bool silent) = 0;
    // Lets the box repaint and its Abort button act; nothing else runs meanwhile.
    virtual void ProcessBoxEvents() = 0;
    // After the loop, with chains open: shows the working area; a run loaded stays current, else the chain that was
    // current before returns (-1: none).
    virtual void FinishLoading(bool newTestRunLoaded, int32_t chainToShow) = 0;
    // The window's busy and loading flags; SetBusy returns the previous busy state.
    virtual bool SetBusy(bool busy) = 0;
    virtual void SetLoading(bool loading) = 0;
    virtual void SetNormalCursor() = 0;
};

struct TTestRunLoadResult {
    int Loaded = 0;
    bool LimitReached = false;
    bool Aborted = false;
};

// Opens the runs in order. Silent: no box at all; failures go to the error manager unshown.
TTestRunLoadResult LoadTestRuns(ITestRunLoadSteps& steps, const std::vector<int32_t>& testRunNos, bool silent);

// The texts of the loop, as the boxes show them.
namespace LoadTexts {
QString LoadingTitle(int numbers);
QString LoadingRunText(int32_t testRunNo, bool large);
} // namespace LoadTexts

} // namespace kivo
