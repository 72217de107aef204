/*
 * Turns a well's value rows into the number arrays a spectrum curve or surface is drawn from, and
 * builds the titles. Cells without a number become NaN and keep their place, and the range
 * functions later skip them.
 */
#include "charts/curves/SpectrumCurveData.h"

#include "charts/AxisScale.h"
#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"

#include <algorithm>
#include <cmath>

namespace kivo {

double SpectrumCellNumber(const QVariant& value)
{
    bool ok = false;
    const double x = value.toDouble(&ok);
    return ok ? x : kNaN;
}

TSpectrumCurvePoints SpectrumCurvePoints(const TValueArray& rows, int32_t row, bool surface)
{
    TSpectrumCurvePoints points;
    if (row < 0 || row >= int32_t(rows.size()))
        return points;
    // A missing cell adds NaN to both arrays, which keeps X and Y equally long and their indices
    // matched.
    for (const TValuePtr& cell : rows[size_t(row)]) {
        points.X.push_back(cell ? SpectrumCellNumber(cell->XValue) : kNaN);
        points.Y.push_back(cell ? SpectrumCellNumber(cell->Value) : kNaN);
    }
    if (!surface)
        return points;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Empty rows keep an entry, so Z and Matrix stay parallel: three rows with the middle one
        // empty give Z = 0, 0, 2.
        points.Z.push_back(rows[r].empty() ? 0 : double(r));
        TDArray signal;
        for (const TValuePtr& cell : rows[r])
            signal.push_back(cell ? SpectrumCellNumber(cell->Value) : kNaN);
        points.Matrix.push_back(std::move(signal));
    }
    return points;
}

void FiniteRange(const TDArray& values, double& minimum, double& maximum)
{
    minimum = maximum = kNaN;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        // NaN marks "nothing found yet", so the first finite value sets both ends and no start
        // value can distort the range.
        minimum = std::isnan(minimum) ? v : std::min(minimum, v);
        maximum = std::isnan(maximum) ? v : std::max(maximum, v);
    }
}

void FiniteMatrixRange(const std::vector<TDArray>& matrix, double& minimum, double& maximum)
{
    TDArray all;
    for (const TDArray& signal : matrix)
        all.insert(all.end(), signal.begin(), signal.end());
    FiniteRange(all, minimum, maximum);
}

QString WavelengthLineTitle(double wavelength)
{
    return FormatValue(wavelength, InitNumberFormat(vWavelength, ChartProcessType), true, ChartProcessType)
        + QStringLiteral(" nm");
}

QString SpectrumCurveTitle(const QString& title, bool withSurface)
{
    return withSurface ? QLatin1Char(' ') + title + QStringLiteral(" (") + CycleWord() + QStringLiteral(" 1) ")
                       : QLatin1Char(' ') + title + QLatin1Char(' ');
}

} // namespace kivo
