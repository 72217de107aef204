#pragma once
// One fitter per fit type. A fitter is used by one thread at a time; its working buffers keep their capacity,
// so a loop over many wells allocates little more than the result objects.

#include "curvefit/FitResult.h"
#include "curvefit/Fits.h"

#include <optional>
#include <vector>

namespace kivo::cf {

// Error codes of Fit.
enum : uint8_t {
    feNone = 0,
    feSizeMismatch = 1,
    feEmpty = 2,
    feLogXNotPossible = 3,
    feLogYNotPossible = 4,
    feNotEnoughPoints = 5,
    feAllXEqual = 6,
};

class TCurveFitter : public ICurveFitter {
public:
    TCurveFitter(TFitType type, const CurveFitConfig& config);

    TFitType GetFitType() const override { return m_type; }
    uint8_t Fit(std::span<const double> x, std::span<const double> y, int mode, const TFitObj& settings) override;
    uint8_t GetResult(std::unique_ptr<TCurveFitResult>& result) override;
    void SetForceThroughZero(bool on) override { m_forceThroughZero = on; }
    QString GetMidpointName() const override { return m_midpointName; }
    bool SetMidpointName(const QString& name) override;

private:
    uint8_t fit(std::span<const double> x, std::span<const double> y, const TFitObj& settings);
    // Keeps in m_x, m_y the m_count points whose x and y are both finite; an error where a log axis, or the
    // 4-parameter fit's log x, meets a value of 0 or below.
    uint8_t keepFinitePoints(
        std::span<const double> x, std::span<const double> y, bool logX, bool logY, const TFitObj& settings);
    // Points m_fitX, m_fitY at the kept points in the fitted space, sorted by X, and sets their x range (x units);
    // returns the count of distinct X.
    int toFittedSpace(bool logX, bool logY);
    // The fit of this fitter's type.
    void runFit(const TFitInput& in, TFitOutput& out) const;
    void deliver(TFitOutput& out, const TFitObj& settings);

    TFitType m_type;
    int m_maxIterations;
    std::optional<bool> m_forceThroughZero;
    QString m_midpointName = QStringLiteral("IP");
    std::unique_ptr<TCurveFitResult> m_result;
    uint8_t m_state = fsNone;
    // Working buffers: they only grow.
    std::vector<int> m_order;
    std::vector<double> m_x, m_y, m_X, m_Y, m_lnX, m_work;
    int m_count = 0; // kept points
    double m_xMin = kNaN, m_xMax = kNaN;
    const double* m_fitX = nullptr; // in m_x or m_X
    const double* m_fitY = nullptr;
};

// A name a 4-parameter table may hold besides the midpoint ("Bottom", "EC10" ...), case ignored.
bool IsReservedDoseResponseName(const QString& name);

} // namespace kivo::cf
