/*
 * Turns a calculation id into an object that runs the matching numeric routine. Each factory picks
 * a routine and wraps it in the calculator class for its argument shape, such as one array, two
 * arrays or a few numbers, and the wrapper forwards the call. The caller has to use the call form
 * that fits the id, because the base class answers the other forms with NaN. The value
 * transformers at the end hold a display kind with its parameters and can be copied.
 */
#include "model/Calculators.h"

#include <limits>

namespace kivo {

namespace {

// ArrayQuantile also has a form with a scratch buffer; the calculators bind the one without.
const TArrayValueRoutine Quantile = static_cast<TArrayValueRoutine>(ArrayQuantile);

// For routines that need one array and nothing else; the result is to be called through CalcArray.
std::unique_ptr<TCalculator> Array(TArrayRoutine r)
{
    return std::make_unique<TPA1Calculator>(r);
}

// For routines of two numbers; the result answers CalcValues2 and also CalcWithArgs.
std::unique_ptr<TCalculator> Values2(TValues2Routine r)
{
    return std::make_unique<TPD2Calculator>(r);
}

} // namespace

// The base bodies are the fallback for a call form that a calculator does not support. Such a
// mismatch raises no error and looks just like a missing result, so check the pairing of id and
// call form when NaN turns up unexpectedly.
double TCalculator::CalcArray(std::span<const double>) const
{
    return kNaN;
}

double TCalculator::CalcArrayValue(std::span<const double>, double) const
{
    return kNaN;
}

double TCalculator::CalcArrays(std::span<const double>, std::span<const double>) const
{
    return kNaN;
}

double TCalculator::CalcArraysValue(std::span<const double>, std::span<const double>, double) const
{
    return kNaN;
}

double TCalculator::CalcArraysWindow(std::span<const double>, std::span<const double>, int, bool) const
{
    return kNaN;
}

double TCalculator::CalcValue(double) const
{
    return kNaN;
}

double TCalculator::CalcValues2(double, double) const
{
    return kNaN;
}

double TCalculator::CalcValues3(double, double, double) const
{
    return kNaN;
}

double TCalculator::CalcValues4(double, double, double, double) const
{
    return kNaN;
}

// A common form for calculators of numbers, whatever their argument count: x is the value to work
// on and the remaining arguments come as a list.
double TCalculator::CalcWithArgs(std::span<const double>, double) const
{
    return kNaN;
}

double TPA1Calculator::CalcArray(std::span<const double> values) const
{
    return m_routine(values);
}

double TPA1D1Calculator::CalcArrayValue(std::span<const double> values, double value) const
{
    return m_routine(values, value);
}

double TPA2Calculator::CalcArrays(std::span<const double> first, std::span<const double> second) const
{
    return m_routine(first, second);
}

double TPA2D1Calculator::CalcArraysValue(
    std::span<const double> first, std::span<const double> second, double value) const
{
    return m_routine(first, second, value);
}

double TPA2I1B1Calculator::CalcArraysWindow(
    std::span<const double> first, std::span<const double> second, int width, bool rising) const
{
    return m_routine(first, second, width, rising);
}

double TPD1Calculator::CalcValue(double x) const
{
    return m_routine(x);
}

double TPD2Calculator::CalcValues2(double a, double b) const
{
    return m_routine(a, b);
}

double TPD2Calculator::CalcWithArgs(std::span<const double> args, double x) const
{
    // x takes the first place and the list fills the rest: x = 10 with {2} calls the routine with
    // 10 and 2. An empty list gives NaN instead of a read past its end, and surplus entries are
    // ignored.
    return args.size() >= 1 ? m_routine(x, args[0]) : kNaN;
}

double TPD3Calculator::CalcValues3(double a, double b, double c) const
{
    return m_routine(a, b, c);
}

double TPD3Calculator::CalcWithArgs(std::span<const double> args, double x) const
{
    // Needs two entries: x = 10 with {2, 5} calls the routine with 10, 2 and 5, while {2} alone
    // gives NaN.
    return args.size() >= 2 ? m_routine(x, args[0], args[1]) : kNaN;
}

double TPD4Calculator::CalcValues4(double a, double b, double c, double d) const
{
    return m_routine(a, b, c, d);
}

double TPD4Calculator::CalcWithArgs(std::span<const double> args, double x) const
{
    // Needs three entries, which become the second to fourth arguments in list order.
    return args.size() >= 3 ? m_routine(x, args[0], args[1], args[2]) : kNaN;
}

std::unique_ptr<TCalculator> CreateStatCalculator(TStatCalc id)
{
    switch (id) {
    case CALCID_AVG:
        return Array(ArrayMean);
    case CALCID_STDDEV:
        return Array(ArrayStdDev);
    case CALCID_STDDEVN:
        return Array(ArrayStdDevN);
    case CALCID_CV:
        return Array(ArrayCV);
    case CALCID_CVN:
        return Array(ArrayCVN);
    case CALCID_MIN:
        return Array(ArrayMin);
    case CALCID_MAX:
        return Array(ArrayMax);
    case CALCID_MEDIAN:
        // Unlike its neighbours this calculator answers CalcArrayValue; CalcArray on a median
        // gives NaN.
        return std::make_unique<TPA1D1Calculator>(Quantile); // the caller passes the percent
    case CALCID_SUM:
        return Array(ArraySum);
    }
    // Reached for an id without a case, so the caller has to expect null. The switch has no
    // default, which lets a compiler warn about an enumerator that was forgotten.
    return nullptr;
}

std::unique_ptr<TCalculator> CreateKineticCalculator(TKineticCalc id)
{
    // The call form depends on the figure. Slope and time to maximum use CalcArrays, time to
    // threshold uses CalcArraysValue, the two sliding-slope figures use CalcArraysWindow with
    // width and direction, the median uses CalcArrayValue, and the rest use CalcArray.
    switch (id) {
    case KINID_SLOPE:
        return std::make_unique<TPA2Calculator>(ArraySlope);
    case KINID_TIMETOTHRESH:
        return std::make_unique<TPA2D1Calculator>(XAtFirstThreshold);
    case KINID_TIMETOMAX:
        return std::make_unique<TPA2Calculator>(XAtArrayMax);
    case KINID_SUM:
        return Array(ArraySum);
    case KINID_AVERAGE:
        return Array(ArrayMean);
    case KINID_MAXIMUM:
        return Array(ArrayMax);
    case KINID_MINIMUM:
        return Array(ArrayMin);
    case KINID_SDN:
        return Array(ArrayStdDevN);
    case KINID_SD:
        return Array(ArrayStdDev);
    case KINID_CVN:
        return Array(ArrayCVN);
    case KINID_CV:
        return Array(ArrayCV);
    case KINID_MAXSLOPE:
        return std::make_unique<TPA2I1B1Calculator>(MaxSlidingSlope);
    case KINID_TIMETOMAXSLOPE:
        return std::make_unique<TPA2I1B1Calculator>(XAtMaxSlidingSlope);
    case KINID_MEDIAN:
        return std::make_unique<TPA1D1Calculator>(Quantile);
    }
    return nullptr;
}

std::unique_ptr<TCalculator> CreateQualityCalculator(TQualityCalc id)
{
    switch (id) {
    case QCCALCID_ZPRIME:
        return std::make_unique<TPA2Calculator>(ZPrimeFactor);
    case QCCALCID_SB:
        // The cast names the wanted signature, which selects the form that takes two arrays should
        // the name have several.
        return std::make_unique<TPA2Calculator>(TArraysRoutine(SignalToBackground));
    case QCCALCID_SN:
        return std::make_unique<TPA2Calculator>(TArraysRoutine(SignalToNoise));
    case QCCALCID_PERCENTRATIO:
        // This one takes three single numbers where the other quality figures take two arrays, so
        // the caller has to branch on the id.
        return std::make_unique<TPD3Calculator>(PercentOfRange);
    }
    return nullptr;
}

std::unique_ptr<TCalculator> CreateChannelCalculator(TChannelCalc id)
{
    // The argument count varies with the id: three numbers for the ratio, four for
    // CHCALCID_DELTAF, two for the others.
    switch (id) {
    case CHCALCID_RATIO:
        return std::make_unique<TPD3Calculator>(RatioWithFactor);
    case CHCALCID_POLARIZATION:
        return Values2(Polarization);
    case CHCALCID_ANISOTROPY:
        return Values2(Anisotropy);
    case CHCALCID_INTENSITY:
        return Values2(TotalIntensity);
    case CHCALCID_DELTAF:
        return std::make_unique<TPD4Calculator>(DeltaFPercent);
    }
    return nullptr;
}

std::unique_ptr<TCalculator> CreateRangeCalculator(TRangeCalc id)
{
    // Each of these takes two numbers and passes them on in the order given, which matters for the
    // difference and the quotient.
    switch (id) {
    case RGCALCID_MINUS:
        return Values2(SafeMinus);
    case RGCALCID_DIV:
        return Values2(SafeDivide);
    case RGCALCID_PLUS:
        return Values2(SafePlus);
    case RGCALCID_MULT:
        return Values2(SafeMultiply);
    }
    return nullptr;
}

std::unique_ptr<TCalculator> CreateConcentrCalculator(TConcentrCalc id)
{
    // Every case takes two numbers, so a ratio comes back without any extra factor.
    switch (id) {
    case CCCALCID_MINUS:
        return Values2(SafeMinus);
    case CCCALCID_DIV_K_C:
    case CCCALCID_DIV_C_K:
        return Values2(SafeDivide); // the caller orders known and calculated concentration as the id names them
    case CCCALCID_PERCENTDEV:
        return Values2(PercentDeviation);
    }
    return nullptr;
}

void TValueTransformer::SetParameters(const TDArray& parameters)
{
    m_parameters = parameters;
    // The factor is derived from the list, so both must be set together here. An empty list gives
    // the default; {500, 2} gives 500, and the 2 stays in the list only.
    m_factor = parameters.empty() ? DefaultmODFactor : parameters[0];
}

std::unique_ptr<TValueTransformer> CreateValueTransformer(TDisplaySettings kind)
{
    return std::make_unique<TValueTransformer>(kind);
}

std::unique_ptr<TValueTransformer> CopyValueTransformer(const TValueTransformer* transformer)
{
    if (!transformer)
        return nullptr;
    auto copy = CreateValueTransformer(transformer->Kind());
    // Going through SetParameters derives the factor again, so a copy of {500} also works with
    // 500.
    copy->SetParameters(transformer->Parameters());
    return copy;
}

} // namespace kivo
