#pragma once
// The data of a spectrum curve below the widget line: its points from the value rows of a well, the surface of
// all its cycles for the 3-D view, the range its signals span, the title it shows and that of a wavelength line.

#include "core/BaseClasses.h"
#include "views/ValueContainer.h"

#include <QString>

#include <vector>

namespace kivo {

struct TSpectrumCurvePoints {
    TDArray X; // wavelengths of the row's cells
    TDArray Y; // signals; NaN a gap, never 0
    TDArray Z; // surface: per row its cycle index (0 for an empty row)
    std::vector<TDArray> Matrix; // surface: per row the signals
};
// The curve of one row of a well's value rows; with surface, the signals of every row besides.
TSpectrumCurvePoints SpectrumCurvePoints(const TValueArray& rows, int32_t row, bool surface);
// The number of a cell's value; NaN for a text or an empty value.
double SpectrumCellNumber(const QVariant& value);
// The range of the finite values, NaN when none.
void FiniteRange(const TDArray& values, double& minimum, double& maximum);
// The same over every row of a surface.
void FiniteMatrixRange(const std::vector<TDArray>& matrix, double& minimum, double& maximum);
// The title of a wavelength line: its wavelength in the wavelength format and " nm".
QString WavelengthLineTitle(double wavelength);
// " <title> " for a curve, " <title> (<cycle word> 1) " for the curve shown with a surface.
QString SpectrumCurveTitle(const QString& title, bool withSurface);

} // namespace kivo
