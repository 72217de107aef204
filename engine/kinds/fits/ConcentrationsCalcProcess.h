#pragma once
// Comparison of the concentrations a standards calculation computed for each well with the known concentration of
// the well's content: difference, ratio either way (times a factor) or percentage deviation, value by value. Its
// source is always a standards calculation; a stored one on another source is dropped while the chain loads.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TConcentrationsCalcProcess : public TBasedOnProcess {
public:
    // Computes at once.
    TConcentrationsCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TConcentrCalcObj& settings);
    // From the stored "Process" element; a missing calculation type reads as CCCALCID_DIV_K_C.
    TConcentrationsCalcProcess(pugi::xml_node node, TProcessChain* chain);

    // The names of the calculations in enumeration order.
    static QStringList GetCalcNames();

    TConcentrCalc GetCalcType() const { return m_settings.ConcentrCalcTypeID; }
    double GetRatioFactor() const { return m_settings.RatioFactor; }
    // Recalculates when the settings differ.
    void ChangeSettings(const TConcentrCalcObj& settings);

    void Calculate() override;
    // "Difference", "Ratio known/calc", "Ratio calc/known", "Percentage deviation".
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    TConcentrCalcObj m_settings;
};

} // namespace kivo
