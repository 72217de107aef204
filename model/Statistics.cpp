/*
 * Computes means, deviations, extremes, quantiles and guarded scalar arithmetic over numbers in
 * which NaN marks a missing value. Templates in the unnamed namespace do the shared array work for
 * double and long double, and many public functions are thin wrappers that choose element type,
 * direction or divisor. Matrix extremes build on the array extremes, and the coefficient of
 * variation on mean and deviation. Between calls the code keeps no state except a scratch buffer
 * per thread for quantiles.
 */
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

constexpr long double kLongNaN = std::numeric_limits<long double>::quiet_NaN();

// Overflow and invalid operations end as kNaN, the "no value" of the whole program, never as an infinity.
inline double Finite(double r)
{
    return std::isfinite(r) ? r : kNaN;
}

// Reports the number of valid values through count, because StdDevOf needs it for its divisor.
// Only NaN is skipped; an infinity takes part in the sum.
template <class T> long double MeanOf(std::span<const T> values, int& count)
{
    long double sum = 0;
    count = 0;
    for (T v : values) {
        if (!std::isnan(v)) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? sum / count : kLongNaN;
}

// Two passes (mean, then squared deviations) in extended precision: the same figure as the one-pass sums of
// x and x squared, without their cancellation when the mean is large against the spread.
template <class T> long double StdDevOf(std::span<const T> values, bool sample)
{
    int n = 0;
    const long double mean = MeanOf(values, n);
    // The sample form divides by n - 1, so a single value would mean a division by zero. For 1, 2,
    // 3 and a NaN, n is 3, the mean 2 and q 2: the sample deviation is 1, the population deviation
    // about 0.816.
    if (n < (sample ? 2 : 1))
        return kLongNaN;
    long double q = 0;
    for (T v : values) {
        if (!std::isnan(v)) {
            const long double d = v - mean;
            q += d * d;
        }
    }
    return std::sqrt(q / (sample ? n - 1 : n));
}

// Index of the first valid extreme: a later value replaces it only when strictly smaller (larger).
template <class T, bool Max> int IndexOfExtreme(std::span<const T> values)
{
    int best = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        const T v = values[i];
        // A NaN must not become best: every later comparison with it would be false and it would
        // stay. For NaN, 3, 5, 5 the maximum is at index 2.
        if (std::isnan(v))
            continue;
        // The test for a negative best comes first, so that values is never read at index -1.
        if (best < 0 || (Max ? v > values[size_t(best)] : v < values[size_t(best)]))
            best = int(i);
    }
    return best;
}

template <class T, bool Max> T Extreme(std::span<const T> values)
{
    const int i = IndexOfExtreme<T, Max>(values);
    return i < 0 ? std::numeric_limits<T>::quiet_NaN() : values[size_t(i)];
}

// Clearing keeps the capacity of out, so a reused buffer seldom allocates. The span must not view
// out itself, since its elements would be gone before they are read.
template <class T, class Out> void CopyValid(std::span<const T> values, Out& out)
{
    out.clear();
    for (T v : values)
        if (!std::isnan(v))
            out.push_back(v);
}

double MatrixExtreme(const TDMatrix& matrix, bool max)
{
    double best = kNaN;
    for (const TDArray& row : matrix) {
        const double v = max ? ArrayMax(row) : ArrayMin(row);
        // A row without valid values yields NaN and is passed over. The first valid row needs the
        // explicit NaN test on best, as comparing with NaN is false in either direction.
        if (!std::isnan(v) && (std::isnan(best) || (max ? v > best : v < best)))
            best = v;
    }
    return best;
}

bool CompareEqual(double v, double r)
{
    return v == r;
}
bool CompareNotEqual(double v, double r)
{
    return v != r;
}
bool CompareLower(double v, double r)
{
    return v < r;
}
bool CompareHigher(double v, double r)
{
    return v > r;
}
bool CompareLowerEqual(double v, double r)
{
    return v <= r;
}
bool CompareHigherEqual(double v, double r)
{
    return v >= r;
}

} // namespace

