/*
 * Turns raw measured points into a fit result. Fit discards the previous result, drops non-finite
 * points, converts and sorts the rest, checks that they suffice, runs the fit function for the
 * type and stores result and state for GetResult to collect. Unusable input comes back as an error
 * code without a result, while a fit that ran but failed gives an invalid result with its state.
 * The buffers are members reused between calls, so one object can serve only one Fit at a time.
 */
#include "curvefit/CurveFitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kivo::cf {

namespace {

// The buffer's data with room for n values; it only ever grows, so a loop of fits allocates once.
template <class T> T* withRoom(std::vector<T>& buffer, int n)
{
    // After a larger fit the buffer holds stale values past n, so loops must be bounded by the
    // point count, not by size().
    if (buffer.size() < size_t(n))
        buffer.resize(size_t(n));
    return buffer.data();
}

} // namespace

bool IsReservedDoseResponseName(const QString& name)
{
    for (const char* fixed : {"Bottom", "Slope", "Top", "r²"})
        if (name.compare(QString::fromUtf8(fixed), Qt::CaseInsensitive) == 0)
            return true;
    if (name.size() < 3 || name.size() > 4)
        return false;
    const QString prefix = name.left(2).toUpper();
    if (prefix != QLatin1String("EC") && prefix != QLatin1String("IC"))
        return false;
    bool ok = false;
    const int p = name.mid(2).toInt(&ok);
    // Converting back refuses other spellings of a number: "ec50" is reserved, but "EC05" is not,
    // since 5 prints as "5".
    return ok && p >= 1 && p <= 99 && QString::number(p) == name.mid(2);
}

// An iteration limit of 0 or less becomes 1.
TCurveFitter::TCurveFitter(TFitType type, const CurveFitConfig& config)
    : m_type(type)
    , m_maxIterations(std::max(1, config.maxIterations))
{ }

bool TCurveFitter::SetMidpointName(const QString& name)
{
    // A refused name leaves the earlier one in force.
    if (name.isEmpty() || IsReservedDoseResponseName(name))
        return false;
    m_midpointName = name;
    return true;
}

uint8_t TCurveFitter::GetResult(std::unique_ptr<TCurveFitResult>& result)
{
    // Ownership passes to the caller, so a second call without a new Fit gives a null result and
    // fsNone.
    result = std::move(m_result);
    const uint8_t state = result ? m_state : uint8_t(fsNone);
    m_state = fsNone;
    return state;
}

uint8_t TCurveFitter::Fit(std::span<const double> x, std::span<const double> y, int mode, const TFitObj& settings)
{
    // Every mode is an unweighted fit; the standards' deviations are never weights.
    (void)mode;
    // Cleared first, so that an early return with an error code leaves no result of an earlier fit
    // behind.
    m_result.reset();
    m_state = fsNone;
    try {
        return fit(x, y, settings);
    } catch (...) {
        // Nothing crosses the library's boundary: the caller gets state 1 and an invalid result.
        m_result.reset();
        try {
            TFitModel model;
            model.type = m_type;
            m_result
                = std::make_unique<TFitResult>(std::move(model), m_midpointName, TPercentList {}, 0, FitDiagnostics {});
        } catch (...) { // without memory for the empty result the caller finds none; state 1 tells it why
        }
        m_state = fsException;
        // The failure is reported through the state, not through the error code.
        return feNone;
    }
}

