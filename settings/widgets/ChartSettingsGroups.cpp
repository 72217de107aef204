#include "settings/widgets/ChartSettingsGroups.h"

#include "settings/ChartSettingsForms.h"
#include "settings/KivoFormHost.h"
#include "settings/SettingsTextForms.h"

#include "charts/CurvesSettingsState.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/SurfaceSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/SettingsManager.h"
#include "core/StringUtils.h"
#include "core/widgets/HintForms.h"
#include "engine/ProcessChain.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

const char* const kEnzymeChartNames[]
    = {"Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf"};
const char* const kEnzymeLegends[] = {"MM", "LB", "EH", "S", "HW"};

bool named(const TSettingValue& v, const char* name)
{
    return v.Name == QLatin1String(name);
}

TCurveController* curveController(IChartCurveController* controller)
{
    return dynamic_cast<TCurveController*>(controller);
}

TChart* chartOf(TCurveController* controller)
{
    return controller ? controller->GetChart() : nullptr;
}

QString titleLine(const TChart* chart)
{
    const QStringList lines = chart ? chart->TitleLines() : QStringList();
    return lines.isEmpty() ? QString() : lines.first();
}

void setTitleLine(TChart* chart, const QString& value)
{
    if (!chart)
        return;
    chart->SetTitleLines(value.trimmed().isEmpty() ? QStringList() : QStringList {value});
}

// The collected form of a series title: both end characters blanked, trimmed.
TAxisReference* axisOf(TCurveController* controller, const TAxisReference* axis)
{
    if (!controller || !axis)
        return nullptr;
    if (controller->XAxis.get() == axis || controller->GetDepthAxisReference() == axis)
        return const_cast<TAxisReference*>(axis);
    const auto& axes = controller->Axes;
    return std::find(axes.begin(), axes.end(), axis) != axes.end() ? const_cast<TAxisReference*>(axis) : nullptr;
}

TChartAxisKey keyOf(const TAxisReference* axis)
{
    return {axis->Position, axis->NumberFormat.ValueClass, axis->UnitText};
}

void collectAxis(TAxisReference* axisRef, TSVArray& values)
{
    TChartAxis* axis = axisRef->Axis;
    if (TChart* chart = axis->Chart(); chart && chart->Zoomed() && axisRef->Controller)
        axisRef->Controller->ResetZoom();
    double minimum = 0;
    double maximum = 0;
    GetAxisRange(axis, minimum, maximum);
    const TAxisScale& scale = axis->ScaleSettings();
    const TNumberFormatRec& format = axisRef->NumberFormat;
    for (TSettingValue& v : values) {
        if (named(v, "Title"))
            v.Value = axis->Title();
        else if (named(v, "Visible"))
            v.Value = axis->Visible();
        else if (named(v, "Position"))
            v.Value = QVariant::fromValue<quint8>(axisRef->Position);
        else if (named(v, "Increment"))
            v.Value = axisRef->AutoIncrement ? QVariant::fromValue<quint8>(0) : QVariant(axis->DesiredIncrement());
        else if (named(v, "Logarithmic"))
            v.Value = scale.Logarithmic;
        else if (named(v, "Autoscale"))
            v.Value = scale.Automatic;
        else if (named(v, "AutoscaleMaximum"))
            v.Value = scale.AutomaticMaximum;
        else if (named(v, "AutoscaleMinimum"))
            v.Value = scale.AutomaticMinimum;
        else if (named(v, "MaxVal"))
            v.Value = maximum;
        else if (named(v, "MinVal"))
            v.Value = minimum;
        else if (named(v, "FormatUserDef"))
            v.Value = format.Explicit;
        else if (named(v, "FormatNumDigits"))
            v.Value = format.Digits;
        else if (named(v, "FormatType"))
            v.Value = NumberFormatName(format.Format);
        else if (named(v, "FormatFixDigits"))
            v.Value = format.Fixed;
        // "Color" keeps what the manager holds.
    }
}

