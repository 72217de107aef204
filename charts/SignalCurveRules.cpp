/*
 * Works out where signal curves and injection markers go and reads or sets the used flag of single
 * points. FindSignalAxis looks for an axis to share; for a new one, ScaleNewSignalAxis records its
 * choice in the automatic flags of the TAxisScale. WidenSignalAxis later reads those flags to tell
 * whether a fixed end at 0 would cut off another curve. The marker functions only turn times and
 * pixels into text and positions, while both point functions reach their flag through CycleGroup.
 */
#include "charts/SignalCurveRules.h"

#include "charts/ChartRules.h"
#include "model/EvaluationData.h"

#include <QVariant>

#include <cmath>

namespace kivo {

QString SignalValueKindName(uint8_t kind)
{
    // The kind is the index, so the order is fixed. The array ends at 15, which sends
    // NamedValueKind to the empty result below.
    static const char* const names[] = {"", "Units", "OD", "mOD", "Transmission in %", "mP", "RFU", "RLU", "RNU",
        "Alphascreen signal", "°C", "%", "s", "Concentrations", "Units per second", "nm"};
    if (kind >= std::size(names))
        return {};
    // The table holds UTF-8, which the degree sign needs.
    return QString::fromUtf8(names[kind]);
}

int FindSignalAxis(
    const std::vector<TSignalAxisKey>& axes, uint8_t valueKind, TValueClass valueClass, const QString& kindName)
{
    // The size is made an int before subtracting, so an empty list starts at -1 and skips the loop
    // instead of wrapping round.
    for (int i = int(axes.size()) - 1; i >= 0; --i) {
        const TSignalAxisKey& key = axes[size_t(i)];
        if (key.ValueKind != valueKind)
            continue;
        if (valueKind == NamedValueKind ? key.UnitText == kindName : key.ValueClass == valueClass)
            return i;
    }
    return -1;
}

QString SignalAxisUnitText(uint8_t valueKind, const QString& kindName)
{
    return valueKind == NamedValueKind ? kindName : SignalValueKindName(valueKind);
}

void ScaleNewSignalAxis(TAxisScale& scale, double smallest, double largest)
{
    if (std::isnan(smallest) || std::isnan(largest))
        return;
    // Handled before the other cases because equal ends would leave no height: a lone value of 5
    // gives 4 .. 6.
    if (smallest == largest) {
        scale.SetMinMax(smallest - 1, largest + 1);
        return;
    }
    if (scale.Logarithmic) {
        scale.SetAutomatic(true);
    } else if (smallest >= 0) {
        // Values 2 .. 7 set the ends to 0 and 7, then free only the maximum. That pair of flags is
        // what WidenSignalAxis looks for; the all-negative case below mirrors it.
        scale.SetAutomatic(false);
        scale.Minimum = 0;
        scale.Maximum = largest;
        scale.SetAutomaticMaximum(true);
    } else if (largest >= 0) {
        scale.SetAutomatic(true);
    } else {
        scale.SetAutomatic(false);
        scale.Minimum = smallest;
        scale.Maximum = 0;
        scale.SetAutomaticMinimum(true);
    }
}

void WidenSignalAxis(TAxisScale& scale, double smallest, double largest)
{
    if (scale.Automatic)
        return;
    // A curve reaching down to -1 would be cut off by the minimum fixed at 0. A range with neither
    // flag set is left alone, and NaN values fail both comparisons.
    if (scale.AutomaticMaximum && smallest < 0)
        scale.SetAutomatic(true);
    else if (scale.AutomaticMinimum && largest > 0)
        scale.SetAutomatic(true);
}

void SignalCurvePoints(const TDPairArray& points, double timeFactor, std::vector<double>& x, std::vector<double>& y)
{
    x.resize(points.size());
    y.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Gaps keep their place, so index i means the same point in all three arrays. With factor
        // 2, (30, 0.5) becomes (60, 0.5).
        const bool gap = std::isnan(points[i].second);
        x[i] = gap ? kNaN : points[i].first * timeFactor;
        y[i] = gap ? 0 : points[i].second;
    }
}