uint8_t TCurveFitter::fit(std::span<const double> x, std::span<const double> y, const TFitObj& settings)
{
    if (x.size() != y.size())
        return feSizeMismatch;
    if (x.empty())
        return feEmpty;
    const bool logX = settings.XValuesLog && HonoursLogX(m_type);
    const bool logY = settings.YValuesLog && HonoursLogY(m_type);
    const bool doseResponse = m_type == ftDoseResp;

    // Must come before toFittedSpace, which takes logarithms without checking for values of 0 or
    // below.
    if (const uint8_t error = keepFinitePoints(x, y, logX, logY, settings); error != feNone)
        return error;
    const int n = m_count;
    const int distinct = toFittedSpace(logX, logY);

    const bool anyLogAxis = settings.XValuesLog || settings.YValuesLog;
    // Only a straight line on two linear axes can be forced through zero; there the fitter's own
    // setting, when present, overrides the one passed in.
    const bool throughZero = m_type == ftLinReg && !anyLogAxis && m_forceThroughZero.value_or(settings.ForceTroughZero);
    // Tested before the minimum count, so two points at the same X report feAllXEqual instead of
    // feNotEnoughPoints. A single point at x = 0 cannot fix the slope of a line through the
    // origin.
    if ((n >= 2 && distinct == 1) || (throughZero && n == 1 && m_fitX[0] == 0))
        return feAllXEqual;
    // A NaN plateau is one to be fitted; a number fixes it, which changes how many points are
    // needed.
    const int freePlateaus = int(std::isnan(settings.Bottom)) + int(std::isnan(settings.Top));
    const int minimum = MinimumPoints(m_type, throughZero, freePlateaus);
    if (n < minimum || distinct < minimum)
        return feNotEnoughPoints;

    // Points into the fitter's buffers, so it is valid only during this call.
    TFitInput in;
    in.X = m_fitX;
    in.Y = m_fitY;
    in.n = n;
    in.forceThroughZero = throughZero;
    in.bottom = settings.Bottom;
    in.top = settings.Top;
    in.maxIterations = m_maxIterations;
    if (doseResponse) {
        double* lnX = withRoom(m_lnX, n);
        for (int i = 0; i < n; ++i)
            lnX[i] = std::log(m_fitX[i]);
        in.lnX = lnX;
        in.work = withRoom(m_work, n);
    }

    TFitOutput out;
    TFitModel& model = out.model;
    model.type = m_type;
    // Taken from the settings as requested, not from logX and logY; only the exponential fit
    // clears both flags.
    model.xLog = m_type == ftExponential ? false : settings.XValuesLog;
    model.yLog = m_type == ftExponential ? false : settings.YValuesLog;
    model.dataXMin = m_xMin;
    model.dataXMax = m_xMax;

    runFit(in, out);
    deliver(out, settings);
    return feNone;
}

uint8_t TCurveFitter::keepFinitePoints(
    std::span<const double> x, std::span<const double> y, bool logX, bool logY, const TFitObj& settings)
{
    const bool doseResponse = m_type == ftDoseResp;
    double* keptX = withRoom(m_x, int(x.size()));
    double* keptY = withRoom(m_y, int(x.size()));
    // One pass, two points at a time: the kept points and whether any x or y is 0 or below.
    constexpr double kLargest = std::numeric_limits<double>::max();
    const int count = int(x.size());
    int n = 0;
    LaneMask xNotPositive = {}, yNotPositive = {};
    auto keep = [&](double u, double v) {
        if (!std::isfinite(u) || !std::isfinite(v))
            return;
        keptX[n] = u;
        keptY[n] = v;
        xNotPositive[0] |= u <= 0 ? -1 : 0;
        yNotPositive[0] |= v <= 0 ? -1 : 0;
        ++n;
    };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const Lanes u = LoadLanes<Lanes>(x.data() + i), v = LoadLanes<Lanes>(y.data() + i);
        // NaN fails the comparison and infinities exceed the largest double, so one test rejects
        // both.
        const LaneMask finite = (Abs(u) <= kLargest) & (Abs(v) <= kLargest);
        if (finite[0] && finite[1]) {
            // Stored at n, which may be odd once a point was dropped: for x = 1, NaN, 3, 4 the
            // first pair keeps only the 1, and the second pair goes to positions 1 and 2.
            std::memcpy(keptX + n, &u, sizeof u);
            std::memcpy(keptY + n, &v, sizeof v);
            xNotPositive |= u <= 0;
            yNotPositive |= v <= 0;
            n += 2;
        } else {
            keep(u[0], v[0]);
            keep(u[1], v[1]);
        }
    }
    if (i < count)
        keep(x[size_t(i)], y[size_t(i)]);
    m_count = n;
    // The mask has one flag per lane and single points mark only the first, so both are read. A
    // dropped point never causes this error.
    if ((logX || doseResponse) && (xNotPositive[0] || xNotPositive[1]))
        return feLogXNotPossible;
    if (logY && (yNotPositive[0] || yNotPositive[1]))
        return feLogYNotPossible;
    // Fixed plateaus need a logarithm too; a free one is NaN, compares false and passes.
    if (doseResponse && logY && (settings.Bottom <= 0 || settings.Top <= 0))
        return feLogYNotPossible;
    return feNone;
}