// The five steps of an axis restore; the changed flag goes to the controller as its from-dialog flag.
void restoreAxis(TAxisReference* axisRef, const TSVArray& values)
{
    TChartAxis* axis = axisRef->Axis;
    double minimum = 0;
    double maximum = 0;
    GetAxisRange(axis, minimum, maximum);
    bool changed = false;
    TNumberFormatRec& format = axisRef->NumberFormat;
    for (const TSettingValue& v : values) {
        const TAxisScale& scale = axis->ScaleSettings();
        if (named(v, "Title")) {
            axis->SetTitle(StoredString(v, axis->Title()));
        } else if (named(v, "Visible")) {
            axis->SetVisible(StoredBool(v, true));
        } else if (named(v, "Position")) {
            axisRef->Position = uint8_t(StoredInt(v, 0));
        } else if (named(v, "Increment")) {
            const double increment = StoredDouble(v, 0);
            axisRef->AutoIncrement = increment == 0;
            axis->SetDesiredIncrement(increment);
        } else if (named(v, "Logarithmic")) {
            const bool log = StoredBool(v, false);
            if (log != scale.Logarithmic) {
                axis->SetLogarithmic(log);
                changed = true;
            }
        } else if (named(v, "Autoscale")) {
            axis->SetAutomatic(StoredBool(v, false));
        } else if (named(v, "AutoscaleMaximum")) {
            axis->SetAutomaticMaximum(StoredBool(v, true));
        } else if (named(v, "AutoscaleMinimum")) {
            axis->SetAutomaticMinimum(StoredBool(v, false));
        } else if (named(v, "MaxVal")) {
            if (!scale.Automatic && !scale.AutomaticMaximum)
                maximum = StoredDouble(v, 10000);
        } else if (named(v, "MinVal")) {
            if (!scale.Automatic && !scale.AutomaticMinimum)
                minimum = StoredDouble(v, 0);
        } else if (named(v, "FormatUserDef")) {
            format.Explicit = StoredBool(v, false);
        } else if (named(v, "FormatNumDigits")) {
            format.Digits = StoredInt(v, 0);
        } else if (named(v, "FormatType")) {
            format.Format = NumberFormatFromName(StoredString(v, QStringLiteral("tnGeneral")));
        } else if (named(v, "FormatFixDigits")) {
            format.Fixed = StoredBool(v, false);
        }
    }
    const TAxisScale remembered = axis->ScaleSettings();
    if (std::isfinite(minimum) && std::isfinite(maximum))
        axis->SetMinMax(minimum, maximum);
    axis->SetAutomatic(remembered.Automatic);
    if (!remembered.Automatic) {
        if (remembered.Logarithmic && remembered.AutomaticMaximum) {
            axis->SetAutomatic(true);
            changed = true;
        } else {
            axis->SetAutomaticMinimum(remembered.AutomaticMinimum);
            axis->SetAutomaticMaximum(remembered.AutomaticMaximum);
        }
    }
    TAxisReference* applied = axisRef;
    if (axisRef->Controller)
        axisRef->Controller->ApplyAxisSettings(applied, changed);
}

void collectLineSeries(const TLineSeries* series, TSVArray& values)
{
    const TSeriesPen& pen = series->LinePen();
    for (TSettingValue& v : values) {
        if (named(v, "LineVisible"))
            v.Value = pen.Visible;
        else if (named(v, "LineStyle") && pen.Visible)
            v.Value = QVariant::fromValue<quint8>(uint8_t(pen.Style));
        else if (named(v, "PointsVisible"))
            v.Value = series->PointerVisible();
        else if (named(v, "PointShape") && series->PointerVisible())
            v.Value = QVariant::fromValue<quint8>(uint8_t(series->PointerStyle()));
        else if (named(v, "Color"))
            v.Value = int32_t(series->SeriesColor());
        else if (named(v, "LegendEntry"))
            v.Value = LegendEditText(series->Title());
    }
}

