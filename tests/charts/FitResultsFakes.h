/*
 * Lets a window list, extend and shrink fit parameters while no curve is calculated. A
 * FakeDoseResponse holds its FakeFitTable by value and passes it its own address, so callers can
 * go from fit to table and back. Adding or removing an EC value edits the table's vector in place,
 * and the lookups read that same vector, so a change shows at the next call.
 */
#pragma once
// Fit results for the fit results window's tests without the curve-fit library: a parameter table and a
// dose-response fit object that names its ECx values "EC" + percent, as the library does.

#include "charts/ChartContracts.h"
#include "model/CurveFitInterface.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kivo::test {

class FakeFitTable : public IFitParameterTable {
public:
    FakeFitTable(TFitType type, std::vector<std::pair<QString, double>> parameters, TCurveFitResult* fit = nullptr)
        : Parameters(std::move(parameters))
        , Fit(fit)
        , m_type(type)
    { }
    int GetCount() const override { return int(Parameters.size()); }
    TFitType GetFitType() const override { return m_type; }
    QString GetName(int i) const override { return i >= 0 && i < GetCount() ? Parameters[size_t(i)].first : QString(); }
    double GetValue(int i) const override { return i >= 0 && i < GetCount() ? Parameters[size_t(i)].second : NAN; }
    // The first match wins and case is ignored. NAN means the name is absent, which AddECValue
    // relies on to detect duplicates.
    double GetValueByName(const QString& name) const override
    {
        for (const auto& p : Parameters)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return p.second;
        return NAN;
    }
    bool Rename(const QString&, const QString&) override { return false; }
    int GetState() const override { return 0; }
    bool IsDisplayList() const override { return true; }
    void SelectDisplayList(bool) override { }
    TCurveFitResult* GetFitObject() override { return Fit; }

    std::vector<std::pair<QString, double>> Parameters;
    // Not owned. In a FakeDoseResponse it points at the enclosing object, which must therefore
    // keep its address while the table is in use.
    TCurveFitResult* Fit;

private:
    TFitType m_type;
};

// A dose-response fit with its table: Bottom, Top, EC50, Slope.
class FakeDoseResponse : public TCurveFitResult {
public:
    FakeDoseResponse()
        : Table(ftDoseResp, {{"Bottom", 0.1}, {"Top", 2.0}, {"EC50", 12.5}, {"Slope", 1.2}}, this)
    { }
    bool IsValid() const override { return true; }
    bool IsXLog() const override { return false; }
    bool IsYLog() const override { return false; }
    TFitType GetFitType() const override { return ftDoseResp; }
    QString GetEquation() const override
    {
        return QStringLiteral("y = Bottom + (Top - Bottom) / (1 + (x/EC50)^Slope)");
    }
    IFitParameterTable* GetParameterTable() override { return &Table; }
    uint8_t CalcY(double&, double) const override { return cfNotComputable; }
    uint8_t CalcX(double&, double) const override { return cfNotComputable; }
    void SetECNameIndex(int) override { }
    bool AddECValue(int percent) override
    {
        const QString name = QStringLiteral("EC%1").arg(percent);
        if (!std::isnan(Table.GetValueByName(name)))
            return false;
        // Scales linearly and ignores Slope: 20 percent gives 12.5 * 20 / 50 = 5, and 80 percent
        // gives 20. EC50 is in the table from the start, so adding 50 is refused above.
        Table.Parameters.emplace_back(name, 12.5 * percent / 50.0);
        return true;
    }
    bool RemoveECValue(const QString& name) override
    {
        auto& p = Table.Parameters;
        // Matches the exact case, unlike GetValueByName, and accepts any parameter name, not just
        // the EC ones.
        const auto it = std::find_if(p.begin(), p.end(), [&](const auto& e) { return e.first == name; });
        if (it == p.end())
            return false;
        p.erase(it);
        return true;
    }
    std::unique_ptr<TCurveFitResult> Clone() const override { return nullptr; }
    FitDiagnostics GetDiagnostics() const override { return {}; }

    FakeFitTable Table;
};

// A result row as the main window builds it.
inline TGuiFitResults FitResult(const QString& group, IFitParameterTable* table, const QString& chromaticNo = "1",
    const QString& channel = "A", const QString& formula = "y = a + b*x")
{
    TGuiFitResults r;
    r.GroupName = group;
    r.Table = table;
    r.ChromaticNo = chromaticNo;
    // "1" reads 450 nm and "2" reads 500 nm; text that is no number converts to 0 and gives 400
    // nm.
    r.ChromaticText = QStringLiteral("%1 nm").arg(400 + 50 * chromaticNo.toInt());
    r.Channel = channel;
    r.Formula = formula;
    return r;
}

} // namespace kivo::test
