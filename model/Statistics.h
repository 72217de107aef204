#pragma once
// NaN-aware statistics and small array helpers. A missing value is a quiet NaN: the routines skip NaN entries and
// answer NaN (-1 for an index, false for the Try routines) when no valid value is left or the result is undefined.
// Nothing here throws. Arrays are read through spans, so a TDArray, a part of one or a plain buffer serves without
// a copy; where a result is an array, it goes into a buffer the caller owns and keeps across calls.

#include "core/BaseClasses.h"

#include <QString>

#include <cstdint>
#include <span>

namespace kivo {

// Integer, string and pair arrays.
int AppendToIntArray(TIArray& array, int32_t value); // the new element's index
void AppendToDoubleArray(TDArray& array, double value);
void AppendToStringArray(TSArray& array, const QString& value);
void AppendToStringPairArray(T2SArray& array, const QString& first, const QString& second);
bool IntArrayContains(std::span<const int32_t> array, int32_t value);
// Removes the first element equal to the value; an absent value leaves the array as it is.
void RemoveFromIntArray(TIArray& array, int32_t value);
void CopyIntArrayWithout(std::span<const int32_t> array, int32_t value, TIArray& out);
int32_t IntArrayMin(std::span<const int32_t> array); // 2147483647 for an empty array
// Callers collect distinct values first; duplicates are kept.
void SortIntArrayDistinct(std::span<const int32_t> array, TIArray& out);
void DoubleToExtArray(std::span<const double> array, TEArray& out);
void ExtToDoubleArray(std::span<const long double> array, TDArray& out);

// Statistics over the valid values. Means and deviations accumulate in extended precision; the sum in double.
double ArraySum(std::span<const double> values);
double ArrayMean(std::span<const double> values);
double ArrayStdDevN(std::span<const double> values); // population (divisor n), needs 1 valid value
double ArrayStdDev(std::span<const double> values); // sample (divisor n - 1), needs 2 valid values
double ArrayCV(std::span<const double> values); // in percent of the mean, sample deviation
double ArrayCVN(std::span<const double> values); // in percent of the mean, population deviation
double ArrayMin(std::span<const double> values);
double ArrayMax(std::span<const double> values);
// Linear interpolation between the sorted valid values; percent strictly between 0 and 100 (50: the median).
// The scratch buffer keeps its capacity between calls; the form without one uses a buffer per thread.
double ArrayQuantile(std::span<const double> values, double percent, TDArray& scratch);
double ArrayQuantile(std::span<const double> values, double percent);
int IndexOfArrayMin(std::span<const double> values); // first index of the minimum, -1 without valid value
int IndexOfArrayMax(std::span<const double> values);
double MatrixMin(const TDMatrix& matrix);
double MatrixMax(const TDMatrix& matrix);

// Extended-precision forms.
long double ExtArrayStdDevN(std::span<const long double> values);
long double ExtArrayStdDev(std::span<const long double> values);
long double ExtArrayMin(std::span<const long double> values);
long double ExtArrayMax(std::span<const long double> values);
long double ExtArrayMaxAbs(std::span<const long double> values); // largest magnitude, with its sign
int IndexOfExtArrayMin(std::span<const long double> values);
int IndexOfExtArrayMax(std::span<const long double> values);

// The valid values in their order, or ascending.
void RemoveNaNs(std::span<const double> values, TDArray& out);
void RemoveNaNs(std::span<const long double> values, TEArray& out);
void SortedValidValues(std::span<const double> values, TDArray& out);
void SortedValidValues(std::span<const long double> values, TEArray& out);

// Scalars: NaN when an operand is NaN, and NaN where the result is undefined or does not fit a double.
double SafePlus(double a, double b);
double SafeMinus(double a, double b);
double SafeMultiply(double a, double b);
double SafeDivide(double a, double b); // NaN for b = 0
long double SafeDivideExt(long double a, long double b);
double AbsDifference(double a, double b);
double SafeNegate(double x);
double SafeAbs(double x);
double SafeSquare(double x);
double SafeSqrt(double x); // NaN for x < 0
double SafeLn(double x); // NaN for x <= 0
double SafeLog10(double x); // NaN for x <= 0
// Exponent within -4932 .. 308.23: true and the power; otherwise false and NaN.
bool TryExp(double& result, double x);
bool TryPower10(double& result, double x);
// False and NaN for a NaN operand or a result that is undefined or overflows (0 to a negative power,
// a negative base to a fractional power).
bool TryPower(double& result, double base, double exponent);
bool TryPowerExt(long double& result, long double base, long double exponent);
double CoefficientOfVariation(double mean, double stdDev); // 100 * stdDev / mean
// Both scaled by 10^decimals and rounded half to even to a 64-bit integer; false on overflow or NaN.
bool SameValueAtDecimals(int decimals, long double a, long double b);
double IdentityValue(double x);

// Comparison of a value (first) with a reference (second), as validity rules use it.
enum TCompareMode { cmEqual, cmNotEqual, cmLower, cmHigher, cmLowerEqual, cmHigherEqual, cmUndef };
inline constexpr const char* const CompareModeNames[]
    = {"cmEqual", "cmNotEqual", "cmLower", "cmHigher", "cmLowerEqual", "cmHigherEqual", "cmUndef"};
using TCompareFunc = bool (*)(double value, double reference);
// With a NaN operand every comparison is false except cmNotEqual, which is true (IEEE rules).
TCompareFunc GetCompareFunc(TCompareMode mode); // nullptr for cmUndef
QString CompareModeToName(TCompareMode mode);
TCompareMode CompareModeFromName(const QString& name); // without regard to case; cmUndef for an unknown name

} // namespace kivo