void collectSurface(const TSurfaceSeries* series, TSVArray& values)
{
    const TSeriesPen& pen = series->LinePen();
    for (TSettingValue& v : values) {
        if (named(v, "PenVisible"))
            v.Value = pen.Visible;
        else if (named(v, "PenStyle"))
            v.Value = QVariant::fromValue<quint8>(uint8_t(pen.Style));
        else if (named(v, "StartColor"))
            v.Value = int32_t(series->StartColor());
        else if (named(v, "EndColor"))
            v.Value = int32_t(series->EndColor());
        else if (named(v, "UseRangeColors"))
            v.Value = true; // the surface always draws its colour range
        else if (named(v, "LegendEntry"))
            v.Value = LegendEditText(series->Title());
    }
}

void restoreSurface(TSurfaceSeries* series, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        TSeriesPen pen = series->LinePen();
        if (named(v, "PenVisible")) {
            pen.Visible = StoredBool(v, true);
            series->SetLinePen(pen);
        } else if (named(v, "PenStyle")) {
            pen.Style = StoredPenStyle(StoredInt(v, pen.Style), pen.Style);
            series->SetLinePen(pen);
        } else if (named(v, "StartColor")) {
            const auto color = quint32(StoredInt(v, int32_t(series->StartColor())));
            if (color != series->StartColor()) {
                series->SetStartColor(color);
                series->SetSeriesColor(color);
            }
        } else if (named(v, "EndColor")) {
            const auto color = quint32(StoredInt(v, int32_t(series->EndColor())));
            if (color != series->EndColor())
                series->SetEndColor(color);
        } else if (named(v, "LegendEntry")) {
            series->SetTitle(LegendTitle(series->Title(), StoredString(v, LegendEditText(series->Title()))));
        }
    }
}

void collectLegend(const TChartLegend* legend, TSVArray& values)
{
    for (TSettingValue& v : values) {
        if (named(v, "Top"))
            v.Value = legend->Top();
        else if (named(v, "Left"))
            v.Value = legend->Left();
        else if (named(v, "Alignment"))
            v.Value = QVariant::fromValue<quint8>(uint8_t(legend->Alignment()));
        else if (named(v, "CustomPosition"))
            v.Value = legend->CustomPosition();
        else if (named(v, "Visible"))
            v.Value = legend->Visible();
    }
}

void restoreLegend(TChartLegend* legend, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        if (named(v, "Top"))
            legend->SetPosition(legend->Left(), StoredInt(v, 0));
        else if (named(v, "Left"))
            legend->SetPosition(StoredInt(v, 0), legend->Top());
        else if (named(v, "Alignment"))
            legend->SetAlignment(TLegendAlignment(StoredLegendAlignment(StoredInt(v, 0), 0)));
        else if (named(v, "CustomPosition"))
            legend->SetCustomPosition(StoredBool(v, true));
        else if (named(v, "Visible"))
            legend->SetVisible(StoredBool(v, true));
    }
}

void collectComments(const TCurveController* controller, TSVArray& values)
{
    std::vector<TChartCommentEntry> comments;
    for (int32_t i = 0; i < controller->GetCommentCount(); ++i)
        if (const TFixableComment* comment = controller->GetComment(i))
            comments.push_back({comment->XValue(), comment->YValue(), comment->Memo()->toPlainText()});
    for (TSettingValue& v : values)
        if (named(v, "Comments"))
            v.Value = ChartCommentsText(comments);
}

void restoreComments(TCurveController* controller, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        if (!named(v, "Comments"))
            continue;
        for (const TChartCommentEntry& entry : ReadChartCommentsText(StoredString(v, QString()))) {
            // A blank text would open an editor while the run loads.
            if (controller->GetCommentCount() < MaxRestoredChartComments && !entry.Text.trimmed().isEmpty())
                controller->AddComment(entry.Text, entry.X, entry.Y);
        }
    }
}

} // namespace

