/*
 * Calls from the lifecycle code are logged in order, with the run named by its id wherever a chain
 * is passed. Caption, status panels and the menu of opened runs leave no line and can only be
 * checked by their last value, while the run info leaves both. Two callbacks and one failure
 * switch let a test step in during an operation: on box events, on freeing the helpers and in
 * ShowRunPages.
 */
#pragma once
// The main window's pages, charts and ribbon as the test-run lifecycle drives them: every call one line, the texts
// and the list of last opened runs kept as last shown.

#include "app/mainwindow/WorkingPages.h"
#include "engine/ProcessChain.h"

#include <QStringList>

#include <functional>

namespace kivo::test {

class RecordingWorkingPages : public IWorkingPages {
public:
    QStringList Calls;
    QString Caption;
    QString ReaderPanel;
    QString UserPanel;
    TTestRunInfoView Info;
    QStringList MruMenu;
    // Counts the ProcessBoxEvents calls and is also the argument of OnBoxEvents, so a test can act
    // on, say, the third one.
    int BoxEvents = 0;
    // Runs on every ProcessBoxEvents (an Abort pressed meanwhile).
    std::function<void(int)> OnBoxEvents;
    // Throws from ShowRunPages: an unexpected fault in the middle of a load.
    bool FailShowingRun = false;
    // Runs on every FreeCalculationHelpers, after its line.
    std::function<void()> OnFreeHelpers;

    // Compares whole lines: Count("intervals") does not find "intervals 12".
    int Count(const QString& call) const { return int(Calls.count(call)); }

    void CloseManagerWindow() override { Calls << QStringLiteral("close manager"); }
    void OpenManagerWindow() override { Calls << QStringLiteral("open manager"); }
    void CloseDetailWindows() override { Calls << QStringLiteral("close details"); }
    void FreeCalculationHelpers() override
    {
        Calls << QStringLiteral("free helpers");
        if (OnFreeHelpers)
            OnFreeHelpers();
    }
    // The counter rises before the callback, which therefore gets 1 on the first call. No line is
    // written, so the log does not depend on how often events are processed.
    void ProcessBoxEvents() override
    {
        ++BoxEvents;
        if (OnBoxEvents)
            OnBoxEvents(BoxEvents);
    }
    // Switching off is recorded as "cursor", so a balanced pair reads "hourglass" and then
    // "cursor".
    void SetHourglass(bool on) override { Calls << (on ? QStringLiteral("hourglass") : QStringLiteral("cursor")); }
    void ResetViews() override { Calls << QStringLiteral("reset views"); }
    // The suffix is part of the same line: "empty state execute-only" and "empty state" count as
    // different calls.
    void ShowEmptyState(bool executeOnly) override
    {
        Calls << QStringLiteral("empty state") + (executeOnly ? QStringLiteral(" execute-only") : QString());
    }
    void ClearChartComments() override { Calls << QStringLiteral("clear comments"); }
    void ShowTemplateGroup() override { Calls << QStringLiteral("template group"); }
    void FillIntervalSelection(TProcessChain* chain) override { Calls << run(QStringLiteral("intervals"), chain); }
    void FillChannelSelection(TProcessChain* chain) override { Calls << run(QStringLiteral("channels"), chain); }
    // The line is written before the throw, so the log shows the attempt even when the call fails.
    void ShowRunPages(TProcessChain* chain) override
    {
        Calls << run(QStringLiteral("run pages"), chain);
        if (FailShowingRun)
            throw std::runtime_error("page fault");
    }
    void BuildContentFilter(TProcessChain* chain) override { Calls << run(QStringLiteral("content filter"), chain); }
    void SetZoom(int position) override { Calls << QStringLiteral("zoom %1").arg(position); }
    void ShowSpectrumDisplay() override { Calls << QStringLiteral("spectrum display"); }
    void SelectEnzymeChart(int32_t processId) override { Calls << QStringLiteral("enzyme chart %1").arg(processId); }
    void RefreshLegends() override { Calls << QStringLiteral("legends"); }
    // The suffix follows the run id: run 12 gives "protocol pages 12 with user parameters", or
    // "protocol pages 12" without them.
    void ShowProtocolPages(TProcessChain* chain, bool userParameters) override
    {
        Calls << run(QStringLiteral("protocol pages"), chain)
                + (userParameters ? QStringLiteral(" with user parameters") : QString());
    }
    void RefreshAfterFitChange() override { Calls << QStringLiteral("fit refresh"); }
    void ShowWorkingArea() override { Calls << QStringLiteral("working area"); }
    void ReleaseFloatingPlate() override { Calls << QStringLiteral("release plate"); }
    void ShowSelectedData() override { Calls << QStringLiteral("selected data"); }
    void SwitchWellScanModeOn() override { Calls << QStringLiteral("well scan"); }
    void SetCaption(const QString& caption) override { Caption = caption; }
    // Both texts are overwritten together, and no line marks the call.
    void SetStatusPanels(const QString& reader, const QString& user) override
    {
        ReaderPanel = reader;
        UserPanel = user;
    }
    // The line marks when the info was set; its content is found only in Info, where the next call
    // replaces it.
    void SetTestRunInfo(const TTestRunInfoView& info) override
    {
        Info = info;
        Calls << QStringLiteral("info");
    }
    // The whole list is replaced, not appended to.
    void FillMruMenu(const QStringList& entries) override { MruMenu = entries; }

private:
    // Builds the line for all methods that take a chain. A null chain is allowed and gives -1, as
    // in "run pages -1".
    static QString run(const QString& what, const TProcessChain* chain)
    {
        return what + QStringLiteral(" %1").arg(chain ? chain->GetRawDataTestRunID() : -1);
    }
};

} // namespace kivo::test
