/*
 * The charts and the views append to a QStringList that the caller owns and they hold by
 * reference, so the list must outlive them. RecordingCharts builds one chart of each kind on that
 * list and wires their addresses into the TMainCharts structure that the window code works with.
 * RecordingMainWindowViews answers queries from public fields, which a test presets and some
 * setters update. Several calls leave no line and show only in a field or counter, among them
 * curve selection, node hints, process info and bringing the window to the foreground.
 */
#pragma once
// The main window's views and charts as activation, closing and the user change drive them: every call one line
// in a shared list (the working pages' list, so the order across both shows), and the chart controllers as null
// charts that record what the main window asks of them.

#include "app/mainwindow/MainWindowViews.h"
#include "charts/HeadlessCharts.h"
#include "engine/ProcessChain.h"

#include <QStringList>

#include <functional>

namespace kivo::test {

// A null chart that records showing, locking and clearing under its name.
template <class Base> class RecordingChart : public Base {
public:
    // The name becomes the first word of each line, which tells the charts apart in the common
    // list: "signal show", "spectrum lock".
    RecordingChart(QStringList& calls, QString name)
        : m_calls(calls)
        , m_name(std::move(name))
    { }
    void ShowChart(bool show) override { m_calls << m_name + (show ? " show" : " hide"); }
    void LockDrawing(bool up) override { m_calls << m_name + (up ? " lock" : " unlock"); }
    // Tag is evaluated during the call, so it captures the state at that moment. With a Tag
    // returning "7" the line is "signal clear comments 7"; with none set it ends after "comments".
    void ClearComments() override { m_calls << m_name + " clear comments" + (Tag ? " " + Tag() : QString()); }
    // Appended to the comment clearing (which run was current then).
    std::function<QString()> Tag;
    // The flag is dropped, so both of its values give the same line.
    void ClearSeries(bool) override { m_calls << m_name + " clear curves"; }

protected:
    QStringList& m_calls;
    QString m_name;
};

class RecordingSignalChart : public RecordingChart<THeadlessSignalCurveController> {
public:
    using RecordingChart::RecordingChart;
    const TEvaluationData* ActiveData = nullptr;
    // Leaves no line; only the last selection is kept, as a borrowed pointer that is null until
    // the first call.
    void SelectCurveOfData(const TEvaluationData* data) override { ActiveData = data; }
};

class RecordingSpectrumChart : public RecordingChart<THeadlessSpectrumCurveController> {
public:
    using RecordingChart::RecordingChart;
    // The base is a concrete specialization here, so m_calls and m_name are found without
    // "this->".
    void RemoveChromaticLines() override { m_calls << m_name + " remove lines"; }
};

// The base depends on the template parameter, so inherited members used in this class would need
// "this->" or a qualified name, unlike in the two classes above.
template <class Base> class RecordingStandardsChartT : public RecordingChart<Base> {
public:
    using RecordingChart<Base>::RecordingChart;
    const TEvaluationData* ActiveData = nullptr;
    void SelectProcessCurve(const TEvaluationData* data, const TEvaluationProcess*) override { ActiveData = data; }
};
using RecordingStandardsChart = RecordingStandardsChartT<THeadlessStandardsCurveController>;
using RecordingEnzymeChart = RecordingStandardsChartT<THeadlessSaturationCurveController>;

// The four kinds of chart of the window, the first enzyme chart active.
struct RecordingCharts {
    // Charts stores the addresses of sibling members. A copy of this struct would still point at
    // the charts of the original, so it has to be handed on by reference.
    explicit RecordingCharts(QStringList& calls)
        : Signal(calls, "signal")
        , Spectrum(calls, "spectrum")
        , Standards(calls, "standards")
        , Enzyme(calls, "enzyme")
    {
        Enzyme.SetActiveChart(true);
        Charts.Signal = &Signal;
        Charts.Spectrum = &Spectrum;
        Charts.Standards = &Standards;
        Charts.Enzyme = {&Enzyme};
    }
    RecordingSignalChart Signal;
    RecordingSpectrumChart Spectrum;
    RecordingStandardsChart Standards;
    RecordingEnzymeChart Enzyme;
    TMainCharts Charts;
};

class RecordingMainWindowViews : public IMainWindowViews {
public:
    explicit RecordingMainWindowViews(QStringList& calls)
        : Calls(calls)
    { }