bool TChartSettingsGroups::ApplyLineSeriesSettings(TChartSeries* series, const TSVArray& values)
{
    auto* line = qobject_cast<TLineSeries*>(series);
    if (!line)
        return false;
    // The chart layer's pens fire no change handler, so nothing is detached while the values go in.
    bool colorChanged = false;
    for (const TSettingValue& v : values) {
        TSeriesPen pen = line->LinePen();
        if (named(v, "LineVisible")) {
            const bool visible = StoredBool(v, true);
            if (visible != pen.Visible) {
                pen.Visible = visible;
                line->SetLinePen(pen);
            }
        } else if (named(v, "LineStyle")) {
            pen.Style = StoredPenStyle(StoredInt(v, pen.Style), pen.Style);
            line->SetLinePen(pen);
        } else if (named(v, "PointsVisible")) {
            line->SetPointerVisible(StoredBool(v, true));
        } else if (named(v, "PointShape")) {
            line->SetPointerStyle(StoredPointShape(StoredInt(v, line->PointerStyle()), line->PointerStyle()));
        } else if (named(v, "Color")) {
            const auto color = quint32(StoredInt(v, int32_t(line->SeriesColor())));
            if (color != line->SeriesColor()) {
                line->SetSeriesColor(color);
                colorChanged = true;
            }
        } else if (named(v, "LegendEntry")) {
            line->SetTitle(LegendTitle(line->Title(), StoredString(v, LegendEditText(line->Title()))));
        }
    }
    return colorChanged;
}

TChartSettingsGroups::TChartSettingsGroups(const TChartSettingsCharts& charts)
    : m_signal(curveController(charts.Signal))
    , m_spectrum(curveController(charts.Spectrum))
    , m_standards(curveController(charts.Standards))
    , m_registry(GetKivoMainFormSettings())
    , m_install(ChartSettingsRegistryInstance(), this)
{
    for (ISaturationCurveController* enzyme : charts.Enzyme)
        m_enzyme.push_back(curveController(enzyme));
    RegisterValidObject(this);
    if (m_registry) {
        m_registry->SetChartSettingsHook(
            [this](TChartSettingsStep step, const TChartSettingsContext& context) { RunStep(step, context); });
        m_registry->SetSpectrumChartActive([this] { return m_spectrum && m_spectrum->SettingsActive; });
    }
}

TChartSettingsGroups::~TChartSettingsGroups()
{
    UnregisterValidObject(this);
    if (m_registry && GetKivoMainFormSettings() == m_registry) {
        m_registry->SetChartSettingsHook({});
        m_registry->SetSpectrumChartActive({});
    }
}

void TChartSettingsGroups::RunStep(TChartSettingsStep step, const TChartSettingsContext& context)
{
    if (step == TChartSettingsStep::Comments) {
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
    if (m_standards)
        m_standards->SettingsActive = chain && chain->FindStandardsProcesses(false, false, nullptr);
    for (size_t i = 0; i < m_enzyme.size(); ++i)
        if (m_enzyme[i])
            m_enzyme[i]->SettingsActive = chain && chain->FindEnzymKinProcesses(TEnzymEquations(i), nullptr);
    RegisterCommentSettings(m_standards);
    for (TCurveController* enzyme : m_enzyme)
        RegisterCommentSettings(enzyme);

    registerOptions(
        TOptions::Signal, m_signal, QStringLiteral("TSignalCurveController"), QStringLiteral("SignalCurveController"));
    if (TChart* chart = chartOf(m_signal))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("SignalCurveLegend"));
    registerOptions(TOptions::Spectrum, m_spectrum, QStringLiteral("TSpectrumCurveController"),
        QStringLiteral("SpectrumCurveController"));
    if (TChart* chart = chartOf(m_spectrum))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("SpectrumCurveLegend"));
    registerOptions(TOptions::Standards, m_standards, QStringLiteral("TStandardsCurveController"),
        QStringLiteral("StandardsCurveController"));
    if (TChart* chart = chartOf(m_standards))
        RegisterLegendSettings(chart->objectName(), QStringLiteral("StandardsCurveLegend"));
    for (size_t i = 0; i < m_enzyme.size() && i < std::size(kEnzymeChartNames); ++i) {
        // All six act on the standard curve chart, as its own group does.
        registerOptions(TOptions::Standards, m_standards,
            QStringLiteral("TSaturationCurveController") + QLatin1String(kEnzymeChartNames[i]),
            QStringLiteral("SaturationCurveController"));
        if (TChart* chart = chartOf(m_enzyme[i]))
            RegisterLegendSettings(
                chart->objectName(), QStringLiteral("SaturationCurveLegend") + QLatin1String(kEnzymeLegends[i]));
    }
}

