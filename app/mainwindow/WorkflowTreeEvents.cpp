/*
 * Turns mouse, selection and timer events of the workflow tree into calls on the window, the
 * charts and the tree controller. Clicks and selection changes are ignored while the run
 * activation locks tree events. Three single-shot timers drive the rest: one waits for the mouse
 * to rest before a hint, one removes the hint, and one retries a redraw that came during a range
 * notification. Both hint handlers stop both hint timers first, so a show and a hide are not left
 * waiting together.
 */
#include "app/mainwindow/WorkflowTreeEvents.h"

#include "app/CommandStates.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "charts/ChartContracts.h"
#include "engine/EngineState.h"
#include "model/EvaluationData.h"
#include "output/WorkingPageIndex.h"

#include <QTimer>

#include <cstdlib>

namespace kivo {

namespace {

class TQtTreeTimer : public ITreeTimer {
public:
    explicit TQtTreeTimer(std::function<void()> timeout)
    {
        m_timer.setSingleShot(true);
        // The timer is also the context object of the connection, so destroying it ends the
        // callback too.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(timeout));
    }
    void Start(int intervalMs) override { m_timer.start(intervalMs); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

bool namesSpectrum(const TWorkflowNode* node)
{
    return node && node->Caption.contains(QLatin1String("Spectrum"), Qt::CaseInsensitive);
}

} // namespace

TTreeTimerFactory QtTreeTimers()
{
    return [](std::function<void()> timeout) { return std::make_unique<TQtTreeTimer>(std::move(timeout)); };
}

TWorkflowTreeEvents::TWorkflowTreeEvents(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
    TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunActivation& activation,
    TTreeTimerFactory timers)
    : m_pages(pages)
    , m_views(views)
    , m_charts(charts)
    , m_commands(commands)
    , m_workflow(workflow)
    , m_activation(activation)
{
    if (!timers)
        timers = QtTreeTimers();
    // The callbacks capture this object, which owns the timers.
    m_hintStarter = timers([this] { HintStarterTimer(); });
    m_hintHide = timers([this] { HintHideTimer(); });
    m_redrawTimer = timers([this] { RedrawTree(); });
    m_workflow.OnRedraw = [this] { RedrawTree(); };
}

TWorkflowTreeEvents::~TWorkflowTreeEvents()
{
    // The controller is only referenced here and may live on, so its callback into this object
    // must go.
    m_workflow.OnRedraw = {};
}

bool TWorkflowTreeEvents::IsCheckBoxHit(int clickX, int textLeft)
{
    // Both limits count as hits: with the text at 100, clicks from 67 to 84 hit the box, while 85
    // is too near.
    const int distance = textLeft - clickX;
    return distance >= CheckBoxNearest && distance <= CheckBoxFarthest;
}

bool TWorkflowTreeEvents::SpectrumGroupLocked(TWorkflowNode* node) const
{
    // A checked spectra node stays locked while its chain counts fewer than two of them, so a
    // click cannot remove the last one.
    return node->Checked && node->SpectraData()
        && m_workflow.CountNodesOfClass(node->ChainID, TNodeDataClass::Spectra, true) < 2;
}

void TWorkflowTreeEvents::Click(TWorkflowNode* node, bool emptySpace, bool checkBox)
{
    if (m_activation.TreeEventsLocked())
        return;
    m_hintStarter->Stop();
    if (!node) {
        if (emptySpace) {
            m_views.HideNavigationPanel();
            m_views.ProcessPendingEvents();
        }
        return;
    }
    const TPageIndex page = m_views.ActivePage();
    // Relies on the order of the page enumeration: everything from Signal to Enzyme counts as a
    // chart page.
    if (page < TPageIndex::Signal || page > TPageIndex::Enzyme)
        return;
    TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
    // ToggleCheck changes the node, so it stands last, after the conditions that can refuse the
    // click. A refused toggle still selects the node's curve below.
    if (checkBox && source && !(page == TPageIndex::Spectrum && SpectrumGroupLocked(node)) && source->ToggleCheck(node))
        m_views.RefillChart(page, page == TPageIndex::Spectrum && !namesSpectrum(node));
    SelectActiveCurve(node, page);
}

void TWorkflowTreeEvents::SelectActiveCurve(TWorkflowNode* node, TPageIndex page)
{
    const TEvaluationDataList* list = node->DataList();
    const TEvaluationData* first = list ? list->GetData(0) : nullptr;
    if (!first)
        return;
    if (page == TPageIndex::Signal && m_charts.Signal)
        m_charts.Signal->SelectCurveOfData(first);
    else if (page == TPageIndex::Standards && m_charts.Standards)
        m_charts.Standards->SelectProcessCurve(first, node->NodeProcess);
    else if (page == TPageIndex::Enzyme)
        if (ISaturationCurveController* enzyme = m_charts.ActiveEnzyme())
            enzyme->SelectProcessCurve(first, node->NodeProcess);
}

void TWorkflowTreeEvents::DoubleClick()
{
    // The row toggle is tried only while check boxes are hidden. If it does not apply, the double
    // click opens the calculation, provided that command is visible.
    if (!m_workflow.ShowCheckBoxes() && m_workflow.ToggleSelectedRow()) {
        RowsChanged();
        m_workflow.Refresh();
        return;
    }
    if (m_commands.State(QString::fromLatin1(WorkflowPopupItem::ChangeProcessSettings)).Visible)
        m_views.ChangeCalculation();
}

TRowEditorSetup TWorkflowTreeEvents::MouseDown(bool leftButton, TWorkflowNode* node)
{
    if (leftButton)
        HintHideTimer();
    TRowEditorSetup setup;
    if (!node)
        return setup;
    if (namesSpectrum(node))
        return {.ReadOnly = true, .DropDownRows = 0, .ButtonVisible = false};
    // One line more than there are data rows: 8 rows give 9, and no row list gives 1.
    setup.DropDownRows = (m_workflow.Rows() ? m_workflow.Rows()->Count() : 0) + 1;
    return setup;
}

bool TWorkflowTreeEvents::MouseUp(bool leftButton, TWorkflowNode* node, bool editorOpen)
{
    m_views.SetTreeEnabled(true);
    return leftButton && editorOpen && namesSpectrum(node);
}

void TWorkflowTreeEvents::MouseMove(int x, int y)
{
    // Moves of at most one pixel per axis are ignored and not stored, so slow drift still adds up:
    // from 10, 11 is ignored but 12 counts.
    if (std::abs(x - m_lastX) <= 1 && std::abs(y - m_lastY) <= 1)
        return;
    // Stored even while hints are off, so the same position does not count as a move afterwards.
    m_lastX = x;
    m_lastY = y;
    if (!m_hintsEnabled)
        return;
    m_views.HideNodeHint();
    m_hintStarter->Stop();
    // Each real move restarts the wait, so a hint appears only after the mouse has rested for the
    // full 5000 ms.
    m_hintStarter->Start(HintShowMs);
}

void TWorkflowTreeEvents::HintStarterTimer()
{
    // Mouse moves handled by ProcessPendingEvents below must not start a new hint while this one
    // is being shown.
    TScopedFlag enabled(m_hintsEnabled, false);
    m_hintStarter->Stop();
    m_hintHide->Stop();
    TWorkflowNode* node = NodeUnderMouse ? NodeUnderMouse() : nullptr;
    if (node) {
        m_views.ShowNodeHint(m_workflow.GetHintText(node));
        m_hintHide->Start(HintHideMs);
    }
    m_views.ProcessPendingEvents();
}

void TWorkflowTreeEvents::HintHideTimer()
{
    TScopedFlag enabled(m_hintsEnabled, false);
    m_hintStarter->Stop();
    m_hintHide->Stop();
    m_views.HideNodeHint();
    m_views.ProcessPendingEvents();
}

void TWorkflowTreeEvents::SelectionChanged()
{
    if (m_activation.TreeEventsLocked())
        return;
    const std::vector<TSelectableTreeNode*> selected = m_workflow.SelectedNodes();
    QString text;
    // With no node or several nodes selected, the info text is set empty.
    if (selected.size() == 1)
        m_workflow.AsNode(selected.front())->GetInfoText(text);
    m_views.SetProcessInfo(text);
    m_commands.EnableCalculationCommands();
    m_commands.LoadNodeNumberFormat();
}

void TWorkflowTreeEvents::RowsChanged()
{
    // No hint pops up over the plate and legend that are about to change.
    m_hintStarter->Stop();
    m_views.RowSelectionChanged();
}

void TWorkflowTreeEvents::RedrawTree()
{
    // While a range change is being passed on, the redraw only restarts the 100 ms timer. The
    // timer calls this method again, which waits once more if the notification still runs, so many
    // requests end in one redraw.
    if (IsRangeNotifying()) {
        m_redrawPending = true;
        m_redrawTimer->Stop();
        m_redrawTimer->Start(RedrawMs);
        return;
    }
    m_redrawTimer->Stop();
    m_pages.ShowSelectedData();
    // Cleared only after the data is shown, so RedrawPending stays true during a postponed redraw.
    m_redrawPending = false;
}

} // namespace kivo
