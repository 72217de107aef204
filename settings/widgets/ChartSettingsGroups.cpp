/*
 * Ties the charts' titles, axes, series, legends and comments to the settings manager as named
 * groups stored per test run. The register methods describe a chart object in an entry and pass it
 * to RegisterGroup, which files it in m_entries under its id plus run suffix and hands the manager
 * two callbacks. Those callbacks find the entry again by id and read or write the chart through
 * small adapter classes. The registry's hook drives the run changes: leaving a run parks its
 * groups, resuming registers those whose objects are still there. Most values only flow while the
 * controller's SettingsActive is on, so that flag has to be set before a group is registered.
 */
#include "settings/widgets/ChartSettingsGroups.h"

#include "settings/ChartSettingsForms.h"
#include "settings/ChartSettingsValues.h"
#include "settings/KivoFormHost.h"

#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/settings/SettingsManager.h"
#include "core/widgets/HintWindows.h"
#include "data/ProcessManagerInterface.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"

#include <QPlainTextEdit>

#include <algorithm>

namespace kivo {

namespace {

// The index is shared: position i here is also position i in m_enzyme and, cast to
// TEnzymEquations, the equation looked up in the chain. The texts become part of registered ids,
// so changing one moves its options group to another id.
const char* const kEnzymeChartNames[]
    = {"Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf"};
// Runs parallel to kEnzymeChartNames. The loop that reads it is bounded by that other array only,
// so it needs at least as many entries.
const char* const kEnzymeLegends[] = {"MM", "LB", "EH", "S", "HW"};

TCurveController* curveController(IChartCurveController* controller)
{
    // Gives nil for nil and for any other implementation of the interface, which is why the
    // members filled from it are tested before use.
    return dynamic_cast<TCurveController*>(controller);
}

TChart* chartOf(TCurveController* controller)
{
    return controller ? controller->GetChart() : nullptr;
}

QString titleLine(const TChart* chart)
{
    // A chart title may have several lines, but only the first one counts as the setting; no chart
    // or no title gives an empty string.
    const QStringList lines = chart ? chart->TitleLines() : QStringList();
    return lines.isEmpty() ? QString() : lines.first();
}

void setTitleLine(TChart* chart, const QString& value)
{
    if (!chart)
        return;
    // A title of blanks only removes the title altogether, while any other text goes in untrimmed
    // as the single line: "  " clears it, " A " stays " A ".
    chart->SetTitleLines(value.trimmed().isEmpty() ? QStringList() : QStringList {value});
}

// The axis while the controller holds it, else nil.
TAxisReference* axisOf(TCurveController* controller, const TAxisReference* axis)
{
    // The axis pointer is compared with what the controller holds and not read, so a pointer to an
    // axis deleted meanwhile simply finds no match. The controller, in contrast, is read and must
    // be alive.
    if (!controller || !axis)
        return nullptr;
    if (controller->XAxis.get() == axis || controller->GetDepthAxisReference() == axis)
        return const_cast<TAxisReference*>(axis);
    const auto& axes = controller->Axes;
    return std::find(axes.begin(), axes.end(), axis) != axes.end() ? const_cast<TAxisReference*>(axis) : nullptr;
}

// The parts of an axis that go into its settings id. Position and number format can be changed by
// restored settings, so a key taken later may differ from the one the axis was registered with.
TChartAxisKey keyOf(const TAxisReference* axis)
{
    return {axis->Position, axis->NumberFormat.ValueClass, axis->UnitText};
}

// The chart objects as the settings groups' values read and write them.
class TPlotAxisValues : public IChartAxisValues {
public:
    // Needs a reference whose Axis is set, since it is dereferenced here; the callbacks get theirs
    // from LiveAxis, which checks that.
    explicit TPlotAxisValues(TAxisReference& reference)
        : m_ref(reference)
        , m_axis(*reference.Axis)
    { }
    void UndoZoom() override
    {
        // The controller resets the zoom, not the chart, and only when the chart is zoomed, so an
        // axis without chart or controller is left as it is.
        if (TChart* chart = m_axis.Chart(); chart && chart->Zoomed() && m_ref.Controller)
            m_ref.Controller->ResetZoom();
    }
    QString Title() const override { return m_axis.Title(); }
    void SetTitle(const QString& title) override { m_axis.SetTitle(title); }
    bool Visible() const override { return m_axis.Visible(); }
    void SetVisible(bool visible) override { m_axis.SetVisible(visible); }
    uint8_t Position() const override { return m_ref.Position; }
    void SetPosition(uint8_t position) override { m_ref.Position = position; }
    bool AutoIncrement() const override { return m_ref.AutoIncrement; }
    double DesiredIncrement() const override { return m_axis.DesiredIncrement(); }
    void SetAutoIncrement(bool automatic) override { m_ref.AutoIncrement = automatic; }
    void SetDesiredIncrement(double increment) override { m_axis.SetDesiredIncrement(increment); }
    TAxisScale Scale() const override { return m_axis.ScaleSettings(); }
    void Range(double& minimum, double& maximum) const override { GetAxisRange(&m_axis, minimum, maximum); }
    void SetLogarithmic(bool logarithmic) override { m_axis.SetLogarithmic(logarithmic); }
    void SetAutomatic(bool automatic) override { m_axis.SetAutomatic(automatic); }
    void SetAutomaticMinimum(bool automatic) override { m_axis.SetAutomaticMinimum(automatic); }
    void SetAutomaticMaximum(bool automatic) override { m_axis.SetAutomaticMaximum(automatic); }
    void SetMinMax(double minimum, double maximum) override { m_axis.SetMinMax(minimum, maximum); }
    TNumberFormatRec& NumberFormat() override { return m_ref.NumberFormat; }
    void Apply(bool changed) override
    {
        // Position, automatic increment and number format were written to the reference only, the
        // other values straight to the chart axis. The controller receives the reference, through
        // which it reaches both.
        TAxisReference* applied = &m_ref;
        if (m_ref.Controller)
            m_ref.Controller->ApplyAxisSettings(applied, changed);
    }

private:
    TAxisReference& m_ref;
    TChartAxis& m_axis;
};

// Pen, colour and title access shared by line and surface series: Base is the settings interface
// to fulfil, Series the chart class behind it. It holds a plain reference, so an adapter is made
// for one callback and dropped before the series can go away.
template <class Base, class Series> class TPlotSeriesValues : public Base {
public:
    explicit TPlotSeriesValues(Series& series)
        : m_series(series)
    { }
    bool PenVisible() const override { return m_series.LinePen().Visible; }
    int PenStyle() const override { return m_series.LinePen().Style; }
    void SetPenVisible(bool visible) override
    {
        // The pen is set as a whole, so the change starts from the current pen; a fresh one would
        // lose the style and whatever else it carries.
        TSeriesPen pen = m_series.LinePen();
        pen.Visible = visible;
        m_series.SetLinePen(pen);
    }
    void SetPenStyle(int style) override
    {
        TSeriesPen pen = m_series.LinePen();
        pen.Style = style;
        m_series.SetLinePen(pen);
    }
    quint32 Color() const override { return m_series.SeriesColor(); }
    void SetColor(quint32 color) override { m_series.SetSeriesColor(color); }
    QString Title() const override { return m_series.Title(); }
    void SetTitle(const QString& title) override { m_series.SetTitle(title); }

protected:
    Series& m_series;
};

class TPlotLineValues : public TPlotSeriesValues<IChartLineValues, TLineSeries> {
public:
    using TPlotSeriesValues::TPlotSeriesValues;
    bool PointsVisible() const override { return m_series.PointerVisible(); }
    void SetPointsVisible(bool visible) override { m_series.SetPointerVisible(visible); }
    int PointShape() const override { return m_series.PointerStyle(); }
    void SetPointShape(int shape) override { m_series.SetPointerStyle(shape); }
};

class TPlotSurfaceValues : public TPlotSeriesValues<IChartSurfaceValues, TSurfaceSeries> {
public:
    using TPlotSeriesValues::TPlotSeriesValues;
    quint32 StartColor() const override { return m_series.StartColor(); }
    quint32 EndColor() const override { return m_series.EndColor(); }
    void SetStartColor(quint32 color) override { m_series.SetStartColor(color); }
    void SetEndColor(quint32 color) override { m_series.SetEndColor(color); }
};

// The alignment crosses this interface as a number, so the numeric order of TLegendAlignment is
// part of what the settings exchange. The legend must outlive the adapter.
class TPlotLegendValues : public IChartLegendValues {
public:
    explicit TPlotLegendValues(TChartLegend& legend)
        : m_legend(legend)
    { }
    int Top() const override { return m_legend.Top(); }
    int Left() const override { return m_legend.Left(); }
    uint8_t Alignment() const override { return uint8_t(m_legend.Alignment()); }
    bool CustomPosition() const override { return m_legend.CustomPosition(); }
    bool Visible() const override { return m_legend.Visible(); }
    void SetPosition(int left, int top) override { m_legend.SetPosition(left, top); }
    void SetAlignment(uint8_t alignment) override { m_legend.SetAlignment(TLegendAlignment(alignment)); }
    void SetCustomPosition(bool custom) override { m_legend.SetCustomPosition(custom); }
    void SetVisible(bool visible) override { m_legend.SetVisible(visible); }

private:
    TChartLegend& m_legend;
};

class TPlotCommentValues : public IChartCommentValues {
public:
    explicit TPlotCommentValues(TCurveController& controller)
        : m_controller(controller)
    { }
    std::vector<TChartCommentEntry> Comments() const override
    {
        std::vector<TChartCommentEntry> comments;
        // Nil comments are skipped, so the list can be shorter than CommentCount, which reports
        // the controller's own number.
        for (int32_t i = 0; i < m_controller.GetCommentCount(); ++i)
            if (const TFixableComment* comment = m_controller.GetComment(i))
                comments.push_back({comment->XValue(), comment->YValue(), comment->Memo()->toPlainText()});
        return comments;
    }
    int32_t CommentCount() const override { return m_controller.GetCommentCount(); }
    void AddComment(const QString& text, double x, double y) override { m_controller.AddComment(text, x, y); }

private:
    TCurveController& m_controller;
};

} // namespace

bool TChartSettingsGroups::ApplyLineSeriesSettings(TChartSeries* series, const TSVArray& values)
{
    // The cast yields nil for a nil series as well as for one of another class, and both answer
    // false with nothing applied.
    auto* line = qobject_cast<TLineSeries*>(series);
    if (!line)
        return false;
    // The chart layer's pens fire no change handler, so nothing is detached while the values go in.
    TPlotLineValues values_(*line);
    return RestoreLineValues(values_, values);
}

TChartSettingsGroups::TChartSettingsGroups(const TChartSettingsCharts& charts)
    : m_signal(curveController(charts.Signal))
    , m_spectrum(curveController(charts.Spectrum))
    , m_standards(curveController(charts.Standards))
    , m_registry(GetKivoMainFormSettings())
    , m_install(ChartSettingsRegistryInstance(), this)
{
    // A controller that is nil or of another class is still pushed, as nil. Skipping it would
    // shift the later ones and pair them with the wrong equation and legend name.
    for (ISaturationCurveController* enzyme : charts.Enzyme)
        m_enzyme.push_back(curveController(enzyme));
    RegisterValidObject(this);
    if (m_registry) {
        // Both hooks capture this object, so they must be taken out of the registry before it is
        // gone; the destructor does that.
        m_registry->SetChartSettingsHook(
            [this](TChartSettingsStep step, const TChartSettingsContext& context) { RunStep(step, context); });
        m_registry->SetSpectrumChartActive([this] { return m_spectrum && m_spectrum->SettingsActive; });
    }
}

TChartSettingsGroups::~TChartSettingsGroups()
{
    UnregisterValidObject(this);
    // The registry may have been replaced or removed since construction. Comparing the pointers
    // first means the hooks are cleared only on the registry that is still installed, and a stale
    // pointer is not called.
    if (m_registry && GetKivoMainFormSettings() == m_registry) {
        m_registry->SetChartSettingsHook({});
        m_registry->SetSpectrumChartActive({});
    }
}

// Leave, Resume and Closed take the run from the settings manager's current scope, so Leave has to
// arrive while the scope still names the run being left, and Resume once it names the run returned
// to.
void TChartSettingsGroups::RunStep(TChartSettingsStep step, const TChartSettingsContext& context)
{
    switch (step) {
    case TChartSettingsStep::Leave:
        LeaveRun(CurrentRun());
        return;
    case TChartSettingsStep::Resume:
        ResumeRun(CurrentRun());
        return;
    case TChartSettingsStep::Closed: {
        const QString run = CurrentRun();
        // Unlike leaving, closing detaches nothing at the settings manager. A callback that still
        // arrives for this run finds no entry and returns, and with the parked list gone a later
        // Resume has nothing to bring back.
        std::erase_if(m_entries, [&run](const auto& entry) { return entry.second.Run == run; });
        m_parked.erase(run);
        m_parkedAt.erase(run);
        return;
    }
    default:
        break;
    }
    if (step == TChartSettingsStep::Comments) {
        // The flags go first because the comment callbacks test them: registered with the flag
        // off, the comments would be neither restored nor collected. Without cycles the flag is
        // switched off again here.
        if (m_signal)
            m_signal->SettingsActive = context.HasCycles;
        if (m_spectrum)
            m_spectrum->SettingsActive = context.SpectraWithCycles;
        if (context.HasCycles)
            RegisterCommentSettings(m_signal);
        if (context.SpectraWithCycles)
            RegisterCommentSettings(m_spectrum);
        return;
    }
    if (step != TChartSettingsStep::Groups)
        return; // the flags of the activate step are set with the groups
    const TProcessChain* chain = context.Chain;
    // Without a chain, or with one that lacks the matching processes, the flag becomes off. The
    // groups below are registered all the same; their callbacks do nothing until FollowChain turns
    // the flag on.
    if (m_standards)
        m_standards->SettingsActive = chain && chain->FindStandardsProcesses(false, false, nullptr);
    for (size_t i = 0; i < m_enzyme.size(); ++i)
        if (m_enzyme[i])
            m_enzyme[i]->SettingsActive = chain && chain->FindEnzymKinProcesses(TEnzymEquations(i), nullptr);
    RegisterCommentSettings(m_standards);
    for (TCurveController* enzyme : m_enzyme)
        RegisterCommentSettings(enzyme);

    RegisterOptions(
        TOptions::Signal, m_signal, QStringLiteral("TSignalCurveController"), QStringLiteral("SignalCurveController"));
    if (TChart* chart = chartOf(m_signal))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("SignalCurveLegend"));
    RegisterOptions(TOptions::Spectrum, m_spectrum, QStringLiteral("TSpectrumCurveController"),
        QStringLiteral("SpectrumCurveController"));
    if (TChart* chart = chartOf(m_spectrum))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("SpectrumCurveLegend"));
    RegisterOptions(TOptions::Standards, m_standards, QStringLiteral("TStandardsCurveController"),
        QStringLiteral("StandardsCurveController"));
    if (TChart* chart = chartOf(m_standards))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("StandardsCurveLegend"));
    // Stops at the shorter of the two lists. For i = 1 the ids are
    // "TSaturationCurveControllerLineweaver-Burk" for the options and "SaturationCurveLegendLB"
    // for the legend, which belongs to that enzyme controller's own chart.
    for (size_t i = 0; i < m_enzyme.size() && i < std::size(kEnzymeChartNames); ++i) {
        // All six act on the standard curve chart, as its own group does.
        RegisterOptions(TOptions::Standards, m_standards,
            QStringLiteral("TSaturationCurveController") + QLatin1String(kEnzymeChartNames[i]),
            QStringLiteral("SaturationCurveController"));
        if (TChart* chart = chartOf(m_enzyme[i]))
            RegisterLegendSettings(
                chart->objectName(), QStringLiteral("SaturationCurveLegend") + QLatin1String(kEnzymeLegends[i]));
    }
}

