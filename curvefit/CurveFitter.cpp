#include "curvefit/CurveFitter.h"

#include <algorithm>
#include <cmath>

namespace kivo::cf {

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
    return ok && p >= 1 && p <= 99 && QString::number(p) == name.mid(2);
}

TCurveFitter::TCurveFitter(TFitType type, const CurveFitConfig& config)
    : m_type(type)
    , m_maxIterations(std::max(1, config.maxIterations))
{ }

bool TCurveFitter::SetMidpointName(const QString& name)
{
    if (name.isEmpty() || IsReservedDoseResponseName(name))
        return false;
    m_midpointName = name;
    return true;
}

uint8_t TCurveFitter::GetResult(std::unique_ptr<TCurveFitResult>& result)
{
    result = std::move(m_result);
    const uint8_t state = result ? m_state : uint8_t(fsNone);
    m_state = fsNone;
    return state;
}

uint8_t TCurveFitter::Fit(std::span<const double> x, std::span<const double> y, int mode, const TFitObj& settings)
{
    // Every mode is an unweighted fit; the standards' deviations are never weights.
    (void)mode;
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

    if (const uint8_t error = keepFinitePoints(x, y, logX, logY, settings); error != feNone)
        return error;
    const int n = int(m_x.size());
    const int distinct = toFittedSpace(logX, logY);

    const bool anyLogAxis = settings.XValuesLog || settings.YValuesLog;
    const bool throughZero = m_type == ftLinReg && !anyLogAxis && m_forceThroughZero.value_or(settings.ForceTroughZero);
    if ((n >= 2 && distinct == 1) || (throughZero && n == 1 && m_X[0] == 0))
        return feAllXEqual;
    const int freePlateaus = int(std::isnan(settings.Bottom)) + int(std::isnan(settings.Top));
    const int minimum = MinimumPoints(m_type, throughZero, freePlateaus);
    if (n < minimum || distinct < minimum)
        return feNotEnoughPoints;

    TFitInput in;
    in.X = m_X.data();
    in.Y = m_Y.data();
    in.n = n;
    in.forceThroughZero = throughZero;
    in.bottom = settings.Bottom;
    in.top = settings.Top;
    in.maxIterations = m_maxIterations;
    if (doseResponse) {
        m_lnX.resize(size_t(n));
        m_work.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_lnX[size_t(i)] = std::log(m_X[size_t(i)]);
        in.lnX = m_lnX.data();
        in.work = m_work.data();
    }

    TFitOutput out;
    TFitModel& model = out.model;
    model.type = m_type;
    model.xLog = m_type == ftExponential ? false : settings.XValuesLog;
    model.yLog = m_type == ftExponential ? false : settings.YValuesLog;
    const auto [xMin, xMax] = std::minmax_element(m_x.begin(), m_x.end());
    model.dataXMin = *xMin;
    model.dataXMax = *xMax;

    runFit(in, out);
    deliver(out, settings);
    return feNone;
}

uint8_t TCurveFitter::keepFinitePoints(
    std::span<const double> x, std::span<const double> y, bool logX, bool logY, const TFitObj& settings)
{
    const bool doseResponse = m_type == ftDoseResp;
    m_x.clear();
    m_y.clear();
    for (size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            m_x.push_back(x[i]);
            m_y.push_back(y[i]);
        }
    if ((logX || doseResponse) && std::any_of(m_x.begin(), m_x.end(), [](double v) { return v <= 0; }))
        return feLogXNotPossible;
    if (logY && std::any_of(m_y.begin(), m_y.end(), [](double v) { return v <= 0; }))
        return feLogYNotPossible;
    if (doseResponse && logY && (settings.Bottom <= 0 || settings.Top <= 0))
        return feLogYNotPossible;
    return feNone;
}

int TCurveFitter::toFittedSpace(bool logX, bool logY)
{
    // Sorted by X; ties keep their input order.
    const int n = int(m_x.size());
    m_order.resize(size_t(n));
    m_X.resize(size_t(n));
    m_Y.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_order[size_t(i)] = i;
        m_X[size_t(i)] = logX ? std::log10(m_x[size_t(i)]) : m_x[size_t(i)];
    }
    if (!std::is_sorted(m_X.begin(), m_X.end()))
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
            return m_X[size_t(a)] < m_X[size_t(b)] || (m_X[size_t(a)] == m_X[size_t(b)] && a < b);
        });
    for (int i = 0; i < n; ++i) {
        const size_t j = size_t(m_order[size_t(i)]);
        m_X[size_t(i)] = logX ? std::log10(m_x[j]) : m_x[j];
        m_Y[size_t(i)] = logY ? std::log10(m_y[j]) : m_y[j];
    }
    int distinct = n > 0 ? 1 : 0;
    for (int i = 1; i < n; ++i)
        distinct += m_X[size_t(i)] != m_X[size_t(i - 1)];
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
    if (out.state != fsOk)
        out.model.valid = false;
    TPercentList percents;
    if (m_type == ftDoseResp)
        percents = NormalisedPercents(settings.ECxValues);
    m_result
        = std::make_unique<TFitResult>(std::move(out.model), m_midpointName, std::move(percents), 0, out.diagnostics);
    m_state = out.state;
}

} // namespace kivo::cf
