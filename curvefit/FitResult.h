#pragma once
// The result object the library hands out: the fitted numbers, their parameter table with the ECx entries of a
// 4-parameter fit, and the diagnostics for the log.

#include "curvefit/FitModel.h"
#include "curvefit/FitParamTable.h"

#include <QVarLengthArray>

#include <cstddef>
#include <memory>
#include <vector>

namespace kivo::cf {

// The ECx percents of a result, ascending: a few in place, so a fit allocates none.
using TPercentList = QVarLengthArray<int, 8>;

class TFitResult : public TCurveFitResult {
public:
    // An invalid model gets NaN values and no ECx entries. names, when given, replace the parameter names
    // (a reloaded table keeps its renames).
    TFitResult(TFitModel model, const QString& midpointName, TPercentList percents, int ecNameIndex,
        const FitDiagnostics& diagnostics, const std::vector<QString>* names = nullptr);
    TFitResult(const TFitResult&) = delete;
    TFitResult& operator=(const TFitResult&) = delete;

    // A fit hands out a new result and its caller mostly drops the one before: the blocks of dropped results are
    // kept for the next ones, so a loop of fits allocates none.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    bool IsValid() const override { return m_model.valid; }
    bool IsXLog() const override { return m_model.xLog; }
    bool IsYLog() const override { return m_model.yLog; }
    TFitType GetFitType() const override { return m_model.type; }
    QString GetEquation() const override;
    IFitParameterTable* GetParameterTable() override { return &m_table; }
    uint8_t CalcY(double& y, double x) const override { return m_model.CalcY(y, x); }
    uint8_t CalcX(double& x, double y) const override { return m_model.CalcX(x, y); }
    void SetECNameIndex(int index) override;
    bool AddECValue(int percent) override;
    bool RemoveECValue(const QString& name) override;
    std::unique_ptr<TCurveFitResult> Clone() const override;
    FitDiagnostics GetDiagnostics() const override { return m_diagnostics; }

    const TFitModel& Model() const { return m_model; }
    const QString& MidpointName() const { return m_midpointName; }
    const TPercentList& Percents() const { return m_percents; }
    int ECNameIndex() const { return m_ecNameIndex; }
    const TFitParamTable& Table() const { return m_table; }

    // The x at which p % of the full effect is reached; NaN outside the standards' range.
    double ECValue(int percent) const;

private:
    bool hasECEntries() const { return m_model.valid && m_model.type == ftDoseResp; }
    QString ecName(int percent) const;

    TFitModel m_model;
    QString m_midpointName;
    TPercentList m_percents; // ascending, 1..99, with 50 for a 4-parameter fit
    int m_ecNameIndex;
    FitDiagnostics m_diagnostics;
    TFitParamTable m_table;
};

// The percents a 4-parameter result reports: the requested ones from 1 to 99, plus 50, ascending.
TPercentList NormalisedPercents(const std::vector<int>& requested);

} // namespace kivo::cf