// ---- registration

namespace {

// The charts are filled from the current chain: the scope names the run they show only when it is that chain's.
bool scopeShowsCurrentChain(const TIDString& scopeId)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    const TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    // With no chain ready there is nothing the scope could contradict, so registration may go on.
    if (!IsChainReady(chain))
        return true;
    bool isNumber = false;
    const int32_t run = scopeId.ID1.trimmed().toInt(&isNumber);
    // A scope id that is not a number cannot be compared and passes too. With the chain on run 15,
    // scope "15" passes and "12" does not, which keeps one run's chart from being stored under
    // another.
    return !isNumber || run == chain->GetRawDataTestRunID();
}

} // namespace

// Called before standards and saturation axes and series are registered, so that processes which
// entered the chain after the Groups step still activate their controller. It only turns flags on;
// turning them off is left to RunStep.
void TChartSettingsGroups::FollowChain()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    const TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    ISettingsManager* settings = GetSettingsManager();
    if (!IsChainReady(chain) || !settings)
        return;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    if (scopeId.ID1.isEmpty() || !scopeShowsCurrentChain(scopeId))
        return;
    if (m_standards && !m_standards->SettingsActive && chain->FindStandardsProcesses(false, false, nullptr))
        ActivateSettings(m_standards);
    for (size_t i = 0; i < m_enzyme.size(); ++i)
        if (m_enzyme[i] && !m_enzyme[i]->SettingsActive && chain->FindEnzymKinProcesses(TEnzymEquations(i), nullptr))
            ActivateSettings(m_enzyme[i]);
}

