#pragma once
// Standards calculation: a standard curve per channel/chromatic and plate group, fitted by the curve-fit library
// through the standards (contents of type standard, at their nominal concentrations), and every well's measured
// value turned into a concentration read from its group's curve (or one chosen group's). A run without standards
// can reuse fit results stored with the process in a template or test-run document; those are never fitted again.
// The enzyme kinetics builds private instances for a linear standard curve.

#include "data/rules/ParameterList.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/FitObj.h"

#include <pugixml.hpp>

#include <memory>

namespace kivo {

class ICurveFitManager;
class ICurveFitter;

// The unit kind of concentration results.
inline constexpr uint8_t ConcentrationUnitKind = 13;

class TStandardsCalcProcess : public TFitCalcProcess {
public:
    // Fits and calculates at once.
    TStandardsCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TStdCalcObj& settings);
    // The reader of the stored element: nil, with the reason logged, when stored results are to be used and the
    // curve-fit library is missing or refuses them.
    static std::unique_ptr<TEvaluationProcess> ReadFromXML(pugi::xml_node node, TProcessChain* chain);
    // Fitted and calculated on a source outside the chain's list (a private process of another kind) and no
    // observer of it; the caller owns it for one calculation.
    static std::unique_ptr<TStandardsCalcProcess> CreatePrivate(
        TProcessChain* chain, TEvaluationProcess* source, const TStdCalcObj& settings);
    // The fit types of the library's fitters ftLinReg ... ftCubicSpline, in its order; empty without library.
    static TFitTypesArray GetAvailableFitTypes();

    const TStdCalcObj& Settings() const { return m_settings; }
    bool GetToggle() const { return m_settings.Toggle; }
    bool GetUseDilutionFactor() const { return m_settings.UseDilutionFactor; }
    bool GetXValuesLog() const { return m_settings.XValuesLog; }
    bool GetYValuesLog() const { return m_settings.YValuesLog; }
    bool GetForceThroughZero() const { return m_settings.ForceTroughZero; }
    QString GetUseResultOfGroup() const { return m_settings.UseResultOfGroup; }
    bool UseStoredResults() const { return m_useStoredResults; }
    // Cells of non-standard wells whose concentration came out invalid, gathered while Toggle is on.
    const TCellArray& ToggleCells() const { return m_toggleCells; }
    // The measurement parameters stored with reused results that differ from the run's; nil when none were read.
    const TParameterList* CriticalMeasParameters() const { return m_criticalMeasParameters.get(); }
    const TParameterList* GetTemplateParameters() const override { return m_criticalMeasParameters.get(); }

    // Takes settings that differ (log flags compared) and recalculates when asked, unless nothing changed at all.
    void ApplySettings(const TStdCalcObj& settings, bool recalculate);
    // Switch one log axis and refit only the groups whose result disagrees; then concentrations and observers.
    void SetXValuesLog(bool on);
    void SetYValuesLog(bool on);

    // Copies of the group's standard points (y as displayed), its names, deviations, name and cells (none with
    // stored results); false when there is no such record.
    bool GetGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x, TDArray& y,
        QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const;

    void Calculate() override;
    // Method name, "#1"/"#0" dilution, "#" group, "#1"/"#0" toggle, "#1"/"#0" force through zero.
    QString GetSettingsText() const override;
    // Equal settings with the log axes left out.
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

    QString GetFitName() const override { return m_settings.GetFitCaption(); }
    QString GetFitMethod() const override { return m_settings.GetFitMethodName(); }
    TFitType GetFitType() const override { return m_settings.GetFitType(); }
    int GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX, double upperX,
        TDArray& x, TDArray& y) const override;

    // The critical measurement parameters of a run: always the basic set, further ones by measurement type,
    // reader and options; empty when the measurement type cannot be read.
    static TSemaIdSet CriticalParameterSet(const TParameterList& parameters);

private:
    struct TStoredResults {
        TResultRecChromArray Results;
        std::unique_ptr<TParameterList> Critical;
    };
    // On the source of that ID, or on the given source when there is one.
    TStandardsCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TStdCalcObj& settings,
        TStoredResults* stored, TEvaluationProcess* source = nullptr);

    void FitStandards();
    void CalculateConcentrations();
    void SetLogAxis(bool yAxis, bool on);
    // Fits the record's points again; the fit state stays on a refused fit.
    void RefitGroup(TResultRecGrp& group, ICurveFitter& fitter) const;

    TStdCalcObj m_settings;
    bool m_useStoredResults = false;
    TCellArray m_toggleCells;
    std::unique_ptr<TParameterList> m_criticalMeasParameters;
};

} // namespace kivo