int AppendToIntArray(TIArray& array, int32_t value)
{
    array.push_back(value);
    return int(array.size()) - 1;
}

void AppendToDoubleArray(TDArray& array, double value)
{
    array.push_back(value);
}

void AppendToStringArray(TSArray& array, const QString& value)
{
    array.push_back(value);
}

void AppendToStringPairArray(T2SArray& array, const QString& first, const QString& second)
{
    array.emplace_back(first, second);
}

bool IntArrayContains(std::span<const int32_t> array, int32_t value)
{
    return std::find(array.begin(), array.end(), value) != array.end();
}

void RemoveFromIntArray(TIArray& array, int32_t value)
{
    auto it = std::find(array.begin(), array.end(), value);
    if (it != array.end())
        array.erase(it);
}

// Drops every occurrence of the value, unlike RemoveFromIntArray, which stops at the first. The
// span must not view out, which is cleared before reading.
void CopyIntArrayWithout(std::span<const int32_t> array, int32_t value, TIArray& out)
{
    out.clear();
    for (int32_t v : array)
        if (v != value)
            out.push_back(v);
}

int32_t IntArrayMin(std::span<const int32_t> array)
{
    int32_t m = std::numeric_limits<int32_t>::max();
    for (int32_t v : array)
        m = std::min(m, v);
    return m;
}

void SortIntArrayDistinct(std::span<const int32_t> array, TIArray& out)
{
    out.assign(array.begin(), array.end());
    std::sort(out.begin(), out.end());
}

void DoubleToExtArray(std::span<const double> array, TEArray& out)
{
    out.assign(array.begin(), array.end());
}

void ExtToDoubleArray(std::span<const long double> array, TDArray& out)
{
    out.resize(array.size());
    for (size_t i = 0; i < array.size(); ++i)
        out[i] = double(array[i]);
}

double ArraySum(std::span<const double> values)
{
    double sum = 0;
    // Tells a sum that is truly 0, as for 1 and -1, from an array without any valid value, which
    // gives NaN.
    bool any = false;
    for (double v : values) {
        if (!std::isnan(v)) {
            sum += v;
            any = true;
        }
    }
    return any ? sum : kNaN;
}

double ArrayMean(std::span<const double> values)
{
    int n = 0;
    return double(MeanOf(values, n));
}

double ArrayStdDevN(std::span<const double> values)
{
    return double(StdDevOf(values, false));
}

double ArrayStdDev(std::span<const double> values)
{
    return double(StdDevOf(values, true));
}

// The deviation is NaN below two valid values, and so is the result. For 9 and 11 the mean is 10
// and the sample deviation about 1.414, giving about 14.14; ArrayCVN gives 10 for the same values.
double ArrayCV(std::span<const double> values)
{
    return CoefficientOfVariation(ArrayMean(values), ArrayStdDev(values));
}

double ArrayCVN(std::span<const double> values)
{
    return CoefficientOfVariation(ArrayMean(values), ArrayStdDevN(values));
}

double ArrayMin(std::span<const double> values)
{
    return Extreme<double, false>(values);
}

double ArrayMax(std::span<const double> values)
{
    return Extreme<double, true>(values);
}

double ArrayQuantile(std::span<const double> values, double percent, TDArray& scratch)
{
    // Written as a negated range test so that a NaN percent is refused too.
    if (!(percent > 0 && percent < 100))
        return kNaN;
    // The selection below reorders its data, so it works on this copy and the caller's values keep
    // their order.
    RemoveNaNs(values, scratch);
    const size_t n = scratch.size();
    if (n == 0)
        return kNaN;
    if (n == 1)
        return scratch[0];
    // Fractional position among the sorted values. For 10, 20, 30, 40 and percent 25 it is 25 * 3
    // / 100 = 0.75, so c is 0 and w is 0.75, and the result is 10 + 0.75 * 10 = 17.5.
    const long double pos = (long double)percent * (n - 1) / 100;
    const size_t c = std::min(size_t(pos), n - 1);
    const long double w = pos - c;
    // Selection instead of a full sort: only the c-th value and its successor matter.
    auto lowIt = scratch.begin() + ptrdiff_t(c);
    // Afterwards the c-th smallest value is in place and nothing behind it is smaller, which is
    // why the minimum of the tail is its successor in sorted order.
    std::nth_element(scratch.begin(), lowIt, scratch.end());
    const long double low = *lowIt;
    // On an exact position no successor is needed, and at the last element there is none: the tail
    // would be empty and its minimum could not be dereferenced.
    if (w == 0 || c + 1 >= n)
        return double(low);
    const long double high = *std::min_element(lowIt + 1, scratch.end());
    return double(low + w * (high - low));
}