// Needs a settings manager and a non-nil controller, both checked by FollowChain.
void TChartSettingsGroups::ActivateSettings(TCurveController* controller)
{
    // Detached while the flag is still off, the groups keep their stored values; registered again with it on,
    // the chart shows them, and what is collected from now on is the chart's.
    ISettingsManager* settings = GetSettingsManager();
    const QString run = CurrentRun();
    // Picks by the entry's controller, so legends, which carry none, stay registered. Saturation
    // curves are entered under the standards controller and therefore move with that one, not with
    // their enzyme controller.
    const std::vector<TGroup> groups = DetachEntries(*settings, [&](const TRegistered& registered) {
        return registered.Run == run && registered.Group.Entry.Controller == controller;
    });
    controller->SettingsActive = true;
    // The groups come back with their bare ids, and RegisterGroup adds the run suffix again.
    // Passing full ids here would append the suffix twice.
    for (const TGroup& group : groups)
        RegisterGroup(group.Id, group.ObjectClass, group.Names, group.Entry, group.OldId);
}

// Empty when there is no settings manager or no run in scope; LeaveRun takes that as nothing to
// do.
QString TChartSettingsGroups::CurrentRun()
{
    ISettingsManager* settings = GetSettingsManager();
    return settings ? settings->GetScopeId(stTestrun).ID1 : QString();
}