TSignalLineKind SignalLineKind(const QString& title)
{
    // Checked first, so a title holding both texts counts as a threshold. The match is
    // case-sensitive.
    if (title.contains(QLatin1String("Threshold")))
        return TSignalLineKind::Threshold;
    if (title.contains(QLatin1String("Max Slope Line")))
        return TSignalLineKind::MaxSlope;
    return TSignalLineKind::Ordinary;
}

QString InjectionMarkerHint(int volumeGroup, double duration, double volume, const TNumberFormatRec& volumeFormat)
{
    // Rounded only for the choice of unit; the text uses the unrounded duration, so 89.6 is passed
    // as 90 but formatted from 89.6 times the factor.
    const double seconds = std::round(duration);
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(MESSID_FLUO1, false, seconds, factor, valueClass, longUnit, shortUnit);
    const QString durationText = FormatValue(
        QVariant(duration * factor), InitNumberFormat(valueClass, ChartProcessType), true, ChartProcessType);
    return QStringLiteral("Injection (volume group) ") + QString::number(volumeGroup) + QLatin1Char('\n')
        + QStringLiteral("Duration: ") + QLatin1Char(' ') + durationText + QLatin1Char(' ') + shortUnit
        + QLatin1Char('\n') + QStringLiteral("Volume: ")
        + FormatValue(QVariant(volume), volumeFormat, true, ChartProcessType) + QString::fromUtf8(" µl");
}

TMarkerPlace PlaceInjectionMarker(
    double timePixel, int markerWidth, int axisLinePixel, int axisStart, int axisEnd, bool show)
{
    TMarkerPlace place;
    // A time without a finite pixel can't be rounded, so the marker is put just left of the axis
    // start, where the test below hides it. Otherwise pixel 100.4 and width 8 give 92, hidden if
    // the axis starts at 95.
    place.Left = std::isfinite(timePixel) ? int(std::lround(timePixel)) - markerWidth : axisStart - markerWidth - 1;
    place.Top = axisLinePixel + 2;
    place.Visible = show && place.Left >= axisStart && place.Left <= axisEnd;
    return place;
}

TRenderedMarker RenderedMarkerPlace(QPoint markerTopLeft, int chartLeftMargin, int chartWidth, int chartHeight,
    int bitmapLeftMargin, int bitmapWidth, int bitmapHeight, bool hasPrintPicture)
{
    TRenderedMarker marker;
    const int plotWidth = chartWidth - chartLeftMargin;
    // A chart 500 wide with margin 100 and a bitmap 1000 wide with margin 200 give 800 / 400 = 2,
    // so x 150 moves to 200 + 2 * 50 = 300. An empty plot falls back to 1.
    const double factor = plotWidth > 0 ? double(bitmapWidth - bitmapLeftMargin) / plotWidth : 1;
    const double heightFactor = chartHeight > 0 ? double(bitmapHeight) / chartHeight : 1;
    marker.Position.setX(bitmapLeftMargin + RoundEven(factor * (markerTopLeft.x() - chartLeftMargin)));
    // The 2 pixels are added after scaling and so do not grow with the bitmap.
    marker.Position.setY(RoundEven(heightFactor * markerTopLeft.y()) + 2);
    marker.Print = hasPrintPicture && RoundEven(factor) != 1;
    return marker;
}

namespace {

// The shared gate for reading and setting: null data, data of another type and either index out of
// range all give null. It returns a changeable group even from const data.
TDataGroup* CycleGroup(const TEvaluationData* data, int groupIndex, int index)
{
    const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(data);
    if (!cycles || index < 0 || index >= cycles->CycleCount() || groupIndex < 0
        || groupIndex >= cycles->DataGroupCount())
        return nullptr;
    return cycles->GetDataGroup(groupIndex);
}

} // namespace

bool IsSignalPointActive(const TEvaluationData* data, int groupIndex, int index)
{
    const TDataGroup* group = CycleGroup(data, groupIndex, index);
    return !group || group->IsValueUsed(index);
}

bool SetSignalPointActive(TEvaluationData* data, int groupIndex, int index, bool active)
{
    TDataGroup* group = CycleGroup(data, groupIndex, index);
    if (!group)
        return false;
    // CycleGroup has already checked index against the cycle count.
    group->SetValueUsed(index, active);
    return true;
}

} // namespace kivo