// ---- registration

bool TChartSettingsGroups::registerGroup(
    QString id, const QString& objectClass, const std::vector<const char*>& names, const TEntry& entry, QString oldId)
{
    ISettingsManager* settings = GetSettingsManager();
    if (!settings)
        return false;
    const TIDString scopeId = settings->GetScopeId(stTestrun);
    if (scopeId.ID1.isEmpty())
        return false;
    AddTestRunIdSuffix(id, scopeId);
    if (!oldId.isEmpty())
        AddTestRunIdSuffix(oldId, scopeId);
    TSettingDescriptions descriptions;
    for (const char* name : names)
        descriptions.push_back({QString::fromLatin1(name), stTestrun, scopeId, true});
    m_entries[id] = entry;
    // Callbacks of an object registered before keep working: they look the entry up by id.
    settings->RegisterSettingsObj(
        this, id, objectClass, [this, id](const TSVArray& values) { restore(id, values); },
        [this, id](TSVArray& values) { collect(id, values); }, descriptions, oldId);
    return true;
}

void TChartSettingsGroups::detach(const QString& id, const QString& oldId)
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

void TChartSettingsGroups::registerOptions(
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
    if (options == TOptions::Signal)
        names = {"Title", "ShowRanges", "ZoomActive", "3DView", "ShowInjections"};
    else if (options == TOptions::Spectrum)
        names = {"Title", "ZoomVal3D", "Elevation", "Rotation", "Show3D"};
    else
        names = {"Title", "ShowErrorBars"};
    registerGroup(id, objectClass, names, entry);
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
    registerGroup(chart->objectName(), QStringLiteral("ChartController"), {"Comments"}, entry);
}

TCurveController* TChartSettingsGroups::chartOwner(const QString& chartName) const
{
    std::vector<TCurveController*> all {m_signal, m_spectrum, m_standards};
    all.insert(all.end(), m_enzyme.begin(), m_enzyme.end());
    for (TCurveController* controller : all)
        if (TChart* chart = chartOf(controller); chart && chart->objectName() == chartName)
            return controller;
    return nullptr;
}

bool TChartSettingsGroups::isOurs(const TCurveController* controller) const
{
    return controller
        && (controller == m_signal || controller == m_spectrum || controller == m_standards
            || std::find(m_enzyme.begin(), m_enzyme.end(), controller) != m_enzyme.end());
}

void TChartSettingsGroups::RegisterLegendSettings(const QString& chartName, const QString& legendName)
{
    TCurveController* owner = chartOwner(chartName);
    if (!owner)
        return;
    TEntry entry;
    entry.Kind = TKind::Legend;
    entry.Chart = chartOf(owner);
    registerGroup(
        legendName, QStringLiteral("ChartLegend"), {"Top", "Left", "Alignment", "CustomPosition", "Visible"}, entry);
}

void TChartSettingsGroups::UnregisterLegend(const QString& legendName)
{
    detach(legendName, QString());
}