// The one way into m_entries. It answers false and registers nothing without a settings manager,
// without a run in scope, or when the scope names another run than the chain the charts are filled
// from. Both ids come by value because the suffix is added to them here.
bool TChartSettingsGroups::RegisterGroup(
    QString id, const QString& objectClass, const std::vector<const char*>& names, const TEntry& entry, QString oldId)
{
    ISettingsManager* settings = GetSettingsManager();
    if (!settings)
        return false;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    if (scopeId.ID1.isEmpty() || !scopeShowsCurrentChain(scopeId))
        return false;
    // Built before the suffixes are added: the group keeps the bare ids, so that it can be parked
    // and registered again later, while the full id serves as the key.
    TGroup group {id, oldId, objectClass, names, entry};
    AddTestRunIdSuffix(id, scopeId);
    if (!oldId.isEmpty())
        AddTestRunIdSuffix(oldId, scopeId);
    // A chart object stands for one group: one it stood for before (of another run, or under another id) lets go.
    if (entry.Axis || entry.Series) {
        // The matches are gathered first and erased afterwards, because erasing inside the loop
        // over m_entries would invalidate its iterator. An entry under the same full id is no
        // match; it is simply overwritten below.
        std::vector<std::pair<QString, QString>> others;
        for (const auto& [full, registered] : m_entries)
            if (full != id
                && ((entry.Axis && registered.Group.Entry.Axis == entry.Axis)
                    || (entry.Series && registered.Group.Entry.Series == entry.Series)))
                others.emplace_back(full, registered.FullOldId);
        for (const auto& [full, fullOld] : others) {
            settings->DetachObject(full, fullOld);
            m_entries.erase(full);
        }
    }
    // A fresh registration replaces a parked group of the same id. Left in place, the parked one
    // would be registered on Resume and put its older chart object over the new one.
    if (const auto parked = m_parked.find(scopeId.ID1); parked != m_parked.end())
        std::erase_if(parked->second, [&group](const TGroup& p) { return p.Id == group.Id; });
    TSettingDescriptions descriptions;
    for (const char* name : names)
        descriptions.push_back({QString::fromLatin1(name), stTestrun, scopeId, true});
    // Stored before the manager is told, so that a callback arriving during RegisterSettingsObj
    // already finds its entry. The group is moved from here and must not be used below.
    m_entries[id] = {scopeId.ID1, oldId, std::move(group)};
    // Callbacks of an object registered before keep working: they look the entry up by id.
    settings->RegisterSettingsObj(
        this, id, objectClass, [this, id](const TSVArray& values) { Restore(id, values); },
        [this, id](TSVArray& values) { Collect(id, values); }, descriptions, oldId);
    return true;
}

