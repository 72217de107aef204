#pragma once
// Validation: every value of the source classified against a lower and an upper threshold per source item and
// cycle, as a text with a colour: at or below the lower threshold the lower text, at or above the upper one the
// upper text, in between the unknown text, "n.a." where it cannot be judged. A threshold is a fixed value or the
// mean of a reference content, scaled by a percentage.

#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

#include <pugixml.hpp>

namespace kivo {

class TGoodBadProcess : public TBasedOnProcess {
public:
    // The text of a value that cannot be judged.
    static const QString NotAvailableText; // "n.a."

    // Computes at once; nil settings: the defaults for the source's kind.
    TGoodBadProcess(TProcessChain* chain, int32_t basedOnProcID, const TGoodBadCalcObj* settings);
    TGoodBadProcess(TProcessChain* chain, int32_t basedOnProcID, const TGoodBadCalcObj& settings)
        : TGoodBadProcess(chain, basedOnProcID, &settings)
    { }
    // From the stored "Process" element; older elements with one "Threshold1" and "Threshold2" included.
    TGoodBadProcess(pugi::xml_node node, TProcessChain* chain);

    // With the thresholds that the calculations filled in for new source items.
    const TGoodBadCalcObj& Settings() const { return m_settings; }
    // Recalculates when the settings differ.
    void ChangeSettings(const TGoodBadCalcObj& settings);

    // Without source items there are no thresholds and no results. Each new source item gets thresholds from its
    // value range; a reference content that selects no well gives no threshold, and the values read "n.a.".
    void Calculate() override;
    // gb#+#-#? and each threshold: base content, value, "#", percent.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    // A threshold without value (a reference content) is written "NAN".
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }

private:
    void FitThresholds(const TEvaluationDataList& items);

    TGoodBadCalcObj m_settings {tpGoodBad};
};

} // namespace kivo