double ArrayQuantile(std::span<const double> values, double percent)
{
    // One buffer per thread lets concurrent calls run without a lock, while its capacity carries
    // over from call to call.
    thread_local TDArray scratch;
    return ArrayQuantile(values, percent, scratch);
}

int IndexOfArrayMin(std::span<const double> values)
{
    return IndexOfExtreme<double, false>(values);
}

int IndexOfArrayMax(std::span<const double> values)
{
    return IndexOfExtreme<double, true>(values);
}

double MatrixMin(const TDMatrix& matrix)
{
    return MatrixExtreme(matrix, false);
}

double MatrixMax(const TDMatrix& matrix)
{
    return MatrixExtreme(matrix, true);
}

long double ExtArrayStdDevN(std::span<const long double> values)
{
    return StdDevOf(values, false);
}

long double ExtArrayStdDev(std::span<const long double> values)
{
    return StdDevOf(values, true);
}

long double ExtArrayMin(std::span<const long double> values)
{
    return Extreme<long double, false>(values);
}

long double ExtArrayMax(std::span<const long double> values)
{
    return Extreme<long double, true>(values);
}

// Magnitudes are compared but the signed value is returned. On a tie the earlier one stays: -5, 3,
// 5 gives -5.
long double ExtArrayMaxAbs(std::span<const long double> values)
{
    long double best = kLongNaN;
    for (long double v : values)
        if (!std::isnan(v) && (std::isnan(best) || std::fabs(v) > std::fabs(best)))
            best = v;
    return best;
}

int IndexOfExtArrayMin(std::span<const long double> values)
{
    return IndexOfExtreme<long double, false>(values);
}

int IndexOfExtArrayMax(std::span<const long double> values)
{
    return IndexOfExtreme<long double, true>(values);
}

void RemoveNaNs(std::span<const double> values, TDArray& out)
{
    CopyValid(values, out);
}

void RemoveNaNs(std::span<const long double> values, TEArray& out)
{
    CopyValid(values, out);
}

// NaNs have to go before sorting, because they break the ordering that std::sort requires.
void SortedValidValues(std::span<const double> values, TDArray& out)
{
    CopyValid(values, out);
    std::sort(out.begin(), out.end());
}

void SortedValidValues(std::span<const long double> values, TEArray& out)
{
    CopyValid(values, out);
    std::sort(out.begin(), out.end());
}

double SafePlus(double a, double b)
{
    return Finite(a + b);
}

double SafeMinus(double a, double b)
{
    return Finite(a - b);
}

double SafeMultiply(double a, double b)
{
    return Finite(a * b);
}

double SafeDivide(double a, double b)
{
    // The comparison also catches a negative zero. A NaN divisor passes it and ends as NaN in
    // Finite.
    return b == 0 ? kNaN : Finite(a / b);
}

long double SafeDivideExt(long double a, long double b)
{
    if (b == 0)
        return kLongNaN;
    const long double r = a / b;
    // Checked here rather than through Finite, which takes a double and would narrow the quotient.
    return std::isfinite(r) ? r : kLongNaN;
}

double AbsDifference(double a, double b)
{
    return Finite(std::fabs(a - b));
}

double SafeNegate(double x)
{
    return -x;
}

double SafeAbs(double x)
{
    return std::fabs(x);
}

double SafeSquare(double x)
{
    return Finite(x * x);
}

double SafeSqrt(double x)
{
    // NaN fails this comparison too, so it needs no test of its own.
    return x >= 0 ? std::sqrt(x) : kNaN;
}