void TChartSettingsGroups::RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber)
{
    if (!line)
        return;
    TEntry entry;
    entry.Kind = TKind::Line;
    entry.Series = line;
    registerGroup(
        QStringLiteral("ChromaticLine") + QString::number(lineNumber), QStringLiteral("ChromaticLine"), {"Tag"}, entry);
}

void TChartSettingsGroups::UnregisterChromaticLine(int32_t lineNumber)
{
    detach(QStringLiteral("ChromaticLine") + QString::number(lineNumber), QString());
}

void TChartSettingsGroups::RemoveChromaticLineSettings(int32_t lineNumber)
{
    if (m_registry)
        m_registry->RemoveChromaticLineSettings(lineNumber);
}

void TChartSettingsGroups::registerAxis(TAxisReference* axis, const QString& id, const QString& objectClass)
{
    TEntry entry;
    entry.Kind = TKind::Axis;
    entry.Axis = axis;
    entry.Controller = dynamic_cast<TCurveController*>(axis->Controller);
    registerGroup(id, objectClass,
        {"Title", "Visible", "Position", "Increment", "Logarithmic", "Autoscale", "AutoscaleMaximum",
            "AutoscaleMinimum", "MaxVal", "MinVal", "Color", "FormatUserDef", "FormatNumDigits", "FormatType",
            "FormatFixDigits"},
        entry, id);
}

void TChartSettingsGroups::RegisterSignalAxis(TAxisReference* axis, bool horizontal)
{
    if (axis && axis->Axis) {
        const QString prefix = QStringLiteral("SignalCurve");
        registerAxis(axis, BandAxisId(prefix, keyOf(axis), horizontal), BandAxisClass(prefix, keyOf(axis), horizontal));
    }
}

void TChartSettingsGroups::RegisterSpectrumAxis(TAxisReference* axis, bool horizontal)
{
    if (axis && axis->Axis) {
        const QString prefix = QStringLiteral("SpectrumCurve");
        registerAxis(axis, BandAxisId(prefix, keyOf(axis), horizontal), BandAxisClass(prefix, keyOf(axis), horizontal));
    }
}

void TChartSettingsGroups::RegisterStandardsAxis(TAxisReference* axis, bool horizontal)
{
    if (axis && axis->Axis) {
        const QString id = GroupAxisId(QStringLiteral("StandardsCurve"), keyOf(axis), horizontal, QString());
        registerAxis(axis, id, id + QStringLiteral("Axis"));
    }
}

void TChartSettingsGroups::RegisterSaturationAxis(TAxisReference* axis, bool horizontal, const QString& groupText)
{
    if (axis && axis->Axis) {
        const QString id = GroupAxisId(QStringLiteral("SaturationCurve"), keyOf(axis), horizontal, groupText);
        registerAxis(axis, id, id + QStringLiteral("Axis"));
    }
}

void TChartSettingsGroups::UnregisterAxis(TAxisReference* axis, bool horizontal, const QString& prefix)
{
    if (axis && axis->Axis) {
        const QString id = BandAxisId(prefix, keyOf(axis), horizontal);
        detach(id, id);
    }
}

void TChartSettingsGroups::UnregisterGroupAxis(
    TAxisReference* axis, bool horizontal, const QString& groupText, const QString& prefix)
{
    if (axis && axis->Axis) {
        const QString id = GroupAxisId(prefix, keyOf(axis), horizontal, groupText);
        detach(id, id);
    }
}

