#pragma once
// Closing test runs: the current one with its settings saved, discarded or asked for, all of them with one
// question, and the main window's tool dialogs before a change of user. After a close either another run is
// current and activated, or no run is open and the views are empty; the plate zoom is 100 either way.

#include <QList>

#include <cstdint>

namespace kivo {

class IMainWindowViews;
class IWorkingPages;
class TTestRunActivation;
class TTestRunLifecycle;
class TWorkflowGUIController;
struct TMainCharts;

// How the settings of a closed run are treated.
enum TCloseMode : uint8_t { cmAsk = 0, cmSave = 1, cmDiscard = 2 };

class TTestRunCloser {
public:
    // Becomes the lifecycle's way of closing a run by its number.
    TTestRunCloser(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
        TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle);
    ~TTestRunCloser();
    TTestRunCloser(const TTestRunCloser&) = delete;
    TTestRunCloser& operator=(const TTestRunCloser&) = delete;

    // Closes the current run; false when it stays open (the user cancelled, or no run is ready). An execute-only
    // user's settings are discarded.
    bool SaveChangedSettings(uint8_t mode);
    // Closes an open run by its number discarding its settings changes (the test-run manager before it deletes or
    // merges the run, the automatic mode). Another run that was current stays current and keeps its unsaved
    // settings; nothing happens when the run is not open.
    void CloseTestrun(int32_t testRunNo);
    // True when every run was closed; false when the user cancelled or a close was refused or failed, with the
    // runs not yet closed left open.
    bool CloseAllTestRuns(bool ask);
    void CloseOpenDialogs();
    // "Close", "Close Test Run" and the information bar's close button.
    void DeleteWorkflowClick() { SaveChangedSettings(cmAsk); }

    bool ClosingAll() const { return m_closingAll; }

private:
    int TopNodeCount() const;
    // The open runs that have something to save; none for an execute-only user, who is never asked.
    int ChangedRunCount() const;
    // SaveChangedSettings; the chain to show afterwards, when still open, instead of the one the engine keeps.
    bool CloseCurrent(uint8_t mode, int32_t chainToShow);
    // One box for the runs whose changes a user with limited rights could not save; the list is emptied.
    void TellNotSaved();

    IWorkingPages& m_pages;
    IMainWindowViews& m_views;
    const TMainCharts& m_charts;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    TTestRunLifecycle& m_lifecycle;
    bool m_closingAll = false;
    QList<int32_t> m_notSaved; // runs closed with changes their user may not save
};

} // namespace kivo