// Takes bare ids and completes them with the run now in scope, so it reaches that run's group
// only. Entries of other runs need the search by object in DetachObject.
void TChartSettingsGroups::Detach(const QString& id, const QString& oldId)
{
    ISettingsManager* settings = GetSettingsManager();
    const TIDString scopeId = settings ? settings->GetScopeId(stTestrun) : TIDString();
    if (scopeId.ID1.isEmpty())
        return;
    QString full = id;
    QString fullOld = oldId;
    AddTestRunIdSuffix(full, scopeId);
    if (!fullOld.isEmpty())
        AddTestRunIdSuffix(fullOld, scopeId);
    settings->DetachObject(full, fullOld);
    m_entries.erase(full);
}

void TChartSettingsGroups::DetachObject(const TAxisReference* axis, const TChartSeries* series)
{
    // Counts every change to the charts' axes and series, even when there is nothing to detach.
    // ResumeRun compares the count with the one noted on leaving to tell whether parked axes and
    // series can still be the same objects.
    ++m_chartObjects;
    ISettingsManager* settings = GetSettingsManager();
    if (!settings || (!axis && !series))
        return;
    DetachEntries(*settings, [axis, series](const TRegistered& registered) {
        const TEntry& entry = registered.Group.Entry;
        return (axis && entry.Axis == axis) || (series && entry.Series == series);
    });
}

// Detaches every entry the predicate picks, whatever its run, and returns the groups so that the
// caller can park, re-register or drop them. It leaves m_chartObjects alone, so parking a run does
// not itself make the parked objects look changed.
std::vector<TChartSettingsGroups::TGroup> TChartSettingsGroups::DetachEntries(
    ISettingsManager& settings, const std::function<bool(const TRegistered&)>& picks)
{
    std::vector<TGroup> groups;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!picks(it->second)) {
            ++it;
            continue;
        }
        // Detached before the erase because key and old id live in the entry. Erasing yields the
        // next iterator, so only the branch that keeps an entry steps forward itself.
        settings.DetachObject(it->first, it->second.FullOldId);
        groups.push_back(std::move(it->second.Group));
        it = m_entries.erase(it);
    }
    return groups;
}

void TChartSettingsGroups::LeaveRun(const QString& run)
{
    ISettingsManager* settings = GetSettingsManager();
    if (!settings || run.isEmpty())
        return;
    m_parked[run] = DetachEntries(*settings, [&run](const TRegistered& registered) { return registered.Run == run; });
    // The count at leaving is the yardstick for Resume: noted as 7 and still 7, axes and series
    // are taken up again; grown to 9, they are dropped, while options, comments and legends may
    // still return.
    m_parkedAt[run] = m_chartObjects;
}

void TChartSettingsGroups::ResumeRun(const QString& run)
{
    const auto found = m_parked.find(run);
    if (found == m_parked.end())
        return;
    // Moved out of the map first, since RegisterGroup removes ids from the parked list of the run
    // and would otherwise change the vector this loop walks.
    const std::vector<TGroup> parked = std::move(found->second);
    const bool objectsKept = m_parkedAt[run] == m_chartObjects;
    m_parked.erase(found);
    m_parkedAt.erase(run);
    for (const TGroup& group : parked) {
        const TEntry& entry = group.Entry;
        bool alive = false;
        switch (entry.Kind) {
        case TKind::Options:
        case TKind::Comments:
            alive = IsOurs(entry.Controller);
            break;
        case TKind::Legend:
            alive = !entry.Chart.isNull();
            break;
        case TKind::Axis:
            // Finding the pointer in the controller is not proof enough, because a new axis may
            // have received the address of a deleted one. The unchanged count rules that out.
            alive = objectsKept && LiveAxis(entry);
            break;
        case TKind::Curve:
        case TKind::Surface:
        case TKind::Line:
            // The entry's series pointer tells whether the object still exists; the count adds
            // that no axis or series was registered or removed since the run was left.
            alive = objectsKept && !entry.Series.isNull();
            break;
        }
        // A group that fails its check is dropped for good here and returns only when its chart
        // object is registered anew. RegisterGroup is called directly, so resuming does not raise
        // the count.
        if (alive)
            RegisterGroup(group.Id, group.ObjectClass, group.Names, entry, group.OldId);
    }
}

