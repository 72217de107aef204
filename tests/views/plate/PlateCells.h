#pragma once
// Small display cells and lines for the plate view's tests, and a well-scan cell that counts its destructions.

#include "views/ValueContainer.h"

#include <QVariant>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace kivo::test {

inline const double NoValue = std::nan("");

// A used cell of a value (a number or a text) at x (a cycle time or a wavelength).
inline TValuePtr MakeCell(const QVariant& value, double x = NoValue)
{
    auto cell = std::make_shared<TValue>();
    cell->Value = value;
    cell->XValue = x;
    cell->Used = true;
    return cell;
}

// One point per value, at the given x positions (none when fewer are given).
inline TValueArray MakeLine(std::initializer_list<QVariant> values, std::initializer_list<double> xs = {})
{
    TValueArray line;
    auto x = xs.begin();
    for (const QVariant& v : values) {
        line.push_back({MakeCell(v, x != xs.end() ? *x++ : NoValue)});
    }
    return line;
}

// A spectrum of one cycle: one spectrum cell per wavelength.
inline TValueArray MakeSpectrum(
    std::initializer_list<QVariant> values, double firstWavelength, double step, TValueClass valueClass = vRawData)
{
    TValueEntry cycle;
    double w = firstWavelength;
    for (const QVariant& v : values) {
        TValuePtr cell = MakeCell(v, w);
        cell->IsSpectrum = true;
        cell->NumberFormat.ValueClass = valueClass;
        cycle.push_back(cell);
        w += step;
    }
    return {cycle};
}

// A full N x N scan (every point present, one value each) whose destruction is counted.
class CountedScanCell : public TWellScanningValue {
public:
    CountedScanCell(int n, double value, int* destroyed)
        : TWellScanningValue(n, n, false, CALCID_AVG, n, 1, gtUserDefined, TBArray {}, 1, dBiLeftHorTop)
        , m_destroyed(destroyed)
    {
        if (n > 0)
            AssignScanValues(TDArray(size_t(n * n), value));
        Used = true;
    }
    ~CountedScanCell() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

} // namespace kivo::test
