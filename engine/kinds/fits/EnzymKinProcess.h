#pragma once
// Enzyme kinetics: the reaction rate of every well (the steepest slope of its curve within a range of cycles),
// converted into concentration per time by a factor per group (entered extinction coefficients, or a linear
// calibration of the wells' end values against the standards' concentrations) and multiplied by the enzyme
// dilution. Per plate group the replicate means of the standards' rates are plotted against their substrate
// concentrations in one of five forms and fitted: a hyperbola (Michaelis-Menten) or a line (the four linearised
// plots), from which Vmax and Km follow.
//
// The direction, the rates, the end values and the calibration come from private kinetic and standards
// calculations that observe nothing and live for one calculation.

#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <tuple>

namespace kivo {

class TStandardsCalcProcess;

// The unit kind of the rates: the unit text the item carries.
inline constexpr uint8_t EnzymeRateUnitKind = 16;

// The parameters of one group's enzyme fit: Vmax and Km derived from a linearised plot, then the fit's own
// parameters, with unit captions.
class TEnzymKinResult : public TParameterTable {
public:
    explicit TEnzymKinResult(TFitType fitType = ftHyperbel)
        : TParameterTable(fitType)
    { }
};

class TEnzymKinProcess : public TFitCalcProcess {
public:
    // On the settings' range (a new range over all cycles when it has none); calculates at once.
    TEnzymKinProcess(TProcessChain* chain, int32_t basedOnProcID, const TEnzymKinObj& settings);
    // From the stored "Process" element.
    TEnzymKinProcess(pugi::xml_node node, TProcessChain* chain);

    // "MM", "LB", "EH", "S", "HW".
    static QString EquationShortName(TEnzymEquations equation);
    // "Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf".
    static QString EquationFitName(TEnzymEquations equation);
    // The plot point of a standard of substrate concentration s and rate v: NaN where the transform divides by
    // zero or the rate is NaN.
    static void PlotPoint(TEnzymEquations equation, double s, double v, double& x, double& y);
    // Vmax and Km from the slope m and intercept b of a linearised plot; NaN where a divisor is 0 or NaN (and
    // for the hyperbola, whose own parameters they are).
    static void DeriveVmaxKm(TEnzymEquations equation, double m, double b, double& vmax, double& km);

    const TEnzymKinObj& Settings() const { return m_settings; }
    QString GetChannelFilter() const { return m_settings.ChannelFilter; }
    int32_t GetChromFilter() const { return m_settings.ChromFilter; }
    TRange* GetRange() const { return m_range; }
    // True for the four plots fitted with a line.
    bool IsLinearised() const { return m_settings.EnzymEquation != EE_MICHAELIS; }

    // Nothing without a range or for settings equal to the held ones (coefficients compared); otherwise they are
    // taken with their range, and the process recalculates when asked.
    void ApplySettings(const TEnzymKinObj& settings, bool recalculate);

    void Calculate() override;
    // Short name, "#", channel filter, "#", chromatic filter, "(" range ")": MM#A#-1(1).
    QString GetSettingsText() const override;
    // Equal settings with the coefficients left out.
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

    QString GetFitName() const override { return EquationFitName(m_settings.EnzymEquation); }
    QString GetFitMethod() const override;
    TFitType GetFitType() const override { return IsLinearised() ? ftLinReg : ftHyperbel; }
    // The table is the group's TEnzymKinResult, kept by the process until the next fit.
    void GetFitResult(const QString& channel, const QString& chromatic, int index, IFitParameterTable*& table,
        QString& equation, QString& name) const override;
    // On a linear x axis.
    int GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX, double upperX,
        TDArray& x, TDArray& y) const override;
    // With the logarithmic flag the points step by a constant factor (evenly when a bound is not above 0).
    int GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX, double upperX,
        bool logarithmic, TDArray& x, TDArray& y) const;
    // Copies of the group's plot points (y untransformed), names, deviations, name and cells; false when there is
    // no such record.
    bool GetGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x, TDArray& y,
        QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const;
    // Vmax and Km of the group with their unit captions, then the fit's parameters; nil without a valid fit.
    std::unique_ptr<TEnzymKinResult> CreateEnzymKinResult(
        const QString& channel, const QString& chromatic, int index) const;

    // The settings follow the new range the base binds to.
    void RangeDeleted(int32_t rangeNumber) override;

private:
    // The rates of the source's items that pass the filters; false when there are none.
    bool CalculateRates();
    // Whether the curves rise: the sign of the summed slopes of the first item.
    bool CurvesRise(const TKinCalcObj& slopes, const QString& channelFilter, const QString& chromaticFilter);
    // Adds the item of one channel and chromatic: each well's steepest slope converted by its group's entered
    // coefficient, or without entered coefficients (calibration given) by the slope of its group's calibration line.
    void AddRates(const TEvaluationData& rate, bool rising, const TStandardsCalcProcess* calibration);
    void FitEnzyme();
    // The dilution of the group's wells: its entry of the list (none: 1), or the single factor.
    double DilutionOf(const QString& group) const;

    TEnzymKinObj m_settings;
    // The result tables GetFitResult handed out, until the next fit.
    mutable std::map<std::tuple<QString, QString, int>, std::unique_ptr<TEnzymKinResult>> m_resultTables;
};

} // namespace kivo
