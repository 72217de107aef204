#pragma once
// The texts of the well-scan details window (TWellScanResults): the chosen statistic kept or changed and the cell
// recalculated, the result with SD and %CV of the used points, and the window's captions.

#include "views/ValueContainer.h"

#include <QString>

namespace kivo {

struct TWellScanResults {
    QString Result;
    QString StdDev;
    QString CV;
    double SD = 0;
    double CVValue = 0;
    // The cell was recalculated with its own method (the 3-D surface is filled anew then).
    bool Recalculated = false;

    // The method kept: the cell recalculates; a new one: the cell takes it. SD and %CV describe the used points
    // whatever the method; "-" stands for NaN.
    static TWellScanResults Update(TWellScanningValue& cell, TStatCalc method);
};

// "Result: (AVG)".
QString WellScanResultCaption(TStatCalc method);
// " Calculated Values in OD ".
QString WellScanInfoCaption(const TValue& cell);
// "Well Scanning Data of Well B03 (caption)"; row and column 1-based.
QString WellScanWindowCaption(int32_t row, int32_t col, const QString& caption);
// The caption up to the first " (", at most 31 characters.
QString WellScanSheetTitle(const QString& caption);

// The 3-D chart's palette: a value takes the step of its fiftieth of the range above the minimum (the ends
// clamped, 0 for NaN or an empty range); step i shows the colour of minimum + (maximum - minimum) / 50 x i.
inline constexpr int32_t WellScanPaletteSteps = 50;
int32_t WellScanPaletteStep(double value, double minimum, double maximum);
double WellScanPaletteValue(int32_t step, double minimum, double maximum);

} // namespace kivo