void TChartSettingsGroups::RegisterOptions(
    TOptions options, TCurveController* controller, const QString& id, const QString& objectClass)
{
    if (!controller)
        return;
    TEntry entry;
    entry.Kind = TKind::Options;
    entry.Options = options;
    entry.Controller = controller;
    entry.Chart = chartOf(controller);
    std::vector<const char*> names;
    // These names are what the settings manager is told the group contains. Standards and enzyme
    // options share the last list, and the callbacks handle all three kinds with the same code.
    if (options == TOptions::Signal)
        names = {"Title", "ShowRanges", "ZoomActive", "3DView", "ShowInjections"};
    else if (options == TOptions::Spectrum)
        names = {"Title", "ZoomVal3D", "Elevation", "Rotation", "Show3D"};
    else
        names = {"Title", "ShowErrorBars"};
    RegisterGroup(id, objectClass, names, entry);
}

void TChartSettingsGroups::RegisterCommentSettings(ICurvePlotController* controller)
{
    TCurveController* owner = curveController(controller);
    TChart* chart = chartOf(owner);
    if (!chart)
        return;
    TEntry entry;
    entry.Kind = TKind::Comments;
    entry.Controller = owner;
    // The chart's object name is the group id, so it has to be set and different for each chart
    // before comments are registered.
    RegisterGroup(chart->objectName(), QStringLiteral("ChartController"), {"Comments"}, entry);
}

// Finds the controller by its chart's object name; should two charts carry the same name, the
// first in the order signal, spectrum, standards, enzyme wins.
TCurveController* TChartSettingsGroups::ChartOwner(const QString& chartName) const
{
    std::vector<TCurveController*> all {m_signal, m_spectrum, m_standards};
    all.insert(all.end(), m_enzyme.begin(), m_enzyme.end());
    for (TCurveController* controller : all)
        if (TChart* chart = chartOf(controller); chart && chart->objectName() == chartName)
            return controller;
    return nullptr;
}

// Compares pointers without reading the controller, so it can be asked about one kept in an entry
// before that is used. Nil is not ours.
bool TChartSettingsGroups::IsOurs(const TCurveController* controller) const
{
    return controller
        && (controller == m_signal || controller == m_spectrum || controller == m_standards
            || std::find(m_enzyme.begin(), m_enzyme.end(), controller) != m_enzyme.end());
}

void TChartSettingsGroups::RegisterLegendSettings(const QString& chartName, const QString& legendName)
{
    TCurveController* owner = ChartOwner(chartName);
    if (!owner)
        return;
    TEntry entry;
    entry.Kind = TKind::Legend;
    // No controller is entered, so the legend's values are collected and restored whether or not
    // SettingsActive is on; the chart and its legend only have to exist.
    entry.Chart = chartOf(owner);
    RegisterGroup(
        legendName, QStringLiteral("ChartLegend"), {"Top", "Left", "Alignment", "CustomPosition", "Visible"}, entry);
}

void TChartSettingsGroups::UnregisterLegend(const QString& legendName)
{
    Detach(legendName, QString());
}

void TChartSettingsGroups::RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber)
{
    ++m_chartObjects;
    if (!line)
        return;
    // Only the series and its tag matter here, with no controller and hence no flag to check. Line
    // number 2 is registered as "ChromaticLine2".
    TEntry entry;
    entry.Kind = TKind::Line;
    entry.Series = line;
    RegisterGroup(
        QStringLiteral("ChromaticLine") + QString::number(lineNumber), QStringLiteral("ChromaticLine"), {"Tag"}, entry);
}

void TChartSettingsGroups::UnregisterChromaticLine(int32_t lineNumber)
{
    ++m_chartObjects;
    Detach(QStringLiteral("ChromaticLine") + QString::number(lineNumber), QString());
}

void TChartSettingsGroups::RemoveChromaticLineSettings(int32_t lineNumber)
{
    if (m_registry)
        m_registry->RemoveChromaticLineSettings(lineNumber);
}

// Needs a non-nil axis, which its callers check. An axis whose controller is not a
// TCurveController is registered with nil, and LiveAxis then keeps its values from being read or
// written.
void TChartSettingsGroups::RegisterAxis(TAxisReference* axis, const QString& id, const QString& objectClass)
{
    ++m_chartObjects;
    TEntry entry;
    entry.Kind = TKind::Axis;
    entry.Axis = axis;
    entry.Controller = dynamic_cast<TCurveController*>(axis->Controller);
    RegisterGroup(id, objectClass,
        {"Title", "Visible", "Position", "Increment", "Logarithmic", "Autoscale", "AutoscaleMaximum",
            "AutoscaleMinimum", "MaxVal", "MinVal", "Color", "FormatUserDef", "FormatNumDigits", "FormatType",
            "FormatFixDigits"},
        entry, id);
}

