#pragma once
// Figures of kinetic curves, dual-channel values and assay controls, and whole-curve transforms (smoothing,
// differentiation, scaling). A curve is a pair of arrays of equal length: x the cycle times, y the values, one
// index per cycle. NaN is "no value" as in the statistics; undefined figures are NaN and nothing throws.
// Array results go into buffers the caller owns; a buffer that already has the capacity is not reallocated.

#include "core/BaseClasses.h"

#include <span>

namespace kivo {

// Least-squares slope of y over x from the indexes where both are valid, in extended precision. NaN for arrays of
// different lengths, fewer than two valid pairs or all valid x equal.
long double ExtArraySlope(std::span<const long double> x, std::span<const long double> y);
double ArraySlope(std::span<const double> x, std::span<const double> y);
double XAtArrayMax(std::span<const double> x, std::span<const double> y); // x at the first maximum of y
// The first index from which on y reaches the threshold, coming from the side of its first valid value; -1 if never.
int IndexOfFirstThreshold(std::span<const double> y, double threshold);
double XAtFirstThreshold(std::span<const double> x, std::span<const double> y, double threshold);

// The slopes of all windows of `width` consecutive points (N - width + 1 of them); empty unless width > 1, the
// curve has at least `width` points and x and y have the same length.
void SlidingSlopes(std::span<const double> x, std::span<const double> y, int width, TEArray& out);
// The steepest window slope, rising or falling; NaN when there is none in that direction.
double MaxSlidingSlope(std::span<const double> x, std::span<const double> y, int width, bool rising);
// x at the centre point of the first steepest window.
double XAtMaxSlidingSlope(std::span<const double> x, std::span<const double> y, int width, bool rising);

// Assay quality from two controls; population deviations.
double ZPrimeFactor(std::span<const double> first, std::span<const double> second);
// The blank's figures, for a caller that takes them once for many signals.
struct TBlankFigures {
    double Mean;
    double Deviation; // population standard deviation
};
// |mean(signal) - blank mean| / sqrt(SD(signal)^2 + blank SD^2)
double SignalToNoise(std::span<const double> signal, const TBlankFigures& blank);
double SignalToNoise(std::span<const double> first, std::span<const double> second);
// mean(signal) / blank mean
double SignalToBackground(std::span<const double> signal, const TBlankFigures& blank);
double SignalToBackground(std::span<const double> first, std::span<const double> second); // first mean / second
double PercentOfRange(double low, double high, double value); // 100 * (value - low) / (high - low)

// Channel and concentration figures; NaN for a NaN operand or a zero divisor.
double Polarization(double a, double b); // 1000 * (a - b) / (a + b)
double Anisotropy(double a, double b); // 1000 * (a - b) / (a + 2b)
double TotalIntensity(double a, double b); // a + 2b
double RatioWithFactor(double a, double b, double factor);
double DeltaFPercent(double a, double b, double factor, double referenceRatio);
double PercentDeviation(double reference, double value); // 100 * (value - reference) / reference

// Moving average over `width` points; an even width takes width + 1 points with half-weighted ends. The first and
// last points stay, the windows shrink towards the ends. A curve of at most two points, a window not shorter
// than the curve or a width below 2 leaves the values unchanged. `out` must not be `y` itself.
bool SmoothMovingAverage(std::span<const double> y, int width, TDArray& out);
// `order` times: neighbour differences, brought back to N values by midpoints. False for fewer than two values
// (out untouched). `out` may be `y` itself.
bool DifferentiateArray(std::span<const double> y, int order, TDArray& out);
bool DifferentiateExtArray(std::span<const long double> y, int order, TEArray& out);
// Scales so that the value of largest magnitude becomes +100. False, outputs untouched, when there is no valid
// value or it is 0. `out` may be `y` itself.
bool ScaleToPercentOfMax(std::span<const double> y, TDArray& out, double& factor);
bool ScaleExtToPercentOfMax(std::span<const long double> y, TEArray& out, long double& factor);
// 100 * 10^-absorbance. NaN stays NaN; 0 where the result underflows, NaN where it overflows.
double PercentTransmission(double absorbance);

} // namespace kivo