double SafeLn(double x)
{
    return x > 0 ? Finite(std::log(x)) : kNaN;
}

double SafeLog10(double x)
{
    return x > 0 ? Finite(std::log10(x)) : kNaN;
}

bool TryExp(double& result, double x)
{
    // The negated range also refuses NaN. Far below zero the power underflows: x = -1000 stores 0
    // and still returns true.
    if (!(x >= -4932 && x <= 308.23)) {
        result = kNaN;
        return false;
    }
    result = std::exp(x);
    return true;
}

bool TryPower10(double& result, double x)
{
    // 10 to the power 308.23 is about 1.698e308, just under the largest double of about 1.797e308,
    // so the conversion below cannot overflow. At -400 the result is 0 with true.
    if (!(x >= -4932 && x <= 308.23)) {
        result = kNaN;
        return false;
    }
    result = double(std::pow(10.0L, (long double)x));
    return true;
}

bool TryPower(double& result, double base, double exponent)
{
    const double r = std::pow(base, exponent);
    // The operands need their own NaN tests, because pow answers 1 for a base of 1 with a NaN
    // exponent and for a NaN base with exponent 0.
    if (std::isnan(base) || std::isnan(exponent) || !std::isfinite(r)) {
        result = kNaN;
        return false;
    }
    result = r;
    return true;
}

bool TryPowerExt(long double& result, long double base, long double exponent)
{
    const long double r = std::pow(base, exponent);
    if (std::isnan(base) || std::isnan(exponent) || !std::isfinite(r)) {
        result = kLongNaN;
        return false;
    }
    result = r;
    return true;
}

// A mean of 0 gives NaN, and a negative mean a negative result. With mean 50 and deviation 2 it is
// 4.
double CoefficientOfVariation(double mean, double stdDev)
{
    return SafeMultiply(SafeDivide(stdDev, mean), 100);
}

bool SameValueAtDecimals(int decimals, long double a, long double b)
{
    const float factor = std::pow(10.0f, float(decimals));
    // Inside this bound both products round to a 64-bit integer; nearbyint rounds halves to even.
    constexpr long double limit = 9223372036854775807.0L;
    // With 2 decimals, 1.234 and 1.2301 scale to about 123.4 and 123.01; both round to 123 and
    // count as the same.
    const long double sa = std::nearbyint(a * factor);
    const long double sb = std::nearbyint(b * factor);
    // NaN and infinities fail this test as well, so neither reaches the integer conversion, and
    // two NaNs do not count as the same.
    if (!(std::fabs(sa) <= limit && std::fabs(sb) <= limit))
        return false;
    return int64_t(sa) == int64_t(sb);
}

double IdentityValue(double x)
{
    return x;
}

// The caller has to check for nullptr before calling through the result; a mode outside the
// enumeration also ends there.
TCompareFunc GetCompareFunc(TCompareMode mode)
{
    switch (mode) {
    case cmEqual:
        return CompareEqual;
    case cmNotEqual:
        return CompareNotEqual;
    case cmLower:
        return CompareLower;
    case cmHigher:
        return CompareHigher;
    case cmLowerEqual:
        return CompareLowerEqual;
    case cmHigherEqual:
        return CompareHigherEqual;
    case cmUndef:
        break;
    }
    return nullptr;
}

QString CompareModeToName(TCompareMode mode)
{
    const int i = int(mode);
    // The ordinal indexes the name table, so enumerators and names must stay in the same order. An
    // ordinal outside the table gives a null string.
    return i >= 0 && i <= int(cmUndef) ? QString::fromLatin1(CompareModeNames[i]) : QString();
}

TCompareMode CompareModeFromName(const QString& name)
{
    // The loop ends before cmUndef; its own name therefore falls through to the same answer as an
    // unknown one.
    for (int i = 0; i < int(cmUndef); ++i)
        if (name.compare(QLatin1String(CompareModeNames[i]), Qt::CaseInsensitive) == 0)
            return TCompareMode(i);
    return cmUndef;
}

} // namespace kivo