void TChartSettingsGroups::RegisterSignalAxis(TAxisReference* axis, bool horizontal)
{
    if (axis && axis->Axis) {
        const QString prefix = QStringLiteral("SignalCurve");
        RegisterAxis(axis, BandAxisId(prefix, keyOf(axis), horizontal), BandAxisClass(prefix, keyOf(axis), horizontal));
    }
}

void TChartSettingsGroups::RegisterSpectrumAxis(TAxisReference* axis, bool horizontal)
{
    if (axis && axis->Axis) {
        const QString prefix = QStringLiteral("SpectrumCurve");
        RegisterAxis(axis, BandAxisId(prefix, keyOf(axis), horizontal), BandAxisClass(prefix, keyOf(axis), horizontal));
    }
}

void TChartSettingsGroups::RegisterStandardsAxis(TAxisReference* axis, bool horizontal)
{
    // Runs before the registration so that the flag is already on when the new axis asks for its
    // stored values.
    FollowChain();
    if (axis && axis->Axis) {
        const QString id = GroupAxisId(QStringLiteral("StandardsCurve"), keyOf(axis), horizontal, QString());
        RegisterAxis(axis, id, id + QStringLiteral("Axis"));
    }
}

void TChartSettingsGroups::RegisterSaturationAxis(TAxisReference* axis, bool horizontal, const QString& groupText)
{
    FollowChain();
    if (axis && axis->Axis) {
        // The group text goes into the id and, through it, into the class name as well, whereas
        // the standards axes pass an empty text.
        const QString id = GroupAxisId(QStringLiteral("SaturationCurve"), keyOf(axis), horizontal, groupText);
        RegisterAxis(axis, id, id + QStringLiteral("Axis"));
    }
}

void TChartSettingsGroups::UnregisterAxis(TAxisReference* axis, bool horizontal, const QString& prefix)
{
    if (axis && axis->Axis) {
        const QString id = BandAxisId(prefix, keyOf(axis), horizontal);
        Detach(id, id);
    }
    // The id above comes from the axis as it is now. If its position, number format or unit
    // changed since registration, that id misses the entry, and the search by pointer still finds
    // it.
    DetachObject(axis, nullptr);
}

void TChartSettingsGroups::UnregisterGroupAxis(
    TAxisReference* axis, bool horizontal, const QString& groupText, const QString& prefix)
{
    if (axis && axis->Axis) {
        const QString id = GroupAxisId(prefix, keyOf(axis), horizontal, groupText);
        Detach(id, id);
    }
    DetachObject(axis, nullptr);
}

// Common path of all series. The ids are made from the title at this moment, so the series should
// have its title before it comes here. A group of nullopt means a series without groups, as for
// signal and spectrum, and is distinct from an empty group text.
void TChartSettingsGroups::RegisterSeries(TChartSeries* series, TKind kind, TCurveController* controller,
    const QString& objectClass, const QString& id, const std::optional<QString>& group)
{
    ++m_chartObjects;
    if (!series)
        return;
    TEntry entry;
    entry.Kind = kind;
    entry.Series = series;
    entry.Controller = controller;
    const TSeriesIds ids = SeriesGroupIds(id, series->Title(), group);
    // Surfaces have their own value names, with two end colours in place of points, and a fixed
    // class, so objectClass is not used in this branch.
    if (kind == TKind::Surface)
        RegisterGroup(ids.Id, QStringLiteral("SpectrumSurface"),
            {"PenVisible", "PenStyle", "StartColor", "EndColor", "UseRangeColors", "LegendEntry"}, entry, ids.OldId);
    else
        RegisterGroup(ids.Id, objectClass,
            {"LineVisible", "LineStyle", "PointsVisible", "PointShape", "Color", "LegendEntry"}, entry, ids.OldId);
}

