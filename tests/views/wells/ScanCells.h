#pragma once
// Scripted well-scan cells for the well-scan window's tests: generated runs have no scan values.

#include "views/ValueContainer.h"

#include <memory>

namespace kivo::test {

struct TScanCellShape {
    TGridTypes Mode = gtMatrix;
    int32_t N = 5;
    double SpacingMm = 1;
    double WellWidth = 5;
    double ScanDiameter = 5;
    bool Square = false;
};

// Every point present; point k of N x N gets base + k.
inline std::unique_ptr<TWellScanningValue> MakeScanCell(const TScanCellShape& shape, double base = 1)
{
    const bool matrix = shape.Mode == gtMatrix;
    auto cell = std::make_unique<TWellScanningValue>(shape.N, shape.WellWidth, shape.Square, CALCID_AVG,
        shape.ScanDiameter, 1, shape.Mode, TBArray(size_t(shape.N * shape.N), true),
        matrix ? shape.SpacingMm * 1000 : shape.SpacingMm, dBiLeftHorTop);
    TDArray values;
    for (int32_t k = 0; k < shape.N * shape.N; ++k)
        values.push_back(base + k);
    cell->AssignScanValues(values);
    cell->Used = true;
    cell->Caption = QStringLiteral("Raw Data");
    cell->Recalculate();
    return cell;
}

} // namespace kivo::test