void TChartSettingsGroups::registerSeries(TChartSeries* series, TKind kind, TCurveController* controller,
    const QString& objectClass, const QString& id, const std::optional<QString>& group)
{
    if (!series)
        return;
    TEntry entry;
    entry.Kind = kind;
    entry.Series = series;
    entry.Controller = controller;
    const TSeriesIds ids = SeriesGroupIds(id, series->Title(), group);
    if (kind == TKind::Surface)
        registerGroup(ids.Id, QStringLiteral("SpectrumSurface"),
            {"PenVisible", "PenStyle", "StartColor", "EndColor", "UseRangeColors", "LegendEntry"}, entry, ids.OldId);
    else
        registerGroup(ids.Id, objectClass,
            {"LineVisible", "LineStyle", "PointsVisible", "PointShape", "Color", "LegendEntry"}, entry, ids.OldId);
}

void TChartSettingsGroups::RegisterSignalSeries(TChartSeries* series, const QString& id)
{
    registerSeries(series, TKind::Curve, m_signal, QStringLiteral("SignalCurve"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterSpectrumSeries(TChartSeries* series, const QString& id)
{
    registerSeries(series, TKind::Curve, m_spectrum, QStringLiteral("SpectrumCurve"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterSurfaceSettings(TChartSeries* series, const QString& id)
{
    registerSeries(series, TKind::Surface, m_spectrum, QStringLiteral("SpectrumSurface"), id, std::nullopt);
}

void TChartSettingsGroups::RegisterStandardsSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    registerSeries(series, TKind::Curve, m_standards, QStringLiteral("StandardsCurve"), name, groupText);
}

void TChartSettingsGroups::RegisterSaturationSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    // Enzyme-kinetic curves follow the standard curve controller's flag and colour handling.
    registerSeries(series, TKind::Curve, m_standards, QStringLiteral("SaturationCurve"), name, groupText);
}

void TChartSettingsGroups::unregisterSeries(
    TChartSeries* series, const QString& id, const std::optional<QString>& group)
{
    if (!series)
        return;
    const TSeriesIds ids = SeriesGroupIds(id, series->Title(), group);
    detach(ids.Id, ids.OldId);
}

void TChartSettingsGroups::UnregisterSeries(TChartSeries* series, const QString& id)
{
    unregisterSeries(series, id, std::nullopt);
}

void TChartSettingsGroups::UnregisterGroupSeries(TChartSeries* series, const QString& name, const QString& groupText)
{
    unregisterSeries(series, name, groupText);
}

// ---- callbacks

TAxisReference* TChartSettingsGroups::liveAxis(const TEntry& entry) const
{
    if (!isOurs(entry.Controller))
        return nullptr;
    TAxisReference* axis = axisOf(entry.Controller, entry.Axis);
    return axis && axis->Axis ? axis : nullptr;
}

void TChartSettingsGroups::collect(const QString& id, TSVArray& values)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    const TEntry& entry = found->second;
    switch (entry.Kind) {
    case TKind::Options: {
        if (!entry.Controller || !entry.Controller->SettingsActive)
            return;
        const IKivoFormHost* host = GetKivoFormHost();
        const std::optional<TChartOptionControls> controls
            = host ? host->GetChartOptionControls() : std::optional<TChartOptionControls>();
        for (TSettingValue& v : values) {
            if (named(v, "Title")) {
                v.Value = titleLine(entry.Chart);
                continue;
            }
            if (!controls)
                continue;
            if (named(v, "ShowRanges"))
                v.Value = controls->ShowRanges;
            else if (named(v, "ZoomActive"))
                v.Value = controls->ZoomActive;
            else if (named(v, "3DView"))
                v.Value = controls->View3D;
            else if (named(v, "ShowInjections"))
                v.Value = controls->ShowInjections;
            else if (named(v, "ZoomVal3D"))
                v.Value = controls->ZoomVal3D;
            else if (named(v, "Elevation"))
                v.Value = controls->Elevation;
            else if (named(v, "Rotation"))
                v.Value = controls->Rotation;
            else if (named(v, "Show3D"))
                v.Value = controls->Show3D;
            else if (named(v, "ShowErrorBars"))
                v.Value = controls->ShowErrorBars;
        }
        return;
    }
    case TKind::Legend:
        if (entry.Chart && entry.Chart->Legend())
            collectLegend(entry.Chart->Legend(), values);
        return;
    case TKind::Comments:
        if (isOurs(entry.Controller) && entry.Controller->SettingsActive)
            collectComments(entry.Controller, values);
        return;
    case TKind::Axis:
        if (TAxisReference* axis = liveAxis(entry); axis && entry.Controller->SettingsActive)
            collectAxis(axis, values);
        return;
    case TKind::Curve:
        if (auto* line = qobject_cast<TLineSeries*>(entry.Series.data());
            line && entry.Controller && entry.Controller->SettingsActive)
            collectLineSeries(line, values);
        return;
    case TKind::Surface:
        if (auto* surface = qobject_cast<TSurfaceSeries*>(entry.Series.data()))
            collectSurface(surface, values);
        return;
    case TKind::Line:
        if (entry.Series)
            for (TSettingValue& v : values)
                if (named(v, "Tag"))
                    v.Value = entry.Series->Tag;
        return;
    }
}

void TChartSettingsGroups::restore(const QString& id, const TSVArray& values)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    const TEntry entry = found->second;
    switch (entry.Kind) {
    case TKind::Options: {
        if (!entry.Controller || !entry.Controller->SettingsActive)
            return;
        IKivoFormHost* host = GetKivoFormHost();
        std::optional<TChartOptionControls> controls
            = host ? host->GetChartOptionControls() : std::optional<TChartOptionControls>();
        bool show3D = false;
        for (const TSettingValue& v : values) {
            if (named(v, "Title")) {
                setTitleLine(entry.Chart, StoredString(v, QString()));
                continue;
            }
            if (!controls)
                continue;
            if (named(v, "ShowRanges"))
                controls->ShowRanges = StoredBool(v, true);
            else if (named(v, "ZoomActive"))
                controls->ZoomActive = StoredBool(v, false);
            else if (named(v, "3DView"))
                controls->View3D = StoredBool(v, false);
            else if (named(v, "ShowInjections"))
                controls->ShowInjections = StoredBool(v, false);
            else if (named(v, "ZoomVal3D"))
                controls->ZoomVal3D = StoredInt(v, 90);
            else if (named(v, "Elevation"))
                controls->Elevation = StoredInt(v, 330);
            else if (named(v, "Rotation"))
                controls->Rotation = StoredInt(v, 340);
            else if (named(v, "ShowErrorBars"))
                controls->ShowErrorBars = StoredBool(v, true);
            else if (named(v, "Show3D")) {
                controls->Show3D = StoredBool(v, false);
                show3D = true;
            }
        }
        if (controls) {
            host->SetChartOptionControls(*controls);
            if (show3D)
                host->CBS3DChanged();
        }
        return;
    }
    case TKind::Legend:
        if (entry.Chart && entry.Chart->Legend())
            restoreLegend(entry.Chart->Legend(), values);
        return;
    case TKind::Comments:
        if (isOurs(entry.Controller) && entry.Controller->SettingsActive)
            restoreComments(entry.Controller, values);
        return;
    case TKind::Axis:
        if (TAxisReference* axis = liveAxis(entry); axis && entry.Controller->SettingsActive)
            restoreAxis(axis, values);
        return;
    case TKind::Curve:
        if (entry.Series && isOurs(entry.Controller) && entry.Controller->SettingsActive
            && ApplyLineSeriesSettings(entry.Series, values))
            entry.Controller->SeriesColorChanged(entry.Series);
        return;
    case TKind::Surface:
        if (auto* surface = qobject_cast<TSurfaceSeries*>(entry.Series.data()))
            restoreSurface(surface, values);
        return;
    case TKind::Line:
        if (entry.Series)
            for (const TSettingValue& v : values)
                if (named(v, "Tag"))
                    entry.Series->Tag = StoredInt(v, 0);
        return;
    }
}

} // namespace kivo