    QStringList& Calls;
    bool TreeEnabled = true;
    bool EventsAttached = true;
    TPageIndex Page = TPageIndex::Plate;
    bool PanelVisible = true;
    bool SpectrumMode = false;
    // The starting text lets a test tell a SetProcessInfo call with empty text from no call at
    // all.
    QString ProcessInfo = QStringLiteral("unset");
    QString Hint;
    bool HintShown = false;
    bool Visible = true;
    bool FirstShow = false;
    bool WindowEnabled = true;
    int Foreground = 0;
    int ChangeCalculations = 0;
    // Runs inside ProcessPendingEvents (a queued click or message arriving meanwhile).
    std::function<void()> OnPendingEvents;

    bool IsTreeEnabled() const override { return TreeEnabled; }
    // The field changes together with the line, so a later IsTreeEnabled sees the new state.
    void SetTreeEnabled(bool enabled) override
    {
        TreeEnabled = enabled;
        Calls << (enabled ? QStringLiteral("tree enabled") : QStringLiteral("tree disabled"));
    }
    void SetTreeEventsAttached(bool attached) override
    {
        EventsAttached = attached;
        Calls << (attached ? QStringLiteral("tree events attached") : QStringLiteral("tree events detached"));
    }
    // The line is written before the callback runs, so whatever the callback triggers appears
    // after "pending events" in the list.
    void ProcessPendingEvents() override
    {
        Calls << QStringLiteral("pending events");
        if (OnPendingEvents)
            OnPendingEvents();
    }
    void HideNavigationPanel() override { Calls << QStringLiteral("hide navigation"); }
    // PanelVisible is not touched, so WorkingPanelVisible keeps answering what the test set.
    void SetApplicationAreaVisible(bool visible) override
    {
        Calls << (visible ? QStringLiteral("area shown") : QStringLiteral("area hidden"));
    }
    void ResetContentFilter() override { Calls << QStringLiteral("reset content filter"); }
    TPageIndex ActivePage() const override { return Page; }
    bool WorkingPanelVisible() const override { return PanelVisible; }
    // Page stays as it is: ActivePage reports the requested page only once the test sets the field
    // itself.
    void ShowActivePage(TPageIndex page) override { Calls << QStringLiteral("show page %1").arg(int(page)); }
    // The chain is identified by its run id: run 12 gives "fill charts 12", and a null chain gives
    // "fill charts -1".
    void FillCharts(TProcessChain* chain) override
    {
        Calls << QStringLiteral("fill charts %1").arg(chain ? chain->GetRawDataTestRunID() : -1);
    }
    // The suffix appears only for blank-corrected data: page value 2 gives "refill 2 blank
    // corrected" or plain "refill 2".
    void RefillChart(TPageIndex page, bool blankCorrected) override
    {
        Calls << QStringLiteral("refill %1%2").arg(int(page)).arg(blankCorrected ? " blank corrected" : "");
    }
    void BuildLegend(TPageIndex page) override { Calls << QStringLiteral("legend %1").arg(int(page)); }
    bool PlateInSpectrumMode() const override { return SpectrumMode; }
    void ReleaseDataRows() override { Calls << QStringLiteral("release rows"); }
    void FreePlateCells() override { Calls << QStringLiteral("free cells"); }
    void ClearViews() override { Calls << QStringLiteral("clear views"); }
    void CloseManageLayoutsWindow() override { Calls << QStringLiteral("close manage layouts"); }
    void ReleaseLayoutViewWindow() override { Calls << QStringLiteral("release layout view"); }
    void CloseToolDialogs() override { Calls << QStringLiteral("close tool dialogs"); }
    void SetProcessInfo(const QString& text) override { ProcessInfo = text; }
    void ShowNodeHint(const QString& text) override
    {
        Hint = text;
        HintShown = true;
    }
    // Only the flag is reset; Hint keeps the last text, so a test can still read what had been
    // shown.
    void HideNodeHint() override { HintShown = false; }
    void RowSelectionChanged() override { Calls << QStringLiteral("row selection"); }
    // Counted and not listed, so its position among the other calls cannot be checked.
    void ChangeCalculation() override { ++ChangeCalculations; }
    bool IsWindowVisible() const override { return Visible; }
    bool InFirstShow() const override { return FirstShow; }
    void BringToForeground() override { ++Foreground; }
    void SetWindowEnabled(bool enabled) override { WindowEnabled = enabled; }
    void ReleaseUserWindows() override { Calls << QStringLiteral("release user windows"); }
    void RecreateControllers() override { Calls << QStringLiteral("recreate controllers"); }
};

} // namespace kivo::test
