#pragma once
// Scripted well-scan cells for the well-scan window's tests: generated runs have no scan values.

#include "views/ValueContainer.h"

#include <memory>

namespace kivo::test {

struct TScanCellSpec {
    TGridTypes Mode = gtMatrix;
    int32_t N = 5;
    double SpacingMm = 1;
    double WellWidth = 5;
    double ScanDiameter = 5;
    bool Square = false;
};

// Every point present; point k of N x N gets base + k.
inline std::unique_ptr<TWellScanningValue> MakeScanCell(const TScanCellSpec& spec, double base = 1)
{
    const bool matrix = spec.Mode == gtMatrix;
    auto cell = std::make_unique<TWellScanningValue>(spec.N, spec.WellWidth, spec.Square, CALCID_AVG, spec.ScanDiameter,
        1, spec.Mode, TBArray(size_t(spec.N * spec.N), true), matrix ? spec.SpacingMm * 1000 : spec.SpacingMm,
        dBiLeftHorTop);
    TDArray values;
    for (int32_t k = 0; k < spec.N * spec.N; ++k)
        values.push_back(base + k);
    cell->AssignScanValues(values);
    cell->Used = true;
    cell->Caption = QStringLiteral("Raw Data");
    cell->Recalculate();
    return cell;
}

} // namespace kivo::test
