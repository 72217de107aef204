/*
 * Prepares what the well-scan details window shows for one cell and one statistic. Update changes
 * or recalculates the cell first, then reads its used points, so the SD, the %CV and the result
 * text all describe the cell after that step. The remaining functions are independent of it: they
 * build captions and convert between a value and its palette step.
 */
#include "views/wells/WellScanResults.h"

#include "core/Enumerations.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// NaN is caught before the formatter, so a missing number shows as a dash.
QString scanResultText(double value, TValueClass valueClass, TProcessType type)
{
    if (std::isnan(value))
        return QStringLiteral("-");
    return FormatValue(value, InitNumberFormat(valueClass, type), false, type);
}

// Sheet names are limited to 31 characters.
constexpr qsizetype kSheetTitleLength = 31;

} // namespace

TWellScanResults TWellScanResults::Update(TWellScanningValue& cell, TStatCalc method)
{
    TWellScanResults results;
    if (method == cell.Statistic) {
        cell.Recalculate();
        results.Recalculated = true;
    } else {
        cell.SetStatistic(method);
    }
    const TDArray used = cell.GetUsedValues();
    results.SD = ArrayStdDev(used);
    const double mean = ArrayMean(used);
    // An SD of 0.05 over a mean of 0.5 gives 10.
    results.CVValue = 100 * results.SD / mean;
    bool ok = false;
    // The cell holds its value as text; text that is no number becomes NaN and so a dash.
    const double value = cell.Value.toDouble(&ok);
    results.Result = scanResultText(ok ? value : std::nan(""), vRawData, cell.ProcessType);
    results.StdDev = scanResultText(results.SD, vSD, cell.ProcessType);
    results.CV = scanResultText(results.CVValue, vCV, cell.ProcessType);
    return results;
}

QString WellScanResultCaption(TStatCalc method)
{
    // The clamp keeps a method outside the table from reading past its names.
    const int32_t index = std::clamp(int32_t(method), 0, int32_t(std::size(StatCalcShortNames)) - 1);
    return QStringLiteral("Result: (") + QString::fromLatin1(StatCalcShortNames[index]) + QLatin1Char(')');
}

QString WellScanInfoCaption(const TValue& cell)
{
    QString unit = cell.UnitText;
    // Id 16 and ids beyond the table keep the cell's own UnitText.
    if (cell.UnitId < std::size(UnitNames) && cell.UnitId != 16)
        unit = QString::fromUtf8(UnitNames[cell.UnitId]);
    return QStringLiteral(" Calculated Values in ") + unit + QLatin1Char(' ');
}

QString WellScanWindowCaption(int32_t row, int32_t col, const QString& caption)
{
    return QStringLiteral("Well Scanning Data of Well ") + MakeWellName(row, col) + QStringLiteral(" (") + caption
        + QLatin1Char(')');
}

QString WellScanSheetTitle(const QString& caption)
{
    const qsizetype cut = caption.indexOf(QStringLiteral(" ("));
    return (cut < 0 ? caption : caption.left(cut)).left(kSheetTitleLength);
}

int32_t WellScanPaletteStep(double value, double minimum, double maximum)
{
    const double range = maximum - minimum;
    // The negated comparison also catches a range that is NaN.
    if (std::isnan(value) || !(range > 0))
        return 0;
    // In a range of 0 to 2 the value 0.5 gives 12.5, so step 12; the maximum gives 50 and is
    // clamped to 49.
    const double step = std::floor((value - minimum) / range * WellScanPaletteSteps);
    return int32_t(std::clamp(step, 0.0, double(WellScanPaletteSteps - 1)));
}

double WellScanPaletteValue(int32_t step, double minimum, double maximum)
{
    return minimum + (maximum - minimum) / WellScanPaletteSteps * step;
}

} // namespace kivo
