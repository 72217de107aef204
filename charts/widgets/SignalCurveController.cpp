#include "charts/widgets/SignalCurveController.h"

#include "charts/SignalCurveRules.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "model/EvaluationData.h"
#include "model/Statistics.h"

#include <algorithm>

namespace kivo {

TSignalCurveController::TSignalCurveController(TChart* chart)
    : TCurveController(chart)
{
    XFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    InitAxes(false);
}

TSignalCurveController::~TSignalCurveController() = default;

void TSignalCurveController::chooseTimeUnit(double totalSeconds)
{
    m_longestTime = std::max(m_longestTime, totalSeconds);
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(MessType, false, m_longestTime, factor, valueClass, longUnit, shortUnit);
    TimeFactor = factor;
    XAxis->NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
    XAxis->UnitText = valueClass == vCycleTimeM || valueClass == vCycleTimeH ? longUnit : shortUnit;
    UpdateTimeAxisTitle();
}

TAxisReference* TSignalCurveController::addValueAxis(const TCurveValues& values)
{
    const int32_t index = int32_t(Axes.size());
    auto* axisRef = new TAxisReference(this);
    axisRef->AutoIncrement = true;
    axisRef->LowerLimit = kNaN;
    axisRef->UpperLimit = kNaN;
    axisRef->ID = index + 1;
    axisRef->PointStyle = uint8_t(index % 6);
    axisRef->ValueKind = values.ValueKind;
    axisRef->NumberFormat = values.NumberFormat;
    axisRef->MaxLabelWidth = -1;
    axisRef->LabelWidth = -1;
    axisRef->UnitText = SignalAxisUnitText(values.ValueKind, values.KindName);
    axisRef->Title = values.ValueKind == NamedValueKind
        ? axisRef->UnitText
        : GetValueAxisCaption(values.ValueKind, values.NumberFormat, MessType);
    axisRef->Position = 0;
    if (Chart) {
        axisRef->Axis = CreateCustomAxis(Chart.data(), index, axisRef->Title);
        axisRef->Axis->SetAutomatic(false);
    }
    Axes.push_back(axisRef);
    AxisZoomFactors.push_back(1.0);
    return axisRef;
}

void TSignalCurveController::AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color)
{
    if (!XAxis || values.Points.empty() || !Chart)
        return;
    std::vector<TSignalAxisKey> keys;
    keys.reserve(Axes.size());
    for (const TAxisReference* axisRef : Axes)
        keys.push_back({axisRef->ValueKind, axisRef->NumberFormat.ValueClass, axisRef->UnitText});
    const int found = FindSignalAxis(keys, values.ValueKind, values.NumberFormat.ValueClass, values.KindName);
    if (found < 0 && !values.Data)
        return;

    double longest = 0;
    std::vector<double> ys;
    ys.reserve(values.Points.size());
    for (const auto& [time, value] : values.Points) {
        if (std::isfinite(time))
            longest = std::max(longest, time);
        ys.push_back(value);
    }
    chooseTimeUnit(longest);
    std::vector<double> x, y;
    SignalCurvePoints(values.Points, TimeFactor, x, y);
    const double smallest = ArrayMin(ys);
    const double largest = ArrayMax(ys);

    const bool newAxis = found < 0;
    TAxisReference* axisRef = newAxis ? addValueAxis(values) : Axes[size_t(found)];
    const int32_t index = AddLineSeries(x, y);
    if (index < 0)
        return;
    TAxisScale scale = axisRef->Axis->Scale();
    if (newAxis)
        ScaleNewSignalAxis(scale, smallest, largest);
    else
        WidenSignalAxis(scale, smallest, largest);
    axisRef->Axis->SetScale(scale);
    if (newAxis)
        axisRef->Axis->SetVisible(true);
    UpdateAxisLabels(axisRef);
    axisRef->StoreScaling();
    UpdateAxisLabels(XAxis.get());
    XAxis->StoreScaling();

    TCurveRecord& rec = Curves[size_t(index)];
    TChartSeries* series = rec.Series;
    series->SetVertAxis(axisRef->Axis);
    if (values.IsFit) {
        rec.Kind = 1;
        if (auto* line = dynamic_cast<TLineSeries*>(series)) {
            line->SetPointerStyle(axisRef->PointStyle);
            line->SetPointerVisible(false);
        }
    }
    LayoutAxes();

    TCellArrayArray wells;
    if (values.Data && values.GroupIndex >= 0 && values.GroupIndex < values.Data->DataGroupCount()) {
        TCellArray cells;
        for (const TWell* well : values.Data->GetDataGroup(values.GroupIndex)->Wells()) {
            if (well)
                cells.push_back({well->Row(), well->Column()});
        }
        wells.push_back(std::move(cells));
    }
    SetCurveData(index, values.Data, wells, values.GroupIndex, false);
    series->SetTitle(QLatin1Char(' ') + title + QLatin1Char(' '));
    axisRef->SeriesIndices.push_back(index);

    auto* line = dynamic_cast<TLineSeries*>(series);
    switch (SignalLineKind(title)) {
    case TSignalLineKind::Threshold:
        if (line)
            line->SetPointerVisible(false);
        series->SetLinePen({true, 0, DefaultLineWidth + 1});
        series->SetSeriesColor(clRed);
        break;
    case TSignalLineKind::MaxSlope:
        if (line)
            line->SetPointerVisible(false);
        series->SetLinePen({true, 1, DefaultLineWidth + 1});
        if (color != NoLineColor)
            series->SetSeriesColor(color);
        break;
    case TSignalLineKind::Ordinary:
        if (int32_t(Curves.size()) < SignalSettingsCurveLimit)
            color = series->SeriesColor();
        break;
    }
}

void TSignalCurveController::UpdateTimeAxisTitle()
{
    if (!XAxis)
        return;
    QString caption = XAxis->Axis ? XAxis->Axis->Title() : XAxis->Title;
    const int in = caption.indexOf(QLatin1String(" in "));
    if (in >= 0)
        caption.truncate(in);
    if (!XAxis->UnitText.trimmed().isEmpty())
        caption += QStringLiteral(" in ") + XAxis->UnitText;
    XAxis->Title = caption;
    if (XAxis->Axis)
        XAxis->Axis->SetTitle(caption);
}

void TSignalCurveController::SelectCurveOfData(const TEvaluationData* data)
{
    for (size_t i = 0; i < Curves.size(); ++i) {
        if (Curves[i].Data == data) {
            SelectCurve(int32_t(i));
            return;
        }
    }
}

bool TSignalCurveController::IsPointActive(const TCurveRecord& rec, int32_t index)
{
    return IsSignalPointActive(rec.Data, rec.GroupIndex, index);
}

void TSignalCurveController::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    SetSignalPointActive(rec.Data, rec.GroupIndex, index, active);
    TCurveController::SetPointActive(rec, index, active);
}

void TSignalCurveController::InitAxes(bool unregister)
{
    TCurveController::InitAxes(unregister);
    m_longestTime = 0;
    XAxis->UnitText = QStringLiteral("s");
    XAxis->NumberFormat = XFormat;
    XAxis->MaxLabelWidth = -1;
    XAxis->LabelWidth = -1;
    if (XAxis->Axis) {
        XAxis->Axis->SetTitle(QStringLiteral("Time in ") + XAxis->UnitText);
        XAxis->Title = XAxis->Axis->Title();
    } else {
        XAxis->Title = QStringLiteral("Time in ") + XAxis->UnitText;
    }
}

} // namespace kivo