int TCurveFitter::toFittedSpace(bool logX, bool logY)
{
    const int n = m_count;
    // Skips copying and sorting; m_fitX and m_fitY then point straight at the kept points.
    if (!logX && !logY && std::is_sorted(m_x.data(), m_x.data() + n)) {
        // Already the fitted space, sorted: fitted as kept, and the x range at its ends.
        m_fitX = m_x.data();
        m_fitY = m_y.data();
        m_xMin = n > 0 ? m_x[0] : kNaN;
        m_xMax = n > 0 ? m_x[size_t(n - 1)] : kNaN;
    } else {
        const auto [xMin, xMax] = std::minmax_element(m_x.data(), m_x.data() + n);
        // The range is taken before the logarithm and so stays in data units.
        m_xMin = n > 0 ? *xMin : kNaN;
        m_xMax = n > 0 ? *xMax : kNaN;
        // Sorted by X; ties keep their input order.
        int* order = withRoom(m_order, n);
        double* X = withRoom(m_X, n);
        double* Y = withRoom(m_Y, n);
        for (int i = 0; i < n; ++i) {
            order[i] = i;
            // X first holds the sort keys in input order.
            X[i] = logX ? std::log10(m_x[size_t(i)]) : m_x[size_t(i)];
        }
        if (!std::is_sorted(X, X + n))
            std::sort(order, order + n, [X](int a, int b) { return X[a] < X[b] || (X[a] == X[b] && a < b); });
        // Overwrites the keys in sorted order, so each value is formed again from m_x: x = 3, 1, 2
        // has the order 1, 2, 0 and gives 1, 2, 3.
        for (int i = 0; i < n; ++i) {
            const size_t j = size_t(order[i]);
            X[i] = logX ? std::log10(m_x[j]) : m_x[j];
            Y[i] = logY ? std::log10(m_y[j]) : m_y[j];
        }
        m_fitX = X;
        m_fitY = Y;
    }
    int distinct = n > 0 ? 1 : 0;
    // Counting changes between neighbours works only on sorted X. It is done in the fitted space,
    // where two values whose logarithms round alike count as one.
    for (int i = 1; i < n; ++i)
        distinct += m_fitX[i] != m_fitX[i - 1];
    return distinct;
}

void TCurveFitter::runFit(const TFitInput& in, TFitOutput& out) const
{
    switch (m_type) {
    case ftLinReg:
        FitLine(in, out);
        break;
    case ftPolynom2:
        FitPolynomial(in, 2, out);
        break;
    case ftPolynom3:
        FitPolynomial(in, 3, out);
        break;
    case ftSegmReg:
        FitSegmental(in, out);
        break;
    // Both types store the same knots; the model's type, set before this call, tells them apart.
    case ftPointToPoint:
    case ftCubicSpline:
        FitKnots(in, out);
        break;
    case ftDoseResp:
        FitDoseResponse(in, out);
        break;
    case ftHyperbel:
        FitHyperbola(in, out);
        break;
    case ftExponential:
        FitExponential(in, out);
        break;
    default:
        out.state = fsException;
        break;
    }
}

void TCurveFitter::deliver(TFitOutput& out, const TFitObj& settings)
{
    // A failed fit is still delivered, but its model is marked invalid whatever the fit function
    // left there.
    if (out.state != fsOk)
        out.model.valid = false;
    // Stays empty for the other types, as only the dose-response fit uses the ECx percentages.
    TPercentList percents;
    if (m_type == ftDoseResp)
        percents = NormalisedPercents(settings.ECxValues);
    m_result
        = std::make_unique<TFitResult>(std::move(out.model), m_midpointName, std::move(percents), 0, out.diagnostics);
    m_state = out.state;
}

} // namespace kivo::cf