void TChartSettingsGroups::RegisterSignalSeries(TChartSeries* series, const QString& id)
{
    RegisterSeries(series, TKind::Curve, m_signal, QStringLiteral("SignalCurve"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterSpectrumSeries(TChartSeries* series, const QString& id)
{
    RegisterSeries(series, TKind::Curve, m_spectrum, QStringLiteral("SpectrumCurve"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterSurfaceSettings(TChartSeries* series, const QString& id)
{
    RegisterSeries(series, TKind::Surface, m_spectrum, QStringLiteral("SpectrumSurface"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterStandardsSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    FollowChain();
    RegisterSeries(series, TKind::Curve, m_standards, QStringLiteral("StandardsCurve"), name, groupText);
}

void TChartSettingsGroups::RegisterSaturationSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    FollowChain();
    // Enzyme-kinetic curves follow the standard curve controller's flag and colour handling.
    RegisterSeries(series, TKind::Curve, m_standards, QStringLiteral("SaturationCurve"), name, groupText);
}

void TChartSettingsGroups::UnregisterSeries(
    TChartSeries* series, const QString& id, const std::optional<QString>& group)
{
    if (!series) {
        // With no series DetachObject is not reached, so the change is counted here instead.
        ++m_chartObjects;
        return;
    }
    const TSeriesIds ids = SeriesGroupIds(id, series->Title(), group);
    Detach(ids.Id, ids.OldId);
    // Catches a series whose title changed after registration, since the ids above are built from
    // the present title.
    DetachObject(nullptr, series);
}

void TChartSettingsGroups::UnregisterSeries(TChartSeries* series, const QString& id)
{
    UnregisterSeries(series, id, std::nullopt);
}

void TChartSettingsGroups::UnregisterGroupSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    UnregisterSeries(series, name, groupText);
}

// ---- callbacks

TAxisReference* TChartSettingsGroups::LiveAxis(const TEntry& entry) const
{
    // The order matters: the controller must be known as one of ours before axisOf reads its axes,
    // and the axis must be found there before its Axis member is read.
    if (!IsOurs(entry.Controller))
        return nullptr;
    TAxisReference* axis = axisOf(entry.Controller, entry.Axis);
    return axis && axis->Axis ? axis : nullptr;
}

// Fills values from the chart object behind the id. When the entry is gone, the object deleted or
// a required flag off, values stays as it was handed in.
void TChartSettingsGroups::Collect(const QString& id, TSVArray& values)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    const TEntry& entry = found->second.Group.Entry;
    switch (entry.Kind) {
    case TKind::Options:
        // The chart supplies only its title here; the form host is passed along for the other
        // options.
        if (entry.Controller && entry.Controller->SettingsActive)
            CollectChartOptionValues(titleLine(entry.Chart), GetKivoFormHost(), values);
        return;
    case TKind::Legend:
        if (entry.Chart && entry.Chart->Legend())
            CollectLegendValues(TPlotLegendValues(*entry.Chart->Legend()), values);
        return;
    case TKind::Comments:
        if (IsOurs(entry.Controller) && entry.Controller->SettingsActive)
            CollectCommentValues(TPlotCommentValues(*entry.Controller), values);
        return;
    case TKind::Axis:
        // A live axis implies a controller that is ours and not nil, so its flag can be read
        // without another test.
        if (TAxisReference* axis = LiveAxis(entry); axis && entry.Controller->SettingsActive) {
            TPlotAxisValues axisValues(*axis);
            CollectAxisValues(axisValues, values);
        }
        return;
    case TKind::Curve:
        // The cast also gives nil once the series has been deleted, so no separate test is needed.
        if (auto* line = qobject_cast<TLineSeries*>(entry.Series.data());
            line && entry.Controller && entry.Controller->SettingsActive)
            CollectLineValues(TPlotLineValues(*line), values);
        return;
    case TKind::Surface:
        if (auto* surface = qobject_cast<TSurfaceSeries*>(entry.Series.data()))
            CollectSurfaceValues(TPlotSurfaceValues(*surface), values);
        return;
    case TKind::Line:
        if (entry.Series)
            CollectWavelengthLineValues(entry.Series->Tag, values);
        return;
    }
}

void TChartSettingsGroups::Restore(const QString& id, const TSVArray& given)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    // A value never collected nor stored says nothing: applied, it would read as false or 0.
    TSVArray values;
    for (const TSettingValue& v : given)
        if (v.Value.isValid())
            values.push_back(v);
    // A copy, where Collect takes a reference: applying values acts on the chart, and should that
    // lead back into registering or detaching, m_entries changes while this entry is still in use.
    const TEntry entry = found->second.Group.Entry;
    switch (entry.Kind) {
    case TKind::Options:
        if (entry.Controller && entry.Controller->SettingsActive)
            RestoreChartOptionValues(
                values, [chart = entry.Chart](const QString& title) { setTitleLine(chart, title); }, GetKivoFormHost());
        return;
    case TKind::Legend:
        if (entry.Chart && entry.Chart->Legend()) {
            TPlotLegendValues legend(*entry.Chart->Legend());
            RestoreLegendValues(legend, values);
        }
        return;
    case TKind::Comments:
        if (IsOurs(entry.Controller) && entry.Controller->SettingsActive) {
            TPlotCommentValues comments(*entry.Controller);
            RestoreCommentValues(comments, values);
        }
        return;
    case TKind::Axis:
        if (TAxisReference* axis = LiveAxis(entry); axis && entry.Controller->SettingsActive) {
            TPlotAxisValues axisValues(*axis);
            RestoreAxisValues(axisValues, values);
        }
        return;
    case TKind::Curve:
        // The controller hears of a possible colour change only after the values are in and only
        // if ApplyLineSeriesSettings reports true, so a series that is not a line series causes no
        // call.
        if (entry.Series && IsOurs(entry.Controller) && entry.Controller->SettingsActive
            && ApplyLineSeriesSettings(entry.Series, values))
            entry.Controller->SeriesColorChanged(entry.Series);
        return;
    case TKind::Surface:
        if (auto* surface = qobject_cast<TSurfaceSeries*>(entry.Series.data())) {
            TPlotSurfaceValues surfaceValues(*surface);
            RestoreSurfaceValues(surfaceValues, values);
        }
        return;
    case TKind::Line:
        // Without a usable tag among the values the line keeps the one it has.
        if (entry.Series)
            if (const std::optional<int32_t> tag = RestoredWavelengthLineTag(values))
                entry.Series->Tag = *tag;
        return;
    }
}

} // namespace kivo
