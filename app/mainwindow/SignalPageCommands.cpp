/*
 * Carries out the range commands on the current chain and passes the chart's events on to the
 * hooks, the trees and the process information. The chain is fetched anew for each command, while
 * the chart is fixed at construction. The callbacks capture this object, so the destructor empties
 * them, and the chart must still exist at that time.
 */
#include "app/mainwindow/SignalPageCommands.h"

#include "app/trees/ContentFilterTree.h"
#include "app/trees/WorkflowGUIController.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "charts/pages/ChartPageControls.h"
#include "charts/pages/SignalCurveComposer.h"
#include "core/boxes/UserMessages.h"
#include "engine/ProcessChain.h"
#include "engine/Ranges.h"

namespace kivo {

TSignalPageCommands::TSignalPageCommands(TSignalPageParts parts)
    : m_parts(std::move(parts))
{
    if (!m_parts.Chart)
        return;
    TChartCallbacks callbacks;
    // The hooks are looked up when an event arrives, not here, so they can be set after
    // construction.
    callbacks.OnCurveSelected
        = [this](const TEvaluationData* data, const TCellArray& wells) { CurveSelected(data, wells); };
    callbacks.OnCrosshairMoved = [this](double x, double y) {
        if ((!m_parts.Locked || !*m_parts.Locked) && Hooks.CrosshairMoved)
            Hooks.CrosshairMoved(x, y);
    };
    callbacks.OnAxisTitles = [this] {
        if (Hooks.CaptionsChanged)
            Hooks.CaptionsChanged();
    };
    callbacks.OnCommentsChanged = [this] {
        if (Hooks.CommentsChanged)
            Hooks.CommentsChanged();
    };
    // The scaling is applied to the chart of the active page, which need not be the signal chart.
    // The requested logarithmic state is handed back as it came, and rebuilt tells whether the
    // scaling went through.
    callbacks.OnAxisRebuild = [this](uint8_t, bool logarithmic, bool& rebuilt, bool& log, double, double) {
        log = logarithmic;
        ICurvePlotController* active = m_parts.ActiveChart ? m_parts.ActiveChart() : nullptr;
        rebuilt = ChartAxisScalingChanged(active, m_parts.Chain ? m_parts.Chain() : nullptr);
        if (active && Hooks.AxisChanged)
            Hooks.AxisChanged();
    };
    callbacks.OnAxisChanged = [this](TAxisReference*) {
        if (Hooks.AxisChanged)
            Hooks.AxisChanged();
    };
    m_parts.Chart->SetCallbacks(callbacks);
}

TSignalPageCommands::~TSignalPageCommands()
{
    if (m_parts.Chart)
        m_parts.Chart->SetCallbacks({});
}

bool TSignalPageCommands::Signed() const
{
    TProcessChain* chain = m_parts.Chain ? m_parts.Chain() : nullptr;
    // No chain counts as unsigned, so the commands test for the chain themselves.
    return chain && chain->IsSigned();
}

bool TSignalPageCommands::AddRange()
{
    TProcessChain* chain = m_parts.Chain ? m_parts.Chain() : nullptr;
    if (!chain || chain->IsSigned())
        return false;
    const int32_t id = chain->AddFullCycleRange();
    TRange* range = chain->Ranges().FindByID(id);
    if (!range)
        return false;
    // A chart that follows the chain made the ribbon already.
    if (m_parts.Chart && m_parts.Chart->GetSelectedRangeID(-1) != id)
        m_parts.Chart->SelectRibbon(m_parts.Chart->AddRangeRibbon(range));
    return true;
}

bool TSignalPageCommands::ChangeRange()
{
    TProcessChain* chain = m_parts.Chain ? m_parts.Chain() : nullptr;
    if (!chain || chain->IsSigned())
        return false;
    ShowKineticRangeDialog(chain);
    // True means that the dialog was opened, not that a range was changed.
    return true;
}

bool TSignalPageCommands::DeleteActiveRange()
{
    TProcessChain* chain = m_parts.Chain ? m_parts.Chain() : nullptr;
    if (!chain || chain->IsSigned() || !m_parts.Chart || !m_parts.Chart->HasActiveRibbon())
        return false;
    // The ribbon knows only an id; if the chain has no range of that id, nothing is deleted and no
    // box appears.
    TRange* range = chain->Ranges().FindByID(m_parts.Chart->GetSelectedRangeID(-1));
    if (!range)
        return false;
    if (range->IsUsedByProcess()) {
        Stop(QString::fromLatin1(SignalPageText::RangeUsed), QString::fromLatin1(SignalPageText::RangeUsedCaption));
        return false;
    }
    // The range pointer must not be used after this.
    chain->Ranges().DeleteRange(range);
    return true;
}

void TSignalPageCommands::ZoomActiveRange()
{
    if (m_parts.Chart && m_parts.Chart->HasActiveRibbon())
        m_parts.Chart->ZoomToRibbon(-1);
}

void TSignalPageCommands::CurveSelected(const TEvaluationData* data, const TCellArray& wells)
{
    // A refill (it holds the lock) selects its first curve by itself: the trees keep their selection, from which
    // the next refill collects its nodes.
    if (m_parts.Locked && *m_parts.Locked)
        return;
    // Each step stands alone: null data leaves the tree's focus, and an empty well list leaves the
    // filter's selection. The information comes last so that it follows the new focus.
    if (m_parts.Workflow && data)
        m_parts.Workflow->FocusNodeOfData(data);
    if (m_parts.ContentFilter && !wells.empty())
        m_parts.ContentFilter->SelectWells(wells);
    if (m_parts.ShowProcessInfo)
        m_parts.ShowProcessInfo();
}

} // namespace kivo
